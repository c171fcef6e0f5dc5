// Page layout: the paper pages of the view, with their headers, footers and text.

#include "editor/EasyEditor.h"

#include <QPainter>

#include <algorithm>

namespace editor {

using platform::toQColor;

void TCustomEasyEdit::paintPages(QPainter &p, const QRect &area)
{
    const int vw = viewport()->width(), vh = viewport()->height();
    const int lh = rowHeight();
    const int count = LineCount();
    p.fillRect(area, toQColor(FBorderColor));
    FTabMapLine = -1;
    if (Parser() || EditSource()->LiveSpellActive())
        EditSource()->ParseTo(FWindowLine + vh / std::max(1, lh) + 1);
    int i = std::max(0, FPages->GetPageIndexAt(QPoint(0, FWindowLine), true));
    const TColor bg = PaintBackgroundColor();
    for (; i < FPages->Count(); ++i) {
        TEasyPage &pg = *FPages->Items(i);
        const QRect outer = pg.PaintRect(false);
        if (outer.top() > vh)
            break;
        const QRect frame = outer.adjusted(-1, -1, 1, 1);
        p.fillRect(outer, toQColor(bg));
        p.setPen(Qt::black);
        p.drawRect(frame.adjusted(0, 0, -1, -1));
        p.drawLine(frame.right() + 1, frame.top() + 1, frame.right() + 1, frame.bottom());
        p.drawLine(frame.left() + 1, frame.bottom() + 1, frame.right(), frame.bottom() + 1);
        if (pg.PaintHeader())
            pg.PaintHeaderFooter(p, false);
        if (pg.PaintFooter())
            pg.PaintHeaderFooter(p, true);

        const QRect text = pg.PageRect();
        const QRect clip = text.intersected(area);
        if (!clip.isEmpty()) {
            p.save();
            p.setClipRect(clip);
            FPainter->SetDrawCanvas(&p);
            auto rec = FPainter->CreatePainterRecord();
            rec->PageRect = text;
            rec->LinesRect = text;
            rec->PaintRect = clip;
            rec->PageStartLine = pg.FStartLine;
            rec->PageIndex = i;
            FPainter->InitPainterRecord(*rec);
            FPainter->SetCurPainterRecord(rec.get());
            int y = text.top();
            for (int line = pg.FStartLine; line <= pg.FEndLine && line < count; ++line) {
                if (y > clip.bottom())
                    break;
                if (PaintRealToVisibleLine(line) != PaintRealToVisibleLine(line + 1) ||
                    line + 1 >= count || !PaintAllowHiddenLines()) {
                    if (y + lh > clip.top())
                        FPainter->PaintLine(0, line, PaintLineText(line), QString(),
                                            QRect(text.x() - FWindowChar * charWidth(), y,
                                                  text.width() + FWindowChar * charWidth(), lh),
                                            true);
                    y += lh;
                }
            }
            FPainter->SetCurPainterRecord(nullptr);
            // The margin line only where it falls inside the page.
            if (FOptions.has(TEasyEditorOption::eoPaintMargin)) {
                const int mx =
                    text.x() + FMargin->Position() * charWidth() - FWindowChar * charWidth();
                if (mx >= text.x() && mx <= outer.right()) {
                    p.setPen(FMargin->Pen().toQPen());
                    p.drawLine(mx, text.top(), mx, text.bottom());
                }
            }
            p.restore();
        }
        if (pg.FEndLine >= count - 1)
            break;
        if (i + 1 >= FPages->Count())
            FPages->GetPageIndexAt(QPoint(0, pg.FEndLine + 1), true);
    }
    (void)vw;
}

} // namespace editor
