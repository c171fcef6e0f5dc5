#pragma once

// The generic completion source: library items of the document type, member
// names the document itself uses after the same object word, and the word the
// chosen entry replaces.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace language {

class LangEditor;
class TCharSet;

enum TDefItemType {
    ditLibitem = 0,
    ditSourceTextItem,
    ditCssClass,
    ditCssId,
    ditCssVar,
    ditHtmlTag,
    ditHtmlAttrib
};

struct TDefaultACItem {
    QString itName;
    TDefItemType itType = ditLibitem;
    QString description;
};
using TDefaultACItems = QList<TDefaultACItem>;

// Where the library items of a document type for an object word come from:
// the enabled frameworks unless set (tests set it).
extern std::function<TDefaultACItems(int docType, const QString &objectWord)>
    LibraryCompletionSource;

bool GetCompletionItems(const LangEditor *editor, int docType, bool forced, QString &word,
                        int &wordStart, int &wordLength, int &lineOffset, TDefaultACItems &items);
bool AddSourceTextItems(const LangEditor *editor, const QString &objectWord, int objectStart,
                        TDefaultACItems &items);
void InsertCompletionItem(const TDefaultACItem &item, TDefaultACItems &items);
// Member names that follow the object word elsewhere in the text (1-based start).
QStringList CollectObjectMembers(const LangEditor *editor, const QString &objectWord,
                                 int objectStart);
// The same with the language's own characters: what a name is made of, what
// may stand between object and member ("." or "->"), and what marks a call
// (kept at the name's end). ExtraStyle, when set, also counts as the object's
// style (a variable inside a string).
QStringList CollectObjectMembers(const LangEditor *editor, const QString &objectWord,
                                 int objectStart, const TCharSet &wordChars,
                                 const TCharSet &separators, const TCharSet &openers,
                                 const QString &extraStyle);

} // namespace language
