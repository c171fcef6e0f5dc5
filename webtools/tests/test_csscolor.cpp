// Colour texts read and written in every format the picker offers, with
// alpha, out-of-range numbers and texts that are no colour.

#include "webtools/pickers/csscolor.h"

#include "testing/TestSupport.h"

#include "foundation/colorutils.h"

#include <gtest/gtest.h>

using namespace webtools;

namespace {

// Runs colour texts through ParseCssColor and FormatCssColor and compares the channels, the alpha
// and the written text, then does the same for format detection and for the conversions between
// HSV and RGB. The fixture points the colour names at the test data before each test. parsed() is
// the way in for texts that must be readable: it reports a refusal as a failure and hands the
// colour on. Texts that must be refused call ParseCssColor directly, because there the untouched
// colour matters too.
class CssColor : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::SetColorNamesFile(testing_support::dataDir() + "/colors.ini");
    }
};

TCssColor parsed(const QString &Text)
{
    // -1 lies outside every valid channel and alpha, so a reader that returns true but forgets a
    // field is caught by the comparisons.
    TCssColor c{-1, -1, -1, -1};
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. After a
    // refusal the caller therefore goes on with the -1 fields.
    EXPECT_TRUE(ParseCssColor(Text, c)) << Text.toStdString();
    return c;
}

TEST_F(CssColor, ReadsEveryNotation)
{
    // Channels run from 0 to 255 and alpha from 0 to 1. Short hex doubles each digit, so the D in
    // "#ABCD" is DD, 221 / 255. Percentages round: 50% of 255 is 127.5 and gives 128. For
    // "hsl(210deg 50% 40%)" the strongest channel is 0.6 (153), the weakest 0.2 (51), and green
    // lies halfway, 0.4 (102).
    struct Case {
        const char *text;
        int r, g, b;
        double alpha;
    } cases[] = {
        {"#abc", 0xAA, 0xBB, 0xCC, 1},
        {"#ABCD", 0xAA, 0xBB, 0xCC, 0xDD / 255.0},
        {"#1a2b3c", 0x1A, 0x2B, 0x3C, 1},
        {"1a2b3c", 0x1A, 0x2B, 0x3C, 1},
        {"#1A2B3C80", 0x1A, 0x2B, 0x3C, 0x80 / 255.0},
        {"rgb(255, 0, 10)", 255, 0, 10, 1},
        {"RGB( 1 , 2 , 3 )", 1, 2, 3, 1},
        {"rgba(255, 0, 0, 0.5)", 255, 0, 0, 0.5},
        {"rgba(255,0,0,.25)", 255, 0, 0, 0.25},
        {"rgb(100%, 50%, 0%)", 255, 128, 0, 1},
        {"rgb(10 20 30 / 40%)", 10, 20, 30, 0.4},
        {"hsl(0, 100%, 50%)", 255, 0, 0, 1},
        {"hsl(120, 100%, 25%)", 0, 128, 0, 1},
        {"hsla(240, 100%, 50%, 0.3)", 0, 0, 255, 0.3},
        {"hsl(210deg 50% 40%)", 51, 102, 153, 1},
        {"red", 255, 0, 0, 1},
        {"RebeccaPurple", 0x66, 0x33, 0x99, 1},
        {"transparent", 0, 0, 0, 0},
        // Out of range: channels and alpha clamp, hue wraps.
        {"rgb(300, -20, 128)", 255, 0, 128, 1},
        {"rgba(0, 0, 0, 7)", 0, 0, 0, 1},
        {"rgba(0, 0, 0, -1)", 0, 0, 0, 0},
        {"rgb(150%, 0%, 0%)", 255, 0, 0, 1},
        {"hsl(480, 100%, 50%)", 0, 255, 0, 1},
        {"hsl(-120, 100%, 50%)", 0, 0, 255, 1},
        {"hsl(0, 250%, 150%)", 255, 255, 255, 1},
    };
    for (const Case &c : cases) {
        const TCssColor got = parsed(QString::fromLatin1(c.text));
        EXPECT_EQ(got.R, c.r) << c.text;
        EXPECT_EQ(got.G, c.g) << c.text;
        EXPECT_EQ(got.B, c.b) << c.text;
        // 0.001 is finer than one step of a hex alpha (1/255, about 0.0039), so an alpha wrong by
        // one step still fails.
        EXPECT_NEAR(got.Alpha, c.alpha, 0.001) << c.text;
    }
}

TEST_F(CssColor, TextThatIsNoColourIsRefusedAndLeavesTheColour)
{
    // Six hex digits are read without "#", but three are not: "abc" is refused. The others have a
    // wrong digit or argument count, a missing bracket, text after it or a "/" without alpha; the
    // last two are valid in CSS but name no fixed colour.
    for (const char *text :
         {"", "  ", "#12", "#12345", "#GGGGGG", "abc", "notacolour", "rgb(1, 2)",
          "rgb(1, 2, 3, 4, 5)", "rgb(a, b, c)", "rgb(1, 2, 3", "hsl(1, 2%, 3%) x",
          "rgba(1, 2, 3, half)", "rgb(1 2 3 /)", "var(--brand)", "currentColor"}) {
        // Refusal is all or nothing: "rgba(1, 2, 3, half)" goes wrong only at its last part, and
        // the alpha must still be 0.5 afterwards.
        TCssColor c{1, 2, 3, 0.5};
        EXPECT_FALSE(ParseCssColor(QString::fromLatin1(text), c)) << text;
        EXPECT_EQ(c, (TCssColor{1, 2, 3, 0.5})) << text;
    }
}

TEST_F(CssColor, WritesTheSixFormats)
{
    const TCssColor red = parsed("#ff0000");
    EXPECT_EQ(FormatCssColor(red, cfHex), "#FF0000");
    EXPECT_EQ(FormatCssColor(red, cfHexNames), "red");
    EXPECT_EQ(FormatCssColor(red, cfRgb), "rgb(255, 0, 0)");
    EXPECT_EQ(FormatCssColor(red, cfRgba), "rgba(255, 0, 0, 1)");
    // The third argument is the alpha as typed, and it is written unchanged, so "1.0" is not
    // shortened to "1".
    EXPECT_EQ(FormatCssColor(red, cfRgba, "1.0"), "rgba(255, 0, 0, 1.0)");
    EXPECT_EQ(FormatCssColor(red, cfHsl), "hsl(0, 100%, 50%)");
    EXPECT_EQ(FormatCssColor(red, cfHsla), "hsla(0, 100%, 50%, 1)");
    // A colour without a name falls back to hex.
    EXPECT_EQ(FormatCssColor(parsed("#123456"), cfHexNames), "#123456");
    // A typed alpha that is no number between 0 and 1 is not written.
    EXPECT_EQ(FormatCssColor(red, cfRgba, "lots"), "rgba(255, 0, 0, 1)");
    EXPECT_EQ(FormatCssColor(red, cfRgba, "2"), "rgba(255, 0, 0, 1)");
}

TEST_F(CssColor, RoundTripsKeepColourAndAlpha)
{
    // Text in, its colour written in a format, read again: the same colour.
    const char *inputs[] = {"#abc",
                            "#abcd",
                            "#a1b2c3",
                            "#a1b2c380",
                            "rgb(12, 34, 56)",
                            "rgba(12, 34, 56, 0.5)",
                            "hsl(210, 50%, 40%)",
                            "hsla(210, 50%, 40%, 0.25)",
                            "navy",
                            "rgb(999, -5, 20)",
                            "rgba(1, 2, 3, 9)"};
    for (const char *input : inputs) {
        const TCssColor c = parsed(QString::fromLatin1(input));
        // Counting from cfHex to cfHsla relies on the format constants being consecutive, with the
        // two hex formats first and the two hsl formats last; the comparisons below use the same
        // order.
        for (int format = cfHex; format <= cfHsla; ++format) {
            const QString text = FormatCssColor(c, format);
            const TCssColor back = parsed(text);
            // Only cfRgb and cfHsl drop the alpha; the hex formats write it as a fourth pair of
            // digits.
            const bool hasAlpha = format == cfRgba || format == cfHsla || format <= cfHexNames;
            // hsl() has whole-number percentages: a channel may move by one.
            const int tolerance = format >= cfHsl ? 2 : 0;
            EXPECT_NEAR(back.R, c.R, tolerance) << input << " as " << text.toStdString();
            EXPECT_NEAR(back.G, c.G, tolerance) << input << " as " << text.toStdString();
            EXPECT_NEAR(back.B, c.B, tolerance) << input << " as " << text.toStdString();
            if (hasAlpha) {
                // Just over 1/255: an alpha of 0.5 becomes 80 in hex and comes back as 128 / 255,
                // about 0.502.
                EXPECT_NEAR(back.Alpha, c.Alpha, 0.004) << input << " as " << text.toStdString();
            }
        }
    }
    // Exact in the formats that carry every bit.
    EXPECT_EQ(FormatCssColor(parsed("#a1b2c380"), cfHex), "#A1B2C380");
    // The alpha is held as a fraction; kept in eight bits, 0.5 could not be written back as 0.5.
    EXPECT_EQ(FormatCssColor(parsed("rgba(12, 34, 56, 0.5)"), cfRgba), "rgba(12, 34, 56, 0.5)");
    EXPECT_EQ(FormatCssColor(parsed("hsl(210, 50%, 40%)"), cfHsl), "hsl(210, 50%, 40%)");
    EXPECT_EQ(FormatCssColor(parsed("#abc"), cfHex), "#AABBCC");
}

TEST_F(CssColor, FormatFollowsTheIncomingText)
{
    // The second argument is the format in use. Any text overrides it, and a text without a
    // function name, such as "red", gives cfHex; only an empty text keeps it.
    EXPECT_EQ(DetectColorFormat("rgb(1, 2, 3)", 5), cfRgb);
    EXPECT_EQ(DetectColorFormat("RGBA(1, 2, 3, 0.5)", 0), cfRgba);
    EXPECT_EQ(DetectColorFormat("hsl(1, 2%, 3%)", 0), cfHsl);
    EXPECT_EQ(DetectColorFormat("hsla(1, 2%, 3%, 1)", 0), cfHsla);
    EXPECT_EQ(DetectColorFormat("red", 4), cfHex);
    EXPECT_EQ(DetectColorFormat("", 4), 4);
}

TEST_F(CssColor, WheelArithmetic)
{
    // Hue is in degrees, saturation and value run from 0 to 255.
    int r, g, b, h, s, v;
    HSVToRGB(0, 255, 255, r, g, b);
    EXPECT_EQ(QList<int>({r, g, b}), QList<int>({255, 0, 0}));
    HSVToRGB(360, 255, 255, r, g, b); // 360 is 0
    EXPECT_EQ(QList<int>({r, g, b}), QList<int>({255, 0, 0}));
    HSVToRGB(120, 0, 77, r, g, b); // no saturation: grey of the value
    EXPECT_EQ(QList<int>({r, g, b}), QList<int>({77, 77, 77}));
    HSVToRGB(240, 255, 255, r, g, b);
    EXPECT_EQ(QList<int>({r, g, b}), QList<int>({0, 0, 255}));
    RGBToHSV(255, 0, 0, h, s, v);
    EXPECT_EQ(QList<int>({h, s, v}), QList<int>({0, 255, 255}));
    // Red is the largest channel, so the hue is 60 * (0 - 128) / 255, about -30, and adding 360
    // gives 330.
    RGBToHSV(255, 0, 128, h, s, v); // a negative hue comes round
    EXPECT_EQ(h, 330);
    // Black has no largest channel to divide by, so hue and saturation must come out as 0.
    RGBToHSV(0, 0, 0, h, s, v);
    EXPECT_EQ(QList<int>({h, s, v}), QList<int>({0, 0, 0}));
}

} // namespace
