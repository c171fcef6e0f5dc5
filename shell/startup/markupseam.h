#pragma once

// The markup commands of the command set that work through the document
// windows' HTML procedures and tag commands, and the command states the
// active document sets (ManageActns).

namespace shell {

class TDataActions;

void InstallMarkupCommands(TDataActions &Actions);
// Applies the active document's command states to the actions and to the
// main window's menus and boxes of the same names; nothing without one.
void ManageActns(bool FullCheck);

} // namespace shell
