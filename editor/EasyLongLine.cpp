#include "editor/EasyLongLine.h"
#include "editor/EasyLazyText.h"

#include <QCoreApplication>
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

// Slices of this many characters at most are handed to a writer.
constexpr qsizetype kWriteSlice = qsizetype(1) << 20;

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
    // half the budget's bytes keep decoded all that they read.
    FBudget = std::max<qsizetype>(qsizetype(Budget / 4), FBlock * KeepLatest);
    if (Units > 0) {
        FPieces.push_back(Piece{0, Units, false});
        FStarts = {0, Units};
    } else {
        FStarts = {0};
    }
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
    if (FMarks.empty())
        FMarks.emplace_back(0, 0);
    // The marks are made as far as asked, the first time.
    while (FMarks.back().first + FMarkStep <= U && FMarks.back().second < FSourceBytes) {
        auto [u, b] = FMarks.back();
        const qsizetype target = u + FMarkStep;
        while (u < target && b < FSourceBytes) {
#if defined(__SSE2__)
            if (b + 16 <= FSourceBytes && u + 16 <= target) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(FSource + b));
                if (_mm_movemask_epi8(v) == 0) {
                    b += 16;
                    u += 16;
                    continue;
                }
            }
#endif
            const int n = SequenceBytes(FSource[b]);
            b += n;
            u += n == 4 ? 2 : 1;
        }
        FMarks.emplace_back(u, std::min(b, FSourceBytes));
    }
    auto it = std::upper_bound(FMarks.begin(), FMarks.end(), U,
                               [](qsizetype v, const auto &m) { return v < m.first; });
    auto [u, b] = *(it - 1);
    while (u < U && b < FSourceBytes) {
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

int TEasyLongLine::PieceAt(qsizetype Pos) const
{
    const int k = int(std::upper_bound(FStarts.begin(), FStarts.end(), Pos) - FStarts.begin()) - 1;
    return std::clamp(k, 0, std::max(int(FPieces.size()) - 1, 0));
}

void TEasyLongLine::Extract(qsizetype From, qsizetype Len, char16_t *Out) const
{
    From = std::clamp<qsizetype>(From, 0, FUnits);
    const qsizetype end = std::min(FUnits, From + std::max<qsizetype>(Len, 0));
    for (int k = PieceAt(From); From < end; ++k) {
        const Piece &p = FPieces[size_t(k)];
        const qsizetype off = From - FStarts[size_t(k)];
        const qsizetype n = std::min(end, FStarts[size_t(k) + 1]) - From;
        if (p.Added)
            std::memcpy(Out, FAdded.data() + p.From + off, size_t(n) * sizeof(char16_t));
        else
            DecodeSource(p.From + off, n, Out);
        Out += n;
        From += n;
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
        if (!FDone[size_t(b)]) {
            const qsizetype start = b * FBlock;
            const qsizetype n = std::min(FBlock, FUnits - start);
            Extract(start, n, FBase + start);
            FDone[size_t(b)] = uint32_t(n);
            FResident += n;
            added = true;
        }
        FUsed[size_t(b)] = ++FClock;
    }
    if (added && FResident > FBudget)
        ScheduleTrim();
}

int TEasyLongLine::SplitAt(qsizetype Pos)
{
    const int k = int(std::upper_bound(FStarts.begin(), FStarts.end(), Pos) - FStarts.begin()) - 1;
    if (k < 0 || k >= int(FPieces.size()) || FStarts[size_t(k)] == Pos)
        return std::max(k, 0);
    Piece &p = FPieces[size_t(k)];
    const qsizetype off = Pos - FStarts[size_t(k)];
    const Piece rest{p.From + off, p.Units - off, p.Added};
    p.Units = off;
    FPieces.insert(FPieces.begin() + k + 1, rest);
    FStarts.insert(FStarts.begin() + k + 1, Pos);
    return k + 1;
}

void TEasyLongLine::Forget(qsizetype FromBlock)
{
    const qsizetype blocks = qsizetype(FDone.size());
    bool any = false;
    for (qsizetype b = std::max<qsizetype>(FromBlock, 0); b < blocks; ++b)
        if (FDone[size_t(b)]) {
            FResident -= FDone[size_t(b)];
            FDone[size_t(b)] = 0;
            any = true;
        }
    if (any)
        FText->Release(size_t(FromBlock * FBlock) * sizeof(char16_t), FText->Size());
}

void TEasyLongLine::Replace(qsizetype Pos, qsizetype Del, QStringView Ins)
{
    Pos = std::clamp<qsizetype>(Pos, 0, FUnits);
    Del = std::clamp<qsizetype>(Del, 0, FUnits - Pos);
    const qsizetype n = Ins.size();
    if (Del == 0 && n == 0)
        return;
    const int a = SplitAt(Pos);
    const int b = Del ? SplitAt(Pos + Del) : a;
    FPieces.erase(FPieces.begin() + a, FPieces.begin() + b);
    int k = a;
    if (n) {
        // Typing on after the text typed last extends its piece.
        if (a > 0 && FPieces[size_t(a) - 1].Added &&
            FPieces[size_t(a) - 1].From + FPieces[size_t(a) - 1].Units == qsizetype(FAdded.size()))
            FPieces[size_t(a) - 1].Units += n;
        else
            FPieces.insert(FPieces.begin() + a, Piece{qsizetype(FAdded.size()), n, true});
        FAdded.insert(FAdded.end(), Ins.utf16(), Ins.utf16() + n);
        k = std::max(a - 1, 0);
    }
    FStarts.resize(FPieces.size() + 1);
    FStarts[0] = 0;
    for (size_t i = size_t(k); i < FPieces.size(); ++i)
        FStarts[i + 1] = FStarts[i] + FPieces[i].Units;
    FUnits = FStarts.back();
    if (Ins.contains(u'\t'))
        FHasTab = 1;
    else if (Del && FHasTab == 1)
        FHasTab = -1;
    if (FUnits > FCap) {
        FText.reset();
        Reserve(FUnits);
        return;
    }
    // What stands from the edit on moved or changed: it is decoded again when read.
    Forget(Pos / FBlock);
}

bool TEasyLongLine::HasTab() const
{
    if (FHasTab >= 0)
        return FHasTab == 1;
    bool tab = false;
    for (size_t k = 0; k < FPieces.size() && !tab; ++k) {
        const Piece &p = FPieces[k];
        if (p.Added) {
            tab = std::find(FAdded.begin() + p.From, FAdded.begin() + p.From + p.Units, u'\t') !=
                  FAdded.begin() + p.From + p.Units;
            continue;
        }
        // A tab is the same byte in UTF-8 and in every code page the loader keeps as bytes.
        bool half = false;
        const qsizetype from = SourceByte(p.From, half);
        const qsizetype to = SourceByte(p.From + p.Units, half);
        tab = std::memchr(FSource + from, '\t', size_t(to - from)) != nullptr;
    }
    FHasTab = tab ? 1 : 0;
    return tab;
}

bool TEasyLongLine::Write(const std::function<bool(QStringView)> &Text,
                          const std::function<bool(QByteArrayView)> &Bytes) const
{
    std::vector<char16_t> scratch;
    for (const Piece &p : FPieces) {
        if (p.Added) {
            if (!Text(QStringView(FAdded.data() + p.From, p.Units)))
                return false;
            continue;
        }
        if (Bytes && !FTable) {
            bool h0 = false, h1 = false;
            const qsizetype from = SourceByte(p.From, h0);
            const qsizetype to = SourceByte(p.From + p.Units, h1);
            if (!h0 && !h1) {
                if (!Bytes(
                        QByteArrayView(reinterpret_cast<const char *>(FSource) + from, to - from)))
                    return false;
                continue;
            }
        }
        for (qsizetype at = 0; at < p.Units;) {
            const qsizetype n = std::min(kWriteSlice, p.Units - at);
            scratch.resize(size_t(n));
            DecodeSource(p.From + at, n, scratch.data());
            if (!Text(QStringView(scratch.data(), n)))
                return false;
            at += n;
        }
    }
    return true;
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
    for (size_t k = 1; k < FPieces.size(); ++k) {
        const qsizetype at = FStarts[k];
        const qsizetype from = std::max<qsizetype>(at - reach, 0);
        const qsizetype n = std::min(FUnits, at + reach) - from;
        Extract(from, n, around.data());
        if (QStringView(around.data(), n).contains(Text))
            return true;
    }
    return false;
}

size_t TEasyLongLine::HeldBytes() const
{
    return size_t(FResident) * sizeof(char16_t) + FAdded.capacity() * sizeof(char16_t) +
           FPieces.capacity() * sizeof(Piece) + FStarts.capacity() * sizeof(qsizetype) +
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
