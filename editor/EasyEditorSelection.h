#pragma once
// The rules of the editor's selection rectangle, kept apart from the control so that
// they can be reasoned about (and tested) on their own: when a selection is empty, what
// lies inside it, how a caret move extends it, and how positions follow text edits.
//
// A selection is a TRect of two text points: Left/Top the first corner (character,
// line), Right/Bottom the second. A stream runs from the first to the second corner
// (exclusive); a block covers columns Left..Right over lines Top..Bottom.

#include "editor/EasyEditSource.h"
#include "editor/EasyEditorTypes.h"
#include "editor/EasyUtils.h"

#include <QPoint>

#include <climits>

namespace editor {

// What the source reports after a text operation: the caret before it, the shift of the
// text after that point on its line (visual columns), and the lines added (negative:
// removed).
struct TEasyBlockUpdate {
    int Char = 0;
    int Line = 0;
    int CharDelta = 0;
    int LineDelta = 0;
};

// A stream is empty unless its second corner comes after the first; a block when its
// last line or right column is before the first. A block of zero width is a valid
// column selection unless reduceBlockSel.
bool IsSelectionEmpty(const TRect &r, TEasySelType type, bool reduceBlockSel);

// Whether (ch, line) lies in a stream selection.
bool InsideStream(const TRect &r, int ch, int line);

// The selection type a request turns into under the allowed modes.
TEasySelType AdjustSelType(TEasySelType requested, TEasyBlockSelMode mode, bool wordWrap);

// Moves one stored position after a text operation (MaxInt coordinates stay).
void FollowBlockUpdate(int &x, int &y, const TEasyBlockUpdate &u);

// The columns of a line a selection covers, toCol exclusive (INT_MAX: to the row end).
// For a block the right column counts unless reduceBlockSel.
bool SelectionRangeOfLine(const TRect &r, TEasySelType type, int line, bool reduceBlockSel,
                          int &fromCol, int &toCol);

// The rectangle after a caret move from oldPos to newPos: extended when extend is set and
// oldPos is a corner of the selection (isEdge), else a new selection anchored at oldPos.
// Blocks come back normalised; streams with swapped corners are reordered.
TRect ExtendSelection(const TRect &current, TEasySelType type, bool extend, bool isEdge,
                      QPoint oldPos, QPoint newPos, bool wordWrap);

// Whether (ch, line) is a corner of the selection; true when there is none.
bool IsSelectionEdge(const TRect &r, TEasySelType type, int ch, int line);

} // namespace editor
