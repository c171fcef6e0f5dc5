#pragma once

// Where the plug-ins meet the rest of the program: the shell loads them
// while its main window is made, installs waiting packages once it shows,
// tells them "ready" and "exit", and frees them with the window; the
// document windows, the editor input and completion fire their signals.
// Installed before the shell starts.

namespace extensibility {

void InstallExtensibility();
// Every hook back to empty (tests, and the end of the run).
void RemoveExtensibility();

} // namespace extensibility
