// The small interface the rest of the program reaches an editor through: the selected
// text, linear offsets, bookmarks and the notification slots.

#include "editor/EasyEditor.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>

namespace editor {

namespace {

// Blanks up to width characters; a range that runs to the line end is never filled.
QString padded(QString s, int width)
{
    if (width != INT_MAX && s.size() < width)
        s += QString(width - s.size(), u' ');
    return s;
}

// Turns a column into a character index of the line. The two differ only when the source says tabs
// need handling; otherwise the column is used as it stands. INT_MAX passes through unconverted
// because callers use it to mean "up to the line end".
int toIndex(const TCustomEasyEditSource *s, int line, int col)
{
    return s->NeedTabs() && col != INT_MAX ? s->GetRealChar(line, col) : col;
}

} // namespace

// ---------------------------------------------------------------------------
// TEasySelStrings

int TEasySelStrings::Count() const
{
    // Top and Bottom are both inclusive, so rows 3 to 5 count as 3 lines. A stream selection that
    // ends at column 0 of its last row still counts that row, and Get returns an empty string for
    // it.
    const TRect &r = FEdit->SelRect();
    if (FEdit->SelType() == TEasySelType::slNone)
        return 0;
    return std::max(0, r.Bottom - r.Top + 1);
}

// Returns the selected part of one line, with index counted from the top of the selection; an
// index outside the selection gives an empty string. FDisplayFlag picks how the text is read: when
// set, columns are applied directly to the text from lines.Get, otherwise they are first turned
// into character indexes and only that span is read.
QString TEasySelStrings::Get(int index) const
{
    if (index < 0 || index >= Count())
        return QString();
    const TRect &r = FEdit->SelRect();
    const TCustomEasyEditSource *s = FEdit->EditSource();
    const int line = r.Top + index;
    const TEasyStrings &lines = s->Strings();
    auto cut = [&](int from, int to, bool fill) {
        if (!FDisplayFlag) {
            from = toIndex(s, line, from);
            to = toIndex(s, line, to);
        }
        if (to <= from)
            return fill ? padded(QString(), to - from) : QString();
        QString part;
        if (FDisplayFlag) {
            // The length -1 makes mid run to the end of the text. In the other branch INT_MAX -
            // from serves the same purpose and keeps from plus length within int.
            const QString text = lines.Get(line);
            if (from < text.size())
                part = text.mid(from, to == INT_MAX ? -1 : to - from);
        } else if (from < lines.LineLength(line)) {
            // Only the selected characters are read: of a very long line, a word selected
            // in it must not decode the whole line.
            part = lines.CopySpan(line, from, to == INT_MAX ? INT_MAX - from : to - from);
        }
        // A selection may reach past the end of the line, and filling keeps its full width:
        // columns 3 to 8 of "abcd" give "d" followed by four blanks.
        return fill ? padded(part, to - from) : part;
    };
    // A stream selection within one row is an exact column range and is filled. Over several rows,
    // the first runs from Left to its end, the last from column 0 to Right, and those between are
    // taken whole, none of them filled.
    if (FEdit->SelType() == TEasySelType::slStream) {
        if (r.Top == r.Bottom)
            return cut(r.Left, r.Right, true);
        if (index == 0)
            return cut(r.Left, INT_MAX, false);
        if (line == r.Bottom)
            return cut(0, r.Right, false);
        return FDisplayFlag ? lines.Get(line) : lines.GetStr(line);
    }
    // A block has its own column range on each row. A row with no range, or an empty one, still
    // yields an empty string, so entries stay matched to rows.
    int from = 0, to = 0;
    if (!SelectionRangeOfLine(r, TEasySelType::slBlock, line,
                              FEdit->Options().has(TEasyEditorOption::eoReduceBlockSel), from,
                              to) ||
        from >= to)
        return QString();
    return cut(from, to, true);
}

void TEasySelStrings::Clear()
{
    if (!FEdit->FDestroying)
        FEdit->DeleteSelectedText();
}

void TEasySelStrings::AssignTo(TEasyStrings &target) const
{
    // The lines are collected before target is cleared, so the selection is still read correctly
    // if target is the very text being edited.
    QStringList lines;
    for (int i = 0, n = Count(); i < n; ++i)
        lines << Get(i);
    target.Clear();
    target.InsertStrings(0, lines);
}

// ---------------------------------------------------------------------------
// Selected text

QString TCustomEasyEdit::GetSelText() const
{
    // Lines are joined with CR LF, then at most two trailing break characters are dropped.
    // Selecting "abc" together with its break therefore gives "abc", while a further empty line
    // would leave one break in place.
    QStringList lines;
    for (int i = 0, n = FSelStrings->Count(); i < n; ++i)
        lines << FSelStrings->Get(i);
    QString s = lines.join(QStringLiteral("\r\n"));
    for (int k = 0; k < 2 && !s.isEmpty() && (s.back() == u'\r' || s.back() == u'\n'); ++k)
        s.chop(1);
    return s;
}

void TCustomEasyEdit::DeleteSelectedText()
{
    if (FSelType == TEasySelType::slNone)
        return;
    TCustomEasyEditSource *s = EditSource();
    // Both are copied because SetSelection below resets the members, and the deletion still needs
    // the old rectangle and type.
    const TRect r = FSelRect;
    const TEasySelType type = FSelType;
    s->BeginSourceUpdate(oprDeleteBlock);
    try {
        SetSelection(TRect{}, TEasySelType::slNone);
        const int count = s->Strings().Count();
        if (type == TEasySelType::slBlock) {
            // Rows of the block below the last line hold no text and are skipped. Removing
            // characters row by row does not join lines, so count stays valid through the loop.
            for (int y = r.Top; y <= r.Bottom && y < count; ++y) {
                int from = 0, to = 0;
                if (!SelectionRangeOfLine(
                        r, type, y, FOptions.has(TEasyEditorOption::eoReduceBlockSel), from, to))
                    continue;
                s->JumpTo(from, y);
                s->DeleteString(to == INT_MAX ? INT_MAX : to - from);
            }
            s->JumpTo(r.Left, r.Top);
        } else if (r.Top == r.Bottom) {
            s->JumpTo(r.Left, r.Top);
            s->DeleteString(r.Right - r.Left);
        } else {
            deleteStreamLines(r);
        }
    } catch (...) {
        s->EndSourceUpdate();
        throw;
    }
    s->EndSourceUpdate();
}

// Inserts at the current position and leaves the caret behind the last inserted text. A block puts
// each line at the same column on successive rows; a stream separates the lines with real breaks.
void TCustomEasyEdit::InsertLines(const QStringList &lines, TEasySelType type)
{
    TCustomEasyEditSource *s = EditSource();
    if (lines.isEmpty())
        return;
    s->BeginSourceUpdate(oprInsertBlock);
    try {
        const QPoint start = s->CurrentPosition();
        if (type == TEasySelType::slBlock) {
            for (int i = 0; i < lines.size(); ++i) {
                s->JumpTo(start.x(), start.y() + i);
                s->InsertString(lines[i]);
            }
            // The text length is added to a character index, not to a column, and the sum is
            // turned back into a column, so tabs before or inside the inserted text count at their
            // width.
            const int last = start.y() + int(lines.size()) - 1;
            s->JumpTo(s->GetRelativeChar(last, s->GetRealChar(last, start.x()) +
                                                   int(lines.back().size())),
                      last);
        } else if (lines.size() > 2) {
            // The first and last lines join the text at the caret; the lines between go
            // in whole, in one step, trimmed as a break after each would trim them.
            const int y = start.y();
            // With four lines A, B, C, D inserted at row 5, A goes in at the caret, the break
            // moves the rest of the row to row 6, and D is put in front of that rest. B and C then
            // go in at row 6, pushing D to row 8, which is y + n - 1.
            const int n = int(lines.size());
            s->InsertString(lines.first());
            int x = start.x();
            if (s->Strings().Count() > y)
                x = s->GetRelativeChar(y, s->GetRealChar(y, x) + int(lines.first().size()));
            else
                x += int(lines.first().size());
            s->JumpTo(x, y);
            s->BreakString();
            s->JumpTo(0, y + 1);
            s->InsertString(lines.last());
            // Must be worked out before the middle lines go in, while the last line is still at
            // row y + 1; afterwards that row holds other text.
            const int endX = s->Strings().Count() > y + 1
                                 ? s->GetRelativeChar(y + 1, int(lines.last().size()))
                                 : int(lines.last().size());
            QStringList middle = lines.mid(1, n - 2);
            if (!(s->Options() & srLeaveTrailSpaces))
                for (QString &l : middle)
                    l = TrimRightBlanks(l);
            s->InsertLinesAt(y + 1, middle);
            s->JumpTo(endX, y + n - 1);
        } else {
            // One or two lines need no bulk step. x and y follow the end of the text inserted so
            // far, because each break has to fall exactly there.
            int y = start.y();
            int x = start.x();
            for (int i = 0; i < lines.size(); ++i) {
                if (i > 0) {
                    s->JumpTo(x, y);
                    s->BreakString();
                    ++y;
                    x = 0;
                    s->JumpTo(0, y);
                }
                s->InsertString(lines[i]);
                if (s->Strings().Count() > y)
                    x = s->GetRelativeChar(y, s->GetRealChar(y, x) + int(lines[i].size()));
                else
                    x += int(lines[i].size());
            }
            s->JumpTo(x, y);
        }
    } catch (...) {
        s->EndSourceUpdate();
        throw;
    }
    s->EndSourceUpdate();
}

void TCustomEasyEdit::SetSelText(const QString &value)
{
    if (value == GetSelText())
        return;
    // A value ending in a line break splits into a last empty line, so that the
    // inserted text ends with that break.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    // CR LF comes first in the pattern so that it counts as one break, not two. An empty value
    // splits into a single empty string, so setting it simply deletes the selection.
    const QStringList lines = value.split(breaks);
    TCustomEasyEditSource *s = EditSource();
    ++FSelUpdateCount;
    s->LockUndo();
    // Undoes the lock and the counter on every way out, including an exception from the edits
    // below.
    struct Done {
        TCustomEasyEdit *e;
        TCustomEasyEditSource *s;
        ~Done()
        {
            s->UnlockUndo();
            --e->FSelUpdateCount;
        }
    } done{this, s};
    if (FSelType != TEasySelType::slNone) {
        // Saved because DeleteSelectedText resets the type; the new text then goes in with the
        // shape of the selection it replaces.
        const TEasySelType type = FSelType;
        // Encloses the updates that DeleteSelectedText and InsertLines open themselves, so
        // deletion and insertion form one outer update.
        s->BeginSourceUpdate(oprOther);
        try {
            DeleteSelectedText();
            InsertLines(lines, type);
        } catch (...) {
            s->EndSourceUpdate();
            throw;
        }
        s->EndSourceUpdate();
    } else {
        InsertLines(lines, TEasySelType::slStream);
    }
}

int TCustomEasyEdit::GetSelLength() const
{
    return int(GetSelText().size());
}

void TCustomEasyEdit::SetSelLength(int value)
{
    if (value == GetSelLength())
        return;
    // The length is measured in linear offsets from the selection start, or from the caret if
    // nothing is selected. A line break crossed on the way uses up two of them, and the result is
    // a stream selection whatever the type was before.
    const QPoint anchor =
        FSelType != TEasySelType::slNone ? QPoint(FSelRect.Left, FSelRect.Top) : CurrentPosition();
    const QPoint end = PosToTextPoint(TextPointToPos(anchor) + value);
    EnsureVisible(end);
    SetSelection(TRect{anchor.x(), anchor.y(), end.x(), end.y()}, TEasySelType::slStream);
}

int TCustomEasyEdit::GetSelStart() const
{
    if (FSelType != TEasySelType::slNone)
        return TextPointToPos(QPoint(FSelRect.Left, FSelRect.Top));
    return TextPointToPos(CurrentPosition());
}

void TCustomEasyEdit::SetSelStart(int value)
{
    SetSelection(TRect{}, TEasySelType::slNone);
    SetCurrentPosition(PosToTextPoint(value));
}

void TCustomEasyEdit::GetSelectionPoints(QPoint &anchor, QPoint &end) const
{
    anchor = FSelAnchor;
    end = FSelMoving;
}

void TCustomEasyEdit::SetSelPoints(QPoint anchor, QPoint end)
{
    // An x of -1 leaves that point as it was, so either end can be moved alone.
    if (anchor.x() != -1)
        FSelAnchor = anchor;
    if (end.x() != -1)
        FSelMoving = end;
    FVertNavigateFlag = false;
}

// ---------------------------------------------------------------------------
// Offsets

int TCustomEasyEdit::GetTextLen() const
{
    const TEasyStrings &l = EditSource()->Strings();
    // Each line counts its characters plus two for a break, and the last break is taken off again:
    // "ab" and "c" give 3 + 4 - 2 = 5. With no lines the sum is -2, which the clamp turns into 0.
    const qint64 n = l.CharCount() + 2 * qint64(l.Count());
    return int(std::clamp<qint64>(n - 2, 0, INT_MAX));
}

int TCustomEasyEdit::TextPointToPos(QPoint p) const
{
    const TCustomEasyEditSource *s = EditSource();
    const TEasyStrings &l = s->Strings();
    const int upto = std::clamp(p.y(), 0, l.Count());
    qint64 pos = l.LineOffset(upto);
    // Lines beyond the last count as empty.
    pos += 2LL * std::max(0, p.y() - upto);
    // A column past the line end maps to the line end. With lines "ab" and "c", column 1 of row 1
    // is offset 4 + 1 = 5.
    const int x = std::clamp(toIndex(s, p.y(), std::max(p.x(), 0)), 0, l.LineLength(p.y()));
    return int(std::min<qint64>(pos + x, INT_MAX));
}

// The reverse of TextPointToPos. With lines "ab" and "c", offset 2 is the end of row 0, offset 3
// falls inside the break and moves on to the start of row 1, and offset 5 is column 1 of row 1.
QPoint TCustomEasyEdit::PosToTextPoint(int pos) const
{
    const TCustomEasyEditSource *s = EditSource();
    const TEasyStrings &l = s->Strings();
    if (pos <= 0)
        return QPoint(0, 0);
    qint64 start = 0;
    const int y = l.LineAtOffset(pos, start);
    const qint64 r = pos - start;
    if (y >= l.Count())
        // Past the last line, on empty lines of two characters each.
        return QPoint(0, y + int((r + 1) / 2));
    if (r <= l.LineLength(y))
        return QPoint(s->NeedTabs() ? s->GetRelativeChar(y, int(r)) : int(r), y);
    // Between the two characters of the line's break.
    return QPoint(0, y + 1);
}

int TCustomEasyEdit::GetRealChar(int line, int aChar) const
{
    return toIndex(EditSource(), line, aChar);
}

// The reverse of GetRealChar, from character index to column, with INT_MAX again kept as the mark
// for the line end.
int TCustomEasyEdit::GetRelativeChar(int line, int aChar) const
{
    const TCustomEasyEditSource *s = EditSource();
    return s->NeedTabs() && aChar != INT_MAX ? s->GetRelativeChar(line, aChar) : aChar;
}

// ---------------------------------------------------------------------------
// Wrappers

void TCustomEasyEdit::Clear()
{
    EditSource()->Clear();
}

void TCustomEasyEdit::ClearSelection()
{
    DeleteSelectedText();
}

void TCustomEasyEdit::ClearUndo()
{
    TCustomEasyEditSource *s = EditSource();
    s->UndoList().Clear();
    s->RedoList().Clear();
}

void TCustomEasyEdit::Undo()
{
    EditSource()->Undo();
}

void TCustomEasyEdit::Redo()
{
    EditSource()->Redo();
}

void TCustomEasyEdit::SelectAll()
{
    const TEasyStrings &l = EditSource()->Strings();
    if (l.Count() == 0)
        return;
    // The right edge has to be a column, so the length of the last line is converted before it is
    // used.
    const int last = l.Count() - 1;
    SetSelection(TRect{0, 0, GetRelativeChar(last, l.LineLength(last)), last},
                 TEasySelType::slStream);
}

// ---------------------------------------------------------------------------
// Slots

void TCustomEasyEdit::GutterClick(int line, int index, TShiftState shift)
{
    // The fold is toggled before the handler is called, and the handler is called for these
    // indexes too.
    if (FoldingEnabled() && (index == 12 || index == 13))
        ToggleFold(line);
    if (OnGutterClick)
        OnGutterClick(this, line, index, shift);
}

void TCustomEasyEdit::GutterDblClick(int line, int index, TShiftState shift)
{
    const int y = CurrentPosition().y();
    // Runs from column 0 of the caret's row to column 0 of the next, which takes in the row's
    // break.
    SetSelection(TRect{0, y, 0, y + 1}, TEasySelType::slStream);
    if (OnGutterDblClick)
        OnGutterDblClick(this, line, index, shift);
}

void TCustomEasyEdit::DoScroll(bool vertical, int code)
{
    if (OnScroll)
        OnScroll(this, vertical, code);
}

void TCustomEasyEdit::DoScrollHint(int line, int page, QString &s)
{
    if (OnScrollHint)
        OnScrollHint(this, line, page, s);
}

bool TCustomEasyEdit::IsCodeParamChar(QChar &key)
{
    bool stop = FCodeParamChars.contains(key);
    if (OnCodeParamChar)
        OnCodeParamChar(this, key, stop);
    return stop;
}

bool TCustomEasyEdit::IsPopupChar(QChar key)
{
    // By default control characters below 32, such as tab, are refused and the rest accepted; the
    // handler is called with that answer already set.
    bool popup = key.unicode() >= 32;
    if (OnQueryPopupChar)
        OnQueryPopupChar(this, key, popup);
    return popup;
}

} // namespace editor
