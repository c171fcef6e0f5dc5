#pragma once

// Where the code tools meet the shell: the hidden tool page is made with the
// main window, and the commands that run the tools get their work.

namespace webtools {

// Sets the shell's code-tool hooks. Called before the shell starts.
void InstallCodeTools();
// The tool commands, once the main window and the commands exist.
void InstallCodeToolCommands();
// The tool commands on the active document.
void FormatCSSCode();
void CompressCSSCode();
// CSScomb with the minifying (0) or the formatting configuration (2).
void RunCSSCombCommand(int Kind);
void FormatHTMLCode();
void MinifyJavaScriptCode();
// The default Tidy task on the active document; without one, the offer to
// set it.
void ExecuteTidyTask();
// The CSE validator command says why it is disabled while no library is set.
void UpdateCseCommand();
// The validator settings' fields in Preferences.
void InstallPreferenceFields();

} // namespace webtools
