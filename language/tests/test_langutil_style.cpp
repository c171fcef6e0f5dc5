/*
 * Checks how style text is read and edited: the declaration under a caret, inline style strings,
 * whole sheets in CSS, Scss, Sass and Less, and single selectors. Sheet tests run ParseStyleSheet
 * into a TStyleSelectors list and compare rule names, parent indices, declarations and positions.
 * Positions count from 1, and stylePosOf derives the expected ones from the test text, so they
 * move when that text is edited. Dialect tests go through expectOutline, which reduces each rule
 * to a few strings. A rule list used for a second parse is cleared first, so counts and indices
 * belong to one sheet.
 */
#include "language/langutil_style.h"

#include <gtest/gtest.h>

using namespace language;

namespace {

// Converts QString's 0-based index into the 1-based positions the parser reports. A needle that
// does not occur gives 0, because indexOf returns -1. For example, "{" in "a { color" is at index
// 2, so the result is 3.
int stylePosOf(const QString &text, const QString &needle, int nth = 1)
{
    int from = 0, i = -1;
    for (int k = 0; k < nth; ++k) {
        i = text.indexOf(needle, from);
        // The next search starts one character after the match, not after the whole needle, so
        // overlapping occurrences count separately.
        from = i + 1;
    }
    return i + 1;
}

// Keeps the order of the rules, so comparing the result with a list also checks that a parent
// comes before its nested rules and that sheet order is kept.
QStringList selectorNames(const TStyleSelectors &rules)
{
    QStringList out;
    for (const TStyleSelector &r : rules)
        out << r.Name;
    return out;
}

} // namespace

// The caret decides what is reported. On the name, the whole declaration is located and the value
// fields stay empty; on the value, the value gets its own text, start and length. Both calls use
// the same TStyleData, so StyleStart is set once and stays on the opening brace.
TEST(StyleData, CaretOnAPropertyName)
{
    const QString text = QStringLiteral("a { color: red; margin: 0 }");
    TStyleData d;
    d.StyleStart = stylePosOf(text, "{");
    // "lor" is found at 7, inside "color", which spans 5 to 9. A caret in the middle of a name
    // must select the whole name.
    ASSERT_TRUE(ParseStyleData(text, d, stylePosOf(text, "lor")));
    EXPECT_EQ(d.SearchParam, QStringLiteral("color"));
    EXPECT_EQ(d.SearchParamStart, d.StyleStart + 1); // the blank before the name is included
    // The length runs through the semicolon: the semicolon is at 15 and the start at 4, so 15 - 4
    // + 1 = 12, which is the length of " color: red;". Cutting that span removes the declaration
    // completely.
    EXPECT_EQ(d.SearchParamLength, stylePosOf(text, ";") - d.SearchParamStart + 1);
    EXPECT_TRUE(d.SearchValue.isEmpty());
    EXPECT_EQ(d.SearchValueStart, 0);
    // The closing brace is the last character of the text, so its 1-based position equals the
    // size, 27.
    EXPECT_EQ(d.StyleEnd, text.size());

    // On the value the value is reported.
    ASSERT_TRUE(ParseStyleData(text, d, stylePosOf(text, "ed")));
    EXPECT_EQ(d.SearchValue, QStringLiteral("red"));
    EXPECT_EQ(d.SearchValueStart, stylePosOf(text, "red"));
    EXPECT_EQ(d.SearchValueLength, 3);
    // This flag is about the last declaration of the block: "margin: 0" has no semicolon after it,
    // although "color: red" does. Code that appends a declaration must know whether to write one
    // first.
    EXPECT_FALSE(d.EndSemiColon);
}

// With -1 instead of a caret position, the declaration is looked up by the name put in SearchParam
// beforehand. If the name occurs twice the last one is reported, as in the CSS cascade, while
// Params still receives both.
TEST(StyleData, DuplicatesParamsAndUnclosedBlocks)
{
    const QString text = QStringLiteral("{ color: red;\r\n color: blue; }");
    QStringList params;
    TStyleData d;
    d.StyleStart = 1;
    d.SearchParam = QStringLiteral("color");
    // Params is a pointer to the caller's list, so the list has to outlive the calls that fill it.
    // Each entry is written as name=value, in sheet order and with duplicates kept.
    d.Params = &params;
    ASSERT_TRUE(ParseStyleData(text, d, -1));
    EXPECT_EQ(d.SearchValue, QStringLiteral("blue"));
    EXPECT_TRUE(d.Multiline);
    EXPECT_TRUE(d.EndSemiColon);
    EXPECT_EQ(params, QStringList({QStringLiteral("color=red"), QStringLiteral("color=blue")}));

    // A fresh object drops the searched name and the pointer to params, so the two calls below
    // depend on nothing but the text and StyleStart.
    d = TStyleData();
    d.StyleStart = 1;
    // Without a closing brace the result is false, whether the declaration before the end is
    // complete, as here, or lacks even its colon, as in the next call.
    EXPECT_FALSE(ParseStyleData(QStringLiteral("{ color: red"), d, -1));
    EXPECT_FALSE(ParseStyleData(QStringLiteral("{ colorred"), d, -1));
}

// Covers reading and writing one property in the text of a style attribute, which has no braces
// around it.
TEST(StyleData, GetAndSetProperties)
{
    EXPECT_EQ(GetStyleProperty(QStringLiteral("a: b; c: d"), QStringLiteral("c")),
              QStringLiteral("d"));
    // QString treats a null and an empty string as equal, so this accepts either for a missing
    // property. Do not rely on isNull to tell a missing property from one with an empty value.
    EXPECT_EQ(GetStyleProperty(QStringLiteral("a: b; c: d"), QStringLiteral("e")), QString());

    // An empty value means remove, and removing a name that is not there leaves the text as it
    // was. When a property is added, the separator depends on the end of the text: "color: red"
    // gets "; " first, "color: red;" gets nothing more, and an empty style gets no separator at
    // all. Replacing a value keeps the declaration in its place.
    const struct {
        const char *style, *name, *value, *result;
    } cases[] = {
        {"color: red", "margin", "0", "color: red; margin: 0"},
        {"color: red;", "margin", "0", "color: red;margin: 0"},
        {"", "margin", "0", "margin: 0"},
        {"color: red; margin: 0", "color", "", "margin: 0"},
        {"color: red; margin: 0", "color", "blue", "color: blue; margin: 0"},
        {"margin: 0", "padding", "", "margin: 0"},
        // A ";" inside url(...) or quotes does not end the value.
        {"background: url(data:image/png;base64,AAA=); color: red", "color", "blue",
         "background: url(data:image/png;base64,AAA=); color: blue"},
        {"background: url(data:image/png;base64,AAA=)", "color", "red",
         "background: url(data:image/png;base64,AAA=); color: red"},
        {"font-family: \"a;b\"; color: red", "color", "", "font-family: \"a;b\";"},
    };
    for (const auto &c : cases) {
        QString style = QLatin1String(c.style);
        // SetStyleProperty edits the string it is given, so each case starts from its own copy of
        // the style.
        SetStyleProperty(style, QLatin1String(c.name), QLatin1String(c.value));
        EXPECT_EQ(style, QLatin1String(c.result)) << c.style << " / " << c.name;
    }
    // The semicolon inside the parentheses belongs to the value, and reading goes on after the
    // closing parenthesis up to the next semicolon outside, so "no-repeat" is part of the result.
    EXPECT_EQ(GetStyleProperty(QStringLiteral("background: url(x;y.png) no-repeat; c: d"),
                               QStringLiteral("background")),
              QStringLiteral("url(x;y.png) no-repeat"));
}

// Both splitters cut only at separators outside parentheses and quotes, trim the parts and produce
// no empty ones for blanks or commas at the ends.
TEST(StyleData, SplittingValues)
{
    QStringList parts;
    SplitCssValueBySpaces(QStringLiteral(" 1px solid rgb(0, 0, 0) "), parts);
    // The blanks after the commas in rgb(0, 0, 0) do not split, so there are three parts and not
    // five. The blanks at both ends of the value add none.
    EXPECT_EQ(parts, QStringList({QStringLiteral("1px"), QStringLiteral("solid"),
                                  QStringLiteral("rgb(0, 0, 0)")}));
    parts.clear();
    SplitCssValueBySpaces(QStringLiteral("\"Open Sans\" serif"), parts);
    // The blank inside the quoted font name must not count; if it did, there would be three parts
    // here.
    EXPECT_EQ(parts.size(), 2);
    parts.clear();
    SplitCssValueByCommas(QStringLiteral("rgba(0,0,0,.5), #fff,"), parts);
    // The three commas inside rgba stay in the first part, and the trailing comma does not open an
    // empty third part.
    EXPECT_EQ(parts, QStringList({QStringLiteral("rgba(0,0,0,.5)"), QStringLiteral("#fff")}));
    parts.clear();
    SplitCssValueByCommas(QString(), parts);
    EXPECT_TRUE(parts.isEmpty());
}

// The second argument of ParseStyleSheet selects how a selector list is reported. With true, "a,
// b" becomes two rules that share one block, and the at-rule around a rule is appended after a
// blank. With false, the list stays one rule and the at-rule follows the name directly.
TEST(StyleSheetOutline, GroupsAndMediaSuffixes)
{
    const QString css =
        QStringLiteral("a, b { x: 1 }\n@media print {\n  p { y: 2 }\n}\nq { z: 3 }");
    TStyleSelectors rules;
    ParseStyleSheet(css, true, rules);
    EXPECT_EQ(selectorNames(rules),
              QStringList({QStringLiteral("a"), QStringLiteral("b"),
                           QStringLiteral("p (@media print)"), QStringLiteral("q")}));
    // Both rules point to the same opening brace, so an edit made through one of them changes the
    // block of the other too.
    EXPECT_EQ(rules[0].StyleStart, rules[1].StyleStart);
    // The second selector of the list carries the declarations as well; they are not attached to
    // the first one alone.
    ASSERT_EQ(rules[1].Properties.size(), 1);
    EXPECT_EQ(rules[1].Properties[0].PropertyName, QStringLiteral("x"));
    EXPECT_EQ(rules[2].Media, QStringLiteral("@media print"));
    EXPECT_TRUE(rules[3].Media.isEmpty());

    rules.clear();
    ParseStyleSheet(css, false, rules);
    EXPECT_EQ(selectorNames(rules),
              QStringList({QStringLiteral("a, b"), QStringLiteral("p(@media print)"),
                           QStringLiteral("q")}));
    EXPECT_EQ(rules[0].Start, 1);
    EXPECT_EQ(rules[0].StyleStart, stylePosOf(css, "{"));
    // StyleEnd is the position of the closing brace itself, not the one after it.
    EXPECT_EQ(rules[0].StyleEnd, stylePosOf(css, "}"));
}

// Checks what a rule records about its declarations. Custom properties go to Variables and never
// to Properties, the colon is kept with the blanks written around it, and ordinary declarations
// are capped at 200 per rule.
TEST(StyleSheetOutline, DeclarationsVariablesAndLimits)
{
    const QString css =
        QStringLiteral("/* c */ .x#y {\n  color : var(--main) ;\n  --main: red;\n"
                       "  background: url(a;b.png);\n}\n@font-face { font-family: f }\n"
                       "@keyframes k { from { top: 0 } }");
    TStyleSelectors rules;
    ParseStyleSheet(css, false, rules);
    ASSERT_EQ(rules.size(), 3);
    const TStyleSelector &r = rules[0];
    EXPECT_EQ(r.Name, QStringLiteral(".x#y"));
    // The selector holds an id, which gives 2 here; the Sass test below expects 1 for a class
    // selector whose "#" only opens an interpolation.
    EXPECT_EQ(r.SType, 2);
    // The comment before the selector is not part of the rule, so Start lies on the dot and not at
    // the beginning of the text.
    EXPECT_EQ(r.Start, stylePosOf(css, ".x"));
    ASSERT_EQ(r.Properties.size(), 2);
    EXPECT_EQ(r.Properties[0].PropertyName, QStringLiteral("color"));
    EXPECT_EQ(r.Properties[0].ColumnSeparator, QStringLiteral(" : "));
    EXPECT_EQ(r.Properties[0].PropertyValue, QStringLiteral("var(--main)"));
    EXPECT_EQ(r.Properties[0].PropertyValueAndSeparatorEnd, r.Properties[0].PropertyValueEnd + 1);
    EXPECT_EQ(r.Properties[1].PropertyValue, QStringLiteral("url(a;b.png)"));
    // Uses and definitions share one list in sheet order and differ by IsRef: first the use in
    // var(--main), then the definition on the next line.
    ASSERT_EQ(r.Variables.size(), 2);
    EXPECT_TRUE(r.Variables[0].IsRef);
    // For a use, the position is that of the name inside the parentheses, not of "var(", so a
    // rename can replace the name directly.
    EXPECT_EQ(r.Variables[0].VarStart, stylePosOf(css, "--main"));
    EXPECT_FALSE(r.Variables[1].IsRef);
    // An at-rule that holds declarations is a rule under its own name, while @keyframes, which
    // holds rules, only becomes the suffix of those inside it.
    EXPECT_EQ(rules[1].Name, QStringLiteral("@font-face"));
    EXPECT_EQ(rules[2].Name, QStringLiteral("from(@keyframes k)"));

    // The declarations are numbered p0 to p249. Since the last one kept is p199, the cap keeps the
    // first 200 and drops the rest.
    QString big = QStringLiteral("a {");
    for (int i = 0; i < 250; ++i)
        big += QStringLiteral(" p%1: %1;").arg(i);
    big += QStringLiteral(" }");
    rules.clear();
    ParseStyleSheet(big, false, rules);
    ASSERT_EQ(rules.size(), 1);
    EXPECT_EQ(rules[0].Properties.size(), 200);
    EXPECT_EQ(rules[0].Properties.last().PropertyName, QStringLiteral("p199"));
}

// Sheets as written today, minified or not: one-line @container, "//" in
// strings and attribute selectors, nesting with full selectors, @scope,
// @starting-style, nested at-rules, escaped characters in selectors.
TEST(StyleSheetOutline, TodaysSheets)
{
    // Expected names are full selectors. "&" stands for the parent, and a parent list is
    // multiplied out: "& .c" inside ".a, .b" gives ".a .c, .b .c", and ".d &" gives ".d .a, .d
    // .b". Without "&" the parent goes in front. An at-rule block inside a rule shows up as the
    // parent's name with the at-rule in parentheses, and only when it has declarations of its own.
    const struct {
        const char *css;
        QStringList names;
    } cases[] = {
        {"@container card (min-width: 400px){.e{display:grid}}.f{x:y}",
         {".e(@container card (min-width: 400px))", ".f"}},
        {"a[href^=\"http://\"] { color: red } b { content: \"//\" } c { x: 1 }",
         {"a[href^=\"http://\"]", "b", "c"}},
        {"a[title='{//}'] { x: 1 }\n// a line comment\nd { y: 2 }", {"a[title='{//}']", "d"}},
        {".a, .b { color: red; & .c { color: blue } &:hover { > i { x: y } } .d & { left: 0 } "
         "bottom: 0 }",
         {".a, .b", ".a .c, .b .c", ".a:hover, .b:hover", ".a:hover > i, .b:hover > i",
          ".d .a, .d .b"}},
        {".a {\n  @media (width > 1px) {\n    top: 0;\n  }\n  @supports (x: y) { .b & { y: 1 } "
         "}\n}",
         {".a", ".a(@media (width > 1px))", ".b .a(@supports (x: y))"}},
        {"@scope (.card) to (.content) { img { border: 0 } }",
         {"img(@scope (.card) to (.content))"}},
        {"@starting-style { .g { opacity: 0 } } .j { @starting-style { opacity: 0 } }",
         {".g(@starting-style)", ".j", ".j(@starting-style)"}},
        {"@media screen { @supports (display: grid) { .h { x: 1 } } .i { y: 2 } } .k { z: 3 }",
         {".h(@media screen @supports (display: grid))", ".i(@media screen)", ".k"}},
        {".\\@container { x: 1 } .a\\:b { y: 2 } .c-\\[\\'x\\'\\] { z: 3 }",
         {".\\@container", ".a\\:b", ".c-\\[\\'x\\'\\]"}},
        {"@page { margin: 1cm; @top-center { content: \"x\" } }", {"@page", "@page @top-center"}},
        {"@layer base { a { x: 1 } } @layer a, b; c { y: 2 }", {"a(@layer base)", "c"}},
        {"@media screen { @layer x } a { y: 1 }", {"a"}}, // a statement ends at the "}"
        {"@import url(\"a;b.css\")\n  screen;\n@charset \"x\"; e { x: 1 }", {"e"}},
        // The blank after an attribute selector, a string or an escape
        // separates compounds; the selector stays as written.
        {"details[open] summary { x: 1 }\ninput[type=\"checkbox\"]\n  + label,\n"
         "a[href$='.pdf']\t> b { y: 2 }\n.a\\:b .c { z: 3 }",
         {"details[open] summary", "input[type=\"checkbox\"] + label, a[href$='.pdf'] > b",
          ".a\\:b .c"}},
    };
    for (const auto &c : cases) {
        TStyleSelectors rules;
        ParseStyleSheet(QLatin1String(c.css), false, rules);
        EXPECT_EQ(selectorNames(rules), c.names) << c.css;
        for (const TStyleSelector &r : rules)
            for (const TCSSProperty &prop : r.Properties)
                EXPECT_FALSE(prop.PropertyValue.contains(u'{')) << c.css; // no rule read as a value
    }
}

// At-rules, url() and var() are known in any case: a sheet written in upper
// case outlines as its lower-case self, and the places point into the sheet
// as written even after characters whose lower case is longer.
TEST(StyleSheetOutline, AnyCaseReadsAlike)
{
    // The sheets are plain ASCII, so toUpper changes no length and positions in both spellings can
    // be compared directly. Keep that when adding one; a letter like the German sharp s grows to
    // two in upper case.
    const char *const sheets[] = {
        "@media screen { @supports (display: grid) { .h { x: 1 } } .i { y: 2 } } .k { z: 3 }",
        "@import url(\"a;b.css\")\n  screen;\n@charset \"x\"; e { x: 1 }",
        "a { background: url(data:x;base64,AAA); color: var(--main, red); --main: blue }",
        "@keyframes spin { from { x: 1 } to { x: 2 } } b { y: var( --w ) }",
        "<!-- .c { x: 1 } --> .d { y: 2 }",
        ".a { @layer x { top: 0 } } @scope (.card) { img { border: 0 } }",
    };
    // Names and at-rules are reported as written, so their case is levelled before comparing;
    // positions must match exactly. An ASSERT that fails leaves only this lambda, and the loop
    // over the sheets goes on. The size checks come before each loop because the loops index both
    // lists.
    const auto same = [](const QString &css, const QString &other) {
        TStyleSelectors a, b;
        ParseStyleSheet(css, false, a);
        ParseStyleSheet(other, false, b);
        ASSERT_EQ(a.size(), b.size()) << qPrintable(css);
        for (qsizetype i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].Name.toLower(), b[i].Name.toLower()) << qPrintable(css);
            EXPECT_EQ(a[i].Media.toLower(), b[i].Media.toLower()) << qPrintable(css);
            EXPECT_EQ(a[i].Start, b[i].Start) << qPrintable(css);
            EXPECT_EQ(a[i].StyleEnd, b[i].StyleEnd) << qPrintable(css);
            ASSERT_EQ(a[i].Properties.size(), b[i].Properties.size()) << qPrintable(css);
            for (qsizetype k = 0; k < a[i].Properties.size(); ++k)
                EXPECT_EQ(a[i].Properties[k].PropertyValueEnd, b[i].Properties[k].PropertyValueEnd)
                    << qPrintable(css);
            ASSERT_EQ(a[i].Variables.size(), b[i].Variables.size()) << qPrintable(css);
            for (qsizetype k = 0; k < a[i].Variables.size(); ++k)
                EXPECT_EQ(a[i].Variables[k].VarStart, b[i].Variables[k].VarStart)
                    << qPrintable(css);
        }
    };
    for (const char *css : sheets) {
        const QString lower = QString::fromLatin1(css);
        same(lower, lower.toUpper());
        // U+0130 is one unit, its lower case two.
        same(QStringLiteral("/*\u0130*/") + lower, QStringLiteral("/*I*/") + lower);

        // Read for its places only, the sheet gives the same rules,
        // declarations and custom properties, with no declaration texts.
        TStyleSelectors full, places;
        ParseStyleSheet(lower, false, full);
        // Places mode saves the declaration texts but must find the same rules in the same order,
        // or positions taken from it would belong to other declarations.
        ParseStyleSheet(lower, false, places, TStyleTexts::Places);
        ASSERT_EQ(selectorNames(full), selectorNames(places)) << css;
        for (qsizetype i = 0; i < full.size(); ++i) {
            EXPECT_EQ(full[i].StyleEnd, places[i].StyleEnd) << css;
            ASSERT_EQ(full[i].Properties.size(), places[i].Properties.size()) << css;
            for (qsizetype k = 0; k < full[i].Properties.size(); ++k) {
                EXPECT_EQ(full[i].Properties[k].PropertyValueAndSeparatorEnd,
                          places[i].Properties[k].PropertyValueAndSeparatorEnd)
                    << css;
                EXPECT_TRUE(places[i].Properties[k].PropertyValue.isEmpty()) << css;
            }
            ASSERT_EQ(full[i].Variables.size(), places[i].Variables.size()) << css;
            // Names of custom properties are still filled in when only places are wanted, unlike
            // the values of declarations checked above.
            for (qsizetype k = 0; k < full[i].Variables.size(); ++k)
                EXPECT_EQ(full[i].Variables[k].VarName, places[i].Variables[k].VarName) << css;
        }
    }
    // VAR is recognised in any case, but the name keeps its capitals: custom properties are
    // case-sensitive in CSS, so --Main and --main are different ones.
    TStyleSelectors rules;
    ParseStyleSheet(QStringLiteral("A { COLOR: VAR(--Main) }"), false, rules);
    ASSERT_EQ(rules.size(), 1);
    ASSERT_EQ(rules[0].Variables.size(), 1);
    EXPECT_EQ(rules[0].Variables[0].VarName, QStringLiteral("--Main"));
}

// Rules are listed in the order in which they open, so the parent comes before the nested rule
// although its block closes later. Declarations on both sides of the nested rule belong to the
// parent.
TEST(StyleSheetOutline, NestedRulesKeepTheirPlaces)
{
    const QString css =
        QStringLiteral(".a { color: red;\n  &:hover { color: blue }\n  top: 0 }\n.b { x: 1 }");
    TStyleSelectors rules;
    ParseStyleSheet(css, true, rules);
    ASSERT_EQ(selectorNames(rules), QStringList({QStringLiteral(".a"), QStringLiteral(".a:hover"),
                                                 QStringLiteral(".b")}));
    const TStyleSelector &parent = rules[0], &child = rules[1];
    EXPECT_EQ(parent.StyleStart, stylePosOf(css, "{"));
    EXPECT_EQ(parent.StyleEnd, stylePosOf(css, "}", 2)); // its own brace, after the nested rule
    // The two are color and top; the nested color: blue is not among them. Were the nested block
    // to end the parent, top would be lost.
    ASSERT_EQ(parent.Properties.size(), 2);
    EXPECT_EQ(parent.Properties[1].PropertyName, QStringLiteral("top"));
    EXPECT_EQ(child.Start, stylePosOf(css, "&"));
    EXPECT_EQ(child.StyleStart, stylePosOf(css, "{", 2));
    EXPECT_EQ(child.StyleEnd, stylePosOf(css, "}"));
    // BlankStart is where the white space before the rule begins. Here the line break follows the
    // semicolon at 16, so it is 17, while Start is 20, on the "&". Cutting from BlankStart removes
    // the rule with its indentation.
    EXPECT_EQ(child.BlankStart, stylePosOf(css, "\n  &"));
    ASSERT_EQ(child.Properties.size(), 1);
    EXPECT_EQ(child.Properties[0].PropertyValue, QStringLiteral("blue"));
    EXPECT_EQ(rules[2].Start, stylePosOf(css, ".b"));
}

// A custom property may hold a block: it belongs to the value, and the rule
// goes on after it with its declarations and nested rules.
TEST(StyleSheetOutline, CustomPropertyHoldingABlock)
{
    const QString css = QStringLiteral(".a { --r: { a: b; c: d }; color: red; &:hover { x: 1 } }\n"
                                       ".b { y: 2 }");
    TStyleSelectors rules;
    ParseStyleSheet(css, false, rules);
    ASSERT_EQ(selectorNames(rules), QStringList({QStringLiteral(".a"), QStringLiteral(".a:hover"),
                                                 QStringLiteral(".b")}));
    // The a and c inside the block are part of the value of --r, so color is the only ordinary
    // declaration.
    ASSERT_EQ(rules[0].Properties.size(), 1);
    EXPECT_EQ(rules[0].Properties[0].PropertyName, QStringLiteral("color"));
    ASSERT_EQ(rules[0].Variables.size(), 1);
    EXPECT_EQ(rules[0].Variables[0].VarName, QStringLiteral("--r"));
    // Of all closing braces before it, the one that ends .a is the first followed directly by a
    // line break, which makes this search find it; adding 1 turns the index into a position.
    EXPECT_EQ(rules[0].StyleEnd, css.indexOf(QLatin1String("}\n")) + 1);
    // Parent is an index into the same list, with -1 for a rule at the top level. Removing or
    // sorting rules would make these indices wrong.
    EXPECT_EQ(rules[1].Parent, 0);
    EXPECT_EQ(rules[2].Parent, -1);
}

namespace {

// A rule reduced to what the dialect tests compare. Parent is the index of the enclosing rule in
// the same outline, or -1, so adding a rule to an expected list shifts the indices of those after
// it.
struct TOutlined {
    QString Name;
    int Parent;
    QStringList Properties;
};

// Parses with selector lists kept whole, so ".a, .b" is one entry.
std::vector<TOutlined> outlined(const QString &text, TStyleDialect dialect)
{
    TStyleSelectors rules;
    ParseStyleSheet(text, false, rules, TStyleTexts::Full, dialect);
    std::vector<TOutlined> out;
    for (const TStyleSelector &r : rules) {
        QStringList props;
        for (const TCSSProperty &p : r.Properties)
            props << p.PropertyName + QStringLiteral(": ") + p.PropertyValue;
        // Definitions are added after all ordinary declarations, by name only. An expected list
        // therefore has them at its end even if they come first in the sheet, as
        // --#{$prefix}alert-bg does in the Sass test. Uses are left out, since they already show
        // in the values.
        for (const TCSSVariable &v : r.Variables)
            if (!v.IsRef)
                props << v.VarName;
        out.push_back({r.Name, r.Parent, props});
    }
    return out;
}

void expectOutline(const QString &text, TStyleDialect dialect,
                   const std::vector<TOutlined> &expected)
{
    const auto got = outlined(text, dialect);
    // The sizes must agree before the loop indexes both lists. A failure here returns from this
    // helper alone; the test that called it continues.
    ASSERT_EQ(got.size(), expected.size()) << text.toStdString();
    for (size_t i = 0; i < got.size(); ++i) {
        // Converted to std::string because gtest prints that as readable text when the comparison
        // fails.
        EXPECT_EQ(got[i].Name.toStdString(), expected[i].Name.toStdString()) << i;
        EXPECT_EQ(got[i].Parent, expected[i].Parent) << got[i].Name.toStdString();
        EXPECT_EQ(got[i].Properties, expected[i].Properties) << got[i].Name.toStdString();
    }
}

} // namespace

// Sass: interpolations are text wherever they stand, nested rules name their
// parent, and variables, mixin arguments, @include and comments are no rules
// nor declarations.
TEST(StyleSheetOutline, SassInItsOwnTerms)
{
    const QString scss =
        QStringLiteral("$pad: 4px !default; // spacing\n"
                       "$map: (small: 1px, large: (a: b));\n"
                       "@use \"sass:math\";\n"
                       ".alert {\n"
                       "  --#{$prefix}alert-bg: transparent;\n"
                       "  width: #{$w};\n"
                       "  color: var(--#{$prefix}body-color); // the text\n"
                       "  content: \"#{f(\"-#{$d}-l\")}\";\n"
                       "  @include button-size($pad, $radius: 2px);\n"
                       "  @extend %message;\n"
                       "  &-#{$state} { top: 0; }\n"
                       "  .icon { margin: 0;\n"
                       "    &:hover { color: red }\n"
                       "  }\n"
                       "  @include media-breakpoint-up(md) { float: left; }\n"
                       "  font: { family: serif; }\n"
                       "}\n"
                       "@mixin rounded($r: 2px, $b: 1px) {\n"
                       "  border-radius: $r;\n"
                       "  &:hover { opacity: 1 }\n"
                       "}\n"
                       "@function double($x) { @return $x * 2; }\n"
                       "@each $name, $color in (primary: blue, secondary: gray) {\n"
                       "  .text-#{$name} { color: $color !important; }\n"
                       "}\n"
                       "@include color-mode(dark) { color-scheme: dark; }\n");
    // The nine rules show which blocks count. The @function, the map and the nested "font:" block
    // give no entry. An @include with a block is a context inside .alert, but at the top level,
    // where it has no selector to attach to, it is a rule itself. Inside the mixin "&:hover" stays
    // as written, because the selector it will join is known only where the mixin is included.
    expectOutline(scss, TStyleDialect::Scss,
                  {
                      {".alert",
                       -1,
                       {"width: #{$w}", "color: var(--#{$prefix}body-color)",
                        "content: \"#{f(\"-#{$d}-l\")}\"", "--#{$prefix}alert-bg"}},
                      {".alert-#{$state}", 0, {"top: 0"}},
                      {".alert .icon", 0, {"margin: 0"}},
                      {".alert .icon:hover", 2, {"color: red"}},
                      {".alert(@include media-breakpoint-up(md))", 0, {"float: left"}},
                      {"@mixin rounded($r: 2px, $b: 1px)", -1, {"border-radius: $r"}},
                      {"&:hover", 5, {"opacity: 1"}},
                      {".text-#{$name}(@each $name, $color in (primary: blue, secondary: gray))",
                       -1,
                       {"color: $color !important"}},
                      {"@include color-mode(dark)", -1, {"color-scheme: dark"}},
                  });
    // The interpolation is no id, nor are its braces a block.
    TStyleSelectors rules;
    ParseStyleSheet(scss, false, rules, TStyleTexts::Full, TStyleDialect::Scss);
    EXPECT_EQ(rules[1].SType, 1);
    // The search includes "top" so that it finds the brace of the block; the first brace after the
    // selector begins is the one in "#{$state}".
    EXPECT_EQ(rules[1].StyleStart, stylePosOf(scss, "{ top"));
    // The same text read as CSS is what the Code Explorer showed before.
    EXPECT_GT(outlined(scss, TStyleDialect::Css).size(), 9u);
}

TEST(StyleSheetOutline, SassAtRootAndControlDirectivesInRules)
{
    // @at-root removes the parent from the name but not from the index: .b-#{$x} and .l stand
    // without .a, yet both have Parent 0. @if and @else blocks with declarations become rules of
    // their own under the name .a, and "&.g" inside the @if has that rule, index 2, as its parent.
    expectOutline(QStringLiteral(".a {\n"
                                 "  @at-root .b-#{$x} { c: d }\n"
                                 "  @if $flag { e: f; &.g { h: i } } @else { j: k }\n"
                                 "  @at-root (without: media) { .l { m: n } }\n"
                                 "}\n"),
                  TStyleDialect::Scss,
                  {
                      {".a", -1, {}},
                      {".b-#{$x}", 0, {"c: d"}},
                      {".a(@if $flag)", 0, {"e: f"}},
                      {".a.g(@if $flag)", 2, {"h: i"}},
                      {".a(@else)", 0, {"j: k"}},
                      {".l", 0, {"m: n"}},
                  });
}

// An interpolation being typed ends with its line, and one written over
// several lines inside a function call closes where it closes.
TEST(StyleSheetOutline, SassInterpolationsAcrossLines)
{
    // The unclosed "#{$w" must stop at the line break so that the brace on the next line still
    // closes .a; otherwise .b and .d would vanish into the value. In .b the line breaks inside the
    // call are kept in the value as written.
    expectOutline(QStringLiteral(".a { width: #{$w\n}\n.b { c: #{f(\n  $x\n)}; }\n.d { e: f }\n"),
                  TStyleDialect::Scss,
                  {
                      {".a", -1, {"width: #{$w"}},
                      {".b", -1, {"c: #{f(\n  $x\n)}"}},
                      {".d", -1, {"e: f"}},
                  });
}

// The indented syntax is read by its indentation: a line with deeper lines
// under it is a rule (or an at-rule's block), "=" and "+" are @mixin and
// @include, comment blocks and selector lists over several lines are whole,
// and the positions are the indented text's own.
TEST(StyleSheetOutline, IndentedSassByItsIndentation)
{
    // Line ends are mixed on purpose: two lines end in CR LF and the others in LF, and the last
    // has none. Positions must come out right for each of them, which the checks after the outline
    // rely on.
    const QString sass = QStringLiteral("// A comment\n"
                                        "   that goes on: {\n"
                                        "@use \"sass:math\"\n"
                                        "$map: (small: 1px,\n"
                                        "  large: 2px)\n"
                                        "\n"
                                        "=rounded($r: 2px)\n"
                                        "  border-radius: $r\n"
                                        "  &:hover\n"
                                        "    opacity: 1\n"
                                        "\n"
                                        ".alert, .note,\n"
                                        ".warn\r\n"
                                        "  width: #{$w} // why\r\n"
                                        "  +rounded(3px)\n"
                                        "  .icon\n"
                                        "    margin: 0\n"
                                        "\n"
                                        "    &:hover\n"
                                        "      color: url(//x/a.png)\n"
                                        "  @media (min-width: 10px)\n"
                                        "    float: left\n"
                                        "  /* a block\n"
                                        "     comment */\n"
                                        "  color: red\n"
                                        "@each $name in a, b\n"
                                        "  .text-#{$name}\n"
                                        "    color: $name\n"
                                        "#main\n"
                                        "\tmargin: 0");
    // After the nested rules, "color: red" returns to the indentation of "width" and so belongs to
    // rule 2 again, even with a comment block in between. The "//" in url(//x/a.png) starts no
    // comment, and the "+rounded(3px)" line is a mixin call, not a declaration. "=rounded" is
    // reported in its long form, @mixin.
    expectOutline(sass, TStyleDialect::Sass,
                  {
                      {"@mixin rounded($r: 2px)", -1, {"border-radius: $r"}},
                      {"&:hover", 0, {"opacity: 1"}},
                      {".alert, .note, .warn", -1, {"width: #{$w}", "color: red"}},
                      {".alert .icon, .note .icon, .warn .icon", 2, {"margin: 0"}},
                      {".alert .icon:hover, .note .icon:hover, .warn .icon:hover",
                       3,
                       {"color: url(//x/a.png)"}},
                      {".alert, .note, .warn(@media (min-width: 10px))", 2, {"float: left"}},
                      {".text-#{$name}(@each $name in a, b)", -1, {"color: $name"}},
                      {"#main", -1, {"margin: 0"}},
                  });
    TStyleSelectors rules;
    ParseStyleSheet(sass, false, rules, TStyleTexts::Full, TStyleDialect::Sass);
    ASSERT_EQ(rules.size(), 8);
    // A rule starts at its selector; its block on the selector's last
    // character (a caret after it is at the end of the line, not inside the
    // CR LF), and ends after the last code in it.
    EXPECT_EQ(rules[0].Start, stylePosOf(sass, "=rounded"));
    EXPECT_EQ(rules[2].Start, stylePosOf(sass, ".alert"));
    // With no brace to point to, the block starts on the "n" of ".warn", the character just before
    // the CR.
    EXPECT_EQ(rules[2].StyleStart, stylePosOf(sass, "\r\n  width") - 1);
    // In CSS this would be the place of the closing brace; here it is the position right after the
    // last code of the block, so the line break before @each.
    EXPECT_EQ(rules[2].StyleEnd, stylePosOf(sass, "\n@each"));
    EXPECT_EQ(rules[4].StyleEnd, stylePosOf(sass, "\n  @media"));
    // The text ends without a line break, so the position after its last character is size + 1,
    // one more than any character has. Code that takes the character at StyleEnd must allow for
    // that.
    EXPECT_EQ(rules[7].StyleEnd, sass.size() + 1);
    const TCSSProperty &width = rules[2].Properties[0];
    EXPECT_EQ(width.PropertyNameStart, stylePosOf(sass, "width"));
    EXPECT_EQ(width.PropertyValueStart, stylePosOf(sass, "#{$w}"));
    // The end of a value is the position after its last character, so the blank before the comment
    // is not included.
    EXPECT_EQ(width.PropertyValueEnd, stylePosOf(sass, " // why"));

    // Nothing at all, or nothing but comments and statements, is no rule.
    EXPECT_TRUE(outlined(QString(), TStyleDialect::Sass).empty());
    // The deeper line "y" continues the comment above it, so it is neither a selector nor a
    // declaration.
    EXPECT_TRUE(
        outlined(QStringLiteral("// x\n  y\n$a: 1\n@import b"), TStyleDialect::Sass).empty());
}

// Only the last extension counts, in any case: "b.SCSS" is Scss, but "e.scss.bak" is not. A name
// without a dot, an empty name and an unknown extension fall back to Css.
TEST(StyleSheetOutline, DialectOfAFileByItsExtension)
{
    const std::pair<const char *, TStyleDialect> cases[] = {
        {"a.css", TStyleDialect::Css},      {"/x/b.SCSS", TStyleDialect::Scss},
        {"c.sass", TStyleDialect::Sass},    {"d.less", TStyleDialect::Less},
        {"scss", TStyleDialect::Css},       {"", TStyleDialect::Css},
        {"e.scss.bak", TStyleDialect::Css},
    };
    for (const auto &[name, dialect] : cases)
        EXPECT_EQ(StyleDialectOfFile(QString::fromLatin1(name)), dialect) << name;
}

TEST(StyleSheetOutline, LessInItsOwnTerms)
{
    // A ruleset assigned to a variable, a mixin call and &:extend produce neither rules nor
    // declarations. The semicolon inside the quotes of ~"a; b" must not end the call early.
    // "@{name}" is an interpolation and stays in the selector, with its braces opening no block.
    expectOutline(
        QStringLiteral("@brand: #337ab7;\n"
                       "@r: { color: red; };\n"
                       ".button-variant(@color; @background: #fff) {\n"
                       "  color: @color;\n"
                       "  &:hover { background: darken(@background, 10%); }\n"
                       "}\n"
                       ".btn-@{name} {\n"
                       "  .button-variant(~\"a; b\"; @brand);\n"
                       "  &:extend(.clearfix all);\n"
                       "  background: url(\"@{path}/a.png\"); // the picture\n"
                       "  border-@{side}: 0;\n"
                       "  @media (min-width: 768px) { float: left; }\n"
                       "}\n"),
        TStyleDialect::Less,
        {
            {".button-variant(@color; @background: #fff)", -1, {"color: @color"}},
            {"&:hover", 0, {"background: darken(@background, 10%)"}},
            {".btn-@{name}", -1, {"background: url(\"@{path}/a.png\")", "border-@{side}: 0"}},
            {".btn-@{name}(@media (min-width: 768px))", 2, {"float: left"}},
        });
}

// A variable of a Sass module ("assets.$x: y", GOV.UK Frontend) is set, not
// declared: no property of the rule, and a directive holding only such
// settings is no rule.
TEST(StyleSheetOutline, SassModuleVariablesAreSettings)
{
    // The @if disappears because it only sets a variable; in the @at-root test an @if with a real
    // declaration is listed. Reading a module variable, as margin does, is still an ordinary
    // value.
    expectOutline(QStringLiteral("@if meta.variable-exists(\"x\") {\n"
                                 "  assets.$font-url: meta.get-function($x);\n"
                                 "}\n"
                                 ".a {\n"
                                 "  config.$gap: 1px;\n"
                                 "  margin: config.$gap;\n"
                                 "}\n"),
                  TStyleDialect::Scss, {{".a", -1, {"margin: config.$gap"}}});
}

// Less as the frameworks write it (Ant Design, Semantic and Fomantic UI):
// JavaScript between backticks, guards whose variables begin like at-rules,
// each() blocks, rulesets handed to mixins and merged properties.
TEST(StyleSheetOutline, LessAsFrameworksWriteIt)
{
    // Parent indices count within one case. A rule that has no declarations is still listed, like
    // .bezierEasingMixin(). A guard stays in the name of its own rule but is not passed on, so the
    // child of ".ui.menu when (...)" is ".ui.menu .item". A block of each() gives no rule; the
    // rules inside it carry the call as a suffix, shortened to its first argument.
    const struct {
        const char *what;
        const char *less;
        std::vector<TOutlined> rules;
    } cases[] = {
        {"JavaScript between backticks is a value, over lines",
         ".bezierEasingMixin() {\n"
         "  @functions: ~`(function() {\n"
         "    var NEWTON = { iterations: 4 };\n"
         "    function A(a1) { return 1.0 - 3.0 * a1; }\n"
         "    this.tinycolor = function(c) { return c; };\n"
         "  })()`;\n"
         "}\n"
         "@blue-1: color(~`colorPalette('@{blue-6}', 1) `);\n"
         ".a { color: @blue-1; } // `b { c: d }` in a comment\n",
         {{".bezierEasingMixin()", -1, {}}, {".a", -1, {"color: @blue-1"}}}},
        {"a lone backtick is text",
         ".a { content: \"`\"; b: c`d; }\n.e { f: g }\n",
         {{".a", -1, {"content: \"`\"", "b: c`d"}}, {".e", -1, {"f: g"}}}},
        {"guards whose variables begin like at-rules",
         ".loadFonts() when (@importGoogleFonts) {\n"
         "  @import (css) url('https://fonts.googleapis.com/css?family=Lato');\n"
         "}\n"
         ".y when (@mediaQueries) and (@supportsGrid) { color: red; }\n"
         "& when (@importIcons) {\n"
         "  i.icon { font-family: Icons; }\n"
         "}\n"
         ".ui.menu {\n"
         "  & when (@variationMenuInverted) {\n"
         "    .item { color: white; }\n"
         "  }\n"
         "}\n",
         {{".loadFonts() when (@importGoogleFonts)", -1, {}},
          {".y when (@mediaQueries) and (@supportsGrid)", -1, {"color: red"}},
          {"& when (@importIcons)", -1, {}},
          {"i.icon", 2, {"font-family: Icons"}},
          {".ui.menu", -1, {}},
          {".ui.menu when (@variationMenuInverted)", 4, {}},
          {".ui.menu .item", 5, {"color: white"}}}},
        {"each() runs its ruleset in the rule around it",
         "each(@input-wrapper-cls, {\n"
         "  .@{value} {\n"
         "    &-status-error { color: @error-color; }\n"
         "  }\n"
         "});\n"
         ".ui.form {\n"
         "  each(@states, {\n"
         "    @state: @value;\n"
         "    &.@{state} { border-color: @c; }\n"
         "  });\n"
         "  color: red;\n"
         "}\n"
         "& when not (@variationFormStates = false) {\n"
         "  each(@variationFormStates, {\n"
         "    .ui.form .@{state}.message { display: none; }\n"
         "  });\n"
         "}\n",
         {{".@{value}(each(@input-wrapper-cls))", -1, {}},
          {".@{value}-status-error(each(@input-wrapper-cls))", 0, {"color: @error-color"}},
          {".ui.form", -1, {"color: red"}},
          {".ui.form.@{state}(each(@states))", 2, {"border-color: @c"}},
          {"& when not (@variationFormStates = false)", -1, {}},
          {".ui.form .@{state}.message(each(@variationFormStates))", 4, {"display: none"}}}},
        {"a ruleset handed to a mixin is no rule where it is written",
         ".a {\n  .m({ color: red; });\n  .n(@x, { .b { c: d } });\n  e: f;\n}\n"
         ".m({ g: h });\n.i { j: k }\n",
         {{".a", -1, {"e: f"}}, {".i", -1, {"j: k"}}}},
        {"merged properties",
         ".a { background+: url(1.png); background+_: url(2.png); }\n",
         {{".a", -1, {"background+: url(1.png)", "background+_: url(2.png)"}}}},
    };
    for (const auto &c : cases) {
        // The checks fail inside expectOutline, on the same lines for each case, so the trace is
        // what tells which case it was.
        SCOPED_TRACE(c.what);
        expectOutline(QString::fromLatin1(c.less), TStyleDialect::Less, c.rules);
    }
}

// A rule indented with tabs starts at its selector, in every dialect.
TEST(StyleSheetOutline, TabIndentedRulesStartAtTheirSelectors)
{
    // Each selector that gives a rule in these sheets begins with a dot, which lets one check
    // serve all dialects. Keep to that when adding a sheet.
    const std::pair<TStyleDialect, const char *> cases[] = {
        {TStyleDialect::Css, "\t.a { b: c }\n\t\t.d { e: f }\n@media print {\n\t.g { h: i }\n}\n"},
        {TStyleDialect::Scss, "\t.a { b: c }\n\t\t.d { e: f }\n@media print {\n\t.g { h: i }\n}\n"},
        {TStyleDialect::Less, "\t.a { b: c }\n\t\t.d { e: f }\n@media print {\n\t.g { h: i }\n}\n"},
        {TStyleDialect::Sass, "\t.a\n\t\tb: c\n.x\n\t.d\n\t\te: f\n"},
    };
    for (const auto &[dialect, sheet] : cases) {
        const QString text = QString::fromLatin1(sheet);
        TStyleSelectors rules;
        ParseStyleSheet(text, false, rules, TStyleTexts::Full, dialect);
        // Without this an empty outline would pass, as the loop below would have nothing to check.
        ASSERT_FALSE(rules.isEmpty()) << sheet;
        for (const TStyleSelector &r : rules) {
            // Start counts from 1 and mid from 0, hence the - 1. A start that lay on the tab
            // before the selector would give "\t" here.
            EXPECT_EQ(text.mid(r.Start - 1, 1).toStdString(), ".")
                << sheet << " " << r.Name.toStdString();
        }
    }
}

// The outline keeps every custom property, whatever their number and the
// length of their values: completion offers them all.
TEST(StyleSheetOutline, EveryCustomPropertyIsKept)
{
    // Each round adds one definition and one use, both in the same rule, so the counts of the two
    // kinds can be checked separately.
    QString css = QStringLiteral(":root {");
    for (int i = 0; i < 250; ++i)
        css += QStringLiteral(" --v%1: %1px; width: var(--v%1);").arg(i);
    // One value of 1500 characters makes sure that length is no reason to drop a property either.
    // It is the 251st definition.
    css += QStringLiteral(" --long: ") + QString(1500, u'x') + QStringLiteral("; }");
    TStyleSelectors rules;
    ParseStyleSheet(css, false, rules);
    ASSERT_EQ(rules.size(), 1);
    int definitions = 0, uses = 0;
    for (const TCSSVariable &v : rules[0].Variables)
        (v.IsRef ? uses : definitions) += 1;
    EXPECT_EQ(definitions, 251);
    EXPECT_EQ(uses, 250);
    EXPECT_EQ(rules[0].Properties.size(), 200); // the display cap of ordinary properties stays
}

// Nesting is outlined to a depth no real sheet reaches; deeper blocks are
// passed over, however deep they go.
TEST(StyleSheetOutline, DeepNestingIsBounded)
{
    TStyleSelectors rules;
    // None of the 200000 blocks is closed, so the parser has to get through the depth without
    // exhausting the stack. The outer rule and 64 levels below it are listed, which makes 65.
    ParseStyleSheet(QStringLiteral("a{").repeated(200000), false, rules);
    EXPECT_EQ(rules.size(), 65);
    rules.clear();
    ParseStyleSheet(QStringLiteral("a{x:1;").repeated(100) + QStringLiteral("}").repeated(100) +
                        QStringLiteral(" b{y:2}"),
                    false, rules);
    // From the 100 nested rules 65 are kept, and b makes 66. The braces of the levels passed over
    // must still be counted, or b would not be found at the top level.
    ASSERT_EQ(rules.size(), 66);
    EXPECT_EQ(rules.last().Name, QStringLiteral("b")); // the sheet goes on after the deep block

    // Nested selector lists multiply out level by level: bounded, so twelve
    // levels of eight selectors do not ask for 8^12 characters.
    rules.clear();
    // Eight selectors on each of twelve levels would give 8 * 8 = 64 names on the second level and
    // about 69 billion on the last. The limit on the name length checked below keeps time and
    // memory small, and the sheet must still be read to its end.
    ParseStyleSheet(QStringLiteral("a,b,c,d,e,f,g,h{x:1;").repeated(12) +
                        QStringLiteral("}").repeated(12) + QStringLiteral(" i{y:2}"),
                    true, rules);
    ASSERT_FALSE(rules.isEmpty());
    EXPECT_EQ(rules.last().Name, QStringLiteral("i"));
    for (const TStyleSelector &r : rules)
        ASSERT_LE(r.Name.size(), 5000);
    // Group rules nested thousands deep share their context past a bound.
    rules.clear();
    ParseStyleSheet(QStringLiteral("@media screen{").repeated(20000) + QStringLiteral("j{z:3}"),
                    false, rules);
    ASSERT_EQ(rules.size(), 1);
    // "@media screen" has 13 characters, so 15 a level leaves room for separators, and 64 levels
    // make at most 960. All 20000 levels joined would need 260000 characters or more.
    EXPECT_LE(rules[0].Media.size(), 64 * 15);
}

// Each text breaks off or is unbalanced somewhere: an open string, comment, bracket or block, a
// lone backslash, stray braces. The test checks only that the parser returns, so a loop that stops
// advancing at the end of the text shows up as a hang here.
TEST(StyleSheetOutline, MalformedTextEnds)
{
    for (const char *css : {"a { color: red", "a {", "{{{", "}}}", "a { b: \"open", "@media x",
                            "/* open", "a, b", ";;", "a { & b { c {", "a { @media x {", "a[b",
                            "a { &:hover", "x\\", "@scope (a) { b", "a { ; } }"}) {
        TStyleSelectors rules;
        ParseStyleSheet(QLatin1String(css), true, rules);
        SUCCEED() << css;
    }
}

// Positions are those of the whole page, not of the text inside a style element, so an editor can
// jump to them directly. The second block is the telling one, since its offset in the page is not
// the one in its own text.
TEST(StyleSheetOutline, HtmlStyleBlocksPointIntoThePage)
{
    const QString page =
        QStringLiteral("<style>a { x: 1 }</style><p>t</p>\n<style>\nb { --y: 2 }</style>");
    TStyleSelectors rules;
    ParseHtmlStyleBlocks(page, false, rules);
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules[0].StyleStart, stylePosOf(page, "{"));
    EXPECT_EQ(rules[1].StyleStart, stylePosOf(page, "{", 2));
    // Start skips the line break after the opening tag and lies on the selector.
    EXPECT_EQ(rules[1].Start, stylePosOf(page, "b {"));
    ASSERT_EQ(rules[1].Variables.size(), 1);
    EXPECT_EQ(rules[1].Variables[0].VarStart, stylePosOf(page, "--y"));
}

// Variables are gathered from rules already parsed, so ParseStyleSheet has to run first.
// Occurrences of one name are merged into a single entry, and a definition takes the entry over
// even when a use came before it.
TEST(StyleSheetOutline, VariablesWithOccurrences)
{
    const QString css = QStringLiteral("a { color: var(--main) }\n:root { --main: red }");
    TStyleSelectors rules, vars;
    ParseStyleSheet(css, false, rules);
    CollectCssVariables(rules, true, vars);
    ASSERT_EQ(vars.size(), 1);
    EXPECT_EQ(vars[0].Name, QStringLiteral("--main"));
    EXPECT_TRUE(vars[0].Media.isEmpty()); // the definition took over
    EXPECT_EQ(vars[0].Start, stylePosOf(css, "--main", 2));
    // The entry lists both occurrences in sheet order. A use is marked with ":ref" in Media, the
    // definition is not.
    ASSERT_EQ(vars[0].SubStyles.size(), 2);
    EXPECT_EQ(vars[0].SubStyles[0].Media, QStringLiteral(":ref"));
    EXPECT_EQ(vars[0].SubStyles[1].Start, stylePosOf(css, "--main", 2));
}

// A selector is cut into compounds, and each one stores the combinator that follows it. In
// "ul.menu > li" the ">" is therefore found on the ul part. A plain blank leaves Relation empty.
TEST(SelectorParts, CompoundPartsAndRelations)
{
    TCSSSelectorParts parts;
    ParseCssSelector(QStringLiteral("ul.menu > li.item:hover a"), parts);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].TagName, QStringLiteral("ul"));
    EXPECT_EQ(parts[0].ClassNames, QStringList({QStringLiteral("menu")}));
    EXPECT_EQ(parts[0].Relation, QStringLiteral(">"));
    EXPECT_EQ(parts[1].TagName, QStringLiteral("li"));
    // The ":hover" goes into neither the tag name nor the classes, so it does not disturb a
    // comparison with an element's classes.
    EXPECT_EQ(parts[1].ClassNames, QStringList({QStringLiteral("item")}));
    EXPECT_TRUE(parts[1].Relation.isEmpty());
    EXPECT_EQ(parts[2].TagName, QStringLiteral("a"));

    // The list still holds three parts from the call before, and three are expected again, so each
    // call replaces what was there.
    ParseCssSelector(QStringLiteral("#a#b.c[data-x=\"1\"]:not(.d) + p~q"), parts);
    ASSERT_EQ(parts.size(), 3);
    // With two ids in one compound the last one is kept. The class inside :not(.d) is not counted
    // as a class of the element, which is why only "c" is expected below.
    EXPECT_EQ(parts[0].ID, QStringLiteral("b"));
    EXPECT_EQ(parts[0].ClassNames, QStringList({QStringLiteral("c")}));
    EXPECT_EQ(parts[0].Relation, QStringLiteral("+"));
    // The "~" is recognised without blanks around it.
    EXPECT_EQ(parts[1].Relation, QStringLiteral("~"));
    // A selector of blanks alone gives no parts, and it clears those of the previous call.
    ParseCssSelector(QStringLiteral("  "), parts);
    EXPECT_TRUE(parts.isEmpty());
}
