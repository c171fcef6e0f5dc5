// A UTF-8 document is opened as its bytes and decoded a chunk of lines at a time, the
// first time one of its lines is read. Whatever is read, edited, undone or saved, and in
// whatever order, the document must be exactly the one the loader's decoded text gives.

#include "editor/EasyEditSource.h"
#include "editor/EasyParser.h"
#include "editor/EasyParserScripts.h"
#include "foundation/myunicode.h"
#include "testing/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <thread>

using namespace editor;

namespace {

// Chunks of a few bytes, so that small files have many of them.
struct TSmallChunks {
    qint64 Saved = TEasyStrings::LazyChunkBytes;
    explicit TSmallChunks(qint64 Bytes) { TEasyStrings::LazyChunkBytes = Bytes; }
    ~TSmallChunks() { TEasyStrings::LazyChunkBytes = Saved; }
};

// A resident budget of a few bytes, so that small files give decoded text back.
struct TSmallBudget {
    qint64 Saved = TEasyStrings::LazyResidentBytes;
    explicit TSmallBudget(qint64 Bytes) { TEasyStrings::LazyResidentBytes = Bytes; }
    ~TSmallBudget() { TEasyStrings::LazyResidentBytes = Saved; }
};

// The event loop's turns, where decoded text is given back: enough for several passes.
void Turns(int Ms = 700)
{
    testing_support::waitUntil([] { return false; }, Ms);
}

// A sheet of Count numbered rules whose content is Content, each line ended by Break.
QString RulesFile(const QTemporaryDir &Dir, int Count, const char *Content, const char *Break)
{
    QByteArray bytes;
    for (int i = 0; i < Count; ++i)
        bytes += ".c" + QByteArray::number(i) + " { content: \"" + Content + "\"; }" + Break;
    return testing_support::writeFile(Dir.filePath("doc.css"), bytes);
}

struct TLoaded {
    QStringList Lines;
    const foundation::TEncoding *Encoding = nullptr;
    bool Detected = false;
};

// The document as the loader decodes it, assigned as text.
TLoaded Eager(const QString &File, TEasyEditSource &S)
{
    TLoaded r;
    QString text;
    EXPECT_TRUE(foundation::LoadDocumentTextEx(File, text, r.Encoding, r.Detected));
    S.SetText(text);
    return r;
}

TLoaded Lazy(const QString &File, TEasyEditSource &S)
{
    TLoaded r;
    EXPECT_TRUE(S.LoadDocument(File, r.Encoding, r.Detected));
    return r;
}

// Every way the program writes a document out: the lines joined with each kind of break,
// then encoded as the document will be saved.
std::vector<QByteArray> Saved(const TEasyStrings &L, const foundation::TEncoding *Encoding)
{
    std::vector<QByteArray> r;
    for (TEasyLineBreak b : {TEasyLineBreak::lbLF, TEasyLineBreak::lbCRLF, TEasyLineBreak::lbCR}) {
        const QString text = L.GetTextAsStr(b);
        r.push_back(Encoding->GetPreamble() + Encoding->GetBytes(text));
    }
    return r;
}

struct TFileCase {
    const char *Name;
    QByteArray Bytes;
    bool Lazy; // kept undecoded at first (a file of empty lines has nothing to decode)
};

void PrintTo(const TFileCase &C, std::ostream *Os)
{
    *Os << C.Name;
}

std::vector<TFileCase> FileCases()
{
    QByteArray big;
    for (int i = 0; i < 300; ++i)
        big += "a { color: red; } /* \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 */\r\n";
    // Files too big for a charset to be looked for: a code page's bytes are kept too.
    QByteArray latin1, latin1Mixed;
    for (int i = 0; i < 1200; ++i)
        latin1 += "p.caf\xE9 { content: \"\xE0 la \xAB\xBB \x80\"; }\r\n";
    for (int i = 0; i < 16000; ++i)
        latin1Mixed += i % 3 ? "\xE9\n" : (i % 5 ? "b\r" : "\r\n");
    latin1Mixed += "x\xC3\xA9 no break at the end \xFF";
    const QByteArray bigger = big + big + big;
    return {
        {"empty", "", false},
        {"lf", "a {\n  color: red;\n}\n", true},
        {"crlf", "a {\r\n  color: red;\r\n}\r\n", true},
        {"cr", "a {\r  color: red;\r}\r", true},
        {"mixed_and_no_final_break", "a\r\nb\rc\nd\n\r\ne", true},
        {"only_breaks", "\r\n\r\n\n\r\r", false},
        {"ends_in_cr", "a\r", true},
        {"utf8_bom",
         "\xEF\xBB\xBF"
         "a { content: \"\xE2\x9C\x93\"; }\n",
         true},
        {"bom_only", "\xEF\xBB\xBF", false},
        {"astral_and_zwnbsp", "\xF0\x9F\x98\x80\n\xEF\xBB\xBFx\n\xE2\x82\xAC\xC3\xA9", true},
        {"nul_and_controls", QByteArray("a\0b\x01\x7F\n", 7), true},
        {"many_chunks", big, true},
        {"html_meta_ascii", "<meta charset=\"iso-8859-1\">\n<p>x</p>\n", true},
        // Decoded as the file is read, as before.
        {"latin1", "caf\xE9 { color: red; }\n\xE0 la\n", false},
        {"latin1_big", latin1, true},
        {"latin1_big_breaks_and_a_utf8_pair", latin1Mixed, true},
        {"latin1_big_first_byte", "\xE9" + latin1, true},
        // Mostly UTF-8: read as UTF-8, the bad sequence replaced.
        {"big_utf8_with_a_bad_sequence", bigger + "\xC3\x28 broken\n" + bigger, false},
        {"invalid_utf8_late", big + "\xC3\x28 broken\n" + big, false},
        {"overlong", "a\xC0\xAF\n", false},
        {"surrogate_encoded", "\xED\xA0\x80\n", false},
        {"truncated_sequence", "ab\xE2\x82", false},
        {"utf16le",
         QByteArray("\xFF\xFE"
                    "a\0\r\0\n\0b\0",
                    10),
         false},
        {"utf16be", QByteArray("\xFE\xFF\0a\0\n\0b", 8), false},
    };
}

class LazyLoad : public ::testing::TestWithParam<TFileCase> {};

TEST_P(LazyLoad, GivesTheLoadersLinesEncodingAndSavedBytes)
{
    const TFileCase c = GetParam();
    QTemporaryDir dir;
    const QString file = testing_support::writeFile(dir.filePath("doc.css"), c.Bytes);
    for (qint64 chunk : {qint64(1), qint64(7), qint64(256 << 10)}) {
        TSmallChunks small(chunk);
        TEasyEditSource lazy, eager;
        const TLoaded got = Lazy(file, lazy);
        const TLoaded want = Eager(file, eager);
        EXPECT_EQ(lazy.Strings().HasUndecodedText(), c.Lazy) << chunk;
        EXPECT_EQ(got.Encoding, want.Encoding) << chunk;
        EXPECT_EQ(got.Detected, want.Detected) << chunk;
        ASSERT_EQ(lazy.Strings().Count(), eager.Strings().Count()) << chunk;
        for (int i = 0; i < lazy.Strings().Count(); ++i)
            ASSERT_EQ(lazy.Strings().LineLength(i), eager.Strings().LineLength(i)) << i;
        // Saved before any line was read: every line is decoded on the way out.
        EXPECT_EQ(Saved(lazy.Strings(), got.Encoding), Saved(eager.Strings(), want.Encoding))
            << chunk;
        EXPECT_FALSE(lazy.Strings().HasUndecodedText());
        EXPECT_EQ(lazy.Strings().ToStringList(), eager.Strings().ToStringList()) << chunk;
        EXPECT_FALSE(lazy.Modified());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LazyLoad, ::testing::ValuesIn(FileCases()),
                         [](const auto &info) { return std::string(info.param.Name); });

// The file's bytes arrive in blocks of some megabytes: a CR LF or a character split by
// the end of a block is still one break, one character.
TEST(LazyLoad, BreaksAndCharactersAcrossReadBlocks)
{
    QTemporaryDir dir;
    const qsizetype block = qsizetype(4) << 20;
    const std::pair<const char *, QByteArray> cuts[] = {{"cr|lf", "\r\n"},
                                                        {"cr|cr", "\r\r"},
                                                        {"e2|82ac", "\xE2\x82\xAC"},
                                                        {"f0|9f9880", "\xF0\x9F\x98\x80"},
                                                        {"c3|a9", "\xC3\xA9"}};
    for (const auto &[name, across] : cuts) {
        QByteArray bytes(block - 1, 'x');
        for (qsizetype i = 79; i < bytes.size(); i += 80)
            bytes[i] = '\n';
        bytes += across;
        bytes += "tail\n";
        const QString file = testing_support::writeFile(dir.filePath("big.css"), bytes);
        TEasyEditSource lazy, eager;
        const TLoaded got = Lazy(file, lazy);
        const TLoaded want = Eager(file, eager);
        EXPECT_TRUE(lazy.Strings().HasUndecodedText()) << name;
        EXPECT_EQ(got.Encoding, want.Encoding) << name;
        EXPECT_EQ(lazy.Strings().ToStringList(), eager.Strings().ToStringList()) << name;
    }
}

TEST(LazyLoad, ALineReadBeforeAndAfterItsNeighboursAreDecodedStaysPut)
{
    TSmallChunks small(64);
    QTemporaryDir dir;
    QByteArray bytes;
    for (int i = 0; i < 200; ++i)
        bytes += QByteArray::number(i) + " \xC3\xA9\xF0\x9F\x98\x80 line\n";
    const QString file = testing_support::writeFile(dir.filePath("doc.css"), bytes);
    TEasyEditSource lazy, eager;
    Lazy(file, lazy);
    Eager(file, eager);
    const TEasyStrings &l = lazy.Strings();
    // The first read of a line far down decodes its chunk only.
    const QStringView far = l.LineView(150);
    EXPECT_EQ(far.toString(), eager.Strings().GetStr(150));
    EXPECT_TRUE(l.HasUndecodedText());
    const QString before = far.toString();
    // Reading everything else leaves that text where and as it was.
    for (int i = 0; i < l.Count(); ++i)
        ASSERT_EQ(l.LineView(i), eager.Strings().LineView(i)) << i;
    EXPECT_FALSE(l.HasUndecodedText());
    EXPECT_EQ(l.LineView(150).data(), far.data());
    EXPECT_EQ(far.toString(), before);
    // Lines sit one after another in one text, without their breaks.
    EXPECT_EQ(l.LineView(1).data(), l.LineView(0).data() + l.LineLength(0));
}

// Chunks decoded from the last to the first: decoding one leaves the text of the next,
// decoded before it, as it was, whatever the bytes at its end (a line of two-byte
// characters decodes to half as many units as it has bytes).
TEST(LazyLoad, DecodingAChunkLeavesTheNextAlone)
{
    QTemporaryDir dir;
    QByteArray bytes;
    for (int i = 0; i < 120; ++i) {
        bytes += QByteArray::number(i % 10);
        for (int k = 0; k < 8 + i % 12; ++k)
            bytes += "\xC3\xA9";
        bytes += i % 3 ? "\n" : "\r\n";
    }
    const QString file = testing_support::writeFile(dir.filePath("doc.css"), bytes);
    TEasyEditSource eager;
    Eager(file, eager);
    for (qint64 chunk : {qint64(1), qint64(20), qint64(50)}) {
        TSmallChunks small(chunk);
        TEasyStrings lazy;
        const foundation::TEncoding *enc = nullptr;
        bool detected = false;
        ASSERT_TRUE(lazy.LoadDocument(file, enc, detected));
        for (int i = lazy.Count() - 1; i >= 0; --i)
            (void)lazy.LineView(i);
        EXPECT_EQ(lazy.ToStringList(), eager.Strings().ToStringList()) << chunk;
    }
}

TEST(LazyLoad, EditsUndoAndReloadInsideUndecodedChunks)
{
    TSmallChunks small(100);
    QTemporaryDir dir;
    const QString file = RulesFile(dir, 300, "\xE2\x9C\x93", "\r\n");
    TEasyEditSource eager;
    Eager(file, eager);
    const QStringList loaded = eager.Strings().ToStringList();

    // A key in a line nobody has read decodes that line's chunk and no other.
    {
        TEasyEditSource lazy;
        Lazy(file, lazy);
        lazy.JumpTo(5, 200);
        lazy.InsertString(QStringLiteral("X\u00E9"));
        EXPECT_TRUE(lazy.Strings().HasUndecodedText());
        QStringList want = loaded;
        want[200].insert(5, QStringLiteral("X\u00E9"));
        EXPECT_EQ(lazy.Strings().ToStringList(), want);
    }
    // Lines taken out undecoded (a large deletion) and put back by undo.
    {
        TEasyEditSource lazy;
        Lazy(file, lazy);
        lazy.RemoveLines(250, 40);
        EXPECT_EQ(lazy.Strings().GetStr(250), loaded[290]);
        lazy.Undo();
        EXPECT_EQ(lazy.Strings().ToStringList(), loaded);
    }
    // Lines held by an undo record while the file is opened again: their text stays
    // with them, still undecoded, until they are put back and read.
    {
        TEasyStrings lazy;
        const foundation::TEncoding *enc = nullptr;
        bool detected = false;
        ASSERT_TRUE(lazy.LoadDocument(file, enc, detected));
        std::shared_ptr<TEasyLineBlock> kept = lazy.TakeLines(20, 30);
        ASSERT_TRUE(lazy.LoadDocument(file, enc, detected));
        lazy.PutLines(5, kept);
        kept.reset();
        EXPECT_TRUE(lazy.HasUndecodedText());
        QStringList want = loaded;
        for (int k = 0; k < 30; ++k)
            want.insert(5 + k, loaded[20 + k]);
        EXPECT_EQ(lazy.ToStringList(), want);
    }
}

// Random edits, undos and reads on a lazily loaded document and on the same text
// assigned whole: the lines, and what a full parse makes of them, stay the same.
class LazyEdits : public ::testing::TestWithParam<bool> {};

TEST_P(LazyEdits, RandomEditsMatchTheDecodedDocument)
{
    // With a tiny budget, decoded text is given back between the steps.
    const bool giveBack = GetParam();
    TSmallBudget budget(giveBack ? 2000 : TEasyStrings::LazyResidentBytes);
    SetParserScriptsDir(testing_support::dataDir() + "/parsers");
    TSmallChunks small(300);
    QTemporaryDir dir;
    QByteArray bytes;
    const char *const rows[] = {"a { color: red; }\n",
                                "/* \xC3\xA9t\xC3\xA9\r\n",
                                "still comment */\n",
                                "\t.x { content: \"\xF0\x9F\x98\x80\"; }\r",
                                "@media print {\n",
                                "}\n",
                                "b{c:d}"};
    std::mt19937 rng(7);
    for (int i = 0; i < 1500; ++i)
        bytes += rows[rng() % std::size(rows)];
    const QString file = testing_support::writeFile(dir.filePath("doc.css"), bytes);
    TEasyEditorParser p;
    p.setObjectName(QStringLiteral("CSSParser"));
    ASSERT_TRUE(InitParserScript(p));
    TEasyEditSource lazy, eager;
    lazy.SetParser(&p);
    eager.SetParser(&p);
    Lazy(file, lazy);
    Eager(file, eager);
    auto pick = [&](int n) { return int(rng() % unsigned(std::max(n, 1))); };
    const char *const pieces[] = {"a", "/*", "*/", "{", "}", "\xC3\xA9", "\"", ";\t"};
    for (int step = 0; step < 300; ++step) {
        const int line = pick(eager.Strings().Count());
        const int op = pick(7);
        const int at = pick(eager.Strings().LineLength(line) + 1);
        const int n = 1 + pick(50);
        const QString piece = QString::fromUtf8(pieces[pick(int(std::size(pieces)))]);
        for (TEasyEditSource *s : {&lazy, &eager}) {
            switch (op) {
            case 0:
                s->JumpTo(at, line);
                s->BreakString();
                break;
            case 1:
                s->JumpTo(at, line);
                s->DeleteString(1 + n % 5);
                break;
            case 2:
                s->RemoveLines(line, n);
                break;
            case 3:
                if (s->UndoAvailable())
                    s->Undo();
                break;
            case 4:
                s->ParseForView(line, line + 20);
                break;
            default:
                s->JumpTo(at, line);
                s->InsertString(piece);
            }
        }
        if (giveBack)
            Turns(step % 25 == 0 ? 300 : 0);
        if (step % 50 == 49 || step == 299) {
            ASSERT_EQ(lazy.Strings().ToStringList(), eager.Strings().ToStringList()) << step;
            lazy.ParseTo(lazy.Strings().Count() - 1);
            eager.ParseTo(eager.Strings().Count() - 1);
            for (int i = 0; i < eager.Strings().Count(); ++i) {
                ASSERT_EQ(lazy.Strings().GetStrData(i), eager.Strings().GetStrData(i))
                    << "step " << step << ", codes of line " << i;
                ASSERT_EQ(lazy.Strings().GetState(i), eager.Strings().GetState(i)) << i;
                ASSERT_EQ(lazy.Strings().GetSaveStateStack(i), eager.Strings().GetSaveStateStack(i))
                    << i;
            }
        }
    }
    lazy.SetParser(nullptr);
    eager.SetParser(nullptr);
    SetParserScriptsDir(QString());
}

INSTANTIATE_TEST_SUITE_P(Budgets, LazyEdits, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "GivingBack" : "Keeping"; });

// A document bigger than the resident budget gives back, from the event loop, the text it
// decoded least lately, and decodes it again at the same place when it is read; never the
// chunk read last, and never while a modal loop runs.
TEST(LazyLoad, ABigDocumentGivesBackTextReadLongAgo)
{
    TSmallChunks small(4096);
    TSmallBudget budget(64 << 10);
    QTemporaryDir dir;
    const QString file = RulesFile(dir, 30000, "\xC3\xA9\xF0\x9F\x98\x80", "\n");
    TEasyEditSource eager;
    Eager(file, eager);
    const TEasyStrings &want = eager.Strings();
    TEasyStrings lazy;
    const foundation::TEncoding *enc = nullptr;
    bool detected = false;
    ASSERT_TRUE(lazy.LoadDocument(file, enc, detected));
    std::vector<const QChar *> at(size_t(lazy.Count()));
    for (int i = 0; i < lazy.Count(); ++i) {
        ASSERT_EQ(lazy.LineView(i), want.LineView(i)) << i;
        at[size_t(i)] = lazy.LineView(i).data();
    }
    EXPECT_FALSE(lazy.HasUndecodedText());

    // While a modal dialog runs (its caller may hold a view) nothing is given back.
    QDialog modal;
    bool keptInModal = false;
    QTimer::singleShot(0, &modal, [&] {
        Turns(600);
        keptInModal = !lazy.HasUndecodedText();
        modal.reject();
    });
    modal.exec();
    EXPECT_TRUE(keptInModal);

    // The last line read stays decoded across the passes that give back the rest.
    const int last = lazy.Count() - 1;
    const QStringView held = lazy.LineView(last);
    Turns();
    EXPECT_TRUE(lazy.HasUndecodedText());
    EXPECT_EQ(held, want.LineView(last));

    // Read again, in another order, every line is the same text at the same place.
    for (int i = lazy.Count() - 2; i >= 0; i -= 7) {
        ASSERT_EQ(lazy.LineView(i), want.LineView(i)) << i;
        ASSERT_EQ(lazy.LineView(i).data(), at[size_t(i)]) << i;
    }
    Turns();
    EXPECT_EQ(lazy.ToStringList(), want.ToStringList());
}

// Readers on several threads at once each decode what they read, once.
TEST(LazyLoad, ReadersOnSeveralThreadsSeeTheSameText)
{
    TSmallChunks small(512);
    QTemporaryDir dir;
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += "line " + QByteArray::number(i) + " \xE2\x9C\x93\n";
    const QString file = testing_support::writeFile(dir.filePath("doc.css"), bytes);
    TEasyStrings lazy;
    const foundation::TEncoding *enc = nullptr;
    bool detected = false;
    ASSERT_TRUE(lazy.LoadDocument(file, enc, detected));
    TEasyEditSource eager;
    Eager(file, eager);
    const QStringList want = eager.Strings().ToStringList();
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            for (int i = t; i < lazy.Count(); i += (t % 2) ? 1 : 3)
                if (lazy.LineView(i) != want[i])
                    ++wrong[size_t(t)];
        });
    for (std::thread &r : readers)
        r.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// ---------------------------------------------------------------------------
// A document is written out a piece at a time, straight from its lines (a save never builds
// the whole text): the pieces joined must be exactly the text, whatever their size, without
// ever cutting a character in two, and text not decoded yet must be read without being kept.

struct TPieces {
    QString Text;
    std::vector<qsizetype> Ends; // where each piece ended in Text
    bool Whole = false;
};

TPieces Write(const TEasyStrings &L, TEasyLineBreak Break, bool FinalBreak, qsizetype Size)
{
    TPieces r;
    r.Whole = L.WriteText(
        Break, FinalBreak,
        [&](QStringView Piece) {
            EXPECT_FALSE(Piece.isEmpty());
            r.Text += Piece;
            r.Ends.push_back(r.Text.size());
            return true;
        },
        Size);
    return r;
}

QString Expected(const TEasyStrings &L, TEasyLineBreak Break, bool FinalBreak)
{
    QString all = L.GetTextAsStr(Break);
    if (!FinalBreak && L.Count() > 0)
        all.chop(LineBreakText(Break).size());
    return all;
}

// A piece never ends between the two halves of a character or of a CR LF.
void ExpectCleanCuts(const TPieces &P, const char *Name)
{
    for (qsizetype end : P.Ends) {
        if (end <= 0 || end >= P.Text.size())
            continue;
        EXPECT_FALSE(P.Text[end - 1].isHighSurrogate() && P.Text[end].isLowSurrogate())
            << Name << " cut at " << end;
        EXPECT_FALSE(P.Text[end - 1] == u'\r' && P.Text[end] == u'\n') << Name << " at " << end;
    }
}

TEST(TextPieces, JoinedPiecesAreTheTextWhateverTheirSize)
{
    const QString astral = QString::fromUtf8("\xF0\x9F\x98\x80");
    QString longLine;
    for (int i = 0; i < 500; ++i)
        longLine += QStringLiteral("ab") + astral + QStringLiteral("c\r\n\r");
    const struct {
        const char *Name;
        QStringList Lines;
    } documents[] = {
        {"empty", {}},
        {"one_empty_line", {QString()}},
        {"rules", {"a {", "  color: red;", "}", "", "b { }"}},
        {"astral_pairs", {astral + astral, "x" + astral, astral}},
        // A line holding CR, LF and surrogate pairs, longer than any piece.
        {"long_line_with_breaks_inside", {"start", longLine, "end"}},
    };
    for (const auto &d : documents) {
        TEasyEditSource source;
        source.Strings().InsertStrings(0, d.Lines);
        for (TEasyLineBreak brk : {TEasyLineBreak::lbCRLF, TEasyLineBreak::lbLF})
            for (bool final : {false, true})
                for (qsizetype size :
                     {qsizetype(16), qsizetype(17), qsizetype(1000), qsizetype(1) << 20}) {
                    const TPieces p = Write(source.Strings(), brk, final, size);
                    EXPECT_TRUE(p.Whole) << d.Name;
                    EXPECT_EQ(p.Text, Expected(source.Strings(), brk, final))
                        << d.Name << " size " << size << " final " << final;
                    ExpectCleanCuts(p, d.Name);
                    for (size_t i = 1; i < p.Ends.size(); ++i)
                        EXPECT_LE(p.Ends[i] - p.Ends[i - 1], size + 2) << d.Name;
                }
    }
}

// A big UTF-8 document keeps its bytes and decodes a chunk when a line in it is read; a
// save reads every line, and must leave no more decoded than before (the whole text as
// UTF-16 would be twice the file).
TEST(TextPieces, UndecodedTextIsReadWithoutBeingKept)
{
    QTemporaryDir dir;
    QByteArray bytes;
    for (int i = 0; i < 400; ++i)
        bytes += ".r" + QByteArray::number(i) + " { content: \"\xC3\xA9\xF0\x9F\x98\x80\"; }\n";
    const QString file = testing_support::writeFile(dir.filePath("doc.css"), bytes);
    TSmallChunks chunks(200);
    TSmallBudget budget(400);
    TEasyEditSource lazy;
    const foundation::TEncoding *encoding = nullptr;
    bool detected = false;
    ASSERT_TRUE(lazy.LoadDocument(file, encoding, detected));
    ASSERT_TRUE(lazy.Strings().HasUndecodedText());
    // One line read: its chunk is decoded, the others are not.
    const QString first = lazy.Strings().GetStr(0);
    // The loader ends the text with a break, so the lines joined without a last one are the
    // file.
    const TPieces p = Write(lazy.Strings(), TEasyLineBreak::lbLF, false, 64);
    EXPECT_TRUE(lazy.Strings().HasUndecodedText());
    EXPECT_EQ(p.Text.toUtf8(), bytes);
    EXPECT_EQ(lazy.Strings().GetStr(0), first);
    // The same text as the lines give once all is decoded.
    EXPECT_EQ(p.Text, Expected(lazy.Strings(), TEasyLineBreak::lbLF, false));
}

TEST(TextPieces, APassReadsEveryLineWithoutDecodingItIntoTheDocument)
{
    QTemporaryDir dir;
    QByteArray bytes;
    for (int i = 0; i < 300; ++i)
        bytes += ".p" + QByteArray::number(i) + " { content: \"\xC3\xA9\xF0\x9F\x98\x80\"; }\n";
    const QString file = testing_support::writeFile(dir.filePath("doc.css"), bytes);
    TSmallChunks chunks(200);
    TSmallBudget budget(400);
    TEasyEditSource eager, lazy;
    Eager(file, eager);
    Lazy(file, lazy);
    ASSERT_TRUE(lazy.Strings().HasUndecodedText());
    // An edited line reads as edited; a line read in pieces, with the reader kept between
    // them as a copy made a slice at a time keeps it, reads whole.
    lazy.Strings().Put(7, QStringLiteral(".edited {}"));
    eager.Strings().Put(7, QStringLiteral(".edited {}"));
    const auto pass = [](const TEasyStrings &L, TEasyPassReader &R) {
        QString text;
        for (int i = 0; i < L.Count(); ++i)
            for (int from = 0; from < L.LineLength(i); from += 5)
                text += L.PassSpan(i, from, 5, R);
        return text;
    };
    TEasyPassReader reader;
    const QString expected = eager.Strings().GetTextAsStr(TEasyLineBreak::lbLF).remove('\n');
    EXPECT_EQ(pass(lazy.Strings(), reader), expected);
    EXPECT_TRUE(lazy.Strings().HasUndecodedText()) << "the pass decoded nothing into the document";
    // The same reader after the document was read again from other bytes: nothing of the
    // first text's chunks is taken for the second's.
    testing_support::writeFile(file, QByteArray(bytes).replace(".p", ".q"));
    Lazy(file, lazy);
    Eager(file, eager);
    EXPECT_EQ(pass(lazy.Strings(), reader),
              eager.Strings().GetTextAsStr(TEasyLineBreak::lbLF).remove('\n'));
}

TEST(TextPieces, StopsWhenTheWriterFailsOrTheTextChanges)
{
    TEasyEditSource source;
    source.Strings().InsertStrings(0, {"one", "two", "three", QString(100, u'x')});
    int calls = 0;
    EXPECT_FALSE(source.Strings().WriteText(
        TEasyLineBreak::lbLF, false,
        [&](QStringView) {
            ++calls;
            return false;
        },
        16));
    EXPECT_EQ(calls, 1);
    // An edit while a piece is written (the event loop runs between pieces): the rest of
    // the walk would mix two texts, so it stops and says so.
    calls = 0;
    EXPECT_FALSE(source.Strings().WriteText(
        TEasyLineBreak::lbLF, false,
        [&](QStringView) {
            if (++calls == 1)
                source.Strings().Put(0, QStringLiteral("changed"));
            return true;
        },
        16));
    EXPECT_EQ(calls, 1);
}

TEST(TextPieces, MayHoldLooksInDecodedAndUndecodedText)
{
    QTemporaryDir dir;
    QByteArray bytes;
    for (int i = 0; i < 200; ++i)
        bytes += ".r" + QByteArray::number(i) + " { color: red; }\n";
    bytes += "<!--%DateStamp%--> x <!---->\n";
    for (int i = 0; i < 200; ++i)
        bytes += ".s" + QByteArray::number(i) + " { color: blue; }\n";
    const QString file = testing_support::writeFile(dir.filePath("doc.css"), bytes);
    TSmallChunks chunks(100);
    TSmallBudget budget(200);
    for (bool decodeFirst : {false, true}) {
        TEasyEditSource source;
        const foundation::TEncoding *encoding = nullptr;
        bool detected = false;
        ASSERT_TRUE(source.LoadDocument(file, encoding, detected));
        if (decodeFirst)
            (void)source.Strings().ToStringList();
        EXPECT_TRUE(source.Strings().MayHold(u"<!--%DateStamp")) << decodeFirst;
        EXPECT_FALSE(source.Strings().MayHold(u"<!--%IncFile")) << decodeFirst;
        // An edited line (its own text, outside the file's bytes) is looked at too.
        source.Strings().Put(3, QStringLiteral("/* <!--%IncFile x%--> */"));
        EXPECT_TRUE(source.Strings().MayHold(u"<!--%IncFile")) << decodeFirst;
        EXPECT_EQ(source.Strings().HasUndecodedText(), !decodeFirst);
    }
}

// The text written out as UTF-8 in small pieces, Raw counting what went out as the
// file's own bytes.
QByteArray WrittenAsUtf8(const TEasyStrings &L, TEasyLineBreak Break, qsizetype &Raw)
{
    QByteArray out;
    EXPECT_TRUE(L.WriteText(
        Break, false,
        [&](QStringView Piece) {
            out += Piece.toUtf8();
            return true;
        },
        64,
        [&](QByteArrayView Utf8) {
            out += Utf8;
            Raw += Utf8.size();
            return true;
        }));
    return out;
}

// Lines not edited since they were read from a UTF-8 file go out as the file's bytes when the
// text is written as UTF-8 with the file's own breaks: no decoding, no encoding. Everything
// else (an edited line, other breaks) goes as text, and the whole is the same either way.
TEST(TextPieces, UnchangedUtf8LinesGoOutAsTheirBytes)
{
    QTemporaryDir dir;
    // Rules with a blank line after every other one.
    QByteArray bytes;
    for (int i = 0; i < 300; ++i)
        bytes += ".r" + QByteArray::number(i) + " { content: \"\xC3\xA9\"; }\n" +
                 QByteArray(i % 2, '\n');
    const QString file = testing_support::writeFile(dir.filePath("doc.css"), bytes);
    TSmallChunks chunks(300);
    TSmallBudget budget(600);
    const auto none = [](TEasyStrings &) {};
    const struct {
        const char *Name;
        TEasyLineBreak Break;
        std::function<void(TEasyStrings &)> Edit;
        bool AnyRaw;
    } cases[] = {
        {"as_read", TEasyLineBreak::lbLF, none, true},
        // Chunks with an edited line go as text.
        {"lines_edited", TEasyLineBreak::lbLF,
         [](TEasyStrings &L) {
             for (int i = 0; i < L.Count(); i += 40)
                 L.Put(i, QStringLiteral("edited"));
         },
         true},
        // A blank line taken out in one place and a new one put in another: as many lines
        // as before, the same places for the lines with text.
        {"blank_line_moved", TEasyLineBreak::lbLF,
         [](TEasyStrings &L) {
             for (int i = 100; i < L.Count(); ++i)
                 if (L.LineLength(i) == 0) {
                     L.Delete(i);
                     break;
                 }
             L.Insert(400, QString());
         },
         true},
        {"lines_swapped", TEasyLineBreak::lbLF, [](TEasyStrings &L) { L.Exchange(10, 11); }, true},
        {"other_breaks", TEasyLineBreak::lbCRLF, none, false},
    };
    for (const auto &c : cases) {
        TEasyEditSource source;
        const foundation::TEncoding *encoding = nullptr;
        bool detected = false;
        ASSERT_TRUE(source.LoadDocument(file, encoding, detected));
        c.Edit(source.Strings());
        qsizetype raw = 0;
        const QByteArray out = WrittenAsUtf8(source.Strings(), c.Break, raw);
        EXPECT_EQ(out, Expected(source.Strings(), c.Break, false).toUtf8()) << c.Name;
        EXPECT_EQ(raw > 0, c.AnyRaw) << c.Name;
        EXPECT_LT(raw, out.size()) << c.Name; // the last lines end with the loader's CR LF
    }
}

// A big code-page document is kept as its bytes too, but they are no UTF-8: written as
// UTF-8 (its encoding changed, or the option that saves such files as UTF-8), every line
// is decoded and encoded, none goes out as the file's bytes.
TEST(TextPieces, CodePageLinesAreNeverWrittenAsUtf8Bytes)
{
    QTemporaryDir dir;
    const QString file = RulesFile(dir, 2000, "caf\xE9", "\n");
    TSmallChunks chunks(300);
    TSmallBudget budget(600);
    TEasyEditSource source;
    const TLoaded loaded = Lazy(file, source);
    ASSERT_TRUE(loaded.Encoding->IsSingleByte());
    ASSERT_TRUE(source.Strings().HasUndecodedText());
    qsizetype raw = 0;
    const QByteArray out = WrittenAsUtf8(source.Strings(), TEasyLineBreak::lbLF, raw);
    EXPECT_EQ(raw, 0);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(out, loaded.Encoding->GetString(f.readAll()).toUtf8());
    EXPECT_TRUE(out.contains("caf\xC3\xA9"));
}

} // namespace
