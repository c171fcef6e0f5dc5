// The rule-script reader and the matching engine.

#include "editor/EasyParser.h"
#include "editor/tests/test_parser_support.h"

#include <gtest/gtest.h>

using namespace editor;
using parser_test::HighlightLines;
using parser_test::TokenOf;

namespace {

// Reads the literals as UTF-8, which the rules with Greek and accented letters further down depend
// on.
QStringList ParserLines(std::initializer_list<const char *> L)
{
    QStringList out;
    for (const char *s : L)
        out << QString::fromUtf8(s);
    return out;
}

// One piece of a line with the index of its token in the order the script declares them, or -1
// where the parser gives none.
struct TRun {
    QString Text;
    int Token;
};

// Splits one line into runs as ParseString reports them.
std::vector<TRun> Runs(TEasyParser &P, const QString &S, int State = 0)
{
    std::vector<TRun> runs;
    // Positions count from 1, which is why mid() below starts at start - 1. For "end if x" the
    // first call moves pos from 1 to 7, giving the six characters "end if".
    int pos = 1, save = 0;
    TSpecialParamRec params;
    // The test comes last, so an empty line still gives one run. The loop ends once pos is past
    // the text, which needs each call on a non-empty line to move pos. Save and load directives
    // are not acted on here.
    do {
        const int start = pos;
        TEasySpecialDirective special = 0;
        const int token = P.ParseString(State, S, pos, save, special, params);
        runs.push_back({S.mid(start - 1, pos - start), token});
    } while (pos <= S.size());
    return runs;
}

// Counts notifications from a parser, so that a test can show that none were sent.
struct TCounter {
    int Calls = 0;
    void Notify(void *, int32_t) { ++Calls; }
};

// Indices follow the order of declaration: Text 0, Keyword 1, Comment 2, and Normal 0, InComment
// 1. A rule gives the state, the pattern, the next state and the token. #42 is the character code
// of the asterisk.
const QStringList kExample = ParserLines({
    "// Language: Example",
    "Token=Text {Plain text}",
    "Token=Keyword {Keywords}",
    "Token=Comment {Comments}",
    "State=Normal",
    "State=InComment",
    "Normal 'begin' Normal Keyword",
    "Normal /#42 InComment Comment",
    "InComment . InComment Comment",
    "InComment #42/ Normal Comment",
});

} // namespace

TEST(ParserScript, HeaderLinesFillTheirFields)
{
    TEasyParser p;
    p.SetRules(ParserLines({
        "// Language: CSS",
        "// Copyright: Vendrel",
        "//http://example.com/rules",
        "//a.writer@example.com",
        "// http://not.a.site",
        "Token=Text",
    }));
    EXPECT_EQ(p.Language(), "CSS");
    EXPECT_EQ(p.Copyright(), ": Vendrel");
    // The address is taken from the line that has it right after the slashes. The later one with a
    // blank in between does not replace it.
    EXPECT_EQ(p.WWW(), "http://example.com/rules");
    EXPECT_EQ(p.EMail(), "a.writer@example.com");
    EXPECT_EQ(p.Tokens(), QStringList{"Text"});
}

TEST(ParserScript, TokensStatesAndCaseFlags)
{
    TEasyParser p;
    p.SetRules(ParserLines({
        "Token=Comment {Comments}",
        "Token = Plain",
        "State=Html,CaseSensitive",
        "State=Css, casesensitive",
        "State=Other",
        "State=Marked CaseSensitive",
    }));
    EXPECT_EQ(p.Tokens(), (QStringList{"Comment", "Plain"}));
    // An entry is the name, an equals sign and the text in braces. A token without braces still
    // gets an entry, with nothing after the sign.
    EXPECT_EQ(p.Descriptions(), (QStringList{"Comment=Comments", "Plain="}));
    // A comma separates the name from the flag. Without one, the whole rest of the line becomes
    // the name, as the last state shows.
    EXPECT_EQ(p.States(), (QStringList{"Html", "Css", "Other", "Marked CaseSensitive"}));
    EXPECT_TRUE(p.StateCaseSensitive(0));
    EXPECT_TRUE(p.StateCaseSensitive(1));
    EXPECT_FALSE(p.StateCaseSensitive(2));
    // The flag of a line that mentions the word applies to a state without a
    // comma form.
    EXPECT_TRUE(p.StateCaseSensitive(3));
    EXPECT_TRUE(p.CaseSensitive());

    // A line with the word alone sets the flag of the parser but does not reach back to a state
    // declared before it.
    p.SetRules(ParserLines({"State=A", "  CaseSensitive  "}));
    EXPECT_TRUE(p.CaseSensitive());
    EXPECT_FALSE(p.StateCaseSensitive(0));
}

TEST(ParserScript, EmptyScriptGivesNoTokens)
{
    TEasyParser p;
    p.SetRules({});
    EXPECT_TRUE(p.Tokens().isEmpty());
    EXPECT_TRUE(p.States().isEmpty());
    const auto runs = Runs(p, "some text");
    ASSERT_EQ(runs.size(), 1u);
    // With no states there is nothing to match against, so the line comes back as one run with
    // token -1.
    EXPECT_EQ(runs[0].Token, -1);
    EXPECT_EQ(runs[0].Text, "some text");
}

// The script is read once from top to bottom, so a rule can name just the states and tokens
// declared above it. A rule that breaks this is skipped without an error.
TEST(ParserScript, RuleLinesWithUnknownNamesAreIgnored)
{
    TEasyParser p;
    p.SetRules(ParserLines({
        "Token=Text",
        "Token=Key",
        "State=A",
        "A 'early' Later Key", // Later is declared below: ignored
        "A 'ghost' A Nothing",
        "A '' A Key",
        "State=Later",
        "A 'late' Later Key",
    }));
    // The text of a skipped rule falls back to token 0. "late" gets token 1 because its rule
    // stands after the declaration of the state Later.
    EXPECT_EQ(Runs(p, "early")[0].Token, 0);
    EXPECT_EQ(Runs(p, "ghost")[0].Token, 0);
    EXPECT_EQ(Runs(p, "late")[0].Token, 1);
}

TEST(ParserScript, RepeatedKeywordTakesTheLaterTargetAndToken)
{
    TEasyParser p;
    p.SetRules(ParserLines({"Token=Text", "Token=K1", "Token=K2", "State=A", "State=B", "A 'word' A K1",
                      "A 'WORD' B K2"}));
    QStringList words;
    // The state ignores case, so both spellings share one entry, and the second rule overwrites
    // the first one's target and token.
    EXPECT_EQ(p.GetParserState(0)->GetResWords(words), 1);
    int state = 0, pos = 1, save = 0;
    TEasySpecialDirective special = 0;
    TSpecialParamRec params;
    // Token 2 and the move to state 1 both come from the second rule, although the text is spelled
    // as in the first.
    EXPECT_EQ(p.ParseString(state, "word", pos, save, special, params), 2);
    EXPECT_EQ(state, 1);
}

TEST(ParserScript, BlockNamesFollowCommentsAndTokenDescriptions)
{
    TEasyParser p;
    p.SetRules(ParserLines({
        "Token=Text",
        "Token=Num {Numbers}",
        "State=A",
        "A [0-9]+ A Num",
        "// Words",
        "A [a-z]+ A Text",
        "Token=Plain",
        "A \\. A Text",
        "// reswords",
        "A \\, A Text",
    }));
    // The expressions come back in the order they were read, so the indices below follow the four
    // pattern rules of the script.
    QStringList exprs;
    QList<TEasyParserRegExpr *> objects;
    p.GetParserState(0)->GetExpressions(exprs, &objects);
    ASSERT_EQ(objects.size(), 4);
    const QStringList &blocks = p.GetParserState(0)->Blocks();
    EXPECT_EQ(blocks.value(objects[0]->Block()), "Numbers");
    EXPECT_EQ(blocks.value(objects[1]->Block()), "Words");
    // QStringList's value() gives an empty string for an index outside the list, so this accepts
    // an empty name as well as no block.
    EXPECT_EQ(blocks.value(objects[2]->Block()), ""); // braceless Token clears it
    // The comment "reswords" does not name a block: the rule after it has no block at all, shown
    // by -1.
    EXPECT_EQ(objects[3]->Block(), -1);
}

// The pattern on the fifth line is an unclosed set. The error has to name that line, and the rules
// read before it must still work.
TEST(ParserScript, BadPatternNamesItsLineAndKeepsWhatWasRead)
{
    TEasyParser p;
    const QStringList script = ParserLines(
        {"Token=Text", "Token=Num", "State=A", "A [0-9]+ A Num", "A [ A Text", "A 'late' A Num"});
    try {
        p.SetRules(script);
        FAIL() << "no error raised";
    } catch (const EEasyParserScriptError &e) {
        EXPECT_EQ(e.Line(), 5);
        EXPECT_TRUE(e.Message().contains("invalid mask")) << e.Message().toStdString();
    }
    EXPECT_EQ(Runs(p, "42")[0].Token, 1);
    // Reading stops at the bad line, so the keyword after it was never added and its text gets the
    // default token 0.
    EXPECT_EQ(Runs(p, "late")[0].Token, 0);
}

TEST(ParserScript, NewRulesWithoutDelimitersDropThePreviousOnes)
{
    TEasyParser p;
    p.SetRules(ParserLines({"Delimiters= ,;:", "Token=Text"}));
    // The blank after the equals sign is not part of the delimiters.
    EXPECT_EQ(p.Delimiters(), ",;:");
    p.SetRules(ParserLines({"Token=Text"}));
    EXPECT_EQ(p.Delimiters(), "");
}

TEST(ParserEngine, UnmatchedTextRunsAsWordsWithTheirBlanks)
{
    TEasyParser p;
    p.SetRules(kExample);
    // No rule matches this text. A word takes the blanks after it into its run, a symbol stands
    // alone, and the pieces get token 0, the first one declared.
    const auto runs = Runs(p, "alpha  beta;x");
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].Text, "alpha  ");
    EXPECT_EQ(runs[1].Text, "beta");
    EXPECT_EQ(runs[2].Text, ";");
    EXPECT_EQ(runs[3].Text, "x");
    for (const TRun &r : runs)
        EXPECT_EQ(r.Token, 0);
}

TEST(ParserEngine, KeywordsMatchWholeWordsOnly)
{
    TEasyParser p;
    p.SetRules(kExample);
    // The keyword run stops at the end of the word, so the blank after it is a run of its own,
    // index 1. "beginning" merely starts like the keyword; it is plain text and takes its blank
    // along.
    auto runs = Runs(p, "begin beginning BEGIN");
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].Text, "begin");
    EXPECT_EQ(runs[0].Token, 1);
    EXPECT_EQ(runs[2].Text, "beginning ");
    EXPECT_EQ(runs[2].Token, 0);
    EXPECT_EQ(runs[3].Text, "BEGIN"); // the state ignores case
    EXPECT_EQ(runs[3].Token, 1);
}

TEST(ParserEngine, KeywordsWithBlanksTakeTheLongestEntry)
{
    TEasyParser p;
    p.SetRules(ParserLines({"Token=Text", "Token=Key", "State=A", "A 'end' A Key", "A 'end if' A Key",
                      "A 'end select' A Key"}));
    // "end" alone would match too, but the longer entry is preferred.
    auto runs = Runs(p, "end if x");
    ASSERT_GE(runs.size(), 1u);
    EXPECT_EQ(runs[0].Text, "end if");
    EXPECT_EQ(runs[0].Token, 1);
    // "if" is followed by more letters, so "end if" does not end at a word boundary and the match
    // falls back to "end".
    runs = Runs(p, "end iffy");
    EXPECT_EQ(runs[0].Text, "end");
    EXPECT_EQ(runs[0].Token, 1);
}

TEST(ParserEngine, CommentStatesCarryAcrossLines)
{
    TEasyParser p;
    p.SetRules(kExample);
    const auto h = HighlightLines(p, ParserLines({"begin /* one", "two */ begin", ""}));
    EXPECT_EQ(TokenOf(p, h, 1, "/* one"), "Comment");
    EXPECT_EQ(h.EndStates[0], 1);
    EXPECT_EQ(TokenOf(p, h, 2, "two */"), "Comment");
    EXPECT_EQ(TokenOf(p, h, 2, "begin"), "Keyword");
    EXPECT_EQ(h.EndStates[1], 0);
}

// The same two rules are read in both orders. "ab" fits both patterns and changes its token with
// the order, so the position in the script decides and not how exact a pattern is.
TEST(ParserEngine, OfTwoPatternsTheLaterReadWins)
{
    TEasyParser p;
    p.SetRules(ParserLines({"Token=Text", "Token=First", "Token=Second", "State=A", "A ab A First",
                      "A a[a-z] A Second"}));
    EXPECT_EQ(Runs(p, "ab")[0].Token, 2);
    EXPECT_EQ(Runs(p, "ax")[0].Token, 2);
    p.SetRules(ParserLines({"Token=Text", "Token=First", "Token=Second", "State=A", "A a[a-z] A Second",
                      "A ab A First"}));
    EXPECT_EQ(Runs(p, "ab")[0].Token, 1);
}

TEST(ParserEngine, RulesStartingWithCharactersBeyondAscii)
{
    // The bucket of a rule and of the text at a position must agree for every
    // UTF-16 unit, in states that ignore case and in those that do not.
    for (const char *state : {"State=A", "State=A, CaseSensitive"}) {
        TEasyParser p;
        p.SetRules(ParserLines({"Token=Text", "Token=Greek", "Token=Accent", state, "A λ+ A Greek",
                          "A é[a-z]* A Accent", "A [^a-z]€ A Accent"}));
        SCOPED_TRACE(state);
        // The rule takes both Greek letters and leaves the x, which shows that the repeat works
        // beyond ASCII as well.
        EXPECT_EQ(Runs(p, "λλx")[0].Text, "λλ");
        EXPECT_EQ(Runs(p, "λλx")[0].Token, 1);
        EXPECT_EQ(Runs(p, "école")[0].Token, 2);
        EXPECT_EQ(Runs(p, "école")[0].Text, "école");
        EXPECT_EQ(Runs(p, "ł€")[0].Token, 2); // negated set reaches every bucket
    }
}

TEST(ParserEngine, EndOfLineRuleAppliesToEmptyLinesToo)
{
    TEasyParser p;
    p.SetRules(ParserLines({"Token=Text", "Token=Str", "State=A", "State=S", "A \" S Str",
                      "S [^\"]+ S Str", "S \" A Str", "S $ A Str"}));
    // The open quote leads to the string state, and the end-of-line rule leads back before the
    // line is over, so the first line ends in state 0.
    auto h = HighlightLines(p, ParserLines({"x \"open", "", "next"}));
    EXPECT_EQ(h.EndStates[0], 0);
    // In the script run above, the empty line already starts in state 0. Calling the parser
    // directly in state 1 is what puts the rule to work on an empty line. The position stays at 1,
    // as there is nothing to move over.
    int state = 1, pos = 1, save = 0;
    TEasySpecialDirective special = 0;
    TSpecialParamRec params;
    EXPECT_EQ(p.ParseString(state, "", pos, save, special, params), 1);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(pos, 1);
}

TEST(ParserEngine, UnknownStateLeavesTheLineWithoutToken)
{
    TEasyParser p;
    p.SetRules(kExample);
    // The script has two states, so 7 matches none of them. Parsing from position 2 then gives
    // token -1 and moves to 4, one past the three characters, which ends a caller's loop.
    int state = 7, pos = 2, save = 0;
    TEasySpecialDirective special = 0;
    TSpecialParamRec params;
    EXPECT_EQ(p.ParseString(state, "abc", pos, save, special, params), -1);
    EXPECT_EQ(pos, 4);
}

TEST(ParserEngine, SavedStatesNestThroughTheCallersStack)
{
    TEasyParser p;
    p.SetRules(ParserLines({"Token=Text", "Token=Brace", "State=Outer", "State=Inner",
                      "Outer \\{ Inner Brace SaveState", "Inner \\{ Inner Brace SaveState",
                      "Inner \\} Outer Brace LoadState"}));
    // The first brace saves state 0 and the second saves 1. The first closing brace therefore
    // returns to 1, although its rule names Outer, and the second one returns to 0.
    const auto h = HighlightLines(p, ParserLines({"{ {", "}", "}", "x"}));
    EXPECT_EQ(h.EndStates[0], 1);
    EXPECT_EQ(h.EndStates[1], 1);
    EXPECT_EQ(h.EndStates[2], 0);
}

namespace {

// The braces in the first rule mark the part of the match that becomes the terminator. The body
// rule takes any text, so it cannot end the body by itself.
const QStringList kHeredoc = ParserLines({
    "Token=Text",
    "Token=Str",
    "State=Code",
    "State=Body",
    "Code <<<{[a-z_]+} Body Str Heredoc",
    "Body .+ Body Str",
});

} // namespace

TEST(ParserHeredoc, TerminatorAtLineStartEndsTheBody)
{
    TEasyParser p;
    p.SetRules(kHeredoc);
    // The second line just starts with the terminator's letters and stays in the body. The third
    // has it as a whole word after blanks and a tab, which ends the body, and the rest of that
    // line is parsed as code again.
    const auto h = HighlightLines(p, ParserLines({"x <<<EOT", "EOTX is not the end", "  \tEOT;", "y"}));
    // The end state inside a heredoc also tells which terminator is awaited, so PlainState is
    // needed to compare it with a state index. Once the body is closed the state is a plain 0
    // again.
    EXPECT_EQ(TEasyParser::PlainState(h.EndStates[0]), 1);
    EXPECT_EQ(TEasyParser::PlainState(h.EndStates[1]), 1);
    EXPECT_EQ(TokenOf(p, h, 2, "EOTX is not the end"), "Str");
    EXPECT_EQ(h.EndStates[2], 0);
    EXPECT_EQ(TokenOf(p, h, 3, "EOT"), "Str");
    EXPECT_EQ(TokenOf(p, h, 3, ";"), "Text");
    EXPECT_EQ(h.EndStates[3], 0);
}

TEST(ParserHeredoc, EachDocumentKeepsItsOwnTerminator)
{
    // One parser serves every document of its language; interleaving two
    // documents must not let one's heredoc end the other's.
    TEasyParser p;
    p.SetRules(kHeredoc);
    TCounter counter;
    p.AddNotifier(MakeNotifyEvent(&counter, &TCounter::Notify));

    // Each context holds the parse state of one document. The code buffer is shared, since this
    // test does not look at the codes.
    TEasyParseContext a, b;
    std::vector<quint16> codes;
    ParseLineCodes(p, 0, "<<<AAA", a, codes);
    ParseLineCodes(p, 0, "<<<BBB", b, codes);
    // Each document is given the other's terminator first and must stay in its body, then its own,
    // which ends it.
    ParseLineCodes(p, 1, "BBB", a, codes);
    EXPECT_EQ(TEasyParser::PlainState(a.State), 1) << "BBB ended document a's heredoc";
    ParseLineCodes(p, 1, "AAA", b, codes);
    EXPECT_EQ(TEasyParser::PlainState(b.State), 1) << "AAA ended document b's heredoc";
    ParseLineCodes(p, 2, "AAA", a, codes);
    ParseLineCodes(p, 2, "BBB", b, codes);
    EXPECT_EQ(a.State, 0);
    EXPECT_EQ(b.State, 0);

    // Re-parsing the opening line gives the same state and does not disturb
    // the documents sharing the parser.
    TEasyParseContext again;
    ParseLineCodes(p, 0, "<<<AAA", again, codes);
    TEasyParseContext again2;
    ParseLineCodes(p, 0, "<<<AAA", again2, codes);
    EXPECT_EQ(again.State, again2.State);
    // Registering terminators while parsing must not look like a change of the rules to those who
    // listen to the parser.
    EXPECT_EQ(counter.Calls, 0);
}

TEST(ParserHeredoc, ChangedTerminatorChangesTheLineEndState)
{
    // The edit source re-parses following lines only when a line's end state
    // changes; renaming the terminator must therefore change it.
    TEasyParser p;
    p.SetRules(kHeredoc);
    TEasyParseContext a, b;
    std::vector<quint16> codes;
    ParseLineCodes(p, 0, "<<<EOT", a, codes);
    ParseLineCodes(p, 0, "<<<EOX", b, codes);
    // The full states differ because the terminators do, while the plain state, the body, is the
    // same for both.
    EXPECT_NE(a.State, b.State);
    EXPECT_EQ(TEasyParser::PlainState(a.State), TEasyParser::PlainState(b.State));
}

namespace {

// Stands in for the lookahead function and notes what it is called with. Accept = false refuses a
// tag; PushOpening = false accepts it but leaves the two flag lists empty.
struct TJsxRecorder {
    QStringList Texts;
    QStringList Matched;
    bool Accept = true;
    bool PushOpening = true;

    // The returned function refers to this recorder, so the recorder must stay alive for as long
    // as the parser may call it.
    TJsxLookaheadFunction Function()
    {
        return [this](TEasySpecialDirective special, TSpecialParamRec &params, QStringView text,
                      bool &, bool &) {
            Texts << text.toString();
            if (sdHas(special, sdLookaheadJsxEnded)) {
                Matched << params.StringData;
                // The lists work as a stack with one pair of flags per open tag. An end without an
                // open tag is refused, which also avoids removing from an empty list.
                if (params.JsxIsOpeningTag.isEmpty())
                    return false;
                params.JsxIsOpeningTag.removeLast();
                // Both lists lose their last entry together, so they stay equally long. The
                // closing flag is the answer.
                return params.JsxIsClosingTag.takeLast();
            }
            if (Accept && PushOpening) {
                params.JsxIsOpeningTag.append(true);
                params.JsxIsClosingTag.append(true);
            }
            return Accept;
        };
    }
};

// The rule for a tag is read after the one for a single "<", so it is tried first, and the plain
// rule is left for when the lookahead refuses. Tokens are Text 0, Tag 1 and Less 2.
const QStringList kJsx = ParserLines({
    "Token=Text",
    "Token=Tag",
    "Token=Less",
    "State=Code",
    "State=Tag",
    "Code < Code Less",
    "Code <[a-z]* Tag Tag Lookahead:Jsx",
    "Tag [a-z]+ Tag Tag",
    "Tag /> Code Tag Lookahead:JsxEnded",
});

} // namespace

TEST(ParserJsx, AcceptedOpeningTagSavesTheState)
{
    TEasyParser p;
    p.SetRules(kJsx);
    TJsxRecorder rec;
    p.SetJsxLookaheadFunction(rec.Function());

    TEasyParseContext ctx;
    std::vector<quint16> codes;
    ParseLineCodes(p, 0, "<br/>x", ctx, codes);
    // The function gets the text from the start of the match to the end of the line, not just the
    // matched part.
    EXPECT_EQ(rec.Texts.value(0), "<br/>x");
    EXPECT_EQ(rec.Matched, QStringList{"/>"});
    // There is one code per character, counted from 0: "<br" fills 0 to 2 and "/>" starts at 3.
    EXPECT_EQ(codes[0], 1);
    EXPECT_EQ(codes[3], 1);
    EXPECT_EQ(ctx.State, 0);
    EXPECT_TRUE(ctx.Stack.isEmpty()); // pushed at "<br", popped at "/>"
}

TEST(ParserJsx, RejectedOrMissingFunctionFallsBackToTheNextRule)
{
    TEasyParser p;
    p.SetRules(kJsx);
    EXPECT_EQ(Runs(p, "<a")[0].Token, 2) << "without a function the JSX rule never matches";

    TJsxRecorder rec;
    rec.Accept = false;
    p.SetJsxLookaheadFunction(rec.Function());
    const auto runs = Runs(p, "<a");
    // After the refusal nothing of the longer match is kept: the run is the single character and
    // the letter is parsed anew.
    EXPECT_EQ(runs[0].Text, "<");
    EXPECT_EQ(runs[0].Token, 2);
}

TEST(ParserJsx, EmptyStackReadsAsNotOpening)
{
    TEasyParser p;
    p.SetRules(kJsx);
    TJsxRecorder rec;
    rec.PushOpening = false; // accepts but leaves the stacks empty
    p.SetJsxLookaheadFunction(rec.Function());
    // The 5 is a marker no state here uses, so an unwanted write to the saved state would show.
    int state = 0, pos = 1, save = 5;
    TEasySpecialDirective special = 0;
    TSpecialParamRec params;
    EXPECT_EQ(p.ParseString(state, "<a", pos, save, special, params), 1);
    EXPECT_FALSE(sdHas(special, sdSaveState));
    EXPECT_EQ(save, 5);
    // The tag is still accepted and the state moves on to Tag; what is left out is saving the old
    // state.
    EXPECT_EQ(state, 1);
}

TEST(SourceParser, WalksTokensOverLinesAndPeeksWithoutMoving)
{
    TEasySourceParser p;
    p.SetRules(kExample);
    // The parser has rules but no text yet, and starting without text raises an exception.
    EXPECT_THROW(p.Reset(), std::exception);
    const QStringList lines = ParserLines({"begin x", "", "/* c */"});
    // The parser is given a pointer to the list, which therefore has to outlive the walk.
    p.SetStrings(&lines);
    p.Reset();
    QStringList seen;
    QString peeked;
    // Looking ahead returns the first token and leaves the position alone, so the loop below still
    // begins with "begin".
    EXPECT_EQ(p.PeekToken(peeked), 1);
    EXPECT_EQ(peeked, "begin");
    EXPECT_EQ(p.LineIndex(), 0);
    while (!p.EndOfSource()) {
        const int t = p.NextToken();
        if (t < 0)
            break;
        seen << QStringLiteral("%1:%2:%3").arg(p.LineIndex()).arg(t).arg(p.TokenString());
    }
    EXPECT_EQ(seen, (QStringList{"0:1:begin", "0:0: ", "0:0:x", "2:2:/*", "2:2: ", "2:2:c",
                                 "2:2: ", "2:2:*/"}));
}

TEST(SourceParser, NestedBlocksUnwindLikeTheEditSource)
{
    // A call inside a call, as in a Less mixin call ".m(rgba(0,0,0,.1));": each ")"
    // returns to the state its "(" left, so the "{" on the next line is a symbol again.
    TEasySourceParser p;
    // The rule for ")" names Top, but the saved state takes precedence: in "((x))" the first ")"
    // goes back to Paren and the second to Top.
    p.SetRules(ParserLines({"Token=Text", "Token=Sym", "State=Top", "State=Paren",
                      "Top \\( Paren Sym SaveState", "Top \\{ Top Sym",
                      "Paren \\( Paren Sym SaveState", "Paren \\) Top Sym LoadState"}));
    const QStringList lines = ParserLines({"((x))", "{"});
    p.SetStrings(&lines);
    p.Reset();
    QStringList seen;
    QString peeked;
    while (!p.EndOfSource()) {
        // The token ahead is the ")" that loads a saved state. If the look ahead used up that
        // entry, the real step would return to the wrong state.
        if (p.LineIndex() == 0 && p.TokenString() == "x")
            p.PeekToken(peeked); // a look ahead leaves the saved states as they were
        const int t = p.NextToken();
        if (t < 0)
            break;
        seen << QStringLiteral("%1:%2").arg(p.TokenString()).arg(t);
    }
    EXPECT_EQ(peeked, ")");
    // Paren has no rule for "{", so token 1 there proves that the walk was back in Top when it
    // reached the second line.
    EXPECT_EQ(seen, (QStringList{"(:1", "(:1", "x:0", "):1", "):1", "{:1"}));
}
