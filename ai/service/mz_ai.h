#pragma once

// One request to the AI service on a worker thread of its own. The thread
// posts one JSON body; when the service put an "ai-prompt" request into its
// queue, the thread polls the queue until the answer is final, handing the
// partial answer and the model's thinking to the main thread on the way. A
// cancel from the user stops it at once (and tells the service to drop the
// queued request). The outcome arrives as one THttpRequestResult: through
// the callback on the main thread, through WorkDone to a waiting form, or
// both.

#include "ai/service/aiconfig.h"
#include "ai/service/aiprotocol.h"
#include "ai/service/servicethread.h"

#include <QString>

#include <functional>

namespace ai {

class TServicePoster;

using TAIServerRequestCallback = std::function<void(const THttpRequestResult &Result)>;
using TAIServerPartialResultCallback = std::function<void(const QString &Text)>;

class THttpGetThread : public TServiceThread {
    Q_OBJECT
public:
    // Built unstarted: the caller starts it. AResultRequest, when given, is
    // where the result is written (else the thread's own record). Every
    // operation but "remaining-credits" becomes the tracked request.
    THttpGetThread(const QString &ApiMethod, const QByteArray &Json,
                   THttpRequestResult *AResultRequest, TAIServerRequestCallback Callback,
                   bool AFreeOnTerminate);
    ~THttpGetThread() override;

    // Set before the start.
    void SetPartialResponseCallback(TAIServerPartialResultCallback Callback);
    void SetPartialThoughtCallback(TAIServerPartialResultCallback Callback);
    void SetPollingEnabled(bool Enabled);
    bool EnablePolling() const { return FEnablePolling; }

    // Read once Done.
    QByteArray Result() const { return FResult; }
    QString LastPartialResponse() const { return FLastPartialResponse; }
    THttpRequestResult *ResultRequest() const { return FResultRequest; }
    const THttpRequestResult &OwnResult() const { return TmpResultRequest; }
    // True once the service put the request into its queue (any thread).
    bool Queued() const { return FQueued; }
    QString ApiMethod() const { return FApiMethod; }
    QString Url() const { return FUrl; }

signals:
    // Emitted on the worker as the work ends, after the result is written
    // and before the callback is queued: a waiting form closes on it.
    void WorkDone(ai::THttpGetThread *Thread);

protected:
    void run() override;

private:
    THttpRequestResult poll(TServicePoster &Poster, const QString &Ticket);
    void sendQueueCancel();

    QString FApiMethod;
    QString FBase;
    QString FUrl;
    QString FProblem;
    QByteArray FJson;
    QByteArray FResult;
    THttpRequestResult *FResultRequest;
    THttpRequestResult TmpResultRequest;
    TAIServerRequestCallback FCallback;
    TAIServerPartialResultCallback FPartialResponseCallback;
    TAIServerPartialResultCallback FPartialThoughtCallback;
    bool FEnablePolling = true;
    QString FLastPartialResponse;
    QString FLastThought;
    QString FQueueId;
    std::atomic<bool> FQueued{false};
    bool FTracked;
    TAITimings FTimings;
};

// The tracked request: the one thread that is the current request, or none.
// Read and written under the request lock.
THttpGetThread *TrackedRequest();
// True from the moment a finished thread queued its callback until that
// callback starts (counted, so two finished threads keep it set).
bool CallbackPending();
// Cancels the tracked request, when there is one.
void CancelTrackedRequest();

// A request that frees itself and reports through Callback; partial texts
// go to the two partial callbacks when given. Returns the started thread.
THttpGetThread *StartAIRequest(const QString &ApiMethod, const QByteArray &Json,
                               TAIServerRequestCallback Callback,
                               TAIServerPartialResultCallback PartialResponse = {},
                               TAIServerPartialResultCallback PartialThought = {});

// Asks for the credits left on the account: nothing without a stored
// account token or a configured AI service. The request is never the
// tracked one, so cancelling the current request leaves it alone.
void RequestRemainingCredits(TAIServerRequestCallback Callback);
THttpGetThread *StartRemainingCreditsRequest(const QByteArray &Json,
                                             TAIServerRequestCallback Callback);

// The queue cancel: a short-lived thread that tells the service to drop a
// queued request. Its answer and its errors are ignored.
class TQueueCancelThread : public TServiceThread {
    Q_OBJECT
public:
    TQueueCancelThread(const QString &Base, const QString &QueueId, const TAITimings &Timings);
    ~TQueueCancelThread() override;

protected:
    void run() override;

private:
    QString FBase;
    QString FQueueId;
    TAITimings FTimings;
};

} // namespace ai
