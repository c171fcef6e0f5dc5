#pragma once

// The part of the crash reporter that runs where almost nothing may be called: in
// a handler of a fatal signal, in the handler of exceptions nothing caught, and on
// the main thread interrupted by the freeze watch. It writes reports with plain
// system calls into buffers made beforehand, takes stacks and gives their frames
// names and source lines through libbacktrace, which is made for this, and keeps
// the last lines of the log in a fixed ring. CrashReporter.h is the interface the
// program uses.

#include <cstddef>
#include <cstdint>

namespace platform::crashstack {

// Paths and the build line are copied into fixed buffers: a handler cannot build
// strings.
void setFolder(const char *nativePath);
const char *folder();
void setBuild(const char *line);
// A line that goes in front of a report's stack when one of the stack's frames
// lies in a source file whose path holds marker; null clears it.
void setStackNote(const char *marker, const char *line);

// The handlers of fatal signals, of exceptions nothing caught, and of the signal
// that asks the main thread for its stack. Installed from the main thread.
void installHandlers();
void uninstallHandlers();
bool handlersInstalled();

// Keeps one line of the log (cut to the ring's line length).
void recordLogLine(const char *text, std::size_t length);

// The program counters of the calling thread's stack, innermost first, without
// the `skip` innermost frames of the reporter itself.
int captureStack(std::uintptr_t *pcs, int max, int skip);
// The main thread's stack: the main thread is interrupted, takes its own stack and
// goes on. 0 when it did not answer within timeoutMs (or the handlers are not
// installed, or this is the main thread).
int captureMainThreadStack(std::uintptr_t *pcs, int max, int timeoutMs);

// Writes a report: "<kind>" is crash, exception or freeze; details are the lines
// after the build and time (each ending in a line break). Names come out
// demangled when demangle is set (not in a signal handler: demangling allocates).
// The new file's path goes to pathOut. False, with pathOut empty, the error number in
// errorOut (when given) and no file left behind, when the report could not be written
// in full.
bool writeReport(const char *kind, const char *details, const std::uintptr_t *pcs, int count,
                 bool demangle, char *pathOut, std::size_t pathCapacity, int *errorOut = nullptr);

} // namespace platform::crashstack
