// A very long line read from a file (a minified sheet's one line) is kept as the file's
// bytes and the text typed into it, decoded a block at a time where read, with token codes
// kept a window at a time: whatever is read, typed or saved, in whatever order, the line
// must be exactly the loader's decoded line as edited, and the store must hold little of it
// beyond the file's bytes.

#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "editor/EasyLongLine.h"
#include "editor/EasyParserScripts.h"
#include "foundation/myunicode.h"
#include "testing/TestFolders.h"
#include "testing/TestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <random>
#include <thread>

using namespace editor;

namespace {

// Small limits, so that lines of some kilobytes are long ones of many blocks.
struct TLongLimits {
    int Units = TEasyStrings::LongLineUnits;
    int Windows = TEasyStrings::CodeWindowLineLength;
    int Defer = TCustomEasyEditSource::LongLineDeferLength;
    qsizetype Block = TEasyLongLine::BlockUnits;
    qsizetype Mark = TEasyLongLine::MarkStep;
    qint64 Budget = TEasyStrings::LazyResidentBytes;
    int Kept = TEasyStrings::CodeWindowsKept;
    TLongLimits(int LongUnits, qsizetype BlockUnits, qsizetype MarkStep, qint64 BudgetBytes)
    {
        TEasyStrings::LongLineUnits = LongUnits;
        TEasyStrings::CodeWindowLineLength = LongUnits;
        TCustomEasyEditSource::LongLineDeferLength = LongUnits;
        TEasyLongLine::BlockUnits = BlockUnits;
        TEasyLongLine::MarkStep = MarkStep;
        TEasyStrings::LazyResidentBytes = BudgetBytes;
        TEasyStrings::CodeWindowsKept = 8;
    }
    ~TLongLimits()
    {
        TEasyStrings::LongLineUnits = Units;
        TEasyStrings::CodeWindowLineLength = Windows;
        TCustomEasyEditSource::LongLineDeferLength = Defer;
        TEasyLongLine::BlockUnits = Block;
        TEasyLongLine::MarkStep = Mark;
        TEasyStrings::LazyResidentBytes = Budget;
        TEasyStrings::CodeWindowsKept = Kept;
    }
};

// The event loop's turns, where decoded blocks are given back.
void LongLineTurns(int Ms = 300)
{
    testing_support::waitUntil([] { return false; }, Ms);
}

struct TLongLineScripts {
    TLongLineScripts() { SetParserScriptsDir(testing_support::dataDir() + "/parsers"); }
    ~TLongLineScripts() { SetParserScriptsDir(QString()); }
};

// Rules run together, Count of them, with Extra in each.
QByteArray MinifiedRules(int Count, const QByteArray &Extra)
{
    QByteArray b;
    for (int i = 0; i < Count; ++i)
        b += ".r" + QByteArray::number(i) + "{color:#" + QByteArray::number(i % 4096, 16) +
             ";content:\"" + Extra + "\"}";
    return b;
}

struct TCase {
    const char *Name;
    QByteArray Bytes;
};

void PrintTo(const TCase &C, std::ostream *Os)
{
    *Os << C.Name;
}

std::vector<TCase> Cases()
{
    QByteArray latin1;
    for (int i = 0; i < 3000; ++i)
        latin1 += "p.caf\xE9{content:\"\xE0 la \xAB\xBB\"}";
    return {
        {"ascii_one_line", MinifiedRules(2000, "x")},
        {"utf8_one_line", MinifiedRules(2000, "\xC3\xA9\xE2\x9C\x93\xF0\x9F\x98\x80")},
        {"utf8_astral_only",
         QByteArray(20000, 'a') + QByteArray("\xF0\x9F\x98\x80").repeated(9000)},
        {"long_line_between_short_ones", "a{}\r\nb{}\r\n" + MinifiedRules(1500, "\xC3\xA9") +
                                             "\r\nc{}\n\n" + MinifiedRules(900, "y") + "\rlast"},
        {"tabs_in_the_line", MinifiedRules(800, "a\tb")},
        // Big enough for its charset not to be looked for: kept as the code page's bytes.
        {"latin1_one_line", latin1 + "\n"},
    };
}

// A file loaded both ways: decoded whole, and kept as its bytes where a line is long.
struct TBothLoads {
    TEasyStrings Eager, Lazy;
    bool Load(const QString &File)
    {
        QString text;
        const foundation::TEncoding *enc = nullptr;
        bool detected = false;
        if (!foundation::LoadDocumentTextEx(File, text, enc, detected))
            return false;
        Eager.SetText(text);
        return Lazy.LoadDocument(File, enc, detected);
    }
};

class LongLineStore : public ::testing::TestWithParam<TCase> {};

// Reads of spans and of whole lines, edits anywhere (as a splitting of a surrogate pair
// would make them too), the event loop giving blocks back between them, and the text
// written out both as pieces of text and as the file's bytes: always the decoded line.
TEST_P(LongLineStore, ReadsEditsAndWritesAreThoseOfTheDecodedText)
{
    const TCase c = GetParam();
    TLongLimits limits(5000, 512, 300, 16 << 10);
    QTemporaryDir dir;
    const QString file = testing_support::writeFile(dir.filePath("doc.css"), c.Bytes);
    TBothLoads loads;
    ASSERT_TRUE(loads.Load(file));
    TEasyStrings &eager = loads.Eager, &lazy = loads.Lazy;
    ASSERT_EQ(lazy.Count(), eager.Count());
    int longLines = 0;
    for (int i = 0; i < lazy.Count(); ++i) {
        longLines += lazy.IsLongLine(i) ? 1 : 0;
        ASSERT_EQ(lazy.LineLength(i), eager.LineLength(i)) << i;
        EXPECT_EQ(lazy.LineHasTab(i), eager.LineHasTab(i)) << i;
    }
    ASSERT_GT(longLines, 0);
    int line = 0;
    while (!lazy.IsLongLine(line))
        ++line;

    std::mt19937 rng(11);
    auto pick = [&](int n) { return int(rng() % unsigned(std::max(n, 1))); };
    const QString pieces[] = {QStringLiteral("a"), QStringLiteral("}{"), QString(),
                              QStringLiteral("\u00e9\t"), QStringLiteral("\U0001F600")};
    for (int step = 0; step < 400; ++step) {
        const int len = eager.LineLength(line);
        const int at = step % 5 == 0 ? len : pick(len + 1);
        switch (pick(6)) {
        case 0: {
            const int n = pick(3000);
            ASSERT_EQ(lazy.LineSpan(line, at, n), eager.LineSpan(line, at, n)) << step;
            break;
        }
        case 1: {
            const int del = pick(std::min(40, len - at + 1));
            const QString &ins = pieces[pick(int(std::size(pieces)))];
            lazy.ReplaceText(line, at, del, ins);
            eager.ReplaceText(line, at, del, ins);
            break;
        }
        case 2:
            if (step % 40 == 2) {
                ASSERT_EQ(lazy.LineView(line), eager.LineView(line)) << step;
            }
            break;
        case 3:
            LongLineTurns(step % 30 == 3 ? 120 : 0);
            break;
        default: {
            // A span through a window that is the whole line as its readers index it.
            const int n = 1 + pick(600);
            const QStringView w = lazy.LineWindow(line, at, n);
            ASSERT_EQ(w.size(), len);
            ASSERT_EQ(w.mid(at, n), eager.LineSpan(line, at, n)) << step;
        }
        }
        ASSERT_EQ(lazy.LineLength(line), eager.LineLength(line)) << step;
        if (step % 50 == 0) {
            ASSERT_EQ(lazy.LineHasTab(line), eager.LineHasTab(line)) << step;
            // Counted from the bytes of the pieces still the file's and from the typed text,
            // in two stretches that meet anywhere.
            const QLatin1StringView chars("{}(\t\"#");
            qsizetype got[6] = {}, want[6] = {};
            const int cut = pick(len + 1);
            lazy.CountAscii(line, chars, got, 0, cut);
            lazy.CountAscii(line, chars, got, cut);
            for (const QChar ch : eager.LineView(line))
                for (int k = 0; k < 6; ++k)
                    want[k] += ch == chars[k];
            for (int k = 0; k < 6; ++k)
                ASSERT_EQ(got[k], want[k]) << step << " " << chars[k].toLatin1();
        }
    }
    EXPECT_EQ(lazy.ToStringList(), eager.ToStringList());
    // Written out: decoded a slice at a time, and with the bytes of unedited runs of a
    // UTF-8 file handed over as they are.
    for (const bool bytes : {false, true}) {
        QByteArray got;
        const bool whole = lazy.WriteText(
            TEasyLineBreak::lbLF, true,
            [&](QStringView Piece) {
                got += Piece.toUtf8();
                return true;
            },
            1000,
            bytes ? std::function<bool(QByteArrayView)>([&](QByteArrayView B) {
                got += B;
                return true;
            })
                  : std::function<bool(QByteArrayView)>());
        EXPECT_TRUE(whole);
        EXPECT_EQ(got, eager.GetTextAsStr(TEasyLineBreak::lbLF).toUtf8()) << bytes;
    }
    for (const char *needle : {"color:#", "zz-not-there", "}a", ".r7{"})
        if (eager.GetTextAsStr().contains(QLatin1String(needle))) {
            EXPECT_TRUE(lazy.MayHold(QString::fromLatin1(needle))) << needle;
        }
}

// A pass through the text with one reader (as the crash-recovery copy reads a document
// in one event, with no turn of the event loop to give back what it decodes), in any order
// and across lines of every kind: it reads the text, the parts of a long line decoded
// already where they stand, and decodes nothing into the line (a minified sheet's line
// stood decoded whole after each such copy).
TEST_P(LongLineStore, APassReadsTheTextAndDecodesNothingIntoALongLine)
{
    const TCase c = GetParam();
    TLongLimits limits(5000, 512, 300, 16 << 10);
    QTemporaryDir dir;
    const QString file = testing_support::writeFile(dir.filePath("doc.css"), c.Bytes);
    TBothLoads loads;
    ASSERT_TRUE(loads.Load(file));
    TEasyStrings &eager = loads.Eager, &lazy = loads.Lazy;
    ASSERT_EQ(lazy.Count(), eager.Count());
    std::vector<qint64> decoded(size_t(lazy.Count()));
    for (int i = 0; i < lazy.Count(); ++i)
        if (lazy.IsLongLine(i)) {
            // Some of it decoded by a view first.
            const int len = lazy.LineLength(i);
            ASSERT_EQ(lazy.LineSpan(i, len / 3, 700), eager.LineSpan(i, len / 3, 700));
            decoded[size_t(i)] = lazy.LongLineDecodedUnits(i);
        }
    std::mt19937 rng(5);
    TEasyPassReader reader;
    for (int step = 0; step < 600; ++step) {
        const int line = int(rng() % unsigned(lazy.Count()));
        const int len = lazy.LineLength(line);
        const int from = int(rng() % unsigned(len + 1));
        const int n = int(rng() % 3000u);
        ASSERT_EQ(lazy.PassSpan(line, from, n, reader), eager.LineSpan(line, from, n))
            << "line " << line << " at " << from << ", step " << step;
    }
    // Every line read through from end to end, a slice at a time.
    for (int i = 0; i < lazy.Count(); ++i) {
        QString got;
        for (int at = 0; at < lazy.LineLength(i); at += 1000)
            got += lazy.PassSpan(i, at, 1000, reader);
        ASSERT_EQ(got, eager.GetStr(i)) << i;
        if (lazy.IsLongLine(i)) {
            EXPECT_EQ(lazy.LongLineDecodedUnits(i), decoded[size_t(i)]) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LongLineStore, ::testing::ValuesIn(Cases()),
                         [](const auto &info) { return std::string(info.param.Name); });

// Undo, macros and scripts edit a long line from its end towards its start: thousands of
// edits there, each cutting a piece of the line, must leave the text what the same edits
// give a plain line; an edit that keeps the length keeps what is decoded past it.
TEST(LongLineStoreEdits, RightToLeftEditsGiveThePlainLinesText)
{
    TLongLimits limits(5000, 512, 300, 1 << 20);
    QTemporaryDir dir;
    const QByteArray bytes = MinifiedRules(3000, "\xC3\xA9");
    const QString file = testing_support::writeFile(dir.filePath("one.css"), bytes);
    TBothLoads loads;
    ASSERT_TRUE(loads.Load(file));
    TEasyStrings &eager = loads.Eager, &lazy = loads.Lazy;
    ASSERT_TRUE(lazy.IsLongLine(0));
    const struct {
        const char *Kind;
        int Del;
        const char *Ins;
    } kinds[] = {{"a letter typed", 0, "q"},
                 {"a letter replaced", 1, "z"},
                 {"a letter deleted", 1, ""},
                 {"a word replaced by a longer one", 3, "\xC3\xA9t\xC3\xA9"}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.Kind);
        const QString ins = QString::fromUtf8(k.Ins);
        for (int at = lazy.LineLength(0) - 7, n = 0; at > 0 && n < 1500; at -= 37, ++n) {
            lazy.ReplaceText(0, at, k.Del, ins);
            eager.ReplaceText(0, at, k.Del, ins);
            if (n % 97 == 0) {
                ASSERT_EQ(lazy.LineSpan(0, at - 50, 900), eager.LineSpan(0, at - 50, 900)) << n;
            }
        }
        ASSERT_EQ(lazy.LineView(0), eager.LineView(0));
    }
    // The end decoded, then a letter replaced near the start: the end stays decoded.
    const int len = lazy.LineLength(0);
    ASSERT_EQ(lazy.LineSpan(0, len - 2000, 2000), eager.LineSpan(0, len - 2000, 2000));
    const size_t held = lazy.LineHeldBytes(0);
    lazy.ReplaceText(0, 3, 1, QStringLiteral("w"));
    eager.ReplaceText(0, 3, 1, QStringLiteral("w"));
    EXPECT_GE(lazy.LineHeldBytes(0) + 2 * 512 * sizeof(char16_t), held);
    EXPECT_EQ(lazy.ToStringList(), eager.ToStringList());
}

// The line promises reads from any thread: a save writing it out on one while the window
// reads it on another, both on a line read just now (whose places in the file's bytes are
// still to be found), each reads the line's text.
TEST(LongLineStoreEdits, ConcurrentReadersReadTheText)
{
    TLongLimits limits(5000, 512, 64, 1 << 20);
    QTemporaryDir dir;
    const QByteArray bytes = MinifiedRules(6000, "\xC3\xA9\xF0\x9F\x98\x80\t");
    const QString file = testing_support::writeFile(dir.filePath("one.css"), bytes);
    for (int round = 0; round < 4; ++round) {
        TEasyStrings lazy;
        const foundation::TEncoding *enc = nullptr;
        bool detected = false;
        ASSERT_TRUE(lazy.LoadDocument(file, enc, detected));
        ASSERT_TRUE(lazy.IsLongLine(0));
        QByteArray written;
        bool tab = false;
        std::thread saver([&] {
            tab = lazy.LineHasTab(0);
            lazy.WriteText(
                TEasyLineBreak::lbLF, false,
                [&](QStringView Piece) {
                    written += Piece.toUtf8();
                    return true;
                },
                700, std::function<bool(QByteArrayView)>());
        });
        QString read;
        const int len = lazy.LineLength(0);
        for (int at = 0; at < len; at += 500)
            read += lazy.LineSpan(0, at, 500);
        saver.join();
        EXPECT_TRUE(tab);
        EXPECT_EQ(read.toUtf8(), bytes);
        EXPECT_EQ(written, bytes);
    }
}

// A reader on another thread holds what it read of a long line's decoded text while the
// window's thread gives the blocks back behind a pass (as a parse does): it still holds the
// text, not the zeros of a block given back under it.
TEST(LongLineStoreEdits, AReaderOffTheWindowsThreadKeepsTheTextWhileBlocksAreGivenBack)
{
    // Blocks of whole pages: what is given back reads as zeros at once.
    TLongLimits limits(5000, 4096, 512, 8 << 20);
    QTemporaryDir dir;
    const QByteArray bytes = MinifiedRules(3000, "\xC3\xA9");
    const QString file = testing_support::writeFile(dir.filePath("one.css"), bytes);
    TEasyStrings lazy;
    const foundation::TEncoding *enc = nullptr;
    bool detected = false;
    ASSERT_TRUE(lazy.LoadDocument(file, enc, detected));
    ASSERT_TRUE(lazy.IsLongLine(0));
    const QString want = QString::fromUtf8(bytes);
    const int len = lazy.LineLength(0);
    ASSERT_EQ(len, want.size());
    // The line's start, a span across a block's edge, one inside a block, its end.
    for (const int from : {0, 4096 - 300, 3 * 4096 + 100, len - 600}) {
        SCOPED_TRACE(from);
        TEasyLongLinePass pass = lazy.BeginLongPass(0);
        for (int at = 0; at < len; at += 4096)
            ASSERT_EQ(lazy.LineSpan(0, at, 4096), QStringView(want).mid(at, 4096));
        std::atomic<int> stage = 0;
        QString held;
        std::thread reader([&] {
            TEasyPassReader r;
            const QStringView seen = lazy.PassSpan(0, from, 600, r);
            stage = 1;
            while (stage != 2)
                std::this_thread::yield();
            held = seen.toString();
        });
        while (stage != 1)
            std::this_thread::yield();
        lazy.GiveBackBehind(0, pass, INT_MAX);
        stage = 2;
        reader.join();
        EXPECT_TRUE(held == QStringView(want).mid(from, 600))
            << held.count(QChar(0)) << " of 600 characters read as zeros";
        // Read on the window's thread the line reads as ever.
        TEasyPassReader r;
        EXPECT_EQ(lazy.PassSpan(0, from, 600, r), QStringView(want).mid(from, 600));
    }
}

// What the store holds for a long line stays near its budget however much of it is read,
// and typing into it copies none of it; its codes are a few windows.
TEST(LongLineStoreMemory, AReadAndTypedLineHoldsLittleBeyondTheFilesBytes)
{
    TLongLineScripts scripts;
    TLongLimits limits(100000, 4096, 4096, 256 << 10);
    QTemporaryDir dir;
    const QByteArray bytes = MinifiedRules(60000, "\xC3\xA9");
    const QString file = testing_support::writeFile(dir.filePath("one.css"), bytes);
    TEasyEditorParser p;
    p.setObjectName(QStringLiteral("CSSParser"));
    ASSERT_TRUE(InitParserScript(p));
    TEasyEditSource s;
    s.SetNeedBrackets(true);
    s.SetParser(&p);
    const foundation::TEncoding *enc = nullptr;
    bool detected = false;
    ASSERT_TRUE(s.LoadDocument(file, enc, detected));
    TEasyStrings &l = s.Strings();
    ASSERT_TRUE(l.IsLongLine(0));
    const int len = l.LineLength(0);
    const size_t whole = size_t(len) * 2; // the line as text, and again as codes
    // Read through from end to end (as the highlighter does, a slice at a time with the
    // event loop's turns between), with codes asked for at places all along it, as views
    // scrolled along it would. No slice reads much more than it parses: the brackets too
    // are listed a slice at a time, not the whole line at the end (which decoded all of
    // it again in one event).
    size_t sliceHeld = 0;
    (void)s.ParseForView(0, 0);
    while (s.ParsePending()) {
        s.ParseStep(0);
        sliceHeld = std::max(sliceHeld, l.LineHeldBytes(0));
        LongLineTurns(60);
    }
    EXPECT_TRUE(l.GetParsed(0));
    EXPECT_LT(sliceHeld, whole / 4) << "bytes held after a slice, of a line of " << len;
    EXPECT_EQ(s.CurlyBrackets()->Count(), 2 * bytes.count('{'));
    for (int x = 0; x < len; x += len / 40)
        (void)l.GetData(0, x + 1);
    // Keys at the end and in the middle.
    for (int k = 0; k < 60; ++k) {
        s.JumpTo(k % 2 ? l.LineLength(0) : len / 2, 0);
        s.InsertString(QStringLiteral("q"));
        (void)l.GetData(0, s.CurrentPosition().x());
    }
    LongLineTurns(400);
    EXPECT_EQ(l.WholeLongLineReads(), 0);
    const size_t held = l.LineHeldBytes(0);
    // The decoding budget, the windows of codes kept and a little for the typed text and
    // the pieces: nothing that grows with the line.
    const size_t codes = size_t(TEasyStrings::CodeWindowsKept) * TEasyStrings::CodeWindowChars;
    EXPECT_LE(l.CodeCacheChars(), codes);
    EXPECT_LT(held, size_t(TEasyStrings::LazyResidentBytes) + codes * 2 + (64 << 10))
        << held << " bytes held of a line of " << len;
    EXPECT_LT(held, whole / 4);
    s.SetParser(nullptr);
}

} // namespace

// Edits anywhere in the line, longer and shorter, with reads around them and elsewhere and
// the event loop giving blocks back now and then: for blocks of several sizes (one smaller
// than an edit), every read is what the same edits make of a plain string.
TEST(LongLineStoreEdits, RandomEditsAndReadsAgreeWithAPlainString)
{
    QTemporaryDir dir;
    const QString file = testing_support::writeFile(
        dir.filePath("one.css"), MinifiedRules(1200, "\xC3\xA9\xF0\x9F\x98\x80"));
    const QString pool = QStringLiteral("ab{};\u00e9\U0001F600");
    for (const qsizetype block : {qsizetype(24), qsizetype(512), qsizetype(3000)}) {
        SCOPED_TRACE(block);
        TLongLimits limits(5000, block, 300, 1 << 16);
        TEasyStrings lazy;
        const foundation::TEncoding *enc = nullptr;
        bool detected = false;
        ASSERT_TRUE(lazy.LoadDocument(file, enc, detected));
        ASSERT_TRUE(lazy.IsLongLine(0));
        QString model = lazy.CopySpan(0, 0, lazy.LineLength(0));
        std::mt19937 rng{unsigned(block)};
        const auto below = [&](int N) { return N > 0 ? int(rng() % unsigned(N)) : 0; };
        for (int i = 0; i < 2500; ++i) {
            const int pos = below(int(model.size()) + 1);
            const int del = std::min(below(40), int(model.size()) - pos);
            QString ins;
            for (int k = below(40); k > 0; --k)
                ins += pool.mid(below(int(pool.size())), 1);
            // A read first, so that there is decoded text for the edit to keep or move.
            const int before = std::max(0, pos - below(300));
            const int readN = below(700);
            ASSERT_EQ(lazy.LineSpan(0, before, readN).toString(), model.mid(before, readN)) << i;
            lazy.ReplaceText(0, pos, del, ins);
            model.replace(pos, del, ins);
            const int from = std::max(0, pos - below(200));
            const int n = below(600);
            ASSERT_EQ(lazy.LineSpan(0, from, n).toString(), model.mid(from, n)) << i;
            const int elsewhere = below(int(model.size()));
            ASSERT_EQ(lazy.LineSpan(0, elsewhere, 90).toString(), model.mid(elsewhere, 90)) << i;
            if (i % 600 == 599)
                LongLineTurns(30);
        }
        ASSERT_EQ(lazy.LineLength(0), model.size());
        ASSERT_EQ(lazy.LineView(0).toString(), model);
    }
}

// What is decoded before an edit stays decoded: typing in text read just now, or replacing
// a letter by one, decodes nothing again there (each decoded its whole block again, so
// that editing on from the end of a minified sheet's line decoded a block per key).
TEST(LongLineStoreEdits, AnEditKeepsWhatIsDecodedBeforeIt)
{
    TLongLimits limits(5000, 4096, 300, 1 << 20);
    QTemporaryDir dir;
    const QString file =
        testing_support::writeFile(dir.filePath("one.css"), MinifiedRules(3000, "\xC3\xA9"));
    TEasyStrings lazy;
    const foundation::TEncoding *enc = nullptr;
    bool detected = false;
    ASSERT_TRUE(lazy.LoadDocument(file, enc, detected));
    QString model = lazy.CopySpan(0, 0, lazy.LineLength(0));
    const int at = 5 * 4096 + 100;
    ASSERT_EQ(lazy.LineSpan(0, at - 3000, 3600).toString(), model.mid(at - 3000, 3600));
    const qint64 decoded = lazy.LongLineDecodedUnits(0);
    const struct {
        const char *Kind;
        int Del;
        QString Ins;
    } edits[] = {{"typed", 0, QStringLiteral("abc")},
                 {"deleted", 2, QString()},
                 {"replaced by as many", 3, QStringLiteral("xyz")},
                 {"replaced by more", 1, QStringLiteral("\u00e9\u00e9")}};
    for (const auto &e : edits) {
        SCOPED_TRACE(e.Kind);
        lazy.ReplaceText(0, at, e.Del, e.Ins);
        model.replace(at, e.Del, e.Ins);
        EXPECT_EQ(lazy.LineSpan(0, at - 3000, 3000 + int(e.Ins.size())).toString(),
                  model.mid(at - 3000, 3000 + e.Ins.size()));
        EXPECT_EQ(lazy.LongLineDecodedUnits(0), decoded);
    }
    // Past the edit, the text read on is right.
    EXPECT_EQ(lazy.LineSpan(0, at, 9000).toString(), model.mid(at, 9000));
    EXPECT_EQ(lazy.LineView(0).toString(), model);
}

namespace {

// Parses Line of S to its end as the background does, a slice at a time.
void ParseInSlices(TEasyEditSource &S)
{
    (void)S.ParseForView(0, 0);
    while (S.ParsePending())
        S.ParseStep(0);
}

} // namespace

// A run that looks far ahead ("k" is a keyword only when a "z" follows somewhere on the
// line) in a line read a window at a time: the run reads past the window decoded for it,
// which is decoded further and the run made again until it has read what it looks for.
// Lines shorter than the first window, a few windows long, and longer than the widest.
TEST(LongLineStoreParse, ARunThatReadsPastTheDecodedTextSeesTheRestOfTheLine)
{
    TLongLimits limits(5000, 4096, 300, 1 << 20);
    TEasyParser p;
    p.SetRules({"Token=Text", "Token=Key", "State=Normal", "Normal k{?=.*z} Normal Key"});
    for (const int length : {9000, 70000, 600000}) {
        for (const bool withZ : {true, false}) {
            SCOPED_TRACE(std::to_string(length) + (withZ ? " with z" : " without z"));
            QByteArray bytes = "k";
            while (bytes.size() < length)
                bytes += " ab";
            QTemporaryDir dir;
            const QString file =
                testing_support::writeFile(dir.filePath("one.txt"), withZ ? bytes + "z" : bytes);
            TEasyEditSource s;
            s.SetOptions(s.Options() & ~srHighlightUrls);
            s.SetParser(&p);
            const foundation::TEncoding *enc = nullptr;
            bool detected = false;
            ASSERT_TRUE(s.LoadDocument(file, enc, detected));
            TEasyStrings &l = s.Strings();
            ASSERT_TRUE(l.IsLongLine(0));
            ParseInSlices(s);
            EXPECT_EQ(l.GetData(0, 1), withZ ? 1 : 0);
            EXPECT_EQ(l.GetData(0, 3), 0);
        }
    }
}

namespace {

// Rules whose comments, strings and nested blocks are long enough to run across the
// slices and blocks of a test's parse, with characters of two, three and four bytes and
// brackets inside them.
QByteArray SpanningRules(int Count, unsigned Seed)
{
    std::mt19937 rng(Seed);
    const QByteArray fill[] = {"a", "b ", "\xC3\xA9", "\xE2\x9C\x93", "\xF0\x9F\x98\x80", "{", ")", "]"};
    const auto run = [&](int Max) {
        QByteArray r;
        for (int k = int(rng() % unsigned(Max)); k > 0; --k)
            r += fill[rng() % std::size(fill)];
        return r;
    };
    QByteArray b;
    for (int i = 0; i < Count; ++i) {
        const QByteArray n = QByteArray::number(i);
        switch (rng() % 4) {
        case 0:
            b += "/*" + run(1200) + "*/";
            break;
        case 1:
            b += ".s" + n + "{content:\"" + run(1200) + "\";color:red}";
            break;
        case 2:
            b += "@media (min-width:" + n + "px){.m" + n + "[x='" + run(300) + "']{a:b(1)}}";
            break;
        default: {
            const int depth = 1 + int(rng() % 6);
            b += QByteArray(".d").repeated(depth) + n + QByteArray("{x{").repeated(depth) + "y:z" +
                 QByteArray("}").repeated(2 * depth);
        }
        }
    }
    return b;
}

using TBracketsSeen = std::vector<std::tuple<int, int, int, bool>>;

TBracketsSeen BracketsOf(const TCustomEasyEditSource &S)
{
    TBracketsSeen r;
    int n = 0;
    for (const TEasyBracketsList *b :
         {S.CurlyBrackets(), S.RoundBrackets(), S.SquareBrackets(), S.AngleBrackets()}) {
        for (const TEasyBracketItem &item : b->Data())
            r.emplace_back(n, item.Point().x(), item.Point().y(), item.Open());
        ++n;
    }
    return r;
}

std::vector<std::tuple<int, int, int, bool>> SpecialWordsOf(const TCustomEasyEditSource &S)
{
    std::vector<std::tuple<int, int, int, bool>> r;
    for (const TEasySpecialWordItem &w : S.SpecialWords()->Data())
        r.emplace_back(w.FPoint.x(), w.FPoint.y(), w.FLength, w.FOpen);
    return r;
}

void MarkBraces(TCustomEasyEditSource &S)
{
    S.SetNeedSpecialWords(true);
    S.AddSpecialSearchWord(QStringLiteral("{"), "tcssbracket", 1, 1, 0, false, true, true);
    S.AddSpecialSearchWord(QStringLiteral("}"), "tcssbracket", 2, 0, 0, false, true, true);
}

struct TSliceCase {
    const char *Name;
    int Slice;
    qsizetype Block;
    int ShortLinesBefore; // enough of them and the parse lists the brackets in one batch
    bool BackgroundFirst; // a slice of the background parse before the whole parse
    bool Highlighter = true; // without one, only the brackets are listed
};

void PrintTo(const TSliceCase &C, std::ostream *Os)
{
    *Os << C.Name;
}

class LongLineWholeParse : public ::testing::TestWithParam<TSliceCase> {};

} // namespace

// A line kept as its file's bytes and parsed whole in one call (no turn of the event loop
// to give back what is decoded) is parsed in slices, each giving back the blocks decoded
// behind it. Whatever the slices and blocks, and with comments, strings, nested blocks and
// brackets running across their edges: the codes, the line's end, the brackets and the
// special words are those a parse of the same text in one piece gives; the line is left
// holding what it held before the parse, and text a caller read before it stays readable.
TEST_P(LongLineWholeParse, IsThatOfAParseInOnePieceAndLeavesTheLineAsDecodedAsBefore)
{
    const TSliceCase c = GetParam();
    TLongLineScripts scripts;
    TLongLimits limits(5000, c.Block, 300, 64 << 10);
    const int sliceWas = TCustomEasyEditSource::WholeLineSliceChars;
    TCustomEasyEditSource::WholeLineSliceChars = c.Slice;
    struct Restore {
        int V;
        ~Restore() { TCustomEasyEditSource::WholeLineSliceChars = V; }
    } restore{sliceWas};
    TEasyEditorParser p;
    p.setObjectName(QStringLiteral("CSSParser"));
    ASSERT_TRUE(InitParserScript(p));
    QByteArray bytes;
    for (int k = 0; k < c.ShortLinesBefore; ++k)
        bytes += ".short" + QByteArray::number(k) + "{a:b}\n";
    const int line = c.ShortLinesBefore;
    bytes += SpanningRules(1200, unsigned(c.Slice));
    QTemporaryDir dir;
    const QString file = testing_support::writeFile(dir.filePath("one.css"), bytes);

    TEasyEditSource s;
    s.SetNeedBrackets(true);
    s.SetParser(c.Highlighter ? &p : nullptr);
    MarkBraces(s);
    const foundation::TEncoding *enc = nullptr;
    bool detected = false;
    ASSERT_TRUE(s.LoadDocument(file, enc, detected));
    TEasyStrings &l = s.Strings();
    ASSERT_TRUE(l.IsLongLine(line));
    const int len = l.LineLength(line);
    ASSERT_GT(len, 8 * c.Slice) << "a line of several slices";
    if (c.BackgroundFirst) {
        (void)s.ParseForView(0, 0);
        s.ParseStep(0);
        ASSERT_FALSE(l.GetParsed(line));
    }
    // A caller's view of text in the middle, read before the parse.
    const int viewAt = len / 2;
    const QStringView view = l.LineSpan(line, viewAt, 200);
    const QString viewed = l.CopySpan(line, viewAt, 200);
    const size_t held = l.LineHeldBytes(line);
    const qint64 peak = l.LongLineResidentPeak(line);

    s.ParseTo(l.Count() - 1);
    ASSERT_TRUE(l.GetParsed(line));
    // Never decoded whole on the way (the brackets too listed slice by slice); afterwards
    // its checkpoints and byte marks are kept, and of its text no more than before.
    EXPECT_LT(l.LongLineResidentPeak(line), peak + len / 4)
        << "of a line of " << len << " characters";
    EXPECT_LT(l.LineHeldBytes(line), held + size_t(len) / 4)
        << "bytes held of a line of " << len << " characters";
    EXPECT_EQ(l.WholeLongLineReads(), 0);
    EXPECT_EQ(view.toString(), viewed);

    TEasyEditSource whole;
    whole.SetNeedBrackets(true);
    whole.SetParser(c.Highlighter ? &p : nullptr);
    MarkBraces(whole);
    whole.SetText(l.ToStringList().join(QLatin1Char('\n')));
    ASSERT_FALSE(whole.Strings().IsLongLine(line));
    whole.ParseTo(whole.Strings().Count() - 1);
    const TEasyStrings &w = whole.Strings();
    EXPECT_EQ(viewed, w.LineSpan(line, viewAt, 200).toString());
    EXPECT_EQ(l.GetState(line), w.GetState(line));
    EXPECT_EQ(l.GetSaveState(line), w.GetSaveState(line));
    EXPECT_EQ(l.GetSaveStateStack(line), w.GetSaveStateStack(line));
    EXPECT_EQ(BracketsOf(s), BracketsOf(whole));
    // Listed a slice at a time into room made for all of them at the start: grown by
    // doubling, a list held up to twice the room, and the old and the new storage at once.
    for (const TEasyBracketsList *b :
         {s.CurlyBrackets(), s.RoundBrackets(), s.SquareBrackets(), s.AngleBrackets()})
        EXPECT_LE(b->Capacity(), size_t(b->Count()) + size_t(b->Count()) / 32 + 16)
            << b->Count() << " brackets";
    EXPECT_EQ(SpecialWordsOf(s), SpecialWordsOf(whole));
    // The codes, made from the checkpoints the sliced parse left.
    const QString got = l.GetStrData(line), want = w.GetStrData(line);
    ASSERT_EQ(got.size(), want.size());
    for (int k = 0; k < len; ++k)
        ASSERT_EQ(got[k].unicode(), want[k].unicode()) << "code of character " << k;
    s.SetParser(nullptr);
    whole.SetParser(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Slices, LongLineWholeParse,
    ::testing::Values(TSliceCase{"slices_shorter_than_a_block", 300, 512, 0, false},
                      TSliceCase{"slices_across_block_edges", 4099, 512, 0, false},
                      TSliceCase{"blocks_of_whole_pages", 700, 4096, 0, false},
                      TSliceCase{"after_a_short_line", 2000, 512, 1, false},
                      TSliceCase{"brackets_listed_in_one_batch", 1500, 512, 20, false},
                      TSliceCase{"background_parse_finished", 1100, 512, 0, true},
                      TSliceCase{"brackets_without_a_highlighter", 1000, 4096, 0, false, false}),
    [](const auto &info) { return std::string(info.param.Name); });
