#pragma once

// The worker threads of the AI assistant's requests share one lock, one
// registry of running threads and one way of being cancelled: a flag set
// under the lock and a queued call that breaks the post or the wait the
// worker is in. Every thread posts through its own TServicePoster.

#include "ai/service/aiprotocol.h"

#include <QMutex>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace ai {

class TServicePoster;
struct TPostOutcome;
struct TPostLimits;

// The request lock: the tracked request, the done flags and (for the
// request front end) the request queue. Held only for short tests and
// copies, never across a network operation or a call into a window.
QMutex &RequestLock();

class TServiceThread : public QThread {
    Q_OBJECT
public:
    explicit TServiceThread(QObject *Parent = nullptr);
    ~TServiceThread() override;

    // The thread deletes itself once it has finished (on the main thread).
    // Set after the start, it takes effect even when the thread ended
    // meanwhile.
    void SetFreeOnTerminate(bool Free);
    bool FreeOnTerminate() const { return FFreeOnTerminate; }

    // Asks the thread to stop; any thread may call it. Nothing happens once
    // the work is done.
    void CancelRequest();
    // True once the work has ended (the result is written).
    bool Done() const;
    bool Cancelled() const { return *FCancelled; }

    // Stops every request thread, breaking posts in flight too, and waits
    // for them at most WaitMs in all; true when none is left running. For
    // the end of the program and for tests.
    static bool StopAll(int WaitMs);
    static int RunningCount();
    // True while StopAll runs: no new threads should be started.
    static bool Stopping();

protected:
    // Called by run() around the work with the worker's poster.
    void attach(TServicePoster *Poster);
    // Marks the work done under the request lock, unless cancelled before:
    // Finish runs under the lock first (to write the result and flags).
    void finishWork(const std::function<void(bool Cancelled)> &Finish);
    // Waits on the worker's event loop; a cancel ends it.
    void waitCancellable(int Ms);
    // Runs Fn on the main thread and waits for it, unless a cancel comes
    // first (Fn then does not run).
    void runOnMainAndWait(const std::function<void()> &Fn);
    // Queues Fn to the main thread without waiting.
    static void queueToMain(std::function<void()> Fn);
    // A post's outcome as a request's result: the status with the body, or
    // 0 with the reason no answer came.
    static THttpRequestResult resultOf(const TPostOutcome &Out);
    // The request's first post. None is made when the address cannot be used
    // (Result becomes 0 with Problem) or a cancel came before the start.
    std::optional<TPostOutcome> firstPost(TServicePoster &Poster, const QString &Problem,
                                          const QString &Url, const QByteArray &Json,
                                          const TPostLimits &Limits, THttpRequestResult &Result);

    std::shared_ptr<std::atomic<bool>> FCancelled;

private:
    void breakWork(bool Force);

    TServicePoster *FPoster = nullptr;
    QObject *FContext = nullptr;
    bool FDone = false;
    bool FFreeOnTerminate = false;
    bool FFreeConnected = false;
};

} // namespace ai
