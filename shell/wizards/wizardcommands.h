#pragma once

// The commands of the new-document wizards, the template picker, the small
// shell dialogs, the update check and Open from Web; and the main window's
// first-run wizard and notification steps.

namespace shell {

class TDataActions;
class TMirovel;

void InstallWizardCommands(TDataActions &Actions, TMirovel &Window);
// Compare With: the active document against a file the user picks, in the
// outside comparison program of the DiffPath option.
void CompareWithCommand(TMirovel *Window);
// Fills the Help menu's Web Links from the list.
void RefreshWebLinksMenu(TMirovel &Window);

void InstallWizardSteps();
void RemoveWizardSteps();

} // namespace shell
