// The language, word and tokens at the caret, and the tag commands.

#include "CaretFixture.h"

#include "documents/codedata/codedata.h"
#include "documents/codedata/tagcommands.h"
#include "editor/EasyEditor.h"

using documents::TLanguageType;
using L = documents::TLanguageType;

namespace {

// One row of the caret table. The marker is taken out before the document gets the text, and an
// empty Word means that no word is expected there.
struct TCaretCase {
    const char *Name; // the file name gives the type
    const char *Text; // "|" marks the caret
    TLanguageType Language;
    const char *Word;
};

// CaretFixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CodeDataTest : public CaretFixture, public ::testing::WithParamInterface<TCaretCase> {};

} // namespace

TEST_P(CodeDataTest, LanguageAndWordAtTheCaret)
{
    const TCaretCase &c = GetParam();
    documents::TChildForm *f = at(c.Name, QString::fromUtf8(c.Text));
    // The word starts out filled so that the rows expecting an empty one fail if GetCodeData
    // leaves its argument untouched.
    QString word = "stale";
    EXPECT_EQ(f->GetCodeData(word, false), c.Language) << c.Text;
    EXPECT_EQ(word, QString::fromUtf8(c.Word)) << c.Text;
    EXPECT_TRUE(f->CodeData().Cache().Valid);
}

// In the first row the marker is at index 12, so the caret lands at column 12, inside the tag that
// starts at column 7. A row must not contain "[", because at() would take it for the start of a
// selection and leave the "|" in the text.
INSTANTIATE_TEST_SUITE_P(
    Table, CodeDataTest,
    ::testing::Values(
        // Markup: the word is the name of the tag that holds the caret.
        TCaretCase{"a.html", "<p>one <a hr|ef=\"x\">two</a></p>", L::ltHtml, "a"},
        TCaretCase{"a.html", "<p>one <a href=\"x|\">two</a></p>", L::ltHtml, "a"},
        TCaretCase{"a.html", "<p>te|xt</p>", L::ltHtml, ""},
        TCaretCase{"a.html", "<p>text</p>|", L::ltHtml, ""},
        TCaretCase{"a.html", "<!-- <b |x> -->", L::ltHtml, ""},
        // Style blocks: the body of the element is style-sheet code, its tag markup.
        TCaretCase{"a.html", "<style>\n|body { color: red }\n</style>", L::ltCss, ""},
        TCaretCase{"a.html", "<style>|</style>", L::ltCss, ""},
        TCaretCase{"a.html", "<sty|le media=\"all\">p{}</style>", L::ltHtml, "style"},
        TCaretCase{"a.html", "<style>p { background-co|lor: red }</style>", L::ltCss,
                   "background-color"},
        TCaretCase{"a.html", "<style>p { color: red }</style>\n<p>|</p>", L::ltHtml, ""},
        // Scripts.
        TCaretCase{"a.html", "<script>\nvar a = 1;|\n</script>", L::ltJavaScript, ""},
        TCaretCase{"a.html", "<script>var a = '<b>|';</script>", L::ltJavaScript, ""},
        TCaretCase{"a.html", "<script>x()</script><b|>", L::ltHtml, "b"},
        TCaretCase{"a.js", "function f() { re|turn 1; }", L::ltJavaScript, ""},
        // Server code; right after "?>" the markup goes on.
        TCaretCase{"a.php", "<p><?php echo $na|me; ?></p>", L::ltPhp, ""},
        TCaretCase{"a.php", "<p><?php str_rep|lace('a', 'b', $c); ?></p>", L::ltPhp, "str_replace"},
        TCaretCase{"a.php", "<p><?php echo 1; ?>|text</p>", L::ltHtml, ""},
        TCaretCase{"a.php", "<p class=\"<?php echo $c ?>\" |id=\"x\">", L::ltHtml, "p"},
        // Style sheets: properties keep their hyphens; values have no word.
        TCaretCase{"a.css", "p { background-col|or: red; }", L::ltCss, "background-color"},
        // The token before the caret decides: here the brace.
        TCaretCase{"a.css", "p { |margin-top: 0 }", L::ltCss, ""},
        TCaretCase{"a.css", "p { margin-top|: 0 }", L::ltCss, "margin-top"},
        TCaretCase{"a.css", "p { color: r|ed; }", L::ltCss, ""},
        TCaretCase{"a.css", "p { width: calc|(1px + 2px) }", L::ltCss, "calc"},
        TCaretCase{"a.less", "@w: 1px;\np { wid|th: @w }", L::ltCss, "width"},
        TCaretCase{"a.xml", "<root><it|em/></root>", L::ltXml, ""},
        TCaretCase{"a.txt", "plain |text", L::ltNone, ""},
        TCaretCase{"a.md", "# Title |here", L::ltNone, ""}));

TEST_F(CaretFixture, TokensAroundTheCaretAndTheCache)
{
    documents::TChildForm *f = at("a.html", "<a href=\"x\">|text</a>");
    QString word;
    f->GetCodeData(word, false);
    const documents::TCodeStatusData &c = f->CodeData().Cache();
    // The caret is at column 12, right behind the ">", so the token before it belongs to the tag
    // and the one after it to plain text.
    EXPECT_EQ(c.TokenPrev, "ttag");
    EXPECT_EQ(c.TokenNext, "tnone");

    // The tag and rule found for the caret stay with it.
    f = at("b.html", "<img src=\"a.png\" al|t=\"\">");
    f->GetCodeData(word, false);
    // Positions in the cache count from 1: the "<" is the first character of the text.
    EXPECT_EQ(f->CodeData().Cache().HtmlTagData.TagStart, 1);
    EXPECT_EQ(language::GetTagParamValue(f->CodeData().Cache().HtmlTagData, "src"), "a.png");

    f = at("c.css", "a {}\np { color: red; mar|gin: 0 }");
    f->GetCodeData(word, false);
    // This is the brace of the second rule. The first line takes 4 characters and its break counts
    // as 2, so the second starts at offset 6 and the brace is at offset 8, which is 9 counted from
    // 1.
    EXPECT_EQ(f->CodeData().Cache().CssData.StyleStart, 9);
    // One string for each declaration of the rule, here color and margin.
    EXPECT_EQ(f->CodeData().CacheStrings().size(), 2);

    // A caret move is noticed without being told; an edit through the window.
    caret(f, 0, 0);
    // Nothing resets the cache between the two calls, so the result for "margin" would come back
    // here if the caret position were not compared.
    EXPECT_EQ(f->GetCodeData(word, false), L::ltCss);
    EXPECT_EQ(word, "");
    f->Editor->SetCurrentPosition(QPoint(4, 1));
    // The insertion at column 4 turns "color" into "background-color". Column 8 is then inside the
    // new part, and the word has to cover both the typed and the old text.
    f->Editor->SetSelText("background-");
    f->Editor->SetCurrentPosition(QPoint(8, 1));
    f->GetCodeData(word, false);
    EXPECT_EQ(word, "background-color");
}

TEST_F(CaretFixture, OffsetsAgreeWithTheEditorInDocumentsWithLineFeeds)
{
    // The editor counts two characters per line break whatever the file uses.
    const QString path = this->path("lf.html");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<ul>\n<li>one</li>\n<li class=\"x\">two</li>\n</ul>\n");
    file.close();
    ASSERT_TRUE(documents::OpenFile(path, false));
    documents::TChildForm *f = documents::FindDocumentByFileName(path);
    ASSERT_NE(f, nullptr);
    // The file is opened directly and not through openShown, so size and activation are given
    // here.
    f->resize(600, 400);
    f->FormActivate();
    // The two lines above hold 4 and 12 characters, so this line starts at offset 20 with
    // two-character breaks but at 18 in the file. Mixing the two counts would shift the tag and
    // the selections below by two.
    caret(f, 6, 2);
    QString word;
    EXPECT_EQ(f->GetCodeData(word, false), L::ltHtml);
    EXPECT_EQ(word, "li");
    EXPECT_EQ(language::GetTagParamValue(f->CodeData().Cache().HtmlTagData, "class"), "x");
    ASSERT_TRUE(documents::SelectTag(*f->Editor));
    EXPECT_EQ(f->Editor->GetSelText(), "<li class=\"x\">");
    // The start tag is 14 characters long, so this caret is right behind its ">" and still finds
    // the element.
    caret(f, 14, 2);
    ASSERT_TRUE(documents::SelectTextBetweenTags(*f->Editor));
    EXPECT_EQ(f->Editor->GetSelText(), "two");
}

// ---------------------------------------------------------------------------
// Tag commands

namespace {

// Both strings use the same markers: Before is read by at() and After is compared with what
// marked() writes. Equal strings mean that the command must leave text and caret alone.
struct TTagCase {
    const char *Before;
    const char *After; // "[...]" selected, "|" the caret when nothing is
};

// Each command has a class of its own because a table is instantiated per suite, and one shared
// class would run each table through each command.
class SelectTagTest : public CaretFixture, public ::testing::WithParamInterface<TTagCase> {};
class DelTagTest : public CaretFixture, public ::testing::WithParamInterface<TTagCase> {};
class ElementTest : public CaretFixture, public ::testing::WithParamInterface<TTagCase> {};
class WholeElementTest : public CaretFixture, public ::testing::WithParamInterface<TTagCase> {};

} // namespace

TEST_P(SelectTagTest, Cases)
{
    documents::TChildForm *f = at("a.html", QString::fromUtf8(GetParam().Before));
    // The return value is not looked at; in rows without a tag the unchanged caret shows that
    // nothing was selected.
    documents::SelectTag(*f->Editor);
    EXPECT_EQ(marked(f), QString::fromUtf8(GetParam().After));
}

// A caret that only touches the "<" is outside the tag, which is why "z|</b>" and "|<b>" come back
// as they were. The row with line breaks checks a selection that spans three lines.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectTagTest,
    ::testing::Values(TTagCase{"<p>x<a h|ref=\"y\">z</a>", "<p>x[<a href=\"y\">]z</a>"},
                      // Right after the ">" of a start tag: that tag.
                      TTagCase{"<p>x<b>|z</b>", "<p>x[<b>]z</b>"},
                      TTagCase{"<p>x<b>z|</b>", "<p>x<b>z|</b>"},
                      TTagCase{"<b>t|ext</b>", "<b>t|ext</b>"},
                      TTagCase{"<div\n  class=\"a\"\n  i|d=\"b\">",
                               "[<div\n  class=\"a\"\n  id=\"b\">]"},
                      TTagCase{"no tags |here", "no tags |here"}, TTagCase{"|<b>", "|<b>"}));

TEST_P(DelTagTest, Cases)
{
    documents::TChildForm *f = at("a.html", QString::fromUtf8(GetParam().Before));
    // Only the tag at the caret goes, its partner stays. In the first row the 13 characters from
    // column 4 are removed and the caret is left at column 4, where the tag began.
    documents::DelTag(*f->Editor);
    EXPECT_EQ(marked(f), QString::fromUtf8(GetParam().After));
}

INSTANTIATE_TEST_SUITE_P(Table, DelTagTest,
                         ::testing::Values(TTagCase{"<p>x<b cl|ass=\"a\">z</b>", "<p>x|z</b>"},
                                           TTagCase{"<p>x</b|>z", "<p>x|z"},
                                           // Outside any tag an existing selection goes.
                                           TTagCase{"<b>o[ne tw]o</b>", "<b>o|o</b>"},
                                           TTagCase{"<b>on|e</b>", "<b>on|e</b>"}));

TEST_P(ElementTest, SelectsTheContent)
{
    documents::TChildForm *f = at("a.html", QString::fromUtf8(GetParam().Before));
    documents::SelectTextBetweenTags(*f->Editor);
    EXPECT_EQ(marked(f), QString::fromUtf8(GetParam().After));
}

// The caret may be in either tag of the pair. From the outer closing tag the search has to pass
// over the nested div pair to reach the right start tag, and the selection leaves out both tags
// but keeps the line breaks between them.
INSTANTIATE_TEST_SUITE_P(
    Table, ElementTest,
    ::testing::Values(TTagCase{"<ul><l|i>one</li><li>two</li></ul>",
                               "<ul><li>[one]</li><li>two</li></ul>"},
                      TTagCase{"<DIV>a<div>b</div>c</DIV|>", "<DIV>[a<div>b</div>c]</DIV>"},
                      TTagCase{"<p>\n  <b>x</b>\n</p>|", "<p>[\n  <b>x</b>\n]</p>"},
                      TTagCase{"text |only", "text |only"}));

TEST_P(WholeElementTest, SelectsTheElement)
{
    documents::TChildForm *f = at("a.html", QString::fromUtf8(GetParam().Before));
    // Unlike SelectTextBetweenTags, this takes the two tags into the selection. In the second row
    // the caret is in the outer closing tag, so the inner pair must not end the search.
    documents::FindClosingTag(*f->Editor);
    EXPECT_EQ(marked(f), QString::fromUtf8(GetParam().After));
}

INSTANTIATE_TEST_SUITE_P(Table, WholeElementTest,
                         ::testing::Values(TTagCase{"<ul><li|>one</li><li>two</li></ul>",
                                                    "<ul>[<li>one</li>]<li>two</li></ul>"},
                                           TTagCase{"<div><div>in</div></div|>",
                                                    "[<div><div>in</div></div>]"}));

TEST_F(CaretFixture, UpperTagsChangesMarkupDocumentsOnly)
{
    documents::TChildForm *f = at("a.html", "[<a href=\"x\">Text</a>]");
    // With the last argument false, tag and attribute names are both raised; with true, as in the
    // second document, only tag names are. Attribute values and the text between the tags keep
    // their case either way.
    documents::UpperTags(*f->Editor, f->DocType, true, false);
    EXPECT_EQ(text(f), "<A HREF=\"x\">Text</A>");
    // A single undo has to bring back the whole change, although several names were altered.
    f->Editor->Undo();
    EXPECT_EQ(text(f), "<a href=\"x\">Text</a>");

    f = at("b.html", "[<a href=\"x\">Text</a>]");
    documents::UpperTags(*f->Editor, f->DocType, true, true);
    EXPECT_EQ(text(f), "<A href=\"x\">Text</A>");

    // The "<c>" looks like a tag, but the document type is a style sheet, so the text must stay as
    // it is.
    f = at("c.css", "[a { b: <c> }]");
    documents::UpperTags(*f->Editor, f->DocType, true, false);
    EXPECT_EQ(text(f), "a { b: <c> }");
}

// ---------------------------------------------------------------------------
// Big documents

// After a key deep in a big style sheet and a big page, everything the caret cache and the
// command states ask for comes from the text around the caret, read through the line
// store; the whole text is never copied, and what is found stands at its place in the
// whole text.
TEST_F(CaretFixture, BigDocumentsAreReadNearTheCaretOnly)
{
    QString sheet;
    for (int i = 0; i < 60000; ++i)
        sheet += QStringLiteral(".r%1 {\n  color: red;\n  margin: 0 %1px;\n}\n").arg(i);
    documents::TChildForm *f = window("big.css", sheet);
    const editor::TEasyStrings &lines = *f->Editor->Lines();
    ASSERT_EQ(lines.Count(), 240000);
    // The counter is read once the window exists, so whole-text reads made while it was opened do
    // not count against the caret work.
    const qint64 reads = lines.WholeTextReads();
    const int rule = 4 * 50000;
    caret(f, 7, rule);
    // The selector ".r50000" ends at column 7; the added letter moves the brace from column 8 to
    // 9, the column expected below.
    f->Editor->SetSelText(QStringLiteral("x"));
    caret(f, 4, rule + 2);
    QString word;
    EXPECT_EQ(f->GetCodeData(word, false), L::ltCss);
    EXPECT_EQ(word, "margin");
    // The command states are asked for before the counter is compared, so their reads are checked
    // as well.
    f->CommandStates(true);
    const documents::TCodeStatusData &c = f->CodeData().Cache();
    // TextPointToPos counts from 0 and StyleStart from 1, hence the added one.
    EXPECT_EQ(c.CssData.StyleStart, f->Editor->TextPointToPos(QPoint(9, rule)) + 1);
    EXPECT_TRUE(f->CodeData().CacheStrings().contains("margin=0 50000px"))
        << f->CodeData().CacheStrings().join('|').toStdString();
    EXPECT_EQ(lines.WholeTextReads(), reads);
    // The limit depends on the constant alone and not on the size of the document.
    EXPECT_LE(f->CodeData().Near().Text.size(), 2 * documents::kNearCodeChars + 2);

    QString page = QStringLiteral("<html><body>\n");
    for (int i = 0; i < 40000; ++i)
        page += QStringLiteral("<p class=\"c%1\">paragraph %1</p>\n").arg(i);
    page += QStringLiteral("</body></html>\n");
    f = window("big.html", page);
    const editor::TEasyStrings &pageLines = *f->Editor->Lines();
    const qint64 pageReads = pageLines.WholeTextReads();
    caret(f, 2, 30001);
    // The second blank after "<p" is an edit that leaves the tag valid; column 6 is then inside
    // the name "class".
    f->Editor->SetSelText(QStringLiteral(" "));
    caret(f, 6, 30001);
    EXPECT_EQ(f->GetCodeData(word, false), L::ltHtml);
    EXPECT_EQ(word, "p");
    f->CommandStates(true);
    const documents::TCodeStatusData &t = f->CodeData().Cache();
    EXPECT_EQ(t.HtmlTagData.TagStart, f->Editor->TextPointToPos(QPoint(0, 30001)) + 1);
    EXPECT_EQ(language::GetTagParamValue(t.HtmlTagData, "class"), "c30000");
    EXPECT_EQ(pageLines.WholeTextReads(), pageReads);
}
