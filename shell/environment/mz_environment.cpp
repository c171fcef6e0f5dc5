/*
 * Fills the user's lists at start from the registry, the settings file and the data files, and
 * writes them back at exit. LoadEnvironment resets the shared TWindowEnvironment and runs nearly
 * all of its work in listStep, which catches exceptions and records the step's name in
 * FailedLists; SaveEnvironment skips the lists named there. Stored paths are expanded on loading
 * and made portable again on copies when saving, so the lists in memory keep the expanded form.
 * SaveEnvironment has to run before FreeEnvironment, which empties the lists together with
 * FailedLists.
 */
#include "shell/environment/mz_environment.h"

#include "documents/hooks/dochooks.h"
#include "documents/previewwindow/frmPreview.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/global.h"
#include "foundation/global_folders.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "foundation/registryAPI.h"
#include "foundation/services.h"
#include "shell/actions/dmActions.h"
#include "shell/clipboard/extclipboard.h"
#include "shell/common/mz_lists.h"
#include "shell/services.h"
#include "shell/startup/startup.h"
#include "shell/startup/startuplog.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace shell {

// LoadEnvironment uses this entry when the Tools key is missing and also when the registry cannot
// be read; in the second case it is shown but not saved. It already has all three fields, the last
// one empty.
const QString kDefaultToolEntry = QStringLiteral("1=\"Command Prompt\",x-terminal-emulator,\"\"");
const QString kDefaultFolderMapping = QStringLiteral("/var/www/html/=http://localhost/");

TWindowEnvironment &Environment()
{
    // Created on the first call. Loading and freeing assign a new value to this one object, so a
    // reference to the environment stays valid, but references to entries inside its lists do not.
    static TWindowEnvironment environment;
    return environment;
}

QString AutoReplaceFileName()
{
    // No separator is added, so SettingsFolder has to end with one. The same holds for the folder
    // from GetExeDir in dataFile and for the key prefix in keyOf.
    return foundation::AppFolders.SettingsFolder + QStringLiteral("autoreplace.dat");
}

namespace {

QString keyOf(const QString &Sub)
{
    return QString::fromLatin1(foundation::kOptionsKey) + Sub;
}

QString dataFile(const QString &Name)
{
    return foundation::GetExeDir() + QStringLiteral("data/") + Name;
}

// One list's step: whatever goes wrong stays with that list, which is then
// not written back at the end.
bool lastSaveFailed = false;

// Runs Work at once and turns an exception into a warning and an entry in FailedLists. Whatever
// Work had put into its list before throwing stays there, which is why steps set their default
// first and throw afterwards. A Name from envkeys also blocks the save step of that name; names
// such as "misc.ini" have no save step and are only recorded.
template <typename F> void listStep(const QString &Name, F &&Work)
{
    try {
        Work();
    } catch (const std::exception &e) {
        Environment().FailedLists.insert(Name);
        qCWarning(lcStartup).noquote()
            << "The list" << Name << "was not read or written:" << e.what();
    } catch (...) {
        Environment().FailedLists.insert(Name);
        qCWarning(lcStartup).noquote() << "The list" << Name << "was not read or written.";
    }
}

// Opening the store is the whole test; the object is dropped again at once. Only
// ERegistryException counts as unreadable, and other exceptions pass on to the caller.
bool storeReadable(bool UseFile)
{
    try {
        foundation::TRegistryAPI reg(UseFile);
        return true;
    } catch (const foundation::ERegistryException &) {
        return false;
    }
}

// Mapping names (local folders) are paths; their values are addresses.
void convertNames(QStringList &List, QString (*Convert)(const QString &))
{
    QString name, value;
    for (QString &line : List) {
        // Remembered before the split so that a line without "=" does not gain one: "/srv/web"
        // stays a bare name and does not become "/srv/web=". Only the name part is converted; the
        // value is put back as it was.
        const bool hasValue = line.contains(QLatin1Char('='));
        SplitNameValue(line, name, value);
        line = Convert(name) + (hasValue ? QLatin1Char('=') + value : QString());
    }
}

// Keeps the order and any duplicates; only surrounding spaces and blank lines go.
QStringList nonEmptyTrimmed(const QStringList &Lines)
{
    QStringList names;
    for (const QString &line : Lines)
        if (const QString name = line.trimmed(); !name.isEmpty())
            names << name;
    return names;
}

QStringList sectionValues(const QString &File, const QString &Section)
{
    foundation::TMemDataFile data(File);
    QStringList values;
    data.ReadSectionValues(Section, values);
    return values;
}

// What a store that cannot be read gives: nothing, and the list is kept
// from being written over.
struct TStores {
    bool PortableRead = false; // portable lists are read from the settings file
    bool RegistryOk = true;
    bool FileOk = true;
    // The file counts only when the list is portable and this run reads portable lists from the
    // file. A portable list in a normal run therefore depends on RegistryOk, just like a list that
    // is never portable.
    bool Readable(bool Portable) const { return Portable && PortableRead ? FileOk : RegistryOk; }
    // Reads a history list; false when the key is missing (or the store
    // cannot be read, which also marks the list failed).
    bool History(const QString &Name, QStringList &List, bool Portable) const
    {
        // The list is cleared before the throw so that entries from an earlier load cannot pass
        // for loaded ones. The exception is what makes listStep mark the list, so History has to
        // be called inside a step.
        if (!Readable(Portable)) {
            List.clear();
            throw std::runtime_error("the settings store cannot be read");
        }
        // The last argument repeats the choice made in Readable; the two must agree, or the store
        // that was checked is not the one being read.
        return LoadHistoryListFromRegistry(List, keyOf(Name), Portable && PortableRead);
    }
};

// A missing key gives the list its default. With the store unreadable it
// gets the default too, and is not written back; neither is a list whose
// default could not be read (an empty key would hide the default for good).
template <typename Default>
void historyWithDefault(const TStores &Stores, const QString &Name, QStringList &List,
                        bool Portable, Default &&Fallback)
{
    // Stays false both when the key is missing and when reading threw, so the fallback runs in
    // both cases. They differ only in FailedLists: after a throw the name is already there and the
    // default is not saved. A key that exists but holds an empty list counts as found and gets no
    // default.
    bool found = false;
    listStep(Name, [&] { found = Stores.History(Name, List, Portable); });
    if (!found)
        listStep(Name, Fallback);
}

} // namespace

void LoadEnvironment()
{
    TWindowEnvironment &env = Environment();
    // Also empties FailedLists, so a failure in an earlier load does not keep a list from being
    // saved after this one.
    env = TWindowEnvironment{};
    // 1.
    CreateExtClipBoard();

    TStores stores;
    // A run on imported settings reads portable lists from the file although PortableMode may be
    // off. SaveEnvironment goes by PortableMode alone, so such a run can read from the file and
    // write to the registry.
    stores.PortableRead = foundation::PortableMode || foundation::SettingsImportRun;
    stores.RegistryOk = storeReadable(false);
    // The settings file is opened only when it will be read; otherwise it counts as readable, and
    // Readable never asks for it.
    stores.FileOk = !stores.PortableRead || storeReadable(true);
    documents::TShellHooks &docs = documents::ShellHooks();
    foundation::TShellServices &services = foundation::ShellServices();

    // 2. Recent files and folders.
    listStep(envkeys::RecentFiles, [&] {
        // The result is ignored because these lists have no default: a missing key simply means no
        // recent files. An unreadable store throws, which also skips the expansion below.
        stores.History(envkeys::RecentFiles, docs.ReopenList, false);
        foundation::ExpandPortablePaths(docs.ReopenList, false);
    });
    listStep(envkeys::RecentFolders, [&] {
        stores.History(envkeys::RecentFolders, docs.OpenFromList, false);
        foundation::ExpandPortablePaths(docs.OpenFromList, false);
    });
    // 3-5. The program's data files.
    listStep(QStringLiteral("newdoc.ini"), [&] {
        foundation::TMemDataFile newdoc(dataFile(QStringLiteral("newdoc.ini")));
        // NewDocTypes and NewDocCaptions run in parallel: the caption at index i belongs to the
        // type at index i. The loop adds one caption per type, with "Document" standing in for a
        // missing description, to keep them in step.
        newdoc.ReadSection(QStringLiteral("%types"), env.NewDocTypes);
        for (const QString &type : std::as_const(env.NewDocTypes))
            env.NewDocCaptions << newdoc.ReadString(type, QStringLiteral("Description"),
                                                    QStringLiteral("Document"));
    });
    listStep(QStringLiteral("misc.ini"), [&] {
        const QString misc = dataFile(QStringLiteral("misc.ini"));
        env.DoctypeList = sectionValues(misc, QStringLiteral("Doctype"));
        env.EncodingList = sectionValues(misc, QStringLiteral("Encoding"));
        env.CommonStylesList = sectionValues(misc, QStringLiteral("Styles"));
    });
    listStep(QStringLiteral("html.dat"), [&] {
        QStringList names;
        // A missing file leaves the names in the services as they were and is not recorded as a
        // failure. The css.dat step below works the same way.
        if (LoadListFromFileIfExists(names, dataFile(QStringLiteral("mldefs/html.dat"))))
            services.HtmlSpecNames = nonEmptyTrimmed(names);
    });
    // 6. Folder mappings.
    listStep(envkeys::FolderMappings, [&] {
        QStringList &mappings = services.FolderMappingList;
        // Checked by hand because this list does not go through TStores::History. The default is
        // set before the throw, so the user still has a mapping while the name lands in
        // FailedLists.
        if (!stores.Readable(true)) {
            mappings = QStringList{kDefaultFolderMapping};
            throw std::runtime_error("the settings store cannot be read");
        }
        if (!LoadNameValuesFromRegistry(mappings, keyOf(envkeys::FolderMappings), false,
                                        stores.PortableRead))
            mappings = QStringList{kDefaultFolderMapping};
        // Runs for the default mapping as well as for stored ones. SaveEnvironment does the
        // reverse with MakePortablePath.
        convertNames(mappings, &foundation::ExpandPortablePath);
    });
    // 7. Auto-replace: the file, or the key older versions kept it in.
    listStep(envkeys::AutoReplace, [&] {
        // The file wins over the key, so once SaveEnvironment has written it, the old key is no
        // longer consulted while the file is there.
        if (LoadListFromFileIfExists(env.AutoReplaceList, AutoReplaceFileName()))
            return;
        // The registry matters only from here on: with the file present, an unreadable registry
        // does not mark the auto-replace list as failed.
        if (!stores.Readable(false))
            throw std::runtime_error("the settings store cannot be read");
        LoadNameValuesFromRegistry(env.AutoReplaceList, keyOf(envkeys::AutoReplace), true, false);
    });
    // 8. External tools, upgraded from the older two-field form.
    listStep(envkeys::Tools, [&] {
        if (!stores.Readable(false)) {
            env.ToolsList = QStringList{kDefaultToolEntry};
            throw std::runtime_error("the settings store cannot be read");
        }
        if (!LoadNameValuesFromRegistry(env.ToolsList, keyOf(envkeys::Tools), false, false))
            env.ToolsList = QStringList{kDefaultToolEntry};
        // The order matters: ExpandPortableToolPaths is handed entries that are already in the
        // newer form. Both calls also see the default entry when the key was missing.
        UpgradeToolEntries(env.ToolsList);
        foundation::ExpandPortableToolPaths(env.ToolsList);
    });
    // 9. Browsers, with those installed on this machine.
    listStep(envkeys::Browsers,
             [&] { stores.History(envkeys::Browsers, env.BrowsersList, false); });
    // A step of its own, under a name that no save step uses: if the search for installed browsers
    // fails, the stored list can still be saved. It also runs after the stored list failed to
    // load, so the installed browsers can be offered even then.
    listStep(QStringLiteral("installed browsers"), [&] {
        foundation::GetOtherInstalledBrowsers(env.BrowsersList);
        foundation::ExpandPortablePaths(env.BrowsersList, true);
    });
    // 10. Dialog filters.
    const QString localizable = dataFile(QStringLiteral("localizable.dat"));
    historyWithDefault(stores, envkeys::OpenDialogTypes, services.OpenFilterList, true, [&] {
        services.OpenFilterList = sectionValues(localizable, QStringLiteral("DefaultOpenFilter"));
    });
    historyWithDefault(stores, envkeys::SaveDialogTypes, services.SaveFilterList, true, [&] {
        services.SaveFilterList = sectionValues(localizable, QStringLiteral("DefaultSaveFilter"));
    });
    // 11. CSS profiles.
    listStep(QStringLiteral("css.dat"), [&] {
        QStringList names;
        if (LoadListFromFileIfExists(names, dataFile(QStringLiteral("cssdefs/css.dat"))))
            services.CssSpecNames = nonEmptyTrimmed(names);
    });
    // 12. Pages to preview style sheets in.
    historyWithDefault(stores, envkeys::CssPreview, env.CssPreviewFiles, false, [&] {
        const QString page = dataFile(QStringLiteral("preview/default.htm"));
        if (QFileInfo(page).isFile())
            env.CssPreviewFiles = QStringList{page};
    });
    foundation::ExpandPortablePaths(env.CssPreviewFiles, false);
    // 13, 14.
    listStep(envkeys::Urls, [&] { stores.History(envkeys::Urls, env.UrlHistory, true); });
    historyWithDefault(stores, envkeys::WebLinks, env.WebLinks, true, [&] {
        env.WebLinks = sectionValues(localizable, QStringLiteral("DefaultWebLinks"));
    });

    // 16. The dialogs' filters.
    env.OpenDialogFilter = NameValuesToFilter(services.OpenFilterList);
    env.SaveDialogFilter = NameValuesToFilter(services.SaveFilterList);
    // 17. The menus, then the plug-ins.
    listStep(QStringLiteral("layouts"), [&] {
        // Sorted by name, which is the order kept in Layouts. completeBaseName cuts only the last
        // suffix, so "my.wide.lay" is listed as "my.wide".
        const QFileInfoList files =
            QDir(foundation::AppFolders.LayoutsFolder)
                .entryInfoList({QStringLiteral("*.lay")}, QDir::Files, QDir::Name);
        for (const QFileInfo &file : files)
            env.Layouts << file.completeBaseName();
    });
    if (TDataActions *actions = TDataActions::Instance())
        listStep(QStringLiteral("tools menu"), [&] {
            actions->LoadToolsMenu(env.ToolsList);
            // Without the runner of external programs a tool cannot start:
            // its command stays visible, disabled, and says why.
            if (actions->RunExternalTool)
                return;
            // Walks the actions after LoadToolsMenu has run, so it sees them as that call left
            // them. A non-empty id for the "ActUserTool" prefix picks out the tools; other
            // standard actions are not touched.
            for (QAction *a : actions->alStandard->Actions())
                if (!TDataActions::GetActionId(QStringLiteral("ActUserTool"), a->objectName())
                         .isEmpty()) {
                    actions->SetRuleEnabled(a, false);
                    a->setStatusTip(NotAvailableTip(a->text()));
                }
        });
    // Comes last, when the lists and the tools menu are in place. The step keeps an exception from
    // the plug-in hook from ending the start of the program.
    listStep(QStringLiteral("plug-ins"), [] { CallHook(Hooks().Extensibility.LoadPlugins); });
}

QStringList SaveEnvironment()
{
    TWindowEnvironment &env = Environment();
    // Every part is written on its own: one that fails leaves the others
    // written, and the caller learns which failed and why.
    QStringList failures;
    // The same line is added once, so a step that reports one message for twenty values takes a
    // single line. Different reasons under one name each get their own.
    auto note = [&failures](const QString &Name, const QString &Why) {
        const QString line = Name + QStringLiteral(": ") + Why;
        if (!failures.contains(line))
            failures << line;
    };
    // The write-error hook receives only a message, so it takes the name of the part from here.
    // The hook holds a reference to this variable, and saveStep must set it before the work
    // starts.
    QString step;
    const foundation::TSettingsErrorHook previousHook =
        foundation::SetSettingsWriteErrorHook([&](const QString &Message) { note(step, Message); });
    // Puts the earlier hook back on every way out, exceptions included. The hook set above refers
    // to local variables of this function and must not be called once they are gone.
    struct TRestoreHook {
        foundation::TSettingsErrorHook Hook;
        ~TRestoreHook() { foundation::SetSettingsWriteErrorHook(std::move(Hook)); }
    } restoreHook{previousHook};
    auto saveStep = [&](const QString &Name, auto &&Work) {
        step = Name;
        try {
            Work();
        } catch (const std::exception &e) {
            note(Name, QString::fromLocal8Bit(e.what()));
        } catch (...) {
            note(Name, QStringLiteral("unknown error"));
        }
    };
    // 1. A settings export sends every later write to the settings file;
    // the run on imported settings sends them to the registry instead.
    if (ExportSettingsOnExit)
        saveStep(QStringLiteral("settings export"), [] {
            // The separate preview window's settings go into the export too.
            documents::TfmPreview::KeepSettingsAcross([] { foundation::MarkSettingsExport(); });
        });
    else if (foundation::SettingsImportRun)
        foundation::SetForcedRegistry(true);

    // Read only after step 1, which settles where the writes below go.
    const bool portable = foundation::PortableMode;
    documents::TShellHooks &docs = documents::ShellHooks();
    foundation::TShellServices &services = foundation::ShellServices();
    // A list that could not be read at start is not written over.
    auto save = [&](const QString &Name, auto Work) {
        if (!env.FailedLists.contains(Name))
            saveStep(Name, Work);
    };
    // Lists of paths keep the program's drive as "%SELF%:" in portable mode.
    auto savePaths = [&](const QString &Name, const QStringList &Paths) {
        save(Name, [&] {
            // Works on a copy, because the list itself is still in use and has to keep its
            // expanded paths. The steps for mappings, tools and browsers copy for the same reason.
            QStringList portablePaths = Paths;
            foundation::MakePortablePaths(portablePaths, false);
            WriteHistoryListToRegistry(portablePaths, keyOf(Name));
        });
    };

    // 2. The find windows' histories, when they have any.
    if (Hooks().Search.FindHistories)
        saveStep(QStringLiteral("find histories"), [&] {
            // One call of the hook supplies all six lists, with the current index of the first
            // two. FindDirectory is passed false where the others get the portable flag.
            const TFindHistories h = Hooks().Search.FindHistories();
            SaveHistoryListToRegistry(h.FindDirectory, keyOf(QStringLiteral("MRU\\FindDirectory")),
                                      false, h.FindDirectoryIndex);
            SaveHistoryListToRegistry(h.FindFilter, keyOf(QStringLiteral("MRU\\FindFilter")),
                                      portable, h.FindFilterIndex);
            SaveHistoryListToRegistry(h.FindInFiles, keyOf(QStringLiteral("MRU\\FindInFiles")),
                                      portable);
            SaveHistoryListToRegistry(h.ReplaceInFiles,
                                      keyOf(QStringLiteral("MRU\\ReplaceInFiles")), portable);
            SaveHistoryListToRegistry(h.Find, keyOf(QStringLiteral("MRU\\Find")), portable);
            SaveHistoryListToRegistry(h.FindReplace, keyOf(QStringLiteral("MRU\\FindReplace")),
                                      portable);
        });
    // 3.
    savePaths(envkeys::RecentFiles, docs.ReopenList);
    savePaths(envkeys::RecentFolders, docs.OpenFromList);
    // 4.
    save(envkeys::FolderMappings, [&] {
        QStringList mappings = services.FolderMappingList;
        convertNames(mappings, &foundation::MakePortablePath);
        SaveNameValuesToRegistry(mappings, keyOf(envkeys::FolderMappings), false, portable);
    });
    // 5. Retried a few times (another program may hold the file a moment);
    // the checked writer leaves the old file whole.
    save(envkeys::AutoReplace, [&] {
        // Each entry ends with a line break, the last one too. An empty list gives an empty text
        // instead of a lone line break.
        QString text = env.AutoReplaceList.join(QLatin1Char('\n'));
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        const QString file = AutoReplaceFileName();
        foundation::RunWithRetries(
            [&] {
                // SaveTextToFile reports failure by its result; the exception turns that into
                // something the retry loop can see and carries the file name for the message.
                if (!foundation::SaveTextToFile(text, file, foundation::GetTextEncoding(1)))
                    throw std::runtime_error("cannot write " + file.toStdString());
            },
            5, 200, true);
    });
    // 6.
    save(envkeys::Tools, [&] {
        QStringList tools = env.ToolsList;
        foundation::MakePortableToolPaths(tools);
        SaveNameValuesToRegistry(tools, keyOf(envkeys::Tools), false, false);
    });
    save(envkeys::Browsers, [&] {
        QStringList browsers = env.BrowsersList;
        foundation::MakePortablePaths(browsers, true);
        WriteHistoryListToRegistry(browsers, keyOf(envkeys::Browsers));
    });
    save(envkeys::OpenDialogTypes, [&] {
        WriteHistoryListToRegistry(services.OpenFilterList, keyOf(envkeys::OpenDialogTypes),
                                   portable);
    });
    save(envkeys::SaveDialogTypes, [&] {
        WriteHistoryListToRegistry(services.SaveFilterList, keyOf(envkeys::SaveDialogTypes),
                                   portable);
    });
    savePaths(envkeys::CssPreview, env.CssPreviewFiles);
    // 7.
    save(envkeys::Urls, [&] {
        // Shortens the list in memory too, not just what is written. Entries go from the end: of
        // 23 addresses the first 20 stay.
        while (env.UrlHistory.size() > kUrlHistoryMax)
            env.UrlHistory.removeLast();
        WriteHistoryListToRegistry(env.UrlHistory, keyOf(envkeys::Urls), portable);
    });
    save(envkeys::WebLinks,
         [&] { WriteHistoryListToRegistry(env.WebLinks, keyOf(envkeys::WebLinks), portable); });
    // 8. The options.
    saveStep(QStringLiteral("options"), [] {
        // Has to be copied into the options before SaveSettings writes them. Without the hook the
        // value already in the options is kept.
        if (Hooks().Extensibility.MacroLastUsed)
            foundation::Options.Tools.MacroLastUsed = Hooks().Extensibility.MacroLastUsed();
        foundation::SaveSettings();
    });
    lastSaveFailed = !failures.isEmpty();
    return failures;
}

bool SettingsSaveFailed()
{
    // False until SaveEnvironment has run to its end for the first time; each later run sets it
    // anew.
    return lastSaveFailed;
}

QString SettingsNotSavedText(const QStringList &Failures)
{
    // At most eight reasons are listed. With eleven failures the text shows the first eight and
    // then "... and 3 more".
    QStringList shown = Failures.mid(0, 8);
    if (Failures.size() > shown.size())
        shown << QStringLiteral("... and %1 more").arg(Failures.size() - shown.size());
    return QStringLiteral("Your settings could not be saved:\n\n%1").arg(shown.join(u'\n'));
}

void FreeEnvironment()
{
    // Saving after this point would write empty lists, since FailedLists is emptied as well and no
    // longer blocks anything. The lists held by ShellHooks and ShellServices are not touched here.
    Environment() = TWindowEnvironment{};
    FreeExtClipBoard();
}

} // namespace shell
