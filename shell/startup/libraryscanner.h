#pragma once

// The symbol-index scanner's life in the program: created before the
// program's folders are set up (so "-loglibrary" reaches it), aborted by the
// main window's close through the language hook, freed at the end.

namespace shell {

void InstallLibraryScanner();
void RemoveLibraryScanner();

} // namespace shell
