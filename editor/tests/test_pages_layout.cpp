// Page layout with wrapped rows: rows flow into pages, the view turns rows into pixels
// page by page, page moves scroll the pages, and the rulers follow the view.

#include "editor/EasyEditor.h"
#include "editor/EasyRuler.h"

#include <QApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <climits>

using namespace editor;

namespace {

// Short lines with a long wrapped line among them.
QString mixedText()
{
    QStringList lines;
    for (int i = 0; i < 40; ++i) {
        if (i % 10 == 3)
            lines << QStringLiteral("long%1 ").arg(i) + QStringLiteral("word ").repeated(60);
        else
            lines << QStringLiteral("line %1").arg(i);
    }
    return lines.join(QStringLiteral("\r\n"));
}

// A narrow, low page: a few rows of about twenty columns.
void smallPages(TEasyEdit &ed)
{
    ed.resize(700, 400);
    ed.SetText(mixedText());
    ed.DefaultPage()->SetPageWidth(60);
    ed.DefaultPage()->SetPageHeight(50);
    ed.SetPageType(TEasyPageType::ptPageLayout);
    ed.SetWordWrap(true);
}

} // namespace

TEST(PageRows, WrappedLinesFlowAcrossPages)
{
    TEasyEdit ed;
    smallPages(ed);
    const int count = ed.Pages().LayoutAll();
    ASSERT_GT(count, 3);

    // Rows wrap at the page's text width, not at the window's.
    const int columns = ed.DefaultPage()->PageRect().width() / ed.Painter().GetDefaultCharWidth();
    QStringList rows;
    ed.GetWrapLines(rows);
    for (const QString &r : rows)
        EXPECT_LE(r.size(), columns + 1) << r.toStdString();

    // Every row is on exactly one page, and a page that breaks a line is followed by one
    // that starts at the next character of the same line.
    int total = 0, breaks = 0;
    for (int i = 0; i < count; ++i) {
        const TEasyPage &pg = *ed.Pages().Items(i);
        total += pg.FRows;
        if (i + 1 < count && pg.FEndChar != INT_MAX) {
            ++breaks;
            const TEasyPage &next = *ed.Pages().Items(i + 1);
            EXPECT_EQ(next.FStartLine, pg.FEndLine) << i;
            EXPECT_EQ(next.FStartChar, pg.FEndChar + 1) << i;
            EXPECT_EQ(ed.Pages().GetPageIndexAt(QPoint(next.FStartChar, next.FStartLine), true),
                      i + 1);
            EXPECT_EQ(ed.Pages().GetPageIndexAt(QPoint(pg.FEndChar, pg.FEndLine), true), i);
        }
    }
    EXPECT_EQ(total, ed.DisplayRowCount());
    EXPECT_GT(breaks, 0) << "the long lines should break across pages";
    const TEasyPage &last = *ed.Pages().Items(count - 1);
    EXPECT_EQ(last.FEndLine, ed.LineCount() - 1);
    EXPECT_EQ(last.FEndChar, INT_MAX);
}

TEST(PageRows, NarrowerPageRewrapsAndEditsRelayout)
{
    TEasyEdit ed;
    smallPages(ed);
    const int rowsBefore = ed.DisplayRowCount();
    ed.DefaultPage()->SetRightIndent(ed.DefaultPage()->RightIndent() + 60);
    EXPECT_GT(ed.DisplayRowCount(), rowsBefore);
    int total = 0;
    const int count = ed.Pages().LayoutAll();
    for (int i = 0; i < count; ++i)
        total += ed.Pages().Items(i)->FRows;
    EXPECT_EQ(total, ed.DisplayRowCount());

    // Lines typed in the middle push the rows on: the pages follow.
    ed.SetCurrentPosition(QPoint(0, 5));
    ed.EditSource()->InsertString(QStringLiteral("more ").repeated(40));
    total = 0;
    const int after = ed.Pages().LayoutAll();
    for (int i = 0; i < after; ++i)
        total += ed.Pages().Items(i)->FRows;
    EXPECT_EQ(total, ed.DisplayRowCount());
}

TEST(PageRows, PixelsAndTextPointsMatchOnEveryPage)
{
    TEasyEdit ed;
    smallPages(ed);
    ed.Pages().LayoutAll();
    const TEasyPage &second = *ed.Pages().Items(1);
    const QPoint points[] = {
        {0, 0},  {2, 1}, {second.FStartChar, second.FStartLine}, {30, 13}, // inside a wrapped line
        {4, 39},                                                           // the last line
    };
    for (QPoint pt : points) {
        SCOPED_TRACE(testing::Message() << pt.x() << "," << pt.y());
        ed.SetCurrentPosition(pt);
        ed.EnsureVisible(pt);
        const QPoint px = ed.TextToPixelPoint(pt);
        EXPECT_GE(px.y(), 0);
        EXPECT_LE(px.y() + ed.Painter().GetDefaultLineHeight(), ed.viewport()->height());
        const TEasyPage *page = ed.Pages().GetPageAt(pt, true);
        const QRect text = (page ? *page : *ed.Pages().Items(0)).PageRect();
        EXPECT_TRUE(text.contains(px)) << px.x() << "," << px.y();
        EXPECT_EQ(ed.PixelToTextPoint(px), pt);
    }
}

TEST(PageRows, PageMovesScrollThePages)
{
    TEasyEdit ed;
    smallPages(ed);
    ed.resize(700, 300);
    ed.SetCurrentPosition(QPoint(0, 0));
    const int lh = ed.Painter().GetDefaultLineHeight();
    int lastLine = 0;
    for (int i = 0; i < 60; ++i) {
        const int top = ed.TopRow();
        const bool moved = ed.PageMove(false);
        EXPECT_TRUE(moved);
        const QPoint c = ed.CurrentPosition();
        EXPECT_GE(c.y(), lastLine);
        lastLine = c.y();
        const QPoint px = ed.TextToPixelPoint(c);
        EXPECT_GE(px.y(), 0);
        EXPECT_LE(px.y() + lh, ed.viewport()->height());
        if (ed.TopRow() == top)
            break;
    }
    EXPECT_EQ(ed.CurrentPosition().y(), ed.LineCount() - 1) << "page down ends on the last line";

    bool up = true;
    for (int i = 0; i < 60 && up; ++i)
        up = ed.PageMove(true);
    EXPECT_FALSE(up);
    EXPECT_EQ(ed.CurrentPosition().y(), 0);
    EXPECT_EQ(ed.TopRow(), 0);
}

TEST(PageRows, PageLayoutScrollsInPixelsOverThePages)
{
    TEasyEdit ed;
    smallPages(ed);
    ed.SetScrollBars(TScrollStyle::ssBoth);
    const int lh = ed.Painter().GetDefaultLineHeight();
    const int vh = ed.viewport()->height();
    ed.Pages().LayoutAll();
    const TEasyPage &last = *ed.Pages().Items(ed.Pages().Count() - 1);
    const int height = last.FOuterTop + last.FOuterHeight + last.TopGap();
    ASSERT_GT(height, vh);
    // The bar runs over the pages' pixels, a window to a page and a row to a step.
    QScrollBar *bar = ed.verticalScrollBar();
    EXPECT_EQ(bar->maximum(), height - vh);
    EXPECT_EQ(bar->pageStep(), vh);

    std::vector<int> codes;
    ed.OnScroll = [&](TCustomEasyEdit *, bool, int code) { codes.push_back(code); };
    ed.ScrollVert(1);
    EXPECT_EQ(ed.WindowLine(), lh);
    ed.ScrollVert(3);
    EXPECT_EQ(ed.WindowLine(), lh + vh);
    ed.ScrollVert(0);
    EXPECT_EQ(ed.WindowLine(), vh);
    ed.ScrollVert(7);
    EXPECT_EQ(ed.WindowLine(), height - vh);
    ed.ScrollVert(1); // no further than the last page's bottom
    EXPECT_EQ(ed.WindowLine(), height - vh);
    EXPECT_EQ(codes, (std::vector<int>{1, 3, 0, 7, 1}));
    ed.SetWindowLine(1 << 30);
    EXPECT_EQ(ed.WindowLine(), height - vh);

    // The top row is the one at the window's top pixel, and the text points follow.
    const TEasyPage &second = *ed.Pages().Items(1);
    ed.SetWindowLine(second.FOuterTop + second.TopIndent() + 2 * lh);
    const int row = ed.TopRow();
    EXPECT_EQ(
        ed.PointOfRow(row),
        ed.PointOfRow(ed.RowOfPoint(QPoint(second.FStartChar, second.FStartLine), false) + 2));
    const QPoint px = ed.TextToPixelPoint(ed.PointOfRow(row));
    EXPECT_EQ(px.y(), 0);
    // The wheel moves by rows' pixels.
    const int step = std::max(1, QApplication::wheelScrollLines());
    const int before = ed.WindowLine();
    ed.MouseWheel(120, Qt::NoModifier);
    EXPECT_EQ(ed.WindowLine(), before - step * lh);
}

TEST(PageRows, PageLayoutScrollsSidewaysInPixelsToTheWidestPage)
{
    TEasyEdit ed;
    ed.resize(300, 300);
    ed.SetText(mixedText());
    ed.SetScrollBars(TScrollStyle::ssBoth);
    ed.SetPageType(TEasyPageType::ptPageLayout); // a letter page, wider than the window
    const TEasyPage &page = *ed.Pages().Items(0);
    const int width = page.GetRealPageSize().width() + 2 * page.LeftOffset();
    const int right = width - ed.viewport()->width();
    ASSERT_GT(right, 0);
    EXPECT_EQ(ed.horizontalScrollBar()->maximum(), right);
    ed.ScrollHorz(7);
    EXPECT_EQ(ed.WindowChar(), right);
    ed.ScrollHorz(1);
    EXPECT_EQ(ed.WindowChar(), right);
    ed.ScrollHorz(0);
    EXPECT_EQ(ed.WindowChar(), right - ed.Painter().GetDefaultCharWidth());
    // The page moves with the view, pixel for pixel.
    const int left = ed.DefaultPage()->PaintRect(false).left();
    ed.SetWindowChar(ed.WindowChar() - 10);
    EXPECT_EQ(ed.DefaultPage()->PaintRect(false).left(), left + 10);
}

TEST(PageRows, ScrollHeightIsEstimatedUntilThePagesAreLaidOut)
{
    TEasyEdit ed;
    ed.resize(700, 400);
    QStringList lines;
    for (int i = 0; i < 3000; ++i)
        lines << QStringLiteral("line %1").arg(i);
    ed.SetLines(lines);
    ed.SetScrollBars(TScrollStyle::ssBoth);
    ed.SetPageType(TEasyPageType::ptPageLayout);
    // Only the first pages are laid out; the bar already reaches about the end.
    ASSERT_LT(ed.Pages().ChangedPageIndex(), 10);
    const int estimate = ed.verticalScrollBar()->maximum();
    ed.Pages().LayoutAll();
    ed.SetWindowLine(ed.WindowLine()); // the view takes the laid-out extent
    const TEasyPage &last = *ed.Pages().Items(ed.Pages().Count() - 1);
    const int height = last.FOuterTop + last.FOuterHeight + last.TopGap();
    EXPECT_NEAR(estimate, height - ed.viewport()->height(), height / 20);
    // The last line can be reached and is shown.
    ed.SetCurrentPosition(QPoint(0, 2999));
    ed.EnsureCaretVisible();
    const QPoint px = ed.TextToPixelPoint(QPoint(0, 2999));
    EXPECT_GE(px.y(), 0);
    EXPECT_LE(px.y() + ed.Painter().GetDefaultLineHeight(), ed.viewport()->height());
}

TEST(PageRows, SwitchingPageTypesKeepsTheTopRow)
{
    TEasyEdit ed;
    ed.resize(700, 400);
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("line %1").arg(i);
    ed.SetLines(lines);
    ed.SetWindowLine(120);
    ed.SetPageType(TEasyPageType::ptPageLayout);
    EXPECT_EQ(ed.TopRow(), 120);
    EXPECT_GT(ed.WindowLine(), 120); // pixels now
    ed.SetPageType(TEasyPageType::ptNormal);
    EXPECT_EQ(ed.WindowLine(), 120);
}

TEST(EditorRulers, SettingsMakeAndPlaceTheRulers)
{
    TEasyEdit ed;
    ed.setAttribute(Qt::WA_DontShowOnScreen);
    ed.resize(700, 500);
    ed.show();
    ed.SetText(mixedText());
    ed.Ruler().SetOptions(
        TEasyRulerOptions{TEasyRulerOption::roHorzRuler, TEasyRulerOption::roVertRuler});
    ASSERT_NE(ed.OwnHorzRuler(), nullptr);
    ASSERT_NE(ed.OwnVertRuler(), nullptr);
    EXPECT_EQ(ed.HorzRuler(), ed.OwnHorzRuler());
    EXPECT_EQ(ed.OwnVertRuler()->Orientation(), TEasyRulerOrientation::roVertical);
    // The text starts below and right of the rulers.
    const QRect vp = ed.viewport()->geometry();
    EXPECT_GE(vp.top(), ed.OwnHorzRuler()->geometry().bottom() + 1);
    EXPECT_GE(vp.left(), ed.OwnVertRuler()->geometry().right() + 1);

    // The rulers' own indents leave room between them and the text.
    ed.Ruler().SetTopIndent(6);
    ed.Ruler().SetLeftIndent(4);
    EXPECT_EQ(ed.viewport()->geometry().top(), ed.OwnHorzRuler()->geometry().bottom() + 1 + 6);
    EXPECT_EQ(ed.viewport()->geometry().left(), ed.OwnVertRuler()->geometry().right() + 1 + 4);

    // Characters count in the editor's cells.
    ed.Ruler().SetUnits(TEasyRulerUnits::erCharacters);
    EXPECT_EQ(ed.OwnHorzRuler()->Units(), TEasyRulerUnits::erCharacters);
    EXPECT_EQ(ed.OwnHorzRuler()->PixelsPerMark(), ed.Painter().GetDefaultCharWidth());
    EXPECT_EQ(ed.OwnVertRuler()->PixelsPerMark(), ed.Painter().GetDefaultLineHeight());

    // Resizing: without pages the horizontal ruler's page ends at the client's width.
    ed.resize(520, 500);
    EXPECT_EQ(ed.OwnHorzRuler()->PageEnd(), ed.viewport()->width());
    EXPECT_EQ(ed.OwnHorzRuler()->width(), ed.contentsRect().width());

    // Page layout: the margins follow a page change and the vertical ruler follows a scroll.
    ed.SetPageType(TEasyPageType::ptPageLayout);
    ed.DefaultPage()->SetTopIndent(70);
    EXPECT_EQ(ed.OwnVertRuler()->LeftPageIndent(), 70);
    const int start = ed.OwnVertRuler()->PageStart();
    ed.SetWindowLine(5);
    EXPECT_LT(ed.OwnVertRuler()->PageStart(), start);

    // Switching a ruler off frees it and gives its room back.
    ed.Ruler().SetOptions(TEasyRulerOptions{TEasyRulerOption::roHorzRuler});
    EXPECT_EQ(ed.OwnVertRuler(), nullptr);
    EXPECT_EQ(ed.VertRuler(), nullptr);
    EXPECT_EQ(ed.viewport()->geometry().left(), ed.contentsRect().left());
}

TEST(PageRows, PageBreaksCountRowsToo)
{
    TEasyEdit ed;
    ed.resize(300, 400);
    ed.SetText(mixedText());
    ed.DefaultPage()->SetPageHeight(50);
    ed.SetPageType(TEasyPageType::ptPageBreaks);
    ed.SetWordWrap(true);
    const int count = ed.Pages().LayoutAll();
    int total = 0;
    for (int i = 0; i < count; ++i) {
        const TEasyPage &pg = *ed.Pages().Items(i);
        total += pg.FRows;
        // Each page is as high as its rows.
        EXPECT_EQ(pg.FOuterHeight, pg.FRows * ed.Painter().GetDefaultLineHeight()) << i;
    }
    EXPECT_EQ(total, ed.DisplayRowCount());
    // Outside page layout rows wrap at the window's width, here narrower than a page.
    QStringList rows;
    ed.GetWrapLines(rows);
    const int cw = ed.Painter().GetDefaultCharWidth();
    for (const QString &r : rows)
        EXPECT_LE(r.size(), ed.TextRect().width() / cw + 1) << r.toStdString();
    EXPECT_FALSE(ed.Render().isNull());
}

TEST(PageRows, CaretAtTheEndOfAPagesLastRowStaysOnThatPage)
{
    TEasyEdit ed;
    smallPages(ed);
    const int count = ed.Pages().LayoutAll();
    int k = -1;
    for (int i = 0; i + 1 < count && k < 0; ++i)
        if (ed.Pages().Items(i)->FEndChar != INT_MAX)
            k = i;
    ASSERT_GE(k, 0);
    const TEasyPage &page = *ed.Pages().Items(k);
    const TEasyPage &next = *ed.Pages().Items(k + 1);
    // The start of the page's last row, then the row's end: the break position, shown at
    // the end of the upper page's row rather than at the start of the next page.
    const int lastRow =
        ed.RowOfPoint(QPoint(page.FStartChar, page.FStartLine), false) + page.FRows - 1;
    ed.SetCurrentPosition(ed.PointOfRow(lastRow));
    ed.Navigate(kcLineEnd);
    const QPoint caret = ed.CurrentPosition();
    EXPECT_EQ(caret.y(), page.FEndLine);
    ASSERT_EQ(caret.x(), next.FStartChar) << "the row ends where the next page begins";
    EXPECT_EQ(ed.Pages().GetPageIndexAt(caret, true), k);
    const QPoint px = ed.TextToPixelPoint(caret);
    const QRect upper = page.PageRect();
    EXPECT_LT(px.y(), upper.bottom()) << "on the upper page";
    EXPECT_GE(px.y(), upper.top());

    // Without the flag the same position starts the next page.
    ed.SetCurrentPosition(QPoint(next.FStartChar, next.FStartLine));
    EXPECT_EQ(ed.Pages().GetPageIndexAt(ed.CurrentPosition(), true), k + 1);
    const QPoint lower = ed.TextToPixelPoint(ed.CurrentPosition());
    EXPECT_EQ(lower.y(), ed.Pages().Items(k + 1)->PageRect().top());
}

TEST(PageRows, AnotherDocumentGetsItsOwnPages)
{
    TEasyEdit ed;
    smallPages(ed);
    const int before = ed.Pages().LayoutAll();
    TEasyEditSource other;
    QStringList few;
    for (int i = 0; i < 3; ++i)
        few << QStringLiteral("short %1").arg(i);
    other.Strings().SetText(few.join(QStringLiteral("\r\n")));
    ed.SetEditSource(&other);
    const int after = ed.Pages().LayoutAll();
    EXPECT_LT(after, before);
    EXPECT_EQ(ed.Pages().Items(after - 1)->FEndLine, 2);
    int total = 0;
    for (int i = 0; i < after; ++i)
        total += ed.Pages().Items(i)->FRows;
    EXPECT_EQ(total, ed.DisplayRowCount());
    ed.SetEditSource(nullptr);
}

TEST(PageRows, APageWiderThanTheWindowScrollsSideways)
{
    TEasyEdit ed;
    ed.resize(300, 300);
    ed.SetText(mixedText());
    ed.SetPageType(TEasyPageType::ptPageLayout); // a letter page, wider than the window
    ed.SetWordWrap(true);
    const QRect page = ed.DefaultPage()->PageRect();
    ASSERT_GT(page.right(), ed.viewport()->width());
    // The end of a full row of the long line lies beyond the window's right edge.
    const int row = ed.RowOfPoint(QPoint(0, 3), false);
    const QPoint end(ed.WrapList()[ed.WrapList().IndexFromWrapPoint(QPoint(0, row))].EndChar - 1,
                     3);
    ed.SetCurrentPosition(end);
    ed.EnsureVisible(end);
    EXPECT_GT(ed.WindowChar(), 0);
    const QPoint px = ed.TextToPixelPoint(end);
    EXPECT_GE(px.x(), 0);
    EXPECT_LT(px.x(), ed.viewport()->width());
    EXPECT_EQ(ed.PixelToTextPoint(px), end);
}

TEST(PageRows, AMarginDraggedOnOnePageKeepsEveryRowOnItsPage)
{
    TEasyEdit ed;
    smallPages(ed);
    ASSERT_GT(ed.Pages().LayoutAll(), 3);
    // The right margin of the third page only, as a ruler drag with the caret there does.
    const TEasyPage &third = *ed.Pages().Items(2);
    ed.SetCurrentPosition(QPoint(third.FStartChar, third.FStartLine));
    TEasyRuler ruler;
    TEasyRulerIndentation *right = ruler.Indentations().Items(1);
    right->SetIndent(third.RightIndent() + 40);
    ed.RulerIndentChanged(&ruler, right);
    EXPECT_EQ(ed.Pages().Items(2)->RightIndent(), 64);
    EXPECT_EQ(ed.Pages().Items(0)->RightIndent(), 24);
    // Each page's rows are no wider than that page's own text: the narrowed page's
    // rows are shorter, the others keep their width.
    const int cw = ed.Painter().GetDefaultCharWidth();
    auto rowsFitTheirPages = [&](const char *when) {
        QStringList rows;
        ed.GetWrapLines(rows);
        const int pages = ed.Pages().LayoutAll();
        int total = 0, widest = 0;
        for (int p = 0; p < pages; ++p) {
            const TEasyPage &page = *ed.Pages().Items(p);
            const int columns = page.PageRect().width() / cw;
            const int first = ed.RowOfPoint(QPoint(page.FStartChar, page.FStartLine), false);
            for (int r = first; r < first + page.FRows && r < rows.size(); ++r) {
                EXPECT_LE(rows[r].trimmed().size(), columns)
                    << when << ", page " << p << ": " << rows[r].toStdString();
                if (p != 2)
                    widest = std::max(widest, int(rows[r].trimmed().size()));
            }
            total += page.FRows;
        }
        EXPECT_EQ(total, ed.DisplayRowCount()) << when << ": every row on a page";
        EXPECT_GT(widest, ed.Pages().Items(2)->PageRect().width() / cw)
            << when << ": the other pages' rows are not cut to the narrowed page";
    };
    rowsFitTheirPages("after the drag");
    // Rows added on the first page push the rows after them onto other pages, where
    // they wrap at those pages' widths.
    ed.SetCurrentPosition(QPoint(0, 0));
    ed.SetSelText(QStringLiteral("added words ").repeated(12));
    rowsFitTheirPages("after an edit");
}
