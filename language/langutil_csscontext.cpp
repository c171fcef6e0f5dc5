#include "language/langutil_csscontext.h"

#include "language/langeditor.h"
#include "language/langutil.h"
#include "language/langutil_htmlcontext.h"
#include "language/validcss.h"

namespace language {

namespace {

constexpr TCharSet csWordChars = TCharSet("#%()-.\\_") + csAlnum;
constexpr TCharSet csNameChars = TCharSet("-\\_") + csAlnum;
constexpr TCharSet csWordEnders("\t\n\r \"'(),/:;{}");
constexpr TCharSet csLineEnders("\n\r}");
constexpr TCharSet csVarChars = TCharSet("-_") + csAlnum;

class Analysis {
public:
    Analysis(const LangEditor *e, bool forced, TCssCompletionContext &c)
        : editor(e), text(e->text()), forced(forced), ctx(c)
    {
    }

    bool run();

private:
    QChar at(int i) const { return SafeCharAt(text, i); }
    QString rawStyle(int pos) const { return GetTokenStyleAt(editor, pos - 1, true); }
    QString style(int pos) const;
    bool isPropertyBefore(int x);
    bool closesNestedBlock(int close) const;
    // Whether the brace at k is one of a Sass or Less interpolation
    // ("#{...}", "@{...}"), which is text of the name or value it stands in.
    bool isInterpolationBrace(int k) const;
    void skipCommentsBack(int &p) const;
    // At a "(": moves e past its matching ")" (or to the end of the text).
    void skipParenGroup(int &e) const;
    // The "(" that the ")" at close closes within its rule; 0 for none.
    int openingParen(int close) const;

    const LangEditor *editor;
    const QString text;
    const bool forced;
    TCssCompletionContext &ctx;
    bool stopped = false;
};

int Analysis::openingParen(int close) const
{
    int depth = 0;
    for (int m = close; m >= 1; --m) {
        const QChar c = at(m);
        if (c == u')')
            ++depth;
        else if (c == u'(' && --depth == 0)
            return m;
        else if (c == u'{' || c == u'}')
            return 0; // a value ends at its rule's braces
    }
    return 0;
}

void Analysis::skipParenGroup(int &e) const
{
    if (at(e) != u'(')
        return;
    int depth = 0;
    while (e <= text.size()) {
        if (at(e) == u'(')
            ++depth;
        else if (at(e) == u')' && --depth == 0) {
            ++e;
            break;
        }
        ++e;
    }
}

QString Analysis::style(int pos) const
{
    QString s = rawStyle(pos);
    if (!s.startsWith(QLatin1String("tcss"))) {
        for (int back = 1; back <= 5 && pos - back >= 1; ++back) {
            const QString b = rawStyle(pos - back);
            if (b == QLatin1String("tnone"))
                break;
            if (b.startsWith(QLatin1String("tcss"))) {
                s = back == 1 ? b : QStringLiteral("tcsssymbol");
                break;
            }
        }
    }
    if (s == QLatin1String("tnone") && forced)
        s = QStringLiteral("tcsssymbol");
    return s;
}

void Analysis::skipCommentsBack(int &p) const
{
    for (;;) {
        ScanCharsInSetBack(text, csBlanks, p);
        if (p >= 2 && at(p) == u'/' && at(p - 1) == u'*') {
            const int open = text.lastIndexOf(QLatin1String("/*"), p - 3);
            p = open < 0 ? 0 : open; // before the "/*"
            continue;
        }
        if (p >= 1 && rawStyle(p) == QLatin1String("tcsscomment")) {
            while (p >= 1 && rawStyle(p) == QLatin1String("tcsscomment"))
                --p;
            continue;
        }
        return;
    }
}

// Whether the "}" at close ends a rule nested in another block ("a { b { }
// color: red }"), so that a declaration of the outer rule may follow it.
// Looks back no further than a rule is long in practice, and not past the
// start of a page's style block.
bool Analysis::closesNestedBlock(int close) const
{
    constexpr int kLookBack = 200000;
    int depth = 1; // inside the block that close ends
    for (int k = close - 1; k >= 1 && close - k < kLookBack; --k) {
        const QChar c = at(k);
        if (c == u'/' && at(k - 1) == u'*') {
            const int open = text.lastIndexOf(QLatin1String("/*"), k - 3);
            if (open < 0)
                return false;
            k = open + 1; // the loop steps before the "/*"
            continue;
        }
        if (c == u'<')
            return false;
        if (c == u'}') {
            ++depth;
        } else if (c == u'{') {
            if (--depth < 0)
                return true; // an enclosing block is still open
        }
    }
    return false;
}

bool Analysis::isInterpolationBrace(int k) const
{
    return (at(k) == u'}' || at(k) == u'{') && rawStyle(k) == QLatin1String("tcssvariable");
}

bool Analysis::isPropertyBefore(int x)
{
    int p = x;
    if (at(p) == u':')
        --p;
    // Less merges the values of "background+:" and "transform+_:" into the
    // property named before the sign.
    if (at(p) == u'_' && at(p - 1) == u'+')
        p -= 2;
    else if (at(p) == u'+')
        --p;
    ScanCharsInSetBack(text, csBlanks, p);
    const QString name = ScanCharsInSetBack(text, csNameChars, p);
    // A name that an interpolation writes in part ("#{$side}-top") is not
    // known until the sheet is compiled: it has no values to offer.
    if (name.isEmpty() || isInterpolationBrace(p))
        return false;
    if (ctx.WordStart == 0)
        ctx.WordStart = p + 1;
    skipCommentsBack(p);
    if (p >= 1 && at(p) != u';' && at(p) != u'{' && !(at(p) == u'}' && closesNestedBlock(p)))
        return false;
    ctx.PropertyName = name;
    return true;
}

bool Analysis::run()
{
    const int base = ctx.ACType;
    ctx.ACType = 2;
    const int column = editor->caretColumn(), lineEnd = editor->caretLineEndColumn();
    if (column > lineEnd)
        ctx.LineOffset = column - lineEnd;
    if (text.trimmed().isEmpty())
        return false;
    const int p = editor->selStart() + 1;
    const int sel = editor->selLength();

    // The word around the caret, with a parenthesised group after it.
    {
        int s = csWordChars.has(at(p - 1)) && at(p - 1) != u'(' ? p - 1 : p;
        while (s > 1 && csWordChars.has(at(s - 1)) && at(s - 1) != u'(' && at(s - 1) != u')')
            --s;
        int e = s;
        while (e <= text.size() && csWordChars.has(at(e)) && at(e) != u'(')
            ++e;
        skipParenGroup(e);
        ctx.Word = text.mid(s - 1, e - s).trimmed();
    }
    // A custom property inside var(.
    {
        static constexpr TCharSet back = TCharSet("(-_") + csAlnum;
        const bool left = back.has(at(p - 1));
        int s = left ? p - 1 : p;
        while (s > 1 && (back.has(at(s - 1)) || csBlanks.has(at(s - 1))))
            --s;
        const int v = text.indexOf(QLatin1String("var("), s - 1);
        if (v >= 0 && v + 5 <= (left ? p : p + 1)) {
            int q = v + 5;
            ScanCharsInSet(text, csBlanks, q);
            ctx.VarStart = q;
            ctx.VarName = ScanCharsInSet(text, csVarChars, q);
            ctx.VarLength = ctx.VarName.size();
            ctx.InVar = true;
        }
    }
    if (!forced && at(p - 1) == u';')
        return false;

    int a = p;
    if (sel > 0) {
        ctx.WordStart = p;
        ctx.WordLength = sel;
    } else if (!(csWordChars.has(at(p)) || csWordChars.has(at(p - 1)))) {
        ctx.WordStart = p;
    } else if (csWordChars.has(at(p - 1)) && csBlanks.has(at(p))) {
        a = p - 1;
    }
    const QString s = style(a);
    if (s.isEmpty() || s == QLatin1String("tcsscomment"))
        return false;

    int q = 0;
    if ((s == QLatin1String("tcssproperty") || s == QLatin1String("tcssresword")) &&
        isPropertyBefore(a)) {
        q = 1;
    } else if (s == QLatin1String("tcsssymbol") && at(a) == u':' && isPropertyBefore(a)) {
        q = 2;
    } else if ((s == QLatin1String("tcsssymbol") && (csBlanks.has(at(a)) || at(a) == u';')) ||
               s == QLatin1String("tcssbracket")) {
        int k = (s == QLatin1String("tcssbracket") || at(a) == u';') ? a - 1 : a;
        for (;;) {
            ScanCharsInSetBack(text, csBlanks + csNameChars, k);
            const int before = k;
            skipCommentsBack(k);
            if (k == before)
                break;
        }
        if (!isInterpolationBrace(k) &&
            (at(k) == u';' || at(k) == u'{' || (at(k) == u'}' && closesNestedBlock(k)))) {
            q = 3;
            ctx.WordStart = a;
        }
    }
    if (q == 0) {
        // A value: walk back to the ":" that starts it.
        const bool inString = rawStyle(a) == QLatin1String("tcssstring");
        if (inString && rawStyle(a - 1) != QLatin1String("tcssstring")) {
            ctx.WordStart = a;
            ++a;
        } else if (!inString && rawStyle(a - 1) == QLatin1String("tcssstring") &&
                   (csBlanks.has(at(a)) || QStringLiteral(",/;}").contains(at(a)))) {
            --a;
        } else if (!inString) {
            if (!csWordChars.has(at(a - 1)) && ctx.WordStart == 0)
                ctx.WordStart = a;
            if (csBlanks.has(at(a - 1)) || csWordChars.has(at(a - 1)) || at(a - 1) == u':')
                --a;
        }
        bool blanksStop = true;
        int k = a;
        while (k >= 1) {
            const QString ks = rawStyle(k);
            const QChar c = at(k);
            if (ks == QLatin1String("tcssstring")) {
                int e = k;
                while (e < text.size() && rawStyle(e + 1) == QLatin1String("tcssstring"))
                    ++e;
                while (k >= 1 && rawStyle(k) == QLatin1String("tcssstring"))
                    --k;
                const int start = k + 1;
                // The range becomes the string; inside it, without its quotes
                // (an unclosed string has no closing quote to leave out).
                const bool caretInside = p > start && p <= e;
                const bool closed = e > start && at(e) == at(start);
                if (caretInside || ctx.WordStart == 0) {
                    const int from = caretInside ? start + 1 : start;
                    const int to = caretInside && closed ? e - 1 : e;
                    ctx.WordStart = from;
                    ctx.WordLength = to - from + 1;
                    ctx.Word = text.mid(from - 1, to - from + 1);
                }
                continue;
            }
            if (ks == QLatin1String("tcsscomment")) {
                --k;
                continue;
            }
            // An interpolation of Sass or Less ("#{...}", "@{...}") is a part
            // of the value, whatever its braces.
            if (ks == QLatin1String("tcssvariable") && (c == u'}' || c == u'{')) {
                while (k >= 1 && rawStyle(k) == QLatin1String("tcssvariable"))
                    --k;
                continue;
            }
            // A function closed before the caret (`url( data:image/png;base64,... )`,
            // calc(), var()) is passed whole: its colons and semicolons are
            // no ends of the value.
            if (c == u')') {
                const int open = openingParen(k);
                if (open > 0) {
                    k = open - 1;
                    continue;
                }
            }
            if (c == u':' && ks != QLatin1String("tcssvalue")) {
                if (ctx.WordStart == 0)
                    ctx.WordStart = k + 1;
                if (isPropertyBefore(k))
                    q = 4;
                break;
            }
            if (c == u'}' || c == u';' || c == u'{')
                break;
            const bool stop = (blanksStop && csBlanks.has(c)) || c == u'"' || c == u'\'';
            if (stop) {
                if (ctx.WordStart == 0)
                    ctx.WordStart = k + 1;
                if (csBlanks.has(c))
                    blanksStop = false;
            }
            --k;
        }
    }
    if (q == 0)
        return false;

    ctx.Kind = q == 4 ? 2 : 1;
    ctx.ACType = 2;
    int e = sel > 0 ? p + sel : ctx.WordStart + ctx.WordLength;
    while (e <= text.size() && !csWordEnders.has(at(e)))
        ++e;
    skipParenGroup(e);
    if (ctx.WordLength == 0)
        ctx.WordLength = e - ctx.WordStart;
    // What follows the range: spaces, tabs, strings and comments are passed
    // over ("colo /* x */ : red").
    int f = e;
    for (;;) {
        while (at(f) == u' ' || at(f) == u'\t')
            ++f;
        if (at(f) == u'/' && at(f + 1) == u'*') {
            const int close = text.indexOf(QLatin1String("*/"), f + 1);
            f = close < 0 ? text.size() + 1 : close + 3;
        } else if (at(f) == u'"' || at(f) == u'\'') {
            SkipQuotedString(text, f, at(f));
        } else {
            break;
        }
    }
    const QChar c = at(f);
    const bool lineEnder = csLineEnders.has(c) || c.unicode() == 0;
    if (q == 1) {
        if (c == u':')
            ctx.ACType = f == e ? 2 : 0;
        else if (c == u';')
            ctx.ACType = 3;
        else if (lineEnder)
            ctx.ACType = 0;
    } else if (q == 3) {
        int g = f + 1;
        while (at(g) == u' ' || at(g) == u'\t')
            ++g;
        if ((c == u':' && !csLineEnders.has(at(g)) && at(g).unicode() != 0) || lineEnder)
            ctx.ACType = 0;
        else if (c == u';')
            ctx.ACType = 3;
    } else if (q == 4) {
        if ((c == u':' && f == e) || lineEnder)
            ctx.ACType = 1;
    }
    // A range that starts on the quote of a string running to the end of
    // the text takes in the word typed after it.
    if ((at(ctx.WordStart) == u'"' || at(ctx.WordStart) == u'\'') &&
        rawStyle(text.size()) == QLatin1String("tcssstring")) {
        int quoteEnd = ctx.WordStart + 1;
        SkipQuotedString(text, quoteEnd, at(ctx.WordStart));
        if (quoteEnd > text.size()) {
            int end = std::max(p, ctx.WordStart + 1);
            while (end <= text.size() && csWordChars.has(at(end)))
                ++end;
            ctx.WordLength = std::max(ctx.WordLength, end - ctx.WordStart);
            ctx.Word = text.mid(ctx.WordStart - 1, ctx.WordLength);
        }
    }
    ctx.ACType += base;
    return true;
}

} // namespace

bool GetCssCompletionContext(const LangEditor *editor, bool isMarkup, bool forced,
                             TCssCompletionContext &context)
{
    Q_UNUSED(isMarkup);
    const int base = context.ACType;
    context = TCssCompletionContext();
    context.ACType = base;
    if (!editor)
        return false;
    Analysis analysis(editor, forced, context);
    return analysis.run();
}

} // namespace language
