#pragma once
// Undo, redo and macro records of the edit source.

#include "editor/EasyClasses.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace editor {

struct TEasyLineBlock; // whole lines taken out of a line store

enum TEasyOperation : uint8_t {
    oprNavigate,
    oprInsert,
    oprDelete,
    oprJoin,
    oprBreak,
    oprInsertBlock,
    oprDeleteBlock,
    oprInsertObject,
    oprOther,
    oprBlockUndo,
    oprUpdateBlock,
    oprUpdateData,
    oprUpdateObject,
    oprUpdateParagraph,
    oprUpdateLine,
    oprUpdateLines,
    oprMacroNavigating,
    oprMacroDelete,
    oprKeyPressDoInsertString,
    oprMacroSelectBlock,
    oprMacroProcessBlock,
    oprMacroSetSelection,
    oprMacroProcessKey,
    oprLinesCollapsed,
    // A search made while a macro records: AString the text looked for, Len
    // the options (TMacroFindFlag). Kept as the search, not as the selection
    // it made, so the replayed macro finds the next occurrence.
    oprMacroFind,
    // Several stretches of one line replaced at once (ReplaceInLine): Pt.y() the line,
    // Spans where each replacement stands now and how long it was, AString the replaced
    // texts one after another.
    oprReplaceSpans,
};

// One stretch of an oprReplaceSpans record: Len characters at Pos of the line (as the
// edit left it) were OldLen characters before.
struct TEasySpanEdit {
    int32_t Pos = 0;
    int32_t Len = 0;
    int32_t OldLen = 0;
};

enum TMacroFindFlag { mfMatchCase = 1, mfWholeWord = 2, mfRegExpr = 4, mfBackward = 8 };

// The data a record carries, by operation: caret deltas (oprNavigate), the
// removed text with its codes (oprDelete), whole removed lines (oprDeleteBlock),
// the place and count of lines put back (oprInsertBlock), previous codes
// (oprUpdateData), an editor code (macro records), or the caret and a length
// (only-changes mode).
struct TEasyUndoData {
    int DeltaX = 0; // oprNavigate; the editor's code for macro records
    int DeltaY = 0;
    QString AString;
    QString AData;
    QPoint Pt;
    int Len = 0;
    int Sel = 0;
    std::shared_ptr<TEasyLineBlock> Lines;
    std::vector<TEasySpanEdit> Spans;
};

struct TEasyUndoRecord {
    TEasyOperation Operation;
    TEasyOperation UpdateKind; // the update during which the record was added
    uint8_t Grouped;           // added inside an undo group
    uint8_t First;             // first record of its update
    uint8_t Class;             // 1 a word character, 2 blanks and controls, 0 otherwise
    int32_t Value;             // an inserted length kept in the record itself
    TEasyUndoData *Data;       // owned by the list holding the record; may be null
};

// A list of records that owns their data.
class TEasyUndoList : public TEasyRecordList<TEasyUndoRecord> {
public:
    ~TEasyUndoList() override { FreeAll(); }

    void Clear() override
    {
        FreeAll();
        TEasyRecordList<TEasyUndoRecord>::Clear();
    }
    // Appends a record; the list takes Data.
    int Push(const TEasyUndoRecord &R) { return Add(&R); }
    const TEasyUndoRecord &At(int Index) const { return *Get(Index); }
    const TEasyUndoRecord &Last() const { return *Get(Count() - 1); }
    // Removes the last record and frees its data.
    void DropLast()
    {
        if (Count() == 0)
            return;
        delete Get(Count() - 1)->Data;
        SetCount(Count() - 1);
    }
    // A bare caret move: an oprNavigate record without data.
    static bool IsBareMove(const TEasyUndoRecord &R)
    {
        return R.Operation == oprNavigate && !R.Data;
    }

    bool UndoOnlyChanges = false;
    int CurItem = 0; // replay position of a macro

private:
    void FreeAll()
    {
        for (int i = 0; i < Count(); ++i) {
            TEasyUndoRecord *r = Get(i);
            delete r->Data;
            r->Data = nullptr;
        }
    }
};

} // namespace editor
