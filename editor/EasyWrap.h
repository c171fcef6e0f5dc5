#pragma once
// The map of display rows under word wrap: each row is a piece of one document
// line. Converts between text points (column, line) and wrapped points
// (column in the row, display row), skipping rows hidden by folding.

#include <QPoint>

#include <type_traits>

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

namespace editor {

struct TEasyWrapRow {
    int Line = 0;          // document line
    int EndChar = INT_MAX; // the row's end column
    int StartChar = 0;     // the row's first column
    bool Hidden = false;   // the row's line is folded away
};

struct TPointIndex {
    int RealIndex = -1;        // index of the row in the list
    int VisibleLineIndex = -1; // the display row: index less the hidden rows before it
};

static_assert(std::is_trivially_copyable_v<TEasyWrapRow>);

class TEasyWrapList;
using TUpdateWordWrapEvent =
    std::function<void(TEasyWrapList *Sender, int FirstLine, int LastLine)>;

class TEasyWrapList {
public:
    // Rows produced past the requested line, so that scrolling does not ask
    // for every line on its own.
    static constexpr int LookAheadLines = 256;

    TEasyWrapList() = default;
    ~TEasyWrapList();
    TEasyWrapList(const TEasyWrapList &) = delete;
    TEasyWrapList &operator=(const TEasyWrapList &) = delete;

    int Count() const { return FCap - FGapLen; }
    TEasyWrapRow Rows(int Index) const
    {
        if (Index < FGapStart)
            return FBuf[Index];
        TEasyWrapRow r = FBuf[Index + FGapLen];
        r.Line += FTailDelta;
        return r;
    }
    TEasyWrapRow operator[](int Index) const { return Rows(Index); }

    // Inserts a row at its sorted place (by line, then end column); rows are
    // normally appended, which costs nothing extra. Returns its index.
    int Add(const TEasyWrapRow &Row);
    void Delete(int Index);
    void SetHidden(int Index, bool Hidden);
    void SetRowRange(int Index, int StartChar, int EndChar);

    // Makes sure rows exist up to a document line (WrapLine false) or a
    // display row (WrapLine true), asking OnWrap for more.
    void CheckWrapUpdated(int N, bool WrapLine);
    TPointIndex IndexFromPoint(QPoint APoint, bool CheckEnd);
    int IndexFromWrapPoint(QPoint APoint);
    QPoint PointToWrapPoint(QPoint APoint, bool CheckEnd);
    QPoint WrapPointToPoint(QPoint APoint);
    QPoint WrapPointToPointEx(QPoint APoint);
    int GetHiddenCount() const { return FAnyLineHidden ? FHiddenCount : 0; }
    // Number of hidden rows among rows 0..Index-1.
    int HiddenBefore(int Index);
    void ClearLines(int FromLine, int ToLine);
    // Removes the rows First..End-1 (list indexes).
    void ClearRows(int First, int End);
    // Index of the first row of Line or, when it has none, of the first row after it.
    int FirstRowOf(int Line) const { return LowerBound(Line, INT_MIN); }
    void ClearList();
    // Delta lines were inserted at Index (Delta > 0) or the lines Index..Index-Delta-1
    // removed (Delta < 0): the rows of removed lines go, the rows of the lines after are
    // numbered anew. New lines have no rows until they are wrapped. Costs what the rows
    // between this edit and the last one cost, not what the rows after it do.
    void MoveLines(int Index, int Delta);

    bool AnyLineHidden() const { return FAnyLineHidden; }
    void SetAnyLineHidden(bool Value) { FAnyLineHidden = Value; }
    TUpdateWordWrapEvent OnWrap;

private:
    static bool Contains(const TEasyWrapRow &R, QPoint P, bool CheckEnd);
    int LowerBound(int Line, int EndChar) const;
    // Index of the row shown at display row Row (counting from 0); past the
    // last row when there are fewer shown rows.
    int ShownRowIndex(int Row);

    // Hidden rows are counted per block of rows, so that a fold toggle costs
    // O(1), a row inserted or removed O(rows / Block), and a lookup a binary
    // search over the blocks plus one block scan. Nothing walks from the top.
    static constexpr int Block = 256;
    bool H(int i) const { return i >= 0 && i < Count() && HiddenAt(i); }
    // Counts the hidden rows of block b.
    int HiddenInBlock(int b) const;
    void BlocksAfterInsert(int Index);
    void BlocksAfterDelete(int Index, int OldCount);
    void RecountFrom(int Block);
    void ExtendPrefix(int Blocks);
    void InvalidatePrefix(int FromBlock) { FPrefixValid = std::min(FPrefixValid, FromBlock); }

    // The rows sit in a gap buffer. Rows after the gap keep their line less FTailDelta,
    // so that lines inserted or removed renumber every later row at once; moving the
    // gap settles the rows it passes.
    int LineAt(int i) const
    {
        return i < FGapStart ? FBuf[i].Line : FBuf[i + FGapLen].Line + FTailDelta;
    }
    bool HiddenAt(int i) const { return FBuf[i < FGapStart ? i : i + FGapLen].Hidden; }
    // The stored row, for changing anything but its line.
    TEasyWrapRow &Stored(int i) { return FBuf[i < FGapStart ? i : i + FGapLen]; }
    void MoveGap(int Pos);
    // Opens room for N rows at Pos (the gap then starts there and holds at least N).
    void ReserveGap(int Pos, int N);
    // Block counts after N rows were inserted or removed at Index; OldHidden is the
    // hidden-row count before.
    void BlocksChanged(int Index, int N, bool Inserted, int OldCount, int OldHidden);

    // Plain memory (rows are plain data), so that growing a list whose gap is at its end
    // moves no rows and touches no memory in advance.
    TEasyWrapRow *FBuf = nullptr;
    int FCap = 0;
    int FGapStart = 0;
    int FGapLen = 0;
    int FTailDelta = 0;
    bool FAnyLineHidden = false;
    int FHiddenCount = 0;
    std::vector<int> FBlockHidden;    // hidden rows per block
    std::vector<int> FBlockPrefix{0}; // hidden rows before block b, valid for b <= FPrefixValid
    int FPrefixValid = 0;
};

} // namespace editor
