// Key names follow the keyboard layout: the key and modifiers that type a character,
// and what a key types, on US, German and French keyboards.

#include "platform/KeyCodes.h"
#include "platform/KeyboardLayout.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

std::unique_ptr<KeyboardLayout> layout(const char *name)
{
    auto l = KeyboardLayout::fromNames(QString::fromLatin1(name));
    EXPECT_TRUE(l) << name << ": the layouts come with xkb-data";
    return l;
}

} // namespace

TEST(KeyboardLayout, CharactersAreTypedByTheKeysOfTheLayout)
{
    struct Case {
        const char *layout;
        char16_t ch;
        quint16 scan; // (modifiers << 8) | key; 2 | 4 is AltGr
    } cases[] = {
        {"us", u'a', 'A'},
        {"us", u'{', 0x100 | VK_OEM_4},
        {"us", u'@', 0x100 | '2'},
        {"us", u'\x20AC', 0xFFFF}, // no key types the euro sign
        {"de", u'z', 'Z'},         // the letters follow the layout (QWERTZ)
        {"de", u'y', 'Y'},
        {"de", u'[', 0x600 | '8'},
        {"de", u'@', 0x600 | 'Q'},
        {"de", u'\x20AC', 0x600 | 'E'},
        {"de", u'\x00DF', VK_OEM_MINUS}, // sharp s, right of 0: named by its place
        {"fr", u'a', 'A'},               // AZERTY
        {"fr", u'q', 'Q'},
        {"fr", u'1', 0x100 | '1'}, // digits take Shift on the number row
        {"fr", u'\x00E9', '2'},    // e acute without a modifier
        {"fr", u'm', 'M'},
        {"fr", u',', VK_OEM_1}, // the "," key sits where US has "m" and ";"
        {"us", u'\t', VK_TAB},
        {"fr", u'\x01', 0x200 | 'A'}, // Ctrl with a letter
    };
    for (const Case &c : cases) {
        auto l = layout(c.layout);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->keyScan(QChar(c.ch)), c.scan) << c.layout << " " << int(c.ch);
    }
}

TEST(KeyboardLayout, KeysTypeWhatTheLayoutPutsOnThem)
{
    struct Case {
        const char *layout;
        quint16 key;
        bool shift;
        const char16_t *text;
    } cases[] = {
        {"us", 'Q', false, u"q"},
        {"us", VK_OEM_1, true, u":"},
        {"us", VK_NUMPAD0 + 7, false, u"7"},
        {"us", VK_F1, false, u""},
        {"de", 'Z', false, u"z"},
        {"de", VK_OEM_MINUS, false, u"\x00DF"},
        {"de", VK_OEM_3, false, u"^   "}, // a dead key: its accent, then blanks
        {"fr", '1', false, u"&"},
        {"fr", '1', true, u"1"},
        {"fr", VK_OEM_1, false, u","},
    };
    for (const Case &c : cases) {
        auto l = layout(c.layout);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->keyText(c.key, c.shift), QString::fromUtf16(c.text))
            << c.layout << " " << c.key << (c.shift ? " shifted" : "");
    }
    auto de = layout("de");
    ASSERT_TRUE(de);
    EXPECT_EQ(de->keyText('Q', false, true), "@") << "AltGr";
    EXPECT_FALSE(KeyboardLayout::fromNames("no-such-layout"));
}

TEST(KeyboardLayout, TheKeyScanOfTheProgramFollowsTheLayoutInUse)
{
    setKeyboardLayout(KeyboardLayout::fromNames("de"));
    EXPECT_EQ(VkKeyScan(u'z'), 'Z');
    EXPECT_EQ(VirtualKeyText('Y', true), "Y");
    EXPECT_EQ(VirtualKeyText(VK_RETURN, false), "\r");
    // Key events name the key of this layout: a letter of its own by the key that
    // types it, a key with its XKB code by its place, whatever Qt calls its character.
    EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_Odiaeresis), VK_OEM_1);
    EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_Odiaeresis, Qt::NoModifier, 47), VK_OEM_1);
    EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_NumberSign, Qt::NoModifier, 51), VK_OEM_5);
    EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_Z, Qt::NoModifier, 29), 'Z');
    EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_Left, Qt::NoModifier, 113), VK_LEFT);
    // A hook (the tests of the key tables) still answers first.
    SetKeyScanHook([](QChar) -> quint16 { return 0x0141; });
    EXPECT_EQ(VkKeyScan(u'z'), 0x0141);
    SetKeyScanHook({});
    setKeyboardLayout(nullptr);
    EXPECT_TRUE(keyboardLayout()) << "the layout in use, or US";
}
