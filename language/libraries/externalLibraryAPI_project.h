#pragma once

// The project-level face of the symbol index: requests for project scans and
// single-file rescans, and the in-memory caches of the current project's PHP,
// CSS and JavaScript items that completion, Goto Anything and the agent tools
// read.
//
// Reload rule: a reader loads a cache from the project database only when
// the cache is empty and its refresh flag is up; the PHP and JavaScript
// readers then lower their flag (the scanner raises it after each pass), the
// CSS reader leaves it up. A cache that holds items is never reloaded; a scan
// request or a project switch empties it.
//
// Main thread only.

#include "language/index/externalLibraryAPI_scanner.h"
#include "language/langutil_cssitems.h"
#include "language/langutil_jsitems.h"
#include "language/langutil_php.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace language {

// What the index needs of a project (the project manager's record).
struct TProjectFolder {
    QString RootFolder;
    QString FileTypes; // ";"-separated masks
    TStringArray ExcludeFilters;
    QStringList LibraryPaths; // the indexed folders
    QString AssetsBrowseDir;  // where the asset pickers start; empty when none is stored
};

// The current project: its name and folder record; false when no project
// is current. Installed by the project manager; without it there is none.
extern std::function<bool(QString &Name, TProjectFolder &Folder)> CurrentProjectHook;
QString CurrentProjectName();

extern TPhpItems ProjectPhpItems;
extern TCSSItems ProjectCssItems;
extern TPArrJsItems ProjectJsItems;

// Requests a whole-project scan (FileName empty) or the rescan of one saved
// file that lies in one of the folders ("|"-separated). Empties the three
// caches. A whole-project request that meets a running scan which does not
// stop within 5000 ms waits for it instead of being dropped.
void ScanProjectFiles(const QString &ProjectName, const QString &FileMasks, const QString &Folders,
                      const QString &FileName, const TStringArray &ExcludeFilters,
                      const QString &RootFolder, bool ClearTables);
// After a save while a project is current.
void RescanProjectFile(const QString &FileName);
// The current project changed: the previous project's items go at once.
void ResetLibraryItemCaches();
void RenameProjectPhpLibFile(const QString &OldName, const QString &NewName);
void DeleteProjectPhpLibFile(const QString &Name);

// The reload rule for each cache; the caches are then ready to read.
void ReloadProjectPhpItems();
void ReloadProjectCssItems();
void ReloadProjectJsItems();

// Appends deep copies of the project's JavaScript trees (the caller owns them).
void GetProjectJsItems(TPArrJsItems &Items);
// Appends deep copies of Source's trees to Target.
void CopyJsItemTree(const TPArrJsItems &Source, TPArrJsItems &Target);

// Program end: empties the caches and releases the framework items.
void FreeLibraryItemCaches();

} // namespace language
