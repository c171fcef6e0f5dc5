#pragma once

// The Options menu: editor options that apply to every open document at
// once (word wrap, URLs, hidden characters, spelling as you type, column
// selection, the minimap). The two folding modes are the documents' own.

namespace shell {

class TDataActions;

// Word wrap for every open document as the WordWrap option says; switching
// it on also lifts the wrap ban of a document with a very long line and
// brings each caret to the start of its line.
void ApplyWordWrapToAllDocuments();

void InstallOptionCommands(TDataActions &Actions);

} // namespace shell
