/*
 * Exercises the sorted, record, notifier and string lists and the text helpers through their
 * public calls. Each test builds its own objects, so the tests share no changing state; inside a
 * test, later checks rely on the entries, counts and modes that earlier steps left. The expected
 * values spell out the contracts: list indexes count from 0, string positions count from 1 with 0
 * for not found, and a bad list index throws EEasyListError.
 */
#include "editor/EasyClasses.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <climits>

using namespace editor;

namespace {

// Orders by the value, never by subtraction, so extreme values stay in order.
struct IntList : TEasySortedList<int> {};

TEST(EasySortedList, AddKeepsOrderAndHonoursDuplicates)
{
    IntList l;
    // The extremes are in the input because 5 - INT_MIN does not fit an int, so a comparison by
    // subtraction could misplace them.
    for (int v : {5, INT_MIN, 3, INT_MAX, -7, 3})
        l.Add(v);
    // dupIgnore: the second 3 returned the existing index and was not inserted.
    ASSERT_EQ(l.Count(), 5);
    EXPECT_EQ(l.Data(), (std::vector<int>{INT_MIN, -7, 3, 5, INT_MAX}));
    EXPECT_EQ(l.Add(3), 2);
    EXPECT_EQ(l.Count(), 5);

    l.SetDuplicates(TDuplicates::dupError);
    try {
        l.Add(5);
        FAIL() << "duplicate accepted";
    } catch (const EEasyError &e) {
        EXPECT_EQ(e.Message(), "String list does not allow duplicates");
    }
    // The refused duplicate must leave the list as it was, with no half-done insert.
    EXPECT_EQ(l.Count(), 5);

    l.SetDuplicates(TDuplicates::dupAccept);
    l.Add(3);
    int idx = -1;
    ASSERT_TRUE(l.Find(3, idx));
    EXPECT_EQ(idx, 2) << "dupAccept finds the first of equal entries";
    EXPECT_EQ(l.Count(), 6);
}

TEST(EasySortedList, FindGivesInsertionPointAndNearest)
{
    IntList l;
    for (int v : {10, 20, 30, 40})
        l.Add(v);
    // A miss still sets the index, to where the value would go: 25 belongs between 20 (index 1)
    // and 30 (index 2), and 99 after the last entry, at Count.
    int idx = -1;
    EXPECT_FALSE(l.Find(25, idx));
    EXPECT_EQ(idx, 2);
    EXPECT_FALSE(l.Find(99, idx));
    EXPECT_EQ(idx, 4);
    EXPECT_TRUE(l.Find(40, idx));
    EXPECT_EQ(idx, 3);
    // The cached hit answers again without a search.
    EXPECT_TRUE(l.Find(40, idx));
    EXPECT_EQ(idx, 3);

    EXPECT_FALSE(l.FindNearest(25, idx));
    EXPECT_EQ(idx, 1);
    EXPECT_TRUE(l.FindNearest(30, idx));
    EXPECT_EQ(idx, 2);
    EXPECT_FALSE(l.FindNearest(99, idx));
    EXPECT_EQ(idx, 2) << "everything smaller: Count - 2";
    // idx still holds 2 from the call above, so the 0 shows that FindNearest sets it for an empty
    // list too.
    IntList empty;
    EXPECT_FALSE(empty.FindNearest(1, idx));
    EXPECT_EQ(idx, 0);
}

TEST(EasySortedList, DeleteRangeAndRemove)
{
    IntList l;
    for (int v : {1, 2, 3, 4, 5})
        l.Add(v);
    l.DeleteRange(1, 0);
    EXPECT_EQ(l.Count(), 5);
    // The arguments are a start index and a number of entries: 4 + 2 = 6 runs past the five
    // entries. The range is refused as a whole, index 4 included, as the unchanged count below
    // shows.
    EXPECT_THROW(l.DeleteRange(4, 2), EEasyListError);
    try {
        l.DeleteRange(-1, 1);
    } catch (const EEasyListError &e) {
        EXPECT_EQ(e.Message(), "List Index out of bounds Index: -1");
    }
    EXPECT_EQ(l.Count(), 5);
    l.DeleteRange(1, 2);
    EXPECT_EQ(l.Data(), (std::vector<int>{1, 4, 5}));
    EXPECT_EQ(l.Remove(4), 1);
    EXPECT_EQ(l.Remove(4), -1);
    EXPECT_EQ(l.Data(), (std::vector<int>{1, 5}));
}

TEST(EasySortedList, UnsortedAppendsAndSortingLater)
{
    IntList l;
    l.SetSorted(false);
    for (int v : {3, 1, 2})
        l.Add(v);
    l.Insert(0, 9);
    EXPECT_EQ(l.Data(), (std::vector<int>{9, 3, 1, 2}));
    EXPECT_EQ(l.IndexOf(1), 2);
    // Turning sorting on has to order the entries already present, not just those added
    // afterwards.
    l.SetSorted(true);
    EXPECT_EQ(l.Data(), (std::vector<int>{1, 2, 3, 9}));
}

struct Rec {
    int a;
    char b;
};

TEST(EasyRecordList, GrowsInSteps)
{
    TEasyRecordList<Rec> l;
    std::vector<int> caps;
    int last = -1;
    for (int i = 0; i < 95; ++i) {
        Rec r{i, char(i)};
        EXPECT_EQ(l.Add(&r), i);
        if (l.Capacity() != last)
            caps.push_back(last = l.Capacity());
    }
    // The capacity grows by 4 up to 12, then by 16 up to 76, then by 19, a quarter of 76, to 95.
    // The 95 records fill it exactly, so the null record added next needs another step.
    EXPECT_EQ(caps, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95}));
    EXPECT_EQ(l.Get(94)->a, 94);
    l.Add(nullptr);
    EXPECT_EQ(l.Get(95)->a, 0) << "null data zero-fills";
}

TEST(EasyRecordList, IndexChecksAndStackUse)
{
    TEasyRecordList<Rec> l;
    Rec r{1, 'x'};
    l.Add(r);
    l.Add(Rec{2, 'y'});
    EXPECT_NE(l.Get(2), nullptr) << "Count itself is the next free slot";
    EXPECT_THROW(l.Get(3), EEasyListError);
    EXPECT_THROW(l.Get(-1), EEasyListError);
    EXPECT_THROW(l.Delete(-1), EEasyListError);
    EXPECT_THROW(l.SetCount(-1), EEasyListError);
    // SetCount moves the count within the current capacity and does not grow the block.
    EXPECT_THROW(l.SetCount(l.Capacity() + 1), EEasyListError);
    // Pop as a stack does.
    EXPECT_EQ(l.Get(l.Count() - 1)->a, 2);
    l.SetCount(l.Count() - 1);
    EXPECT_EQ(l.Count(), 1);
    l.Add(Rec{3, 'z'});
    l.Delete(0);
    EXPECT_EQ(l.Get(0)->a, 3);
    // Shrinking the capacity never leaves records outside the block.
    l.SetCapacity(0);
    EXPECT_EQ(l.Count(), 0);
    l.Clear();
    EXPECT_EQ(l.Capacity(), 0);
}

// Logs the notifications it gets and, when unregisterOnRemove is set, takes itself off the list
// from inside Notification, while the list is still going through its receivers.
struct Receiver : TEasyComponent {
    std::vector<std::pair<void *, int>> calls;
    int removes = 0;
    TEasyNotifierList *list = nullptr;
    bool unregisterOnRemove = false;
    void OnChange(void *Sender, int32_t Param) { calls.emplace_back(Sender, Param); }
    void Other(void *, int32_t) {}
    void Notification(void *, TOperation op) override
    {
        if (op == TOperation::opRemove) {
            ++removes;
            if (unregisterOnRemove && list)
                list->DeleteItem(MakeNotifyEvent(this, &Receiver::OnChange));
        }
    }
};

TEST(EasyNotifierList, RegistersOncePerMethodAndMovesToEnd)
{
    TEasyNotifierList n;
    Receiver a, b;
    n.AddItem(MakeNotifyEvent(&a, &Receiver::OnChange));
    n.AddItem(MakeNotifyEvent(&b, &Receiver::OnChange));
    n.AddItem(MakeNotifyEvent(&a, &Receiver::Other));
    // Registering the same object and method again adds no entry but moves the old one to the end,
    // giving b.OnChange, a.Other, a.OnChange. Other on the same object counts as a separate entry.
    // The single notification below therefore reaches a.OnChange once.
    n.AddItem(MakeNotifyEvent(&a, &Receiver::OnChange));
    ASSERT_EQ(n.Count(), 3);
    EXPECT_EQ(n.Items(2).Receiver, &a);
    int sender = 0;
    n.SendNotification(&sender, 42);
    ASSERT_EQ(a.calls.size(), 1u);
    EXPECT_EQ(a.calls[0], std::make_pair(static_cast<void *>(&sender), 42));
    n.DeleteItem(MakeNotifyEvent(&a, &Receiver::OnChange));
    n.DeleteItem(MakeNotifyEvent(&a, &Receiver::OnChange));
    EXPECT_EQ(n.Count(), 2);
}

TEST(EasyNotifierList, BeforeDestroyReachesEveryReceiverWhenOneLeaves)
{
    TEasyNotifierList n;
    Receiver r[4];
    for (auto &x : r) {
        x.list = &n;
        n.AddItem(MakeNotifyEvent(&x, &Receiver::OnChange));
    }
    // When r[2] leaves during the walk, r[3] slides into its slot, and a plain forward walk would
    // skip it and leave its removes at 0. r[0] and r[1] stay registered, hence the final count of
    // 2.
    r[2].unregisterOnRemove = true;
    r[3].unregisterOnRemove = true;
    n.BeforeDestroy(nullptr);
    for (auto &x : r)
        EXPECT_EQ(x.removes, 1);
    EXPECT_EQ(n.Count(), 2);
}

TEST(FastStringList, WordBoundaryLookups)
{
    TFastStringList l(false);
    l.SetUseSpaces(true);
    for (const char *k : {"end select", "end", "end if"})
        l.Add(QString::fromLatin1(k));
    ASSERT_EQ(l.Strings(0), "end");

    // The entries sort as "end" 0, "end if" 1, "end select" 2. FindEx is given the length of the
    // first word, 3, yet looks further: "end if x" hits index 1, and FindLastEx stretches the
    // length to 6. For "end i" the longer entry does not match, so "end" stays with length 3.
    struct Case {
        const char *text;
        int len;
        bool hit;
        int index;
        int lastIndex;
        int lastLen;
    } cases[] = {
        {"end if x", 3, true, 1, 1, 6},
        {"END SELECT;", 3, true, 2, 2, 10},
        // The search steers past "end" here; the caller starts FindLastEx itself.
        {"end iffy", 3, false, -1, -1, -1},
        {"endx", 3, false, -1, -1, -1},
        // The last character of the text still closes the word.
        {"end if", 3, true, 1, 1, 6},
        {"end i", 3, true, 0, 0, 3},
    };
    for (const Case &c : cases) {
        const QString t = QString::fromLatin1(c.text);
        int idx = -1;
        EXPECT_EQ(l.FindEx(t.constData(), c.len, idx), c.hit) << c.text;
        if (!c.hit)
            continue;
        EXPECT_EQ(idx, c.index) << c.text;
        int len = c.len;
        l.FindLastEx(t.constData(), idx, len);
        EXPECT_EQ(idx, c.lastIndex) << c.text;
        EXPECT_EQ(len, c.lastLen) << c.text;
    }
    // Starts FindLastEx on "end" directly. "end if" matches the next characters, but the second f
    // continues the word, so index and length must stay unchanged.
    int idx = 0, len = 3;
    const QString iffy = QStringLiteral("end iffy");
    l.FindLastEx(iffy.constData(), idx, len);
    EXPECT_EQ(idx, 0);
    EXPECT_EQ(len, 3);
}

TEST(FastStringList, CaseModesAndSortAgreeWithLookup)
{
    TFastStringList l(false);
    for (const char *k : {"_x", "Beta", "alpha", "ALPHA", "gamma"})
        l.Add(QString::fromLatin1(k));
    EXPECT_EQ(l.Count(), 4) << "case-insensitive duplicates are ignored";
    for (const char *k : {"_x", "BETA", "Alpha", "gamma"}) {
        int i = -1;
        EXPECT_TRUE(l.Find(QString::fromLatin1(k), i)) << k;
    }
    // By code unit the order is Beta, _x, alpha, gamma, whereas ignoring case puts alpha before
    // Beta. The entries must be sorted anew along with the switch, or a lookup that relies on
    // their order would miss some.
    l.SetCaseSensitive(true);
    int i = -1;
    EXPECT_FALSE(l.Find(QStringLiteral("BETA"), i));
    EXPECT_TRUE(l.Find(QStringLiteral("Beta"), i));
    EXPECT_EQ(l.IndexOf(QStringLiteral("gamma")), l.Count() - 1);
}

TEST(EasyUtils, CompareLenFunctions)
{
    const QString abc = QStringLiteral("Abc"), buf = QStringLiteral("aBC");
    EXPECT_EQ(CompareTextLen(abc, buf.constData(), 3), 0);
    // The whole string is compared with the first len units of the buffer, so "Abc" is greater
    // than "aB" although the letters they share match.
    EXPECT_GT(CompareTextLen(abc, buf.constData(), 2), 0);
    EXPECT_LT(CompareTextLen(QStringLiteral("ab"), buf.constData(), 3), 0);
    EXPECT_NE(CompareStrLen(abc, buf.constData(), 3), 0);
    EXPECT_EQ(CompareStrLen(abc, abc.constData(), 3), 0);
    EXPECT_GT(CompareStrLen(abc, nullptr, 3), 0) << "null buffer counts as empty";
    // Units that agree only in their low byte are different characters.
    const QString a = QStringLiteral("A"), a2 = QString(QChar(0x0141));
    // 0x0141 has the low byte of A, and 0x4161 that of a, so a comparison cut down to 8 bits would
    // wrongly report both pairs as equal.
    EXPECT_NE(CompareTextLen(a, a2.constData(), 1), 0);
    EXPECT_NE(CompareTextLen(QString(QChar(0x4161)), a.constData(), 1), 0);
    // Non-ASCII letters fold too.
    const QString ae = QString(QChar(0xC4));
    EXPECT_EQ(CompareTextLen(QString(QChar(0xE4)), ae.constData(), 1), 0);
}

TEST(EasyUtils, StringRoutines)
{
    // The last argument is the 1-based start: b stands at 2 and 4, so a search from 3 gives 4, and
    // a start below 1 acts like 1.
    EXPECT_EQ(PosFrom(u"b", u"abcb", 3), 4);
    EXPECT_EQ(PosFrom(u"b", u"abcb", -5), 2);
    EXPECT_EQ(PosFrom(u"x", u"abcb", 1), 0);
    // Here the last argument is the rightmost position considered; 99 is simply cut to the text.
    EXPECT_EQ(LastPos(u"b", u"abcb", 3), 2);
    EXPECT_EQ(LastPos(u"cb", u"abcb", 99), 3);
    EXPECT_EQ(LastPos(u"zz", u"abcb", 99), 0);

    EXPECT_EQ(RemoveLineBreak("ab\r\n"), "ab");
    // At most two trailing break characters go, so one of the three stays.
    EXPECT_EQ(RemoveLineBreak("ab\n\n\n"), "ab\n");
    EXPECT_EQ(RemoveLineBreak("\r"), "");
    QString p = "ab";
    PadRightTo(p, 4);
    EXPECT_EQ(p, "ab  ");
    EXPECT_EQ(FirstNonBlank(u"  x"), 3);
    // Text with nothing but blanks gives its length plus one, 3 + 1 = 4.
    EXPECT_EQ(FirstNonBlank(u"   "), 4);
    EXPECT_EQ(DeleteChars("a-b_c", TCharSet::Of("-_")), "abc");
    EXPECT_EQ(TrimDelimiters("  (word)' "), "word");
    EXPECT_EQ(TrimDelimiters("(( ))"), "");
    EXPECT_EQ(TrimRightBlanks(QString("a\x01  ") + QChar(0)), QString("a\x01"));
    EXPECT_EQ(UnquoteStr("'ab\""), "ab");
    EXPECT_EQ(UnquoteStr("ab'"), "ab'");
    EXPECT_EQ(IncludeBackslash(""), "");
    EXPECT_EQ(IncludeBackslash("/tmp"), "/tmp/");
    EXPECT_EQ(IncludeBackslash("/tmp/"), "/tmp/");
}

TEST(EasyUtils, HyperLinks)
{
    // The mail-like entries fail for a second @, for a dot right after the @, or for having no dot
    // behind it. The upper-case scheme shows that case does not matter.
    struct {
        const char *s;
        bool link;
    } cases[] = {
        {"mailto:x", true}, {"a@b.c", true},    {"a@.bc", false},    {"a@b@c.d", false},
        {"a.b@c", false},   {"a@", false},      {"www.x.org", true}, {"HTTPS://x", true},
        {"file://x", true}, {"htt://x", false},
    };
    for (auto &c : cases)
        EXPECT_EQ(IsHyperLink(QString::fromLatin1(c.s)), c.link) << c.s;
}

TEST(EasyUtils, CharacterSets)
{
    EXPECT_TRUE(WordChars.Contains(u'-'));
    // 0x100 + 'a' shares its low byte with a, so the set must test the full 16-bit value.
    EXPECT_FALSE(WordChars.Contains(QChar(0x100 + 'a')));
    EXPECT_TRUE(BlankChars.Contains(u'\t'));
    EXPECT_FALSE(BlankChars.Contains(QChar(0)));
    EXPECT_TRUE(DelimiterChars.Contains(u'{'));
    for (char16_t c : {u'\'', u'_', u'`', u'~'})
        EXPECT_FALSE(DelimiterChars.Contains(c));
    EXPECT_TRUE(UrlChars.Contains(u'~'));
}

TEST(EasyUtils, UnicodeStreamDetection)
{
    // Also checks the stream position: a byte order mark is consumed, leaving 2, while a verdict
    // reached from the content must put the stream back at 0.
    auto check = [](const QByteArray &bytes, bool expected, qint64 posAfter) {
        QByteArray b = bytes;
        QBuffer buf(&b);
        buf.open(QIODevice::ReadOnly);
        uint16_t bo = 0;
        EXPECT_EQ(IsUnicodeStream(&buf, bo), expected);
        EXPECT_EQ(buf.pos(), posAfter);
    };
    check(QByteArray(), false, 0);
    // The length is passed because the bytes contain zeros, at which the plain constructor would
    // stop. The literal is split because a directly after \xFE would be read as another hex digit.
    check(QByteArray("\xFF\xFE"
                     "a\0",
                     4),
          true, 2);
    check(QByteArray("\xFE\xFF\0a", 4), true, 2);
    check(QByteArray("h\0e\0l\0l\0o\0", 10), true, 0);
    check(QByteArray("hello world"), false, 0);
}

} // namespace
