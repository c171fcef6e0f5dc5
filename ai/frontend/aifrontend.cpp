/*
 * Decides what becomes of an AI request: a coding agent takes it, an open tool round absorbs it,
 * it runs at once, or it waits in a queue. SubmitAIRequest makes that choice, and
 * AIRequestWithMeta may first send a smaller analysis request whose result travels on with the
 * main one. ProcessAIRequestQueue later sends everything waiting as one batch.
 * SendAssembledRequest puts a finished body on the wire, either in the background or behind a
 * modal progress dialog, and both ways end in HandleAIResponse. The queue is shared under the
 * request lock, while the round and review flags are plain variables without one.
 */
#include "ai/frontend/aifrontend.h"

#include "ai/conversation/aiconversation.h"
#include "ai/frontend/aiseams.h"
#include "ai/frontend/frmAIProgress.h"
#include "ai/models/aimodels.h"
#include "ai/prompt/aiprompt.h"
#include "ai/reply/aireply.h"
#include "foundation/constants.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "platform/Seams.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>

namespace ai {

namespace {

// Guarded by the request lock.
TAIRequestQueue queue;
// Main thread only.
bool roundCancelled = false;
// While this is set, new non-blocking requests are queued and ProcessAIRequestQueue leaves the
// queue alone.
bool fileReview = false;
// Optional hooks: an empty one counts as "no" wherever it is asked, so both are tested before the
// call.
std::function<bool()> toolSearchRunning;
std::function<bool()> promptWindowFocus;

// MakeAIRequestItem takes no custom messages, blocking flag or analysis result, so these are
// filled in afterwards.
TAIRequestQueueItem makeItem(const QString &Prompt, const QString &ShowPrompt, int Action,
                             TAIHistoryMode HistoryMode, const TAIMessagesHistory &CustomMessages,
                             const QStringList &SendingFiles, bool Blocking, bool FromDialog,
                             bool CanUseTools, const TPromptMetaAnalysisResult &Meta)
{
    TAIRequestQueueItem item = MakeAIRequestItem(Prompt, ShowPrompt, Action, HistoryMode,
                                                 SendingFiles, FromDialog, CanUseTools);
    item.CustomMessages = CustomMessages;
    item.Blocking = Blocking;
    item.Meta = Meta;
    return item;
}

// True when a coding agent took the request.
bool handOff(const TAIRequestQueueItem &Item)
{
    TAIAgentHandOff &h = AgentHandOff();
    // Evaluated only once an agent is known to be selected. Without the hook the prompt goes over
    // unchanged.
    const auto prompt = [&] {
        return h.GetQuickActionPrompt ? h.GetQuickActionPrompt(Item.Prompt, Item.Action)
                                      : Item.Prompt;
    };
    if (h.IsCodexModelSelected && h.IsCodexModelSelected()) {
        if (h.StartCodexWithPrompt)
            h.StartCodexWithPrompt(prompt(), Item.SendingFiles);
        // A selected agent takes the request whether or not its start hook is set, so the caller
        // must not send it to the service as well.
        return true;
    }
    if (h.IsClaudeCodeModelSelected && h.IsClaudeCodeModelSelected()) {
        if (h.StartClaudeCodeWithPrompt)
            h.StartClaudeCodeWithPrompt(prompt());
        return true;
    }
    return false;
}

// True means the open round dealt with the request, which includes refusing it, and the caller
// must stop there.
bool routed(const TAIRequestQueueItem &Item)
{
    return RouteIntoOpenRound(Item.Prompt, Item.ShowPrompt, Item.Action, Item.HistoryMode,
                              Item.SendingFiles, Item.FromDialog);
}

// Waiting requests count as busy too, so a new request cannot overtake those already queued. For
// the same reason ProcessAIRequestQueue cannot use this test: a filled queue would then block its
// own sending.
bool serviceBusy()
{
    bool busy = TrackedRequest() != nullptr || CallbackPending();
    if (!busy) {
        QMutexLocker lock(&RequestLock());
        busy = !queue.isEmpty();
    }
    return busy;
}

// Gives the focus back to the editor only if the AI windows hold it, so a user who has moved on to
// another window is not pulled away.
void focusBack()
{
    TAIDocumentAccess &d = DocumentAccess();
    if (d.HasDocument && d.HasDocument() && AIHasFocus() && d.FocusEditor)
        d.FocusEditor();
}

} // namespace

// The question shown in the chat for a fixed action that comes without its own display text.
// Actions not listed give an empty string, and AIRequestWithMeta then shows no question.
QString FixedQuestionText(int Action)
{
    switch (Action) {
    case aiCheck:
        return foundation::strAIPromptCheck;
    case aiExplain:
        return foundation::strAIPromptExplain;
    case aiSimplify:
        return foundation::strAIPromptSimplify;
    case aiComment:
        return foundation::strAIPromptAddComments;
    default:
        return QString();
    }
}

bool RoundCancelled()
{
    return roundCancelled;
}

void SetRoundCancelled(bool Cancelled)
{
    roundCancelled = Cancelled;
}

bool FileReviewActive()
{
    return fileReview;
}

// Only stores the flag. Clearing it does not send what was queued meanwhile; that takes a call to
// ProcessAIRequestQueue.
void SetFileReviewActive(bool Active)
{
    fileReview = Active;
}

void SetToolSearchRunningHook(std::function<bool()> Running)
{
    toolSearchRunning = std::move(Running);
}
CORVANE_SEAM(SetToolSearchRunningHook, [] { return bool(toolSearchRunning); });

void SetPromptWindowFocusHook(std::function<bool()> HasFocus)
{
    promptWindowFocus = std::move(HasFocus);
}
CORVANE_SEAM(SetPromptWindowFocusHook, [] { return bool(promptWindowFocus); });

// Returns a copy made under the lock, so the caller can walk it freely while the real queue
// changes.
TAIRequestQueue QueuedAIRequests()
{
    QMutexLocker lock(&RequestLock());
    return queue;
}

// Drops only the waiting requests; one already under way is stopped with CancelCurrentAIRequest.
void ClearAIRequestQueue()
{
    QMutexLocker lock(&RequestLock());
    queue.clear();
}

void SubmitAIRequest(const QString &Prompt, const QString &ShowPrompt, int Action,
                     TAIHistoryMode HistoryMode, const TAIMessagesHistory &CustomMessages,
                     const QStringList &SendingFiles, bool Blocking, bool FromDialog,
                     bool CanUseTools, const TPromptMetaAnalysisResult &Meta)
{
    const TAIRequestQueueItem item =
        makeItem(Prompt, ShowPrompt, Action, HistoryMode, CustomMessages, SendingFiles, Blocking,
                 FromDialog, CanUseTools, Meta);
    // The order matters: a request meant for an agent must not reach the open round, where it
    // could cancel the round or raise a question.
    if (handOff(item) || routed(item))
        return;
    // Anything but a tool result starts afresh, so an earlier cancellation no longer applies. A
    // tool result leaves the flag as it is, because it belongs to the round that may have been
    // cancelled.
    if (Action != aiToolResult)
        roundCancelled = false;
    const bool busy = serviceBusy() || fileReview;
    // A blocking request never waits in the queue, even when others are ahead of it, because its
    // caller expects the work to be done on return.
    if (!busy || Blocking)
        RunAIRequestNow(item);
    else
        EnqueueAIRequest(item);
}

void RunAIRequestNow(const TAIRequestQueueItem &Item)
{
    if (routed(Item))
        return;
    DoAIRequestBatch({Item});
}

namespace {

// The common start of both ways of queueing: false when the request was
// taken elsewhere or is a tool result of a cancelled round.
bool mayQueue(const TAIRequestQueueItem &Item)
{
    if (handOff(Item) || routed(Item))
        return false;
    // While the flag is set, late tool results are dropped here; the next user request clears it.
    if (Item.Action != aiToolResult)
        roundCancelled = false;
    else if (roundCancelled)
        return false;
    return true;
}

} // namespace

void EnqueueAIRequest(const TAIRequestQueueItem &Item)
{
    if (!mayQueue(Item))
        return;
    // Locked only after mayQueue, since routing can open a question box and the lock would be held
    // until the user answers.
    QMutexLocker lock(&RequestLock());
    // A request that does not continue the last conversation makes the waiting ones pointless.
    // With A and B queued, a new-conversation request C leaves just C, while a continuing C gives
    // A, B, C.
    if (Item.HistoryMode != TAIHistoryMode::ahmContinueLast)
        queue.clear();
    queue.append(Item);
}

// Goes ahead of everything waiting and, unlike EnqueueAIRequest, never empties the queue, whatever
// the history mode.
void EnqueueAIRequestFirst(const TAIRequestQueueItem &Item)
{
    if (!mayQueue(Item))
        return;
    QMutexLocker lock(&RequestLock());
    queue.prepend(Item);
}

// Appends a whole list as it stands: no agent, open round or history mode is consulted, and an
// earlier cancellation is forgotten.
void EnqueueAIRequests(const TAIRequestQueue &Items)
{
    roundCancelled = false;
    QMutexLocker lock(&RequestLock());
    queue.append(Items);
}

// Splits the queue and keeps the order on both sides: from user A, tool result T, user B the
// caller gets A, B and T stays queued.
TAIRequestQueue TakeQueuedUserRequests()
{
    QMutexLocker lock(&RequestLock());
    TAIRequestQueue taken, kept;
    for (const TAIRequestQueueItem &item : queue)
        (item.Action != aiToolResult ? taken : kept).append(item);
    queue = kept;
    return taken;
}

void ProcessAIRequestQueue()
{
    if (TrackedRequest() || CallbackPending() || fileReview)
        return;
    TAIRequestQueue batch;
    {
        // The swap empties the queue in one step, and the lock is released before the batch is
        // sent, so requests can be queued again during the sending.
        QMutexLocker lock(&RequestLock());
        batch.swap(queue);
    }
    if (!batch.isEmpty())
        DoAIRequestBatch(batch);
}

// Wider than serviceBusy: a file review, a running tool search or a tool still working in the open
// round also counts, though no request may be on its way.
bool IsAIBusy()
{
    if (serviceBusy() || fileReview)
        return true;
    if (toolSearchRunning && toolSearchRunning())
        return true;
    TAIChatPanel *panel = AIChatPanel();
    return panel && panel->RoundHasRunningSlots();
}

// Returns true when the caller has nothing left to do, and false when the request should go its
// normal way. Tool results always pass through, since they are what the round is waiting for.
bool RouteIntoOpenRound(const QString &Prompt, const QString &ShowPrompt, int Action,
                        TAIHistoryMode HistoryMode, const QStringList &SendingFiles,
                        bool FromDialog)
{
    TAIChatPanel *panel = AIChatPanel();
    if (!panel || !panel->HasOpenRound() || Action == aiToolResult)
        return false;
    // A new conversation has no use for the pending tools, so the round is dropped and the request
    // carries on as usual.
    if (HistoryMode == TAIHistoryMode::ahmNewConversation) {
        panel->CancelRoundSilently(QStringLiteral("new conversation"));
        return false;
    }
    // Replacing or compressing the history would pull it from under the pending tool calls, so the
    // request is refused with a chat message and still counts as handled.
    if (HistoryMode == TAIHistoryMode::ahmCustom || Action == aiCompress) {
        panel->AddAIChatError(QStringLiteral(
            "Finish or abort the pending tool requests before summarizing the conversation."));
        return true;
    }
    if (Action != aiCustomFiles) {
        qCDebug(lcAI) << "Tool round: user message routed into the open round";
        panel->ReplyInsteadOfRound(Prompt, ShowPrompt, Action, SendingFiles, FromDialog, true);
        return true;
    }
    // Added files can join the round unless an image or PDF is among them; in that case the round
    // has to end first, and the user is asked.
    if (!HasImageOrPdfFiles(SendingFiles)) {
        qCDebug(lcAI) << "Tool round: added files routed into the open round";
        panel->ReplyInsteadOfRound(Prompt, ShowPrompt, Action, SendingFiles, FromDialog, false);
        return true;
    }
    if (foundation::AskQuestion(
            foundation::strRoundAddFilesStopTools, foundation::PromptButtons::YesNo,
            foundation::MessageKind::Question) == foundation::PromptAnswer::Yes) {
        panel->CancelRoundSilently(QStringLiteral("files added"));
        return false;
    }
    // The user kept the tools running, so the added files are not sent.
    return true;
}

void CancelCurrentAIRequest()
{
    CancelTrackedRequest();
}

// Shows the question and files in the chat, has the service analyse the prompt, then hands the
// request and the analysis to SubmitAIRequest.
void AIRequestWithMeta(const QString &Prompt, const QString &ShowPrompt, int Action,
                       TAIHistoryMode HistoryMode, const TAIMessagesHistory &CustomMessages,
                       const QStringList &SendingFiles, bool Blocking, bool FromDialog,
                       bool CanUseTools)
{
    const TAIRequestQueueItem item =
        makeItem(Prompt, ShowPrompt, Action, HistoryMode, CustomMessages, SendingFiles, Blocking,
                 FromDialog, CanUseTools, {});
    if (handOff(item))
        return;
    const QString engine = foundation::Options.Tools.AIEngine;
    // These engines, and those that can use tools when the request allows it, skip the analysis;
    // the request goes on with the default, empty result.
    if (engine == u"OpenAI GPT-4o mini" || engine == u"ChatGPT 3.5" ||
        (CanUseTools && ModelSupportsTools(engine))) {
        SubmitAIRequest(Prompt, ShowPrompt, Action, HistoryMode, CustomMessages, SendingFiles,
                        Blocking, FromDialog, CanUseTools);
        return;
    }
    // The history is replaced before the analysis starts. In the continuing mode it is left
    // untouched.
    if (HistoryMode == TAIHistoryMode::ahmNewConversation)
        SetAIHistory({});
    else if (HistoryMode == TAIHistoryMode::ahmCustom)
        SetAIHistory(CustomMessages);

    TMetaRequest meta;
    meta.Prompt = Prompt;
    meta.Action = Action;
    meta.Engine = engine;
    meta.Language = foundation::Options.InterfaceLanguage;
    meta.Token = foundation::Options.Tools.AccountToken;
    TAIDocumentAccess &d = DocumentAccess();
    // Actions that work on the selected code widen the selection to the line start and show the
    // code in the chat. For the others the selection is still sent along, but neither widened nor
    // shown.
    const bool widen = Action != aiWrite && Action != aiCustom && Action != aiCustomFiles &&
                       Action != aiToolResult;
    if (d.HasDocument && d.HasDocument()) {
        if (widen && d.ExtendSelectionToLineStart)
            d.ExtendSelectionToLineStart();
        meta.SelCode = LimitSelectionText(d.SelectedText ? d.SelectedText() : QString());
    }
    // Fetched again after the call that may create it. It can still be missing, so each later use
    // checks the pointer.
    if (!AIChatPanel())
        ShowAIChatPanel(true);
    TAIChatPanel *panel = AIChatPanel();
    if (panel)
        panel->ClearAIChat();

    json system = json::object();
    system["role"] = "system";
    system["content"] = "You are LLM agent analyzing user's prompt and providing meta information.";
    meta.Messages.push_back(system);
    QStringList refused;
    if (!SendingFiles.isEmpty()) {
        const std::optional<TAIProject> project = CurrentAIProject();
        const QString root = project ? project->RootFolder : QString();
        TAIMessage m;
        m.role = QStringLiteral("user");
        const QString lfcr = QStringLiteral("\n\r");
        // Compressing needs only the names of the files; other actions send their contents, and
        // files that could not be included leave a line in refused, shown in the chat further
        // down.
        m.content = Action == aiCompress ? foundation::strFilesAttachedDuringConversation + lfcr +
                                               BuildFileNameList(SendingFiles, root)
                                         : foundation::strAddedFiles + lfcr +
                                               BuildFileContentsBlock(SendingFiles, root, &refused);
        m.is_file_content = true;
        m.client_meta = json{{"is_file_content", true}};
        // Images and PDFs need content made of parts. If none are built, the plain text is sent
        // instead.
        std::optional<json> parts;
        if (HasImageOrPdfFiles(SendingFiles))
            parts = BuildMultimodalContent(MediaFilesOf(SendingFiles), m.content, root);
        json o = json::object();
        o["role"] = "user";
        o["content"] = parts ? *parts : JsonString(m.content);
        o["client_meta"] = *m.client_meta;
        meta.Messages.push_back(o);
    }

    if (panel) {
        panel->AddToolsStatus();
        if (widen && !meta.SelCode.isEmpty())
            panel->AddAIChatCode(meta.SelCode);
        if (!ShowPrompt.isEmpty())
            panel->AddAIChatQuestion(ShowPrompt, FromDialog);
        else if (!FixedQuestionText(Action).isEmpty())
            panel->AddAIChatQuestion(FixedQuestionText(Action), true);
    }
    ShowAIChatPanel(Action != aiCustomFiles && Action != aiToolResult && Action != aiCompress);
    if (panel) {
        const QString root = CurrentAIProject() ? CurrentAIProject()->RootFolder : QString();
        QStringList shown;
        for (const QString &f : SendingFiles) {
            shown << DisplayPath(f, root);
            panel->SendFileSentInfo(shown.last());
        }
        if (!shown.isEmpty())
            panel->AddAISentFiles(shown.join(u'|'));
        for (const QString &line : refused)
            panel->AddAIChatError(line);
    }

    const QByteArray body = BuildMetaRequest(meta);
    // Holds its own copy of the item, because in the background case it runs after this function
    // has returned.
    const auto complete = [item](const THttpRequestResult &Result) {
        TPromptMetaAnalysisResult m;
        // True means the request ends with the analysis reply. Otherwise the main request follows
        // with the same blocking flag, so a blocking caller waits for both.
        if (HandleMetaAnalysisResponse(item.Action, Result, item.FromDialog, m))
            return;
        SubmitAIRequest(item.Prompt, item.ShowPrompt, item.Action, item.HistoryMode,
                        item.CustomMessages, item.SendingFiles, item.Blocking, item.FromDialog,
                        item.CanUseTools, m);
    };
    if (Blocking) {
        if (panel)
            panel->SendGPT40Hint();
        // The last argument is false: closing the progress dialog during the analysis does not
        // mark the round as cancelled, unlike in SendAssembledRequest.
        complete(RunBlockingRequest(QString::fromLatin1(kOpMetaAnalysis), body, false, false));
        return;
    }
    if (panel) {
        panel->ShowAbortButton();
        panel->SendGPT40Hint();
    }
    StartAIRequest(QString::fromLatin1(kOpMetaAnalysis), body, complete);
    focusBack();
}

void SendAssembledRequest(const TAssembledRequest &Request)
{
    TAIChatPanel *panel = AIChatPanel();
    // Copied out because the callbacks below can run after Request is gone.
    const int action = Request.Action;
    const bool fromDialog = Request.FromDialog;
    if (Request.Blocking) {
        if (panel)
            panel->SendGPT40Hint();
        const THttpRequestResult result =
            RunBlockingRequest(QString::fromLatin1(kOpPrompt), Request.Body, true, true);
        HandleAIResponse(action, result, fromDialog);
        return;
    }
    if (panel) {
        panel->ShowAbortButton();
        panel->SendGPT40Hint();
    }
    StartAIRequest(
        QString::fromLatin1(kOpPrompt), Request.Body,
        [action, fromDialog](const THttpRequestResult &Result) {
            HandleAIResponse(action, Result, fromDialog);
        },
        [](const QString &Text) {
            // The panel is looked up for each piece of text rather than captured, as it may have
            // been closed or replaced since the start.
            if (TAIChatPanel *p = AIChatPanel())
                p->UpdatePartialResponse(Text);
        },
        [](const QString &Text) {
            if (TAIChatPanel *p = AIChatPanel())
                p->UpdatePartialThought(Text);
        });
    focusBack();
}

// Runs the request on its own thread and waits in a modal dialog, whose event loop keeps the
// window alive. Closing the dialog early cancels the request and gives a default-constructed
// result.
THttpRequestResult RunBlockingRequest(const QString &ApiMethod, const QByteArray &Json,
                                      bool WithPartials, bool MarkRoundCancelled)
{
    TfmAIProgress *form = AIProgressForm();
    auto *thread = new THttpGetThread(ApiMethod, Json, nullptr, {}, false);
    if (WithPartials) {
        thread->SetPartialResponseCallback([](const QString &Text) {
            if (TAIChatPanel *p = AIChatPanel())
                p->UpdatePartialResponse(Text);
        });
        thread->SetPartialThoughtCallback([](const QString &Text) {
            if (TAIChatPanel *p = AIChatPanel())
                p->UpdatePartialThought(Text);
        });
    }
    // Set, like the connection, before the thread starts, so that even an immediate reply finds
    // the dialog ready for it.
    form->ExpectedThread = thread;
    QObject::connect(thread, &THttpGetThread::WorkDone, form, &TfmAIProgress::WorkDone,
                     Qt::QueuedConnection);
    thread->start();
    form->exec();
    THttpRequestResult result;
    if (thread->Done()) {
        // The work is done but the thread may still be winding down. Events are pumped in steps of
        // about 10 ms, for at most 15 seconds, and the result is read only once the thread has
        // finished.
        QDeadlineTimer deadline(15000);
        while (!thread->isFinished() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            thread->wait(10);
        }
        if (thread->isFinished())
            result = thread->OwnResult();
    } else {
        // Makes mayQueue reject tool results of this round that arrive later.
        if (MarkRoundCancelled)
            roundCancelled = true;
        thread->CancelRequest();
    }
    // The dialog outlives this call, so a late signal from this thread must not reach it during
    // the next request.
    QObject::disconnect(thread, nullptr, form, nullptr);
    form->ExpectedThread = nullptr;
    // Deleting a QThread that still runs aborts the program, so an unfinished one is left to
    // delete itself when it ends.
    if (thread->isFinished())
        delete thread;
    else
        thread->SetFreeOnTerminate(true);
    return result;
}

bool AIHasFocus()
{
    TAIChatPanel *panel = AIChatPanel();
    if (panel && panel->HasFocus())
        return true;
    return promptWindowFocus && promptWindowFocus();
}

} // namespace ai
