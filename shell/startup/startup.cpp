#include "shell/startup/startup.h"

#include "documents/preview/chromiumhandlers.h"
#include "documents/preview/previewpage.h"
#include "foundation/constants.h"
#include "foundation/global.h"
#include "foundation/global_folders.h"
#include "foundation/mz_recovery.h"
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "foundation/services.h"
#include "foundation/sysprocs.h"
#include "platform/AppPaths.h"
#include "platform/FreezeWatch.h"
#include "platform/NamedMutex.h"
#include "platform/PaintOnGuiThread.h"
#include "platform/RuntimeFolder.h"
#include "platform/SaveJournal.h"
#include "platform/SecretStore.h"
#include "platform/TerminationSignals.h"
#include "shell/clipboard/pnClipboard.h"
#include "shell/commands/commandguard.h"
#include "shell/crash/crashreporting.h"
#include "shell/datamodule/dmMain.h"
#include "shell/datamodule/settingsarchive.h"
#include "shell/environment/mz_environment.h"
#include "shell/layout/layoutcommands.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"
#include "shell/smallwindows/MZHintWindow.h"
#include "shell/smallwindows/frmSplash.h"
#include "shell/startup/documentsseam.h"
#include "shell/startup/foundationhooks.h"
#include "shell/startup/handoff.h"
#include "shell/startup/helpmode.h"
#include "shell/startup/libraryscanner.h"
#include "shell/startup/modules.h"
#include "shell/startup/programversion.h"
#include "shell/startup/startuplog.h"
#include "shell/wizards/wizardcommands.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QPointer>
#include <QSessionManager>
#include <QThread>
#include <QTimer>

#include <clocale>
#include <memory>

namespace shell {

bool GpuDisabled = false;
bool LogLibrary = false;
bool FtpLog = false;
bool ExportSettingsOnExit = false;
bool ImportSettingsOnExit = false;
bool RestartOnExit = false;
QString UpdateCheckURL;

// ---------------------------------------------------------------------------
// Switches and roles

TStartupSwitches ScanSwitches(const QStringList &Arguments)
{
    TStartupSwitches s;
    for (const QString &arg : Arguments) {
        if (arg == QLatin1String("-checkfreezes")) {
            s.FreezeLimitSeconds = 60;
            s.FreezeWatch = true;
        } else if (arg == QLatin1String("-nocheckfreezes")) {
            s.FreezeWatch = false;
        } else if (arg == QLatin1String("-loglibrary")) {
            s.LogLibrary = true;
        } else if (arg == QLatin1String("-ftplog")) {
            s.FtpLog = true;
        } else if (arg == QLatin1String("-disable-gpu")) {
            s.GpuDisabled = true;
        }
    }
    return s;
}

QStringList BrowserRuntimeSwitches(bool GpuDisabled)
{
    QStringList switches = {QStringLiteral("--no-proxy-server"),
                            QStringLiteral("--disable-gpu-sandbox")};
    if (GpuDisabled)
        switches << QStringLiteral("--disable-gpu")
                 << QStringLiteral("--disable-software-rasterizer")
                 << QStringLiteral("--disable-gpu-compositing");
    return switches;
}

bool HasDisplay()
{
    // A platform named by the user (offscreen, vnc ...) needs no server here.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("DISPLAY");
}

TProcessRole RoleFromArguments(const QStringList &Arguments)
{
    if (!Arguments.isEmpty() && Arguments.first() == QLatin1String("-cmd"))
        return TProcessRole::HelpMode;
    for (const QString &arg : Arguments)
        if (arg.startsWith(QLatin1String("--type=")))
            return TProcessRole::BrowserSubprocess;
    return TProcessRole::Other;
}

// ---------------------------------------------------------------------------
// Names shared between the processes of one set-up

QString TInstanceNames::Path(const QString &Name) const
{
    return Folder + QLatin1Char('/') + Key + QLatin1Char('-') + Name;
}

QString ExpectedSettingsFolder()
{
    const QString base =
        platform::portableSettingsPresent() ? platform::programFolder() : platform::dataFolder();
    return base + QStringLiteral("/settings/");
}

TInstanceNames InstanceNames()
{
    TInstanceNames names;
    names.Folder = platform::privateRuntimeFolder();
    names.Key = platform::instanceKey(ExpectedSettingsFolder());
    return names;
}

void ReportInterruptedSaves(const QList<platform::InterruptedSave> &Saves)
{
    QStringList lines;
    for (const platform::InterruptedSave &save : Saves) {
        if (!save.problem.isEmpty())
            lines << save.target + QStringLiteral(": ") + save.problem;
        else if (save.restored)
            lines << save.target +
                         QStringLiteral(": the save was undone, the file holds its text from "
                                        "before that save.");
    }
    // A leftover temporary copy was only removed: nothing to tell.
    if (!lines.isEmpty())
        foundation::ShowMessage(QStringLiteral("Saving was cut short when the program last "
                                               "ended:\n\n%1")
                                    .arg(lines.join(u'\n')),
                                foundation::MessageKind::Warning);
}

namespace {

// The embedded browser reads its switches from the environment when the
// first page is created; the ones already set (a test's) stay in front.
void configureBrowserRuntime(bool GpuOff)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const QString &flag : BrowserRuntimeSwitches(GpuOff))
        if (!flags.contains(flag.toLatin1()))
            flags += (flags.isEmpty() ? "" : " ") + flag.toLatin1();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

void applySwitches(const TStartupSwitches &Switches)
{
    platform::FreezeWatch &watch = platform::FreezeWatch::instance();
    watch.setLimitSeconds(Switches.FreezeLimitSeconds);
    if (Switches.FreezeWatch)
        watch.start();
    else
        watch.stop();
    GpuDisabled = Switches.GpuDisabled;
    LogLibrary = Switches.LogLibrary;
    FtpLog = Switches.FtpLog;
}

} // namespace

// ---------------------------------------------------------------------------
// The entry

namespace {

bool terminationRequested = false;

// Dialogs open over the program (a start-up question, a save dialog) are
// closed: nobody is there to answer them, and their nested loops must
// unwind before the program can end.
void closeModalDialogs()
{
    for (int tries = 0; tries < 20; ++tries) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            modal->hide();
    }
}

} // namespace

void SetApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Vendrel"));
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));
    // 10. Message boxes carry the program's title (kApplicationTitle); it is
    // not the application's display name, which the desktop would append to
    // every window title, the main window's too, that already holds it.
    QGuiApplication::setDesktopFileName(QStringLiteral("corvane"));
    // What About, the splash screen, crash reports and the update check read.
    QCoreApplication::setApplicationVersion(ProgramVersion());
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setWindowIcon(QIcon(ProgramIconFile()));
}

bool TerminationRequested()
{
    return terminationRequested;
}

void EndOnTerminationSignals(TMirovel &Window)
{
    // Nobody is there to answer a question: a save question would keep the
    // program alive until the desktop kills it, losing the work.
    QPointer<TMirovel> window(&Window);
    platform::watchTerminationSignals([window](int) {
        terminationRequested = true;
        foundation::EndingFromOutside() = true;
        closeModalDialogs();
        // The end waits for the dialogs just closed to unwind. Before the
        // message loop runs (the first showing's questions run inside
        // show()) the quit would be lost: ShowAndRunMainWindow then does
        // not enter the loop.
        QTimer::singleShot(0, qApp, [window] {
            if (window)
                window->EndKeepingUnsavedWork();
            else
                QCoreApplication::quit();
        });
    });
}

int ShowAndRunMainWindow(TMirovel &Window)
{
    EndOnTerminationSignals(Window);
    Window.SetFirstShowAfterPaint(true);
    Window.show();
    if (terminationRequested) {
        Window.EndKeepingUnsavedWork();
        return 0;
    }
    return QApplication::exec();
}

int RunProgram(int &argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    // 1. The crash reporter, then the freeze watch, which writes its reports.
    InstallCrashReporting();
    platform::FreezeWatch &watch = platform::FreezeWatch::instance();
    watch.setLimitSeconds(90);
    watch.start();

    // 2. The help mode ends the process whatever it did. Other programs
    // start it, also where no display is: with nothing to show help on it
    // ends quietly rather than in the toolkit's abort.
    if (RoleFromArguments(arguments) == TProcessRole::HelpMode) {
        if (!HasDisplay()) {
            qCInfo(lcStartup) << "Help: no display to show help on.";
            watch.stop();
            return 0;
        }
        QGuiApplication help(argc, argv);
        RunHelpMode(arguments, InstanceNames());
        watch.stop();
        return 0;
    }

    // 3.
    applySwitches(ScanSwitches(arguments));

    // 4. The instance mutex, created not owned.
    const TInstanceNames names = InstanceNames();
    if (names.Folder.isEmpty())
        qCWarning(lcStartup)
            << "No private runtime folder; running without single-instance support.";
    auto instanceMutex = std::make_unique<platform::NamedMutex>(
        names.Folder, names.MutexName(QStringLiteral("Mirovel")));
    if (!instanceMutex->create())
        instanceMutex.reset();

    // 5. Another instance exists: give it up to about 3 s to become ready.
    if (instanceMutex && instanceMutex->alreadyExisted()) {
        instanceMutex.reset();
        for (int attempt = 0; attempt < 151; ++attempt) {
            QThread::msleep(20);
            if (platform::NamedMutex::exists(names.Folder,
                                             names.MutexName(QStringLiteral("Mirovel_Ready"))))
                break;
        }
    }

    // 6. A running main window takes the command line.
    if (!names.Folder.isEmpty()) {
        switch (HandOverCommandLine(names.MainWindowChannel(), arguments)) {
        case THandoffResult::HandedOver:
            qCInfo(lcStartup) << "Command line handed over to the running instance";
            watch.stop();
            return 0;
        case THandoffResult::TimedOut:
            qCWarning(lcStartup).nospace()
                << "The running instance did not take the command line within "
                << kHandoffTimeoutMs / 1000 << " s; starting as a full instance.";
            instanceMutex.reset();
            break;
        case THandoffResult::NoInstance:
            break;
        }
    }

    // 7, 8. The browser runtime; its own processes are not ours to run.
    configureBrowserRuntime(GpuDisabled);
    documents::InitializeChromeHandlers();
    if (RoleFromArguments(arguments) == TProcessRole::BrowserSubprocess) {
        watch.stop();
        return 0;
    }

    // 9.
    if (instanceMutex)
        instanceMutex->acquire();
    // The options read the account's secrets; the keyring is asked meanwhile.
    platform::SecretStore::prefetchAvailability();

    // 11-13. Product addresses, portable mode, folders.
    foundation::LoadProductURLs();
    foundation::PortableMode = platform::portableSettingsPresent();
    foundation::ShellServices().StartupSwitches.clear();
    for (const QString &arg : std::as_const(arguments))
        if (arg.startsWith(QLatin1Char('-')))
            foundation::ShellServices().StartupSwitches << arg;
    // The symbol-index scanner exists before the folders, which hand it its log.
    InstallLibraryScanner();
    foundation::InitAppFolders();
    UseCrashReportFolderOfAppFolders();
    // 15.
    // The version service is a setting ("UpdateCheckURL"), empty unless the
    // user sets one: the program does not call home by itself.
    UpdateCheckURL.clear();
    // 16. A run that takes over imported settings.
    if (!foundation::PortableMode &&
        QFileInfo(foundation::SettingsFolder() + QStringLiteral("settings.dat")).isFile())
        foundation::SettingsImportRun = foundation::TakeSettingsExportMark();
    // 17.
    foundation::LoadStartupSettings();

    // 18. Numbers read and write with a point whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
    TGuardedApplication app(argc, argv);
    platform::keepPaintingOnGuiThread();
    SetApplicationIdentity();
    std::setlocale(LC_NUMERIC, "C");
    foundation::TDelayQueue delayQueue;
    // 14.
    TMZHintWindow::Install();
    InstallFoundationHooks();
    ReportInterruptedSaves(platform::recoverInterruptedSaves());
    InstallDocumentsSeam();
    // Preview pages a crashed run left beside the user's documents.
    documents::RemoveLeftoverGeneratedFiles();
    InstallLayoutSteps();
    InstallWizardSteps();

    // 19.
    if (!foundation::Options.HideSplashScreen && !foundation::SettingsImportRun)
        ShowSplash();

    // 20, 21. The data module, the command module, the interface language.
    CreateModules();
    InstallClipboardHistory();
    InstallSettingsTransfer();
    InstallDataModuleSteps();

    // 22. The main window (its creation runs now), then the find dialogs
    // and the smart-tag popup.
    auto mainWindow = std::make_unique<TMirovel>(arguments);
    CallHook(Hooks().Search.CreateFindDialogs);
    CallHook(Hooks().Documents.CreateSmartTagPopup);
    CallHook(Hooks().AI.InstallCommands);
    CallHook(Hooks().Agents.InstallCommands);

    // The desktop ending the session runs the normal close with its questions.
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &app, [&mainWindow](QSessionManager &Manager) {
            if (!mainWindow || mainWindow->isHidden())
                return;
            // While the session ends no crash dialog may hold the desktop up: the
            // shutdown filter marks every report handled (and closes the program
            // after a fault of the system).
            const int filter = platform::addCrashReportFilter(foundation::ShutdownReportFilter);
            if (Manager.allowsInteraction()) {
                const bool closed = mainWindow->QueryEndSession();
                Manager.release();
                if (!closed) {
                    Manager.cancel();
                    platform::removeCrashReportFilter(filter);
                }
            }
        });

    // 23. The first showing, then the message loop.
    const int rc = ShowAndRunMainWindow(*mainWindow);
    platform::stopWatchingTerminationSignals();
    mainWindow->FormDestroy();
    // Document windows freed with the main window must not call back into it.
    RemoveDocumentsSeam();
    RemoveLayoutSteps();
    RemoveWizardSteps();
    mainWindow.reset();
    // No window is left to ask the user after an error.
    RemoveCrashReporting();
    RemoveLibraryScanner();
    // Preview pages and copies the documents generated in this run.
    documents::DeleteGeneratedFiles();
    FreeModules();
    RemoveFoundationHooks();
    if (instanceMutex)
        instanceMutex->release();
    // 24, 25.
    foundation::FinishSettingsStore(!SettingsSaveFailed());
    watch.stop();
    return rc;
}

} // namespace shell
