#pragma once

// Qt is not built with ThreadSanitizer: the locks inside it (a QMutex waited on in
// QWaitCondition, the queue of a thread pool, the posted events of a queued call) wait
// on futexes the sanitizer does not see, so an order Qt keeps through them reads as no
// order at all. Where our code hands data over through one of them, these tell the
// sanitizer what Qt guarantees. Outside a ThreadSanitizer build they cost nothing.

#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <climits>
#include <type_traits>
#include <utility>

namespace foundation {

// What this thread wrote before is seen by the thread that takes Token over.
inline void HandOver(const void *Token)
{
    QtTsan::futexRelease(const_cast<void *>(Token));
}
inline void TakeOver(const void *Token)
{
    QtTsan::futexAcquire(const_cast<void *>(Token));
}

// QWaitCondition::wait unlocks and locks Lock inside Qt: said here, so that what the
// waker wrote under the lock is ordered before what the waiter reads under it.
inline bool WaitUnlocked(QWaitCondition &Condition, QMutex &Lock, unsigned long Ms = ULONG_MAX)
{
    QBasicMutex *const lock = &Lock;
    QtTsan::mutexPreUnlock(lock, 0);
    QtTsan::mutexPostUnlock(lock, 0);
    const bool woken = Condition.wait(&Lock, Ms);
    QtTsan::mutexPreLock(lock, 0);
    QtTsan::mutexPostLock(lock, 0, 0);
    return woken;
}

// A task run on a pool thread sees everything written before it was started.
template <class F> void StartPooled(QThreadPool &Pool, F &&Task)
{
    struct TRunnable final : QRunnable {
        explicit TRunnable(std::decay_t<F> &&T) : FTask(std::move(T)) {}
        void run() override
        {
            TakeOver(this);
            FTask();
        }
        std::decay_t<F> FTask;
    };
    auto *runnable = new TRunnable(std::decay_t<F>(std::forward<F>(Task)));
    HandOver(runnable);
    Pool.start(runnable);
}

} // namespace foundation
