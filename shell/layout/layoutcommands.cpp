/*
 * Connects the window arrangement to the command table and to the main window's hooks.
 * InstallLayoutCommands binds command names to handlers and fills the style menu, the layout list
 * and two popup menus. InstallLayoutSteps stores functions in three hook tables, and
 * RemoveLayoutSteps empties the same slots. The steps that need the main window look it up when
 * they run instead of holding a reference, and skip the work when there is none. Failures to read
 * or write a layout file are turned into messages for the user here.
 */
#include "shell/layout/layoutcommands.h"

#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "shell/actions/dmActions.h"
#include "shell/layout/docklayout.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/doczones.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"
#include "shell/startup/recoverysession.h"
#include "shell/themes/stylemanager.h"

#include <QActionGroup>
#include <QDir>
#include <QMenu>

namespace shell {

namespace {

// Items are commands, or submenus of the main window by name.
void addItems(TDataActions &Actions, TMirovel &Window, QMenu *Menu, const QStringList &Items)
{
    // Each name is tried as a command first and then as the object name of a submenu. A name that
    // is neither is skipped without a message, so a misspelt entry simply does not appear.
    for (const QString &item : Items) {
        if (item == QLatin1String("-"))
            Menu->addSeparator();
        else if (QAction *a = Actions.Action(item))
            Menu->addAction(a);
        else if (auto *sub = Window.findChild<QMenu *>(item))
            Menu->addMenu(sub);
    }
}

void fillInterfaceStyleMenu(TMirovel &Window)
{
    QMenu *menu = Window.findChild<QMenu *>(QStringLiteral("InterfaceStyleMenu"));
    if (!menu)
        return;
    // Clearing first lets the list be filled again without doubling its entries.
    menu->clear();
    // An action group is exclusive by default, so checking one style unchecks the one before it.
    auto *group = new QActionGroup(menu);
    const QStringList captions = InterfaceStyleCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        QAction *item = menu->addAction(captions.at(i));
        item->setObjectName(QStringLiteral("InterfaceStyle%1").arg(i));
        item->setCheckable(true);
        group->addAction(item);
        // The row number is the style number: it goes to InterfaceStyleListClick and is compared
        // with UIStyle2 below. The order of the captions therefore must not change on its own.
        QObject::connect(item, &QAction::triggered, menu, [i] { InterfaceStyleListClick(i); });
    }
    // The check mark is set afresh at each opening, because the option can change by other ways
    // than this menu. A stored number outside the list falls back to the first row: with four
    // styles, both -1 and 7 check row 0.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        const int index = foundation::Options.Settings.UIStyle2;
        const QList<QAction *> items = menu->actions();
        for (int i = 0; i < items.size(); ++i)
            items.at(i)->setChecked(i == (index >= 0 && index < items.size() ? index : 0));
    });
}

void reportFailure(const QString &What, const QString &FileName, const QString &Done,
                   const QString &Error)
{
    // All four texts go in with one arg call, so a file name that itself contains "%1" is not
    // taken for a placeholder. A typical message reads: The panel layout "..." could not be
    // loaded, with the error on the next line.
    foundation::ShowMessage(QStringLiteral("%1 \"%2\" could not be %3.\n%4")
                                .arg(What, QDir::toNativeSeparators(FileName), Done, Error),
                            foundation::MessageKind::Warning);
}

void reportSaveFailure(const QString &What, const QString &FileName, const QString &Error)
{
    reportFailure(What, FileName, QStringLiteral("saved"), Error);
}

} // namespace

void InstallLayoutCommands(TDataActions &Actions, TMirovel &Window)
{
    // Wraps a function that has no use for the triggering action. Commands that need its checked
    // state, such as the toolbar lock, call SetHandler directly.
    auto on = [&Actions](const char *Name, std::function<void()> Run) {
        Actions.SetHandler(QString::fromLatin1(Name), [Run](QAction *) { Run(); });
    };
    on("ActTabReset", [] { UnsplitDocumentArea(); });
    // Rows divide the area along Qt::Vertical, one zone above the other; columns use
    // Qt::Horizontal.
    on("ActTabRows2", [] { SplitDocumentArea(Qt::Vertical, 2); });
    on("ActTabRows3", [] { SplitDocumentArea(Qt::Vertical, 3); });
    on("ActTabColumns2", [] { SplitDocumentArea(Qt::Horizontal, 2); });
    on("ActTabColumns3", [] { SplitDocumentArea(Qt::Horizontal, 3); });
    // Mode 0 opens the second view without a zone of its own. Mode 1 docks it along
    // Qt::Horizontal, beside the others, and mode 2 along Qt::Vertical, below them.
    on("ActTabDuplicate", [] { DuplicateDocument(0); });
    on("ActTabSplitVertically", [] { DuplicateDocument(1); });
    on("ActTabSplitHorizontally", [] { DuplicateDocument(2); });
    on("ActHidePanels", [] { ToggleHidePanels(); });
    // Has an effect only if the explorer's folder browser is already set; otherwise
    // SetFileExplorerBrowser installs the command later.
    InstallActivateFolderCommand(Actions);
    Actions.SetHandler(QStringLiteral("ActLockToolbars"), [](QAction *Sender) {
        // The option is stored first because ApplyToolbarLock takes no argument and works from it.
        foundation::Options.Settings.LockToolbars = Sender->isChecked();
        ApplyToolbarLock();
    });
    on("ActLayout", [] { ManageLayoutsCommand(); });
    on("ActSaveLayout", [] { SaveLayoutCommand(); });

    fillInterfaceStyleMenu(Window);
    RefreshLayoutsMenu();
    // What the popup menus hold until the user's own layout says otherwise.
    // The tag and link commands hide while they do not apply (see
    // PrepareEditorPopup), so the menu stays short outside markup.
    addItems(Actions, Window, Window.PopupMenu,
             {"ActUndo",
              "ActRedo",
              "-",
              "ActCut",
              "ActCopy",
              "ActPaste",
              "ActCopySyn",
              "-",
              "ActSelectAll",
              "-",
              "ActOpenLinkedFile",
              "ActEditThisTag",
              "ActFindDeclaration",
              "ActUpdateImageSize",
              "cmdRelatedStyles",
              "-",
              "ActIndent",
              "ActUnindent",
              "ActLineComment",
              "ActBlockComment"});
    addItems(Actions, Window, Window.TaskbarPopup,
             {"ActClose", "ActCloseAllOther", "ActCloseAll", "-", "ActFileSave", "ActFileSaveAs",
              "-", "ActTabDuplicate", "ActTabSplitVertically", "ActTabSplitHorizontally", "-",
              "ActTabReset", "ActTabColumns2", "ActTabRows2", "-", "ActTabReopenClosed"});
}

void InstallLayoutSteps()
{
    TMirovelSteps &steps = MirovelSteps();
    steps.ApplyInterfaceStyle = [] {
        InterfaceStyleListClick(foundation::Options.Settings.UIStyle2, false);
    };
    steps.LoadBarLayout = [] { LoadDefaultBarLayout(); };
    steps.SaveBarLayout = [] { SaveDefaultBarLayout(); };
    // At start the panels come as the last run left them, the hide-panels
    // mode included (it is read afterwards).
    steps.LoadDockLayout = [](const QString &FileName) {
        TMirovel *w = Mirovel();
        QString error;
        if (!w)
            return false;
        // The file is loaded directly, since LoadDockLayout would end the hide-panels mode that
        // has to survive the restart.
        const bool ok = LoadDockLayoutFile(w, LayoutPanels(), FileName, &error);
        if (!ok)
            reportFailure(QStringLiteral("The panel layout"), FileName, QStringLiteral("loaded"),
                          error);
        return ok;
    };
    steps.SaveDockLayout = [](const QString &FileName) {
        TMirovel *w = Mirovel();
        QString error;
        if (w && foundation::ForceFolders(foundation::AppFolders.LayoutsFolder) &&
            !SaveDockLayoutFile(w, LayoutPanels(), FileName, &error))
            reportSaveFailure(QStringLiteral("The panel layout"), FileName, error);
    };
    steps.LoadDocsLayout = [](const QString &FileName) {
        TMirovel *w = Mirovel();
        // An unreadable arrangement costs only the zones, as the documents are still there as
        // tabs, so a status message is enough and no dialog interrupts the start.
        if (w && !LoadZoneLayout(w->DockSite, FileName))
            SetStatusMessage(QStringLiteral("The arrangement of the last documents could not be "
                                            "read; they are shown as tabs."),
                             true);
        // The focus goes to the editor whether or not the arrangement was read.
        CallHook(MirovelSteps().SetEditorFocus);
    };
    steps.SaveDocsLayout = [](const QString &FileName) {
        if (TMirovel *w = Mirovel()) {
            foundation::ForceFolders(foundation::AppFolders.LayoutsFolder);
            // SaveZoneLayout gives no error text, so the last line of the message stays empty.
            if (!SaveZoneLayout(w->DockSite, FileName))
                reportSaveFailure(QStringLiteral("The arrangement of the documents"), FileName,
                                  QString());
        }
    };
    steps.LoadHiddenPanels = [] {
        // The list is read first, then the command is checked so that its state matches the mode.
        LoadHiddenPanels();
        if (TDataActions *actions = TDataActions::Instance())
            actions->Action(QStringLiteral("ActHidePanels"))->setChecked(true);
    };
    steps.SaveHiddenPanels = [] {
        QString error;
        // SaveHiddenPanels chooses its file itself; the path below serves only the message. It is
        // joined without a separator, so LayoutsFolder has to end with one.
        if (!SaveHiddenPanels(&error))
            reportSaveFailure(
                QStringLiteral("The list of hidden panels"),
                foundation::AppFolders.LayoutsFolder + QStringLiteral("HiddenPanels.ini"), error);
    };
    steps.ApplyToolbarLock = [] { ApplyToolbarLock(); };
    steps.CreateShownPanels = [] { CreateShownPanels(); };
    // The next three hooks live in the tables of other services, not among the steps, and have to
    // be cleared separately on removal.
    foundation::ChildFormServices().LoadRecoveryLayoutDelayed = [](const QString &FileName) {
        LoadRecoveryLayoutDelayed(FileName);
    };
    foundation::ChildFormServices().LoadRecoverySession = LoadRecoverySession;
    foundation::ShellServices().SetGeneralColorsDarkOrLight = [] {
        TMirovelStyleManager::SetGeneralColorsDarkOrLight();
    };
}

void RemoveLayoutSteps()
{
    // Mirrors InstallLayoutSteps slot by slot. A hook added there needs its line here, or it would
    // still be called after the layout steps are taken away.
    TMirovelSteps &steps = MirovelSteps();
    steps.ApplyInterfaceStyle = nullptr;
    steps.LoadBarLayout = nullptr;
    steps.SaveBarLayout = nullptr;
    steps.LoadDockLayout = nullptr;
    steps.SaveDockLayout = nullptr;
    steps.LoadDocsLayout = nullptr;
    steps.SaveDocsLayout = nullptr;
    steps.LoadHiddenPanels = nullptr;
    steps.SaveHiddenPanels = nullptr;
    steps.ApplyToolbarLock = nullptr;
    steps.CreateShownPanels = nullptr;
    foundation::ChildFormServices().LoadRecoveryLayoutDelayed = nullptr;
    foundation::ChildFormServices().LoadRecoverySession = nullptr;
    foundation::ShellServices().SetGeneralColorsDarkOrLight = nullptr;
}

} // namespace shell
