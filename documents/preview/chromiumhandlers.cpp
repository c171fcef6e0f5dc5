#include "documents/preview/chromiumhandlers.h"

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

namespace documents {

// ---------------------------------------------------------------------------
// Subscribers

void TChromiumDataPipe::Subscribe(TBridgeScript *FS, const QString &Channel, const QString &Method)
{
    const int i = GetSubscriberIndex(Channel);
    if (i >= 0)
        FSubscribers[i] = {Channel, Method, FS};
    else
        FSubscribers.append({Channel, Method, FS});
}

void TChromiumDataPipe::Unsubscribe(TBridgeScript *FS, const QString &Channel)
{
    const int i = GetSubscriberIndex(Channel);
    if (i >= 0 && FSubscribers[i].FS == FS)
        FSubscribers.removeAt(i);
}

void TChromiumDataPipe::UnsubscribeAll(TBridgeScript *FS)
{
    FSubscribers.removeIf([FS](const TChromiumDataListener &L) { return L.FS == FS; });
}

int TChromiumDataPipe::GetSubscriberIndex(const QString &Channel) const
{
    for (int i = 0; i < FSubscribers.size(); ++i)
        if (FSubscribers[i].Channel == Channel)
            return i;
    return -1;
}

QVariant TChromiumDataPipe::CallSubscriberMethod(int Index, const QVariantList &Params)
{
    if (Index < 0 || Index >= FSubscribers.size())
        return {};
    // The script may subscribe or unsubscribe while it runs: call through a copy.
    const TChromiumDataListener listener = FSubscribers[Index];
    if (!listener.FS)
        return {};
    return listener.FS->CallFunction(listener.Method, Params);
}

TChromiumDataPipe &ChromiumDataPipe()
{
    static TChromiumDataPipe pipe;
    return pipe;
}

// ---------------------------------------------------------------------------
// Start-up

void InitializeChromeHandlers()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ChromiumDataPipe();
}

bool BridgeAllowedFor(const QUrl &Url)
{
    const QString scheme = Url.scheme().toLower();
    return Url.isValid() && (scheme == QLatin1String("file") || scheme == QLatin1String("qrc"));
}

// ---------------------------------------------------------------------------
// The page half

namespace {

// Runs in the page's main world before the page's own scripts. %1 is Qt's
// channel client, %2 the name of the host object.
//
// Values that cross to the host are scalars (strings, numbers, Booleans) or
// null; the host writes them as text. Objects become null, so a page cannot
// make the bridge serialise a cyclic or huge structure by accident.
const char *const kBridgeScript = R"JS(
(function () {
"use strict";
var where = window.location.protocol;
if (where !== "file:" && where !== "qrc:")
    return;
if (Object.prototype.hasOwnProperty.call(window, "MirovelData"))
    return;

var QWebChannel = (function () {
    var module = {};
%1
    return module.exports ? module.exports.QWebChannel : QWebChannel;
})();

var out1 = "", out2 = "", in1 = null, in2 = null, callbackName = "", recipient = 0;
var host = null, pending = [];
var maxPending = 10000;

function scalar(v) {
    switch (typeof v) {
    case "string": case "number": case "boolean": return v;
    default: return null;
    }
}
function text(v) {
    if (v === null || v === undefined) return "";
    switch (typeof v) {
    case "string": return v;
    case "number": return String(v);
    case "boolean": return v ? "True" : "False";
    default: return "";
    }
}
function post(name, args) {
    if (host)
        host.post(name, args);
    else if (pending.length < maxPending)
        pending.push([name, args]);
}
// The page's entry function, whether declared with function, var or let.
function entry() {
    try {
        return typeof Mirovel_OnData === "function" ? Mirovel_OnData : null;
    } catch (e) {
        return null;
    }
}
// An error of the page's own code surfaces in the page (its error handlers and
// the console) as any uncaught error does, after the bridge has done its part.
// Thrown from here it would reach the page only as an anonymous "Script error".
function rethrow(e) {
    if (typeof reportError === "function")
        reportError(e);
    else
        setTimeout(function () { throw e; }, 0);
}
// A callback named by a dotted path ("done", "app.onResult"); nothing else is
// evaluated.
function resolve(path) {
    if (!/^[A-Za-z_$][\w$]*(\.[A-Za-z_$][\w$]*)*$/.test(path))
        return null;
    var names = path.split("."), self = window, fn = null;
    try {
        var parent = names.length > 1 ? (0, eval)(names.slice(0, -1).join(".")) : window;
        fn = (0, eval)(path);
        self = parent;
    } catch (e) {
        fn = window;
        for (var i = 0; i < names.length && fn != null; ++i) {
            self = fn;
            fn = fn[names[i]];
        }
    }
    return typeof fn === "function" ? { fn: fn, self: self } : null;
}

var api = {
    Send: function (channel, value) {
        post("sendtobrowser", [text(channel), scalar(value)]);
    },
    SendNative: function (channel, value, extra) {
        post("sendtobrowsernative", [text(channel), scalar(value), scalar(extra)]);
    },
    SendWithCallback: function (channel, value, callback) {
        post("sendtobrowserwithcallback", [text(channel), scalar(value), text(callback)]);
    },
    SendCompleted: function () {
        post("sendcallback", [in1, recipient, callbackName]);
    },
    GetInTransferVariable: function () { return text(in1); },
    GetInTransferVariable2: function () { return text(in2); },
    GetOutTransferVariable1: function () { return out1; },
    GetOutTransferVariable2: function () { return out2; },
    SetInTransferVariable: function (v) { in1 = scalar(v); },
    SetInTransferVariable2: function (v) { in2 = scalar(v); },
    SetOutTransferVariable1: function (v) { out1 = text(v); },
    SetOutTransferVariable2: function (v) { out2 = text(v); }
};

function fromHost(name, args) {
    args = Array.isArray(args) ? args : [];
    var f;
    switch (name) {
    case "sendnowait":
        if (args.length < 2) return;
        out1 = text(args[0]);
        out2 = text(args[1]);
        f = entry();
        if (f) {
            try { f(api.GetOutTransferVariable1(), api.GetOutTransferVariable2()); }
            catch (e) { rethrow(e); }
        }
        return;
    case "send":
        if (args.length < 4) return;
        out1 = text(args[0]);
        out2 = text(args[1]);
        in1 = null;
        callbackName = text(args[2]);
        recipient = Number(args[3]) | 0;
        f = entry();
        if (f) {
            try {
                api.SetInTransferVariable(f(api.GetOutTransferVariable1(),
                                            api.GetOutTransferVariable2()));
            } catch (e) {
                api.SendCompleted();
                rethrow(e);
                return;
            }
        }
        api.SendCompleted();
        return;
    case "sendres":
        if (args.length < 2) return;
        in1 = scalar(args[0]);
        f = resolve(text(args[1]));
        if (f) {
            try { f.fn.call(f.self, api.GetInTransferVariable()); }
            catch (e) { rethrow(e); }
        }
        return;
    }
}
Object.defineProperty(api, "__fromHost", { value: fromHost });
Object.freeze(api);
Object.defineProperty(window, "MirovelData",
                      { value: api, writable: false, configurable: false, enumerable: false });

var transport = window.qt && window.qt.webChannelTransport;
if (transport) {
    new QWebChannel(transport, function (channel) {
        host = channel.objects["%2"] || null;
        if (!host) return;
        var queued = pending;
        pending = [];
        for (var i = 0; i < queued.length; ++i)
            host.post(queued[i][0], queued[i][1]);
    });
}
})();
)JS";

const char *const kGuardScript = R"JS(
(function () {
var where = window.location.protocol;
if (where === "file:" || where === "qrc:")
    return;
try { if (window.qt) delete window.qt.webChannelTransport; } catch (e) {}
try { delete window.qt; } catch (e) {}
})();
)JS";

QString channelClient()
{
    // Qt WebChannel ships its client script as a resource of its library.
    QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace

QString PageBridgeScript()
{
    static const QString script = QString::fromUtf8(kBridgeScript)
                                      .arg(channelClient(), QString::fromLatin1(kBridgeObjectName));
    return script;
}

QString PageGuardScript()
{
    return QString::fromUtf8(kGuardScript);
}

} // namespace documents
