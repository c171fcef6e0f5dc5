/*
 * Reads a keyboard layout from an XKB keymap, names its typing keys by Windows virtual key, and
 * answers which key and modifiers type a character and what a key types. Building a KeyboardLayout
 * names its keys at once; keyScan, keyText and the two code lookups then rely on those names. The
 * keymap comes from the X server when the program runs on one, else from the configured names,
 * else from the US layout. keyboardLayout() hands out one shared layout, guarded by a mutex and
 * loaded again once it is older than three seconds, unless setKeyboardLayout has pinned one.
 */
#include "platform/KeyboardLayout.h"

#include "platform/KeyCodes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QtGui/qguiapplication_platform.h>

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <map>
#include <mutex>

namespace platform {

namespace {

// The keys that type characters, by their evdev code, with the virtual key of that
// place on a US keyboard.
struct Place {
    unsigned Evdev;
    quint16 Vk;
};
// Kept here because the shared VirtualKey list has no entry for this key.
constexpr quint16 VK_OEM_102 = 0xE2;
// The order matters: keyScan keeps the earlier entry when two keys type a character equally
// cheaply. A key not listed here gets no name, so no lookup ever finds it.
constexpr Place kPlaces[] = {
    {41, VK_OEM_3},
    {2, '1'},
    {3, '2'},
    {4, '3'},
    {5, '4'},
    {6, '5'},
    {7, '6'},
    {8, '7'},
    {9, '8'},
    {10, '9'},
    {11, '0'},
    {12, VK_OEM_MINUS},
    {13, VK_OEM_PLUS},
    {16, 'Q'},
    {17, 'W'},
    {18, 'E'},
    {19, 'R'},
    {20, 'T'},
    {21, 'Y'},
    {22, 'U'},
    {23, 'I'},
    {24, 'O'},
    {25, 'P'},
    {26, VK_OEM_4},
    {27, VK_OEM_6},
    {30, 'A'},
    {31, 'S'},
    {32, 'D'},
    {33, 'F'},
    {34, 'G'},
    {35, 'H'},
    {36, 'J'},
    {37, 'K'},
    {38, 'L'},
    {39, VK_OEM_1},
    {40, VK_OEM_7},
    {43, VK_OEM_5},
    {44, 'Z'},
    {45, 'X'},
    {46, 'C'},
    {47, 'V'},
    {48, 'B'},
    {49, 'N'},
    {50, 'M'},
    {51, VK_OEM_COMMA},
    {52, VK_OEM_PERIOD},
    {53, VK_OEM_2},
    {86, VK_OEM_102},
    {57, VK_SPACE},
    {82, VK_NUMPAD0},
    {79, VK_NUMPAD0 + 1},
    {80, VK_NUMPAD0 + 2},
    {81, VK_NUMPAD0 + 3},
    {75, VK_NUMPAD0 + 4},
    {76, VK_NUMPAD0 + 5},
    {77, VK_NUMPAD0 + 6},
    {71, VK_NUMPAD0 + 7},
    {72, VK_NUMPAD0 + 8},
    {73, VK_NUMPAD0 + 9},
    {55, VK_MULTIPLY},
    {78, VK_ADD},
    {74, VK_SUBTRACT},
    {83, VK_DECIMAL},
    {98, VK_DIVIDE},
};
constexpr unsigned kEvdevOffset = 8; // XKB keycodes are evdev codes plus 8

bool isLetterVk(quint16 vk)
{
    return vk >= 'A' && vk <= 'Z';
}
bool isDigitRow(unsigned evdev)
{
    return evdev >= 2 && evdev <= 11;
}
bool isKeypad(quint16 vk)
{
    return vk >= VK_NUMPAD0 && vk <= VK_DIVIDE;
}

// The spacing form of the accent a dead key puts on the next letter.
char16_t deadKeyAccent(xkb_keysym_t sym)
{
    switch (sym) {
    case XKB_KEY_dead_grave:
        return u'`';
    case XKB_KEY_dead_acute:
        return u'\u00B4';
    case XKB_KEY_dead_circumflex:
        return u'^';
    case XKB_KEY_dead_tilde:
        return u'~';
    case XKB_KEY_dead_macron:
        return u'\u00AF';
    case XKB_KEY_dead_breve:
        return u'\u02D8';
    case XKB_KEY_dead_abovedot:
        return u'\u02D9';
    case XKB_KEY_dead_diaeresis:
        return u'\u00A8';
    case XKB_KEY_dead_abovering:
        return u'\u02DA';
    case XKB_KEY_dead_doubleacute:
        return u'\u02DD';
    case XKB_KEY_dead_caron:
        return u'\u02C7';
    case XKB_KEY_dead_cedilla:
        return u'\u00B8';
    case XKB_KEY_dead_ogonek:
        return u'\u02DB';
    default:
        // Tells keyText that this is no dead key it knows, so the symbol's own character is used.
        return 0;
    }
}

QString textOf(xkb_keysym_t sym)
{
    const uint32_t u = xkb_keysym_to_utf32(sym);
    // 0 means the symbol has no character, as for a function key. A character above U+FFFF becomes
    // a surrogate pair, so the text may be two QChars long.
    if (u == 0 || u >= 0x110000)
        return QString();
    const char32_t c = u;
    return QString::fromUcs4(&c, 1);
}

// The layout names of the system's keyboard configuration (Debian's
// /etc/default/keyboard), or of the environment.
void configuredNames(QString &layout, QString &variant)
{
    layout = qEnvironmentVariable("XKB_DEFAULT_LAYOUT");
    variant = qEnvironmentVariable("XKB_DEFAULT_VARIANT");
    // A layout from the environment is taken together with the environment's variant, and the file
    // is not read at all.
    if (!layout.isEmpty())
        return;
    QFile f(QStringLiteral("/etc/default/keyboard"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // The quotes are optional, and a line starting with # does not match. XKBLAYOUT="de,us"
    // captures "de,us", of which "de" is kept below; a variant list is cut at the same position,
    // so the two stay paired.
    static const QRegularExpression line(
        QStringLiteral("^\\s*(XKBLAYOUT|XKBVARIANT)=\"?([^\"]*)\"?"));
    for (const QString &l : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QRegularExpressionMatch m = line.match(l);
        if (!m.hasMatch())
            continue;
        // Of several layouts, the first is the one in use at the start.
        const QString first = m.captured(2).section(u',', 0, 0).trimmed();
        (m.captured(1) == QLatin1String("XKBLAYOUT") ? layout : variant) = first;
    }
}

// The layout in use, and whether a test pinned it.
struct Current {
    // Guards all the fields below; both functions that use them hold it throughout.
    std::mutex lock;
    std::shared_ptr<const KeyboardLayout> layout;
    QElapsedTimer age;
    bool pinned = false;
    // Whether a load has been made, even one that gave no layout. Until it is set, age has not
    // been started and must not be consulted.
    bool tried = false;
};
Current &current()
{
    static Current c;
    return c;
}

} // namespace

// ---------------------------------------------------------------------------
// Loading

KeyboardLayout::KeyboardLayout(xkb_context *context, xkb_keymap *keymap, unsigned group,
                               const QString &description)
    : FContext(context), FKeymap(keymap), FGroup(group), FDescription(description)
{
    // Needs FKeymap and FGroup, so it can run only once the initializers have set them.
    nameKeys();
}

KeyboardLayout::~KeyboardLayout()
{
    // The object owns one reference to the keymap and one to the context, handed over by whoever
    // constructed it.
    xkb_keymap_unref(FKeymap);
    xkb_context_unref(FContext);
}

std::unique_ptr<KeyboardLayout> KeyboardLayout::fromNames(const QString &layout,
                                                          const QString &variant)
{
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return nullptr;
    // These byte arrays must outlive the compile call, since names only points into them.
    const QByteArray l = layout.toUtf8(), v = variant.toUtf8();
    xkb_rule_names names{};
    names.layout = l.constData();
    names.variant = v.isEmpty() ? nullptr : v.constData();
    xkb_keymap *keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        xkb_context_unref(context);
        return nullptr;
    }
    const QString description = variant.isEmpty() ? layout : layout + u'(' + variant + u')';
    // Group 0 is the first layout named. The new object takes over both references, so nothing is
    // released here.
    return std::unique_ptr<KeyboardLayout>(new KeyboardLayout(context, keymap, 0, description));
}

std::unique_ptr<KeyboardLayout> KeyboardLayout::current()
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>()) {
            xcb_connection_t *c = x11->connection();
            xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
            // The XKB extension has to be set up on the connection before the device and keymap
            // requests below can be used.
            if (c && context &&
                xkb_x11_setup_xkb_extension(
                    c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
                // The id is -1 on failure; the keymap then stays null and the configured names are
                // tried instead.
                const int32_t device = xkb_x11_get_core_keyboard_device_id(c);
                xkb_keymap *keymap =
                    device >= 0 ? xkb_x11_keymap_new_from_device(context, c, device,
                                                                 XKB_KEYMAP_COMPILE_NO_FLAGS)
                                : nullptr;
                if (keymap) {
                    unsigned group = 0;
                    // The keymap holds every group the user has set up; the device state tells
                    // which one is active now. Without a state, group 0 is assumed.
                    if (xkb_state *state = xkb_x11_state_new_from_device(keymap, c, device)) {
                        group = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
                        xkb_state_unref(state);
                    }
                    const char *name = xkb_keymap_layout_get_name(keymap, group);
                    return std::unique_ptr<KeyboardLayout>(new KeyboardLayout(
                        context, keymap, group,
                        name ? QString::fromUtf8(name) : QStringLiteral("X server")));
                }
            }
            // Reached only when no layout was returned above, so the context still belongs to this
            // function.
            if (context)
                xkb_context_unref(context);
        }
    }
    QString layout, variant;
    configuredNames(layout, variant);
    if (!layout.isEmpty())
        if (auto l = fromNames(layout, variant))
            return l;
    // Also reached when the configured names do not compile. This can fail too, so callers must
    // expect a null layout.
    return fromNames(QStringLiteral("us"));
}

// ---------------------------------------------------------------------------
// Keys

void KeyboardLayout::nameKeys()
{
    // A key is named by the Latin letter it types; keys of the digit row and the
    // others by their place; a key whose place's letter went to another key takes the
    // place of that key's letter (the French "," key where US has "m").
    std::map<quint16, unsigned> letterAt;
    // First pass: keys that type a Latin letter unshifted. On a French layout the key at the US Q
    // place types "a" and is named 'A'.
    for (const Place &p : kPlaces) {
        const xkb_keysym_t *syms = nullptr;
        const unsigned kc = p.Evdev + kEvdevOffset;
        // The digit row keeps its place names because some layouts put other characters there
        // unshifted: the French "&" key stays '1'. The symbol count is tested last, so syms[0] is
        // read only when there is one.
        if (isDigitRow(p.Evdev) || isKeypad(p.Vk) ||
            xkb_keymap_key_get_syms_by_level(FKeymap, kc, FGroup, 0, &syms) < 1)
            continue;
        const uint32_t c = xkb_keysym_to_utf32(syms[0]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            // Clearing bit 0x20 makes the letter upper case, which is its virtual key: 'q' 0x71
            // becomes 0x51.
            const quint16 vk = quint16(c & ~0x20u);
            FNames[kc] = vk;
            letterAt[vk] = p.Evdev;
        }
    }
    // Second pass: everything not yet named, so that each place ends up with a name. It needs
    // letterAt complete, hence the separate loop.
    for (const Place &p : kPlaces) {
        const unsigned kc = p.Evdev + kEvdevOffset;
        if (FNames.count(kc))
            continue;
        quint16 vk = p.Vk;
        // Follow the letters that moved until a free name is found.
        for (int step = 0; step < 8 && isLetterVk(vk); ++step) {
            auto at = letterAt.find(vk);
            // No key types this letter, so the name is free. On a layout without Latin letters,
            // such as a Russian one, this leaves every key its US name.
            if (at == letterAt.end())
                break;
            quint16 next = 0;
            for (const Place &q : kPlaces)
                if (q.Evdev == at->second)
                    next = q.Vk;
            // For the French "," key: it starts as 'M', the letter M is typed at the US ";" place,
            // so the name becomes VK_OEM_1. That is no letter, and the loop ends.
            vk = next;
        }
        FNames[kc] = vk;
    }
}

quint16 KeyboardLayout::virtualKeyOf(unsigned keycode) const
{
    const auto it = FNames.find(keycode);
    return it == FNames.end() ? 0 : it->second;
}

unsigned KeyboardLayout::keycodeOf(quint16 virtualKey) const
{
    for (const auto &[kc, vk] : FNames)
        if (vk == virtualKey)
            return kc;
    // 0 cannot be a real result, as the lowest keycode named is 2 + 8 = 10.
    return 0;
}

quint16 KeyboardLayout::keyScan(QChar ch) const
{
    const char16_t c = ch.unicode();
    // Keys that are not characters of the layout, and Ctrl with a letter.
    switch (c) {
    case u'\t':
        return VK_TAB;
    case u'\r':
        return VK_RETURN;
    case u'\b':
        return VK_BACK;
    case 0x1B:
        return VK_ESCAPE;
    default:
        break;
    }
    // Character 3 gives 0x200 | 'C' = 0x243, that is Ctrl+C. Codes 8, 9 and 13 never get here,
    // because the switch has already answered them with Backspace, Tab and Return.
    if (c >= 1 && c <= 26)
        return quint16(0x200 | (c - 1 + 'A'));
    const xkb_mod_index_t shift = xkb_keymap_mod_get_index(FKeymap, XKB_MOD_NAME_SHIFT);
    const xkb_mod_index_t ctrl = xkb_keymap_mod_get_index(FKeymap, XKB_MOD_NAME_CTRL);
    const xkb_mod_index_t alt = xkb_keymap_mod_get_index(FKeymap, XKB_MOD_NAME_ALT);
    const xkb_mod_index_t caps = xkb_keymap_mod_get_index(FKeymap, XKB_MOD_NAME_CAPS);
    const xkb_mod_index_t num = xkb_keymap_mod_get_index(FKeymap, XKB_MOD_NAME_NUM);
    // Mod5 is the modifier that AltGr sets in the usual XKB layouts.
    const xkb_mod_index_t altGr = xkb_keymap_mod_get_index(FKeymap, "Mod5");
    auto bit = [](xkb_mod_index_t i) {
        // A modifier the keymap lacks gives an empty mask, so its tests below are simply false and
        // no shift by an invalid index happens.
        return i == XKB_MOD_INVALID ? xkb_mod_mask_t(0) : xkb_mod_mask_t(1) << i;
    };
    quint16 best = 0xFFFF;
    int bestCost = 100;
    // Tries every way to type the character, over all keys, shift levels and modifier sets, and
    // keeps the one with the fewest modifiers to hold.
    for (const Place &p : kPlaces) {
        const unsigned kc = p.Evdev + kEvdevOffset;
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(FKeymap, kc, FGroup);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t *syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(FKeymap, kc, FGroup, level, &syms) < 1 ||
                xkb_keysym_to_utf32(syms[0]) != c)
                continue;
            // One level may be reached in several ways: a capital letter by Shift or by Caps Lock.
            // At most eight of them are looked at.
            std::array<xkb_mod_mask_t, 8> masks{};
            const size_t n = xkb_keymap_key_get_mods_for_level(FKeymap, kc, FGroup, level,
                                                               masks.data(), masks.size());
            for (size_t k = 0; k < n; ++k) {
                const xkb_mod_mask_t m = masks[k];
                if (m & bit(caps))
                    continue; // Caps Lock is not a modifier one holds
                // Here 2 is Ctrl and 4 is Alt, the reverse of ksAlt and ksCtrl in KeyShiftBit;
                // SplitKeyScan is there to convert. The German "@" on AltGr+Q gives 6 << 8 | 'Q' =
                // 0x651.
                quint16 mods = 0;
                int cost = 0;
                if (m & bit(shift)) {
                    mods |= 1;
                    ++cost;
                }
                if (m & bit(ctrl)) {
                    mods |= 2;
                    ++cost;
                }
                if (m & bit(alt)) {
                    mods |= 4;
                    ++cost;
                }
                if (m & bit(altGr)) {
                    mods |= 6; // AltGr is Ctrl+Alt
                    cost += 2;
                }
                if (m & bit(num))
                    cost += 3; // the number pad only when nothing else types it
                // With this, "+" on a US layout is Shift and VK_OEM_PLUS at cost 1 (0x1BB) rather
                // than the keypad's plus at cost 3.
                if (isKeypad(p.Vk))
                    cost += 3;
                if (cost < bestCost) {
                    bestCost = cost;
                    // Uses the name given by nameKeys, not p.Vk, so that a French "a" answers 'A'
                    // although its place is the US Q.
                    best = quint16(mods << 8 | virtualKeyOf(kc));
                }
            }
        }
    }
    return best;
}

QString KeyboardLayout::keyText(quint16 virtualKey, bool shift, bool altGr) const
{
    const unsigned kc = keycodeOf(virtualKey);
    if (kc == 0)
        return QString();
    // A fresh state for each call keeps the keys and locks really held at the moment out of the
    // answer.
    xkb_state *state = xkb_state_new(FKeymap);
    if (!state)
        return QString();
    xkb_mod_mask_t mods = 0;
    auto add = [&](const char *name) {
        const xkb_mod_index_t i = xkb_keymap_mod_get_index(FKeymap, name);
        if (i != XKB_MOD_INVALID)
            mods |= xkb_mod_mask_t(1) << i;
    };
    if (shift)
        add(XKB_MOD_NAME_SHIFT);
    if (altGr)
        add("Mod5");
    // The number pad types digits, as with Num Lock on.
    if (isKeypad(virtualKey))
        add(XKB_MOD_NAME_NUM);
    // The modifiers count as held down, and the layout's own group is locked, so the symbol comes
    // from the same group that nameKeys read.
    xkb_state_update_mask(state, mods, 0, 0, 0, 0, FGroup);
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state, kc);
    xkb_state_unref(state);
    // Checked before textOf so that a caller can tell a dead grave, four characters long, from a
    // key that types a plain "`".
    if (const char16_t accent = deadKeyAccent(sym))
        return QString(QChar(accent)) + QStringLiteral("   ");
    return textOf(sym);
}

// ---------------------------------------------------------------------------
// The layout in use

void setKeyboardLayout(std::unique_ptr<KeyboardLayout> layout)
{
    Current &c = current();
    std::lock_guard<std::mutex> guard(c.lock);
    c.pinned = bool(layout);
    c.layout = std::move(layout);
    // Passing null clears this as well, so the next keyboardLayout() call loads the system's
    // layout at once instead of waiting for the age to run out.
    c.tried = c.pinned;
}

std::shared_ptr<const KeyboardLayout> keyboardLayout()
{
    Current &c = current();
    std::lock_guard<std::mutex> guard(c.lock);
    // The user may switch layouts: the one in use is looked at again now and then.
    if (!c.pinned && (!c.tried || c.age.hasExpired(3000))) {
        // Loaded with the lock held, so other callers wait for it instead of loading too. A layout
        // handed out earlier stays valid for whoever still holds its pointer.
        c.layout = KeyboardLayout::current();
        // Set even when the load gave null, so a failure is tried again only after three seconds,
        // not at every call.
        c.tried = true;
        c.age.start();
    }
    return c.layout;
}

} // namespace platform
