#include "editor/EasyLongLine.h"
#include "editor/EasyLazyText.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace editor {

namespace {

// The bytes of the UTF-8 sequence led by C. The loader took the line's bytes only when
// every sequence was well-formed, so the lead byte alone tells.
inline int SequenceBytes(unsigned C)
{
    return C < 0x80 ? 1 : C < 0xE0 ? 2 : C < 0xF0 ? 3 : 4;
}

// Steps B (bytes) and U (characters) over sixteen ASCII bytes at once where the next
// sixteen are all ASCII and lie before both ends; false where they do not.
inline bool SkipAsciiSixteen(const unsigned char *Source, qsizetype Bytes, qsizetype &B,
                             qsizetype &U, qsizetype UEnd)
{
#if defined(__SSE2__)
    if (B + 16 <= Bytes && U + 16 <= UEnd) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Source + B));
        if (_mm_movemask_epi8(v) == 0) {
            B += 16;
            U += 16;
            return true;
        }
    }
#endif
    return false;
}

// Slices of this many characters at most are handed to a writer.
constexpr qsizetype kWriteSlice = qsizetype(1) << 20;

// Characters decoded at a time at most past what is read, within a block.
constexpr qsizetype kRealizeStep = 4096;

// Adds to Counts[k] how often Needles[k] (K of them, at most 16) stands in the N bytes at P.
void CountBytes(const unsigned char *P, qsizetype N, const unsigned char *Needles, int K,
                qsizetype *Counts)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    __m128i needle[16];
    for (int k = 0; k < K; ++k)
        needle[k] = _mm_set1_epi8(char(Needles[k]));
    const __m128i zero = _mm_setzero_si128();
    while (N - i >= 16) {
        // Byte counters, summed before any of them can pass 255.
        __m128i acc[16];
        for (int k = 0; k < K; ++k)
            acc[k] = zero;
        const qsizetype end = i + std::min<qsizetype>((N - i) / 16, 255) * 16;
        for (; i < end; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(P + i));
            for (int k = 0; k < K; ++k)
                acc[k] = _mm_sub_epi8(acc[k], _mm_cmpeq_epi8(v, needle[k]));
        }
        for (int k = 0; k < K; ++k) {
            const __m128i s = _mm_sad_epu8(acc[k], zero);
            Counts[k] += _mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8));
        }
    }
#endif
    for (; i < N; ++i)
        for (int k = 0; k < K; ++k)
            Counts[k] += P[i] == Needles[k];
}

} // namespace

TEasyLongLine::TEasyLongLine(std::shared_ptr<foundation::TLargeBuffer> Bytes,
                             std::shared_ptr<const foundation::TByteTable> Table,
                             qsizetype ByteFrom, qsizetype ByteCount, qsizetype Units,
                             qint64 Budget)
    : FBytes(std::move(Bytes)), FTable(std::move(Table)), FSourceBytes(ByteCount),
      FSourceUnits(Units), FUnits(Units), FBlock(std::max<qsizetype>(BlockUnits, 1)),
      FMarkStep(std::max<qsizetype>(MarkStep, 1))
{
    FSource = reinterpret_cast<const unsigned char *>(FBytes->Data()) + ByteFrom;
    FIdentity = FTable || Units == ByteCount;
    // A long line is read a view and a parse slice at a time, never much of it at once:
    // a quarter of the budget's bytes keeps decoded all that they read.
    FBudget = std::max<qsizetype>(qsizetype(Budget / 8), FBlock * KeepLatest);
    FRuns.emplace_back();
    if (Units > 0)
        FRuns[0].Pieces.push_back(Piece{0, Units, false});
    FRuns[0].Units = Units;
    FRunStarts = {0, Units};
    Reserve(Units);
}

void TEasyLongLine::Reserve(qsizetype Units)
{
    if (FText && Units <= FCap)
        return;
    // Room to type on: the pages cost nothing until written.
    FCap = Units + Units / 8 + 16 * FBlock;
    FText = std::make_unique<foundation::TLargeBuffer>(size_t(FCap) * sizeof(char16_t), false);
    FBase = reinterpret_cast<char16_t *>(FText->Data());
    const size_t blocks = size_t((FCap + FBlock - 1) / FBlock);
    FDone.assign(blocks, 0);
    FUsed.assign(blocks, 0);
    FResident = 0;
}

qsizetype TEasyLongLine::SourceByte(qsizetype U, bool &Half) const
{
    Half = false;
    if (FIdentity)
        return U;
    // Readers on several threads may make the marks at once.
    std::lock_guard<std::mutex> guard(FMarksLock);
    if (FMarks.empty())
        FMarks.emplace_back(0, 0);
    // The marks are made as far as asked, the first time.
    while (FMarks.back().first + FMarkStep <= U && FMarks.back().second < FSourceBytes) {
        auto [u, b] = FMarks.back();
        const qsizetype target = u + FMarkStep;
        while (u < target && b < FSourceBytes) {
            if (SkipAsciiSixteen(FSource, FSourceBytes, b, u, target))
                continue;
            const int n = SequenceBytes(FSource[b]);
            b += n;
            u += n == 4 ? 2 : 1;
        }
        FMarks.emplace_back(u, std::min(b, FSourceBytes));
    }
    auto it = std::upper_bound(FMarks.begin(), FMarks.end(), U,
                               [](qsizetype v, const auto &m) { return v < m.first; });
    auto [u, b] = *(it - 1);
    // Up to a mark's step from the mark, for every piece a search reads: ASCII runs in
    // sixteens, as the marks are made.
    while (u < U && b < FSourceBytes) {
        if (SkipAsciiSixteen(FSource, FSourceBytes, b, u, U))
            continue;
        const int n = SequenceBytes(FSource[b]);
        const int units = n == 4 ? 2 : 1;
        if (u + units > U) {
            Half = true;
            return b;
        }
        u += units;
        b += n;
    }
    return b;
}

void TEasyLongLine::DecodeSource(qsizetype From, qsizetype Len, char16_t *Out) const
{
    if (Len <= 0)
        return;
    if (FIdentity) {
        const char *from = reinterpret_cast<const char *>(FSource) + From;
        if (FTable)
            foundation::DecodeSingleByteLines(from, Len, Out, Out + Len, *FTable);
        else
            foundation::DecodeUtf8Lines(from, Len, Out, Out + Len);
        return;
    }
    bool half = false;
    qsizetype b = SourceByte(From, half);
    char16_t *o = Out, *const end = Out + Len;
    const auto decode = [&](bool SkipHigh) {
        const unsigned c = FSource[b];
        const int n = SequenceBytes(c);
        switch (n) {
        case 1:
            *o++ = char16_t(c);
            break;
        case 2:
            *o++ = char16_t(((c & 0x1F) << 6) | (FSource[b + 1] & 0x3F));
            break;
        case 3:
            *o++ = char16_t(((c & 0x0F) << 12) | ((FSource[b + 1] & 0x3F) << 6) |
                            (FSource[b + 2] & 0x3F));
            break;
        default: {
            const char32_t cp = ((c & 0x07) << 18) | ((FSource[b + 1] & 0x3F) << 12) |
                                ((FSource[b + 2] & 0x3F) << 6) | (FSource[b + 3] & 0x3F);
            if (!SkipHigh)
                *o++ = QChar::highSurrogate(cp);
            if (o < end)
                *o++ = QChar::lowSurrogate(cp);
        }
        }
        b += n;
    };
    if (half)
        decode(true);
    while (o < end) {
#if defined(__SSE2__)
        if (end - o >= 16 && b + 16 <= FSourceBytes) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(FSource + b));
            if (_mm_movemask_epi8(v) == 0) {
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(v, zero));
                o += 16;
                b += 16;
                continue;
            }
        }
#endif
        decode(false);
    }
}

TEasyLongLine::Place TEasyLongLine::PlaceOf(qsizetype Pos) const
{
    const size_t r = size_t(std::clamp<ptrdiff_t>(
        std::upper_bound(FRunStarts.begin(), FRunStarts.end() - 1, Pos) - FRunStarts.begin() - 1, 0,
        ptrdiff_t(FRuns.size()) - 1));
    Place at{r, 0, FRunStarts[r]};
    const std::vector<Piece> &pieces = FRuns[r].Pieces;
    while (at.Index < pieces.size() && at.Start + pieces[at.Index].Units <= Pos)
        at.Start += pieces[at.Index++].Units;
    return at;
}

qsizetype TEasyLongLine::PieceCount() const
{
    qsizetype n = 0;
    for (const Run &r : FRuns)
        n += qsizetype(r.Pieces.size());
    return n;
}

template <typename F> bool TEasyLongLine::EachPiece(F Each) const
{
    qsizetype at = 0;
    for (const Run &r : FRuns)
        for (const Piece &p : r.Pieces) {
            if (!Each(p, at))
                return false;
            at += p.Units;
        }
    return true;
}

void TEasyLongLine::Extract(qsizetype From, qsizetype Len, char16_t *Out) const
{
    From = std::clamp<qsizetype>(From, 0, FUnits);
    const qsizetype end = std::min(FUnits, From + std::max<qsizetype>(Len, 0));
    if (From >= end)
        return;
    Place at = PlaceOf(From);
    for (qsizetype start = at.Start; From < end;) {
        if (at.Index >= FRuns[at.Run].Pieces.size()) {
            ++at.Run;
            at.Index = 0;
            continue;
        }
        const Piece &p = FRuns[at.Run].Pieces[at.Index];
        const qsizetype off = From - start;
        const qsizetype n = std::min(end, start + p.Units) - From;
        if (p.Added)
            std::memcpy(Out, FAdded.data() + p.From + off, size_t(n) * sizeof(char16_t));
        else
            DecodeSource(p.From + off, n, Out);
        Out += n;
        From += n;
        start += p.Units;
        ++at.Index;
    }
}

void TEasyLongLine::Realize(qsizetype From, qsizetype Len)
{
    From = std::clamp<qsizetype>(From, 0, FUnits);
    const qsizetype end = std::min(FUnits, From + std::max<qsizetype>(Len, 0));
    if (end <= From)
        return;
    std::lock_guard<std::mutex> guard(FLock);
    if (From == 0 && end == FUnits && FUnits > FBlock)
        ++FWholeReads;
    bool added = false;
    for (qsizetype b = From / FBlock, last = (end - 1) / FBlock; b <= last; ++b) {
        const qsizetype start = b * FBlock;
        const qsizetype n = std::min(FBlock, FUnits - start);
        const qsizetype have = FDone[size_t(b)];
        // Up to what is read, a step further: an edit keeps what stands before it in its
        // block, so reading on from an edit decodes what was read there, not the block.
        const qsizetype need = b < last ? n : end - start;
        const qsizetype want =
            b < last ? n : std::min(n, ((need + kRealizeStep - 1) / kRealizeStep) * kRealizeStep);
        if (have < need) {
            Extract(start + have, want - have, FBase + start + have);
            FDone[size_t(b)] = uint32_t(want);
            FResident += want - have;
            FResidentPeak = std::max(FResidentPeak, FResident);
            FDecoded += want - have;
            added = true;
        }
        FUsed[size_t(b)] = ++FClock;
    }
    if (added && FResident > FBudget)
        ScheduleTrim();
}

bool TEasyLongLine::OnOwningThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

const char16_t *TEasyLongLine::Peek(qsizetype From, qsizetype Len, std::vector<char16_t> &Scratch)
{
    From = std::clamp<qsizetype>(From, 0, FUnits);
    Len = std::clamp<qsizetype>(Len, 0, FUnits - From);
    const bool owner = OnOwningThread();
    Scratch.resize(std::max(Scratch.size(), size_t(owner ? 0 : std::max<qsizetype>(Len, 1))));
    {
        std::lock_guard<std::mutex> guard(FLock);
        bool decoded = true;
        for (qsizetype b = From / FBlock, end = From + Len; decoded && b * FBlock < end; ++b)
            decoded = b * FBlock + qsizetype(FDone[size_t(b)]) >= std::min(end, (b + 1) * FBlock);
        if (decoded) {
            // Blocks are given back on the event loop's thread (by the trim, and by a
            // parse going through the line), under the lock: a reader on another thread
            // reading in place once the lock is let go could find a block given back under
            // it, its text turned to zeros. Such a reader gets a copy taken under the lock.
            if (owner)
                return FBase + From;
            std::memcpy(Scratch.data(), FBase + From, size_t(Len) * sizeof(char16_t));
            return Scratch.data();
        }
    }
    Scratch.resize(size_t(std::max<qsizetype>(Len, 1)));
    Extract(From, Len, Scratch.data());
    return Scratch.data();
}

TEasyLongLine::Place TEasyLongLine::SplitAt(qsizetype Pos)
{
    Place at = PlaceOf(Pos);
    std::vector<Piece> &pieces = FRuns[at.Run].Pieces;
    if (at.Index >= pieces.size() || at.Start == Pos)
        return at;
    Piece &p = pieces[at.Index];
    const qsizetype off = Pos - at.Start;
    const Piece rest{p.From + off, p.Units - off, p.Added};
    p.Units = off;
    pieces.insert(pieces.begin() + ptrdiff_t(at.Index) + 1, rest);
    ++at.Index;
    at.Start = Pos;
    return at;
}

void TEasyLongLine::RecountFrom(size_t R)
{
    FRunStarts.resize(FRuns.size() + 1);
    for (size_t r = R; r < FRuns.size(); ++r)
        FRunStarts[r + 1] = FRunStarts[r] + FRuns[r].Units;
    FUnits = FRunStarts.back();
}

void TEasyLongLine::Forget(qsizetype FromBlock, qsizetype ToBlock)
{
    FromBlock = std::max<qsizetype>(FromBlock, 0);
    ToBlock = std::min(ToBlock, qsizetype(FDone.size()));
    // Only the pages of decoded blocks are given back: a range over the rest of a long
    // line's reserve (mostly never written) costs the kernel a walk over all of it.
    std::vector<std::pair<size_t, size_t>> pages;
    for (qsizetype b = FromBlock; b < ToBlock; ++b)
        if (FDone[size_t(b)])
            DropBlock(b, pages);
    if (!pages.empty())
        FText->Release(std::move(pages));
}

void TEasyLongLine::DropBlock(qsizetype B, std::vector<std::pair<size_t, size_t>> &Pages)
{
    const size_t done = FDone[size_t(B)];
    FResident -= qsizetype(done);
    Pages.emplace_back(size_t(B * FBlock) * sizeof(char16_t),
                       std::min((size_t(B * FBlock) + done) * sizeof(char16_t), FText->Size()));
    FDone[size_t(B)] = 0;
}

void TEasyLongLine::Patch(qsizetype Pos, qsizetype Del, QStringView Ins)
{
    const qsizetype n = Ins.size();
    const qsizetype first = Pos / FBlock;
    if (n == Del) {
        // The same length: what is decoded stays where it is, the new characters written
        // over the old ones.
        for (qsizetype b = first; b * FBlock < Pos + n && b < qsizetype(FDone.size()); ++b) {
            const qsizetype from = std::max(Pos, b * FBlock);
            const qsizetype to = std::min(Pos + n, b * FBlock + qsizetype(FDone[size_t(b)]));
            if (to > from)
                std::memcpy(FBase + from, Ins.utf16() + (from - Pos),
                            size_t(to - from) * sizeof(char16_t));
        }
        return;
    }
    // The edit's block keeps what stands before the edit, then the new characters and what
    // followed the deleted ones there, as far as those were decoded; later blocks moved.
    const qsizetype start = first * FBlock;
    const qsizetype oldDone = FDone[size_t(first)];
    qsizetype done = std::min(oldDone, Pos - start);
    if (oldDone >= Pos - start && oldDone > 0) {
        const qsizetype room = std::min(start + FBlock, FUnits) - Pos;
        const qsizetype insN = std::clamp<qsizetype>(n, 0, room);
        qsizetype tailN = 0;
        if (insN == n && Pos + Del <= start + oldDone)
            tailN = std::min(start + oldDone - (Pos + Del), room - insN);
        if (tailN > 0)
            std::memmove(FBase + Pos + n, FBase + Pos + Del, size_t(tailN) * sizeof(char16_t));
        if (insN > 0)
            std::memcpy(FBase + Pos, Ins.utf16(), size_t(insN) * sizeof(char16_t));
        done = Pos - start + insN + tailN;
    }
    FResident += done - oldDone;
    FResidentPeak = std::max(FResidentPeak, FResident);
    FDone[size_t(first)] = uint32_t(done);
    Forget(first + 1, qsizetype(FDone.size()));
}

void TEasyLongLine::Replace(qsizetype Pos, qsizetype Del, QStringView Ins)
{
    Pos = std::clamp<qsizetype>(Pos, 0, FUnits);
    Del = std::clamp<qsizetype>(Del, 0, FUnits - Pos);
    const qsizetype n = Ins.size();
    if (Del == 0 && n == 0)
        return;
    ++FEdits;
    Place at = SplitAt(Pos);
    const size_t first = at.Run, index = at.Index;
    // The deleted characters' pieces go, the last one cut at the deletion's end.
    for (qsizetype left = Del; left > 0;) {
        std::vector<Piece> &pieces = FRuns[at.Run].Pieces;
        if (at.Index >= pieces.size()) {
            ++at.Run;
            at.Index = 0;
            continue;
        }
        Piece &p = pieces[at.Index];
        const qsizetype take = std::min(left, p.Units);
        FRuns[at.Run].Units -= take;
        left -= take;
        if (take == p.Units) {
            pieces.erase(pieces.begin() + ptrdiff_t(at.Index));
        } else {
            p.From += take;
            p.Units -= take;
        }
    }
    const size_t last = at.Run;
    if (n) {
        // Typing on after the text typed last extends its piece.
        size_t run = first;
        Piece *before = nullptr;
        if (index > 0) {
            before = &FRuns[first].Pieces[index - 1];
        } else if (first > 0 && !FRuns[first - 1].Pieces.empty()) {
            run = first - 1;
            before = &FRuns[run].Pieces.back();
        }
        if (before && before->Added && before->From + before->Units == qsizetype(FAdded.size())) {
            before->Units += n;
            FRuns[run].Units += n;
        } else {
            std::vector<Piece> &pieces = FRuns[first].Pieces;
            pieces.insert(pieces.begin() + ptrdiff_t(index),
                          Piece{qsizetype(FAdded.size()), n, true});
            FRuns[first].Units += n;
        }
        FAdded.insert(FAdded.end(), Ins.utf16(), Ins.utf16() + n);
    }
    // Runs left empty go (one stays), a run grown too long is halved.
    size_t from = first > 0 ? first - 1 : 0;
    for (size_t r = std::min(last, FRuns.size() - 1) + 1; r-- > first && FRuns.size() > 1;)
        if (FRuns[r].Pieces.empty())
            FRuns.erase(FRuns.begin() + ptrdiff_t(r));
    if (first < FRuns.size() && FRuns[first].Pieces.size() > 2 * RunPieces) {
        Run &r = FRuns[first];
        Run half;
        half.Pieces.assign(r.Pieces.begin() + ptrdiff_t(RunPieces), r.Pieces.end());
        r.Pieces.resize(RunPieces);
        for (const Piece &p : half.Pieces)
            half.Units += p.Units;
        r.Units -= half.Units;
        FRuns.insert(FRuns.begin() + ptrdiff_t(first) + 1, std::move(half));
    }
    from = std::min(from, FRuns.size() - 1);
    RecountFrom(from);
    if (Ins.contains(u'\t'))
        FHasTab = 1;
    else if (Del && FHasTab == 1)
        FHasTab = -1;
    if (FUnits > FCap) {
        FText.reset();
        Reserve(FUnits);
        return;
    }
    Patch(Pos, Del, Ins);
}

void TEasyLongLine::BeginPass(TEasyLongLinePass &P) const
{
    std::lock_guard<std::mutex> guard(FLock);
    P.Edits = FEdits;
    P.Held.assign(FDone.size(), false);
    for (size_t b = 0; b < FDone.size(); ++b)
        P.Held[b] = FDone[b] != 0;
}

void TEasyLongLine::GiveBack(TEasyLongLinePass &P, qsizetype Pos)
{
    std::lock_guard<std::mutex> guard(FLock);
    if (P.Edits != FEdits || P.Held.size() != FDone.size())
        return;
    const qsizetype end = std::min(std::max<qsizetype>(Pos, 0) / FBlock, qsizetype(FDone.size()));
    std::vector<std::pair<size_t, size_t>> pages;
    for (qsizetype b = 0; b < end; ++b)
        if (FDone[size_t(b)] && !P.Held[size_t(b)])
            DropBlock(b, pages);
    if (!pages.empty())
        FText->Release(std::move(pages));
}

bool TEasyLongLine::HasTab() const
{
    const int known = FHasTab.load();
    if (known >= 0)
        return known == 1;
    const bool tab = !EachPiece([this](const Piece &p, qsizetype) {
        if (p.Added)
            return std::find(FAdded.begin() + p.From, FAdded.begin() + p.From + p.Units, u'\t') ==
                   FAdded.begin() + p.From + p.Units;
        // A tab is the same byte in UTF-8 and in every code page the loader keeps as bytes.
        bool half = false;
        const qsizetype from = SourceByte(p.From, half);
        const qsizetype to = SourceByte(p.From + p.Units, half);
        return std::memchr(FSource + from, '\t', size_t(to - from)) == nullptr;
    });
    FHasTab = tab ? 1 : 0;
    return tab;
}

bool TEasyLongLine::Write(const std::function<bool(QStringView)> &Text,
                          const std::function<bool(QByteArrayView)> &Bytes) const
{
    std::vector<char16_t> scratch;
    return EachPiece([&](const Piece &p, qsizetype) {
        if (p.Added)
            return Text(QStringView(FAdded.data() + p.From, p.Units));
        if (Bytes && !FTable) {
            bool h0 = false, h1 = false;
            const qsizetype from = SourceByte(p.From, h0);
            const qsizetype to = SourceByte(p.From + p.Units, h1);
            if (!h0 && !h1)
                return Bytes(
                    QByteArrayView(reinterpret_cast<const char *>(FSource) + from, to - from));
        }
        for (qsizetype at = 0; at < p.Units;) {
            const qsizetype n = std::min(kWriteSlice, p.Units - at);
            scratch.resize(size_t(n));
            DecodeSource(p.From + at, n, scratch.data());
            if (!Text(QStringView(scratch.data(), n)))
                return false;
            at += n;
        }
        return true;
    });
}

bool TEasyLongLine::MayHold(QByteArrayView Ascii, QStringView Text) const
{
    if (Ascii.isEmpty())
        return true;
    if (memmem(FSource, size_t(FSourceBytes), Ascii.data(), size_t(Ascii.size())))
        return true;
    if (FAdded.empty())
        return false;
    if (QStringView(FAdded.data(), qsizetype(FAdded.size())).contains(Text))
        return true;
    // Across the ends of the pieces.
    const qsizetype reach = Text.size() - 1;
    std::vector<char16_t> around(size_t(2 * reach));
    return !EachPiece([&](const Piece &, qsizetype At) {
        if (At == 0)
            return true;
        const qsizetype from = std::max<qsizetype>(At - reach, 0);
        const qsizetype n = std::min(FUnits, At + reach) - from;
        Extract(from, n, around.data());
        return !QStringView(around.data(), n).contains(Text);
    });
}

void TEasyLongLine::CountAscii(QLatin1StringView Chars, qsizetype *Counts, qsizetype From,
                               qsizetype Len) const
{
    From = std::clamp<qsizetype>(From, 0, FUnits);
    const qsizetype end = Len < 0 ? FUnits : std::min(FUnits, From + Len);
    // The bytes that stand for each character in the source: itself in UTF-8 (no byte of
    // a longer sequence is ASCII), whichever bytes the code page maps to it otherwise.
    unsigned char needles[16];
    int of[16];
    int k = 0;
    for (int c = 0; c < int(Chars.size()) && c < 8; ++c) {
        const unsigned char ch = static_cast<unsigned char>(Chars[c].toLatin1());
        if (!FTable) {
            needles[k] = ch;
            of[k++] = c;
            continue;
        }
        for (int b = 0; b < 256 && k < 16; ++b)
            if ((*FTable)[size_t(b)] == char16_t(ch)) {
                needles[k] = static_cast<unsigned char>(b);
                of[k++] = c;
            }
    }
    qsizetype found[16] = {};
    EachPiece([&](const Piece &p, qsizetype Start) {
        if (Start >= end)
            return false;
        const qsizetype lo = std::max(From, Start) - Start;
        const qsizetype hi = std::min(end, Start + p.Units) - Start;
        if (hi <= lo)
            return true;
        if (p.Added) {
            for (qsizetype i = p.From + lo; i < p.From + hi; ++i)
                for (int c = 0; c < int(Chars.size()) && c < 8; ++c)
                    Counts[c] += FAdded[size_t(i)] == char16_t(Chars[c].unicode());
            return true;
        }
        // The line's ends are known without walking to them.
        bool half = false;
        const qsizetype u0 = p.From + lo, u1 = p.From + hi;
        const qsizetype from = u0 == 0 ? 0 : SourceByte(u0, half);
        const qsizetype to = u1 >= FSourceUnits ? FSourceBytes : SourceByte(u1, half);
        CountBytes(FSource + from, to - from, needles, k, found);
        return true;
    });
    for (int n = 0; n < k; ++n)
        Counts[of[n]] += found[n];
}

size_t TEasyLongLine::HeldBytes() const
{
    size_t pieces = FRuns.capacity() * sizeof(Run) + FRunStarts.capacity() * sizeof(qsizetype);
    for (const Run &r : FRuns)
        pieces += r.Pieces.capacity() * sizeof(Piece);
    std::lock_guard<std::mutex> guard(FMarksLock);
    return size_t(FResident) * sizeof(char16_t) + FAdded.capacity() * sizeof(char16_t) + pieces +
           FMarks.capacity() * sizeof(FMarks[0]) + (FDone.capacity() + FUsed.capacity()) * 4;
}

bool TEasyLongLine::Trim()
{
    std::lock_guard<std::mutex> guard(FLock);
    const uint32_t before = FPassClock;
    FPassClock = FClock;
    std::vector<std::pair<uint32_t, qsizetype>> done;
    for (size_t b = 0; b < FDone.size(); ++b)
        if (FDone[b])
            done.emplace_back(FUsed[b], qsizetype(b));
    std::sort(done.begin(), done.end());
    const size_t candidates = done.size() > size_t(KeepLatest) ? done.size() - KeepLatest : 0;
    for (size_t i = 0; i < candidates && FResident > FBudget / 2; ++i) {
        const auto [used, b] = done[i];
        if (used > before)
            break; // read since the pass before, as is everything after it
        FResident -= FDone[size_t(b)];
        FDone[size_t(b)] = 0;
        FText->Release(size_t(b * FBlock) * sizeof(char16_t),
                       size_t((b + 1) * FBlock) * sizeof(char16_t));
    }
    return FResident > FBudget;
}

void TEasyLongLine::ScheduleTrim()
{
    if (FTrimDue)
        return;
    FTrimDue = true;
    PostTrim(weak_from_this(), 0);
}

void TEasyLongLine::PostTrim(std::weak_ptr<TEasyLongLine> Weak, int DelayMs)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        if (auto self = Weak.lock())
            self->FTrimDue = false;
        return;
    }
    const auto pass = [Weak] {
        const std::shared_ptr<TEasyLongLine> self = Weak.lock();
        if (!self)
            return;
        if (!TEasyLazyText::SafeToTrim() || self->Trim())
            PostTrim(Weak, TEasyLazyText::TrimRetryMs);
        else
            self->FTrimDue = false;
    };
    if (DelayMs > 0)
        QTimer::singleShot(DelayMs, app, pass);
    else
        QMetaObject::invokeMethod(app, pass, Qt::QueuedConnection);
}

} // namespace editor
