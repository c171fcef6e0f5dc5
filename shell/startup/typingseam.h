#pragma once

// The shell's side of typing in a document: the auto-replace rules of the
// window environment, the main window's key-release lock, and the spelling
// commands (automatic spell check, add word, the spelling check of a document).

namespace shell {

class TDataActions;

void InstallTypingSeam();
void InstallSpellingCommands(TDataActions &Actions);

} // namespace shell
