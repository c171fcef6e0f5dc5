// Large documents: the highlighter keeps per line only what the lines after need (an end
// context shared with every equal one), makes token codes for the lines in use, colours
// lines far ahead of the parse from a guessed start while the parse catches up, and
// removes and restores whole lines without copying them. Whatever the shortcut, what a
// user sees must be what a full parse of the same text gives.

#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "editor/EasyParserScripts.h"
#include "editor/tests/test_parser_support.h"
#include "foundation/myunicode.h"
#include "foundation/prompts.h"
#include "testing/TestFolders.h"
#include "testing/TestSupport.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <chrono>
#include <functional>
#include <random>
#include <thread>
#include <tuple>

// The largest block allocated through operator new while a TLargestAllocation stands (for
// what an operation copies, which the resident peak does not show: the kernel records it
// only when memory is unmapped).
namespace {
std::atomic<bool> gWatchAllocations{false};
std::atomic<size_t> gLargestAllocation{0};

struct TLargestAllocation {
    TLargestAllocation()
    {
        gLargestAllocation = 0;
        gWatchAllocations = true;
    }
    ~TLargestAllocation() { gWatchAllocations = false; }
    size_t Bytes() const { return gLargestAllocation; }
};
} // namespace

namespace {
void *watchedAllocation(std::size_t N) noexcept
{
    if (gWatchAllocations.load(std::memory_order_relaxed)) {
        size_t seen = gLargestAllocation.load(std::memory_order_relaxed);
        while (N > seen && !gLargestAllocation.compare_exchange_weak(seen, N)) {
        }
    }
    return std::malloc(N ? N : 1);
}
} // namespace

// The plain and the nothrow forms both: the address sanitizer's own nothrow form (which
// std::stable_sort's buffer uses) would otherwise be freed by the delete below.
void *operator new(std::size_t N)
{
    if (void *p = watchedAllocation(N))
        return p;
    throw std::bad_alloc();
}

void *operator new(std::size_t N, const std::nothrow_t &) noexcept
{
    return watchedAllocation(N);
}

void operator delete(void *P, const std::nothrow_t &) noexcept
{
    std::free(P);
}

void operator delete(void *P) noexcept
{
    std::free(P);
}

void operator delete(void *P, std::size_t) noexcept
{
    std::free(P);
}

using namespace editor;

namespace {

struct TScriptsDir {
    TScriptsDir() { SetParserScriptsDir(testing_support::dataDir() + "/parsers"); }
    ~TScriptsDir() { SetParserScriptsDir(QString()); }
};

QString Fixture(const char *Name)
{
    return QString::fromUtf8(
        testing_support::readFile(testing_support::testDir() + "/fixtures/" + Name));
}

// The fixture repeated up to at least Lines lines.
QString Repeated(const QString &Text, int Lines)
{
    QString t;
    const int per = std::max<int>(1, int(Text.count(QLatin1Char('\n'))));
    for (int n = 0; n < Lines; n += per) {
        t += Text;
        if (!t.endsWith(QLatin1Char('\n')))
            t += QLatin1Char('\n');
    }
    return t;
}

// Budgets made small for the duration, so that a test document of some thousand lines
// takes the paths a real big one takes.
struct TSmallBudgets {
    int Sync = TCustomEasyEditSource::SyncParseBudget;
    size_t Cache = TEasyStrings::CodeCacheBudget;
    TSmallBudgets(int SyncChars, size_t CacheChars)
    {
        TCustomEasyEditSource::SyncParseBudget = SyncChars;
        TEasyStrings::CodeCacheBudget = CacheChars;
    }
    ~TSmallBudgets()
    {
        TCustomEasyEditSource::SyncParseBudget = Sync;
        TEasyStrings::CodeCacheBudget = Cache;
    }
};

using parser_test::TCountingParser;

// (Words are registered for the parser the source has.)
void MarkTags(TCustomEasyEditSource &S)
{
    S.SetNeedSpecialWords(true);
    for (const char *tag : {"div", "p", "span", "head", "body", "script"}) {
        const int id = int(S.SpecialSearchWords().size());
        S.AddSpecialSearchWord(QStringLiteral("<%1").arg(tag), "ttag", 1, id + 1, 0, true, true,
                               true);
        S.AddSpecialSearchWord(QStringLiteral("</%1").arg(tag), "ttag", 2, 0, 0, true, true, true);
    }
}

// The braces of a sheet, as folding registers them.
void MarkCssBraces(TCustomEasyEditSource &S)
{
    S.SetNeedSpecialWords(true);
    const int id = int(S.SpecialSearchWords().size());
    S.AddSpecialSearchWord(QStringLiteral("{"), "tcssbracket", 1, id + 1, 0, false, true, true);
    S.AddSpecialSearchWord(QStringLiteral("}"), "tcssbracket", 2, 0, 0, false, true, true);
    S.ParserChanged(); // a document already parsed is parsed again for them
}

void MarkSpelling(TCustomEasyEditSource &S)
{
    S.SetSpellTokens({"tstring", "tcomment", "tident", "tattribute"});
    S.OnWordSpell = [](TCustomEasyEditSource *, const QString &w, bool &ok) {
        ok = w.size() % 3 != 0;
    };
    S.SetOptions(S.Options() | srLiveSpell);
}

using TBrackets = std::vector<std::tuple<int, int, int, bool>>;
using TWords = std::vector<std::tuple<int, int, int, bool, int>>;

struct TSeen {
    std::vector<QString> Codes;
    std::vector<std::tuple<int, int, std::vector<int32_t>>> Ends;
    TBrackets Brackets;
    TWords Words, CollapseWords;
};

TWords WordsOf(const TEasySpecialWordsList *L)
{
    TWords r;
    if (L)
        for (const TEasySpecialWordItem &w : L->Data())
            r.emplace_back(w.FPoint.x(), w.FPoint.y(), w.FLength, w.FOpen, w.FStartType);
    return r;
}

// Everything a user sees of a parsed source: the codes of every line (the colours), the
// end values of every line (what folding and the next lines go by), the bracket lists
// and the special words.
TSeen Seen(TCustomEasyEditSource &S)
{
    TSeen r;
    const TEasyStrings &l = S.Strings();
    for (int i = 0; i < l.Count(); ++i) {
        r.Codes.push_back(S.Strings().GetStrData(i));
        r.Ends.emplace_back(l.GetState(i), l.GetSaveState(i), l.GetSaveStateStack(i));
    }
    if (S.NeedBrackets()) {
        int n = 0;
        for (const TEasyBracketsList *b :
             {S.CurlyBrackets(), S.RoundBrackets(), S.SquareBrackets(), S.AngleBrackets()}) {
            for (const TEasyBracketItem &item : b->Data())
                r.Brackets.emplace_back(n, item.Point().x(), item.Point().y(), item.Open());
            ++n;
        }
    }
    r.Words = WordsOf(S.SpecialWords());
    r.CollapseWords = WordsOf(S.SpecialCollapseWords());
    return r;
}

void ExpectSameAsFullParse(TEasyEditorParser &P, TCustomEasyEditSource &S, bool Specials,
                           bool Spelling, const std::string &Where,
                           void (*Mark)(TCustomEasyEditSource &) = MarkTags)
{
    // The lazy source first finishes what it left for later.
    for (int k = 0; k < 1000 && S.ParseStep(1000); ++k) {
    }
    S.ParseTo(S.Strings().Count() - 1);
    TEasyEditSource full;
    full.SetNeedBrackets(S.NeedBrackets());
    if (Spelling)
        MarkSpelling(full);
    full.SetParser(&P);
    if (Specials)
        Mark(full);
    full.SetText(S.Strings().ToStringList().join(QLatin1Char('\n')));
    full.ParseTo(full.Strings().Count() - 1);
    const TSeen got = Seen(S), want = Seen(full);
    ASSERT_EQ(got.Codes.size(), want.Codes.size()) << Where;
    for (size_t i = 0; i < got.Codes.size(); ++i) {
        ASSERT_EQ(got.Codes[i], want.Codes[i]) << Where << ", codes of line " << i;
        ASSERT_EQ(got.Ends[i], want.Ends[i]) << Where << ", end of line " << i;
    }
    EXPECT_EQ(got.Brackets, want.Brackets) << Where;
    EXPECT_EQ(got.Words, want.Words) << Where;
    EXPECT_EQ(got.CollapseWords, want.CollapseWords) << Where;
    full.SetParser(nullptr);
}

struct TLazyCase {
    const char *Parser;
    const char *Fixture;
    bool Specials;
    bool Spelling;
};

void PrintTo(const TLazyCase &C, std::ostream *Os)
{
    *Os << C.Parser << " on " << C.Fixture;
}

class LazyParse : public ::testing::TestWithParam<TLazyCase> {};

TEST_P(LazyParse, RandomEditsAndViewsGiveWhatAFullParseGives)
{
    TScriptsDir dir;
    const TLazyCase c = GetParam();
    TSmallBudgets budgets(3000, 20000);
    TEasyEditorParser p;
    p.setObjectName(QString::fromLatin1(c.Parser));
    ASSERT_TRUE(InitParserScript(p));
    TEasyEditSource s;
    s.SetNeedBrackets(true);
    if (c.Spelling)
        MarkSpelling(s);
    s.SetParser(&p);
    if (c.Specials)
        MarkTags(s);
    s.SetText(Repeated(Fixture(c.Fixture), 2500));

    const char *const pieces[] = {"a",    " ",      "\"",   "'",     "/*",
                                  "*/",   "<",      ">",    "{",     "}",
                                  ";",    "(",      ")",    "`",     "#",
                                  "//",   "<<<EOT", "EOT;", "<div>", "</div>",
                                  "<!--", "-->",    "${",   "url(",  "http://x.org/a"};
    std::mt19937 rng(17);
    auto pick = [&](int n) { return int(rng() % unsigned(std::max(n, 1))); };
    for (int step = 0; step < 160; ++step) {
        const int count = s.Strings().Count();
        const int line = pick(count);
        std::string what;
        switch (pick(11)) {
        case 0:
        case 1: {
            // A view: the lines it shows, near or far ahead of the parse.
            s.ParseForView(line, line + 30);
            for (int i = line; i <= std::min(line + 30, count - 1); ++i)
                (void)s.Strings().GetStrData(i);
            what = "view";
            break;
        }
        case 2:
            s.ParseStep(0);
            what = "step";
            break;
        case 3:
            s.JumpTo(pick(s.Strings().LineLength(line) + 1), line);
            s.BreakString();
            what = "break";
            break;
        case 4:
            s.JumpTo(s.Strings().LineLength(line), line);
            s.JoinStrings();
            what = "join";
            break;
        case 5: {
            const int n = 1 + pick(400);
            s.RemoveLines(line, n);
            if (pick(2) == 0) {
                s.Undo();
                if (pick(2) == 0)
                    s.Redo();
            }
            what = "remove lines";
            break;
        }
        case 6:
            s.JumpTo(pick(s.Strings().LineLength(line) + 1), line);
            s.DeleteString(1 + pick(6));
            what = "delete";
            break;
        case 9:
        case 10: {
            // A multi-line paste: whole lines taken from elsewhere in the document, often
            // ones that start in another state (inside a comment, a string, a block).
            const int from = pick(count);
            const int n = 1 + pick(pick(2) == 0 ? 3 : 300);
            QStringList pasted;
            for (int k = from; k < std::min(count, from + n); ++k)
                pasted << s.Strings().GetStr(k);
            if (pick(3) == 0)
                pasted << QString::fromLatin1(pieces[pick(int(std::size(pieces)))]);
            s.InsertLinesAt(pick(count + 1), pasted);
            if (pick(3) == 0) {
                s.Undo();
                if (pick(2) == 0)
                    s.Redo();
            }
            what = "paste " + std::to_string(pasted.size()) + " lines";
            break;
        }
        default: {
            s.JumpTo(pick(s.Strings().LineLength(line) + 1), line);
            const char *piece = pieces[pick(int(std::size(pieces)))];
            s.InsertString(QString::fromLatin1(piece));
            what = std::string("insert ") + piece;
            break;
        }
        }
        if (step % 40 == 39)
            ExpectSameAsFullParse(p, s, c.Specials, c.Spelling,
                                  "step " + std::to_string(step) + " " + what);
        if (HasFatalFailure())
            break;
    }
    ExpectSameAsFullParse(p, s, c.Specials, c.Spelling, "the end");
    s.SetParser(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Languages, LazyParse,
                         ::testing::Values(TLazyCase{"CSSParser", "sample.css", false, false},
                                           TLazyCase{"HTMLParser", "sample.html", true, true},
                                           TLazyCase{"JSParser", "sample.jsx", false, false},
                                           TLazyCase{"PHPParser", "sample.php", false, true},
                                           TLazyCase{"LessParser", "sample.less", false, false}),
                         [](const auto &info) { return std::string(info.param.Parser); });

// ---------------------------------------------------------------------------
// Long lines parsed in the background

// The fixture's lines joined by spaces into one line of at least MinLen characters.
QString OneLine(const QString &Text, int MinLen)
{
    const QStringList parts = Text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString line;
    for (int k = 0; line.size() < MinLen; ++k)
        line += parts[k % parts.size()].trimmed() + QLatin1Char(' ');
    return line;
}

struct TLongLineLimits {
    int Defer = TCustomEasyEditSource::LongLineDeferLength;
    int Shown = TCustomEasyEditSource::LongLineShownChars;
    TLongLineLimits(int DeferChars, int ShownChars)
    {
        TCustomEasyEditSource::LongLineDeferLength = DeferChars;
        TCustomEasyEditSource::LongLineShownChars = ShownChars;
    }
    ~TLongLineLimits()
    {
        TCustomEasyEditSource::LongLineDeferLength = Defer;
        TCustomEasyEditSource::LongLineShownChars = Shown;
    }
};

TEST(LongLines, ViewsAndKeysWaitForNoWholeParseAndTheBackgroundEndsAsAFullParse)
{
    TScriptsDir dir;
    TLongLineLimits limits(20000, 3000);
    // (Joined into one line, a script's line comments would swallow the rest of it.)
    for (const TLazyCase &c : {TLazyCase{"CSSParser", "sample.css", false, false},
                               TLazyCase{"HTMLParser", "sample.html", true, false}}) {
        SCOPED_TRACE(c.Parser);
        TCountingParser p;
        p.setObjectName(QString::fromLatin1(c.Parser));
        ASSERT_TRUE(InitParserScript(p));
        const QString text = QStringLiteral("short first\n") + OneLine(Fixture(c.Fixture), 200000) +
                             QStringLiteral("\nshort last\n");
        long long whole = 0;
        QString fresh;
        {
            TEasyEditSource full;
            full.SetParser(&p);
            full.SetText(text);
            p.Runs = 0;
            full.ParseTo(2);
            whole = p.Runs;
            fresh = full.Strings().GetStrData(1);
            full.SetParser(nullptr);
        }
        TEasyEditSource s;
        s.SetNeedBrackets(true);
        s.SetParser(&p);
        if (c.Specials)
            MarkTags(s);
        s.SetText(text);
        p.Runs = 0;
        // A view on it: its start coloured as a full parse colours it, the rest later.
        EXPECT_FALSE(s.ParseForView(0, 2));
        EXPECT_EQ(s.ParserStr(), 1);
        EXPECT_FALSE(s.Strings().GetParsed(1));
        EXPECT_EQ(s.Strings().GetStrData(1).left(2000), fresh.left(2000));
        // Keys at its end, and the code data a caret there asks for.
        const int len = s.Strings().LineLength(1);
        s.JumpTo(len, 1);
        s.InsertString(QStringLiteral("a{b:c}"));
        (void)s.CursorAt(1, len + 3);
        EXPECT_FALSE(s.Strings().GetParsed(1));
        EXPECT_LT(p.Runs, whole / 4) << "no whole parse of the line";
        // The background parse, a slice at a time, with edits between the slices after
        // where it is (which leave it going) and before it (which start it again).
        std::mt19937 rng(3);
        for (int k = 0; k < 12 && s.ParsePending(); ++k) {
            s.ParseStep(0);
            const int n = s.Strings().LineLength(1);
            s.JumpTo(k % 5 == 4 ? int(rng() % unsigned(n)) : n, 1);
            s.InsertString(QString::fromLatin1(k % 2 ? "}" : "x /* y */ "));
        }
        for (int k = 0; k < 100 && s.ParsePending(); ++k)
            s.ParseStep(0);
        EXPECT_FALSE(s.ParsePending());
        EXPECT_TRUE(s.Strings().GetParsed(1));
        ExpectSameAsFullParse(p, s, c.Specials, false, c.Parser);
        s.SetParser(nullptr);
    }
}

// Undo and Redo run as a block update: a line parsed inside it keeps its brackets and
// special words for the block's end. What a user sees after them must be what a full
// parse gives, with the parse stopped anywhere in between.
TEST(LongLines, UndoAndRedoKeepWhatAFullParseKeeps)
{
    TScriptsDir dir;
    // A line the background parses (which waits for the block's end) and one parsed at
    // once (inside the block, its brackets and special words then wait).
    for (const int defer : {20000, 1 << 20})
    for (const TLazyCase &c : {TLazyCase{"CSSParser", "sample.css", false, false},
                               TLazyCase{"HTMLParser", "sample.html", true, false}}) {
        TLongLineLimits limits(defer, 3000);
        SCOPED_TRACE(std::string(c.Parser) + " deferred from " + std::to_string(defer));
        TEasyEditorParser p;
        p.setObjectName(QString::fromLatin1(c.Parser));
        ASSERT_TRUE(InitParserScript(p));
        TEasyEditSource s;
        s.SetNeedBrackets(true);
        s.SetParser(&p);
        if (c.Specials)
            MarkTags(s);
        s.SetText(QStringLiteral("short first\n") + OneLine(Fixture(c.Fixture), 60000) +
                  QStringLiteral("\nshort last\n"));
        ExpectSameAsFullParse(p, s, c.Specials, false, "opened");
        std::mt19937 rng(7);
        for (int k = 0; k < 24; ++k) {
            const int n = s.Strings().LineLength(1);
            switch (k % 4) {
            case 0:
                s.JumpTo(k % 8 ? n - int(rng() % 200u) : int(rng() % unsigned(n)), 1);
                s.InsertString(QString::fromLatin1(k % 3 ? "}<div>" : "{a:b} /*"));
                break;
            case 1:
                s.Undo();
                break;
            case 2:
                s.Redo();
                break;
            default:
                s.Undo();
                s.Undo();
                break;
            }
            // The view parses what it shows; the background a slice or none.
            (void)s.ParseForView(0, 2);
            if (k % 2)
                s.ParseStep(0);
            if (k % 6 == 5)
                ExpectSameAsFullParse(p, s, c.Specials, false, "step " + std::to_string(k));
        }
        ExpectSameAsFullParse(p, s, c.Specials, false, "at the end");
        s.SetParser(nullptr);
    }
}

qint64 BracketMoves(const TCustomEasyEditSource &S)
{
    qint64 n = 0;
    for (const TEasyBracketsList *b :
         {S.CurlyBrackets(), S.RoundBrackets(), S.SquareBrackets(), S.AngleBrackets()})
        n += b->MovedEntries();
    return n;
}

// A minified sheet's line holds millions of brackets: typing at its end, Undo and Redo
// rescan it in the background, and each rescan must move each bracket of the lists a
// few times at most (one at a time, each insertion moved every bracket after it).
TEST(LongLines, UndoInALineOfManyBracketsMovesEachBracketAFewTimesAtMost)
{
    TScriptsDir dir;
    TLongLineLimits limits(20000, 3000);
    TCountingParser p;
    p.setObjectName("CSSParser");
    ASSERT_TRUE(InitParserScript(p));
    QString line;
    for (int i = 0; line.size() < 240000; ++i)
        line += QStringLiteral(".r%1>a[x]{b:calc(1px + 2px)}").arg(i % 1000);
    // Read from a file, as a minified sheet is: its line kept as the file's bytes.
    QScopedValueRollback<int> longUnits(TEasyStrings::LongLineUnits, 100000);
    QTemporaryDir folder;
    const QString file = testing_support::writeFile(
        folder.filePath("one.css"),
        (QStringLiteral("a{}\n") + line + QStringLiteral("\nb{}")).toUtf8());
    // Undone and redone through the editor, as the window does (it reads the line's codes
    // while the Undo runs).
    TEasyEdit e;
    e.resize(600, 300);
    e.SetParser(&p);
    TCustomEasyEditSource &s = *e.EditSource();
    s.SetNeedBrackets(true);
    const foundation::TEncoding *enc = nullptr;
    bool detected = false;
    ASSERT_TRUE(s.LoadDocument(file, enc, detected));
    ASSERT_TRUE(s.Strings().IsLongLine(1));
    // Special words wanted, as folding wants them in the program.
    MarkCssBraces(s);
    ASSERT_FALSE(s.SpecialSearchWords().empty());
    p.Runs = 0;
    (void)s.ParseForView(0, 2);
    for (int k = 0; k < 1000 && s.ParseStep(5); ++k) {
    }
    const long long whole = p.Runs;
    ExpectSameAsFullParse(p, s, true, false, "opened", MarkCssBraces);
    const qint64 brackets = qint64(Seen(s).Brackets.size());
    ASSERT_GT(brackets, 40000);
    // Local: the parse after the step resumes near the edit (an Undo or Redo, a block
    // of edits, parsed the whole line again from its start).
    const struct {
        const char *Step;
        std::function<void()> Do;
        bool Local;
    } steps[] = {
        {"typed at the end",
         [&] {
             s.JumpTo(s.Strings().LineLength(1), 1);
             s.InsertString(QStringLiteral("abc"));
         },
         true},
        {"undone", [&] { e.Undo(); }, true},
        {"redone", [&] { e.Redo(); }, true},
        {"a bracket typed in the middle",
         [&] {
             s.JumpTo(s.Strings().LineLength(1) / 2, 1);
             s.InsertString(QStringLiteral("{"));
         },
         false},
        {"undone again", [&] { e.Undo(); }, false},
        {"typed at the start",
         [&] {
             s.JumpTo(0, 1);
             s.InsertString(QStringLiteral("/*x*/"));
         },
         false},
        {"undone at the start", [&] { e.Undo(); }, false},
        // The line before opens a comment: the whole line is parsed again from its start.
        {"a comment opened on the line before",
         [&] {
             s.JumpTo(3, 0);
             s.InsertString(QStringLiteral("/*"));
         },
         false},
        {"the comment undone", [&] { e.Undo(); }, false},
        {"typed near the end again",
         [&] {
             s.JumpTo(s.Strings().LineLength(1) - 40, 1);
             s.InsertString(QStringLiteral("x}"));
         },
         true},
        {"undone near the end", [&] { e.Undo(); }, true},
        {"redone near the end", [&] { e.Redo(); }, true},
    };
    for (const auto &c : steps) {
        const qint64 before = BracketMoves(s);
        p.Runs = 0;
        c.Do();
        // A view on it, as the window has: the long line is parsed in the background.
        (void)s.ParseForView(0, 2);
        for (int k = 0; k < 1000 && s.ParseStep(5); ++k) {
        }
        if (c.Local) {
            EXPECT_LT(p.Runs, whole / 20) << c.Step;
        }
        ExpectSameAsFullParse(p, s, true, false, c.Step, MarkCssBraces);
        EXPECT_LT(BracketMoves(s) - before, 8 * brackets) << c.Step;
    }
    e.SetParser(nullptr);
}

// Undo of typed text deletes it, as the Delete key does: of a minified sheet's line only the
// characters deleted may be read. The whole line was decoded for every such deletion (in a
// 50 MB sheet a quarter of a second without an answer for each Undo).
TEST(LongLines, DeletionsAndUndoReadOnlyTheCharactersTheyChange)
{
    QString line;
    for (int i = 0; line.size() < 240000; ++i)
        line += QStringLiteral(".r%1>a[x]{b:calc(1px + 2px)}").arg(i % 1000);
    QScopedValueRollback<int> longUnits(TEasyStrings::LongLineUnits, 100000);
    QTemporaryDir folder;
    const QString file = testing_support::writeFile(
        folder.filePath("one.css"),
        (QStringLiteral("a{}\n") + line + QStringLiteral("\nb{}")).toUtf8());
    TEasyEditSource s;
    const foundation::TEncoding *enc = nullptr;
    bool detected = false;
    ASSERT_TRUE(s.LoadDocument(file, enc, detected));
    const TEasyStrings &l = s.Strings();
    ASSERT_TRUE(l.IsLongLine(1));
    const int mid = int(line.size()) / 2;
    const struct {
        const char *Step;
        std::function<void()> Do;
        QString Expected;
    } steps[] = {
        {"typed at the end",
         [&] {
             s.JumpTo(l.LineLength(1), 1);
             s.InsertString(QStringLiteral("abc"));
         },
         line + QStringLiteral("abc")},
        {"undone", [&] { s.Undo(); }, line},
        {"redone", [&] { s.Redo(); }, line + QStringLiteral("abc")},
        {"deleted in the middle",
         [&] {
             s.JumpTo(mid, 1);
             s.DeleteString(5);
         },
         line.left(mid) + line.mid(mid + 5) + QStringLiteral("abc")},
        {"the deletion undone", [&] { s.Undo(); }, line + QStringLiteral("abc")},
    };
    for (const auto &c : steps) {
        const qint64 reads = l.WholeLongLineReads();
        c.Do();
        EXPECT_EQ(l.WholeLongLineReads(), reads) << c.Step;
        EXPECT_EQ(l.LineLength(1), c.Expected.size()) << c.Step;
        EXPECT_EQ(l.LineSpan(1, mid - 10, 30), c.Expected.mid(mid - 10, 30)) << c.Step;
        EXPECT_EQ(l.LineSpan(1, int(c.Expected.size()) - 10, 10), c.Expected.right(10)) << c.Step;
    }
}

TEST(LongLines, TypingWhereTheSpecialWordsReachTheirCapKeepsWhatAWholeScanKeeps)
{
    TScriptsDir dir;
    TEasyEditorParser p;
    p.setObjectName("HTMLParser");
    ASSERT_TRUE(InitParserScript(p));
    TEasyEditSource s;
    s.SetParser(&p);
    MarkTags(s);
    // Two occurrences a paragraph: the cap is reached some way into the line.
    QString line;
    while (line.size() < 8 * (TCustomEasyEditSource::MaxSpecialOccurrences * 6 / 10))
        line += QStringLiteral("<p>x</p>");
    s.SetText(QStringLiteral("<div>\n") + line + QStringLiteral("\n</div>"));
    s.ParseTo(2);
    ASSERT_EQ(s.SpecialWords()->Count(), TCustomEasyEditSource::MaxSpecialOccurrences);
    const struct {
        const char *Step;
        int At; // a character index, or a negative one from the end of the line
        int Delete;
        const char *Insert;
    } steps[] = {
        {"a word typed past the cap", -1, 0, "<p>"},
        {"a word typed before the cap", 17, 0, "<span>"},
        {"plain text typed before the cap", 40, 0, "zz"},
        {"a word deleted before the cap", 0, 3, ""},
        {"a word deleted past the cap", -5, 4, ""},
    };
    for (const auto &c : steps) {
        const int n = s.Strings().LineLength(1);
        s.JumpTo(c.At < 0 ? n + c.At + 1 : c.At, 1);
        if (c.Delete)
            s.DeleteString(c.Delete);
        if (*c.Insert)
            s.InsertString(QString::fromLatin1(c.Insert));
        ExpectSameAsFullParse(p, s, true, false, c.Step);
    }
    s.SetParser(nullptr);
}

// A Replace All's stretches of one line, spread over the part where the special words are
// listed and the part past their cap, adding and removing words: the lists are what a
// whole scan keeps, after the replacement and its Undo and Redo, and each stretch moves the
// list's later words once, not once for every word its parse found.
TEST(LongLines, StretchesReplacedAroundTheSpecialWordsCapKeepWhatAWholeScanKeeps)
{
    TScriptsDir dir;
    TEasyEditorParser p;
    p.setObjectName("HTMLParser");
    ASSERT_TRUE(InitParserScript(p));
    TEasyEditSource s;
    s.SetParser(&p);
    MarkTags(s);
    // "<p>x</p>" is two words in eight characters: the cap is reached at some 5/6 of the line.
    constexpr int Period = 8;
    QString line;
    while (line.size() < Period * (TCustomEasyEditSource::MaxSpecialOccurrences * 6 / 10))
        line += QStringLiteral("<p>x</p>");
    s.SetText(QStringLiteral("<div>\n") + line + QStringLiteral("\n</div>"));
    s.ParseTo(2);
    ASSERT_EQ(s.SpecialWords()->Count(), TCustomEasyEditSource::MaxSpecialOccurrences);
    ASSERT_NE(s.Strings().ParseMarks(1), nullptr);
    // A stretch every 9,000 characters (each parsed on its own): a word added, a word
    // taken out, plain text.
    std::vector<TEasySpanReplacement> items;
    for (int k = 0, at = 1000; at + Period < line.size(); ++k, at += 9000 + Period) {
        const int p0 = at - at % Period;
        switch (k % 3) {
        case 0:
            items.push_back({p0 + 3, 1, QStringLiteral("<span>y</span>")});
            break;
        case 1:
            items.push_back({p0, 3, QStringLiteral("<i>")});
            break;
        default:
            items.push_back({p0 + 3, 1, QStringLiteral("zz")});
        }
    }
    QString after = line;
    for (auto r = items.rbegin(); r != items.rend(); ++r)
        after.replace(r->Pos, r->Len, r->Text);
    const qint64 moved = s.SpecialWords()->MovedEntries();
    s.LockUndo();
    ASSERT_TRUE(s.ReplaceInLine(1, items));
    s.UnlockUndo();
    EXPECT_LE(s.SpecialWords()->MovedEntries() - moved,
              qint64(2 * items.size()) * TCustomEasyEditSource::MaxSpecialOccurrences);
    ASSERT_EQ(s.Strings().GetStr(1), after);
    ExpectSameAsFullParse(p, s, true, false, "replaced");
    s.Undo();
    ASSERT_EQ(s.Strings().GetStr(1), line);
    ExpectSameAsFullParse(p, s, true, false, "undone");
    s.Redo();
    ASSERT_EQ(s.Strings().GetStr(1), after);
    ExpectSameAsFullParse(p, s, true, false, "redone");
    s.SetParser(nullptr);
}

// A Replace All's stretches in a line of a million brackets, taking brackets out and
// putting others in: the line's brackets are rewritten where they stand, nothing as big as
// a fraction of their list is allocated (a copy of it was the peak of a Replace All in a
// minified sheet).
TEST(LongLines, StretchesReplacedInALineOfManyBracketsMakeNoCopyOfTheBrackets)
{
    TScriptsDir dir;
    TEasyEditorParser p;
    p.setObjectName("CSSParser");
    ASSERT_TRUE(InitParserScript(p));
    TEasyEditSource s;
    s.SetNeedBrackets(true);
    s.SetParser(&p);
    QString line;
    for (int i = 0; line.size() < 4000000; ++i)
        line += QStringLiteral(".a%1{b:c(1)}").arg(i % 100);
    // Read from a file, as a minified sheet is: its line kept as the file's bytes.
    QTemporaryDir folder;
    const QString file = testing_support::writeFile(
        folder.filePath("one.css"),
        (QStringLiteral("a{}\n") + line + QStringLiteral("\nb{}")).toUtf8());
    const foundation::TEncoding *enc = nullptr;
    bool detected = false;
    ASSERT_TRUE(s.LoadDocument(file, enc, detected));
    ASSERT_TRUE(s.Strings().IsLongLine(1));
    s.ParseTo(2);
    ASSERT_NE(s.Strings().ParseMarks(1), nullptr);
    const qint64 listKiB = qint64(s.CurlyBrackets()->Count()) * qint64(sizeof(TEasyBracketItem)) / 1024;
    ASSERT_GT(listKiB, 4000);
    // Every 9,000 characters or so, a stretch parsed on its own: "(1)" without its round
    // brackets, or "c" in square ones.
    std::vector<TEasySpanReplacement> items;
    for (int k = 0, from = 100; k < 400; ++k, from += 9000) {
        const int at = int(line.indexOf(QStringLiteral("c(1)"), from));
        if (at < 0)
            break;
        if (k % 2)
            items.push_back({at + 1, 3, QStringLiteral("1")});
        else
            items.push_back({at, 1, QStringLiteral("[c]")});
    }
    ASSERT_GT(items.size(), 300u);
    {
        TLargestAllocation largest;
        s.LockUndo();
        ASSERT_TRUE(s.ReplaceInLine(1, items));
        s.UnlockUndo();
        EXPECT_LT(largest.Bytes() / 1024, listKiB / 4)
            << "the curly brackets' list: " << listKiB << " KiB";
    }
    ExpectSameAsFullParse(p, s, false, false, "replaced");
    s.SetParser(nullptr);
}

// ---------------------------------------------------------------------------
// Interned contexts

// Parses a text through an edit source and answers the store's contexts and stacks.
std::pair<uint32_t, uint32_t> ContextsAfterParse(TEasyEditorParser &P, const QString &Text,
                                                 size_t *Bytes = nullptr)
{
    TEasyEditSource s;
    s.SetParser(&P);
    s.SetText(Text);
    s.ParseTo(s.Strings().Count() - 1);
    if (Bytes)
        *Bytes = s.Strings().OverheadBytes();
    const auto r =
        std::make_pair(s.Strings().Contexts().Count(), s.Strings().Contexts().StackCount());
    s.SetParser(nullptr);
    return r;
}

QString Lines(const char *Line, int N, const char *After = nullptr, int M = 0)
{
    QString t;
    for (int i = 0; i < N; ++i)
        t += QLatin1String(Line);
    for (int i = 0; i < M; ++i)
        t += QLatin1String(After);
    return t;
}

TEST(ParseContexts, NestingCostsOneStackEntryPerLevel)
{
    TScriptsDir dir;
    TEasyEditorParser p;
    p.setObjectName("CSSParser");
    ASSERT_TRUE(InitParserScript(p));
    // Every line of these ends on a deeper stack of saved states than the one before.
    for (const auto &[line, after] :
         {std::pair<const char *, const char *>{"div {\n", "}\n"}, {"a {\n", nullptr}}) {
        size_t small = 0, large = 0;
        const auto [ctx, stacks] =
            ContextsAfterParse(p, Lines(line, 10000, after, after ? 10000 : 0), &small);
        EXPECT_LE(stacks, 10000u + 16) << line;
        EXPECT_LE(ctx, 2 * 10000u + 16) << line;
        ContextsAfterParse(p, Lines(line, 20000, after, after ? 20000 : 0), &large);
        // Twice the lines, about twice the memory (a copied stack per line gave four).
        EXPECT_LT(double(large) / double(small), 2.5) << line;
    }
    // Lines that end alike share one context.
    const auto [ctx, stacks] =
        ContextsAfterParse(p, Lines(".a { color: red; }\n/* note */\n", 20000));
    EXPECT_LE(ctx, 8u);
    EXPECT_LE(stacks, 8u);
}

TEST(ParseContexts, ALineStartsWhereTheLineBeforeEnds)
{
    TScriptsDir dir;
    TEasyEditorParser p;
    p.setObjectName("CSSParser");
    ASSERT_TRUE(InitParserScript(p));
    TEasyEditSource s;
    s.SetParser(&p);
    s.SetText(QStringLiteral("a {\n  color: red;\n}\nb { }\n"));
    s.ParseTo(3);
    const TEasyStrings &l = s.Strings();
    for (int i = 1; i < l.Count(); ++i)
        EXPECT_EQ(l.StartContext(i), l.EndContext(i - 1));
    // Opening a block on line 0 changes where line 1 starts: only line 1 is stale, and
    // the lines after it stay parsed until its end turns out different.
    s.JumpTo(3, 0);
    s.InsertString(QStringLiteral("/*"));
    EXPECT_TRUE(l.GetParsed(0));
    EXPECT_FALSE(l.GetParsed(1));
    EXPECT_TRUE(l.GetParsed(2));
    s.SetParser(nullptr);
}

// ---------------------------------------------------------------------------
// Views far ahead of the parse

QString NumberedCss(int Lines)
{
    QString t;
    t.reserve(Lines * 32);
    for (int i = 0; i < Lines; ++i)
        t += QStringLiteral(".rule-%1 { color: #%2; }\n").arg(i).arg(i % 4096, 3, 16, QChar('0'));
    return t;
}

// Runs of the highlighter Ctrl+End costs on a document of Lines lines, in a shown view.
long long CtrlEndRuns(int Lines, TEasyEdit &Edit, TCountingParser &P)
{
    Edit.SetParser(&P);
    Edit.SetText(NumberedCss(Lines));
    Edit.resize(600, 300);
    Edit.show();
    Edit.Render();
    P.Runs = 0;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::sendEvent(&Edit, &key);
    Edit.Render();
    return P.Runs;
}

TEST(FarViews, CtrlEndCostsTheSameWhateverTheDocumentsLength)
{
    TScriptsDir dir;
    TSmallBudgets budgets(20000, 1 << 20);
    TCountingParser p;
    p.setObjectName("CSSParser");
    ASSERT_TRUE(InitParserScript(p));
    TEasyEdit small, large;
    const long long a = CtrlEndRuns(20000, small, p);
    const long long b = CtrlEndRuns(80000, large, p);
    EXPECT_EQ(large.CurrentPosition().y(), 79999);
    // The lines shown and a few before them, not the document.
    EXPECT_LT(b, 20000);
    EXPECT_LT(b, a + a / 2 + 100);
    // The colours shown are provisional until the parse reaches them; then they are
    // those of a full parse.
    TCustomEasyEditSource &s = *large.EditSource();
    EXPECT_TRUE(s.ParsePending());
    const QString shown = s.Strings().GetStrData(79990);
    while (s.ParseStep(1000)) {
    }
    EXPECT_FALSE(s.ParsePending());
    TEasyEditSource full;
    full.SetParser(&p);
    full.SetText(NumberedCss(80000));
    full.ParseTo(79999);
    EXPECT_EQ(s.Strings().GetStrData(79990), full.Strings().GetStrData(79990));
    EXPECT_EQ(shown, full.Strings().GetStrData(79990)) << "a style sheet settles in a few lines";
    small.SetParser(nullptr);
    large.SetParser(nullptr);
    full.SetParser(nullptr);
}

TEST(FarViews, ScrollingThroughADocumentKeepsTheCodeCacheWithinItsBudget)
{
    TScriptsDir dir;
    TSmallBudgets budgets(1 << 20, 200000);
    TEasyEditorParser p;
    p.setObjectName("CSSParser");
    ASSERT_TRUE(InitParserScript(p));
    TEasyEdit e;
    e.SetParser(&p);
    e.SetText(NumberedCss(30000));
    e.resize(600, 300);
    for (int top = 0; top < 30000; top += 250) {
        e.SetWindowLine(top);
        e.Render();
    }
    const TEasyStrings &l = *e.Lines();
    EXPECT_LE(l.CodeCacheChars(),
              TEasyStrings::CodeCacheBudget + size_t(TEasyStrings::CodeCacheKeepLines) * 64);
    EXPECT_LT(l.CodeCacheLines(), 30000 / 4);
    e.SetParser(nullptr);
}

// ---------------------------------------------------------------------------
// Whole lines removed and restored

size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

TEST(BlockDelete, SelectAllDeleteAndUndoMoveTheLinesWithoutCopyingThem)
{
    TScriptsDir dir;
    TEasyEditorParser p;
    p.setObjectName("CSSParser");
    ASSERT_TRUE(InitParserScript(p));
    TEasyEdit e;
    e.SetParser(&p);
    const QString text = NumberedCss(200000);
    e.SetText(text);
    TCustomEasyEditSource &s = *e.EditSource();
    const QStringView before = s.Strings().LineView(100000);
    const int undoBefore = s.UndoList().Count();

    const size_t heap = HeapInUse();
    e.SelectAll();
    e.DeleteBlock();
    EXPECT_EQ(s.Strings().Count(), 1);
    // A handful of records, not one or two per line; and the lines' text is held, not
    // copied (200,000 lines of text are several megabytes).
    EXPECT_LT(s.UndoList().Count() - undoBefore, 10);
    EXPECT_LT(HeapInUse(), heap + (1 << 20));

    e.Undo();
    ASSERT_EQ(s.Strings().Count(), 200000);
    EXPECT_EQ(s.Strings().LineView(100000).data(), before.data()) << "the same text, not a copy";
    EXPECT_EQ(s.Strings().GetTextAsStr(), QString(text).replace(QLatin1Char('\n'), "\r\n"));
    s.Redo();
    EXPECT_EQ(s.Strings().Count(), 1);
    s.Undo();
    EXPECT_EQ(s.Strings().Count(), 200000);
    EXPECT_EQ(s.Strings().GetStr(199999), text.section(QLatin1Char('\n'), 199999, 199999));
    e.SetParser(nullptr);
}

TEST(BlockDelete, RemovedLinesTakeTheirMarksAlong)
{
    TEasyEditSource s;
    s.SetText(QStringLiteral("0\n1\n2\n3\n4\n5\n6"));
    s.SetBookMark(1, QPoint(0, 2));
    s.SetBookMark(2, QPoint(0, 5));
    s.Strings().SetLineReadOnly(6, true);
    s.RemoveLines(1, 3);
    EXPECT_EQ(s.Strings().ToStringList(), (QStringList{"0", "4", "5", "6"}));
    QPoint b;
    ASSERT_TRUE(s.FindBookMark(1, b));
    EXPECT_EQ(b.y(), 1) << "a mark on a removed line lands where the lines were";
    ASSERT_TRUE(s.FindBookMark(2, b));
    EXPECT_EQ(b.y(), 2);
    s.RemoveLines(2, 2);
    EXPECT_EQ(s.Strings().Count(), 4) << "a read-only line refuses the removal";
    s.Undo();
    EXPECT_EQ(s.Strings().ToStringList(), (QStringList{"0", "1", "2", "3", "4", "5", "6"}));
    EXPECT_TRUE(s.Strings().GetLineReadOnly(6));
}

// Lines inserted or removed in the middle of a parsed document leave the lines after
// them parsed: the parse reads the changed lines and stops where a line starts as it did
// before, and the brackets after the edit move with their lines.
TEST(EditsInTheMiddle, ReparseOnlyWhatChanged)
{
    TScriptsDir dir;
    TCountingParser p;
    p.setObjectName("CSSParser");
    ASSERT_TRUE(InitParserScript(p));
    TEasyEdit e;
    e.SetParser(&p);
    TCustomEasyEditSource &s = *e.EditSource();
    s.SetNeedBrackets(true);
    e.SetText(NumberedCss(20000));
    const int lines = s.Strings().Count();
    s.ParseTo(lines - 1);
    const long long whole = p.Runs;

    struct TCase {
        const char *What;
        std::function<void()> Edit;
    };
    const TCase cases[] = {
        {"Enter",
         [&] {
             s.JumpTo(2, 10001);
             s.BreakString();
         }},
        {"Backspace joining two lines",
         [&] {
             s.JumpTo(s.Strings().LineLength(10001), 10001);
             s.JoinStrings();
         }},
        {"a 1,000-line paste",
         [&] {
             e.SetCurrentPosition(QPoint(0, 10000));
             e.SetSelText(NumberedCss(1000));
         }},
        {"its undo", [&] { e.Undo(); }},
        {"removing 1,000 lines", [&] { s.RemoveLines(5000, 1000); }},
    };
    for (const TCase &c : cases) {
        p.Runs = 0;
        c.Edit();
        s.ParseTo(s.Strings().Count() - 1);
        EXPECT_LT(p.Runs, whole / 8) << c.What;
        ExpectSameAsFullParse(p, s, false, false, c.What);
    }
    e.SetParser(nullptr);
}

} // namespace

// ---------------------------------------------------------------------------
// Loading

// A chunk of several megabytes (one long line of a minified sheet) is decoded by several
// threads, each starting at a character: wherever the pieces fall among two-, three- and
// four-byte characters and line breaks, the text is the loader's.
TEST(LoadDocument, ABigChunkDecodedInPiecesIsTheLoadersText)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("line.css");
    QByteArray bytes;
    static const char *const pieces[] = {"a{x:\"\xF0\x9F\x98\x80\"}", "\xC3\xA9", "b ",
                                         "\xE2\x9C\x93", "\xF0\x9F\x8E\xA8\xE2\x9C\x93"};
    // A short line and a long one make a chunk with a break inside it; twice.
    const auto add = [&](int Size) {
        for (int i = 0, end = int(bytes.size()) + Size; bytes.size() < end; ++i)
            bytes += pieces[i % 5];
    };
    add(100 << 10);
    bytes += "\r\n";
    add(6 << 20);
    bytes += "\n";
    add(100 << 10);
    bytes += "\r\n";
    add(5 << 20);
    bytes += "\n\xC3\xA9 end";
    testing_support::writeFile(file, bytes);
    TEasyEditSource s;
    const foundation::TEncoding *enc = nullptr;
    bool detected = false;
    ASSERT_TRUE(s.LoadDocument(file, enc, detected));
    QString text;
    ASSERT_TRUE(foundation::LoadDocumentTextEx(file, text, enc, detected));
    TEasyEditSource t;
    t.SetText(text);
    const QStringList want = t.Strings().ToStringList();
    ASSERT_EQ(s.Strings().Count(), 5);
    ASSERT_EQ(want.size(), 5);
    for (int i = 0; i < want.size(); ++i)
        ASSERT_TRUE(s.Strings().LineView(i) == want[i]) << "line " << i;
}

TEST(LoadDocument, ReadsTheLinesTheDocumentLoaderGivesIntoOneText)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.css");
    testing_support::writeFile(file, "a {\r\n\tcolor: red;\r}\n\n\xE2\x9C\x93 last");
    TEasyEditSource s;
    s.SetText(QStringLiteral("old"));
    s.InsertString(QStringLiteral("x"));
    const foundation::TEncoding *enc = nullptr;
    bool detected = false;
    ASSERT_TRUE(s.LoadDocument(file, enc, detected));
    QString text;
    const foundation::TEncoding *enc2 = nullptr;
    bool detected2 = false;
    ASSERT_TRUE(foundation::LoadDocumentTextEx(file, text, enc2, detected2));
    TEasyEditSource t;
    t.SetText(text);
    EXPECT_EQ(s.Strings().ToStringList(), t.Strings().ToStringList());
    EXPECT_EQ(s.Strings().Count(), 5);
    EXPECT_EQ(enc, enc2);
    EXPECT_EQ(detected, detected2);
    // The tab was expanded as assigned text has its tabs expanded; the lines without one
    // stay in the text they were decoded into.
    EXPECT_EQ(s.Strings().GetStr(1), t.Strings().GetStr(1));
    // (Lines follow one another there without their breaks.)
    EXPECT_EQ(s.Strings().LineView(2).data(), s.Strings().LineView(0).data() + 15);
    EXPECT_EQ(s.Strings().LineView(4).data(), s.Strings().LineView(2).data() + 1);
    EXPECT_FALSE(s.Strings().LineView(1).contains(u'\t'));
    EXPECT_FALSE(s.UndoAvailable()) << "a loaded document starts a new history";

    // Only lines holding a tab go through the tab filter: a tab anywhere in a long line
    // is found, wherever it sits among the units scanned together.
    const QString tabs = dir.filePath("tabs.css");
    testing_support::writeFile(tabs,
                               "0123456789abcdef\tx\n01234567\n0123456\t\n\t\nabcdefghijklmnop");
    ASSERT_TRUE(s.LoadDocument(tabs, enc, detected));
    ASSERT_TRUE(foundation::LoadDocumentTextEx(tabs, text, enc2, detected2));
    t.SetText(text);
    EXPECT_EQ(s.Strings().ToStringList(), t.Strings().ToStringList());
    for (int i = 0; i < s.Strings().Count(); ++i)
        EXPECT_FALSE(s.Strings().LineView(i).contains(u'\t')) << i;
    EXPECT_FALSE(s.Modified());

    // A file that cannot be read leaves the document as it was, and says so.
    QStringList messages;
    foundation::ScopedPromptHandlers prompts(
        [&](const QString &Text, foundation::MessageKind, const QString &) { messages << Text; });
    EXPECT_FALSE(s.LoadDocument(dir.filePath("missing.css"), enc, detected));
    EXPECT_EQ(s.Strings().Count(), 5);
    EXPECT_EQ(messages, QStringList{"File missing.css could not be opened."});
}

// A big file is read on a worker while the thread that asked goes on serving its events:
// a timer fires while the reading waits for it (the filter of a line with a tab runs on
// the worker), the store shows its old lines until the new ones are all read, and a file
// that cannot be read is reported by the thread that asked. UTF-8, a code page and UTF-16
// are each read their own way.
TEST(LoadDocument, ABigFileIsReadWhileTheEventsAreServed)
{
    QTemporaryDir dir;
    const QScopedValueRollback<qint64> everyFile(TEasyStrings::ServeEventsBytes, 0);
    QByteArray utf16("\xFF\xFE");
    for (const char16_t c : u"a {\r\n\tcolor: \u00E9;\r\n}")
        if (c)
            utf16.append(char(c & 0xFF)).append(char(c >> 8));
    const std::pair<const char *, QByteArray> cases[] = {
        {"utf8.css", "a {\r\n\tcolor: \xE2\x9C\x93;\n}\n" + QByteArray(3000, 'x')},
        {"latin1.css", "a {\r\n\tcolor: caf\xE9;\n}\n" + QByteArray(3000, 'x')},
        {"utf16.css", utf16},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        const QString file = dir.filePath(QString::fromLatin1(name));
        testing_support::writeFile(file, bytes);
        TEasyStrings s;
        s.SetText(QStringLiteral("old\nlines"));
        std::atomic<bool> fired{false};
        QStringList seen;
        QTimer timer;
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            seen << s.GetStr(0);
            fired = true;
        });
        s.OnGetOnlyWith = u'\t';
        s.OnGet = [&](TEasyStrings *, QString &Line, bool) {
            // Waits for the timer: a reading that held the thread would never see it.
            for (int i = 0; i < 30000 && !fired; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Line.replace(u'\t', QStringLiteral("  "));
        };
        timer.start();
        const foundation::TEncoding *enc = nullptr;
        bool detected = false;
        ASSERT_TRUE(s.LoadDocument(file, enc, detected, true));
        timer.stop();
        EXPECT_TRUE(fired);
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.first(), "old");
        QString text;
        const foundation::TEncoding *enc2 = nullptr;
        bool detected2 = false;
        ASSERT_TRUE(foundation::LoadDocumentTextEx(file, text, enc2, detected2));
        EXPECT_EQ(enc, enc2);
        TEasyStrings want;
        want.SetText(text.replace(u'\t', QStringLiteral("  ")));
        EXPECT_EQ(s.ToStringList(), want.ToStringList());
    }

    TEasyStrings s;
    s.SetText(QStringLiteral("kept"));
    QStringList messages;
    foundation::ScopedPromptHandlers prompts(
        [&](const QString &Text, foundation::MessageKind, const QString &) { messages << Text; });
    const foundation::TEncoding *enc = nullptr;
    bool detected = false;
    EXPECT_FALSE(s.LoadDocument(dir.filePath("missing.css"), enc, detected, true));
    EXPECT_EQ(s.ToStringList(), QStringList{"kept"});
    EXPECT_EQ(messages, QStringList{"File missing.css could not be opened."});
}
