/*
 * Turns a style number into the look of the whole application: palette, widget style, system
 * colours and one application-wide style sheet. UpdateInterfaceStyle is the centre. It looks the
 * number up in a fixed table, switches between the dark skin and the desktop's look, collects the
 * sheets and then applies them together. What was read from disk and what the desktop looked like
 * before are kept in the single record behind look(). The order matters: the palette has to be
 * switched before the interface rules and the find forms' colour are worked out, since both read
 * it.
 */
#include "shell/themes/stylemanager.h"
#include "foundation/KvBitBtn.h"

#include "documents/hooks/dochooks.h"
#include "foundation/KvDpiImageList.h"
#include "foundation/constants.h"
#include "foundation/services.h"
#include "platform/AppPaths.h"
#include "platform/ColorPalette.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/mz_layout.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/mainwindow/mz_themes.h"
#include "shell/mainwindow/pernolyu.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaEnum>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QXmlStreamReader>

namespace shell {

// Tells that the skin's palette and sheet are held in look(), not that the dark look is showing;
// that is DarkInterface. It stays true after a change back to light, so the next change to dark
// reads no file.
bool DarkSkinLoaded = false;

namespace {

// A row's position is the number stored in UIStyle2, and UpdateFindWindowStyle switches on the
// same numbers, so moving a row changes what stored settings mean. An empty {} is an invalid
// QColor, which InterfaceStyleSheet takes as "no colour of its own here".
const TInterfaceStyle kStyles[kInterfaceStyleCount] = {
    {"Flat Blue",
     false,
     "LightBlue",
     QColor(240, 245, 251),
     QColor(240, 245, 251),
     {},
     {},
     false,
     false,
     QColor(240, 245, 251),
     QColor(240, 245, 251),
     false},
    {"Flat Gray",
     false,
     "Default",
     QColor(239, 239, 242),
     QColor(239, 239, 242),
     {},
     {},
     false,
     false,
     QColor(239, 239, 242),
     QColor(239, 239, 242),
     false},
    {"Flat Dark",
     true,
     "Dark",
     QColor(51, 51, 51),
     QColor(51, 51, 51),
     {},
     {},
     true,
     false,
     QColor(45, 45, 48),
     QColor(45, 45, 48),
     true},
    {"Flat Dark Blue",
     false,
     "DarkBlue",
     QColor(41, 57, 85),
     QColor(41, 57, 85),
     {},
     {},
     true,
     false,
     QColor(41, 57, 85),
     QColor(41, 57, 85),
     true},
    {"Modern Blue",
     false,
     "LightBlue",
     QColor(240, 245, 251),
     {},
     QColor(240, 245, 251),
     QColor(240, 245, 251),
     false,
     true,
     QColor(252, 253, 255),
     QColor(222, 232, 246),
     false},
    {"Classic Neutral", false, "Classic", {}, {}, {}, {}, false, true, {}, {}, false},
    {"Classic Colorful",
     false,
     "Classic",
     {},
     {},
     QColor(221, 236, 254),
     QColor(158, 190, 245),
     false,
     true,
     QColor(221, 236, 254),
     QColor(129, 169, 226),
     false},
    {"Classic Flat", false, "Classic", {}, {}, {}, {}, false, true, {}, {}, false},
};

// What was read once per run.
struct TLoadedLook {
    QPalette SkinPalette;
    QString SkinSheet;
    QHash<QString, QString> DockStyles; // name (and name + "ML") -> style sheet
    QString DockSheet;
    QString InterfaceSheet;
    // The desktop's look, put back when the dark skin goes.
    QString LightStyleName;
    QPalette LightPalette;
    // Set when the desktop's look is recorded, so that it is taken once, before the first change;
    // recording it again under the skin would make the dark look the one to go back to.
    bool LightSaved = false;
};

// The record is built at the first call and not while the program loads, which keeps its palettes
// from being created ahead of the application object.
TLoadedLook &look()
{
    static TLoadedLook l;
    return l;
}

// Gives the #rrggbb form that style sheets take, without alpha: 240, 245, 251 becomes #f0f5fb.
QString colorText(const QColor &C)
{
    return C.name(QColor::HexRgb);
}

// Equal ends give a plain colour, different ones a gradient from top to bottom.
QString barBackground(const QColor &From, const QColor &To)
{
    if (From == To)
        return colorText(From);
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
        .arg(colorText(From), colorText(To));
}

// A variant of a data file for the screen's scaling, when it exists.
QString scaledVariant(const QString &Base, const QString &Extension, bool Use200, bool Use150)
{
    // The larger variant is tried first. When both flags are set and there is no _200 file, the
    // _150 one serves, and after that the plain name, which is returned without a check; a missing
    // file shows only when the caller opens it.
    if (Use200 && QFileInfo::exists(Base + QStringLiteral("_200") + Extension))
        return Base + QStringLiteral("_200") + Extension;
    if (Use150 && QFileInfo::exists(Base + QStringLiteral("_150") + Extension))
        return Base + QStringLiteral("_150") + Extension;
    return Base + Extension;
}

// The system colours the editors' stored defaults resolve through.
void setSystemColorsDark(bool Dark)
{
    // Going back to light is nothing but this reset. For dark it comes first too, so an index that
    // the table below leaves out has its default value.
    platform::resetSystemColors();
    if (!Dark)
        return;
    using namespace platform;
    const struct {
        int Index;
        TColor Color;
    } dark[] = {
        {COLOR_WINDOW, rgb(30, 30, 30)},
        {COLOR_WINDOWTEXT, rgb(241, 241, 241)},
        {COLOR_BTNFACE, rgb(45, 45, 48)},
        {COLOR_BTNTEXT, rgb(241, 241, 241)},
        {COLOR_BTNSHADOW, rgb(27, 27, 28)},
        {COLOR_BTNHIGHLIGHT, rgb(80, 80, 84)},
        {COLOR_3DLIGHT, rgb(67, 67, 70)},
        {COLOR_3DDKSHADOW, rgb(12, 12, 12)},
        {COLOR_MENU, rgb(27, 27, 28)},
        {COLOR_MENUTEXT, rgb(241, 241, 241)},
        {COLOR_MENUBAR, rgb(45, 45, 48)},
        {COLOR_HIGHLIGHT, rgb(62, 109, 181)},
        {COLOR_HIGHLIGHTTEXT, rgb(255, 255, 255)},
        {COLOR_GRAYTEXT, rgb(122, 122, 122)},
        {COLOR_INFOBK, rgb(63, 63, 70)},
        {COLOR_INFOTEXT, rgb(241, 241, 241)},
        {COLOR_APPWORKSPACE, rgb(37, 37, 38)},
        {COLOR_SCROLLBAR, rgb(62, 62, 66)},
    };
    for (const auto &c : dark)
        setSystemColor(c.Index, c.Color);
}

// Changes style, palette and system colours together but leaves the style sheet to the caller. The
// first call records the desktop's look before it touches anything.
void activateSkin(bool Dark)
{
    TLoadedLook &l = look();
    if (!l.LightSaved) {
        l.LightStyleName = QApplication::style()->name();
        l.LightPalette = QApplication::palette();
        l.LightSaved = true;
    }
    if (Dark) {
        // The application takes ownership of the style. Should there be no such style, the current
        // one stays and only the palette changes.
        if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
        // Set after the style, because a change of style can put the palette back to its defaults.
        QApplication::setPalette(l.SkinPalette);
    } else {
        // A style that already has the right name is not created again; the palette is restored in
        // either case.
        if (QApplication::style()->name() != l.LightStyleName)
            if (QStyle *light = QStyleFactory::create(l.LightStyleName))
                QApplication::setStyle(light);
        QApplication::setPalette(l.LightPalette);
    }
    setSystemColorsDark(Dark);
    // Under the skin the bitmap buttons' captions take the skin's text colour.
    foundation::TKvBitBtnStyleHook::SetSystemStyle(!Dark);
}

// Replaces the application's whole sheet, so all parts must be up to date in look() by now. The
// cast makes this do nothing when there is no QApplication.
void applyStyleSheet()
{
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        app->setStyleSheet(TMirovelStyleManager::CurrentStyleSheet());
}

} // namespace

// A number outside the table, such as -1 from the settings, gives the first row, so callers need
// no check of their own.
const TInterfaceStyle &InterfaceStyle(int Index)
{
    return kStyles[Index >= 0 && Index < kInterfaceStyleCount ? Index : 0];
}

// Captions come in table order, so a caption's position is the number InterfaceStyle takes.
QStringList InterfaceStyleCaptions()
{
    QStringList captions;
    for (const TInterfaceStyle &s : kStyles)
        captions << QString::fromLatin1(s.Caption);
    return captions;
}

// Must equal the name attribute at the root of the skin file, or ReadSkin refuses the file.
QString TMirovelStyleManager::GetDarkSkinThemeName()
{
    return QStringLiteral("Mirovel Dark");
}

// Asks for the _200 file from 192 DPI and the _150 file from 134: 96 takes Dark.vsf, 144 takes
// Dark_150.vsf if it exists. At 192 both flags are set, which leaves _150 as the second choice.
QString TMirovelStyleManager::DarkSkinFileFor(const QString &ProgramFolder, int PixelsPerInch)
{
    return scaledVariant(ProgramFolder + QStringLiteral("/data/skins/Dark"), QStringLiteral(".vsf"),
                         PixelsPerInch >= 192, PixelsPerInch > 133);
}

QString TMirovelStyleManager::GetDarkSkinFileName()
{
    return DarkSkinFileFor(platform::programFolder(),
                           foundation::TKvDpiImageList::ScreenPixelsPerInch());
}

// The larger variant starts earlier here than for the skin: at 168 DPI a dock style looks for _200
// first, while the skin still looks for _150.
QString TMirovelStyleManager::DockStyleFileFor(const QString &ProgramFolder, const QString &Name,
                                               int PixelsPerInch)
{
    return scaledVariant(ProgramFolder + QStringLiteral("/data/dockstyles/") + Name,
                         QStringLiteral(".xml"), PixelsPerInch > 162, PixelsPerInch > 133);
}

// Reads into local values and hands them over only at the end, so after a false return the
// caller's palette and sheet are as they were. Entries with an unknown role, an unknown group or a
// colour that does not parse are passed over and do not make the reading fail.
bool TMirovelStyleManager::ReadSkin(const QString &FileName, const QString &ThemeName,
                                    QPalette &Palette, QString &StyleSheet)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("skin") ||
        xml.attributes().value(QStringLiteral("name")) != ThemeName)
        return false;
    // Roles and groups are written in the file by their Qt enum names, such as WindowText or
    // Disabled.
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    const QMetaEnum groups = QMetaEnum::fromType<QPalette::ColorGroup>();
    QPalette palette;
    QString sheet;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("palette")) {
            while (xml.readNextStartElement()) {
                const QXmlStreamAttributes a = xml.attributes();
                bool roleOk = false;
                const int role =
                    roles.keyToValue(a.value(QStringLiteral("role")).toLatin1(), &roleOk);
                const QColor color(a.value(QStringLiteral("value")).toString());
                if (roleOk && color.isValid()) {
                    const QByteArray group = a.value(QStringLiteral("group")).toLatin1();
                    bool groupOk = false;
                    const int g = group.isEmpty() ? -1 : groups.keyToValue(group, &groupOk);
                    // Without a group the colour goes to every group of the role. A later entry
                    // wins, so one meant for a single group has to follow the general entry for
                    // the same role.
                    if (group.isEmpty())
                        palette.setColor(QPalette::ColorRole(role), color);
                    else if (groupOk)
                        palette.setColor(QPalette::ColorGroup(g), QPalette::ColorRole(role), color);
                }
                // Reads past the end of the entry. Otherwise the next readNextStartElement would
                // meet that end tag, return false and stop the loop after one colour.
                xml.skipCurrentElement();
            }
        } else if (xml.name() == QLatin1String("stylesheet")) {
            // Also consumes the closing tag, so no skip is needed here; of several stylesheet
            // elements the last one counts.
            sheet = xml.readElementText();
        } else {
            xml.skipCurrentElement();
        }
    }
    // The loops end in the same way on broken XML as at the regular end, so only this check keeps
    // half a skin from being accepted.
    if (xml.hasError())
        return false;
    Palette = palette;
    StyleSheet = sheet.trimmed();
    return true;
}

// Works like ReadSkin, but the root carries no name to compare. A file without a stylesheet
// element succeeds with an empty sheet.
bool TMirovelStyleManager::ReadDockStyle(const QString &FileName, QString &StyleSheet)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("dockstyle"))
        return false;
    QString sheet;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("stylesheet"))
            sheet = xml.readElementText();
        else
            xml.skipCurrentElement();
    }
    if (xml.hasError())
        return false;
    StyleSheet = sheet.trimmed();
    return true;
}

// Writes rules only for the colours the style defines; the rest is left to the palette and the
// other sheets. The panel rule reads the application's palette, so the change between dark and
// light must be done before this is called.
QString TMirovelStyleManager::InterfaceStyleSheet(const TInterfaceStyle &Style)
{
    QStringList rules;
    if (Style.Background.isValid()) {
        rules << QStringLiteral("QMainWindow#Mirovel, QWidget#DockSite, QTabBar#DocumentViewTabs "
                                "{ background: %1; }")
                     .arg(colorText(Style.Background));
        // The window's colour would reach into the panels, whose text keeps
        // the palette's colour: on a dark frame it could not be read. The
        // panels keep the palette's ground, as forms of their own.
        rules << QStringLiteral("QMainWindow#Mirovel QDockWidget > QWidget { background: %1; }")
                     .arg(colorText(QApplication::palette().color(QPalette::Window)));
    }
    // Both ends are needed; the white text inside depends on it as well, so a style without bar
    // colours keeps the palette's text there.
    if (Style.BarFrom.isValid() && Style.BarTo.isValid()) {
        const QString back = barBackground(Style.BarFrom, Style.BarTo);
        rules << QStringLiteral("QMenuBar#barMainMenu { background: %1; }").arg(back);
        rules << QStringLiteral("QMainWindow#Mirovel > QToolBar { background: %1; border: none; }")
                     .arg(back);
        if (Style.BarTextWhite) {
            rules << QStringLiteral(
                "QMenuBar#barMainMenu, QMenuBar#barMainMenu::item, "
                "QMainWindow#Mirovel > QToolBar QToolButton { color: #ffffff; }");
            // A command that cannot run now must still look it on a dark bar.
            const QColor from = Style.BarFrom;
            // Mixes 55 parts of the bar's first colour with 45 parts of white, channel by channel
            // in whole numbers. A bar of 45, 45, 48 gives 139, 139, 141, or #8b8b8d: readable, but
            // duller than the white of enabled buttons.
            const QColor dimmed((from.red() * 55 + 255 * 45) / 100,
                                (from.green() * 55 + 255 * 45) / 100,
                                (from.blue() * 55 + 255 * 45) / 100);
            rules << QStringLiteral("QMainWindow#Mirovel > QToolBar QToolButton:disabled "
                                    "{ color: %1; }")
                         .arg(colorText(dimmed));
        }
    }
    // A complete gradient goes before the plain colour. With neither, no background is written,
    // but the border and text rules still follow, so the status bar gets its rules in every style.
    QString status;
    if (Style.StatusGradientFrom.isValid() && Style.StatusGradientTo.isValid())
        status += QStringLiteral("background: %1; ")
                      .arg(barBackground(Style.StatusGradientFrom, Style.StatusGradientTo));
    else if (Style.StatusColor.isValid())
        status += QStringLiteral("background: %1; ").arg(colorText(Style.StatusColor));
    status += Style.StatusTopBorderOnly ? QStringLiteral("border: none; border-top: 1px solid "
                                                         "palette(mid);")
                                        : QStringLiteral("border: none;");
    rules << QStringLiteral("QStatusBar#StatusBar { %1 }").arg(status);
    rules << QStringLiteral("QStatusBar#StatusBar QLabel { color: %1; }")
                 .arg(Style.StatusTextWhite ? QStringLiteral("#ffffff")
                                            : QStringLiteral("palette(window-text)"));
    return rules.join(QLatin1Char('\n'));
}

// Joins the parts from the general to the particular, since among equally specific rules the later
// one wins. The skin's sheet stays loaded after a change to light, hence the test of
// DarkInterface.
QString TMirovelStyleManager::CurrentStyleSheet()
{
    const TLoadedLook &l = look();
    QStringList parts;
    if (DarkInterface && !l.SkinSheet.isEmpty())
        parts << l.SkinSheet;
    if (!l.DockSheet.isEmpty())
        parts << l.DockSheet;
    if (!l.InterfaceSheet.isEmpty())
        parts << l.InterfaceSheet;
    return parts.join(QLatin1Char('\n'));
}

// Loads each dock style once and keeps it under two names, so loading DarkBlue also answers for
// DarkBlueML. When the file cannot be read it returns before changing anything, and the previous
// sheet and stored name remain. The variant picked for the screen's density at the first load
// stays until Reset.
bool TMirovelStyleManager::ApplyDockStyle(const QString &Name)
{
    TLoadedLook &l = look();
    if (!l.DockStyles.contains(Name)) {
        QString sheet;
        const QString file = DockStyleFileFor(platform::programFolder(), Name,
                                              foundation::TKvDpiImageList::ScreenPixelsPerInch());
        if (!ReadDockStyle(file, sheet))
            return false;
        // The marginless variant differs only in the room around the site,
        // which the document area has none of anyway.
        l.DockStyles.insert(Name, sheet);
        l.DockStyles.insert(Name + QStringLiteral("ML"), sheet);
    }
    l.DockSheet = l.DockStyles.value(Name);
    LayoutSettings().FDockStyle = Name;
    return true;
}

// Copies DarkInterface to the two places the editors' side reads it from, so it has to run after
// that flag has changed.
void TMirovelStyleManager::SetGeneralColorsDarkOrLight()
{
    // The editors take the "ColorsDark" or "Colors" set by this flag.
    foundation::ShellServices().DarkThemeFlag = DarkInterface;
    documents::ShellHooks().DarkTheme = DarkInterface;
}

// Returns true at once when the wanted look is already showing. The skin is read before anything
// is changed, so a false return leaves the old look whole. The new style sheet is not applied
// here; UpdateInterfaceStyle does that afterwards.
bool TMirovelStyleManager::SetDarkOrLight(bool Dark)
{
    if (Dark == DarkInterface)
        return true;
    TLoadedLook &l = look();
    if (Dark && !DarkSkinLoaded) {
        QPalette palette;
        QString sheet;
        if (!ReadSkin(GetDarkSkinFileName(), GetDarkSkinThemeName(), palette, sheet))
            return false;
        l.SkinPalette = palette;
        l.SkinSheet = sheet;
        DarkSkinLoaded = true;
    }
    // Inside this method the shell:: in front of the next call is needed: the bare name would find
    // the method itself and call it again.
    activateSkin(Dark);
    // The flags, the highlighters' colour set and the editors.
    shell::SetDarkOrLight(Dark);
    SetGeneralColorsDarkOrLight();
    return true;
}

// Numbers 3 to 7 have colours of their own; the others take the style's status colour, or the
// palette's window colour if it has none. An unknown number ends in the default case too, with the
// first row's status colour. Styles 5 and 6 read the palette, so this runs after the palette has
// been changed.
void TMirovelStyleManager::UpdateFindWindowStyle()
{
    const int index = foundation::Options.Settings.UIStyle2;
    const TInterfaceStyle &style = InterfaceStyle(index);
    QColor color;
    switch (index) {
    case 7:
        color = QColor(242, 242, 242);
        break;
    case 5:
    case 6:
        color = QApplication::palette().color(QPalette::Button);
        break;
    case 4:
        color = QColor(240, 245, 251);
        break;
    case 3:
        color = QColor(202, 211, 226);
        break;
    default:
        color = style.StatusColor.isValid() ? style.StatusColor
                                            : QApplication::palette().color(QPalette::Window);
    }
    for (QWidget *form : DockedFindForms()) {
        // Works on a copy of the form's own palette, so only the Window role changes; without the
        // automatic fill a child widget would not paint that colour.
        QPalette p = form->palette();
        p.setColor(QPalette::Window, color);
        form->setPalette(p);
        form->setAutoFillBackground(true);
    }
}

void TMirovelStyleManager::UpdateInterfaceStyle()
{
    const TInterfaceStyle &style = InterfaceStyle(foundation::Options.Settings.UIStyle2);
    // A dark skin that cannot be read abandons the change; the index stays.
    if (!SetDarkOrLight(style.Dark))
        return;
    look().InterfaceSheet = InterfaceStyleSheet(style);
    // The result is not looked at: if the dock style cannot be read, the previous dock sheet stays
    // and the rest of the style is still applied.
    ApplyDockStyle(QString::fromLatin1(style.DockStyle));
    SetStatusBarFontWhite(style.StatusTextWhite);
    applyStyleSheet();
    UpdateFindWindowStyle();
}

// Goes back to the desktop's look and forgets what was read, so the next style loads its files
// afresh.
void TMirovelStyleManager::Reset()
{
    TLoadedLook &l = look();
    if (DarkInterface || (l.LightSaved && QApplication::style()->name() != l.LightStyleName))
        activateSkin(false);
    if (DarkInterface)
        shell::SetDarkOrLight(false);
    SetGeneralColorsDarkOrLight();
    // Has to go together with the clearing of the record below; left true, the next change to dark
    // would skip the file and apply an empty palette.
    DarkSkinLoaded = false;
    // The desktop's look is carried over the clearing, as this record is what a later return to
    // light restores from.
    const bool saved = l.LightSaved;
    const QString name = l.LightStyleName;
    const QPalette palette = l.LightPalette;
    l = TLoadedLook{};
    l.LightSaved = saved;
    l.LightStyleName = name;
    l.LightPalette = palette;
    SetStatusBarFontWhite(false);
    // With the record cleared and the dark flag off, the joined sheet is empty, which takes the
    // application's sheet away.
    applyStyleSheet();
}

// Stores the number and applies it at once. Painting of the main window is held for a choice made
// in the list, so the steps in between do not show; the wait cursor is left out while the main
// window is still being created.
void InterfaceStyleListClick(int Index, bool FromList)
{
    TMirovel *w = Mirovel();
    const bool lockPainting = FromList && w;
    if (lockPainting)
        w->setUpdatesEnabled(false);
    const bool busy = !CreatingMainWindow;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    // Stored first because UpdateInterfaceStyle reads the number from the options; it stays stored
    // even when the skin cannot be read.
    foundation::Options.Settings.UIStyle2 = Index;
    // No exception gets past this point, so the cursor and the painting below are restored in any
    // case. Override cursors stack up, and each one set needs its own restore.
    try {
        TMirovelStyleManager::UpdateInterfaceStyle();
    } catch (...) {
    }
    if (busy)
        QApplication::restoreOverrideCursor();
    if (lockPainting)
        w->setUpdatesEnabled(true);
}

} // namespace shell
