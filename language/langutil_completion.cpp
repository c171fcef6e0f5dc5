/*
 * Builds the completion list for the caret and works out which stretch of text a chosen entry
 * replaces. GetCompletionItems finds the word at the caret, then the object word before a
 * separator, takes the library items for that object and adds the member names that the text uses
 * after the same object elsewhere. InsertCompletionItem merges those names in order, so a library
 * item wins over a text name equal to it. Text positions are 1-based, while QString indexes and
 * the offsets passed to GetTokenStyleAt are 0-based.
 */
#include "language/langutil_completion.h"

#include "language/langeditor.h"
#include "language/langutil.h"
#include "language/langutil_htmlcontext.h"
#include "language/libraries/externalLibraryAPI_libs.h"

namespace language {

std::function<TDefaultACItems(int, const QString &)> LibraryCompletionSource;

namespace {

constexpr TCharSet csWord = csAlnum + TCharSet("_[]");
constexpr TCharSet csSeparator("()*+,-./:;>?{}");
constexpr TCharSet csOpener("([{");

inline QChar charAtOrNull(const QString &s, int i)
{
    return SafeCharAt(s, i);
}

TDefaultACItems libraryItems(int docType, const QString &objectWord)
{
    if (LibraryCompletionSource)
        return LibraryCompletionSource(docType, objectWord);
    TDefaultACItems items;
    // The library call also takes a PHP and a JS list; what it puts there is dropped, and the
    // plain list alone is returned.
    TPhpItems php;
    TPArrJsItems js;
    GetLibraryCompletionItems(objectWord, DocTypes({docType}), items, php, js);
    return items;
}

} // namespace

// Expects the list to be in ascending case-sensitive order and keeps it so. The walk stops at the
// first greater name, so in an unsorted list a duplicate behind that point would go unnoticed.
// With "a" and "c" present, "b" goes in at index 1.
void InsertCompletionItem(const TDefaultACItem &item, TDefaultACItems &items)
{
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].itName == item.itName)
            return;
        if (QString::compare(items[i].itName, item.itName, Qt::CaseSensitive) > 0) {
            items.insert(i, item);
            return;
        }
    }
    items << item;
}

QStringList CollectObjectMembers(const LangEditor *editor, const QString &objectWord,
                                 int objectStart)
{
    return CollectObjectMembers(editor, objectWord, objectStart, csWord, csSeparator, csOpener,
                                QString());
}

QStringList CollectObjectMembers(const LangEditor *editor, const QString &objectWord,
                                 int objectStart, const TCharSet &wordChars,
                                 const TCharSet &separators, const TCharSet &openers,
                                 const QString &extraStyle)
{
    QStringList names;
    if (!editor || objectWord.isEmpty())
        return names;
    const QString text = editor->text();
    // The style of the word being completed decides which other occurrences count: an equal word
    // in another style is passed over.
    const QString style = GetTokenStyleAt(editor, objectStart - 1);
    for (int i = text.indexOf(objectWord); i >= 0; i = text.indexOf(objectWord, i + 1)) {
        const int pos = i + 1;
        // Leaves out the word being completed and the tail of a longer word: for "foo", the match
        // in "myfoo.x" has a "y" before it.
        if (pos == objectStart || wordChars.has(charAtOrNull(text, pos - 1)))
            continue;
        const QString here = GetTokenStyleAt(editor, i);
        if (here != style && (extraStyle.isEmpty() || here != extraStyle))
            continue;
        int p = pos + objectWord.size();
        if (!separators.has(charAtOrNull(text, p)))
            continue;
        // The whole run of separators is passed, so "->" works like ".". In "foo.bar(1)" p moves
        // to the "b", then to the "(", and the name kept is "bar(".
        ScanCharsInSet(text, separators, p);
        QString name = ScanCharsInSet(text, wordChars, p);
        if (name.isEmpty())
            continue;
        if (openers.has(charAtOrNull(text, p)))
            name += charAtOrNull(text, p);
        if (!names.contains(name))
            names << name;
    }
    return names;
}

bool AddSourceTextItems(const LangEditor *editor, const QString &objectWord, int objectStart,
                        TDefaultACItems &items)
{
    const QStringList names = CollectObjectMembers(editor, objectWord, objectStart);
    for (const QString &n : names)
        InsertCompletionItem(
            TDefaultACItem{n, ditSourceTextItem, QStringLiteral("source text item")}, items);
    return !names.isEmpty();
}

bool GetCompletionItems(const LangEditor *editor, int docType, bool forced, QString &word,
                        int &wordStart, int &wordLength, int &lineOffset, TDefaultACItems &items)
{
    Q_UNUSED(forced);
    items.clear();
    word.clear();
    wordStart = wordLength = lineOffset = 0;
    if (!editor)
        return true;
    const QString text = editor->text();
    const int column = editor->caretColumn();
    const int lineEnd = editor->caretLineEndColumn();
    // A caret beyond the end of its line touches no word: column 9 on a line ending at column 5
    // gives a lineOffset of 4, and the library items come without an object word.
    if (text.isEmpty() || column > lineEnd) {
        wordStart = column;
        lineOffset = column - lineEnd;
        items = libraryItems(docType, QString());
        return true;
    }
    // c is the character right of the caret. For "obj.me" with the caret at the end, c is 7 and b
    // goes back from 6 to 4, so the word starts at 5 with length 2. The "." at b then leads back
    // to "obj", with objectStart 1.
    const int c = editor->selStart() + 1;
    int b = c - 1;
    if (csWord.has(charAtOrNull(text, c - 1)))
        ScanCharsInSetBack(text, csWord, b);
    wordStart = b + 1;
    int e = c;
    ScanCharsInSet(text, csWord, e);
    wordLength = e - wordStart;
    word = text.mid(wordStart - 1, wordLength).trimmed();

    QString objectWord;
    int objectStart = 0;
    int r = 0;
    if (csSeparator.has(charAtOrNull(text, b)))
        r = b;
    else if (word.isEmpty() && csSeparator.has(charAtOrNull(text, c)))
        r = c;
    if (r > 0) {
        ScanCharsInSetBack(text, csSeparator, r);
        if (csWord.has(charAtOrNull(text, r))) {
            objectWord = ScanCharsInSetBack(text, csWord, r);
            objectStart = r + 1;
        }
    }
    items = libraryItems(docType, objectWord);
    if (!objectWord.isEmpty())
        AddSourceTextItems(editor, objectWord, objectStart, items);
    return true;
}

} // namespace language
