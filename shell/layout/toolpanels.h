#pragma once

// The main window's tool panels and the arrangement of its document area.
// A panel's contents is a form of the subsystem that owns it, made the first
// time the panel is shown; until that subsystem gives the panel its form,
// the panel and its command stay unavailable. Besides: the docked search
// forms in the document area, splitting the document area into rows or
// columns, second views of a document, close buttons on the tabs, and the
// main menu as text for the AI features.

#include <QList>
#include <QString>

#include <functional>

class QDockWidget;
class QMenuBar;
class QWidget;

namespace shell {

class TDataActions;

enum class TToolPanel { FileExplorer, Output, Inspector, Library, CodeExplorer, AIChat, Clipboard };

// What the subsystem behind a tool panel gives it.
struct TToolPanelContent {
    // Makes the panel's form (the first time the panel is shown).
    std::function<QWidget *()> Create;
    // Runs after each docking of the form (the file explorer shows its file
    // splitter and the current project; the clipboard refreshes its list).
    std::function<void()> AfterDock;
    // Gives the keyboard focus to the form; false when it cannot take it.
    std::function<bool()> Focus;
};
// Installs a panel's form maker; the panel's command becomes available.
void SetToolPanelContent(TToolPanel Panel, const TToolPanelContent &Content);
bool HasToolPanelContent(TToolPanel Panel);
// The panel's form, null until it was made.
QWidget *ToolPanelForm(TToolPanel Panel);
// The main window's dock panel of a tool panel; null without a main window.
QDockWidget *ToolPanelDock(TToolPanel Panel);
// The command that shows and hides the panel ("ActFileExplorer" ...);
// empty for the clipboard, which has none.
QString ToolPanelActionName(TToolPanel Panel);
// Back to no contents at all (tests, and the end of the run).
void ResetToolPanels();

// Puts Form into Panel (borderless, filling it) and makes the panel
// visible; a panel shown while the hide-panels mode is on ends that mode.
void DockFormIntoPanel(QDockWidget *Panel, QWidget *Form);

// Shows the panel (creating its form) or closes it. BringToFront selects
// its tab and, where the form can take it, gives it the focus.
void SetToolPanelShown(TToolPanel Panel, bool Show, bool BringToFront);
// Brings a shown panel's form to the front with the focus; false when the
// panel is hidden or has no form yet.
bool FocusToolPanel(TToolPanel Panel);
// The file explorer's way to show its folders page on a folder; with it
// "Activate Folder of Current File" becomes available.
void SetFileExplorerBrowser(std::function<void(const QString &Folder)> Browse);
// Gives "Activate Folder of Current File" its handler once the explorer
// has set its browser.
void InstallActivateFolderCommand(TDataActions &Actions);
// Shows the file explorer (when it is not shown) on the folder of the
// active document's file.
void ActivateFolderOfCurrentFile();
// Flips the panel's command and acts on its new state.
void ToggleToolPanel(TToolPanel Panel, bool BringToFront);
void ShowOutputPanel(bool BringToFront);
void ShowAIChatPanel(bool BringToFront);
void CloseAIChatPanel();
// The docked find forms, in a strip under the documents.
void ShowFindPanel(bool BringToFront, bool KeepSearchText);
void ShowFindInFilesPanel(bool BringToFront, bool KeepSearchText);
void CloseSearchPanel();
// The docked find forms made so far.
QList<QWidget *> DockedFindForms();
// The number of go-to-anything windows open (the AI chat panel does not
// push itself forward while one is).
extern int GotoAnythingWindows;

// The first showing: the panels the loaded layout shows get their forms;
// panels whose form no subsystem gives are closed.
void CreateShownPanels();
// Watches the dock panels' show and close, keeping the commands in step.
void WatchToolPanels();

// Close buttons on the document tabs of every area, as "ShowTabClose" says.
void ApplyTabCloseButtons();

// The document area in Count rows (Qt::Vertical) or columns
// (Qt::Horizontal); fewer documents give fewer zones, a single document
// only a message.
void SplitDocumentArea(Qt::Orientation Direction, int Count);
// Every document as a tab of one group again; the active one shown.
void UnsplitDocumentArea();
// A second view of the active document: 0 as a tab, 1 side by side, 2 one
// above the other.
void DuplicateDocument(int Mode);

// The main menu as lines, four blanks of indent per submenu level, the
// accelerator marks removed.
QString GetMainMenuText(QMenuBar *Bar);
// Whether two windows overlap by more than a 15-pixel border.
bool WindowsOverlap(QWidget *A, QWidget *B);

} // namespace shell
