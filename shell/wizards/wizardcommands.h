#pragma once

// The commands of the new-document wizards, the template picker, the small
// shell dialogs, the update check and Open from Web; and the main window's
// first-run wizard and notification steps.

#include <QString>
#include <QStringList>

namespace shell {

class TDataActions;
class TMirovel;

void InstallWizardCommands(TDataActions &Actions, TMirovel &Window);
// Compare With: the active document against a file the user picks, in the
// outside comparison program of the DiffPath option.
void CompareWithCommand(TMirovel *Window);
// The program and arguments of the comparison command DiffPath for two files:
// the command's own words, with "%file1" and "%file2" (any case) taken by
// the names.
QStringList ComparisonCommand(const QString &DiffPath, const QString &First, const QString &Second);
// Starts the comparison program of the DiffPath option on two files; a
// failure is told to the user.
void StartComparison(const QString &First, const QString &Second);
// Fills the Help menu's Web Links from the list.
void RefreshWebLinksMenu(TMirovel &Window);

void InstallWizardSteps();
void RemoveWizardSteps();

} // namespace shell
