// The CSS completion context read over what the shipped highlighter rules
// really produce, in style sheets of each kind and in a page's style block.

#include "language/langeditor.h"
#include "language/langutil_csscontext.h"

#include "language/tests/HighlightedEditor.h"

#include <gtest/gtest.h>

using namespace language;

// The context is found from highlighted text, so the rows aim at places where characters alone
// mislead: semicolons inside a url( ) or an entity-like data address, quoted strings, comments,
// nested rules, and style blocks inside HTML, PHP and Markdown.
TEST(CssContextHighlighted, ShippedRulesGiveTheContextsOfTheirStyleSheets)
{
    const struct {
        const char *parser;
        // The bar marks the caret. It may stand inside a word, as in "co|lor".
        const char *text;
        // Kind 1 is a place for a property name, kind 2 a place inside a value. So "a { co|lor:
        // red }" gives 1 and "a { color: re| }" gives 2. Directly after the semicolon in "red;|"
        // there is no context, while one space further on it is 1.
        int kind; // 0: no context
        // Filled in for kind 2 alone; rows of the other kinds leave it empty and it is not
        // compared.
        const char *property;
    } cases[] = {
        {"CSSParser", "a {\n  |\n}", 1, ""},
        {"CSSParser", "a { co|lor: red }", 1, ""},
        {"CSSParser", "a { color: red; |}", 1, ""},
        {"CSSParser", "a {\n  color: red;\n  back|\n}", 1, ""},
        {"CSSParser", "a { color: |}", 2, "color"},
        {"CSSParser", "a { color: re| }", 2, "color"},
        {"CSSParser", "a { margin: 0 au|; }", 2, "margin"},
        {"CSSParser", "a { font-family: \"Op|en Sans\" }", 2, "font-family"},
        {"CSSParser", "a { /* co|lor */ }", 0, ""},
        {"CSSParser", "a { background: url( data:image/png;base64,iVBORw0KGgo= ) no-re| }", 2,
         "background"},
        {"CSSParser", "a { background: url( data:image/png;base64,iVBORw0KGgo= ) |}", 2,
         "background"},
        {"CSSParser",
         "a { background: url(data:image/svg+xml;charset=utf8,%3Csvg "
         "xmlns='http://www.w3.org/2000/svg'%3E%3C/svg%3E) no-re|;\n}",
         2, "background"},
        {"CSSParser", "a { background: url( data:image/png;base64,iVBORw0KGgo= );\n  col| }", 1,
         ""},
        {"CSSParser", "a { background: url(\"data:image/png;base64,iVBO\") cen| }", 2,
         "background"},
        {"CSSParser", "a { color: red;| }", 0, ""},
        {"CSSParser", "@media screen {\n  a { dis|play: none }\n}", 1, ""},
        // A declaration after a nested rule belongs to the outer rule.
        {"CSSParser", "a { b { } color: r| }", 2, "color"},
        {"CSSParser", "a {\n  &:hover { x: 1 }\n  col|\n}", 1, ""},
        {"CSSParser", "a { b { } /* c */ margin: 0 au| }", 2, "margin"},
        {"CSSParser", "a { } b|", 0, ""},
        {"LessParser", ".b { .m(1px); pad|ding: 0 }", 1, ""},
        {"LessParser", ".b { color: dar|ken(@c, 10%) }", 2, "color"},
        {"SassParser", "$c: 1px;\n.b {\n  &:hover { col|or: red }\n}", 1, ""},
        {"SassParser", ".b {\n  color: re|d;\n  @include m;\n}", 2, "color"},
        // An interpolation in a declaration leaves it a declaration.
        {"SassParser", ".b {\n  width: #{$w} au|to;\n}", 2, "width"},
        {"SassParser", ".b {\n  color: var(--#{$prefix}body-color) !imp|;\n}", 2, "color"},
        {"SassParser", ".b {\n  --#{$p}x: 1px;\n  marg|\n}", 1, ""},
        {"SassParser", ".b {\n  margin: #{f(\"-#{$d}-l\")} 0;\n  pad|\n}", 1, ""},
        // A property named by an interpolation has no values to offer.
        {"SassParser", ".b {\n  margin-#{$side}: a|;\n}", 0, ""},
        {"LessParser", ".b {\n  background: url(\"@{path}/a.png\") no-rep|;\n}", 2, "background"},
        {"HTMLParser", "<style>\na { co|lor: red }\n</style>", 1, ""},
        {"HTMLParser", "<style>\na { color: re|d }\n</style>", 2, "color"},
        {"HTMLParser", "<style>\na { b { } color: r| }\n</style>", 2, "color"},
        {"HTMLParser", "<p title=\"a { co|lor\">", 0, ""},
        {"PHPParser", "<?php $a = 1; ?>\n<style>\na { co|lor: red }\n</style>", 1, ""},
        {"MarkdownParser", "Text\n\n```css\na { color: re|d }\n```\n", 2, "color"},
    };
    for (const auto &c : cases) {
        HighlightedEditor e(c.parser, QString::fromLatin1(c.text));
        // Without its rules loaded a parser would give contexts that say nothing, so the test
        // stops here and names the parser.
        ASSERT_TRUE(e.Loaded) << c.parser;
        TCssCompletionContext ctx;
        const bool ok = GetCssCompletionContext(&e, false, false, ctx);
        // A false return counts as kind 0, whatever ctx holds then. That lets one column of the
        // table cover both failure and the two kinds.
        EXPECT_EQ(ok ? ctx.Kind : 0, c.kind) << c.parser << ": " << c.text;
        if (ok && c.kind == 2) {
            EXPECT_EQ(ctx.PropertyName.toStdString(), c.property) << c.text;
        }
    }
    // An inline image of some size, as real sheets hold them.
    const QString image = QStringLiteral("data:image/png;base64,") + QString(20000, u'Q');
    // The image is one run of more than 20000 characters with a semicolon near its start, which
    // must not end the declaration. The first sheet has the caret behind it on the same line and
    // expects the value to go on; the second has it two lines of declaration later, where a new
    // property name begins.
    const struct {
        QString sheet;
        int kind;
    } inline_images[] = {
        {QStringLiteral("a { background: url( %1 ) no-re| }"), 2},
        {QStringLiteral("a {\n  background-image: url(%1);\n  background-po|\n}"), 1},
    };
    for (const auto &c : inline_images) {
        // Loading is not checked again, since the loop above has already required it for
        // CSSParser.
        HighlightedEditor e("CSSParser", c.sheet.arg(image));
        TCssCompletionContext ctx;
        // Both sheets must give a context, so a false return ends the test before Kind is read.
        ASSERT_TRUE(GetCssCompletionContext(&e, false, false, ctx)) << c.sheet.toStdString();
        EXPECT_EQ(ctx.Kind, c.kind) << c.sheet.toStdString();
    }
}

// Interpolations of Sass ("#{...}") and Less ("@{...}") written straight
// against a word, or standing for a whole property name, leave the caret's
// context what it would be with plain text there.
TEST(CssContextHighlighted, InterpolationsNextToWordsAndAsWholePropertyNames)
{
    // Three groups of rows. An interpolation inside a value leaves the property known, so
    // "animation: #{$p}sp|" still reports animation. One in the property name, whole or in part,
    // leaves no fixed name to look up values for, so its value gives 0. The declaration after such
    // a one is not affected: "margin-@{side}: 0;" followed by "pad|" gives 1.
    const struct {
        const char *parser;
        const char *text;
        int kind; // 0: no context
        // The plain name without Less's merge sign: "background+:" is expected as "background".
        const char *property;
    } cases[] = {
        {"SassParser", ".b {\n  animation: #{$p}spin 1s lin|;\n}", 2, "animation"},
        {"SassParser", ".b {\n  animation: #{$p}sp|;\n}", 2, "animation"},
        {"SassParser", ".b {\n  animation: spin#{$p} 1s ea|;\n}", 2, "animation"},
        {"SassParser", ".b {\n  transition: opacity #{$d}ms ea|se;\n}", 2, "transition"},
        {"SassParser", ".b {\n  #{$property}: |;\n}", 0, ""},
        {"SassParser", ".b {\n  #{$property}: bl|;\n}", 0, ""},
        {"SassParser", ".b {\n  #{$property}: #{$value} bl|;\n}", 0, ""},
        {"SassParser", ".b {\n  #{$prop}-top: a|;\n}", 0, ""},
        {"SassParser", ".b {\n  #{$property}: 1px;\n  marg|\n}", 1, ""},
        {"SassParser", ".b {\n  #{$prop}-#{$side}: 0;\n  col|or: red;\n}", 1, ""},
        {"SassParser", "#{$sel} {\n  col|\n}", 1, ""},
        {"LessParser", ".b {\n  animation: @{p}spin 1s lin|;\n}", 2, "animation"},
        {"LessParser", ".b {\n  animation: spin@{p} 1s ea|;\n}", 2, "animation"},
        {"LessParser", ".b {\n  @{property}: |;\n}", 0, ""},
        {"LessParser", ".b {\n  @{property}: bl|;\n}", 0, ""},
        {"LessParser", ".b {\n  @{property}: @{value} bl|;\n}", 0, ""},
        {"LessParser", ".b {\n  @{prop}-top: a|;\n}", 0, ""},
        {"LessParser", ".b {\n  @{property}: 1px;\n  marg|\n}", 1, ""},
        {"LessParser", ".b {\n  margin-@{side}: 0;\n  pad|\n}", 1, ""},
        // Less merges values into one property with "+:" and "+_:".
        {"LessParser", ".b {\n  background+: url(a.png) no-re|;\n}", 2, "background"},
        {"LessParser", ".b {\n  transform+_: scale(2);\n  tran|\n}", 1, ""},
    };
    for (const auto &c : cases) {
        HighlightedEditor e(c.parser, QString::fromLatin1(c.text));
        ASSERT_TRUE(e.Loaded) << c.parser;
        TCssCompletionContext ctx;
        // As in the test above, false stands for kind 0, which here is the expected answer for
        // values behind an interpolated property name.
        const bool ok = GetCssCompletionContext(&e, false, false, ctx);
        EXPECT_EQ(ok ? ctx.Kind : 0, c.kind) << c.parser << ": " << c.text;
        // The name is compared just when a value context was really found, so a wrong kind is
        // reported once and not a second time as a wrong name.
        if (ok && c.kind == 2) {
            EXPECT_EQ(ctx.PropertyName.toStdString(), c.property) << c.text;
        }
    }
}
