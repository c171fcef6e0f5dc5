#pragma once

// Accepted agent writes go into the program's document windows: an open
// document takes the new text as one undoable change and is saved; a file
// that is not open is opened first; a new file becomes a document saved
// under its name.

#include "agents/writes/filewrites.h"

namespace agents {

std::shared_ptr<TAgentDocuments> MakeDocumentWindows();

} // namespace agents
