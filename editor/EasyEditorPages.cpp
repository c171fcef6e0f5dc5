// Page layout: the paper pages of the view, with their headers, footers and text. Rows,
// not lines, fill the pages, so a wrapped line may begin on one page and go on on the
// next. The view scrolls in pixels over the laid-out pages: WindowLine and WindowChar
// are the pixel offsets of the view's top-left corner.

#include "editor/EasyEditSourceScopes.h"
#include "editor/EasyEditor.h"

#include <QPainter>

#include <algorithm>
#include <climits>

namespace editor {

using platform::toQColor;

// ---------------------------------------------------------------------------
// Rows into pages

TEasyRowsEnd TCustomEasyEdit::PagesRowsEnd(int startChar, int startLine, int rows) const
{
    const int count = LineCount();
    const int lastRow = DisplayRowCount() - 1;
    const int startRow = RowOfPoint(QPoint(std::max(0, startChar), startLine), false);
    rows = std::max(1, rows);
    if (count == 0 || lastRow < 0 || startRow + rows - 1 >= lastRow)
        return {INT_MAX, std::max(0, count - 1), std::max(1, lastRow - startRow + 1)};
    // The page ends just before the row that begins the next one; lines folded away
    // after its last row stay with it.
    const QPoint next = PointOfRow(startRow + rows);
    if (next.x() > 0)
        return {next.x() - 1, next.y(), rows};
    return {INT_MAX, next.y() - 1, rows};
}

void TCustomEasyEdit::PagesPageChanged(int index)
{
    if (index >= 0 && index < FPages->Count())
        PageChanged(FPages->Items(index));
}

void TCustomEasyEdit::PageChanged(TEasyPage *page)
{
    if (FInPageChanged || FDestroying)
        return;
    FInPageChanged = true;
    // The pages dropped their layout from this page on already; what follows is the view's
    // part: rows, scroll extents, rulers and caret.
    (void)page;
    // Rows wrap at their page's text width: pages of other widths or heights need new
    // rows, and then every page is laid out again.
    if (FWordWrap && PageLayoutShown() && WrapWidth() == 0 && !FWrapBandsUsed.empty() &&
        wrapBands() != FWrapBandsUsed) {
        rewrapKeepingTop(); // EasyEditorWrap.cpp
        FPages->PageChanged(0);
    }
    updateScrollBars();
    // Pages laid out anew may end above the view's pixel offset.
    if (PageLayoutShown() && FWindowLine > MaxWindowLine())
        SetWindowLine(MaxWindowLine());
    UpdateRulers();
    if (IsActiveEdit())
        UpdateCaret();
    viewport()->update();
    FInPageChanged = false;
}

void TCustomEasyEdit::PageTypeChanged()
{
    if (FPages->Count() > 0)
        FPages->PageChanged(0);
    // In page layout rows wrap at the page's width, elsewhere at the window's.
    rewrapKeepingTop(); // EasyEditorWrap.cpp; nothing without word wrap
    FBackground->Changed();
    FGutter->Background().Changed();
    if (IsActiveEdit())
        EnsureCaretVisible();
    updateScrollBars();
    UpdateRulers();
    invalidateAll();
}

void TCustomEasyEdit::pagesFollowEdit(int firstChangedLine)
{
    if (!PagesShown() || FPages->Count() == 0)
        return;
    // The page before the one holding the change may end inside the changed line.
    const int i = FPages->GetPageIndexAt(QPoint(0, std::max(0, firstChangedLine)), true);
    FPages->PageChanged(std::max(0, i - 1));
    FPages->RemoveTrailingPages();
}

int TCustomEasyEdit::wrapAreaWidth() const
{
    // In page layout the first page's text width; the rows of other pages follow their
    // own (wrapBands).
    if (PageLayoutShown() && FPages->Count() > 0)
        return std::max(1, FPages->Items(0)->TextRect(false, true).width());
    return TextRect().width();
}

void TCustomEasyEdit::SetRowBands(const std::vector<TRowBand> &bands)
{
    FRowBands = bands;
    rewrapKeepingTop(); // EasyEditorWrap.cpp
}

std::vector<TCustomEasyEdit::TWrapBand> TCustomEasyEdit::wrapBands()
{
    const int single = wrapColumns(); // EasyEditorWrap.cpp
    if (!FWordWrap || WrapWidth() > 0)
        return {TWrapBand{INT_MAX, single}};
    const int cw = std::max(1, FPainter->GetDefaultCharWidth());
    std::vector<TWrapBand> bands;
    if (!PageLayoutShown() && !FRowBands.empty()) {
        // The text area of a band is its width less the gutter and line numbers.
        const int left = TextRect().x();
        for (const TRowBand &b : FRowBands)
            bands.push_back({std::max(1, b.Rows), std::max(1, (b.Width - left) / cw)});
    } else if (!PageLayoutShown() || FPages->Count() == 0) {
        return {TWrapBand{INT_MAX, single}};
    } else {
        for (int i = 0; i < FPages->Count(); ++i) {
            const int width = FPages->Items(i)->TextRect(false, true).width();
            bands.push_back({FPages->RowsOnPage(i), std::max(1, width / cw)});
        }
        // Pages laid out later copy the first page's set-up: its band repeats after the
        // last.
        bands.push_back(bands.front());
    }
    // Pages like the one that repeats add nothing: one form for one layout.
    while (bands.size() > 1 && bands[bands.size() - 2] == bands.back())
        bands.erase(bands.end() - 2);
    if (bands.size() == 1)
        bands.front().Rows = INT_MAX;
    return bands;
}

int TCustomEasyEdit::bandColumns(const std::vector<TWrapBand> &bands, int visibleRow)
{
    if (bands.empty())
        return 1;
    for (size_t i = 0; i + 1 < bands.size(); ++i) {
        if (visibleRow < bands[i].Rows)
            return bands[i].Columns;
        visibleRow -= bands[i].Rows;
    }
    return bands.back().Columns;
}

int TCustomEasyEdit::rowColumns(int index)
{
    if (FWrapWidthUsed != -2)
        return FWrapWidthUsed;
    return bandColumns(FWrapBandsUsed, index - FWrapList.HiddenBefore(index));
}

// ---------------------------------------------------------------------------
// Page-layout geometry, in display rows

int TCustomEasyEdit::pageStartRow(const TEasyPage &page) const
{
    return RowOfPoint(QPoint(page.FStartChar, page.FStartLine), false);
}

const TEasyPage &TCustomEasyEdit::pageOfRow(int row) const
{
    // A position at a page break belongs to either page, as the caret's end-of-row flag
    // says; the row itself belongs to one.
    int i = std::max(0, FPages->GetPageIndexAt(PointOfRow(row), true));
    while (i > 0 && pageStartRow(*FPages->Items(i)) > row)
        --i;
    while (i + 1 < FPages->ChangedPageIndex() &&
           pageStartRow(*FPages->Items(i)) + FPages->Items(i)->FRows <= row)
        ++i;
    return *FPages->Items(i);
}

int TCustomEasyEdit::PagesScrollY() const
{
    return PageLayoutShown() ? FWindowLine : 0;
}

int TCustomEasyEdit::pageTopOfRow(int row) const
{
    row = std::max(0, row);
    const TEasyPage &pg = pageOfRow(row);
    if (row <= pageStartRow(pg))
        return std::max(0, pg.FOuterTop - pg.TopGap());
    return pageRowDocY(row);
}

int TCustomEasyEdit::pagesScrollHeight() const
{
    if (FPages->Count() == 0)
        return 0;
    if (FPages->ChangedPageIndex() == 0)
        FPages->LayoutPage(0, true);
    const int laid = FPages->ChangedPageIndex();
    const TEasyPage &last = *FPages->Items(laid - 1);
    const qint64 bottom = qint64(last.FOuterTop) + last.FOuterHeight;
    qint64 height = bottom + last.TopGap();
    // Pages after the last laid-out one hold as many lines per pixel as those before.
    const int lastLine = LineCount() - 1;
    if (last.FEndLine < lastLine && last.FEndLine > 0)
        height = std::max(height, bottom * lastLine / last.FEndLine);
    return int(std::min<qint64>(height, INT_MAX));
}

int TCustomEasyEdit::pagesScrollWidth() const
{
    int width = 0;
    for (int i = 0; i < FPages->Count(); ++i) {
        const TEasyPage &pg = *FPages->Items(i);
        width = std::max(width, pg.GetRealPageSize().width() + 2 * pg.LeftOffset());
    }
    return width;
}

int TCustomEasyEdit::pageRowDocY(int row) const
{
    row = std::max(0, row);
    const TEasyPage &pg = pageOfRow(row);
    return pg.FOuterTop + pg.TopIndent() + (row - pageStartRow(pg)) * rowHeight();
}

int TCustomEasyEdit::pageRowAtDocY(int docY) const
{
    const int i = FPages->GetPageIndexAt(QPoint(0, std::max(0, docY)), false);
    const TEasyPage &pg = *FPages->Items(std::max(0, i));
    const int lh = std::max(1, rowHeight());
    const int rel = docY - (pg.FOuterTop + pg.TopIndent());
    const int inPage = std::clamp(rel < 0 ? 0 : rel / lh, 0, std::max(0, pg.FRows - 1));
    return pageStartRow(pg) + inPage;
}

QPoint TCustomEasyEdit::pageTextToPixel(QPoint textPoint) const
{
    const int cw = charWidth(), lh = rowHeight();
    if (textPoint.y() == MaxInt) {
        const QRect text = FPages->Items(0)->PageRect();
        return QPoint(textPoint.x() == MaxInt ? MaxInt : text.x() + textPoint.x() * cw, MaxInt);
    }
    // The row decides the page: a line may go on on the next page.
    const int row = RowOfPoint(textPoint, FLineEnd.FPos);
    const QPoint rowStart = PointOfRow(row);
    const TEasyPage &pg = pageOfRow(row);
    const QRect text = pg.PageRect();
    const int from = FWordWrap && rowStart.y() == textPoint.y() ? rowStart.x() : 0;
    const int x = textPoint.x() == MaxInt ? MaxInt : text.x() + (textPoint.x() - from) * cw;
    return QPoint(x, text.y() + (row - pageStartRow(pg)) * lh);
}

QPoint TCustomEasyEdit::pagePixelToText(QPoint pixel) const
{
    const int cw = std::max(1, charWidth()), lh = std::max(1, rowHeight());
    const int i = FPages->GetPageIndexAt(QPoint(0, std::max(0, pixel.y() + PagesScrollY())), false);
    const TEasyPage &pg = *FPages->Items(std::max(0, i));
    const QRect text = pg.PageRect();
    const int rel = pixel.y() - text.y();
    const int row =
        pageStartRow(pg) + std::clamp(rel < 0 ? 0 : rel / lh, 0, std::max(0, pg.FRows - 1));
    const int dx = std::max(0, pixel.x() - text.x());
    const int col = dx / cw + (dx % cw > cw / 2 ? 1 : 0);
    QPoint p = PointOfRow(row, col);
    if (FWordWrap)
        p.setX(std::min(p.x(), lineEndOfRow(row)));
    return p;
}

void TCustomEasyEdit::ensureVisibleInPages(QPoint pt)
{
    // Scrolls by as many pixels as bring the point's row, and its column, into view.
    const int lh = std::max(1, rowHeight());
    const int vh = viewport()->height();
    const QPoint px = pageTextToPixel(pt);
    if (px.y() != MaxInt) {
        if (px.y() < 0)
            SetWindowLine(FWindowLine + px.y());
        else if (px.y() > vh - lh)
            SetWindowLine(FWindowLine + px.y() - std::max(0, vh - lh));
    }
    if (px.x() == MaxInt)
        return;
    const int right = TextRect().right() + 1;
    if (px.x() < 0)
        SetWindowChar(FWindowChar + px.x());
    else if (px.x() > right - 2)
        SetWindowChar(FWindowChar + px.x() - (right - 2));
}

void TCustomEasyEdit::invalidateLinesInPages(int fromLine, int toLine)
{
    const int vh = viewport()->height();
    const int count = LineCount();
    const int lh = std::max(1, rowHeight());
    const int top = fromLine >= count ? vh : pageTextToPixel(QPoint(0, fromLine)).y();
    const int bottom =
        toLine == MaxInt || toLine >= count - 1 ? vh : pageTextToPixel(QPoint(MaxInt, toLine)).y();
    // The last row of the range, and the page's gutter beside it.
    const int t = std::max(0, top), b = std::min(vh, bottom == MaxInt ? vh : bottom + lh);
    if (b > t)
        viewport()->update(QRect(0, t, viewport()->width(), b - t));
}

// ---------------------------------------------------------------------------
// Painting

void TCustomEasyEdit::paintPages(QPainter &p, const QRect &area)
{
    const int vh = viewport()->height();
    const int lh = std::max(1, rowHeight()), cw = std::max(1, charWidth());
    const int count = LineCount();
    const int rowCount = DisplayRowCount();
    p.fillRect(area, toQColor(FBorderColor));
    FTabMapLine = -1;
    if (Parser() || EditSource()->LiveSpellActive()) {
        const int first = PointOfRow(TopRow()).y();
        parseForView(first, first + vh / lh + 1);
    }
    int i = std::max(0, FPages->GetPageIndexAt(QPoint(0, FWindowLine), false));
    const TColor bg = PaintBackgroundColor();
    const int textLeft = PagesTextLeft();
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
        const int firstRow = pageStartRow(pg);
        const int lastRow = std::min(rowCount, firstRow + std::max(1, pg.FRows));
        // The gutter and line numbers stand at the page's left edge, beside its rows.
        if (textLeft > 0) {
            const QRect gutter(outer.left(), text.top(), textLeft, (lastRow - firstRow) * lh);
            const QRect clip = gutter.intersected(area);
            if (!clip.isEmpty()) {
                p.save();
                p.setClipRect(clip);
                p.translate(gutter.topLeft());
                paintGutter(p, area.translated(-gutter.topLeft()), firstRow, lastRow);
                p.restore();
            }
        }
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
            auto *simple = dynamic_cast<TSimplePainterRecord *>(rec.get());
            for (int row = firstRow; row < lastRow; ++row) {
                const int y = text.top() + (row - firstRow) * lh;
                if (y > clip.bottom())
                    break;
                if (y + lh <= clip.top())
                    continue;
                int line, startChar = 0, endChar = INT_MAX;
                if (FWordWrap) {
                    const int index = FWrapList.IndexFromWrapPoint(QPoint(0, row));
                    if (index < 0 || index >= FWrapList.Count())
                        break;
                    const TEasyWrapRow &wr = FWrapList[index];
                    line = wr.Line;
                    startChar = wr.StartChar;
                    endChar = wr.EndChar;
                } else {
                    line = PaintVisibleToRealLine(row);
                }
                if (line < 0 || line >= count)
                    break;
                if (simple) {
                    simple->BegChar = startChar;
                    simple->EndChar = endChar;
                }
                // The line is laid out from its first column; the row's columns land in
                // the page's text.
                const int x0 = text.x() - startChar * cw;
                p.save();
                p.setClipRect(QRect(text.x(), y, text.width(), lh).intersected(clip),
                              Qt::IntersectClip);
                FPainter->PaintLine(startChar, line, PaintLineText(line), QString(),
                                    QRect(x0, y, text.right() + 1 - x0, lh), endChar == INT_MAX);
                p.restore();
            }
            FPainter->SetCurPainterRecord(nullptr);
            // The margin line only where it falls inside the page.
            if (FOptions.has(TEasyEditorOption::eoPaintMargin)) {
                const int mx = text.x() + FMargin->Position() * cw;
                if (mx >= text.x() && mx <= outer.right()) {
                    p.setPen(FMargin->Pen().toQPen());
                    p.drawLine(mx, text.top(), mx, text.bottom());
                }
            }
            p.restore();
        }
        if (lastRow >= rowCount)
            break;
        if (i + 1 >= FPages->Count())
            FPages->GetPageIndexAt(PointOfRow(lastRow), true);
    }

    // The caret, on the page that holds it.
    if (!FHideCaret && hasFocus() && FCaretVisible) {
        const QPoint cp = TextToPixelPoint(CurrentPosition());
        if (cp.x() != MaxInt && cp.y() != MaxInt)
            paintCaretAt(p, cp); // EasyEditorPaint.cpp
    }
}

void TCustomEasyEdit::paintPageBreaks(QPainter &p)
{
    // A dotted line under the last row of every page but the last; a page may end inside
    // a wrapped line, so its last row is counted, not its last line.
    const int lh = std::max(1, rowHeight());
    const int top = TopRow();
    const int rows = viewport()->height() / lh + 1;
    const int rowCount = DisplayRowCount();
    int i = std::max(0, FPages->GetPageIndexAt(PointOfRow(top), true));
    p.save();
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    for (; i < FPages->Count(); ++i) {
        const TEasyPage &pg = *FPages->Items(i);
        const int endRow = pageStartRow(pg) + std::max(1, pg.FRows) - 1;
        if (endRow >= rowCount - 1)
            break;
        const int row = endRow - top;
        if (row >= rows)
            break;
        const int y = (row + 1) * lh - 1;
        if (y >= 0)
            p.drawLine(0, y, viewport()->width(), y);
        if (i + 1 >= FPages->Count())
            FPages->GetPageIndexAt(PointOfRow(endRow + 1), true);
    }
    p.restore();
}

} // namespace editor
