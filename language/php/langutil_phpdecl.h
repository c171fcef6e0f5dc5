#pragma once

// Find Declaration for PHP: from the name at the caret to the place that
// declares it, in the document, in a file it includes before the caret, in a
// file that holds a class of its namespace, or in the project and framework
// libraries.

#include "language/langutil_php.h"

#include <QString>

#include <cstdint>

namespace language {

class LangEditor;

// The kind code base the Find Declaration command passes.
inline constexpr int kFindDeclarationBase = 18;

// True when a declaration was found: FileName is its file (empty for the
// document itself), Pos its 1-based start there.
bool FindPhpDeclaration(const LangEditor *Editor, int Base, const QString &DocPath,
                        QString &FileName, int &Pos);

// The text's items of the kinds in KindMask (bit k for TPhpItemType k), then
// those of each file it includes before CaretPos (not the files those
// include), then the libraries' global ones. Items is cleared first.
void FindPhpItemsWithIncludes(const QString &Text, const QString &DocPath, std::uint16_t KindMask,
                              int CaretPos, bool WithPath, TPhpItems &Items);

// The outline items of a text of the kinds in KindMask, and its includes.
// Methods are taken only inside their own class around CaretPos (-1: none).
void SelectPhpItems(const QString &Text, TPhpItems &Includes, std::uint16_t KindMask, int CaretPos,
                    TPhpItems &Items);

} // namespace language
