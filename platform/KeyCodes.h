#pragma once
// Windows virtual-key codes, the form stored shortcuts and key bindings keep, and their
// translation to and from Qt keys. This is the one place that knows both numberings.

#include <QChar>
#include <QString>
#include <Qt>
#include <QtGlobal>

#include <functional>

namespace platform {

// Virtual-key codes used by the key tables.
enum VirtualKey : quint16 {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_0 = 0x30, // '0'..'9' and 'A'..'Z' are their own codes
    VK_A = 0x41,
    VK_NUMPAD0 = 0x60,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_F24 = 0x87,
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    VK_OEM_1 = 0xBA,      // ;:
    VK_OEM_PLUS = 0xBB,   // =+
    VK_OEM_COMMA = 0xBC,  // ,<
    VK_OEM_MINUS = 0xBD,  // -_
    VK_OEM_PERIOD = 0xBE, // .>
    VK_OEM_2 = 0xBF,      // /?
    VK_OEM_3 = 0xC0,      // `~
    VK_OEM_4 = 0xDB,      // [{
    VK_OEM_5 = 0xDC,      // \|
    VK_OEM_6 = 0xDD,      // ]}
    VK_OEM_7 = 0xDE,      // '"
};

// Modifier bits of a key binding, in the bit order the binding files use.
enum KeyShiftBit : quint16 { ksShift = 1, ksAlt = 2, ksCtrl = 4 };

// The virtual key of a Qt key event; 0 when the key has no code. Shifted symbols map to
// the key that types them on the reference layout (Key_Exclam is '1', Key_BraceLeft is
// VK_OEM_4), and keypad operators map to their keypad codes when the keypad modifier is
// set.
// A character outside ASCII (the German "ö") is the key of the current layout that
// types it.
quint16 QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The same for a key event that carries its native scan code (the XKB keycode): a
// character key is then the key of the current layout at that place, whatever
// character Qt reports for it.
quint16 QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode);
// The binding modifiers (ksShift | ksAlt | ksCtrl) held in a Qt modifier set.
quint16 QtModifiersToShift(Qt::KeyboardModifiers modifiers);

// The Qt key for a virtual key (the unshifted key: VK_OEM_4 is Key_BracketLeft);
// Qt::Key_unknown when there is none. Keypad codes set *keypad when given.
int VirtualKeyToQtKey(quint16 vk, bool *keypad = nullptr);
Qt::KeyboardModifiers ShiftToQtModifiers(quint16 shift);

// The key and modifiers that type ch on the current keyboard layout (KeyboardLayout.h),
// as (modifiers << 8) | key with modifier bits 1 Shift, 2 Ctrl, 4 Alt in the high byte;
// 0xFFFF when no key types it. A hook, when installed, answers instead; without a
// layout the reference (US) layout answers.
quint16 VkKeyScan(QChar ch);
using KeyScanHook = std::function<quint16(QChar)>;
// Installs the layout lookup (an empty hook restores the reference layout).
void SetKeyScanHook(KeyScanHook hook);

// What a key types on the current layout with or without Shift: a dead key gives its
// accent followed by three blanks; empty for a key that types nothing.
QString VirtualKeyText(quint16 virtualKey, bool shift);

// Splits a VkKeyScan result into its key and binding modifiers (ksShift/ksCtrl/ksAlt);
// false for 0xFFFF or a high byte outside 1..7 with a non-zero value.
bool SplitKeyScan(quint16 scan, quint16 &key, quint16 &shift);

} // namespace platform
