// The shipped rule scripts: they load, and they colour small real-world files
// of their language correctly at chosen spots.

#include "editor/EasyParserScripts.h"
#include "editor/tests/test_parser_support.h"
#include "testing/TestFolders.h"
#include "testing/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace editor;
using parser_test::HighlightLines;
using parser_test::TokenOf;

namespace {

// Joins the test directory, the fixtures folder and a bare file name, so "sample.css" becomes
// testDir() + "/fixtures/sample.css". The name is read as Latin-1, which is enough for the plain
// ASCII names used here.
QString FixturePath(const char *Name)
{
    return testing_support::testDir() + "/fixtures/" + QLatin1String(Name);
}

// Collects warnings while alive.
class TWarnings {
public:
    // Qt has one message handler for the whole process, and installing a new one returns the one
    // it replaces. That pointer is kept so the destructor can put it back; two objects alive at
    // once must therefore be destroyed in reverse order.
    TWarnings() { Previous = qInstallMessageHandler(&TWarnings::Handler); }
    ~TWarnings() { qInstallMessageHandler(Previous); }
    // Returns a reference, so a test can empty the list as well as read it. The list belongs to
    // the class and not to an object: it outlives each TWarnings, and the constructor does not
    // clear it. A test that counts messages has to call clear() first, or it would also count what
    // earlier tests left behind.
    static QStringList &Messages()
    {
        // A function-local static, because the handler is a plain function pointer that Qt calls
        // without any object to hang the list on.
        static QStringList m;
        return m;
    }

private:
    // The message type is ignored, so a debug message counts just like a warning. Nothing is
    // passed on to the previous handler: while an object is alive the text goes to the list and
    // not to the console, which is why the tests print the messages themselves when a check fails.
    static void Handler(QtMsgType, const QMessageLogContext &, const QString &Msg)
    {
        Messages() << Msg;
    }
    QtMessageHandler Previous;
};

// Points the script loader at the shipped parsers for one scope. The setting is global, and the
// destructor also runs when an ASSERT leaves the function early. It resets the directory to a null
// string, not to the value before, so these scopes are meant to follow one another and not to
// nest: an inner one would take the directory away from the outer.
struct TScriptsDir {
    TScriptsDir() { SetParserScriptsDir(testing_support::dataDir() + "/parsers"); }
    ~TScriptsDir() { SetParserScriptsDir(QString()); }
};

// One expectation: the piece of text on the given line must carry the named token. Spots are
// looked up independently of each other, so their order in a list has no effect.
struct TSpot {
    // Counted from 1, as an editor shows it.
    int Line;
    // UTF-8 text to look for in the line, written as a C++ literal: a backslash in the fixture is
    // doubled here, so "\\d" looks for \d.
    const char *Text;
    const char *Token;
    // Which match on the line is meant, counted from 1. In "--#{$prefix}x: 1px;" the first x is
    // inside $prefix and the second follows the closing brace, so a spot for the latter needs 2.
    int Occurrence = 1;
};

// Colours a whole fixture with one shipped script and compares the chosen spots. It returns void
// because the ASSERT macros need that. A failed ASSERT leaves this helper and not the calling
// test, so a test with several calls still runs the later ones.
void CheckSpots(const char *ParserName, const char *Fixture, const std::vector<TSpot> &Spots)
{
    TScriptsDir dir;
    TEasyEditorParser p;
    // The object name picks the script, so it has to be set before InitParserScript: a parser
    // named "CSSParser" reads CSSParser.dat.
    p.setObjectName(QLatin1String(ParserName));
    ASSERT_TRUE(InitParserScript(p));
    const QString text = QString::fromUtf8(testing_support::readFile(FixturePath(Fixture)));
    // Stops at an empty text, so an unreadable or empty fixture gives one clear failure with its
    // name instead of one for each spot.
    ASSERT_FALSE(text.isEmpty()) << Fixture;
    // The text is coloured once from its first line on, because the colour of a line can depend on
    // the state the lines above leave, as inside a comment or a style element. All spots are then
    // read from this one result.
    const auto h = HighlightLines(p, parser_test::SplitText(text));
    for (const TSpot &s : Spots) {
        // Converting to std::string makes the comparison go by content, not by pointer, and lets a
        // failure print both names. EXPECT keeps the loop going, so one run shows all the wrong
        // spots, each with fixture and line.
        EXPECT_EQ(TokenOf(p, h, s.Line, QString::fromUtf8(s.Text), s.Occurrence).toStdString(),
                  s.Token)
            << Fixture << ":" << s.Line << " at \"" << s.Text << "\"";
    }
}

} // namespace

// Covers what the colour tests take for granted: the script is found, it loads without a message,
// and it fills in tokens and a language.
TEST(ParserScripts, EveryShippedScriptLoadsCleanly)
{
    TScriptsDir dir;
    TWarnings warnings;
    // The list is shared by the whole test program, so it is emptied before the loads whose
    // messages are judged below.
    TWarnings::Messages().clear();
    for (const char *name :
         {"HTMLParser", "CSSParser", "SassParser", "LessParser", "JSParser", "PHPParser",
          "XMLParser", "TxtParser", "SVGParser", "MarkdownParser"}) {
        // A new parser for each name. InitParserScript keeps rules a parser already has, so a
        // reused one would go on with the first script and the other nine would never be tested.
        TEasyEditorParser p;
        p.setObjectName(QLatin1String(name));
        EXPECT_TRUE(InitParserScript(p)) << name;
        // More than one token means the script brought something besides the neutral "tnone".
        EXPECT_GT(p.Tokens().size(), 1) << name;
        EXPECT_FALSE(p.Language().isEmpty()) << name;
        // Token 0 must be the one for uncoloured text. value(0) gives an empty string on an empty
        // list, where indexing would be out of range, so a script that read nothing fails here
        // without crashing.
        EXPECT_EQ(p.Tokens().value(0), "tnone") << name;
        // The JSX lookahead function must be set for each of these scripts, also for those of
        // languages without JSX, such as CSS or plain text.
        EXPECT_TRUE(bool(p.JsxLookaheadFunction())) << name;
    }
    // Checked once, after all ten loads, because the list gathers them all. The joined messages
    // are printed on failure, since the handler has kept them off the console.
    EXPECT_TRUE(TWarnings::Messages().isEmpty()) << TWarnings::Messages().join('\n').toStdString();
}

// Covers two ways a parser gets its rules other than from a file of its own name: by sharing
// another language's script, and by having been given rules beforehand.
TEST(ParserScripts, SvgSharesTheHtmlScriptAndLoadedRulesAreKept)
{
    TScriptsDir dir;
    TEasyEditorParser svg, html;
    svg.setObjectName("SVGParser");
    html.setObjectName("HTMLParser");
    ASSERT_TRUE(InitParserScript(svg));
    ASSERT_TRUE(InitParserScript(html));
    // Comparing the complete rule lists proves the sharing; equal tokens alone could also come
    // from two similar scripts.
    EXPECT_EQ(svg.Rules(), html.Rules());

    TEasyEditorParser own;
    own.setObjectName("CSSParser");
    // Rules set by hand before the load. The name "CSSParser" would match a shipped script, yet
    // InitParserScript must report success and leave the tokens as "tnone" and "mine", with none
    // of the CSS tokens added.
    own.SetRules({"Token=tnone", "Token=mine", "State=A"});
    EXPECT_TRUE(InitParserScript(own));
    EXPECT_EQ(own.Tokens(), (QStringList{"tnone", "mine"}));
}

TEST(ParserScripts, LoadFailuresAreReportedWithFileAndLine)
{
    // A new, empty directory, so no script can be found in it until the test writes one.
    QTemporaryDir tmp;
    // Set by hand because TScriptsDir can only point to the shipped scripts. The last line of the
    // test resets the directory in the same way that its destructor does.
    SetParserScriptsDir(tmp.path());
    TWarnings warnings;
    TWarnings::Messages().clear();

    TEasyEditorParser missing;
    missing.setObjectName("CSSParser");
    EXPECT_FALSE(InitParserScript(missing));
    // ASSERT and not EXPECT, because the next line reads element 0, which must exist. The exact
    // count also shows that one failed load gives one message, not several.
    ASSERT_EQ(TWarnings::Messages().size(), 1);
    EXPECT_TRUE(TWarnings::Messages()[0].contains("CSSParser.dat"));
    EXPECT_TRUE(missing.Tokens().isEmpty());

    testing_support::writeFile(tmp.filePath("JSParser.dat"),
                               "Token=tnone\nToken=num\nState=A\nA [0-9]+ A num\nA [ A tnone\n");
    TEasyEditorParser bad;
    bad.setObjectName("JSParser");
    EXPECT_FALSE(InitParserScript(bad));
    // Two in total, because the list was not cleared in between: one message for the script that
    // was not there and one for the bad rule. The new one is element 1.
    ASSERT_EQ(TWarnings::Messages().size(), 2);
    EXPECT_TRUE(TWarnings::Messages()[1].contains("JSParser.dat:5"))
        << TWarnings::Messages()[1].toStdString();
    EXPECT_EQ(bad.Tokens(), (QStringList{"tnone", "num"})); // what was read stays
    SetParserScriptsDir(QString());
}

// Shows that the hooks are called during InitParserScript and that what they add becomes part of
// the parser, as a rule and as a style.
TEST(ParserScripts, HooksAddWordsStylesAndFunctions)
{
    TScriptsDir dir;
    // A reference to the shared hooks, so the assignments below change what InitParserScript uses.
    // A copy would leave the loader without them.
    TParserScriptHooks &hooks = ParserScriptHooks();
    // A copy of the whole set, taken before anything is changed, to be put back after the load.
    // Without it the custom word and the bold comments would reach the CSS parsers of later tests.
    const TParserScriptHooks saved = hooks;
    hooks.AddCustomResWords = [](TEasyEditorParser &, QStringList &lines) {
        // One more line in the form the script files use: state, pattern, next state, token. In
        // state Top the word "custom-word" is coloured as tcssatrule and the state stays Top.
        lines << "Top 'custom-word' Top tcssatrule";
    };
    hooks.ApplyStoredStyles = [](TEasyEditorParser &p) {
        // Finds the style by its token name, so it relies on the script's tokens having their
        // styles by the time the hook is called.
        p.Styles()[p.Styles().IndexOfName("tcsscomment")]->SetFontStyle(fsBold);
    };
    TEasyEditorParser p;
    p.setObjectName("CSSParser");
    EXPECT_TRUE(InitParserScript(p));
    // Restored as soon as the load is done. The checks below still hold without the hooks, because
    // the added rule and the font style now belong to p.
    hooks = saved;
    EXPECT_EQ(p.Styles()[p.GetStyleByName("tcsscomment")]->FontStyle(), fsBold);
    // The word is followed by a brace, the place where a plain name is otherwise a selector, so
    // tcssatrule here has to come from the added rule.
    const auto h = HighlightLines(p, {"custom-word {"});
    EXPECT_EQ(TokenOf(p, h, 1, "custom-word").toStdString(), "tcssatrule");
}

TEST(ParserScripts, Css)
{
    CheckSpots("CSSParser", "sample.css",
               {
                   {1, "@charset", "tcssatrule"},
                   {1, "\"utf-8\"", "tcssstring"},
                   {2, "url(", "tcssfunction"},
                   {2, "\"theme.css\"", "tcssstring"},
                   {2, "screen", "tcssvalue"},
                   {3, "@layer", "tcssatrule"},
                   {5, "/* Layout", "tcsscomment"},
                   {6, "spans two lines */", "tcsscomment"},
                   {7, ":root", "tcsspseudo"},
                   {8, "--brand-color", "tcssvariable"},
                   {8, "#1a73e8", "tcsscolor"},
                   {9, "calc", "tcssfunction"},
                   {9, "1rem", "tcssinteger"},
                   {12, ".card", "tcssclass"},
                   {12, "h2", "tcssselector"},
                   {12, ":hover", "tcsspseudo"},
                   {12, "#main", "tcssid"},
                   {12, "[href^=", "tcssattribute"},
                   {12, "\"http\"", "tcssstring"},
                   {13, "color", "tcssresword"},
                   {13, "--brand-color", "tcssvariable"},
                   {13, "!important", "tcssimportant"},
                   {14, "images/bg.png", "turl"},
                   {14, "no-repeat", "tcssvalue"},
                   {15, "'Helvetica Neue'", "tcssstring"},
                   {16, "\"a \\\"quoted\\\" word\"", "tcssstring"},
                   {17, "-0.5em", "tcssinteger"},
                   {17, ".25em", "tcssinteger"},
                   {22, "&", "tcssselector"},
                   {22, ":hover", "tcsspseudo"},
                   {22, "red", "tcssvalue"},
                   {23, ".title", "tcssclass"},
                   {24, "font-weight", "tcssresword"},
                   {28, "@media", "tcssatrule"},
                   {28, "and", "tcssatrule"},
                   {28, "max-width", "tcssresword"},
                   {29, ".card", "tcssclass"},
                   {29, "display", "tcssresword"},
                   {32, "@supports", "tcssatrule"},
                   {33, "main", "tcssselector"},
                   {37, "p", "tcssselector"},
                   {37, "margin", "tcssresword"},
                   {41, "from", "tcssselector"},
                   {41, "rotate", "tcssfunction"},
                   {42, "50%", "tcssselector"},
                   {42, "opacity", "tcssresword"},
               });
}

// Three languages in one page. The style element is coloured with the CSS tokens, the script
// element with the JavaScript ones, and both closing tags must be ttag again, which shows that the
// way back to markup works.
TEST(ParserScripts, Html)
{
    CheckSpots("HTMLParser", "sample.html",
               {
                   {1, "<!DOCTYPE html>", "tdirective"},
                   {2, "<html", "ttag"},
                   {2, "lang", "tattribute"},
                   {2, "\"en\"", "tstring"},
                   {5, "Caf", "tnone"},
                   {5, "&eacute;", "tentity"},
                   {5, "&amp;", "tentity"},
                   {5, "</title>", "ttag"},
                   {7, "body", "tcssselector"},
                   {7, "margin", "tcssresword"},
                   {7, "#333", "tcsscolor"},
                   {8, ":hover", "tcsspseudo"},
                   {9, "</style>", "ttag"},
                   {10, "\"app.js\"", "tstring"},
                   {10, "</script>", "ttag"},
                   {12, "const", "tresword"},
                   {12, "reduce", "tident"},
                   {12, "/", "tsymbol", 1},
                   {13, "/^\\d+$/", "tregexp"},
                   {13, "`Total: ", "ttemplate"},
                   {13, "${", "tsymbol"},
                   {14, "</script>", "ttag"},
                   {16, "data-id", "tattribute"},
                   {16, "'42'", "tstring"},
                   {16, "hidden", "tattribute"},
                   {17, "<!-- main navigation -->", "tcomment"},
                   {18, "&lt;", "tentity"},
                   {18, "&#169;", "tentity"},
                   {18, "chips", "tnone"},
                   {19, "=logo.png", "tstring"},
                   {19, "\"Logo\"", "tstring"},
                   {20, "</body>", "ttag"},
               });
}

TEST(ParserScripts, JavaScriptWithJsx)
{
    CheckSpots("JSParser", "sample.jsx",
               {
                   {1, "import", "tresword"},
                   {1, "'react'", "tstring"},
                   {3, "/* Counter component */", "tcomment"},
                   {4, "function", "tresword"},
                   {4, "Counter", "tident"},
                   {6, "/ab+c/gi", "tregexp"},
                   {7, "/", "tsymbol"},
                   {8, "`Count: ", "ttemplate"},
                   {8, "${", "tsymbol", 1},
                   {8, "count", "tident", 1},
                   {8, "`", "ttemplate", 2},
                   {8, " items`", "ttemplate"},
                   {8, "\"one\"", "tstring"},
                   {8, " done`", "ttemplate"},
                   {9, "// a line comment", "tcomment"},
                   {11, "<div", "ttag"},
                   {11, "className", "tattribute"},
                   {11, "\"counter\"", "tstring"},
                   {11, "setCount", "tident"},
                   {12, "<span>", "ttag"},
                   {12, "Clicked ", "tjsxtext"},
                   {12, "count", "tident"},
                   {12, " times", "tjsxtext"},
                   {12, "</span>", "ttag"},
                   {13, "<br", "ttag"},
                   {14, "<Label", "ttag"},
                   {14, "text", "tattribute"},
                   {15, "</div>", "ttag"},
                   {16, ");", "tsymbol"},
                   {18, "const", "tresword"},
                   {18, "<", "tsymbol"},
                   {18, "b", "tident"},
               });
}

TEST(ParserScripts, PhpInsideHtml)
{
    CheckSpots("PHPParser", "sample.php",
               {
                   {3, "<body>", "ttag"},
                   {4, "<?php", "tdirective"},
                   {5, "// greet the visitor", "tcomment"},
                   {6, "$name", "tphpvar"},
                   {6, "\"World\"", "tstring"},
                   {8, "echo", "tphpresword"},
                   {8, "<<<EOT", "tstring"},
                   {9, "Hello ", "tstring"},
                   {9, "$name", "tphpstringvar"},
                   {9, "{$count}", "tphpstringvar"},
                   {10, "EOT", "tstring"},
                   {10, ";", "tphpsymbol"},
                   {12, "No $interpolation here", "tstring"},
                   {13, ";", "tphpsymbol"},
                   {14, "function", "tphpresword"},
                   {14, "$items", "tphpvar"},
                   {15, "return", "tphpresword"},
                   {15, "# shell comment", "tcomment"},
                   {17, "?>", "tdirective"},
                   {18, "class", "tattribute"},
                   {18, "Done: ", "tnone"},
                   {18, "<?=", "tdirective"},
                   {18, "$name", "tphpvar"},
                   {18, "?>", "tdirective"},
                   {18, "</p>", "ttag"},
                   {20, "color", "tcssresword"},
                   {21, "</style>", "ttag"},
               });
}

// The braced syntax. What it adds to CSS is coloured with the CSS tokens: a variable and an
// interpolation are both tcssvariable, and @mixin and @include are at-rules.
TEST(ParserScripts, Sass)
{
    // Both "darken" and "div" are functions here; the latter is also an element name, so its place
    // within a value has to decide. The "10%" is a number, as it stands in an argument list and
    // not in front of a block.
    CheckSpots("SassParser", "sample.scss",
               {
                   {1, "$primary", "tcssvariable"},
                   {1, "#ff6600", "tcsscolor"},
                   {2, "@use", "tcssatrule"},
                   {4, "@mixin", "tcssatrule"},
                   {4, "$radius", "tcssvariable"},
                   {5, "border-radius", "tcssresword"},
                   {5, "$radius", "tcssvariable"},
                   {8, "// line comment", "tcsscomment"},
                   {9, ".button", "tcssclass"},
                   {10, "$primary", "tcssvariable"},
                   {11, "@include", "tcssatrule"},
                   {12, "darken", "tcssfunction"},
                   {12, "10%", "tcssinteger"},
                   {13, "#{$name}", "tcssvariable"},
                   {13, "width", "tcssresword"},
                   {13, "div", "tcssfunction"},
               });
}

TEST(ParserScripts, SassIndentedSyntax)
{
    // Without braces and semicolons each line is read on its own: a property
    // line is no selector, and a value, a variable or an at-rule ends with
    // its line.
    CheckSpots("SassParser", "sample.sass",
               {
                   {1, "// Site styles", "tcsscomment"},
                   {2, "@use", "tcssatrule"},
                   {2, "\"sass:math\"", "tcssstring"},
                   {3, "$primary", "tcssvariable"},
                   {3, "#ff6600", "tcsscolor"},
                   {4, "4px", "tcssinteger"},
                   {4, "!default", "tcssimportant"},
                   {6, "=rounded", "tcssatrule"},
                   {6, "$radius", "tcssvariable"},
                   {7, "border-radius", "tcssresword"},
                   {7, "$radius", "tcssvariable"},
                   {9, "nav", "tcssselector"},
                   {10, "ul", "tcssselector"},
                   {11, "margin", "tcssresword"},
                   {11, "0", "tcssinteger"},
                   {11, "auto", "tcssvalue"},
                   {12, "div", "tcssfunction"},
                   {12, "$pad", "tcssvariable"},
                   {13, "list-style", "tcssresword"},
                   {13, "none", "tcssvalue"},
                   {14, "li", "tcssselector"},
                   {16, "+rounded", "tcssatrule"},
                   {16, "8px", "tcssinteger"},
                   {17, "a", "tcssselector"},
                   {17, ":hover", "tcsspseudo"},
                   {18, "color", "tcssresword"},
                   {18, "darken", "tcssfunction"},
                   {18, "10%", "tcssinteger"},
                   {19, "url(", "tcssfunction"},
                   {19, "img/bg.png", "turl"},
                   {19, "no-repeat", "tcssvalue"},
                   {20, "\"Open Sans\"", "tcssstring"},
                   {20, "sans-serif", "tcssvalue"},
                   {21, ".icon-", "tcssclass"},
                   {21, "#{$name}", "tcssvariable"},
                   {22, "width", "tcssresword"},
                   {24, "@media", "tcssatrule"},
                   {24, "screen", "tcssvalue"},
                   {24, "max-width", "tcssresword"},
                   {24, "600px", "tcssinteger"},
                   {25, "nav", "tcssselector"},
                   {26, "display", "tcssresword"},
                   {28, "%message", "tcssclass"},
                   {29, "border", "tcssresword"},
                   {29, "#ccc", "tcsscolor"},
                   {30, ".ok", "tcssclass"},
                   {31, "@extend", "tcssatrule"},
                   {31, "%message", "tcssclass"},
                   {32, "green", "tcssvalue"},
                   {32, "!important", "tcssimportant"},
                   {33, "font", "tcssresword"},
                   {34, "family", "tcssresword"},
                   {34, "serif", "tcssvalue"},
               });
    // Every line ends where the next one starts: at the top.
    TScriptsDir dir;
    // A second parser and a second run, because CheckSpots keeps its result to itself and compares
    // tokens, not states.
    TEasyEditorParser p;
    p.setObjectName(QLatin1String("SassParser"));
    ASSERT_TRUE(InitParserScript(p));
    const auto h = HighlightLines(p, parser_test::SplitText(QString::fromUtf8(
                                         testing_support::readFile(FixturePath("sample.sass")))));
    // Checks the state after each line, not just after the last, since a line that leaves a state
    // open could still colour the chosen spots correctly. The index starts at 0, so 1 is added for
    // the message.
    for (size_t i = 0; i < h.EndStates.size(); ++i)
        EXPECT_EQ(h.EndStates[i], p.InitialState()) << "line " << i + 1;
}

// In Less a variable and an at-rule both begin with "@": "@primary" must be tcssvariable and
// "@import" tcssatrule, although the script sees the same first character.
TEST(ParserScripts, Less)
{
    CheckSpots("LessParser", "sample.less",
               {
                   {1, "@primary", "tcssvariable"},
                   {1, "#ff6600", "tcsscolor"},
                   {2, "@import", "tcssatrule"},
                   {2, "\"base.less\"", "tcssstring"},
                   {4, "// line comment", "tcsscomment"},
                   {5, ".mixin", "tcssclass"},
                   {5, "@a", "tcssvariable", 1},
                   {5, "2px", "tcssinteger"},
                   {5, "border", "tcssresword"},
                   {5, "solid", "tcssvalue"},
                   {7, "@primary", "tcssvariable"},
                   {8, "4px", "tcssinteger"},
                   {9, "darken", "tcssfunction"},
                   {10, "@{name}", "tcssvariable"},
                   {10, "\"calc(100% - 10px)\"", "tcssstring"},
               });
}

namespace {

// Spots in a short text of its own, for faults that need only a few lines.
void CheckTextSpots(const char *ParserName, const char *Text, const std::vector<TSpot> &Spots)
{
    // The same order as in CheckSpots: directory, object name, load, then one run over the whole
    // text. ASSERT guards the load because the checks below mean nothing without rules.
    TScriptsDir dir;
    TEasyEditorParser p;
    p.setObjectName(QLatin1String(ParserName));
    ASSERT_TRUE(InitParserScript(p));
    // Line numbers in the spots count the "\n" in the literal, starting at 1, so when a line is
    // added to a text the numbers of the spots below it have to move as well.
    const auto h = HighlightLines(p, parser_test::SplitText(QString::fromUtf8(Text)));
    for (const TSpot &s : Spots)
        EXPECT_EQ(TokenOf(p, h, s.Line, QString::fromUtf8(s.Text), s.Occurrence).toStdString(),
                  s.Token)
            << ParserName << ":" << s.Line << " at \"" << s.Text << "\"";
    // The last line must end in the state the parser starts in. This finds a fault that no spot
    // shows, such as an interpolation brace counted as a block, which leaves a level open at the
    // end. A text given to this helper must therefore close everything it opens, and must have at
    // least one line.
    EXPECT_EQ(h.EndStates.back(), p.InitialState()) << ParserName << ": the text ends unbalanced";
}

} // namespace

TEST(ParserScripts, MarkdownFencesCloseWithLongerFences)
{
    // A fence may close with more backticks than it opened with; one opened with four
    // stays open over a line of three.
    CheckTextSpots("MarkdownParser",
                   "```\n"
                   "plain\n"
                   "````\n"
                   "```css\n"
                   ".a { color: red; }\n"
                   "`````\n"
                   "Some *text*\n"
                   "````\n"
                   "```\n"
                   "still code\n"
                   "````\n"
                   "~~~\n"
                   "tilde\n"
                   "~~~~\n"
                   "after\n",
                   {
                       {2, "plain", "tcode"},
                       {3, "````", "tcode"},
                       {5, ".a", "tcssclass"},
                       {5, "color", "tcssresword"},
                       {7, "*text*", "titalic"},
                       {9, "```", "tcode"},
                       {10, "still code", "tcode"},
                       {13, "tilde", "tcode"},
                       {15, "after", "tnone"},
                   });
}

TEST(ParserScripts, SassBracedLinesThatLookIndentedKeepTheirBlocks)
{
    // The braced syntax writes an at-rule, a variable or a map over several
    // lines; they stay one statement, and what follows is coloured as before.
    CheckTextSpots("SassParser",
                   "@include breakpoint(\n"
                   "  $from: mobile\n"
                   ") {\n"
                   "  color: red;\n"
                   "}\n"
                   "$map: (\n"
                   "  small: 576px,\n"
                   "  large: 992px\n"
                   ");\n"
                   "@media screen\n"
                   "{\n"
                   "  a { color: blue; }\n"
                   "}\n"
                   ".b {\n"
                   "  margin: 0;\n"
                   "}\n",
                   {
                       {1, "@include", "tcssatrule"},
                       {2, "$from", "tcssvariable"},
                       {4, "color", "tcssresword"},
                       {4, "red", "tcssvalue"},
                       {7, "576px", "tcssinteger"},
                       {8, "992px", "tcssinteger"},
                       {10, "@media", "tcssatrule"},
                       {12, "color", "tcssresword"},
                       {14, ".b", "tcssclass"},
                       {15, "margin", "tcssresword"},
                       {15, "0", "tcssinteger"},
                   });
}

TEST(ParserScripts, SassInterpolationsInDeclarationsStayValues)
{
    // "#{" holds a brace, yet a declaration holding an interpolation is no
    // nested rule; strings in interpolations, and interpolations in those,
    // close in turn; what follows is coloured as before. A nested rule whose
    // pseudo-class is followed by an id is no declaration.
    CheckTextSpots("SassParser",
                   ".a {\n"
                   "  width: #{$w};\n"
                   "  --#{$prefix}x: 1px;\n"
                   "  color: var(--#{$prefix}body-color);\n"
                   "  margin-#{$side}: 0 auto;\n"
                   "  border: 1px solid #fff #{$x};\n"
                   "  content: \"#{f(\"-#{$d}-l\")}\";\n"
                   "  margin: #{f('-#{$d}-l')} 0;\n"
                   "  li#main { d: e; }\n"
                   "  .b-#{$c} &:hover { e: f; }\n"
                   "  li:hover #menu { g: h; }\n"
                   "}\n"
                   ".c { color: red; }\n",
                   {
                       {2, "width", "tcssresword"},   {2, "#{$w}", "tcssvariable"},
                       {3, "--", "tcssvariable"},     {3, "x", "tcssresword", 2},
                       {3, "1px", "tcssinteger"},     {4, "color", "tcssresword"},
                       {4, "var", "tcssfunction"},    {4, "body-color", "tcssvalue"},
                       {5, "margin-", "tcssresword"}, {5, "auto", "tcssvalue"},
                       {6, "border", "tcssresword"},  {6, "solid", "tcssvalue"},
                       {7, "content", "tcssresword"}, {7, "-l", "tcssstring"},
                       {7, "#{$d}", "tcssvariable"},  {8, "margin", "tcssresword"},
                       {8, "0", "tcssinteger"},       {9, "li", "tcssselector"},
                       {9, "#main", "tcssid"},        {9, "d", "tcssresword"},
                       {10, "&", "tcssselector"},     {10, "f", "tcssvalue"},
                       {11, "li", "tcssselector"},    {11, "#menu", "tcssid"},
                       {11, "g", "tcssresword"},      {13, ".c", "tcssclass"},
                       {13, "color", "tcssresword"},  {13, "red", "tcssvalue"},
                   });
}

// Without braces, nothing but the line end closes these statements, even when an interpolation
// stands last on the line.
TEST(ParserScripts, SassIndentedLinesWithInterpolationsEndWithTheirLine)
{
    CheckTextSpots("SassParser",
                   ".a\n"
                   "  @at-root #{&}__x\n"
                   "    color: red\n"
                   "  @at-root #{$sel}\n"
                   "    width: 1px\n"
                   "$name: #{$prefix}-x\n"
                   "b\n"
                   "  color: blue\n"
                   "  #{$prop}-left: $v\n"
                   "  flex-#{$op}: 1\n"
                   "  margin-#{$side}:\n"
                   "    top: 0\n",
                   {
                       {2, "@at-root", "tcssatrule"},
                       {3, "red", "tcssvalue"},
                       {4, "@at-root", "tcssatrule"},
                       {5, "1px", "tcssinteger"},
                       {6, "$name", "tcssvariable"},
                       {7, "b", "tcssselector"},
                       {8, "blue", "tcssvalue"},
                       {9, "#{$prop}", "tcssvariable"},
                       {9, "-left", "tcssresword"},
                       {9, "$v", "tcssvariable"},
                       {10, "flex-", "tcssresword"},
                       {10, "1", "tcssinteger"},
                       {11, "margin-", "tcssresword"},
                       {12, "top", "tcssresword"},
                   });
}

TEST(ParserScripts, LessInterpolationsInDeclarationsStayValues)
{
    CheckTextSpots("LessParser",
                   ".a {\n"
                   "  content: \"@{separator}\\00a0\";\n"
                   "  src: url(\"@{path}@{name}.eot\");\n"
                   "  border-@{side}: 0;\n"
                   "  width: ~\"calc(100% - @{w})\";\n"
                   "  color: red;\n"
                   "}\n"
                   ".b-@{name} { color: red; }\n",
                   {
                       {2, "content", "tcssresword"},
                       {2, "@{separator}", "tcssvariable"},
                       {3, "src", "tcssresword"},
                       {3, "url(", "tcssfunction"},
                       {4, "border-", "tcssresword"},
                       {5, "width", "tcssresword"},
                       {6, "color", "tcssresword"},
                       {6, "red", "tcssvalue"},
                       {8, ".b-", "tcssclass"},
                       {8, "color", "tcssresword"},
                   });
}

TEST(ParserScripts, MarkdownHtmlFences)
{
    // A page fragment in a fence is coloured as markup, its style and script
    // elements in their own languages; after the fence Markdown goes on.
    CheckTextSpots("MarkdownParser",
                   "Intro\n"
                   "```html\n"
                   "<!DOCTYPE html>\n"
                   "<p class=\"note\" id='x'>Tom &amp; Jerry</p>\n"
                   "<!-- a comment -->\n"
                   "<style>\n"
                   ".a { color: red; }\n"
                   "</style>\n"
                   "<script>\n"
                   "if (a < b) { x = 1; }\n"
                   "</script>\n"
                   "<img src=logo.png>\n"
                   "```\n"
                   "After *the* fence\n"
                   "```svg\n"
                   "<svg width=\"10\"></svg>\n"
                   "```\n"
                   "```scss\n"
                   ".b { margin: 0; }\n"
                   "```\n"
                   "```sql\n"
                   "<select> from t\n"
                   "```\n",
                   {
                       {2, "```html", "tcode"},
                       {3, "<!DOCTYPE html>", "tdirective"},
                       {4, "<p", "ttag"},
                       {4, "class", "tattribute"},
                       {4, "\"note\"", "thtmlvalue"},
                       {4, "'x'", "thtmlvalue"},
                       {4, "Tom ", "tnone"},
                       {4, "&amp;", "tentity"},
                       {4, "</p", "ttag"},
                       {5, "<!-- a comment -->", "thtmlcomment"},
                       {6, "<style", "ttag"},
                       {7, ".a", "tcssclass"},
                       {7, "color", "tcssresword"},
                       {8, "</style", "ttag"},
                       {9, "<script", "ttag"},
                       {10, "if", "tresword"},
                       {10, "<", "tsymbol"},
                       {11, "</script", "ttag"},
                       {12, "=logo.png", "thtmlvalue"},
                       {13, "```", "tcode"},
                       {14, "After ", "tnone"},
                       {14, "*the*", "titalic"},
                       {16, "<svg", "ttag"},
                       {16, "width", "tattribute"},
                       // Other names of those letters keep their own colours.
                       {19, "margin", "tcssresword"},
                       {22, "<select> from t", "tcode"},
                   });
}

// A mixin call starts like a class selector, so its end has to be found by counting parentheses.
// In ".m(rgba(0,0,0,.1));" the first ")" closes rgba and the second closes the call.
TEST(ParserScripts, LessMixinCallsWithNestedParentheses)
{
    CheckTextSpots("LessParser",
                   ".a {\n"
                   "  .m(rgba(0,0,0,.1));\n"
                   "  .shadow(0 1px 2px fade(@black, 20%), inset 0 0 (1px + 1px) red);\n"
                   "  color: red;\n"
                   "}\n"
                   ".m(rgba(0,0,0,.1));\n"
                   ".b {\n"
                   "  width: 1px;\n"
                   "}\n",
                   {
                       {2, "rgba", "tcssfunction"},
                       {2, ".1", "tcssinteger"},
                       {3, "fade", "tcssfunction"},
                       {4, "color", "tcssresword"},
                       {4, "red", "tcssvalue"},
                       {5, "}", "tcssbracket"},
                       {7, ".b", "tcssclass"},
                       {7, "{", "tcssbracket"},
                       {8, "width", "tcssresword"},
                       {9, "}", "tcssbracket"},
                   });
}

// Three small languages in one test. In the Markdown part each fence is checked inside and at its
// closing line, so both the way into the other language and the way out are covered.
TEST(ParserScripts, MarkdownXmlAndText)
{
    CheckSpots("MarkdownParser", "sample.md",
               {
                   {1, "# Title here", "theading"},
                   {3, "**bold**", "tbold"},
                   {3, "*italic*", "titalic"},
                   {3, "`code`", "tcode"},
                   {3, "[link](http://example.com)", "tlink"},
                   {3, "Some ", "tnone"},
                   {5, "- ", "tlist"},
                   {6, "1. ", "tlist"},
                   {8, ">", "tquote"},
                   {10, "```css", "tcode"},
                   {11, ".a", "tcssclass"},
                   {11, "color", "tcssresword"},
                   {12, "```", "tcode"},
                   {14, "https://example.org/page", "turl"},
                   {14, " for more.", "tnone"},
                   {16, "```js", "tcode"},
                   {17, "const", "tresword"},
                   {17, "/x+/g", "tregexp"},
                   {17, "// find", "tcomment"},
                   {18, "```", "tcode"},
                   {21, "plain fence", "tcode"},
                   {22, "~~~", "tcode"},
               });
    // The CDATA section holds "<data>", which must not be taken for a tag: the section is one
    // tcdata up to its "]]>". The attribute name keeps its namespace prefix as part of tattribute.
    CheckSpots("XMLParser", "sample.xml",
               {
                   {1, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "tdirective"},
                   {2, "<!-- settings -->", "tcomment"},
                   {3, "xmlns:x", "tattribute"},
                   {3, "'urn:x'", "tstring"},
                   {4, "&amp;", "tentity"},
                   {4, "Text ", "tnone"},
                   {5, "<![CDATA[ raw <data> ]]>", "tcdata"},
                   {6, "<empty/>", "ttag"},
               });
    CheckSpots("TxtParser", "sample.txt",
               {
                   {1, "Plain notes", "tnone"},
                   {2, "https://example.com/notes", "turl"},
                   {2, "www.example.org", "turl"},
               });
}

// Checks the JSX decision by itself, first the test that looks at a text beginning with "<", then
// the handler that keeps track of open tags from call to call.
TEST(JsxTagTest, TellsTagsFromComparisons)
{
    struct TCase {
        const char *Text;
        // IsClosing marks a tag like "</div>", SelfClosing one like "<br />". No case has both
        // set.
        bool IsTag, IsClosing, SelfClosing;
    };
    // The less obvious cases: in "<Foo.Bar x={a > b ? 1 : 2}/>" the ">" inside the braces does not
    // end the tag. "<>" and "</>" are fragments and count as tags. "<Multi" stops before its end;
    // it is still a tag and is expected to report SelfClosing. A space after "<", or a name
    // followed by ";" or "&&", makes it a comparison.
    const TCase cases[] = {
        {"<div className=\"a\">", true, false, false},
        {"<br />", true, false, true},
        {"<Foo.Bar x={a > b ? 1 : 2}/>", true, false, true},
        {"<>", true, false, false},
        {"</div>", true, true, false},
        {"</>", true, true, false},
        {"<Multi", true, false, true},
        {"<a;", false, false, false},
        {"< b", false, false, false},
        {"<b && c>d", false, false, false},
    };
    for (const TCase &c : cases) {
        const TJsxTagInfo info = DefaultJsxTagTest(QString::fromUtf8(c.Text));
        EXPECT_EQ(info.IsTag, c.IsTag) << c.Text;
        // Without a tag the other two fields have no meaning, so the "false" in those rows of the
        // table is filler and is not compared.
        if (!c.IsTag)
            continue;
        EXPECT_EQ(info.IsClosing, c.IsClosing) << c.Text;
        EXPECT_EQ(info.SelfClosing, c.SelfClosing) << c.Text;
    }

    // Holds the record of open tags and is handed to each call below, so these calls depend on
    // their order: the tag has to be entered before its end can be matched.
    TSpecialParamRec params;
    bool opening = false, closing = false;
    // No tag has been entered yet, so an end is refused even though the text "/>" looks like one.
    EXPECT_FALSE(JsxLookaheadHandler(sdBit(sdLookaheadJsxEnded), params, u"/>", opening, closing));
    EXPECT_TRUE(JsxLookaheadHandler(sdBit(sdLookaheadJsx), params, u"<br/>", opening, closing));
    EXPECT_TRUE(opening);
    // Entering "<br/>" adds one entry to each list. Both are true, because the tag opens an
    // element and, being self-closing, closes it as well.
    EXPECT_EQ(params.JsxIsOpeningTag, QList<bool>{true});
    EXPECT_EQ(params.JsxIsClosingTag, QList<bool>{true});
    // Now that a tag is recorded, the same "/>" that was refused above is accepted, and its entry
    // is taken off the list again.
    EXPECT_TRUE(JsxLookaheadHandler(sdBit(sdLookaheadJsxEnded), params, u"/>", opening, closing));
    EXPECT_TRUE(params.JsxIsOpeningTag.isEmpty());
    // With no lookahead bit set there is nothing to decide, so the answer is false although "<a>"
    // is a tag.
    EXPECT_FALSE(JsxLookaheadHandler(0, params, u"<a>", opening, closing));
}

TEST(ParserScripts, SassAndLessNestedSelectorListsOverSeveralLines)
{
    // A nested rule whose selectors stand one a line is a rule from its first
    // line on, while a declaration whose value goes on below stays one.
    const char *nested = ".t {\n"
                         "  td:first-child,\n"
                         "  button:-moz-focusring,\n"
                         "  th > a,\n"
                         "  input[type='checkbox'],\n"
                         "  dt label::after, // note: the last one\n"
                         "  pre code {\n"
                         "    margin: 0;\n"
                         "  }\n"
                         "  transition: opacity .15s linear,\n"
                         "    transform .3s;\n"
                         "  font-family:-apple-system,\n"
                         "    sans-serif;\n"
                         "  box-shadow:\n"
                         "    0 0 1px red,\n"
                         "    0 0 2px blue;\n"
                         "  :hover,\n"
                         "  a:focus {\n"
                         "    color: red;\n"
                         "  }\n"
                         "  padding : 0 auto;\n"
                         "}\n";
    // One list for both scripts, so the text may use nothing but syntax that Sass and Less share,
    // and both must give the same tokens.
    const std::vector<TSpot> spots = {
        {2, "td", "tcssselector"},          {2, ":first-child", "tcsspseudo"},
        {3, "button", "tcssselector"},      {4, "th", "tcssselector"},
        {5, "input", "tcssselector"},       {6, "dt", "tcssselector"},
        {6, "::after", "tcsspseudo"},       {7, "pre", "tcssselector"},
        {8, "margin", "tcssresword"},       {10, "transition", "tcssresword"},
        {10, "opacity", "tcssvalue"},       {11, "transform", "tcssvalue"},
        {12, "font-family", "tcssresword"}, {13, "sans-serif", "tcssvalue"},
        {14, "box-shadow", "tcssresword"},  {15, "red", "tcssvalue"},
        {17, ":hover", "tcsspseudo"},       {18, "a", "tcssselector"},
        {19, "color", "tcssresword"},       {21, "padding", "tcssresword"},
        {21, "auto", "tcssvalue"},
    };
    CheckTextSpots("SassParser", nested, spots);
    CheckTextSpots("LessParser", nested, spots);
    // Less also lets "&" follow a name directly, as in "a&:hover,". This goes to the Less script
    // alone, and the list over two lines must still lead into a rule with a property in it.
    CheckTextSpots("LessParser",
                   ".b {\n"
                   "  a&:hover,\n"
                   "  a&:focus {\n"
                   "    color: red;\n"
                   "  }\n"
                   "}\n",
                   {{2, "a", "tcssselector"}, {4, "color", "tcssresword"}});
}

// When a nested line begins with a dot and an interpolation, the class name itself is unknown: the
// dot gets tcssclass and the literal part after the interpolation tcssselector.
TEST(ParserScripts, SassAndLessNestedSelectorsThatStartWithInterpolations)
{
    CheckTextSpots("SassParser",
                   "@each $size in $sizes {\n"
                   "  .#{$size}-flex-dir-#{$dir} {\n"
                   "    flex-direction: $dir;\n"
                   "  }\n"
                   "}\n"
                   ".table {\n"
                   "  tr:not(.#{iv.$class-prefix}is-selected) {\n"
                   "    color: red;\n"
                   "  }\n"
                   "  color:#{$c};\n"
                   "}\n"
                   ".#{$p}x { y: z; }\n",
                   {
                       {2, ".", "tcssclass"},
                       {2, "-flex-dir-", "tcssselector"},
                       {3, "flex-direction", "tcssresword"},
                       {7, "tr", "tcssselector"},
                       {8, "color", "tcssresword"},
                       {10, "color", "tcssresword"},
                       {10, "#{$c}", "tcssvariable"},
                       {12, ".", "tcssclass"},
                       {12, "y", "tcssresword"},
                   });
    CheckTextSpots("LessParser",
                   ".b {\n"
                   "  .@{btn-prefix-cls}-group &:last-child {\n"
                   "    margin: 0;\n"
                   "  }\n"
                   "  tr:not(.@{p}-selected) {\n"
                   "    color: red;\n"
                   "  }\n"
                   "}\n",
                   {
                       {2, ".", "tcssclass"},
                       {2, "-group", "tcssselector"},
                       {3, "margin", "tcssresword"},
                       {5, "tr", "tcssselector"},
                       {6, "color", "tcssresword"},
                   });
}

TEST(ParserScripts, SassVariablesAndConfigurationsInCallsOverSeveralLines)
{
    // A call over several lines, one variable or pair a line, is a value to
    // its end (USWDS, Carbon); a line of the indented syntax stays one.
    CheckTextSpots("SassParser",
                   "$utilities: map-collect(\n"
                   "  $add-aspect,\n"
                   "  $u-width\n"
                   ");\n"
                   "@use \"config\" with (\n"
                   "  $primary: blue,\n"
                   "  $gap: 4px\n"
                   ");\n"
                   ".a {\n"
                   "  color: red;\n"
                   "}\n"
                   "$line: 1px solid\n"
                   "b\n"
                   "  color: blue\n",
                   {
                       {2, "$add-aspect", "tcssvariable"},
                       {3, "$u-width", "tcssvariable"},
                       {6, "$primary", "tcssvariable"},
                       {6, "blue", "tcssvalue"},
                       {7, "4px", "tcssinteger"},
                       {9, ".a", "tcssclass"},
                       {10, "color", "tcssresword"},
                       {12, "solid", "tcssvalue"},
                       {13, "b", "tcssselector"},
                       {14, "blue", "tcssvalue"},
                   });
}

TEST(ParserScripts, LessAsFrameworksWriteIt)
{
    // JavaScript between backticks (Ant Design), guards whose variables begin
    // like at-rules and each() (Semantic and Fomantic UI), rulesets handed to
    // mixins, and merged properties.
    CheckTextSpots("LessParser",
                   ".bezierEasingMixin() {\n"
                   "  @functions: ~`(function() {\n"
                   "    var NEWTON = { iterations: 4 }; // note\n"
                   "    function A(a1) { return 1.0 - 3.0 * a1; }\n"
                   "  })()`;\n"
                   "}\n"
                   "@blue-1: color(~`colorPalette('@{blue-6}', 1) `);\n"
                   ".loadFonts() when (@importGoogleFonts) {\n"
                   "  @import (css) url('x.css');\n"
                   "}\n"
                   "& when (@importFonts) {\n"
                   "  .x { font-family: a; }\n"
                   "}\n"
                   "each(@list, {\n"
                   "  .text-@{value} { color: @value; }\n"
                   "});\n"
                   ".ui.form {\n"
                   "  each(@states, {\n"
                   "    @state: @value;\n"
                   "    &.@{state} { border-color: @c; }\n"
                   "  });\n"
                   "  .m({ color: red; });\n"
                   "  background+: url(1.png);\n"
                   "  background+_: url(2.png);\n"
                   "  color: red;\n"
                   "}\n",
                   {
                       {2, "@functions", "tcssvariable"},
                       {3, "var NEWTON = { iterations: 4 }; // note", "tcssstring"},
                       {4, "function A(a1) { return 1.0 - 3.0 * a1; }", "tcssstring"},
                       {5, ";", "tcsssymbol"},
                       {6, "}", "tcssbracket"},
                       {7, "colorPalette('@{blue-6}', 1) ", "tcssstring"},
                       {8, "@importGoogleFonts", "tcssvariable"},
                       {9, "@import", "tcssatrule"},
                       {11, "@importFonts", "tcssvariable"},
                       {12, ".x", "tcssclass"},
                       {12, "font-family", "tcssresword"},
                       {14, "each", "tcssfunction"},
                       {15, ".text-", "tcssclass"},
                       {15, "color", "tcssresword"},
                       {17, ".ui", "tcssclass"},
                       {18, "each", "tcssfunction"},
                       {19, "@state", "tcssvariable"},
                       {20, "&", "tcssselector"},
                       {20, "border-color", "tcssresword"},
                       {22, "color", "tcssresword"},
                       {23, "background", "tcssresword"},
                       {23, "+", "tcsssymbol"},
                       {23, "url(", "tcssfunction"},
                       {24, "+_", "tcsssymbol"},
                       {25, "color", "tcssresword"},
                       {25, "red", "tcssvalue"},
                   });
}
