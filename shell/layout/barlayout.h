#pragma once

// Menus and toolbars in the layout files: "Default.lay" and the named
// layouts hold where each toolbar sits and which items it shows; "Editor.pop"
// and "Tab.pop" hold the items of the two customisable popup menus. Every
// item is stored by its name, so a file written by another version of the
// program still loads: an item it names that no longer exists is dropped.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QMainWindow;
class QMenu;
class QObject;
class QWidget;

namespace foundation {
class TCustomDataFile;
}

namespace shell {

// The user's changes to one link (the "UserDefine" flags).
enum : int { udCaption = 1, udGlyph = 2, udPaintStyle = 4, udWidth = 8 };

// Paint styles of a link: its own picture (with the caption when it has
// none), the caption only, the picture only, or both.
enum : int { psStandard = 0, psCaption = 1, psCaptionInMenu = 2, psCaptionGlyph = 3 };

// One item of a toolbar or popup menu.
struct TBarItemLink {
    QString ItemName;
    bool BeginGroup = false;
    int UserDefine = 0;
    QString UserCaption;
    QByteArray UserGlyph; // a PNG picture
    int UserPaintStyle = psStandard;
    int UserWidth = 100; // at 96 dots per inch
    // Only for links on a toolbar.
    int ButtonGroup = 0;
    int Position = 0;
    int ViewLayout = 0;
    int ViewLevels = -1; // -1: not stored
    bool Visible = true;
    bool operator==(const TBarItemLink &) const = default;
};

// Writes the links into the sections Section + "." + index, and their count
// as the value "Links" of Section. ScaleFactor converts widths to 96 dpi.
void WriteItemLinks(foundation::TCustomDataFile &File, const QString &Section,
                    const QList<TBarItemLink> &Links, bool OnToolbar, double ScaleFactor);
QList<TBarItemLink> ReadItemLinks(const foundation::TCustomDataFile &File, const QString &Section,
                                  bool OnToolbar, double ScaleFactor);

// The links a toolbar or menu holds now, the hidden ones included.
QList<TBarItemLink> ItemLinksOf(QWidget *Container);
// Fills a toolbar or menu with the items the links name, found by
// FindItem (an action, or a menu for a submenu); links whose item is not
// found are dropped, a link with no name at all is kept as it stands.
void ApplyItemLinks(QWidget *Container, const QList<TBarItemLink> &Links,
                    const std::function<QObject *(const QString &Name)> &FindItem);

// The menu and toolbar layout of a main window. Loading applies nothing
// unless the whole file reads; Error says why it did not.
bool SaveBarLayout(QMainWindow *Window, const QString &FileName, QString *Error = nullptr);
bool LoadBarLayout(QMainWindow *Window, const QString &FileName, QString *Error = nullptr);
// A popup menu's links, in the section FormName + "." + the menu's name.
bool SavePopupLinks(QMenu *Menu, const QString &FormName, const QString &FileName,
                    QString *Error = nullptr);
bool LoadPopupLinks(QMenu *Menu, const QString &FormName, const QString &FileName,
                    const std::function<QObject *(const QString &Name)> &FindItem,
                    QString *Error = nullptr);

// The items of a main window by name: commands of the command module,
// then the window's submenus.
QObject *FindBarItem(QMainWindow *Window, const QString &Name);

// The scale of the screen against 96 dots per inch.
double LayoutScaleFactor();

} // namespace shell
