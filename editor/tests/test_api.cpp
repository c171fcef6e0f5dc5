#include "editor/EasyEditor.h"

#include <gtest/gtest.h>

using namespace editor;

namespace {

void select(TCustomEasyEdit &e, int l, int t, int r, int b,
            TEasySelType type = TEasySelType::slStream)
{
    e.SetSelection(TRect{l, t, r, b}, type);
}

} // namespace

TEST(EditorApi, LinearOffsetsCountEveryBreakAsTwo)
{
    TEasyEdit e;
    e.SetText("abc\nde");
    struct {
        QPoint p;
        int pos;
    } toPos[] = {
        {{0, 0}, 0},  {{3, 0}, 3}, {{0, 1}, 5}, {{2, 1}, 7}, {{10, 0}, 3}, // cut to the line
        {{0, 3}, 11}, // lines beyond the last count as empty
    };
    for (const auto &c : toPos)
        EXPECT_EQ(e.TextPointToPos(c.p), c.pos) << c.p.x() << "," << c.p.y();
    struct {
        int pos;
        QPoint p;
    } toPoint[] = {
        {3, {3, 0}}, {4, {0, 1}},  {5, {0, 1}}, // inside the break: start of the next line
        {0, {0, 0}}, {-4, {0, 0}}, {7, {2, 1}},
    };
    for (const auto &c : toPoint)
        EXPECT_EQ(e.PosToTextPoint(c.pos), c.p) << c.pos;
    EXPECT_EQ(e.GetTextLen(), 7);

    TEasyEdit empty;
    EXPECT_EQ(empty.GetTextLen(), 0);
}

TEST(EditorApi, OffsetsUseCharactersWhenTheSourceKeepsTabs)
{
    TEasyEdit e;
    e.SetSourceOptions(e.SourceOptions() | srUseTab);
    e.SetText("\tx\nab");
    // Column 8 is the x behind the tab: character 1.
    EXPECT_EQ(e.TextPointToPos(QPoint(8, 0)), 1);
    EXPECT_EQ(e.PosToTextPoint(1), QPoint(8, 0));
    EXPECT_EQ(e.PosToTextPoint(5), QPoint(1, 1));
}

TEST(EditorApi, SelectedLinesAndText)
{
    TEasyEdit e;
    e.SetText("ab\ncdef\nghi");
    // One line whose end lies past the line end: filled up with blanks.
    select(e, 1, 0, 5, 0);
    ASSERT_EQ(e.SelStringsView().Count(), 1);
    EXPECT_EQ(e.SelStringsView().Get(0), "b   ");
    // Several lines: the first is never filled up.
    select(e, 1, 0, 2, 2);
    ASSERT_EQ(e.SelStringsView().Count(), 3);
    EXPECT_EQ(e.SelStringsView().Get(0), "b");
    EXPECT_EQ(e.SelStringsView().Get(1), "cdef");
    EXPECT_EQ(e.SelStringsView().Get(2), "gh");
    EXPECT_EQ(e.SelStringsView().Get(3), "");
    EXPECT_EQ(e.GetSelText(), "b\r\ncdef\r\ngh");
    EXPECT_EQ(e.GetSelLength(), 11);
    EXPECT_EQ(e.GetSelStart(), 1);
    // A selection ending at the start of a line: the trailing break is dropped.
    select(e, 0, 0, 0, 1);
    EXPECT_EQ(e.GetSelText(), "ab");
    // A block: the same columns of every line (the right one included), filled up.
    select(e, 1, 0, 3, 2, TEasySelType::slBlock);
    EXPECT_EQ(e.GetSelText(), "b  \r\ndef\r\nhi ");

    e.SetSelection(TRect{}, TEasySelType::slNone);
    e.SetCurrentPosition(QPoint(1, 1));
    EXPECT_EQ(e.GetSelStart(), 5);
    e.SetSelLength(4);
    // The end falls inside the line break: the start of the next line.
    EXPECT_EQ(e.GetSelText(), "def");
    EXPECT_EQ(e.SelRect(), (TRect{1, 1, 0, 2}));
    e.SetSelStart(9);
    EXPECT_EQ(e.SelType(), TEasySelType::slNone);
    EXPECT_EQ(e.CurrentPosition(), QPoint(0, 2));
}

TEST(EditorApi, SettingSelTextReplacesAsOneUndoStep)
{
    TEasyEdit e;
    e.SetText("abc\ndef");
    e.SetCurrentPosition(QPoint(1, 0));
    // Text ending in a line break inserts an empty last line: the text ends with the break.
    e.SetSelText("x\r\n");
    EXPECT_EQ(e.Lines()->ToStringList(), (QStringList{"ax", "bc", "def"}));
    EXPECT_EQ(e.CurrentPosition(), QPoint(0, 1));

    select(e, 1, 1, 2, 2);
    EXPECT_EQ(e.GetSelText(), "c\r\nde");
    e.SetSelText("1\n2\r3");
    EXPECT_EQ(e.Lines()->ToStringList(), (QStringList{"ax", "b1", "2", "3f"}));
    e.Undo();
    EXPECT_EQ(e.Lines()->ToStringList(), (QStringList{"ax", "bc", "def"}))
        << "delete and paste undo together";

    // A column block stays a block.
    select(e, 0, 1, 0, 2, TEasySelType::slBlock);
    e.SetSelText("X\nY");
    EXPECT_EQ(e.Lines()->ToStringList(), (QStringList{"ax", "Xc", "Yef"}));
}

TEST(EditorApi, ManyLinesOfSelTextGoInAsTypedBreaksWouldLeaveThem)
{
    for (const bool leaveBlanks : {false, true}) {
        TEasyEdit e;
        e.SetText("first line\nsecond\nthird\nfourth");
        if (leaveBlanks)
            e.SetSourceOptions(e.SourceOptions() | srLeaveTrailSpaces);
        select(e, 3, 0, 2, 2);
        e.SetSelText("A  \nB  \nC  \nD  ");
        // A break after a line trims its blanks unless the source leaves them; the last
        // line is followed by the old text, not by a break.
        const QStringList want = leaveBlanks
                                     ? QStringList{"firA  ", "B  ", "C  ", "D  ird", "fourth"}
                                     : QStringList{"firA", "B", "C", "D  ird", "fourth"};
        EXPECT_EQ(e.Lines()->ToStringList(), want) << leaveBlanks;
        EXPECT_EQ(e.CurrentPosition(), QPoint(3, 3));
        e.Undo();
        EXPECT_EQ(e.Lines()->ToStringList(),
                  (QStringList{"first line", "second", "third", "fourth"}));
    }
}

// Redo must put back exactly what the replacement left, caret included: an earlier fault
// restored "third" where the replacement had left only "ird" after its last line.
TEST(EditorApi, ReplacingALineSpanningSelectionRedoesExactly)
{
    const std::string original = "first line|second|third|fourth";
    auto lines = [](const TEasyEdit &e) {
        return e.Lines()->ToStringList().join(QLatin1Char('|')).toStdString();
    };
    struct Case {
        TRect sel;
        const char *text;
    } cases[] = {
        {{3, 0, 2, 2}, "A\nB\nC\nD"}, // more lines than the selection
        {{3, 0, 2, 2}, "A\nB"},       // two lines, the line-by-line path
        {{3, 0, 2, 2}, "A\nB\nC"},    // three lines, the whole-lines path
        {{0, 1, 6, 1}, "X\nY\nZ"},    // a selection within one line
        {{0, 0, 0, 3}, "1\n2\n3\n"},  // whole lines, text ending in a break
        {{6, 1, 6, 3}, "\n\n"},       // only breaks
        {{2, 2, 5, 3}, "tail\nend"},  // up to the end of the text
    };
    for (const Case &c : cases) {
        TEasyEdit e;
        e.SetText(QString::fromStdString(original).replace(QLatin1Char('|'), QLatin1Char('\n')));
        e.ClearUndo();
        select(e, c.sel.Left, c.sel.Top, c.sel.Right, c.sel.Bottom);
        e.SetSelText(QString::fromLatin1(c.text));
        const std::string after = lines(e);
        const QPoint caret = e.CurrentPosition();
        e.Undo();
        EXPECT_EQ(lines(e), original) << c.text;
        e.Redo();
        EXPECT_EQ(lines(e), after) << c.text;
        EXPECT_EQ(e.CurrentPosition(), caret) << c.text;
        // And once more round, as a user going back and forth does.
        e.Undo();
        EXPECT_EQ(lines(e), original) << c.text;
        e.Redo();
        EXPECT_EQ(lines(e), after) << c.text;
        EXPECT_EQ(e.CurrentPosition(), caret) << c.text;
    }
}

TEST(EditorApi, SameSelTextMakesNoUndoRecord)
{
    TEasyEdit e;
    e.SetText("hello world");
    e.ClearUndo();
    select(e, 0, 0, 5, 0);
    e.SetSelText("hello");
    EXPECT_FALSE(e.CanUndo());
    EXPECT_FALSE(e.Modified());
    EXPECT_EQ(e.SelType(), TEasySelType::slStream);
}

TEST(EditorApi, SelectionPointsKeepWhatIsMarkedUnchanged)
{
    TEasyEdit e;
    e.SetSelPoints(QPoint(1, 2), QPoint(3, 4));
    e.SetSelPoints(QPoint(5, 5), QPoint(-1, 9));
    QPoint a, b;
    e.GetSelectionPoints(a, b);
    EXPECT_EQ(a, QPoint(5, 5));
    EXPECT_EQ(b, QPoint(3, 4));
}

TEST(EditorApi, ClearSelectionAndSelStringsClearDeleteTheBlock)
{
    TEasyEdit e;
    e.SetText("one\ntwo\nthree");
    select(e, 1, 0, 2, 2);
    e.SelStringsView().Clear();
    EXPECT_EQ(e.Lines()->ToStringList(), (QStringList{"oree"}));
    EXPECT_EQ(e.CurrentPosition(), QPoint(1, 0));
    e.SelectAll();
    e.ClearSelection();
    EXPECT_EQ(e.Lines()->ToStringList(), (QStringList{""}));
}

TEST(EditorApi, BookmarksAndSlots)
{
    TEasyEdit e;
    QStringList l;
    for (int i = 0; i < 50; ++i)
        l << QString::number(i);
    e.SetLines(l);
    e.SetCurrentPosition(QPoint(0, 30));
    e.ToggleBookMark(3);
    e.SetCurrentPosition(QPoint(0, 0));
    e.GoToBookMark(3);
    EXPECT_EQ(e.CurrentPosition().y(), 30);
    e.ToggleBookMark(3);
    QPoint p;
    EXPECT_FALSE(e.EditSource()->FindBookMark(3, p)) << "toggled off on the same line";

    int clicks = 0;
    e.OnGutterClick = [&](TCustomEasyEdit *, int line, int index, TShiftState) {
        ++clicks;
        EXPECT_EQ(line, 4);
        EXPECT_EQ(index, 0);
    };
    e.GutterClick(4, 0, ssLeft);
    EXPECT_EQ(clicks, 1);
    e.GutterDblClick(4, 0);
    EXPECT_EQ(e.GetSelText(), "30");

    QChar key = u'.';
    EXPECT_TRUE(e.IsCodeParamChar(key));
    key = u'x';
    EXPECT_FALSE(e.IsCodeParamChar(key));
    e.OnCodeParamChar = [](TCustomEasyEdit *, QChar &k, bool &stop) { stop = k == u'x'; };
    EXPECT_TRUE(e.IsCodeParamChar(key));
}

// A selection hidden by the toggle comes back on the next toggle, unless the selection or
// the caret changed in between.
TEST(EditorApi, HiddenSelectionComesBackOnlyUnchanged)
{
    TEasyEdit e;
    e.SetText("alpha beta\ngamma");
    select(e, 0, 0, 5, 0);
    e.ToggleSelectionVisible(0);
    EXPECT_EQ(e.SelType(), TEasySelType::slNone);
    e.ToggleSelectionVisible(0);
    EXPECT_EQ(e.GetSelText(), "alpha");

    e.ToggleSelectionVisible(0);
    e.SetCurrentPosition(QPoint(2, 1));
    e.ToggleSelectionVisible(0);
    EXPECT_EQ(e.SelType(), TEasySelType::slNone);
}
