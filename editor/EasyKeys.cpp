/*
 * Keeps the key table in sorted order and answers which binding a key press runs. Registration
 * builds an entry and puts it in place of any equal one. Lookup starts at the first place a key
 * and its modifiers could stand and walks their neighbouring entries, so it depends on the order
 * that the comparison defines. Removal goes through the same lookup, and so takes out the binding
 * a press would have run.
 */
#include "editor/EasyKeys.h"

#include <utility>

namespace editor {

const char *KeyProcName(TEasyKeyProc proc)
{
    switch (proc) {
    case TEasyKeyProc::kpNone:
        return "";
    case TEasyKeyProc::kpCustom:
        return "Custom";
    case TEasyKeyProc::kpNavigate:
        return "Navigate";
    case TEasyKeyProc::kpSelectStreamBlock:
        return "SelectStreamBlock";
    case TEasyKeyProc::kpSelectSquareBlock:
        return "SelectSquareBlock";
    case TEasyKeyProc::kpDeleteStr:
        return "DeleteStr";
    case TEasyKeyProc::kpInsertStr:
        return "InsertStr";
    case TEasyKeyProc::kpProcessKey:
        return "ProcessKey";
    case TEasyKeyProc::kpProcessBlock:
        return "ProcessBlock";
    case TEasyKeyProc::kpToggle:
        return "Toggle";
    case TEasyKeyProc::kpUndoOrRedo:
        return "UndoOrRedo";
    case TEasyKeyProc::kpExecuteDialog:
        return "ExecuteDialog";
    case TEasyKeyProc::kpFindNext:
        return "FindNext";
    case TEasyKeyProc::kpToggleBookMark:
        return "ToggleBookMark";
    case TEasyKeyProc::kpGoToBookMark:
        return "GoToBookMark";
    case TEasyKeyProc::kpShowCodeTemplates:
        return "ShowCodeTemplates";
    case TEasyKeyProc::kpFindBracket:
        return "FindBracket";
    case TEasyKeyProc::kpInitIncrementalSearch:
        return "InitIncrementalSearch";
    case TEasyKeyProc::kpToggleSelectionVisible:
        return "ToggleSelectionVisible";
    }
    // Reached only by a value outside the enumerators. With no default label, a compiler can warn
    // when a new enumerator has no case.
    return "";
}

TEasyKeyList::TEasyKeyList()
{
    SetDuplicates(TDuplicates::dupIgnore);
}

int TEasyKeyList::Compare(const TEasyKeyDataPtr &Item1, const TEasyKeyDataPtr &Item2) const
{
    if (Item1->KeyCode != Item2->KeyCode)
        return Item1->KeyCode < Item2->KeyCode ? -1 : 1;
    const int s1 = MaskShiftState(Item1->ShiftState);
    const int s2 = MaskShiftState(Item2->ShiftState);
    if (s1 != s2)
        return s1 < s2 ? -1 : 1;
    // State -1 sorts before 0 and up, which FindKeyData relies on to let a specific state override
    // it.
    if (Item1->ActiveState != Item2->ActiveState)
        return Item1->ActiveState < Item2->ActiveState ? -1 : 1;
    return 0;
}

TEasyKeyData *TEasyKeyList::RegisterKey(std::uint16_t AKey, TShiftState AShift,
                                        TEasyKeyboardMethod ACode, std::uint8_t AParam,
                                        std::int8_t AActiveState, std::int8_t ALeaveState,
                                        TEasyKeyProc AProc)
{
    auto entry = std::make_shared<TEasyKeyData>();
    entry->KeyCode = AKey;
    entry->ShiftState = AShift;
    entry->ActiveState = AActiveState;
    entry->LeaveState = ALeaveState;
    entry->ActionCode = std::move(ACode);
    entry->Param = AParam;
    // Tests the stored callable because ACode has been moved from. An empty one is recorded as
    // kpNone whatever AProc says.
    entry->Proc = entry->ActionCode ? AProc : TEasyKeyProc::kpNone;
    int idx = 0;
    // The equal entry goes first, so the latest registration wins under dupIgnore. Pointers
    // returned earlier for that binding must no longer be used.
    if (Find(entry, idx))
        Delete(idx);
    Add(entry);
    return entry.get();
}

TEasyKeyData *TEasyKeyList::RegisterAllKey(std::uint16_t AKey, TShiftState AShift,
                                           TEasyKeyboardMethod ACode, std::uint8_t AParam,
                                           TEasyKeyProc AProc)
{
    return RegisterKey(AKey, AShift, std::move(ACode), AParam, -1, 0, AProc);
}

TEasyKeyData *TEasyKeyList::RegisterSimpleKey(std::uint16_t AKey, TShiftState AShift,
                                              TEasyKeyboardMethod ACode, std::uint8_t AParam,
                                              TEasyKeyProc AProc)
{
    return RegisterKey(AKey, AShift, std::move(ACode), AParam, 0, 0, AProc);
}

TEasyKeyData *TEasyKeyList::FindKeyData(std::uint16_t AKey, TShiftState AShift, int AState) const
{
    auto probe = std::make_shared<TEasyKeyData>();
    probe->KeyCode = AKey;
    probe->ShiftState = AShift;
    // The lowest state in use, so the search lands at the start of the group even when it has no
    // every-state entry.
    probe->ActiveState = -1;
    int idx = 0;
    Find(probe, idx);
    TEasyKeyData *winner = nullptr;
    for (int i = idx; i < Count(); ++i) {
        TEasyKeyData *e = Data()[i].get();
        if (e->KeyCode != AKey || e->ShiftState != AShift)
            break;
        // The last match wins: with entries for states -1, 0 and 1, AState 1 takes -1, skips 0 and
        // ends on 1, while AState 2 stays with -1. A negative AState matches only every-state
        // entries.
        if (e->ActiveState == -1 || (AState >= 0 && e->ActiveState == AState))
            winner = e;
    }
    return winner;
}

void TEasyKeyList::UnregisterKey(std::uint16_t AKey, TShiftState AShift, int AState)
{
    TEasyKeyData *found = FindKeyData(AKey, AShift, AState);
    if (!found)
        return;
    int idx = 0;
    for (; idx < Count(); ++idx)
        if (Data()[idx].get() == found)
            break;
    // A copy of the pointer, not a reference, keeps the entry alive for Compare after Delete drops
    // it from the list.
    const TEasyKeyDataPtr key = Data()[idx];
    // Compare includes the state, so an every-state binding for the same key survives when a
    // specific one was found.
    while (idx < Count() && Compare(Data()[idx], key) == 0) {
        const std::int8_t s = Data()[idx]->ActiveState;
        if (s == -1 || s == AState)
            Delete(idx);
        else
            ++idx;
    }
}

} // namespace editor
