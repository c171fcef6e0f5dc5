// Caret and preview in step, without a browser: which element the caret is
// in and the script that marks it, where a click in the page puts the caret,
// the Markdown line mapping and the style-sheet rule at the caret.

#include "documents/preview/previewsync.h"
#include "documents/window/childdoc.h"

#include <gtest/gtest.h>

using namespace documents;

namespace {

// The counts in the tests rest on this markup: two lower-case p tags around one upper-case P, two
// li, and a b inside the last paragraph. Each \r\n is two characters, so <body> starts at offset
// 8. An element added in the middle shifts the expected counts after it.
const QString kPage = QStringLiteral("<html>\r\n<body>\r\n"
                                     "<p>one</p>\r\n"
                                     "<P>two</P>\r\n"
                                     "<ul><li>a</li><li class=\"x\">b</li></ul>\r\n"
                                     "<p>three <b>bold</b> text</p>\r\n"
                                     "</body>\r\n</html>\r\n");

// Gives the first match at or after From, or -1 when the text is absent, so a needle has to be
// unique or be reached through From.
int offsetOf(const QString &Needle, int From = 0)
{
    return int(kPage.indexOf(Needle, From));
}

} // namespace

TEST(PreviewSync, AppliesInTheSplitViewsOfHtmlSvgAndMarkdown)
{
    // Sync needs all three at once: the flag on, view 2 or 3, and a document type of HTML, SVG or
    // Markdown. Each refusal below breaks just one of these, so a failure points to the condition
    // that changed.
    EXPECT_TRUE(IsSyncApplicableFor(true, 2, dtHTML));
    EXPECT_TRUE(IsSyncApplicableFor(true, 3, dtSVG));
    EXPECT_TRUE(IsSyncApplicableFor(true, 3, dtMarkdown));
    EXPECT_FALSE(IsSyncApplicableFor(false, 2, dtHTML));
    EXPECT_FALSE(IsSyncApplicableFor(true, 1, dtHTML));
    EXPECT_FALSE(IsSyncApplicableFor(true, 0, dtHTML));
    EXPECT_FALSE(IsSyncApplicableFor(true, 2, dtCSS));
    EXPECT_FALSE(IsSyncApplicableFor(true, 2, dtPHP));
}

TEST(PreviewSync, TheCaretNamesTheLastStartTagBeforeIt)
{
    // Count is the 1-based place of the tag among start tags of the same name up to the caret. The
    // name comes back as the source spells it while the counting ignores case, which is why "two"
    // gives "P" with 2 and "three" gives "p" with 3.
    const struct {
        const char *Case;
        int Offset;
        bool Found;
        const char *Tag;
        int Count;
    } cases[] = {
        {"before every tag", 0, false, "", 0},
        {"on html's name", 1, true, "html", 1},
        {"in the first paragraph", offsetOf("one"), true, "p", 1},
        // Letter case does not make another element.
        {"in the upper-case paragraph", offsetOf("two"), true, "P", 2},
        {"in the second list item", offsetOf(">b<") + 1, true, "li", 2},
        {"in the third paragraph", offsetOf("three"), true, "p", 3},
        {"after the bold inside it", offsetOf(" text"), true, "b", 1},
    };
    for (const auto &c : cases) {
        QString tag;
        // Starts at a value no case expects, so a call that leaves the count unset fails even
        // where 0 is the answer.
        int count = -1;
        EXPECT_EQ(ElementAtCaret(kPage, c.Offset, tag, count), c.Found) << c.Case;
        EXPECT_EQ(tag, QString::fromLatin1(c.Tag)) << c.Case;
        EXPECT_EQ(count, c.Count) << c.Case;
    }
}

TEST(PreviewSync, TheMarkingScriptEndsWithTheXPathCall)
{
    QString tag;
    int count = 0;
    // Asserted rather than expected, because the tag and count found here (p, 3) feed the path and
    // the script below.
    ASSERT_TRUE(ElementAtCaret(kPage, offsetOf("three"), tag, count));
    // The parentheses matter: (//p)[3] is the third p of the whole document, while //p[3] would be
    // each p that is third within its own parent.
    EXPECT_EQ(ElementXPath(tag, count), QStringLiteral("(//p)[3]"));
    const QString script = XRayElementScript(QStringLiteral("/*xray*/"), tag, count);
    EXPECT_TRUE(script.startsWith(QStringLiteral("if (hideAll2) {hideAll2();}\r\n/*xray*/\r\n")));
    EXPECT_TRUE(script.endsWith(QStringLiteral("xRayElementByXPath(\"(//p)[3]\", 2);")))
        << script.toStdString();
    // Without an element to mark, the script ends in the plain xRayInit call. The next test
    // expects this same ending for names that cannot be used.
    EXPECT_TRUE(
        XRayInitScript(QStringLiteral("/*xray*/")).endsWith(QStringLiteral("xRayInit(2);")));
}

TEST(PreviewSync, NamesFromBrokenMarkupNeverReachTheScriptAsCode)
{
    // Each name is one the tag scanner can produce from a broken document.
    for (const char *name : {"p\");alert(1);//", "a\\", "div\u2028", "x'y", "1p", ""}) {
        // The name would land inside a double-quoted JavaScript string holding an XPath. A quote
        // ends that string early, a trailing backslash swallows its closing quote, and a name such
        // as 1p is no valid XPath name, so the marking call is left out altogether.
        const QString script = XRayElementScript(QStringLiteral("X"), QString::fromUtf8(name), 1);
        EXPECT_FALSE(script.contains(QLatin1String("alert"))) << name;
        EXPECT_FALSE(script.contains(QLatin1String("xRayElementByXPath"))) << name;
        EXPECT_TRUE(script.endsWith(QStringLiteral("xRayInit(2);"))) << name;
    }
    // Names with the marks element names may carry go through quoted.
    EXPECT_TRUE(XRayElementScript(QStringLiteral("X"), QStringLiteral("my-widget"), 2)
                    .endsWith(QStringLiteral("xRayElementByXPath(\"(//my-widget)[2]\", 2);")));
    EXPECT_TRUE(XRayElementScript(QStringLiteral("X"), QStringLiteral("svg:rect"), 1)
                    .endsWith(QStringLiteral("xRayElementByXPath(\"(//svg:rect)[1]\", 2);")));
}

TEST(PreviewSync, PageMessagesAreReadStrictly)
{
    // The prefix is matched with its case, and a second colon is required even if nothing follows
    // it. An unreadable number becomes 0 for an element, which ElementSourcePosition refuses, but
    // 1 for Markdown, which is the top line. Element tags come back in lower case and Markdown
    // messages drop theirs.
    const struct {
        const char *Text;
        TSyncMessage::TKind Kind;
        int Number;
        const char *Tag;
    } cases[] = {
        {"MZ Sync:2:li", TSyncMessage::Element, 2, "li"},
        {"MZ Sync:12:LinearGradient", TSyncMessage::Element, 12, "lineargradient"},
        {"MZ Sync:x:li", TSyncMessage::Element, 0, "li"},
        {"MZ Sync:2", TSyncMessage::None, 0, ""},
        {"MD Sync:7:p", TSyncMessage::Markdown, 7, ""},
        {"MD Sync:7:", TSyncMessage::Markdown, 7, ""},
        {"MD Sync:seven:p", TSyncMessage::Markdown, 1, ""},
        {"MD Sync:7", TSyncMessage::None, 0, ""},
        {"mz sync:2:li", TSyncMessage::None, 0, ""},
        {"console noise", TSyncMessage::None, 0, ""},
    };
    for (const auto &c : cases) {
        const TSyncMessage m = ParseSyncMessage(QString::fromLatin1(c.Text));
        EXPECT_EQ(m.Kind, c.Kind) << c.Text;
        EXPECT_EQ(m.Number, c.Number) << c.Text;
        EXPECT_EQ(m.Tag, QString::fromLatin1(c.Tag)) << c.Text;
    }
}

TEST(PreviewSync, AClickedElementPutsTheCaretAfterItsStartTag)
{
    int offset = 0;
    // This is the way back from ElementAtCaret: the same 1-based count and case-blind name lead
    // from the page to an offset in the source. For the second li that offset is just past the >
    // of its start tag, in front of the "b".
    ASSERT_TRUE(ElementSourcePosition(kPage, 2, QStringLiteral("li"), offset));
    const int secondLi = offsetOf("<li class");
    EXPECT_EQ(offset, offsetOf(">", secondLi) + 1);
    EXPECT_EQ(kPage.mid(offset, 1), QStringLiteral("b"));

    ASSERT_TRUE(ElementSourcePosition(kPage, 2, QStringLiteral("p"), offset));
    EXPECT_EQ(kPage.mid(offset, 3), QStringLiteral("two")); // <P> counts as a p
    ASSERT_TRUE(ElementSourcePosition(kPage, 1, QStringLiteral("html"), offset));
    // "<html>" is six characters long, so the caret lands on the line break after it.
    EXPECT_EQ(offset, 6);

    // Refused are a count past the last match (the page has two li), a count below 1, and a name
    // that does not occur.
    EXPECT_FALSE(ElementSourcePosition(kPage, 3, QStringLiteral("li"), offset));
    EXPECT_FALSE(ElementSourcePosition(kPage, 0, QStringLiteral("p"), offset));
    EXPECT_FALSE(ElementSourcePosition(kPage, 1, QStringLiteral("table"), offset));
    // A start tag without its ">" at the end of the text leaves the caret at its "<".
    const QString cut = QStringLiteral("<p>a</p><p class=\"x");
    // The text is 19 characters long and its second p starts at 8. The element still counts as
    // found, and the offset may not pass the end of the text.
    ASSERT_TRUE(ElementSourcePosition(cut, 2, QStringLiteral("p"), offset));
    EXPECT_LE(offset, cut.size());
}

TEST(PreviewSync, MarkdownLinesSkipTheFrontMatter)
{
    // Four lines of front matter: the rendered text's line 1 is the document's line 5.
    EXPECT_EQ(MarkdownSourceLine(1, 4), 4); // 0-based
    EXPECT_EQ(MarkdownSourceLine(3, 0), 2);
    EXPECT_EQ(MarkdownSourceLine(0, 4), -1);
    // A caret inside the front matter scrolls to the top block.
    EXPECT_EQ(MarkdownPreviewLine(2, 4), 1);
    EXPECT_EQ(MarkdownPreviewLine(4, 4), 1);
    EXPECT_EQ(MarkdownPreviewLine(9, 4), 6);
    EXPECT_EQ(MarkdownPreviewLine(9, 0), 10);
    EXPECT_TRUE(MarkdownSyncScript(QStringLiteral("X"), 6, true)
                    .endsWith(QStringLiteral("syncMarkdownToElement(6, true);")));
    EXPECT_TRUE(MarkdownSyncScript(QStringLiteral("X"), 1, false)
                    .endsWith(QStringLiteral("syncMarkdownToElement(1, false);")));
    EXPECT_TRUE(ScrollMarkdownScript(6).endsWith(QStringLiteral("})(6);}catch(x){}")));
}

TEST(PreviewSync, TheRuleAroundTheCaretIsFoundBetweenItsBraces)
{
    const QString css = QStringLiteral("body { margin: 0; }\r\n.card { padding: 1em; }\r\n"
                                       "@media print { a { color: black; } }\r\n");
    const int second = int(css.indexOf(QLatin1String("padding")));
    // Rules are numbered from 0 in source order, and -1 means the caret is outside the braces of a
    // rule, be it in a selector or just behind a closing brace.
    EXPECT_EQ(CssRuleAtCaret(css, second), 1);
    EXPECT_EQ(CssRuleAtCaret(css, int(css.indexOf(QLatin1String("margin")))), 0);
    EXPECT_EQ(CssRuleAtCaret(css, int(css.indexOf(QLatin1String(".card"))) + 2), -1); // selector
    EXPECT_EQ(CssRuleAtCaret(css, int(css.indexOf(QLatin1String("}\r\n.card"))) + 1), -1);
    // The caret is two braces deep here, in a rule inside @media, and the answer is the number
    // following body (0) and .card (1).
    EXPECT_EQ(CssRuleAtCaret(css, int(css.indexOf(QLatin1String("color")))), 2);
}

namespace {

// A reader over Text that hands out what it is asked for, as the window's reader does.
TTextPrefixReader readerOf(const QString &Text, int *Longest = nullptr)
{
    // Text is captured by reference, so the string must outlive the reader; a temporary must not
    // be passed. An edit to the string also shows through a reader made earlier.
    return [&Text, Longest](int MinChars, bool &Whole) {
        // Asking for exactly the text's length already counts as whole. Past that, left() simply
        // returns everything, so a large MinChars needs no clipping.
        Whole = MinChars >= Text.size();
        const QString part = Text.left(MinChars);
        if (Longest)
            *Longest = std::max(*Longest, int(part.size()));
        // Longest keeps the largest single read, not the sum, and it is only raised, so the caller
        // has to start it at 0.
        return part;
    };
}

// Braces that open or close nothing are spread through the sheet, in a comment, a quoted string,
// an attribute selector and an unquoted url(). Nested rules come both with and without &, and the
// last rule is never closed, so the end of the text falls inside it.
const QString kSheet = QStringLiteral("/* header { not: a rule } */\r\n"
                                      "a { color: red; }\r\n"
                                      "@media screen and (min-width: 40em) {\r\n"
                                      "  .card { margin: 0 auto; }\r\n"
                                      "  .card > p:hover { padding: 1px; }\r\n"
                                      "}\r\n"
                                      ".parent { color: blue;\r\n"
                                      "  & .child { color: green; }\r\n"
                                      "  .other { font: 12px \"A } B\"; }\r\n"
                                      "}\r\n"
                                      "[data-x=\"{\"] { top: 0; }\r\n"
                                      "b { background: url(a{b}.png); }\r\n"
                                      ".open { color: red;\r\n");

// Holds what a tag scanner can trip over when the text is cut short: a tag within a comment, a >
// within an attribute value, a bare < and a quoted <p> within a script, and an attribute longer
// than the smaller margins.
const QString kMarkup =
    QStringLiteral("<html>\r\n<body>\r\n"
                   "<!-- <p>not a tag</p> -->\r\n"
                   "<p>one</p>\r\n"
                   "<P class=\"x > y\">two</P>\r\n"
                   "<script>if (a < b) { document.write('<p>'); }</script>\r\n"
                   "<svg><path d=\"M0 0 L10 10 L20 20 L30 30 L40 40 L50 50 L60 60\"/></svg>\r\n"
                   "<ul><li>a</li><li class=\"x\">b</li></ul>\r\n"
                   "<p>three <b>bold</b> text</p>\r\n"
                   "</body>\r\n</html>\r\n");

} // namespace

// Read from the beginning only as far as needed, cut inside rules, comments, strings,
// nested rules, tags, scripts and long attributes, the caret sync answers at every place
// as the whole text does.
TEST(PreviewSync, ReadingOnlyTheBeginningAnswersAsTheWholeTextDoes)
{
    // The whole-text functions serve as the reference, so this test proves agreement and not that
    // either answer is right. Several margins move the cut to different places in the same
    // constructs.
    for (const int margin : {1, 3, 7, 40}) {
        // Sheet and markup each get a memo of their own, since both are passed as version 1 and a
        // memo tells texts apart by that number. New memos per margin keep earlier reads from
        // helping.
        TCaretSyncMemo css(margin), html(margin);
        // The end is included because a caret can stand behind the last character. Walking forward
        // with one memo also tests answers that build on earlier reads.
        for (int at = 0; at <= kSheet.size(); ++at)
            ASSERT_EQ(css.CssRule(1, at, readerOf(kSheet)), CssRuleAtCaret(kSheet, at))
                << "margin " << margin << " at " << at;
        for (int at = 0; at <= kMarkup.size(); ++at) {
            QString tag, wholeTag;
            int count = 0, wholeCount = 0;
            const bool found = html.Element(1, at, readerOf(kMarkup), tag, count);
            ASSERT_EQ(found, ElementAtCaret(kMarkup, at, wholeTag, wholeCount)) << at;
            ASSERT_EQ(tag, wholeTag) << "margin " << margin << " at " << at;
            ASSERT_EQ(count, wholeCount) << "margin " << margin << " at " << at;
        }
    }
}

// Near the top of a big sheet the sync reads a little; caret moves in an unchanged text
// read nothing again, and an edit (a new version) is read anew.
TEST(PreviewSync, TheCaretSyncReadsLittleAndOncePerVersion)
{
    QString sheet;
    for (int i = 0; i < 20000; ++i)
        sheet += QStringLiteral(".r%1 { color: red; }\r\n").arg(i);
    int longest = 0;
    TCaretSyncMemo memo(1024);
    // The search starts at 10 to pass the "color" of the first rule at offset 6; it finds the one
    // of .r1 at 27, hence rule 1.
    const int second = int(sheet.indexOf(QLatin1String("color"), 10));
    EXPECT_EQ(memo.CssRule(1, second, readerOf(sheet, &longest)), 1);
    // The sheet has 488,890 characters, so the longest read must stay below 9,777.
    EXPECT_LT(longest, sheet.size() / 50);
    const qint64 read = memo.CharsRead();
    // These carets lie before, inside and between rules, and 2999 is far beyond the first caret at
    // 27. The first read must therefore have reached far enough to answer there as well.
    for (const int at : {0, 5, 11, 25, 2999})
        EXPECT_EQ(memo.CssRule(1, at, readerOf(sheet)), CssRuleAtCaret(sheet, at)) << at;
    EXPECT_EQ(memo.CharsRead(), read) << "moves in an unchanged text read it again";

    sheet.insert(0, QStringLiteral("x { }\r\n"));
    // The inserted rule is 7 characters long, so the same declaration now sits at second + 7 and
    // its rule moves from 1 to 2. The new version number is what tells the memo that its earlier
    // reading no longer holds.
    EXPECT_EQ(memo.CssRule(2, second + 7, readerOf(sheet)), 2);
    EXPECT_GT(memo.CharsRead(), read);
}
