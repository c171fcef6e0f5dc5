/*
 * Checks colour conversions between integers, hex text, HSL, CSS values and names, mostly by
 * looping over tables of inputs and expected results. Integer colours hold red in the low byte, so
 * tables written as RRGGBB go through SwapRedBlue before they are compared. The names file and the
 * system colour resolver are set through free functions and outlast a single call, so tests that
 * change them put them back. Conversions that read or write decimals run twice, the second time
 * under a comma-decimal locale.
 */
#include "foundation/colorutils.h"
#include "platform/ColorPalette.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace foundation;

namespace {

// Every CSS conversion must come out the same under a comma-decimal locale.
template <class F> void inBothLocales(F &&f)
{
    // The callable runs twice, so it is passed on as an lvalue and must not use up its captures on
    // the first run.
    f();
    testing_support::withCommaDecimalLocale(f);
}

} // namespace

class ColorUtils : public ::testing::Test {
protected:
    void SetUp() override { SetColorNamesFile(testing_support::dataDir() + "/colors.ini"); }
    void TearDown() override { SetColorNamesFile({}); }
};

TEST_F(ColorUtils, IntegersAndHex)
{
    EXPECT_EQ(SwapRedBlue(0x00123456), 0x00563412);
    EXPECT_EQ(SwapRedBlue(int(0xFF123456)), 0x00563412); // high byte dropped
    // Red lands in the lowest byte: 0x12 | 0x34 << 8 | 0x56 << 16 gives 0x563412.
    EXPECT_EQ(MakeColorRGB(0x12, 0x34, 0x56), 0x563412);
    int r, g, b;
    SplitColorRGB(0x563412, r, g, b);
    EXPECT_EQ((std::tuple{r, g, b}), (std::tuple{0x12, 0x34, 0x56}));

    // Three digits are doubled, and the last two of eight are ignored, so "#0000FF80" is plain
    // blue. "#12 456" has six characters after the hash, so a length check alone would let it
    // through.
    struct Case {
        const char *text;
        int color;
    } toColor[] = {
        {"#F00", 0xFF},        {"F00", 0xFF},        {"#FF0000", 0xFF},     {"#ff0000", 0xFF},
        {"#GG0000", kNoColor}, {"", kNoColor},       {"#", kNoColor},       {"#0000FF80", 0xFF0000},
        {"#1e90ff", 0xFF901E}, {"0x1234", kNoColor}, {"#12 456", kNoColor},
    };
    for (const auto &c : toColor)
        EXPECT_EQ(HexToColor(c.text), c.color) << c.text;

    EXPECT_EQ(ColorToHex(0x0000FF), "#FF0000");
    EXPECT_EQ(ColorToHex(0xFF901E), "#1E90FF");
    EXPECT_EQ(ColorToHex(kNoColor), "");
    // A high byte of 0xFF marks a system colour, with its index in the low byte, here 5.
    EXPECT_EQ(ColorToHexResolved(int(0xFF000005)), "#FFFFFF"); // window background
    // A theme's palette shows through, as the dark theme sets it.
    platform::setSystemColor(5, 0x302010);
    EXPECT_EQ(ColorToHexResolved(int(0xFF000005)), "#102030");
    platform::resetSystemColors();
    // Other indexes return 0, so passing the wrong one would show up as "#000000".
    SetSystemColorResolver([](int index) { return index == 5 ? 0x202020 : 0; });
    EXPECT_EQ(ColorToHexResolved(int(0xFF000005)), "#202020");
    SetSystemColorResolver({});

    struct HexCase {
        const char *text;
        bool hex, value;
    } kinds[] = {
        {"#abc", true, true},
        {"#abcd", false, false},
        {"#aabbccdd", true, true},
        {"aabbcc", true, true},
        {"#aabbcg", false, false},
        {"rgb(1,2,3)", false, true},
        {"hsla(1,2%,3%,1)", false, true},
        {"rgb(1,2,3", false, false},
        {"RGB(1,2,3)", false, false},
    };
    // The two checks differ only for functional notation, which must be lower case and closed by a
    // bracket to count.
    for (const auto &c : kinds) {
        EXPECT_EQ(IsHexColor(c.text), c.hex) << c.text;
        EXPECT_EQ(IsColorValue(c.text), c.value) << c.text;
    }
}

TEST_F(ColorUtils, HslConversions)
{
    struct Case {
        int h, s, l;
        int rgb; // RRGGBB
    } cases[] = {
        {0, 100, 50, 0xFF0000},   {120, 100, 25, 0x008000}, {240, 100, 50, 0x0000FF},
        {0, 0, 100, 0xFFFFFF},    {0, 0, 0, 0x000000},      {0, 0, 50, 0x808080},
        {0, 150, 50, 0xFF0000}, // saturation clamped
        {210, 100, 56, 0x1F8FFF},
    };
    // Channels are rounded: for 210, 100, 56 green is 0.56 * 255 = 142.8, giving 8F, and red is
    // 0.12 * 255 = 30.6, giving 1F.
    for (const auto &c : cases)
        EXPECT_EQ(HSLToColor(c.h, c.s, c.l), SwapRedBlue(c.rgb)) << c.h << "," << c.s << "," << c.l;

    struct Back {
        int rgb, h, s, l;
    } back[] = {{0xFFFFFF, 0, 0, 100},
                {0xFF0000, 0, 100, 50},
                {0x008000, 120, 100, 25},
                {0x0000FF, 240, 100, 50},
                {0xFF00FF, 300, 100, 50}};
    for (const auto &c : back) {
        int h, s, l;
        ColorToHSL(SwapRedBlue(c.rgb), h, s, l);
        EXPECT_EQ((std::tuple{h, s, l}), (std::tuple{c.h, c.s, c.l})) << std::hex << c.rgb;
    }
}

TEST_F(ColorUtils, CssValuesReadTheSameInEveryLocale)
{
    // Percentages are truncated, unlike HSL: 50% is 127.5 and gives 7F. Numbers out of range are
    // clamped, a missing alpha reads as "1" and an unreadable one as "0".
    struct Case {
        const char *value, *hex, *alpha;
    } cases[] = {
        {"rgb(255, 0, 0)", "FF0000", "1"},
        {"rgba(0,0,255,0.5)", "0000FF", "0.5"},
        {" RGBA(0, 0, 255, .25) ", "0000FF", "0.25"},
        {"rgba(0,0,255,x)", "0000FF", "0"},
        {"rgb(50%, 100%, 0%)", "7FFF00", "1"},
        {"rgb(12.5%, 0, 0)", "1F0000", "1"},
        {"rgb(300, -5, 0)", "FF0000", "1"},
        {"rgb(1, 2)", "", "1"},
        {"hsl(120, 100%, 25%)", "008000", "1"},
        {"hsla(240, 100%, 50%, 0.75)", "0000FF", "0.75"},
        {"#1e90ff", "1e90ff", "1"},
        {"DodgerBlue", "1E90FF", "1"},
        {"rebeccapurple", "663399", "1"},
        {"nocolour", "", "1"},
    };
    // If parsing followed the locale, 12.5% could stop at the point and read as 12%, giving 1E
    // instead of 1F.
    inBothLocales([&] {
        for (const auto &c : cases) {
            QString alpha, hex;
            ColorValueToHexEx(c.value, alpha, hex);
            EXPECT_EQ(hex, c.hex) << c.value;
            EXPECT_EQ(alpha, c.alpha) << c.value;
        }
        EXPECT_EQ(ColorValueToHex("rgba(0,0,255,0.5)"), "0000FF");
    });
}

TEST_F(ColorUtils, FormatColorValueTable)
{
    const int red = 0x0000FF;
    // Only formats 3 and 5 use the alpha text; an unknown format gives an empty string.
    struct Case {
        int format;
        const char *text;
    } cases[] = {
        {0, "#FF0000"},
        {1, "#FF0000"},
        {2, "rgb(255, 0, 0)"},
        {3, "rgba(255, 0, 0, 0.5)"},
        {4, "hsl(0, 100%, 50%)"},
        {5, "hsla(0, 100%, 50%, 0.5)"},
        {6, ""},
    };
    inBothLocales([&] {
        for (const auto &c : cases)
            EXPECT_EQ(FormatColorValue(red, c.format, "0.5"), c.text) << c.format;
    });
}

TEST_F(ColorUtils, ColourNames)
{
    // CSS gives some values two names, such as aqua and cyan, so the reverse lookup has to settle
    // on one.
    struct Case {
        const char *hex, *name;
    } cases[] = {{"#FF0000", "red"},
                 {"ff0000", "red"},
                 {"00FFFF", "aqua"},
                 {"808080", "gray"},
                 {"123456", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(HexToColorName(c.hex), c.name) << c.hex;
    EXPECT_EQ(ColorNameToHex("Red"), "FF0000");
    EXPECT_EQ(ColorNameToHex("grey"), "808080");
    EXPECT_EQ(ColorNameToHex("#abc"), "abc");
    // Unknown names come back unchanged, so callers can't take a non-empty result as a match.
    EXPECT_EQ(ColorNameToHex("unknown"), "unknown");

    // The shipped file names every CSS colour, and each name leads back to
    // a value whose own name has that value.
    QFile f(testing_support::dataDir() + "/colors.ini");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    bool inNames = false;
    int count = 0;
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.startsWith('['))
            inNames = line == "[NameToColor]";
        else if (inNames && line.contains('=')) {
            ++count;
            const QString name = QString::fromLatin1(line.left(line.indexOf('=')));
            const QString hex = ColorNameToHex(name);
            EXPECT_TRUE(IsHexColor(hex)) << name.toStdString();
            // Compares values rather than names, because grey comes back as gray.
            EXPECT_EQ(ColorNameToHex(HexToColorName(hex)), hex) << name.toStdString();
        }
    }
    // Also fails if the section header is never matched, when the loop would otherwise check
    // nothing.
    EXPECT_EQ(count, 148);
}

// Uses its own suite name, since GoogleTest doesn't allow TEST and TEST_F to share one.
TEST(ColorUtilsFiles, MissingNamesFileGivesNoNames)
{
    QTemporaryDir dir;
    SetColorNamesFile(dir.filePath("none.ini"));
    EXPECT_EQ(HexToColorName("FF0000"), "");
    EXPECT_EQ(ColorNameToHex("red"), "red");
    QString alpha, hex;
    ColorValueToHexEx("red", alpha, hex);
    EXPECT_EQ(hex, "");
    SetColorNamesFile({});
}
