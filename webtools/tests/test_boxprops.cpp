// The box dialog's reading of a rule's declarations (shorthands, sides and
// their mixes, in cascade order) and the lines it writes back.

#include "webtools/boxdialog/boxprops.h"

#include <gtest/gtest.h>

using namespace webtools;

namespace {

// The written lines that set something, and those that remove.
QStringList setting(const QStringList &Lines)
{
    // A line that ends in "=" has a name and no value, which is how WriteBoxCode asks for a
    // removal: "margin=2px" stays, "margin-top=" is left out.
    QStringList out;
    for (const QString &l : Lines)
        if (!l.endsWith(u'='))
            out << l;
    return out;
}

// The "=" is part of the prefix, so asking for "border" does not find "border-width=3px". An empty
// answer means a line that removes the property, "<absent>" that there is no line for it at all.
QString valueOf(const QStringList &Lines, const QString &Name)
{
    for (const QString &l : Lines)
        if (l.startsWith(Name + u'='))
            return l.mid(Name.size() + 1);
    return "<absent>";
}

TEST(BoxProps, UnitConventions)
{
    // Only px is taken off, and only a bare number other than 0 gets it back. So "12" becomes
    // "12px", while "0", "auto", "2em" and empty text pass through both ways unchanged.
    const struct {
        const char *in, *stripped, *withPx;
    } cases[] = {
        {"10px", "10", "10px"},   {"1.5px", "1.5", "1.5px"},
        {"-3px", "-3", "-3px"},   {"2em", "2em", "2em"},
        {"auto", "auto", "auto"}, {"0", "0", "0"},
        {"12", "12", "12px"},     {"", "", ""},
        {"50%", "50%", "50%"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StripPxUnit(c.in), c.stripped) << c.in;
        EXPECT_EQ(WithPxUnit(c.in), c.withPx) << c.in;
    }
    // Keywords match in any case, and a bare number or empty text counts as a width too. A unit
    // without a number or an unknown unit does not.
    for (const char *w : {"thin", "MEDIUM", "2px", "1.5em", "3", ""})
        EXPECT_TRUE(IsBorderWidth(w)) << w;
    for (const char *w : {"solid", "red", "#ccc", "px", "2furlongs"})
        EXPECT_FALSE(IsBorderWidth(w)) << w;
    EXPECT_TRUE(IsBorderStyle("Inset"));
    EXPECT_FALSE(IsBorderStyle("wavy"));
}

TEST(BoxProps, FourSides)
{
    QString s[4];
    // The sides come as top, right, bottom, left, and a missing one is taken from the side
    // opposite: "1px 2px 3px" has no left, so it gets the 2 of the right.
    ASSERT_TRUE(SplitFourSides("0 auto", s));
    EXPECT_EQ(QStringList({s[0], s[1], s[2], s[3]}), QStringList({"0", "auto", "0", "auto"}));
    ASSERT_TRUE(SplitFourSides("1px 2px 3px", s));
    EXPECT_EQ(QStringList({s[0], s[1], s[2], s[3]}), QStringList({"1", "2", "3", "2"}));
    // The priority is not counted as a side.
    ASSERT_TRUE(SplitFourSides("1px 2px 3px 4px !important", s));
    EXPECT_EQ(s[3], "4");
    // One value is not split, even with a priority after it: ReadBoxCode keeps such a shorthand
    // under bsAll instead of the four sides.
    EXPECT_FALSE(SplitFourSides("5px !important", s));
    EXPECT_EQ(CompressFourSides("5px", "5px", "5px", "5px"), "5px");
    EXPECT_EQ(CompressFourSides("0", "auto", "0", "auto"), "0 auto");
    // The output has one, two or four values; three are not used, although left equals right here.
    EXPECT_EQ(CompressFourSides("1px", "2px", "3px", "2px"), "1px 2px 3px 2px");
    EXPECT_EQ(ComposeBorder("1", "solid", "red"), "1px solid red");
    EXPECT_EQ(ComposeBorder("", "dotted", ""), "dotted");
    // The style is what makes a border: without it nothing is composed, whatever the width and
    // colour are.
    EXPECT_EQ(ComposeBorder("2", "", "red"), "");
}

TEST(BoxProps, MarginsAndPaddingsRoundTrip)
{
    const struct {
        const char *in, *name, *out;
    } cases[] = {
        {"margin=0 auto", "margin", "0 auto"},
        {"margin=1px 2px 3px", "margin", "1px 2px 3px 2px"},
        {"margin=5px 5px 5px 5px", "margin", "5px"},
        {"padding=1px 2px !important", "padding", "1px 2px !important"},
        {"margin=7px", "margin", "7px"},
        {"width=1.5px", "width", "1.5px"},
        {"height=auto", "height", "auto"},
    };
    for (const auto &c : cases) {
        // Reading and writing with short-hands on gives the shortest form CompressFourSides knows,
        // so four equal values come back as "5px", and a priority survives the trip.
        const QStringList out = WriteBoxCode(ReadBoxCode(c.in), true);
        EXPECT_EQ(valueOf(out, c.name), c.out) << c.in;
    }
    const TBoxValues v = ReadBoxCode("margin=0 auto\nwidth=1.5px");
    // Values are held without px, and bsAll stays empty once the sides differ.
    EXPECT_EQ(v.Margin[bsTop], "0");
    EXPECT_EQ(v.Margin[bsRight], "auto");
    EXPECT_EQ(v.Margin[bsAll], "");
    EXPECT_EQ(v.Width, "1.5");
    const QStringList out = WriteBoxCode(v, true);
    // The written shorthand covers all four sides, so each gets a line that removes its own
    // declaration.
    for (const char *side : {"margin-left", "margin-right", "margin-top", "margin-bottom"})
        EXPECT_EQ(valueOf(out, side), "") << side;
}

TEST(BoxProps, ShorthandAndLonghandMixesFollowTheCascade)
{
    // A side after the shorthand wins over it and is kept.
    TBoxValues v = ReadBoxCode("margin=0 auto\nmargin-top=5px");
    EXPECT_EQ(v.Margin[bsTop], "5");
    // The shorthand is put together again from the merged sides: "0 auto" with a top of 5 makes
    // "5px auto 0 auto".
    EXPECT_EQ(valueOf(WriteBoxCode(v, true), "margin"), "5px auto 0 auto");
    // A shorthand after a side resets it.
    v = ReadBoxCode("margin-top=5px\nmargin=2px");
    EXPECT_EQ(v.Margin[bsTop], "");
    EXPECT_EQ(setting(WriteBoxCode(v, true)), QStringList({"margin=2px"}));
    // A single-value shorthand and a side: both kept as they are.
    v = ReadBoxCode("padding=4px\npadding-left=1em");
    const QStringList out = WriteBoxCode(v, true);
    EXPECT_EQ(valueOf(out, "padding"), "4px");
    EXPECT_EQ(valueOf(out, "padding-left"), "1em");
    // Without short-hand output each side keeps its own declaration.
    v = ReadBoxCode("margin=1px 2px");
    // The sides are written as left, right, top, bottom, not in the order of the shorthand.
    EXPECT_EQ(setting(WriteBoxCode(v, false)),
              QStringList(
                  {"margin-left=2px", "margin-right=2px", "margin-top=1px", "margin-bottom=1px"}));
    // Names compare without regard to case; the first of a name counts.
    v = ReadBoxCode("WIDTH=10px\nwidth=20px");
    EXPECT_EQ(v.Width, "10");
}

TEST(BoxProps, Borders)
{
    TBoxValues v = ReadBoxCode("border=1px solid red");
    QStringList out = WriteBoxCode(v, true);
    EXPECT_EQ(valueOf(out, "border"), "1px solid red");
    // The lines removing the longhands have to come before the shorthand. If the shorthand were
    // missing, this would be -1 and the comparison below would fail.
    const int at = int(out.indexOf("border=1px solid red"));
    for (const char *empty : {"border-width=", "border-style=", "border-color="}) {
        const int e = int(out.indexOf(empty));
        EXPECT_GE(e, 0) << empty;
        EXPECT_LT(e, at) << empty;
    }

    v = ReadBoxCode("border=2px inset #ccc");
    EXPECT_EQ(v.BorderWidth[bsAll], "2");
    EXPECT_EQ(v.BorderStyle[bsAll], "inset");
    EXPECT_EQ(v.BorderColour[bsAll], "#ccc");

    // Longhands without a style: no shorthand can be made, so width and
    // colour keep their declarations and nothing is removed for the empty ones.
    v = ReadBoxCode("border-width=3px\nborder-color=rgba(0, 0, 0, 0.5)");
    out = WriteBoxCode(v, true);
    EXPECT_EQ(valueOf(out, "border-width"), "3px");
    EXPECT_EQ(valueOf(out, "border-color"), "rgba(0, 0, 0, 0.5)");
    // No line at all, as opposed to an empty one that would remove the property.
    EXPECT_EQ(valueOf(out, "border-top-width"), "<absent>");

    // A side shorthand after the main one, and a colour the dialog cannot
    // read: both kept.
    v = ReadBoxCode("border=1px solid var(--line)\nborder-top=2px dashed blue");
    // The var() colour is carried through as text, and the top side keeps its own shorthand
    // because it differs from the rest.
    out = WriteBoxCode(v, true);
    EXPECT_EQ(valueOf(out, "border"), "1px solid var(--line)");
    EXPECT_EQ(valueOf(out, "border-top"), "2px dashed blue");

    // Without short-hands: longhands, one colour when all agree, and the
    // shorthands removed.
    v = ReadBoxCode("border=1px solid red");
    out = WriteBoxCode(v, false);
    EXPECT_EQ(setting(out),
              QStringList({"border-width=1px", "border-style=solid", "border-color=red"}));
    // Empty and not "<absent>": the old shorthand has to be removed, since the longhands now carry
    // its values.
    EXPECT_EQ(valueOf(out, "border"), "");
}

TEST(BoxProps, RadiiThatAreNotSingleValuesAreLeftAlone)
{
    // One elliptical radius takes the whole group out of the dialog. Not even a removal line may
    // be written, so the corner's plain 3px stays untouched as well.
    TBoxValues v = ReadBoxCode("border-radius=10px / 20px\nborder-top-left-radius=3px");
    EXPECT_FALSE(v.RadiusShown);
    for (const QString &line : WriteBoxCode(v, true))
        EXPECT_FALSE(line.contains("radius")) << line.toStdString();
    v = ReadBoxCode("border-radius=4px\nborder-bottom-right-radius=1em");
    EXPECT_TRUE(v.RadiusShown);
    const QStringList out = WriteBoxCode(v, true);
    EXPECT_EQ(valueOf(out, "border-radius"), "4px");
    EXPECT_EQ(valueOf(out, "border-bottom-right-radius"), "1em");
}

TEST(BoxProps, Shadows)
{
    // The third length is the blur. A fourth would be the spread, which stays empty here.
    TBoxShadow s = ParseBoxShadow("inset 2px 2px 5px #000");
    EXPECT_TRUE(s.Inset);
    EXPECT_EQ(QStringList({s.X, s.Y, s.Blur, s.Spread, s.Colour}),
              QStringList({"2", "2", "5", "", "#000"}));
    EXPECT_EQ(ComposeBoxShadow(s), "inset 2px 2px 5px #000");
    // The spaces and commas inside rgba() do not split the colour.
    s = ParseBoxShadow("1px 2px rgba(0, 0, 0, 0.5)");
    EXPECT_EQ(s.Colour, "rgba(0, 0, 0, 0.5)");
    EXPECT_EQ(ComposeBoxShadow({false, "2", "3", "4", "", "#808080"}), "2px 3px 4px #808080");
    // Without offset, blur or spread there is no shadow to see, so a colour alone composes to
    // nothing.
    EXPECT_EQ(ComposeBoxShadow({false, "0", "0", "", "", "red"}), "");
    EXPECT_EQ(ComposeBoxShadow({true, "0", "0", "", "3", ""}), "inset 0 0 3px");

    // The dialog edits the first shadow; the others stay.
    TBoxValues v = ReadBoxCode("box-shadow=1px 1px red, 0 0 4px blue");
    EXPECT_EQ(valueOf(WriteBoxCode(v, true), "box-shadow"), "1px 1px red, 0 0 4px blue");
    // With both offsets at 0 and no blur, the first shadow composes to nothing, so it drops out of
    // the list together with its comma.
    v.Shadow.X = "0";
    v.Shadow.Y = "0";
    EXPECT_EQ(valueOf(WriteBoxCode(v, true), "box-shadow"), "0 0 4px blue");
    v = ReadBoxCode("box-shadow=0 0 red");
    // With no other shadow left, the line becomes one that removes the property.
    EXPECT_EQ(valueOf(WriteBoxCode(v, true), "box-shadow"), "");
}

TEST(BoxProps, EmptyDialogOnlyRemoves)
{
    const QStringList out = WriteBoxCode(ReadBoxCode(""), true);
    // With no values in the dialog, every line written has to be a removal.
    EXPECT_TRUE(setting(out).isEmpty()) << setting(out).join(" | ").toStdString();
    // The order the lines come in.
    QStringList names;
    for (const QString &l : out)
        names << l.left(l.indexOf(u'='));
    EXPECT_EQ(names.mid(0, 7), QStringList({"width", "height", "margin", "margin-left",
                                            "margin-right", "margin-top", "margin-bottom"}));
    EXPECT_EQ(names.last(), "box-shadow");
    // Only the relative order of these two groups is fixed here, not the exact positions.
    EXPECT_LT(names.indexOf("border"), names.indexOf("padding"));
}

TEST(BoxProps, PreviewPageKeepsValuesInsideTheStyle)
{
    TBoxValues v = ReadBoxCode("width=10px\nborder=1px solid red");
    // Set straight into the field, past ReadBoxCode, so it is PreviewPage itself that has to keep
    // the markup out of the page.
    v.Height = "1px}</style><script>alert(1)</script>";
    const QString page = PreviewPage(v, false);
    EXPECT_TRUE(page.contains("#test { background-color: #D2E9FF; width: 10px;"));
    EXPECT_TRUE(page.contains("border: 1px solid red;"));
    EXPECT_FALSE(page.contains("<script>"));
    EXPECT_TRUE(PreviewPage(v, true).contains("display: none;"));
}

} // namespace
