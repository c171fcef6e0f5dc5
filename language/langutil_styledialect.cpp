#include "language/langutil_styledialect.h"

#include <vector>

namespace language {

namespace {

// Each of these characters inside an interpolation becomes the noncharacter
// U+FDD0 plus its index: noncharacters never occur in text, so the outline
// reads them as plain name characters and they map back without doubt.
constexpr char16_t kMasked[] = u"{}();:\"'/[]\\,&@#. \t*+<>=~!%$";
constexpr int kMaskedCount = int(sizeof(kMasked) / sizeof(kMasked[0])) - 1;
constexpr char16_t kFirstMask = 0xFDD0;
static_assert(kMaskedCount <= 32, "the noncharacters U+FDD0..U+FDEF are 32");

inline void maskAt(QChar *o, int i)
{
    const char16_t c = o[i].unicode();
    for (int k = 0; k < kMaskedCount; ++k)
        if (kMasked[k] == c) {
            o[i] = QChar(char16_t(kFirstMask + k));
            return;
        }
}

inline bool isUrlOpen(const QChar *t, int i, int n)
{
    return i + 3 < n && (t[i] == u'u' || t[i] == u'U') && (t[i + 1] == u'r' || t[i + 1] == u'R') &&
           (t[i + 2] == u'l' || t[i + 2] == u'L') && t[i + 3] == u'(';
}

} // namespace

QString MaskStyleDialect(const QString &text, TStyleDialect dialect)
{
    if (dialect == TStyleDialect::Css)
        return text;
    const QChar lead = dialect == TStyleDialect::Less ? u'@' : u'#';
    const int n = int(text.size());
    QString out = text;
    QChar *o = out.data();
    const QChar *t = text.constData();
    // What the scan is inside, innermost last: an interpolation (the braces
    // and brackets open in it) or a string (its quote).
    struct TInside {
        QChar Quote; // 0 for an interpolation
        int Braces = 0;
        int Brackets = 0;
    };
    std::vector<TInside> inside;
    bool inUrl = false;
    const auto inInterpolation = [&] {
        for (const TInside &k : inside)
            if (k.Quote.isNull())
                return true;
        return false;
    };
    const auto openInterpolation = [&](int &i) {
        inside.push_back({QChar(), 1, 0});
        maskAt(o, i);
        maskAt(o, ++i);
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = t[i];
        const bool opens = c == lead && i + 1 < n && t[i + 1] == u'{';
        if (c == u'\n' || c == u'\r') {
            // A string ends with its line; so does an interpolation, unless
            // a bracket in it is open (a function call written over several
            // lines), so a "#{" being typed does not swallow the sheet.
            while (!inside.empty() &&
                   (!inside.back().Quote.isNull() || inside.back().Brackets == 0))
                inside.pop_back();
            inUrl = false;
            continue;
        }
        if (inside.empty()) {
            if (opens) {
                openInterpolation(i);
            } else if (c == u'"' || c == u'\'') {
                inside.push_back({c});
            } else if (c == u'/' && i + 1 < n && t[i + 1] == u'*') {
                const qsizetype e = text.indexOf(QLatin1String("*/"), i + 2);
                i = e < 0 ? n : int(e) + 1;
            } else if (c == u'/' && i + 1 < n && t[i + 1] == u'/' && !inUrl) {
                while (i < n && t[i] != u'\n' && t[i] != u'\r')
                    o[i++] = u' ';
                --i;
            } else if (isUrlOpen(t, i, n)) {
                inUrl = true;
                i += 3;
            } else if (c == u'`' && dialect == TStyleDialect::Less) {
                // JavaScript that Less evaluates (~`...`) runs to the next
                // backtick, over lines; a lone backtick is text.
                const qsizetype e = text.indexOf(u'`', i + 1);
                if (e > i) {
                    for (int k = i + 1; k < int(e); ++k)
                        maskAt(o, k);
                    i = int(e);
                }
            } else if (c == u')') {
                inUrl = false;
            } else if (c == u'\\' && i + 1 < n) {
                ++i;
            }
            continue;
        }
        TInside &top = inside.back();
        if (!top.Quote.isNull()) {
            // In a string: its text is the outline's to read, unless the
            // string lies in an interpolation.
            const bool masking = inInterpolation();
            if (c == u'\\' && i + 1 < n) {
                if (masking) {
                    maskAt(o, i);
                    maskAt(o, i + 1);
                }
                ++i;
            } else if (opens) {
                openInterpolation(i);
            } else {
                if (masking)
                    maskAt(o, i);
                if (c == top.Quote)
                    inside.pop_back();
            }
            continue;
        }
        maskAt(o, i);
        if (opens) {
            openInterpolation(i);
        } else if (c == u'{') {
            ++top.Braces;
        } else if (c == u'}') {
            if (--top.Braces == 0)
                inside.pop_back();
        } else if (c == u'(' || c == u'[') {
            ++top.Brackets;
        } else if ((c == u')' || c == u']') && top.Brackets > 0) {
            --top.Brackets;
        } else if (c == u'"' || c == u'\'') {
            inside.push_back({c});
        }
    }
    return out;
}

void UnmaskStyleText(QString &text)
{
    const QChar *d = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (d[i].unicode() < kFirstMask || d[i].unicode() >= kFirstMask + kMaskedCount))
        ++i;
    if (i == n)
        return;
    QChar *w = text.data();
    for (; i < n; ++i) {
        const char16_t c = w[i].unicode();
        if (c >= kFirstMask && c < kFirstMask + kMaskedCount)
            w[i] = QChar(kMasked[c - kFirstMask]);
    }
}

void UnmaskStyleSelector(TStyleSelector &rule)
{
    UnmaskStyleText(rule.Name);
    UnmaskStyleText(rule.Media);
    for (TCSSProperty &p : rule.Properties) {
        UnmaskStyleText(p.PropertyName);
        UnmaskStyleText(p.PropertyValue);
        UnmaskStyleText(p.ColumnSeparator);
    }
    for (TCSSVariable &v : rule.Variables)
        UnmaskStyleText(v.VarName);
}

TDialectAtRule DialectAtRule(const QString &keyword, TStyleDialect dialect)
{
    if (dialect != TStyleDialect::Scss)
        return TDialectAtRule::Other;
    static const QStringList conditions{"@include", "@if", "@else", "@each", "@for", "@while"};
    if (conditions.contains(keyword))
        return TDialectAtRule::Condition;
    if (keyword == QLatin1String("@mixin"))
        return TDialectAtRule::Rules;
    if (keyword == QLatin1String("@function"))
        return TDialectAtRule::Skip;
    if (keyword == QLatin1String("@at-root"))
        return TDialectAtRule::AtRoot;
    return TDialectAtRule::Other;
}

bool IsLessMixinDefinition(const QString &selector, TStyleDialect dialect)
{
    if (dialect != TStyleDialect::Less || selector.size() < 3 ||
        (selector.at(0) != u'.' && selector.at(0) != u'#'))
        return false;
    int i = 1;
    while (i < selector.size() &&
           (selector.at(i).isLetterOrNumber() || selector.at(i) == u'-' || selector.at(i) == u'_'))
        ++i;
    while (i < selector.size() && selector.at(i) == u' ')
        ++i;
    return i > 1 && i < selector.size() && selector.at(i) == u'(';
}

namespace {

// Where a Less selector's guard begins: the blank before a "when" at depth
// 0, outside strings; -1 when it has none.
qsizetype lessGuardStart(const QString &selector)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    int depth = 0;
    const qsizetype n = selector.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = selector.at(i);
        if (c == u'"' || c == u'\'') {
            const qsizetype e = selector.indexOf(c, i + 1);
            if (e < 0)
                return -1;
            i = e;
        } else if (c == u'(' || c == u'[') {
            ++depth;
        } else if ((c == u')' || c == u']') && depth > 0) {
            --depth;
        } else if (depth == 0 && blank(c) && QStringView(selector).mid(i + 1, 4) == u"when" &&
                   (i + 5 == n || blank(selector.at(i + 5)) || selector.at(i + 5) == u'(')) {
            return i;
        }
    }
    return -1;
}

} // namespace

TLessRulesetCall LessRulesetCall(const QString &prelude, TStyleDialect dialect)
{
    if (dialect != TStyleDialect::Less)
        return TLessRulesetCall::None;
    int depth = 0;
    for (qsizetype i = 0; i < prelude.size(); ++i) {
        const QChar c = prelude.at(i);
        if (c == u'"' || c == u'\'') {
            const qsizetype e = prelude.indexOf(c, i + 1);
            if (e < 0)
                break;
            i = e;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && depth > 0) {
            --depth;
        }
    }
    if (depth == 0)
        return TLessRulesetCall::None;
    return prelude.startsWith(QLatin1String("each(")) ? TLessRulesetCall::Each
                                                      : TLessRulesetCall::Other;
}

QString LessEachContext(const QString &prelude)
{
    QString list = prelude.trimmed();
    if (list.endsWith(u','))
        list.chop(1);
    return list.trimmed() + QLatin1Char(')');
}

QString LessWithoutGuard(const QString &selector, TStyleDialect dialect)
{
    if (dialect != TStyleDialect::Less)
        return selector;
    const qsizetype guard = lessGuardStart(selector);
    return guard < 0 ? selector : selector.left(guard).trimmed();
}

bool IsDialectStatement(QStringView name, TStyleDialect dialect)
{
    if (dialect == TStyleDialect::Css || name.isEmpty())
        return false;
    // A masked "#{" stands for an interpolated property name, which is one.
    switch (name.at(0).unicode()) {
    case u'$': // a Sass variable
    case u'@': // @include, @extend, @return; a Less variable
    case u'.': // a Less mixin call
    case u'#': // a Less namespace's mixin
    case u'&': // Less's &:extend()
    case u'%':
    case u'+':
    case u'=':
    case u'/':
        return true;
    default:
        break;
    }
    // Sass's variable of a module ("config.$gap: 1px").
    if (dialect == TStyleDialect::Less)
        return false;
    qsizetype i = 0;
    while (i < name.size() &&
           (name.at(i).isLetterOrNumber() || name.at(i) == u'-' || name.at(i) == u'_'))
        ++i;
    return i > 0 && i + 1 < name.size() && name.at(i) == u'.' && name.at(i + 1) == u'$';
}

} // namespace language
