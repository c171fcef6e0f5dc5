#include "search/fuzzy/fuzzyutils.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLocale>

using search::FuzzyHighlight;
using search::FuzzyIsMatch;
using search::FuzzyMatchScore;

TEST(FuzzyScore, WorkedExamples)
{
    struct Case {
        const char *query, *candidate;
        double score;
    } cases[] = {
        {"abc", "abc", 27},                   // exact: length cubed
        {"ABC", "abc", 14},                   // case differs: 9.5 + start 3 + end 1.5
        {"main", "src\\main.css", 18.6667},   // after a delimiter, before "."
        {"main", "src/main.css", 18.6667},    // either separator
        {"src/main", "src\\main.css", 67.8333}, // query separators fold too
        {"bar", "fooBar.js", 10.6667},        // camel-case hump
        {"mc", "main.css", 2.1339},           // pieces of one earn no bonus
        {"foo bar", "foo_bar", 12.7143},      // a blank matches only a blank
        {"foo bar", "foo bar", 343},          // exact
        {"xyz", "abc", 0},
        {"abc", "", 0},
        {"", "", 0},
        {"", "abc", 0},
        {"ab", "xaBy", 4.25},                 // inside a word: no bonus either side
        {"ab", "xabY", 4.75},                 // lower then upper after the match: end bonus
        {"é", "café", 1.125},                 // non-ASCII compares as it is
        {"É", "café", 0},                     // and is not folded
    };
    for (const auto &c : cases)
        EXPECT_NEAR(FuzzyMatchScore(QString::fromUtf8(c.query), QString::fromUtf8(c.candidate)),
                    c.score, 5e-4)
            << c.query << " / " << c.candidate;
}

TEST(FuzzyScore, EachBonusIsGivenOncePerCall)
{
    // "ab" then "cd": both pieces start after a delimiter, but only the first
    // earns the bonuses.
    const double first = 4 + 2.0 / 11 / 2 + 3 + 0.5;  // "ab" at 1 of "ab-xx-cd.js"
    const double second = 4 + 2.0 / 9 / 2;           // "cd" in "-xx-cd.js"
    EXPECT_NEAR(FuzzyMatchScore("abcd", "ab-xx-cd.js"), first + second, 1e-9);
    // A piece inside a word leaves the start bonus for a later piece (2: after
    // a non-letter, not at the start of what is left).
    const double inside = 4 + 2.0 / 8 / 2;          // "ab" in "xab-cdyz": end bonus only
    EXPECT_NEAR(FuzzyMatchScore("abcd", "xab-cdyz"), inside + 0.5 + (4 + 2.0 / 5 / 2) + 2,
                1e-9);
}

TEST(FuzzyMatch, OrderedCharactersWithBlankWildcard)
{
    struct Case {
        const char *query, *candidate;
        bool match;
    } cases[] = {
        {"idx", "index.html", true}, {"i x", "index", true},  {"xi", "index", false},
        {"", "index", false},        {"a", "", false},        {"IDX", "Index.HTML", true},
        {"s/i", "src\\index", true}, {"s\\i", "src/index", true},
        {"über", "Über.css", true},  {"cafe", "café", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FuzzyIsMatch(QString::fromUtf8(c.query), QString::fromUtf8(c.candidate)),
                  c.match)
            << c.query << " / " << c.candidate;
}

TEST(FuzzyHighlight, MatchedRunsInBold)
{
    struct Case {
        const char *query, *candidate, *html;
    } cases[] = {
        {"idx", "index.html", "<b>i</b>n<b>d</b>e<b>x</b>.html"},
        {"css", "style.css", "style.<b>css</b>"},
        {"xyz", "abc", "abc"},
        {"", "abc", "abc"},
        {"STY", "style.css", "<b>sty</b>le.css"},          // spelt as the candidate has it
        {"s/m", "src\\main.css", "<b>s</b>rc<b>\\m</b>ain.css"}, // "/" meets "\"
        // "ab" first occurs where "c" cannot follow; the shorter "a" is tried next.
        {"abc", "a-bc-ab", "<b>a</b>-<b>bc</b>-ab"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FuzzyHighlight(c.query, c.candidate), QString::fromUtf8(c.html))
            << c.query << " / " << c.candidate;
    EXPECT_EQ(FuzzyHighlight("xyz", "abc", false), QString());
}

TEST(FuzzyHighlight, CandidateTextCannotAddMarkup)
{
    EXPECT_EQ(FuzzyHighlight("img", "<img src=x onerror=a()>.css"),
              "&lt;<b>img</b> src=x onerror=a()&gt;.css");
    EXPECT_EQ(FuzzyHighlight("zzz", "a<b>&\"c\".css"), "a&lt;b&gt;&amp;&quot;c&quot;.css");
    EXPECT_EQ(FuzzyHighlight("<", "a<b"), "a<b>&lt;</b>b");
}

TEST(FuzzyHighlight, NearMissOfALongQueryAnswersQuickly)
{
    // Every prefix of the query occurs, but the final "b" never does: trying
    // each split point again from every position would take 2^40 steps.
    const QString query = QString(40, u'a') + u'b';
    const QString candidate = QString(60, u'a');
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(FuzzyHighlight(query, candidate), candidate);
    EXPECT_LT(t.elapsed(), 2000);
}

TEST(FuzzyMatch, LetterCaseFollowsTheUserLocale)
{
    // In a Turkish locale "I" lower-cases to a dotless i, which "i" does not
    // match; the quick path for plain ASCII must agree with the locale.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const bool foldsToI = QLocale().toLower(QStringLiteral("I")) == QStringLiteral("i");
    EXPECT_EQ(FuzzyIsMatch("i", "Index.html"), foldsToI);
    EXPECT_EQ(FuzzyIsMatch("idx", "src/INDEX"), foldsToI);
    EXPECT_TRUE(FuzzyIsMatch("ndx", "src/INDEX"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(FuzzyIsMatch("i", "Index.html"));
    QLocale::setDefault(saved);
}
