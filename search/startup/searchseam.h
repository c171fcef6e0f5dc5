#pragma once

// Where search meets the shell: the Find window, the docked find bar and
// the Output panel take their places in the main window, and the search
// commands get their work. Installed before the shell starts.

class QWidget;

namespace search {

class TfmFindFlat;

// Sets the shell's search hooks; the rest happens when the shell creates
// the find dialogs after its main window.
void InstallSearch();
// The commands and panels, once the main window and the commands exist.
void InstallSearchCommands();

// The Find and Replace commands: Mode 0 find, 1 replace.
void FindReplace(int Mode, bool KeepSearchText = false);
// Find Next and Find Previous from the caret, wrapping when FindWrap is on.
bool FindNextFromCaret(bool Backward);
// Quick find: the selection or the word at the caret, searched at once.
void QuickFind(bool Backward);

// The Find in Files and Replace in Files commands: Replace picks the mode.
void FindInFiles(bool Replace, bool KeepSearchText = false);
// The Project ToDo command: the to-do search over the current project.
void ProjectToDo();

// The Output panel in the Messages panel, made on first use.
void ShowOutputPanel(bool BringToFront);
// The docked find bar in the Search panel, made on first use.
TfmFindFlat *ShowFindPanel(bool KeepSearchText);
TfmFindFlat *FindFlat();
void CloseSearchPanel();

} // namespace search
