#pragma once

// The watch over script calls. Plug-in scripts run on the main thread, so a
// script that loops would freeze the program for good. Every call into a
// script engine is timed from a thread of its own; a call that runs past the
// time limit has its engine interrupted, which throws out of the script. Only
// the innermost call runs against the clock: while a script waits for a
// nested call (a signal it caused reaching another plug-in) or for the user
// (a message box it asked for), its own time stands still.

#include <chrono>

class QJSEngine;

namespace extensibility {

// The time one call may run (the main program of an entry script counts as
// one call); 10 seconds unless set otherwise.
void SetScriptTimeLimit(std::chrono::milliseconds Limit);
std::chrono::milliseconds ScriptTimeLimit();

// Times a call into Engine for its lifetime; nests.
class TScriptCallGuard {
public:
    explicit TScriptCallGuard(QJSEngine *Engine);
    ~TScriptCallGuard();
    TScriptCallGuard(const TScriptCallGuard &) = delete;
    TScriptCallGuard &operator=(const TScriptCallGuard &) = delete;
    // The limit was reached and the engine interrupted.
    bool TimedOut() const;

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
