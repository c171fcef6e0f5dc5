#include "shell/mainwindow/pernolyu.h"

#include "foundation/constants.h"
#include "foundation/global.h"
#include "foundation/global_folders.h"
#include "foundation/mz_recovery.h"
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "foundation/sysprocs.h"
#include "platform/CrashReporter.h"
#include "platform/FreezeWatch.h"
#include "platform/LocalChannel.h"
#include "platform/NamedMutex.h"
#include "platform/RegularFile.h"
#include "shell/actions/dmActions.h"
#include "shell/actions/dmActions_handlers.h"
#include "shell/commands/installcommands.h"
#include "shell/common/mz_forms.h"
#include "shell/common/mz_lists.h"
#include "shell/crash/crashreporting.h"
#include "shell/datamodule/appservices.h"
#include "shell/datamodule/dmMain.h"
#include "shell/environment/mz_environment.h"
#include "shell/layout/docklayout.h"
#include "shell/layout/layoutcommands.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/docarea.h"
#include "shell/mainwindow/doczones.h"
#include "shell/mainwindow/mainservices.h"
#include "shell/mainwindow/menulists.h"
#include "shell/mainwindow/mz_layout.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/mainwindow/mz_themes.h"
#include "shell/mainwindow/openfolder.h"
#include "shell/mainwindow/shortcuts.h"
#include "shell/mainwindow/statuspanes.h"
#include "shell/mainwindow/typeahead.h"
#include "shell/notify/updatecheck.h"
#include "shell/services.h"
#include "shell/smallwindows/frmSplash.h"
#include "shell/smallwindows/tabsmenu.h"
#include "shell/startup/handoff.h"
#include "shell/startup/recoverysession.h"
#include "shell/startup/startup.h"
#include "shell/startup/startuplog.h"
#include "shell/wizards/wizardcommands.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace shell {

bool CreatingMainWindow = false;
bool ClosingAllDocuments = false;
bool ClosedByMessage = false;
QString SupportedExtensions;

namespace {

TMirovel *mainWindow = nullptr;

const QString kOpenDocumentsKey =
    QString::fromLatin1(foundation::kOptionsKey) + QStringLiteral("Open Documents");

// Runs one step of the shutdown; an error in it must not keep the rest of
// the shutdown from running.
template <typename F> void guarded(F &&Step)
{
    try {
        Step();
    } catch (...) {
    }
}

foundation::TChildFormAccess *accessOf(QWidget *Window)
{
    return Hooks().Documents.Access ? Hooks().Documents.Access(Window) : nullptr;
}

bool isUntitled(const QString &FileName)
{
    return FileName.isEmpty() || FileName.startsWith(QLatin1Char('*'));
}

bool anyModified(bool UntitledOnly)
{
    for (QWidget *w : ChildFormManager().Children())
        if (foundation::TChildFormAccess *doc = accessOf(w))
            if (doc->Modified() && (!UntitledOnly || isUntitled(doc->FileName())))
                return true;
    return false;
}

int modifiedCount()
{
    int n = 0;
    for (QWidget *w : ChildFormManager().Children())
        if (foundation::TChildFormAccess *doc = accessOf(w); doc && doc->Modified())
            ++n;
    return n;
}

} // namespace

TMirovelSteps &MirovelSteps()
{
    static TMirovelSteps steps;
    return steps;
}

TMirovel *Mirovel()
{
    return mainWindow;
}

const QStringList &TMirovel::ItemCategories()
{
    static const QStringList categories = {
        QStringLiteral("File"),       QStringLiteral("New"),
        QStringLiteral("Edit"),       QStringLiteral("Search"),
        QStringLiteral("View"),       QStringLiteral("Project"),
        QStringLiteral("Tools"),      QStringLiteral("Spell Check"),
        QStringLiteral("Options"),    QStringLiteral("Macro"),
        QStringLiteral("AI"),         QStringLiteral("Plugins"),
        QStringLiteral("Internet"),   QStringLiteral("Tab"),
        QStringLiteral("Help"),       QStringLiteral("HTML"),
        QStringLiteral("HTML Tools"), QStringLiteral("CSS"),
        QStringLiteral("CSS Tools"),  QStringLiteral("Script"),
        QStringLiteral("JavaScript"), QStringLiteral("Built-in Menus"),
        QStringLiteral("Custom"),     QStringLiteral("Hidden")};
    return categories;
}

TMirovel::TMirovel(const QStringList &CommandLine, QWidget *Parent)
    : QMainWindow(Parent), CommandLine(CommandLine)
{
    mainWindow = this;
    setObjectName(QStringLiteral("Mirovel"));
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    createComponents();
    ChildFormManager().SetMainHost(this);
    listenForHandoff();
    FormCreate();
}

TMirovel::~TMirovel()
{
    if (!FDestroyDone)
        FormDestroy();
    if (FShutdownFilter >= 0)
        platform::removeCrashReportFilter(FShutdownFilter);
    // Documents freed with the window must not reach back into it.
    DockSite->disconnect(this);
    FRecoveryLayoutTimer->stop();
    SetStatusPanes({});
    if (ChildFormManager().MainHost() == this)
        ChildFormManager().SetMainHost(nullptr);
    if (mainWindow == this)
        mainWindow = nullptr;
}

// ---------------------------------------------------------------------------
// Components

void TMirovel::createComponents()
{
    ResetRecoverySession();
    DockSite = new TDocumentArea(this);
    setCentralWidget(DockSite);
    FRecoveryLayoutTimer = new QTimer(this);
    FRecoveryLayoutTimer->setSingleShot(true);
    FRecoveryLayoutTimer->setInterval(250);
    connect(FRecoveryLayoutTimer, &QTimer::timeout, this, [this] {
        if (!foundation::Options.Files.CrashRecovery)
            return;
        const QString name = foundation::GetRecoveryFileName(QStringLiteral("layout.dat"), {});
        if (!name.isEmpty())
            SaveZoneLayout(DockSite, name);
    });
    WatchDocumentArea(DockSite);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks |
                   QMainWindow::AllowNestedDocks);
    createDockPanels();
    createStatusBar();
    createToolbars();
    createMenus();
    createTimers();
    PendingFiles = new TPendingFilesQueue(this);
    PendingFiles->OpenFile = [](const QString &Name) {
        if (Hooks().Documents.OpenFile)
            Hooks().Documents.OpenFile(Name, false);
    };
    PendingFiles->LoadFileList = [](const QString &Name) {
        if (Hooks().Documents.LoadFileList)
            Hooks().Documents.LoadFileList(Name, false);
    };
    PendingFiles->AfterOpen = [this] {
        if (isMinimized())
            showNormal();
        update();
    };
}

void TMirovel::createDockPanels()
{
    struct Panel {
        QDockWidget *TMirovel::*Field;
        const char *Name;
        QString Caption;
        Qt::DockWidgetArea Area;
    };
    const Panel panels[] = {
        {&TMirovel::dockPanelAIChat, "dockPanelAIChat", QStringLiteral("AI Chat"),
         Qt::RightDockWidgetArea},
        {&TMirovel::dockPanelClipboard, "dockPanelClipboard", QStringLiteral("Clipboard"),
         Qt::LeftDockWidgetArea},
        {&TMirovel::dockPanelCodeExplorer, "dockPanelCodeExplorer",
         foundation::Caption_CodeExplorer, Qt::LeftDockWidgetArea},
        {&TMirovel::dockPanelFileExplorer, "dockPanelFileExplorer",
         foundation::Caption_FileExplorer, Qt::LeftDockWidgetArea},
        {&TMirovel::dockPanelInspector, "dockPanelInspector", QStringLiteral("Inspector"),
         Qt::RightDockWidgetArea},
        {&TMirovel::dockPanelLibrary, "dockPanelLibrary", foundation::strLibrary,
         Qt::RightDockWidgetArea},
        {&TMirovel::dockPanelOutput, "dockPanelOutput", QStringLiteral("Messages"),
         Qt::BottomDockWidgetArea},
        {&TMirovel::dockPanelSearch, "dockPanelSearch", QStringLiteral("Search"),
         Qt::BottomDockWidgetArea},
    };
    for (const Panel &p : panels) {
        auto *dock = new QDockWidget(p.Caption, this);
        dock->setObjectName(QString::fromLatin1(p.Name));
        // The panel's contents arrive with the subsystem that fills it.
        auto *host = new QWidget(dock);
        host->setObjectName(QString::fromLatin1(p.Name) + QStringLiteral("Host"));
        dock->setWidget(host);
        addDockWidget(p.Area, dock);
        this->*p.Field = dock;
    }
    // The search panel has no header of its own and sits under the
    // documents, inside the document area.
    dockPanelSearch->setTitleBarWidget(new QWidget(dockPanelSearch));
    removeDockWidget(dockPanelSearch);
    dockPanelSearch->setFeatures(QDockWidget::DockWidgetClosable);
    auto *searchLayout = new QVBoxLayout(dockPanelSearch->widget());
    searchLayout->setContentsMargins(0, 0, 0, 0);
    DockSite->SetBottomZone(dockPanelSearch);
    tabifyDockWidget(dockPanelFileExplorer, dockPanelCodeExplorer);
    tabifyDockWidget(dockPanelFileExplorer, dockPanelClipboard);
    tabifyDockWidget(dockPanelInspector, dockPanelLibrary);
    tabifyDockWidget(dockPanelInspector, dockPanelAIChat);
    // Hidden at design time: the AI chat and the search panel.
    dockPanelAIChat->hide();
    dockPanelSearch->hide();
}

QList<QDockWidget *> TMirovel::DockPanels() const
{
    return {dockPanelAIChat,    dockPanelClipboard, dockPanelCodeExplorer, dockPanelFileExplorer,
            dockPanelInspector, dockPanelLibrary,   dockPanelOutput,       dockPanelSearch};
}

void TMirovel::createStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    auto pane = [bar](const char *Name, int Width, Qt::Alignment Align) {
        auto *label = new QLabel(bar);
        label->setObjectName(QString::fromLatin1(Name));
        label->setAlignment(Align | Qt::AlignVCenter);
        if (Width > 0)
            label->setMinimumWidth(Width);
        return label;
    };
    StatusPanelPosition = pane("StatusPanelPosition", 63, Qt::AlignHCenter);
    StatusPanelModified = pane("StatusPanelModified", 75, Qt::AlignLeft);
    StatusPanelSize = pane("StatusPanelSize", 70, Qt::AlignLeft);
    StatusPanelEncoding = pane("StatusPanelEncoding", 55, Qt::AlignLeft);
    StatusPanelMain = pane("StatusPanelMain", 0, Qt::AlignLeft);
    StatusPanelProject = pane("StatusPanelProject", 156, Qt::AlignRight);
    bar->addWidget(StatusPanelPosition);
    bar->addWidget(StatusPanelModified);
    bar->addWidget(StatusPanelSize);
    bar->addWidget(StatusPanelEncoding);
    bar->addWidget(StatusPanelMain, 1);
    bar->addPermanentWidget(StatusPanelProject);
    SetStatusPanes({StatusPanelPosition, StatusPanelModified, StatusPanelSize, StatusPanelEncoding,
                    StatusPanelMain, StatusPanelProject});
}

void TMirovel::createToolbars()
{
    menuBar()->setObjectName(QStringLiteral("barMainMenu"));
    struct Bar {
        QToolBar *TMirovel::*Field;
        const char *Name;
        const char *Caption;
        bool BreakBefore;
    };
    const Bar bars[] = {
        {&TMirovel::barStandard, "barStandard", "Standard", false},
        {&TMirovel::barSearch, "barSearch", "Search", false},
        {&TMirovel::barNavigate, "barNavigate", "Navigate", false},
        {&TMirovel::barWeb, "barWeb", "Web", false},
        {&TMirovel::barAI, "barAI", "AI", false},
        {&TMirovel::barHTML, "barHTML", "HTML", true},
        {&TMirovel::barHTMLFormatting, "barHTMLFormatting", "HTML Formatting", false},
        {&TMirovel::barHTMLTables, "barHTMLTables", "HTML Tables", false},
        {&TMirovel::barHTMLForms, "barHTMLForms", "HTML Forms", false},
        {&TMirovel::barCSS, "barCSS", "CSS", false},
    };
    for (const Bar &b : bars) {
        if (b.BreakBefore)
            addToolBarBreak();
        auto *bar = new QToolBar(tr(b.Caption), this);
        bar->setObjectName(QString::fromLatin1(b.Name));
        bar->setIconSize(QSize(16, 16));
        addToolBar(Qt::TopToolBarArea, bar);
        // A bar shows once the command module has put commands on it.
        bar->hide();
        this->*b.Field = bar;
    }
}

QList<QToolBar *> TMirovel::Toolbars() const
{
    return {barStandard,  barSearch, barHTML, barHTMLFormatting, barHTMLTables,
            barHTMLForms, barCSS,    barWeb,  barNavigate,       barAI};
}

void TMirovel::createMenus()
{
    auto popup = [this](const char *Name) {
        auto *menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(Name));
        return menu;
    };
    PopupMenu = popup("PopupMenu");
    TaskbarPopup = popup("TaskbarPopup");
    PreviewPopup = popup("PreviewPopup");
    HeadingPopup = popup("HeadingPopup");
    MRUPopup = popup("MRUPopup");
    NewDocPopup = popup("NewDocPopup");
    TidyPopup = popup("TidyPopup");
    ProjectPopup = popup("ProjectPopup");
    EncodingPopup = popup("EncodingPopup");
    DebugPopup = popup("DebugPopup");
    MinimapPopup = popup("MinimapPopup");
    // The editor popup's own submenu exists before the layout code fills the
    // popup, so the default items and a saved layout can both name it.
    cmdRelatedStyles = new QMenu(tr("Related Styles"), this);
    cmdRelatedStyles->setObjectName(QStringLiteral("cmdRelatedStyles"));
    connect(cmdRelatedStyles, &QMenu::aboutToShow, this,
            [this] { FillRelatedStylesMenu(cmdRelatedStyles); });
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] { PrepareEditorPopup(PopupMenu); });
    connect(PopupMenu, &QMenu::aboutToHide, this, [this] { EditorPopupClosed(PopupMenu); });
    // A command not built yet says so when the pointer rests on it.
    ShowDisabledItemTips(PopupMenu);
    if (TDataActions *actions = TDataActions::Instance()) {
        actions->BuildMenus(this);
        // Greyed commands of the main menus say why, as the popups' do.
        for (QMenu *menu : menuBar()->findChildren<QMenu *>())
            ShowDisabledItemTips(menu);
        InstallCommandHandlers(*actions, *this);
        CallHook(Hooks().WebTools.InstallCommands);
        CallHook(Hooks().Publishing.InstallCommands);
        CallHook(Hooks().Extensibility.InstallCommands);
        for (QToolBar *bar : {barStandard, barSearch, barHTML, barCSS})
            bar->show();
    }
    createServiceControls();
    InstallStatusBarHandlers(*this);
    InstallMenuLists(*this);
    WatchToolPanels();
}

void TMirovel::createServiceControls()
{
    cbxFind = new QComboBox;
    cbxFind->setMinimumContentsLength(16);
    cbxFind->setToolTip(tr("Find (Ctrl+\\)"));
    InstallFindBox(cbxFind);
    cbxFind->lineEdit()->setPlaceholderText(tr("Find"));
    PlaceToolbarBox(barSearch, cbxFind, "cbxFind");
    cbxURL = new QComboBox;
    cbxURL->setMinimumContentsLength(24);
    cbxURL->setToolTip(tr("Open URL"));
    InstallUrlBox(cbxURL, [](const QString &Url) { OpenUrl(Url); });
    PlaceToolbarBox(barWeb, cbxURL, "cbxURL");
    BuildCssToolbarBoxes(barCSS);

    LstProjects = new QMenu(tr("Projects"), this);
    LstProjects->setObjectName(QStringLiteral("LstProjects"));
    connect(LstProjects, &QMenu::aboutToShow, this, [this] {
        LstProjects->clear();
        const auto &list = Hooks().Publishing.ListProjectNames;
        QStringList names = list ? list() : QStringList();
        if (!FProjectSelection.isEmpty() && !names.contains(FProjectSelection))
            names.prepend(FProjectSelection);
        QAction *none = LstProjects->addAction(tr("(no project)"));
        none->setCheckable(true);
        none->setChecked(FProjectSelection.isEmpty());
        connect(none, &QAction::triggered, this, [] { SwitchProject(QString()); });
        for (const QString &name : names) {
            QAction *a = LstProjects->addAction(name);
            a->setCheckable(true);
            a->setChecked(name == FProjectSelection);
            connect(a, &QAction::triggered, this, [name] { SwitchProject(name); });
        }
    });
    ProjectPopup->addMenu(LstProjects);

    InstallShortcutOrder(this);
    InstallApplicationEvents(this);
    InstallTypeAheadKeys(this);
}

void TMirovel::SetProjectListSelection(const QString &Project)
{
    FProjectSelection = Project;
}

void TMirovel::createTimers()
{
    auto timer = [this](const char *Name, int Interval) {
        auto *t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(Name));
        t->setInterval(Interval);
        return t;
    };
    RecoveryTimer = timer("RecoveryTimer", 3000);
    connect(RecoveryTimer, &QTimer::timeout, this, [this] {
        guarded([] { foundation::SaveRecoveryState(); });
        guarded([this] { SaveRecoverySession(*this); });
    });
    ToolbarTimer = timer("ToolbarTimer", 200);
    ToolbarTimer->setSingleShot(true);
    // The CSS toolbar follows the language at the caret (AutoToolbar).
    connect(ToolbarTimer, &QTimer::timeout, this,
            [this] { barCSS->setVisible(CssToolbarVisibilityToSet); });
    // The floating-panel check only matters while a panel is being dragged
    // out of a floating window; the layouts start it then, so an idle
    // program does not wake up a thousand times a second.
    FloatingTimer = timer("FloatingTimer", 1);
    TmpTimer = timer("TmpTimer", 200);
    TmpTimer->setSingleShot(true);
    FPlacementTimer = timer("PlacementTimer", 1000);
    FPlacementTimer->setSingleShot(true);
    connect(FPlacementTimer, &QTimer::timeout, this, [this] { storePlacement(); });
}

void TMirovel::listenForHandoff()
{
    const TInstanceNames names = InstanceNames();
    if (names.Folder.isEmpty())
        return;
    FHandoffServer = std::make_unique<platform::LocalChannelServer>();
    FHandoffServer->setHandler([this](const QByteArray &Message) {
        // The sender used to bring this window forward; the receiver can,
        // where the desktop lets it.
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
        PendingFiles->Receive(Message);
    });
    if (!FHandoffServer->listen(names.MainWindowChannel())) {
        qCWarning(lcStartup) << "Another running instance listens for hand-offs; this window "
                                "will not receive them.";
        FHandoffServer.reset();
    }
}

// ---------------------------------------------------------------------------
// Creation

void TMirovel::FormCreate()
{
    TMirovelSteps &steps = MirovelSteps();
    CreatingMainWindow = true;
    // 3. External libraries.
    CallHook(Hooks().Language.LoadExternalLibraries);
    // 5. The settings import run is never seen.
    if (foundation::SettingsImportRun)
        setWindowOpacity(0.0);
    // 6.
    ExportSettingsOnExit = false;
    ImportSettingsOnExit = false;
    RestartOnExit = false;
    FlagLockEditorKeyUp = false;
    FlagUserLikesMDI = false;
    FlagTabToClose = -1;
    // No close was asked of this window yet.
    ClosedByMessage = false;
    PendingFiles->FlagOpeningFile = false;
    LayoutSettings().FlagDocksLoading = true;
    // 8.
    FlagWindowsShuttingDown = false;
    // 9. Files dropped from the desktop.
    setAcceptDrops(true);
    // 10.
    FGlobalNavIdxCounter = 0;
    // 11, 12.
    guarded([] {
        foundation::SupportedFileTypes.clear();
        foundation::InitSupportedFileTypes();
        if (TDataMain *data = TDataMain::Instance())
            data->LinkParserData();
        foundation::LoadPreviewBrowserSettings();
    });
    // 13. The window environment.
    guarded([] { LoadEnvironment(); });
    // 14.
    CallHook(Hooks().Publishing.LoadFtpSettings,
             foundation::PortableMode || foundation::SettingsImportRun);
    // 15.
    CallHook(Hooks().Extensibility.CreateSnippetLibrary,
             foundation::AppFolders.SettingsFolder + QStringLiteral("library.xml"));
    // 16, 17. Options, then the extensions every document type claims.
    guarded([] { foundation::LoadSettings(); });
    guarded([] {
        SupportedExtensions.clear();
        for (const foundation::TSupportedFileType &t : foundation::SupportedFileTypes)
            SupportedExtensions += t.Extensions + QLatin1Char(',');
    });
    applyWindowPlacement();
    ApplyTabCloseButtons();
    // 18.
    CallHook(Hooks().Extensibility.LoadKeyboardShortcuts);
    // 19.
    if (foundation::Options.Tools.WatchClipboard)
        CallHook(steps.StartClipboardMonitor);
    // 20. The first-run wizard; the option is cleared once it has run.
    if (foundation::Options.General.ShowWelcome && steps.RunWelcomeWizard) {
        HideSplash();
        steps.RunWelcomeWizard();
        foundation::Options.General.ShowWelcome = false;
    }
    // 21.
    CallHook(Hooks().WebTools.CreateJsExecuter);
    // 22.
    LayoutSettings().FDockStyle = QStringLiteral("VS2012");
    guarded([&] {
        if (steps.ApplyInterfaceStyle)
            steps.ApplyInterfaceStyle();
        else
            SetDarkOrLight(foundation::Options.Settings.UIStyle2 == kDarkInterfaceStyle);
    });
    // 23. Menus, toolbars and popup menus; failures are ignored.
    guarded([&] { CallHook(steps.LoadBarLayout); });
    // 24. Without a dock layout every panel starts closed.
    const QString dockLayout = foundation::AppFolders.LayoutsFolder + QStringLiteral("Default.lmd");
    bool docksLoaded = false;
    if (QFileInfo::exists(dockLayout) && steps.LoadDockLayout)
        guarded([&] { docksLoaded = steps.LoadDockLayout(dockLayout); });
    // A layout that did not load leaves the start without one.
    if (!docksLoaded)
        for (QDockWidget *panel : DockPanels())
            panel->hide();
    // 25.
    if (TDataActions *actions = TDataActions::Instance())
        actions->InitActionsBySettings();
    // 26.
    CallHook(Hooks().Extensibility.InitMacroPlayer, foundation::Options.Tools.MacroLastUsed);
    // 27.
    if (foundation::Options.Tools.HidePanels)
        CallHook(steps.LoadHiddenPanels);
    // 29.
    if (TDataActions *actions = TDataActions::Instance())
        actions->Action(QStringLiteral("ActWebSite"))
            ->setText(QStringLiteral("Corvane ") + foundation::strWebSite);
    // 28. The current project.
    const QString project = foundation::Options.Settings.SelectedProject;
    const QStringList projects =
        Hooks().Publishing.ListProjectNames ? Hooks().Publishing.ListProjectNames() : QStringList();
    CallHook(Hooks().Publishing.SetCurrentProject, project);
    // A folder opened with Open Folder comes back as the last run left it.
    if (!ReopenRememberedFolder())
        SetStatusProject(!project.isEmpty() && projects.contains(project)
                             ? project
                             : QStringLiteral("no project loaded"));
    // 31.
    if (foundation::Options.Settings.LockToolbars)
        CallHook(steps.ApplyToolbarLock);
    // 32.
    CallHook(steps.CreateNotificationCenter);
    // 33. The tab list names documents unambiguously.
    TTabsMenuIntercepter::AssignTabsMenuEvent(DockSite);
    CreatingMainWindow = false;
}

QRect MainWindowPlacement(const foundation::TWindowRect &Stored, const QList<QRect> &Screens)
{
    const QRect primary = Screens.value(0);
    if (Stored.Known && Stored.Width > 0 && Stored.Height > 0) {
        QRect r(Stored.Left, Stored.Top, Stored.Width, Stored.Height);
        if (!primary.isValid())
            return r;
        // The screen the place lies on most.
        QRect screen;
        qint64 most = 0;
        for (const QRect &s : Screens) {
            const QRect common = s.intersected(r);
            const qint64 area = qint64(common.width()) * common.height();
            if (area > most) {
                most = area;
                screen = s;
            }
        }
        // A place left on a screen that is no longer there comes back to this one.
        if (!screen.isValid()) {
            screen = primary;
            r.moveCenter(screen.center());
        }
        // A place partly off its screen is kept as the user left it, so long
        // as the window can still be taken hold of: no larger than the screen,
        // its top (and the title bar above it) not above the screen's, its top
        // not too near the bottom, and a good part of it beside the left and
        // right edges.
        constexpr int kHold = 120;
        r.setWidth(std::min(r.width(), screen.width()));
        r.setHeight(std::min(r.height(), screen.height()));
        const int hold = std::min(kHold, r.width());
        r.moveLeft(std::clamp(r.left(), screen.left() - r.width() + hold,
                              screen.right() + 1 - hold));
        r.moveTop(std::clamp(r.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - kHold)));
        return r;
    }
    if (!primary.isValid())
        return QRect(0, 0, 1100, 740);
    // The first start: a comfortable size, centred, never larger than the
    // screen (its left edge and title bar stay reachable on a small one).
    QRect r(0, 0, std::min(1100, primary.width()), std::min(740, primary.height()));
    r.moveCenter(primary.center());
    r.moveTopLeft(QPoint(std::max(r.left(), primary.left()), std::max(r.top(), primary.top())));
    return r;
}

QRect ReachableFrame(const QRect &Frame, const QRect &Screen)
{
    QRect r = Frame;
    if (!Screen.isValid())
        return r;
    r.setWidth(std::min(r.width(), Screen.width()));
    r.setHeight(std::min(r.height(), Screen.height()));
    if (r.top() < Screen.top())
        r.moveTop(Screen.top());
    if (r.bottom() > Screen.bottom())
        r.moveBottom(std::max(Screen.bottom(), Screen.top() + r.height() - 1));
    return r;
}

void TMirovel::applyWindowPlacement()
{
    const foundation::TWindowRect &r = foundation::Options.MainWindow;
    QList<QRect> screens;
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->availableGeometry();
    setGeometry(MainWindowPlacement(r, screens));
    if (r.Known && r.Width > 0 && r.Height > 0 && r.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

foundation::TWindowRect TMirovel::currentPlacement() const
{
    foundation::TWindowRect r = foundation::Options.MainWindow;
    const bool maximized = isMaximized();
    const QRect normal = normalGeometry();
    // A window the window manager maximised before Qt knew of it may report
    // its maximised place as its normal one: the last normal place stays.
    const QScreen *screen = this->screen();
    const bool normalKnown =
        normal.isValid() && !(maximized && screen && normal.contains(screen->availableGeometry()));
    if (normalKnown || !r.Known) {
        r.Left = normal.left();
        r.Top = normal.top();
        r.Width = normal.width();
        r.Height = normal.height();
    }
    r.Maximized = maximized;
    r.Known = true;
    return r;
}

void TMirovel::moveEvent(QMoveEvent *Event)
{
    QMainWindow::moveEvent(Event);
    placementChanged();
}

void TMirovel::resizeEvent(QResizeEvent *Event)
{
    QMainWindow::resizeEvent(Event);
    placementChanged();
}

void TMirovel::changeEvent(QEvent *Event)
{
    QMainWindow::changeEvent(Event);
    if (Event->type() == QEvent::WindowStateChange)
        placementChanged();
}

void TMirovel::placementChanged()
{
    if (!FPlacementTimer || !FFirstShowDone || FCloseAccepted || FDestroyDone)
        return;
    FPlacementTimer->start();
}

void TMirovel::storePlacement()
{
    if (!FFirstShowDone || FCloseAccepted || FDestroyDone || !isVisible() || isMinimized() ||
        foundation::SettingsImportRun)
        return;
    const foundation::TWindowRect now = currentPlacement();
    if (now == foundation::Options.MainWindow)
        return;
    foundation::Options.MainWindow = now;
    foundation::SaveMainWindowPlacement();
}

// ---------------------------------------------------------------------------
// First showing

void TMirovel::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    if (FFirstShowDone)
        return;
    FFirstShowDone = true;
    QWindow *native = windowHandle();
    if (!FFirstShowAfterPaint || !native) {
        FormShow();
        return;
    }
    // The window paints while its exposure is handled; the steps run from the loop's
    // next turn. A window never exposed (started minimised, a display that tells
    // nothing) runs them after a second all the same.
    auto run = std::make_shared<bool>(false);
    auto once = [this, run] {
        if (std::exchange(*run, true) || FCloseAccepted || FDestroyDone)
            return;
        FormShow();
    };
    class ExposeWatch : public QObject {
    public:
        ExposeWatch(QWindow *W, std::function<void()> Then) : QObject(W), FThen(std::move(Then))
        {
            W->installEventFilter(this);
        }
        bool eventFilter(QObject *O, QEvent *E) override
        {
            if (E->type() == QEvent::Expose && static_cast<QWindow *>(O)->isExposed()) {
                QTimer::singleShot(0, O, FThen);
                deleteLater();
            }
            return false;
        }

    private:
        std::function<void()> FThen;
    };
    new ExposeWatch(native, once);
    QTimer::singleShot(1000, this, once);
}

bool TMirovel::ReopenLastDocuments()
{
    QStringList files;
    LoadHistoryListFromRegistry(files, kOpenDocumentsKey);
    foundation::ExpandPortablePaths(files, false);
    if (!Hooks().Documents.OpenFile)
        return false;
    bool any = false;
    CallHook(Hooks().Documents.BeginDocumentBatch);
    for (const QString &file : files)
        if (QFileInfo(file).isFile())
            any = Hooks().Documents.OpenFile(file, true) || any;
    CallHook(Hooks().Documents.EndDocumentBatch);
    const int index = foundation::Options.Settings.OpenDocIndex;
    if (index >= 0 && index < ChildFormManager().FormCount()) {
        QWidget *active = ChildFormManager().Forms(index);
        ChildFormManager().SetActiveChild(active);
        DockSite->ShowDocument(active);
    }
    return any;
}

void TMirovel::FormShow()
{
    TMirovelSteps &steps = MirovelSteps();
    // 1. A window on no monitor is centred on the screen; one whose title bar
    // the window manager put above its screen comes down onto it.
    if (!IsOnAnyMonitor(frameGeometry()))
        CenterOnScreen(this);
    else if (!isMaximized() && !isFullScreen() && screen())
        if (const QRect frame = frameGeometry(),
            reachable = ReachableFrame(frame, screen()->availableGeometry());
            reachable != frame) {
            if (reachable.size() != frame.size())
                resize(size() - (frame.size() - reachable.size()));
            move(reachable.topLeft());
        }

    // 2. Crash recovery.
    bool recovered = false;
    FAskingRecovery = true;
    guarded([&] { recovered = foundation::RestoreRecoveryState(); });
    FAskingRecovery = false;
    // Ended from outside while the question was open: the recovered session
    // stays for the next start, and nothing of this one is worth recording.
    if (foundation::EndingFromOutside()) {
        FKeepRecovery = true;
        FStartupCut = true;
        HideSplash();
        return;
    }
    // The reports a crash or a freeze of the last run left.
    guarded([] { OfferCrashReports(); });

    // 3. The documents to start with.
    bool reopened = false;
    // Names are kept absolute: the list of open documents outlives this
    // run's working folder.
    const QStringList names = AbsoluteArguments(ResolveOpenNames(CommandLine));
    const int startOpen = foundation::Options.Settings.StartOpen;
    if (CommandLine.isEmpty()) {
        // The recovered documents are the session: a new empty one would
        // take the focus from them.
        if (startOpen == 0 && !recovered)
            CallHook(Hooks().Documents.NewDefaultDocument);
        else if (startOpen == 1 && !recovered)
            reopened = ReopenLastDocuments();
    } else {
        if (startOpen == 1 && !recovered)
            reopened = ReopenLastDocuments();
        for (const QString &name : names) {
            qCInfo(lcStartup).noquote() << "Opening command-line name" << name;
            if (QFileInfo(name).suffix().toLower() == QLatin1String("flist"))
                CallHook(Hooks().Documents.LoadFileList, name, false);
            else if (Hooks().Documents.OpenFile)
                Hooks().Documents.OpenFile(name, false);
        }
    }
    // 4.
    if (ChildFormManager().FormCount() == 0)
        if (TDataActions *actions = TDataActions::Instance())
            actions->DisableActions();
    // 5-7. The panels the layout shows get their contents.
    CallHook(steps.CreateShownPanels);
    // 8.
    if (reopened && steps.LoadDocsLayout) {
        const QString docs = foundation::AppFolders.LayoutsFolder + QStringLiteral("docs.xml");
        foundation::RunDelayed([docs] { guarded([&] { MirovelSteps().LoadDocsLayout(docs); }); });
    }
    // 9.
    dockPanelSearch->hide();
    LayoutSettings().FlagDocksLoading = false;
    SetPopupParents();
    // 10.
    HideSplash();
    // 12. The settings import run only writes the imported settings back.
    if (foundation::SettingsImportRun) {
        if (TDataMain *data = TDataMain::Instance())
            data->LoadAllParsers();
        RestartOnExit = true;
        close();
    }
    // 13.
    foundation::TabsChanged = true;
    RecoveryTimer->start();
    // 14.
    if (Hooks().Extensibility.InstallPendingPlugins &&
        Hooks().Extensibility.InstallPendingPlugins())
        CallHook(Hooks().Extensibility.SaveKeyboardShortcuts);
    // 15.
    CallHook(Hooks().Agents.UpdateClaudeCodeAvailability);
    // 16. The account.
    if (!foundation::Options.Tools.AccountToken.isEmpty())
        CallHook(Hooks().AI.CheckTokenRequest);
    else if (foundation::Options.Tools.AutoLoginIfLoggedOut &&
             !foundation::Options.Tools.AccountUsername.isEmpty() &&
             !foundation::Options.Tools.AccountPassword.isEmpty())
        CallHook(Hooks().AI.SilentLoginRequest);
    // 17.
    CallHook(steps.SetEditorFocus);
    // 18.
    CallHook(Hooks().Extensibility.FireReadySignal);
    // 19. From now on a second instance may hand its files over.
    const TInstanceNames instance = InstanceNames();
    FReadyMutex = std::make_unique<platform::NamedMutex>(instance.Folder,
                                                         instance.MutexName("Mirovel_Ready"));
    if (!FReadyMutex->create())
        FReadyMutex.reset();
    qCInfo(lcStartup) << "Main window ready";
}

// ---------------------------------------------------------------------------
// Close request

void TMirovel::recordOpenDocuments()
{
    QStringList files;
    int activeIndex = -1;
    QWidget *active = ChildFormManager().ActiveChild();
    for (QWidget *w : ChildFormManager().Children()) {
        foundation::TChildFormAccess *doc = accessOf(w);
        const QString name = doc ? doc->FileName() : QString();
        if (isUntitled(name))
            continue;
        if (w == active)
            activeIndex = int(files.size());
        files << name;
    }
    foundation::Options.Settings.OpenDocIndex = activeIndex;
    foundation::MakePortablePaths(files, false);
    WriteHistoryListToRegistry(files, kOpenDocumentsKey);
}

bool TMirovel::FormCloseQuery()
{
    TMirovelSteps &steps = MirovelSteps();
    // 1. A running transfer keeps the program open.
    if (Hooks().Publishing.FtpTransferActive && Hooks().Publishing.FtpTransferActive()) {
        if (FlagWindowsShuttingDown)
            SetShutdownBlockReason(QStringLiteral("FTP transfer in progress..."));
        else
            foundation::ShowMessage(
                QStringLiteral("Can not close while FTP transfer is in progress."),
                foundation::MessageKind::Information);
        return false;
    }
    // 2.
    if (FlagWindowsShuttingDown)
        SetShutdownBlockReason(QString());
    // 3, 4. What was open, for the next start.
    guarded([this] { recordOpenDocuments(); });
    if (steps.SaveDocsLayout)
        guarded([&] {
            steps.SaveDocsLayout(foundation::AppFolders.LayoutsFolder + QStringLiteral("docs.xml"));
        });
    // 5, 6. Saving as the option says.
    const int exitSave = foundation::Options.Settings.ExitSave;
    if (FlagWindowsShuttingDown && exitSave > 0 && anyModified(true))
        SetShutdownBlockReason(QStringLiteral("Waiting for you to specify file location..."));
    try {
        if (exitSave == 1) {
            CallHook(Hooks().Documents.SaveAllModified);
        } else if (exitSave == 2) {
            QWidget *active = ChildFormManager().ActiveChild();
            if (foundation::TChildFormAccess *doc = accessOf(active); doc && doc->Modified())
                CallHook(Hooks().Documents.SaveActiveDocument);
        }
    } catch (...) {
        SetShutdownBlockReason(QString());
        throw;
    }
    SetShutdownBlockReason(QString());
    // 7.
    if (FlagWindowsShuttingDown) {
        const int modified = modifiedCount();
        if (modified == 1)
            SetShutdownBlockReason(QStringLiteral("Waiting for you to save changes..."));
        else if (modified > 1)
            SetShutdownBlockReason(
                QStringLiteral("Waiting for you to save %1 unsaved files...").arg(modified));
    }
    // 8. Each document asks about its own changes, the last one first.
    ClosingAllDocuments = true;
    CallHook(Hooks().Documents.ClosingAllDocuments, true);
    bool allowed = true;
    try {
        const QList<QWidget *> documents = ChildFormManager().Children();
        for (qsizetype i = documents.size() - 1; i >= 0; --i) {
            QWidget *w = documents.at(i);
            if (!closeDocument(w)) {
                allowed = false;
                break;
            }
            discardClosedDocument(w);
        }
    } catch (...) {
        ClosingAllDocuments = false;
        CallHook(Hooks().Documents.ClosingAllDocuments, false);
        throw;
    }
    // 9.
    ClosingAllDocuments = false;
    if (!allowed)
        CallHook(Hooks().Documents.ClosingAllDocuments, false);
    SetShutdownBlockReason(QString());
    return allowed;
}

void TMirovel::closeEvent(QCloseEvent *Event)
{
    if (FCloseAccepted) {
        Event->accept();
        return;
    }
    // While the close is asked for the AI chat stays closed; a refused close
    // gives the chat its work back.
    ClosedByMessage = true;
    if (!FormCloseQuery()) {
        ClosedByMessage = false;
        Event->ignore();
        return;
    }
    acceptClose();
    FormClose();
    Event->accept();
}

// Once the close is accepted no error may stop the shutdown with a report
// window: every later one is marked handled.
void TMirovel::acceptClose()
{
    FCloseAccepted = true;
    if (FShutdownFilter < 0)
        FShutdownFilter = platform::addCrashReportFilter(foundation::ShutdownReportFilter);
}

// ---------------------------------------------------------------------------
// Close

void TMirovel::FormClose()
{
    TMirovelSteps &steps = MirovelSteps();
    // 1.
    CallHook(Hooks().Extensibility.FireExitSignal);
    // 2.
    if (!foundation::SettingsImportRun)
        hide();
    // 3.
    CallHook(Hooks().Search.StopFindInFiles);
    // 4. The window environment, ending with the options.
    if (FPlacementTimer)
        FPlacementTimer->stop();
    foundation::Options.MainWindow = currentPlacement();
    guarded([] {
        // The last chance to say so: after this the settings are gone.
        const QStringList failures = SaveEnvironment();
        if (!failures.isEmpty())
            foundation::ShowMessage(SettingsNotSavedText(failures), foundation::MessageKind::Error);
    });
    // 5.
    if (steps.SaveDockLayout)
        guarded([&] {
            steps.SaveDockLayout(foundation::AppFolders.LayoutsFolder +
                                 QStringLiteral("Default.lmd"));
        });
    // 6.
    platform::FreezeWatch::instance().stop();
    // 7, 8.
    guarded([&] { CallHook(steps.FreeNotificationCenter, FlagWindowsShuttingDown); });
}

// ---------------------------------------------------------------------------
// Destruction

void TMirovel::FormDestroy()
{
    if (FDestroyDone)
        return;
    FDestroyDone = true;
    TMirovelSteps &steps = MirovelSteps();
    // 1.
    SetShutdownBlockReason(QString());
    // 2.
    guarded([] { CallHook(Hooks().Agents.ShutdownCodexServers); });
    guarded([] { CallHook(Hooks().Agents.ShutdownAgentBridges); });
    // 3.
    for (const QString &file : std::as_const(OldPrevFilesList))
        QFile::remove(file);
    // 4.
    if (foundation::Options.Files.CrashRecovery && !FKeepRecovery &&
        !foundation::AppFolders.RecoveryFolder.isEmpty())
        guarded([] {
            foundation::FinishRecoveryCopies();
            foundation::DeleteFolder(foundation::AppFolders.RecoveryFolder);
        });
    // 5. From here on nothing may stop the shutdown.
    if (foundation::Options.Tools.WatchClipboard)
        guarded([&] { CallHook(steps.StopClipboardMonitor); });
    // 6, 7. The environment's lists and the clipboard history go with the window.
    guarded([] { FreeEnvironment(); });
    OldPrevFilesList.clear();
    for (const QString &file : std::as_const(TempFiles))
        QFile::remove(file);
    TempFiles.clear();
    // 7.
    guarded([] { CallHook(Hooks().Search.FreeFindForms); });
    guarded([] { CallHook(Hooks().AI.FreeChatPanel); });
    guarded([] { CallHook(Hooks().Extensibility.FreeSnippetLibrary); });
    // The plug-ins' engines and commands go while the window and the
    // command module they reach are still there.
    guarded([] { CallHook(Hooks().Extensibility.FreeAllPlugins); });
    // 8.
    guarded([] {
        CallHook(Hooks().Publishing.SaveFtpSettings, foundation::PortableMode);
        CallHook(Hooks().Publishing.DeleteFtpTempFiles);
    });
    // 9.
    guarded([] { CallHook(Hooks().Documents.FreePreviewWindow); });
    // 10.
    guarded([] { CallHook(Hooks().Documents.FlushFileStates); });
    guarded([&] { CallHook(steps.PruneMemoryFile); });
    // 12. Background work gets a bounded wait, never an endless one.
    guarded([] { CallHook(Hooks().Language.AbortScanningAndWait, 5000); });
    QThreadPool::globalInstance()->waitForDone(5000);
    // 13, 14.
    if (foundation::Options.Tools.HidePanels)
        guarded([&] { CallHook(steps.SaveHiddenPanels); });
    guarded([&] { CallHook(steps.SaveBarLayout); });
    // 15.
    if (ExportSettingsOnExit)
        guarded([&] { CallHook(steps.WriteSettingsArchive); });
    else if (ImportSettingsOnExit)
        guarded([&] { CallHook(steps.UnpackSettingsArchive); });
    FHandoffServer.reset();
    // 16.
    if (RestartOnExit)
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
}

// ---------------------------------------------------------------------------
// Services

void TMirovel::SetShutdownBlockReason(const QString &Reason)
{
    ShutdownBlockReason = Reason;
    // The desktop's log-out screen names what the program waits for while the
    // session is ending; at any other time there is nothing to tell.
    if (FlagWindowsShuttingDown) {
        const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
        FSessionEndBlock.SetReason(Reason, x11 ? quint32(internalWinId()) : 0);
    } else if (FSessionEndBlock.Held()) {
        FSessionEndBlock.SetReason(QString(), 0);
    }
}

bool TMirovel::QueryEndSession()
{
    FlagWindowsShuttingDown = true;
    SetShutdownBlockReason(QStringLiteral("Closing..."));
    const bool closed = close();
    if (!closed) {
        FlagWindowsShuttingDown = false;
        SetShutdownBlockReason(QString());
    }
    return closed;
}

void TMirovel::EndKeepingUnsavedWork()
{
    // Closed already, the program may still run (a window that outlives
    // the main one, a nested loop): it ends all the same.
    if (FCloseAccepted) {
        QCoreApplication::exit(0);
        return;
    }
    // Ended while the recovery question waits: the last session's copies
    // stay for the next start, and this start recorded nothing yet.
    if (FAskingRecovery)
        FKeepRecovery = FStartupCut = true;
    FlagWindowsShuttingDown = true;
    if (anyModified(false)) {
        // The store is written even where the user switched recovery off:
        // it is the only place the work can go without asking. (Its copies
        // then stay in the recovery folder without being offered.)
        bool &recovery = foundation::Options.Files.CrashRecovery;
        const bool wasOn = recovery;
        recovery = true;
        for (QWidget *w : ChildFormManager().Children())
            if (foundation::TChildFormAccess *doc = accessOf(w); doc && doc->Modified())
                doc->SetRecoveryDirty(true);
        foundation::TabsChanged = true;
        guarded([] { foundation::SaveRecoveryState(true); });
        guarded([this] { SaveRecoverySession(*this); });
        FKeepRecovery = true;
        recovery = wasOn;
    }
    // What was open, for the next start (as a normal close records it);
    // a start cut short opened nothing, and the last list stays.
    if (!FStartupCut)
        guarded([this] { recordOpenDocuments(); });
    if (!FStartupCut && MirovelSteps().SaveDocsLayout)
        guarded([] {
            MirovelSteps().SaveDocsLayout(foundation::AppFolders.LayoutsFolder +
                                          QStringLiteral("docs.xml"));
        });
    // The documents stay as they are: closing them would ask about them.
    acceptClose();
    FormClose();
    // exit, not quit: quit asks every top-level window to close first and
    // gives up when one stays, and the browser hosts placed inside the main
    // window are top-level widgets of their own.
    QCoreApplication::exit(0);
}

void TMirovel::dragEnterEvent(QDragEnterEvent *Event)
{
    if (Event->mimeData()->hasUrls())
        for (const QUrl &url : Event->mimeData()->urls())
            if (url.isLocalFile()) {
                Event->acceptProposedAction();
                return;
            }
}

void TMirovel::dropEvent(QDropEvent *Event)
{
    QStringList names;
    for (const QUrl &url : Event->mimeData()->urls())
        if (url.isLocalFile())
            names << url.toLocalFile();
    Event->acceptProposedAction();
    DropFiles(names);
}

void TMirovel::DropFiles(const QStringList &Names)
{
    bool any = false;
    for (const QString &name : Names) {
        // A pipe or device goes on to the open routine, which says why it
        // cannot be opened; folders and vanished names are passed over.
        const platform::FileKind kind = platform::fileKindOf(name);
        if (kind == platform::FileKind::Missing || kind == platform::FileKind::Folder)
            continue;
        any = true;
        if (QFileInfo(name).suffix().toLower() == QLatin1String("flist"))
            CallHook(Hooks().Documents.LoadFileList, name, false);
        else if (Hooks().Documents.OpenFile)
            Hooks().Documents.OpenFile(name, false);
    }
    if (any) {
        raise();
        activateWindow();
    }
}

int TMirovel::GetNavBackItemCounter()
{
    return ++FGlobalNavIdxCounter;
}

void TMirovel::DockDocumentWindow(QWidget *Window, const QString &Caption, const QString &Hint,
                                  bool Show)
{
    // New documents join the tab group of the document being worked on.
    QWidget *active = ChildFormManager().ActiveChild();
    TDocumentArea *area = TDocumentArea::AreaOf(active);
    if (!area)
        area = DockSite;
    area->DockDocument(Window, Caption, Hint, Show, area->GroupOf(active));
}

void TMirovel::WatchDocumentArea(TDocumentArea *Area)
{
    connect(Area, &TDocumentArea::documentActivated, this, &TMirovel::documentActivated);
    connect(Area, &TDocumentArea::closeRequested, this, &TMirovel::CloseDocumentWindow);
    connect(Area, &TDocumentArea::layoutChanged, this, [this] {
        ChildFormManager().OrderByTabOrder();
        foundation::TabsChanged = true;
        if (FFirstShowDone && foundation::Options.Files.CrashRecovery)
            FRecoveryLayoutTimer->start();
    });
    connect(Area, &TDocumentArea::tabContextMenu, this,
            [this](QWidget *Window, const QPoint &GlobalPos) {
                if (TDocumentArea *area = TDocumentArea::AreaOf(Window))
                    area->ShowDocument(Window);
                if (!TaskbarPopup->isEmpty())
                    TaskbarPopup->popup(GlobalPos);
            });
    connect(Area, &TDocumentArea::floatRequested, this,
            [](QWidget *Window, const QPoint &GlobalPos) { FloatDocument(Window, GlobalPos); });
}

bool TMirovel::event(QEvent *Event)
{
    // Hints of menus and controls go to the message pane, not over the panes.
    if (Event->type() == QEvent::StatusTip) {
        DisplayHint(static_cast<QStatusTipEvent *>(Event)->tip());
        return true;
    }
    return QMainWindow::event(Event);
}

QMenu *TMirovel::createPopupMenu()
{
    auto *menu = new QMenu(this);
    if (TDataActions *actions = TDataActions::Instance()) {
        for (const char *name : {"ActFileExplorer", "ActCodeExplorer", "ActInspector", "ActLibrary",
                                 "ActWinOutput", "ActAIChat"})
            if (QAction *a = actions->Action(QString::fromLatin1(name)); a && a->isEnabled())
                menu->addAction(a);
    }
    if (HasToolPanelContent(TToolPanel::Clipboard))
        menu->addAction(dockPanelClipboard->toggleViewAction());
    menu->addSeparator();
    for (QToolBar *bar : Toolbars())
        if (!bar->actions().isEmpty())
            menu->addAction(bar->toggleViewAction());
    if (TDataActions *actions = TDataActions::Instance()) {
        menu->addSeparator();
        menu->addAction(actions->Action(QStringLiteral("ActLockToolbars")));
        menu->addAction(actions->Action(QStringLiteral("ActHidePanels")));
    }
    return menu;
}

void TMirovel::documentActivated(QWidget *Window)
{
    if (Window)
        ChildFormManager().SetActiveChild(Window);
}

bool TMirovel::CloseDocumentWindow(QWidget *Window)
{
    if (!Window || !closeDocument(Window))
        return false;
    discardClosedDocument(Window);
    return true;
}

bool TMirovel::closeDocument(QWidget *Window)
{
    return Hooks().Documents.CloseWindow ? Hooks().Documents.CloseWindow(Window) : Window->close();
}

void TMirovel::discardClosedDocument(QWidget *Window)
{
    // A document window that closed leaves the list and its tab, whether or
    // not it told the manager itself, and is freed.
    QPointer<QWidget> window(Window);
    RemoveDocumentPanel(Window);
    ChildFormManager().CloseForm(Window);
    activateNextDocument();
    if (window && !window->testAttribute(Qt::WA_DeleteOnClose))
        window->deleteLater();
}

void TMirovel::RemoveDocumentPanel(QWidget *Window)
{
    // The group shows its next tab by itself; an emptied group goes.
    if (TDocumentArea *area = TDocumentArea::AreaOf(Window)) {
        FClosingArea = area;
        area->CloseDocumentTab(Window);
    }
}

void TMirovel::activateNextDocument()
{
    if (ClosingAllDocuments || ChildFormManager().ActiveChild())
        return;
    QWidget *next = FClosingArea ? FClosingArea->SelectedDocument() : nullptr;
    if (!next)
        next = DockSite->SelectedDocument();
    if (next) {
        ChildFormManager().SetActiveChild(next);
        CallHook(MirovelSteps().SetEditorFocus);
    }
}

void TMirovel::ClosedWindow(bool WasActive)
{
    if (WasActive)
        activateNextDocument();
    if (ChildFormManager().FormCount() == 0 && !ClosingAllDocuments) {
        if (TDataActions *actions = TDataActions::Instance())
            actions->DisableActions();
        for (QLabel *pane :
             {StatusPanelPosition, StatusPanelModified, StatusPanelSize, StatusPanelEncoding})
            pane->clear();
    }
}

void TMirovel::AddTempFile(const QString &FileName)
{
    if (!TempFiles.contains(FileName))
        TempFiles << FileName;
}

} // namespace shell
