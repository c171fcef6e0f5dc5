// The guess of a word's type, shorthand values split into their sub-rows and
// joined back, and the entries of a row's drop-down.

#include "InspectorPrint.h"
#include "webtools/inspector/inspectordefs.h"
#include "webtools/inspector/inspectorvalues.h"

#include "testing/TestSupport.h"

#include "foundation/colorutils.h"

#include <gtest/gtest.h>

using namespace webtools;

namespace {

// The default number types with short unit lists of the tests' own, so the results do not hang on
// the default units. Entries 1 to 3 are lengths, times and angles. "svw" is there on purpose: it
// contains an s, and "2s" must still be read as a time.
TNumberTypes units()
{
    TNumberTypes t = DefaultNumberTypes();
    t[1].Typestr = "px|em|rem|svw|vh|%";
    t[2].Typestr = "s|ms";
    t[3].Typestr = "deg|turn";
    return t;
}

// The file of colour names is set before each test, since the cases expect plain words such as red
// and navy to count as colours.
class InspectorValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::SetColorNamesFile(testing_support::dataDir() + "/colors.ini");
    }
};

TEST_F(InspectorValues, TheTypeOfAWord)
{
    // The sub-row's name matters where the word alone is not enough: "12" is a number under
    // font-weight while "0" under margin-left is a length, and url(a.png) is an image under
    // background-image but a plain url under cursor. A word that fits no type comes back as
    // itself, as "12zz", "#ff" and "solid" do.
    const struct {
        const char *Word;
        const char *Sub;
        const char *Type;
    } cases[] = {
        {"12px", "font-size", "<length>"},
        {"2s", "transition-duration", "<time>"}, // the unit whole, not a piece of "svw"
        {"250ms", "x", "<time>"},
        {".5em", "x", "<length>"},
        {"-1.5turn", "x", "<angle>"},
        {"12", "font-weight", "<number>"},
        {"0", "margin-left", "<length>"}, // a bare number on a box side is a length
        {"1", "padding-top", "<length>"},
        {"50%", "x", "<percentage>"},
        {"12zz", "x", "12zz"},
        {"#fff", "x", "<color>"},
        {"#A0B0C0", "x", "<color>"},
        {"#ff", "x", "#ff"},
        {"red", "x", "<color>"},
        {"RGBA(0,0,0,.5)", "x", "<color>"},
        {"hsl(0,0%,0%)", "x", "<color>"},
        {"url(a.png)", "background-image", "<imageurl>"},
        {"url(a.png)", "cursor", "<url>"},
        {"linear-gradient(red,blue)", "x", "<imageurl>"},
        {"-webkit-radial-gradient(red,blue)", "x", "<imageurl>"},
        {"solid", "x", "solid"},
    };
    const TNumberTypes t = units();
    for (const auto &c : cases)
        EXPECT_EQ(GuessValueType(c.Word, c.Sub, t), c.Type) << c.Word;
}

// The order is that of the font shorthand, and the tests count on it: 2 is the size, 3 the line
// height, 4 the family. The third field is the value, left empty for SplitShorthandValue to fill.
std::vector<TSubValue> fontSubs()
{
    return {{"font-style", "normal|italic|oblique", ""},
            {"font-weight", "normal|bold|<number>", ""},
            {"font-size", "<length>|<percentage>", ""},
            {"line-height", "normal|<number>|<length>", ""},
            {"font-family", "<font>", ""}};
}

// Puts the sub-row values in one list, so that one comparison covers them all and a failure prints
// them together.
QStringList values(const std::vector<TSubValue> &Subs)
{
    QStringList v;
    for (const TSubValue &s : Subs)
        v << s.Value;
    return v;
}

TEST_F(InspectorValues, FontSplitsIntoItsPartsAndJoinsWithItsSlash)
{
    std::vector<TSubValue> subs = fontSubs();
    EXPECT_TRUE(SplitShorthandValue(subs, "italic bold 12px/30px Georgia, serif", "font", units()));
    EXPECT_EQ(values(subs), (QStringList{"italic", "bold", "12px", "30px", "Georgia, serif"}));
    subs[2].Value = "13px";
    EXPECT_EQ(JoinShorthandValue(subs, "font"), "italic bold 13px/30px Georgia, serif");
    // The slash belongs to the line height: when that is emptied, the slash goes too and
    // "13px/30px" becomes "13px".
    subs[3].Value.clear();
    EXPECT_EQ(JoinShorthandValue(subs, "font"), "italic bold 13px Georgia, serif");
    // A quoted family keeps its blank and its slash.
    EXPECT_TRUE(SplitShorthandValue(subs, "12px \"A/B Sans\", serif", "font", units()));
    EXPECT_EQ(subs[4].Value, "\"A/B Sans\", serif");
}

TEST_F(InspectorValues, BoxSidesReadAsCssReadsThem)
{
    std::vector<TSubValue> subs;
    // Top, right, bottom, left is the order in which CSS assigns the words of a box shorthand, so
    // the sub-rows must be listed this way.
    for (const char *side : {"margin-top", "margin-right", "margin-bottom", "margin-left"})
        subs.push_back({side, "auto|<length>|<percentage>", ""});
    ASSERT_EQ(ShorthandKind("margin", subs), TShorthandKind::Sides);
    const struct {
        const char *Value;
        QStringList Sides;
    } cases[] = {
        {"0", {"0", "0", "0", "0"}},
        {"0 auto", {"0", "auto", "0", "auto"}},
        {"1px 2px 3px", {"1px", "2px", "3px", "2px"}},
        {"1px 2px 3px 4px", {"1px", "2px", "3px", "4px"}},
        {"calc(1px + 2px) 0", {"calc(1px + 2px)", "0", "calc(1px + 2px)", "0"}},
    };
    // The same sub-rows serve each case, so a split has to overwrite all four values left by the
    // one before. In "1px 2px 3px" the left side takes the right one's 2px, and joining drops it
    // again because the two are equal.
    for (const auto &c : cases) {
        EXPECT_TRUE(SplitShorthandValue(subs, c.Value, "margin", units())) << c.Value;
        EXPECT_EQ(values(subs), c.Sides) << c.Value;
        EXPECT_EQ(JoinShorthandValue(subs, "margin"), c.Value) << "the shortest form again";
    }
    // Changing one side writes the others as they were meant.
    SplitShorthandValue(subs, "0 auto", "margin", units());
    // "0 auto" was split into 0, auto, 0, auto. With the left side at 5px it no longer equals the
    // right one, so all four words have to be written.
    subs[3].Value = "5px";
    EXPECT_EQ(JoinShorthandValue(subs, "margin"), "0 auto 0 5px");
    // An emptied side takes what the shorthand gives it; all empty is no value.
    subs[3].Value.clear();
    EXPECT_EQ(JoinShorthandValue(subs, "margin"), "0 auto");
    for (TSubValue &s : subs)
        s.Value.clear();
    EXPECT_EQ(JoinShorthandValue(subs, "margin"), "");
    // Five words are more than the four sides can take, so the split reports failure.
    EXPECT_FALSE(SplitShorthandValue(subs, "1px 2px 3px 4px 5px", "margin", units()));
}

TEST_F(InspectorValues, AValueTheSubRowsCannotHoldIsNotRebuiltFromThem)
{
    std::vector<TSubValue> corners;
    for (const char *c : {"border-top-left-radius", "border-top-right-radius",
                          "border-bottom-right-radius", "border-bottom-left-radius"})
        corners.push_back({c, "<length>|<percentage>", ""});
    // The slash gives each corner a second radius, and a sub-row has room for one. The refused
    // split leaves the sub-rows empty, with no half-filled values to join.
    EXPECT_FALSE(SplitShorthandValue(corners, "10px / 5px", "border-radius", units()));
    EXPECT_EQ(values(corners), (QStringList{"", "", "", ""}));

    std::vector<TSubValue> border = {{"border-width", "<length>|thin", ""},
                                     {"border-style", "none|solid|dashed", ""},
                                     {"border-color", "<color>", ""}};
    // The words go to sub-rows by type and not by position: 1px is a length, solid is a listed
    // keyword of the style, red is a colour.
    EXPECT_TRUE(SplitShorthandValue(border, "solid 1px red", "border", units()));
    EXPECT_EQ(values(border), (QStringList{"1px", "solid", "red"}));
    // A word of no known type takes an empty sub-row ...
    EXPECT_TRUE(SplitShorthandValue(border, "1px var(--line)", "border", units()));
    EXPECT_EQ(values(border), (QStringList{"1px", "var(--line)", ""}));
    // ... and with none left the value cannot be shown whole.
    EXPECT_FALSE(SplitShorthandValue(border, "1px solid red extra more", "border", units()));
    // Several layers cannot be shown in one set of sub-rows.
    EXPECT_FALSE(SplitShorthandValue(border, "1px solid red, 2px dashed blue", "border", units()));
}

TEST_F(InspectorValues, ImportantAndColours)
{
    QString v = "red  !IMPORTANT ";
    // The mark is cut from v itself together with the blanks around it, whatever its case. A
    // second call finds nothing left to take and returns false.
    EXPECT_TRUE(TakeImportant(v));
    EXPECT_EQ(v, "red");
    EXPECT_FALSE(TakeImportant(v));
    EXPECT_EQ(WithImportant("red", true), "red !important");
    // Without a value there is nothing to mark, so the result stays empty and does not become a
    // lone "!important".
    EXPECT_EQ(WithImportant("", true), "");
    // Lowercased because the case of the hex digits is not what is tested here. A short "#abc" is
    // passed on unexpanded, rgb() is converted (128 becomes 80, 255 becomes ff), and a word that
    // is no colour gives an empty text.
    EXPECT_EQ(ValueColorHex("red !important").toLower(), "#ff0000");
    EXPECT_EQ(ValueColorHex("#abc").toLower(), "#abc");
    EXPECT_EQ(ValueColorHex("rgb(0, 128, 255)").toLower(), "#0080ff");
    EXPECT_EQ(ValueColorHex("solid"), "");
}

TEST_F(InspectorValues, ListEntriesFollowTheDefinition)
{
    // <length> stands in the definition twice but gives one entry, and <string> gives none, so
    // seven tokens become five captions.
    const std::vector<TListEntry> entries =
        ListEntries("auto|<length>|<percentage>|<color>|<string>|inherit|<length>", units());
    QStringList captions;
    for (const TListEntry &e : entries)
        captions << e.Caption;
    EXPECT_EQ(captions,
              (QStringList{"auto", "Length...", "Percentage...", "Select Color...", "inherit"}));
    EXPECT_TRUE(entries[1].Chooser());
    EXPECT_FALSE(entries[0].Chooser());
}

} // namespace

// Every drop-down the shipped profile gives offers values and dialogs only,
// never a grammar token of the definition file ("<lp>", "<integer>").
TEST(ShippedCssProfile, ListsOfferNoRawValueTypes)
{
    const QString dir = testing_support::dataDir() + "/cssdefs/";
    const TCssRows rows = ReadCssRows(dir + "CSS Actual.ini", dir + "compat.ini");
    // Without this the loops below would pass on a profile that was not read at all.
    ASSERT_GT(rows.Rows.size(), 100u);
    // Holds pointers into rows, including the nested Subs, so rows must stay alive and unchanged
    // while they are in use.
    std::vector<const TRowDef *> all;
    for (const TRowDef &r : rows.Rows) {
        all.push_back(&r);
        for (const TRowDef &s : r.Subs)
            all.push_back(&s);
    }
    for (const TRowDef *r : all) {
        if (r->Editor != TRowEditor::List)
            continue;
        // Uses the resolved definition and the number types read with the profile, not the short
        // lists of units().
        for (const TListEntry &e : ListEntries(r->Resolved, rows.NumberTypes))
            EXPECT_FALSE(e.Caption.startsWith(u'<'))
                << qPrintable(r->Name) << ": " << qPrintable(e.Caption);
    }
}

TEST_F(InspectorValues, WholeNumbersAndFontsAreChosenInTheirDialogs)
{
    const std::vector<TListEntry> entries =
        ListEntries("none|<integer>|<number>|<font>|<string>", units());
    // <integer> and <number> share one "Number..." entry, which keeps the token of the first, and
    // <string> adds none. That leaves none, the number and the font. The size is asserted because
    // the entries are indexed next.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].Caption, "Number...");
    EXPECT_EQ(entries[1].Token, "<integer>");
    EXPECT_EQ(entries[2].Caption, "Choose Font...");
    EXPECT_TRUE(entries[1].Chooser() && entries[2].Chooser());
}
