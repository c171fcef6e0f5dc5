#pragma once

// Where the tool panels sit and which are shown ("Default.lmd" and the
// named layouts), the hide-panels mode that clears every docked tool panel
// away and brings the same ones back ("HiddenPanels.ini" keeps it across a
// restart), the toolbar lock, the named layouts of the layouts folder, and
// the floating windows that hold documents dragged out of the main window.

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

class QDockWidget;
class QMainWindow;
class QMenu;
class QWidget;

namespace shell {

class TfmFloating;

// ---- The dock layout file -------------------------------------------------

// Writes where each panel sits: its dock area, its place among the panel
// groups of that area, its tab group and tab, whether it is shown, floating
// (with its rectangle) or the shown tab of its group, and its sizes.
bool SaveDockLayoutFile(QMainWindow *Window, const QList<QDockWidget *> &Panels,
                        const QString &FileName, QString *Error = nullptr);
// Arranges the panels as the file says; panels it does not name stay as
// they are, names of panels that do not exist are skipped. Nothing changes
// unless the whole file reads.
bool LoadDockLayoutFile(QMainWindow *Window, const QList<QDockWidget *> &Panels,
                        const QString &FileName, QString *Error = nullptr);
// Notes where each shown panel sits, so that a panel closed later comes
// back to its place when the layout is saved and loaded.
void RememberPanelPlaces(QMainWindow *Window, const QList<QDockWidget *> &Panels);
// The panels of the main window that the dock layout covers (the Search
// panel lives in the document area and is not saved).
QList<QDockWidget *> LayoutPanels();

// Loads a dock layout into the main window while the docks-loading flag is
// up, then ends the hide-panels mode. A file that cannot be read leaves the
// layout as it is and tells the user why; false then.
bool LoadDockLayout(const QString &FileName);

// ---- Shown tabs and the hide-panels mode ----------------------------------

// Adds each panel that is the shown tab of its group (or alone in its place).
void CollectSelectedPanels(QMainWindow *Window, const QList<QDockWidget *> &Panels,
                           QList<QPointer<QDockWidget>> &List);
// The command "Hide Panels": closes every shown docked tool panel, or
// brings back exactly those with the same tabs shown. Floating panels stay.
void ToggleHidePanels();
// "HiddenPanels.ini" in the layouts folder.
bool SaveHiddenPanels(QString *Error = nullptr);
void LoadHiddenPanels();

// Toolbars that can be neither moved nor floated while the option
// "LockToolbars" holds.
void ApplyToolbarLock();

// ---- Default and named layouts ---------------------------------------------

// "Default.lay", "Editor.pop" and "Tab.pop" of the layouts folder; a file
// that does not read leaves its defaults and a message.
void LoadDefaultBarLayout();
void SaveDefaultBarLayout();
// The layouts of the layouts folder: the "*.lay" files, sorted, without
// their extension.
QStringList LayoutNames();
// Fills the main window's layout list (the menu "LayoutsMenu").
void RefreshLayoutsMenu();
// The layout last chosen or saved; the proposal of "Save Layout...".
QString SelectedLayoutName();
// Loads Name.lay and, when it exists, Name.lmd.
void LoadNamedLayout(const QString &Name);
// The commands "Save Layout..." and "Manage Layouts...".
void SaveLayoutCommand();
void ManageLayoutsCommand();

// ---- Floating windows ------------------------------------------------------

// Moves a document into a floating window at GlobalPos: a hidden floating
// window is reused before a new one is made.
TfmFloating *FloatDocument(QWidget *Window, const QPoint &GlobalPos);
// Floating windows stay above the main window.
void SetPopupParents();

} // namespace shell
