// CSScomb, CSSO, the HTML beautifier and Terser in the hidden tool page give
// what node gives with the same pinned packages, on small samples and on real
// framework files; their runs on a document go block by block on a page
// (Terser: the one script around the caret) and undo as one step.

#include "webtools/codetools/chromiumjsexec.h"
#include "webtools/codetools/externalexec.h"

#include "search/output/pnOutput.h"

#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "testing/TestFolders.h"
#include "testing/TestSupport.h"
#include "webtools/tests/CodeToolsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace webtools;
using namespace codetools_test;

namespace {

// A missing file is recorded as a failure but does not stop the test by itself. The empty string
// returned here is what the caller's ASSERT_FALSE on the sample text catches.
QString sourceFile(const char *Relative)
{
    QFile f(testing_support::sourceDir() + "/" + QLatin1String(Relative));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << Relative << " is missing (node_modules: run tools/setup.sh)";
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

// The tool of the pinned package run by node. Settings is a configuration
// file in the program's format (keys of the program's own dropped).
QString nodeTool(const QString &Tool, const QString &Text, const QString &Settings = QString(),
                 const QString &Syntax = QStringLiteral("css"))
{
    // The packages are loaded by absolute path from this folder, so the result does not depend on
    // the directory the tests are started in.
    const QString modules = testing_support::sourceDir() + "/node_modules";
    // With -e there is no script path in process.argv, so slice(1) begins at the tool's name. An
    // empty settings argument leaves cfg as {}, and the csso and terser branches pass no
    // configuration at all. An exception ends the process with code 2 and its message on stderr,
    // which the exit code check below prints.
    static const char *const program = R"JS(
const [tool, m, settings, syntax] = process.argv.slice(1);
const fs = require('fs');
let cfg = {};
if (settings) cfg = JSON.parse(fs.readFileSync(settings, 'utf8'));
for (const k of Object.keys(cfg)) if (k.startsWith('-mirovel-')) delete cfg[k];
delete cfg.exclude;
let s = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', d => s += d);
process.stdin.on('end', async () => {
  try {
    let out;
    if (tool === 'csscomb') {
      const C = require(m + '/csscomb');
      out = await new C(cfg).processString(s, {syntax});
    } else if (tool === 'csso') {
      out = require(m + '/csso').minify(s).css;
    } else if (tool === 'html') {
      out = require(m + '/js-beautify').html(s, cfg);
    } else {
      out = (await require(m + '/terser').minify(s)).code;
    }
    process.stdout.write(out);
  } catch (e) { console.error(e.message); process.exit(2); }
});
)JS";
    QProcess node;
    // The argument order must match the destructuring at the top of the script: tool, modules
    // folder, settings file, syntax.
    node.start(QStringLiteral("node"),
               {QStringLiteral("-e"), QLatin1String(program), Tool, modules, Settings, Syntax});
    if (!node.waitForStarted()) {
        ADD_FAILURE() << "node does not start: run tools/setup.sh";
        return {};
    }
    node.write(Text.toUtf8());
    // The script does its work in the 'end' event of stdin. Without closing the channel node would
    // go on waiting for input until the timeout below ran out.
    node.closeWriteChannel();
    node.waitForFinished(120000);
    EXPECT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    return QString::fromUtf8(node.readAllStandardOutput());
}

// Small rules that give the tools something to change: capital colour names and hex digits, a zero
// with a unit, a nested media block, a selector list with odd blanks, a quoted font name and an
// empty rule. The text ends with a line feed, which the undo test cuts off.
const char *const kSheet = "a{color:#FFFFFF;background:BLUE;margin:0px}\n"
                           "@media (max-width:600px){.x>.y{margin:0 auto;padding:1px 2px}}\n"
                           "b , i{font:12px/1.5 \"Open Sans\",sans-serif;color:red}\n"
                           ".e{}\n";

} // namespace

using CodeToolPackages = CodeToolPage;

// Each case sends the same lines and configuration through the executor and through node, then
// compares the two texts exactly. No expected output is stored, so the check follows whatever
// package is in node_modules.
TEST_F(CodeToolPackages, EachToolGivesNodesOutput)
{
    const QString s = realScripts();
    const QString normalize = sourceFile("language/tests/fixtures/normalize.css");
    const QString animate = sourceFile("language/tests/fixtures/animate.css");
    const QString page = sourceFile("documents/tests/fixtures/preview/rules.html");
    const QString script = sourceFile("node_modules/js-beautify/js/lib/beautify-css.js");
    // The unclosed p elements, the inline style and the inline script make the beautifier deal
    // with nested languages and implied end tags.
    const QString smallPage = QStringLiteral(
        "<!DOCTYPE html><html><head><title>t</title><style>a{b:c}</style></head><body>"
        "<div><p>one<p>two</div><script>var a=1;if(a){f(a)}</script></body></html>\n");
    // The accented letters check that text beyond ASCII gets through both ways unharmed, and the
    // comment and long names give Terser something to remove.
    const QString smallScript =
        QStringLiteral("function add(first, second) {\n  // sum\n  const total = first + second;\n"
                       "  return total;\n}\nconsole.log(add(1, 2), `\u00e9t\u00e9`);\n");
    // Settings stays empty for csso and terser, since their Exec calls take no configuration file.
    // The two csscomb cases on the same sheet differ in the configuration alone.
    const struct {
        const char *Name, *Tool;
        QString Text, Settings;
    } cases[] = {
        {"csscomb sample", "csscomb", QString::fromUtf8(kSheet), s + "csscomb/.csscomb.json"},
        {"csscomb minify", "csscomb", QString::fromUtf8(kSheet), s + "csscomb/.min.csscomb.json"},
        {"csscomb normalize.css", "csscomb", normalize, s + "csscomb/.csscomb.json"},
        {"csso sample", "csso", QString::fromUtf8(kSheet), {}},
        {"csso animate.css", "csso", animate, {}},
        {"html sample", "html", smallPage, s + "beautifyhtml/.jsbeautifyrc"},
        {"html real page", "html", page, s + "beautifyhtml/.jsbeautifyrc"},
        {"terser sample", "terser", smallScript, {}},
        {"terser library", "terser", script, {}},
    };
    // One collector serves all four channels. That works because the loop waits for each reply
    // before it starts the next run, so replies arrive in the order of the cases.
    TReplies replies;
    for (const char *channel : {"MZ_EXEC_CSSCOMB_RESULTS", "MZ_EXEC_CSSO_RESULTS",
                                "MZ_EXEC_HTMLBEAUTIFY_RESULTS", "MZ_EXEC_TERSER_RESULTS"})
        exec->RegisterEvent(QLatin1String(channel), replies.Handler());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(c.Text.isEmpty());
        const QString tool = QLatin1String(c.Tool);
        const QStringList lines = linesOf(c.Text);
        // Replies pile up over the cases, so the wait below is for one more than there were before
        // this run. In the third case, for instance, two are already there and it waits for the
        // third.
        const size_t before = replies.Items.size();
        QString error;
        if (tool == QLatin1String("csscomb"))
            error = exec->ExecCSSComb(s + "csscomb/script.js", c.Settings, &lines,
                                      QStringLiteral("MZ_EXEC_CSSCOMB"));
        else if (tool == QLatin1String("csso"))
            error = exec->ExecCSSO(s + "csso/script.js", &lines, QStringLiteral("MZ_EXEC_CSSO"));
        else if (tool == QLatin1String("html"))
            error = exec->ExecHTMLBeautify(s + "beautifyhtml/script.js", c.Settings, &lines);
        else
            error = exec->ExecTerser(s + "terser/script.js", &lines);
        // The returned text reports a run that could not be started. Stopping here avoids waiting
        // for a reply to such a run.
        ASSERT_EQ(error, QString());
        ASSERT_TRUE(replies.WaitFor(before + 1));
        const TJsReply &r = replies.Items.back();
        EXPECT_EQ(r.Error, QString());
        // nodeTool returns an empty string when node cannot start, so without this check two empty
        // results would pass as equal.
        EXPECT_FALSE(r.Value.isEmpty());
        // The page gets every line with its LF, the last one too.
        EXPECT_EQ(r.Value, nodeTool(tool, lines.join(u'\n') + u'\n', c.Settings));
    }
    // Checked after the loop because by then each of the four tools has run at least once.
    EXPECT_TRUE(exec->IsCssCombLoaded && exec->IsCssoLoaded && exec->IsHtmlBeautifyLoaded &&
                exec->IsTerserLoaded);
}

// Broken input must come back as a reply with an empty Value and an Error that begins with the
// position in square brackets.
TEST_F(CodeToolPackages, ErrorsNameLineAndColumn)
{
    const QString s = realScripts();
    TReplies replies;
    for (const char *channel :
         {"MZ_EXEC_CSSCOMB_RESULTS", "MZ_EXEC_CSSO_RESULTS", "MZ_EXEC_TERSER_RESULTS"})
        exec->RegisterEvent(QLatin1String(channel), replies.Handler());
    const QStringList css{QStringLiteral("a{}"), QStringLiteral("b{"),
                          QStringLiteral("c{color:red}}}")};
    const QStringList js{QStringLiteral("var a = 1;"), QStringLiteral("var = 2;")};
    exec->ExecCSSComb(s + "csscomb/script.js", QString(), &css, QStringLiteral("MZ_EXEC_CSSCOMB"));
    // Waiting here before Terser starts fixes the order of the replies: item 0 is CSScomb's and
    // item 1 is Terser's.
    ASSERT_TRUE(replies.WaitFor(1));
    exec->ExecTerser(s + "terser/script.js", &js);
    ASSERT_TRUE(replies.WaitFor(2));
    EXPECT_EQ(replies.Items[0].Value, QString());
    EXPECT_TRUE(replies.Items[0].Error.startsWith(QStringLiteral("[")))
        << replies.Items[0].Error.toStdString();
    // CSScomb's version text must not be part of the message the user gets.
    EXPECT_FALSE(replies.Items[0].Error.contains(QStringLiteral("CSScomb Core version")));
    EXPECT_TRUE(replies.Items[1].Error.startsWith(QStringLiteral("[2] ")))
        << replies.Items[1].Error.toStdString();
    EXPECT_TRUE(replies.Items[1].Error.contains(QStringLiteral("line 2, column 5")))
        << replies.Items[1].Error.toStdString();
}

// FindScriptBlock takes a page and a selection and returns the inner text of one script element as
// start and length, or no value. The cases fix which element is chosen when the caret is inside,
// before, between or after the scripts.
TEST(CodeToolBlocks, TerserTakesTheScriptAroundTheCaret)
{
    const QString page = QStringLiteral("<p>x</p>\n<script>var a = 1;</script>\n"
                                        "  <script>\nvar b = 2;\n  </script>\n<p>end</p>");
    const int first = int(page.indexOf(QStringLiteral("var a")));
    const int second = int(page.indexOf(QStringLiteral("var b")));
    // From and To are offsets into the page, equal for a plain caret. For the case between the
    // scripts, "var a = 1;" takes 10 characters and the closing tag 9, so first + 19 is the line
    // break and first + 20 the start of the next line, before the second opening tag.
    const struct {
        const char *Name;
        int From, To;
        const char *Inner; // nullptr: none
    } cases[] = {
        {"caret in the second", second, second, "\nvar b = 2;\n  "},
        {"selection ending in the first", 0, first + 2, "var a = 1;"},
        {"caret before all", 2, 2, "var a = 1;"},
        {"caret between: the next one", first + 20, first + 20, "\nvar b = 2;\n  "},
        {"caret after all", int(page.size()) - 2, int(page.size()) - 2, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<TTextBlock> b = FindScriptBlock(page, c.From, c.To);
        // Has to come before the comparison of the text: a block found where none is expected, or
        // the reverse, ends the test here.
        ASSERT_EQ(b.has_value(), c.Inner != nullptr);
        if (b) {
            EXPECT_EQ(page.mid(b->Start, b->Length), QLatin1String(c.Inner));
        }
    }
    // Padding is the blank space before the opening tag on its line, two blanks for the second
    // script. The replacement text is indented with it.
    EXPECT_EQ(FindScriptBlock(page, second, second)->Padding, QStringLiteral("  "));
}

// Runs on a document through the program-wide executor and the real tools.
class CodeToolDocumentRuns : public ::testing::Test {
public:
    // Each test gets its own executor, and the tools' scripts are looked up in the test's folder
    // instead of the program's.
    void SetUp() override
    {
        ToolScriptsFolder() = realScripts();
        CreateJsExecuter(nullptr);
        ed.resize(600, 400);
    }
    void TearDown() override
    {
        // The executor is shared through GetJsExecuter and not owned by the fixture, so it has to
        // be deleted by hand.
        delete GetJsExecuter();
        ToolScriptsFolder().clear();
    }
    // Counts the replies a run's handler took, after the real processor.
    TJSExecuterResponseEvent counted(void (*Process)(const TJsReply &, const TJsExtraPtr &))
    {
        // The count goes up after Process has returned, so once waitFor succeeds the document
        // already holds the result. The lambda keeps a pointer to the fixture, which must outlive
        // the run.
        return [this, Process](const TJsReply &Msg, const TJsExtraPtr &Extra) {
            Process(Msg, Extra);
            ++handled;
        };
    }
    // Replies is compared with the total since handled was last set to 0, so a test that starts a
    // second run resets the counter first. Any message box shown on the way counts as a failure,
    // and its text is printed.
    void waitFor(int Replies)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return handled >= Replies; }, kReplyWaitMs));
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    }
    int handled = 0;
    editor::TEasyEdit ed;
    // Declared before prompts, whose handler appends to it. Members are destroyed in reverse
    // order, so the handler goes away before the list.
    QStringList messages;
    foundation::ScopedPromptHandlers prompts{[this](const QString &Text, foundation::MessageKind,
                                                    const QString &) { messages << Text; }};
};

TEST_F(CodeToolDocumentRuns, ThreeStyleBlocksMinifyTogetherAndUndoAtOnce)
{
    // The three blocks differ in layout on purpose: no indent on one line, two blanks with the
    // rule on its own line, and four blanks on one line.
    const QString page = QStringLiteral("<html>\n<head>\n<style>a{color:#ff0000}</style>\n"
                                        "  <style>\nb{margin:0px 0px}\n  </style>\n"
                                        "    <style>c{d:e}</style>\n</head>\n</html>");
    ed.SetText(page);
    ASSERT_TRUE(RunCSSOTool(counted(&ProcessCSSOResults), ed, true));
    // One reply comes back per style block, so the page is complete after the third.
    waitFor(3);
    // Each block starts on a new line at its tag's column; CSSO ends without
    // a line break, so the closing tag follows the rule.
    EXPECT_EQ(EditorText(ed), QStringLiteral("<html>\n<head>\n<style>\na{color:red}</style>\n"
                                             "  <style>\n  b{margin:0}</style>\n"
                                             "    <style>\n    c{d:e}</style>\n"
                                             "</head>\n</html>"));
    // A single Undo has to take back all three replacements, although they arrived as separate
    // replies.
    ed.Undo();
    EXPECT_EQ(EditorText(ed), page);
}

TEST_F(CodeToolDocumentRuns, EachToolOnADocumentIsOneUndoStep)
{
    // Cuts the final line feed, so the text that Undo has to restore ends with the last rule.
    const QString sheet = QString::fromUtf8(kSheet).chopped(1);
    const QString html = QStringLiteral("<html><body><p>one</p><p>two</p></body></html>");
    const QString script = QStringLiteral("function f(a) {\n  return a + 1;\n}\nf(2);");
    const struct {
        const char *Name;
        QString Text;
        // The lambdas capture nothing and get the running fixture as an argument, so the table can
        // hold runs with quite different parameters under one type.
        std::function<bool(CodeToolDocumentRuns &)> Run;
    } cases[] = {
        {"csscomb", sheet,
         [](CodeToolDocumentRuns &t) {
             // The first argument is what sets this case apart from the minify case below: 2 here,
             // 0 there.
             return RunCSSCombTool(2, t.counted(&ProcessCSSCombResults), t.ed, false);
         }},
        {"csscomb minify", sheet,
         [](CodeToolDocumentRuns &t) {
             return RunCSSCombTool(0, t.counted(&ProcessCSSCombResults), t.ed, false);
         }},
        {"csso", sheet,
         [](CodeToolDocumentRuns &t) {
             return RunCSSOTool(t.counted(&ProcessCSSOResults), t.ed, false);
         }},
        {"html", html,
         [](CodeToolDocumentRuns &t) {
             return RunHTMLBeautifyTool(1, t.counted(&ProcessHTMLBeautifyResults), t.ed);
         }},
        {"terser", script,
         [](CodeToolDocumentRuns &t) {
             // The return value and found are separate answers, as the page without a script shows
             // in a later test, so both must be true for the case to count as started.
             bool found = false;
             return RunTerserTool(t.counted(&ProcessTerserResults), t.ed, false, found) && found;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The counter is shared by the cases. Without the reset waitFor(1) would be satisfied by
        // the reply of the case before.
        handled = 0;
        ed.SetText(c.Text);
        ASSERT_TRUE(c.Run(*this));
        waitFor(1);
        // Shows that the tool changed the text. Otherwise the comparison after Undo would also
        // pass for a run that did nothing.
        EXPECT_NE(EditorText(ed), c.Text);
        EXPECT_EQ(ed.EditSource()->CurrentPosition(), QPoint(0, 0));
        ed.Undo();
        EXPECT_EQ(EditorText(ed), c.Text);
    }
}

TEST_F(CodeToolDocumentRuns, TerserMinifiesOnlyTheScriptAroundTheCaret)
{
    const QString page = QStringLiteral("<body>\n<script>var keep = 1 + 2;</script>\n"
                                        "  <script>\n  function f(a) { return a + 1; }\n"
                                        "  f(2);\n  </script>\n</body>");
    ed.SetText(page);
    // The position lies inside the second script. The first one holds a sum that Terser would
    // shorten, so finding it unchanged shows that it was left out of the run.
    ed.EditSource()->JumpTo(4, 3);
    bool found = false;
    ASSERT_TRUE(RunTerserTool(counted(&ProcessTerserResults), ed, true, found));
    ASSERT_TRUE(found);
    waitFor(1);
    // Terser's output has no final LF: one is added so that the closing tag
    // goes back to its own line at the opening tag's column.
    EXPECT_EQ(EditorText(ed).toStdString(), "<body>\n<script>var keep = 1 + 2;</script>\n"
                                            "  <script>\n  function f(f){return f+1}f(2);\n"
                                            "  </script>\n</body>");

    // On a page without any script the call still returns true and reports the fact through found
    // alone. The variable is true from the run above, so the call itself must set it to false.
    ed.SetText(QStringLiteral("<p>no script</p>"));
    handled = 0;
    ASSERT_TRUE(RunTerserTool(counted(&ProcessTerserResults), ed, true, found));
    EXPECT_FALSE(found);
}

TEST_F(CodeToolDocumentRuns, UserCopyOfTheConfigurationWins)
{
    QTemporaryDir settings;
    // The settings folder is a program-wide value, so it is kept here and put back at the end for
    // the tests that follow. The temporary folder disappears with this test.
    const QString saved = foundation::AppFolders.SettingsFolder;
    foundation::AppFolders.SettingsFolder = settings.path();
    // Tabs instead of the program's two blanks.
    testing_support::writeFile(settings.filePath(".jsbeautifyrc"),
                               "{\"indent_with_tabs\": true, \"indent_inner_html\": true}");
    ed.SetText(QStringLiteral("<html><body><p>x</p></body></html>"));
    ASSERT_TRUE(RunHTMLBeautifyTool(1, counted(&ProcessHTMLBeautifyResults), ed));
    waitFor(1);
    // indent_inner_html moves body one level in, and indent_with_tabs makes that level a tab. A
    // tab before the tag therefore shows that both keys of the user's file were read.
    EXPECT_TRUE(EditorText(ed).contains(QStringLiteral("\n\t<body>")))
        << EditorText(ed).toStdString();
    foundation::AppFolders.SettingsFolder = saved;
}

// Lint positions refer to the user's text, so a replaced element must take up exactly as much room
// as before. Line breaks inside it stay, which keeps the line numbers right as well.
TEST(CodeToolLint, JsxTagsBecomeAnEmptyStringOfTheSameLength)
{
    // In the first case the element has 9 characters, which become two quotes and 7 blanks. In the
    // second, the 4 characters before the line break become two quotes and 2 blanks, and the 8
    // after it become 8 blanks.
    const struct {
        const char *Name, *Text, *Expected;
    } cases[] = {
        {"one element", "var a = <b>hi</b>;", "var a = ''       ;"},
        {"a line break stays", "f(<div\nid=\"x\"/>);", "f(''  \n        );"},
        {"comparisons are no tags", "if (a < b && c > d) x();", "if (a < b && c > d) x();"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TChromiumJsExecuter::NeutraliseJsx(QLatin1String(c.Text)),
                  QLatin1String(c.Expected));
    }
}

TEST_F(CodeToolDocumentRuns, JsHintListsItsFindingsOnTheDocumentLines)
{
    // The findings go to the output panel, so one must exist before the run. The pointer keeps it
    // alive until the end of the test.
    std::unique_ptr<search::TpnOutput> panel(search::CreateOutputPanel(nullptr));
    const QString page = QStringLiteral("<p>x</p>\n<script>\nvar a = 1\nvar el = <div\n"
                                        "  id=\"x\">hi</div>;\n</script>");
    ed.SetText(page);
    // Puts the caret into the script, so that this block is the one taken from the page.
    ed.SetSelStart(int(page.indexOf(QStringLiteral("var el"))));
    bool found = false;
    ASSERT_TRUE(RunJsHintTool(counted(&ProcessJsHintResults), ed, true, found));
    ASSERT_TRUE(found);
    waitFor(1);
    // Linting reads the document and must leave it as it is, including the JSX that is replaced
    // for the check.
    EXPECT_EQ(EditorText(ed), page);
    QTreeWidget *list = panel->lvOutput;
    // One row means that the JSX element caused no finding of its own. The missing semicolon is
    // the single problem left.
    ASSERT_EQ(list->topLevelItemCount(), 1);
    const QString row = list->topLevelItem(0)->text(0);
    EXPECT_TRUE(row.startsWith(QStringLiteral("Line 3:10: Missing semicolon. (W033)")))
        << row.toStdString();

    ed.SetText(QStringLiteral("var ok = 1;\n"));
    handled = 0;
    ASSERT_TRUE(RunJsHintTool(counted(&ProcessJsHintResults), ed, false, found));
    waitFor(1);
    // Still one row: the finding of the first run has been cleared, and a result without findings
    // is put into words instead of leaving the list empty.
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("JSHint found no problems."));
}
