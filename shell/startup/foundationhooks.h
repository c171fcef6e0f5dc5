#pragma once

// What the foundation asks of the shell at start-up: dialogs for its
// messages and questions, the document window list, the splash screen.

namespace shell {

void InstallFoundationHooks();
// Back to the foundation's defaults once the main window is gone.
void RemoveFoundationHooks();

} // namespace shell
