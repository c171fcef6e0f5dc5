/*
 * Checks what the chat does with the AI service's replies: showing them, storing the conversation,
 * applying code, opening tool rounds, queueing further requests and warning about length. Replies
 * arrive by two routes: a request sent to the scripted service, or a status and body handed
 * straight to the response handler when no traffic is needed. Results are read from the fake
 * panel's log, the fake document, the options and the ai:: state. That state is global, so the
 * fixture resets it around its tests. Where a test depends on a certain reply, it scripts it
 * before sending, and tests that send wait for the reply before they end.
 */
#include "AIFakes.h"
#include "AIFixture.h"

#include "ai/prompt/aiprompt.h"

#include <QDir>
#include <QFile>

using ai::json;
using aifixture::TStep;

namespace {

// Builds a successful reply body with a fixed history of system, user and assistant messages.
// Response is the text to show, while Last is the content of the assistant message at history
// index 2; tests give them different values to prove which of the two a feature reads. The amounts
// 42 and 3 are what the credit checks expect back.
QByteArray answer(const QString &Response, const QString &Last, const QString &Extra = {})
{
    json history = json::array();
    history.push_back({{"role", "system"}, {"content", "S"}});
    history.push_back({{"role", "user"}, {"content", "Q"}});
    history.push_back({{"role", "assistant"}, {"content", Last.toStdString()}});
    json o = {{"response", Response.toStdString()},
              {"history", history},
              {"remaining_credits", 42},
              {"credits_spent", 3}};
    // Extra must be a JSON object. update() overwrites a key that already exists, so Extra can
    // replace a standard field as well as add one such as "thought" or "tool_use".
    if (!Extra.isEmpty())
        o.update(json::parse(Extra.toStdString()));
    return QByteArray::fromStdString(o.dump());
}

// Fixture for tests that touch the shared chat state. It puts a fake panel in place and answers
// prompts from code, so no test stops at a dialog.
class AIReplyTest : public aitest::AIServiceTest {
protected:
    void SetUp() override
    {
        aitest::AIServiceTest::SetUp();
        foundation::AppFolders.Base = folder.path() + "/data/";
        // The length warning and the meta analysis depend on the engine name. Tests may change it
        // freely, because this line sets it again before the next one.
        foundation::Options.Tools.AIEngine = "OpenAI GPT Luna";
        foundation::Options.Tools.AIShowPreview = false;
        // Starting without a file name lets a test tell a conversation saved by its own reply from
        // one left by an earlier test.
        foundation::Options.Tools.AICurrentConversationFile.clear();
        aitest::resetAIState();
        aitest::usePanel(panel);
        questions = std::make_unique<foundation::ScopedPromptHandlers>(
            [this](const QString &Text, foundation::MessageKind, const QString &) {
                shown << Text;
            },
            [this](const QString &Text, foundation::MessageKind, foundation::PromptButtons,
                   foundation::PromptAnswer, const QString &) {
                asked << Text;
                return answerYes ? foundation::PromptAnswer::Yes : foundation::PromptAnswer::No;
            });
    }
    void TearDown() override
    {
        questions.reset();
        aitest::resetAIState();
        aitest::AIServiceTest::TearDown();
    }
    // Sends one question as the chat would and waits for its reply.
    void ask(const QString &Prompt, int Action = ai::aiAsk,
             ai::TAIHistoryMode Mode = ai::TAIHistoryMode::ahmNewConversation)
    {
        // Request counts and log lines pile up during a test, so both are noted before sending.
        // That lets a test call this helper several times, and each call waits for its own reply.
        const int before = service.Count("ai-prompt");
        const qsizetype logged = panel.Log.size();
        ai::SubmitAIRequest(Prompt, Prompt, Action, Mode, {}, {}, false, false, true);
        ASSERT_TRUE(service.WaitForCount("ai-prompt", before + 1));
        // The request count only shows that the service was reached. The reply is finished once no
        // request or callback is pending and the log has grown to end in a closing line. A
        // "thought" line does not end the wait, while "error+compress" does, through its "error"
        // prefix. A failed ASSERT leaves this helper, not the calling test.
        ASSERT_TRUE(aitest::waitFor([&] {
            return !ai::TrackedRequest() && !ai::CallbackPending() && panel.Log.size() > logged &&
                   (panel.Log.last().startsWith("response") ||
                    panel.Log.last().startsWith("error") || panel.Log.last().startsWith("long"));
        }));
    }

    aitest::TFakePanel panel;
    aitest::TFakeDocument doc;
    // The handlers write to asked and shown, which are declared later and therefore destroyed
    // earlier. TearDown resets this pointer while both lists still exist.
    std::unique_ptr<foundation::ScopedPromptHandlers> questions;
    QStringList asked, shown;
    // Questions are answered No unless a test sets this first.
    bool answerYes = false;
};

} // namespace

TEST_F(AIReplyTest, AGoodAnswerIsShownKeptSavedAndItsCodeApplied)
{
    doc.Selection = "a{}";
    doc.install();
    const QString block = "```css\na { color: red }\n```";
    // The block is in the response text and in the last history message, as in a normal reply.
    // "Thinking..." must reach the log as a line of its own.
    service.Script("ai-prompt", {TStep::Answer(200, answer("Done:\n" + block, block,
                                                           R"({"thought":"Thinking..."})"))});
    ask("Make it red", ai::aiModify);
    EXPECT_TRUE(panel.Log.contains("thought: Thinking..."));
    EXPECT_TRUE(panel.Log.contains("response: Done:\n" + block));
    EXPECT_EQ(foundation::Options.Tools.AICreditsLeft, 42);
    EXPECT_EQ(ai::LastCreditsSpent(), 3);
    // The stored history is the one from the reply: system, user and assistant, hence 3.
    ASSERT_EQ(ai::AIHistory().size(), 3);
    // The document receives the inner text of the block, without the fences and the language tag.
    EXPECT_EQ(doc.Replaced, QStringList{"a { color: red }"});
    EXPECT_EQ(ai::ChatHistory().GetCurrentAPIMessageCount(), 3);
    EXPECT_EQ(ai::ChatHistory().GetConversationTitle(), "Make it red");
    const QString saved = foundation::Options.Tools.AICurrentConversationFile;
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_TRUE(QFile::exists(ai::ConversationFolder() + saved));

    // The next question continues the conversation: its body holds the history.
    service.Script("ai-prompt", {TStep::Answer(200, answer("No code", "No code"))});
    ask("Thanks", ai::aiAsk, ai::TAIHistoryMode::ahmContinueLast);
    const QByteArray body = service.Requests("ai-prompt").last().Body;
    // The three messages are the history kept from the first reply.
    EXPECT_EQ(json::parse(body.constData())["messages"].size(), 3u);
    // The second reply has no code block, so the count stays at the one replacement from before.
    // The file name must stay the same too, since a continued conversation is saved under its
    // existing name.
    EXPECT_EQ(doc.Replaced.size(), 1);
    EXPECT_EQ(foundation::Options.Tools.AICurrentConversationFile, saved);
}

TEST_F(AIReplyTest, CodeGoesThroughThePreviewWhenTheUserWantsOne)
{
    doc.install();
    foundation::Options.Tools.AIShowPreview = true;
    const QString one = "```php\n<?php echo 1; ?>\n```";
    // Without a preview dialog the code stays in the chat.
    ai::HandleAIResponse(ai::aiSimplify, {200, QString::fromUtf8(answer("x", one))}, false);
    EXPECT_TRUE(doc.Replaced.isEmpty());
    QStringList seen;
    // The hook's return value is what goes into the document. The added "!" proves that the edited
    // code is used and not the code from the reply.
    ai::SetCodePreviewHook([&](const QString &Code, const QString &Language, int, bool Dialog) {
        seen << Language + (Dialog ? " dialog" : "");
        return std::optional<QString>(Code + "!");
    });
    ai::HandleAIResponse(ai::aiSimplify, {200, QString::fromUtf8(answer("x", one))}, false);
    ai::HandleAIResponse(ai::aiWrite, {200, QString::fromUtf8(answer("x", one))}, false);
    // The action decides how the hook is called: aiSimplify passes the language and asks for a
    // dialog, aiWrite passes an empty language and no dialog. The response text is just "x" in
    // both, so the code must come from the last history message.
    EXPECT_EQ(seen, (QStringList{"php-template dialog", ""}));
    EXPECT_EQ(doc.Replaced, (QStringList{"<?php echo 1; ?>!", "<?php echo 1; ?>!"}));
    // An answer whose last message is the user's applies nothing; nor does
    // one with two blocks.
    json h = json::parse(answer("x", one).constData());
    // Index 2 is the assistant message built by answer(). Changing its role leaves a valid code
    // block in place, so the role alone stops the code from being applied.
    h["history"][2]["role"] = "user";
    ai::HandleAIResponse(ai::aiWrite, {200, QString::fromStdString(h.dump())}, false);
    ai::HandleAIResponse(ai::aiWrite, {200, QString::fromUtf8(answer("x", one + "\n" + one))},
                         false);
    EXPECT_EQ(doc.Replaced.size(), 2);
}

TEST_F(AIReplyTest, ToolCallsOpenARoundUnlessTheRoundWasCancelled)
{
    const QString calls =
        R"([{"id":"t1","type":"function","function":{"name":"glob","arguments":"{\"pattern\":\"*.css\"}"}}])";
    // tool_use is a string that itself contains a JSON array, not a nested array. The panel must
    // receive that string unchanged, which is why the check compares the raw text.
    json extra = {{"tool_use", calls.toStdString()}};
    service.Script("ai-prompt", {TStep::Answer(200, answer("Looking", "",
                                                           QString::fromStdString(extra.dump())))});
    ask("List the sheets");
    ASSERT_EQ(panel.ToolCalls, QStringList{calls});
    const auto &segments = ai::ChatHistory().History().Segments;
    ASSERT_FALSE(segments.isEmpty());
    EXPECT_EQ(segments.last().SegmentType, "assistant_response");

    // With the round cancelled, a late reply to a tool result must not open another one, even
    // though it carries the same calls. The count therefore stays at 1.
    ai::SetRoundCancelled(true);
    ai::HandleAIResponse(
        ai::aiToolResult,
        {200, QString::fromUtf8(answer("late", "", QString::fromStdString(extra.dump())))}, false);
    EXPECT_EQ(panel.ToolCalls.size(), 1);
}

TEST_F(AIReplyTest, FailuresAreShownAsThePartsOfTheProtocolSay)
{
    // One failing reply: the status and body to send, the last log line expected, and whether the
    // user is asked a question.
    struct Case {
        int Status;
        QByteArray Body;
        QString Line;
        bool Asks;
    };
    // The first two rows differ only in letter case: the exact message "Insufficient AI credits"
    // brings up the question, the lower-case one is just shown. The text about a conversation that
    // is too long adds "+compress" to the line. An empty body leaves the message without a detail.
    // The last two rows have status 200 but no usable reply: one is not JSON, the other has no
    // history.
    const Case cases[] = {
        {402, R"({"is_error":true,"error":"Insufficient AI credits"})",
         "error: Request error. Insufficient AI credits", true},
        {402, R"({"is_error":true,"error":"insufficient ai credits"})",
         "error: Request error. insufficient ai credits", false},
        {200, R"({"is_error":true,"error":"The Conversation has become too long."})",
         "error+compress: Request error. The Conversation has become too long.", false},
        {200, R"({"is_error":true,"error":"Model overloaded"})",
         "error: Request error. Model overloaded", false},
        {500, "", "error: Request error.", false},
        {200, "<html>oops</html>", "error: Server response error.", false},
        {200, R"({"response":"x","remaining_credits":1})", "error: Server response error.", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Body.toStdString());
        // Cleared for each row, or the question from the first row would be counted in the later
        // ones.
        asked.clear();
        service.Script("ai-prompt", {TStep::Answer(c.Status, c.Body)});
        ask("Hello");
        EXPECT_EQ(panel.Log.last(), c.Line);
        EXPECT_EQ(asked.size(), c.Asks ? 1 : 0);
    }
    // None of the failed replies may create a conversation file.
    EXPECT_EQ(foundation::Options.Tools.AICurrentConversationFile, QString());
    // Status -1 stands for a request that was cancelled, and it has its own message.
    ai::HandleAIResponse(ai::aiAsk, {-1, {}}, false);
    EXPECT_EQ(panel.Log.last(), "error: Request cancelled.");
}

TEST_F(AIReplyTest, RequestsWaitTheirTurnAndTravelAsOneBatch)
{
    service.Script("ai-prompt", {TStep::Answer(200, answer("one", "one"), 300),
                                 TStep::Answer(200, answer("two", "two"))});
    ai::SubmitAIRequest("first", "first", ai::aiAsk, ai::TAIHistoryMode::ahmNewConversation, {}, {},
                        false, false, true);
    // The next two requests are queued only while the first is still running, so the test stops
    // here if it has already ended.
    ASSERT_TRUE(ai::IsAIBusy());
    ai::SubmitAIRequest("second", "second", ai::aiAsk, ai::TAIHistoryMode::ahmContinueLast, {}, {},
                        false, false, true);
    ai::SubmitAIRequest("third", "third", ai::aiAsk, ai::TAIHistoryMode::ahmContinueLast, {}, {},
                        false, false, true);
    EXPECT_EQ(ai::QueuedAIRequests().size(), 2);
    ai::ProcessAIRequestQueue(); // busy: nothing goes
    EXPECT_EQ(ai::QueuedAIRequests().size(), 2);
    ASSERT_TRUE(aitest::waitFor([] { return !ai::TrackedRequest() && !ai::CallbackPending(); }));
    ai::ProcessAIRequestQueue();
    // Three questions make two posts: "first" alone, then "second" and "third" together as batch
    // items in the order they were queued.
    ASSERT_TRUE(service.WaitForCount("ai-prompt", 2));
    const json second = json::parse(service.Requests("ai-prompt").last().Body.constData());
    EXPECT_EQ(second["batch_items"].size(), 2u);
    EXPECT_EQ(second["batch_items"][1]["prompt"], "third");
    ASSERT_TRUE(aitest::waitFor([] { return !ai::IsAIBusy(); }));
}

TEST_F(AIReplyTest, TheQueueFollowsConversationsRoundsAndCancels)
{
    // Builds a queue entry with just the fields that the queue rules look at; the others keep
    // their defaults.
    auto item = [](const QString &P, ai::TAIHistoryMode M, int A = ai::aiAsk) {
        ai::TAIRequestQueueItem i;
        i.Prompt = P;
        i.HistoryMode = M;
        i.Action = A;
        return i;
    };
    using M = ai::TAIHistoryMode;
    ai::EnqueueAIRequest(item("a", M::ahmContinueLast));
    ai::EnqueueAIRequest(item("b", M::ahmContinueLast));
    ai::EnqueueAIRequest(item("new", M::ahmNewConversation));
    // A request for a new conversation discards what was waiting for the old one, so "a" and "b"
    // are gone and only "new" is left.
    ASSERT_EQ(ai::QueuedAIRequests().size(), 1);
    EXPECT_EQ(ai::QueuedAIRequests()[0].Prompt, "new");
    ai::EnqueueAIRequestFirst(item("head", M::ahmContinueLast));
    EXPECT_EQ(ai::QueuedAIRequests()[0].Prompt, "head");

    ai::SetRoundCancelled(true);
    ai::EnqueueAIRequest(item("result", M::ahmContinueLast, ai::aiToolResult));
    EXPECT_EQ(ai::QueuedAIRequests().size(), 2); // dropped
    // A message from the user lifts the cancelled state, so the same kind of tool result that was
    // dropped above is now accepted. The queue grows from 2 to 4.
    ai::EnqueueAIRequest(item("user", M::ahmContinueLast));
    EXPECT_FALSE(ai::RoundCancelled());
    ai::EnqueueAIRequest(item("result", M::ahmContinueLast, ai::aiToolResult));
    EXPECT_EQ(ai::QueuedAIRequests().size(), 4);
    // Takes out "head", "new" and "user" and leaves the tool result in the queue, whatever their
    // order was.
    const ai::TAIRequestQueue users = ai::TakeQueuedUserRequests();
    EXPECT_EQ(users.size(), 3);
    ASSERT_EQ(ai::QueuedAIRequests().size(), 1);
    EXPECT_EQ(ai::QueuedAIRequests()[0].Action, ai::aiToolResult);
    ai::ClearAIRequestQueue();

    // A file review counts as busy.
    ai::SetFileReviewActive(true);
    EXPECT_TRUE(ai::IsAIBusy());
    ai::SubmitAIRequest("waits", "", ai::aiAsk, M::ahmContinueLast, {}, {}, false, false, true);
    EXPECT_EQ(ai::QueuedAIRequests().size(), 1);
    // Processing the queue during a review must leave the waiting request in place, not send or
    // lose it.
    ai::ProcessAIRequestQueue();
    EXPECT_EQ(ai::QueuedAIRequests().size(), 1);
    ai::SetFileReviewActive(false);
    ai::ClearAIRequestQueue();

    // An open tool round takes the user's message; a summary must wait.
    panel.OpenRound = true;
    ai::SubmitAIRequest("go on", "go on", ai::aiAsk, M::ahmContinueLast, {}, {}, false, false,
                        true);
    EXPECT_EQ(panel.Log.last(), "into round (deny): go on");
    ai::SubmitAIRequest("sum", "", ai::aiCompress, M::ahmCustom, {}, {}, false, false, false);
    EXPECT_EQ(panel.Log.last(), "error: Finish or abort the pending tool requests before "
                                "summarizing the conversation.");
    const QString png = testing_support::writeFile(folder.path() + "/shot.png", "PNG");
    // A request with files cannot join the open round without a question to the user. The answer
    // is No, so the request is dropped, the round stays open and nothing has been posted up to
    // this point.
    ai::SubmitAIRequest("files", "", ai::aiCustomFiles, M::ahmContinueLast, {}, {png}, false, false,
                        true);
    ASSERT_EQ(asked.size(), 1); // answered No: dropped
    EXPECT_TRUE(panel.OpenRound);
    EXPECT_EQ(service.Count("ai-prompt"), 0);
    // A new conversation cancels the open round without asking and is sent at once. No reply is
    // scripted for it, so the test checks just that it goes out and comes to an end.
    ai::SubmitAIRequest("fresh", "fresh", ai::aiAsk, M::ahmNewConversation, {}, {}, false, false,
                        true);
    EXPECT_TRUE(panel.Log.contains("cancel round: new conversation"));
    ASSERT_TRUE(service.WaitForCount("ai-prompt", 1));
    ASSERT_TRUE(aitest::waitFor([] { return !ai::IsAIBusy(); }));
}

TEST_F(AIReplyTest, BlockingRequestsGoAtOnce)
{
    service.Script("ai-prompt", {TStep::Answer(200, answer("slow", "slow"), 400),
                                 TStep::Answer(200, answer("blocked", "blocked"))});
    ai::SubmitAIRequest("bg", "bg", ai::aiAsk, ai::TAIHistoryMode::ahmNewConversation, {}, {},
                        false, false, true);
    ASSERT_TRUE(ai::IsAIBusy());
    // The first of the three flags is true here and false in the call above; it makes the call
    // wait for its reply. The request goes out although another is running, and it never enters
    // the queue.
    ai::SubmitAIRequest("wait", "wait", ai::aiAsk, ai::TAIHistoryMode::ahmNewConversation, {}, {},
                        true, false, true);
    // The blocking one returned with its answer handled.
    EXPECT_TRUE(panel.Log.contains("response: blocked"));
    EXPECT_TRUE(ai::QueuedAIRequests().isEmpty());
    ASSERT_TRUE(aitest::waitFor([] { return !ai::IsAIBusy(); }));
}

TEST_F(AIReplyTest, MetaAnalysisRunsOnlyForModelsThatNeedIt)
{
    foundation::Options.Tools.AIEngine = "ChatGPT 3.5";
    service.Script("ai-prompt", {TStep::Answer(200, answer("a", "a"))});
    ai::AIRequestWithMeta("q", "q", ai::aiAsk, ai::TAIHistoryMode::ahmNewConversation, {}, {},
                          false, false, false);
    // Once the question itself has been posted, a meta request would already have been counted, so
    // a zero on the next line is conclusive.
    ASSERT_TRUE(service.WaitForCount("ai-prompt", 1));
    EXPECT_EQ(service.Count("ai-meta-analysis"), 0);
    ASSERT_TRUE(aitest::waitFor([] { return !ai::IsAIBusy(); }));

    foundation::Options.Tools.AIEngine = "OpenAI o4-mini";
    service.Script(
        "ai-meta-analysis",
        {TStep::Answer(
            200, R"({"analysis":"* Question nature: how_to_use_ide\n* Question task: answer"})")});
    service.Script("ai-prompt", {TStep::Answer(200, answer("b", "b"))});
    ai::AIRequestWithMeta("How do I split the view?", "How do I split the view?", ai::aiAsk,
                          ai::TAIHistoryMode::ahmNewConversation, {}, {}, false, false, true);
    // The count still includes the question sent to the first model, so the second question brings
    // it to 2. The meta request comes before it.
    ASSERT_TRUE(service.WaitForCount("ai-prompt", 2));
    EXPECT_EQ(service.Count("ai-meta-analysis"), 1);
    const json meta = json::parse(service.Requests("ai-meta-analysis")[0].Body.constData());
    EXPECT_EQ(meta["messages"][0]["content"],
              "You are LLM agent analyzing user's prompt and providing meta information.");
    ASSERT_TRUE(aitest::waitFor([] { return !ai::IsAIBusy(); }));

    // A cancelled meta request sends nothing more.
    ai::TPromptMetaAnalysisResult m;
    // True means that the question must not be sent. A cancelled request and missing credits both
    // stop it, the latter even when the user answers Yes. A plain server failure such as 500
    // returns false, so the question can still go out without the analysis.
    EXPECT_TRUE(ai::HandleMetaAnalysisResponse(ai::aiAsk, {-1, {}}, false, m));
    answerYes = true;
    EXPECT_TRUE(ai::HandleMetaAnalysisResponse(
        ai::aiAsk, {402, R"({"is_error":true,"error":"Insufficient AI credits"})"}, false, m));
    EXPECT_FALSE(ai::HandleMetaAnalysisResponse(ai::aiAsk, {500, "down"}, false, m));
}

TEST_F(AIReplyTest, ASummaryReplacesTheConversationAndOffersItsEssentialFiles)
{
    const QString root = folder.path() + "/site";
    ai::SetAIProjectReader([root] {
        ai::TAIProject p;
        p.RootFolder = root;
        return std::optional<ai::TAIProject>(p);
    });
    // These are absolute paths, while the summary names files relative to the project root. The
    // two must be matched through the root that the project reader supplies. The quote in the last
    // name tests the escaping in the JSON that is shown later.
    ai::FilesSent() = QStringList{root + "/css/main.css", root + "/js/app.js", root + "/a\"b.css"};
    // Two of the five entries survive. "js/app.js" was sent but is not essential, "other.css" is
    // essential but was never sent, and the last entry has no closing tag. "/a\"b.css" matches
    // despite its leading slash.
    const QString R = "Summary.<attached_files>\n"
                      "<file relevance=\"essential\" purpose=\"main sheet\">css/main.css</file>\n"
                      "<file relevance=\"reference\" purpose=\"script\">js/app.js</file>\n"
                      "<file relevance=\"essential\" purpose=\"\">/a\"b.css</file>\n"
                      "<file relevance=\"essential\" purpose=\"never sent\">other.css</file>\n"
                      "<file relevance=\"essential\" purpose=\"unclosed\">x.css"
                      "</attached_files>";
    const QString last = "Long analysis<display_summary>We fixed the menu.</display_summary> end";
    ai::HandleAIResponse(ai::aiCompress, {200, QString::fromUtf8(answer(R, last))}, false);
    // The user's question is gone: the system message and the summary are the whole conversation
    // now. The display part is cut out of the stored summary, so "Long analysis" and " end" join
    // up.
    ASSERT_EQ(ai::AIHistory().size(), 2);
    EXPECT_EQ(ai::AIHistory()[0].role, "system");
    EXPECT_EQ(ai::AIHistory()[1].content, "Long analysis end");
    // The list now holds the paths as the summary wrote them, no longer the absolute ones.
    EXPECT_EQ(ai::FilesSent(), (QStringList{"css/main.css", "/a\"b.css"}));
    ASSERT_GE(panel.Log.size(), 4);
    EXPECT_EQ(panel.Log[panel.Log.size() - 3],
              "response: <div class=\"compression-success\">&#x2714; Conversation summarized and "
              "ready to continue</div>");
    EXPECT_EQ(panel.Log[panel.Log.size() - 2], "response: We fixed the menu.");
    // An entry with an empty purpose gets the default reason "Previously attached file". The quote
    // in the path has to be escaped, or the request would not be valid JSON.
    EXPECT_EQ(
        panel.Log.last(),
        "response: <context_request>{\"category\":\"codebase_dependent\",\"files\":["
        "{\"path\":\"css/main.css\",\"reason\":\"main sheet\"},"
        "{\"path\":\"/a\\\"b.css\",\"reason\":\"Previously attached file\"}]}</context_request>");
}

TEST_F(AIReplyTest, TheDisplaySummaryComesFromTheAnswerText)
{
    const QString R = "Analysis.<display_summary>Menu fixed; footer next.</display_summary>";
    // As the service sends it: the answer text and the last message agree.
    const QString last =
        "Analysis.<display_summary>Menu fixed; footer next.</display_summary> kept";
    ai::HandleAIResponse(ai::aiCompress, {200, QString::fromUtf8(answer(R, last))}, false);
    ASSERT_EQ(ai::AIHistory().size(), 2);
    // The tagged part is removed from the stored message, and the text on both sides of it stays.
    EXPECT_EQ(ai::AIHistory()[1].content, "Analysis. kept");
    EXPECT_EQ(panel.Log.last(), "response: Menu fixed; footer next.");

    // Only the answer text holds it: it is still shown.
    ai::HandleAIResponse(
        ai::aiCompress,
        {200, QString::fromUtf8(
                  answer("<display_summary>From the text.</display_summary>", "Plain summary"))},
        false);
    // The last message has no tags, so it is stored as it is, while the shown text comes from the
    // response.
    EXPECT_EQ(ai::AIHistory()[1].content, "Plain summary");
    EXPECT_EQ(panel.Log.last(), "response: From the text.");
}

TEST(AIReplyPieces, CodeBlocksAndEstimates)
{
    // A text with the language and code expected from it; both are empty when no block is
    // accepted.
    struct CodeCase {
        const char *Text, *Language, *Code;
    };
    // The text must hold exactly one block, and the closing fence may be followed by spaces but
    // not by words on the same line. Text on the lines before and after is fine. A "php" block
    // that starts with an opening PHP tag, even an indented one, becomes "php-template", and its
    // indentation is kept.
    for (const CodeCase &c : {
             CodeCase{"```css\na{}\n```", "css", "a{}"},
             CodeCase{"Intro\n```js\nx();\ny();\n```\nOutro", "js", "x();\ny();"},
             CodeCase{"```\nplain\n```  ", "", "plain"},
             CodeCase{"```php\n  <?php ?>\n```", "php-template", "  <?php ?>"},
             CodeCase{"```php\necho 1;\n```", "php", "echo 1;"},
             CodeCase{"```a\n1\n```\n```b\n2\n```", "", ""},
             CodeCase{"```css\na{}\n``` trailing", "", ""},
             CodeCase{"no code", "", ""},
         }) {
        QString language, code;
        ai::ExtractCodeBlock(c.Text, language, code);
        EXPECT_EQ(language, c.Language) << c.Text;
        EXPECT_EQ(code, c.Code) << c.Text;
    }

    // An empty text still counts as one token.
    EXPECT_EQ(ai::EstimateTokens("", "OpenAI GPT Luna"), 1);
    EXPECT_EQ(ai::EstimateTokens(QString(400, 'a'), "OpenAI GPT Luna"), 100);
    // The rate depends on the model: 290 letters make 100 tokens here, 2.9 letters each, against 4
    // on the model above. "thinking" in the name adds half again, giving 150.
    EXPECT_EQ(ai::EstimateTokens(QString(290, 'a'), "Claude Opus"), 100);
    EXPECT_EQ(ai::EstimateTokens(QString(290, 'a'), "Claude Opus thinking"), 150);
    // The word "function" makes the text count as code, which has a denser rate: 9 + 311 = 320
    // characters, and 320 / 3.2 = 100. As plain text it would be 80.
    EXPECT_EQ(ai::EstimateTokens("function " + QString(311, 'a'), "OpenAI GPT Luna"), 100);
    // Chinese characters are weighted separately, at 0.35 tokens each; the letter rate would give
    // 25 for these 100.
    EXPECT_EQ(ai::EstimateTokens(QString(100, QChar(0x8272)), "OpenAI GPT Luna"), 35);
    // Both amounts are divided by 1500, and exact halves go to the even number. Ordinary rounding
    // up would turn the 2.5 of the next line into 3.
    EXPECT_EQ(ai::EstimateCredits("OpenAI GPT Luna", 0, 2250), 2); // 1.5 rounds to 2
    EXPECT_EQ(ai::EstimateCredits("OpenAI GPT Luna", 0, 3750), 2); // 2.5 rounds to 2
    EXPECT_EQ(ai::EstimateCredits("Unknown", 100, 0), 1);
    EXPECT_EQ(ai::EstimateCredits("Claude Fable", 120 * 4 * 10, 0), 10);
}

TEST_F(AIReplyTest, LongConversationsWarn)
{
    json o = json::parse(answer("x", "x").constData());
    o["history"][1]["content"] = std::string(800000, 'a'); // 200000 tokens on Luna
    ai::HandleAIResponse(ai::aiAsk, {200, QString::fromStdString(o.dump())}, false);
    EXPECT_EQ(panel.Log.last(), "long: 1 1");
    // On an expensive model the credits warn first, when this answer cost
    // more than 60 as well.
    foundation::Options.Tools.AIEngine = "OpenAI GPT Astra";
    // A quarter of the earlier text, so the length alone no longer accounts for the warning.
    o["history"][1]["content"] = std::string(200000, 'a');
    o["credits_spent"] = 61;
    ai::HandleAIResponse(ai::aiAsk, {200, QString::fromStdString(o.dump())}, false);
    EXPECT_EQ(panel.Log.last(), "long: 1 0");
    // The limit is exclusive: 61 warns and 60 does not. Nothing else in the reply changes, so the
    // credits spent decide the result.
    o["credits_spent"] = 60;
    ai::HandleAIResponse(ai::aiAsk, {200, QString::fromStdString(o.dump())}, false);
    EXPECT_EQ(panel.Log.last(), "response: x");
}
