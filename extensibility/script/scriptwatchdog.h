#pragma once

// The watch over script calls. Plug-in scripts run on the main thread, so a
// script that loops would freeze the program for good. Every call into a
// script engine is timed from a thread of its own; a call that runs past the
// time limit has its engine interrupted, which throws out of the script. Only
// the innermost call runs against the clock: while a script waits for a
// nested call (a signal it caused reaching another plug-in) or for the user
// (a message box it asked for), its own time stands still.
//
// The same watch bounds what a call takes of memory: the engine offers no heap
// limit of its own, so the process's resident memory is sampled while a call
// runs, and the large blocks the script thread asks for are looked at as they
// are asked for (scriptwatchdog.cpp); a call that would grow past the memory
// limit is interrupted like one that ran out of time.

#include <QtGlobal>

#include <chrono>
#include <functional>

class QJSEngine;

// The sanitizers bring allocators of their own, which the allocation watch
// must not stand in front of: under them sampling alone bounds the scripts.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVANE_SCRIPT_ALLOCATIONS_UNWATCHED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
#define CORVANE_SCRIPT_ALLOCATIONS_UNWATCHED 1
#endif
#endif

namespace extensibility {

// The time one call may run (the main program of an entry script counts as
// one call); 10 seconds unless set otherwise.
void SetScriptTimeLimit(std::chrono::milliseconds Limit);
std::chrono::milliseconds ScriptTimeLimit();

// The memory one call may add (512 MB unless set otherwise). Script code
// also reads it to refuse single requests larger than that (scriptengine.cpp).
void SetScriptMemoryLimit(qint64 Bytes);
qint64 ScriptMemoryLimit();

// Why a call was interrupted: a limit, or the user breaking it off.
enum class TScriptStop { None, Time, Memory, Break };

// Asked now and then while a call runs, on the watch's own thread: true while
// the user holds the keys that break off a script (Ctrl+Pause). A press
// breaks off one call; the keys must be let go before they break another.
// Empty: nothing breaks a call off.
void SetScriptBreakQuery(std::function<bool()> Query);

// Times a call into Engine for its lifetime; nests.
class TScriptCallGuard {
public:
    explicit TScriptCallGuard(QJSEngine *Engine);
    ~TScriptCallGuard();
    TScriptCallGuard(const TScriptCallGuard &) = delete;
    TScriptCallGuard &operator=(const TScriptCallGuard &) = delete;
    // A limit was reached and the engine interrupted.
    bool TimedOut() const { return Stop() != TScriptStop::None; }
    TScriptStop Stop() const;

private:
    unsigned long long FId;
};

// Stops the clock of the running call while the user is asked something.
class TScriptWaitGuard {
public:
    TScriptWaitGuard();
    ~TScriptWaitGuard();
    TScriptWaitGuard(const TScriptWaitGuard &) = delete;
    TScriptWaitGuard &operator=(const TScriptWaitGuard &) = delete;

private:
    TScriptCallGuard FGuard;
};

} // namespace extensibility
