/*
 * Posts a JSON request from a worker thread, follows the service's queue when the answer is a
 * ticket, and brings the outcome back to the main thread. The constructor gathers address and
 * timings, the partial callbacks are set before the start, and run() then goes from firstPost()
 * through poll(), if there is a ticket, to finishWork(). The request lock guards the tracked
 * pointer, the count of pending callbacks and the writing of the result, so a cancel falls either
 * before that step or after it. When a poll is cancelled, the ticket goes to a short-lived second
 * thread that posts the queue cancel, unless the program is ending.
 */
#include "ai/service/mz_ai.h"

#include "ai/service/servicehttp.h"
#include "foundation/constants.h"

#include <QCoreApplication>

namespace ai {

namespace {

// Guarded by the request lock.
THttpGetThread *tracked = nullptr;
int callbacksPending = 0;

} // namespace

THttpGetThread *TrackedRequest()
{
    QMutexLocker lock(&RequestLock());
    return tracked;
}

bool CallbackPending()
{
    QMutexLocker lock(&RequestLock());
    return callbacksPending > 0;
}

void CancelTrackedRequest()
{
    // CancelRequest takes the lock itself; the tracked thread cannot be
    // freed meanwhile, as threads are freed on this (the main) thread.
    if (THttpGetThread *t = TrackedRequest())
        t->CancelRequest();
}

// FResultRequest points at the caller's record or at TmpResultRequest, so later code writes
// through one pointer in both cases. A caller's record must stay alive until the work is done,
// because the worker writes to it.
THttpGetThread::THttpGetThread(const QString &ApiMethod, const QByteArray &Json,
                               THttpRequestResult *AResultRequest,
                               TAIServerRequestCallback Callback, bool AFreeOnTerminate)
    : FApiMethod(ApiMethod), FJson(Json),
      FResultRequest(AResultRequest ? AResultRequest : &TmpResultRequest),
      FCallback(std::move(Callback)), FTracked(ApiMethod != QLatin1String(kOpRemainingCredits)),
      FTimings(Timings())
{
    *FResultRequest = THttpRequestResult{};
    // The address is read here, on the main thread, once.
    FBase = AIServiceBase();
    // With a problem text set, firstPost() returns {0, text} as the result and posts nothing.
    if (FBase.isEmpty())
        FProblem = AIServiceProblem();
    FUrl = FBase + ApiMethod;
    // A newer request takes the place of an older one, which keeps running. The tests for tracked
    // == this stop the older one from clearing the newer pointer when it ends.
    if (FTracked) {
        QMutexLocker lock(&RequestLock());
        tracked = this;
    }
    SetFreeOnTerminate(AFreeOnTerminate);
}

THttpGetThread::~THttpGetThread()
{
    // Waits before taking the lock, because run() needs that lock in finishWork() and the two
    // would block each other. The base class waits too, but by then the members that run() uses
    // are gone.
    wait();
    QMutexLocker lock(&RequestLock());
    if (tracked == this)
        tracked = nullptr;
}

void THttpGetThread::SetPartialResponseCallback(TAIServerPartialResultCallback Callback)
{
    FPartialResponseCallback = std::move(Callback);
}

void THttpGetThread::SetPartialThoughtCallback(TAIServerPartialResultCallback Callback)
{
    FPartialThoughtCallback = std::move(Callback);
}

void THttpGetThread::SetPollingEnabled(bool Enabled)
{
    FEnablePolling = Enabled;
}

void THttpGetThread::run()
{
    // Built on the worker so that its network objects belong to this thread. It lives on the stack
    // of run(), so attach(nullptr) must come before the return.
    TServicePoster poster;
    attach(&poster);
    THttpRequestResult result;
    if (const std::optional<TPostOutcome> first =
            firstPost(poster, FProblem, FUrl, FJson,
                      {FTimings.PromptReadTimeoutMs, 0, FTimings.MaxAnswerBytes}, result)) {
        FResult = first->Body;
        // After a cancel the ticket is not looked at and the result stays empty.
        if (!*FCancelled) {
            std::optional<QString> ticket;
            if (FEnablePolling && FApiMethod == QLatin1String(kOpPrompt))
                ticket = QueueTicket(first->Status, first->Body);
            result = ticket ? poll(poster, *ticket) : resultOf(*first);
        }
    }

    bool queueCallback = false;
    // The cancel flag is read for the last time under the lock, in the same step that marks the
    // thread done. A cancel before it empties the result; one after it changes nothing.
    finishWork([&](bool Cancelled) {
        if (Cancelled)
            result = THttpRequestResult{};
        *FResultRequest = result;
        if (tracked == this)
            tracked = nullptr;
        // A cancelled request also gets its callback, with an empty result. The count rises in the
        // same locked step that clears tracked, so whoever sees the pointer gone can still see the
        // callback pending.
        if (FCallback) {
            ++callbacksPending;
            queueCallback = true;
        }
    });
    attach(nullptr);
    if (*FCancelled)
        qCDebug(lcAI) << "Cancelled by user, do not give response";
    emit WorkDone(this);
    // The lambda holds copies of the callback and the result, not the thread, which may be deleted
    // before the main loop gets to it.
    if (queueCallback)
        queueToMain([Callback = FCallback, result] {
            {
                // The lock is released before Callback runs, so the callback can start another
                // request, whose constructor takes the same lock.
                QMutexLocker lock(&RequestLock());
                --callbacksPending;
            }
            Callback(result);
        });
}

THttpRequestResult THttpGetThread::poll(TServicePoster &Poster, const QString &Ticket)
{
    FQueueId = Ticket;
    FQueued = true;
    qCDebug(lcAI) << "Starting queue polling for queue_id:" << Ticket;
    const QString statusUrl = FBase + QLatin1String(kOpQueueStatus);
    const QByteArray body = BuildQueueBody(Ticket);
    // Scales a wait and rounds it: 1000 ms at a WaitScale of 0.5 gives 500. A result of 0 makes
    // Wait() return at once.
    const auto scaled = [this](int Ms) { return int(std::lround(Ms * FTimings.WaitScale)); };
    THttpRequestResult result;
    // n counts the polls made, without the failed ones; f counts failures in a row.
    int n = 0, f = 0;
    for (;;) {
        // Cancels noticed further down come back here through continue, so the queue cancel is
        // sent from one place and once.
        if (*FCancelled) {
            qCDebug(lcAI) << "Polling cancelled by user";
            sendQueueCancel();
            result = THttpRequestResult{};
            break;
        }
        waitCancellable(scaled(PollWaitMs(n)));
        if (*FCancelled)
            continue;
        // Not abortable, so a user's cancel takes effect when this post returns; the forced abort
        // of StopAll() ends it early.
        const TPostOutcome p = Poster.Post(
            statusUrl, body, {FTimings.PollReadTimeoutMs, 0, FTimings.MaxAnswerBytes}, false);
        if (*FCancelled) {
            ++n;
            continue;
        }
        if (p.Status < 200 || p.Status > 299) {
            ++f;
            const QString error = p.Status == 0 ? p.Error : p.StatusLine;
            qCDebug(lcAI).noquote() << "Polling error:" << error << "(after" << f << "attempts)";
            // A retry waits twice: the failure wait here, then the normal poll wait at the top of
            // the loop, with n unchanged.
            if (f < kMaxPollFailures) {
                waitCancellable(scaled(PollFailureWaitMs(f)));
                continue;
            }
            result = {0, QStringLiteral("Polling Error: ") + error};
            break;
        }
        // One good answer clears the failures: fail, fail, success, fail leaves f at 1.
        f = 0;
        TQueueStatus s = ParseQueueStatus(p.Body);
        // A 2xx answer that is not an object still counts as a poll, and the loop goes on.
        if (s.IsObject) {
            // A thought is handed over when it differs from the last one, while a non-empty
            // response is handed over on each poll. The worker waits for the main thread each
            // time, so texts arrive in order and before the final result.
            if (s.Thought && *s.Thought != FLastThought) {
                FLastThought = *s.Thought;
                if (FPartialThoughtCallback)
                    runOnMainAndWait([Callback = FPartialThoughtCallback, Text = FLastThought] {
                        Callback(Text);
                    });
            }
            if (s.Response && !s.Response->isEmpty()) {
                FLastPartialResponse = *s.Response;
                if (FPartialResponseCallback)
                    runOnMainAndWait([Callback = FPartialResponseCallback,
                                      Text = FLastPartialResponse] { Callback(Text); });
            }
            if (s.Final()) {
                result = {p.Status, QString::fromLatin1(WriteJson(s.Object))};
                qCDebug(lcAI) << "Polling completed with status:" << s.Status
                              << ", code:" << p.Status;
                break;
            }
            if (s.Cancelled()) {
                // The options are written on the main thread, not from this worker.
                if (s.RemainingCredits)
                    queueToMain([Credits = *s.RemainingCredits] {
                        foundation::Options.Tools.AICreditsLeft = Credits;
                    });
                result = THttpRequestResult{};
                qCDebug(lcAI) << "Polling finished: round cancelled server-side";
                break;
            }
            qCDebug(lcAI) << "Polling in progress, status:" << s.Status << ", poll count:" << n;
        }
        ++n;
        // The 408 is made up here, not received from the service.
        if (n >= kMaxPolls) {
            result = {408, QString::fromLatin1(kPollingTimeoutBody)};
            qCDebug(lcAI) << "Polling exceeded maximum count (" << kMaxPolls << "), giving up";
            break;
        }
    }
    qCDebug(lcAI) << "Queue polling finished for queue_id:" << Ticket << ", total polls:" << n;
    return result;
}

void THttpGetThread::sendQueueCancel()
{
    if (FQueueId.isEmpty())
        return;
    if (TServiceThread::Stopping()) {
        // The program is ending and waits for this thread, not for a new
        // one: tell the service here, briefly.
        TServicePoster poster;
        // This poster is not attached, so no abort reaches it; its one-second limits end it when
        // nothing moves.
        poster.Post(FBase + QLatin1String(kOpQueueCancel), BuildQueueBody(FQueueId),
                    {1000, 1000, 1024 * 1024}, false);
        return;
    }
    auto *cancel = new TQueueCancelThread(FBase, FQueueId, FTimings);
    // Freed on the main thread once it ends: this worker is gone by then.
    cancel->moveToThread(qApp->thread());
    cancel->SetFreeOnTerminate(true);
    cancel->start();
}

// The callbacks are set before start() because the worker reads them without a lock. The thread
// deletes itself after it finishes, so the returned pointer must not be kept beyond that.
THttpGetThread *StartAIRequest(const QString &ApiMethod, const QByteArray &Json,
                               TAIServerRequestCallback Callback,
                               TAIServerPartialResultCallback PartialResponse,
                               TAIServerPartialResultCallback PartialThought)
{
    auto *thread = new THttpGetThread(ApiMethod, Json, nullptr, std::move(Callback), true);
    thread->SetPartialResponseCallback(std::move(PartialResponse));
    thread->SetPartialThoughtCallback(std::move(PartialThought));
    thread->start();
    return thread;
}

// When it returns early, Callback is not called at all.
void RequestRemainingCredits(TAIServerRequestCallback Callback)
{
    const QString token = foundation::Options.Tools.AccountToken;
    if (token.isEmpty() || AIServiceBase().isEmpty())
        return;
    StartRemainingCreditsRequest(BuildCreditsBody(token), std::move(Callback));
}

THttpGetThread *StartRemainingCreditsRequest(const QByteArray &Json,
                                             TAIServerRequestCallback Callback)
{
    auto *thread = new THttpGetThread(QString::fromLatin1(kOpRemainingCredits), Json, nullptr,
                                      std::move(Callback), true);
    thread->start();
    return thread;
}

// ---------------------------------------------------------------------------

TQueueCancelThread::TQueueCancelThread(const QString &Base, const QString &QueueId,
                                       const TAITimings &Timings)
    : FBase(Base), FQueueId(QueueId), FTimings(Timings)
{
}

TQueueCancelThread::~TQueueCancelThread()
{
    // run() reads FBase, FQueueId and FTimings, so it must end before they are destroyed.
    wait();
}

void TQueueCancelThread::run()
{
    TServicePoster poster;
    attach(&poster);
    const TPostOutcome out = poster.Post(
        FBase + QLatin1String(kOpQueueCancel), BuildQueueBody(FQueueId),
        {FTimings.CancelReadTimeoutMs, FTimings.CancelConnectTimeoutMs, 1024 * 1024}, true);
    if (out.Status != 0)
        qCDebug(lcAI) << "queue-cancel sent for queue_id:" << FQueueId;
    else
        qCDebug(lcAI) << "queue-cancel failed (ignored):" << out.Error;
    // There is no result to publish, but the thread must still be marked done so that later
    // cancels leave it alone.
    finishWork([](bool) {});
    attach(nullptr);
}

} // namespace ai
