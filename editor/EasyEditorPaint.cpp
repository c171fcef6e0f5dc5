// The editor's paint pass around the text rows: pages of the page modes with their headers
// and footers, the fold buttons and lines of the gutter, and the minimap with its page
// overlay. The rows themselves are drawn by paintView and the painter.

#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace editor {

using platform::toQColor;

void TCustomEasyEdit::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        invalidateAll();
}

int TCustomEasyEdit::MaxVisibleLine() const
{
    return std::max(0, PaintRealToVisibleLine(std::max(0, LineCount() - 1)));
}

QString TCustomEasyEdit::GetFormattingMark(int line, TEasyFormattingMark mark) const
{
    QChar c;
    switch (mark) {
    case TEasyFormattingMark::fmSpace:
        c = QChar(0x00B7);
        break;
    case TEasyFormattingMark::fmTab:
        c = QChar(0x00BB);
        break;
    case TEasyFormattingMark::fmEol:
        c = QChar(0x00B6);
        break;
    case TEasyFormattingMark::fmEof:
        c = QChar(0x005F);
        break;
    }
    if (OnGetFormattingMark)
        OnGetFormattingMark(const_cast<TCustomEasyEdit *>(this), line, mark, c);
    return c.isNull() ? QString() : QString(c);
}

bool TCustomEasyEdit::MinimapEnabled() const
{
    return FOptions2.has(TEasyEditorOption2::eoMinimap) && FPageType != TEasyPageType::ptPageLayout;
}

int TCustomEasyEdit::MinimapWindowLine() const
{
    return PaintRealToVisibleLine(FWindowLine);
}

void TCustomEasyEdit::MinimapSetWindowLine(int row)
{
    SetWindowLine(PaintVisibleToRealLine(std::max(0, row)));
}

bool TCustomEasyEdit::MinimapHorzScrollShown() const
{
    return horizontalScrollBar()->isVisible() && horizontalScrollBar()->maximum() > 0;
}

void TCustomEasyEdit::InvalidateMinimapLines(int fromLine, int toLine)
{
    if (!FOptions2.has(TEasyEditorOption2::eoMinimap))
        return;
    const int full = FMiniMap->GetFullWidth();
    if (full <= 0)
        return;
    FMiniMap->InvalidateLines(fromLine, toLine);
    const int w = viewport()->width();
    viewport()->update(QRect(std::max(0, w - full), 0, std::min(w, full), viewport()->height()));
}

int TCustomEasyEdit::PagesTextLeft() const
{
    return TextRect().x();
}

QSize TCustomEasyEdit::PagesDpi() const
{
    return QSize(logicalDpiX(), logicalDpiY());
}

// ---------------------------------------------------------------------------

void TCustomEasyEdit::paintPass(QPainter &p, const QRect &area)
{
    if (FUpdateCount > 0)
        return;
    if (FPageType == TEasyPageType::ptPageLayout) {
        paintPages(p, area);
        return;
    }
    paintView(p, area);
    paintFoldMarks(p, area);
    if (FPageType == TEasyPageType::ptPageBreaks)
        paintPageBreaks(p); // EasyEditorPages.cpp
    const int mw = FMiniMap->GetWidth();
    if (mw > 0 && area.right() >= viewport()->width() - FMiniMap->GetFullWidth())
        paintMinimap(p);
}

int TCustomEasyEdit::foldButtonLeft() const
{
    const int size = CollapseButtonSize;
    const int gw = FGutter->GetWidth();
    if (gw >= size + 4)
        return std::max(0, gw - size - 4);
    return std::max(0, TextRect().x() - size - 2);
}

void TCustomEasyEdit::paintFoldMarks(QPainter &p, const QRect &area)
{
    if (!PaintAllowHiddenLines())
        return;
    const TEasyStrings *lines = Lines();
    const int lh = rowHeight();
    const int size = std::min(CollapseButtonSize, lh);
    const int x = foldButtonLeft();
    const int mid = x + size / 2;
    const int first = PaintRealToVisibleLine(FWindowLine);
    const int rows = viewport()->height() / std::max(1, lh) + 1;
    const int count = LineCount();
    const QColor lineColor = toQColor(FColors->CollapseLineColor());
    const bool paintLines = FCollapseOptions.has(TEasyCollapseOption::coPaintCollapseLines);
    p.save();
    p.setClipRect(QRect(0, 0, TextRect().x(), viewport()->height()).intersected(area));
    p.setPen(QPen(lineColor, 1));
    for (int r = 0; r < rows; ++r) {
        const int line = PaintVisibleToRealLine(first + r);
        if (line < 0 || line >= count)
            break;
        const int top = r * lh;
        const TEasyItemStates st = lines->GetItemState(line);
        if (st & (istExpanded | istCollapsed)) {
            const QRect box(x, top + (lh - size) / 2, size - 1, size - 1);
            p.fillRect(box, toQColor(PaintBackgroundColor()));
            p.drawRect(box);
            const int cy = box.top() + box.height() / 2;
            p.drawLine(box.left() + 2, cy, box.right() - 2, cy);
            if (st & istCollapsed) {
                const int cx = box.left() + box.width() / 2;
                p.drawLine(cx, box.top() + 2, cx, box.bottom() - 2);
            }
        } else if (paintLines && (st & istHidden)) {
            p.drawLine(mid, top, mid, top + lh - 1);
            const bool last = line + 1 >= count || !(lines->GetItemState(line + 1) & istHidden) ||
                              lines->GetHiddenLevel(line + 1) < lines->GetHiddenLevel(line);
            if (last)
                p.drawLine(mid, top + lh - 1, x + size - 1, top + lh - 1);
        }
    }
    p.restore();
}

void TCustomEasyEdit::paintMinimap(QPainter &p)
{
    TEasyEditorMinimap &mm = *FMiniMap;
    const int w = mm.GetWidth();
    if (w <= 0)
        return;
    const int vw = viewport()->width(), vh = viewport()->height();
    mm.SetWidth(w);
    mm.SetHeight(vh);

    // The first row shown: the minimap scrolls in proportion with the window, and not at
    // all while the whole document fits into it.
    const int T = MaxVisibleLine() + 1;
    const int P = std::max(1, VisibleLineCount());
    const int H = vh / 2;
    const int wl = PaintRealToVisibleLine(FWindowLine);
    int top = 0;
    if (T != P && T >= H && T - P > 0)
        top = int(std::lround(double(wl) / (T - P) * (T - H)));
    top = std::max(0, top);
    if (top != mm.TopLine()) {
        mm.SetTopLine(top);
        mm.InvalidateLines(0, MaxInt);
    }

    QImage &bmp = mm.Bitmap();
    const TColor bg = PaintBackgroundColor();
    if (mm.InvalidatedLinesStart() >= 0 && mm.InvalidatedLinesEnd() >= 0) {
        const int from = mm.InvalidatedLinesStart(), to = mm.InvalidatedLinesEnd();
        const int count = LineCount();
        QPainter bp(&bmp);
        auto *painter = FPainter.get();
        QPainter *savedCanvas = painter->DrawCanvas();
        TCustomPainterRecord *savedRec = painter->CurPainterRecord();
        painter->SetMinimapMode(true);
        painter->SetMinimapBitmap(&bmp);
        painter->SetDrawCanvas(&bp);
        auto rec = painter->CreatePainterRecord();
        rec->PageRect = rec->LinesRect = rec->PaintRect = QRect(0, 0, w, vh);
        rec->PageStartLine = PaintVisibleToRealLine(top);
        painter->InitPainterRecord(*rec);
        painter->SetCurPainterRecord(rec.get());
        const QColor bgc = toQColor(bg);
        for (int r = 0; 2 * r < vh; ++r) {
            const int line = PaintVisibleToRealLine(top + r);
            const int y = 2 * r;
            if (line < from || line > to)
                continue;
            bp.fillRect(QRect(0, y, w + 1, 2), bgc);
            if (line >= 0 && line < count)
                painter->PaintLine(0, line, PaintLineText(line), QString(), QRect(0, y, w, 2),
                                   false);
        }
        painter->SetCurPainterRecord(savedRec);
        painter->SetDrawCanvas(savedCanvas);
        painter->SetMinimapBitmap(nullptr);
        painter->SetMinimapMode(false);
        bp.end();
        mm.ResetInvalidated();
    }
    const int left = std::max(0, vw - w);
    p.save();
    p.setClipRect(QRect(left, 0, w, vh));
    p.drawImage(QPoint(left, 0), bmp, QRect(0, 0, w, vh));
    p.restore();

    // The shadow strip left of the picture.
    mm.RefreshShadowBitmap(bg);
    const int strip = mm.ShadowWidth() + mm.PaddingWidth();
    p.drawImage(QRect(std::max(0, vw - mm.GetFullWidth()), 0, strip, vh), mm.ShadowBitmap());

    // The window's rows, lighter on a dark background and darker on a light one.
    const double L =
        FMouseOnMinimapPage && (QGuiApplication::mouseButtons() & Qt::LeftButton)
            ? 0.7
            : MinimapLightness(FMouseOverMinimap,
                               FMouseOverMinimapTime
                                   ? QDateTime::currentMSecsSinceEpoch() - FMouseOverMinimapTime
                                   : 1000,
                               false);
    mm.SetPageLightness(L);
    const int pad = mm.PaddingWidth();
    const int pageY = 2 * (wl - top);
    QImage &page = mm.GetPageBitmap(w + pad, 2 * P + 2);
    const QColor base = toQColor(bg);
    const bool light = 0.299 * base.red() + 0.587 * base.green() + 0.114 * base.blue() > 127;
    const QRgb colorPixel = toQColor(FColor).rgb();
    for (int y = 0; y < page.height(); ++y) {
        QRgb *dst = reinterpret_cast<QRgb *>(page.scanLine(y));
        const int sy = pageY + y;
        const QRgb *src = sy >= 0 && sy < bmp.height()
                              ? reinterpret_cast<const QRgb *>(bmp.constScanLine(sy))
                              : nullptr;
        for (int x = 0; x < page.width(); ++x) {
            QRgb c = x < pad ? colorPixel : (src && x - pad < w ? src[x - pad] : colorPixel);
            int ch[3] = {qRed(c), qGreen(c), qBlue(c)};
            for (int &v : ch)
                v = light ? int(std::lround(v * L)) : int(std::lround(v + (1 - L) * (255 - v)));
            dst[x] = qRgb(ch[0], ch[1], ch[2]);
        }
    }
    const QRect pr(std::max(0, vw - w - pad), pageY, page.width(), page.height());
    p.save();
    p.setClipRect(pr.intersected(QRect(std::max(0, vw - w - pad), 0, w + pad, vh)));
    p.drawImage(pr.topLeft(), page);
    p.restore();
}

} // namespace editor
