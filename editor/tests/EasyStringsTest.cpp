/*
 * Exercises the line store TEasyStrings through editing, change notices, token codes, parse marks,
 * folds, loading and saving, offsets and navigation marks, then runs SearchLines over such a
 * store. Each test builds its own store, often through Fill or SetText, and compares it with
 * written values or with a slow walk over the lines. Line numbers count from 0, columns from 1.
 * The random tests use constant seeds, so a failing step comes back when the same build runs
 * again. Steps inside a test build on one another: a call added in the middle shifts the counts
 * and positions expected further down.
 */
#include "editor/EasyStrings.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <algorithm>
#include <random>

using namespace editor;

namespace {

QStringList Lines(const TEasyStrings &s)
{
    return s.ToStringList();
}

// Joins the lines without a final break, so the store holds n lines and the text "line i" sits at
// index i. Tests that hide or delete lines count on that numbering.
void Fill(TEasyStrings &s, int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << QStringLiteral("line %1").arg(i);
    s.SetText(l.join(u'\n'));
}

TEST(EasyStrings, InsertDeleteBoundsAndAnnouncements)
{
    TEasyStrings s;
    int changes = 0, changings = 0;
    s.OnChange = [&](TEasyStrings *) { ++changes; };
    s.OnChanging = [&](TEasyStrings *) { ++changings; };
    s.Add("a");
    s.Insert(1, "c");  // at Count: appends
    s.Insert(3, "x");  // beyond Count: nothing
    // Both out-of-range inserts must stay silent too: with the two bad deletes below, seven of the
    // calls could announce, but only the three that change the text are counted.
    s.Insert(-1, "x"); // nothing
    s.Insert(1, "b");
    s.Delete(-1);
    s.Delete(3);
    EXPECT_EQ(Lines(s), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(changings, 3);
    // Reads outside the store give a default, an empty string or state 0, so callers need no range
    // check before them.
    EXPECT_EQ(s.Get(7), QString());
    EXPECT_EQ(s.GetState(-1), 0);

    // A bulk change announces once, and the range covers everything touched.
    s.BeginUpdate();
    // Inside an update -1 means that nothing has changed yet. Put(2) and Put(1) then widen the
    // range to 1..2, whatever their order.
    EXPECT_EQ(s.FirstChangedLine(), -1);
    s.Put(2, "C");
    s.Put(1, "B");
    EXPECT_EQ(s.FirstChangedLine(), 1);
    EXPECT_EQ(s.LastChangedLine(), 2);
    // An insert shifts the lines below it, so the range must run to the end of the text. INT_MAX
    // says so without depending on the line count.
    s.Insert(0, "z");
    EXPECT_EQ(s.FirstChangedLine(), 0);
    EXPECT_EQ(s.LastChangedLine(), INT_MAX);
    s.EndUpdate();
    EXPECT_EQ(changes, 4);
    // The grouped edits raise OnChange once, at EndUpdate, and OnChanging not at all, so its count
    // stays at 3.
    EXPECT_EQ(changings, 3);

    s.Clear();
    EXPECT_EQ(s.Count(), 0);
    s.Clear(); // already empty: nothing
    EXPECT_EQ(changes, 5);
}

TEST(EasyStrings, SetTextSplitsEveryBreakKind)
{
    TEasyStrings s;
    // CR LF counts as one break, and a lone CR or LF as one each. The two LFs after "c" therefore
    // leave one empty line between them, while the break after "d" ends that line and adds no
    // sixth one.
    s.SetText("a\r\nb\rc\n\nd\r\n");
    EXPECT_EQ(Lines(s), (QStringList{"a", "b", "c", "", "d"}));
    s.SetText("x");
    EXPECT_EQ(Lines(s), (QStringList{"x"}));
    s.SetText(QString());
    EXPECT_EQ(s.Count(), 0);
    // Editing one line of loaded text leaves the others where they were.
    s.SetText("one\ntwo\nthree");
    s.Put(1, "TWO");
    s.InsertStrings(1, {"1a", "1b"});
    // After the insert the lines are one, 1a, 1b, TWO, three, so index 3 is the line edited above
    // and "three" moves up into its place.
    s.DeleteLines(3, 1);
    EXPECT_EQ(Lines(s), (QStringList{"one", "1a", "1b", "three"}));
    EXPECT_EQ(s.LineView(3), u"three");
}

TEST(EasyStrings, TokenCodesAndStates)
{
    TEasyStrings s;
    s.SetText("abcd\nxy");
    EXPECT_EQ(s.GetData(0, 1), EasyNoCode);
    // Writes code 7 to two columns from column 2. The codes grow only as far as the write reaches,
    // 2 + 2 - 1 = 3 entries, and column 1, which was skipped, is filled with EasyNoCode.
    s.PutData(0, 2, 2, 7);
    EXPECT_EQ(s.GetStrData(0).size(), 3);
    EXPECT_EQ(s.GetData(0, 1), EasyNoCode);
    EXPECT_EQ(s.GetData(0, 2), 7);
    EXPECT_EQ(s.GetData(0, 3), 7);
    EXPECT_EQ(s.GetData(0, 4), EasyNoCode) << "past the end of the codes";
    s.PutData(1, 1, 0, 5);
    EXPECT_TRUE(s.GetStrData(1).isEmpty()) << "length 0 changes nothing";

    s.SetParsed(1, true);
    s.SetState(0, 11);
    s.SetSaveState(0, 12);
    s.SetSaveStateStack(0, {1, 2});
    EXPECT_EQ(s.GetState(0), 11);
    EXPECT_EQ(s.GetSaveState(0), 12);
    EXPECT_EQ(s.GetPrevState(1), 11) << "a line starts where the line before ends";
    EXPECT_FALSE(s.GetParsed(1)) << "a new start makes the next line's parse stale";
    EXPECT_EQ(s.GetSaveStateStack(0), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(s.GetSaveStateStack(5).empty());
}

// What FirstUnparsed must answer, found by looking at every line's mark.
int FirstUnparsedLineByLine(const TEasyStrings &S, int From, int To)
{
    To = std::min(To, S.Count() - 1);
    for (int i = std::max(From, 0); i <= To; ++i)
        if (!S.GetParsed(i))
            return i;
    // With no unparsed line the answer is one past the clamped range, but never less than From.
    // For 300 parsed lines, 0..350 gives 300, while 310..320 is clamped to an end of 299, scans
    // nothing and gives 310.
    return std::max(To + 1, From);
}

// The parse skips runs of parsed lines with one scan: it must find the same first unparsed
// line a line-by-line look finds, wherever the store's gap lies and however far the range
// reaches past its ends.
TEST(EasyStrings, FirstUnparsedIsTheFirstLineNotMarkedParsed)
{
    std::mt19937 rng(7);
    TEasyStrings s;
    for (int i = 0; i < 300; ++i)
        s.Add(QString::number(i));
    // Lines put in and taken out in the middle move the gap there.
    for (int k = 0; k < 40; ++k) {
        // Each insert is paired with a delete, so the store keeps its 300 lines while the place of
        // the edit jumps about.
        s.Insert(int(rng() % unsigned(s.Count())), QStringLiteral("new"));
        s.Delete(int(rng() % unsigned(s.Count())));
    }
    // About one line in eight stays unparsed, which leaves parsed runs of many different lengths.
    for (int i = 0; i < s.Count(); ++i)
        s.SetParsed(i, rng() % 8 != 0);
    const auto slow = [&](int From, int To) { return FirstUnparsedLineByLine(s, From, To); };
    for (int k = 0; k < 2000; ++k) {
        // From lies in -20..319 and To between 10 below it and 109 above it, so reversed ranges
        // and ranges off either end of the 300 lines turn up as well.
        const int from = int(rng() % 340) - 20, to = from + int(rng() % 120) - 10;
        ASSERT_EQ(s.FirstUnparsed(from, to), slow(from, to)) << from << ".." << to;
    }
    for (int i = 0; i < s.Count(); ++i)
        s.SetParsed(i, true);
    EXPECT_EQ(s.FirstUnparsed(0, s.Count() - 1), s.Count()) << "all parsed";
    EXPECT_EQ(s.FirstUnparsed(0, s.Count() + 50), s.Count()) << "a range past the end";
}

// The store remembers runs of lines it found parsed: every edit that moves lines or clears
// a mark must leave that memory true, or the parse would skip a line it must parse.
TEST(EasyStrings, FirstUnparsedStaysTrueThroughEditsAndMarks)
{
    std::mt19937 rng(11);
    TEasyStrings s;
    for (int i = 0; i < 400; ++i)
        s.Add(QString::number(i));
    const auto slow = [&](int From, int To) { return FirstUnparsedLineByLine(s, From, To); };
    // The lower bound of 1 avoids a modulo by zero on an empty store, where the answer is then
    // index 0.
    const auto any = [&] { return int(rng() % unsigned(std::max(s.Count(), 1))); };
    // Holds at most one block cut out of the store. Case 5 takes a block when none is held and
    // otherwise puts the held one back, usually at another place.
    std::shared_ptr<TEasyLineBlock> taken;
    for (int k = 0; k < 20000; ++k) {
        switch (rng() % 12) {
        case 0: s.Insert(int(rng() % unsigned(s.Count() + 1)), QStringLiteral("new")); break;
        case 1: s.InsertStrings(int(rng() % unsigned(s.Count() + 1)), {QStringLiteral("x"), QStringLiteral("y")}); break;
        // Deleting and taking stop at 50 lines or fewer, so the store cannot run empty and the
        // queries keep something to find.
        case 2: if (s.Count() > 50) s.DeleteLines(any(), 1 + int(rng() % 5)); break;
        case 3: s.Exchange(any(), any()); break;
        case 4: { const int a = any(); s.ClearParsed(a, a + int(rng() % 30)); break; }
        case 5:
            if (!taken && s.Count() > 50)
                taken = s.TakeLines(any(), 1 + int(rng() % 4));
            else if (taken) {
                s.PutLines(int(rng() % unsigned(s.Count() + 1)), taken);
                taken.reset();
            }
            break;
        case 6: s.SetParsed(any(), false); break;
        default: {
            // Mostly what the parse does: mark a stretch parsed, then look far ahead.
            const int a = any();
            for (int i = a, n = int(rng() % 200); i < std::min(a + n, s.Count()); ++i)
                s.SetParsed(i, true);
            break;
        }
        }
        const int from = int(rng() % unsigned(s.Count() + 40)) - 20;
        // Three times in four the query runs past the last line, as a long look ahead does;
        // otherwise it covers a short stretch.
        const int to = rng() % 4 ? s.Count() + 5 : from + int(rng() % 120);
        ASSERT_EQ(s.FirstUnparsed(from, to), slow(from, to)) << "step " << k << ": " << from << ".." << to;
        // A second query with no edit in between starts elsewhere, so it is answered with whatever
        // the first one left in the store's memory.
        const int again = int(rng() % unsigned(s.Count() + 1));
        ASSERT_EQ(s.FirstUnparsed(again, s.Count()), slow(again, s.Count())) << "step " << k;
    }
    s.Clear();
    s.SetText(QStringLiteral("a\nb\nc"));
    EXPECT_EQ(s.FirstUnparsed(0, 2), 0) << "lines that replace the text are not parsed";
}

TEST(EasyStrings, ExchangeMovesTextButNotStatesOrFolds)
{
    TEasyStrings s;
    s.SetText("a\nb");
    int tag = 0;
    s.PutObject(0, &tag);
    s.PutData(0, 1, 1, 3);
    s.SetState(0, 9);
    s.SetCollapsed(0, true);
    s.SetAttribute(0, 4);
    s.SetLineReadOnly(0, true);
    s.Exchange(0, 1);
    EXPECT_EQ(Lines(s), (QStringList{"b", "a"}));
    EXPECT_EQ(s.GetObject(1), &tag);
    EXPECT_EQ(s.GetData(1, 1), 3);
    EXPECT_EQ(s.GetState(0), 9);
    EXPECT_TRUE(s.GetCollapsed(0));
    EXPECT_EQ(s.GetAttribute(0), 4);
    EXPECT_TRUE(s.GetLineReadOnly(0));
    // The two exchanged lines are reported as changed, starting from the lower index.
    EXPECT_EQ(s.FirstChangedLine(), 0);
}

TEST(EasyStrings, OnGetFiltersReadsAndStores)
{
    TEasyStrings s;
    std::vector<bool> calls;
    // The flag tells the two uses apart: true comes when text goes in and expands tabs, false when
    // Get hands text out and changes only the returned copy. GetStr makes no call, so two calls
    // are recorded in all.
    s.OnGet = [&](TEasyStrings *, QString &t, bool changeTabs) {
        calls.push_back(changeTabs);
        if (changeTabs)
            t.replace(u'\t', QStringLiteral("  "));
        else
            t = t.toUpper();
    };
    s.Add("a\tb");
    EXPECT_EQ(s.GetStr(0), "a  b");
    EXPECT_EQ(s.Get(0), "A  B");
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

// Outer fold at line 1 holding 2..5; inner fold at line 3 holding 4.
void MakeFolds(TEasyStrings &s)
{
    Fill(s, 8);
    s.SetHideLines(true);
    s.SetExpanded(1, true);
    s.SetExpanded(3, true);
    const int level[] = {0, 0, 1, 1, 2, 1, 0, 0};
    for (int i = 2; i <= 5; ++i) {
        s.SetHiddenLevel(i, level[i]);
        s.SetVisible(i, false);
    }
}

std::vector<int> Invisible(const TEasyStrings &s)
{
    return s.InVisibleLines().Data();
}

TEST(EasyStrings, FoldsCollapseAndExpandRecursively)
{
    TEasyStrings s;
    MakeFolds(s);
    // Hiding lines below an open fold start only marks them.
    EXPECT_FALSE(s.GetVisible(2));
    // GetVisible reads the line's own mark, GetLineVisible whether the line is really shown. The
    // two differ until a fold start above is collapsed.
    EXPECT_TRUE(s.GetLineVisible(2));
    EXPECT_TRUE(Invisible(s).empty());

    s.SetCollapsed(3, true);
    EXPECT_EQ(Invisible(s), (std::vector<int>{4}));
    s.SetCollapsed(1, true);
    EXPECT_EQ(Invisible(s), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(s.VisibleCount(), 4);
    // The outer fold opens; the inner one stays closed.
    s.SetExpanded(1, true);
    EXPECT_EQ(Invisible(s), (std::vector<int>{4}));
    s.SetExpanded(3, true);
    EXPECT_TRUE(Invisible(s).empty());

    s.SetCollapsed(1, true);
    s.ExpandEnclosingFold(4);
    EXPECT_TRUE(s.GetExpanded(1));

    // Out-of-range writes are ignored.
#ifdef QT_NO_DEBUG
    s.SetLineVisible(-1, false);
    s.SetLineVisible(99, false);
    // The count and the list must still agree, so an ignored write may not leave a trace in
    // either.
    EXPECT_EQ(s.InvisibleCount(), int(Invisible(s).size()));
#endif
}

TEST(EasyStrings, HiddenLinesShiftWithEdits)
{
    TEasyStrings s;
    Fill(s, 10);
    s.SetHideLines(true);
    s.SetLineVisible(2, false);
    s.SetLineVisible(3, false);
    s.Insert(0, "new");
    EXPECT_EQ(Invisible(s), (std::vector<int>{3, 4}));
    s.Delete(0);
    EXPECT_EQ(Invisible(s), (std::vector<int>{2, 3}));
    // Removes a line that is itself hidden. Its entry goes, and the other hidden line moves from 3
    // to 2.
    s.Delete(2);
    EXPECT_EQ(Invisible(s), (std::vector<int>{2}));
    s.SetHideLines(false);
    EXPECT_EQ(s.InvisibleCount(), 0);
    s.SetHideLines(true);
    EXPECT_EQ(Invisible(s), (std::vector<int>{2})) << "rebuilt from the line flags";
}

TEST(EasyStrings, LineRowMapping)
{
    TEasyStrings s;
    Fill(s, 10);
    EXPECT_EQ(s.RealLineToVisibleLine(5), 5);
    s.SetHideLines(true);
    s.SetLineVisible(2, false);
    s.SetLineVisible(3, false);
    struct {
        int line, row;
    } toRow[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {9, 7}};
    for (auto c : toRow)
        EXPECT_EQ(s.RealLineToVisibleLine(c.line), c.row) << "line " << c.line;
    struct {
        int row, line;
    } toLine[] = {{0, 0}, {1, 1}, {2, 4}, {3, 5}, {7, 9}};
    for (auto c : toLine)
        EXPECT_EQ(s.VisibleLineToRealLine(c.row), c.line) << "row " << c.row;
}

TEST(EasyStrings, TextAsStringAndStreams)
{
    TEasyStrings s;
    EXPECT_EQ(s.GetTextAsStr(), QString());
    s.SetText("a\nb");
    s.SetLineBreak(TEasyLineBreak::lbLF);
    // Each line gets a break, the last one too, so text loaded without a final break comes back
    // with one.
    EXPECT_EQ(s.GetTextAsStr(), "a\nb\n");
    s.SetLineBreak(TEasyLineBreak::lbCRLF);
    EXPECT_EQ(s.GetTextAsStr(), "a\r\nb\r\n");

    // The flag stands for UTF-16 only; UTF-8 with a byte order mark leaves it false. The last case
    // has no mark and must be recognized by its zero bytes. The explicit lengths are needed
    // because a plain C string would end at the first zero.
    struct {
        QByteArray bytes;
        QStringList lines;
        bool unicode;
    } cases[] = {
        // Not UTF-8: the legacy code page, not replacement characters.
        {QByteArray("caf\xE9\n\x80"),
         {QString::fromUtf8("caf\xC3\xA9"), QString(QChar(0x20AC))},
         false},
        {QByteArray("\xEF\xBB\xBFx\r\ny\xC3\xA9"), {"x", QString::fromUtf8("y\xC3\xA9")}, false},
        {QByteArray("\xFF\xFEh\0i\0\n\0", 8), {"hi"}, true},
        {QByteArray("\xFE\xFF\0h\0i", 6), {"hi"}, true},
        {QByteArray("a\0b\0\r\0\n\0c\0", 10), {"ab", "c"}, true},
    };
    for (auto &c : cases) {
        QBuffer buf(&c.bytes);
        buf.open(QIODevice::ReadOnly);
        s.LoadFromStream(&buf);
        EXPECT_EQ(Lines(s), c.lines);
        EXPECT_EQ(s.LoadSaveAsUnicode(), c.unicode);
    }
    // Saves what the last case loaded, so that case must stay a UTF-16 one. The output is
    // little-endian with a mark, although the input had none: 2 bytes for the mark, 6 for the
    // three letters and 8 for two CR LF breaks make 16.
    QByteArray out;
    QBuffer ob(&out);
    ob.open(QIODevice::WriteOnly);
    s.SaveToStream(&ob);
    EXPECT_EQ(out, QByteArray("\xFF\xFE"
                              "a\0b\0\r\0\n\0c\0\r\0\n\0",
                              16));
}

TEST(EasyStrings, LoadAcrossBlockBoundaries)
{
    // The block size is shared by all stores, so the old value is put back before the result is
    // checked.
    const qint64 saved = TEasyStrings::LoadBlockSize;
    TEasyStrings::LoadBlockSize = 3;
    // Every split point, including one between CR and LF.
    QByteArray text("ab\r\ncd\re\n\nfgh\r\n");
    TEasyStrings s;
    // Blocks of three bytes cut the text after "ab" CR, after LF "cd" and between the two LFs. A
    // CR at the end of a block may not be settled until the next byte is seen, or its LF would add
    // an empty line after "ab".
    QBuffer buf(&text);
    buf.open(QIODevice::ReadOnly);
    s.LoadFromStream(&buf);
    TEasyStrings::LoadBlockSize = saved;
    EXPECT_EQ(Lines(s), (QStringList{"ab", "cd", "e", "", "fgh"}));
}

// The offset index against a walk over every line, through every kind of edit, on a
// store of several index blocks.
TEST(EasyStrings, LinearOffsetsFollowEveryEdit)
{
    TEasyStrings s;
    Fill(s, 20000);
    std::mt19937 rnd(79);
    const auto pick = [&](int n) { return n > 0 ? int(rnd() % unsigned(n)) : 0; };
    // Rebuilds the line starts by a full walk and compares six random lookups with them. An ASSERT
    // that fails here leaves only this lambda, so the test goes on, and the step name in the trace
    // tells which stage failed.
    const auto check = [&](const char *Step) {
        SCOPED_TRACE(Step);
        std::vector<qint64> starts{0};
        for (int i = 0; i < s.Count(); ++i)
            starts.push_back(starts.back() + s.LineLength(i) + 2);
        // The walk counts two positions for each line's break, which CharCount leaves out.
        ASSERT_EQ(s.CharCount(), starts.back() - 2 * qint64(s.Count()));
        for (int k = 0; k < 6; ++k) {
            const int line = pick(s.Count() + 1);
            ASSERT_EQ(s.LineOffset(line), starts[size_t(line)]) << line;
            // Adds 0 to 2, which lands on the start, inside the line, on its break or, after an
            // empty line, on the start of the next one.
            const qint64 offset = starts[size_t(line)] + (k % 3);
            qint64 start = -1;
            const int found = s.LineAtOffset(offset, start);
            const auto at = std::upper_bound(starts.begin(), starts.end(), offset) - 1;
            const int expected = std::min(int(at - starts.begin()), s.Count());
            ASSERT_EQ(found, expected) << offset;
            ASSERT_EQ(start, starts[size_t(expected)]);
        }
    };
    check("loaded");
    std::vector<std::shared_ptr<TEasyLineBlock>> taken;
    for (int step = 0; step < 300; ++step) {
        const int at = pick(s.Count());
        switch (step % 8) {
        case 0:
            s.Put(at, QString(pick(90), u'p'));
            break;
        case 1:
            s.ReplaceText(at, pick(5), pick(4), QStringLiteral("replaced"));
            break;
        case 2:
            s.Insert(at, QString(pick(70), u'i'));
            break;
        case 3:
            s.InsertStrings(at, {QStringLiteral("one"), QString(), QString(300, u'x')});
            break;
        case 4:
            s.DeleteLines(at, 1 + pick(5000));
            break;
        case 5:
            taken.push_back(s.TakeLines(at, 1 + pick(3000)));
            break;
        case 6:
            if (!taken.empty()) {
                s.PutLines(pick(s.Count() + 1), taken.back());
                taken.pop_back();
            }
            break;
        default:
            s.Exchange(at, pick(s.Count()));
            break;
        }
        check("edited");
        // Deleting and taking can remove thousands of lines in one step. The refill keeps the
        // store large enough to span several index blocks, and the next step's check covers it.
        if (s.Count() < 5000)
            s.InsertStrings(s.Count(), QStringList(9000, QStringLiteral("refill")));
    }
    s.Clear();
    check("cleared");
    s.SetText(QStringLiteral("a\r\nbb\rccc\n"));
    check("set");
    // A lone CR counts two positions just as CR LF does: (1 + 2) + (2 + 2) = 7.
    EXPECT_EQ(s.LineOffset(2), 7);
}

TEST(EasyStrings, NavigateBackMarks)
{
    TEasyStrings s;
    Fill(s, 200);
    uint32_t given = 100;
    // The handler replaces the number through the reference. It counts up before it assigns, so
    // the five marks get 101 to 105.
    s.OnNavMarkAdded = [&](void *, uint32_t &idx) { idx = ++given; };
    for (int line : {0, 20, 40, 60, 80})
        s.PlaceNavigateBackMark(line, 3, QPoint(0, 1000), false);
    // A reference to the live list, so the counts below follow each later call, resets included.
    auto &marks = s.NavigateBackLines();
    EXPECT_EQ(marks.Count(), 5);
    EXPECT_EQ(marks.Items(4).IDx, 105u) << "numbers come from the handler";
    s.PlaceNavigateBackMark(100, 0, QPoint(0, 0), false);
    EXPECT_EQ(marks.Count(), 6 - 1) << "a sixth mark drops the oldest";
    EXPECT_EQ(marks.FindByLine(0), -1);
    s.PlaceNavigateBackMark(105, 0, QPoint(0, 100), false); // within 10 lines
    s.PlaceNavigateBackMark(40, 0, QPoint(0, 1000), true);  // line already marked
    EXPECT_EQ(marks.Count(), 5);

    // Walk back from the newest (line 100) to the oldest, then wrap to the newest.
    int line = 0, ch = 0;
    std::vector<int> walk;
    for (int k = 0; k < 5; ++k) {
        s.NavigateBack(true, line, ch);
        walk.push_back(line);
    }
    EXPECT_EQ(walk, (std::vector<int>{80, 60, 40, 20, 100}));
    // Passing false walks the other way. The walk above ended on the newest mark, 100, so one step
    // wraps round to the oldest, 20.
    s.NavigateBack(false, line, ch);
    EXPECT_EQ(line, 20);

    // Deleting the line above a mark moves it up; marks that meet merge.
    s.Delete(19);
    EXPECT_EQ(marks.Items(0).Line, 19);
    s.Insert(0, "top");
    EXPECT_EQ(marks.Items(0).Line, 20);
    s.ResetNavigateBackMarks();
    s.PlaceNavigateBackMark(49, 0, QPoint(0, 1000), true);
    s.PlaceNavigateBackMark(50, 0, QPoint(0, 1000), true);
    s.Delete(50);
    ASSERT_EQ(marks.Count(), 1);
    EXPECT_EQ(marks.Items(0).Line, 49);

    // Edits mark their line once.
    s.ResetNavigateBackMarks();
    s.PutNavigateBackMark(7);
    s.PutNavigateBackMark(7);
    s.PutNavigateBackMark(-1);
    EXPECT_EQ(marks.Count(), 1);
    EXPECT_EQ(marks.Items(0).Char, 1);
    s.ResetNavigateBackMarks();
    // With no marks left both results are set to -1, so a caller must test for that before it
    // moves the caret.
    s.NavigateBack(true, line, ch);
    EXPECT_EQ(line, -1);
    EXPECT_EQ(ch, -1);
}

TEST(SearchLines, Cases)
{
    TEasyStrings s;
    const TCharSet delims = DelimiterChars + BlankChars;
    // Points hold the column in x and the line in y. Without soForward the search runs backwards,
    // and without soCaseSensitive "ab" finds "AB". Starting at column 3 of "xab" is already past
    // the match at 2, so the next line answers. With soWholeWord "abc ab" skips column 1 and gives
    // 5. A single blank is not found in "a   ", where only trailing blanks could match.
    struct Case {
        const char *text;
        QStringList lines;
        uint8_t options;
        QPoint start;
        bool found;
        QPoint at;
    } cases[] = {
        {"ab", {"xab", "ab"}, soForward, {1, 0}, true, {2, 0}},
        {"ab", {"xab", "ab"}, soForward, {3, 0}, true, {1, 1}},
        {"ab", {"abc ab"}, soForward | soWholeWord, {1, 0}, true, {5, 0}},
        {"ab", {"abc abd"}, soForward | soWholeWord, {1, 0}, false, {}},
        {"ab", {"AB"}, soForward, {1, 0}, true, {1, 0}},
        {"ab", {"AB"}, soForward | soCaseSensitive, {1, 0}, false, {}},
        {" ", {"a   "}, soForward, {1, 0}, false, {}},
        {"ab", {"ab", "x"}, 0, {1, 1}, true, {1, 0}},
        {"ab", {"ab ab", "x"}, 0, {0, 1}, true, {4, 0}},
        {"ab", {"ab abc"}, soWholeWord, {6, 0}, true, {1, 0}},
    };
    for (const Case &c : cases) {
        s.SetText(c.lines.join(u'\n'));
        int len = 0;
        // The point is both the start of the search and its result, so it works on a copy and the
        // table keeps its start.
        QPoint pt = c.start;
        const bool found =
            SearchLines(QString::fromLatin1(c.text), s, c.options, nullptr, len, pt, delims);
        EXPECT_EQ(found, c.found) << c.text << " in " << c.lines.join('|').toStdString();
        if (found && c.found) {
            EXPECT_EQ(pt, c.at) << c.text << " in " << c.lines.join('|').toStdString();
            EXPECT_EQ(len, int(strlen(c.text)));
        }
    }
    QPoint pt(3, 0);
    int len = 9;
    // An empty search text finds nothing and must leave the caller's position alone.
    EXPECT_FALSE(SearchLines(QString(), s, soForward, nullptr, len, pt, delims));
    EXPECT_EQ(pt, QPoint(3, 0));
}

TEST(SearchLines, PatternMatchFunctionMatchesEmptyLines)
{
    TEasyStrings s;
    s.SetText("abc\n\nxyz");
    int calls = 0;
    // A stand-in for a pattern: matches a line that is empty.
    TEasyMatchFunc emptyLine = [&](const QString &line, QPoint &pt, bool, int &len) {
        ++calls;
        if (!line.isEmpty())
            return false;
        // The function reports only column and length; the line in the result comes from
        // SearchLines. Column 1 is valid even on an empty line, and a match of length 0 still
        // counts as found.
        pt.setX(1);
        len = 0;
        return true;
    };
    QPoint pt(1, 0);
    int len = 0;
    EXPECT_TRUE(SearchLines("^$", s, soForward, emptyLine, len, pt, DelimiterChars));
    EXPECT_EQ(pt, QPoint(1, 1));
    // The backward search starts on the last line and has to reach the same empty line from below.
    pt = QPoint(3, 2);
    EXPECT_TRUE(SearchLines("^$", s, 0, emptyLine, len, pt, DelimiterChars));
    EXPECT_EQ(pt, QPoint(1, 1));
}

} // namespace
