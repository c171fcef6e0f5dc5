/*
 * Reads PHP source in one forward pass and returns a flat list of classes, functions, variables
 * and constants with their positions. Run moves Pos from token to token: findToken finds the next
 * one that tokenMask allows in the current state, and handleToken passes it to a reader that
 * records items and moves Pos on. Braces keep Depth and a stack of blocks, from which functions
 * and classes get their lengths. Properties, methods and locals gather in lists of their own while
 * their class is open, and endClass then moves them behind the class item. Positions count from 1,
 * so T[p - 1] is the character at p.
 */
#include "language/langutil_php.h"

#include "language/langutil_phppass.h"
#include "language/langutil_phpswitches.h"

#include <array>

namespace language {

namespace phpparse {

const TCharSet &IdentChars()
{
    static const TCharSet set = TCharSet("_") + TCharSet::range('0', '9') +
                                TCharSet::range('A', 'Z') + TCharSet::range('a', 'z');
    return set;
}

// The backslash lets a qualified name such as Foo\Bar be read in one piece.
const TCharSet &QNameChars()
{
    static const TCharSet set = IdentChars() + TCharSet("\\");
    return set;
}

// Union and intersection types are read whole. The "?" of a nullable type is not in the set, so
// callers step over it first.
const TCharSet &TypeChars()
{
    static const TCharSet set = QNameChars() + TCharSet("&|");
    return set;
}

// With "$" in the set, a name read from its dollar sign keeps it. A lone "$" therefore gives one
// character, which is what the tests for size() <= 1 turn away.
const TCharSet &VarChars()
{
    static const TCharSet set = IdentChars() + TCharSet("$");
    return set;
}

namespace {

// The values index kTokens and are bit numbers in the search masks, so both orders must agree. The
// 31 tokens fit a 32-bit mask with one bit to spare.
enum TToken {
    tkDollar,
    tkOpenBrace,
    tkCloseBrace,
    tkLineComment,
    tkBlockComment,
    tkHash,
    tkQuote,
    tkApostrophe,
    tkPhpEnd,
    tkFunction,
    tkInclude,
    tkRequire,
    tkConst,
    tkHeredoc,
    tkClass,
    tkInterface,
    tkEnum,
    tkDefine,
    tkNamespace,
    tkUse,
    tkTrait,
    tkFn,
    tkCase,
    tkVar,
    tkPublic,
    tkPrivate,
    tkProtected,
    tkNew,
    tkStatic,
    tkReadonly,
    tkHaltCompiler,
    tkCount
};

// Written in lower case because the search compares them with the lowered text.
constexpr const char *kTokens[tkCount] = {"$",
                                          "{",
                                          "}",
                                          "//",
                                          "/*",
                                          "#",
                                          "\"",
                                          "'",
                                          "?>",
                                          "function",
                                          "include",
                                          "require",
                                          "const",
                                          "<<<",
                                          "class",
                                          "interface",
                                          "enum",
                                          "define",
                                          "namespace",
                                          "use",
                                          "trait",
                                          "fn",
                                          "case",
                                          "var",
                                          "public",
                                          "private",
                                          "protected",
                                          "new",
                                          "static",
                                          "readonly",
                                          "__halt_compiler"};

constexpr unsigned bit(int token)
{
    return 1u << token;
}

// Sought in every state. Variables, modifiers and "new" are added by tokenMask when the state
// calls for them.
constexpr unsigned kBaseTokens =
    bit(tkOpenBrace) | bit(tkCloseBrace) | bit(tkLineComment) | bit(tkBlockComment) | bit(tkHash) |
    bit(tkQuote) | bit(tkApostrophe) | bit(tkPhpEnd) | bit(tkFunction) | bit(tkInclude) |
    bit(tkRequire) | bit(tkConst) | bit(tkHeredoc) | bit(tkClass) | bit(tkInterface) | bit(tkEnum) |
    bit(tkDefine) | bit(tkNamespace) | bit(tkUse) | bit(tkTrait) | bit(tkCase) |
    bit(tkHaltCompiler);
constexpr unsigned kVariableTokens = bit(tkDollar) | bit(tkFn);
constexpr unsigned kModifierTokens = bit(tkVar) | bit(tkPublic) | bit(tkPrivate) |
                                     bit(tkProtected) | bit(tkStatic) | bit(tkReadonly);

// Keywords that count only after a blank; elsewhere they are part of a longer
// word or an access (`$x->class`, `Foo::class`).
constexpr unsigned kNeedBlankBefore =
    bit(tkInclude) | bit(tkRequire) | bit(tkDefine) | bit(tkFunction) | bit(tkClass) |
    bit(tkInterface) | bit(tkTrait) | bit(tkEnum) | bit(tkConst) | bit(tkCase) | kModifierTokens;

// The tokens by first character, shortest first, so that the search looks at
// the few candidates of each character only.
struct TTokenTable {
    // Each list ends at the first -1 or after eight entries. The insertion below does not check
    // for a full list, so no more than eight tokens may share a first character; at present "c"
    // and "p" have the most, three each.
    std::array<std::array<signed char, 8>, 128> byFirst{};
    std::array<int, tkCount> length{};
    TTokenTable()
    {
        for (auto &list : byFirst)
            list.fill(-1);
        for (int t = 0; t < tkCount; ++t)
            length[t] = int(std::char_traits<char>::length(kTokens[t]));
        for (int t = 0; t < tkCount; ++t) {
            auto &list = byFirst[static_cast<unsigned char>(kTokens[t][0])];
            int i = 0;
            // Tokens of equal length keep the order of the enum.
            while (list[i] >= 0 && length[list[i]] <= length[t])
                ++i;
            // The longer tokens move one place back to open the slot at i.
            for (int j = int(list.size()) - 1; j > i; --j)
                list[j] = list[j - 1];
            list[i] = static_cast<signed char>(t);
        }
    }
};

const TTokenTable &tokenTable()
{
    static const TTokenTable table;
    return table;
}

// Lowers A to Z alone, one character for one, so a position in the lowered text is the same
// position in the source. A full Unicode lowering can change the length and would break that.
QString asciiLower(const QString &text)
{
    QString lower = text;
    QChar *p = lower.data();
    for (qsizetype i = 0, n = lower.size(); i < n; ++i) {
        const ushort u = p[i].unicode();
        if (u >= 'A' && u <= 'Z')
            p[i] = QChar(u + 32);
    }
    return lower;
}

} // namespace

// --- the pass ------------------------------------------------------------------

TPhpPass::TPhpPass(const QString &text, bool collectVariables, bool groupOccurrences,
                   bool typeSearch, bool collectLocals, bool resolveAssignments, int caretPos,
                   const QString &searchName, QString &foundType, int mode)
    : Text(text), Lower(asciiLower(text)), CollectVariables(collectVariables),
      GroupOccurrences(groupOccurrences), TypeSearch(typeSearch), CollectLocals(collectLocals),
      ResolveAssignments(resolveAssignments), CaretPos(caretPos), SearchName(searchName),
      FoundType(foundType), Mode(mode)
{
    // Raw pointers into Text and Lower: neither string may change during the pass.
    T = Text.constData();
    L = Lower.constData();
    N = int(Text.size());
}

// The word must be given in lower case. A word that would run past the end does not match: with N
// = 10, six letters fit from position 5 at the latest.
bool TPhpPass::lowerAt(int i, QLatin1String word) const
{
    const int n = int(word.size());
    if (i < 1 || i + n - 1 > N)
        return false;
    for (int k = 0; k < n; ++k)
        if (L[i - 1 + k].unicode() != static_cast<unsigned char>(word[k].toLatin1()))
            return false;
    return true;
}

// Checks the end of the word alone; whether a word begins at i is for the caller to know.
bool TPhpPass::wordAt(int i, QLatin1String word) const
{
    return lowerAt(i, word) && !isIdentChar(ch(i + int(word.size())));
}

void TPhpPass::skipSpaces(int &p) const
{
    while (p <= N && isSpace(T[p - 1]))
        ++p;
}

void TPhpPass::skipBlanks(int &p) const
{
    while (p <= N && isBlank(T[p - 1]))
        ++p;
}

// Blanks and comments between the names of a declaration list.
void TPhpPass::skipBlanksAndComments(int &p) const
{
    for (;;) {
        skipBlanks(p);
        // The attribute test comes before the one for "#" comments, since both begin with the same
        // character.
        if (ch(p) == u'#' && ch(p + 1) == u'[') {
            p = attributeEnd(p);
        } else if (ch(p) == u'#' || (ch(p) == u'/' && ch(p + 1) == u'/')) {
            while (p <= N && T[p - 1] != u'\n' && T[p - 1] != u'\r')
                ++p;
        } else if (ch(p) == u'/' && ch(p + 1) == u'*') {
            // The search starts behind the opening two characters, so its star cannot also serve
            // as the closing one. close counts from 0, hence close + 3 for the position after the
            // comment.
            const int close = int(Text.indexOf(QLatin1String("*/"), p + 1));
            p = close < 0 ? N + 1 : close + 3;
        } else {
            return;
        }
    }
}

// Returns the run of lower-cased letters that ends before p, or an empty string. In "new class"
// with p = 5 the blank is passed, end becomes 3 and q goes down to 0, which gives "new".
QString TPhpPass::wordBefore(int p, bool overBlanks) const
{
    int q = p - 1;
    while (q >= 1 && (overBlanks ? isBlank(T[q - 1]) : isSpace(T[q - 1])))
        --q;
    const int end = q;
    while (q >= 1 && L[q - 1].unicode() >= 'a' && L[q - 1].unicode() <= 'z')
        --q;
    // q stands on the character before the word, which as an index from 0 is the word's first
    // letter.
    return Lower.mid(q, end - q);
}

// Worked out anew for each search, because the readers change MemberContext, InClass and FoundType
// as they go.
unsigned TPhpPass::tokenMask() const
{
    // After a modifier the "$" is sought even when variables are not collected, so properties are
    // found in either case.
    const bool withVariables = CollectVariables || MemberContext;
    // "new" matters until a type has been found. During that search, modifiers are sought inside
    // classes alone, even in mode 2.
    const bool newSearch = TypeSearch && FoundType.isEmpty();
    bool withModifiers = InClass || Mode == 2;
    unsigned mask = kBaseTokens;
    if (withVariables)
        mask |= kVariableTokens;
    if (newSearch) {
        mask |= bit(tkNew);
        if (!InClass)
            withModifiers = false;
    }
    if (withModifiers)
        mask |= kModifierTokens;
    return mask;
}

// Returns the position of the first allowed token, or 0 with token left as it was. It matches
// characters, not whole words: "class" is also found in "classes", and the readers sort that out.
int TPhpPass::findToken(int from, unsigned mask, int &token) const
{
    const TTokenTable &table = tokenTable();
    for (int i = std::max(from, 1); i <= N; ++i) {
        const ushort c = L[i - 1].unicode();
        // The table has lists for the 128 ASCII characters and no token begins with another.
        if (c >= 128)
            continue;
        const auto &candidates = table.byFirst[c];
        if (candidates[0] < 0)
            continue;
        for (signed char t : candidates) {
            if (t < 0)
                break;
            if (!(mask & bit(t)))
                continue;
            const int len = table.length[t];
            if (i + len - 1 > N)
                continue;
            const char *s = kTokens[t];
            // The table lookup has already matched the first character.
            int k = 1;
            while (k < len && L[i - 1 + k].unicode() == static_cast<unsigned char>(s[k]))
                ++k;
            if (k == len) {
                token = t;
                return i;
            }
        }
    }
    return 0;
}

TPhpItems TPhpPass::Run()
{
    if (N == 0)
        return {};
    const int open = int(Lower.indexOf(QLatin1String("<?")));
    // open counts from 0, so open + 3 is the position just past the two-character opening. Without
    // one the scan starts at the last character.
    Pos = open >= 0 ? open + 3 : N;

    int previous = -1;
    // A reader that leaves Pos where the search began ends the loop instead of repeating forever.
    while (Pos <= N && Pos != previous) {
        previous = Pos;
        int token = -1;
        const int at = findToken(Pos, tokenMask(), token);
        if (!at) {
            Pos = N + 1;
            break;
        }
        Pos = at;
        handleToken(token);
    }

    // A class still open at the end (a file being written, a missing brace)
    // keeps its members; so does the caret's function in mode 2.
    while (InClass && ClassIndex >= 0) {
        // A length of 0 marks a class whose closing brace was not seen; it then reaches to the end
        // of the text.
        if (TPhpItem *cls = classItem(); cls && cls->Length == 0)
            cls->Length = N + 1 - cls->Start;
        // Closing an anonymous class brings back the one around it, so the loop goes on outwards
        // until no class is open.
        endClass();
    }
    modeAtEnd();

    // Comes after the classes are closed, because it looks in the main list, which the members
    // have just joined.
    if (ResolveAssignments)
        ResolveAssignedType(Lists[plMain], SearchName, false, 0, FoundType);
    return Lists[plMain];
}

void TPhpPass::handleToken(int token)
{
    const int len = tokenTable().length[token];
    const ushort first = kTokens[token][0];
    // A statement keyword, a string, a block or the end of PHP ends a pending
    // member declaration; a type name that merely begins or ends with such a
    // word (ClassMetadata, RequestStack, LoggerInterface) does not.
    if (first == '"' || first == '\'' || first == '?' || first == '{' || first == '}' ||
        ((first == 'c' || first == 'i' || first == 'r') && !isIdentChar(ch(Pos + len)) &&
         !isIdentChar(ch(Pos - 1))))
        clearModifiers();

    // Moves one character, not over the whole word, so the search goes on right behind its first
    // letter.
    if ((kNeedBlankBefore & bit(token)) && !isBlank(ch(Pos - 1))) {
        ++Pos;
        return;
    }

    switch (token) {
    case tkOpenBrace:
        openBrace();
        break;
    case tkCloseBrace:
        closeBrace();
        break;
    case tkHash:
        // "#[" opens an attribute, which code may follow on its line.
        if (ch(Pos + 1) == u'[')
            Pos = attributeEnd(Pos);
        else
            skipLineComment();
        break;
    case tkLineComment:
        skipLineComment();
        break;
    // The word has 15 characters; both neighbours are looked at so that a longer name is not taken
    // for it.
    case tkHaltCompiler:
        // What follows __halt_compiler(); is data, not code.
        if (isIdentChar(ch(Pos - 1)) || isIdentChar(ch(Pos + 15)))
            ++Pos;
        else
            Pos = N + 1;
        break;
    case tkBlockComment:
        skipBlockComment();
        break;
    case tkHeredoc:
        skipHeredoc();
        break;
    case tkQuote:
    case tkApostrophe:
        skipString(Pos);
        break;
    case tkDollar:
        readVariable();
        break;
    case tkInclude:
    case tkRequire:
        readInclude(token == tkRequire);
        // A doc comment standing before an include must not be given to the next function or
        // class.
        clearDocComment();
        break;
    case tkDefine:
        readDefine();
        clearDocComment();
        break;
    case tkFn:
        readArrowFunction();
        break;
    case tkFunction:
        readFunction();
        break;
    case tkClass:
    case tkTrait:
    case tkInterface:
    case tkEnum:
        readClass(token);
        break;
    case tkVar:
    case tkPublic:
    case tkPrivate:
    case tkProtected:
        readModifier(token);
        break;
    case tkStatic:
    case tkReadonly:
        readBareModifier(token);
        break;
    case tkConst:
    case tkCase:
        readConstant(token == tkCase);
        break;
    case tkNamespace:
        readNamespace();
        break;
    case tkUse:
        readUse();
        break;
    case tkPhpEnd:
        skipPhpEnd();
        break;
    case tkNew:
        readNew();
        break;
    default:
        ++Pos;
    }
}

// --- blocks --------------------------------------------------------------------

void TPhpPass::openBrace()
{
    // Each open brace has one entry in Blocks, so that closeBrace can take the last. readFunction
    // adds the entry of a function body itself and clears NewBlock; for other braces an entry
    // without an item, marked by plCount, is added here.
    ++Pos;
    ++Depth;
    modeAtOpenBrace();
    if (NewBlock)
        Blocks.append(TBlock{plCount, -1, int(OuterClasses.size())});
    NewBlock = true;
}

void TPhpPass::closeBrace()
{
    // Pos already stands behind the brace, so the lengths taken below include it.
    ++Pos;
    // A stray closing brace does not shift the depth of everything after it.
    if (Depth > 0)
        --Depth;
    NewBlock = true;

    int closedFunction = 0;
    if (!Blocks.isEmpty()) {
        const TBlock block = Blocks.takeLast();
        // An index means something only in the lists it was made for. The frame test rejects a
        // block opened when another number of anonymous classes was open, since the lists were
        // exchanged in between.
        if (block.List != plCount && block.Frame == OuterClasses.size() && block.Index >= 0 &&
            block.Index < Lists[block.List].size()) {
            TPhpItem &item = Lists[block.List][block.Index];
            // An item at 10 whose brace is at 20 gets Pos 21 and so the length 11.
            item.Length = Pos - item.Start;
            closedFunction = item.Start;
        }
    }
    modeAtCloseBrace(closedFunction);

    // FunctionDepth was noted before the body's brace. For a method at depth 1 the body is at 2,
    // and the brace that returns Depth to 1 ends the function.
    if (InFunction && Depth == FunctionDepth)
        InFunction = false;
    // An arrow function has no brace of its own; it counts as ended when the block around it
    // closes, which takes Depth below ArrowDepth.
    if (InArrowFunction && Depth < ArrowDepth)
        InArrowFunction = false;

    if (InClass && ClassIndex >= 0 && Depth == ClassDepth) {
        // Runs before endClass, while the members are still in their own lists.
        typeSearchAtClassEnd(Pos);
        TPhpItem *cls = classItem();
        cls->Length = Pos - cls->Start;
        // endClass appends to the lists, so cls must not be used after it.
        endClass();
    }
    if (Depth == 0) {
        // Anonymous classes left open by unbalanced text end with the code
        // around them.
        while (!OuterClasses.isEmpty())
            endClass();
        // At depth 0 no class or function can be open, whatever unbalanced text left behind.
        ClassIndex = -1;
        CurrentClass.clear();
        InClass = false;
        InFunction = false;
        InArrowFunction = false;
    }
    clearDocComment();
}

// Null when no class is open. The pointer into the main list holds only until something is
// appended there, so fetch it anew instead of keeping it.
TPhpItem *TPhpPass::classItem()
{
    if (Anonymous)
        return &AnonymousItem;
    return ClassIndex >= 0 && ClassIndex < Lists[plMain].size() ? &Lists[plMain][ClassIndex]
                                                                : nullptr;
}

// `new class(...) extends Base implements I {`: a class of its own, named as
// PHP names it. Its members are its own, not those of the class or function
// it is written in; the code around it goes on after its body.
void TPhpPass::startAnonymousClass(int start)
{
    // The lists and the scope of the surrounding class are put on a stack and replaced by empty
    // ones, so anonymous classes may nest. The main list stays shared.
    TClassFrame outer;
    for (TListId list : {plProperties, plMethods, plLocals}) {
        outer.Lists[list] = std::exchange(Lists[list], {});
        outer.FirstOfName[list] = std::exchange(FirstOfName[list], {});
        outer.ItemsOfName[list] = std::exchange(ItemsOfName[list], {});
    }
    outer.Scope = std::exchange(static_cast<TClassScope &>(*this), {});
    OuterClasses.append(std::move(outer));

    AnonymousItem.Name = QString::fromLatin1(kAnonymousClassName);
    AnonymousItem.ItemType = pitClass;
    AnonymousItem.Start = start;
    Anonymous = true;
    CurrentClass = AnonymousItem.Name;
    // No index into the main list: it only makes the tests for ClassIndex >= 0 hold, while
    // classItem returns AnonymousItem.
    ClassIndex = 0;
    InClass = true;
    // Noted before the body's brace, like the depth of a named class, so closeBrace ends both in
    // the same way.
    ClassDepth = Depth;

    // Constructor arguments, then the parent; interfaces are not read.
    int p = Pos;
    skipBlanks(p);
    // The arguments are passed over with ownParams false, so variables in them are not taken as
    // parameters.
    if (ch(p) == u'(')
        p = readList(p, false, QString(), start);
    skipBlanks(p);
    if (wordAt(p, QLatin1String("extends"))) {
        p += 7;
        skipBlanks(p);
        QString parent = read(p, QNameChars());
        if (!parent.isEmpty()) {
            ResolvePhpName(parent, Namespace, Lists[plMain]);
            AnonymousItem.ClassExtends = parent;
        }
    }
    Pos = std::max(Pos, p);
    clearModifiers();
    clearDocComment();
}

// The class's properties, then its methods, then its locals follow the class
// item in the main list. An anonymous class's item and members follow the
// method they are written in (or stand in the main list outside classes).
void TPhpPass::endClass()
{
    if (Anonymous) {
        // The anonymous class's items are copied out first, because restoring the outer lists and
        // scope overwrites them.
        TPhpItems own;
        own << AnonymousItem << AnonymousConstants;
        for (TListId list : {plProperties, plMethods, plLocals})
            own += Lists[list];
        TClassFrame outer = OuterClasses.takeLast();
        for (TListId list : {plProperties, plMethods, plLocals}) {
            Lists[list] = std::move(outer.Lists[list]);
            FirstOfName[list] = std::move(outer.FirstOfName[list]);
            ItemsOfName[list] = std::move(outer.ItemsOfName[list]);
        }
        static_cast<TClassScope &>(*this) = std::move(outer.Scope);
        // InClass is the outer value by now. Inside a class the items join its methods, behind the
        // method that holds them, which was added before its body was read.
        const TListId target = InClass ? plMethods : plMain;
        for (const TPhpItem &item : std::as_const(own))
            appendItem(target, item);
        return;
    }
    for (TListId list : {plProperties, plMethods, plLocals}) {
        for (const TPhpItem &item : std::as_const(Lists[list]))
            appendItem(plMain, item);
        // The name indexes are emptied with the lists; otherwise a member of the next class could
        // be matched with one of the same name here.
        Lists[list].clear();
        FirstOfName[list].clear();
        ItemsOfName[list].clear();
    }
    // Method blocks still open (unbalanced text) no longer point into the list.
    for (TBlock &block : Blocks)
        if (block.List == plMethods)
            block = TBlock();
    ClassIndex = -1;
    CurrentClass.clear();
    InClass = false;
}

// --- comments, strings, heredocs -----------------------------------------------------

void TPhpPass::skipLineComment()
{
    int p = Pos;
    while (p <= N && T[p - 1] != u'\n' && T[p - 1] != u'\r') {
        // "?>" ends PHP even in a line comment: what follows is markup.
        if (T[p - 1] == u'?' && p < N && T[p] == u'>') {
            // Pos stays on the "?" so that the next search finds the end of PHP as a token.
            Pos = p;
            return;
        }
        ++p;
    }
    while (p <= N && (T[p - 1] == u'\n' || T[p - 1] == u'\r'))
        ++p;
    Pos = p;
}

// A plain block comment leaves a pending doc comment in place; one that opens with two stars
// replaces it.
void TPhpPass::skipBlockComment()
{
    const int start = Pos;
    const int close = int(Text.indexOf(QLatin1String("*/"), start + 1)); // 0-based
    const int end = close < 0 ? N : close;                               // 0-based "*/"
    Pos = close < 0 ? N + 1 : close + 3;
    if (lowerAt(start, QLatin1String("/**")))
        ParseDocComment(start, end);
}

void TPhpPass::skipHeredoc()
{
    Pos = heredocEnd(Pos);
}

// Takes the position of the three "<" and returns the one just past the closing label, or past the
// end of the text when the label does not come again.
int TPhpPass::heredocEnd(int p) const
{
    p += 3;
    skipSpaces(p);
    const int labelStart = p;
    while (p <= N && (isIdentChar(T[p - 1]) || T[p - 1] == u'"' || T[p - 1] == u'\''))
        ++p;
    // A nowdoc writes its label in apostrophes and a heredoc may quote it; the closing label has
    // no quotes, so a matching pair is removed before the search.
    QString label = Text.mid(labelStart - 1, p - labelStart);
    if (label.size() >= 2 && (label.front() == u'"' || label.front() == u'\'') &&
        label.back() == label.front())
        label = label.mid(1, label.size() - 2);
    // With no label there is no text to step over, and the scan goes on from here.
    if (label.isEmpty())
        return p;
    // The closing label stands alone as a word: "EOTX" or "XEOT" inside the
    // text do not end it.
    int from = p - 1;
    for (;;) {
        const int at = int(Text.indexOf(label, from)); // 0-based
        if (at < 0)
            return N + 1;
        const int after = at + int(label.size()) + 1; // 1-based
        // at counts from 0, so ch(at), which counts from 1, is the character before the label.
        if (!isIdentChar(ch(after)) && !isIdentChar(ch(at)))
            return after;
        from = at + 1;
    }
}

// Just past the "]" that closes the attribute "#[" at p opens (brackets,
// parentheses and strings in its arguments passed over), or past the end.
int TPhpPass::attributeEnd(int p) const
{
    p += 2;
    int depth = 1;
    while (p <= N) {
        const QChar c = T[p - 1];
        // A "]" inside a string must not close the attribute.
        if (c == u'"' || c == u'\'') {
            skipString(p);
            continue;
        }
        if (c == u'[')
            ++depth;
        else if (c == u']' && --depth == 0)
            return p + 1;
        ++p;
    }
    return N + 1;
}

// Moves p from the opening quote to just past the closing one, or past the end if there is none.
void TPhpPass::skipString(int &p) const
{
    const QChar quote = T[p - 1];
    int from = p; // 0-based index of the character after the quote
    for (;;) {
        const int at = int(Text.indexOf(quote, from));
        if (at < 0) {
            p = N + 1;
            return;
        }
        // An even number of backslashes before the quote escape each other and the string ends; an
        // odd number leaves one that escapes the quote, and the search goes on.
        int slashes = 0;
        while (at - 1 - slashes >= 0 && T[at - 1 - slashes] == u'\\')
            ++slashes;
        if (slashes % 2 == 0) {
            p = at + 2;
            return;
        }
        from = at + 1;
    }
}

void TPhpPass::skipPhpEnd()
{
    // The markup up to the next opening of PHP is not scanned, and a doc comment does not carry
    // over it.
    const int open = int(Text.indexOf(QLatin1String("<?"), Pos + 1));
    Pos = open < 0 ? N + 1 : open + 4;
    clearDocComment();
}

// --- doc comments --------------------------------------------------------------

// from: the "/" of "/**"; to: the 0-based index of the closing "*/" (the
// 1-based position of its last text character).
void TPhpPass::ParseDocComment(int from, int to)
{
    // With from = 5 and to = 20 this is the 16 characters from index 4 to 19, the closing mark
    // left out.
    const QStringView body = QStringView(Text).mid(from - 1, to - from + 1);
    qsizetype lineStart = 0;
    bool first = true;
    // Cleared before the first line is checked, so even a comment that is then turned away drops
    // what an earlier one left.
    DocDescription.clear();
    DocReturns.clear();
    DocVarType.clear();
    while (lineStart <= body.size()) {
        qsizetype lineEnd = body.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = body.size();
        QString line = body.mid(lineStart, lineEnd - lineStart).trimmed().toString();
        lineStart = lineEnd + 1;
        if (first) {
            // The opening mark must stand alone on its line. A doc comment written on one line
            // therefore leaves all three fields empty.
            if (line != QLatin1String("/**"))
                return;
            first = false;
            continue;
        }
        // A tab after the star or after a tag then counts as the blank that the tests below
        // expect.
        line.replace(u'\t', u' ');
        if (!line.startsWith(QLatin1String("* ")))
            continue;
        const QString content = line.mid(2).trimmed();
        // Keeps the type and drops the words behind it: "@return Cart the cart" gives "Cart".
        auto firstWord = [&content](int skip) {
            const QString rest = content.mid(skip).trimmed();
            const qsizetype blank = rest.indexOf(u' ');
            return blank < 0 ? rest : rest.left(blank);
        };
        if (!content.startsWith(u'@')) {
            // The first line of text is the description; later ones are not added.
            if (DocDescription.isEmpty())
                DocDescription = content;
        } else if (content.startsWith(QLatin1String("@return "))) {
            DocReturns = firstWord(8);
        } else if (content.startsWith(QLatin1String("@var "))) {
            DocVarType = firstWord(5);
        }
    }
}

void TPhpPass::clearDocComment()
{
    DocDescription.clear();
    DocReturns.clear();
    DocVarType.clear();
}

// Forgets a declaration begun by a modifier. Readers call this when the declaration is complete or
// something else comes between, or the next variable would become a property.
void TPhpPass::clearModifiers()
{
    MemberContext = false;
    PendingScope = pscUnknown;
    PendingStatic = false;
}

// Class Cart in namespace App gives App\Cart. The name of an anonymous class gets no namespace.
QString TPhpPass::qualifiedClass() const
{
    if (CurrentClass.isEmpty() || Namespace.isEmpty() || Anonymous)
        return CurrentClass;
    return Namespace + u'\\' + CurrentClass;
}

// --- variables -------------------------------------------------------------------

void TPhpPass::readVariable()
{
    const int start = Pos;
    // Must be read from start, before the next line moves Pos over the name.
    const QString before = wordBefore(start, false);
    const QString name = read(Pos, VarChars());

    if (name == QLatin1String("$this")) {
        int p = Pos;
        if (ch(p) == u'?')
            ++p;
        // An access such as $this->total is stepped over together with the member's name and
        // records nothing. A bare $this goes on below like other variables.
        if (ch(p) == u'-' && ch(p + 1) == u'>' && isVarChar(ch(p + 2))) {
            p += 2;
            read(p, VarChars());
            Pos = p;
            clearModifiers();
            clearDocComment();
            return;
        }
    }
    // A "$" without a name, as in "${", declares nothing; Pos is already behind it.
    if (name.size() <= 1) {
        clearModifiers();
        clearDocComment();
        return;
    }

    TPhpItem item;
    item.Name = name;
    item.ItemType = MemberContext ? pitProperty : pitVariable;
    item.Start = start;
    item.Length = int(name.size());
    item.ClassName = qualifiedClass();
    item.isStatic = PendingStatic;
    item.ItemScope = PendingScope;
    // The type from the doc comment comes first; the declared type is looked at only when that is
    // empty.
    item.Returns = DocVarType;
    // A typed property (`public ?Cart $cart`) declares its class itself.
    if (item.ItemType == pitProperty && item.Returns.isEmpty()) {
        int q = start - 1;
        while (q >= 1 && isSpace(T[q - 1]))
            --q;
        // Goes back over the word before the "$". For "public ?Cart $cart" it stops at the "?" and
        // gives "Cart"; for "public $x" it gives a modifier, which is no type.
        const int end = q;
        while (q >= 1 && isTypeChar(T[q - 1]))
            --q;
        const QString type = Text.mid(q, end - q);
        static const QStringList modifiers{"public", "private",  "protected",
                                           "static", "readonly", "var"};
        if (!type.isEmpty() && !modifiers.contains(type.toLower()))
            item.Returns = type;
    }

    if (InClass && !InFunction && before == QLatin1String("static") &&
        item.ItemType != pitProperty) {
        // Reached when the keyword itself was passed by, for example when "static" follows a brace
        // with no blank between. The variable is still a static property, and public.
        item.ItemType = pitProperty;
        item.isStatic = true;
        item.ItemScope = pscPublic;
        MemberContext = true;
    }
    // One static member is enough to mark the class item.
    if (item.ItemType == pitProperty && item.isStatic && classItem())
        classItem()->isStatic = true;

    if (ResolveAssignments)
        item.Contents = ReadAssignmentChain(Text, Pos);

    // plCount means the variable is not stored. Properties are kept whatever CollectLocals says; a
    // local in a class needs it, as does a variable in a function or arrow function outside
    // classes. Variables at file level are kept.
    TListId target = plCount;
    if (InClass) {
        if (item.ItemType == pitProperty)
            target = plProperties;
        else if (CollectLocals)
            target = plLocals;
    } else if ((!InFunction && !InArrowFunction) || CollectLocals) {
        target = plMain;
    }
    if (target != plCount)
        AddPhpVariable(item, target);
    if (target == plProperties && !InFunction)
        readPropertyList(item);
    clearModifiers();
    clearDocComment();
}

// `public $a = null, $b = [1, 2];`, `var $x, $y;`: every name of the list is
// a property with the modifiers and type of the first.
void TPhpPass::readPropertyList(const TPhpItem &first)
{
    for (;;) {
        // Looks ahead on a copy. Pos moves only once another name is certain, so whatever else
        // follows is left to the scan.
        int p = Pos;
        if (!nextInList(p))
            return;
        skipBlanksAndComments(p);
        if (ch(p) != u'$')
            return;
        const int start = p;
        const QString name = read(p, VarChars());
        if (name.size() <= 1)
            return;
        Pos = p;
        TPhpItem item = first;
        item.Name = name;
        item.Start = start;
        item.Length = int(name.size());
        // The copy of the first item must not bring that property's occurrences along.
        item.Occurrs.clear();
        item.Contents = ResolveAssignments ? ReadAssignmentChain(Text, Pos) : QString();
        AddPhpVariable(item, plProperties);
    }
}

// --- functions -------------------------------------------------------------------

void TPhpPass::readArrowFunction()
{
    const QChar after = ch(Pos + 2);
    // "fn" must stand alone and be followed by a blank, "&" or "("; otherwise it is part of a
    // longer name.
    if (isIdentChar(ch(Pos - 1)) || !(isSpace(after) || after == u'&' || after == u'(')) {
        ++Pos;
        return;
    }
    const int start = Pos;
    Pos += 2;
    skipBlanks(Pos);
    if (ch(Pos) == u'&')
        ++Pos;
    ReadFunctionParams(QString(), start);
    if (ch(Pos) == u')')
        ++Pos;
    skipBlanks(Pos);
    if (ch(Pos) == u':') {
        ++Pos;
        skipBlanks(Pos);
        if (ch(Pos) == u'?')
            ++Pos;
        read(Pos, TypeChars());
        skipBlanks(Pos);
    }
    // The arrow confirms the function. Its expression has no braces, so the current depth is noted
    // for closeBrace to find its end.
    if (ch(Pos) == u'=' && ch(Pos + 1) == u'>') {
        Pos += 2;
        InArrowFunction = true;
        ArrowDepth = Depth;
    }
}

void TPhpPass::readFunction()
{
    const int start = Pos;
    // `use function Foo\bar;` imports a function; it declares none; nor does
    // a longer word (`implements FunctionLike`).
    if (wordBefore(start, false) == QLatin1String("use") || isIdentChar(ch(start + 8))) {
        Pos += 8;
        return;
    }
    // In mode 2 an outermost function that starts at or after the caret cannot hold it, so the
    // mode is switched off.
    if (Mode == 2 && !InFunction && start >= CaretPos)
        Mode = 0;
    // Kept to undo the change below if the function turns out to have no body.
    const bool wasInFunction = InFunction;
    const int oldFunctionDepth = FunctionDepth;
    // Closures inside a function stay part of it: the outermost function
    // decides where function code ends.
    if (!InFunction) {
        FunctionDepth = Depth;
        InFunction = true;
    }
    Pos += 8;
    // A closure written "function(" makes no item. Its body is an ordinary block, and closeBrace
    // still ends InFunction by the depth noted above.
    if (!isSpace(ch(Pos)))
        return;
    skipSpaces(Pos);

    QString name;
    {
        int p = Pos;
        // The "&" is taken in with the name and removed below.
        while (p <= N && (isIdentChar(T[p - 1]) || T[p - 1] == u'&'))
            ++p;
        // `function & get()`: the name follows the blanks after the "&".
        if (p == Pos + 1 && T[Pos - 1] == u'&') {
            skipSpaces(p);
            while (p <= N && isIdentChar(T[p - 1]))
                ++p;
        }
        name = Text.mid(Pos - 1, p - Pos);
        Pos = p;
        // By-reference functions (`function &get()`) are called without the "&".
        name.remove(u'&');
        name = name.trimmed();
    }

    // A named function declared inside a method is a plain function of the
    // file; a closure stays with the method it is written in. A modifier
    // before it makes it the next method of a class whose previous method is
    // not closed yet (code being written).
    const QString before = wordBefore(start, true);
    const bool modified = PendingScope != pscUnknown || PendingStatic ||
                          before == QLatin1String("static") ||
                          before == QLatin1String("abstract") || before == QLatin1String("final");
    // Without a modifier, "function helper()" inside a method's body is not a method, while a
    // closure there is, with an empty name.
    const bool method = InClass && !(wasInFunction && !name.isEmpty() && !modified);
    TPhpItem item;
    item.ItemType = pitFunction;
    item.Start = start;
    if (method) {
        item.Name = name;
        item.ClassName = qualifiedClass();
    } else {
        // A closure keeps its empty name; a namespace alone would look like a function.
        item.Name = (Namespace.isEmpty() || name.isEmpty()) ? name : Namespace + u'\\' + name;
    }
    item.Description = DocDescription;
    item.Returns = DocReturns;
    item.isStatic = PendingStatic || before == QLatin1String("static");
    if (item.isStatic && method && classItem())
        classItem()->isStatic = true;
    item.ItemScope = PendingScope;

    // The function comes before its parameters in the list.
    const TListId list = method ? plMethods : plMain;
    appendItem(list, item);
    // An index, not a reference: reading the parameters can append to the same list and move its
    // items.
    const int index = int(Lists[list].size()) - 1;
    const QString params = ReadFunctionParams(name, start);
    // The contents are the signature: for "add" with two parameters, "add ($a, $b)".
    if (!params.isEmpty())
        Lists[list][index].Contents = name + u' ' + params.trimmed();

    // The declared return type, stepped over even when the doc comment names one.
    {
        int p = Pos;
        skipBlanks(p);
        if (ch(p) == u':') {
            ++p;
            skipBlanks(p);
            if (ch(p) == u'?')
                ++p;
            const QString type = read(p, TypeChars());
            // A type from the doc comment is kept before the declared one.
            if (Lists[list][index].Returns.isEmpty())
                Lists[list][index].Returns = type;
            Pos = p;
        }
    }

    int p = Pos;
    skipBlanks(p);
    if (ch(p) == u'{') {
        // The next token is this brace, as only blanks lie before it. With NewBlock false,
        // openBrace does not add a second entry for it.
        Blocks.append(TBlock{list, index, int(OuterClasses.size())});
        NewBlock = false;
    } else {
        // Abstract and interface methods have no body: nothing to close later.
        InFunction = wasInFunction;
        FunctionDepth = oldFunctionDepth;
        functionWithoutBody(start);
    }
    clearDocComment();
    clearModifiers();
}

// Walks a parenthesised list from p and returns the position past its closing parenthesis. It
// stops earlier at a body, a semicolon or the word "function", and past the end when nothing
// closes it. With ownParams each variable is recorded as a parameter; without it the list is
// merely passed over.
int TPhpPass::readList(int p, bool ownParams, const QString &function, int functionStart)
{
    int level = 0;
    while (p <= N) {
        const QChar c = T[p - 1];
        switch (c.unicode()) {
        case '(':
            ++level;
            ++p;
            break;
        case ')':
            --level;
            ++p;
            if (level <= 0)
                return p;
            break;
        case '"':
        case '\'':
            // Parentheses in strings, comments and attributes must not change the level, so each
            // of these is stepped over whole.
            skipString(p);
            break;
        case '<':
            // A heredoc or nowdoc default value may hold braces and parentheses.
            p = lowerAt(p, QLatin1String("<<<")) ? heredocEnd(p) : p + 1;
            break;
        case '#':
            p = ch(p + 1) == u'[' ? attributeEnd(p) : p + 1;
            break;
        case '{':
        case ';':
            return p; // an unfinished list ends where a body or statement begins
        case '/':
            if (ch(p + 1) == u'*') {
                const int close = int(Text.indexOf(QLatin1String("*/"), p + 1));
                p = close < 0 ? N + 1 : close + 3;
            } else if (ch(p + 1) == u'/') {
                while (p <= N && T[p - 1] != u'\n')
                    ++p;
            } else {
                ++p;
            }
            break;
        case '$':
            if (ownParams) {
                readParameter(p, function, functionStart);
            }
            ++p;
            while (p <= N && isVarChar(T[p - 1]))
                ++p;
            break;
        case 'f':
        case 'F':
            // T keeps the case of the source, hence the two labels. The nested or following
            // function is left to the scan, which reads it as one of its own.
            if (lowerAt(p, QLatin1String("function")) && !isVarChar(ch(p - 1)) &&
                !isIdentChar(ch(p + 8)))
                return p;
            ++p;
            break;
        default:
            ++p;
        }
    }
    return p;
}

// Returns the list as written, with any blanks before it, and moves Pos behind it. Without an
// opening parenthesis the result is empty and Pos stays.
QString TPhpPass::ReadFunctionParams(const QString &function, int functionStart)
{
    const int from = Pos;
    int p = Pos;
    skipBlanks(p);
    if (ch(p) != u'(')
        return QString();
    p = readList(p, true, function, functionStart);
    const QString list = Text.mid(from - 1, p - from);
    // Set before the look ahead, so Pos is right also when no "use" list follows.
    Pos = p;
    // A closure's `use (...)` list names outer variables, not parameters.
    int q = p;
    skipBlanks(q);
    if (wordAt(q, QLatin1String("use"))) {
        q += 3;
        skipBlanks(q);
        if (ch(q) == u'(')
            Pos = readList(q, false, function, functionStart);
    }
    return list;
}

void TPhpPass::readParameter(int dollar, const QString &function, int functionStart)
{
    int p = dollar;
    const QString name = read(p, VarChars());
    if (name.size() <= 1)
        return;

    // The words before the "$": visibility, readonly, the type, "&", "...".
    QStringList words;
    int q = dollar - 1;
    for (;;) {
        // The dots of a variadic parameter are passed like blanks.
        while (q >= 1 && (isBlank(T[q - 1]) || T[q - 1] == u'.'))
            --q;
        const int end = q;
        while (q >= 1 && isTypeChar(T[q - 1]))
            --q;
        if (q >= 1 && T[q - 1] == u'?')
            --q;
        // No word was found, so the "(" or "," before the parameter has been reached.
        if (q == end)
            break;
        // Put in front because the walk goes backwards. "private readonly ?Cart $c" gives private,
        // readonly, ?Cart, and from these the scope private and the type Cart.
        words.prepend(Text.mid(q, end - q));
    }
    TPhpItemScope scope = pscUnknown;
    QString type;
    for (QString word : std::as_const(words)) {
        word.remove(u'&');
        if (word.startsWith(u'?'))
            word.remove(0, 1);
        const QString lower = word.toLower();
        if (lower == QLatin1String("private"))
            scope = pscPrivate;
        else if (lower == QLatin1String("public"))
            scope = pscPublic;
        else if (lower == QLatin1String("protected"))
            scope = pscProtected;
        else if (!word.isEmpty() && lower != QLatin1String("readonly") && type.isEmpty())
            type = word;
    }

    TPhpItem param;
    param.Name = name;
    param.ItemType = pitVariable;
    param.Start = dollar;
    param.Length = int(name.size());
    param.ClassName = qualifiedClass();
    param.Returns = type;
    param.ItemScope = scope;

    // Before the caret, a later parameter of the searched name replaces the type found for an
    // earlier one. SearchName has no "$".
    if (Mode != 0 && !type.isEmpty() && dollar < CaretPos && name.mid(1) == SearchName)
        FoundType = type;

    // Modes 1 and 2 store parameters; in the others they serve only for the properties made below.
    if (Mode == 1)
        appendItem(plMain, param);
    else if (Mode == 2)
        addParameter(param, functionStart);

    // Promoted constructor parameters are properties of the class.
    if (InClass && scope != pscUnknown &&
        function.compare(QLatin1String("__construct"), Qt::CaseInsensitive) == 0) {
        // Stored in every mode, unlike the parameter it is copied from.
        TPhpItem property = param;
        property.ItemType = pitProperty;
        appendItem(plProperties, property);
    }
}

// --- classes, members, constants ---------------------------------------------------------

void TPhpPass::readClass(int token)
{
    const int start = Pos;
    const int len = int(std::char_traits<char>::length(kTokens[token]));
    // Tested before a name is looked for, since the word behind "new class" may be "extends".
    if (token == tkClass && wordBefore(start, true) == QLatin1String("new")) {
        Pos = start + len;
        const QChar after = ch(Pos);
        if (isBlank(after) || after == u'(' || after == u'{')
            startAnonymousClass(start);
        return;
    }
    if (!isSpace(ch(start + len))) {
        ++Pos;
        return;
    }
    int p = start + len;
    skipSpaces(p);
    const QString name = read(p, IdentChars());
    Pos = p;
    // A class whose name is not written yet: the keyword behind it must not become the name.
    if (name.isEmpty() || name.compare(QLatin1String("extends"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("implements"), Qt::CaseInsensitive) == 0)
        return;
    // A named class cannot stand in another, so one still open lacks its brace. Closing it first
    // puts its members before the new item.
    while (InClass && ClassIndex >= 0)
        endClass();

    TPhpItem item;
    item.Name = Namespace.isEmpty() ? name : Namespace + u'\\' + name;
    item.ItemType = pitClass;
    item.Start = start;
    item.Description = DocDescription;
    if (token == tkInterface) {
        item.ItemScope = pscInterface;
    } else if (token == tkTrait) {
        item.ItemScope = pscTrait;
    } else {
        // abstract / final, possibly with readonly between: `final readonly class`
        int q = start;
        // Goes on to another word only after "readonly". For "final readonly class" the first
        // round passes "readonly" and the second finds "final".
        for (int words = 0; words < 3; ++words) {
            int e = q - 1;
            while (e >= 1 && isBlank(T[e - 1]))
                --e;
            int b = e;
            while (b >= 1 && L[b - 1].unicode() >= 'a' && L[b - 1].unicode() <= 'z')
                --b;
            const QStringView word = QStringView(Lower).mid(b, e - b);
            if (word == QLatin1String("abstract"))
                item.ItemScope = pscAbstract;
            else if (word == QLatin1String("final"))
                item.ItemScope = pscFinal;
            if (word != QLatin1String("readonly"))
                break;
            q = b + 1;
        }
        int e = Pos;
        skipBlanks(e);
        if (wordAt(e, QLatin1String("extends"))) {
            e += 7;
            skipBlanks(e);
            QString parent = read(e, QNameChars());
            if (!parent.isEmpty()) {
                // The aliases of "use" are looked up among the items read so far.
                ResolvePhpName(parent, Namespace, Lists[plMain]);
                item.ClassExtends = parent;
            }
            Pos = e;
        }
    }
    appendItem(plMain, item);
    // Members find their class by this index. It holds while the main list only grows at its end.
    ClassIndex = int(Lists[plMain].size()) - 1;
    CurrentClass = name;
    InClass = true;
    // The depth outside the body: the brace that returns to it closes the class.
    ClassDepth = Depth;
    clearDocComment();
}

void TPhpPass::readModifier(int token)
{
    const int start = Pos;
    Pos += tokenTable().length[token];
    if (token == tkPublic)
        PendingScope = pscPublic;
    else if (token == tkPrivate)
        PendingScope = pscPrivate;
    else if (token == tkProtected)
        PendingScope = pscProtected;
    // From here the next variable is read as a property.
    if (isSpace(ch(Pos)))
        MemberContext = true;
    // Steps over "static" and "readonly" in any order, as in "public static readonly".
    for (;;) {
        int p = Pos;
        skipSpaces(p);
        if (lowerAt(p, QLatin1String("readonly")) && isBlank(ch(p + 8))) {
            Pos = p + 8;
        } else if (lowerAt(p, QLatin1String("static")) && isBlank(ch(p + 6))) {
            PendingStatic = true;
            Pos = p + 6;
        } else {
            break;
        }
    }
    // `static public function`
    int q = start - 1;
    while (q >= 1 && isSpace(T[q - 1]))
        --q;
    // The word has six letters, so it starts at q - 5 and the blank before it is at q - 6.
    // readBareModifier saw that "static" first but set nothing, because no "$" followed its type.
    if (q >= 6 && lowerAt(q - 5, QLatin1String("static")) && isBlank(ch(q - 6)))
        PendingStatic = true;
}

// "static" or "readonly" as the only modifier of a property (`static $x;`,
// `readonly int $y;`) declares it public. Elsewhere (`static function`,
// `static::x()`, `new static`, `readonly class`) the word declares nothing
// here.
void TPhpPass::readBareModifier(int token)
{
    Pos += tokenTable().length[token];
    if (!InClass || InFunction || !isBlank(ch(Pos)))
        return;
    // Looks ahead on a copy for an optional type and then a "$"; Pos stays behind the modifier. In
    // "static function" the word is read like a type, but no "$" follows.
    int p = Pos;
    skipBlanks(p);
    if (ch(p) == u'?')
        ++p;
    read(p, TypeChars());
    skipBlanks(p);
    if (ch(p) != u'$')
        return;
    MemberContext = true;
    if (PendingScope == pscUnknown)
        PendingScope = pscPublic;
    if (token == tkStatic)
        PendingStatic = true;
}

void TPhpPass::readConstant(bool isCase)
{
    const int start = Pos;
    Pos += isCase ? 4 : 5;
    // A "case" inside a function belongs to a switch; an enum case stands directly in the body.
    if (isCase && !(InClass && !InFunction))
        return;
    // `public const\n    JPEG = 1, PNG = 2;`: a list may start on the next line.
    if (wordBefore(start, false) == QLatin1String("use") ||
        !(isCase ? isSpace(ch(Pos)) : isBlank(ch(Pos))))
        return;
    // Each name of the list gets the same description.
    const QString description = DocDescription;
    int itemStart = start;
    for (bool first = true;; first = false) {
        skipBlanksAndComments(Pos);
        if (!first)
            itemStart = Pos; // later names of a list start at themselves
        QString name = read(Pos, IdentChars());
        // A typed constant (`const string NAME = ...`): the name follows the type.
        if (!isCase) {
            int p = Pos;
            skipSpaces(p);
            // A second word means the first was the type: in "const string NAME" the item then
            // starts at NAME.
            if (isIdentChar(ch(p))) {
                itemStart = p;
                name = read(p, IdentChars());
                Pos = p;
            }
        }
        if (name.isEmpty())
            break;

        TPhpItem item;
        item.ItemType = pitConstant;
        item.Start = itemStart;
        item.Description = description;
        if (InClass) {
            item.Name = name;
            item.ClassName = qualifiedClass();
        } else {
            item.Name = Namespace.isEmpty() ? name : Namespace + u'\\' + name;
        }
        // An enum case is a value of its own enum.
        if (isCase)
            item.Returns = item.ClassName;
        // Kept apart until endClass can put them behind the anonymous class's own item. A named
        // class is in the main list already, so its constants may follow at once.
        if (Anonymous)
            AnonymousConstants << item;
        else
            appendItem(plMain, item);
        if (isCase || !nextInList(Pos))
            break;
    }
    clearDocComment();
}

// False at the ";" (or whatever else ends the list, left for the scan).
bool TPhpPass::nextInList(int &pos)
{
    // Moves pos behind the comma only when it returns true. A value after "=" is passed over, and
    // a comma inside its brackets does not count: in "= [1, 2], $c" the second comma is the one
    // found.
    int p = pos;
    while (isBlank(ch(p)))
        ++p;
    if (ch(p) == u',') {
        pos = p + 1;
        return true;
    }
    if (ch(p) != u'=')
        return false;
    int level = 0;
    for (++p; p <= N; ++p) {
        const QChar c = T[p - 1];
        if (c == u'"' || c == u'\'') {
            int q = p;
            skipString(q);
            // The loop adds one, which lands just behind the string.
            p = q - 1;
        } else if (c == u'(' || c == u'[') {
            ++level;
        } else if (c == u')' || c == u']') {
            // This bracket was opened outside the list, so the list ends with it.
            if (--level < 0)
                return false;
        } else if (c == u';' || c == u'{' || c == u'}') {
            return false;
        } else if (c == u',' && level == 0) {
            pos = p + 1;
            return true;
        }
    }
    return false;
}

} // namespace phpparse

// --- public entry points -------------------------------------------------------------

void ParsePhpSource(const QString &Text, bool CollectVariables, bool GroupOccurrences,
                    bool TypeSearch, bool CollectLocals, bool ResolveAssignments, int CaretPos,
                    const QString &SearchName, QString &FoundType, int Mode, TPhpItems &Items)
{
    Items.clear();
    phpparse::TPhpPass pass(Text, CollectVariables, GroupOccurrences, TypeSearch, CollectLocals,
                            ResolveAssignments, CaretPos, SearchName, FoundType, Mode);
    Items = pass.Run();
}

void ParsePhpItems(const QString &Text, bool CollectVariables, bool GroupOccurrences,
                   TPhpItems &Items)
{
    // No type is searched here, so the result is dropped. Mode 3 stores no parameters, and -1
    // stands for no caret.
    QString foundType;
    ParsePhpSource(Text, CollectVariables, GroupOccurrences, false, true, false, -1, QString(),
                   foundType, 3, Items);
}

// Replaces the first part of Name by the target of the first alias that fits and tells whether one
// did. The comparison minds case.
bool ApplyUseAliases(QString &Name, const TPhpItems &Items)
{
    for (const TPhpItem &item : Items) {
        if (item.ItemType != pitNamespaceOrClassAlias || item.Name.isEmpty() ||
            !Name.startsWith(item.Name))
            continue;
        // The alias must end where a part of the name ends: Foo fits Foo and Foo\Bar but not
        // FooBar. The size is compared first, as at() needs an index inside the string.
        if (Name.size() == item.Name.size() || Name.at(item.Name.size()) == u'\\') {
            Name = item.Contents + Name.mid(item.Name.size());
            return true;
        }
    }
    return false;
}

// Makes a full name without a leading backslash. One that begins with a backslash is full already;
// then aliases are tried, and last the namespace is put in front, so that Cart in App becomes
// App\Cart. An empty name stays empty.
void ResolvePhpName(QString &Name, const QString &Namespace, const TPhpItems &Items)
{
    if (Name.startsWith(u'\\')) {
        Name.remove(0, 1);
        return;
    }
    if (ApplyUseAliases(Name, Items))
        return;
    if (!Namespace.isEmpty() && !Name.isEmpty())
        Name = Namespace + u'\\' + Name;
}

} // namespace language
