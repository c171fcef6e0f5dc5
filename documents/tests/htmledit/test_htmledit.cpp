// The HTML editing procedures on the active document.

#include "../codedata/CaretFixture.h"

#include "documents/htmledit/mz_htmledit.h"
#include "foundation/constants.h"

using namespace documents;

namespace {

// Before and After mark the caret with "|" and a selection with "[...]", so one string states both
// the text and what is selected in it.
struct TAttrCase {
    const char *Before;
    const char *Name;
    // An empty value removes the attribute unless Force is set.
    const char *Value;
    bool Force;
    // With Rename, Name is left empty and Value becomes the new name of the tag: "<b" with
    // "strong" turns into "<strong", and the attributes stay.
    bool Rename;
    // True also when there was nothing to remove, as with the absent "title". In this table it is
    // false just for the caret outside a tag, where text and caret stay as they were.
    bool Result;
    const char *After;
};

// CaretFixture is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second ::testing::Test base.
class SetTagAttributeTest : public CaretFixture, public ::testing::WithParamInterface<TAttrCase> {};

} // namespace

TEST_P(SetTagAttributeTest, Cases)
{
    const TAttrCase &c = GetParam();
    TChildForm *f = at("a.html", QString::fromUtf8(c.Before));
    EXPECT_EQ(SetTagAttribute(c.Name, c.Value, c.Force, c.Rename), c.Result);
    EXPECT_EQ(marked(f), QString::fromUtf8(c.After));
}

// A new attribute goes behind the last one wherever the caret is in the tag, and its value is left
// selected. An existing one is rewritten in its place with double quotes, so href='x' becomes
// href="z" even with the caret at id. Blanks before the tag's end are kept: in the div row the two
// before ">" and the one that separates the attribute make three.
INSTANTIATE_TEST_SUITE_P(
    Table, SetTagAttributeTest,
    ::testing::Values(
        TAttrCase{"<a |href=\"x\">t</a>", "class", "c", false, false, true,
                  "<a href=\"x\" class=\"[c]\">t</a>"},
        TAttrCase{"<a hr|ef=\"x\">t</a>", "href", "y.html", false, false, true,
                  "<a href=\"[y.html]\">t</a>"},
        TAttrCase{"<a href='x' |id=a>t</a>", "href", "z", false, false, true,
                  "<a href=\"[z]\" id=a>t</a>"},
        // Removal takes the blanks before the name with it.
        TAttrCase{"<a class=\"c\" hr|ef=\"x\" id=\"i\">", "href", "", false, false, true,
                  "<a class=\"c\"| id=\"i\">"},
        TAttrCase{"<a |class=\"c\">", "title", "", false, false, true, "<a |class=\"c\">"},
        // Forced empty values are written.
        TAttrCase{"<img |src=\"a.png\">", "alt", "", true, false, true,
                  "<img src=\"a.png\" alt=\"|\">"},
        // A self-closing tag keeps its ending.
        TAttrCase{"<img src=\"a\" |/>", "alt", "b", false, false, true,
                  "<img src=\"a\" alt=\"[b]\" />"},
        TAttrCase{"<br|/>", "class", "x", false, false, true, "<br class=\"[x]\"/>"},
        TAttrCase{"<b| class=\"x\">t</b>", "", "strong", false, true, true,
                  "<[strong] class=\"x\">t</b>"},
        TAttrCase{"<div\n  id=\"a\"\n  |>", "class", "b", false, false, true,
                  "<div\n  id=\"a\"\n   class=\"[b]\">"},
        TAttrCase{"<p>te|xt</p>", "class", "c", false, false, false, "<p>te|xt</p>"}));

TEST_F(CaretFixture, AttributeNamesFollowTheTagCaseSettings)
{
    foundation::THTMLOptions &o = foundation::Options.HTML;
    // UpperCaseTags alone raises tag and attribute names alike; with UpperCaseTagNames set as
    // well, attribute names stay in lower case. Attributes already in the document, such as href
    // here, are not touched by an insertion.
    o.UpperCaseTags = true;
    o.UpperCaseTagNames = false;
    at("a.html", "<a |href=\"x\">");
    SetTagAttribute("class", "c", false, false);
    EXPECT_EQ(marked(activeForm()), "<a href=\"x\" CLASS=\"[c]\">");
    EXPECT_EQ(ConvertTagCase("<a href=\"x\">"), "<A HREF=\"x\">");

    o.UpperCaseTagNames = true;
    at("b.html", "<a |href=\"x\">");
    SetTagAttribute("class", "c", false, false);
    EXPECT_EQ(marked(activeForm()), "<a href=\"x\" class=\"[c]\">");
    // The value "c" is still selected from the call before, so the markup replaces it and lands
    // inside the quotes. The odd expected text follows from that; what matters is DIV in capitals
    // beside a lower-case class.
    InsertMarkup("<div class=\"A\"></div>");
    EXPECT_EQ(text(activeForm()), "<a href=\"x\" class=\"<DIV class=\"A\"></DIV>\">");
}

TEST_F(CaretFixture, TagAttributesUpdateAsOneStep)
{
    TChildForm *f = at("a.html", "<p><a hr|ef=\"x\" title=\"t\">link</a></p>");
    // The first tag carries the attributes to set and the second those to drop: href changes,
    // class is added and title goes.
    UpdateTagAttributes("<a href=\"y\" class=\"c\">", "<a title=\"t\">", true);
    EXPECT_EQ(text(f), "<p><a href=\"y\" class=\"c\">link</a></p>");
    EXPECT_EQ(f->Editor->GetSelLength(), 0);
    const int caret = f->Editor->TextPointToPos(f->Editor->CurrentPosition());
    // The updated tag starts at offset 3 and is 22 characters long, so the bounds allow 4 to 25:
    // from behind its "<" to just behind its ">".
    EXPECT_GT(caret, 3);
    EXPECT_LT(caret, 26);
    // One undo has to bring back the old href and the dropped title together.
    f->Editor->Undo();
    EXPECT_EQ(text(f), "<p><a href=\"x\" title=\"t\">link</a></p>");

    f = at("b.html", "<a |href=\"x\">old <b>text</b></a> after");
    // The replaced content reaches through the closing tag, which is why the new content brings
    // its own "</a>". The text " after" must survive.
    UpdateTagAttributesAndContent("<a href=\"y\">", "<a>", "new</a>");
    EXPECT_EQ(text(f), "<a href=\"y\">new</a> after");
    f->Editor->Undo();
    EXPECT_EQ(text(f), "<a href=\"x\">old <b>text</b></a> after");
}

TEST_F(CaretFixture, StyleProperties)
{
    TChildForm *f = at("a.html", "<p style=\"color: red\" |id=\"a\">t</p>");
    EXPECT_TRUE(SetTagStyleProperty("margin", "0"));
    // The old declaration had no semicolon and must gain one before the next is appended. The
    // separator behind it is left open by checking in two parts.
    EXPECT_TRUE(text(f).startsWith("<p style=\"color: red;"));
    EXPECT_TRUE(text(f).contains("margin: 0"));

    // The only property emptied: the style attribute goes.
    f = at("b.html", "<p style=\"color: red\" |id=\"a\">t</p>");
    EXPECT_TRUE(SetTagStyleProperty("color", ""));
    // The blank before the attribute goes too, leaving a single one between "p" and "id".
    EXPECT_EQ(text(f), "<p id=\"a\">t</p>");

    // Double quotes of a value become single ones.
    f = at("c.html", "<p |id=\"a\">t</p>");
    // The value ends up inside a double-quoted style attribute, where a double quote of its own
    // would end the attribute early.
    EXPECT_TRUE(SetTagStyleProperty("font-family", "\"Open Sans\""));
    EXPECT_TRUE(text(f).contains("style=\"font-family: 'Open Sans'")) << text(f).toStdString();

    at("d.html", "<p>t|ext</p>");
    // The caret is in text and not in a tag, so there is nothing to set the property on.
    EXPECT_FALSE(SetTagStyleProperty("color", "red"));

    f = at("e.html", "a [word] b");
    WrapInStyledSpan("color", "\"red\"");
    EXPECT_EQ(text(f), "a <span style=\"color: 'red'\">word</span> b");
}

namespace {

// After carries no caret or selection marks, because it is compared with the bare text of the
// document.
struct THeadCase {
    const char *What;
    const char *Before;
    const char *After;
};

class InsertIntoHeadTest : public CaretFixture, public ::testing::WithParamInterface<THeadCase> {};

} // namespace

TEST_P(InsertIntoHeadTest, Cases)
{
    TChildForm *f = at("a.html", QString::fromUtf8(GetParam().Before));
    InsertIntoHead("<link href=\"a.css\">", "");
    EXPECT_EQ(text(f), QString::fromUtf8(GetParam().After)) << GetParam().What;
}

// With the caret outside the head the line goes before "</head>" and takes the indent of the line
// above it, two blanks in the first row. If "</head>" shares its line with text, breaks are put on
// both sides. Inside the head, or without one, the caret decides. Selected text is deleted even
// when the insertion happens elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Table, InsertIntoHeadTest,
    ::testing::Values(
        THeadCase{"after an indented line, before a head end at column 0",
                  "<html>\n<head>\n  <title>x</title>\n</head>\n<body>|</body>",
                  "<html>\n<head>\n  <title>x</title>\n  <link href=\"a.css\">\n</head>\n"
                  "<body></body>"},
        THeadCase{"a head end after text on its line",
                  "<head><title>x</title></head><body>|</body>",
                  "<head><title>x</title>\n<link href=\"a.css\">\n</head><body></body>"},
        THeadCase{"the caret in the head's markup", "<head>\n|\n<title>x</title></head>",
                  "<head>\n<link href=\"a.css\">\n<title>x</title></head>"},
        THeadCase{"no head", "<p>|</p>", "<p><link href=\"a.css\"></p>"},
        THeadCase{"a selection goes first", "<head>\n</head>\n<p>[gone]</p>",
                  "<head>\n<link href=\"a.css\">\n</head>\n<p></p>"}));

TEST_F(CaretFixture, Charset)
{
    // HTML 5 without a declaration: one is put into the head.
    TChildForm *f = at("a.html", "<!DOCTYPE html>\n<head>\n  <title>t</title>\n</head>\n<p>|</p>");
    SetDocumentCharset("utf-8");
    EXPECT_EQ(text(f), "<!DOCTYPE html>\n<head>\n  <title>t</title>\n  <meta charset=\"utf-8\">\n"
                       "</head>\n<p></p>");
    // A declaration there is changed in place, and undone in one step.
    SetDocumentCharset("iso-8859-2");
    EXPECT_TRUE(text(f).contains("<meta charset=\"iso-8859-2\">"));
    // A second declaration would also satisfy the check above; the count shows that the first was
    // replaced.
    EXPECT_EQ(text(f).count("charset"), 1);
    f->Editor->Undo();
    EXPECT_TRUE(text(f).contains("<meta charset=\"utf-8\">"));

    // Other specifications declare a content type; XHTML closes the element.
    f = at("b.html",
           "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"x\">\n<head>\n</head>|");
    EXPECT_TRUE(UseXhtmlSyntax());
    EXPECT_EQ(GetCurrentHtmlSpec(), "XHTML 1.0");
    SetDocumentCharset("utf-8");
    EXPECT_TRUE(text(f).contains(
        "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\" />\n</head>"))
        << text(f).toStdString();

    f = at("c.html", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<head>\n"
                     "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=x\">\n"
                     "</head>|");
    SetDocumentCharset("utf-8");
    // The capitals of "Content-Type" tell the two paths apart: a newly inserted element is written
    // in lower case, as in b.html, so this match means the existing one was edited.
    EXPECT_TRUE(text(f).contains(
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"))
        << text(f).toStdString();
}

TEST_F(CaretFixture, Doctype)
{
    TChildForm *f = at("a.html", "<html>|</html>");
    ReplaceDoctype("<!DOCTYPE html>");
    // Without a doctype the new one goes to the very start, followed by an empty line.
    EXPECT_EQ(text(f), "<!DOCTYPE html>\n\n<html></html>");
    EXPECT_EQ(f->Editor->GetSelLength(), 0);

    f = at("b.html", "<!-- c -->\n<!doctype html public \"x\"\n  \"y\">\n<html>|</html>");
    ReplaceDoctype("<!DOCTYPE html>");
    // The old declaration is found in lower case, behind a comment and across two lines. It is
    // replaced whole, and no empty line is added this time.
    EXPECT_EQ(text(f), "<!-- c -->\n<!DOCTYPE html>\n<html></html>");
    f->Editor->Undo();
    EXPECT_EQ(text(f), "<!-- c -->\n<!doctype html public \"x\"\n  \"y\">\n<html></html>");
}

TEST_F(CaretFixture, ListsAndMarkup)
{
    TChildForm *f = at("a.html", "[one\n  two\n\nthree]");
    WrapLinesAsList("<ul>", "  <li>", "</li>", "</ul>");
    // Leading blanks of a line are dropped before wrapping, so "  two" gives "<li>two</li>", and
    // the empty line still yields an item of its own.
    EXPECT_EQ(text(f), "<ul>\n  <li>one</li>\n  <li>two</li>\n  <li></li>\n  <li>three</li>\n</ul>");

    f = at("b.md", "[one\ntwo]");
    WrapLinesAsList("", "- ", "", "");
    // Empty opening and closing strings still take up their lines, hence the line breaks at both
    // ends.
    EXPECT_EQ(text(f), "\n- one\n- two\n");

    f = at("c.html", "<p>|</p>");
    WrapLinesAsList("<ol>", "<li>", "</li>", "</ol>");
    // With no selection there is one empty item, and the caret waits between its tags.
    EXPECT_EQ(marked(f), "<p><ol>\n<li>|</li>\n</ol></p>");

    // The head of an SVG drawing is XHTML.
    at("d.svg", "<svg>|</svg>");
    EXPECT_TRUE(IsSvgDocument());
    EXPECT_TRUE(UseXhtmlSyntax());
}
