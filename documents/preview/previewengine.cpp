#include "documents/preview/previewengine.h"

#include "documents/preview/browsersite.h"
#include "documents/preview/pagescheme.h"
#include "documents/preview/previewpage.h"
#include "documents/preview/scripterror.h"

#include "foundation/constants.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace documents {

namespace {

// Refuses the file requests a preview page may not make; runs on the main
// thread (page interceptors do), so the refusal is reported at once.
class TPreviewRequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    explicit TPreviewRequestFilter(TWebEnginePreview *Owner)
        : QWebEngineUrlRequestInterceptor(Owner), FOwner(Owner)
    {
    }
    void interceptRequest(QWebEngineUrlRequestInfo &Info) override
    {
        // The page itself is the first party of its own resources; the page
        // being loaded into the main frame has none yet.
        const bool mainFrame =
            Info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
        const QUrl page = mainFrame ? QUrl() : Info.firstPartyUrl();
        if (PreviewRequestAllowed(Info.requestUrl(), page)) {
            if (mainFrame)
                FMainFrameHost = Info.requestUrl().host();
            return;
        }
        Info.block(true);
        QPointer<TWebEnginePreview> owner(FOwner);
        const QUrl url = Info.requestUrl();
        QMetaObject::invokeMethod(
            FOwner,
            [owner, url] {
                if (owner && owner->OnRequestBlocked)
                    owner->OnRequestBlocked(url);
            },
            Qt::QueuedConnection);
    }

    // The host of the page last let into the main frame. The view learns a
    // new page's address only when the browser shows it, which may come
    // after the page's first requests were refused.
    const QString &MainFrameHost() const { return FMainFrameHost; }

private:
    TWebEnginePreview *FOwner;
    QString FMainFrameHost;
};

} // namespace

namespace {

std::unique_ptr<TPreviewEngine> makeWebEngine(TPreviewBrowser Kind, QWidget *Parent)
{
    return std::unique_ptr<TPreviewEngine>(new TWebEnginePreview(Kind, Parent));
}

} // namespace

TPreviewEngineFactory &PreviewEngineFactory()
{
    static TPreviewEngineFactory factory = makeWebEngine;
    return factory;
}

void ResetPreviewEngineFactory()
{
    PreviewEngineFactory() = makeWebEngine;
}

std::unique_ptr<TPreviewEngine> MakePreviewEngine(TPreviewBrowser &Kind, QWidget *Parent,
                                                  QAction *EdgeAction, QAction *WebkitAction)
{
    auto make = [Parent](TPreviewBrowser Choice) -> std::unique_ptr<TPreviewEngine> {
        try {
            return PreviewEngineFactory()(Choice, Parent);
        } catch (...) {
            return nullptr;
        }
    };
    for (;;) {
        if (std::unique_ptr<TPreviewEngine> engine = make(Kind))
            return engine;
        QAction *unusable = Kind == pbEdge ? EdgeAction : Kind == pbWebkit ? WebkitAction : nullptr;
        if (unusable)
            unusable->setEnabled(false);
        if (Kind == pbIE)
            return nullptr;
        Kind = Kind == pbEdge ? pbWebkit : pbIE;
        foundation::Options.Tools.PreviewBrowser = Kind;
    }
}

namespace {

// The live previews, told of what the local pages' filter refused for them.
QList<QPointer<TWebEnginePreview>> &livePreviews()
{
    static QList<QPointer<TWebEnginePreview>> previews;
    return previews;
}

} // namespace

TWebEnginePreview::TWebEnginePreview(TPreviewBrowser Kind, QWidget *Parent)
    : TPageHost(Parent), FKind(Kind)
{
    livePreviews().removeAll(nullptr);
    livePreviews().append(this);
    SetLocalPageRefusalListener([](const QUrl &Target, const QUrl &Page) {
        for (const QPointer<TWebEnginePreview> &preview : std::as_const(livePreviews()))
            if (preview && preview->OnRequestBlocked && preview->showsPageOf(Page))
                preview->OnRequestBlocked(Target);
    });
    // Made when a preview view opens, and given its page at once: the browser's
    // setting up of that first page comes a turn later.
    SetFirstLoadOnNextTurn(true);
    FInterceptor = new TPreviewRequestFilter(this);
    page()->setUrlRequestInterceptor(FInterceptor);
    connect(page(), &QWebEnginePage::loadFinished, this, [this](bool Ok) {
        if (!Ok)
            releaseFrame();
        const quint64 hold = FHeldFrameToken;
        if (OnLoadFinished)
            OnLoadFinished(Ok);
        // What the window does to a page that has loaded (its scripts mark the
        // caret's element and scroll to it) belongs to the page's first frame:
        // the page is asked whether it has drawn after them. A reload asked
        // meanwhile waits for its own load.
        if (Ok && hold == FHeldFrameToken)
            releaseFrameOnceDrawn();
    });
    connect(page(), &QWebEnginePage::linkHovered, this, [this](const QString &Url) {
        if (OnStatusText)
            OnStatusText(Url);
    });
    TPageHost::OnConsoleMessage = [this](int Level, const QString &Message, int Line,
                                         const QString &Source) {
        if (OnConsoleText)
            OnConsoleText(Message);
        if (OnScriptError && IsScriptErrorMessage(Level, Message))
            OnScriptError(Message, Line, Source);
    };
    // Scripts stopped after an error run again in the next page.
    connect(page(), &QWebEnginePage::loadStarted, this, [this] {
        if (FScriptsStopped) {
            FScriptsStopped = false;
            page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        }
    });
    OnNavigationRequest = [this](const QUrl &Url, QWebEnginePage::NavigationType Type,
                                 bool IsMainFrame) {
        if (IsMainFrame && Type == QWebEnginePage::NavigationTypeLinkClicked && OnUserNavigation)
            return OnUserNavigation(FileUrlOf(Url));
        return true;
    };
}

bool TWebEnginePreview::showsPageOf(const QUrl &Page) const
{
    const QString host = Page.host();
    return !host.isEmpty() &&
           (page()->url().host() == host ||
            static_cast<const TPreviewRequestFilter *>(FInterceptor)->MainFrameHost() == host);
}

TWebEnginePreview::~TWebEnginePreview()
{
    // The window closing this engine installed the callbacks, and they point into it:
    // from here on nothing reaches them, not even what the page answers as it goes.
    FClosing = true;
    livePreviews().removeAll(this);
    OnLoadFinished = nullptr;
    OnStatusText = nullptr;
    OnConsoleText = nullptr;
    OnInspectElement = nullptr;
    OnZoomChanged = nullptr;
    OnRequestBlocked = nullptr;
    OnUserNavigation = nullptr;
    HideDevTools();
    page()->setUrlRequestInterceptor(nullptr);
    // The page goes now, while this engine is whole, and not after its callbacks and
    // members as the base's destructor would have it.
    ReleasePage();
}

void TWebEnginePreview::Navigate(const QString &Address, bool SaveScrollPosition)
{
    TPageHost::Navigate(PreviewUrl(Address), SaveScrollPosition);
}

namespace {

// How long a reload may keep the old frame on screen at most (a page whose
// pictures never come shows itself all the same), and how often the frame
// the page draws is looked at.
constexpr int kHeldFrameMaxMs = 3000;
constexpr int kHeldFramePollMs = 16;
// How soon the page is asked again whether it has drawn itself whole.
constexpr int kPageDrawnPollMs = 4;
// Looks in a row that find the frame unchanged, after a page that could not
// say whether it has drawn itself, before the frame counts as drawn.
constexpr int kHeldFrameStillUntold = 3;

// Asked of the page loaded again, in the program's own world, until it answers
// true: whether it has drawn itself whole. The first call starts the wait: the
// pictures the page has (its images and the pictures its style puts behind
// elements) decoded, its fonts ready, and then two frames begun, so the frame
// that took all of that (and the scroll offset put back before this ran) has
// been made. Pictures that did not load are not waited for.
const char kPageDrawnScript[] = R"JS((function () {
  var s = window.__corvaneDrawn;
  if (s) return s.done;
  s = window.__corvaneDrawn = { done: false };
  var waits = [], seen = {};
  function decode(img) {
    if (img.decode) waits.push(img.decode().catch(function () {}));
  }
  Array.prototype.forEach.call(document.images, function (img) {
    if (img.complete && img.naturalWidth) decode(img);
  });
  var all = document.body ? document.body.getElementsByTagName('*') : [];
  var re = /url\((['"]?)(.*?)\1\)/g;
  for (var i = 0; i < all.length; ++i) {
    var bg = getComputedStyle(all[i]).backgroundImage, m;
    if (!bg || bg === 'none') continue;
    re.lastIndex = 0;
    while ((m = re.exec(bg))) {
      if (seen[m[2]]) continue;
      seen[m[2]] = true;
      var img = new Image();
      img.src = m[2];
      decode(img);
    }
  }
  if (document.fonts && document.fonts.ready) waits.push(document.fonts.ready);
  Promise.all(waits).then(function () {
    requestAnimationFrame(function () {
      requestAnimationFrame(function () { s.done = true; });
    });
  });
  return false;
})())JS";

} // namespace

void TWebEnginePreview::Reload()
{
    if (FHeldFrame)
        holdFrameAgain();
    else
        holdFrame();
    ReloadWithoutCache(true);
}

void TWebEnginePreview::holdFrame()
{
    // A page loaded again draws its text before its pictures have come, and
    // at the top before it is scrolled back: the user would see a frame that
    // is neither the old page nor the new one. What the view shows now stays
    // over it until the new page has loaded and drawn itself.
    if (FHeldFrame || !isVisible() || width() < 1 || height() < 1 || page()->url().isEmpty())
        return;
    QWidget *drawn = focusProxy();
    const QPixmap frame = drawn ? drawn->grab() : QPixmap();
    if (frame.isNull())
        return;
    auto *held = new QLabel(this);
    held->setAttribute(Qt::WA_TransparentForMouseEvents);
    held->setPixmap(frame);
    held->setGeometry(drawn->geometry());
    held->show();
    held->raise();
    FHeldFrame = held;
    holdFrameAgain();
}

void TWebEnginePreview::holdFrameAgain()
{
    // A reload asked while the frame is still held: what was being watched
    // belongs to a page that is going, and the time limit starts again.
    ++FHeldFrameToken;
    const quint64 token = FHeldFrameToken;
    QTimer::singleShot(kHeldFrameMaxMs, this, [this, token] {
        if (token == FHeldFrameToken)
            releaseFrame();
    });
}

void TWebEnginePreview::releaseFrameOnceDrawn()
{
    if (!FHeldFrame)
        return;
    // The page has loaded; the browser draws it in steps (the text, then each
    // picture once decoded, then the scroll offset put back). The page is
    // asked until it has drawn itself whole; only then is the view looked at.
    FHeldLast = QImage();
    FHeldStill = 0;
    askPageDrawn(FHeldFrameToken);
}

void TWebEnginePreview::askPageDrawn(quint64 Token)
{
    QPointer<TWebEnginePreview> self(this);
    page()->runJavaScript(QString::fromLatin1(kPageDrawnScript), QWebEngineScript::ApplicationWorld,
                          [self, Token](const QVariant &Drawn) {
                              if (!self || self->FClosing || Token != self->FHeldFrameToken)
                                  return;
                              if (Drawn.toBool() || !Drawn.isValid()) {
                                  // A page that runs no script of ours cannot say: its
                                  // frame must then stand still longer.
                                  self->FHeldStillLooks =
                                      Drawn.isValid() ? 1 : kHeldFrameStillUntold;
                                  self->watchHeldFrame();
                                  return;
                              }
                              QTimer::singleShot(kPageDrawnPollMs, self, [self, Token] {
                                  if (self && Token == self->FHeldFrameToken)
                                      self->askPageDrawn(Token);
                              });
                          });
}

void TWebEnginePreview::watchHeldFrame()
{
    QWidget *drawn = focusProxy();
    if (!FHeldFrame || !drawn) {
        releaseFrame();
        return;
    }
    // The page has drawn itself whole, but what reaches the view may still lag
    // behind what the page drew (a busy machine shows that): the frame must
    // stand still from one look to the next. A frame just like the one held is
    // no proof: right after the load the view may still show the frame drawn
    // before it.
    const QImage now = drawn->grab().toImage();
    if (now.isNull() ||
        (!FHeldLast.isNull() && now == FHeldLast && ++FHeldStill >= FHeldStillLooks)) {
        releaseFrame();
        return;
    }
    if (now != FHeldLast)
        FHeldStill = 0;
    FHeldLast = now;
    const quint64 token = FHeldFrameToken;
    QTimer::singleShot(kHeldFramePollMs, this, [this, token] {
        if (token == FHeldFrameToken)
            watchHeldFrame();
    });
}

void TWebEnginePreview::releaseFrame()
{
    ++FHeldFrameToken;
    FHeldLast = QImage();
    if (QLabel *held = FHeldFrame) {
        FHeldFrame = nullptr;
        held->hide();
        held->deleteLater();
    }
}

void TWebEnginePreview::UpdatePage(const QString &Shown, const QString &Next,
                                   std::function<void(bool Updated)> Done)
{
    // A navigation that still waits to load will show Next anyway.
    if (Shown.isEmpty() || Next.isEmpty() || LoadPending()) {
        Done(false);
        return;
    }
    if (Shown == Next) {
        Done(true);
        return;
    }
    QPointer<TWebEnginePreview> self(this);
    page()->runJavaScript(PageUpdateScript(Shown, Next), QWebEngineScript::ApplicationWorld,
                          [self, Done](const QVariant &Answer) {
                              // A page deleted with the engine answers with nothing.
                              if (self && !self->FClosing)
                                  Done(Answer.toString() == QLatin1String("ok"));
                          });
}

void TWebEnginePreview::RefreshStyleSheets(const QStringList &Paths,
                                           std::function<void(bool Done)> Done)
{
    if (Paths.isEmpty()) {
        Done(false);
        return;
    }
    if (LoadPending()) {
        Done(true);
        return;
    }
    QPointer<TWebEnginePreview> self(this);
    page()->runJavaScript(SheetRefreshScript(Paths), QWebEngineScript::ApplicationWorld,
                          [self, Done](const QVariant &Answer) {
                              if (self)
                                  Done(Answer.toInt() > 0);
                          });
}

QString TWebEnginePreview::Url() const
{
    // A local page is known to the rest of the program by its file address.
    const QUrl u = FileUrlOf(page()->url());
    return u.isEmpty() ? QString() : u.toString();
}

void TWebEnginePreview::RunScript(const QString &Script)
{
    TPageHost::RunScript(Script, QWebEngineScript::MainWorld);
}

void TWebEnginePreview::SetZoomStep(int Step)
{
    FZoomStep = std::clamp(Step, kMinZoomStep, kMaxZoomStep);
    setZoomFactor(ZoomFactorForStep(FZoomStep));
}

void TWebEnginePreview::ShowDevTools(QWidget *Container, const QPoint *At)
{
    if (!FDevTools) {
        // Made without a parent: a browser view made inside a window turns
        // that window to composing, even when it moves on at once.
        FDevTools = new QWebEngineView;
        // The tools page belongs to the same profile as the page it inspects.
        auto *toolsPage = new QWebEnginePage(SharedProfile(), FDevTools);
        FDevTools->setPage(toolsPage);
        if (Container) {
            if (!Container->layout()) {
                auto *layout = new QVBoxLayout(Container);
                layout->setContentsMargins(0, 0, 0, 0);
            }
            // The tools are a browser page too: in a window of their own, like the preview.
            auto *site = new TBrowserSite(Container);
            Container->layout()->addWidget(site);
            site->SetView(FDevTools);
            FDevToolsSite = site;
        } else {
            FDevTools->setAttribute(Qt::WA_DeleteOnClose);
            FDevTools->setWindowTitle(QStringLiteral("Developer Tools"));
            FDevTools->resize(900, 600);
        }
        page()->setDevToolsPage(toolsPage);
    }
    FDevTools->show();
    if (!Container) {
        FDevTools->raise();
        FDevTools->activateWindow();
    }
    if (At)
        page()->triggerAction(QWebEnginePage::InspectElement);
}

void TWebEnginePreview::HideDevTools()
{
    if (!FDevTools)
        return;
    page()->setDevToolsPage(nullptr);
    QWebEngineView *tools = FDevTools;
    FDevTools = nullptr;
    tools->hide();
    tools->deleteLater();
    if (FDevToolsSite)
        FDevToolsSite->deleteLater();
}

void TWebEnginePreview::StopScripts()
{
    // The page's own world stops; the caret's marks and the page bridge live
    // in a world of their own and go on.
    FScriptsStopped = true;
    page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
}

void TWebEnginePreview::ViewSource()
{
    const QUrl shown = page()->url();
    if (shown.isEmpty() || shown.scheme() == QLatin1String("about"))
        return;
    if (!FSourceView) {
        // A window of its own, made without a parent (see ShowDevTools).
        FSourceView = new QWebEngineView;
        FSourceView->setPage(new QWebEnginePage(SharedProfile(), FSourceView));
        FSourceView->setAttribute(Qt::WA_DeleteOnClose);
        FSourceView->resize(900, 650);
    }
    // The file's own address, not the program's page scheme: the source of
    // the file as written, named as the user knows it.
    const QUrl file = FileUrlOf(shown);
    const QUrl address = file.isEmpty() ? shown : file;
    FSourceView->setWindowTitle(
        QStringLiteral("Source of %1")
            .arg(address.isLocalFile() ? address.toLocalFile() : address.toDisplayString()));
    FSourceView->load(QUrl(QStringLiteral("view-source:") + address.toString()));
    FSourceView->show();
    FSourceView->raise();
    FSourceView->activateWindow();
}

// ---------------------------------------------------------------------------
// Context menu and zoom keys

void TWebEnginePreview::contextMenuEvent(QContextMenuEvent *Event)
{
    QMenu *menu = createStandardContextMenu();
    // The browser's own inspect entry would open tools nobody hosts.
    menu->removeAction(pageAction(QWebEnginePage::InspectElement));
    menu->removeAction(pageAction(QWebEnginePage::ViewSource));
    menu->addSeparator();
    QAction *source = menu->addAction(QStringLiteral("View Page Source"));
    source->setEnabled(!page()->url().isEmpty() &&
                       page()->url().scheme() != QLatin1String("about"));
    connect(source, &QAction::triggered, this, [this] { ViewSource(); });
    const QPoint at = Event->pos();
    QAction *inspect = menu->addAction(QStringLiteral("Inspect Element"));
    connect(inspect, &QAction::triggered, this, [this, at] {
        if (OnInspectElement)
            OnInspectElement(at);
    });
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(Event->globalPos());
}

bool TWebEnginePreview::event(QEvent *Event)
{
    // A frame held over a view that changed its size would no longer fit it.
    if (FHeldFrame && (Event->type() == QEvent::Resize || Event->type() == QEvent::Hide))
        releaseFrame();
    // The page's keys go to a child widget the browser makes (and makes again
    // when its renderer restarts): watch every child for the zoom keys.
    if (Event->type() == QEvent::ChildAdded)
        if (QObject *child = static_cast<QChildEvent *>(Event)->child(); child->isWidgetType())
            child->installEventFilter(this);
    // Keys that reach the view before the browser made that child.
    if (zoomKeyEvent(Event))
        return true;
    return TPageHost::event(Event);
}

bool TWebEnginePreview::zoomKey(QKeyEvent *Key, char &Which) const
{
    const Qt::KeyboardModifiers mods = Key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier |
                                                           Qt::AltModifier | Qt::MetaModifier);
    if (mods != Qt::ControlModifier)
        return false;
    switch (Key->key()) {
    case Qt::Key_0:
        Which = '0';
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal: // the plus key of most layouts, unshifted
        Which = '+';
        return true;
    case Qt::Key_Minus:
        Which = '-';
        return true;
    default:
        return false;
    }
}

bool TWebEnginePreview::zoomKeyEvent(QEvent *Event)
{
    const QEvent::Type type = Event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    char which = 0;
    if (!zoomKey(static_cast<QKeyEvent *>(Event), which))
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Ours, not a command's of the main window.
        Event->accept();
        return true;
    }
    SetZoomStep(NextZoomStep(FZoomStep, which));
    if (OnZoomChanged)
        OnZoomChanged(FZoomStep);
    return true;
}

bool TWebEnginePreview::eventFilter(QObject *Watched, QEvent *Event)
{
    if (zoomKeyEvent(Event))
        return true;
    return TPageHost::eventFilter(Watched, Event);
}

} // namespace documents
