/*
 * Checks plain and regular-expression searching, replace-all, line-break handling and error
 * reporting against tables of expected results. The helpers turn the flat integer array a search
 * fills into records of position, length, line and column, which can be compared and printed.
 * Positions and columns count UTF-16 units from 1, while the starts of listed replacements count
 * from 0. The replace tests run each case twice, once building the new text and once listing the
 * pieces, and expect both ways to agree.
 */
#include "foundation/SearchUtils.h"
#include "foundation/prompts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace foundation;

namespace {

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units

// One match as a search reports it, all four numbers in UTF-16 units or lines and counted from 1
// except the length. The defaulted comparison lets whole vectors be checked at once.
struct M {
    int pos, len, line, col;
    bool operator==(const M &o) const = default;
};

// Cuts the flat array into groups of four, so {4,2,1,4,11,2,2,4} becomes two matches. The loop
// bound drops an incomplete group at the end instead of reading past it.
std::vector<M> split(const TIntegerArray &a)
{
    std::vector<M> out;
    for (qsizetype i = 0; i + 3 < a.size(); i += 4)
        out.push_back({a[i], a[i + 1], a[i + 2], a[i + 3]});
    return out;
}

// Lets a failed comparison print the numbers of a match instead of its raw bytes.
std::ostream &operator<<(std::ostream &os, const M &m)
{
    return os << "{" << m.pos << "," << m.len << "," << m.line << "," << m.col << "}";
}

// Searches the whole text. Note the order of the flags: ignoreCase comes before firstOnly here but
// goes last to FindTextMatches.
std::vector<M> findPlain(const QString &text, const QString &find, bool wholeWord = false,
                         bool ignoreCase = false, bool firstOnly = false, bool backward = false)
{
    TIntegerArray m;
    FindTextMatches(text, find, wholeWord, m, 0, 0, firstOnly, backward, ignoreCase);
    return split(m);
}

// Drops the error flag, so a pattern that does not compile looks the same as one without matches.
// Tests that care about the difference call FindRegexMatches themselves.
std::vector<M> findRegex(const QString &text, const QString &pattern, bool firstOnly = false,
                         bool backward = false)
{
    TIntegerArray m;
    bool error = false;
    FindRegexMatches(0, 0, 0, m, error, TSearchErrorReport::Silent, firstOnly, backward, false,
                     pattern, text);
    return split(m);
}

// Records prompts instead of showing them, for as long as the object lives. The handler captures
// this, so the object must stay where it was created. The list is declared before scope and so
// outlives the handler that writes to it.
struct MessageLog {
    std::vector<std::pair<QString, QString>> messages; // text, caption
    ScopedPromptHandlers scope{[this](const QString &t, MessageKind, const QString &c) {
        messages.push_back({t, c});
    }};
};

} // namespace

TEST(SearchUtils, NormalizeLineBreaksAndWordChars)
{
    EXPECT_EQ(NormalizeLineBreaks("a\nb\n"), "a\r\nb\r\n");
    EXPECT_EQ(NormalizeLineBreaks("a\rb"), "a\r\nb");
    EXPECT_EQ(NormalizeLineBreaks("a\nb\r\nc"), "a\nb\r\nc"); // one CR LF: unchanged
    EXPECT_EQ(NormalizeLineBreaks("abc"), "abc");

    EXPECT_TRUE(IsWordChar(u'a'));
    EXPECT_TRUE(IsWordChar(u'7'));
    EXPECT_TRUE(IsWordChar(QChar(0x00C9))); // É
    EXPECT_FALSE(IsWordChar(u'_'));
    EXPECT_FALSE(IsWordChar(QChar(0x65E5))); // a letter without case
    EXPECT_FALSE(IsWordChar(kEmoji.at(0)));
    EXPECT_EQ(CountChar(u'\r', "a\r\nb\r"), 2);
}

namespace {

// Text with a replace-all's listed replacements written into it, as an editor writes them.
QString withPieces(const QString &Text, const TTextReplacements &Pieces)
{
    QString out;
    qsizetype copied = 0;
    // Start and Length refer to the old text, not to the one being built. For "cat_x cats cat" the
    // pieces start at 0 and 11: "dog" is written, then the untouched "_x cats ", then "dog", and
    // copied ends at 14.
    for (const TTextReplacement &r : Pieces) {
        EXPECT_GE(r.Start, copied) << "in text order, not overlapping";
        out += Text.mid(copied, r.Start - copied) + r.Text;
        copied = r.Start + r.Length;
    }
    return out + Text.mid(copied);
}

} // namespace

TEST(SearchUtils, ReplaceAllTextTable)
{
    // With preserveCase the replacement follows each match: WORLD gives EARTH, World gives Earth,
    // and the mixed wOrld gives plain earth. A whole word may border on an underscore, which is no
    // word character, so cat_x is changed while cats is not. Scanning goes on behind a match, so
    // "aaaa" holds "aa" twice, not three times.
    struct Case {
        const char *text, *find, *replace;
        bool preserveCase, ignoreCase, wholeWord;
        const char *expected;
        int count;
    } cases[] = {
        {"Hello WORLD, World", "world", "earth", true, true, false, "Hello EARTH, Earth", 2},
        {"world wOrld", "world", "earth", true, true, false, "earth earth", 2},
        {"a1 A1", "a1", "b2", true, true, false, "b2 B2", 2}, // A1 counts as upper case
        {"cat_x cats cat", "cat", "dog", false, false, true, "dog_x cats dog", 2},
        {"Cat cat", "cat", "dog", false, false, false, "Cat dog", 1},
        {"Cat cat", "cat", "dog", false, true, false, "dog dog", 2},
        {"aaaa", "aa", "b", false, false, false, "bb", 2},
        {"abc", "", "x", false, false, false, "abc", 0},
        {"ab", "abc", "x", false, false, false, "ab", 0},
        {"", "a", "x", false, false, false, "", 0},
        {"x.x", ".", "--", false, false, false, "x--x", 1}, // plain text, not a pattern
        {"\xC3\x89t\xC3\xA9 \xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", "hiver", true, true, true,
         "Hiver HIVER", 2},
    };
    for (const auto &c : cases) {
        // Starts at -1 so that the rows expecting 0 fail if the count is left unset.
        int count = -1;
        EXPECT_EQ(ReplaceAllText(QString::fromUtf8(c.text), QString::fromUtf8(c.find),
                                 QString::fromUtf8(c.replace), c.preserveCase, c.ignoreCase,
                                 c.wholeWord, count),
                  QString::fromUtf8(c.expected))
            << c.text;
        EXPECT_EQ(count, c.count) << c.text;
        // Listed instead of built: the same replacements.
        TTextReplacements pieces;
        // Given a list to fill, the function returns an empty text; the result exists only as
        // pieces, which withPieces applies below.
        EXPECT_TRUE(ReplaceAllText(QString::fromUtf8(c.text), QString::fromUtf8(c.find),
                                   QString::fromUtf8(c.replace), c.preserveCase, c.ignoreCase,
                                   c.wholeWord, count, &pieces)
                        .isEmpty());
        EXPECT_EQ(withPieces(QString::fromUtf8(c.text), pieces), QString::fromUtf8(c.expected))
            << c.text;
        EXPECT_EQ(count, c.count) << c.text;
    }
}

TEST(SearchUtils, RegexReplaceCountedTable)
{
    // Groups can be written as ${1} or \1 in the replacement. A pattern that matches nothing
    // visible still counts at each place: x* over "abc" matches before every letter and at the
    // end, four times. Over an emoji and "b" it matches three times, since the two halves of the
    // emoji are not separated.
    struct Case {
        QString text;
        const char *pattern, *replace;
        bool ignoreCase;
        QString expected;
        int count;
    } cases[] = {
        {"width: 10px; height: 20px", "(\\d+)px", "${1}em", false, "width: 10em; height: 20em", 2},
        {"a-b c-d", "(\\w)-(\\w)", "\\2-\\1", false, "b-a d-c", 2},
        {"Color COLOR", "color", "x", true, "x x", 2},
        {"abc", "x*", "-", false, "-a-b-c-", 4},         // empty matches end the scan
        {"a" + kEmoji, "", "-", false, "a" + kEmoji, 0}, // empty pattern: unchanged
        {kEmoji + "b", "x*", "-", false, "-" + kEmoji + "-b-", 3},
        {"l1\r\nl2", "^", "> ", false, "> l1\r\n> l2", 2},
        {"abc", "z", "-", false, "abc", 0},
    };
    for (const auto &c : cases) {
        int count = -1;
        EXPECT_EQ(RegexReplaceCounted(TSearchErrorReport::Silent, c.text, c.pattern, c.ignoreCase,
                                      c.replace, count),
                  c.expected)
            << c.pattern;
        EXPECT_EQ(count, c.count) << c.pattern;
        TTextReplacements pieces;
        RegexReplaceCounted(TSearchErrorReport::Silent, c.text, c.pattern, c.ignoreCase, c.replace,
                            count, &pieces);
        EXPECT_EQ(withPieces(c.text, pieces), c.expected) << c.pattern;
        EXPECT_EQ(count, c.count) << c.pattern;
    }
}

TEST(SearchUtils, PositionsAreExactAfterAnEmoji)
{
    // line 1: "<emoji> ab", line 2: "x<emoji>ab"
    const QString text = kEmoji + " ab\r\nx" + kEmoji + "ab";
    const std::vector<M> expected = {{4, 2, 1, 4}, {11, 2, 2, 4}};
    EXPECT_EQ(findPlain(text, "ab"), expected);
    EXPECT_EQ(findRegex(text, "a\\w"), expected);
    EXPECT_EQ(findRegex(text, "(?<=" + kEmoji + ")a"), (std::vector<M>{{11, 1, 2, 4}}));
    // The positions index the text.
    EXPECT_EQ(text.mid(expected[1].pos - 1, 2), "ab");
}

TEST(SearchUtils, LinesAndColumnsOverEveryKindOfBreak)
{
    const QString text = "a\r\na\ra\na\n\ra";
    const std::vector<M> expected = {
        {1, 1, 1, 1}, {4, 1, 2, 1}, {6, 1, 3, 1}, {8, 1, 4, 1}, {11, 1, 6, 1}};
    EXPECT_EQ(findPlain(text, "a"), expected);
    EXPECT_EQ(findRegex(text, "a"), expected);
    EXPECT_EQ(findPlain(text, "A", false, true), expected);
    EXPECT_EQ(findPlain(text, "a", false, false, true, false), (std::vector<M>{expected.front()}));
    // Searching backward for one match gives the last one in the text.
    EXPECT_EQ(findPlain(text, "a", false, false, true, true), (std::vector<M>{expected.back()}));
    const std::vector<M> reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(findRegex(text, "a", false, true), reversed);
    EXPECT_EQ(findPlain("cat_x cats", "cat", true), (std::vector<M>{{1, 3, 1, 1}}));
}

TEST(SearchUtils, ZeroLengthMatchesDoNotEndTheSearch)
{
    struct Case {
        const char *text, *pattern;
        std::vector<M> expected;
    } cases[] = {
        {"abc", "x*", {}},
        {"abxxc", "x*", {{3, 2, 1, 3}}},
        {"a\r\nb", "^", {}},
        {"ab", "(?=b)", {}},
        {"bab", "a|", {{2, 1, 1, 2}}},
        {"xx", "x??", {{1, 1, 1, 1}, {2, 1, 1, 2}}},
        {"12", "[0-9]+", {{1, 2, 1, 1}}}, // a pattern longer than the text
    };
    for (const auto &c : cases)
        EXPECT_EQ(findRegex(c.text, c.pattern), c.expected) << c.pattern << " in " << c.text;
}

TEST(SearchUtils, BadPatternsAreReportedOnlyWhenAsked)
{
    MessageLog log;
    // Filled beforehand to show that a bad pattern empties the array and leaves no matches of an
    // earlier search behind.
    TIntegerArray m = {1, 2, 3, 4};
    bool error = false;
    FindRegexMatches(0, 0, 0, m, error, TSearchErrorReport::Silent, false, false, false, "a(",
                     "aaa");
    EXPECT_TRUE(m.isEmpty());
    EXPECT_TRUE(error);
    EXPECT_TRUE(log.messages.empty());

    FindRegexMatches(0, 0, 0, m, error, TSearchErrorReport::ShowMessage, false, false, false, "[a",
                     "aaa");
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].first,
              "The regular expression you entered is incomplete or erroneous.");
    EXPECT_EQ(log.messages[0].second, "Find");

    int count = -1;
    // A replacement with a bad pattern hands back the text unchanged with a count of 0. The log
    // still holds only the message from the call before.
    EXPECT_EQ(RegexReplaceCounted(TSearchErrorReport::Silent, "abc", "(", false, "x", count),
              "abc");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(log.messages.size(), 1u);
}

TEST(SearchUtils, SearchInTextRegions)
{
    const QString all = "ab\r\ncd\r\na b a\r\n";
    const int thirdLine = 9; // 1-based caret at the start of line 3
    TIntegerArray m;
    QString newText;
    int count = 0;
    auto search = [&](const QString &find, bool regex, bool forward, bool entire,
                      bool notSelectionOnly, bool replaceAll, const QString &replace = {},
                      int selStart = 0, const QString &sel = {}) {
        SearchInText(TSearchErrorReport::Silent, find, replace, newText, false, m, replaceAll,
                     count, thirdLine, selStart, false, false, regex, true, entire,
                     notSelectionOnly, forward, sel, all);
        return split(m);
    };

    // From the caret on, an anchored regex and a plain search agree on line 3, column 1.
    const std::vector<M> plain = search("a", false, true, false, true, false);
    EXPECT_EQ(plain, (std::vector<M>{{9, 1, 3, 1}, {13, 1, 3, 5}}));
    EXPECT_EQ(search("^a", true, true, false, true, false), (std::vector<M>{{9, 1, 3, 1}}));
    EXPECT_EQ(search("(?<=\\n)a", true, true, false, true, false), (std::vector<M>{{9, 1, 3, 1}}));
    // Backward: the region is the text before the caret.
    EXPECT_EQ(search("a", false, false, false, true, false), (std::vector<M>{{1, 1, 1, 1}}));
    EXPECT_EQ(search("a", false, true, true, true, false).size(), 3u);
    // "\n" in a pattern matches a Windows line break.
    EXPECT_EQ(search("b\\nc", true, true, true, true, false), (std::vector<M>{{2, 4, 1, 2}}));

    // Replace-all inside a selection keeps the text around it.
    search("a", false, true, false, false, true, "X", 8, "a b a");
    EXPECT_EQ(newText, "ab\r\ncd\r\nX b X\r\n");
    EXPECT_EQ(count, 2);
    search("(\\w) (\\w)", true, true, true, true, true, "$2$1");
    EXPECT_EQ(newText, "ab\r\ncd\r\nba a\r\n");
    EXPECT_EQ(count, 1);
}

// "\n" and "\r\n" in a pattern both stand for the text's own line break: a
// CR LF in documents, an LF in files kept with LF breaks. Other escapes, and
// an escaped backslash before an "n", stay as they are.
TEST(SearchUtils, LineBreakEscapesFollowTheTextsBreaks)
{
    // Each pattern is given with the form expected for CR LF texts and for LF texts. In the third
    // row the optional CR can give back what it took, so the pattern still matches a CR LF after
    // the rewrite.
    struct Case {
        const char *pattern, *crlf, *lf;
    } cases[] = {
        {";\\n", ";\\r\\n", ";\\n"},
        {";\\r\\n", ";\\r\\n", ";\\n"},
        {";\\r?\\n", ";\\r?\\r\\n", ";\\r?\\n"},
        {"[^\\n]+", "[^\\r\\n]+", "[^\\n]+"},
        {"a\\\\n", "a\\\\n", "a\\\\n"},
        {"\\t\\d", "\\t\\d", "\\t\\d"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(MatchLineBreakEscapes(c.pattern, "a;\r\nb"), c.crlf);
        // An LF first and a CR LF later counts as an LF text. A text without any break, as in the
        // next check, is handled like a CR LF one.
        EXPECT_EQ(MatchLineBreakEscapes(c.pattern, "a;\nb\r\n"), c.lf);
        EXPECT_EQ(MatchLineBreakEscapes(c.pattern, "no break"), c.crlf);
    }

    // Replace-all joins the lines of either kind of text.
    auto joined = [](const QString &Text) {
        QString out;
        TIntegerArray m;
        int count = 0;
        SearchInText(TSearchErrorReport::Silent, ";\\r?\\n", "; ", out, false, m, true, count, 1, 0,
                     false, false, true, true, true, true, true, {}, Text);
        return out;
    };
    EXPECT_EQ(joined("a;\r\nb;\r\nc"), "a; b; c");
    EXPECT_EQ(joined("a;\nb;\nc"), "a; b; c");
}

TEST(SearchUtils, SearchesRunSideBySideOnWorkerThreads)
{
    QString text;
    for (int i = 0; i < 2000; ++i)
        text +=
            QString("line %1: color: #%2;\r\n").arg(i).arg(i * 37 % 0xFFFFFF, 6, 16, QChar('0'));
    const std::vector<M> plain = findPlain(text, "color");
    const std::vector<M> regex = findRegex(text, "#[0-9a-f]{6}");
    ASSERT_EQ(plain.size(), 2000u);
    ASSERT_EQ(regex.size(), 2000u);
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 6; ++t) {
        // The thread number is captured by value because the loop changes it; the rest is shared
        // by reference and only read, apart from the atomic counter. Odd threads repeat the plain
        // search and even ones the regular expression, 30 searches in all.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                if ((t % 2 ? findPlain(text, "color") : findRegex(text, "#[0-9a-f]{6}")) !=
                    (t % 2 ? plain : regex))
                    ++mismatches;
            }
        });
    }
    // Joining comes before the counter is read, and before the shared text and results go out of
    // scope.
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}
