// Block commands and the clipboard, driven through the default key map (Ctrl+Insert copy,
// Shift+Insert paste, Shift+Delete cut, and Ctrl+C, Ctrl+X, Ctrl+V).

#include "editor/EasyEditor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

using namespace editor;

// Gives gtest quoted text for a QString in failure messages. It has to stay in the global
// namespace, where QString lives, because gtest finds it by argument-dependent lookup.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A visible editor with its own text, plus shorthands that send real key events to it. Positions
// are column first, then line, both counted from 0.
struct Clip {
    TEasyEdit E;
    explicit Clip(const QString &text)
    {
        E.resize(400, 300);
        E.SetText(text);
        E.show();
        // The clipboard outlives each test, so text left by an earlier one could otherwise satisfy
        // an expectation here.
        QGuiApplication::clipboard()->clear();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(&E, k, m); }
    void copy() { key(Qt::Key_Insert, Qt::ControlModifier); }
    void paste() { key(Qt::Key_Insert, Qt::ShiftModifier); }
    void cut() { key(Qt::Key_Delete, Qt::ShiftModifier); }
    void at(int x, int y) { E.SetCurrentPosition(QPoint(x, y)); }
    // Selects directly, without moving the caret through key strokes. Tests that care where the
    // caret is call at() themselves.
    void select(TRect r, TEasySelType t = TEasySelType::slStream) { E.SetSelection(r, t); }
    QStringList lines()
    {
        QStringList l;
        for (int i = 0; i < E.Lines()->Count(); ++i)
            l << E.Lines()->GetStr(i);
        return l;
    }
    static QString clipboard() { return QGuiApplication::clipboard()->text(); }
};

} // namespace

TEST(KeysClipboard, StreamOfWholeLinesRoundTrips)
{
    Clip c("a\nb\nc");
    c.select(TRect{0, 0, 1, 1});
    c.copy();
    EXPECT_EQ(Clip::clipboard(), "a\r\nb");
    // Without this the paste could replace the selection instead of inserting at the caret.
    c.E.SetSelection(TRect{}, TEasySelType::slNone);
    c.at(1, 2);
    c.paste();
    EXPECT_EQ(c.lines(), QStringList({"a", "b", "ca", "b"}));
    EXPECT_EQ(c.E.CurrentPosition(), QPoint(1, 3));
}

TEST(KeysClipboard, CtrlCXVWithTheDocumentsOwnLineBreaks)
{
    const struct {
        TEasyLineBreak Break;
        const char *Copied;
    } cases[] = {
        {TEasyLineBreak::lbLF, "b\nc"},
        {TEasyLineBreak::lbCRLF, "b\r\nc"},
        {TEasyLineBreak::lbCR, "b\rc"},
    };
    for (const auto &k : cases) {
        Clip c("ab\ncd\n");
        c.E.SetLineBreak(k.Break);
        // Covers "b", the break and "c". Cutting it joins what is left of both lines, "a" and "d",
        // into "ad".
        c.select(TRect{1, 0, 1, 1});
        c.key(Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(Clip::clipboard(), k.Copied);
        c.key(Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(c.lines(), QStringList({"ad"}));
        c.at(2, 0);
        c.key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(c.lines(), QStringList({"adb", "c"}));
    }
}

TEST(KeysClipboard, PastedTextEndingWithABreakLeavesTheCaretOnTheNextLine)
{
    Clip c("one\ntwo");
    QGuiApplication::clipboard()->setText("x\ny\n");
    c.at(0, 1);
    c.paste();
    EXPECT_EQ(c.lines(), QStringList({"one", "x", "y", "two"}));
    EXPECT_EQ(c.E.CurrentPosition(), QPoint(0, 3));
}

TEST(KeysClipboard, ColumnBlocksPasteAsBlocksOnlyFromThisProgram)
{
    Clip c("abcd\nefgh\nijkl\n");
    c.select(TRect{1, 0, 2, 1}, TEasySelType::slBlock);
    c.copy();
    EXPECT_EQ(Clip::clipboard(), "bc\r\nfg");
    c.E.SetSelection(TRect{}, TEasySelType::slNone);
    c.at(4, 1);
    c.paste();
    // Each row of the block goes into its own line at column 4, so no line is added.
    EXPECT_EQ(c.lines(), QStringList({"abcd", "efghbc", "ijklfg"}));

    // The same text from another program is a stream.
    Clip d("abcd\nefgh\nijkl\n");
    QGuiApplication::clipboard()->setText("bc\r\nfg");
    d.at(4, 1);
    d.paste();
    // Here the break in the text splits the document: "fg" gets a line of its own and "ijkl" moves
    // down untouched.
    EXPECT_EQ(d.lines(), QStringList({"abcd", "efghbc", "fg", "ijkl"}));
}

TEST(KeysClipboard, OneLineColumnPastesFillAColumn)
{
    Clip c("abc\ndef\nghi");
    // Left and right are both 1, which still selects one character, the "b".
    c.select(TRect{1, 0, 1, 0}, TEasySelType::slBlock);
    c.copy();
    c.E.SetSelection(TRect{}, TEasySelType::slNone);
    c.at(0, 0);
    c.paste();
    c.paste();
    EXPECT_EQ(c.lines(), QStringList({"babc", "bdef", "ghi"}));
    EXPECT_EQ(c.E.CurrentPosition(), QPoint(0, 2));
}

TEST(KeysClipboard, ForcedCutAndCopyWithoutSelectionEmptyTheClipboard)
{
    Clip c("text");
    for (int cut = 0; cut < 2; ++cut) {
        QGuiApplication::clipboard()->setText("old");
        if (cut)
            c.cut();
        else
            c.copy();
        // "old" must be gone: with nothing selected both commands write empty text instead of
        // leaving the clipboard alone.
        EXPECT_EQ(Clip::clipboard(), "") << cut;
    }
    EXPECT_EQ(c.lines(), QStringList({"text"}));
}

// A cut whose copy did not reach the clipboard must keep the text.
TEST(KeysClipboard, CutKeepsTheTextWhenTheClipboardRefusesIt)
{
    Clip c("keep this");
    QGuiApplication::clipboard()->setText("old");
    // The writer is a static member shared by every editor, so it has to be put back before the
    // second cut below and before other tests run.
    const auto saved = TCustomEasyEdit::ClipboardWriter;
    TCustomEasyEdit::ClipboardWriter = [](const QString &) { return false; };
    c.select(TRect{0, 0, 4, 0});
    c.cut();
    TCustomEasyEdit::ClipboardWriter = saved;
    EXPECT_EQ(c.lines(), QStringList({"keep this"}));
    EXPECT_EQ(Clip::clipboard(), "old");

    // With the real writer back, the same keys do remove the text, which shows that the refusal
    // alone held back the first cut.
    c.select(TRect{0, 0, 5, 0});
    c.cut();
    EXPECT_EQ(c.lines(), QStringList({"this"}));
    EXPECT_EQ(Clip::clipboard(), "keep ");
}

TEST(KeysClipboard, PastingOverASelection)
{
    {
        Clip c("hello world");
        QGuiApplication::clipboard()->setText("there");
        c.at(6, 0);
        c.select(TRect{6, 0, 11, 0});
        c.paste(); // eoOverwriteBlocks, no persistent blocks: replaced
        EXPECT_EQ(c.lines(), QStringList({"hello there"}));
    }
    {
        Clip c("hello world");
        c.E.SetOptions(c.E.Options() + TEasyEditorOption::eoPersistentBlocks);
        QGuiApplication::clipboard()->setText("X");
        c.at(0, 0);
        c.select(TRect{6, 0, 11, 0});
        c.paste();
        // With persistent blocks the paste goes in at the caret, column 0, and "world" stays both
        // in the text and selected.
        EXPECT_EQ(c.lines(), QStringList({"Xhello world"}));
        EXPECT_NE(c.E.SelType(), TEasySelType::slNone);
    }
}

TEST(KeysClipboard, CutLineTakesWholeLines)
{
    struct Case {
        TRect sel;
        QStringList after;
        QString clip;
    } cases[] = {
        {{3, 2, 0, 4}, {"l0", "l1", "l4", "l5"}, "l2\r\nl3\r\n"},
        {{3, 2, 1, 4}, {"l0", "l1", "l5"}, "l2\r\nl3\r\nl4\r\n"},
        {{}, {"l0", "l2", "l3", "l4", "l5"}, "l1\r\n"},
    };
    for (const Case &k : cases) {
        Clip c("l0\nl1\nl2\nl3\nl4\nl5");
        c.at(1, 1);
        // Bottom is 0 just in the case without a selection, so that case skips the call.
        if (k.sel.Bottom > 0)
            c.select(k.sel);
        c.key(Qt::Key_L, Qt::ControlModifier);
        EXPECT_EQ(c.lines(), k.after);
        EXPECT_EQ(Clip::clipboard(), k.clip);
        // The cut lines paste back whole, where they were.
        c.at(0, std::min(k.sel.Top, k.sel.Bottom) + (k.sel.Bottom > 0 ? 0 : 1));
        c.paste();
        EXPECT_EQ(c.lines(), QStringList({"l0", "l1", "l2", "l3", "l4", "l5"}));
    }
}

TEST(KeysClipboard, CaseCommandsKeepAColumnBlockAndTheCaret)
{
    Clip c("abcd\nefgh\nijkl");
    // The caret is put outside the block on purpose, so that a command moving it to the block
    // would show.
    c.at(3, 2);
    c.select(TRect{1, 0, 2, 1}, TEasySelType::slBlock);
    c.E.ProcessBlock(kcUpperCaseBlock);
    EXPECT_EQ(c.lines(), QStringList({"aBCd", "eFGh", "ijkl"}));
    EXPECT_EQ(c.E.SelType(), TEasySelType::slBlock);
    EXPECT_EQ(c.E.CurrentPosition(), QPoint(3, 2));

    c.select(TRect{0, 2, 4, 2});
    c.E.ProcessBlock(kcCapitalizeBlock);
    EXPECT_EQ(c.lines()[2], "Ijkl");
    // Works on the selection that the capitalizing left in place, and flips each letter of "Ijkl".
    c.E.ProcessBlock(kcToggleCase);
    EXPECT_EQ(c.lines()[2], "iJKL");
}

TEST(KeysClipboard, SelectionCommands)
{
    Clip c("foo bar\nsecond line");
    c.at(5, 0);
    c.key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(c.E.SelRect(), (TRect{0, 0, 11, 1}));
    c.key(Qt::Key_K, Qt::ControlModifier);
    // The word is taken at the caret, so this also shows that selecting all left the caret inside
    // "bar".
    c.key(Qt::Key_T); // mark word
    EXPECT_EQ(c.E.SelType(), TEasySelType::slStream);
    EXPECT_EQ(c.E.SelRect(), (TRect{4, 0, 7, 0}));
    c.key(Qt::Key_K, Qt::ControlModifier);
    c.key(Qt::Key_H); // hide
    EXPECT_EQ(c.E.SelType(), TEasySelType::slNone);
    c.key(Qt::Key_K, Qt::ControlModifier);
    c.key(Qt::Key_H); // and show again
    EXPECT_EQ(c.E.SelRect(), (TRect{4, 0, 7, 0}));
    // Moving a block onto itself does nothing.
    c.at(5, 0);
    // The caret at column 5 lies within the selected columns 4 to 7, so there is nowhere to move
    // the text and the call returns false.
    EXPECT_FALSE(c.E.DropText(true));
    c.at(0, 1);
    c.select(TRect{4, 0, 7, 0});
    EXPECT_TRUE(c.E.DropText(true));
    EXPECT_EQ(c.lines(), QStringList({"foo", "barsecond line"})); // trailing blank trimmed
}

// Ctrl+K T marks the word at the caret also after a tab kept as a tab (columns are the
// tab-expanded ones there).
TEST(KeysClipboard, MarkWordAfterATab)
{
    Clip c("x");
    c.E.SetSourceOptions(c.E.SourceOptions() | srUseTab);
    c.E.SetText("\tfoo bar");
    // Asking the editor for the column keeps the test independent of the tab width. The index
    // counts characters from 0: the tab, "foo" and the blank come before "b".
    const int bar = c.E.GetRelativeChar(0, 5); // the column of "b"
    c.at(bar + 1, 0);
    c.key(Qt::Key_K, Qt::ControlModifier);
    c.key(Qt::Key_T);
    EXPECT_EQ(c.E.SelType(), TEasySelType::slStream);
    EXPECT_EQ(c.E.SelRect(), (TRect{bar, 0, bar + 3, 0}));
    EXPECT_EQ(c.E.GetSelText(), "bar");
}

TEST(KeysClipboard, ShiftSelectionFromTheAnchor)
{
    Clip c("one\ntwo\nthree");
    c.at(1, 0);
    c.key(Qt::Key_Down, Qt::ShiftModifier);
    c.key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(c.E.SelRect(), (TRect{1, 0, 3, 1}));
    // Up and Home carry the caret from (3, 1) to (0, 0), past the anchor at (1, 0). The anchor
    // then becomes the right end, and the rectangle stays in ascending order.
    c.key(Qt::Key_Up, Qt::ShiftModifier);
    c.key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(c.E.SelRect(), (TRect{0, 0, 1, 0}));
    c.key(Qt::Key_Down, Qt::ShiftModifier | Qt::AltModifier);
    c.key(Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(c.E.SelType(), TEasySelType::slBlock);
}

TEST(KeysClipboard, LinesSelectedDownwardCopyWithTheirLastBreak)
{
    Clip c("a\nb\nc");
    c.E.SetLineBreak(TEasyLineBreak::lbLF);
    c.at(0, 0);
    c.key(Qt::Key_Down, Qt::ShiftModifier);
    c.key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(c.E.CurrentPosition(), QPoint(0, 2));
    c.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clip::clipboard(), "a\nb\n");
    // Pasted at the start of a line, they stay whole lines above it.
    c.E.SetSelection(TRect{}, TEasySelType::slNone);
    c.at(0, 2);
    c.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(c.lines(), QStringList({"a", "b", "a", "b", "c"}));
}
