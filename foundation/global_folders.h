#pragma once

// The program's folders, supported file types and the path forms the rest of
// the program shares (mirrored backup folders, portable paths, URLs).

#include "foundation/constants.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace foundation {

// --- Folders -----------------------------------------------------------------

// Resolves AppFolders: in portable mode below the program folder, otherwise
// below $XDG_DATA_HOME/Vendrel/Corvane/ (created private, 0700). Temporary
// files and the recovery folder live in $XDG_CACHE_HOME/Vendrel/Corvane/
// (0700). Creates the settings folder, its "snippets" folder and the layouts
// folder, and points the settings store at the settings folder. When a
// private folder cannot be made or belongs to another user, the reasons go
// to Error, or to the user as a message when Error is null, and the result
// is false; the writers that need such a folder then refuse to write.
bool InitAppFolders(QString *Error = nullptr);

// Creates a folder with its missing parents; a trailing separator is ignored.
bool ForceFolders(const QString &Folder);
bool FolderExists(const QString &Folder);

// --- File types ----------------------------------------------------------------

void InitSupportedFileTypes();
int AddParserData(const QString &Name, TParserStylesAccess *Parser);
bool FileMatchesExtensions(const QString &ExtList, const QString &FileName);
int GetDocTypeForFile(const QString &FileName);
QString GetSupportedTypeName(int DocType);
int GetDocTypeByName(const QString &Name);

// --- Paths -----------------------------------------------------------------------

// The relative folder ("ftp.Site/www/css/", "web/site/") that mirrors where
// a file lives, for backups and recovery copies. Empty for a name without a
// folder, and also when the name holds a ".." component: a mirrored folder
// never leads out of the folder it is put under. Backups and recovery use
// TryGetMirroredFolder, which tells that case apart from an empty folder.
QString GetMirroredFolder(const QString &Path);
// The same, telling a refused name (nullopt) from one without a folder ("").
std::optional<QString> TryGetMirroredFolder(const QString &Path);

// With the Backups option on, copies an existing file before it is saved:
// into BackupDir's mirrored folder when BackupDir exists, else to
// FileName + ".bak". Returns false when the copy could not be made, with the
// message in Error, or shown as a warning when Error is null; true when it
// was made or was not needed.
bool BackupBeforeSave(const QString &FileName, QString *Error = nullptr);

// Moves the file to the desktop's trash, restorable from there; false, with
// nothing deleted and the reason in Error, when it does not exist or no trash
// on its file system takes it.
bool DeleteToRecycleBin(const QString &FileName, QString *Error = nullptr);

// The mount point that holds the program folder (the program's "drive"),
// without a trailing "/" ("" for the root file system).
QString ProgramMountPoint();
void SetProgramMountPointOverride(const QString &MountPoint); // tests

// In portable mode a path on the program's mount point is stored as
// "%SELF%:" followed by the rest of the path; expanding works in every mode.
QString MakePortablePath(const QString &Path);
QString ExpandPortablePath(const QString &Path);
void MakePortablePaths(QStringList &Strings, bool ValuesOnly);
void ExpandPortablePaths(QStringList &Strings, bool ValuesOnly);
// name=caption,program,parameters lines: the program item is converted.
void MakePortableToolPaths(QStringList &List);
void ExpandPortableToolPaths(QStringList &List);

QString GetDocumentRelativePath(const QString &FileName);
QString MapPathToURL(const QString &Path);

// --- Browsers, help and product pages -----------------------------------------

struct TBrowserPaths {
    QString IE, Firefox, Opera, Chrome, Edge;
};
TBrowserPaths DetectBrowserPaths(bool UseDefaultNames);
void SetIEFeatureKeys();

QString HTMLElementHelpURL(const QString &Tag);
QString CSSPropertyHelpURL(const QString &Name);
QString SassFunctionHelpURL(const QString &Name);
void OpenHTMLElementHelp(const QString &Tag);
void OpenCSSPropertyHelp(const QString &Name);
void OpenSassFunctionHelp(const QString &Name);
// A page of the program's online help ("css/dlgbox.htm"): its address under
// the help address of the product pages, opened in the browser.
QString HelpTopicURL(const QString &Page);
void OpenHelpTopic(const QString &Page);
// Looks Keyword up in the keyword index of the help (HelpFile, the shipped
// user guide when empty) and shows its topic, or the index when no topic
// has that keyword (ShowHelpKeyword); true when the keyword was found.
bool HtmlHelpKeyword(const QString &HelpFile, const QString &Keyword);

void LoadProductURLs();

} // namespace foundation
