// Tool rounds without the page: how calls are read and judged by the
// permissions, how consent, refusal and results move the slots, and that the
// results go back as one batch.

#include "AIFakes.h"

#include "ai/frontend/aifrontend.h"
#include "ai/tools/aitoolbackend.h"
#include "ai/tools/aitoolround.h"
#include "foundation/constants.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using ai::TToolConsent;
using ai::TToolSlotState;
using json = nlohmann::ordered_json;

namespace {

// Builds one call in the shape the model sends. The arguments are dumped to a string first, so
// they are JSON text inside JSON and get parsed a second time when the call is classified.
QString call(const QString &Id, const QString &Name, const json &Args)
{
    json c = {{"type", "function"},
              {"function", {{"name", Name.toStdString()}, {"arguments", Args.dump()}}}};
    // An empty id leaves the field out altogether, which makes the round generate an id of its
    // own.
    if (!Id.isEmpty())
        c["id"] = Id.toStdString();
    return QString::fromStdString(c.dump());
}

QString calls(const QStringList &Calls)
{
    return u'[' + Calls.join(u',') + u']';
}

// Runs a real round host against fakes that record what they are asked to do. Options, backend and
// request queue are global, so they are reset or saved before each test and put back afterwards.
class ToolRound : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = foundation::Options;
        savedBackend = ai::AIToolBackend();
        aitest::resetAIState();
        auto &t = foundation::Options.Tools;
        // Level 1 asks the user, level 2 runs unasked and level 0 refuses. The tests start with
        // every group on ask and change just the level they are about.
        t.AIEnableTools = true;
        t.AIToolsReadPermission = t.AIToolsWritePermission = t.AIToolsSearchPermission =
            t.AIToolsBrowsePermission = 1;
        ai::TAIToolBackend &b = ai::AIToolBackend();
        // Clearing the struct first drops the tools installed earlier, so the four fakes below are
        // the only ones set.
        b = {};
        // Records the range that arrives at the tool and not the one the model asked for, which
        // makes the round's own limits visible to a test.
        b.ReadFile = [this](const QString &File, int From, int To) {
            reads << QStringLiteral("%1:%2-%3").arg(File).arg(From).arg(To);
            return QStringLiteral("# %1\r\nbody\r\n").arg(File);
        };
        b.ListFiles = [this](const QString &Path, const QString &, const QString &, int, bool, int,
                             int, bool) {
            lists << Path;
            return QStringLiteral("a.css\r\nb.css\r\n");
        };
        // Keeps the completion callback under the call id instead of running it, so a test decides
        // when the search finishes, even after its round is gone.
        b.GlobAsync = [this](const QString &Pattern, const QString &, const QStringList &,
                             const QString &Id, int, ai::TAIToolDone Done, bool, int) {
            globs[Id] = std::move(Done);
            lists << Pattern;
        };
        // The optional hook runs inside the write, before it returns. That lets a test act as a
        // user who clicks something while the review is open.
        b.WriteEntireFile = [this](const QString &File, const QString &Content) {
            writes << File + u'=' + Content;
            if (duringWrite)
                duringWrite();
            return ai::TAIToolOutput{QStringLiteral("written"), QStringLiteral("Written"), false};
        };
        host.SendToPage = [this](const QString &Command, const QString &Data, bool) {
            sent.append({Command, Data});
        };
        host.ShowError = [this](const QString &Text) { errors << Text; };
        // The host works on the assistant's real review flag, so a test can read that flag
        // directly.
        host.FileReviewActive = [] { return ai::FileReviewActive(); };
        host.SetFileReviewActive = [](bool On) { ai::SetFileReviewActive(On); };
    }
    void TearDown() override
    {
        // The round is freed first, while the fake backend and the test's options are still in
        // place; the globals are restored after it.
        host.FreeRound();
        ai::AIToolBackend() = savedBackend;
        aitest::resetAIState();
        foundation::Options = saved;
    }
    // Needs an open round that contains the id, since the index is used without a check. The
    // reference is valid only as long as that round lives.
    const ai::TToolRoundSlot &slot(const QString &Id) const
    {
        return host.Round()->Slots[size_t(host.Round()->IndexOf(Id))];
    }
    // The tool results of the last batch, each as its JSON object.
    QList<QJsonObject> submitted() const
    {
        QList<QJsonObject> out;
        // The queue can also hold ordinary user messages, so only tool results are taken, in queue
        // order.
        for (const ai::TAIRequestQueueItem &i : ai::QueuedAIRequests())
            if (i.Action == ai::aiToolResult)
                out << QJsonDocument::fromJson(i.Prompt.toUtf8()).object();
        return out;
    }
    QString lastPhase() const
    {
        // Searches from the newest command backwards and skips those that carry no phase, so later
        // unrelated commands don't hide it.
        for (auto it = sent.crbegin(); it != sent.crend(); ++it)
            if (it->first == "round_show" || it->first == "round_update")
                return QJsonDocument::fromJson(it->second.toUtf8())
                    .object()
                    .value("phase")
                    .toString();
        return {};
    }

    foundation::TProgramOptions saved;
    ai::TAIToolBackend savedBackend;
    ai::TToolRoundHost host;
    QList<std::pair<QString, QString>> sent;
    QStringList errors, reads, lists, writes;
    std::map<QString, ai::TAIToolDone> globs;
    std::function<void()> duringWrite;
};

TEST(ToolCallReading, ConsentQuestionAndTitleFollowTheCallAndThePermissions)
{
    // This test has no fixture, so it saves the global options itself and restores them on its
    // last line. The checks in between use EXPECT, which doesn't leave the function early.
    foundation::TProgramOptions saved = foundation::Options;
    auto &t = foundation::Options.Tools;
    t.AIEnableTools = true;
    // Four different settings show which group a tool belongs to: glob and list_files still ask
    // although searching is off, so they follow the browse level.
    t.AIToolsReadPermission = 2;
    t.AIToolsBrowsePermission = 1;
    t.AIToolsSearchPermission = 0;
    t.AIToolsWritePermission = 1;
    struct Case {
        const char *Json;
        TToolConsent Consent;
        const char *Message;
        bool Refused;
    };
    // In the first case line_to lies before line_from, so the end becomes 100 + 50 = 150, and
    // counting both ends gives 51 lines. The user_choice options arrive as text with a stray
    // closing tag, which has to be cut before parsing.
    const Case cases[] = {
        {R"({"type":"function","function":{"name":"read_file","arguments":"{\"filename\":\"a.css\",\"line_from\":100,\"line_to\":50}"}})",
         TToolConsent::tcAuto,
         R"(AI wants to read file <file_link line="100">a.css</file_link> (lines 100 to 150, 51 lines total))",
         false},
        {R"({"type":"function","function":{"name":"glob","arguments":"{\"pattern\":\"*.css\",\"cwd\":\"./\"}"}})",
         TToolConsent::tcAsk,
         R"(AI wants to find files matching glob pattern "*.css" in project root)", false},
        {R"({"type":"function","function":{"name":"list_files","arguments":"{\"recursive\":false,\"path\":\"css\"}"}})",
         TToolConsent::tcAsk, R"(AI wants to list files matching pattern "*.*" in directory "css")",
         false},
        // Searching is switched off: the call is refused, never asked.
        {R"({"type":"function","function":{"name":"search_content","arguments":"{\"text\":\"x\"}"}})",
         TToolConsent::tcInvalid,
         R"(AI wants to use "search_content", which your tool permissions do not allow)", true},
        // Writes are reviewed by the write itself.
        {R"({"type":"function","function":{"name":"write_entire_file","arguments":"{\"filename\":\"b.css\",\"content\":\"x\"}"}})",
         TToolConsent::tcAuto, "Receive File Content: <file_link>b.css</file_link>", false},
        {R"({"type":"function","function":{"name":"apply_diff","arguments":"{}"}})",
         TToolConsent::tcInvalid, "AI wants to write a file but provided invalid parameters: {}",
         false},
        {R"({"type":"function","function":{"name":"ide_info"}})", TToolConsent::tcNone,
         "Get IDE info", false},
        {R"({"type":"function","function":{"name":"user_choice","arguments":"{\"question\":\"Which?\",\"options\":\"[\\\"a\\\",\\\"b\\\"]</invoke>\"}"}})",
         TToolConsent::tcChoice, "Which?", false},
        {R"({"type":"function","function":{"name":"drop_database"}})", TToolConsent::tcAsk,
         "AI wants to execute function: drop_database", false},
        {R"({"type":"code","function":{"name":"read_file"}})", TToolConsent::tcInvalid,
         R"(Unsupported tool request type "code")", false},
        {R"({"type":"function"})", TToolConsent::tcInvalid,
         "Tool request without a function object", false},
        {R"({"type":"function","function":{"name":"read_file","arguments":"not json"}})",
         TToolConsent::tcInvalid, "AI wants to read a file but provided invalid parameters", false},
    };
    for (const Case &c : cases) {
        // A new slot for each case matters, because classification sets fields without clearing
        // them and would otherwise keep a title or refusal from the previous call.
        ai::TToolRoundSlot s;
        ai::ClassifyToolCall(json::parse(c.Json), s);
        EXPECT_EQ(s.Consent, c.Consent) << c.Json;
        EXPECT_EQ(s.Message, QString::fromUtf8(c.Message)) << c.Json;
        EXPECT_EQ(s.Refused, c.Refused) << c.Json;
    }
    ai::TToolRoundSlot choice;
    // Index 7 is the user_choice case; adding a case before it would shift the index.
    ai::ClassifyToolCall(json::parse(cases[7].Json), choice);
    EXPECT_EQ(choice.Options, (QStringList{"a", "b"}));
    foundation::Options = saved;
}

TEST(ToolCallReading, ArrayParametersSentAsText)
{
    json args =
        json::parse(R"({"dirs":" [\"a\",\"b\"] </invoke>","bad":"[nope","diff_blocks":"[1]"})");
    json a;
    ASSERT_TRUE(ai::GetJsonArrayParam(args, "dirs", a));
    EXPECT_EQ(a, json::parse(R"(["a","b"])"));
    EXPECT_TRUE(args["dirs"].is_array()) << "the parsed array replaces the text";
    // "[nope" is turned down because it doesn't end in a bracket, before any parsing is tried.
    EXPECT_FALSE(ai::GetJsonArrayParam(args, "bad", a));
    EXPECT_FALSE(ai::GetJsonArrayParam(args, "diff_blocks", a))
        << "diff blocks as text must name both sides";
    EXPECT_FALSE(ai::GetJsonArrayParam(args, "missing", a));
}

TEST_F(ToolRound, AnAutoCallRunsAtOnceAndTheAskedOneAfterConsentInOneBatch)
{
    // Browsing at level 2 lets list_files run unasked, while read_file stays at level 1 and waits.
    // One round therefore holds a finished and an undecided call.
    foundation::Options.Tools.AIToolsBrowsePermission = 2;
    host.ProcessToolsRequest(calls(
        {call("l1", "list_files", json::object()),
         call("r1", "read_file", {{"filename", "a.css"}, {"line_from", 1}, {"line_to", 9000}})}));
    ASSERT_TRUE(host.HasOpenRound());
    EXPECT_EQ(host.Round()->Id, "r1-l1");
    EXPECT_EQ(lists, QStringList{""});
    EXPECT_TRUE(reads.isEmpty()) << "read waits for the user";
    EXPECT_EQ(lastPhase(), "deciding");
    // Nothing may be submitted while one call is still undecided, even though the other already
    // has its result.
    EXPECT_FALSE(host.SubmitPending());

    // The second argument names the round the answer is for. A wrong id is ignored, while an empty
    // one, as other tests send it, is accepted.
    host.HandleRoundAction("allow", "r999", {}, "r1");
    EXPECT_TRUE(reads.isEmpty()) << "an answer for another round is ignored";
    host.HandleRoundAction("allow", "r1-l1", {}, "r1");
    EXPECT_EQ(reads, QStringList{"a.css:1-5001"});
    EXPECT_TRUE(host.SubmitPending());

    host.SubmitResolvedRound();
    EXPECT_FALSE(host.HasOpenRound());
    const QList<QJsonObject> results = submitted();
    ASSERT_EQ(results.size(), 2);
    // Results are queued in the order of the calls, both under their own ids, in a single batch.
    EXPECT_EQ(results[0].value("tool_use_id").toString(), "l1");
    EXPECT_EQ(results[1].value("tool_use_id").toString(), "r1");
    EXPECT_EQ(results[1].value("content").toString(), "# a.css\r\nbody\r\n");
    EXPECT_FALSE(results[1].value("is_error").toBool());
    EXPECT_EQ(sent.last().first, "round_close");
}

TEST_F(ToolRound, ACallOutsideThePermissionsIsRefusedWhateverThePageSends)
{
    foundation::Options.Tools.AIToolsReadPermission = 0;
    host.ProcessToolsRequest(calls({call("r1", "read_file", {{"filename", "secret.txt"}})}));
    ASSERT_TRUE(host.HasOpenRound());
    EXPECT_EQ(slot("r1").State, TToolSlotState::tsDenied);
    // The page's answer can't overturn the refusal: the slot was settled when the call was read,
    // so allowing it starts no read.
    host.HandleRoundAction("allow", {}, {}, "r1");
    EXPECT_TRUE(reads.isEmpty());
    host.SubmitResolvedRound();
    const QList<QJsonObject> results = submitted();
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results[0].value("content").toString().startsWith(
        "Request refused: the user's tool permissions do not allow the tool \"read_file\"."));

    // The master switch refuses every tool.
    ai::ClearAIRequestQueue();
    // Reading goes back to level 2, so the next refusal can come only from the master switch.
    foundation::Options.Tools.AIToolsReadPermission = 2;
    foundation::Options.Tools.AIEnableTools = false;
    host.ProcessToolsRequest(calls({call("r2", "read_file", {{"filename", "a.css"}})}));
    EXPECT_EQ(slot("r2").State, TToolSlotState::tsDenied);
    EXPECT_TRUE(reads.isEmpty());
}

TEST_F(ToolRound, DenyingReplyingAndChoosing)
{
    // The first call has no id and must be given one; the other two keep theirs. All three wait
    // for the user.
    host.ProcessToolsRequest(calls(
        {call("", "read_file", {{"filename", "a.css"}}), call("g1", "glob", {{"pattern", "*.js"}}),
         call("c1", "user_choice", {{"question", "Which?"}, {"options", {"x", "y", "z"}}})}));
    const QString genId = host.Round()->Slots[0].ToolCallId;
    EXPECT_TRUE(genId.contains(QRegularExpression("^gen_[0-9A-F]{8}$"))) << genId.toStdString();

    // Only three options exist, so 5 is out of range however they are counted. The slot ends as an
    // error whose result tells the model why.
    host.HandleRoundAction("choice_5", {}, {}, "c1");
    EXPECT_EQ(slot("c1").State, TToolSlotState::tsError);
    EXPECT_TRUE(slot("c1").ResultJson.contains("Error: invalid option index."));

    host.HandleRoundAction("deny", {}, {}, genId);
    EXPECT_EQ(slot(genId).State, TToolSlotState::tsDenied);
    // Replying settles the calls still open, here just g1. The denied read and the failed choice
    // keep their earlier outcome.
    host.ReplyInsteadOfRound("Use the other sheet", "Use the other sheet", ai::aiCustom, {}, true,
                             true);
    host.ReplyInsteadOfRound("and hurry", "and hurry", ai::aiCustom, {}, true, true);
    EXPECT_EQ(slot("g1").State, TToolSlotState::tsDeniedReplied);
    host.SubmitResolvedRound();
    const ai::TAIRequestQueue queue = ai::QueuedAIRequests();
    // Three tool results come first, then one user message. The two replies are merged into that
    // message with a blank line between them, not queued separately.
    ASSERT_EQ(queue.size(), 4);
    const QJsonObject first = QJsonDocument::fromJson(queue[0].Prompt.toUtf8()).object();
    EXPECT_FALSE(first.contains("tool_use_id")) << "generated ids are not sent back";
    EXPECT_EQ(first.value("content").toString(), "Request denied by user.");
    EXPECT_TRUE(
        queue[1].Prompt.contains("Request denied: the user replied with a new message instead."));
    EXPECT_EQ(queue[3].Action, ai::aiCustom);
    EXPECT_EQ(queue[3].Prompt, "Use the other sheet\r\n\r\nand hurry");
}

TEST_F(ToolRound, LateSearchResultsAfterTheRoundClosedAreDropped)
{
    host.ProcessToolsRequest(calls({call("g1", "glob", {{"pattern", "*.css"}})}));
    host.HandleRoundAction("allow", {}, {}, "g1");
    ASSERT_EQ(globs.count("g1"), 1u);
    // With no ids given, abort applies to the whole round and closes it while the search is still
    // running.
    host.HandleRoundAction("abort", {}, {}, {});
    EXPECT_FALSE(host.HasOpenRound());
    // The tool finishes after its round is gone. The callback must neither reach into the closed
    // round nor queue a result, so the last command to the page stays the closing one.
    globs["g1"]("a.css", true);
    EXPECT_TRUE(ai::QueuedAIRequests().isEmpty());
    EXPECT_EQ(sent.last().first, "round_close");
    EXPECT_TRUE(sent.last().second.contains("\"cancelled\""));
}

TEST_F(ToolRound, WritesAdjustTheirLastLineAndHoldOtherCallsUntilTheReviewEnds)
{
    struct Case {
        json Args;
        QString Written;
    };
    // By default the text ends in one CRLF. With ends_without_newline all trailing line breaks go,
    // whatever their mix: both "a\r\n\r\n" and "a\n\r" become "a".
    const Case cases[] = {
        {{{"filename", "a.css"}, {"content", "a"}}, "a.css=a\r\n"},
        {{{"filename", "a.css"}, {"content", "a\r\n\r\n"}, {"ends_without_newline", true}},
         "a.css=a"},
        {{{"filename", "a.css"}, {"content", "a\n\r"}, {"ends_without_newline", true}}, "a.css=a"},
    };
    for (const Case &c : cases) {
        writes.clear();
        // Writes need no consent at this point, so the fake has already run when this call
        // returns.
        host.ProcessToolsRequest(calls({call("w", "write_entire_file", c.Args)}));
        EXPECT_EQ(writes, QStringList{c.Written});
    }

    // The user approves a read while the write's review is open: it runs
    // once the review is over.
    writes.clear();
    QStringList order;
    // Set only after the loop above, so those writes don't trigger it. It approves r1 from inside
    // the write of w1 and notes how many reads have run by then.
    duringWrite = [&] {
        host.HandleRoundAction("allow", {}, {}, "r1");
        order << QStringLiteral("reads during review: %1").arg(reads.size());
    };
    host.ProcessToolsRequest(
        calls({call("r1", "read_file", {{"filename", "b.css"}}),
               call("w1", "write_entire_file", {{"filename", "a.css"}, {"content", "x"}})}));
    EXPECT_EQ(order, QStringList{"reads during review: 0"});
    // No line range was given, so both ends arrive as 0. The approved read ran without a second
    // click.
    EXPECT_EQ(reads, QStringList{"b.css:0-0"});
    EXPECT_FALSE(ai::FileReviewActive());
    EXPECT_TRUE(host.SubmitPending());
}

TEST_F(ToolRound, AMalformedRequestIsAnsweredAsARequestError)
{
    // Valid JSON of the wrong shape opens no round; the model gets a single error message instead
    // of tool results.
    host.ProcessToolsRequest("{\"not\":\"an array\"}");
    EXPECT_FALSE(host.HasOpenRound());
    const ai::TAIRequestQueue queue = ai::QueuedAIRequests();
    ASSERT_EQ(queue.size(), 1);
    EXPECT_EQ(queue[0].ShowPrompt, "Request error.");
    EXPECT_TRUE(queue[0].Prompt.startsWith("Request error, please check"));
}

// The round's log names the calls, never their arguments: those hold file
// contents, and the last log lines go into crash reports.
QStringList g_logged;
// Qt takes a plain function as message handler, which can't capture a fixture member, so the lines
// go into a global list.
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &Text)
{
    g_logged << Text;
}

TEST_F(ToolRound, TheLogNamesTheCallsButKeepsFileContentsOut)
{
    g_logged.clear();
    // From here on Qt's log output lands in g_logged. The previous handler is put back before the
    // checks, so later tests log as usual.
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    host.ProcessToolsRequest(calls(
        {call("w1", "write_entire_file", {{"filename", "a.css"}, {"content", "SECRET-TEXT"}})}));
    host.FreeRound();
    // This text breaks off in the middle, so it fails to parse. A parser's error message may quote
    // its input, which is why this path is tested too.
    host.ProcessToolsRequest("[{\"function\": {\"arguments\": \"SECRET-TEXT\"");
    host.FreeRound();
    // Diff blocks sent as a text that does not parse.
    host.ProcessToolsRequest(calls(
        {call("d1", "apply_diff",
              {{"filename", "a.css"},
               {"diff_blocks", R"([{"search_content":"SECRET-TEXT","replace_content":"x"])"}})}));
    qInstallMessageHandler(previous);
    // The diff text has both brackets and both key names but lacks the closing brace, so it passes
    // the quick checks and fails only in the parser. The warning proves that this path was
    // reached.
    EXPECT_TRUE(g_logged.join('\n').contains("Could not parse diff_blocks"))
        << g_logged.join('\n').toStdString();
    // The write did go through with its full content, so the text's absence from the log isn't due
    // to a call that never ran.
    EXPECT_EQ(writes, QStringList{"a.css=SECRET-TEXT\r\n"});
    EXPECT_TRUE(g_logged.join('\n').contains("w1 write_entire_file"))
        << g_logged.join('\n').toStdString();
    for (const QString &line : g_logged)
        EXPECT_FALSE(line.contains("SECRET-TEXT")) << line.toStdString();
}

} // namespace
