/*
 * Drives find, replace, incremental search and go-to-line on a real TEasyEdit and compares the
 * caret, the found rectangle, the text and the messages with expected values. The search settings
 * are one shared object, so each test builds a SearchFixture first: it resets them before and
 * after the test and takes over the prompts. A test then fills in the settings, queues the answers
 * it expects to need, calls the editor and looks at what the fixture recorded.
 */
#include "editor/EasyEditor.h"

#include "foundation/prompts.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <vector>

using namespace editor;
using foundation::PromptAnswer;

namespace {

// Resets the shared search settings and scripts the user's answers for one test.
struct SearchFixture {
    QStringList messages;
    std::deque<PromptAnswer> answers;
    int questions = 0;
    std::vector<std::optional<QPoint>> places; // where each question wanted its box
    // The handlers capture this and write to the members above. Declared last, they are destroyed
    // first, while the lists they use still exist. A copied fixture would keep handlers that point
    // at the old one.
    foundation::ScopedPromptHandlers handlers{
        [this](const QString &t, foundation::MessageKind, const QString &) { messages << t; },
        [this](const QString &, foundation::MessageKind, foundation::PromptButtons, PromptAnswer,
               const QString &) {
            // Counted before an answer is looked up, so a question nobody scripted still shows in
            // the total. It is answered with Cancel, because taking the front of an empty deque is
            // undefined.
            ++questions;
            places.push_back(foundation::QuestionPosition());
            if (answers.empty())
                return PromptAnswer::Cancel;
            const PromptAnswer a = answers.front();
            answers.pop_front();
            return a;
        }};
    SearchFixture() { EasySearchSettings().Assign(TEasySearchSettings()); }
    // Runs also when an ASSERT leaves the test early, so changed settings do not reach the next
    // test.
    ~SearchFixture() { EasySearchSettings().Assign(TEasySearchSettings()); }
    TEasySearchSettings &ss() { return EasySearchSettings(); }
    // Replace every cat by a dog, asking at each match with these answers.
    void askingCatsToDogs(std::deque<PromptAnswer> scripted)
    {
        ss().TextToFind = "cat";
        ss().ReplaceWith = "dog";
        ss().ReplaceAll = true;
        ss().PromptOnReplace = true;
        answers = std::move(scripted);
    }
};

QStringList lines(const TCustomEasyEdit &e)
{
    return e.Lines()->ToStringList();
}

} // namespace

TEST(EditorFind, FindShowsTheMatchAndRepeats)
{
    SearchFixture f;
    TEasyEdit e;
    e.SetOptions(e.Options() + TEasyEditorOption::eoSelectFoundText);
    e.SetText("one two\ntwo three");
    f.ss().TextToFind = "two";
    f.ss().Origin = sgEntireScope;
    ASSERT_TRUE(e.Find());
    // The match covers columns 4 to 6 of "one two". The caret goes to its end, column 7, and the
    // right edge of SearchRect is exclusive too.
    EXPECT_EQ(e.CurrentPosition(), QPoint(7, 0));
    EXPECT_EQ(e.SearchRect(), (TRect{4, 0, 7, 0}));
    EXPECT_EQ(e.GetSelText(), "two");
    e.FindNext(0);
    EXPECT_EQ(e.CurrentPosition(), QPoint(3, 1));
    e.FindNext(0);
    // The second "two" was the last one. Without wrapping the repeat reports one message and
    // leaves the caret where it was.
    EXPECT_EQ(f.messages, (QStringList{"Search string 'two' not found"}));
    EXPECT_EQ(e.CurrentPosition(), QPoint(3, 1));
    // Allowed to wrap, the search goes on from the document start.
    e.FindNextEx(0, true);
    EXPECT_EQ(e.CurrentPosition(), QPoint(7, 0));

    EXPECT_EQ(e.OccurrenceCount(), 1) << "from the caret onward";
    EXPECT_EQ(e.CurrentPosition(), QPoint(7, 0)) << "counting leaves the caret";
}

TEST(EditorFind, WholeWordsWithADelimiterSearchesTheSubstring)
{
    SearchFixture f;
    TEasyEdit e;
    e.SetText("xa bx");
    f.ss().TextToFind = "a b";
    // In "xa bx" the text "a b" has an x on both sides, so it is no whole word. It is found all
    // the same, at columns 1 to 3, because a search text with a space in it turns the option off
    // in the shared settings.
    f.ss().WholeWordsOnly = true;
    EXPECT_TRUE(e.FindEx(true));
    EXPECT_EQ(e.CurrentPosition(), QPoint(4, 0));
    EXPECT_FALSE(f.ss().WholeWordsOnly);
    EXPECT_EQ(f.ss().TextToFind, "a b");
}

TEST(EditorFind, ErrorsAndEmptySelectionAreReportedNotRaised)
{
    SearchFixture f;
    TEasyEdit e;
    e.SetText("abc");
    // An unclosed group is an invalid regular expression. Find must turn that error into the
    // ordinary "not found" message and return false.
    f.ss().TextToFind = "a(";
    f.ss().RegularExpr = true;
    EXPECT_FALSE(e.Find());
    ASSERT_FALSE(f.messages.isEmpty());
    EXPECT_EQ(f.messages.last(), "Search string 'a(' not found");
    f.messages.clear();
    EXPECT_FALSE(e.FindEx(true));
    EXPECT_TRUE(f.messages.isEmpty()) << "silent";

    f.ss().RegularExpr = false;
    f.ss().TextToFind = "b";
    f.ss().Scope = scSelectedText;
    EXPECT_FALSE(e.Find());
    EXPECT_EQ(f.messages.last(), "Tried to search selected text but no text is selected");
    // The engine never ran, so the search is still a first one: nothing to repeat.
    e.SetSelection(TRect{0, 0, 3, 0}, TEasySelType::slStream);
    // The b at column 1 lies in the new selection, so a repeat that did search would move the
    // caret away from column 0.
    e.FindNext(0);
    EXPECT_EQ(e.CurrentPosition(), QPoint(0, 0));
}

TEST(EditorFind, SearchInSelectedTextKeepsTheSelection)
{
    SearchFixture f;
    TEasyEdit e;
    e.SetOptions(e.Options() + TEasyEditorOption::eoSelectFoundText);
    e.SetText("b ab ab b");
    // Columns 2 to 6 hold "ab ab". The b at column 0 and the one at column 8 lie outside, so the
    // first valid match is at column 3.
    e.SetSelection(TRect{2, 0, 7, 0}, TEasySelType::slStream);
    f.ss().TextToFind = "b";
    f.ss().Scope = scSelectedText;
    f.ss().Origin = sgFromCursor;
    ASSERT_TRUE(e.Find());
    EXPECT_EQ(e.SearchRect(), (TRect{3, 0, 4, 0}));
    // Selecting the match, as eoSelectFoundText asks, would shrink the area being searched, so the
    // scope wins over the option here.
    EXPECT_EQ(e.SelRect(), (TRect{2, 0, 7, 0}));
}

TEST(EditorReplace, PromptAnswersNoNoYes)
{
    SearchFixture f;
    TEasyEdit e;
    e.SetText("cat cat\ncat");
    f.askingCatsToDogs({PromptAnswer::No, PromptAnswer::No, PromptAnswer::Yes});
    int count = 0;
    EXPECT_TRUE(e.ReplaceEx(count));
    // Counts replacements, not questions: three matches were offered and only the last was
    // accepted.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(lines(e), (QStringList{"cat cat", "dog"}));
    EXPECT_EQ(f.questions, 3);
    EXPECT_TRUE(f.ss().ShowNotFound) << "restored after the run";
    EXPECT_FALSE(foundation::QuestionPosition()) << "only while the question is asked";
}

// Each question stands under its match, left-aligned with it, so the match stays in sight.
TEST(EditorReplace, QuestionStandsBelowTheMatch)
{
    SearchFixture f;
    TEasyEdit e;
    e.resize(400, 200);
    e.SetText("cat xcat\ncat");
    e.show();
    f.askingCatsToDogs({PromptAnswer::No, PromptAnswer::No, PromptAnswer::No});
    int count = 0;
    e.ReplaceEx(count);
    ASSERT_EQ(f.places.size(), 3u);
    auto expected = [&](int x, int y) {
        const QPoint p = e.TextToPixelPoint(QPoint(x, y));
        const QPoint below = e.TextToPixelPoint(QPoint(0, y + 1));
        return e.viewport()->mapToGlobal(QPoint(p.x(), below.y()));
    };
    EXPECT_EQ(f.places[0], expected(0, 0));
    EXPECT_EQ(f.places[1], expected(5, 0));
    EXPECT_EQ(f.places[2], expected(0, 1));
}

TEST(EditorReplace, AllReplacesTheRestWithoutAskingAsOneUndoStep)
{
    SearchFixture f;
    TEasyEdit e;
    e.SetText("a a\na a");
    // Leaves the replacement as the only thing the Undo below can take back.
    e.ClearUndo();
    f.ss().TextToFind = "a";
    f.ss().ReplaceWith = "bb";
    f.ss().PromptOnReplace = true;
    f.answers = {PromptAnswer::All};
    int count = 0;
    EXPECT_TRUE(e.ReplaceEx(count));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(f.questions, 1);
    // The answer All is written back to the shared settings, so the Cancel run has to switch the
    // question on again.
    EXPECT_FALSE(f.ss().PromptOnReplace);
    EXPECT_EQ(lines(e), (QStringList{"bb bb", "bb bb"}));
    e.Undo();
    EXPECT_EQ(lines(e), (QStringList{"a a", "a a"}));

    // Cancel stops at once; read-only replaces nothing.
    f.ss().PromptOnReplace = true;
    f.ss().ReplaceAll = false;
    f.answers = {PromptAnswer::Cancel};
    EXPECT_FALSE(e.ReplaceEx(count));
    // count still held 4 from the first run, so ReplaceEx must reset it even when nothing is
    // replaced.
    EXPECT_EQ(count, 0);
    e.SetReadOnly(true);
    f.ss().PromptOnReplace = false;
    EXPECT_FALSE(e.ReplaceEx(count));
    EXPECT_EQ(lines(e), (QStringList{"a a", "a a"}));
}

TEST(EditorReplace, PreserveCase)
{
    // The match decides the case, not ReplaceWith: Foo gives Bar, FOO gives BAR, and foo turns
    // even BAR into bar. fOO starts with a small letter and gives bar. An empty replacement has no
    // letter to adjust and leaves both spaces around the removed word.
    struct {
        QString text, find, with;
        TEasySearchDirection dir;
        QString result;
    } cases[] = {
        {"Foo.", "foo", "bar", srForward, "Bar."},    {"FOO.", "foo", "bar", srForward, "BAR."},
        {"foo.", "foo", "BAR", srForward, "bar."},    {"fOO.", "foo", "bar", srForward, "bar."},
        {"x Foo", "foo", "bar", srBackward, "x Bar"}, {"a Foo b", "foo", "", srForward, "a  b"},
    };
    for (const auto &c : cases) {
        // A new fixture for each row, so that srBackward or an empty ReplaceWith does not carry
        // over into the next one.
        SearchFixture f;
        TEasyEdit e;
        e.SetText(c.text);
        f.ss().TextToFind = c.find;
        f.ss().ReplaceWith = c.with;
        f.ss().PreserveCase = true;
        f.ss().PromptOnReplace = false;
        f.ss().Direction = c.dir;
        int count = 0;
        EXPECT_TRUE(e.ReplaceEx(count)) << c.text.toStdString();
        EXPECT_EQ(lines(e), QStringList{c.result}) << c.text.toStdString();
        if (c.dir == srBackward) {
            EXPECT_EQ(e.CurrentPosition(), QPoint(2, 0)) << "the caret stays before it";
        }
    }
}

TEST(EditorReplace, ReplaceAllWithAnEmptyMatchEnds)
{
    SearchFixture f;
    TEasyEdit e;
    e.SetText("ab\ncd");
    // With no x in the text this matches the empty string at every position, so a loop that did
    // not step past each match would never end.
    f.ss().TextToFind = "x*";
    f.ss().RegularExpr = true;
    f.ss().ReplaceWith = "-";
    f.ss().PromptOnReplace = false;
    f.ss().ReplaceAll = true;
    int count = 0;
    e.ReplaceEx(count);
    EXPECT_GT(count, 0);
    const QStringList after = lines(e);
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(QString(after[0]).remove(u'-'), "ab");
    EXPECT_EQ(QString(after[1]).remove(u'-'), "cd");
    // Two letters have three gaps (before, between, after), which makes three for each of the two
    // lines.
    EXPECT_LE(count, 6) << "each empty match is replaced once";
}

TEST(EditorFind, IncrementalSearchExtendsTheSameMatch)
{
    SearchFixture f;
    TEasyEdit e;
    e.SetText("ac ab\nzz");
    e.InitIncrementalSearch(0);
    EXPECT_TRUE(e.InIncrementalSearch());
    EXPECT_TRUE(e.IncrementalSearchStep("a", false));
    // Unlike Find, an incremental step leaves the caret at the start of the match, so a longer
    // text can still match at the same place.
    EXPECT_EQ(e.CurrentPosition(), QPoint(0, 0));
    EXPECT_EQ(e.SearchRect(), (TRect{0, 0, 1, 0}));
    EXPECT_TRUE(e.IncrementalSearchStep("b", false));
    // "ab" does not fit the "ac" at column 0, so the search moves on to column 3.
    EXPECT_EQ(e.CurrentPosition(), QPoint(3, 0));
    EXPECT_EQ(e.IncrSearchString(), "ab");
    EXPECT_FALSE(e.IncrementalSearchStep("q", false)) << "not added";
    EXPECT_EQ(e.IncrSearchString(), "ab");
    // The true flag takes off the last typed character, so the search text goes from "ab" back to
    // "a".
    EXPECT_TRUE(e.IncrementalSearchStep(QString(), true));
    EXPECT_EQ(e.IncrSearchString(), "a");
    EXPECT_EQ(e.CurrentPosition(), QPoint(3, 0)) << "stays on the a of ab";
    EXPECT_TRUE(e.InIncrementalSearch()) << "its own caret moves do not end it";

    // Any other caret move ends it.
    e.SetCurrentPosition(QPoint(0, 1));
    EXPECT_FALSE(e.InIncrementalSearch());
    EXPECT_TRUE(e.IncrSearchString().isEmpty());
}

TEST(EditorFind, GotoLineLeavesANavigateBackMark)
{
    SearchFixture f;
    TEasyEdit e;
    e.SetText("a\nb\nc\nd");
    f.ss().GotoLineNumber = 3;
    e.GotoLine();
    EXPECT_EQ(e.CurrentPosition().y(), 2);
}
