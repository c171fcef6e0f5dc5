#pragma once

// Runs a procedure on a short-lived thread of its own and waits for it with
// a time limit, for work that may hang (deleting a file on a stalled
// network share) but need not be waited for beyond a bound.

#include <functional>

namespace foundation {

// True when the procedure finished within TimeOutMs; false when the wait
// timed out (the thread then finishes on its own and frees itself).
bool CallProcedureInThread(std::function<void()> Procedure, int TimeOutMs);

} // namespace foundation
