/*
 * Pins down how TEasyEditSource behaves when text is edited, undone, parsed and folded, without a
 * real editor or language behind it. A typical test builds a fresh source, sets options, then
 * text, then the caret, runs a few primitives and compares the stored lines, the caret or the undo
 * state with exact values. FakeParser plays the language, so styles and states can be worked out
 * by hand, and FakeView keeps the notices the source sends. Positions are QPoint(column, line),
 * both counted from 0, while style data is read by a column counted from 1.
 */
#include "editor/EasyEditSource.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

#include "testing/TestSupport.h"

using namespace editor;

namespace {

// A small language: /* ... */ comments (state 1), "..." strings, words.
// Styles: 0 plain, 1 word, 2 tcomment, 3 tstring, 4 turl.
class FakeParser : public TCustomEasyParser {
public:
    // Counts tokens, not lines: ParseString runs once per token. LazyParsing sets it to 0 and then
    // expects it to stay there.
    int calls = 0;
    // Pos counts from 1. It comes in on the token's first character and must leave one past its
    // last, so n + 1 means the line is used up. The return value is the token's style; State is
    // what carries an open comment from one line to the next.
    int ParseString(int &State, const QString &S, int &Pos, int &, TEasySpecialDirective &Special,
                    TSpecialParamRec &) override
    {
        ++calls;
        Special = 0;
        const int n = int(S.size());
        // An empty line has no S[i] to look at. State is left alone, so a comment runs on across
        // empty lines.
        if (n == 0) {
            Pos = 1;
            return 0;
        }
        int i = Pos - 1;
        // Tested before the other tokens, so quotes and words inside an open comment are not seen
        // as such.
        if (State == 1) {
            const int end = int(S.indexOf(QLatin1String("*/"), i));
            // end is the 0-based index of the asterisk: its column from 1 is end + 1, the slash is
            // end + 2, and the next token starts at end + 3.
            Pos = end < 0 ? n + 1 : end + 3;
            if (end >= 0)
                State = 0;
            return 2;
        }
        if (S.mid(i, 2) == QLatin1String("/*")) {
            const int end = int(S.indexOf(QLatin1String("*/"), i + 2));
            if (end < 0) {
                State = 1;
                Pos = n + 1;
            } else {
                Pos = end + 3;
            }
            return 2;
        }
        // An unclosed string takes the rest of its line but leaves State at 0, so unlike a comment
        // it does not reach the next line.
        if (S[i] == u'"') {
            const int end = int(S.indexOf(u'"', i + 1));
            Pos = end < 0 ? n + 1 : end + 2;
            return 3;
        }
        if (S[i].isLetter()) {
            int j = i;
            while (j < n && S[j].isLetterOrNumber())
                ++j;
            Pos = j + 1;
            return 1;
        }
        // Blanks, digits and signs come out one character at a time: i + 2 is the 1-based column
        // after index i. A digit only joins a word that began with a letter.
        Pos = i + 2;
        return 0;
    }
    void GetFont(int, TEasyColor &, TEasyFontStyles &) override {}
    TEasyColor GetColor(int) override { return clEasyNone; }
    TEasyColor GetDefaultColor() override { return clEasyNone; }
    // Must equal the number of names in GetStyleByName.
    int GetStyleCount() override { return 5; }
    // The position in the list is the style number, so the order has to match the numbers
    // ParseString returns. An unknown name gives -1, which SpecialWords relies on; "turl" gives 4,
    // a style that ParseString itself does not return.
    int GetStyleByName(const QString &n) override
    {
        static const QStringList names{"tplain", "tword", "tcomment", "tstring", "turl"};
        return int(names.indexOf(n));
    }
};

// Records what the source tells its views.
struct FakeView {
    struct Note {
        TEasyEditSourceStates state;
        int first, last;
    };
    // One entry per notice that came without an operation record, that is, per finished update.
    std::vector<Note> ends;
    std::vector<TEasyOperationRec> ops;
    void Attach(TCustomEasyEditSource &s)
    {
        // The callback holds this, so the view has to stay where it is while the source can still
        // notify. State and changed lines are read inside the callback, so each note shows them as
        // they were at that notice.
        s.AddChangeNotifier(this, [this](TCustomEasyEditSource *src, TEasyOperationRec *op) {
            if (op)
                ops.push_back(*op);
            else
                ends.push_back({src->State(), src->FirstChangedLine(), src->LastChangedLine()});
        });
    }
    void Reset()
    {
        ends.clear();
        ops.clear();
    }
};

// Text as the string list exports it; Raw is the one to use where stored tabs matter.
QStringList Lines(const TCustomEasyEditSource &s)
{
    return s.Strings().ToStringList();
}
// Reads the stored text through GetStr, where a kept tab is still one character. Get would return
// it expanded to blanks.
QStringList Raw(const TCustomEasyEditSource &s)
{
    QStringList l;
    for (int i = 0; i < s.Strings().Count(); ++i)
        l << s.Strings().GetStr(i);
    return l;
}

// Types text the way the editor does: insert, then move past it.
void Type(TCustomEasyEditSource &s, const QString &text)
{
    for (QChar c : text) {
        // The insertion and the move share one update. InsertString leaves the caret in front of
        // the new text, so without the Navigate the next character would land before the last one.
        s.BeginSourceUpdate(oprInsert);
        s.InsertString(QString(c));
        s.Navigate(1, 0);
        s.EndSourceUpdate();
    }
}

TEST(EditSource, NotificationsAndChangedRanges)
{
    TEasyEditSource s;
    FakeView v;
    v.Attach(s);
    s.SetText("one\ntwo\nthree");
    ASSERT_FALSE(v.ends.empty());
    EXPECT_TRUE(v.ends.back().state & csEdit);
    EXPECT_FALSE(s.Modified());
    v.Reset();
    // Cleared by hand so that the checks below show which calls set it: the caret move must not,
    // the insertion must.
    s.SourceHasChanged = false;

    // A caret move alone.
    s.JumpTo(2, 1);
    ASSERT_EQ(v.ends.size(), 1u);
    // Compared for equality rather than as a bit, so any further state reported for a mere move
    // fails the test.
    EXPECT_EQ(v.ends[0].state, TEasyEditSourceStates(csPositionChanged));
    EXPECT_FALSE(s.SourceHasChanged);
    v.Reset();

    // A zero move still reports the position.
    s.Navigate(0, 0);
    ASSERT_EQ(v.ends.size(), 1u);
    EXPECT_EQ(v.ends[0].state, TEasyEditSourceStates(csPositionChanged));
    v.Reset();

    // An insertion: one end-of-update with the edit, its line, and a block op.
    s.InsertString("X");
    ASSERT_EQ(v.ends.size(), 1u);
    EXPECT_TRUE(v.ends[0].state & csEdit);
    // The modified flag turned from false to true here, since SetText had left the source
    // unmodified.
    EXPECT_TRUE(v.ends[0].state & csModifiedChanged);
    EXPECT_EQ(v.ends[0].first, 1);
    EXPECT_EQ(v.ends[0].last, 1);
    EXPECT_TRUE(s.SourceHasChanged);
    // Other operations may arrive beside the block one, so the loop searches for it instead of
    // expecting a fixed position or count.
    bool block = false;
    for (auto &op : v.ops)
        if (op.Operation == oprUpdateBlock) {
            block = true;
            EXPECT_EQ(op.Block, (TRect{2, 1, 1, 0}));
        }
    EXPECT_TRUE(block);
    EXPECT_EQ(Lines(s), (QStringList{"one", "twXo", "three"}));
    v.Reset();

    // A break changes the count and every line below.
    s.BreakString();
    ASSERT_EQ(v.ends.size(), 1u);
    EXPECT_TRUE(v.ends[0].state & csCountChanged);
    EXPECT_EQ(v.ends[0].last, INT_MAX);

    // Nested updates announce once.
    v.Reset();
    // The jump and the insertions would each announce an end of their own; the outer pair holds
    // them back until its EndSourceUpdate.
    s.BeginSourceUpdate(oprOther);
    s.JumpTo(0, 0);
    s.InsertString("a");
    s.InsertString("b");
    s.EndSourceUpdate();
    EXPECT_EQ(v.ends.size(), 1u);
}

TEST(EditSource, ModifiedAgainstTheSavePoint)
{
    TEasyEditSource s;
    // srUndoAfterSave keeps the history across the save, and dropping srGroupUndo keeps the two
    // typed characters apart as separate undo steps.
    s.SetOptions((s.Options() | srUndoAfterSave) & ~srGroupUndo);
    s.SetText("abc");
    Type(s, "x");
    EXPECT_TRUE(s.Modified());
    // Makes the present place in the history, with the text "xabc", the save point. Modified is
    // then judged by the distance from it.
    s.SetJustSaved();
    EXPECT_FALSE(s.Modified());
    // A blank rather than another letter: consecutive letters go into one undo step, and this edit
    // has to be undone without touching the x typed before the save.
    Type(s, " ");
    EXPECT_TRUE(s.Modified());
    s.Undo();
    EXPECT_FALSE(s.Modified()) << "back at the save point";
    // The text is "abc" again, as first set, but the saved text was "xabc", so going back past the
    // save point counts as a change just as going forward does.
    s.Undo();
    EXPECT_TRUE(s.Modified()) << "before the save point";
    s.Redo();
    EXPECT_FALSE(s.Modified());

    // Without keeping undo after a save, saving ends the history.
    TEasyEditSource t;
    t.SetText("abc");
    Type(t, "y");
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    // Writing to a stream is enough to count as a save; no file name is involved.
    t.SaveToStream(&b);
    EXPECT_FALSE(t.UndoAvailable());
}

TEST(EditSource, AssigningTextResetsHistoryAndCaret)
{
    TEasyEditSource s;
    s.SetText("a\nb\nc");
    s.JumpTo(1, 2);
    // Gives the source a history and a modified flag, so that there is something for the
    // assignment below to clear.
    Type(s, "zz");
    ASSERT_TRUE(s.UndoAvailable());
    FakeView v;
    v.Attach(s);
    // Put goes straight to the string list and leaves no undo record, so older records no longer
    // fit the text. The source answers by dropping both histories and the modified flag, and the
    // caret goes from (3, 2) to the start of the assigned line, (0, 1).
    s.Strings().Put(1, "B"); // from outside the primitives
    ASSERT_FALSE(v.ends.empty());
    EXPECT_TRUE(v.ends.back().state & csModifiedChanged);
    EXPECT_FALSE(s.UndoAvailable());
    EXPECT_FALSE(s.RedoAvailable());
    EXPECT_EQ(s.CurrentPosition(), QPoint(0, 1));
    EXPECT_FALSE(s.Modified());
}

TEST(EditSource, OptionsInterplay)
{
    TEasyEditSource s;
    // The two options exclude each other, and the outcome depends on what was on before. Here
    // srUseTab is the one being switched on and it wins; in the next call it is already on, and
    // adding srSmartTab turns it off.
    s.SetOptions(s.Options() | srUseTab | srSmartTab);
    EXPECT_TRUE(s.HasOption(srUseTab));
    EXPECT_FALSE(s.HasOption(srSmartTab)) << "tabs switched on drop smart tabs";
    s.SetOptions(s.Options() | srSmartTab);
    EXPECT_TRUE(s.HasOption(srSmartTab));
    EXPECT_FALSE(s.HasOption(srUseTab)) << "tabs were on: smart tabs win";

    // Dropping kept tabs stores them expanded, as they were shown: no edit, no undo
    // step that could bring tabs back, the caret where it stood, and the lines
    // parsed again.
    TEasyEditSource t;
    t.SetOptions(t.Options() | srLeaveTabs);
    t.SetText("\tx\nno tab\na\tb");
    // In "a\tb" the tab covers columns 1 to 7 and b stands in column 8, so column 9 is the end of
    // the line. It is the same column once the tab has become seven blanks, which is why the caret
    // may stay.
    t.JumpTo(9, 2);
    // The count is kept instead of expecting zero, because the jump may have left a record of its
    // own.
    const int undoRecords = t.UndoList().Count();
    FakeView v;
    // Attached only now, so that v.ends holds nothing but what the option change causes.
    v.Attach(t);
    t.SetOptions(t.Options() & ~srLeaveTabs);
    EXPECT_EQ(Raw(t), (QStringList{"        x", "no tab", "a       b"}));
    // Collected over all notices, since the test does not fix how many the option change sends or
    // in what order.
    bool edited = false, reparsed = false;
    for (auto &e : v.ends) {
        edited = edited || (e.state & csEdit);
        reparsed = reparsed || (e.state & csParserChanged);
    }
    EXPECT_FALSE(edited);
    EXPECT_TRUE(reparsed);
    EXPECT_EQ(t.UndoList().Count(), undoRecords);
    EXPECT_FALSE(t.Modified());
    EXPECT_EQ(t.CurrentPosition(), QPoint(9, 2));

    // Dropping beyond-EOF pulls the caret back onto the text.
    TEasyEditSource u;
    u.SetOptions(u.Options() | srBeyondEof);
    u.SetText("ab\ncde");
    u.JumpTo(0, 5);
    EXPECT_EQ(u.CurrentPosition(), QPoint(0, 5));
    u.SetOptions(u.Options() & ~srBeyondEof);
    EXPECT_EQ(u.CurrentPosition(), QPoint(3, 1));
}

TEST(EditSource, KeptTabsAreSavedAsTabs)
{
    TEasyEditSource s;
    s.SetOptions(s.Options() | srUseTab);
    s.SetText("\tkey: 1;\n");
    EXPECT_EQ(s.Strings().Get(0), "        key: 1;") << "views read expanded text";
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    s.SaveToStream(&b);
    // The stored tab is written, not the eight blanks that Get shows, and the "\n" given to
    // SetText comes out as a CR LF pair.
    EXPECT_EQ(out, QByteArray("\tkey: 1;\r\n"));

    QTemporaryDir dir;
    const QString path = dir.filePath("t.css");
    ASSERT_TRUE(s.SaveToFile(path));
    // The file is read back as bytes to show that SaveToFile writes exactly what SaveToStream
    // does.
    EXPECT_EQ(testing_support::readFile(path), QByteArray("\tkey: 1;\r\n"));
    EXPECT_FALSE(s.Modified());
}

TEST(EditSource, NavigateEdges)
{
    TEasyEditSource s;
    // With srBeyondEol on, the caret could stay in column 10 of a three-character line and the
    // clamping would not show.
    s.SetOptions(s.Options() & ~srBeyondEol);
    s.SetText(QString("0123456789ab\nxyz\n0123456789ab\nl3\nl4"));
    s.JumpTo(2, 0);
    // Column 2 - 5 would be -3; the move stops at 0 and does not wrap to another line.
    s.Navigate(-5, 0);
    EXPECT_EQ(s.CurrentPosition(), QPoint(0, 0));
    s.JumpTo(10, 0);
    s.Navigate(0, 1);
    EXPECT_EQ(s.CurrentPosition(), QPoint(3, 1)) << "clamped to the shorter line";
    s.JumpTo(0, 2);
    s.Navigate(0, 5);
    EXPECT_EQ(s.CurrentPosition(), QPoint(2, 4)) << "end of the last line";
}

TEST(EditSource, CaretOverTabs)
{
    TEasyEditSource s;
    s.SetOptions(s.Options() | srUseTab);
    // The tab fills columns 0 to 7 and x stands in column 8. Caret positions are such columns,
    // whereas GetCharacterPos counts the tab as one character.
    s.SetText("\tx");
    s.MoveRight();
    EXPECT_EQ(s.CurrentPosition(), QPoint(8, 0)) << "over the whole tab";
    s.MoveLeft();
    EXPECT_EQ(s.CurrentPosition(), QPoint(0, 0));
    s.SetOptions(s.Options() | srCursorThroughTabs);
    s.MoveRight();
    EXPECT_EQ(s.CurrentPosition(), QPoint(1, 0)) << "inside the tab's span";
    // srCursorThroughTabs is still on, so this also shows that srAlwaysOnTabs overrules it.
    s.SetOptions(s.Options() | srAlwaysOnTabs);
    // Column 5 is three away from the tab's right edge at 8 and five away from its left edge at 0;
    // column 3 below is nearer to 0.
    s.JumpTo(5, 0);
    EXPECT_EQ(s.CurrentPosition(), QPoint(8, 0)) << "snaps to the nearer edge";
    s.JumpTo(3, 0);
    EXPECT_EQ(s.CurrentPosition(), QPoint(0, 0));
    EXPECT_EQ(s.GetCharacterPos(), QPoint(0, 0));
    s.JumpTo(9, 0);
    // Column 9 is just behind x, with two characters before it: the tab and the x.
    EXPECT_EQ(s.GetCharacterPos(), QPoint(2, 0));
}

TEST(EditSource, LeavingALineTrimsItWithoutEndingRedo)
{
    TEasyEditSource s;
    // Ungrouped, the two blanks and the x are separate steps, so one undo leaves a line that ends
    // in blanks while a redo is pending.
    s.SetOptions(s.Options() & ~srGroupUndo);
    s.SetText("ab\ncd");
    s.JumpTo(2, 0);
    Type(s, "  x");
    s.Undo(); // takes the x
    EXPECT_EQ(Raw(s).at(0), "ab  ");
    ASSERT_TRUE(s.RedoAvailable());
    FakeView v;
    v.Attach(s);
    // Moving off the line is what trims it. The text changes from "ab  " to "ab" without a call to
    // any editing primitive.
    s.Navigate(0, 1);
    EXPECT_EQ(Raw(s).at(0), "ab");
    ASSERT_FALSE(v.ends.empty());
    EXPECT_TRUE(v.ends.back().state & csLineTrimmed);
    EXPECT_TRUE(s.RedoAvailable()) << "a trim is not a new edit";
}

TEST(EditSource, UndoneMultiLineDeletionIsSelectedWithItsBreaks)
{
    TEasyEditSource s;
    s.SetText("ab\ncd");
    int selLen = -1;
    QPoint selPos;
    // Called by the source while it undoes a deletion; it reports where the restored text starts
    // and how long it is, so that an editor can select it.
    s.OnUndoSelection = [&](QPoint p, int len) {
        selPos = p;
        selLen = len;
    };
    // What the editor does for a selection from (1,0) to (1,1).
    s.BeginSourceUpdate(oprDeleteBlock);
    // Joins the two deletions and the join into one undo step. The update pair around it only
    // gathers the notices.
    s.LockUndo();
    s.JumpTo(1, 0);
    // Removes "b" and leaves the caret at the end of the line. JoinStrings refuses to work with
    // text after the caret, so this has to come first. The join then gives "acd", and deleting one
    // character leaves "ad".
    s.DeleteString(INT_MAX);
    s.JoinStrings();
    s.DeleteString(1);
    s.UnlockUndo();
    s.EndSourceUpdate();
    EXPECT_EQ(Raw(s), QStringList{"ad"});
    s.Undo();
    EXPECT_EQ(Raw(s), (QStringList{"ab", "cd"}));
    EXPECT_EQ(selPos, QPoint(1, 0));
    EXPECT_EQ(selLen, 4) << "b, the line break as 2, c";
}

TEST(EditSource, UndoOnlyChangesRestoresByPosition)
{
    TEasyEditSource s;
    s.SetOptions((s.Options() | srUndoOnlyChanges) & ~srGroupUndo);
    s.SetText("abc\ndef");
    s.JumpTo(1, 1);
    s.InsertString("XY");
    // Puts the caret far from the edit. Undo has to find (1, 1) from its own record; working from
    // the caret it would cut "ab" out of the first line.
    s.JumpTo(0, 0);
    s.Undo();
    EXPECT_EQ(Raw(s), (QStringList{"abc", "def"}));
    s.Redo();
    EXPECT_EQ(Raw(s), (QStringList{"abc", "dXYef"}));
}

TEST(EditSource, AutoIndentAndPrevIndent)
{
    TEasyEditSource s;
    s.SetText("    a\n\n");
    s.JumpTo(0, 1);
    // On an empty line the indent is really stored as blanks and the caret is placed behind it.
    s.AutoIndent(true, 4);
    EXPECT_EQ(Raw(s).at(1), "    ");
    EXPECT_EQ(s.CurrentPosition(), QPoint(4, 1));
    TEasyEditSource t;
    t.SetOptions(t.Options() | srUseTab | srOptimalFill);
    t.SetText("x\n\n");
    t.JumpTo(0, 1);
    // The line above has no indent, so the width comes from the argument: 10 columns are one tab
    // of 8 and two blanks, as srOptimalFill prefers tabs.
    t.AutoIndent(true, 10);
    EXPECT_EQ(Raw(t).at(1), "\t  ");
    t.SetOptions(t.Options() & ~srAutoIndent);
    t.JumpTo(0, 0);
    t.AutoIndent(true, 3);
    EXPECT_EQ(Raw(t).at(0), "x") << "off: nothing";
}

TEST(EditSource, JumpOntoFoldedLineOpensTheFold)
{
    TEasyEditSource s;
    s.SetOptions(s.Options() | srAllowHiddenLines);
    s.SetText("a\nb\nc\nd");
    auto &l = s.Strings();
    l.SetExpanded(0, true);
    l.SetHiddenLevel(1, 1);
    l.SetHiddenLevel(2, 1);
    l.SetVisible(1, false);
    l.SetVisible(2, false);
    l.SetCollapsed(0, true);
    ASSERT_FALSE(l.GetLineVisible(2));
    s.DoNotExpandLinesAutomatically = true;
    s.JumpTo(0, 2);
    EXPECT_TRUE(l.GetCollapsed(0));
    s.DoNotExpandLinesAutomatically = false;
    // Leaves the hidden line first, so that the next jump is a real move onto it and not a jump to
    // where the caret already is.
    s.JumpTo(0, 3);
    s.JumpTo(0, 2);
    EXPECT_TRUE(l.GetExpanded(0));
    EXPECT_TRUE(l.GetLineVisible(2));
}

// One row of the table: text and options set the scene, act runs on the caret, and expected is the
// stored text, with tabs unexpanded.
struct EditCase {
    const char *name;
    QStringList text;
    QPoint caret;
    // Added to the default options; a row can switch options on but not off.
    TEasySourceOptions options;
    std::function<void(TCustomEasyEditSource &)> act;
    QStringList expected;
};

TEST(EditSource, TextOperationTable)
{
    const TEasySourceOptions tabs = srUseTab;
    // The tab rows work by columns. In "\tz" the tab spans columns 0 to 7: inserting "ab" at 3
    // turns the three columns before it into blanks and keeps the tab, so z still stands in column
    // 8. In "a\tbc" the tab spans 1 to 7, so deleting seven columns removes just that tab.
    // Deleting one column at 4 in "\tx" leaves the four blanks before the caret and drops the rest
    // of the tab. Backspace at column 8 goes back to 4, the indent of the line above.
    const EditCase cases[] = {
        {"insert pads an empty line",
         {"", "z"},
         {5, 0},
         0,
         [](auto &s) { s.InsertString("x"); },
         {"     x", "z"}},
        {"insert inside a tab span",
         {"\tz"},
         {3, 0},
         tabs,
         [](auto &s) { s.InsertString("ab"); },
         {"   ab\tz"}},
        {"insert past the end on a tab line",
         {"\t"},
         {10, 0},
         tabs,
         [](auto &s) { s.InsertString("q"); },
         {"\t  q"}},
        {"delete to the end",
         {"abcdef"},
         {2, 0},
         0,
         [](auto &s) { s.DeleteString(INT_MAX); },
         {"ab"}},
        {"delete at the end records nothing",
         {"abc"},
         {3, 0},
         0,
         [](auto &s) { s.DeleteString(INT_MAX); },
         {"abc"}},
        {"delete a column range over a tab",
         {"a\tbc"},
         {1, 0},
         tabs,
         [](auto &s) { s.DeleteString(7); },
         {"abc"}},
        {"delete inside a tab splits it",
         {"\tx"},
         {4, 0},
         tabs,
         [](auto &s) { s.DeleteString(1); },
         {"    x"}},
        {"join at the end of the last line",
         {"a", "b"},
         {1, 1},
         0,
         [](auto &s) { s.JoinStrings(); },
         {"a", "b"}},
        {"join past the end pads",
         {"ab", "cd"},
         {6, 0},
         0,
         [](auto &s) { s.JoinStrings(); },
         {"ab    cd"}},
        {"join with text after the caret is refused",
         {"abc", "de"},
         {2, 0},
         0,
         [](auto &s) { s.JoinStrings(); },
         {"abc", "de"}},
        {"break in the middle",
         {"abcd"},
         {2, 0},
         0,
         [](auto &s) { s.BreakString(); },
         {"ab", "cd"}},
        {"break trims the left part",
         {"ab  cd"},
         {4, 0},
         0,
         [](auto &s) { s.BreakString(); },
         {"ab", "cd"}},
        {"break inside a tab",
         {"a\tb"},
         {3, 0},
         tabs,
         [](auto &s) { s.BreakString(); },
         {"a", "b"}}, // the left part is trimmed
        {"break an empty document", {}, {0, 0}, 0, [](auto &s) { s.BreakString(); }, {"", ""}},
        {"add a line",
         {"a", "c"},
         {0, 0},
         0,
         [](auto &s) { s.AddString(1, "b"); },
         {"a", "b", "c"}},
        {"backspace unindents",
         {"    p", "        q"},
         {8, 1},
         srBackUnindents,
         [](auto &s) { s.DeleteLeft(); },
         {"    p", "    q"}},
        {"backspace deletes left", {"abc"}, {2, 0}, 0, [](auto &s) { s.DeleteLeft(); }, {"ac"}},
        {"trim with leave-trail-spaces",
         {"a  "},
         {0, 0},
         srLeaveTrailSpaces,
         [](auto &s) { EXPECT_FALSE(s.TrimTrailingSpaces(true)); },
         {"a  "}},
        {"read-only line refuses",
         {"abc"},
         {0, 0},
         0,
         [](auto &s) {
             // Set inside the action because the line exists only after SetText; the insertion
             // must then be dropped without a trace in the text.
             s.Strings().SetLineReadOnly(0, true);
             s.InsertString("x");
         },
         {"abc"}},
    };
    for (const EditCase &c : cases) {
        TEasyEditSource s;
        // srBeyondEol must be on before the jump: rows such as {5, 0} on an empty line need the
        // caret past the end, where it would otherwise be clamped.
        s.SetOptions(s.Options() | srBeyondEol | c.options);
        s.SetText(c.text.join(u'\n'));
        s.JumpTo(c.caret.x(), c.caret.y());
        c.act(s);
        EXPECT_EQ(Raw(s), c.expected) << c.name;
    }
}

TEST(EditSource, BreakInsideACollapsedFoldStaysInTheFold)
{
    TEasyEditSource s;
    s.SetOptions(s.Options() | srAllowHiddenLines);
    s.SetText("head\nbody\ntail");
    auto &l = s.Strings();
    l.SetExpanded(0, true);
    l.SetHiddenLevel(1, 1);
    l.SetVisible(1, false);
    l.SetCollapsed(0, true);
    s.JumpTo(2, 0);
    s.BreakString();
    EXPECT_EQ(Raw(s), (QStringList{"he", "ad", "body", "tail"}));
    EXPECT_FALSE(l.GetVisible(1));
}

TEST(EditSource, WordsAtAPoint)
{
    TEasyEditSource s;
    // The q is no hex digit, so the escape ends at \x01 and the text goes on with "qux".
    s.SetText(QString("foo  bar\x01qux"));
    struct {
        int x;
        const char *word;
    } cases[] = {{0, "foo"}, {2, "foo"}, {4, "foo"}, {5, "bar"}, {7, "bar"}};
    for (auto c : cases) {
        int b = 0, e = 0;
        // b and e are the first and last character, both counted from 1, so "foo" is 1 and 3 and
        // mid gets (0, 3). A point on the blanks, such as x = 4, takes the word to its left.
        s.GetWord(QPoint(c.x, 0), b, e, TEasyWordSelType::wsWord);
        EXPECT_EQ(s.Strings().Get(0).mid(b - 1, e - b + 1), QString::fromLatin1(c.word))
            << "x=" << c.x;
    }
    // Unlike GetWord with wsWord, GetTextAt does not reach back to a neighbouring word.
    EXPECT_EQ(s.GetTextAt(QPoint(3, 0), true), QString()) << "on a blank";
    EXPECT_EQ(s.GetTextAt(QPoint(40, 0), true), QString()) << "past the end";
    EXPECT_EQ(s.GetTextAt(QPoint(6, 0), true), "bar") << "#1 ends the word";
    int b = 0, e = 0;
    // Up to the next word the two blanks belong to the range: "foo" plus two is 5, and "bar"
    // starts at 6.
    s.GetWord(QPoint(0, 0), b, e, TEasyWordSelType::wsToNextWord);
    EXPECT_EQ(e, 5);
}

TEST(EditSource, UndoGroupingAndReselection)
{
    TEasyEditSource s;
    // Without srGroupUndo the typing is cut where words and blanks meet, so "ab cd" makes three
    // steps: "ab", the blank and "cd".
    s.SetOptions(s.Options() & ~srGroupUndo);
    s.SetText("");
    Type(s, "ab cd");
    EXPECT_EQ(Raw(s), QStringList{"ab cd"});
    s.Undo();
    EXPECT_EQ(Raw(s), QStringList{"ab "}) << "a word goes in one step";
    s.Undo();
    EXPECT_EQ(Raw(s), QStringList{"ab"}) << "then the blank";
    s.Undo();
    EXPECT_EQ(Raw(s), QStringList{""});
    EXPECT_FALSE(s.UndoAvailable());
    s.Redo();
    EXPECT_EQ(Raw(s), QStringList{"ab"});
    // One of the three undone steps has been redone and two still wait; they no longer fit the
    // text once something else is typed.
    Type(s, "!");
    EXPECT_FALSE(s.RedoAvailable()) << "a new edit ends the redo history";

    // With grouping on, everything typed since the last move goes at once.
    TEasyEditSource g;
    g.SetText("");
    Type(g, "ab cd");
    g.Undo();
    EXPECT_EQ(Raw(g), QStringList{""});

    // An undone deletion comes back selected.
    TEasyEditSource d;
    d.SetText("hello world");
    QPoint selPos(-1, -1);
    int selLen = -1;
    d.OnUndoSelection = [&](QPoint p, int len) {
        selPos = p;
        selLen = len;
    };
    // "world" fills columns 6 to 10, so deleting five characters empties the line from the caret
    // on, and undo reports the same start and length.
    d.JumpTo(6, 0);
    d.DeleteString(5);
    EXPECT_EQ(Raw(d), QStringList{"hello "});
    d.Undo();
    EXPECT_EQ(Raw(d), QStringList{"hello world"});
    EXPECT_EQ(selPos, QPoint(6, 0));
    EXPECT_EQ(selLen, 5);
}

TEST(EditSource, GroupedReplacementUndoesAndRedoesAsOneStep)
{
    TEasyEditSource s;
    s.SetText("color: red;");
    s.JumpTo(7, 0);
    // Makes the deletion and the insertion one step. The caret stays in column 7 throughout, so
    // "blue" lands where "red" was.
    s.LockUndo();
    s.DeleteString(3);
    s.InsertString("blue");
    s.UnlockUndo();
    EXPECT_EQ(Raw(s), QStringList{"color: blue;"});
    s.Undo();
    EXPECT_EQ(Raw(s), QStringList{"color: red;"});
    s.Redo();
    EXPECT_EQ(Raw(s), QStringList{"color: blue;"});

    // An unpaired unlock leaves the count at zero, and the next group still
    // gets its end record.
    s.UnlockUndo();
    EXPECT_EQ(s.LockUndoCount(), 0);
    s.LockUndo();
    EXPECT_EQ(s.LockUndoCount(), 1);
    s.UnlockUndo();
    EXPECT_EQ(s.LockUndoCount(), 0);
    // The group above holds no edits, yet its closing unlock still writes the end record.
    EXPECT_EQ(s.UndoList().Last().Operation, oprBlockUndo);
}

TEST(EditSource, UndoOfJoinAndBreakRestoresExactText)
{
    TEasyEditSource s;
    s.SetText("abc\ndef");
    // Column 3 is the end of "abc", the place where a join neither refuses nor pads.
    s.JumpTo(3, 0);
    s.JoinStrings();
    EXPECT_EQ(Raw(s), QStringList{"abcdef"});
    s.Undo();
    EXPECT_EQ(Raw(s), (QStringList{"abc", "def"}));
    // A join asked for on the last character is refused, so nothing can be
    // restored wrongly.
    s.JumpTo(2, 0);
    s.JoinStrings();
    EXPECT_EQ(Raw(s), (QStringList{"abc", "def"}));
    s.JumpTo(1, 0);
    s.BreakString();
    EXPECT_EQ(Raw(s), (QStringList{"a", "bc", "def"}));
    s.Undo();
    EXPECT_EQ(Raw(s), (QStringList{"abc", "def"}));
}

// Text typed past a line's end pads the line first; undo takes the padding
// back with the text (else the blanks stay and are saved), redo brings both.
TEST(EditSource, UndoOfTypingPastTheEndTakesThePaddingBack)
{
    // Padded is the whole line after typing an x at Column, with the filling as it must be stored.
    struct Case {
        const char *What;
        QString Line;
        int Column;
        TEasySourceOptions Options;
        QString Padded;
    };
    // The fill depends on the options. A kept tab is 8 columns wide, so column 10 needs two more
    // blanks; with srOptimalFill an empty line reaches column 9 with one tab and one blank.
    const Case cases[] = {
        {"blanks", "ab", 6, 0, "ab    x"},
        {"an empty line", "", 3, 0, "   x"},
        {"a line of a tab, tabs kept", "\t", 10, srUseTab, "\t  x"},
        {"tabs first on a blank line", "", 9, srUseTab | srOptimalFill | srTabIndent, "\t x"},
        {"positions recorded instead of moves", "ab", 5, srUndoOnlyChanges, "ab   x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        TEasyEditSource s;
        s.SetOptions((s.Options() | srBeyondEol | c.Options) & ~srGroupUndo);
        s.SetText(c.Line + "\nnext");
        s.JumpTo(c.Column, 0);
        s.InsertString("x");
        ASSERT_EQ(Raw(s), (QStringList{c.Padded, "next"}));
        s.Undo();
        EXPECT_EQ(Raw(s), (QStringList{c.Line, "next"}));
        // The caret goes back to the column typed at, which is past the end of the restored line,
        // not to that end.
        EXPECT_EQ(s.CurrentPosition(), QPoint(c.Column, 0));
        s.Redo();
        EXPECT_EQ(Raw(s), (QStringList{c.Padded, "next"}));
        // A second undo shows that redo has put the padding back on record together with the text.
        s.Undo();
        EXPECT_EQ(Raw(s), (QStringList{c.Line, "next"}));
    }
}

TEST(EditSource, UndoAvailableIgnoresBareMoves)
{
    TEasyEditSource s;
    s.SetOptions(s.Options() | srUndoOnlyChanges);
    s.SetText("abc\ndef");
    s.JumpTo(1, 1);
    EXPECT_FALSE(s.UndoAvailable());
    // The jump did leave a record, so UndoAvailable has to look at what the records are, not
    // merely whether there are some.
    EXPECT_GT(s.UndoList().Count(), 0);
}

TEST(EditSource, MacroReplay)
{
    TEasyEditSource s;
    s.SetText("x\ny\nz\nw");
    std::vector<std::pair<int, int>> editorOps;
    // Receives the recorded operations that belong to the editor and not to the source, with their
    // id and code.
    s.OnExecuteMacroOperation = [&](int id, int code, const TEasyUndoData *) {
        editorOps.emplace_back(id, code);
    };
    s.PlayMacro(); // empty: nothing
    EXPECT_TRUE(editorOps.empty());
    s.StartRecordingMacro();
    // Such a record only stores the operation for later; nothing is sent to the callback until the
    // macro is played.
    s.AddMacroRecordEx2(oprMacroProcessKey, 42, 0);
    s.JumpTo(1, 0);
    s.JoinStrings();
    s.AddMacroRecordEx2(oprMacroNavigating, 7, 0);
    s.StopRecordingMacro();
    EXPECT_EQ(Raw(s), (QStringList{"xy", "z", "w"}));
    // The caret now stands at the end of "z", not at (1, 0) where the join was recorded. Replay
    // works from here, so "z" and "w" are joined and "xy" is left alone.
    s.JumpTo(1, 1);
    s.PlayMacro();
    EXPECT_EQ(Raw(s), (QStringList{"xy", "zw"})) << "the join is replayed";
    // The editor operations arrive in the order recorded. The join is not among them, because the
    // source carries it out itself.
    EXPECT_EQ(editorOps, (std::vector<std::pair<int, int>>{{5, 42}, {1, 7}}));
    EXPECT_EQ(s.MacroState(), TEasyEditSourceMacroState::csNoAction);
}

TEST(EditSource, BookmarksFollowEdits)
{
    TEasyEditSource s;
    QStringList text;
    for (int i = 0; i < 15; ++i)
        text << QStringLiteral("line%1 text").arg(i, 2, 10, QChar('0'));
    s.SetText(text.join(u'\n'));
    s.SetBookMark(3, QPoint(5, 10));
    // Setting the same mark again must not add a second entry.
    s.SetBookMark(3, QPoint(5, 10));
    EXPECT_EQ(s.BookMarks().Count(), 1);
    s.SetBookMark(1, QPoint(6, 10));
    s.SetBookMark(2, QPoint(0, 12));
    s.SetBookMark(4, QPoint(2, 10));
    // Puts mark 3 on the very point of mark 4; clearing 3 must then remove it by number and leave
    // 4 in place.
    s.SetBookMark(3, QPoint(2, 10)); // moves it
    s.ClearBookmark(3);
    s.JumpTo(4, 10);
    s.BreakString();
    QPoint p;
    ASSERT_TRUE(s.FindBookMark(1, p));
    EXPECT_EQ(p, QPoint(2, 11));
    ASSERT_TRUE(s.FindBookMark(2, p));
    EXPECT_EQ(p, QPoint(0, 13));
    ASSERT_TRUE(s.FindBookMark(4, p));
    EXPECT_EQ(p, QPoint(2, 10));
    s.Undo();
    // Join: line 10 (length 4 now "line") with line 11.
    s.SetText(text.join(u'\n'));
    s.SetBookMark(5, QPoint(3, 11));
    s.SetBookMark(6, QPoint(20, 10));
    // "line10 text" has 11 characters, so column 11 is its end. After the join, mark 5 from column
    // 3 of the next line stands in column 11 + 3 = 14.
    s.JumpTo(11, 10);
    s.JoinStrings();
    ASSERT_TRUE(s.FindBookMark(5, p));
    EXPECT_EQ(p, QPoint(14, 10));
    ASSERT_TRUE(s.FindBookMark(6, p));
    EXPECT_EQ(p, QPoint(20, 10)) << "a mark on the joined-to line stays there";
    s.ToggleBookMark(5, QPoint(0, 10));
    EXPECT_FALSE(s.FindBookMark(5, p));
    EXPECT_EQ(s.MaxBookMarkNumber(), 6);
    s.SetBookMark(-1, QPoint(0, 0));
    EXPECT_EQ(s.GetLineBookMark(0), -1);
}

TEST(EditSource, LineStylesAndTemporaryHighlight)
{
    TEasyEditSource s;
    QStringList text;
    for (int i = 0; i < 25; ++i)
        text << QStringLiteral("l%1").arg(i);
    s.SetText(text.join(u'\n'));
    s.SetLineStyle(20, 3);
    s.JumpTo(1, 20);
    s.InsertString("zz");
    EXPECT_EQ(s.GetLineStyle(20), 3) << "characters do not move it";
    s.JumpTo(0, 20);
    s.BreakString();
    EXPECT_EQ(s.GetLineStyle(21), 3);
    EXPECT_EQ(s.GetLineStyle(20), -1);
    // Covers the line's own style 3 without replacing it, so that 3 shows again when the highlight
    // goes.
    s.TempHighlightLine(21, 9);
    EXPECT_EQ(s.GetLineStyle(21), 9);
    s.JumpTo(0, 0);
    EXPECT_EQ(s.GetLineStyle(21), 3) << "gone at the next move";
    // Toggling the style the line already has takes it off.
    s.ToggleLineStyle(21, 3);
    EXPECT_EQ(s.GetLineStyle(21), -1);
}

TEST(EditSource, BracketsInListsAndInText)
{
    TEasyEditSource s;
    FakeParser p;
    s.SetParser(&p);
    s.SetNeedBrackets(true);
    s.SetText("(( ))\n/* ) */ ( \")\" x\n)");
    // The bracket lists are filled by parsing, so every line in question must be parsed before
    // they are searched.
    s.ParseTo(2);
    // The list search looks for the pair around the point. The brackets in columns 1 and 3 pair
    // off inside it, so the answer is the outer one in column 4.
    QPoint pt(1, 0);
    ASSERT_TRUE(s.RoundBrackets()->FindCloseBracket(pt));
    EXPECT_EQ(pt, QPoint(4, 0));
    pt = QPoint(4, 0);
    ASSERT_TRUE(s.RoundBrackets()->FindOpenBracket(pt));
    EXPECT_EQ(pt, QPoint(0, 0));
    // In text: the ) inside the comment is skipped, the one in the string is not.
    pt = QPoint(8, 1);
    ASSERT_TRUE(s.FindCloseBracket(u'(', pt));
    EXPECT_EQ(pt, QPoint(11, 1));
    pt = QPoint(11, 1);
    ASSERT_TRUE(s.FindOpenBracket(u')', pt));
    EXPECT_EQ(pt, QPoint(8, 1));
    // Everything above the last ) is balanced once the comment's ) is skipped.
    pt = QPoint(0, 2);
    EXPECT_FALSE(s.FindOpenBracket(u')', pt));
    EXPECT_FALSE(s.FindCloseBracket(u'x', pt));

    // A bracket right after a comment is code, whatever the character before it.
    s.SetText("(/**/)");
    pt = QPoint(0, 0);
    ASSERT_TRUE(s.FindCloseBracket(u'(', pt));
    EXPECT_EQ(pt, QPoint(5, 0));
}

TEST(EditSource, LiveSpellingMarksWordsOfSpellTokens)
{
    TEasyEditSource s;
    FakeParser p;
    s.SetParser(&p);
    // The spelling handler answers through ok; "teh" is the one word it rejects.
    s.OnWordSpell = [](TCustomEasyEditSource *, const QString &w, bool &ok) { ok = w != "teh"; };
    s.SetOptions(s.Options() | srLiveSpell);
    s.SetText("teh /* teh */ \"teh\"");
    s.ParseTo(0);
    // The second argument is a column from 1: 1 is the plain "teh", 8 the one in the comment and
    // 16 the one in the string. A misspelled character keeps its style number with 0x7FFF added.
    EXPECT_EQ(s.Strings().GetData(0, 1), 1) << "a plain word token is not checked";
    EXPECT_EQ(s.Strings().GetData(0, 8), 2 + 0x7FFF) << "in a comment";
    EXPECT_EQ(s.Strings().GetData(0, 16), 3 + 0x7FFF) << "in a string";
}

TEST(EditSource, SpecialWords)
{
    TEasyEditSource s;
    FakeParser p;
    s.SetParser(&p);
    s.SetNeedSpecialWords(true);
    // The parser does not know this style, and a word without a valid style is refused with -1.
    EXPECT_EQ(s.AddSpecialSearchWord("div", "nosuchstyle", 1, 0, 0, true, true, true), -1);
    const int div = s.AddSpecialSearchWord("div", "tword", 3, 0, 0, true, true, true);
    EXPECT_EQ(div, 0);
    // The lookup ignores case for a word added as "div".
    EXPECT_GE(s.GetSpcSrchWrdsHashIdx("1DIV"), 0);
    s.SetText("<DIV> x </div>");
    s.ParseTo(0);
    // Only registered words get into the list, so the x between the tags is not counted.
    ASSERT_EQ(s.SpecialWords()->Count(), 2);
    EXPECT_TRUE(s.SpecialWords()->Items(0).FOpen);
    EXPECT_EQ(s.SpecialWords()->Items(0).FPoint, QPoint(1, 0));
    EXPECT_FALSE(s.SpecialWords()->Items(1).FOpen) << "after </";
    EXPECT_EQ(s.SpecialCollapseWords()->Count(), 2);

    // The table holds 256 words; a 257th is refused at once.
    for (int i = 1; i < TCustomEasyEditSource::MaxSpecialWords; ++i)
        ASSERT_EQ(s.AddSpecialSearchWord(QStringLiteral("w%1").arg(i), "tword", 1, 0, 0, false,
                                         true, false),
                  i);
    EXPECT_EQ(s.AddSpecialSearchWord("overflow", "tword", 1, 0, 0, false, true, false), -1);
    EXPECT_GE(s.GetSpcSrchWrdsHashIdx("1w255"), 0);
    EXPECT_EQ(s.GetSpcSrchWrdsHashIdx("1overflow"), -1);
    s.ClearSpecialSearchWords();
    EXPECT_TRUE(s.SpecDeleted);
    EXPECT_EQ(s.GetSpcSrchWrdsHashIdx("1div"), -1);

    // Words beyond ASCII are found in any case as well.
    ASSERT_EQ(s.AddSpecialSearchWord(QStringLiteral("Äb"), "tword", 3, 0, 0, true, true, true), 0);
    s.SetText(QStringLiteral("<äB> x </ÄB>"));
    s.ParseTo(0);
    ASSERT_EQ(s.SpecialWords()->Count(), 2);
    EXPECT_EQ(s.SpecialWords()->Items(0).FPoint, QPoint(1, 0));
    EXPECT_EQ(s.SpecialWords()->Items(1).FPoint, QPoint(9, 0));
}

TEST(EditSource, LazyParsing)
{
    TEasyEditSource s;
    FakeParser p;
    s.SetParser(&p);
    QStringList text;
    for (int i = 0; i < 30; ++i)
        text << QStringLiteral("word %1").arg(i);
    s.SetText(text.join(u'\n'));
    s.ParseTo(20);
    EXPECT_EQ(s.ParserStr(), 21);
    EXPECT_EQ(s.Strings().GetData(0, 1), 1);
    s.JumpTo(0, 10);
    // The line becomes "xword 10", which ends in the same state as before; that is why the lines
    // below need no new parse.
    s.InsertString("x");
    EXPECT_EQ(s.ParserStr(), 10) << "falls back to the edited line";
    // Only the edited line parses again; the rest keep their start state.
    p.calls = 0;
    s.ParseTo(20);
    EXPECT_EQ(p.calls, 0) << "the edit already re-parsed its line";

    // A comment opened on line 10 changes the start state of the lines below.
    s.JumpTo(0, 10);
    s.InsertString("/*");
    s.ParseTo(29);
    EXPECT_EQ(s.Strings().GetData(15, 1), 2);
    EXPECT_EQ(s.Strings().GetState(29), 1);

    // Without a parser and marks, nothing is parsed.
    TEasyEditSource none;
    // URL marking is a reason to parse even without a parser, so it has to be off for the lines to
    // stay without style data.
    none.SetOptions(none.Options() & ~srHighlightUrls);
    none.SetText("a\nb");
    none.ParseTo(1);
    EXPECT_TRUE(none.Strings().GetStrData(0).isEmpty());
}

TEST(EditSource, SkippedLinesHandOnTheirSavedState)
{
    // A parser that pushes a saved state on "{" and pops it on "}".
    struct StackParser : FakeParser {
        int ParseString(int &State, const QString &S, int &Pos, int &SaveState,
                        TEasySpecialDirective &Special, TSpecialParamRec &) override
        {
            Special = 0;
            if (S.isEmpty()) {
                Pos = 1;
                return 0;
            }
            const QChar c = S[Pos - 1];
            ++Pos;
            if (c == u'{') {
                // The state from before the brace is saved first and raised by 10 after. On "}"
                // the parser leaves State alone and only asks the source, through sdLoadState, to
                // bring the saved one back.
                SaveState = State;
                State += 10;
                Special = sdBit(sdSaveState);
            } else if (c == u'}') {
                Special = sdBit(sdLoadState);
            }
            return State;
        }
    } p;
    TEasyEditSource s;
    s.SetParser(&p);
    s.SetText("{\nx\n}\ny");
    s.ParseTo(3);
    EXPECT_EQ(s.Strings().GetState(3), 0);
    // Edit line 0 without changing its end state; line 1 is skipped and must
    // hand its saved state and stack to line 2.
    s.JumpTo(1, 0);
    s.InsertString(" ");
    s.Strings().SetParsed(2, false);
    s.ParseTo(3);
    EXPECT_EQ(s.Strings().GetState(2), 0) << "the } popped the state saved by {";
    EXPECT_EQ(s.Strings().GetState(3), 0);
}

TEST(EditSource, ParserGoingAwayIsForgotten)
{
    TEasyEditSource s;
    {
        // The inner scope destroys the parser while the source lives on. Other tests declare their
        // parser after the source and lean on the same behaviour.
        FakeParser p;
        s.SetParser(&p);
        s.SetText("a /* b");
        s.ParseTo(0);
        EXPECT_EQ(s.Parser(), &p);
    }
    EXPECT_EQ(s.Parser(), nullptr);
    s.JumpTo(0, 0);
    s.InsertString("x"); // parses nothing, touches no parser
    EXPECT_EQ(Raw(s), QStringList{"xa /* b"});
}

TEST(EditSource, CodeUpdatesUndo)
{
    TEasyEditSource s;
    s.SetText("abcd");
    // Style data written by hand, one code per character, since there is no parser here to produce
    // it.
    s.Strings().SetStrData(0, QString(4, QChar(1)));
    s.BeginSourceUpdate(oprOther);
    // Five codes from column 1 reach the data's column 6 counted from 1, two more than the text
    // has characters. Undo has to bring back the old codes, not the text.
    s.UpdateData(QPoint(1, 0), QString(5, QChar(7)));
    s.EndSourceUpdate();
    EXPECT_EQ(s.Strings().GetData(0, 2), 7);
    EXPECT_EQ(s.Strings().GetStrData(0).size(), 6) << "lengthened";
    s.Undo();
    EXPECT_EQ(s.Strings().GetData(0, 2), 1);
    EXPECT_EQ(s.Strings().GetData(0, 4), 1);
}

TEST(EditSource, CollapsedLineMarkActsLikeATab)
{
    TEasyEditSource s;
    s.SetOptions(s.Options() | srAllowHiddenLines);
    s.UseCollapsingMarks = true;
    s.SetText("ab\n  c\nd");
    auto &l = s.Strings();
    l.SetExpanded(0, true);
    l.SetHiddenLevel(1, 1);
    l.SetVisible(1, false);
    l.SetCollapsed(0, true);
    int dif = 0, alen = 0;
    // The mark follows "ab" and covers columns 2 to 4. Column 3 is one step into it; its edges, 2
    // and 5, count as outside, so the caret may rest there.
    EXPECT_TRUE(s.CaretInHiddenMark(3, 0, dif, alen, true));
    EXPECT_EQ(dif, 1);
    EXPECT_EQ(alen, 2) << "\"...\" is three columns";
    EXPECT_FALSE(s.CaretInHiddenMark(2, 0, dif, alen, true));
    EXPECT_FALSE(s.CaretInHiddenMark(5, 0, dif, alen, true));
    s.JumpTo(2, 0);
    s.MoveRight();
    EXPECT_EQ(s.CurrentPosition(), QPoint(5, 0)) << "over the mark";
    s.MoveLeft();
    EXPECT_EQ(s.CurrentPosition(), QPoint(2, 0));
}

TEST(EditSource, UrlMarks)
{
    TEasyEditSource s;
    FakeParser p;
    s.SetParser(&p);
    s.SetText("see http://x.org/a now");
    s.ParseTo(0);
    // FakeParser would give style 1 here, so the 4 is put there by the source, under the number
    // GetStyleByName returns for "turl". "see" keeps the parser's style.
    EXPECT_EQ(s.Strings().GetData(0, 5), 4) << "the turl style";
    EXPECT_EQ(s.Strings().GetData(0, 1), 1);
}

TEST(EditSource, NavigateBackMarksFromEdits)
{
    TEasyEditSource s;
    QStringList text;
    for (int i = 0; i < 50; ++i)
        text << QStringLiteral("l%1").arg(i);
    s.SetText(text.join(u'\n'));
    s.JumpTo(0, 30);
    s.InsertString("x");
    int line = 0, ch = 0;
    s.NavigateBack(true, line, ch);
    EXPECT_EQ(line, 30);
    s.PlaceNavigateBackMark(30, 0, QPoint(0, 0), true); // the edit's own line
    EXPECT_EQ(s.Strings().NavigateBackLines().Count(), 1);
}

} // namespace

TEST(EditSource, ManyLinesParsedTogetherGiveTheSameMarksAsOneAtATime)
{
    // Words and brackets of many lines parsed in one go join their lists in one
    // merge; the lists must read as if each line had been scanned alone, also
    // where lines lost or gained marks and around a block update.
    auto makeText = [](int Salt) {
        QStringList text;
        for (int i = 0; i < 120; ++i)
            text << ((i + Salt) % 3 == 0   ? QStringLiteral("div (a) { /* x */ }")
                     : (i + Salt) % 3 == 1 ? QStringLiteral("plain [b] DIV")
                                           : QStringLiteral("none here"));
        return text.join(u'\n');
    };
    // Flattens the word and bracket lists into strings in list order, so a wrong order fails the
    // comparison just as a missing mark does.
    auto snapshot = [](const TEasyEditSource &S) {
        QStringList out;
        for (const TEasySpecialWordItem &w : S.SpecialWords()->Data())
            out << QStringLiteral("w%1,%2,%3").arg(w.FPoint.x()).arg(w.FPoint.y()).arg(w.FOpen);
        for (const TEasySpecialWordItem &w : S.SpecialCollapseWords()->Data())
            out << QStringLiteral("c%1,%2").arg(w.FPoint.x()).arg(w.FPoint.y());
        for (const TEasyBracketsList *l :
             {S.CurlyBrackets(), S.RoundBrackets(), S.SquareBrackets(), S.AngleBrackets()})
            for (const TEasyBracketItem &b : l->Data())
                out << QStringLiteral("b%1,%2,%3")
                           .arg(b.Point().x())
                           .arg(b.Point().y())
                           .arg(b.Open());
        return out;
    };
    // Declared before the sources, so both parsers outlive them.
    FakeParser p1, p2;
    TEasyEditSource together, alone;
    for (auto [s, p] : {std::pair{&together, &p1}, std::pair{&alone, &p2}}) {
        // Comes before the word is added, whose style name has to be known to the parser.
        s->SetParser(p);
        s->SetNeedSpecialWords(true);
        s->SetNeedBrackets(true);
        s->AddSpecialSearchWord("div", "tword", 3, 0, 0, true, true, true);
        s->SetText(makeText(0));
    }
    together.ParseTo(119);
    for (int i = 0; i < 120; ++i)
        alone.ParseTo(i);
    EXPECT_EQ(snapshot(together), snapshot(alone));
    // Two empty lists would compare equal as well, so this makes sure there was something to
    // compare.
    ASSERT_FALSE(snapshot(together).isEmpty());

    // Every line rewritten: the lines that lost their marks lose them in the
    // merge too.
    for (TEasyEditSource *s : {&together, &alone})
        s->SetText(makeText(1));
    together.ParseTo(119);
    for (int i = 0; i < 120; ++i)
        alone.ParseTo(i);
    EXPECT_EQ(snapshot(together), snapshot(alone));

    // Lines changed inside a block update are scanned again once it ends.
    together.BeginBlockUpdate();
    for (int y = 10; y < 40; ++y) {
        together.JumpTo(0, y);
        // Gives the line a new word and bracket pair and moves its older marks six columns to the
        // right, so the lists must take in new entries and correct old ones.
        together.InsertString(QStringLiteral("(div) "));
    }
    together.EndBlockUpdate();
    alone.BeginSourceUpdate(oprOther);
    for (int y = 10; y < 40; ++y) {
        alone.JumpTo(0, y);
        alone.InsertString(QStringLiteral("(div) "));
        // Parses after each insertion even inside the update, which keeps this source on the
        // one-line-at-a-time path.
        alone.ParseTo(y);
    }
    alone.EndSourceUpdate();
    together.ParseTo(119);
    alone.ParseTo(119);
    EXPECT_EQ(snapshot(together), snapshot(alone));
}
