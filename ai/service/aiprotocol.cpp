/*
 * Builds the JSON bodies of the requests and turns answers into records, keeping no state between
 * calls. The builders fill an ordered object and hand it to WriteJson, which alone fixes the text
 * form; the readers go through ParseJson and the member helpers, which report a missing or
 * mistyped member as absent instead of throwing. A prompt's first answer is tried with
 * QueueTicket, polls are read by ParseQueueStatus, and ReadFinalAnswer sorts the outcome into
 * answer, cancellation, failure or bad answer. MessageFromJson and MessageToJson mirror each
 * other, as do the labels in MetaPrompt and ParseMetaAnalysis, so each pair has to change
 * together.
 */
#include "ai/service/aiprotocol.h"
#include "foundation/stringsu.h"

#include <QFile>
#include <QFileInfo>

#include <climits>
#include <cmath>

namespace ai {

namespace {

std::string protocolUtf8(const QString &Text)
{
    return Text.toStdString();
}

// The pointer leads into Object and is valid only while Object lives unchanged. Null stands both
// for a missing key and for a value that is not an object, so callers can look up members without
// checking the type first.
const json *protocolMember(const json &Object, const char *Key)
{
    if (!Object.is_object())
        return nullptr;
    const auto it = Object.find(Key);
    return it == Object.end() ? nullptr : &*it;
}

// A member of another type counts as missing, but an empty string counts as present; callers that
// need text must test for emptiness themselves, as QueueTicket does.
std::optional<QString> stringMember(const json &Object, const char *Key)
{
    const json *m = protocolMember(Object, Key);
    if (!m || !m->is_string())
        return std::nullopt;
    return QString::fromStdString(m->get_ref<const std::string &>());
}

// True when brackets nest no deeper than Limit outside strings; keeps the
// parser and the writer clear of pathological answers.
bool depthWithin(const QByteArray &Body, int Limit)
{
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : Body) {
        // Brackets inside string text do not nest. A backslash makes the scan pass over the next
        // character, so an escaped quote does not end the string and a bracket after it is still
        // text.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The count is raised before the test: with a limit of 2, [[1]] passes and a third
            // opening bracket is refused.
            if (++depth > Limit)
                return false;
        } else if (c == ']' || c == '}') {
            // A stray closing bracket can take the count below zero; balance is not checked here,
            // the parser rejects such a body.
            --depth;
        }
    }
    return true;
}

} // namespace

// aiCustom and aiCustomFiles share one word, so a word cannot be mapped back to a single code. The
// builders send the result unchecked: an unknown code goes out as an empty "action".
QString ActionWord(int Action)
{
    switch (Action) {
    case aiAsk:
        return QStringLiteral("ask");
    case aiWrite:
        return QStringLiteral("write");
    case aiModify:
        return QStringLiteral("modify");
    case aiCheck:
        return QStringLiteral("check");
    case aiExplain:
        return QStringLiteral("explain");
    case aiSimplify:
        return QStringLiteral("simplify");
    case aiComment:
        return QStringLiteral("comment");
    case aiCustom:
    case aiCustomFiles:
        return QStringLiteral("custom");
    case aiToolResult:
        return QStringLiteral("tool");
    case aiCompress:
        return QStringLiteral("compress");
    default:
        return QString();
    }
}

// ---- Writing -------------------------------------------------------------------

QByteArray WriteJson(const json &Value)
{
    // An indent of -1 gives one compact line, and the third argument escapes everything outside
    // ASCII. With the replace handler, invalid UTF-8 becomes U+FFFD; the default handler would
    // throw.
    const std::string text = Value.dump(-1, ' ', true, json::error_handler_t::replace);
    QByteArray out;
    // The extra sixteenth is a guess at the room for added backslashes; a text with more slashes
    // just makes the array grow.
    out.reserve(qsizetype(text.size() + text.size() / 16));
    // A "/" can only stand inside a string, so every one is escaped.
    for (const char c : text) {
        if (c == '/')
            out += "\\/";
        else
            out += c;
    }
    return out;
}

json JsonString(const QString &Text)
{
    return json(protocolUtf8(Text));
}

QString JsonToQString(const json &Value)
{
    return Value.is_string() ? QString::fromStdString(Value.get_ref<const std::string &>())
                             : QString();
}

// The depth is scanned on the raw bytes first, so a body nested too deep never reaches the parser.
std::optional<json> ParseJson(const QByteArray &Body)
{
    if (!depthWithin(Body, kMaxJsonDepth))
        return std::nullopt;
    // The last argument turns exceptions off: malformed text yields a discarded value, which must
    // be caught here before anyone uses it.
    json value = json::parse(Body.constBegin(), Body.constEnd(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// An empty array is refused, so a message whose text is "[]" is sent as that text and not as a
// list without parts.
bool IsContentPartArray(const json &Value)
{
    if (!Value.is_array() || Value.empty())
        return false;
    for (const json &part : Value) {
        const json *type = protocolMember(part, "type");
        if (!type || !type->is_string())
            return false;
    }
    return true;
}

json MessageToJson(const TAIMessage &Message, const std::optional<json> &ContentParts)
{
    json o = json::object();
    o["role"] = protocolUtf8(Message.role);
    if (ContentParts) {
        o["content"] = *ContentParts;
    } else {
        std::optional<json> parts;
        // Text may begin with "[" by chance. "[1] see below" does not parse and "[1, 2]" parses
        // without being content parts, so both go out as plain strings; only an array of typed
        // parts is sent as an array.
        if (Message.content.startsWith(QLatin1Char('['))) {
            parts = ParseJson(Message.content.toUtf8());
            if (parts && !IsContentPartArray(*parts))
                parts.reset();
        }
        o["content"] = parts ? *parts : JsonString(Message.content);
    }
    // Each optional member is written only when it has the expected type; otherwise it is left out
    // without an error. The attached file fields and is_file_content are not written at all; that
    // flag reaches the service only as part of client_meta.
    if (Message.tool_use && Message.tool_use->is_array())
        o["tool_use"] = *Message.tool_use;
    if (Message.tool_response && Message.tool_response->is_array())
        o["tool_response"] = *Message.tool_response;
    if (!Message.thought.isEmpty())
        o["thought"] = protocolUtf8(Message.thought);
    // Unlike the tool arrays, which go out even when empty, an empty thinking_blocks is left out.
    if (Message.thinking_blocks && Message.thinking_blocks->is_array() &&
        !Message.thinking_blocks->empty())
        o["thinking_blocks"] = *Message.thinking_blocks;
    if (Message.meta && Message.meta->is_object())
        o["meta"] = *Message.meta;
    if (Message.client_meta && Message.client_meta->is_object())
        o["client_meta"] = *Message.client_meta;
    return o;
}

std::optional<TAIMessage> MessageFromJson(const json &Value)
{
    if (!Value.is_object())
        return std::nullopt;
    TAIMessage m;
    m.role = stringMember(Value, "role").value_or(QStringLiteral("user"));
    // An array is kept as its JSON text, which MessageToJson turns back into an array if it holds
    // content parts. WriteJson yields pure ASCII, so the Latin-1 conversion loses nothing. Content
    // of another type, such as null, leaves the text empty.
    if (const json *content = protocolMember(Value, "content")) {
        if (content->is_string())
            m.content = JsonToQString(*content);
        else if (content->is_array())
            m.content = QString::fromLatin1(WriteJson(*content));
    }
    if (const json *v = protocolMember(Value, "tool_use"); v && v->is_array())
        m.tool_use = *v;
    if (const json *v = protocolMember(Value, "tool_response"); v && v->is_array())
        m.tool_response = *v;
    m.thought = stringMember(Value, "thought").value_or(QString());
    if (const json *v = protocolMember(Value, "thinking_blocks"); v && v->is_array())
        m.thinking_blocks = *v;
    if (const json *v = protocolMember(Value, "meta"); v && v->is_object())
        m.meta = *v;
    if (const json *v = protocolMember(Value, "client_meta"); v && v->is_object()) {
        m.client_meta = *v;
        // The flag is derived from client_meta and is set only by a boolean true; 1 or "true"
        // leaves it false. The type test comes first because get<bool> throws on other types.
        const json *flag = protocolMember(*v, "is_file_content");
        m.is_file_content = flag && flag->is_boolean() && flag->get<bool>();
    }
    return m;
}

QByteArray BuildAnswerRequest(const TAnswerRequest &Request)
{
    json o = json::object();
    json items = json::array();
    for (const TBatchItem &item : Request.BatchItems) {
        json i = json::object();
        i["prompt"] = protocolUtf8(item.Prompt);
        i["action"] = protocolUtf8(ActionWord(item.Action));
        if (item.Content)
            i["content"] = *item.Content;
        items.push_back(std::move(i));
    }
    o["batch_items"] = std::move(items);
    // The selection is sent even when empty, but its file name only together with a selection that
    // has text.
    o["selcode"] = protocolUtf8(Request.SelCode);
    if (!Request.SelCode.isEmpty() && !Request.SelCodeFileName.isEmpty())
        o["selcode_filename"] = protocolUtf8(Request.SelCodeFileName);
    // The line goes out only when tools are offered and reading is permitted. It does not depend
    // on the selection, so it can accompany an empty "selcode".
    if (Request.SelCodeLine > 0 && Request.Tools && Request.ReadPermission != 0)
        o["selcode_line"] = Request.SelCodeLine;
    o["engine"] = protocolUtf8(Request.Engine);
    o["vers"] = "2";
    o["queue"] = true;
    o["language"] = protocolUtf8(Request.Language);
    // Without a token the member is absent rather than an empty string.
    if (!Request.Token.isEmpty())
        o["token"] = protocolUtf8(Request.Token);
    o["messages"] = Request.Messages;
    if (Request.Tools)
        o["tools"] = *Request.Tools;
    return WriteJson(o);
}

QString MetaPrompt()
{
    // Built once, on the first call; the language makes initialising a local static thread-safe.
    static const QString text = [] {
        const QString fence = QStringLiteral("```");
        // ParseMetaAnalysis searches the reply for these labels up to and including the colon, so
        // rewording one here without changing it there leaves its value empty.
        const QStringList lines = {
            QStringLiteral("Let's analyze this user's question, fill in this file:"),
            QString(),
            fence + QStringLiteral("plaintext"),
            QStringLiteral("* Question nature: "
                           "codebase_specific|programming_general|how_to_use_ide|non_technical"),
            QString(),
            QStringLiteral("* Question task: "
                           "write|modify|explain|analyze|debug|optimize|refactor|answer"),
            QString(),
            QStringLiteral("* Programming language detection: "
                           "[specific_language]|multiple_languages|undetermined|not_applicable"),
            QString(),
            QStringLiteral("What information you need to answer it properly?"),
            QString(),
            QStringLiteral("* Current filename: essential|might_help|no"),
            QString(),
            QStringLiteral("* Full source of current file: essential|might_help|no"),
            QString(),
            QStringLiteral("* List of headers in current file: essential|might_help|no"),
            QString(),
            QStringLiteral("* Project files: essential|might_help|no"),
            QString(),
            QStringLiteral("* Related files: essential|might_help|no"),
            fence,
            QString(),
            QStringLiteral(
                "Do not attempt to answer the question, just provide the requested meta file."),
            QStringLiteral("Use the format shown here, don't add extra comments or formatting."),
            QString(),
            QStringLiteral("The question to analyze starts here"),
            QString(),
            QStringLiteral("---"),
            QString(),
        };
        // The join puts breaks only between lines. With the empty last element and the break added
        // here, the text ends in "---" and two line breaks, leaving a blank line before whatever
        // follows.
        return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
    }();
    return text;
}

QByteArray BuildMetaRequest(const TMetaRequest &Request)
{
    json o = json::object();
    o["prompt"] = protocolUtf8(Request.Prompt);
    o["metaprompt"] = protocolUtf8(MetaPrompt());
    o["selcode"] = protocolUtf8(Request.SelCode);
    o["action"] = protocolUtf8(ActionWord(Request.Action));
    o["engine"] = protocolUtf8(Request.Engine);
    o["vers"] = "2";
    o["language"] = protocolUtf8(Request.Language);
    if (!Request.Token.isEmpty())
        o["token"] = protocolUtf8(Request.Token);
    json messages = json::array();
    // Copies three members and drops the rest, such as tool calls and thoughts. A member that is
    // absent is skipped, and an element that is not an object becomes an empty object, so the
    // number and order of messages stay the same.
    for (const json &m : Request.Messages) {
        json kept = json::object();
        for (const char *key : {"role", "content", "client_meta"})
            if (const json *v = protocolMember(m, key))
                kept[key] = *v;
        messages.push_back(std::move(kept));
    }
    o["messages"] = std::move(messages);
    return WriteJson(o);
}

QByteArray BuildQueueBody(const QString &QueueId)
{
    json o = json::object();
    o["queue_id"] = protocolUtf8(QueueId);
    return WriteJson(o);
}

// The token is sent even when empty, whereas the prompt and meta requests leave an empty one out.
QByteArray BuildCreditsBody(const QString &Token)
{
    json o = json::object();
    o["token"] = protocolUtf8(Token);
    return WriteJson(o);
}

// The result is text that becomes a string inside another JSON body, so it is escaped twice: a "/"
// in Content is \/ here and \\\/ in the request.
QString BuildToolResponse(const QString &ToolUseId, const QString &Name, const QString &Content,
                          bool IsError)
{
    json o = json::object();
    // An id starting with "gen_" is not sent, so such a result carries no "tool_use_id".
    if (!ToolUseId.startsWith(QLatin1String("gen_")))
        o["tool_use_id"] = protocolUtf8(ToolUseId);
    if (!Name.isEmpty())
        o["name"] = protocolUtf8(Name);
    o["content"] = protocolUtf8(Content);
    o["is_error"] = IsError;
    return QString::fromLatin1(WriteJson(o));
}

// ---- Reading -------------------------------------------------------------------

std::optional<QString> QueueTicket(int Status, const QByteArray &Body)
{
    if (Status != 200)
        return std::nullopt;
    const std::optional<json> answer = ParseJson(Body);
    if (!answer)
        return std::nullopt;
    const std::optional<QString> id = stringMember(*answer, "queue_id");
    if (!id || id->isEmpty())
        return std::nullopt;
    return id;
}

std::optional<int> IntegerMember(const json &Object, const char *Key)
{
    const json *m = protocolMember(Object, Key);
    if (!m)
        return std::nullopt;
    // Unsigned values must be tested first, since is_number_integer is true for them as well and a
    // huge one read as signed could turn negative. Values beyond int are clamped: 3000000000 gives
    // 2147483647.
    if (m->is_number_unsigned())
        return int(std::min<std::uint64_t>(m->get<std::uint64_t>(), INT_MAX));
    if (m->is_number_integer())
        return int(std::clamp<std::int64_t>(m->get<std::int64_t>(), INT_MIN, INT_MAX));
    if (m->is_number_float()) {
        const double d = m->get<double>();
        if (!std::isfinite(d))
            return std::nullopt;
        // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp precedes the
        // cast because converting a double outside the range of int is undefined.
        return int(std::clamp<double>(std::round(d), INT_MIN, INT_MAX));
    }
    return std::nullopt;
}

TQueueStatus ParseQueueStatus(const QByteArray &Body)
{
    TQueueStatus s;
    std::optional<json> answer = ParseJson(Body);
    // The record returned here has an empty Status, so it is neither final nor cancelled; a caller
    // must look at IsObject to tell it from a request still running.
    if (!answer || !answer->is_object())
        return s;
    s.IsObject = true;
    s.Status = stringMember(*answer, "status").value_or(QString());
    s.Thought = stringMember(*answer, "thought");
    s.Response = stringMember(*answer, "response");
    s.RemainingCredits = IntegerMember(*answer, "remaining_credits");
    // The move empties the parsed answer, so it has to come after all the reads above.
    s.Object = std::move(*answer);
    return s;
}

QString FailureTextOf(const QString &Body)
{
    const std::optional<json> answer = ParseJson(Body.toUtf8());
    // The mere presence of "is_error" is enough here, whatever its value. kPollingTimeoutBody has
    // an "error" but no "is_error", so it comes back whole, as JSON text.
    if (answer && answer->is_object() && protocolMember(*answer, "is_error"))
        if (const std::optional<QString> error = stringMember(*answer, "error"))
            return *error;
    return Body;
}

bool TFinalAnswer::InsufficientCredits() const
{
    // The whole text must match, including case; a longer message that contains the phrase does
    // not count.
    return Kind == TKind::Failure && FailureText == QLatin1String(kInsufficientCredits);
}

bool TFinalAnswer::ConversationTooLong() const
{
    if (Kind != TKind::Failure)
        return false;
    // Lowering the text makes the search ignore case, which works only while both phrases below
    // are written in lower case.
    const QString lower = FailureText.toLower();
    return lower.contains(QLatin1String("conversation has become too long")) ||
           lower.contains(QLatin1String("conversation is too long"));
}

QString TFinalAnswer::UserText() const
{
    switch (Kind) {
    case TKind::Answer:
        return QString();
    case TKind::Cancelled:
        return foundation::strRequestCancelled;
    case TKind::BadAnswer:
        return foundation::strServerResponseError;
    case TKind::Failure:
        break;
    }
    // An empty failure text gives the plain sentence without a trailing space.
    return FailureText.isEmpty() ? foundation::strRequestError
                                 : foundation::strRequestError + QLatin1Char(' ') + FailureText;
}

TFinalAnswer ReadFinalAnswer(const THttpRequestResult &Result)
{
    using K = TFinalAnswer::TKind;
    TFinalAnswer a;
    if (Result.Code == -1) {
        a.Kind = K::Cancelled;
        return a;
    }
    // With code 0 the content is an error text from below HTTP and is taken as it stands. For the
    // other codes but 200 it is an answer body, which may wrap its message in JSON.
    if (Result.Code == 0) {
        a.Kind = K::Failure;
        a.FailureText = Result.Content;
        return a;
    }
    if (Result.Code != 200) {
        a.Kind = K::Failure;
        a.FailureText = FailureTextOf(Result.Content);
        return a;
    }
    const std::optional<json> answer = ParseJson(Result.Content.toUtf8());
    if (!answer || !answer->is_object()) {
        a.Kind = K::BadAnswer;
        return a;
    }
    // A status of 200 can still carry a failure, but only a boolean true marks one. If "error" is
    // then missing or not a string, the whole body becomes the failure text.
    if (const json *flag = protocolMember(*answer, "is_error");
        flag && flag->is_boolean() && flag->get<bool>()) {
        a.Kind = K::Failure;
        a.FailureText = FailureTextOf(Result.Content);
        return a;
    }
    // The record counts as bad until every required member has been read, so each early return
    // below reports BadAnswer with the key at fault.
    a.Kind = K::BadAnswer;
    const auto missing = [&a](const char *Key) {
        a.MissingKey = QString::fromLatin1(Key);
        return a;
    };
    const std::optional<QString> response = stringMember(*answer, "response");
    if (!response)
        return missing("response");
    const json *history = protocolMember(*answer, "history");
    if (!history || !history->is_array())
        return missing("history");
    // One element that is not an object refuses the whole answer. History may then already hold
    // the elements before it, so it is meaningful only when Kind is Answer.
    for (const json &element : *history) {
        std::optional<TAIMessage> m = MessageFromJson(element);
        if (!m)
            return missing("history");
        a.History << std::move(*m);
    }
    const std::optional<int> credits = IntegerMember(*answer, "remaining_credits");
    if (!credits)
        return missing("remaining_credits");
    // From here on nothing can fail: the remaining members are optional and fall back to 0, empty
    // text or no value.
    a.Kind = K::Answer;
    a.Response = *response;
    a.RemainingCredits = *credits;
    a.CreditsSpent = IntegerMember(*answer, "credits_spent").value_or(0);
    a.Thought = stringMember(*answer, "thought").value_or(QString());
    // A string is taken as it is, while an array or object is written out as JSON text. Null and
    // other types leave ToolUse empty, but an empty array becomes "[]", which is not empty.
    if (const json *tools = protocolMember(*answer, "tool_use")) {
        if (tools->is_string())
            a.ToolUse = JsonToQString(*tools);
        else if (tools->is_array() || tools->is_object())
            a.ToolUse = QString::fromLatin1(WriteJson(*tools));
    }
    if (const json *meta = protocolMember(*answer, "meta"); meta && meta->is_object())
        a.Meta = *meta;
    return a;
}

std::optional<int> RemainingCredits(const THttpRequestResult &Result)
{
    if (Result.Code != 200)
        return std::nullopt;
    const std::optional<json> answer = ParseJson(Result.Content.toUtf8());
    if (!answer || !answer->is_object())
        return std::nullopt;
    // This operation calls its member "remaining", where prompt and queue answers use
    // "remaining_credits".
    return IntegerMember(*answer, "remaining");
}

TPromptMetaAnalysisResult ParseMetaAnalysis(const QString &Analysis)
{
    // Takes the rest of the line after the first place the label occurs, with case respected: "*
    // Question task: debug" gives "debug". The label may stand anywhere in a line, so bullets
    // before it do no harm. A missing label and a blank value both give an empty string.
    const auto value = [&Analysis](const char *Label) {
        const QString label = QString::fromLatin1(Label);
        const qsizetype at = Analysis.indexOf(label);
        if (at < 0)
            return QString();
        const qsizetype from = at + label.size();
        qsizetype end = from;
        while (end < Analysis.size() && Analysis.at(end) != u'\n' && Analysis.at(end) != u'\r')
            ++end;
        return Analysis.mid(from, end - from).trimmed();
    };
    TPromptMetaAnalysisResult r;
    r.QuestionNature = value("Question nature:");
    r.QuestionTask = value("Question task:");
    // MetaPrompt does not ask for the scope, the tag name or the current function, so these three
    // stay empty unless the reply brings them anyway.
    r.QuestionScope = value("Question scope:");
    r.ProgrammingLanguage = value("Programming language detection:");
    r.CurrentFilenameNeeded = value("Current filename:");
    r.CurrentTagnameNeeded = value("Current tag name:");
    r.CurrentFileSourceNeeded = value("Full source of current file:");
    r.CurrentFunctionSourceNeeded = value("Full source of current function:");
    r.CurrentHeadersNeeded = value("List of headers in current file:");
    r.ProjectFilesNeeded = value("Project files:");
    r.RelatedFilesNeeded = value("Related files:");
    return r;
}

std::optional<QString> MetaAnalysisText(const THttpRequestResult &Result)
{
    if (Result.Code != 200)
        return std::nullopt;
    const std::optional<json> answer = ParseJson(Result.Content.toUtf8());
    // No object test is needed here: stringMember gives nullopt for an array or a bare value.
    if (!answer)
        return std::nullopt;
    return stringMember(*answer, "analysis");
}

} // namespace ai
