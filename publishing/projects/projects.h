#pragma once

// The project store: named local folder trees the user works in, kept in
// "projects.ini" in the user data folder, and the one current project the
// whole program reads. SetCurrentProject is the only writer of the current
// project; everything that needs fresh values calls ReadProject on
// CurrentProjectName().
//
// Main thread only.

#include "foundation/proclib.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace publishing {

struct TProjectFolder {
    bool Loaded = false;
    QString RootFolder; // absolute, no trailing separator
    QString FileTypes;  // ";"-separated masks
    foundation::TStringArray ExcludeFilters;
    QString FtpFolder; // "FTP::" + site + "\" + folder + "|", empty when none
    QString LastFolder;
    foundation::TStringArray LibraryPaths;
    QString ProjectContext; // real line breaks
    QString AssetsBrowseDir;
};

// The data files, all in the user data folder.
QString ProjectsFileName();
QString ProjectColorsFileName();
QString PublishFileName();
QString ProjectUploadFileName();

void ListProjectNames(QStringList &Strings);
QStringList ProjectNames();
bool ReadProject(const QString &Name, TProjectFolder &Project);
bool ProjectExists(const QString &Name);
// Values exactly as given: the caller has encoded them already.
void WriteProject(const QString &Name, const QString &RootFolder, const QString &FileTypes,
                  const QString &ExcludeFilters, const QString &FtpFolder,
                  const QString &LibraryPaths, const QString &ProjectContext, bool Temporary);
// What "Project Properties" writes for an existing project: every key but
// LastFolder (and Temporary unless given), values already encoded.
void UpdateProject(const QString &Name, const QString &RootFolder, const QString &FileTypes,
                   const QString &ExcludeFilters, const QString &FtpFolder,
                   const QString &LibraryPaths, const QString &ProjectContext,
                   std::optional<bool> Temporary = std::nullopt);
void WriteProjectRecord(const QString &Name, const TProjectFolder &Project);
void SaveProjectBrowseFolder(const QString &Name, const QString &Folder);
void DeleteProject(const QString &Name);
// Moves the section in place (and the symbol index's library file along).
void RenameProject(const QString &OldName, const QString &NewName);

void SetCurrentProject(const QString &Name);
QString CurrentProjectName();
// The record as SetCurrentProject read it. The program reads none of it:
// every user of project data calls ReadProject on CurrentProjectName(), so
// edits made since the selection count.
const TProjectFolder &CurrentProject();
// Taken by the main window's project box, which selects and clears it.
QString &LastCreatedProjectName();
void GetCurrentProjectFtpFolder(QString &Folder);

void LoadProjectColors(const QString &Name, QString &Colors);
void ScanProjectColors(const QString &Name, bool &Cancelled, QString &Colors);

// The stored forms of the list values.
QString JoinProjectList(const foundation::TStringArray &Items);
foundation::TStringArray SplitProjectList(const QString &Value);
QString EncodeProjectContext(const QString &Text);
QString DecodeProjectContext(const QString &Value);

// Whether Path lies under Root (the root itself is not "under" it). Paths
// compare as the file system does, with letter case.
bool IsBelowFolder(const QString &Path, const QString &Root);
// Path relative to Root with "/" separators; empty when it is not below it.
QString RelativeToRoot(const QString &Path, const QString &Root);

// Program-wide wiring: the language's current-project hook, the shell's
// project services and the explorer's project reader.
void InstallProjectStore();

} // namespace publishing
