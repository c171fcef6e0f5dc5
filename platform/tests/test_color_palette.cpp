/*
 * Checks that packed colour values resolve to the right QColor, that "no colour" values give an
 * invalid one, and that an override lasts until the reset. The override table is shared by the
 * process, so the tests reset it where they rely on the defaults.
 */
#include "platform/ColorPalette.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(ColorPalette, ResolvesRgbSystemAndNoColour)
{
    resetSystemColors();
    struct Case {
        TColor in;
        QColor out;
    } cases[] = {
        {rgb(255, 0, 0), QColor(255, 0, 0)}, {0xFF0000, QColor(0, 0, 255)}, // 0x00BBGGRR: pure blue
        {clWindow, QColor(255, 255, 255)},   {clWindowText, QColor(0, 0, 0)},
        {clHighlight, QColor(0, 120, 215)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toQColor(c.in), c.out) << std::hex << c.in;
    EXPECT_FALSE(toQColor(clNone).isValid());
    EXPECT_FALSE(toQColor(clOptionsNone).isValid());
    EXPECT_EQ(fromQColor(QColor(1, 2, 3)), rgb(1, 2, 3));
}

TEST(ColorPalette, ThemeOverridesSystemColoursUntilReset)
{
    setSystemColor(COLOR_WINDOW, rgb(30, 30, 30));
    EXPECT_EQ(colorToRGB(clWindow), rgb(30, 30, 30));
    resetSystemColors();
    EXPECT_EQ(colorToRGB(clWindow), rgb(255, 255, 255));
    // An index outside the palette is ignored, not written past the table.
    setSystemColor(200, rgb(1, 1, 1));
    // Reading an index outside the table gives black.
    EXPECT_EQ(systemColor(200), clBlack);
}
