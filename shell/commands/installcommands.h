#pragma once

// The menu commands of the program's own areas, installed once the main
// window has its menus. One call per area, in the order of the menus.

namespace shell {

void InstallCommandHandlers();

} // namespace shell
