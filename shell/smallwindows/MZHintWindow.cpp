/*
 * Replaces Qt's own tool tips with one shared label window. Install creates the window and makes
 * it an event filter on the application, so tool tip requests reach eventFilter before the widget
 * they are meant for. From there the text is looked up, measured and handed to ActivateHint, which
 * places the window on a monitor, animates it and starts the timer that ends it. HideHint is the
 * common way out, reached from the timer and from input, focus and leave events. FOwnerWidget ties
 * the visible hint to the widget it describes, and FActivating keeps the filter from hiding a hint
 * that is just being shown.
 */
#include "shell/smallwindows/MZHintWindow.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QToolTip>

namespace shell {

namespace {

// Holds the single hint window: null before Install and again once the application is about to
// quit, so callers of Instance must expect null.
TMZHintWindow *&instanceSlot()
{
    static TMZHintWindow *hint = nullptr;
    return hint;
}

// Tabs carry their own hint (a document's full path), the tab bar none.
QString hintOf(QWidget *Widget, const QPoint &Pos)
{
    if (auto *bar = qobject_cast<QTabBar *>(Widget)) {
        // tabAt gives -1 beside the tabs; the empty text then lets the event travel on to the tab
        // bar.
        const int index = bar->tabAt(Pos);
        return index >= 0 ? bar->tabToolTip(index) : QString();
    }
    return Widget->toolTip();
}

} // namespace

// The size is capped before the moves, so pushing the bottom or right edge inward cannot push the
// opposite edge out. On a 1920x1080 monitor at 0,0, a 100x20 hint at 1900,1070 becomes 24 high,
// ends at 1093, moves up to top 1056, and then moves left to 1820.
QRect PlaceHintRect(const QRect &Rect, const QRect &Monitor)
{
    QRect r = Rect;
    r.setHeight(r.height() + 4);
    if (r.width() > Monitor.width())
        r.setWidth(Monitor.width());
    if (r.height() > Monitor.height())
        r.setHeight(Monitor.height());
    if (r.bottom() > Monitor.bottom())
        r.moveBottom(Monitor.bottom());
    if (r.right() > Monitor.right())
        r.moveRight(Monitor.right());
    if (r.left() < Monitor.left())
        r.moveLeft(Monitor.left());
    if (Rect.bottom() < Monitor.top())
        r.moveTop(Monitor.top());
    return r;
}

TMZHintWindow::TMZHintWindow()
    : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      FHideTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("MZHintWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QToolTip::palette());
    setAutoFillBackground(true);
    setMargin(3);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setWordWrap(false);
    FHideTimer->setSingleShot(true);
    connect(FHideTimer, &QTimer::timeout, this, &TMZHintWindow::HideHint);
}

void TMZHintWindow::ActivateHint(const QRect &Rect, const QString &Hint)
{
    // Showing and raising a window can send focus and activation events through the application
    // filter; while this flag is set, eventFilter does not take them as a reason to hide.
    FActivating = true;
    setText(Hint);
    QScreen *screen = QGuiApplication::screenAt(Rect.topLeft());
    // A point in a gap between monitors belongs to no screen. The primary one stands in, and
    // without any screen the hint's own rectangle does.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect monitor = screen ? screen->geometry() : Rect;
    const QRect placed = PlaceHintRect(Rect, monitor);
    setGeometry(placed);

    // Hints that follow one another within 250 ms appear at once, so moving along a row of buttons
    // does not flicker. The first hint has no valid timer yet and may animate.
    const bool animate = (!FLastActivation.isValid() || FLastActivation.elapsed() > 250) &&
                         Hint.size() < 100 && QApplication::isEffectEnabled(Qt::UI_AnimateTooltip);
    if (animate && QApplication::isEffectEnabled(Qt::UI_FadeTooltip)) {
        setWindowOpacity(0.0);
        auto *fade = new QPropertyAnimation(this, "windowOpacity", this);
        fade->setDuration(100);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else if (animate) {
        // Slide away from the pointer: down when the hint lies below it.
        const bool below = placed.top() >= QCursor::pos().y();
        // The start rectangle is one pixel high on the edge nearest the pointer. For a hint from
        // 300 to 323 that lies above the pointer, it is row 323 and the top edge grows upward.
        QRect from = placed;
        if (below)
            from.setHeight(1);
        else
            from.setTop(placed.bottom());
        auto *slide = new QPropertyAnimation(this, "geometry", this);
        slide->setDuration(100);
        slide->setStartValue(from);
        slide->setEndValue(placed);
        slide->start(QAbstractAnimation::DeleteWhenStopped);
        setWindowOpacity(1.0);
    } else {
        setWindowOpacity(1.0);
    }
    show();
    raise();
    update();
    FLastActivation.start();
    // The time grows by 100 ms a character between 10 and 30 seconds: 50 characters stay 10 s, 150
    // stay 15 s, 300 or more stay 30 s. Starting the timer again drops the time left from an
    // earlier hint.
    FHideTimer->start(qBound(10000, int(Hint.size()) * 100, 30000));
    FActivating = false;
}

void TMZHintWindow::HideHint()
{
    FHideTimer->stop();
    hide();
    FOwnerWidget = nullptr;
}

// Needs the application object and does nothing without it, or when called twice. The window is
// deleted on aboutToQuit, while the application object still exists; deleting a filter object also
// takes it off the application.
void TMZHintWindow::Install()
{
    if (instanceSlot() || !qApp)
        return;
    instanceSlot() = new TMZHintWindow;
    qApp->installEventFilter(instanceSlot());
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        delete instanceSlot();
        instanceSlot() = nullptr;
    });
}

TMZHintWindow *TMZHintWindow::Instance()
{
    return instanceSlot();
}

bool TMZHintWindow::eventFilter(QObject *Watched, QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::ToolTip: {
        auto *widget = qobject_cast<QWidget *>(Watched);
        if (!widget)
            break;
        auto *help = static_cast<QHelpEvent *>(Event);
        const QString hint = hintOf(widget, help->pos());
        // Item views and other widgets with hints of their own keep them.
        if (hint.isEmpty())
            break;
        // A blank hint says nothing: no empty box under the pointer, from us or from Qt.
        if (hint.trimmed().isEmpty()) {
            HideHint();
            return true;
        }
        FOwnerWidget = widget;
        adjustSize();
        setText(hint);
        // Asked for after setText, because a label's size hint follows from its text.
        const QSize size = sizeHint();
        // The offset puts the hint below and slightly right of the pointer, so it usually slides
        // downward unless PlaceHintRect had to move it up.
        ActivateHint(QRect(help->globalPos() + QPoint(2, 16), size), hint);
        // Consuming the event keeps Qt from opening its own tool tip as well.
        return true;
    }
    // The filter sees leave events of the whole application, so those of other widgets must not
    // end this hint.
    case QEvent::Leave:
        if (Watched == FOwnerWidget)
            HideHint();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::WindowDeactivate:
    case QEvent::FocusOut:
        if (isVisible() && !FActivating)
            HideHint();
        break;
    default:
        break;
    }
    return false;
}

} // namespace shell
