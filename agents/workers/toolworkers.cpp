/*
 * Keeps each running worker in a list and, when it has a tool call id, in a map from that id, with
 * one such pair for searches and one for globs. A stop sets the worker's flag and records the id
 * as stopped; the thread ends by itself later. Unregistering takes the worker out of list and map
 * under the lock and then waits for it and frees it without the lock. A recorded stop can outlive
 * its worker: it stays until TakeToolStoppedFlag takes it or ShutdownToolWorkers clears the set.
 */
#include "agents/workers/toolworkers.h"

#include "agents/workers/ThreadedGlob.h"
#include "agents/workers/ThreadedSearch.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>

namespace agents {

namespace {

// Two locks, one per kind of worker; no operation holds both. The stopped
// set is guarded by the searchers' lock, for glob ids too.
struct TRegistry {
    QMutex SearchLock;
    QList<TThreadedSearcher *> Searchers;
    QHash<QString, TThreadedSearcher *> SearcherIds;
    QSet<QString> Stopped;

    QMutex GlobLock;
    QList<TThreadedGlobber *> Globbers;
    QHash<QString, TThreadedGlobber *> GlobberIds;
};

TRegistry &Registry()
{
    static TRegistry R;
    return R;
}

template <typename T> void RemoveFirstMapping(QHash<QString, T *> &Ids, T *Worker)
{
    // Searched by value, because the caller has the worker and not its id. A worker registered
    // without an id has no entry, and the map stays as it is.
    for (auto it = Ids.begin(); it != Ids.end(); ++it)
        if (it.value() == Worker) {
            Ids.erase(it);
            return;
        }
}

std::function<qint64()> &ClockSlot()
{
    static std::function<qint64()> Clock;
    return Clock;
}

} // namespace

// CheckTimeout uses differences of two readings: with a start at 1000 and a limit of 500, the
// first reading of 1500 or more is a time-out.
qint64 ToolWorkerClock()
{
    const auto &clock = ClockSlot();
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

void SetToolWorkerClock(std::function<qint64()> Clock)
{
    ClockSlot() = std::move(Clock);
}

void RegisterSearcher(TThreadedSearcher *Searcher, const QString &ToolCallId)
{
    TRegistry &r = Registry();
    QMutexLocker lock(&r.SearchLock);
    r.Searchers << Searcher;
    // A worker without an id is still in the list, so StopAllToolSearches and AnyToolSearchRunning
    // see it, but StopContentSearch cannot find it. An id registered twice leads to the later
    // worker.
    if (!ToolCallId.isEmpty())
        r.SearcherIds.insert(ToolCallId, Searcher);
}

void UnregisterSearcher(TThreadedSearcher *Searcher)
{
    TRegistry &r = Registry();
    {
        QMutexLocker lock(&r.SearchLock);
        // Being in the list decides who frees the worker: a second call, or one after
        // ShutdownToolWorkers took the list, returns here without touching the pointer.
        if (!r.Searchers.removeOne(Searcher))
            return;
        RemoveFirstMapping(r.SearcherIds, Searcher);
    }
    // The lock is released by now, since wait() lasts until the thread notices the flag, and stops
    // of other workers must get through meanwhile.
    Searcher->RequestStop();
    Searcher->wait();
    delete Searcher;
}

bool IsSearcherRegistered(const TThreadedSearcher *Searcher)
{
    TRegistry &r = Registry();
    QMutexLocker lock(&r.SearchLock);
    // The pointer is compared and not followed, so a worker already freed may be asked about.
    return r.Searchers.contains(const_cast<TThreadedSearcher *>(Searcher));
}

void RegisterGlobber(TThreadedGlobber *Globber, const QString &ToolCallId)
{
    TRegistry &r = Registry();
    QMutexLocker lock(&r.GlobLock);
    r.Globbers << Globber;
    if (!ToolCallId.isEmpty())
        r.GlobberIds.insert(ToolCallId, Globber);
}

void UnregisterGlobber(TThreadedGlobber *Globber)
{
    TRegistry &r = Registry();
    {
        QMutexLocker lock(&r.GlobLock);
        if (!r.Globbers.removeOne(Globber))
            return;
        RemoveFirstMapping(r.GlobberIds, Globber);
    }
    Globber->RequestStop();
    Globber->wait();
    delete Globber;
}

bool IsGlobberRegistered(const TThreadedGlobber *Globber)
{
    TRegistry &r = Registry();
    QMutexLocker lock(&r.GlobLock);
    return r.Globbers.contains(const_cast<TThreadedGlobber *>(Globber));
}

void MarkToolStopped(const QString &ToolCallId)
{
    TRegistry &r = Registry();
    QMutexLocker lock(&r.SearchLock);
    r.Stopped.insert(ToolCallId);
}

bool StopContentSearch(const QString &ToolCallId)
{
    TRegistry &r = Registry();
    QMutexLocker lock(&r.SearchLock);
    TThreadedSearcher *s = r.SearcherIds.value(ToolCallId);
    if (!s)
        return false;
    // Done under the same lock as the lookup, so UnregisterSearcher cannot take out and free the
    // worker before RequestStop has run.
    r.Stopped.insert(ToolCallId);
    s->RequestStop();
    return true;
}

bool StopGlob(const QString &ToolCallId)
{
    TRegistry &r = Registry();
    TThreadedGlobber *g = nullptr;
    {
        QMutexLocker lock(&r.GlobLock);
        g = r.GlobberIds.value(ToolCallId);
        if (g)
            g->RequestStop();
    }
    if (!g)
        return false;
    // The mark needs the searchers' lock, so it is set after GlobLock has been released; holding
    // both could deadlock with a thread that takes them the other way round.
    MarkToolStopped(ToolCallId);
    return true;
}

void StopAllToolSearches()
{
    TRegistry &r = Registry();
    {
        QMutexLocker lock(&r.SearchLock);
        // The marks come from the id map and the stop requests from the list: a worker without an
        // id is stopped too but leaves no mark.
        for (auto it = r.SearcherIds.cbegin(); it != r.SearcherIds.cend(); ++it)
            r.Stopped.insert(it.key());
        for (TThreadedSearcher *s : r.Searchers)
            s->RequestStop();
    }
    QStringList ids;
    {
        QMutexLocker lock(&r.GlobLock);
        ids = r.GlobberIds.keys();
        for (TThreadedGlobber *g : r.Globbers)
            g->RequestStop();
    }
    for (const QString &id : ids)
        MarkToolStopped(id);
}

bool TakeToolStoppedFlag(const QString &ToolCallId)
{
    TRegistry &r = Registry();
    QMutexLocker lock(&r.SearchLock);
    // Reading and clearing are one step under the lock, so of two callers asking about the same
    // stop just one gets true.
    return r.Stopped.remove(ToolCallId);
}

bool AnyToolSearchRunning()
{
    TRegistry &r = Registry();
    {
        QMutexLocker lock(&r.SearchLock);
        if (!r.Searchers.isEmpty())
            return true;
    }
    QMutexLocker lock(&r.GlobLock);
    return !r.Globbers.isEmpty();
}

void ShutdownToolWorkers()
{
    // Every worker is asked to stop before the first wait, so the threads wind down side by side
    // and not one after another.
    StopAllToolSearches();
    TRegistry &r = Registry();
    QList<TThreadedSearcher *> searchers;
    {
        QMutexLocker lock(&r.SearchLock);
        searchers.swap(r.Searchers);
        r.SearcherIds.clear();
        // Drops the marks StopAllToolSearches has just set as well, those of the glob ids
        // included.
        r.Stopped.clear();
    }
    for (TThreadedSearcher *s : searchers) {
        s->wait();
        delete s;
    }
    QList<TThreadedGlobber *> globbers;
    {
        QMutexLocker lock(&r.GlobLock);
        globbers.swap(r.Globbers);
        r.GlobberIds.clear();
    }
    for (TThreadedGlobber *g : globbers) {
        g->wait();
        delete g;
    }
}

} // namespace agents
