#include "editor/EasyEditor.h"

#include <gtest/gtest.h>

using namespace editor;

namespace {

// Hands out a fixed token stream: text, kind and line of each token.
class ScriptedTokens : public TCustomEasyParser {
public:
    struct Tok {
        QString text;
        int kind;
        int line;
    };
    std::vector<Tok> toks;
    size_t at = 0;
    void Reset() override { at = 0; }
    int NextToken() override { return toks[at++].kind; }
    bool EndOfSource() override { return at >= toks.size(); }
    QString TokenString() override { return toks[at - 1].text; }
    int GetLineIndex() override { return toks[at - 1].line; }
    int ParseString(int &, const QString &S, int &Pos, int &, TEasySpecialDirective &Special,
                    TSpecialParamRec &) override
    {
        Special = 0;
        Pos = int(S.size()) + 1;
        return 0;
    }
    void GetFont(int, TEasyColor &, TEasyFontStyles &) override {}
    TEasyColor GetColor(int) override { return platform::clNone; }
    TEasyColor GetDefaultColor() override { return platform::clNone; }
    int GetStyleCount() override { return 1; }
};

struct FoldFixture {
    TEasyEdit e;
    ScriptedTokens p;
    FoldFixture(int lineCount)
    {
        QStringList l;
        for (int i = 0; i < lineCount; ++i)
            l << QString::number(i);
        e.SetSourceOptions(e.SourceOptions() | srAllowHiddenLines);
        e.SetLines(l);
        e.SetParser(&p);
    }
    ~FoldFixture() { e.SetParser(nullptr); }
    void collapse(bool keep = false, bool prevLine = false)
    {
        e.CollapseCode({"{"}, {"}"}, {"..."}, {1}, true, false, keep, prevLine);
    }
    TEasyStrings &l() { return *e.Lines(); }
    QString shown() const
    {
        QString s;
        for (int y = 0; y < e.Lines()->Count(); ++y)
            s += e.Lines()->GetLineVisible(y) ? QChar(u'0' + y % 10) : QChar(u'.');
        return s;
    }
};

} // namespace

TEST(EditorFold, NestedFoldsCollapseTheOuterAndKeepLevels)
{
    FoldFixture f(8);
    // { on 1, { on 2, } on 4, } on 6; a token of another kind never folds.
    f.p.toks = {{"{", 1, 1}, {"{", 1, 2}, {"}", 1, 4}, {"}", 1, 6}, {"{", 2, 7}};
    f.collapse();
    EXPECT_TRUE(f.l().GetCollapsed(1));
    EXPECT_TRUE(f.l().GetExpanded(2));
    EXPECT_EQ(f.l().GetHiddenMark(1), "...");
    EXPECT_FALSE(f.l().GetExpanded(7) || f.l().GetCollapsed(7));
    EXPECT_EQ(f.shown(), "01.....7");
    const int levels[] = {0, 0, 0, 1, 1, 0, 0, 0};
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(f.l().GetHiddenLevel(y), levels[y]) << y;
    EXPECT_EQ(f.e.RealLineToVisibleLine(7), 2);
    EXPECT_EQ(f.e.VisibleLineToRealLine(2), 7);

    // Opening the outer fold shows the inner one open.
    f.e.GutterClick(1, 12, ssLeft);
    EXPECT_EQ(f.shown(), "01234567");
    f.e.GutterClick(2, 13, ssLeft);
    EXPECT_EQ(f.shown(), "012..567");
    f.e.UnCollapseCode();
    EXPECT_EQ(f.shown(), "01234567");
    EXPECT_FALSE(f.l().GetCollapsed(1) || f.l().GetExpanded(2));
    EXPECT_EQ(f.l().GetHiddenLevel(3), 0);
}

TEST(EditorFold, EdgesOfTheTokenStream)
{
    {
        // Start and end on one line: marked, nothing hidden.
        FoldFixture f(3);
        f.p.toks = {{"{", 1, 1}, {"}", 1, 1}};
        f.collapse();
        EXPECT_TRUE(f.l().GetCollapsed(1));
        EXPECT_EQ(f.shown(), "012");
    }
    {
        // An end past the last line hides up to the last line; unmatched ends do nothing.
        FoldFixture f(4);
        f.p.toks = {{"}", 1, 0}, {"{", 1, 1}, {"}", 1, 40}};
        f.collapse();
        EXPECT_EQ(f.shown(), "01..");
    }
    {
        // The line before the token, never above line 0; a start never closed hides nothing.
        FoldFixture f(4);
        f.p.toks = {{"{", 1, 0}, {"}", 1, 2}, {"{", 1, 3}};
        f.collapse(false, true);
        EXPECT_TRUE(f.l().GetCollapsed(0));
        EXPECT_TRUE(f.l().GetCollapsed(2));
        EXPECT_EQ(f.shown(), "0..3");
    }
}

TEST(EditorFold, KeepCollapsingKeepsWhatTheUserOpened)
{
    FoldFixture f(6);
    f.p.toks = {{"{", 1, 0}, {"}", 1, 2}, {"{", 1, 3}, {"}", 1, 5}};
    f.collapse();
    EXPECT_EQ(f.shown(), "0..3..");
    f.e.GutterClick(3, 12, ssLeft);
    EXPECT_EQ(f.shown(), "0..345");
    f.collapse(true);
    EXPECT_EQ(f.shown(), "0..345") << "the outermost fold the user opened stays open";
    f.collapse(false);
    EXPECT_EQ(f.shown(), "0..3..");
}

TEST(EditorFold, GutterClickOnlyTogglesFoldButtonsWhileFoldingIsOn)
{
    FoldFixture f(4);
    f.p.toks = {{"{", 1, 0}, {"}", 1, 3}};
    f.collapse();
    int events = 0;
    f.e.OnGutterClick = [&](TCustomEasyEdit *, int, int, TShiftState) { ++events; };
    f.e.GutterClick(0, 0, ssLeft);
    EXPECT_TRUE(f.l().GetCollapsed(0)) << "index 0 only fires the event";
    f.e.GutterClick(2, 12, ssLeft);
    EXPECT_TRUE(f.l().GetCollapsed(0)) << "a line that starts no fold";
    f.e.SetSourceOptions(f.e.SourceOptions() & ~srAllowHiddenLines);
    f.e.GutterClick(0, 12, ssLeft);
    EXPECT_TRUE(f.l().GetCollapsed(0));
    EXPECT_EQ(events, 3);
    EXPECT_EQ(f.e.RealLineToVisibleLine(3), 3) << "no mapping without folding";
}

// Folding changes which lines are shown, never the text: the caret, the undo history and
// the modified flag stay, also when a rebuild finds nothing to change.
TEST(EditorFold, FoldingLeavesCaretUndoAndModifiedAlone)
{
    FoldFixture f(8);
    f.p.toks = {{"{", 1, 1}, {"}", 1, 6}};
    f.e.SetCurrentPosition(QPoint(0, 7));
    f.e.EditSource()->InsertString(QStringLiteral("x"));
    ASSERT_TRUE(f.e.CanUndo());
    ASSERT_TRUE(f.e.Modified());
    const QPoint caret = f.e.CurrentPosition();

    f.e.UnCollapseCode(); // nothing to open yet
    f.collapse();
    EXPECT_EQ(f.shown(), "01.....7");
    f.e.ToggleFold(1);
    f.e.UnCollapseCode();
    EXPECT_EQ(f.shown(), "01234567");
    EXPECT_EQ(f.e.CurrentPosition(), caret);
    EXPECT_TRUE(f.e.CanUndo());
    EXPECT_TRUE(f.e.Modified());
    EXPECT_EQ(f.l().GetStr(7), "x7");
}

TEST(EditorFold, ABreakBeforeAHeadersTextTakesTheFoldAlongAndUndoBringsItBack)
{
    FoldFixture f(8);
    f.p.toks = {{"{", 1, 2}, {"}", 1, 5}};
    f.collapse();
    ASSERT_EQ(f.shown(), "012...67");
    TCustomEasyEditSource &s = *f.e.EditSource();
    // In the header's indent (or at its start) the fold moves down with the text.
    f.l().Put(2, QStringLiteral("  2"));
    s.JumpTo(1, 2);
    s.BreakString();
    EXPECT_TRUE(f.l().GetCollapsed(3));
    EXPECT_FALSE(f.l().GetCollapsed(2));
    EXPECT_EQ(f.l().GetStr(3), " 2");
    EXPECT_EQ(f.shown(), "0123...78");
    s.Undo();
    EXPECT_EQ(f.l().GetStr(2), "  2");
    EXPECT_TRUE(f.l().GetCollapsed(2));
    EXPECT_EQ(f.shown(), "012...67");
    // After the header's text the new line joins the closed fold.
    s.JumpTo(3, 2);
    s.BreakString();
    EXPECT_TRUE(f.l().GetCollapsed(2));
    EXPECT_FALSE(f.l().GetLineVisible(3));
}

// Deleting a selection that ends in the "..." after a folded line deletes the lines hidden
// under it too; one that ends at the line's own text leaves them in the document. Undo
// brings the text back; with the hidden lines left in place, the fold too, headed by its
// own line, not the one above.
TEST(EditorFold, DeletingASelectionOverTheFoldMarkTakesTheHiddenLines)
{
    auto text = [](FoldFixture &f) {
        QStringList now;
        for (int y = 0; y < f.l().Count(); ++y)
            now << f.l().GetStr(y);
        return now;
    };
    const QStringList all{"0", "1", "2", "3", "4", "5", "6", "7"};
    const struct {
        int Right;
        QStringList After;
    } cases[] = {
        {1, {"0", "", "3", "4", "5", "6", "7"}}, // up to the end of "2"
        {3, {"0", "", "6", "7"}},                // into the mark
    };
    for (const auto &c : cases) {
        FoldFixture f(8);
        f.p.toks = {{"{", 1, 2}, {"}", 1, 5}};
        f.collapse();
        ASSERT_EQ(f.shown(), "012...67");
        f.e.SetSelection(TRect{0, 1, c.Right, 2}, TEasySelType::slStream);
        f.e.DeleteBlock();
        EXPECT_EQ(text(f), c.After) << c.Right;
        f.e.Undo();
        EXPECT_EQ(text(f), all) << c.Right;
        if (c.Right == 1) {
            EXPECT_EQ(f.shown(), "012...67");
            EXPECT_FALSE(f.l().GetCollapsed(1));
            EXPECT_TRUE(f.l().GetCollapsed(2));
        }
    }
}
