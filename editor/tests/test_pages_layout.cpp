// Page layout with wrapped rows: rows flow into pages, the view turns rows into pixels
// page by page, page moves scroll the pages, and the rulers follow the view.

#include "editor/EasyEditor.h"
#include "editor/EasyRuler.h"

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
