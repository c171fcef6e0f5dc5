// Tag text, tag letter case, number fields, colours, filters and carets.

#include "foundation/proclib.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace {

TEST(TagText, BuildAndReadAttributes)
{
    // An attribute goes into Tag only if its flag is false and its value is not empty; otherwise
    // it is collected in Other. So width lands in the tag, while height (flag set) and title (no
    // value) do not. AddAttrIfSet simply drops an empty value.
    QString Tag = "<img", Other;
    AddAttr(Tag, "src", "a.png");
    AddAttrIfSet(Tag, "alt", "");
    AddAttrOrPlaceholder(Tag, Other, false, "10", "width");
    AddAttrOrPlaceholder(Tag, Other, true, "20", "height");
    AddAttrOrPlaceholder(Tag, Other, false, "", "title");
    CloseTagText(Tag, true);
    EXPECT_EQ(Tag, "<img src=\"a.png\" width=\"10\" />");
    EXPECT_EQ(Other, " height=\"20\" title=\"\"");

    // Takes the first line off the list and splits it at "=", so repeated calls walk through all
    // the attributes.
    QString List = "href=a.html\r\ntitle=x\r\n", Name, Value;
    ReadAttributeLine(List, Name, Value);
    EXPECT_EQ(Name, "href");
    EXPECT_EQ(Value, "a.html");
    EXPECT_EQ(List, "title=x\r\n");

    List = "=x\r\nnext=1\r\n";
    ReadAttributeLine(List, Name, Value);
    EXPECT_EQ(Name, "*unknown*");
    EXPECT_EQ(Value, "x");

    List = "\r\nid=y\r\n";
    ReadAttributeLine(List, Name, Value);
    EXPECT_EQ(Name, "*unknown*") << "a blank line goes on to the next";
    EXPECT_EQ(List, "id=y\r\n");

    List = "checked\r\n";
    ReadAttributeLine(List, Name, Value);
    EXPECT_EQ(Name, "checked");
    EXPECT_EQ(Value, "");

    // A last line without a break is not read: name and value are cleared and the list stays as it
    // is. A loop that waits for an empty list would not end on such text.
    List = "no line break";
    ReadAttributeLine(List, Name, Value);
    EXPECT_TRUE(Name.isEmpty() && Value.isEmpty());
    EXPECT_EQ(List, "no line break");
}

TEST(TagCase, SingleTags)
{
    // Only quoted values keep their case. The unquoted Big is changed along with the names.
    EXPECT_EQ(UpperCaseTagKeepValues("<a href=\"Page.html\" class=Big>"),
              "<A HREF=\"Page.html\" CLASS=BIG>");
    EXPECT_EQ(LowerCaseTagKeepValues("<DIV TITLE=\"Keep Me\" ID='X'>"),
              "<div title=\"Keep Me\" id='x'>");
    EXPECT_EQ(UpperCaseTagKeepValues("<!-- note -->"), "<!-- note -->");
    EXPECT_EQ(UpperCaseTagName("<div class=\"a\">"), "<DIV class=\"a\">");
    EXPECT_EQ(LowerCaseTagName("<BR>"), "<br>");
    EXPECT_EQ(LowerCaseTagName("<?PHP X ?>"), "<?PHP X ?>");
}

TEST(TagCase, ChangeTagsCaseLeavesValuesScriptsAndCommentsAlone)
{
    // The "<" in the script's comparison and the "<B>" in its string must not be taken for tags,
    // nor may the comment and the PHP block change.
    const QString Html = "<div class=\"Main\"><script type=\"text/javascript\">if (a < b) "
                         "{ x = '<B>'; }</script><!-- <p> --><p Title=\"Hi\">Text</p>"
                         "<?php Echo 1 ?></div>";
    EXPECT_EQ(ChangeTagsCase(Html, true, false),
              "<DIV CLASS=\"Main\"><SCRIPT TYPE=\"text/javascript\">if (a < b) "
              "{ x = '<B>'; }</SCRIPT><!-- <p> --><P TITLE=\"Hi\">Text</P>"
              "<?php Echo 1 ?></DIV>");
    // With the last argument true only tag names are changed, so the attribute Title keeps its
    // capital.
    EXPECT_EQ(ChangeTagsCase(Html, false, true),
              "<div class=\"Main\"><script type=\"text/javascript\">if (a < b) "
              "{ x = '<B>'; }</script><!-- <p> --><p Title=\"Hi\">Text</p>"
              "<?php Echo 1 ?></div>");
    EXPECT_EQ(ChangeTagsCase("no tags", true, false), "no tags");
    // A tag cut off by the end of the text is still changed, and a comment that is never closed
    // does not shield the tags in it.
    EXPECT_EQ(ChangeTagsCase("a <b", true, false), "a <B");
    EXPECT_EQ(ChangeTagsCase("<!-- open <p>", true, false), "<!-- open <P>");
}

TEST(NumberFields, DigitsUnitsAndIntegers)
{
    // A minus counts as a sign only in front: "1-2" gives the digits 12, and the unit starts right
    // after the first number, as "-2". Of several dots only the first stays, so "1.2.3" becomes
    // 1.23. A lone "-" passes as digits but is not an integer.
    struct Case {
        const char *In, *Digits, *Unit;
        bool Integer;
    } Cases[] = {
        {"1.5em", "1.5", "em", false}, {"-1.5em", "-1.5", "em", false},
        {"1-2", "12", "-2", false},    {"12 px", "12", "px", false},
        {"-12", "-12", "", true},      {"42", "42", "", true},
        {"", "", "", false},           {"-", "-", "", false},
        {"1.2.3", "1.23", "", false},
    };
    for (const Case &C : Cases) {
        EXPECT_EQ(ExtractDigits(C.In), C.Digits) << C.In;
        EXPECT_EQ(ExtractUnit(C.In), C.Unit) << C.In;
        EXPECT_EQ(IsIntegerText(C.In), C.Integer) << C.In;
    }

    // The key is changed in place: a refused one becomes 0, while digits and backspace pass.
    QChar Key = u'7';
    FilterDigitKey(Key);
    EXPECT_EQ(Key, u'7');
    Key = u'\b';
    FilterDigitKey(Key);
    EXPECT_EQ(Key, u'\b');
    Key = u'x';
    FilterDigitKey(Key);
    EXPECT_EQ(Key, QChar(0));
}

TEST(Colours, HtmlColorToColor)
{
    // The result holds red in the lowest byte, so "#123456" becomes 0x563412. Three digits are
    // doubled, the last two of eight are ignored, and anything else gives white. "+12345" has six
    // characters, but the sign is no hex digit.
    struct Case {
        const char *In;
        quint32 Out;
    } Cases[] = {
        {"#f00", 0x0000FF}, {"ff0000", 0x0000FF}, {"#ff0000aa", 0x0000FF}, {"#ff00", 0xFFFFFF},
        {"#ggg", 0xFFFFFF}, {"", 0xFFFFFF},       {"#", 0xFFFFFF},         {"#123456", 0x563412},
        {"abc", 0xCCBBAA},  {"+12345", 0xFFFFFF},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(HtmlColorToColor(C.In), C.Out) << C.In;
}

TEST(Filters, GetFilterIndexForExt)
{
    // The index counts pairs of name and mask from 1. An unknown extension falls back to the first
    // pair, an empty one finds "*.*".
    const QString Filter = "HTML files|*.html|Style sheets|*.css|All files|*.*";
    EXPECT_EQ(GetFilterIndexForExt(".css", Filter), 2);
    EXPECT_EQ(GetFilterIndexForExt(".xyz", Filter), 1);
    EXPECT_EQ(GetFilterIndexForExt("", Filter), 3);
    EXPECT_EQ(GetFilterIndexForExt("*", "Web|*.html|Any|*|Text|*.txt"), 2);
}

TEST(Help, ElementPages)
{
    EXPECT_TRUE(HtmlElementHelpUrl("table").endsWith(
        "/html5/spec-author-view/the-table-element.html#the-table-element"));
    EXPECT_TRUE(HtmlElementHelpUrl("").endsWith("/html5/spec-author-view/Overview.html#contents"));
}

TEST(Carets, OrderOfPoints)
{
    // The row (y) decides first, and the column only within the same row: {5, 2} comes before {1,
    // 3}.
    EXPECT_EQ(MinCaretPos({5, 2}, {1, 3}), QPoint(5, 2));
    EXPECT_EQ(MaxCaretPos({5, 2}, {1, 3}), QPoint(1, 3));
    EXPECT_EQ(MinCaretPos({4, 3}, {1, 3}), QPoint(1, 3));
    EXPECT_TRUE(PointAfter({0, 4}, {9, 3}));
    EXPECT_FALSE(PointAfter({2, 2}, {2, 2}));
    EXPECT_TRUE(SamePoint({2, 2}, {2, 2}));
    EXPECT_TRUE(PointIsSet({0, 0}));
    // A negative coordinate marks a point that is not set; {0, 0} is a real position.
    EXPECT_FALSE(PointIsSet({-1, 0}));
}

} // namespace
