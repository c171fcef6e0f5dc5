#include "platform/ColorPalette.h"

#include <array>

namespace platform {

namespace {

// The light desktop palette every stored default was chosen against.
constexpr std::array<TColor, SysColorCount> kDefaultPalette = {
    rgb(200, 200, 200), // scroll bar
    rgb(0, 0, 0),       // desktop
    rgb(153, 180, 209), // active caption
    rgb(191, 205, 219), // inactive caption
    rgb(240, 240, 240), // menu
    rgb(255, 255, 255), // window
    rgb(100, 100, 100), // window frame
    rgb(0, 0, 0),       // menu text
    rgb(0, 0, 0),       // window text
    rgb(0, 0, 0),       // caption text
    rgb(180, 180, 180), // active border
    rgb(244, 247, 252), // inactive border
    rgb(171, 171, 171), // application workspace
    rgb(0, 120, 215),   // highlight
    rgb(255, 255, 255), // highlight text
    rgb(240, 240, 240), // button face
    rgb(160, 160, 160), // button shadow
    rgb(109, 109, 109), // grey text
    rgb(0, 0, 0),       // button text
    rgb(0, 0, 0),       // inactive caption text
    rgb(255, 255, 255), // button highlight
    rgb(105, 105, 105), // 3D dark shadow
    rgb(227, 227, 227), // 3D light
    rgb(0, 0, 0),       // info text
    rgb(255, 255, 225), // info background
    rgb(0, 0, 0),       // (unused index 25)
    rgb(0, 102, 204),   // hot light
    rgb(185, 209, 234), // gradient active caption
    rgb(215, 228, 242), // gradient inactive caption
    rgb(0, 120, 215),   // menu highlight
    rgb(240, 240, 240), // menu bar
};

std::array<TColor, SysColorCount> g_palette = kDefaultPalette;

} // namespace

TColor systemColor(int index)
{
    if (index < 0 || index >= SysColorCount)
        return clBlack;
    return g_palette[size_t(index)];
}

void setSystemColor(int index, TColor rgbValue)
{
    if (index < 0 || index >= SysColorCount)
        return;
    g_palette[size_t(index)] = TColor(std::uint32_t(rgbValue) & 0xFFFFFFu);
}

void resetSystemColors()
{
    g_palette = kDefaultPalette;
}

TColor colorToRGB(TColor c)
{
    if (isNoColor(c))
        return clBlack;
    if (isSystemColor(c))
        return systemColor(int(std::uint32_t(c) & 0xFF));
    return TColor(std::uint32_t(c) & 0xFFFFFFu);
}

QColor toQColor(TColor c)
{
    if (isNoColor(c))
        return QColor();
    const TColor v = colorToRGB(c);
    return QColor(redOf(v), greenOf(v), blueOf(v));
}

TColor fromQColor(const QColor &c)
{
    if (!c.isValid())
        return clNone;
    return rgb(c.red(), c.green(), c.blue());
}

} // namespace platform
