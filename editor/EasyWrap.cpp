#include "editor/EasyWrap.h"

#include <algorithm>

namespace editor {

namespace {

int CompareRowKey(const TEasyWrapRow &R, int Line, int EndChar)
{
    if (R.Line != Line)
        return R.Line < Line ? -1 : 1;
    if (R.EndChar != EndChar)
        return R.EndChar < EndChar ? -1 : 1;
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
            c += FRows[size_t(i)].Hidden ? 1 : 0;
        FBlockHidden[size_t(b)] = c;
    }
    InvalidatePrefix(B);
}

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
        h += FRows[size_t(i)].Hidden ? 1 : 0;
    return h;
}

int TEasyWrapList::LowerBound(int Line, int EndChar) const
{
    int lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        const int mid = int((unsigned(lo) + unsigned(hi)) >> 1);
        if (CompareRowKey(FRows[size_t(mid)], Line, EndChar) < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return lo;
}

int TEasyWrapList::Add(const TEasyWrapRow &Row)
{
    int idx = Count();
    if (!FRows.empty() && CompareRowKey(FRows.back(), Row.Line, Row.EndChar) > 0)
        idx = LowerBound(Row.Line, Row.EndChar);
    FRows.insert(FRows.begin() + idx, Row);
    if (Row.Hidden)
        ++FHiddenCount;
    BlocksAfterInsert(idx);
    return idx;
}

void TEasyWrapList::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    if (FRows[size_t(Index)].Hidden)
        --FHiddenCount;
    const int old = Count();
    FRows.erase(FRows.begin() + Index);
    BlocksAfterDelete(Index, old);
}

void TEasyWrapList::SetHidden(int Index, bool Hidden)
{
    if (Index < 0 || Index >= Count() || FRows[size_t(Index)].Hidden == Hidden)
        return;
    FRows[size_t(Index)].Hidden = Hidden;
    FHiddenCount += Hidden ? 1 : -1;
    FBlockHidden[size_t(Index / Block)] += Hidden ? 1 : -1;
    InvalidatePrefix(Index / Block);
}

void TEasyWrapList::SetRowRange(int Index, int StartChar, int EndChar)
{
    if (Index < 0 || Index >= Count())
        return;
    FRows[size_t(Index)].StartChar = StartChar;
    FRows[size_t(Index)].EndChar = EndChar;
}

void TEasyWrapList::CheckWrapUpdated(int N, bool WrapLine)
{
    if (!OnWrap)
        return;
    bool missing;
    if (WrapLine)
        missing = N > Count() - 1;
    else
        missing = (FRows.empty() && N >= 0) || (!FRows.empty() && FRows.back().Line < N);
    if (!missing)
        return;
    const int first = FRows.empty() ? 0 : FRows.back().Line + 1;
    int last = N;
    if (WrapLine && !FRows.empty())
        last = N + (FRows.back().Line - Count());
    OnWrap(this, first, last + LookAheadLines);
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
    const int I = LowerBound(APoint.y(), APoint.x());
    int found = -1;
    if (I < Count() && Contains(FRows[size_t(I)], APoint, CheckEnd))
        found = I;
    else if (I > 0 && I - 1 < Count() && Contains(FRows[size_t(I) - 1], APoint, CheckEnd))
        found = I - 1;
    else {
        for (int k = I + 1; k < Count() && FRows[size_t(k)].Line == APoint.y(); ++k) {
            if (FRows[size_t(k)].EndChar >= APoint.x()) {
                found = k;
                break;
            }
        }
    }
    if (found < 0)
        return res;
    res.RealIndex = res.VisibleLineIndex = found;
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
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (mid * Block - FBlockPrefix[size_t(mid)] < want)
            lo = mid;
        else
            hi = mid - 1;
    }
    int shown = lo * Block - FBlockPrefix[size_t(lo)];
    for (int i = lo * Block; i < Count(); ++i) {
        if (!FRows[size_t(i)].Hidden && ++shown == want)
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
        res.setX(APoint.x() - FRows[size_t(idx.RealIndex)].StartChar);
    return res;
}

QPoint TEasyWrapList::WrapPointToPoint(QPoint APoint)
{
    const int r = IndexFromWrapPoint(APoint);
    if (r < 0 || r >= Count())
        return APoint;
    const TEasyWrapRow &row = FRows[size_t(r)];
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
    const TEasyWrapRow &row = FRows[size_t(std::min(r, Count() - 1))];
    QPoint res(APoint.x() == INT_MAX ? INT_MAX : APoint.x() + row.StartChar, row.Line);
    if (r > Count() - 1)
        res.setY(res.y() + r - Count() + 1);
    return res;
}

void TEasyWrapList::ClearLines(int FromLine, int ToLine)
{
    if (FRows.empty() || FromLine > ToLine)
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
    if (end - first <= 4) {
        for (int k = end - 1; k >= first; --k)
            Delete(k);
        return;
    }
    for (int k = first; k < end; ++k)
        if (FRows[size_t(k)].Hidden)
            --FHiddenCount;
    FRows.erase(FRows.begin() + first, FRows.begin() + end);
    RecountFrom(first / Block);
}

void TEasyWrapList::ClearList()
{
    FRows.clear();
    FAnyLineHidden = false;
    FHiddenCount = 0;
    FBlockHidden.clear();
    FBlockPrefix.assign(1, 0);
    FPrefixValid = 0;
}

} // namespace editor
