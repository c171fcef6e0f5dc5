/*
 * Gives plug-in scripts web pages to drive: one embedded in a script's window, and a hidden one
 * that runs JavaScript and returns results. Each object hands its page host to attach, which wires
 * the page's notifications to handler names kept as strings and then starts the first load. Script
 * calls look up the page on each use, because it can be deleted before the object. Notifications
 * travel the other way through zero timers, so handlers start from the event loop and are dropped
 * once the script has stopped. The hidden executor also queues requests until its page has loaded
 * and matches answers to callbacks by channel name.
 */
#include "extensibility/objectmodel/scriptablechromium.h"

#include "extensibility/objectmodel/scriptableeditor.h"
#include "extensibility/plugins/pluginscripts.h"

#include "documents/preview/chromiumhandlers.h"
#include "documents/preview/pagehost.h"
#include "documents/preview/pagescheme.h"
#include "foundation/stringprocs.h"
#include "platform/AppPaths.h"

#include <QFile>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

namespace extensibility {

namespace {

QString textOf(const QVariant &V)
{
    return foundation::VariantToText(V);
}

} // namespace

TScriptableChromiumFrame::TScriptableChromiumFrame(QObject *Parent) : QObject(Parent)
{
    KeepProgramOwnership(this);
}

TChromiumWindow::TChromiumWindow(documents::TPageHost *Page, QObject *Parent)
    : QObject(Parent), FPage(Page)
{
    KeepProgramOwnership(this);
}

// FPage turns null by itself when the page host is deleted. The script then gets a ReferenceError,
// and callers only have to stop on null, since the error is already raised.
documents::TPageHost *TChromiumWindow::live() const
{
    if (!FPage)
        RaiseObjectGone(this, "browser");
    return FPage;
}

void TChromiumWindow::Load(const QString &url)
{
    // fromUserInput takes what a person would type: a bare host name gets a scheme, and an
    // absolute path becomes a file URL.
    if (documents::TPageHost *page = live())
        page->Navigate(QUrl::fromUserInput(url));
}

void TChromiumWindow::LoadString(const QString &str, const QString &url)
{
    // The address is the base against which relative links in the text are resolved; it is not
    // fetched for its content.
    if (documents::TPageHost *page = live())
        page->setHtml(str, QUrl::fromUserInput(url));
}

// ---------------------------------------------------------------------------
// Both objects

TScriptablePageBase::TScriptablePageBase(TPluginScript *Owner, QObject *Parent)
    : QObject(Parent), FScript(Owner), FTempFrame(new TScriptableChromiumFrame(this))
{
    KeepProgramOwnership(this);
}

TScriptablePageBase::~TScriptablePageBase() = default;

// The order matters: the window object and all callbacks are in place before Navigate, so nothing
// the first load reports is missed and Sender() already gives the browser control. The two
// callbacks stored in the page hold a bare this; the derived destructors delete the page along
// with the object.
void TScriptablePageBase::attach(documents::TPageHost *Page, const QString &Default)
{
    FPage = Page;
    FWindow = new TChromiumWindow(Page, this);
    Page->OnPageMessage = [this](const documents::TPageMessage &Message) { pageMessage(Message); };
    // The handler name is read when a message arrives, so a script can set or change
    // OnConsoleMessage at any time.
    Page->OnConsoleMessage = [this](int, const QString &Message, int Line, const QString &Source) {
        if (!FOnConsoleMessage.isEmpty())
            later(FOnConsoleMessage, {Sender(), 0, Message, Source, Line, true});
    };
    // Qt sends an empty address when the pointer leaves a link, which clears the status again.
    connect(Page->page(), &QWebEnginePage::linkHovered, this, [this](const QString &Url) {
        FLastStatus = Url;
        if (!FOnStatusMessage.isEmpty())
            later(FOnStatusMessage, {Sender(), 0, Url, 0, 0});
    });
    // A load ends with the status the server answered (a page it refused,
    // 404 and the like, loads as an error page carrying that status).
    connect(Page->page(), &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &Info) {
                // Only the start is passed over. A stopped or failed load is an end too and
                // reaches loaded with false.
                if (Info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                    return;
                const bool ok = Info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
                // For example, a page refused with 404 carries the HTTP domain and keeps 404,
                // while a host that cannot be reached has another domain and gives 0. A success
                // outside the HTTP domain counts as 200.
                FStatusCode = Info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain
                                  ? Info.errorCode()
                                  : (ok ? 200 : 0);
                loaded(ok);
            });
    Page->Navigate(Default.isEmpty() ? QUrl(QStringLiteral("about:blank"))
                                     : QUrl::fromUserInput(Default));
}

documents::TPageHost *TScriptablePageBase::live() const
{
    if (!FPage)
        RaiseObjectGone(this, "browser");
    return FPage;
}

void TScriptablePageBase::later(const QString &Name, QVariantList Args)
{
    // Name and arguments are copied into the closure, and this as the context cancels the timer if
    // the object is destroyed first. The script is checked when the timer fires, because it may
    // stop in between.
    QTimer::singleShot(0, this, [this, Name, Args]() mutable {
        if (FScript && !FScript->Stopped())
            FScript->CallScript(Name, Args);
    });
}

void TScriptablePageBase::pageMessage(const documents::TPageMessage &) {}

// Until attach has made the window object there is no browser control, so the object itself stands
// in as sender.
QVariant TScriptablePageBase::Sender() const
{
    return QVariant::fromValue<QObject *>(FWindow ? static_cast<QObject *>(FWindow)
                                                  : const_cast<TScriptablePageBase *>(this));
}

void TScriptablePageBase::loaded(bool)
{
    // Set before the early return, so the page counts as ready even when no handler is named, and
    // after a failed load too. Nothing sets it back to false.
    FReady = true;
    if (FOnLoadEnd.isEmpty() || !FPage)
        return;
    // One frame object serves all loads; a script that keeps it sees the address change with a
    // later load.
    FTempFrame->FUrl = FPage->url().toString();
    later(FOnLoadEnd, {Sender(), 0, QVariant::fromValue<QObject *>(FTempFrame), FStatusCode, 0});
}

void TScriptablePageBase::GetSource(const QString &Callback)
{
    documents::TPageHost *page = live();
    if (!page)
        return;
    // toHtml answers asynchronously, possibly after this object is gone, so the closure holds a
    // guarded pointer instead of this.
    QPointer<TScriptablePageBase> self(this);
    page->page()->toHtml([self, Callback](const QString &Html) {
        if (self)
            self->later(Callback, {Html});
    });
}

QString TScriptablePageBase::Url() const
{
    documents::TPageHost *page = live();
    return page ? page->url().toString() : QString();
}

void TScriptablePageBase::SetUrl(const QString &Value)
{
    if (documents::TPageHost *page = live())
        page->Navigate(QUrl::fromUserInput(Value));
}

// ---------------------------------------------------------------------------
// Embedded browser

TScriptableChromium::TScriptableChromium(TPluginScript *Owner, QWidget *Parent, const QString &Url,
                                         const QString &OnCreated)
    : TScriptablePageBase(Owner, Owner)
{
    // Made without a parent: a browser view made inside a window makes Qt
    // compose all of it, for good. The page draws in a window of its own.
    auto *page = new documents::TPageHost;
    if (Parent) {
        // A widget takes only one layout, so an existing one is reused and the page joins whatever
        // the window already holds.
        if (!Parent->layout()) {
            auto *layout = new QVBoxLayout(Parent);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        auto *site = new documents::TBrowserSite(Parent);
        Parent->layout()->addWidget(site);
        site->SetView(page);
        FSite = site;
    }
    attach(page, Url);
    // Postponed to the event loop, so the handler runs after this constructor has returned.
    if (!OnCreated.isEmpty())
        later(OnCreated, {Sender(), 0});
}

TScriptableChromium::~TScriptableChromium()
{
    // Subscriptions are registered under the script, not under this object, so they would stay
    // behind if they were not taken back here.
    if (FScript)
        for (const QString &channel : FSubscribedChannels)
            documents::ChromiumDataPipe().Unsubscribe(FScript, channel);
    // The page was made without a parent, so it is freed here. The guarded pointers give null for
    // anything Qt has already deleted, and deleting null does nothing.
    delete FPage.data();
    delete FSite.data();
}

void TScriptableChromium::Subscribe(const QString &ChannelName, const QString &Method)
{
    if (!FScript)
        return;
    // The list only tells the destructor what to undo, so a channel is noted once. The pipe is
    // called each time, with the method given now.
    if (!FSubscribedChannels.contains(ChannelName))
        FSubscribedChannels << ChannelName;
    documents::ChromiumDataPipe().Subscribe(FScript, ChannelName, Method);
}

void TScriptableChromium::Unsubscribe(const QString &ChannelName)
{
    if (FScript)
        documents::ChromiumDataPipe().Unsubscribe(FScript, ChannelName);
}

void TScriptableChromium::SendWithCallback(const QVariant &V1, const QVariant &V2,
                                           const QVariant &Callback)
{
    if (documents::TPageHost *page = live())
        page->Send(textOf(V1), textOf(V2), textOf(Callback), 0);
}

void TScriptableChromium::Send(const QVariant &V1, const QVariant &V2)
{
    if (documents::TPageHost *page = live())
        page->SendNoWait(textOf(V1), textOf(V2));
}

void TScriptableChromium::ExecuteJavaScript(const QString &js)
{
    if (documents::TPageHost *page = live())
        page->RunScript(js);
}

QObject *TScriptableChromium::Webkit() const
{
    return live() ? FWindow : nullptr;
}

void TScriptableChromium::pageMessage(const documents::TPageMessage &Message)
{
    if (!FPage || !FScript)
        return;
    // Subscribers are script functions: they run on the next turn of the
    // event loop, outside the page's own notification.
    QPointer<documents::TPageHost> page = FPage;
    // The closure does not touch this object's fields: page and script are held by guarded
    // pointers and tested again when the timer fires, as either may be gone by then.
    QPointer<TPluginScript> script = FScript;
    QTimer::singleShot(0, this, [page, script, Message] {
        if (page && script && !script->Stopped())
            documents::RoutePluginPageMessage(*page, Message, script);
    });
}

// ---------------------------------------------------------------------------
// Off-screen executor

TScriptableJsExecuter::TScriptableJsExecuter(TPluginScript *Owner, const QString &DefaultUrl)
    : TScriptablePageBase(Owner, Owner), FDefaultChannelName(QUuid::createUuid().toString())
{
    auto *page = new documents::TPageHost();
    // Keeps the widget off the screen even if it gets shown. It has no parent, so the destructor
    // has to delete it.
    page->setAttribute(Qt::WA_DontShowOnScreen);
    const QString url = DefaultUrl.isEmpty()
                            ? QUrl::fromLocalFile(platform::programFolder() +
                                                  QStringLiteral("/data/scripts/executer.html"))
                                  .toString()
                            : DefaultUrl;
    attach(page, url);
    // The script names its handler after Create returned.
    QTimer::singleShot(0, this, [this] {
        // later() would not do here: it copies the handler name at the call, when it is still
        // empty. The name has to be read when the timer fires.
        if (!FOnCreated.isEmpty() && FScript && !FScript->Stopped()) {
            QVariantList args{Sender()};
            FScript->CallScript(FOnCreated, args);
        }
    });
}

TScriptableJsExecuter::~TScriptableJsExecuter()
{
    delete FPage.data();
}

void TScriptableJsExecuter::loaded(bool Ok)
{
    // The view reports its first empty page too; only the page asked for
    // makes the executor ready.
    if (!FPage || FPage->url().isEmpty() || FPage->url() == QUrl(QStringLiteral("about:blank")))
        if (!Ok)
            return;
    TScriptablePageBase::loaded(Ok);
    // The queue is emptied before it is walked, so each request runs once and a later load does
    // not repeat it. FReady is already true here, so new requests bypass the queue.
    const auto waiting = std::exchange(FWaiting, {});
    for (const auto &run : waiting)
        run();
}

void TScriptableJsExecuter::run(const QString &Js, const QString &Channel, const QString &Params)
{
    QPointer<documents::TPageHost> page = FPage;
    auto go = [page, Js, Channel, Params] {
        if (!page)
            return;
        // The script goes first, so a receiver it defines can be there when the data come. Either
        // half is left out when empty: simple requests have no channel and send nothing.
        if (!Js.isEmpty())
            page->RunScript(Js);
        if (!Channel.isEmpty())
            page->SendNoWait(Channel, Params);
    };
    if (FReady)
        go();
    else
        FWaiting << go;
}

void TScriptableJsExecuter::ExecuteJavaScriptRequest(const QString &Js, const QString &Channelname,
                                                     const QString &Params, const QString &Callback)
{
    if (!live())
        return;
    const QString channel = Channelname.isEmpty() ? FDefaultChannelName : Channelname;
    // Registered before the run, because answers find their callback by channel. A channel holds
    // one callback: two requests with an empty Channelname share the default channel, and the
    // second callback replaces the first.
    FCallbacks.insert(channel, Callback);
    run(Js, channel, Params);
}

void TScriptableJsExecuter::ExecuteJavaScriptFileRequest(const QString &FileName,
                                                         const QString &Channelname,
                                                         const QString &Params,
                                                         const QString &Callback)
{
    QFile f(FileName);
    // An unreadable file gives an empty script, and the request still goes on: the callback is
    // registered and Params are sent. ExecuteJavaScriptFileSimple raises an error instead.
    const QString js = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    ExecuteJavaScriptRequest(js, Channelname, Params, Callback);
}

namespace {

// The text is wrapped in a one-element JSON array, since a JSON document needs an array or object
// at the top; that escapes quotes and line breaks, and [0] takes the string out again. The line
// break before the sourceURL comment keeps it apart from a trailing // comment in Js.
QString JsexecScript(const QString &Js)
{
    // Run as a script of its own, named "jsexec": what it writes to the
    // console and the errors it throws name that address and the script's own
    // lines. A page whose content policy refuses inline scripts gets it
    // evaluated under the same name.
    const QString code =
        QString::fromUtf8(QJsonDocument(QJsonArray{Js + QStringLiteral("\n//# sourceURL=jsexec")})
                              .toJson(QJsonDocument::Compact));
    // The mark is set on the first line of the code itself, which leaves line numbers as they are.
    // If it is found afterwards, the inline script ran, even if it threw later, and must not run
    // twice. Otherwise (0, eval) evaluates the code in the global scope, as a script element
    // would.
    return QStringLiteral("(function (code) {"
                          " var mark = '__jsexec' + Math.random().toString(36).slice(2);"
                          " var root = document.head || document.documentElement;"
                          " if (root) {"
                          "  var s = document.createElement('script');"
                          "  s.text = 'window.' + mark + ' = 1;' + code;"
                          "  root.appendChild(s); s.remove();"
                          "  if (window[mark]) { delete window[mark]; return; }"
                          " }"
                          " (0, eval)(code);"
                          "})(%1[0]);")
        .arg(code);
}

} // namespace

void TScriptableJsExecuter::ExecuteJavaScriptSimple(const QString &Js)
{
    if (live())
        run(JsexecScript(Js), QString(), QString());
}

void TScriptableJsExecuter::ExecuteJavaScriptFileSimple(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        // throwError only records the exception for the engine, so the function still has to
        // return by itself.
        if (QJSEngine *engine = qjsEngine(this))
            engine->throwError(QStringLiteral("Cannot open file \"%1\"").arg(FileName));
        return;
    }
    ExecuteJavaScriptSimple(QString::fromUtf8(f.readAll()));
}

QObject *TScriptableJsExecuter::WebkitOSR() const
{
    // Unlike Webkit, gives null without a script error when the page is gone.
    return FPage ? FWindow : nullptr;
}

void TScriptableJsExecuter::pageMessage(const documents::TPageMessage &Message)
{
    if (Message.Name != QLatin1String(documents::kMsgToBrowser) &&
        Message.Name != QLatin1String(documents::kMsgToBrowserWithCallback))
        return;
    // The entry stays after an answer, so one channel can answer repeatedly. A channel without a
    // callback is ignored.
    const QString callback = FCallbacks.value(Message.Arg(0));
    if (callback.isEmpty())
        return;
    // The channel is not handed on, only the values after it.
    QVariantList args;
    // For example, the arguments channel, "a", "7" give "a" and "7"; in a message with callback
    // the "7" is dropped as well.
    for (qsizetype i = 1; i < Message.Args.size(); ++i)
        args << Message.Args.at(i);
    if (Message.Name == QLatin1String(documents::kMsgToBrowserWithCallback))
        args.removeLast(); // the page's callback id
    later(callback, args);
}

} // namespace extensibility
