#include "documents/preview/browsersite.h"

#include <QApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace documents {

namespace {

QVBoxLayout *bareLayout(QWidget *Owner)
{
    auto *layout = new QVBoxLayout(Owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// How long a page asked to take the keyboard before its window appeared still takes it.
constexpr qint64 kKeysOnceShownMs = 3000;

// The property of a site's own window that leads back to the site.
constexpr char kSiteProperty[] = "corvaneBrowserSite";

bool isDrag(QEvent::Type Type)
{
    return Type == QEvent::DragEnter || Type == QEvent::DragMove || Type == QEvent::DragLeave ||
           Type == QEvent::Drop;
}

} // namespace

bool TBrowserSite::OwnWindows()
{
    // X11 places child windows and moves the keyboard between them as asked.
    // Elsewhere (the offscreen and minimal platforms of tests and tools) a
    // window cannot be another's child: there the view stays a widget, and
    // those platforms compose nothing anyway.
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

TBrowserSite::TBrowserSite(QWidget *Parent) : QWidget(Parent)
{
    bareLayout(this);
    if (!OwnWindows())
        return;
    // The view's window cannot sit straight in a container: Qt hands the
    // keyboard focus of a widget window that is the child of another widget
    // window to the outer one, and the page would never get a key. A plain
    // window between the two keeps the view's window its own receiver.
    FSocket = new QWindow;
    FSocket->installEventFilter(this);
    // Placed by hand over the visible part, not by the layout.
    FContainer = QWidget::createWindowContainer(FSocket, this);
    FContainer->setMinimumSize(1, 1);
    // Inside a scroll area the container makes itself a native widget, and
    // with it, by default, every widget up to the window and every sibling on
    // the way: the whole window would be drawn as dozens of windows.
    FContainer->setAttribute(Qt::WA_DontCreateNativeAncestors);

    // Kept from the window manager: Qt makes the host's window again as a top-level one
    // when a browser view turns it to composing, and shows it. A window manager takes
    // the showing of a top-level window on itself (and frames it); moved into the socket
    // meanwhile, the window stayed hidden for good, or was taken back out onto the
    // desktop, and the page never showed in its place.
    FHost =
        new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    FHost->setAttribute(Qt::WA_QuitOnClose, false);
    FHost->setProperty(kSiteProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    bareLayout(FHost);
    FHost->installEventFilter(this);
    FHost->winId();
    placeHost();
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this](QWindow *Window) { focusWindowChanged(Window); });
    // Looked at once the focus settled: while the page's window is being activated, Qt
    // hands the focus to the outer window's widget for a moment.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *Old, QWidget *Now) {
        // The widget to give the keys back to when the page's window loses them:
        // the last one of the window around that had them.
        const auto around = [this](QWidget *W) {
            return W && !FHost->isAncestorOf(W) && W->window() == window();
        };
        if (around(Now))
            FOuterFocus = Now;
        else if (!Now && around(Old))
            FOuterFocus = Old;
        if (Now && !FHost->isAncestorOf(Now))
            QMetaObject::invokeMethod(
                this, [this] { focusMovedOut(); }, Qt::QueuedConnection);
    });
}

TBrowserSite::~TBrowserSite()
{
    handBackKeyboard();
    // The host's window is a child of the socket, which the container deletes
    // with itself: the host goes first, with whatever view is still in it.
    delete FHost;
    FHost = nullptr;
}

void TBrowserSite::placeHost()
{
    QWindow *own = FHost->windowHandle();
    if (!own || own->parent() == FSocket)
        return;
    own->setParent(FSocket);
    own->installEventFilter(this);
    FHost->show();
    applyVisiblePart();
}

void TBrowserSite::FocusView(QWidget *View, Qt::FocusReason Reason)
{
    if (!View)
        return;
    View->setFocus(Reason);
    QWidget *own = View->window();
    if (auto *site =
            own ? static_cast<TBrowserSite *>(own->property(kSiteProperty).value<QObject *>())
                : nullptr)
        site->takeKeyboard();
}

void TBrowserSite::takeKeyboard()
{
    QWindow *own = FHost ? FHost->windowHandle() : nullptr;
    if (!own || QGuiApplication::focusWindow() == own)
        return;
    // A window not yet on the screen (a panel shown a moment ago) cannot take the
    // keyboard: it takes it as it appears, if that is soon (a panel shown much later,
    // by the user, takes nothing from where they type).
    FKeysOnceShown = !own->isExposed();
    if (FKeysOnceShown)
        FKeysAsked.start();
    else
        own->requestActivate();
}

bool TBrowserSite::Contains(const QWidget *Ancestor, const QWidget *W)
{
    while (W && Ancestor) {
        if (W == Ancestor)
            return true;
        if (W->isWindow()) {
            QObject *site = W->property(kSiteProperty).value<QObject *>();
            W = site ? static_cast<const QWidget *>(static_cast<TBrowserSite *>(site)) : nullptr;
        } else {
            W = W->parentWidget();
        }
    }
    return false;
}

void TBrowserSite::SetVisiblePart(const QRect &Part)
{
    const QRect part = Part.intersected(rect()) == rect() ? QRect() : Part.intersected(rect());
    if (part == FVisible)
        return;
    FVisible = part;
    applyVisiblePart();
}

void TBrowserSite::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    applyVisiblePart();
}

void TBrowserSite::applyVisiblePart()
{
    if (!FHost)
        return;
    QRect shown = FVisible.isNull() ? rect() : FVisible;
    // A site scrolled wholly out of sight keeps a sliver: an empty window is
    // a hidden one, and its page would stop drawing.
    if (shown.isEmpty())
        shown = QRect(0, 0, 1, 1);
    FContainer->setGeometry(shown);
    FHost->setGeometry(QRect(-shown.topLeft(), size()));
}

void TBrowserSite::SetView(QWidget *View)
{
    if (!View)
        return;
    QWidget *into = FHost ? FHost : this;
    View->setParent(into);
    into->layout()->addWidget(View);
    View->show();
}

void TBrowserSite::focusWindowChanged(QWindow *Window)
{
    if (!FHost)
        return;
    if (Window && Window == FHost->windowHandle()) {
        FHadKeys = true;
        // The keys go to the page now: the widget that had them in the window
        // around (the editor) must not go on showing a caret as if they were its.
        QWidget *focus = QApplication::focusWidget();
        if (focus && !FHost->isAncestorOf(focus)) {
            FOuterFocus = focus;
            focus->clearFocus();
        }
        return;
    }
    if (!FHadKeys)
        return;
    FHadKeys = false;
    // The window system handed the keys back to the window around (the page's
    // panel closed or hidden under them): the widget that had them before takes
    // them again, unless another one already did.
    if (Window && Window == window()->windowHandle() && !QApplication::focusWidget() &&
        FOuterFocus && FOuterFocus->isVisible() && FOuterFocus->window() == window())
        FOuterFocus->setFocus(Qt::OtherFocusReason);
}

void TBrowserSite::handBackKeyboard()
{
    // A site hidden or gone while its page had the keys (its panel closed by a
    // shortcut typed in the page) leaves them to the window around, with the widget
    // that had them before, or nobody would get the next key.
    QWindow *own = FHost ? FHost->windowHandle() : nullptr;
    if (!own || QGuiApplication::focusWindow() != own)
        return;
    if (QWindow *outer = window()->windowHandle())
        outer->requestActivate();
    if (FOuterFocus && FOuterFocus->isVisible())
        FOuterFocus->setFocus(Qt::OtherFocusReason);
}

void TBrowserSite::hideEvent(QHideEvent *Event)
{
    QWidget::hideEvent(Event);
    handBackKeyboard();
}

void TBrowserSite::focusMovedOut()
{
    // A widget outside took the focus by code (the editor after a command ran from
    // the page): the keys follow it, not only its caret.
    QWidget *focus = QApplication::focusWidget();
    QWindow *own = FHost->windowHandle();
    if (!focus || FHost->isAncestorOf(focus) || !own || QGuiApplication::focusWindow() != own)
        return;
    if (QWindow *outer = focus->window()->windowHandle())
        outer->requestActivate();
}

bool TBrowserSite::eventFilter(QObject *Watched, QEvent *Event)
{
    if (FHost && Watched == FSocket) {
        if (isDrag(Event->type())) {
            // The container hands drags to its window: on to the page.
            QCoreApplication::sendEvent(FHost->windowHandle(), Event);
            return true;
        }
    } else if (Watched == FHost) {
        // Qt makes a widget window again, as a top-level one, when the first
        // browser view in it turns it to composing: back into the socket.
        if (Event->type() == QEvent::WinIdChange)
            QMetaObject::invokeMethod(
                this, [this] { placeHost(); }, Qt::QueuedConnection);
    } else if (FHost && Watched == FHost->windowHandle()) {
        // A click in the page asks for the keyboard, as a click in a widget does.
        if (Event->type() == QEvent::MouseButtonPress &&
            QGuiApplication::focusWindow() != FHost->windowHandle())
            FHost->windowHandle()->requestActivate();
        if (Event->type() == QEvent::Expose && FKeysOnceShown &&
            FHost->windowHandle()->isExposed()) {
            FKeysOnceShown = false;
            if (FKeysAsked.elapsed() < kKeysOnceShownMs)
                FHost->windowHandle()->requestActivate();
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

} // namespace documents
