#pragma once

// Every menu command of the shell gets its handler here, once, when the main
// window has its menus. The subsystems above the shell install their own
// commands through their hooks afterwards.

namespace shell {

class TDataActions;
class TMirovel;

void InstallCommandHandlers(TDataActions &Actions, TMirovel &Window);

} // namespace shell
