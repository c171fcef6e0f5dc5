/*
 * Turns the tool calls a model asks for into a round of slots, runs or holds them, and queues
 * their results as new AI requests. ProcessToolsRequest parses the calls and startToolRound builds
 * the slots; some run at once, others wait for a page action passed to HandleRoundAction. Results
 * arrive through SetSlotResult, which sets FRoundSubmitPending once no slot is pending or running.
 * SubmitResolvedRound must then be called to queue the results, followed by a reply the user sent
 * meanwhile. FRoundGeneration ties callbacks to their round, so late answers to a closed round are
 * dropped.
 */
#include "ai/tools/aitoolround.h"
#include "ai/tools/toolargs.h"

#include "ai/conversation/aiconversation.h"
#include "ai/frontend/aifrontend.h"
#include "ai/frontend/aiseams.h"
#include "ai/prompt/aiprompt.h"
#include "ai/service/aiprotocol.h"
#include "ai/tools/aitoolbackend.h"
#include "foundation/stringsu.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>

namespace ai {

using json = nlohmann::ordered_json;
namespace {

Q_LOGGING_CATEGORY(lcRound, "corvane.ai.round")

const QString kCrLf = QStringLiteral("\r\n");

// Everything except pending and running counts as final, so done, denied, stopped and cancelled
// slots all refuse a further result in SetSlotResult and are left alone by closeRound.
bool terminal(TToolSlotState S)
{
    return S != TToolSlotState::tsPending && S != TToolSlotState::tsRunning;
}

QString roundJsonText(const QJsonObject &O)
{
    return QString::fromUtf8(QJsonDocument(O).toJson(QJsonDocument::Compact));
}

// Builds the page's view of a slot. The full form goes out once in round_show; updates and closes
// send the short form with id, state and status, so the page has to keep the rest from the first
// message.
QJsonObject slotToJson(const TToolRoundSlot &S, bool Full)
{
    QJsonObject o{{QStringLiteral("id"), S.ToolCallId}};
    if (Full) {
        o[QStringLiteral("fn")] = S.FunctionName;
        o[QStringLiteral("message")] = S.Message;
        o[QStringLiteral("title")] = S.Title;
        o[QStringLiteral("consent")] = ConsentName(S.Consent);
        if (!S.Options.isEmpty())
            o[QStringLiteral("options")] = QJsonArray::fromStringList(S.Options);
        o[QStringLiteral("stoppable")] = S.CanStop;
        // Arguments are sent only for the two file-changing tools, and only when the call was
        // classified as valid.
        if ((S.FunctionName == QLatin1String("write_entire_file") ||
             S.FunctionName == QLatin1String("apply_diff")) &&
            S.Consent != TToolConsent::tcInvalid)
            o[QStringLiteral("args")] = S.Arguments;
    }
    o[QStringLiteral("state")] = SlotStateName(S.State);
    if (!S.DisplayStatus.isEmpty())
        o[QStringLiteral("status")] = S.DisplayStatus;
    return o;
}

// Reads a number leniently, since a model may send it in several forms: 20.7 gives 20, the string
// " 20 " gives 20, an explicit null gives 1, and an absent key, unreadable text or another type
// gives Default.
int integer(const json &Args, const char *Key, int Default)
{
    auto it = Args.find(Key);
    if (it == Args.end())
        return Default;
    if (it->is_null())
        return 1;
    if (it->is_number())
        return int(it->get<double>());
    if (it->is_string()) {
        bool ok = false;
        const int v = toolargs::q(it->get<std::string>()).trimmed().toInt(&ok);
        return ok ? v : Default;
    }
    return Default;
}

// Anything below 1 means "not set" and falls back to Default; larger values are capped. With
// Default 20 and Max 100, a value of 0 gives 20, 50 stays 50 and 500 becomes 100.
int limited(int Value, int Default, int Max)
{
    if (Value < 1)
        return Default;
    return qMin(Value, Max);
}

// Both values go into a single arg call, so a percent marker inside Arg is not itself replaced by
// Tool.
QString invalidParameter(const QString &Arg, const QString &Tool)
{
    return QStringLiteral("Error: Invalid or missing parameter \"%1\" for %2 function.")
        .arg(Arg, Tool);
}

} // namespace

// The enum value is used directly as the index, without a range check. The table must therefore
// keep the order of the TToolSlotState declaration and grow with it; the names are also what the
// page receives as the slot's state.
QString SlotStateName(TToolSlotState State)
{
    static const char *names[] = {"pending",        "running", "done",    "denied",
                                  "denied_replied", "error",   "stopped", "cancelled"};
    return QString::fromLatin1(names[int(State)]);
}

// Indexed by the enum value like SlotStateName, so the order of this table has to follow
// TToolConsent.
QString ConsentName(TToolConsent Consent)
{
    static const char *names[] = {"auto", "ask", "invalid", "none", "choice"};
    return QString::fromLatin1(names[int(Consent)]);
}

// Returns the first slot with the id, or -1. An empty id never matches, which lets page actions
// that name no call pass through as -1 and be rejected by the index checks of the slot methods.
int TToolRound::IndexOf(const QString &ToolCallId) const
{
    if (ToolCallId.isEmpty())
        return -1;
    for (size_t i = 0; i < Slots.size(); ++i)
        if (Slots[i].ToolCallId == ToolCallId)
            return int(i);
    return -1;
}

// A round without slots is terminal too, because both counts are 0. An empty array of calls
// therefore resolves at once instead of waiting for a result that can't come.
bool TToolRound::AllTerminal() const
{
    return PendingCount() == 0 && RunningCount() == 0;
}

int TToolRound::PendingCount() const
{
    return int(std::count_if(Slots.begin(), Slots.end(), [](const TToolRoundSlot &S) {
        return S.State == TToolSlotState::tsPending;
    }));
}

int TToolRound::RunningCount() const
{
    return int(std::count_if(Slots.begin(), Slots.end(), [](const TToolRoundSlot &S) {
        return S.State == TToolSlotState::tsRunning;
    }));
}

// FAlive exists for callbacks that may fire after the host is gone. They keep a weak pointer to it
// and give up once it has expired, before touching a member.
TToolRoundHost::TToolRoundHost() : FAlive(std::make_shared<bool>(true)) {}

TToolRoundHost::~TToolRoundHost()
{
    *FAlive = false;
}

bool TToolRoundHost::RoundHasRunningSlots() const
{
    return FRound && FRound->RunningCount() > 0;
}

// The calls of a request as the log may show them: ids, names and the size
// of their arguments. The arguments themselves hold file contents (a write's
// text, a diff), and the log's last lines go into crash reports.
static QString describeCalls(const json &Calls)
{
    QStringList parts;
    for (const json &c : Calls) {
        // Any part of the call may have the wrong shape at this point, so a call or function that
        // is not an object is logged with blank names instead of being read further.
        const json f = c.is_object() ? c.value("function", json()) : json();
        const json args = f.is_object() ? f.value("arguments", json()) : json();
        // Arguments may come as a string of JSON or as a nested object; the size is that of the
        // string or of the dumped text. The string "{}" counts as 2 bytes, and absent arguments
        // count as 4, the length of "null".
        const std::string argText = args.is_string() ? args.get<std::string>() : args.dump();
        parts << QStringLiteral("%1 %2 (%3 bytes of arguments)")
                     .arg(QString::fromStdString(c.is_object() ? c.value("id", std::string())
                                                               : std::string()),
                          QString::fromStdString(f.is_object() ? f.value("name", std::string())
                                                               : std::string()))
                     .arg(argText.size());
    }
    return QStringLiteral("Tool calls: ") + parts.join(QStringLiteral(", "));
}

// Entry point for the model's tool_use text. Text that doesn't parse, or isn't an array, is
// answered with an error request and leaves a round that is already open untouched; only a
// readable array replaces it.
void TToolRoundHost::ProcessToolsRequest(const QString &RequestJson)
{
    json calls;
    QString error;
    try {
        calls = json::parse(RequestJson.toStdString());
        if (!calls.is_array())
            error = QStringLiteral("tool_use is not a JSON array");
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (error.isEmpty())
        qCDebug(lcRound).noquote() << describeCalls(calls);
    if (!error.isEmpty()) {
        qCDebug(lcRound).noquote() << "ProcessToolsRequest: " + error +
                                          QStringLiteral(" (%1 bytes)").arg(RequestJson.size());
        // The request text is sent back along with the error notice, as a continuation of the last
        // conversation, so the model can see what it wrote. It goes to the front of the queue,
        // ahead of requests already waiting.
        TAIRequestQueueItem item = MakeAIRequestItem(
            foundation::strRequestErrorCheckJSON + kCrLf + RequestJson, foundation::strRequestError,
            aiCustom, TAIHistoryMode::ahmContinueLast, {}, false, true);
        EnqueueAIRequestFirst(item);
        return;
    }
    // There is one FRound at a time. The old one has to be closed first, so that the page gets its
    // round_close and the generation moves on before the new slots exist.
    CancelRoundSilently(QStringLiteral("new tool round arrived"));
    startToolRound(calls);
}

// Builds the slots, merges what the user queued in the meantime, shows the round to the page and
// only then runs or refuses the calls that need no decision. Showing comes before running because
// the updates sent by finished calls refer to cards the page must already have.
void TToolRoundHost::startToolRound(json &Calls)
{
    FRound = std::make_unique<TToolRound>();
    // The round's generation and FRoundGeneration stay equal while the round is open. FreeRound
    // raises the counter, so if round 3 is closed the next one gets 5, and a result still carrying
    // 3 matches nothing.
    FRound->Generation = ++FRoundGeneration;
    FRoundSubmitPending = false;
    for (json &element : Calls) {
        if (!element.is_object())
            continue;
        QString id = toolargs::str(element, "id");
        if (id.isEmpty()) {
            // A call without an id gets one made from its own JSON. It is written back into the
            // element before RequestJson is taken, because ExecuteToolAction later finds the slot
            // again through the id inside that text.
            id = GenerateToolCallId(toolargs::q(element.dump()));
            element["id"] = id.toStdString();
        }
        TToolRoundSlot slot;
        slot.ToolCallId = id;
        slot.RequestJson = toolargs::q(element.dump());
        ClassifyToolCall(element, slot);
        FRound->Slots.push_back(std::move(slot));
    }
    // Joins the generation and the first call's id, for example "r3-call_7", or just "r3" when the
    // round has no slots.
    const auto roundId = [this] {
        QString id = QStringLiteral("r%1").arg(FRound->Generation);
        if (!FRound->Slots.empty())
            id += u'-' + FRound->Slots.front().ToolCallId;
        return id;
    };
    FRound->Id = roundId();
    // The page keeps the cards of the rounds it was shown: a new round under
    // an old card's id would land in that closed card, without its buttons.
    while (RoundIdTaken && RoundIdTaken(FRound->Id)) {
        // The counter and the round's generation must move together here, or the results of this
        // round would be dropped as late. If "r1-call_7" is taken, the next try is "r2-call_7".
        FRound->Generation = ++FRoundGeneration;
        FRound->Id = roundId();
    }
    // Calls that need no consent are marked running before the first round_show, so the page
    // doesn't offer buttons for them and roundPhase doesn't count them as undecided.
    for (TToolRoundSlot &s : FRound->Slots)
        if (s.Consent == TToolConsent::tcAuto || s.Consent == TToolConsent::tcNone)
            s.State = TToolSlotState::tsRunning;

    // What the user sent while the model was answering joins this round.
    bool putBack = false;
    for (const TAIRequestQueueItem &item : TakeQueuedUserRequests()) {
        // A new conversation can't be merged into a round of the current one. It goes back into
        // the queue and the round is given up below, without running a tool.
        if (item.HistoryMode == TAIHistoryMode::ahmNewConversation) {
            EnqueueAIRequests({item});
            putBack = true;
        } else if (item.HistoryMode == TAIHistoryMode::ahmCustom || item.Action == aiCompress) {
            if (ShowError)
                ShowError(foundation::strCannotCompressDuringRound);
        } else {
            // DenyPending is false here: the message was written before the user could see these
            // calls, so it is added to the round as a reply and does not refuse them.
            ReplyInsteadOfRound(item.Prompt, item.ShowPrompt, item.Action, item.SendingFiles,
                                item.FromDialog, false);
        }
    }
    if (putBack) {
        CancelRoundSilently(
            QStringLiteral("new conversation queued while the request was in flight"));
        return;
    }
    SendRoundShow(false);
    // Running a tool or updating the page can close this round or start another. The loop
    // therefore checks the generation before each slot and stops when it no longer matches.
    const int gen = FRoundGeneration;
    for (size_t i = 0; FRound && FRound->Generation == gen && i < FRound->Slots.size(); ++i) {
        // A copy, not a reference: the slot's strings are passed to calls that may free the round
        // and its Slots vector.
        const TToolRoundSlot s = FRound->Slots[i];
        if (s.Consent == TToolConsent::tcAuto || s.Consent == TToolConsent::tcNone) {
            if (s.State == TToolSlotState::tsRunning)
                ExecuteToolAction(QStringLiteral("allow"), s.RequestJson);
        } else if (s.Refused) {
            // Tested before tcInvalid, so a refused call is answered with the refusal even if its
            // parameters are bad as well. The model is told not to retry, whereas the invalid case
            // below asks it to fix the values and try again.
            denySlot(int(i),
                     QStringLiteral("Request refused: the user's tool permissions do not allow "
                                    "the tool \"%1\". Do not call it again in this conversation.")
                         .arg(s.FunctionName),
                     TToolSlotState::tsDenied, QStringLiteral("Not permitted"), {});
        } else if (s.Consent == TToolConsent::tcInvalid) {
            FinishSlot(gen, s.ToolCallId, s.FunctionName,
                       QStringLiteral("Error: Invalid tool call parameters for \"%1\": %2. Fix the "
                                      "parameter values/types and retry.")
                           .arg(s.FunctionName, s.Message),
                       true, foundation::strRoundErrorInvalidParams);
        }
    }
    // Needed for a round without slots, where no SetSlotResult has run to set the submit flag. If
    // the round is already gone, the flag simply becomes false.
    checkRoundResolved();
}

// Wraps plain text in the tool response format and picks the error or done state. Denied, stopped
// and cancelled slots don't come through here, since they need a state of their own.
void TToolRoundHost::FinishSlot(int Generation, const QString &ToolCallId,
                                const QString &FunctionName, const QString &Content, bool IsError,
                                const QString &DisplayStatus, const QStringList &Files,
                                const TAttachedBytes &Bytes)
{
    SetSlotResult(Generation, ToolCallId,
                  BuildToolResponse(ToolCallId, FunctionName, Content, IsError), DisplayStatus,
                  Files, IsError ? TToolSlotState::tsError : TToolSlotState::tsDone, Bytes);
}

// Takes results from finished tools, denials and stopped searches, whether immediate or late. The
// caller passes the generation it started with; a result for another generation, an unknown id or
// a slot that is already final is dropped, so the first result wins.
void TToolRoundHost::SetSlotResult(int Generation, const QString &ToolCallId,
                                   const QString &ResultJson, const QString &DisplayStatus,
                                   const QStringList &Files, TToolSlotState State,
                                   const TAttachedBytes &Bytes)
{
    if (!FRound || FRound->Generation != Generation) {
        qCDebug(lcRound).noquote()
            << "Tool round: late result for " + ToolCallId + " ignored (round closed)";
        return;
    }
    const int i = FRound->IndexOf(ToolCallId);
    if (i < 0 || terminal(FRound->Slots[size_t(i)].State))
        return;
    TToolRoundSlot &s = FRound->Slots[size_t(i)];
    s.State = State;
    s.ResultJson = ResultJson;
    // An error without a status text gets the general error label, so a failed card is not left
    // blank. In other states an empty status stays empty and is omitted from the JSON.
    s.DisplayStatus = DisplayStatus.isEmpty() && State == TToolSlotState::tsError
                          ? foundation::strTaskStatusError
                          : DisplayStatus;
    s.AttachFiles = Files;
    s.AttachBytes = Bytes;
    sendRoundUpdate(i);
    // This only sets a flag. The results are queued later by SubmitResolvedRound, so the round is
    // not freed underneath the tool or loop that has just delivered a result.
    checkRoundResolved();
}

// Refuses a slot that is still pending; a running or finished one is left as it is, which lets
// callers loop over all slots without checking. The reason goes to the model as an ordinary tool
// response, not as an error.
void TToolRoundHost::denySlot(int Index, const QString &Reason, TToolSlotState State,
                              const QString &DisplayStatus, const QStringList &Files)
{
    if (!FRound || Index < 0 || Index >= int(FRound->Slots.size()) ||
        FRound->Slots[size_t(Index)].State != TToolSlotState::tsPending)
        return;
    const TToolRoundSlot &s = FRound->Slots[size_t(Index)];
    SetSlotResult(FRound->Generation, s.ToolCallId,
                  BuildToolResponse(s.ToolCallId, s.FunctionName, Reason, false), DisplayStatus,
                  Files, State);
}

// Recomputes the flag from the slots instead of only setting it, so it can be called at any time,
// also without a round.
void TToolRoundHost::checkRoundResolved()
{
    FRoundSubmitPending = FRound && FRound->AllTerminal();
}

// One undecided slot is enough for "deciding", even while others run. With one pending and two
// running the phase is "deciding"; once the pending one is approved it is "executing", and when
// all are final it is "sending".
QString TToolRoundHost::roundPhase() const
{
    if (!FRound)
        return QStringLiteral("sending");
    if (FRound->PendingCount() > 0)
        return QStringLiteral("deciding");
    return FRound->AllTerminal() ? QStringLiteral("sending") : QStringLiteral("executing");
}

// Sends the complete round, with every slot in full form. Immediate is handed on to SendToPage;
// nothing is sent if there is no round or no page callback.
void TToolRoundHost::SendRoundShow(bool Immediate)
{
    if (!FRound || !SendToPage)
        return;
    QJsonArray list;
    for (const TToolRoundSlot &s : FRound->Slots)
        list.append(slotToJson(s, true));
    SendToPage(QStringLiteral("round_show"),
               roundJsonText({{QStringLiteral("id"), FRound->Id},
                              {QStringLiteral("phase"), roundPhase()},
                              {QStringLiteral("reply_queued"), FRound->HasReply},
                              {QStringLiteral("slots"), list}}),
               Immediate);
}

// Sends the phase and reply state plus the one slot that changed. An index outside the slots, such
// as the -1 used when a reply is added, leaves out the slots and updates only the round itself.
void TToolRoundHost::sendRoundUpdate(int Index)
{
    if (!FRound || !SendToPage)
        return;
    QJsonObject o{{QStringLiteral("id"), FRound->Id},
                  {QStringLiteral("phase"), roundPhase()},
                  {QStringLiteral("reply_queued"), FRound->HasReply}};
    if (Index >= 0 && Index < int(FRound->Slots.size()))
        o[QStringLiteral("slots")] = QJsonArray{slotToJson(FRound->Slots[size_t(Index)], false)};
    SendToPage(QStringLiteral("round_update"), roundJsonText(o), false);
}

// Must run while FRound still exists, since it reports the final state of each slot.
// SubmitResolvedRound and closeRound both call it just before FreeRound.
void TToolRoundHost::sendRoundClose(const QString &Reason)
{
    if (!FRound || !SendToPage)
        return;
    QJsonArray list;
    for (const TToolRoundSlot &s : FRound->Slots)
        list.append(slotToJson(s, false));
    SendToPage(QStringLiteral("round_close"),
               roundJsonText({{QStringLiteral("id"), FRound->Id},
                              {QStringLiteral("reason"), Reason},
                              {QStringLiteral("slots"), list}}),
               false);
}

// Does nothing until checkRoundResolved has set the flag, so it can be called repeatedly. It is
// the one place where the results leave the round.
void TToolRoundHost::SubmitResolvedRound()
{
    if (!FRoundSubmitPending || !FRound)
        return;
    FRoundSubmitPending = false;
    // The flag was computed earlier, so the slots are checked once more before the round is given
    // up.
    if (!FRound->AllTerminal())
        return;
    TAIRequestQueue items;
    // Results are queued in the order of the model's calls, not in the order they finished.
    for (const TToolRoundSlot &s : FRound->Slots) {
        items << MakeAIRequestItem(s.ResultJson, QString(), aiToolResult,
                                   TAIHistoryMode::ahmContinueLast, s.AttachFiles, false, true);
        items.last().SendingBytes = s.AttachBytes;
    }
    // The reply comes after the tool results, so the model reads the answers to its calls before
    // the user's new message.
    if (FRound->HasReply)
        items << MakeAIRequestItem(FRound->ReplyPrompt, FRound->ReplyShowPrompt,
                                   FRound->ReplyAction, TAIHistoryMode::ahmContinueLast,
                                   FRound->ReplyFiles, FRound->ReplyFromDialog, true);
    qCDebug(lcRound).noquote() << QStringLiteral(
                                      "Tool round %1 resolved: submitting %2 tool result(s), "
                                      "reply=%3")
                                      .arg(FRound->Id)
                                      .arg(FRound->Slots.size())
                                      .arg(FRound->HasReply ? 1 : 0);
    sendRoundClose(QStringLiteral("resolved"));
    // The items are complete by now, so the slots can go. Freeing comes before queuing so that
    // whatever the queue sets off finds no open round.
    FreeRound();
    EnqueueAIRequests(items);
}

// Ends a round without sending a result to the model. Reason goes to the page, Why only to the
// log.
void TToolRoundHost::closeRound(const QString &Reason, const QString &Why)
{
    if (!FRound)
        return;
    qCDebug(lcRound).noquote() << "Tool round " + FRound->Id + " closed without sending: " + Why;
    // Searches are told to stop, but their callbacks may still arrive. Those are dropped because
    // FreeRound changes the generation.
    if (AIToolBackend().StopAllToolSearches)
        AIToolBackend().StopAllToolSearches();
    for (TToolRoundSlot &s : FRound->Slots)
        if (!terminal(s.State)) {
            // Unfinished slots become cancelled before the page is told, so no card stays pending
            // or running. Slots that already have a result keep their state and status.
            s.State = TToolSlotState::tsCancelled;
            s.DisplayStatus.clear();
        }
    sendRoundClose(Reason);
    FreeRound();
}

void TToolRoundHost::CancelRoundSilently(const QString &Why)
{
    closeRound(QStringLiteral("aborted"), Why);
}

void TToolRoundHost::AbortRound()
{
    closeRound(QStringLiteral("aborted"), QStringLiteral("user abort"));
}

// The counter is raised even though the round is about to vanish: a callback still holding the old
// number must not match the next round.
void TToolRoundHost::FreeRound()
{
    ++FRoundGeneration;
    FRoundSubmitPending = false;
    FRound.reset();
}

// Splits Files in two. Text files are written into the returned text and recorded as sent; images
// and PDFs can't be inlined and are left in Files for the caller. With a.cpp and b.png, the text
// gains the contents of a.cpp and Files ends as just b.png.
QString TToolRoundHost::attachFilesToText(const QString &Text, QStringList &Files,
                                          bool LeadingBreak)
{
    QString text = Text;
    QStringList others;
    for (const QString &f : Files)
        if (!IsImageOrPdfFile(f))
            others << f;
    if (!others.isEmpty()) {
        const auto project = CurrentAIProject();
        const QString root = project ? project->RootFolder : QString();
        if (LeadingBreak)
            text += kCrLf + kCrLf;
        text += foundation::FormatText(
                    foundation::strIncludedFullContentOfFiles,
                    {others.size() == 1 ? foundation::strFile : foundation::strFiles}) +
                kCrLf + BuildFileContentsBlock(others, root);
        for (const QString &f : others)
            AddSentFile(f);
    }
    QStringList media;
    for (const QString &f : Files)
        if (IsImageOrPdfFile(f))
            media << f;
    Files = media;
    return text;
}

// Denies the given calls with the user's words as the reason. Ids that are unknown or no longer
// pending are skipped, because slots may have been decided while the user was typing.
void TToolRoundHost::DenySlotsWithMessage(const QStringList &ToolCallIds, const QString &Message,
                                          const QStringList &Files)
{
    if (!FRound)
        return;
    QString text = Message.trimmed().isEmpty()
                       ? QStringLiteral("Request denied by user.")
                       : QStringLiteral("Request denied by user: %1").arg(Message);
    const QString status = Message.trimmed().isEmpty()
                               ? QString()
                               : foundation::strRequestDenied + QStringLiteral(": ") + Message;
    QStringList media = Files;
    text = attachFilesToText(text, media, true);
    // Images and PDFs travel with the first slot actually denied, so they are not sent once per
    // call. Starting at true when there are none also suppresses the error below.
    bool taken = media.isEmpty();
    const int gen = FRound->Generation;
    for (const QString &id : ToolCallIds) {
        if (!FRound || FRound->Generation != gen)
            break;
        const int i = FRound->IndexOf(id);
        if (i < 0 || FRound->Slots[size_t(i)].State != TToolSlotState::tsPending)
            continue;
        denySlot(i, text, TToolSlotState::tsDenied, status, taken ? QStringList() : media);
        taken = true;
    }
    // No slot was left to carry the media, so the user is told that those files did not go out.
    if (!taken && ShowError)
        ShowError(foundation::strRoundVisionFilesNotSent);
}

// Stores the user's message in the round instead of sending it at once. Running tools are not
// interrupted; SubmitResolvedRound sends the message behind their results. With DenyPending,
// undecided calls are refused first, so they can't hold the message back.
void TToolRoundHost::ReplyInsteadOfRound(const QString &Prompt, const QString &ShowPrompt,
                                         int Action, const QStringList &Files, bool FromDialog,
                                         bool DenyPending)
{
    if (!FRound)
        return;
    if (DenyPending)
        for (size_t i = 0; FRound && i < FRound->Slots.size(); ++i)
            denySlot(int(i),
                     QStringLiteral("Request denied: the user replied with a new message instead."),
                     TToolSlotState::tsDeniedReplied, foundation::strRoundDeniedReplied, {});
    // Each denial reports to the page, which may have closed the round, so the pointer is checked
    // again before it is used.
    if (!FRound)
        return;
    QStringList files = Files;
    // Files are folded into the prompt here; images and PDFs remain in the list and can't travel
    // with the reply, which the user is told. The blank line before the file block is needed only
    // if there is a prompt above it.
    const QString text = attachFilesToText(Prompt, files, !Prompt.isEmpty());
    if (!files.isEmpty() && ShowError)
        ShowError(foundation::strRoundVisionFilesNotSent);
    TToolRound &r = *FRound;
    // A round holds one reply, so a second message is appended to the first with a blank line
    // between. Sending "a" and then "b" yields a single prompt with both.
    if (r.HasReply) {
        if (!text.isEmpty())
            r.ReplyPrompt += kCrLf + kCrLf + text;
        if (!ShowPrompt.isEmpty())
            r.ReplyShowPrompt +=
                (r.ReplyShowPrompt.isEmpty() ? QString() : kCrLf + kCrLf) + ShowPrompt;
        r.ReplyFromDialog = r.ReplyFromDialog || FromDialog;
        // aiCustomFiles gives way to a different action from a later message; any other action
        // that was set first is kept.
        if (r.ReplyAction == aiCustomFiles && Action != aiCustomFiles)
            r.ReplyAction = Action;
    } else {
        r.HasReply = true;
        r.ReplyPrompt = text;
        r.ReplyShowPrompt = ShowPrompt;
        r.ReplyAction = Action;
        r.ReplyFromDialog = FromDialog;
    }
    r.ReplyFiles.clear();
    sendRoundUpdate(-1);
    // No slot result follows a reply, so the flag is refreshed here in case everything was already
    // final.
    checkRoundResolved();
}

// Dispatches a button press from the page. A RoundId that differs from the open round is ignored,
// since the page keeps old cards; an empty one is taken to mean the open round. Actions for a
// single call rely on the slot methods to reject index -1.
void TToolRoundHost::HandleRoundAction(const QString &Action, const QString &RoundId,
                                       const QString &Text, const QString &ToolCallId)
{
    (void)Text;
    if (!FRound)
        return;
    if (!RoundId.isEmpty() && RoundId != FRound->Id) {
        qCDebug(lcRound).noquote()
            << "Tool round: action " + Action + " for stale round " + RoundId + " ignored";
        return;
    }
    const int index = FRound->IndexOf(ToolCallId);
    const QString denied = QStringLiteral("Request denied by user.");
    if (Action == QLatin1String("allow")) {
        approveSlot(index, Action);
    } else if (Action.startsWith(QLatin1String("choice_"))) {
        approveSlot(index, Action);
    } else if (Action == QLatin1String("deny")) {
        denySlot(index, denied, TToolSlotState::tsDenied, {}, {});
    } else if (Action == QLatin1String("deny_msg")) {
        if (index >= 0 && FRound->Slots[size_t(index)].State == TToolSlotState::tsPending)
            openDenyMessagePrompt({ToolCallId});
    } else if (Action == QLatin1String("deny_all_msg")) {
        // The ids are fixed when the prompt opens. Calls settled before the user answers are
        // skipped later by DenySlotsWithMessage.
        QStringList ids;
        for (const TToolRoundSlot &s : FRound->Slots)
            if (s.State == TToolSlotState::tsPending)
                ids << s.ToolCallId;
        openDenyMessagePrompt(ids);
    } else if (Action == QLatin1String("allow_all")) {
        const int gen = FRound->Generation;
        // Approving a call runs its tool, which can close the round, hence the generation check on
        // each pass. Choice slots are left out because a plain "allow" doesn't say which option
        // was picked.
        for (size_t i = 0; FRound && FRound->Generation == gen && i < FRound->Slots.size(); ++i)
            if (FRound->Slots[i].State == TToolSlotState::tsPending &&
                FRound->Slots[i].Consent != TToolConsent::tcChoice)
                approveSlot(int(i), QStringLiteral("allow"));
    } else if (Action == QLatin1String("deny_all")) {
        for (size_t i = 0; FRound && i < FRound->Slots.size(); ++i)
            denySlot(int(i), denied, TToolSlotState::tsDenied, {}, {});
    } else if (Action == QLatin1String("stop")) {
        stopSlot(index);
    } else if (Action == QLatin1String("abort")) {
        AbortRound();
    } else if (Action == QLatin1String("reply")) {
        if (ShowReplyPrompt)
            ShowReplyPrompt();
    } else {
        qCDebug(lcRound).noquote() << "Tool round: unknown action " + Action;
    }
}

// Moves a pending slot to running and starts its call. Action is "allow" or "choice_N".
void TToolRoundHost::approveSlot(int Index, const QString &Action)
{
    if (!FRound || Index < 0 || Index >= int(FRound->Slots.size()))
        return;
    TToolRoundSlot &s = FRound->Slots[size_t(Index)];
    if (s.State != TToolSlotState::tsPending)
        return;
    // A call the permissions refuse stays refused, whatever the page sends.
    if (s.Refused || s.Consent == TToolConsent::tcInvalid)
        return;
    // The state changes before the tool starts, so a second click on the same card finds the slot
    // no longer pending and does nothing.
    s.State = TToolSlotState::tsRunning;
    // Copied because s points into the round, which the page update or the tool may free.
    const QString request = s.RequestJson;
    sendRoundUpdate(Index);
    ExecuteToolAction(Action, request);
}

// Only asks the search to stop and leaves the slot running. The search's callback then finds the
// stopped flag and stores the partial results under tsStopped.
void TToolRoundHost::stopSlot(int Index)
{
    if (!FRound || Index < 0 || Index >= int(FRound->Slots.size()))
        return;
    const TToolRoundSlot &s = FRound->Slots[size_t(Index)];
    if (s.State != TToolSlotState::tsRunning || !s.CanStop)
        return;
    if (!AIToolBackend().StopToolSearch || !AIToolBackend().StopToolSearch(s.ToolCallId))
        qCDebug(lcRound).noquote()
            << "Tool round: nothing to stop for " + s.ToolCallId + " (already finished)";
}

void TToolRoundHost::openDenyMessagePrompt(const QStringList &ToolCallIds)
{
    if (!FRound || ToolCallIds.isEmpty() || !AskDenyMessage)
        return;
    // The answer comes whenever the user finishes typing. By then the host may be destroyed or
    // another round open, so the callback checks both before it denies anything.
    const int gen = FRound->Generation;
    std::weak_ptr<bool> alive = FAlive;
    AskDenyMessage([this, alive, gen, ToolCallIds](const QString &Text, const QStringList &Files) {
        if (alive.expired() || !FRound || FRound->Generation != gen)
            return;
        DenySlotsWithMessage(ToolCallIds, Text, Files);
    });
}

// --- Running a call ---------------------------------------------------------------------

void TToolRoundHost::runDeferred()
{
    std::vector<TDeferred> deferred;
    // The list is taken out before the loop because a call may start a new file review, which
    // makes later calls queue themselves again. They then go into the emptied member and not into
    // the vector being walked.
    deferred.swap(FDeferredToolActions);
    for (const TDeferred &d : deferred)
        ExecuteToolAction(d.Action, d.CommandJson);
}

// Runs an approved call from its stored JSON. While a file review is active the call is put aside
// and runDeferred brings it back later, so id and round are looked up at that time and a call
// whose round has ended is dropped.
void TToolRoundHost::ExecuteToolAction(const QString &Action, const QString &CommandJson)
{
    if (FileReviewActive && FileReviewActive()) {
        FDeferredToolActions.push_back({Action, CommandJson});
        return;
    }
    json call;
    try {
        call = json::parse(CommandJson.toStdString());
    } catch (const std::exception &) {
        return;
    }
    if (!call.is_object())
        return;
    const QString id = toolargs::str(call, "id");
    const int gen = FRoundGeneration;
    if (!FRound || FRound->IndexOf(id) < 0) {
        qCDebug(lcRound).noquote() << "ExecuteToolAction: no round slot for " + id + ", ignored";
        return;
    }
    QString name;
    // Captures name by reference, so a failure reported after the name has been read includes it,
    // while an earlier one goes out with an empty name.
    auto fail = [&](const QString &Text) { FinishSlot(gen, id, name, Text, true, {}); };
    try {
        if (!call.contains("function") || !call["function"].is_object()) {
            fail(QStringLiteral("Error: tool call without a function object."));
            return;
        }
        const json &fn = call["function"];
        name = toolargs::str(fn, "name");
        json args = json::object();
        // Arguments may be a JSON string or an object. Unreadable ones become an empty object
        // instead of ending the call, so the tool itself reports which required parameter is
        // absent.
        try {
            if (fn.contains("arguments") && fn["arguments"].is_string())
                args = json::parse(fn["arguments"].get<std::string>());
            else if (fn.contains("arguments") && fn["arguments"].is_object())
                args = fn["arguments"];
        } catch (const std::exception &) {
            args = json::object();
        }
        // For a choice the click is the result, so no tool runs. "choice_2" is cut after 7
        // characters to "2", which counts from 0 and so selects the third option; the index is
        // checked against the options because it comes from the page.
        if (Action.startsWith(QLatin1String("choice_"))) {
            if (name != QLatin1String("user_choice"))
                return fail(
                    QStringLiteral("Error: a choice was sent for a tool that is not user_choice."));
            if (!args.is_object())
                return fail(QStringLiteral("Error: user_choice has no readable arguments."));
            json options;
            if (!GetJsonArrayParam(args, "options", options))
                return fail(QStringLiteral("Error: user_choice has no options array."));
            bool ok = false;
            const int n = Action.mid(7).toInt(&ok);
            if (!ok || n < 0 || n >= int(options.size()))
                return fail(QStringLiteral("Error: invalid option index."));
            // An option that is not a string, such as a number, is given back as its JSON text.
            const QString option = options[size_t(n)].is_string()
                                       ? toolargs::q(options[size_t(n)].get<std::string>())
                                       : toolargs::q(options[size_t(n)].dump());
            FinishSlot(gen, id, name, QStringLiteral("User selected option: ") + option, false,
                       foundation::strRoundSelected + u' ' + option);
            return;
        }
        if (name.isEmpty())
            return fail(QStringLiteral("Error: tool call without a function name."));
        if (!args.is_object())
            args = json::object();
        // Only a literal true counts; another type is treated as not set. The flag makes runTool
        // fail at the first required parameter.
        const bool invalidRequest = call.contains("invalid_request") &&
                                    call["invalid_request"].is_boolean() &&
                                    call["invalid_request"].get<bool>();
        if (Action != QLatin1String("allow"))
            return fail(QStringLiteral("Error: unsupported tool action \"%1\".").arg(Action));
        runTool(gen, id, name, args, invalidRequest);
    } catch (const std::exception &e) {
        // Catches what tools and JSON access throw, so a failing tool still ends its slot with an
        // error. Without this the slot would stay running and the round would never resolve.
        FinishSlot(gen, id, name,
                   QStringLiteral("Error: Tool call failed: %1. Check the parameter values/types "
                                  "and retry.")
                       .arg(QString::fromUtf8(e.what())),
                   true, {});
    }
}

// Picks the tool by name and stores its result through FinishSlot. Backend functions are optional,
// so each is tested before use and an unset one yields an error for the model. Every path must
// finish the slot, or hand that duty to the search callback, because the round waits for it.
void TToolRoundHost::runTool(int Gen, const QString &Id, const QString &Name, json &Args,
                             bool InvalidRequest)
{
    TAIToolBackend &b = AIToolBackend();
    auto done = [&](const QString &Text, const QString &Status = QString()) {
        FinishSlot(Gen, Id, Name, Text, false, Status);
    };
    auto error = [&](const QString &Text, const QString &Status = QString()) {
        FinishSlot(Gen, Id, Name, Text, true, Status);
    };
    // Reports the error itself, so the caller only has to return on false. An invalid request
    // fails here even when the value is present, and an empty string counts as absent.
    auto required = [&](const char *Key, QString &Value) {
        Value = toolargs::str(Args, Key);
        if (Value.isEmpty() || InvalidRequest) {
            error(invalidParameter(QString::fromLatin1(Key), Name));
            return false;
        }
        return true;
    };
    auto missing = [&] {
        error(QStringLiteral("Error: the tool \"%1\" is not available in this program.").arg(Name));
    };
    std::weak_ptr<bool> alive = FAlive;
    // Search and glob answer later, on the main thread.
    auto later = [this, alive, Gen, Id, Name](const QString &Empty, const QString &What) {
        return [this, alive, Gen, Id, Name, Empty, What](const QString &Text, bool Success) {
            if (alive.expired())
                return;
            const TAIToolBackend &b = AIToolBackend();
            // The flag is taken under the call's id before the result is judged, so a stopped
            // search is reported as stopped even when it found something; the partial text is then
            // included.
            if (b.TakeToolStoppedFlag && b.TakeToolStoppedFlag(Id)) {
                const QString content =
                    Success && !Text.isEmpty()
                        ? QStringLiteral("Search stopped by the user before it finished. Partial "
                                         "results:") +
                              kCrLf + Text
                        : QStringLiteral("Search stopped by the user before it finished. No "
                                         "matches found so far.");
                SetSlotResult(Gen, Id, BuildToolResponse(Id, Name, content, false),
                              foundation::strRoundStoppedPartial, {}, TToolSlotState::tsStopped);
            } else if (Success && !Text.isEmpty()) {
                FinishSlot(Gen, Id, Name, Text, false, {});
            } else {
                FinishSlot(Gen, Id, Name, QStringLiteral("%1 \"%2\".").arg(Empty, What), false, {});
            }
        };
    };

    if (Name == QLatin1String("ide_info")) {
        if (!b.GetIDEInfo)
            return missing();
        done(b.GetIDEInfo(toolargs::str(Args, "keywords").trimmed()));
    } else if (Name == QLatin1String("status_update")) {
        done(QStringLiteral("Continue"));
    } else if (Name == QLatin1String("search_php_symbols")) {
        QString symbol;
        if (!required("symbol", symbol))
            return;
        if (!b.SearchPhpSymbols)
            return missing();
        const QString text = b.SearchPhpSymbols(symbol);
        done(!text.isEmpty()
                 ? text
                 : QStringLiteral("No PHP symbols found matching \"%1\". If you're certain this "
                                  "symbol exists, consider using search_content instead, as the "
                                  "symbol index may not include all files or might need updating.")
                       .arg(symbol));
    } else if (Name == QLatin1String("search_content")) {
        QString text;
        if (!required("text", text))
            return;
        if (!b.SearchContentAsync)
            return missing();
        // The slot stays running after this returns and is finished by the callback. The limits
        // apply to what the model asks for: max_results of 500 becomes 100 and 0 becomes 20.
        b.SearchContentAsync(text, toolargs::boolean(Args, "is_regex", false),
                             toolargs::boolean(Args, "case_sensitive", true), Id,
                             limited(integer(Args, "max_line_length", 1000), 1000, 10000),
                             toolargs::stringArray(Args, "files"), 10, 300,
                             limited(integer(Args, "max_results", 20), 20, 100),
                             toolargs::stringArray(Args, "filename_patterns"),
                             toolargs::stringArray(Args, "directories"),
                             later(foundation::strNoTextMatchesFoundFor, text));
    } else if (Name == QLatin1String("glob")) {
        QString pattern;
        if (!required("pattern", pattern))
            return;
        if (!b.GlobAsync)
            return missing();
        b.GlobAsync(pattern, toolargs::str(Args, "cwd"), toolargs::stringArray(Args, "ignore"), Id,
                    30, later(foundation::strNoFilesFoundMatchingPattern, pattern),
                    toolargs::boolean(Args, "case_sensitive", false),
                    limited(integer(Args, "max_results", 100), 100, 500));
    } else if (Name == QLatin1String("read_file")) {
        QString file;
        if (!required("filename", file))
            return;
        int from = Args.contains("line_from") ? integer(Args, "line_from", 0) : 0;
        int to = Args.contains("line_to") ? integer(Args, "line_to", 0) : 0;
        // The range is corrected only when both ends are given. From 10 to 5 becomes 10 to 60, and
        // from 1 to 9000 becomes 1 to 5001. With one end absent, 0 is passed for it.
        if (from > 0 && to > 0) {
            if (to < from)
                to = from + 50;
            if (to - from > 5000)
                to = from + 5000;
        }
        const QString unreadable = foundation::FormatText(foundation::strErrorReadingFile, {file});
        if (IsImageOrPdfFile(file)) {
            // Read now, beneath the tool root: the bytes that go to the model
            // are those of the file that was checked, whatever the name
            // leads to by the time the results are sent.
            QString display, full, why;
            QByteArray bytes;
            if (!b.ReadToolMedia || !b.ReadToolMedia(file, display, full, bytes, why))
                return error(why.isEmpty() ? unreadable : unreadable + u' ' + why);
            // The bytes are attached under the full path, and the same path is listed as the file
            // to send. The text result only announces the content.
            FinishSlot(Gen, Id, Name, QStringLiteral("Here is the content of ") + display, false,
                       {}, {full}, {{full, bytes}});
            return;
        }
        if (!b.ReadFile)
            return missing();
        const QString text = b.ReadFile(file, qMax(0, from), qMax(0, to));
        done(text.isEmpty() ? unreadable : text);
    } else if (Name == QLatin1String("list_files")) {
        if (!b.ListFiles)
            return missing();
        QString pattern = toolargs::str(Args, "pattern");
        if (pattern.isEmpty())
            pattern = QStringLiteral("*.*");
        QString path = toolargs::str(Args, "path");
        // A path that means the current folder is treated like no path, which also selects the
        // message about the project root when nothing is found.
        if (IsCurrentFolderPath(path))
            path.clear();
        const QString text = b.ListFiles(path, pattern, toolargs::str(Args, "filename_regex"), 60,
                                         toolargs::boolean(Args, "include_hidden", false),
                                         limited(integer(Args, "max_files", 200), 200, 1000),
                                         limited(integer(Args, "max_depth", 5), 5, 20),
                                         toolargs::boolean(Args, "recursive", true));
        if (!text.isEmpty())
            done(text);
        else if (!path.isEmpty())
            done(foundation::FormatText(foundation::strNoFilesFoundInDirectory, {path}));
        else
            done(QStringLiteral("No files found matching the specified criteria in the project "
                                "root."));
    } else if (Name == QLatin1String("write_entire_file") || Name == QLatin1String("apply_diff")) {
        QString file;
        if (!required("filename", file))
            return;
        const bool write = Name == QLatin1String("write_entire_file");
        QString content;
        json blocks;
        if (write) {
            // Content is checked by hand and not with required, because an empty string is valid
            // content for a file.
            if (!Args.contains("content") || Args["content"].is_null())
                return error(
                    QStringLiteral("Error: Missing content for write_entire_file function."));
            content = toolargs::str(Args, "content");
            // By default the file ends with a line break: "a" becomes "a" plus CR LF, while "a"
            // plus LF is kept as it is. With ends_without_newline all trailing breaks are removed,
            // so "a" followed by three of them ends as "a".
            if (!toolargs::boolean(Args, "ends_without_newline", false)) {
                if (!content.endsWith(u'\n') && !content.endsWith(u'\r'))
                    content += kCrLf;
            } else {
                for (;;) {
                    if (content.endsWith(kCrLf))
                        content.chop(2);
                    else if (content.endsWith(u'\n') || content.endsWith(u'\r'))
                        content.chop(1);
                    else
                        break;
                }
            }
            if (!b.WriteEntireFile)
                return missing();
        } else {
            if (!GetJsonArrayParam(Args, "diff_blocks", blocks) || blocks.empty())
                return error(QStringLiteral(
                    "Error: Missing or empty diff_blocks array for apply_diff function."));
            if (!b.ApplyDiff)
                return missing();
        }
        // Tested before the review flag is set, so this early return leaves no flag behind that
        // would hold up other calls.
        if (b.IsFileWriteInProgress && b.IsFileWriteInProgress(file))
            return error(QStringLiteral("Skipped: this file is already being processed by another "
                                        "tool call in this turn."),
                         foundation::strTaskStatusSkipped);
        // Other calls wait while the user reviews the change.
        if (SetFileReviewActive)
            SetFileReviewActive(true);
        // The review flag is set from here on, and each way out that still has a live host must
        // clear it and then run the deferred calls; otherwise they would wait for ever.
        TAIToolOutput out;
        try {
            out = write ? b.WriteEntireFile(file, content)
                        : b.ApplyDiff(file, toolargs::q(blocks.dump()),
                                      toolargs::str(Args, "reason"));
        } catch (...) {
            if (SetFileReviewActive)
                SetFileReviewActive(false);
            runDeferred();
            // Passed on to ExecuteToolAction, which turns the exception into the slot's error
            // result.
            throw;
        }
        // The host may have been destroyed during the backend call. Id and Name still live in the
        // caller, but members, including the review callback and the deferred list, must not be
        // touched.
        if (alive.expired())
            return;
        FinishSlot(Gen, Id, Name, out.Result, out.Error, out.Status);
        if (SetFileReviewActive)
            SetFileReviewActive(false);
        // Comes after the flag is cleared, since ExecuteToolAction would otherwise put the same
        // calls back on the list.
        runDeferred();
    } else {
        error(foundation::FormatText(foundation::strUnknownFunction, {Name}));
    }
}

// One backend shared by all hosts, created on first use. It is returned by reference so that the
// program can fill in its functions; runTool reports those left empty as unavailable tools.
TAIToolBackend &AIToolBackend()
{
    static TAIToolBackend backend;
    return backend;
}

} // namespace ai
