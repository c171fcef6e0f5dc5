/*
 * Tells from the X server's key state whether two keys are held together. The first call opens a
 * connection and picks their key codes out of the keyboard map; later calls only fetch the
 * pressed-key bits and test those codes. Connection and codes sit in one static object, used under
 * a mutex.
 */
#include "platform/BreakKeys.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// The connection and the key codes of Pause and the two Ctrl keys, found once.
struct TKeys {
    xcb_connection_t *Connection = nullptr;
    std::vector<xkb_keycode_t> Ctrl, Pause;
    bool Tried = false;

    ~TKeys()
    {
        if (Connection)
            xcb_disconnect(Connection);
    }

    bool ready()
    {
        // One attempt only: after a failure Connection stays null and later calls give false at
        // once.
        if (Tried)
            return Connection != nullptr;
        Tried = true;
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        // A failed xcb_connect still returns an object, which must be disconnected to free it.
        if (!c || xcb_connection_has_error(c)) {
            if (c)
                xcb_disconnect(c);
            return false;
        }
        xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        xkb_keymap *keymap = nullptr;
        if (context && xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                                   XKB_X11_MIN_MINOR_XKB_VERSION,
                                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr,
                                                   nullptr, nullptr, nullptr)) {
            const int32_t device = xkb_x11_get_core_keyboard_device_id(c);
            if (device >= 0)
                keymap =
                    xkb_x11_keymap_new_from_device(context, c, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
        }
        if (keymap) {
            const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
            // The server reports 256 key bits, so a higher code would make down() read past them.
            for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap); k <= last && k < 256; ++k) {
                const xkb_keysym_t *syms = nullptr;
                // Layout 0, level 0 is the symbol without modifiers; with Ctrl held the key may
                // carry another.
                if (xkb_keymap_key_get_syms_by_level(keymap, k, 0, 0, &syms) < 1)
                    continue;
                if (syms[0] == XKB_KEY_Pause)
                    Pause.push_back(k);
                else if (syms[0] == XKB_KEY_Control_L || syms[0] == XKB_KEY_Control_R)
                    Ctrl.push_back(k);
            }
            xkb_keymap_unref(keymap);
        }
        if (context)
            xkb_context_unref(context);
        if (Pause.empty() || Ctrl.empty()) {
            xcb_disconnect(c);
            return false;
        }
        Connection = c;
        return true;
    }

    static bool down(const uint8_t *Keys, const std::vector<xkb_keycode_t> &Codes)
    {
        // Eight keys to a byte, lowest bit first: code 37 is bit 5 of byte 4.
        for (const xkb_keycode_t k : Codes)
            if (Keys[k / 8] & (1u << (k % 8)))
                return true;
        return false;
    }
};

std::mutex keysLock;

} // namespace

bool BreakKeysHeld()
{
    // Taken before the static object is used, as ready() fills it without a lock of its own.
    std::lock_guard<std::mutex> guard(keysLock);
    static TKeys keys;
    if (!keys.ready())
        return false;
    xcb_query_keymap_reply_t *reply =
        xcb_query_keymap_reply(keys.Connection, xcb_query_keymap(keys.Connection), nullptr);
    if (!reply)
        return false;
    const bool held = TKeys::down(reply->keys, keys.Ctrl) && TKeys::down(reply->keys, keys.Pause);
    free(reply);
    return held;
}

} // namespace platform
