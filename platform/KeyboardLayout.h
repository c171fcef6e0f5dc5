#pragma once
// The keyboard layout the key-name routines follow (xkbcommon): which key and
// modifiers type a character, and what a key types. Keys are named by the Windows
// virtual-key codes that stored shortcuts keep: a letter key by the letter its
// layout puts on it (so the key that types "z" on a German keyboard is VK_Z), every
// other key by its place on the keyboard (the key right of "0" is VK_OEM_MINUS
// whatever it types). AltGr counts as Ctrl+Alt, as on Windows.

#include <QChar>
#include <QString>
#include <QtGlobal>

#include <map>
#include <memory>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace platform {

class KeyboardLayout {
public:
    // A layout by its XKB names ("de", "fr" with variant "oss" ...); nullptr when the
    // layout is not known.
    static std::unique_ptr<KeyboardLayout> fromNames(const QString &layout,
                                                     const QString &variant = QString());
    // The layout in use: the X server's keymap with its active group when the program
    // runs on X11; else the one the environment (XKB_DEFAULT_LAYOUT) or the system's
    // keyboard configuration names; else US.
    static std::unique_ptr<KeyboardLayout> current();

    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout &) = delete;
    KeyboardLayout &operator=(const KeyboardLayout &) = delete;

    // (modifiers << 8) | key for the key that types ch, with modifier bits 1 Shift,
    // 2 Ctrl, 4 Alt; the key that needs the fewest modifiers wins. 0xFFFF when no key
    // types it.
    quint16 keyScan(QChar ch) const;
    // What the key types with Shift and AltGr as given; a dead key gives its accent
    // followed by three blanks. Empty when the key types nothing.
    QString keyText(quint16 virtualKey, bool shift, bool altGr = false) const;
    // The virtual key of a key by its XKB keycode (the native scan code of X11 and
    // Wayland key events); 0 for a key that types no character.
    quint16 keyOfScanCode(quint32 keycode) const { return virtualKeyOf(keycode); }
    QString description() const { return FDescription; }

private:
    KeyboardLayout(xkb_context *context, xkb_keymap *keymap, unsigned group,
                   const QString &description);
    void nameKeys();
    unsigned keycodeOf(quint16 virtualKey) const;
    quint16 virtualKeyOf(unsigned keycode) const;

    std::map<unsigned, quint16> FNames; // keycode -> virtual key

    xkb_context *FContext;
    xkb_keymap *FKeymap;
    unsigned FGroup;
    QString FDescription;
};

// The layout VkKeyScan and VirtualKeyText follow: the current one, looked at again
// when it is older than a few seconds (the user may switch layouts). Tests pin one;
// an empty pointer goes back to following the current layout.
void setKeyboardLayout(std::unique_ptr<KeyboardLayout> layout);
std::shared_ptr<const KeyboardLayout> keyboardLayout();

} // namespace platform
