// Reading a rule body or a tag and changing one declaration or attribute in
// it: every case states the whole text before and after, so a change that
// touched anything but the one declaration shows at once.

#include "InspectorPrint.h"
#include "webtools/inspector/inspectortext.h"

#include <gtest/gtest.h>

using namespace webtools;

namespace {

// One row of the table below. setIn passes Property and Value to SetDeclaration on Before, and the
// result must equal After to the last blank. An empty Value asks for the declaration to be
// removed, which is why this table needs no separate flag for it.
struct BlockCase {
    const char *Name;
    QString Before;
    QString Property;
    QString Value;
    // Decides the shape of a rule that is still empty and on one line: for "a {}" the value 0
    // gives "a { margin: 0; }" and 1 opens the rule over several lines. Where the rule already has
    // lines, they win: with 0, a rule written over several lines still gets its new declaration on
    // a line of its own.
    int RuleFormat;
    QString After;
};

// Parses the block at the first brace of Text, asks for one edit and returns the text with that
// edit applied. Text must hold a '{', since its index is handed to the parser. The checks are
// EXPECT because an ASSERT cannot be used in a function that returns a value.
QString setIn(const QString &Text, const QString &Name, const QString &Value, int Format = 1,
              const QString &Unit = QStringLiteral("\t"))
{
    TDeclarationBlock block;
    EXPECT_TRUE(ParseDeclarationBlock(Text, int(Text.indexOf(u'{')), block)) << Text.toStdString();
    TRuleLayout layout;
    layout.RuleFormat = Format;
    // The unit shows where the rule has no declaration to copy an indent from: "a {}" gets a tab,
    // while a rule indented by two blanks gets two blanks for the new line.
    layout.IndentUnit = Unit;
    const TTextEdit edit = SetDeclaration(Text, block, Name, Value, layout);
    const QString after = edit.ApplyTo(Text);
    // The edit says which part of its text is the value.
    if (!Value.isEmpty() && !edit.IsEmpty()) {
        // ValueOffset counts from the start of the edit's own text, not from the start of the
        // document. A removal has no value to point at, and setting the value that is already
        // there yields an empty edit, so both skip this check.
        EXPECT_EQ(edit.Text.mid(edit.ValueOffset, edit.ValueLength), Value);
    }
    return after;
}

TEST(InspectorBlock, SettingOneDeclarationLeavesTheRestOfTheRuleAsItWas)
{
    // The last declaration's missing ';' is a style to keep: "a { color: red }" plus margin
    // becomes "a { color: red; margin: 0 }", where the separator goes in after red and the new
    // last declaration goes without one. After a nested rule's brace no separator is needed, and
    // there the added declaration does end in ';'.
    const BlockCase cases[] = {
        {"change", "a { color: red; margin: 0 }", "color", "blue", 1,
         "a { color: blue; margin: 0 }"},
        {"change ignores case", "a { COLOR: red }", "color", "blue", 1, "a { COLOR: blue }"},
        {"change keeps !important written in", "a { color: red !important; }", "color",
         "blue !important", 1, "a { color: blue !important; }"},
        {"add after ';'", "a { color: red; }", "margin", "0", 1, "a { color: red; margin: 0; }"},
        {"add without ';'", "a { color: red }", "margin", "0", 1, "a { color: red; margin: 0 }"},
        {"add on a line of its own", "a {\r\n  color: red;\r\n}", "margin", "0", 0,
         "a {\r\n  color: red;\r\n  margin: 0;\r\n}"},
        {"add keeps the rule's missing ';'", "a {\r\n\tcolor: red\r\n}", "margin", "0", 1,
         "a {\r\n\tcolor: red;\r\n\tmargin: 0\r\n}"},
        {"add after a trailing comment", "a {\r\n  color: red;\r\n  /* more */\r\n}", "margin", "0",
         1, "a {\r\n  color: red;\r\n  /* more */\r\n  margin: 0;\r\n}"},
        {"empty rule, one-line format", "a {}", "margin", "0", 0, "a { margin: 0; }"},
        {"empty rule, brace on the selector line", "a {}", "margin", "0", 1,
         "a {\r\n\tmargin: 0;\r\n}"},
        {"empty rule, brace on its own line", "  a\r\n  {\r\n  }", "margin", "0", 2,
         "  a\r\n  {\r\n  \tmargin: 0;\r\n  }"},
        {"empty multi-line rule keeps lines in one-line format", "a {\r\n}", "margin", "0", 0,
         "a {\r\n\tmargin: 0;\r\n}"},
        {"remove a declaration on its own line", "a {\r\n  color: red;\r\n  margin: 0;\r\n}",
         "color", "", 1, "a {\r\n  margin: 0;\r\n}"},
        {"remove the last one on a line", "a { color: red; margin: 0 }", "margin", "", 1,
         "a { color: red; }"},
        {"remove what is not there", "a { color: red }", "margin", "", 1, "a { color: red }"},
        {"an empty value gets one", "a { color: ; }", "color", "blue", 1, "a { color: blue; }"},
        {"a bare name at a line end", "a {\r\n  color:\r\n}", "color", "blue", 1,
         "a {\r\n  color: blue\r\n}"},
        {"the first of two declarations", "a { color: red; color: green }", "color", "blue", 1,
         "a { color: blue; color: green }"},
        {"same value: nothing", "a { color: red }", "color", "red", 1, "a { color: red }"},
        {"comments around stay", "a {\r\n  /* brand */\r\n  color: red; /* x */\r\n}", "color",
         "navy", 1, "a {\r\n  /* brand */\r\n  color: navy; /* x */\r\n}"},
        {"a nested rule is passed over", "a { color: red; &:hover { color: blue } margin: 0 }",
         "color", "navy", 1, "a { color: navy; &:hover { color: blue } margin: 0 }"},
        {"adding after a nested rule", "a { color: red; &:hover { color: blue } }", "margin", "0",
         1, "a { color: red; &:hover { color: blue } margin: 0; }"},
        {"semicolons inside strings and urls",
         "a { background: url(data:x;base64,AA); content: \"a;b\"; color: red }", "color", "blue",
         1, "a { background: url(data:x;base64,AA); content: \"a;b\"; color: blue }"},
    };
    for (const BlockCase &c : cases) {
        // Failures inside setIn report the helper's own line, so the case name is what tells which
        // row they belong to.
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(setIn(c.Before, c.Property, c.Value, c.RuleFormat), c.After);
    }
}

TEST(InspectorBlock, DeclarationsNobodyDefinedAreReadAsWritten)
{
    // Hacks, vendor prefixes, and even the broken calc(1px +) must come back unchanged, since the
    // reader splits declarations without judging them. The commas in rgb() and the blanks between
    // the quoted strings belong to the values.
    const QString text = "x { --Brand: #fff; *zoom: 1; -webkit-foo: bar baz; color: rgb(1, 2, 3) "
                         "!important; grid-template-areas: \"a b\" \"c d\"; width: calc(1px +) }";
    TDeclarationBlock block;
    // The 2 is the index of the brace in "x {". The checks after it read block, so a failed parse
    // ends the test here.
    ASSERT_TRUE(ParseDeclarationBlock(text, 2, block));
    // Params lists the declarations in written order as name=value, and "!important" stays part of
    // the value.
    EXPECT_EQ(block.Params(),
              (QStringList{"--Brand=#fff", "*zoom=1", "-webkit-foo=bar baz",
                           "color=rgb(1, 2, 3) !important", "grid-template-areas=\"a b\" \"c d\"",
                           "width=calc(1px +)"}));
    // Custom properties keep their case; others do not care.
    EXPECT_EQ(block.IndexOf("--brand"), -1);
    // Indexes start at 0 in written order: --Brand, *zoom, -webkit-foo, color. That makes COLOR
    // number 3, found although its case differs.
    EXPECT_EQ(block.IndexOf("--Brand"), 0);
    EXPECT_EQ(block.IndexOf("COLOR"), 3);
    // Setting a custom property of another case adds one, never renames.
    EXPECT_EQ(setIn(text, "--brand", "red"),
              "x { --Brand: #fff; *zoom: 1; -webkit-foo: bar baz; color: rgb(1, 2, 3) "
              "!important; grid-template-areas: \"a b\" \"c d\"; width: calc(1px +); --brand: "
              "red }");
}

TEST(InspectorBlock, UnclosedBlocksAndGroupingRules)
{
    TDeclarationBlock block;
    // Offset 2 is the brace, but the text ends before it is closed, so there is no block. The next
    // check starts on the 'a' instead.
    EXPECT_FALSE(ParseDeclarationBlock("a { color: red", 2, block));
    EXPECT_FALSE(ParseDeclarationBlock("a { color: red", 0, block)) << "no brace there";
    // The argument is what stands before a brace, with line breaks and comments still in front.
    // True means that the braces hold further rules, as with @media, @supports and @layer, and not
    // a list of declarations as with @font-face.
    EXPECT_TRUE(IsGroupingAtRule("\r\n@media screen and (min-width: 10px) "));
    EXPECT_TRUE(IsGroupingAtRule("/* c */ @supports (display: grid)"));
    EXPECT_TRUE(IsGroupingAtRule("@layer base"));
    EXPECT_FALSE(IsGroupingAtRule("@font-face"));
    EXPECT_FALSE(IsGroupingAtRule("@page :first"));
    EXPECT_FALSE(IsGroupingAtRule(".a, .b"));
    const QString sheet = "a{}\r\n/* x */ .b > c { color: red }";
    // The search from 4 passes the first rule's brace at 1 and finds that of the second. Its
    // prelude starts at 3, right behind the '}' at 2, so the line break and the comment count as
    // part of it.
    EXPECT_EQ(sheet.mid(PreludeStart(sheet, int(sheet.indexOf(u'{', 4)))),
              "\r\n/* x */ .b > c { color: red }");
}

// A value may add declarations to its rule, as "red; margin: 0" does, but it may not close the
// rule, open a block or leave a string or comment open that would swallow the text behind it.
// Braces inside strings and comments do not count. In 'it\' the backslash escapes the last quote,
// so that string is still open.
TEST(InspectorBlock, AValueThatWouldEndItsRuleIsNoValue)
{
    const struct {
        QString Value;
        bool Fits;
    } cases[] = {
        {"red", true},      {"url(\"a}b.png\") /* } */", true},
        {"'it\\'s'", true}, {"red; margin: 0", true},
        {"red }", false},   {"red } body { color: blue", false},
        {"{", false},       {"\"open", false},
        {"'it\\'", false},  {"red /* note", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StaysInsideDeclaration(c.Value), c.Fits) << c.Value.toStdString();
}

struct TagCase {
    const char *Name;
    QString Before;
    QString Attribute;
    QString Value;
    // Removal is asked for by this flag and not by an empty Value as in BlockCase.
    bool Remove;
    QString After;
};

TEST(InspectorTag, SettingOneAttributeLeavesTheRestOfTheTagAsItWas)
{
    // The quotes in use are kept unless the new value holds them: it's turns '...' into "...". If
    // it holds both kinds, the outer quotes stay and the inner ones of that kind become &quot;,
    // while the apostrophe is left alone. Raw strings with go()" in them need the x delimiter,
    // because )" would end a plain one.
    const TagCase cases[] = {
        {"change double-quoted", R"(<a href="x" class=y>)", "href", "z", false,
         R"(<a href="z" class=y>)"},
        {"change keeps single quotes", R"(<a href='x'>)", "href", "z", false, R"(<a href='z'>)"},
        {"a quote the value holds switches them", R"(<a title='x'>)", "title", "it's", false,
         R"(<a title="it's">)"},
        {"both quotes: the conflicting one becomes an entity", R"(<a title="x">)", "title",
         R"x(say "it's")x", false, R"(<a title="say &quot;it's&quot;">)"},
        {"bare value stays bare", "<td width=10>", "width", "20", false, "<td width=20>"},
        {"bare value with a blank gets quotes", "<a class=x>", "class", "x y", false,
         R"(<a class="x y">)"},
        {"name only gets a value", "<input disabled>", "disabled", "disabled", false,
         R"(<input disabled="disabled">)"},
        {"add before >", "<div>", "id", "main", false, R"(<div id="main">)"},
        {"add before />", "<br/>", "class", "x", false, R"(<br class="x"/>)"},
        {"add before the blank of />", "<img src=\"a.png\" />", "alt", "A", false,
         R"(<img src="a.png" alt="A" />)"},
        {"remove with its blank", R"(<a href="x" class="y" id=z>)", "class", "", true,
         R"(<a href="x" id=z>)"},
        {"remove a bare name", "<input disabled required>", "disabled", "", true,
         "<input required>"},
        {"case of the name does not matter", R"(<A HREF="x">)", "href", "y", false,
         R"(<A HREF="y">)"},
        {"the first of duplicates", R"(<a id="1" id="2">)", "id", "3", false,
         R"(<a id="3" id="2">)"},
        {"unknown attributes stay", R"x(<b @click="go()" x-on:key.enter='k' data-v=1>)x", "data-v",
         "2", false, R"x(<b @click="go()" x-on:key.enter='k' data-v=2>)x"},
        {"a line break between attributes", "<a\r\n  href=\"x\"\r\n  id=\"y\">", "href", "", true,
         "<a\r\n  id=\"y\">"},
    };
    for (const TagCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TTagText tag;
        ASSERT_TRUE(ParseTagText(c.Before, tag));
        // The tag's places are offsets into c.Before, so the edit must be made from and applied to
        // that same text.
        const TTextEdit edit = SetTagAttributeText(c.Before, tag, c.Attribute, c.Value, c.Remove);
        EXPECT_EQ(edit.ApplyTo(c.Before), c.After);
    }
}

TEST(InspectorTag, AttributesAreReadWithTheirPlaces)
{
    const QString text = R"(<input type=checkbox checked  value="a b" data-x='1'/>)";
    TTagText tag;
    ASSERT_TRUE(ParseTagText(text, tag));
    EXPECT_EQ(tag.Name, "input");
    EXPECT_TRUE(tag.Closed);
    // A bare name prints as "checked=", just like an attribute with an empty value. HasValue is
    // what tells the two apart.
    EXPECT_EQ(tag.Params(), (QStringList{"type=checkbox", "checked=", "value=a b", "data-x=1"}));
    EXPECT_FALSE(tag.Attributes[1].HasValue);
    const TTagAttribute &value = tag.Attributes[2];
    // The inner range leaves out the quotes, so what it covers can be compared with the plain
    // value.
    EXPECT_EQ(text.mid(value.InnerStart(), value.InnerLength()), "a b");
    // New attributes go in front of the slash, which keeps "/>" together at the end of the tag.
    EXPECT_EQ(text.mid(tag.InsertAt), "/>");
    TTagText none;
    EXPECT_FALSE(ParseTagText("text", none));
    // A '<' followed by a blank opens no tag; the name must come directly after it.
    EXPECT_FALSE(ParseTagText("< a>", none));
}

} // namespace
