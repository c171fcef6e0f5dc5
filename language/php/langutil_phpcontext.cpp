/*
 * Classifies the spot at the caret in PHP source and gathers the names that could stand there.
 * GetPhpCompletionContext tries a variable, a member, a class after a keyword and then a plain
 * identifier. The variable branch decides alone, while a member or class branch without a result
 * hands over to the next, so the order of the tests matters. Highlighter styles tell the kind of
 * spot, and character scans around the caret find the limits of the word. Members come from the
 * resolved access chain and from names written elsewhere in the document, classes from the item
 * search. Text positions are 1-based, editor offsets 0-based.
 */
#include "language/php/langutil_phpcontext.h"

#include "language/langeditor.h"
#include "language/langutil.h"
#include "language/langutil_calls.h"
#include "language/langutil_completion.h"
#include "language/langutil_htmlcontext.h"
#include "language/php/langutil_phpdecl.h"
#include "language/php/langutil_phpmembers.h"

namespace language {

namespace {

// The backslash counts as a word character, so a namespaced name such as `App\Model` is scanned as
// one word.
constexpr TCharSet csPhpWord = csAlnum + TCharSet("_\\");
constexpr TCharSet csPhpPunct("()*+,-./;?{}");
// Comma and space are absent: a scan over `foo($a, $b)` runs on to the closing parenthesis, while
// one over `foo($a->b)` halts at the minus sign and the call is taken without its arguments.
constexpr TCharSet csArgStop = TCharSet("\n\r()*+-./;?{}");
constexpr TCharSet csSpaces("\t ");

// Kind masks of the item search: classes, and classes with class aliases.
constexpr std::uint16_t kClassMask = 1u << pitClass;
constexpr std::uint16_t kClassOrAliasMask = kClassMask | 1u << pitNamespaceOrClassAlias;

// Takes a 1-based position. Several scans below have no bound check of their own and depend on a
// position outside the text yielding no word character.
inline QChar phpCharAt(const QString &s, int i)
{
    return SafeCharAt(s, i);
}

bool isWord(QChar c)
{
    return csPhpWord.has(c);
}

// A null character stands for the end of the text, so a caret at the very end passes like one
// before a blank.
bool isBlankOrPunct(QChar c)
{
    return c.isNull() || csBlanks.has(c) || csPhpPunct.has(c);
}

// The word-character run that starts at p (1-based).
int wordEnd(const QString &t, int p)
{
    while (isWord(phpCharAt(t, p)))
        ++p;
    return p;
}

// Whether Q lies in the body of a class, interface or trait of the text.
bool insideClass(const QString &text, int q)
{
    // The text is parsed anew on each call, and both ends of a class's range count as inside.
    TPhpItems items;
    ParsePhpItems(text, false, false, items);
    for (const TPhpItem &i : std::as_const(items))
        if (i.ItemType == pitClass && i.Start <= q && q <= i.Start + i.Length)
            return true;
    return false;
}

// Keeps what the access operator can reach. Static access takes static members and constants of
// whatever scope; `$this->` takes the non-static members, private ones too. Another object gives
// public or unscoped members without constants, and static ones only if they are methods, since
// PHP lets an instance call a static method but not read a static property through `->`.
void filterMembers(TPhpItems &members, bool staticAccess, bool isThis)
{
    TPhpItems kept;
    for (const TPhpItem &m : std::as_const(members)) {
        bool keep;
        if (staticAccess)
            keep = m.isStatic || m.ItemType == pitConstant;
        else if (isThis)
            keep = !m.isStatic;
        else
            keep = m.ItemType != pitConstant &&
                   (m.ItemScope == pscUnknown || m.ItemScope == pscPublic) &&
                   (!m.isStatic || m.ItemType == pitFunction);
        if (keep)
            kept << m;
    }
    members = kept;
}

} // namespace

// Jumps from one significant token to the next, so that braces and the word `namespace` inside
// comments, strings, heredocs and inline HTML are not taken for code. Each branch has to move p
// past its token; the comparison with last ends the loop should one fail to.
TPhpItems ParsePhpNamespaces(const QString &Text)
{
    TPhpItems result;
    const QString L = Text.toLower();
    int p = 1;
    QString before;
    FindFirstOfStrings(L, {QStringLiteral("<?")}, p, true, before);
    // The text up to and with the first "<?" must be that "<?" alone.
    if (before.trimmed() != QLatin1String("<?"))
        return result;
    const int n = int(Text.size());
    // The stops are searched in the lower-cased copy, so `NAMESPACE` is found too; names and
    // heredoc labels are cut from Text to keep their case.
    static const QStringList stops{"{", "}", "//", "/*", "#", "\"", "'", "?>", "<<<", "namespace"};
    int depth = 0;
    int last = -1;
    while (p <= n && p != last) {
        last = p;
        int q = p;
        bool found = false;
        FindFirstOfStringsEx(L, stops, q, false, false, found, before);
        if (!found)
            break;
        p = q;
        const QChar c = phpCharAt(L, p);
        if (c == u'{') {
            ++depth;
            ++p;
        } else if (c == u'}') {
            --depth;
            ++p;
        } else if (c == u'#' && phpCharAt(L, p + 1) == u'[') {
            p += 2; // an attribute, which code may follow on its line
        } else if (c == u'#' || (c == u'/' && phpCharAt(L, p + 1) == u'/')) {
            while (p <= n && phpCharAt(L, p) != u'\n' && phpCharAt(L, p) != u'\r')
                ++p;
            while (phpCharAt(L, p) == u'\n' || phpCharAt(L, p) == u'\r')
                ++p;
        } else if (c == u'/') {
            const qsizetype e = L.indexOf(QLatin1String("*/"), p + 1);
            p = e < 0 ? n + 1 : int(e) + 3;
        } else if (c == u'<' && phpCharAt(L, p + 1) == u'<') {
            p += 3;
            while (phpCharAt(L, p) == u' ' || phpCharAt(L, p) == u'\t')
                ++p;
            QString label = ScanCharsInSet(Text, csAlnum + TCharSet("_\"'"), p);
            // A label may be quoted where the heredoc opens, but its closing line bears no quotes,
            // so they are removed before the search.
            if (label.size() >= 2 && (label.front() == u'"' || label.front() == u'\'') &&
                label.back() == label.front())
                label = label.mid(1, label.size() - 2);
            if (label.isEmpty())
                continue;
            // An occurrence followed by a letter, digit or underscore is only the start of a
            // longer word: with the label `EOT`, the text `EOTX` does not end the heredoc.
            qsizetype e = p - 1;
            for (;;) {
                e = Text.indexOf(label, e);
                if (e < 0) {
                    p = n + 1;
                    break;
                }
                const QChar after = phpCharAt(Text, int(e) + label.size() + 1);
                if (!(csAlnum.has(after) || after == u'_')) {
                    p = int(e) + label.size() + 1;
                    break;
                }
                e += label.size();
            }
        } else if (c == u'"' || c == u'\'') {
            int e = p + 1;
            for (;;) {
                while (e <= n && phpCharAt(L, e) != c)
                    ++e;
                if (e > n)
                    break;
                // An odd number of backslashes before the quote escapes it, an even number is a
                // row of escaped backslashes: `\'` goes on, `\\'` closes the string.
                int slashes = 0;
                while (phpCharAt(L, e - 1 - slashes) == u'\\')
                    ++slashes;
                if (slashes % 2 == 0)
                    break;
                ++e;
            }
            p = e + 1;
        } else if (c == u'?') {
            // Behind `?>` comes inline HTML, whose quotes and braces mean nothing to PHP, so
            // reading resumes after the next "<?".
            const qsizetype e = L.indexOf(QLatin1String("<?"), p + 1);
            p = e < 0 ? n + 1 : int(e) + 3;
        } else {
            const int start = p;
            p += 9;
            // The keyword counts only at brace depth 0 and standing alone. `$namespace`,
            // `->namespace` and the tail of a longer word are passed over, and so is the relative
            // name `namespace\foo`, because a blank must follow. p is already behind the word, so
            // the scan simply goes on.
            const QChar prev = phpCharAt(L, start - 1);
            if (depth != 0 || isWord(prev) || prev == u'$' || prev == u'>' ||
                !(phpCharAt(L, p) == u' ' || phpCharAt(L, p) == u'\t' || phpCharAt(L, p) == u'\n' || phpCharAt(L, p) == u'\r'))
                continue;
            ScanCharsInSet(L, csBlanks, p);
            TPhpItem item;
            item.ItemType = pitNamespaceDeclaration;
            item.Start = start;
            // `namespace {` gives an item with an empty Name, which puts the code after it back
            // into the global namespace. The brace is left unread so that the loop counts its
            // depth.
            item.Name = ScanCharsInSet(Text, csPhpWord, p);
            if (item.Name.startsWith(u'\\'))
                item.Name.remove(0, 1);
            result << item;
            // A file may declare several namespaces one after another
            // (`namespace A; ... namespace B;`): the scan goes on after each.
        }
    }
    return result;
}

void AddUniquePhpSourceItem(const TPhpItem &Item, TPhpItems &Items)
{
    for (const TPhpItem &i : std::as_const(Items)) {
        // The dollar sign is removed from the listed name, so `$table` in the list keeps out
        // `table`, and a method `save` keeps out both `save` and `save()`. Case matters in the
        // comparison.
        QString name = i.Name;
        name.remove(u'$');
        if (name == Item.Name ||
            (i.ItemType == pitFunction && name + QLatin1String("()") == Item.Name))
            return;
    }
    Items << Item;
}

bool AddPhpSourceTextItems(const LangEditor *Editor, const QString &ObjectWord, int ObjectPos,
                           TPhpItems &Items, const QString &ExtraStyle)
{
    const QStringList names =
        CollectObjectMembers(Editor, ObjectWord, ObjectPos, csAlnum + TCharSet("_"),
                             TCharSet("-:>"), TCharSet("("), ExtraStyle);
    for (const QString &n : names) {
        TPhpItem item;
        // A collected name ending in `(` was written as a call; closing the parenthesis gives the
        // form that AddUniquePhpSourceItem compares with methods.
        item.Name = n.endsWith(u'(') ? n + u')' : n;
        item.ItemType = pitSourceTextItem;
        item.Contents = QStringLiteral("%source text item%");
        AddUniquePhpSourceItem(item, Items);
    }
    // True as soon as the text held a name, even if the list had them all already.
    return !names.isEmpty();
}

bool GetPhpCompletionContext(const LangEditor *Editor, bool Forced, bool AllowIdentifier,
                             QString &Word, int &WordStart, int &WordLength, int &LineOffset,
                             int &ACType, TPhpItems &Items, const QString &DocPath,
                             const foundation::TCustomDataFile *DataFile, QString &ClassName,
                             QString &Namespace, bool WithPath)
{
    // Items and ACType are not reset: they hold the caller's values and are added to.
    Word.clear();
    ClassName.clear();
    Namespace.clear();
    WordStart = WordLength = 0;
    if (!Editor)
        return false;
    const QString T = Editor->text();
    if (T.trimmed().isEmpty())
        return false;
    const QString L = T.toLower();
    // P is the 1-based position of the character right of the caret, P - 1 the one left of it.
    // With the caret at offset 4, P is 5 and the style below is read at offset 3, the character
    // left of the caret.
    int P = Editor->selStart() + 1;
    const QChar C1 = phpCharAt(L, P - 1);
    const QChar C2 = phpCharAt(L, P - 2);
    const bool beyondLineEnd = Editor->caretColumn() > Editor->caretLineEndColumn();

    // The last declaration before the caret wins, as one file can hold several.
    for (const TPhpItem &n : ParsePhpNamespaces(T))
        if (n.Start < P)
            Namespace = n.Name;

    const QString S = GetTokenStyleAt(Editor, P - 2);
    const bool varStyle = S == QLatin1String("tphpvar");
    const bool symbolStyle = S == QLatin1String("tphpsymbol");
    // After "->" or "::" a reserved word is a member's name (`$this->default`,
    // `$q->list`), whatever the highlighter makes of it.
    const bool memberWord = [&] {
        int q = P - 1;
        while (q > 0 && isWord(phpCharAt(L, q)))
            --q;
        return (phpCharAt(L, q) == u'>' && phpCharAt(L, q - 1) == u'-') ||
               (phpCharAt(L, q) == u':' && phpCharAt(L, q - 1) == u':');
    }();
    const bool identStyle =
        S == QLatin1String("tphpident") || (S == QLatin1String("tphpresword") && memberWord);

    // `Foo::$bar` is styled as a variable but is a member. Scanning back over `$bar` to the two
    // colons tells it apart and sends it to the member branch.
    bool staticVar = false;
    if (varStyle) {
        int q = P - 1;
        while (isWord(phpCharAt(L, q)) || phpCharAt(L, q) == u'$')
            --q;
        staticVar = phpCharAt(L, q) == u':' && phpCharAt(L, q - 1) == u':';
    }

    // A variable after "$".
    if (!staticVar && (varStyle || S == QLatin1String("tphpstringvar"))) {
        // Unless forced, the caret must stand at the end of the name; in the middle of `$table`
        // nothing is offered.
        if (!Forced && !isBlankOrPunct(phpCharAt(L, P)))
            return false;
        int q = (phpCharAt(L, P - 1) != u'$' && phpCharAt(L, P) != u'$') ? P - 1 : P;
        while (q > 0 && isWord(phpCharAt(L, q)))
            --q;
        if (phpCharAt(L, q) == u'$' || !isWord(phpCharAt(L, q)))
            ++q;
        if (phpCharAt(L, q - 1) != u'$')
            return false;
        // WordStart leaves out the dollar sign. For `$ab` at positions 1 to 3 with the caret
        // behind it, P is 4, q runs back to 1 and steps to 2, and the length is 4 - 2 = 2. Items
        // stays untouched and ACType keeps the base, since kPhpVariable is 0.
        WordStart = q;
        WordLength = wordEnd(L, q) - q;
        return true;
    }

    bool result = false;
    // Set when what follows the word shows it to be a class name: `::` as in `Foo::BAR`, or a
    // variable as in the parameter `Foo $x`. The class branch then treats it like a name after
    // `new`.
    bool typePosition = false;
    // A member after "->", "?->" or "::".
    if (staticVar || symbolStyle || (C2 == u':' && S == QLatin1String("tnone")) ||
        (identStyle && !beyondLineEnd)) {
        int q = P;
        WordStart = P;
        WordLength = 0;
        if (staticVar || isWord(phpCharAt(L, q)) || (identStyle && isWord(phpCharAt(L, q - 1)))) {
            if (isWord(phpCharAt(L, q - 1)))
                --q;
            while (q > 0 && isWord(phpCharAt(L, q)))
                --q;
            int start = q + 1;
            // The dollar sign belongs to the name of a static property, so the word for
            // `Foo::$bar` is `$bar`, unlike in the variable branch.
            if (staticVar && phpCharAt(L, q) == u'$')
                start = q;
            WordStart = start;
            int e = start;
            while (isWord(phpCharAt(L, e)) || phpCharAt(L, e) == u'$')
                ++e;
            Word = L.mid(start - 1, e - start);
            WordLength = e - WordStart;
            if (phpCharAt(L, e) == u':' && phpCharAt(L, e + 1) == u':')
                typePosition = true;
            if (phpCharAt(L, e) == u'(') {
                Word += QLatin1String("()");
                // Word gets a bare `()` whatever the arguments are, while the replaced range takes
                // in the argument list only if no other stop character comes before its closing
                // parenthesis.
                int a = e + 1;
                while (a <= L.size() && !csArgStop.has(phpCharAt(L, a)))
                    ++a;
                if (phpCharAt(L, a) == u')')
                    e = a + 1;
            }
            int b = e;
            while (csSpaces.has(phpCharAt(L, b)))
                ++b;
            if (b > e && phpCharAt(L, b) == u'$')
                typePosition = true;
        }
        // The range reaches at least to the caret; a selection replaces it altogether.
        WordLength = std::max(WordLength, P - WordStart);
        if (Editor->selLength() > 0) {
            WordStart = Editor->selStart() + 1;
            WordLength = Editor->selLength();
        }
        int chainStart = -1;
        QString varName;
        QString chain;
        bool isThis = false;
        // The chain is read back from the start of the word and not from the caret, so a
        // half-typed member name is not taken for a part of it.
        ReadPhpAccessChain(T, L, WordStart, chainStart, ClassName, varName, isThis, chain);
        if (!varName.isEmpty() || !ClassName.isEmpty() || !chain.isEmpty()) {
            TPhpItems members;
            if (ResolveObjectMembers(T, P, varName, chain, members, DocPath, DataFile, ClassName,
                                     WithPath, false)) {
                // Members are filtered only while the caret is directly behind the operator. Once
                // a letter of the name is typed the whole member list is kept.
                const QString op = QString(C2) + C1;
                if (op == QLatin1String("::") || op == QLatin1String(":$") ||
                    op == QLatin1String("->"))
                    filterMembers(members, C2 == u':', isThis);
                Items << members;
                ACType += kPhpMember;
                result = true;
            }
        }
        if (chainStart != -1) {
            // The member code is added even though the chain gave no members. If the text yields
            // none either and the plain identifier branch takes over, 2 + 1 = 3 makes
            // kPhpUnresolvedChain on top of the caller's base.
            if (!result)
                ACType += kPhpMember;
            const QString object = varName.isEmpty() ? QString() : u'$' + varName;
            result = AddPhpSourceTextItems(Editor, object, chainStart, Items, QString()) || result;
        }
    }

    // A class after "extends", "new" or "use".
    if (!result && (symbolStyle || (identStyle && !beyondLineEnd))) {
        int q = P;
        WordLength = 0;
        if (isWord(phpCharAt(L, q - 1))) {
            int s = q - 1;
            while (s > 0 && isWord(phpCharAt(L, s)))
                --s;
            WordStart = s + 1;
            q = s;
        } else {
            WordStart = P;
        }
        // Steps off the character at the caret and back over blanks, so that q rests on the last
        // letter of the preceding word, where keywordEndsAt expects it.
        if (phpCharAt(L, q) == u';' || isWord(phpCharAt(L, q)))
            --q;
        while (q > 0 && csBlanks.has(phpCharAt(L, q)))
            --q;
        auto keywordEndsAt = [&](QLatin1String word) {
            const int k = int(word.size());
            // q is 1-based and the slice 0-based: for `new` ending at q = 3 it starts at index 0.
            return q - k + 1 >= 1 && QStringView(L).mid(q - k, k) == word;
        };
        auto runLength = [&] { return wordEnd(L, WordStart) - WordStart; };
        TPhpItems found;
        if (keywordEndsAt(QLatin1String("extends")) && csBlanks.has(phpCharAt(L, q - 7))) {
            // q - 7 is the character before `extends`. Reading back from there gives the class
            // being declared, which cannot extend itself and is left out under its plain and its
            // qualified name, as final classes are.
            int d = q - 7;
            while (d > 0 && csBlanks.has(phpCharAt(L, d)))
                --d;
            const QString declared = ScanCharsInSetBack(T, csPhpWord, d);
            const QString declaredQualified =
                Namespace.isEmpty() ? declared : Namespace + u'\\' + declared;
            WordLength = runLength();
            ACType = kPhpExtendsClass;
            FindPhpItemsWithIncludes(T, DocPath, kClassOrAliasMask, WordStart, WithPath, found);
            for (const TPhpItem &i : std::as_const(found))
                if (i.ItemScope != pscFinal && i.Name.compare(declared, Qt::CaseInsensitive) != 0 &&
                    i.Name.compare(declaredQualified, Qt::CaseInsensitive) != 0)
                    Items << i;
            result = true;
        } else if ((keywordEndsAt(QLatin1String("new")) &&
                    (csBlanks.has(phpCharAt(L, q - 3)) || phpCharAt(L, q - 3) == u'=' || phpCharAt(L, q - 3) == u'(' ||
                     phpCharAt(L, q - 3) == u',')) ||
                   typePosition) {
            int e = wordEnd(L, WordStart);
            if (phpCharAt(L, e) == u'(') {
                int a = e + 1;
                while (a <= L.size() && !csArgStop.has(phpCharAt(L, a)))
                    ++a;
                if (phpCharAt(L, a) == u')')
                    e = a + 1;
            }
            WordLength = e - WordStart;
            ACType += kPhpNewClass;
            FindPhpItemsWithIncludes(T, DocPath, kClassOrAliasMask, WordStart, WithPath, found);
            QStringList names;
            // An abstract class cannot be instantiated and is left out. names remembers the
            // classes taken, so that the member lookup below adds none of them twice.
            for (const TPhpItem &i : std::as_const(found))
                if (i.ItemScope != pscAbstract) {
                    Items << i;
                    if (i.ItemType == pitClass)
                        names << i.Name;
                }
            // With `::` behind the name the code replaces the caller's base. The chain is read
            // back from e + 2, just after the colons, so it takes in the name at the caret itself.
            if (phpCharAt(L, e) == u':' && phpCharAt(L, e + 1) == u':') {
                ACType = kPhpExtendsClass;
                int chainStart = -1;
                QString varName;
                QString chain;
                QString cls;
                bool isThis = false;
                ReadPhpAccessChain(T, L, e + 2, chainStart, cls, varName, isThis, chain);
                if (!varName.isEmpty() || !cls.isEmpty() || !chain.isEmpty()) {
                    TPhpItems members;
                    if (ResolveObjectMembers(T, P, varName, chain, members, DocPath, DataFile, cls,
                                             WithPath, true))
                        for (const TPhpItem &m : std::as_const(members))
                            if (m.ItemType == pitClass && !names.contains(m.Name)) {
                                Items << m;
                                names << m.Name;
                            }
                }
            }
            result = true;
        } else if (keywordEndsAt(QLatin1String("use")) && csBlanks.has(phpCharAt(L, q - 3))) {
            const bool inClass = insideClass(T, q);
            WordLength = runLength();
            ACType = inClass ? kPhpTraitUse : kPhpUseImport;
            FindPhpItemsWithIncludes(T, DocPath, inClass ? kClassOrAliasMask : kClassMask,
                                     WordStart, WithPath, found);
            // Inside a class only items of trait scope pass, elsewhere only the others.
            for (const TPhpItem &i : std::as_const(found))
                if ((i.ItemScope == pscTrait) == inClass)
                    Items << i;
            result = true;
        }
    }
    if (result)
        return true;

    // A plain identifier.
    LineOffset = 0;
    if (!Forced && !AllowIdentifier)
        return false;
    ACType += kPhpIdentifier;
    const QChar before = phpCharAt(T, P - 1);
    const QChar after = phpCharAt(T, P);
    // A caret between blanks or punctuation is a free spot and accepted as it is. Right after `{`,
    // or between a blank and `}`, it is not, and the word test below refuses it unless the caret
    // is beyond the line end.
    if ((csBlanks.has(before) || (csPhpPunct.has(before) && before != u'{')) &&
        (after.isNull() || csBlanks.has(after) || (csPhpPunct.has(after) && after != u'}')))
        return true;
    if (beyondLineEnd) {
        Word.clear();
        WordStart = Editor->caretColumn();
        // The number of columns between the line's end and the caret: 6 for a caret in column 10
        // on a line that ends at column 4.
        LineOffset = Editor->caretColumn() - Editor->caretLineEndColumn();
        return true;
    }
    // With a blank on the left and a word on the right, P moves over the first letter so that the
    // scans below take that word.
    if (csBlanks.has(before) && isWord(after))
        ++P;
    if (!isWord(phpCharAt(T, P - 1)))
        return false;
    const QString style = GetTokenStyleAt(Editor, P - 2, true);
    if (style != QLatin1String("tphpident") && style != QLatin1String("tphpresword") &&
        style != QLatin1String("tnone"))
        return false;
    int s = P - 1;
    while (s > 0 && isWord(phpCharAt(L, s)))
        --s;
    const int start = s + 1;
    const int end = wordEnd(L, start);
    Word = T.mid(start - 1, end - start);
    // Only empty parentheses join the word, and the length is taken from Word: 5 for `foo()`, but
    // 3 for `foo($a)`.
    if (phpCharAt(T, end) == u'(' && phpCharAt(T, end + 1) == u')')
        Word += QLatin1String("()");
    WordStart = start;
    WordLength = int(Word.size());
    // `<?p` or `<?ph` is the opening tag being typed, not an identifier, so only a forced request
    // gets an answer there.
    if (!Forced && phpCharAt(T, start - 2) == u'<' && phpCharAt(T, start - 1) == u'?' &&
        QStringLiteral("php").startsWith(Word.toLower()))
        return false;
    return true;
}

} // namespace language
