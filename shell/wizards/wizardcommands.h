#pragma once

// The commands of the new-document wizards, the template picker, the small
// shell dialogs, the update check and Open from Web; and the main window's
// first-run wizard and notification steps.

#include <QString>
#include <QStringList>

#include <functional>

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
// Before a comparison the document must be saved as it is: asks to save it
// when File is not a file yet, or when the document changed since its last
// save, and saves it through Save. File then holds the saved name (Saved
// gives it after a save). False when the user declines or nothing was saved.
bool SaveForComparison(QString &File, bool Modified, const std::function<void()> &Save,
                       const std::function<QString()> &Saved);
// Fills the Help menu's Web Links from the list.
void RefreshWebLinksMenu(TMirovel &Window);

void InstallWizardSteps();
void RemoveWizardSteps();

} // namespace shell
