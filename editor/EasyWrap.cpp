/*
 * Converts between text points and wrapped display points over a sorted list of rows kept in a gap
 * buffer. A lookup first has CheckWrapUpdated ask OnWrap for missing rows, then finds its row and,
 * when folding is on, turns list indexes into display rows through hidden counts per block. Edits
 * that add or remove rows move the gap there, update the row and hidden totals, and only then call
 * BlocksChanged, which reads the new state. Edits mark the prefix sums stale, and ExtendPrefix
 * rebuilds them when a lookup needs them.
 */
#include "editor/EasyWrap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace editor {

namespace {

// Compares instead of subtracting, because INT_MIN and INT_MAX both occur as end columns and a
// difference could overflow.
int CompareRowKey(int RLine, int REndChar, int Line, int EndChar)
{
    if (RLine != Line)
        return RLine < Line ? -1 : 1;
    if (REndChar != EndChar)
        return REndChar < EndChar ? -1 : 1;
    return 0;
}

} // namespace

void TEasyWrapList::RecountFrom(int B)
{
    const int nb = (Count() + Block - 1) / Block;
    FBlockHidden.resize(size_t(nb));
    for (int b = std::max(B, 0); b < nb; ++b) {
        int c = 0;
        const int end = std::min(Count(), (b + 1) * Block);
        for (int i = b * Block; i < end; ++i)
            c += HiddenAt(i) ? 1 : 0;
        FBlockHidden[size_t(b)] = c;
    }
    InvalidatePrefix(B);
}

// Runs after the row is in, so indexes are the new ones. With 256 rows a block, an insert at 10
// turns old row 255 into row 256, which enters block 1, while old row 511 becomes 512 and leaves
// it. Looking at the border rows thus replaces a scan of each later block.
void TEasyWrapList::BlocksAfterInsert(int Index)
{
    const int n = Count();
    const int nb = (n + Block - 1) / Block;
    FBlockHidden.resize(size_t(nb), 0);
    const int b0 = Index / Block;
    if (Index == n - 1) {
        FBlockHidden[size_t(b0)] += H(Index) ? 1 : 0;
    } else {
        // Every later block took in the last row of the block before it and
        // passed on its own last row.
        for (int b = nb - 1; b > b0; --b)
            FBlockHidden[size_t(b)] += (H(b * Block) ? 1 : 0) - (H((b + 1) * Block) ? 1 : 0);
        FBlockHidden[size_t(b0)] = HiddenInBlock(b0);
    }
    InvalidatePrefix(b0);
}

int TEasyWrapList::HiddenInBlock(int b) const
{
    int c = 0;
    const int end = std::min(Count(), (b + 1) * Block);
    for (int i = b * Block; i < end; ++i)
        c += H(i) ? 1 : 0;
    return c;
}

// The mirror of BlocksAfterInsert: after a delete at 10, block 1 has lost old row 256, now at 255,
// and gained old row 512, now at 511. H is false past the end, so a last block that ran empty
// reaches 0 before the resize drops it.
void TEasyWrapList::BlocksAfterDelete(int Index, int OldCount)
{
    const int n = Count();
    const int oldBlocks = (OldCount + Block - 1) / Block;
    const int b0 = Index / Block;
    for (int b = b0 + 1; b < oldBlocks; ++b)
        FBlockHidden[size_t(b)] += (H((b + 1) * Block - 1) ? 1 : 0) - (H(b * Block - 1) ? 1 : 0);
    FBlockHidden.resize(size_t((n + Block - 1) / Block));
    if (b0 < int(FBlockHidden.size()))
        FBlockHidden[size_t(b0)] = HiddenInBlock(b0);
    InvalidatePrefix(b0);
}

// Sums on from the last valid entry, so lookups with no edit in between add nothing. A change in
// block b leaves entry b usable, since that covers just the blocks before it.
void TEasyWrapList::ExtendPrefix(int Blocks)
{
    const int nb = int(FBlockHidden.size());
    Blocks = std::min(Blocks, nb);
    if (int(FBlockPrefix.size()) < nb + 1)
        FBlockPrefix.resize(size_t(nb) + 1);
    for (int b = FPrefixValid; b < Blocks; ++b)
        FBlockPrefix[size_t(b) + 1] = FBlockPrefix[size_t(b)] + FBlockHidden[size_t(b)];
    FPrefixValid = std::max(FPrefixValid, Blocks);
}

int TEasyWrapList::HiddenBefore(int Index)
{
    if (Index <= 0 || FHiddenCount == 0)
        return 0;
    Index = std::min(Index, Count());
    const int b = Index / Block;
    ExtendPrefix(b);
    int h = FBlockPrefix[size_t(b)];
    for (int i = b * Block; i < Index; ++i)
        h += HiddenAt(i) ? 1 : 0;
    return h;
}

int TEasyWrapList::LowerBound(int Line, int EndChar) const
{
    int lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        const int mid = int((unsigned(lo) + unsigned(hi)) >> 1);
        const int at = mid < FGapStart ? mid : mid + FGapLen;
        const TEasyWrapRow &r = FBuf[at];
        if (CompareRowKey(mid < FGapStart ? r.Line : r.Line + FTailDelta, r.EndChar, Line,
                          EndChar) < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return lo;
}

TEasyWrapList::~TEasyWrapList()
{
    std::free(FBuf);
}

void TEasyWrapList::MoveGap(int Pos)
{
    // Without a gap or a pending renumbering, list and buffer positions agree and the stored lines
    // are final, so moving the split is enough.
    if (FGapLen == 0 && FTailDelta == 0) {
        FGapStart = Pos;
        return;
    }
    // Copies from the last row down, because the targets lie above the sources and may overlap
    // rows not yet copied. The other branch runs upwards for the same reason.
    if (Pos < FGapStart) {
        // Rows Pos..FGapStart-1 go behind the gap and take the tail's numbering.
        for (int i = FGapStart - 1; i >= Pos; --i) {
            TEasyWrapRow r = FBuf[i];
            r.Line -= FTailDelta;
            FBuf[i + FGapLen] = r;
        }
    } else {
        for (int i = FGapStart; i < Pos; ++i) {
            TEasyWrapRow r = FBuf[i + FGapLen];
            r.Line += FTailDelta;
            FBuf[i] = r;
        }
    }
    FGapStart = Pos;
    if (FGapStart == Count())
        FTailDelta = 0; // nothing after the gap
}

void TEasyWrapList::ReserveGap(int Pos, int N)
{
    MoveGap(Pos);
    if (FGapLen >= N)
        return;
    // Grow by half, so that rows appended one by one cost amortised O(1).
    const int count = Count();
    // For 100 rows and N = 1 this gives 1 + 50 + 16 = 67. The new gap exceeds the old one (gap >=
    // N > FGapLen), so the block grows and realloc keeps the whole tail.
    const int gap = N + count / 2 + 16;
    const int tail = count - FGapStart;
    auto *grown =
        static_cast<TEasyWrapRow *>(std::realloc(FBuf, (size_t(count) + size_t(gap)) * sizeof(TEasyWrapRow)));
    // A failed realloc leaves the old block in place, and FBuf still points to it when this
    // throws.
    if (!grown)
        throw std::bad_alloc();
    FBuf = grown;
    if (tail > 0)
        std::memmove(static_cast<void *>(FBuf + FGapStart + gap), FBuf + FGapStart + FGapLen,
                     size_t(tail) * sizeof(TEasyWrapRow));
    FCap = count + gap;
    FGapLen = gap;
}

void TEasyWrapList::BlocksChanged(int Index, int N, bool Inserted, int OldCount, int OldHidden)
{
    const int nb = (Count() + Block - 1) / Block;
    if (FHiddenCount == 0) {
        // Nothing hidden: every block counts none, whatever moved.
        if (OldHidden == 0)
            FBlockHidden.resize(size_t(nb), 0);
        else
            FBlockHidden.assign(size_t(nb), 0);
        InvalidatePrefix(Index / Block);
    } else if (N == 1) {
        if (Inserted)
            BlocksAfterInsert(Index);
        else
            BlocksAfterDelete(Index, OldCount);
    } else {
        RecountFrom(Index / Block);
    }
}

int TEasyWrapList::Add(const TEasyWrapRow &Row)
{
    int idx = Count();
    // A key equal to the last row's is appended as well. Only a smaller key pays for the search,
    // and LowerBound puts it before rows with the same key.
    if (idx > 0 && CompareRowKey(LineAt(idx - 1), Rows(idx - 1).EndChar, Row.Line, Row.EndChar) > 0)
        idx = LowerBound(Row.Line, Row.EndChar);
    ReserveGap(idx, 1);
    FBuf[idx] = Row;
    ++FGapStart;
    --FGapLen;
    const int oldHidden = FHiddenCount;
    if (Row.Hidden)
        ++FHiddenCount;
    BlocksChanged(idx, 1, true, Count() - 1, oldHidden);
    return idx;
}

void TEasyWrapList::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    ClearRows(Index, Index + 1);
}

void TEasyWrapList::MoveLines(int Index, int Delta)
{
    if (Delta == 0 || Count() == 0)
        return;
    int first = FirstRowOf(Index);
    if (Delta < 0) {
        ClearRows(first, FirstRowOf(Index - Delta));
        first = std::min(first, Count());
    }
    // Must come before the delta changes: rows the gap passes are settled with the old FTailDelta,
    // and the rows left behind the gap then take the new one.
    MoveGap(first);
    if (FGapStart < Count())
        FTailDelta += Delta;
}

void TEasyWrapList::SetHidden(int Index, bool Hidden)
{
    if (Index < 0 || Index >= Count() || HiddenAt(Index) == Hidden)
        return;
    Stored(Index).Hidden = Hidden;
    FHiddenCount += Hidden ? 1 : -1;
    FBlockHidden[size_t(Index / Block)] += Hidden ? 1 : -1;
    InvalidatePrefix(Index / Block);
}

// The row keeps its place in the list, so the new EndChar must stay in order with the line's other
// rows, or the binary search in LowerBound goes astray.
void TEasyWrapList::SetRowRange(int Index, int StartChar, int EndChar)
{
    if (Index < 0 || Index >= Count())
        return;
    TEasyWrapRow &r = Stored(Index);
    r.StartChar = StartChar;
    r.EndChar = EndChar;
}

void TEasyWrapList::CheckWrapUpdated(int N, bool WrapLine)
{
    if (!OnWrap)
        return;
    // A rebuild may stop at its row limit before N (a few very long lines): asked again
    // from where it stopped, as long as each answer brings rows.
    for (int before = -1; Count() != before;) {
        before = Count();
        const int lastLine = Count() > 0 ? LineAt(Count() - 1) : -1;
        const bool missing = WrapLine ? N > Count() - 1
                                      : (Count() == 0 && N >= 0) || (Count() > 0 && lastLine < N);
        if (!missing)
            return;
        const int first = lastLine + 1;
        int last = N;
        if (WrapLine && Count() > 0)
            last = N + (lastLine - Count());
        OnWrap(this, first, last + LookAheadLines);
    }
}

bool TEasyWrapList::Contains(const TEasyWrapRow &R, QPoint P, bool CheckEnd)
{
    if (R.Line != P.y() || R.StartChar > P.x())
        return false;
    return P.x() < R.EndChar || (P.x() == R.EndChar && CheckEnd) || P.x() == INT_MAX;
}

TPointIndex TEasyWrapList::IndexFromPoint(QPoint APoint, bool CheckEnd)
{
    CheckWrapUpdated(APoint.y(), false);
    TPointIndex res;
    // Take a line with rows 0..10 and 10..20. For column 10 this finds the first row, which is the
    // answer with CheckEnd; without it the loop below goes on to the second. For column INT_MAX
    // the search can land on the next line, so the row before is tried too.
    const int I = LowerBound(APoint.y(), APoint.x());
    int found = -1;
    if (I < Count() && Contains(Rows(I), APoint, CheckEnd))
        found = I;
    else if (I > 0 && I - 1 < Count() && Contains(Rows(I - 1), APoint, CheckEnd))
        found = I - 1;
    else {
        for (int k = I + 1; k < Count() && LineAt(k) == APoint.y(); ++k) {
            if (Rows(k).EndChar >= APoint.x()) {
                found = k;
                break;
            }
        }
    }
    if (found < 0)
        return res;
    res.RealIndex = res.VisibleLineIndex = found;
    // Counting the found row itself maps a hidden row to the shown row above it: with rows 2 and 3
    // hidden, row 3 gives 3 - 2 = 1 and row 4 gives 2.
    if (FAnyLineHidden)
        res.VisibleLineIndex -= HiddenBefore(std::min(found, Count() - 1) + 1);
    return res;
}

int TEasyWrapList::ShownRowIndex(int Row)
{
    const int want = Row + 1;
    const int nb = int(FBlockHidden.size());
    ExtendPrefix(nb);
    const int shownTotal = Count() - FBlockPrefix[size_t(nb)];
    if (shownTotal < want)
        return Count() + (want - shownTotal) - 1;
    // The last block with fewer than `want` shown rows before it.
    int lo = 0, hi = nb - 1;
    // mid rounds up so that lo = mid makes progress. If block 0 hides 56 rows, display row 250
    // (want = 251) has 256 - 56 = 200 shown rows before block 1, and the scan below looks for the
    // 51st shown row from there.
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (mid * Block - FBlockPrefix[size_t(mid)] < want)
            lo = mid;
        else
            hi = mid - 1;
    }
    int shown = lo * Block - FBlockPrefix[size_t(lo)];
    for (int i = lo * Block; i < Count(); ++i) {
        if (!HiddenAt(i) && ++shown == want)
            return i;
    }
    return Count() - 1;
}

int TEasyWrapList::IndexFromWrapPoint(QPoint APoint)
{
    CheckWrapUpdated(APoint.y(), true);
    int r = APoint.y();
    if (FAnyLineHidden && FHiddenCount > 0 && r >= 0)
        r = ShownRowIndex(r);
    return std::min(r, Count() - 1);
}

QPoint TEasyWrapList::PointToWrapPoint(QPoint APoint, bool CheckEnd)
{
    const TPointIndex idx = IndexFromPoint(APoint, CheckEnd);
    if (idx.RealIndex < 0)
        return APoint;
    QPoint res = APoint;
    res.setY(idx.VisibleLineIndex);
    if (APoint.x() != INT_MAX)
        res.setX(APoint.x() - Rows(idx.RealIndex).StartChar);
    return res;
}

QPoint TEasyWrapList::WrapPointToPoint(QPoint APoint)
{
    const int r = IndexFromWrapPoint(APoint);
    if (r < 0 || r >= Count())
        return APoint;
    const TEasyWrapRow row = Rows(r);
    QPoint res(APoint.x() == INT_MAX ? INT_MAX : APoint.x() + row.StartChar, row.Line);
    return res;
}

QPoint TEasyWrapList::WrapPointToPointEx(QPoint APoint)
{
    CheckWrapUpdated(APoint.y(), true);
    int r = APoint.y();
    if (FAnyLineHidden && FHiddenCount > 0 && r >= 0)
        r = ShownRowIndex(r);
    if (Count() == 0 || r < 0)
        return APoint;
    const TEasyWrapRow row = Rows(std::min(r, Count() - 1));
    QPoint res(APoint.x() == INT_MAX ? INT_MAX : APoint.x() + row.StartChar, row.Line);
    if (r > Count() - 1)
        res.setY(res.y() + r - Count() + 1);
    return res;
}

void TEasyWrapList::ClearLines(int FromLine, int ToLine)
{
    if (Count() == 0 || FromLine > ToLine)
        return;
    // Rows of one line are consecutive: remove the block in one go.
    const int first = LowerBound(FromLine, INT_MIN);
    const int end = ToLine == INT_MAX ? Count() : LowerBound(ToLine + 1, INT_MIN);
    ClearRows(first, end);
}

void TEasyWrapList::ClearRows(int first, int end)
{
    first = std::max(first, 0);
    end = std::min(end, Count());
    if (end <= first)
        return;
    const int old = Count(), oldHidden = FHiddenCount;
    for (int k = first; k < end; ++k)
        if (HiddenAt(k))
            --FHiddenCount;
    // With the gap at first, the rows to remove lie directly behind it, so widening the gap drops
    // them without copying any row that follows.
    MoveGap(first);
    FGapLen += end - first;
    if (FGapStart == Count())
        FTailDelta = 0;
    BlocksChanged(first, end - first, false, old, oldHidden);
}

void TEasyWrapList::ClearList()
{
    std::free(FBuf);
    FBuf = nullptr;
    FCap = FGapStart = FGapLen = FTailDelta = 0;
    FAnyLineHidden = false;
    FHiddenCount = 0;
    FBlockHidden.clear();
    // Entry 0 has to exist, because ExtendPrefix adds onto it and the lookups read it.
    FBlockPrefix.assign(1, 0);
    FPrefixValid = 0;
}

} // namespace editor
