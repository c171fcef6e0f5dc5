#pragma once

// Accepted agent writes go into the program's document windows: an open
// document takes the new text as one undoable change and is saved; a file
// that is not open is opened first; a new file becomes a document saved
// under its name.

#include "agents/writes/filewrites.h"

namespace documents {
class TChildForm;
}
namespace editor {
class TCustomEasyEdit;
}

namespace agents {

std::shared_ptr<TAgentDocuments> MakeDocumentWindows();

// A document's text as saving it would write it now, with the line breaks
// of the program's file format option: the editor keeps an empty last line
// after a final line break, which is no line of the file.
QString DocumentFileText(const documents::TChildForm &Form);
// The other way: the text a document takes to read as FileText, every line
// (the empty one after a final line break too) followed by CR LF.
QString EditorTextOfFile(const QString &FileText);
// Scrolls the view so that the 0-based Line stands in its middle; nothing
// while the view shows no lines.
void CenterEditorOnLine(editor::TCustomEasyEdit &Editor, int Line);

} // namespace agents
