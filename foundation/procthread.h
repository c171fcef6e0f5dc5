#pragma once

// Runs a procedure on a short-lived thread of its own and waits for it with
// a time limit, for work that may hang (deleting a file on a stalled
// network share) but need not be waited for beyond a bound.

#include <functional>

namespace foundation {

// True when the procedure finished within TimeOutMs; false when the wait
// timed out (the thread then finishes on its own and frees itself).
bool CallProcedureInThread(std::function<void()> Procedure, int TimeOutMs);

// Runs Work on a thread of its own while the calling (main) thread goes on
// serving its events (paints, timers, the window manager's pings, work posted
// by other threads), and returns once Work is done; an exception Work throws
// is thrown here. Keys, clicks and close requests wait until then, so nothing
// the user does acts on a half-made state. Called off the main thread (or
// without an application), Work simply runs in place.
void RunServingEvents(const std::function<void()> &Work);

} // namespace foundation
