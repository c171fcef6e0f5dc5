// Bookmarks, line styles, brackets and special words of the edit source.

#include "editor/EasyEditSource.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <climits>
#include <deque>
#include <cstdio>

namespace editor {

namespace {

int ComparePoints(QPoint a, QPoint b)
{
    if (a.y() != b.y())
        return CompareValues(a.y(), b.y());
    return CompareValues(a.x(), b.x());
}

} // namespace

// ---------------------------------------------------------------------------
// TEasyBookMarkList

int TEasyBookMarkList::Compare(const TEasyBookMark &a, const TEasyBookMark &b) const
{
    if (a.Y != b.Y)
        return CompareValues(a.Y, b.Y);
    if (a.X != b.X)
        return CompareValues(a.X, b.X);
    return CompareValues(a.Number, b.Number);
}

int TEasyBookMarkList::IndexOfNumber(int Number) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i).Number == Number)
            return i;
    return -1;
}

int TEasyBookMarkList::IndexOfLine(int Line) const
{
    int i = 0;
    return FindByKey(Line, i) ? i : -1;
}

void TEasyBookMarkList::Replace(int Index, const TEasyBookMark &B)
{
    Delete(Index);
    Add(B);
}

bool TEasyBookMarkList::Shift(int X, int Y, int LineDelta, int CharDelta)
{
    if (Empty() || (LineDelta == 0 && CharDelta == 0))
        return false;
    bool moved = false;
    for (TEasyBookMark &b : Storage()) {
        if (b.Y < Y)
            continue;
        if (LineDelta == 0) {
            if (b.Y == Y && (CharDelta >= 0 ? b.X >= X : b.X > X)) {
                b.X += CharDelta;
                moved = true;
            }
        } else if (LineDelta > 0) {
            if (b.Y > Y || b.X >= X) {
                if (b.Y == Y)
                    b.X += CharDelta;
                b.Y += LineDelta;
                moved = true;
            }
        } else if (b.Y > Y) {
            // Lines were joined up to line Y; marks on line Y itself stay, and marks on
            // lines removed whole land on line Y.
            if (b.Y == Y - LineDelta)
                b.X += CharDelta;
            b.Y = std::max(b.Y + LineDelta, Y);
            moved = true;
        }
    }
    if (moved) {
        SetSorted(false);
        SetSorted(true);
    }
    return moved;
}

// ---------------------------------------------------------------------------
// TEasyBracketsList

int TEasyBracketsList::Compare(const TEasyBracketItem &a, const TEasyBracketItem &b) const
{
    return ComparePoints(a.Point(), b.Point());
}

int TEasyBracketsList::CompareByKey(const TEasyBracketItem &a, const QPoint &p) const
{
    return ComparePoints(a.Point(), p);
}

bool TEasyBracketsList::PosIsLess(QPoint APosition, QPoint CheckPoint, bool OrEquals)
{
    const int c = ComparePoints(APosition, CheckPoint);
    return c < 0 || (OrEquals && c == 0);
}

bool TEasyBracketsList::PosIsGreater(QPoint APosition, QPoint CheckPoint)
{
    return ComparePoints(APosition, CheckPoint) >= 0;
}

int TEasyBracketsList::FindFirstGreater(QPoint APoint, bool DoCheck) const
{
    const auto &d = Data();
    const auto it =
        std::lower_bound(d.begin(), d.end(), APoint, [](const TEasyBracketItem &a, QPoint p) {
            return ComparePoints(a.Point(), p) < 0;
        });
    int i = int(it - d.begin());
    if (DoCheck)
        i = std::clamp(i, 0, std::max(Count() - 1, 0));
    return i;
}

int TEasyBracketsList::FindFirstSmaller(QPoint APoint) const
{
    const int i = FindFirstGreater(APoint, false) - 1;
    return i < 0 ? 0 : i;
}

bool TEasyBracketsList::FindCloseBracket(QPoint &APoint) const
{
    int levels = 1, closings = 0;
    for (int i = FindFirstGreater(APoint, false); i < Count(); ++i) {
        if (Items(i).Open()) {
            ++levels;
        } else if (++closings == levels) {
            APoint = Items(i).Point();
            return true;
        }
    }
    return false;
}

bool TEasyBracketsList::FindOpenBracket(QPoint &APoint) const
{
    if (Empty())
        return false;
    const int start = FindFirstGreater(QPoint(APoint.x() + 1, APoint.y()), false) - 1;
    int closings = 0, openings = 0;
    for (int i = start; i >= 0; --i) {
        if (!Items(i).Open()) {
            ++closings;
        } else if (closings == openings + 1) {
            APoint = Items(i).Point();
            return true;
        } else {
            ++openings;
        }
    }
    return false;
}

namespace {

// Keeps the items of the lines not in Lines and puts Items in place of the
// others; both inputs are in list order. Only the items from the first line
// concerned to the last one are rebuilt, the rest stays where it is: a parse
// going through a big document adds its lines at the list's end, and must not
// copy the whole list for every batch of them.
template <typename T, typename LineOf>
void replaceLinesOf(std::vector<T> &List, const std::vector<int> &Lines,
                    const std::vector<T> &Items, LineOf lineOf)
{
    if (Lines.empty() && Items.empty())
        return;
    int lo = INT_MAX, hi = INT_MIN;
    if (!Lines.empty()) {
        lo = Lines.front();
        hi = Lines.back();
    }
    if (!Items.empty()) {
        lo = std::min(lo, lineOf(Items.front()));
        hi = std::max(hi, lineOf(Items.back()));
    }
    const auto first = std::lower_bound(List.begin(), List.end(), lo,
                                        [&](const T &a, int v) { return lineOf(a) < v; });
    const auto last =
        std::upper_bound(first, List.end(), hi, [&](int v, const T &a) { return v < lineOf(a); });
    std::vector<T> mid;
    mid.reserve(size_t(last - first) + Items.size());
    size_t n = 0, k = 0;
    for (auto it = first; it != last; ++it) {
        const int line = lineOf(*it);
        while (n < Items.size() && lineOf(Items[n]) < line)
            mid.push_back(Items[n++]);
        while (k < Lines.size() && Lines[k] < line)
            ++k;
        if (k < Lines.size() && Lines[k] == line)
            continue;
        mid.push_back(*it);
    }
    mid.insert(mid.end(), Items.begin() + qsizetype(n), Items.end());
    const size_t at = size_t(first - List.begin());
    const size_t old = size_t(last - first);
    if (mid.size() > old)
        List.insert(List.begin() + qsizetype(at + old), mid.size() - old, mid.back());
    else if (mid.size() < old)
        List.erase(List.begin() + qsizetype(at + mid.size()), List.begin() + qsizetype(at + old));
    std::copy(mid.begin(), mid.end(), List.begin() + qsizetype(at));
}

} // namespace

void TEasyBracketsList::ReplaceLines(const std::vector<int> &Lines,
                                     const std::vector<TEasyBracketItem> &Items)
{
    replaceLinesOf(Storage(), Lines, Items, [](const TEasyBracketItem &b) { return b.Line; });
    InvalidateCache();
}

void TEasySpecialWordsList::ReplaceLines(const std::vector<int> &Lines,
                                         const std::vector<TEasySpecialWordItem> &Items)
{
    replaceLinesOf(Storage(), Lines, Items,
                   [](const TEasySpecialWordItem &w) { return w.FPoint.y(); });
    InvalidateCache();
}

void TEasyBracketsList::RemoveLine(int Line)
{
    const int a = FindFirstGreater(QPoint(0, Line), false);
    const int b = FindFirstGreater(QPoint(0, Line + 1), false);
    if (b > a)
        DeleteRange(a, b - a);
}

// ---------------------------------------------------------------------------
// TEasySpecialWordsList

int TEasySpecialWordsList::Compare(const TEasySpecialWordItem &a,
                                   const TEasySpecialWordItem &b) const
{
    return ComparePoints(a.FPoint, b.FPoint);
}

int TEasySpecialWordsList::CompareByKey(const TEasySpecialWordItem &a, const QPoint &p) const
{
    return ComparePoints(a.FPoint, p);
}

bool TEasySpecialWordsList::PosIsLess(const TEasySpecialWordItem &Item, QPoint CheckPoint,
                                      bool OrEqual)
{
    const int c = ComparePoints(Item.FPoint, CheckPoint);
    return c < 0 || (OrEqual && c == 0);
}

bool TEasySpecialWordsList::PosIsGreater(const TEasySpecialWordItem &Item, QPoint CheckPoint,
                                         bool OrEqual)
{
    if (Item.FPoint.y() != CheckPoint.y())
        return Item.FPoint.y() > CheckPoint.y();
    const int end = Item.FPoint.x() + Item.FLength;
    return OrEqual ? CheckPoint.x() <= end : CheckPoint.x() < end;
}

int TEasySpecialWordsList::FindFirstGreater(QPoint APoint, bool DoCheck) const
{
    const auto &d = Data();
    // The first occurrence that does not end before APoint.
    int lo = 0, hi = Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (ComparePoints(d[size_t(mid)].FPoint, APoint) <= 0 &&
            !PosIsGreater(d[size_t(mid)], APoint, false))
            lo = mid + 1;
        else
            hi = mid;
    }
    int i = lo;
    if (DoCheck)
        i = std::clamp(i, 0, std::max(Count() - 1, 0));
    return i;
}

bool TEasySpecialWordsList::RemoveLine(int Line)
{
    const auto &d = Data();
    auto first =
        std::lower_bound(d.begin(), d.end(), Line,
                         [](const TEasySpecialWordItem &a, int l) { return a.FPoint.y() < l; });
    auto last =
        std::lower_bound(first, d.end(), Line + 1,
                         [](const TEasySpecialWordItem &a, int l) { return a.FPoint.y() < l; });
    if (first == last)
        return false;
    DeleteRange(int(first - d.begin()), int(last - first));
    return true;
}

// ---------------------------------------------------------------------------
// Following the text

void TCustomEasyEditSource::ShiftMarksAt(int X, int Y, int CharDelta)
{
    if (CharDelta == 0)
        return;
    TEasyOperationRec op;
    op.Operation = oprUpdateBlock;
    op.Block = TRect{X, Y, CharDelta, 0};
    op.HasBlock = true;
    op.Pt = QPoint(-1, -1);
    Send(&op);
    if (FBookMarks.Shift(X, Y, 0, CharDelta))
        FChangedState |= csBookMarkChanged;
}

void TCustomEasyEditSource::ShiftMarks(int CharDelta, int LineDelta)
{
    const int X = FCurrentPosition.x(), Y = FCurrentPosition.y();
    TEasyOperationRec op;
    op.Operation = oprUpdateBlock;
    op.Block = TRect{X, Y, CharDelta, LineDelta};
    op.HasBlock = true;
    op.Pt = QPoint(-1, -1);
    Send(&op);
    if (FBookMarks.Shift(X, Y, LineDelta, CharDelta))
        FChangedState |= csBookMarkChanged;
    if (LineDelta != 0 && FLineStyles.Shift(X, Y, LineDelta, 0))
        FChangedState |= csLineStyleChanged;
}

// ---------------------------------------------------------------------------
// Bookmarks

void TCustomEasyEditSource::MarkBookmarkLine(int Line)
{
    if (Line < 0 || Line >= FStrings->Count())
        return;
    AddChange(0, INT_MAX, Line, Line, false);
    FChangedState |= csBookMarkChanged;
}

void TCustomEasyEditSource::SetBookMark(int Number, QPoint APoint)
{
    if (Number < 0)
        return;
    Update u(this, oprOther);
    ClearBookmark(Number);
    const TEasyBookMark b{APoint.x(), APoint.y(), Number};
    bool exists = false;
    for (const TEasyBookMark &x : FBookMarks.Data())
        exists = exists || (x.X == b.X && x.Y == b.Y && x.Number == b.Number);
    if (!exists)
        FBookMarks.Add(b);
    MarkBookmarkLine(APoint.y());
}

void TCustomEasyEditSource::ClearBookmark(int Number)
{
    if (Number < 0)
        return;
    Update u(this, oprOther);
    const int i = FBookMarks.IndexOfNumber(Number);
    if (i < 0)
        return;
    const int line = FBookMarks.Items(i).Y;
    FBookMarks.Delete(i);
    MarkBookmarkLine(line);
}

void TCustomEasyEditSource::ClearAllBookmarks()
{
    Update u(this, oprOther);
    FBookMarks.Clear();
}

void TCustomEasyEditSource::ToggleBookMark(int Number, QPoint Point)
{
    if (Number < 0)
        return;
    QPoint p;
    if (FindBookMark(Number, p) && p.y() == Point.y())
        ClearBookmark(Number);
    else
        SetBookMark(Number, Point);
}

void TCustomEasyEditSource::GoToBookmark(int Number)
{
    QPoint p;
    if (!FindBookMark(Number, p))
        return;
    FJumpToBookMark = true;
    struct Reset {
        bool &F;
        ~Reset() { F = false; }
    } reset{FJumpToBookMark};
    JumpTo(p.x(), p.y());
}

bool TCustomEasyEditSource::FindBookMark(int Number, QPoint &APoint) const
{
    const int i = Number < 0 ? -1 : FBookMarks.IndexOfNumber(Number);
    if (i < 0) {
        APoint = QPoint(-1, -1);
        return false;
    }
    APoint = QPoint(FBookMarks.Items(i).X, FBookMarks.Items(i).Y);
    return true;
}

int TCustomEasyEditSource::MaxBookMarkNumber() const
{
    int m = -1;
    for (const TEasyBookMark &b : FBookMarks.Data())
        m = std::max(m, b.Number);
    return m;
}

int TCustomEasyEditSource::GetLineBookMark(int Index) const
{
    const int i = FBookMarks.IndexOfLine(Index);
    return i < 0 ? -1 : FBookMarks.Items(i).Number;
}

void TCustomEasyEditSource::SetLineBookMark(int Index, int Value)
{
    if (Value < 0)
        return;
    Update u(this, oprOther);
    ClearBookmark(Value);
    FBookMarks.Add(TEasyBookMark{0, Index, Value});
    MarkBookmarkLine(Index);
}

// ---------------------------------------------------------------------------
// Line styles

int TCustomEasyEditSource::GetLineStyle(int Index) const
{
    const int i = FLineStyles.IndexOfLine(Index);
    return i < 0 ? -1 : FLineStyles.Items(i).Number;
}

void TCustomEasyEditSource::SetLineStyle(int Index, int Value)
{
    Update u(this, oprOther);
    const int i = FLineStyles.IndexOfLine(Index);
    if (i >= 0) {
        if (Value < 0)
            FLineStyles.Delete(i);
        else
            FLineStyles.Replace(i, TEasyBookMark{0, Index, Value});
    } else if (Value >= 0) {
        FLineStyles.Add(TEasyBookMark{0, Index, Value});
    }
    FChangedState |= csLineStyleChanged;
    AddChange(0, INT_MAX, Index, Index, false);
}

void TCustomEasyEditSource::ToggleLineStyle(int Index, int Value)
{
    SetLineStyle(Index, GetLineStyle(Index) == Value ? -1 : Value);
}

void TCustomEasyEditSource::TempHighlightLine(int Index, int StyleIndex)
{
    TempUnhighlightLine();
    FTempHighlightIdx = GetLineStyle(Index);
    SetLineStyle(Index, StyleIndex);
    FTempHighlightStr = Index + 1;
}

void TCustomEasyEditSource::TempUnhighlightLine()
{
    if (FTempHighlightStr == 0 || FTempUnHighlightIdx != 0)
        return;
    FTempUnHighlightIdx = 1;
    struct Reset {
        int &F;
        ~Reset() { F = 0; }
    } reset{FTempUnHighlightIdx};
    const int line = FTempHighlightStr - 1;
    FTempHighlightStr = 0;
    SetLineStyle(line, FTempHighlightIdx);
    FTempHighlightIdx = -1;
}

// ---------------------------------------------------------------------------
// Brackets

void TCustomEasyEditSource::SetNeedBrackets(bool Value)
{
    if (Value == FNeedBrackets)
        return;
    FNeedBrackets = Value;
    if (Value && !FCurlyBrackets) {
        FCurlyBrackets = std::make_unique<TEasyBracketsList>();
        FRoundBrackets = std::make_unique<TEasyBracketsList>();
        FSquareBrackets = std::make_unique<TEasyBracketsList>();
        FAngleBrackets = std::make_unique<TEasyBracketsList>();
    }
    ParserChanged();
}

void TCustomEasyEditSource::SetSupportedBrackets(const TCharSet &Value)
{
    if (Value == FSupportedBrackets)
        return;
    FSupportedBrackets = Value;
    ParserChanged();
}

void TCustomEasyEditSource::AddBrackets(int Line, int From, int To)
{
    // The brackets of the stretch go in together: one at a time, each moved the list's
    // tail (two million brackets in a minified sheet's line made a rescan quadratic).
    std::array<std::vector<TEasyBracketItem>, 4> found;
    const int len = FStrings->LineLength(Line);
    From = std::max(From, 0);
    To = std::min(To, len);
    // A line kept as its bytes is read where it is decoded and decoded aside elsewhere:
    // a scan of a stretch no parse has read (a line without a highlighter) leaves nothing
    // decoded behind.
    TEasyPassReader reader;
    const QStringView s = FStrings->IsLongLine(Line)
                              ? FStrings->PassSpan(Line, From, To - From, reader)
                              : FStrings->LineSpan(Line, From, To - From);
    for (int i = From; i < To; ++i) {
        const QChar c = s[i - From];
        if (!FSupportedBrackets.Contains(c))
            continue;
        const char16_t u = c.unicode();
        const bool open = u == '(' || u == '<' || u == '[' || u == '{';
        const size_t list = (u == '{' || u == '}')   ? 0
                            : (u == '(' || u == ')') ? 1
                            : (u == '[' || u == ']') ? 2
                                                     : 3;
        found[list].push_back(TEasyBracketItem(QPoint(i, Line), open));
    }
    if (To <= From)
        return;
    // What stood in the stretch goes; to the line's end, whatever stood past it too.
    const QPoint end = To >= len ? QPoint(0, Line + 1) : QPoint(To, Line);
    TEasyBracketsList *const lists[] = {FCurlyBrackets.get(), FRoundBrackets.get(),
                                        FSquareBrackets.get(), FAngleBrackets.get()};
    for (size_t k = 0; k < 4; ++k)
        lists[k]->ReplaceStretch(QPoint(From, Line), end, found[k]);
}

namespace {

// Where the first bracket at or after P stands in L.
int BracketIndex(const TEasyBracketsList &L, QPoint P)
{
    const auto &d = L.Data();
    return int(std::lower_bound(d.begin(), d.end(), P,
                                [](const TEasyBracketItem &a, QPoint k) {
                                    return ComparePoints(a.Point(), k) < 0;
                                }) -
               d.begin());
}

// In a list sorted by line, the entries of lines removed from Index go and those after
// move by Delta; Move shifts one entry.
template <typename T, typename LineOf, typename Move>
void MoveLines(std::vector<T> &Items, int Index, int Delta, LineOf Line, Move Shift)
{
    auto before = [&](const T &a, int v) { return Line(a) < v; };
    auto from = std::lower_bound(Items.begin(), Items.end(), Index, before);
    if (Delta < 0)
        from = Items.erase(from, std::lower_bound(from, Items.end(), Index - Delta, before));
    for (; from != Items.end(); ++from)
        Shift(*from);
}

} // namespace

void TEasyBracketsList::LinesMoved(int Index, int Delta)
{
    if (Delta == 0 || Empty())
        return;
    MoveLines(
        Storage(), Index, Delta, [](const TEasyBracketItem &b) { return b.Line; },
        [Delta](TEasyBracketItem &b) { b.Line += Delta; });
    InvalidateCache();
}

void TEasyBracketsList::ReplaceStretch(QPoint From, QPoint To,
                                       const std::vector<TEasyBracketItem> &Items)
{
    std::vector<TEasyBracketItem> &d = Storage();
    const auto before = [](const TEasyBracketItem &a, QPoint k) {
        return ComparePoints(a.Point(), k) < 0;
    };
    const auto a = std::lower_bound(d.begin(), d.end(), From, before);
    const size_t at = size_t(a - d.begin());
    const size_t old = size_t(std::lower_bound(a, d.end(), To, before) - a);
    const size_t same = std::min(old, Items.size());
    std::copy(Items.begin(), Items.begin() + ptrdiff_t(same), d.begin() + ptrdiff_t(at));
    if (Items.size() != old)
        CountMoved(qint64(d.size() - at - old));
    if (Items.size() > old)
        d.insert(d.begin() + ptrdiff_t(at + old), Items.begin() + ptrdiff_t(old), Items.end());
    else if (old > Items.size())
        d.erase(d.begin() + ptrdiff_t(at + same), d.begin() + ptrdiff_t(at + old));
    InvalidateCache();
}

void TEasyBracketsList::SpliceLine(int Line, const std::vector<TEasyLineEdit> &Edits,
                                   const std::vector<std::vector<std::pair<int, bool>>> &Added)
{
    if (Edits.empty())
        return;
    std::vector<TEasyBracketItem> &d = Storage();
    const int a = BracketIndex(*this, QPoint(Edits.front().Start, Line));
    const int e = BracketIndex(*this, QPoint(0, Line + 1));
    // How many there will be: the items inside the stretches go, the new ones come.
    qsizetype growth = 0;
    {
        size_t j = 0;
        for (int i = a; i < e; ++i) {
            const int x = d[size_t(i)].Point().x();
            while (j < Edits.size() && x >= Edits[j].OldEnd)
                ++j;
            if (j < Edits.size() && x >= Edits[j].Start)
                --growth;
        }
        for (const auto &n : Added)
            growth += qsizetype(n.size());
    }
    if (growth > 0)
        d.insert(d.begin() + e, size_t(growth), TEasyBracketItem{});
    // Written at w, read at r: an item not yet read where another is written waits in held
    // (at most as many as the edits have added so far beyond what they removed).
    std::deque<TEasyBracketItem> held;
    size_t r = size_t(a), w = size_t(a);
    const auto put = [&](const TEasyBracketItem &b) {
        for (; r <= w && r < size_t(e); ++r)
            held.push_back(d[r]);
        d[w++] = b;
    };
    const auto addNew = [&](size_t Edit, int Shift) {
        const int at = Edits[Edit].Start + Shift;
        for (const auto &[offset, open] : Added[Edit])
            put(TEasyBracketItem(QPoint(at + offset, Line), open));
    };
    int shift = 0;
    size_t j = 0;
    for (;;) {
        TEasyBracketItem b;
        if (!held.empty()) {
            b = held.front();
            held.pop_front();
        } else if (r < size_t(e)) {
            b = d[r++];
        } else {
            break;
        }
        const int x = b.Point().x();
        while (j < Edits.size() && x >= Edits[j].OldEnd) {
            addNew(j, shift);
            shift += Edits[j].Delta;
            ++j;
        }
        if (j < Edits.size() && x >= Edits[j].Start)
            continue; // inside an edited stretch
        b.MoveChar(shift);
        put(b);
    }
    for (; j < Edits.size(); ++j) {
        addNew(j, shift);
        shift += Edits[j].Delta;
    }
    if (growth < 0)
        d.erase(d.begin() + ptrdiff_t(w), d.begin() + e);
    if (growth != 0)
        CountMoved(qint64(d.size()) - e);
    InvalidateCache();
}

void TEasySpecialWordsList::LinesMoved(int Index, int Delta)
{
    if (Delta == 0 || Empty())
        return;
    MoveLines(
        Storage(), Index, Delta, [](const TEasySpecialWordItem &w) { return w.FPoint.y(); },
        [Delta](TEasySpecialWordItem &w) {
            w.FPoint.ry() += Delta;
            w.FPointDrawCheck.ry() += Delta;
        });
    InvalidateCache();
}

void TCustomEasyEditSource::LinesMoved(int Index, int Delta)
{
    // Beyond this many moves in one update a view is better off rebuilding its rows.
    constexpr size_t MovesKept = 4096;
    if (FUpdateCount == 0 || FLineMoves.Moves.size() >= MovesKept) {
        FLineMoves.Complete = false;
    } else if (FLineMoves.Complete) {
        FLineMoves.Moves.emplace_back(Index, Delta);
        EasyMoveLineRange(FLineMoves.TextFirst, FLineMoves.TextLast, Index, Delta);
    }
    for (TEasyBracketsList *l :
         {FCurlyBrackets.get(), FRoundBrackets.get(), FSquareBrackets.get(), FAngleBrackets.get()})
        if (l)
            l->LinesMoved(Index, Delta);
    for (TEasySpecialWordsList *l : {FSpecialWords.get(), FSpecialCollapseWords.get()})
        if (l)
            l->LinesMoved(Index, Delta);
}

void TCustomEasyEditSource::ScanBrackets(int Line)
{
    if (!FCurlyBrackets)
        return;
    if (FMarkBatch.Depth > 0) {
        FMarkBatch.BracketLines.push_back(Line);
        // A very long line is read a block at a time, never decoded whole; one kept as its
        // bytes is decoded aside, not into the line, as its parse just gave back what it
        // had decoded.
        constexpr int Step = 1 << 16;
        const bool aside = FStrings->IsLongLine(Line);
        std::vector<char16_t> scratch(aside ? size_t(Step) : 0);
        TEasyPassReader reader;
        QStringView s;
        for (int i = 0, len = FStrings->LineLength(Line); i < len; ++i) {
            if (i % Step == 0)
                s = aside ? QStringView(scratch.data(),
                                        FStrings->CopySpan(Line, i, Step, scratch.data(), reader))
                          : FStrings->LineSpan(Line, i, Step);
            const QChar c = s[i % Step];
            if (!FSupportedBrackets.Contains(c))
                continue;
            const char16_t u = c.unicode();
            const bool open = u == '(' || u == '<' || u == '[' || u == '{';
            const int list = (u == '{' || u == '}')   ? 0
                             : (u == '(' || u == ')') ? 1
                             : (u == '[' || u == ']') ? 2
                                                      : 3;
            FMarkBatch.Brackets[list].push_back(TEasyBracketItem(QPoint(i, Line), open));
        }
        return;
    }
    RescanBrackets(Line, 0, INT_MAX);
}

void TCustomEasyEditSource::RescanBrackets(int Line, int From, int To)
{
    if (!FCurlyBrackets)
        return;
    const int len = FStrings->LineLength(Line);
    // A very long line a block at a time, so that it is never decoded whole; each block's
    // brackets take the place of those it had.
    constexpr int Step = 1 << 16;
    const int to = std::min(To, len);
    for (int from = std::max(From, 0); from < to; from += Step)
        AddBrackets(Line, from, std::min(to, from + Step));
    if (std::max(From, 0) < to)
        return;
    // Nothing to read (an empty stretch, or one past the line's end): what stood there goes.
    const QPoint end = To >= len ? QPoint(0, Line + 1) : QPoint(To, Line);
    for (TEasyBracketsList *l :
         {FCurlyBrackets.get(), FRoundBrackets.get(), FSquareBrackets.get(), FAngleBrackets.get()})
        l->ReplaceStretch(QPoint(From, Line), end, {});
}

void TCustomEasyEditSource::ReserveBrackets(int Line, TLineParse *Job)
{
    if (!FCurlyBrackets || (Job && Job->CountAt == TLineParse::CountDone))
        return;
    TEasyBracketsList *const lists[] = {FCurlyBrackets.get(), FRoundBrackets.get(),
                                        FSquareBrackets.get(), FAngleBrackets.get()};
    if (!Job || Job->CountAt == TLineParse::CountUnstarted) {
        // A line listed before (parsed again after an edit) has its brackets swapped
        // stretch for stretch, the lists hardly growing.
        for (TEasyBracketsList *l : lists)
            if (BracketIndex(*l, QPoint(0, Line + 1)) > BracketIndex(*l, QPoint(0, Line))) {
                if (Job)
                    Job->CountAt = TLineParse::CountDone;
                return;
            }
        if (Job)
            Job->CountAt = 0;
    }
    // Listed a stretch at a time, a minified sheet's two million braces grew the list by
    // doubling, the old storage and the new one twice as large alive at once at each step:
    // 41 MB at the end for 20 MB of brackets, the most the opening of such a sheet held.
    static constexpr char16_t pairs[4][2] = {{'{', '}'}, {'(', ')'}, {'[', ']'}, {'<', '>'}};
    char chars[8];
    int of[8];
    int n = 0;
    for (int k = 0; k < 4; ++k)
        for (const char16_t c : pairs[k])
            if (FSupportedBrackets.Contains(QChar(c))) {
                chars[n] = char(c);
                of[n++] = k;
            }
    if (n == 0) {
        if (Job)
            Job->CountAt = TLineParse::CountDone;
        return;
    }
    // Counting a 51 MB line's bytes takes some 20 ms: a background parse's steps (8 ms
    // each) count it a stretch at a time, the lists growing meanwhile as ever.
    constexpr int Stretch = 4 << 20;
    const int len = FStrings->LineLength(Line);
    qsizetype whole[8] = {};
    qsizetype *const counts = Job ? Job->Counted : whole;
    const int from = Job ? Job->CountAt : 0;
    FStrings->CountAscii(Line, QLatin1StringView(chars, n), counts, from, Job ? Stretch : -1);
    if (Job) {
        Job->CountAt = len - from > Stretch ? from + Stretch : TLineParse::CountDone;
        if (Job->CountAt != TLineParse::CountDone)
            return;
    }
    size_t want[4] = {};
    for (int i = 0; i < n; ++i)
        want[of[i]] += size_t(counts[i]);
    for (int k = 0; k < 4; ++k) {
        // Those of the line listed while it was counted are among those counted; a little
        // over, for brackets typed while the parse goes on.
        const size_t listed = size_t(BracketIndex(*lists[k], QPoint(0, Line + 1)) -
                                     BracketIndex(*lists[k], QPoint(0, Line)));
        const size_t need = size_t(lists[k]->Count()) - listed + want[k] + want[k] / 64;
        if (want[k] > 0 && lists[k]->Capacity() < need)
            lists[k]->Reserve(need);
    }
}

void TCustomEasyEditSource::ScanBracketsAfterEdit(int Line, const TEasyLineEdit &Edit)
{
    if (!FCurlyBrackets)
        return;
    const int newEnd = Edit.OldEnd + Edit.Delta;
    for (TEasyBracketsList *l : {FCurlyBrackets.get(), FRoundBrackets.get(), FSquareBrackets.get(),
                                 FAngleBrackets.get()}) {
        const int a = BracketIndex(*l, QPoint(Edit.Start, Line));
        const int b = BracketIndex(*l, QPoint(Edit.OldEnd, Line));
        if (b > a)
            l->DeleteRange(a, b - a);
        if (Edit.Delta != 0) {
            // Moving every later bracket of the line by the same amount keeps the order.
            const int e = BracketIndex(*l, QPoint(0, Line + 1));
            for (int k = a; k < e; ++k)
                (*l)[k].MoveChar(Edit.Delta);
        }
    }
    AddBrackets(Line, std::max(Edit.Start, 0), newEnd);
}

void TCustomEasyEditSource::SpliceBrackets(int Line, const std::vector<TEasyLineEdit> &Edits,
                                           const std::vector<QStringView> &Texts)
{
    if (!FCurlyBrackets || Edits.empty())
        return;
    TEasyBracketsList *const lists[] = {FCurlyBrackets.get(), FRoundBrackets.get(),
                                        FSquareBrackets.get(), FAngleBrackets.get()};
    const auto listOf = [](char16_t u) {
        return (u == '{' || u == '}') ? 0 : (u == '(' || u == ')') ? 1 : (u == '[' || u == ']') ? 2 : 3;
    };
    // The line's brackets are rewritten in place: a copy of them (millions in a minified
    // sheet's line) was a Replace All's peak.
    for (size_t k = 0; k < 4; ++k) {
        std::vector<std::vector<std::pair<int, bool>>> added(Edits.size());
        for (size_t j = 0; j < Edits.size(); ++j) {
            const QStringView t = Texts[j];
            for (int i = 0; i < int(t.size()); ++i) {
                const char16_t u = t[i].unicode();
                if (FSupportedBrackets.Contains(t[i]) && size_t(listOf(u)) == k)
                    added[j].emplace_back(i, u == '(' || u == '<' || u == '[' || u == '{');
            }
        }
        lists[k]->SpliceLine(Line, Edits, added);
    }
}

bool TCustomEasyEditSource::BracketSkipped(int Line, int Index0) const
{
    // The bracket's own code decides: one inside a comment does not count,
    // one inside a string does.
    uint16_t code = FStrings->GetData(Line, Index0 + 1);
    if (code == EasyNoCode)
        return false;
    if (code == 0xFFFE)
        return false;
    if (code >= 0x7FFF)
        code = uint16_t(code - 0x7FFF);
    const bool spell = std::find(FSpellTokenStyles.begin(), FSpellTokenStyles.end(), int(code)) !=
                       FSpellTokenStyles.end();
    const bool str = code < FStringTokensArray.size() && FStringTokensArray[code];
    return spell && !str;
}

static QChar BracketPartner(QChar ch)
{
    switch (ch.unicode()) {
    case '(':
        return u')';
    case '<':
        return u'>';
    case '[':
        return u']';
    case '{':
        return u'}';
    case ')':
        return u'(';
    case '>':
        return u'<';
    case ']':
        return u'[';
    case '}':
        return u'{';
    default:
        return QChar();
    }
}

bool TCustomEasyEditSource::FindCloseBracket(QChar ch, QPoint &APoint)
{
    if (ch != u'(' && ch != u'<' && ch != u'[' && ch != u'{')
        return false;
    const QChar partner = BracketPartner(ch);
    int depth = 1;
    int x = APoint.x() + 1;
    for (int y = APoint.y(); y < FStrings->Count(); ++y, x = 0) {
        ParseToShown(y);
        const QStringView s = FStrings->LineView(y);
        for (int i = std::max(x, 0); i < s.size(); ++i) {
            if (s[i] != ch && s[i] != partner)
                continue;
            if (BracketSkipped(y, i))
                continue;
            depth += s[i] == ch ? 1 : -1;
            if (depth == 0) {
                APoint = QPoint(i, y);
                return true;
            }
        }
    }
    return false;
}

bool TCustomEasyEditSource::FindOpenBracket(QChar ch, QPoint &APoint)
{
    if (ch != u')' && ch != u'>' && ch != u']' && ch != u'}')
        return false;
    const QChar partner = BracketPartner(ch);
    int depth = 1;
    ParseToShown(APoint.y());
    int x = APoint.x() - 1;
    for (int y = std::min(APoint.y(), FStrings->Count() - 1); y >= 0; --y) {
        const QStringView s = FStrings->LineView(y);
        if (y != APoint.y())
            x = int(s.size()) - 1;
        for (int i = std::min(x, int(s.size()) - 1); i >= 0; --i) {
            if (s[i] != ch && s[i] != partner)
                continue;
            if (BracketSkipped(y, i))
                continue;
            depth += s[i] == ch ? 1 : -1;
            if (depth == 0) {
                APoint = QPoint(i, y);
                return true;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Special words

static int SpcSrchWrdsHash(QStringView Key)
{
    if (Key.isEmpty())
        return 0;
    int h = Key[0].isDigit() ? Key[0].digitValue() : Key[0].unicode();
    for (qsizetype i = 1; i < Key.size(); ++i)
        h += 2 * Key[i].unicode();
    return h % 256;
}

int TCustomEasyEditSource::GetSpcSrchWrdsHashIdx(const QString &aStr) const
{
    return slotOfKey(aStr.toLower());
}

int TCustomEasyEditSource::slotOfKey(QStringView Key) const
{
    if (FSpcSrchWrdsHashTable.size() != 256)
        return -1;
    const int start = SpcSrchWrdsHash(Key);
    for (int k = 0; k < 256; ++k) {
        const int slot = (start + k) % 256;
        const QString &s = FSpcSrchWrdsHashTable[size_t(slot)];
        if (s.isEmpty())
            return -1;
        if (s == Key)
            return slot;
    }
    return -1;
}

int TCustomEasyEditSource::specialWordSlot(int Code, QStringView Word) const
{
    // The key the table holds: the code's digits, then the word in lower case. Built
    // on the stack: every bracket and tag of every line parsed comes here.
    QVarLengthArray<char16_t, 64> key;
    char digits[12];
    const int n = std::snprintf(digits, sizeof digits, "%d", Code);
    for (int i = 0; i < n; ++i)
        key.append(char16_t(digits[i]));
    for (const QChar c : Word) {
        // Case mappings that change a word's length are left to QString.
        if (c.unicode() >= 128)
            return GetSpcSrchWrdsHashIdx(QString::number(Code) + Word.toString());
        key.append(c.toLower().unicode());
    }
    return slotOfKey(QStringView(key.constData(), key.size()));
}

int TCustomEasyEditSource::AddSpecialSearchWord(const QString &SpecWord, const QString &TokenType,
                                                int WordType, int WordTypeMatch, int Dimension,
                                                bool IsHTMLToken, bool IsHighlighted,
                                                bool IsUsedInCollapse)
{
    if (!FParser || WordType < 1 || WordType > 4)
        return -1;
    // Ids are kept in bytes and every word needs its own hash slot.
    if (FSpecialSearchWords.size() >= size_t(MaxSpecialWords))
        return -1;
    const int style = FParser->GetStyleByName(TokenType);
    if (style < 0)
        return -1;
    if (!FSpecialWords) {
        FSpecialWords = std::make_unique<TEasySpecialWordsList>();
        FSpecialCollapseWords = std::make_unique<TEasySpecialWordsList>();
    }
    if (std::find(FSupportedSpecialWordIDs.begin(), FSupportedSpecialWordIDs.end(),
                  uint16_t(style)) == FSupportedSpecialWordIDs.end())
        FSupportedSpecialWordIDs.push_back(uint16_t(style));
    TEasySpecialWordSearchItem w;
    w.SelfTokID = uint16_t(FSpecialSearchWords.size());
    w.SpWName = QString::number(style) + SpecWord;
    w.MatchingTokID = uint16_t(WordTypeMatch);
    w.IsHTMLToken = IsHTMLToken;
    w.UsedInCollapse = IsUsedInCollapse;
    w.UsedInHighlighting = IsHighlighted;
    w.Dimension = uint16_t(Dimension);
    switch (WordType) {
    case 1:
        w.IsOpening = true;
        break;
    case 4:
        w.IsOpening = true;
        w.DontHighlightUnmatched = true;
        break;
    case 2:
        w.IsClosing = true;
        w.MatchingTokID = 0xFFFF;
        break;
    default:
        w.IsOpening = w.IsClosing = true;
        w.MatchingTokID = w.SelfTokID;
        break;
    }
    FSpecialSearchWords.push_back(w);
    FSpecialWordMaxLen = std::max(FSpecialWordMaxLen, int(SpecWord.size()));
    if (!SpecWord.isEmpty())
        for (const QChar c : {SpecWord[0], SpecWord[0].toLower(), SpecWord[0].toUpper()})
            if (c.unicode() < 256)
                FSpecialWordFirstChars.Include(c.unicode());
    if (FSpcSrchWrdsHashTable.size() != 256) {
        FSpcSrchWrdsHashTable.assign(256, QString());
        FSpecialSearchWordsHashArray.assign(256, 0);
    }
    const QString key = w.SpWName.toLower();
    const int start = SpcSrchWrdsHash(key);
    for (int k = 0; k < 256; ++k) {
        const int slot = (start + k) % 256;
        if (FSpcSrchWrdsHashTable[size_t(slot)].isEmpty()) {
            FSpcSrchWrdsHashTable[size_t(slot)] = key;
            FSpecialSearchWordsHashArray[size_t(slot)] = uint8_t(w.SelfTokID);
            break;
        }
    }
    return w.SelfTokID;
}

void TCustomEasyEditSource::ClearSpecialSearchWords()
{
    FSupportedSpecialWordIDs.clear();
    FSpecialSearchWords.clear();
    FSpecialWordMaxLen = 0;
    FSpecialWordFirstChars = TCharSet();
    if (FSpecialWords) {
        FSpecialWords->Clear();
        FSpecialCollapseWords->Clear();
    }
    SpecDeleted = true;
    FSpcSrchWrdsHashTable.assign(256, QString());
    FSpecialSearchWordsHashArray.assign(256, 0);
}

void TCustomEasyEditSource::SetNeedSpecialWords(bool Value)
{
    if (Value == FNeedSpecialWords)
        return;
    FNeedSpecialWords = Value;
    if (Value && !FSpecialWords) {
        FSpecialWords = std::make_unique<TEasySpecialWordsList>();
        FSpecialCollapseWords = std::make_unique<TEasySpecialWordsList>();
    }
    ParserChanged();
}

void TCustomEasyEditSource::ScanSpecialWord(int Line, int Code, int Start, int Len, bool &Scanned,
                                            int &cacheRes, int &cacheLen, int &cacheP)
{
    if (!FSpecialWords)
        return;
    const bool batch = FMarkBatch.Depth > 0;
    if (!Scanned) {
        if (batch) {
            FMarkBatch.WordLines.push_back(Line);
        } else {
            FSpecialWords->RemoveLine(Line);
            FSpecialCollapseWords->RemoveLine(Line);
        }
        SpecDeleted = true;
        Scanned = true;
    }
    TEasySpecialWordItem o;
    bool highlight = false, collapse = false;
    if (!MakeSpecialWord(Line, Code, Start, Len, cacheRes, cacheLen, cacheP, o, highlight,
                         collapse))
        return;
    if (batch) {
        // The cap is checked again when the batch joins the list.
        if (highlight)
            FMarkBatch.Words.push_back(o);
        if (collapse)
            FMarkBatch.CollapseWords.push_back(o);
        return;
    }
    if (FSpecialWords->Count() > MaxSpecialOccurrences - 1)
        return;
    if (highlight)
        FSpecialWords->Add(o);
    if (collapse)
        FSpecialCollapseWords->Add(o);
}

bool TCustomEasyEditSource::MakeSpecialWord(int Line, int Code, int Start, int Len, int &cacheRes,
                                            int &cacheLen, int &cacheP, TEasySpecialWordItem &o,
                                            bool &Highlight, bool &Collapse) const
{
    if (Code < 0 || Len <= 0 ||
        std::find(FSupportedSpecialWordIDs.begin(), FSupportedSpecialWordIDs.end(),
                  uint16_t(Code)) == FSupportedSpecialWordIDs.end())
        return false;
    if (Len > FSpecialWordMaxLen)
        return false;
    // The word and the two characters before it are read (of a very long line, decoded).
    const QStringView text = FStrings->LineWindow(Line, Start - 3, Len + 3);
    if (Start - 1 >= text.size())
        return false;
    // (A first character above 255 may still fold to a registered one: looked up.)
    const QChar first = text[Start - 1];
    if (first.unicode() < 256 && !FSpecialWordFirstChars.Contains(first.unicode()))
        return false;
    const int slot = specialWordSlot(Code, text.mid(Start - 1, Len));
    if (slot < 0)
        return false;
    const TEasySpecialWordSearchItem &w =
        FSpecialSearchWords[FSpecialSearchWordsHashArray[size_t(slot)]];
    o = TEasySpecialWordItem();
    o.FPoint = QPoint(Start - 1, Line);
    o.FLength = Len;
    o.FDimension = w.Dimension;
    o.FOpen = w.IsOpening;
    o.FDontHighlightIfNotClosed = w.DontHighlightUnmatched;
    if (w.IsOpening) {
        o.FStartType = w.SelfTokID;
        o.FEndtype = w.MatchingTokID;
    } else {
        o.FStartType = w.MatchingTokID == 0xFFFF ? w.SelfTokID : w.MatchingTokID;
        o.FEndtype = w.SelfTokID;
    }
    if (w.IsHTMLToken && Start >= 3 && text[Start - 3] == u'<' && text[Start - 2] == u'/' &&
        (Len < 2 || text[Start] != u'?'))
        o.FOpen = false;
    o.FPointDrawCheck = QPoint(
        GetRelativeCharCache(Line, Start - 1, int(text.size()), cacheRes, cacheLen, cacheP), Line);
    Highlight = w.UsedInHighlighting;
    Collapse = !w.UsedInHighlighting || w.UsedInCollapse;
    return true;
}

bool TCustomEasyEditSource::SpliceSpecialWords(int Line, int From, int To, int Delta,
                                               const std::vector<TEasySpecialWordItem> &Highlight,
                                               const std::vector<TEasySpecialWordItem> &Collapse)
{
    if (!FSpecialWords)
        return true;
    struct Range {
        int a, b, e;
    };
    auto at = [](const TEasySpecialWordsList &l, QPoint p) {
        const auto &d = l.Data();
        return int(std::lower_bound(d.begin(), d.end(), p,
                                    [](const TEasySpecialWordItem &x, QPoint k) {
                                        return ComparePoints(x.FPoint, k) < 0;
                                    }) -
                   d.begin());
    };
    auto rangeOf = [&](const TEasySpecialWordsList &l) {
        const int a = at(l, QPoint(From, Line));
        const int b = std::max(a, at(l, QPoint(To - Delta, Line)));
        return Range{a, b, std::max(b, at(l, QPoint(0, Line + 1)))};
    };
    // Below the cap a whole scan adds every occurrence. At it, a whole scan of the line
    // keeps the line's first occurrences that fit (the highlight list is the one
    // counted, and a collapse word joins only while it has room); the splice gives
    // the same when it knows at least as many of the line's first occurrences as fit:
    // the old list may have dropped the line's last ones, never earlier ones.
    const Range h = rangeOf(*FSpecialWords);
    const int n = FSpecialWords->Count();
    const int known = n - (h.b - h.a) + int(Highlight.size());
    if (n >= MaxSpecialOccurrences && known < MaxSpecialOccurrences)
        return false;
    // Each list's stretch from the edit to the line's end is written once: the words the
    // parse found, then the line's later words moved by the edit. Added one at a time, the
    // words of every stretch in the listed part of a long line moved all the words after
    // them once each. At the cap the line's last occurrences give way (those that would
    // only be added to be dropped are not added), and the collapse words after the last
    // highlight word kept.
    const int excess = std::max(0, known - MaxSpecialOccurrences);
    int lastKept = -1;
    for (auto [list, fresh] : {std::pair(FSpecialWords.get(), &Highlight),
                               std::pair(FSpecialCollapseWords.get(), &Collapse)}) {
        const bool highlight = list == FSpecialWords.get();
        const Range r = rangeOf(*list);
        std::vector<TEasySpecialWordItem> tail;
        tail.reserve(fresh->size() + size_t(r.e - r.b));
        tail.insert(tail.end(), fresh->begin(), fresh->end());
        for (int k = r.b; k < r.e; ++k) {
            // Only a line without tabs, or without tab expansion, is spliced: the
            // shown column is the character index.
            TEasySpecialWordItem w = (*list)[k];
            w.FPoint.rx() += Delta;
            w.FPointDrawCheck.rx() = w.FPoint.x();
            tail.push_back(w);
        }
        int from = r.a;
        if (excess > 0) {
            const int first = at(*list, QPoint(0, Line));
            if (highlight) {
                const int cut = std::min(excess, int(tail.size()));
                tail.resize(tail.size() - size_t(cut));
                from = std::max(first, from - (excess - cut));
                lastKept = !tail.empty() ? tail.back().FPoint.x()
                           : from > first ? (*list)[from - 1].FPoint.x()
                                          : -1;
            } else {
                const auto kept = [lastKept](const TEasySpecialWordItem &w) {
                    return w.FPoint.x() <= lastKept;
                };
                tail.erase(std::partition_point(tail.begin(), tail.end(), kept), tail.end());
                const auto &d = list->Data();
                from = int(std::partition_point(d.begin() + first, d.begin() + from, kept) -
                           d.begin());
            }
        }
        list->ReplaceRange(from, r.e - from, tail);
    }
    SpecDeleted = true;
    return true;
}

// ---------------------------------------------------------------------------
// Batched brackets and special words

TCustomEasyEditSource::MarkBatchScope::MarkBatchScope(TCustomEasyEditSource *S, bool On)
    : FS(S), FOn(On)
{
    if (FOn)
        ++FS->FMarkBatch.Depth;
}

TCustomEasyEditSource::MarkBatchScope::~MarkBatchScope()
{
    if (FOn && --FS->FMarkBatch.Depth == 0)
        FS->FlushMarkBatch();
}

void TCustomEasyEditSource::FlushMarkBatch()
{
    TMarkBatch &b = FMarkBatch;
    if (!b.BracketLines.empty() && FCurlyBrackets) {
        TEasyBracketsList *lists[4] = {FCurlyBrackets.get(), FRoundBrackets.get(),
                                       FSquareBrackets.get(), FAngleBrackets.get()};
        for (int k = 0; k < 4; ++k)
            lists[k]->ReplaceLines(b.BracketLines, b.Brackets[k]);
    }
    if (!b.WordLines.empty() && FSpecialWords) {
        // Like one word at a time: new words stop joining once the list is full.
        std::vector<int> lines = b.WordLines;
        FSpecialWords->ReplaceLines(lines, {});
        const int room = std::max(0, MaxSpecialOccurrences - FSpecialWords->Count());
        if (int(b.Words.size()) > room)
            b.Words.resize(size_t(room));
        FSpecialWords->ReplaceLines(lines, b.Words);
        FSpecialCollapseWords->ReplaceLines(lines, b.CollapseWords);
    }
    b = TMarkBatch{};
}

} // namespace editor
