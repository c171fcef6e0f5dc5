#include "extensibility/script/scriptengine.h"

#include "extensibility/script/refparams.h"
#include "extensibility/script/scriptwatchdog.h"

#include <QJSEngine>
#include <QJSValueIterator>
#include <QObject>

#include <climits>

namespace extensibility {

namespace {

int nesting = 0;

// The call path: the program stages the function and its arguments, then one
// evaluation runs them, so that an exception of any kind (thrown strings too)
// comes back with its stack. __corvane_take hands the frame to the prologue of
// the function called (refparams.h), which leaves its arguments object there.
const char kHelpers[] = R"JS(
var __corvane_pending = null, __corvane_fn, __corvane_args;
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

// "name:line:column:file", the form of the engine's stack entries.
int lineOfStackEntry(const QString &Entry)
{
    const QStringList parts = Entry.split(QLatin1Char(':'));
    return parts.size() >= 2 ? parts.at(1).toInt() : 0;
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
    Error.Line = Stack.isEmpty() ? Exception.property(QStringLiteral("lineNumber")).toInt()
                                 : lineOfStackEntry(Stack.first());
    FLastSourcePos = QString::number(Error.Line);
}

TScriptStatus TScriptEngine::Run(const QString &Source, const QString &FileName,
                                 TScriptError &Error)
{
    Error = {};
    if (FStopped)
        return TScriptStatus::Refused;
    // The text is compiled as a function body first, which runs nothing: a
    // syntax error is then told as such, with its line, and not confused
    // with an error the running program raises.
    const auto syntaxError = [&](const QString &Text, TScriptError &Found) {
        QStringList stack;
        const QJSValue r = FEngine->evaluate(
            QStringLiteral("(function(){") + Text + QStringLiteral("\n})"), FileName, 1, &stack);
        if (stack.isEmpty() && !r.isError())
            return false;
        Found.Message = r.toString();
        Found.Line = r.property(QStringLiteral("lineNumber")).toInt();
        Found.Compile = true;
        return true;
    };
    QString text = AddReferenceParameters(Source);
    TScriptError found;
    if (text != Source && syntaxError(text, found))
        text = Source; // the rewrite misread the text; its parameters stay plain
    if (syntaxError(text, found)) {
        Error = found;
        FLastSourcePos = QString::number(found.Line);
        return TScriptStatus::Error;
    }

    TNesting level;
    TScriptCallGuard guard(FEngine.get());
    QStringList stack;
    const QJSValue r = FEngine->evaluate(text, FileName, 1, &stack);
    if (guard.TimedOut()) {
        FStopped = true;
        noteError(r, stack, Error);
        return TScriptStatus::TimedOut;
    }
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
    TScriptCallGuard guard(FEngine.get());
    QStringList stack;
    const QJSValue frame =
        FEngine->evaluate(QStringLiteral("__corvane_invoke()"), QString(), 1, &stack);
    if (guard.TimedOut()) {
        FStopped = true;
        noteError(frame, stack, Error);
        return TScriptStatus::TimedOut;
    }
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
