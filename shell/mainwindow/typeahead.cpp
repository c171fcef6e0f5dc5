#include "shell/mainwindow/typeahead.h"

#include "shell/mainwindow/childformmanager.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/mainwindow/shortcuts.h"

#include "platform/KeyboardHandOff.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include <deque>
#include <memory>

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

std::unique_ptr<QKeyEvent> copyOf(QEvent::Type Type, const QKeyEvent &Key)
{
    return std::make_unique<QKeyEvent>(Type, Key.key(), Key.modifiers(), Key.nativeScanCode(),
                                       Key.nativeVirtualKey(), Key.nativeModifiers(), Key.text(),
                                       Key.isAutoRepeat(), Key.count());
}

// Delivers a key as the application delivers one typed into Target: the
// focused control may claim it first, else a command with that key runs. The
// main window's commands do not answer keys meant for a dialog that blocks it.
void deliver(QWidget *Target, const QKeyEvent &Key)
{
    if (Key.type() == QEvent::KeyPress) {
        const std::unique_ptr<QKeyEvent> claim = copyOf(QEvent::ShortcutOverride, Key);
        claim->ignore();
        QCoreApplication::sendEvent(Target, claim.get());
        if (!claim->isAccepted() && !QApplication::activeModalWidget())
            if (QAction *command = FindShortcutCommand(QKeySequence(Key.keyCombination()))) {
                command->trigger();
                return;
            }
    }
    const std::unique_ptr<QKeyEvent> key = copyOf(Key.type(), Key);
    QCoreApplication::sendEvent(Target, key.get());
}

// Where the keyboard went once the window closed: as Qt gives a key, to a
// widget that grabbed the keyboard or an open menu first; then a modal window
// shown, also before the window system has made it active; else the focused
// widget where it is shown, else the main window's own focus.
QWidget *typeAheadReceiver()
{
    if (QWidget *grabber = QWidget::keyboardGrabber(); showing(grabber))
        return grabber;
    if (QWidget *popup = QApplication::activePopupWidget(); showing(popup)) {
        QWidget *inside = popup->focusWidget();
        return showing(inside) ? inside : popup;
    }
    QWidget *focus = QApplication::focusWidget();
    if (QWidget *modal = QApplication::activeModalWidget();
        showing(modal) && !(showing(focus) && focus->window() == modal)) {
        QWidget *inside = modal->focusWidget();
        return showing(inside) ? inside : modal;
    }
    if (showing(focus))
        return focus;
    TMirovel *main = Mirovel();
    if (!main || !main->isVisible())
        return nullptr;
    focus = main->focusWidget();
    return showing(focus) ? focus : main;
}

// The main window or a document window of its own: where the commands' keys
// are typed.
bool isCommandWindow(const QWidget *Top)
{
    TMirovel *main = Mirovel();
    return main && (Top == main || ChildFormManager().IsHostWindow(Top));
}

// A key the window system gave, told apart from another by its time and code.
struct TKeyStamp {
    quint64 Time = 0;
    quint32 Code = 0;
    int Key = 0;
    bool Set = false;
    static TKeyStamp of(const QKeyEvent &K)
    {
        return {K.timestamp(), K.nativeScanCode(), K.key(), true};
    }
    bool operator==(const TKeyStamp &) const = default;
};

class TTypeAheadKeys : public QObject {
public:
    explicit TTypeAheadKeys(QObject *Owner) : QObject(Owner) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        const QEvent::Type type = Event->type();
        if (type == QEvent::Show)
            if (auto *window = qobject_cast<QWindow *>(Watched))
                connect(window, &QWindow::visibleChanged, this, &TTypeAheadKeys::visibilityChanged,
                        Qt::UniqueConnection);
        // Only what the window system sends: keys passed on inside the
        // program (a browser view to its page) are not typed ahead.
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease &&
             type != QEvent::ShortcutOverride) ||
            !Event->spontaneous())
            return false;
        auto *window = qobject_cast<QWindow *>(Watched);
        QWidget *top = window ? topLevelOf(window) : nullptr;
        if (!top)
            return false;
        auto *key = static_cast<QKeyEvent *>(Event);
        if (type == QEvent::KeyPress && FClaimed.Set && FClaimed == TKeyStamp::of(*key)) {
            // Held already when its shortcut override came.
            FClaimed = {};
            return true;
        }
        if (!mustHold(window, top, *key))
            return false;
        if (type == QEvent::ShortcutOverride) {
            // Claimed, so that no command runs on it now; the key press
            // that follows is held in its place.
            FClaimed = TKeyStamp::of(*key);
            FHeld.push_back(copyOf(QEvent::KeyPress, *key));
            Event->accept();
        } else {
            FHeld.push_back(copyOf(type, *key));
        }
        if (FHeld.size() == 1)
            QMetaObject::invokeMethod(this, &TTypeAheadKeys::handOn, Qt::QueuedConnection);
        return true;
    }

private:
    // Three kinds of key wait, to be handed on in the order typed:
    // - keys still coming for a window that closed, where the keyboard went
    //   elsewhere: they wait until its closing has run its course, for a
    //   dialog run modally hands its answer to the code that ran it only once
    //   its own event loop has ended;
    // - a command's key with keys typed behind it: the window system has
    //   sent them all to the window the command is typed in, and a dialog the
    //   command opens would block that window and lose them. Held, the
    //   command runs from here, and the keys after it go where the keyboard
    //   is then (the dialog);
    // - every key behind one waiting.
    bool mustHold(QWindow *Window, QWidget *Top, const QKeyEvent &Key) const
    {
        if (!FHeld.empty())
            return true;
        if (!Window->isVisible()) {
            if (Top == Mirovel())
                return false;
            QWidget *target = typeAheadReceiver();
            return target && target->window() != Top;
        }
        // What the window system says first: it is cheap, and most keys have
        // none behind them.
        return Key.type() == QEvent::ShortcutOverride && platform::KeysPressedBehind(Key) > 0 &&
               isCommandWindow(Top) && !QApplication::activeModalWidget() &&
               FindShortcutCommand(QKeySequence(Key.keyCombination()));
    }

    // One key at a time, each from the event loop: should a key open a window
    // that runs its own event loop (a dialog), the keys after it go there;
    // should it end one, those after it wait until the code that ran the
    // dialog has had its answer. Posted, they come before any key read later.
    void handOn()
    {
        if (FHeld.empty())
            return;
        const std::unique_ptr<QKeyEvent> key = std::move(FHeld.front());
        FHeld.pop_front();
        if (!FHeld.empty())
            QMetaObject::invokeMethod(this, &TTypeAheadKeys::handOn, Qt::QueuedConnection);
        if (QWidget *target = typeAheadReceiver())
            deliver(target, *key);
    }

    // Told before the window system is asked to hide the window.
    void visibilityChanged(bool Visible)
    {
        if (!Visible)
            handBackKeyboard(qobject_cast<QWindow *>(sender()));
    }

    // A window that has the keyboard hands it to the window it stands over
    // (the main window, or the dialog that opened it) before it is hidden.
    // Left to the window system, the keyboard would go where the mouse
    // pointer is, or nowhere, until the window below asks for it; keys typed
    // meanwhile would be lost.
    static void handBackKeyboard(QWindow *Closing)
    {
        TMirovel *main = Mirovel();
        if (!Closing || !main || Closing != QGuiApplication::focusWindow() ||
            !Closing->isTopLevel() || Closing == main->windowHandle() ||
            Closing->type() == Qt::Popup || Closing->type() == Qt::ToolTip)
            return;
        QWindow *below = Closing->transientParent();
        while (below && !below->isVisible())
            below = below->transientParent();
        if (!below && main->isVisible())
            below = main->windowHandle();
        platform::GiveKeyboardTo(below);
    }

    std::deque<std::unique_ptr<QKeyEvent>> FHeld;
    TKeyStamp FClaimed;
};

} // namespace

void InstallTypeAheadKeys(QObject *Owner)
{
    static QPointer<TTypeAheadKeys> filter;
    if (filter)
        return;
    filter = new TTypeAheadKeys(Owner);
    qApp->installEventFilter(filter);
    // Keys already sent to a window that is gone when they are read.
    platform::ReaddressKeysOfDestroyedWindows([]() -> QWindow * {
        QWidget *to = typeAheadReceiver();
        return to ? to->window()->windowHandle() : nullptr;
    });
}

} // namespace shell
