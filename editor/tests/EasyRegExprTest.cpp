#include "editor/EasyRegExpr.h"

#include <gtest/gtest.h>

using namespace editor;

namespace {

struct MatchCase {
    const char *pattern;
    bool caseSensitive;
    const char *text;
    bool lineStart;
    int len; // -1: no match
};

// Each pattern matched at the start of its text: the match, and its length.
template <size_t N> void expectMatches(const MatchCase (&cases)[N])
{
    for (const MatchCase &c : cases) {
        TEasyRegExpr re(QString::fromLatin1(c.pattern), c.caseSensitive);
        int len = -7;
        bool lineEnd = false;
        const bool ok = re.StringMatch(QString::fromLatin1(c.text), c.lineStart, len, lineEnd);
        EXPECT_EQ(ok, c.len >= 0) << c.pattern << " on " << c.text;
        if (ok && c.len >= 0) {
            EXPECT_EQ(len, c.len) << c.pattern << " on " << c.text;
        }
    }
}

TEST(EasyRegExpr, AnchoredMatchTable)
{
    const MatchCase cases[] = {
        {"ab", true, "abc", true, 2},
        {"ab", true, "aB", true, -1},
        {"ab", false, "aB", true, 2},
        {"[a-z]+", false, "ABC", true, 3},
        {"[a-z]+", true, "ABC", true, -1},
        {"[^0-9]+", true, "ab1", true, 2},
        {"{abc}|{def}", true, "def", true, 3},
        {"{abc}|{def}", true, "abc", true, 3},
        {"{a}|b", true, "ab", true, 1},
        {"a{?!b}", true, "ac", true, 1},
        {"a{?!b}", true, "ab", true, -1},
        {"a{?=b}", true, "ab", true, 1},
        {"a{?=b}", true, "ac", true, -1},
        {"a.", true, "a", true, 1},
        {"a..", true, "a", true, -1},
        {"^a", true, "a", true, 1},
        {"^a", true, "a", false, -1},
        {"a$", true, "a", true, 1},
        {"a$", true, "ab", true, -1},
        {"#39x#39", true, "'x'", true, 3},
        {"\\*+", true, "**x", true, 2},
        {"[\\]#32]+", true, "] ]x", true, 3},
        // Greedy repetition backs off to let the rest match.
        {"[a-z]*z", true, "abzzq", true, 4},
        {"a*b", true, "aaab", true, 4},
        {"a*b", true, "b", true, 1},
        {"{ab}+c", true, "ababc", true, 5},
        {"{ab}+c", true, "c", true, -1},
        // An empty match reports length 1.
        {"x*", true, "y", true, 1},
        // A negated character that does not match ends the match at once.
        {"a!b", true, "acd", true, 2},
    };
    expectMatches(cases);
}

// A look-ahead only looks: the match ends where it began, also when its text is
// found only after backtracking inside it, and when the rest of the pattern fails
// and backtracking returns into it.
TEST(EasyRegExpr, LookAheadGivesItsTextBackAfterBacktracking)
{
    const MatchCase cases[] = {
        {"a{?=b*bc}", true, "abbc", true, 1},
        {"a{?=b*bc}", true, "abbd", true, -1},
        {"a{?=b*b}b", true, "abc", true, 2},
        {"a{?=b*b}c", true, "abc", true, -1},
        {"x{?=[a-z]*z}[a-z]", true, "xabz", true, 2},
        {"a{?={b*c}+d}", true, "abcbcd", true, 1},
        // Nested: the inner group gives back to the outer one, the outer to the match.
        {"a{?=b*{?=b*c}bc}", true, "abbc", true, 1},
        // The shape of a Sass rule: a name, then a value running to the line's end
        // through interpolations.
        {"\\$[a-z]*{?=:[^;#35]*{#35\\{[^\\}]*\\}[^;#35]*}+$}", true, "$w: #{$a} #{$b}x", true, 2},
        {"\\$[a-z]*{?=:[^;#35]*{#35\\{[^\\}]*\\}[^;#35]*}+$}", true, "$w: #{$a};", true, -1},
    };
    expectMatches(cases);
}

TEST(EasyRegExpr, LineEndAndCaptures)
{
    TEasyRegExpr re(QStringLiteral("{[a-z]+}=$"), true);
    int len = 0;
    bool lineEnd = false;
    re.MustCaptureGroups = true;
    ASSERT_TRUE(re.StringMatch(QStringView(u"key="), true, len, lineEnd));
    EXPECT_TRUE(lineEnd);
    EXPECT_EQ(len, 4);
    ASSERT_EQ(re.CaptureGroups.size(), 1);
    EXPECT_EQ(re.CaptureGroups[0], "key");
}

TEST(EasyRegExpr, SyntaxErrors)
{
    struct {
        const char *pattern;
        int pos;
    } cases[] = {
        {"[", 1},    {"[]", 2}, {"#x", 1}, {"!", 1},   {"a{", 2}, {"a\\", 2},
        {"{?x}", 3}, {"*a", 1}, {"^*", 2}, {"a**", 3}, {"a}", 2}, {"[-a]", 2},
    };
    for (auto &c : cases) {
        const QString p = QString::fromLatin1(c.pattern);
        try {
            TEasyRegExpr re(p, true);
            ADD_FAILURE() << "compiled: " << c.pattern;
        } catch (const EEasyRegExprError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("%1 is invalid mask at (%2)").arg(p).arg(c.pos))
                << c.pattern;
        }
    }
}

TEST(EasyRegExpr, FindForwardsAndBackwards)
{
    struct {
        const char *pattern;
        const char *line;
        int start;
        bool forward;
        bool found;
        int at;
        int len;
    } cases[] = {
        {"b", "abcb", 3, true, true, 4, 1},  {"b", "abcb", 3, false, true, 2, 1},
        {"b", "abcb", 0, true, true, 2, 1},  {"b", "abcb", 99, false, true, 4, 1},
        {"z", "abcb", 1, true, false, 0, 0}, {"^a", "aa", 2, false, true, 1, 1},
        {"^a", "aa", 2, true, false, 0, 0},  {"c*", "abc", 1, true, true, 1, 0},
        {"$", "abc", 1, true, true, 4, 0},   {"$", "abc", 1, false, false, 0, 0},
        {"$", "abc", 3, false, true, 4, 0},  {"^$", "", 1, true, true, 1, 0},
        {"a", "", 1, true, false, 0, 0},
    };
    for (auto &c : cases) {
        TEasyRegExpr re(QString::fromLatin1(c.pattern), false);
        int start = c.start, len = -1;
        const bool found = re.FindString(QString::fromLatin1(c.line), start, len, c.forward);
        EXPECT_EQ(found, c.found) << c.pattern << " in " << c.line;
        EXPECT_EQ(start, c.at) << c.pattern << " in " << c.line;
        EXPECT_EQ(len, c.len) << c.pattern << " in " << c.line;
    }
}

TEST(EasyRegExpr, PathologicalBacktrackingEndsWithNoMatch)
{
    TEasyRegExpr re(QStringLiteral("{a+}+b"), true);
    const QString line(20000, u'a');
    // The step budget, not the clock, ends the search, so a loaded machine
    // cannot fail this.
    int start = 1, len = 0;
    EXPECT_FALSE(re.FindString(line, start, len, true));
    EXPECT_TRUE(re.BudgetExhausted());
    int alen = 0;
    bool lineEnd = false;
    EXPECT_FALSE(re.StringMatch(line, true, alen, lineEnd));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(len, 0);
    // The same pattern still works where a match is cheap.
    int s2 = 1, l2 = 0;
    EXPECT_TRUE(re.FindString(QStringLiteral("xaab"), s2, l2, true));
    EXPECT_EQ(s2, 2);
    EXPECT_EQ(l2, 3);
}

TEST(EasyRegExpr, FirstElementAndEmptyLine)
{
    TEasyRegExpr a(QStringLiteral("ab"), true);
    ASSERT_NE(a.FirstElement(), nullptr);
    EXPECT_EQ(a.FirstElement()->Kind, rkChar);
    EXPECT_EQ(a.FirstElement()->Char, u'a');
    TEasyRegExpr b(QStringLiteral("^[a-z]*x"), true);
    ASSERT_NE(b.FirstElement(), nullptr);
    EXPECT_EQ(b.FirstElement()->Kind, rkZeroOrMore);
    TEasyRegExpr c(QStringLiteral("^{x}"), false);
    EXPECT_EQ(c.FirstElement()->Char, u'X');
    TEasyRegExpr d(QStringLiteral("^$"), true);
    EXPECT_EQ(d.FirstElement(), nullptr);
    EXPECT_TRUE(d.EmptyLine());
    EXPECT_FALSE(a.EmptyLine());
}

} // namespace
