#include "platform/KeyboardHandOff.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QElapsedTimer>
#include <QRect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace platform {

namespace {

xcb_connection_t *x11Connection()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The X server ignores a focus request stamped earlier than the last focus
// change, and one stamped "now" may undo a change made meanwhile by the
// window manager: the time of the last input the program saw is what the
// protocol asks for.
xcb_timestamp_t lastInputTime = XCB_CURRENT_TIME;

QWindow *liveWindow(xcb_window_t Id)
{
    const QWindowList windows = QGuiApplication::allWindows();
    for (QWindow *w : windows)
        if (w->handle() && w->winId() == Id)
            return w;
    return nullptr;
}

bool isLiveWindow(xcb_window_t Id)
{
    return liveWindow(Id) != nullptr;
}

// Whether Qt drops keys for Window because a dialog blocks it: an application
// modal one blocks every window but its own and those standing over it, a
// window modal one the windows it stands over.
bool blockedByDialog(QWindow *Window)
{
    QWindow *dialog = QGuiApplication::modalWindow();
    if (!Window || !dialog || !dialog->isVisible())
        return false;
    for (QWindow *w = Window; w; w = w->parent(QWindow::IncludeTransients))
        if (w == dialog)
            return false;
    if (dialog->modality() == Qt::ApplicationModal)
        return true;
    QWindow *top = Window;
    while (QWindow *up = top->parent(QWindow::ExcludeTransients))
        top = up;
    for (QWindow *w = dialog->transientParent(); w; w = w->transientParent())
        if (w == top)
            return true;
    return false;
}

// A key as the X server sent it; Qt gives the program the same time and key
// code.
struct TSentKey {
    xcb_timestamp_t Time;
    xcb_keycode_t Code;
    bool Press;
};

class TKeysOfDestroyedWindows : public QAbstractNativeEventFilter {
public:
    std::function<QWindow *()> Receiver;
    // The keys read from the X server for a window of ours, oldest first.
    // Qt reads every key waiting at once and then hands them out one by one:
    // those after the one being handed out are typed ahead. A key Qt never
    // hands out (its window blocked by a dialog) is older than the next one
    // it does, and is dropped then.
    std::deque<TSentKey> Sent;
    QPointer<QCoreApplication> InstalledOn;
    // The XInput extension's events carry the pointer's and the keyboard's
    // times; 0 until known.
    uint8_t XInputOpcode = 0;

    bool nativeEventFilter(const QByteArray &Type, void *Message, qintptr *) override
    {
        if (Type != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(Message);
        const uint8_t type = event->response_type & ~0x80;
        if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
            auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
            const bool ours = event->response_type & 0x80;
            if (!ours)
                lastInputTime = key->time;
            else if (FSentBack > 0)
                --FSentBack;
            readdress(key);
            if (!ours && mustWait(key)) {
                wait(*key);
                return true;
            }
            if (isLiveWindow(key->event)) {
                // Bounded: keys read while nothing asks are of no use later.
                if (Sent.size() >= 256)
                    Sent.pop_front();
                Sent.push_back({key->time, key->detail, type == XCB_KEY_PRESS});
            }
            if (ours && FSentBack == 0 && !FWaiting.empty())
                if (QWindow *to = liveWindow(FFocus); to && !blockedByDialog(to))
                    sendWaitingTo(to);
        } else if (type == XCB_FOCUS_IN) {
            auto *focus = reinterpret_cast<xcb_focus_in_event_t *>(event);
            if (focus->detail != XCB_NOTIFY_DETAIL_POINTER && isLiveWindow(focus->event)) {
                FFocus = focus->event;
                QWindow *to = liveWindow(FFocus);
                if (!FWaiting.empty() && FSentBack == 0 && !blockedByDialog(to))
                    sendWaitingTo(to);
            }
        } else if (type == XCB_GE_GENERIC && XInputOpcode) {
            // Every XInput 2 event starts alike: its kind and device, then its
            // time.
            auto *generic = reinterpret_cast<const uint8_t *>(event);
            if (generic[1] == XInputOpcode) {
                xcb_timestamp_t time;
                std::memcpy(&time, generic + 12, sizeof time);
                lastInputTime = time;
            }
        }
        return false;
    }

private:
    // Qt hands a key to the window named in the event, and drops it when that
    // window is gone: the key is put into the receiver's window, which then
    // takes it as typed there, commands' keys included.
    void readdress(xcb_key_press_event_t *Key)
    {
        if (!Receiver || isLiveWindow(Key->event))
            return;
        QWindow *to = Receiver();
        if (!to || !to->handle())
            return;
        Key->event = xcb_window_t(to->winId());
        Key->child = XCB_NONE;
    }

    // A dialog shown blocks the window it was opened from at once, but the
    // keyboard comes to it only once the window manager (or the X server)
    // has given it the focus: keys typed meanwhile are sent to the blocked
    // window, where Qt drops them. They wait, with every key after them, and
    // are sent again, in order, to the window that then has the keyboard.
    bool mustWait(const xcb_key_press_event_t *Key) const
    {
        return !FWaiting.empty() || FSentBack > 0 || blockedByDialog(liveWindow(Key->event));
    }
    void wait(const xcb_key_press_event_t &Key)
    {
        FWaiting.push_back(Key);
        // A dialog that never gets the keyboard (a window manager that
        // refuses it the focus) leaves Qt nowhere to give them: after a while
        // they go where the keyboard is, or are dropped as Qt drops them.
        if (!FGiveUp) {
            // Goes with the application, before this filter is destroyed.
            FGiveUp = new QTimer(QCoreApplication::instance());
            FGiveUp->setSingleShot(true);
            FGiveUp->setInterval(kWaitMs);
            QObject::connect(FGiveUp, &QTimer::timeout, [this] {
                FSentBack = 0;
                if (QWindow *to = liveWindow(FFocus); to && !blockedByDialog(to))
                    sendWaitingTo(to);
                else
                    FWaiting.clear();
            });
        }
        if (!FGiveUp->isActive())
            FGiveUp->start();
    }
    // Sent through the X server, so that Qt reads them as keys of To, after
    // the focus change that gave To the keyboard.
    void sendWaitingTo(QWindow *To)
    {
        xcb_connection_t *c = x11Connection();
        if (FGiveUp)
            FGiveUp->stop();
        if (!c || !To->handle()) {
            FWaiting.clear();
            return;
        }
        for (xcb_key_press_event_t key : FWaiting) {
            key.event = xcb_window_t(To->winId());
            key.child = XCB_NONE;
            xcb_send_event(c, false, key.event, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char *>(&key));
            ++FSentBack;
        }
        FWaiting.clear();
        xcb_flush(c);
    }

    static constexpr int kWaitMs = 2000;
    std::deque<xcb_key_press_event_t> FWaiting;
    // Keys sent again that have not come back yet.
    int FSentBack = 0;
    // The window of ours the X server last gave the keyboard.
    xcb_window_t FFocus = XCB_NONE;
    QPointer<QTimer> FGiveUp;
};

TKeysOfDestroyedWindows &keysOfDestroyedWindows()
{
    static TKeysOfDestroyedWindows filter;
    return filter;
}

uint8_t xinputOpcode(xcb_connection_t *C)
{
    static const char name[] = "XInputExtension";
    xcb_query_extension_reply_t *reply = xcb_query_extension_reply(
        C, xcb_query_extension(C, uint16_t(std::strlen(name)), name), nullptr);
    const uint8_t opcode = reply && reply->present ? reply->major_opcode : 0;
    std::free(reply);
    return opcode;
}

// Drops the exposures of an area its window has already drawn anew (DropExposuresDrawn).
class TDrawnExposures : public QAbstractNativeEventFilter {
public:
    xcb_window_t Window = XCB_NONE;
    QRect Area;
    QElapsedTimer Since;
    bool PassedSome = false;
    QPointer<QCoreApplication> InstalledOn;

    bool nativeEventFilter(const QByteArray &Type, void *Message, qintptr *) override
    {
        if (Window == XCB_NONE || Type != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(Message);
        if ((event->response_type & ~0x80) != XCB_EXPOSE)
            return false;
        auto *expose = reinterpret_cast<xcb_expose_event_t *>(event);
        if (expose->window != Window)
            return false;
        if (Since.elapsed() > 250) {
            Window = XCB_NONE;
            return false;
        }
        const bool inside = Area.contains(QRect(expose->x, expose->y, expose->width, expose->height));
        // Qt draws a run of exposures at its last one (count 0): that one goes through
        // whenever an earlier one of the run did.
        const bool drop = inside && !(expose->count == 0 && PassedSome);
        if (!drop)
            PassedSome = true;
        if (expose->count == 0)
            Window = XCB_NONE; // the run is over
        return drop;
    }
};

TDrawnExposures &drawnExposures()
{
    static TDrawnExposures filter;
    return filter;
}

} // namespace

void SyncWithWindowSystem()
{
    if (xcb_connection_t *c = x11Connection())
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void DropExposuresDrawn(QWindow *Target, const QRect &Area)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !x11Connection() || !Target || !Target->handle())
        return;
    TDrawnExposures &filter = drawnExposures();
    if (filter.InstalledOn != app) {
        app->installNativeEventFilter(&filter);
        filter.InstalledOn = app;
    }
    filter.Window = xcb_window_t(Target->winId());
    filter.Area = Area;
    filter.PassedSome = false;
    filter.Since.start();
}

void ReaddressKeysOfDestroyedWindows(std::function<QWindow *()> Receiver)
{
    TKeysOfDestroyedWindows &filter = keysOfDestroyedWindows();
    filter.Receiver = std::move(Receiver);
    QCoreApplication *app = QCoreApplication::instance();
    xcb_connection_t *c = x11Connection();
    if (!app || !c || filter.InstalledOn == app)
        return;
    filter.XInputOpcode = xinputOpcode(c);
    app->installNativeEventFilter(&filter);
    filter.InstalledOn = app;
}

int KeysPressedBehind(const QKeyEvent &Key)
{
    std::deque<TSentKey> &sent = keysOfDestroyedWindows().Sent;
    const bool press = Key.type() != QEvent::KeyRelease;
    const auto it = std::find_if(sent.begin(), sent.end(), [&](const TSentKey &K) {
        return K.Time == xcb_timestamp_t(Key.timestamp()) && K.Code == Key.nativeScanCode() &&
               K.Press == press;
    });
    if (it == sent.end())
        return 0;
    // The key itself stays: its shortcut override and its press are asked
    // about alike.
    sent.erase(sent.begin(), it);
    return int(
        std::count_if(sent.begin() + 1, sent.end(), [](const TSentKey &K) { return K.Press; }));
}

void GiveKeyboardTo(QWindow *Target)
{
    if (!Target || !Target->isVisible() || (Target->windowStates() & Qt::WindowMinimized))
        return;
    // Asked of the X server directly, not through the window manager, whose
    // answer would come after the closing window is gone. The program has the
    // focus now, and may pass it between its own windows.
    if (xcb_connection_t *c = x11Connection(); c && Target->handle()) {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(Target->winId()),
                            lastInputTime);
        xcb_flush(c);
    }
    Target->requestActivate();
}

} // namespace platform
