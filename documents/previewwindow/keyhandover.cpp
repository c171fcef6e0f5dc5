#include "documents/previewwindow/keyhandover.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

namespace documents {

namespace {

// Sees the events of the whole program (the browser's own widgets among them)
// while it lasts; it only reads which window an event is bound for, and takes
// nothing but key events bound for From.
class TKeyHandOver : public QObject {
public:
    TKeyHandOver(QWidget *From, QWidget *To)
        : FFrom(From), FTo(To), FToWasActive(QApplication::activeWindow() == To)
    {
        FDeadline.setSingleShot(true);
        FDeadline.setInterval(kKeyHandOverMs);
        connect(&FDeadline, &QTimer::timeout, this, [this] { end(); });
        FDeadline.start();
        qApp->installEventFilter(this);
    }
    ~TKeyHandOver() override { qApp->removeEventFilter(this); }

    void end()
    {
        qApp->removeEventFilter(this);
        FDeadline.stop();
        deleteLater();
        FEnded = true;
    }
    bool ended() const { return FEnded; }

protected:
    bool eventFilter(QObject *Receiver, QEvent *Event) override
    {
        if (FEnded)
            return false;
        const QEvent::Type type = Event->type();
        const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease ||
                         type == QEvent::ShortcutOverride;
        if (!key && type != QEvent::MouseButtonPress && type != QEvent::WindowActivate)
            return false;
        if (!FFrom || !FTo || !FTo->isVisible()) {
            end();
            return false;
        }
        if (type == QEvent::WindowActivate) {
            // Back in the window behind (the user switched to it): its keys
            // are its own again.
            if (Receiver == FTo)
                FToWasActive = true;
            else if (Receiver == FFrom && FToWasActive)
                end();
            return false;
        }
        if (boundForTo(Receiver)) {
            if (!key)
                return false;
            // The desktop delivers the keys to the new window now.
            if (Event->spontaneous()) {
                end();
                return false;
            }
            // A key sent on below: Qt would try the shortcuts of the active
            // window first, which may still be the one behind.
            if (type == QEvent::ShortcutOverride) {
                Event->accept();
                return true;
            }
            return false;
        }
        if (!boundForFrom(Receiver))
            return false;
        if (type == QEvent::MouseButtonPress) {
            // The user went back to the window behind.
            end();
            return false;
        }
        if (type == QEvent::ShortcutOverride) {
            // No command of the window behind acts on the key: it comes
            // back as a key press, which goes on to the new window.
            Event->accept();
            return true;
        }
        forward(static_cast<QKeyEvent *>(Event));
        return true;
    }

private:
    bool boundForTo(QObject *Receiver) const
    {
        auto *widget = qobject_cast<QWidget *>(Receiver);
        return widget && widget->window() == FTo;
    }
    bool boundForFrom(QObject *Receiver) const
    {
        if (auto *window = qobject_cast<QWindow *>(Receiver))
            return window == FFrom->windowHandle();
        if (auto *widget = qobject_cast<QWidget *>(Receiver))
            return widget->window() == FFrom;
        return false;
    }

    void forward(QKeyEvent *Key)
    {
        // The window's own keys (Esc, F5) act as they would there.
        if (Key->type() == QEvent::KeyPress) {
            const QKeySequence typed(Key->keyCombination());
            for (QAction *action : FTo->actions())
                if (action->isEnabled() && !action->shortcut().isEmpty() &&
                    action->shortcut() == typed) {
                    action->trigger();
                    return;
                }
        }
        QKeyEvent copy(Key->type(), Key->key(), Key->modifiers(), Key->nativeScanCode(),
                       Key->nativeVirtualKey(), Key->nativeModifiers(), Key->text(),
                       Key->isAutoRepeat(), quint16(Key->count()));
        // To the widget that takes the window's keys: the page's own when
        // the focus widget hands them on (a browser view does).
        QWidget *target = FTo->focusWidget() ? FTo->focusWidget() : FTo.data();
        while (target->focusProxy())
            target = target->focusProxy();
        QCoreApplication::sendEvent(target, &copy);
    }

    QPointer<QWidget> FFrom;
    QPointer<QWidget> FTo;
    QTimer FDeadline;
    bool FToWasActive = false;
    bool FEnded = false;
};

QPointer<TKeyHandOver> &current()
{
    static QPointer<TKeyHandOver> handOver;
    return handOver;
}

} // namespace

void HandKeysOver(QWidget *From, QWidget *To)
{
    if (current())
        current()->end();
    if (!From || !To || From == To)
        return;
    current() = new TKeyHandOver(From, To);
}

bool KeysHandedOver()
{
    return current() && !current()->ended();
}

} // namespace documents
