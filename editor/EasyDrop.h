#pragma once

// Drops from the program's own file lists (the file explorer) mean markup,
// not their text: a higher subsystem installs the handler, which inserts at
// the caret the drop has already moved and returns true when it took the drop.

#include <functional>

class QMimeData;

namespace editor {

class TCustomEasyEdit;

using TForeignDropHandler = std::function<bool(TCustomEasyEdit *Editor, const QMimeData *Data)>;
TForeignDropHandler &ForeignDropHandler();

} // namespace editor
