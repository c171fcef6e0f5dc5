#pragma once

// Where the shell and the document windows meet: the documents keep their
// window list in the shell's manager and dock into the main window's
// document area; the shell opens, saves and closes documents through them.

namespace shell {

class TDataActions;

// Before the main window is created.
void InstallDocumentsSeam();
// The commands that need nothing but the document windows (one of the
// command installers of InstallCommandHandlers).
void InstallDocumentWindowCommands(TDataActions &Actions);
// After the main window is gone.
void RemoveDocumentsSeam();

} // namespace shell
