/*
 * Checks the CSS validator at two levels. The CssValues tests call the single-value parsers
 * directly and compare their verdict, often with the position where parsing stopped. The
 * CssValidator tests pass whole style sheets through the helper validate(), which runs
 * ValidateCssText with the fixture profile "Small" and flattens the results to a list of Found for
 * comparing texts, types and positions. Positions are 1-based throughout, and messages come out
 * last rule first, so an index into the list depends on that order. Most tests are tables of
 * inputs with the expected outcome beside them, and a sheet with nothing to report is expected to
 * yield a single info message, which onlyInfo() recognises.
 */
#include "language/validcss.h"

#include "testing/TestFolders.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace language;

namespace {

// Initialised at namespace scope, so testDir() runs before any test body does. The folder goes
// with the profile name "Small"; the messages expected below depend on what that profile supports,
// so changing the fixture can change expectations in many tests.
const QString kFixtures = testing_support::testDir() + "/fixtures";

// A flat copy of one validator message, detached from the rule it came from, so that tests can
// index messages without caring how they were grouped. The start is 1-based, and the length counts
// characters from there.
struct Found {
    TMsgTYPE type;
    int start;
    int length;
    QString text;
};

// Walks the rules in result order and the messages inside each rule in theirs. The order is kept
// on purpose: tests that read f[0] or compare joined texts rely on the last rule coming first.
QList<Found> messagesOf(const TCSSVldtnRslts &results)
{
    QList<Found> out;
    for (const TCSSVldtnRslt &r : results)
        for (const TVldtnMsg &m : r.Messages)
            out << Found{m.MsgType, m.Start, m.Length, m.MsgToShow};
    return out;
}

// Runs one validation with a fresh result list, so nothing carries over between calls. Pass `keep`
// to look at the per-rule records or to build the summary line as well; its former content is
// replaced. The "nothing to check" flag is dropped here, so a test about that flag has to call
// ValidateCssText itself.
QList<Found> validate(const QString &css, TCSSVldtnRslts *keep = nullptr, bool html = false)
{
    bool nothing = true;
    TCSSVldtnRslts results;
    ValidateCssText(css, QStringLiteral("Small"), html, nothing, kFixtures, results);
    if (keep)
        *keep = results;
    return messagesOf(results);
}

// Joins the messages with " | " into a std::string, which gtest prints readably on failure. Some
// tests also compare this string directly, so the separator is part of their expected values.
std::string texts(const QList<Found> &found)
{
    QStringList l;
    for (const Found &f : found)
        l << f.text;
    return l.join(QStringLiteral(" | ")).toStdString();
}

// The test for a sheet without findings: exactly one message, of type info, with both counts at
// zero. A warning fails it just as an error does.
bool onlyInfo(const QList<Found> &found)
{
    return found.size() == 1 && found[0].type == msgInfo &&
           found[0].text == QLatin1String("0 errors, 0 warnings");
}

} // namespace

// --- value building blocks --------------------------------------------------------------

TEST(CssValues, Numbers)
{
    // The expected `end` is the 1-based position where parsing stopped, past the value and any
    // blanks after it. "12px" fills positions 1 to 4 and gives 5; "3 , 4" gives 3, the comma,
    // because the blank at 2 is skipped. A bare 0 passes as a length, while a bare 10, 50 or 2
    // fails where a unit or percent sign is required. Rows that fail hold 0 as a filler.
    const struct {
        const char *text, *kind, *units;
        bool intOnly;
        bool ok;
        int end;
    } cases[] = {
        {"12px", "<length>", "px|em", false, true, 5},
        {"-1.5em", "<length>", "px|em", false, true, 7},
        {".5em", "<length>", "px|em", false, true, 5},
        {"0", "<length>", "px|em", false, true, 2},
        {"10", "<length>", "px|em", false, false, 0},
        {"10pt", "<length>", "px|em", false, false, 0},
        {"5.", "<length>", "px|em", false, false, 0},
        {"50%", "<percentage>", "", false, true, 4},
        {"50", "<percentage>", "", false, false, 0},
        // A number may follow "%" directly, as minifiers write it.
        {"-200%0", "<percentage>", "", false, true, 6},
        {"10%-5%", "<percentage>", "", false, true, 4},
        {"10%.5", "<percentage>", "", false, true, 4},
        {"10%x", "<percentage>", "", false, false, 0},
        {"10%-x", "<percentage>", "", false, false, 0},
        {"3", "<number>", "", false, true, 2},
        {"3 , 4", "<number>", "", false, true, 3},
        {"1e-05", "<number>", "", false, true, 6},
        {"2s", "<time>", "s|ms", false, true, 3},
        {"2", "<time>", "s|ms", false, false, 0},
        {"96dpi", "<resolution>", "dpi", true, true, 6},
        {"1.5dpi", "<resolution>", "dpi", true, false, 0},
    };
    for (const auto &c : cases) {
        int end = 0;
        QString number;
        const bool ok =
            CheckCssNumber(QLatin1String(c.text), QStringLiteral("+-"), number,
                           QLatin1String(c.kind), QLatin1String(c.units), c.intOnly, false, end);
        EXPECT_EQ(ok, c.ok) << c.text << " as " << c.kind;
        // The end position is compared for accepted values only, since the table makes no claim
        // about it after a rejection.
        if (ok) {
            EXPECT_EQ(end, c.end) << c.text;
        }
    }
    // Besides the verdict, the parser hands back the number without its unit and in normal form:
    // ".5em" must come out as "0.5", with the leading zero added.
    QString number;
    int end = 0;
    CheckCssNumber(QStringLiteral(".5em"), QStringLiteral("+-"), number, QStringLiteral("<length>"),
                   QStringLiteral("em"), false, false, end);
    EXPECT_EQ(number, QStringLiteral("0.5"));
}

TEST(CssValues, NumbersIgnoreTheLocale)
{
    // The lambda runs while a locale with a decimal comma is active. CSS numbers use a point
    // whatever the locale, so "0.5" must lie between the bounds 1 and 0 and "0,5" must not be a
    // number at all. The alpha value in rgba() takes the same route and would draw a range warning
    // if it were misread.
    const bool ran = testing_support::withCommaDecimalLocale([] {
        EXPECT_TRUE(IsFloatInRange(QStringLiteral("0.5"), 1, 0));
        EXPECT_FALSE(IsFloatInRange(QStringLiteral("0,5"), 1, 0));
        TVldtnMsgs range;
        int end = 0;
        EXPECT_TRUE(CheckCssColor(1, QStringLiteral("rgba(0, 0, 0, 0.5)"), end, range, nullptr));
        EXPECT_TRUE(range.isEmpty());
    });
    // Without such a locale on the machine the checks did not run, so the test is reported as
    // skipped and not as passed.
    if (!ran)
        GTEST_SKIP() << "no comma-decimal locale installed";
}

TEST(CssValues, Colours)
{
    // The only colour name the parser is given. "red" is found through it and "redd" is not, while
    // "transparent" and "currentcolor" pass although they are missing from the table. The
    // color-mix() row also passes with "blue", which is not listed either.
    const QHash<QString, QString> names = {{QStringLiteral("red"), QStringLiteral("ff0000")}};
    // A number out of range is not a syntax error: the colour is still accepted and a warning
    // marks the number. In "rgb(300, 0, 0)" the 300 starts at position 5, and in "rgb(255 0 0 /
    // 150%)" the alpha starts at 15. Malformed colours are rejected outright and leave no range
    // warning.
    const struct {
        const char *text;
        bool ok;
        int rangeStart; // 0: no range warning
    } cases[] = {
        {"#abc", true, 0},
        {"#abcd", true, 0}, // four digits: today's #rgba
        {"#aabbcc", true, 0},
        {"#aabbccdd", true, 0},
        {"#abcde", false, 0},
        {"#abg", false, 0},
        {"red", true, 0},
        {"redd", false, 0},
        {"transparent", true, 0},
        {"currentcolor", true, 0},
        {"rgb(255, 0, 0)", true, 0},
        {"rgb(300, 0, 0)", true, 5},
        {"rgb(100%, 0, 0)", false, 0},
        {"rgba(0, 0, 0, 1.5)", true, 15},
        {"rgba(0, 0, 0, .5)", true, 0},
        {"rgb(255 0 0 / 50%)", true, 0},
        {"rgb(255 0 0 / 150%)", true, 15},
        {"rgb(255, 0)", false, 0},
        {"rgb(255 0 0", false, 0},
        {"hsl(120, 50%, 50%)", true, 0},
        {"hsl(120deg 50% 50% / .3)", true, 0},
        {"hsla(120, 50%, 150%, 1)", true, 16},
        {"hsl(120, 50, 50%)", false, 0},
        {"oklch(70% 0.1 200)", true, 0},
        {"color-mix(in srgb, red 50%, blue)", true, 0},
        {"foo(1, 2)", false, 0},
    };
    for (const auto &c : cases) {
        TVldtnMsgs range;
        int end = 0;
        EXPECT_EQ(CheckCssColor(1, QLatin1String(c.text), end, range, &names), c.ok) << c.text;
        if (c.rangeStart) {
            // Stops the test unless exactly one warning exists, since the next line indexes the
            // list.
            ASSERT_EQ(range.size(), 1) << c.text;
            EXPECT_EQ(range[0].Start, c.rangeStart) << c.text;
        } else {
            EXPECT_TRUE(range.isEmpty()) << c.text;
        }
    }
}

TEST(CssValues, Urls)
{
    // The mode decides about blanks in an unquoted address: "url(a b.png)" fails with 1 and passes
    // with -1. The end is the position right after the closing parenthesis, so "url('a.png')x"
    // stops at 13, on the "x". An escaped parenthesis, as in "a\)b.png", does not close the
    // address.
    const struct {
        const char *text;
        int mode;
        bool ok;
        int end;
    } cases[] = {
        {"url(a.png)", 1, true, 11},
        {"url( \"a b.png\" )", 1, true, 17},
        {"url('a.png')x", 1, true, 13},
        {"url  (a.png)", 1, true, 13},
        {"url(data:image/png;base64,AAA=)", 1, true, 32},
        {"url(a\\)b.png)", 1, true, 14},
        {"url(a b.png)", 1, false, 0},
        {"url(a b.png)", -1, true, 13},
        {"url(a.png", 1, false, 0},
        {"url(\"a.png\" x)", 1, false, 0},
        {"uri(a.png)", 1, false, 0},
    };
    for (const auto &c : cases) {
        int end = 0, mode = c.mode;
        EXPECT_EQ(CheckCssUrl(QLatin1String(c.text), end, mode), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(end, c.end) << c.text;
        }
    }
}

TEST(CssValues, ClipRectangles)
{
    // Commas and blanks both separate the four lengths, but something must: "1px2px" is refused.
    // Blanks just inside the parentheses are allowed.
    const struct {
        const char *text;
        bool closed;
    } cases[] = {
        {"rect(1px, 2px, 3px, 4px )", true},   {"rect(1px, 2px, 3px, 4px)", true},
        {"rect(auto, auto, 3px, auto)", true}, {"rect(0, 0, 0, 0)", true},
        {"rect(1px, 2px, 3px, 4px", false},    {"rect(1px 2px 3px 4px)", true},
        {"rect( 1px 1px 1px 1px )", true},     {"rect( 1px, auto, 3px, 4px )", true},
        {"rect(1px 2px 3px", false},           {"rect(1px2px 3px 4px)", false},
    };
    for (const auto &c : cases) {
        int end = 0;
        bool closed = false;
        // The two outputs answer different questions. The return value says that the text is a
        // rect() at all and is true for every row, even the broken ones; `closed` says whether it
        // is complete and well formed. A caller has to look at both.
        EXPECT_TRUE(CheckRectValue(QStringLiteral("px"), QLatin1String(c.text), end, closed));
        EXPECT_EQ(closed, c.closed) << c.text;
    }
    int end = 0;
    bool closed;
    // A value that is not a rect() gives false, which leaves the caller free to try "auto" as an
    // ordinary keyword.
    EXPECT_FALSE(CheckRectValue(QStringLiteral("px"), QStringLiteral("auto"), end, closed));
}

TEST(CssValues, IdentifiersAndCustomPropertyNames)
{
    // The second argument allows a leading hyphen, as vendor names need: "-webkit-box" passes with
    // true and fails with false. Even then a digit may not follow the hyphen, so "-1a" is refused.
    EXPECT_TRUE(IsCssIdentifier(QStringLiteral("color"), false));
    EXPECT_TRUE(IsCssIdentifier(QStringLiteral("-webkit-box"), true));
    EXPECT_FALSE(IsCssIdentifier(QStringLiteral("-webkit-box"), false));
    EXPECT_FALSE(IsCssIdentifier(QStringLiteral("-1a"), true));
    EXPECT_FALSE(IsCssIdentifier(QStringLiteral("a b"), false));
    // Custom property names are looser than identifiers: "--1" may start with a digit after the
    // hyphens. Something must follow the two hyphens, "$" and blanks need an escape, and a
    // backslash at the very end escapes nothing, so "--a\" fails.
    const struct {
        const char *name;
        bool ok;
    } custom[] = {{"--main", true},  {"--1", true},   {"--a_b-c", true}, {"--", false},
                  {"--a b", false},  {"--a$", false}, {"-a", false},     {"--\u00e9t\u00e9", true},
                  {"--a\\:b", true}, {"--a\\", false}};
    // Decoded as UTF-8, unlike the Latin-1 strings of the other tables, because one name holds
    // accented letters.
    for (const auto &c : custom)
        EXPECT_EQ(IsCustomPropertyName(QString::fromUtf8(c.name)), c.ok) << c.name;
}

TEST(CssValues, CommentsBlankedOutsideStrings)
{
    EXPECT_EQ(StripCssComments(QStringLiteral("a/*x*/b '/*k*/'")),
              QStringLiteral("a     b '/*k*/'"));
    // A comment left open runs to the end of the text, and its six characters become six blanks.
    EXPECT_EQ(StripCssComments(QStringLiteral("a/*open")), QStringLiteral("a      "));
}

TEST(CssValues, MediaQueries)
{
    // The prelude is passed with its "@media" keyword. A query is missing in "@media" alone, after
    // a trailing comma and after a trailing "and", and each of these fails. Vendor features pass
    // by their prefix without being known by name, but "-webkit-" with no name after it does not.
    const struct {
        const char *prelude;
        bool ok;
    } cases[] = {
        {"@media screen", true},
        {"@media screen and (max-width: 600px)", true},
        {"@media only screen and (min-width: 576px)", true},
        {"@media not print", true},
        {"@media print, (prefers-reduced-motion: reduce)", true},
        {"@media (width >= 600px)", true},
        {"@media (400px < width < 700px)", true},
        {"@media (min-resolution: 2dppx), (-webkit-min-device-pixel-ratio: 2)", true},
        {"@media (hover: hover) and (pointer: fine)", true},
        {"@media ((width > 1px) or (height > 1px))", true},
        {"@media", false},
        {"@media screen,", false},
        {"@media screan", false},
        {"@media (colour: red)", false},
        {"@media screen and", false},
        // Vendor features belong to their engines.
        {"@media all and (-ms-high-contrast: none), (-ms-high-contrast: active)", true},
        {"@media (-webkit-min-device-pixel-ratio: 2), (min--moz-device-pixel-ratio: 2)", true},
        {"@media (-moz-touch-enabled), (pointer: coarse)", true},
        {"@media (-webkit-)", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CheckMediaQuery(QLatin1String(c.prelude)), c.ok) << c.prelude;
}

// --- the validator ----------------------------------------------------------------------------

TEST(CssValidator, NothingToCheckAndTheSummary)
{
    // Starts as false so that the check below proves the call set it. Blank text counts as nothing
    // to check, and so does a page without a style block in HTML mode; neither adds a result.
    bool nothing = false;
    TCSSVldtnRslts results;
    ValidateCssText(QStringLiteral("  \r\n "), QStringLiteral("Small"), false, nothing, kFixtures,
                    results);
    EXPECT_TRUE(nothing);
    EXPECT_TRUE(results.isEmpty());
    ValidateCssText(QStringLiteral("<p>no style</p>"), QStringLiteral("Small"), true, nothing,
                    kFixtures, results);
    EXPECT_TRUE(nothing);

    EXPECT_TRUE(onlyInfo(validate(QStringLiteral("a { color: red; width: 10px }"), &results)));
    EXPECT_EQ(CssSummaryLine(results), QStringLiteral("0 errors, 0 warnings"));
    // The error is "blu"; the two warnings are the empty block of "b" and the second "width" in
    // "c". The summary also has to use the singular for one error.
    validate(QStringLiteral("a { color: blu } b {} c { width: 1px; width: 2px }"), &results);
    EXPECT_EQ(CssSummaryLine(results), QStringLiteral("1 error, 2 warnings"));
}

TEST(CssValidator, BlockWarnings)
{
    // The warning covers the whole rule from selector to closing brace: "x {}" and the line break
    // take positions 1 to 5, so "a {  }" runs from 6 to 11, which is start 6 and length 6.
    QList<Found> f = validate(QStringLiteral("x {}\na {  }"));
    ASSERT_EQ(f.size(), 2) << texts(f);
    // Results come back last rule first.
    EXPECT_EQ(f[0].text, QStringLiteral("Empty block for selector \"a\""));
    EXPECT_EQ(f[0].start, 6);
    EXPECT_EQ(f[0].length, 6);
    EXPECT_EQ(f[0].type, msgWarning);

    // Three declarations of one property give one warning, not two, placed on the second
    // declaration at position 17.
    f = validate(QStringLiteral("a { color: red; color: blue; color: green }"));
    ASSERT_EQ(f.size(), 1) << texts(f);
    EXPECT_EQ(f[0].text, QStringLiteral("Property \"color\" is defined in \"a\" more than once"));
    EXPECT_EQ(f[0].start, 17);

    // The selector check ignores case, and compares siblings only.
    f = validate(QStringLiteral("A { color: red }\na { color: red }\n"
                                "@media print { a { color: red } }"));
    ASSERT_EQ(f.size(), 1) << texts(f);
    EXPECT_EQ(f[0].text, QStringLiteral("Selector \"a\" redeclared"));
    // The first line has 16 characters and a line break, which puts the second selector at 18. The
    // message quotes that later spelling, "a", and the rule inside @media stays unmentioned.
    EXPECT_EQ(f[0].start, 18);

    f = validate(QStringLiteral("a { colr: red }"));
    ASSERT_EQ(f.size(), 1) << texts(f);
    EXPECT_EQ(f[0].text, QStringLiteral("Small does not support property \"colr\""));
    EXPECT_EQ(f[0].start, 5);
    EXPECT_EQ(f[0].length, 4);
}

TEST(CssValidator, CustomProperties)
{
    // Valid names take any balanced value, even one holding ":" and braces.
    EXPECT_TRUE(onlyInfo(
        validate(QStringLiteral(":root { --main: red; --x: a:b; --obj: { a: b }; --empty:; }\n"
                                "a { color: var(--main); width: calc(var(--w) * 2) }"))));
    // Each of these names must cost one message and nothing more. Within the rule the messages
    // follow the text, so the name at position 5 comes before the value "blu".
    const char *invalid[] = {"--", "--a$b", "--a b"};
    for (const char *name : invalid) {
        const QString css = QStringLiteral("a { %1: red; color: blu }").arg(QLatin1String(name));
        QList<Found> f = validate(css);
        ASSERT_EQ(f.size(), 2) << name << ": " << texts(f);
        EXPECT_EQ(f[0].text,
                  QStringLiteral("Invalid property name \"%1\"").arg(QLatin1String(name)));
        EXPECT_EQ(f[0].start, 5);
        // Validation goes on after the bad declaration.
        EXPECT_EQ(f[1].text, QStringLiteral("\"blu\" is not a valid value for \"color\""));
    }
}

TEST(CssValidator, FatalConditionsLeaveOneMessage)
{
    // Structural faults stop the validation, so one error replaces all other findings, the summary
    // included. The position depends on the case: two semicolons inside a block are reported at
    // its opening brace, 3. Unbalanced braces point at the last closing brace, as at 9 in "a { b {
    // }", or at the opening one when no closing brace exists, and an open quote points at the
    // quote itself, 14.
    const struct {
        const char *css;
        const char *message;
        int start;
    } cases[] = {
        {"a { color: red;; }", "Parsing error: too many semicolons found", 3},
        {"}", "The closing brace can not appear before opening brace", 1},
        {"a { b { }", "The number of open braces does not match the number of close braces", 9},
        {"a { width: calc(1px {) }",
         "The number of open braces does not match the number of close braces", 24},
        // Before any brace, the second semicolon itself.
        {"@import \"a.css\";;", "Parsing error: too many semicolons found", 17},
        {"a { color: red", "The number of open braces does not match the number of close braces",
         3},
        {"a { content: \"open }",
         "Missing quatation mark. This is usually caused by failing to add "
         "a close quote to the end of a font-family declaration that "
         "contains an open quote",
         14},
        {"a { color: red: blue }", "Parsing error in block \"a\"", 5},
    };
    for (const auto &c : cases) {
        const QList<Found> f = validate(QLatin1String(c.css));
        ASSERT_EQ(f.size(), 1) << c.css << ": " << texts(f);
        EXPECT_EQ(f[0].text, QLatin1String(c.message)) << c.css;
        EXPECT_EQ(f[0].start, c.start) << c.css;
        EXPECT_EQ(f[0].type, msgError);
    }
}

TEST(CssValidator, AtRules)
{
    // Covers at-rules that end in a semicolon, that wrap rules, also three levels deep, and
    // @keyframes, whose "from", "50%, to" selectors must not be taken for unknown ones.
    EXPECT_TRUE(onlyInfo(validate(QStringLiteral(
        "@charset \"UTF-8\";\n@import url(x.css) screen;\n@layer base, theme;\n"
        "@media screen and (max-width: 600px) { a { color: red } }\n"
        "@supports (display: grid) { @media print { @layer x { a { color: red } } } }\n"
        "@keyframes spin { from { width: 0 } 50%, to { width: 10px } }"))));

    // Declaration blocks of @font-face and @page are validated, and the rules
    // after them too.
    QList<Found> f =
        validate(QStringLiteral("@font-face { colr: url(a.woff2) }\n@page { margin: 1xx }\n"
                                "b { color: blu }"));
    // The order is the reverse of the sheet, because each block's findings come with its rule and
    // the last rule is listed first.
    EXPECT_EQ(texts(f), "\"blu\" is not a valid value for \"color\" | "
                        "\"1xx\" is not a valid value for \"margin\" | "
                        "Small does not support property \"colr\"");

    // The rule inside is valid, so the one message concerns the prelude, which it quotes in full.
    f = validate(QStringLiteral("@media screan { a { color: red } }"));
    ASSERT_EQ(f.size(), 1) << texts(f);
    EXPECT_EQ(f[0].text, QStringLiteral("The media rule \"@media screan\" has media types that are "
                                        "not recognized or they are not specified at all"));
}

// Style sheets as written today: nesting, nested at-rules, slashes without
// blanks, the comma-less rect(), vendor media features, custom media.
TEST(CssValidator, TodaysCssIsValid)
{
    const char *sheets[] = {
        ".a { color: red; & .b { color: blue } }",
        ".a {\n  color: red;\n  &:hover {\n    color: blue;\n  }\n  > .b:not(.c) { color: red }\n"
        "  .d & { width: 1px }\n}",
        ".a { color: red; @media (width > 600px) { color: blue; & .b { width: 1px } } }",
        "@media print { .a { color: red; &:focus-visible { color: blue } } }",
        "@page { margin: 1px; @top-center { content: \"x\" } }",
        "@page :first { @bottom-right { content: counter(page) } margin: 0 }",
        "@font-feature-values Font One { @styleset { nice-style: 12; two: 1 2 } @swash { s: 1 } }",
        "a { aspect-ratio: 16/9; background: url(x) center/cover }",
        "a { background: url(x) top left/150% 150% no-repeat; grid-row: 1/-1 }",
        "a { clip: rect( 1px 1px 1px 1px ) }",
        "@media all and (-ms-high-contrast: none), (-webkit-min-device-pixel-ratio: 2) "
        "{ a { color: red } }",
        "@custom-media --narrow (max-width: 30em);\na { color: red }",
        "@scope (.card) to (.content) { color: red; img { width: 1px } }",
        "@starting-style { a { color: red } }",
    };
    // Each sheet is validated on its own, so a failure names the sheet and lists what was reported
    // for it.
    for (const char *css : sheets) {
        const QList<Found> f = validate(QLatin1String(css));
        EXPECT_TRUE(onlyInfo(f)) << css << "\n  " << texts(f);
    }
}

// Nested rules are checked like any other: their own messages, their own
// empty-block and redeclaration warnings, and the parent's declarations
// after them still belong to the parent.
TEST(CssValidator, NestedRulesKeepTheirMessages)
{
    const QString css =
        QStringLiteral(".a { color: blu; & .b { colr: red; width: 10 } &:hover { } color: red;\n"
                       "  & .b { width: 1px } }\n"
                       "@font-feature-values F { @styleset { nice: x } }");
    TCSSVldtnRslts results;
    const QList<Found> f = validate(css, &results);
    QStringList got;
    // Text and position are joined, as in "...@13" for "blu", and both lists are sorted before
    // they are compared. The test thus pins down which messages appear and where, but not the
    // order in which nested blocks deliver them.
    for (const Found &m : f)
        got << QStringLiteral("%1@%2").arg(m.text).arg(m.start);
    got.sort();
    // Gives the 1-based position of the first occurrence, so a needle must not appear earlier in
    // the sheet. "color: red" works because the text before it has only "color: blu" and "colr:
    // red". The second "& .b" and the last "x }" do have earlier matches, hence lastIndexOf for
    // those two.
    auto at = [&](const char *needle) { return css.indexOf(QLatin1String(needle)) + 1; };
    QStringList want = {
        QStringLiteral("\"blu\" is not a valid value for \"color\"@%1").arg(at("blu")),
        QStringLiteral("Small does not support property \"colr\"@%1").arg(at("colr")),
        QStringLiteral("\"10\" is not a valid value for \"width\"@%1").arg(at("10")),
        QStringLiteral("Empty block for selector \"&:hover\"@%1").arg(at("&:hover")),
        QStringLiteral("Property \"color\" is defined in \".a\" more than once@%1")
            .arg(at("color: red")),
        QStringLiteral("Selector \"& .b\" redeclared@%1").arg(css.lastIndexOf(u'&') + 1),
        QStringLiteral("\"x\" is not a valid value for \"nice\"@%1")
            .arg(css.lastIndexOf(QLatin1String("x }")) + 1),
    };
    want.sort();
    EXPECT_EQ(got.join(u'\n').toStdString(), want.join(u'\n').toStdString());
    // Each nested rule has its own record.
    QStringList selectors;
    // The selectors are read from the records and not from the messages, to show that a nested
    // rule is stored separately and not merged into its parent.
    for (const TCSSVldtnRslt &r : results)
        selectors << r.Selector;
    EXPECT_TRUE(selectors.contains(QStringLiteral("&:hover")));
}

// A selector is redeclared only among the rules of its own block.
TEST(CssValidator, RedeclarationFollowsTheBlocks)
{
    // Counts the redeclaration warnings only, so other messages do not matter here. The same
    // selector in a different block, or inside and outside an at-rule, gives 0 whichever comes
    // first; the row without blanks makes sure that the block limits are found in minified text
    // too.
    const struct {
        const char *css;
        int warnings;
    } cases[] = {
        {"a { color: red } A { color: red }", 1},
        {"@media print { a { color: red } } a { color: red }", 0},
        {"@media print{a{color:red}}a{color:red}", 0},
        {"a { color: red } @media print { a { color: red } }", 0},
        {"@media print { a { color: red } a { color: red } }", 1},
        {".x { & a { color: red } } a { color: red }", 0},
        {".x { & a { color: red } & a { color: red } }", 1},
        {".x { & a { color: red } } .y { & a { color: red } }", 0},
    };
    for (const auto &c : cases) {
        int warnings = 0;
        for (const Found &f : validate(QLatin1String(c.css)))
            warnings += f.text.endsWith(QLatin1String("redeclared"));
        // The comparison is of exact counts, so a warning too many is caught as well as a missing
        // one.
        EXPECT_EQ(warnings, c.warnings) << c.css;
    }
}

// Every message points into the text it is about (1-based), whatever
// went wrong and wherever.
TEST(CssValidator, EveryMessageLiesInsideTheText)
{
    const char *sheets[] = {
        "@import \"a.css\";;",
        ";",
        "a { color: red;; }",
        "}",
        "a { b { }",
        "a { color: red",
        "a { content: \"open }",
        "a { color: red: blue }",
        "stray",
        "a { : red }",
        "a { width: }",
        "@media { a { color: red } }",
        "a { color: blu; & { width: 10 } }",
        "a { clip: rect(1px 2px 3px 4px }",
        "@font-feature-values F { @styleset { n: x; m: } }",
        "a {}",
    };
    for (const char *css : sheets) {
        // The sheets are plain ASCII, so the byte count equals the number of characters that
        // positions refer to.
        const int len = int(strlen(css));
        for (const Found &f : validate(QLatin1String(css))) {
            // The summary concerns the sheet as a whole and has no place in the text to check.
            if (f.type == msgInfo)
                continue;
            EXPECT_GE(f.start, 1) << css << ": " << f.text.toStdString();
            // The last character covered is start + length - 1, and a message of length 0 is
            // treated as covering one character. For "a {}" a warning on the whole rule has start
            // 1 and length 4, which ends at 4, the length of the sheet.
            EXPECT_LE(f.start + std::max(f.length, 1) - 1, len)
                << css << ": " << f.text.toStdString();
        }
    }
}

TEST(CssValidator, StrayTextIsReportedAndValidationGoesOn)
{
    // Stray text is an error of its own, yet the rule after it is still checked. The last message
    // in the list belongs to the first stray word, "foo", at position 18, after the 16 characters
    // of the first rule and a blank.
    const QList<Found> f =
        validate(QStringLiteral("a { color: red } foo;\nb { color: blu } trailing"));
    EXPECT_EQ(texts(f), "Parsing error in block \"trailing\" | "
                        "\"blu\" is not a valid value for \"color\" | "
                        "Parsing error in block \"foo\"");
    EXPECT_EQ(f[2].start, 18);
}

// What frameworks still ship, and what preprocessors leave in a sheet, is
// read past as browsers do: legacy filters and a stray ";" are no errors,
// an at-rule the validator does not know is one warning at its keyword.
TEST(CssValidator, FrameworkLeftoversAreNoErrors)
{
    // The filter value holds a colon, dots and equal signs that would be errors elsewhere. The
    // faulty colour after it shows that only this value is passed over and checking resumes at the
    // next declaration.
    QList<Found> f = validate(QStringLiteral(
        "a { filter: progid:DXImageTransform.Microsoft.gradient(startColorstr='#80000000', "
        "endColorstr='#80000000', GradientType=0); color: blu }"));
    EXPECT_EQ(texts(f), "\"blu\" is not a valid value for \"color\"");

    // A single semicolon after a closing brace is ignored, also with a blank before it. Two in a
    // row remain a fatal error, as the table of fatal conditions shows.
    f = validate(QStringLiteral("a { color: red };\nb { color: red } ;\n"));
    EXPECT_TRUE(onlyInfo(f)) << texts(f);

    const QString css = QStringLiteral(
        "@tailwind base;\n.btn { @apply font-bold py-2 hover:bg-blue-700; color: blu }\n"
        "@screen md { .c { width: 1px } }\n@layer x;\n");
    f = validate(css);
    EXPECT_EQ(texts(f),
              "Unknown at-rule \"@screen\" | Unknown at-rule \"@apply\" | "
              "\"blu\" is not a valid value for \"color\" | Unknown at-rule \"@tailwind\"");
    // Tells the warnings from the error by their text, because "blu" stands among them in the same
    // list.
    for (const Found &m : f) {
        if (m.text.startsWith(QLatin1String("Unknown"))) {
            EXPECT_EQ(m.type, msgWarning);
        }
    }
    // Guards the indexes below. With the last rule first, f[3] is @tailwind at the start of the
    // sheet and f[1] is @apply, whose length of 6 is the keyword alone without its parameters.
    ASSERT_EQ(f.size(), 4);
    EXPECT_EQ(f[3].start, 1);
    EXPECT_EQ(f[1].start, css.indexOf(QLatin1String("@apply")) + 1);
    EXPECT_EQ(f[1].length, 6);

    // A font-face names the one family it defines: no generic family there
    // (the shipped profile asks for one in a rule's font-family).
    auto shipped = [](const char *css) {
        // Uses the profile "CSS Actual" from the data folder of the source tree in place of the
        // small fixture, because the font-family and position checks here depend on that profile.
        bool nothing = true;
        TCSSVldtnRslts results;
        ValidateCssText(QLatin1String(css), QStringLiteral("CSS Actual"), false, nothing,
                        testing_support::sourceDir() + "/data", results);
        return messagesOf(results);
    };
    EXPECT_TRUE(onlyInfo(shipped("@font-face { font-family: FontAwesome; src: url(a.woff2) }\n"
                                 "@font-face { font-family: \"Open Sans\"; }\n"
                                 "a { font-family: Arial, serif }")))
        << texts(shipped("@font-face { font-family: FontAwesome; src: url(a.woff2) }"));
    // Minified positions: a number directly after a percentage.
    f = shipped("a{mask-position:-200%0;background-position:10%-5%,0 0}");
    EXPECT_TRUE(onlyInfo(f)) << texts(f);
    // The same family name that passed inside @font-face needs a generic family beside it in an
    // ordinary rule, so the exemption must stay limited to @font-face.
    f = shipped("a { font-family: FontAwesome }");
    ASSERT_EQ(f.size(), 1) << texts(f);
    EXPECT_TRUE(f[0].text.startsWith(QLatin1String("Missing or misspelled generic"))) << texts(f);
}

TEST(CssValidator, ValueMessages)
{
    // The second column lists the expected messages joined by " | ", and an empty string means
    // none. Texts are compared exactly, including the family name, which is quoted in lower case:
    // "Foo" is reported as "foo".
    const struct {
        const char *css;
        const char *messages;
    } cases[] = {
        {"a { color: #ABC }", ""},
        {"a { color: #abcde }", "\"#abcde\" is not a valid value for \"color\""},
        {"a { color: rgb(300, 0, 0) }", "Invalid value range for property \"color\""},
        {"a { width: 0 }", ""},
        {"a { width: 10 }", "\"10\" is not a valid value for \"width\""},
        {"a { width: foo bar }", "\"foo bar\" is not a valid value for \"width\""},
        {"a { width: }", "Value for \"width\" is empty"},
        {"a { width: 1px !important; margin: 0!important }", ""},
        {"a { background-image: url(data:image/png;base64,iVBOR=), "
         "linear-gradient(red, blue) }",
         ""},
        {"a { background-image: url(a.png), }",
         "There might be parsing problems within property's \"background-image\" values. "
         "Character \",\" might be abused"},
        {"a { counter-reset: item 1 }", ""},
        {"a { counter-reset: 1 item }",
         "There might be parsing problems within property's \"counter-reset\" values. Only "
         "integers can be specified"},
        {"a { content: counters(item, \".\") }", ""},
        {"a { content: counter(item, lower-roman) }", ""},
        {"a { font-family: Foo }", "Missing or misspelled generic font family name in \"foo\""},
        {"a { font-family: Foo, sans-serif }", ""},
        // A generic family may be quoted, and need not come last.
        {"a { font-family: x, 'sans-serif' }", ""},
        {"a { font-family: \"Foo\", \"serif\"; color: red }", ""},
        {"a { font-family: system-ui, sans-serif, \"Apple Color Emoji\", \"Segoe UI Emoji\" }", ""},
        {"a { font-family: Arial, sans-serif !important }", ""},
        // Generic names are matched whatever their case, quoted or not.
        {"a { font-family: Foo, MONOSPACE }", ""},
        {"a { font-family: Foo, \"  Serif \" }", ""},
        {"a { font-family: Foo, \"Bar Baz\" }",
         "Missing or misspelled generic font family name in \"foo\""},
        {"a { font: bold 12px/1.5 \"Foo Bar\", serif }", ""},
        {"a { font: 12px//1.5 serif }",
         "There might be parsing problems within property's \"font\" values. Character \"/\" "
         "might be abused"},
        {"a { clip: rect(1px, 2px, 3px, 4px ) }", ""},
        {"a { clip: rect(1px, 2px, 3px, 4px }",
         "\"rect(1px, 2px, 3px, 4px\" is not a valid value for \"clip\""},
        {"a { box-shadow: inset 0 1px 2px rgba(0,0,0,.5), 0 0 0 1px red }", ""},
        {"a { transition: all 1s cubic-bezier(.2, 1, .3, 1) }", ""},
        {"a { transition: all 1s bounce }", "\"bounce\" is not a valid value for \"transition\""},
        {"a { aspect-ratio: 16 / 9 }", ""},
        {"a { aspect-ratio: x y }", ""}, // named types that name each other expand once
        {"a { z-index: 2 }", ""},
        {"a { z-index: 2.5 }", "\"2.5\" is not a valid value for \"z-index\""},
        {"a { width: clamp(1rem, 2vw, 3rem) }", ""},
        {"a { width: widget(3) }",
         "Value was not validated. \"widget(3)\" - this Functional Notation is not supported by "
         "this CSS Validator."},
    };
    for (const auto &c : cases) {
        const QList<Found> f = validate(QLatin1String(c.css));
        QStringList got;
        // The info summary is left out, so that a valid declaration compares equal to the empty
        // string in the table.
        for (const Found &m : f)
            if (m.type != msgInfo)
                got << m.text;
        EXPECT_EQ(got.join(QStringLiteral(" | ")).toStdString(), c.messages) << c.css;
    }
    // The message sits on the token.
    const QList<Found> f = validate(QStringLiteral("a { width: 1px foo }"));
    // Only the token that does not fit is marked: "1px" takes positions 12 to 14 and "foo" starts
    // at 16. When no part of the value fits, as with "foo bar" in the table, the whole value is
    // quoted.
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f[0].start, 16);
    EXPECT_EQ(f[0].length, 3);
}

TEST(CssValidator, HtmlModePositionsPointIntoThePage)
{
    // The fault sits in the second style block, behind an HTML comment opener. Its position must
    // count from the start of the page and not of the block, and the comment markers must not be
    // reported as stray text.
    const QString page = QStringLiteral("<html><head><style>a { color: red }</style>\n"
                                        "<style><!-- b { color: blu } --></style></head></html>");
    TCSSVldtnRslts results;
    const QList<Found> f = validate(page, &results, true);
    ASSERT_EQ(f.size(), 1) << texts(f);
    EXPECT_EQ(f[0].start, page.indexOf(QLatin1String("blu")) + 1);
}

TEST(CssValidator, RunsAreIndependentAcrossThreads)
{
    // The sheets have very different outcomes, so state shared between runs would show up. The
    // first repeats the selector "a" and draws redeclaration warnings; the second has 300 bad
    // values, but its final brace is fatal and must leave one message.
    const QString good = QStringLiteral("a { color: red }\n").repeated(300);
    const QString bad = QStringLiteral("a { color: blu; }\n").repeated(300) + QStringLiteral("}");
    QList<Found> a, b;
    // Each thread writes only its own list, and the lists are read after both joins, so the test
    // needs no lock. Twenty rounds give the runs many chances to overlap.
    std::thread t1([&] {
        for (int i = 0; i < 20; ++i)
            a = validate(good);
    });
    std::thread t2([&] {
        for (int i = 0; i < 20; ++i)
            b = validate(bad);
    });
    t1.join();
    t2.join();
    // The reference result is computed here on the main thread, with no other validation running.
    EXPECT_EQ(texts(a), texts(validate(good)));
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].text, QStringLiteral("The closing brace can not appear before opening brace"));
}
