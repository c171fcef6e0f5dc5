#include "SearchFixture.h"

#include "search/find/piecesearch.h"

#include "editor/EasyLongLine.h"
#include "editor/EasyStrings.h"

#include <QScopedValueRollback>

#include <random>

namespace {

struct PieceCase {
    QString text, find;
    bool regex, wholeWord, caseSensitive, forward, firstOnly, entire, notSelection;
    int from, selStart, selLength;
    qsizetype piece;
};

QString describePieceCase(const PieceCase &c)
{
    QString shown = c.text;
    shown.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    return QStringLiteral("text \"%1\" find \"%2\" regex %3 word %4 case %5 forward %6 first %7 "
                          "entire %8 notSel %9 from %10 sel %11+%12 piece %13")
        .arg(shown, c.find)
        .arg(c.regex)
        .arg(c.wholeWord)
        .arg(c.caseSensitive)
        .arg(c.forward)
        .arg(c.firstOnly)
        .arg(c.entire)
        .arg(c.notSelection)
        .arg(c.from)
        .arg(c.selStart)
        .arg(c.selLength)
        .arg(c.piece);
}

// What SearchInText gives over the whole text, and what the search in pieces gives.
void bothSearches(const PieceCase &c, foundation::TIntegerArray &Whole,
                  foundation::TIntegerArray &Pieces, qsizetype MaxRegexMatch = 4 << 20)
{
    QString newText;
    int count = 0;
    const qsizetype s = std::clamp<qsizetype>(c.selStart, 0, c.text.size());
    const QString selText = c.text.mid(s, c.selLength);
    foundation::SearchInText(foundation::TSearchErrorReport::Silent, c.find, QString(), newText,
                             c.firstOnly, Whole, false, count, c.from, c.selStart, c.wholeWord,
                             false, c.regex, c.caseSensitive, c.entire, c.notSelection, c.forward,
                             selText, c.text);
    search::TPieceSearch ps;
    ps.Find = c.find;
    ps.Regex = c.regex;
    ps.WholeWord = c.wholeWord;
    ps.CaseSensitive = c.caseSensitive;
    ps.Forward = c.forward;
    ps.FirstOnly = c.firstOnly;
    ps.PieceChars = c.piece;
    ps.MaxRegexMatch = MaxRegexMatch;
    search::SearchRegion(c.text.size(), c.from, c.selStart, selText.size(), c.entire,
                         c.notSelection, c.forward, ps.RegionStart, ps.RegionEnd);
    search::SearchInPieces(search::StringPieceSource(c.text), ps, Pieces,
                           foundation::TSearchErrorReport::Silent);
}

// A search that reads the region in pieces and searches each alone, as one would without
// minding their edges (forward, every match): the table below must tell it apart.
foundation::TIntegerArray naivePlainPieces(const PieceCase &c)
{
    qsizetype rs = 0, re = 0;
    const qsizetype s = std::clamp<qsizetype>(c.selStart, 0, c.text.size());
    search::SearchRegion(c.text.size(), c.from, c.selStart, c.text.mid(s, c.selLength).size(),
                         c.entire, c.notSelection, c.forward, rs, re);
    foundation::TIntegerArray all;
    for (qsizetype at = rs; at < re; at += c.piece) {
        foundation::TIntegerArray m;
        foundation::FindTextMatches(c.text.mid(at, std::min(c.piece, re - at)), c.find,
                                    c.wholeWord, m, 0, int(at), false, false, !c.caseSensitive);
        all += m;
    }
    return all;
}

foundation::TIntegerArray placesOf(const foundation::TIntegerArray &Matches)
{
    foundation::TIntegerArray placed;
    for (qsizetype k = 0; k + 3 < Matches.size(); k += 4)
        placed << Matches[k] << Matches[k + 1];
    return placed;
}

} // namespace

// Random texts (words, both cases, accents, a character outside the BMP, every kind of line
// break), random plain and regular-expression finds, every scope and direction, and pieces
// down to one character: the search in pieces gives exactly what the whole text gives.
TEST(PieceSearch, GivesWhatTheWholeTextSearchGives)
{
    const QStringList parts = {"a",  "b",  "A",    "B",    "ab", "ba",   "\u00e9", "\u00c9",
                               " ",  "_",  "\r\n", "\r\n", "\n", "\r",   "x",      "1",
                               "aa", "{", "}",    ";",    "-",  "\U0001F600"};
    const QStringList regexes = {"a",
                                 "a+",
                                 "ab|ba",
                                 "\\bab",
                                 "ab\\b",
                                 "\\Ba",
                                 "(?<=a)b",
                                 "(?<![ab])a",
                                 "(?<=ab\\r\\n)b",
                                 "^a",
                                 "a$",
                                 "^$",
                                 "\\Aa",
                                 "a\\z",
                                 "b.*?a",
                                 "a.*b",
                                 "[ab]{2,}",
                                 "\\n",
                                 "\\r\\n",
                                 "x*",
                                 "(?=ab)a",
                                 "a(?=\\s)",
                                 "\u00e9+",
                                 "\\{[^}]*\\}",
                                 ".",
                                 "\\X",
                                 "(a)\\1",
                                 "[[:alpha:]]+",
                                 "\\s+$",
                                 "(?"};
    const QStringList plains = {"a", "ab", "aa", "aaa", "aba", "AB", "\u00e9", "\U0001F600",
                                "\r\n", "b a", "{", "a_", "\n"};
    const qsizetype pieces[] = {1, 2, 3, 5, 8, 64};
    std::mt19937 rng(20261217);
    const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    int failures = 0, checked = 0, withMatches = 0, naiveWrong = 0;
    for (int round = 0; round < 6000 && failures < 5; ++round) {
        PieceCase c;
        const int n = pick(40);
        for (int k = 0; k < n; ++k)
            c.text += parts[pick(int(parts.size()))];
        c.regex = pick(2) == 0;
        if (c.regex) {
            c.find = regexes[pick(int(regexes.size()))];
        } else if (pick(2) == 0 && !c.text.isEmpty()) {
            const int at = pick(int(c.text.size()));
            c.find = c.text.mid(at, 1 + pick(4));
        } else {
            c.find = plains[pick(int(plains.size()))];
        }
        c.wholeWord = pick(3) == 0;
        c.caseSensitive = pick(2) == 0;
        c.forward = pick(2) == 0;
        c.firstOnly = pick(3) != 0;
        const int scope = pick(3);
        c.notSelection = scope != 0;
        c.entire = scope == 1;
        c.from = 1 + pick(int(c.text.size()) + 1);
        c.selStart = pick(int(c.text.size()) + 1);
        c.selLength = pick(int(c.text.size()) - c.selStart + 1);
        c.piece = pieces[pick(int(std::size(pieces)))];
        foundation::TIntegerArray whole, inPieces;
        bothSearches(c, whole, inPieces);
        ++checked;
        if (!c.regex && c.forward && !c.firstOnly && placesOf(naivePlainPieces(c)) != placesOf(whole))
            ++naiveWrong;
        if (!whole.isEmpty())
            ++withMatches;
        if (whole != inPieces) {
            ++failures;
            ADD_FAILURE() << describePieceCase(c).toStdString() << "\n whole: "
                          << QString::number(whole.size()).toStdString() << " ints "
                          << (whole.isEmpty() ? 0 : whole[0]) << "\n pieces: "
                          << inPieces.size() << " ints " << (inPieces.isEmpty() ? 0 : inPieces[0]);
        }
    }
    EXPECT_GT(withMatches, checked / 4) << "the cases must find something often";
    EXPECT_GT(naiveWrong, 20) << "pieces searched each alone must miss matches here";
}

// The edges the random table may meet only by chance: a match across a piece's edge, a
// whole-word check whose neighbour is in the next piece (or the region's edge, which the
// whole-text search takes as the text's edge), a self-overlapping find whose last match
// depends on where the chain of matches started, a match as long as several pieces.
TEST(PieceSearch, EdgesOfPiecesAndRegions)
{
    struct Edge {
        const char *name;
        QString text, find;
        bool regex, wholeWord, forward, firstOnly;
        int from; // 1-based caret, from-cursor search
        qsizetype piece;
    } edges[] = {
        {"plain match across the edge", "xxxcolourxxx", "colour", false, false, true, true, 1, 4},
        {"whole word, word char right after the edge", "aaa colourx colour", "colour", false,
         true, true, false, 1, 5},
        {"whole word, word char right before the piece", "xcolour colour", "colour", false, true,
         true, false, 1, 1},
        {"whole word at the caret: the region's start is a word's edge", "abcolour", "colour",
         false, true, true, true, 3, 2},
        {"backward, overlapping find: the chain decides", "aaaaa", "aa", false, false, false,
         true, 6, 1},
        {"backward all", "aaaaab", "aa", false, false, false, false, 7, 2},
        {"regex longer than several pieces", "a{xxxxxxxxxxxxxxxx}b{}", "\\{[^}]*\\}", true,
         false, true, false, 1, 3},
        {"regex greedy to the last", "a1b2b3b", "a.*b", true, false, true, true, 1, 2},
        {"regex look-behind across the edge", "abcabcabc", "(?<=abc)a", true, false, true,
         false, 1, 1},
        {"regex \\b at the edge", "ab ab_ab", "\\bab\\b", true, false, true, false, 1, 2},
        {"regex $ before the break, at the edge", "ab\r\nab\r\n", "ab$", true, false, true, false,
         1, 2},
        {"regex from the caret sees three characters of context", "xyab", "(?<=y)a", true, false,
         true, true, 3, 1},
        {"regex backward, last of the chain", "aXaXa", "a.a", true, false, false, true, 6, 1},
    };
    for (const Edge &e : edges) {
        PieceCase c{e.text, e.find, e.regex, e.wholeWord, true, e.forward, e.firstOnly,
                    false,  true,   e.from,  0,           0,  e.piece};
        foundation::TIntegerArray whole, inPieces;
        bothSearches(c, whole, inPieces);
        EXPECT_FALSE(whole.isEmpty()) << e.name;
        EXPECT_EQ(inPieces, whole) << e.name;
    }
}

// A regular expression's match is searched in pieces of at most MaxRegexMatch characters:
// within that it is the whole text's; a longer one ends where the text would end there.
TEST(PieceSearch, AMatchLongerThanTheBoundEndsWithinIt)
{
    const QString text = QStringLiteral("a") + QString(300, u'x') + QStringLiteral("b") +
                         QString(300, u'x') + QStringLiteral("b");
    PieceCase c{text, "a.*b", true, false, true, true, true, true, true, 1, 0, 0, 16};
    foundation::TIntegerArray whole, inPieces;
    bothSearches(c, whole, inPieces, 1000);
    ASSERT_EQ(whole.size(), 4);
    EXPECT_EQ(inPieces, whole) << "within the bound: exact";
    bothSearches(c, whole, inPieces, 400);
    ASSERT_EQ(inPieces.size(), 4);
    EXPECT_EQ(inPieces[1], 302) << "the greedy match ends at the last b within the bound";
    c.find = QStringLiteral("a.*?b");
    bothSearches(c, whole, inPieces, 100);
    EXPECT_EQ(inPieces, foundation::TIntegerArray()) << "no b within the bound";
}

class PieceSearchProgram : public SearchFixture {
protected:
    static int expectedLast(const QString &Text) { return int(Text.lastIndexOf("colour")); }
};

// The Find window over a minified sheet's one line, kept as the file's bytes: Find Next
// and Find Previous, repeated, with wrap, whole words and the selection scope, visit the
// matches the whole text gives, at the decoding blocks' edges too, without copying the
// text out.
TEST_F(PieceSearchProgram, FindNextAndPreviousInAVeryLongLine)
{
    QScopedValueRollback<int> longUnits(editor::TEasyStrings::LongLineUnits, 100000);
    const qsizetype block = editor::TEasyLongLine::BlockUnits;
    QString line = QStringLiteral("/* \u00e9t\u00e9 */");
    for (int k = 1; k <= 5; ++k) {
        while (line.size() < k * block - 3)
            line += QStringLiteral(".a{b:c}");
        line.truncate(k * block - 4);
        // Across the edge; every other one glued to a word, so whole words skip it.
        line += QStringLiteral(";");
        line += k % 2 ? QStringLiteral("colour;") : QStringLiteral("colourx");
    }
    while (line.size() < 6 * block)
        line += QStringLiteral(".a{b:c}");
    line += QStringLiteral("colour}");
    const QString text = QStringLiteral("a{}\r\n") + line + QStringLiteral("\r\nb{colour:red}");
    auto *f = openShown("min.css", text.toUtf8());
    ASSERT_TRUE(f);
    const editor::TEasyStrings &lines = *ed(f).Lines();
    ASSERT_TRUE(lines.IsLongLine(1));
    const qint64 textReads = lines.WholeTextReads();
    const QString all = search::DocumentText(ed(f));

    struct Run {
        const char *name;
        bool wholeWord, backward, wrap;
    } runs[] = {{"forward", false, false, true},
                {"forward, whole words", true, false, true},
                {"backward", false, true, true},
                {"backward, whole words", true, true, true}};
    for (const Run &r : runs) {
        foundation::TIntegerArray expected, none;
        QString unused;
        int count = 0;
        foundation::SearchInText(foundation::TSearchErrorReport::Silent, "colour", "", unused,
                                 false, expected, false, count, 1, 0, r.wholeWord, false, false,
                                 false, true, true, !r.backward, QString(), all);
        ASSERT_GE(expected.size(), 4 * 4) << r.name;
        caret(f, r.backward ? int(all.size()) - 2 : 0);
        options("colour", r.wrap, true, search::TFindScope::Global, r.backward);
        find->cbWholeWord->setChecked(r.wholeWord);
        // Once round and back to the first.
        for (qsizetype k = 0; k <= expected.size() / 4; ++k) {
            const qsizetype m = k % (expected.size() / 4);
            find->btnFindClick(search::TFindButton::FindNext);
            EXPECT_EQ(sel(f), expected[m * 4] - 1) << r.name << " step " << k;
            EXPECT_EQ(ed(f).GetSelLength(), 6) << r.name << " step " << k;
        }
    }
    EXPECT_EQ(lines.WholeTextReads(), textReads);

    // A search through the line gives the window its events between pieces, not once at
    // its end.
    QScopedValueRollback<int> slice(search::TFindEngine::PieceSearchSliceMs, 0);
    int handed = 0;
    find->Engine.Hooks.BetweenPieces = [&] { ++handed; };
    caret(f, int(all.size()) - 2);
    options("colour", false, true, search::TFindScope::Global, true);
    find->cbWholeWord->setChecked(false);
    find->btnFindClick(search::TFindButton::FindNext);
    EXPECT_EQ(sel(f), expectedLast(all));
    EXPECT_GE(handed, int(all.size() / (qsizetype(1) << 16)) - 1);
    find->Engine.Hooks.BetweenPieces = nullptr;

    // Only within the selection: a stretch across the second block's edge.
    const int from = int(2 * block) - 100, to = int(3 * block) + 100;
    ed(f).SetSelStart(from + 5);
    ed(f).SetSelLength(to - from);
    options("colour", false, false, search::TFindScope::SelectedText);
    find->cbWholeWord->setChecked(false);
    find->btnFindClick(search::TFindButton::FindNext);
    EXPECT_EQ(sel(f), int(all.indexOf(QStringLiteral("colour"), from + 5)));
}
