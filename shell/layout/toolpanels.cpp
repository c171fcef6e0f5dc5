/*
 * Runs the tool panels, whose forms are made only when first needed, and arranges the document
 * area. A subsystem hands over a function that creates its form through SetToolPanelContent, which
 * also installs the panel's command. The command leads to SetToolPanelShown, which makes the form,
 * docks it, gives it room and may focus it, while WatchToolPanels keeps the command's check mark
 * in step with the dock. While FlagDocksLoading is up, a layout is being applied and the side
 * effects of showing a panel are held back. The Search panel works apart from this: two forms take
 * turns in one dock.
 */
#include "shell/layout/toolpanels.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "foundation/constants.h"
#include "foundation/services.h"
#include "shell/actions/dmActions.h"
#include "shell/layout/docklayout.h"
#include "shell/mainwindow/childformmanager.h"
#include "shell/mainwindow/docarea.h"
#include "shell/mainwindow/mz_layout.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"
#include "shell/smallwindows/frmFloating.h"

#include <QApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>

#include <array>

namespace shell {

// While this is above zero, ShowAIChatPanel leaves a chat that sits behind another tab where it
// is.
int GotoAnythingWindows = 0;

namespace {

// Has to equal the number of TToolPanel values, which must run from 0 without gaps: they index the
// array below, and WatchToolPanels casts 0 to 6 back to panels.
constexpr int kPanelCount = 7;

struct TPanelState {
    TToolPanelContent Content;
    // A guarded pointer: if the form is destroyed with its dock or otherwise, it turns null and
    // ensureForm makes a new one.
    QPointer<QWidget> Form;
};

// The file explorer's folder browser.
std::function<void(const QString &)> &explorerBrowser()
{
    // Made on first use, so a subsystem can register whatever the order of initialization.
    static std::function<void(const QString &)> browse;
    return browse;
}

std::array<TPanelState, kPanelCount> &panels()
{
    static std::array<TPanelState, kPanelCount> states;
    return states;
}

TPanelState &state(TToolPanel Panel)
{
    return panels()[size_t(Panel)];
}

QAction *panelAction(TToolPanel Panel)
{
    TDataActions *actions = TDataActions::Instance();
    const QString name = ToolPanelActionName(Panel);
    // Null before the command table exists and for a panel without a command, such as the
    // clipboard, so callers have to test it.
    return actions && !name.isEmpty() ? actions->Action(name) : nullptr;
}

// The panel's command runs the panel; it is there once a subsystem fills it.
void installHandler(TToolPanel Panel)
{
    TDataActions *actions = TDataActions::Instance();
    const QString name = ToolPanelActionName(Panel);
    // Content and command table can arrive in either order. SetToolPanelContent and
    // WatchToolPanels both come here, and the call that finds both present installs the handler.
    if (!actions || name.isEmpty() || !HasToolPanelContent(Panel))
        return;
    // The AI chat command starts a coding agent instead when one is chosen;
    // the AI subsystem installs that command itself.
    if (Panel == TToolPanel::AIChat && actions->Available(actions->Action(name)))
        return;
    // The action has already switched when its handler runs, so its checked state is the state the
    // user wants.
    actions->SetHandler(
        name, [Panel](QAction *Sender) { SetToolPanelShown(Panel, Sender->isChecked(), true); });
    // The commands that reach into a panel come with the panel.
    if (Panel == TToolPanel::FileExplorer) {
        actions->SetHandler(QStringLiteral("ActFileExplorerFocus"),
                            [](QAction *) { FocusToolPanel(TToolPanel::FileExplorer); });
    } else if (Panel == TToolPanel::Library) {
        actions->SetHandler(QStringLiteral("ActLibraryFocus"),
                            [](QAction *) { FocusToolPanel(TToolPanel::Library); });
    }
}

// Makes the form the first time and puts it into its panel.
QWidget *ensureForm(TToolPanel Panel)
{
    TPanelState &s = state(Panel);
    QDockWidget *dock = ToolPanelDock(Panel);
    // Only makes and names the form; DockFormIntoPanel places it. A form without a name takes the
    // dock's name plus "Form", while one that has a name keeps it. The result is null without
    // content or a main window.
    if (!s.Form && s.Content.Create && dock) {
        s.Form = s.Content.Create();
        if (s.Form)
            s.Form->setObjectName(s.Form->objectName().isEmpty()
                                      ? dock->objectName() + QStringLiteral("Form")
                                      : s.Form->objectName());
    }
    return s.Form;
}

bool isShownTab(QDockWidget *Dock)
{
    TMirovel *w = Mirovel();
    if (!w || Dock->isHidden())
        return false;
    QList<QPointer<QDockWidget>> shown;
    // A panel behind another tab is not hidden either, so isHidden alone cannot tell; the list of
    // selected panels can.
    CollectSelectedPanels(w, w->DockPanels(), shown);
    return shown.contains(Dock);
}

// The panel a panel starts out as a tab of, where the window builds them.
QDockWidget *startingHost(TMirovel *W, TToolPanel Panel)
{
    switch (Panel) {
    case TToolPanel::CodeExplorer:
    case TToolPanel::Clipboard:
        return W->dockPanelFileExplorer;
    case TToolPanel::Library:
    case TToolPanel::AIChat:
        return W->dockPanelInspector;
    default:
        return nullptr;
    }
}

// A layout saved while a panel was hidden brings it back beside the other
// panels of its side at the smallest height the side allows: a strip with
// room for a row or two (for the chat, not for its prompt). Alone in its
// place, it goes back to its starting place as a tab, or takes half the side.
void givePanelRoom(TToolPanel Panel, QDockWidget *Dock)
{
    TMirovel *w = Mirovel();
    const Qt::DockWidgetArea area = w ? w->dockWidgetArea(Dock) : Qt::NoDockWidgetArea;
    // Left alone are panels whose sizes a loading layout is setting, floating ones, those at the
    // top or bottom, and those in a tab group, which share the group's height.
    if (!w || LayoutSettings().FlagDocksLoading || Dock->isFloating() ||
        (area != Qt::LeftDockWidgetArea && area != Qt::RightDockWidgetArea) ||
        !w->tabifiedDockWidgets(Dock).isEmpty())
        return;
    // Adds up the heights on this side, the new panel included. With panels of 500 and 100 the
    // side is 600 and the room 300, so a panel 100 high is too small and one of 300 or more is
    // left as it is.
    int side = 0;
    for (QDockWidget *d : w->findChildren<QDockWidget *>())
        if (d->isVisible() && !d->isFloating() && w->dockWidgetArea(d) == area)
            side += d->height();
    const int room = side / 2;
    if (Dock->height() >= room)
        return;
    QDockWidget *host = startingHost(w, Panel);
    // The starting host can take the panel as a tab only if it is open and docked on the same
    // side. Otherwise the panel keeps its own place and grows to half the side.
    if (host && host != Dock && !host->isHidden() && !host->isFloating() &&
        w->dockWidgetArea(host) == area)
        w->tabifyDockWidget(host, Dock);
    else
        w->resizeDocks({Dock}, {room}, Qt::Vertical);
}

void runCodeFeature(unsigned Feature)
{
    // A loading layout must not start code features, and the hook may not be set.
    if (!LayoutSettings().FlagDocksLoading && foundation::ChildFormServices().InvokeCodeFeatures)
        foundation::ChildFormServices().InvokeCodeFeatures(Feature);
}

void bringToFront(TToolPanel Panel, QDockWidget *Dock)
{
    // The tab comes forward before the focus is set. A subsystem's own Focus function has
    // precedence over plain focus on the form.
    Dock->raise();
    const TPanelState &s = state(Panel);
    if (s.Content.Focus)
        s.Content.Focus();
    else if (s.Form)
        s.Form->setFocus(Qt::OtherFocusReason);
}

} // namespace

QString ToolPanelActionName(TToolPanel Panel)
{
    switch (Panel) {
    case TToolPanel::FileExplorer:
        return QStringLiteral("ActFileExplorer");
    case TToolPanel::Output:
        return QStringLiteral("ActWinOutput");
    case TToolPanel::Inspector:
        return QStringLiteral("ActInspector");
    case TToolPanel::Library:
        return QStringLiteral("ActLibrary");
    case TToolPanel::CodeExplorer:
        return QStringLiteral("ActCodeExplorer");
    case TToolPanel::AIChat:
        return QStringLiteral("ActAIChat");
    // The clipboard panel has no command; the empty name tells the callers so.
    case TToolPanel::Clipboard:
        break;
    }
    return QString();
}

QDockWidget *ToolPanelDock(TToolPanel Panel)
{
    TMirovel *w = Mirovel();
    if (!w)
        return nullptr;
    switch (Panel) {
    case TToolPanel::FileExplorer:
        return w->dockPanelFileExplorer;
    case TToolPanel::Output:
        return w->dockPanelOutput;
    case TToolPanel::Inspector:
        return w->dockPanelInspector;
    case TToolPanel::Library:
        return w->dockPanelLibrary;
    case TToolPanel::CodeExplorer:
        return w->dockPanelCodeExplorer;
    case TToolPanel::AIChat:
        return w->dockPanelAIChat;
    case TToolPanel::Clipboard:
        return w->dockPanelClipboard;
    }
    return nullptr;
}

void SetToolPanelContent(TToolPanel Panel, const TToolPanelContent &Content)
{
    state(Panel).Content = Content;
    installHandler(Panel);
}

bool HasToolPanelContent(TToolPanel Panel)
{
    // The creating function decides, not the form, so a panel counts as filled before it has ever
    // been shown.
    return bool(state(Panel).Content.Create);
}

QWidget *ToolPanelForm(TToolPanel Panel)
{
    return state(Panel).Form;
}

void ResetToolPanels()
{
    // Only drops the contents and pointers; the forms are not deleted here.
    for (TPanelState &s : panels())
        s = TPanelState{};
    explorerBrowser() = nullptr;
    GotoAnythingWindows = 0;
}

void DockFormIntoPanel(QDockWidget *Panel, QWidget *Form)
{
    if (!Panel)
        return;
    if (Form && Panel->widget() != Form) {
        // The empty host the panel was made with gives way to the form.
        QWidget *old = Panel->widget();
        Panel->setWidget(Form);
        // QDockWidget does not delete the widget it gives up, so that is done here, and only once
        // control is back in the event loop.
        if (old && old != Form)
            old->deleteLater();
    }
    Panel->show();
    // A widget put into a dock that is already visible stays hidden until it is shown itself.
    if (Form)
        Form->show();
    // Opening a panel ends the hide-panels mode, which brings the other panels back. The second
    // show makes sure the requested panel is open whatever the toggle did to it. A loading layout
    // leaves the mode alone.
    if (!LayoutSettings().FlagDocksLoading && foundation::Options.Tools.HidePanels) {
        ToggleHidePanels();
        Panel->show();
    }
}

void SetToolPanelShown(TToolPanel Panel, bool Show, bool BringToFront)
{
    QDockWidget *dock = ToolPanelDock(Panel);
    QAction *command = panelAction(Panel);
    if (!dock || !HasToolPanelContent(Panel)) {
        // The click has already checked the command, so the mark is taken back when there is
        // nothing to show.
        if (command)
            command->setChecked(false);
        return;
    }
    TPanelState &s = state(Panel);
    // The file explorer's command on a shown explorer only takes the focus.
    if (Panel == TToolPanel::FileExplorer && s.Form && !dock->isHidden() &&
        !LayoutSettings().FlagDocksLoading) {
        // This holds for Show false as well: outside of layout loading, an open explorer with its
        // form cannot be closed through this function. The click has unchecked the command, so it
        // is checked again.
        if (command)
            command->setChecked(true);
        bringToFront(Panel, dock);
        return;
    }
    if (command)
        command->setChecked(Show);
    if (!Show) {
        dock->close();
        return;
    }
    // The form has to exist before the dock is shown. Otherwise the handler in WatchToolPanels
    // would find none and call this function again.
    QWidget *form = ensureForm(Panel);
    if (!form)
        return;
    if (Panel == TToolPanel::AIChat) {
        // The chat shares the file explorer's place.
        TMirovel *w = Mirovel();
        // Only an explorer that is open and docked offers a place; without one the chat stays
        // where its dock is. A chat already in the same tab group is not moved again.
        if (w && !w->dockPanelFileExplorer->isHidden() && !w->dockPanelFileExplorer->isFloating() &&
            !w->tabifiedDockWidgets(w->dockPanelFileExplorer).contains(dock))
            w->tabifyDockWidget(w->dockPanelFileExplorer, dock);
    }
    DockFormIntoPanel(dock, form);
    // Comes after docking because it measures the heights of visible panels, this one among them.
    givePanelRoom(Panel, dock);
    if (s.Content.AfterDock)
        s.Content.AfterDock();
    // The Output panel does not take the focus even when asked to come to the front.
    if (BringToFront && Panel != TToolPanel::Output)
        bringToFront(Panel, dock);
    if (Panel == TToolPanel::Inspector)
        runCodeFeature(foundation::kCodeFeatureInspector);
    else if (Panel == TToolPanel::CodeExplorer)
        runCodeFeature(2);
}

bool FocusToolPanel(TToolPanel Panel)
{
    QDockWidget *dock = ToolPanelDock(Panel);
    const TPanelState &s = state(Panel);
    // Never opens a panel: a hidden one, or one without a form, gives false and leaves the focus
    // where it is.
    if (!dock || dock->isHidden() || !s.Form)
        return false;
    bringToFront(Panel, dock);
    return true;
}

void SetFileExplorerBrowser(std::function<void(const QString &Folder)> Browse)
{
    explorerBrowser() = std::move(Browse);
    if (TDataActions *actions = TDataActions::Instance())
        InstallActivateFolderCommand(*actions);
}

void InstallActivateFolderCommand(TDataActions &Actions)
{
    // The explorer installs its browser before the main window's commands
    // exist, so both moments install the handler.
    if (explorerBrowser())
        Actions.SetHandler(QStringLiteral("ActActivateFolderOfCurrentFile"),
                           [](QAction *) { ActivateFolderOfCurrentFile(); });
}

void ActivateFolderOfCurrentFile()
{
    QAction *command = panelAction(TToolPanel::FileExplorer);
    // Triggering the command opens the explorer and makes its form on the way, which is why the
    // form is tested only afterwards.
    if (command && !command->isChecked())
        command->trigger();
    const TPanelState &s = state(TToolPanel::FileExplorer);
    const QString file = documents::GetActiveFileName();
    // Untitled and remote documents have no folder here.
    const QString folder =
        QFileInfo(file).isAbsolute() ? QFileInfo(file).absolutePath() : QString();
    // The folder may have gone since the document was opened, so it is checked on disk. For
    // "/work/site/index.html" the browser receives "/work/site".
    if (s.Form && explorerBrowser() && !folder.isEmpty() && QFileInfo(folder).isDir())
        explorerBrowser()(folder);
}

void ToggleToolPanel(TToolPanel Panel, bool BringToFront)
{
    QAction *command = panelAction(Panel);
    // A panel without a command is judged by its dock instead of a check mark.
    const bool shown = command ? command->isChecked() : !ToolPanelDock(Panel)->isHidden();
    SetToolPanelShown(Panel, !shown, BringToFront);
}

void ShowOutputPanel(bool BringToFront)
{
    QDockWidget *dock = ToolPanelDock(TToolPanel::Output);
    if (!dock || !HasToolPanelContent(TToolPanel::Output))
        return;
    if (QAction *command = panelAction(TToolPanel::Output))
        command->setChecked(true);
    // Docks the form directly rather than through SetToolPanelShown, so output can appear, and
    // with BringToFront be raised, without taking the focus.
    DockFormIntoPanel(dock, ensureForm(TToolPanel::Output));
    if (BringToFront)
        dock->raise();
}

void ShowAIChatPanel(bool BringToFront)
{
    TMirovel *w = Mirovel();
    if (!w || ClosedByMessage || !HasToolPanelContent(TToolPanel::AIChat))
        return;
    QDockWidget *dock = w->dockPanelAIChat;
    if (QAction *command = panelAction(TToolPanel::AIChat))
        command->setChecked(true);
    QWidget *form = ensureForm(TToolPanel::AIChat);
    if (!form)
        return;
    const bool visible = !dock->isHidden();
    // The user can see the chat if it floats, has its place to itself or is the current tab of its
    // group.
    const bool alreadyShowing =
        visible &&
        (dock->isFloating() || w->tabifiedDockWidgets(dock).isEmpty() || isShownTab(dock));
    // A chat open behind another tab comes forward only with BringToFront and while
    // GotoAnythingWindows is zero. A hidden chat passes all three tests and is opened.
    if (alreadyShowing || (visible && GotoAnythingWindows > 0) || (visible && !BringToFront))
        return;
    SetToolPanelShown(TToolPanel::AIChat, true, BringToFront);
}

void CloseAIChatPanel()
{
    if (QAction *command = panelAction(TToolPanel::AIChat))
        command->setChecked(false);
    if (QDockWidget *dock = ToolPanelDock(TToolPanel::AIChat))
        dock->close();
}

namespace {

QPointer<QWidget> findFlat, findInFilesFlat;

void showSearchForm(bool InFiles, bool BringToFront, bool KeepSearchText)
{
    TMirovel *w = Mirovel();
    TSearchHooks &h = Hooks().Search;
    // One function serves both forms: InFiles picks the form to show, its partner to hide and the
    // matching hooks.
    QPointer<QWidget> &form = InFiles ? findInFilesFlat : findFlat;
    QPointer<QWidget> &other = InFiles ? findFlat : findInFilesFlat;
    const auto &create = InFiles ? h.CreateFindInFilesFlat : h.CreateFindFlat;
    if (!w || !create)
        return;
    // The form is made on first use and then kept, so later calls only show it again.
    if (!form)
        form = create();
    if (!form)
        return;
    if (other)
        other->hide();
    // Both forms share the one Search panel under the documents.
    QDockWidget *panel = w->dockPanelSearch;
    auto *host = panel->widget();
    // True on the first showing. Changing the parent hides a widget, so the show below is needed
    // even for a form that was visible before.
    if (form->parentWidget() != host) {
        form->setParent(host);
        if (host->layout())
            host->layout()->addWidget(form);
    }
    panel->show();
    // An exception while showing or focusing is swallowed, so that the prepare hook still runs.
    try {
        form->show();
        form->setFocus(Qt::OtherFocusReason);
    } catch (...) {
    }
    CallHook(InFiles ? h.PrepareFindInFilesFlat : h.PrepareFindFlat, form.data(), BringToFront,
             KeepSearchText);
}

} // namespace

void ShowFindPanel(bool BringToFront, bool KeepSearchText)
{
    showSearchForm(false, BringToFront, KeepSearchText);
}

void ShowFindInFilesPanel(bool BringToFront, bool KeepSearchText)
{
    showSearchForm(true, BringToFront, KeepSearchText);
}

QList<QWidget *> DockedFindForms()
{
    // Lists the forms made so far, whether they are visible or not; the pointer of a destroyed
    // form is null and left out.
    QList<QWidget *> forms;
    for (QWidget *form : {findFlat.data(), findInFilesFlat.data()})
        if (form)
            forms << form;
    return forms;
}

void CloseSearchPanel()
{
    if (TMirovel *w = Mirovel(); w && !w->dockPanelSearch->isHidden())
        w->dockPanelSearch->close();
}

void CreateShownPanels()
{
    TMirovel *w = Mirovel();
    if (!w)
        return;
    // Each group shows the tab it had once the forms are in.
    QList<QPointer<QDockWidget>> shown;
    CollectSelectedPanels(w, w->DockPanels(), shown);
    const TToolPanel order[] = {TToolPanel::Clipboard,    TToolPanel::Output,
                                TToolPanel::FileExplorer, TToolPanel::Inspector,
                                TToolPanel::Library,      TToolPanel::CodeExplorer,
                                TToolPanel::AIChat};
    for (TToolPanel panel : order) {
        QDockWidget *dock = ToolPanelDock(panel);
        bool visible = !dock->isHidden();
        // The flag opens the Output panel even if the loaded layout has it hidden.
        if (panel == TToolPanel::Output && w->MustShowOutputWindowAfterInitialization)
            visible = true;
        if (!visible)
            continue;
        // A panel nobody fills yet is not shown empty.
        if (!HasToolPanelContent(panel)) {
            dock->hide();
            continue;
        }
        // Both calls pass false for BringToFront, so no panel takes the focus while the forms are
        // being made.
        if (panel == TToolPanel::Output)
            ShowOutputPanel(false);
        else
            SetToolPanelShown(panel, true, false);
    }
    // Docking the forms may have changed the current tabs, so the noted ones are raised again,
    // except panels hidden or destroyed meanwhile.
    for (const QPointer<QDockWidget> &p : shown)
        if (p && !p->isHidden())
            p->raise();
}

void WatchToolPanels()
{
    TMirovel *w = Mirovel();
    if (!w)
        return;
    for (int i = 0; i < kPanelCount; ++i) {
        const auto panel = TToolPanel(i);
        QDockWidget *dock = ToolPanelDock(panel);
        // Closing a panel unchecks its command; showing one whose form is not
        // made yet makes it.
        QObject::connect(dock->toggleViewAction(), &QAction::toggled, dock, [panel](bool On) {
            if (!On) {
                if (QAction *command = panelAction(panel))
                    command->setChecked(false);
                return;
            }
            if (!HasToolPanelContent(panel))
                return;
            // The dock's toggle action follows its visibility, so this also catches its close
            // button. SetToolPanelShown is called only while the form is missing; once it exists,
            // just the command is checked, which keeps the two from calling each other endlessly.
            if (!ToolPanelForm(panel))
                SetToolPanelShown(panel, true, false);
            else if (QAction *command = panelAction(panel))
                command->setChecked(true);
        });
    }
    // Opening needs nothing here because showSearchForm sets the focus itself; closing gives it
    // back to the editor.
    QObject::connect(w->dockPanelSearch->toggleViewAction(), &QAction::toggled, w, [](bool On) {
        if (On)
            return;
        if (findFlat && findFlat->isVisible())
            CallHook(Hooks().Search.FindPanelClosed);
        CallHook(MirovelSteps().SetEditorFocus);
    });
    for (int i = 0; i < kPanelCount; ++i)
        installHandler(TToolPanel(i));
}

void ApplyTabCloseButtons()
{
    const bool closable = foundation::Options.Settings.ShowTabClose;
    if (TMirovel *w = Mirovel())
        w->DockSite->SetTabsClosable(closable);
    for (const QPointer<TfmFloating> &f : std::as_const(LayoutSettings().FFloatingForms))
        if (f && f->isVisible())
            f->FloatDockSite->SetTabsClosable(closable);
}

// ---------------------------------------------------------------------------
// The document area

void SplitDocumentArea(Qt::Orientation Direction, int Count)
{
    TMirovel *w = Mirovel();
    if (!w)
        return;
    TDocumentArea *area = w->DockSite;
    const QList<QWidget *> docs = area->DocumentsInTabOrder();
    if (docs.isEmpty())
        return;
    QWidget *active = ChildFormManager().ActiveChild();
    // The active document may sit outside this area, for instance in a floating window; the last
    // tab here then takes its part.
    if (!docs.contains(active))
        active = docs.last();
    if (docs.size() < Count) {
        if (docs.size() == 1) {
            SetStatusMessage(QStringLiteral("Layout options can be only used if multiple tabs "
                                            "are open."),
                             true);
            QApplication::beep();
            return;
        }
        // There cannot be more zones than documents: three columns with two documents become two.
        Count = int(docs.size());
    }
    const QList<QWidget *> zones = area->Zones();
    // If the area already has this shape, with a plain tab group in each zone, the documents stay
    // where the user put them and only the sizes are evened out.
    const bool already =
        area->IsSplit() && area->SplitOrientation() == Direction && zones.size() == Count &&
        std::all_of(zones.begin(), zones.end(),
                    [](QWidget *z) { return qobject_cast<TDocumentTabGroup *>(z) != nullptr; });
    if (!already) {
        // Count - 1 documents get zones of their own: the first ones in tab
        // order, then the active one last.
        QList<QWidget *> chosen;
        // With documents A, B, C, D, B active and Count 3, one document besides the active one is
        // chosen: A, then B. Both get new zones after the area is merged, and C and D stay
        // together in the first. With Count 2 only the active one moves.
        for (QWidget *d : docs)
            if (d != active && chosen.size() < Count - 2)
                chosen << d;
        chosen << active;
        area->Unsplit();
        for (QWidget *d : chosen)
            area->DockAsNewZone(d, Direction);
    }
    area->Equalize();
    area->ShowDocument(active);
    ChildFormManager().SetActiveChild(active);
    area->Equalize();
    CallHook(MirovelSteps().SetEditorFocus);
}

void UnsplitDocumentArea()
{
    TMirovel *w = Mirovel();
    if (!w)
        return;
    w->DockSite->Unsplit();
    // The merge puts all documents into one group, so the active one is shown again to be its
    // current tab.
    if (QWidget *active = ChildFormManager().ActiveChild())
        w->DockSite->ShowDocument(active);
    CallHook(MirovelSteps().SetEditorFocus);
}

void DuplicateDocument(int Mode)
{
    TMirovel *w = Mirovel();
    documents::TChildForm *active = documents::GetActiveChild();
    if (!w || !active || !active->Editor)
        return;
    documents::TChildForm *view = documents::CreateDocumentView(active);
    if (!view)
        return;
    TDocumentArea *area = w->DockSite;
    // A view that did not open in the main area is left where it is, whatever the mode.
    if (area->Contains(view) && Mode == 1) {
        area->DockAsNewZone(view, Qt::Horizontal);
        area->Equalize();
    } else if (area->Contains(view) && Mode == 2) {
        area->DockAsNewZone(view, Qt::Vertical);
        area->Equalize();
    }
    documents::UpdateDocumentPanel(view, 1);
    // The new view is shown last, after the document it was made from.
    active->Show();
    view->Show();
}

QString GetMainMenuText(QMenuBar *Bar)
{
    QStringList lines;
    // A std::function, since the lambda has to call itself for submenus. It captures by reference
    // and is used only within this call.
    std::function<void(const QList<QAction *> &, int)> walk = [&](const QList<QAction *> &Items,
                                                                  int Level) {
        for (QAction *item : Items) {
            if (item->isSeparator())
                continue;
            // "&&" is an ampersand, a single "&" only marks the accelerator.
            QString caption = item->text();
            // The double ampersand is parked as a control character while the single ones are
            // removed: "Save && E&xit" becomes "Save & Exit".
            caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
            caption.remove(QLatin1Char('&'));
            caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
            // Four spaces per level, so an entry in a submenu of a top menu is indented by eight;
            // a submenu's entries follow its own caption.
            lines << QString(4 * Level, QLatin1Char(' ')) + caption;
            if (QMenu *menu = item->menu())
                walk(menu->actions(), Level + 1);
        }
    };
    if (Bar)
        walk(Bar->actions(), 0);
    return lines.join(QStringLiteral("\r\n"));
}

bool WindowsOverlap(QWidget *A, QWidget *B)
{
    if (!A || !B)
        return false;
    // Each frame is shrunk by 15 pixels on all sides, so windows that only touch or overlap
    // slightly do not count. If A covers x from 0 to 399 and B starts at 380, they share 20
    // pixels, but the shrunk A ends at 384 and B begins at 395, so the result is false.
    const QRect a = A->frameGeometry().adjusted(15, 15, -15, -15);
    const QRect b = B->frameGeometry().adjusted(15, 15, -15, -15);
    return a.intersects(b);
}

} // namespace shell
