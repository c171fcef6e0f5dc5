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
#include <QTimer>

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
    return std::max(0, VisibleLineCount() - 1);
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
    TEasyEditorMinimap &mm = *FMiniMap;
    mm.InvalidateLines(fromLine, toLine);
    const int w = viewport()->width(), h = viewport()->height();
    QRect strip(std::max(0, w - full), 0, std::min(w, full), h);
    // While the minimap stays where it was painted, only the rows of the lines waiting to
    // be redrawn change on screen: a key repaints its line's two pixel rows, not the
    // strip. When the minimap is about to move (the line count or the window changed its
    // first row) the whole strip is repainted.
    const int from = mm.InvalidatedLinesStart(), to = mm.InvalidatedLinesEnd();
    const int top = mm.TopLine();
    if (from >= 0 && to >= from && !(from == 0 && to == MaxInt) && mm.HasPicture() &&
        MinimapFirstRow() == top) {
        const long long y0 = 2LL * (RowOfPoint(QPoint(0, from), false) - top);
        const long long y1 =
            to == MaxInt ? h : 2LL * ((long long)RowOfPoint(QPoint(MaxInt, to), true) - top + 1);
        const int t = int(std::clamp<long long>(y0, 0, h));
        const int b = int(std::clamp<long long>(y1, 0, h));
        strip.setTop(t);
        strip.setBottom(b - 1);
    }
    if (!strip.isEmpty())
        viewport()->update(strip);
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
    p.setBrush(toQColor(PaintBackgroundColor()));
    if (DoCustomDraw(p, area, {TEasyDrawState::csdBeforeEditorPaint}, -1, -1, {}))
        return;
    paintContent(p, area);
    DoCustomDraw(p, area, {TEasyDrawState::csdAfterEditorPaint}, -1, -1, {});
}

void TCustomEasyEdit::paintContent(QPainter &p, const QRect &area)
{
    if (FPageType == TEasyPageType::ptPageLayout) {
        paintPages(p, area);
        return;
    }
    paintView(p, area);
    if (FPageType == TEasyPageType::ptPageBreaks)
        paintPageBreaks(p); // EasyEditorPages.cpp
    // Once per paint event: it draws all of its strip the event asks for, whichever of the
    // event's rectangles is being painted.
    const int mw = FMiniMap->GetWidth();
    if (mw > 0 && !FMinimapPaintedInEvent &&
        area.right() >= viewport()->width() - FMiniMap->GetFullWidth()) {
        FMinimapPaintedInEvent = FPaintingEvent;
        // A scroll or a jump redraws rows of the picture (several hundred after a jump, more
        // than the text shown, and some rows after a line's scroll): the text reaches the
        // screen first, the picture a frame later. The rows an edit changed are not stale
        // here: they are drawn with the edit's text. Never twice in a row, so that keys
        // coming faster than frames do not keep the picture behind.
        if (FPaintingEvent && FPaintEventHasText && !FMinimapOwed && !FMinimapWithText &&
            FMiniMap->StaleRows(MinimapFirstRow()) > 0) {
            FMinimapOwed = true;
            paintMinimapLater();
        } else {
            FMinimapOwed = false;
            if (FPaintEventHasText)
                FMinimapWithText = false;
            paintMinimap(p);
        }
    }
}

void TCustomEasyEdit::paintMinimapLater()
{
    if (FMinimapLaterPosted)
        return;
    FMinimapLaterPosted = true;
    QTimer::singleShot(0, this, [this] {
        FMinimapLaterPosted = false;
        const int full = FMiniMap->GetFullWidth();
        const int w = viewport()->width();
        viewport()->update(QRect(std::max(0, w - full), 0, full, viewport()->height()));
    });
}

int TCustomEasyEdit::foldButtonLeft() const
{
    const int size = CollapseButtonSize;
    const int gw = FGutter->GetWidth();
    if (gw >= size + 4)
        return std::max(0, gw - size - 4);
    return std::max(0, TextRect().x() - size - 2);
}

bool TCustomEasyEdit::DoCustomDraw(QPainter &canvas, const QRect &rect, TEasyDrawStates states,
                                   int line, int aChar, QStringView s)
{
    if (!OnCustomDraw)
        return false;
    bool handled = false;
    canvas.save();
    OnCustomDraw(this, canvas, rect, line, aChar, s, states, handled);
    canvas.restore();
    return handled;
}

bool TCustomEasyEdit::PaintBracketHighlighted(int line, int column) const
{
    return IsBracketHighlighted(line, column + 1);
}

int TCustomEasyEdit::PaintMatchState(int line, int column) const
{
    const bool special = FOptions2.has(TEasyEditorOption2::eoHighlightSpecialWords) ||
                         FOptions.has(TEasyEditorOption::eoHighlightBrackets);
    if (!special && FFindWordsText.isEmpty())
        return 0;
    // The ranges are collected per stretch of a line and then asked for every character
    // of it: a long line may hold tens of thousands of words, of which a row shows a few.
    constexpr int kStretch = 2048;
    const int stretch = column / kStretch;
    if (FMatchRangesLine != line || FMatchRangesStretch != stretch) {
        FMatchRangesLine = line;
        FMatchRangesStretch = stretch;
        FMatchRanges.clear();
        // Words that begin up to the longest word's length before the stretch reach into it.
        const int reach = std::max(FSpecialMatch.MaxLength(), int(FFindWordsText.size()));
        const int from = std::max(1, stretch * kStretch + 1 - reach);
        const int to = (stretch + 1) * kStretch + 1;
        std::vector<int> r;
        int startIndex = -1, endIndex = -1;
        if (special) {
            GetSpecialWordRanges(line, from, to, r, startIndex, endIndex);
            for (int i = 0; i + 1 < int(r.size()); i += 2) {
                const int pair = i / 2;
                FMatchRanges.push_back({r[size_t(i)], r[size_t(i + 1)],
                                        pair == startIndex || pair == endIndex ? 1 : 2});
            }
        }
        if (!FFindWordsText.isEmpty()) {
            r.clear();
            GetHighlightedWordRanges(line, from, to, r);
            for (int i = 0; i + 1 < int(r.size()); i += 2)
                FMatchRanges.push_back({r[size_t(i)], r[size_t(i + 1)], 3});
        }
        // Sorted by start, only those starting within the longest one's length before a
        // character can cover it.
        std::stable_sort(FMatchRanges.begin(), FMatchRanges.end(),
                         [](const MatchRange &a, const MatchRange &b) { return a.from < b.from; });
        FMatchRangesLongest = 0;
        for (const MatchRange &m : FMatchRanges)
            FMatchRangesLongest = std::max(FMatchRangesLongest, m.to - m.from);
    }
    const int ch = column + 1;
    int state = 0;
    auto it = std::upper_bound(FMatchRanges.begin(), FMatchRanges.end(), ch,
                               [](int c, const MatchRange &m) { return c < m.from; });
    while (it != FMatchRanges.begin()) {
        const MatchRange &m = *--it;
        if (m.from <= ch - FMatchRangesLongest)
            break;
        if (ch < m.to && (state == 0 || m.state < state))
            state = m.state;
    }
    return state;
}

bool TCustomEasyEdit::PaintCollapsedMark(int line, int &start, int &length) const
{
    if (!PaintAllowHiddenLines() || line < 0 || line >= LineCount() ||
        !(Lines()->GetItemState(line) & istCollapsed))
        return false;
    const QString mark = Lines()->GetHiddenMark(line);
    start = int(PaintLineText(line).size());
    length = mark.isEmpty() ? 3 : int(mark.size());
    return true;
}

void TCustomEasyEdit::FormattedLine(int line, QString &s, QString &fmtS) const
{
    s = PaintLineText(line);
    fmtS.clear();
    const bool marks = FOptions.has(TEasyEditorOption::eoPaintFormattingMarks);
    const bool collapsedHead = PaintAllowHiddenLines() && line >= 0 && line < LineCount() &&
                               (Lines()->GetItemState(line) & istCollapsed);
    if (!marks && !collapsedHead)
        return;
    if (marks) {
        TCustomEasyEditSource *src = EditSource();
        const QString space = GetFormattingMark(line, TEasyFormattingMark::fmSpace);
        if (src->NeedTabs()) {
            const QString tab = GetFormattingMark(line, TEasyFormattingMark::fmTab);
            const QStringView raw = src->Strings().LineView(line);
            TTabStopList &tabs = src->TabStopList();
            fmtS.reserve(s.size() + 4);
            for (QChar c : raw) {
                const int col = int(fmtS.size());
                if (c == u'\t') {
                    const int span = std::max(col + 1, tabs.Get(col)) - col;
                    fmtS += QString(span, u' ');
                    if (!tab.isEmpty())
                        fmtS[col + std::max(span / 2 - 1, 0)] = tab[0];
                } else if (c == u' ' && !space.isEmpty()) {
                    fmtS += space[0];
                } else {
                    fmtS += c;
                }
            }
        } else {
            fmtS = s;
            if (!space.isEmpty())
                fmtS.replace(u' ', space[0]);
        }
        // The marks text must line up with the shown text column for column.
        fmtS.resize(s.size(), u' ');
    } else {
        fmtS = s;
    }
    if (collapsedHead) {
        QString mark = Lines()->GetHiddenMark(line);
        if (mark.isEmpty())
            mark = QStringLiteral("...");
        fmtS += mark;
        s += QString(mark.size(), u' ');
    }
    if (marks) {
        const QString eol = GetFormattingMark(line, TEasyFormattingMark::fmEol);
        if (!eol.isEmpty()) {
            fmtS += eol;
            s += u' ';
        }
    }
}

void TCustomEasyEdit::paintView(QPainter &p, const QRect &area)
{
    FTabMapLine = -1;
    FMatchRangesLine = -1;
    const int lh = rowHeight(), cw = charWidth();
    const QRect text = TextRect();
    const int firstRow = TopRow();
    const int rows = area.bottom() / lh + 1;
    if (Parser() || EditSource()->LiveSpellActive() || PaintHighlightUrls())
        parseForView(PointOfRow(firstRow).y(), PointOfRow(firstRow + rows).y());

    if (area.left() < text.x())
        paintGutter(p, area, firstRow, firstRow + rows);

    // A background picture or gradient lies under the text, which is then drawn over it.
    const bool picture = FBackground->NeedPaint() && !FBackground->TempBackground().isNull();
    FPainter->SetPaintBackground(picture);
    if (picture) {
        p.save();
        p.setClipRect(text.intersected(area));
        p.drawImage(0, 0, FBackground->TempBackground());
        p.restore();
    }

    // A repaint of the minimap or the gutter alone has no text rows to draw.
    if (!text.intersects(area))
        return;
    p.save();
    p.setClipRect(text.intersected(area));
    FPainter->SetDrawCanvas(&p);
    paintTextRows(p, area, text);

    const int colX = text.x() - FWindowChar * cw;
    if (FOptions.has(TEasyEditorOption::eoPaintMargin)) {
        const int x = colX + FMargin->Position() * cw;
        if (x >= text.x() && x <= text.right()) {
            p.setPen(FMargin->Pen().toQPen());
            // One past the bottom (the clip stops it): a flat-capped line leaves out its
            // last pixel, and a repaint of a few rows left a gap in the margin at their foot.
            p.drawLine(x, area.top(), x, area.bottom() + 1);
        }
    }

    // Our own caret: a bar (or a block in overwrite mode), blinking while focused.
    if (!FHideCaret && caretOwned() && FCaretVisible) {
        const QPoint cp = TextToPixelPoint(CurrentPosition());
        // A caret scrolled out of the text area is not drawn over the gutter or minimap.
        if (cp.x() >= text.x() && cp.x() != MaxInt && cp.x() <= text.right())
            paintCaretAt(p, cp);
    }
    p.restore();
}

void TCustomEasyEdit::paintCaretAt(QPainter &p, QPoint cp)
{
    const QSize sz = FPainter->GetCaretSize();
    p.save();
    if (sz.width() > 2) {
        // The overwrite block inverts what it covers, so the character stays readable.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(QRect(cp, sz), Qt::white);
    } else {
        p.fillRect(QRect(cp, sz), toQColor(FFontColor));
    }
    p.restore();
}

void TCustomEasyEdit::paintTextRows(QPainter &p, const QRect &area, const QRect &text)
{
    const int lh = std::max(1, rowHeight()), cw = std::max(1, charWidth());
    const int count = LineCount();
    const int total = DisplayRowCount();
    const int firstRow = TopRow();
    const QColor bg = toQColor(PaintBackgroundColor());
    const int colX = text.x() - FWindowChar * cw;
    auto rec = FPainter->CreatePainterRecord();
    rec->PageRect = QRect(colX, 0, text.right() + 1 - colX, viewport()->height());
    rec->PaintRect = area.intersected(text);
    rec->LinesRect = text;
    rec->PageStartLine = PointOfRow(firstRow).y();
    FPainter->InitPainterRecord(*rec);
    FPainter->SetCurPainterRecord(rec.get());
    auto *simple = dynamic_cast<TSimplePainterRecord *>(rec.get());
    const int begChar = simple ? simple->BegChar : 0, endChar = simple ? simple->EndChar : MaxInt;
    const bool marks = FOptions.has(TEasyEditorOption::eoPaintFormattingMarks);
    int shownLine = -1;
    QString s, fmtS;
    for (int r = std::max(0, area.top() / lh); r * lh <= area.bottom(); ++r) {
        const int row = firstRow + r;
        const QRect band(text.x(), r * lh, text.width(), lh);
        if (row >= total) {
            p.fillRect(band, bg);
            // The end-of-file mark follows the last row.
            if (marks && row == total) {
                const QString eof = GetFormattingMark(count, TEasyFormattingMark::fmEof);
                if (!eof.isEmpty() && colX + cw > text.x() - cw)
                    static_cast<TEasyPainter &>(*FPainter).DrawPlainText(
                        p, colX, r * lh, eof, toQColor(FColors->FmtMarkColor()));
            }
            continue;
        }
        int line = 0, sc = 0, ec = MaxInt;
        minimapRowSpan(row, line, sc, ec);
        if (line < 0 || line >= count) {
            p.fillRect(band, bg);
            continue;
        }
        if (line != shownLine) {
            FormattedLine(line, s, fmtS);
            shownLine = line;
        }
        if (simple && FWordWrap) {
            // The record's columns count from the row's start; the painter's from the line's.
            simple->BegChar = sc + begChar;
            simple->EndChar = endChar == MaxInt ? ec : std::min(ec, sc + endChar);
        }
        // The line is laid out from its first column; the row's columns land in the band.
        const int x0 = colX - sc * cw;
        FPainter->PaintLine(sc, line, s, fmtS, QRect(x0, r * lh, text.right() + 1 - x0, lh),
                            ec == MaxInt);
    }
    FPainter->SetCurPainterRecord(nullptr);
}

int TCustomEasyEdit::gutterImageTop(int rowTop, int imageHeight) const
{
    const int lh = rowHeight();
    return imageHeight < lh ? rowTop + (lh - imageHeight) / 2 : rowTop;
}

void TCustomEasyEdit::paintGutter(QPainter &p, const QRect &area, int firstRow, int lastRow)
{
    const int lh = rowHeight(), cw = charWidth();
    const int gw = FGutter->GetWidth();
    const int vh = viewport()->height();
    const QRect text = TextRect();
    const bool numbersOnGutter =
        FLineNumbers->Options().has(TEasyLineNumbersOption::lnPaintOnGutter);
    const int count = LineCount();
    using S = TEasyDrawState;
    // Rows above the area are clipped away: a key's repaint of one row draws one number.
    const int startRow = std::min(lastRow, firstRow + std::max(0, area.top() / std::max(1, lh)));

    if (gw > 0) {
        const QRect g(0, 0, gw - 2, vh);
        const bool picture =
            !FGutter->Background().TempBackground().isNull() && FGutter->Background().NeedPaint();
        if (!DoCustomDraw(p, g, {S::csdBeforePaint, S::csdGutter}, -1, -1, {})) {
            if (picture)
                p.drawImage(g, FGutter->Background().TempBackground(), g);
            else
                p.fillRect(g, FGutter->Brush().toQBrush());
        }
        DoCustomDraw(p, g, {S::csdAfterPaint, S::csdGutter}, -1, -1, {});
        const QRect edge(gw - 2, 0, 2, vh);
        if (!DoCustomDraw(p, edge, {S::csdBeforePaint, S::csdGutterLine}, -1, -1, {}))
            DrawDividerLine(p, QRect(0, 0, gw, vh), gw - 2, FGutter->Pen().toQPen(),
                            FGutter->BackColor());
        DoCustomDraw(p, edge, {S::csdAfterPaint, S::csdGutterLine}, -1, -1, {});
    }
    if (FLineNumbers->Visible()) {
        const int left = numbersOnGutter ? 0 : gw;
        const int width = numbersOnGutter ? std::max(gw, FLineNumberWidth) - 2 : FLineNumberWidth;
        if (!numbersOnGutter)
            p.fillRect(QRect(left, 0, width, vh), toQColor(FLineNumbers->BackColor()));
        auto &painter = static_cast<TEasyPainter &>(*FPainter);
        const QColor numberColor = toQColor(FLineNumbers->Color());
        p.save();
        p.setClipRect(QRect(left, 0, width, vh), Qt::IntersectClip);
        for (int r = startRow; r < lastRow; ++r) {
            // A wrapped line is numbered on its first row only.
            const QPoint start = PointOfRow(r);
            const int line = start.y();
            if (line >= count &&
                !FLineNumbers->Options().has(TEasyLineNumbersOption::lnPaintBeyondEof))
                break;
            if (start.x() != 0)
                continue;
            const QString n = QString::number(line + 1 + FLineNumbers->StartFrom());
            const int y = (r - firstRow) * lh;
            // Numbers fill the digits of the widest one, from 5 pixels into the column.
            int x = left + FLineNumbers->LeftIndent() + 5;
            if (FLineNumbers->Alignment() == TEasyLineNumbersAlignment::lnRight)
                x += std::max(0, FLineNumberLength - int(n.size())) * cw;
            painter.DrawPlainText(p, x, y, n, numberColor);
        }
        p.restore();
    }
    // The images and fold marks of each row.
    p.save();
    // Intersected: page layout paints each page's gutter inside a clip of its own.
    p.setClipRect(QRect(0, 0, std::max(0, text.x()), vh).intersected(area), Qt::IntersectClip);
    for (int r = startRow; r < lastRow; ++r) {
        const QPoint start = PointOfRow(r);
        const int line = start.y();
        if (line < 0 || line >= count)
            break;
        paintGutterRow(p, line, start.x(), start.x() == 0, FWordWrap ? lineEndOfRow(r) : MaxInt,
                       (r - firstRow) * lh, FGutter->Indent(), foldButtonLeft(), false, 0, nullptr);
    }
    p.restore();
    // The strip between gutter and text.
    p.fillRect(QRect(text.x() - 2, 0, 2, vh), toQColor(PaintBackgroundColor()));
}

int TCustomEasyEdit::GutterImageAt(int line, int rowStartChar, int x) const
{
    if (line < 0 || line >= LineCount())
        return -1;
    int hit = -1;
    // Under word wrap the row's end decides which bookmarks it shows.
    const int rowEnd =
        FWordWrap ? lineEndOfRow(RowOfPoint(QPoint(rowStartChar, line), false)) : MaxInt;
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter p(&scratch);
    const_cast<TCustomEasyEdit *>(this)->paintGutterRow(p, line, rowStartChar, rowStartChar == 0,
                                                        rowEnd, 0, FGutter->Indent(),
                                                        foldButtonLeft(), true, x, &hit);
    return hit;
}

void TCustomEasyEdit::paintGutterRow(QPainter &p, int line, int startChar, bool firstRow,
                                     int rowEnd, int top, int imageLeft, int buttonColumnLeft,
                                     bool hitTest, int hitX, int *hitResult)
{
    using S = TEasyDrawState;
    const int lh = rowHeight();
    const int gw = FGutter->GetWidth();
    const QVector<QImage> &images = FGutter->Images();
    const TEasyStrings *lines = Lines();
    const int count = LineCount();
    const bool folding = PaintAllowHiddenLines();
    const QColor lineColor = toQColor(FColors->CollapseLineColor());
    const bool paintLines = FCollapseOptions.has(TEasyCollapseOption::coPaintCollapseLines);
    const int size = std::min(CollapseButtonSize, lh);
    const int bx = buttonColumnLeft;
    const int mid = bx + size / 2;
    const TEasyItemStates st = folding ? lines->GetItemState(line) : TEasyItemStates(0);
    const bool lastRowOfLine = rowEnd == MaxInt;
    auto insideBlock = [&](int l) {
        return l >= 0 && l < count && (lines->GetItemState(l) & istHidden);
    };

    // Fold lines and the collapse button.
    if (folding && !hitTest) {
        p.save();
        p.setPen(QPen(lineColor, 1));
        const bool head = firstRow && (st & (istExpanded | istCollapsed));
        if (!head && paintLines && (st & istHidden)) {
            const bool last = lastRowOfLine &&
                              (line + 1 >= count || !(lines->GetItemState(line + 1) & istHidden) ||
                               lines->GetHiddenLevel(line + 1) < lines->GetHiddenLevel(line));
            const QRect r(mid, top, bx + size - mid, lh);
            if (!DoCustomDraw(p, r, {S::csdBeforePaint, S::csdCollapsedLine}, line, -1, {})) {
                p.drawLine(mid, top, mid, top + lh - 1);
                if (last)
                    p.drawLine(mid, top + lh - 1, bx + size - 1, top + lh - 1);
            }
            DoCustomDraw(p, r, {S::csdAfterPaint, S::csdCollapsedLine}, line, -1, {});
        }
        if (head) {
            const int index = (st & istCollapsed) ? 12 : 13;
            const QRect box(bx, top + (lh - size) / 2, size - 1, size - 1);
            if (!DoCustomDraw(p, box, {S::csdBeforePaint, S::csdCollapsedLine}, line, -1, {})) {
                if (FCollapseOptions.has(TEasyCollapseOption::coUseEditorImages) &&
                    index < images.size()) {
                    const QImage &img = images[index];
                    p.drawImage(bx, gutterImageTop(top, img.height()), img);
                } else {
                    p.fillRect(box, toQColor(PaintBackgroundColor()));
                    p.drawRect(box);
                    const int cy = box.top() + box.height() / 2;
                    p.drawLine(box.left() + 2, cy, box.right() - 2, cy);
                    if (st & istCollapsed) {
                        const int cx = box.left() + box.width() / 2;
                        p.drawLine(cx, box.top() + 2, cx, box.bottom() - 2);
                    }
                }
            }
            DoCustomDraw(p, box, {S::csdAfterPaint, S::csdCollapsedLine}, line, -1, {});
            // A button lower than its row is joined to the fold lines above and below.
            if (paintLines && box.top() > top) {
                int above = line - 1, below = line + 1;
                while (above >= 0 && !lines->GetVisible(above))
                    --above;
                while (below < count && !lines->GetVisible(below))
                    ++below;
                const QRect joins(mid, top, 1, lh);
                if (!DoCustomDraw(p, joins, {S::csdBeforePaint, S::csdCollapsedButton}, line, -1,
                                  {})) {
                    if (insideBlock(line) && insideBlock(above))
                        p.drawLine(mid, top, mid, box.top() - 1);
                    if ((st & istExpanded) && insideBlock(below))
                        p.drawLine(mid, box.bottom() + 1, mid, top + lh - 1);
                }
                DoCustomDraw(p, joins, {S::csdAfterPaint, S::csdCollapsedButton}, line, -1, {});
            }
        }
        p.restore();
    }
    if (hitTest && folding && firstRow && (st & (istExpanded | istCollapsed)) && hitX >= bx &&
        hitX < bx + CollapseButtonSize + 2) {
        *hitResult = (st & istCollapsed) ? 12 : 13;
        return;
    }

    // Gutter images, left to right in cells as wide as the images.
    if (gw <= 0 || images.isEmpty())
        return;
    const int cellW = images[0].width();
    int x = imageLeft;
    int lastIndex = -1;
    auto place = [&](int index) {
        if (index < 0 || index >= images.size())
            return false;
        const QImage &img = images[index];
        // An image that would not fit into the gutter is left out.
        if (x + 1 + img.width() > gw - 2)
            return false;
        if (hitTest) {
            if (*hitResult < 0 && hitX >= x + 1 && hitX < x + 1 + img.width())
                *hitResult = index;
        } else {
            const QRect r(x + 1, gutterImageTop(top, img.height()), img.width(), img.height());
            if (!DoCustomDraw(p, r, {S::csdBeforePaint, S::csdGutterImage}, index, -1, {}))
                p.drawImage(r.topLeft(), img);
            DoCustomDraw(p, r, {S::csdAfterPaint, S::csdGutterImage}, index, -1, {});
        }
        lastIndex = index;
        x += std::max(cellW, img.width());
        return true;
    };
    if (firstRow && FOptions.has(TEasyEditorOption::eoPaintGutter)) {
        const int style = PaintLineStyle(line);
        if (style >= 0 && style < FLineStyles->Count())
            place(FLineStyles->Items(style)->ImageIndex());
    }
    for (const TEasyBookMark &b : EditSource()->BookMarks().Data()) {
        if (b.Y != line)
            continue;
        // Under word wrap a bookmark shows on the row that holds its character.
        if (FWordWrap && (b.X < startChar || b.X >= rowEnd))
            continue;
        if (b.Number >= 0 && b.Number < images.size()) {
            place(b.Number);
            break;
        }
    }
    if (FWordWrap && !firstRow && FOptions.has(TEasyEditorOption::eoPaintWrapBookmark))
        place(10);
    if (!hitTest && OnCustomDraw)
        DoCustomDraw(p, QRect(x + 1, gutterImageTop(top, cellW), cellW, cellW),
                     {S::csdBeforePaint, S::csdCustomGutterImage}, line, lastIndex, {});
}

void TCustomEasyEdit::minimapRowSpan(int row, int &line, int &startChar, int &endChar) const
{
    if (FWordWrap) {
        const QPoint start = PointOfRow(row);
        line = start.y();
        startChar = start.x();
        endChar = lineEndOfRow(row);
        return;
    }
    line = PaintVisibleToRealLine(row);
    startChar = 0;
    endChar = MaxInt;
}

int TCustomEasyEdit::MinimapFirstRow() const
{
    // The minimap scrolls in proportion with the window, and not at all while the whole
    // document fits into it.
    const int T = DisplayRowCount();
    const int P = std::max(1, RowsShown());
    const int H = viewport()->height() / 2;
    const int wl = TopRow();
    if (T == P || T < H || T - P <= 0 || wl < 0)
        return 0;
    return std::max(0, int(std::lround(double(wl) / (T - P) * (T - H))));
}

void TCustomEasyEdit::redrawMinimapPicture(int top)
{
    TEasyEditorMinimap &mm = *FMiniMap;
    const int w = mm.GetWidth();
    QImage &bmp = mm.Bitmap();
    const int rows = mm.PictureRows();
    int staleFrom = 0, staleEnd = 0;
    const int from = mm.InvalidatedLinesStart(), to = mm.InvalidatedLinesEnd();
    const bool all = from <= 0 && to == MaxInt;
    if (all)
        mm.DropPicture();
    mm.ScrollPicture(top, staleFrom, staleEnd);
    const bool lines = from >= 0 && to >= 0 && !all;
    if (staleFrom >= staleEnd && !lines) {
        mm.ResetInvalidated();
        return;
    }
    const int count = LineCount();
    int lastLine = 0, l = 0, sc = 0, ec = 0;
    minimapRowSpan(top + rows, lastLine, sc, ec);
    if (Parser() || EditSource()->LiveSpellActive() || PaintHighlightUrls()) {
        int firstLine = 0;
        minimapRowSpan(top, firstLine, sc, ec);
        parseForView(firstLine, std::min(count - 1, lastLine + 1));
    }
    FTabMapLine = -1;
    FMatchRangesLine = -1;

    auto *painter = FPainter.get();
    QPainter *savedCanvas = painter->DrawCanvas();
    TCustomPainterRecord *savedRec = painter->CurPainterRecord();
    const bool savedBackground = painter->PaintBackground();
    painter->SetMinimapMode(true);
    painter->SetMinimapBitmap(&bmp);
    painter->SetPaintBackground(false);
    auto rec = painter->CreatePainterRecord();
    rec->PageRect = rec->LinesRect = rec->PaintRect = QRect(0, 0, w, bmp.height());
    rec->PageStartLine = PaintVisibleToRealLine(top);
    painter->InitPainterRecord(*rec);
    painter->SetCurPainterRecord(rec.get());
    auto *simple = dynamic_cast<TSimplePainterRecord *>(rec.get());
    const QRgb bg = toQColor(PaintBackgroundColor()).rgb();
    const int total = DisplayRowCount();
    for (int r = 0; r < rows; ++r) {
        const int row = top + r;
        const bool stale = r >= staleFrom && r < staleEnd;
        if (row < total)
            minimapRowSpan(row, l, sc, ec);
        else
            l = count + (row - total);
        if (!stale && !(lines && l >= from && l <= to))
            continue;
        const int y = 2 * r;
        for (int k = 0; k < 2 && y + k < bmp.height(); ++k)
            std::fill_n(reinterpret_cast<QRgb *>(bmp.scanLine(y + k)), bmp.width(), bg);
        if (row >= total || l < 0 || l >= count)
            continue;
        if (simple) {
            simple->BegChar = sc;
            simple->EndChar = ec;
        }
        painter->PaintLine(sc, l, PaintLineText(l), QString(), QRect(-sc, y, w + sc, 2),
                           ec == MaxInt);
    }
    painter->SetCurPainterRecord(savedRec);
    painter->SetDrawCanvas(savedCanvas);
    painter->SetMinimapBitmap(nullptr);
    painter->SetMinimapMode(false);
    painter->SetPaintBackground(savedBackground);
    FTabMapLine = -1;
    mm.ResetInvalidated();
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
    const int top = MinimapFirstRow();
    mm.SetTopLine(top);
    // The rows read the canvas they are painted for; a repaint of the minimap alone
    // has not set it, and the one of the last paint is gone with its painter.
    FPainter->SetDrawCanvas(&p);
    redrawMinimapPicture(top);

    const QImage &bmp = mm.Bitmap();
    const TColor bg = PaintBackgroundColor();
    const int left = std::max(0, vw - w);
    p.save();
    p.setClipRect(QRect(left, 0, w, vh));
    p.drawImage(QPoint(left, 0), bmp, QRect(0, 0, w, vh));
    p.restore();

    // The shadow strip left of the picture.
    mm.RefreshShadowBitmap(bg);
    const int strip = mm.ShadowWidth() + mm.PaddingWidth();
    const QRect shadow(std::max(0, vw - mm.GetFullWidth()), 0, strip, vh);
    p.save();
    p.setClipRect(shadow);
    p.drawImage(shadow, mm.ShadowBitmap());
    p.restore();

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
    const int P = std::max(1, RowsShown());
    const int pageY = 2 * (TopRow() - top);
    QImage &page = mm.GetPageBitmap(w + pad, 2 * P + 2);
    const QColor base = toQColor(bg);
    const bool light = 0.299 * base.red() + 0.587 * base.green() + 0.114 * base.blue() > 127;
    // One table per lightness: the overlay touches every pixel of the page mark.
    uchar lut[256];
    for (int v = 0; v < 256; ++v)
        lut[v] = uchar(light ? std::lround(v * L) : std::lround(v + (1 - L) * (255 - v)));
    auto shade = [&](QRgb c) { return qRgb(lut[qRed(c)], lut[qGreen(c)], lut[qBlue(c)]); };
    const QRgb colorPixel = shade(toQColor(FColor).rgb());
    for (int y = 0; y < page.height(); ++y) {
        QRgb *dst = reinterpret_cast<QRgb *>(page.scanLine(y));
        const int sy = pageY + y;
        const QRgb *src = sy >= 0 && sy < bmp.height()
                              ? reinterpret_cast<const QRgb *>(bmp.constScanLine(sy))
                              : nullptr;
        for (int x = 0; x < page.width(); ++x)
            dst[x] = x < pad || !src || x - pad >= w ? colorPixel : shade(src[x - pad]);
    }
    const QRect pr(std::max(0, vw - w - pad), pageY, page.width(), page.height());
    p.save();
    p.setClipRect(pr.intersected(QRect(std::max(0, vw - w - pad), 0, w + pad, vh)));
    p.drawImage(pr.topLeft(), page);
    p.restore();
}

} // namespace editor
