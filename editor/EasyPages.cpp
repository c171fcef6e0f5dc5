/*
 * Keeps the paper pages of an editor's page modes: it turns millimetre page setups into pixel
 * rectangles, flows display rows into pages and paints header and footer lines. Layout is lazy and
 * runs front to back, since a page takes its start and top from the page before it.
 * FChangedPageIndex counts the leading pages whose layout is valid; a setup change lowers it
 * through PageChanged, and GetPageIndexAt, LayoutAll or Add raise it again by calling LayoutPage.
 * Row ends, scroll offsets and the current mode come from the host, which is told in turn when to
 * repaint or to take a new extent.
 */
#include "editor/EasyPages.h"

#include <QDate>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTime>

#include <algorithm>
#include <cmath>

#include <pwd.h>
#include <unistd.h>

namespace editor {

// A custom size starts from 210 x 297. The return after the switch serves values outside the
// enumeration.
QSize PaperSizeMm(TEasyPageSize size)
{
    switch (size) {
    case TEasyPageSize::psLetter:
        return {216, 279};
    case TEasyPageSize::psLegal:
        return {216, 357};
    case TEasyPageSize::psExecutive:
        return {184, 267};
    case TEasyPageSize::psA3:
        return {297, 420};
    case TEasyPageSize::psA4:
        return {210, 297};
    case TEasyPageSize::psA5:
        return {148, 210};
    case TEasyPageSize::psEnvelope10:
        return {105, 241};
    case TEasyPageSize::psEnvelopeDL:
        return {110, 220};
    case TEasyPageSize::psEnvelopeC5:
        return {162, 229};
    case TEasyPageSize::psEnvelopeMonarch:
        return {98, 191};
    case TEasyPageSize::psOther:
        return {210, 297};
    }
    return {216, 279};
}

// Each limit is W less 8 pixels and a share kept for a neighbour, or plain W when there is no such
// neighbour. A centre text decides the limits of both outer ones; without it they limit each
// other, by at most half the width. With W = 600, l = 100, c = 0 and r = 400, Left is 600 - 300 -
// 8 = 292 and Right is 600 - 100 - 8 = 492. A very small W can give a negative limit.
THeaderWidths HeaderTextWidths(int W, int l, int c, int r)
{
    const int H = W / 2;
    THeaderWidths w{W, W, W};
    if (c > 0)
        w.Left = W - std::min(c / 2, W / 3) - 8;
    else if (r > 0)
        w.Left = W - std::min(r, H) - 8;
    if (l > 0 || r > 0)
        w.Center = W - std::min(std::max(l, r), W / 3) - 8;
    if (c > 0)
        w.Right = W - std::min(c / 2, W / 3) - 8;
    else if (l > 0)
        w.Right = W - std::min(l, H) - 8;
    return w;
}

// ---------------------------------------------------------------------------

TEasyHeader::TEasyHeader(TEasyPage *owner) : FOwner(owner)
{
    FFont.setPointSize(8);
}

// Header texts and fonts do not move document text, so this repaints and leaves the page layout
// valid. A header without an owner just stores its values.
void TEasyHeader::changed()
{
    if (FOwner)
        FOwner->repaint();
}
void TEasyHeader::SetLeftText(const QString &v)
{
    FLeftText = v;
    changed();
}
void TEasyHeader::SetCenterText(const QString &v)
{
    FCenterText = v;
    changed();
}
void TEasyHeader::SetRightText(const QString &v)
{
    FRightText = v;
    changed();
}
void TEasyHeader::SetFont(const QFont &v)
{
    FFont = v;
    changed();
}
void TEasyHeader::Assign(const TEasyHeader &o)
{
    FLeftText = o.FLeftText;
    FCenterText = o.FCenterText;
    FRightText = o.FRightText;
    FFont = o.FFont;
    changed();
}

// ---------------------------------------------------------------------------

TEasyPage::TEasyPage(TEasyPages *pages)
    : FPages(pages), FHeader(std::make_unique<TEasyHeader>(this)),
      FFooter(std::make_unique<TEasyHeader>(this))
{
    // Both header objects must exist before the texts below are set, and their owner pointer leads
    // back here through repaint().
    const QSize mm = PaperSizeMm(FPageSize);
    FPageWidth = mm.width();
    FPageHeight = mm.height();
    FFooter->SetCenterText(QStringLiteral("page [page] of [pages]"));
    FHeader->SetRightText(QStringLiteral("[date]"));
}

TEasyPage::~TEasyPage() = default;

// A page without a collection counts as the first. The result is -1 while the page is not in the
// list yet, as when Add() copies the setup into a new page; PageChanged ignores that index.
int TEasyPage::Index() const
{
    if (!FPages)
        return 0;
    for (int i = 0; i < FPages->Count(); ++i)
        if (FPages->Items(i) == this)
            return i;
    return -1;
}

// Drops the layout from this page on, as later pages start where this one ends. Inside BeginUpdate
// and EndUpdate the call is skipped, and the outermost EndUpdate makes it once.
void TEasyPage::changed()
{
    if (FUpdateCount > 0 || !FPages)
        return;
    FPages->PageChanged(Index());
}

void TEasyPage::repaint()
{
    if (FPages && FPages->Host() && FPages->Host()->PagesShown())
        FPages->Host()->PagesRepaint();
}

void TEasyPage::EndUpdate()
{
    if (--FUpdateCount == 0)
        changed();
}

// A width set by hand turns the size into psOther. Call this after SetPageSize, which overwrites
// both dimensions from the table, even for psOther.
void TEasyPage::SetPageWidth(int v)
{
    v = std::max(0, v);
    if (v == FPageWidth)
        return;
    FPageWidth = v;
    FPageSize = TEasyPageSize::psOther;
    changed();
}

void TEasyPage::SetPageHeight(int v)
{
    v = std::max(0, v);
    if (v == FPageHeight)
        return;
    FPageHeight = v;
    FPageSize = TEasyPageSize::psOther;
    changed();
}

void TEasyPage::SetPageSize(TEasyPageSize v)
{
    FPageSize = v;
    const QSize mm = PaperSizeMm(v);
    FPageWidth = mm.width();
    FPageHeight = mm.height();
    changed();
}

void TEasyPage::SetOrientation(TEasyPageOrientation v)
{
    if (v == FOrientation)
        return;
    FOrientation = v;
    changed();
}

// Negative values become 0 and an unchanged value returns early, so the layout is not dropped for
// nothing.
#define PAGE_INT_SETTER(Name, Field)                                                               \
    void TEasyPage::Set##Name(int v)                                                               \
    {                                                                                              \
        v = std::max(0, v);                                                                        \
        if (v == Field)                                                                            \
            return;                                                                                \
        Field = v;                                                                                 \
        changed();                                                                                 \
    }
// These distances are in pixels: they are added to or taken from GetRealPageSize results directly,
// unlike the page size in millimetres.
PAGE_INT_SETTER(LeftIndent, FLeftIndent)
PAGE_INT_SETTER(TopIndent, FTopIndent)
PAGE_INT_SETTER(RightIndent, FRightIndent)
PAGE_INT_SETTER(BottomIndent, FBottomIndent)
PAGE_INT_SETTER(LeftGutterWidth, FLeftGutterWidth)
PAGE_INT_SETTER(TopGutterHeight, FTopGutterHeight)
#undef PAGE_INT_SETTER

void TEasyPage::SetPaintHeader(bool v)
{
    FPaintHeader = v;
    repaint();
}
void TEasyPage::SetPaintFooter(bool v)
{
    FPaintFooter = v;
    repaint();
}

void TEasyPage::Assign(const TEasyPage &o)
{
    BeginUpdate();
    // The fields are copied directly because SetPageSize would replace a custom width and height
    // with the table's values. The update bracket turns the whole copy into a single layout
    // change.
    FPageSize = o.FPageSize;
    FPageWidth = o.FPageWidth;
    FPageHeight = o.FPageHeight;
    FOrientation = o.FOrientation;
    FLeftIndent = o.FLeftIndent;
    FTopIndent = o.FTopIndent;
    FRightIndent = o.FRightIndent;
    FBottomIndent = o.FBottomIndent;
    FLeftGutterWidth = o.FLeftGutterWidth;
    FTopGutterHeight = o.FTopGutterHeight;
    FHeader->Assign(*o.FHeader);
    FFooter->Assign(*o.FFooter);
    EndUpdate();
}

// An empty dpi falls back to the host, then to the primary screen, then to 96. Millimetres times
// 10 over 254 are inches, so 216 x 279 at 96 dpi gives 816 x 1054 pixels, and landscape returns
// 1054 x 816.
QSize TEasyPage::GetRealPageSize(QSize dpi) const
{
    if (dpi.isEmpty() && FPages && FPages->Host())
        dpi = FPages->Host()->PagesDpi();
    if (dpi.isEmpty()) {
        const QScreen *s = QGuiApplication::primaryScreen();
        dpi =
            s ? QSize(int(s->logicalDotsPerInchX()), int(s->logicalDotsPerInchY())) : QSize(96, 96);
    }
    const int w = int(std::lround(FPageWidth * 10.0 * dpi.width() / 254.0));
    const int h = int(std::lround(FPageHeight * 10.0 * dpi.height() / 254.0));
    return FOrientation == TEasyPageOrientation::pgLandscape ? QSize(h, w) : QSize(w, h);
}

int TEasyPage::LeftOffset() const
{
    return FLeftGutterWidth;
}

int TEasyPage::TopGap() const
{
    return FTopGutterHeight;
}

// In document pixels before scrolling; top and height are those LayoutPage stored, so they are
// valid only for a laid-out page.
QRect TEasyPage::OuterRect() const
{
    return QRect(0, FOuterTop, GetRealPageSize().width(), FOuterHeight);
}

// The left gutter and the scroll offset are applied only in page layout; otherwise the rectangle
// stays in document pixels.
QRect TEasyPage::PaintRect(bool inflate) const
{
    TEasyPagesHost *h = FPages ? FPages->Host() : nullptr;
    QRect r = OuterRect();
    if (h && h->PageLayoutShown()) {
        r.translate(LeftOffset() - h->PagesScrollX(), -h->PagesScrollY());
        if (inflate)
            r.adjust(-1, -1, 1, 1);
    }
    return r;
}

QRect TEasyPage::TextRect(bool scrolled, bool full) const
{
    TEasyPagesHost *h = FPages ? FPages->Host() : nullptr;
    QRect r = OuterRect();
    r.translate(LeftOffset(), 0);
    r.adjust(FLeftIndent, FTopIndent, -FRightIndent, -FBottomIndent);
    // The full height comes from the paper size instead of the laid-out height: 1054 pixels with
    // indents of 24 give 1006.
    if (full)
        r.setHeight(GetRealPageSize().height() - FTopIndent - FBottomIndent);
    if (h) {
        if (scrolled)
            r.translate(-h->PagesScrollX(), -h->PagesScrollY());
        // The gutter and line numbers take the page's left edge: the text narrows.
        r.setLeft(r.left() + h->PagesTextLeft());
    }
    return r;
}

QRect TEasyPage::PageRect() const
{
    return TextRect(true, false);
}

// The open end at INT_MAX makes a reset page hold every text position and count as ending the
// document, which stops the page loops while no pages are shown.
void TEasyPage::ResetLayout()
{
    FOuterTop = FOuterHeight = 0;
    FStartLine = FStartChar = 0;
    FEndLine = FEndChar = INT_MAX;
    FRows = 0;
}

// Scans left to right and matches names without regard to case. For page 2 of 5, "page [page] of
// [pages]" becomes "page 2 of 5".
QString ExpandPageMacros(const QString &text, int pageNumber, int pageCount)
{
    static const QRegularExpression re(QStringLiteral("\\[[a-zA-Z_0-9]+\\]"));
    QString s = text;
    qsizetype from = 0;
    while (true) {
        const QRegularExpressionMatch m = re.match(s, from);
        if (!m.hasMatch())
            break;
        const QString name = m.captured(0).mid(1, m.capturedLength() - 2).toLower();
        QString value;
        bool known = true;
        if (name == QLatin1String("page"))
            value = QString::number(pageNumber);
        else if (name == QLatin1String("pages"))
            value = QString::number(pageCount);
        else if (name == QLatin1String("date"))
            value = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
        else if (name == QLatin1String("time"))
            value = QLocale().toString(QTime::currentTime(), QLocale::LongFormat);
        else if (name == QLatin1String("username")) {
            // If the user has no password entry the macro is replaced by nothing.
            const passwd *pw = getpwuid(getuid());
            value = pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QString();
        } else
            known = false;
        if (!known) {
            // Stepping past an unknown name keeps the loop from matching it forever.
            from = m.capturedEnd();
            continue;
        }
        // The value is not scanned again.
        s.replace(m.capturedStart(), m.capturedLength(), value);
        // The offsets belong to the match and survive the replacement: [page] at offset 5 replaced
        // by 12 resumes the scan at 7.
        from = m.capturedStart() + value.size();
    }
    return s;
}

void PaintHeaderLine(QPainter &canvas, const QRect &textArea, int top, const QString &l,
                     const QString &c, const QString &r)
{
    const QFontMetrics fm = canvas.fontMetrics();
    const int lw = l.isEmpty() ? 0 : fm.horizontalAdvance(l);
    const int cw = c.isEmpty() ? 0 : fm.horizontalAdvance(c);
    const int rw = r.isEmpty() ? 0 : fm.horizontalAdvance(r);
    const THeaderWidths allowed = HeaderTextWidths(textArea.width(), lw, cw, rw);
    const int th = fm.height();
    // Positions come from the unshortened widths.
    auto draw = [&](QString t, int w, int maxW, int x) {
        if (t.isEmpty())
            return;
        // The limit can be negative on a very narrow text area, so it is raised to 0 before
        // shortening.
        if (w > maxW)
            t = fm.elidedText(t, Qt::ElideMiddle, std::max(0, maxW));
        canvas.drawText(QRect(x, top, std::max(w, 1), th), Qt::AlignLeft | Qt::AlignTop, t);
    };
    draw(l, lw, allowed.Left, textArea.left() + 2);
    // QRect::right() is the last pixel inside, hence the + 1 to get the edge; the 2 is the same
    // margin as on the left.
    draw(r, rw, allowed.Right, textArea.right() + 1 - rw - 2);
    draw(c, cw, allowed.Center, (textArea.left() + textArea.right() + 1 - cw) / 2);
}

// The total is the number of pages created so far, so [pages] is final only after LayoutAll. A
// page without a collection reads as 1 of 1.
QString TEasyPage::ExpandMacros(const QString &text) const
{
    return ExpandPageMacros(text, Index() + 1, FPages ? FPages->Count() : 1);
}

void TEasyPage::PaintHeaderFooter(QPainter &canvas, bool footer) const
{
    const TEasyHeader &hf = footer ? *FFooter : *FHeader;
    canvas.save();
    canvas.setFont(hf.Font());
    canvas.setPen(QColor(0x80, 0x80, 0x80));
    // Measured on the canvas: a printer or a picture has its own resolution.
    const int th = canvas.fontMetrics().height();
    const QRect pr = PageRect();
    const QRect outer = PaintRect(false);
    const int y = footer ? (pr.bottom() + 1 + outer.bottom() + 1 - th) / 2
                         : (outer.top() + pr.top() - th) / 2;
    PaintHeaderLine(canvas, pr, y, ExpandMacros(hf.LeftText()), ExpandMacros(hf.CenterText()),
                    ExpandMacros(hf.RightText()));
    canvas.restore();
}

// ---------------------------------------------------------------------------

TEasyPages::TEasyPages(TEasyPagesHost *host) : FHost(host)
{
    // There is at least one page from the start, which DefaultPage() and Add() rely on and
    // RemoveTrailingPages() preserves.
    FItems.push_back(std::make_unique<TEasyPage>(this));
}

TEasyPages::~TEasyPages() = default;

// A new page takes over the first page's setup. When pages are shown, layout is caught up from the
// first stale page through the new one, in order, because each needs its predecessor.
TEasyPage *TEasyPages::Add()
{
    auto p = std::make_unique<TEasyPage>(this);
    if (!FItems.empty())
        p->Assign(*FItems.front());
    FItems.push_back(std::move(p));
    TEasyPage *page = FItems.back().get();
    if (FHost && FHost->PagesShown()) {
        for (int i = FChangedPageIndex; i < Count(); ++i)
            LayoutPage(i, true);
        FHost->PagesRepaint();
    }
    Refresh();
    return page;
}

void TEasyPages::EndUpdate()
{
    if (--FUpdateCount == 0)
        Refresh();
}

// Reports a changed extent in page layout only. The update count holds back just this report, so
// adding many pages yields one report at the end; repaints are not delayed.
void TEasyPages::Refresh()
{
    if (FUpdateCount > 0 || !FHost || !FHost->PageLayoutShown())
        return;
    FHost->PagesExtentChanged();
}

// The minimum keeps an earlier stale page stale when a later one changes. The cached hit goes too
// if it lies in the dropped part. This bookkeeping is done even while no pages are shown, so the
// next layout starts at the right page.
void TEasyPages::PageChanged(int index)
{
    if (index < 0)
        return;
    FChangedPageIndex = std::min(FChangedPageIndex, index);
    if (FCachedPageIndex >= FChangedPageIndex)
        FCachedPageIndex = -1;
    if (FHost && FHost->PagesShown()) {
        FHost->PagesPageChanged(index);
        FHost->PagesRepaint();
        Refresh();
    }
}

// A row that fits only in part goes to the next page: 1006 pixels at a line height of 16 give 62
// rows. At least one row is returned even if the indents use up the paper, so that layout keeps
// moving forward.
int TEasyPages::linesOnPage(const TEasyPage &page) const
{
    const int lh = std::max(1, FHost ? FHost->PagesLineHeight() : 16);
    const int h = page.GetRealPageSize().height() - page.TopIndent() - page.BottomIndent();
    return std::max(1, h / lh);
}

void TEasyPages::setPageStart(int index)
{
    TEasyPage &p = *Items(index);
    if (index == 0) {
        p.FStartLine = p.FStartChar = 0;
        return;
    }
    const TEasyPage &prev = *Items(index - 1);
    if (prev.FEndChar != INT_MAX) {
        p.FStartLine = prev.FEndLine;
        p.FStartChar = prev.FEndChar + 1;
    } else {
        p.FStartLine = prev.FEndLine + 1;
        p.FStartChar = 0;
    }
}

// Page index - 1 must be laid out already, since both the top and the text start derive from it.
// In page layout, pages 1054 high with gaps of 24 have tops at 24 and 1102. Otherwise pages follow
// without gaps and, once the rows are known, are only as high as those rows.
void TEasyPages::LayoutPage(int index, bool computeLines)
{
    TEasyPage &p = *Items(index);
    if (!FHost || !FHost->PagesShown()) {
        p.ResetLayout();
        return;
    }
    const bool layout = FHost->PageLayoutShown();
    p.FOuterTop = 0;
    p.FOuterHeight = p.GetRealPageSize().height();
    if (!layout)
        p.FOuterHeight -= p.TopIndent() + p.BottomIndent();
    if (index == 0)
        p.FOuterTop = layout ? p.TopGap() : 0;
    else {
        const TEasyPage &prev = *Items(index - 1);
        p.FOuterTop = prev.FOuterTop + prev.FOuterHeight + (layout ? p.TopGap() : 0);
    }
    if (computeLines) {
        setPageStart(index);
        // Rows, not lines, fill a page: a wrapped line may go on on the next page.
        const TEasyRowsEnd end = FHost->PagesRowsEnd(p.FStartChar, p.FStartLine, linesOnPage(p));
        p.FEndLine = end.EndLine;
        p.FEndChar = end.EndChar;
        p.FRows = std::max(1, end.Rows);
        if (!layout)
            p.FOuterHeight = p.FRows * std::max(1, FHost->PagesLineHeight());
        // Only a page with computed lines counts as laid out. The maximum keeps later pages valid
        // when an earlier one is laid out again.
        FChangedPageIndex = std::max(FChangedPageIndex, index + 1);
    }
}

bool TEasyPages::endsDocument(int index) const
{
    const TEasyPage &pg = *Items(index);
    const int lastLine = FHost ? FHost->PagesLineCount() - 1 : 0;
    return pg.FEndLine > lastLine || (pg.FEndLine == lastLine && pg.FEndChar == INT_MAX);
}

// A text position carries the character in x and the line in y, and is compared by line first.
bool TEasyPages::before(int index, QPoint p, bool textLines) const
{
    const TEasyPage &pg = *Items(index);
    if (!textLines)
        return p.y() < pg.FOuterTop - pg.TopGap();
    return p.y() < pg.FStartLine || (p.y() == pg.FStartLine && p.x() < pg.FStartChar);
}

bool TEasyPages::holds(int index, QPoint p, bool textLines) const
{
    const TEasyPage &pg = *Items(index);
    // In page layout the gap above a page belongs to it, so the pages' bands join without holes.
    if (!textLines)
        return p.y() >= pg.FOuterTop - pg.TopGap() && p.y() < pg.FOuterTop + pg.FOuterHeight;
    const bool rowEnd = FHost && FHost->PagesCaretAtRowEnd();
    // Where a page breaks a line, the break position is the end of the upper page's
    // last row when the caret is at a row end, else the start of the lower page.
    if (rowEnd && pg.FStartChar > 0 && p == QPoint(pg.FStartChar, pg.FStartLine))
        return false;
    if (rowEnd && pg.FEndChar != INT_MAX && p == QPoint(pg.FEndChar + 1, pg.FEndLine))
        return true;
    const bool afterStart = !before(index, p, true);
    const bool beforeEnd = p.y() < pg.FEndLine || (p.y() == pg.FEndLine && p.x() <= pg.FEndChar);
    return afterStart && beforeEnd;
}

// Tries the last hit and its neighbours, then searches the laid-out pages, and only then lays out
// more. A point past the document's end yields the last page.
int TEasyPages::GetPageIndexAt(QPoint p, bool textLines)
{
    p = QPoint(std::max(0, p.x()), std::max(0, p.y()));
    if (FChangedPageIndex == 0)
        LayoutPage(0, true);
    // Negative coordinates were clamped to 0 and can end up here as well. Callers must expect -1,
    // which GetPageAt turns into a null pointer.
    if (p == QPoint(0, 0))
        return -1;
    if (FCachedPageIndex >= FChangedPageIndex)
        FCachedPageIndex = -1;
    if (FCachedPageIndex >= 0) {
        for (int i : {FCachedPageIndex, FCachedPageIndex - 1, FCachedPageIndex + 1})
            if (i >= 0 && i < FChangedPageIndex && holds(i, p, textLines))
                return FCachedPageIndex = i;
    }
    // Binary search over the laid-out pages.
    int lo = 0, hi = FChangedPageIndex - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (holds(mid, p, textLines))
            return FCachedPageIndex = mid;
        if (before(mid, p, textLines))
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    // Beyond the laid-out pages: lay out (and add) pages until one holds the point.
    BeginUpdate();
    int found = -1;
    for (int i = FChangedPageIndex; found < 0; ++i) {
        // This test must precede adding a page; without it a point beyond the text would add pages
        // endlessly.
        if (i > 0 && endsDocument(i - 1)) {
            found = i - 1;
            break;
        }
        if (i >= Count())
            Add();
        LayoutPage(i, true);
        if (holds(i, p, textLines))
            found = i;
    }
    EndUpdate();
    return FCachedPageIndex = found;
}

TEasyPage *TEasyPages::GetPageAt(QPoint p, bool textLines)
{
    const int i = GetPageIndexAt(p, textLines);
    return i < 0 ? nullptr : Items(i);
}

// Continues from the first stale page, so valid pages are not laid out again. While no pages are
// shown it just returns the current count.
int TEasyPages::LayoutAll()
{
    if (!FHost || !FHost->PagesShown())
        return Count();
    BeginUpdate();
    for (int i = std::min(FChangedPageIndex, Count());; ++i) {
        if (i > 0 && endsDocument(i - 1))
            break;
        if (i >= Count())
            Add();
        LayoutPage(i, true);
    }
    RemoveTrailingPages();
    EndUpdate();
    return Count();
}

// Drops pages left over from a longer text, judged by their stored start line, but keeps the first
// one. Both indexes are then brought back into range, as they may point at removed pages.
void TEasyPages::RemoveTrailingPages()
{
    if (!FHost)
        return;
    const int lastLine = std::max(0, FHost->PagesLineCount() - 1);
    while (Count() > 1 && Items(Count() - 1)->FStartLine > lastLine)
        FItems.pop_back();
    FChangedPageIndex = std::min(FChangedPageIndex, Count());
    if (FCachedPageIndex >= Count())
        FCachedPageIndex = -1;
}

// Covers only the pages laid out so far, so it can grow until LayoutAll has run, and is 0 before
// the first. Two pages 1054 high with gaps of 24 give 1102 + 1054 + 24 = 2180, the last gap lying
// below the final page.
int TEasyPages::TotalHeight() const
{
    if (FChangedPageIndex == 0)
        return 0;
    const TEasyPage &last = *Items(FChangedPageIndex - 1);
    return last.FOuterTop + last.FOuterHeight + last.TopGap();
}

} // namespace editor
