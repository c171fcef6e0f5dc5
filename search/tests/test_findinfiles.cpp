#include "SearchFixture.h"

#include "search/infiles/filesearch.h"
#include "search/infiles/frmFindInFiles.h"
#include "search/output/findresults.h"
#include "search/output/pnOutput.h"
#include "search/output/todoresults.h"

#include "foundation/myunicode.h"

#include "language/libraries/externalLibraryAPI_project.h"
#include "testing/TestSupport.h"

#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <sys/stat.h>
#include <unistd.h>

using search::TFileSearchRequest;
using search::TFileSearchSummary;
using search::TSearchType;

namespace {

struct TRun {
    TFileSearchSummary Summary;
    std::vector<search::TFileSearchHit> Hits;
    QStringList Files() const
    {
        QStringList names;
        for (const auto &h : Hits)
            names.append(h.File.Name);
        return names;
    }
};

TRun run(const TFileSearchRequest &R, int Threads = 3)
{
    TRun out;
    std::atomic<bool> stop{false};
    out.Summary = search::RunFileSearch(
        R, stop,
        [&](search::TFileSearchBatch &&B) {
            for (auto &h : B.Hits)
                out.Hits.push_back(std::move(h));
        },
        Threads);
    return out;
}

// The two runs found the same files, and the same hits in them down to
// their fragments.
void expectSameHits(const TRun &Got, const TRun &Expected)
{
    EXPECT_EQ(Got.Summary.Matches, Expected.Summary.Matches);
    ASSERT_EQ(Got.Files(), Expected.Files());
    for (size_t f = 0; f < Got.Hits.size(); ++f) {
        const search::TFindFile &a = Got.Hits[f].File, &b = Expected.Hits[f].File;
        SCOPED_TRACE(a.Name.toStdString());
        ASSERT_EQ(a.itCount, b.itCount);
        ASSERT_EQ(a.Hits.size(), b.Hits.size());
        for (size_t h = 0; h < a.Hits.size(); ++h) {
            EXPECT_EQ(a.Hits[h].Position, b.Hits[h].Position);
            EXPECT_EQ(a.Hits[h].Length, b.Hits[h].Length);
            EXPECT_EQ(a.Hits[h].Row, b.Hits[h].Row);
            EXPECT_EQ(a.Hits[h].Column, b.Hits[h].Column);
            EXPECT_EQ(a.Hits[h].Text, b.Hits[h].Text);
            EXPECT_EQ(a.Hits[h].NameAt, b.Hits[h].NameAt);
        }
        EXPECT_EQ(Got.Hits[f].Lines, Expected.Hits[f].Lines);
    }
}

// The request run as it is and with every file decoded and searched as
// text: both read every file and find the same hits.
void expectBothWaysAlike(TFileSearchRequest R, int Files)
{
    const TRun fast = run(R);
    R.DecodeEveryFile = true;
    const TRun full = run(R);
    EXPECT_EQ(fast.Summary.Files, Files);
    expectSameHits(fast, full);
}

ino_t inodeOf(const QString &Path)
{
    struct stat st;
    return ::stat(QFile::encodeName(Path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

class FindInFilesTest : public SearchFixture {
protected:
    QString root() const { return dir.path() + "/site"; }
    QString put(const QString &Rel, const QByteArray &Bytes) const
    {
        return testing_support::writeFile(root() + '/' + Rel, Bytes);
    }
    QString rel(const QString &Path) const { return Path.mid(root().size() + 1); }
    QStringList rels(const QStringList &Paths) const
    {
        QStringList r;
        for (const QString &p : Paths)
            r.append(rel(p));
        return r;
    }
    TFileSearchRequest request(const QString &Find, const QString &Filter = "*")
    {
        TFileSearchRequest r;
        r.Folder = root();
        r.Filter = Filter;
        r.FindText = Find;
        return r;
    }
};

TEST_F(FindInFilesTest, MasksRecursionBinaryTypesAndProjectExclusionsChooseTheFiles)
{
    put("a.css", "needle");
    put("b.html", "needle");
    put("README", "needle");
    put("sub/c.CSS", "needle");
    put("sub/deep/d.js", "needle");
    put("img/logo.png", "needle"); // a binary type: never read
    put("node_modules/x/e.css", "needle");
    put(".git/f.css", "needle"); // hidden folders are not entered
    put("sub/none.css", "nothing here");

    struct Case {
        const char *Filter;
        bool Recursive;
        QStringList Excludes;
        QStringList Expected;
        int Searched;
    } cases[] = {
        {"*.css", true, {}, {"a.css", "node_modules/x/e.css", "sub/c.CSS"}, 4},
        {"*.css", false, {}, {"a.css"}, 1},
        {"",
         true,
         {},
         {"a.css", "b.html", "node_modules/x/e.css", "README", "sub/c.CSS", "sub/deep/d.js"},
         7},
        {"*.*",
         true,
         {},
         {"a.css", "b.html", "node_modules/x/e.css", "sub/c.CSS", "sub/deep/d.js"},
         6},
        {"*.css; *.js", true, {"node_modules\\*.*"}, {"a.css", "sub/c.CSS", "sub/deep/d.js"}, 4},
        {"*",
         true,
         {"sub\\deep\\*.*", "*.html", "README"},
         {"a.css", "node_modules/x/e.css", "sub/c.CSS"},
         4},
    };
    for (const Case &c : cases) {
        TFileSearchRequest r = request("needle", c.Filter);
        r.Recursive = c.Recursive;
        r.ExcludeMasks = c.Excludes;
        const TRun got = run(r);
        SCOPED_TRACE(c.Filter);
        EXPECT_EQ(rels(got.Files()), c.Expected);
        EXPECT_EQ(got.Summary.Files, c.Searched);
        EXPECT_EQ(got.Summary.MatchFiles, c.Expected.size());
    }
    // The png is counted among the files the filters left out.
    EXPECT_GE(run(request("needle", "*")).Summary.Excluded, 1);
}

TEST_F(FindInFilesTest, HitsCarryPositionsOfTheTextWithCrLfBreaksAndTheirLines)
{
    // LF breaks count as CR LF, as the editor counts them, so a double-click
    // selects the hit.
    put("page.html", "<p>one</p>\n<p>two Needle</p>\n  needle\n");
    TFileSearchRequest r = request("needle");
    const TRun got = run(r);
    ASSERT_EQ(got.Hits.size(), 1u);
    const search::TFindFile &f = got.Hits[0].File;
    ASSERT_EQ(f.Hits.size(), 2u);
    EXPECT_EQ(f.Hits[0].Position, 20);
    EXPECT_EQ(f.Hits[0].Row, 2);
    EXPECT_EQ(f.Hits[0].Column, 8);
    EXPECT_EQ(f.Hits[0].Name(), u"Needle");
    EXPECT_EQ(f.Hits[0].FragmentStart(), u"<p>two ");
    EXPECT_EQ(f.Hits[0].FragmentEnd(), u"</p>");
    EXPECT_EQ(f.Hits[1].Row, 3);
    EXPECT_EQ(f.Hits[1].Column, 3);

    r.MatchCase = true;
    EXPECT_EQ(run(r).Summary.Matches, 1);
}

TEST_F(FindInFilesTest, EveryEncodingIsSearchedAsItsTextNotItsBytes)
{
    // A UTF-16 file's bytes never hold the ASCII text; a Latin-1 file's é is
    // one byte; the Kelvin sign counts as "k" when case is ignored.
    put("utf16.css",
        QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(u".kiwi { }"), 18));
    put("latin1.css", "/* caf\xE9 kiwi */");
    put("kelvin.css", "/* \xE2\x84\xAAIWI */");
    put("plain.css", "/* nothing */");
    TFileSearchRequest r = request("kiwi");
    EXPECT_EQ(rels(run(r).Files()), (QStringList{"kelvin.css", "latin1.css", "utf16.css"}));
    r.MatchCase = true;
    EXPECT_EQ(rels(run(r).Files()), (QStringList{"latin1.css", "utf16.css"}));
    r = request(QString::fromUtf8("café"));
    EXPECT_EQ(rels(run(r).Files()), QStringList{"latin1.css"});
}

TEST_F(FindInFilesTest, Utf8FilesSearchedInTheirBytesGiveWhatTheirDecodedTextGives)
{
    // Hits near both ends and deep in long lines; breaks LF, CR LF, CR and
    // mixed; characters of two, three and four bytes (a surrogate pair)
    // before hits; word characters outside ASCII beside a hit; a stray byte
    // before a hit; a byte-order mark.
    const QByteArray longLine = QByteArray(150, 'x') + " tag " + QByteArray(150, 'y');
    const QByteArray mb = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const QByteArray files[] = {
        "tag\nmiddle tag here\nend tag",
        "tag\r\nmiddle " + mb + " tag\r\n" + longLine + "\r\nend tag",
        "a\rb tag\rc " + mb + "tag",
        "one\r\ntwo\nthree\rtag " + mb + " TAG",
        longLine + "\n" + longLine + "\n" + mb + mb + mb + "tag",
        "\xEF\xBB\xBF" + mb + " tag \xC3\xA9tag tag\xC3\xA9 (tag)",
        QByteArray(300, 'q') + mb + "tag" + mb + QByteArray(300, 'r'),
        "caf\xC3\xA9 tag \xC3\xA9\xC3\xA9 \xFF tag",
    };
    for (int i = 0; i < int(std::size(files)); ++i)
        put(QString("f%1.txt").arg(i), files[i]);
    // Hits 99 to 101 characters from their line's ends and from the file's
    // ends (where the fragments change from whole to cut), past the reach of
    // the bytes read around a hit, and after characters of several bytes.
    // A character of two units (a surrogate pair) where a side's hundred
    // units end, before and after the hit.
    int extra = 0;
    for (const QByteArray &brk : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\r")})
        for (int d : {98, 99, 100, 101, 102, 500}) {
            const QByteArray line = QByteArray(d, 'x') + "tag" + QByteArray(d, 'y');
            put(QString("g%1.txt").arg(extra++), "head" + brk + line + brk + "tail");
            put(QString("g%1.txt").arg(extra++), line);
            put(QString("g%1.txt").arg(extra++), mb + QByteArray(d - 2, 'x') + "tag" + brk + mb);
            put(QString("g%1.txt").arg(extra++),
                "tag" + QByteArray(d - 1, 'y') + mb + "z" + brk + "tag" + QByteArray(d, 'y') + mb);
        }
    // Plain text and expressions (whose hits come from the bytes as well).
    struct Mode {
        const char *Find;
        bool Regex, MatchCase, WholeWord, Fragments;
    } modes[] = {
        {"tag", false, true, false, true},       {"tag", false, false, false, true},
        {"tag", false, true, true, true},        {"tag", false, false, true, false},
        {"t[a]g", true, true, false, true},      {"(?<=\\W)TAG\\b", true, false, false, true},
        {"\\S+tag\\s*", true, true, false, true}};
    for (const Mode &m : modes) {
        TFileSearchRequest r = request(m.Find);
        r.Regex = m.Regex;
        r.MatchCase = m.MatchCase;
        r.WholeWord = m.WholeWord;
        r.Fragments = m.Fragments;
        r.LineTexts = m.Regex;
        const TRun bytes = run(r);
        r.DecodeEveryFile = true;
        const TRun text = run(r);
        SCOPED_TRACE(QString("%1 case %2 words %3")
                         .arg(m.Find)
                         .arg(m.MatchCase)
                         .arg(m.WholeWord)
                         .toStdString());
        expectSameHits(bytes, text);
    }
}

TEST_F(FindInFilesTest, RegexSearchesPassOverFilesWithoutTheirLiteralYetFindWhatTheyFoundBefore)
{
    // Files the literal pass could misjudge: case variants, letters that
    // fold to ASCII only under Unicode rules (Kelvin sign, long s), UTF-16,
    // a single-byte code page, breaks inside and around the match.
    const QByteArray files[] = {
        ".btn-primary { color: red }\n.btn-Primary { }\n",
        "BTN-PRIMARY\r\nmargin: 0 auto;\r\nmargin:0\n",
        "\xE2\x84\xAA"
        "elvin \xC5\xBF"
        "ort\n",
        "kelvin sort\n",
        QByteArray("\xFF\xFE", 2) +
            QByteArray(reinterpret_cast<const char *>(u"colour color .btn-primary\r\n"),
                       sizeof(u"colour color .btn-primary\r\n") - 2),
        "caf\xE9 colour \x80 needle-token-for-the-bench\n",
        "needle-x-for-the-bunch\nneedle-x-for-the-\nbench\n",
        "nothing to see\n",
    };
    for (int i = 0; i < int(std::size(files)); ++i)
        put(QString("f%1.css").arg(i), files[i]);
    const char *patterns[] = {
        "\\.btn-primary\\b",
        "colou?r",
        "needle-[a-z]+-for-the-b[aeiou]nch",
        "(?i)kelvin",
        "kelvin|sort",
        "margin:\\s*0",
        "^[a-z]+-primary",
        "sort$",
        "for-the-\\s*bench",
        "kelvin",
    };
    for (const char *p : patterns)
        for (bool matchCase : {true, false}) {
            TFileSearchRequest r = request(QString::fromUtf8(p));
            r.Regex = true;
            r.MatchCase = matchCase;
            const TRun fast = run(r);
            r.DecodeEveryFile = true;
            const TRun full = run(r);
            SCOPED_TRACE(QString("%1 case %2").arg(p).arg(matchCase).toStdString());
            EXPECT_EQ(fast.Summary.Files, full.Summary.Files);
            expectSameHits(fast, full);
        }
    // The cases that matter were met: the long s and the Kelvin sign match
    // "sort" and "kelvin" when case is ignored.
    TFileSearchRequest r = request("kelvin");
    r.Regex = true;
    EXPECT_EQ(run(r).Summary.Matches, 2);
}

TEST_F(FindInFilesTest, FilesMatchedInTheirBytesGiveWhatTheirTextGives)
{
    // Regular expressions run on the bytes of UTF-8 files (and of big files
    // in a code page, turned into UTF-8) before any text is decoded; plain
    // text is found in big code-page files' bytes as well. The text has CR LF
    // breaks where the bytes have LF or CR, stray bytes become characters,
    // and "\C" is one byte in the bytes but one unit in the text.
    QByteArray big;
    for (int i = 0; i < 1200; ++i)
        big += "line " + QByteArray::number(i) + " of a long caf\xE9 file\n";
    // Every byte of the code page beside the text searched for, in a file
    // too big to name its code page.
    QByteArray everyByte;
    for (int i = 0; everyByte.size() < 40000; ++i)
        everyByte += "tag" + QByteArray(1, char(0x80 + i % 128)) + (i % 9 ? " " : "\r");
    const QByteArray files[] = {
        "a tag\nb\n\nend tag \n",
        "tag\r\n\r\nx tag  \r\n",
        "tag\rnext \rlast",
        "one\ntwo\r\nthree tag\r",
        "caf\xC3\xA9 \xFF tag\n",
        big + "\xE9tag \xC9 Tag\nend tag",
        QByteArray("tag\0tag\n", 8),
        "\xF0\x9F\x98\x80tag\n\xC3\xA9 tag",
        everyByte,
        "first\ntag one\rtag two\ntag\n x tag\n",
        // A hit on the CR of a pair, the LF then starting a long stretch.
        "a tag\r\n" + QByteArray(40, 'x') + "\r\n" + QByteArray(40, 'y') + " tag\r\nz",
    };
    for (int i = 0; i < int(std::size(files)); ++i)
        put(QString("f%1.txt").arg(i), files[i]);
    const struct {
        const char *Pattern;
        bool Regex;
    } cases[] = {
        {"\\s+$", true},
        {"[^a-z ]tag", true},
        {"tag\\s*\\n", true},
        {"\\r", true},
        {"^$", true},
        {"caf.", true},
        {"\\W{2}tag", true},
        {"(?<=\\n)x", true},
        {"\\x{FFFD}", true},
        {".tag", true},
        {"\\Ctag", true},
        {"tag$", true},
        {"\\x00", true},
        {"tag", false},
        {"long", false},
        {"TAG", false},
        {"tag\\w", true},
        {"\\btag\\W", true},
        {"g\\S\\s", true},
        {"\\p{Lu}", true},
        // Expressions that can meet no break, run on LF and CR files as
        // they are: anchors, boundaries and lookarounds at the breaks.
        {"^tag", true},
        {"\\btag\\b", true},
        {"(?<=x )t[ag]+", true},
        {"(?i)[a-z]+$", true},
        {"(?x) t a g", true},
        {"tag.", true},
        {"(?m)^\\w+ tag", true},
    };
    for (const auto &c : cases)
        for (bool matchCase : {true, false})
            for (bool wholeWord : {false, true}) {
                if (c.Regex && wholeWord)
                    continue;
                TFileSearchRequest r = request(QString::fromUtf8(c.Pattern));
                r.Regex = c.Regex;
                r.MatchCase = matchCase;
                r.WholeWord = wholeWord;
                r.LineTexts = true;
                SCOPED_TRACE(QString("%1 case %2 words %3")
                                 .arg(c.Pattern)
                                 .arg(matchCase)
                                 .arg(wholeWord)
                                 .toStdString());
                expectBothWaysAlike(r, int(std::size(files)));
            }
    // The cases met what they are for: "\r" finds the CR of breaks made
    // CR LF, a stray byte is a character of the text, and the code page's
    // letters are word characters to an expression run on its bytes.
    TFileSearchRequest r = request("\\r");
    r.Regex = true;
    EXPECT_EQ(run(r).Summary.MatchFiles, 11);
    r = request("\\x{FFFD} tag");
    r.Regex = true;
    EXPECT_EQ(rels(run(r).Files()), QStringList{"f4.txt"});
    r = request("g\\w");
    r.Regex = true;
    const TRun letters = run(r);
    ASSERT_EQ(rels(letters.Files()), QStringList{"f8.txt"});
    EXPECT_EQ(letters.Hits[0].File.Hits[0].Name(), QString::fromUtf8("gƒ"));
}

TEST_F(FindInFilesTest, EachHitCarriesItsWholeLineWhenAsked)
{
    // The lines as the text splits them at CR LF, CR and LF; hits on a
    // long line, a match that starts on a break, a file in a code page.
    const QByteArray longLine = QByteArray(3000, 'x') + " tag " + QByteArray(3000, 'y') + " tag";
    put("a.txt", "first tag\r\n" + longLine + "\r\nlast\r\n");
    put("b.txt", "tag\nsecond\rthird tag\n");
    put("c.txt", "caf\xE9 tag\ntag");
    for (bool regex : {false, true})
        for (bool decode : {false, true}) {
            TFileSearchRequest r = request(regex ? "tag(\\n|\\r)?" : "tag");
            r.Regex = regex;
            r.LineTexts = true;
            r.DecodeEveryFile = decode;
            const TRun got = run(r);
            SCOPED_TRACE(QString("regex %1 decoded %2").arg(regex).arg(decode).toStdString());
            ASSERT_EQ(got.Hits.size(), 3u);
            for (const search::TFileSearchHit &h : got.Hits) {
                const QStringList lines = foundation::DecodeFileTextQuiet(h.File.Name)
                                              .split(QRegularExpression("\r\n|\r|\n"));
                ASSERT_EQ(h.Lines.size(), h.File.Hits.size());
                for (size_t k = 0; k < h.Lines.size(); ++k)
                    EXPECT_EQ(h.Lines[k], lines.value(h.File.Hits[k].Row - 1));
            }
        }
    // Matches that start on a break belong to the line the break ends;
    // the LF of a CR LF pair, to the next one.
    const struct {
        const char *Pattern;
        const char *Line;
    } onBreaks[] = {
        {"\\nsecond", "tag"},
        {"(?<=\\r)\\x0asecond", "second"},
        {"\\rthird", "second"},
    };
    for (const auto &c : onBreaks) {
        TFileSearchRequest r = request(c.Pattern, "b.txt");
        r.Regex = true;
        r.LineTexts = true;
        const TRun got = run(r);
        SCOPED_TRACE(c.Pattern);
        ASSERT_EQ(got.Hits.size(), 1u);
        EXPECT_EQ(got.Hits[0].Lines, std::vector<QString>{c.Line});
    }
}

TEST_F(FindInFilesTest, PlainSearchesGiveWhatTheDecodedTextGivesInEveryEncoding)
{
    // Every file holds the words in its own encoding and break style; the
    // searches read some of them in their bytes and decode the rest, and
    // must give what decoding every file gives.
    const auto utf16 = [](const char16_t *Text, bool Bom) {
        QByteArray b = Bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
        for (const char16_t *p = Text; *p; ++p)
            b += char(*p & 0xFF), b += char(*p >> 8);
        return b;
    };
    const struct {
        const char *Name;
        QByteArray Bytes;
    } files[] = {
        {"bom.css", "\xEF\xBB\xBF/* Caf\xC3\xA9 kiwi */\n.kiwi { }\nKIWI"},
        {"utf8.css", "a { }\r\n/* CAF\xC3\x89 */ .Kiwi\r\nlast kiwi"},
        {"utf16.css", utf16(u"one\r\ncafé KIWI\r\nkiwi", true)},
        {"latin1.css", "/* caf\xE9 */\r\n.kiwi {}\r\nCAF\xC9"},
        {"cr.css", "kiwi\rcaf\xC3\xA9\rend KiWi"},
        {"nobreak.css", "no break at the end: caf\xC3\xA9 kiwi"},
        {"kelvin.css", "\xE2\x84\xAAIWI \xC4\xB0 i\n"},
        {"none.css", "nothing here\n"},
        // Small, and read in the code page its meta tag names.
        {"meta.css", "<META charset=\"windows-1251\"> \xEA\xE8\xE2\xE8 kiwi \xC9"},
    };
    for (const auto &f : files)
        put(f.Name, f.Bytes);
    const QString needles[] = {"kiwi",
                               "KIWI",
                               QString::fromUtf8("café"),
                               QString::fromUtf8("CAFÉ"),
                               "i",
                               QString::fromUtf8("é kiwi"),
                               QString::fromUtf8("киви")};
    for (const QString &needle : needles)
        for (bool matchCase : {true, false})
            for (bool wholeWord : {false, true}) {
                TFileSearchRequest r = request(needle);
                r.MatchCase = matchCase;
                r.WholeWord = wholeWord;
                SCOPED_TRACE(QString("%1 case %2 words %3")
                                 .arg(needle)
                                 .arg(matchCase)
                                 .arg(wholeWord)
                                 .toStdString());
                expectBothWaysAlike(r, int(std::size(files)));
            }
    // The table met what it is for: hits in every encoding, a Kelvin sign
    // and a dotted capital I when case is ignored, a hit on a last line
    // without a break.
    TFileSearchRequest r = request("kiwi");
    EXPECT_EQ(rels(run(r).Files()),
              (QStringList{"bom.css", "cr.css", "kelvin.css", "latin1.css", "meta.css",
                           "nobreak.css", "utf16.css", "utf8.css"}));
    r = request(QString::fromUtf8("café"));
    EXPECT_EQ(run(r).Summary.Matches, 7);
    r = request(QString::fromUtf8("киви"));
    EXPECT_EQ(rels(run(r).Files()), QStringList{"meta.css"});
}

TEST_F(FindInFilesTest, ManyFilesComeBackInTheirSortedOrderWhateverTheThreads)
{
    // More files than the workers may run ahead of the delivery, in folders
    // whose names sort between the files, with hits scattered among them.
    QStringList expected;
    for (int i = 0; i < 700; ++i) {
        const QString name = QString("d%1/%2f%3.css").arg(i % 7).arg(i % 3 ? "" : "sub/").arg(i);
        const bool hit = i % 5 == 0;
        const QString path = put(name, hit ? "x\nneedle\n" : "nothing\n");
        if (hit)
            expected << path;
    }
    std::sort(expected.begin(), expected.end(), [](const QString &A, const QString &B) {
        const int c = QString::compare(A, B, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : A < B;
    });
    for (int threads : {1, 2, 4, 8}) {
        SCOPED_TRACE(threads);
        int searched = 0;
        TRun got;
        std::atomic<bool> stop{false};
        got.Summary = search::RunFileSearch(
            request("needle"), stop,
            [&](search::TFileSearchBatch &&B) {
                searched += B.FilesSearched;
                for (auto &h : B.Hits)
                    got.Hits.push_back(std::move(h));
            },
            threads);
        EXPECT_EQ(got.Files(), expected);
        EXPECT_EQ(got.Summary.Files, 700);
        EXPECT_EQ(searched, 700);
        EXPECT_EQ(got.Summary.Matches, int(expected.size()));
        EXPECT_FALSE(got.Summary.Stopped);
    }
}

TEST_F(FindInFilesTest, WholeWordsApplyOnlyToTextsOfLettersAndDigits)
{
    EXPECT_TRUE(search::WholeWordsApply("nav2"));
    EXPECT_TRUE(search::WholeWordsApply(QString::fromUtf8("café")));
    EXPECT_FALSE(search::WholeWordsApply("nav-bar"));
    EXPECT_FALSE(search::WholeWordsApply("my_var"));
    EXPECT_FALSE(search::WholeWordsApply(""));
}

// Whole words: a word character is a letter with an upper and a lower case or
// a digit; "_", "-" and letters without case end a word. Both the bytes and
// the decoded text read them so.
TEST_F(FindInFilesTest, WholeWordsEndAtUnderscoresHyphensAndLettersWithoutCase)
{
    const struct {
        const char *Name;
        QByteArray Text;
        bool Found;
    } cases[] = {
        {"underscore.css", ".btn_primary { }\n", true},
        {"hyphen.css", ".btn-primary { }\n", true},
        {"alone.css", "btn\n", true},
        {"longer.css", ".button { }\n", false},
        {"digit.css", ".btn2 { }\n", false},
        {"accented.css", "\xC3\xA9" "btn\n", false},
        {"ideograph.css", "\xE6\x97\xA5" "btn\n", true},
    };
    for (const auto &c : cases)
        put(c.Name, c.Text);
    TFileSearchRequest r = request("btn");
    r.WholeWord = true;
    for (bool decode : {false, true}) {
        SCOPED_TRACE(decode ? "decoded" : "bytes");
        r.DecodeEveryFile = decode;
        const QStringList found = run(r).Files();
        for (const auto &c : cases)
            EXPECT_EQ(std::any_of(found.begin(), found.end(),
                                  [&](const QString &F) { return F.endsWith(u'/' + QString(c.Name)); }),
                      c.Found)
                << c.Name << " in " << found.join(", ").toStdString();
    }
}

TEST_F(FindInFilesTest, ReplaceAllWritesEachChangedFileBackInItsOwnEncodingAndBom)
{
    struct Case {
        const char *Name;
        QByteArray Before, After;
    } cases[] = {
        {"bom.css", "\xEF\xBB\xBF.old { content: \"\xC3\xA9\"; }",
         "\xEF\xBB\xBF.new { content: \"\xC3\xA9\"; }"},
        {"nobom.css", ".old { content: \"\xC3\xA9\"; }\n", ".new { content: \"\xC3\xA9\"; }\n"},
        {"utf16.css",
         QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(u".old{}\r\n"), 16),
         QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(u".new{}\r\n"), 16)},
        {"cp1252.css", ".old { content: \"caf\xE9 \x80\"; }",
         ".new { content: \"caf\xE9 \x80\"; }"},
    };
    for (const Case &c : cases)
        put(c.Name, c.Before);
    const QString untouched = put("other.css", ".keep { }");
    const ino_t untouchedInode = inodeOf(untouched);

    TFileSearchRequest r = request("old");
    r.Type = TSearchType::stReplaceAll;
    r.ReplaceText = "new";
    const TRun got = run(r);
    EXPECT_EQ(got.Summary.Replacements, 4);
    EXPECT_EQ(got.Summary.ChangedFiles, 4);
    EXPECT_TRUE(got.Summary.Skipped.empty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(testing_support::readFile(root() + '/' + c.Name), c.After);
    }
    // A file without a match is not rewritten at all.
    EXPECT_EQ(inodeOf(untouched), untouchedInode);
}

TEST_F(FindInFilesTest, ReplaceAllLeavesFilesItCannotRewriteFaithfullyAsTheyWere)
{
    // A stray byte that is no UTF-8 in an otherwise UTF-8 file would be lost
    // on writing; a file changed after it was read keeps its new content.
    const QByteArray stray = "/* \xC3\xA9\xC3\xA9\xC3\xA9 */ .old { } \xFF\n";
    const QString strayFile = put("stray.css", stray);
    const QString raced = put("raced.css", ".old { }");
    put("fine.css", ".old { }");

    TFileSearchRequest r = request("old");
    r.Type = TSearchType::stReplaceAll;
    r.ReplaceText = "new";
    r.BeforeWrite = [&](const QString &File) {
        if (File == raced)
            testing_support::writeFile(raced, ".old { color: red }");
    };
    const TRun got = run(r);
    EXPECT_EQ(testing_support::readFile(strayFile), stray);
    EXPECT_EQ(testing_support::readFile(raced), ".old { color: red }");
    EXPECT_EQ(testing_support::readFile(root() + "/fine.css"), ".new { }");
    EXPECT_EQ(got.Summary.ChangedFiles, 1);
    ASSERT_EQ(got.Summary.Skipped.size(), 2u);
    EXPECT_EQ(got.Summary.Skipped[0].FileName, raced);
    EXPECT_EQ(got.Summary.Skipped[0].Reason, search::TSkipReason::ChangedOnDisk);
    EXPECT_EQ(got.Summary.Skipped[1].FileName, strayFile);
    EXPECT_EQ(got.Summary.Skipped[1].Reason, search::TSkipReason::NotLossless);
}

// A replacement the file's code page cannot hold leaves that file alone and
// says so, where writing it would have turned it into question marks; the
// files that can take it are still written.
TEST_F(FindInFilesTest, ReplaceAllSkipsFilesWhoseCodePageCannotStoreTheReplacement)
{
    const QByteArray latin = "body {\r\n  font-family: \"Caf\xE9\";\r\n}\r\n";
    const QString latinFile = put("latin1.css", latin);
    const QString utf8File = put("utf8.css", "/* Caf\xC3\xA9 */\n");

    TFileSearchRequest r = request("Caf");
    r.Type = TSearchType::stReplaceAll;
    r.ReplaceText = QString::fromUtf8("\xE2\x98\x85 Caf"); // a star: no character of cp1252
    const TRun star = run(r);
    EXPECT_EQ(testing_support::readFile(latinFile), latin);
    EXPECT_EQ(testing_support::readFile(utf8File), "/* \xE2\x98\x85 Caf\xC3\xA9 */\n");
    EXPECT_EQ(star.Summary.ChangedFiles, 1);
    ASSERT_EQ(star.Summary.Skipped.size(), 1u);
    EXPECT_EQ(star.Summary.Skipped[0].FileName, latinFile);
    EXPECT_EQ(star.Summary.Skipped[0].Reason, search::TSkipReason::Unencodable);

    // Characters of the code page go in as its bytes.
    r.FindText = "font-family";
    r.ReplaceText = QString::fromUtf8("\xC2\xA9"
                                      "font-family");
    const TRun copyright = run(r);
    EXPECT_TRUE(copyright.Summary.Skipped.empty());
    EXPECT_EQ(testing_support::readFile(latinFile), "body {\r\n  \xA9"
                                                    "font-family: \"Caf\xE9\";\r\n}\r\n");
}

// A pattern that spans a line break finds, and replaces, the same breaks in
// files kept with LF as in files kept with CR LF, each file keeping its kind.
TEST_F(FindInFilesTest, LineBreaksInAPatternMatchLfAndCrLfFilesAlike)
{
    const QString lf = put("lf.css", ".a { color: red;\n}\n.b { margin: 0;\n}\n");
    const QString crlf = put("crlf.css", ".a { color: red;\r\n}\r\n");
    for (const char *pattern : {";\\n\\}", ";\\r\\n\\}", ";\\r?\\n\\}"}) {
        SCOPED_TRACE(pattern);
        TFileSearchRequest r = request(pattern);
        r.Regex = true;
        EXPECT_EQ(run(r).Summary.Matches, 3);
    }
    TFileSearchRequest r = request(";\\n\\}");
    r.Regex = true;
    r.Type = TSearchType::stReplaceAll;
    r.ReplaceText = "; }";
    EXPECT_EQ(run(r).Summary.Replacements, 3);
    EXPECT_EQ(testing_support::readFile(lf), ".a { color: red; }\n.b { margin: 0; }\n");
    EXPECT_EQ(testing_support::readFile(crlf), ".a { color: red; }\r\n");
}

TEST_F(FindInFilesTest, StoppingEndsTheRunAfterTheFilesAtHandAndKeepsWhatWasDone)
{
    for (int i = 0; i < 300; ++i)
        put(QString("f%1.css").arg(i, 3, 10, QChar('0')), ".old");
    std::atomic<bool> stop{false};
    TFileSearchRequest r = request("old");
    r.Type = TSearchType::stReplaceAll;
    r.ReplaceText = "new";
    r.BeforeWrite = [&](const QString &) { stop = true; };
    const TFileSearchSummary s = search::RunFileSearch(
        r, stop, [](search::TFileSearchBatch &&) {}, 2);
    EXPECT_TRUE(s.Stopped);
    EXPECT_GE(s.ChangedFiles, 1);
    EXPECT_LE(s.ChangedFiles, 2); // one file at hand per thread
    // Which thread writes first is up to the scheduler: count what was written instead.
    int written = 0;
    for (int i = 0; i < 300; ++i)
        written += testing_support::readFile(
                       root() + QString("/f%1.css").arg(i, 3, 10, QChar('0'))) == ".new";
    EXPECT_EQ(written, s.ChangedFiles);
    EXPECT_EQ(testing_support::readFile(root() + "/f299.css"), ".old");

    std::atomic<bool> early{true};
    const TFileSearchSummary none =
        search::RunFileSearch(request("old"), early, [](search::TFileSearchBatch &&) {});
    EXPECT_TRUE(none.Stopped);
    EXPECT_EQ(none.Files, 0);
}

TEST_F(FindInFilesTest, ABadPatternEndsTheSearchBeforeAnyFileIsRead)
{
    put("a.css", "x");
    TFileSearchRequest r = request("(unclosed");
    r.Regex = true;
    const TRun got = run(r);
    EXPECT_TRUE(got.Summary.PatternError);
    EXPECT_EQ(got.Summary.Files, 0);
}

TEST_F(FindInFilesTest, TheTodoSearchGroupsCommentsByKeyword)
{
    put("app.js", "// FIXME: check the input\r\nlet a; // TODO: rename\n// todo: not listed\n");
    put("style.css", "/* CHANGED: colours */\n");
    put("tail.js", "let b;\n// TODO: last line, no break");
    put("skip.txt", "TODO: not a project type");
    TFileSearchRequest r;
    r.Folder = root();
    r.Filter = "*.js;*.css";
    r.Todo = true;
    r.Regex = true;
    r.MatchCase = true;
    r.FindText = search::DefaultTodoPattern();

    search::TTodoModel model;
    for (const auto &h : run(r).Hits)
        model.AddItems(std::vector<search::TTodoItem>(h.Todos));
    ASSERT_EQ(model.GroupCount(), 3);
    EXPECT_EQ(model.GroupName(0), "FIXME");
    ASSERT_EQ(model.ItemCount(0), 1);
    EXPECT_EQ(model.Item(0, 0).Name, " check the input");
    EXPECT_EQ(model.Item(0, 0).FName, "app.js");
    EXPECT_EQ(model.Item(0, 0).Row, 1);
    ASSERT_EQ(model.ItemCount(1), 2);
    EXPECT_EQ(model.Item(1, 0).Name, " rename");
    EXPECT_EQ(model.Item(1, 0).Row, 2);
    EXPECT_EQ(model.Item(1, 1).Name, " last line, no break");
    EXPECT_EQ(model.ItemCount(2), 1);
    EXPECT_EQ(model.CopyText(0, 0), "\r\napp.js (1)\t check the input");

    // A group without items goes when the run is closed.
    search::TTodoModel fixmeOnly;
    fixmeOnly.AddItems({{"FIXME", "x", "a.js", "/a.js", 1, 1}});
    fixmeOnly.RemoveEmptyGroups();
    ASSERT_EQ(fixmeOnly.GroupCount(), 1);
    EXPECT_EQ(fixmeOnly.GroupName(0), "FIXME");
}

TEST_F(FindInFilesTest, TheTodoPatternComesFromTheDataFileWhenItNamesOne)
{
    EXPECT_EQ(search::LoadTodoPattern(dir.path() + "/nodata"), search::DefaultTodoPattern());
    testing_support::writeFile(dir.path() + "/data/todo.ini", "[Todo]\nPattern=(HACK):[^\\n]*\n");
    EXPECT_EQ(search::LoadTodoPattern(dir.path() + "/data"), "(HACK):[^\\n]*");
}

// ---------------------------------------------------------------------------
// The window, with the Output panel.

class FindInFilesWindowTest : public FindInFilesTest {
protected:
    void SetUp() override
    {
        FindInFilesTest::SetUp();
        panel = search::CreateOutputPanel(nullptr);
        window = search::CreateFindInFilesWindow(nullptr);
    }
    void TearDown() override
    {
        search::FreeFindInFilesWindow();
        delete panel;
        language::CurrentProjectHook = nullptr;
        FindInFilesTest::TearDown();
    }
    // Fills the fields as the user would and clicks Button; waits for the end.
    void click(QPushButton *Button, const QString &Find, const QString &Folder,
               const QString &Filter = "*.*")
    {
        window->edFind->setCurrentText(Find);
        window->edDirectory->setCurrentText(Folder);
        window->edFilter->setCurrentText(Filter);
        window->btnFindClick(Button);
        waitForEnd();
    }
    void waitForEnd()
    {
        if (!window->IsSearching())
            return;
        QEventLoop loop;
        QObject::connect(window, &search::TfmFindInFiles::searchDone, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    search::TpnOutput *panel = nullptr;
    search::TfmFindInFiles *window = nullptr;
};

TEST_F(FindInFilesWindowTest, FindListsTheFilesWithHitsInTheOutputPanelAndCountsThem)
{
    put("a.css", ".nav { }\n.nav-bar { }\n");
    put("b.css", ".other { }\n");
    put("logo.png", ".nav");
    window->cbAdvResults->setChecked(true);
    click(window->btnFind, "nav", root());

    ASSERT_EQ(panel->Results()->FileCount(), 1);
    EXPECT_EQ(rel(panel->Results()->File(0).Name), "a.css");
    EXPECT_EQ(panel->Results()->File(0).Hits.size(), 2u);
    EXPECT_EQ(panel->StatusText(),
              "2 files searched, 2 matches found in 1 files (1 files excluded by filters)");
    // One file with its hits: the tree shows them open.
    EXPECT_TRUE(panel->vstOutput->isExpanded(panel->Results()->FileIndex(0)));
    const QTreeWidget *list = panel->lvOutput;
    ASSERT_GE(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(list->topLevelItemCount() - 1)->text(0), "Matches found: 2");
    EXPECT_EQ(search::LastFileSearch().FindText, "nav");
    // The folder and filter went into their histories.
    EXPECT_EQ(window->DirectoryHistory().value(0), root());
    EXPECT_FALSE(window->IsSearching());
    EXPECT_EQ(window->btnClose->text(), "Close");
}

// Enter in the find field is Find in either mode: the hits are listed, not
// marked for replacement.
TEST_F(FindInFilesWindowTest, EnterFindsInEitherMode)
{
    put("a.css", ".nav { }\n");
    window->Replace = true;
    window->AlignControls(search::TSearchDialogLayout::sdlSingleReplace);
    window->show();
    window->edFind->setCurrentText("nav");
    window->edReplace->setCurrentText("menu");
    window->edDirectory->setCurrentText(root());
    QTest::keyClick(window->edFind->lineEdit(), Qt::Key_Return);
    waitForEnd();
    ASSERT_EQ(panel->Results()->FileCount(), 1);
    EXPECT_FALSE(panel->Results()->File(0).IsItemToBeReplaced);
    EXPECT_TRUE(window->btnFind->isVisible());
}

// Rows name files as the searched folder holds them, wide enough to read;
// the tip and a copied row keep the whole path.
TEST_F(FindInFilesWindowTest, FileRowsShowPathsWithinTheSearchedFolder)
{
    put("assets/css/theme/landing.css", "body { }\n.nav { }\n");
    panel->resize(1000, 300);
    panel->show();
    window->cbAdvResults->setChecked(true);
    click(window->btnFind, "nav", root());

    ASSERT_EQ(panel->Results()->FileCount(), 1);
    const QModelIndex file = panel->Results()->FileIndex(0);
    EXPECT_EQ(file.data().toString(), "assets/css/theme/landing.css");
    EXPECT_EQ(file.data(Qt::ToolTipRole).toString(), panel->Results()->File(0).Name);
    EXPECT_GE(panel->vstOutput->columnWidth(0),
              panel->vstOutput->fontMetrics().horizontalAdvance("assets/css/theme/landing.css"));
    EXPECT_EQ(panel->Results()->index(0, 0, file).data().toString(), "[2:2]");
    EXPECT_TRUE(panel->Results()->CopyText(0, -1).contains(panel->Results()->File(0).Name));
}

TEST_F(FindInFilesWindowTest, ReplaceAllAsksFirstAndReportsTheCount)
{
    const QString a = put("a.css", ".old { } .old { }");
    window->Replace = true;
    window->AlignControls(search::TSearchDialogLayout::sdlSingleReplace);
    // The window keeps its one caption in either mode.
    EXPECT_EQ(window->windowTitle(), "Find in Files");
    window->edReplace->setCurrentText("new");

    answers.push_back(foundation::PromptAnswer::No);
    click(window->btnReplaceAll, "old", root());
    EXPECT_EQ(testing_support::readFile(a), ".old { } .old { }");

    answers.push_back(foundation::PromptAnswer::Yes);
    messages.clear();
    click(window->btnReplaceAll, "old", root());
    EXPECT_EQ(testing_support::readFile(a), ".new { } .new { }");
    EXPECT_EQ(messages, QStringList{"2 replacements were made."});
}

// A file of the list that cannot be read (here its bytes give an I/O error,
// which no permission of root escapes) is named in the report with the
// reason, instead of passing as if it had no match.
TEST_F(FindInFilesWindowTest, ReplaceAllNamesTheFilesItCouldNotRead)
{
    const QString a = put("a.css", ".old { }");
    const QString broken = root() + "/broken.css";
    ASSERT_EQ(::symlink("/proc/self/mem", QFile::encodeName(broken).constData()), 0);
    window->Replace = true;
    window->AlignControls(search::TSearchDialogLayout::sdlSingleReplace);
    window->edReplace->setCurrentText("new");
    answers.push_back(foundation::PromptAnswer::Yes);
    messages.clear();
    click(window->btnReplaceAll, "old", root(), "*.css");
    EXPECT_EQ(testing_support::readFile(a), ".new { }");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(broken + " (could not be read: "))
        << messages[0].toStdString();
    const search::TFileSearchSummary &summary = window->LastSummary();
    ASSERT_EQ(summary.Skipped.size(), 1u);
    EXPECT_EQ(summary.Skipped[0].Reason, search::TSkipReason::Unreadable);
}

TEST_F(FindInFilesWindowTest, AMissingFolderOrProjectIsReportedAndNothingRuns)
{
    click(window->btnFind, "x", root() + "/missing");
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.value(0).startsWith("The specified folder does not exist."));
    EXPECT_FALSE(window->IsSearching());

    messages.clear();
    window->rbProject->setChecked(true);
    window->ApplyFindInProject(true);
    EXPECT_TRUE(messages.value(0).startsWith("There is no project selected."));
    EXPECT_TRUE(window->rbFolder->isChecked());

    // With a project, its root and file types take the folder and filter.
    put("p/a.css", "x");
    language::CurrentProjectHook = [this](QString &Name, language::TProjectFolder &F) {
        Name = "site";
        F.RootFolder = root() + "/p/";
        F.FileTypes = "*.css;*.html";
        return true;
    };
    window->rbProject->setChecked(true);
    window->ApplyFindInProject(true);
    EXPECT_EQ(window->edDirectory->currentText(), root() + "/p");
    EXPECT_EQ(window->edFilter->currentText(), "*.css;*.html");
    EXPECT_FALSE(window->edDirectory->isEnabled());
}

TEST_F(FindInFilesWindowTest, TheProjectTodoSearchFillsTheGroupsAndDropsEmptyOnes)
{
    put("a.js", "// TODO: one\n// FIXME: two\n");
    put("node_modules/x.js", "// TODO: excluded\n");
    language::TProjectFolder project;
    project.RootFolder = root();
    project.FileTypes = "*.js";
    project.ExcludeFilters = {"node_modules\\*.*"};
    window->ToDoSearch(project);
    waitForEnd();
    const search::TTodoModel *todo = panel->Todos();
    ASSERT_EQ(todo->GroupCount(), 2);
    EXPECT_EQ(todo->GroupName(0), "FIXME");
    EXPECT_EQ(todo->GroupName(1), "TODO");
    EXPECT_EQ(todo->ItemCount(1), 1);
    EXPECT_EQ(panel->vstOutput->model(), todo);
    EXPECT_EQ(panel->lvOutput->topLevelItem(panel->lvOutput->topLevelItemCount() - 1)->text(0),
              "Matches found: 2");
    EXPECT_EQ(panel->CopyTreeRows(true), "FIXME\r\na.js (2)\t two\r\nTODO\r\na.js (1)\t one");
}
