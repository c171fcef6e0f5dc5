#pragma once

// The macro commands: record, run the current macro, save it under a name,
// and the macro manager; plus the program's current macro they share.

#include "editor/EasyUndo.h"

namespace shell {
class TDataActions;
}
namespace documents {
class TChildForm;
}

namespace extensibility {

// The macro Run Current Macro plays and Save Macro stores.
editor::TEasyUndoList &RecordedMacro();
// The window being recorded in; null when none (or when it was closed).
documents::TChildForm *CurrMacroWindow();
// A save of the recorded window happened during the recording.
extern bool MacroSavedWhileRecording;

void RecordMacro();
void RunCurrentMacro();
void SaveMacro();
void ManageMacros();

void InstallMacroCommands(shell::TDataActions &Actions);
// Back to no recording and an empty current macro (tests).
void ResetMacroCommands();

} // namespace extensibility
