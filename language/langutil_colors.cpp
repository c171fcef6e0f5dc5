/*
 * Turns CSS colour text into upper-case "#" hex and finds such colours in a text.
 * NormaliseCssColor does the conversion: it reads a functional, hex or named value at the start of
 * its input, using ScaleColorComponent and AngleToDegrees for the arguments of the functional
 * forms. GetCssColorAt cuts out the value around a 1-based position and CollectCssColors looks
 * behind each "color" property; both pass what they find to NormaliseCssColor, which decides
 * whether it is a colour.
 */
#include "language/langutil_colors.h"

#include "language/langutil.h"
#include "language/validcss.h"

#include "foundation/colorutils.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <numbers>

namespace language {

namespace {

// CSS numbers use "." whatever the user's locale.
bool cssNumber(const QString &text, double &value)
{
    bool ok = false;
    QString t = text.trimmed();
    if (t.startsWith(u'+'))
        t.remove(0, 1);
    value = QLocale::c().toDouble(t, &ok);
    return ok;
}

int roundHalfEven(double v)
{
    return int(std::nearbyint(v));
}

QString hex2(int v)
{
    // Clamping keeps the result at two digits, and the zero padding turns 10 into "0a"; without it
    // the joined hex value would lose a digit.
    return QStringLiteral("%1").arg(std::clamp(v, 0, 255), 2, 16, QLatin1Char('0'));
}

// An opening parenthesis is not accepted, so a nested function such as calc( ends the argument
// scan in NormaliseCssColor and the value is refused.
bool isArgChar(QChar c)
{
    return c.isLetterOrNumber() || QStringLiteral("#%-./\\_+").contains(c);
}

} // namespace

// A percentage is taken of max, a plain number as it stands: with max 255, "50%" gives 127.5 and
// so 128, and "300" is cut to 255. Unreadable text gives 0, which cannot be told from a real 0, so
// callers must check the syntax themselves.
int ScaleColorComponent(const QString &text, int max)
{
    const QString t = text.trimmed();
    double v = 0;
    if (t.endsWith(u'%')) {
        if (!cssNumber(t.left(t.size() - 1), v))
            return 0;
        return std::clamp(roundHalfEven(max * v / 100.0), 0, max);
    }
    // Decimal components ("127.5") are read as numbers, not dropped.
    if (!cssNumber(t, v))
        return 0;
    return std::clamp(roundHalfEven(v), 0, max);
}

// The result is not brought into 0 to 359: "-90deg" stays -90. A percentage is a share of the full
// circle, so "25%" gives 90. Unreadable text gives 0.
int AngleToDegrees(const QString &text)
{
    const QString t = text.trimmed().toLower();
    double v = 0;
    if (t.endsWith(u'%'))
        return cssNumber(t.left(t.size() - 1), v) ? roundHalfEven(v * 360 / 100) : 0;
    // The order matters: "100grad" also ends with "rad", and if that unit came first, "100g" would
    // fail to parse and give 0 instead of 90.
    const struct {
        const char *unit;
        double toDegrees;
    } units[] = {
        {"deg", 1.0}, {"grad", 360.0 / 400.0}, {"rad", 180.0 / std::numbers::pi}, {"turn", 360.0}};
    for (const auto &u : units) {
        const QLatin1String unit(u.unit);
        if (t.endsWith(unit))
            return cssNumber(t.left(t.size() - unit.size()), v) ? roundHalfEven(v * u.toDegrees)
                                                                : 0;
    }
    return cssNumber(t, v) ? roundHalfEven(v) : 0;
}

// Reads the value at the very start of text; what follows it may be anything. The function names
// are matched in lower case only. On false, color is empty and used is 0.
bool NormaliseCssColor(const QString &text, QString &color, int &used)
{
    color.clear();
    used = 0;
    if (text.isEmpty())
        return false;
    const bool rgb =
        text.startsWith(QLatin1String("rgb(")) || text.startsWith(QLatin1String("rgba("));
    const bool hsl =
        text.startsWith(QLatin1String("hsl(")) || text.startsWith(QLatin1String("hsla("));
    if (rgb || hsl) {
        const int open = text.indexOf(u'(');
        int p = open + 1;
        while (p < text.size() &&
               (isArgChar(text.at(p)) || text.at(p) == u' ' || text.at(p) == u','))
            ++p;
        // The scan stops at the first character that cannot belong to the arguments; unless that
        // is the closing parenthesis, the value is incomplete or malformed.
        if (p >= text.size() || text.at(p) != u')')
            return false;
        const QString inner = text.mid(open + 1, p - open - 1);
        QStringList args;
        if (inner.contains(u',')) {
            args = inner.split(u',');
            // A fourth argument is the alpha. It must not be empty, but it does not enter the
            // result, which has just red, green and blue.
            if (args.size() != 3 && args.size() != 4)
                return false;
        } else {
            QString main = inner;
            // In the form with spaces the alpha follows a slash: "1 2 3 / 50%" is cut to "1 2 3",
            // which must give exactly three parts.
            const int slash = inner.indexOf(u'/');
            if (slash >= 0) {
                main = inner.left(slash);
                if (inner.mid(slash + 1).trimmed().isEmpty())
                    return false;
            }
            args = main.split(u' ', Qt::SkipEmptyParts);
            if (args.size() != 3)
                return false;
        }
        for (QString &a : args) {
            a = a.trimmed();
            // Without this test "rgb(1,,3)" could pass the empty part on to ScaleColorComponent,
            // which would read it as 0.
            if (a.isEmpty())
                return false;
        }
        // Cut at the closing parenthesis, so that the check does not see the rest of the style
        // sheet.
        const QString fn = text.left(p + 1);
        TVldtnMsgs range;
        int end = 0;
        if (!CheckCssColor(1, fn, end, range, nullptr))
            return false;
        int r, g, b;
        if (rgb) {
            r = ScaleColorComponent(args[0], 255);
            g = ScaleColorComponent(args[1], 255);
            b = ScaleColorComponent(args[2], 255);
        } else {
            // Hue goes in as degrees, saturation and lightness on a scale of 0 to 100.
            const int c =
                foundation::HSLToColor(AngleToDegrees(args[0]), ScaleColorComponent(args[1], 100),
                                       ScaleColorComponent(args[2], 100));
            foundation::SplitColorRGB(c, r, g, b);
        }
        color = (QLatin1Char('#') + hex2(r) + hex2(g) + hex2(b)).toUpper();
        used = fn.size();
        return true;
    }
    int p = 0;
    if (text.startsWith(u'#'))
        p = 1;
    while (p < text.size() &&
           (text.at(p).isLetterOrNumber() || QStringLiteral("#%()-.\\_").contains(text.at(p))))
        ++p;
    QString word = text.left(p);
    if (word.startsWith(u'#')) {
        TVldtnMsgs range;
        int end = 0;
        if (!CheckCssColor(1, word.toLower(), end, range, nullptr))
            return false;
        // end is taken as the 1-based position just after the value, so one less is its length;
        // anything in word beyond that is cut off.
        used = end - 1;
        QString hex = word.left(used).toUpper();
        // Each digit is doubled: "#1AF" becomes "#11AAFF". A hex alpha is kept, unlike the alpha
        // of the functional forms.
        if (hex.size() == 4 || hex.size() == 5) { // #RGB and #RGBA widen
            QString wide = QStringLiteral("#");
            for (int i = 1; i < hex.size(); ++i)
                wide += QString(2, hex.at(i));
            hex = wide;
        }
        color = hex;
        return true;
    }
    const QString hex = foundation::ColorValueToHex(word);
    if (hex.isEmpty())
        return false;
    color = (QLatin1Char('#') + hex).toUpper();
    used = color.size();
    return true;
}

// Handles hex and functional values. A colour name such as "red" under pos gives an empty result,
// as does a pos outside the text.
void GetCssColorAt(const QString &text, int pos, QString &color)
{
    color.clear();
    if (pos < 1 || pos > text.size())
        return;
    auto wordChar = [](QChar c) { return c == u'#' || c.isLetterOrNumber(); };
    int s = pos;
    while (s > 1 && wordChar(text.at(s - 2)) && wordChar(text.at(s - 1)))
        --s;
    int e = s;
    while (e <= text.size() && wordChar(text.at(e - 1)))
        ++e;
    const QString word = text.mid(s - 1, e - s);
    QString candidate;
    // An empty word, a leading digit or a following parenthesis suggests that pos is inside a
    // functional value, for example on the 255 of "rgb(255, 0, 0)" or on its "rgb".
    if (word.isEmpty() || word.at(0).isDigit() || SafeCharAt(text, e) == u'(') {
        int q = pos;
        // Moves past the function name and its parenthesis first, because the backward search
        // could not find "rgb(" from a pos on its "r".
        while (q <= text.size() && (text.at(q - 1).isLetter() || text.at(q - 1) == u'('))
            ++q;
        QString skipped;
        int f = q;
        FindLastOfStrings(text,
                          {QStringLiteral("rgb("), QStringLiteral("hsl("), QStringLiteral("rgba("),
                           QStringLiteral("hsla(")},
                          f, false, skipped);
        // f is on the last character of the match: back to its first letter.
        const int start =
            text.lastIndexOf(QRegularExpression(QStringLiteral("(rgba?|hsla?)\\(")), f - 1) + 1;
        if (start < 1)
            return;
        const int close = text.indexOf(u')', start - 1) + 1;
        // The nearest function to the left may already be closed before pos; a number after it
        // must not be taken for part of that colour.
        if (close < 1 || pos < start || pos > close)
            return;
        candidate = text.mid(start - 1, close - start + 1);
    } else if (word.startsWith(u'#') &&
               (word.size() == 4 || word.size() == 7 || word.size() == 9)) {
        candidate = word;
    }
    if (candidate.isEmpty())
        return;
    int used;
    if (!NormaliseCssColor(candidate, color, used))
        color.clear();
}

// Colours are listed in text order, and duplicates are kept.
void CollectCssColors(const QString &text, QStringList &colors)
{
    colors.clear();
    // Lower case is needed because the property name and the function names are matched that way.
    const QString work = text.toLower();
    if (work.isEmpty())
        return;
    auto scan = [&colors](const QString &contents) {
        int p = 0;
        const int n = contents.size();
        while (p < n) {
            // Matches the end of longer names too: in "background-color: #fff" the word is found
            // at 11, the colon at 16 and the value at 18. "colors:" is refused by the test on the
            // next character.
            const int at = contents.indexOf(QLatin1String("color"), p);
            if (at < 0)
                break;
            int q = at + 5;
            p = at + 1;
            if (q >= n || !QStringLiteral(" \t\r\n:").contains(contents.at(q)))
                continue;
            while (q < n && contents.at(q).isSpace())
                ++q;
            if (q >= n || contents.at(q) != u':')
                continue;
            ++q;
            while (q < n && contents.at(q).isSpace())
                ++q;
            QString color;
            int used = 0;
            // No colour value holds the word "color": the search goes on right after the
            // value's start. (A name's Used is the length of its hex form, which may reach
            // into the next declaration: "color:red;color:blue" lost the blue.)
            if (NormaliseCssColor(contents.mid(q), color, used))
                colors << color;
        }
    };
    auto unwrap = [](QString css) {
        for (const char *w : {"/*<![CDATA[*/", "/*]]>*/", "<!--", "-->"}) {
            const QLatin1String wrap(w);
            for (int i = css.indexOf(wrap); i >= 0; i = css.indexOf(wrap, i))
                css.replace(i, wrap.size(), QString(wrap.size(), u' '));
        }
        return css.trimmed();
    };
    int pos = 1;
    TMarkupBlock block;
    bool any = false;
    while (FindTagBlock(work, pos, QStringLiteral("style"), block)) {
        any = true;
        scan(unwrap(block.Contents));
        // If the block does not end beyond pos, the next search would find it again and the loop
        // would not end.
        if (block.TagEnd <= pos)
            break;
        pos = block.TagEnd;
    }
    // A plain style sheet has no style elements: scan it whole.
    if (!any)
        scan(work);
}

} // namespace language
