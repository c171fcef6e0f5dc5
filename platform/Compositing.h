#pragma once
// Whether the desktop composes windows, so that a translucent window (a shadow)
// shows what lies below it instead of black: on X11 when a compositing manager
// holds the screen's _NET_WM_CM_S<n> selection, on Wayland always, and for the
// off-screen platform, which composes into pictures.

namespace platform {

bool translucentWindowsComposited();

} // namespace platform
