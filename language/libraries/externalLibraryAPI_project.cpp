/*
 * Keeps the current project's PHP, CSS and JavaScript completion items in three caches and starts
 * the scans that supply them. A scan request empties the caches and hands the files to
 * LibraryScanner; a later Reload call fills a cache from the project's database. Each reload first
 * compares the current project, obtained through CurrentProjectHook, with the project the caches
 * were filled for, and empties them on a mismatch. The refresh flags then decide whether an empty
 * cache is worth loading.
 */
#include "language/libraries/externalLibraryAPI_project.h"

#include "language/index/externalLibraryAPI_db.h"
#include "language/libraries/externalLibraryAPI_libs.h"

#include <QDir>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcLibraries)

namespace language {

// May be unset. An unset hook and one that returns false both mean that no project is current.
std::function<bool(QString &Name, TProjectFolder &Folder)> CurrentProjectHook;

TPhpItems ProjectPhpItems;
TCSSItems ProjectCssItems;
// Owns its item trees; GetProjectJsItems hands out copies, so emptying this cache leaves a
// caller's items intact.
TPArrJsItems ProjectJsItems;

namespace {

// The project whose items the caches hold: a reader that finds another
// project current drops them before anything is shown.
QString CachedProject;

// Shows the wait cursor for the lifetime of the object. Qt stacks override cursors, so FShown
// records whether this object pushed one and the destructor pops only then. Without a
// QGuiApplication, as in a console program, it does nothing.
class TBusyCursor {
public:
    TBusyCursor()
        : FShown(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (FShown)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TBusyCursor()
    {
        if (FShown)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time and pop one that other code had set.
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;

private:
    bool FShown;
};

// Leaves CachedProject and the refresh flags as they are; callers set those themselves.
void emptyCaches()
{
    ProjectPhpItems.clear();
    ProjectCssItems.clear();
    FreeJsItems(ProjectJsItems);
}

// The caches belong to the current project, or they are emptied now.
QString cacheProject()
{
    const QString current = CurrentProjectName();
    if (current != CachedProject) {
        emptyCaches();
        CachedProject = current;
    }
    return current;
}

// With a scanner present the flag is read through its accessor, Safe; without one the atomic is
// read directly.
bool readFlag(const std::atomic<bool> &Flag,
              bool (TLibraryScannerThread::*Safe)() const)
{
    return LibraryScanner ? (LibraryScanner->*Safe)() : Flag.load();
}

// Backslashes become slashes first, so "C:\lib\" gives "C:/lib". A lone "/" is kept, since cutting
// it would turn the root into an empty path.
QString withoutTrailingSlash(QString Path)
{
    Path.replace(u'\\', u'/');
    while (Path.size() > 1 && Path.endsWith(u'/'))
        Path.chop(1);
    return Path;
}

// Whether the file lies in the folder: at a folder boundary, so "/site/lib"
// does not take "/site/library/x.php". Letter case counts, as it does in
// the file system.
bool liesIn(const QString &FileName, const QString &Folder)
{
    const QString folder = withoutTrailingSlash(Folder);
    if (folder.isEmpty())
        return false;
    QString file = FileName;
    file.replace(u'\\', u'/');
    // The root already ends in the slash that the test below expects after the folder name, so it
    // needs its own case.
    if (folder == QLatin1String("/"))
        return file.startsWith(u'/');
    // With folder "/site/lib" (9 characters), "/site/lib/x.php" has a slash at index 9 and
    // matches, while "/site/library/x.php" has "r" there. The size test comes first to keep the
    // index in range, and it also rejects the folder itself.
    return file.size() > folder.size() && file.startsWith(folder) && file[folder.size()] == u'/';
}

} // namespace

QString CurrentProjectName()
{
    QString name;
    TProjectFolder folder;
    if (!CurrentProjectHook || !CurrentProjectHook(name, folder))
        return QString();
    return name;
}

// A non-empty FileName asks for that one file and returns before the tables could be cleared, so
// ClearTables counts only for a full scan. Folders is a list separated by "|".
void ScanProjectFiles(const QString &ProjectName, const QString &FileMasks,
                      const QString &Folders, const QString &FileName,
                      const TStringArray &ExcludeFilters, const QString &RootFolder,
                      bool ClearTables)
{
    if (ProjectName.isEmpty())
        return;
    QStringList folders = Folders.split(u'|');
    // A trailing "|" leaves an empty last entry: "a|b|" splits into "a", "b" and "". An empty
    // Folders string splits into one empty entry and ends up as an empty list.
    if (!folders.isEmpty() && folders.last().isEmpty())
        folders.removeLast();
    const QString oldFile = GetProjectPhpLibFileName(ProjectName);
    if (QFile::exists(oldFile))
        QFile::remove(oldFile);
    CreateLibraryDatabase(ProjectName);
    emptyCaches();
    CachedProject = ProjectName;

    TBusyCursor busy;
    if (!FileName.isEmpty()) {
        const bool indexed = std::any_of(folders.cbegin(), folders.cend(),
                                         [&](const QString &f) { return liesIn(FileName, f); });
        if (indexed && LibraryScanner) {
            LibraryScanner->AddQueueItem(ProjectName, FileName, FileMasks, ExcludeFilters,
                                         RootFolder);
            // Refused while the worker is busy (the normal case right after
            // queueing): the queue handles the file then.
            LibraryScanner->StartScanning(ProjectName, FileMasks, QStringList{FileName}, {},
                                          ExcludeFilters, RootFolder, true);
        }
        return;
    }
    // The abort precedes the clearing so that a running scan is told to stop before its tables are
    // emptied.
    if (LibraryScanner)
        LibraryScanner->AbortScanningAndWait(5000);
    if (ClearTables)
        ClearLibraryDatabase(ProjectName);
    if (LibraryScanner &&
        !LibraryScanner->StartOrQueueScanning(ProjectName, FileMasks, QStringList(), folders,
                                              ExcludeFilters, RootFolder, false))
        qCInfo(lcLibraries) << "Scan of" << ProjectName << "waits for the running scan";
}

void RescanProjectFile(const QString &FileName)
{
    QString name;
    TProjectFolder folder;
    if (!CurrentProjectHook || !CurrentProjectHook(name, folder) || name.isEmpty())
        return;
    // The paths are joined with the same "|" that ScanProjectFiles splits on.
    ScanProjectFiles(name, folder.FileTypes, folder.LibraryPaths.join(u'|'), FileName,
                     folder.ExcludeFilters, folder.RootFolder, false);
}

void ResetLibraryItemCaches()
{
    // All three: the previous project's CSS and JavaScript items must not
    // stay in completion until the new project happens to be scanned.
    emptyCaches();
    CachedProject = CurrentProjectName();
    bRefreshPhpItemsFromFiles = true;
    bRefreshCSSItemsFromFiles = true;
    bRefreshJsItemsFromFiles = true;
}

void DeleteProjectPhpLibFile(const QString &Name)
{
    QFile::remove(GetProjectPhpLibFileName(Name));
    ProjectPhpItems.clear();
    bRefreshPhpItemsFromFiles = true;
    bRefreshCSSItemsFromFiles = true;
}

void RenameProjectPhpLibFile(const QString &OldName, const QString &NewName)
{
    const QString oldPath = GetProjectPhpLibFileName(OldName);
    const QString newPath = GetProjectPhpLibFileName(NewName);
    // Equal paths must stop here: the file would count as both old and new and be deleted below.
    if (oldPath == newPath)
        return;
    const bool oldExists = QFile::exists(oldPath), newExists = QFile::exists(newPath);
    if (oldExists && newExists) {
        QFile::remove(oldPath);
        QFile::remove(newPath);
    } else if (oldExists) {
        QFile::rename(oldPath, newPath);
    }
}

void ReloadProjectPhpItems()
{
    const QString project = cacheProject();
    const bool refresh =
        readFlag(bRefreshPhpItemsFromFiles, &TLibraryScannerThread::SafeIsbRefreshPhpItemsFromFiles);
    // Loads only into an empty cache, so items are not added twice. Lowering the flag afterwards
    // keeps a project without PHP items from being queried on every call.
    if (ProjectPhpItems.isEmpty() && refresh && !project.isEmpty())
        LoadPhpItemsFromDatabase(ProjectPhpItems, true, project);
    bRefreshPhpItemsFromFiles = false;
}

void ReloadProjectCssItems()
{
    const QString project = cacheProject();
    const bool refresh =
        readFlag(bRefreshCSSItemsFromFiles, &TLibraryScannerThread::SafeIsbRefreshCSSItemsFromFiles);
    if (ProjectCssItems.isEmpty() && refresh && !project.isEmpty())
        LoadCssItemsFromDatabase(ProjectCssItems, project);
    bRefreshCSSItemsFromFiles = true;
}

void ReloadProjectJsItems()
{
    const QString project = cacheProject();
    const bool refresh =
        readFlag(bRefreshJsItemsFromFiles, &TLibraryScannerThread::SafeIsbRefreshJsItemsFromFiles);
    if (ProjectJsItems.empty() && refresh && !project.isEmpty())
        LoadJsItemsFromDatabase(ProjectJsItems, project);
    bRefreshJsItemsFromFiles = false;
}

// Appends to Items without clearing it first.
void GetProjectJsItems(TPArrJsItems &Items)
{
    ReloadProjectJsItems();
    CopyJsItemTree(ProjectJsItems, Items);
}

void CopyJsItemTree(const TPArrJsItems &Source, TPArrJsItems &Target)
{
    // Iterative: generated scripts nest deeper than the stack allows.
    std::vector<std::pair<const TPArrJsItems *, TPArrJsItems *>> work{{&Source, &Target}};
    while (!work.empty()) {
        // Taken by value, because pop_back destroys the entry.
        const auto [from, to] = work.back();
        work.pop_back();
        to->reserve(to->size() + from->size());
        for (const auto &item : *from) {
            // Each copy is held by a unique_ptr, so the address of its Childs, queued below, stays
            // valid when the target vector grows.
            to->push_back(CopyJsItemWithoutChilds(*item));
            if (!item->Childs.empty())
                work.emplace_back(&item->Childs, &to->back()->Childs);
        }
    }
}

void FreeLibraryItemCaches()
{
    ProjectPhpItems.clear();
    FreeExternalLibraryItems();
    FreeJsItems(ProjectJsItems);
    ExtLibraries.clear();
    LoadedExtLibraries.clear();
    emptyCaches();
    // With no name remembered, the next reader that finds a project current treats it as a switch.
    CachedProject.clear();
}

} // namespace language
