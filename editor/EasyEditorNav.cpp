// Caret navigation by command code, the kept column of vertical moves, page moves, and
// the scrolling that keeps a point in view.

#include "editor/EasyEditSourceScopes.h"
#include "editor/EasyEditor.h"

#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace editor {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// A character with code 1 is a word stop of its own: word runs end before it, and a run that
// starts on it ends right after it.
bool isBarrier(QChar c)
{
    return c.unicode() == 1;
}

} // namespace

// ---------------------------------------------------------------------------
// Geometry helpers

int TCustomEasyEdit::lineColumns(int line) const
{
    const TCustomEasyEditSource *s = EditSource();
    if (line < 0 || line >= s->Strings().Count())
        return 0;
    return s->GetRelativeChar(line, s->LineEndCol(line));
}

// Trailing blanks are left out unless the caller or srLeaveTrailSpaces keeps them: "ab" followed
// by two spaces ends at column 2, not 4, and a line of blanks ends at 0.
int TCustomEasyEdit::lineEndColumn(int line, bool keepTrailing) const
{
    const TCustomEasyEditSource *s = EditSource();
    if (line < 0 || line >= s->Strings().Count())
        return 0;
    if (keepTrailing || (s->Options() & srLeaveTrailSpaces))
        return lineColumns(line);
    // Without tabs a character index is also a column, so the trimmed length can be returned as it
    // is.
    if (!s->LineTabs(line)) {
        // Read from the end: a very long line is not decoded whole for it.
        TEasyLineReader t(s->Strings(), line);
        int n = t.Length();
        while (n > 0 && isBlank(t[n - 1]))
            --n;
        return n;
    }
    // With tabs the count runs over the painted text, whose indexes serve as columns here and in
    // the word moves.
    const QString t = PaintLineText(line);
    int n = int(t.size());
    while (n > 0 && isBlank(t[n - 1]))
        --n;
    return n;
}

int TCustomEasyEdit::DisplayRowCount() const
{
    const TCustomEasyEditSource *s = EditSource();
    // Rows are wrap rows under word wrap and lines otherwise; hidden ones are not counted in
    // either case.
    if (FWordWrap)
        return std::max(0, FWrapList.Count() - FWrapList.GetHiddenCount());
    int n = s->Strings().Count();
    if (s->Options() & srAllowHiddenLines)
        n -= s->Strings().InvisibleCount();
    return std::max(n, 0);
}

// Counts whole rows only, so a viewport lower than one row gives 0. Callers that need a row to
// work with raise the result to 1 themselves.
int TCustomEasyEdit::RowsShown() const
{
    return std::max(0, viewport()->height() / std::max(1, rowHeight()));
}

int TCustomEasyEdit::ColumnsShown() const
{
    return std::max(1, TextRect().width() / std::max(1, charWidth()));
}

int TCustomEasyEdit::rowPixelToChar(int x, int windowChar) const
{
    const int cw = std::max(1, charWidth());
    const int rel = x - TextRect().x();
    // Division is rounded down for pixels left of the text too; plain integer division would round
    // toward zero. With 8-pixel characters and the text starting at 40, x = 35 gives rel = -5 and
    // -((5 + 7) / 8) = -1, so window column 10 becomes 9.
    const int col = (rel >= 0 ? rel / cw : -((-rel + cw - 1) / cw)) + windowChar;
    return std::max(0, col);
}

// ---------------------------------------------------------------------------
// Navigate

void TCustomEasyEdit::Navigate(std::uint8_t code)
{
    TCustomEasyEditSource *s = EditSource();
    // The command is recorded by its code before it runs, so codes the switch below ignores are
    // recorded too.
    if (s->MacroState() == TEasyEditSourceMacroState::csRecordingMacro)
        s->AddMacroRecordEx2(oprMacroNavigating, code, 0);
    CheckIncrementalSearch(); // a move of the user's own ends an incremental search
    const QPoint caret = CurrentPosition();
    switch (code) {
    case kcUp:
    case kcDown:
        // With a hidden caret the arrow keys scroll the window by one step and leave the caret
        // where it is.
        if (FHideCaret)
            ScrollVert(code == kcUp ? 0 : 1);
        else
            MoveCaretBy(0, code == kcUp ? -1 : 1);
        break;
    case kcLeft:
    case kcRight:
        // A sideways move ends the run of vertical moves, so the next one takes its column from
        // the new caret position.
        FVertNavigateFlag = false;
        if (FHideCaret)
            ScrollHorz(code == kcLeft ? 0 : 1);
        else if (code == kcLeft)
            s->MoveLeft();
        else
            s->MoveRight();
        break;
    case kcPageUp:
    case kcPageDown:
        PageMove(code == kcPageUp);
        break;
    case kcWordLeft:
    case kcWordRight:
        FVertNavigateFlag = false;
        if (FHideCaret)
            ScrollHorz(code == kcWordLeft ? 0 : 1);
        else if (code == kcWordLeft)
            navWordLeft();
        else
            navWordRight();
        break;
    case kcLineStart:
        if (FWordWrap)
            navRowStart();
        else
            navLineStart();
        break;
    case kcLineEnd:
    case kcLineEndRaw:
        if (FWordWrap)
            navRowEnd(code == kcLineEndRaw);
        else
            navLineEnd(code == kcLineEndRaw);
        break;
    case kcDocumentStart:
    case kcDocumentEnd: {
        FVertNavigateFlag = false;
        // The mark takes the position being left, so it has to be placed before the jump.
        s->PlaceNavigateBackMark(caret.y(), caret.x(), caret, true);
        if (code == kcDocumentStart) {
            s->JumpTo(0, 0);
        } else {
            const int last = std::max(0, s->Strings().Count() - 1);
            s->JumpTo(lineColumns(last), last);
        }
        break;
    }
    case kcWindowTop:
    case kcWindowBottom: {
        int row = TopRow();
        // The bottom row is limited to the last one that exists: from top row 10 with 20 rows
        // shown it is 29, but in a text of 25 rows it is 24.
        if (code == kcWindowBottom)
            row = std::min(row + std::max(1, RowsShown()) - 1, std::max(0, DisplayRowCount() - 1));
        // Under word wrap the row decides both line and column; otherwise the caret keeps its
        // column and changes only its line.
        if (FWordWrap) {
            const QPoint to = PointOfRow(row);
            s->JumpTo(to.x(), to.y());
        } else {
            s->JumpTo(caret.x(), PaintVisibleToRealLine(row));
        }
        break;
    }
    case kcGotoBlockStart:
        if (FSelType != TEasySelType::slNone)
            s->JumpTo(FSelRect.Left, FSelRect.Top);
        break;
    case kcGotoBlockEnd:
        if (FSelType != TEasySelType::slNone)
            s->JumpTo(FSelRect.Right, FSelRect.Bottom);
        break;
    case kcScrollUp:
        ScrollVert(0);
        break;
    case kcScrollDown:
        ScrollVert(1);
        break;
    case kcCenterLine:
        CenterCurrentLine(false);
        break;
    case kcNextWord:
        navNextWord();
        break;
    default:
        break;
    }
}

// A move with a sideways part is a plain jump by columns and lines. A purely vertical one goes by
// wrap rows, through the source, or by display rows with the remembered column, depending on
// wrapping, eoKeepColumn and folding.
void TCustomEasyEdit::MoveCaretBy(int deltaX, int deltaY)
{
    TCustomEasyEditSource *s = EditSource();
    const QPoint caret = CurrentPosition();
    if (deltaX != 0) {
        FVertNavigateFlag = false;
        s->JumpTo(caret.x() + deltaX, caret.y() + deltaY);
        return;
    }
    if (FWordWrap) {
        moveCaretByRows(deltaY);
        return;
    }
    const bool folding = s->Options() & srAllowHiddenLines;
    if (!FWordWrap && !FOptions.has(TEasyEditorOption::eoKeepColumn) && !folding) {
        s->Navigate(0, deltaY);
        return;
    }
    // Only the first vertical move of a run stores the column, so crossing a short line does not
    // lose it. The pixel is kept with the window column it was measured from, so later sideways
    // scrolling does not shift it. With text at 40, 8-pixel characters and window column 5, caret
    // column 30 is stored as 240 and read back as 200 / 8 + 5 = 30.
    if (!FVertNavigateFlag) {
        FVertNavigateX = TextRect().x() + (caret.x() - FWindowChar) * std::max(1, charWidth());
        FVertNavigateChar = FWindowChar;
        FVertNavigateFlag = true;
    }
    const int lastRow = std::max(0, DisplayRowCount() - 1);
    const int row = PaintRealToVisibleLine(caret.y());
    int target = std::max(0, row + deltaY);
    // The caret may go below the last row only with srBeyondEof and the normal page type.
    const bool beyondEof = (s->Options() & srBeyondEof) && FPageType == TEasyPageType::ptNormal;
    // When the last line is folded away, a move past the last row is dropped whole and the caret
    // stays where it is, instead of stopping at the last row.
    if (folding && !beyondEof && target > lastRow) {
        const int lastLine = s->Strings().Count() - 1;
        if (lastLine >= 0 && !s->Strings().GetLineVisible(lastLine))
            return;
    }
    if (!beyondEof)
        target = std::min(target, lastRow);
    // Below the last row there is no row to map to a line, so the extra rows are added to the
    // caret's own line.
    const int line =
        beyondEof && target > lastRow ? caret.y() + (target - row) : PaintVisibleToRealLine(target);
    const int col = rowPixelToChar(FVertNavigateX, FVertNavigateChar);
    // The flag and the counter cover just this jump. A return added between here and the reset
    // would leave both of them set.
    FSkipNavigate = true;
    ++FEndOfLineUpdateCount;
    s->JumpTo(col, line);
    --FEndOfLineUpdateCount;
    FSkipNavigate = false;
}

void TCustomEasyEdit::navLineStart()
{
    FVertNavigateFlag = false;
    EditSource()->JumpToChar(0);
    // The line start and line end moves drop the selection unless blocks are persistent.
    if (!FOptions.has(TEasyEditorOption::eoPersistentBlocks))
        SetSelection(TRect{}, TEasySelType::slNone);
    if (FHideCaret)
        SetWindowChar(0);
}

void TCustomEasyEdit::navLineEnd(bool raw)
{
    FVertNavigateFlag = false;
    const QPoint caret = CurrentPosition();
    const int end = lineEndColumn(caret.y(), raw);
    ++FEndOfLineUpdateCount;
    // EnsureVisible and IsCaretLineVisible pass this flag to RowOfPoint when they look for the
    // caret's row, so it is set before the jump.
    FLineEnd.FPos = true;
    EditSource()->JumpToChar(end);
    --FEndOfLineUpdateCount;
    if (!FOptions.has(TEasyEditorOption::eoPersistentBlocks))
        SetSelection(TRect{}, TEasySelType::slNone);
}

// By default one move skips blanks and then a single run of either delimiters or word characters;
// the legacy mode skips blanks and delimiters together and then a word. In "foo += bar" with the
// caret at 7, and + and = as delimiters, the default stops at 4 and the legacy mode at 0.
void TCustomEasyEdit::navWordLeft()
{
    TCustomEasyEditSource *s = EditSource();
    const QPoint caret = CurrentPosition();
    const QString t = PaintLineText(caret.y());
    const bool legacy = FOptions2.has(TEasyEditorOption2::eoLegacyWordNavigate);
    auto isDelim = [&](QChar c) { return s->Delimiters().Contains(c.unicode()); };
    // The caret can stand to the right of the text, where there is no character to read.
    int p = std::min(caret.x(), int(t.size()));
    if (legacy) {
        while (p > 0 && (isDelim(t[p - 1]) || isBlank(t[p - 1])))
            --p;
    } else {
        while (p > 0 && isBlank(t[p - 1]))
            --p;
    }
    if (p == 0) {
        int y = caret.y();
        if (y <= 0) {
            s->JumpTo(0, 0);
            return;
        }
        --y;
        if (!legacy)
            while (y > 0 && lineEndColumn(y, false) == 0)
                --y;
        s->JumpTo(lineEndColumn(y, false), y);
        return;
    }
    // Blanks may be in the delimiter set as well, so they are tested apart to keep them out of the
    // run.
    if (!legacy && isDelim(t[p - 1]) && !isBlank(t[p - 1])) {
        bool first = true;
        while (p > 0 && isDelim(t[p - 1]) && !isBlank(t[p - 1])) {
            // The first flag lets a run begin on a barrier; without it the caret could not get
            // past one.
            if (isBarrier(t[p - 1]) && !first)
                break;
            --p;
            if (isBarrier(t[p]))
                break;
            first = false;
        }
    } else {
        bool first = true;
        while (p > 0 && !isDelim(t[p - 1]) && !isBlank(t[p - 1])) {
            if (isBarrier(t[p - 1]) && !first)
                break;
            --p;
            if (isBarrier(t[p]))
                break;
            first = false;
        }
    }
    s->JumpToChar(p);
}

// The default mode stops where the next word or delimiter run begins, the legacy mode where the
// current or next one ends. In "foo += bar" from column 0 the default gives 4 and the legacy mode
// 3; from 3 they give 4 and 6.
int TCustomEasyEdit::wordRightColumn(const QString &t, int p) const
{
    const TCustomEasyEditSource *s = EditSource();
    const int len = int(t.size());
    const bool legacy = FOptions2.has(TEasyEditorOption2::eoLegacyWordNavigate);
    auto isDelim = [&](QChar c) { return s->Delimiters().Contains(c.unicode()); };
    // The run moves p itself, captured by reference, and mirrors the barrier rule of navWordLeft:
    // p does not move if the first character fails the test.
    auto run = [&](auto pred) {
        bool first = true;
        while (p < len && pred(t[p])) {
            if (isBarrier(t[p]) && !first)
                break;
            ++p;
            if (isBarrier(t[p - 1]))
                break;
            first = false;
        }
    };
    auto wordChar = [&](QChar c) { return !isDelim(c) && !isBlank(c); };
    auto punct = [&](QChar c) { return isDelim(c) && !isBlank(c); };
    if (legacy) {
        while (p < len && isBlank(t[p]))
            ++p;
        const int before = p;
        run(wordChar);
        if (p == before)
            run(punct);
    } else {
        if (p < len && punct(t[p]))
            run(punct);
        else
            run(wordChar);
        while (p < len && isBlank(t[p]))
            ++p;
    }
    return p;
}

void TCustomEasyEdit::navWordRight()
{
    TCustomEasyEditSource *s = EditSource();
    const QPoint caret = CurrentPosition();
    const QString t = PaintLineText(caret.y());
    const bool legacy = FOptions2.has(TEasyEditorOption2::eoLegacyWordNavigate);
    if (caret.x() >= int(t.size())) {
        int y = caret.y();
        const int last = s->Strings().Count() - 1;
        // This also covers an empty text, where last is -1.
        if (y >= last)
            return;
        ++y;
        // Only lines without any characters are skipped. A line of blanks is taken, and the loop
        // below then puts the caret at its end.
        if (!legacy)
            while (y < last && PaintLineText(y).isEmpty())
                ++y;
        const QString n = PaintLineText(y);
        int q = 0;
        if (!legacy)
            while (q < n.size() && isBlank(n[q]))
                ++q;
        s->JumpTo(q, y);
        return;
    }
    s->JumpToChar(wordRightColumn(t, caret.x()));
}

void TCustomEasyEdit::navNextWord()
{
    TCustomEasyEditSource *s = EditSource();
    SourceUpdate u(s, oprNavigate);
    const TCharSet saved = s->Delimiters();
    // The word search runs with delimiters of its own, and the destructor puts the saved set back
    // on every return path. Being declared after the update scope, it does so before that scope
    // closes.
    struct Restore {
        TCustomEasyEditSource *S;
        TCharSet D;
        ~Restore() { S->SetDelimiters(D); }
    } restore{s, saved};
    TCharSet punct;
    // The ranges leave out the apostrophe (39), which is added below, and the underscore (95),
    // which therefore stays part of a word.
    for (auto [a, b] : {std::pair{33, 38}, {40, 47}, {58, 64}, {91, 94}, {123, 125}})
        punct.IncludeRange(unsigned(a), unsigned(b));
    TCharSet d = punct;
    d.Include(u'\'');
    d.Include(0);
    d.IncludeRange(2, 32);
    s->SetDelimiters(d);

    const QPoint caret = CurrentPosition();
    const QString t = PaintLineText(caret.y());
    const int len = int(t.size());
    const int x = caret.x();
    if (x >= len)
        return;
    const QChar c = t[x];
    // Punctuation is passed one character at a time, not as a run.
    if (punct.Contains(c.unicode()) || c == u'\'') {
        s->JumpToChar(x + 1);
        return;
    }
    if (c.unicode() <= 32) {
        int p = x;
        while (p < len - 1 && t[p].unicode() <= 32)
            ++p;
        s->JumpToChar(p);
        return;
    }
    // An e that is still 0 counts as no word found. One is taken off b to get a column, while e is
    // used as it is: b = 4 from column 0 moves the caret to 3.
    int b = 0, e = 0;
    s->GetWord(caret, b, e, TEasyWordSelType::wsWordAndSpace);
    if (e > 0 && b - 1 > x) {
        s->JumpToChar(b - 1);
        return;
    }
    if (e > 0 && e >= x + 1) {
        s->JumpToChar(e);
        return;
    }
    // Last attempt, with only codes 0 to 32 as delimiters, so punctuation no longer splits the
    // word.
    TCharSet blanks;
    blanks.IncludeRange(0, 32);
    s->SetDelimiters(blanks);
    s->GetWord(caret, b, e, TEasyWordSelType::wsToNextWord);
    if (e > 0 && e >= x + 1)
        s->JumpToChar(e);
}

// ---------------------------------------------------------------------------
// Page moves and scrolling

bool TCustomEasyEdit::PageMove(bool up)
{
    // In page layout rows have pixel positions on the laid-out pages (EasyEditorPages.cpp).
    const bool pages = PageLayoutShown();
    TCustomEasyEditSource *s = EditSource();
    const int lh = std::max(1, rowHeight());
    const int cw = std::max(1, charWidth());
    auto caretPixel = [&]() {
        const QPoint c = CurrentPosition();
        if (FWordWrap || pages)
            return TextToPixelPoint(c);
        return QPoint(TextRect().x() + (c.x() - FWindowChar) * cw,
                      (PaintRealToVisibleLine(c.y()) - PaintRealToVisibleLine(FWindowLine)) * lh);
    };
    QPoint px = caretPixel();
    // A caret outside the window is scrolled into view first, so that the spot remembered below
    // lies inside the window.
    if (px.y() < 0 || px.y() >= viewport()->height()) {
        EnsureCaretVisible();
        px = caretPixel();
    }
    // During a run of page moves the first spot is kept, so the caret returns to the same place in
    // the window even after landing on shorter lines.
    if (!FStorePageFlag)
        FStorePosition = px;
    const int top = TopRow();
    int newTop;
    int newY = 0;
    if (pages) {
        // One window less one row, in pixels of the laid-out pages. Down from the
        // bottom of the pages, the caret goes to the last line.
        const int step = std::max(lh, viewport()->height() - lh);
        newY = up ? FWindowLine - step : FWindowLine + step;
        // A top of -1 marks a step above the start of the document, as a negative row does in the
        // branch without page layout.
        if (newY < 0)
            newTop = -1;
        else if (!up && FWindowLine >= MaxWindowLine())
            newTop = std::max(0, DisplayRowCount() - 1);
        else
            newTop = pageRowAtDocY(std::max(0, newY));
    } else {
        // One row of the old window stays in view: with 30 rows shown the step is 29.
        const int step = std::max(1, RowsShown() - 1);
        newTop = up ? top - step : top + step;
    }
    const int lastRow = std::max(0, DisplayRowCount() - 1);
    const int oldLine = FWindowLine, oldChar = FWindowChar;
    {
        // The window moves first and the caret second, because the new caret position is worked
        // out from the new window position.
        SourceUpdate u(s, oprNavigate);
        FDisableUpdate = true;
        if (pages)
            SetWindowLine(std::clamp(newY, 0, MaxWindowLine()));
        else
            SetTopRow(std::clamp(newTop, 0, lastRow));
        FDisableUpdate = false;
        const QPoint caret = CurrentPosition();
        if (newTop < 0 && FWordWrap && pages) {
            // The column under the remembered spot, on the document's first row.
            const QPoint first = pageTextToPixel(QPoint(0, 0));
            const QPoint to = pagePixelToText(QPoint(FStorePosition.x(), first.y()));
            s->JumpTo(to.x(), 0);
        } else if (newTop < 0 && FWordWrap) {
            const QPoint to = PointOfRow(0, rowPixelToChar(FStorePosition.x(), 0));
            s->JumpTo(std::min(to.x(), lineEndOfRow(0)), 0);
        } else if (newTop < 0) {
            s->JumpTo(caret.x(), 0);
        } else if (!up && newTop >= lastRow) {
            const int last = std::max(0, s->Strings().Count() - 1);
            s->JumpTo(caret.x(), last);
        } else if (pages) {
            const QPoint to = pagePixelToText(FStorePosition);
            s->JumpTo(to.x(), to.y());
        } else if (FWordWrap) {
            // The remembered height picks the row inside the window: 45 pixels at a row height of
            // 20 is the second row below the top.
            const int row = std::min(TopRow() + FStorePosition.y() / lh, lastRow);
            const QPoint to = PointOfRow(row, rowPixelToChar(FStorePosition.x(), 0));
            // The column is limited to the end of this row, which may be shorter than the
            // remembered spot.
            s->JumpTo(std::min(to.x(), lineEndOfRow(row)), to.y());
        } else {
            const int row =
                std::min(PaintRealToVisibleLine(FWindowLine) + FStorePosition.y() / lh, lastRow);
            s->JumpTo(rowPixelToChar(FStorePosition.x(), FWindowChar), PaintVisibleToRealLine(row));
        }
    }
    EnsureCaretVisible();
    if (FWindowLine != oldLine || FWindowChar != oldChar)
        viewport()->update();
    // EnsureVisible clears this flag, so it is set last. A step above the first row leaves it
    // false even if the window moved, and the next page move then remembers a new spot.
    FStorePageFlag = newTop >= 0;
    return FStorePageFlag;
}

void TCustomEasyEdit::EnsureVisible(QPoint pt)
{
    FStorePageFlag = false;
    if (PageLayoutShown()) {
        ensureVisibleInPages(pt); // EasyEditorPages.cpp
        return;
    }
    const int rows = std::max(1, RowsShown());
    const int row = RowOfPoint(pt, FLineEnd.FPos);
    const int top = TopRow();
    // The window scrolls only as far as needed: a row above it becomes the top row, one below it
    // the bottom row. With 20 rows shown, row 50 gives top 31.
    if (row < top)
        SetTopRow(row);
    else if (row > top + rows - 1)
        SetTopRow(row - rows + 1);
    if (FWordWrap)
        return; // nothing to scroll sideways

    // Ordinary caret moves scroll five columns past the minimum, so that typing at the
    // edge does not scroll on every key; moves while selecting scroll exactly enough.
    const int w = std::max(1, charWidth());
    const QRect text = TextRect();
    const int left = text.x();
    const int right = text.x() + text.width();
    // Worked out in 64 bits, since a far column times the character width may not fit an int.
    const long long x = left + (long long)(pt.x() - FWindowChar) * w;
    const bool busy = FSelType != TEasySelType::slNone || FSelUpdateCount > 0;
    // An ordinary move already scrolls when the point is in the leftmost column shown. With
    // 8-pixel characters and window column 20, a point at column 17 scrolls to 17 while selecting
    // and to 12 otherwise.
    if (x < left || (!busy && x < left + w)) {
        const long long d = left - x;
        long long n = d > 0 ? d / w : 0;
        if (busy) {
            if (d > 0 && d % w)
                ++n;
        } else {
            n += 5;
        }
        SetWindowChar(int(std::max<long long>(0, FWindowChar - n)));
    } else if (x > right - 2) {
        const long long d = x - right + 2;
        long long n = d / w;
        if (busy) {
            if (d % w)
                ++n;
        } else {
            n += 5;
        }
        SetWindowChar(int(std::min<long long>(INT_MAX, FWindowChar + n)));
    }
}

bool TCustomEasyEdit::IsCaretLineVisible() const
{
    if (PageLayoutShown()) {
        const int y = TextToPixelPoint(CurrentPosition()).y();
        // MaxInt is treated as no position on the pages. The row has to fit the viewport as a
        // whole to count as visible.
        return y != MaxInt && y >= 0 && y <= viewport()->height() - rowHeight();
    }
    const int row = RowOfPoint(CurrentPosition(), FLineEnd.FPos);
    const int top = TopRow();
    return row >= top && row <= top + std::max(1, RowsShown()) - 1;
}

void TCustomEasyEdit::CenterCurrentLine(bool checkVisible)
{
    // Asked before EnsureCaretVisible, which may scroll the line into view and so change the
    // answer.
    const bool wasVisible = IsCaretLineVisible();
    EnsureCaretVisible();
    if (checkVisible && wasVisible)
        return;
    if (PageLayoutShown()) {
        const int y = TextToPixelPoint(CurrentPosition()).y();
        // Adding FWindowLine turns the window pixel into a document pixel. With a viewport of 620,
        // rows of 20, y = 100 and the window at 1000, the new position is 1100 - 300 = 800.
        if (y != MaxInt)
            SetWindowLine(y + FWindowLine - (viewport()->height() - rowHeight()) / 2);
        return;
    }
    const int row = RowOfPoint(CurrentPosition(), FLineEnd.FPos);
    SetTopRow(std::max(0, row - (std::max(1, RowsShown()) - 1) / 2));
}

// Codes 0 and 1 go one step back or forward, 2 and 3 one page, 4 and 5 go to pos, 6 and 7 to the
// start or end, and 8 moves nothing.
void TCustomEasyEdit::ScrollVert(int code, int pos)
{
    if (FInScrollUpdate)
        return;
    // Pixels over the laid-out pages in page layout, display rows otherwise.
    const bool pixels = PageLayoutShown();
    const int top = pixels ? FWindowLine : TopRow();
    const int maxTop = pixels ? MaxWindowLine() : MaxVisibleLine();
    const int step = pixels ? std::max(1, rowHeight()) : 1;
    const int page = pixels ? std::max(1, viewport()->height()) : std::max(1, RowsShown());
    long long v = top;
    switch (code) {
    case 0:
        v = top - step;
        break;
    case 1:
        v = std::min<long long>((long long)top + step, maxTop);
        break;
    case 2:
        v = (long long)top - page;
        break;
    case 3:
        v = (long long)top + page;
        break;
    case 5:
        if (!FOptions.has(TEasyEditorOption::eoThumbTracking))
            return;
        [[fallthrough]];
    case 4:
        v = pos;
        break;
    case 6:
        v = 0;
        break;
    case 7:
        v = maxTop;
        break;
    case 8:
        break;
    default:
        return;
    }
    int value = int(std::clamp<long long>(v, 0, std::max(0, maxTop)));
    DoBeforeScroll(true, code, value); // EasyEditorEvents.cpp
    if (code == 8) {
        // The end of a thumb drag: under word wrap the rows counted meanwhile give the
        // bar its true range, and the window is drawn anew at once.
        if (FWordWrap) {
            updateScrollBars();
            viewport()->repaint();
        }
        return;
    }
    // Limited again after DoBeforeScroll, so the window stays in range whatever value holds by
    // then.
    if (pixels)
        SetWindowLine(std::clamp(value, 0, std::max(0, maxTop)));
    else
        SetTopRow(std::clamp(value, 0, std::max(0, maxTop)));
    DoScroll(true, code); // EasyEditorApi.cpp
}

void TCustomEasyEdit::ScrollHorz(int code, int pos)
{
    if (FInScrollUpdate)
        return;
    // Pixels over the laid-out pages in page layout, columns otherwise.
    const bool pixels = PageLayoutShown();
    const int step = pixels ? std::max(1, charWidth()) : 1;
    const int page = pixels ? std::max(1, viewport()->width()) : ColumnsShown();
    // Outside page layout there is no right limit, so the window can scroll past the longest line.
    const long long maxChar = pixels ? MaxWindowChar() : INT_MAX;
    long long v = FWindowChar;
    switch (code) {
    case 0:
        v = FWindowChar - step;
        break;
    case 1:
        v = std::min<long long>((long long)FWindowChar + step, maxChar);
        break;
    case 2:
        v = (long long)FWindowChar - page;
        break;
    case 3:
        v = std::min<long long>((long long)FWindowChar + page, maxChar);
        break;
    case 5:
        if (!FOptions.has(TEasyEditorOption::eoThumbTracking))
            return;
        [[fallthrough]];
    case 4:
        v = pos;
        break;
    case 6:
        v = 0;
        break;
    case 7:
        // Page layout: the right end of the widest page. Otherwise the last position that
        // still shows the end of the longest line (with the column after it, where the
        // caret stands at its end).
        v = pixels ? maxChar : (long long)GetMaxLineWidth() + 1 - ColumnsShown();
        break;
    default:
        return;
    }
    // The end position is negative when all lines fit: a longest line of 30 with 80 columns shown
    // gives -49, which becomes 0. A longest line of 120 gives 41.
    int value = int(std::clamp<long long>(v, 0, INT_MAX));
    DoBeforeScroll(false, code, value); // EasyEditorEvents.cpp
    SetWindowChar(value);
    DoScroll(false, code); // EasyEditorApi.cpp
}

// ---------------------------------------------------------------------------
// The longest line

void TCustomEasyEdit::TrackChangedLines(int fromLine, int toLine)
{
    // The pending range grows to cover each change: 3 to 3 and then 7 to 7 gives 3 to 7. An end at
    // -1 is unset and takes the next value as it is.
    if (fromLine == -1 || FFirstScrollLine == -1)
        FFirstScrollLine = fromLine;
    else
        FFirstScrollLine = std::min(FFirstScrollLine, fromLine);
    if (toLine == -1 || FLastScrollLine == -1)
        FLastScrollLine = toLine;
    else
        FLastScrollLine = std::max(FLastScrollLine, toLine);
}

// The width is cached and checked against the pending changes only when asked for. One changed
// line that was not the longest matters only if it is now wider; the longest line itself may have
// shrunk, so changing it forces a full count, as does a range of several lines.
int TCustomEasyEdit::GetMaxLineWidth()
{
    if (FMaxLineIdx < 0) {
        RecomputeMaxLineWidth();
    } else if (FFirstScrollLine != -1 || FLastScrollLine != -1) {
        const int a = FFirstScrollLine, b = FLastScrollLine;
        if (a != b || a == FMaxLineIdx || a < 0)
            RecomputeMaxLineWidth();
        else if (lineColumns(a) > FMaxLineWidth)
            RecomputeMaxLineWidth();
    }
    FFirstScrollLine = FLastScrollLine = -1;
    return FMaxLineWidth;
}

void TCustomEasyEdit::RecomputeMaxLineWidth()
{
    FMaxLineWidth = 0;
    FMaxLineIdx = -1;
    const int n = EditSource()->Strings().Count();
    for (int i = 0; i < n; ++i) {
        const int w = lineColumns(i);
        // Equal widths count too, so any text with lines gets an index, even if all are empty.
        // With no lines the index stays -1 and the next GetMaxLineWidth counts again.
        if (w >= FMaxLineWidth) {
            FMaxLineWidth = w;
            FMaxLineIdx = i;
        }
    }
}

} // namespace editor
