/*
 * Translates between Qt key values, virtual key codes and the characters that keys type. Two
 * tables, one for named keys and one for the US reference layout, are searched in both directions.
 * VkKeyScan asks the hook first, then the keyboard layout in use, then the reference layout. Its
 * answer packs the key into the low byte and the modifiers into the high byte (1 Shift, 2 Ctrl, 4
 * Alt), with 0xFFFF for no key; SplitKeyScan takes it apart. The hook is kept between calls, while
 * the layout is fetched anew for each lookup.
 */
#include "platform/KeyCodes.h"

#include "platform/KeyboardLayout.h"
#include "platform/Seams.h"

#include <array>
#include <utility>

namespace platform {

namespace {

// Several Qt keys may share one code, and the way back takes the first row that matches:
// Key_Return has to stay ahead of Key_Enter, and Key_Alt ahead of Key_AltGr.
struct KeyPair {
    int Qt;
    quint16 Vk;
};

// Keys that are not characters; both directions use this table.
constexpr KeyPair NamedKeys[] = {
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_AltGr, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
};

// Both characters of one key. Which of them matched tells whether Shift is needed: '1' and '!'
// share 0x31, but '!' scans as 0x131.
struct SymbolKey {
    char16_t Plain;
    char16_t Shifted;
    quint16 Vk;
};

// The reference (US) layout of the character keys outside letters.
constexpr SymbolKey Symbols[] = {
    {u'0', u')', 0x30},         {u'1', u'!', 0x31},         {u'2', u'@', 0x32},
    {u'3', u'#', 0x33},         {u'4', u'$', 0x34},         {u'5', u'%', 0x35},
    {u'6', u'^', 0x36},         {u'7', u'&', 0x37},         {u'8', u'*', 0x38},
    {u'9', u'(', 0x39},         {u';', u':', VK_OEM_1},     {u'=', u'+', VK_OEM_PLUS},
    {u',', u'<', VK_OEM_COMMA}, {u'-', u'_', VK_OEM_MINUS}, {u'.', u'>', VK_OEM_PERIOD},
    {u'/', u'?', VK_OEM_2},     {u'`', u'~', VK_OEM_3},     {u'[', u'{', VK_OEM_4},
    {u'\\', u'|', VK_OEM_5},    {u']', u'}', VK_OEM_6},     {u'\'', u'"', VK_OEM_7},
    {u' ', u' ', VK_SPACE},
};

// Held inside a function so that it is constructed on first use, whatever the order of static
// initialisation.
KeyScanHook &scanHook()
{
    static KeyScanHook hook;
    return hook;
}

// Returns 0 for a key without a keypad code of its own, such as Enter or Home; the caller then
// goes on to the ordinary lookups.
quint16 keypadCode(int qtKey)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return quint16(VK_NUMPAD0 + (qtKey - Qt::Key_0));
    switch (qtKey) {
    case Qt::Key_Asterisk:
        return VK_MULTIPLY;
    case Qt::Key_Plus:
        return VK_ADD;
    case Qt::Key_Minus:
        return VK_SUBTRACT;
    // The decimal key may type a point or a comma, depending on the layout; both are the same key.
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return VK_DECIMAL;
    case Qt::Key_Slash:
        return VK_DIVIDE;
    default:
        return 0;
    }
}

// Finds the key and modifiers for a character on the US layout: 'a' gives 0x41, 'A' gives 0x141
// and character 1 (Ctrl+A) gives 0x241.
quint16 referenceScan(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'a' && c <= u'z')
        return quint16(c - u'a' + 'A');
    if (c >= u'A' && c <= u'Z')
        return quint16(0x100 | c);
    // Tab, Return and Backspace (9, 13 and 8) must be tested before the range 1 to 26 below, which
    // would turn them into Ctrl+I, Ctrl+M and Ctrl+H.
    if (c == u'\t')
        return VK_TAB;
    if (c == u'\r')
        return VK_RETURN;
    if (c == u'\b')
        return VK_BACK;
    if (c == 0x1B)
        return VK_ESCAPE;
    if (c >= 1 && c <= 26)
        return quint16(0x200 | (c - 1 + 'A')); // Ctrl with a letter
    for (const SymbolKey &s : Symbols) {
        // Plain is compared first, so a space, the same in both columns, scans without Shift.
        if (s.Plain == c)
            return s.Vk;
        if (s.Shifted == c)
            return quint16(0x100 | s.Vk);
    }
    return 0xFFFF;
}

} // namespace

// Tries the most specific meaning first: keypad, letters, function keys, named keys, then
// characters. Of the modifiers only the keypad flag matters. Returns 0 when no key is found.
quint16 QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        if (const quint16 k = keypadCode(qtKey))
            return k;
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return quint16(qtKey); // same numbering
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return quint16(VK_F1 + (qtKey - Qt::Key_F1));
    for (const KeyPair &k : NamedKeys)
        if (k.Qt == qtKey)
            return k.Vk;
    // Character keys: Qt reports the character typed (Shift+1 is Key_Exclam); bindings
    // name the physical key, found through the reference layout.
    if (qtKey > 0 && qtKey < 0x7F) {
        // Key_Exclam (0x21) scans as 0x131; the mask drops the Shift bit and leaves 0x31, the key
        // of the digit 1.
        const quint16 scan = referenceScan(QChar(char16_t(qtKey)));
        if (scan != 0xFFFF)
            return quint16(scan & 0xFF);
        return 0;
    }
    // Letters of other languages have no place on the reference layout: the layout in
    // use says which key types them (Qt names them by their capital, Key_Odiaeresis).
    if (qtKey >= 0xA0 && qtKey <= 0xFFFF) {
        const QChar c = QChar(char16_t(qtKey));
        // The small letter is tried first, being what the key normally types without Shift; the
        // capital serves layouts that only know that form.
        for (const QChar typed : {c.toLower(), c}) {
            const quint16 scan = VkKeyScan(typed);
            if (scan != 0xFFFF && (scan & 0xFF) != 0)
                return quint16(scan & 0xFF);
        }
    }
    return 0;
}

// Refines the lookup above with the physical key that was pressed. A scan code of 0, no layout, or
// a key the layout cannot place leaves the first result standing.
quint16 QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode)
{
    const quint16 vk = QtKeyToVirtualKey(qtKey, modifiers);
    // Letters, named keys and the keypad keep their codes; a character key is the key
    // at its place on the layout in use, so its name and what it types agree.
    const bool characterKey = vk == 0 || (qtKey >= 0x20 && qtKey <= 0xFFFF &&
                                          !(qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) &&
                                          !modifiers.testFlag(Qt::KeypadModifier));
    // Space is inside the character range but is a named key, so it is kept out here. A letter
    // such as Key_Odiaeresis (0xD6) does count as a character key and goes by its place.
    if (nativeScanCode != 0 && characterKey && qtKey != Qt::Key_Space)
        if (const std::shared_ptr<const KeyboardLayout> layout = keyboardLayout())
            if (const quint16 placed = layout->keyOfScanCode(nativeScanCode))
                return placed;
    return vk;
}

// Carries over Shift, Alt and Ctrl alone; other flags, such as Meta and the keypad flag, are
// dropped.
quint16 QtModifiersToShift(Qt::KeyboardModifiers modifiers)
{
    quint16 s = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        s |= ksShift;
    if (modifiers.testFlag(Qt::AltModifier))
        s |= ksAlt;
    if (modifiers.testFlag(Qt::ControlModifier))
        s |= ksCtrl;
    return s;
}

// The keypad flag is needed to tell apart keys that share a Qt value: the code VK_NUMPAD0 + 5 and
// the code '5' both give Key_5, but only the former sets it. The pointer may be null.
int VirtualKeyToQtKey(quint16 vk, bool *keypad)
{
    if (keypad)
        *keypad = false;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return vk;
    if (vk >= VK_F1 && vk <= VK_F24)
        return Qt::Key_F1 + (vk - VK_F1);
    if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) {
        if (keypad)
            *keypad = true;
        if (vk <= VK_NUMPAD0 + 9)
            return Qt::Key_0 + (vk - VK_NUMPAD0);
        switch (vk) {
        case VK_MULTIPLY:
            return Qt::Key_Asterisk;
        case VK_ADD:
            return Qt::Key_Plus;
        case VK_SUBTRACT:
            return Qt::Key_Minus;
        case VK_DECIMAL:
            return Qt::Key_Period;
        case VK_DIVIDE:
            return Qt::Key_Slash;
        default:
            // A code inside the keypad range without a case here is no known key, so the flag set
            // above is taken back.
            if (keypad)
                *keypad = false;
            return Qt::Key_unknown;
        }
    }
    for (const KeyPair &k : NamedKeys)
        if (k.Vk == vk)
            return k.Qt; // the first entry is the plain key (Key_Tab before Key_Backtab)
    // The plain character's code doubles as the Qt key value, so VK_OEM_PLUS gives '=', which is
    // Key_Equal.
    for (const SymbolKey &s : Symbols)
        if (s.Vk == vk)
            return int(s.Plain);
    return Qt::Key_unknown;
}

Qt::KeyboardModifiers ShiftToQtModifiers(quint16 shift)
{
    Qt::KeyboardModifiers m;
    if (shift & ksShift)
        m |= Qt::ShiftModifier;
    if (shift & ksAlt)
        m |= Qt::AltModifier;
    if (shift & ksCtrl)
        m |= Qt::ControlModifier;
    return m;
}

// A hook that is set decides alone, even when it answers 0xFFFF; the same holds for the layout
// against the reference table.
quint16 VkKeyScan(QChar ch)
{
    if (const KeyScanHook &hook = scanHook())
        return hook(ch);
    if (const std::shared_ptr<const KeyboardLayout> layout = keyboardLayout())
        return layout->keyScan(ch);
    return referenceScan(ch);
}

// Gives the text a key types with or without Shift, empty when it types none. The scan hook has no
// say here.
QString VirtualKeyText(quint16 virtualKey, bool shift)
{
    switch (virtualKey) { // keys that type a control character on every layout
    case VK_RETURN:
        return QStringLiteral("\r");
    case VK_TAB:
        return QStringLiteral("\t");
    case VK_BACK:
        return QStringLiteral("\b");
    case VK_ESCAPE:
        return QStringLiteral("\x1b");
    default:
        break;
    }
    if (const std::shared_ptr<const KeyboardLayout> layout = keyboardLayout())
        return layout->keyText(virtualKey, shift);
    // The reference layout.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return QString(QChar(char16_t(shift ? virtualKey : virtualKey + 32)));
    // Shift makes no difference to keypad keys: VK_NUMPAD0 + 7 is "7" either way.
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9)
        return QString(QChar(char16_t('0' + virtualKey - VK_NUMPAD0)));
    switch (virtualKey) {
    case VK_MULTIPLY:
        return QStringLiteral("*");
    case VK_ADD:
        return QStringLiteral("+");
    case VK_SUBTRACT:
        return QStringLiteral("-");
    case VK_DECIMAL:
        return QStringLiteral(".");
    case VK_DIVIDE:
        return QStringLiteral("/");
    default:
        break;
    }
    for (const SymbolKey &k : Symbols)
        if (k.Vk == virtualKey)
            return QString(QChar(shift ? k.Shifted : k.Plain));
    return QString();
}

// An empty function removes the hook, and VkKeyScan goes back to the layout.
void SetKeyScanHook(KeyScanHook hook)
{
    scanHook() = std::move(hook);
}
CORVANE_SEAM(SetKeyScanHook, [] { return bool(scanHook()); });

// Both outputs are zeroed first, so they are defined on failure too. 0x131 splits into key 0x31
// with Shift, and a high byte of 6 means Ctrl and Alt together.
bool SplitKeyScan(quint16 scan, quint16 &key, quint16 &shift)
{
    key = 0;
    shift = 0;
    if (scan == 0xFFFF || (scan & 0xFF) == 0xFF)
        return false;
    key = scan & 0xFF;
    const int high = scan >> 8;
    // A high byte above 7 carries bits unknown here; the key is still returned, without modifiers.
    if (high >= 1 && high <= 7) {
        if (high & 1)
            shift |= ksShift;
        if (high & 2)
            shift |= ksCtrl;
        if (high & 4)
            shift |= ksAlt;
    }
    return true;
}

} // namespace platform
