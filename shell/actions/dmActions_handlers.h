#pragma once

namespace shell {

class TDataActions;
class TMirovel;

// The commands of the main window itself: preferences, exit, the status bar,
// tab stepping, Open Folder, the bookmark menus and the help addresses.
void InstallWindowCommands(TDataActions &Actions, TMirovel &Window);

} // namespace shell
