#pragma once

// The shell's side of typing in a document: the auto-replace rules of the
// window environment, the main window's key-release lock, and the spelling
// commands (automatic spell check, add word, the spelling check of a document).
// The editor's right click and menu key show the main window's editor popup,
// whose spelling items come from here.

namespace shell {

class TDataActions;

void InstallTypingSeam();
void RemoveTypingSeam();
void InstallSpellingCommands(TDataActions &Actions);

} // namespace shell
