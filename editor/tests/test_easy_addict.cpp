/*
 * Checks a parser that walks an editor's text one character at a time, and the spell check run
 * built on it. A parser position is a 1-based column on a 0-based line, while editor selections
 * use 0-based columns with an exclusive right edge. A checker gathers letters through MoveNext and
 * GetChar, and at the character that closes a word it calls SelectWord with the word's length,
 * then ReplaceWord or IgnoreWord. Initialize binds the parser to its editor, so it comes before
 * the walk.
 */
#include "editor/EasyAddict.h"
#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace editor;

namespace {

// Works for a selection within one line. A taller one is reported as a failure, but the function
// still returns a piece of the top line.
QString selectedText(const TCustomEasyEdit &edit)
{
    if (edit.SelType() == TEasySelType::slNone)
        return QString();
    const TRect r = edit.SelRect();
    EXPECT_EQ(r.Top, r.Bottom);
    return edit.Lines()->Get(r.Top).mid(r.Left, r.Right - r.Left);
}

struct ParserFixture : ::testing::Test {
    void SetUp() override
    {
        edit.resize(400, 200);
        edit.SetLines({"one two", "", "three"});
        parser.Initialize(&edit);
    }
    // Declared before the parser, so it is built first and destroyed last: the parser is handed
    // its address.
    TEasyEdit edit;
    TEasyAddictParser parser;
};

TEST_F(ParserFixture, CharactersAndLinesCarryATrailingBlank)
{
    struct Case {
        int x, y;
        QChar expected;
    } cases[] = {
        {0, 0, QChar(0)}, // before the first character
        {1, 0, 'o'},      // 1-based
        {7, 0, 'o'},      // last character of "one two"
        {8, 0, ' '},      // length + 1: the added blank
        {1, 1, ' '},      // an empty line is one blank
        {5, 2, 'e'},      // last character of "three"
        {1, 3, QChar(0)}, // past the last line
    };
    for (const Case &c : cases) {
        parser.SetPosition(c.x, c.y, TPositionType::ptCurrent);
        EXPECT_EQ(parser.GetChar(), c.expected) << c.x << "," << c.y;
    }
    parser.SetPosition(0, 0, TPositionType::ptCurrent);
    EXPECT_EQ(parser.GetLine(), "one two ");
    // A line past the end gives an empty string without the added blank, which tells it apart from
    // an empty line, whose single character is a blank.
    parser.SetPosition(0, 7, TPositionType::ptCurrent);
    EXPECT_EQ(parser.GetLine(), "");
}

TEST_F(ParserFixture, MovingAcrossLinesAndTheEnd)
{
    int x = 0, y = 0;
    parser.SetPosition(8, 0, TPositionType::ptCurrent);
    EXPECT_EQ(parser.GetChar(), ' ');
    // The move lands on column 0, before the first character, so one more MoveNext would reach
    // column 1.
    EXPECT_TRUE(parser.MoveNext()) << "past the blank: the next line";
    parser.GetPosition(x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(0, 1));

    // Going back skips the added blank: it lands on column 7, not on the 8 the walk came from, so
    // the two moves are not exact inverses here.
    EXPECT_TRUE(parser.MovePrevious()) << "before the start: the last character above";
    parser.GetPosition(x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(7, 0));

    parser.SetPosition(6, 2, TPositionType::ptCurrent);
    EXPECT_EQ(parser.GetChar(), ' ');
    EXPECT_FALSE(parser.MoveNext()) << "past the last line";
    // The failed move still leaves the position past the last line, hence the empty line text.
    EXPECT_EQ(parser.GetLine(), "");

    parser.SetPosition(-4, -1, TPositionType::ptCurrent);
    parser.GetPosition(x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(0, 0)) << "negative positions are clamped";
}

TEST(SpellParserRange, EndOfRangeStopsTheWalk)
{
    TEasyEdit edit;
    edit.SetLines({"a", "b", "c", "0123456789 abc", "after"});
    TEasyAddictParser parser;
    parser.Initialize(&edit);
    parser.SetPosition(5, 3, TPositionType::ptEnd);
    parser.SetPosition(7, 3, TPositionType::ptCurrent);
    EXPECT_FALSE(parser.MoveNext());
    parser.SetPosition(4, 3, TPositionType::ptCurrent);
    EXPECT_TRUE(parser.MoveNext());
    EXPECT_TRUE(parser.MoveNext()); // X = 6, just after the end column
    EXPECT_FALSE(parser.MoveNext());
    parser.SetPosition(0, 4, TPositionType::ptCurrent);
    EXPECT_FALSE(parser.MoveNext()) << "a line after the range";
}

TEST(SpellParserSelect, SelectsTheWordBeforeThePosition)
{
    TEasyEdit edit;
    edit.SetLines({"abc defghijk", "xyz", "next"});
    TEasyAddictParser parser;
    parser.Initialize(&edit);

    parser.SetPosition(9, 0, TPositionType::ptCurrent);
    // The character at the position is not part of the word: column 9 is the 'h', so the four
    // characters before it are the 0-based columns 4 to 8, "defg".
    parser.SelectWord(4);
    EXPECT_EQ(edit.SelRect(), (TRect{4, 0, 8, 0}));
    EXPECT_EQ(selectedText(edit), "defg");
    EXPECT_EQ(edit.CurrentPosition(), QPoint(8, 0));
    int x = 0, y = 0;
    parser.GetPosition(x, y);
    // The parser now stands on the word's first character: 0-based column 4 is column 5 here.
    EXPECT_EQ(x, 5);

    // A word that ended at the end of the line above.
    parser.SetPosition(0, 2, TPositionType::ptCurrent);
    parser.SelectWord(3);
    EXPECT_EQ(edit.SelRect(), (TRect{0, 1, 3, 1}));
    EXPECT_EQ(edit.CurrentPosition(), QPoint(0, 2));

    int x1, y1, x2, y2;
    parser.GetSelectionPosition(x1, y1, x2, y2);
    EXPECT_EQ(QRect(QPoint(x1, y1), QPoint(x2, y2)), QRect(QPoint(0, 1), QPoint(3, 1)));
    parser.GetCursorPosition(x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(0, 1));
}

// The checker itself, with the system's en_US dictionary.
struct SpellSession : ::testing::Test {
    void SetUp() override
    {
        if (!speller.Loaded())
            GTEST_SKIP() << "the en_US hunspell dictionary is not installed";
        edit.resize(500, 120);
        edit.SetLines({"Ths is a smple line.", "", "Anothr line, with teh words don't."});
        // The tests read Modified() after a run, so loading the text must not have set it. A
        // failed ASSERT here also keeps the test body from running.
        ASSERT_FALSE(edit.EditSource()->Modified());
    }
    TEasyEdit edit;
    TEasyAddictParser parser;
    THunspellSpeller speller;
};

TEST_F(SpellSession, ReplacesAndIgnoresWordByWord)
{
    QStringList asked, selected;
    QHash<QString, TSpellDecision> script = {
        {"Ths", {TSpellDecision::Replace, "This"}},
        {"smple", {TSpellDecision::Ignore, {}}},
        {"Anothr", {TSpellDecision::Replace, "Another"}},
        {"teh", {TSpellDecision::Replace, "the"}},
    };
    const int reported =
        RunSpellCheck(parser, &edit, speller, [&](const QString &w, const QStringList &s) {
            asked.append(w);
            // Read inside the callback, because the selection has to be checked while the decision
            // is still open.
            selected.append(selectedText(edit));
            if (w == "Ths") {
                EXPECT_TRUE(s.contains("This")) << s.join(',').toStdString();
            }
            // A word outside the script stops the run, so an unexpected report ends it early and
            // shows up in the comparison of the lists.
            return script.value(w, TSpellDecision{TSpellDecision::Stop, {}});
        });

    // Ignored words count too: three replacements and one ignored word. The correct "don't" is not
    // reported.
    EXPECT_EQ(reported, 4);
    EXPECT_EQ(asked, QStringList({"Ths", "smple", "Anothr", "teh"}));
    EXPECT_EQ(selected, asked) << "each word is selected while the user is asked";
    EXPECT_EQ(edit.Lines()->Get(0), "This is a smple line.");
    EXPECT_EQ(edit.Lines()->Get(2), "Another line, with the words don't.");
    EXPECT_TRUE(edit.EditSource()->Modified());

    // Each replacement is one undo step: the text changes back a whole word
    // at a time (caret moves in between are undone on their own).
    auto undoEdit = [&] {
        const QStringList before = {edit.Lines()->Get(0), edit.Lines()->Get(2)};
        // Undoes until one of the two text lines differs, passing over steps that moved only the
        // caret. The limit of 20 keeps a faulty undo from looping for ever.
        for (int i = 0; i < 20 && edit.EditSource()->UndoAvailable(); ++i) {
            edit.EditSource()->Undo();
            if (QStringList{edit.Lines()->Get(0), edit.Lines()->Get(2)} != before)
                return;
        }
    };
    // Undo runs backwards through the replacements: "teh", then "Anothr", then "Ths".
    undoEdit();
    EXPECT_EQ(edit.Lines()->Get(2), "Another line, with teh words don't.");
    undoEdit();
    EXPECT_EQ(edit.Lines()->Get(2), "Anothr line, with teh words don't.");
    EXPECT_EQ(edit.Lines()->Get(0), "This is a smple line.");
    undoEdit();
    EXPECT_EQ(edit.Lines()->Get(0), "Ths is a smple line.");
}

TEST_F(SpellSession, IgnoringLeavesTheDocumentUnmodified)
{
    QStringList asked;
    RunSpellCheck(parser, &edit, speller, [&](const QString &w, const QStringList &) {
        asked.append(w);
        return TSpellDecision{TSpellDecision::Ignore, {}};
    });
    EXPECT_EQ(asked, QStringList({"Ths", "smple", "Anothr", "teh"}));
    EXPECT_FALSE(edit.EditSource()->Modified());
    EXPECT_EQ(edit.Lines()->Get(0), "Ths is a smple line.");
}

TEST_F(SpellSession, ReplacementOfAnotherLengthKeepsTheRangeEnd)
{
    // Check only "Ths is a smple": the range end moves with the replacement.
    QStringList asked;
    parser.Initialize(&edit);
    auto ask = [&](const QString &w, const QStringList &) {
        asked.append(w);
        return w == "Ths" ? TSpellDecision{TSpellDecision::Replace, "This"}
                          : TSpellDecision{TSpellDecision::Ignore, {}};
    };
    // Column 14 is the last letter of "smple". Once "Ths" has become "This" that letter is in
    // column 15; with the end left at 14 the walk would stop there, before the blank in column 16
    // that closes the word, and "smple" would not be asked about.
    parser.SetPosition(14, 0, TPositionType::ptEnd);
    QString word;
    // Walk by hand, as a checker that honours a range would.
    while (parser.MoveNext()) {
        const QChar c = parser.GetChar();
        if (c.isLetter()) {
            word += c;
            continue;
        }
        // Single letters such as "a" are passed over, and so is the empty word left between two
        // separators.
        if (word.size() > 1 && !SpellWordAcceptable(speller, word)) {
            // The walk stands on the character just after the word, which is where SelectWord
            // expects it.
            parser.SelectWord(int(word.size()));
            const TSpellDecision d = ask(word, {});
            if (d.Action == TSpellDecision::Replace)
                parser.ReplaceWord(d.Replacement, 0);
            else
                parser.IgnoreWord(0);
        }
        word.clear();
    }
    EXPECT_EQ(asked, QStringList({"Ths", "smple"}));
}

TEST(SpellWordAcceptable, EmptyWordsAndExcludedWords)
{
    // A stub that counts its calls, rejects "wrnog" and excludes "colour", so the order of the
    // checks can be seen without a dictionary.
    struct Counting : TSpeller {
        int asked = 0;
        bool useExclude = false;
        bool WordAcceptable(const QString &w) override
        {
            ++asked;
            return w != "wrnog";
        }
        bool UseExcludeList() const override { return useExclude; }
        bool WordExcluded(const QString &w) override { return w == "colour"; }
        QStringList Suggestions(const QString &) override { return {}; }
    } s;
    EXPECT_TRUE(SpellWordAcceptable(s, ""));
    EXPECT_EQ(s.asked, 0) << "an empty word never reaches the speller";
    EXPECT_FALSE(SpellWordAcceptable(s, "wrnog"));
    // WordExcluded would return true for this word, but its answer has no effect until
    // UseExcludeList() is true.
    EXPECT_TRUE(SpellWordAcceptable(s, "colour"));
    s.useExclude = true;
    EXPECT_FALSE(SpellWordAcceptable(s, "colour"));
    EXPECT_TRUE(SpellWordAcceptable(s, "color"));
}

} // namespace
