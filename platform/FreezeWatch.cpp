/*
 * A worker thread queues a tiny closure on the Qt application object about once a second; the main
 * thread's event loop runs it and stamps lastBeat. The worker then measures how old the stamp is
 * and reports a silence longer than the limit. The mutex guards the stop flag, the reporter and
 * the thread handle, while the limit and the stamp are atomics used from both sides.
 */
#include "platform/FreezeWatch.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

using Clock = std::chrono::steady_clock;

struct FreezeWatch::Private {
    std::mutex lock;
    std::condition_variable wake;
    std::thread worker;
    bool stopping = false;
    std::atomic<int> limit{90};
    // Seconds since the clock's epoch of the main thread's last sign of
    // life; 0 until the message loop has answered once.
    std::atomic<long long> lastBeat{0};
    std::function<void(int)> reporter;

    void run()
    {
        bool reported = false;
        std::unique_lock<std::mutex> guard(lock);
        while (!stopping) {
            // Waiting releases the lock, so the setters and stop() get in between passes; an early
            // wake-up only costs an extra pass.
            wake.wait_for(guard, std::chrono::seconds(1));
            if (stopping)
                break;
            if (QCoreApplication *app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    app,
                    [this] {
                        lastBeat = std::chrono::duration_cast<std::chrono::seconds>(
                                       Clock::now().time_since_epoch())
                                       .count();
                    },
                    Qt::QueuedConnection);
            }
            const long long beat = lastBeat;
            // Until the event loop has answered once, a long start-up does not count as a freeze.
            if (beat == 0)
                continue;
            const long long now =
                std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch())
                    .count();
            const int silent = int(now - beat);
            // With the limit at 90, 90 seconds of silence pass and 91 are reported.
            if (silent > limit && !reported) {
                reported = true;
                // The reporter is copied and runs without the lock, so it may call setReporter(),
                // but not stop(), which would join its own thread.
                auto report = reporter;
                guard.unlock();
                if (report)
                    report(silent);
                else
                    qCritical("The main thread has not responded for %d seconds.", silent);
                guard.lock();
            } else if (silent <= 1) {
                // A fresh stamp ends the freeze and lets the next one be reported.
                reported = false;
            }
        }
    }
};

FreezeWatch::FreezeWatch() : d(new Private) {}

FreezeWatch::~FreezeWatch()
{
    stop();
    delete d;
}

FreezeWatch &FreezeWatch::instance()
{
    static FreezeWatch watch;
    return watch;
}

void FreezeWatch::setLimitSeconds(int seconds)
{
    d->limit = seconds;
}

int FreezeWatch::limitSeconds() const
{
    return d->limit;
}

void FreezeWatch::start()
{
    std::lock_guard<std::mutex> guard(d->lock);
    if (d->worker.joinable())
        return;
    d->stopping = false;
    // A stamp left from an earlier run would look like a long silence.
    d->lastBeat = 0;
    d->worker = std::thread([this] { d->run(); });
}

void FreezeWatch::stop()
{
    {
        std::lock_guard<std::mutex> guard(d->lock);
        if (!d->worker.joinable())
            return;
        d->stopping = true;
    }
    d->wake.notify_all();
    // Joined after the lock is released, because the worker must retake it to see the flag.
    d->worker.join();
}

bool FreezeWatch::running() const
{
    std::lock_guard<std::mutex> guard(d->lock);
    return d->worker.joinable();
}

void FreezeWatch::setReporter(std::function<void(int)> reporter)
{
    std::lock_guard<std::mutex> guard(d->lock);
    d->reporter = std::move(reporter);
}

} // namespace platform
