#pragma once

// The user's working environment besides the program options: recent files
// and folders, external tools, browsers, folder mappings, file-dialog
// filters, web links, the URL history and the auto-replace list, and the
// lists the menus read from the program's data files. Loaded while the main
// window is created, saved when it closes.
//
// Some of these lists live with the code that uses them and are only filled
// and saved here: the recent files and folders (the document windows' Reopen
// and Open From lists), the HTML and CSS specification names, the folder
// mappings and the dialog filters (the option routines' lists).

#include <QSet>
#include <QString>
#include <QStringList>

namespace shell {

struct TWindowEnvironment {
    QStringList NewDocTypes;      // the sections of "%types" in data/newdoc.ini
    QStringList NewDocCaptions;   // their "Description" (default "Document")
    QStringList DoctypeList;      // name=declaration ("\n" stands for a line break)
    QStringList EncodingList;     // name=charset
    QStringList CommonStylesList; // name=property:value
    QStringList AutoReplaceList;  // escaped name=value
    QStringList ToolsList;        // id=caption,program,parameters
    QStringList BrowsersList;     // name=command
    QStringList CssPreviewFiles;
    QStringList UrlHistory;
    QStringList WebLinks; // caption=URL
    QStringList Layouts;  // the saved layouts, by name
    // The filters of the open and save dialogs ("name|masks|...").
    QString OpenDialogFilter;
    QString SaveDialogFilter;
    // Lists that could not be read: they are not written back, so a list
    // that failed to load is never replaced by an empty one.
    QSet<QString> FailedLists;
};
TWindowEnvironment &Environment();

// Registry keys, below the program's key.
namespace envkeys {
inline const QString RecentFiles = QStringLiteral("MRU\\Files");
inline const QString RecentFolders = QStringLiteral("MRU\\Folders");
inline const QString FolderMappings = QStringLiteral("Tools\\Folder Mappings");
inline const QString AutoReplace = QStringLiteral("Editor\\Auto Replace");
inline const QString Tools = QStringLiteral("Tools\\Programs");
inline const QString Browsers = QStringLiteral("Tools\\Browsers");
inline const QString OpenDialogTypes = QStringLiteral("Files\\Open Dialog Types");
inline const QString SaveDialogTypes = QStringLiteral("Files\\Save Dialog Types");
inline const QString CssPreview = QStringLiteral("Tools\\CSS Preview");
inline const QString Urls = QStringLiteral("MRU\\URLs");
inline const QString WebLinks = QStringLiteral("Web Links");
} // namespace envkeys

// The auto-replace list's file in the settings folder.
QString AutoReplaceFileName();
// The URL history keeps this many entries when it is saved.
inline constexpr int kUrlHistoryMax = 20;
// The tool a first start offers: a terminal in the document's folder.
extern const QString kDefaultToolEntry;
// The folder mapping a first start offers.
extern const QString kDefaultFolderMapping;

// Builds every list and gives them to the menus; creates the clipboard
// history. A list that cannot be read is left empty (or at its default) and
// the others still load.
void LoadEnvironment();
// Writes every list back (each on its own: one that fails leaves the others
// written), then the program options. Returns what could not be written,
// one line each ("options: <why>"); empty when everything was saved.
QStringList SaveEnvironment();
// Whether the last SaveEnvironment left something unsaved.
bool SettingsSaveFailed();
// The message that tells the user which settings were not saved.
QString SettingsNotSavedText(const QStringList &Failures);
// Frees the lists and the clipboard history with the main window.
void FreeEnvironment();

} // namespace shell
