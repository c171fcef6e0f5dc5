// The key table and the five presets, without a widget: a recording binder stands in for
// the editor's command procedures.

#include "editor/EasyKeyMap.h"
#include "editor/EasyKeys.h"
#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace editor;
using namespace platform;

namespace {

using P = TEasyKeyProc;
// These combine with |, so S | C means Shift and Ctrl together. N is zero and stands for a key
// pressed with no modifier, which the lookup treats as its own case: a Ctrl binding is not found
// under N.
constexpr TShiftState N = 0, S = ssShift, A = ssAlt, C = ssCtrl;

// Stands behind a key list as its command procedures. Building a preset adds nothing to Calls; an
// entry appears only when a handler from the table is run, holding the procedure it was bound to
// and the code it was given. The handlers keep a pointer to the recorder, so it has to outlive any
// list whose handlers are still to be run.
struct TableRecorder {
    std::vector<std::pair<P, int>> Calls;
    TEasyKeyBinder binder()
    {
        return [this](P proc) -> TEasyKeyboardMethod {
            // proc is captured by value because the handler is called long after the binder has
            // returned.
            return [this, proc](std::uint8_t param) { Calls.push_back({proc, param}); };
        };
    }
};

TEST(KeyList, RegisteringAgainReplacesAndAStateBindingWinsInItsState)
{
    TEasyKeyList keys;
    int first = 0, second = 0, chord = 0;
    keys.RegisterSimpleKey(
        'J', C, [&](std::uint8_t) { ++first; }, 0);
    keys.RegisterSimpleKey(
        'J', C, [&](std::uint8_t) { ++second; }, 0);
    EXPECT_EQ(keys.Count(), 1);
    // Running the entry that was found, rather than only counting entries, shows which of the two
    // handlers survived the second registration.
    keys.FindKeyData('J', C, 0)->ActionCode(0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    // The fifth argument is the state the binding belongs to. State 1 differs from the 0 used by
    // RegisterSimpleKey, so this adds a second entry instead of replacing the first.
    keys.RegisterKey(
        'J', C, [&](std::uint8_t) { ++chord; }, 0, 1, 0);
    EXPECT_EQ(keys.Count(), 2);
    keys.FindKeyData('J', C, 1)->ActionCode(0);
    EXPECT_EQ(chord, 1);
    keys.FindKeyData('J', C, 0)->ActionCode(0);
    EXPECT_EQ(second, 2);
    // A binding made for state 0 is no fallback for other states: state 2 finds nothing although
    // states 0 and 1 are both bound. Modifiers must match exactly too, so a missing Ctrl or an
    // extra Shift also gives null.
    EXPECT_EQ(keys.FindKeyData('J', C, 2), nullptr);
    EXPECT_EQ(keys.FindKeyData('J', N, 0), nullptr);
    EXPECT_EQ(keys.FindKeyData('J', C | S, 0), nullptr);
}

TEST(KeyList, EveryStateEntriesSortFirstAndLoseToTheirState)
{
    TEasyKeyList keys;
    // The state binding goes in first on purpose. The every-state entry added after it must still
    // end up at index 0, which shows that the order comes from sorting and not from insertion.
    keys.RegisterKey(
        VK_UP, N, [](std::uint8_t) {}, 7, 5, 5, P::kpSelectStreamBlock);
    keys.RegisterAllKey(
        VK_UP, N, [](std::uint8_t) {}, 0, P::kpNavigate);
    ASSERT_EQ(keys.Count(), 2);
    EXPECT_EQ(keys[0]->ActiveState, -1);
    EXPECT_EQ(keys.FindKeyData(VK_UP, N, 0)->Proc, P::kpNavigate);
    // State 3 has no binding of its own and falls back to the every-state one. State 5 has one,
    // and it must win even though the every-state entry comes earlier in the list.
    EXPECT_EQ(keys.FindKeyData(VK_UP, N, 3)->Proc, P::kpNavigate);
    EXPECT_EQ(keys.FindKeyData(VK_UP, N, 5)->Proc, P::kpSelectStreamBlock);
    // A negative state finds only every-state bindings.
    EXPECT_EQ(keys.FindKeyData(VK_UP, N, -1)->Proc, P::kpNavigate);
}

TEST(KeyList, ModifiersAboveTheLowSevenBitsDoNotMatchTheKey)
{
    TEasyKeyList keys;
    keys.RegisterSimpleKey(
        'A', C, [](std::uint8_t) {}, 0);
    // Sorting masks the high bits, the lookup compares the whole word.
    EXPECT_EQ(keys.FindKeyData('A', C | 0x100, 0), nullptr);
    keys.RegisterSimpleKey(
        'A', C | 0x100, [](std::uint8_t) {}, 1);
    EXPECT_EQ(keys.Count(), 1); // replaced, since masked modifiers are equal
}

TEST(KeyList, Unregister)
{
    TEasyKeyList keys;
    keys.RegisterAllKey(
        VK_HOME, N, [](std::uint8_t) {}, 10);
    keys.UnregisterKey(VK_HOME, N, 4); // every-state binding goes whatever the state
    EXPECT_EQ(keys.Count(), 0);

    keys.RegisterSimpleKey(
        'B', C, [](std::uint8_t) {}, 0);
    keys.RegisterKey(
        'B', C, [](std::uint8_t) {}, 0, 1, 0);
    // Only the state 1 entry goes. State 1 then finds nothing, because the remaining state 0 entry
    // does not serve other states.
    keys.UnregisterKey('B', C, 1);
    EXPECT_EQ(keys.Count(), 1);
    EXPECT_EQ(keys.FindKeyData('B', C, 1), nullptr);
    EXPECT_NE(keys.FindKeyData('B', C, 0), nullptr);
    keys.UnregisterKey('X', C, 0); // nothing bound: nothing happens
    EXPECT_EQ(keys.Count(), 1);
}

// One row of the preset table. Map selects the preset to build; Key, Shift and State are what is
// looked up; Proc, Param and Leave are what the entry found must hold.
struct Expect {
    TEasyKeyMapping Map;
    std::uint16_t Key;
    TShiftState Shift;
    int State;
    P Proc; // kpNone: a chord prefix
    int Param;
    // The state the list's user is in after the key, which is how chords and marking modes are
    // linked. In Default, Ctrl+K leaves 1, and a plain 3 looked up in state 1 toggles bookmark 3
    // and leaves 0, ending the chord. In Brief, Alt+A leaves 5 and Down in state 5 leaves 5 again,
    // so marking goes on until Escape leaves 0.
    int Leave;
};

constexpr auto D = TEasyKeyMapping::kmDefault;
constexpr auto Cl = TEasyKeyMapping::kmClassic;
constexpr auto Br = TEasyKeyMapping::kmBrief;
constexpr auto Ep = TEasyKeyMapping::kmEpsilon;
constexpr auto VS = TEasyKeyMapping::kmVisualStudio;

TEST(KeyPresets, ChordsOfEachPreset)
{
    // Function keys are written as offsets because their codes are consecutive: VK_F1 + 2 is F3.
    // Rows that share a key differ by state, as with Home in Brief: in state 0 it goes to the line
    // start and leaves 7, and in state 7 it goes to the document start and leaves 0.
    const Expect cases[] = {
        // The cursor group, in every preset and in every chord state.
        {D, VK_DOWN, N, 0, P::kpNavigate, kcDown, 0},
        {D, VK_UP, N, 1, P::kpNavigate, kcUp, 0},
        {Br, VK_PRIOR, N, 0, P::kpNavigate, kcPageUp, 0},
        {Ep, VK_DELETE, C, 0, P::kpDeleteStr, kcLineEnd, 0},
        {VS, VK_BACK, S, 0, P::kpDeleteStr, kcLeft, 0},
        {D, VK_TAB, S, 0, P::kpProcessKey, kcBackTab, 0},
        {D, 'J', C, 0, P::kpShowCodeTemplates, 0, 0},
        {D, 'C', C, 0, P::kpProcessBlock, kcCopy, 0},
        {D, 'X', C, 0, P::kpProcessBlock, kcCut, 0},
        {D, 'V', C, 0, P::kpProcessBlock, kcPaste, 0},
        {VS, 'V', C, 0, P::kpProcessBlock, kcPaste, 0},
        // Selection group; classic swaps the document and window targets.
        {D, VK_HOME, S, 0, P::kpSelectStreamBlock, kcLineStart, 0},
        {D, VK_LEFT, S | A | C, 0, P::kpSelectSquareBlock, kcWordLeft, 0},
        {D, VK_HOME, S | C, 0, P::kpSelectStreamBlock, kcDocumentStart, 0},
        {D, VK_PRIOR, S | A | C, 0, P::kpSelectSquareBlock, kcWindowTop, 0},
        {Cl, VK_HOME, S | C, 0, P::kpSelectStreamBlock, kcWindowTop, 0},
        {Cl, VK_NEXT, S | A | C, 0, P::kpSelectSquareBlock, kcDocumentEnd, 0},
        // Bookmarks and block chords.
        {D, 'K', C, 0, P::kpNone, 0, 1},
        {D, 'Q', C, 0, P::kpNone, 0, 2},
        {D, '3', N, 1, P::kpToggleBookMark, 3, 0},
        {D, '3', S | C, 0, P::kpToggleBookMark, 3, 0},
        {D, '7', C, 2, P::kpGoToBookMark, 7, 0},
        {D, '7', C, 0, P::kpGoToBookMark, 7, 0},
        {D, 'B', N, 1, P::kpProcessBlock, kcMarkBlockBegin, 0},
        {D, 'B', C, 1, P::kpProcessBlock, kcMarkBlockBegin, 0},
        {D, 'K', N, 1, P::kpProcessBlock, kcMarkBlockEnd, 0},
        {D, 'H', C, 1, P::kpToggleSelectionVisible, 0, 0},
        {D, 'R', N, 2, P::kpNavigate, kcDocumentStart, 0},
        {D, 'F', C, 2, P::kpExecuteDialog, kcFind, 0}, // table D beats nothing in E
        {D, 'Y', C, 2, P::kpDeleteStr, kcLineEnd, 0},
        {D, 'O', C, 0, P::kpNone, 0, 3},
        {D, 'U', C, 3, P::kpProcessBlock, kcToggleCase, 0},
        {D, VK_INSERT, N, 0, P::kpToggle, kcToggleOverwrite, 0},
        {D, VK_INSERT, C, 0, P::kpProcessBlock, kcCopy, 0},
        {D, VK_INSERT, S, 0, P::kpProcessBlock, kcPaste, 0},
        {D, VK_DELETE, S, 0, P::kpProcessBlock, kcCut, 0},
        {D, VK_OEM_6, C, 0, P::kpNavigate, 62, 0},
        {D, 'E', C, 0, P::kpInitIncrementalSearch, 0, 0},
        // Default's own rows.
        {D, VK_HOME, C, 5, P::kpNavigate, kcDocumentStart, 0},
        {D, VK_NEXT, C, 0, P::kpNavigate, kcWindowBottom, 0},
        {D, VK_F1 + 2, N, 0, P::kpFindNext, kcFind, 0},
        {D, 'Y', C, 0, P::kpUndoOrRedo, kcRedo, 0},
        {D, 'Y', S | C, 0, P::kpDeleteStr, kcLineEnd, 0},
        {D, 'L', C, 0, P::kpProcessBlock, kcCutLine, 0},
        {D, 'A', C, 0, P::kpProcessBlock, kcSelectAll, 0},
        {D, 'T', C, 0, P::kpDeleteStr, kcNextWord, 0},
        {D, 'N', C, 0, P::kpInsertStr, kcOpenLine, 0},
        // Classic replaces select-all and several extras.
        {Cl, 'A', C, 0, P::kpNavigate, kcWordLeft, 0},
        {Cl, 'C', C, 0, P::kpNavigate, kcWindowBottom, 0},
        {Cl, 'Y', C, 0, P::kpDeleteStr, kcDeleteLine, 0},
        {Cl, VK_PRIOR, C, 0, P::kpNavigate, kcDocumentStart, 0},
        {Cl, VK_HOME, C, 4, P::kpNavigate, kcWindowTop, 0},
        {Cl, 'B', C, 1, P::kpProcessBlock, kcMarkBlockBegin, 0},
        // Brief: its own marking modes, no Ctrl+K chords.
        {Br, 'A', A, 0, P::kpSelectStreamBlock, kcBeginStreamMark, 5},
        {Br, 'C', A, 0, P::kpSelectSquareBlock, kcBeginColumnMark, 6},
        {Br, VK_DOWN, N, 5, P::kpSelectStreamBlock, kcDown, 5},
        {Br, VK_END, N, 6, P::kpSelectSquareBlock, kcLineEnd, 6},
        {Br, VK_ESCAPE, N, 5, P::kpProcessBlock, kcUnselect, 0},
        {Br, VK_HOME, N, 0, P::kpNavigate, kcLineStart, 7},
        {Br, VK_HOME, N, 7, P::kpNavigate, kcDocumentStart, 0},
        {Br, VK_HOME, S, 0, P::kpSelectStreamBlock, kcLineStart, 0},
        {Br, VK_HOME, S, 5, P::kpNavigate, kcLineStart, 0},
        {Br, VK_SUBTRACT, N, 0, P::kpProcessBlock, kcCut, 0},
        {Br, VK_ADD, N, 0, P::kpProcessBlock, kcCopyBrief, 0},
        {Br, '4', A, 0, P::kpToggleBookMark, 4, 0},
        {Br, 'J', A, 0, P::kpNone, 0, 4},
        {Br, '4', N, 4, P::kpGoToBookMark, 4, 0},
        {Br, VK_F1 + 4, A, 0, P::kpExecuteDialog, kcFind, 0},
        {Br, VK_F1 + 5, S, 0, P::kpFindNext, kcReplace, 0},
        {Br, 'O', C, 3, P::kpProcessBlock, kcToggleCase, 0},
        // Epsilon.
        {Ep, 'X', C, 0, P::kpNone, 0, 8},
        {Ep, 'G', N, 8, P::kpExecuteDialog, kcGotoLine, 0},
        {Ep, '0', C, 8, P::kpDeleteStr, kcDeleteAll, 0},
        {Ep, VK_TAB, C, 8, P::kpProcessBlock, kcIndentBlock, 0},
        {Ep, 'N', C, 0, P::kpNavigate, kcDown, 0},
        {Ep, VK_HOME, N, 0, P::kpNavigate, kcWindowTop, 0},
        {Ep, '5', S | A, 0, P::kpExecuteDialog, kcFind, 0},
        {Ep, VK_SUBTRACT, A, 0, P::kpNavigate, kcWindowTop, 0},
        {Ep, '2', N, 1, P::kpToggleBookMark, 2, 0},
        // Visual Studio overrides two block chords.
        {VS, 'C', C, 0, P::kpProcessBlock, kcCopy, 0},
        {VS, 'V', C, 0, P::kpProcessBlock, kcPaste, 0},
        {VS, 'E', C, 1, P::kpProcessBlock, kcLowerCaseBlock, 0},
        {VS, 'F', C, 1, P::kpProcessBlock, kcUpperCaseBlock, 0},
        {VS, 'E', N, 1, P::kpProcessBlock, kcLowerCaseWord, 0},
        {VS, 'A', N, 2, P::kpExecuteDialog, kcReplace, 0},
        {VS, VK_DELETE, C, 0, P::kpProcessBlock, kcDeleteBlock, 0},
        {VS, VK_END, N, 3, P::kpNavigate, kcLineEnd, 0},
    };
    TableRecorder rec;
    for (const Expect &e : cases) {
        // A new list for each row keeps the rows independent, so their order does not matter and a
        // row cannot pass on an entry from another preset.
        TEasyKeyList keys;
        ApplyKeyMapping(keys, e.Map, rec.binder());
        const TEasyKeyData *d = keys.FindKeyData(e.Key, e.Shift, e.State);
        // All rows share the same assertions, so without this text a failure would not tell which
        // row it came from. The key is printed as its number: K appears as 75.
        const std::string where = "map " + std::to_string(int(e.Map)) + " key " +
                                  std::to_string(e.Key) + " shift " + std::to_string(e.Shift) +
                                  " state " + std::to_string(e.State);
        // Has to be an ASSERT, since the next lines read through d. It ends the whole test, so the
        // rows after a missing key are not checked in that run.
        ASSERT_NE(d, nullptr) << where;
        EXPECT_EQ(d->Proc, e.Proc) << where << " got " << KeyProcName(d->Proc);
        EXPECT_EQ(int(d->Param), e.Param) << where;
        EXPECT_EQ(int(d->LeaveState), e.Leave) << where;
        // A chord prefix carries no handler, only the state to enter, so whoever runs an entry
        // must test ActionCode first. Every other row must have a handler.
        EXPECT_EQ(bool(d->ActionCode), e.Proc != P::kpNone) << where;
    }
}

TEST(KeyPresets, KeysEachPresetLeavesUnbound)
{
    // Each row sits close to something that is bound. Epsilon, for example, has bookmark digits in
    // state 1 but no B there, and kmOther does not bind even a plain arrow key.
    const struct {
        TEasyKeyMapping Map;
        std::uint16_t Key;
        TShiftState Shift;
        int State;
    } cases[] = {
        {D, 'X', N, 1},  // Ctrl+K X: no such chord
        {Br, 'K', C, 1}, // Brief has no Ctrl+K chords
        {Br, '1', C, 0}, {Ep, 'B', N, 1}, {TEasyKeyMapping::kmOther, VK_UP, N, 0},
    };
    TableRecorder rec;
    for (const auto &c : cases) {
        TEasyKeyList keys;
        ApplyKeyMapping(keys, c.Map, rec.binder());
        // Nothing is read through the result, so EXPECT is enough and one run reports every row
        // that fails.
        EXPECT_EQ(keys.FindKeyData(c.Key, c.Shift, c.State), nullptr) << int(c.Map) << " " << c.Key;
    }
}

TEST(KeyPresets, RebuildingFreesThePreviousPreset)
{
    TableRecorder rec;
    TEasyKeyList keys;
    ApplyKeyMapping(keys, D, rec.binder());
    // The size of a clean Default table. Building Default again after Brief must give the same
    // number, which entries left over from Brief would raise.
    const int defaultCount = keys.Count();
    ApplyKeyMapping(keys, Br, rec.binder());
    EXPECT_EQ(keys.FindKeyData('K', C, 0)->Proc, P::kpDeleteStr); // no longer a chord prefix
    // The stronger check of the two. Brief binds Ctrl+K itself and would replace the old entry
    // anyway, but it has nothing for B in state 1, so a Default entry left behind would be found
    // here.
    EXPECT_EQ(keys.FindKeyData('B', N, 1), nullptr);
    ApplyKeyMapping(keys, D, rec.binder());
    EXPECT_EQ(keys.Count(), defaultCount);
    ApplyKeyMapping(keys, TEasyKeyMapping::kmOther, rec.binder());
    EXPECT_EQ(keys.Count(), 0);
}

TEST(KeyPresets, BindingsCallTheBoundProcedureWithTheirCode)
{
    TableRecorder rec;
    TEasyKeyList keys;
    ApplyKeyMapping(keys, D, rec.binder());
    // The handler does not know its own code; the caller passes the entry's Param. The binder
    // supplies the procedure and the table supplies the code, and both must arrive together in the
    // recorder.
    keys.FindKeyData(VK_LEFT, S | C, 0)->ActionCode(keys.FindKeyData(VK_LEFT, S | C, 0)->Param);
    ASSERT_EQ(rec.Calls.size(), 1u);
    EXPECT_EQ(rec.Calls[0].first, P::kpSelectStreamBlock);
    EXPECT_EQ(rec.Calls[0].second, kcWordLeft);
}

// The bracket-match binding must carry the layout's own modifiers for "[": on a layout
// where "[" is AltGr+8, Ctrl+8 alone must not match it.
TEST(KeyPresets, FindBracketUsesTheWholeKeyScanOfTheLayout)
{
    TableRecorder rec;
    {
        TEasyKeyList keys;
        ApplyKeyMapping(keys, D, rec.binder());
        // Reference layout: "[" has no modifier, so FindBracket replaces Ctrl+[ (code 61).
        const TEasyKeyData *d = keys.FindKeyData(VK_OEM_4, C, 0);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Proc, P::kpFindBracket);
    }
    // The low byte, 0x38, is the key 8, and the high byte, 0x06, must come out as Ctrl and Alt,
    // because the binding is looked up below under C | A. The hook has to be set before
    // ApplyKeyMapping, which is when the key for the bracket is worked out.
    SetKeyScanHook([](QChar c) -> quint16 { return c == u'[' ? 0x0638 : 0xFFFF; });
    {
        TEasyKeyList keys;
        ApplyKeyMapping(keys, D, rec.binder());
        EXPECT_EQ(keys.FindKeyData('8', C, 0)->Proc, P::kpGoToBookMark); // Ctrl+8 stays a jump
        const TEasyKeyData *d = keys.FindKeyData('8', C | A, 0);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Proc, P::kpFindBracket);
        // With the bracket search now on another key, it no longer replaces the navigation entry
        // on Ctrl+[, so code 61 shows through again.
        const TEasyKeyData *nav = keys.FindKeyData(VK_OEM_4, C, 0);
        ASSERT_NE(nav, nullptr);
        EXPECT_EQ(nav->Proc, P::kpNavigate);
        EXPECT_EQ(nav->Param, 61);
    }
    // Taken apart like a real answer, 0xFFFF would give key 0xFF with every modifier bit set, so
    // it has to be recognised as a whole before it is split.
    SetKeyScanHook([](QChar) -> quint16 { return 0xFFFF; });
    {
        TEasyKeyList keys;
        ApplyKeyMapping(keys, D, rec.binder()); // no key types "[": no binding, no crash
        EXPECT_EQ(keys.FindKeyData(VK_OEM_4, C, 0)->Proc, P::kpNavigate);
    }
    // The hook belongs to no single list and stays set after the lists are gone, so it is cleared
    // for the tests that run later in the same process.
    SetKeyScanHook({});
}

} // namespace
