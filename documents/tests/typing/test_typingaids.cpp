/*
 * Presses keys in editor windows and compares the resulting text and caret with expected strings,
 * covering closing tags, CSS braces, bracket and quote pairs, and Enter. Most behaviour sits in
 * one table run by a single parameterized test: a row sets options, opens its text, sends its keys
 * and states the outcome. Separate tests cover what a final text cannot show: how edits group into
 * undo steps, how long a pending pair code lives, and that incremental search takes the keys
 * instead. The option helpers write to the global foundation::Options, so they have to run before
 * the keys are sent.
 */
#include "TypingFixture.h"

#include "documents/completion/completion.h"
#include "documents/typing/typingaids.h"

namespace {

struct TAidCase {
    // Becomes part of the GoogleTest test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *Name;
    const char *File;
    const char *Before; // "|" is the caret
    const char *Keys;
    const char *After;
    // Left empty when the row needs no special options; the test checks it first, because calling
    // an empty std::function throws.
    std::function<void()> Setup = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TAidCase; without it a failure would show the parameter as raw bytes.
void PrintTo(const TAidCase &C, std::ostream *Os)
{
    *Os << C.Name;
}

class TypingAids : public TypingFixture, public ::testing::WithParamInterface<TAidCase> {};

TEST_P(TypingAids, KeysGiveTheText)
{
    const TAidCase &c = GetParam();
    if (c.Setup)
        c.Setup();
    // Opened only after Setup, so the window and the aids see the row's options from the start.
    documents::TChildForm *f = typed(QString::fromUtf8(c.File), QString::fromUtf8(c.Before));
    keys(f, QString::fromUtf8(c.Keys));
    // Compares the caret along with the text, so an aid that inserts the right characters but
    // leaves the caret elsewhere fails too.
    EXPECT_EQ(withCaret(f), QString::fromUtf8(c.After));
}

// Makes AutoCloseTag end a void tag with " />": "<br" becomes "<br />". With "<br /" already typed
// the aid declines because of the slash before the caret, and just the ">" goes in.
void xhtml()
{
    foundation::Options.HTML.HTMLSpec = QStringLiteral("XHTML 1.0");
    foundation::Options.HTML.UseDoctype = false;
}
// Format 0 keeps both braces on one line and ignores EmptyLine; a positive format breaks the line.
// EmptyLine then adds a line break after the "}", unless one already follows the caret: "a |\nb
// {}" gains none.
void ruleFormat(int Format, bool EmptyLine)
{
    foundation::Options.CSS.RuleFormat = Format;
    foundation::Options.CSS.InsertEmptyLine = EmptyLine;
}

// Rows whose result is just the typed key check that an aid holds back, for instance in strings
// and comments. In EnterSplitsATagWrittenOverTwoLines the indentation comes from the "<div" line:
// 2 blanks for the closing tag and 2 + 4 = 6 for the caret, not the 7 of the attribute line.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypingAids,
    ::testing::Values(
        // Closing tags on ">".
        TAidCase{"StartTagClosed", "a.html", "<p>\n<div|\n</p>", ">", "<p>\n<div>|</div>\n</p>"},
        TAidCase{"StartTagWithAttributes", "a.html", "<a href=\"x.html\"|", ">",
                 "<a href=\"x.html\">|</a>"},
        TAidCase{"VoidTagTypedPlain", "a.html", "<br|", ">", "<br>|"},
        TAidCase{"VoidTagUnderXhtml", "a.html", "<br|", ">", "<br />|", xhtml},
        TAidCase{"SelfClosedVoidUnderXhtml", "a.html", "<br /|", ">", "<br />|", xhtml},
        TAidCase{"GreaterInsideAttributeString", "a.html", "<a title=\"a|\">", ">",
                 "<a title=\"a>|\">"},
        TAidCase{"GreaterAfterClosingTag", "a.html", "<b></b|", ">", "<b></b>|"},
        TAidCase{"GreaterInText", "a.html", "<p>a |</p>", ">", "<p>a >|</p>"},
        TAidCase{"GreaterInComment", "a.html", "<!-- <div| -->", ">", "<!-- <div>| -->"},
        // Rule braces on "{".
        TAidCase{"BraceRuleFormatZero", "a.css", "a |", "{", "a { | }",
                 [] { ruleFormat(0, true); }},
        TAidCase{"BraceMultiLineAtEnd", "a.css", "a |", "{", "a {\n    |\n}\n",
                 [] { ruleFormat(1, true); }},
        TAidCase{"BraceMultiLineBreakFollows", "a.css", "a |\nb {}", "{", "a {\n    |\n}\nb {}",
                 [] { ruleFormat(1, true); }},
        TAidCase{"BraceMultiLineNoEmptyLine", "a.css", "a |", "{", "a {\n    |\n}",
                 [] { ruleFormat(2, false); }},
        TAidCase{"BraceIndentedRule", "a.css", "@media print {\n    a |", "{",
                 "@media print {\n    a {\n        |\n    }", [] { ruleFormat(1, false); }},
        TAidCase{"BraceInPageStyleBlock", "a.html", "<style>\na |\n</style>", "{",
                 "<style>\na {\n    |\n}\n</style>", [] { ruleFormat(1, true); }},
        TAidCase{"BraceInsideComment", "a.css", "/* a | */", "{", "/* a {| */"},
        // Bracket and quote pairs.
        TAidCase{"ParenthesisPair", "a.js", "f|", "(", "f(|)"},
        TAidCase{"SquarePair", "a.js", "x = |", "[", "x = [|]"},
        TAidCase{"ParenthesisInsideString", "a.js", "x = \"a|\";", "(", "x = \"a(|\";"},
        TAidCase{"PairAfterStringAtLineEnd", "a.js", "x = \"a\"|", "[", "x = \"a\"[|]"},
        TAidCase{"NoPairInUnclosedStringAtLineEnd", "a.js", "x = \"ab|", "[", "x = \"ab[|"},
        TAidCase{"DoubleQuotePair", "a.html", "<a href=|>", "\"", "<a href=\"|\">"},
        TAidCase{"SecondQuoteTypesOver", "a.js", "x = |", "''", "x = ''|"},
        TAidCase{"ClosingParenthesisTypesOver", "a.js", "f(1|)", ")", "f(1)|"},
        TAidCase{"TypingOverIsOffWithThePair", "a.js", "f(1|)", ")", "f(1)|)",
                 [] { foundation::Options.Settings.optRoundBracketAutoComplete = false; }},
        // Enter between tags and after braces.
        TAidCase{"EnterSplitsTags", "a.html", "<ul>|</ul>", "\n", "<ul>\n    |\n</ul>"},
        TAidCase{"EnterSplitsIndentedTags", "a.html", "  <ul>|</ul>", "\n",
                 "  <ul>\n      |\n  </ul>"},
        TAidCase{"EnterAfterStartTagOnly", "a.html", "<div>|", "\n", "<div>\n    |"},
        TAidCase{"EnterSplitsATagWrittenOverTwoLines", "a.html",
                 "  <div class=\"a\"\n       id=\"b\">|</div>", "\n",
                 "  <div class=\"a\"\n       id=\"b\">\n      |\n  </div>"},
        TAidCase{"EnterAfterTextBelowAClosedTag", "a.html", "<b>x</b>\ny>|", "\n",
                 "<b>x</b>\ny>\n|"},
        TAidCase{"EnterAfterVoidTag", "a.html", "<br>|", "\n", "<br>\n|"},
        TAidCase{"EnterSplitsBraces", "a.css", "a {|}", "\n", "a {\n    |\n}"},
        TAidCase{"EnterAfterBraceWithBlanks", "a.css", "a { |}", "\n", "a {\n    |}"},
        // "</" takes the indentation of its start tag.
        TAidCase{"ClosingTagAligned", "a.html", "  <li>\n        <|", "/", "  <li>\n  </|"},
        TAidCase{"ClosingTagAfterTextStays", "a.html", "  <li>\n    x <|", "/",
                 "  <li>\n    x </|"}),
    [](const ::testing::TestParamInfo<TAidCase> &I) { return std::string(I.param.Name); });

// Each aid undoes as one step: the user's Ctrl+Z takes back what the aid did.
TEST_F(TypingFixture, ClosedTagUndoesInOneStep)
{
    documents::TChildForm *f = typed("a.html", "<div|");
    keys(f, ">");
    ASSERT_EQ(withCaret(f), "<div>|</div>");
    f->EditSource().Undo();
    // The ">" goes too, not just the "</div>", because AutoCloseTag inserts both within one edit
    // group.
    EXPECT_EQ(text(f), "<div");
}

// The "{" typed stays when the completion is undone: the completion is a step
// of its own.
TEST_F(TypingFixture, BraceCompletionUndoesApartFromTheTypedBrace)
{
    // Covers both layouts, on one line and over several; the file name changes with the format, so
    // each round types into its own window.
    for (int format : {0, 1}) {
        ruleFormat(format, false);
        documents::TChildForm *f = typed(QStringLiteral("u%1.css").arg(format), "a |");
        keys(f, "{");
        // Without a completion the first undo would take the "{" itself, and the checks below
        // would say nothing about the grouping.
        ASSERT_NE(text(f), "a {") << format;
        f->EditSource().Undo();
        EXPECT_EQ(text(f), "a {") << format;
        f->EditSource().Undo();
        EXPECT_EQ(text(f), "a ") << format;
    }
}

// Only when the pair was inserted does a second quote skip the pairing: the
// pending code goes when the selection changes.
TEST_F(TypingFixture, PairCodeIsKeptForTheInsertedPair)
{
    documents::TChildForm *f = typed("a.js", "x = |");
    keys(f, "\"");
    EXPECT_EQ(f->Completion().ACType0, documents::kPairDoubleQuote);
    // The "a" typed inside the pair must not end it: the second quote moves over the closing one,
    // where otherwise a third quote would appear.
    keys(f, "a\"");
    EXPECT_EQ(withCaret(f), "x = \"a\"|");

    // Once the caret has left the pair, the next quote of that kind is paired again.
    documents::TChildForm *g = typed("b.js", "x = |");
    keys(g, "'");
    ASSERT_EQ(withCaret(g), "x = '|'");
    // Moves the caret from between the quotes to after them, which drops the pending code to -1.
    QTest::keyClick(g->Editor, Qt::Key_End);
    EXPECT_EQ(g->Completion().ACType0, -1);
    keys(g, " + '");
    EXPECT_EQ(withCaret(g), "x = '' + '|'");
}

} // namespace

// During an incremental search (Ctrl+E) a bracket or quote typed is searched for: no pair
// is inserted into the document.
TEST_F(TypingFixture, IncrementalSearchKeysInsertNoPairs)
{
    // The caret starts before the text, and the search has to be running before the first key, or
    // "(" would be typed as a pair.
    documents::TChildForm *f = typed("a.js", "|f(1) + \"s\"");
    f->Editor->InitIncrementalSearch(0);
    keys(f, "(");
    EXPECT_EQ(text(f), "f(1) + \"s\"");
    EXPECT_EQ(f->Editor->IncrSearchString(), "(");
    // An ordinary character after the bracket shows that the search is still active and goes on
    // collecting: "(" grows to "(1", with the document unchanged.
    keys(f, "1");
    EXPECT_EQ(f->Editor->IncrSearchString(), "(1");
    EXPECT_EQ(text(f), "f(1) + \"s\"");
}
