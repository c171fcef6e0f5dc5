#pragma once

// What the search_content and glob workers share: a stop flag other threads
// set, a time-out measured from the start of the work, and one completion
// run on the main thread when the work has ended, stopped or not.

#include <QThread>

#include <atomic>
#include <functional>

namespace agents {

class TToolWorker : public QThread {
    Q_OBJECT
public:
    explicit TToolWorker(int TimeoutMs, QObject *Parent = nullptr);
    // The registry waits for the thread before it frees a worker.
    ~TToolWorker() override;

    void RequestStop() { FStopRequested = true; }
    bool StopRequested() const { return FStopRequested; }

    // Runs on the main thread once the work has ended.
    std::function<void(TToolWorker *)> OnCompleted;

protected:
    void StartClock();
    // True once the time-out has passed (and from then on).
    bool CheckTimeout();
    bool TimedOut() const { return FTimedOut; }
    // Stopped by a request, not by the time-out.
    bool StoppedByRequest() const { return FStopRequested && !FTimedOut; }
    // Called at the end of run().
    void QueueCompletion();

private:
    std::atomic<bool> FStopRequested{false};
    std::atomic<bool> FTimedOut{false};
    int FTimeoutMs = 0;
    qint64 FStartMs = 0;
};

} // namespace agents
