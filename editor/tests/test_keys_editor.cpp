// The editor driven by key events: chords, presets, typing, deleting and indenting.

#include "editor/EasyEditor.h"
#include "platform/KeyCodes.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace editor;

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

QStringList linesOf(TCustomEasyEdit &e)
{
    QStringList l;
    TEasyStrings *s = e.Lines();
    for (int i = 0; i < s->Count(); ++i)
        l << s->GetStr(i);
    return l;
}

struct Editor {
    TEasyEdit E;
    explicit Editor(const QString &text, int w = 400, int h = 300)
    {
        E.resize(w, h);
        E.SetText(text);
        E.show();
        E.setFocus();
        OverwriteMode = false;
    }
    ~Editor() { OverwriteMode = false; }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(&E, k, m); }
    void type(const QString &s) { QTest::keyClicks(&E, s); }
    // A key pressed while its modifiers are still held from the previous stroke.
    void held(Qt::Key k, Qt::KeyboardModifiers m, const QString &text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, k, m, text);
        QCoreApplication::sendEvent(&E, &press);
        QKeyEvent release(QEvent::KeyRelease, k, m, text);
        QCoreApplication::sendEvent(&E, &release);
    }
    void at(int x, int y) { E.SetCurrentPosition(QPoint(x, y)); }
    QPoint caret() const { return E.CurrentPosition(); }
    QStringList lines() { return linesOf(E); }
    TRect sel() const { return E.SelRect(); }
};

::testing::AssertionResult selIs(const TCustomEasyEdit &e, TEasySelType t, TRect r)
{
    if (e.SelType() == t && (t == TEasySelType::slNone || e.SelRect() == r))
        return ::testing::AssertionSuccess();
    const TRect &s = e.SelRect();
    return ::testing::AssertionFailure() << "type " << int(e.SelType()) << " rect " << s.Left << ","
                                         << s.Top << " - " << s.Right << "," << s.Bottom;
}

} // namespace

TEST(KeysEditor, BlockChordsMarkAndEndOnUnboundKeys)
{
    Editor ed("0123456789\n0123456789\n0123456789\n0123456789\n");
    ed.at(2, 1);
    ed.key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(ed.E.KeyState(), 1);
    ed.key(Qt::Key_B);
    ed.at(5, 3);
    ed.key(Qt::Key_K, Qt::ControlModifier);
    ed.held(Qt::Key_K, Qt::ControlModifier); // Ctrl+K, Ctrl+K works like Ctrl+K, K
    EXPECT_TRUE(selIs(ed.E, TEasySelType::slStream, TRect{2, 1, 5, 3}));
    EXPECT_EQ(ed.E.KeyState(), 0);

    // An unbound second stroke does nothing, types nothing, and ends the chord.
    ed.key(Qt::Key_Escape);
    ed.E.SetSelection(TRect{}, TEasySelType::slNone);
    ed.at(0, 0);
    ed.key(Qt::Key_K, Qt::ControlModifier);
    ed.key(Qt::Key_X);
    EXPECT_EQ(ed.E.KeyState(), 0);
    EXPECT_EQ(ed.lines()[0], "0123456789");
    ed.key(Qt::Key_B);
    EXPECT_EQ(ed.lines()[0], "b0123456789");

    // Cursor keys work inside a chord and end it.
    ed.at(3, 2);
    ed.key(Qt::Key_Q, Qt::ControlModifier);
    ed.key(Qt::Key_Up);
    EXPECT_EQ(ed.caret(), QPoint(3, 1));
    EXPECT_EQ(ed.E.KeyState(), 0);
    ed.key(Qt::Key_Q, Qt::ControlModifier);
    ed.key(Qt::Key_R); // Ctrl+Q R: document start
    EXPECT_EQ(ed.caret(), QPoint(0, 0));
}

TEST(KeysEditor, LeftAndRightCollapseAStreamSelection)
{
    Editor ed("abcdefgh\n");
    ed.at(2, 0);
    ed.key(Qt::Key_Right, Qt::ShiftModifier);
    ed.key(Qt::Key_Right, Qt::ShiftModifier);
    ed.key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(selIs(ed.E, TEasySelType::slStream, TRect{2, 0, 5, 0}));
    ed.key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_TRUE(selIs(ed.E, TEasySelType::slStream, TRect{2, 0, 4, 0}));
    ed.key(Qt::Key_Left);
    EXPECT_EQ(ed.caret(), QPoint(2, 0));
    EXPECT_EQ(ed.E.SelType(), TEasySelType::slNone);

    ed.key(Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier); // column selection
    ed.key(Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(ed.E.SelType(), TEasySelType::slBlock);
}

TEST(KeysEditor, TabBelongsToTheFormUnlessWanted)
{
    Editor ed("ab\n");
    ed.E.SetWantTabs(false);
    ed.E.SetSourceOptions(ed.E.SourceOptions() | srUseTab);
    ed.at(1, 0);
    ed.key(Qt::Key_Tab);
    EXPECT_EQ(ed.lines()[0], "ab");
    ed.key(Qt::Key_Tab, Qt::ControlModifier); // Ctrl+Tab is the plain Tab command
    EXPECT_EQ(ed.lines()[0], "a\tb");
    ed.E.SetWantTabs(true);
    ed.key(Qt::Key_Tab);
    EXPECT_EQ(ed.lines()[0], "a\t\tb");
}

TEST(KeysEditor, TabAndShiftTabIndentInAWindowWithOtherWidgets)
{
    // Beside another focusable widget, as in a window with tabs and panels.
    QWidget window;
    auto *other = new QLineEdit(&window);
    auto *e = new TEasyEdit(&window);
    e->setGeometry(0, 30, 400, 300);
    e->SetText("ab\n");
    window.show();
    e->setFocus();
    QApplication::setActiveWindow(&window);
    e->SetCurrentPosition(QPoint(0, 0));
    QTest::keyClick(e, Qt::Key_Tab);
    QTest::keyClicks(e, "x");
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(e->Lines()->GetStr(0), "        xab"); // blanks up to the next tab stop
    QTest::keyClick(e, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClicks(e, "y");
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(other->text(), "");
    EXPECT_EQ(e->Lines()->GetStr(0), "        yxab"); // back to the previous stop
}

TEST(KeysEditor, PresetsInTheEditor)
{
    {
        Editor ed("alpha beta\n");
        ed.E.SetKeyMapping(TEasyKeyMapping::kmClassic);
        ed.at(8, 0);
        ed.key(Qt::Key_A, Qt::ControlModifier); // word left, not select all
        EXPECT_EQ(ed.caret(), QPoint(6, 0));
        EXPECT_EQ(ed.E.SelType(), TEasySelType::slNone);
    }
    {
        Editor ed("one\ntwo\nthree\nfour\n");
        ed.E.SetKeyMapping(TEasyKeyMapping::kmBrief);
        ed.at(1, 0);
        ed.key(Qt::Key_A, Qt::AltModifier);
        ed.key(Qt::Key_Down);
        ed.key(Qt::Key_Down);
        EXPECT_TRUE(selIs(ed.E, TEasySelType::slStream, TRect{1, 0, 1, 2}));
        EXPECT_EQ(ed.E.KeyState(), 5);
        ed.key(Qt::Key_Escape);
        EXPECT_EQ(ed.E.SelType(), TEasySelType::slNone);
        EXPECT_EQ(ed.E.KeyState(), 0);
        ed.key(Qt::Key_Down);
        EXPECT_EQ(ed.E.SelType(), TEasySelType::slNone);
        ed.key(Qt::Key_Home);
        EXPECT_EQ(ed.caret(), QPoint(0, 3));
        ed.key(Qt::Key_Home);
        EXPECT_EQ(ed.caret(), QPoint(0, 0));
    }
    {
        Editor ed("abc\n");
        ed.E.SetKeyMapping(TEasyKeyMapping::kmVisualStudio);
        ed.key(Qt::Key_End);
        ed.type("d");
        ed.key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(ed.lines()[0], "abc");
        ed.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(ed.lines()[0], "abcd");
    }
}

TEST(KeysEditor, CharactersTypedInsideAChordAreDropped)
{
    Editor ed("x\n");
    ed.key(Qt::Key_O, Qt::ControlModifier); // prefix to state 3
    ed.key(Qt::Key_Q);                      // unbound there: ends the chord, types nothing
    EXPECT_EQ(ed.lines()[0], "x");
    ed.type("q");
    EXPECT_EQ(ed.lines()[0], "qx");
}

// Ctrl+E starts an incremental search: the keys typed then search, Backspace takes a
// character back, Esc ends it; the document is never touched, even a read-only one.
TEST(KeysEditor, IncrementalSearchTakesTypedKeys)
{
    Editor ed("ac ab\nzz\n");
    ed.E.SetReadOnly(true);
    ed.at(0, 0);
    ed.key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(ed.E.InIncrementalSearch());
    ed.type("ab");
    EXPECT_EQ(ed.E.IncrSearchString(), "ab");
    EXPECT_EQ(ed.caret(), QPoint(3, 0));
    ed.key(Qt::Key_Backspace);
    EXPECT_EQ(ed.E.IncrSearchString(), "a");
    EXPECT_TRUE(ed.E.InIncrementalSearch());
    ed.key(Qt::Key_Escape);
    EXPECT_FALSE(ed.E.InIncrementalSearch());
    EXPECT_EQ(ed.lines(), (QStringList{"ac ab", "zz"}));

    // An arrow key ends the search too; typing then edits again.
    ed.E.SetReadOnly(false);
    ed.key(Qt::Key_E, Qt::ControlModifier);
    ed.type("z");
    EXPECT_EQ(ed.caret(), QPoint(0, 1));
    ed.key(Qt::Key_Right);
    EXPECT_FALSE(ed.E.InIncrementalSearch());
    ed.type("q");
    EXPECT_EQ(ed.lines()[1], "zqz");
}

// ---------------------------------------------------------------------------
// Typing

TEST(KeysEditor, OverwriteTypingAndEnter)
{
    Editor ed("xyz\n  indented\nlast");
    ed.E.SetOverwrite(true);
    ed.at(0, 0);
    ed.type("ab");
    EXPECT_EQ(ed.lines()[0], "abz");
    ed.key(Qt::Key_End);
    ed.type("!");
    EXPECT_EQ(ed.lines()[0], "abz!");

    // Enter on a line that is not the last only moves to the next line.
    ed.at(1, 0);
    ed.key(Qt::Key_Return);
    EXPECT_EQ(ed.lines().size(), 3);
    EXPECT_EQ(ed.caret().y(), 1);
    // On the last line it adds a line.
    ed.at(2, 2);
    ed.key(Qt::Key_Return);
    EXPECT_EQ(ed.lines(), QStringList({"abz!", "  indented", "last", ""}));
    EXPECT_EQ(ed.caret(), QPoint(0, 3));
    EXPECT_TRUE(ed.E.Overwrite());
    ed.key(Qt::Key_Insert);
    EXPECT_FALSE(ed.E.Overwrite());
}

TEST(KeysEditor, EnterIndentsLikeTheNearestShallowerLine)
{
    struct Case {
        const char *text;
        QPoint at;
        QStringList after;
        QPoint caret;
    } cases[] = {
        // Column 0 never indents.
        {"    foo\nbar", {0, 1}, {"    foo", "", "bar"}, {0, 2}},
        // Inside the leading blanks: like the nearest line above not deeper than the column.
        {"  a\n      b\n      c", {4, 2}, {"  a", "      b", "", "    c"}, {2, 3}},
        // Breaking a line keeps its own indentation; the upper part loses its blanks.
        {"    foo bar", {8, 0}, {"    foo", "    bar"}, {4, 1}},
    };
    for (const Case &c : cases) {
        Editor ed(c.text);
        ed.at(c.at.x(), c.at.y());
        ed.key(Qt::Key_Return);
        EXPECT_EQ(ed.lines(), c.after) << c.text;
        EXPECT_EQ(ed.caret(), c.caret) << c.text;
    }
}

// ---------------------------------------------------------------------------
// Deleting

TEST(KeysEditor, BackspaceAndDeleteAtLineEnds)
{
    {
        Editor ed("abc\nnext");
        ed.at(6, 0); // three columns past the end
        ed.key(Qt::Key_Backspace);
        EXPECT_EQ(ed.lines()[0], "abc");
        EXPECT_EQ(ed.caret(), QPoint(3, 0));
        ed.key(Qt::Key_Delete); // at the end: joins the next line
        EXPECT_EQ(ed.lines(), QStringList({"abcnext"}));
    }
    {
        Editor ed("abc   \nnext");
        ed.at(0, 1);
        ed.key(Qt::Key_Backspace); // joins at the last non-blank character
        EXPECT_EQ(ed.lines(), QStringList({"abcnext"}));
        EXPECT_EQ(ed.caret(), QPoint(3, 0));
    }
    {
        Editor ed("abc   \nnext");
        ed.E.SetSourceOptions(ed.E.SourceOptions() | srLeaveTrailSpaces);
        ed.at(0, 1);
        ed.key(Qt::Key_Backspace);
        EXPECT_EQ(ed.lines(), QStringList({"abc   next"}));
    }
}

TEST(KeysEditor, DeletionCommands)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QPoint at;
        QStringList after;
    } cases[] = {
        {Qt::Key_Backspace, Qt::ControlModifier, {8, 0}, {"qux baz", "second"}},
        {Qt::Key_T, Qt::ControlModifier, {0, 0}, {"bar.baz qux", "second"}},
        {Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier, {4, 0}, {"foo ", "second"}},
        {Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier, {2, 0}, {"second"}},
        {Qt::Key_Delete, Qt::ControlModifier, {3, 0}, {"foo", "second"}},
    };
    for (const Case &c : cases) {
        Editor ed("foo bar.baz qux\nsecond");
        if (c.key == Qt::Key_Backspace)
            ed.E.SetText("foo.bar qux baz\nsecond");
        ed.at(c.at.x(), c.at.y());
        ed.key(c.key, c.mods);
        EXPECT_EQ(ed.lines(), c.after) << int(c.key);
    }
}

TEST(KeysEditor, EveryDeletionRemovesASelectionFirst)
{
    for (Qt::Key k : {Qt::Key_Backspace, Qt::Key_Delete}) {
        Editor ed("abcdef\n");
        ed.E.SetSelection(TRect{1, 0, 4, 0}, TEasySelType::slStream);
        ed.at(4, 0);
        ed.E.SetSelection(TRect{1, 0, 4, 0}, TEasySelType::slStream);
        ed.key(k);
        EXPECT_EQ(ed.lines()[0], "aef");
    }
}

// ---------------------------------------------------------------------------
// Indentation

TEST(KeysEditor, TabIndentsABlockAndUnindentRemovesATab)
{
    Editor ed("zero\none\ntwo\nthree\nfour");
    ed.E.SetOptions(ed.E.Options() + TEasyEditorOption::eoEnTabBlock);
    ed.E.SetSourceOptions(ed.E.SourceOptions() | srUseTab);
    ed.E.SetWantTabs(true);
    ed.at(0, 1);
    ed.E.SetSelection(TRect{0, 1, 0, 4}, TEasySelType::slStream);
    ed.key(Qt::Key_Tab);
    EXPECT_EQ(ed.lines(), QStringList({"zero", "\tone", "\ttwo", "\tthree", "four"}));

    // Unindent one step of BlockIndent 2 from a tab-led line takes only the tab.
    ed.E.SetSelection(TRect{0, 1, 0, 2}, TEasySelType::slStream);
    ed.key(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ed.lines()[1], "one");
    EXPECT_EQ(ed.lines()[2], "\ttwo");

    // Ctrl+K I indents by BlockIndent blanks.
    ed.E.SetSelection(TRect{0, 0, 0, 1}, TEasySelType::slStream);
    ed.key(Qt::Key_K, Qt::ControlModifier);
    ed.key(Qt::Key_I);
    EXPECT_EQ(ed.lines()[0], "  zero");
}

TEST(KeysEditor, TabWithAOneLineSelection)
{
    {
        Editor ed("abcdef");
        ed.E.SetWantTabs(true);
        ed.E.SetOptions(ed.E.Options() + TEasyEditorOption::eoEnTabBlock);
        ed.at(1, 0);
        ed.E.SetSelection(TRect{1, 0, 3, 0}, TEasySelType::slStream);
        ed.key(Qt::Key_Tab); // eoOverwriteBlocks is on by default: replaced
        EXPECT_FALSE(ed.lines()[0].contains("bc"));
    }
}

TEST(KeysEditor, SmartTabGoesUnderTheNextWordAbove)
{
    Editor ed("int   value = 1;\nx");
    ed.E.SetWantTabs(true);
    ed.E.SetSourceOptions((ed.E.SourceOptions() | srSmartTab) & ~srUseTab);
    ed.at(0, 1);
    ed.key(Qt::Key_Tab);
    EXPECT_EQ(ed.caret(), QPoint(6, 1));
    EXPECT_EQ(ed.lines()[1], "      x");
}

TEST(KeysEditor, AutoCorrectionAfterADelimiter)
{
    Editor ed("");
    ed.E.SetSourceOptions(ed.E.SourceOptions() | srAutoCorrect);
    ed.E.OnWordAutoCorrect = [](TCustomEasyEdit *, const QString &w, QString &c, bool &has) {
        if (w == "teh") {
            c = "the";
            has = true;
        }
    };
    ed.type("teh ");
    EXPECT_EQ(ed.lines()[0], "the ");
    EXPECT_EQ(ed.caret(), QPoint(4, 0));

    // After a tab kept as a tab the word is found by its columns.
    ed.E.SetSourceOptions(ed.E.SourceOptions() | srUseTab);
    ed.E.SetText("\t");
    ed.at(ed.E.GetRelativeChar(0, 1), 0);
    ed.type("teh ");
    EXPECT_EQ(ed.lines()[0], "\tthe ");
    EXPECT_EQ(ed.caret(), QPoint(ed.E.GetRelativeChar(0, 5), 0));
}

TEST(KeysEditor, KeyPressCharTypesControlCharacters)
{
    Editor ed("ab");
    ed.at(1, 0);
    ed.E.KeyPressChar(QChar(2));
    EXPECT_EQ(ed.lines()[0], QString("a") + QChar(2) + "b");
}

TEST(KeysEditor, RecordedKeysReplayThroughTheEditor)
{
    Editor ed("one\ntwo");
    ed.at(3, 0);
    ed.E.EditSource()->StartRecordingMacro();
    ed.type("ab");
    ed.key(Qt::Key_Home);
    ed.type("x");
    ed.E.EditSource()->StopRecordingMacro();
    EXPECT_EQ(ed.lines()[0], "xoneab");
    ed.at(3, 1);
    ed.E.EditSource()->PlayMacro();
    EXPECT_EQ(ed.lines()[1], "xtwoab");
}

TEST(KeysEditor, RedoRestoresTypedLineAndCaret)
{
    // At a line start, and after an indent that the new line takes over.
    const struct {
        const char *text;
        QPoint at;
        const char *firstRedo;
        QPoint firstRedoCaret, typedCaret;
    } cases[] = {
        {"body {\n}\n", {0, 0}, "NEWbody {", {3, 0}, {0, 1}},
        {"    a {\n}\n", {4, 0}, "    NEWa {", {7, 0}, {4, 1}},
    };
    for (const auto &c : cases) {
        Editor ed(QString::fromLatin1(c.text));
        const QStringList before = ed.lines();
        ed.at(c.at.x(), c.at.y());
        ed.type("NEW");
        ed.key(Qt::Key_Return);
        const QStringList typed = ed.lines();
        EXPECT_EQ(ed.caret(), c.typedCaret) << c.text;
        for (int round = 0; round < 2; ++round) {
            ed.key(Qt::Key_Z, Qt::ControlModifier);
            ed.key(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(ed.lines(), before);
            ed.key(Qt::Key_Y, Qt::ControlModifier);
            EXPECT_EQ(ed.lines()[0], c.firstRedo);
            EXPECT_EQ(ed.caret(), c.firstRedoCaret) << c.text;
            ed.key(Qt::Key_Y, Qt::ControlModifier);
            EXPECT_EQ(ed.lines(), typed);
            EXPECT_EQ(ed.caret(), c.typedCaret) << c.text;
        }
    }
}

TEST(KeysEditor, UndoneDeletionsComeBackSelected)
{
    {
        Editor ed("hello world\n");
        ed.at(0, 0);
        for (int i = 0; i < 5; ++i)
            ed.key(Qt::Key_Delete);
        ed.key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(ed.lines()[0], "hello world");
        EXPECT_EQ(ed.E.GetSelText(), "hello");
        EXPECT_EQ(ed.caret(), QPoint(0, 0));
    }
    {
        // A line break among the deleted characters counts two.
        Editor ed("ab\ncd\n");
        ed.at(2, 1);
        for (int i = 0; i < 4; ++i)
            ed.key(Qt::Key_Backspace);
        EXPECT_EQ(ed.lines()[0], "a");
        ed.key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(ed.lines(), QStringList({"ab", "cd"}));
        EXPECT_EQ(ed.E.GetSelLength(), 5);
    }
}

TEST(KeysEditor, ReplayedSelectionStepsGoOnFromTheSelectionWhereTheyPlay)
{
    Editor ed("abcdef\nghijkl\n");
    ed.at(0, 0);
    ed.E.EditSource()->StartRecordingMacro();
    ed.key(Qt::Key_Right, Qt::ShiftModifier);
    ed.key(Qt::Key_Right, Qt::ShiftModifier);
    ed.E.EditSource()->StopRecordingMacro();
    EXPECT_EQ(ed.E.GetSelText(), "ab");
    // Elsewhere, a selection made another way, with the caret at its end: the recorded
    // steps extend it from its start, not from where the recording began.
    ed.at(3, 1);
    ed.E.SetSelection(TRect{1, 1, 3, 1}, TEasySelType::slStream);
    ed.E.EditSource()->PlayMacro();
    EXPECT_EQ(ed.E.GetSelText(), "hijk");
    EXPECT_EQ(ed.caret(), QPoint(5, 1));
    // Without a selection the steps start at the caret.
    ed.E.SetSelection(TRect{}, TEasySelType::slNone);
    ed.at(2, 0);
    ed.E.EditSource()->PlayMacro();
    EXPECT_EQ(ed.E.GetSelText(), "cd");

    // Column selection steps replay as a column block.
    ed.E.SetSelection(TRect{}, TEasySelType::slNone);
    ed.at(1, 0);
    ed.E.EditSource()->StartRecordingMacro();
    ed.key(Qt::Key_Down, Qt::ShiftModifier | Qt::AltModifier);
    ed.key(Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier);
    ed.E.EditSource()->StopRecordingMacro();
    EXPECT_EQ(ed.E.SelType(), TEasySelType::slBlock);
    ed.E.SetSelection(TRect{}, TEasySelType::slNone);
    ed.at(3, 0);
    ed.E.EditSource()->PlayMacro();
    EXPECT_EQ(ed.E.SelType(), TEasySelType::slBlock);
    EXPECT_EQ(ed.caret(), QPoint(4, 1));
    EXPECT_TRUE(selIs(ed.E, TEasySelType::slBlock, TRect{3, 0, 4, 1}));
}

TEST(KeysEditor, EnabledWindowCommandsWinOverKeyMapPrefixesButNotOverAChordsSecondStroke)
{
    // A window command holds Ctrl+O (open) and Ctrl+B (bold), as the program's menus do.
    QWidget window;
    auto *e = new TEasyEdit(&window);
    e->setGeometry(0, 0, 400, 300);
    e->SetText("one\ntwo\nthree\n");
    auto *open = new QAction(&window);
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    window.addAction(open);
    auto *bold = new QAction(&window);
    bold->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    window.addAction(bold);
    int opened = 0, bolded = 0;
    QObject::connect(open, &QAction::triggered, [&] { ++opened; });
    QObject::connect(bold, &QAction::triggered, [&] { ++bolded; });
    window.show();
    e->setFocus();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Through the window's shortcut handling, with Ctrl held from stroke to stroke (a
    // Ctrl press of its own would end a chord).
    auto ctrl = [e](Qt::Key k) {
        QTest::simulateEvent(e, true, k, Qt::ControlModifier, QString(), false);
        QTest::simulateEvent(e, false, k, Qt::ControlModifier, QString(), false);
    };

    ctrl(Qt::Key_O);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(e->KeyState(), 0); // the prefix never started
    QTest::keyClicks(e, "l");
    EXPECT_EQ(e->Lines()->GetStr(0), "lone");

    // With the command off, the key map has the key: Ctrl+O, Ctrl+L selects the caret line.
    open->setEnabled(false);
    e->SetCurrentPosition(QPoint(0, 1));
    ctrl(Qt::Key_O);
    EXPECT_EQ(e->KeyState(), 3);
    ctrl(Qt::Key_L);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(selIs(*e, TEasySelType::slStream, TRect{0, 1, 0, 2}));
    EXPECT_EQ(e->Lines()->GetStr(1), "two");

    // Ctrl+K then Ctrl+B belongs to the chord (mark block start), not to the bold command, and
    // Ctrl+K then Ctrl+O (lower-case block) not to the open command.
    e->SetSelection(TRect{}, TEasySelType::slNone);
    ctrl(Qt::Key_K);
    EXPECT_EQ(e->KeyState(), 1);
    ctrl(Qt::Key_B);
    EXPECT_EQ(bolded, 0);
    EXPECT_EQ(e->KeyState(), 0);
    ctrl(Qt::Key_K);
    ctrl(Qt::Key_O);
    EXPECT_EQ(opened, 1);
    ctrl(Qt::Key_B); // outside a chord: the window's
    EXPECT_EQ(bolded, 1);
}
