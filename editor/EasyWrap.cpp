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

void TEasyWrapList::Invalidate(int FromIndex)
{
    if (FromIndex < FValid)
        FValid = std::max(FromIndex, 0);
}

void TEasyWrapList::ExtendPrefix(int UpTo)
{
    UpTo = std::min(UpTo, Count());
    if (UpTo <= FValid)
        return;
    if (int(FPrefix.size()) < Count() + 1)
        FPrefix.resize(size_t(Count()) + 1);
    for (int k = FValid; k < UpTo; ++k)
        FPrefix[size_t(k) + 1] = FPrefix[size_t(k)] + (FRows[size_t(k)].Hidden ? 1 : 0);
    FValid = UpTo;
}

int TEasyWrapList::HiddenBefore(int Index)
{
    if (Index <= 0 || FHiddenCount == 0)
        return 0;
    Index = std::min(Index, Count());
    ExtendPrefix(Index);
    return FPrefix[size_t(Index)];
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
    Invalidate(idx);
    return idx;
}

void TEasyWrapList::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    if (FRows[size_t(Index)].Hidden)
        --FHiddenCount;
    FRows.erase(FRows.begin() + Index);
    Invalidate(Index);
}

void TEasyWrapList::SetHidden(int Index, bool Hidden)
{
    if (Index < 0 || Index >= Count() || FRows[size_t(Index)].Hidden == Hidden)
        return;
    FRows[size_t(Index)].Hidden = Hidden;
    FHiddenCount += Hidden ? 1 : -1;
    Invalidate(Index);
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
    // The (Row + 1)-th shown row: extend the prefix until enough rows are
    // counted, then bisect it.
    const int want = Row + 1;
    int k = std::max(FValid, 0);
    while (k < Count() && (k - HiddenBefore(k)) < want) {
        k = std::min(Count(), std::max(k * 2, k + 1024));
        ExtendPrefix(k);
    }
    int lo = 0, hi = std::min(FValid, Count());
    // Smallest k with k + 1 - hidden(k + 1) >= want, that is rows 0..k hold
    // `want` shown rows.
    if (hi - FPrefix[size_t(hi)] < want)
        return Count() + (want - (hi - FPrefix[size_t(hi)])) - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (mid + 1 - FPrefix[size_t(mid) + 1] >= want)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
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
    if (end <= first)
        return;
    for (int k = first; k < end; ++k)
        if (FRows[size_t(k)].Hidden)
            --FHiddenCount;
    FRows.erase(FRows.begin() + first, FRows.begin() + end);
    Invalidate(first);
}

void TEasyWrapList::ClearList()
{
    FRows.clear();
    FAnyLineHidden = false;
    FHiddenCount = 0;
    FValid = 0;
    FPrefix.assign(1, 0);
}

} // namespace editor
