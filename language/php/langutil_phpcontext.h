#pragma once

// What kind of PHP name stands at the caret, with its candidates: a variable
// after "$", a member after "->", "?->" or "::", a class after "new",
// "extends" or "use", a trait after "use" inside a class, or a plain
// identifier. Reads the highlighter's PHP token styles ("tphpvar",
// "tphpstringvar", "tphpsymbol", "tphpident", "tphpresword") around the caret.

#include "language/langutil_php.h"

#include <QString>

namespace foundation {
class TCustomDataFile;
}

namespace language {

class LangEditor;

// Kind codes, added to the base the caller passes in ACType...
inline constexpr int kPhpVariable = 0;
inline constexpr int kPhpIdentifier = 1;
inline constexpr int kPhpMember = 2;
inline constexpr int kPhpUnresolvedChain = 3;
inline constexpr int kPhpNewClass = 4;
// ...or replacing it.
inline constexpr int kPhpExtendsClass = 33;
inline constexpr int kPhpTraitUse = 34;
inline constexpr int kPhpUseImport = 35;

// Candidates are appended to Items. DataFile (may be null) holds class
// definitions for the member resolution; with WithPath candidates from other
// files carry their path. False when the caret is in no PHP context.
bool GetPhpCompletionContext(const LangEditor *Editor, bool Forced, bool AllowIdentifier,
                             QString &Word, int &WordStart, int &WordLength, int &LineOffset,
                             int &ACType, TPhpItems &Items, const QString &DocPath,
                             const foundation::TCustomDataFile *DataFile, QString &ClassName,
                             QString &Namespace, bool WithPath);

// The namespace declarations of a PHP text, in order: `namespace X;` (every
// one of them) and `namespace X { ... }` at the top level. Name as written,
// Start at the keyword. Nothing for a text that does not open with "<?".
TPhpItems ParsePhpNamespaces(const QString &Text);

// Appends the member names written after the object word elsewhere in the
// document as source-text items; true when there was one.
bool AddPhpSourceTextItems(const LangEditor *Editor, const QString &ObjectWord, int ObjectPos,
                           TPhpItems &Items, const QString &ExtraStyle);

// Appends Item unless the list holds its name already (variables compared
// without "$", functions also with "()" appended).
void AddUniquePhpSourceItem(const TPhpItem &Item, TPhpItems &Items);

} // namespace language
