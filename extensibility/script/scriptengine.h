#pragma once

// One plug-in's script engine: a JavaScript engine of its own, in which the
// entry script runs once as the main program and whose functions the program
// later calls by name with an array of values. Whatever the script does (throw,
// loop, recurse), the call returns: exceptions come back as errors with the
// line they were raised on, a call that runs past the time limit is
// interrupted (see scriptwatchdog.h), as is one that takes too much memory, and calls nested too
// deeply through the program (a handler that causes its own signal again) are refused.

#include "extensibility/script/scriptwatchdog.h"

#include <QJSValue>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

class QJSEngine;
class QObject;

namespace extensibility {

enum class TScriptStatus {
    Ok,
    NoFunction,  // the script defines no function of that name: nothing ran
    Error,       // an exception left the script
    TimedOut,    // interrupted at the time limit; the engine runs nothing more
    OutOfMemory, // interrupted at the memory limit; the engine runs nothing more
    Refused,     // not run: the engine is stopped, or calls nest too deeply
};

struct TScriptError {
    QString Message;
    int Line = 0;         // 1-based line in the entry script, 0 when unknown
                          // (a stop: the line of the loop or function it was in)
    int Column = 0;       // 1-based, for a text that did not compile; 0 when unknown
    bool Compile = false; // the text did not compile
};

// Calls into scripts nested through the program deeper than this are refused;
// it keeps a signal that re-causes itself from exhausting the stack.
inline constexpr int kMaxScriptNesting = 40;

class TScriptEngine {
public:
    TScriptEngine();
    ~TScriptEngine();
    TScriptEngine(const TScriptEngine &) = delete;
    TScriptEngine &operator=(const TScriptEngine &) = delete;

    QJSEngine &JS() { return *FEngine; }

    // Compiles Source and runs it as the main program. FileName is what
    // error reports and stack traces name.
    TScriptStatus Run(const QString &Source, const QString &FileName, TScriptError &Error);

    // Scripts of a syntax that ignores letter case: the program's calls by
    // name ("onopen" for a routine written OnOpen) find their functions too.
    void SetCaseInsensitiveNames(bool Value) { FCaseInsensitive = Value; }
    // Scripts written in JavaScript itself: their calls of the host's
    // routines with var parameters are made to write into the variables
    // they name (refparams.h), as the other syntaxes' translations do.
    void SetRewriteHostVarArguments(bool Value) { FRewriteHostVars = Value; }
    bool HasFunction(const QString &Name) const;
    // Calls the global function Name with Args. Values the function assigned
    // to its parameters come back in Args (see refparams.h); its return value
    // goes to Result (invalid for none).
    TScriptStatus Call(const QString &Name, QVariantList &Args, QVariant &Result,
                       TScriptError &Error);
    // The same for a function value.
    TScriptStatus CallValue(const QJSValue &Function, QVariantList &Args, QVariant &Result,
                            TScriptError &Error);

    // The engine was interrupted at a limit: it runs nothing more. (A call
    // the user broke off with Ctrl+Pause stops only that call.)
    bool Stopped() const { return FStopped; }
    // The line the script ran last, as far as known: the line of the last
    // error, "0" before any.
    QString LastSourcePos() const { return FLastSourcePos; }
    // The line the script ran last as far as its line notes tell (the
    // function or loop it entered last), whether or not it failed there;
    // "0" before it ran any.
    QString CurrentSourcePos() const;

    // Host values as script values and back; objects cross as the engine's
    // wrappers of them (owned by the program, never by the script).
    QJSValue ToScript(const QVariant &Value);
    static QVariant FromScript(const QJSValue &Value);

    // How many calls into any engine are running now, nested.
    static int Nesting();

private:
    TScriptStatus invoke(QVariantList &Args, QVariant &Result, TScriptError &Error);
    void noteError(const QJSValue &Exception, const QStringList &Stack, TScriptError &Error);
    TScriptStatus noteStop(TScriptStop Why, TScriptError &Error);
    void clearLateBreak();

    QJSValue function(const QString &Name) const;

    std::unique_ptr<QJSEngine> FEngine;
    bool FStopped = false;
    bool FCaseInsensitive = false;
    bool FRewriteHostVars = false;
    QString FLastSourcePos = QStringLiteral("0");
};

// Makes Object safe to hand to scripts: the program keeps ownership, so a
// script's garbage collection never deletes it.
void KeepProgramOwnership(QObject *Object);

} // namespace extensibility
