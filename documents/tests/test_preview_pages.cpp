// The pages the preview generates: the style-sheet page with its selector
// samples, the chosen page with a style sheet injected, and the Markdown page
// with its renderer and front matter. Whole pages are compared with golden
// files (CORVANE_UPDATE_GOLDEN=1 rewrites them after a deliberate change).

#include "documents/preview/MarkdownProcessorLineNumbers.h"
#include "documents/preview/previewpage.h"
#include "foundation/myunicode.h"
#include "testing/TestFolders.h"
#include "testing/TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace documents;

namespace {

QString fixture(const QString &Name)
{
    return testing_support::testDir() + "/fixtures/preview/" + Name;
}

// The bytes are decoded as UTF-8 and the line ends stay as stored. The samples carry CR LF pairs,
// so a golden file whose line ends were normalised by an editor or a checkout no longer matches.
QString readFixture(const QString &Name)
{
    return QString::fromUtf8(testing_support::readFile(fixture(Name)));
}

// The program folder differs between builds: the picture's address is
// compared as a placeholder.
QString portable(QString Page)
{
    // The address is searched for in its HTML-escaped form, so a program folder with an ampersand
    // in its name is still found. The placeholder is put in before expectGolden sees the text, so
    // a rewritten golden file holds it too.
    return Page.replace(SampleImageUrl().toHtmlEscaped(), QStringLiteral("{SAMPLE_IMAGE}"));
}

// When the variable is set, to whatever value, the file is overwritten and nothing is compared, so
// the call passes with wrong output as well. Read the changes in the rewritten files, then run
// again without the variable to get a real comparison.
void expectGolden(const QString &Name, const QString &Actual)
{
    if (qEnvironmentVariableIsSet("CORVANE_UPDATE_GOLDEN")) {
        testing_support::writeFile(fixture(Name), Actual.toUtf8());
        return;
    }
    // A mismatch is recorded without ending the test, so targeted checks that follow a golden
    // comparison still run.
    EXPECT_EQ(readFixture(Name), Actual) << Name.toStdString();
}

// Joins many samples into one text: a heading with the selector as written, then the markup built
// from its parsed parts. The headings show which selector a difference in the golden file belongs
// to.
QString samples(const QStringList &Selectors)
{
    QString out;
    for (const QString &selector : Selectors) {
        // Declared inside the loop, so each selector is parsed into fresh parts and nothing is
        // carried over from the one before.
        language::TCSSSelectorParts parts;
        language::ParseCssSelector(selector, parts);
        out += QStringLiteral("== ") + selector + QStringLiteral("\r\n") +
               BuildSelectorMarkup(selector, parts, 0);
    }
    return portable(out);
}

} // namespace

// The direct checks overlap with the golden file, but they also hold in an update run, when
// expectGolden compares nothing.
TEST(PreviewPages, StyleSheetPageAnchorsEveryRuleInTextOrder)
{
    const QString css = readFixture(QStringLiteral("rules.css"));
    const QString page = BuildCssPreviewPage(css);
    expectGolden(QStringLiteral("rules.html"), portable(page));

    // Declared UTF-8, so "→ «»" arrives as written; the comment's "</style>"
    // cannot close the style block early.
    EXPECT_TRUE(page.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(page.contains(QStringLiteral("content: \"→ «»\"")));
    EXPECT_EQ(page.count(QStringLiteral("</style>")), 1);
    // a, ul > li, h1 + p, th.x, input, "img.logo, .card", body in print: anchors 0..7.
    EXPECT_EQ(page.count(QRegularExpression(QStringLiteral("<a name=\"\\d+\"></a>"))), 8);
    // The count above accepts any eight numbers. Finding the name 7 as well ties the numbering to
    // a start at zero.
    EXPECT_TRUE(page.contains(QStringLiteral("<a name=\"7\"></a>")));
}

TEST(PreviewPages, SelectorSamples)
{
    // The golden file holds the samples in the order of this list, so adding, removing or moving a
    // selector means rewriting the file in the same change.
    expectGolden(QStringLiteral("selectors.txt"), samples({
                                                      "a",
                                                      "ul > li",
                                                      "h1 + p",
                                                      "h2 ~ p",
                                                      "th.x",
                                                      "td#cell.a.b",
                                                      "input[type=\"text\"]",
                                                      "img.logo",
                                                      "select",
                                                      "option",
                                                      "textarea",
                                                      "table",
                                                      "tr",
                                                      "ol",
                                                      "li",
                                                      "hr",
                                                      "*",
                                                      ".card",
                                                      "#main",
                                                      "body",
                                                      "html",
                                                      "applet",
                                                      "div.menu > ul li.item:hover a",
                                                      "nav a:hover",
                                                      "@font-face",
                                                      "p<b",
                                                  }));
}

TEST(PreviewPages, SelectorSamplesNestSiblingsAndCaptions)
{
    // The cases that decide the shape, spelled out next to the golden file.
    const struct {
        // The rows fix these rules: a descendant or child is nested, a sibling follows its
        // neighbour, and the escaped selector is the caption of the last element. An li gets a
        // bare list around it even inside a ul, which is why the first row has two, and a th gets
        // the table and row it needs.
        const char *selector;
        // An input shows its caption in the value attribute, with the quotes escaped, and an hr
        // has no caption at all. Each text ends with the clearing line break and CR LF, even for
        // body, which has no sample element of its own.
        const char *markup;
    } cases[] = {
        {"ul > li", "<ul style=\"position: static;\"><ul><li style=\"position: static;\">ul &gt; "
                    "li</li></ul></ul><br style=\"clear: both\">\r\n"},
        {"h1 + p",
         "<h1 style=\"position: static;\"></h1><p style=\"position: static;\">h1 + p</p><br "
         "style=\"clear: both\">\r\n"},
        {"th.x", "<table><tr><th style=\"position: static;\" class=\"x\">th.x</th></tr></table><br "
                 "style=\"clear: both\">\r\n"},
        {"input[type=\"text\"]",
         "<input value=\"input[type=&quot;text&quot;]\" style=\"position: static;\"><br "
         "style=\"clear: both\">\r\n"},
        {"body", "<br style=\"clear: both\">\r\n"},
        {"hr.rule",
         "<hr style=\"position: static;\" class=\"rule\"><br style=\"clear: both\">\r\n"},
    };
    for (const auto &c : cases) {
        const QString selector = QString::fromUtf8(c.selector);
        language::TCSSSelectorParts parts;
        language::ParseCssSelector(selector, parts);
        EXPECT_EQ(BuildSelectorMarkup(selector, parts, 0), QString::fromUtf8(c.markup))
            << c.selector;
    }
}

// A 26 KB sheet whose one selector has thirteen thousand parts (text a user
// may paste): its sample is built in one pass, nested as deep as the
// selector is long, where one call per part overflowed the stack.
TEST(PreviewPages, ASelectorOfThirteenThousandPartsBuildsItsSample)
{
    QString selector;
    // Every third part is "p+" and the others are "a ". The index runs from 0 to 12999 and leaves
    // remainder 2 for 2, 5, up to 12998, which makes 4333 p parts and 13000 - 4333 = 8667 a parts.
    for (int i = 0; i < 13000; ++i)
        selector += i % 3 == 2 ? QStringLiteral("p+") : QStringLiteral("a ");
    selector += QStringLiteral("b");
    // Keeps what follows the opening body tag. The style block repeats the selector, and that copy
    // must not be counted as a caption below.
    const QString page = BuildCssPreviewPage(selector + QStringLiteral(" { color: red }"))
                             .section(QStringLiteral("<body>"), 1);
    // Counting with the style attribute leaves out the rule's anchor, which has a name attribute
    // instead. Its closing tag looks the same as the others, hence the extra one in the next
    // check.
    EXPECT_EQ(page.count(QStringLiteral("<a style=")), 8667);
    EXPECT_EQ(page.count(QStringLiteral("</a>")), 8667 + 1); // and the rule's anchor
    EXPECT_EQ(page.count(QStringLiteral("<p style=")), 4333);
    // One caption, on the last element.
    EXPECT_EQ(page.count(selector.toHtmlEscaped()), 1);
    EXPECT_TRUE(page.contains(QStringLiteral("<b style=\"position: static;\">") +
                              selector.toHtmlEscaped() + QStringLiteral("</b>")));
}

TEST(PreviewPages, ChosenPageGetsTheStyleSheetInPlaceOfItsLink)
{
    // The relative address css/site.css, taken from /site/index.html, gives /site/css/site.css,
    // the path passed as the sheet's own. That match is what marks this link as the one to remove.
    const QString page = QStringLiteral("<html><head><title>T</title>\r\n"
                                        "<link rel=\"stylesheet\" href=\"css/site.css\">\r\n"
                                        "</HEAD><body>x</body></html>");
    const QString out = InjectStyleIntoPage(page, QStringLiteral("/site/index.html"),
                                            QStringLiteral("/site/css/site.css"),
                                            QStringLiteral("p { color: red; }\r\n"), nullptr);
    // The link vanishes but the line ends on both sides of it stay, which gives the two CR LF
    // pairs. The style block goes directly before the end of the head, found here although it is
    // in capitals. The sheet's own final line end is kept, and the block adds another before
    // closing.
    EXPECT_EQ(out, QStringLiteral("<html><head><title>T</title>\r\n\r\n"
                                  "<style type=\"text/css\"><!--\r\np { color: red; }\r\n\r\n"
                                  "--></style></HEAD><body>x</body></html>"));

    // Without the link and without a head end the page stays as it is.
    const QString bare = QStringLiteral("<p>no head</p>");
    EXPECT_EQ(InjectStyleIntoPage(bare, QStringLiteral("/site/a.html"),
                                  QStringLiteral("/site/b.css"), QStringLiteral("p{}"), nullptr),
              bare);
}

TEST(PreviewPages, StyleBlockKeepsCharactersThePageEncodingCannotHold)
{
    // A page in Windows-1252 holds é but not → or 😀: those become CSS escapes.
    const foundation::TEncoding *cp1252 = foundation::TEncoding::GetEncoding(1252);
    const QString block = StyleBlock(QStringLiteral("a::after { content: \"é → 😀\"; }"), cp1252);
    // The space after the hex digits ends a CSS escape and is not shown. The arrow therefore has
    // two spaces after it, the terminator and the one from the text. The emoji takes two UTF-16
    // units in a QString, yet it must become the single escape 1f600, not one for each half.
    EXPECT_TRUE(block.contains(QStringLiteral("content: \"é \\2192  \\1f600 \";")))
        << block.toStdString();
    // Neither the sheet nor the block around it contains a question mark, so one in the bytes
    // could only have replaced a character the encoding lacks.
    EXPECT_FALSE(cp1252->GetBytes(block).contains('?'));
    // UTF-8 pages take the text as it is.
    EXPECT_TRUE(StyleBlock(QStringLiteral("x{content:\"→\"}"), foundation::NoBOMUtf8Encoding())
                    .contains(QStringLiteral("\"→\"")));
}

TEST(PreviewPages, MarkdownPageGolden)
{
    QString rest;
    int count = 0;
    StripFrontMatter(readFixture(QStringLiteral("notes.md")), rest, count);
    EXPECT_EQ(count, 4);
    TCommonMarkProcessorLineNumbers processor;
    // Fixed colours keep the golden page independent of whatever colours the program is set to.
    TMarkdownPageColors colors;
    colors.Background = QStringLiteral("#1e1e1e");
    colors.Text = QStringLiteral("#d4d4d4");
    // The same colour as Text in decimal, since d4 is 13 * 16 + 4 = 212. The two are separate
    // fields, so change them together.
    colors.TextRgb = QStringLiteral("212,212,212");
    colors.Link = QStringLiteral("#4db8ff");
    colors.Highlight = QStringLiteral("#2d2d2d");
    // This page is compared without going through portable(), so nothing in it may depend on the
    // program folder.
    expectGolden(QStringLiteral("notes.html"), BuildMarkdownPage(processor.process(rest), colors));
}

TEST(PreviewPages, MarkdownSourceLinesOnParagraphsHeadingsQuotesAndItems)
{
    TCommonMarkProcessorLineNumbers processor;
    const QString html = processor.process(QStringLiteral(
        "# Title\r\n\r\nText\r\nmore\r\n\r\nUnder\r\n---\r\n\r\n> quoted\r\n\r\n- a\r\n- b\r\n"));
    EXPECT_EQ(html, QStringLiteral("<h1 data-source-line=\"1\">Title</h1>\n"
                                   "<p data-source-line=\"3\">Text\nmore</p>\n"
                                   "<h2 data-source-line=\"6\">Under</h2>\n"
                                   "<blockquote data-source-line=\"9\">\n"
                                   "<p data-source-line=\"9\">quoted</p>\n"
                                   "</blockquote>\n"
                                   "<ul>\n<li data-source-line=\"11\">a</li>\n"
                                   "<li data-source-line=\"12\">b</li>\n</ul>\n"));
    // The switch is changed on a processor that has already rendered a text, so it must take
    // effect at the next call to process.
    processor.FIncludeLineNumbers = false;
    EXPECT_EQ(processor.process(QStringLiteral("# T\n")), QStringLiteral("<h1>T</h1>\n"));
}

TEST(PreviewPages, MarkdownRawHtmlAndScriptLinksOnlyWhenAllowed)
{
    const QString source = QStringLiteral("<script>alert(1)</script>\n\n"
                                          "x <img src=x onerror=alert(2)> [a](javascript:alert(3)) "
                                          "[b](JavaScript:alert(4)) [c](data:text/html,x) "
                                          "![d](data:image/png;base64,AA==)\n");
    TCommonMarkProcessorLineNumbers processor;
    // AllowUnsafe has not been touched yet, so this also pins down its default.
    const QString safe = processor.process(source);
    EXPECT_FALSE(safe.contains(QStringLiteral("<script")));
    EXPECT_FALSE(safe.contains(QStringLiteral("onerror")));
    // The word stands in four places of the source: the script block, the onerror attribute and
    // two links, one with its scheme in mixed case. None may survive, not even as plain text.
    EXPECT_FALSE(safe.contains(QStringLiteral("alert")));
    // One remark stands for the script block and one for the img tag inside the paragraph.
    EXPECT_EQ(safe.count(QStringLiteral("<!-- raw HTML omitted -->")), 2);
    // The three links keep their element but lose the address: both spellings of javascript and
    // the data address with HTML. The PNG picture's data address is let through, as the next check
    // shows.
    EXPECT_EQ(safe.count(QStringLiteral("<a href=\"\">")), 3);
    EXPECT_TRUE(safe.contains(QStringLiteral("src=\"data:image/png;base64,AA==\"")));

    processor.AllowUnsafe = true;
    const QString raw = processor.process(source);
    EXPECT_TRUE(raw.contains(QStringLiteral("<script>alert(1)</script>")));
    EXPECT_TRUE(raw.contains(QStringLiteral("<img src=x onerror=alert(2)>")));
    EXPECT_TRUE(raw.contains(QStringLiteral("href=\"javascript:alert(3)\"")));
}

TEST(PreviewPages, FrontMatter)
{
    const struct {
        const char *text;
        const char *rest;
        // The number of line ends removed, including those of blank lines after the closing fence.
        // The first row loses three lines and a blank one, which gives 4. A text ending right at
        // its closing fence counts 2, because that last line has no line end.
        int count;
    } cases[] = {
        {"---\ntitle: x\n---\n\n# H\n", "# H\n", 4},
        {"---", "---", 0},
        {"---\r\ntitle\r\n...\r\nrest", "rest", 3},
        {"---\ntitle\n", "---\ntitle\n", 0},             // never closed
        {"----\ntitle\n---\n", "----\ntitle\n---\n", 0}, // not an opening fence
        {"---\n---\nbody", "body", 2},
        {"---\nt\n---x\n---\nbody", "body", 4}, // "---x" is no fence
        {"---\nt\n---", "", 2},                 // closed at the end of the text
        {"---\n\n\nt\n---\n", "", 5},
        {"# No front matter\n---\n", "# No front matter\n---\n", 0},
    };
    for (const auto &c : cases) {
        QString rest;
        // Starts at a value no row expects, so a call that leaves the count unset when there is no
        // front matter fails instead of passing as 0.
        int count = -1;
        StripFrontMatter(QString::fromUtf8(c.text), rest, count);
        EXPECT_EQ(rest, QString::fromUtf8(c.rest)) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
    }
}
