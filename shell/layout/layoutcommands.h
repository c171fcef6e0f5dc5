#pragma once

// The commands of the window arrangement (tab groups, rows and columns,
// second views, panels, hide panels, toolbar lock, layouts, interface
// styles) and the main window's layout steps at creation, first showing,
// close and destruction.

namespace shell {

class TDataActions;
class TMirovel;

// The handlers of the arrangement commands, the interface style and layout
// lists of the View menu, and the default items of the editor and tab
// popup menus.
void InstallLayoutCommands(TDataActions &Actions, TMirovel &Window);

// The main window's layout steps (layout files, hidden panels, toolbar
// lock, interface style, panels of the loaded layout) and the crash
// recovery's layout loader. RemoveLayoutSteps takes them away again.
void InstallLayoutSteps();
void RemoveLayoutSteps();

} // namespace shell
