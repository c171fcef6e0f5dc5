#include "foundation/procthread.h"

#include "foundation/threadhandoff.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>
#include <thread>

namespace foundation {

namespace {

// The event both sides wait on and signal. Each side holds its own
// reference, so whichever finishes last frees it: the waiter may give up
// before the thread is done, and the thread may be done before the waiter
// starts to wait. Qt's lock and wait condition rather than the standard ones: the
// standard wait unlocks inside the C++ library, where the thread sanitizer run does not
// see it, and read the thread's "done" as a race with the waiter.
struct TCallEvent {
    QMutex Lock;
    QWaitCondition Signal;
    bool Done = false;

    void finish()
    {
        QMutexLocker guard(&Lock);
        Done = true;
        Signal.wakeAll();
    }
    // True once done, false when Deadline passes first.
    bool waitUntil(QDeadlineTimer Deadline)
    {
        QMutexLocker guard(&Lock);
        while (!Done) {
            const qint64 left = Deadline.remainingTime();
            if (left <= 0)
                return false;
            WaitUnlocked(Signal, Lock, static_cast<unsigned long>(left));
        }
        return true;
    }
};

} // namespace

bool CallProcedureInThread(std::function<void()> Procedure, int TimeOutMs)
{
    auto event = std::make_shared<TCallEvent>();
    std::thread([event, Procedure = std::move(Procedure)] {
        try {
            if (Procedure)
                Procedure();
        } catch (...) {
            // The caller has no way to hear of it; the event still fires.
        }
        event->finish();
    }).detach();
    return event->waitUntil(QDeadlineTimer(TimeOutMs < 0 ? 0 : TimeOutMs));
}

void RunServingEvents(const std::function<void()> &Work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        Work();
        return;
    }
    TCallEvent event;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            Work();
        } catch (...) {
            failure = std::current_exception();
        }
        event.finish();
    });
    for (;;) {
        // User input stays queued: it is delivered, in order, once the caller has
        // finished what the work was for.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // A short wait: events that come meanwhile are served within a few milliseconds.
        if (event.waitUntil(QDeadlineTimer(4)))
            break;
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace foundation
