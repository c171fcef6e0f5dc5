#include "platform/PaintOnGuiThread.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <dlfcn.h>

namespace {

std::atomic<const QThread *> guiThread{nullptr};

} // namespace

namespace platform {

void keepPaintingOnGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    guiThread.store(app ? app->thread() : QThread::currentThread(), std::memory_order_relaxed);
}

} // namespace platform

// Qt asks the global pool whether the calling thread is one of its own before
// it splits raster work over the pool: the GUI thread answers yes, so its work
// stays on it. This definition in the program takes the place of Qt's for
// every caller; any other question goes on to Qt's own.
bool QThreadPool::contains(const QThread *thread) const
{
    if (thread && thread == guiThread.load(std::memory_order_relaxed) &&
        this == QThreadPool::globalInstance())
        return true;
    using TContains = bool (*)(const QThreadPool *, const QThread *);
    static const auto qtContains = reinterpret_cast<TContains>(
        ::dlsym(RTLD_NEXT, "_ZNK11QThreadPool8containsEPK7QThread"));
    // Without Qt's own answer, yes: a pool thread told no would split its work over the
    // pool it runs in and could wait for itself.
    return qtContains ? qtContains(this, thread) : true;
}
