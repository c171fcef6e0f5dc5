/*
 * Turns name=value declaration lines into the fields of a TBoxValues and turns those fields back
 * into lines or into a preview page. ReadBoxCode splits shorthands into side slots and takes a
 * plain "px" off lengths, so the fields hold bare numbers; WriteBoxCode and PreviewDeclarations
 * put the unit back through WithPxUnit. In WriteBoxCode's output an empty value asks for removal,
 * while a name with no line is left as it is, and several branches depend on that difference. Box
 * shadows also keep their text as read, because the fields hold the first shadow alone.
 */
#include "webtools/boxdialog/boxprops.h"

#include "language/langutil_style.h"

#include <QRegularExpression>
#include <QSet>

namespace webtools {

namespace {

const QString kImportant = QStringLiteral("!important");

// Cuts out the first "!important" in any letter case: "10px !important" becomes "10px".
QString dropImportant(const QString &Value)
{
    QString v = Value;
    if (const qsizetype at = v.indexOf(kImportant, 0, Qt::CaseInsensitive); at >= 0)
        v.remove(at, kImportant.size());
    return v.trimmed();
}

bool hasImportant(const QString &Value)
{
    return Value.contains(kImportant, Qt::CaseInsensitive);
}

// Blank pieces are dropped, so callers can rely on size() and on first() and last() being real
// words.
QStringList words(const QString &Value)
{
    QStringList parts;
    language::SplitCssValueBySpaces(Value, parts);
    QStringList out;
    for (const QString &p : parts)
        if (!p.trimmed().isEmpty())
            out << p.trimmed();
    return out;
}

// Side suffixes in the order of the field arrays.
const char *const kSides[4] = {"top", "right", "bottom", "left"};
// Runs clockwise from the top left, so corner i shares its index with side i in the five-element
// field arrays.
const char *const kCorners[4] = {"top-left", "top-right", "bottom-right", "bottom-left"};

// Takes 0 to 3. bsAll is 4 and lies past the end of the table, so callers handle that slot
// themselves, with the bare property name.
QString side(int I)
{
    return QString::fromLatin1(kSides[I]);
}

} // namespace

// Returns whatever follows an optional minus, digits and dots: "-1.5em" gives "em", "12" gives an
// empty string. A keyword is returned whole, so "auto" counts as having a unit and WithPxUnit
// leaves it alone.
QString ExtractCssUnit(const QString &Value)
{
    const QString v = Value.trimmed();
    int i = 0;
    if (i < v.size() && v[i] == u'-')
        ++i;
    while (i < v.size() && (v[i].isDigit() || v[i] == u'.'))
        ++i;
    return v.mid(i).trimmed();
}

// Strips the unit from a single px length: "10px" gives "10", "2em" stays. "10px 20px" and "10px
// !important" stay whole as well, because the text after their first number is more than "px".
QString StripPxUnit(const QString &Value)
{
    const QString v = Value.trimmed();
    // The length test keeps a bare "px", which has no number to leave behind.
    if (ExtractCssUnit(v).compare(QLatin1String("px"), Qt::CaseInsensitive) == 0 && v.size() > 2)
        return v.left(v.size() - 2).trimmed();
    return Value;
}

// The counterpart of StripPxUnit: "10" becomes "10px", while "0", keywords and values with a unit
// come back unchanged. A lone "-" or "." is not a number yet and gets no unit.
QString WithPxUnit(const QString &Value)
{
    const QString v = Value.trimmed();
    if (!v.isEmpty() && v != QLatin1String("0") && ExtractCssUnit(v).isEmpty() &&
        v != QLatin1String("-") && v != QLatin1String("."))
        return v + QStringLiteral("px");
    return Value;
}

bool IsBorderWidth(const QString &Word)
{
    static const QStringList keywords = {QStringLiteral("thin"), QStringLiteral("medium"),
                                         QStringLiteral("thick")};
    const QString w = Word.toLower();
    if (keywords.contains(w))
        return true;
    static const QRegularExpression withUnit(
        QStringLiteral("^-?[0-9.]+(px|em|ex|pt|in|pc|mm|cm|rem|vw|vh|ch)$"));
    if (withUnit.match(w).hasMatch())
        return true;
    // A number without a unit passes too, as the fields hold pixel lengths that way. An empty word
    // would also pass, but words() does not produce one.
    for (const QChar c : w)
        if (!c.isDigit() && c != u'.')
            return false;
    return true;
}

bool IsBorderStyle(const QString &Word)
{
    static const QStringList styles =
        QStringLiteral("none|hidden|dotted|dashed|solid|double|groove|ridge|inset|outset")
            .split(u'|');
    return styles.contains(Word.toLower());
}

// An empty value counts as single, so a declaration that is absent does not fail the test. An
// "!important" is not counted as a piece.
bool IsSingleValue(const QString &Value)
{
    return dropImportant(Value).split(u' ', Qt::SkipEmptyParts).size() < 2;
}

// On false, Sides is left untouched, so a caller must not read it then.
bool SplitFourSides(const QString &Value, QString Sides[4])
{
    const QStringList p = dropImportant(Value).simplified().split(u' ', Qt::SkipEmptyParts);
    if (p.size() < 2)
        return false;
    // The row is chosen by the number of pieces, and its entries say which piece each side takes.
    // "1px 2px 3px" uses row {0, 1, 2, 1}: top 1, right 2, bottom 3, left 2. Pieces after the
    // fourth are ignored.
    const int map[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    const int *m = map[std::min<int>(int(p.size()), 4) - 1];
    for (int i = 0; i < 4; ++i)
        Sides[i] = StripPxUnit(p[m[i]]);
    return true;
}

// Compares the texts as they stand and writes one, two or four values. The three-value form is not
// used: 1px, 2px, 3px, 2px are written out as four.
QString CompressFourSides(const QString &Top, const QString &Right, const QString &Bottom,
                          const QString &Left)
{
    if (Top == Right && Top == Bottom && Top == Left)
        return Top;
    if (Top == Bottom && Right == Left)
        return Top + u' ' + Right;
    return QStringList{Top, Right, Bottom, Left}.join(u' ');
}

// Width "1", style "solid" and colour "red" give "1px solid red". Without a style the result is
// empty even if width or colour is set, and callers then write those two on their own.
QString ComposeBorder(const QString &Width, const QString &Style, const QString &Colour)
{
    if (Style.trimmed().isEmpty())
        return QString();
    QString s = (WithPxUnit(Width) + u' ' + Style).trimmed();
    if (!s.isEmpty())
        s = (s + u' ' + Colour).trimmed();
    return s;
}

TBoxShadow ParseBoxShadow(const QString &Value)
{
    TBoxShadow s;
    QStringList shadows;
    language::SplitCssValueByCommas(Value, shadows);
    if (shadows.isEmpty() || shadows.first().trimmed().isEmpty())
        return s;
    QStringList w = words(shadows.first());
    // The keyword is accepted at either end and removed, so that the offsets are the first words
    // left.
    if (!w.isEmpty() && w.first().compare(QLatin1String("inset"), Qt::CaseInsensitive) == 0) {
        s.Inset = true;
        w.removeFirst();
    } else if (!w.isEmpty() && w.last().compare(QLatin1String("inset"), Qt::CaseInsensitive) == 0) {
        s.Inset = true;
        w.removeLast();
    }
    // A value such as "none" has too few words for two offsets and leaves the fields empty.
    if (w.size() < 2)
        return s;
    s.X = StripPxUnit(w[0]);
    s.Y = StripPxUnit(w[1]);
    // Position decides the meaning: the third word is the blur if it looks like a length, the
    // fourth the spread if there was a blur. The rest is joined as the colour, so "2px 3px 4px
    // red" gives 2, 3, 4 and "red", and "2px 3px red" has no blur.
    for (int i = 2; i < w.size(); ++i) {
        if (i == 2 && IsBorderWidth(w[i]))
            s.Blur = StripPxUnit(w[i]);
        else if (i == 3 && !s.Blur.isEmpty() && IsBorderWidth(w[i]))
            s.Spread = StripPxUnit(w[i]);
        else
            s.Colour = s.Colour.isEmpty() ? w[i] : s.Colour + u' ' + w[i];
    }
    return s;
}

QString ComposeBoxShadow(const TBoxShadow &S)
{
    auto zero = [](const QString &v) { return v.trimmed().isEmpty() || v.trimmed() == u'0'; };
    // Inset or a colour alone does not make a shadow. A blur or spread of "0" is not blank, so it
    // does keep the shadow.
    if (zero(S.X) && zero(S.Y) && S.Blur.trimmed().isEmpty() && S.Spread.trimmed().isEmpty())
        return QString();
    QString out = S.Inset ? QStringLiteral("inset ") : QString();
    // An empty offset is written as 0, because the lengths are told apart by their position.
    out += WithPxUnit(S.X.trimmed().isEmpty() ? QStringLiteral("0") : S.X) + u' ' +
           WithPxUnit(S.Y.trimmed().isEmpty() ? QStringLiteral("0") : S.Y);
    if (!S.Blur.trimmed().isEmpty())
        out += u' ' + WithPxUnit(S.Blur);
    if (!S.Spread.trimmed().isEmpty())
        out += u' ' + WithPxUnit(S.Spread);
    if (!S.Colour.trimmed().isEmpty())
        out += u' ' + S.Colour.trimmed();
    return out.trimmed();
}

namespace {

// A border shorthand's words into one slot; omitted parts go back to their
// initial (empty) value, as the shorthand resets them.
void parseBorderValue(const QString &Value, TBoxValues &V, int Slot)
{
    V.BorderWidth[Slot].clear();
    V.BorderStyle[Slot].clear();
    V.BorderColour[Slot].clear();
    // Words that are neither a width nor a style collect in the colour, in their order. An
    // "!important" therefore ends up behind the colour and comes out last again in ComposeBorder.
    for (const QString &w : words(Value)) {
        if (IsBorderWidth(w))
            V.BorderWidth[Slot] = StripPxUnit(w);
        else if (IsBorderStyle(w))
            V.BorderStyle[Slot] = w.toLower();
        else
            V.BorderColour[Slot] =
                V.BorderColour[Slot].isEmpty() ? w : V.BorderColour[Slot] + u' ' + w;
    }
}

// Fills F, with the sides at 0 to 3 and the whole-box value at bsAll. The shorthand sets one of
// the two forms and clears the other; a side name changes its own slot. Names that match neither
// are ignored.
void readSides(const QString &Base, const QString &Name, const QString &Value, QString F[5],
               bool &Important)
{
    if (Name == Base) {
        QString sides[4];
        if (SplitFourSides(Value, sides)) {
            for (int i = 0; i < 4; ++i)
                F[i] = sides[i];
            F[bsAll].clear();
            Important = hasImportant(Value);
        } else {
            // A single value keeps any "!important" in its own text, so the flag is cleared;
            // otherwise writeSides could add a second one.
            F[bsAll] = StripPxUnit(Value);
            for (int i = 0; i < 4; ++i)
                F[i].clear();
            Important = false;
        }
        return;
    }
    for (int i = 0; i < 4; ++i)
        if (Name == Base + u'-' + side(i))
            F[i] = StripPxUnit(Value);
}

} // namespace

TBoxValues ReadBoxCode(const QString &Code)
{
    TBoxValues v;
    QSet<QString> seen;
    QString radius[5];
    bool marginImportant = false, paddingImportant = false;
    // Declarations apply in their order, as in the cascade: a later
    // shorthand resets the sides before it, a later side overrides the
    // shorthand before it.
    for (const QString &line : Code.split(u'\n')) {
        // Splits at the first "=", so the value may contain more of them. A line without one, or
        // without a name before it, is skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (seen.contains(name))
            continue;
        seen.insert(name);
        if (name == QLatin1String("width"))
            v.Width = StripPxUnit(value);
        else if (name == QLatin1String("height"))
            v.Height = StripPxUnit(value);
        else if (name.startsWith(QLatin1String("margin")))
            readSides(QStringLiteral("margin"), name, value, v.Margin, marginImportant);
        else if (name.startsWith(QLatin1String("padding")))
            readSides(QStringLiteral("padding"), name, value, v.Padding, paddingImportant);
        else if (name == QLatin1String("box-shadow"))
            v.ShadowValue = value;
        else if (name.endsWith(QLatin1String("radius"))) {
            // This branch has to come before the border one, whose prefix test would take the
            // radius names as well. The raw texts are collected first, since whether the fields
            // are shown depends on all five.
            if (name == QLatin1String("border-radius"))
                radius[bsAll] = value;
            for (int i = 0; i < 4; ++i)
                if (name == QStringLiteral("border-%1-radius").arg(QLatin1String(kCorners[i])))
                    radius[i] = value;
        } else if (name.startsWith(QLatin1String("border"))) {
            for (int slot = 0; slot < 5; ++slot) {
                const QString base = slot == bsAll ? QStringLiteral("border")
                                                   : QStringLiteral("border-") + side(slot);
                if (name == base) {
                    // For the plain "border" the four side slots are then filled from an empty
                    // value, which clears what earlier side lines had set.
                    parseBorderValue(value, v, slot);
                    if (slot == bsAll)
                        for (int i = 0; i < 4; ++i)
                            parseBorderValue(QString(), v, i);
                } else if (name == base + QLatin1String("-width")) {
                    // A list such as "1px 2px" stays whole in the slot, since it does not end in a
                    // single px length. As with the shorthand, the all-sides form clears the sides
                    // read before it.
                    v.BorderWidth[slot] = StripPxUnit(value);
                    if (slot == bsAll)
                        for (int i = 0; i < 4; ++i)
                            v.BorderWidth[i].clear();
                } else if (name == base + QLatin1String("-style")) {
                    v.BorderStyle[slot] = value;
                    if (slot == bsAll)
                        for (int i = 0; i < 4; ++i)
                            v.BorderStyle[i].clear();
                } else if (name == base + QLatin1String("-color")) {
                    v.BorderColour[slot] = value;
                    if (slot == bsAll)
                        for (int i = 0; i < 4; ++i)
                            v.BorderColour[i].clear();
                }
            }
        }
    }
    v.MarginImportant = marginImportant;
    v.PaddingImportant = paddingImportant;
    // One radius of several values, such as "10px 5px", switches off all five fields, which then
    // stay empty. WriteBoxCode writes no radius line in that case, so the rule keeps its own.
    v.RadiusShown = true;
    for (const QString &r : radius)
        if (!IsSingleValue(r))
            v.RadiusShown = false;
    if (v.RadiusShown)
        for (int i = 0; i < 5; ++i)
            v.Radius[i] = StripPxUnit(radius[i]);
    // ShadowValue stays as read, because the later shadows are taken from it again when writing.
    v.Shadow = ParseBoxShadow(v.ShadowValue);
    return v;
}

namespace {

// Output lines in the order they were added. An added line with an empty value stays in the list,
// as it stands for a removal.
struct TLines {
    QStringList L;
    void add(const QString &Name, const QString &Value) { L << Name + u'=' + Value; }
    // The "=" is part of the comparison, so looking for "border" does not hit "border-width=".
    // Returns -1 if the name has no line.
    int find(const QString &Name) const
    {
        for (int i = 0; i < L.size(); ++i)
            if (L[i].startsWith(Name + u'='))
                return i;
        return -1;
    }
};

// A split shorthand's "!important" goes back onto the shorthand it came from.
void writeSides(TLines &Out, const QString &Base, const QString F[5], bool ShortHands,
                bool Important)
{
    // The shorthand needs a value for every side. With one missing, the fields are written singly,
    // as a blank piece would shift the values after it to other sides.
    const bool all = !F[0].isEmpty() && !F[1].isEmpty() && !F[2].isEmpty() && !F[3].isEmpty();
    if (ShortHands && all) {
        // Sides 10, 20, 10, 20 give "margin=10px 20px". The side lines that follow are empty, so
        // old side declarations do not override the shorthand.
        Out.add(Base, CompressFourSides(WithPxUnit(F[0]), WithPxUnit(F[1]), WithPxUnit(F[2]),
                                        WithPxUnit(F[3])) +
                          (Important ? QStringLiteral(" !important") : QString()));
        for (int i : {bsLeft, bsRight, bsTop, bsBottom})
            Out.add(Base + u'-' + side(i), QString());
    } else {
        Out.add(Base, WithPxUnit(F[bsAll]));
        for (int i : {bsLeft, bsRight, bsTop, bsBottom})
            Out.add(Base + u'-' + side(i), WithPxUnit(F[i]));
    }
}

// Everything after the first shadow, which the dialog does not edit.
QString otherShadows(const QString &Value)
{
    QStringList shadows;
    language::SplitCssValueByCommas(Value, shadows);
    if (shadows.size() < 2)
        return QString();
    shadows.removeFirst();
    for (QString &s : shadows)
        s = s.trimmed();
    return shadows.join(QStringLiteral(", "));
}

} // namespace

// If the first shadow was emptied, the others are returned without it: from "1px 1px red, 2px 2px
// blue" remains "2px 2px blue".
QString ComposeBoxShadowValue(const TBoxShadow &Shadow, const QString &Original)
{
    const QString first = ComposeBoxShadow(Shadow);
    const QString rest = otherShadows(Original);
    if (rest.isEmpty())
        return first;
    return first.isEmpty() ? rest : first + QStringLiteral(", ") + rest;
}

QStringList WriteBoxCode(const TBoxValues &V, bool ShortHands)
{
    TLines out;
    out.add(QStringLiteral("width"), WithPxUnit(V.Width));
    out.add(QStringLiteral("height"), WithPxUnit(V.Height));
    writeSides(out, QStringLiteral("margin"), V.Margin, ShortHands, V.MarginImportant);
    // The order of the width, style and colour lines. The shorthand lines further down use another
    // order, with left and right before top and bottom.
    const int order[5] = {bsAll, bsTop, bsLeft, bsRight, bsBottom};
    auto base = [](int slot) {
        return slot == bsAll ? QStringLiteral("border") : QStringLiteral("border-") + side(slot);
    };
    if (ShortHands) {
        // Starts by asking for the removal of every longhand, as the shorthands replace them. The
        // loop below changes these lines where a slot has no style, so they must already be in the
        // list.
        for (const char *part : {"-width", "-style", "-color"})
            for (int slot : order)
                out.add(base(slot) + QLatin1String(part), QString());
        for (int slot : {bsAll, bsLeft, bsRight, bsTop, bsBottom}) {
            const QString value =
                ComposeBorder(V.BorderWidth[slot], V.BorderStyle[slot], V.BorderColour[slot]);
            out.add(base(slot), value);
            if (!value.isEmpty())
                continue;
            // Without a style there is no shorthand: width and colour keep
            // their own declarations, and an empty one is left alone.
            const QPair<QString, QString> parts[2] = {
                {QStringLiteral("-width"), WithPxUnit(V.BorderWidth[slot])},
                {QStringLiteral("-color"), V.BorderColour[slot]}};
            for (const auto &[suffix, text] : parts) {
                // Looked up anew for each part, because removing a line moves the ones behind it.
                const int at = out.find(base(slot) + suffix);
                if (at < 0)
                    continue;
                // Dropping the line leaves the rule's declaration untouched, where an empty value
                // would delete it. With width "2", no style and no colour, the slot gives
                // "-width=2px", an empty "-style" and no "-color" line.
                if (text.trimmed().isEmpty())
                    out.L.removeAt(at);
                else
                    out.L[at] = base(slot) + suffix + u'=' + text;
            }
        }
    } else {
        for (int slot : order)
            out.add(base(slot) + QStringLiteral("-width"), WithPxUnit(V.BorderWidth[slot]));
        for (int slot : order)
            out.add(base(slot) + QStringLiteral("-style"), V.BorderStyle[slot]);
        const QString &c = V.BorderColour[bsAll];
        // If the four sides repeat the general colour, it is written once as border-color and the
        // side lines are left empty to remove them.
        const bool same = V.BorderColour[bsTop] == c && V.BorderColour[bsBottom] == c &&
                          V.BorderColour[bsLeft] == c && V.BorderColour[bsRight] == c;
        for (int slot : order)
            out.add(base(slot) + QStringLiteral("-color"),
                    same ? (slot == bsAll ? c : QString()) : V.BorderColour[slot]);
        // In this mode the values are in the longhands, so all five shorthands are asked to go.
        for (int slot : {bsAll, bsLeft, bsRight, bsTop, bsBottom})
            out.add(base(slot), QString());
    }
    writeSides(out, QStringLiteral("padding"), V.Padding, ShortHands, V.PaddingImportant);
    if (V.RadiusShown) {
        out.add(QStringLiteral("border-radius"), WithPxUnit(V.Radius[bsAll]));
        // Visits the bottom-left corner before the bottom-right one; the index still picks the
        // matching name and value.
        for (int i : {0, 1, 3, 2})
            out.add(QStringLiteral("border-%1-radius").arg(QLatin1String(kCorners[i])),
                    WithPxUnit(V.Radius[i]));
    }
    out.add(QStringLiteral("box-shadow"), ComposeBoxShadowValue(V.Shadow, V.ShadowValue));
    return out.L;
}

// Follows the field order of WriteBoxCode but drops blank values, since a preview has no earlier
// declarations to remove. General values come before the sides, so in the style sheet a side
// overrides them.
QStringList PreviewDeclarations(const TBoxValues &V, bool WithShadow)
{
    QStringList out;
    auto add = [&](const QString &Name, const QString &Value) {
        if (!Value.trimmed().isEmpty())
            out << Name + u'=' + Value;
    };
    add(QStringLiteral("width"), WithPxUnit(V.Width));
    add(QStringLiteral("height"), WithPxUnit(V.Height));
    for (const char *box : {"margin", "padding"}) {
        const QString *f = QLatin1String(box) == QLatin1String("margin") ? V.Margin : V.Padding;
        add(QLatin1String(box), WithPxUnit(f[bsAll]));
        for (int i : {bsLeft, bsRight, bsTop, bsBottom})
            add(QLatin1String(box) + u'-' + side(i), WithPxUnit(f[i]));
        // The borders are added within the margin's turn, which places them between margin and
        // padding.
        if (QLatin1String(box) == QLatin1String("margin")) {
            for (int slot : {bsAll, bsLeft, bsRight, bsTop, bsBottom}) {
                const QString base = slot == bsAll ? QStringLiteral("border")
                                                   : QStringLiteral("border-") + side(slot);
                const QString b =
                    ComposeBorder(V.BorderWidth[slot], V.BorderStyle[slot], V.BorderColour[slot]);
                add(base, b);
                // Same rule as in WriteBoxCode: without a style, width and colour are given
                // separately.
                if (b.isEmpty()) {
                    add(base + QStringLiteral("-width"), WithPxUnit(V.BorderWidth[slot]));
                    add(base + QStringLiteral("-color"), V.BorderColour[slot]);
                }
            }
        }
    }
    if (V.RadiusShown) {
        add(QStringLiteral("border-radius"), WithPxUnit(V.Radius[bsAll]));
        for (int i = 0; i < 4; ++i)
            add(QStringLiteral("border-%1-radius").arg(QLatin1String(kCorners[i])),
                WithPxUnit(V.Radius[i]));
    }
    if (WithShadow)
        add(QStringLiteral("box-shadow"), ComposeBoxShadow(V.Shadow));
    return out;
}

QString PreviewPage(const TBoxValues &V, bool ShadowPage)
{
    QString declarations;
    for (const QString &line : PreviewDeclarations(V, ShadowPage)) {
        const qsizetype eq = line.indexOf(u'=');
        // Values come from the user's rule: nothing in them may close the
        // style element early.
        QString value = line.mid(eq + 1);
        // The space ends the CSS escape. Without it, a following hex digit would be read as part
        // of the code: "<a" becomes "\3C a", not "\3Ca".
        value.replace(u'<', QStringLiteral("\\3C "));
        declarations += line.left(eq) + QStringLiteral(": ") + value + QStringLiteral(";\n");
    }
    QString neighbours;
    // The fixed margin and padding come after the rule's own declarations and so win over normal
    // ones, leaving room around the box. The neighbouring blocks are hidden.
    if (ShadowPage) {
        declarations += QStringLiteral("margin: 30px; padding: 20px;");
        neighbours = QStringLiteral("display: none; ");
    }
    // The background of the test block comes before the declarations, so that a later declaration
    // in the same block can override it.
    const QString sheet =
        QStringLiteral("#block { background-color: #EAEAEA; padding: 10px; text-align: center; ") +
        neighbours + QStringLiteral("} #test { background-color: #D2E9FF; ") + declarations +
        QStringLiteral("}");
    return QStringLiteral("<!DOCTYPE html>\n<html><head><title>Preview</title>"
                          "<style type=\"text/css\">\n") +
           sheet +
           QStringLiteral("\n--></style></head>\n<body>\n"
                          "<div id=\"block\">previous element</div>\n"
                          "<div id=\"test\">Content Text</div>\n"
                          "<div id=\"block\">next element</div>\n</body></html>");
}

} // namespace webtools
