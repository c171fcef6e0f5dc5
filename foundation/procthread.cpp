#include "foundation/procthread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace foundation {

namespace {

// The event both sides wait on and signal. Each side holds its own
// reference, so whichever finishes last frees it: the waiter may give up
// before the thread is done, and the thread may be done before the waiter
// starts to wait.
struct TCallEvent {
    std::mutex Lock;
    std::condition_variable Signal;
    bool Done = false;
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
        {
            std::lock_guard<std::mutex> guard(event->Lock);
            event->Done = true;
        }
        event->Signal.notify_all();
    }).detach();
    std::unique_lock<std::mutex> guard(event->Lock);
    return event->Signal.wait_for(guard, std::chrono::milliseconds(TimeOutMs < 0 ? 0 : TimeOutMs),
                                  [&] { return event->Done; });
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
        {
            std::lock_guard<std::mutex> guard(event.Lock);
            event.Done = true;
        }
        event.Signal.notify_all();
    });
    for (;;) {
        // User input stays queued: it is delivered, in order, once the caller has
        // finished what the work was for.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::unique_lock<std::mutex> guard(event.Lock);
        // A short wait: events that come meanwhile are served within a few milliseconds.
        if (event.Signal.wait_for(guard, std::chrono::milliseconds(4), [&] { return event.Done; }))
            break;
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace foundation
