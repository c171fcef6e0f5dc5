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

    FHost = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    FHost->setAttribute(Qt::WA_QuitOnClose, false);
    bareLayout(FHost);
    FHost->installEventFilter(this);
    FHost->winId();
    placeHost();
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this](QWindow *Window) { focusWindowChanged(Window); });
}

TBrowserSite::~TBrowserSite()
{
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
    if (!FHost || Window != FHost->windowHandle())
        return;
    // The keys go to the page now: the widget that had them in the window
    // around (the editor) must not go on showing a caret as if they were its.
    QWidget *focus = QApplication::focusWidget();
    if (focus && !FHost->isAncestorOf(focus))
        focus->clearFocus();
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
    }
    return QWidget::eventFilter(Watched, Event);
}

} // namespace documents
