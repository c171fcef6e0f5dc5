#include "extensibility/plugins/pluginstore.h"

#include "extensibility/plugins/pluginscripts.h"
#include "extensibility/plugins/pluginsignals.h"
#include "extensibility/script/precompile.h"
#include "extensibility/script/scriptwatchdog.h"

#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/stringprocs.h"
#include "foundation/stringsu.h"
#include "platform/AppPaths.h"
#include "platform/BreakKeys.h"
#include "platform/CheckedFile.h"
#include "shell/datamodule/ziparchive.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

namespace extensibility {

namespace {

// Plug-in packages carry scripts, pages and pictures; the bounds only stop
// a crafted package from filling the memory or the disk.
const shell::TZipLimits kPackageLimits{512ll << 20, 256ll << 20, 1024ll << 20};

// The file work of an install (unpacking a package, staging an update) runs
// on a thread of its own while the event loop goes on, so thousands of files
// never freeze the window; after this long a progress window names the
// package, shows how far the work has come and lets the user stop it.
constexpr int kFileWorkProgressDelayMs = 300;

// Work reports its progress through the function it is given (false: stop).
using TFileWork = std::function<bool(QString &Why, const shell::TZipProgress &Progress)>;

bool runFileWork(const QString &ZipFile, const TFileWork &Work, QString &Why)
{
    struct TShared {
        std::atomic<qint64> Done{0}, Total{0};
        std::atomic<bool> Stop{false}, Finished{false};
        bool Ok = false;
        QString Why;
    };
    auto shared = std::make_shared<TShared>();
    std::thread worker([shared, Work] {
        shared->Ok = Work(shared->Why, [&](qint64 Done, qint64 Total) {
            shared->Done = Done;
            shared->Total = Total;
            return !shared->Stop;
        });
        shared->Finished = true;
    });
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QProgressDialog> progress;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (shared->Finished)
            return;
        if (!progress && clock.elapsed() >= kFileWorkProgressDelayMs) {
            progress = std::make_unique<QProgressDialog>(
                QStringLiteral("Installing plug-in package %1...")
                    .arg(QFileInfo(ZipFile).fileName()),
                QStringLiteral("Stop"), 0, 0, QApplication::activeWindow());
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(0);
            QObject::connect(progress.get(), &QProgressDialog::canceled,
                             [shared] { shared->Stop = true; });
            progress->show();
        }
        if (progress && shared->Total > 0) {
            progress->setMaximum(1000);
            progress->setValue(int(shared->Done * 1000 / shared->Total));
        }
    });
    poll.start(20);
    // Until the progress window holds the input, the user's clicks and keys
    // wait: nothing may start another install, or close the window, meanwhile.
    while (!shared->Finished)
        loop.processEvents((progress ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents) |
                           QEventLoop::WaitForMoreEvents);
    worker.join();
    Why = shared->Why;
    return shared->Ok;
}

QList<TPluginInfo> &infos()
{
    static QList<TPluginInfo> list;
    return list;
}

QList<TPluginScript *> &scripts()
{
    static QList<TPluginScript *> list;
    return list;
}

// Hosts unloaded while one of their calls was still running: freed once it
// has returned, at the latest by FreeAllPlugins.
QList<QPointer<TPluginScript>> &retired()
{
    static QList<QPointer<TPluginScript>> list;
    return list;
}

// Plug-in scripts start without asking anyone, so the folders they come from
// must be the user's alone: another account able to plant or change a file
// there could otherwise run its code as this user.
bool privatePluginFolder(const QString &Folder, bool IsAppReady)
{
    QString why;
    if (platform::ensurePrivateFolder(Folder, &why))
        return true;
    OutputMessage(foundation::ScriptError, QStringLiteral("Plugins were not loaded: ") + why,
                  IsAppReady);
    return false;
}

// A waiting package is installed without a question; one that is a link,
// belongs to someone else or that others may rewrite is left alone.
bool trustedPendingPackage(const QFileInfo &Package)
{
    if (Package.isSymLink() || Package.ownerId() != ::geteuid())
        return false;
    return !(Package.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

QString withSlash(const QString &Folder)
{
    return Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
}

QString withoutSlash(const QString &Folder)
{
    return Folder.endsWith(QLatin1Char('/')) ? Folder.chopped(1) : Folder;
}

std::unique_ptr<foundation::TMemDataFile> openPluginIni(const QString &Folder)
{
    const QString ini = Folder + QStringLiteral("plugin.ini");
    if (!QFileInfo(ini).isFile())
        return nullptr;
    auto file = std::make_unique<foundation::TMemDataFile>(ini);
    if (!file->SectionExists(QLatin1String(kPluginSection)))
        return nullptr;
    return file;
}

// Writes one Boolean of plugin.ini at once; a file that cannot be written
// is told on stderr, the plug-in goes on as it is.
void writeIniFlag(foundation::TMemDataFile &Ini, const char *Name, bool Value)
{
    Ini.WriteBool(QLatin1String(kPluginSection), QLatin1String(Name), Value);
    try {
        Ini.UpdateFile();
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
    }
}

void warn(bool Silent, const QString &Text)
{
    if (!Silent)
        foundation::ShowMessage(Text, foundation::MessageKind::Warning);
}

bool removeFolder(const QString &Folder)
{
    return !QFileInfo::exists(withoutSlash(Folder)) || QDir(Folder).removeRecursively();
}

// Copies every file and sub-folder of From into To (made when missing),
// replacing files of the same name; links are not followed.
bool copyFolderInto(const QString &From, const QString &To, QString &Why)
{
    const QDir from(From);
    if (!QDir().mkpath(To)) {
        Why = QStringLiteral("Cannot create the folder %1.").arg(To);
        return false;
    }
    QDirIterator it(from.absolutePath(),
                    QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(To).filePath(from.relativeFilePath(path));
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target)) {
                Why = QStringLiteral("Cannot create the folder %1.").arg(target);
                return false;
            }
        } else if (!platform::copyFileChecked(path, target, &Why)) {
            return false;
        }
    }
    return true;
}

// A hidden name beside Folder that nothing uses yet: start-up skips hidden
// folders, so one left behind by a crash is never loaded as a plug-in.
QString freeSibling(const QString &Folder, const QString &Suffix)
{
    const QFileInfo info(withoutSlash(Folder));
    const QString base = info.path() + QStringLiteral("/.") + info.fileName() + Suffix;
    QString name = base;
    for (int i = 1; QFileInfo::exists(name); ++i)
        name = base + QString::number(i);
    return name;
}

// Frees the retired hosts whose calls have returned; looks again later
// while one is still busy (a script waiting in a message box, say).
void sweepRetired()
{
    retired().removeIf([](const QPointer<TPluginScript> &PS) {
        if (!PS)
            return true;
        if (PS->Busy())
            return false;
        delete PS.data();
        return true;
    });
    if (!retired().isEmpty())
        QTimer::singleShot(50, sweepRetired);
}

void freeScript(TPluginScript *PS)
{
    if (PS->Busy()) {
        // Its call is still on the stack: it goes once that has returned.
        PS->SetStopping();
        const bool armed = !retired().isEmpty();
        retired().append(PS);
        if (!armed)
            QTimer::singleShot(0, sweepRetired);
        return;
    }
    delete PS;
}

// Sends a signal to one plug-in alone.
QVariant signalPlugin(TPluginScript *PS, const char *Name)
{
    QVariantList none;
    return CallSignal(QLatin1String(Name), none, PS);
}

TPluginScript *runningPlugin(const QString &Name)
{
    const int i = IndexOfPlugin(Name);
    return i >= 0 ? infos().at(i).PS : nullptr;
}

// A plug-in that ran past the time limit is off for the rest of the run
// (its plugin.ini keeps it enabled: the next start tries again). The unload
// waits until the call that stopped has unwound.
void stopForTheRun(TPluginScript *PS)
{
    QPointer<TPluginScript> guard(PS);
    PS->SetStopping();
    QTimer::singleShot(0, [guard] {
        if (guard && scripts().contains(guard.data()))
            UnloadPlugin(guard, false, false, false);
    });
}

// What stops a running script besides its errors: the time and memory
// limits, after which the loader unloads the plug-in, and Ctrl+Pause, read
// from the X server (elsewhere only the limits stop a script).
void installScriptHandlers()
{
    SetScriptStoppedHandler(stopForTheRun);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        SetScriptBreakQuery(platform::BreakKeysHeld);
}

} // namespace

QList<TPluginInfo> &PluginInfos()
{
    return infos();
}

QList<TPluginScript *> &PluginScripts()
{
    return scripts();
}

int IndexOfPlugin(const QString &Name)
{
    for (int i = 0; i < infos().size(); ++i)
        if (infos().at(i).Name == Name)
            return i;
    return -1;
}

int IndexOfPluginScript(const TPluginScript *PS)
{
    for (int i = 0; i < infos().size(); ++i)
        if (infos().at(i).PS == PS)
            return i;
    return -1;
}

QString PluginFolderOf(const TPluginInfo &Info)
{
    return withSlash(QFileInfo(Info.Ini).path());
}

void LoadPlugins()
{
    installScriptHandlers();
    for (const QString &arg : foundation::ShellServices().StartupSwitches)
        if (arg.toLower() == QLatin1String("-safe-mode"))
            return;
    const QString folder = foundation::AppFolders.PluginsFolder;
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QDir dir(folder);
    if (!dir.exists() || !privatePluginFolder(folder, false))
        return;
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        LoadPluginFolder(withSlash(dir.filePath(sub)), false, false);
}

bool LoadPluginFolder(const QString &Folder, bool ForceEnable, bool IsAppReady)
{
    installScriptHandlers();
    std::unique_ptr<foundation::TMemDataFile> ini = openPluginIni(Folder);
    if (!ini)
        return false;
    const QString section = QLatin1String(kPluginSection);
    const QString name = ini->ReadString(section, QStringLiteral("name"), QString());
    const QString version = ini->ReadString(section, QStringLiteral("version"), QString());
    const QString author =
        ini->ReadString(section, QStringLiteral("author"), QStringLiteral("Unknown"));
    QString about = ini->ReadString(section, QStringLiteral("about"), QString());
    about.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    about.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    bool enabled = ini->ReadBool(section, QStringLiteral("enabled"), false);
    const QString lang = ini->ReadString(section, QStringLiteral("lang"), QStringLiteral("fs"));
    const QString entry =
        ini->ReadString(section, QStringLiteral("entry"), QStringLiteral("init.js"));
    const bool loading = ini->ReadBool(section, QStringLiteral("loading"), false);

    if (ForceEnable && !enabled) {
        writeIniFlag(*ini, "enabled", true);
        enabled = true;
    }
    if (loading) {
        const foundation::PromptAnswer answer = foundation::AskQuestion(
            QStringLiteral("Plugin %1 crashed during initialization on previous application "
                           "launch.\r\nWould you like to disable it?")
                .arg(name),
            foundation::PromptButtons::YesNoCancel, foundation::MessageKind::Warning,
            foundation::PromptAnswer::No);
        if (answer == foundation::PromptAnswer::Yes) {
            ini->WriteBool(section, QStringLiteral("enabled"), false);
            writeIniFlag(*ini, "loading", false);
            enabled = false;
        }
    }
    // The entry must be a file inside the folder.
    const QString entryPath = Folder + entry;
    const QString canonicalFolder = QDir(Folder).canonicalPath();
    const QString canonicalEntry = QFileInfo(entryPath).canonicalFilePath();
    if (name.isEmpty() || !QFileInfo(entryPath).isFile() || lang != QLatin1String("fs") ||
        canonicalFolder.isEmpty() || !canonicalEntry.startsWith(canonicalFolder + QLatin1Char('/')))
        return false;

    int index = IndexOfPlugin(name);
    if (index < 0) {
        infos().append(TPluginInfo{});
        index = int(infos().size()) - 1;
    }
    {
        TPluginInfo &info = infos()[index];
        info.Name = name;
        info.Version = version;
        info.Author = author;
        info.About = about;
        info.Ini = Folder + QStringLiteral("plugin.ini");
        info.Enabled = enabled;
        info.HasOptions = QFileInfo(Folder + QStringLiteral("properties.ini")).isFile();
    }
    if (!enabled)
        return false;

    const TScriptSyntax syntax = SyntaxOfEntry(entry);
    writeIniFlag(*ini, "loading", true);
    auto *ps = new TPluginScript(name, Folder);
    scripts().append(ps);
    infos()[index].PS = ps;
    ps->RegisterScriptObjectModel();

    QFile file(entryPath);
    QString source;
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray bytes = file.readAll();
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        source = QString::fromUtf8(bytes);
    }
    try {
        source = PrecompileScript(source, Folder);
        ps->RunEntryScript(source, entryPath, IsAppReady, syntax);
    } catch (const EPrecompileError &e) {
        OutputScriptError(name, QStringLiteral("Precompiler error: ") + e.Message(), IsAppReady);
    }
    writeIniFlag(*ini, "loading", false);
    return true;
}

int CheckPluginInstalled(const QString &Folder, QString &ExistingFolder, QString &Name)
{
    std::unique_ptr<foundation::TMemDataFile> ini = openPluginIni(Folder);
    if (!ini)
        return 0;
    const QString section = QLatin1String(kPluginSection);
    Name = ini->ReadString(section, QStringLiteral("name"), QString());
    const int index = IndexOfPlugin(Name);
    if (index < 0)
        return 0;
    const TPluginInfo &info = infos().at(index);
    ExistingFolder = PluginFolderOf(info);
    const QString version = ini->ReadString(section, QStringLiteral("version"), QString());
    if (!version.isEmpty() && foundation::CompareVersionStrings(info.Version, version) < 0)
        return 2;
    return 1;
}

void UnloadPlugin(TPluginScript *PS, bool Disable, bool Uninstall, bool DeleteFolder)
{
    if (!PS)
        return;
    if (Disable)
        signalPlugin(PS, "disabled");
    if (Uninstall)
        signalPlugin(PS, "uninstalled");
    signalPlugin(PS, "exit");
    PS->ReleaseActions(Uninstall);
    DisconnectSignals(PS);
    documents::ChromiumDataPipe().UnsubscribeAll(PS);
    const int index = IndexOfPluginScript(PS);
    if (Disable) {
        if (std::unique_ptr<foundation::TMemDataFile> ini =
                openPluginIni(withSlash(QFileInfo(PS->PluginIniFile).path())))
            writeIniFlag(*ini, "enabled", false);
        if (index >= 0)
            infos()[index].Enabled = false;
    }
    const TPluginInfo info = index >= 0 ? infos().at(index) : TPluginInfo{};
    scripts().removeAll(PS);
    freeScript(PS);
    if (Uninstall && index >= 0)
        RemovePluginInfo(info, DeleteFolder);
    for (TPluginInfo &i : infos())
        if (i.PS == PS)
            i.PS = nullptr;
}

void RemovePluginInfo(const TPluginInfo &Info, bool DeleteFolder)
{
    const TPluginInfo info = Info; // Info may be an element of the table
    infos().removeIf([&](const TPluginInfo &I) { return I.Name == info.Name; });
    if (DeleteFolder && !info.Ini.isEmpty())
        removeFolder(PluginFolderOf(info));
}

void MergePluginValues(const QString &OldPropertiesFile, const QString &NewPropertiesFile)
{
    const bool hasOld = QFileInfo(OldPropertiesFile).isFile();
    const bool hasNew = QFileInfo(NewPropertiesFile).isFile();
    if (hasOld && !hasNew) {
        QString why;
        if (!platform::copyFileChecked(OldPropertiesFile, NewPropertiesFile, &why))
            throw foundation::EDataFileError(why.toStdString());
        return;
    }
    if (!hasOld || !hasNew)
        return;
    const foundation::TMemDataFile from(OldPropertiesFile);
    foundation::TMemDataFile to(NewPropertiesFile);
    QStringList lines;
    from.ReadSectionValues(QStringLiteral("Values"), lines);
    for (const QString &line : std::as_const(lines)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        to.WriteString(QStringLiteral("Values"), line.left(eq), line.mid(eq + 1));
    }
    to.UpdateFile();
}

namespace {

// An update: the installed copy stopped, the user's option values carried
// into the new files, and the new files laid over a copy of the installed
// folder, which then takes the installed folder's place. Until the new
// version runs, the old folder is kept aside (Backup) so that a failed or
// refused update can put it back.
bool updateInstalled(const QString &ZipFile, const QString &Target, const QString &Installed,
                     const QString &Name, QString &Backup, QString &Why)
{
    if (TPluginScript *old = runningPlugin(Name))
        UnloadPlugin(old, false, true, false);
    else if (const int i = IndexOfPlugin(Name); i >= 0)
        RemovePluginInfo(infos().at(i), false);
    MergePluginValues(Installed + QStringLiteral("properties.ini"),
                      Target + QStringLiteral("properties.ini"));
    const QString staged = freeSibling(Installed, QStringLiteral(".update"));
    const TFileWork stage = [Installed, Target, staged](QString &Why, const shell::TZipProgress &) {
        return copyFolderInto(Installed, staged, Why) && copyFolderInto(Target, staged, Why);
    };
    if (!runFileWork(ZipFile, stage, Why)) {
        removeFolder(staged);
        return false;
    }
    Backup = freeSibling(Installed, QStringLiteral(".previous"));
    if (!QDir().rename(withoutSlash(Installed), Backup)) {
        Why = QStringLiteral("Cannot move %1 aside.").arg(Installed);
        Backup.clear();
        removeFolder(staged);
        return false;
    }
    if (!QDir().rename(staged, withoutSlash(Installed))) {
        Why = QStringLiteral("Cannot move the new files into %1.").arg(Installed);
        QDir().rename(Backup, withoutSlash(Installed));
        Backup.clear();
        removeFolder(staged);
        return false;
    }
    return true;
}

// Puts the version kept aside back in place and starts it as it was.
void restoreInstalled(const QString &Installed, const QString &Backup)
{
    if (Backup.isEmpty())
        return;
    removeFolder(Installed);
    if (QDir().rename(Backup, withoutSlash(Installed)))
        LoadPluginFolder(Installed, false, true);
}

} // namespace

TInstallResult InstallPluginPackage(const QString &ZipFile, bool Silent, QString *Why)
{
    const QString zipName = QFileInfo(ZipFile).fileName();
    QString target;
    QString installed; // the folder the plug-in runs from at the end
    QString backup;
    QString name;
    QString failure;
    TInstallResult result = TInstallResult::NotInstalled;
    const auto fail = [&](const QString &Text) {
        failure = Text;
        warn(Silent, Text);
    };
    try {
        QString base = zipName;
        if (base.right(4).toUpper() == QLatin1String(".ZIP"))
            base.chop(4);
        if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
            base = QStringLiteral("plugin");
        const QString plugins = foundation::AppFolders.PluginsFolder;
        if (plugins.isEmpty() || !QDir().mkpath(plugins))
            throw foundation::EDataFileError("The plugins folder cannot be created.");
        target = withoutSlash(plugins) + QLatin1Char('/') + base;
        for (int i = 1; QFileInfo::exists(target); ++i)
            target = withoutSlash(plugins) + QLatin1Char('/') + base + QString::number(i);
        if (!QDir().mkpath(target))
            throw foundation::EDataFileError("The plug-in folder cannot be created.");
        target = withSlash(target);
        QString why;
        const TFileWork unpack = [ZipFile, target](QString &Why,
                                                   const shell::TZipProgress &Progress) {
            return shell::UnpackZipArchive(ZipFile, target, kPackageLimits, &Why, Progress);
        };
        if (!runFileWork(ZipFile, unpack, why))
            throw foundation::EDataFileError(why.toStdString());

        QString existing;
        switch (CheckPluginInstalled(target, existing, name)) {
        case 0:
            installed = target;
            if (!LoadPluginFolder(target, true, true))
                fail(foundation::FormatText(foundation::strPluginInstallFailed, {zipName}));
            break;
        case 1:
            result = TInstallResult::AlreadyInstalled;
            fail(foundation::FormatText(foundation::PluginExists, {name}));
            break;
        case 2: {
            if (!Silent &&
                foundation::AskQuestion(
                    QStringLiteral("Plugin \"%1\" has older version "
                                   "installed.\n\rWould you like to update "
                                   "it?")
                        .arg(name),
                    foundation::PromptButtons::YesNoCancel, foundation::MessageKind::Warning,
                    foundation::PromptAnswer::No) != foundation::PromptAnswer::Yes) {
                failure = QStringLiteral("The update of plugin \"%1\" was declined.").arg(name);
                break;
            }
            if (!updateInstalled(ZipFile, target, existing, name, backup, why)) {
                // Nothing was replaced: the installed copy runs on as before.
                LoadPluginFolder(existing, false, true);
                throw foundation::EDataFileError(why.toStdString());
            }
            removeFolder(target);
            target = existing;
            installed = existing;
            if (!LoadPluginFolder(existing, true, true))
                fail(foundation::FormatText(foundation::strPluginInstallFailed, {zipName}));
            break;
        }
        default:
            break;
        }

        if (TPluginScript *ps = installed.isEmpty() ? nullptr : runningPlugin(name)) {
            const QString refusal = signalPlugin(ps, "installed").toString();
            if (!refusal.isEmpty()) {
                UnloadPlugin(ps, false, true, backup.isEmpty());
                fail(QStringLiteral("Plugin refused to install.\r\n\r\n") + refusal);
            } else if (!Silent) {
                signalPlugin(ps, "ready");
            }
        }
        if (!installed.isEmpty() && runningPlugin(name)) {
            if (!backup.isEmpty())
                removeFolder(backup);
            if (Why)
                Why->clear();
            return TInstallResult::Installed;
        }
        // Not running at the end: nothing of the package stays, and an
        // update that failed gives the previous version back.
        if (!backup.isEmpty()) {
            restoreInstalled(installed, backup);
        } else {
            infos().removeIf([&](const TPluginInfo &I) {
                return !target.isEmpty() && I.Ini.startsWith(target) && !I.PS;
            });
            removeFolder(target);
        }
    } catch (const std::exception &e) {
        if (!backup.isEmpty())
            restoreInstalled(installed, backup);
        else if (!target.isEmpty() && target != installed)
            removeFolder(target);
        failure = foundation::PluginInstallError + QStringLiteral("\r\n\r\n") +
                  QString::fromUtf8(e.what());
        if (!Silent)
            foundation::ShowMessage(failure, foundation::MessageKind::Error);
        result = TInstallResult::NotInstalled;
    }
    if (Why)
        *Why = failure;
    return result;
}

namespace {

// A waiting package that could not be installed stays where the user finds
// it, to try again or to delete: the folder "not installed" beside the
// packages still waiting, where start-up does not try it again by itself.
QString keepFailedPackage(const QString &Package)
{
    const QDir kept(QFileInfo(Package).dir().filePath(QStringLiteral("not installed")));
    if (!kept.mkpath(QStringLiteral(".")))
        return QString();
    const QFileInfo info(Package);
    QString target = kept.filePath(info.fileName());
    for (int i = 2; QFileInfo::exists(target); ++i)
        target = kept.filePath(
            QStringLiteral("%1 (%2).%3").arg(info.completeBaseName()).arg(i).arg(info.suffix()));
    return QFile::rename(Package, target) ? target : QString();
}

} // namespace

bool InstallPendingPlugins()
{
    // The main window is up when the waiting packages are installed: what
    // failed shows in the Output panel at once.
    installScriptHandlers();
    const QDir pending(foundation::AppFolders.PluginsToInstallFolder);
    if (foundation::AppFolders.PluginsToInstallFolder.isEmpty() || !pending.exists() ||
        !privatePluginFolder(pending.path(), false))
        return false;
    bool any = false;
    for (const QString &zip :
         pending.entryList({QStringLiteral("*.zip")}, QDir::Files | QDir::System, QDir::Name)) {
        const QString path = pending.filePath(zip);
        if (!trustedPendingPackage(QFileInfo(path))) {
            OutputMessage(foundation::ScriptError,
                          QStringLiteral("Plugin package %1 was not installed: it is a link, "
                                         "or another user may have written it.")
                              .arg(zip),
                          true);
            continue;
        }
        QString why;
        any = true;
        if (InstallPluginPackage(path, true, &why) != TInstallResult::NotInstalled) {
            QFile::remove(path);
            continue;
        }
        const QString kept = keepFailedPackage(path);
        why.replace(QLatin1String("\r\n\r\n"), QLatin1String(" "));
        OutputMessage(
            foundation::ScriptError,
            QStringLiteral("Plugin package %1 was not installed: %2 ").arg(zip, why) +
                (kept.isEmpty()
                     ? QStringLiteral("It stays in %1 and is tried again at the next start.")
                           .arg(pending.path())
                     : QStringLiteral("It was kept as %1: install it with Manage Plugins... "
                                      "> Install... to try again, or delete it.")
                           .arg(kept)),
            true);
    }
    return any;
}

void FreeAllPlugins()
{
    const QList<TPluginScript *> running = scripts();
    scripts().clear();
    for (TPluginScript *ps : running)
        delete ps;
    for (const QPointer<TPluginScript> &ps : std::as_const(retired()))
        delete ps.data();
    retired().clear();
    infos().clear();
    SetScriptStoppedHandler(nullptr);
    SetScriptBreakQuery(nullptr);
}

} // namespace extensibility
