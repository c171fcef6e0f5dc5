// The main window's own commands. Each handler does what its command is for
// with what the program has now; as the subsystems behind the other commands
// arrive, they install the rest.

#include "shell/actions/dmActions_handlers.h"

#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/services.h"
#include "shell/actions/dmActions.h"
#include "shell/commands/commands.h"
#include "shell/mainwindow/childformmanager.h"
#include "shell/mainwindow/docarea.h"
#include "shell/mainwindow/openfolder.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/preferences/frmPreferences.h"
#include "shell/services.h"

#include <QStatusBar>

namespace shell {

namespace {

// Ties the main window's command names to small lambdas through TDataActions::SetHandler, which
// also makes those commands available. The lambdas that use the window hold it in a QPointer,
// because the actions may outlive it. Opening an address and stepping between tabs are shared by
// several commands, so they sit in helpers of their own. The actions must exist before the
// installation runs, as the one for the status bar is used straight away.
void openAddress(const QString &Url)
{
    if (foundation::ShellServices().OpenUrl)
        foundation::ShellServices().OpenUrl(Url);
}

// Next and Previous Tab: the neighbour in the window list, wrapping round.
void stepTab(TMirovel &Window, int Step)
{
    // The index arithmetic below needs at least one form, so an empty list ends the step here.
    TChildFormManager &manager = ChildFormManager();
    const int count = manager.FormCount();
    if (count == 0)
        return;
    // With three forms, index 2 and Step 1 give 3, which wraps to 0; index 0 and Step -1 give -1,
    // which wraps to 2.
    int index = manager.ActiveChildIndex() + Step;
    if (index >= count)
        index = 0;
    if (index < 0)
        index = count - 1;
    QWidget *next = manager.Forms(index);
    manager.SetActiveChild(next);
    // Without a document area the manager still records the new active form; only the showing is
    // left out.
    if (TDocumentArea *area = Window.DocumentArea())
        area->ShowDocument(next);
    CallHook(MirovelSteps().SetEditorFocus);
}

} // namespace

void InstallWindowCommands(TDataActions &Actions, TMirovel &Window)
{
    // Turns null when the window is destroyed, which the checks inside the lambdas rely on.
    QPointer<TMirovel> window(&Window);
    Actions.SetHandler(QStringLiteral("ActPreferences"),
                       [window](QAction *) { ShowPreferences(window); });
    Actions.SetHandler(QStringLiteral("ActConfigureBrowsers"), [window](QAction *) {
        ShowPreferences(window, QStringLiteral("Preview - Browsers"));
    });
    Actions.SetHandler(QStringLiteral("ActExit"), [window](QAction *) {
        if (window)
            window->close();
    });
    QAction *statusBar = Actions.Action(QStringLiteral("ActStatusBar"));
    // isHidden rather than isVisible: a status bar inside a window not shown yet is not visible,
    // although nobody hid it, and the command would start unchecked.
    statusBar->setChecked(!Window.statusBar()->isHidden());
    Actions.SetHandler(QStringLiteral("ActStatusBar"), [window](QAction *Sender) {
        if (window)
            window->statusBar()->setVisible(Sender->isChecked());
    });
    Actions.SetHandler(QStringLiteral("ActTabNext"), [window](QAction *) {
        if (window)
            stepTab(*window, 1);
    });
    Actions.SetHandler(QStringLiteral("ActTabPrevious"), [window](QAction *) {
        if (window)
            stepTab(*window, -1);
    });
    Actions.SetHandler(QStringLiteral("ActFolderOpen"), [](QAction *) { OpenFolderCommand(); });
    InstallSearchMenus(Window);
    Actions.SetHandler(QStringLiteral("ActHTMLRef"),
                       [](QAction *) { foundation::OpenHTMLElementHelp(QString()); });
    Actions.SetHandler(QStringLiteral("ActCSSRef"),
                       [](QAction *) { foundation::OpenCSSPropertyHelp(QString()); });
    Actions.SetHandler(QStringLiteral("ActHelpTopics"),
                       [](QAction *) { openAddress(foundation::ProductURLs.strURLHelp); });
    Actions.SetHandler(QStringLiteral("ActWebSite"),
                       [](QAction *) { openAddress(foundation::ProductURLs.strURLGeneral); });
    Actions.SetHandler(QStringLiteral("ActOnlineSupport"),
                       [](QAction *) { openAddress(foundation::ProductURLs.strURLSupport); });
}

} // namespace shell
