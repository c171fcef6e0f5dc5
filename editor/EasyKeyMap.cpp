/*
 * Fills a key list with the bindings of one of the preset keyboard layouts. ApplyKeyMapping
 * empties the list and runs the row groups that make up the layout; each row goes through a
 * Registrar, which asks the binder for the method behind a command. Two-key chords work by state
 * numbers: a row names the state it is active in and the state it leaves behind, with 0 as the
 * resting state. States 1, 2, 3, 4 and 8 follow a prefix key, 5 and 6 are marking modes, and 7
 * follows a first Home or End.
 */
#include "editor/EasyKeyMap.h"

#include "platform/KeyCodes.h"

namespace editor {

namespace {

using P = TEasyKeyProc;

constexpr TShiftState None = 0;
constexpr TShiftState S = ssShift;
constexpr TShiftState A = ssAlt;
constexpr TShiftState C = ssCtrl;

// Letter and digit keys have their uppercase ASCII value as key code, so letters must be given in
// upper case: 'a' would be 0x61, which is the code of keypad 1.
constexpr std::uint16_t key(char c)
{
    return std::uint16_t(c);
}

// Turns rows into registrations. It keeps references to the list and the binder, so it must not
// outlive the ApplyKeyMapping call that makes it.
class Registrar {
public:
    Registrar(TEasyKeyList &keys, const TEasyKeyBinder &bind) : FKeys(keys), FBind(bind) {}

    // Registers a command for one state, or for every state when active is -1. A command for which
    // the binder returns no method is skipped, so its key stays unbound by that row.
    void reg(std::uint16_t k, TShiftState shift, P proc, std::uint8_t param, int active, int leave)
    {
        TEasyKeyboardMethod m;
        if (proc != P::kpNone) {
            // With an empty binder no command row gets through. Prefix keys do not pass here and
            // are registered even then.
            m = FBind ? FBind(proc) : TEasyKeyboardMethod();
            if (!m)
                return;
        }
        FKeys.RegisterKey(k, shift, std::move(m), param, std::int8_t(active), std::int8_t(leave),
                          proc);
    }
    // Every chord state, back to state 0.
    void all(std::uint16_t k, TShiftState shift, P proc, std::uint8_t param = 0)
    {
        // The state after the key is 0, so an arrow pressed after Ctrl+K moves the caret and gives
        // up the chord.
        reg(k, shift, proc, param, -1, 0);
    }
    // Active only in the resting state. The same key can therefore mean something else as the
    // second key of a chord, as Ctrl+Y does after Ctrl+Q.
    void simple(std::uint16_t k, TShiftState shift, P proc, std::uint8_t param = 0)
    {
        reg(k, shift, proc, param, 0, 0);
    }
    // Registers a key that runs nothing and only moves to the state in leave, where the second
    // keys of the chord are active.
    void prefix(std::uint16_t k, TShiftState shift, int active, int leave)
    {
        FKeys.RegisterKey(k, shift, TEasyKeyboardMethod(), 0, std::int8_t(active),
                          std::int8_t(leave), P::kpNone);
    }

private:
    TEasyKeyList &FKeys;
    const TEasyKeyBinder &FBind;
};

// The order matters: cursorGroup passes the position in this table as the navigation code, so
// moving an entry changes what its key does.
constexpr std::uint16_t CursorKeys[] = {platform::VK_UP,    platform::VK_DOWN,  platform::VK_LEFT,
                                        platform::VK_RIGHT, platform::VK_PRIOR, platform::VK_NEXT};
// The navigation keys of keyboard selection, with their navigation codes.
struct NavKey {
    std::uint16_t Key;
    std::uint8_t Code;
};
// Here each key carries its code, so the order is free. The table serves the Shift selections in
// cursorGroup and the marking modes of Brief.
constexpr NavKey SelectKeys[] = {{platform::VK_UP, kcUp},          {platform::VK_DOWN, kcDown},
                                 {platform::VK_LEFT, kcLeft},      {platform::VK_RIGHT, kcRight},
                                 {platform::VK_PRIOR, kcPageUp},   {platform::VK_NEXT, kcPageDown},
                                 {platform::VK_HOME, kcLineStart}, {platform::VK_END, kcLineEnd}};

// Table A, then the selection group, then (except Brief) the bookmarks.
void cursorGroup(Registrar &r, TEasyKeyMapping mapping)
{
    // The index doubles as the command parameter: VK_LEFT, third in the table, sends 2.
    for (int i = 0; i < 6; ++i)
        r.all(CursorKeys[i], None, P::kpNavigate, std::uint8_t(i));
    // Deletion takes a navigation code and removes in that direction, so Delete is kcRight and
    // Backspace is kcLeft.
    r.simple(platform::VK_DELETE, None, P::kpDeleteStr, kcRight);
    r.simple(platform::VK_DELETE, C, P::kpDeleteStr, kcLineEnd);
    r.simple(platform::VK_BACK, None, P::kpDeleteStr, kcLeft);
    r.simple(platform::VK_BACK, S, P::kpDeleteStr, kcLeft);
    r.simple(platform::VK_RETURN, None, P::kpProcessKey, kcNewLine);
    r.simple(platform::VK_RETURN, S, P::kpProcessKey, kcNewLine);
    r.simple(platform::VK_ESCAPE, None, P::kpProcessKey, kcEscape);
    r.simple(platform::VK_TAB, None, P::kpProcessKey, kcTab);
    r.simple(platform::VK_TAB, S, P::kpProcessKey, kcBackTab);
    r.simple(platform::VK_LEFT, C, P::kpNavigate, kcWordLeft);
    r.simple(platform::VK_RIGHT, C, P::kpNavigate, kcWordRight);
    r.simple(key('J'), C, P::kpShowCodeTemplates);

    // Selection group.
    for (const NavKey &n : SelectKeys) {
        // Shift extends a stream selection, and adding Alt makes it a column block with the same
        // movement.
        r.simple(n.Key, S, P::kpSelectStreamBlock, n.Code);
        r.simple(n.Key, S | A, P::kpSelectSquareBlock, n.Code);
    }
    r.simple(platform::VK_LEFT, S | C, P::kpSelectStreamBlock, kcWordLeft);
    r.simple(platform::VK_RIGHT, S | C, P::kpSelectStreamBlock, kcWordRight);
    r.simple(platform::VK_LEFT, S | A | C, P::kpSelectSquareBlock, kcWordLeft);
    r.simple(platform::VK_RIGHT, S | A | C, P::kpSelectSquareBlock, kcWordRight);
    // Classic has the two pairs the other way round: there Ctrl+Shift+PageUp selects to the start
    // of the document and Ctrl+Shift+Home to the top of the window. The Ctrl rows in classicRows
    // and defaultRows follow the same split.
    const bool classic = mapping == TEasyKeyMapping::kmClassic;
    const NavKey far[] = {
        {platform::VK_PRIOR, std::uint8_t(classic ? kcDocumentStart : kcWindowTop)},
        {platform::VK_NEXT, std::uint8_t(classic ? kcDocumentEnd : kcWindowBottom)},
        {platform::VK_HOME, std::uint8_t(classic ? kcWindowTop : kcDocumentStart)},
        {platform::VK_END, std::uint8_t(classic ? kcWindowBottom : kcDocumentEnd)},
    };
    for (const NavKey &n : far) {
        r.simple(n.Key, S | C, P::kpSelectStreamBlock, n.Code);
        r.simple(n.Key, S | A | C, P::kpSelectSquareBlock, n.Code);
    }

    // Brief has its own bookmark keys on Alt, and it uses Ctrl+K in the resting state for
    // deleting, so neither prefix below may be set for it.
    if (mapping == TEasyKeyMapping::kmBrief)
        return;
    // Bookmarks: Ctrl+K n toggles, Ctrl+Q n jumps.
    r.prefix(key('K'), C, 0, 1);
    // States 1 and 2 are shared: blockChordGroup, extraGroup and visualStudioRows add second keys
    // to them without registering a prefix, and so depend on these two lines.
    r.prefix(key('Q'), C, 0, 2);
    for (int n = 0; n <= 9; ++n) {
        const std::uint16_t d = std::uint16_t('0' + n);
        const auto b = std::uint8_t(n);
        // The second key counts with Ctrl still held or already released, so Ctrl+K Ctrl+3 and
        // Ctrl+K 3 both toggle bookmark 3. Outside a chord Ctrl+Shift+3 toggles it and Ctrl+3
        // jumps to it.
        r.reg(d, C, P::kpToggleBookMark, b, 1, 0);
        r.reg(d, None, P::kpToggleBookMark, b, 1, 0);
        r.simple(d, S | C, P::kpToggleBookMark, b);
        r.reg(d, C, P::kpGoToBookMark, b, 2, 0);
        r.reg(d, None, P::kpGoToBookMark, b, 2, 0);
        r.simple(d, C, P::kpGoToBookMark, b);
    }
}

void extraGroup(Registrar &r)
{
    // These two rows belong to the layouts that run this group, Default and Classic. The other
    // layouts bring their own Home and End.
    r.all(platform::VK_HOME, None, P::kpNavigate, kcLineStart);
    r.all(platform::VK_END, None, P::kpNavigate, kcLineEnd);
    r.simple(platform::VK_BACK, A, P::kpUndoOrRedo, kcUndo);
    r.simple(platform::VK_BACK, S | A, P::kpUndoOrRedo, kcRedo);
    r.simple(platform::VK_DELETE, S, P::kpProcessBlock, kcCut);
    r.simple(platform::VK_INSERT, S, P::kpProcessBlock, kcPaste);
    r.simple(platform::VK_INSERT, C, P::kpProcessBlock, kcCopy);
    r.simple(platform::VK_INSERT, None, P::kpToggle, kcToggleOverwrite);
    // The rows active in state 2 are second keys after Ctrl+Q. Ctrl+A shows the difference: after
    // Ctrl+Q it opens the replace dialog, while the row for state 0 below selects everything.
    r.reg(key('F'), C, P::kpExecuteDialog, kcFind, 2, 0);
    r.reg(key('A'), C, P::kpExecuteDialog, kcReplace, 2, 0);
    r.reg(key('Y'), C, P::kpDeleteStr, kcLineEnd, 2, 0);
    r.simple(platform::VK_BACK, C, P::kpDeleteStr, kcWordLeft);
    r.simple(key('A'), C, P::kpProcessBlock, kcSelectAll);
    r.simple(key('G'), S | C, P::kpInsertStr, 45);
    // Ctrl+O opens state 3 for the three rows that follow. They want Ctrl held for the second key
    // too; there is no row for the bare letter.
    r.prefix(key('O'), C, 0, 3);
    r.reg(key('G'), C, P::kpExecuteDialog, kcGotoLine, 3, 0);
    r.reg(key('L'), C, P::kpProcessBlock, kcSelectLine, 3, 0);
    r.reg(key('U'), C, P::kpProcessBlock, kcToggleCase, 3, 0);
    r.simple(platform::VK_OEM_4, C, P::kpNavigate, 61);
    r.simple(platform::VK_OEM_6, C, P::kpNavigate, 62);
    // Bracket matching is on Ctrl with whatever key types "[" on the current layout.
    // The layout's own modifiers for that key are part of the binding, so a layout that
    // needs AltGr or Shift for "[" does not bind the bare key with Ctrl.
    std::uint16_t bracketKey = 0, bracketShift = 0;
    // When no key and shift state can be worked out for "[", nothing is bound. On a German layout
    // "[" is AltGr+8, which is Ctrl+Alt+8, so the binding becomes key 8 with C | A. The scan's own
    // Ctrl needs no test, because shift starts with C.
    if (platform::SplitKeyScan(platform::VkKeyScan(u'['), bracketKey, bracketShift)) {
        TShiftState shift = C;
        if (bracketShift & platform::ksShift)
            shift |= S;
        if (bracketShift & platform::ksAlt)
            shift |= A;
        r.simple(bracketKey, shift, P::kpFindBracket);
    }
    r.simple(key('E'), C, P::kpInitIncrementalSearch);
}

// Adds the second keys of the Ctrl+K and Ctrl+Q chords. The prefixes come from cursorGroup, so a
// layout using this group must run that one too, and not as Brief.
void blockChordGroup(Registrar &r)
{
    // There is no field for state or modifier: the table an entry stands in decides its prefix,
    // and the loops below add the modifiers.
    struct Chord {
        char Key;
        P Proc;
        std::uint8_t Code;
    };
    static const Chord kChords[] = {
        {'B', P::kpProcessBlock, kcMarkBlockBegin}, {'C', P::kpProcessBlock, kcCopyBlockToCaret},
        {'E', P::kpProcessBlock, kcLowerCaseWord},  {'F', P::kpProcessBlock, kcUpperCaseWord},
        {'I', P::kpProcessBlock, kcIndentBlock},    {'L', P::kpProcessBlock, kcSelectLine},
        {'N', P::kpProcessBlock, kcUpperCaseBlock}, {'O', P::kpProcessBlock, kcLowerCaseBlock},
        {'U', P::kpProcessBlock, kcUnindentBlock},  {'K', P::kpProcessBlock, kcMarkBlockEnd},
        {'T', P::kpProcessBlock, kcMarkWord},       {'V', P::kpProcessBlock, kcMoveBlockToCaret},
        {'Y', P::kpProcessBlock, kcDeleteBlock},    {'H', P::kpToggleSelectionVisible, 0},
    };
    static const Chord qChords[] = {
        {'B', P::kpNavigate, kcGotoBlockStart}, {'C', P::kpNavigate, kcDocumentEnd},
        {'D', P::kpNavigate, kcLineEnd},        {'E', P::kpNavigate, kcWindowTop},
        {'K', P::kpNavigate, kcGotoBlockEnd},   {'R', P::kpNavigate, kcDocumentStart},
        {'S', P::kpNavigate, kcLineStart},      {'T', P::kpNavigate, kcWindowTop},
        {'U', P::kpNavigate, kcWindowBottom},   {'X', P::kpNavigate, kcWindowBottom},
    };
    // Each letter is registered twice, with Ctrl held and without, so Ctrl+K B and Ctrl+K Ctrl+B
    // do the same. Both return to the resting state.
    for (const Chord &c : kChords) {
        r.reg(key(c.Key), C, c.Proc, c.Code, 1, 0);
        r.reg(key(c.Key), None, c.Proc, c.Code, 1, 0);
    }
    // The same for Ctrl+Q, in state 2. Letters may repeat between the tables because the states
    // differ: B marks the block's start after Ctrl+K and goes to it after Ctrl+Q.
    for (const Chord &c : qChords) {
        r.reg(key(c.Key), C, c.Proc, c.Code, 2, 0);
        r.reg(key(c.Key), None, c.Proc, c.Code, 2, 0);
    }
}

void defaultRows(Registrar &r)
{
    // Registered for every state, so these four also work in the middle of a chord and end it.
    r.all(platform::VK_HOME, C, P::kpNavigate, kcDocumentStart);
    r.all(platform::VK_END, C, P::kpNavigate, kcDocumentEnd);
    r.all(platform::VK_PRIOR, C, P::kpNavigate, kcWindowTop);
    r.all(platform::VK_NEXT, C, P::kpNavigate, kcWindowBottom);
    // Function keys have consecutive codes, so VK_F1 + 2 is F3.
    r.simple(platform::VK_F1 + 2, None, P::kpFindNext, kcFind);
    r.simple(key('F'), C, P::kpExecuteDialog, kcFind);
    r.simple(key('R'), C, P::kpExecuteDialog, kcReplace);
    r.simple(platform::VK_UP, C, P::kpNavigate, kcScrollUp);
    r.simple(platform::VK_DOWN, C, P::kpNavigate, kcScrollDown);
    r.simple(key('Z'), C, P::kpUndoOrRedo, kcUndo);
    r.simple(key('Z'), S | C, P::kpUndoOrRedo, kcRedo);
    // Redo is on Ctrl+Y as well as Shift+Ctrl+Z. The row is for state 0 only, so Ctrl+Q Ctrl+Y
    // from extraGroup still deletes to the end of the line.
    r.simple(key('Y'), C, P::kpUndoOrRedo, kcRedo);
    r.simple(key('Y'), S | C, P::kpDeleteStr, kcLineEnd);
    // Cuts the line in the resting state only; after Ctrl+K or Ctrl+O the same key selects the
    // line instead.
    r.simple(key('L'), C, P::kpProcessBlock, kcCutLine);
    r.simple(key('L'), S | C, P::kpDeleteStr, kcDeleteLine);
    r.simple(key('I'), C, P::kpProcessKey, kcTab);
    r.simple(key('I'), S | C, P::kpProcessBlock, kcIndentBlock);
    r.simple(key('U'), S | C, P::kpProcessBlock, kcUnindentBlock);
    r.simple(key('N'), C, P::kpInsertStr, kcOpenLine);
    r.simple(key('T'), C, P::kpDeleteStr, kcNextWord);
    // The clipboard keys every desktop program answers; without them the editor would
    // only copy and paste with Ctrl+Insert and Shift+Insert until a menu takes the keys.
    r.simple(key('C'), C, P::kpProcessBlock, kcCopy);
    r.simple(key('X'), C, P::kpProcessBlock, kcCut);
    r.simple(key('V'), C, P::kpProcessBlock, kcPaste);
}

// Puts caret movement on the left-hand letters with Ctrl: E and X go up and down, S and D left and
// right, A and F by words, R and W by pages. Ctrl+C, Ctrl+X and Ctrl+V are thus taken, and the
// clipboard is reached through the Insert and Delete rows of extraGroup.
void classicRows(Registrar &r)
{
    r.simple(key('A'), C, P::kpNavigate, kcWordLeft);
    r.simple(key('C'), C, P::kpNavigate, kcWindowBottom);
    r.simple(key('D'), C, P::kpNavigate, kcRight);
    r.simple(key('E'), C, P::kpNavigate, kcUp);
    r.simple(key('F'), C, P::kpNavigate, kcWordRight);
    r.simple(key('G'), C, P::kpDeleteStr, kcRight);
    r.simple(key('H'), C, P::kpDeleteStr, kcLeft);
    r.simple(key('I'), C, P::kpProcessKey, kcTab);
    r.simple(key('L'), C, P::kpFindNext, kcFind);
    r.simple(key('N'), C, P::kpProcessKey, kcNewLine);
    r.simple(key('R'), C, P::kpNavigate, kcPageUp);
    r.simple(key('S'), C, P::kpNavigate, kcLeft);
    r.simple(key('T'), C, P::kpDeleteStr, kcNextWord);
    r.simple(key('V'), C, P::kpToggle, kcToggleOverwrite);
    r.simple(key('W'), C, P::kpNavigate, kcPageDown);
    r.simple(key('X'), C, P::kpNavigate, kcDown);
    r.simple(key('Y'), C, P::kpDeleteStr, kcDeleteLine);
    r.simple(key('Z'), C, P::kpNavigate, kcUp);
    r.simple(key('S'), S | C, P::kpFindNext, kcFind);
    r.simple(platform::VK_BACK, S, P::kpDeleteStr, kcLeft);
    // Matches the Classic choice in cursorGroup, so adding Shift to one of these keys selects to
    // the same place it would move to.
    r.all(platform::VK_HOME, C, P::kpNavigate, kcWindowTop);
    r.all(platform::VK_END, C, P::kpNavigate, kcWindowBottom);
    r.all(platform::VK_PRIOR, C, P::kpNavigate, kcDocumentStart);
    r.all(platform::VK_NEXT, C, P::kpNavigate, kcDocumentEnd);
}

void briefRows(Registrar &r)
{
    // These are the keys of the numeric keypad. Bound without a modifier, they act as editing
    // commands.
    r.simple(platform::VK_SUBTRACT, None, P::kpProcessBlock, kcCut);
    r.simple(platform::VK_ADD, None, P::kpProcessBlock, kcCopyBrief);
    r.simple(platform::VK_MULTIPLY, None, P::kpUndoOrRedo, kcUndo);
    r.simple(platform::VK_INSERT, None, P::kpProcessBlock, kcPaste);
    r.simple(key('A'), C, P::kpProcessBlock, kcLineEnd);
    r.simple(key('B'), C, P::kpNavigate, kcWindowBottom);
    r.simple(key('C'), C, P::kpNavigate, kcCenterLine);
    r.simple(key('D'), C, P::kpNavigate, kcPageDown);
    r.simple(key('E'), C, P::kpNavigate, kcPageUp);
    r.simple(key('T'), C, P::kpNavigate, kcWindowTop);
    r.simple(key('K'), C, P::kpDeleteStr, kcLineStart);
    r.simple(key('M'), C, P::kpProcessKey, kcNewLine);
    r.simple(key('U'), C, P::kpUndoOrRedo, kcRedo);
    r.simple(platform::VK_BACK, C, P::kpDeleteStr, kcWordLeft);
    r.simple(platform::VK_RETURN, C, P::kpInsertStr, kcOpenLine);
    r.simple(key('D'), A, P::kpDeleteStr, kcDeleteLine);
    r.simple(key('G'), A, P::kpExecuteDialog, kcGotoLine);
    r.simple(key('I'), A, P::kpToggle, kcToggleOverwrite);
    r.simple(key('K'), A, P::kpDeleteStr, kcLineEnd);
    r.simple(key('U'), A, P::kpUndoOrRedo, kcUndo);
    r.simple(platform::VK_BACK, A, P::kpDeleteStr, kcWordRight);
    // State 3 is used here as well, but Brief does not run extraGroup, so the two uses do not
    // meet. Pressing Ctrl+O twice toggles the case.
    r.prefix(key('O'), C, 0, 3);
    r.reg(key('O'), C, P::kpProcessBlock, kcToggleCase, 3, 0);
    // Counted from VK_F1, adding 4 gives F5 and adding 5 gives F6.
    const std::uint16_t f5 = platform::VK_F1 + 4, f6 = platform::VK_F1 + 5;
    for (TShiftState s : {None, A}) {
        r.simple(f5, s, P::kpExecuteDialog, kcFind);
        r.simple(f6, s, P::kpExecuteDialog, kcReplace);
    }
    r.simple(f5, S, P::kpFindNext, kcFind);
    r.simple(f6, S, P::kpFindNext, kcReplace);
    r.simple(f5, C, P::kpToggle, kcToggleCaseSensitive);
    r.simple(f6, C, P::kpToggle, kcToggleRegExpr);
    r.simple(key('S'), A, P::kpExecuteDialog, kcFind);
    r.simple(key('T'), A, P::kpExecuteDialog, kcReplace);
    r.simple(key('S'), C, P::kpFindNext, kcFind);
    r.all(platform::VK_HOME, S, P::kpNavigate, kcLineStart);
    r.all(platform::VK_END, S, P::kpNavigate, kcLineEnd);
    r.all(platform::VK_HOME, C, P::kpNavigate, kcWindowTop);
    r.all(platform::VK_END, C, P::kpNavigate, kcWindowBottom);
    r.all(platform::VK_PRIOR, C, P::kpNavigate, kcDocumentStart);
    r.all(platform::VK_NEXT, C, P::kpNavigate, kcDocumentEnd);
    // Alt+J opens state 4, where a digit jumps to its bookmark: Alt+3 alone toggles bookmark 3,
    // while Alt+J followed by 3 or Alt+3 goes to it.
    r.prefix(key('J'), A, 0, 4);
    for (int n = 0; n <= 9; ++n) {
        const std::uint16_t d = std::uint16_t('0' + n);
        r.simple(d, A, P::kpToggleBookMark, std::uint8_t(n));
        r.reg(d, A, P::kpGoToBookMark, std::uint8_t(n), 4, 0);
        r.reg(d, None, P::kpGoToBookMark, std::uint8_t(n), 4, 0);
    }
    // Marking modes: state 5 extends a stream, state 6 a column block, until Esc.
    r.reg(key('A'), A, P::kpSelectStreamBlock, kcBeginStreamMark, 0, 5);
    // Unlike Alt+A, this row starts the mode by selecting one step to the right. Alt+L below
    // starts it with the current line selected.
    r.reg(key('M'), A, P::kpSelectStreamBlock, kcRight, 0, 5);
    r.reg(key('L'), A, P::kpProcessBlock, kcSelectLine, 0, 5);
    r.reg(key('C'), A, P::kpSelectSquareBlock, kcBeginColumnMark, 0, 6);
    // The state left behind equals the active one, so the mode lasts from key to key and each
    // movement extends the selection without Shift.
    for (const NavKey &n : SelectKeys) {
        r.reg(n.Key, None, P::kpSelectStreamBlock, n.Code, 5, 5);
        r.reg(n.Key, None, P::kpSelectSquareBlock, n.Code, 6, 6);
    }
    // A row names a single state, so leaving needs one row for each mode. The general Escape row
    // covers state 0 only.
    r.reg(platform::VK_ESCAPE, None, P::kpProcessBlock, kcUnselect, 5, 0);
    r.reg(platform::VK_ESCAPE, None, P::kpProcessBlock, kcUnselect, 6, 0);
    // Home Home and End End reach the ends of the document.
    r.reg(platform::VK_HOME, None, P::kpNavigate, kcLineStart, 0, 7);
    r.reg(platform::VK_END, None, P::kpNavigate, kcLineEnd, 0, 7);
    // A first Home goes to the line start and leaves state 7, and a second one goes to the
    // document start and returns to 0. Both keys share the state, so Home followed by End reaches
    // the end of the document.
    r.reg(platform::VK_HOME, None, P::kpNavigate, kcDocumentStart, 7, 0);
    r.reg(platform::VK_END, None, P::kpNavigate, kcDocumentEnd, 7, 0);
}

void epsilonRows(Registrar &r)
{
    r.simple(key('Y'), C, P::kpProcessBlock, kcPaste);
    r.simple(key('W'), C, P::kpProcessBlock, kcCut);
    r.simple(key('W'), A, P::kpProcessBlock, kcCopy);
    r.simple(key('H'), C, P::kpDeleteStr, kcLeft);
    r.simple(key('D'), C, P::kpDeleteStr, kcRight);
    r.simple(key('H'), A | C, P::kpDeleteStr, kcWordLeft);
    r.simple(key('D'), A, P::kpDeleteStr, kcWordRight);
    r.simple(platform::VK_BACK, A, P::kpDeleteStr, kcWordLeft);
    r.simple(key('C'), A, P::kpProcessBlock, kcCapitalizeBlock);
    r.simple(key('L'), A, P::kpProcessBlock, kcLowerCaseWord);
    r.simple(key('U'), A, P::kpProcessBlock, kcUpperCaseWord);
    r.simple(key('M'), C, P::kpProcessKey, kcNewLine);
    r.simple(key('O'), C, P::kpInsertStr, kcOpenLine);
    // Ctrl+X is a prefix in this layout, opening state 8; cutting is on Ctrl+W instead.
    r.prefix(key('X'), C, 0, 8);
    // These three accept the second key with or without Ctrl. The rows after the loop want Ctrl
    // held, so Ctrl+X followed by a bare 0 does not match the row that deletes everything.
    for (TShiftState s : {C, None}) {
        r.reg(key('G'), s, P::kpExecuteDialog, kcGotoLine, 8, 0);
        r.reg(key('R'), s, P::kpUndoOrRedo, kcRedo, 8, 0);
        r.reg(key('U'), s, P::kpUndoOrRedo, kcUndo, 8, 0);
    }
    r.reg(key('N'), C, P::kpExecuteDialog, kcFind, 8, 0);
    r.reg(key('0'), C, P::kpDeleteStr, kcDeleteAll, 8, 0);
    r.reg(platform::VK_TAB, C, P::kpProcessBlock, kcIndentBlock, 8, 0);
    // VK_F1 + 9 is F10 and VK_F1 + 8 is F9, so Ctrl+F9 undoes and Ctrl+F10 redoes.
    r.simple(platform::VK_F1 + 9, C, P::kpUndoOrRedo, kcRedo);
    r.simple(platform::VK_F1 + 8, C, P::kpUndoOrRedo, kcUndo);
    r.simple(platform::VK_INSERT, None, P::kpToggle, kcToggleOverwrite);
    r.simple(key('B'), C, P::kpNavigate, kcLeft);
    r.simple(key('F'), C, P::kpNavigate, kcRight);
    r.simple(key('A'), C, P::kpNavigate, kcLineStart);
    r.simple(key('E'), C, P::kpNavigate, kcLineEnd);
    r.simple(key('P'), C, P::kpNavigate, kcUp);
    r.simple(key('N'), C, P::kpNavigate, kcDown);
    r.simple(key('V'), C, P::kpNavigate, kcPageDown);
    r.simple(key('B'), A, P::kpNavigate, kcWordLeft);
    r.simple(key('F'), A, P::kpNavigate, kcWordRight);
    r.simple(key('V'), A, P::kpNavigate, kcPageUp);
    r.simple(key('Z'), A, P::kpNavigate, kcScrollDown);
    r.simple(key('Z'), C, P::kpNavigate, kcScrollUp);
    r.simple(key('S'), A | C, P::kpExecuteDialog, kcFind);
    r.simple(key('R'), A | C, P::kpExecuteDialog, kcReplace);
    // On a US keyboard Shift+5 types % and Shift+7 types &, so these are Alt+% and Alt+& there.
    // The binding is to the digit keys, whatever the layout prints on them.
    r.simple(key('5'), S | A, P::kpExecuteDialog, kcFind);
    r.simple(key('7'), S | A, P::kpExecuteDialog, kcReplace);
    // Plain Home and End move within the window here, and the Ctrl rows below reach the ends of
    // the document. The line's ends are on Ctrl+A and Ctrl+E.
    r.simple(platform::VK_HOME, None, P::kpNavigate, kcWindowTop);
    r.simple(platform::VK_END, None, P::kpNavigate, kcWindowBottom);
    r.simple(platform::VK_HOME, C, P::kpNavigate, kcDocumentStart);
    r.simple(platform::VK_END, C, P::kpNavigate, kcDocumentEnd);
    r.simple(platform::VK_F1 + 5, C, P::kpNavigate, kcPageDown);
    r.simple(platform::VK_F1 + 5, S | C, P::kpNavigate, kcPageDown);
    r.simple(platform::VK_SUBTRACT, A, P::kpNavigate, kcWindowTop);
}

void visualStudioRows(Registrar &r)
{
    // This layout does not run extraGroup, so the clipboard, overwrite, undo and Home and End rows
    // it needs are given here.
    r.simple(platform::VK_DELETE, S, P::kpProcessBlock, kcCut);
    r.simple(platform::VK_INSERT, S, P::kpProcessBlock, kcPaste);
    r.simple(platform::VK_INSERT, C, P::kpProcessBlock, kcCopy);
    r.simple(key('X'), C, P::kpProcessBlock, kcCut);
    r.simple(key('V'), C, P::kpProcessBlock, kcPaste);
    r.simple(key('C'), C, P::kpProcessBlock, kcCopy);
    // VK_F1 + 2 is F3: alone it repeats the search, and with Alt it opens the dialog.
    r.simple(platform::VK_F1 + 2, None, P::kpFindNext, kcFind);
    r.simple(platform::VK_F1 + 2, A, P::kpExecuteDialog, kcFind);
    r.simple(key('F'), C, P::kpExecuteDialog, kcFind);
    r.simple(key('H'), C, P::kpExecuteDialog, kcReplace);
    r.simple(key('G'), A, P::kpExecuteDialog, kcGotoLine);
    r.simple(key('I'), C, P::kpFindNext, kcFind);
    r.simple(key('L'), C, P::kpDeleteStr, kcDeleteLine);
    r.simple(key('Y'), C, P::kpDeleteStr, kcDeleteLine);
    r.simple(key('T'), C, P::kpDeleteStr, kcWordLeft);
    r.simple(platform::VK_BACK, C, P::kpDeleteStr, kcWordLeft);
    r.simple(key('Y'), S | C, P::kpDeleteStr, kcLineEnd);
    r.simple(key('Z'), C, P::kpUndoOrRedo, kcUndo);
    r.simple(key('Z'), S | C, P::kpUndoOrRedo, kcRedo);
    r.simple(platform::VK_BACK, A, P::kpUndoOrRedo, kcUndo);
    r.simple(platform::VK_BACK, S | A, P::kpUndoOrRedo, kcRedo);
    r.reg(key('E'), C, P::kpProcessBlock, kcLowerCaseBlock, 1, 0);
    r.reg(key('F'), C, P::kpProcessBlock, kcUpperCaseBlock, 1, 0);
    r.simple(platform::VK_DOWN, C, P::kpNavigate, kcScrollDown);
    r.simple(platform::VK_UP, C, P::kpNavigate, kcScrollUp);
    // Second keys after Ctrl+Q, whose prefix comes from cursorGroup. They are registered for the
    // bare letters, with Ctrl released.
    r.reg(key('A'), None, P::kpExecuteDialog, kcReplace, 2, 0);
    r.reg(key('F'), None, P::kpExecuteDialog, kcFind, 2, 0);
    r.reg(key('Y'), None, P::kpDeleteStr, kcLineEnd, 2, 0);
    // After Ctrl+Q the bracket keys work with Ctrl held or released; the Alt rows below give the
    // same commands in one stroke.
    for (TShiftState s : {C, None}) {
        r.reg(platform::VK_OEM_6, s, P::kpNavigate, 61, 2, 0);
        r.reg(platform::VK_OEM_4, s, P::kpNavigate, 62, 2, 0);
    }
    r.simple(platform::VK_OEM_6, A, P::kpNavigate, 61);
    r.simple(platform::VK_OEM_4, A, P::kpNavigate, 62);
    r.simple(platform::VK_INSERT, None, P::kpToggle, kcToggleOverwrite);
    r.simple(key('I'), S | C, P::kpProcessBlock, kcIndentBlock);
    r.simple(key('U'), S | C, P::kpProcessBlock, kcUnindentBlock);
    r.simple(platform::VK_DELETE, C, P::kpProcessBlock, kcDeleteBlock);
    r.all(platform::VK_HOME, None, P::kpNavigate, kcLineStart);
    r.all(platform::VK_END, None, P::kpNavigate, kcLineEnd);
    r.all(platform::VK_HOME, C, P::kpNavigate, kcDocumentStart);
    r.all(platform::VK_END, C, P::kpNavigate, kcDocumentEnd);
    r.all(platform::VK_PRIOR, C, P::kpNavigate, kcWindowTop);
    r.all(platform::VK_NEXT, C, P::kpNavigate, kcWindowBottom);
}

} // namespace

// Replaces the whole content of the list, so bindings a caller adds of its own must be registered
// after this call.
void ApplyKeyMapping(TEasyKeyList &Keys, TEasyKeyMapping Mapping, const TEasyKeyBinder &Bind)
{
    Keys.Clear();
    Registrar r(Keys, Bind);
    switch (Mapping) {
    // The groups share some keys, so the order in which their rows reach the list is part of each
    // layout: Default registers extraGroup before blockChordGroup, and Classic the other way
    // round. cursorGroup comes first in each layout.
    case TEasyKeyMapping::kmDefault:
        cursorGroup(r, Mapping);
        extraGroup(r);
        blockChordGroup(r);
        defaultRows(r);
        break;
    case TEasyKeyMapping::kmClassic:
        cursorGroup(r, Mapping);
        blockChordGroup(r);
        extraGroup(r);
        classicRows(r);
        break;
    case TEasyKeyMapping::kmBrief:
        cursorGroup(r, Mapping);
        briefRows(r);
        break;
    case TEasyKeyMapping::kmEpsilon:
        cursorGroup(r, Mapping);
        epsilonRows(r);
        break;
    case TEasyKeyMapping::kmVisualStudio:
        cursorGroup(r, Mapping);
        blockChordGroup(r);
        visualStudioRows(r);
        break;
    // Leaves the list empty, ready for a caller to fill with its own bindings.
    case TEasyKeyMapping::kmOther:
        break;
    }
}

} // namespace editor
