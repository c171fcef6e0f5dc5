// The CSS completion context read over what the shipped highlighter rules
// really produce, in style sheets of each kind and in a page's style block.

#include "language/langeditor.h"
#include "language/langutil_csscontext.h"

#include "editor/EasyParserScripts.h"
#include "editor/tests/test_parser_support.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

using namespace language;

namespace {

// An editor over a text coloured by one of the shipped rule scripts.
class HighlightedEditor : public LangEditor {
public:
    HighlightedEditor(const char *parserName, QString withCaret)
    {
        editor::SetParserScriptsDir(testing_support::dataDir() + "/parsers");
        Parser.setObjectName(QLatin1String(parserName));
        Loaded = editor::InitParserScript(Parser);
        editor::SetParserScriptsDir(QString());
        Caret = int(withCaret.indexOf(u'|'));
        withCaret.remove(Caret, 1);
        Text = withCaret;
        const auto h = parser_test::HighlightLines(Parser, Text.split(u'\n'));
        for (int line = 0; line < h.Lines.size(); ++line) {
            for (int col = 0; col < h.Lines[line].size(); ++col)
                Styles << parser_test::TokenAt(Parser, h, line, col);
            Styles << QStringLiteral("twhitespace"); // a line break is blank space
        }
    }

    QString text() const override { return Text; }
    int selStart() const override { return Caret; }
    QString tokenStyleAt(int offset) const override { return Styles.value(offset); }

    editor::TEasyEditorParser Parser;
    bool Loaded = false;
    QString Text;
    int Caret = 0;
    QStringList Styles;
};

} // namespace

TEST(CssContextHighlighted, ShippedRulesGiveTheContextsOfTheirStyleSheets)
{
    const struct {
        const char *parser;
        const char *text;
        int kind; // 0: no context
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
        {"CSSParser", "a { color: red;| }", 0, ""},
        {"CSSParser", "@media screen {\n  a { dis|play: none }\n}", 1, ""},
        {"LessParser", ".b { .m(1px); pad|ding: 0 }", 1, ""},
        {"LessParser", ".b { color: dar|ken(@c, 10%) }", 2, "color"},
        {"SassParser", "$c: 1px;\n.b {\n  &:hover { col|or: red }\n}", 1, ""},
        {"SassParser", ".b {\n  color: re|d;\n  @include m;\n}", 2, "color"},
        {"HTMLParser", "<style>\na { co|lor: red }\n</style>", 1, ""},
        {"HTMLParser", "<style>\na { color: re|d }\n</style>", 2, "color"},
        {"HTMLParser", "<p title=\"a { co|lor\">", 0, ""},
        {"PHPParser", "<?php $a = 1; ?>\n<style>\na { co|lor: red }\n</style>", 1, ""},
        {"MarkdownParser", "Text\n\n```css\na { color: re|d }\n```\n", 2, "color"},
    };
    for (const auto &c : cases) {
        HighlightedEditor e(c.parser, QString::fromLatin1(c.text));
        ASSERT_TRUE(e.Loaded) << c.parser;
        TCssCompletionContext ctx;
        const bool ok = GetCssCompletionContext(&e, false, false, ctx);
        EXPECT_EQ(ok ? ctx.Kind : 0, c.kind) << c.parser << ": " << c.text;
        if (ok && c.kind == 2) {
            EXPECT_EQ(ctx.PropertyName.toStdString(), c.property) << c.text;
        }
    }
}
