#pragma once

// Hidden-line folding of a document window's editor: switching the mode on
// and off, discarding open folds, building folds from the document's blocks,
// and the five strings that describe the folds of a file in memory.ini.

#include <QString>

namespace editor {
class TCustomEasyEdit;
}

namespace documents {

// The folds of a document as five comma-separated lists of 0-based lines.
struct TFoldState {
    QString IncCollapse;  // the header before every rise of the hidden level
    QString DecCollapse;  // the last line before every fall (the last line, once
                          // per level, when the text ends inside a fold)
    QString sVisible;     // lines where the in-fold mark toggles
    QString sLineVisible; // lines where the shown state toggles
    QString sExpanded;    // headers of open folds
    bool operator==(const TFoldState &) const = default;
};

// Switches the editor's hidden-lines mode; enabling opens every fold, and
// without KeepRegions builds the block folds again.
void SetHiddenLineFolding(editor::TCustomEasyEdit &Editor, bool Enable, bool KeepRegions);

// Discards every open fold and keeps closed ones with their hidden lines; a
// hidden line that follows no closed header is shown again.
void RemoveOpenFolds(editor::TCustomEasyEdit &Editor);

// Builds the folds of the document's blocks (braces, and block elements of
// markup) again, keeping the open or closed state of every header that still
// starts a fold; new folds start open. Documents of more than 50,000 lines are
// left without block folds rather than scanned whole.
void RebuildWordFolds(editor::TCustomEasyEdit &Editor);

// Discards open folds, then describes the rest.
TFoldState SaveFoldState(editor::TCustomEasyEdit &Editor);
// Restores folds from the five lists. Entries out of order or beyond the text
// are passed over.
void LoadFoldState(editor::TCustomEasyEdit &Editor, const TFoldState &State);

} // namespace documents
