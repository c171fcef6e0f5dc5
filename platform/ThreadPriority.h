#pragma once

namespace platform {

// Lowers the scheduling priority of the calling thread only (its nice value
// goes up by Steps, at most to the lowest priority), so long background work
// such as indexing yields to the user's programs without stopping. False
// when the system refused; the thread then simply runs at its old priority.
bool lowerCurrentThreadPriority(int Steps = 10);

} // namespace platform
