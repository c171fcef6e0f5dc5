// How the editor answers the window system: the edit-control requests, the wheel, moving
// the window content, the window timers, and a guard that keeps a failing key or mouse
// handler from taking the program down without a trace.

#include "editor/EasyEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QMimeData>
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
        FMouseOverMinimap = false;
        FMouseOverMinimapTime = QDateTime::currentMSecsSinceEpoch();
        if (FOptions2.has(TEasyEditorOption2::eoMinimap))
            StartMinimapTimer();
    }
    return GuardInput(e, [&] { return QAbstractScrollArea::viewportEvent(e); });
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
    if (FPageType == TEasyPageType::ptPageLayout) {
        SetWindowLine(std::max(0, FWindowLine + lines));
        SetWindowChar(std::max(0, FWindowChar + chars));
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
        // Sideways even under word wrap, where the column stays 0.
        SetWindowChar(std::max(0, FWindowChar - n));
        FWheelDelta -= n * 120;
        return;
    }
    int step = QApplication::wheelScrollLines();
    if (step < 0)
        step = std::max(1, VisibleLineCount());
    step = std::max(1, step);
    int value;
    if (FPageType == TEasyPageType::ptPageLayout) {
        value = std::max(0, FWindowLine - n * step);
    } else {
        const int row = PaintRealToVisibleLine(FWindowLine) - n * step;
        value = std::clamp(row, 0, MaxVisibleLine());
    }
    if (OnBeforeScroll)
        OnBeforeScroll(this, true, 4, value);
    SetWindowLine(FPageType == TEasyPageType::ptPageLayout ? value : PaintVisibleToRealLine(value));
    FWheelDelta -= n * 120;
    if (OnScroll)
        OnScroll(this, true, 4);
}

bool TCustomEasyEdit::MouseHWheel(int delta)
{
    const int n = delta / 60;
    if (n == 0)
        return false;
    SetWindowChar(std::max(0, FWindowChar + n));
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
    // strip is shown anew, with the page mark at the new place.
    const int full = FMiniMap->GetFullWidth();
    if (full > 0)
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
            const int gw = FGutter->GetWidth();
            if (gw > 0 && (FGutter->Background().NeedPaint() ||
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

} // namespace editor
