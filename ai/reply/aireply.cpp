/*
 * Carries a finished AI request from its raw result to its effects on the chat, the conversation
 * and the editor. HandleAIResponse sorts the result by kind and hands it to HandleAIRequestError
 * or HandleAIReply. A good reply replaces the history first, because the message count, the length
 * estimate and the code insertion that follow read it back through AIHistory. A compress reply
 * goes through finishSummary instead, which starts a new two-message history. The chat panel, the
 * document callbacks and the two hooks may be absent, so each is tested before use. The estimates
 * are arithmetic over text length and per-model tables.
 */
#include "ai/reply/aireply.h"

#include "ai/conversation/aiconversation.h"
#include "ai/frontend/aifrontend.h"
#include "ai/frontend/aiseams.h"
#include "ai/prompt/aiprompt.h"
#include "foundation/constants.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "platform/Seams.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace ai {

namespace {

// Overwritten by each good reply, summaries included; failed requests leave the earlier value
// standing.
int creditsSpent = 0;
// Both hooks are empty until installed, and an empty std::function must not be called, so
// applyCode and askToBuy test them first.
TCodePreviewHook previewHook;
std::function<void()> buyCredits;

// Without a chat panel the text goes to the log, so an error still leaves a trace; chatResponse
// has no such fallback and drops its text.
void chatError(const QString &Text)
{
    if (TAIChatPanel *p = AIChatPanel())
        p->AddAIChatError(Text);
    else
        qCWarning(lcAI).noquote() << Text;
}

void chatResponse(const QString &Text)
{
    if (TAIChatPanel *p = AIChatPanel())
        p->AddAIChatResponse(Text);
}

bool documentOpen()
{
    TAIDocumentAccess &d = DocumentAccess();
    return d.HasDocument && d.HasDocument();
}

// Moves the focus only if the AI side holds it now, so a reply that arrives while the user works
// elsewhere does not pull them into the editor.
void giveFocusBack()
{
    TAIDocumentAccess &d = DocumentAccess();
    if (documentOpen() && AIHasFocus() && d.FocusEditor)
        d.FocusEditor();
}

// Does nothing for requests that did not start in the prompt dialog, which lets callers pass their
// FromDialog on without testing it.
void showPromptAgain(bool FromDialog)
{
    if (!FromDialog)
        return;
    ShowAIChatPanel(true);
    ShowPromptWindowAgain();
}

// Bought is written only on Yes, so a caller that passes it must set it to false beforehand. It
// records the answer to the question, not a completed purchase.
void askToBuy(bool *Bought)
{
    if (foundation::AskQuestion(
            foundation::strAiCreditsSpentBuyMore, foundation::PromptButtons::YesNo,
            foundation::MessageKind::Information) == foundation::PromptAnswer::Yes) {
        if (Bought)
            *Bought = true;
        if (buyCredits)
            buyCredits();
    }
}

// Names are compared whole, so a variant does not inherit its family's ratio: "OpenAI GPT-5" gives
// 3.8, while "OpenAI GPT-5 mini" is in neither list and gets the default 4.0.
double charsPerToken(const QString &Model)
{
    static const QStringList c29 = {"Claude Opus", "Claude Opus thinking", "Claude Fable",
                                    "Claude Sonnet", "Claude Sonnet thinking"};
    static const QStringList c38 = {"OpenAI GPT-5",     "OpenAI GPT Sol", "OpenAI GPT Terra",
                                    "OpenAI GPT Astra", "OpenAI GPT-4o",  "OpenAI GPT-4.1"};
    if (c29.contains(Model))
        return 2.9;
    if (c38.contains(Model))
        return 3.8;
    if (Model == u"Claude Haiku")
        return 3.9;
    return 4.0;
}

// How many output tokens one credit pays for; EstimateCredits counts input at a quarter of that
// price. A model added to the product needs its own row here, or it is estimated at the fallback
// of 1000.
double tokensPerCredit(const QString &Model)
{
    static const QList<std::pair<QString, double>> table = {{"OpenAI GPT-5", 600},
                                                            {"OpenAI GPT-5 mini", 3200},
                                                            {"OpenAI GPT Sol", 300},
                                                            {"OpenAI GPT Terra", 600},
                                                            {"OpenAI GPT Luna", 1500},
                                                            {"OpenAI GPT Astra", 120},
                                                            {"OpenAI GPT-4o", 500},
                                                            {"OpenAI GPT-4o mini", 8000},
                                                            {"OpenAI GPT-4.1", 600},
                                                            {"OpenAI GPT-4.1 mini", 3000},
                                                            {"OpenAI GPT-4.1 nano", 12000},
                                                            {"OpenAI o3-mini", 1000},
                                                            {"Claude Opus", 240},
                                                            {"Claude Opus thinking", 240},
                                                            {"Claude Fable", 120},
                                                            {"Claude Sonnet", 400},
                                                            {"Claude Sonnet thinking", 400},
                                                            {"Claude Haiku", 1500},
                                                            {"DeepSeek-R1 on AWS", 1000},
                                                            {"Google Gemini 3 Pro", 600},
                                                            {"Google Gemini 3 Flash", 3200}};
    for (const auto &[name, x] : table)
        if (name == Model)
            return x;
    return 1000;
}

// Returns the text between the first Open and the next Close after it. A missing tag and an empty
// body both give an empty string, so callers tell them apart by Length, which covers both tags and
// is therefore above zero on a match. At and Length are left untouched on failure, so Length has
// to be zeroed before the call.
QString between(const QString &Text, const QString &Open, const QString &Close, qsizetype *At,
                qsizetype *Length)
{
    const qsizetype a = Text.indexOf(Open);
    if (a < 0)
        return QString();
    const qsizetype b = Text.indexOf(Close, a + Open.size());
    if (b < 0)
        return QString();
    if (At)
        *At = a;
    if (Length)
        *Length = b + Close.size() - a;
    return Text.mid(a + Open.size(), b - a - Open.size());
}

// Whatever character follows the equals sign is taken as the quote, so single and double quotes
// both work: relevance="essential" yields essential. A missing attribute or an unclosed quote
// gives an empty string.
QString attributeOf(const QString &Element, const QString &Name)
{
    const qsizetype at = Element.indexOf(Name + u'=');
    if (at < 0 || at + Name.size() + 1 >= Element.size())
        return QString();
    const qsizetype open = at + Name.size() + 1;
    const QChar quote = Element.at(open);
    const qsizetype close = Element.indexOf(quote, open + 1);
    return close < 0 ? QString() : Element.mid(open + 1, close - open - 1);
}

QString jsonLite(const QString &Text)
{
    QString t = Text;
    // Backslashes must be doubled before quotes are escaped; the other way round, the backslashes
    // added for the quotes would be doubled too.
    t.replace(u'\\', QStringLiteral("\\\\"));
    t.replace(u'"', QStringLiteral("\\\""));
    return t;
}

// Rebuilds the conversation from a summary reply in a fixed order: pick the files worth keeping,
// clear the chat, cut the display summary out of the message, install the new history and file
// list, then show the result. The file check needs the old FilesSent, so it has to run before that
// list is cleared.
void finishSummary(const TFinalAnswer &Answer)
{
    QString R = Answer.Response;
    const QStringList previously = FilesSent();
    const std::optional<TAIProject> project = CurrentAIProject();
    QString root = project ? project->RootFolder : QString();
    if (!root.isEmpty() && !root.endsWith(u'/') && !root.endsWith(u'\\'))
        root += u'/';
    QList<std::pair<QString, QString>> kept;
    qsizetype at = 0, length = 0;
    if (R.contains(QStringLiteral("<attached_files>"))) {
        const QString B = between(R, QStringLiteral("<attached_files>"),
                                  QStringLiteral("</attached_files>"), &at, &length);
        // Length stays 0 when the closing tag is missing; then nothing is cut out and B is empty,
        // so no file is kept.
        if (length > 0)
            R.remove(at, length);
        qsizetype pos = 0;
        while (true) {
            const qsizetype start = B.indexOf(QStringLiteral("<file "), pos);
            if (start < 0)
                break;
            const qsizetype end = B.indexOf(QStringLiteral("</file>"), start);
            if (end < 0)
                break;
            const QString element = B.mid(start, end + 7 - start);
            pos = end + 7;
            const QString relevance = attributeOf(element, QStringLiteral("relevance"));
            const QString purpose = attributeOf(element, QStringLiteral("purpose"));
            const qsizetype gt = element.indexOf(u'>');
            const QString path = element.mid(gt + 1, element.size() - 7 - gt - 1).trimmed();
            if (relevance != u"essential" || path.isEmpty())
                continue;
            // Both separators are accepted; the comparison is the file system's.
            QString p = path;
            p.replace(u'\\', u'/');
            // A leading slash is dropped unless the path exists as written, so "/src/a.cpp" can
            // still match as a path relative to the project root.
            if (p.startsWith(u'/') && !QFileInfo::exists(p))
                p = p.mid(1);
            // Only files that were already sent can be kept, so a path the model made up is
            // dropped. With root "C:\proj", the answer's "src/a.cpp" matches a sent
            // "C:\proj\src\a.cpp" once the separators are unified.
            bool sent = false;
            for (const QString &f : previously) {
                QString s = f;
                s.replace(u'\\', u'/');
                if (s == p || (!root.isEmpty() && QString(root).replace(u'\\', u'/') + p == s)) {
                    sent = true;
                    break;
                }
            }
            if (sent)
                kept.append(
                    {path, purpose.isEmpty() ? foundation::strPreviouslyAttachedFile : purpose});
        }
    }
    if (TAIChatPanel *p = AIChatPanel())
        p->ClearAIChat();
    TAIMessage system, assistant;
    system.role = QStringLiteral("system");
    // The system prompt is built afresh, since the new history holds nothing from the old one
    // except the last message.
    system.content = BuildSystemPrompt(aiCustom, false, {}, QString(), project, QString());
    assistant.role = QStringLiteral("assistant");
    assistant.content = Answer.History.isEmpty() ? QString() : Answer.History.last().content;
    // The display summary is read from the answer text and taken out of the
    // message the conversation goes on from; an answer text without it
    // leaves the message's own to be found there.
    QString S;
    bool found = false;
    for (const QString *text : {&R, &assistant.content}) {
        // The tags may arrive as plain markup or with their angle brackets escaped as entities, so
        // both spellings are tried on each text.
        for (const auto &[open, close] :
             {std::pair{QStringLiteral("<display_summary>"), QStringLiteral("</display_summary>")},
              std::pair{QStringLiteral("&lt;display_summary&gt;"),
                        QStringLiteral("&lt;/display_summary&gt;")}}) {
            // Reset on each pass, because between leaves it alone on failure and a leftover value
            // would look like a match.
            length = 0;
            S = between(*text, open, close, &at, &length);
            if (length == 0)
                continue;
            const QString tagged = open + S + close;
            // The summary may have been found in the answer text while the message lacks it or
            // words it differently; then the message is left as it is.
            if (const qsizetype i = assistant.content.indexOf(tagged); i >= 0)
                assistant.content.remove(i, tagged.size());
            found = true;
            break;
        }
        if (found)
            break;
    }
    SetAIHistory({system, assistant});
    FilesSent().clear();
    for (const auto &[path, purpose] : kept)
        FilesSent() << path;
    ShowAIChatPanel(false);
    chatResponse(QStringLiteral("<div class=\"compression-success\">&#x2714; Conversation "
                                "summarized and ready to continue</div>"));
    if (!S.isEmpty())
        chatResponse(S);
    if (!kept.isEmpty()) {
        QStringList files;
        // Both values go into one arg call, which fills the placeholders in a single pass; chained
        // calls would replace a "%2" that happens to occur inside a path.
        for (const auto &[path, purpose] : kept)
            files << QStringLiteral("{\"path\":\"%1\",\"reason\":\"%2\"}")
                         .arg(jsonLite(path), jsonLite(purpose));
        chatResponse(QStringLiteral("<context_request>{\"category\":\"codebase_dependent\","
                                    "\"files\":[") +
                     files.join(u',') + QStringLiteral("]}</context_request>"));
    }
}

// Puts the code of the last assistant message into the editor, and does nothing unless that
// message holds exactly one code block. The hook, if installed, decides the final text even when
// no dialog is wanted. Without a hook the code goes in directly, but only for actions that need no
// preview.
void applyCode(int Action, bool FromDialog)
{
    const TAIMessagesHistory &history = AIHistory();
    if (history.isEmpty() || history.last().role != u"assistant")
        return;
    QString language, code;
    if (!ExtractCodeBlock(history.last().content, language, code))
        return;
    TAIDocumentAccess &d = DocumentAccess();
    const bool showDialog = Action != aiWrite && foundation::Options.Tools.AIShowPreview;
    std::optional<QString> text;
    // Writing passes an empty language and never asks for the dialog; the other actions pass the
    // fence's language and follow the AIShowPreview option.
    if (previewHook)
        text = previewHook(code, Action == aiWrite ? QString() : language, Action, showDialog);
    else if (!showDialog)
        text = code;
    // No text means that the preview was declined or could not be shown. The editor stays
    // unchanged, and the prompt returns only if a dialog was due.
    if (!text) {
        if (showDialog)
            showPromptAgain(FromDialog);
        return;
    }
    if (d.ReplaceSelection)
        d.ReplaceSelection(*text);
    if (d.FocusEditor)
        d.FocusEditor();
}

} // namespace

void SetCodePreviewHook(TCodePreviewHook Hook)
{
    previewHook = std::move(Hook);
}
CORVANE_SEAM(SetCodePreviewHook, [] { return bool(previewHook); });

void SetBuyCreditsHook(std::function<void()> Hook)
{
    buyCredits = std::move(Hook);
}
CORVANE_SEAM(SetBuyCreditsHook, [] { return bool(buyCredits); });

int LastCreditsSpent()
{
    return creditsSpent;
}

// A result code of -1 means cancelled and is dealt with before the answer is parsed. The remaining
// kinds each end in exactly one handler.
void HandleAIResponse(int Action, const THttpRequestResult &Result, bool FromDialog)
{
    if (Result.Code == -1) {
        chatError(foundation::strRequestCancelled);
        if (FromDialog)
            showPromptAgain(true);
        else
            giveFocusBack();
        return;
    }
    const TFinalAnswer answer = ReadFinalAnswer(Result);
    switch (answer.Kind) {
    case TFinalAnswer::TKind::Failure:
        HandleAIRequestError(answer.FailureText, FromDialog);
        return;
    case TFinalAnswer::TKind::Answer:
        HandleAIReply(Action, answer, FromDialog);
        return;
    case TFinalAnswer::TKind::BadAnswer:
        // An answer with a missing member still goes to HandleAIReply, which refuses it and logs
        // the name of the member; other bad answers are reported here.
        if (!answer.MissingKey.isEmpty()) {
            HandleAIReply(Action, answer, FromDialog);
            return;
        }
        chatError(foundation::strServerResponseError);
        showPromptAgain(FromDialog);
        return;
    case TFinalAnswer::TKind::Cancelled:
        return;
    }
}

// Wraps the text in a TFinalAnswer so that its tests for the special cases and its user wording
// can be used for a bare string as well.
void HandleAIRequestError(const QString &FailureText, bool FromDialog)
{
    TFinalAnswer failed;
    failed.Kind = TFinalAnswer::TKind::Failure;
    failed.FailureText = FailureText;
    if (failed.ConversationTooLong()) {
        if (TAIChatPanel *p = AIChatPanel())
            p->AddAIChatErrorWithCompressionButton(failed.UserText());
    } else {
        chatError(failed.UserText());
    }
    if (failed.InsufficientCredits())
        askToBuy(nullptr);
    showPromptAgain(FromDialog);
}

// The order matters: credits and history are updated before anything is shown, tool calls follow
// the displayed answer, and code goes into the editor last, taken from the history set here. In
// the refused case nothing has been changed yet.
bool HandleAIReply(int Action, const TFinalAnswer &Answer, bool FromDialog)
{
    if (Answer.Kind != TFinalAnswer::TKind::Answer) {
        chatError(foundation::strServerResponseError);
        qCWarning(lcAI).noquote() << "Missing key: " + Answer.MissingKey;
        return false;
    }
    foundation::Options.Tools.AICreditsLeft = Answer.RemainingCredits;
    creditsSpent = Answer.CreditsSpent;
    TAIMessagesHistory history = Answer.History;
    // The metadata belongs to the reply, which is the last message of the history; the copy is
    // needed because Answer is const.
    if (Answer.Meta && !history.isEmpty())
        history.last().meta = Answer.Meta;
    TAIChatPanel *panel = AIChatPanel();
    if (Action == aiCompress) {
        TFinalAnswer a = Answer;
        a.History = history;
        finishSummary(a);
    } else {
        SetAIHistory(history);
        // The segment groups what this reply adds to the chat. The sync has to come after
        // SetAIHistory and before the segment ends, so that the counts include the new reply.
        ChatHistory().BeginSegment(QStringLiteral("assistant_response"));
        ShowAIChatPanel(false);
        if (panel && !Answer.Thought.isEmpty())
            panel->AddAIChatThought(Answer.Thought);
        chatResponse(Answer.Response);
        ChatHistory().SyncWithAPIMessageCount(int(AIHistory().size()), int(FilesSent().size()));
        ChatHistory().EndSegment();
    }
    if (!Answer.ToolUse.isEmpty()) {
        // A cancelled round drops only its tool calls; the reply itself stays in the history and
        // the conversation is still saved.
        if (RoundCancelled()) {
            qCDebug(lcAI) << "Tool calls skipped: round was cancelled by user";
        } else {
            ChatHistory().BeginSegment(QStringLiteral("tool_interaction"));
            if (panel)
                panel->ProcessToolsRequest(Answer.ToolUse);
            ChatHistory().EndSegment();
        }
    }
    SaveCurrentConversation();
    const QString engine = foundation::Options.Tools.AIEngine;
    const qint64 tokens = EstimateConversationTokens(engine, AIHistory());
    if (panel) {
        // Sheer length is tested first and has its own form of the warning. The cost warning needs
        // both the estimate for the next input and the actual cost of the last reply above 60
        // credits. For "Claude Sonnet", with 400 tokens per credit and input at a quarter, 96000
        // tokens give 60 and no warning, while 97600 give 61.
        if (tokens >= 200000)
            panel->ShowLongWarning(CountUserMessages(AIHistory()), true);
        else if (EstimateConversationCredits(engine, AIHistory()) > 60 && creditsSpent > 60)
            panel->ShowLongWarning(CountUserMessages(AIHistory()), false);
    }
    if (documentOpen()) {
        // Only these four actions put code into the document; for the rest the editor gets the
        // focus back at most.
        if (Action == aiWrite || Action == aiModify || Action == aiSimplify || Action == aiComment)
            applyCode(Action, FromDialog);
        else
            giveFocusBack();
    }
    return true;
}

// Meta is reset first, so after a cancel or a failure the caller finds an empty result and not
// that of an earlier request. Failures return false, so the request goes on without the analysis
// unless the user chose to buy credits.
bool HandleMetaAnalysisResponse(int Action, const THttpRequestResult &Result, bool FromDialog,
                                TPromptMetaAnalysisResult &Meta)
{
    (void)Action;
    Meta = {};
    if (Result.Code == -1) {
        chatError(foundation::strRequestCancelled);
        showPromptAgain(FromDialog);
        return true;
    }
    if (Result.Code == 200) {
        std::optional<QString> analysis = MetaAnalysisText(Result);
        if (!analysis) {
            chatError(foundation::strServerResponseError);
            return false;
        }
        analysis->replace(u'\n', u'\r');
        Meta = ParseMetaAnalysis(*analysis);
        return false;
    }
    // With code 0 the content is taken as the error text itself; for other codes the text is
    // extracted from the content by FailureTextOf.
    const QString text = Result.Code == 0 ? Result.Content : FailureTextOf(Result.Content);
    if (text.isEmpty()) {
        chatError(foundation::strRequestError);
        return false;
    }
    chatError(foundation::strRequestError + u' ' + text);
    bool bought = false;
    if (text == QLatin1String(kInsufficientCredits))
        askToBuy(&bought);
    return bought;
}

// Fences count only at the start of a line, and the language may hold letters only, so a block
// marked "c++" is not recognised. At least two line breaks must lie between the fences, so an
// opening fence directly followed by the closing one does not match. Callers may use the outputs
// only on true.
bool ExtractCodeBlock(const QString &Text, QString &Language, QString &Code)
{
    Language.clear();
    Code.clear();
    static const QRegularExpression re(QStringLiteral("^```([a-zA-Z]*)\\R(.*?)\\R```\\s*$"),
                                       QRegularExpression::MultilineOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    QRegularExpressionMatchIterator it = re.globalMatch(Text);
    if (!it.hasNext())
        return false;
    const QRegularExpressionMatch m = it.next();
    // With a second block it is unclear which one is meant for the document, so neither is taken.
    if (it.hasNext())
        return false;
    Language = m.captured(1);
    Code = m.captured(2);
    // PHP that opens with a tag or with HTML, such as "<?php echo 1;", is reported as a template,
    // while bare PHP statements remain "php".
    if (Language == u"php" && Code.trimmed().startsWith(u'<'))
        Language = QStringLiteral("php-template");
    return true;
}

// Divides the length by an estimated number of characters per token, which shrinks for code, JSON
// and non-ASCII text; the factors multiply. For 4000 characters containing "class" on "OpenAI
// o3-mini-high", 4.0 becomes 3.2, giving 1250 tokens, and the factor 1.5 makes that 1875. The
// result is at least 1, even for empty text.
int EstimateTokens(const QString &Text, const QString &Model)
{
    double c = charsPerToken(Model);
    static const QStringList words = {"function", "class",   "def",       "var",    "const",  "let",
                                      "import",   "package", "namespace", "public", "private"};
    // One hit anywhere is enough, and the break keeps the factor from being applied once per word.
    for (const QString &w : words)
        if (Text.contains(w)) {
            c *= 0.8;
            break;
        }
    if (!Text.isEmpty() && Text.startsWith(u'{') && Text.endsWith(u'}'))
        c *= 0.85;
    qsizetype high = 0;
    for (const QChar ch : Text)
        if (ch.unicode() > 127)
            ++high;
    // The lower bound of 1 avoids dividing zero by zero for empty text. With 25 of 100 characters
    // above 127 the share is 0.25, so the factor applies.
    if (double(high) / double(qMax<qsizetype>(Text.size(), 1)) > 0.2)
        c *= 0.7;
    static const QStringList heavy = {"OpenAI o3-mini-high", "Claude Opus thinking", "Claude Fable",
                                      "Claude Sonnet thinking"};
    const double tokens = double(Text.size()) / c * (heavy.contains(Model) ? 1.5 : 1.0);
    return qMax(1, int(std::trunc(tokens)));
}

// For "Claude Opus" at 240 tokens per credit, 9600 input and 480 output tokens cost 9600 / 240 / 4
// + 480 / 240 = 12 credits. Anything that rounds to zero still counts as 1.
int EstimateCredits(const QString &Model, qint64 InputTokens, qint64 OutputTokens)
{
    const double x = tokensPerCredit(Model);
    const double v = std::nearbyint(double(InputTokens) / x / 4.0 + double(OutputTokens) / x);
    return qMax(1, int(std::trunc(v)));
}

// Tool calls and their results are counted as JSON text along with the message content. fromLatin1
// makes one character of each byte, so they are measured by their size in bytes.
qint64 EstimateConversationTokens(const QString &Model, const TAIMessagesHistory &History)
{
    qint64 sum = 0;
    for (const TAIMessage &m : History) {
        sum += EstimateTokens(m.content, Model);
        if (m.tool_use && !m.tool_use->empty())
            sum += EstimateTokens(QString::fromLatin1(WriteJson(*m.tool_use)), Model);
        if (m.tool_response && !m.tool_response->empty())
            sum += EstimateTokens(QString::fromLatin1(WriteJson(*m.tool_response)), Model);
    }
    return sum;
}

// Prices the whole history as input with no output, which is what sending it once more would cost
// before any reply.
int EstimateConversationCredits(const QString &Model, const TAIMessagesHistory &History)
{
    return EstimateCredits(Model, EstimateConversationTokens(Model, History), 0);
}

} // namespace ai
