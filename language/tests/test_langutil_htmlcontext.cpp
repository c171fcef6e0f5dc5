#include "language/langutil_htmlcontext.h"

#include "FakeEditor.h"
#include "language/tests/HighlightedEditor.h"

#include <gtest/gtest.h>

using namespace language;

namespace {

struct Context {
    bool ok = false;
    QString tag, attr, word;
    int kind = 0, start = 0, length = 0, offset = 0, acType = 0;
};

Context html(const char *withCaret, bool forced = false, int selLength = 0)
{
    struct Sel : FakeEditor {
        int len = 0;
        int selLength() const override { return len; }
    } e;
    static_cast<FakeEditor &>(e) = FakeEditor::withCaret(QString::fromLatin1(withCaret));
    e.len = selLength;
    Context c;
    c.acType = 100; // the base
    c.ok = GetHtmlCompletionContext(&e, forced, c.tag, c.attr, c.word, c.kind, c.start, c.length,
                                    c.offset, c.acType);
    return c;
}

} // namespace

TEST(HtmlContext, TagsAndClosingTags)
{
    Context c = html("<p>x <di|");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.kind, 1);
    EXPECT_EQ(c.acType, 100);
    EXPECT_EQ(c.start, 7);
    EXPECT_EQ(c.length, 2);

    c = html("<ul></|");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.kind, 4);
    EXPECT_EQ(c.acType, 104);
    c = html("<ul></u|l>");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.kind, 5);
    EXPECT_EQ(c.tag, QStringLiteral("ul"));

    // A tag typed directly in front of the next tag: code 7, the name typed.
    c = html("<p><di|<b>x</b>");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.kind, 1);
    EXPECT_EQ(c.acType, 104);
    EXPECT_EQ(c.start, 5);
    EXPECT_EQ(c.length, 2);
    EXPECT_FALSE(html("<p>x|<b>").ok);

    EXPECT_FALSE(html("text| only").ok);
    EXPECT_FALSE(html("   ").ok);
}

TEST(HtmlContext, AttributesAndValues)
{
    Context c = html("<div |");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.kind, 2);
    EXPECT_EQ(c.tag, QStringLiteral("div"));
    EXPECT_EQ(c.acType, 101);

    c = html("< |", true);
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.kind, 1);
    EXPECT_FALSE(html("< |").ok);

    c = html("<a hr|ef=\"x\">");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.kind, 2);
    EXPECT_EQ(c.attr, QStringLiteral("href"));
    EXPECT_EQ(c.length, 4);
    EXPECT_EQ(c.acType, 100); // "=" follows: only the name is replaced

    c = html("<a href=\"pa|ge.html\">");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.kind, 3);
    EXPECT_EQ(c.word, QStringLiteral("page.html"));
    EXPECT_EQ(c.start, 9);   // the opening quote
    EXPECT_EQ(c.length, 11); // the value with its quotes
    EXPECT_EQ(c.acType, 102);

    c = html("<p class=\"first sec|ond\">");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.kind, 3);
    EXPECT_EQ(c.word, QStringLiteral("second"));
    EXPECT_EQ(c.start, 17);
    EXPECT_EQ(c.length, 6);
    EXPECT_EQ(c.acType, 100); // code 8

    c = html("<a href=| >");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.kind, 3);
    EXPECT_EQ(c.acType, 102);

    // A selection over part of a quoted value: code 8, not 5.
    c = html("<a title=\"|one two\">", false, 3);
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.acType, 100);
}

// Script expressions in attribute values hold ">" (comparisons, arrow
// functions): the caret after them is still in the tag.
TEST(HtmlContext, QuotedGreaterThanSignsStayInTheTag)
{
    const struct {
        const char *text;
        int kind;
        const char *attr;
    } cases[] = {
        {"<div v-if=\"n > 0\" |", 2, "v-if"}, // the attribute before the gap
        {"<button @click=\"() => open()\" cl|", 2, "cl"},
        {"<p x-show='a > b' title=\"t|\">", 3, "title"},
        {"<li :class=\"{ on: i > 2 }\">te|xt</li>", 0, ""},
        {"<p>a \"quoted\" > text |", 0, ""},
    };
    for (const auto &c : cases) {
        const Context r = html(c.text);
        EXPECT_EQ(r.ok ? r.kind : 0, c.kind) << c.text;
        if (r.ok) {
            EXPECT_EQ(r.attr.toStdString(), c.attr) << c.text;
        }
    }
}

// An attribute without a value ends where the next one begins: the caret
// after it asks for an attribute name, not for its value.
TEST(HtmlContext, ValuelessAttributes)
{
    const struct {
        const char *html;
        int kind;
        const char *attr;
        int start, length;
    } cases[] = {
        {"<input checked |", 2, nullptr, 16, 0},
        {"<input checked |>", 2, nullptr, 16, 0},
        {"<input checked n|", 2, "n", 16, 1},
        {"<input checked disabled na|me=\"a\">", 2, "name", 25, 4},
        {"<input checked value=\"o|n\">", 3, "value", 22, 4},
        {"<input checked value = |>", 3, "value", 24, 0},
    };
    for (const auto &k : cases) {
        const Context c = html(k.html);
        ASSERT_TRUE(c.ok) << k.html;
        EXPECT_EQ(c.kind, k.kind) << k.html;
        EXPECT_EQ(c.tag, QStringLiteral("input")) << k.html;
        if (k.attr) {
            EXPECT_EQ(c.attr, QLatin1String(k.attr)) << k.html;
        }
        EXPECT_EQ(c.start, k.start) << k.html;
        EXPECT_EQ(c.length, k.length) << k.html;
    }
}

// A quoted value that goes on over lines ends at its quote, so the rest of
// the tag keeps its contexts; a quote not closed before the next markup ends
// with its line. An unquoted value takes the caret at its end.
TEST(HtmlContext, ValuesOverLinesAndUnquotedValues)
{
    const struct {
        const char *html;
        int kind;
        const char *attr;
        const char *word;
        int acType;
    } cases[] = {
        {"<img srcset=\"a.jpg 1x,\n  b.jpg 2x\" al|", 2, "al", nullptr, 101},
        {"<img srcset=\"a.jpg 1x,\n  b.jpg 2x\" |>", 2, nullptr, nullptr, 101},
        {"<img srcset=\"a.jpg 1x,\r\n  b.jpg 2x\"\r\n  sizes=\"10|0vw\">", 3, "sizes", "100vw",
         102},
        {"<img srcset=\"a.jpg 1x,\n  b.j|pg 2x\">", 3, "srcset", "a.jpg 1x,\n  b.jpg 2x", 102},
        {"<div class=\"one\n  tw|o\" id=\"x\">", 3, "class", "two", 100},
        {"<img alt=\"typ|\n<p class=\"x\">", 3, "alt", "typ", 102},
        {"<input type=te| name=\"x\">", 3, "type", "te", 102},
        {"<input type=text| name=\"x\">", 3, "type", "text", 102},
        {"<input type=text |name=\"x\">", 2, nullptr, nullptr, 100},
        {"<input type=text\tn|ame=\"x\">", 2, "name", nullptr, 100},
    };
    for (const auto &k : cases) {
        const Context c = html(k.html);
        ASSERT_TRUE(c.ok) << k.html;
        EXPECT_EQ(c.kind, k.kind) << k.html;
        if (k.attr) {
            EXPECT_EQ(c.attr, QLatin1String(k.attr)) << k.html;
        }
        if (k.word) {
            EXPECT_EQ(c.word, QLatin1String(k.word)) << k.html;
        }
        EXPECT_EQ(c.acType, k.acType) << k.html;
    }
    // The unquoted value is replaced from its start.
    const Context c = html("<input type=te| name=\"x\">");
    EXPECT_EQ(c.start, 13);
}

// Inside the name of a closing tag, as the shipped highlighter colours a
// page: the complete closing tag is offered, whatever the element holds.
TEST(HtmlContext, ClosingTagNamesOverTheShippedHighlighter)
{
    for (const char *page :
         {"<script>\nvar a = 1;\n</s|cript>", "<p><b>x</b></s|pan>",
          "<style>\na { color: red }\n</st|yle>\n<p>x</p>", "<script src=\"a.js\"></scr|ipt>",
          "<script>\n// note\nif (a < b) { x = /</.test(s); }\n</s|cript>",
          "<script>\n/* open\n</s|cript>", "<script>var s = '</s|cript>"}) {
        HighlightedEditor e("HTMLParser", QString::fromLatin1(page));
        ASSERT_TRUE(e.Loaded);
        QString tag, attr, word;
        int kind = 0, start = 0, length = 0, offset = 0, ac = 100;
        ASSERT_TRUE(
            GetHtmlCompletionContext(&e, false, tag, attr, word, kind, start, length, offset, ac))
            << page;
        EXPECT_EQ(kind, 5) << page;
        EXPECT_EQ(ac, 104) << page;
        EXPECT_EQ(start, e.Text.lastIndexOf(QLatin1String("</"), e.Caret) + 3) << page;
    }
}

TEST(HtmlContext, CommentsAndTokenStyles)
{
    FakeEditor e = FakeEditor::withCaret(QStringLiteral("<!-- <di| -->"));
    for (int i = 0; i < e.Text.size(); ++i)
        e.Styles << QStringLiteral("tcomment");
    QString tag, attr, word;
    int kind, start, length, offset, ac = 0;
    EXPECT_FALSE(
        GetHtmlCompletionContext(&e, true, tag, attr, word, kind, start, length, offset, ac));

    // A blank between two tags takes the style of the token before it.
    FakeEditor t;
    t.Text = QStringLiteral("<a> <b>");
    t.Styles = {QStringLiteral("ttag"), QStringLiteral("ttag"), QStringLiteral("ttag"),
                QStringLiteral("twhitespace"), QStringLiteral("ttag2")};
    EXPECT_EQ(GetTokenStyleAt(&t, 3), QStringLiteral("ttag"));
    EXPECT_EQ(GetTokenStyleAt(&t, 3, true), QStringLiteral("twhitespace"));
    EXPECT_EQ(GetTokenStyleAt(nullptr, 3), QString());
}

TEST(StyleAttrContext, NamesAndValues)
{
    QString prop, word;
    int kind, start, length = 0, ac = 10;
    const QString style = QStringLiteral("color: red; marg");
    ASSERT_TRUE(GetStyleAttrCompletionContext(style, 10, prop, word, kind, start, length, ac));
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(prop, QStringLiteral("color"));
    EXPECT_EQ(word, QStringLiteral("red"));
    EXPECT_EQ(ac, 12);

    length = 0;
    ac = 0;
    ASSERT_TRUE(GetStyleAttrCompletionContext(style, style.size() + 1, prop, word, kind, start,
                                              length, ac));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(word, QStringLiteral("marg"));
    EXPECT_EQ(ac, 3);

    length = 0;
    ac = 0;
    ASSERT_TRUE(GetStyleAttrCompletionContext(QStringLiteral("col: red"), 2, prop, word, kind,
                                              start, length, ac));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(ac, 2); // a ":" follows the name
    length = 5;
    EXPECT_FALSE(GetStyleAttrCompletionContext(QStringLiteral("a: b"), 5, prop, word, kind, start,
                                               length, ac));
}

// A ":" or ";" inside url(...) or quotes separates nothing: the value goes on.
TEST(StyleAttrContext, ColonsInsideUrlsAndQuotes)
{
    const struct {
        const char *style; // the caret at "|"
        int kind;
        const char *property;
    } cases[] = {
        {"background: url(http://x/a.png) no-rep|eat", 2, "background"},
        {"background: url('http://x/a;b.png') cen|", 2, "background"},
        {"font-family: \"a:b; c\", ser|", 2, "font-family"},
        {"background: url(http://x/a.pn|", 2, "background"},
        {"background: url(data:a;b) left; col|", 1, ""},
    };
    for (const auto &c : cases) {
        QString style = QString::fromUtf8(c.style);
        const int pos = int(style.indexOf(u'|')) + 1;
        style.remove(pos - 1, 1);
        QString prop, word;
        int kind = 0, start = 0, length = 0, ac = 0;
        ASSERT_TRUE(GetStyleAttrCompletionContext(style, pos, prop, word, kind, start, length, ac))
            << c.style;
        EXPECT_EQ(kind, c.kind) << c.style;
        EXPECT_EQ(prop.toStdString(), c.property) << c.style;
    }
}
