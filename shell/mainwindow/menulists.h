#pragma once

// The lists of the window environment as the user reaches them: recent
// files (File > Reopen and the Open button's drop-down), recent folders
// (File > Open From), the kinds of new document (File > New and the New
// button's drop-down), the DOCTYPE and charset lists of the HTML menu, the
// browsers of Tools > Preview In, and the drop-down menus of the toolbar
// buttons and the minimap. Each menu is filled as it opens, so it always
// shows the list as it stands.

#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;

namespace shell {

class TMirovel;

// Fills the main window's list menus and popup menus as they open, and
// gives the toolbar buttons of New, Open, Preview, Refresh Preview, the
// headings and Tidy their drop-down menus (also after a layout reloads the
// toolbars). Called once the menus and toolbars exist.
void InstallMenuLists(TMirovel &Window);

// Before the recent files show: from the last entry to the first, entries
// that are not remote and no longer exist go.
void ReopenMenuPopup();
// Opens a recent file.
void ReopenMenuListClick(const QString &FileName);
// The open dialog, started in a recent folder.
void LstOpenFromClick(const QString &Folder);
// A new untitled document of a kind of the New Document list.
void NewDocListClick(const QString &Kind);
// The chosen declaration ("\n" standing for a line break) replaces the
// active document's DOCTYPE.
void ListDoctypeClick(const QString &Entry);
// The chosen charset goes into the active document's meta element.
void ListEncodingClick(const QString &Entry);
// Previews the active document in a browser of the browsers list.
void LstPreviewMenuClick(const QString &Entry);

// Puts one item per caption into Menu in place of those the list named
// ListName put there before (after a separator when Menu holds other items
// and Separated is set). Chosen gets the index of the picked entry.
void RefillMenuList(QMenu *Menu, const QString &ListName, const QStringList &Captions,
                    const std::function<void(int Index)> &Chosen, bool Separated);
// The items a list put into Menu, in order.
QList<QAction *> MenuListItems(const QMenu *Menu, const QString &ListName);

} // namespace shell
