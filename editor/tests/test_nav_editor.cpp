// Caret navigation, page moves and scrolling of the editor, driven by key events.

#include "editor/EasyEditor.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace editor;

namespace {

// Drives a real editor widget with synthesized key clicks and reads back the caret and the scroll
// position. Each test, and each round of a looping test, builds its own Nav, so options, scrolling
// and bookmarks never carry over. Points hold the character column in x and the line in y, both
// counted from zero.
struct Nav {
    TEasyEdit E;
    explicit Nav(const QString &text, int w = 400, int h = 200)
    {
        // The size decides how many rows and columns fit, and those also depend on the font. Tests
        // therefore ask RowsShown and ColumnsShown for the counts instead of assuming them.
        E.resize(w, h);
        E.SetText(text);
        E.show();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(&E, k, m); }
    void at(int x, int y) { E.SetCurrentPosition(QPoint(x, y)); }
    QPoint caret() const { return E.CurrentPosition(); }
};

QString navNumbered(int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << QStringLiteral("line %1 of the document").arg(i);
    return l.join('\n');
}

} // namespace

TEST(NavEditor, DownThroughAShortLineKeepsTheColumn)
{
    // With the caret held inside lines, the kept pixel column brings it back.
    Nav n("a long line of text here\nshort\nanother long line of text");
    n.E.SetSourceOptions(n.E.SourceOptions() & ~srBeyondEol);
    n.E.SetOptions(n.E.Options() + TEasyEditorOption::eoKeepColumn);
    n.at(20, 0);
    n.key(Qt::Key_Down);
    EXPECT_EQ(n.caret(), QPoint(5, 1));
    n.key(Qt::Key_Down);
    EXPECT_EQ(n.caret(), QPoint(20, 2));
    n.key(Qt::Key_Up);
    n.key(Qt::Key_Up);
    EXPECT_EQ(n.caret(), QPoint(20, 0));
    // A horizontal move drops the kept column.
    n.key(Qt::Key_Down);
    // The caret goes from (5,1) to (4,1), and 4 replaces 20 as the column that the next Down aims
    // for.
    n.key(Qt::Key_Left);
    n.key(Qt::Key_Down);
    EXPECT_EQ(n.caret(), QPoint(4, 2));
}

TEST(NavEditor, DownOnTheLastLineStays)
{
    // Only the line is compared, with and without a kept column, so the test leaves open where in
    // the line the caret ends up.
    for (bool keep : {false, true}) {
        Nav n("one\ntwo");
        if (keep)
            n.E.SetOptions(n.E.Options() + TEasyEditorOption::eoKeepColumn);
        n.at(1, 1);
        n.key(Qt::Key_Down);
        EXPECT_EQ(n.caret().y(), 1) << keep;
        n.at(1, 0);
        n.key(Qt::Key_Up);
        EXPECT_EQ(n.caret().y(), 0) << keep;
    }
}

TEST(NavEditor, WordMoves)
{
    // From the start of "foo  bar" a plain move right lands on the next word at 5, while the
    // legacy mode stops at the end of "foo" at 3. Plain moves also cross empty lines: right from
    // the end of "abc" reaches "def" behind its indent at (2,3), and left from "xyz" skips two
    // empty lines and the trailing blanks to (3,0).
    struct Case {
        const char *text;
        QPoint from;
        Qt::Key key;
        bool legacy;
        QPoint to;
    } cases[] = {
        {"foo  bar", {0, 0}, Qt::Key_Right, false, {5, 0}},
        {"foo  bar", {0, 0}, Qt::Key_Right, true, {3, 0}},
        {"foo.bar", {3, 0}, Qt::Key_Right, false, {4, 0}},
        {"foo bar", {7, 0}, Qt::Key_Right, false, {7, 0}}, // last line end: stays
        {"abc\n\n\n  def", {3, 0}, Qt::Key_Right, false, {2, 3}},
        {"abc  \n\n\nxyz", {0, 3}, Qt::Key_Left, false, {3, 0}},
        {"foo bar", {7, 0}, Qt::Key_Left, false, {4, 0}},
        {"foo.bar", {7, 0}, Qt::Key_Left, false, {4, 0}},
        {"foo...", {6, 0}, Qt::Key_Left, false, {3, 0}},
        {"x\nfoo", {0, 1}, Qt::Key_Left, true, {1, 0}},
        {"foo", {0, 0}, Qt::Key_Left, false, {0, 0}},
    };
    for (const Case &c : cases) {
        Nav n(c.text);
        TCharSet d = TCustomEasyEditSource::DefaultDelimiters();
        // The "foo.bar" and "foo..." rows need the dot to be a delimiter. Left from the end of
        // "foo..." crosses the whole run of dots and stops at 3.
        d.Include(u'.');
        n.E.EditSource()->SetDelimiters(d);
        if (c.legacy)
            n.E.SetOptions2(n.E.Options2() + TEasyEditorOption2::eoLegacyWordNavigate);
        n.at(c.from.x(), c.from.y());
        n.key(c.key, Qt::ControlModifier);
        EXPECT_EQ(n.caret(), c.to) << c.text << " from " << c.from.x() << "," << c.from.y();
    }
}

TEST(NavEditor, NextWordStartAndLineEnds)
{
    // The visible text ends at column 7 and two blanks take the line to 9, so the trimmed and the
    // raw line end give different answers.
    Nav n("foo bar  \nsecond");
    n.at(1, 0);
    n.E.Navigate(kcNextWord);
    EXPECT_EQ(n.caret(), QPoint(4, 0));
    n.key(Qt::Key_End); // without the trailing blanks
    EXPECT_EQ(n.caret(), QPoint(7, 0));
    n.E.Navigate(kcLineEndRaw);
    EXPECT_EQ(n.caret(), QPoint(9, 0));
    n.key(Qt::Key_Home);
    EXPECT_EQ(n.caret(), QPoint(0, 0));
    n.key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(n.caret(), QPoint(6, 1));
    n.key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(n.caret(), QPoint(0, 0));
}

TEST(NavEditor, DocumentStartLeavesANavigateBackMark)
{
    Nav n(navNumbered(300));
    n.at(4, 250);
    n.key(Qt::Key_Home, Qt::ControlModifier);
    ASSERT_EQ(n.caret(), QPoint(0, 0));
    // Zero differs from the expected 250, so a call that leaves the outputs untouched fails the
    // test.
    int line = 0, ch = 0;
    n.E.EditSource()->NavigateBack(true, line, ch);
    EXPECT_EQ(line, 250);
}

// A jump away from the first line is remembered like any other: Navigate
// Back can return to it.
TEST(NavEditor, AJumpFromTheFirstLineCanBeNavigatedBackTo)
{
    Nav n(navNumbered(300));
    n.at(3, 0);
    n.key(Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(n.caret().y(), 299);
    int line = -1, ch = -1;
    n.E.EditSource()->NavigateBack(true, line, ch);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(ch, 3);
}

TEST(NavEditor, PageUpAndDownRoundTrip)
{
    Nav n(navNumbered(1000));
    n.at(7, 500);
    n.E.CenterCurrentLine(false);
    const int top = n.E.WindowLine();
    const int rows = n.E.RowsShown();
    ASSERT_GT(rows, 3);
    const int offset = 500 - top;
    n.key(Qt::Key_PageUp);
    n.key(Qt::Key_PageUp);
    // A page move keeps one row of overlap: with 10 rows shown, two moves shift the view by 18
    // lines.
    EXPECT_EQ(n.E.WindowLine(), top - 2 * (rows - 1));
    EXPECT_EQ(n.caret().y() - n.E.WindowLine(), offset);
    n.key(Qt::Key_PageDown);
    n.key(Qt::Key_PageDown);
    EXPECT_EQ(n.E.WindowLine(), top);
    EXPECT_EQ(n.caret(), QPoint(7, 500));
}

TEST(NavEditor, PageMovesAtTheDocumentEnds)
{
    Nav n(navNumbered(30));
    n.at(3, 25);
    n.key(Qt::Key_PageDown);
    n.key(Qt::Key_PageDown);
    n.key(Qt::Key_PageDown);
    EXPECT_EQ(n.caret().y(), 29);
    n.key(Qt::Key_PageUp);
    n.key(Qt::Key_PageUp);
    n.key(Qt::Key_PageUp);
    n.key(Qt::Key_PageUp);
    EXPECT_EQ(n.caret(), QPoint(3, 0));
    EXPECT_EQ(n.E.WindowLine(), 0);
}

TEST(NavEditor, CaretMovesScrollFiveColumnsMoreSelectingScrollsExactly)
{
    const QString longLine(300, u'x');
    for (bool selecting : {false, true}) {
        Nav n(longLine + "\n" + longLine);
        const Qt::KeyboardModifiers m = selecting ? Qt::ShiftModifier : Qt::NoModifier;
        const int cols = n.E.ColumnsShown();
        // Starting two columns before the edge means a few presses are enough to force a scroll.
        n.at(cols - 2, 0);
        ASSERT_EQ(n.E.WindowChar(), 0);
        // Stops at the first scroll, so the check below measures that single step and not a sum of
        // several. The limit of four presses ends the loop if the view never moves.
        for (int i = 0; i < 4 && n.E.WindowChar() == 0; ++i)
            n.key(Qt::Key_Right, m);
        EXPECT_EQ(n.E.WindowChar(), selecting ? 1 : 5) << selecting;
        if (selecting) {
            n.key(Qt::Key_Right, m);
            EXPECT_EQ(n.E.WindowChar(), 2);
        }
    }
}

TEST(NavEditor, ScrollingToTheRightEndShowsTheLongestLine)
{
    Nav n(QString(200, u'a') + "\nshort\n" + QString(120, u'b'));
    n.E.ScrollHorz(7);
    const int cols = n.E.ColumnsShown();
    // The range has one cell more than the longest line: with 50 columns shown, the view starts at
    // 151.
    EXPECT_EQ(n.E.WindowChar(), 200 + 1 - cols);
    n.E.ScrollHorz(6);
    EXPECT_EQ(n.E.WindowChar(), 0);
    // Shortening the longest line rescans.
    n.at(0, 0);
    n.key(Qt::Key_End, Qt::ShiftModifier);
    n.key(Qt::Key_Delete);
    n.E.ScrollHorz(7);
    EXPECT_EQ(n.E.WindowChar(), std::max(0, 120 + 1 - cols));
}

TEST(NavEditor, ScrollKeysMoveTheViewNotTheCaret)
{
    Nav n(navNumbered(200));
    n.at(0, 50);
    n.E.CenterCurrentLine(false);
    const int top = n.E.WindowLine();
    n.key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(n.E.WindowLine(), top + 1);
    EXPECT_EQ(n.caret(), QPoint(0, 50));
    n.key(Qt::Key_Up, Qt::ControlModifier);
    n.key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(n.E.WindowLine(), top - 1);
    // Centring checks visibility first when asked.
    n.E.CenterCurrentLine(true);
    EXPECT_EQ(n.E.WindowLine(), top - 1);
    n.E.CenterCurrentLine(false);
    EXPECT_EQ(n.E.WindowLine(), top);
}

TEST(NavEditor, WindowTopAndBottom)
{
    Nav n(navNumbered(200));
    n.E.SetWindowLine(40);
    n.at(5, 45);
    n.key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(n.caret(), QPoint(5, 40));
    n.key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(n.caret(), QPoint(5, 40 + n.E.RowsShown() - 1));
}

TEST(NavEditor, BeyondTheLastLineWhenAllowed)
{
    Nav n("one\ntwo");
    n.E.SetSourceOptions(n.E.SourceOptions() | srBeyondEof);
    n.at(2, 1);
    n.key(Qt::Key_Down);
    n.key(Qt::Key_Down);
    EXPECT_EQ(n.caret(), QPoint(2, 3));
    n.key(Qt::Key_Right, Qt::ControlModifier); // no line below: stays
    EXPECT_EQ(n.caret(), QPoint(2, 3));
    n.key(Qt::Key_End);
    QTest::keyClicks(&n.E, "x");
    EXPECT_EQ(n.E.Lines()->Count(), 4);
    EXPECT_EQ(n.E.Lines()->GetStr(3), "x");
}

TEST(NavEditor, BackTabGoesToThePreviousStopWithoutDeleting)
{
    Nav n("abcdefghijklmnop");
    n.E.EditSource()->SetTabStops("4");
    n.E.SetWantTabs(true);
    n.at(10, 0);
    // Qt reports Shift+Tab as its own key, Key_Backtab.
    n.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_LT(n.caret().x(), 10);
    EXPECT_EQ(n.E.Lines()->GetStr(0), "abcdefghijklmnop");
}

TEST(NavEditor, TheEndOfFileMarkRowCountsAndScrollsIntoView)
{
    struct TCase {
        bool Marks, NoEofMark, Wrap, Fold;
    };
    for (const TCase c : {TCase{false, false, false, false}, TCase{true, false, false, false},
                          TCase{true, true, false, false}, TCase{true, false, true, false},
                          TCase{true, false, false, true}}) {
        SCOPED_TRACE(testing::Message() << "marks " << c.Marks << " no eof mark " << c.NoEofMark
                                        << " wrap " << c.Wrap << " fold " << c.Fold);
        // The narrow window makes the numbered lines wrap in the wrap case, which the row count
        // check further down relies on.
        Nav n(navNumbered(40), 200, 200);
        TEasyEdit &e = n.E;
        e.SetHideScrollBars(true);
        if (c.NoEofMark)
            e.OnGetFormattingMark = [](TCustomEasyEdit *, int, TEasyFormattingMark m, QChar &ch) {
                // A null character for fmEof leaves no mark to paint, and the extra row must then
                // disappear as well.
                if (m == TEasyFormattingMark::fmEof)
                    ch = QChar();
            };
        if (c.Marks)
            e.SetOptions(e.Options() + TEasyEditorOption::eoPaintFormattingMarks);
        if (c.Fold) {
            e.SetSourceOptions(e.SourceOptions() | srAllowHiddenLines);
            TEasyStrings &s = e.EditSource()->Strings();
            for (int i = 1; i <= 5; ++i) {
                s.SetHiddenLevel(i, 1);
                s.SetVisible(i, false);
            }
            s.SetExpanded(0, false);
            ASSERT_EQ(e.DisplayRowCount(), 35);
        }
        e.SetWordWrap(c.Wrap);
        QCoreApplication::processEvents();
        if (c.Wrap) {
            ASSERT_GT(e.DisplayRowCount(), 40);
        }
        const int rows = e.DisplayRowCount();
        const bool eofRow = c.Marks && !c.NoEofMark;
        // DisplayRowCount covers text rows only, while VisibleLineCount adds the mark's row: 40
        // becomes 41, or 35 becomes 36 when folded.
        EXPECT_EQ(e.VisibleLineCount(), rows + (eofRow ? 1 : 0));
        EXPECT_EQ(e.MaxVisibleLine(), e.VisibleLineCount() - 1);
        ASSERT_GT(rows, e.RowsShown());

        // Scrolled to the end, the mark's row (or the last row) sits at the bottom.
        e.ScrollVert(7);
        EXPECT_EQ(e.TopRow() + e.RowsShown(), e.VisibleLineCount());
        EXPECT_EQ(e.verticalScrollBar()->maximum(), e.VisibleLineCount() - e.RowsShown());
        EXPECT_EQ(e.verticalScrollBar()->value(), e.TopRow());
    }
}

// A bookmark reached by scrolling keeps a quarter of the window between it and the edge it
// came in from, whichever way the view went; one already in view does not scroll.
TEST(NavEditor, GoingToABookmarkLeavesAQuarterOfTheWindow)
{
    Nav n(navNumbered(300));
    const int rows = n.E.RowsShown();
    ASSERT_GE(rows, 8);
    const int quarter = rows / 4;
    n.at(0, 150);
    n.E.ToggleBookMark(1);
    n.at(0, 10);
    n.E.ToggleBookMark(2);
    n.at(0, 12);
    n.E.ToggleBookMark(3);

    n.at(0, 0);
    n.E.GoToBookMark(1); // downwards: the mark stands a quarter above the bottom edge
    EXPECT_EQ(n.caret().y(), 150);
    EXPECT_EQ(n.E.TopRow(), 150 + quarter - rows);

    n.E.GoToBookMark(2); // upwards: a quarter below the top edge
    EXPECT_EQ(n.caret().y(), 10);
    EXPECT_EQ(n.E.TopRow(), 10 - quarter);

    const int top = n.E.TopRow();
    n.E.GoToBookMark(3); // in view already
    EXPECT_EQ(n.caret().y(), 12);
    EXPECT_EQ(n.E.TopRow(), top);
}

// Setting the selection's length scrolls its far end into view, not the caret's place.
TEST(NavEditor, SelectionLengthScrollsItsEndIntoView)
{
    Nav n(navNumbered(300));
    n.at(0, 0);
    n.E.SetSelLength(n.E.TextPointToPos(QPoint(0, 120)));
    EXPECT_EQ(n.E.SelRect().Bottom, 120);
    EXPECT_LE(n.E.TopRow(), 120);
    EXPECT_GE(n.E.TopRow() + n.E.RowsShown() - 1, 120);
}

// Ctrl+Q n jumps to a bookmark: with eoCenterOnBookmark its line comes to the middle of
// the window, without it the line stands a quarter of the window above the edge it came in
// from.
TEST(NavEditor, BookmarkJumpCentresWhenAsked)
{
    for (const bool centre : {false, true}) {
        Nav n(navNumbered(200));
        if (centre)
            n.E.SetOptions(n.E.Options() + TEasyEditorOption::eoCenterOnBookmark);
        n.at(0, 120);
        n.E.ToggleBookMark(4);
        n.at(0, 0);
        n.key(Qt::Key_Q, Qt::ControlModifier);
        n.key(Qt::Key_4);
        ASSERT_EQ(n.caret(), QPoint(0, 120)) << centre;
        const int rows = n.E.RowsShown();
        ASSERT_GT(rows, 2);
        // With 12 rows the top line is 120 - 5 = 115 when centred, and 120 + 3 - 12 = 111
        // otherwise.
        EXPECT_EQ(n.E.WindowLine(), centre ? 120 - (rows - 1) / 2 : 120 + rows / 4 - rows)
            << centre;
        // A jump to a line already on screen leaves the view alone.
        const int top = n.E.WindowLine();
        n.at(0, top);
        n.key(Qt::Key_Q, Qt::ControlModifier);
        n.key(Qt::Key_4);
        EXPECT_EQ(n.E.WindowLine(), top) << centre;
    }
}
