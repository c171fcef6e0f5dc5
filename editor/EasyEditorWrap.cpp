// Word wrap: the rows a view shows for its lines, their upkeep as text and size change,
// and the conversions between text points and display rows.

#include "editor/EasyEditor.h"

#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace editor {

// ---------------------------------------------------------------------------
// Rows

int TCustomEasyEdit::WrapWidth() const
{
    if (FOptions.has(TEasyEditorOption::eoBreakWordsAtMargin))
        return std::max(FMargin->Position(), 1) * std::max(1, FPainter->GetDefaultCharWidth());
    return 0;
}

int TCustomEasyEdit::wrapColumns()
{
    const int w = WrapWidth();
    FPainter->InitWordWrap(w > 0 ? w : wrapAreaWidth()); // EasyEditorPages.cpp
    return std::max(1, FPainter->GetWrapLenForLine(0));
}

void TCustomEasyEdit::FindWrapPos(int line, const QString &text, int &pos)
{
    const int len = int(text.size());
    const int n = std::max(1, FPainter->GetWrapLenForLine(line));
    if (len - pos + 1 <= n) {
        pos = INT_MAX;
        return;
    }
    const TCharSet &delims = EditSource()->Delimiters();
    int k = pos + n - 1;
    for (int i = k; i >= pos; --i) {
        const QChar c = text[i - 1];
        if (delims.Contains(c)) {
            k = i;
            break;
        }
        // An object starts the next row rather than being cut from its text.
        if (i > pos && c.unicode() == 1) {
            k = i - 1;
            break;
        }
    }
    pos = k + 1;
    if (pos > len)
        pos = INT_MAX;
}

void TCustomEasyEdit::AddWrapItem(int line, int startChar, int endChar)
{
    TEasyWrapRow row;
    row.Line = line;
    row.StartChar = startChar;
    row.EndChar = endChar;
    const TCustomEasyEditSource *s = EditSource();
    row.Hidden = (s->Options() & srAllowHiddenLines) && !s->Strings().GetLineVisible(line);
    if (row.Hidden)
        FWrapList.SetAnyLineHidden(true);
    FWrapList.Add(row);
}

bool TCustomEasyEdit::RebuildWrap(int fromLine, int toLine, bool notify)
{
    const int count = LineCount();
    if (fromLine < 0 || (fromLine >= count && !(fromLine == 0 && count == 0)))
        return false;
    fromLine = std::min(fromLine, FWrapLine + 1);
    const bool variable = HasVariableMetrics();
    if (!FWordWrap && !variable) {
        FWrapList.ClearList();
        FWrapLine = -1;
        FInWordWrapUpdate = true;
        AfterRewrap(false);
        FInWordWrapUpdate = false;
        return false;
    }
    // Rows depend on the colours only where styles change the text's widths.
    if (Parser() && variable)
        EditSource()->ParseTo(std::min(toLine, count - 1));
    FInWordWrapUpdate = true;
    const int before = FWrapList.Count();
    const bool toEnd = toLine >= count - 1;
    if (fromLine == 0 && toEnd)
        FWrapList.ClearList();
    else
        FWrapList.ClearLines(fromLine, toEnd ? INT_MAX : toLine);
    FWrapBandsUsed = wrapBands(); // EasyEditorPages.cpp
    const bool banded = FWrapBandsUsed.size() > 1;
    FWrapWidthUsed = banded ? -2 : FWrapBandsUsed.front().Columns;
    const int last = std::min(toLine, count - 1);
    if (toEnd)
        FWrapLine = fromLine - 1; // the rows from fromLine on are gone
    // With bands, each row wraps at the width of the page it falls on: the shown rows
    // before it say which.
    int visible = 0, band = -1;
    if (banded) {
        const int at = FWrapList.FirstRowOf(fromLine);
        visible = at - FWrapList.HiddenBefore(at);
    }
    auto useBand = [&] {
        if (!banded)
            return;
        int v = visible, b = 0;
        while (b + 1 < int(FWrapBandsUsed.size()) && v >= FWrapBandsUsed[size_t(b)].Rows) {
            v -= FWrapBandsUsed[size_t(b)].Rows;
            ++b;
        }
        if (b != band) {
            band = b;
            FPainter->InitWordWrap(FWrapBandsUsed[size_t(b)].Columns *
                                   std::max(1, FPainter->GetDefaultCharWidth()));
        }
    };
    const TCustomEasyEditSource *source = EditSource();
    const bool foldable = source->Options() & srAllowHiddenLines;
    // Guards a runaway rebuild; a row always takes at least one character, so this is
    // far above anything a real document produces.
    const long long rowLimit = 5LL * count + 256;
    long long rows = 0;
    for (int line = fromLine; line <= last; ++line) {
        const QString text = variable ? EditSource()->Strings()[line] : PaintLineText(line);
        LineWrapped(line);
        const int len = int(text.size());
        const bool shown = !foldable || source->Strings().GetLineVisible(line);
        if (FWordWrap && len > 0) {
            int pos = 1;
            while (pos <= len) {
                const int start = pos;
                useBand();
                FindWrapPos(line, text, pos);
                if (pos != INT_MAX && pos <= start)
                    pos = start + 1 > len ? INT_MAX : start + 1;
                AddWrapItem(line, start - 1, pos == INT_MAX ? INT_MAX : pos - 1);
                ++rows;
                visible += shown ? 1 : 0;
            }
        } else {
            AddWrapItem(line, 0, INT_MAX);
            ++rows;
            visible += shown ? 1 : 0;
        }
        FWrapLine = std::max(FWrapLine, line);
        if (toEnd && rows > rowLimit)
            break;
    }
    if (banded)
        FPainter->InitWordWrap(FWrapBandsUsed.front().Columns *
                               std::max(1, FPainter->GetDefaultCharWidth()));
    if (toEnd && FWrapLine > count - 1)
        FWrapLine = count - 1;
    FInWordWrapUpdate = false;
    // With bands, rows that came or went move the rows after them to other pages:
    // those are wrapped again at their new pages' widths.
    if (banded && !toEnd && last < count - 1 && FWrapList.Count() != before)
        RebuildWrap(last + 1, INT_MAX, false);
    const bool changed = !(fromLine == toLine && FWrapList.Count() == before);
    if (notify)
        AfterRewrap(fromLine == 0 && toLine == INT_MAX);
    return changed;
}

void TCustomEasyEdit::WrapCallback(TEasyWrapList *WrapList, int FromLine, int ToLine)
{
    // Asked from inside a rebuild, the rows are being made already.
    if (WrapList != &FWrapList || FInWordWrapUpdate || (!FWordWrap && !HasVariableMetrics()))
        return;
    if (FromLine >= 0 && FromLine < LineCount())
        RebuildWrap(FromLine, ToLine, false);
}

bool TCustomEasyEdit::rewrapLineFrom(int line, int column)
{
    if (column < 0 || column == INT_MAX || line > FWrapLine || HasVariableMetrics())
        return false;
    const int first = FWrapList.FirstRowOf(line);
    if (first >= FWrapList.Count() || FWrapList[first].Line != line)
        return false;
    // Short lines are rewrapped whole; it costs nothing and keeps one path.
    int r = first;
    while (r + 1 < FWrapList.Count() && FWrapList[r + 1].Line == line &&
           FWrapList[r + 1].StartChar <= column)
        ++r;
    if (r - first < 4 || wrapColumns() != FWrapWidthUsed)
        return false;
    // A row's break is decided by the text up to one row length past its start, so
    // the row before the edited one may now break elsewhere; the rows before that one
    // end before anything that changed.
    const int start = r - 1;
    int end = r + 1;
    while (end < FWrapList.Count() && FWrapList[end].Line == line)
        ++end;
    const int oldRows = end - start;
    const int startChar = FWrapList[start].StartChar;
    const QString text = PaintLineText(line);
    const int len = int(text.size());
    if (len <= startChar)
        return false;
    if (Parser())
        EditSource()->ParseTo(line);
    // When the edit is known exactly (in-place edits of this line only, and columns are
    // characters), the rows meet the old ones again once a row starts past the changed
    // text where an old row started: from there on the old rows stand, moved along.
    int recLine = -1;
    const TEasyLineEdit ed = EditSource()->Strings().EditRecord(recLine);
    const bool canMeet = recLine == line && ed.Valid && !EditSource()->NeedTabs();
    const int changedEnd = canMeet ? ed.OldEnd + ed.Delta : INT_MAX;
    std::vector<std::pair<int, int>> fresh;
    int meet = end; // the first old row that stands
    int j = start + 1;
    int pos = startChar + 1;
    while (pos <= len) {
        const int from = pos;
        if (canMeet && from - 1 > startChar && from - 1 >= changedEnd) {
            while (j < end && FWrapList[j].StartChar + ed.Delta < from - 1)
                ++j;
            if (j < end && FWrapList[j].StartChar + ed.Delta == from - 1) {
                meet = j;
                break;
            }
        }
        FindWrapPos(line, text, pos);
        if (pos != INT_MAX && pos <= from)
            pos = from + 1 > len ? INT_MAX : from + 1;
        fresh.emplace_back(from - 1, pos == INT_MAX ? INT_MAX : pos - 1);
    }
    FInWordWrapUpdate = true;
    for (int k = meet; k < end && ed.Delta != 0; ++k) {
        const TEasyWrapRow &w = FWrapList[k];
        FWrapList.SetRowRange(k, w.StartChar + ed.Delta,
                              w.EndChar == INT_MAX ? INT_MAX : w.EndChar + ed.Delta);
    }
    FWrapList.ClearRows(start, meet);
    for (const auto &[a, b] : fresh)
        AddWrapItem(line, a, b);
    const int rows = int(fresh.size()) + (end - meet);
    FInWordWrapUpdate = false;
    if (rows != oldRows)
        updateScrollBars();
    return true;
}

void TCustomEasyEdit::AfterRewrap(bool whole)
{
    if (whole) {
        pagesFollowEdit(0); // EasyEditorPages.cpp: the pages take the new rows
        EditSource()->Strings().SynchronizeHiddenLinesWithWrapList(FWordWrap ? &FWrapList
                                                                             : nullptr);
        invalidateAll();
    }
    updateScrollBars();
}

void TCustomEasyEdit::GetWrapLines(QStringList &rows)
{
    rows.clear();
    const int count = LineCount();
    if (!FWordWrap) {
        for (int i = 0; i < count; ++i)
            rows << EditSource()->Strings()[i];
        return;
    }
    if (FWrapLine < count - 1)
        RebuildWrap(FWrapLine + 1, INT_MAX, false);
    for (int r = 0; r < FWrapList.Count(); ++r) {
        const TEasyWrapRow &row = FWrapList[r];
        // The rows outlive the line's text: each is a copy, never the lent text itself.
        const QString t = PaintLineText(row.Line);
        rows << QStringView(t)
                    .mid(row.StartChar, row.EndChar == INT_MAX ? -1 : row.EndChar - row.StartChar)
                    .toString();
    }
}

void TCustomEasyEdit::SetWordWrap(bool value)
{
    if (value == FWordWrap)
        return;
    const int lastLine = std::max(0, LineCount() - 1);
    const int topLine = std::clamp(PointOfRow(TopRow()).y(), 0, lastLine);
    FWordWrap = value;
    FWrapLine = -1;
    RebuildWrap(0, INT_MAX, false);
    // In page layout the view keeps its pixel offset; the pages are laid out anew.
    if (!PageLayoutShown()) {
        FWindowLine = value ? std::max(0, RowOfPoint(QPoint(0, topLine), false)) : topLine;
        FWindowChar = 0;
    }
    FVertNavigateFlag = false;
    AfterRewrap(true);
    EnsureCaretVisible();
}

bool TCustomEasyEdit::rewrapMovedLines()
{
    const TCustomEasyEditSource *s = EditSource();
    const TCustomEasyEditSource::TLineMoves &m = s->LineMoves();
    const int count = LineCount();
    if (!m.Complete || m.TextFirst < 0 || count == 0 || FWrapList.Count() == 0 ||
        (s->State() & csVisibleChanged) || HasVariableMetrics() || wrapColumns() != FWrapWidthUsed)
        return false;
    // The moves must account for every line that came or went since the rows were made,
    // and the rows must reach the last line; anything else is rebuilt.
    long long net = 0;
    for (const auto &[index, delta] : m.Moves)
        net += delta;
    const int lastRowLine = FWrapList[FWrapList.Count() - 1].Line;
    if (FWrapLine != lastRowLine || lastRowLine + 1 + net != count)
        return false;
    for (const auto &[index, delta] : m.Moves)
        FWrapList.MoveLines(index, delta);
    FWrapLine = count - 1;
    // New lines have no rows yet and changed ones have stale rows: both lie in the text
    // range.
    const int from = std::min(m.TextFirst, count - 1);
    const int to = std::min(m.TextLast, count - 1);
    if (from <= to)
        RebuildWrap(from, to, false);
    updateScrollBars();
    return true;
}

// Rewraps after an edit: only the changed lines, the rows of the lines after them moved
// along when lines came or went.
void TCustomEasyEdit::rewrapAfterEdit()
{
    if (!FWordWrap)
        return;
    TCustomEasyEditSource *s = EditSource();
    const TEasyEditSourceStates st = s->State();
    const int first = std::max(0, s->FirstChangedLine());
    int lastChanged = s->LastChangedLine();
    const int count = LineCount();
    const bool open =
        (st & csCountChanged) || lastChanged < 0 || lastChanged >= count || FWrapList.Count() == 0;
    if (open && rewrapMovedLines()) {
        // Only the changed and the new lines were wrapped.
    } else if (open) {
        FWrapLine = std::min(FWrapLine, first - 1);
        RebuildWrap(std::min(first, std::max(0, count - 1)), INT_MAX, true);
    } else if (first == lastChanged && rewrapLineFrom(first, s->FirstChangedChar())) {
        // Only the rows from the edit on were rebuilt.
    } else {
        if (RebuildWrap(first, lastChanged, false))
            updateScrollBars();
    }
    const int maxTop = std::max(0, DisplayRowCount() - 1);
    if (FWindowLine > maxTop && !PageLayoutShown())
        FWindowLine = maxTop;
}

// After a change of the row width the same document line stays at the top.
void TCustomEasyEdit::rewrapKeepingTop()
{
    if (!FWordWrap)
        return;
    const int lastLine = std::max(0, LineCount() - 1);
    const int topLine = std::clamp(PointOfRow(TopRow()).y(), 0, lastLine);
    FWrapLine = -1;
    RebuildWrap(0, INT_MAX, false);
    if (!PageLayoutShown()) // page layout keeps its pixel offset
        FWindowLine = std::max(0, RowOfPoint(QPoint(0, topLine), false));
    AfterRewrap(true);
}

// ---------------------------------------------------------------------------
// Display rows

int TCustomEasyEdit::wrapRowIndex(QPoint pt, bool lineEnd) const
{
    return FWrapList.IndexFromPoint(pt, lineEnd).RealIndex;
}

int TCustomEasyEdit::RowOfPoint(QPoint pt, bool lineEnd) const
{
    if (!FWordWrap)
        return PaintRealToVisibleLine(pt.y());
    const int count = LineCount();
    if (pt.y() >= count) // past the end: one row per line
        return DisplayRowCount() + (pt.y() - count);
    const QPoint wp = FWrapList.PointToWrapPoint(QPoint(std::max(0, pt.x()), pt.y()), lineEnd);
    return wp.y();
}

QPoint TCustomEasyEdit::PointOfRow(int row, int col) const
{
    if (!FWordWrap)
        return QPoint(col, PaintVisibleToRealLine(row));
    const int rows = DisplayRowCount();
    if (rows == 0)
        return QPoint(col, 0);
    if (row >= rows) {
        const QPoint last = FWrapList.WrapPointToPoint(QPoint(0, rows - 1));
        return QPoint(col, last.y() + (row - rows + 1));
    }
    return FWrapList.WrapPointToPoint(QPoint(col, std::max(0, row)));
}

int TCustomEasyEdit::TopRow() const
{
    if (PageLayoutShown())
        return pageRowAtDocY(FWindowLine); // EasyEditorPages.cpp
    return FWordWrap ? FWindowLine : PaintRealToVisibleLine(FWindowLine);
}

int TCustomEasyEdit::lineEndOfRow(int row) const
{
    if (!FWordWrap || row < 0 || row >= DisplayRowCount())
        return INT_MAX;
    const int index = FWrapList.IndexFromWrapPoint(QPoint(0, row));
    return index >= 0 && index < FWrapList.Count() ? FWrapList[index].EndChar : INT_MAX;
}

void TCustomEasyEdit::SetTopRow(int row)
{
    if (PageLayoutShown())
        SetWindowLine(pageTopOfRow(row)); // EasyEditorPages.cpp
    else
        SetWindowLine(FWordWrap ? row : PaintVisibleToRealLine(row));
}

// ---------------------------------------------------------------------------
// Caret moves over wrapped rows

void TCustomEasyEdit::moveCaretByRows(int deltaY)
{
    TCustomEasyEditSource *s = EditSource();
    const QPoint caret = CurrentPosition();
    const int cw = std::max(1, charWidth());
    const int row = RowOfPoint(caret, FLineEnd.FPos);
    if (!FVertNavigateFlag) {
        const int start = caret.y() < LineCount() ? PointOfRow(row).x() : 0;
        FVertNavigateX = TextRect().x() + (caret.x() - start) * cw;
        FVertNavigateChar = 0;
        FVertNavigateFlag = true;
    }
    const int lastRow = std::max(0, DisplayRowCount() - 1);
    int target = std::max(0, row + deltaY);
    const bool beyondEof = (s->Options() & srBeyondEof) && FPageType == TEasyPageType::ptNormal;
    if (!beyondEof)
        target = std::min(target, lastRow);
    const int col = rowPixelToChar(FVertNavigateX, 0);
    QPoint to = PointOfRow(target, col);
    bool rowEnd = false;
    if (target <= lastRow) {
        const int index = FWrapList.IndexFromWrapPoint(QPoint(0, target));
        if (index >= 0 && index < FWrapList.Count()) {
            const TEasyWrapRow &wr = FWrapList[index];
            // A column past a broken row's end stays on that row, shown at its end.
            if (wr.EndChar != INT_MAX && to.x() >= wr.EndChar) {
                to.setX(wr.EndChar);
                rowEnd = true;
            }
        }
    }
    FSkipNavigate = true;
    ++FEndOfLineUpdateCount;
    FLineEnd.FPos = rowEnd;
    s->JumpTo(to.x(), to.y());
    FLineEnd.FPos = rowEnd;
    --FEndOfLineUpdateCount;
    FSkipNavigate = false;
}

void TCustomEasyEdit::wrapNavigate(TEasyOperationRec &op)
{
    const QPoint caret = CurrentPosition();
    const QPoint target = caret + op.Pt;
    const int lastLine = LineCount() - 1;
    int start = 0;
    if (target.y() <= lastLine) {
        const int index = wrapRowIndex(target, FLineEnd.FPos);
        if (index >= 0) {
            if (FWrapList[index].EndChar != INT_MAX)
                return; // a broken row: the caret moves within the line
            start = FWrapList[index].StartChar;
        }
    }
    int rowIndex = -1;
    if (target.y() <= lastLine)
        rowIndex = wrapRowIndex(target, FLineEnd.FPos);
    const int width = rowIndex >= 0 ? rowColumns(rowIndex) : FWrapWidthUsed;
    if (width <= 0 || target.x() - start <= width)
        return;
    if (target.y() >= lastLine) {
        op.Pt.setX(0);
    } else {
        op.Pt.setX(-caret.x()); // the start of the next line, whatever the step
        op.Pt.setY(op.Pt.y() + 1);
    }
}

void TCustomEasyEdit::navRowStart()
{
    FVertNavigateFlag = false;
    const QPoint caret = CurrentPosition();
    const int index = wrapRowIndex(caret, FLineEnd.FPos);
    const int start = index >= 0 ? FWrapList[index].StartChar : 0;
    EditSource()->JumpTo(start, caret.y());
    if (!FOptions.has(TEasyEditorOption::eoPersistentBlocks))
        SetSelection(TRect{}, TEasySelType::slNone);
}

void TCustomEasyEdit::navRowEnd(bool raw)
{
    FVertNavigateFlag = false;
    const QPoint caret = CurrentPosition();
    int end = lineEndColumn(caret.y(), raw);
    const int index = wrapRowIndex(caret, FLineEnd.FPos);
    if (index >= 0) {
        const TEasyWrapRow &wr = FWrapList[index];
        if (wr.EndChar != INT_MAX) {
            end = std::min(end, wr.EndChar);
            // Keep the caret on this row when the row is full to the wrap width.
            if (end - wr.StartChar > rowColumns(index) && end > wr.StartChar)
                --end;
        }
    }
    ++FEndOfLineUpdateCount;
    FLineEnd.FPos = true;
    EditSource()->JumpTo(end, caret.y());
    FLineEnd.FPos = true;
    --FEndOfLineUpdateCount;
    if (!FOptions.has(TEasyEditorOption::eoPersistentBlocks))
        SetSelection(TRect{}, TEasySelType::slNone);
}

} // namespace editor
