/*
 * Turns colour text into red, green, blue and alpha numbers and writes such numbers back as text.
 * ParseCssColor trims and lowercases its input, then tries the word transparent, hex digits, the
 * function forms and last a colour name, whose table entry goes through the same hex reader.
 * parseHex and parseFunction fill Out only once the whole text is accepted, so a failed attempt
 * leaves it untouched for the next one. FormatCssColor goes the other way and lets the alpha
 * decide whether plain hex is enough. The HSV conversions at the end stand apart from the text
 * code.
 */
#include "webtools/pickers/csscolor.h"

#include "foundation/colorutils.h"
#include "foundation/stringprocs.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace webtools {

namespace {

bool parseHex(QString t, TCssColor &Out)
{
    const bool hash = t.startsWith(u'#');
    if (hash)
        t.remove(0, 1);
    // Three- and four-digit forms only with "#": "abc" alone is a word.
    if (!hash && t.size() != 6 && t.size() != 8)
        return false;
    if (t.size() != 3 && t.size() != 4 && t.size() != 6 && t.size() != 8)
        return false;
    QList<int> digits;
    for (const QChar c : t) {
        const int d = foundation::HexDigitValue(c);
        if (d < 0)
            return false;
        digits << d;
    }
    QList<int> bytes;
    // A short digit stands for itself doubled, which is a multiplication by 17: f is 15 and gives
    // 255, 8 gives 136. The long forms pair their digits, and the sizes let through above are
    // even, so digits[i + 1] exists.
    if (t.size() <= 4)
        for (int d : digits)
            bytes << d * 17;
    else
        for (int i = 0; i < digits.size(); i += 2)
            bytes << digits[i] * 16 + digits[i + 1];
    Out.R = bytes[0];
    Out.G = bytes[1];
    Out.B = bytes[2];
    Out.Alpha = bytes.size() == 4 ? bytes[3] / 255.0 : 1.0;
    return true;
}

// A CSS number with an optional "%" (Percent tells which it was).
bool readNumber(const QString &Text, double &Value, bool &Percent)
{
    // A digit is needed before or after the point, so 5, 5. and .5 pass while a lone point does
    // not.
    static const QRegularExpression re(
        QStringLiteral("^([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)(%|deg)?$"));
    const QRegularExpressionMatch m = re.match(Text.trimmed());
    if (!m.hasMatch())
        return false;
    Value = m.captured(1).toDouble();
    Percent = m.captured(2) == QLatin1String("%");
    // An exponent such as 1e999 fits the pattern but converts to infinity, which as a hue would
    // have no remainder by 360.
    return std::isfinite(Value);
}

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

void hslToRgb(double H, double S, double L, TCssColor &Out)
{
    // fmod keeps the sign of its argument, so -30 stays -30 and needs a full turn added to become
    // 330.
    H = std::fmod(H, 360.0);
    if (H < 0)
        H += 360;
    S = clamp01(S / 100);
    L = clamp01(L / 100);
    // n is 0 for red, 8 for green and 4 for blue, and k counts in twelfths of a turn. With hue
    // 120, full saturation and lightness 0.5, a is 0.5: red has k = 4 and blue k = 8, both giving
    // 0.5 - 0.5 = 0, while green has k = 0 and gives 0.5 + 0.5 = 1.
    auto channel = [&](double n) {
        const double k = std::fmod(n + H / 30, 12);
        const double a = S * std::min(L, 1 - L);
        return L - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
    };
    Out.R = int(std::lround(channel(0) * 255));
    Out.G = int(std::lround(channel(8) * 255));
    Out.B = int(std::lround(channel(4) * 255));
}

bool parseFunction(const QString &Lower, TCssColor &Out)
{
    static const QRegularExpression re(QStringLiteral("^(rgba?|hsla?)\\s*\\(([^()]*)\\)$"));
    const QRegularExpressionMatch m = re.match(Lower);
    if (!m.hasMatch())
        return false;
    const bool rgb = m.captured(1).startsWith(u'r');
    QString body = m.captured(2).trimmed();
    QStringList parts;
    QString alphaPart;
    // A single comma selects the comma syntax, where alpha is a fourth part. Without commas,
    // blanks separate the channels and alpha has to follow a slash.
    if (body.contains(u',')) {
        parts = body.split(u',');
        for (QString &p : parts)
            p = p.trimmed();
        if (parts.size() == 4)
            alphaPart = parts.takeLast();
    } else {
        const qsizetype slash = body.indexOf(u'/');
        if (slash >= 0) {
            alphaPart = body.mid(slash + 1).trimmed();
            if (alphaPart.isEmpty())
                return false;
            body.truncate(slash);
        }
        parts = body.simplified().split(u' ', Qt::SkipEmptyParts);
    }
    if (parts.size() != 3)
        return false;
    double v[3];
    bool pct[3];
    for (int i = 0; i < 3; ++i)
        if (!readNumber(parts[i], v[i], pct[i]))
            return false;
    double alpha = 1;
    if (!alphaPart.isEmpty()) {
        bool p = false;
        if (!readNumber(alphaPart, alpha, p))
            return false;
        alpha = clamp01(p ? alpha / 100 : alpha);
    }
    TCssColor c;
    if (rgb) {
        int *ch[3] = {&c.R, &c.G, &c.B};
        // Percentages are scaled before the clamp: 50% becomes 127.5 and rounds to 128, 120% ends
        // at 255.
        for (int i = 0; i < 3; ++i)
            *ch[i] = int(std::lround(std::clamp(pct[i] ? v[i] * 255 / 100 : v[i], 0.0, 255.0)));
    } else {
        hslToRgb(v[0], v[1], v[2], c);
    }
    c.Alpha = alpha;
    Out = c;
    return true;
}

} // namespace

int TCssColor::Color() const
{
    return foundation::MakeColorRGB(R, G, B);
}

TCssColor TCssColor::FromColor(int Color, double Alpha)
{
    TCssColor c;
    foundation::SplitColorRGB(Color, c.R, c.G, c.B);
    c.Alpha = clamp01(Alpha);
    return c;
}

bool ParseCssColor(const QString &Text, TCssColor &Out)
{
    const QString t = Text.trimmed().toLower();
    if (t.isEmpty())
        return false;
    if (t == QLatin1String("transparent")) {
        Out = TCssColor{0, 0, 0, 0};
        return true;
    }
    // Hex goes before names, so a word of six hex letters such as facade is read as digits and is
    // not looked up.
    if (parseHex(t, Out))
        return true;
    if (parseFunction(t, Out))
        return true;
    static const QRegularExpression word(QStringLiteral("^[a-z]+$"));
    if (word.match(t).hasMatch()) {
        const QString hex = foundation::ColorNameToHex(t);
        // A result equal to the word counts as not found. The added # lets parseHex accept three-
        // and four-digit values as well.
        if (hex != t && parseHex(hex.startsWith(u'#') ? hex : u'#' + hex, Out))
            return true;
    }
    return false;
}

QString AlphaToText(double Alpha)
{
    QString s = QString::number(clamp01(Alpha), 'f', 3);
    // 0.500 shrinks to 0.5, and 0.000 shrinks to 0. and then to 0. The test for a point stops the
    // loop there; without it the last 0 would go too.
    while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.')))
        s.chop(1);
    return s;
}

QString FormatCssColor(const TCssColor &Color, int Format, const QString &AlphaText)
{
    const int color = Color.Color();
    QString alpha = AlphaToText(Color.Alpha);
    bool pct = false;
    double typed = 0;
    // A percentage or a number outside 0 to 1 is not taken over, and alpha keeps the text made
    // from Color.Alpha.
    if (!AlphaText.trimmed().isEmpty() && readNumber(AlphaText, typed, pct) && !pct && typed >= 0 &&
        typed <= 1)
        alpha = AlphaText.trimmed();
    const bool opaque = Color.Alpha >= 0.9995;
    // Alpha goes last, where parseHex expects it, padded to two digits: 0.5 gives 128 and is
    // written 80, 0.02 gives 5 and is written 05.
    auto hex8 = [&] {
        return foundation::ColorToHex(color) +
               QStringLiteral("%1")
                   .arg(int(std::lround(Color.Alpha * 255)), 2, 16, QLatin1Char('0'))
                   .toUpper();
    };
    switch (Format) {
    case cfHexNames:
        if (opaque) {
            const QString name = foundation::HexToColorName(foundation::ColorToHex(color));
            if (!name.isEmpty())
                return name;
        }
        // A translucent colour and an opaque one without a name both continue as hex.
        [[fallthrough]];
    case cfHex:
        return opaque ? foundation::ColorToHex(color) : hex8();
    case cfRgb:
    case cfRgba:
    case cfHsl:
    case cfHsla:
        return foundation::FormatColorValue(color, Format, alpha);
    default:
        return foundation::ColorToHex(color);
    }
}

int DetectColorFormat(const QString &Text, int Saved)
{
    const QString t = Text.toLower();
    if (t.contains(QLatin1String("rgb(")))
        return cfRgb;
    if (t.contains(QLatin1String("rgba(")))
        return cfRgba;
    if (t.contains(QLatin1String("hsl(")))
        return cfHsl;
    if (t.contains(QLatin1String("hsla(")))
        return cfHsla;
    return t.trimmed().isEmpty() ? Saved : cfHex;
}

void HSVToRGB(int H, int S, int V, int &R, int &G, int &B)
{
    if (S == 0) {
        R = G = B = V;
        return;
    }
    if (H >= 360)
        H = 0;
    // 15300 is 255 * 60, the saturation scale times the degrees in a sector. For H = 30 and S = V
    // = 255 the division gives 127, so t is 128 and p is 0, and sector 0 yields 255, 128, 0.
    constexpr int f = 15300;
    const int t = V - S * V * (60 - H % 60) / f;
    const int p = V - S * V / 255;
    const int q = V - S * V * (H % 60) / f;
    switch (H / 60) {
    case 0:
        R = V, G = t, B = p;
        break;
    case 1:
        R = q, G = V, B = p;
        break;
    case 2:
        R = p, G = V, B = t;
        break;
    case 3:
        R = p, G = q, B = V;
        break;
    case 4:
        R = t, G = p, B = V;
        break;
    default:
        R = V, G = p, B = q;
        break;
    }
}

namespace {
int mulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The product is formed in double so that it cannot overflow an int. Halves round away from
    // zero on both sides: 2.5 gives 3 and -2.5 gives -3.
    const double v = double(a) * b / c;
    return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}
} // namespace

void RGBToHSV(int R, int G, int B, int &H, int &S, int &V)
{
    V = std::max({R, G, B});
    const int delta = V - std::min({R, G, B});
    S = V == 0 ? 0 : mulDiv(delta, 255, V);
    H = 0;
    // For channels of 0 to 255, S is 0 only when delta is 0, so this return also keeps the hue
    // divisions below from dividing by zero. Greys and black get hue 0.
    if (S == 0)
        return;
    if (R == V)
        H = mulDiv(G - B, 60, delta);
    else if (G == V)
        H = mulDiv(B - R, 60, delta) + 120;
    else
        H = mulDiv(R - G, 60, delta) + 240;
    // Only the red case can be negative: 255, 0, 128 gives -30, which becomes 330.
    if (H < 0)
        H += 360;
}

} // namespace webtools
