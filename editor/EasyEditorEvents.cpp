// How the editor answers the window system: the edit-control requests, the wheel, moving
// the window content, the window timers, and a guard that keeps a failing key or mouse
// handler from taking the program down without a trace.

#include "editor/EasyEditor.h"
#include "editor/EasyPopupForm.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDateTime>
#include <QMimeData>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <exception>

namespace editor {

bool TCustomEasyEdit::initInput()
{
    FSelTimer.setInterval(30);
    QObject::connect(&FSelTimer, &QTimer::timeout, [this] { selectionTimerTick(); });
    FTripleClickTimer.setSingleShot(true);
    QObject::connect(&FTripleClickTimer, &QTimer::timeout,
                     [this] { FTripleClickSelection = false; });
    FMiniMapTimer.setInterval(30);
    QObject::connect(&FMiniMapTimer, &QTimer::timeout, [this] { minimapTimerTick(); });
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    setAcceptDrops(true);
    initEvents();
    return true;
}

// ---------------------------------------------------------------------------
// Exceptions inside input handling are reported, not lost.

namespace {

bool isInputEvent(QEvent::Type t)
{
    switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TCustomEasyEdit::GuardInput(QEvent *e, const std::function<bool()> &f)
{
    if (!isInputEvent(e->type()))
        return f();
    try {
        return f();
    } catch (const std::exception &ex) {
        qWarning("Editor: %s while handling input event %d", ex.what(), int(e->type()));
    } catch (...) {
        qWarning("Editor: unknown exception while handling input event %d", int(e->type()));
    }
    e->accept();
    return true;
}

bool TCustomEasyEdit::viewportEvent(QEvent *e)
{
    if (e->type() == QEvent::Leave) {
        const bool r = QAbstractScrollArea::viewportEvent(e);
        mouseLeft();
        return r;
    }
    if (e->type() == QEvent::Resize) {
        // Rows follow the width of the text area, which also changes when a scroll bar
        // comes or goes.
        auto *r = static_cast<QResizeEvent *>(e);
        if (FWordWrap && r->size().width() != r->oldSize().width())
            rewrapKeepingTop(); // EasyEditorWrap.cpp
    }
    return GuardInput(e, [&] { return QAbstractScrollArea::viewportEvent(e); });
}

void TCustomEasyEdit::mouseLeft()
{
    FMouseOverMinimap = false;
    FMouseOverMinimapTime = QDateTime::currentMSecsSinceEpoch();
    if (FOptions2.has(TEasyEditorOption2::eoMinimap))
        StartMinimapTimer();
    // A hint that belongs to the pointer goes with it; one the caret asked for stays.
    if (FCollapsedHint || HintTimerActive()) {
        StopHintTimer();
        HidePopupHint();
    } else if (FPopupHint && FPopupHint->Visible() &&
               (FPopupHint->AutoHide || FPopupHint->UseHintRect)) {
        HidePopupHint();
    }
    if (OnMouseLeave)
        OnMouseLeave(this);
}

// ---------------------------------------------------------------------------
// Edit-control requests

int TCustomEasyEdit::linearOffset(QPoint p) const
{
    return TextPointToPos(p);
}

// Offsets past the end stand for the end of the text, as the edit-control messages expect.
QPoint TCustomEasyEdit::pointFromOffset(int offset) const
{
    return PosToTextPoint(std::clamp(offset, 0, GetTextLen()));
}

void TCustomEasyEdit::EmExGetSel(int &start, int &end) const
{
    start = end = 0;
    if (FSelType == TEasySelType::slNone)
        return;
    start = linearOffset(QPoint(FSelRect.Left, FSelRect.Top));
    end = linearOffset(QPoint(FSelRect.Right, FSelRect.Bottom));
}

quint32 TCustomEasyEdit::EmGetSel() const
{
    int s = 0, e = 0;
    EmExGetSel(s, e);
    if (s > 0xFFFF || e > 0xFFFF)
        return 0;
    return quint32(s) | (quint32(e) << 16);
}

namespace {

QString streamText(const TEasyStrings *l, const TRect &r)
{
    QString out;
    for (int y = r.Top; y <= r.Bottom && y < l->Count(); ++y) {
        const QString s = l->Get(y);
        const int from = y == r.Top ? std::min<int>(r.Left, s.size()) : 0;
        const int to = y == r.Bottom ? std::min<int>(r.Right, s.size()) : int(s.size());
        if (y > r.Top)
            out += QStringLiteral("\r\n");
        if (to > from)
            out += s.mid(from, to - from);
    }
    return out;
}

} // namespace

int TCustomEasyEdit::EmSetSel(int start, int end)
{
    if (start == 0 && end == -1) {
        const int last = std::max(0, LineCount() - 1);
        SetSelection(TRect{0, 0, LineCount() ? int(Lines()->Get(last).size()) : 0, last},
                     TEasySelType::slStream);
    } else {
        const QPoint a = pointFromOffset(std::min(start, end)),
                     b = pointFromOffset(std::max(start, end));
        SetSelection(TRect{a.x(), a.y(), b.x(), b.y()}, TEasySelType::slStream);
    }
    return int(EmGetSelText().size());
}

QString TCustomEasyEdit::EmGetSelText() const
{
    if (FSelType == TEasySelType::slNone)
        return QString();
    if (FSelType == TEasySelType::slStream)
        return streamText(Lines(), FSelRect);
    QStringList parts;
    for (int y = FSelRect.Top; y <= FSelRect.Bottom && y < LineCount(); ++y)
        parts << Lines()->Get(y).mid(FSelRect.Left, FSelRect.Right - FSelRect.Left);
    return parts.join(QStringLiteral("\r\n"));
}

QString TCustomEasyEdit::EmGetTextRange(int start, int end)
{
    if (start == 0 && end == -1)
        return Lines()->GetTextAsStr();
    const QPoint a = pointFromOffset(std::min(start, end)),
                 b = pointFromOffset(std::max(start, end));
    return streamText(Lines(), TRect{a.x(), a.y(), b.x(), b.y()});
}

bool TCustomEasyEdit::EmLineScroll(int chars, int lines)
{
    if (PageLayoutShown()) {
        const long long y = FWindowLine + (long long)lines * rowHeight();
        const long long x = FWindowChar + (long long)chars * charWidth();
        SetWindowLine(int(std::clamp<long long>(y, 0, MaxWindowLine())));
        SetWindowChar(int(std::clamp<long long>(x, 0, MaxWindowChar())));
        return true;
    }
    const int row = std::clamp(PaintRealToVisibleLine(FWindowLine) + lines, 0, MaxVisibleLine());
    SetWindowLine(PaintVisibleToRealLine(row));
    SetWindowChar(std::max(0, FWindowChar + chars));
    return true;
}

bool TCustomEasyEdit::EmGetModify() const
{
    return Modified();
}

int TCustomEasyEdit::EmLineIndex(int line) const
{
    if (line == -1)
        line = CurrentPosition().y();
    return linearOffset(QPoint(0, line));
}

QString TCustomEasyEdit::EmGetLine(int line, int maxChars) const
{
    if (line < 0 || line >= LineCount())
        return QString();
    return Lines()->Get(line).left(std::max(0, maxChars));
}

bool TCustomEasyEdit::EmCanUndo() const
{
    return CanUndo();
}

bool TCustomEasyEdit::EmUndo()
{
    const bool could = CanUndo();
    EditSource()->Undo();
    return could;
}

int TCustomEasyEdit::EmLineFromChar(int pos) const
{
    return pointFromOffset(pos).y();
}

void TCustomEasyEdit::EmEmptyUndoBuffer()
{
    EditSource()->UndoList().Clear();
    EditSource()->RedoList().Clear();
}

int TCustomEasyEdit::EmGetFirstVisibleLine() const
{
    return PixelToTextPoint(QPoint(0, 0)).y();
}

QPoint TCustomEasyEdit::EmPosFromChar(int aChar, int line) const
{
    return TextToPixelPoint(QPoint(aChar, line));
}

bool TCustomEasyEdit::EmCanPaste(int format) const
{
    if (format != 0 && format != 1)
        return false;
    const QMimeData *m = QApplication::clipboard()->mimeData();
    return !ReadOnly() && m && m->hasText();
}

unsigned TCustomEasyEdit::GetDlgCode() const
{
    unsigned code = 0x85; // arrows, characters, all keys
    if (FWantTabs)
        code |= 0x02;
    if (!FWantReturns)
        code &= ~4u;
    return code;
}

// ---------------------------------------------------------------------------
// Wheel and scrolling

void TCustomEasyEdit::MouseWheel(int delta, Qt::KeyboardModifiers modifiers)
{
    FWheelDelta += delta;
    const int n = FWheelDelta / 120; // toward zero
    if (n == 0)
        return;
    if ((modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
        Qt::ShiftModifier) {
        // Sideways even under word wrap, where the column stays 0: n steps, right for a
        // negative n.
        for (int k = 0; k < std::abs(n); ++k)
            ScrollHorz(n < 0 ? 1 : 0);
        FWheelDelta -= n * 120;
        return;
    }
    int step = QApplication::wheelScrollLines();
    if (step < 0)
        step = std::max(1, RowsShown());
    step = std::max(1, step);
    int value;
    if (PageLayoutShown()) {
        value = std::clamp(FWindowLine - n * step * std::max(1, rowHeight()), 0, MaxWindowLine());
    } else {
        const int row = TopRow() - n * step;
        value = std::clamp(row, 0, MaxVisibleLine());
    }
    DoBeforeScroll(true, 4, value);
    if (PageLayoutShown())
        SetWindowLine(value);
    else
        SetTopRow(value);
    FWheelDelta -= n * 120;
    DoScroll(true, 4);
}

bool TCustomEasyEdit::MouseHWheel(int delta)
{
    const int n = delta / 60;
    if (n == 0)
        return false;
    for (int k = 0; k < std::abs(n); ++k)
        ScrollHorz(n > 0 ? 1 : 0);
    return true;
}

void TCustomEasyEdit::wheelEvent(QWheelEvent *event)
{
    const QPoint d = event->angleDelta();
    if (d.y() != 0)
        MouseWheel(d.y(), event->modifiers());
    else if (d.x() != 0)
        MouseHWheel(-d.x());
    event->accept();
}

void TCustomEasyEdit::ScrollWindowContent(int oldLine, int oldChar)
{
    if (FDisableUpdate || FUpdateCount > 0 || !isVisible())
        return;
    const bool lineChanged = oldLine != FWindowLine, charChanged = oldChar != FWindowChar;
    if (!lineChanged && !charChanged)
        return;
    const int vw = viewport()->width(), vh = viewport()->height();
    // The minimap's picture stays valid (it follows display rows, not the window); only its
    // strip is shown anew, with the page mark at the new place. Sideways the mark does not
    // move: typing past the right edge scrolls every few keys, and a strip and gutter
    // redrawn at full height each time (clipped to an uneven region, which Qt's raster
    // fills hand out to its thread pool) made those keys several times dearer.
    const int full = FMiniMap->GetFullWidth();
    if (full > 0 && lineChanged)
        viewport()->update(QRect(std::max(0, vw - full), 0, std::min(vw, full), vh));
    // Page layout moves by pages' pixels and paints paper around the text: repainted whole.
    const bool pageLayout = FPageType == TEasyPageType::ptPageLayout;
    if (!FBackground->NeedPaint() && !pageLayout && lineChanged != charChanged) {
        const QRect text = TextRect();
        int dy = 0, dx = 0;
        if (lineChanged) {
            const int oldRow = FWordWrap ? oldLine : PaintRealToVisibleLine(oldLine);
            dy = (oldRow - TopRow()) * rowHeight();
        } else {
            dx = (oldChar - FWindowChar) * charWidth();
        }
        if (std::abs(dx) < vw / 2 && std::abs(dy) < vh / 2) {
            // Vertically the gutter and line numbers move with the text; horizontally only
            // the text does.
            const QRect band = lineChanged ? QRect(0, 0, text.right() + 1, vh)
                                           : QRect(text.x(), 0, text.width(), vh);
            viewport()->scroll(dx, dy, band);
            // The caret drawn last moved with the pixels: its cells there are painted anew.
            if (!FCaretCells.isEmpty()) {
                FCaretCells.translate(dx, dy);
                viewport()->update(FCaretCells);
            }
            const int gw = FGutter->GetWidth();
            if (lineChanged && gw > 0 &&
                (FGutter->Background().NeedPaint() ||
                 FGutter->Brush().toQBrush().style() != Qt::SolidPattern))
                viewport()->update(QRect(0, 0, gw, vh + 1));
            return;
        }
    }
    viewport()->update();
}

// ---------------------------------------------------------------------------
// Timers

void TCustomEasyEdit::StartMinimapTimer()
{
    FMiniMapTimerEnabled = true;
    if (!FMiniMapTimer.isActive())
        FMiniMapTimer.start();
}

void TCustomEasyEdit::StopMinimapTimer()
{
    FMiniMapTimerEnabled = false;
    FMiniMapTimer.stop();
}

void TCustomEasyEdit::minimapTimerTick()
{
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - FMouseOverMinimapTime;
    const double L = MinimapLightness(FMouseOverMinimap, elapsed, false);
    if (std::abs(L - FMiniMap->PageLightness()) > 1e-9) {
        const int full = FMiniMap->GetFullWidth();
        const int w = viewport()->width();
        if (full > 0)
            viewport()->update(QRect(std::max(0, w - full), 0, full, viewport()->height()));
    }
    if (elapsed > 150)
        StopMinimapTimer();
}

// ---------------------------------------------------------------------------
// Scroll bars: their actions run the scroll commands, so that thumb tracking, the
// before-scroll event and the scroll hint behave alike for every way of scrolling.

void TCustomEasyEdit::initEvents()
{
    for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()}) {
        const bool vertical = bar == verticalScrollBar();
        QObject::connect(bar, &QAbstractSlider::actionTriggered,
                         [this, vertical](int action) { scrollBarAction(vertical, action); });
        // Without thumb tracking the view waits for the thumb to be released.
        QObject::connect(bar, &QAbstractSlider::sliderPressed, [this, bar] {
            bar->setTracking(FOptions.has(TEasyEditorOption::eoThumbTracking));
        });
        if (vertical) {
            QObject::connect(bar, &QAbstractSlider::sliderMoved, [this, bar](int) {
                if (!bar->hasTracking())
                    ShowScrollHint(5);
            });
            // The end of scrolling comes after the released thumb's last move.
            QObject::connect(bar, &QAbstractSlider::sliderReleased, [this] {
                ShowScrollHint(8);
                QMetaObject::invokeMethod(viewport(), [this] { ScrollVert(8); },
                                          Qt::QueuedConnection);
            });
        }
    }
}

void TCustomEasyEdit::scrollBarAction(bool vertical, int action)
{
    QScrollBar *bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    int code;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = 0;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = 1;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = 2;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = 3;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = 6;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = 7;
        break;
    case QAbstractSlider::SliderMove:
        code = bar->isSliderDown() ? 5 : 4;
        break;
    default:
        return;
    }
    const int pos = bar->sliderPosition();
    if (vertical) {
        ScrollVert(code, pos);
        ShowScrollHint(code);
    } else {
        ScrollHorz(code, pos);
    }
    // The thumb shows where the view went; the bar then takes that as its value, which
    // scrollContentsBy recognises as nothing new.
    if (code != 5 || FOptions.has(TEasyEditorOption::eoThumbTracking)) {
        FInScrollUpdate = true;
        bar->setSliderPosition(vertical ? (PageLayoutShown() ? FWindowLine : TopRow())
                                        : FWindowChar);
        FInScrollUpdate = false;
    }
}

void TCustomEasyEdit::DoBeforeScroll(bool vertical, int code, int &value)
{
    if (OnBeforeScroll)
        OnBeforeScroll(this, vertical, code, value);
}

void TCustomEasyEdit::ShowScrollHint(int code)
{
    if (!FOptions.has(TEasyEditorOption::eoShowScrollHint))
        return;
    if (code == 8) {
        if (FScrollHintShown)
            HidePopupHint();
        FScrollHintShown = false;
        return;
    }
    if (code != 5)
        return;
    int row = TopRow();
    if (!FOptions.has(TEasyEditorOption::eoThumbTracking)) {
        // The row the window would show at the top for the thumb's position.
        const int pos = verticalScrollBar()->sliderPosition();
        row = PageLayoutShown() ? pageRowAtDocY(pos) : pos;
    }
    const int line = std::clamp(FWordWrap ? PointOfRow(std::max(0, row)).y()
                                          : PaintVisibleToRealLine(std::max(0, row)),
                                0, std::max(0, LineCount() - 1));
    int page = 0;
    QString text;
    if (FPageType != TEasyPageType::ptNormal) {
        page = std::max(0, FPages->GetPageIndexAt(QPoint(0, line), true)) + 1;
        text =
            QStringLiteral("\\rtf\\b Page : \\b0 %1, \\b Line : \\b0 %2 ").arg(page).arg(line + 1);
    } else {
        text = QStringLiteral("\\rtf\\b Line : \\b0 %1 ").arg(line + 1);
    }
    DoScrollHint(line, page, text);
    // Right-aligned with the text area, at the pointer's height, inside the control.
    const QSize size = PopupHint()->GetSize(text);
    const QRect client = viewport()->rect();
    const int y = std::clamp(viewport()->mapFromGlobal(QCursor::pos()).y(), client.top(),
                             std::max(client.top(), client.bottom() - size.height()));
    ShowPopupHintEx(text, viewport()->mapToGlobal(QPoint(client.right() - size.width(), y)), false,
                    true);
    FScrollHintShown = true;
}

int TCustomEasyEdit::MaxWindowLine() const
{
    if (PageLayoutShown())
        return std::max(0, pagesScrollHeight() - viewport()->height());
    const int last = std::max(0, (FWordWrap ? DisplayRowCount() : LineCount()) - 1);
    if (!FHideScrollBars || FPageType == TEasyPageType::ptPageLayout)
        return last;
    // The last row, or the end-of-file mark's row below it, stays at the bottom.
    const int topRow = std::max(0, VisibleLineCount() - std::max(1, RowsShown()));
    return std::min(last, FWordWrap ? topRow : PaintVisibleToRealLine(topRow));
}

int TCustomEasyEdit::MaxWindowChar()
{
    if (PageLayoutShown())
        return std::max(0, pagesScrollWidth() - viewport()->width());
    if (FWordWrap && FPageType != TEasyPageType::ptPageLayout) // a page may be wider
        return 0;
    if (!FHideScrollBars || FPageType == TEasyPageType::ptPageLayout)
        return INT_MAX;
    // The caret at the end of the longest line stands one column past it.
    return std::max(0, GetMaxLineWidth() + 1 - ColumnsShown());
}

// ---------------------------------------------------------------------------
// Focus

void TCustomEasyEdit::FocusGained()
{
    EditSource()->Focused = true;
    // A list still up keeps the editor's caret on its behalf.
    if (!CurrentEasyPopup())
        FPopupFlag = false;
    UpdateCaret();
    repaintForFocus();
}

void TCustomEasyEdit::FocusLost()
{
    FRightAltDown = false;
    if (PopupListHasFocus())
        return;
    EditSource()->Focused = false;
    UpdateCaret(); // hides it unless the popup list holds the focus for the editor
    if (FPopupHint && FPopupHint->Visible()) {
        StopHintTimer();
        HidePopupHint();
    }
    FScrollHintShown = false;
    repaintForFocus();
}

void TCustomEasyEdit::repaintForFocus()
{
    // The caret's line is all of the highlighted text a focus change can touch: the
    // rest is painted the same either way. Repainting the whole control made every
    // dialog that hands the focus back (Go to Line, Find) paint the text a second time.
    if (FLineDivider->Options().has(TEasyLineDividerOption::ldHighlightCurrentLine)) {
        const int line = CurrentPosition().y();
        InvalidateLines(line, line);
    }
    if (FSelType != TEasySelType::slNone &&
        (FColors->SelColor() != FColors->InActiveSelColor() ||
         FColors->SelBackColor() != FColors->InActiveSelBackColor()))
        InvalidateSelection(FSelRect, FSelType);
}

} // namespace editor
