// The highlighter's fast matcher must answer exactly as the pattern engine for
// every pattern it accepts.

#include "editor/EasyParserMatch.h"
#include "editor/EasyParserScripts.h"
#include "testing/TestFolders.h"
#include "testing/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace editor;

namespace {

// Compares both matchers at every start of every text; returns a description
// of the first difference, empty when none.
QString Compare(TEasyRegExpr &Slow, const TEasyRuleMatcher &Fast, const QStringList &Texts)
{
    // An empty text still gets one round, and every other text is also tried at its very end,
    // where no characters remain: "abc " is tried at offsets 0 to 4. That is where patterns that
    // can match nothing, such as "a*" or "$", are most easily got wrong.
    for (const QString &t : Texts) {
        for (int at = 0; at <= t.size(); ++at) {
            // The flag is given by the caller, not worked out from the offset, so "^a" is tried
            // with both answers at every position, even in the middle of a text.
            for (bool lineStart : {true, false}) {
                // A matcher that reports a match without writing its length leaves -1 here, which
                // differs from any real length the other reports.
                int lenA = -1, lenB = -1;
                bool endA = false, endB = false;
                const bool a =
                    Slow.StringMatch(t.constData() + at, int(t.size()) - at, lineStart, lenA, endA);
                const bool b =
                    Fast.Match(t.constData() + at, int(t.size()) - at, lineStart, lenB, endB);
                // Length and line end count only when both matched; after a failure their values
                // are ignored.
                if (a != b || (a && (lenA != lenB || endA != endB)))
                    return QStringLiteral("pattern %1 on \"%2\" at %3 (line start %4): "
                                          "engine %5/%6/%7, fast %8/%9/%10")
                        .arg(Slow.Expression(), t)
                        .arg(at)
                        .arg(lineStart)
                        .arg(a)
                        .arg(lenA)
                        .arg(endA)
                        .arg(b)
                        .arg(lenB)
                        .arg(endB);
            }
        }
    }
    return QString();
}

// The straight matcher against the general one on the same pattern: answer, length,
// line end and how far each read, at every start of every text.
QString CompareStraight(const TEasyRegExpr &Re, const QStringList &Texts)
{
    // The second argument permits or forbids the straight form, so one pattern yields both
    // matchers.
    const auto straight = TEasyRuleMatcher::Compile(Re, true);
    const auto general = TEasyRuleMatcher::Compile(Re, false);
    // An empty result therefore also means there was no straight form to compare. Which patterns
    // must have one is pinned separately, by the table in
    // OnlyPatternsThatNeverGiveBackAreStraight.
    if (!straight || !general || !straight->Straight() || general->Straight())
        return QString();
    for (const QString &t : Texts) {
        for (int at = 0; at <= t.size(); ++at) {
            for (bool lineStart : {true, false}) {
                int lenA = -1, lenB = -1, reachA = -1, reachB = -1;
                bool endA = false, endB = false;
                const QChar *p = t.constData() + at;
                const int n = int(t.size()) - at;
                // Each starts on fresh text, so neither takes a run the other remembered.
                TEasyRuleMatcher::NewText();
                const bool a = general->Match(p, n, lineStart, lenA, endA, &reachA);
                TEasyRuleMatcher::NewText();
                const bool b = straight->Match(p, n, lineStart, lenB, endB, &reachB);
                // Unlike in Compare, the reach must agree even when neither matches, because a
                // failed rule has also read text that a later edit may change.
                if (a != b || reachA != reachB || (a && (lenA != lenB || endA != endB)))
                    return QStringLiteral(
                               "pattern %1 on \"%2\" at %3 (line start %4): "
                               "general %5/%6/%7 reach %8, straight %9/%10/%11 reach %12")
                        .arg(Re.Expression(), t)
                        .arg(at)
                        .arg(lineStart)
                        .arg(a)
                        .arg(lenA)
                        .arg(endA)
                        .arg(reachA)
                        .arg(b)
                        .arg(lenB)
                        .arg(endB)
                        .arg(reachB);
            }
        }
    }
    return QString();
}

const QStringList kEdgeTexts = {
    "",
    "a",
    "\\",
    "ab",
    "abc ",
    "  \t x",
    "--x: 1;",
    "a:hover {",
    "color: red; }",
    "font:",
    "\"q\\\"x\" 'y'",
    "/* c */ // d",
    "ſelector ı école λ €",
    "<a href=x>",
    "<<<EOT",
    "50% { x }",
    "#{$v} @{w}",
};

} // namespace

TEST(ParserFastMatch, HandAndEdgePatternsAgreeWithTheEngine)
{
    // C++ halves the backslashes before the pattern is read: "\\\\." in the source is the pattern
    // \\. which takes a backslash and one more character.
    const char *patterns[] = {
        "a",
        "a*",
        "a+",
        "a*b",
        "[a-z]+",
        "[^a]",
        "[^a]+",
        ".",
        ".+",
        ".*",
        "\\\\.",
        "\\\\$",
        "$",
        "^a",
        "^[#32]*a",
        "a$",
        "x{?!y}",
        "x{?![^y]}",
        "x{?!.}",
        "[a-z]*{?=[#32]*:}",
        "[a-z_\\-][a-z0-9_\\-]*{?![a-z0-9_\\-]}{?=[^;\\{\\}]*\\{}",
        "a{?=b*c}",
        "a{?=b*bc}",
        "[a-z]*{?=@\\{}",
        "[a-z]*{?=[#32]*:}",
        "[a-z]*{?=[0-9a]}",
        "[a-z]*{?=:$}",
        "[a-z]*{?=[^;]*[^;,]$}",
        "\"[^\"]*\"",
        "[^\\*]+",
        "#35[0-9a-f]+",
        "[ſλé]+",
        // Repetitions that can or cannot give back what follows them.
        "a*a",
        "a*ab",
        "[a-z]*[0-9]",
        "[0-9][0-9\\.]*%*",
        "[a-z]+[a-z0-9]*x",
        "[^ ]*e",
        "x*[ſé]+é",
    };
    // Case changes which characters a set accepts, so each pattern is compiled and compared afresh
    // in both modes.
    for (bool cs : {false, true}) {
        for (const char *p : patterns) {
            TEasyRegExpr re(QString::fromUtf8(p), cs);
            const auto fast = TEasyRuleMatcher::Compile(re);
            // A refusal ends the whole test, since the matcher is dereferenced next; a mere
            // difference below is reported and the remaining patterns still run.
            ASSERT_TRUE(fast) << p;
            const QString diff = Compare(re, *fast, kEdgeTexts);
            EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
            const QString straight = CompareStraight(re, kEdgeTexts);
            EXPECT_TRUE(straight.isEmpty()) << straight.toStdString();
        }
    }
}

TEST(ParserFastMatch, OnlyPatternsThatNeverGiveBackAreStraight)
{
    // Straight means a run takes all it can and never has to return any. With "a*ab" on "ab" the
    // run takes the "a", the literal "a" then fails on "b", and only giving one back leads to the
    // match of length 2. With "[a-z]*{?=[0-9a]}" on "aa" the run must likewise shrink to length 1
    // so that the look-ahead finds an "a".
    const std::pair<const char *, bool> cases[] = {
        {"[a-z_\\-][a-z0-9_\\-]*", true},
        {"[0-9][0-9\\.]*[a-z%]*", true},             // the first run cannot feed the second
        {"[a-z]*{?![a-z0-9]}{?=[^;\\{]*\\{}", true}, // nor the look-aheads after it
        {"[a-z]*{?=@\\{}", true},                    // nor a look-ahead for what it never takes
        {"[a-z]*{?=[#32]*:}", true},                 // also past a run that may take nothing
        {"[a-z]*{?=[0-9a]}", false},                 // but the look-ahead may want its last "a"
        {"\"[^\"]*\"", true},
        {"a*ab", false},               // the run may have to give an "a" back
        {"[^ ]*e", false},             // likewise an "e"
        {"a{?=b*bc}", false},          // or a "b", inside a look-ahead
        {"[a-z]*{?=[^;]*\\{}", false}, // the run may take the brace it needs
    };
    for (const auto &[p, straight] : cases) {
        TEasyRegExpr re(QString::fromUtf8(p), false);
        const auto fast = TEasyRuleMatcher::Compile(re);
        ASSERT_TRUE(fast) << p;
        EXPECT_EQ(fast->Straight(), straight) << p;
    }
}

TEST(ParserFastMatch, ShapesItCannotHandleStayWithTheEngine)
{
    // Compile answers with nothing for these, and the test wants a refusal rather than an
    // approximate matcher. Position matters: "a$" is accepted in the hand patterns, while a "$"
    // with more after it, as in the last one here, is not.
    for (const char *p : {"{ab}*", "a|", "!a", "{a}", "a{?=b{?=c}}", "a{?=$b}"}) {
        TEasyRegExpr re(QString::fromUtf8(p), false);
        EXPECT_FALSE(TEasyRuleMatcher::Compile(re)) << p;
    }
    TEasyRegExpr capturing(QStringLiteral("<<<{[a-z]+}"), false);
    // Set before Compile, which judges the expression as it stands at the call.
    capturing.MustCaptureGroups = true;
    EXPECT_FALSE(TEasyRuleMatcher::Compile(capturing));
}

TEST(ParserFastMatch, EveryShippedRuleAgreesOnTheFixtures)
{
    QStringList texts = kEdgeTexts;
    const QDir fixtures(testing_support::testDir() + "/fixtures");
    for (const QString &name : fixtures.entryList(QDir::Files)) {
        const QString text = QString::fromUtf8(testing_support::readFile(fixtures.filePath(name)));
        // Blank lines are kept by the split, so they are tried too.
        texts += text.split(QLatin1Char('\n'));
    }
    const QDir scripts(testing_support::dataDir() + "/parsers");
    int compared = 0;
    for (const QString &name : scripts.entryList({"*.dat"}, QDir::Files)) {
        TEasyParser parser;
        parser.SetRulesText(QString::fromUtf8(testing_support::readFile(scripts.filePath(name))));
        QStringList seen;
        for (int s = 0; s < parser.ParserStateCount(); ++s) {
            QStringList exprs;
            QList<TEasyParserRegExpr *> objects;
            parser.GetParserState(s)->GetExpressions(exprs, &objects);
            for (TEasyParserRegExpr *re : objects) {
                // Case is part of the key because the same pattern text can match differently in
                // the two modes. The list starts empty for each script, so a rule shared by two
                // scripts is compared under both names.
                const QString key = re->Expression() + (re->CaseSensitive() ? "/cs" : "/ci");
                if (!re->HasFastMatcher() || seen.contains(key))
                    continue;
                seen << key;
                // This is a fresh matcher, built from the rule's expression; a rule that says it
                // has one must compile here as well.
                const auto fast = TEasyRuleMatcher::Compile(*re);
                ASSERT_TRUE(fast);
                const QString diff = Compare(*re, *fast, texts);
                ASSERT_TRUE(diff.isEmpty()) << name.toStdString() << ": " << diff.toStdString();
                const QString straight = CompareStraight(*re, texts);
                ASSERT_TRUE(straight.isEmpty())
                    << name.toStdString() << ": " << straight.toStdString();
                ++compared;
            }
        }
    }
    // Without this the test would pass with nothing compared, for instance if no script were
    // found.
    EXPECT_GT(compared, 0);
}

TEST(ParserFastMatch, PathologicalBacktrackingGivesUp)
{
    // Six runs can share out up to 200 letters in roughly 98 billion ways, so a search that tried
    // them all would not end in reasonable time.
    TEasyRegExpr re(QStringLiteral("a*a*a*a*a*a*b"), true);
    const auto fast = TEasyRuleMatcher::Compile(re);
    ASSERT_TRUE(fast);
    // There is no "b" in the text, so false is the right answer however early the search stops.
    const QString text(200, QLatin1Char('a'));
    int len = 0;
    bool lineEnd = false;
    EXPECT_FALSE(fast->Match(text.constData(), int(text.size()), true, len, lineEnd));
    // The same matcher must still work after the failed search: the first run takes three letters,
    // the other five take none, and "b" makes the length 4.
    const QString ok = QStringLiteral("aaab");
    EXPECT_TRUE(fast->Match(ok.constData(), int(ok.size()), true, len, lineEnd));
    EXPECT_EQ(len, 4);
}
