#pragma once

namespace shell {

class TDataActions;
class TMirovel;

// Gives the commands whose work exists today their handlers; the others
// stay disabled and say they are not available yet.
void InstallCommandHandlers(TDataActions &Actions, TMirovel &Window);

} // namespace shell
