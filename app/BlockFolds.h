#pragma once

namespace editor {
class TCustomEasyEdit;
}

// Marks the blocks of a freshly opened document as folds, all open: rule bodies and
// script blocks between braces, and block-level HTML elements. The document windows will
// build folds from the highlighter's collapse words and keep them in step with edits;
// until then the launcher builds them once, when a file is opened.
void BuildBlockFolds(editor::TCustomEasyEdit &view);
