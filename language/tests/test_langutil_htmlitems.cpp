#include "language/langutil_htmlitems.h"
#include "language/langutil_jsitems.h"

#include <gtest/gtest.h>

using namespace language;

namespace {

QString describe(const THtmlItems &items)
{
    QStringList out;
    for (const THtmlItem &i : items)
        out << QStringLiteral("%1:%2@%3%4")
                   .arg(int(i.ItemType))
                   .arg(i.Text)
                   .arg(i.Start)
                   .arg(i.Form.isEmpty() ? QString() : QLatin1Char('/') + i.Form);
    return out.join(QStringLiteral(" | "));
}

std::string parse(const char *html, bool withTags = false)
{
    THtmlItems items;
    ParseHtmlItems(QString::fromLatin1(html), withTags, items);
    return describe(items).toStdString();
}

} // namespace

TEST(HtmlItems, StyleSheetsLinksAndImages)
{
    EXPECT_EQ(parse("<link href=\"a.css\" rel=\"stylesheet\">"), "2:a.css@13");
    EXPECT_EQ(parse("<link rel=\"stylesheet\" href=\"a.css\">"), "2:a.css@30");
    EXPECT_EQ(parse("<link rel=\"icon\" href=\"i.png\">"), "");
    EXPECT_EQ(parse("<link href=\"a.css\" class=\"x\" rel=\"stylesheet\">"),
              "5:x (link)@27 | 2:a.css@13");
    EXPECT_EQ(parse("<a href=\"p.html\">x</a> <img src='i.png'>"), "1:p.html@10 | 0:i.png@34");
    EXPECT_EQ(parse("<script src=\"s.js\"></script>"), "3:s.js@14");
    // A tag right after text is not taken as a known tag.
    EXPECT_EQ(parse("text<img src=\"i.png\">"), "");
    EXPECT_EQ(parse("<table background=\"bg.png\">"), "0:bg.png@20");
}

TEST(HtmlItems, ClassesIdsAndTags)
{
    EXPECT_EQ(parse("<div class=\"a b\">"), "5:a b (div)@13");
    EXPECT_EQ(parse("<div class=a>"), "");
    EXPECT_EQ(parse("<p data-userid=\"u1\">"), "4:u1 (p)@17");
    EXPECT_EQ(parse("<p id=\"x\"><!-- <b id=\"c\"> --><br/>", true), "15:p@1 | 4:x@8 | 15:br@30");
}

// A server block in text or in a tag is passed over: a quote after it is
// text, not the start of an attribute value that swallows the page.
TEST(HtmlItems, ServerBlocksDoNotSwallowThePage)
{
    const char *pages[] = {
        "<h1><?= $name ?>'s profile</h1>\n<p class=\"intro\"><img src=\"a.png\"> <a "
        "href=\"b.html\">b</a>",
        "<h1><%= name %>'s profile</h1>\n<p class=\"intro\"><img src=\"a.png\"> <a "
        "href=\"b.html\">b</a>",
        "<h1><?php echo $n; ?>\"quoted\" text</h1>\n<p class=\"intro\"><img src=\"a.png\"> "
        "<a href=\"b.html\">b</a>",
        "<h1 <?= $attrs ?> >x's</h1>\n<p class=\"intro\"><img src=\"a.png\"> <a "
        "href=\"b.html\">b</a>",
        // A line comment ends at "?>" in PHP, and "#" is a line comment there.
        "<?php // it's done ?><p class=\"intro\"><img src=\"a.png\"> <a href=\"b.html\">b</a>",
        "<?php # it's done\n$a = 1; ?><p class=\"intro\"><img src=\"a.png\"> <a "
        "href=\"b.html\">b</a>",
        "<?php #[Pure] function f() { return '#'; } ?><p class=\"intro\"><img src=\"a.png\"> "
        "<a href=\"b.html\">b</a>",
        // An indented heredoc (PHP 7.3) ends the block where PHP ends it.
        "<?php $t = <<<EOT\n  <b>it's</b>\n  EOT;\n?>\n<p class=\"intro\"><img src=\"a.png\"> <a "
        "href=\"b.html\">b</a>",
    };
    for (const char *page : pages) {
        THtmlItems items;
        ParseHtmlItems(QString::fromLatin1(page), false, items);
        QStringList found;
        for (const THtmlItem &i : items)
            found << QStringLiteral("%1:%2").arg(int(i.ItemType)).arg(i.Text);
        EXPECT_EQ(found.join(u' ').toStdString(), "5:intro (p) 0:a.png 1:b.html") << page;
    }
    // Inside a tag, the tag goes on after the block.
    EXPECT_EQ(parse("<a <?= $x ?> href=\"p.html\">x</a>"), "1:p.html@20");
}

TEST(HtmlItems, FormsAndControls)
{
    // The form's item comes at the end of its start tag, before its controls.
    EXPECT_EQ(parse("<form><input type=\"checkbox\" name=\"agree\"></form>"),
              "6:Form1@2 | 11:agree@8/Form1");
    const char *form = "<form name='f'><input type=\"Radio\" name='r'/><select name=\"s\"></select>"
                       "<textarea name=\"t\"></textarea><input name=\"n\"></form>";
    const QString f = QLatin1String(form);
    EXPECT_EQ(parse(form), QStringLiteral("6:f@2 | 7:r@%1/f | 8:s@%2/f | 9:t@%3/f | 7:n@%4/f")
                               .arg(f.indexOf(QLatin1String("input")) + 1)
                               .arg(f.indexOf(QLatin1String("select")) + 1)
                               .arg(f.indexOf(QLatin1String("textarea")) + 1)
                               .arg(f.lastIndexOf(QLatin1String("input")) + 1)
                               .toStdString());
}

TEST(HtmlItems, ScriptContentIsSkipped)
{
    const char *pages[] = {
        "<script>x = /\"<a href='no'>/; y = a / 2; s = \"<img src='no'>\";</script>"
        "<a href=\"yes\">",
        // An apostrophe inside a template literal opens no string.
        "<script>const t = `It's ${n} <a href=\"no\">`;</script><a href=\"yes\">",
    };
    for (const char *html : pages) {
        EXPECT_EQ(parse(html), QStringLiteral("1:yes@%1")
                                   .arg(QLatin1String(html).indexOf(QLatin1String("yes")) + 1)
                                   .toStdString())
            << html;
    }
}

TEST(HtmlItems, Scanners)
{
    QString list;
    bool closed = false;
    int pos = 1;
    ReadParenthesizedList(QStringLiteral("(a, 'b, c' ,d)x"), pos, true, closed, list);
    EXPECT_TRUE(closed);
    EXPECT_EQ(list, QStringLiteral("a, 'b, c', d"));
    EXPECT_EQ(pos, 15);

    QString args, name;
    SplitAtParenthesis(QStringLiteral("f(1, 2)"), args, name);
    EXPECT_EQ(name, QStringLiteral("f"));
    EXPECT_EQ(args, QStringLiteral("(1, 2)"));
    SplitAtParenthesis(QStringLiteral("g("), args, name);
    EXPECT_EQ(name, QStringLiteral("g("));

    pos = 1;
    SkipServerBlock(QStringLiteral("<?php echo '?>'; ?>after"), pos, u'?');
    EXPECT_EQ(pos, 20);
    pos = 1;
    SkipServerBlock(QStringLiteral("<?php $a = <<<EOT\nx ?> y\nEOT;\n?>z"), pos, u'?');
    EXPECT_EQ(pos, 33);
    // Today's heredocs: an indented closing label that need not end the
    // statement; a word that begins with the label is text.
    for (const char *block : {"<?php f(<<<EOT\n  x ?>\n  EOTX\n  EOT, 1);\n?>z",
                              "<?php $a = [<<<'EOT'\n\tx ?>\n\tEOT];\n?>z"}) {
        const QString t = QString::fromLatin1(block);
        pos = 1;
        SkipServerBlock(t, pos, u'?');
        EXPECT_EQ(pos, t.size()) << block;
    }

    pos = 1;
    EXPECT_FALSE(SkipQuotedText(QStringLiteral("\"ab\ncd\""), pos, u'"', true));
    pos = 1;
    SkipEscapedString(QStringLiteral("'a\\'b' x"), pos, u'\'');
    EXPECT_EQ(pos, 7);

    int vs;
    QString value;
    pos = 1;
    ReadAttributeValue(QStringLiteral("  \"a b\" c"), pos, vs, value);
    EXPECT_EQ(vs, 4);
    EXPECT_EQ(value, QStringLiteral("a b"));
}

// A text that ends inside a server block's string right after an escaped
// quote (a page being typed: `<?php $a = "it\"`): the string runs to the end
// of the text, and the outlines end. The escaped quote at the very end was
// once found again and again.
TEST(HtmlItems, TextsEndingInAnEscapedQuote)
{
    const struct {
        const char *text;
        int end; // where SkipEscapedString leaves pos, from 1
    } strings[] = {
        {"\"it\\\"", 6},     // "it\" : the escaped quote ends the text
        {"\"it\\\\\\\"", 8}, // "it\\\" : three backslashes, the quote still escaped
        {"\"a\\\\\"b", 6},   // "a\\"b : an escaped backslash, then the closing quote
        {"'a\\'", 5},        // 'a\' : unclosed
        {"\"\\", 3},         // "\ : a backslash ends the text
    };
    for (const auto &k : strings) {
        const QString t = QString::fromLatin1(k.text);
        int pos = 1;
        SkipEscapedString(t, pos, t.at(0));
        EXPECT_EQ(pos, k.end) << k.text;
    }

    for (const char *page :
         {"<img src=\"a.png\"><?php $a = \"it\\\"", "<img src=\"a.png\"><?php $a = 'it\\'",
          "<img src=\"a.png\"><% s = \"it\\\""}) {
        EXPECT_EQ(parse(page), "0:a.png@11") << page;
        TPArrJsItems items;
        int caret = 0;
        ParseJsItems(QString::fromLatin1(page), true, caret, QString(), false, items);
        EXPECT_TRUE(items.empty()) << page;
    }
}
