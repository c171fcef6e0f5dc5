// The code tools in a real browser page: Prettier run by the hidden tool page
// gives exactly what node gives with the same package; requests are answered
// once, a tool that hangs is stopped and the next request still works; runs on
// a document apply as one undo step, block by block on a page, and never
// touch a document that changed or when the tool failed.

#include "webtools/codetools/chromiumjsexec.h"
#include "webtools/codetools/externalexec.h"

#include "search/output/pnOutput.h"

#include "documents/preview/pagehost.h"

#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "testing/TestFolders.h"
#include "testing/TestSupport.h"
#include "webtools/tests/CodeToolsTestSupport.h"

#include <QApplication>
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

// Three minified lines that cover a plain rule, a media query with a child selector, a leading
// comment, a selector list and a quoted font name. This is the only case in the node comparison
// that runs with the shipped settings file and not a generated one.
const char *const kSample = "a{color:red;background:blue}\n"
                            "@media (max-width:600px){.x>.y{margin:0 auto;padding:1px 2px}}\n"
                            "/* keep */ b , i{font:12px/1.5 \"Open Sans\",sans-serif}\n";

} // namespace

// The suffix goes between the tool name and the colon, so "MZ_EXEC_CSSO:12" becomes
// "MZ_EXEC_CSSO_RESULTS:12". Appending it at the end would give "MZ_EXEC_CSSO:12_RESULTS", and a
// handler registered for block 12 under the expected name would not match.
TEST(CodeToolChannels, ReplyChannelGoesBeforeTheBlockIndex)
{
    const struct {
        const char *Request, *Reply;
    } cases[] = {
        {"MZ_EXEC_CSSPRETTIER", "MZ_EXEC_CSSPRETTIER_RESULTS"},
        {"MZ_EXEC_CSSPRETTIER:0", "MZ_EXEC_CSSPRETTIER_RESULTS:0"},
        {"MZ_EXEC_CSSO:12", "MZ_EXEC_CSSO_RESULTS:12"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TChromiumJsExecuter::ReplyChannel(QLatin1String(c.Request)),
                  QLatin1String(c.Reply));
}

TEST(CodeToolChannels, SettingsTravelOnOneLine)
{
    QTemporaryDir dir;
    // Every line break character turns into one space and nothing else changes. After the brace,
    // CR and LF give two spaces and the indent two more, so four stand before "tabWidth"; the bare
    // LF after "4," gives one plus two.
    const QString multi = testing_support::writeFile(dir.filePath("a.json"),
                                                     "{\r\n  \"tabWidth\": 4,\n  \"x\": 1\n}");
    const QString empty = testing_support::writeFile(dir.filePath("b.json"), "");
    EXPECT_EQ(TChromiumJsExecuter::SettingsLine(multi),
              QStringLiteral("{    \"tabWidth\": 4,   \"x\": 1 }"));
    // An empty file and a file that does not exist both yield an empty object, so the tool gets
    // valid settings in either case.
    EXPECT_EQ(TChromiumJsExecuter::SettingsLine(empty), QStringLiteral("{}"));
    EXPECT_EQ(TChromiumJsExecuter::SettingsLine(dir.filePath("none.json")), QStringLiteral("{}"));
}

TEST(CodeToolBlocks, StyleBlocksKeepTheirTagColumn)
{
    const QString page = QStringLiteral("<html><head><style>a{color:red}</style>\n"
                                        "    <style type=\"text/css\">\n"
                                        "b{}\n"
                                        "    </style>\n"
                                        "</head></html>");
    // A block is the text between the tags, without the tags. Start and Length index into the page
    // as it was searched, so the blocks fit only that exact text.
    std::vector<TTextBlock> blocks = FindStyleBlocks(page);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(page.mid(blocks[0].Start, blocks[0].Length), QStringLiteral("a{color:red}"));
    // Padding is the column of the opening tag, in spaces, even when other markup and not blanks
    // stands before it: "<html><head>" is 12 characters long.
    EXPECT_EQ(blocks[0].Padding, QString(12, QLatin1Char(' ')));
    // The line break after the opening tag and the indent before the closing one belong to the
    // block. Replacing the block therefore removes them too, and ApplyBlocks has to write them
    // anew.
    EXPECT_EQ(page.mid(blocks[1].Start, blocks[1].Length), QStringLiteral("\nb{}\n    "));
    EXPECT_EQ(blocks[1].Padding, QStringLiteral("    "));
    blocks[0].ReplacementText = QStringLiteral("a {\n  color: red;\n}\n");
    blocks[1].ReplacementText = QStringLiteral("b {\n}\n");
    // Each replacement starts on a new line, every line of it gets the padding in front, and the
    // closing tag lands on a padded line of its own. The first replacement is longer than the text
    // it replaces, yet the second must still hit its place, although its Start was measured on the
    // original page.
    EXPECT_EQ(ApplyBlocks(page, blocks), QStringLiteral("<html><head><style>\n"
                                                        "            a {\n"
                                                        "              color: red;\n"
                                                        "            }\n"
                                                        "            </style>\n"
                                                        "    <style type=\"text/css\">\n"
                                                        "    b {\n"
                                                        "    }\n"
                                                        "    </style>\n"
                                                        "</head></html>"));
    EXPECT_TRUE(FindStyleBlocks(QStringLiteral("<p>no style</p>")).empty());
}

TEST_F(CodeToolPage, PrettierGivesNodesOutput)
{
    const QString script = realScripts() + QStringLiteral("prettier/scriptcss.js");
    const QString config = realScripts() + QStringLiteral("prettier/.prettierrc.json");
    // Checked first, so that a missing package stops the test with the command that installs it,
    // before any request is made.
    ASSERT_TRUE(QFileInfo::exists(realScripts() + QStringLiteral("prettier/standalone.js")))
        << "the Prettier browser build is missing: run tools/setup.sh";
    const struct {
        const char *Name;
        QString Text;
        const char *Parser;
    } cases[] = {
        {"sample", QString::fromUtf8(kSample), "css"},
        {"unicode and comments", QStringLiteral("/*\u00e9t\u00e9*/.a::after{content:\"\u2192\"}\n"),
         "css"},
        {"less", QStringLiteral("@w:10px;.m(@a){width:@a}.b{.m(@w);&:hover{c:d}}\n"), "less"},
        {"scss", QStringLiteral("$c:red;.a{&__b{color:$c;@include m(1px)}}\n"), "scss"},
    };
    TReplies replies;
    // One handler serves all four cases, since they share a channel. Replies pile up in the same
    // list, which is why each case below waits for one more than it found.
    exec->RegisterEvent(QStringLiteral("MZ_EXEC_CSSPRETTIER_RESULTS"), replies.Handler());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The parser follows the settings when they name one.
        QTemporaryDir dir;
        // The less and scss cases need a file of their own to name their parser, because the
        // script is the same CSS one in every case. The line ending is fixed to LF so that the
        // platform cannot change the result.
        const QString settings = testing_support::writeFile(
            dir.filePath("rc.json"),
            QByteArray("{\"parser\":\"") + c.Parser + "\",\"endOfLine\":\"lf\"}");
        const QStringList lines = linesOf(c.Text);
        const size_t before = replies.Items.size();
        // An empty return value means the request was accepted; the formatted text comes later
        // through the handler. The css case takes the shipped settings, the others the file just
        // written.
        ASSERT_EQ(exec->ExecPrettier(script, c.Parser == QLatin1String("css") ? config : settings,
                                     &lines, QStringLiteral("MZ_EXEC_CSSPRETTIER")),
                  QString());
        ASSERT_TRUE(replies.WaitFor(before + 1));
        const TJsReply &r = replies.Items.back();
        EXPECT_EQ(r.Error, QString());
        // The expected text is computed by running node on the same input, not stored here, so a
        // change of the Prettier package changes both sides together.
        EXPECT_EQ(r.Value, nodePrettier(c.Text, QLatin1String(c.Parser)));
    }
    EXPECT_TRUE(exec->IsPrettierLoaded);
    // Four requests used this script, yet it is listed once: it is loaded for the first and reused
    // for the others.
    EXPECT_EQ(exec->LoadedPrettierScripts, QStringList{script});
}

TEST_F(CodeToolPage, PrettierOnAFrameworkSheet)
{
    // A real sheet of the kind users format: minified, vendor hacks, data URIs.
    const QString sheet = QString::fromUtf8(
        readAll(testing_support::sourceDir() + "/language/tests/fixtures/normalize.css"));
    // With an empty sheet the comparison below would prove next to nothing.
    ASSERT_FALSE(sheet.isEmpty());
    TReplies replies;
    // The handler is registered under the full reply name with its block index, since that is the
    // channel the answer to request ":7" carries.
    exec->RegisterEvent(QStringLiteral("MZ_EXEC_CSSPRETTIER_RESULTS:7"), replies.Handler());
    const QStringList lines = linesOf(sheet);
    exec->ExecPrettier(realScripts() + QStringLiteral("prettier/scriptcss.js"),
                       realScripts() + QStringLiteral("prettier/.prettierrc.json"), &lines,
                       QStringLiteral("MZ_EXEC_CSSPRETTIER:7"));
    ASSERT_TRUE(replies.WaitFor(1));
    EXPECT_EQ(replies.Items[0].Channel, QStringLiteral("MZ_EXEC_CSSPRETTIER_RESULTS:7"));
    EXPECT_EQ(replies.Items[0].Error, QString());
    // Node gets the text rebuilt from the very lines that were sent, each ended by LF, and not the
    // raw sheet. Line ends in the fixture file thus cannot cause a difference.
    EXPECT_EQ(replies.Items[0].Value,
              nodePrettier(lines.join(u'\n') + u'\n', QStringLiteral("css")));
}

TEST_F(CodeToolPage, SyntaxErrorsNameTheirLine)
{
    TReplies replies;
    exec->RegisterEvent(QStringLiteral("MZ_EXEC_CSSPRETTIER_RESULTS"), replies.Handler());
    const QStringList lines{QStringLiteral("a{}"), QStringLiteral("b{"), QStringLiteral("c{}}}")};
    exec->ExecPrettier(realScripts() + QStringLiteral("prettier/scriptcss.js"), QString(), &lines,
                       QStringLiteral("MZ_EXEC_CSSPRETTIER"));
    ASSERT_TRUE(replies.WaitFor(1));
    // A failed run carries no text, only an error that begins with the line number in brackets and
    // a space. The runs on a document further down depend on this number to place the caret.
    EXPECT_EQ(replies.Items[0].Value, QString());
    EXPECT_TRUE(replies.Items[0].Error.startsWith(QStringLiteral("[3] ")))
        << replies.Items[0].Error.toStdString();
}

TEST_F(CodeToolPage, MissingLibraryIsReportedAndNothingSent)
{
    QTemporaryDir dir;
    // The script is alone in its folder, and the Prettier libraries are looked for beside it.
    const QString script =
        testing_support::writeFile(dir.filePath("scriptcss.js"), "/* no libraries beside */");
    TJsReply got;
    bool called = false;
    // A separate executer, so that IsPrettierLoaded below tells about this failed attempt alone
    // and not about anything the fixture's executer has loaded.
    TChromiumJsExecuter own(nullptr, {}, realScripts());
    own.RegisterEvent(QStringLiteral("MZ_EXEC_CSSPRETTIER_RESULTS"),
                      [&](const TJsReply &, const TJsExtraPtr &) { called = true; });
    const QStringList lines{QStringLiteral("a{}")};
    const QString error =
        own.ExecPrettier(script, QString(), &lines, QStringLiteral("MZ_EXEC_CSSPRETTIER"));
    // The problem comes back as the return value of the call itself and names the missing file;
    // the caller must not wait for a reply in this case.
    EXPECT_TRUE(error.contains(QStringLiteral("standalone.js"))) << error.toStdString();
    EXPECT_FALSE(own.IsPrettierLoaded);
    // Replies arrive through the event loop, so without this wait the flag would be false even if
    // a request had been sent by mistake.
    QTest::qWait(200);
    EXPECT_FALSE(called);
}

TEST_F(CodeToolPage, ToolsRunInAPageThatCountsAsShownYetKeepsNoWindowOpen)
{
    // A hidden page is a background tab to Chromium: its renderer gets a
    // lower priority and its script engine favours memory over speed.
    QTemporaryDir dir;
    // The tool below needs no library, so csso.js holds nothing but a comment.
    testing_support::writeFile(dir.filePath("csso.js"), "/* nothing to load */");
    // A tool registers itself in window.CorvaneTools under the name of its request channel, and
    // what its run function returns becomes the reply's Value. This one returns the page's own
    // view of its visibility.
    const QString script =
        testing_support::writeFile(dir.filePath("visibility.js"),
                                   "window.CorvaneTools.MZ_EXEC_VIS = {run: function () {"
                                   " return document.visibilityState + ' ' + document.hidden; }};");
    TChromiumJsExecuter own(nullptr, {}, realScripts());
    TReplies replies;
    own.RegisterEvent(QStringLiteral("MZ_EXEC_VIS_RESULTS"), replies.Handler());
    const QStringList lines{QStringLiteral("x")};
    ASSERT_EQ(own.ExecCSSO(script, &lines, QStringLiteral("MZ_EXEC_VIS")), QString());
    ASSERT_TRUE(replies.WaitFor(1));
    EXPECT_EQ(replies.Items[0].Error, QString());
    EXPECT_EQ(replies.Items[0].Value, QStringLiteral("visible false"));

    int pages = 0;
    // The page has to be visible for Qt, or Chromium would treat it as hidden. WA_DontShowOnScreen
    // keeps it off the user's screen all the same, and without WA_QuitOnClose it does not count as
    // a window that keeps the application running after the last real one is closed.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<documents::TPageHost *>(w) && w->isVisible()) {
            ++pages;
            EXPECT_TRUE(w->testAttribute(Qt::WA_DontShowOnScreen));
            EXPECT_FALSE(w->testAttribute(Qt::WA_QuitOnClose));
        }
    // Without this the loop could find no page at all and the checks inside it would pass unused.
    EXPECT_GE(pages, 1);
}

// A tool folder whose Prettier misbehaves on request: the real tool, wrapped
// so that marker comments make it hang, never answer, or answer empty.
class CodeToolFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString root = dir.path() + QStringLiteral("/");
        // QFile::copy does not create folders, so the subfolder must exist before the files are
        // copied.
        QDir().mkpath(root + QStringLiteral("prettier"));
        for (const char *f : {"handler.js", "executer.html", "prettier/standalone.js",
                              "prettier/postcss.js", "prettier/.prettierrc.json"})
            ASSERT_TRUE(QFile::copy(realScripts() + QLatin1String(f), root + QLatin1String(f)));
        // The wrapper is appended to the real script, so the real tool is already registered when
        // the wrapper saves it and takes its place. The "hang" marker blocks the page's script
        // engine in a loop, "silent" leaves it idle with a promise that never settles, and "both"
        // resolves and then rejects, of which only the first counts. Text without a marker goes to
        // the real tool.
        testing_support::writeFile(
            root + QStringLiteral("prettier/scriptcss.js"),
            readAll(realScripts() + QStringLiteral("prettier/scriptcss.js")) + R"JS(
(function () {
    var real = window.CorvaneTools.MZ_EXEC_CSSPRETTIER;
    window.CorvaneTools.MZ_EXEC_CSSPRETTIER = {
        withHeader: true,
        run: function (req) {
            if (req.text.indexOf("/*hang*/") >= 0) for (;;) {}
            if (req.text.indexOf("/*silent*/") >= 0) return new Promise(function () {});
            if (req.text.indexOf("/*empty*/") >= 0) return "";
            if (req.text.indexOf("/*both*/") >= 0)
                return new Promise(function (ok, fail) { ok("first"); fail(new Error("x")); });
            return real.run(req);
        }
    };
})();
)JS");
        // This setting is shared by the whole program and points into a temporary folder, so
        // TearDown has to clear it or later tests would be sent to a folder that is gone.
        ToolScriptsFolder() = root;
        script = root + QStringLiteral("prettier/scriptcss.js");
        // A derived fixture that uses the program-wide executer turns this off, and exec then
        // stays null.
        if (OwnExecuter) {
            exec = new TChromiumJsExecuter(nullptr, {}, root);
            // The hang tests wait for this limit to run out, so it sets how long each of them
            // takes.
            exec->SetTimeout(3000);
        }
    }
    void TearDown() override
    {
        // The executer goes while its script folder still exists, since dir is removed only with
        // the fixture. Deleting null is harmless, which covers derived fixtures and a SetUp that
        // stopped early.
        delete exec;
        ToolScriptsFolder().clear();
    }
    void run(const QString &Text)
    {
        // This list is gone as soon as the helper returns, long before the reply comes.
        // ExecPrettier must therefore take what it needs from the pointer during the call.
        const QStringList lines = linesOf(Text);
        ASSERT_EQ(
            exec->ExecPrettier(script, QString(), &lines, QStringLiteral("MZ_EXEC_CSSPRETTIER")),
            QString());
    }
    QTemporaryDir dir;
    TChromiumJsExecuter *exec = nullptr;
    QString script;
    bool OwnExecuter = true;
};

TEST_F(CodeToolFaults, AHangingToolTimesOutAndTheNextRequestWorks)
{
    // Two different ways to give no answer: the first keeps the script engine busy for good, the
    // second lets it go idle. The time limit has to catch both, and with the same message.
    for (const char *fault : {"a{} /*hang*/", "a{} /*silent*/"}) {
        SCOPED_TRACE(fault);
        TReplies replies;
        exec->RegisterEvent(QStringLiteral("MZ_EXEC_CSSPRETTIER_RESULTS"), replies.Handler());
        run(QLatin1String(fault));
        ASSERT_TRUE(replies.WaitFor(1));
        EXPECT_EQ(replies.Items[0].Value, QString());
        EXPECT_TRUE(replies.Items[0].Error.contains(QStringLiteral("did not finish")));
        // Sent to the same executer right after the timeout. For the endless loop this works only
        // if the stuck page was really stopped, because a blocked script engine could run nothing
        // else.
        run(QStringLiteral("a{color:red}"));
        // The timeout was delivered as a reply too, so this one is the second.
        ASSERT_TRUE(replies.WaitFor(2));
        EXPECT_EQ(replies.Items[1].Error, QString());
        EXPECT_EQ(replies.Items[1].Value, QStringLiteral("a {\n  color: red;\n}\n"));
        // Answered once: no late reply of the stopped request follows.
        QTest::qWait(300);
        EXPECT_EQ(replies.Items.size(), 2u);
    }
}

TEST_F(CodeToolFaults, EachRequestIsAnsweredOnceInOrder)
{
    TReplies replies;
    exec->RegisterEvent(QStringLiteral("MZ_EXEC_CSSPRETTIER_RESULTS"), replies.Handler());
    // Both requests are sent without waiting in between. A promise keeps its first outcome, so the
    // rejection after "first" must not produce another reply; if it did, the list would hold three
    // items or the second would not belong to "y{}".
    run(QStringLiteral("x{} /*both*/"));
    run(QStringLiteral("y{}"));
    ASSERT_TRUE(replies.WaitFor(2));
    // Gives a surplus reply time to show up before the count is checked.
    QTest::qWait(300);
    ASSERT_EQ(replies.Items.size(), 2u);
    EXPECT_EQ(replies.Items[0].Value, QStringLiteral("first"));
    EXPECT_EQ(replies.Items[1].Value, QStringLiteral("y {\n}\n"));
}

TEST_F(CodeToolFaults, UnregisteredChannelsAreNotCalled)
{
    int calls = 0;
    exec->RegisterEvent(QStringLiteral("MZ_EXEC_CSSPRETTIER_RESULTS"),
                        [&](const TJsReply &, const TJsExtraPtr &) { ++calls; });
    TReplies later;
    exec->RegisterEvent(QStringLiteral("MZ_EXEC_CSSPRETTIER_RESULTS:1"), later.Handler());
    run(QStringLiteral("a{}"));
    // The first request is still unanswered here. The count stays 0 only if the handler is looked
    // up when the reply arrives and not remembered when the request is sent.
    exec->UnregisterEvent(QStringLiteral("MZ_EXEC_CSSPRETTIER_RESULTS"));
    const QStringList lines{QStringLiteral("b{}")};
    exec->ExecPrettier(script, QString(), &lines, QStringLiteral("MZ_EXEC_CSSPRETTIER:1"));
    // The page answers in order: once the later request is answered, the
    // first one's reply has come and reached nobody.
    ASSERT_TRUE(later.WaitFor(1));
    EXPECT_EQ(later.Items[0].Value, QStringLiteral("b {\n}\n"));
    EXPECT_EQ(calls, 0);
}

// Runs on a document through the program-wide executor.
class CodeToolRuns : public CodeToolFaults {
protected:
    void SetUp() override
    {
        // Must be set before the base SetUp, which reads it to decide whether to create an
        // executer.
        OwnExecuter = false;
        CodeToolFaults::SetUp();
        // Comes after the base SetUp because no folder is passed here: the tool folder has to
        // point at the wrapped script by then.
        CreateJsExecuter(nullptr);
        GetJsExecuter()->SetTimeout(3000);
        ed.resize(600, 400);
    }
    void TearDown() override
    {
        // The reverse order of SetUp: the executer goes first, then the base clears the tool
        // folder it worked with.
        delete GetJsExecuter();
        CodeToolFaults::TearDown();
    }
    // Runs Prettier on the editor and waits until the reply was handled.
    void format(bool AsBlocks)
    {
        int handled = 0;
        // A page gets one reply per style block, a plain sheet exactly one. The blocks are counted
        // before the run, since a successful run rewrites the text.
        const int blocks = AsBlocks ? int(FindStyleBlocks(EditorText(ed)).size()) : 1;
        ASSERT_TRUE(RunPrettierCSSTool(
            2,
            [&](const TJsReply &Msg, const TJsExtraPtr &Extra) {
                // The count goes up only after the result was processed, so once the wait ends the
                // document and the messages are in their final state.
                ProcessPrettierResults(Msg, Extra);
                ++handled;
            },
            ed, QStringLiteral("css"), AsBlocks));
        ASSERT_TRUE(QTest::qWaitFor([&] { return handled >= blocks; }, kReplyWaitMs));
    }
    editor::TEasyEdit ed;
    QStringList messages;
    // Message boxes end up in the list above, so no dialog can stop the test and the wording can
    // be checked. Members are destroyed in reverse order, so this object goes before the list it
    // writes to.
    foundation::ScopedPromptHandlers prompts{[this](const QString &Text, foundation::MessageKind,
                                                    const QString &) { messages << Text; }};
};

TEST_F(CodeToolRuns, FormattingIsOneUndoStep)
{
    ed.SetText(QStringLiteral("a{color:red}\nb{margin:0}"));
    // The bookmark is on the second line and the caret is moved off the start, so that the checks
    // below can see what the run does to them.
    ed.EditSource()->SetBookMark(1, QPoint(0, 1));
    ed.EditSource()->JumpTo(3, 1);
    format(false);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // Prettier's output as it is, its final line break included.
    EXPECT_EQ(EditorText(ed), QStringLiteral("a {\n  color: red;\n}\nb {\n  margin: 0;\n}\n"));
    // The whole text is replaced, so neither the caret nor the bookmark keeps a place: the caret
    // goes to the start and the bookmark is dropped.
    EXPECT_EQ(ed.EditSource()->CurrentPosition(), QPoint(0, 0));
    QPoint mark;
    EXPECT_FALSE(ed.EditSource()->FindBookMark(1, mark));
    // A single undo must bring back the full original text.
    ed.Undo();
    EXPECT_EQ(EditorText(ed), QStringLiteral("a{color:red}\nb{margin:0}"));
}

TEST_F(CodeToolRuns, FailuresLeaveTheDocumentAndSayWhy)
{
    // Caret lines count from 0. In the syntax case the surplus brace is on the fourth line, hence
    // 3. An empty answer counts as a failure, since applying it would wipe the document.
    const struct {
        const char *Name, *Text, *Says;
        int CaretLine; // -1: where it was
    } cases[] = {
        {"syntax error", "a{}\n\nb{\nc{}}}", "Unexpected }", 3},
        {"empty answer", "a{} /*empty*/", "returned no text", -1},
        {"hang", "a{} /*hang*/", "did not finish", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The list lives as long as the fixture, and each case expects exactly one message.
        messages.clear();
        ed.SetText(QLatin1String(c.Text));
        ed.EditSource()->JumpTo(1, 0);
        format(false);
        EXPECT_EQ(EditorText(ed), QLatin1String(c.Text));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QLatin1String(c.Says))) << messages[0].toStdString();
        EXPECT_FALSE(messages[0].contains(QStringLiteral("[5]")));
        EXPECT_EQ(ed.EditSource()->CurrentPosition().y(), c.CaretLine < 0 ? 0 : c.CaretLine);
    }
}

TEST_F(CodeToolRuns, AnErrorIsShownAndStaysAsARowNamingItsLine)
{
    // The panel has to exist before the run so that the error has a place for its row.
    std::unique_ptr<search::TpnOutput> panel(search::CreateOutputPanel(nullptr));
    const QString broken = QStringLiteral("<style>a{}</style>\n<style>\nb{}\nc{}}}\n</style>");
    ed.SetText(broken);
    format(true);
    EXPECT_EQ(EditorText(ed), broken);
    // The message box says it at once, without the tool's line prefix ...
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral(
        "The operation could not be performed due to following error:\r\n\r\n")))
        << messages[0].toStdString();
    // Takes everything after the first blank line, even if the tool's own text contains another
    // one.
    const QString said = messages[0].section(QStringLiteral("\r\n\r\n"), 1);
    EXPECT_FALSE(said.startsWith(u'[')) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Unexpected }"))) << said.toStdString();
    // ... and the row stays to go back to.
    ASSERT_EQ(panel->lvOutput->topLevelItemCount(), 1);
    const QString row = panel->lvOutput->topLevelItem(0)->text(0);
    EXPECT_TRUE(row.startsWith(QStringLiteral("Line 4"))) << row.toStdString();
    EXPECT_TRUE(row.contains(QStringLiteral("Unexpected }"))) << row.toStdString();
    EXPECT_EQ(ed.EditSource()->CurrentPosition().y(), 3);
}

TEST_F(CodeToolRuns, AReplyForAChangedDocumentIsDropped)
{
    ed.SetText(QStringLiteral("a{color:red}"));
    int handled = 0;
    // The tool is started directly because format() would wait for the reply, and the text has to
    // change before that comes.
    ASSERT_TRUE(RunPrettierCSSTool(
        2,
        [&](const TJsReply &Msg, const TJsExtraPtr &Extra) {
            ProcessPrettierResults(Msg, Extra);
            ++handled;
        },
        ed, QStringLiteral("css"), false));
    ed.SetText(QStringLiteral("typed meanwhile"));
    // The reply still reaches the handler; it is ProcessPrettierResults that compares, leaves the
    // new text alone and reports the reason.
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled == 1; }, kReplyWaitMs));
    EXPECT_EQ(EditorText(ed), QStringLiteral("typed meanwhile"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("changed")));
}

TEST_F(CodeToolRuns, StyleBlocksOfAPageFormatTogether)
{
    // The tags stand at columns 0, 2 and 4, and each block's result is indented by its own column.
    // The middle block already begins with a line break, which must not be doubled.
    const QString page = QStringLiteral("<html>\n<head>\n<style>a{color:red}</style>\n"
                                        "  <style>\nb{margin:0}\n  </style>\n"
                                        "    <style>c{d:e}</style>\n</head>\n</html>");
    ed.SetText(page);
    format(true);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(EditorText(ed), QStringLiteral("<html>\n<head>\n<style>\na {\n  color: red;\n}\n"
                                             "</style>\n"
                                             "  <style>\n  b {\n    margin: 0;\n  }\n  </style>\n"
                                             "    <style>\n    c {\n      d: e;\n    }\n"
                                             "    </style>\n</head>\n</html>"));
    // Three blocks and three replies, but one undo takes them all back, so they are applied in one
    // go.
    ed.Undo();
    EXPECT_EQ(EditorText(ed), page);

    // One failing block keeps every block as it was and points at its line.
    const QString broken = QStringLiteral("<style>a{}</style>\n<style>\nb{}\nc{}}}\n</style>");
    ed.SetText(broken);
    format(true);
    // The first block alone would have been reformatted to "a {" and "}", yet it stays as typed
    // because the second one failed.
    EXPECT_EQ(EditorText(ed), broken);
    // Two replies came but only one message. The list needs no clearing, as the first half of the
    // test left it empty.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(ed.EditSource()->CurrentPosition().y(), 3);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Unexpected }"))) << messages[0].toStdString();
}
