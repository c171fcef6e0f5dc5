#pragma once

// The wire contract with the AI service: the request bodies the program
// posts, the answers it reads, the outcome record every request yields and
// the texts that stand for failures. Nothing here touches the network; the
// request thread (mz_ai) posts what these builders write and hands its
// outcome to the readers below.
//
// Every body is written as ASCII JSON in the program's one style: compact,
// keys in the order they were added, characters outside 32..126 as \u
// escapes and "/" as "\/". Answers are read defensively: a body that is not
// JSON, nests absurdly deep or lacks a member the program relies on is a
// failure with a text saying so, never a crash or an empty answer.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace ai {

using json = nlohmann::ordered_json;

// The outcome of one AI or account request as every caller receives it.
// Code -1: no result (cancelled); 0: failed below HTTP, Content holds the
// error text; otherwise the HTTP status, Content the answer body.
struct THttpRequestResult {
    int Code = -1;
    QString Content;
};

// Operation names, appended to the service's base address.
inline constexpr char kOpPrompt[] = "ai-prompt";
inline constexpr char kOpMetaAnalysis[] = "ai-meta-analysis";
inline constexpr char kOpQueueStatus[] = "queue-status";
inline constexpr char kOpQueueCancel[] = "queue-cancel";
inline constexpr char kOpRemainingCredits[] = "remaining-credits";

// Action codes of a request.
enum TAIAction : int {
    aiAsk = 0,
    aiWrite = 1,
    aiModify = 2,
    aiCheck = 3,
    aiExplain = 4,
    aiSimplify = 5,
    aiComment = 6,
    aiCustom = 100,
    aiCustomFiles = 101,
    aiToolResult = 102,
    aiCompress = 103,
};
// The word the service knows an action by; empty for an unknown code.
QString ActionWord(int Action);

// ---- Writing -------------------------------------------------------------------

// The program's JSON text of a value (see above).
QByteArray WriteJson(const json &Value);
json JsonString(const QString &Text);
QString JsonToQString(const json &Value); // a string value; empty for anything else

// Parses an answer body. Anything but well-formed JSON within the nesting
// limit gives nullopt.
std::optional<json> ParseJson(const QByteArray &Body);
inline constexpr int kMaxJsonDepth = 512;

// One API message of the conversation, as the history keeps it.
struct TAIMessage {
    QString role;
    // The text, or the JSON text of a content-part array.
    QString content;
    std::optional<json> tool_use;      // array
    std::optional<json> tool_response; // array
    QString thought;
    std::optional<json> thinking_blocks; // array
    QStringList attached_files;
    QString attached_files_base;
    bool is_file_content = false;
    std::optional<json> meta;        // object
    std::optional<json> client_meta; // object
};
using TAIMessagesHistory = QList<TAIMessage>;

// The message object sent to the service. ContentParts, when given, is sent
// as "content" instead of the text (a message with attached images or PDF
// files); a stored content that is itself a content-part array goes out as
// that array.
json MessageToJson(const TAIMessage &Message, const std::optional<json> &ContentParts = {});
// A message of the service's "history": role "user" when missing, an array
// content kept as its JSON text. nullopt when the element is not an object.
std::optional<TAIMessage> MessageFromJson(const json &Value);
// True for an array whose every element is an object with a string "type".
bool IsContentPartArray(const json &Value);

// One item of a batch: one queued request.
struct TBatchItem {
    QString Prompt;
    int Action = aiAsk;
    std::optional<json> Content; // only on a tool result that carries images or PDFs
};

// The body of "ai-prompt".
struct TAnswerRequest {
    QList<TBatchItem> BatchItems;
    QString SelCode;
    QString SelCodeFileName;
    int SelCodeLine = 0;
    // The read permission level of the tools (0 off).
    int ReadPermission = 1;
    QString Engine;
    QString Language;
    QString Token;
    // Message objects as MessageToJson writes them.
    json Messages = json::array();
    // The tool schemas offered with this request; none when not offered.
    std::optional<json> Tools;
};
QByteArray BuildAnswerRequest(const TAnswerRequest &Request);

// The body of "ai-meta-analysis". Messages keep only "role", "content" and
// "client_meta".
struct TMetaRequest {
    QString Prompt;
    QString SelCode;
    int Action = aiAsk;
    QString Engine;
    QString Language;
    QString Token;
    json Messages = json::array();
};
QByteArray BuildMetaRequest(const TMetaRequest &Request);
// The fixed question sent as "metaprompt".
QString MetaPrompt();

// {"queue_id": Id}, the body of "queue-status" and "queue-cancel".
QByteArray BuildQueueBody(const QString &QueueId);
// {"token": Token}, the body of "remaining-credits".
QByteArray BuildCreditsBody(const QString &Token);
// The JSON text of one tool result, the "prompt" of a "tool" batch item.
QString BuildToolResponse(const QString &ToolUseId, const QString &Name, const QString &Content,
                          bool IsError);

// ---- Reading -------------------------------------------------------------------

// The queue ticket of an "ai-prompt" answer: status 200, a JSON object and
// a non-empty string "queue_id". Anything else is the final answer.
std::optional<QString> QueueTicket(int Status, const QByteArray &Body);

// One "queue-status" answer.
struct TQueueStatus {
    bool IsObject = false;
    QString Status; // "completed", "failed", "cancelled"; anything else: running
    std::optional<QString> Thought;
    std::optional<QString> Response;
    std::optional<int> RemainingCredits;
    json Object;
    bool Final() const { return Status == u"completed" || Status == u"failed"; }
    bool Cancelled() const { return Status == u"cancelled"; }
};
TQueueStatus ParseQueueStatus(const QByteArray &Body);

// An integer member, also from a JSON number with a fraction; nullopt when
// missing or not a number.
std::optional<int> IntegerMember(const json &Object, const char *Key);

// The final answer of an "ai-prompt" request, read from its outcome.
struct TFinalAnswer {
    enum class TKind {
        Answer,    // a good answer
        Cancelled, // code -1
        Failure,   // a failure with FailureText (transport, HTTP status, "is_error")
        BadAnswer, // status 200 but not a JSON object or a required member missing
    };
    TKind Kind = TKind::BadAnswer;
    QString FailureText;
    QString MissingKey; // with BadAnswer, when a required member is missing or malformed
    QString Response;
    TAIMessagesHistory History;
    int RemainingCredits = 0;
    int CreditsSpent = 0;
    QString Thought;
    QString ToolUse; // JSON text of the tool calls, empty for none
    std::optional<json> Meta;

    bool InsufficientCredits() const;
    bool ConversationTooLong() const;
    // What the chat shows: "Request cancelled.", "Server response error.",
    // "Request error." with the failure text; empty for a good answer.
    QString UserText() const;
};
TFinalAnswer ReadFinalAnswer(const THttpRequestResult &Result);

// The failure text of an answer that failed: the "error" member when the
// body is an object with "is_error" and a string "error", else the body.
QString FailureTextOf(const QString &Body);

inline constexpr char kInsufficientCredits[] = "Insufficient AI credits";
inline constexpr char kPollingTimeoutBody[] = "{\"error\": \"Queue polling timeout exceeded\"}";

// The "remaining" of a "remaining-credits" answer with status 200.
std::optional<int> RemainingCredits(const THttpRequestResult &Result);

// The meta-analysis answer's values, in the order of its labels.
struct TPromptMetaAnalysisResult {
    QString QuestionNature;
    QString QuestionTask;
    QString QuestionScope;
    QString ProgrammingLanguage;
    QString CurrentFilenameNeeded;
    QString CurrentTagnameNeeded;
    QString CurrentFileSourceNeeded;
    QString CurrentFunctionSourceNeeded;
    QString CurrentHeadersNeeded;
    QString ProjectFilesNeeded;
    QString RelatedFilesNeeded;
};
// Reads the labels from the "analysis" text.
TPromptMetaAnalysisResult ParseMetaAnalysis(const QString &Analysis);
// The "analysis" member of a meta-analysis answer; nullopt when the outcome
// is not status 200 with such a string.
std::optional<QString> MetaAnalysisText(const THttpRequestResult &Result);

} // namespace ai
