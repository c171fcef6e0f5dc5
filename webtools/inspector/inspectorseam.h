#pragma once

// Where the inspector meets the shell: the Inspector panel gets its form, the
// caret-context features reload it, a document switch empties it. Installed
// before the shell starts; the panel's command comes with the main window.

namespace webtools {

void InstallInspector();
// The panel's content and command, once the commands exist.
void InstallInspectorCommands();

} // namespace webtools
