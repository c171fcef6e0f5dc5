#pragma once

// The registry of running search_content and glob workers: the chat stops
// one of them or all, asks whether any still runs (the AI is busy while one
// does), and learns once that a tool call was stopped by the user.
//
// Register, unregister and the completion run on the main thread; the stop
// operations may be called from any thread.

#include <QString>

#include <functional>

namespace agents {

class TThreadedSearcher;
class TThreadedGlobber;

void RegisterSearcher(TThreadedSearcher *Searcher, const QString &ToolCallId);
// Removes the searcher, waits for its thread to end and frees it.
void UnregisterSearcher(TThreadedSearcher *Searcher);
void RegisterGlobber(TThreadedGlobber *Globber, const QString &ToolCallId);
void UnregisterGlobber(TThreadedGlobber *Globber);
bool IsSearcherRegistered(const TThreadedSearcher *Searcher);
bool IsGlobberRegistered(const TThreadedGlobber *Globber);

void MarkToolStopped(const QString &ToolCallId);
// True when a worker ran under the id; it is asked to stop.
bool StopContentSearch(const QString &ToolCallId);
bool StopGlob(const QString &ToolCallId);
void StopAllToolSearches();
// True once for an id that was stopped.
bool TakeToolStoppedFlag(const QString &ToolCallId);
bool AnyToolSearchRunning();

// Program end: stops every worker, waits for each and frees it.
void ShutdownToolWorkers();

// The milliseconds the workers' time-outs are measured in; read on the
// worker threads. Replaced by tests; empty: the system clock.
qint64 ToolWorkerClock();
void SetToolWorkerClock(std::function<qint64()> Clock);

} // namespace agents
