#include "language/langutil_htmlcontext.h"

#include "FakeEditor.h"
#include "language/tests/HighlightedEditor.h"
#include "testing/TestFolders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <vector>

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

// Carets in attribute values: at the start, in the middle and at the end of
// quoted and unquoted values, after quoted attributes of earlier tags and of
// the same tag (whose quotes a backward walk pairs the wrong way round from
// inside a value), in pages with scripts, style sheets and PHP.
TEST(HtmlContext, ValueCaretsWhateverComesBefore)
{
    const struct {
        const char *text;
        int kind; // 0: no context
        const char *tag, *attr, *word;
        int acType;
    } cases[] = {
        {"<p class=\"|alpha1 alpha2\">", 3, "p", "class", "alpha1", 100},
        {"<p class=\"alpha1 al|pha2\">", 3, "p", "class", "alpha2", 100},
        {"<p class=\"alpha1 alpha2|\">", 3, "p", "class", "alpha2", 100},
        {"<div id=\"a\">x</div>\n<p class=\"alpha1 | alpha2\">", 3, "p", "class", "", 100},
        {"<div id=\"a\">x</div>\n<p class=\"|alpha1\">", 3, "p", "class", "alpha1", 100},
        {"<div id=\"a\"><p class=\"alpha1|\">", 3, "p", "class", "alpha1", 100},
        {"<div id=\"a\"><p class=\"|\">", 3, "p", "class", "", 100},
        {"<div id='a'><p class='alpha1 al|pha2'>", 3, "p", "class", "alpha2", 100},
        {"<div id=\"a\"><a href=\"|page.html\">", 3, "a", "href", "page.html", 102},
        {"<div id=\"a\"><a href=\"pa|ge.html\">", 3, "a", "href", "page.html", 102},
        {"<div id=\"a\"><a href='page.html|'>", 3, "a", "href", "page.html", 102},
        {"<img src=\"a.png\"><a title='one \"two\" |three'>", 3, "a", "title", "one \"two\" three",
         102},
        {"<a id=\"x\" href=\"pa|ge.html\" title=\"t\">", 3, "a", "href", "page.html", 102},
        {"<a id='x' title=\"it's |here\">", 3, "a", "title", "it's here", 102},
        {"<div id=\"a\"><input type=te|xt>", 3, "input", "type", "text", 102},
        {"<div id=\"a\"><input type=|text name=\"q\">", 3, "input", "type", "text", 102},
        {"<div id=\"a\"><input type=text| name=\"q\">", 3, "input", "type", "text", 102},
        // ">" inside a value, before the caret's value or in it.
        {"<div v-if=\"n > 0\" class=\"a|\">", 3, "div", "class", "a", 100},
        {"<p title=\"a > |b\">", 3, "p", "title", "a > b", 102},
        {"<p title=\"a > b\">x</p><p title=\"c |d\">", 3, "p", "title", "c d", 102},
        // Scripts and style sheets: their strings are no values; the tags
        // after them are read as ever.
        {"<script>if (a < b) s = \"x|\";</script>", 0, nullptr, nullptr, nullptr, 0},
        {"<script>var o = {id: \"a\"}; el.title = \"x |y\";</script>", 0, nullptr, nullptr, nullptr,
         0},
        {"<style>a[href=\"x|\"] { color: red }</style>", 0, nullptr, nullptr, nullptr, 0},
        {"<script>var s = \"it's\";</script><p class=\"a|\">", 3, "p", "class", "a", 100},
        {"<style>a[title=\"x\"]::after { content: '>' }</style><p class=\"a |b\">", 3, "p", "class",
         "b", 100},
        // PHP pages.
        {"<?php $x = \"a\"; ?>\n<p class=\"alpha1 | alpha2\">", 3, "p", "class", "", 100},
        {"<a href=\"<?php echo $u ?>\" title=\"t|\">", 3, "a", "title", "t", 102},
        {"<a href=\"<?php echo \"x\" ?>\" title=\"t|\">", 3, "a", "title", "t", 102},
        {"<p class=\"<?php echo $c ?> bo|x\">", 3, "p", "class", "box", 100},
        {"<?php if ($a > 1) { ?><p class=\"x|\"><?php } ?>", 3, "p", "class", "x", 100},
        // Text after quoted attributes is in no tag.
        {"<div id=\"a\">He said \"hi |there\"", 0, nullptr, nullptr, nullptr, 0},
        {"<p title=\"x\">it's a <b>bold|</b>", 0, nullptr, nullptr, nullptr, 0},
    };
    for (const auto &k : cases) {
        const Context c = html(k.text);
        EXPECT_EQ(c.ok ? c.kind : 0, k.kind) << k.text;
        if (!c.ok || !k.kind)
            continue;
        EXPECT_EQ(c.tag, QLatin1String(k.tag)) << k.text;
        EXPECT_EQ(c.attr, QLatin1String(k.attr)) << k.text;
        EXPECT_EQ(c.word, QLatin1String(k.word)) << k.text;
        EXPECT_EQ(c.acType, k.acType) << k.text;
    }
}

namespace {

// An attribute value of a page as a browser reads it: 0-based offsets of
// its quote (or first character) and of its end (the closing quote, or just
// after an unquoted value).
struct PageValue {
    QString tag, attr;
    int first = 0, end = 0;
    bool quoted = false;
};

bool isAsciiAlnum(QChar c)
{
    return c.unicode() < 128 && c.isLetterOrNumber();
}

bool isAttrNameChar(QChar c)
{
    return isAsciiAlnum(c) || QStringView(u"-:#.@[]").contains(c);
}

bool isUnquotedValueChar(QChar c)
{
    return isAsciiAlnum(c) || QStringView(u"#()./:\\-").contains(c);
}

// The values of every tag of a page that the completion context's walk over
// a tag can reach: tag and attribute names of its characters and unquoted
// values of value characters before them. Comments, server blocks and the
// text of scripts and style sheets hold no tags.
std::vector<PageValue> valuesOfPage(const QString &t)
{
    std::vector<PageValue> values;
    const int n = int(t.size());
    const auto at = [&](int i) { return i < n ? t.at(i) : QChar(); };
    const auto blank = [&](int i) { return QStringView(u" \t\r\n").contains(at(i)); };
    int i = 0;
    while (i < n) {
        if (t.mid(i, 4) == QLatin1String("<!--")) {
            const int e = int(t.indexOf(QLatin1String("-->"), i + 4));
            i = e < 0 ? n : e + 3;
            continue;
        }
        if (at(i) == u'<' && (at(i + 1) == u'?' || at(i + 1) == u'!')) {
            const int e =
                int(t.indexOf(at(i + 1) == u'?' ? QLatin1String("?>") : QLatin1String(">"), i));
            i = e < 0 ? n : e + 2;
            continue;
        }
        if (at(i) != u'<' || !at(i + 1).isLetter()) {
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < n && !blank(j) && at(j) != u'>' && at(j) != u'/')
            ++j;
        const QString tag = t.mid(i + 1, j - i - 1);
        bool reachable = blank(j);
        for (QChar c : tag)
            reachable = reachable && (isAttrNameChar(c) && c != u'#' && c != u'.' && c != u'@');
        for (;;) {
            while (blank(j) || (at(j) == u'/' && at(j + 1) != u'>'))
                ++j;
            if (j >= n || at(j) == u'>' || at(j) == u'/') {
                j = std::min(n, j + (at(j) == u'/' ? 2 : 1));
                break;
            }
            const int nameStart = j;
            while (j < n && !blank(j) && at(j) != u'>' && at(j) != u'=' &&
                   !(at(j) == u'/' && at(j + 1) == u'>'))
                ++j;
            const QString attr = t.mid(nameStart, j - nameStart);
            for (QChar c : attr)
                reachable = reachable && isAttrNameChar(c);
            int k = j;
            while (blank(k))
                ++k;
            if (at(k) != u'=')
                continue;
            j = k + 1;
            while (blank(j))
                ++j;
            PageValue v{tag, attr, j, j, false};
            if (at(j) == u'"' || at(j) == u'\'') {
                const int e = int(t.indexOf(at(j), j + 1));
                v.quoted = true;
                v.end = e < 0 ? n : e;
                j = v.end + 1;
            } else {
                while (j < n && !blank(j) && at(j) != u'>')
                    ++j;
                v.end = j;
                for (int c = v.first; c < v.end; ++c)
                    reachable = reachable && isUnquotedValueChar(at(c));
            }
            if (reachable)
                values.push_back(v);
        }
        if (tag.compare(QLatin1String("script"), Qt::CaseInsensitive) == 0 ||
            tag.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0) {
            const int e = int(t.indexOf(QLatin1String("</") + tag, j, Qt::CaseInsensitive));
            j = e < 0 ? n : e;
        }
        i = j;
    }
    return values;
}

bool isClassChar(QChar c)
{
    return isAsciiAlnum(c) || c == u'-' || c == u':' || c == u'_';
}

} // namespace

// Every attribute value of real pages, at its start, middle and end, over
// the shipped highlighter: the context of that value, whatever tags and
// quotes came before (a value caret once landed in an earlier tag whenever
// any tag before it had a quoted attribute).
TEST(HtmlContext, EveryValueCaretOfRealPages)
{
    const QDir dir(testing_support::testDir() + QStringLiteral("/fixtures/pages"));
    const QStringList pages = dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(pages.isEmpty());
    int carets = 0, wrong = 0;
    for (const QString &name : pages) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(name);
        HighlightedEditor e("HTMLParser", QString::fromUtf8(f.readAll()) + QChar(1), QChar(1));
        ASSERT_TRUE(e.Loaded);
        const QString &t = e.Text;
        for (const PageValue &v : valuesOfPage(t)) {
            const int from = v.quoted ? v.first + 1 : v.first;
            for (const int caret : {from, (from + v.end) / 2, v.end}) {
                // What the caret's value gives (positions 1-based).
                QString word = t.mid(from, v.end - from).trimmed();
                int start = v.first + 1;
                int length = v.quoted ? v.end - v.first + 1 : 0;
                int acType = 2;
                if (v.quoted && v.attr.compare(QLatin1String("class"), Qt::CaseInsensitive) == 0) {
                    int a = caret, b = caret;
                    while (a > from && isClassChar(t.at(a - 1)))
                        --a;
                    while (b < v.end && isClassChar(t.at(b)))
                        ++b;
                    word = t.mid(a, b - a).trimmed();
                    start = a + 1;
                    length = b - a;
                    acType = 0;
                }
                e.Caret = caret;
                QString tag, attr, got;
                int kind = 0, gotStart = 0, gotLength = 0, offset = 0, ac = 0;
                const bool ok = GetHtmlCompletionContext(&e, false, tag, attr, got, kind, gotStart,
                                                         gotLength, offset, ac);
                ++carets;
                if (ok && kind == 3 && tag == v.tag && attr == v.attr && got == word &&
                    gotStart == start && gotLength == length && ac == acType)
                    continue;
                if (++wrong <= 20) {
                    const int line = int(t.left(caret).count(u'\n')) + 1;
                    ADD_FAILURE() << qPrintable(name) << ":" << line << " <" << qPrintable(v.tag)
                                  << " " << qPrintable(v.attr) << "=...> caret " << caret
                                  << ": got " << (ok ? kind : 0) << " <" << qPrintable(tag) << " "
                                  << qPrintable(attr) << "> \"" << qPrintable(got) << "\" "
                                  << gotStart << "+" << gotLength << " ac " << ac << ", expected \""
                                  << qPrintable(word) << "\" " << start << "+" << length << " ac "
                                  << acType;
                }
            }
        }
    }
    RecordProperty("value_carets", carets);
    EXPECT_EQ(wrong, 0) << "value carets with another context, of " << carets;
    EXPECT_GT(carets, 0);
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
