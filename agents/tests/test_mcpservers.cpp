// The agent servers against real clients: the official MCP SDK (run by
// node) over WebSocket and HTTP, and raw sockets for what a well-behaved
// client never sends. The tools work on the real main window's documents.

#include "AgentFixture.h"
#include "LinkedFolders.h"

#include "agents/bridge/ideagentbridge.h"
#include "agents/bridge/idetools.h"
#include "agents/diffs/diffblocks.h"
#include "agents/log/agentlog.h"
#include "agents/mcp/httpmcp.h"
#include "agents/mcp/wsmcpserver.h"
#include "agents/writes/documentwindows.h"
#include "ai/frontend/aiseams.h"
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "language/libraries/externalLibraryAPI_project.h"

#include "shell/tests/DocumentsFixture.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "shell/mainwindow/mz_status.h"
#include "testing/FullDisk.h"
#include "testing/TestFolders.h"

#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

using agents::json;
using agenttest::waitFor;

// Fixture for the tests that need the agent servers. It points the global state the servers read
// (config folder, tool root, log file, review, document access) at a temporary folder and a
// scripted review, and takes it all away again. Tests start the servers they need themselves, then
// talk to them through runClient or raw sockets.
class McpServers : public WithDocuments {
protected:
    // The order matters at both ends: the base fixture goes first because env and dir are used
    // right after it, and no server runs yet, so whatever a test starts later finds these settings
    // in place.
    void SetUp() override
    {
        WithDocuments::SetUp();
        env->set("CLAUDE_CONFIG_DIR", dir.filePath("claude").toUtf8());
        // The canonical path is taken of the temporary folder and the name appended, because
        // canonicalFilePath answers an empty string for a path that does not exist yet. With links
        // resolved, the tests can compare project as plain text with the paths in the tools'
        // answers.
        project = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/site");
        QDir().mkpath(project);
        // The lambda holds this fixture and reads project when it is called, so it has to be
        // removed in TearDown before the fixture goes.
        agents::SetToolRootFolderSource([this] { return project + u'/'; });
        agents::SetAgentLogFileName(dir.filePath("claudecode.log"));
        // The fixture keeps its own reference to the review it hands over, so a test can read
        // Calls and LastBefore after the servers have used it.
        review = std::make_shared<agenttest::ScriptedReview>();
        agents::SetFileReview(review);
        agents::SetAgentDocuments(agents::MakeDocumentWindows());
    }
    // Servers and sessions stop first, while the review, the documents and the root folder they
    // may still use are in place. The log file name is cleared after them because stopping a
    // server writes to the log, and that line belongs in this test's folder.
    void TearDown() override
    {
        agents::ShutdownCodexServers();
        agents::ShutdownAgentBridges();
        agents::SetFileReview(nullptr);
        agents::SetAgentDocuments(nullptr);
        agents::SetToolRootFolderSource({});
        agents::SetAgentLogFileName(QString());
        WithDocuments::TearDown();
    }
    // Writes Bytes beneath the project, creating missing folders, and returns the absolute path.
    // The file is opened without text translation, so the line breaks in a test's literal are
    // those on disk. An existing file is replaced, which the watcher test relies on, and the file
    // is closed by the time the caller has the path.
    QString put(const QString &Rel, const QByteArray &Bytes)
    {
        const QString path = project + u'/' + Rel;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
        return path;
    }
    // Runs the SDK client while this thread keeps serving the IDE.
    json runClient(const QString &Mode, const QString &Url, const QString &Token, const json &Calls)
    {
        // One file name serves every run, so each run overwrites the calls of the one before. That
        // works because runClient returns only after waiting for its client to end.
        const QString callsFile = dir.filePath("calls.json");
        QFile f(callsFile);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(Calls.dump()));
        // Closing flushes the buffer. Without it the client could start and read an empty or
        // partial list of calls.
        f.close();
        const QString script = testing_support::testDir() + "/mcp/mcp_client.mjs";
        QProcess node;
        node.start(QStringLiteral("node"),
                   {QStringLiteral("--experimental-websocket"), QStringLiteral("--no-warnings"),
                    script, Mode, Url, Token, callsFile});
        if (!node.waitForStarted(10000)) {
            ADD_FAILURE() << "node is missing (tools/setup.sh installs nodejs)";
            return json();
        }
        // QProcess::waitForFinished would stop this thread's event loop, and with it the servers
        // the client is waiting for. Polling the state lets both sides go on, for up to a minute.
        EXPECT_TRUE(waitFor([&] { return node.state() == QProcess::NotRunning; }, 60000));
        const QByteArray out = node.readAllStandardOutput();
        // Parsing without exceptions gives a discarded value for broken output. That is no object,
        // so the next check fails and prints what the client wrote on both streams, where an
        // exception would hide it.
        const json r = json::parse(out.toStdString(), nullptr, false);
        EXPECT_TRUE(r.is_object())
            << out.toStdString() << node.readAllStandardError().toStdString();
        EXPECT_FALSE(r.contains("error")) << r.dump();
        return r;
    }
    // Gives the first answer with that name, so a test that calls one tool twice has to pick its
    // answers by position. A name that was not answered gives a null json, which then compares
    // unequal to the text expected of it.
    static json result(const json &Run, const std::string &Name)
    {
        for (const json &r : Run["results"])
            if (r["name"] == Name)
                return r;
        return json();
    }
    QString project;
    std::shared_ptr<agenttest::ScriptedReview> review;
};

// Makes one pass through the tools with a real client, then checks the answers, the text the
// review was given and the log. The calls build on one another, so their order is part of the
// test.
TEST_F(McpServers, SdkClientOverWebSocketCallsEveryIdeTool)
{
    const QString page = put("index.html", "<p>\r\n  hello world\r\n</p>\r\n");
    const QString css = put("site.css", "a { color: red }\r\n");
    agents::StartAgentBridges();
    agents::TClaudeCodeMcpServer *server = agents::AgentBridge();
    ASSERT_TRUE(server);
    // The style sheet is opened before the client runs, so it is the first tab, and index.html,
    // opened by the client's first call, becomes the second and active one. The tab checks below
    // depend on this.
    ASSERT_TRUE(Hooks().Documents.OpenFile(css, false));

    // openFile comes first because it makes the selection that getCurrentSelection then reports.
    // close_tab names a tab that was never opened and still has to be answered as closed, and the
    // last name belongs to no tool at all.
    const json calls = json::array(
        {{{"name", "openFile"},
          {"arguments",
           {{"filePath", "index.html"}, {"startText", "hello"}, {"endText", "world"}}}},
         {{"name", "getCurrentSelection"}},
         {{"name", "getOpenEditors"}},
         {{"name", "getWorkspaceFolders"}},
         {{"name", "getDiagnostics"}},
         {{"name", "checkDocumentDirty"}, {"arguments", {{"filePath", page.toStdString()}}}},
         {{"name", "saveDocument"}, {"arguments", {{"filePath", "index.html"}}}},
         {{"name", "openDiff"},
          {"arguments",
           {{"old_file_path", css.toStdString()},
            {"new_file_path", css.toStdString()},
            {"new_file_contents", "a { color: blue }\n"},
            {"tab_name", "css tab"}}}},
         {{"name", "close_tab"}, {"arguments", {{"tab_name", "nothing"}}}},
         {{"name", "closeAllDiffTabs"}},
         {{"name", "search_php_symbols"}, {"arguments", {{"symbol", ""}}}},
         {{"name", "ide_info"}},
         {{"name", "noSuchTool"}}});
    const json run = runClient("ws", "ws://127.0.0.1:" + QString::number(server->Port()),
                               server->AuthToken(), calls);
    ASSERT_TRUE(run.is_object());
    EXPECT_EQ(run["tools"].size(), 13u);
    EXPECT_EQ(run["tools"][0], "openDiff");
    EXPECT_EQ(run["server"]["name"], "Corvane");

    // The call gave a relative path and the answer names the absolute one, which shows that it was
    // resolved against the tool root.
    EXPECT_EQ(result(run, "openFile")["texts"][0], ("Opened file: " + page).toStdString());
    const json sel = json::parse(result(run, "getCurrentSelection")["texts"][0].get<std::string>());
    EXPECT_EQ(sel["text"], "hello world");
    EXPECT_EQ(sel["selection"]["start"]["line"], 1);
    EXPECT_EQ(sel["selection"]["start"]["character"], 2);
    EXPECT_EQ(sel["fileUrl"], agents::PathToFileUrl(page).toStdString());
    const json tabs = json::parse(result(run, "getOpenEditors")["texts"][0].get<std::string>());
    ASSERT_EQ(tabs["tabs"].size(), 2u);
    EXPECT_EQ(tabs["tabs"][1]["label"], "index.html");
    EXPECT_EQ(tabs["tabs"][1]["isActive"], true);
    EXPECT_EQ(tabs["tabs"][0]["languageId"], "css");
    const json ws = json::parse(result(run, "getWorkspaceFolders")["texts"][0].get<std::string>());
    EXPECT_EQ(ws["rootPath"], project.toStdString());
    EXPECT_EQ(result(run, "getDiagnostics")["texts"][0], "[]");
    EXPECT_NE(
        result(run, "checkDocumentDirty")["texts"][0].get<std::string>().find("\"isDirty\":false"),
        std::string::npos);
    EXPECT_EQ(result(run, "saveDocument")["texts"][0], ("Saved: " + page).toStdString());
    // The agent writes the accepted file itself; the IDE only answers.
    const json diff = result(run, "openDiff");
    // The answer has two parts, the verdict and then the accepted text. The client needs the
    // second part because, over this connection, it writes the file itself.
    EXPECT_EQ(diff["texts"], json::array({"FILE_SAVED", "a { color: blue }\n"}));
    // The review starts from the live editor text, as a save would write it.
    EXPECT_TRUE(review->LastBefore.startsWith(QStringLiteral("a { color: red }\n")));
    EXPECT_EQ(result(run, "close_tab")["texts"][0], "TAB_CLOSED");
    EXPECT_EQ(result(run, "closeAllDiffTabs")["texts"][0], "CLOSED_ALL_DIFF_TABS");
    EXPECT_EQ(result(run, "search_php_symbols")["texts"][0], "symbol parameter is required");
    // A missing argument comes back as a tool result marked isError, not as a protocol error, so
    // the model behind the client can read the sentence.
    EXPECT_TRUE(result(run, "search_php_symbols")["isError"].get<bool>());
    EXPECT_NE(result(run, "ide_info")["texts"][0].get<std::string>().find("<main_menu>"),
              std::string::npos);
    EXPECT_EQ(result(run, "noSuchTool")["texts"][0], "Unknown tool: noSuchTool");

    // The log says what was called on which file and how it ended, but holds
    // none of the texts that went back and forth: the selection, the files'
    // contents, the proposed edit.
    QFile log(dir.filePath("claudecode.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    // These fragments are searched for as compact JSON, without blanks after colons and commas, so
    // they also pin the form in which messages are logged.
    for (const char *kept :
         {R"("method":"tools/call")", R"("name":"openDiff")", R"("name":"getCurrentSelection")",
          R"("tab_name":"css tab")", "FILE_SAVED", "Unknown tool: noSuchTool"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(kept))) << kept;
    // Paths inside the project are written relative to it, file addresses too.
    EXPECT_TRUE(lines.contains(QStringLiteral(R"("filePath":"index.html")")));
    // The slash at the end limits this to paths beneath the project. The bare name of the project
    // folder would not fail the check.
    EXPECT_FALSE(lines.contains(project + u'/')) << qPrintable(lines);
    for (const char *content : {"hello", "world", "color: blue", "color: red", "<main_menu>"})
        EXPECT_FALSE(lines.contains(QString::fromUtf8(content))) << content;
    // The proposed text "a { color: blue }" has 17 characters and its line break makes 18. The log
    // keeps that length in the text's place, so one can still see that something was sent and how
    // much.
    EXPECT_TRUE(lines.contains(R"("new_file_contents":"[18 chars]")"));
}

// Checks the log's masking on its own, without servers. Whole strings are compared, so the order
// of keys and the spacing have to survive as well as the values.
TEST(AgentLog, MessagesKeepTheirNamesAndResultsButNotTheirTexts)
{
    // Names, paths, ids, the verdict FILE_SAVED and the sentence of a failed call stay. Other
    // texts become their length: {"text":"secret"} is 17 characters once unescaped, and "a secret
    // line" is 13. "body ü" counts 6, so characters are counted and not UTF-8 bytes, of which it
    // has 7. Input that does not parse is replaced as a whole.
    const struct {
        const char *message, *logged;
    } cases[] = {
        {R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"readDocument",)"
         R"("arguments":{"filePath":"/p/a.css"}}})",
         R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"readDocument",)"
         R"("arguments":{"filePath":"/p/a.css"}}})"},
        {R"({"id":3,"result":{"content":[{"type":"text","text":"{\"text\":\"secret\"}"}]}})",
         R"({"id":3,"result":{"content":[{"type":"text","text":"[17 chars]"}]}})"},
        {R"({"id":4,"result":{"content":[{"type":"text","text":"FILE_SAVED"},)"
         R"({"type":"text","text":"body ü"}]}})",
         R"({"id":4,"result":{"content":[{"type":"text","text":"FILE_SAVED"},)"
         R"({"type":"text","text":"[6 chars]"}]}})"},
        {R"({"id":5,"result":{"content":[{"type":"text","text":"File not found: /p/x"}],)"
         R"("isError":true}})",
         R"({"id":5,"result":{"content":[{"type":"text","text":"File not found: /p/x"}],)"
         R"("isError":true}})"},
        {R"({"id":6,"error":{"code":-32601,"message":"Method not found"}})",
         R"({"id":6,"error":{"code":-32601,"message":"Method not found"}})"},
        {R"({"method":"selection_changed","params":{"text":"a secret line","filePath":"/p/b"}})",
         R"({"method":"selection_changed","params":{"text":"[13 chars]","filePath":"/p/b"}})"},
        {"not json at all", "[15 chars, not JSON]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(agents::MessageForLog(QString::fromUtf8(c.message)), QString::fromUtf8(c.logged))
            << c.message;
}

// Follows a Codex session from start to saved file over HTTP, then asks the extras endpoint with
// the same client. Unlike the WebSocket case, the program writes the accepted file here, and plain
// reads stop at the session's folder.
TEST_F(McpServers, SdkClientOverHttpServesASessionConfinedToItsFolder)
{
    const QString page = put("index.html", "<p>old</p>\r\n");
    // This file really exists one level above the project, where ../secret.txt leads. The refusal
    // below is therefore about its place, not about a missing file.
    const QString outside = dir.filePath("secret.txt");
    QFile s(outside);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("secret");
    s.close();
    QString url, token;
    // The call fills url and token, and the client needs both. The third argument is the user's
    // request, which turns up again in the launch context.
    ASSERT_TRUE(agents::StartCodexSession("codex1", project, "Fix the page", url, token));
    // readDocument is called twice, so the answers below are picked by their position in this list
    // instead of by name.
    const json calls =
        json::array({{{"name", "getLaunchContext"}},
                     {{"name", "readDocument"}, {"arguments", {{"filePath", "index.html"}}}},
                     {{"name", "readDocument"}, {"arguments", {{"filePath", "../secret.txt"}}}},
                     {{"name", "openDiff"},
                      {"arguments",
                       {{"old_file_path", "css/new.css"},
                        {"new_file_path", "css/new.css"},
                        {"new_file_contents", "b { margin: 0 }\n"},
                        {"tab_name", "t"}}}},
                     {{"name", "getWorkspaceFolders"}}});
    const json run = runClient("http", url, token, calls);
    ASSERT_TRUE(run.is_object());
    EXPECT_EQ(run["tools"].size(), 15u);
    EXPECT_EQ(run["tools"][14], "readDocument");
    const std::string context = run["results"][0]["texts"][0];
    EXPECT_NE(context.find("## User request\r\nFix the page"), std::string::npos);
    const json doc = json::parse(run["results"][1]["texts"][0].get<std::string>());
    // The page is not open in the editor, and its text comes back with the \r\n it has on disk.
    EXPECT_EQ(doc["text"], "<p>old</p>\r\n");
    EXPECT_TRUE(run["results"][2]["isError"].get<bool>());
    EXPECT_EQ(run["results"][2]["texts"][0],
              "IDE tool failed: File is outside this session's project. Open it in the IDE first.");
    // The bridge saves the accepted new file, folders included.
    EXPECT_EQ(run["results"][3]["texts"][0], "FILE_SAVED");
    // The css folder did not exist before the call, so finding the file also shows that the
    // missing folder was made.
    QFile saved(project + "/css/new.css");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_EQ(bytes, "b { margin: 0 }\n");
    // The answer is what reached the disk, not what was proposed.
    EXPECT_EQ(run["results"][3]["texts"][1].get<std::string>(), bytes.toStdString());

    // The extras endpoint offers its two tools to the same SDK.
    agents::StartAgentBridges();
    agents::TClaudeCodeHttpMcp *extras = agents::ExtrasEndpoint();
    ASSERT_TRUE(extras);
    const json extra =
        runClient("http", "http://127.0.0.1:" + QString::number(extras->Port()) + "/mcp",
                  extras->Token(), json::array({{{"name", "ide_info"}}}));
    // Comparing the whole array pins the order of the two names and that no further tool is
    // offered here.
    EXPECT_EQ(extra["tools"], json::array({"search_php_symbols", "ide_info"}));
    EXPECT_FALSE(extra["results"][0]["isError"].get<bool>());
}

// --- The folders a Codex session works beneath are held open ----------------------------

// The session's folder is replaced by a link to a folder outside while the
// session runs (anything that may write in the project's parent can do that,
// an agent sandboxed to a writable area too): readDocument answered the file
// outside, and openDiff + Accept wrote outside/pr.txt. The folder is the one
// the session opened when it started; its name leading elsewhere now is
// refused in a sentence, and the user is told once.
TEST_F(McpServers, ACodexSessionWhoseFolderBecameALinkReadsAndWritesNothingThere)
{
    // Both folders get an index.html with different words, so an answer shows which of the two
    // files was read.
    put("index.html", "<p>inside</p>\n");
    const QString outside = dir.filePath("outside");
    agenttest::putFile(outside + "/index.html", "<p>OUTSIDE</p>\n");
    // Set up before the session starts, so that it collects the status lines of the whole run and
    // the notice can be counted at the end.
    agenttest::TStatusLines status;
    QString url, token;
    ASSERT_TRUE(agents::StartCodexSession("codex1", project, "Fix the page", url, token));
    const json read = {{"name", "readDocument"}, {"arguments", {{"filePath", "index.html"}}}};
    // The same read has to succeed before the swap. Otherwise the refusals below could come from a
    // session that never worked.
    const json before = runClient("http", url, token, json::array({read}));
    EXPECT_NE(before["results"][0]["texts"][0].get<std::string>().find("inside"),
              std::string::npos)
        << before.dump();

    // From here the project's path leads to the outside folder, while the session was started on
    // the folder that had this name before.
    agenttest::swapForRelativeLink(project, "outside");
    const json after = runClient(
        "http", url, token,
        json::array({read,
                     {{"name", "openDiff"},
                      {"arguments",
                       {{"old_file_path", "pr.txt"},
                        {"new_file_path", "pr.txt"},
                        {"new_file_contents", "from the agent\n"},
                        {"tab_name", "t"}}}}}));
    for (const json &r : after["results"]) {
        SCOPED_TRACE(r.dump());
        EXPECT_TRUE(r["isError"].get<bool>());
        const QString text = QString::fromStdString(r["texts"][0].get<std::string>());
        EXPECT_TRUE(text.contains("Access refused: ")) << qPrintable(text);
        EXPECT_TRUE(text.contains(agenttest::kMoved)) << qPrintable(text);
        EXPECT_FALSE(text.contains("OUTSIDE"));
    }
    EXPECT_EQ(review->Calls, 0) << "nothing is shown for review";
    // If the accepted text had gone through the link, pr.txt would be listed here as a second
    // file.
    EXPECT_EQ(testing_support::filesIn(outside), QStringList{"index.html"});
    // Two calls were refused, yet the user is told once. The agents get the sentence with each
    // refusal, the status bar does not repeat it.
    EXPECT_EQ(status.Count(agenttest::kMoved), 1) << qPrintable(status.Lines.join('\n'));
}

// A document the user opened outside the session's folder is reached beneath
// the folder it was opened from, held since. Once that folder was replaced by
// a link, openDiff + Accept overwrote the file behind the link (the file the
// user had open untouched) and saveDocument answered "Saved".
TEST_F(McpServers, ADocumentOpenedOutsideTheSessionWhoseFolderBecameALinkIsRefused)
{
    // The document lies outside the session's project, so the session can reach it only because
    // the user has it open. The test shows that this way in closes too when the document's folder
    // changes under it.
    const QString notes = dir.filePath("other/notes.txt");
    agenttest::putFile(notes, "user notes\n");
    const QString target = dir.filePath("outside/othertarget/notes.txt");
    agenttest::putFile(target, "OUTSIDE notes\n");
    {
        // The same time as the user's file: the editor sees no change to ask about.
        QFile t(target);
        // setFileTime needs an open file, and ReadWrite opens it without emptying it. WriteOnly
        // alone would truncate the contents compared at the end.
        ASSERT_TRUE(t.open(QIODevice::ReadWrite));
        ASSERT_TRUE(t.setFileTime(QFileInfo(notes).lastModified(),
                                  QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(Hooks().Documents.OpenFile(notes, false));
    documents::TChildForm *f = documents::FindDocumentByFileName(notes);
    ASSERT_TRUE(f);
    // Now the editor, the user's file and the file behind the link hold three different texts, so
    // the checks at the end can tell which of them was touched.
    documents::ReloadDocumentText(f, "edited\r\n", true, true, true);
    QString url, token;
    ASSERT_TRUE(agents::StartCodexSession("codex1", project, "Tidy the notes", url, token));

    // The swap moves the real folder aside under the name other-real and puts a link in its place.
    // The path the document was opened with now leads to the other file.
    agenttest::swapForRelativeLink(dir.filePath("other"), "outside/othertarget");
    const json run = runClient(
        "http", url, token,
        json::array({{{"name", "openDiff"},
                      {"arguments",
                       {{"old_file_path", notes.toStdString()},
                        {"new_file_path", notes.toStdString()},
                        {"new_file_contents", "from the agent\n"},
                        {"tab_name", "t"}}}},
                     {{"name", "saveDocument"}, {"arguments", {{"filePath", notes.toStdString()}}}},
                     {{"name", "readDocument"},
                      {"arguments", {{"filePath", notes.toStdString()}}}}}));
    // Each tool is called once in this run, so looking the answers up by name is unambiguous.
    for (const json &r :
         {result(run, "openDiff"), result(run, "saveDocument"), result(run, "readDocument")}) {
        SCOPED_TRACE(r.dump());
        EXPECT_TRUE(r["isError"].get<bool>());
        const QString text = QString::fromStdString(r["texts"][0].get<std::string>());
        EXPECT_TRUE(text.contains("Access refused: ")) << qPrintable(text);
        EXPECT_TRUE(text.contains(agenttest::kMoved)) << qPrintable(text);
    }
    EXPECT_EQ(review->Calls, 0);
    QFile behind(target);
    ASSERT_TRUE(behind.open(QIODevice::ReadOnly));
    EXPECT_EQ(behind.readAll(), "OUTSIDE notes\n");
    // The user's own file is looked for where the swap moved it. It must still hold what was on
    // disk before, without the unsaved edit and without the agent's text.
    QFile user(dir.filePath("other-real/notes.txt"));
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    EXPECT_EQ(user.readAll(), "user notes\n");
    EXPECT_EQ(agents::DocumentFileText(*f), "edited") << "the editor keeps the user's text";
}

// A pipe in a file's place: the chat's tools refuse it, and so does
// openDiff of a Codex session and of Claude Code, in the same words. The
// session offered it for review as a new file, and then said the save failed.
TEST_F(McpServers, OpenDiffRefusesAPipeAsTheChatDoes)
{
    // Opening a pipe for reading normally waits until some process opens it for writing. A tool
    // that simply opened it could hang, so its kind has to be found out first.
    ASSERT_EQ(::mkfifo(QFile::encodeName(project + "/pipe.css").constData(), 0600), 0);
    const QString sentence = "The path names a device, pipe or socket, not a file.";
    // The chat's tool is called directly, with no server in between, and sets the wording that
    // both servers are then held to.
    const agents::TToolOutput chat = agents::WriteEntireFileTool("pipe.css", "a{}\n");
    EXPECT_TRUE(chat.Result.contains(sentence)) << qPrintable(chat.Result);

    // One call is used for both servers, so any difference in the answers comes from the server
    // and not from the arguments.
    const json diff = {{"name", "openDiff"},
                       {"arguments",
                        {{"old_file_path", "pipe.css"},
                         {"new_file_path", "pipe.css"},
                         {"new_file_contents", "a{}\n"},
                         {"tab_name", "t"}}}};
    QString url, token;
    ASSERT_TRUE(agents::StartCodexSession("codex1", project, "Style it", url, token));
    const json codex = runClient("http", url, token, json::array({diff}));
    agents::StartAgentBridges();
    agents::TClaudeCodeMcpServer *server = agents::AgentBridge();
    ASSERT_TRUE(server);
    const json claude = runClient("ws", "ws://127.0.0.1:" + QString::number(server->Port()),
                                  server->AuthToken(), json::array({diff}));
    for (const json &r : {codex["results"][0], claude["results"][0]}) {
        SCOPED_TRACE(r.dump());
        EXPECT_TRUE(r["isError"].get<bool>());
        const QString text = QString::fromStdString(r["texts"][0].get<std::string>());
        EXPECT_TRUE(text.contains(sentence)) << qPrintable(text);
    }
    EXPECT_EQ(review->Calls, 0) << "a pipe was offered for review";
}

// --- What a well-behaved client never sends ----------------------------------------------

QByteArray exchange(quint16 Port, const QByteArray &Request, int WaitMs = 5000)
{
    // Sends one raw request and returns the bytes that came back. It is for answers after which
    // the server closes the connection, and for a WebSocket upgrade, which stays open. If neither
    // end is seen within WaitMs, it returns what has arrived, possibly nothing, and the caller's
    // check on the status line fails.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, Port);
    // A server that refuses the connection answers and closes it at once.
    EXPECT_TRUE(waitFor([&] {
        return s.state() == QAbstractSocket::ConnectedState ||
               s.state() == QAbstractSocket::UnconnectedState;
    }));
    s.write(Request);
    QByteArray got;
    waitFor(
        [&] {
            got += s.readAll();
            // After a 101 the connection stays open, so the blank line that ends the head is the
            // sign to stop. For other answers the end is the server closing the connection.
            // Without the first case, each successful upgrade would wait for the full time.
            return s.state() != QAbstractSocket::ConnectedState ||
                   (got.contains("\r\n\r\n") && got.startsWith("HTTP/1.1 101"));
        },
        WaitMs);
    // Bytes can still be in the buffer when the wait ends, so one last read picks them up.
    got += s.readAll();
    return got;
}

// Builds an upgrade request. Line is the request line without its line break, and Extra is a run
// of complete header lines, each with its own \r\n, since the last \r\n here is the blank line
// that closes the head. The key is constant so that the Accept value can be compared as a constant
// too.
QByteArray upgrade(const QByteArray &Line, const QByteArray &Extra)
{
    return Line +
           "\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
           Extra + "\r\n";
}

// Builds one client frame by hand. Payload may have at most 125 bytes, because 126 and 127 in the
// length field announce a longer length after it. With ClaimHuge the payload is ignored and only
// the head of an enormous frame is made.
QByteArray maskedText(const QByteArray &Payload, bool ClaimHuge = false)
{
    QByteArray f;
    // 0x81 is the final-fragment bit together with the opcode for text, so the frame is a complete
    // message.
    f.append(char(0x81));
    if (ClaimHuge) {
        // The high bit says the frame is masked, which the WebSocket protocol demands of clients,
        // and 127 says that an eight-byte length follows.
        f.append(char(0x80 | 127));
        // One byte more than 100 MiB (100 * 1024 * 1024 = 104857600). The loop writes it with the
        // highest byte first, as the protocol orders it: 00 00 00 00 06 40 00 01.
        const quint64 n = 104857601;
        for (int i = 7; i >= 0; --i)
            f.append(char((n >> (8 * i)) & 0xFF));
        // A masking key ends the head and no payload follows. The server has to decide from the
        // announced length alone.
        return f + QByteArray(4, '\0');
    }
    f.append(char(0x80 | Payload.size()));
    const QByteArray key("\x01\x02\x03\x04", 4);
    f.append(key);
    // Masking is an exclusive or with the four key bytes in turn, so byte 5 of the payload meets
    // key byte 1. The server gets the text back by doing the same again.
    for (int i = 0; i < Payload.size(); ++i)
        f.append(char(Payload[i] ^ key[i % 4]));
    return f;
}

// Tries the handshake with requests that differ from a good one in one respect, then uses a single
// open connection to see which bad messages it outlives.
TEST_F(McpServers, WebSocketHandshakeAndMessagesAreChecked)
{
    agents::StartAgentBridges();
    agents::TClaudeCodeMcpServer *server = agents::AgentBridge();
    ASSERT_TRUE(server);
    const QByteArray token = server->AuthToken().toLatin1();
    const QByteArray auth = "x-claude-code-ide-authorization: " + token + "\r\n";
    // The tokens that are one character too long or too short make sure that a matching beginning
    // is not enough. An Origin header is refused with 403 even beside the right token, and the
    // method is checked as well. Letter case in the token does not count here, unlike in a Codex
    // session.
    struct Case {
        const char *what;
        QByteArray request;
        const char *status;
    } cases[] = {
        {"no token", upgrade("GET / HTTP/1.1", ""), "HTTP/1.1 401"},
        {"wrong token", upgrade("GET / HTTP/1.1", "x-claude-code-ide-authorization: nope\r\n"),
         "HTTP/1.1 401"},
        {"the token and a character more",
         upgrade("GET / HTTP/1.1", "x-claude-code-ide-authorization: " + token + "0\r\n"),
         "HTTP/1.1 401"},
        {"the token less its last character",
         upgrade("GET / HTTP/1.1", "x-claude-code-ide-authorization: " + token.chopped(1) + "\r\n"),
         "HTTP/1.1 401"},
        {"a browser page", upgrade("GET / HTTP/1.1", auth + "Origin: https://evil.example\r\n"),
         "HTTP/1.1 403"},
        {"not GET", upgrade("POST / HTTP/1.1", auth), "HTTP/1.1 400"},
        {"token in other case",
         upgrade("GET / HTTP/1.1", "x-claude-code-ide-authorization: " + token.toUpper() + "\r\n"),
         "HTTP/1.1 101"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(exchange(quint16(server->Port()), c.request).startsWith(c.status)) << c.what;

    // Malformed JSON gets a JSON-RPC error and the connection stays; a frame
    // over the limit ends it.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(server->Port()));
    ASSERT_TRUE(waitFor([&] { return s.state() == QAbstractSocket::ConnectedState; }));
    // The client offers two subprotocols, and the answer has to name the one the server chose
    // instead of repeating the list.
    s.write(upgrade("GET / HTTP/1.1", auth + "Sec-WebSocket-Protocol: mcp, other\r\n"));
    QByteArray got;
    ASSERT_TRUE(waitFor([&] { return (got += s.readAll()).contains("\r\n\r\n"); }));
    // This value follows from the fixed key in upgrade(), by the SHA-1 calculation that the
    // WebSocket standard prescribes.
    EXPECT_TRUE(got.contains("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"));
    EXPECT_TRUE(got.contains("Sec-WebSocket-Protocol: mcp\r\n"));
    // The buffer is emptied between steps, so that the next wait cannot be satisfied by bytes that
    // belong to an earlier answer.
    got.clear();
    s.write(maskedText("{not json"));
    // -32700 is JSON-RPC's code for a parse error. The next message goes over the same socket, and
    // its answer shows that the connection was kept.
    ASSERT_TRUE(waitFor([&] { return (got += s.readAll()).contains("-32700"); })) << got.data();
    got.clear();
    s.write(maskedText(R"({"jsonrpc":"2.0","id":3,"method":"nope"})"));
    ASSERT_TRUE(waitFor([&] { return (got += s.readAll()).contains("Method not found: nope"); }));
    // Last in the order because it ends the connection, so nothing could be asked over this socket
    // afterwards.
    s.write(maskedText({}, true));
    EXPECT_TRUE(waitFor([&] { return s.state() == QAbstractSocket::UnconnectedState; }));
}

// Builds a whole HTTP request. Headers is a run of complete lines, each ending in \r\n, and the
// length is taken from Body, so the two always agree. A test that needs them to disagree has to
// write its request out by hand.
QByteArray post(const QByteArray &Path, const QByteArray &Headers, const QByteArray &Body,
                const QByteArray &Verb = "POST")
{
    return Verb + " " + Path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + Headers +
           "Content-Length: " + QByteArray::number(Body.size()) + "\r\n\r\n" + Body;
}

TEST_F(McpServers, HttpRequestsAreChecked)
{
    QString url, token;
    ASSERT_TRUE(agents::StartCodexSession("codex2", project, "x", url, token));
    // The port is known only from the address the session was given, so it is read back out of it.
    const quint16 port = quint16(QUrl(url).port());
    const QByteArray auth = "x-ide-auth: " + token.toLatin1() + "\r\n";
    const QByteArray ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    // Requests that are wrong in transport get an HTTP status: 401 for the token or an Origin
    // header, 404 for the exact path, 405 for the verb, 413 for the length. Broken JSON is an HTTP
    // success that carries a JSON-RPC error. 16777217 is 16 * 1024 * 1024 + 1, announced with a
    // single byte sent. A notification expects no result and gets 202.
    struct Case {
        const char *what;
        QByteArray request;
        const char *status;
        const char *body;
    } cases[] = {
        {"no token", post("/mcp", "", ping), "HTTP/1.1 401", ""},
        {"token in other case",
         post("/mcp", "x-ide-auth: " + token.toUpper().toLatin1() + "\r\n", ping), "HTTP/1.1 401",
         ""},
        {"the token and a character more",
         post("/mcp", "x-ide-auth: " + token.toLatin1() + "0\r\n", ping), "HTTP/1.1 401", ""},
        {"a browser page", post("/mcp", auth + "Origin: http://localhost\r\n", ping),
         "HTTP/1.1 401", ""},
        {"trailing slash", post("/mcp/", auth, ping), "HTTP/1.1 404", ""},
        {"lower-case verb", post("/mcp", auth, ping, "post"), "HTTP/1.1 405", ""},
        {"no body", post("/mcp", auth, ""), "HTTP/1.1 413", ""},
        {"over 16 MiB", "POST /mcp HTTP/1.1\r\n" + auth + "Content-Length: 16777217\r\n\r\n{",
         "HTTP/1.1 413", ""},
        {"not JSON", post("/mcp", auth, "{oops"), "HTTP/1.1 200", "\"code\":-32700"},
        {"a notification",
         post("/mcp", auth, R"({"jsonrpc":"2.0","method":"notifications/initialized"})"),
         "HTTP/1.1 202", ""},
        {"old protocol kept",
         post(
             "/mcp", auth,
             R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})"),
         "HTTP/1.1 200", "\"protocolVersion\":\"2025-03-26\""},
        {"ping", post("/mcp", auth, ping), "HTTP/1.1 200", "\"result\":{}"},
    };
    for (const Case &c : cases) {
        const QByteArray got = exchange(port, c.request);
        EXPECT_TRUE(got.startsWith(c.status)) << c.what << ": " << got.left(200).data();
        EXPECT_TRUE(got.contains(c.body)) << c.what << ": " << got.left(400).data();
    }
}

// --- Files the servers write ------------------------------------------------------------

QString masked(QString Text, const QList<QPair<QString, QString>> &Values)
{
    // The pairs are applied in list order, and each replaces every occurrence. A value that could
    // also appear inside another one therefore has to stand after it.
    for (const auto &[value, mask] : Values)
        Text.replace(value, mask);
    return Text;
}

// Follows the lock file through its life: its place and permissions, its exact contents, the
// removal of a stale neighbour, and its end at shutdown. The log is read last, when all of these
// steps have been written to it.
TEST_F(McpServers, LockFileIsPrivateAndGoesAtShutdown)
{
    agents::StartAgentBridges();
    agents::TClaudeCodeMcpServer *server = agents::AgentBridge();
    ASSERT_TRUE(server);
    const QString lock = server->LockFilePath();
    EXPECT_EQ(lock, dir.filePath("claude") + "/ide/" + QString::number(server->Port()) + ".lock");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(lock).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions. The file holds the token, so
    // nobody but its owner may read it, and the folder is closed to others in the same way.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(lock).path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    QFile f(lock);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The token is masked before the process id. A short id such as 431 could also occur among the
    // token's digits, and replacing it first would break the token up so that it was no longer
    // found.
    const QString text = masked(QString::fromUtf8(f.readAll()),
                                {{server->AuthToken(), "TOKEN"},
                                 {project, "WORKSPACE"},
                                 {QString::number(QCoreApplication::applicationPid()), "PID"}});
    EXPECT_EQ(text, R"({"pid":PID,"workspaceFolders":["WORKSPACE"],"ideName":"Corvane",)"
                    R"("transport":"ws","runningInWindows":false,"authToken":"TOKEN"})");
    // The token has the form of a UUID in lower case and without braces.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                    .match(server->AuthToken())
                    .hasMatch());

    // A lock file of a process that is gone is cleared at the next start.
    QFile stale(dir.filePath("claude") + "/ide/1.lock");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(R"({"pid":0})");
    // Closed before the refresh, so that the process id is on disk when the lock files are looked
    // through.
    stale.close();
    // The running server's own refresh does the clearing, so no second start is needed to see it.
    server->RefreshLockFile();
    EXPECT_FALSE(stale.exists());

    // The shell's shutdown hook stops the servers and takes the file away.
    Hooks().Agents.ShutdownAgentBridges = [] { agents::ShutdownAgentBridges(); };
    Hooks().Agents.ShutdownAgentBridges();
    EXPECT_FALSE(QFile::exists(lock));
    EXPECT_FALSE(agents::IsAgentBridgeRunning());

    // The log holds the start, the lock file (without its token) and the stop.
    QFile log(dir.filePath("claudecode.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(lines.contains("=== server started on 127.0.0.1:"));
    EXPECT_TRUE(lines.contains("lock file written: "));
    EXPECT_TRUE(lines.contains("\"authToken\":\"(hidden)\""));
    EXPECT_TRUE(lines.contains("removing stale lock file: 1.lock"));
    EXPECT_TRUE(lines.contains("=== server stopping ==="));
    // Without the multi-line option ^ matches only at the very start, so this checks the first
    // entry: date, time with milliseconds, two blanks.
    EXPECT_TRUE(
        QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  )").match(lines).hasMatch());
}

TEST_F(McpServers, LaunchContextDescribesTheSession)
{
    // The line is built to be one character over the limit for a quoted selection: 601 x between
    // the tags.
    const QString page = put("index.html", QByteArray("<p>") + QByteArray(601, 'x') + "</p>\r\n");
    ASSERT_TRUE(Hooks().Documents.OpenFile(page, false));
    documents::TChildForm *form = documents::FindDocumentByFileName(page);
    ASSERT_TRUE(form && form->Editor);
    form->Show();
    form->Editor->SetSelection(editor::TRect{3, 0, 604, 0}, editor::TEasySelType::slStream);
    // Longer than the 15000 characters the context takes over, so that the cut and its notice show
    // at the end of the text.
    foundation::Options.Tools.AIUserContext = QString(20000, 'p');

    const QString claude =
        masked(agents::BuildLaunchContext("Claude Code"), {{project, "WORKSPACE"}});
    const QString golden =
        "# IDE launch context\r\n"
        "Generated by Corvane when this Claude Code session was launched.\r\n"
        "This is a snapshot - use the IDE MCP tools for current editor state.\r\n"
        "\r\n## Workspace\r\n"
        "- No IDE project open; working folder: WORKSPACE\r\n"
        "\r\n## Active file\r\n- WORKSPACE/index.html\r\n"
        "- User selection: lines 1-1\r\n```\r\n" +
        QString(600, 'x') + "\r\n[...selection truncated]\r\n```\r\n";
    // The beginning and the end are compared separately, so sections between them may change
    // without touching this test.
    EXPECT_TRUE(claude.startsWith(golden)) << claude.left(900).toStdString();
    EXPECT_TRUE(claude.endsWith("## User preferences (set by the user in the IDE AI settings)\r\n"
                                "Always honor communication-style preferences; apply technical "
                                "preferences to implementation tasks.\r\n" +
                                QString(15000, 'p') + "\r\n[...truncated by the IDE]\r\n"));
    // Codex reads the selection whole.
    EXPECT_TRUE(agents::BuildLaunchContext("OpenAI Codex").contains(QString(601, 'x') + "\r\n```"));
}

TEST_F(McpServers, LaunchContextCarriesTheProjectsNotesCapped)
{
    // The project hook is global to the program. It is saved here and put back before the first
    // check, so that a failed check cannot leave it set for later tests.
    const auto savedProject = language::CurrentProjectHook;
    language::CurrentProjectHook = [this](QString &Name, language::TProjectFolder &Folder) {
        Name = QStringLiteral("site");
        Folder.RootFolder = project;
        return true;
    };
    // The two leading blanks show that the notes are trimmed before they are cut. Cutting first
    // would leave 14998 c instead of the 15000 expected below.
    QString notes = QStringLiteral("  ") + QString(20000, 'c');
    // The reader refers to notes instead of holding a copy, so the change a few lines down reaches
    // the second context. For the same reason it has to be removed before the variable goes out of
    // scope.
    ai::SetAIProjectReader([&]() -> std::optional<ai::TAIProject> {
        ai::TAIProject p;
        p.Name = QStringLiteral("site");
        p.RootFolder = project;
        p.ProjectContext = notes;
        return p;
    });
    const QString withNotes = agents::BuildLaunchContext(QStringLiteral("OpenAI Codex"));
    // Notes of nothing but white space count as none, and then the heading is left out too.
    notes = QStringLiteral(" \r\n ");
    const QString blankNotes = agents::BuildLaunchContext(QStringLiteral("OpenAI Codex"));
    ai::SetAIProjectReader({});
    language::CurrentProjectHook = savedProject;

    EXPECT_TRUE(withNotes.contains("- IDE project \"site\", root folder: " + project + "\r\n"));
    EXPECT_TRUE(withNotes.contains(
        "\r\n\r\n## Project context (set by the user in the IDE project settings)\r\n" +
        QString(15000, 'c') + "\r\n[...truncated by the IDE]\r\n"))
        << withNotes.left(600).toStdString();
    EXPECT_FALSE(blankNotes.contains("## Project context"));
}

TEST_F(McpServers, AnAcceptedDiffShowsTheChangeAndRemembersWhereTheCaretWas)
{
    QByteArray text;
    for (int i = 1; i <= 300; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    const QString css = put("long.css", text);
    ASSERT_TRUE(Hooks().Documents.OpenFile(css, false));
    documents::TChildForm *f = documents::FindDocumentByFileName(css);
    ASSERT_TRUE(f && f->Editor);
    // The window needs a real size and has to be shown, because the number of visible rows comes
    // from its layout. The wait below gives that layout time to happen.
    window->resize(1000, 700);
    window->show();
    f->Show();
    editor::TEasyEdit *e = f->Editor;
    ASSERT_TRUE(waitFor([&] { return e->RowsShown() > 5; }));
    // Points are column first and then line, so this is the first line at column 3, the place
    // Navigate Back has to find again.
    e->SetCurrentPosition(QPoint(3, 0));

    // A change far below the view: the caret goes to its first line, in the
    // middle of the view, and Navigate Back returns to where the user was.
    const agents::TToolOutput out =
        agents::ApplyDiffBlocksTool(QStringLiteral("long.css"),
                                    json::array({{{"start_line", 250},
                                                  {"search_content", "line 250\nline 251"},
                                                  {"replace_content", "changed"}}}),
                                    QString());
    ASSERT_TRUE(out.Result.startsWith("# Diff Application Result")) << qPrintable(out.Result);
    EXPECT_EQ(e->CurrentPosition(), QPoint(0, 249));
    EXPECT_EQ(e->EmGetFirstVisibleLine(), 249 - e->RowsShown() / 2);
    int line = -1, column = -1;
    QSet<int> marks;
    // Two steps back are taken and their lines collected, since the check asks only that the
    // user's line is among them and not at which step it comes.
    for (int i = 0; i < 2; ++i) {
        e->EditSource()->NavigateBack(true, line, column);
        marks << line;
    }
    EXPECT_TRUE(marks.contains(0)) << marks.values().size();

    // A change the view already shows leaves the view where it is.
    e->SetCurrentPosition(QPoint(0, 0));
    // The window is set to the top explicitly, so that an unchanged first line afterwards means
    // that the second edit did not scroll.
    e->SetWindowLine(0);
    agents::ApplyDiffBlocksTool(
        QStringLiteral("long.css"),
        json::array({{{"search_content", "line 3"}, {"replace_content", "third"}}}), QString());
    EXPECT_EQ(e->EmGetFirstVisibleLine(), 0);
    EXPECT_EQ(e->CurrentPosition(), QPoint(0, 0));
}

// Covers two helpers that turn between documents and names: the list of open files, with its
// length limit, and links of the form path|line.
TEST_F(McpServers, OpenFilesAreListedAndFileLinksOpenAtTheirLine)
{
    QByteArray text;
    for (int i = 1; i <= 120; ++i)
        text += "l" + QByteArray::number(i) + "\n";
    const QString css = put("css/main-stylesheet.css", text);
    const QString page = put("index.html", "<p>\n");
    ASSERT_TRUE(Hooks().Documents.OpenFile(css, false));
    ASSERT_TRUE(Hooks().Documents.OpenFile(page, false));

    // Without a project the names are whole; with one, relative to its root.
    EXPECT_EQ(agents::GetOpenFilesList(1000), css + "," + page);
    const auto savedProject = language::CurrentProjectHook;
    language::CurrentProjectHook = [this](QString &Name, language::TProjectFolder &Folder) {
        Name = QStringLiteral("site");
        Folder.RootFolder = project;
        return true;
    };
    EXPECT_EQ(agents::GetOpenFilesList(1000), "css/main-stylesheet.css,index.html");
    // The limit covers the dots as well: 17 characters of the list and "..." make 20. The cut may
    // fall inside a name.
    const QString cut = agents::GetOpenFilesList(20);
    language::CurrentProjectHook = savedProject;
    EXPECT_EQ(cut, "css/main-styleshe...");

    documents::TChildForm *f = documents::FindDocumentByFileName(css);
    ASSERT_TRUE(f && f->Editor);
    window->resize(1000, 700);
    window->show();
    QStringList messages;
    // For this scope messages go into the list instead of a dialog, which would wait for a user.
    // It also allows counting them.
    foundation::ScopedPromptHandlers prompts(
        [&](const QString &Text, foundation::MessageKind, const QString &) { messages << Text; });
    // A line part that is not a number does nothing at all.
    documents::TChildForm *before = documents::GetActiveChild();
    ASSERT_NE(before, f);
    agents::OpenFileLink(QStringLiteral("css/main-stylesheet.css|x"));
    EXPECT_EQ(documents::GetActiveChild(), before);
    // Line 0 shows the file and leaves its caret; a line goes there, column 0.
    f->Editor->SetCurrentPosition(QPoint(2, 3));
    agents::OpenFileLink(QStringLiteral("css/main-stylesheet.css|0"));
    EXPECT_EQ(documents::GetActiveChild()->FName, css);
    EXPECT_EQ(f->Editor->CurrentPosition(), QPoint(2, 3));
    // Links count lines from one and the editor from zero, so 80 becomes 79. The caret was at
    // column 2 before and goes to column 0.
    agents::OpenFileLink(QStringLiteral("css/main-stylesheet.css|80"));
    EXPECT_EQ(f->Editor->CurrentPosition(), QPoint(0, 79));
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'\n'));
    agents::OpenFileLink(QStringLiteral("css/gone.css|3"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("File ") && messages[0].endsWith(" could not be opened."))
        << qPrintable(messages[0]);
}

TEST_F(McpServers, IdeInfoHoldsTheHelpThePreferencesAndTheKeys)
{
    const QString info = agents::GetIDEInfo(QString());
    EXPECT_TRUE(info.startsWith("# IDE name\r\nCorvane\r\n# UI language\r\nEnglish\r\n\r\n"));
    // Each section is the file's lines between its tags, in this order.
    const qsizetype menu = info.indexOf("</main_menu>\r\n<ide_help>\r\n");
    const qsizetype prefs = info.indexOf("\r\n\r\n</ide_help>\r\n<preferences_settings>\r\n");
    const qsizetype keys =
        info.indexOf("\r\n\r\n</preferences_settings>\r\n<keyboard_shortcuts>\r\n"
                     "IDE Keyboard Shortcuts:\r\n=======================\r\n");
    EXPECT_TRUE(menu > 0 && prefs > menu && keys > prefs) << menu << " " << prefs << " " << keys;
    EXPECT_TRUE(info.contains("\r\nTHE CODING AGENTS\r\n"));
    EXPECT_TRUE(info.contains("\r\n[Text Editor - General]\r\n"));
    // A command with a key, in the shortcuts dialog's words; one without is left out.
    EXPECT_TRUE(info.contains("\r\n" + QStringLiteral("Save").leftJustified(35) + " Ctrl+S\r\n"));
    EXPECT_TRUE(info.endsWith("\r\n\r\n</keyboard_shortcuts>"));
    EXPECT_FALSE(QFileInfo::exists(QDir(foundation::SettingsFolder()).filePath("keyboard.ini")))
        << "reading the shortcuts must not write them";
}

} // namespace

namespace {

// Calls the scan directly instead of waiting for a connected agent, so each step of the test
// decides when the disk is looked at.
TEST_F(McpServers, WatcherReloadsWhatAnAgentRewroteButNeverUnsavedWork)
{
    const QString css = put("a.css", "a{}\r\n");
    ASSERT_TRUE(Hooks().Documents.OpenFile(css, false));
    documents::TChildForm *f = documents::FindDocumentByFileName(css);
    ASSERT_TRUE(f);
    // The pages that use the style sheet are told of each reload.
    QStringList refreshed;
    auto &refresh = documents::ShellHooks().RefreshVisiblePreviews;
    const auto savedRefresh = refresh;
    refresh = [&](const QString &Name) { refreshed << Name; };
    // Puts the shell's refresh hook back when the test is left, also when an ASSERT returns early.
    // Otherwise the hook would go on pointing at a list that no longer exists.
    struct Restore {
        std::function<void(const QString &)> &Hook, Saved;
        ~Restore() { Hook = Saved; }
    } restore{refresh, savedRefresh};
    agents::TIdeTools tools;
    // The file time is moved ahead by a different amount on each call (5, 10 and 15 seconds). Two
    // quick writes could otherwise carry the same time, and the scan might see no change.
    auto rewrite = [&](const QByteArray &Bytes, int Seconds) {
        put("a.css", Bytes);
        QFile file(css);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(Seconds),
                         QFileDevice::FileModificationTime);
    };

    rewrite("b{}\r\n", 5);
    tools.ScanDocuments();
    EXPECT_EQ(agents::DocumentFileText(*f), "b{}\n") << "the file's final break is kept";
    EXPECT_FALSE(f->IsModified());
    // The document takes over the time of the file it has read. If it did not, the next scan would
    // find the same change again.
    EXPECT_EQ(f->FAge, documents::FileAge(css));
    EXPECT_EQ(refreshed, QStringList{css});

    // Unsaved edits in the IDE win over the disk.
    f->SetModified(true);
    rewrite("c{}\r\n", 10);
    tools.ScanDocuments();
    EXPECT_TRUE(f->TextWithBreaks().startsWith("b{}\r\n"));
    EXPECT_EQ(refreshed.size(), 1);

    // A file the agent wrote in another encoding is read, and saved, in it.
    f->SetModified(false);
    // Little-endian UTF-16 with its byte order mark: 2 bytes for the mark and 5 characters of 2
    // bytes, 12 in all. The length is given because the text contains zero bytes. The literal is
    // split after \xFE because the d after it is a hexadecimal digit and would be read as part of
    // the escape.
    rewrite(QByteArray("\xFF\xFE"
                       "d\0{\0}\0\r\0\n\0",
                       12),
            15);
    tools.ScanDocuments();
    EXPECT_TRUE(f->TextWithBreaks().startsWith("d{}\r\n"));
    ASSERT_TRUE(f->TextEncoding);
    // 1200 is the Windows code page number for little-endian UTF-16.
    EXPECT_EQ(f->TextEncoding->CodePage(), 1200);

    QFile log(dir.filePath("claudecode.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Named relative to the project, as the agent names it.
    EXPECT_TRUE(log.readAll().contains("auto-reload (changed on disk while CLI connected): a.css"));
}

} // namespace

namespace {

// Uses a raw socket instead of the SDK client, because the point is how many notifications arrive
// and that sometimes none does.
TEST_F(McpServers, SelectionChangesReachTheClientOnceEach)
{
    const QString css = put("a.css", "a{}\r\nb{}\r\n");
    ASSERT_TRUE(Hooks().Documents.OpenFile(css, false));
    agents::StartAgentBridges();
    agents::TClaudeCodeMcpServer *server = agents::AgentBridge();
    ASSERT_TRUE(server);
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(server->Port()));
    ASSERT_TRUE(waitFor([&] { return s.state() == QAbstractSocket::ConnectedState; }));
    s.write(upgrade("GET / HTTP/1.1",
                    "x-claude-code-ide-authorization: " + server->AuthToken().toLatin1() + "\r\n"));
    QByteArray got;
    ASSERT_TRUE(waitFor([&] { return (got += s.readAll()).contains("\r\n\r\n"); }));
    got.clear();
    // Once the client says that it is initialized, the server sends the current selection unasked.
    // That first notification has to be read and cleared before the counting starts.
    s.write(maskedText(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"));
    ASSERT_TRUE(waitFor([&] { return (got += s.readAll()).contains("selection_changed"); }));
    EXPECT_TRUE(got.contains(agents::PathToFileUrl(css).toUtf8()));

    // Two quick pings, one notification; an unchanged selection, none.
    got.clear();
    documents::FindDocumentByFileName(css)->Editor->SetCurrentPosition(QPoint(1, 1));
    server->SelectionPing();
    server->SelectionPing();
    ASSERT_TRUE(waitFor([&] { return (got += s.readAll()).contains("selection_changed"); }));
    // The condition is never met, so this just runs the event loop for 400 ms. A second
    // notification, if one was due, would arrive in that time and be counted.
    waitFor([] { return false; }, 400);
    got += s.readAll();
    EXPECT_EQ(got.count("selection_changed"), 1);
    got.clear();
    // The selection was reported already and the caret has not moved since, so this ping must stay
    // without effect.
    server->SelectionPing();
    waitFor([] { return false; }, 400);
    EXPECT_FALSE((got += s.readAll()).contains("selection_changed"));
}

} // namespace

namespace {

// The HTTP servers answer from a request's head: a caller without the token
// never gets a server to read, and hold, the body it announces.
TEST_F(McpServers, HttpServersJudgeTheHeadBeforeTheBody)
{
    agents::StartAgentBridges();
    agents::TClaudeCodeHttpMcp *extras = agents::ExtrasEndpoint();
    ASSERT_TRUE(extras);
    QString url, token;
    ASSERT_TRUE(agents::StartCodexSession("codex3", project, "x", url, token));
    const quint16 codex = quint16(QUrl(url).port());
    const quint16 extra = quint16(extras->Port());
    const QByteArray extrasAuth = "x-ide-auth: " + extras->Token().toLatin1() + "\r\n";
    const QByteArray ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    // Ten megabytes announced and none sent.
    auto head = [](const QByteArray &Auth, const QByteArray &Path) {
        return "POST " + Path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + Auth +
               "Content-Length: 10000000\r\n\r\n";
    };
    // The last case has the right token and the wrong path, so the path too is judged before any
    // body arrives.
    struct Case {
        const char *what;
        quint16 port;
        QByteArray request;
        const char *status;
    } cases[] = {
        {"extras without the token", extra, head("", "/mcp"), "HTTP/1.1 401"},
        {"extras, the token and a character more", extra,
         head("x-ide-auth: " + extras->Token().toLatin1() + "0\r\n", "/mcp"), "HTTP/1.1 401"},
        {"codex without the token", codex, head("", "/mcp"), "HTTP/1.1 401"},
        {"codex, another path", codex, head("x-ide-auth: " + token.toLatin1() + "\r\n", "/x"),
         "HTTP/1.1 404"},
    };
    for (const Case &c : cases) {
        const QByteArray got = exchange(c.port, c.request, 4000);
        EXPECT_TRUE(got.startsWith(c.status)) << c.what << ": " << got.left(200).data();
    }
    // On the extras endpoint the token is read without regard to case.
    EXPECT_TRUE(
        exchange(extra,
                 post("/any", "x-ide-auth: " + extras->Token().toUpper().toLatin1() + "\r\n", ping))
            .startsWith("HTTP/1.1 200"));

    // Connections that never finish their request are few.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // Sixteen connections send a request line and nothing more. They have to stay open together,
    // which is why they are kept in a vector.
    for (int i = 0; i < 16; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, extra);
        ASSERT_TRUE(
            waitFor([&] { return idle.back()->state() == QAbstractSocket::ConnectedState; }));
        idle.back()->write("POST /mcp HTTP/1.1\r\n");
    }
    // Gives the server time to accept the connections and read their first line before the next
    // one is tried.
    waitFor([] { return false; }, 300);
    // A complete request with the right token is turned away as well while the sixteen are
    // waiting, since the limit counts connections and not good requests.
    EXPECT_TRUE(exchange(extra, post("/mcp", extrasAuth, ping)).startsWith("HTTP/1.1 503"));
    // Destroying the sockets closes them. The server learns of it through its event loop, so the
    // next check asks again until a place is free.
    idle.clear();
    EXPECT_TRUE(waitFor(
        [&] { return exchange(extra, post("/mcp", extrasAuth, ping)).startsWith("HTTP/1.1 200"); },
        10000));
}

// A review that shows a real modal dialog until something closes it. A
// safety timer ends it, so that a fault fails the test instead of hanging it.
class ModalReview : public agents::TFileReview {
public:
    // Runs once, about 100 ms after the dialog's own event loop began. In this callback a test
    // does to the session what should close the review.
    std::function<void()> WhileShown;
    // Set when the safety timer had to end the dialog. A test checks it, because a rejection by
    // the timer would otherwise look like the expected one.
    bool TimedOut = false;
    // The call blocks in exec, but the dialog's nested event loop keeps running, so sockets and
    // timers are still served. That is how a second request can reach the session while the first
    // waits here.
    agents::TReviewResult Review(const agents::TReviewRequest &Request) override
    {
        QDialog d;
        // The caller gets the dialog to be able to close it from elsewhere. It is told null after
        // exec, because the dialog lives on this stack frame and the pointer must not outlive it.
        if (Request.Observer)
            Request.Observer(&d);
        // The dialog is the timer's context object, so a timer that has not fired when the dialog
        // goes is dropped with it and cannot touch it later.
        QTimer::singleShot(100, &d, [this] {
            if (WhileShown)
                WhileShown();
        });
        QTimer::singleShot(15000, &d, [this, &d] {
            TimedOut = true;
            d.reject();
        });
        const int r = d.exec();
        if (Request.Observer)
            Request.Observer(nullptr);
        return {r == QDialog::Accepted ? agents::TReviewOutcome::Accepted
                                       : agents::TReviewOutcome::Denied,
                Request.Proposed,
                {}};
    }
};

// Sends three reviews through one session and closes each another way: by close_tab, by a cancel
// notification, and by the client hanging up.
TEST_F(McpServers, ACodexReviewIsClosedFromItsOwnSession)
{
    put("a.css", "a{}\r\n");
    auto modal = std::make_shared<ModalReview>();
    agents::SetFileReview(modal);
    QString url, token;
    ASSERT_TRUE(agents::StartCodexSession("codex4", project, "x", url, token));
    // Kept to ask whether the session is busy. In the last part there is no client left that could
    // receive an answer.
    agents::TCodexMcp *session = agents::FindCodexSession("codex4");
    ASSERT_TRUE(session);
    const quint16 port = quint16(QUrl(url).port());
    const QByteArray auth = "x-ide-auth: " + token.toLatin1() + "\r\n";
    auto rpc = [&](const json &Message) {
        return post("/mcp", auth, QByteArray::fromStdString(Message.dump()));
    };
    auto call = [&](int Id, const char *Tool, const json &Args) {
        return rpc({{"jsonrpc", "2.0"},
                    {"id", Id},
                    {"method", "tools/call"},
                    {"params", {{"name", Tool}, {"arguments", Args}}}});
    };
    const json diff = {{"old_file_path", "a.css"},
                       {"new_file_path", "a.css"},
                       {"new_file_contents", "b{}\n"},
                       {"tab_name", "t"}};
    // Sends an openDiff and returns its connection, whose answer comes later.
    auto openDiff = [&](int Id) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(waitFor([&] { return s->state() == QAbstractSocket::ConnectedState; }));
        s->write(call(Id, "openDiff", diff));
        return s;
    };
    // Collects bytes until the server closes the connection, which it does after answering. The 20
    // seconds are longer than the review's 15-second timer, so a review that hangs ends first and
    // sets TimedOut.
    auto answerOf = [](QTcpSocket &S) {
        QByteArray got;
        waitFor(
            [&] {
                got += S.readAll();
                return S.state() != QAbstractSocket::ConnectedState;
            },
            20000);
        return got + S.readAll();
    };

    // close_tab of the same session is served while the review shows, and
    // closes it as rejected.
    QByteArray closed;
    // This runs inside the modal dialog's loop, on a second connection, while the first still
    // waits. The tab name is the one the diff was sent with, since that is how the call finds its
    // review.
    modal->WhileShown = [&] { closed = exchange(port, call(2, "close_tab", {{"tab_name", "t"}})); };
    auto first = openDiff(1);
    const QByteArray rejected = answerOf(*first);
    EXPECT_TRUE(closed.contains("TAB_CLOSED")) << closed.data();
    EXPECT_TRUE(rejected.contains("DIFF_REJECTED")) << rejected.data();
    EXPECT_FALSE(modal->TimedOut);

    // A cancel notification for the call closes its review.
    modal->WhileShown = [&] {
        EXPECT_TRUE(exchange(port, rpc({{"jsonrpc", "2.0"},
                                        {"method", "notifications/cancelled"},
                                        {"params", {{"requestId", 3}}}}))
                        .startsWith("HTTP/1.1 202"));
    };
    // The id 3 given here is the requestId in the cancel notification above. With another number
    // the notification would not name this call.
    auto second = openDiff(3);
    EXPECT_TRUE(answerOf(*second).contains("Diff review was cancelled; no file was saved."));
    EXPECT_FALSE(modal->TimedOut);

    // So does a client that goes away.
    std::unique_ptr<QTcpSocket> third;
    modal->WhileShown = [&] { third->abort(); };
    third = openDiff(4);
    // With the connection gone there is nothing to read, so the end of the call is seen on the
    // session itself.
    EXPECT_TRUE(waitFor([&] { return !session->Busy(); }, 20000));
    EXPECT_FALSE(modal->TimedOut);
    QFile f(project + "/a.css");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "a{}\r\n") << "no review was accepted";
}

// The background syntax check feeds the editor's mark, the status bar and
// the agents' diagnostics.
TEST_F(McpServers, DiagnosticsComeFromTheBackgroundCheck)
{
    window->show();
    // A missing expression: only a parser finds it.
    const QString bad = put("app.js", "const a = 1;\r\nlet x = ;\r\n");
    const QString good = put("ok.css", "a { color: red }\r\n");
    ASSERT_TRUE(Hooks().Documents.OpenFile(good, false));
    ASSERT_TRUE(Hooks().Documents.OpenFile(bad, false));
    documents::TChildForm *f = documents::FindDocumentByFileName(bad);
    ASSERT_TRUE(f && f->Editor);
    // The check runs in the background, so its result is waited for. The line counts from zero,
    // with -1 for no error, so 1 is the file's second line.
    ASSERT_TRUE(waitFor([&] { return f->EditSource().InvalidSyntaxLine == 1; }));
    const int style = f->EditSource().GetLineStyle(1);
    ASSERT_TRUE(style >= 0 && style < f->Editor->LineStyles().Count());
    EXPECT_EQ(f->Editor->LineStyles().Items(style)->Name(), "Error");
    // The status bar counts lines from one, and the column as well: in "let x = ;" the semicolon
    // is the ninth character.
    EXPECT_EQ(shell::GetStatusMessage(), "Syntax error on line 2: Unexpected token (column 9)");

    agents::StartAgentBridges();
    agents::TClaudeCodeMcpServer *server = agents::AgentBridge();
    ASSERT_TRUE(server);
    const QString ws = "ws://127.0.0.1:" + QString::number(server->Port());
    // The first call asks about all open documents and the second about the style sheet alone.
    // That one is open and without mistakes, so its list must be empty although another document
    // has an error.
    const json calls =
        json::array({{{"name", "getDiagnostics"}},
                     {{"name", "getDiagnostics"},
                      {"arguments", {{"uri", agents::PathToFileUrl(good).toStdString()}}}}});
    json run = runClient("ws", ws, server->AuthToken(), calls);
    ASSERT_TRUE(run.is_object());
    const json all = json::parse(run["results"][0]["texts"][0].get<std::string>());
    ASSERT_EQ(all.size(), 1u) << all.dump();
    EXPECT_EQ(all[0]["uri"], agents::PathToFileUrl(bad).toStdString());
    const json d = all[0]["diagnostics"][0];
    EXPECT_EQ(d["range"]["start"]["line"], 1);
    EXPECT_EQ(d["severity"], 1);
    EXPECT_EQ(d["message"], "Unexpected token (column 9)");
    EXPECT_EQ(run["results"][1]["texts"][0], "[]");

    // The same through a Codex session.
    QString url, token;
    ASSERT_TRUE(agents::StartCodexSession("codex5", project, "x", url, token));
    run = runClient("http", url, token, calls);
    // The whole list is compared with the one from the WebSocket, so both ways have to report the
    // same, down to the wording.
    EXPECT_EQ(json::parse(run["results"][0]["texts"][0].get<std::string>()), all);

    // Mended by typing, the mark, the status line and the diagnostic go.
    f->Editor->SetCurrentPosition(QPoint(8, 1));
    QTest::keyClick(f->Editor, Qt::Key_A);
    ASSERT_TRUE(f->TextWithBreaks().contains("let x = a;")) << f->TextWithBreaks().toStdString();
    ASSERT_TRUE(waitFor([&] { return f->EditSource().InvalidSyntaxLine == -1; }));
    EXPECT_EQ(f->EditSource().GetLineStyle(1), -1);
    EXPECT_TRUE(shell::GetStatusMessage().isEmpty());

    // The servers start again (as with the program) and a new client asks
    // with the same call ids: what it gets is the state of now.
    agents::ShutdownAgentBridges();
    agents::StartAgentBridges();
    // The old server went with the shutdown. The pointer has to be fetched anew, and port and
    // token are read again from the new server.
    server = agents::AgentBridge();
    ASSERT_TRUE(server);
    run = runClient("ws", "ws://127.0.0.1:" + QString::number(server->Port()), server->AuthToken(),
                    calls);
    EXPECT_EQ(run["results"][0]["texts"][0], "[]");
    const QString oldToken = token;
    // Starting a session under the name of a running one gives it a new token, and url and token
    // are overwritten with what is valid now.
    ASSERT_TRUE(agents::StartCodexSession("codex5", project, "x", url, token));
    EXPECT_NE(token, oldToken);
    run = runClient("http", url, token, calls);
    EXPECT_EQ(run["results"][0]["texts"][0], "[]");
}

} // namespace

namespace {

// getDiagnostics reports what the CSS validator finds in style sheets and in
// the style blocks of pages, placed at the mistake, besides the background
// check's syntax errors; a sheet without mistakes has no entry.
TEST_F(McpServers, DiagnosticsReportWhatTheCssValidatorFinds)
{
    const QString sheet = put("s.css", "a {\r\n  colr: red;\r\n  width: 10pz;\r\n}\r\n"
                                       "b { color red }\r\n");
    const QString page = put("p.html", "<style>\r\np { colr: blue }\r\n</style>\r\n");
    const QString fine = put("f.css", "a { color: red; width: 10px }\r\n");
    for (const QString &f : {sheet, page, fine})
        ASSERT_TRUE(Hooks().Documents.OpenFile(f, false));
    // The tool object is used directly. No server or client is needed to see what the tool
    // collects.
    agents::TIdeTools tools;
    const json all = json::parse(
        tools.ToolGetDiagnostics(json::object())["content"][0]["text"].get<std::string>());
    // Keyed by address, since the order in which documents are reported does not matter to this
    // test.
    std::map<std::string, json> byUri;
    for (const json &e : all)
        byUri[e["uri"]] = e["diagnostics"];
    // count is used because looking up a missing key with [] would add it. An empty list for the
    // faultless sheet would fail here too, as the sheet must have no entry at all.
    EXPECT_EQ(byUri.count(agents::PathToFileUrl(fine).toStdString()), 0u) << all.dump();
    const json s = byUri[agents::PathToFileUrl(sheet).toStdString()];
    // Gives the line of the first diagnostic whose message holds Word, or -1, which no expected
    // line equals.
    const auto lineOf = [](const json &List, const std::string &Word) {
        for (const json &d : List)
            if (d["message"].get<std::string>().find(Word) != std::string::npos)
                return d["range"]["start"]["line"].get<int>();
        return -1;
    };
    ASSERT_TRUE(s.is_array()) << all.dump();
    EXPECT_EQ(lineOf(s, "colr"), 1) << s.dump();
    EXPECT_EQ(lineOf(s, "10pz"), 2) << s.dump();
    EXPECT_EQ(lineOf(s, "color red"), 4) << s.dump();
    EXPECT_EQ(lineOf(byUri[agents::PathToFileUrl(page).toStdString()], "colr"), 1) << all.dump();
    // The tool says what it does not check.
    const json list = agents::BuildIdeToolList();
    for (const json &t : list) {
        if (t["name"] == "getDiagnostics") {
            EXPECT_NE(t["description"].get<std::string>().find("not checked"), std::string::npos);
        }
    }
}

// readDocument of an open document answers the bytes a save would write
// now: the line breaks of the file format option, and no empty last line
// for the one the editor keeps after a final line break.
TEST_F(McpServers, AnOpenDocumentReadsAsASaveWouldWriteIt)
{
    // The option is global to the program, so its value is kept here and put back after the last
    // round.
    const int format = foundation::Options.Files.TextFormat;
    const QString css = put("a.css", "a{}\n");
    ASSERT_TRUE(Hooks().Documents.OpenFile(css, false));
    documents::TChildForm *f = documents::FindDocumentByFileName(css);
    ASSERT_TRUE(f);
    agents::TIDEAgentBridge bridge(project);
    // Format 1 writes \n, 0 writes \r\n and 2 writes \r. The file starts with \n, so the other two
    // rounds can pass only if the answer follows the option and not what was read from disk.
    const struct {
        int Format;
        const char *Bytes;
    } cases[] = {{1, "a{}\n"}, {0, "a{}\r\n"}, {2, "a{}\r"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Format);
        foundation::Options.Files.TextFormat = c.Format;
        const json doc = json::parse(
            bridge.ReadDocument({{"filePath", "a.css"}})["content"][0]["text"].get<std::string>());
        EXPECT_EQ(doc["text"], c.Bytes);
        // The diff tool is asked as well, since the text it puts before the user has to be the
        // same bytes that readDocument answers.
        agents::TIdeTools tools;
        ASSERT_TRUE(tools.ToolOpenDiff(nullptr, "1",
                                       {{"old_file_path", "a.css"},
                                        {"new_file_path", "a.css"},
                                        {"new_file_contents", "a{}\nb{}\n"},
                                        {"tab_name", "t"}}));
        EXPECT_EQ(review->LastBefore, c.Bytes);
        // Nothing was typed, so the document is marked as changed by hand before the save.
        f->SetModified(true);
        ASSERT_TRUE(f->SaveFile(css, 0, false));
        QFile saved(css);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        // The file just written is the measure for both answers above: all three are compared with
        // the same bytes.
        EXPECT_EQ(saved.readAll(), c.Bytes) << "the answer is what the save wrote";
    }
    foundation::Options.Files.TextFormat = format;
}

} // namespace
