/*
 * Gives worker threads a common way to be cancelled, to finish and to reach the main thread. A
 * worker attaches its poster, does its work, calls finishWork() and then detaches, in that order.
 * Cancels set a shared flag and queue an abort to the worker's own event loop. The request lock
 * guards the set of live threads, the done flag and the attached poster, and StopAll() uses that
 * set to end and await the threads.
 */
#include "ai/service/servicethread.h"

#include "ai/service/servicehttp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QSet>

namespace ai {

namespace {

QSet<TServiceThread *> &liveThreads()
{
    static QSet<TServiceThread *> set;
    return set;
}

std::atomic<bool> stopping{false};

} // namespace

// The mutex is not recursive: code that holds it must not call a function that takes it, such as
// Done() or CancelRequest().
QMutex &RequestLock()
{
    static QMutex lock;
    return lock;
}

TServiceThread::TServiceThread(QObject *Parent)
    : QThread(Parent), FCancelled(std::make_shared<std::atomic<bool>>(false))
{
    // Threads are listed from construction, not from the start; waiting for one that was not
    // started returns at once.
    QMutexLocker lock(&RequestLock());
    liveThreads().insert(this);
}

TServiceThread::~TServiceThread()
{
    {
        QMutexLocker lock(&RequestLock());
        liveThreads().remove(this);
    }
    wait();
}

void TServiceThread::SetFreeOnTerminate(bool Free)
{
    FFreeOnTerminate = Free;
    if (!Free || FFreeConnected)
        return;
    // Keeps repeated calls from connecting deleteLater twice.
    FFreeConnected = true;
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    // It may have ended before the connection existed.
    if (isFinished())
        deleteLater();
}

void TServiceThread::CancelRequest()
{
    QMutexLocker lock(&RequestLock());
    if (FDone)
        return;
    *FCancelled = true;
    breakWork(false);
}

void TServiceThread::breakWork(bool Force)
{
    // Under the request lock: the context lives as long as it is attached.
    if (FContext && FPoster)
        QMetaObject::invokeMethod(
            FContext, [Poster = FPoster, Force] { Poster->Abort(Force); }, Qt::QueuedConnection);
}

bool TServiceThread::Done() const
{
    QMutexLocker lock(&RequestLock());
    return FDone;
}

void TServiceThread::attach(TServicePoster *Poster)
{
    QMutexLocker lock(&RequestLock());
    if (Poster) {
        FPoster = Poster;
        // Created on the worker, so calls queued to it run there, where the reply and the loops
        // live.
        FContext = new QObject;
    } else {
        // Deleting the context also drops the aborts still queued to it, so none can reach a
        // poster that is gone.
        delete FContext;
        FContext = nullptr;
        FPoster = nullptr;
    }
}

void TServiceThread::finishWork(const std::function<void(bool Cancelled)> &Finish)
{
    QMutexLocker lock(&RequestLock());
    // Finish runs with the lock held, so it must not take the lock itself.
    Finish(*FCancelled);
    FDone = true;
}

void TServiceThread::waitCancellable(int Ms)
{
    if (*FCancelled || !FPoster)
        return;
    FPoster->Wait(Ms);
}

void TServiceThread::runOnMainAndWait(const std::function<void()> &Fn)
{
    if (*FCancelled)
        return;
    // Semaphore and cancel flag are shared with the lambda because a cancel lets this function
    // return first, and the thread may be gone when the lambda runs.
    auto done = std::make_shared<QSemaphore>(0);
    QMetaObject::invokeMethod(
        qApp,
        [Fn, done, cancelled = FCancelled] {
            // A hand-over left in the queue after a cancel skips Fn.
            if (!*cancelled)
                Fn();
            done->release();
        },
        Qt::QueuedConnection);
    // The main thread may itself be waiting for this thread (a cancel at
    // exit): then stop waiting for the hand-over.
    while (!done->tryAcquire(1, 20))
        if (*FCancelled)
            return;
}

void TServiceThread::queueToMain(std::function<void()> Fn)
{
    QMetaObject::invokeMethod(qApp, std::move(Fn), Qt::QueuedConnection);
}

THttpRequestResult TServiceThread::resultOf(const TPostOutcome &Out)
{
    if (Out.Status == 0)
        return {0, Out.Error};
    return {Out.Status, QString::fromUtf8(Out.Body)};
}

std::optional<TPostOutcome> TServiceThread::firstPost(TServicePoster &Poster,
                                                      const QString &Problem, const QString &Url,
                                                      const QByteArray &Json,
                                                      const TPostLimits &Limits,
                                                      THttpRequestResult &Result)
{
    // An empty return has two meanings: with a problem, Result holds its text; after a cancel,
    // Result is left as it was.
    if (!Problem.isEmpty()) {
        Result = {0, Problem};
        return std::nullopt;
    }
    if (*FCancelled)
        return std::nullopt;
    return Poster.Post(Url, Json, Limits, true);
}

bool TServiceThread::Stopping()
{
    return stopping;
}

bool TServiceThread::StopAll(int WaitMs)
{
    // Set before the cancels go out, so that sendQueueCancel() posts from its own thread instead
    // of starting a new one.
    stopping = true;
    QList<TServiceThread *> running;
    {
        QMutexLocker lock(&RequestLock());
        for (TServiceThread *t : std::as_const(liveThreads())) {
            if (!t->FDone) {
                *t->FCancelled = true;
                t->breakWork(true);
            }
            // Finished threads are awaited too, as run() may still be on its way out. The waiting
            // happens after the lock is released, since finishWork() needs it.
            running << t;
        }
    }
    // Nothing here runs the event loop, so no thread object is deleted
    // while it is waited for.
    const QDeadlineTimer deadline(WaitMs);
    // One deadline covers the whole list: of 3000 ms, a first thread that takes 2000 leaves 1000
    // for the rest. wait() stands before the && so that it is called even after an earlier thread
    // failed to end.
    bool all = true;
    for (TServiceThread *t : std::as_const(running))
        all = t->wait(deadline) && all;
    stopping = false;
    return all;
}

int TServiceThread::RunningCount()
{
    QMutexLocker lock(&RequestLock());
    int n = 0;
    // Counts by isRunning(), so a thread that is done but has not yet left run() is included.
    for (TServiceThread *t : std::as_const(liveThreads()))
        n += t->isRunning() ? 1 : 0;
    return n;
}

} // namespace ai
