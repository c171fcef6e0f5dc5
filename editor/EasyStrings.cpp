/*
 * Stores a document's lines as small records in a gap buffer, while the text sits in shared loaded
 * buffers, lazily decoded buffers, blocks owned by single lines, or long lines that decode
 * themselves piece by piece. Loading splits the file into records that point into the loaded text,
 * and an edit gives the edited line its own block. An edit calls Changing first, then moves
 * whatever is keyed by line number along with the records (token codes, parsed runs, hidden lines,
 * navigation marks), widens the changed range and ends with Changed. Between BeginUpdate and
 * EndUpdate those announcements are held back and merged into one. Token codes are a cache filled
 * through callbacks and trimmed to a budget, and parser contexts are kept as numbers of interned
 * values. SearchLines works on the same lines from outside the class.
 */
#include "editor/EasyStrings.h"
#include "editor/EasyLazyText.h"
#include "editor/EasyLongLine.h"

#include "foundation/myunicode.h"
#include "foundation/procthread.h"
#include "foundation/stringprocs.h"
#include "platform/ConfinedFile.h"
#include "platform/RegularFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#ifdef __linux__
#include <sys/mman.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace editor {

// Index checks for writes the callers should never get wrong: loud while
// developing, harmless in a release build.
#define EASY_CHECK_INDEX(cond)                                                                     \
    do {                                                                                           \
        Q_ASSERT_X((cond), Q_FUNC_INFO, "line index out of range");                                \
        if (!(cond))                                                                               \
            return;                                                                                \
    } while (0)

// Finds the lazy text that holds P and has it decode the Len units there. A pointer that no lazy
// text holds falls through with no effect.
void TEasyStrings::Realize(const char16_t *P, int Len) const
{
    for (const std::shared_ptr<TEasyLazyText> &a : FLazy)
        if (a->Holds(P)) {
            a->Realize(P, Len);
            // The pending flag is worked out over all lazy texts again, because another one may
            // still be unsettled when this one is done.
            if (a->Settled())
                FLazyPending.store(std::any_of(FLazy.begin(), FLazy.end(),
                                               [](const auto &b) { return !b->Settled(); }),
                                   std::memory_order_relaxed);
            return;
        }
}

// Returns the base of the whole line, not the address of From, so callers add the offset
// themselves. This call asks for the units From to From + Len alone; the rest of the line may not
// be decoded.
const char16_t *TEasyStrings::ReadLong(const LineRec &R, int From, int Len) const
{
    TEasyLongLine &l = *R.Extra->Long;
    // Counts the reads that take in a whole line longer than one block, the costly case;
    // WholeLongLineReads reports the count.
    if (From == 0 && Len >= R.Len && R.Len > TEasyLongLine::BlockUnits)
        ++FWholeLongReads;
    l.Realize(From, Len);
    return l.Base();
}

// From and Len are clamped to the line, so a span past the end is cut rather than refused: on a
// line of 10 units, From 8 and Len 5 give the last 2 units.
QStringView TEasyStrings::LineSpan(int Index, int From, int Len) const
{
    if (!Valid(Index))
        return QStringView();
    const LineRec &r = FLines[Index];
    From = std::clamp(From, 0, r.Len);
    Len = std::clamp(Len, 0, r.Len - From);
    if ((r.Bits & FlagExtra) && r.Extra->Long)
        return QStringView(ReadLong(r, From, Len) + From, Len);
    return QStringView(ReadText(r) + From, Len);
}

// Sizes the string for the clamped span, has the overload that takes a reader fill it, and then
// cuts it to the count that overload returns.
QString TEasyStrings::CopySpan(int Index, int From, int Len) const
{
    if (!Valid(Index))
        return QString();
    const int len = FLines[Index].Len;
    From = std::clamp(From, 0, len);
    QString out(std::clamp(Len, 0, len - From), Qt::Uninitialized);
    TEasyPassReader reader;
    out.resize(CopySpan(Index, From, int(out.size()),
                        reinterpret_cast<char16_t *>(out.data()), reader));
    return out;
}

// The view covers the whole line, so that it is indexed by position in the line. On a long line
// just the units from From to From + Len have been asked for, and a caller must stay within them.
QStringView TEasyStrings::LineWindow(int Index, int From, int Len) const
{
    if (!Valid(Index))
        return QStringView();
    const LineRec &r = FLines[Index];
    if ((r.Bits & FlagExtra) && r.Extra->Long) {
        From = std::clamp(From, 0, r.Len);
        return QStringView(ReadLong(r, From, std::clamp(Len, 0, r.Len - From)), r.Len);
    }
    return QStringView(ReadText(r), r.Len);
}

TEasyLongLinePass TEasyStrings::BeginLongPass(int Index) const
{
    TEasyLongLinePass p;
    if (TEasyLongLine *l = LongOf(Index)) {
        l->BeginPass(p);
        // The weak reference ties the pass to this very line object, so that GiveBackBehind can
        // tell when the index has come to name another line.
        p.Line = l->weak_from_this();
    }
    return p;
}

void TEasyStrings::GiveBackBehind(int Index, TEasyLongLinePass &Pass, int From) const
{
    TEasyLongLine *l = LongOf(Index);
    // After an edit or a reload the index may lead to a different long line, or to none. The
    // pass's positions mean nothing there, so nothing is given back.
    if (l && Pass.Line.lock().get() == l)
        l->GiveBack(Pass, From);
}

qint64 TEasyStrings::WholeLongLineReads() const
{
    return FWholeLongReads;
}

qint64 TEasyStrings::LongLineDecodedUnits(int Index) const
{
    const TEasyLongLine *l = LongOf(Index);
    return l ? l->DecodedUnits() : 0;
}

qint64 TEasyStrings::LongLineResidentPeak(int Index) const
{
    const TEasyLongLine *l = LongOf(Index);
    return l ? l->ResidentPeakUnits() : 0;
}

// Adds to Counts without clearing it, so the caller sets the start values. For a line held as a
// plain span, at most the first eight of Chars are counted.
void TEasyStrings::CountAscii(int Index, QLatin1StringView Chars, qsizetype *Counts, int From,
                              int Len) const
{
    if (const TEasyLongLine *l = LongOf(Index)) {
        l->CountAscii(Chars, Counts, From, Len);
        return;
    }
    // A negative Len stands for the rest of the line: the full length is passed and LineSpan cuts
    // it to what follows From.
    const QStringView s = LineSpan(Index, From, Len < 0 ? LineLength(Index) : Len);
    for (const QChar c : s)
        if (c.unicode() < 0x80)
            for (qsizetype k = 0; k < Chars.size() && k < 8; ++k)
                Counts[k] += c == Chars[k];
}

size_t TEasyStrings::LineHeldBytes(int Index) const
{
    if (!Valid(Index))
        return 0;
    const LineRec &r = FLines[Index];
    size_t bytes = 0;
    if (const TEasyLongLine *l = LongOf(Index))
        bytes += l->HeldBytes();
    else if (r.Bits & FlagOwnsText)
        bytes += size_t(r.Len) * sizeof(char16_t);
    else
        bytes += size_t(r.Len) * sizeof(char16_t); // its share of the text it was read into
    if (auto it = FCodes.find(Index); it != FCodes.end())
        bytes += it->second.Bytes();
    return bytes;
}

bool TEasyStrings::HasUndecodedText() const
{
    return std::any_of(FLazy.begin(), FLazy.end(), [](const auto &a) { return !a->Complete(); });
}

void TEasyStrings::DropLazyText()
{
    FLazy.clear();
    FLazyPending.store(false, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// TEasyVisibleLinesList

int TEasyVisibleLinesList::FindNear(int Item, bool UseIndex, bool Exact) const
{
    FUseIndex = UseIndex;
    const std::vector<int> &d = Data();
    int lo = 0, hi = int(d.size()) - 1, ans = -1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int key = UseIndex ? d[size_t(mid)] - mid : d[size_t(mid)];
        if (Exact ? key < Item : key <= Item) {
            ans = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    FUseIndex = false;
    return ans;
}

// Shifts the hidden lines from Line on. When lines are deleted, their own entries must be taken
// out first, as DeleteLines and TakeLines do; otherwise shifted entries would run into them and
// the ascending order would be lost.
void TEasyVisibleLinesList::LineChanged(int Line, int Delta)
{
    std::vector<int> &d = Storage();
    auto it = std::lower_bound(d.begin(), d.end(), Line);
    for (; it != d.end(); ++it)
        *it += Delta;
    InvalidateCache();
}

void TEasyVisibleLinesList::Assign(std::vector<int> Lines)
{
    Storage() = std::move(Lines);
    InvalidateCache();
}

// ---------------------------------------------------------------------------
// TEasyNavigateBackLinesList

TEasyNavigateBackLinesList::TEasyNavigateBackLinesList() = default;

int TEasyNavigateBackLinesList::FindByLine(int Line) const
{
    int idx = -1;
    return FindByKey(Line, idx) ? idx : -1;
}

// A line gets one mark at most: a second one for the same line is ignored and the first keeps its
// place and character.
void TEasyNavigateBackLinesList::AddItem(int Line, int Char)
{
    if (FAddingLocked || FindByLine(Line) >= 0)
        return;
    // Makes room before adding: with 20 marks and a limit of 20, the excess is 20 - 20 + 1 = 1, so
    // one mark goes.
    const int excess = Count() - FAllowedListLength + 1;
    if (excess > 0)
        RemoveItems(excess);
    ++FIDCounter;
    uint32_t idx = 0;
    if (OnBeforeNavItemAdded)
        OnBeforeNavItemAdded(this, idx);
    // The hook can set a number of its own. It then becomes the counter too, so later marks are
    // numbered on from it.
    if (idx != 0)
        FIDCounter = idx;
    FCurPos = Add(TEasyNavigateBackLine{Char, Line, FIDCounter});
}

void TEasyNavigateBackLinesList::PlaceNavigateBackMark(int Line, int Char, QPoint OldPos,
                                                       bool Forced)
{
    if (!Forced && std::abs(OldPos.y() - Line) <= 10)
        return;
    AddItem(Line, Char);
}

// Returns positions in the list, not marks, in ascending order of IDx. The list itself is searched
// by line, so the order of adding has to be worked out here.
std::vector<int> TEasyNavigateBackLinesList::QuickSortByIdx() const
{
    std::vector<int> order(static_cast<size_t>(Count()));
    for (int i = 0; i < Count(); ++i)
        order[size_t(i)] = i;
    std::sort(order.begin(), order.end(),
              [this](int a, int b) { return Items(a).IDx < Items(b).IDx; });
    return order;
}

// Drops the marks with the lowest numbers, and keeps FCurPos on the mark it pointed at where that
// mark survives.
void TEasyNavigateBackLinesList::RemoveItems(int CountToRemove)
{
    if (Count() == 0 || CountToRemove <= 0)
        return;
    std::vector<int> order = QuickSortByIdx();
    order.resize(size_t(std::min(CountToRemove, Count())));
    // The chosen positions are deleted from the highest down, so that a deletion does not shift
    // the positions still to be deleted.
    std::sort(order.begin(), order.end(), std::greater<int>());
    for (int i : order) {
        Delete(i);
        if (i < FCurPos)
            --FCurPos;
    }
    FCurPos = std::clamp(FCurPos, 0, std::max(Count() - 1, 0));
}

void TEasyNavigateBackLinesList::SetAllowedLength(int I)
{
    FAllowedListLength = I;
    // A negative limit counts as zero here, which empties the list; 12 marks and a limit of 5 lose
    // 7.
    if (Count() > I)
        RemoveItems(Count() - std::max(I, 0));
}

// Steps through the marks in order of IDx, not of line, and wraps round at both ends; MoveUp goes
// to the lower number. If positions 0, 1 and 2 have the numbers 5, 3 and 9, the order is 1, 0, 2:
// from position 0, MoveUp leads to position 1 and the other way to position 2. An empty list gives
// -1 for both results.
void TEasyNavigateBackLinesList::NavigateBack(bool MoveUp, int &pLine, int &pChar)
{
    if (Count() == 0) {
        pLine = pChar = -1;
        return;
    }
    const std::vector<int> order = QuickSortByIdx();
    const int n = int(order.size());
    int p = n - 1;
    for (int k = 0; k < n; ++k)
        if (order[size_t(k)] == FCurPos)
            p = k;
    p += MoveUp ? -1 : 1;
    if (p < 0)
        p = n - 1;
    else if (p >= n)
        p = 0;
    FCurPos = order[size_t(p)];
    pLine = Items(FCurPos).Line;
    pChar = Items(FCurPos).Char;
}

void TEasyNavigateBackLinesList::RemoveNavigateBackMark(int Line)
{
    const int i = FindByLine(Line);
    if (i < 0)
        return;
    Delete(i);
    if (i < FCurPos)
        --FCurPos;
    FCurPos = std::clamp(FCurPos, 0, std::max(Count() - 1, 0));
}

// Keeps marks on their lines as lines are inserted or removed at Line. A mark on a removed line
// moves to the line before the gap, so the place is not lost altogether.
void TEasyNavigateBackLinesList::LineChanged(int Line, int Delta)
{
    if (Delta == 0 || Empty())
        return;
    std::vector<TEasyNavigateBackLine> &d = Storage();
    bool moved = false;
    for (TEasyNavigateBackLine &m : d) {
        if (m.Line < Line)
            continue;
        moved = true;
        if (Delta > 0 || m.Line >= Line - Delta)
            m.Line += Delta;
        else
            m.Line = std::max(Line - 1, 0); // its line was deleted
        if (m.Line < 0)
            m.Line = 0;
    }
    InvalidateCache();
    if (!moved)
        return;
    // Marks that now share a line: the moved one goes.
    for (int i = Count() - 1; i > 0; --i) {
        // Comparing neighbours is enough because the marks are in line order and shifting does not
        // change that order. Walking from the end leaves the positions still to be compared
        // untouched by Delete.
        if (d[size_t(i)].Line == d[size_t(i) - 1].Line) {
            Delete(i);
            if (i < FCurPos)
                --FCurPos;
        }
    }
    FCurPos = std::clamp(FCurPos, 0, std::max(Count() - 1, 0));
}

// ---------------------------------------------------------------------------
// TEasyStrings::LineArray

TEasyStrings::LineArray::~LineArray()
{
    // Frees the buffer alone. Text blocks and extras belonging to records must have been released
    // through FreeRec before, as the destructors of TEasyStrings and TEasyLineBlock do.
    std::free(FBuf);
}

// Brings the gap to Pos by sliding the records between the old and the new place across it. With
// the gap at 5 and 3 long, moving it to 2 slides the records in slots 2 to 4 into slots 5 to 7.
// The two ranges can overlap, hence memmove. Records are moved as plain bytes, so a LineRec must
// not hold a pointer to itself or a member with a constructor of consequence.
void TEasyStrings::LineArray::MoveGap(int Pos)
{
    if (Pos == FGapStart)
        return;
    if (Pos < FGapStart)
        std::memmove(static_cast<void *>(FBuf + Pos + FGapLen), FBuf + Pos,
                     size_t(FGapStart - Pos) * sizeof(LineRec));
    else
        std::memmove(static_cast<void *>(FBuf + FGapStart), FBuf + FGapStart + FGapLen,
                     size_t(Pos - FGapStart) * sizeof(LineRec));
    FGapStart = Pos;
}

// Sets the capacity exactly, but not below the number of records. Pointers and references to
// records are invalid afterwards.
void TEasyStrings::LineArray::Reshape(int Cap)
{
    const int count = Count();
    Cap = std::max(Cap, count);
    if (Cap == FCap)
        return;
    if (Cap == 0) {
        Release();
        return;
    }
    // Shrinking cuts the buffer at its end, so the gap has to be there before the size changes.
    MoveGap(count); // all records at the front
    auto *nb = static_cast<LineRec *>(std::realloc(FBuf, size_t(Cap) * sizeof(LineRec)));
    // When realloc fails the old buffer is still whole and the fields still describe it, so the
    // array stays usable after the throw.
    if (!nb)
        throw std::bad_alloc();
    FBuf = nb;
    FCap = Cap;
    FGapStart = count;
    FGapLen = Cap - count;
}

// Opens N fresh records at Pos. The Reshape here leaves no spare room; TEasyStrings calls GrowFor
// beforehand when lines are inserted, so that repeated inserts do not reallocate one by one.
void TEasyStrings::LineArray::InsertGap(int Pos, int N)
{
    if (FGapLen < N)
        Reshape(Count() + N);
    MoveGap(Pos);
    for (int k = 0; k < N; ++k)
        new (&FBuf[Pos + k]) LineRec();
    FGapStart += N;
    FGapLen -= N;
}

// With the gap at Pos, the records to remove lie right behind it, and a longer gap swallows them.
// What they own is not freed: the caller has done that or has taken the records over.
void TEasyStrings::LineArray::Erase(int Pos, int N)
{
    MoveGap(Pos);
    FGapLen += N;
}

// Moves N records into Out and with them the ownership of their text. The smaller side is copied:
// out of 100 records, taking 30 copies those 30, while taking 60 copies the 40 that stay and hands
// the big buffer to Out.
void TEasyStrings::LineArray::MoveOut(int Pos, int N, LineArray &Out)
{
    const int count = Count();
    if (2 * N < count) {
        Out.Reshape(N);
        for (int k = 0; k < N; ++k)
            Out.FBuf[k] = (*this)[Pos + k];
        Out.FGapStart = N;
        Out.FGapLen = Out.FCap - N;
        Erase(Pos, N);
        return;
    }
    // The survivors go to a new, small buffer; the taken records move to the front of
    // this one, which Out keeps.
    MoveGap(count);
    const int rest = count - N;
    LineRec *small = nullptr;
    if (rest > 0) {
        small = static_cast<LineRec *>(std::malloc(size_t(rest) * sizeof(LineRec)));
        if (!small)
            throw std::bad_alloc();
        std::memcpy(static_cast<void *>(small), FBuf, size_t(Pos) * sizeof(LineRec));
        std::memcpy(static_cast<void *>(small + Pos), FBuf + Pos + N,
                    size_t(rest - Pos) * sizeof(LineRec));
    }
    // Runs after the survivors have been copied out, as it overwrites the front of the buffer they
    // were in.
    std::memmove(static_cast<void *>(FBuf), FBuf + Pos, size_t(N) * sizeof(LineRec));
    Out.Release();
    Out.FBuf = FBuf;
    Out.FCap = FCap;
    Out.FGapStart = N;
    Out.FGapLen = FCap - N;
    FBuf = small;
    FCap = rest;
    FGapStart = rest;
    FGapLen = 0;
}

// Moves the records of In to Pos and leaves In empty, so a record has one owner at a time. As in
// MoveOut, the smaller side is the one copied.
void TEasyStrings::LineArray::MoveIn(int Pos, LineArray &In)
{
    const int n = In.Count(), count = Count();
    if (n == 0)
        return;
    if (n < count) {
        InsertGap(Pos, n);
        for (int k = 0; k < n; ++k)
            (*this)[Pos + k] = In[k];
        In.FGapStart = 0;
        In.FGapLen = In.FCap;
        In.Release();
        return;
    }
    // The incoming buffer is the larger one: it becomes this array's buffer.
    In.MoveGap(n);
    In.Reshape(n + count);
    LineRec *b = In.FBuf;
    // The incoming records slide to their final place first, because the copies below fill the
    // slots around them. With 5 incoming, 4 present and Pos 2, the incoming go to slots 2 to 6,
    // the old 0 and 1 to slots 0 and 1, and the old 2 and 3 to slots 7 and 8.
    std::memmove(static_cast<void *>(b + Pos), b, size_t(n) * sizeof(LineRec));
    for (int k = 0; k < Pos; ++k)
        b[k] = (*this)[k];
    for (int k = Pos; k < count; ++k)
        b[n + k] = (*this)[k];
    std::free(FBuf);
    FBuf = b;
    FCap = In.FCap;
    FGapStart = n + count;
    FGapLen = FCap - FGapStart;
    // The buffer now belongs to this array; In must forget it or its destructor would free it a
    // second time.
    In.FBuf = nullptr;
    In.FCap = In.FGapStart = In.FGapLen = 0;
}

// Growing by half, and by at least 16, keeps a long run of appends cheap: 10 records grow to 26,
// 100 to 150. The reference returned is good until the records next move, so it must not be kept
// across another append.
TEasyStrings::LineRec &TEasyStrings::LineArray::AppendRec()
{
    const int count = Count();
    if (FGapLen == 0)
        Reshape(count + std::max(count / 2, 16));
    MoveGap(count);
    LineRec *r = new (&FBuf[count]) LineRec();
    ++FGapStart;
    --FGapLen;
    return *r;
}

void TEasyStrings::LineArray::Release()
{
    std::free(FBuf);
    FBuf = nullptr;
    FCap = FGapStart = FGapLen = 0;
}

// ---------------------------------------------------------------------------
// TEasyStrings

quint64 TEasyStrings::NextFoldStamp()
{
    // The main thread alone edits lines.
    static quint64 last = 0;
    // One counter serves all stores, so a stamp handed to one store is not handed to another.
    return ++last;
}

TEasyStrings::TEasyStrings()
{
    // Passes the list's hook on with the store as the sender. OnNavMarkAdded is looked at when a
    // mark is added, so it may be set at a later time.
    FNavigateBackLines.OnBeforeNavItemAdded = [this](void *, uint32_t &Idx) {
        if (OnNavMarkAdded)
            OnNavMarkAdded(this, Idx);
    };
}

TEasyStrings::~TEasyStrings()
{
    for (int i = 0; i < Count(); ++i)
        FreeRec(FLines[i]);
}

// Packs the four states into the low bits of a record: parsed 1, hidden 2, expanded 4, collapsed
// 8, the values the Bit constants below name too. Parsed and expanded together give 5. The three
// places have to be changed together.
uint8_t TEasyStrings::ToBits(TEasyItemStates S)
{
    return uint8_t((S & istParsed ? 1 : 0) | (S & istHidden ? 2 : 0) | (S & istExpanded ? 4 : 0) |
                   (S & istCollapsed ? 8 : 0));
}

// Looks at the low four bits alone, so GetItemState can pass a record's whole Bits with the
// ownership and other flags in it.
TEasyItemStates TEasyStrings::FromBits(uint8_t B)
{
    return TEasyItemStates((B & 1 ? istParsed : 0) | (B & 2 ? istHidden : 0) |
                           (B & 4 ? istExpanded : 0) | (B & 8 ? istCollapsed : 0));
}

namespace {
constexpr uint8_t BitParsed = 1, BitHidden = 2, BitExpanded = 4, BitCollapsed = 8;
} // namespace

// The text is freed before the extra: a record with an extra keeps its text pointer there, and
// deleting the extra first would lose it.
void TEasyStrings::FreeRec(LineRec &R)
{
    if (R.Bits & FlagOwnsText)
        std::free(const_cast<char16_t *>(TextOf(R)));
    if (R.Bits & FlagExtra)
        delete R.Extra;
    // Leaves a fresh record, so no flag goes on claiming memory that has been freed.
    R = LineRec();
}

// Gives the record its own copy of S. The old block is freed before S is read, so S must not be a
// view of the text this record owns.
void TEasyStrings::SetRecText(LineRec &R, QStringView S)
{
    if (R.Bits & FlagExtra)
        R.Extra->Long.reset();
    if (R.Bits & FlagOwnsText)
        std::free(const_cast<char16_t *>(TextOf(R)));
    // The record is made a proper empty line before the allocation; if that throws, nothing is
    // left pointing at the freed block.
    R.Bits &= uint8_t(~FlagOwnsText);
    SetTextOf(R, nullptr);
    R.Len = 0;
    if (S.isEmpty())
        return;
    auto *p = static_cast<char16_t *>(std::malloc(size_t(S.size()) * sizeof(char16_t)));
    if (!p)
        throw std::bad_alloc();
    std::memcpy(p, S.utf16(), size_t(S.size()) * sizeof(char16_t));
    SetTextOf(R, p);
    R.Len = int32_t(S.size());
    R.Bits |= FlagOwnsText;
}

// The record borrows P without owning it. The buffer P lies in must be held by FArenas or FLazy
// for as long as the record points there.
void TEasyStrings::SetRecTextShared(LineRec &R, const char16_t *P, int Len)
{
    if (R.Bits & FlagExtra)
        R.Extra->Long.reset();
    if (R.Bits & FlagOwnsText)
        std::free(const_cast<char16_t *>(TextOf(R)));
    R.Bits &= uint8_t(~FlagOwnsText);
    SetTextOf(R, Len > 0 ? P : nullptr);
    R.Len = Len;
}

TEasyStringExtra &TEasyStrings::ExtraOf(int Index)
{
    LineRec &r = FLines[Index];
    if (!(r.Bits & FlagExtra)) {
        auto *e = new TEasyStringExtra;
        // A record that has an extra keeps its text pointer in the extra, so the pointer is
        // carried over before r.Extra and the flag are set.
        e->Text = r.Text;
        e->Context = r.Context;
        r.Extra = e;
        r.Bits |= FlagExtra;
    }
    return *r.Extra;
}

const TEasyStringExtra *TEasyStrings::ExtraOrNull(int Index) const
{
    if (!Valid(Index))
        return nullptr;
    const LineRec &r = FLines[Index];
    return r.Bits & FlagExtra ? r.Extra : nullptr;
}

// The filter works in both directions: its last argument is true for text on the way into the
// store, as here and in SetLoadedRec, and false for text handed out by Get and Borrow.
QString TEasyStrings::StoredText(const QString &S)
{
    if (!OnGet)
        return S;
    QString s = S;
    OnGet(this, s, true);
    return s;
}

void TEasyStrings::Changed()
{
    if (FUpdateCount == 0 && OnChange)
        OnChange(this);
}

// Must come before the first modification: handlers of OnChanging then still see the old text. The
// raised change count also makes the tab memo stale.
void TEasyStrings::Changing()
{
    ++FChanges;
    // Whatever changes the text other than ReplaceText (which restores the record
    // and adds itself) leaves the record unknown.
    FEditRecordLine = -2;
    if (FUpdateCount == 0 && OnChanging)
        OnChanging(this);
}

void TEasyStrings::SetUpdateState(bool Updating)
{
    if (Updating) {
        // The range starts afresh with the outermost update, so what EndUpdate finds in it stems
        // from that update alone.
        ResetChangedRange();
        FVisibleChanged = false;
        return;
    }
    // An update that changed nothing says nothing: the edit source takes an unexplained
    // announcement for a newly assigned text and would reset the caret and the undo.
    if (FFirstChangedLine >= 0 || FVisibleChanged)
        Changed();
    VisibleChangeDone();
}

void TEasyStrings::VisibleChangeDone()
{
    // Within an update the flag lasts until the update's one announcement, which has
    // to tell a change of shown lines from a change of text.
    if (FUpdateCount == 0)
        FVisibleChanged = false;
}

void TEasyStrings::BeginUpdate()
{
    // Nested calls only count; the range and flag are reset by the outermost one.
    if (FUpdateCount == 0)
        SetUpdateState(true);
    ++FUpdateCount;
}

void TEasyStrings::EndUpdate()
{
    if (FUpdateCount <= 0)
        return;
    // The count has to reach zero before SetUpdateState runs, since Changed stays silent while it
    // is above zero.
    --FUpdateCount;
    if (FUpdateCount == 0)
        SetUpdateState(false);
}

namespace {

// A negative First stands for an empty range. Widening an empty range by 5 to 5 gives 5 to 5, and
// then by 2 to 3 gives 2 to 5; gaps between the parts are covered too.
void widen(int &First, int &Last, int From, int To)
{
    First = First < 0 ? From : std::min(First, From);
    Last = std::max(Last, To);
}

} // namespace

void TEasyStrings::WidenRange(int First, int Last)
{
    widen(FFirstChangedLine, FLastChangedLine, First, Last);
    widen(FFirstTextLine, FLastTextLine, First, Last);
}

// Two ranges are kept apart. The lines behind Index have new numbers, so the changed range runs to
// INT_MAX, while the text range covers just the lines whose text is new. One line inserted at 10
// gives 10 to INT_MAX and 10 to 10.
void TEasyStrings::WidenMoved(int Index, int TextLast)
{
    widen(FFirstChangedLine, FLastChangedLine, Index, INT_MAX);
    widen(FFirstTextLine, FLastTextLine, Index, std::max(Index, TextLast));
}

// Called once the records have moved but before WidenMoved: that one adds numbers that already
// count the move, and they must not be shifted a second time.
void TEasyStrings::AnnounceMove(int Index, int Delta)
{
    // The text range is what a highlighter or a view reads again: lines changed before
    // the move must still be found where they went.
    EasyMoveLineRange(FFirstTextLine, FLastTextLine, Index, Delta);
    if (OnLinesMoved)
        OnLinesMoved(Index, Delta);
}

// Grows with spare room so that inserting line after line seldom reallocates. From a capacity of
// 1000, a need of 1001 adds a quarter and gives 1250. A need of 8000 is far beyond that, so the
// capacity goes straight to 8000 + 1000 = 9000.
void TEasyStrings::GrowFor(int Extra)
{
    const int need = Count() + Extra;
    int cap = Capacity();
    if (need <= cap)
        return;
    while (cap < need) {
        const int delta = cap > 64 ? cap / 4 : (cap > 8 ? 16 : 4);
        cap = std::max(cap + delta, cap < need - (need >> 3) ? need + (need >> 3) : 0);
    }
    FLines.Reshape(cap);
}

void TEasyStrings::SetCapacity(int Value)
{
    FLines.Reshape(std::max(Value, Count()));
    RebuildInvisible();
}

// Derives the list of hidden lines from the flags in the records, which are the lasting source.
// Walking in line order makes the list ascending, as its binary searches require; with FHideLines
// off it is empty.
void TEasyStrings::RebuildInvisible()
{
    std::vector<int> hidden;
    if (FHideLines)
        for (int i = 0; i < Count(); ++i)
            if (FLines[i].Bits & FlagHidden)
                hidden.push_back(i);
    FInVisibleLines.Assign(std::move(hidden));
}

// Sums the text lengths for the first Blocks blocks of kOffsetBlock lines. FBlocksValid counts the
// leading blocks whose sums still hold, so work starts there. The sums leave line breaks out;
// callers add 2 for a line.
void TEasyStrings::EnsureBlocks(int Blocks) const
{
    const int count = Count();
    const int all = (count + kOffsetBlock - 1) / kOffsetBlock;
    Blocks = std::min(Blocks, all);
    if (FBlockChars.size() != size_t(all))
        FBlockChars.resize(size_t(all));
    for (int b = FBlocksValid; b < Blocks; ++b) {
        qint64 n = 0;
        for (int i = b * kOffsetBlock, e = std::min(count, i + kOffsetBlock); i < e; ++i)
            n += FLines[i].Len;
        FBlockChars[size_t(b)] = n;
    }
    FBlocksValid = std::max(FBlocksValid, Blocks);
}

qint64 TEasyStrings::CharCount() const
{
    if (!FCharsValid) {
        const int all = (Count() + kOffsetBlock - 1) / kOffsetBlock;
        EnsureBlocks(all);
        // Starts from zero because inserting and deleting lines adjust FChars even while it is not
        // valid.
        FChars = 0;
        for (int b = 0; b < all; ++b)
            FChars += FBlockChars[size_t(b)];
        FCharsValid = true;
    }
    return FChars;
}

// The offset of a line's first unit in a text where a line break counts as two units, as with CR
// LF. Lines of 3, 0 and 5 units start at 0, 5 and 7. Index may equal Count(), which gives the
// length of the whole text, 14 here.
qint64 TEasyStrings::LineOffset(int Index) const
{
    Index = std::clamp(Index, 0, Count());
    const int block = Index / kOffsetBlock;
    EnsureBlocks(block);
    qint64 offset = 2 * qint64(block) * kOffsetBlock;
    for (int b = 0; b < block; ++b)
        offset += FBlockChars[size_t(b)];
    for (int i = block * kOffsetBlock; i < Index; ++i)
        offset += FLines[i].Len + 2;
    return offset;
}

int TEasyStrings::LineAtOffset(qint64 Offset, qint64 &LineStart) const
{
    const int count = Count();
    qint64 start = 0;
    int line = 0;
    if (Offset > 0) {
        // Whole blocks first, then the lines of the block that holds the offset.
        const int all = (count + kOffsetBlock - 1) / kOffsetBlock;
        for (int b = 0; b < all; ++b) {
            // Asked for block by block, so an offset near the top does not make the store sum up
            // the whole document.
            EnsureBlocks(b + 1);
            const int lines = std::min(count - b * kOffsetBlock, kOffsetBlock);
            const qint64 size = FBlockChars[size_t(b)] + 2 * qint64(lines);
            if (Offset < start + size)
                break;
            start += size;
            line += lines;
        }
        while (line < count) {
            const qint64 size = FLines[line].Len + 2;
            if (Offset < start + size)
                break;
            start += size;
            ++line;
        }
    }
    LineStart = start;
    return line;
}

QString TEasyStrings::Get(int Index) const
{
    if (!Valid(Index))
        return QString();
    const LineRec &r = FLines[Index];
    QString s(reinterpret_cast<const QChar *>(ReadText(r)), r.Len);
    if (OnGet)
        OnGet(const_cast<TEasyStrings *>(this), s, false);
    return s;
}

// Returns a string that points at the store's own characters unless the filter rewrites it. It has
// to be used up before the line changes or its text is dropped.
QString TEasyStrings::Borrow(int Index) const
{
    if (!Valid(Index))
        return QString();
    const LineRec &r = FLines[Index];
    QString s = QString::fromRawData(reinterpret_cast<const QChar *>(ReadText(r)), r.Len);
    // OnGetOnlyWith names the one character the filter cares about. If that is the tab and the
    // line has none, the filter would have nothing to do, and the call is saved.
    if (OnGet && !(OnGetOnlyWith == u'\t' && !LineHasTab(Index)))
        OnGet(const_cast<TEasyStrings *>(this), s, false);
    return s;
}

// Returns the text as stored, without passing it through the filter as Get does.
QString TEasyStrings::GetStr(int Index) const
{
    if (!Valid(Index))
        return QString();
    const LineRec &r = FLines[Index];
    return QString(reinterpret_cast<const QChar *>(ReadText(r)), r.Len);
}

void TEasyStrings::Put(int Index, const QString &S)
{
    if (!Valid(Index))
        return;
    Changing();
    const int oldLen = FLines[Index].Len;
    SetRecText(FLines[Index], StoredText(S));
    // Announced with the difference in length, new minus old, so that sums over lengths can be
    // brought up to date: from 12 to 5 units passes -7.
    LengthChanged(Index, FLines[Index].Len - oldLen);
    if (std::max(oldLen, FLines[Index].Len) >= CodeWindowLineLength)
        EraseCodes(Index); // windows of text that is gone
    // Parse marks describe the text that has just been replaced, and a pending edit has a meaning
    // only relative to those marks, so both go.
    if (TEasyStringExtra *e = const_cast<TEasyStringExtra *>(ExtraOrNull(Index))) {
        e->ParseMarks.reset();
        e->PendingEdit = TEasyLineEdit();
    }
    WidenRange(Index, Index);
    Changed();
}

bool TEasyStrings::LineHasTab(int Index) const
{
    if (!Valid(Index))
        return false;
    if (const TEasyLongLine *l = LongOf(Index))
        return l->HasTab();
    // The memo holds the answer for one line and stands until the change count moves on.
    // ReplaceText carries it forward while typing adds no tab, so a line being typed in is not
    // scanned again at each key.
    if (FTabMemo.Line != Index || FTabMemo.Changes != FChanges)
        FTabMemo = TabMemo{Index, FChanges, LineView(Index).contains(u'\t')};
    return FTabMemo.HasTab;
}

// Replaces DelLen units at Pos by Ins, in place where the line's storage allows. Pos and DelLen
// are clamped to the line, and an edit that neither deletes nor inserts is not announced. Ins must
// not be a view of this line's text, since that block may be moved or shifted before Ins is read.
void TEasyStrings::ReplaceText(int Index, int Pos, int DelLen, QStringView Ins)
{
    if (!Valid(Index))
        return;
    LineRec &r = FLines[Index];
    const int oldLen = r.Len;
    Pos = std::clamp(Pos, 0, oldLen);
    DelLen = std::clamp(DelLen, 0, oldLen - Pos);
    const int insLen = int(Ins.size());
    if (DelLen == 0 && insLen == 0)
        return;
    // Saved now because Changing marks the record as unknown; it is put back below once the edit
    // has been added to it.
    const int recordLine = FEditRecordLine;
    const TEasyLineEdit record = FEditRecord;
    // If the line is known to hold no tab and Ins brings none, the result has none either, as
    // deleting cannot add one.
    const bool tabFree = FTabMemo.Line == Index && FTabMemo.Changes == FChanges &&
                         !FTabMemo.HasTab && !Ins.contains(u'\t');
    Changing();
    if (tabFree)
        FTabMemo.Changes = FChanges;
    const int newLen = oldLen - DelLen + insLen;
    const int tail = oldLen - Pos - DelLen;
    if (newLen == 0) {
        SetRecText(r, QStringView());
    } else if ((r.Bits & FlagExtra) && r.Extra->Long) {
        // Kept as its bytes and what was typed: nothing of the line is copied.
        TEasyLongLine &l = *r.Extra->Long;
        l.Replace(Pos, DelLen, Ins);
        r.Extra->Text = l.Base();
        r.Len = newLen;
    } else if (r.Bits & FlagOwnsText) {
        auto *p = const_cast<char16_t *>(TextOf(r));
        if (newLen > oldLen) {
            p = static_cast<char16_t *>(std::realloc(p, size_t(newLen) * sizeof(char16_t)));
            if (!p)
                throw std::bad_alloc();
        }
        // The tail moves before Ins is written, as Ins may cover its old place. In "abcdef" with
        // Pos 2, DelLen 1 and Ins "XY", the tail "def" goes from 3 to 4 and then "XY" to 2, which
        // makes "abXYdef". When the line shrinks, the tail has to move down before the block is
        // cut.
        std::memmove(p + Pos + insLen, p + Pos + DelLen, size_t(tail) * sizeof(char16_t));
        if (insLen)
            std::memcpy(p + Pos, Ins.utf16(), size_t(insLen) * sizeof(char16_t));
        if (newLen < oldLen) {
            // Shrinking keeps the block unless most of it would be idle.
            if (newLen < oldLen / 2)
                if (auto *q =
                        static_cast<char16_t *>(std::realloc(p, size_t(newLen) * sizeof(char16_t))))
                    p = q;
        }
        SetTextOf(r, p);
        r.Len = newLen;
    } else {
        // Text in the shared load buffer gets its own block, once.
        auto *p = static_cast<char16_t *>(std::malloc(size_t(newLen) * sizeof(char16_t)));
        if (!p)
            throw std::bad_alloc();
        const char16_t *old = ReadText(r);
        if (Pos)
            std::memcpy(p, old, size_t(Pos) * sizeof(char16_t));
        if (insLen)
            std::memcpy(p + Pos, Ins.utf16(), size_t(insLen) * sizeof(char16_t));
        if (tail)
            std::memcpy(p + Pos + insLen, old + Pos + DelLen, size_t(tail) * sizeof(char16_t));
        SetTextOf(r, p);
        r.Len = newLen;
        r.Bits |= FlagOwnsText;
    }
    LengthChanged(Index, newLen - oldLen);
    // Codes are kept as one string for short lines and in windows for long ones. A line that
    // crosses the limit loses its codes, since they are of the wrong kind; one that stays long
    // loses the windows reaching past Pos.
    if ((oldLen >= CodeWindowLineLength) != (newLen >= CodeWindowLineLength))
        EraseCodes(Index);
    else if (newLen >= CodeWindowLineLength)
        DropCodeWindows(Index, Pos); // made again from the parse when read
    // The codes are edited just as the text was, so that those behind the edit stay beside their
    // characters; new characters have EasyNoCode until the next parse. Codes whose count does not
    // match the old text are left alone.
    if (auto it = FCodes.find(Index); it != FCodes.end() && it->second.Codes.size() == oldLen) {
        QString &d = it->second.Codes;
        if (DelLen)
            d.remove(Pos, DelLen);
        if (insLen)
            d.insert(Pos, QString(insLen, QChar(EasyNoCode)));
        FCodeChars = FCodeChars + size_t(newLen) - size_t(oldLen);
    }
    if (TEasyStringExtra *e = const_cast<TEasyStringExtra *>(ExtraOrNull(Index))) {
        if (e->ParseMarks)
            MergeLineEdit(e->PendingEdit, Pos, DelLen, insLen);
    }
    // The value -1 is a record still empty, which takes the edit of whichever line comes first;
    // after that, edits of the same line are merged in. An edit of another line leaves the record
    // at the -2 that Changing has set, meaning unknown.
    if (recordLine == -1 || recordLine == Index) {
        FEditRecordLine = Index;
        FEditRecord = record;
        MergeLineEdit(FEditRecord, Pos, DelLen, insLen);
    }
    WidenRange(Index, Index);
    Changed();
}

void MergeLineEdit(TEasyLineEdit &E, int Pos, int DelLen, int InsLen)
{
    // OldEnd stays in the coordinates of the text before the first merged edit.
    const int end = Pos + DelLen; // in the text before this edit
    if (!E.Valid) {
        E = TEasyLineEdit{true, Pos, end, InsLen - DelLen};
        return;
    }
    int oldEnd;
    // Say the first edit replaced 2 to 5 by one unit: Start 2, OldEnd 5, Delta -2, so its new end
    // is 3. Deleting the unit at 6 then has its end at 7, past 3, which was 7 + 2 = 9 in the old
    // text: the record becomes Start 2, OldEnd 9, Delta -3. An end within the first edit's new
    // text leaves OldEnd as it was.
    const int prevNewEnd = E.OldEnd + E.Delta;
    if (end >= prevNewEnd)
        oldEnd = end - E.Delta;
    else if (end <= E.Start)
        oldEnd = end;
    else
        oldEnd = E.OldEnd;
    E.Start = std::min(E.Start, Pos);
    E.OldEnd = std::max(E.OldEnd, oldEnd);
    E.Delta += InsLen - DelLen;
}

// New marks describe the text as it is now, so the pending edit starts empty. Clearing the marks
// of a line without an extra returns early instead of allocating one.
void TEasyStrings::SetParseMarks(int Index, std::shared_ptr<TEasyLineParseMarks> Marks)
{
    if (!Valid(Index) || (!Marks && !ExtraOrNull(Index)))
        return;
    TEasyStringExtra &e = ExtraOf(Index);
    e.ParseMarks = std::move(Marks);
    e.PendingEdit = TEasyLineEdit();
}

// Gives write access to one code per character; missing codes are filled with EasyNoCode and
// surplus ones cut. The pointer is into the cache and must not be kept past the next change of
// codes or text.
QChar *TEasyStrings::MutableData(int Index)
{
    // A windowed line has no codes of the whole line to write.
    if (!Valid(Index) || WindowedCodes(Index))
        return nullptr;
    QString &d = CodesForWriting(Index);
    const int n = FLines[Index].Len;
    if (d.size() != n) {
        FCodeChars = FCodeChars + size_t(n) - size_t(d.size());
        d.resize(n, QChar(EasyNoCode));
    }
    return d.data();
}

int TEasyStrings::Add(const QString &S)
{
    const int n = Count();
    Insert(n, S);
    return n;
}

// Opens N empty records and shifts what is keyed by line number. The caller has called Changing,
// and afterwards fills in the text, adds its length to FChars and widens the range.
void TEasyStrings::InsertRecs(int Index, int N)
{
    GrowFor(N);
    FLines.InsertGap(Index, N);
    MoveParsedRun(Index, N);
    OffsetsFrom(Index);
    ShiftCodes(Index, N);
    // The line after the new ones now starts where they end.
    ClearParsedAt(Index + N);
    AnnounceMove(Index, N);
    if (FHideLines)
        FInVisibleLines.LineChanged(Index, N);
    FNavigateBackLines.LineChanged(Index, N);
}

void TEasyStrings::Insert(int Index, const QString &S)
{
    if (Index < 0 || Index > Count())
        return;
    Changing();
    InsertRecs(Index, 1);
    SetRecText(FLines[Index], StoredText(S));
    FChars += FLines[Index].Len;
    WidenMoved(Index, Index);
    Changed();
}

void TEasyStrings::InsertStrings(int Index, const QStringList &Lines)
{
    if (Index < 0 || Index > Count() || Lines.isEmpty())
        return;
    Changing();
    InsertRecs(Index, int(Lines.size()));
    for (int k = 0; k < Lines.size(); ++k) {
        SetRecText(FLines[Index + k], StoredText(Lines[k]));
        FChars += FLines[Index + k].Len;
    }
    WidenMoved(Index, Index + int(Lines.size()) - 1);
    Changed();
}

void TEasyStrings::Delete(int Index)
{
    DeleteLines(Index, 1);
}

void TEasyStrings::DeleteLines(int Index, int N)
{
    // Deleting at an invalid index or deleting nothing returns before Changing, so it is not
    // announced as a change.
    if (!Valid(Index) || N <= 0)
        return;
    N = std::min(N, Count() - Index);
    Changing();
    for (int k = 0; k < N; ++k) {
        // The length is subtracted first, because FreeRec resets the record and its length with
        // it.
        FChars -= FLines[Index + k].Len;
        FreeRec(FLines[Index + k]);
    }
    OffsetsFrom(Index);
    if (FHideLines) {
        const std::vector<int> &d = FInVisibleLines.Data();
        auto a = std::lower_bound(d.begin(), d.end(), Index);
        auto b = std::lower_bound(d.begin(), d.end(), Index + N);
        // The removed lines' own entries go before the rest is shifted, so that shifted numbers
        // cannot meet leftover ones.
        if (a != b)
            FInVisibleLines.DeleteRange(int(a - d.begin()), int(b - a));
        FInVisibleLines.LineChanged(Index, -N);
    }
    FNavigateBackLines.LineChanged(Index, -N);
    // Codes are erased under the old numbers, and the entries behind them are moved down
    // afterwards by ShiftCodes.
    for (int k = 0; k < N; ++k)
        EraseCodes(Index + k);
    FLines.Erase(Index, N);
    MoveParsedRun(Index, -N);
    ShiftCodes(Index + N, -N);
    // The line now at Index follows another line than before and may start in another context, so
    // it has to be parsed again.
    ClearParsedAt(Index);
    AnnounceMove(Index, -N);
    WidenMoved(Index, Index);
    Changed();
}

// Lines taken out of a store by TakeLines, with what their text points into. Arenas and Lazy share
// the buffers with the store, so the text outlives a Clear or a reload of it. The destructor frees
// the records still held; PutLines moves them out, after which there is nothing left to free.
struct TEasyLineBlock {
    TEasyStrings::LineArray Lines;
    std::vector<QString> Arenas; // the loaded text the lines may point into
    std::vector<std::shared_ptr<TEasyLazyText>> Lazy;
    ~TEasyLineBlock()
    {
        for (int i = 0; i < Lines.Count(); ++i)
            TEasyStrings::FreeRec(Lines[i]);
    }
};

int EasyLineBlockCount(const TEasyLineBlock &Block)
{
    return Block.Lines.Count();
}

qint64 EasyLineBlockChars(const TEasyLineBlock &Block)
{
    qint64 n = 0;
    for (int i = 0; i < Block.Lines.Count(); ++i)
        n += Block.Lines[i].Len;
    return n;
}

// Does the bookkeeping of DeleteLines but moves the records into a block instead of freeing them,
// so neither text nor extras are copied. An invalid index or a count of zero yields an empty
// block, not a null pointer.
std::shared_ptr<TEasyLineBlock> TEasyStrings::TakeLines(int Index, int N)
{
    auto block = std::make_shared<TEasyLineBlock>();
    if (!Valid(Index) || N <= 0)
        return block;
    N = std::min(N, Count() - Index);
    Changing();
    if (FHideLines) {
        const std::vector<int> &d = FInVisibleLines.Data();
        auto a = std::lower_bound(d.begin(), d.end(), Index);
        auto b = std::lower_bound(d.begin(), d.end(), Index + N);
        if (a != b)
            FInVisibleLines.DeleteRange(int(a - d.begin()), int(b - a));
        FInVisibleLines.LineChanged(Index, -N);
    }
    FNavigateBackLines.LineChanged(Index, -N);
    for (int k = 0; k < N; ++k)
        EraseCodes(Index + k);
    FLines.MoveOut(Index, N, block->Lines);
    MoveParsedRun(Index, -N);
    // Counted in the block, as the records are no longer in the store at this point.
    FChars -= EasyLineBlockChars(*block);
    OffsetsFrom(Index);
    ShiftCodes(Index + N, -N);
    AnnounceMove(Index, -N);
    // A line coming back starts after whatever line is before it then.
    block->Lines[0].Bits &= uint8_t(~BitParsed);
    ClearParsedAt(Index);
    // All buffers are shared with the block, since a record does not tell which of them its text
    // lies in.
    block->Arenas = FArenas;
    block->Lazy = FLazy;
    WidenMoved(Index, Index);
    Changed();
    return block;
}

// Puts a block's lines back at Index. It works once for a block: the records move out of it, and a
// second call finds it empty and returns.
void TEasyStrings::PutLines(int Index, const std::shared_ptr<TEasyLineBlock> &Block)
{
    if (!Block || Index < 0 || Index > Count() || Block->Lines.Count() == 0)
        return;
    const int n = Block->Lines.Count();
    Changing();
    // The lines' text may live in loaded text the store has let go of since.
    for (const QString &a : Block->Arenas)
        if (std::none_of(FArenas.begin(), FArenas.end(),
                         [&](const QString &b) { return b.constData() == a.constData(); }))
            FArenas.push_back(a);
    for (const std::shared_ptr<TEasyLazyText> &a : Block->Lazy)
        if (std::find(FLazy.begin(), FLazy.end(), a) == FLazy.end()) {
            FLazy.push_back(a);
            if (!a->Settled())
                FLazyPending.store(true, std::memory_order_relaxed);
        }
    // Codes, hidden lines and navigation marks are shifted by the block's line count, which is
    // read up front because MoveIn empties the block.
    ShiftCodes(Index, n);
    if (FHideLines)
        FInVisibleLines.LineChanged(Index, n);
    FNavigateBackLines.LineChanged(Index, n);
    FChars += EasyLineBlockChars(*Block);
    FLines.MoveIn(Index, Block->Lines);
    MoveParsedRun(Index, n);
    OffsetsFrom(Index);
    Block->Arenas.clear();
    Block->Lazy.clear();
    AnnounceMove(Index, n);
    ClearParsedAt(Index);
    ClearParsedAt(Index + n);
    // The shift above made room in the list of hidden lines but did not add the returning ones.
    // The list is rebuilt only if one of them is hidden.
    if (FHideLines) {
        bool hidden = false;
        for (int k = 0; k < n && !hidden; ++k)
            hidden = FLines[Index + k].Bits & FlagHidden;
        if (hidden)
            RebuildInvisible();
    }
    WidenMoved(Index, Index + n - 1);
    Changed();
}

void TEasyStrings::Clear()
{
    if (Count() == 0)
        return;
    Changing();
    // Announced while Count() still gives the old number of lines.
    if (OnLinesMoved)
        OnLinesMoved(0, -Count());
    for (int i = 0; i < Count(); ++i)
        FreeRec(FLines[i]);
    FLines.Release();
    FParsedRuns.clear();
    AllOffsetsChanged();
    FArenas.clear();
    DropLazyText();
    DropAllCodes();
    // The records hold numbers into this table, so it can be emptied only together with them; 0 is
    // the starting context again.
    FContexts.Clear();
    FInitialContext = 0;
    RebuildInvisible();
    WidenRange(0, INT_MAX);
    Changed();
}

// Swaps the text of two lines and what describes it. The read-only, hidden and fold bits stay with
// the position, as just the ownership bit changes sides.
void TEasyStrings::Exchange(int Index1, int Index2)
{
    if (!Valid(Index1) || !Valid(Index2) || Index1 == Index2)
        return;
    Changing();
    LineRec &a = FLines[Index1];
    LineRec &b = FLines[Index2];
    const char16_t *ta = TextOf(a);
    SetTextOf(a, TextOf(b));
    SetTextOf(b, ta);
    std::swap(a.Len, b.Len);
    OffsetsFrom(std::min(Index1, Index2));
    // The ownership bit has to follow the text pointer; otherwise one record would free a block it
    // merely borrows and the other would leak its own.
    const uint8_t ownA = a.Bits & FlagOwnsText, ownB = b.Bits & FlagOwnsText;
    a.Bits = uint8_t((a.Bits & ~FlagOwnsText) | ownB);
    b.Bits = uint8_t((b.Bits & ~FlagOwnsText) | ownA);
    {
        // Both entries are moved out before either is erased, since erasing destroys them. The
        // plain codes go with the text, whereas windows and the provisional mark are dropped.
        auto ia = FCodes.find(Index1), ib = FCodes.find(Index2);
        CodeEntry ca, cb;
        const bool hasA = ia != FCodes.end(), hasB = ib != FCodes.end();
        if (hasA)
            ca = std::move(ia->second);
        if (hasB)
            cb = std::move(ib->second);
        EraseCodes(Index1);
        EraseCodes(Index2);
        if (hasB)
            CodesForWriting(Index1) = std::move(cb.Codes);
        if (hasA)
            CodesForWriting(Index2) = std::move(ca.Codes);
        // The strings were assigned directly into the entries, past the running totals, so both
        // totals are counted afresh.
        FCodeChars = 0;
        for (const auto &[line, e] : FCodes)
            FCodeChars += e.Chars();
        FProvisional = 0;
        for (const auto &[line, e] : FCodes)
            FProvisional += e.Provisional ? 1 : 0;
    }
    // Each moved line, and the line after it, now starts elsewhere.
    for (int k : {Index1, Index1 + 1, Index2, Index2 + 1})
        ClearParsedAt(k);
    // If one line has an extra the other gets one too, so that the fields can be swapped in pairs.
    if ((a.Bits & FlagExtra) || (b.Bits & FlagExtra)) {
        TEasyStringExtra &ea = ExtraOf(Index1);
        TEasyStringExtra &eb = ExtraOf(Index2);
        std::swap(ea.Object, eb.Object);
        std::swap(ea.Paragraph, eb.Paragraph);
        std::swap(ea.Table, eb.Table);
        std::swap(ea.Long, eb.Long); // a long line's text goes with it
        ea.ParseMarks.reset();
        eb.ParseMarks.reset();
        ea.PendingEdit = eb.PendingEdit = TEasyLineEdit();
    }
    WidenRange(std::min(Index1, Index2), std::max(Index1, Index2));
    Changed();
}

void *TEasyStrings::GetObject(int Index) const
{
    const TEasyStringExtra *e = ExtraOrNull(Index);
    return e ? e->Object : nullptr;
}

void TEasyStrings::PutObject(int Index, void *Object)
{
    if (!Valid(Index))
        return;
    Changing();
    ExtraOf(Index).Object = Object;
    WidenRange(Index, Index);
    Changed();
}

namespace {

// The index of the first CR or LF in P[From, To), or To.
int NextBreak(const char16_t *P, int From, int To)
{
    int i = From;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi16(u'\n'), cr = _mm_set1_epi16(u'\r');
    // Compares eight units at a time as long as eight remain before To; the plain loop below takes
    // the rest and is the whole search where SSE2 is not available.
    for (; i + 8 <= To; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(P + i));
        // The mask has two bits for a 16-bit unit, so the lowest set bit is halved: an LF in the
        // third unit sets bits 4 and 5, and 4 >> 1 gives index 2.
        const int m =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr)));
        if (m)
            return i + (__builtin_ctz(unsigned(m)) >> 1);
    }
#endif
    for (; i < To; ++i)
        if (P[i] == u'\n' || P[i] == u'\r')
            return i;
    return To;
}

bool ContainsUnit(const char16_t *P, int Len, char16_t U)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i u = _mm_set1_epi16(short(U));
    for (; i + 8 <= Len; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(P + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(v, u)))
            return true;
    }
#endif
    for (; i < Len; ++i)
        if (P[i] == U)
            return true;
    return false;
}

} // namespace

// Sets a record fresh from AppendRec, with no text or extra yet. An empty line keeps the default
// record.
void TEasyStrings::SetLoadedRec(LineRec &R, const char16_t *P, int Len)
{
    if (OnGet && (OnGetOnlyWith == 0 || ContainsUnit(P, Len, OnGetOnlyWith))) {
        // The filter sees the text in place; only a line it rewrites is copied.
        QString t = QString::fromRawData(reinterpret_cast<const QChar *>(P), Len);
        OnGet(this, t, true);
        // A filter that changes the string makes it detach from the raw data. The same address and
        // length therefore mean the line is unchanged and may go on pointing into the loaded text.
        if (reinterpret_cast<const char16_t *>(t.constData()) == P && t.size() == Len)
            SetRecTextShared(R, P, Len);
        else
            SetRecText(R, t);
    } else if (Len > 0) {
        R.Text = P;
        R.Len = Len;
    }
}

void TEasyStrings::AppendLinesOf(const QString &Arena, int From, int To, bool Final,
                                 QString *Pending)
{
    // Splits at CR, LF or CR LF. A break ends a line rather than starting one, so "a", LF, "b", LF
    // gives two lines, not three. If more text is to follow, what comes after the last break goes
    // to Pending; for "a", LF, "b", CR that is "b" with its CR, which the next block starts with.
    const char16_t *p = reinterpret_cast<const char16_t *>(Arena.constData());
    auto addLine = [&](int s, int len) { SetLoadedRec(FLines.AppendRec(), p + s, len); };
    int start = From;
    for (int i = NextBreak(p, From, To); i < To; i = NextBreak(p, i, To)) {
        const char16_t c = p[i];
        if (c == u'\r' && i + 1 == To && !Final)
            break; // an LF may follow in the next block
        addLine(start, i - start);
        if (c == u'\r' && i + 1 < To && p[i + 1] == u'\n')
            ++i;
        start = ++i;
    }
    if (Final) {
        if (start < To)
            addLine(start, To - start);
        if (Pending)
            Pending->clear();
    } else if (Pending) {
        *Pending = Arena.mid(start, To - start);
    }
}

// Empties the store for new content without calling Changed; the callers hold FUpdateCount up and
// announce the whole replacement once.
void TEasyStrings::DropAllLines()
{
    if (OnLinesMoved && Count() > 0)
        OnLinesMoved(0, -Count());
    for (int i = 0; i < Count(); ++i)
        FreeRec(FLines[i]);
    FLines.Release();
    FParsedRuns.clear();
    // The lines that take their place are counted when first asked for.
    AllOffsetsChanged();
    FArenas.clear();
    DropLazyText();
    DropAllCodes();
    FContexts.Clear();
    FInitialContext = 0;
}

void TEasyStrings::SetText(const QString &Text)
{
    Changing();
    const int oldUpdate = FUpdateCount;
    ++FUpdateCount; // one announcement at the end
    DropAllLines();
    if (!Text.isEmpty()) {
        // One pass over the text: the records grow as lines are found, and the text
        // itself becomes the lines' storage.
        FLines.Reshape(int(std::min<qsizetype>(Text.size() / 24 + 16, INT_MAX / 2)));
        // The string shares its characters with Text and keeps them alive for the records. A
        // growing FArenas moves the string objects but not their characters, so the records'
        // pointers stay good.
        FArenas.push_back(Text);
        AppendLinesOf(FArenas.back(), 0, int(Text.size()), true, nullptr);
        FLines.Reshape(Count());
    }
    FUpdateCount = oldUpdate;
    RebuildInvisible();
    WidenRange(0, INT_MAX);
    Changed();
}

QStringList TEasyStrings::ToStringList() const
{
    ++FWholeTextReads;
    QStringList l;
    l.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        l << Get(i);
    return l;
}

// ---------------------------------------------------------------------------
// Token codes

const QString *TEasyStrings::Codes(int Index, bool Ask) const
{
    if (WindowedCodes(Index))
        return nullptr; // kept by windows
    // Answers repeated reads of one line without a map lookup. Whatever erases the remembered
    // entry has to clear the memo as well, because it is a plain pointer into the map.
    if (Index == FMemoLine && FMemoEntry) {
        FMemoEntry->Used = ++FCodeClock;
        return &FMemoEntry->Codes;
    }
    if (!Valid(Index))
        return nullptr;
    // FCodeLo and FCodeHi bound the lines that have codes; an index outside them needs no lookup.
    auto it = Index < FCodeLo || Index > FCodeHi ? FCodes.end() : FCodes.find(Index);
    if (it == FCodes.end()) {
        // While a callback is making codes, a read of missing codes gets null instead of calling
        // it again, which would recurse.
        if (!Ask || !OnNeedCodes || FMakingCodes)
            return nullptr;
        FMakingCodes = true;
        bool made = false;
        // The flag has to be cleared on a throw as well, or no codes would be made from then on.
        try {
            made = OnNeedCodes(Index);
        } catch (...) {
            FMakingCodes = false;
            throw;
        }
        FMakingCodes = false;
        if (!made || (it = FCodes.find(Index)) == FCodes.end())
            return nullptr;
    }
    it->second.Used = ++FCodeClock;
    FMemoLine = Index;
    FMemoEntry = &it->second;
    return &it->second.Codes;
}

// Returns the line's codes for writing, creating the entry if needed. The caller changes
// FCodeChars by whatever it adds or removes. The entry gets its stamp before TrimCodes runs, which
// keeps the most recently used lines.
QString &TEasyStrings::CodesForWriting(int Index)
{
    auto [it, added] = FCodes.try_emplace(Index);
    it->second.Used = ++FCodeClock;
    if (added) {
        FCodeLo = std::min(FCodeLo, Index);
        FCodeHi = std::max(FCodeHi, Index);
        TrimCodes();
    }
    return it->second.Codes;
}

void TEasyStrings::CodeRangeChanged() const
{
    FCodeLo = FCodes.empty() ? INT_MAX : FCodes.begin()->first;
    FCodeHi = FCodes.empty() ? -1 : FCodes.rbegin()->first;
}

void TEasyStrings::SetCodesProvisional(int Index, bool Value)
{
    auto it = FCodes.find(Index);
    if (it == FCodes.end() || it->second.Provisional == Value)
        return;
    it->second.Provisional = Value;
    FProvisional += Value ? 1 : -1;
}

uint16_t TEasyStrings::WindowCode(int Index, int Char) const
{
    if (Char < 0 || Char >= LineLength(Index))
        return EasyNoCode;
    // The start of the window holding Char. Windows are stored under these starts, so CodeWindow
    // has to be given the same multiples of CodeWindowChars.
    const int from = Char - Char % CodeWindowChars;
    const WindowMemo &m = FWindowMemo;
    // The memo holds a bare pointer to codes. FWindowEpoch moves on whenever windows are made,
    // dropped or renumbered, and a memo from an earlier epoch is not followed.
    if (m.Line == Index && m.From == from && m.Epoch == FWindowEpoch)
        return Char - from < m.Len ? m.Data[Char - from].unicode() : EasyNoCode;
    auto find = [&]() -> CodeWindowRec * {
        auto it = FCodes.find(Index);
        if (it == FCodes.end())
            return nullptr;
        auto w = it->second.Windows.find(from);
        if (w == it->second.Windows.end())
            return nullptr;
        it->second.Used = ++FCodeClock;
        return &w->second;
    };
    CodeWindowRec *w = find();
    if (!w) {
        if (!OnNeedCodeWindow || FMakingCodes)
            return EasyNoCode;
        FMakingCodes = true;
        bool made = false;
        try {
            made = OnNeedCodeWindow(Index, from);
        } catch (...) {
            FMakingCodes = false;
            throw;
        }
        FMakingCodes = false;
        // The callback works on the map itself, so the window is looked up anew; a callback that
        // reports success without making the window still gives EasyNoCode.
        if (!made || !(w = find()))
            return EasyNoCode;
    }
    w->Used = ++FCodeClock;
    FWindowMemo = WindowMemo{Index, from, int(w->Codes.size()), w->Codes.constData(), FWindowEpoch};
    return Char - from < w->Codes.size() ? w->Codes[Char - from].unicode() : EasyNoCode;
}

// Makes the window at From, or blanks the one there, and returns its codes for writing: as many as
// CodeWindowChars or the rest of the line, whichever is less. Gives null for a line not kept in
// windows or a From outside it.
QChar *TEasyStrings::CodeWindow(int Index, int From, bool Provisional)
{
    if (!WindowedCodes(Index) || From < 0 || From >= LineLength(Index))
        return nullptr;
    ++FWindowEpoch;
    CodeEntry &e = FCodes[Index];
    e.Used = ++FCodeClock;
    if (Index < FCodeLo || Index > FCodeHi) {
        FCodeLo = std::min(FCodeLo, Index);
        FCodeHi = std::max(FCodeHi, Index);
    }
    const int n = std::min(CodeWindowChars, LineLength(Index) - From);
    CodeWindowRec &w = e.Windows[From];
    FCodeChars = FCodeChars + size_t(n) - size_t(w.Codes.size());
    w.Codes = QString(n, QChar(EasyNoCode));
    w.Used = ++FCodeClock;
    w.Provisional = Provisional;
    // Keeps a bounded number of windows for a line by dropping the least recently used. The window
    // just made is passed over, as its address is about to be returned.
    while (int(e.Windows.size()) > CodeWindowsKept) {
        auto oldest = e.Windows.end();
        for (auto it = e.Windows.begin(); it != e.Windows.end(); ++it)
            if (it->first != From &&
                (oldest == e.Windows.end() || it->second.Used < oldest->second.Used))
                oldest = it;
        FCodeChars -= size_t(oldest->second.Codes.size());
        e.Windows.erase(oldest);
    }
    QChar *data = w.Codes.data();
    TrimCodes();
    return data;
}

bool TEasyStrings::HasCodeWindow(int Index, int From) const
{
    auto it = FCodes.find(Index);
    return it != FCodes.end() && it->second.Windows.count(From) > 0;
}

bool TEasyStrings::HasProvisionalWindows(int Index) const
{
    auto it = FCodes.find(Index);
    if (it == FCodes.end())
        return false;
    return std::any_of(it->second.Windows.begin(), it->second.Windows.end(),
                       [](const auto &W) { return W.second.Provisional; });
}

void TEasyStrings::DropProvisionalWindows(int Index)
{
    dropCodeWindowsIf(Index, [](int, const CodeWindowRec &W) { return W.Provisional; });
}

// Drops the windows that reach past From and keeps those ending at or before it: a window of 100
// codes starting at 0 stays for From 100 and goes for From 99. From 0 thus drops all that hold
// codes.
void TEasyStrings::DropCodeWindows(int Index, int From)
{
    dropCodeWindowsIf(Index, [From](int First, const CodeWindowRec &W) {
        return First + W.Codes.size() > From;
    });
}

// The bounds FCodeLo and FCodeHi are not narrowed here. They may be wider than the entries, which
// costs a lookup that finds nothing but gives no wrong answer.
void TEasyStrings::EraseCodes(int Index)
{
    auto it = FCodes.find(Index);
    if (it == FCodes.end())
        return;
    ++FWindowEpoch;
    FCodeChars -= it->second.Chars();
    if (it->second.Provisional)
        --FProvisional;
    if (FMemoEntry == &it->second) {
        FMemoEntry = nullptr;
        FMemoLine = -1;
    }
    FCodes.erase(it);
}

void TEasyStrings::ShiftCodes(int From, int Delta)
{
    if (Delta == 0 || FCodeHi < From)
        return;
    // Entries left where the moved ones land (Delta < 0: lines just removed) go.
    if (Delta < 0)
        for (auto it = FCodes.lower_bound(From + Delta); it != FCodes.end() && it->first < From;)
            EraseCodes((it++)->first);
    // The moved entries keep their order and stay above every other one: each goes back
    // in at the end, its node (and so its address) unchanged.
    std::vector<std::map<int, CodeEntry>::node_type> moved;
    for (auto it = FCodes.lower_bound(From); it != FCodes.end();)
        moved.push_back(FCodes.extract(it++));
    for (auto &node : moved) {
        node.key() += Delta;
        FCodes.insert(FCodes.end(), std::move(node));
    }
    // The remembered entry kept its address when its node was moved, so its line number is all
    // that has to follow.
    if (FMemoLine >= From)
        FMemoLine += Delta;
    ++FWindowEpoch;
    CodeRangeChanged();
}

void TEasyStrings::TrimCodes() const
{
    if (FCodeChars <= CodeCacheBudget || int(FCodes.size()) <= CodeCacheKeepLines)
        return;
    // Drop the least recently used lines until half the budget is left, always keeping
    // the most recent ones: a caller may still be reading their codes.
    std::vector<std::pair<uint64_t, int>> order;
    order.reserve(FCodes.size());
    for (const auto &[line, e] : FCodes)
        order.emplace_back(e.Used, line);
    // Sorting the pairs by their use stamp puts the least recently used lines first.
    std::sort(order.begin(), order.end());
    const size_t keepFrom = order.size() - size_t(CodeCacheKeepLines);
    // Trimming goes down to half the budget rather than just below it, so that the next few lines
    // do not set it off again.
    for (size_t k = 0; k < keepFrom && FCodeChars > CodeCacheBudget / 2; ++k) {
        auto it = FCodes.find(order[k].second);
        FCodeChars -= it->second.Chars();
        FProvisional -= it->second.Provisional ? 1 : 0;
        FCodes.erase(it);
    }
    CodeRangeChanged();
    FMemoLine = -1;
    FMemoEntry = nullptr;
    ++FWindowEpoch;
}

void TEasyStrings::DropCodes(int Index)
{
    EraseCodes(Index);
}

void TEasyStrings::DropAllCodes()
{
    ++FWindowEpoch;
    FCodes.clear();
    FCodeChars = 0;
    FProvisional = 0;
    FCodeLo = INT_MAX;
    FCodeHi = -1;
    FMemoLine = -1;
    FMemoEntry = nullptr;
}

QString TEasyStrings::GetStrData(int Index) const
{
    if (WindowedCodes(Index)) {
        // Every window asked for: slow, and never on the paths of keys and paints.
        const int n = LineLength(Index);
        QString all(n, QChar(EasyNoCode));
        for (int k = 0; k < n; ++k)
            all[k] = QChar(WindowCode(Index, k));
        return all;
    }
    const QString *c = Codes(Index, true);
    return c ? *c : QString();
}

const QChar *TEasyStrings::DataPtr(int Index, int &Len) const
{
    const QString *c = Codes(Index, true);
    Len = c ? int(c->size()) : 0;
    return c ? c->constData() : nullptr;
}

// Reports only codes already in the cache; DataPtr in contrast has missing ones made through
// OnNeedCodes.
const QChar *TEasyStrings::CachedData(int Index, int &Len) const
{
    const QString *c = Codes(Index, false);
    Len = c ? int(c->size()) : 0;
    return c ? c->constData() : nullptr;
}

// Sets the codes of Len characters from CharPos, which counts from 1.
void TEasyStrings::PutData(int Index, int CharPos, int Len, uint16_t Data)
{
    if (!Valid(Index) || Len <= 0 || CharPos < 1)
        return;
    if (WindowedCodes(Index)) {
        const int n = LineLength(Index);
        for (int k = CharPos - 1, end = std::min(n, CharPos - 1 + Len); k < end;) {
            const int from = k - k % CodeWindowChars;
            // The window is first asked from the parse, so that the codes around the written ones
            // are real; if that gives none, a blank window is used.
            if (!HasCodeWindow(Index, from) && !(OnNeedCodeWindow && OnNeedCodeWindow(Index, from)))
                CodeWindow(Index, from, false);
            auto &w = FCodes[Index].Windows[from];
            const int stop = std::min(end, from + int(w.Codes.size()));
            for (; k < stop; ++k)
                w.Codes[k - from] = QChar(Data);
            k = std::max(k, from + int(w.Codes.size()));
        }
        ++FWindowEpoch;
        return;
    }
    // Codes are padded with EasyNoCode up to the last one written. With one code present, CharPos
    // 4 and Len 2 need 5 codes: four are appended and the indexes 3 and 4 are set.
    QString &d = CodesForWriting(Index);
    const int need = CharPos + Len - 1;
    if (d.size() < need) {
        FCodeChars += size_t(need - d.size());
        d.append(QString(need - d.size(), QChar(EasyNoCode)));
    }
    QChar *p = d.data();
    for (int k = CharPos - 1; k < need; ++k)
        p[k] = QChar(Data);
}

void TEasyStrings::SetStrData(int Index, const QString &Data)
{
    if (!Valid(Index))
        return;
    if (WindowedCodes(Index)) {
        // From 0 reaches all windows with codes, so none of the old ones is left behind if Data is
        // shorter than the line.
        DropCodeWindows(Index, 0);
        const int n = std::min(LineLength(Index), int(Data.size()));
        for (int from = 0; from < n; from += CodeWindowChars) {
            QChar *w = CodeWindow(Index, from, false);
            std::copy(Data.constData() + from,
                      Data.constData() + std::min(n, from + CodeWindowChars), w);
        }
        return;
    }
    QString &d = CodesForWriting(Index);
    FCodeChars = FCodeChars + size_t(Data.size()) - size_t(d.size());
    d = Data;
}

// ---------------------------------------------------------------------------
// Parser contexts

uint32_t TEasyStrings::EndContext(int Index) const
{
    if (!Valid(Index))
        return 0;
    // Most contexts fit the record's 16 bits. One that does not is kept in the extra, and the
    // record then holds the value ContextInExtra as a pointer to it.
    const LineRec &r = FLines[Index];
    return r.Context == ContextInExtra ? r.Extra->Context : r.Context;
}

void TEasyStrings::SetEndContext(int Index, uint32_t Ctx)
{
    if (!Valid(Index))
        return;
    LineRec &r = FLines[Index];
    const uint32_t old = r.Context == ContextInExtra ? r.Extra->Context : r.Context;
    // An unchanged end context returns before the next line is marked unparsed; this is what stops
    // a parse from running on down the document after a local edit.
    if (old == Ctx)
        return;
    if (Ctx < ContextInExtra && !(r.Bits & FlagExtra)) {
        r.Context = uint16_t(Ctx);
    } else {
        ExtraOf(Index).Context = Ctx;
        r.Context = ContextInExtra;
    }
    // The next line starts in the context this one ends in, so its earlier parse no longer stands.
    ClearParsedAt(Index + 1);
}

void TEasyStrings::SetInitialContext(uint32_t Ctx)
{
    if (Ctx == FInitialContext)
        return;
    FInitialContext = Ctx;
    ClearParsedAt(0);
}

int TEasyStrings::GetState(int Index) const
{
    return Valid(Index) ? FContexts.Get(EndContext(Index)).State : 0;
}

void TEasyStrings::SetEndContextField(int Index, int32_t TEasyLineContext::*Field, int Value)
{
    if (!Valid(Index))
        return;
    // A context is shared by the lines that have its number, so it is not altered in place: a copy
    // gets the new value, and Intern gives the number for the result.
    TEasyLineContext c = FContexts.Get(EndContext(Index));
    c.*Field = Value;
    SetEndContext(Index, FContexts.Intern(c));
}

void TEasyStrings::SetState(int Index, int State)
{
    SetEndContextField(Index, &TEasyLineContext::State, State);
}

int TEasyStrings::GetPrevState(int Index) const
{
    return Valid(Index) ? FContexts.Get(StartContext(Index)).State : 0;
}

int TEasyStrings::GetSaveState(int Index) const
{
    return Valid(Index) ? FContexts.Get(EndContext(Index)).Save : 0;
}

void TEasyStrings::SetSaveState(int Index, int State)
{
    SetEndContextField(Index, &TEasyLineContext::Save, State);
}

std::vector<int32_t> TEasyStrings::GetSaveStateStack(int Index) const
{
    if (!Valid(Index))
        return {};
    return FContexts.StackValues(FContexts.Get(EndContext(Index)).Stack);
}

void TEasyStrings::SetSaveStateStack(int Index, const std::vector<int32_t> &Stack)
{
    if (!Valid(Index))
        return;
    TEasyLineContext c = FContexts.Get(EndContext(Index));
    c.Stack = FContexts.StackOf(Stack);
    SetEndContext(Index, FContexts.Intern(c));
}

TEasyItemStates TEasyStrings::GetItemState(int Index) const
{
    return Valid(Index) ? FromBits(FLines[Index].Bits) : 0;
}

// Keeps the bit and the runs in step. A run promises that the lines in it are parsed, so clearing
// a bit must cut the run; a parsed line outside the runs is allowed and costs only a look at its
// bit.
void TEasyStrings::SetParsed(int Index, bool Value)
{
    if (!Valid(Index))
        return;
    if (Value) {
        FLines[Index].Bits |= BitParsed;
        NoteParsedRun(Index, Index + 1);
    } else {
        FLines[Index].Bits &= uint8_t(~BitParsed);
        ForgetParsedRun(Index, Index);
    }
}

void TEasyStrings::ClearParsed(int From, int To)
{
    From = std::max(From, 0);
    To = std::min(To, Count() - 1);
    for (int i = From; i <= To; ++i)
        FLines[i].Bits &= uint8_t(~BitParsed);
    ForgetParsedRun(From, To);
}

bool TEasyStrings::GetParsed(int Index) const
{
    return Valid(Index) && (FLines[Index].Bits & BitParsed);
}

// Finds the first line from From to To, both included, that is not parsed. With runs 0 to 100 and
// 150 to 300, a search from 0 jumps to 100, looks at the bits of 100 to 149, jumps to 300 and
// looks on from there. If there is none it returns To + 1, or From if that is greater.
int TEasyStrings::FirstUnparsed(int From, int To) const
{
    To = std::min(To, Count() - 1);
    const int start = std::max(From, 0);
    const std::vector<TParsedRun> &runs = FParsedRuns;
    // The first run ending after start; runs are in order, do not overlap, and do not include
    // their To.
    size_t k = size_t(std::upper_bound(runs.begin(), runs.end(), start,
                                       [](int V, const TParsedRun &R) { return V < R.To; }) -
                      runs.begin());
    int i = start;
    bool found = false;
    while (i <= To && !found) {
        if (k < runs.size() && runs[k].From <= i) {
            i = runs[k++].To; // known parsed: no need to look
            continue;
        }
        const int stop = k < runs.size() ? std::min(To, runs[k].From - 1) : To;
        for (; i <= stop; ++i)
            if (!(FLines[i].Bits & BitParsed)) {
                found = true;
                break;
            }
    }
    // What was walked over is known to be parsed now, so the next search can jump across it.
    NoteParsedRun(start, std::min(i, To + 1));
    return found ? i : std::max(To + 1, From);
}

void TEasyStrings::NoteParsedRun(int From, int To) const
{
    if (To <= From)
        return;
    std::vector<TParsedRun> &runs = FParsedRuns;
    // The first run that ends at or after From, so that a run merely touching it is extended. With
    // runs 0 to 10 and 12 to 20, noting 10 to 12 joins all into 0 to 20.
    auto first = std::lower_bound(runs.begin(), runs.end(), From,
                                  [](const TParsedRun &R, int V) { return R.To < V; });
    if (first == runs.end() || first->From > To) {
        runs.insert(first, TParsedRun{From, To});
        KeepLongestParsedRuns();
        return;
    }
    // Grows the run it overlaps or touches (the parse marking line after line), which
    // takes in the runs it reaches.
    first->From = std::min(first->From, From);
    first->To = std::max(first->To, To);
    auto last = first + 1;
    for (; last != runs.end() && last->From <= first->To; ++last)
        first->To = std::max(first->To, last->To);
    runs.erase(first + 1, last);
}

// Limits the runs to the eight longest. Forgetting a run loses no information, as the bits in the
// records still tell which lines are parsed; a search just has to look at them.
void TEasyStrings::KeepLongestParsedRuns() const
{
    constexpr size_t kKept = 8;
    std::vector<TParsedRun> &runs = FParsedRuns;
    while (runs.size() > kKept)
        runs.erase(std::min_element(runs.begin(), runs.end(),
                                    [](const TParsedRun &A, const TParsedRun &B) {
                                        return A.To - A.From < B.To - B.From;
                                    }));
}

// To is the last line to forget and is included, unlike the end of a run. Forgetting 3 to 5 in the
// run 0 to 10 leaves 0 to 3 and 6 to 10.
void TEasyStrings::ForgetParsedRun(int From, int To) const
{
    std::vector<TParsedRun> &runs = FParsedRuns;
    for (size_t k = 0; k < runs.size();) {
        const TParsedRun r = runs[k];
        if (To < r.From || From >= r.To) {
            ++k;
            continue;
        }
        runs.erase(runs.begin() + ptrdiff_t(k));
        if (To + 1 < r.To)
            runs.insert(runs.begin() + ptrdiff_t(k), TParsedRun{To + 1, r.To});
        if (r.From < From)
            runs.insert(runs.begin() + ptrdiff_t(k++), TParsedRun{r.From, From});
        if (To + 1 < r.To)
            ++k;
    }
    KeepLongestParsedRuns();
}

// Lines inserted (Delta > 0) or removed (Delta < 0) at Index, called as the records move,
// before any mark is cleared by the new indices.
void TEasyStrings::MoveParsedRun(int Index, int Delta)
{
    std::vector<TParsedRun> &runs = FParsedRuns;
    if (runs.empty())
        return;
    std::vector<TParsedRun> moved;
    moved.reserve(runs.size() * 2);
    const auto add = [&](int From, int To) {
        if (To <= From)
            return;
        if (!moved.empty() && moved.back().To >= From)
            moved.back().To = std::max(moved.back().To, To); // removed lines joined two
        else
            moved.push_back({From, To});
    };
    for (const TParsedRun &r : runs) {
        // Two lines inserted at 4 into the run 0 to 10 split it into 0 to 4 and 6 to 12.
        if (Delta > 0) {
            // New lines are not known to be parsed: a run they fall into is split.
            if (Index <= r.From) {
                add(r.From + Delta, r.To + Delta);
            } else if (Index < r.To) {
                add(r.From, Index);
                add(Index + Delta, r.To + Delta);
            } else {
                add(r.From, r.To);
            }
        } else {
            const int n = -Delta;
            // Maps an old boundary to its new number; one among the removed lines falls on Index.
            // With 3 lines removed at 4, 10 becomes 7 and 5 becomes 4. A run wholly within the
            // removed lines gets equal ends, and add drops it.
            const auto at = [&](int X) { return X <= Index ? X : X >= Index + n ? X - n : Index; };
            add(at(r.From), at(r.To));
        }
    }
    runs.swap(moved);
    KeepLongestParsedRuns();
}

uint16_t TEasyStrings::GetParagraph(int Index) const
{
    const TEasyStringExtra *e = ExtraOrNull(Index);
    return e ? e->Paragraph : EasyNoIndex;
}
void TEasyStrings::SetParagraph(int Index, uint16_t V)
{
    if (Valid(Index))
        ExtraOf(Index).Paragraph = V;
}
uint16_t TEasyStrings::GetTable(int Index) const
{
    const TEasyStringExtra *e = ExtraOrNull(Index);
    return e ? e->Table : EasyNoIndex;
}
void TEasyStrings::SetTable(int Index, uint16_t V)
{
    if (Valid(Index))
        ExtraOf(Index).Table = V;
}
uint16_t TEasyStrings::GetAttribute(int Index) const
{
    const TEasyStringExtra *e = ExtraOrNull(Index);
    return e ? e->Attribute : EasyNoIndex;
}
void TEasyStrings::SetAttribute(int Index, uint16_t V)
{
    if (Valid(Index))
        ExtraOf(Index).Attribute = V;
}

int TEasyStrings::GetHiddenLevel(int Index) const
{
    return Valid(Index) ? FLines[Index].HiddenLevel : 0;
}

// The level is kept in one byte: folds nested deeper than 255 share that level. The stamp moves on
// so that whoever compares it sees that folding may have changed.
void TEasyStrings::SetHiddenLevel(int Index, int Level)
{
    FFoldStamp = NextFoldStamp();
    if (Valid(Index))
        FLines[Index].HiddenLevel = uint8_t(std::clamp(Level, 0, 255));
}

bool TEasyStrings::GetLineReadOnly(int Index) const
{
    return Valid(Index) && (FLines[Index].Bits & FlagReadOnly);
}

void TEasyStrings::SetLineReadOnly(int Index, bool Value)
{
    if (!Valid(Index))
        return;
    Changing();
    if (Value)
        FLines[Index].Bits |= FlagReadOnly;
    else
        FLines[Index].Bits &= uint8_t(~FlagReadOnly);
    WidenRange(Index, Index);
    Changed();
}

bool TEasyStrings::GetVisible(int Index) const
{
    return !Valid(Index) || !(FLines[Index].Bits & BitHidden);
}

// Two marks are at work: BitHidden says that the line belongs to the hidden part of a fold,
// FlagHidden that it is not shown at present.
void TEasyStrings::SetVisible(int Index, bool Value)
{
    FFoldStamp = NextFoldStamp();
    if (!Valid(Index))
        return;
    LineRec &r = FLines[Index];
    if (Value)
        r.Bits &= uint8_t(~BitHidden);
    else
        r.Bits |= BitHidden;
    // Showing a line takes effect at once. Hiding takes effect on the first line, or if the line
    // above is itself not shown or is collapsed; under an open fold the line is marked but stays
    // in view.
    if (Value || Index == 0 || !GetLineVisible(Index - 1) || GetCollapsed(Index - 1)) {
        FVisibleChanged = true;
        Changing();
        SetLineVisible(Index, Value);
        WidenRange(Index, INT_MAX);
        Changed();
        VisibleChangeDone();
    }
}

bool TEasyStrings::GetLineVisible(int Index) const
{
    if (!FHideLines)
        return true;
    int i = 0;
    return !FInVisibleLines.Find(Index, i);
}

// Changes the flag and, while lines are being hidden, the list of hidden lines with it. It
// announces nothing itself; callers such as SetVisible and SetExpanded do.
void TEasyStrings::SetLineVisible(int Index, bool Value)
{
    FFoldStamp = NextFoldStamp();
    EASY_CHECK_INDEX(Valid(Index));
    LineRec &r = FLines[Index];
    // The flag says hidden and Value says visible, so the two being equal means that the line
    // really changes: hidden and to be shown, or shown and to be hidden.
    if (FUpdateCount > 0 && bool(r.Bits & FlagHidden) == Value)
        FVisibleChanged = true;
    if (Value)
        r.Bits &= uint8_t(~FlagHidden);
    else
        r.Bits |= FlagHidden;
    if (FHideLines) {
        if (Value)
            FInVisibleLines.Remove(Index);
        else
            FInVisibleLines.Add(Index);
    }
}

bool TEasyStrings::GetExpanded(int Index) const
{
    return GetItemState(Index) & istExpanded;
}
bool TEasyStrings::GetCollapsed(int Index) const
{
    return GetItemState(Index) & istCollapsed;
}

// Expanded and collapsed exclude each other, so both bits are cleared first. A Value of false
// leaves the line with neither, which makes it no fold start.
void TEasyStrings::SetExpanded(int Index, bool Value)
{
    FFoldStamp = NextFoldStamp();
    if (!Valid(Index))
        return;
    FVisibleChanged = true;
    Changing();
    LineRec &r = FLines[Index];
    r.Bits &= uint8_t(~(BitExpanded | BitCollapsed));
    if (Value)
        r.Bits |= BitExpanded;
    // Within an update the lines below keep their shown state; it is applied here only for a call
    // outside one.
    if (FUpdateCount == 0)
        ApplyFold(Index);
    WidenRange(Index, INT_MAX);
    Changed();
    VisibleChangeDone();
}

void TEasyStrings::SetCollapsed(int Index, bool Value)
{
    FFoldStamp = NextFoldStamp();
    if (!Valid(Index))
        return;
    FVisibleChanged = true;
    Changing();
    LineRec &r = FLines[Index];
    r.Bits &= uint8_t(~(BitExpanded | BitCollapsed));
    if (Value)
        r.Bits |= BitCollapsed;
    if (FUpdateCount == 0)
        ApplyFold(Index);
    WidenRange(Index, INT_MAX);
    Changed();
    VisibleChangeDone();
}

// Shows or hides the lines under the fold start S according to its state. The first line below
// sets the level, and the fold ends at a line that is not marked hidden or has a lower level.
void TEasyStrings::ApplyFold(int S)
{
    const bool open = FLines[S].Bits & BitExpanded;
    int level = -1;
    for (int L = S + 1; L < Count(); ++L) {
        const LineRec &r = FLines[L];
        if (!(r.Bits & BitHidden))
            break;
        if (level < 0)
            level = r.HiddenLevel;
        if (r.HiddenLevel < level)
            break;
        const bool isStart = r.Bits & (BitExpanded | BitCollapsed);
        if (open && r.HiddenLevel == level && isStart) {
            SetLineVisible(L, true);
            ApplyFold(L);
        } else if (!open || r.HiddenLevel == level) {
            SetLineVisible(L, open);
        }
    }
}

QString TEasyStrings::GetHiddenMark(int Index) const
{
    const TEasyStringExtra *e = ExtraOrNull(Index);
    return e ? e->HiddenMark : QString();
}

void TEasyStrings::SetHiddenMark(int Index, const QString &Value)
{
    if (Valid(Index) && (!Value.isEmpty() || ExtraOrNull(Index)))
        ExtraOf(Index).HiddenMark = Value;
}

// Expands the nearest collapsed line above Index and stops. Called again it goes on to the next
// one further up, as the first is no longer collapsed.
void TEasyStrings::ExpandEnclosingFold(int Index)
{
    for (int k = std::min(Index, Count()) - 1; k >= 0; --k) {
        if (GetCollapsed(k)) {
            SetExpanded(k, true);
            return;
        }
    }
}

int TEasyStrings::VisibleCount() const
{
    return FHideLines ? std::max(0, Count() - FInVisibleLines.Count()) : Count();
}

int TEasyStrings::InvisibleCount() const
{
    return FHideLines ? FInVisibleLines.Count() : 0;
}

// The flags in the records are kept up even while hiding is off, so the list can be rebuilt when
// it is switched on.
void TEasyStrings::SetHideLines(bool Value)
{
    if (Value == FHideLines)
        return;
    FHideLines = Value;
    RebuildInvisible();
}

int TEasyStrings::RealLineToVisibleLine(int Line, TEasyWrapList *WrapList) const
{
    if (!FHideLines || Count() == 0 || FInVisibleLines.Empty())
        return Line;
    if (WrapList)
        return WrapList->PointToWrapPoint(QPoint(0, Line), true).y();
    const int a = FInVisibleLines.FindNear(Line, false, false);
    int row = (a < 0 || a >= Count()) ? Line : Line - a - 1;
    if (!GetLineVisible(Line))
        ++row;
    return row;
}

int TEasyStrings::VisibleLineToRealLine(int Row, TEasyWrapList *WrapList) const
{
    if (!FHideLines || Count() == 0 || FInVisibleLines.Empty())
        return Row;
    if (WrapList)
        return WrapList->WrapPointToPoint(QPoint(0, Row)).y();
    const int a = FInVisibleLines.FindNear(Row, true, false);
    return (a >= 0 && a < Count()) ? Row + a + 1 : Row;
}

void TEasyStrings::SynchronizeHiddenLinesWithWrapList(TEasyWrapList *WrapList) const
{
    if (!WrapList)
        return;
    const bool was = WrapList->AnyLineHidden();
    WrapList->SetAnyLineHidden(false);
    // If no row was hidden and no line is now, the rows are right already. If some were hidden,
    // the pass is needed even when nothing is hidden any more, to clear their marks.
    if (!was && InvisibleCount() == 0)
        return;
    bool any = false;
    for (int r = WrapList->Count() - 1; r >= 0; --r) {
        const bool hidden = !GetLineVisible(WrapList->Rows(r).Line);
        WrapList->SetHidden(r, hidden);
        any = any || hidden;
    }
    WrapList->SetAnyLineHidden(any);
}

QString TEasyStrings::GetTextAsStr(TEasyLineBreak Break) const
{
    ++FWholeTextReads;
    const int brk = Break == TEasyLineBreak::lbCRLF ? 2 : 1;
    // The exact size, as the loop writes without checking bounds: the last line gets a break too,
    // so lines of 3 and 0 units with CR LF make 3 + 4 = 7 units.
    const qsizetype total = CharCount() + qsizetype(brk) * Count();
    QString r(total, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(r.data());
    for (int i = 0; i < Count(); ++i) {
        const LineRec &rec = FLines[i];
        if (rec.Len)
            std::memcpy(out, ReadText(rec), size_t(rec.Len) * sizeof(char16_t));
        out += rec.Len;
        switch (Break) {
        case TEasyLineBreak::lbCRLF:
            *out++ = u'\r';
            *out++ = u'\n';
            break;
        case TEasyLineBreak::lbCR:
            *out++ = u'\r';
            break;
        case TEasyLineBreak::lbLF:
            *out++ = u'\n';
            break;
        }
    }
    return r;
}

void TEasyStrings::LoadFromStream(QIODevice *Stream)
{
    if (!Stream)
        return;
    uint16_t bom = 0;
    const bool unicode = IsUnicodeStream(Stream, bom);
    FLoadSaveAsUnicode = unicode;
    QStringConverter::Encoding enc = QStringConverter::Utf8;
    // 0xFFFE is the byte order mark seen with its bytes swapped, which means big-endian text.
    if (unicode)
        enc = bom == 0xFFFE ? QStringConverter::Utf16BE : QStringConverter::Utf16LE;
    bool hadBom = unicode;
    if (!unicode) {
        // The mark is looked at with peek and taken off the stream only if it is there, so text
        // without one loses nothing.
        hadBom = Stream->peek(3).startsWith("\xEF\xBB\xBF");
        if (hadBom)
            Stream->read(3);
    }
    const qint64 start = Stream->pos();

    Changing();
    const int oldUpdate = FUpdateCount;
    ++FUpdateCount;
    // Decode in blocks so the raw bytes and the text are never both held whole;
    // each block decodes straight into the buffer its lines will live in.
    auto load = [&](QStringDecoder &decoder) {
        // Starts from an empty store each time, because a second run with another decoder replaces
        // what the first one read.
        DropAllLines();
        const qint64 Block = std::max<qint64>(LoadBlockSize, 1);
        QByteArray bytes(Block, Qt::Uninitialized);
        QString pending;
        for (;;) {
            const qint64 got = Stream->read(bytes.data(), Block);
            const bool final = got <= 0 || Stream->atEnd();
            const qsizetype n = got > 0 ? got : 0;
            // The unfinished line of the last block goes to the front of the new buffer, so that a
            // line lies in one piece. If the blocks hold "ab", LF, "cd" and then "ef", LF, the
            // first gives the line "ab" and leaves "cd"; the second buffer is "cdef", LF and gives
            // "cdef". On the final round leftover text alone is enough to make a line.
            QString arena(pending.size() + decoder.requiredSpace(n), Qt::Uninitialized);
            QChar *out = arena.data();
            foundation::AdviseHugePages(out, size_t(arena.size()) * sizeof(QChar));
            if (!pending.isEmpty()) {
                std::memcpy(static_cast<void *>(out), pending.constData(),
                            size_t(pending.size()) * sizeof(QChar));
                out += pending.size();
            }
            out = decoder.appendToBuffer(out, QByteArrayView(bytes.constData(), n));
            arena.truncate(out - arena.constData());
            if (!arena.isEmpty()) {
                // The buffer is put into FArenas before it is split, since the records point into
                // the string held there.
                FArenas.push_back(std::move(arena));
                const QString &a = FArenas.back();
                AppendLinesOf(a, 0, int(a.size()), final, &pending);
            }
            if (final)
                break;
        }
    };
    QStringDecoder decoder(enc);
    load(decoder);
    // A second reading needs a stream that can go back. With a byte order mark the encoding is
    // settled, and errors in the text do not bring the fallback.
    if (!hadBom && decoder.hasError() && !Stream->isSequential() && Stream->seek(start)) {
        // Not UTF-8 after all: read it as the legacy single-byte code page
        // rather than replacing its characters.
        QStringDecoder legacy("windows-1252");
        if (!legacy.isValid())
            legacy = QStringDecoder(QStringConverter::Latin1);
        load(legacy);
    }
    FLines.Reshape(Count());
    FUpdateCount = oldUpdate;
    RebuildInvisible();
    WidenRange(0, INT_MAX);
    Changed();
}

// Puts lines read elsewhere in place of the present ones, taking over the records along with the
// buffer their text lies in.
void TEasyStrings::AdoptLoaded(LineArray &Lines, QString Arena, std::shared_ptr<TEasyLazyText> Lazy)
{
    FLoadSaveAsUnicode = false;
    Changing();
    const int oldUpdate = FUpdateCount;
    ++FUpdateCount; // one announcement at the end
    DropAllLines();
    // Gives back the room reserved by the first guess; as the store's own array is empty by then,
    // MoveIn takes over this buffer without keeping the old one.
    Lines.Reshape(Lines.Count());
    FLines.MoveIn(0, Lines);
    if (!Arena.isNull())
        FArenas.push_back(std::move(Arena));
    if (Lazy) {
        // Asked before Lazy is moved into the list, after which the parameter is empty.
        FLazyPending.store(!Lazy->Settled(), std::memory_order_relaxed);
        FLazy.push_back(std::move(Lazy));
    }
    FUpdateCount = oldUpdate;
    // No line just read is hidden.
    FInVisibleLines.Assign({});
    WidenRange(0, INT_MAX);
    Changed();
}

bool TEasyStrings::LoadDocument(const QString &FileName, const foundation::TEncoding *&Encoding,
                                bool &Detected, bool ServeEvents,
                                const foundation::TReadProgress &Progress)
{
    // Records go into a store of their own while the file is read, so that a file that
    // cannot be read leaves the lines as they were.
    struct Records {
        LineArray Lines;
        qint64 Size = 0;
        // The records' pages are faulted in beside the reading (most of a fresh load's
        // time is the system zeroing memory).
        std::optional<foundation::TPageWarmer> Warm;
        explicit Records(qint64 size) : Size(size) {}
        ~Records() { Drop(); }
        void Drop()
        {
            // The warmer works on the records' buffer, so it has to be stopped before the buffer
            // is freed.
            Warm.reset();
            for (int i = 0; i < Lines.Count(); ++i)
                FreeRec(Lines[i]);
            Lines.Release();
        }
        void Start()
        {
            Drop();
            // One record for 24 bytes of the file, plus 16, as a first guess; more lines than that
            // make the buffer grow.
            Lines.Reshape(int(std::min<qint64>(Size / 24 + 16, INT_MAX / 2)));
            foundation::AdviseHugePages(const_cast<void *>(Lines.Buffer()),
                                        size_t(Lines.Capacity()) * sizeof(LineRec));
            Warm.emplace(const_cast<void *>(Lines.Buffer()),
                         size_t(Lines.Capacity()) * sizeof(LineRec), size_t(16) << 20);
        }
        LineRec &Next()
        {
            // A full buffer moves on the next append, so the warmer is stopped first. Otherwise it
            // is told after every 65536 records how far the writing has come.
            if (Warm) {
                if (Lines.Count() == Lines.Capacity())
                    Warm.reset(); // the records are about to move
                else if ((Lines.Count() & 0xFFFF) == 0)
                    Warm->Written(size_t(Lines.Count()) * sizeof(LineRec));
            }
            return Lines.AppendRec();
        }
    };
    const qint64 size = QFileInfo(FileName).size();

    // UTF-8 (and ASCII) is kept as read and decoded a chunk at a time when first read, so
    // that opening a big file writes little more memory than its bytes. A line holding
    // what the filter looks for is decoded at once and filtered as any loaded line.
    const bool filterAllAscii = OnGet && (OnGetOnlyWith == 0 || OnGetOnlyWith >= 0x80);
    struct LazySink : foundation::TUtf8LineSink {
        TEasyStrings &S;
        Records R;
        std::shared_ptr<TEasyLazyText> Lazy;
        char16_t *Units = nullptr;
        // The byte position from which the next suitable line may start a new chunk.
        qsizetype NextCut = 0;
        // The end of the last line in units; it closes the table of chunk starts when the file has
        // been read.
        qsizetype UnitEnd = 0;
        qsizetype PrevUnits = 0;
        bool CutAfter = false; // the line before was a long one: a chunk of its own
        std::shared_ptr<const foundation::TByteTable> Table;
        LazySink(TEasyStrings &s, qint64 size) : S(s), R(size) {}
        bool SingleByte(const std::shared_ptr<const foundation::TByteTable> &T) override
        {
            // The store looks for ASCII text in the bytes it keeps: a code page whose
            // ASCII bytes are other characters is read the other way.
            for (char16_t c = 0; c < 0x80; ++c)
                if ((*T)[c] != c)
                    return false;
            Table = T;
            return true;
        }
        void Begin(const std::shared_ptr<foundation::TLargeBuffer> &Bytes, qsizetype Start) override
        {
            R.Start();
            Lazy = std::make_shared<TEasyLazyText>();
            Lazy->Bytes = Bytes;
            Lazy->Table = Table;
            NextCut = 0;
            UnitEnd = 0;
            PrevUnits = 0;
            CutAfter = false;
            // One unit for a byte is enough: UTF-8 takes one to three bytes for one unit and four
            // bytes for two, and a single-byte code page gives one unit for a byte.
            const size_t units = Bytes->Size() - size_t(Start);
            // Text that may be given back keeps small pages: it is decoded and given back
            // a chunk at a time, and a huge page, once given back, costs a fault of two
            // megabytes (where the system hands out memory it must first zero or get from
            // the host: milliseconds) to decode a chunk into again.
            const bool mayGiveBack = qint64(units * sizeof(char16_t)) > LazyResidentBytes;
            Lazy->Text = std::make_unique<foundation::TLargeBuffer>(units * sizeof(char16_t),
                                                                    !mayGiveBack);
            Units = reinterpret_cast<char16_t *>(Lazy->Text->Data());
            Lazy->Begin = Units;
            Lazy->End = Units + units;
            // The two tables run side by side: entry k is where chunk k starts, in bytes and in
            // units. The end of the last chunk is added after the reading, so that a chunk is
            // bounded by two neighbouring entries.
            Lazy->ByteStart = {Start};
            Lazy->UnitStart = {0};
            NextCut = Start + qsizetype(std::max<qint64>(LazyChunkBytes, 1));
        }
        void Line(qsizetype ByteStart, qsizetype ByteLength, qsizetype UnitStart, qsizetype Units_,
                  bool Marked) override
        {
            // A very long line is a chunk of its own, which it decodes itself, a block
            // at a time, however it is edited: a line the filter rewrites is not.
            const bool isLong = Units_ >= qsizetype(std::max(LongLineUnits, 1)) &&
                                Units_ <= INT_MAX && !(Marked && S.OnGet);
            // Starts a new chunk at this line and sets the next cut at least LazyChunkBytes
            // further on.
            const auto cut = [&] {
                Lazy->ByteStart.push_back(ByteStart);
                Lazy->UnitStart.push_back(UnitStart);
                NextCut = ByteStart + qsizetype(std::max<qint64>(LazyChunkBytes, 1));
            };
            if (isLong || CutAfter) {
                // A line that already starts the current chunk needs no cut; cutting would leave
                // an empty chunk before it.
                if (ByteStart > Lazy->ByteStart.back())
                    cut();
                CutAfter = false;
            } else if (ByteStart >= NextCut && Units_ > 0 && PrevUnits > 0) {
                // Chunks are cut between two lines that hold text: a chunk that starts
                // and ends with text is one a save can copy as the file's bytes.
                cut();
            }
            PrevUnits = Units_;
            UnitEnd = UnitStart + Units_;
            LineRec &r = R.Next();
            const int len = int(std::min<qsizetype>(Units_, INT_MAX));
            if (isLong) {
                // Marks the current chunk as one whose text the long line decodes itself. The
                // table is filled up with zeros for the chunks begun since the last such line.
                Lazy->Foreign.resize(Lazy->ByteStart.size(), 0);
                Lazy->Foreign.back() = 1;
                Lazy->KeepBytes = true;
                CutAfter = true;
                auto *e = new TEasyStringExtra;
                e->Long = std::make_shared<TEasyLongLine>(Lazy->Bytes, Table, ByteStart, ByteLength,
                                                          Units_, LazyResidentBytes);
                e->Text = e->Long->Base();
                r.Extra = e;
                r.Bits |= FlagExtra;
                r.Len = len;
                return;
            }
            if (Marked && S.OnGet && Units_ == len) {
                QString t(len, Qt::Uninitialized);
                auto *out = reinterpret_cast<char16_t *>(t.data());
                Lazy->DecodeLines(Lazy->Bytes->Data() + ByteStart, ByteLength, out, out + len);
                const QString decoded = t; // an edit in place would detach t from it
                S.OnGet(&S, t, true);
                // The same address and length mean the filter left the line alone. It then goes on
                // below like other lines, to be decoded when read, and the trial copy is dropped.
                if (t.constData() != decoded.constData() || t.size() != len) {
                    S.SetRecText(r, t);
                    return;
                }
            }
            // An empty line too points at its place in the text: a writer tells by the
            // places that the lines of a chunk are still the chunk's own.
            r.Text = Units + UnitStart;
            r.Len = len;
        }
    } lazySink(*this, size);
    struct Sink : foundation::TTextLineSink {
        TEasyStrings &S;
        Records R;
        const QChar *Base = nullptr;
        Sink(TEasyStrings &s, qint64 size) : S(s), R(size) {}
        void Begin(const QChar *Text) override
        {
            Base = Text;
            R.Start();
        }
        void Line(qsizetype Start, qsizetype Length) override
        {
            S.SetLoadedRec(R.Next(), reinterpret_cast<const char16_t *>(Base + Start),
                           int(std::min<qsizetype>(Length, INT_MAX)));
        }
    } sink(*this, size);
    // Holds the decoded text the records of the second sink point into. It is moved into the store
    // along with them, which leaves its characters where they are.
    QString text;
    enum class TRead { Failed, Lazy, Text };
    // Reads and splits the file into the sinks' own stores: nothing of this store is
    // touched, so the reading may run on a worker while the window goes on using it.
    const auto read = [&] {
        const foundation::TReadProgressScope progress(Progress);
        // A filter that wants all lines, or that looks for a character outside ASCII, cannot be
        // served by the search for one byte, so such a file is decoded as a whole.
        if (!filterAllAscii) {
            switch (foundation::LoadDocumentUtf8Lines(FileName, Encoding, Detected, &lazySink,
                                                      OnGet ? char(OnGetOnlyWith) : 0)) {
            case foundation::TUtf8Load::Failed:
                return TRead::Failed;
            case foundation::TUtf8Load::Loaded: {
                lazySink.R.Warm.reset();
                TEasyLazyText &lazy = *lazySink.Lazy;
                // Closes the tables of chunk starts with the end of the file and of the text,
                // before Finish makes use of them.
                lazy.ByteStart.push_back(qsizetype(lazy.Bytes->Size()));
                lazy.UnitStart.push_back(lazySink.UnitEnd);
                lazy.Finish(LazyResidentBytes);
                return TRead::Lazy;
            }
            case foundation::TUtf8Load::NotUtf8:
                // Decoded as it is read, below; what was kept of the bytes goes first.
                lazySink.R.Drop();
                lazySink.Lazy.reset();
                break;
            }
        }
        if (!foundation::LoadDocumentLines(FileName, text, Encoding, Detected, &sink))
            return TRead::Failed;
        sink.R.Warm.reset();
        return TRead::Text;
    };
    TRead got = TRead::Failed;
    // A file a confined scope holds is read through it, and that scope is the calling
    // thread's: such a file is read here.
    QString rel;
    // Small files are read directly, as the window would hardly be held up.
    if (ServeEvents && size >= ServeEventsBytes &&
        !platform::ConfinedScope::folderFor(FileName, rel))
        foundation::RunServingEvents([&] { got = read(); });
    else
        got = read();
    switch (got) {
    case TRead::Failed:
        return false;
    case TRead::Lazy:
        AdoptLoaded(lazySink.R.Lines, QString(), std::move(lazySink.Lazy));
        return true;
    case TRead::Text:
        AdoptLoaded(sink.R.Lines, std::move(text), nullptr);
        return true;
    }
    return false;
}

bool TEasyStrings::LoadFromFile(const QString &FileName)
{
    QFile f(FileName);
    if (!platform::openRegularForReading(f))
        return false;
    LoadFromStream(&f);
    return true;
}

void TEasyStrings::SaveToStream(QIODevice *Stream,
                                std::optional<QStringConverter::Encoding> Encoding)
{
    if (!Stream)
        return;
    // A store marked as Unicode by its loading is written as little-endian UTF-16 with a byte
    // order mark, whatever Encoding asks for; otherwise Encoding counts, with UTF-8 as the
    // default.
    const QStringConverter::Encoding enc =
        FLoadSaveAsUnicode ? QStringConverter::Utf16LE : Encoding.value_or(QStringConverter::Utf8);
    // One encoder serves all the chunks, so the byte order mark is written once and a chunk
    // continues where the last one ended.
    QStringEncoder encoder(enc, FLoadSaveAsUnicode ? QStringConverter::Flag::WriteBom
                                                   : QStringConverter::Flag::Default);
    QString chunk;
    chunk.reserve(1 << 20);
    for (int i = 0; i < Count(); ++i) {
        chunk += Get(i);
        chunk += QLatin1String("\r\n");
        // Written out in pieces of about a million units, so that the text is not built up whole
        // beside the lines. A single long line can make a piece larger.
        if (chunk.size() >= (1 << 20)) {
            Stream->write(encoder.encode(chunk));
            chunk.clear();
        }
    }
    if (!chunk.isEmpty())
        Stream->write(encoder.encode(chunk));
}

void TEasyStrings::PlaceNavigateBackMark(int Line, int Char, QPoint OldPos, bool Forced)
{
    FNavigateBackLines.PlaceNavigateBackMark(Line, Char, OldPos, Forced);
}

// Repeated calls for the same line are stopped by the cached line number, without a search through
// the marks.
void TEasyStrings::PutNavigateBackMark(int Line)
{
    if (!Valid(Line) || Line == FNavigateBackLines.CachedAddedLine())
        return;
    FNavigateBackLines.AddItem(Line, 1);
    FNavigateBackLines.SetCachedAddedLine(Line);
}

void TEasyStrings::NavigateBack(bool MoveUp, int &Line, int &Char)
{
    FNavigateBackLines.NavigateBack(MoveUp, Line, Char);
}

// Estimates the memory spent beyond the text of the lines: records, extras, contexts, codes and
// loaded text no line uses.
size_t TEasyStrings::OverheadBytes() const
{
    size_t bytes = size_t(Capacity()) * sizeof(LineRec);
    size_t sharedChars = 0;
    for (int i = 0; i < Count(); ++i) {
        const LineRec &r = FLines[i];
        if (r.Bits & FlagExtra) {
            bytes += sizeof(TEasyStringExtra) + size_t(r.Extra->HiddenMark.capacity()) * 2;
            if (r.Extra->Long) {
                // A long line counts with what it holds itself; its length is not part of the
                // shared text summed below.
                bytes += r.Extra->Long->HeldBytes();
                continue;
            }
        }
        if (!(r.Bits & FlagOwnsText))
            sharedChars += size_t(r.Len);
    }
    size_t arenaChars = 0;
    for (const QString &a : FArenas)
        arenaChars += size_t(a.capacity());
    // Loaded text that no line points at is overhead: line breaks and lines edited since. A buffer
    // of 1000 units whose lines use 900 adds 100 units, or 200 bytes.
    if (arenaChars > sharedChars)
        bytes += (arenaChars - sharedChars) * sizeof(char16_t);
    return bytes + FContexts.Bytes() + FCodeChars * sizeof(char16_t) +
           FCodes.size() * (sizeof(CodeEntry) + 4 * sizeof(void *) + sizeof(int));
}

// ---------------------------------------------------------------------------
// SearchLines

namespace {

// Folds unit by unit, so the length does not change and a position found in the folded line is
// right for the original too.
QString FoldString(const QString &S)
{
    QString r = S;
    QChar *p = r.data();
    for (qsizetype i = 0; i < r.size(); ++i)
        p[i] = QChar(FoldUnit(p[i].unicode()));
    return r;
}

bool IsDelim(QChar c, const TCharSet &DelimSet)
{
    return DelimSet.Contains(c);
}

// The word around a match at 1-based X: its 1-based start S and end E.
void WordAround(const QString &s, int X, int &S, int &E, const TCharSet &DelimSet)
{
    // In "foo bar" with X at 5, the character before is a blank, so S stays at 5, and E runs to 7.
    S = X;
    while (S > 1 && !IsDelim(s[S - 2], DelimSet))
        --S;
    E = X;
    while (E < s.size() && !IsDelim(s[E], DelimSet))
        ++E;
}

} // namespace

// Searches from Pt, whose x counts from 1 and y from 0, and on success leaves Pt at the start of
// the match. An x of 0 means no match in the line. Len starts as the length of Text, and a
// MatchFunc may change it.
bool SearchLines(const QString &Text, const TEasyStrings &Lines, uint8_t Options,
                 const TEasyMatchFunc &MatchFunc, int &Len, QPoint &Pt, const TCharSet &DelimSet)
{
    Len = int(Text.size());
    if (Text.isEmpty() || Lines.Count() == 0)
        return false;
    const bool cs = Options & soCaseSensitive;
    const bool whole = Options & soWholeWord;
    const bool forward = Options & soForward;
    // Only the plain search folds case, on both the text and the lines. A MatchFunc gets the line
    // unfolded and has to deal with case itself.
    const bool fold = !cs && !MatchFunc;
    const QString t = fold ? FoldString(Text) : Text;
    auto readLine = [&](int y) {
        // Trailing blanks are cut off first, so a match cannot lie in them.
        QString s = TrimRightBlanks(Lines.Get(y));
        return fold ? FoldString(s) : s;
    };

    if (forward) {
        while (Pt.y() < Lines.Count()) {
            const QString line = readLine(Pt.y());
            // An empty line is still offered to a MatchFunc, whose pattern may match nothing at
            // all; a plain text cannot match there.
            while (line.size() >= Pt.x() || (line.isEmpty() && Pt.x() == 1 && MatchFunc)) {
                bool found = false;
                if (MatchFunc) {
                    found = MatchFunc(line, Pt, true, Len);
                    if (!found)
                        Pt.setX(0);
                } else {
                    Pt.setX(PosFrom(t, line, std::max(Pt.x(), 1)));
                }
                if (whole && Pt.x() != 0 && !line.isEmpty()) {
                    int S = 0, E = 0;
                    WordAround(line, Pt.x(), S, E, DelimSet);
                    // The match has to start where the word starts and be as long as the word.
                    // "bar" in "foobar bar" is first found at 4, within the word 1 to 6, and
                    // refused. The search goes on from 6 and finds the word at 8 to 10.
                    if (!(S == Pt.x() && E - S + 1 == Len)) {
                        // Steps at least one character forward, so the loop comes to an end even
                        // where the word ends at the match itself.
                        Pt.setX(std::max(E, Pt.x() + 1));
                        continue;
                    }
                }
                if (found || Pt.x() != 0)
                    return true;
                break;
            }
            Pt.setY(Pt.y() + 1);
            Pt.setX(1);
        }
        return false;
    }

    while (Pt.y() >= 0) {
        const QString line = readLine(Pt.y());
        if (Pt.x() > 0 || (line.isEmpty() && Pt.x() == 0 && MatchFunc)) {
            // The starting column may lie behind the trimmed line, so it is brought back to its
            // end.
            Pt.setX(std::min<int>(Pt.x(), int(line.size())));
            for (;;) {
                bool found = false;
                if (MatchFunc) {
                    found = MatchFunc(line, Pt, false, Len);
                    if (!found)
                        Pt.setX(0);
                } else {
                    Pt.setX(LastPos(t, line, Pt.x()));
                }
                if (whole && Pt.x() != 0 && !line.isEmpty()) {
                    int S = 0, E = 0;
                    WordAround(line, Pt.x(), S, E, DelimSet);
                    if (!(S == Pt.x() && E - S + 1 == Len)) {
                        // Goes on before the word just refused, as nothing inside it can be a
                        // whole word. If the word starts the line, the line is done.
                        Pt.setX(S - 1);
                        if (Pt.x() <= 0) {
                            Pt.setX(0);
                            break;
                        }
                        continue;
                    }
                }
                if (found || Pt.x() != 0)
                    return true;
                break;
            }
        }
        Pt.setY(Pt.y() - 1);
        // The line above is searched from its end. An empty one gets 0, the value under which a
        // MatchFunc is still asked about it.
        if (Pt.y() >= 0)
            Pt.setX(Lines.LineLength(Pt.y()) > 0 ? int(Lines.Get(Pt.y()).size()) : 0);
    }
    return false;
}

} // namespace editor
