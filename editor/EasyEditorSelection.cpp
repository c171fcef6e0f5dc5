/*
 * Works out selection geometry with free functions on a TRect and text points; no state is kept
 * between calls. ExtendSelection builds the rectangle from a caret move, taking as isEdge the kind
 * of answer IsSelectionEdge gives, and FollowBlockUpdate shifts single positions when the text
 * changes. SelectionRangeOfLine turns the rectangle into columns of one line. INT_MAX as a
 * coordinate means an open end, so the arithmetic here must neither change it nor produce it by
 * accident.
 */
#include "editor/EasyEditorSelection.h"

#include <algorithm>

namespace editor {

namespace {

// Strict reading order, line first and then column: (9, 1) comes before (2, 3), and a point is not
// before itself.
bool before(int x1, int y1, int x2, int y2)
{
    return y1 < y2 || (y1 == y2 && x1 < x2);
}

int addKeepingMax(int v, int delta)
{
    // An open end stays open whatever the edit did.
    if (v == INT_MAX)
        return v;
    // The sum is taken in 64 bits so it cannot overflow, then held to 0..INT_MAX - 1. The upper
    // limit keeps a large ordinary value from turning into the open-end marker.
    const long long r = (long long)v + delta;
    return int(std::clamp<long long>(r, 0, INT_MAX - 1));
}

} // namespace

bool IsSelectionEmpty(const TRect &r, TEasySelType type, bool reduceBlockSel)
{
    switch (type) {
    case TEasySelType::slNone:
        return true;
    case TEasySelType::slStream:
        return !before(r.Left, r.Top, r.Right, r.Bottom);
    case TEasySelType::slBlock:
        if (r.Bottom < r.Top || r.Right < r.Left)
            return true;
        return reduceBlockSel && r.Left == r.Right;
    }
    return true;
}

bool InsideStream(const TRect &r, int ch, int line)
{
    if (line < r.Top || line > r.Bottom)
        return false;
    // On a single line both columns bound the selection. On several lines Left applies only to the
    // first and Right only to the last, so Left may well be greater than Right.
    if (r.Top == r.Bottom)
        return ch >= r.Left && ch < r.Right;
    if (line == r.Top)
        return ch >= r.Left;
    if (line == r.Bottom)
        return ch < r.Right;
    return true;
}

TEasySelType AdjustSelType(TEasySelType requested, TEasyBlockSelMode mode, bool wordWrap)
{
    if (requested == TEasySelType::slNone)
        return requested;
    switch (mode) {
    case TEasyBlockSelMode::bsStream:
        return TEasySelType::slStream;
    case TEasyBlockSelMode::bsBlock:
        // Blocks are not available under word wrap. A block-only mode then has nothing to offer,
        // while bsBoth below falls back to a stream.
        return wordWrap ? TEasySelType::slNone : TEasySelType::slBlock;
    case TEasyBlockSelMode::ebsNone:
        return TEasySelType::slNone;
    case TEasyBlockSelMode::bsBoth:
        if (requested == TEasySelType::slBlock && wordWrap)
            return TEasySelType::slStream;
        return requested;
    }
    return requested;
}

void FollowBlockUpdate(int &x, int &y, const TEasyBlockUpdate &u)
{
    if (u.LineDelta != 0) {
        // Text ahead of the edit point does not move. A position exactly on the point is not
        // before it and goes on with the text that follows.
        if (before(x, y, u.Char, u.Line))
            return;
        if (u.LineDelta < 0 && u.CharDelta != INT_MAX) {
            // A position inside the removed text lands on the edit point rather than
            // on a line before it.
            const int endLine = u.Line - u.LineDelta;
            const int endChar = u.Char - u.CharDelta;
            if (y != INT_MAX && before(x, y, endChar, endLine)) {
                x = u.Char;
                y = u.Line;
                return;
            }
        }
        if ((y == u.Line && u.LineDelta >= 0) ||
            (u.LineDelta < 0 && y != INT_MAX && (long long)y + u.LineDelta == u.Line))
            x = addKeepingMax(x, u.CharDelta);
        y = addKeepingMax(y, u.LineDelta);
        return;
    }
    if (y != u.Line)
        return;
    // An insertion pushes a position on the edit point along; a removal leaves it there. Removing
    // 4 characters at column 3 moves column 9 to 5, and column 5 to 1, which is then raised to 3.
    if (u.CharDelta >= 0 ? x >= u.Char : x > u.Char) {
        x = addKeepingMax(x, u.CharDelta);
        // Characters removed after the edit point never move a position before it.
        if (u.CharDelta < 0 && x < u.Char)
            x = u.Char;
    }
}

bool SelectionRangeOfLine(const TRect &r, TEasySelType type, int line, bool reduceBlockSel,
                          int &fromCol, int &toCol)
{
    // Blocks skip this test because their corners may still be swapped here, which
    // IsSelectionEmpty would call empty; the block branch orders them itself.
    if (IsSelectionEmpty(r, type, reduceBlockSel) && type != TEasySelType::slBlock)
        return false;
    if (type == TEasySelType::slStream) {
        if (line < r.Top || line > r.Bottom)
            return false;
        fromCol = line == r.Top ? r.Left : 0;
        // A stream from (5, 2) to (3, 4) gives 5..INT_MAX, 0..INT_MAX and 0..3 on its three lines.
        // Ending at column 0 covers nothing of the last line, so that line returns false.
        toCol = line == r.Bottom ? r.Right : INT_MAX;
        return toCol > fromCol;
    }
    if (type == TEasySelType::slBlock) {
        const int top = std::min(r.Top, r.Bottom), bottom = std::max(r.Top, r.Bottom);
        if (line < top || line > bottom)
            return false;
        fromCol = std::min(r.Left, r.Right);
        toCol = std::max(r.Left, r.Right);
        // With Left and Right both 4 this yields 4..5, a single column; under reduceBlockSel it
        // stays 4..4 and the line counts as uncovered.
        if (!reduceBlockSel)
            ++toCol;
        return toCol > fromCol;
    }
    return false;
}

TRect ExtendSelection(const TRect &current, TEasySelType type, bool extend, bool isEdge,
                      QPoint oldPos, QPoint newPos, bool wordWrap)
{
    TRect r = current;
    if (extend && isEdge && type != TEasySelType::slNone) {
        if (type == TEasySelType::slBlock) {
            // The edge the caret stood on moves, separately for lines and columns. When both edges
            // coincide the old position cannot tell them apart, so the direction of the new one
            // decides.
            const bool moveBottom = r.Top == r.Bottom ? newPos.y() > r.Top : oldPos.y() > r.Top;
            (moveBottom ? r.Bottom : r.Top) = newPos.y();
            const bool moveRight = r.Left == r.Right ? newPos.x() > r.Left : oldPos.x() > r.Left;
            (moveRight ? r.Right : r.Left) = newPos.x();
        } else {
            // The corner the caret left is the one that follows it; a caret on the first
            // corner's column is taken as the first corner only on the first line.
            if (oldPos.x() == r.Left && oldPos.y() == r.Top) {
                r.Left = newPos.x();
                r.Top = newPos.y();
            } else {
                r.Right = newPos.x();
                r.Bottom = newPos.y();
            }
            // The caret crossed the fixed corner. Moving from the end of (2, 0)-(5, 0) to column 1
            // gives (2, 0)-(1, 0), which is turned into (1, 0)-(2, 0).
            const bool reversed =
                r.Bottom < r.Top || (r.Bottom == r.Top && r.Right < r.Left && !wordWrap);
            if (reversed) {
                std::swap(r.Left, r.Right);
                std::swap(r.Top, r.Bottom);
            }
        }
    } else {
        // Starts with both corners on oldPos, then moves the one on the side of newPos, so a
        // stream comes out in reading order.
        r = TRect{oldPos.x(), oldPos.y(), oldPos.x(), oldPos.y()};
        if (newPos.y() == oldPos.y()) {
            if (newPos.x() >= oldPos.x())
                r.Right = newPos.x();
            else
                r.Left = newPos.x();
        } else if (newPos.y() < oldPos.y()) {
            r.Left = newPos.x();
            r.Top = newPos.y();
        } else {
            r.Right = newPos.x();
            r.Bottom = newPos.y();
        }
    }
    // Reading order is not enough for a block: from (5, 2) to (8, 1) the code above leaves Left 8
    // and Right 5, which must be swapped to cover columns 5..8.
    if (type == TEasySelType::slBlock) {
        if (r.Left > r.Right)
            std::swap(r.Left, r.Right);
        if (r.Top > r.Bottom)
            std::swap(r.Top, r.Bottom);
    }
    return r;
}

bool IsSelectionEdge(const TRect &r, TEasySelType type, int ch, int line)
{
    switch (type) {
    case TEasySelType::slNone:
        return true;
    case TEasySelType::slStream:
        return (ch == r.Left && line == r.Top) || (ch == r.Right && line == r.Bottom);
    // A block has four corners where a stream has two, since the caret may stand at either column
    // of the first or last line.
    case TEasySelType::slBlock:
        return (line == r.Top || line == r.Bottom) && (ch == r.Left || ch == r.Right);
    }
    return true;
}

} // namespace editor
