#include "extensibility/script/scriptengine.h"

#include "extensibility/script/hostvarparams.h"
#include "extensibility/script/refparams.h"
#include "extensibility/script/scriptwatchdog.h"

#include <QJSEngine>
#include <QJSValueIterator>
#include <QObject>

#include <algorithm>
#include <climits>
#include <vector>

namespace extensibility {

namespace {

int nesting = 0;

// The call path: the program stages the function and its arguments, then one
// evaluation runs them, so that an exception of any kind (thrown strings too)
// comes back with its stack. __corvane_take hands the frame to the prologue of
// the function called (refparams.h), which leaves its arguments object there.
const char kHelpers[] = R"JS(
var __corvane_pending = null, __corvane_fn, __corvane_args, __corvane_l = 0;
function __corvane_take(c) {
    var p = __corvane_pending;
    if (p !== null && p.f === c) { __corvane_pending = null; return p; }
    return null;
}
function __corvane_invoke() {
    var frame = { f: __corvane_fn, a: null, r: undefined }, args = __corvane_args;
    __corvane_fn = undefined; __corvane_args = undefined;
    __corvane_pending = frame;
    try { frame.r = frame.f.apply(null, args); }
    finally { if (__corvane_pending === frame) __corvane_pending = null; }
    return frame;
}
)JS";

// The memory watch (scriptwatchdog.h) can only stop a script between two
// steps, and a few built-in functions make a result of any size in one step,
// out of a small request: "x".repeat(2 ** 30) takes 2 GB and seconds before
// anything can look. They refuse results larger than the memory limit before
// they start. %1 is the limit in bytes; a character takes two.
const char kSizeGuards[] = R"JS(
(function (limit) {
  function refuse(what) { throw new RangeError(what + ': the result would take more than ' + Math.round(limit / 1048576) + ' MB, more memory than a script may use'); }
  function guard(object, name, bytes) {
    var original = object[name];
    Object.defineProperty(object, name, { writable: true, configurable: true, value: {
      [name]: function () { if (bytes(this, arguments) > limit) refuse(name); return original.apply(this, arguments); } }[name] });
  }
  function count(v) { v = Math.floor(Number(v)); return v > 0 ? v : 0; }
  function text(v) { return v === undefined || v === null ? 0 : String(v).length; }
  guard(String.prototype, 'repeat', function (s, a) { return text(s) * count(a[0]) * 2; });
  guard(String.prototype, 'padStart', function (s, a) { return count(a[0]) * 2; });
  guard(String.prototype, 'padEnd', function (s, a) { return count(a[0]) * 2; });
  guard(Array.prototype, 'join', function (s, a) { return count(s.length) * (a[0] === undefined ? 1 : text(a[0])) * 2; });
  guard(Array.prototype, 'fill', function (s, a) { return count(s.length) * 8; });
  var Buffer = ArrayBuffer;
  ArrayBuffer = function ArrayBuffer(n) { if (count(n) > limit) refuse('ArrayBuffer'); return new.target ? Reflect.construct(Buffer, arguments, new.target) : Buffer(n); };
  ArrayBuffer.prototype = Buffer.prototype;
  Object.setPrototypeOf(ArrayBuffer, Buffer);
  ['Int8Array', 'Uint8Array', 'Uint8ClampedArray', 'Int16Array', 'Uint16Array', 'Int32Array',
   'Uint32Array', 'Float32Array', 'Float64Array'].forEach(function (name) {
    var Typed = this[name];
    if (typeof Typed !== 'function') return;
    var wrapped = function (n) { if (typeof n === 'number' && count(n) * Typed.BYTES_PER_ELEMENT > limit) refuse(name); return Reflect.construct(Typed, arguments, new.target || wrapped); };
    wrapped.prototype = Typed.prototype;
    Object.setPrototypeOf(wrapped, Typed);
    this[name] = wrapped;
  }, this);
})(%1);
)JS";

// "name:line:column:file", the form of the engine's stack entries.
int lineOfStackEntry(const QString &Entry)
{
    const QStringList parts = Entry.split(QLatin1Char(':'));
    return parts.size() >= 2 ? parts.at(1).toInt() : 0;
}

// The line an error belongs to: that of the innermost frame of the script's
// own text (the program's helpers run without a file name). A stack that
// overflowed is noticed as a function is entered, before its first line
// counts: the line is the call that went one level too deep.
int lineOfStack(const QStringList &Stack, bool Overflow)
{
    int skipped = 0;
    for (const QString &entry : Stack) {
        if (entry.section(QLatin1Char(':'), 3).isEmpty())
            continue;
        if (Overflow && skipped++ == 0)
            continue;
        return lineOfStackEntry(entry);
    }
    return Stack.isEmpty() ? 0 : lineOfStackEntry(Stack.first());
}

class TNesting {
public:
    TNesting() { ++nesting; }
    ~TNesting() { --nesting; }
};

} // namespace

void KeepProgramOwnership(QObject *Object)
{
    if (Object)
        QJSEngine::setObjectOwnership(Object, QJSEngine::CppOwnership);
}

TScriptEngine::TScriptEngine() : FEngine(std::make_unique<QJSEngine>())
{
    FEngine->evaluate(QString::fromLatin1(kHelpers));
    FEngine->evaluate(HostVarHelpersScript());
    FEngine->evaluate(QString::fromLatin1(kSizeGuards).arg(ScriptMemoryLimit()));
}

TScriptEngine::~TScriptEngine() = default;

int TScriptEngine::Nesting()
{
    return nesting;
}

QJSValue TScriptEngine::ToScript(const QVariant &Value)
{
    if (!Value.isValid() || Value.isNull())
        return QJSValue(QJSValue::NullValue);
    if (Value.canConvert<QObject *>() && Value.metaType().flags() & QMetaType::PointerToQObject) {
        QObject *object = Value.value<QObject *>();
        if (!object)
            return QJSValue(QJSValue::NullValue);
        KeepProgramOwnership(object);
        return FEngine->newQObject(object);
    }
    return FEngine->toScriptValue(Value);
}

QVariant TScriptEngine::FromScript(const QJSValue &Value)
{
    if (Value.isUndefined() || Value.isNull())
        return QVariant();
    if (Value.isQObject())
        return QVariant::fromValue(Value.toQObject());
    if (Value.isNumber()) {
        // Whole numbers travel as integers, as the callers read them.
        const double d = Value.toNumber();
        if (d == double(qint64(d)) && d >= -9.0e15 && d <= 9.0e15)
            return (d >= INT_MIN && d <= INT_MAX) ? QVariant(int(d)) : QVariant(qint64(d));
        return d;
    }
    return Value.toVariant();
}

void TScriptEngine::noteError(const QJSValue &Exception, const QStringList &Stack,
                              TScriptError &Error)
{
    Error.Message = Exception.toString();
    const bool overflow = Exception.errorType() == QJSValue::RangeError &&
                          Error.Message.contains(QLatin1String("call stack size"));
    Error.Line = Stack.isEmpty() ? Exception.property(QStringLiteral("lineNumber")).toInt()
                                 : lineOfStack(Stack, overflow);
    FLastSourcePos = QString::number(Error.Line);
}

QString TScriptEngine::CurrentSourcePos() const
{
    return QString::number(
        FEngine->globalObject().property(QLatin1String(kLineNoteVariable)).toInt());
}

void TScriptEngine::clearLateBreak()
{
    // A break that came as the previous call was ending found no call to
    // stop: it must not stop this one.
    if (!FStopped && FEngine->isInterrupted())
        FEngine->setInterrupted(false);
}

TScriptStatus TScriptEngine::noteStop(TScriptStop Why, TScriptError &Error)
{
    // The engine says nothing of where it was: the script's last line note does.
    Error.Line = FEngine->globalObject().property(QLatin1String(kLineNoteVariable)).toInt();
    FLastSourcePos = QString::number(Error.Line);
    if (Why == TScriptStop::Break) {
        // The user broke this call off; the plug-in's later calls run.
        FEngine->setInterrupted(false);
        Error.Message = QStringLiteral("the script was stopped with Ctrl+Pause");
        return TScriptStatus::Error;
    }
    FStopped = true;
    if (Why == TScriptStop::Memory) {
        Error.Message = QStringLiteral("the script took more than %1 MB of memory")
                            .arg(ScriptMemoryLimit() >> 20);
        // What it built is out of reach once the call has unwound.
        FEngine->collectGarbage();
        return TScriptStatus::OutOfMemory;
    }
    Error.Message =
        QStringLiteral("the script ran longer than %1 ms").arg(ScriptTimeLimit().count());
    return TScriptStatus::TimedOut;
}

TScriptStatus TScriptEngine::Run(const QString &Source, const QString &FileName,
                                 TScriptError &Error)
{
    Error = {};
    if (FStopped)
        return TScriptStatus::Refused;
    // The text is compiled as a function body first, which runs nothing: a
    // syntax error is then told as such, with its place, and not confused
    // with an error the running program raises. The body starts on a line
    // of its own, so lines and columns are those of the text.
    const auto syntaxError = [&](const QString &Text, TScriptError &Found) {
        QStringList stack;
        const QJSValue r = FEngine->evaluate(
            QStringLiteral("(function(){\n") + Text + QStringLiteral("\n})"), FileName, 0, &stack);
        if (stack.isEmpty() && !r.isError())
            return false;
        Found.Message = r.toString();
        // "name:line:column:file"
        const QStringList place = stack.value(0).split(QLatin1Char(':'));
        Found.Line = place.size() >= 3 ? place.at(1).toInt()
                                       : r.property(QStringLiteral("lineNumber")).toInt();
        Found.Column = place.size() >= 3 ? place.at(2).toInt() : 0;
        // Past the end (a block left open): the text's last line.
        const int lines = int(Text.count(QLatin1Char('\n'))) + 1;
        if (Found.Line > lines) {
            Found.Line = lines;
            Found.Column = 0;
        }
        Found.Line = std::max(Found.Line, 1);
        Found.Compile = true;
        return true;
    };
    TScriptError found;
    if (syntaxError(Source, found)) {
        Error = found;
        FLastSourcePos = QString::number(found.Line);
        return TScriptStatus::Error;
    }
    // Each rewrite is dropped when it misread the text: the script then runs
    // without it (parameters stay plain, or a stop names no line).
    QString text = Source;
    std::vector<QString (*)(const QString &)> rewrites;
    if (FRewriteHostVars)
        rewrites.push_back(AddHostVarArguments);
    rewrites.push_back(AddReferenceParameters);
    rewrites.push_back(AddLineNotes);
    for (const auto rewrite : rewrites) {
        const QString next = rewrite(text);
        if (next != text && !syntaxError(next, found))
            text = next;
    }

    TNesting level;
    clearLateBreak();
    TScriptCallGuard guard(FEngine.get());
    QStringList stack;
    FEngine->globalObject().setProperty(QLatin1String(kLineNoteVariable), 0);
    const QJSValue r = FEngine->evaluate(text, FileName, 1, &stack);
    if (guard.TimedOut())
        return noteStop(guard.Stop(), Error);
    if (!stack.isEmpty() || r.isError()) {
        noteError(r, stack, Error);
        return TScriptStatus::Error;
    }
    return TScriptStatus::Ok;
}

QJSValue TScriptEngine::function(const QString &Name) const
{
    if (Name.isEmpty())
        return QJSValue();
    const QJSValue global = FEngine->globalObject();
    QJSValue fn = global.property(Name);
    if (fn.isCallable() || !FCaseInsensitive)
        return fn;
    QJSValueIterator it(global);
    while (it.hasNext()) {
        it.next();
        if (it.name().compare(Name, Qt::CaseInsensitive) == 0 && it.value().isCallable())
            return it.value();
    }
    return fn;
}

bool TScriptEngine::HasFunction(const QString &Name) const
{
    return function(Name).isCallable();
}

TScriptStatus TScriptEngine::Call(const QString &Name, QVariantList &Args, QVariant &Result,
                                  TScriptError &Error)
{
    Result = QVariant();
    Error = {};
    if (FStopped)
        return TScriptStatus::Refused;
    const QJSValue fn = function(Name);
    if (!fn.isCallable())
        return TScriptStatus::NoFunction;
    return CallValue(fn, Args, Result, Error);
}

TScriptStatus TScriptEngine::CallValue(const QJSValue &Function, QVariantList &Args,
                                       QVariant &Result, TScriptError &Error)
{
    Result = QVariant();
    Error = {};
    if (FStopped)
        return TScriptStatus::Refused;
    if (!Function.isCallable())
        return TScriptStatus::NoFunction;
    if (nesting >= kMaxScriptNesting) {
        Error.Message = QStringLiteral("Script calls nested more than %1 deep through the "
                                       "program; the innermost was not run")
                            .arg(kMaxScriptNesting);
        return TScriptStatus::Refused;
    }
    QJSValue args = FEngine->newArray(uint(Args.size()));
    for (qsizetype i = 0; i < Args.size(); ++i)
        args.setProperty(quint32(i), ToScript(Args.at(i)));
    QJSValue global = FEngine->globalObject();
    global.setProperty(QStringLiteral("__corvane_fn"), Function);
    global.setProperty(QStringLiteral("__corvane_args"), args);
    return invoke(Args, Result, Error);
}

TScriptStatus TScriptEngine::invoke(QVariantList &Args, QVariant &Result, TScriptError &Error)
{
    TNesting level;
    clearLateBreak();
    TScriptCallGuard guard(FEngine.get());
    QStringList stack;
    const QJSValue frame =
        FEngine->evaluate(QStringLiteral("__corvane_invoke()"), QString(), 1, &stack);
    if (guard.TimedOut())
        return noteStop(guard.Stop(), Error);
    if (!stack.isEmpty()) {
        noteError(frame, stack, Error);
        return TScriptStatus::Error;
    }
    const QJSValue out = frame.property(QStringLiteral("a"));
    if (out.isObject())
        for (qsizetype i = 0; i < Args.size(); ++i)
            Args[i] = FromScript(out.property(quint32(i)));
    Result = FromScript(frame.property(QStringLiteral("r")));
    return TScriptStatus::Ok;
}

} // namespace extensibility
