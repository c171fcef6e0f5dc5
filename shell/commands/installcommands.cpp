/*
 * Calls the installer of each command group in turn, all of them on the same TDataActions, where
 * they register handlers by command name. Nothing is kept here; the groups that also work on the
 * main window receive it as a second argument. A new group of commands needs its call in this
 * list.
 */
#include "shell/commands/installcommands.h"

#include "shell/actions/dmActions.h"
#include "shell/actions/dmActions_handlers.h"
#include "shell/caret/caretfeatures.h"
#include "shell/clipboard/pnClipboard.h"
#include "shell/commands/commands.h"
#include "shell/commands/frmCustomize.h"
#include "shell/commands/frmShortcuts.h"
#include "shell/commands/optioncmds.h"
#include "shell/commands/viewcmds.h"
#include "shell/datamodule/settingsarchive.h"
#include "shell/layout/layoutcommands.h"
#include "shell/startup/documentsseam.h"
#include "shell/startup/markupseam.h"
#include "shell/startup/typingseam.h"
#include "shell/wizards/wizardcommands.h"

namespace shell {

void InstallCommandHandlers(TDataActions &Actions, TMirovel &Window)
{
    // In the order of the menus. The layout commands come after every
    // command the default popup menus name, which they fill.
    InstallFileCommands(Actions);
    InstallEditCommands(Actions);
    InstallSearchCommands(Actions);
    InstallDocumentWindowCommands(Actions);
    InstallMarkupCommands(Actions);
    InstallSpellingCommands(Actions);
    InstallCaretCommands(Actions);
    InstallClipboardCommands(Actions);
    InstallWindowCommands(Actions, Window);
    InstallLayoutCommands(Actions, Window);
    InstallWizardCommands(Actions, Window);
    InstallViewCommands(Actions);
    InstallOptionCommands(Actions);
    InstallCustomizeCommands(Actions);
    // Also fills the LoadKeyboardShortcuts hook if that is still empty, so the user's keys can be
    // applied through the hook only after this call.
    InstallShortcutCommands(Actions);
    InstallSettingsTransferCommands(Actions);
}

} // namespace shell
