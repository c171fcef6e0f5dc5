#pragma once

// Whether the user holds Ctrl and Pause down, the keys that break off a plug-in
// script. A script runs on the main thread, whose event loop waits meanwhile, so
// the keys are read from the X server directly, over a connection of this
// module's own: callable from any thread, and cheap enough to ask every few
// milliseconds.

namespace platform {

// True while a Ctrl key and the Pause key are both down. False where the
// display cannot tell (no X server, a Wayland session without one).
bool BreakKeysHeld();

} // namespace platform
