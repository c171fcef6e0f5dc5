/*
 * Adds the missing standard and vendor-prefixed forms of properties, values and gradient functions
 * to a style sheet and removes obsolete declarations. The prefix file is read into Tables, the
 * sheet is parsed, and for each rule a RuleWork gathers edits from its declarations, then from its
 * gradients. The steps for one rule run in a fixed order, since later ones read the gradients,
 * transformations and edits that earlier ones left. Edits carry 1-based positions in the untouched
 * sheet, so the text is rewritten once, in applyEdits, after the last rule is done. The HTML entry
 * point runs the same process on the contents of each style block and splices the results into the
 * page.
 */
#include "language/langutil_prefixer.h"

#include "language/langutil.h"
#include "language/langutil_style.h"
#include "language/validcss.h"

#include "foundation/colorutils.h"
#include "foundation/datafiles.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace language {

namespace {

// Left in place of a deleted declaration, so that dropDeletedLines can tell a line emptied by a
// delete, which goes, from a line that was blank in the source, which stays.
const QString kDeleteMarker = QStringLiteral("/*!!!!del_line!!!!*/");
// Stands for the gradient call inside Gradient::PropertyValue. With the call cut out, two values
// can be compared by the text around the gradient, and generate puts a new call in the same place.
const QString kGradientHole = QStringLiteral("(!!!)");

enum TPropertyManipulationAction { pmaAdd, pmaDelete, pmaChange };

// One edit at a 1-based position of the original sheet. An add writes NewProperties with
// NewValues, two lists that must stay equally long; a delete or change replaces DeleteLength
// characters. MainPropertyName and MainPropertyValue aren't written out: they serve to merge edits
// of the same property and to match value transformations.
struct TPropertyInsertPos {
    int Position = 0;
    // When true, Position is the start of a declaration and the new text ends with ";" and a line
    // break. When false, Position is the end of a value, so the new text starts with ";" and
    // leaves its last declaration to be closed by what followed the old value.
    bool AddedBeforeProperty = true;
    TPropertyManipulationAction Action = pmaAdd;
    int DeleteLength = 0;
    QString ChangeToValue;
    QString MainPropertyName, MainPropertyValue, MainPropertyColumnSeparator;
    QStringList NewProperties, NewValues;
};

// One gradient call of a declaration, in a form independent of the syntax it was read from, so
// that it can be compared with or written as another function of its family. Percent and Colors
// run in parallel, with an empty Percent for a stop without a position.
struct Gradient {
    bool radial = false;
    int Position = 0;
    bool AddedBeforeProperty = true;
    int PropertyIndex = 0;
    QString PropertyName, PropertyValue, FunctionName;
    // linear
    QString PointFrom, PointTo;
    // radial
    QString GradPos, GradAngle, GradShape, GradSize;
    QStringList Percent, Colors;
};

// A property name found inside a value, as in `transition: transform 1s`. ValuePart is the value
// with that name cut out (" 1s"), so the difference in length, 12 - 3 = 9, is the length of the
// name to replace. PropertyPosInVal is 1-based.
struct TPropertyValueTransformation {
    QString PropertyName, Value, ValuePart;
    int PropertyPosInVal = 0;
    QString PropertyInValue;
};

struct Tables {
    QHash<QString, QString> nameMap; // name -> "*|prefixes" or its standard name
    QStringList obsolete;
    QList<QStringList> families; // linear, repeating linear, radial, repeating radial
    QString angleUnits, lengthUnits;
    std::unique_ptr<foundation::TMemDataFile> file;

    bool isStandard(const QString &name) const { return nameMap.value(name).startsWith(u'*'); }
    // Gives an empty string for a name the map doesn't hold, so callers look the name up first.
    QString standardOf(const QString &name) const
    {
        const QString m = nameMap.value(name);
        return m.startsWith(u'*') ? name : m;
    }
    // Read once per name: a sheet asks for the same few names again and again.
    const QStringList &prefixesOf(const QString &standard) const
    {
        // The result is a reference into the cache, and inserting another name may move its
        // entries. Use it before asking for the prefixes of a further name.
        auto known = prefixes.constFind(standard);
        if (known != prefixes.constEnd())
            return *known;
        QStringList out;
        // An entry "*|-webkit-|-moz-" gives the two prefixes. A name that isn't standard, or whose
        // entry is a bare "*", gives an empty list, which is cached as well.
        const QString m = nameMap.value(standard);
        if (m.startsWith(u'*'))
            for (const QString &p : m.split(u'|'))
                if (p != QLatin1String("*") && !p.isEmpty())
                    out << p;
        return *prefixes.insert(standard, out);
    }
    // The "prefixize-values-" section of a declaration name N whose standard
    // name is S: N's own, else S's; and its "%all".
    struct ValuesSection {
        QString name, all;
    };
    const ValuesSection &valuesSection(const QString &n, const QString &s) const
    {
        // n alone is enough as the key, because the caller derives s from n through standardOf.
        auto known = sections.constFind(n);
        if (known != sections.constEnd())
            return *known;
        ValuesSection v;
        v.name = QStringLiteral("prefixize-values-") + n;
        if (!file->SectionExists(v.name))
            v.name = QStringLiteral("prefixize-values-") + s;
        v.all = file->ReadString(v.name, QStringLiteral("%all"), QString());
        return *sections.insert(n, v);
    }
    // Both caches are filled from const methods, as the rules see the tables through a const
    // reference.
    mutable QHash<QString, QStringList> prefixes;
    mutable QHash<QString, ValuesSection> sections;
};

// Fills the name map from two sections. A line `transform=-webkit-|-ms-` stores "transform" as
// standard with its prefixes and both "-webkit-transform" and "-ms-transform" as pointing to
// "transform". A line `old=new` of the second section points the old name to the new one and marks
// the old one obsolete.
void loadTables(const QString &path, Tables &t)
{
    t.file = std::make_unique<foundation::TMemDataFile>(path);
    QStringList lines;
    t.file->ReadSectionValues(QStringLiteral("prefixize-properties"), lines);
    for (const QString &line : std::as_const(lines)) {
        const int eq = line.indexOf(u'=');
        // Skips lines without "=" and lines with nothing before it.
        if (eq <= 0)
            continue;
        const QString k = line.left(eq).trimmed().toLower();
        const QString v = line.mid(eq + 1).trimmed();
        t.nameMap.insert(k, QStringLiteral("*|") + v);
        for (const QString &p : v.split(u'|', Qt::SkipEmptyParts))
            t.nameMap.insert(p.trimmed() + k, k);
    }
    t.file->ReadSectionValues(QStringLiteral("standartize-properties"), lines);
    for (const QString &line : std::as_const(lines)) {
        const int eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString k = line.left(eq).trimmed().toLower();
        const QString v = line.mid(eq + 1).trimmed().toLower();
        // A target that already has a prefix list from the first section keeps it; otherwise it
        // becomes a standard name without prefixes.
        if (!t.nameMap.value(v).startsWith(u'*'))
            t.nameMap.insert(v, QStringLiteral("*"));
        t.nameMap.insert(k, v);
        t.obsolete << k;
    }
    // The order is relied on later: handleDeclaration picks the reader by the index, below 2 for
    // linear and from 2 on for radial.
    for (const char *std : {"linear-gradient", "repeating-linear-gradient", "radial-gradient",
                            "repeating-radial-gradient"}) {
        const QString v =
            t.file->ReadString(QStringLiteral("gradient"), QLatin1String(std), QString());
        // A family missing from the file is still appended, as an empty list, so that the indexes
        // of the later ones don't shift. A present one begins with its standard name, which
        // syncGradients takes as first().
        QStringList family;
        if (!v.isEmpty()) {
            family << QLatin1String(std);
            for (const QString &x : v.split(u'|', Qt::SkipEmptyParts))
                family << x.trimmed().toLower();
        }
        t.families << family;
    }
    t.angleUnits =
        t.file->ReadString(QStringLiteral("%units"), QStringLiteral("<angle>"), QString());
    t.lengthUnits =
        t.file->ReadString(QStringLiteral("%units"), QStringLiteral("<length>"), QString());
}

// "-webkit-transform" gives "-webkit-"; "transform" gives an empty string, and so does "-moz",
// which has no second dash. It works for values as well as for property names.
QString vendorPrefix(const QString &name)
{
    if (name.size() > 1 && name.startsWith(u'-')) {
        const int second = name.indexOf(u'-', 1);
        if (second > 0)
            return name.left(second + 1);
    }
    return QString();
}

// --- reading gradients ------------------------------------------------------------------

// Reads one argument at p (0-based): up to a "," outside parentheses or the
// ")" that closes the function, which is not consumed.
QString readArg(const QString &v, int &p)
{
    while (p < v.size() && v.at(p).isSpace())
        ++p;
    const int start = p;
    // Counting parentheses keeps the commas of a colour function inside its argument: from "to
    // right, rgb(1,2,3) 10%, red)" successive calls return "to right", "rgb(1,2,3) 10%" and "red",
    // after which p is on the ")".
    int depth = 0;
    while (p < v.size()) {
        const QChar c = v.at(p);
        if (c == u'(')
            ++depth;
        else if (c == u')') {
            if (depth == 0)
                break;
            --depth;
        } else if (c == u',' && depth == 0)
            break;
        ++p;
    }
    const QString arg = v.mid(start, p - start).trimmed();
    // The comma is consumed but the closing parenthesis isn't, so callers loop until p is on ")"
    // and also stop at an empty argument.
    if (p < v.size() && v.at(p) == u',')
        ++p;
    return arg;
}

// The check on end demands that the number with its unit fills the whole argument, so "45deg 10px"
// isn't taken for an angle.
bool isAngle(const QString &arg, const Tables &t)
{
    QString number;
    int end = 0;
    if (!CheckCssNumber(arg.toLower(), QStringLiteral("+-"), number, QStringLiteral("<length>"),
                        t.angleUnits, false, false, end))
        return false;
    return end > arg.size();
}

// True when the whole word is a length or a percentage; a number followed by something else is
// refused by the check on end.
bool isLengthOrPercent(const QString &word, const Tables &t)
{
    QString number;
    int end = 0;
    const QString w = word.toLower();
    return (CheckCssNumber(w, QStringLiteral("+-"), number, QStringLiteral("<length>"),
                           t.lengthUnits, false, false, end) ||
            CheckCssNumber(w, QStringLiteral("+-"), number, QStringLiteral("<percentage>"),
                           QString(), false, false, end)) &&
           end > w.size();
}

// Splits a colour stop into its colour and the rest: for "red 10%" the colour check ends at 4, so
// the first 3 characters are the colour and "10%" is the position. When no colour is recognised,
// the first word is taken. Both lists grow by one in either case, which keeps them parallel.
void addStop(Gradient &g, const QString &arg)
{
    const QString lower = arg.toLower();
    int end = 0;
    TVldtnMsgs range;
    QString colour;
    if (CheckCssColor(1, lower, end, range, nullptr) && end > 1)
        colour = arg.left(end - 1).trimmed();
    else
        colour = arg.section(u' ', 0, 0);
    g.Colors << colour;
    g.Percent << arg.mid(colour.size()).trimmed();
}

// Writes out the implied positions of the first and last stop, so that "red, blue" and "red 0%,
// blue 100%" compare as equal. stopList leaves them out again on writing. A single stop gets "0%"
// at most, and inner stops without a position stay empty.
void finishStops(Gradient &g)
{
    if (!g.Percent.isEmpty() && g.Percent.first().isEmpty())
        g.Percent.first() = QStringLiteral("0%");
    if (g.Percent.size() >= 2 && g.Percent.last().isEmpty())
        g.Percent.last() = QStringLiteral("100%");
}

// Takes the first word of each axis, in whatever order they stand: "left top" and "top left" both
// give vertical "top" and horizontal "left". The outputs must come in empty, since a filled one
// isn't overwritten; "center" fills neither.
void sidesOf(const QString &arg, QString &vertical, QString &horizontal)
{
    const QString a = arg.toLower();
    static const QRegularExpression word(QStringLiteral("\\b(top|bottom|left|right)\\b"));
    auto it = word.globalMatch(a);
    while (it.hasNext()) {
        const QString w = it.next().captured(1);
        if ((w == QLatin1String("top") || w == QLatin1String("bottom")) && vertical.isEmpty())
            vertical = w;
        else if ((w == QLatin1String("left") || w == QLatin1String("right")) &&
                 horizontal.isEmpty())
            horizontal = w;
    }
}

// Gives an empty string for an empty side, so callers can pass an axis that wasn't named.
QString opposite(const QString &side)
{
    static const QHash<QString, QString> o = {{QStringLiteral("top"), QStringLiteral("bottom")},
                                              {QStringLiteral("bottom"), QStringLiteral("top")},
                                              {QStringLiteral("left"), QStringLiteral("right")},
                                              {QStringLiteral("right"), QStringLiteral("left")}};
    return o.value(side);
}

// The two words that are present, joined by a blank.
QString joinPresent(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() ? b : a;
    return a + u' ' + b;
}

// Where the function X starts in the value (0-based), or -1; X must not be
// the tail of a longer (prefixed) name.
int functionAt(const QString &lowerValue, const QString &x)
{
    int i = lowerValue.indexOf(x + QLatin1Char('('));
    while (i >= 0) {
        // Looks at the character before the match: in "-webkit-linear-gradient(" or
        // "repeating-linear-gradient(" the name "linear-gradient" follows a dash and doesn't
        // count.
        if (i == 0 || !(lowerValue.at(i - 1).isLetterOrNumber() || lowerValue.at(i - 1) == u'-'))
            return i;
        i = lowerValue.indexOf(x + QLatin1Char('('), i + 1);
    }
    return -1;
}

// Common start of the gradient readers: finds function x in the value, records where the
// declaration stands and puts p just past "(". On false, p and callStart may be unset, so the
// readers return at once.
bool beginGradient(Gradient &g, const TCSSProperty &decl, int index, const QString &x, int &p,
                   int &callStart)
{
    const QString v = decl.PropertyValue;
    const QString lower = v.toLower();
    if (!lower.contains(x) || lower.contains(QLatin1Char('-') + x))
        return false;
    callStart = functionAt(lower, x);
    if (callStart < 0)
        return false;
    g.FunctionName = x;
    g.PropertyIndex = index;
    g.PropertyName = decl.PropertyName.toLower();
    const bool prefixed = x.startsWith(u'-');
    // In CSS the last declaration a browser understands wins, so the standard form has to come
    // last. Additions made for a prefixed gradient therefore go after its value, and those made
    // for a standard one go before its declaration.
    g.AddedBeforeProperty = !prefixed;
    g.Position = prefixed ? decl.PropertyValueEnd : decl.PropertyNameStart;
    p = callStart + x.size() + 1; // past "("
    return true;
}

void endGradient(Gradient &g, const QString &v, int callStart, int p)
{
    // p is on the closing ")" (or the end).
    const int end = std::min<int>(p + 1, v.size());
    g.PropertyValue = v.left(callStart) + kGradientHole + v.mid(end);
}

// Reads a linear gradient in either syntax. The direction is stored as start and end, stops follow
// in their order, and a gradient without any stop is reported as not read.
bool readLinear(const TCSSProperty &decl, int index, const QString &x, const Tables &t, Gradient &g)
{
    int p, callStart;
    if (!beginGradient(g, decl, index, x, p, callStart))
        return false;
    const QString v = decl.PropertyValue;
    QString first = readArg(v, p);
    QString vert, horiz;
    sidesOf(first, vert, horiz);
    // The prefixed syntax names the side where the gradient starts, the standard one the side it
    // runs "to". Both "top" and "to bottom" thus end up as PointFrom "top" and PointTo "bottom",
    // which makes the two forms comparable.
    const bool to = first.toLower().startsWith(QLatin1String("to "));
    if (!vert.isEmpty() || !horiz.isEmpty()) {
        const QString fromV = to ? opposite(vert) : vert, fromH = to ? opposite(horiz) : horiz;
        const QString toV = to ? vert : opposite(vert), toH = to ? horiz : opposite(horiz);
        g.PointFrom = joinPresent(fromV, fromH);
        g.PointTo = joinPresent(toV, toH);
    } else if (isAngle(first, t)) {
        // Equal start and end are the mark of an angle; generate and qualifiesForTwoPoint test for
        // it.
        g.PointFrom = g.PointTo = first;
    } else if (!first.isEmpty()) {
        // Without a side or an angle the first argument is already a colour stop, and both points
        // stay empty.
        addStop(g, first);
    }
    while (p < v.size() && v.at(p) != u')') {
        const QString arg = readArg(v, p);
        if (arg.isEmpty())
            break;
        addStop(g, arg);
    }
    finishStops(g);
    endGradient(g, v, callStart, p);
    return !g.Colors.isEmpty();
}

// Reads the old two-point form, such as `-webkit-gradient(linear, left top, left bottom,
// color-stop(0.25, red))`, into the same fields as readLinear. Other types than linear are
// refused. The points are stored with the vertical word first, here "top left" and "bottom left".
bool readTwoPoint(const TCSSProperty &decl, int index, Gradient &g)
{
    int p, callStart;
    if (!beginGradient(g, decl, index, QStringLiteral("-webkit-gradient"), p, callStart))
        return false;
    const QString v = decl.PropertyValue;
    const QString type = readArg(v, p).toLower();
    if (type != QLatin1String("linear"))
        return false;
    QString v1, h1, v2, h2;
    sidesOf(readArg(v, p), v1, h1);
    sidesOf(readArg(v, p), v2, h2);
    g.PointFrom = joinPresent(v1, h1);
    g.PointTo = joinPresent(v2, h2);
    while (p < v.size() && v.at(p) != u')') {
        const QString arg = readArg(v, p);
        if (arg.isEmpty())
            break;
        if (!arg.toLower().startsWith(QLatin1String("color-stop")))
            continue;
        int q = arg.indexOf(u'(') + 1;
        if (q <= 0)
            continue;
        QString pos = readArg(arg, q);
        const QString colour = readArg(arg, q);
        bool ok = false;
        const double f = QLocale::c().toDouble(pos, &ok);
        // A plain fraction becomes a percentage, 0.25 giving "25%", so that it can be compared
        // with the positions of the other functions. A position written with "%" stays as it is.
        if (ok && !pos.contains(u'%'))
            pos = QString::number(int(std::lround(f * 100))) + QLatin1Char('%');
        g.Percent << pos;
        g.Colors << colour;
    }
    endGradient(g, v, callStart, p);
    return !g.Colors.isEmpty();
}

// Looks for shape and size words in any order and leaves a field alone when it finds none. The
// older words are turned into the modern ones, "contain" into "closest-side" and "cover" into
// "farthest-corner", so gradients of both syntaxes can be compared.
void shapeAndSize(const QString &arg, Gradient &g)
{
    const QString a = arg.toLower();
    if (a.contains(QLatin1String("circle")))
        g.GradShape = QStringLiteral("circle");
    else if (a.contains(QLatin1String("ellipse")))
        g.GradShape = QStringLiteral("ellipse");
    const struct {
        const char *word, *size;
    } sizes[] = {{"closest-side", "closest-side"},       {"contain", "closest-side"},
                 {"closest-corner", "closest-corner"},   {"farthest-side", "farthest-side"},
                 {"farthest-corner", "farthest-corner"}, {"cover", "farthest-corner"}};
    for (const auto &s : sizes)
        if (a.contains(QLatin1String(s.word))) {
            g.GradSize = QLatin1String(s.size);
            break;
        }
}

// Reads a radial gradient. The prefixed syntax has position and angle first and shape and size as
// a separate argument; the standard one puts shape, size and "at position" into one argument. In
// both, the leading part may be absent and the first argument be a colour stop.
bool readRadial(const TCSSProperty &decl, int index, const QString &x, const Tables &t, Gradient &g)
{
    int p, callStart;
    if (!beginGradient(g, decl, index, x, p, callStart))
        return false;
    g.radial = true;
    const QString v = decl.PropertyValue;
    auto isColour = [](const QString &arg) {
        int end = 0;
        TVldtnMsgs range;
        return CheckCssColor(1, arg.toLower(), end, range, nullptr) ||
               !foundation::ColorValueToHex(arg.section(u' ', 0, 0)).isEmpty();
    };
    QString first = readArg(v, p);
    if (x.startsWith(u'-')) {
        if (isColour(first)) {
            addStop(g, first);
        } else {
            const QStringList words = first.split(u' ', Qt::SkipEmptyParts);
            int w = 0;
            // A word that passes both as an angle and as a length is taken as a position.
            if (!words.isEmpty() && isAngle(words[0], t) && !isLengthOrPercent(words[0], t)) {
                g.GradAngle = words[0];
                w = 1;
            } else if (!words.isEmpty()) {
                g.GradPos = words[0];
                w = 1;
                if (words.size() > 1) {
                    if (isAngle(words[1], t) && !isLengthOrPercent(words[1], t)) {
                        g.GradAngle = words[1];
                    } else {
                        // The position may have two words: "center top 45deg" gives the position
                        // "center top" and the angle "45deg", while in "center 45deg" the second
                        // word is already the angle.
                        g.GradPos += QLatin1Char(' ') + words[1];
                        g.GradAngle = words.mid(2).join(u' ');
                    }
                }
            }
            Q_UNUSED(w);
            // The second argument is read on trial into a separate probe. If it holds neither
            // shape nor size, p goes back and the loop below reads the same argument again as a
            // colour stop.
            const int save = p;
            const QString second = readArg(v, p);
            Gradient probe;
            shapeAndSize(second, probe);
            if (probe.GradShape.isEmpty() && probe.GradSize.isEmpty()) {
                p = save; // no shape or size: a colour stop follows
            } else {
                g.GradShape = probe.GradShape;
                g.GradSize = probe.GradSize;
            }
        }
    } else {
        QString head = first;
        // "ellipse 20px 40px at center" is split here: the position is "center", and the text
        // before "at" is searched for shape and size.
        const int at = first.toLower().indexOf(QLatin1String("at "));
        if (at >= 0) {
            g.GradPos = first.mid(at + 3).trimmed();
            head = first.left(at);
        }
        shapeAndSize(head, g);
        // Without a size keyword, the size can be given as one or two lengths. The shape word is
        // removed first, and reading stops at the first word that is no length, so a colour adds
        // nothing.
        if (g.GradSize.isEmpty()) {
            QString rest = head;
            rest.remove(QLatin1String("ellipse"), Qt::CaseInsensitive);
            rest.remove(QLatin1String("circle"), Qt::CaseInsensitive);
            QStringList sizes;
            for (const QString &w : rest.split(u' ', Qt::SkipEmptyParts)) {
                if (sizes.size() < 2 && isLengthOrPercent(w, t))
                    sizes << w;
                else
                    break;
            }
            g.GradSize = sizes.join(u' ');
        }
        // Nothing was recognised, so the argument wasn't a description but the first colour stop,
        // as in "radial-gradient(red, blue)".
        if (g.GradPos.isEmpty() && g.GradShape.isEmpty() && g.GradSize.isEmpty())
            addStop(g, first);
    }
    while (p < v.size() && v.at(p) != u')') {
        const QString arg = readArg(v, p);
        if (arg.isEmpty())
            break;
        addStop(g, arg);
    }
    finishStops(g);
    endGradient(g, v, callStart, p);
    return !g.Colors.isEmpty();
}

// --- writing gradients -------------------------------------------------------------------

QString stopList(const Gradient &g, bool leadingSeparator)
{
    // Positions that CSS implies are left out: "red 0%, blue 50%, green 100%" is written as "red,
    // blue 50%, green". The leading separator is needed when a direction or shape stands before
    // the list.
    QString out;
    for (int i = 0; i < g.Colors.size(); ++i) {
        if (i > 0 || leadingSeparator)
            out += QStringLiteral(", ");
        out += g.Colors[i];
        const QString &pos = g.Percent[i];
        const bool omit = pos.isEmpty() ||
                          (i == 0 && (pos == QLatin1String("0%") || pos == QLatin1String("0"))) ||
                          (i == g.Colors.size() - 1 && pos == QLatin1String("100%"));
        if (!omit)
            out += QLatin1Char(' ') + pos;
    }
    return out;
}

// Writes gradient g in the syntax of function x and puts it into the surrounding value in place of
// the hole. x decides the syntax, not g.FunctionName, so one gradient can be written as each
// member of its family.
QString generate(const Gradient &g, const QString &x)
{
    QString fn;
    if (g.radial) {
        fn = x + QLatin1Char('(');
        if (x.startsWith(u'-')) {
            // The prefixed syntax gets both leading arguments written out, "center" and "ellipse"
            // standing in for a missing position and shape.
            fn += g.GradPos.isEmpty()
                      ? QStringLiteral("center")
                      : g.GradPos +
                            (g.GradAngle.isEmpty() ? QString() : QLatin1Char(' ') + g.GradAngle);
            fn += QStringLiteral(", ");
            const QString ss = joinPresent(g.GradShape, g.GradSize);
            fn += ss.isEmpty() ? QStringLiteral("ellipse") : ss;
            fn += stopList(g, true);
        } else {
            QStringList head;
            for (const QString &s : {g.GradShape, g.GradSize})
                if (!s.isEmpty())
                    head << s;
            if (!g.GradPos.isEmpty())
                head << QStringLiteral("at ") + g.GradPos;
            fn += head.join(u' ');
            fn += stopList(g, !head.isEmpty());
        }
        fn += QLatin1Char(')');
    } else if (x == QLatin1String("-webkit-gradient")) {
        fn = QStringLiteral("-webkit-gradient(linear, ") + g.PointFrom + QStringLiteral(", ") +
             g.PointTo;
        // Stops without a position are spread evenly between their neighbours.
        const int n = g.Colors.size();
        // -1 marks a stop whose position is still to be worked out.
        QList<double> pos(n, -1);
        for (int i = 0; i < n; ++i) {
            bool ok = false;
            const int v = QString(g.Percent[i]).remove(u'%').toInt(&ok);
            if (ok && !g.Percent[i].isEmpty())
                pos[i] = v / 100.0;
        }
        for (int i = 0; i < n; ++i) {
            if (pos[i] >= 0)
                continue;
            // j is the next stop with a known position. For four stops with "0%" and "100%" only
            // at the ends, i is 1 and j is 3, so the inner stops get 0 + 1 * 1/3 and 0 + 1 * 2/3,
            // written as 0.33 and 0.67. They are filled in one go, and the outer loop then passes
            // over them.
            int j = i;
            while (j < n && pos[j] < 0)
                ++j;
            const double a = i > 0 ? pos[i - 1] : 0.0;
            const double b = j < n ? pos[j] : 1.0;
            for (int k = i; k < j; ++k)
                pos[k] = a + (b - a) * (k - i + 1) / (j - i + 1);
        }
        for (int i = 0; i < n; ++i)
            fn += QStringLiteral(", color-stop(") + QString::number(pos[i], 'g', 2) +
                  QStringLiteral(", ") + g.Colors[i] + QLatin1Char(')');
        fn += QLatin1Char(')');
    } else {
        fn = x + QLatin1Char('(');
        QString direction;
        const bool angle = !g.PointFrom.isEmpty() && g.PointFrom == g.PointTo;
        // From "top" to "bottom" is written as "top" with a prefix and as "to bottom" without one.
        // An angle stands alone, since "to" goes with sides. Without a direction the list starts
        // directly with the first colour.
        if (x.startsWith(u'-'))
            direction = g.PointFrom;
        else if (angle)
            direction = g.PointTo;
        else if (!g.PointTo.isEmpty())
            direction = QStringLiteral("to ") + g.PointTo;
        fn += direction + stopList(g, !direction.isEmpty()) + QLatin1Char(')');
    }
    QString value = g.PropertyValue;
    value.replace(kGradientHole, fn);
    return value;
}

// Colours are compared as text without regard to case, positions exactly. When lenient, a stop
// without a position agrees with one that has a position.
bool sameStops(const Gradient &a, const Gradient &b, bool lenient)
{
    if (a.Colors.size() != b.Colors.size())
        return false;
    for (int i = 0; i < a.Colors.size(); ++i) {
        if (a.Colors[i].compare(b.Colors[i], Qt::CaseInsensitive) != 0)
            return false;
        const QString &p = a.Percent[i], &q = b.Percent[i];
        if (p != q && !(lenient && (p.isEmpty() || q.isEmpty())))
            return false;
    }
    return true;
}

// PropertyValue holds the hole instead of the call, so comparing it compares what surrounds the
// gradient. FunctionName must match too, which is why callers that compare across functions first
// set it on a copy.
bool equalGradients(const Gradient &a, const Gradient &b, bool lenient)
{
    if (a.radial != b.radial || a.PropertyName != b.PropertyName ||
        a.PropertyValue != b.PropertyValue || a.FunctionName != b.FunctionName)
        return false;
    auto sameOrEmpty = [](const QString &x, const QString &y) {
        return x == y || x.isEmpty() || y.isEmpty();
    };
    // The start is enough here for what readLinear reads, as it derives PointTo from the same side
    // or angle as PointFrom.
    if (!a.radial)
        return a.PointFrom == b.PointFrom && sameStops(a, b, lenient);
    if (lenient) {
        if (!sameOrEmpty(a.GradPos, b.GradPos) || a.GradShape != b.GradShape)
            return false;
    } else if (a.GradPos != b.GradPos || !sameOrEmpty(a.GradShape, b.GradShape) ||
               !sameOrEmpty(a.GradSize, b.GradSize)) {
        return false;
    }
    return sameStops(a, b, false);
}

// The two-point form takes points and fractions. A gradient without a direction or with an angle
// has no points to write, and a stop at "10px" can't be turned into a fraction without the length
// of the gradient line.
bool qualifiesForTwoPoint(const Gradient &g)
{
    if (g.radial || g.PointFrom.isEmpty() || g.PointFrom == g.PointTo)
        return false;
    for (const QString &p : g.Percent)
        if (!p.isEmpty() && !p.contains(u'%'))
            return false;
    return true;
}

// --- one rule ------------------------------------------------------------------------------

struct RuleWork {
    const TStyleSelector &rule;
    const Tables &t;
    QList<TPropertyInsertPos> edits;
    // Names already queued for adding. With `-webkit-transform` and `-moz-transform` but no
    // `transform` in a rule, both declarations ask for `transform`; this set lets the first
    // through and stops the second.
    QSet<QString> added;
    QList<Gradient> gradients;
    QList<TPropertyValueTransformation> transformations;

    // Sees the declarations as parsed, not the ones queued by add; that is what the added set is
    // for.
    bool has(const QString &name) const
    {
        for (const TCSSProperty &p : rule.Properties)
            if (p.PropertyName.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    QString valueOf(const QString &name) const
    {
        for (const TCSSProperty &p : rule.Properties)
            if (p.PropertyName.compare(name, Qt::CaseInsensitive) == 0)
                return p.PropertyValue.trimmed();
        return QString();
    }
    // forced is for additions where the same name may rightly occur several times with different
    // values, such as gradient variants and alternative keywords. Name and value are appended
    // together to keep the two lists parallel.
    void add(TPropertyInsertPos &e, const QString &name, const QString &value, bool forced)
    {
        if (!forced && added.contains(name))
            return;
        e.NewProperties << name;
        e.NewValues << value;
        added.insert(name);
    }
};

// Collects what one declaration calls for: removal when its name is obsolete, the missing standard
// and prefixed names, and then, by the section for its values, gradients, property names in the
// value, or alternative values. A name the tables don't know is left alone.
void handleDeclaration(RuleWork &w, int index)
{
    const TCSSProperty &decl = w.rule.Properties[index];
    const QString n = decl.PropertyName.toLower();
    const QString v = decl.PropertyValue;
    // An obsolete name is also in the name map, so after queueing the delete the code below still
    // adds its standard replacement. At the shared position applyEdits writes the additions first
    // and the delete marker after them.
    if (w.t.obsolete.contains(n)) {
        TPropertyInsertPos del;
        del.Action = pmaDelete;
        del.Position = decl.PropertyNameStart;
        del.DeleteLength = decl.PropertyValueAndSeparatorEnd - decl.PropertyNameStart;
        w.edits << del;
    }
    if (!w.t.nameMap.contains(n))
        return;
    TPropertyInsertPos e;
    e.MainPropertyColumnSeparator = decl.ColumnSeparator;
    const QString s = w.t.standardOf(n);
    QString copy;
    // When the rule has the standard declaration, its value is the one copied to missing prefixed
    // names, even if this declaration differs from it.
    if (w.has(s)) {
        copy = w.valueOf(s);
    } else {
        copy = v;
        w.add(e, s, v, false);
    }
    const QStringList &prefixes = w.t.prefixesOf(s);
    // Runs backwards because applyEdits writes an edit's declarations in reverse order of adding.
    // With the prefixes "-webkit-" and "-moz-" the adding order is standard, "-moz-", "-webkit-",
    // and the sheet gets "-webkit-", "-moz-", standard.
    for (int i = prefixes.size() - 1; i >= 0; --i)
        if (!w.has(prefixes[i] + s))
            w.add(e, prefixes[i] + s, copy, false);
    e.Position = decl.PropertyNameStart;
    e.AddedBeforeProperty = true;
    e.MainPropertyName = s;
    e.MainPropertyValue = copy;
    bool merged = false;
    // Declarations of one standard property share an edit, moved to the later position, so the
    // added names stand together as one group.
    for (TPropertyInsertPos &other : w.edits) {
        if (other.Action != pmaDelete && other.MainPropertyName == s) {
            other.NewProperties += e.NewProperties;
            other.NewValues += e.NewValues;
            if (e.Position > other.Position)
                other.Position = e.Position;
            merged = true;
            break;
        }
    }
    if (!merged)
        w.edits << e;

    // A prefixed declaration's values are of its standard property's kind.
    const Tables::ValuesSection &values = w.t.valuesSection(n, s);
    const QString &section = values.name;
    const QString &all = values.all;
    if (all == QLatin1String("%gradient")) {
        for (int f = 0; f < w.t.families.size(); ++f) {
            // Tries the names of all families. beginGradient turns down those that don't occur in
            // the value, so a value with one gradient call normally yields one Gradient.
            for (const QString &x : w.t.families[f]) {
                Gradient g;
                bool ok;
                if (f == 0 && x == QLatin1String("-webkit-gradient"))
                    ok = readTwoPoint(decl, index, g);
                else if (f < 2)
                    ok = readLinear(decl, index, x, w.t, g);
                else
                    ok = readRadial(decl, index, x, w.t, g);
                if (ok)
                    w.gradients << g;
            }
        }
    } else if (all == QLatin1String("%property")) {
        // Each name of the map whose first occurrence in the value stands as
        // a whole word. Only the value's words can be such names: they are
        // looked up, not every name of the map searched for.
        auto wordChar = [](QChar c) {
            return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'\\';
        };
        QSet<QString> seen;
        for (int p = 0; p < v.size();) {
            if (!wordChar(v.at(p))) {
                ++p;
                continue;
            }
            const int start = p;
            while (p < v.size() && wordChar(v.at(p)))
                ++p;
            const QString word = v.mid(start, p - start).toLower();
            if (seen.contains(word))
                continue;
            seen.insert(word);
            const auto it = w.t.nameMap.constFind(word);
            if (it == w.t.nameMap.constEnd())
                continue;
            const QString &m = it.key();
            const int at = int(v.indexOf(m, 0, Qt::CaseInsensitive));
            if (at != start)
                continue; // its first occurrence is part of a longer word
            TPropertyValueTransformation tr;
            // The transformation is filed under the standard name, which is also what
            // MainPropertyName holds in the edit made above; applyTransformations joins the two by
            // that name and the value.
            tr.PropertyName = s;
            tr.Value = v;
            tr.ValuePart = v.left(at) + v.mid(at + m.size());
            tr.PropertyPosInVal = at + 1;
            tr.PropertyInValue = w.t.standardOf(m);
            w.transformations << tr;
        }
    } else {
        // The section is looked up by the whole value in lower case, and the entry lists the
        // alternative values separated by "|".
        const QString alternatives = w.t.file->ReadString(section, v.toLower(), QString());
        if (!alternatives.isEmpty()) {
            TPropertyInsertPos a;
            a.MainPropertyColumnSeparator = decl.ColumnSeparator;
            a.MainPropertyName = n;
            a.MainPropertyValue = v;
            // The same rule as for gradients: alternatives go after a prefixed value and before an
            // unprefixed one, so the unprefixed value stays last.
            const bool prefixedValue = !vendorPrefix(v).isEmpty();
            a.AddedBeforeProperty = !prefixedValue;
            a.Position = prefixedValue ? decl.PropertyValueEnd : decl.PropertyNameStart;
            for (const QString &alt : alternatives.split(u'|', Qt::SkipEmptyParts)) {
                bool present = false;
                // An alternative the rule already has under the same name, in whatever case, isn't
                // added again.
                for (const TCSSProperty &p : w.rule.Properties)
                    if (p.PropertyName.compare(n, Qt::CaseInsensitive) == 0 &&
                        p.PropertyValue.toLower() == alt.trimmed().toLower())
                        present = true;
                if (!present)
                    w.add(a, n, alt.trimmed(), true);
            }
            if (!a.NewProperties.isEmpty())
                w.edits << a;
        }
    }
}

int familyOf(const Tables &t, const QString &fn)
{
    for (int f = 0; f < t.families.size(); ++f)
        if (t.families[f].contains(fn))
            return f;
    return -1;
}

// Brings prefixed gradients in line with the standard one of the same property in the rule: one
// that differs in direction, shape, size or stops takes these over and gets a change edit for its
// value. Gradients within one and the same declaration aren't matched against each other.
void syncGradients(RuleWork &w)
{
    for (int f = 0; f < w.t.families.size(); ++f) {
        if (w.t.families[f].isEmpty())
            continue;
        const QString std = w.t.families[f].first();
        for (const Gradient &g : std::as_const(w.gradients)) {
            if (g.FunctionName != std)
                continue;
            for (Gradient &o : w.gradients) {
                if (o.FunctionName == std || o.PropertyName != g.PropertyName ||
                    !w.t.families[f].contains(o.FunctionName) || o.PropertyIndex == g.PropertyIndex)
                    continue;
                // The copy under the standard name is needed because equalGradients also compares
                // the function names.
                Gradient asStd = o;
                asStd.FunctionName = std;
                if (equalGradients(asStd, g, false))
                    continue;
                // The entry in w.gradients itself is updated, so that generateMissingGradients
                // finds the prefixed form present and doesn't add a second one.
                o.PointFrom = g.PointFrom;
                o.PointTo = g.PointTo;
                o.GradPos = g.GradPos;
                o.GradAngle = g.GradAngle;
                o.GradShape = g.GradShape;
                o.GradSize = g.GradSize;
                o.Percent = g.Percent;
                o.Colors = g.Colors;
                if (o.FunctionName == QLatin1String("-webkit-gradient") && !qualifiesForTwoPoint(o))
                    continue;
                const TCSSProperty &decl = w.rule.Properties[o.PropertyIndex];
                TPropertyInsertPos c;
                c.Action = pmaChange;
                c.Position = decl.PropertyValueStart;
                c.DeleteLength = decl.PropertyValue.size();
                c.ChangeToValue = generate(o, o.FunctionName);
                w.edits << c;
            }
        }
    }
}

// For each gradient read from the rule, queues the family members that have no equal in it. It
// relies on syncGradients having run before, since a prefixed gradient still out of step would
// count as missing.
void generateMissingGradients(RuleWork &w)
{
    // A copy of the list, because variants are appended to w.gradients during the loop; they are
    // there to be compared with, not to be expanded in turn.
    const QList<Gradient> found = w.gradients;
    for (const Gradient &g : found) {
        const int f = familyOf(w.t, g.FunctionName);
        if (f < 0)
            continue;
        TPropertyInsertPos e;
        e.Position = g.Position;
        e.AddedBeforeProperty = g.AddedBeforeProperty;
        e.MainPropertyName = g.PropertyName;
        e.MainPropertyColumnSeparator = w.rule.Properties[g.PropertyIndex].ColumnSeparator;
        // The family begins with the standard name, and an edit's declarations are written in
        // reverse order, so a standard form added here comes out last.
        for (const QString &x : w.t.families[f]) {
            Gradient variant = g;
            variant.FunctionName = x;
            bool equal = false;
            for (const Gradient &other : std::as_const(w.gradients)) {
                if (equalGradients(variant, other, true)) {
                    equal = true;
                    // The insertion point moves to the last equal gradient. With a prefixed
                    // gradient followed by the standard one, the additions go right before the
                    // standard declaration rather than between the two.
                    if (other.Position > e.Position) {
                        e.Position = other.Position;
                        e.AddedBeforeProperty = other.AddedBeforeProperty;
                    }
                }
            }
            if (equal)
                continue;
            if (!(x == QLatin1String("-webkit-gradient") && !qualifiesForTwoPoint(g)))
                w.add(e, g.PropertyName, generate(variant, x), true);
            // Recorded even when it wasn't written, so that the next equal gradient of the rule
            // doesn't ask for the same variant again.
            w.gradients << variant;
        }
        if (!e.NewProperties.isEmpty())
            w.edits << e;
    }
}

// Rewrites property names inside the values of queued additions: for `transition: transform 1s`
// the added "-webkit-transition" gets "-webkit-transform 1s". It runs last, when the add edits of
// the rule are complete, and leaves deletes and changes alone.
void applyTransformations(RuleWork &w)
{
    for (int i = w.edits.size() - 1; i >= 0; --i) {
        TPropertyInsertPos &e = w.edits[i];
        if (e.Action != pmaAdd)
            continue;
        QList<const TPropertyValueTransformation *> matching;
        // Both name and value have to agree, since the recorded positions hold only for the exact
        // value they were found in.
        for (const TPropertyValueTransformation &tr : std::as_const(w.transformations))
            if (tr.PropertyName == e.MainPropertyName && tr.Value == e.MainPropertyValue)
                matching << &tr;
        if (matching.isEmpty())
            continue;
        // Every name found in the value is handled, from the last to the
        // first so that positions stay valid; a name takes the declaration's
        // prefix only when that prefix exists for it ("-webkit-transform",
        // never "-webkit-width").
        std::sort(matching.begin(), matching.end(),
                  [](auto *a, auto *b) { return a->PropertyPosInVal > b->PropertyPosInVal; });
        // Each value is built anew from the main value. An added standard property has no prefix,
        // so the names in its value take their standard form, even when the source was a prefixed
        // declaration.
        for (int k = 0; k < e.NewProperties.size(); ++k) {
            const QString prefix = vendorPrefix(e.NewProperties[k]);
            QString value = e.MainPropertyValue;
            for (const TPropertyValueTransformation *tr : std::as_const(matching)) {
                const int nameLength = int(tr->Value.size() - tr->ValuePart.size());
                const bool known = w.t.prefixesOf(tr->PropertyInValue).contains(prefix);
                value.replace(tr->PropertyPosInVal - 1, nameLength,
                              (known ? prefix : QString()) + tr->PropertyInValue);
            }
            e.NewValues[k] = value;
        }
    }
}

// The edits of all rules at once, in one forward pass over the text: a
// nested rule's declarations lie between its parent's, and splicing each
// edit into the whole text would copy the text once per edit.
//
// The edits are ordered by position, a delete after the other edits of its
// position. What they write comes out as if they were applied from the last
// to the first, each at its position: at one position the edits' texts stand
// in their order, and the declarations of one edit in the reverse order of
// their adding. An edit that falls inside text a delete or change already
// replaced goes after the replacement.
QString applyEdits(QList<TPropertyInsertPos> &edits, const QString &text)
{
    // The sort must be stable: edits at one position keep the order in which they were collected,
    // apart from deletes, which go behind.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const TPropertyInsertPos &a, const TPropertyInsertPos &b) {
                         if (a.Position != b.Position)
                             return a.Position < b.Position;
                         return a.Action != pmaDelete && b.Action == pmaDelete;
                     });
    const int n = int(text.size());
    const QStringView all(text);
    QString out;
    out.reserve(n + n / 2);
    int copied = 0;    // text[0, copied) is written (or replaced)
    int scanned = 0;   // line starts are known up to here
    int lineStart = 0; // of the line holding `scanned`
    int indentOf = -1; // the line start whose indent `indent` holds
    QString indent;
    for (const TPropertyInsertPos &e : std::as_const(edits)) {
        // Turns the 1-based position into an index; an edit outside the text is skipped.
        const int at = e.Position - 1;
        if (at < 0 || at > n)
            continue;
        // After a delete of 20 characters at index 10, copied is 30. An edit at index 15 then has
        // from = 30, copies nothing and writes behind the replacement.
        const int from = std::max(at, copied);
        out += all.mid(copied, from - copied);
        copied = from;
        if (e.Action == pmaDelete || e.Action == pmaChange) {
            out += e.Action == pmaDelete ? kDeleteMarker : e.ChangeToValue;
            // The lower bound keeps copied from moving back when a shorter replacement lies inside
            // one already made; otherwise replaced text would be written again.
            copied = std::clamp(at + e.DeleteLength, copied, n);
            continue;
        }
        // The blanks that open the line of the position, in the text as written.
        for (; scanned < at; ++scanned)
            if (all[scanned] == u'\n' || all[scanned] == u'\r')
                lineStart = scanned + 1;
        if (indentOf != lineStart) {
            int end = lineStart;
            // Stops at the position itself, so the indent is limited to the blanks before it. For
            // a declaration on the same line as its selector the indent is that of the selector's
            // line.
            while (end < at && (all[end] == u' ' || all[end] == u'\t'))
                ++end;
            indent = all.mid(lineStart, end - lineStart).toString();
            indentOf = lineStart;
        }
        // Uses the spacing around the colon that the source declaration had, and ": " where none
        // is recorded.
        const QString separator = e.MainPropertyColumnSeparator.isEmpty()
                                      ? QStringLiteral(": ")
                                      : e.MainPropertyColumnSeparator;
        for (int k = int(e.NewProperties.size()) - 1; k >= 0; --k) {
            if (e.AddedBeforeProperty) {
                // The blanks before the position are already written, so the new declaration uses
                // them, and the indent after the line break serves the declaration that follows.
                out += e.NewProperties[k] + separator + e.NewValues[k] + QLatin1String(";\r\n") +
                       indent;
            } else {
                out += QLatin1String(";\r\n") + indent + e.NewProperties[k] + separator +
                       e.NewValues[k];
            }
        }
    }
    out += all.mid(copied);
    return out;
}

// Lines at CR LF, CR or LF: a line that holds only the delete marker (and
// blanks) goes, the marker goes from any other; joined with CR LF, without a
// final line break.
QString dropDeletedLines(const QString &text)
{
    const int n = int(text.size());
    const QStringView all(text);
    QString out;
    out.reserve(n);
    int start = 0;
    bool first = true;
    // start may equal n: a text that ends in a line break has one more, empty, line, whose break
    // is removed at the end.
    while (start <= n) {
        int end = start;
        while (end < n && all[end] != u'\r' && all[end] != u'\n')
            ++end;
        const QStringView line = all.mid(start, end - start);
        if (line.trimmed() != kDeleteMarker) {
            // A flag rather than a test for empty output, so that blank lines at the start of the
            // sheet keep their line breaks.
            if (!first)
                out += QLatin1String("\r\n");
            first = false;
            if (line.contains(kDeleteMarker))
                out += line.toString().remove(kDeleteMarker);
            else
                out += line;
        }
        if (end == n)
            break;
        start = end + (all[end] == u'\r' && end + 1 < n && all[end + 1] == u'\n' ? 2 : 1);
    }
    while (out.endsWith(QLatin1String("\r\n")))
        out.chop(2);
    return out;
}

} // namespace

// Even a sheet without edits comes back with CR LF line ends and without trailing line breaks. The
// prefix file is loaded on each call.
QString PrefixizeCss(const QString &css, const QString &prefixFile)
{
    Tables t;
    loadTables(prefixFile, t);
    TStyleSelectors rules;
    ParseStyleSheet(css, false, rules);
    QList<TPropertyInsertPos> edits;
    // The order of the rules matters only for edits at equal positions, as applyEdits sorts by
    // position.
    for (int r = rules.size() - 1; r >= 0; --r) {
        RuleWork w{rules[r], t, {}, {}, {}, {}};
        for (int i = 0; i < rules[r].Properties.size(); ++i)
            handleDeclaration(w, i);
        syncGradients(w);
        generateMissingGradients(w);
        applyTransformations(w);
        edits += w.edits;
    }
    return dropDeletedLines(applyEdits(edits, css));
}

QString PrefixizeHtmlStyles(const QString &html, const QString &prefixFile)
{
    struct Changed {
        int position, length;
        QString contents;
    };
    QList<Changed> changed;
    int pos = 1;
    TMarkupBlock block;
    while (FindTagBlock(html, pos, QStringLiteral("style"), block)) {
        QString rewritten = PrefixizeCss(block.Contents, prefixFile);
        // The sheet rewrite drops a final line break, which inside a page would
        // pull "</style>" up onto the last rule's line.
        if (block.Contents.endsWith(u'\n') || block.Contents.endsWith(u'\r'))
            rewritten += QStringLiteral("\r\n");
        // The comparison is exact, so a block whose line ends alone were converted counts as
        // changed too.
        if (rewritten != block.Contents)
            changed << Changed{block.Position, int(block.Contents.size()), rewritten};
        // Ends the search when a block doesn't take it further, which would otherwise repeat for
        // ever.
        if (block.TagEnd <= pos)
            break;
        pos = block.TagEnd;
    }
    // The changed blocks in one forward pass over the page.
    QString out;
    out.reserve(html.size() + html.size() / 2);
    int copied = 0;
    for (const Changed &c : std::as_const(changed)) {
        // Block positions are 1-based: a block at 8 with length 10 copies the page up to index 7,
        // then the new contents, and goes on at index 17.
        out += QStringView(html).mid(copied, c.position - 1 - copied);
        out += c.contents;
        copied = c.position - 1 + c.length;
    }
    out += QStringView(html).mid(copied);
    if (out.endsWith(QLatin1String("\r\n")))
        out.chop(2);
    return out;
}

} // namespace language
