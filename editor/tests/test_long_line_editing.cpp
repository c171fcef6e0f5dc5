// Editing inside very long lines: the text store edits a line in place, and
// the highlighter resumes inside a long line from a checkpoint before the
// edit. Whatever the shortcut, the result must be what parsing the edited
// text afresh gives.

#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "editor/EasyParserScripts.h"
#include "editor/tests/test_parser_support.h"
#include "testing/TestFolders.h"
#include "testing/TestSupport.h"

#include <QCoreApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <random>
#include <tuple>

using namespace editor;

namespace {

struct TLongLineScriptsDir {
    TLongLineScriptsDir() { SetParserScriptsDir(testing_support::dataDir() + "/parsers"); }
    ~TLongLineScriptsDir() { SetParserScriptsDir(QString()); }
};

QString LongLineFixture(const char *Name)
{
    return QString::fromUtf8(
        testing_support::readFile(testing_support::testDir() + "/fixtures/" + Name));
}

// The fixture's lines run together into one line of at least MinLen
// characters, with links sprinkled in so that link marks are exercised.
QString LongLineFrom(const QString &Text, int MinLen)
{
    QStringList parts = Text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString line;
    int k = 0;
    while (line.size() < MinLen) {
        line += parts[k % parts.size()].trimmed();
        line += (k % 7 == 3) ? QStringLiteral(" http://example.com/a/b.css ") : QStringLiteral(" ");
        ++k;
    }
    return line;
}

struct TLineParse {
    QString Codes;
    int State = 0;
    int SaveState = 0;
    std::vector<int32_t> Stack;
    std::vector<std::tuple<int, int, int, bool>> Brackets; // list, x, y, open
};

TLineParse ParsedLine(TCustomEasyEditSource &S, int Line)
{
    TLineParse r{S.Strings().GetStrData(Line),
                 S.Strings().GetState(Line),
                 S.Strings().GetSaveState(Line),
                 S.Strings().GetSaveStateStack(Line),
                 {}};
    if (S.NeedBrackets()) {
        int n = 0;
        for (const TEasyBracketsList *l :
             {S.CurlyBrackets(), S.RoundBrackets(), S.SquareBrackets(), S.AngleBrackets()}) {
            for (const TEasyBracketItem &b : l->Data())
                r.Brackets.emplace_back(n, b.Point().x(), b.Point().y(), b.Open());
            ++n;
        }
    }
    return r;
}

// A fresh source over the same text, parsed from scratch.
TLineParse FreshParse(TEasyEditorParser &P, const TCustomEasyEditSource &S, int Line)
{
    TEasyEditSource fresh;
    fresh.SetNeedBrackets(S.NeedBrackets());
    fresh.SetParser(&P);
    QStringList lines = S.Strings().ToStringList();
    fresh.SetText(lines.join(QLatin1Char('\n')));
    fresh.ParseTo(fresh.Strings().Count() - 1);
    return ParsedLine(fresh, Line);
}

// Index of the first code that differs, -1 when none.
int FirstDifference(const QString &A, const QString &B)
{
    const int n = int(std::min(A.size(), B.size()));
    for (int i = 0; i < n; ++i)
        if (A[i] != B[i])
            return i;
    return A.size() == B.size() ? -1 : n;
}

void ExpectSameAsFresh(TEasyEditorParser &P, TCustomEasyEditSource &S, int Line,
                       const std::string &Where)
{
    const TLineParse got = ParsedLine(S, Line);
    const TLineParse want = FreshParse(P, S, Line);
    ASSERT_EQ(got.Codes.size(), want.Codes.size()) << Where;
    ASSERT_EQ(FirstDifference(got.Codes, want.Codes), -1) << Where;
    EXPECT_EQ(got.State, want.State) << Where;
    EXPECT_EQ(got.SaveState, want.SaveState) << Where;
    EXPECT_EQ(got.Stack, want.Stack) << Where;
    EXPECT_EQ(got.Brackets, want.Brackets) << Where;
}

// Pieces typed into the line: plain words, and the characters that open or
// close strings, comments, tags, blocks and links.
const char *const Pieces[] = {
    "a",      "x1",   " ",   "\"", "'",  "/*", "*/",    "<",      ">",  "</",      "{",     "}",
    ";",      ":",    "//",  "(",  ")",  "`",  "<div ", "color:", "=",  "http",    "://",   ".",
    "/a.png", "<!--", "-->", "#",  "\\", "@",  "${",    "url(",   "\n", "script>", "style>"};

class LongLineParse : public ::testing::TestWithParam<const char *> {};

// The sample file written in the language of the parser named.
const char *SampleFor(const QString &Parser)
{
    return Parser == "CSS" ? "sample.css" : Parser == "HTML" ? "sample.html" : "sample.jsx";
}

TEST_P(LongLineParse, RandomEditsGiveTheSameCodesAsAFreshParse)
{
    TLongLineScriptsDir dir;
    const QString name = QString::fromLatin1(GetParam());
    TEasyEditorParser p;
    p.setObjectName(name + "Parser");
    ASSERT_TRUE(InitParserScript(p));
    const char *fixture = SampleFor(name);
    const QString longLine = LongLineFrom(LongLineFixture(fixture), 30000);

    TEasyEditSource s;
    s.SetNeedBrackets(true);
    s.SetParser(&p);
    s.SetText(QStringLiteral("first line\n") + longLine + QStringLiteral("\nlast line"));
    s.ParseTo(2);
    ASSERT_NE(s.Strings().ParseMarks(1), nullptr);

    std::mt19937 rng(1234);
    for (int step = 0; step < 120; ++step) {
        const int len = s.Strings().LineLength(1);
        // Most edits near the end or at a spot, as typing does; some anywhere.
        std::uniform_int_distribution<int> anywhere(0, len);
        const int x = step % 3 == 0 ? len : anywhere(rng);
        s.JumpTo(x, 1);
        const int kind = int(rng() % 4);
        std::string what;
        if (kind == 0 && x < len) {
            const int n = 1 + int(rng() % 40);
            s.DeleteString(n);
            what = "delete " + std::to_string(n);
        } else if (kind == 1 && x < len) {
            // One character for another: the line keeps its length and its buffer.
            const char c = ";{}:*/\"' a("[rng() % 12];
            s.Strings().ReplaceText(1, x, 1, QString(QLatin1Char(c)));
            s.ParseLine(1, true);
            what = std::string("replace by '") + c + "'";
        } else {
            QString piece = QString::fromLatin1(Pieces[rng() % std::size(Pieces)]);
            piece.remove(QLatin1Char('\n'));
            s.InsertString(piece);
            what = "insert '" + piece.toStdString() + "'";
        }
        ExpectSameAsFresh(p, s, 1,
                          name.toStdString() + " step " + std::to_string(step) + " " + what +
                              " at " + std::to_string(x));
        if (HasFailure())
            return;
    }
    // The checkpoints survived the typing: the parses above resumed inside
    // the line rather than starting over.
    EXPECT_NE(s.Strings().ParseMarks(1), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Scripts, LongLineParse, ::testing::Values("CSS", "HTML", "JS"));

// Several stretches of the line replaced in one go (a Replace All's line): codes, end
// state and brackets are those of a fresh parse, whether the stretches lie far apart
// (parsed one by one), close together (parsed as one) or are many; Undo and Redo give
// back exactly the text before and after, one step each.
TEST_P(LongLineParse, StretchesReplacedInOneGoParseAsAFreshParseAndUndoExactly)
{
    TLongLineScriptsDir dir;
    const QString name = QString::fromLatin1(GetParam());
    TEasyEditorParser p;
    p.setObjectName(name + "Parser");
    ASSERT_TRUE(InitParserScript(p));
    const char *fixture = SampleFor(name);
    TEasyEditSource s;
    s.SetNeedBrackets(true);
    s.SetParser(&p);
    s.SetText(QStringLiteral("first line\n") + LongLineFrom(LongLineFixture(fixture), 300000) +
              QStringLiteral("\nlast line"));
    s.ParseTo(2);
    ASSERT_NE(s.Strings().ParseMarks(1), nullptr);

    std::mt19937 rng(77);
    // Apart: a few stretches thousands of characters from each other; close: runs of them
    // a few characters apart; many: so many over so long a stretch that the line is parsed
    // whole instead.
    const struct {
        const char *Name;
        int Count;
        int Gap;
    } layouts[] = {{"apart", 6, 9000}, {"close", 30, 5}, {"many", 12000, 3}, {"mixed", 12, 0}};
    for (const auto &l : layouts) {
        for (int round = 0; round < 2; ++round) {
            const int len = s.Strings().LineLength(1);
            std::vector<TEasySpanReplacement> items;
            int at = int(rng() % 500);
            for (int k = 0; k < l.Count && at < len; ++k) {
                const int del = int(rng() % 6);
                if (at + del > len)
                    break;
                QString piece = QString::fromLatin1(Pieces[rng() % std::size(Pieces)]);
                piece.remove(QLatin1Char('\n'));
                if (rng() % 4 == 0)
                    piece.clear();
                items.push_back({at, del, piece});
                const int gap = l.Gap > 0 ? l.Gap + int(rng() % 50) : int(rng() % 12000);
                at += del + gap;
            }
            const QString before = s.Strings().GetStr(1);
            QString after = before;
            for (auto r = items.rbegin(); r != items.rend(); ++r)
                after.replace(r->Pos, r->Len, r->Text);
            const std::string where = name.toStdString() + " " + l.Name + " round " +
                                      std::to_string(round);
            const int undoBefore = s.UndoList().Count();
            s.LockUndo();
            ASSERT_TRUE(s.ReplaceInLine(1, items)) << where;
            s.UnlockUndo();
            ASSERT_EQ(FirstDifference(s.Strings().GetStr(1), after), -1) << where;
            EXPECT_EQ(s.UndoList().Count() - undoBefore, 2) << where << ": the line's record "
                                                            << "and the group's end";
            ExpectSameAsFresh(p, s, 1, where);
            s.Undo();
            ASSERT_EQ(FirstDifference(s.Strings().GetStr(1), before), -1) << where;
            ExpectSameAsFresh(p, s, 1, where + " undone");
            s.Redo();
            ASSERT_EQ(FirstDifference(s.Strings().GetStr(1), after), -1) << where;
            ExpectSameAsFresh(p, s, 1, where + " redone");
            // Back to the text before, so that the next round's replacement is a step of
            // its own (steps of one kind in a row are undone together).
            s.Undo();
            ASSERT_EQ(FirstDifference(s.Strings().GetStr(1), before), -1) << where;
            if (HasFailure())
                return;
        }
    }
}

// A Replace All's stretches spread over the whole line, each parsed on its own from the
// line's end towards its start: the checkpoints after them move once in all, not once for
// every stretch before them, and they are where a fresh parse has them (an edit resumed
// from them afterwards parses as a fresh parse does).
TEST(LongLineParse, StretchesApartMoveTheLaterCheckpointsOnce)
{
    TLongLineScriptsDir dir;
    TEasyEditorParser p;
    p.setObjectName("CSSParser");
    ASSERT_TRUE(InitParserScript(p));
    TEasyEditSource s;
    s.SetNeedBrackets(true);
    s.SetParser(&p);
    s.SetText(QStringLiteral("a{}\n") + LongLineFrom(LongLineFixture("sample.css"), 400000) +
              QStringLiteral("\nb{}"));
    s.ParseTo(2);
    const std::shared_ptr<TEasyLineParseMarks> marks = s.Strings().ParseMarks(1);
    ASSERT_NE(marks, nullptr);
    const qint64 count = qint64(marks->Marks.size());
    ASSERT_GT(count, 300);
    // Three letters of a word, every 10,000 characters or so, made longer or shorter (the
    // parse is back in step soon after each).
    const QString line = s.Strings().GetStr(1);
    std::vector<TEasySpanReplacement> items;
    const char *const texts[] = {"wider-text", "", "q", "longer-words"};
    const auto letters = [&](int At) {
        for (int i = At - 1; i < At + 4; ++i)
            if (!line[i].isLetter())
                return false;
        return true;
    };
    for (int k = 0, at = 200; at + 10 < line.size(); ++k, at += 10000) {
        while (at + 10 < line.size() && !letters(at))
            ++at;
        if (at + 10 < line.size())
            items.push_back({at, 3, QString::fromLatin1(texts[k % 4])});
    }
    ASSERT_GT(items.size(), 30u);
    const qint64 moved = marks->Moved;
    s.LockUndo();
    ASSERT_TRUE(s.ReplaceInLine(1, items));
    s.UnlockUndo();
    ASSERT_EQ(s.Strings().ParseMarks(1), marks) << "the checkpoints were kept";
    EXPECT_LE(marks->Moved - moved, 2 * count) << "stretches: " << items.size();
    ExpectSameAsFresh(p, s, 1, "replaced");
    s.JumpTo(s.Strings().LineLength(1) - 5, 1);
    s.InsertString(QStringLiteral("}/*"));
    ExpectSameAsFresh(p, s, 1, "typed near the end after it");
}

// Stretches out of order, overlapping or past the line's end are refused, and change
// nothing: the text, the undo list.
TEST(LongLineParse, StretchesThatAreNotInOrderWithinTheLineAreRefused)
{
    TEasyEditSource s;
    s.SetText(QStringLiteral("abcdefghij\nsecond"));
    const int undo = s.UndoList().Count();
    const std::vector<std::vector<TEasySpanReplacement>> refused = {
        {{4, 2, "x"}, {1, 1, "y"}},  // out of order
        {{1, 3, "x"}, {3, 1, "y"}},  // overlapping
        {{8, 3, "x"}},               // past the end
        {{-1, 1, "x"}},              // before the start
        {}};
    for (const auto &items : refused)
        EXPECT_FALSE(s.ReplaceInLine(0, items));
    EXPECT_FALSE(s.ReplaceInLine(2, {{0, 0, "x"}})) << "no such line";
    EXPECT_EQ(s.Strings().GetStr(0), "abcdefghij");
    EXPECT_EQ(s.UndoList().Count(), undo);
    // Touching stretches and an insertion at the very end are in order.
    ASSERT_TRUE(s.ReplaceInLine(0, {{0, 2, ""}, {2, 1, "C"}, {10, 0, "!"}}));
    EXPECT_EQ(s.Strings().GetStr(0), "Cdefghij!");
    s.Undo();
    EXPECT_EQ(s.Strings().GetStr(0), "abcdefghij");
}

TEST(LongLineParse, EditsStoredBeforeOneParseAreMerged)
{
    TLongLineScriptsDir dir;
    TEasyEditorParser p;
    p.setObjectName("CSSParser");
    ASSERT_TRUE(InitParserScript(p));
    const QString longLine = LongLineFrom(LongLineFixture("sample.css"), 20000);
    // Pairs of edits (position, deleted, inserted) made before the line is
    // parsed again: the second one before, inside, across and after the
    // first one's changed text.
    struct TEdit {
        int Pos, Del;
        const char *Ins;
    };
    const std::vector<std::pair<TEdit, TEdit>> cases = {
        {{9000, 0, "/*"}, {15000, 3, ""}},     {{15000, 2, "\"x"}, {9000, 0, "*/"}},
        {{9000, 0, "abc{"}, {9002, 1, "}"}},   {{9000, 5, "("}, {8998, 4, "\"\""}},
        {{12000, 0, "url("}, {12004, 0, ")"}}, {{19990, 10, ""}, {100, 0, "}"}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        TEasyEditSource s;
        s.SetNeedBrackets(true);
        s.SetParser(&p);
        s.SetText(longLine);
        s.ParseTo(0);
        for (const TEdit &e : {cases[c].first, cases[c].second})
            s.Strings().ReplaceText(0, e.Pos, e.Del, QString::fromLatin1(e.Ins));
        s.ParseLine(0, true);
        ExpectSameAsFresh(p, s, 0, "case " + std::to_string(c));
    }
}

TEST(LongLineParse, ALinkBrokenOrMadeByAnEditIsMarkedAsAFreshParseMarksIt)
{
    TLongLineScriptsDir dir;
    TEasyEditorParser p;
    p.setObjectName("CSSParser");
    ASSERT_TRUE(InitParserScript(p));
    const QString longLine = LongLineFrom(LongLineFixture("sample.css"), 20000);
    const int link = int(longLine.indexOf(QStringLiteral("http://example.com"), 10000));
    ASSERT_GT(link, 0);

    TEasyEditSource s;
    s.SetParser(&p);
    s.SetText(longLine);
    s.ParseTo(0);
    const uint16_t url = uint16_t(s.UrlStyleCode());
    ASSERT_EQ(s.Strings().GetData(0, link + 1), url);
    // A blank in the middle of the link: its start is no link any more.
    s.JumpTo(link + 4, 0);
    s.InsertString(QStringLiteral(" "));
    ExpectSameAsFresh(p, s, 0, "broken");
    EXPECT_NE(s.Strings().GetData(0, link + 1), url);
    // Taking the blank out again makes it a link from its first character.
    s.DeleteString(1);
    ExpectSameAsFresh(p, s, 0, "mended");
    EXPECT_EQ(s.Strings().GetData(0, link + 1), url);
}

TEST(LongLineParse, ARuleThatLookedPastTheEditIsParsedAgain)
{
    // "k" is a keyword only when a "z" follows somewhere later on the line, so
    // typing "z" at the end changes the first run of the line.
    TEasyParser p;
    p.SetRules({"Token=Text", "Token=Key", "State=Normal", "Normal k{?=.*z} Normal Key"});
    QString line = QStringLiteral("k");
    while (line.size() < 12000)
        line += QStringLiteral(" ab");
    TEasyEditSource s;
    // Without link marks, which resume before a whole run of link characters.
    s.SetOptions(s.Options() & ~srHighlightUrls);
    s.SetParser(&p);
    s.SetText(line);
    s.ParseTo(0);
    ASSERT_EQ(s.Strings().GetData(0, 1), 0);
    ASSERT_NE(s.Strings().ParseMarks(0), nullptr);
    s.JumpTo(int(line.size()), 0);
    s.InsertString(QStringLiteral("z"));
    EXPECT_EQ(s.Strings().GetData(0, 1), 1);
    s.DeleteString(1);
    EXPECT_EQ(s.Strings().GetData(0, 1), 0);
}

using parser_test::TCountingParser;

TEST(LongLineParse, TypingReparsesOnlyNearTheEditUnlessTheRestOfTheLineChanges)
{
    TLongLineScriptsDir dir;
    TCountingParser p;
    p.setObjectName("CSSParser");
    ASSERT_TRUE(InitParserScript(p));
    const QString longLine = LongLineFrom(LongLineFixture("sample.css"), 50000);
    TEasyEditSource s;
    s.SetParser(&p);
    s.SetText(longLine);
    p.Runs = 0;
    s.ParseTo(0);
    const int whole = p.Runs;
    ASSERT_GT(whole, 5000);

    struct TCase {
        const char *Name;
        int Pos; // -1: the end of the line
        const char *Text;
        bool Local;                  // the parse may stop shortly after the edit
        const char *After = nullptr; // Pos counts from this text's first place past 20000
    };
    const TCase cases[] = {
        {"letter at the end", -1, "a", true},
        {"letter in the middle", 25000, "a", true},
        {"letter at the start", 0, "a", true},
        {"letter inside a comment", 3, "a", true, "/*"},
        {"letter inside a string", 1, "b", true, "\"Open Sans"},
        {"quote typed inside a comment", 3, "\"", true, "/*"},
        {"comment closed inside a string", 1, "*/", true, "\"Open Sans"},
        // An open string or comment changes the rest of the line: it must be re-parsed
        // to the end.
        {"string opened", 20000, "\"", false},
        {"comment opened", 20000, "/*", false},
    };
    for (const TCase &c : cases) {
        int at = c.Pos < 0 ? s.Strings().LineLength(0) : c.Pos;
        if (c.After) {
            const QString line = s.Strings().ToStringList().at(0);
            const int found = int(line.indexOf(QLatin1String(c.After), 20000));
            ASSERT_GT(found, 0) << c.Name;
            at = found + c.Pos;
        }
        s.JumpTo(at, 0);
        p.Runs = 0;
        s.InsertString(QString::fromLatin1(c.Text));
        if (c.Local)
            EXPECT_LT(p.Runs, whole / 20) << c.Name;
        else
            EXPECT_GT(p.Runs, 0) << c.Name;
        ExpectSameAsFresh(p, s, 0, c.Name);
    }
}

TEST(LongLineWrap, RowsAfterEditsAreThoseOfAFullRewrap)
{
    TEasyEdit e;
    e.resize(400, 200);
    e.Margin().SetPosition(12);
    e.SetOptions(e.Options() + TEasyEditorOption::eoBreakWordsAtMargin);
    QString line;
    for (int i = 0; line.size() < 3000; ++i)
        line += (i % 5 == 0) ? QStringLiteral("averyveryverylongword ") : QStringLiteral("ab, cd ");
    e.SetText(QStringLiteral("top\n") + line + QStringLiteral("\nbottom"));
    e.SetWordWrap(true);
    e.show();
    auto rows = [](TEasyEdit &ed) {
        std::vector<std::tuple<int, int, int>> r;
        for (int i = 0; i < ed.WrapList().Count(); ++i)
            r.emplace_back(ed.WrapList()[i].Line, ed.WrapList()[i].StartChar,
                           ed.WrapList()[i].EndChar);
        return r;
    };
    std::mt19937 rng(99);
    TCustomEasyEditSource *s = e.EditSource();
    for (int step = 0; step < 150; ++step) {
        const int len = s->Strings().LineLength(1);
        const int x = step % 4 == 0 ? len : int(rng() % uint32_t(len + 1));
        s->JumpTo(x, 1);
        // Blanks and commas move breaks; letters lengthen words past a row.
        static const char *const pieces[] = {" ", ",", "x", "xxxxxxxxxxxxxxx", " yy "};
        if (rng() % 3 == 0 && x < len)
            s->DeleteString(1 + int(rng() % 14));
        else
            s->InsertString(QString::fromLatin1(pieces[rng() % std::size(pieces)]));
        const auto got = rows(e);
        e.SetWordWrap(false);
        e.SetWordWrap(true);
        ASSERT_EQ(got, rows(e)) << "step " << step << " at " << x;
    }
}

TEST(LongLineWrap, HiddenScrollBarsStopTheViewWhenTheLastRowIsAtTheBottom)
{
    // Lines of a few hundred characters: far more rows than lines.
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("word ").repeated(60);
    struct TCase {
        bool Hide, Wrap;
    };
    for (const TCase c :
         {TCase{false, false}, TCase{true, false}, TCase{false, true}, TCase{true, true}}) {
        TEasyEdit e;
        e.resize(300, 200);
        e.SetText(lines.join(QLatin1Char('\n')));
        e.SetHideScrollBars(c.Hide);
        e.SetWordWrap(c.Wrap);
        e.show();
        const int rows = c.Wrap ? e.DisplayRowCount() : e.LineCount();
        ASSERT_GT(rows, e.RowsShown()) << c.Hide << c.Wrap;
        e.SetWindowLine(1000000);
        const int want = c.Hide ? rows - e.RowsShown() : rows - 1;
        EXPECT_EQ(e.WindowLine(), want) << "hide " << c.Hide << " wrap " << c.Wrap;
    }
}

TEST(LongLineWrap, HiddenScrollBarsFollowAShrinkingDocumentInRows)
{
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("word ").repeated(60);
    TEasyEdit e;
    e.resize(300, 200);
    e.SetText(lines.join(QLatin1Char('\n')));
    e.SetHideScrollBars(true);
    e.SetWordWrap(true);
    e.show();
    e.SetWindowLine(1000000);
    // Deleting the last lines leaves the view past the end: it is pulled back so the last
    // remaining row sits at the bottom, counted in rows, not lines.
    e.EditSource()->Strings().DeleteLines(20, 10);
    ASSERT_GT(e.DisplayRowCount(), e.RowsShown());
    EXPECT_EQ(e.WindowLine(), e.DisplayRowCount() - e.RowsShown());
}

TEST(LongLineWrap, AScrollBarThatComesOrGoesRewrapsToTheNewWidth)
{
    TEasyEdit e;
    e.resize(300, 400);
    e.SetHideScrollBars(true);
    e.SetScrollBars(TScrollStyle::ssVertical);
    // No delimiters: rows break at exactly the fitting length, so any width shows.
    // Ten lines below it, so that the line numbers keep their width throughout.
    e.SetText(QStringLiteral("abcdefghij").repeated(12) + QStringLiteral("\nend").repeated(10));
    e.SetWordWrap(true);
    e.show();
    QCoreApplication::processEvents();
    auto rows = [&] {
        std::vector<std::pair<int, int>> r;
        for (int i = 0; i < e.WrapList().Count(); ++i)
            r.emplace_back(e.WrapList()[i].StartChar, e.WrapList()[i].EndChar);
        return r;
    };
    auto freshRows = [&] {
        e.SetWordWrap(false);
        e.SetWordWrap(true);
        return rows();
    };
    const int wideBefore = e.viewport()->width();
    // Lines come and go below the long first line, which no edit touches: only the
    // bar's coming and going can rewrap it.
    TCustomEasyEditSource *s = e.EditSource();
    for (const bool many : {true, false}) {
        s->JumpTo(0, 1);
        for (int i = 0; i < 40; ++i) {
            if (many)
                s->BreakString();
            else
                s->JoinStrings();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(e.verticalScrollBar()->isVisible(), many);
        const auto got = rows();
        EXPECT_EQ(got, freshRows()) << "scroll bar " << (many ? "shown" : "hidden");
    }
    EXPECT_EQ(e.viewport()->width(), wideBefore);
}

TEST(LongLineText, InPlaceEditsKeepTextAndCodesInStep)
{
    TEasyStrings l;
    l.SetText(QStringLiteral("abcdef\nxyz"));
    l.SetStrData(0, QStringLiteral("ABCDEF"));
    struct TCase {
        int Pos, Del;
        const char *Ins;
        const char *Text;
        const char *Codes; // '-' for a character without a code
    };
    const TCase cases[] = {
        {3, 0, "12", "abc12def", "ABC--DEF"},  // insert inside the shared load buffer
        {8, 0, "!", "abc12def!", "ABC--DEF-"}, // append
        {0, 2, "", "c12def!", "C--DEF-"},      // delete at the start
        {2, 3, "Q", "c1Qf!", "C--F-"},         // replace
        {0, 99, "", "", ""},                   // delete past the end: clipped
    };
    for (const TCase &c : cases) {
        l.ReplaceText(0, c.Pos, c.Del, QString::fromLatin1(c.Ins));
        EXPECT_EQ(l.GetStr(0), QString::fromLatin1(c.Text)) << c.Text;
        EXPECT_EQ(l.GetStr(1), QStringLiteral("xyz"));
        const QString codes = l.GetStrData(0);
        ASSERT_EQ(codes.size(), l.LineLength(0)) << c.Text;
        for (int i = 0; i < codes.size(); ++i) {
            if (QLatin1Char(c.Codes[i]) == u'-')
                EXPECT_EQ(codes[i].unicode(), EasyNoCode) << c.Text << " " << i;
            else
                EXPECT_EQ(codes[i], QLatin1Char(c.Codes[i])) << c.Text << " " << i;
        }
    }
}

} // namespace

namespace {

// Special words for some tags (the source's parser set first, for their token
// type), and live spelling that finds
// every word whose length is a multiple of three misspelled.
void MarkTagsAndSpelling(TCustomEasyEditSource &S, bool Specials, bool Spelling)
{
    if (Specials) {
        S.SetNeedSpecialWords(true);
        for (const char *tag : {"div", "p", "span", "head", "body", "title", "script"}) {
            const int id = int(S.SpecialSearchWords().size());
            S.AddSpecialSearchWord(QStringLiteral("<%1").arg(tag), "ttag", 1, id + 1, 0, true, true,
                                   true);
            S.AddSpecialSearchWord(QStringLiteral("</%1").arg(tag), "ttag", 2, 0, 0, true, true,
                                   true);
        }
    }
    if (Spelling) {
        S.SetSpellTokens({"tstring", "tcomment", "tident", "tattribute"});
        S.OnWordSpell = [](TCustomEasyEditSource *, const QString &w, bool &ok) {
            ok = w.size() % 3 != 0;
        };
        S.SetOptions(S.Options() | srLiveSpell);
    }
}

using TSpecialWords = std::vector<std::tuple<int, int, int, bool, int, int>>;

TSpecialWords SpecialWordsOf(const TEasySpecialWordsList *L)
{
    TSpecialWords r;
    if (L)
        for (const TEasySpecialWordItem &w : L->Data())
            r.emplace_back(w.FPoint.x(), w.FPoint.y(), w.FLength, w.FOpen, w.FPointDrawCheck.x(),
                           w.FStartType);
    return r;
}

} // namespace

TEST(LongLineParse, SpecialWordsAndSpellingAfterEditsAreThoseOfAFreshParse)
{
    TLongLineScriptsDir dir;
    const QString longLine = LongLineFrom(LongLineFixture("sample.html"), 30000);
    const char *const typed[] = {"a",   "ab",    "abc",  " ",   "<div ", "</div>", "<p>",
                                 "</p", "<span", "\"",   "x y", "<!--",  "-->",    ">",
                                 "<",   "teh",   "http", "://", "=",     "/"};
    struct TCase {
        bool Specials, Spelling;
    };
    for (const TCase c : {TCase{true, false}, TCase{false, true}, TCase{true, true}}) {
        const std::string mode =
            std::string(c.Specials ? "special words " : "") + (c.Spelling ? "spelling " : "");
        TCountingParser p;
        p.setObjectName("HTMLParser");
        ASSERT_TRUE(InitParserScript(p));
        TEasyEditSource s;
        s.SetParser(&p);
        MarkTagsAndSpelling(s, c.Specials, c.Spelling);
        s.SetText(QStringLiteral("first line\n") + longLine + QStringLiteral("\nlast line"));
        p.Runs = 0;
        s.ParseTo(2);
        const int whole = p.Runs;
        if (c.Specials) {
            ASSERT_GT(s.SpecialWords()->Count(), 50);
        }

        std::mt19937 rng(99);
        int localEdits = 0;
        for (int step = 0; step < 80; ++step) {
            const int len = s.Strings().LineLength(1);
            std::uniform_int_distribution<int> anywhere(0, len);
            const int x = step % 3 == 0 ? len : anywhere(rng);
            s.JumpTo(x, 1);
            std::string what;
            p.Runs = 0;
            if (rng() % 4 == 0 && x < len) {
                const int n = 1 + int(rng() % 12);
                s.DeleteString(n);
                what = "delete " + std::to_string(n);
            } else {
                const char *piece = typed[rng() % std::size(typed)];
                s.InsertString(QString::fromLatin1(piece));
                what = std::string("insert '") + piece + "'";
            }
            s.ParseTo(2);
            if (p.Runs < whole / 20)
                ++localEdits;
            const std::string where =
                mode + "step " + std::to_string(step) + " " + what + " at " + std::to_string(x);

            TEasyEditSource fresh;
            fresh.SetParser(&p);
            MarkTagsAndSpelling(fresh, c.Specials, c.Spelling);
            fresh.SetText(s.Strings().ToStringList().join(QLatin1Char('\n')));
            fresh.ParseTo(2);
            const QString got = s.Strings().GetStrData(1), want = fresh.Strings().GetStrData(1);
            ASSERT_EQ(got.size(), want.size()) << where;
            ASSERT_EQ(FirstDifference(got, want), -1) << where;
            ASSERT_EQ(SpecialWordsOf(s.SpecialWords()), SpecialWordsOf(fresh.SpecialWords()))
                << where;
            ASSERT_EQ(SpecialWordsOf(s.SpecialCollapseWords()),
                      SpecialWordsOf(fresh.SpecialCollapseWords()))
                << where;
            fresh.SetParser(nullptr);
        }
        // Most keys re-parsed only a little of the line.
        EXPECT_GT(localEdits, 40) << mode;
        s.SetParser(nullptr);
    }
}

// With tabs on, a shown column takes the code of the character under it, whichever order
// the columns are asked in: along the row, far along first, past the end, and on lines
// whose first tab comes late or never.
TEST(LongLinePaint, TabColumnsTakeTheCodesOfTheirCharacters)
{
    TLongLineScriptsDir dir;
    TEasyEditorParser p;
    p.setObjectName("CSSParser");
    ASSERT_TRUE(InitParserScript(p));
    const QString body = LongLineFrom(LongLineFixture("sample.css"), 12000);
    const QStringList lines = {
        QStringLiteral("\ta {\tcolor: red; }\t/* x */"),
        body.left(9000) + QStringLiteral("\t\"s\"\t") + body.mid(9000),
        body,
        QStringLiteral("a\t\t\tb"),
    };
    TEasyEdit e;
    e.SetSourceOptions(e.SourceOptions() | srUseTab);
    e.EditSource()->SetParser(&p);
    e.SetText(lines.join(QLatin1Char('\n')));
    TCustomEasyEditSource &s = *e.EditSource();
    ASSERT_TRUE(s.NeedTabs());
    s.ParseTo(int(lines.size()) - 1);
    for (int y = 0; y < lines.size(); ++y) {
        std::vector<uint16_t> want;
        int col = 0;
        for (int i = 0; i < lines[y].size(); ++i) {
            const int next =
                lines[y][i] == u'\t' ? std::max(col + 1, s.TabStopList().Get(col)) : col + 1;
            for (; col < next; ++col)
                want.push_back(s.Strings().GetData(y, i + 1));
        }
        const int past = col + 5;
        auto expectAt = [&](int c, const char *order) {
            const uint16_t w = c < int(want.size()) ? want[size_t(c)] : NoTokenCode;
            EXPECT_EQ(e.PaintTokenStyle(y, c), w)
                << "line " << y << " column " << c << " " << order;
        };
        const int other = (y + 1) % int(lines.size());
        e.PaintTokenStyle(other, 0); // another line in between starts over
        for (int c = 0; c < past && !HasFailure(); ++c)
            expectAt(c, "along");
        e.PaintTokenStyle(other, 0);
        for (int c : {past - 1, int(want.size()) - 1, 9003, 5, 0, int(want.size()) / 2})
            if (c >= 0)
                expectAt(c, "jumping");
    }
}
