#include "editor/EasyEditor.h"
#include "editor/EasyParserScripts.h"
#include "editor/EasySpecialMatch.h"
#include "editor/tests/test_view_support.h"
#include "foundation/myunicode.h"
#include "testing/TestFolders.h"
#include "testing/TestSupport.h"

#include <QScopedValueRollback>
#include <QTemporaryDir>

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
        view_test::UseHtmlParser(e, html);
        TCustomEasyEditSource *s = e.EditSource();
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

// The painter asks for the marks of a long line a stretch at a time: a tag that begins
// before a stretch and reaches into it is still marked there, and a key that leaves
// the tags as they were moves their marks with the text.
TEST(EditorMarks, MarksOfALongLineFollowTheTextAcrossStretches)
{
    // Tags straddle the painter's stretches of 2048 characters.
    QString line;
    for (int i = 0; i < 3; ++i) {
        line += QString(2046 - (line.size() % 2048), u'x');
        line += QStringLiteral("<ul>");
    }
    HtmlView v(QStringLiteral("<p>a</p>\n") + line + QStringLiteral("\n"));
    v.caret(4, 0);
    ASSERT_EQ(v.words({v.e.SpecialWordStart(), v.e.SpecialWordEnd()}), (QStringList{"0:0", "0:4"}));
    ASSERT_EQ(v.e.SpecialWordsInvalid().size(), 3u);
    EXPECT_EQ(v.e.PaintMatchState(0, 1), 1) << "the pair around the caret";
    // Unmatched "<ul" words at 2046 and 4094, each reaching into the next stretch.
    for (int at : {2046, 2048, 4094, 4096})
        EXPECT_EQ(v.e.PaintMatchState(1, at), 2) << at;
    EXPECT_EQ(v.e.PaintMatchState(1, 2049), 0) << "past the word";

    // Two characters typed at the line's start: the same tags, moved along.
    v.e.SetCurrentPosition(QPoint(0, 1));
    v.e.SetSelText("ab");
    v.e.TriggerSelectionChanged();
    std::vector<int> ranges;
    int start = 0, end = 0;
    v.e.GetSpecialWordRanges(1, 2040, 2060, ranges, start, end);
    EXPECT_EQ(ranges, (std::vector<int>{2049, 2052}));
    v.e.Render(); // the painter's stretches are taken anew
    EXPECT_EQ(v.e.PaintMatchState(1, 2048), 2);
    EXPECT_EQ(v.e.PaintMatchState(1, 2047), 0);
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

// A minified sheet's one line, read from a file: the occurrences of a found word are
// looked for around what is shown, never in the whole line copied out on every paint
// (which, after a Find, kept the idle window busy), and are those a plain search finds.
TEST(EditorMarks, FoundWordsInAVeryLongLineAreSoughtAroundWhatIsShown)
{
    QScopedValueRollback<int> longUnits(TEasyStrings::LongLineUnits, 100000);
    QString line;
    for (int i = 0; line.size() < 400000; ++i)
        line += QStringLiteral("a%1 color red b colors color fff ").arg(i % 97);
    QTemporaryDir dir;
    const QString file = testing_support::writeFile(dir.filePath("one.css"), line.toUtf8());
    TEasyEdit e;
    e.resize(600, 300);
    const foundation::TEncoding *enc = nullptr;
    bool detected = false;
    ASSERT_TRUE(e.EditSource()->LoadDocument(file, enc, detected));
    const TEasyStrings &l = e.EditSource()->Strings();
    ASSERT_TRUE(l.IsLongLine(0));
    // Every whole-word "color" of the line, 1-based.
    std::vector<int> all;
    for (qsizetype at = 0; (at = line.indexOf(QStringLiteral(" color "), at)) >= 0; at += 6)
        all.push_back(int(at) + 2);
    const auto expected = [&](int From, int To) {
        std::vector<int> r;
        for (int p : all)
            if (p >= From && p < To) {
                r.push_back(p);
                r.push_back(p + 5);
            }
        return r;
    };
    (void)e.Render(); // (the first paint of a view reads the line once)
    const qint64 wholeReads = l.WholeLongLineReads();
    e.SetCurrentPosition(QPoint(200000, 0));
    ASSERT_TRUE(e.HighlightFindWords("color", true));
    for (const int at : {1, 200000, 300000, int(line.size()) - 50}) {
        e.SetCurrentPosition(QPoint(at, 0));
        (void)e.Render();
        std::vector<int> r;
        e.GetHighlightedWordRanges(0, at - 100, at + 100, r);
        EXPECT_EQ(r, expected(at - 100, at + 100)) << at;
    }
    EXPECT_EQ(l.WholeLongLineReads(), wholeReads);
    // Typed into: sought again.
    e.SetCurrentPosition(QPoint(0, 0));
    e.EditSource()->InsertString(QStringLiteral("color "));
    std::vector<int> r;
    e.GetHighlightedWordRanges(0, 1, 20, r);
    EXPECT_EQ(r, (std::vector<int>{1, 6, 10, 15}));
    // The next occurrence from the end wraps to the first.
    e.SetCurrentPosition(QPoint(l.LineLength(0), 0));
    e.SelectHilightedNext(true);
    EXPECT_EQ(e.SelRect(), (TRect{0, 0, 5, 0}));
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
        std::stable_sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) {
            return a.Point().y() < b.Point().y();
        });
        list.ReplaceLines(lines, items);
        ASSERT_EQ(list.Count(), int(expected.size())) << round;
        for (int i = 0; i < list.Count(); ++i)
            ASSERT_EQ(list[i].Point(), expected[size_t(i)].Point()) << round << " " << i;
    }
}

// ---- the special words' pairing, worked out once and asked for each caret ----

namespace special_match {

int comparePoints(QPoint a, QPoint b)
{
    if (a.y() != b.y())
        return a.y() < b.y() ? -1 : 1;
    return a.x() < b.x() ? -1 : (a.x() > b.x() ? 1 : 0);
}

struct Walked {
    int open = -1, close = -1, altOpen = -1, altClose = -1;
    std::vector<int> unmatched;
};

// The walk over all words for one caret, as the editor once did it on every key.
Walked walk(const std::vector<TEasySpecialWordItem> &words, QPoint caret)
{
    Walked r;
    const int n = int(words.size());
    std::vector<int> stack1, stack2;
    const bool afterAll =
        n > 0 && comparePoints(QPoint(words.back().FPoint.x() + words.back().FLength,
                                      words.back().FPoint.y()),
                               caret) < 0;
    auto cutBack = [&](std::vector<int> &st, size_t pos) {
        for (size_t k = pos + 1; k < st.size(); ++k)
            r.unmatched.push_back(st[k]);
        st.resize(pos);
    };
    for (int i = 0; i < n && !afterAll; ++i) {
        const TEasySpecialWordItem &w = words[size_t(i)];
        std::vector<int> &st = w.FDimension == 1 ? stack1 : stack2;
        if (w.FOpen) {
            st.push_back(i);
            continue;
        }
        if (stack1.empty() && stack2.empty()) {
            r.unmatched.push_back(i);
            continue;
        }
        int pos = -1;
        for (int k = int(st.size()) - 1; k >= 0; --k)
            if (words[size_t(st[size_t(k)])].FEndtype == w.FStartType) {
                pos = k;
                break;
            }
        if (pos < 0) {
            r.unmatched.push_back(i);
            continue;
        }
        const int j = st[size_t(pos)];
        const bool after = TEasySpecialWordsList::PosIsGreater(w, caret, true);
        const bool before = comparePoints(words[size_t(j)].FPoint, caret) <= 0;
        bool counts = true;
        if (w.FDimension != 1 && !stack1.empty() && stack1.back() > st.back()) {
            counts = false;
            if (r.altClose < 0 && after && before) {
                r.altOpen = j;
                r.altClose = i;
            }
        }
        if (r.open < 0 && after && before && counts) {
            r.open = j;
            r.close = i;
        }
        cutBack(st, size_t(pos));
    }
    if (!afterAll) {
        r.unmatched.insert(r.unmatched.end(), stack1.begin(), stack1.end());
        r.unmatched.insert(r.unmatched.end(), stack2.begin(), stack2.end());
    }
    std::sort(r.unmatched.begin(), r.unmatched.end());
    return r;
}

// Words on a few lines: two families, three kinds each, opening and closing.
std::vector<TEasySpecialWordItem> randomWords(std::mt19937 &rng, int count)
{
    std::vector<TEasySpecialWordItem> words;
    int line = 0, x = 0;
    for (int i = 0; i < count; ++i) {
        if (rng() % 6 == 0) {
            ++line;
            x = 0;
        }
        x += 1 + int(rng() % 4);
        TEasySpecialWordItem w;
        w.FPoint = QPoint(x, line);
        w.FPointDrawCheck = w.FPoint;
        w.FLength = 2 + int(rng() % 3);
        x += w.FLength;
        const uint16_t kind = uint16_t(1 + rng() % 3);
        w.FOpen = rng() % 2 == 0;
        w.FStartType = w.FOpen ? uint16_t(10 + kind) : kind;
        w.FEndtype = w.FOpen ? kind : uint16_t(20 + kind);
        w.FDimension = uint16_t(rng() % 3 == 0 ? 2 : 1);
        w.FDontHighlightIfNotClosed = rng() % 7 == 0;
        words.push_back(w);
    }
    return words;
}

} // namespace special_match

using special_match::randomWords;
using special_match::walk;
using special_match::Walked;

TEST(SpecialWordMatch, CaretPairsAgreeWithAWalkOverAllWords)
{
    std::mt19937 rng(96);
    TEasySpecialWordMatch match;
    for (int round = 0; round < 400; ++round) {
        std::vector<TEasySpecialWordItem> words = randomWords(rng, 1 + int(rng() % 40));
        match.Update(words);
        const int lastLine = words.back().FPoint.y();
        for (int probe = 0; probe < 30; ++probe) {
            const QPoint caret(int(rng() % 60), int(rng() % (lastLine + 2)));
            const Walked want = walk(words, caret);
            const auto got = match.ForCaret(words, caret);
            ASSERT_EQ(got.Open, want.open) << round << " at " << caret.x() << "," << caret.y();
            ASSERT_EQ(got.Close, want.close) << round;
            ASSERT_EQ(got.AltOpen, want.altOpen) << round;
            ASSERT_EQ(got.AltClose, want.altClose) << round;
            if (!got.AfterAll)
                ASSERT_EQ(match.Unmatched(), want.unmatched) << round;
            else
                ASSERT_TRUE(want.unmatched.empty()) << round;
        }
        // The text moves on a line: the same words keep their pairing.
        for (TEasySpecialWordItem &w : words)
            if (w.FPoint.y() == 0)
                w.FPoint.rx() += 3;
        EXPECT_FALSE(match.Update(words)) << "nothing to work out again";
        const QPoint caret(5, 0);
        const Walked want = walk(words, caret);
        EXPECT_EQ(match.ForCaret(words, caret).Open, want.open) << round;
    }
}

TEST(SpecialWordMatch, AChangedWordReportsTheWordsWhosePartnerItChanged)
{
    auto word = [](int x, bool open) {
        TEasySpecialWordItem w;
        w.FPoint = QPoint(x, 0);
        w.FLength = 2;
        w.FOpen = open;
        w.FStartType = open ? 10 : 1;
        w.FEndtype = open ? 1 : 20;
        w.FDimension = 1;
        return w;
    };
    // open open close close: both pair.
    std::vector<TEasySpecialWordItem> words = {word(0, true), word(10, true), word(20, false),
                                               word(30, false)};
    TEasySpecialWordMatch match;
    ASSERT_TRUE(match.Update(words));
    EXPECT_TRUE(match.Unmatched().empty());
    // The last closing word goes: the first opening word loses its partner.
    words.pop_back();
    ASSERT_TRUE(match.Update(words));
    EXPECT_EQ(match.Unmatched(), std::vector<int>{0});
    EXPECT_EQ(match.ChangedShown(), std::vector<int>{0});
    EXPECT_EQ(match.ChangedFrom(), 3);
    EXPECT_EQ(match.ChangedTo(), 3);
    // A word the painter would not mark when unmatched is not shown as such.
    words[0].FDontHighlightIfNotClosed = true;
    ASSERT_TRUE(match.Update(words));
    EXPECT_FALSE(match.ShownUnmatched(0));
    EXPECT_EQ(match.MaxLength(), 2);
}
