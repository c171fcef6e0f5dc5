#include "documents/preview/pagehost.h"

#include "documents/preview/pagescheme.h"
#include "documents/preview/previewrules.h"
#include "foundation/stringprocs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebChannel>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <memory>

namespace documents {

namespace {

const QString kBridgeScriptName = QStringLiteral("corvane-page-bridge");

// How long a navigation waits for the scroll offset of a page that does not
// answer (a page busy in a script loop must not hold the preview forever).
constexpr int kStoreScrollWaitMs = 750;

QWebEngineScript guardScript()
{
    QWebEngineScript s;
    s.setName(QStringLiteral("corvane-page-guard"));
    s.setInjectionPoint(QWebEngineScript::DocumentCreation);
    s.setWorldId(QWebEngineScript::MainWorld);
    s.setRunsOnSubFrames(true);
    s.setSourceCode(PageGuardScript());
    return s;
}

QWebEngineScript bridgeScript()
{
    QWebEngineScript s;
    s.setName(kBridgeScriptName);
    s.setInjectionPoint(QWebEngineScript::DocumentCreation);
    s.setWorldId(QWebEngineScript::MainWorld);
    s.setRunsOnSubFrames(false);
    s.setSourceCode(PageBridgeScript());
    return s;
}

// The number of arguments each page-to-host message carries.
int argumentCount(const QString &Name)
{
    if (Name == QLatin1String(kMsgToBrowser))
        return 2;
    if (Name == QLatin1String(kMsgToBrowserNative) ||
        Name == QLatin1String(kMsgToBrowserWithCallback) || Name == QLatin1String(kMsgCallback))
        return 3;
    return -1;
}

// The schemes a page of the program may navigate to.
bool pageScheme(const QString &Scheme)
{
    static const QStringList schemes = {"http", "https", "file", "qrc", "about", "data", "blob"};
    return schemes.contains(Scheme);
}

} // namespace

namespace detail {

TBridgeEndpoint::TBridgeEndpoint(TPageHost *Host) : QObject(Host), FHost(Host) {}

void TBridgeEndpoint::post(const QString &Name, const QVariantList &Args)
{
    FHost->receive(Name, Args);
}

TBridgePage::TBridgePage(QWebEngineProfile *Profile, TPageHost *Host)
    : QWebEnginePage(Profile, Host), FHost(Host)
{
}

bool TBridgePage::acceptNavigationRequest(const QUrl &Url, NavigationType Type, bool IsMainFrame)
{
    if (FHost->FPage != this)
        return false; // released by its host: going away
    // A mail link goes to the mail program when the user clicked it; other
    // schemes the browser cannot show itself never reach the desktop.
    const QString scheme = Url.scheme().toLower();
    if (scheme == QLatin1String("mailto")) {
        if (Type == NavigationTypeLinkClicked)
            TPageHost::OpenOutside()(Url);
        return false;
    }
    if (!pageScheme(scheme) && !IsLocalPageUrl(Url))
        return false;
    // Only the program loads a page from a file: a page that tries gets nothing.
    if (scheme == QLatin1String("file") && Type != NavigationTypeTyped)
        return false;
    // A local page stays off the network, and it cannot hand an address to
    // the desktop either: a script's navigation looks the same as a click
    // here, and the address could carry what the page read. A link that opens
    // a new window, when the user clicked it, still reaches the desktop's
    // browser (below).
    if (IsLocalPageUrl(url()) && Type != NavigationTypeTyped && Type != NavigationTypeReload &&
        Type != NavigationTypeBackForward &&
        LocalPageRequestRefused(Url, url(), IsMainFrame ? Url : url()))
        return false;
    if (FHost->OnNavigationRequest && !FHost->OnNavigationRequest(Url, Type, IsMainFrame))
        return false;
    if (IsMainFrame)
        FHost->prepareFor(Url);
    return true;
}

void TBridgePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel Level,
                                           const QString &Message, int LineNumber,
                                           const QString &SourceID)
{
    if (FHost->FPage == this && FHost->OnConsoleMessage)
        FHost->OnConsoleMessage(int(Level), Message, LineNumber, SourceID);
}

} // namespace detail

// ---------------------------------------------------------------------------

QWebEngineProfile *TPageHost::SharedProfile()
{
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        KeepPeerConnectionsOffTheNetwork();
        PrepareBrowserGraphics();
        // Off the record: pages leave no cache, cookies or storage on disk.
        profile = new QWebEngineProfile(qApp);
        // Local pages are served by our own scheme, which keeps them to their
        // folders and off the network; a file address left to the browser
        // reads nothing else.
        profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls,
                                          false);
        InstallLocalPageScheme(profile);
    }
    return profile;
}

std::function<bool(const QUrl &Url)> &TPageHost::OpenOutside()
{
    static std::function<bool(const QUrl &)> open = [](const QUrl &Url) {
        return MayOpenOutside(Url) && QDesktopServices::openUrl(Url);
    };
    return open;
}

TPageHost::TPageHost(QWidget *Parent) : QWebEngineView(Parent)
{
    FPage = new detail::TBridgePage(SharedProfile(), this);
    QWebEngineSettings *settings = FPage->settings();
    // A page that loads must not pull the keyboard focus out of the editor.
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    // Scripts open windows only on a click, and those go to the desktop below.
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // Schemes the browser does not know (mail links ...) reach the navigation
    // check below when the user clicked them; it decides what leaves.
    settings->setUnknownUrlSchemePolicy(
        QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);
    connect(FPage, &QWebEnginePage::newWindowRequested, this,
            [](QWebEngineNewWindowRequest &Request) {
                // The page stays where it is; a pop-up the user asked for opens
                // in the desktop's browser, when it is a web or mail address.
                if (Request.isUserInitiated() && MayOpenOutside(Request.requestedUrl()))
                    TPageHost::OpenOutside()(Request.requestedUrl());
            });
    FChannel = new QWebChannel(this);
    FEndpoint = new detail::TBridgeEndpoint(this);
    FChannel->registerObject(QString::fromLatin1(kBridgeObjectName), FEndpoint);
    FPage->scripts().insert(guardScript());
    setPage(FPage);
    connect(FPage, &QWebEnginePage::loadFinished, this, [this](bool) { RestoreScroll(); });
}

TPageHost::~TPageHost()
{
    // The page goes before the view and the channel it refers to.
    ReleasePage();
}

void TPageHost::ReleasePage()
{
    if (!FPage)
        return;
    OnPageMessage = nullptr;
    OnConsoleMessage = nullptr;
    OnNavigationRequest = nullptr;
    disconnect(FPage, nullptr, this, nullptr);
    // A scroll offset still being read would load the waiting address into the page
    // being deleted.
    ++FStoreToken;
    FHasPending = false;
    detail::TBridgePage *page = FPage;
    page->setWebChannel(nullptr);
    setPage(nullptr);
    FPage = nullptr;
    delete page;
}

void TPageHost::SetBridgeEnabled(bool Enabled)
{
    FBridgeEnabled = Enabled;
}

bool TPageHost::BridgeActive() const
{
    return FPage && FBridgeInstalled && BridgeAllowedFor(FPage->url());
}

void TPageHost::prepareFor(const QUrl &Url)
{
    const bool want = FBridgeEnabled && BridgeAllowedFor(Url);
    if (want == FBridgeInstalled)
        return;
    QWebEngineScriptCollection &scripts = FPage->scripts();
    if (want) {
        scripts.insert(bridgeScript());
        FPage->setWebChannel(FChannel, QWebEngineScript::MainWorld);
    } else {
        for (const QWebEngineScript &s : scripts.find(kBridgeScriptName))
            scripts.remove(s);
        // Without the channel a network page gets no transport to talk to us.
        FPage->setWebChannel(nullptr);
    }
    FBridgeInstalled = want;
}

void TPageHost::receive(const QString &Name, const QVariantList &Args)
{
    // Only the page shown now, and only while it may carry the bridge.
    if (!BridgeActive())
        return;
    const int count = argumentCount(Name);
    if (count < 0)
        return;
    TPageMessage message;
    message.Name = Name;
    for (int i = 0; i < count; ++i)
        message.Args.append(i < Args.size() ? foundation::VariantToText(Args[i]) : QString());
    if (OnPageMessage)
        OnPageMessage(message);
}

// ---------------------------------------------------------------------------
// Loading

void TPageHost::Navigate(const QUrl &Url, bool SaveScrollPosition)
{
    FPendingUrl = ShownUrl(Url);
    FHasPending = true;
    if (!SaveScrollPosition) {
        ++FStoreToken; // a store still under way no longer loads anything
        if (FFirstLoadOnNextTurn && !FLoadedOnce) {
            const quint64 token = FStoreToken;
            QTimer::singleShot(0, this, [this, token] {
                if (token == FStoreToken)
                    loadPending();
            });
            return;
        }
        loadPending();
        return;
    }
    StoreScroll([this] { loadPending(); });
}

void TPageHost::loadPending()
{
    if (!FHasPending)
        return;
    FHasPending = false;
    FLoadedOnce = true;
    prepareFor(FPendingUrl);
    FPage->load(FPendingUrl);
}

void TPageHost::ReloadWithoutCache(bool SaveScrollPosition)
{
    // A navigation still waiting for its scroll offset loads fresh anyway.
    if (FHasPending)
        return;
    if (!SaveScrollPosition) {
        FPage->triggerAction(QWebEnginePage::ReloadAndBypassCache);
        return;
    }
    // The browser's own restoring on reload is not to be relied on once the
    // page has changed under it (an edited document): keep the offset here.
    StoreScroll([this] { FPage->triggerAction(QWebEnginePage::ReloadAndBypassCache); });
}

void TPageHost::RunScript(const QString &Script, quint32 WorldId)
{
    FPage->runJavaScript(Script, WorldId);
}

// ---------------------------------------------------------------------------
// Host to page

void TPageHost::callPage(const char *Name, const QStringList &Args)
{
    // A network page could define a MirovelData of its own to read what the
    // host meant for the program's page.
    if (!BridgeActive())
        return;
    const QString name = QString::fromUtf8(
        QJsonDocument(QJsonArray{QString::fromLatin1(Name)}).toJson(QJsonDocument::Compact));
    const QString args = QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(Args)).toJson(QJsonDocument::Compact));
    // name is a one-element array: unwrap it in the page.
    RunScript(QStringLiteral("(function(m){if(m&&typeof m.__fromHost===\"function\")"
                             "m.__fromHost(%1[0],%2);})(window.MirovelData);")
                  .arg(name, args));
}

void TPageHost::SendNoWait(const QString &Command, const QString &Data)
{
    callPage(kMsgSendNoWait, {Command, Data});
}

void TPageHost::Send(const QString &Command, const QString &Data, const QString &CallbackName,
                     int Recipient)
{
    if (BridgeActive()) {
        callPage(kMsgSend, {Command, Data, CallbackName, QString::number(Recipient)});
        return;
    }
    // No page could answer: the waiting host still hears back, as from a page
    // without an entry function.
    QTimer::singleShot(0, this, [this, CallbackName, Recipient] {
        if (OnPageMessage)
            OnPageMessage(TPageMessage{QString::fromLatin1(kMsgCallback),
                                       {QString(), QString::number(Recipient), CallbackName}});
    });
}

void TPageHost::SendDirect(const QString &Script)
{
    RunScript(Script);
}

void TPageHost::SendRes(const QString &Result, const QString &FunctionName)
{
    callPage(kMsgSendRes, {Result, FunctionName});
}

void TPageHost::StoreScroll(std::function<void()> Done)
{
    const quint64 token = ++FStoreToken;
    // Whichever comes first, the answer or the wait running out, finishes.
    auto finished = std::make_shared<bool>(false);
    QPointer<TPageHost> self(this);
    auto finish = [self, token, finished, Done](const QVariant &Offsets) {
        if (*finished || !self)
            return;
        *finished = true;
        if (self->FStoreToken != token)
            return; // a later request took over
        const QVariantList xy = Offsets.toList();
        if (xy.size() == 2) {
            self->FScrollLeft = xy[0].toInt();
            self->FScrollTop = xy[1].toInt();
        }
        if (Done)
            Done();
    };
    // Read in the bridge's own world: page scripts cannot interfere with it.
    FPage->runJavaScript(QStringLiteral("[Math.round(window.pageXOffset || 0),"
                                        " Math.round(window.pageYOffset || 0)]"),
                         QWebEngineScript::ApplicationWorld, finish);
    QTimer::singleShot(kStoreScrollWaitMs, this, [finish] { finish(QVariant()); });
}

void TPageHost::RestoreScroll()
{
    if (FScrollTop == 0 && FScrollLeft == 0)
        return;
    FPage->runJavaScript(
        QStringLiteral("try{window.scroll(%1,%2);}catch(e){}").arg(FScrollLeft).arg(FScrollTop),
        QWebEngineScript::ApplicationWorld);
    FScrollTop = 0;
    FScrollLeft = 0;
}

// ---------------------------------------------------------------------------
// Plug-in pages

void RoutePluginPageMessage(TPageHost &Host, const TPageMessage &Message, TBridgeScript *Owner)
{
    TChromiumDataPipe &pipe = ChromiumDataPipe();
    if (Message.Name == QLatin1String(kMsgToBrowser) ||
        Message.Name == QLatin1String(kMsgToBrowserWithCallback)) {
        const QString channel = Message.Arg(0);
        const int index = pipe.GetSubscriberIndex(channel);
        if (index < 0)
            return;
        const QVariant result = pipe.CallSubscriberMethod(index, {channel, Message.Arg(1)});
        if (Message.Name == QLatin1String(kMsgToBrowserWithCallback))
            Host.SendRes(foundation::VariantToText(result), Message.Arg(2));
    } else if (Message.Name == QLatin1String(kMsgCallback)) {
        if (Owner && !Message.Arg(2).isEmpty())
            Owner->CallFunction(Message.Arg(2), {Message.Arg(0)});
    }
}

} // namespace documents
