#include "shell/mainwindow/typeahead.h"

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
// focused control may claim it first, else a command with that key runs.
void deliver(QWidget *Target, const QKeyEvent &Key)
{
    if (Key.type() == QEvent::KeyPress) {
        const std::unique_ptr<QKeyEvent> claim = copyOf(QEvent::ShortcutOverride, Key);
        claim->ignore();
        QCoreApplication::sendEvent(Target, claim.get());
        if (!claim->isAccepted())
            if (QAction *command = FindShortcutCommand(QKeySequence(Key.keyCombination()))) {
                command->trigger();
                return;
            }
    }
    const std::unique_ptr<QKeyEvent> key = copyOf(Key.type(), Key);
    QCoreApplication::sendEvent(Target, key.get());
}

// Where the keyboard went once the window closed: a modal window shown, also
// before the window system has made it active; else the focused widget where
// it is shown, else the main window's own focus.
QWidget *typeAheadReceiver()
{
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
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !Event->spontaneous())
            return false;
        auto *window = qobject_cast<QWindow *>(Watched);
        if (!window || window->isVisible())
            return false;
        QWidget *closed = topLevelOf(window);
        if (!closed || closed == Mirovel())
            return false;
        if (QWidget *target = typeAheadReceiver(); !target || target->window() == closed)
            return false;
        hold(*static_cast<QKeyEvent *>(Event));
        return true;
    }

private:
    // The keys wait until the window's closing has run its course: a dialog
    // run modally hands its answer to the code that ran it only once its own
    // event loop has ended, and keys typed after the answer follow it, in
    // the order typed. Posted, they come before any key read later.
    void hold(const QKeyEvent &Key)
    {
        FHeld.push_back(copyOf(Key.type(), Key));
        if (FHeld.size() == 1)
            QMetaObject::invokeMethod(this, &TTypeAheadKeys::handOn, Qt::QueuedConnection);
    }
    void handOn()
    {
        while (!FHeld.empty()) {
            const std::unique_ptr<QKeyEvent> key = std::move(FHeld.front());
            FHeld.pop_front();
            // Should the key open a window that runs its own event loop (a
            // dialog), the keys after it go there.
            if (!FHeld.empty())
                QMetaObject::invokeMethod(this, &TTypeAheadKeys::handOn, Qt::QueuedConnection);
            if (QWidget *target = typeAheadReceiver())
                deliver(target, *key);
        }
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
