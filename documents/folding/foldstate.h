#pragma once

// Hidden-line folding of a document window's editor. Two modes sit on the
// editor's hidden-lines mode: selection folding (a finished multi-line
// selection becomes an open fold) and word folding (folds built from the
// opening and closing words the edit source collects while it parses). This
// unit switches the mode, makes, discards and rebuilds folds, and describes
// them as the five strings memory.ini keeps per file.
//
// Folds live in the line store of the edit source, so every view of a
// document shows the same folds, and the store moves them with inserted and
// deleted lines; word folds are rebuilt from the collapse words after edits.

#include "editor/EasyClasses.h"
#include "editor/EasyStrings.h"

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

// The open or closed state of the fold headers, by line, kept across one
// rebuild of the word folds.
struct TCollapsedInfo {
    editor::TEasyItemStates State = 0; // istCollapsed or istExpanded
    int Line = 0;
};

class TCollapsedList : public editor::TEasySortedList<TCollapsedInfo, int> {
public:
    void AddItem(int Line, editor::TEasyItemStates State);
    // The state remembered for a line; 0 when none.
    editor::TEasyItemStates StateOf(int Line) const;

protected:
    int Compare(const TCollapsedInfo &A, const TCollapsedInfo &B) const override
    {
        return A.Line - B.Line;
    }
    int CompareByKey(const TCollapsedInfo &A, const int &Key) const override
    {
        return A.Line - Key;
    }
};

// Switches the editor's hidden-lines mode; enabling opens every fold of the
// editor's own, and without KeepRegions builds the word folds.
void SetHiddenLineFolding(editor::TCustomEasyEdit &Editor, bool Enable, bool KeepRegions);

// Selection folding. All of them do nothing while the hidden-lines mode is off.
// With DiscardOpenFirst the open folds go first; a selection over several lines
// then becomes an open fold.
void UpdateSelectionFold(editor::TCustomEasyEdit &Editor, bool DiscardOpenFirst);
// The selected lines become an open fold headed by the first of them, unless
// that line heads a fold already.
void AddSelectionFold(editor::TCustomEasyEdit &Editor);
// Discards every open fold and keeps closed ones with their hidden lines; a
// hidden line that follows no closed header is shown again.
void RemoveOpenFolds(editor::TCustomEasyEdit &Editor);
// A one-line selection on a closed header is widened over its hidden lines, so
// that dragging the header drags the fold.
void ExtendSelectionOverFold(editor::TCustomEasyEdit &Editor, int Line);

// Word folding: recomputes the folds from the collapse words of the edit
// source, keeping the open or closed state of every header that still heads a
// region; new folds start open. A line whose words balance starts no fold.
void RebuildWordFolds(editor::TCustomEasyEdit &Editor);

// Discards open folds, then describes the rest.
TFoldState SaveFoldState(editor::TCustomEasyEdit &Editor);
// Restores folds from the five lists. Entries out of order or beyond the text
// are passed over.
void LoadFoldState(editor::TCustomEasyEdit &Editor, const TFoldState &State);

} // namespace documents
