/*
 * Adds the optional lookups to a PHP parse: following assignments to a type, finding the class of
 * one searched variable, grouping repeated variables and reporting the parameters in force at the
 * caret. ReadAssignmentChain reduces the right side of an assignment to a compact chain, and
 * ResolveAssignedType follows such chains, held in Contents, from item to item. The pass methods
 * share the lists, name indexes, FoundType and Mode of one parse, and parameters wait in
 * FunctionParams until a closing brace at or after the caret releases them. Text positions are
 * 1-based, offsets into a chain 0-based.
 */
#include "language/langutil_phpswitches.h"

#include "language/langutil_phppass.h"

namespace language {

namespace {

inline QChar charAt(const QString &text, int i)
{
    // The null character outside the text belongs to no character class, so scanning loops end
    // there without a bounds check of their own.
    return (i >= 1 && i <= text.size()) ? text.at(i - 1) : QChar();
}

void skipBlanksIn(const QString &text, int &p)
{
    while (phpparse::isBlank(charAt(text, p)))
        ++p;
}

// Passes over "(" ... ")" at p, nested parentheses and strings included.
void skipArguments(const QString &text, int &p)
{
    int level = 0;
    const int n = int(text.size());
    while (p <= n) {
        const QChar c = text.at(p - 1);
        if (c == u'(') {
            ++level;
        } else if (c == u')') {
            // The parenthesis that brings the level back to 0 is passed too. In an unfinished list
            // p runs beyond the text, which charAt tolerates.
            if (--level <= 0) {
                ++p;
                return;
            }
        } else if (c == u'"' || c == u'\'') {
            ++p;
            // A parenthesis inside a string must not count, as in f(")"), and a backslash takes
            // the next character with it so that an escaped quote does not end the string.
            while (p <= n && text.at(p - 1) != c) {
                if (text.at(p - 1) == u'\\')
                    ++p;
                ++p;
            }
        }
        ++p;
    }
}

// "()" when a call's argument list follows at p (after blanks); p passes it.
QString callAt(const QString &text, int &p)
{
    // Works on a copy, so p stays before the blanks when no call follows.
    int q = p;
    skipBlanksIn(text, q);
    if (charAt(text, q) != u'(')
        return QString();
    skipArguments(text, q);
    p = q;
    return QStringLiteral("()");
}

// One part of a chain from `from`: the text up to the first of "()-:>?",
// the run of parentheses after it, and the operator run after those.
int splitChainPart(const QString &chain, int from, QString &part, QString &parens, QString &op)
{
    // For "$this->foo()->bar" from 0 this gives "$this", no parentheses, "->" and returns 7; from
    // 7 it gives "foo", "()", "->" and returns 14.
    auto isStop = [](QChar c) {
        return c == u'(' || c == u')' || c == u'-' || c == u':' || c == u'>' || c == u'?';
    };
    auto isParen = [](QChar c) { return c == u'(' || c == u')'; };
    auto isOp = [](QChar c) { return c == u'-' || c == u':' || c == u'>' || c == u'?'; };
    const int n = int(chain.size());
    int p = from;
    while (p < n && !isStop(chain.at(p)))
        ++p;
    part = chain.mid(from, p - from);
    int q = p;
    while (q < n && isParen(chain.at(q)))
        ++q;
    parens = chain.mid(p, q - p);
    int r = q;
    while (r < n && isOp(chain.at(r)))
        ++r;
    op = chain.mid(q, r - q);
    return r;
}

bool isArrow(const QString &op)
{
    return op == QLatin1String("->") || op == QLatin1String("?->");
}

} // namespace

QString ReadAssignmentChain(const QString &text, int pos)
{
    int p = pos;
    skipBlanksIn(text, p);
    int q = p;
    while (charAt(text, q) == u'=' || charAt(text, q) == u'>')
        ++q;
    // The whole run of "=" and ">" must be a single "=", which rules out "==", "===" and the "=>"
    // of arrays.
    if (q - p != 1 || charAt(text, p) != u'=')
        return QString();
    p = q;
    skipBlanksIn(text, p);

    // A quote, "[", "&" or "\" is not in this set, so a value starting with one gives no chain.
    QString chain = ScanCharsInSet(text, phpparse::VarChars(), p);
    if (chain.isEmpty())
        return QString();
    chain += callAt(text, p);
    for (;;) {
        // p advances only after a complete "->" or "?->" step, so the "?" of a ternary ends the
        // chain. Both arrows are stored as "->" and arguments shrink to "()": "=
        // $this->db?->query($sql)" becomes "$this->db->query()".
        int r = p;
        skipBlanksIn(text, r);
        if (charAt(text, r) == u'?')
            ++r;
        if (charAt(text, r) != u'-' || charAt(text, r + 1) != u'>')
            break;
        r += 2;
        skipBlanksIn(text, r);
        chain += QLatin1String("->") + ScanCharsInSet(text, phpparse::VarChars(), r);
        chain += callAt(text, r);
        p = r;
    }
    {
        // One "::" step is read, and nothing after it: "= Foo::create($x)->run()" yields
        // "Foo::create()".
        int r = p;
        skipBlanksIn(text, r);
        if (charAt(text, r) == u':' && charAt(text, r + 1) == u':') {
            r += 2;
            skipBlanksIn(text, r);
            chain += QLatin1String("::") + ScanCharsInSet(text, phpparse::IdentChars(), r);
            chain += callAt(text, r);
        }
    }
    // Objects made with `new` get their class from the "new" itself.
    if (chain == QLatin1String("new"))
        return QString();
    return chain;
}

QString ResolveAssignedType(TPhpItems &items, const QString &name, bool isProperty, int depth,
                            const QString &foundType)
{
    QString result;
    // The depth limit ends cycles such as $a assigned from $b->x and $b from $a->y, which would
    // otherwise recurse without end.
    if (depth > 20 || name.isEmpty() || name == QLatin1String("this") || !foundType.isEmpty())
        return result;
    const QString key = u'$' + name;
    const TPhpItemType kind = isProperty ? pitProperty : pitVariable;
    int source = -1;
    // The first item of that name with a chain becomes the source. A declared type met on the way
    // is kept as the fallback, "Foo" as "Foo::", and a later one replaces it.
    for (int i = 0; i < items.size(); ++i) {
        const TPhpItem &item = items.at(i);
        if (item.ItemType != kind || item.Name != key)
            continue;
        if (!item.Returns.isEmpty())
            result = item.Returns + QLatin1String("::");
        if (!item.Contents.isEmpty()) {
            source = i;
            break;
        }
    }
    if (source < 0)
        return result;

    const QString contents = items.at(source).Contents;
    QString part, parens, op;
    int rest = splitChainPart(contents, 0, part, parens, op);
    bool member = false;
    // After "$this->" the next part names a property and is written without "$", whereas a
    // variable part still carries it and loses it before the recursion.
    if (part == QLatin1String("$this") && isArrow(op)) {
        rest = splitChainPart(contents, rest, part, parens, op);
        member = true;
    }
    // With "$b->c" in $a and the type Foo on $b, the recursion returns "Foo::", the Contents of $a
    // become "Foo::c" and the result is "Foo::c->". The caller's list is changed by this. A part
    // with parentheses is a call, not a variable or property, and is not looked up here.
    if ((part.startsWith(u'$') || member) && isArrow(op) && parens.isEmpty()) {
        const QString sub =
            ResolveAssignedType(items, member ? part : part.mid(1), member, depth + 1, foundType);
        if (!sub.isEmpty()) {
            items[source].Contents = sub + contents.mid(rest);
            result = items.at(source).Contents + QLatin1String("->");
        }
    } else if (!part.startsWith(u'$') && !parens.isEmpty()) {
        // A function call: the chain continues from its result.
        result = contents + QLatin1String("->");
    }
    return result;
}

namespace phpparse {

// --- adding items ---------------------------------------------------------------------

void TPhpPass::appendItem(TListId list, const TPhpItem &item)
{
    // Both indexes store positions in this list, so removing or reordering its items would make
    // them point at the wrong ones.
    Lists[list].append(item);
    const int index = int(Lists[list].size()) - 1;
    if (GroupOccurrences && !FirstOfName[list].contains(item.Name))
        FirstOfName[list].insert(item.Name, index);
    if (ResolveAssignments && item.Name.startsWith(u'$'))
        ItemsOfName[list][item.Name].append(index);
}

void TPhpPass::AddPhpVariable(TPhpItem &item, TListId list)
{
    if (GroupOccurrences) {
        // The first item stands for the name in the list and also holds a copy of itself in
        // Occurrs, so Occurrs alone gives the full set of occurrences.
        int first = FirstOfName[list].value(item.Name, -1);
        if (first < 0) {
            appendItem(list, item);
            first = int(Lists[list].size()) - 1;
        }
        Lists[list][first].Occurrs.append(item);
        return;
    }
    // `$a = $b;` outside classes: the class of $a is that of $b, which the
    // member lookup follows.
    if (TypeSearch && FoundType.isEmpty() && item.ClassName.isEmpty()) {
        int p = Pos;
        skipBlanks(p);
        if (ch(p) == u'=') {
            ++p;
            skipBlanks(p);
        }
        // For "$a = $b;" ClassName becomes "$b", a variable name rather than a class. In "$a =
        // $b->c;" the character after $b is not ";", so it is cleared again.
        if (ch(p) == u'$' || ch(p) == u'&') {
            const int from = p;
            while (p <= N && (isIdentChar(T[p - 1]) || T[p - 1] == u'$' || T[p - 1] == u'&'))
                ++p;
            item.ClassName = Text.mid(from - 1, p - from);
            item.ClassName.remove(u'&');
            skipBlanks(p);
            if (ch(p) != u';')
                item.ClassName.clear();
        }
        // Moves on even when nothing was kept, so a right-hand variable read here is already
        // behind the scan position.
        Pos = p;
    }
    appendItem(list, item);
}

// --- type search -------------------------------------------------------------------------

void TPhpPass::readNew()
{
    const int start = Pos;
    if (isIdentChar(ch(start + 3))) { // newsletter, newInstance()
        ++Pos;
        return;
    }
    Pos += 3;
    if (!FoundType.isEmpty())
        return;
    // Walks back from "new" over spaces, "=" and the name. Line breaks are not crossed. "$" and
    // ">" end the name, so both "$db = new Foo" and "$this->db = new Foo" give "db".
    int q = start - 1;
    while (q >= 1 && isSpace(T[q - 1]))
        --q;
    if (ch(q) != u'=')
        return;
    --q;
    while (q >= 1 && isSpace(T[q - 1]))
        --q;
    const int end = q;
    while (q >= 1 && (isIdentChar(T[q - 1]) || T[q - 1] == u'\\'))
        --q;
    // `$list[] = new Foo` and `$a == new Foo` name no variable.
    const QString assigned = Text.mid(q, end - q);
    if (assigned.isEmpty())
        return;
    int p = Pos;
    skipSpaces(p);

    if (ResolveAssignments) {
        int e = p;
        while (e <= N && (isTypeChar(T[e - 1])))
            ++e;
        const QString type = Text.mid(p - 1, e - p);
        const QString key = u'$' + assigned;
        // Fills in the type only where none is known, so an earlier item of the same name keeps
        // the class it was given before.
        auto give = [&](TListId list, bool variablesOnly, TPhpItemType kind) {
            for (int index : ItemsOfName[list].value(key)) {
                TPhpItem &item = Lists[list][index];
                if (item.Returns.isEmpty() && (!variablesOnly || item.ItemType == kind))
                    item.Returns = type;
            }
        };
        if (!type.isEmpty()) {
            give(plMain, true, pitVariable);
            give(plProperties, true, pitProperty);
            give(plLocals, false, pitVariable);
        }
    }
    // FoundType is the caller's string and, once set, makes later calls return early: the first
    // matching assignment wins.
    if (assigned.compare(SearchName, Qt::CaseInsensitive) == 0) {
        FoundType = read(p, QNameChars());
        if (!FoundType.isEmpty())
            ResolvePhpName(FoundType, Namespace, Lists[plMain]);
    }
}

void TPhpPass::typeSearchAtClassEnd(int closePos)
{
    const TPhpItem *cls = classItem();
    if (!TypeSearch || !FoundType.isEmpty() || !cls ||
        SearchName.compare(QLatin1String("this"), Qt::CaseInsensitive) != 0)
        return;
    // Needs the state of the class that is closing, so it must run before that state is reset. An
    // inner class closes before the one around it, so the innermost class holding the caret
    // supplies the answer.
    const int start = cls->Start;
    if (CaretPos >= start && CaretPos <= closePos)
        FoundType = CurrentClass;
}

// --- mode 2: the parameters of the function around the caret --------------------------------

void TPhpPass::addParameter(const TPhpItem &param, int functionStart)
{
    FunctionParams.append(TModeParam{param, functionStart});
}

void TPhpPass::functionWithoutBody(int functionStart)
{
    if (Mode != 2)
        return;
    // A declaration without a body has no scope for the caret to be in. Matching on the start
    // removes its own parameters and keeps those of other functions.
    FunctionParams.removeIf(
        [functionStart](const TModeParam &p) { return p.FunctionStart == functionStart; });
}

void TPhpPass::modeAtOpenBrace()
{
    // A block opening at or after the caret with no parameters held means the caret is in no
    // function that has any, so the lookup is switched off before later functions can add to it.
    if (Mode == 2 && Pos >= CaretPos && FunctionParams.isEmpty())
        Mode = 0;
}

// closedFunctionStart: the Start of the function whose body the brace closed, 0
// for any other block.
void TPhpPass::modeAtCloseBrace(int closedFunctionStart)
{
    if (Mode != 2)
        return;
    if (Pos < CaretPos) {
        // A closed function's parameters (and those of closures inside it) are
        // out of scope; an inner block closing keeps its function's.
        if (closedFunctionStart > 0)
            FunctionParams.removeIf([closedFunctionStart](const TModeParam &p) {
                // A closure starts after the function around it. With a function at 100 and a
                // closure at 150, closing the closure drops only the 150 entries, while closing
                // the function drops both.
                return p.FunctionStart >= closedFunctionStart;
            });
        return;
    }
    modeAtEnd();
}

void TPhpPass::modeAtEnd()
{
    if (Mode != 2)
        return;
    // What is still held belongs to functions not yet closed at the caret. Setting Mode to 0
    // afterwards keeps later braces from reporting again.
    for (const TModeParam &p : std::as_const(FunctionParams))
        appendItem(plMain, p.Item);
    FunctionParams.clear();
    Mode = 0;
}

} // namespace phpparse

} // namespace language
