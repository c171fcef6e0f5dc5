/*
 * Checks the translation between Qt keys and virtual key codes in both directions, the matching
 * modifier bits, and the splitting of a key scan into a key and its shift state. The first two
 * tests run over tables, so a new key is covered by adding a row. The key scan hook outlives the
 * call that sets it, so the last test clears it again before it ends.
 */
#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// One expected translation; a Vk of 0 means that the key has no virtual key.
struct QtToVk {
    int Key;
    Qt::KeyboardModifiers Mods;
    quint16 Vk;
};

TEST(KeyCodes, QtKeysMapToVirtualKeys)
{
    // The modifiers decide between keys that share a character: Key_Minus gives VK_SUBTRACT with
    // KeypadModifier and VK_OEM_MINUS without it.
    const QtToVk cases[] = {
        {Qt::Key_A, Qt::NoModifier, 'A'},
        {Qt::Key_Z, Qt::ShiftModifier, 'Z'},
        {Qt::Key_5, Qt::NoModifier, '5'},
        {Qt::Key_Percent, Qt::ShiftModifier, '5'}, // Shift+5 reports the character typed
        {Qt::Key_BraceLeft, Qt::ShiftModifier, VK_OEM_4},
        {Qt::Key_BracketLeft, Qt::ControlModifier, VK_OEM_4},
        {Qt::Key_BracketRight, Qt::NoModifier, VK_OEM_6},
        {Qt::Key_Backtab, Qt::ShiftModifier, VK_TAB},
        {Qt::Key_Enter, Qt::KeypadModifier, VK_RETURN},
        {Qt::Key_Return, Qt::NoModifier, VK_RETURN},
        {Qt::Key_PageUp, Qt::NoModifier, VK_PRIOR},
        {Qt::Key_PageDown, Qt::NoModifier, VK_NEXT},
        {Qt::Key_F3, Qt::NoModifier, VK_F1 + 2},
        {Qt::Key_Minus, Qt::KeypadModifier, VK_SUBTRACT},
        {Qt::Key_Minus, Qt::NoModifier, VK_OEM_MINUS},
        {Qt::Key_Plus, Qt::KeypadModifier, VK_ADD},
        {Qt::Key_Asterisk, Qt::KeypadModifier, VK_MULTIPLY},
        {Qt::Key_7, Qt::KeypadModifier, VK_NUMPAD0 + 7},
        {Qt::Key_Home, Qt::KeypadModifier, VK_HOME}, // keypad with num lock off
        {Qt::Key_Control, Qt::ControlModifier, VK_CONTROL},
        {Qt::Key_unknown, Qt::NoModifier, 0},
        {Qt::Key_Eacute, Qt::NoModifier, 0},
    };
    for (const QtToVk &c : cases)
        EXPECT_EQ(QtKeyToVirtualKey(c.Key, c.Mods), c.Vk) << std::hex << c.Key;
}

TEST(KeyCodes, VirtualKeysRoundTripThroughQt)
{
    const quint16 keys[] = {'A',       'Q',       '0',         '9',         VK_BACK,    VK_TAB,
                            VK_RETURN, VK_ESCAPE, VK_SPACE,    VK_PRIOR,    VK_NEXT,    VK_END,
                            VK_HOME,   VK_LEFT,   VK_UP,       VK_RIGHT,    VK_DOWN,    VK_INSERT,
                            VK_DELETE, VK_F1,     VK_F24,      VK_OEM_4,    VK_OEM_6,   VK_OEM_1,
                            VK_OEM_7,  VK_ADD,    VK_SUBTRACT, VK_MULTIPLY, VK_NUMPAD0, VK_DIVIDE};
    for (quint16 vk : keys) {
        // Carries the keypad flag into the way back: without it, Key_Minus would return as
        // VK_OEM_MINUS instead of VK_SUBTRACT.
        bool keypad = false;
        const int qt = VirtualKeyToQtKey(vk, &keypad);
        ASSERT_NE(qt, Qt::Key_unknown) << vk;
        EXPECT_EQ(QtKeyToVirtualKey(qt, keypad ? Qt::KeypadModifier : Qt::NoModifier), vk) << vk;
    }
    EXPECT_EQ(VirtualKeyToQtKey(0x07), Qt::Key_unknown);
}

TEST(KeyCodes, ModifierBits)
{
    EXPECT_EQ(QtModifiersToShift(Qt::ShiftModifier | Qt::ControlModifier), ksShift | ksCtrl);
    // The keypad modifier has no bit in the shift state, so it is dropped.
    EXPECT_EQ(QtModifiersToShift(Qt::AltModifier | Qt::KeypadModifier), ksAlt);
    EXPECT_EQ(ShiftToQtModifiers(ksShift | ksAlt | ksCtrl),
              Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
}

TEST(KeyCodes, KeyScanOnTheReferenceLayoutAndThroughAHook)
{
    quint16 key = 0, shift = 0;
    ASSERT_TRUE(SplitKeyScan(VkKeyScan(u'['), key, shift));
    EXPECT_EQ(key, VK_OEM_4);
    EXPECT_EQ(shift, 0);
    ASSERT_TRUE(SplitKeyScan(VkKeyScan(u'{'), key, shift));
    EXPECT_EQ(key, VK_OEM_4);
    EXPECT_EQ(shift, ksShift);
    // The euro sign has no key on the reference layout, so the split reports failure.
    EXPECT_FALSE(SplitKeyScan(VkKeyScan(QChar(0x20AC)), key, shift));

    // A layout where "[" is AltGr+8, reported as Ctrl+Alt (high byte 6).
    SetKeyScanHook([](QChar c) -> quint16 { return c == u'[' ? 0x0638 : 0xFFFF; });
    // 0x0638 splits into the low byte 0x38, which is '8', and the high byte 6, which is Ctrl (2)
    // plus Alt (4).
    ASSERT_TRUE(SplitKeyScan(VkKeyScan(u'['), key, shift));
    EXPECT_EQ(key, '8');
    EXPECT_EQ(shift, ksCtrl | ksAlt);
    // An empty hook brings the reference layout back.
    SetKeyScanHook({});
    EXPECT_EQ(VkKeyScan(u'['), VK_OEM_4);
}

} // namespace
