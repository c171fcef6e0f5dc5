/*
 * Pins how CSS colour text becomes upper-case hex, how single components and angles are converted,
 * which colour lies at a caret position, and which colours a sheet or page yields. The tests that
 * meet colour names first build a function-local static that points foundation at the fixture
 * list, so each of them also works when run alone.
 */
#include "language/langutil_colors.h"

#include "foundation/colorutils.h"
#include "testing/TestFolders.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

using namespace language;

namespace {

struct ColourNames {
    ColourNames()
    {
        foundation::SetColorNamesFile(testing_support::testDir() + "/fixtures/colors.ini");
    }
};

} // namespace

TEST(CssColours, Normalise)
{
    static ColourNames names;
    const struct {
        const char *text;
        const char *color; // empty: rejected
        // Characters taken from the text: "#abcd; x" stops before the semicolon with 5. For a name
        // it is 7, the length of "#FF0000", not the 3 characters of red.
        int used;
    } cases[] = {
        {"#abc", "#AABBCC", 4},
        {"#aabbccdd", "#AABBCCDD", 9},
        {"#abcd; x", "#AABBCCDD", 5},
        {"red", "#FF0000", 7},
        {"rgb(255, 0, 0)", "#FF0000", 14},
        {"rgb(100%, 0%, 0%)", "#FF0000", 17},
        {"rgb(255 0 0 / 50%)", "#FF0000", 18},
        {"rgba(255, 0, 0, .5) x", "#FF0000", 19},
        {"rgb(127.5, 0, 0)", "#800000", 16}, // decimal components scale, not drop
        {"hsl(120, 100%, 50%)", "#00FF00", 19},
        {"hsl(0.5turn 100% 50%)", "#00FFFF", 21},
        {"rgb(255, 0)", "", 0},
        {"#abcde", "", 0},
        {"nocolour", "", 0},
        {"", "", 0},
    };
    for (const auto &c : cases) {
        QString color;
        int used = -1;
        const bool ok = NormaliseCssColor(QLatin1String(c.text), color, used);
        EXPECT_EQ(ok, *c.color != 0) << c.text;
        // Compared for rejected rows too, so a failed call must leave the colour empty.
        EXPECT_EQ(color, QLatin1String(c.color)) << c.text;
        if (ok) {
            EXPECT_EQ(used, c.used) << c.text;
        }
    }
}

TEST(CssColours, ComponentsAndAnglesReadInCssForm)
{
    // Halves land on the even neighbour in these values: 50% of 255 is 127.5 and gives 128, while
    // 12.5 gives 12. A value above the scale is clamped, 300 to 255, and text that is no number
    // gives 0.
    EXPECT_EQ(ScaleColorComponent(QStringLiteral("50%"), 255), 128);
    EXPECT_EQ(ScaleColorComponent(QStringLiteral("12.5"), 255), 12);
    EXPECT_EQ(ScaleColorComponent(QStringLiteral("300"), 255), 255);
    EXPECT_EQ(ScaleColorComponent(QStringLiteral("x"), 255), 0);
    EXPECT_EQ(AngleToDegrees(QStringLiteral("90deg")), 90);
    EXPECT_EQ(AngleToDegrees(QStringLiteral("100grad")), 90);
    EXPECT_EQ(AngleToDegrees(QStringLiteral("0.25turn")), 90);
    EXPECT_EQ(AngleToDegrees(QStringLiteral("3.14159rad")), 180);
    // A percentage is a share of the full circle.
    EXPECT_EQ(AngleToDegrees(QStringLiteral("50%")), 180);
    EXPECT_EQ(AngleToDegrees(QStringLiteral("120")), 120);
    // A number reader that follows the locale would stop at the point and see 1 turn, 360 instead
    // of 540. The 540 also shows that angles are not reduced to one circle.
    const bool ran = testing_support::withCommaDecimalLocale([] {
        EXPECT_EQ(AngleToDegrees(QStringLiteral("1.5turn")), 540);
        EXPECT_EQ(ScaleColorComponent(QStringLiteral("12.5%"), 100), 12);
    });
    if (!ran)
        GTEST_SKIP() << "no comma-decimal locale installed";
}

TEST(CssColours, ColourAtPosition)
{
    static ColourNames names;
    const QString text = QStringLiteral("a { color: #ff0000; b: red; c: rgba(0, 0, 0, .5) }");
    QString color;
    GetCssColorAt(text, text.indexOf(QLatin1String("ff")) + 1, color);
    EXPECT_EQ(color, QStringLiteral("#FF0000"));
    GetCssColorAt(text, text.indexOf(QLatin1String("red")) + 2, color);
    // The call before left #FF0000 in color, so this also shows that a position without a hit
    // clears it. A colour name is no hit here.
    EXPECT_TRUE(color.isEmpty());
    GetCssColorAt(text, text.indexOf(QLatin1String("0, 0")) + 1, color);
    EXPECT_EQ(color, QStringLiteral("#000000"));
    GetCssColorAt(text, text.indexOf(QLatin1String("gba")) + 1, color);
    EXPECT_EQ(color, QStringLiteral("#000000"));
    GetCssColorAt(text, 1000, color);
    EXPECT_TRUE(color.isEmpty());
}

TEST(CssColours, CollectFromSheetsAndPages)
{
    static ColourNames names;
    QStringList colors;
    CollectCssColors(
        QStringLiteral("a { color: red; background-color: #abc; border-color:rgb(0 0 255) }"),
        colors);
    EXPECT_EQ(colors, QStringList({QStringLiteral("#FF0000"), QStringLiteral("#AABBCC"),
                                   QStringLiteral("#0000FF")}));
    CollectCssColors(QStringLiteral("<style>a{color:#111}</style><p style=\"color:#222\">"
                                    "<style><!-- b{color:#333} --></style>"),
                     colors);
    // The list is replaced, not extended. In a page the style blocks count, so #222 from the
    // attribute is absent, and the comment marks around the b rule hide nothing.
    EXPECT_EQ(colors, QStringList({QStringLiteral("#111111"), QStringLiteral("#333333")}));
    // A name followed closely by the next declaration (minified sheets).
    CollectCssColors(QStringLiteral("x{color:red;color:tan}y{color:#fff}"), colors);
    // Moving on by the 7 counted for a name would land inside the second "color" and lose tan.
    EXPECT_EQ(colors, QStringList({QStringLiteral("#FF0000"), QStringLiteral("#D2B48C"),
                                   QStringLiteral("#FFFFFF")}));
}
