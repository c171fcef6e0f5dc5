#pragma once

// Open Folder: a folder chosen by the user becomes the current project for
// the session, named after the folder, with every file type and no
// exclusions. Go to anything lists its files and the symbol
// index scans it. The project manager, once it exists, keeps such projects
// in its own list; until then the folder is held here and answers for the
// current project whenever no other project is current.

#include <QString>

namespace shell {

// The folder's last component ("Site" for /home/me/Site/); when a project
// the user made has that name, the first free "Site (2)", "Site (3)" ...
QString OpenFolderProjectName(const QString &Folder);
// Makes Folder the current project and asks the index to scan it. False
// (and nothing changed) when it is not a folder. The folder is remembered
// (a temporary project in the project list, and the selected project) for
// the next run.
bool OpenFolderAsProject(const QString &Folder);
// At start: the folder the last run had open, when it was the selected
// project and still exists. True when it was opened.
bool ReopenRememberedFolder();
// The open folder; empty when none.
QString OpenedFolder();
// Forgets the folder (tests).
void CloseOpenedFolder();

// The command: asks for the folder, starting at the active document's.
void OpenFolderCommand();

} // namespace shell
