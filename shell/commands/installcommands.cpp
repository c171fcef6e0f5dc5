#include "shell/commands/installcommands.h"

#include "shell/actions/dmActions.h"
#include "shell/commands/frmCustomize.h"
#include "shell/commands/frmShortcuts.h"
#include "shell/commands/optioncmds.h"
#include "shell/commands/viewcmds.h"

namespace shell {

void InstallCommandHandlers()
{
    TDataActions *actions = TDataActions::Instance();
    if (!actions)
        return;
    InstallViewCommands(*actions);
    InstallOptionCommands(*actions);
    InstallCustomizeCommands(*actions);
    InstallShortcutCommands(*actions);
}

} // namespace shell
