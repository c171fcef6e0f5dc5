/*
 * Decides by Qt platform name first and asks the X server only when that settles nothing. There it
 * looks for an owner of the screen's compositing selection, anew on each call, over Qt's own
 * connection, which must not be closed here.
 */
#include "platform/Compositing.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

bool translucentWindowsComposited()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return false;
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("offscreen"))
        return true;
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    // The default screen's number is the display's; its selection is held by the
    // compositing manager while one runs.
    int screen = 0;
    // Only a dot after the last colon starts a screen number: ":0.1" gives 1, while ":0" and
    // "my.host:0" give 0.
    if (const char *display = std::getenv("DISPLAY"))
        if (const char *dot = std::strrchr(display, '.'); dot && dot > std::strrchr(display, ':'))
            screen = std::atoi(dot + 1);
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    // The 1 asks for an existing atom only; if the name was never used, the answer is
    // XCB_ATOM_NONE and there is no owner.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.c_str()), nullptr);
    if (!atom)
        return false;
    bool owned = false;
    if (atom->atom != XCB_ATOM_NONE) {
        if (xcb_get_selection_owner_reply_t *owner =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr)) {
            owned = owner->owner != XCB_NONE;
            std::free(owner);
        }
    }
    std::free(atom);
    return owned;
}

} // namespace platform
