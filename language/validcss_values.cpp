// The CSS value grammar: one declaration's value checked token by token
// against the type words and keywords a profile allows for the property.

#include "language/validcss.h"
#include "language/validcss_run.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace language {

namespace {

// Past the end reads as NUL, which the blank set holds: a token that ends
// with the text ends "at a blank".
inline QChar valueChar(const QString &s, int i)
{
    // i is a 1-based position, as in the rest of the grammar. An index outside the text, 0
    // included, gives NUL, so callers can look one or two characters ahead without a bounds check
    // of their own.
    return (i >= 1 && i <= s.size()) ? s.at(i - 1) : QChar(0);
}

// NUL is tested apart from the set, so the end of the text counts as a blank whichever set the
// caller passes, including the one that holds "/" for the font property.
inline bool isSetBlank(const TCharSet &blanks, QChar c)
{
    return c.unicode() == 0 || blanks.has(c);
}

// ASCII digits only. QChar::isDigit() would also take the digits of other scripts, which CSS
// numbers do not allow.
inline bool isValueDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Gives the first position at or after p that holds no blank, or size + 1 when only blanks are
// left. A p already past the end comes back unchanged; p must be at least 1.
int skipBlanks(const QString &s, int p, const TCharSet &blanks)
{
    while (p <= s.size() && isSetBlank(blanks, s.at(p - 1)))
        ++p;
    return p;
}

// Cuts the piece that starts at from and ends before the first blank or stop character. stop
// receives the position of that character, or size + 1 at the end of the text. With "10px,2", from
// 3 and stops ",;/" the result is "px" and stop is 5.
QString upTo(const QString &s, int from, const QString &stops, const TCharSet &blanks, int &stop)
{
    int p = from;
    while (p <= s.size()) {
        const QChar c = s.at(p - 1);
        if (isSetBlank(blanks, c) || stops.contains(c))
            break;
        ++p;
    }
    stop = p;
    return s.mid(from - 1, p - from);
}

// Position just after the ")" that closes the "(" at open (1-based), quoted
// strings skipped; 0 when unbalanced.
int matchParen(const QString &s, int open)
{
    int depth = 0;
    for (int p = open; p <= s.size(); ++p) {
        const QChar c = s.at(p - 1);
        if (c == u'"' || c == u'\'') {
            int q = p;
            // An unclosed string makes the whole bracket count as unbalanced, because a ")" inside
            // it cannot be told from a real one.
            if (!SkipQuotedString(s, q, c))
                return 0;
            // q lies just after the closing quote; one is taken off because the loop's ++p adds it
            // again.
            p = q - 1;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth == 0)
                return p + 1;
        }
    }
    return 0;
}

// The names are lower case and end in "()" because CheckCssKeyword builds exactly that form from
// the text in front of the first "(". A name entered without the brackets would match only as a
// plain word. The set is built on first use, which C++ makes safe across threads.
const QSet<QString> &gradientFunctions()
{
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const char *f :
             {"linear-gradient()", "-moz-linear-gradient()", "-webkit-linear-gradient()",
              "-o-linear-gradient()", "-ms-linear-gradient()", "-webkit-gradient()",
              "-moz-gradient()", "radial-gradient()", "-webkit-radial-gradient()",
              "-moz-radial-gradient()", "-o-radial-gradient()", "-ms-radial-gradient()",
              // Today's image functions.
              "repeating-linear-gradient()", "repeating-radial-gradient()", "conic-gradient()",
              "repeating-conic-gradient()", "-webkit-repeating-linear-gradient()",
              "-webkit-repeating-radial-gradient()", "image-set()", "-webkit-image-set()",
              "cross-fade()", "element()", "image()", "paint()"})
            s.insert(QLatin1String(f));
        return s;
    }();
    return set;
}

// Math functions stand for any numeric value; their content is computed by
// the browser, so it is not checked here.
const QSet<QString> &mathFunctions()
{
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const char *f :
             {"calc()",  "-webkit-calc()", "-moz-calc()", "min()",  "max()",  "clamp()",
              "round()", "mod()",          "rem()",       "abs()",  "sign()", "sin()",
              "cos()",   "tan()",          "asin()",      "acos()", "atan()", "atan2()",
              "pow()",   "sqrt()",         "hypot()",     "log()",  "exp()",  "progress()"})
            s.insert(QLatin1String(f));
        return s;
    }();
    return set;
}

// Colour functions accepted by name alone. CheckCssColor hands them to CheckCssKeyword, which
// steps to the closing bracket without looking at the arguments, unlike rgb() and hsl(), whose
// components are read one by one.
const QSet<QString> &otherColorFunctions()
{
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const char *f : {"hwb()", "lab()", "lch()", "oklab()", "oklch()", "color()",
                              "color-mix()", "light-dark()", "device-cmyk()", "contrast-color()"})
            s.insert(QLatin1String(f));
        return s;
    }();
    return set;
}

// Colour keywords that are no named colour: transparent, currentcolor and
// the system colours.
const QSet<QString> &systemColors()
{
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const char *c : {"transparent",
                              "currentcolor",
                              "canvas",
                              "canvastext",
                              "linktext",
                              "visitedtext",
                              "activetext",
                              "buttonface",
                              "buttontext",
                              "buttonborder",
                              "field",
                              "fieldtext",
                              "highlight",
                              "highlighttext",
                              "selecteditem",
                              "selecteditemtext",
                              "mark",
                              "marktext",
                              "graytext",
                              "accentcolor",
                              "accentcolortext",
                              "activeborder",
                              "activecaption",
                              "appworkspace",
                              "background",
                              "buttonhighlight",
                              "buttonshadow",
                              "captiontext",
                              "inactiveborder",
                              "inactivecaption",
                              "inactivecaptiontext",
                              "infobackground",
                              "infotext",
                              "menu",
                              "menutext",
                              "scrollbar",
                              "threeddarkshadow",
                              "threedface",
                              "threedhighlight",
                              "threedlightshadow",
                              "threedshadow",
                              "window",
                              "windowframe",
                              "windowtext",
                              "-webkit-focus-ring-color",
                              "-webkit-link",
                              "-moz-buttontext",
                              "-moz-field",
                              "-moz-fieldtext"})
            s.insert(QLatin1String(c));
        return s;
    }();
    return set;
}

// The type words that share CheckCssNumber. checkValueToken goes through them in this order, tries
// those the property lists and keeps the furthest end position reached.
const QString kNumericTypes[] = {
    QStringLiteral("<number>"),     QStringLiteral("<integer>"),   QStringLiteral("<length>"),
    QStringLiteral("<percentage>"), QStringLiteral("<angle>"),     QStringLiteral("<flex>"),
    QStringLiteral("<frequency>"),  QStringLiteral("<time>"),      QStringLiteral("<semitones>"),
    QStringLiteral("<decibel>"),    QStringLiteral("<resolution>")};

// CSS numbers always use "." whatever the user's locale.
bool parseCssDouble(const QString &text, double &value)
{
    bool ok = false;
    // A leading "+" is cut off before the conversion, so "+1.5" is read as "1.5". When the text is
    // no number, ok turns false and value becomes 0.
    value = QLocale::c().toDouble(text.startsWith(u'+') ? text.mid(1) : text, &ok);
    return ok;
}

} // namespace

// Contains each word of kNumericTypes and the words checkValueToken tests by name. A type word
// added to either of those places has to be added here as well, so that the set goes on matching
// what the value check reads.
const QSet<QString> &CssTypeWords()
{
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const char *w :
             {"<mixed>", "<number>", "<integer>", "<length>", "<percentage>", "<angle>", "<flex>",
              "<frequency>", "<time>", "<semitones>", "<decibel>", "<resolution>", "<color>",
              "<url>", "<imageurl>", "<gradient>", "<text-shadow>", "<box-shadow>", "<slash>",
              "<multiple-values>", "<font>", "<string>", "<ident>", "<bracketed-ident>"})
            s.insert(QLatin1String(w));
        return s;
    }();
    return set;
}

// --- building blocks ------------------------------------------------------------

bool CheckCssNumber(const QString &text, const QString &signs, QString &number, const QString &kind,
                    const QString &units, bool integerOnly, bool freeFollow, int &endPos,
                    const TCharSet &blanks)
{
    // "px|em" becomes " px em ", with a blank on both sides of each unit. The search for " em "
    // then finds whole units only, so a mere part of a unit such as "e" does not match.
    const QString unitList =
        QLatin1Char(' ') + QString(units).replace(u'|', u' ') + QLatin1Char(' ');
    bool ok = true;
    int i = 1;
    if (!signs.isEmpty() && !text.isEmpty() && signs.contains(text.at(0)))
        i = 2;
    const int digitsStart = i;
    // A whole number has to start with a digit right after its optional sign, so ".5" is turned
    // down here before the decimal branch is reached.
    if (integerOnly && !isValueDigit(valueChar(text, i)))
        ok = false;
    while (isValueDigit(valueChar(text, i)))
        ++i;
    bool hasDigits = i > digitsStart;
    if (valueChar(text, i) == u'.') {
        ok = ok && !integerOnly;
        ++i;
        // A digit must follow the point: "5." is no number, while ".5" is one. The ++i below steps
        // over the digit just tested.
        if (!isValueDigit(valueChar(text, i)))
            ok = false;
        ++i;
        while (isValueDigit(valueChar(text, i)))
            ++i;
        hasDigits = true;
    }
    if (!hasDigits)
        ok = false;
    // An exponent ("1e-05"), as minifiers write small numbers. "1em" is a unit.
    if (ok && !integerOnly && (valueChar(text, i) == u'e' || valueChar(text, i) == u'E')) {
        int j = i + 1;
        if (valueChar(text, j) == u'+' || valueChar(text, j) == u'-')
            ++j;
        if (isValueDigit(valueChar(text, j))) {
            while (isValueDigit(valueChar(text, j)))
                ++j;
            i = j;
        }
    }
    if (!ok)
        return false;
    // The number keeps its sign and exponent but not its unit. It is already written when a unit
    // check below fails, so callers may use it only after a true result.
    number = text.left(i - 1);
    // Only an unsigned ".5" gets its zero and becomes "0.5"; "-.5" starts with the sign and stays
    // as written.
    if (number.startsWith(u'.'))
        number.prepend(u'0');

    // A "/" ends a number as a blank does: "16/9", "center/.4rem", "1/-1".
    int stop;
    const QString unit = upTo(text, i, QStringLiteral(",;/"), blanks, stop);
    // If a unit follows directly, j equals i; if a blank follows, unit is empty and j moves on to
    // the next token. Either way j + unit.size() is the end: "10px 5" has i = j = 3 and ends at 5,
    // "0 5" has i = 2, j = 3 and ends at 3.
    const int j = skipBlanks(text, i, blanks);
    auto unitAllowed = [&] {
        return unitList.contains(QLatin1Char(' ') + unit + QLatin1Char(' '), Qt::CaseInsensitive);
    };
    int end = 0;
    // A plain number must be followed by a blank, ";" or "/", or by a comma with or without blanks
    // before it. That keeps "5px" from passing as the number 5. freeFollow lifts the condition.
    if (kind == QLatin1String("<number>") || kind == QLatin1String("<integer>")) {
        if (!(isSetBlank(blanks, valueChar(text, i)) || valueChar(text, i) == u';' || valueChar(text, i) == u'/' ||
              valueChar(text, j) == u',' || freeFollow))
            return false;
        end = j;
    } else if (kind == QLatin1String("<length>")) {
        const QString written = text.left(i - 1);
        // These four spellings of zero may stand without a unit. A unit that is written must still
        // be an allowed one, so "0px" can pass but "0foo" does not.
        if (written == QLatin1String("0") || written == QLatin1String("+0") ||
            written == QLatin1String("-0") || written == QLatin1String("0.0")) {
            if (unit.isEmpty() || unitAllowed())
                end = std::max(2, j + int(unit.size()));
            else
                return false;
        } else {
            // Any other length needs a unit from the list. When the caller passes an empty list
            // the test turns round: the bare number is accepted and a number with a unit is not.
            if (unit.isEmpty() ? !units.isEmpty() : !unitAllowed())
                return false;
            end = j + unit.size();
        }
    } else if (kind == QLatin1String("<percentage>")) {
        if (valueChar(text, i) != u'%')
            return false;
        const int after = skipBlanks(text, i + 1, blanks);
        // "%" ends its token, so minified values run the next number on:
        // "-200%0", "10%-5%".
        const QChar next = valueChar(text, i + 1);
        // A sign or point counts as the start of the next number only when a digit comes after it,
        // or a point after a sign. So "10%-5%" and "10%-.5em" split after the "%", while "10%-x"
        // is rejected.
        const bool numberFollows =
            isValueDigit(next) ||
            ((next == u'+' || next == u'-' || next == u'.') &&
             (isValueDigit(valueChar(text, i + 2)) || (next != u'.' && valueChar(text, i + 2) == u'.')));
        if (!(isSetBlank(blanks, next) || next == u'/' || valueChar(text, after) == u',' || numberFollows ||
              freeFollow))
            return false;
        end = after;
    } else {
        // The test for an empty unit is needed because an empty unit list turns into two blanks,
        // which an empty unit would match.
        if (!unitAllowed() || unit.isEmpty())
            return false;
        end = j + unit.size();
    }
    // The building blocks share one end position and push it forward on success, so when several
    // kinds fit the same token the longest reading wins. This function leaves it alone on failure.
    endPos = std::max(endPos, end);
    return true;
}

// Both limits are inclusive. Text that does not fit an int makes toInt fail, so an overflowing
// number is out of range and does not wrap round.
bool IsIntegerInRange(int min, int max, const QString &text)
{
    bool ok = false;
    const int v = (text.startsWith(u'+') ? text.mid(1) : text).toInt(&ok);
    return ok && v >= min && v <= max;
}

// The limits are inclusive and come as max, then min, the reverse of IsIntegerInRange. Swapping
// them would make nearly every value fail without a compiler error.
bool IsFloatInRange(const QString &text, double max, double min)
{
    double v;
    return parseCssDouble(text, v) && v >= min && v <= max;
}

namespace {

// One numeric component of a colour function at p: sign, digits, decimals,
// exponent, then a unit or "%". Returns the position after it, 0 when none.
int readComponent(const QString &text, int p, QString &number, QString &unit)
{
    int q = p;
    if (valueChar(text, q) == u'+' || valueChar(text, q) == u'-')
        ++q;
    const int digits = q;
    while (isValueDigit(valueChar(text, q)))
        ++q;
    bool any = q > digits;
    // A point is taken only with a digit behind it. In "1." the number ends before the point,
    // which is left for the caller to reject.
    if (valueChar(text, q) == u'.' && isValueDigit(valueChar(text, q + 1))) {
        q += 2;
        while (isValueDigit(valueChar(text, q)))
            ++q;
        any = true;
    }
    if (!any)
        return 0;
    // The "e" belongs to the number only if a digit, or a sign and a digit, follows. Otherwise it
    // stays and is read as the start of a unit.
    if ((valueChar(text, q) == u'e' || valueChar(text, q) == u'E') &&
        (isValueDigit(valueChar(text, q + 1)) ||
         ((valueChar(text, q + 1) == u'-' || valueChar(text, q + 1) == u'+') && isValueDigit(valueChar(text, q + 2))))) {
        q += 2;
        while (isValueDigit(valueChar(text, q)))
            ++q;
    }
    number = text.mid(p - 1, q - p);
    const int u0 = q;
    if (valueChar(text, q) == u'%')
        ++q;
    else
        while (valueChar(text, q).isLetter())
            ++q;
    // number and unit are handed out apart, the unit in lower case: "50%" gives "50" and "%",
    // "120DEG" gives "120" and "deg". The returned position is the one after the unit.
    unit = text.mid(u0 - 1, q - u0).toLower();
    return q;
}

// Colour functions in both the comma form "rgb(1, 2, 3)" and today's space
// form "rgb(1 2 3 / 50%)". Components of one kind; ranges are warned.
bool checkColorFunction(int offset, const QString &text, int &endPos, TVldtnMsgs &range, bool hsl,
                        bool withAlpha)
{
    const int saved = endPos;
    // indexOf counts from 0, so 2 is added to reach the 1-based position after the bracket: in
    // "rgb(1" the "(" has index 3 and the first component starts at 5. The text must contain a
    // "(".
    int p = text.indexOf(u'(') + 2;
    // Records only the place of an out-of-range component; the caller picks the message text.
    // offset is the document position of the text's first character, so with offset 100 a
    // component at p = 5 is marked at 104.
    auto addRange = [&](int start, int len) {
        TVldtnMsg m;
        m.Start = offset + start - 1;
        m.Length = len;
        m.MsgType = msgWarning;
        range << m;
    };
    // Both kinds of failure reject the colour and differ only in endPos. A hard one, for a
    // component that cannot be read or has a wrong unit, clears it to 0; a soft one gives back the
    // value it had on entry.
    auto fail = [&](bool hard) {
        endPos = hard ? 0 : saved;
        return false;
    };
    static const QSet<QString> angleUnits = {QString(), QStringLiteral("deg"),
                                             QStringLiteral("grad"), QStringLiteral("rad"),
                                             QStringLiteral("turn")};
    bool commas = false;
    QString kind;
    for (int c = 0; c < 3; ++c) {
        p = skipBlanks(text, p, cssBlanks);
        QString number, unit;
        int q = 0;
        // Once the comma form is recognised, "none" is no longer taken here. It then goes to
        // readComponent, which finds no digits and makes the function fail.
        if (text.mid(p - 1, 4).toLower() == QLatin1String("none") && !commas) {
            q = p + 4;
        } else {
            q = readComponent(text, p, number, unit);
            if (!q)
                return fail(true);
            const bool pct = unit == QLatin1String("%");
            if (hsl && c == 0) {
                if (!angleUnits.contains(unit))
                    return fail(true);
            } else if (!pct && !unit.isEmpty()) {
                return fail(true);
            }
            if (!hsl) {
                // The comma form keeps all three of one kind.
                if (c == 0)
                    kind = unit;
                else if (commas && unit != kind)
                    return fail(false);
            } else if (c > 0 && commas && !pct) {
                return fail(false);
            }
            double v = 0;
            parseCssDouble(number, v);
            // Leaving the range adds a warning but does not reject the colour: "rgb(300 0 0)"
            // passes with a mark of length 3. A hue is compared with 0 to 360 only when it is in
            // degrees or has no unit; hues in grad, rad and turn are not limited.
            bool inRange = true;
            if (hsl)
                inRange = c == 0
                              ? (unit.isEmpty() || unit == QLatin1String("deg") ? v >= 0 && v <= 360
                                                                                : true)
                              : v >= 0 && v <= 100;
            else
                inRange = v >= 0 && v <= (pct ? 100 : 255);
            if (!inRange)
                addRange(p, number.size());
        }
        p = skipBlanks(text, q, cssBlanks);
        // The character after the first component settles which form is in use, and the later
        // components are held to it. The first one is therefore read before the form is known.
        if (c == 0)
            commas = valueChar(text, p) == u',';
        // Only the two commas between the three components are taken here. A third comma
        // introduces the alpha value and is handled after the loop.
        if (commas && c < 2) {
            if (valueChar(text, p) != u',')
                return fail(false);
            ++p;
        }
    }
    p = skipBlanks(text, p, cssBlanks);
    bool alpha = false;
    // rgb() and rgba() (hsl() and hsla()) are one function today: both
    // take an optional alpha.
    Q_UNUSED(withAlpha);
    // The alpha separator has to match the form: "," after commas, "/" after blanks. In "rgb(1, 2,
    // 3 / 50%)" the slash is not taken, and the test for ")" below then fails.
    if ((commas && valueChar(text, p) == u',') || (!commas && valueChar(text, p) == u'/')) {
        alpha = true;
        ++p;
    }
    if (alpha) {
        p = skipBlanks(text, p, cssBlanks);
        QString number, unit;
        int q;
        if (text.mid(p - 1, 4).toLower() == QLatin1String("none")) {
            q = p + 4;
        } else {
            q = readComponent(text, p, number, unit);
            if (!q || !(unit.isEmpty() || unit == QLatin1String("%")))
                return fail(true);
            // Alpha runs from 0 to 1 as a number and from 0 to 100 as a percentage. Values outside
            // give a warning and the colour stays valid.
            if (!IsFloatInRange(number, unit.isEmpty() ? 1 : 100, 0))
                addRange(p, number.size());
        }
        p = skipBlanks(text, q, cssBlanks);
    }
    if (valueChar(text, p) != u')')
        return fail(false);
    endPos = std::max(endPos, p + 1);
    return true;
}

} // namespace

bool CheckRgbColor(int offset, const QString &text, int &endPos, TVldtnMsgs &rangeMessages,
                   bool withAlpha)
{
    return checkColorFunction(offset, text, endPos, rangeMessages, false, withAlpha);
}

bool CheckHslColor(int offset, const QString &text, int &endPos, TVldtnMsgs &rangeMessages,
                   bool withAlpha)
{
    return checkColorFunction(offset, text, endPos, rangeMessages, true, withAlpha);
}

// Tries a name, then a hex colour, then the relative syntax, then the four older functions, and
// last the functions known by name only. The text is expected in lower case: the name look-up
// lowers its token, but the hex digits and function names are compared as they stand.
bool CheckCssColor(int offset, const QString &text, int &endPos, TVldtnMsgs &rangeMessages,
                   const QHash<QString, QString> *colourNames, const TCharSet &blanks)
{
    int stop;
    const QString token = upTo(text, 1, QStringLiteral(","), blanks, stop).toLower();
    // A name whose table entry is empty counts as unknown. The system colours are accepted even
    // when the caller passes no table.
    if ((colourNames && !colourNames->value(token).isEmpty()) || systemColors().contains(token)) {
        endPos = std::max(endPos, int(token.size()) + 1);
        return true;
    }
    if (token.startsWith(u'#')) {
        int p = 2;
        while (p <= text.size()) {
            const QChar c = text.at(p - 1);
            if (isValueDigit(c) || (c >= u'a' && c <= u'f'))
                ++p;
            else
                break;
        }
        // Hex digits must run up to a blank, a comma, a semicolon, a ")" or the end of the text.
        // "#12g" stops at the "g" and is rejected here.
        if (p <= text.size() && !isSetBlank(blanks, text.at(p - 1)) && text.at(p - 1) != u',' &&
            text.at(p - 1) != u';' && text.at(p - 1) != u')')
            return false;
        // 3, 4, 6 or 8 digits: the four-digit form (#rgba) is today's CSS.
        const int digits = p - 2;
        if (digits == 3 || digits == 4 || digits == 6 || digits == 8) {
            endPos = std::max(endPos, p);
            return true;
        }
        return false;
    }
    // The relative syntax ("rgb(from var(--c) r g b / 50%)") computes its
    // channels from another colour: the browser's to check, as for oklch().
    static const QSet<QString> legacyFunctions{QStringLiteral("rgb()"), QStringLiteral("rgba()"),
                                               QStringLiteral("hsl()"), QStringLiteral("hsla()")};
    const int open = int(text.indexOf(u'('));
    // open is also the length of the function's name, so only names of three or four letters get
    // as far as the set. The set's entries end in "()", which is why a ")" is added to the text up
    // to the bracket.
    if (open > 2 && open < 5 && legacyFunctions.contains(text.left(open + 1) + u')')) {
        const int q = skipBlanks(text, open + 2, blanks);
        // "from" must stand as a word of its own, hence the blank after it. Without that test a
        // longer word beginning with these letters would be taken for the relative syntax.
        if (text.mid(q - 1, 4) == QLatin1String("from") && isSetBlank(blanks, valueChar(text, q + 4))) {
            int e = 0;
            if (CheckCssKeyword(text, e, legacyFunctions)) {
                endPos = std::max(endPos, e);
                return true;
            }
        }
    }
    if (text.startsWith(QLatin1String("rgb(")))
        return CheckRgbColor(offset, text, endPos, rangeMessages, false);
    if (text.startsWith(QLatin1String("hsl(")))
        return CheckHslColor(offset, text, endPos, rangeMessages, false);
    if (text.startsWith(QLatin1String("rgba(")))
        return CheckRgbColor(offset, text, endPos, rangeMessages, true);
    if (text.startsWith(QLatin1String("hsla(")))
        return CheckHslColor(offset, text, endPos, rangeMessages, true);
    int e = 0;
    // CheckCssKeyword accepts the CSS-wide words with any set, so "inherit" and "unset" come out
    // of this call as valid colours too.
    if (CheckCssKeyword(text, e, otherColorFunctions())) {
        endPos = std::max(endPos, e);
        return true;
    }
    return false;
}

bool CheckCssUrl(const QString &text, int &endPos, int &modeAndEnd)
{
    // Read the mode first: on success the same variable is overwritten with the end position. A
    // caller that tests several texts must set it again before each call.
    const bool strict = modeAndEnd == 1;
    int p;
    if (text.startsWith(QLatin1String("url("))) {
        p = 5;
    } else if (text.startsWith(QLatin1String("url"))) {
        // Blanks between "url" and the bracket are allowed in both modes. Any other character
        // there, as in "urls(", ends the check.
        p = skipBlanks(text, 4, cssBlanks);
        if (valueChar(text, p) != u'(')
            return false;
        ++p;
    } else {
        return false;
    }
    // Strict mode allows one blank after the bracket but not two. NUL is excluded because a
    // position past the end counts as a blank in isSetBlank, though no blank is written there.
    if (strict && isSetBlank(cssBlanks, valueChar(text, p)) && valueChar(text, p) != QChar(0) &&
        isSetBlank(cssBlanks, valueChar(text, p + 1)) && valueChar(text, p + 1) != QChar(0))
        return false;
    p = skipBlanks(text, p, cssBlanks);
    const QChar c = valueChar(text, p);
    if (c == u'"' || c == u'\'') {
        if (!SkipQuotedString(text, p, c))
            return false;
        if (valueChar(text, p) != u')') {
            if (strict && isSetBlank(cssBlanks, valueChar(text, p)) &&
                valueChar(text, skipBlanks(text, p, cssBlanks)) != u')')
                return false;
            p = skipBlanks(text, p, cssBlanks);
        }
        if (valueChar(text, p) != u')')
            return false;
        ++p;
    } else {
        for (;;) {
            const int start = p;
            // An unquoted address runs up to a blank, quote, bracket or brace. Reaching the end of
            // the text instead means the closing bracket is missing.
            while (p <= text.size() && !QStringLiteral(" \t\r\n\f\"'(){}").contains(text.at(p - 1)))
                ++p;
            if (p > text.size())
                return false;
            const QChar s = text.at(p - 1);
            if (s == u')' && valueChar(text, p - 1) != u'\\') {
                ++p;
                break;
            }
            // A backslash in front of the stop character makes it part of the address, so it is
            // stepped over and the look goes on. The comparison with start requires the backslash
            // to lie in the stretch just read.
            if (valueChar(text, p - 1) == u'\\' && p - 1 >= start) {
                ++p;
                continue;
            }
            // Blanks before the closing bracket are fine in both modes. Blanks inside the address,
            // as in "url(a b)", fail in strict mode and are skipped in the lenient one.
            if (isSetBlank(cssBlanks, s)) {
                const int q = skipBlanks(text, p, cssBlanks);
                if (valueChar(text, q) == u')') {
                    p = q + 1;
                    break;
                }
                if (strict)
                    return false;
                p = q;
                continue;
            }
            return false;
        }
    }
    endPos = std::max(endPos, p);
    modeAndEnd = p;
    return true;
}

// Expects lower-case text and matches its first word with the set. A function is looked up as its
// name plus "()" and taken up to its closing bracket with the arguments unread: for "calc(1px +
// 2px)" the look-up is "calc()" and endPos becomes 16.
bool CheckCssKeyword(const QString &text, int &endPos, const QSet<QString> &allowed)
{
    int stop;
    const QString word = upTo(text, 1, QStringLiteral(",;/"), cssBlanks, stop);
    const int paren = text.indexOf(u'(');
    // A function: only when the "(" belongs to the first word.
    if (paren >= 0 && paren < word.size()) {
        const QString head = text.left(paren + 1) + QLatin1Char(')');
        const int close = matchParen(text, paren + 1);
        // Without a closing bracket the function is taken to run to the end of the text, so
        // nothing of it is left over to be read as further tokens.
        const int end = close ? close : text.size() + 1;
        if (!allowed.contains(head))
            return false;
        endPos = std::max(endPos, end);
        return true;
    }
    const QString w = word.trimmed();
    // The CSS-wide words are valid for whatever set the caller passes, so profiles need not list
    // them. This also holds for callers that only look for functions.
    if (allowed.contains(w) || w == QLatin1String("inherit") || w == QLatin1String("initial") ||
        w == QLatin1String("unset") || w == QLatin1String("revert") ||
        w == QLatin1String("revert-layer")) {
        endPos = std::max(endPos, int(w.size()) + 1);
        return true;
    }
    if (text.startsWith(u'!')) {
        // Blanks may stand between "!" and "important", and only blanks may follow before the end
        // or a ";". endPos is put on that ";" or past the end.
        int p = skipBlanks(text, 2, cssBlanks);
        if (text.mid(p - 1, 9) == QLatin1String("important")) {
            p = skipBlanks(text, p + 9, cssBlanks);
            if (p > text.size() || text.at(p - 1) == u';') {
                endPos = std::max(endPos, p);
                return true;
            }
        }
    }
    return false;
}

// A family list holding a generic family is taken whole, up to a following
// "!important": today's lists name emoji fonts after the generic family
// ("system-ui, sans-serif, \"Apple Color Emoji\""). A quoted name counts as
// written ("'sans-serif'").
bool CheckFontFamily(const QString &text, int &endPos)
{
    static const QSet<QString> generic = {
        QStringLiteral("serif"),        QStringLiteral("sans-serif"),
        QStringLiteral("cursive"),      QStringLiteral("fantasy"),
        QStringLiteral("monospace"),    QStringLiteral("system-ui"),
        QStringLiteral("ui-serif"),     QStringLiteral("ui-sans-serif"),
        QStringLiteral("ui-monospace"), QStringLiteral("ui-rounded"),
        QStringLiteral("math"),         QStringLiteral("emoji"),
        QStringLiteral("fangsong")};
    const int n = int(text.size());
    // Each token of a value is checked against the rest of the value: a list that names no
    // generic family within its first characters is taken for none (a real list is a few
    // dozen names), so a value of thousands of tokens is not read whole again for each.
    constexpr int kLookChars = 1024;
    // Most tokens of a long value name no generic family near them: a plain search of the
    // window settles those without walking it name by name. A quoted name may run past the
    // window, so a window holding a quote is walked.
    const QStringView window = QStringView(text).left(std::min(n, kLookChars));
    if (!window.contains(u'"') && !window.contains(u'\'')) {
        // This is a plain substring search, so a hit proves nothing: "mathilda" contains "math". A
        // hit only sends the text on to the walk below, which compares whole names.
        const bool named = std::any_of(generic.cbegin(), generic.cend(), [&](const QString &g) {
            return window.contains(g, Qt::CaseInsensitive);
        });
        if (!named)
            return false;
    }
    bool found = false;
    int p = 1;
    int listEnd = n + 1;
    while (p <= n) {
        // The limit holds only while no generic family has been found. After that the list is read
        // to its end, however long, because endPos must cover all of it.
        if (!found && p > kLookChars)
            return false;
        p = skipBlanks(text, p, cssBlanks);
        if (p > n)
            break;
        const QChar c = text.at(p - 1);
        if (c == u'!') {
            listEnd = p;
            break;
        }
        QString name;
        if (c == u'"' || c == u'\'') {
            int q = p;
            if (!SkipQuotedString(text, q, c))
                return false; // left to the string check, which reports it
            // p is the 1-based position of the opening quote and so the 0-based index of the first
            // character inside. For "'serif'" p is 1 and q is 8, which gives mid(1, 5) and the
            // name without its quotes.
            name = text.mid(p, q - p - 2);
            p = q;
        } else {
            // The words of an unquoted name; only a name of one short word can be a generic
            // family, so the others are not copied out.
            int words = 0, first = 0, firstLen = 0;
            while (p <= n && text.at(p - 1) != u',' && text.at(p - 1) != u'!') {
                if (!found && p > kLookChars)
                    return false;
                const int from = p;
                while (p <= n && !isSetBlank(cssBlanks, text.at(p - 1)) && text.at(p - 1) != u',' &&
                       (found || p <= kLookChars))
                    ++p;
                // Only the place of the first word is kept, and words counts the rest. "Times New
                // Roman" counts 3, leaves name empty and so cannot match.
                if (p > from && words++ == 0) {
                    first = from;
                    firstLen = p - from;
                }
                p = skipBlanks(text, p, cssBlanks);
            }
            // The longest generic name in the set, "ui-sans-serif", has 13 characters. A longer
            // one than 16 added to the set would need this limit raised, or its unquoted form
            // would not be found.
            if (words == 1 && firstLen <= 16)
                name = text.mid(first - 1, firstLen);
        }
        found = found || generic.contains(name.trimmed().toLower());
        p = skipBlanks(text, p, cssBlanks);
        if (valueChar(text, p) == u',')
            ++p;
    }
    if (!found)
        return false;
    endPos = std::max(endPos, listEnd);
    return true;
}

// The return value says only that the text begins with "rect(". A malformed rectangle also returns
// true, but with closed still false, and the caller uses that pair to report it. "rect(1px 2px)"
// ends this way, since ")" follows the second length.
bool CheckRectValue(const QString &lengthUnits, const QString &text, int &endPos, bool &closed)
{
    closed = false;
    if (!text.startsWith(QLatin1String("rect(")))
        return false;
    const int saved = endPos;
    int p = 6;
    // Components are separated by a comma, or by blanks alone as in the
    // old comma-less form "rect(1px 1px 1px 1px)".
    auto separator = [&] {
        const int before = p;
        p = skipBlanks(text, p, cssBlanks);
        if (valueChar(text, p) == u',') {
            p = skipBlanks(text, p + 1, cssBlanks);
            return true;
        }
        // Without a comma at least one blank must have been skipped, and the list must not end
        // here while components are still due.
        return p > before && valueChar(text, p) != u')';
    };
    for (int c = 1; c <= 4; ++c) {
        p = skipBlanks(text, p, cssBlanks);
        if (text.mid(p - 1, 4) == QLatin1String("auto")) {
            p += 4;
            if (c < 4 && !separator()) {
                endPos = saved;
                return true;
            }
            continue;
        }
        QString rest = text.mid(p - 1);
        rest.replace(u',', u';');
        // A ")" right after the last length closes the list; read it as
        // a separator so "4px)" keeps its unit.
        if (c == 4) {
            const int close = rest.indexOf(u')');
            if (close >= 0)
                rest[close] = u' ';
        }
        QString number;
        // This end position is not used: CheckCssNumber may also have skipped the blanks after a
        // bare 0, and separator() needs to see those blanks to accept the comma-less form.
        int e = 0;
        if (!CheckCssNumber(rest, QStringLiteral("+-"), number, QStringLiteral("<length>"),
                            lengthUnits, false, c < 4, e)) {
            endPos = saved;
            return true;
        }
        // Step over the component itself; the separator comes next.
        while (p <= text.size() && !isSetBlank(cssBlanks, text.at(p - 1)) && text.at(p - 1) != u',' &&
               text.at(p - 1) != u')')
            ++p;
        if (c < 4 && !separator()) {
            endPos = saved;
            return true;
        }
    }
    p = skipBlanks(text, p, cssBlanks);
    if (valueChar(text, p) == u')') {
        closed = true;
        ++p;
    }
    endPos = std::max(endPos, p);
    return true;
}

// Comments are overwritten with blanks and not cut out, so the characters after them keep their
// positions and messages still point to the right place. A comment start inside a quoted string is
// left alone.
QString StripCssComments(const QString &text)
{
    if (!text.contains(QLatin1String("/*")))
        return text;
    QString out = text;
    const int n = text.size();
    int p = 0;
    while (p < n) {
        const QChar c = text.at(p);
        if (c == u'"' || c == u'\'') {
            // p counts from 0 in this function while SkipQuotedString counts from 1, hence the one
            // added before the call and taken off after it. With an unclosed string p becomes n
            // and the loop ends.
            int q = p + 1;
            SkipQuotedString(text, q, c);
            p = q - 1;
            continue;
        }
        if (c == u'/' && p + 1 < n && text.at(p + 1) == u'*') {
            int e = text.indexOf(QLatin1String("*/"), p + 2);
            // An unclosed comment reaches to the end of the text, as CSS parsers read it.
            e = e < 0 ? n : e + 2;
            for (int k = p; k < e; ++k)
                out[k] = u' ';
            p = e;
            continue;
        }
        ++p;
    }
    return out;
}

// pos must be on the opening quote and ends up just after the closing one. A backslash hides the
// character after it, so an escaped quote does not end the string. Line breaks do not end it
// either.
bool SkipQuotedString(const QString &text, int &pos, QChar quote)
{
    int p = pos + 1;
    while (p <= text.size()) {
        const QChar c = text.at(p - 1);
        if (c == u'\\') {
            p += 2;
            continue;
        }
        if (c == quote) {
            pos = p + 1;
            return true;
        }
        ++p;
    }
    pos = text.size() + 1;
    return false;
}

int CssEntryEnd(const QString &text, int pos)
{
    const int n = text.size();
    int depth = 0;
    int p = pos;
    while (p <= n) {
        const QChar c = text.at(p - 1);
        if (c == u'\\') {
            p += 2;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            // The result can be ignored here: an unclosed string puts p past the end, the loop
            // stops and the entry runs to the end of the text.
            SkipQuotedString(text, p, c);
            continue;
        }
        if (c == u'/' && valueChar(text, p + 1) == u'*') {
            const int e = text.indexOf(QLatin1String("*/"), p + 1);
            p = e < 0 ? n + 1 : e + 3;
            continue;
        }
        if (c == u'(' || c == u'[')
            ++depth;
        else if ((c == u')' || c == u']') && depth > 0)
            --depth;
        else if (c == u'{' || c == u'}' || (c == u';' && depth == 0))
            return p;
        ++p;
    }
    return n + 1;
}

// The first character is taken untested, as it is meant to be the "@". The name ends at the first
// character that is no letter, digit, "-" or "_", so "@media(width > 1px)" gives "@media". An
// empty prelude gives an empty name.
QString CssAtKeyword(const QString &prelude)
{
    int i = 1;
    while (i < prelude.size() &&
           (prelude.at(i).isLetterOrNumber() || prelude.at(i) == u'-' || prelude.at(i) == u'_'))
        ++i;
    return prelude.left(i).toLower();
}

// Compares exactly, so the keyword must come as CssAtKeyword returns it: lower case and with its
// "@". For other at-rules, such as "@font-face", the result is false.
bool IsCssGroupAtKeyword(const QString &keyword)
{
    static const QSet<QString> groups = {QStringLiteral("@media"),
                                         QStringLiteral("@supports"),
                                         QStringLiteral("@document"),
                                         QStringLiteral("@-moz-document"),
                                         QStringLiteral("@layer"),
                                         QStringLiteral("@container"),
                                         QStringLiteral("@starting-style"),
                                         QStringLiteral("@keyframes"),
                                         QStringLiteral("@-webkit-keyframes"),
                                         QStringLiteral("@-moz-keyframes"),
                                         QStringLiteral("@-o-keyframes"),
                                         QStringLiteral("@-ms-keyframes")};
    return groups.contains(keyword);
}

bool IsCssIdentifier(const QString &text, bool allowLeadingDash)
{
    if (text.isEmpty())
        return false;
    auto letter = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c.unicode() > 127;
    };
    int i = 0;
    QChar c = text.at(0);
    // One leading dash is allowed on request, if a letter or "_" follows. "-x" passes, but "-1"
    // and "--x" do not; the counter properties depend on this to tell a negative number from a
    // name.
    if (c == u'-' && allowLeadingDash) {
        if (text.size() < 2 || !(letter(text.at(1)) || text.at(1) == u'_'))
            return false;
        i = 2;
    } else if (letter(c) || c == u'_') {
        i = 1;
    } else {
        return false;
    }
    for (; i < text.size(); ++i) {
        c = text.at(i);
        if (!(letter(c) || isValueDigit(c) || c == u'-' || c == u'_' || c == u'\\'))
            return false;
    }
    return true;
}

bool IsCustomPropertyName(const QString &text)
{
    // "--" alone is reserved; after it, name characters, escapes and any
    // non-ASCII character.
    if (text.size() < 3 || !text.startsWith(QLatin1String("--")))
        return false;
    for (int i = 2; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\') {
            // The escaped character is skipped whatever it is. A backslash at the very end escapes
            // nothing and makes the name invalid.
            if (++i >= text.size())
                return false;
            continue;
        }
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isValueDigit(c) || c == u'-' ||
              c == u'_' || c.unicode() > 127))
            return false;
    }
    return true;
}

// --- the run's value checks ----------------------------------------------------------

void CssValidationRun::validatePropertyValue(const QString &property, const QString &value,
                                             int endPos)
{
    const QString prop = property.toLower();
    const CssProfile::Property &types = profile_.propertyTypes(prop);
    // The checks below compare in lower case, and comments have become blanks, so a value made up
    // of a comment alone counts as empty.
    QString v = StripCssComments(value).toLower();
    // endPos lies just after the value, so the start follows from the length: a value of 10
    // characters with endPos 50 starts at 40.
    const int valueStart = endPos - value.size();

    // "!important" ends any value; keep positions by blanking it.
    {
        int bang = v.lastIndexOf(u'!');
        if (bang >= 0) {
            const QString tail = v.mid(bang + 1).trimmed();
            if (tail == QLatin1String("important")) {
                for (int k = bang; k < v.size(); ++k)
                    v[k] = u' ';
                if (v.trimmed().isEmpty()) {
                    // "color: !important" still lacks a value.
                    addMessage(false, valueStart, 0, cssmsg::ceEmptyValue, property, QString());
                    return;
                }
            }
        }
    }
    // A value built from custom properties is only known to the browser.
    if (v.contains(QLatin1String("var(")) || v.contains(QLatin1String("env(")))
        return;

    // For "font" a "/" is made to count as a blank, so "12px/1.5" falls into two tokens. The set
    // belongs to the run and not to this call, so it must be put back before the function is left.
    const TCharSet savedBlanks = blanks;
    bool slash = false;
    if (prop == QLatin1String("font")) {
        const QString t = v.trimmed();
        // With "/" among the blanks the token check can no longer see a misplaced one. A leading,
        // doubled or trailing slash is noted here and reported after the loop, if the tokens gave
        // no message of their own.
        slash = t.startsWith(u'/') || t.contains(QLatin1String("//")) || t.endsWith(u'/');
        blanks.add("/");
    }
    TCSSVldtnRslt *res = current();
    const int count = res ? res->Messages.size() : 0;
    bool reported = false;
    int i = 0;
    QString rest = v;
    while (cont && !QStringView(rest).trimmed().isEmpty() && i <= maxTokens_) {
        // rest loses characters only at its front, so its end stays at endPos and the subtraction
        // gives the document position of what is left. With endPos 50 and 10 characters left that
        // is 40. The token limit also ends the loop if a call takes nothing off.
        checkValueToken(i, reported, types, v, valueStart, rest, property, endPos - rest.size());
        ++i;
    }
    blanks = savedBlanks;
    if (!cont)
        return;
    // No pass through the loop means that the value held nothing but blanks and comments.
    if (i == 0) {
        addMessage(false, valueStart, 0, cssmsg::ceEmptyValue, property, QString());
    } else if (i < maxTokens_) {
        // Fetched anew because res points into a list: if the list changed while the tokens were
        // checked, the old pointer could be stale.
        res = current();
        if (slash && res && res->Messages.size() == count)
            addMessage(false, valueStart, value.size(), cssmsg::ceSlashAbused, property, QString());
    } else {
        addFatal(1, maxTokens_, cssmsg::ceInternal, QString());
    }
}

// Takes one token off the front of rest. Each type check the property allows may push end, the
// 1-based position after the token in r, further on; keywords, font names, strings and identifiers
// are tried only if none of them accepted it. The last part takes a following comma or reports the
// rejected token, then shortens rest. The caller goes by rest and the messages, not by the result.
bool CssValidationRun::checkValueToken(int index, bool &reported, const CssProfile::Property &types,
                                       const QString &whole, int wholeStart, QString &rest,
                                       const QString &property, int offset)
{
    const QString prop = property.toLower();
    int lead = 0;
    while (lead < rest.size() && isSetBlank(blanks, rest.at(lead)))
        ++lead;
    // The size before the leading blanks are removed; the counter properties use it to mark the
    // whole remaining value.
    const qsizetype restSize = rest.size();
    // Taken off the front in place (the text's start moves on, nothing is copied): a value of
    // thousands of tokens was copied again for each.
    rest.remove(0, lead);
    // r is another name for rest, not a copy. rest must therefore stay untouched until the last
    // use of r, which is why the token is removed at the very end.
    const QString &r = rest;
    const int at0 = offset + lead; // document position of r's first character
    int end = 0;
    bool ok = false;
    const CssError *err = nullptr;
    QString number;

    for (const QString &k : kNumericTypes) {
        if (!types.has(k))
            continue;
        const bool intOnly = k == QLatin1String("<frequency>") ||
                             k == QLatin1String("<resolution>") || k == QLatin1String("<integer>");
        // Frequencies and resolutions take a plus sign but no minus, so "-96dpi" is no resolution.
        const QString signs =
            (k == QLatin1String("<frequency>") || k == QLatin1String("<resolution>"))
                ? QStringLiteral("+")
                : QStringLiteral("+-");
        const QString units = k == QLatin1String("<integer>") ? QString() : profile_.units.value(k);
        // The call stands to the left of "|| ok" so that it runs even when an earlier kind has
        // matched. Put the other way round, a later kind could not push end further.
        ok = CheckCssNumber(r, signs, number,
                            k == QLatin1String("<integer>") ? QStringLiteral("<number>") : k, units,
                            intOnly, false, end, blanks) ||
             ok;
        // A math function stands for any number of these kinds.
        if (!ok)
            ok = CheckCssKeyword(r, end, mathFunctions());
    }
    if (types.has(QStringLiteral("<color>"))) {
        // Range warnings are gathered apart and passed on only when the colour is accepted. A
        // colour that fails half-way through would otherwise leave warnings beside the message for
        // the rejected token.
        TVldtnMsgs range;
        if (CheckCssColor(at0, r, end, range, &colours_, blanks)) {
            for (const TVldtnMsg &m : range)
                addMessage(false, m.Start, m.Length, cssmsg::ceValueRange, property, QString());
            ok = true;
        }
    }
    if (types.has(QStringLiteral("<url>")) || types.has(QStringLiteral("<imageurl>"))) {
        // 1 asks for the strict reading. The variable holds the end position afterwards, which is
        // not needed because end has it as well.
        int mode = 1;
        ok = CheckCssUrl(r, end, mode) || ok;
    }
    if (types.has(QStringLiteral("<imageurl>")) || types.has(QStringLiteral("<gradient>")))
        ok = CheckCssKeyword(r, end, gradientFunctions()) || ok;
    const bool box = types.has(QStringLiteral("<box-shadow>"));
    if (box || types.has(QStringLiteral("<text-shadow>"))) {
        if (box && r.startsWith(QLatin1String("inset"))) {
            // 6 is the position after the five letters of "inset"; 5 does the same for "none"
            // below.
            end = std::max(end, 6);
            ok = true;
        }
        if (r.startsWith(QLatin1String("none"))) {
            end = std::max(end, 5);
            ok = true;
        }
        TVldtnMsgs range;
        ok = ok || CheckCssColor(at0, r, end, range, &colours_, blanks);
        if (!ok)
            ok = CheckCssNumber(r, QStringLiteral("+-"), number, QStringLiteral("<length>"),
                                profile_.units.value(QStringLiteral("<length>")), false, false, end,
                                blanks) ||
                 CheckCssKeyword(r, end, mathFunctions());
    }
    if (types.has(QStringLiteral("<slash>")) && !ok && r.startsWith(u'/')) {
        int p = 1;
        while (valueChar(r, p) == u'/')
            ++p;
        // A slash needs a token before it, hence index >= 1, and something other than blanks after
        // it. Otherwise err selects the message used when the token is reported below.
        if (index >= 1 && !r.mid(p - 1).trimmed().isEmpty()) {
            end = std::max(end, p);
            ok = true;
        } else {
            err = &cssmsg::ceSlashAbused;
        }
    }
    if (types.has(QStringLiteral("<multiple-values>")) && !ok && r.startsWith(u',')) {
        int p = 1;
        while (valueChar(r, p) == u',')
            ++p;
        if (index >= 1 && !r.mid(p - 1).trimmed().isEmpty()) {
            end = std::max(end, p);
            ok = true;
        } else {
            err = &cssmsg::ceCommaAbused;
        }
    }
    if (prop == QLatin1String("content")) {
        // counter(name[, style]) and counters(name, "sep"[, style]).
        int p = 1;
        const bool counters = r.startsWith(QLatin1String("counters("));
        if (counters || r.startsWith(QLatin1String("counter("))) {
            // The position after the opening bracket: "counters(" has 9 characters, "counter(" has
            // 8.
            p = counters ? 10 : 9;
            p = skipBlanks(r, p, cssBlanks);
            int stop;
            const QString name = upTo(r, p, QStringLiteral("\"')"), cssBlanks, stop);
            QString n2 = name;
            // A comma is no stop character for upTo, so it comes along with the name. It is cut
            // off and stop is moved back onto it for the tests below: in "counter(item, decimal)"
            // the piece is "item," and stop goes from 14 to 13.
            if (n2.endsWith(u','))
                n2.chop(1), --stop;
            bool good = IsCssIdentifier(n2, false);
            p = skipBlanks(r, stop, cssBlanks);
            if (good && counters) {
                // counters() must have a comma and a quoted separator after the name.
                // SkipQuotedString runs only if a quote is really there, and it moves p past the
                // string.
                good = valueChar(r, p) == u',';
                p = skipBlanks(r, p + 1, cssBlanks);
                good = good && (valueChar(r, p) == u'"' || valueChar(r, p) == u'\'') &&
                       SkipQuotedString(r, p, valueChar(r, p));
                p = skipBlanks(r, p, cssBlanks);
            }
            if (good && valueChar(r, p) == u',') {
                p = skipBlanks(r, p + 1, cssBlanks);
                int e = 0;
                const QString styleWord = upTo(r, p, QStringLiteral(")"), cssBlanks, stop);
                const CssProfile::Property &ls =
                    profile_.propertyTypes(QStringLiteral("list-style-type"));
                // Besides the list-style-type keywords any identifier is accepted, since a style
                // sheet can define counter styles of its own.
                good = ls.has(styleWord) || IsCssIdentifier(styleWord, true);
                Q_UNUSED(e);
                p = skipBlanks(r, stop, cssBlanks);
            }
            if (good && valueChar(r, p) == u')') {
                end = std::max(end, p + 1);
                ok = true;
            }
        }
    }
    if (prop == QLatin1String("counter-reset") || prop == QLatin1String("counter-increment") ||
        prop == QLatin1String("counter-set")) {
        // The whole value is read here: names, each optionally followed by an integer.
        end = std::max(end, int(r.size()) + 1);
        int p = 1;
        bool problem = false;
        // A number is valid only directly after a name. "a 1 b" passes; in "a 1 2" the 1 clears
        // the flag, so the 2 is a problem.
        bool afterIdent = false;
        p = skipBlanks(r, p, cssBlanks);
        while (p <= r.size()) {
            int stop;
            const QString w = upTo(r, p, QString(), cssBlanks, stop);
            QString num;
            int e = 0;
            if (IsCssIdentifier(w, true)) {
                afterIdent = true;
            } else if (afterIdent &&
                       CheckCssNumber(w, QStringLiteral("+-"), num, QStringLiteral("<number>"),
                                      QString(), true, false, e)) {
                afterIdent = false;
            } else {
                problem = true;
                break;
            }
            p = skipBlanks(r, stop, cssBlanks);
        }
        if (problem)
            addMessage(false, offset, int(restSize), cssmsg::ceIntegersOnly, property, QString());
        // Set even after a problem: the message above covers the whole value, and a rejection
        // would report the same text again.
        ok = true;
    }
    if (prop == QLatin1String("unicode-range")) {
        static const QRegularExpression range(
            QStringLiteral("^u\\+[0-9a-f?]{1,6}(-[0-9a-f]{1,6})?"));
        const QRegularExpressionMatch m = range.match(r);
        if (m.hasMatch()) {
            // The length of the match plus one is the position after it: "u+0025-00ff" has 11
            // characters, so end is 12. A comma after the range is taken further down, and the
            // next range is a token of its own.
            end = std::max(end, int(m.capturedLength()) + 1);
            ok = true;
        }
    }
    if (prop == QLatin1String("clip")) {
        bool closed = false;
        const bool rect =
            CheckRectValue(profile_.units.value(QStringLiteral("<length>")), r, end, closed);
        ok = ok || rect;
        if (rect && !closed) {
            // A malformed rectangle is reported once and the rest of the value is skipped with it,
            // so its components do not come up again as rejected tokens.
            end = r.size() + 1;
            addMessage(false, at0, r.trimmed().size(), cssmsg::ceInvalidValue, property,
                       r.trimmed());
        }
    }
    bool accepted = ok || CheckCssKeyword(r, end, types.typeSet);
    if (!accepted && types.has(QStringLiteral("<font>")))
        accepted = CheckFontFamily(r, end);
    if (!accepted && types.has(QStringLiteral("<string>")) &&
        (r.startsWith(u'"') || r.startsWith(u'\''))) {
        int p = 1;
        // A missing closing quote is reported by skipQuoted, and the function is left with rest
        // still holding the token.
        if (!skipQuoted(r, p, at0))
            return false;
        // The closing quote must end the token; a string with other text directly attached to it
        // is not accepted.
        if (isSetBlank(blanks, valueChar(r, p)) || valueChar(r, p) == u',' || valueChar(r, p) == u')') {
            end = std::max(end, p);
            accepted = true;
        }
    }
    const bool ident = types.has(QStringLiteral("<ident>"));
    const bool bracketed = types.has(QStringLiteral("<bracketed-ident>"));
    if (!accepted && (ident || bracketed)) {
        int p = 1;
        while (p <= r.size()) {
            const QChar c = r.at(p - 1);
            if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isValueDigit(c) || c == u'-' ||
                c == u'_' || c.unicode() > 240 || (bracketed && (c == u'[' || c == u']'))) {
                ++p;
            } else if (c == u'\\' && p < r.size()) {
                p += 2;
            } else {
                break;
            }
        }
        if (p > 1) {
            end = std::max(end, p);
            accepted = true;
        }
    }
    if (!accepted) {
        // Drops any position the failed checks left behind, so that the rejected token is measured
        // from its own first character.
        end = 1;
        // Functional notation nobody declared: warn that it went unchecked.
        int p = 1;
        while (p <= r.size() &&
               (r.at(p - 1).isLetter() || r.at(p - 1) == u'-' || r.at(p - 1) == u'_'))
            ++p;
        if (p > 1 && valueChar(r, p) == u'(') {
            // Only a function with balanced brackets is let through with the warning. An
            // unbalanced one stays rejected and is reported like any other token.
            const int close = matchParen(r, p);
            if (close) {
                addMessage(false, at0, r.trimmed().size(), cssmsg::ceFunctionNotValidated,
                           QString(), r.trimmed());
                end = close;
                accepted = true;
            }
        }
    }
    if (!cont)
        return false;

    // end can still be 0 here, for example after a hard failure in a colour function, and
    // skipBlanks needs a position of at least 1.
    int p = skipBlanks(r, std::max(end, 1), blanks);
    if (accepted && valueChar(r, p) == u',') {
        // One comma after an accepted token is taken together with it. If nothing follows, the
        // token is rejected after all: in "red," end is 4, the comma is the last character, and
        // ceCommaAbused is reported for "red".
        ++p;
        if (QStringView(r).mid(p - 1).trimmed().isEmpty() && !err) {
            accepted = false;
            err = &cssmsg::ceCommaAbused;
        }
        p = skipBlanks(r, p, blanks);
    }
    if (accepted) {
        // An accepted token ends a run of rejected ones, so the next error starts a message of its
        // own.
        reported = false;
        end = p;
    } else {
        // The rejected token.
        int q = std::max(end, 1);
        // A rejected string is stepped over as a whole; cut at its first blank, it would leave a
        // piece without an opening quote for the next call.
        if (valueChar(r, q) == u'"' || valueChar(r, q) == u'\'') {
            if (!skipQuoted(r, q, at0))
                return false;
        } else {
            while (q <= r.size() && !isSetBlank(blanks, r.at(q - 1)) && r.at(q - 1) != u',')
                ++q;
        }
        // The message covers the token up to here. q goes on past blanks and one comma, so that
        // the next call starts at the next token.
        const int tokenEnd = q;
        q = skipBlanks(r, q, blanks);
        if (valueChar(r, q) == u',')
            q = skipBlanks(r, q + 1, blanks);
        const QString token = r.mid(0, tokenEnd - 1).trimmed();
        const bool fontProp = prop == QLatin1String("font") || prop == QLatin1String("font-family");
        // The font properties get the generic-family message whatever went wrong, even when err is
        // set.
        const CssError &msg = fontProp ? cssmsg::ceGenericFamily
                              : err    ? *err
                                       : cssmsg::ceInvalidValue;
        TCSSVldtnRslt *res = current();
        // Rejected tokens in a row share one message: the last one is replaced by one that reaches
        // from its start to the end of this token. With the last start at 40, this token at 50 and
        // tokenEnd 4, the length is 50 + 4 - 1 - 40 = 13, which covers 40 to 52.
        if (reported && res && !res->Messages.isEmpty()) {
            const TVldtnMsg &last = res->Messages.last();
            const int len = at0 + tokenEnd - 1 - last.Start;
            const QString y = whole.mid(last.Start - wholeStart, len).trimmed();
            addMessage(true, last.Start, len, msg, property, y);
        } else {
            addMessage(false, at0, tokenEnd - 1, msg, property, token);
        }
        reported = true;
        end = q;
    }
    // r shrinks together with rest here, so neither r nor a position in it may be used after this.
    if (end > 1)
        rest.remove(0, end - 1);
    return accepted;
}

// docStart is the document position of the text's first character. The message marks the opening
// quote alone, since the place where the string should have ended is not known.
bool CssValidationRun::skipQuoted(const QString &text, int &pos, int docStart)
{
    const int open = pos;
    if (SkipQuotedString(text, pos, text.at(pos - 1)))
        return true;
    addFatal(docStart + open - 1, 1, cssmsg::ceMissingQuote, QString());
    return false;
}

} // namespace language
