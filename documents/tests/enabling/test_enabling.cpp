// The command states for a document's type, contents and caret.

#include "../codedata/CaretFixture.h"

#include "documents/enabling/enabling.h"

#include <map>

using documents::TCommandState;
using documents::TEnablingInput;
using L = documents::TLanguageType;

namespace {

// Keys the rows by command name so that a test can look them up. The order is lost, and for a name
// listed twice the later row wins without notice, so a check on order has to use the vector
// itself.
std::map<QString, bool> asMap(const std::vector<TCommandState> &States)
{
    std::map<QString, bool> m;
    for (const TCommandState &s : States)
        m[s.Name] = s.Enabled;
    return m;
}

// The defaults describe a document that has text and no selection. Fields not assigned here keep
// whatever TEnablingInput starts with, so a test that needs another one, such as CanUndo, sets it
// on the returned value.
TEnablingInput input(int DocType, L Language, bool HasText = true, bool Sel = false)
{
    TEnablingInput in;
    in.DocType = DocType;
    in.Language = Language;
    in.HasText = HasText;
    in.Sel = Sel;
    return in;
}

// One row of the table. On and Off list just the commands of interest: a command named in neither
// is not checked, so a row says nothing about it. What serves only to identify the row in failure
// messages.
struct TStateCase {
    const char *What;
    TEnablingInput In;
    std::vector<const char *> On;
    std::vector<const char *> Off;
};

class CommandStateTable : public ::testing::TestWithParam<TStateCase> {};

} // namespace

TEST_P(CommandStateTable, Rows)
{
    const TStateCase &c = GetParam();
    // The full form is needed because the table names caret rows such as ActCSSSelector and
    // ActCopy, which the cheap form leaves out.
    const auto states = asMap(documents::CommandStates(c.In, true));
    for (const char *name : c.On) {
        // Asserting presence first makes a misspelt or dropped command fail with its name; at()
        // would otherwise throw std::out_of_range.
        ASSERT_TRUE(states.count(name)) << name;
        EXPECT_TRUE(states.at(name)) << c.What << ": " << name;
    }
    for (const char *name : c.Off) {
        // A missing command must not pass for a disabled one, so absence fails here as well.
        ASSERT_TRUE(states.count(name)) << name;
        EXPECT_FALSE(states.at(name)) << c.What << ": " << name;
    }
}

// Rows are chosen so that neighbours differ in one input. The first three share dtHTML and change
// only the language: ActCSSSelector is off in markup, on in ltCss and off again in ltJavaScript.
// Style sheet and Sass share ltCss and change only the type, which turns ActCSSValidate off.
// Markdown and plain text share ltNone, yet ActCSSBold is on only in the first.
INSTANTIATE_TEST_SUITE_P(
    PerTypeAndCaret, CommandStateTable,
    ::testing::Values(
        TStateCase{"markup of a page",
                   input(documents::dtHTML, L::ltHtml),
                   {"ActSpellCheck", "ActCSSValidate", "ActCSSCompress", "ActCSSPrefixize",
                    "ActSelectTag", "ActDeleteTag", "ActUpperTag", "ActHTMLLink", "ActH1",
                    "ActHTMLTable", "MenuDoctype", "cmdTidy", "ActCSSBold", "ActBlockComment",
                    "ActHelpCode"},
                   {"ActCSSW3Valid", "ActCSSSelector", "ActCSSBox", "edCSSFont",
                    "ActLineComment", "ActCopy"}},
        TStateCase{"style block of a page",
                   input(documents::dtHTML, L::ltCss),
                   {"ActCSSSelector", "ActCSSBox", "ActCSSDuplicate", "edCSSFont",
                    "ActCSSBold", "ActCSSParagraph", "ListCSSFont", "ActBlockComment",
                    "ActHelpCode"},
                   {"ActHTMLLink", "ActHTMLTable", "ActH1", "MenuDoctype", "ActSelectTag",
                    "ActLineComment"}},
        TStateCase{"script of a page",
                   input(documents::dtHTML, L::ltJavaScript),
                   {"ActHTMLLink", "ActScript", "ActLineComment", "ActBlockComment"},
                   {"ActSelectTag", "ActUpperTag", "ActCSSSelector", "ActHelpCode"}},
        TStateCase{"server code",
                   input(documents::dtPHP, L::ltPhp),
                   {"ActSelectTag", "ActHTMLLink", "ActLineComment", "cmdTidy",
                    "ActCSSValidate"},
                   {"ActCSSSelector", "ActCSSW3Valid"}},
        TStateCase{"style sheet",
                   input(documents::dtCSS, L::ltCss),
                   {"ActCSSW3Valid", "ActCSSValidate", "ActCSSFormatter", "ActCSSSelector",
                    "ActSpellCheck"},
                   {"ActHTMLLink", "ActSelectTag", "cmdTidy", "ActH1", "MenuHeading"}},
        TStateCase{"Sass",
                   input(documents::dtSass, L::ltCss),
                   {"ActCSSFormatter", "ActCSSSelector"},
                   {"ActCSSValidate", "ActCSSCompress", "ActCSSPrefixize", "ActCSSW3Valid"}},
        TStateCase{"Markdown text",
                   input(documents::dtMarkdown, L::ltNone),
                   {"ActH1", "ActH6", "MenuHeading", "ActHTMLUList", "ActHTMLOList",
                    "ActCSSBold", "ActCSSItalic"},
                   {"ActHTMLLink", "ActHTMLTable", "ActCSSUnderline", "ActSpellCheck",
                    "ActBlockComment"}},
        TStateCase{"template code",
                   input(documents::dtHTML, L::ltSmarty),
                   {"ActSelectTag", "ActHTMLLink", "ActBlockComment"},
                   {"ActLineComment"}},
        TStateCase{"plain text",
                   input(documents::dtText, L::ltNone),
                   {"ActSpellCheck", "ActFind"},
                   {"ActHTMLLink", "ActCSSBold", "ActCSSValidate", "ActBlockComment",
                    "ActHelpCode"}},
        TStateCase{"a selection",
                   input(documents::dtHTML, L::ltHtml, true, true),
                   {"ActCopy", "ActCut", "MenuSelection", "ActAIExplain"},
                   {}},
        TStateCase{"an empty page",
                   input(documents::dtHTML, L::ltHtml, false),
                   {"ActHTMLLink"},
                   {"ActFind", "ActSelectAll", "ActIndent", "ActUpperCaseText", "ActSelectTag",
                    "ActUpperTag", "ActHelpCode", "ActAddLineBreaks", "MenuSelection"}}));

TEST(CommandStates, CheapFormLeavesTheCaretRowsAlone)
{
    // A style sheet with the caret in CSS has ActCSSSelector enabled in the full form, so its
    // absence below comes from the cheap form and not from the document.
    TEnablingInput in = input(documents::dtCSS, L::ltCss);
    in.CanUndo = true;
    const auto cheap = documents::CommandStates(in, false);
    const auto full = documents::CommandStates(in, true);
    // Must come before std::equal, which reads as many rows from full as cheap holds and would run
    // past the end if full were shorter. Being strict, it also shows that the full form adds rows.
    ASSERT_LT(cheap.size(), full.size());
    // The cheap rows are the first rows of the full form, in the same order.
    EXPECT_TRUE(std::equal(cheap.begin(), cheap.end(), full.begin()));
    const auto m = asMap(cheap);
    EXPECT_TRUE(m.at("ActUndo"));
    EXPECT_FALSE(m.at("ActRedo"));
    // Tested with count() because these rows should be absent, not disabled; at() would throw.
    EXPECT_FALSE(m.count("ActCSSSelector"));
    EXPECT_FALSE(m.count("ActCopy"));
}

TEST(CommandStates, PrefixizeFollowsCompressForEveryType)
{
    // Types are passed as plain numbers, 0 to 23 inclusive, so a type numbered higher is not
    // covered until this bound is raised.
    for (int type = 0; type <= 23; ++type) {
        const auto m = asMap(documents::CommandStates(input(type, L::ltNone), false));
        EXPECT_EQ(m.at("ActCSSPrefixize"), m.at("ActCSSCompress")) << type;
    }
}

// Pins the boundary: with 1 as the first argument the second has to reach 2, while a first
// argument of 2 is enough even with 0 as the second.
TEST(CommandStates, OneCharacterIsNoText)
{
    EXPECT_FALSE(documents::DocumentHasText(1, 0));
    EXPECT_FALSE(documents::DocumentHasText(1, 1));
    EXPECT_TRUE(documents::DocumentHasText(1, 2));
    EXPECT_TRUE(documents::DocumentHasText(2, 0));
    EXPECT_FALSE(documents::DocumentHasText(0, 0));
}

TEST_F(CaretFixture, WindowStatesFollowTheCaret)
{
    documents::TChildForm *f =
        at("a.html", "<html><head><style>\np { color: red }\n</style></head>\n<body>|</body>");
    auto m = asMap(f->CommandStates(true));
    EXPECT_TRUE(m.at("ActHTMLLink"));
    EXPECT_FALSE(m.at("ActCSSSelector"));
    // Into the body of the style element.
    caret(f, 4, 1);
    m = asMap(f->CommandStates(true));
    EXPECT_FALSE(m.at("ActHTMLLink"));
    EXPECT_TRUE(m.at("ActCSSSelector"));
    // Nothing selected, caret in blank space: nothing to copy.
    f = at("b.html", "<p>a</p>\n   |  \n");
    m = asMap(f->CommandStates(true));
    EXPECT_FALSE(m.at("ActCopy"));
    caret(f, 3, 0);
    m = asMap(f->CommandStates(true));
    EXPECT_TRUE(m.at("ActCopy"));

    // One character is no text yet; a second one is.
    f = at("c.css", "a|");
    EXPECT_FALSE(asMap(f->CommandStates(false)).at("ActFind"));
    // With nothing selected this inserts at the caret and gives "ab". The same edit is what makes
    // ActUndo available below.
    f->Editor->SetSelText("b");
    EXPECT_TRUE(asMap(f->CommandStates(false)).at("ActFind"));
    EXPECT_TRUE(asMap(f->CommandStates(false)).at("ActUndo"));
}
