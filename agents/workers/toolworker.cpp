#include "agents/workers/toolworker.h"

#include "agents/workers/toolworkers.h"
#include "foundation/threadhandoff.h"

namespace agents {

TToolWorker::TToolWorker(int TimeoutMs, QObject *Parent) : QThread(Parent), FTimeoutMs(TimeoutMs) {}

TToolWorker::~TToolWorker()
{
    FStopRequested = true;
    wait();
}

void TToolWorker::StartClock()
{
    FStartMs = ToolWorkerClock();
}

bool TToolWorker::CheckTimeout()
{
    if (FTimeoutMs > 0 && !FTimedOut && ToolWorkerClock() - FStartMs >= FTimeoutMs)
        FTimedOut = true;
    return FTimedOut;
}

void TToolWorker::QueueCompletion()
{
    // Queued on this object, which lives on the main thread: a worker freed
    // before the call runs takes the call with it.
    foundation::HandOver(this);
    QMetaObject::invokeMethod(
        this,
        [this] {
            foundation::TakeOver(this);
            // A copy: the handler frees this worker.
            const auto done = OnCompleted;
            if (done)
                done(this);
        },
        Qt::QueuedConnection);
}

} // namespace agents
