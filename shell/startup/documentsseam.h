#pragma once

// Where the shell and the document windows meet: the documents keep their
// window list in the shell's manager and dock into the main window's
// document area; the shell opens, saves and closes documents through them.

namespace shell {

// Before the main window is created.
void InstallDocumentsSeam();
// Once the command module exists: the document commands get their work.
void InstallDocumentCommands();
// After the main window is gone.
void RemoveDocumentsSeam();

} // namespace shell
