#include "documents/preview/chromiumhandlers.h"

#include "documents/preview/pagescheme.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QThread>

#include <unistd.h>

// Qt's own setter of the context QOpenGLContext::globalShareContext() answers (exported by
// Qt GUI, declared in its private headers).
void qt_gl_set_global_share_context(QOpenGLContext *context);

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

void KeepPeerConnectionsOffTheNetwork()
{
    const QByteArray flag =
        QByteArrayLiteral("--force-webrtc-ip-handling-policy=disable_non_proxied_udp");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("force-webrtc-ip-handling-policy"))
        return;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.isEmpty() ? flag : flags + ' ' + flag);
}

namespace {
// The context the browser's views share, made when the first page needs it.
QOpenGLContext *browserShareContext = nullptr;
} // namespace

void InitializeChromeHandlers()
{
    KeepPeerConnectionsOffTheNetwork();
    // The browser module makes the shared OpenGL context while the application object is
    // built, unless one is already set: that would load the software OpenGL driver (some
    // 50 MB) in every session, also one that never shows a page. A context is set now and
    // made on the first page instead (PrepareBrowserGraphics).
    if (!QOpenGLContext::globalShareContext()) {
        browserShareContext = new QOpenGLContext;
        qt_gl_set_global_share_context(browserShareContext);
    }
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    RegisterLocalPageScheme();
    ChromiumDataPipe();
}

namespace {

// The thread making the shared context ahead of the first page, while one runs.
QThread *browserGraphicsThread = nullptr;

// Whether the shared context is still to be made (by us: it was left unmade).
bool browserContextUnmade()
{
    QOpenGLContext *c = QOpenGLContext::globalShareContext();
    return c && c == browserShareContext && !c->isValid();
}

} // namespace

void StartBrowserGraphics()
{
    // Loading the OpenGL driver and making a context takes the better part of
    // 100 ms; done on the first page it held up the window in one event. On
    // X a context can be made on a thread of its own (Qt has Xlib take calls
    // from several threads) and handed to the window's thread once made.
    if (browserGraphicsThread || !browserContextUnmade() ||
        QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    QOpenGLContext *c = browserShareContext;
    c->setScreen(QGuiApplication::primaryScreen());
    c->setFormat(QSurfaceFormat::defaultFormat());
    QThread *main = QThread::currentThread();
    browserGraphicsThread = QThread::create([c, main] {
        c->create();
        // Made, released, and handed back: from here on it is the window's thread's.
        c->doneCurrent();
        c->moveToThread(main);
    });
    browserGraphicsThread->setObjectName(QStringLiteral("Browser graphics"));
    c->moveToThread(browserGraphicsThread);
    // A session that ends before it is done lets it finish first (the driver's own
    // clean-up at exit must not meet it half way).
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, browserGraphicsThread,
                     [t = browserGraphicsThread] { t->wait(); });
    browserGraphicsThread->start();
}

void PrepareBrowserGraphics()
{
    if (QThread *t = browserGraphicsThread) {
        // Made ahead: waited for when the first page comes sooner.
        t->wait();
        browserGraphicsThread = nullptr;
        delete t;
    } else {
        if (!browserContextUnmade())
            return;
        QOpenGLContext *c = browserShareContext;
        c->setScreen(QGuiApplication::primaryScreen());
        c->setFormat(QSurfaceFormat::defaultFormat());
        c->create();
    }
    // What the browser module would have set with its own context: widgets that draw
    // with OpenGL look for it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool BridgeAllowedFor(const QUrl &Url)
{
    const QString scheme = Url.scheme().toLower();
    return Url.isValid() && (scheme == QLatin1String("file") || scheme == QLatin1String("qrc") ||
                             IsLocalPageUrl(Url));
}

// ---------------------------------------------------------------------------
// The page half

namespace {

// Runs in the page's main world before the page's own scripts. %1 is Qt's
// channel client, %2 the name of the host object, %3 the scheme of local pages.
//
// Values that cross to the host are scalars (strings, numbers, Booleans) or
// null; the host writes them as text. Objects become null, so a page cannot
// make the bridge serialise a cyclic or huge structure by accident.
const char *const kBridgeScript = R"JS(
(function () {
"use strict";
var where = window.location.protocol;
if (where !== "file:" && where !== "qrc:" && where !== "%3:")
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
"use strict";
var scheme = "%1:";

// A page of our local scheme, or a frame inside one (a data, blob or srcdoc
// frame, whose own address says nothing of where it sits).
function insideLocalPage() {
    if (window.location.protocol === scheme)
        return true;
    try {
        var ancestors = window.location.ancestorOrigins;
        for (var i = 0; i < ancestors.length; ++i)
            if (String(ancestors[i]).indexOf(scheme) === 0)
                return true;
    } catch (e) {}
    return false;
}

// Peer connections (WebRTC) reach servers over UDP and TCP past every request
// filter of the browser: a local page gets none, in its own window and in
// every window of the same origin it can reach (a blank frame's first
// document gets no injected script, so it is sealed from here, before the
// page's next statement can touch it).
var names = ["RTCPeerConnection", "webkitRTCPeerConnection", "RTCIceTransport",
             "RTCDtlsTransport", "RTCSctpTransport", "RTCDataChannel", "RTCIceCandidate",
             "RTCSessionDescription", "RTCRtpSender", "RTCRtpReceiver", "RTCRtpTransceiver"];
var sealed = new WeakSet();
function sweep(w) {
    var count = 0;
    try { count = w.length; } catch (e) { return; }
    for (var i = 0; i < count; ++i) {
        var child = null;
        try {
            child = w[i];
            void child.document; // throws for another origin, which injects its own guard
        } catch (e) {
            continue;
        }
        seal(child);
        sweep(child);
    }
}
function seal(w) {
    if (!w || sealed.has(w))
        return;
    sealed.add(w);
    names.forEach(function (name) {
        try {
            Object.defineProperty(w, name, { value: undefined, writable: false,
                                             configurable: false, enumerable: false });
        } catch (e) {}
    });
    var top = function () { sweep(window); };
    // Frames a script inserts are reachable at once: swept in the same step.
    try { w.addEventListener("DOMNodeInserted", top, true); } catch (e) {}
    // Frames the parser inserts are swept before the next script runs.
    var watch = function (doc) {
        try {
            new MutationObserver(top).observe(doc, { childList: true, subtree: true });
        } catch (e) {}
    };
    watch(w.document);
    try {
        var open = w.Document.prototype.open;
        Object.defineProperty(w.Document.prototype, "open", {
            value: function () { var r = open.apply(this, arguments); watch(this); top(); return r; },
            writable: false, configurable: false });
        var attach = w.Element.prototype.attachShadow;
        Object.defineProperty(w.Element.prototype, "attachShadow", {
            value: function () {
                var root = attach.apply(this, arguments);
                root.addEventListener("DOMNodeInserted", top, true);
                watch(root);
                return root;
            },
            writable: false, configurable: false });
    } catch (e) {}
}
if (insideLocalPage()) {
    seal(window);
    sweep(window);
}

if (window.location.protocol === "file:" || window.location.protocol === "qrc:" ||
    window.location.protocol === scheme)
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
                                      .arg(channelClient(), QString::fromLatin1(kBridgeObjectName),
                                           QString::fromLatin1(kLocalPageScheme));
    return script;
}

QString PageGuardScript()
{
    return QString::fromUtf8(kGuardScript).arg(QString::fromLatin1(kLocalPageScheme));
}

} // namespace documents
