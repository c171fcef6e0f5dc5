/*
 * Converts colours between integers that hold red in the lowest byte, hex text, HSL triples, CSS
 * function text and the names read from an ini file. CSS text is reduced to hex by
 * ColorValueToHexEx, which reads rgb and hsl forms itself and sends the result, or any other text,
 * through the name table before testing that it is hex. The name tables and the system colour
 * resolver are the shared state, each behind its own mutex. The tables are filled on first use and
 * emptied again when another names file is set.
 */
#include "foundation/colorutils.h"
#include "foundation/datafiles.h"
#include "foundation/stringprocs.h"
#include "platform/ColorPalette.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace foundation {

namespace {

// ---- colour names ----

struct ColorNames {
    // Held for every access to the fields below, loading included.
    std::mutex lock;
    QString fileName;
    bool loaded = false;
    QHash<QString, QString> colorToName; // keys upper-cased
    QHash<QString, QString> nameToColor; // keys lower-cased
    QStringList names;                   // as written, in file order
};

// Built on first call, so no other static object has to be constructed before it.
ColorNames &names()
{
    static ColorNames n;
    return n;
}

// The two sections of colors.ini; the first of two equal keys wins.
void loadNames(ColorNames &n)
{
    // The caller holds the lock. The flag is set before the file is looked for, so a missing file
    // leaves the tables empty and is not looked for again until SetColorNamesFile resets it.
    n.loaded = true;
    QString path = n.fileName;
    if (path.isEmpty())
        path = QCoreApplication::applicationDirPath() + QStringLiteral("/data/colors.ini");
    if (!QFile::exists(path))
        return;
    const TMemDataFile file(path);
    const std::pair<const char *, QHash<QString, QString> *> sections[] = {
        {"ColorToName", &n.colorToName}, {"NameToColor", &n.nameToColor}};
    for (const auto &[name, map] : sections) {
        QStringList lines;
        file.ReadSectionValues(QLatin1String(name), lines);
        for (const QString &line : lines) {
            // Split at the first "=", so a value may itself contain one; lines without any are
            // skipped.
            const qsizetype eq = line.indexOf(u'=');
            if (eq < 0)
                continue;
            const QString key = line.left(eq);
            const QString folded = map == &n.colorToName ? key.toUpper() : key.toLower();
            if (map->contains(folded))
                continue;
            map->insert(folded, line.mid(eq + 1));
            if (map == &n.nameToColor)
                n.names << key;
        }
    }
}

// Folds the key the same way as loadNames did, so case does not matter. An unknown key gives an
// empty string. The result is copied out while the lock is still held.
QString lookup(bool colorToName, const QString &key)
{
    ColorNames &n = names();
    std::lock_guard<std::mutex> guard(n.lock);
    if (!n.loaded)
        loadNames(n);
    const auto &map = colorToName ? n.colorToName : n.nameToColor;
    const auto it = map.constFind(colorToName ? key.toUpper() : key.toLower());
    return it == map.constEnd() ? QString() : *it;
}

QString dropHash(const QString &s)
{
    return s.startsWith(u'#') ? s.mid(1) : s;
}

// ---- system colours ----

std::mutex resolverLock;
std::function<int(int)> systemResolver;

QString hex2(int v)
{
    return QString::number(v, 16).toUpper().rightJustified(2, u'0');
}

// Numbers of CSS text: "." as the decimal mark, whatever the locale.
bool readCssNumber(const QString &s, double &v)
{
    bool ok = false;
    v = QStringView(s).trimmed().toDouble(&ok);
    return ok && std::isfinite(v);
}

// Whole numbers are written without a fraction or exponent, so 1.0 gives "1" and 0.5 gives "0.5".
// The size limit keeps the cast to qint64 in range.
QString cssNumber(double v)
{
    if (v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

// One component of an rgb or hsl list. With percentScales a percentage is taken of 255 and
// truncated: "50%" gives 127.5, hence 127. Without it the same text gives 50. Unreadable text
// counts as 0.
int readComponent(QString piece, bool percentScales)
{
    piece = piece.trimmed();
    if (piece.contains(u'%')) {
        piece.remove(u'%');
        double v = 0;
        if (!readCssNumber(piece, v))
            return 0;
        return percentScales ? int(std::trunc(v * 255.0 / 100.0)) : int(std::trunc(v));
    }
    bool ok = false;
    const int i = piece.toInt(&ok);
    if (ok)
        return i;
    double v = 0;
    return readCssNumber(piece, v) ? int(std::trunc(v)) : 0;
}

} // namespace

// 0x112233 becomes 0x332211. The top byte is dropped, and applying it twice restores the lower
// three bytes.
int SwapRedBlue(int Color)
{
    const quint32 c = quint32(Color);
    return int(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

void SplitColorRGB(int Color, int &R, int &G, int &B)
{
    R = Color & 0xFF;
    G = (Color >> 8) & 0xFF;
    B = (Color >> 16) & 0xFF;
}

// The parts are not masked, so each must be within 0 to 255 or it spills into its neighbours.
int MakeColorRGB(int R, int G, int B)
{
    return R + (G << 8) + (B << 16);
}

// Saturation and lightness are clamped, hue is not: channel() corrects by a single turn only. Full
// saturation at half lightness and hue 0 gives q = 1 and p = 0, so red is 255, green and blue are
// 0, and the result is 0x0000FF.
int HSLToColor(int H, int S, int L)
{
    S = std::clamp(S, 0, kSaturationScale);
    L = std::clamp(L, 0, kLightnessScale);
    const double h = double(H) / kHueScale;
    const double s = double(S) / kSaturationScale;
    const double l = double(L) / kLightnessScale;
    if (s == 0) {
        const int grey = int(std::rint(l * 255));
        return MakeColorRGB(grey, grey, grey);
    }
    const double q = l > 0.5 ? l + s - l * s : l * (1 + s);
    const double p = 2 * l - q;
    auto channel = [&](double t) {
        if (t < 0)
            t += 1;
        else if (t > 1)
            t -= 1;
        double v;
        if (6 * t < 1)
            v = p + (q - p) * 6 * t;
        else if (2 * t < 1)
            v = q;
        else if (3 * t < 2)
            v = p + (q - p) * (2.0 / 3.0 - t) * 6;
        else
            v = p;
        return int(std::rint(v * 255));
    };
    return MakeColorRGB(channel(h + 1.0 / 3.0), channel(h), channel(h - 1.0 / 3.0));
}

// Equal channels leave hue and saturation at 0, which also avoids dividing by a zero difference.
// Pure green has l = 0.5, s = 1 and h = 2 / 6, a third of kHueScale.
void ColorToHSL(int Color, int &H, int &S, int &L)
{
    int ri, gi, bi;
    SplitColorRGB(Color, ri, gi, bi);
    const double r = ri / 255.0, g = gi / 255.0, b = bi / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    double h = 0, s = 0;
    if (mx != mn) {
        const double d = mx - mn;
        s = l >= 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
        if (r == mx)
            h = (g - b) / d;
        else if (g == mx)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        // The sector number becomes a fraction of a turn. Magenta gives -1 / 6 here and is wrapped
        // to 5 / 6.
        h /= 6;
        if (h < 0)
            h += 1;
    }
    H = int(std::rint(h * kHueScale));
    S = int(std::rint(s * kSaturationScale));
    L = int(std::rint(l * kLightnessScale));
}

// Gives kNoColor for empty text or a character that is no hex digit. "#FF8000" is read as 0xFF8000
// and swapped to 0x0080FF, since the integer keeps red lowest.
int HexToColor(const QString &Text)
{
    if (Text.isEmpty() || Text == QLatin1String("#"))
        return kNoColor;
    QString t = Text;
    // Short form: each digit is doubled, "#abc" becoming "aabbcc".
    if (t.size() == 3 || (t.size() == 4 && t.startsWith(u'#'))) {
        const QString digits = dropHash(t);
        t.clear();
        for (const QChar c : digits)
            t += QString(2, c);
    }
    // Digits after the sixth, such as a trailing alpha pair, are ignored.
    t = dropHash(t).left(6);
    if (t.isEmpty())
        return kNoColor;
    uint rgb = 0;
    for (const QChar c : t) {
        const int d = HexDigitValue(c);
        if (d < 0)
            return kNoColor;
        rgb = rgb * 16 + uint(d);
    }
    return SwapRedBlue(int(rgb));
}

QString ColorToHex(int Color)
{
    if (Color == kNoColor)
        return {};
    int r, g, b;
    SplitColorRGB(Color, r, g, b);
    return u'#' + hex2(r) + hex2(g) + hex2(b);
}

void SetSystemColorResolver(std::function<int(int Index)> Resolver)
{
    std::lock_guard<std::mutex> guard(resolverLock);
    systemResolver = std::move(Resolver);
}

QString ColorToHexResolved(int Color)
{
    if (IsSystemColor(Color)) {
        // Copied under the lock but called after its release, so a resolver may itself call
        // SetSystemColorResolver without deadlock.
        std::function<int(int)> resolver;
        {
            std::lock_guard<std::mutex> guard(resolverLock);
            resolver = systemResolver;
        }
        const int index = Color & 0xFF;
        // The program's palette, which the light and dark themes set.
        Color = resolver ? resolver(index) : int(platform::systemColor(index));
    }
    return ColorToHex(Color);
}

// Takes three, six or eight digits, with or without "#". Empty text is refused by the length test.
bool IsHexColor(const QString &Text)
{
    QString t = dropHash(Text);
    if (t.size() == 3) {
        const QString d = t;
        t.clear();
        for (const QChar c : d)
            t += QString(2, c);
    }
    if (t.size() != 6 && t.size() != 8)
        return false;
    return std::all_of(t.begin(), t.end(), [](QChar c) { return HexDigitValue(c) >= 0; });
}

// Colour names are not looked up here, and the function prefixes are matched in lower case.
bool IsColorValue(const QString &Text)
{
    if (IsHexColor(Text))
        return true;
    for (const char *f : {"rgb(", "hsl(", "rgba(", "hsla("}) {
        if (Text.startsWith(QLatin1String(f)))
            return Text.contains(u')');
    }
    return false;
}

// Only forgets the old tables; the new file is read at the next lookup. An empty name selects the
// default path.
void SetColorNamesFile(const QString &FileName)
{
    ColorNames &n = names();
    std::lock_guard<std::mutex> guard(n.lock);
    n.fileName = FileName;
    n.loaded = false;
    n.colorToName.clear();
    n.nameToColor.clear();
    n.names.clear();
}

QStringList CssColorNames()
{
    ColorNames &n = names();
    std::lock_guard<std::mutex> guard(n.lock);
    if (!n.loaded)
        loadNames(n);
    return n.names;
}

QString HexToColorName(const QString &Hex)
{
    return lookup(true, dropHash(Hex)).trimmed();
}

// An unknown name comes back as it was, less a leading "#", so hex text passes through.
QString ColorNameToHex(const QString &Name)
{
    const QString key = dropHash(Name);
    const QString value = lookup(false, key);
    return value.isEmpty() ? key : value;
}

// Alpha stays "1" unless a fourth component is given, and becomes "0" if that one cannot be read.
// Hex ends up empty when the value is no colour.
void ColorValueToHexEx(const QString &Value, QString &Alpha, QString &Hex)
{
    Hex = Value;
    double alpha = 1;
    const QString v = Value.toLower().trimmed();
    const bool isRgb = v.startsWith(QLatin1String("rgb(")) || v.startsWith(QLatin1String("rgba("));
    const bool isHsl = v.startsWith(QLatin1String("hsl(")) || v.startsWith(QLatin1String("hsla("));
    if (isRgb || isHsl) {
        QString body = v;
        const qsizetype open = body.indexOf(u'(');
        body.remove(0, open + 1);
        const qsizetype close = body.indexOf(u')');
        if (close >= 0)
            body.remove(close, 1);
        QStringList pieces = body.split(u',');
        // A trailing comma leaves an empty last piece, which must not count as a component.
        if (!pieces.isEmpty() && pieces.last().trimmed().isEmpty())
            pieces.removeLast();
        if (pieces.size() >= 3) {
            const int a = readComponent(pieces[0], isRgb);
            const int b = readComponent(pieces[1], isRgb);
            const int c = readComponent(pieces[2], isRgb);
            if (pieces.size() >= 4 && !readCssNumber(pieces[3], alpha))
                alpha = 0;
            if (isRgb)
                Hex = u'#' + hex2(std::clamp(a, 0, 255)) + hex2(std::clamp(b, 0, 255)) +
                      hex2(std::clamp(c, 0, 255));
            else
                Hex = ColorToHex(HSLToColor(a, b, c));
        }
    }
    Alpha = cssNumber(alpha);
    // This also strips the "#" added above: "rgb(255, 0, 0)" gives "#FF0000" and then "FF0000",
    // unless the table has an entry for that key.
    Hex = ColorNameToHex(Hex);
    if (!IsHexColor(Hex))
        Hex.clear();
}

QString ColorValueToHex(const QString &Value)
{
    QString alpha, hex;
    ColorValueToHexEx(Value, alpha, hex);
    return hex;
}

// Formats 0 and 1 give hex, which is empty for kNoColor; 2 and 3 give rgb and rgba, 4 and 5 hsl
// and hsla. Other numbers give an empty string. Alpha is inserted as passed and used by 3 and 5
// only.
QString FormatColorValue(int Color, int Format, const QString &Alpha)
{
    int r, g, b;
    SplitColorRGB(Color, r, g, b);
    auto n = [](int v) { return QString::number(v); };
    switch (Format) {
    case 0:
    case 1:
        return ColorToHex(Color);
    case 2:
        return QStringLiteral("rgb(%1, %2, %3)").arg(n(r), n(g), n(b));
    case 3:
        return QStringLiteral("rgba(%1, %2, %3, %4)").arg(n(r), n(g), n(b), Alpha);
    case 4:
    case 5: {
        int h, s, l;
        ColorToHSL(Color, h, s, l);
        if (Format == 4)
            return QStringLiteral("hsl(%1, %2%, %3%)").arg(n(h), n(s), n(l));
        return QStringLiteral("hsla(%1, %2%, %3%, %4)").arg(n(h), n(s), n(l), Alpha);
    }
    default:
        return {};
    }
}

} // namespace foundation
