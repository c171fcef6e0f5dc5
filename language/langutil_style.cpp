#include "language/langutil_style.h"
#include "language/langutil_styledialect.h"

#include "language/langutil.h"
#include "language/validcss.h"

#include "foundation/textpos.h"

#include <QHash>

#include <algorithm>
#include <bitset>

namespace language {

namespace {

inline QChar ch(const QString &s, int i)
{
    return (i >= 1 && i <= s.size()) ? s.at(i - 1) : QChar(0);
}

inline QString styleSpan(const QString &s, int a, int b)
{
    return b >= a && a >= 1 ? s.mid(a - 1, b - a + 1) : QString();
}

constexpr TCharSet csSpaceBreaks("\n\r ");
constexpr TCharSet csAllBlanks("\t\n\r ");

// Position of the ";", "{" or "}" that ends a value starting at p, or one
// past the end. Quoted strings and parentheses are passed whole, so a ";" in
// "a;b" or in url(data:...;base64,...) does not end the value.
int valueEnd(const QString &text, int p)
{
    int depth = 0;
    const int n = text.size();
    while (p <= n) {
        const QChar c = text.at(p - 1);
        if (c == u'"' || c == u'\'') {
            SkipQuotedString(text, p, c);
            continue;
        }
        if (c == u'(')
            ++depth;
        else if (c == u')' && depth > 0)
            --depth;
        else if (depth == 0 && (c == u';' || c == u'{' || c == u'}'))
            return p;
        ++p;
    }
    return n + 1;
}

void skipBlanksAndComments(const QString &text, int &p)
{
    for (;;) {
        SkipCharsInSet(text, csAllBlanks, p);
        if (ch(text, p) == u'/' && ch(text, p + 1) == u'*') {
            const int e = foundation::PosFrom(text, QStringLiteral("*/"), p + 2);
            p = e ? e + 2 : text.size() + 1;
            continue;
        }
        return;
    }
}

inline QChar foldAscii(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? QChar(char16_t(u + 32)) : c;
}

// The position of the first of patterns at or after p in text (patterns in
// lower case match letters of either case), or one past the end. Shortest
// patterns win at one position, like FindFirstOfStrings, without its
// per-call set-up: the outline calls this for every token of a sheet, and
// reads the sheet as it is rather than a lower-case copy of it.
class PatternScan {
public:
    explicit PatternScan(QStringList patterns)
    {
        std::stable_sort(patterns.begin(), patterns.end(),
                         [](const QString &a, const QString &b) { return a.size() < b.size(); });
        for (const QString &pattern : std::as_const(patterns)) {
            const ushort first = pattern.at(0).unicode();
            if (first < 256) {
                firsts_.set(first);
                if (first >= 'a' && first <= 'z')
                    firsts_.set(first - 32);
                byFirst_[first] << pattern;
            }
        }
    }

    int find(const QString &text, int p) const
    {
        const int n = text.size();
        const QChar *d = text.constData();
        for (p = std::max(p, 1); p <= n; ++p) {
            const ushort c = d[p - 1].unicode();
            if (c >= 256 || !firsts_.test(c))
                continue;
            for (const QString &pattern : byFirst_[foldAscii(QChar(c)).unicode()])
                if (matchesAt(d + p - 1, n - p + 1, pattern))
                    return p;
        }
        return n + 1;
    }

private:
    static bool matchesAt(const QChar *at, int left, const QString &pattern)
    {
        if (pattern.size() > left)
            return false;
        for (qsizetype k = 0; k < pattern.size(); ++k)
            if (foldAscii(at[k]) != pattern.at(k))
                return false;
        return true;
    }

    std::bitset<256> firsts_;
    QStringList byFirst_[256];
};

} // namespace

int FindRuleOpenBrace(const QString &text, int pos)
{
    const int b = foundation::LastPosBefore(text, QStringLiteral("{"), pos);
    const int c = foundation::LastPosBefore(text, QStringLiteral("}"), pos);
    return b < c ? 0 : b;
}

bool ParseStyleData(const QString &text, TStyleData &data, int caretPos)
{
    static const QStringList nameStops = {
        QStringLiteral(":"),  QStringLiteral("}"), QStringLiteral("{"), QStringLiteral("\n"),
        QStringLiteral("\r"), QStringLiteral(" "), QStringLiteral("/*")};
    const bool caretMode = caretPos != -1;
    if (caretMode)
        data.SearchParam.clear();
    data.StyleEnd = data.LastParamEnd = data.StyleStart;
    data.SearchParamStart = data.SearchParamLength = 0;
    data.SearchValueStart = data.SearchValueLength = 0;
    data.SearchValue.clear();
    data.EndSemiColon = true;
    data.Multiline = false;
    if (data.Params)
        data.Params->clear();

    const int n = text.size();
    int depth = 0;
    int p = data.StyleStart + 1;
    bool result = false;
    while (p <= n) {
        const int before = p;
        const int declStart = p;
        SkipCharsInSet(text, csAllBlanks, p);
        QString name;
        FindFirstOfStrings(text, nameStops, p, false, name);
        name = name.toLower();
        if (!name.isEmpty())
            data.EndSemiColon = false;
        SkipCharsInSet(text, csSpaceBreaks, p);
        const QChar c = ch(text, p);
        if (c == u'/' && ch(text, p + 1) == u'*') {
            const int e = foundation::PosFrom(text, QStringLiteral("*/"), p + 2);
            p = e ? e + 2 : n + 1;
            data.LastParamEnd = p - 1;
        } else if (c == u':') {
            const int colon = p;
            ++p;
            if (depth == 0) {
                SkipCharsInSet(text, csSpaceBreaks, p);
                const int end = valueEnd(text, p);
                const QString raw = styleSpan(text, p, end - 1);
                const QString value = raw.trimmed();
                int lead = 0;
                while (lead < raw.size() && raw.at(lead).isSpace())
                    ++lead;
                const int valueStart = p + lead;
                if (ch(text, end) == u';') {
                    data.EndSemiColon = true;
                    data.LastParamEnd = end;
                    p = end + 1;
                } else {
                    data.EndSemiColon = false;
                    data.LastParamEnd = value.isEmpty() ? colon : valueStart + value.size() - 1;
                    p = end;
                }
                if (caretMode && declStart <= caretPos && caretPos <= data.LastParamEnd)
                    data.SearchParam = name;
                bool matches = !name.isEmpty() && name == data.SearchParam;
                if (matches && !data.SearchValueMatch.isEmpty()) {
                    matches = false;
                    for (const QString &m : std::as_const(data.SearchValueMatch))
                        if (value.startsWith(m))
                            matches = true;
                }
                if (matches) {
                    data.SearchParamStart = declStart;
                    data.SearchParamLength = data.LastParamEnd - declStart + 1;
                    data.SearchValue = value;
                    data.SearchValueStart = valueStart;
                    data.SearchValueLength = value.size();
                    if (caretMode && caretPos <= colon) {
                        data.SearchValue.clear();
                        data.SearchValueStart = data.SearchValueLength = 0;
                    }
                }
                if (data.Params)
                    data.Params->append(name + QLatin1Char('=') + value);
            }
        } else if (c == u'{') {
            ++depth;
            ++p;
        } else if (c == u'}') {
            if (depth == 0) {
                data.StyleEnd = p;
                result = true;
                break;
            }
            if (--depth == 0) {
                data.EndSemiColon = true;
                data.LastParamEnd = p;
            }
            ++p;
        }
        // Text that holds none of the stops cannot be read further.
        if (p == before)
            break;
    }
    const QString read = styleSpan(text, data.StyleStart, std::min(p, n));
    data.Multiline = read.contains(QLatin1String("\r\n"));
    data.Style = styleSpan(text, data.StyleStart + 1, std::min(p, n + 1) - 1);
    return result;
}

void SetStyleProperty(QString &styleText, const QString &name, const QString &value)
{
    QString text = QLatin1Char('{') + styleText + QLatin1Char('}');
    TStyleData d;
    d.StyleStart = 1;
    d.SearchParam = name;
    if (ParseStyleData(text, d, -1)) {
        const bool found = d.SearchParamStart > 0;
        if (!value.isEmpty() && found && d.SearchValueStart > 0) {
            text.replace(d.SearchValueStart - 1, d.SearchValueLength, value);
        } else if (!value.isEmpty()) {
            text.remove(d.LastParamEnd, d.StyleEnd - d.LastParamEnd - 1);
            const QString insert = (d.EndSemiColon ? QString() : QStringLiteral("; ")) + name +
                                   QStringLiteral(": ") + value + QLatin1Char(' ');
            text.insert(d.LastParamEnd, insert);
        } else if (found) {
            text.remove(d.SearchParamStart - 1, d.SearchParamLength);
        }
    }
    styleText = text.mid(1, text.size() - 2).trimmed();
}

QString GetStyleProperty(const QString &styleText, const QString &name)
{
    TStyleData d;
    d.StyleStart = 1;
    d.SearchParam = name;
    ParseStyleData(QLatin1Char('{') + styleText + QLatin1Char('}'), d, -1);
    return d.SearchValue;
}

void SplitCssValueBySpaces(const QString &value, QStringList &parts)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return;
    int from = 0, p = 0, depth = 0;
    const int n = v.size();
    while (p < n) {
        const QChar c = v.at(p);
        if (c == u'"' || c == u'\'') {
            int q = p + 1; // 1-based position of the quote
            SkipQuotedString(v, q, c);
            p = q - 2; // on the closing quote; stepped past below
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && depth > 0) {
            --depth;
        } else if (depth == 0 && (c == u' ' || c == u'\t')) {
            const QString part = v.mid(from, p - from).trimmed();
            if (!part.isEmpty())
                parts << part;
            from = p + 1;
        }
        ++p;
    }
    const QString last = v.mid(from).trimmed();
    if (!last.isEmpty())
        parts << last;
}

void SplitCssValueByCommas(const QString &value, QStringList &parts)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return;
    int from = 0, depth = 0;
    for (int p = 0; p < v.size(); ++p) {
        const QChar c = v.at(p);
        if (c == u'"' || c == u'\'') {
            int q = p + 1;
            SkipQuotedString(v, q, c);
            p = q - 2;
            continue;
        }
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        if ((c == u',' && depth == 0) || (c == u')' && depth < 0)) {
            parts << v.mid(from, p - from).trimmed();
            from = p + 1;
            depth = std::max(depth, 0);
        }
    }
    const QString last = v.mid(from).trimmed();
    if (!last.isEmpty())
        parts << last;
}

// --- the outline ----------------------------------------------------------------------

namespace {

// Whether s.trimmed() would be empty, without making it.
bool styleIsBlankText(const QString &s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isSpace(); });
}

QString collapseBlanks(const QString &s)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    // Most selectors are written with single spaces already: kept as they are.
    const qsizetype n = s.size();
    const QChar *in = s.constData();
    bool tidy = n == 0 || (!blank(in[0]) && !blank(in[n - 1]));
    for (qsizetype i = 1; tidy && i < n; ++i)
        if (blank(in[i]) && (in[i] != u' ' || blank(in[i - 1])))
            tidy = false;
    if (tidy)
        return s;
    QString out(n, Qt::Uninitialized);
    QChar *o = out.data();
    QChar *const first = o;
    bool pending = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = in[i];
        if (blank(c)) {
            pending = true;
            continue;
        }
        if (pending && o != first)
            *o++ = u' ';
        pending = false;
        *o++ = c;
    }
    out.truncate(o - first);
    return out;
}

int selectorType(const QString &name)
{
    return name.contains(u'#') ? 2 : name.contains(u'.') ? 1 : 0;
}

bool isVarNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'_' || c == u'\\';
}

QString withoutComments(const QString &s)
{
    return s.contains(QLatin1String("/*")) ? StripCssComments(s) : s;
}

// At-rules whose prelude becomes the context of what their block holds;
// in the outline @scope is one of them (its rules are listed under it).
bool isGroupKeyword(const QString &keyword)
{
    return keyword == QLatin1String("@scope") || IsCssGroupAtKeyword(keyword);
}

QString joinContext(const QString &outer, const QString &inner)
{
    return outer.isEmpty() ? inner : outer + QLatin1Char(' ') + inner;
}

// The nesting selector "&" of a nested rule replaced by its parent, outside
// strings and attribute selectors. Returns false when the selector has none.
bool replaceNestingSelector(const QString &selector, const QString &parent, QString &out)
{
    out.clear();
    bool found = false;
    int depth = 0;
    for (int i = 0; i < selector.size(); ++i) {
        const QChar c = selector.at(i);
        if (c == u'"' || c == u'\'') {
            int q = i + 1;
            SkipQuotedString(selector, q, c);
            out += selector.mid(i, q - 1 - i);
            i = q - 2;
            continue;
        }
        if (c == u'[')
            ++depth;
        else if (c == u']' && depth > 0)
            --depth;
        if (c == u'&' && depth == 0) {
            out += parent;
            found = true;
        } else {
            out += c;
        }
    }
    return found;
}

// The full selector of a rule nested in a rule: "&" stands for the parent,
// and a selector without it is a descendant of the parent. Parent lists are
// multiplied out (".a, .b { & .c {} }" gives ".a .c, .b .c") up to a
// bound, past which the parent list is kept whole in :is().
// Resolved selectors are bounded: each "&" repeats the parent, so nesting
// written as "& & {" would double the text at every level. Past these bounds
// a nested rule keeps its selector as written.
constexpr qsizetype kMaxResolvedSelector = 4096;

QString resolveNestedSelector(const QString &parent, const QString &selector, qint64 &budget)
{
    if (parent.isEmpty())
        return selector;
    QStringList parents, children;
    SplitCssValueByCommas(parent, parents);
    SplitCssValueByCommas(selector, children);
    if (parents.size() * children.size() > 64)
        parents = {QStringLiteral(":is(") + parent + QLatin1Char(')')};
    qint64 size = 0;
    for (const QString &child : std::as_const(children))
        for (const QString &p : std::as_const(parents))
            size += child.size() + 2 + qint64(std::max<qsizetype>(1, child.count(u'&'))) * p.size();
    if (size > kMaxResolvedSelector || size > budget)
        return selector;
    budget -= size;
    QStringList full;
    for (const QString &child : std::as_const(children)) {
        for (const QString &p : std::as_const(parents)) {
            QString resolved;
            if (!replaceNestingSelector(child, p, resolved))
                resolved = p + QLatin1Char(' ') + child;
            full << resolved;
        }
    }
    return full.join(QStringLiteral(", "));
}

// Nesting deeper than this is not outlined (its blocks are passed over), so
// a sheet of a million "{" cannot exhaust the stack.
constexpr int kMaxNesting = 64;

// Just past the "}" that closes the "{" at p (strings, comments and escapes
// passed over), or past the end.
int pastBlock(const QString &text, int p)
{
    const int n = text.size();
    int depth = 0;
    while (p <= n) {
        const int end = CssEntryEnd(text, p);
        if (end > n)
            return n + 1;
        depth += text.at(end - 1) == u'{' ? 1 : text.at(end - 1) == u'}' ? -1 : 0;
        p = end + 1;
        if (depth == 0)
            return p;
    }
    return n + 1;
}

// Reads the declaration block whose "{" is at p; p ends just past its "}".
// Rules nested in it (style rules, and at-rules such as @media that hold
// declarations for this rule) are read into nested, in document order, with
// their full selectors; selector is this rule's own, media its context.
// The selector that nested rules of a mixin are resolved against: none,
// since they stand for whatever includes the mixin.
const QString kUnresolved;

struct TOutlineRun {
    TStyleTexts Texts = TStyleTexts::Full;
    TStyleDialect Dialect = TStyleDialect::Css;
    qint64 Budget = 0; // characters the resolved selectors of nested rules may take in all
};

// Appends a nested rule read in a block, and what was nested in it, to that
// block's list. Parent indexes in these lists are relative: -1 is the rule
// whose block is read, any other number an index in the same list.
void appendNested(TStyleSelectors &nested, TStyleSelector &&child, bool keep,
                  TStyleSelectors &&grandChildren)
{
    const int childIndex = keep ? int(nested.size()) : -1;
    if (keep) {
        child.Parent = -1;
        nested << std::move(child);
    }
    const int base = int(nested.size());
    for (TStyleSelector &g : grandChildren) {
        g.Parent = g.Parent < 0 ? childIndex : g.Parent + base;
        nested << std::move(g);
    }
}

void readRuleBlock(const QString &text, int &p, TStyleSelector &rule, const QString &selector,
                   const QString &media, TStyleSelectors &nested, TOutlineRun &run, int depth = 0,
                   const QString *resolveAs = nullptr)
{
    // The selector nested rules are resolved against (a Sass mixin's rules
    // stand for whatever includes it: they keep theirs as written).
    const QString &parentSelector = resolveAs ? *resolveAs : selector;
    const bool dialect = run.Dialect != TStyleDialect::Css;
    static const PatternScan valueStops(
        {QStringLiteral("/*"), QStringLiteral("'"), QStringLiteral("\""), QStringLiteral("url("),
         QStringLiteral("var("), QStringLiteral(";"), QStringLiteral("{"), QStringLiteral("}")});
    static constexpr TCharSet nameStop("\t\n\r :;}");
    const int n = text.size();
    rule.StyleStart = p;
    for (;;) {
        const int before = p;
        ++p; // over "{" or ";"
        skipBlanksAndComments(text, p);
        if (p > n || ch(text, p) == u'}')
            break;
        const int nameStart = p;
        if (!(ch(text, p) == u'-' && ch(text, p + 1) == u'-')) {
            const int end = CssEntryEnd(text, p);
            if (ch(text, end) == u'{') {
                // A nested rule or at-rule.
                const QString prelude =
                    collapseBlanks(withoutComments(styleSpan(text, nameStart, end - 1)));
                TStyleSelector child;
                child.Start = nameStart;
                child.BlankStart = nameStart;
                while (child.BlankStart > before + 1 &&
                       csAllBlanks.has(ch(text, child.BlankStart - 1)))
                    --child.BlankStart;
                p = end;
                TStyleSelectors grandChildren;
                bool keep = true;
                const QString keyword =
                    prelude.startsWith(u'@') ? CssAtKeyword(prelude) : QString();
                const TDialectAtRule sassRule = DialectAtRule(keyword, run.Dialect);
                const TLessRulesetCall rulesetCall = keyword.isEmpty()
                                                         ? LessRulesetCall(prelude, run.Dialect)
                                                         : TLessRulesetCall::None;
                if (depth >= kMaxNesting || sassRule == TDialectAtRule::Skip ||
                    sassRule == TDialectAtRule::Rules || (dialect && prelude.endsWith(u':'))) {
                    // Also a Sass function or mixin written in a rule, a Sass
                    // nested property ("font: {") and a Less detached ruleset.
                    p = pastBlock(text, p);
                    keep = false;
                } else if (sassRule == TDialectAtRule::AtRoot) {
                    // "@at-root .a {" is the rule .a on its own; "@at-root {"
                    // and "@at-root (without: media) {" hold such rules.
                    const QString own = prelude.mid(keyword.size()).trimmed();
                    const bool rule = !own.isEmpty() && !own.startsWith(u'(');
                    child.Name = rule ? own : selector;
                    child.Media = media;
                    readRuleBlock(text, p, child, child.Name, media, grandChildren, run, depth + 1,
                                  &kUnresolved);
                    keep = rule || !child.Properties.isEmpty() || !child.Variables.isEmpty();
                } else if (!keyword.isEmpty()) {
                    if (isGroupKeyword(keyword) || sassRule == TDialectAtRule::Condition) {
                        // Declarations here are this rule's, under a condition.
                        child.Name = selector;
                        child.Media = joinContext(media, prelude);
                        readRuleBlock(text, p, child, selector, child.Media, grandChildren, run,
                                      depth + 1, &parentSelector);
                        keep = !child.Properties.isEmpty() || !child.Variables.isEmpty();
                    } else {
                        // @page margin boxes, @font-feature-values blocks.
                        child.Name = joinContext(selector, prelude);
                        child.Media = media;
                        readRuleBlock(text, p, child, child.Name, media, grandChildren, run,
                                      depth + 1);
                    }
                } else if (rulesetCall == TLessRulesetCall::Each) {
                    // The ruleset of each() is this rule's, for every item.
                    child.Name = selector;
                    child.Media = joinContext(media, LessEachContext(prelude));
                    readRuleBlock(text, p, child, selector, child.Media, grandChildren, run,
                                  depth + 1, &parentSelector);
                    keep = !child.Properties.isEmpty() || !child.Variables.isEmpty();
                } else if (rulesetCall == TLessRulesetCall::Other) {
                    p = pastBlock(text, p);
                    keep = false;
                } else {
                    child.Name = resolveNestedSelector(parentSelector, prelude, run.Budget);
                    child.Media = media;
                    // A guard is no part of the selector the nested rules stand in.
                    const QString unguarded = LessWithoutGuard(child.Name, run.Dialect);
                    readRuleBlock(text, p, child, child.Name, media, grandChildren, run, depth + 1,
                                  IsLessMixinDefinition(prelude, run.Dialect) ? &kUnresolved
                                  : unguarded.size() < child.Name.size()      ? &unguarded
                                                                              : nullptr);
                }
                appendNested(nested, std::move(child), keep, std::move(grandChildren));
                if (rulesetCall != TLessRulesetCall::None) {
                    // The call goes on after its ruleset: past its ")" and ";".
                    int q = p;
                    SkipCharsInSet(text, csAllBlanks, q);
                    if (ch(text, q) == u')') {
                        ++q;
                        SkipCharsInSet(text, csAllBlanks, q);
                    }
                    if (ch(text, q) == u';')
                        p = q + 1;
                }
                // p is just past the nested "}" (or the call's ";"); step
                // back onto it so the loop's step over "{" or ";" lands on
                // what follows.
                --p;
                if (p > n || p <= before)
                    break;
                continue;
            }
            if (IsDialectStatement(QStringView(text).mid(nameStart - 1, end - nameStart),
                                   run.Dialect)) {
                // A Sass or Less statement (a variable, @include, a mixin
                // call) runs to its ";", strings and brackets passed whole.
                p = end;
                if (p > n || ch(text, p) == u'}')
                    break;
                continue;
            }
        }
        while (p <= n && !nameStop.has(text.at(p - 1)))
            ++p;
        const QStringView name = QStringView(text).mid(nameStart - 1, p - nameStart);
        const int nameEnd = p;
        const int sepStart = p;
        SkipCharsInSet(text, csAllBlanks, p);
        if (ch(text, p) == u':') {
            ++p;
            SkipCharsInSet(text, csAllBlanks, p);
        }
        const int sepEnd = p;
        skipBlanksAndComments(text, p);
        const int valueStart = p;
        const int varsAtStart = rule.Variables.size();
        const bool custom = name.size() > 2 && name.startsWith(QLatin1String("--"));
        for (;;) {
            p = valueStops.find(text, p);
            if (p > n)
                break;
            const QChar c = foldAscii(text.at(p - 1));
            if (c == u'/') {
                const int e = foundation::PosFrom(text, QStringLiteral("*/"), p + 2);
                p = e ? e + 2 : n + 1;
            } else if (c == u'"' || c == u'\'') {
                SkipQuotedString(text, p, c);
            } else if (c == u'u') {
                int end = 0, mode = -1;
                const int stop = valueEnd(text, p);
                if (CheckCssUrl(text.mid(p - 1, stop - p + 1).toLower(), end, mode))
                    p += mode - 1;
                else
                    ++p;
            } else if (c == u'v') {
                int q = p + 4;
                skipBlanksAndComments(text, q);
                const int varStart = q;
                while (q <= n && isVarNameChar(text.at(q - 1)))
                    ++q;
                const QString var = styleSpan(text, varStart, q - 1);
                // Every use is kept, however many: completion offers them all.
                if (var.size() > 2 && var.startsWith(QLatin1String("--")))
                    rule.Variables << TCSSVariable{varStart, q, var, true};
                ++p;
            } else if (c == u'{') {
                // A custom property may hold a block ("--r: { a: b };"): it
                // is the value's, and does not end the rule. Elsewhere a "{"
                // here is text the rule goes on over.
                p = custom ? pastBlock(text, p) : p + 1;
            } else {
                break; // ";" or "}"
            }
        }
        const int valueEndPos = std::min(p, n + 1);
        const QStringView value =
            QStringView(text).mid(valueStart - 1, std::max(0, valueEndPos - valueStart)).trimmed();
        if (IsDialectStatement(name, run.Dialect)) {
            // A Sass or Less statement: no declaration of the rule.
        } else if (custom) {
            // Every custom property is kept, whatever its name or value.
            rule.Variables.insert(varsAtStart,
                                  TCSSVariable{nameStart, nameEnd, name.toString(), false});
        } else if (!name.isEmpty() && rule.Properties.size() < kMaxRuleProperties &&
                   name.size() < 200 && value.size() < 1000) {
            TCSSProperty prop;
            prop.PropertyNameStart = nameStart;
            prop.PropertyNameEnd = nameEnd;
            prop.PropertyValueStart = valueStart;
            prop.PropertyValueEnd = valueEndPos;
            prop.PropertyValueAndSeparatorEnd = valueEndPos + (ch(text, p) == u';' ? 1 : 0);
            if (run.Texts == TStyleTexts::Full) {
                prop.ColumnSeparator = styleSpan(text, sepStart, sepEnd - 1);
                prop.PropertyName = name.toString();
                prop.PropertyValue = value.toString();
            }
            rule.Properties << std::move(prop);
        }
        if (p > n || ch(text, p) == u'}' || p == before)
            break;
    }
    rule.StyleEnd = p;
    ++p;
}

// Adds a finished rule: named, typed, and with SplitGroups one record per
// selector of its list.
// Returns the index of the first record added, or -1 for none.
int addRule(TStyleSelector &rule, const QString &selector, bool splitGroups, TStyleSelectors &found)
{
    QString ruleName = selector;
    if (ruleName.isEmpty())
        return -1;
    const int first = int(found.size());
    if (!rule.Media.isEmpty() && !splitGroups)
        ruleName += QLatin1Char('(') + rule.Media + QLatin1Char(')');
    rule.Name = ruleName;
    rule.SType = selectorType(ruleName);
    if (!splitGroups) {
        found << std::move(rule);
        return first;
    }
    QStringList groups;
    SplitCssValueByCommas(selector, groups);
    for (const QString &g : std::as_const(groups)) {
        TStyleSelector copy = rule;
        copy.Name =
            rule.Media.isEmpty() ? g : g + QStringLiteral(" (") + rule.Media + QLatin1Char(')');
        copy.SType = selectorType(g);
        found << copy;
    }
    return int(found.size()) > first ? first : -1;
}

// Past the quoted string or the bracketed attribute selector at p (quotes
// inside brackets honoured).
int skipSelectorPart(const QString &text, int p)
{
    const QChar c = text.at(p - 1);
    if (c == u'"' || c == u'\'') {
        SkipQuotedString(text, p, c);
        return p;
    }
    const int n = text.size();
    ++p;
    while (p <= n) {
        const QChar k = text.at(p - 1);
        if (k == u'\\') {
            p += 2;
            continue;
        }
        if (k == u'"' || k == u'\'') {
            SkipQuotedString(text, p, k);
            continue;
        }
        if (k == u']')
            return p + 1;
        if (k == u'{' || k == u'}')
            return p; // an unclosed bracket ends at the block
        ++p;
    }
    return n + 1;
}

// The patterns the top level of a sheet is read by: those of CSS, and for
// Sass @function, whose block is no style.
QStringList topLevelPatterns(bool sass)
{
    QStringList patterns{QStringLiteral("/*"),
                         QStringLiteral("//"),
                         QStringLiteral("\\"),
                         QStringLiteral("\""),
                         QStringLiteral("'"),
                         QStringLiteral("["),
                         QStringLiteral("{"),
                         QStringLiteral("}"),
                         QStringLiteral(";"),
                         QStringLiteral("@import"),
                         QStringLiteral("@media"),
                         QStringLiteral("@charset"),
                         QStringLiteral("@namespace"),
                         QStringLiteral("@document"),
                         QStringLiteral("@supports"),
                         QStringLiteral("@keyframes"),
                         QStringLiteral("@-moz-keyframes"),
                         QStringLiteral("@-webkit-keyframes"),
                         QStringLiteral("@-o-keyframes"),
                         QStringLiteral("@-moz-document"),
                         QStringLiteral("@layer"),
                         QStringLiteral("@container"),
                         QStringLiteral("@scope"),
                         QStringLiteral("@starting-style"),
                         QStringLiteral("<!--"),
                         QStringLiteral("-->")};
    if (sass)
        patterns << QStringLiteral("@function");
    return patterns;
}

} // namespace

TStyleDialect StyleDialectOfFile(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QStringView ext = dot < 0 ? QStringView() : QStringView(fileName).mid(dot + 1);
    if (ext.compare(u"scss", Qt::CaseInsensitive) == 0)
        return TStyleDialect::Scss;
    if (ext.compare(u"sass", Qt::CaseInsensitive) == 0)
        return TStyleDialect::Sass;
    if (ext.compare(u"less", Qt::CaseInsensitive) == 0)
        return TStyleDialect::Less;
    return TStyleDialect::Css;
}

namespace {

// The indented syntax, read as its braced form; the positions are turned back
// into the indented text's own.
void parseSassIndented(const QString &source, bool splitGroups, TStyleSelectors &selectors,
                       TStyleTexts texts)
{
    const TSassBraced braced = BraceSassIndented(source);
    const int shift = int(selectors.size());
    ParseStyleSheet(braced.Text, splitGroups, selectors, texts, TStyleDialect::Scss);
    const int last = int(braced.Origin.size());
    const auto back = [&](int &p) {
        if (p >= 1)
            p = braced.Origin[size_t(std::min(p, last) - 1)] + 1;
    };
    for (qsizetype k = shift; k < selectors.size(); ++k) {
        TStyleSelector &r = selectors[k];
        back(r.BlankStart);
        back(r.Start);
        back(r.StyleStart);
        // The block has no "{" of its own: it opens on the selector's last
        // character, so that a caret put just after StyleStart (as after a
        // "{") stands at the end of the selector's line, never between the
        // CR and LF of its break.
        r.StyleStart = std::max(r.Start, r.StyleStart - 1);
        back(r.StyleEnd);
        for (TCSSProperty &p : r.Properties) {
            back(p.PropertyNameStart);
            back(p.PropertyNameEnd);
            back(p.PropertyValueStart);
            back(p.PropertyValueEnd);
            back(p.PropertyValueAndSeparatorEnd);
        }
        for (TCSSVariable &v : r.Variables) {
            back(v.VarStart);
            back(v.VarEnd);
        }
    }
}

} // namespace

void ParseStyleSheet(const QString &source, bool splitGroups, TStyleSelectors &selectors,
                     TStyleTexts texts, TStyleDialect dialect)
{
    if (dialect == TStyleDialect::Sass) {
        parseSassIndented(source, splitGroups, selectors, texts);
        return;
    }
    static const PatternScan cssPatterns(topLevelPatterns(false));
    static const PatternScan sassPatterns(topLevelPatterns(true));
    const PatternScan &patterns = dialect == TStyleDialect::Scss ? sassPatterns : cssPatterns;
    const QString masked = MaskStyleDialect(source, dialect);
    const QString &text = dialect == TStyleDialect::Css ? source : masked;
    TOutlineRun run;
    run.Texts = texts;
    run.Dialect = dialect;
    const int n = text.size();
    // The preludes of the group at-rules the position is in, each joined
    // with those around it.
    QStringList contexts;
    auto media = [&] { return contexts.isEmpty() ? QString() : contexts.last(); };
    int p = 1;
    TStyleSelectors found;
    found.reserve(16);
    run.Budget = 16 * qint64(n) + (1 << 20);
    while (p <= n) {
        const int outerBefore = p;
        QString name;
        int blankStart = p, start = p;
        bool atBrace = false;
        while (p <= n) {
            const bool leading = styleIsBlankText(name);
            if (leading)
                blankStart = p;
            const int blanks = p;
            SkipCharsInSet(text, csAllBlanks, p);
            if (leading) {
                name.clear();
                start = p;
            } else if (p > blanks) {
                // The blank after an attribute selector, a string or an
                // escape separates compounds ("[open] summary").
                name += QLatin1Char(' ');
            }
            const int mark = p;
            p = patterns.find(text, p);
            if (p > n) {
                name += text.mid(mark - 1);
                p = n + 1;
                break;
            }
            name += QStringView(text).mid(mark - 1, p - mark);
            const QChar c = foldAscii(text.at(p - 1));
            const QChar c2 = ch(text, p + 1);
            if (c == u'/' && c2 == u'*') {
                const int e = foundation::PosFrom(text, QStringLiteral("*/"), p + 2);
                p = e ? e + 2 : n + 1;
            } else if (c == u'/') {
                while (p <= n && text.at(p - 1) != u'\r' && text.at(p - 1) != u'\n')
                    ++p;
            } else if (c == u'\\') {
                // An escaped character (".\@container", ".a\:b", ".w-\[1px\]")
                // is selector text, whatever it is.
                name += styleSpan(text, p, p + 1);
                p += 2;
            } else if (c == u'"' || c == u'\'' || c == u'[') {
                // Strings and attribute selectors are selector text, with
                // any "//" or "{" inside them.
                const int e = skipSelectorPart(text, p);
                name += styleSpan(text, p, e - 1);
                p = e;
            } else if (c == u'@' && dialect != TStyleDialect::Css && !styleIsBlankText(name)) {
                // Within a selector or its guard (".x when (@importFonts)")
                // "@" starts a variable, whatever word follows it.
                name += u'@';
                ++p;
            } else if (c == u'@') {
                // The prelude runs to the first ";", "{" or "}" outside
                // strings; @import, @charset and @namespace end at the line
                // end too. Each prelude is read once, however it ends.
                const QString keyword = CssAtKeyword(text.mid(p - 1, 40));
                const bool statementKeyword = keyword == QLatin1String("@import") ||
                                              keyword == QLatin1String("@charset") ||
                                              keyword == QLatin1String("@namespace");
                int e = p;
                while (e <= n) {
                    const QChar k = text.at(e - 1);
                    if (k == u';' || k == u'{' || k == u'}' ||
                        (statementKeyword && (k == u'\r' || k == u'\n')))
                        break;
                    if (k == u'"' || k == u'\'')
                        SkipQuotedString(text, e, k);
                    else
                        ++e;
                }
                if (DialectAtRule(keyword, dialect) == TDialectAtRule::Skip &&
                    ch(text, e) == u'{') {
                    p = pastBlock(text, e);
                    name.clear();
                } else if (statementKeyword || ch(text, e) != u'{') {
                    // "@import ...;", "@layer a, b;": the selector text read
                    // so far ends here.
                    p = ch(text, e) == u'}' ? e : e + 1;
                    name.clear();
                } else {
                    QString prelude = styleSpan(text, p, e - 1);
                    prelude.replace(QLatin1String("\r\n"), QLatin1String(" "));
                    // Group rules nested beyond reason share their outer context
                    // rather than each copying a longer one.
                    contexts << (contexts.size() < kMaxNesting
                                     ? joinContext(media(), prelude.trimmed())
                                     : media());
                    p = e + 1;
                    name.clear();
                }
            } else if (c == u'}') {
                if (!contexts.isEmpty())
                    contexts.removeLast();
                ++p;
            } else if (c == u'<') {
                p += 4;
            } else if (c == u'-') {
                p += 3;
            } else if (c == u';' && dialect != TStyleDialect::Css &&
                       name.count(u'(') > name.count(u')')) {
                // Less separates a mixin's parameters with ";".
                name += u';';
                ++p;
            } else if (c == u';') {
                name.clear();
                ++p;
            } else {
                atBrace = true;
                break;
            }
        }
        if (!atBrace)
            break;
        TStyleSelector rule;
        rule.BlankStart = blankStart;
        rule.Start = start;
        rule.Media = media();
        const QString selector = collapseBlanks(name);
        if (dialect != TStyleDialect::Css && selector.endsWith(u':')) {
            // A Less detached ruleset ("@r: {"): no rule.
            p = pastBlock(text, p);
            if (p <= outerBefore)
                break;
            continue;
        }
        const TLessRulesetCall rulesetCall =
            selector.startsWith(u'@') ? TLessRulesetCall::None : LessRulesetCall(selector, dialect);
        if (rulesetCall == TLessRulesetCall::Other) {
            // A ruleset handed to a mixin (".m({ ... });"): no rule here.
            p = pastBlock(text, p);
            if (p <= outerBefore)
                break;
            continue;
        }
        TStyleSelectors nested;
        // The rules of a Sass mixin, or of a control directive, @include or
        // Less each() at the top, are resolved where the mixin is included:
        // they keep their selectors as written. A directive's block is listed
        // only when it holds declarations itself; what it holds is under its
        // condition. A Less guard is no part of the selector nested rules
        // stand in, and "&" at the top stands for nothing.
        const TDialectAtRule atRule = DialectAtRule(CssAtKeyword(selector), dialect);
        const bool each = rulesetCall == TLessRulesetCall::Each;
        const bool condition = atRule == TDialectAtRule::Condition || each;
        const QString unguarded = LessWithoutGuard(selector, dialect);
        const bool ownSelectors =
            condition || atRule == TDialectAtRule::Rules ||
            IsLessMixinDefinition(selector, dialect) ||
            (unguarded.size() < selector.size() && unguarded == QLatin1String("&"));
        readRuleBlock(text, p, rule, selector,
                      condition
                          ? joinContext(rule.Media, each ? LessEachContext(selector) : selector)
                          : rule.Media,
                      nested, run, 0,
                      ownSelectors                         ? &kUnresolved
                      : unguarded.size() < selector.size() ? &unguarded
                                                           : nullptr);
        if (!selector.isEmpty()) {
            const bool listed =
                !condition || !rule.Properties.isEmpty() || !rule.Variables.isEmpty();
            const int top = listed ? addRule(rule, selector, splitGroups, found) : -1;
            // The index each nested rule's record took, or that of the
            // record standing in for one left out.
            std::vector<int> placed(size_t(nested.size()), top);
            for (qsizetype k = 0; k < nested.size(); ++k) {
                TStyleSelector &child = nested[k];
                const int parent = child.Parent < 0 ? top : placed[size_t(child.Parent)];
                child.Parent = parent;
                const QString childSelector = child.Name;
                const int at = addRule(child, childSelector, splitGroups, found);
                placed[size_t(k)] = at < 0 ? parent : at;
            }
        }
        if (p <= outerBefore)
            break;
    }
    found.squeeze();
    const int shift = int(selectors.size());
    for (TStyleSelector &r : found) {
        if (r.Parent >= 0)
            r.Parent += shift;
        if (dialect != TStyleDialect::Css)
            UnmaskStyleSelector(r);
    }
    selectors.append(std::move(found));
}

void ParseHtmlStyleBlocks(const QString &text, bool splitGroups, TStyleSelectors &selectors,
                          TStyleTexts texts)
{
    int pos = 1;
    TMarkupBlock block;
    while (FindTagBlock(text, pos, QStringLiteral("style"), block)) {
        TStyleSelectors rules;
        ParseStyleSheet(block.Contents, splitGroups, rules, texts);
        const int shift = block.Position - 1;
        const int base = int(selectors.size());
        for (TStyleSelector &r : rules) {
            if (r.Parent >= 0)
                r.Parent += base;
            r.BlankStart += shift;
            r.Start += shift;
            r.StyleStart += shift;
            r.StyleEnd += shift;
            for (TCSSVariable &v : r.Variables) {
                v.VarStart += shift;
                v.VarEnd += shift;
            }
        }
        selectors += rules;
        if (block.TagEnd <= pos)
            break;
        pos = block.TagEnd;
    }
}

void CollectCssVariables(const TStyleSelectors &selectors, bool withOccurrences,
                         TStyleSelectors &variables)
{
    QHash<QString, int> index;
    for (const TStyleSelector &rule : selectors) {
        for (const TCSSVariable &v : rule.Variables) {
            auto it = index.find(v.VarName);
            if (it == index.end()) {
                TStyleSelector entry;
                entry.Name = v.VarName;
                if (v.IsRef) {
                    entry.Media = QStringLiteral(":ref");
                    entry.SType = 1;
                }
                entry.Start = entry.StyleStart = v.VarStart;
                entry.StyleEnd = v.VarEnd;
                if (withOccurrences)
                    entry.SubStyles << entry;
                index.insert(v.VarName, variables.size());
                variables << entry;
                continue;
            }
            TStyleSelector &entry = variables[it.value()];
            if (!v.IsRef && entry.Media == QLatin1String(":ref")) {
                entry.Start = entry.StyleStart = v.VarStart;
                entry.StyleEnd = v.VarEnd;
                entry.Media.clear();
                entry.SType = 0;
            }
            if (withOccurrences) {
                TStyleSelector occ = rule;
                occ.SubStyles.clear();
                occ.Name = v.VarName;
                occ.SType = v.IsRef ? 1 : 0;
                occ.Media = v.IsRef ? QStringLiteral(":ref") : QString();
                occ.Start = occ.StyleStart = v.VarStart;
                occ.StyleEnd = v.VarEnd;
                entry.SubStyles << occ;
            }
        }
    }
}

void ParseCssSelector(const QString &selector, TCSSSelectorParts &parts)
{
    parts.clear();
    const QString s = selector.trimmed();
    if (s.isEmpty())
        return;
    parts << TCSSSelectorPart();
    static const QString wordStops = QStringLiteral("\t\n\r #(+.:>[~");
    const int n = s.size();
    int i = 0;
    auto skipRun = [&](QChar open, QChar close) {
        int depth = 0;
        while (i < n) {
            const QChar c = s.at(i);
            if (c == open)
                ++depth;
            else if (c == close && --depth == 0) {
                ++i;
                return;
            } else if (c == u';' || c == u'{' || c == u'}')
                return;
            ++i;
        }
    };
    while (i < n) {
        const QChar c = s.at(i);
        if (c == u'(') {
            skipRun(u'(', u')');
            continue;
        }
        if (c == u'[') {
            skipRun(u'[', u']');
            continue;
        }
        if (c == u'#' || c == u'.' || c == u':')
            ++i;
        const int w = i;
        while (i < n && !wordStops.contains(s.at(i)))
            ++i;
        const QString word = s.mid(w, i - w);
        TCSSSelectorPart &part = parts.last();
        if (c == u'#')
            part.ID = word;
        else if (c == u'.')
            part.ClassNames << word;
        else if (c != u':' && !word.isEmpty() && part.TagName.isEmpty())
            part.TagName = word;
        if (i < n && QStringLiteral(" \t\r\n+>~").contains(s.at(i))) {
            const int r = i;
            while (i < n && QStringLiteral(" \t\r\n+>~").contains(s.at(i)))
                ++i;
            parts.last().Relation = s.mid(r, i - r).trimmed();
            parts << TCSSSelectorPart();
        } else if (i == w && c != u'#' && c != u'.' && c != u':' && i < n && s.at(i) != u'(' &&
                   s.at(i) != u'[') {
            ++i; // a character that starts nothing: step over it
        }
    }
}

} // namespace language
