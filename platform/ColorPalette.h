#pragma once
// Stored colours keep the Windows colour integer: 0x00BBGGRR for RGB, 0xFF0000nn for
// system colour nn. They are turned into QColor only when something is drawn, through
// this one resolver, so a theme switch changes every system colour at once.

#include <QColor>

#include <cstdint>

namespace platform {

using TColor = std::int32_t;

// System colour indexes, numbered as the Windows palette numbers them.
enum SysColorIndex : int {
    COLOR_SCROLLBAR = 0,
    COLOR_BACKGROUND = 1,
    COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4,
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_MENUTEXT = 7,
    COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9,
    COLOR_ACTIVEBORDER = 10,
    COLOR_INACTIVEBORDER = 11,
    COLOR_APPWORKSPACE = 12,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_INACTIVECAPTIONTEXT = 19,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
    COLOR_INFOTEXT = 23,
    COLOR_INFOBK = 24,
    COLOR_HOTLIGHT = 26,
    COLOR_GRADIENTACTIVECAPTION = 27,
    COLOR_GRADIENTINACTIVECAPTION = 28,
    COLOR_MENUHILIGHT = 29,
    COLOR_MENUBAR = 30,
    SysColorCount = 31
};

constexpr TColor clSystemColor = TColor(0xFF000000u);
constexpr TColor sysColor(int index)
{
    return TColor(0xFF000000u | std::uint32_t(index));
}

// "No colour": the editor writes -1, the program options 0x1FFFFFFF.
constexpr TColor clNone = -1;
constexpr TColor clOptionsNone = 0x1FFFFFFF;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clGray = 0x808080;

constexpr TColor clScrollBar = sysColor(COLOR_SCROLLBAR);
constexpr TColor clWindow = sysColor(COLOR_WINDOW);
constexpr TColor clWindowText = sysColor(COLOR_WINDOWTEXT);
constexpr TColor clHighlight = sysColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = sysColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = sysColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = sysColor(COLOR_BTNSHADOW);
constexpr TColor clBtnText = sysColor(COLOR_BTNTEXT);
constexpr TColor clGrayText = sysColor(COLOR_GRAYTEXT);
constexpr TColor clInactiveCaption = sysColor(COLOR_INACTIVECAPTION);
constexpr TColor clInactiveCaptionText = sysColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clInfoBk = sysColor(COLOR_INFOBK);
constexpr TColor clInfoText = sysColor(COLOR_INFOTEXT);

constexpr TColor rgb(int r, int g, int b)
{
    return TColor((std::uint32_t(b & 0xFF) << 16) | (std::uint32_t(g & 0xFF) << 8) |
                  std::uint32_t(r & 0xFF));
}
constexpr int redOf(TColor c)
{
    return int(std::uint32_t(c) & 0xFF);
}
constexpr int greenOf(TColor c)
{
    return int((std::uint32_t(c) >> 8) & 0xFF);
}
constexpr int blueOf(TColor c)
{
    return int((std::uint32_t(c) >> 16) & 0xFF);
}

constexpr bool isSystemColor(TColor c)
{
    return (std::uint32_t(c) & 0xFF000000u) == 0xFF000000u && c != clNone;
}
constexpr bool isNoColor(TColor c)
{
    return c == clNone || c == clOptionsNone;
}

// The RGB value (0x00BBGGRR) of a colour: system colours are looked up in the current
// palette; "no colour" and unknown indexes give black.
TColor colorToRGB(TColor c);

// The colour as a QColor; "no colour" gives an invalid QColor.
QColor toQColor(TColor c);

// A QColor as a colour integer (alpha ignored).
TColor fromQColor(const QColor &c);

// The palette behind the system colours. It starts as the classic light desktop
// palette; a theme replaces entries, and resetSystemColors restores the start.
TColor systemColor(int index);
void setSystemColor(int index, TColor rgbValue);
void resetSystemColors();

} // namespace platform
