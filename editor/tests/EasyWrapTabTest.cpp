/*
 * Checks two pieces of column arithmetic against worked tables and slow reference counts. One
 * turns character indexes into screen columns and back across tabs; the other turns a line and
 * column into a display row and back when long lines are split and folded lines are hidden. The
 * tab half begins with a bare stop list and ends with an edit source whose stored "has a tab"
 * knowledge must follow edits. The wrap half feeds rows in by hand, through a callback on demand,
 * or marks them hidden from the line store's visibility flags.
 */
#include "editor/EasyEditSource.h"
#include "editor/EasyStrings.h"
#include "editor/EasyTab.h"
#include "editor/EasyWrap.h"

#include <gtest/gtest.h>

#include <random>

using namespace editor;

namespace {

// Past the last listed stop, the distance between the last two stops repeats: "4,10" goes on with
// 16 and 22. A single stop repeats itself, and an empty text behaves like 8. A column standing on
// a stop moves on to the next one, and GetPrev likewise answers a strictly smaller column, so 8
// gives 0. INT_MAX stays INT_MAX instead of overflowing.
TEST(TabStops, StopTables)
{
    struct {
        const char *stops;
        std::vector<std::pair<int, int>> get; // column -> stop
        std::vector<std::pair<int, int>> prev;
    } cases[] = {
        {"8", {{0, 8}, {7, 8}, {8, 16}, {INT_MAX, INT_MAX}}, {{9, 8}, {8, 0}, {17, 16}}},
        {"4,10", {{5, 10}, {10, 16}, {17, 22}, {0, 4}}, {{11, 10}, {4, 0}, {5, 4}}},
        {"2 3", {{0, 2}, {2, 3}, {3, 4}}, {{4, 3}}},
        {"", {{0, 8}, {8, 16}}, {}},
    };
    for (auto &c : cases) {
        TTabStopList t;
        t.SetTabStops(QString::fromLatin1(c.stops));
        for (auto [col, stop] : c.get)
            EXPECT_EQ(t.Get(col), stop) << c.stops << " col " << col;
        for (auto [col, stop] : c.prev)
            EXPECT_EQ(t.GetPrev(col), stop) << c.stops << " prev " << col;
    }
}

TEST(TabStops, RejectedTextsKeepTheStopsInForce)
{
    struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"0", "Invalid Tab Stop"},
        {"8,4", "Invalid Tab Stop"},
        {"8,8", "Invalid Tab Stop"},
        {"-4", "Invalid Tab Stop"},
        {"4,x", "'x' is not a valid integer value"},
    };
    for (auto &c : cases) {
        // A fresh list for every case, so stops left by one rejected text cannot hide a failure in
        // the next.
        TTabStopList t;
        t.SetTabStops("4,6");
        EXPECT_EQ(t.Get(0), 4);
        try {
            t.SetTabStops(QString::fromLatin1(c.text));
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const EEasyError &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
        // The text and the parsed stops are checked separately, because a text refused halfway,
        // like "4,x", must change neither.
        EXPECT_EQ(t.TabStops(), "4,6");
        EXPECT_EQ(t.Stops(), (std::vector<int>{4, 6}));
        // Still usable: nothing divides by zero.
        EXPECT_EQ(t.Get(6), 8);
        // After 6 the stops go on in steps of 6 - 4 = 2, so they are the even columns and 1000001
        // is followed by 1000002.
        EXPECT_EQ(t.Get(1000001), 1000002);
    }
}

TEST(TabStops, ColumnConversions)
{
    // With the default stops the tab covers columns 0 to 7, x stands at column 8 and the line ends
    // at 9.
    TTabStopList t;
    const QString tx = QStringLiteral("\tx");
    EXPECT_EQ(t.RealPosToPos(tx, 1), 8);
    EXPECT_EQ(t.RealPosToPos(tx, 2), 9);
    EXPECT_EQ(t.PosToRealPos(tx, 8), 1);
    int alen = -1, dif = -1;
    // Column 3 lies inside the tab, so the answer is the tab's own index 0, and dif tells how many
    // columns into it the position is.
    EXPECT_EQ(t.PosToRealPos(tx, 3, alen, dif), 0);
    EXPECT_EQ(dif, 3);
    EXPECT_EQ(alen, 7);
    EXPECT_EQ(t.PosToRealPos(tx, 0, alen, dif), 0);
    EXPECT_EQ(dif, 0);
    EXPECT_EQ(t.PosToRealPos(QStringLiteral("abc"), 2), 2);
    // INT_MAX comes back as it is, not reduced by the columns the tab added.
    EXPECT_EQ(t.PosToRealPos(tx, INT_MAX), INT_MAX);

    TTabStopList four;
    four.SetTabStops("4");
    EXPECT_EQ(four.GetRealString(u"\tab"), "    ab");
    EXPECT_EQ(four.GetRealString(u"a\tb\t"), "a   b   ");
}

TEST(TabStops, IncrementalConversionsAgreeWithDirectOnes)
{
    TTabStopList t;
    t.SetTabStops("4");
    TEasyStrings lines;
    const QString line = QStringLiteral("a\tbc\t\td\te");
    lines.Add(line);
    const int width = t.RealPosToPos(line, int(line.size()));
    // These three carry the cache from one call to the next, and -1 marks that nothing is known
    // yet. They belong to one line, which is why the second loop below has its own set.
    int nextP = -1, len = -1, p = -1;
    for (int col = 0; col <= width; ++col)
        EXPECT_EQ(t.PosToRealPosCache(lines, 0, col, nextP, len, p), t.PosToRealPos(line, col))
            << "column " << col;
    int res = -1, clen = -1, cp = -1;
    for (int i = 0; i <= line.size(); ++i)
        EXPECT_EQ(t.RealPosToPosCache(line, i, int(line.size()), res, clen, cp),
                  t.RealPosToPos(line, i))
            << "index " << i;
    // A line without tabs tells the caller so at once.
    res = clen = cp = -1;
    EXPECT_EQ(t.RealPosToPosCache(u"abc", 2, 3, res, clen, cp), 2);
    EXPECT_EQ(cp, 0);
}

TEST(TabStops, ColumnsAcrossLongStretchesWithoutTabsAreThoseOfAWalk)
{
    // The conversions jump from tab to tab; a walk over every character is the measure.
    auto walk = [](TTabStopList &T, QStringView S, int Index) {
        int col = 0;
        for (int k = 0; k < std::min<int>(Index, int(S.size())); ++k)
            col = S[k] == u'\t' ? T.Get(col) : col + 1;
        // Beyond the end every index counts as one column: for "\tx" with stops at 8, index 5 is 9
        // + 3 = 12.
        return col + std::max(0, Index - int(S.size()));
    };
    std::mt19937 rng(5);
    for (const char *stops : {"8", "4", "3,5,12"}) {
        TTabStopList t;
        t.SetTabStops(QString::fromLatin1(stops));
        for (int round = 0; round < 40; ++round) {
            QString s;
            // The length can be 0, so empty lines are covered too.
            const int n = int(rng() % 300);
            for (int k = 0; k < n; ++k)
                s += rng() % 9 == 0 ? QChar(u'\t') : QChar(u'a');
            for (int i = 0; i <= n + 3; ++i)
                ASSERT_EQ(t.RealPosToPos(s, i), walk(t, s, i)) << stops << " " << round << " " << i;
            // The incremental form, asked in rising order from a cache of any state.
            int res = -1, len = -1, p = -1;
            // Strides of 1 to 40 characters, with about one tab in nine, make a single call step
            // over several tabs or none.
            for (int i = int(rng() % 5); i <= n; i += 1 + int(rng() % 40))
                ASSERT_EQ(t.RealPosToPosCache(s, i, n, res, len, p), walk(t, s, i))
                    << stops << " " << round << " " << i;
        }
    }
}

TEST(TabStops, ColumnsFollowEditsThatBringOrTakeATab)
{
    // The source knows a line without tabs once and keeps that over edits without one;
    // a tab typed or deleted must show in the columns at once.
    TEasyEditSource s;
    // With this option the source keeps tabs in its text; otherwise assigned text has them
    // expanded and there would be nothing to convert.
    s.SetOptions(s.Options() | srUseTab);
    ASSERT_TRUE(s.NeedTabs());
    s.SetText(QStringLiteral("abcdefgh"));
    auto check = [&](const char *Step) {
        const QString line = s.Strings().GetStr(0);
        TTabStopList &t = s.TabStopList();
        // The index runs up to the line's size inclusive, as the caret may also stand behind the
        // last character.
        for (int i = 0; i <= line.size(); ++i) {
            ASSERT_EQ(s.GetRelativeChar(0, i), t.RealPosToPos(line, i)) << Step << " " << i;
            ASSERT_EQ(s.GetRealChar(0, t.RealPosToPos(line, i)), i) << Step << " " << i;
        }
    };
    check("no tab");
    s.JumpTo(3, 0);
    s.InsertString(QStringLiteral("x"));
    check("typed without a tab");
    s.InsertString(QStringLiteral("\t"));
    EXPECT_TRUE(s.Strings().LineHasTab(0));
    check("typed a tab");
    s.JumpTo(0, 0);
    s.InsertString(QStringLiteral("y"));
    check("typed before the tab");
    s.SetText(QStringLiteral("ab\tcd"));
    // JumpTo takes a column, so the tab's character index 2 is converted first.
    s.JumpTo(s.GetRelativeChar(0, 2), 0);
    s.DeleteString(1);
    EXPECT_FALSE(s.Strings().LineHasTab(0));
    check("deleted the tab");
}

// Rows: line 0 in two rows (0..4, 4..MaxInt), line 1 one row, line 2 two rows.
void MakeRows(TEasyWrapList &w)
{
    // The values are line, end column, start column and hidden flag; note that the end comes
    // before the start. INT_MAX as the end marks the last row of a line.
    w.Add({0, 4, 0, false});
    w.Add({0, INT_MAX, 4, false});
    w.Add({1, INT_MAX, 0, false});
    w.Add({2, 5, 0, false});
    w.Add({2, INT_MAX, 5, false});
}

TEST(WrapList, PointsAndRows)
{
    TEasyWrapList w;
    MakeRows(w);
    // A column on a row break belongs to the earlier row only with CheckEnd.
    EXPECT_EQ(w.PointToWrapPoint(QPoint(4, 0), true), QPoint(4, 0));
    EXPECT_EQ(w.PointToWrapPoint(QPoint(4, 0), false), QPoint(0, 1));
    EXPECT_EQ(w.PointToWrapPoint(QPoint(7, 2), false), QPoint(2, 4));
    EXPECT_EQ(w.PointToWrapPoint(QPoint(INT_MAX, 2), false), QPoint(INT_MAX, 4));
    EXPECT_EQ(w.WrapPointToPoint(QPoint(2, 4)), QPoint(7, 2));
    EXPECT_EQ(w.WrapPointToPoint(QPoint(1, 9)), QPoint(6, 2)) << "clamped to the last row";
    // The Ex form does not clamp: row 9 is five rows past the last row 4, so the line is 2 + 5 =
    // 7.
    EXPECT_EQ(w.WrapPointToPointEx(QPoint(1, 9)), QPoint(6, 7));

    // One hidden row above: display rows are one less.
    w.SetHidden(2, true);
    w.SetAnyLineHidden(true);
    EXPECT_EQ(w.GetHiddenCount(), 1);
    EXPECT_EQ(w.PointToWrapPoint(QPoint(7, 2), false), QPoint(2, 3));
    EXPECT_EQ(w.WrapPointToPoint(QPoint(0, 2)), QPoint(0, 2));
    EXPECT_EQ(w.WrapPointToPoint(QPoint(0, 1)), QPoint(4, 0));

    w.ClearLines(0, 1);
    EXPECT_EQ(w.Count(), 2);
    EXPECT_EQ(w.GetHiddenCount(), 0);
    EXPECT_EQ(w.Rows(0).Line, 2);
}

// Hidden-row counts kept per block must agree with a plain count through any
// mix of inserts, removals and fold toggles.
TEST(WrapList, HiddenRowIndexMatchesAPlainCount)
{
    TEasyWrapList w;
    std::mt19937 rng(11);
    std::vector<int> lines;
    for (int i = 0; i < 2000; ++i)
        w.Add({i, INT_MAX, 0, (rng() % 7) == 0});
    w.SetAnyLineHidden(true);
    auto check = [&](const char *what) {
        int hidden = 0;
        std::vector<int> shown;
        for (int i = 0; i < w.Count(); ++i) {
            // Compared before row i itself is counted, since HiddenBefore leaves out the row it is
            // asked about.
            ASSERT_EQ(w.HiddenBefore(i), hidden) << what << " at " << i;
            if (w.Rows(i).Hidden)
                ++hidden;
            else
                shown.push_back(i);
        }
        EXPECT_EQ(w.GetHiddenCount(), hidden) << what;
        // A display row r must lead to the list index of the r-th shown row; a sample of every
        // 37th keeps the check short.
        for (int r = 0; r < int(shown.size()); r += 37)
            ASSERT_EQ(w.IndexFromWrapPoint(QPoint(0, r)), shown[size_t(r)]) << what << " row " << r;
    };
    check("built");
    for (int step = 0; step < 300; ++step) {
        // The modulus needs a list that is not empty, so more steps or larger removals call for
        // more than 2000 starting rows.
        const int i = int(rng() % unsigned(w.Count()));
        switch (rng() % 4) {
        case 0:
            w.SetHidden(i, !w.Rows(i).Hidden);
            break;
        case 1: { // another row for the same line, inserted in the middle
            // A copy, so changing its end leaves the stored row alone. The smaller end makes it an
            // earlier break of the same line.
            TEasyWrapRow r = w.Rows(i);
            r.EndChar = r.EndChar == INT_MAX ? INT_MAX - 1 : r.EndChar - 1;
            r.Hidden = rng() % 2;
            w.Add(r);
            break;
        }
        case 2:
            w.Delete(i);
            break;
        default:
            // Clears 1 to 12 line numbers, some of which may have no rows left after earlier
            // steps.
            w.ClearLines(w.Rows(i).Line, w.Rows(i).Line + int(rng() % 12));
            break;
        }
        if (step % 25 == 0)
            check("edited");
    }
    check("end");
}

TEST(WrapList, AsksForRowsOnDemand)
{
    TEasyWrapList w;
    std::vector<std::pair<int, int>> asked;
    w.OnWrap = [&](TEasyWrapList *l, int first, int last) {
        asked.emplace_back(first, last);
        // The list may ask past the end of the document, as it does not know the length; the
        // handler plays a document of 1000 lines and stops at 999.
        for (int line = first; line <= std::min(last, 999); ++line)
            l->Add({line, INT_MAX, 0, false});
    };
    EXPECT_EQ(w.PointToWrapPoint(QPoint(0, 10), true), QPoint(0, 10));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(0, 10 + TEasyWrapList::LookAheadLines));
    w.PointToWrapPoint(QPoint(0, 200), true);
    EXPECT_EQ(asked.size(), 1u) << "already there";
    // Row 400 lies beyond what was fetched, and looking up by row must trigger the callback just
    // as looking up by line does.
    EXPECT_EQ(w.WrapPointToPoint(QPoint(0, 400)), QPoint(0, 400));
    EXPECT_EQ(asked.size(), 2u);
}

TEST(WrapList, FoldedLinesFollowTheLineStore)
{
    TEasyStrings s;
    QStringList l;
    for (int i = 0; i < 10; ++i)
        l << QString::number(i);
    s.SetText(l.join(u'\n'));
    TEasyWrapList w;
    for (int i = 0; i < 10; ++i)
        w.Add({i, INT_MAX, 0, false});
    s.SetHideLines(true);
    s.SetLineVisible(2, false);
    s.SetLineVisible(3, false);
    // Visibility set in the line store reaches the wrap list through this call, so it is repeated
    // after the lines are shown again.
    s.SynchronizeHiddenLinesWithWrapList(&w);
    EXPECT_TRUE(w.AnyLineHidden());
    EXPECT_EQ(w.GetHiddenCount(), 2);
    EXPECT_EQ(s.RealLineToVisibleLine(4, &w), 2);
    EXPECT_EQ(s.VisibleLineToRealLine(2, &w), 4);
    EXPECT_EQ(s.VisibleLineToRealLine(1, &w), 1);
    s.SetLineVisible(2, true);
    s.SetLineVisible(3, true);
    s.SynchronizeHiddenLinesWithWrapList(&w);
    // Once no line is hidden, the list-wide flag must clear together with the count.
    EXPECT_FALSE(w.AnyLineHidden());
    EXPECT_EQ(w.GetHiddenCount(), 0);
}

} // namespace
