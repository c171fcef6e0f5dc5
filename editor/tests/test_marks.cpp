#include "editor/EasyEditor.h"
#include "editor/EasyParserScripts.h"
#include "testing/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace editor;

namespace {

// An HTML view that keeps brackets and the tags div, p, span and ul.
struct HtmlView {
    TEasyEditorParser html;
    TEasyEdit e;
    explicit HtmlView(const QString &text)
    {
        html.setObjectName("HTMLParser");
        SetParserScriptsDir(testing_support::dataDir() + "/parsers");
        EXPECT_TRUE(InitParserScript(html));
        e.SetParser(&html);
        TCustomEasyEditSource *s = e.EditSource();
        s->SetSupportedBrackets(TCharSet::Of("(){}[]"));
        // The rule script gives a tag start one run: "<p" opens, "</p" closes.
        for (const char *tag : {"div", "p", "span", "ul"}) {
            const int id = int(s->SpecialSearchWords().size());
            EXPECT_EQ(s->AddSpecialSearchWord(QStringLiteral("<%1").arg(tag), "ttag", 1, id + 1, 0,
                                              true, true, true),
                      id);
            EXPECT_EQ(s->AddSpecialSearchWord(QStringLiteral("</%1").arg(tag), "ttag", 2, 0, 0,
                                              true, true, true),
                      id + 1);
        }
        e.SetOptions(e.Options() + TEasyEditorOption::eoHighlightBrackets);
        e.SetOptions2(e.Options2() + TEasyEditorOption2::eoHighlightSpecialWords);
        e.SetText(text);
    }
    ~HtmlView() { e.SetParser(nullptr); }
    void caret(int x, int y)
    {
        e.SetCurrentPosition(QPoint(x, y));
        e.TriggerSelectionChanged();
    }
    // The displayed special words as "line:char" of their starts.
    QStringList words(const std::vector<int> &indexes) const
    {
        QStringList r;
        for (int i : indexes) {
            const auto &w = e.SpecialWordsDisplayed()[size_t(i)];
            r << QStringLiteral("%1:%2").arg(w.FPoint.y()).arg(w.FPoint.x());
        }
        return r;
    }
};

const QString kPage = QStringLiteral("<div>\n"                    // 0
                                     "  <p>a (b {c} d) e()</p>\n" // 1
                                     "  </span>\n"                // 2
                                     "  <ul>\n"                   // 3
                                     "</div>\n");                 // 4

} // namespace

TEST(EditorMarks, BracketPairAroundTheCaret)
{
    HtmlView v(kPage);
    struct {
        int x;
        QPoint open, close;
    } cases[] = {
        {11, {10, 1}, {12, 1}},   // inside the braces inside the parentheses: the tighter pair
        {8, {7, 1}, {15, 1}},     // inside the parentheses only
        {7, {-1, -1}, {-1, -1}},  // right before an opening bracket
        {16, {-1, -1}, {-1, -1}}, // right after a closing one
        {19, {18, 1}, {19, 1}},   // between the brackets of an empty pair
    };
    for (const auto &c : cases) {
        v.caret(c.x, 1);
        EXPECT_EQ(v.e.OpenBracket(), c.open) << c.x;
        EXPECT_EQ(v.e.CloseBracket(), c.close) << c.x;
    }
    v.caret(11, 1);
    EXPECT_TRUE(v.e.IsBracketHighlighted(1, 11));
    EXPECT_TRUE(v.e.IsBracketHighlighted(1, 13));
    EXPECT_FALSE(v.e.IsBracketHighlighted(1, 12));
}

TEST(EditorMarks, TagPairAroundTheCaretAndUnmatchedTags)
{
    HtmlView v(kPage);
    v.caret(5, 1); // inside <p>...</p>
    ASSERT_GE(v.e.SpecialWordStart(), 0);
    ASSERT_GE(v.e.SpecialWordEnd(), 0);
    EXPECT_EQ(v.words({v.e.SpecialWordStart(), v.e.SpecialWordEnd()}),
              (QStringList{"1:2", "1:20"}));
    // The closing span without an opening one and the ul never closed.
    EXPECT_EQ(v.words(v.e.SpecialWordsInvalid()), (QStringList{"2:2", "3:2"}));

    std::vector<int> ranges;
    int start = 0, end = 0;
    v.e.GetSpecialWordRanges(1, 1, 100, ranges, start, end);
    EXPECT_EQ(ranges, (std::vector<int>{3, 5, 21, 24}));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1);

    // Between the tags of the outer block: div is the caret's pair.
    v.caret(0, 2);
    EXPECT_EQ(v.words({v.e.SpecialWordStart(), v.e.SpecialWordEnd()}), (QStringList{"0:0", "4:0"}));
}

TEST(EditorMarks, FindBracketJumpsToThePartner)
{
    HtmlView v(kPage);
    v.e.SetCurrentPosition(QPoint(12, 1)); // before }
    v.e.FindBracket(0);
    EXPECT_EQ(v.e.CurrentPosition(), QPoint(10, 1));
    v.e.FindBracket(0);
    EXPECT_EQ(v.e.CurrentPosition(), QPoint(12, 1));
    v.e.SetCurrentPosition(QPoint(9, 1)); // a letter: nothing
    v.e.FindBracket(0);
    EXPECT_EQ(v.e.CurrentPosition(), QPoint(9, 1));
}

TEST(EditorMarks, FoundWordsAreWholeWordsHonouringCase)
{
    TEasyEdit e;
    e.SetText("Foo foobar FOO\nxfoo foo");
    ASSERT_TRUE(e.HighlightFindWords("foo", false));
    std::vector<int> r;
    e.GetHighlightedWordRanges(0, 1, 100, r);
    EXPECT_EQ(r, (std::vector<int>{1, 4, 12, 15}));
    r.clear();
    e.GetHighlightedWordRanges(1, 1, 100, r);
    EXPECT_EQ(r, (std::vector<int>{6, 9}));
    r.clear();
    e.GetHighlightedWordRanges(0, 2, 12, r);
    EXPECT_TRUE(r.empty()) << "starts outside the asked range";

    ASSERT_TRUE(e.HighlightFindWords("foo", true));
    e.GetHighlightedWordRanges(0, 1, 100, r);
    EXPECT_TRUE(r.empty()) << "case-sensitive: no exact foo on line 0";
    EXPECT_FALSE(e.HighlightFindWords("", true));

    // An edited line is searched again.
    e.HighlightFindWords("foo", false);
    e.SetCurrentPosition(QPoint(0, 1));
    e.EditSource()->DeleteString(1);
    e.GetHighlightedWordRanges(1, 1, 100, r);
    EXPECT_EQ(r, (std::vector<int>{1, 4, 5, 8}));
}

TEST(EditorMarks, SelectHilightedNextWraps)
{
    TEasyEdit e;
    e.SetText("ab x ab\nab");
    e.HighlightFindWords("ab", true);
    e.SetCurrentPosition(QPoint(2, 1)); // after the last
    e.SelectHilightedNext(true);
    EXPECT_EQ(e.SelRect(), (TRect{0, 0, 2, 0})) << "wraps to the first";
    e.SelectHilightedNext(true);
    EXPECT_EQ(e.SelRect(), (TRect{5, 0, 7, 0}));
    e.SetCurrentPosition(QPoint(0, 0)); // on the first
    e.SelectHilightedNext(false);
    EXPECT_EQ(e.SelRect(), (TRect{0, 1, 2, 1})) << "wraps to the last";

    // Without marks, the word around the caret is selected.
    e.UnHighlightFindWords();
    e.SetCurrentPosition(QPoint(1, 0));
    e.SelectHilightedNext(true);
    EXPECT_EQ(e.GetSelText(), "ab");
}

// The program asks for the unmatched tag near the caret to offer closing or removing it.
TEST(EditorMarks, MissingWordForUnmatchedTags)
{
    HtmlView v(kPage);
    v.caret(5, 1);
    ASSERT_EQ(v.words(v.e.SpecialWordsInvalid()), (QStringList{"2:2", "3:2"}));
    struct Row {
        int wType;
        QPoint caret;
        bool found;
        const char *contains;
    } rows[] = {
        {1, {5, 1}, true, "ul"},   // the ul opened on line 3, after the caret
        {2, {5, 1}, false, ""},    // no unmatched closing word before the caret
        {2, {4, 4}, true, "span"}, // the stray </span> of line 2 lies before it
        {3, {5, 1}, false, ""},    // other types ask for nothing
        {0, {5, 1}, false, ""},
    };
    for (const Row &r : rows) {
        v.e.SetCurrentPosition(r.caret); // the unmatched list stays as computed
        const QString word = v.e.GetMissingWordForInvalide(r.wType);
        EXPECT_EQ(!word.isEmpty(), r.found) << r.wType << " -> " << word.toStdString();
        if (r.found) {
            EXPECT_TRUE(word.contains(QLatin1String(r.contains))) << word.toStdString();
        }
    }
}

// The lines of a parse batch take the place of the list's items on those lines: at the
// end of the list (a parse going forward), in its middle (a line parsed again), with
// more or fewer items than before, and lines that lose all theirs. Checked against the
// list rebuilt whole.
TEST(EditorMarks, BracketListTakesALinesBatchInPlace)
{
    std::mt19937 rnd(81);
    const auto item = [](int Line, int X) { return TEasyBracketItem(QPoint(X, Line), X % 2 == 0); };
    for (int round = 0; round < 300; ++round) {
        TEasyBracketsList list;
        std::vector<TEasyBracketItem> all;
        for (int line = 0; line < 60; ++line)
            for (int x = 0, n = int(rnd() % 4); x < n; ++x)
                all.push_back(item(line, x));
        list.ReplaceLines({}, all);
        // A batch: some lines from a start, each with new items or none.
        const int from = int(rnd() % 70), count = 1 + int(rnd() % 12);
        std::vector<int> lines;
        std::vector<TEasyBracketItem> items;
        for (int line = from; line < from + count; ++line) {
            if (rnd() % 4 == 0)
                continue; // a line the batch leaves alone
            lines.push_back(line);
            for (int x = 0, n = int(rnd() % 4); x < n; ++x)
                items.push_back(item(line, 10 + x));
        }
        std::vector<TEasyBracketItem> expected;
        for (const TEasyBracketItem &b : all)
            if (std::find(lines.begin(), lines.end(), b.Point().y()) == lines.end())
                expected.push_back(b);
        expected.insert(expected.end(), items.begin(), items.end());
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto &a, const auto &b) { return a.Point().y() < b.Point().y(); });
        list.ReplaceLines(lines, items);
        ASSERT_EQ(list.Count(), int(expected.size())) << round;
        for (int i = 0; i < list.Count(); ++i)
            ASSERT_EQ(list[i].Point(), expected[size_t(i)].Point()) << round << " " << i;
    }
}
