// The wire contract: request bodies byte for byte, and how answers of every
// shape are read, good, failed, malformed or hostile.

#include "ai/service/aiprotocol.h"

#include "testing/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ai;

namespace {

// Expected bodies are turned into the type the builders return, so the comparison is byte for
// byte.
QByteArray bytes(const char *Text)
{
    return QByteArray(Text);
}

// Only role and content are set, so MessageToJson writes just these two unless a test fills in
// more.
TAIMessage message(const QString &Role, const QString &Content)
{
    TAIMessage m;
    m.role = Role;
    m.content = Content;
    return m;
}

TEST(AIProtocolBodies, AnswerRequestWithEveryMember)
{
    // Each optional member is filled, so the one expected string fixes the place of them all, from
    // batch_items first to tools last.
    TAnswerRequest r;
    // The second item's prompt is JSON text, hence the escaped quotes in the body. Its identifier
    // gen_7 does not appear there, because BuildToolResponse leaves such made-up ones out.
    r.BatchItems = {{QStringLiteral("Explain this"), aiExplain, std::nullopt},
                    {BuildToolResponse(QStringLiteral("gen_7"), QStringLiteral("read_file"),
                                       QStringLiteral("body { }"), false),
                     aiToolResult, std::nullopt}};
    r.SelCode = QStringLiteral("a { color: red; }");
    r.SelCodeFileName = QStringLiteral("css/site.css");
    // Goes out because tools are given below and the read permission keeps its default.
    r.SelCodeLine = 12;
    r.Engine = QStringLiteral("Claude Haiku");
    r.Language = QStringLiteral("English");
    r.Token = QStringLiteral("tok-1");
    r.Messages = json::array({MessageToJson(message("system", "Be brief."))});
    r.Tools = json::array({json{{"name", "read_file"}}});
    // The test never sets vers or queue; the builder adds both itself.
    EXPECT_EQ(
        BuildAnswerRequest(r),
        bytes(R"({"batch_items":[{"prompt":"Explain this","action":"explain"},)"
              R"({"prompt":"{\"name\":\"read_file\",\"content\":\"body { }\",\"is_error\":false}",)"
              R"("action":"tool"}],"selcode":"a { color: red; }",)"
              R"("selcode_filename":"css\/site.css","selcode_line":12,)"
              R"("engine":"Claude Haiku","vers":"2","queue":true,"language":"English",)"
              R"("token":"tok-1","messages":[{"role":"system","content":"Be brief."}],)"
              R"("tools":[{"name":"read_file"}]})"));
}

TEST(AIProtocolBodies, AnswerRequestLeavesOutWhatDoesNotApply)
{
    // Change edits a request that already has a question, a model and a language, so each case
    // names only what it varies.
    struct Case {
        const char *Name;
        std::function<void(TAnswerRequest &)> Change;
        QByteArray Expected;
    };
    // The common end of the bodies. It closes the object right after messages, so a case that
    // sends tools must spell out its own ending.
    const QByteArray tail = R"("engine":"OpenAI GPT Luna","vers":"2","queue":true,)"
                            R"("language":"English","messages":[]})";
    const QList<Case> cases = {
        {"nothing selected: selcode empty, no file name, no token",
         [](TAnswerRequest &r) { r.SelCodeFileName = "index.html"; },
         R"({"batch_items":[{"prompt":"Hi","action":"ask"}],"selcode":"",)" + tail},
        {"a selection without a file name", [](TAnswerRequest &r) { r.SelCode = "p"; },
         R"({"batch_items":[{"prompt":"Hi","action":"ask"}],"selcode":"p",)" + tail},
        {"a line without tools is left out",
         [](TAnswerRequest &r) {
             // The line number is of use only to a model that can read files, so without tools it
             // is dropped while the selection stays.
             r.SelCode = "p";
             r.SelCodeLine = 3;
         },
         R"({"batch_items":[{"prompt":"Hi","action":"ask"}],"selcode":"p",)" + tail},
        {"a line with tools but reading off is left out",
         [](TAnswerRequest &r) {
             r.SelCode = "p";
             r.SelCodeLine = 3;
             r.ReadPermission = 0;
             r.Tools = json::array();
         },
         R"({"batch_items":[{"prompt":"Hi","action":"ask"}],"selcode":"p",)"
         R"("engine":"OpenAI GPT Luna","vers":"2","queue":true,"language":"English",)"
         R"("messages":[],"tools":[]})"},
        {"an unknown action has an empty word, a tool item without files no content",
         [](TAnswerRequest &r) {
             // Code 55 stands for no action and gives an empty word, not a missing member. The
             // tool item has no parts, and its content member is left out entirely.
             r.BatchItems = {{"x", 55, std::nullopt}, {"{}", aiToolResult, std::nullopt}};
         },
         R"({"batch_items":[{"prompt":"x","action":""},{"prompt":"{}","action":"tool"}],)"
         R"("selcode":"",)" +
             tail},
        {"a tool item with images carries their parts",
         [](TAnswerRequest &r) {
             // The same tool item with parts: they are written as its content, after the action.
             r.BatchItems = {{"{}", aiToolResult, json::array({json{{"type", "text"}}})}};
         },
         R"({"batch_items":[{"prompt":"{}","action":"tool","content":[{"type":"text"}]}],)"
         R"("selcode":"",)" +
             tail},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh request for each case, so no change carries over to the next.
        TAnswerRequest r;
        r.BatchItems = {{"Hi", aiAsk, std::nullopt}};
        r.Engine = "OpenAI GPT Luna";
        r.Language = "English";
        c.Change(r);
        EXPECT_EQ(BuildAnswerRequest(r), c.Expected);
    }
}

TEST(AIProtocolBodies, TextIsWrittenAsAscii)
{
    // The two bytes C3 A9 are é and become one escape; the last four bytes are a character beyond
    // U+FFFF and become a surrogate pair, d83d and de00. Slashes are escaped too, and the control
    // character 01, which has no short form, is written as u0001.
    const QString text = QString::fromUtf8("caf\xC3\xA9 a/b \"q\" \\ \n\t\x01 \xF0\x9F\x98\x80");
    EXPECT_EQ(WriteJson(json{{"t", text.toStdString()}}),
              bytes(R"({"t":"caf\u00e9 a\/b \"q\" \\ \n\t\u0001 \ud83d\ude00"})"));
}

TEST(AIProtocolBodies, SmallBodies)
{
    EXPECT_EQ(BuildQueueBody("q-17"), bytes(R"({"queue_id":"q-17"})"));
    EXPECT_EQ(BuildCreditsBody("tok/9"), bytes(R"({"token":"tok\/9"})"));
    // A real identifier is kept, unlike the made-up one below, and the line break inside the
    // content is escaped.
    EXPECT_EQ(
        BuildToolResponse("toolu_1", "glob", "a.css\r\nb.css", true),
        QStringLiteral(
            R"({"tool_use_id":"toolu_1","name":"glob","content":"a.css\r\nb.css","is_error":true})"));
    // Made-up identifiers and empty names stay out.
    EXPECT_EQ(BuildToolResponse("gen_2", "", "x", false),
              QStringLiteral(R"({"content":"x","is_error":false})"));
}

TEST(AIProtocolBodies, ActionWords)
{
    // Both 100 and 101 give "custom". The last three entries are codes just outside the known
    // ranges: 7 after the first group, -1 before it and 104 after the second. They give an empty
    // word.
    const QList<std::pair<int, const char *>> words = {
        {0, "ask"},        {1, "write"},   {2, "modify"},   {3, "check"},    {4, "explain"},
        {5, "simplify"},   {6, "comment"}, {100, "custom"}, {101, "custom"}, {102, "tool"},
        {103, "compress"}, {7, ""},        {-1, ""},        {104, ""}};
    for (const auto &[code, word] : words)
        EXPECT_EQ(ActionWord(code), QString::fromLatin1(word)) << code;
}

TEST(AIProtocolBodies, MetaRequestKeepsOnlyWhatTheAnalysisNeeds)
{
    TAIMessage file = message("user", "Added files:\n\rsite.css");
    // Of the extras set on this message only client_meta may reach the body; the thought and the
    // tool call set next must be dropped.
    file.client_meta = json{{"is_file_content", true}};
    file.thought = "hidden";
    file.tool_use = json::array({json{{"id", "t1"}}});
    TMetaRequest r;
    r.Prompt = "Why is it red?";
    r.SelCode = "a{}";
    r.Action = aiExplain;
    r.Engine = "Claude Haiku";
    r.Language = "English";
    r.Messages =
        json::array({MessageToJson(message("system", "You are LLM agent analyzing user's prompt "
                                                     "and providing meta information.")),
                     MessageToJson(file)});
    const QByteArray body = BuildMetaRequest(r);
    // The fixed question is long, so its encoded form is spliced into the expected body instead of
    // being written out. Its own text is checked further down.
    const QByteArray metaprompt = WriteJson(json(MetaPrompt().toStdString()));
    EXPECT_EQ(body, bytes(R"({"prompt":"Why is it red?","metaprompt":)") + metaprompt +
                        bytes(R"(,"selcode":"a{}","action":"explain","engine":"Claude Haiku",)"
                              R"("vers":"2","language":"English","messages":[)"
                              R"({"role":"system","content":"You are LLM agent analyzing user's )"
                              R"(prompt and providing meta information."},)"
                              R"({"role":"user","content":"Added files:\n\rsite.css",)"
                              R"("client_meta":{"is_file_content":true}}]})"));
    // The fixed question: 29 lines, each ended by CR LF.
    const QString m = MetaPrompt();
    EXPECT_TRUE(m.startsWith("Let's analyze this user's question, fill in this file:\r\n\r\n"
                             "```plaintext\r\n* Question nature: "));
    EXPECT_TRUE(m.endsWith("starts here\r\n\r\n---\r\n\r\n"));
    // As many line feeds as CR LF pairs means that each line feed has its CR.
    EXPECT_EQ(m.count("\r\n"), 29);
    EXPECT_EQ(m.count(QLatin1Char('\n')), 29) << "no bare line feeds";
}

TEST(AIProtocolMessages, HistoryRoundTrip)
{
    // Three messages: one without a role, one whose content is an array and which is marked as
    // file text, and one with the extras of an assistant's answer.
    const QByteArray history =
        R"([{"content":"no role"},)"
        R"({"role":"user","content":[{"type":"text","text":"see picture"}],)"
        R"("client_meta":{"is_file_content":true},"meta":{"k":1}},)"
        R"({"role":"assistant","content":"ok","tool_use":[{"id":"t"}],"thought":"hm",)"
        R"("thinking_blocks":[{"b":1}],"tool_response":[]}])";
    const json parsed = *ParseJson(history);
    QList<TAIMessage> messages;
    for (const json &m : parsed)
        messages << *MessageFromJson(m);
    ASSERT_EQ(messages.size(), 3);
    // A missing role is read as the user's.
    EXPECT_EQ(messages[0].role, "user");
    // The flag is taken from inside client_meta, which is itself kept for writing back.
    EXPECT_TRUE(messages[1].is_file_content);
    // The member holds a string, so array content is stored as its JSON text.
    EXPECT_EQ(messages[1].content, R"([{"type":"text","text":"see picture"}])");
    EXPECT_EQ(messages[2].thought, "hm");
    // What goes back out is what came in, the array content as an array.
    json out = json::array();
    for (const TAIMessage &m : messages)
        out.push_back(MessageToJson(m));
    // The members come out in the writer's own order: meta now stands before client_meta, and
    // tool_response before thought. The role filled in for the first message is written as well.
    EXPECT_EQ(WriteJson(out),
              bytes(R"([{"role":"user","content":"no role"},)"
                    R"({"role":"user","content":[{"type":"text","text":"see picture"}],)"
                    R"("meta":{"k":1},"client_meta":{"is_file_content":true}},)"
                    R"({"role":"assistant","content":"ok","tool_use":[{"id":"t"}],)"
                    R"("tool_response":[],"thought":"hm","thinking_blocks":[{"b":1}]}])"));
    // A text that merely looks like an array stays a text.
    EXPECT_EQ(WriteJson(MessageToJson(message("user", "[1, 2]"))),
              bytes(R"({"role":"user","content":"[1, 2]"})"));
    // Anything but an object gives no message.
    EXPECT_FALSE(MessageFromJson(json("not an object")));
}

TEST(AIProtocolAnswers, QueueTicket)
{
    // Only a 200 answer with a non-empty string under queue_id gives a ticket; the calls below
    // each break one of these conditions.
    EXPECT_EQ(QueueTicket(200, R"({"queue_id":"q-1"})"), QString("q-1"));
    EXPECT_FALSE(QueueTicket(200, R"({"queue_id":""})")) << "an empty ticket is a final answer";
    EXPECT_FALSE(QueueTicket(200, R"({"queue_id":5})"));
    EXPECT_FALSE(QueueTicket(200, R"({"response":"direct"})"));
    // The body is a good ticket, but the code decides first.
    EXPECT_FALSE(QueueTicket(500, R"({"queue_id":"q-1"})"));
    EXPECT_FALSE(QueueTicket(200, "queue_id"));
}

TEST(AIProtocolAnswers, QueueStatus)
{
    // An empty response while processing is still read, and does not make the status final.
    TQueueStatus s = ParseQueueStatus(R"({"status":"processing","thought":"t","response":""})");
    EXPECT_TRUE(s.IsObject);
    EXPECT_FALSE(s.Final());
    EXPECT_EQ(s.Thought, QString("t"));
    EXPECT_EQ(s.Response, QString(""));
    s = ParseQueueStatus(R"({"status":"cancelled","remaining_credits":41.6})");
    EXPECT_TRUE(s.Cancelled());
    // The fraction is rounded and not cut off: 41.6 gives 42.
    EXPECT_EQ(s.RemainingCredits, 42);
    EXPECT_TRUE(ParseQueueStatus(R"({"status":"failed"})").Final());
    // An object without a status is valid but not final; text that is not JSON, below, is told
    // apart by IsObject.
    EXPECT_FALSE(ParseQueueStatus(R"({})").Final());
    EXPECT_FALSE(ParseQueueStatus("<html>").IsObject);
}

TEST(AIProtocolAnswers, FinalAnswers)
{
    using K = TFinalAnswer::TKind;
    // MissingKey defaults to empty, so only the rows about an incomplete answer name one.
    struct Case {
        int Code;
        const char *Body;
        K Kind;
        const char *UserText;
        const char *MissingKey = "";
    };
    // The code is looked at first: -1 is a cancelled request, 0 a failed connection with its
    // reason as the body, and any other code but 200 a failure even when is_error is false. At 200
    // a true is_error is a failure although the answer's own members are absent. After that
    // response, history and remaining_credits must be present and of the right type; a wrong type,
    // such as credits "7" or a history of [3], is reported like a missing key.
    const QList<Case> cases = {
        {-1, "", K::Cancelled, "Request cancelled."},
        {0, "Connection refused", K::Failure, "Request error. Connection refused"},
        {500, R"({"is_error":true,"error":"Boom"})", K::Failure, "Request error. Boom"},
        {500, R"({"is_error":false,"error":"Boom"})", K::Failure, "Request error. Boom"},
        {500, R"({"error":"no flag"})", K::Failure, R"(Request error. {"error":"no flag"})"},
        {502, "Bad gateway", K::Failure, "Request error. Bad gateway"},
        {503, "", K::Failure, "Request error."},
        {200, "not json", K::BadAnswer, "Server response error."},
        {200, "", K::BadAnswer, "Server response error."},
        {200, "[1]", K::BadAnswer, "Server response error."},
        {200, R"({"history":[],"remaining_credits":1})", K::BadAnswer, "Server response error.",
         "response"},
        {200, R"({"response":5,"history":[],"remaining_credits":1})", K::BadAnswer,
         "Server response error.", "response"},
        {200, R"({"response":"x","remaining_credits":1})", K::BadAnswer, "Server response error.",
         "history"},
        {200, R"({"response":"x","history":[3],"remaining_credits":1})", K::BadAnswer,
         "Server response error.", "history"},
        {200, R"({"response":"x","history":[]})", K::BadAnswer, "Server response error.",
         "remaining_credits"},
        {200, R"({"response":"x","history":[],"remaining_credits":"7"})", K::BadAnswer,
         "Server response error.", "remaining_credits"},
        {200,
         R"({"is_error":false,"error":"note","response":"ok","history":[],"remaining_credits":3})",
         K::Answer, ""},
        {200, R"({"is_error":true,"error":"Insufficient AI credits"})", K::Failure,
         "Request error. Insufficient AI credits"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.Code) + " " + c.Body);
        // The first member is the HTTP code or one of the two special values, the second the body
        // or the connection's error text.
        const TFinalAnswer a = ReadFinalAnswer({c.Code, QString::fromUtf8(c.Body)});
        EXPECT_EQ(a.Kind, c.Kind);
        EXPECT_EQ(a.UserText(), QString::fromUtf8(c.UserText));
        EXPECT_EQ(a.MissingKey, QString::fromLatin1(c.MissingKey));
    }
}

TEST(AIProtocolAnswers, AGoodAnswerIsReadWhole)
{
    // The tool_use member is a string holding JSON here and not an array, and the credits are
    // written as 41.0.
    const TFinalAnswer a = ReadFinalAnswer(
        {200, R"({"response":"Use **flex**.","history":[{"role":"user","content":"q"},)"
              R"({"role":"assistant","content":"a"}],"remaining_credits":41.0,)"
              R"("credits_spent":2,"thought":"t","tool_use":"[{\"id\":\"x\"}]","meta":{"m":1}})"});
    ASSERT_EQ(a.Kind, TFinalAnswer::TKind::Answer);
    EXPECT_EQ(a.Response, "Use **flex**.");
    EXPECT_EQ(a.History.size(), 2);
    EXPECT_EQ(a.RemainingCredits, 41);
    EXPECT_EQ(a.CreditsSpent, 2);
    // One level of quoting is taken off, leaving the JSON text of the calls.
    EXPECT_EQ(a.ToolUse, R"([{"id":"x"}])");
    EXPECT_TRUE(a.Meta.has_value());
    // An empty response with an empty history is still a good answer. The missing credits_spent
    // counts as 0 and is not an error.
    EXPECT_EQ(ReadFinalAnswer({200, R"({"response":"","history":[],"remaining_credits":0})"})
                  .CreditsSpent,
              0);
}

TEST(AIProtocolAnswers, SpecialFailureTexts)
{
    // Wraps the text in a failure that arrives with code 200, so the tests depend on the wording
    // alone.
    const auto failure = [](const char *Error) {
        return ReadFinalAnswer(
            {200, QStringLiteral(R"({"is_error":true,"error":"%1"})").arg(Error)});
    };
    EXPECT_TRUE(failure("Insufficient AI credits").InsufficientCredits());
    // The credits message must match exactly; one extra character makes it an ordinary failure.
    EXPECT_FALSE(failure("Insufficient AI credits!").InsufficientCredits());
    // Here letter case does not matter and the phrase may stand inside a longer text. Two wordings
    // are known, and the words "too long" without the conversation are not enough.
    EXPECT_TRUE(failure("Sorry, the Conversation Has Become Too Long.").ConversationTooLong());
    EXPECT_TRUE(failure("this conversation is too long").ConversationTooLong());
    EXPECT_FALSE(failure("too long").ConversationTooLong());
}

TEST(AIProtocolAnswers, HostileBodiesAreFailuresNotCrashes)
{
    // The brackets are balanced, so only the depth of 100000 speaks against this text. It must be
    // turned down before parsing can exhaust the stack.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    EXPECT_FALSE(ParseJson(deep));
    // The same text as a final answer takes the ordinary path for a body that cannot be read.
    EXPECT_EQ(ReadFinalAnswer({200, QString::fromLatin1(deep)}).Kind,
              TFinalAnswer::TKind::BadAnswer);
    EXPECT_FALSE(ParseQueueStatus(deep).IsObject);
    // Brackets inside strings do not count.
    EXPECT_TRUE(ParseJson(R"({"s":")" + QByteArray(5000, '[') + R"("})"));
    EXPECT_FALSE(ParseJson("{\"s\":\"\xFF\xFE\"}")) << "invalid UTF-8";
    // The value is a valid number but far beyond an int, so it is held at the largest one instead
    // of overflowing.
    EXPECT_EQ(ReadFinalAnswer({200, R"({"response":"x","history":[],"remaining_credits":1e300})"})
                  .RemainingCredits,
              INT_MAX);
}

TEST(AIProtocolAnswers, CreditsAndMetaAnalysis)
{
    EXPECT_EQ(RemainingCredits({200, R"({"remaining":12})"}), 12);
    // The body is fine, but any figure in an answer with code 401 is ignored.
    EXPECT_FALSE(RemainingCredits({401, R"({"remaining":12})"}));
    EXPECT_FALSE(RemainingCredits({200, R"({"left":12})"}));

    EXPECT_EQ(MetaAnalysisText({200, R"({"analysis":"x"})"}), QString("x"));
    // A number is not accepted as the analysis; only a string is.
    EXPECT_FALSE(MetaAnalysisText({200, R"({"analysis":1})"}));
    // The input is untidy on purpose: a fence that is never closed, a blank line, mixed line ends
    // and a space after the first value. Each value is still found by the label before its colon
    // and comes out trimmed.
    const TPromptMetaAnalysisResult r = ParseMetaAnalysis(
        "```plaintext\r\n* Question nature: codebase_specific \r\n\r\n* Question task: debug\n"
        "* Programming language detection: css\n* Current filename: essential\n"
        "* Full source of current file: might_help\n* Project files: no");
    EXPECT_EQ(r.QuestionNature, "codebase_specific");
    EXPECT_EQ(r.QuestionTask, "debug");
    EXPECT_EQ(r.ProgrammingLanguage, "css");
    EXPECT_EQ(r.CurrentFilenameNeeded, "essential");
    EXPECT_EQ(r.CurrentFileSourceNeeded, "might_help");
    EXPECT_EQ(r.ProjectFilesNeeded, "no");
    // Labels that do not occur in the text leave their fields empty.
    EXPECT_EQ(r.RelatedFilesNeeded, "");
    EXPECT_EQ(r.QuestionScope, "");
}

} // namespace
