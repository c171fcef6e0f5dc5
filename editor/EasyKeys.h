#pragma once
// The editor's key table: each entry binds a virtual key, its modifiers and a chord
// state to one command procedure with a one-byte command code. Two-stroke chords
// (Ctrl+K, B) are entries that only move to another chord state.

#include "editor/EasyClasses.h"
#include "editor/EasyUtils.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace editor {

// Command codes shared by the command procedures (Navigate, ProcessBlock, ...).
enum TEasyKeyCommand : std::uint8_t {
    kcUp = 0,
    kcDown = 1,
    kcLeft = 2,
    kcRight = 3,
    kcPageUp = 4,
    kcPageDown = 5,
    kcWordLeft = 8,
    kcWordRight = 9,
    kcLineStart = 10,
    kcLineEnd = 11,
    kcDocumentStart = 12,
    kcDocumentEnd = 13,
    kcWindowTop = 14,
    kcWindowBottom = 15,
    kcNewLine = 16,
    kcEscape = 17,
    kcTab = 18,
    kcBackTab = 19,
    kcUndo = 20,
    kcRedo = 21,
    kcCopy = 22,
    kcCut = 23,
    kcPaste = 24,
    kcDeleteSelection = 25,
    kcFind = 26,
    kcReplace = 27,
    kcGotoLine = 28,
    kcMarkBlockBegin = 29,
    kcCopyBlockToCaret = 30,
    kcLowerCaseWord = 31,
    kcUpperCaseWord = 32,
    kcIndentBlock = 33,
    kcSelectLine = 34,
    kcUpperCaseBlock = 35,
    kcLowerCaseBlock = 36,
    kcUnindentBlock = 37,
    kcMarkBlockEnd = 38,
    kcMarkWord = 39,
    kcMoveBlockToCaret = 40,
    kcDeleteBlock = 41,
    kcGotoBlockStart = 42,
    kcGotoBlockEnd = 43,
    kcSelectAll = 44,
    kcToggleCase = 46,
    kcDeleteLine = 48,
    kcScrollUp = 49,
    kcScrollDown = 50,
    kcOpenLine = 51,
    kcCenterLine = 52,
    kcToggleOverwrite = 53,
    kcToggleCaseSensitive = 54,
    kcToggleRegExpr = 55,
    kcBeginStreamMark = 56,
    kcBeginColumnMark = 57,
    kcUnselect = 58,
    kcCapitalizeBlock = 59,
    kcDeleteAll = 60,
    kcTabBlock = 64,
    kcUntabBlock = 65,
    kcSelectWrapLine = 66,
    kcNextWord = 67,
    kcFindEx = 68,
    kcReplaceEx = 69,
    kcReplaceAll = 70,
    kcReplaceAllEx = 71,
    kcCopyBrief = 72,
    kcLineEndRaw = 73,
    kcCutLine = 74,
};

// A command procedure taking the command code.
using TEasyKeyboardMethod = std::function<void(std::uint8_t Param)>;

// Which of the editor's procedures an entry runs; the presets bind through it, and it
// lets a key table be described without calling anything. kpCustom marks procedures
// an application registered itself; kpNone a chord prefix.
enum class TEasyKeyProc : std::uint8_t {
    kpNone,
    kpCustom,
    kpNavigate,
    kpSelectStreamBlock,
    kpSelectSquareBlock,
    kpDeleteStr,
    kpInsertStr,
    kpProcessKey,
    kpProcessBlock,
    kpToggle,
    kpUndoOrRedo,
    kpExecuteDialog,
    kpFindNext,
    kpToggleBookMark,
    kpGoToBookMark,
    kpShowCodeTemplates,
    kpFindBracket,
    kpInitIncrementalSearch,
    kpToggleSelectionVisible,
};
const char *KeyProcName(TEasyKeyProc proc);

struct TEasyKeyData {
    std::uint16_t KeyCode = 0;
    TShiftState ShiftState = 0;
    std::int8_t ActiveState = 0; // -1: every chord state
    std::int8_t LeaveState = 0;
    TEasyKeyboardMethod ActionCode; // empty for a chord prefix
    std::uint8_t Param = 0;
    TEasyKeyProc Proc = TEasyKeyProc::kpNone;
};
using TEasyKeyDataPtr = std::shared_ptr<TEasyKeyData>;

// Sorted by key, then the low 7 modifier bits, then chord state (every-state first).
class TEasyKeyList : public TEasySortedList<TEasyKeyDataPtr> {
public:
    TEasyKeyList();

    // Adds a binding, replacing one with the same key, masked modifiers and state.
    TEasyKeyData *RegisterKey(std::uint16_t AKey, TShiftState AShift, TEasyKeyboardMethod ACode,
                              std::uint8_t AParam, std::int8_t AActiveState,
                              std::int8_t ALeaveState, TEasyKeyProc AProc = TEasyKeyProc::kpCustom);
    TEasyKeyData *RegisterAllKey(std::uint16_t AKey, TShiftState AShift, TEasyKeyboardMethod ACode,
                                 std::uint8_t AParam, TEasyKeyProc AProc = TEasyKeyProc::kpCustom);
    TEasyKeyData *RegisterSimpleKey(std::uint16_t AKey, TShiftState AShift,
                                    TEasyKeyboardMethod ACode, std::uint8_t AParam,
                                    TEasyKeyProc AProc = TEasyKeyProc::kpCustom);
    // The binding that a key press in chord state AState runs; null when none.
    TEasyKeyData *FindKeyData(std::uint16_t AKey, TShiftState AShift, int AState) const;
    void UnregisterKey(std::uint16_t AKey, TShiftState AShift, int AState);

protected:
    int Compare(const TEasyKeyDataPtr &Item1, const TEasyKeyDataPtr &Item2) const override;
};

} // namespace editor
