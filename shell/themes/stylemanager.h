#pragma once

// The eight interface styles. A style sets the look of the menus and
// toolbars, the status bar, the panels and document tabs (a dock style read
// from "data/dockstyles", chosen by screen scaling), the background of the
// main window, and for the dark style the application-wide dark skin
// ("data/skins/Dark.vsf") with the highlighters switched to their dark
// colours. The style index is the option "UIStyle2".
//
// The dock style and skin files are XML of this program: a "dockstyle" or
// "skin" element with a "stylesheet" element (a Qt style sheet); a skin also
// has a "palette" of "color" elements (role, optional group, value).

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>

namespace shell {

struct TInterfaceStyle {
    const char *Caption;
    bool Dark;
    const char *DockStyle;
    // The main window's and the document tab bars' background; invalid for
    // the desktop's button face.
    QColor Background;
    // The status bar: its colour (invalid: left as the desktop draws it),
    // a gradient (both colours valid), white text, a top border only.
    QColor StatusColor;
    QColor StatusGradientFrom, StatusGradientTo;
    bool StatusTextWhite;
    bool StatusTopBorderOnly;
    // Toolbars and the menu bar: colours of a vertical gradient (equal for a
    // flat look; invalid for the desktop's), and white captions.
    QColor BarFrom, BarTo;
    bool BarTextWhite;
};
// By index; indexes outside 0 to 7 give the first style.
const TInterfaceStyle &InterfaceStyle(int Index);
QStringList InterfaceStyleCaptions();
inline constexpr int kInterfaceStyleCount = 8;

// The dark skin has been read (once per run at most).
extern bool DarkSkinLoaded;

class TMirovelStyleManager {
public:
    // Applies the style of the option "UIStyle2".
    static void UpdateInterfaceStyle();
    // The general colour set follows the dark or light scheme.
    static void SetGeneralColorsDarkOrLight();
    // The background of the docked find forms.
    static void UpdateFindWindowStyle();
    // data/skins/Dark.vsf in the program folder, or its "_200" or "_150"
    // variant where the screen's scaling asks for it and the file exists.
    static QString GetDarkSkinFileName();
    static QString DarkSkinFileFor(const QString &ProgramFolder, int PixelsPerInch);
    static QString GetDarkSkinThemeName();
    // data/dockstyles/Name.xml, or its "_200" or "_150" variant.
    static QString DockStyleFileFor(const QString &ProgramFolder, const QString &Name,
                                    int PixelsPerInch);
    // Uses the named dock style, reading it the first time; false when its
    // file cannot be read (the style in use stays).
    static bool ApplyDockStyle(const QString &Name);
    // Switches the skin, the general colours, the highlighters and the
    // editors between dark and light. False when the dark skin cannot be
    // read: the light look stays and the caller abandons the style change.
    static bool SetDarkOrLight(bool Dark);
    // The style sheet the program runs with now.
    static QString CurrentStyleSheet();

    // The pieces of the look, for tests: the style sheet of a style's
    // frame, and a skin file's palette and style sheet.
    static QString InterfaceStyleSheet(const TInterfaceStyle &Style);
    static bool ReadSkin(const QString &FileName, const QString &ThemeName, QPalette &Palette,
                         QString &StyleSheet);
    static bool ReadDockStyle(const QString &FileName, QString &StyleSheet);
    // Forgets the skin and the dock styles read (tests).
    static void Reset();
};

// The handler of the interface style list: stores the index in "UIStyle2"
// and applies the style; FromList when the user chose it.
void InterfaceStyleListClick(int Index, bool FromList = true);

} // namespace shell
