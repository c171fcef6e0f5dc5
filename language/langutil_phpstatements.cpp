// The statements of a PHP parse that declare no class member: namespaces,
// `use` imports and trait uses, include, require and define (the scan itself
// is in langutil_php.cpp).

#include "language/langutil_phppass.h"

namespace language {

namespace phpparse {

// --- namespaces and use --------------------------------------------------------

namespace {

// "namespace" and "use" inside a longer name or after an access operator
// ($namespace, $this->use, Foo::use) are no statements.
bool accessBefore(QChar c)
{
    return isVarChar(c) || c == u'\\' || c == u'>' || c == u':';
}

} // namespace

void TPhpPass::readNamespace()
{
    const bool statement = !accessBefore(ch(Pos - 1));
    Pos += 9;
    if (!statement || !isBlank(ch(Pos)))
        return;
    skipBlanks(Pos);
    Namespace = read(Pos, QNameChars());
    if (Namespace.startsWith(u'\\'))
        Namespace.remove(0, 1);
}

void TPhpPass::readUse()
{
    const int start = Pos;
    const bool statement = !accessBefore(ch(Pos - 1));
    Pos += 3;
    if (!statement || !isBlank(ch(Pos)))
        return;
    if (InClass && !InFunction)
        readTraitUse();
    else if (!InClass && !InFunction)
        readImports(start); // read even when not listed: `use function` declares nothing
}

void TPhpPass::readTraitUse()
{
    TPhpItem *cls = classItem();
    if (!cls)
        return;
    for (;;) {
        skipBlanks(Pos);
        QString trait = read(Pos, QNameChars());
        if (!trait.isEmpty()) {
            ResolvePhpName(trait, Namespace, Lists[plMain]);
            cls->ClassExtends += u',' + trait;
        }
        skipBlanks(Pos);
        if (ch(Pos) != u',')
            break;
        ++Pos;
    }
    // A conflict block `{ A::x insteadof B; }` is left to the brace handling.
    if (ch(Pos) == u';')
        ++Pos;
}

void TPhpPass::readImports(int useStart)
{
    auto kindAt = [this](int &p) {
        if (wordAt(p, QLatin1String("function")) && isBlank(ch(p + 8))) {
            p += 8;
            skipBlanks(p);
            return pitFunctionAlias;
        }
        if (wordAt(p, QLatin1String("const")) && isBlank(ch(p + 5))) {
            p += 5;
            skipBlanks(p);
            return pitConstant;
        }
        return pitNamespaceOrClassAlias;
    };
    // Only the word "as" after the name starts an alias; the letters "as"
    // inside a name (Classes, Base) are part of the name.
    auto aliasAt = [this](int &p) {
        int q = p;
        skipBlanks(q);
        if (q > p && wordAt(q, QLatin1String("as")) && isBlank(ch(q + 2))) {
            q += 2;
            skipBlanks(q);
            p = q;
            return read(p, IdentChars());
        }
        return QString();
    };
    auto lastPart = [](const QString &name) { return name.mid(name.lastIndexOf(u'\\') + 1); };

    skipBlanks(Pos);
    const TPhpItemType statementKind = kindAt(Pos);
    for (;;) {
        skipBlanks(Pos);
        const TPhpItemType kind =
            statementKind == pitNamespaceOrClassAlias ? kindAt(Pos) : statementKind;
        QString name = read(Pos, QNameChars());
        if (name.startsWith(u'\\'))
            name.remove(0, 1);
        if (ch(Pos) == u'{' && name.endsWith(u'\\')) {
            // Group use: `use App\{Foo, Bar as Baz, function helper};`
            ++Pos;
            for (;;) {
                skipBlanks(Pos);
                const TPhpItemType innerKind =
                    kind == pitNamespaceOrClassAlias ? kindAt(Pos) : kind;
                const QString inner = read(Pos, QNameChars());
                QString alias = aliasAt(Pos);
                skipBlanks(Pos);
                const QChar sep = ch(Pos);
                if (sep == u',' || sep == u'}')
                    ++Pos;
                if (!inner.isEmpty())
                    addImport(innerKind, name + inner, alias.isEmpty() ? lastPart(inner) : alias,
                              useStart);
                if (sep != u',')
                    break;
            }
            skipBlanks(Pos);
        } else {
            QString alias = aliasAt(Pos);
            skipBlanks(Pos);
            const QChar sep = ch(Pos);
            if (sep == u',' || sep == u';')
                ++Pos;
            if (!name.isEmpty())
                addImport(kind, name, alias.isEmpty() ? lastPart(name) : alias, useStart);
            if (sep != u',')
                return;
            continue;
        }
        const QChar sep = ch(Pos);
        if (sep == u',' || sep == u';')
            ++Pos;
        if (sep != u',')
            return;
    }
}

void TPhpPass::addImport(TPhpItemType kind, const QString &name, const QString &alias, int useStart)
{
    TPhpItem item;
    item.Name = alias;
    item.ItemType = kind;
    item.Contents = name;
    item.Start = useStart;
    item.Length = Pos - useStart;
    if (CollectLocals)
        appendItem(plMain, item);
    clearDocComment();
}

// --- include, require, define --------------------------------------------------------

namespace {

// The argument of include/require/define up to a line break, ";", an
// unbalanced ")" or, for define, a ",": the whole expression, and the quoted
// literals in it without their quotes.
struct TStatementArgument {
    QString expression;
    QStringList literals;
    bool outsideQuotes = false;
    // A literal in double quotes holding a variable ("P_$name", "{$a}"):
    // its text is only known when the code runs.
    QList<bool> interpolated;
};

bool interpolates(QStringView literal)
{
    for (qsizetype i = 0; i + 1 < literal.size(); ++i) {
        const QChar c = literal.at(i);
        if (c == u'\\') {
            ++i;
        } else if (c == u'$') {
            const QChar next = literal.at(i + 1);
            if ((isIdentChar(next) && !next.isDigit()) || next == u'{' || next.unicode() >= 0x80)
                return true;
        } else if (c == u'{' && literal.at(i + 1) == u'$') {
            return true;
        }
    }
    return false;
}

} // namespace

// The argument after a keyword of keywordLength characters at pos; False
// (pos one further) when the keyword is only the start of a longer word
// (included, defined()).
static bool readKeywordArgument(const QString &text, int &pos, int keywordLength, bool stopAtComma,
                                TStatementArgument &arg, bool breaksAfterParen = false)
{
    const int n = int(text.size());
    auto at = [&](int i) { return (i >= 1 && i <= n) ? text.at(i - 1) : QChar(); };
    pos += keywordLength;
    if (isIdentChar(at(pos))) {
        ++pos;
        return false;
    }
    while (isSpace(at(pos)))
        ++pos;
    const bool paren = at(pos) == u'(';
    if (paren)
        ++pos;
    while (isSpace(at(pos)) || (paren && breaksAfterParen && isBlank(at(pos))))
        ++pos;

    const int from = pos;
    int level = 0;
    while (pos <= n) {
        const QChar c = text.at(pos - 1);
        if (c == u'\n' || c == u'\r' || c == u';' || (stopAtComma && c == u',' && level == 0))
            break;
        if (c == u'(') {
            ++level;
        } else if (c == u')') {
            if (level == 0)
                break;
            --level;
        } else if (c == u'"' || c == u'\'') {
            int q = pos + 1;
            while (q <= n && text.at(q - 1) != c) {
                if (text.at(q - 1) == u'\\')
                    ++q;
                ++q;
            }
            arg.literals << text.mid(pos, std::min(q, n + 1) - pos - 1);
            arg.interpolated << (c == u'"' && interpolates(arg.literals.last()));
            pos = q + 1;
            continue;
        }
        if (!isBlank(c))
            arg.outsideQuotes = true;
        ++pos;
    }
    arg.expression = text.mid(from - 1, pos - from).trimmed();
    return true;
}

void TPhpPass::readInclude(bool isRequire)
{
    const int start = Pos;
    TStatementArgument arg;
    if (!readKeywordArgument(Text, Pos, lowerAt(Pos + 7, QLatin1String("_once")) ? 12 : 7, false,
                             arg))
        return;
    TPhpItem item;
    item.ItemType = isRequire ? pitRequire : pitInclude;
    item.Start = start;
    item.Name = arg.outsideQuotes || arg.literals.isEmpty() ? arg.expression : arg.literals.last();
    appendItem(plMain, item);
}

void TPhpPass::readDefine()
{
    const int start = Pos;
    TStatementArgument arg;
    // `define(\n 'NAME', ...)`; a name built at run time
    // (`define($app . '_DIR', ...)`, `define("P_$name", ...)`) is no
    // constant of the text.
    if (!readKeywordArgument(Text, Pos, 6, true, arg, true) || arg.literals.isEmpty() ||
        arg.outsideQuotes || arg.interpolated.first())
        return;
    TPhpItem item;
    item.ItemType = pitConstant;
    item.Start = start;
    item.Name = arg.literals.first();
    appendItem(plMain, item);
}

} // namespace phpparse

} // namespace language
