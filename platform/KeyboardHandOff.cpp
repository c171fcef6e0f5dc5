#include "platform/KeyboardHandOff.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QElapsedTimer>
#include <QRect>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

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

bool isLiveWindow(xcb_window_t Id)
{
    const QWindowList windows = QGuiApplication::allWindows();
    for (const QWindow *w : windows)
        if (w->handle() && w->winId() == Id)
            return true;
    return false;
}

class TKeysOfDestroyedWindows : public QAbstractNativeEventFilter {
public:
    std::function<QWindow *()> Receiver;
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
            lastInputTime = key->time;
            readdress(key);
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
