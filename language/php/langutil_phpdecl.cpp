/*
 * Finds where the PHP name at the caret is declared. FindPhpDeclaration has the completion context
 * classify the name, then looks for variables in the reparsed text, for members and classes among
 * the context's candidates, and for functions and constants in a new search. That search,
 * FindPhpItemsWithIncludes, runs SelectPhpItems over the document and the files it includes
 * directly, then merges in the library items. When the result is true and FileName is empty, the
 * position lies in the edited text.
 */
#include "language/php/langutil_phpdecl.h"

#include "foundation/proclib.h"
#include "language/index/externalLibraryAPI_dedup.h"
#include "language/langeditor.h"
#include "language/langutil.h"
#include "language/libraries/externalLibraryAPI_collect.h"
#include "language/php/langutil_phpcontext.h"
#include "language/php/langutil_phpmembers.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace language {

using foundation::LoadTextFromFile;
using foundation::ResolveLinkPath;

namespace {

constexpr TCharSet csPhpNameChars = csAlnum + TCharSet("_\\");
constexpr std::uint16_t kFunctionsAndConstants = 1u << pitFunction | 1u << pitConstant;
constexpr std::uint16_t kClassesAndAliases = 1u << pitClass | 1u << pitNamespaceOrClassAlias;

// The editor as seen from the end of the word at the caret: the contexts read
// the style of the character before the caret, which is the word's own only
// from there.
class TCaretAtWordEnd : public LangEditor {
public:
    // Inner is held by reference and must outlive this object. Caret is a 0-based offset, like
    // selStart.
    TCaretAtWordEnd(const LangEditor &Inner, int Caret) : FInner(Inner), FCaret(Caret) {}
    QString text() const override { return FInner.text(); }
    int selStart() const override { return FCaret; }
    // The columns come from the base class and not from Inner, whose own caret may stand elsewhere
    // in the word.
    int caretColumn() const override { return LangEditor::caretColumn(); }
    int caretLineEndColumn() const override { return LangEditor::caretLineEndColumn(); }
    QString tokenStyleAt(int offset) const override { return FInner.tokenStyleAt(offset); }

private:
    const LangEditor &FInner;
    int FCaret;
};

// Returns a pointer into items, valid only while that list lives unchanged, or null. Case matters,
// and source-text items and includes are passed over because they declare nothing.
const TPhpItem *firstNamed(const TPhpItems &items, const QString &name, bool classesOnly)
{
    for (const TPhpItem &i : items) {
        if (classesOnly && i.ItemType != pitClass)
            continue;
        if (i.ItemType == pitSourceTextItem || i.ItemType == pitInclude || i.ItemType == pitRequire)
            continue;
        if (i.Name == name)
            return &i;
    }
    return nullptr;
}

} // namespace

void SelectPhpItems(const QString &Text, TPhpItems &Includes, std::uint16_t KindMask, int CaretPos,
                    TPhpItems &Items)
{
    // Both outputs start empty, so the results of several calls have to be gathered by the caller.
    Includes.clear();
    Items.clear();
    TPhpItems all;
    ParsePhpItems(Text, false, false, all);
    // The last class of each name read so far: the methods of an anonymous
    // class inside a method come between those of the class around it.
    QHash<QString, const TPhpItem *> classOfName;
    for (const TPhpItem &i : std::as_const(all)) {
        // Classes are recorded before the mask is tested, because methods need their class's range
        // even when KindMask leaves classes out. The pointers go into all, which must not change
        // during the loop.
        if (i.ItemType == pitClass)
            classOfName.insert(i.Name.toLower(), &i);
        // Includes are handed out whatever KindMask says.
        if (i.ItemType == pitInclude || i.ItemType == pitRequire) {
            Includes << i;
            continue;
        }
        if (!(KindMask & (1u << unsigned(i.ItemType))))
            continue;
        // A method passes only when the caret is inside its class: with Start 100 and Length 50,
        // from 100 up to and including 150. A negative CaretPos or an unknown class drops it.
        if (i.ItemType == pitFunction && !i.ClassName.isEmpty()) {
            const TPhpItem *current = classOfName.value(i.ClassName.toLower());
            if (CaretPos < 0 || !current)
                continue;
            if (CaretPos < current->Start || CaretPos > current->Start + current->Length)
                continue;
        }
        Items << i;
    }
}

void FindPhpItemsWithIncludes(const QString &Text, const QString &DocPath, std::uint16_t KindMask,
                              int CaretPos, bool WithPath, TPhpItems &Items)
{
    TPhpItems includes;
    SelectPhpItems(Text, includes, KindMask, CaretPos, Items);
    // With an empty path or one that starts with `*`, includes are not followed, and only the text
    // and the library are searched.
    if (!DocPath.isEmpty() && !DocPath.startsWith(u'*')) {
        // The break relies on the includes standing in text order. With a CaretPos of -1 each
        // include counts as later, so none is read.
        for (const TPhpItem &inc : std::as_const(includes)) {
            // What is included after the caret is not there yet where the caret is.
            if (inc.Start > CaretPos)
                break;
            const QString path = PhpIncludeFilePath(inc, DocPath);
            if (path.isEmpty() || !QFileInfo(path).isFile())
                continue;
            const QString text = LoadTextFromFile(path);
            if (text.isEmpty())
                continue;
            TPhpItems nested;
            TPhpItems items;
            // nested is filled and then dropped, so the includes of an included file are not
            // followed. The -1 keeps out methods, as the caret cannot be inside a class of another
            // file.
            SelectPhpItems(text, nested, KindMask, -1, items);
            for (TPhpItem &i : items) {
                if (WithPath && i.FilePath.isEmpty())
                    i.FilePath = path;
                Items << i;
            }
        }
    }
    TPhpItems lib;
    GetLibItemsPHP(KindMask, lib, true, QString(), true, true);
    MergePhpItems(Items, lib);
}

bool FindPhpDeclaration(const LangEditor *Editor, int Base, const QString &DocPath,
                        QString &FileName, int &Pos)
{
    FileName.clear();
    Pos = 0;
    if (!Editor)
        return false;
    const QString T = Editor->text();
    const QString L = T.toLower();
    const int P = std::max(1, Editor->selStart() + 1);

    // The name at the caret, with its "$" and namespace separators.
    int q = P - 1;
    // With `$ab` at the start of the text and the caret at offset 2, P is 3, the scan back stops
    // on the dollar sign at 1, and the forward scan reads `$ab` and leaves e at 4. The context is
    // then asked with the caret at offset 3, behind the `b`.
    ScanCharsInSetBack(L, csPhpNameChars, q);
    if (SafeCharAt(L, q) != u'$')
        ++q;
    int e = q;
    const QString word = ScanCharsInSet(T, csPhpNameChars + TCharSet("$"), e);

    const TCaretAtWordEnd atEnd(*Editor, word.isEmpty() ? Editor->selStart() : e - 1);
    QString contextWord;
    int wordStart = 0;
    int wordLength = 0;
    int lineOffset = 0;
    int kind = Base;
    TPhpItems candidates;
    QString className;
    QString ns;
    // Forced and with identifiers allowed, so that a name is also recognised where completion
    // while typing would stay quiet.
    if (!GetPhpCompletionContext(&atEnd, true, true, contextWord, wordStart, wordLength, lineOffset,
                                 kind, candidates, DocPath, nullptr, className, ns, true))
        return false;
    if (word.isEmpty())
        return false;

    // Two spellings are kept for the lookups below: the name resolved against namespace and
    // candidates, and the name as written without a leading backslash.
    QString qualified = word;
    ResolvePhpName(qualified, ns, candidates);
    const QString bare = word.startsWith(u'\\') ? word.mid(1) : word;

    const TPhpItem *found = nullptr;
    if (kind == Base + kPhpVariable) {
        TPhpItems items = candidates;
        if (items.isEmpty()) {
            QString unused = className;
            ParsePhpSource(T, true, false, false, true, false, P, QString(), unused, 1, items);
        }
        // The function around the caret declares its own variables: look
        // there first, then anywhere.
        const TPhpItem *function = nullptr;
        // The last function whose range holds the caret wins, which is the inner one when the
        // items come in text order.
        for (const TPhpItem &i : std::as_const(items))
            if (i.ItemType == pitFunction && i.Start <= P && P <= i.Start + i.Length)
                function = &i;
        const TPhpItem *first = nullptr;
        // word still has its dollar sign here, as the variable items do. The first match anywhere
        // is kept as a fallback, and the first one inside the function replaces it.
        for (const TPhpItem &i : std::as_const(items)) {
            if (i.ItemType != pitVariable || i.Name != word)
                continue;
            if (!first)
                first = &i;
            if (function && i.Start >= function->Start &&
                i.Start <= function->Start + function->Length) {
                first = &i;
                break;
            }
        }
        if (first) {
            Pos = first->Start;
            return true;
        }
        return false;
    }
    // A class among the candidates, else in the file named after it where
    // the folders follow the namespaces (autoloaded, so nowhere included).
    auto classDeclaration = [&](const TPhpItems &items, const QString &full) {
        // The qualified name goes first, so that a class of the current namespace is preferred to
        // one listed under the bare name.
        if (const TPhpItem *c = firstNamed(items, full, true)) {
            FileName = c->FilePath;
            Pos = c->Start;
            return true;
        }
        if (const TPhpItem *c = firstNamed(items, bare, true)) {
            FileName = c->FilePath;
            Pos = c->Start;
            return true;
        }
        if (DocPath.isEmpty() || DocPath.startsWith(u'*'))
            return false;
        const QString guess = GuessIncludeForClass(
            full, ns, QFileInfo(foundation::BackslashToSlash(DocPath)).path(), {});
        if (guess.isEmpty())
            return false;
        // The guessed path is wrapped in an item so that PhpIncludeFilePath resolves it like an
        // include written in the document.
        TPhpItem inc;
        inc.Name = guess;
        const QString path = PhpIncludeFilePath(inc, DocPath);
        TPhpItems nested;
        TPhpItems classes;
        SelectPhpItems(LoadTextFromFile(path), nested, 1u << pitClass, -1, classes);
        // Case is ignored here, as PHP does for class names, whereas firstNamed compares exactly.
        for (const TPhpItem &c : std::as_const(classes))
            if (c.Name.compare(full, Qt::CaseInsensitive) == 0) {
                FileName = path;
                Pos = c.Start;
                return true;
            }
        return false;
    };

    // The class in front of `::` can arrive here as well, since the context reports it as
    // kPhpExtendsClass.
    if (kind == Base + kPhpNewClass || kind == kPhpExtendsClass || kind == kPhpTraitUse ||
        kind == kPhpUseImport) {
        // A `use` import names its class in full already.
        return classDeclaration(candidates, kind == kPhpUseImport ? bare : qualified);
    }
    if (kind == Base + kPhpIdentifier) {
        TPhpItems items;
        // Passing P lets the methods of the class around the caret take part in the search.
        FindPhpItemsWithIncludes(T, DocPath, kFunctionsAndConstants, P, true, items);
        found = firstNamed(items, qualified, false);
        if (!found)
            found = firstNamed(items, bare, false);
        // found points into items, which ends with this branch, so file and position are copied
        // before leaving.
        if (found) {
            FileName = found->FilePath;
            Pos = found->Start;
            return true;
        }
        // No function or constant: a class in a signature's type, after
        // `instanceof` or in a `catch`.
        TPhpItems classes;
        FindPhpItemsWithIncludes(T, DocPath, kClassesAndAliases, P, true, classes);
        return classDeclaration(classes, qualified);
    }
    if (kind == Base + kPhpMember) {
        // A class may have a property and a method of one name
        // (`$this->table` and `$this->table()`): a call means the method.
        const bool call = contextWord.endsWith(QLatin1String("()"));
        // The first pass demands the matching kind: for `$this->table()` only a method named
        // `table`. The second takes whatever member has the name. Properties may be listed with a
        // dollar sign that `->` access does not write, so both forms are compared.
        for (int pass = 0; pass < 2 && !found; ++pass)
            for (const TPhpItem &i : std::as_const(candidates)) {
                if (i.ItemType == pitSourceTextItem || (i.Name != word && i.Name != u'$' + word))
                    continue;
                if (pass == 0 && (i.ItemType == pitFunction) != call)
                    continue;
                found = &i;
                break;
            }
    }
    // Kinds that no branch above handles, such as an unresolved chain, end here too.
    if (!found)
        return false;
    FileName = found->FilePath;
    Pos = found->Start;
    return true;
}

} // namespace language
