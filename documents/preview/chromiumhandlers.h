#pragma once

// The one bridge between the program and every page it shows in the embedded
// browser: the live preview, the chat, terminal and comparison pages, the
// off-screen tool runner and pages opened by plug-in scripts.
//
// Host to page, a page host (TPageHost) sends the named messages below to its
// page. Page to host, the page calls the functions of its `MirovelData` object,
// which a script injected at document creation puts into the page before any
// of the page's own scripts run; the calls reach the page host over a
// QWebChannel that belongs to that page alone, so every message arrives at the
// host of the page it came from. The bridge is installed only into the
// program's own pages and local previews (file and qrc addresses), never into
// a page from the network.
//
// The values that travel into the page (the two arguments of the entry
// function, the answer being built, the callback awaiting it) live in the
// page's injected script, one set per page; the kept scroll offsets live in
// the page host, also one set per page. What stays program-wide is the list
// of plug-in script subscribers kept here.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

namespace documents {

// Host to page.
inline constexpr char kMsgSendNoWait[] = "sendnowait";
inline constexpr char kMsgSend[] = "send";
inline constexpr char kMsgSendDirect[] = "senddirect";
inline constexpr char kMsgSendRes[] = "sendres";
inline constexpr char kMsgStoreScroll[] = "store_scroll";
inline constexpr char kMsgRestoreScroll[] = "restore_scroll";
// Page to host.
inline constexpr char kMsgToBrowser[] = "sendtobrowser";
inline constexpr char kMsgToBrowserNative[] = "sendtobrowsernative";
inline constexpr char kMsgToBrowserWithCallback[] = "sendtobrowserwithcallback";
inline constexpr char kMsgCallback[] = "sendcallback";

// The channels by which pages address their hosts.
inline constexpr char kChannelGPT[] = "Webkit GPT Channel";
inline constexpr char kChannelDiff[] = "Webkit Diff Channel";
inline constexpr char kChannelTerminal[] = "Terminal Channel";

// A message a page sent to its host: one of the four page-to-host names and
// its arguments as text (sendtobrowser: channel, value; sendtobrowsernative:
// channel, value, extra; sendtobrowserwithcallback: channel, value, callback
// name; sendcallback: answer, recipient id, callback name). Arguments the
// page left out are empty, so every message has its full count.
struct TPageMessage {
    QString Name;
    QStringList Args;
    QString Arg(int Index) const { return Index < Args.size() ? Args[Index] : QString(); }
};

// A plug-in script engine as the bridge sees it: it calls one of the script's
// functions by name. The plug-in host implements it.
class TBridgeScript {
public:
    virtual ~TBridgeScript() = default;
    virtual QVariant CallFunction(const QString &Name, const QVariantList &Args) = 0;
};

// One subscriber: the script function Method of the script FS receives the
// messages pages send on Channel.
struct TChromiumDataListener {
    QString Channel;
    QString Method;
    TBridgeScript *FS = nullptr;
};

// The program-wide list of plug-in subscribers, one per channel. Used on the
// main thread only.
class TChromiumDataPipe {
public:
    // A channel that has a subscriber (of any script) gets the new one in its
    // place; otherwise the subscriber is appended.
    void Subscribe(TBridgeScript *FS, const QString &Channel, const QString &Method);
    // Removes the channel's subscriber only when it belongs to FS; the ones
    // after it move up in order.
    void Unsubscribe(TBridgeScript *FS, const QString &Channel);
    // Every subscriber of FS: a script that is unloaded leaves nothing behind
    // that would call into it.
    void UnsubscribeAll(TBridgeScript *FS);
    // The first subscriber whose channel equals Channel exactly, or -1.
    int GetSubscriberIndex(const QString &Channel) const;
    // Calls the subscriber's method with Params and returns its result; an
    // invalid QVariant for an index out of range.
    QVariant CallSubscriberMethod(int Index, const QVariantList &Params);

    const QList<TChromiumDataListener> &Subscribers() const { return FSubscribers; }
    void Clear() { FSubscribers.clear(); }

private:
    QList<TChromiumDataListener> FSubscribers;
};

// The one pipe of the process.
TChromiumDataPipe &ChromiumDataPipe();

// Prepares the embedded browser; called once at start-up before the
// application object exists. Chromium refuses to run its sandbox as root, so a
// root session runs without it, as Chromium itself demands.
void InitializeChromeHandlers();

// Makes the OpenGL context the browser's views share, the first time a page or a
// browser profile is made (InitializeChromeHandlers left it unmade, so that a session
// that shows no page loads no OpenGL driver).
void PrepareBrowserGraphics();
// Starts making that context on a thread of its own, where the platform allows it, so
// that the first page does not wait for it (PrepareBrowserGraphics then only takes it
// over). For a window that is about to show pages.
void StartBrowserGraphics();

// A page's peer connections (WebRTC) reach servers over UDP past every
// request filter; the browser is told to use none (and no proxy is set).
// Takes effect when the browser starts: called before its first page.
void KeepPeerConnectionsOffTheNetwork();

// True for the addresses that may carry the bridge: local files and the
// program's own resources. Network pages, whatever host serves them, never do.
bool BridgeAllowedFor(const QUrl &Url);

// The script injected at document creation: it defines `MirovelData` (in pages
// whose address BridgeAllowedFor accepts) and connects it to the page's
// channel, where the host object is registered as kBridgeObjectName.
QString PageBridgeScript();
inline constexpr char kBridgeObjectName[] = "mirovelHost";
// Injected into every page whatever its address: a page that may not carry the
// bridge loses Qt's channel transport before its own scripts run. (Leaving a
// local page by a link can hand the new page a transport before the host has
// taken the channel away; the host no longer listens, but the page should not
// see it at all.)
QString PageGuardScript();

} // namespace documents
