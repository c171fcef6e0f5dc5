// The mouse in the editor: placing the caret, selecting by dragging (a 30 ms timer keeps the
// selection following a pointer outside the text), word, line and triple-click selection,
// moving or copying selected text, the gutter's fold buttons, the minimap, and links.

#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <algorithm>

namespace editor {

namespace {

// Turns mouse presses, moves, releases and drops into caret moves, selections, moved text, fold
// clicks and opened links. A press sets FSelState and the anchor FSelStart; later moves and the
// ticks of FSelTimer both run DragSelectStep, which maps FLastMouse to text and rebuilds the
// selection, so handlers store FLastMouse before anything else uses it. The release ends the state
// and carries out the drop, the gutter click or the link. Flags taken at the press
// (FMouseOnGutter, FMouseOnMinimap, FUrlUnderCursor) tie the release to where the gesture began.
// Dropped foreign text and text dragged away are edited straight through the source.
QPoint ordered1(QPoint a, QPoint b, bool first)
{
    // Reading order: the row decides, then the column. For (5,2) and (3,2) aFirst is false, so
    // first = true gives (3,2) and first = false gives (5,2). Equal points give the same value
    // either way.
    const bool aFirst = a.y() < b.y() || (a.y() == b.y() && a.x() <= b.x());
    return (aFirst == first) ? a : b;
}

bool isEmailAddress(const QString &url)
{
    if (url.startsWith(QLatin1String("MAILTO:"), Qt::CaseInsensitive))
        return true;
    // Without the prefix the text needs exactly one "@", a letter, digit or underscore right after
    // it, and a dot somewhere later. With no dot the final search returns -1, which is never above
    // the position of the "@".
    if (url.count(u'@') != 1)
        return false;
    const int at = int(url.indexOf(u'@'));
    if (at + 1 >= url.size())
        return false;
    const QChar next = url[at + 1];
    if (!(next.isLetterOrNumber() || next == u'_'))
        return false;
    return url.indexOf(u'.', at) > at;
}

// Inserts text (lines split at any line break) at the caret through the source, leaving the
// caret after it.
void insertText(TCustomEasyEditSource *s, QPoint at, const QString &text)
{
    // A text with n line breaks gives n + 1 parts, so a trailing break yields an empty last part
    // and the line is still broken there.
    const QStringList parts = foundation::ReplaceLineBreaks(text, u"\n", true).split(u'\n');
    s->JumpTo(at.x(), at.y());
    for (int i = 0; i < parts.size(); ++i) {
        const QPoint c = s->CurrentPosition();
        if (!parts[i].isEmpty())
            s->InsertString(parts[i]);
        // The caret is placed by calculation from the position saved before the insert. Inserting
        // "ab\ncd" at (4,7) goes to (6,7), breaks the line, goes to (0,8) and ends at (2,8).
        s->JumpTo(c.x() + int(parts[i].size()), c.y());
        if (i + 1 < parts.size()) {
            s->BreakString();
            s->JumpTo(0, c.y() + 1);
        }
    }
}

// The word at a point as 0-based [begin, end); begin == end when there is none.
void wordAt(const TCustomEasyEditSource *s, QPoint p, int &b, int &e)
{
    int b1 = 0, e1 = 0;
    s->GetWord(p, b1, e1, TEasyWordSelType::wsWord);
    // GetWord counts from 1 and its end is inclusive, so only the beginning is shifted: 3 and 5
    // become [2, 5), three characters. A begin of 0 or less, or an end before the begin, means no
    // word.
    if (b1 <= 0 || e1 < b1) {
        b = e = 0;
        return;
    }
    b = b1 - 1;
    e = e1;
}

// Removes the text from a up to b; a must not come after b. Only one JumpTo is made, so the caret
// has to stay at a throughout. With "abcd", "ef", "ghijk", a = (2,0) and b = (3,2), the first line
// is cut to "ab", "ef" is joined and cut, then "ghijk" is joined and loses 3 characters, leaving
// "abjk".
void deleteStream(TCustomEasyEditSource *s, QPoint a, QPoint b)
{
    s->JumpTo(a.x(), a.y());
    if (a.y() == b.y()) {
        s->DeleteString(b.x() - a.x());
        return;
    }
    s->DeleteString(MaxInt);
    for (int y = a.y() + 1; y < b.y(); ++y) {
        s->JoinStrings();
        s->DeleteString(MaxInt);
    }
    s->JoinStrings();
    s->DeleteString(b.x());
}

} // namespace

// ---------------------------------------------------------------------------
// Hit tests

QPoint TCustomEasyEdit::mouseTextPoint(QPoint pixel, bool &lineEnd) const
{
    lineEnd = false; // no wrapped rows in this view
    QPoint tp = PixelToTextPoint(pixel);
    const int count = LineCount();
    // A point below the text counts as the end of the last line, and an empty document gives
    // (0,0). Callers therefore get a row and column that are never negative.
    if (tp.y() >= count) {
        tp.setY(std::max(0, count - 1));
        tp.setX(count ? ShownLineLength(tp.y()) : 0);
    }
    tp.setY(std::max(0, tp.y()));
    tp.setX(std::max(0, tp.x()));
    return tp;
}

bool TCustomEasyEdit::PointOnGutter(QPoint p) const
{
    const int left = TextRect().x();
    if (left <= 0)
        return false;
    // In page layout each page has its own gutter strip, so the page at this height is found
    // first. When none is found the first page is used, which means FPages must hold at least one
    // page here.
    if (FPageType == TEasyPageType::ptPageLayout) {
        const int i = FPages->GetPageIndexAt(QPoint(0, p.y() + PagesScrollY()), false);
        const TEasyPage &pg = *FPages->Items(std::max(0, i));
        return p.x() >= pg.LeftOffset() - PagesScrollX() &&
               p.x() < pg.PageRect().left() - pg.LeftIndent();
    }
    return p.x() >= 0 && p.x() < left;
}

// The columns where text is typed: the text area up to the minimap, or in page layout
// the text of the page under the point.
bool TCustomEasyEdit::outsideTextColumns(QPoint p) const
{
    if (FPageType == TEasyPageType::ptPageLayout && FPages->Count() > 0) {
        const int i = FPages->GetPageIndexAt(QPoint(0, p.y() + PagesScrollY()), false);
        if (i >= 0 && i < FPages->Count()) {
            const QRect r = FPages->Items(i)->PageRect();
            return p.x() < r.left() || p.x() > r.right();
        }
    }
    // Also reached in page layout when no page lies at this height. With the minimap hidden its
    // width is 0, and then nothing to the right of the text counts as outside.
    const QRect text = TextRect();
    return p.x() < text.x() || (FMiniMap->GetFullWidth() > 0 && p.x() >= text.x() + text.width());
}

bool TCustomEasyEdit::CursorOnGutter() const
{
    return PointOnGutter(viewport()->mapFromGlobal(QCursor::pos()));
}

bool TCustomEasyEdit::PointOnMinimap(QPoint p) const
{
    const int w = FMiniMap->GetFullWidth();
    if (w < 1)
        return false;
    const int right = viewport()->width();
    return p.x() >= right - w && p.x() < right;
}

bool TCustomEasyEdit::PointOnMinimapPage(QPoint p) const
{
    if (!PointOnMinimap(p))
        return false;
    // A minimap row is 2 pixels high. With TopRow 100, TopLine 60 and 30 rows shown, rel is 40 and
    // the page covers y from 80 up to, but not including, 142. The band is one row longer than
    // RowsShown.
    const int rel = TopRow() - FMiniMap->TopLine();
    return p.y() >= 2 * rel && p.y() < 2 * (rel + RowsShown() + 1);
}

int TCustomEasyEdit::GutterItemAt(QPoint textPoint, int x) const
{
    const int line = textPoint.y();
    if (line < 0 || line >= LineCount())
        return -1;
    // The painter places the images; asking it keeps clicks on what is drawn.
    int left = 0;
    if (PageLayoutShown() && FPages->Count() > 0) {
        const int i = FPages->GetPageIndexAt(QPoint(std::max(0, textPoint.x()), line), true);
        left = FPages->Items(std::max(0, i))->PaintRect(false).left();
    }
    // With word wrap one line fills several rows, so the column where the clicked row starts is
    // passed along with the line. Without wrapping it stays 0.
    int rowStart = 0;
    if (FWordWrap)
        rowStart = PointOfRow(RowOfPoint(QPoint(std::max(0, textPoint.x()), line), false)).x();
    return GutterImageAt(line, rowStart, x - left);
}

bool TCustomEasyEdit::IsUrlAtPoint(QPoint p) const
{
    if (p.x() < TextRect().x() || PointOnMinimap(p))
        return false;
    // The unclamped conversion is used on purpose: mouseTextPoint would move a point below the
    // text to the end of the last line, while here it must fail the range checks. A point past the
    // end of a line is no link either.
    const QPoint tp = PixelToTextPoint(p);
    if (tp.y() < 0 || tp.y() >= LineCount() || tp.x() < 0)
        return false;
    if (tp.x() >= ShownLineLength(tp.y()))
        return false;
    return PaintTokenStyle(tp.y(), tp.x()) == EditSource()->UrlStyleCode();
}

// ---------------------------------------------------------------------------
// Caret and selection by mouse

void TCustomEasyEdit::SetPosByMouse(int x, int y)
{
    bool lineEnd = false;
    const QPoint tp = mouseTextPoint(QPoint(x, y), lineEnd);
    // The line end flag is set before the caret moves. When the caret is already at the point,
    // UpdateCaret still runs so that a changed flag takes effect. Both counters opened here must
    // be closed again on the way out.
    FLineEnd.FPos = lineEnd;
    ++FEndOfLineUpdateCount;
    BeginSelUpdate();
    if (tp != CurrentPosition())
        SetCurrentPosition(tp);
    else
        UpdateCaret();
    EndSelUpdate();
    --FEndOfLineUpdateCount;
}

// Ends the gesture but leaves the selected text and the caret as they are. The flags are cleared
// even when no gesture was running; the triple-click state is not touched, so a double click can
// call this before arming it.
void TCustomEasyEdit::EndMouseSelection()
{
    if (FSelState != TEasySelState::seNone) {
        FSelTimer.stop();
        viewport()->unsetCursor();
        FSelState = TEasySelState::seNone;
    }
    FUpdateSelection = FSelectionUpdated = FStartDrag = false;
}

void TCustomEasyEdit::wordSnap()
{
    // Moving away from the anchor over a word takes the word whole.
    const bool words =
        FOptions.has(TEasyEditorOption::eoWordSelection) || FSelState == TEasySelState::seWord;
    if (words && FSelEnd.y() < LineCount()) {
        int b = 0, e = 0;
        wordAt(EditSource(), FSelEnd, b, e);
        // For a word at [6, 11) and the pointer at column 8, an anchor at 2 puts the caret at 11
        // and an anchor at 15 puts it at 6. An anchor at 7 lies in the same word, so the caret
        // stays at 8 and single letters can be selected.
        const bool forward = ordered1(FSelStart, FSelEnd, true) == FSelStart;
        const bool inside = e > b && FSelEnd.x() >= b && FSelEnd.x() <= e;
        const bool anchorOutside =
            FSelStart.y() != FSelEnd.y() || FSelStart.x() < b || FSelStart.x() > e;
        if (inside && anchorOutside) {
            SetCurrentPosition(QPoint(forward ? e : b, FSelEnd.y()));
            // Tells DragSelectStep that a whole word was taken, so the word holding the anchor has
            // to be completed too.
            FUpdateSelection = true;
            return;
        }
    }
    SetCurrentPosition(FSelEnd);
}

void TCustomEasyEdit::DragSelectStep()
{
    if (FSelState == TEasySelState::seNone)
        return;
    bool lineEnd = false;
    const QPoint p = mouseTextPoint(FLastMouse, lineEnd);
    // A pointer still over the same character changes nothing, so timer ticks end here. Dragging
    // text is exempt and places the caret again at each step.
    if (p == FSelEnd && FSelState != TEasySelState::seDrag)
        return;
    FLineEnd.FPos = lineEnd;
    // While text is dragged only the caret moves, showing where the drop would go; the selection
    // is what will be dropped and must survive.
    if (FSelState == TEasySelState::seDrag) {
        FSelEnd = p;
        BeginSelUpdate();
        SetCurrentPosition(p);
        EndSelUpdate();
        return;
    }
    if (p.x() != FSelEnd.x())
        FSelDirection = p.x() > FSelEnd.x();
    FSelEnd = p;
    BeginSelUpdate();
    ++FEndOfLineUpdateCount;
    wordSnap();
    QPoint anchor = FSelStart;
    const QPoint caret = CurrentPosition();
    // Done once per gesture: an anchor strictly inside a word moves to the word's side away from
    // the caret. With the anchor at 8 in [6, 11), a caret at 20 moves it to 6 and a caret at 2
    // moves it to 11. FSelectionUpdated then keeps it there, even if the direction turns later.
    if (FUpdateSelection && !FSelectionUpdated && FSelStart.y() < LineCount()) {
        int b = 0, e = 0;
        wordAt(EditSource(), FSelStart, b, e);
        if (e > b && FSelStart.x() > b && FSelStart.x() < e) {
            const bool forward = ordered1(FSelStart, caret, true) == FSelStart;
            anchor.setX(forward ? b : e);
            FSelStart = anchor;
        }
        FSelectionUpdated = true;
    }
    // Alt is read at each step, so pressing or releasing it during the drag switches the shape.
    // From anchor (10,2) to caret (4,5) the block is columns 4 to 10 of rows 2 to 5, with columns
    // and rows sorted separately. The stream keeps whole points, so its Left of 10 may exceed its
    // Right of 4.
    const bool block = QApplication::keyboardModifiers() & Qt::AltModifier;
    if (block) {
        SetSelection(TRect{std::min(anchor.x(), caret.x()), std::min(anchor.y(), caret.y()),
                           std::max(anchor.x(), caret.x()), std::max(anchor.y(), caret.y())},
                     TEasySelType::slBlock);
    } else {
        const QPoint a = ordered1(anchor, caret, true), b = ordered1(anchor, caret, false);
        SetSelection(TRect{a.x(), a.y(), b.x(), b.y()}, TEasySelType::slStream);
    }
    --FEndOfLineUpdateCount;
    EndSelUpdate();
}

void TCustomEasyEdit::selectionTimerTick()
{
    if (FSelState == TEasySelState::seNone)
        return;
    // FLastMouse is a pixel position, so a pointer at rest maps to a new text point once the view
    // has scrolled beneath it, and the selection grows without a mouse move.
    DragSelectStep();
}

void TCustomEasyEdit::startTextDrag()
{
    auto *mime = new QMimeData;
    mime->setText(EmGetSelText());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // exec returns only when the drag is over, and a drop on this editor runs dropEvent inside
    // that call. It clears FDragFlag, which keeps the code below from deleting text that has
    // already been moved.
    FDragFlag = true;
    const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // A move into another control removes the text here; a drop on ourselves moved it already.
    if (done == Qt::MoveAction && FDragFlag && drag->target() != viewport() &&
        FSelType == TEasySelType::slStream && !ReadOnly()) {
        TCustomEasyEditSource *s = EditSource();
        // The line by line deletion runs inside one source update. The selection is reset only
        // afterwards, because its rectangle supplies the range to delete.
        s->BeginSourceUpdate(oprOther);
        deleteStream(s, QPoint(FSelRect.Left, FSelRect.Top),
                     QPoint(FSelRect.Right, FSelRect.Bottom));
        s->EndSourceUpdate();
        SetSelection(TRect{}, TEasySelType::slNone);
    }
    FDragFlag = false;
}

// ---------------------------------------------------------------------------
// Events

void TCustomEasyEdit::mousePressEvent(QMouseEvent *event)
{
    FLastInput.start();
    QAbstractScrollArea::mousePressEvent(event);
    const QPoint pt = event->position().toPoint();
    const int x = pt.x(), y = pt.y();
    const Qt::MouseButton button = event->button();
    const Qt::KeyboardModifiers shift = event->modifiers();
    FLastMouse = pt;

    FMouseOnMinimap = PointOnMinimap(pt);
    FMouseOnMinimapPage = FMouseOnMinimap && PointOnMinimapPage(pt);
    if (FMouseOnMinimap) {
        // Other buttons do nothing on the minimap. The flags are cleared so that later moves and
        // the release do not take this press for a minimap drag.
        if (button != Qt::LeftButton) {
            FMouseOnMinimap = FMouseOnMinimapPage = false;
            return;
        }
        if (FMouseOnMinimapPage) {
            FMiniMap->BeginDrag(y);
        } else {
            setFocus(Qt::MouseFocusReason);
            // The inverse of the 2 pixel rows: with TopLine 60, y = 100 gives row 110, and with 30
            // rows shown the window starts at row 95, which centers the clicked row. Near the top
            // the result is held at 0.
            const int row = FMiniMap->TopLine() + y / 2;
            MinimapSetWindowLine(std::max(0, row - RowsShown() / 2));
        }
        viewport()->update();
        return;
    }

    // The old caret, anchor and selection type are saved before SetPosByMouse changes the caret.
    // The navigation mark and a Shift+click further down both need the state before the press.
    const QPoint c0 = CurrentPosition();
    bool lineEnd = false;
    const QPoint P = mouseTextPoint(pt, lineEnd);
    const QPoint oldAnchor = FSelStart;
    const bool wasStream = FSelType == TEasySelType::slStream;
    if (button == Qt::LeftButton)
        EditSource()->PlaceNavigateBackMark(P.y(), P.x(), c0, false);
    setFocus(Qt::MouseFocusReason);
    const bool onGutter = PointOnGutter(pt);

    // A right click moves the caret only with the option set and outside the selection, so a right
    // click on selected text leaves it selected.
    if (button == Qt::LeftButton || button == Qt::MiddleButton ||
        (button == Qt::RightButton && FOptions.has(TEasyEditorOption::eoMoveOnRightClick) &&
         !InsideBlock(P.x(), P.y()))) {
        SetPosByMouse(x, y);
        if (button == Qt::RightButton) {
            SetSelection(TRect{}, TEasySelType::slNone);
            FSelStart = CurrentPosition();
        }
    }
    // The third press must hit exactly the pixel of the double click while the flag is still set.
    // The state becomes seSel so that the release ends it like any other selection.
    if (FTripleClickSelection && button == Qt::LeftButton && pt == FTripleClickPos) {
        FTripleClickSelection = false;
        FTripleClickTimer.stop();
        selectWholeLine(CurrentPosition().y());
        FSelState = TEasySelState::seSel;
    } else if (button == Qt::LeftButton && CanSelect()) {
        if (FSelState == TEasySelState::seNone) {
            const QPoint caret = CurrentPosition();
            // A press inside the selection may be the start of moving it, so it is not cleared
            // yet. With Shift a system drag starts, which can leave the editor; otherwise the
            // editor follows the pointer itself in the seDrag state. A press on the gutter never
            // drags text.
            if (FSelType != TEasySelType::slNone && InsideBlock(caret.x(), caret.y()) &&
                FOptions.has(TEasyEditorOption::eoEnableDragging) && !ReadOnly() && !onGutter) {
                if (shift & Qt::ShiftModifier) {
                    startTextDrag();
                } else {
                    FSelState = TEasySelState::seDrag;
                    FDragPressPos = pt;
                    FSelTimer.start();
                }
            } else {
                SetSelection(TRect{}, TEasySelType::slNone);
                FSelState = TEasySelState::seSel;
                FSelStart = caret;
                FSelEnd = caret;
                if (shift & Qt::ShiftModifier) {
                    // Shift+click extends a stream selection from its old anchor; otherwise the
                    // selection starts at the caret's position before the click. The end (-1,-1)
                    // cannot equal a clamped text point, so DragSelectStep does not return early
                    // as if nothing had moved.
                    FSelStart = wasStream ? oldAnchor : c0;
                    FSelEnd = QPoint(-1, -1);
                    DragSelectStep();
                } else {
                    FSelTimer.start();
                }
            }
            FSelectionUpdated = FUpdateSelection = false;
        } else {
            // A press while a gesture is still marked as running ends that gesture instead of
            // starting a second one.
            EndMouseSelection();
        }
    } else if (button == Qt::RightButton && FSelState != TEasySelState::seNone) {
        EndMouseSelection();
    }
    FUrlUnderCursor = IsUrlAtPoint(pt);
    FMouseOnGutter = onGutter;
    const TEasyEditSourceMacroState ms = EditSource()->MacroState();
    // In any macro state other than idle or playing, a press empties the macro list, so the steps
    // gathered before the click are dropped.
    if (ms != TEasyEditSourceMacroState::csNoAction &&
        ms != TEasyEditSourceMacroState::csPlayingMacro)
        EditSource()->MacroList().Clear();
}

// The whole line with its line break (the last line to its end), the caret after it, so
// that Shift+Down goes on from there.
void TCustomEasyEdit::selectWholeLine(int line)
{
    const TRect r = line + 1 < LineCount() ? TRect{0, line, 0, line + 1}
                                           : TRect{0, line, ShownLineLength(line), line};
    BeginSelUpdate();
    SetCurrentPosition(QPoint(r.Right, r.Bottom));
    EndSelUpdate();
    SetSelection(r, TEasySelType::slStream);
    FSelStart = QPoint(0, line);
    FSelEnd = QPoint(r.Right, r.Bottom);
}

void TCustomEasyEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    QAbstractScrollArea::mouseDoubleClickEvent(event);
    const QPoint pt = event->position().toPoint();
    FLastMouse = pt;
    if (PointOnMinimap(pt))
        return;
    if (PointOnGutter(pt)) {
        bool le = false;
        const QPoint tp = mouseTextPoint(pt, le);
        GutterDblClick(tp.y(), GutterItemAt(tp, pt.x()),
                       MouseShiftState(event->modifiers(), event->button(), true));
        // This event stands in for the second press: the release that follows is
        // a gutter release, which keeps the line just selected and reports the click.
        FMouseOnGutter = true;
        return;
    }
    if (event->button() != Qt::LeftButton || !CanSelect())
        return;
    // A double click on the mark of a folded block opens the block.
    if (PaintAllowHiddenLines() &&
        FCollapseOptions.has(TEasyCollapseOption::coPaintCollapsedButtons)) {
        const QPoint tp = PixelToTextPoint(pt);
        const TEasyStrings &strings = EditSource()->Strings();
        const bool folded = tp.y() >= 0 && tp.y() < strings.Count() && strings.GetCollapsed(tp.y());
        // The mark is drawn right after the line's text. For a line of 20 characters and an empty
        // mark, columns 20, 21 and 22 open the block; column 19 still belongs to the text.
        const int len = folded ? int(strings[tp.y()].size()) : 0;
        const int markLen = folded ? int(strings.GetHiddenMark(tp.y()).size()) : 0;
        // An empty mark is drawn as "...".
        if (folded && tp.x() >= len && tp.x() < len + (markLen ? markLen : 3)) {
            StopHintTimer();
            ToggleFold(tp.y());
            EditSource()->EditorActionHook(63);
            return;
        }
    }
    SetPosByMouse(pt.x(), pt.y());
    const QPoint caret = CurrentPosition();
    // Clears what the first press of the double click may have left running, so the state set
    // below starts clean.
    EndMouseSelection();
    if (FOptions.has(TEasyEditorOption::eoDblClickLine)) {
        selectWholeLine(caret.y());
        // In this state the release only resets FSelState, without checking where the caret
        // stands, so the line stays selected.
        FSelState = TEasySelState::seWord;
    } else {
        int b = 0, e = 0;
        if (caret.y() < LineCount())
            wordAt(EditSource(), caret, b, e);
        if (e > b) {
            BeginSelUpdate();
            SetCurrentPosition(QPoint(e, caret.y()));
            EndSelUpdate();
            SetSelection(TRect{b, caret.y(), e, caret.y()}, TEasySelType::slStream);
        }
        // Dragging on extends the selection word by word from this word.
        FSelState = TEasySelState::seSel;
        FSelStart = QPoint(b, caret.y());
        FSelEnd = QPoint(e, caret.y());
        FUpdateSelection = true;
        // The anchor already stands at the edge of the word, so it is marked as adjusted and
        // DragSelectStep will not move it again.
        FSelectionUpdated = true;
        FSelTimer.start();
        if (FOptions.has(TEasyEditorOption::eoTripleClickLine)) {
            FTripleClickSelection = true;
            FTripleClickPos = pt;
            FTripleClickTimer.start(QApplication::doubleClickInterval());
        }
    }
    EditSource()->EditorActionHook(63);
}

void TCustomEasyEdit::mouseMoveEvent(QMouseEvent *event)
{
    QAbstractScrollArea::mouseMoveEvent(event);
    const QPoint pt = event->position().toPoint();
    FLastMouse = pt;
    const bool over = PointOnMinimap(pt);
    // The time is stamped and the timer started only when the pointer enters or leaves the
    // minimap, not at each move within it.
    if (over != FMouseOverMinimap) {
        FMouseOverMinimap = over;
        FMouseOverMinimapTime = QDateTime::currentMSecsSinceEpoch();
        StartMinimapTimer();
    }
    // Dragging the minimap page consumes the move, so neither hints nor the selection react to it.
    if (FMouseOnMinimapPage && (event->buttons() & Qt::LeftButton)) {
        FMiniMap->DragPage(pt.y());
        return;
    }
    FStartDrag = FSelState == TEasySelState::seDrag;
    // Resting on a folded block's mark previews its hidden lines after the hint pause.
    const bool onMark = FSelState == TEasySelState::seNone && IsCollapsedMarkAt(pt);
    if (onMark) {
        // The timer starts only when no hint is showing and none is pending; otherwise small
        // movements over the mark would keep restarting the pause.
        if (!(FPopupHint && FPopupHint->Visible()) && !HintTimerActive())
            StartHintTimer();
    } else {
        // Leaving the mark always takes down its preview, while another visible hint is hidden
        // only when it has AutoHide set. The selection step runs only off a mark, and a mark
        // counts only while no gesture is running.
        if (FCollapsedHint) {
            FCollapsedHint = false;
            StopHintTimer();
            HidePopupHint();
        } else if (FPopupHint && FPopupHint->Visible() && FPopupHint->AutoHide) {
            StopHintTimer();
            HidePopupHint();
        }
        DragSelectStep();
    }
    // Pointer shape.
    if (FSelState == TEasySelState::seNone) {
        const bool url = IsUrlAtPoint(pt);
        if (url != FCursorIsUrl) {
            FCursorIsUrl = url;
            if (url)
                viewport()->setCursor(Qt::PointingHandCursor);
            else
                viewport()->setCursor(Qt::IBeamCursor);
        }
        if (!url) {
            // Selected text can be dragged: the arrow says so, but only over real lines.
            const QPoint tp = PixelToTextPoint(pt);
            const bool arrow =
                outsideTextColumns(pt) || (FSelType != TEasySelType::slNone && tp.y() >= 0 &&
                                           tp.y() < LineCount() && InsideBlock(tp.x(), tp.y()));
            viewport()->setCursor(arrow ? Qt::ArrowCursor : Qt::IBeamCursor);
        }
    } else if (FSelState == TEasySelState::seDrag) {
        viewport()->setCursor(Qt::DragMoveCursor);
    }
}

void TCustomEasyEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QAbstractScrollArea::mouseReleaseEvent(event);
    const QPoint pt = event->position().toPoint();
    FLastMouse = pt;
    const Qt::MouseButton button = event->button();
    if (button == Qt::LeftButton) {
        switch (FSelState) {
        case TEasySelState::seSel: {
            EndMouseSelection();
            const QPoint c = CurrentPosition();
            // After selecting, the caret stands on an edge of the selection. If it does not, the
            // selection does not belong to this gesture and is dropped.
            if (FSelType != TEasySelType::slNone && !IsSelectionEdge(c.x(), c.y()))
                SetSelection(TRect{}, TEasySelType::slNone);
            break;
        }
        case TEasySelState::seDrag: {
            // The last step has to come before EndMouseSelection, since it returns at once when no
            // gesture is running. It brings the caret to the release point, where the text is
            // dropped; Ctrl copies instead of moving. When DropText returns false the selection is
            // cleared.
            DragSelectStep();
            EndMouseSelection();
            if (!DropText(!(event->modifiers() & Qt::ControlModifier)))
                SetSelection(TRect{}, TEasySelType::slNone);
            break;
        }
        case TEasySelState::seWord:
            FSelState = TEasySelState::seNone;
            break;
        case TEasySelState::seNone:
            // Reached when the press started no gesture or ended one. The selection is cleared
            // unless a system drag is under way or the press was on the gutter or minimap, which
            // keep it.
            if (!FDragFlag && !FMouseOnGutter && !FMouseOnMinimap)
                SetSelection(TRect{}, TEasySelType::slNone);
            break;
        }
        // Tested after the switch, when the gesture has been reset. The press and the release must
        // both be on a link, so dragging from plain text onto one does not open it.
        if (FUrlUnderCursor && FSelState == TEasySelState::seNone && IsUrlAtPoint(pt))
            OpenUrlAt(PixelToTextPoint(pt));
    }
    if (FMouseOnGutter && PointOnGutter(pt)) {
        bool le = false;
        const QPoint tp = mouseTextPoint(pt, le);
        GutterClick(tp.y(), GutterItemAt(tp, pt.x()), MouseShiftState(event->modifiers(), button));
    }
    FMouseOnGutter = FMouseOnMinimap = FMouseOnMinimapPage = false;
    FUrlUnderCursor = false;
}

// ---------------------------------------------------------------------------
// Links

void TCustomEasyEdit::OpenUrlAt(QPoint textPoint)
{
    const int line = textPoint.y();
    if (line < 0 || line >= LineCount())
        return;
    const QString s = PaintLineText(line);
    if (textPoint.x() < 0 || textPoint.x() >= s.size())
        return;
    const std::uint16_t style = PaintTokenStyle(line, textPoint.x());
    int b = textPoint.x(), e = textPoint.x() + 1;
    // The link is the run of characters sharing the clicked style, with e exclusive. If columns 5
    // to 24 share it and column 12 is clicked, b is 5, e is 25 and 20 characters are taken.
    while (b > 0 && PaintTokenStyle(line, b - 1) == style)
        --b;
    while (e < s.size() && PaintTokenStyle(line, e) == style)
        ++e;
    UrlJump(QStringView(s).mid(b, e - b).toString()); // a copy: s is lent
}

void TCustomEasyEdit::UrlJump(const QString &link)
{
    QString url = link;
    // The mail prefix is added before OnUrlJump runs, so the handler sees the completed link. A
    // handler that sets handled stops everything that follows.
    if (isEmailAddress(url) && !url.contains(QLatin1String("MAILTO:"), Qt::CaseInsensitive))
        url.prepend(QLatin1String("mailto:"));
    bool handled = false;
    if (OnUrlJump)
        OnUrlJump(this, url, handled);
    if (handled)
        return;
    QUrl u = QUrl::fromUserInput(url);
    // Text without a colon names no scheme and is taken as a web address, whatever fromUserInput
    // made of it. A bare name that matches a local file therefore does not become a file link.
    if (!url.contains(u':'))
        u = QUrl(QStringLiteral("http://") + url);
    const QString scheme = u.scheme().toLower();
    // A link in a document could name a local program or a handler of any scheme: only
    // web and mail links open without asking.
    static const QStringList safe{QStringLiteral("http"), QStringLiteral("https"),
                                  QStringLiteral("ftp"), QStringLiteral("mailto")};
    if (!safe.contains(scheme)) {
        const auto answer =
            foundation::AskQuestion(foundation::FormatText(foundation::strOpenLinkQuestion, {url}),
                                    foundation::PromptButtons::YesNo,
                                    foundation::MessageKind::Warning, foundation::PromptAnswer::No);
        if (answer != foundation::PromptAnswer::Yes)
            return;
    }
    QDesktopServices::openUrl(u);
}

// ---------------------------------------------------------------------------
// Drops from other programs or from our own QDrag

void TCustomEasyEdit::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText() && !ReadOnly())
        event->acceptProposedAction();
}

void TCustomEasyEdit::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasText() || ReadOnly())
        return;
    bool le = false;
    const QPoint tp = mouseTextPoint(event->position().toPoint(), le);
    // The caret follows the pointer as the drop mark, and the update bracket lets it move without
    // giving up the selection being dragged.
    BeginSelUpdate();
    SetCurrentPosition(tp);
    EndSelUpdate();
    event->acceptProposedAction();
}

void TCustomEasyEdit::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasText() || ReadOnly())
        return;
    bool le = false;
    const QPoint tp = mouseTextPoint(event->position().toPoint(), le);
    BeginSelUpdate();
    SetCurrentPosition(tp);
    EndSelUpdate();
    if (event->source() == this || event->source() == viewport()) {
        // DropText takes no position, so the caret placed above is the target. Its argument is
        // true for a move, hence the negation; Ctrl asks for a copy even when the proposed action
        // is a move.
        const bool copy =
            event->dropAction() == Qt::CopyAction || (event->modifiers() & Qt::ControlModifier);
        if (!DropText(!copy))
            SetSelection(TRect{}, TEasySelType::slNone);
        FDragFlag = false; // moved here already
        event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
        return;
    }
    TCustomEasyEditSource *s = EditSource();
    // Text from elsewhere may span several lines; the bracket turns its inserts and line breaks
    // into one source update.
    s->BeginSourceUpdate(oprOther);
    insertText(s, tp, event->mimeData()->text());
    s->EndSourceUpdate();
    event->acceptProposedAction();
}

} // namespace editor
