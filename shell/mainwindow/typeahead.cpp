#include "shell/mainwindow/typeahead.h"

#include "shell/mainwindow/pernolyu.h"
#include "shell/mainwindow/shortcuts.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace shell {

namespace {

bool showing(const QWidget *W)
{
    return W && W->isVisible() && W->window()->isVisible();
}

// Our own top-level widget behind a window of the window system; browser
// pages' internal windows and other windows are not ours to redirect.
QWidget *topLevelOf(const QWindow *Window)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowHandle() == Window)
            return w;
    return nullptr;
}

QKeyEvent copyOf(QEvent::Type Type, const QKeyEvent &Key)
{
    return QKeyEvent(Type, Key.key(), Key.modifiers(), Key.nativeScanCode(), Key.nativeVirtualKey(),
                     Key.nativeModifiers(), Key.text(), Key.isAutoRepeat(), Key.count());
}

// Delivers a key as the application delivers one typed into Target: the
// focused control may claim it first, else a command with that key runs.
void deliver(QWidget *Target, const QKeyEvent &Key)
{
    if (Key.type() == QEvent::KeyPress) {
        QKeyEvent claim = copyOf(QEvent::ShortcutOverride, Key);
        claim.ignore();
        QCoreApplication::sendEvent(Target, &claim);
        if (!claim.isAccepted())
            if (QAction *command = FindShortcutCommand(QKeySequence(Key.keyCombination()))) {
                command->trigger();
                return;
            }
    }
    QKeyEvent key = copyOf(Key.type(), Key);
    QCoreApplication::sendEvent(Target, &key);
}

// Where the keyboard went once the window closed: the focused widget where it
// is shown, else the focus of a modal window, else the main window's own focus.
QWidget *typeAheadReceiver()
{
    if (QWidget *focus = QApplication::focusWidget(); showing(focus))
        return focus;
    if (QWidget *modal = QApplication::activeModalWidget(); showing(modal)) {
        QWidget *focus = modal->focusWidget();
        return showing(focus) ? focus : modal;
    }
    TMirovel *main = Mirovel();
    if (!main || !main->isVisible())
        return nullptr;
    QWidget *focus = main->focusWidget();
    return showing(focus) ? focus : main;
}

class TTypeAheadKeys : public QObject {
public:
    explicit TTypeAheadKeys(QObject *Owner) : QObject(Owner) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        const QEvent::Type type = Event->type();
        if (type == QEvent::DeferredDelete)
            return deferDeletion(Watched);
        if (type == QEvent::Close || type == QEvent::Hide)
            handBackKeyboard(Watched, type == QEvent::Close);
        // Only what the window system sends: keys passed on inside the
        // program (a browser view to its page) are not typed ahead.
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !Event->spontaneous())
            return false;
        auto *window = qobject_cast<QWindow *>(Watched);
        if (!window || window->isVisible())
            return false;
        QWidget *closed = topLevelOf(window);
        if (!closed || closed == Mirovel())
            return false;
        QWidget *target = typeAheadReceiver();
        if (!target || target->window() == closed)
            return false;
        deliver(target, *static_cast<QKeyEvent *>(Event));
        return true;
    }

private:
    // A window that had the keyboard hands it to the main window as it goes.
    // Activating the main window does nothing while a window of its own has
    // the keyboard, and without an explicit hand-back the window system sends
    // the keys typed meanwhile to whatever lies under the mouse pointer.
    static void handBackKeyboard(QObject *Watched, bool Closing)
    {
        auto *w = qobject_cast<QWidget *>(Watched);
        TMirovel *main = Mirovel();
        if (!w || !w->isWindow() || w == main || !main || !main->isVisible() ||
            !w->windowHandle() || QGuiApplication::focusWindow() != w->windowHandle())
            return;
        if (QWindow *back = main->windowHandle())
            back->requestActivate();
        // Before the window goes, so that no key finds the keyboard nowhere;
        // a window that refuses to close takes it back.
        if (Closing)
            QTimer::singleShot(0, w, [w] {
                if (w->isVisible())
                    w->activateWindow();
            });
    }

    // A closed window that is deleted at once takes the keys still on their
    // way to it along (the window system drops keys for a window that no
    // longer exists): it stays, hidden, until they have come.
    static bool deferDeletion(QObject *Watched)
    {
        auto *w = qobject_cast<QWidget *>(Watched);
        if (!w || !w->isWindow() || w->isVisible() || w == Mirovel() || !w->windowHandle() ||
            w->property(kDeferred).toBool())
            return false;
        w->setProperty(kDeferred, true);
        QTimer::singleShot(kKeysOnTheWayMs, w, [w] { w->deleteLater(); });
        return true;
    }

    static constexpr const char *kDeferred = "corvaneDeletionDeferred";
    // Well above the time the window system takes to hand the keyboard back.
    static constexpr int kKeysOnTheWayMs = 300;
};

} // namespace

void InstallTypeAheadKeys(QObject *Owner)
{
    static QPointer<TTypeAheadKeys> filter;
    if (filter)
        return;
    filter = new TTypeAheadKeys(Owner);
    qApp->installEventFilter(filter);
}

} // namespace shell
