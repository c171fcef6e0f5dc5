// The CSS value builders: what each reads from an incoming value, what it
// writes back, and the dialogs' own behaviour around those values.

#include "webtools/cssbuilders/cssbuildervalues.h"
#include "webtools/cssbuilders/frmCssBuilders.h"
#include "webtools/cssbuilders/frmCssValueDialogs.h"
#include "webtools/tests/InspectorPrint.h"

#include "foundation/colorutils.h"
#include "testing/TestSupport.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace webtools;

namespace {

// Named colours come from the program's colour table.
void useColourNames()
{
    // Tests that read names such as red or blue call this first, because whether a word counts as
    // a colour depends on this table.
    foundation::SetColorNamesFile(testing_support::dataDir() + "/colors.ini");
}

// Each text is read into a value and composed again, so a case checks both directions.
// ReadTextShadow keeps numbers as text without their unit, and ComposeTextShadow adds px to each.
TEST(TextShadowValue, ReadsTheFirstShadow)
{
    useColourNames();
    // An empty text gives the builder's starting shadow, 1 1 3 #808080, while parts missing from a
    // given shadow become 0 and #000000: "0.5em 1px" is written as "0.5px 1px 0px #000000".
    // Colours come back in lower case. Replaced is set when a further shadow is dropped, but not
    // for a changed unit.
    const struct {
        const char *in, *x, *y, *blur, *colour;
        bool replaced;
        const char *out;
    } cases[] = {
        {"", "1", "1", "3", "#808080", false, "1px 1px 3px #808080"},
        {"2px 2px 4px rgba(0,0,0,0.5), 1px 1px red", "2", "2", "4", "rgba(0,0,0,0.5)", true,
         "2px 2px 4px rgba(0,0,0,0.5)"},
        // Units other than px are dropped: the builder writes px.
        {"0.5em 1px", "0.5", "1", "0", "#000000", false, "0.5px 1px 0px #000000"},
        {"#FFF -1px 2px", "-1", "2", "0", "#fff", false, "-1px 2px 0px #fff"},
        // A named colour is a colour, not an offset.
        {"1px 2px 3px red", "1", "2", "3", "red", false, "1px 2px 3px red"},
        {"  1PX 2PX 3PX HSL(0, 0%, 50%)  ", "1", "2", "3", "hsl(0, 0%, 50%)", false,
         "1px 2px 3px hsl(0, 0%, 50%)"},
    };
    for (const auto &c : cases) {
        const TTextShadowValue v = ReadTextShadow(c.in);
        EXPECT_EQ(v.X, c.x) << c.in;
        EXPECT_EQ(v.Y, c.y) << c.in;
        EXPECT_EQ(v.Blur, c.blur) << c.in;
        EXPECT_EQ(v.ColorText, c.colour) << c.in;
        EXPECT_EQ(v.Replaced, c.replaced) << c.in;
        EXPECT_EQ(ComposeTextShadow(v), c.out) << c.in;
    }
}

TEST(TextShadowValue, PreviewPageKeepsDocumentTextInert)
{
    // Both texts try to leave their place in the page: the shadow with a quote and a tag, the
    // style text with a closing brace and a closing style tag.
    const QString page = TextShadowPreviewPage("1px 1px red\"><script>alert(1)</script>",
                                               "color: red; } </style><script>x()</script>", true,
                                               TShadowBackground::Black);
    EXPECT_FALSE(page.contains("<script")) << page.toStdString();
    // The one closing tag is the page's own. A second would end the style sheet early and turn the
    // rest of the document's text into markup.
    EXPECT_EQ(page.count("</style>"), 1) << page.toStdString();
    EXPECT_TRUE(page.contains("font-weight: bold;background-color: #111111; color: #EEEEEE;"));
    // The shadow is still shown, with its quote written as an entity, so the text is escaped and
    // not simply thrown away.
    EXPECT_TRUE(page.contains("text-shadow: 1px 1px red&quot;"));
    EXPECT_TRUE(page.contains("Sky is blue"));
}

// The builder knows four directions: 0 to bottom, 1 to right, 2 to bottom right, 3 to bottom left.
// Others are turned round by exchanging the colours, so "to top, red, blue" becomes type 0 with
// blue first, which looks the same.
TEST(GradientValue, ReadsDirectionAndColours)
{
    useColourNames();
    // The prefixed form names the side it starts from, so left becomes "to right". The stops 10%
    // and 90% are lost, and the commas inside rgba() do not split the colour. An unknown colour
    // falls back to its own default while the other is kept, as in the last case. Replaced is
    // false for the empty text alone.
    const struct {
        const char *in;
        int type;
        const char *c1, *c2;
        bool replaced;
        const char *out;
    } cases[] = {
        {"", 0, "#5CC3FF", "#0060BF", false, "linear-gradient(to bottom, #5CC3FF, #0060BF)"},
        {"linear-gradient(to top, red, blue)", 0, "blue", "red", true,
         "linear-gradient(to bottom, blue, red)"},
        // Two parts: nothing read, but the value will be replaced.
        {"linear-gradient(red, blue)", 0, "#5CC3FF", "#0060BF", true,
         "linear-gradient(to bottom, #5CC3FF, #0060BF)"},
        {"-webkit-linear-gradient(left, #fff 10%, rgba(0, 0, 0, 0.5) 90%)", 1, "#fff",
         "rgba(0, 0, 0, 0.5)", true, "linear-gradient(to right, #fff, rgba(0, 0, 0, 0.5))"},
        {"linear-gradient(to top right, #111, #222) , url(x.png)", 3, "#222", "#111", true,
         "linear-gradient(to bottom left, #222, #111)"},
        {"linear-gradient(to bottom right, nocolour, #222)", 2, "#5CC3FF", "#222", true,
         "linear-gradient(to bottom right, #5CC3FF, #222)"},
    };
    for (const auto &c : cases) {
        const TGradientValue v = ReadGradient(c.in);
        EXPECT_EQ(v.Type, c.type) << c.in;
        EXPECT_EQ(v.Color1, c.c1) << c.in;
        EXPECT_EQ(v.Color2, c.c2) << c.in;
        EXPECT_EQ(v.Replaced, c.replaced) << c.in;
        EXPECT_EQ(ComposeGradient(v), c.out) << c.in;
    }
    EXPECT_FALSE(GradientPreviewPage("red\"><script>").contains("<script"));
}

// Number and unit are split as text. The count of decimals is taken from what was written, and the
// step of the spin box follows from it.
TEST(NumberValue, SplitsNumberAndUnit)
{
    // A missing zero is added and a plus sign dropped: ".25" becomes 0.25 with 2 decimals and so a
    // step of 0.01. A text without a number, such as auto, gives 0 and goes whole into the unit.
    const struct {
        const char *in, *number, *unit;
        int decimals;
        double step;
    } cases[] = {
        {"12px", "12", "px", 0, 1},   {"1.5em", "1.5", "em", 1, 0.1},
        {".25", "0.25", "", 2, 0.01}, {"+3pt", "3", "pt", 0, 1},
        {"-.5", "-0.5", "", 1, 0.1},  {"auto", "0", "auto", 0, 1},
        {"150 %", "150", "%", 0, 1},  {"", "0", "", 0, 1},
    };
    for (const auto &c : cases) {
        const TNumberParts p = SplitNumberValue(c.in);
        EXPECT_EQ(p.Number, c.number) << c.in;
        EXPECT_EQ(p.Unit, c.unit) << c.in;
        EXPECT_EQ(p.Decimals, c.decimals) << c.in;
        double step = 0;
        int places = 0;
        NumberStepForDecimals(p.Decimals, step, places);
        EXPECT_DOUBLE_EQ(step, c.step) << c.in;
    }
    // NumberStepFor works from the value itself instead of its text: 2.25 needs two places and
    // gives 0.01, while 2 needs none and gives 1. The sign makes no difference.
    const struct {
        double value, step;
        int places;
    } steps[] = {{2, 1, 0}, {2.5, 0.1, 1}, {2.25, 0.01, 2}, {-1.5, 0.1, 1}, {-3, 1, 0}};
    for (const auto &s : steps) {
        double step = 0;
        // Starts at -1 because 0 is a valid answer, and a call that left the variable alone would
        // otherwise go unnoticed.
        int places = -1;
        NumberStepFor(s.value, step, places);
        EXPECT_DOUBLE_EQ(step, s.step) << s.value;
        EXPECT_EQ(places, s.places) << s.value;
    }
    const QStringList units = {"px", "em", "rem"};
    // With the last argument true an unknown unit still selects an entry, here index 1, while with
    // false it gives -1. Upper and lower case are treated alike, and an empty unit selects the
    // first entry.
    EXPECT_EQ(UnitIndex(units, "vw", true), 1);
    EXPECT_EQ(UnitIndex(units, "REM", true), 2);
    EXPECT_EQ(UnitIndex(units, "", true), 0);
    EXPECT_EQ(UnitIndex(units, "vw", false), -1);
}

TEST(NumberDialog, ShowsAndReturnsTheValue)
{
    // Mode 1 offers the list of units, mode 2 shows a percent sign and mode 0 a bare number. With
    // match true a unit missing from the list is exchanged and the number stays, so 2vw becomes
    // 2em. With match false the foreign unit is kept, as with em in "px|rem".
    const struct {
        const char *in;
        int mode;
        const char *units;
        bool match;
        const char *shown, *unit, *out;
    } cases[] = {
        {"12px", 1, "px|em", true, "12", "px", "12px"},
        {"1.5em", 1, "px|em", true, "1.5", "em", "1.5em"},
        {"1.5em", 1, "px|rem", false, "1.5", "em", "1.5em"},
        {"2vw", 1, "px|em|rem", true, "2", "em", "2em"},
        {".25", 0, "", true, "0.25", "", "0.25"},
        {"50%", 2, "", true, "50", "", "50%"},
        // A unitless line height stays unitless with an empty first unit.
        {"1.4", 1, "|%|px|em", true, "1.4", "", "1.4"},
    };
    for (const auto &c : cases) {
        TfmEditNum form;
        form.Load(c.in, c.mode, c.units, c.match);
        EXPECT_EQ(form.edValue->text(), c.shown) << c.in;
        if (c.mode == 1) {
            EXPECT_EQ(form.cbxUnits->currentText(), c.unit) << c.in;
        }
        EXPECT_EQ(form.Result(), c.out) << c.in;
        // The dialog is not shown in the test, so isVisible would be false in each mode. isHidden
        // tells whether the label itself was hidden.
        EXPECT_EQ(!form.lbPercent->isHidden(), c.mode == 2) << c.in;
    }
    TfmEditNum form;
    form.Load("1.5em", 1, "px|em", true);
    EXPECT_DOUBLE_EQ(form.edValue->singleStep(), 0.1);
    // The step follows the current value and not the loaded text: going from 1.5 to 2 changes it
    // from 0.1 to 1, and the result reads "2em" without a trailing zero.
    form.edValue->setValue(2);
    EXPECT_DOUBLE_EQ(form.edValue->singleStep(), 1);
    EXPECT_EQ(form.Result(), "2em");
}

// The dialog takes and returns lines of the form name=value. An empty value after the equals sign
// stands for a declaration to remove.
TEST(ParagraphValues, RoundTripsTheDeclarations)
{
    TfmCssParagraph form;
    // The lines come in mixed order, with color, which the dialog does not handle, and without
    // margin-bottom.
    form.Load("color=red\ntext-align=center\nmargin-left=1.5em\nmargin-top=10px\n"
              "margin-right=auto\ntext-indent=-2px\nword-spacing=50%\nline-height=1.5");
    EXPECT_EQ(form.Numbers[0]->text(), "1.5");
    EXPECT_EQ(form.Units[0]->currentText(), "em");
    const QStringList lines = form.Result().split('\n');
    // The result has a fixed order, whatever the order of the input. color is missing from it, and
    // margin-bottom, which was not given, appears with an empty value.
    EXPECT_EQ(lines, (QStringList{"text-align=center", "margin-left=1.5em",
                                  // A keyword is written back as it was.
                                  "margin-right=auto", "margin-top=10px", "margin-bottom=",
                                  "word-spacing=50%", "text-indent=-2px", "line-height=1.5"}));
    // A cleared number asks for removal, whatever its unit says.
    form.Numbers[2]->clear();
    // The unit box of margin-top was set from 10px, yet no bare unit may be written once the
    // number is gone.
    EXPECT_TRUE(form.Result().split('\n').contains("margin-top="));
}

// Types are joined with commas and conditions with "and", each part being left out when empty. In
// CSS a comma separates whole queries, so in the first case the width applies to screen and not to
// print.
TEST(MediaQuery, ComposesTheQuery)
{
    // The comparison is exact to the blank: max-width is written without one after its colon, the
    // other conditions with one.
    const struct {
        QStringList types;
        const char *maxW, *minW, *maxD, *minD, *orientation, *out;
    } cases[] = {
        {{"print", "screen"}, "600", "", "", "", "", "print, screen and (max-width:600px)"},
        {{}, "", "", "", "", "landscape", "(orientation: landscape)"},
        {{"all"},
         "",
         "320",
         "1024",
         "200",
         "portrait",
         "all and (min-width: 320px) and (max-device-width: 1024px) and (min-device-width: "
         "200px) and (orientation: portrait)"},
        {{}, "", "", "", "", "", ""},
    };
    for (const auto &c : cases) {
        TMediaQueryValues v;
        v.Types = c.types;
        v.MaxWidth = c.maxW;
        v.MinWidth = c.minW;
        v.MaxDeviceWidth = c.maxD;
        v.MinDeviceWidth = c.minD;
        v.Orientation = c.orientation;
        EXPECT_EQ(ComposeMediaQuery(v), c.out);
    }
    TfmCssMediaType form;
    EXPECT_EQ(form.Result(), "all");
    EXPECT_EQ(form.lbInfoTitle->text(), "all");
    form.cbxMediaTypes->item(0)->setCheckState(Qt::Unchecked);
    form.cbxMediaTypes->item(4)->setCheckState(Qt::Checked);
    // The current row and the check marks are independent. The row decides which type is
    // explained, tty here, while the result names the checked one, print.
    form.cbxMediaTypes->setCurrentRow(8);
    EXPECT_TRUE(form.lbInfo->text().endsWith("with the \"tty\" media type."));
    form.edMaxWidth->setText("600");
    EXPECT_EQ(form.Result(), "print and (max-width:600px)");
}

// Fields, bars and preset box mirror each other, so a change in one has to reach the others
// without being undone by their own signals.
TEST(TextShadowDialog, FieldsBarsAndPresets)
{
    useColourNames();
    TfmCssTextShadow form;
    form.Load("2px 2px 4px rgba(0,0,0,0.5), 1px 1px red", "color: blue");
    // The second shadow of the loaded value is dropped, and the dialog has to say so.
    EXPECT_TRUE(form.ReplacementNoteShown());
    EXPECT_EQ(form.tbBlur->value(), 4);
    EXPECT_EQ(form.Code(), "2px 2px 4px rgba(0,0,0,0.5)");
    EXPECT_TRUE(form.PreviewPage().contains("color: blue}"));
    // A bar writes all three fields back.
    form.tbX->setValue(-5);
    EXPECT_EQ(form.edX->text(), "-5");
    EXPECT_EQ(form.Code(), "-5px 2px 4px rgba(0,0,0,0.5)");
    // A preset sets everything and stays shown; a field change resets it.
    form.cbxPresets->setCurrentText("Pressed");
    // The preset replaces the colour as well as the three lengths, so nothing of the loaded shadow
    // is left.
    EXPECT_EQ(form.Code(), "0px 1px 0px #FFFFFF");
    EXPECT_TRUE(form.btnGray->isChecked());
    EXPECT_EQ(form.cbxPresets->currentText(), "Pressed");
    form.edBlur->setText("6");
    EXPECT_EQ(form.tbBlur->value(), 6);
    // Once the blur is edited the values are no longer those of "Pressed", so the box returns to
    // its first entry. The other values of the preset stay, as the code below shows.
    EXPECT_EQ(form.cbxPresets->currentIndex(), 0);
    EXPECT_EQ(form.Code(), "0px 1px 6px #FFFFFF");

    TfmCssTextShadow fresh;
    fresh.Load("", "");
    EXPECT_FALSE(fresh.ReplacementNoteShown());
    EXPECT_EQ(fresh.Code(), "1px 1px 3px #808080");
}

// Follows one gradient through loading, swapping and a change of type, then looks at values the
// dialog cannot read.
TEST(GradientDialog, ReadsSwapsAndWrites)
{
    useColourNames();
    TfmCssGradient form;
    form.Load("linear-gradient(to top, red, blue)");
    EXPECT_TRUE(form.ReplacementNoteShown());
    // "to top" is not among the types, so it is shown as Vertical with the two colours exchanged.
    EXPECT_EQ(form.cbxType->currentText(), "Vertical");
    EXPECT_EQ(form.Code(), "linear-gradient(to bottom, blue, red)");
    // Swap exchanges the colours and leaves the direction alone. The result therefore has the
    // colour order of the loaded text but runs the opposite way.
    form.Swap();
    EXPECT_EQ(form.Code(), "linear-gradient(to bottom, red, blue)");
    form.cbxType->setCurrentIndex(2);
    EXPECT_EQ(form.Code(), "linear-gradient(to bottom right, red, blue)");

    TfmCssGradient empty;
    empty.Load("");
    // Nothing is lost when the value was empty, so no note is shown even though the dialog starts
    // with its own two colours.
    EXPECT_FALSE(empty.ReplacementNoteShown());
    EXPECT_EQ(empty.Code(), "linear-gradient(to bottom, #5CC3FF, #0060BF)");

    // A picture the gradient is to take the place of is named as such.
    TfmCssGradient picture;
    picture.Load("url(img/hero.jpg)");
    EXPECT_TRUE(picture.ReplacementNoteShown());
    EXPECT_TRUE(picture.findChild<QLabel *>("htmWarning")->text().contains("background image"));
    EXPECT_EQ(picture.Code(), "linear-gradient(to bottom, #5CC3FF, #0060BF)");
    // The earlier dialog replaced a gradient and not a picture, so its note must use the other
    // wording.
    EXPECT_TRUE(form.findChild<QLabel *>("htmWarning")->text().contains("gradient will be"));
}

TEST(GradientDialog, EachTypeShowsItsDirectionInAPicture)
{
    TfmCssGradient form;
    // Each picture runs from colour 1 (light) to colour 2 (dark) the way its
    // type writes the gradient: the corner it starts at is the lighter.
    const struct {
        // The points lie a little inside the edges of the picture, near the start and the end of
        // the gradient.
        const char *Type;
        QPoint From, To;
    } cases[] = {
        {"Vertical", {16, 2}, {16, 13}},
        {"Horizontal", {2, 8}, {29, 8}},
        {"Diagonal 1", {2, 2}, {29, 13}},
        {"Diagonal 2", {29, 2}, {2, 13}},
    };
    // The loop below uses fixed indexes into both lists, so their sizes have to be certain first.
    ASSERT_EQ(form.cbxType->count(), 4);
    ASSERT_EQ(form.cbxType->ImageList().size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].Type);
        EXPECT_EQ(form.cbxType->itemText(i), cases[i].Type);
        // The closed box shows the chosen type's picture too.
        EXPECT_FALSE(form.cbxType->itemIcon(i).isNull());
        const QImage picture = form.cbxType->ImageList()[i].toImage();
        const QColor from = picture.pixelColor(cases[i].From), to = picture.pixelColor(cases[i].To);
        // Lightness runs from 0 to 255. The margin of 30 asks for a difference that can be seen,
        // not just a rounding step.
        EXPECT_GT(from.lightness(), to.lightness() + 30);
        // And does not change along the other way.
        const QPoint across = i == 0 ? QPoint(29, 2) : i == 1 ? QPoint(2, 13) : QPoint();
        if (!across.isNull())
            EXPECT_LT(std::abs(picture.pixelColor(across).lightness() - from.lightness()), 12);
    }
}

} // namespace
