/*
 * Turns CSS text into plain value structs and back, and builds the HTML pages that preview a
 * shadow or a gradient. Reading is lenient: it starts from defaults, overwrites what it recognises
 * and reports no error. Composing writes one fixed form, so a value may come back in another
 * spelling. Nothing is kept between calls except constant lists built on first use, and positions
 * in several of them double as indexes into the structs. Text that callers supply for a preview
 * page passes through the two escaping helpers first.
 */
#include "webtools/cssbuilders/cssbuildervalues.h"

#include "foundation/colorutils.h"
#include "foundation/proclib.h"
#include "language/langutil_style.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace webtools {

namespace {

// Expects a lower-case word, as ReadTextShadow() passes it, because the keywords are compared
// exactly. A name counts as a colour when ColorNameToHex() returns something other than the word
// itself.
bool readsAsColour(const QString &Word)
{
    // Hex colours need their "#" here: "100" is an offset, not #110000.
    if (Word.startsWith(u'#'))
        return foundation::IsHexColor(Word);
    if (foundation::IsColorValue(Word))
        return true;
    if (Word == QLatin1String("transparent") || Word == QLatin1String("currentcolor"))
        return true;
    // Named colours are colours too: "2px 2px red" must not read "red" as an
    // offset.
    return foundation::ColorNameToHex(Word) != Word;
}

// White leaves the switch and shares the final return, so there is a result on every path.
QString backgroundCss(TShadowBackground Background)
{
    switch (Background) {
    case TShadowBackground::Gray:
        return QStringLiteral("background-color: #DFDFDF; color: #111111;");
    case TShadowBackground::Black:
        return QStringLiteral("background-color: #111111; color: #EEEEEE;");
    case TShadowBackground::White:
        break;
    }
    return QStringLiteral("background-color: #FFFFFF; color: #000000;");
}

// One gradient direction with the spellings that lead to it. ComposeGradient() emits Written;
// AlsoRead names the same run by its starting side, so "top" equals "to bottom". ReadReversed
// holds the opposite run, which ReadGradient() stores as this direction with the two colours
// exchanged.
struct TDirection {
    QString Written;
    QStringList AlsoRead;
    QStringList ReadReversed;
};

// The position in this list is TGradientValue::Type. GradientTypeNames() and the runs in
// GradientTypeImages() follow the same order, so an entry added or moved here must change there
// too.
const QList<TDirection> &directions()
{
    static const QList<TDirection> list = {
        {"to bottom", {"top"}, {"to top", "bottom"}},
        {"to right", {"left"}, {"to left", "right"}},
        {"to bottom right", {"top left"}, {"to top left", "bottom right"}},
        {"to bottom left", {"top right"}, {"to top right", "bottom left"}},
    };
    return list;
}

// The leading number of a value: sign only first, "+" dropped, a bare "."
// gets its "0".
QString leadingNumber(const QString &Value, qsizetype &End, int &Decimals)
{
    // "-.5em" gives "-0.5" with End 3 and Decimals 1. A second dot ends the number, so "1.2.3"
    // gives "1.2". The result can be empty or a lone "-", which is why callers test it with
    // hasDigit().
    QString number;
    Decimals = 0;
    bool dot = false;
    qsizetype i = 0;
    for (; i < Value.size(); ++i) {
        const QChar c = Value[i];
        if ((c == u'+' || c == u'-') && i == 0) {
            if (c == u'-')
                number += c;
        } else if (c == u'.' && !dot) {
            dot = true;
            if (number.isEmpty() || number == QLatin1String("-"))
                number += u'0';
            number += c;
        } else if (c >= u'0' && c <= u'9') {
            number += c;
            if (dot)
                ++Decimals;
        } else {
            break;
        }
    }
    // The first character not taken; it equals the size when the whole value is a number, which
    // WriteParagraph() relies on.
    End = i;
    return number;
}

bool hasDigit(const QString &S)
{
    for (QChar c : S)
        if (c.isDigit())
            return true;
    return false;
}

} // namespace

QString StyleElementText(const QString &Css)
{
    // A CSS escape keeps the character's meaning inside strings and names
    // but can never form "</style".
    QString s = Css;
    // The blank ends the escape. Without it a following hex digit would be read as part of the
    // code: the "a" of "<a" would join "3c" and name another character.
    s.replace(u'<', QStringLiteral("\\3c "));
    return s;
}

QString AttributeText(const QString &Text)
{
    QString s = Text;
    // The ampersand has to go first: the later replacements insert ampersands of their own, which
    // would otherwise be escaped a second time. Single quotes stay as they are, so the result
    // suits double-quoted attributes only.
    s.replace(u'&', QStringLiteral("&amp;"));
    s.replace(u'"', QStringLiteral("&quot;"));
    s.replace(u'<', QStringLiteral("&lt;"));
    s.replace(u'>', QStringLiteral("&gt;"));
    return s;
}

// ---- Text shadow ----

const QList<TTextShadowPreset> &TextShadowPresets()
{
    static const QList<TTextShadowPreset> presets = {
        {"Clear", 0, 0, 0, "#000000", TShadowBackground::White},
        {"Normal", 1, 1, 3, "#888888", TShadowBackground::White},
        {"Outset", 0, 1, 1, "#CCCCCC", TShadowBackground::White},
        {"Pressed", 0, 1, 0, "#FFFFFF", TShadowBackground::Gray},
        {"Cloudy", 0, 0, 7, "#999999", TShadowBackground::White},
    };
    return presets;
}

TTextShadowValue ReadTextShadow(const QString &Code)
{
    // Blank text gives 1, 1, 3 and grey. Text with content starts from 0, 0, 0 and black instead,
    // so parts it leaves out do not pick up the values offered for a new shadow: "2px 4px red" has
    // Blur 0.
    TTextShadowValue v;
    v.ColorText = QStringLiteral("#808080");
    const QString code = Code.trimmed().toLower();
    if (code.isEmpty())
        return v;
    v.X = v.Y = v.Blur = QStringLiteral("0");
    v.ColorText = QStringLiteral("#000000");
    QStringList shadows;
    language::SplitCssValueByCommas(code, shadows);
    v.Replaced = shadows.size() > 1;
    if (shadows.isEmpty())
        return v;
    QStringList words;
    language::SplitCssValueBySpaces(shadows.first().trimmed(), words);
    bool colourSeen = false;
    int field = 0;
    for (const QString &raw : words) {
        const QString word = raw.trimmed();
        if (word.isEmpty())
            continue;
        // The colour may stand before or after the lengths, since it does not advance the field
        // counter.
        if (!colourSeen && readsAsColour(word)) {
            colourSeen = true;
            v.ColorText = word;
            continue;
        }
        QString number = foundation::ExtractDigits(word);
        // A word that yields no number still fills its position as 0, so the words after it keep
        // their places.
        if (number.isEmpty() || number == QLatin1String("-"))
            number = QStringLiteral("0");
        // Numbers are assigned by position; a fourth one is counted but stored nowhere.
        if (field == 0)
            v.X = number;
        else if (field == 1)
            v.Y = number;
        else if (field == 2)
            v.Blur = number;
        ++field;
    }
    return v;
}

QString ComposeTextShadow(const TTextShadowValue &Value)
{
    const QString code = Value.X + QStringLiteral("px ") + Value.Y + QStringLiteral("px ") +
                         Value.Blur + QStringLiteral("px ") + Value.ColorText;
    // With no colour text the joined string ends in a blank, which the trim removes.
    return code.trimmed();
}

QString TextShadowPreviewPage(const QString &Code, const QString &Css, bool Bold,
                              TShadowBackground Background)
{
    QString extra = Bold ? QStringLiteral("font-weight: bold;") : QString();
    extra += backgroundCss(Background);
    // Bold and the background precede Css in the body rule, so a later declaration of the same
    // property in Css wins. Margin and padding carry !important to hold against ordinary
    // declarations there.
    const QString style =
        QStringLiteral("html{background-color: #FFFFFF;} body {margin: 15px !important; padding: "
                       "5px !important; font-family: sans-serif;") +
        extra + Css + QStringLiteral("} p {margin: 7px 0px !important}");
    // The shadow goes into the body's style attribute, which outranks an ordinary text-shadow from
    // Css, and the paragraphs inherit it.
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>") +
           StyleElementText(style) + QStringLiteral("</style></head><body style=\"") +
           AttributeText(QStringLiteral("text-align: center; text-shadow: ") + Code) +
           QStringLiteral("\"><div>"
                          "<p style=\"font-size: 14px\">Brown fox jumps over a lazy dog</p>"
                          "<p style=\"font-size: 18px\">Grey cat wears a hat</p>"
                          "<p style=\"font-size: 34px\">Sky is blue</p>"
                          "</div></body></html>");
}

// ---- Gradient ----

QStringList GradientTypeNames()
{
    return {"Vertical", "Horizontal", "Diagonal 1", "Diagonal 2"};
}

QList<QPixmap> GradientTypeImages()
{
    const TGradientValue colours;
    // Where each type starts and ends, in a 32 x 16 picture: to bottom, to
    // right, to bottom right, to bottom left.
    const QLineF runs[] = {{16, 0, 16, 16}, {0, 8, 32, 8}, {0, 0, 32, 16}, {32, 0, 0, 16}};
    QList<QPixmap> images;
    for (const QLineF &run : runs) {
        QPixmap picture(32, 16);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        QLinearGradient gradient(run.p1(), run.p2());
        gradient.setColorAt(0, QColor(colours.Color1));
        gradient.setColorAt(1, QColor(colours.Color2));
        painter.fillRect(picture.rect(), gradient);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        // A one pixel outline reaches one pixel past the rectangle's width and height. Shrinking
        // 32 x 16 to 31 x 15 keeps the right and bottom edges inside the picture.
        painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
        images << picture;
    }
    return images;
}

TGradientValue ReadGradient(const QString &Code)
{
    TGradientValue v;
    QString code = Code.toLower();
    if (code.trimmed().isEmpty())
        return v;
    // Set for any text that is not blank, even if nothing below can read it: "url(a.png)" reports
    // a replacement and keeps the default type and colours.
    v.Replaced = true;
    const QString function = QStringLiteral("linear-gradient");
    // This also finds the name inside a prefixed one such as "-webkit-linear-gradient". Text
    // before it is dropped.
    const qsizetype at = code.indexOf(function);
    if (at >= 0) {
        code = code.mid(at + function.size()).trimmed();
        if (code.startsWith(u'(')) {
            // Looks for the parenthesis that closes the function, not the first one: in "(to left,
            // rgba(1,2,3,.5), red)" the depth runs 1, 2, 1, 0.
            int depth = 0;
            qsizetype close = -1;
            for (qsizetype i = 0; i < code.size(); ++i) {
                if (code[i] == u'(')
                    ++depth;
                else if (code[i] == u')' && --depth == 0) {
                    close = i;
                    break;
                }
            }
            // Takes the text between the two parentheses, or everything after the opening one if
            // it is not closed.
            code = close > 0 ? code.mid(1, close - 1) : code.mid(1);
        }
    }
    QStringList parts;
    language::SplitCssValueByCommas(code, parts);
    // A direction and two colours are needed; "red, blue" alone has two parts and keeps the
    // defaults.
    if (parts.size() < 3)
        return v;
    const QString first = parts[0].trimmed().toLower();
    bool reversed = false;
    // A direction that is not listed, such as "45deg", leaves Type at 0 and the colours in their
    // order.
    for (int i = 0; i < directions().size(); ++i) {
        const TDirection &d = directions()[i];
        if (first == d.Written || d.AlsoRead.contains(first)) {
            v.Type = i;
            reversed = false;
        } else if (d.ReadReversed.contains(first)) {
            v.Type = i;
            reversed = true;
        }
    }
    auto colour = [](const QString &Part, QString &Into) {
        QStringList words;
        language::SplitCssValueBySpaces(Part.trimmed(), words);
        if (words.isEmpty())
            return;
        // Only the first word counts, so "red 20%" gives "red" without its stop position. A word
        // that is no colour leaves the default in place.
        const QString word = words.first().trimmed();
        if (foundation::IsColorValue(foundation::ColorValueToHex(word)))
            Into = word;
    };
    colour(parts[1], v.Color1);
    colour(parts[2], v.Color2);
    // "to top, red, blue" becomes "to bottom" with blue first, which paints the same picture.
    if (reversed)
        std::swap(v.Color1, v.Color2);
    return v;
}

QString ComposeGradient(const TGradientValue &Value)
{
    // Keeps the list index valid: with four directions, -1 becomes 0 and 9 becomes 3.
    const int type = std::clamp(Value.Type, 0, int(directions().size()) - 1);
    return QStringLiteral("linear-gradient(") + directions()[type].Written + QStringLiteral(", ") +
           Value.Color1 + QStringLiteral(", ") + Value.Color2 + QStringLiteral(")");
}

QString GradientPreviewPage(const QString &Code)
{
    // A checkerboard under the gradient shows where it is transparent.
    const QString board = QStringLiteral(
        "background-color: #FFFFFF; background-image: "
        "linear-gradient(45deg, #BFBFBF 25%, transparent 25%), "
        "linear-gradient(-45deg, #BFBFBF 25%, transparent 25%), "
        "linear-gradient(45deg, transparent 75%, #BFBFBF 75%), "
        "linear-gradient(-45deg, transparent 75%, #BFBFBF 75%); "
        "background-size: 20px 20px; background-position: 0 0, 0 10px, 10px -10px, -10px 0px; "
        "padding: 0; margin: 0; height: 100%;");
    // The body's min-height is measured against the 100% height of the html element; without that
    // the empty body would collapse. As html has a background of its own, the body paints the
    // gradient itself, above the board.
    return QStringLiteral("<!DOCTYPE html><html style=\"") + board +
           QStringLiteral("\"><head><meta charset=\"utf-8\"></head><body style=\"") +
           AttributeText(QStringLiteral("background-image: ") + Code +
                         QStringLiteral("; padding: 0; margin: 0; min-height: 100%;")) +
           QStringLiteral("\"></body></html>");
}

// ---- Number ----

TNumberParts SplitNumberValue(const QString &Value)
{
    // "1.50em" gives "1.50", "em" and 2 decimals, "12." gives "12", and "auto" gives "0" with
    // "auto" as its unit.
    TNumberParts p;
    qsizetype end = 0;
    p.Number = leadingNumber(Value, end, p.Decimals);
    if (!hasDigit(p.Number))
        p.Number = QStringLiteral("0");
    else if (p.Number.endsWith(u'.'))
        p.Number.chop(1);
    p.Unit = Value.mid(end).trimmed();
    return p;
}

void NumberStepFor(double Value, double &Step, int &Decimals)
{
    // By the magnitude: a negative value steps like its positive twin.
    const long long hundredths = std::llabs(static_cast<long long>(std::trunc(Value * 100)));
    // 2.5 has the fraction 50, no single hundredths, so it steps by 0.1; 1.25 has 25 and steps by
    // 0.01; 3 has 0 and steps by 1.
    const long long fraction = hundredths % 100;
    if (fraction < 1) {
        Step = 1;
        Decimals = 0;
    } else if (fraction % 10 < 1) {
        Step = 0.1;
        Decimals = 1;
    } else {
        Step = 0.01;
        Decimals = 2;
    }
}

void NumberStepForDecimals(int Decimals, double &Step, int &DecimalPlaces)
{
    // Goes by the digits as typed, not by magnitude: "1.50" has two decimals and steps by 0.01,
    // where NumberStepFor(1.5) gives 0.1.
    if (Decimals == 0) {
        // A whole number shows as one.
        Step = 1;
        DecimalPlaces = 0;
    } else if (Decimals == 1) {
        Step = 0.1;
        DecimalPlaces = 1;
    } else {
        Step = 0.01;
        DecimalPlaces = 2;
    }
}

int UnitIndex(const QStringList &Units, const QString &Unit, bool MatchUnit)
{
    if (Unit.isEmpty())
        return Units.isEmpty() ? -1 : 0;
    if (!MatchUnit)
        return -1;
    // Only Unit is lower-cased, so entries of Units must be lower case to be found.
    const int i = int(Units.indexOf(Unit.toLower()));
    if (i >= 0)
        return i;
    // An unknown unit selects the second entry, or the first if it is the only one.
    return Units.size() > 1 ? 1 : (Units.isEmpty() ? -1 : 0);
}

// ---- Paragraph ----

const QStringList &ParagraphNumberNames()
{
    // The order gives Numbers[i] and Units[i] their meaning. The list must keep six entries, the
    // size of those arrays and the count of the loop in WriteParagraph().
    static const QStringList names = {"margin-left",   "margin-right", "margin-top",
                                      "margin-bottom", "word-spacing", "text-indent"};
    return names;
}

TParagraphValues ReadParagraph(const QStringList &Lines)
{
    TParagraphValues v;
    for (const QString &line : Lines) {
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines without "=" and lines with nothing before it.
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (name == QLatin1String("text-align")) {
            v.TextAlign = value;
        } else if (name == QLatin1String("line-height")) {
            v.LineHeight = value;
        } else if (const int i = int(ParagraphNumberNames().indexOf(name)); i >= 0) {
            qsizetype end = 0;
            int decimals = 0;
            const QString number = leadingNumber(value, end, decimals);
            const QString unit = value.mid(end).trimmed();
            bool plainUnit = true;
            // "2px 3px" leaves "px 3px" as its unit; the blank and the digit fail this test, so
            // the text is kept whole.
            for (QChar c : unit)
                plainUnit = plainUnit && (c.isLetter() || c == u'%');
            if (hasDigit(number) && plainUnit) {
                v.Numbers[i] = number;
                // A bare number keeps the unit already there, "px" by default: "margin-left=5" is
                // written back as "margin-left=5px".
                if (!unit.isEmpty())
                    v.Units[i] = unit;
            } else {
                // "auto", "inherit", calc(): kept whole, so that OK without a
                // change writes them back as they were.
                v.Numbers[i] = value;
                v.Units[i].clear();
            }
        }
    }
    return v;
}

QStringList WriteParagraph(const TParagraphValues &Values)
{
    // Empty fields get their line too, as "margin-left=", so the result has eight lines in a fixed
    // order.
    QStringList lines;
    lines << QStringLiteral("text-align=") + Values.TextAlign.trimmed();
    for (int i = 0; i < 6; ++i) {
        const QString number = Values.Numbers[i].trimmed();
        qsizetype end = 0;
        int decimals = 0;
        // The unit is added only if the whole text is a number: "10" with "px" gives "10px", while
        // "auto" is written alone.
        const bool numeric = hasDigit(leadingNumber(number, end, decimals)) && end == number.size();
        const QString unit = number.isEmpty() || !numeric ? QString() : Values.Units[i].trimmed();
        lines << ParagraphNumberNames()[i] + u'=' + number + unit;
    }
    lines << QStringLiteral("line-height=") + Values.LineHeight.trimmed();
    return lines;
}

// ---- Media query ----

const QList<TMediaTypeInfo> &MediaTypes()
{
    static const QList<TMediaTypeInfo> types = {
        {"all", "Suitable for all devices."},
        {"braille", "Intended for braille tactile feedback devices."},
        {"embossed", "Intended for paged braille printers."},
        {"handheld", "Intended for handheld devices (typically small screen, monochrome, limited "
                     "bandwidth)."},
        {"print", "Intended for paged, opaque material and for documents viewed on screen in "
                  "print preview mode."},
        {"projection", "Intended for projected presentations, for example projectors or print to "
                       "transparencies."},
        {"screen", "Intended primarily for color computer screens."},
        {"speech", "Intended for speech synthesizers."},
        {"tty", "Intended for media using a fixed-pitch character grid, such as teletypes, "
                "terminals, or portable devices with limited display capabilities. Authors "
                "should not use pixel units with the \"tty\" media type."},
        {"tv", "Intended for television-type devices (low resolution, color, "
               "limited-scrollability screens, sound available)."},
    };
    return types;
}

QString ComposeMediaQuery(const TMediaQueryValues &Values)
{
    QString q = Values.Types.join(QStringLiteral(", "));
    // "screen" with MaxWidth 800 and MinWidth 400 gives "screen and (max-width:800px) and
    // (min-width: 400px)". Blank fields add nothing, and without types the first condition opens
    // the query with no "and".
    auto add = [&q](const QString &Field, const QString &Before, const QString &After) {
        const QString value = Field.trimmed();
        if (value.isEmpty())
            return;
        if (!q.isEmpty())
            q += QStringLiteral(" and ");
        q += Before + value + After;
    };
    add(Values.MaxWidth, QStringLiteral("(max-width:"), QStringLiteral("px)"));
    add(Values.MinWidth, QStringLiteral("(min-width: "), QStringLiteral("px)"));
    add(Values.MaxDeviceWidth, QStringLiteral("(max-device-width: "), QStringLiteral("px)"));
    add(Values.MinDeviceWidth, QStringLiteral("(min-device-width: "), QStringLiteral("px)"));
    add(Values.Orientation, QStringLiteral("(orientation: "), QStringLiteral(")"));
    return q;
}

} // namespace webtools
