#pragma once
// The text of a UTF-8 document kept as its bytes and decoded a chunk at a time: private to
// the line store (EasyStrings.cpp, EasyStringsText.cpp).

#include "foundation/myunicode.h"
#include "foundation/stringprocs.h"
#include "platform/RegularFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <QByteArrayView>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace editor {

// TEasyLazyText
//
// A UTF-8 document is read as its bytes; the lines' records point from the start at where
// their UTF-16 text will stand in one buffer reserved for the whole text (the lines one
// after another, without their breaks), whose pages cost nothing until written. The text
// is decoded a chunk of whole lines at a time, the first time a line of the chunk is read.
// Readers may come from several threads: a chunk is decoded once, under the lock, and
// published through its flag.
//
// A document whose text fits the resident budget gives its bytes back as chunks are
// decoded, and its decoded text never moves and is never freed while the lazy text lives.
// A bigger one keeps its bytes, and the chunks read least lately are given back once more
// than the budget is decoded (two bytes a character would otherwise hold twice the file for
// as long as it is open, once anything has read it all: the highlighter does, when idle).
// A given-back chunk reads as zeros until it is decoded again, at the same place, from the
// same bytes, so a line's pointer never changes; but a view of it must not be kept across
// the event loop, which is where chunks are given back (Trim), and only when no modal loop
// runs and the chunk was not read since the pass before, nor among the latest read.
//
// Once the chunks are read one after another (the highlighter going through the whole
// document, as the views have it do when idle), a thread of its own decodes the rest
// ahead of the reader, so that the decoding, and the system's zeroing of the memory it
// writes, run beside the parse instead of inside it.

struct TEasyLazyText : std::enable_shared_from_this<TEasyLazyText> {
    // Given back once all is decoded (BytesGone). The decoding thread only marks that and
    // lets their pages go: the pointer itself is set while loading and cleared with the
    // text, so that no reader has to hold the lock merely to look at it.
    std::shared_ptr<foundation::TLargeBuffer> Bytes;
    std::atomic<bool> BytesGone{false};
    // The bytes are a single-byte code page's, each decoded through this table (its ASCII
    // bytes stand for themselves), rather than UTF-8.
    std::shared_ptr<const foundation::TByteTable> Table;
    std::unique_ptr<foundation::TLargeBuffer> Text;
    const char16_t *Begin = nullptr, *End = nullptr;
    // Chunk k holds the bytes ByteStart[k]..ByteStart[k+1] decoded at UnitStart[k]; each
    // vector ends with the end of the last chunk.
    std::vector<qsizetype> ByteStart, UnitStart;
    std::unique_ptr<std::atomic<bool>[]> Done;
    // Chunks that hold a very long line, which a TEasyLongLine of its own decodes from the
    // bytes: never decoded here, and their bytes are never given back.
    std::vector<char> Foreign;
    bool KeepBytes = false;
    std::atomic<int> Left{0};
    std::atomic<int> Memo{0}; // the chunk read last
    std::mutex Lock;
    std::atomic<bool> AheadRunning{false}, Stop{false};
    // Readers waiting for a chunk: the thread decoding ahead stands back while there are
    // any, for the lock is not fair and would otherwise go back to it chunk after chunk
    // while a reader waits for the one it needs.
    std::atomic<int> Waiting{0};
    std::thread Ahead;

    // Decoded text may be given back: the bytes stay, and every read goes through Realize
    // so that the chunks in use are known. Used[k] is the read clock when the reader last
    // came to chunk k; Resident counts the characters decoded now.
    bool Evictable = false;
    qsizetype BudgetUnits = 0;
    std::unique_ptr<std::atomic<uint32_t>[]> Used;
    std::atomic<uint32_t> Clock{1};
    std::atomic<qsizetype> Resident{0};
    std::atomic<bool> TrimDue{false};
    uint32_t PassClock = 0; // the clock at the last pass
    // The chunks read latest are never given back, whatever else holds.
    static constexpr int KeepLatest = 8;

    ~TEasyLazyText()
    {
        Stop.store(true, std::memory_order_relaxed);
        if (Ahead.joinable())
            Ahead.join();
    }

    int Chunks() const { return int(ByteStart.size()) - 1; }
    qsizetype UnitsOf(int k) const { return UnitStart[size_t(k) + 1] - UnitStart[size_t(k)]; }
    bool Holds(const char16_t *P) const { return P >= Begin && P < End; }
    bool Complete() const { return Left.load(std::memory_order_acquire) == 0; }
    // Reads need not come through Realize any more.
    bool Settled() const { return !Evictable && Complete(); }
    bool IsForeign(int k) const { return size_t(k) < Foreign.size() && Foreign[size_t(k)]; }

    // Set up once the lines are read: which chunks have anything to decode, and whether
    // decoded text may be given back (Budget: the characters' bytes kept decoded at most).
    void Finish(qint64 Budget)
    {
        Done = std::make_unique<std::atomic<bool>[]>(size_t(Chunks()));
        Used = std::make_unique<std::atomic<uint32_t>[]>(size_t(Chunks()));
        Foreign.resize(size_t(Chunks()), 0);
        int left = 0;
        qsizetype units = 0;
        for (int k = 0; k < Chunks(); ++k) {
            // A chunk of empty lines has nothing to decode.
            const bool empty = UnitsOf(k) == 0 || IsForeign(k);
            Done[size_t(k)].store(empty, std::memory_order_relaxed);
            Used[size_t(k)].store(0, std::memory_order_relaxed);
            left += empty ? 0 : 1;
            units += empty ? 0 : UnitsOf(k);
        }
        Left.store(left, std::memory_order_relaxed);
        BudgetUnits = qsizetype(std::max<qint64>(Budget, 0) / 2);
        Evictable = left > 0 && units > BudgetUnits;
        if (left == 0)
            GiveBackBytes();
    }

    // Whether the bytes are still there to read (under the lock, or on the loading thread).
    bool HasBytes() const { return Bytes && !BytesGone.load(std::memory_order_relaxed); }

    // Every chunk is decoded: the bytes are not read again. Their pages go back unless a
    // very long line decodes its blocks from them still.
    void GiveBackBytes()
    {
        if (BytesGone.exchange(true, std::memory_order_relaxed) || !Bytes)
            return;
        if (!KeepBytes)
            Bytes->Release(0, Bytes->Size());
    }

    // Makes ready for reading the chunks that hold the units P..P+Len.
    void Realize(const char16_t *P, qsizetype Len)
    {
        const qsizetype off = P - Begin;
        const int memo = Memo.load(std::memory_order_relaxed);
        int k = memo;
        if (k >= Chunks() || off < UnitStart[size_t(k)] || off >= UnitStart[size_t(k) + 1])
            k = int(std::upper_bound(UnitStart.begin(), UnitStart.end(), off) - UnitStart.begin()) -
                1;
        if (k != memo) {
            Memo.store(k, std::memory_order_relaxed);
            if (Evictable)
                Used[size_t(k)].store(Clock.fetch_add(1, std::memory_order_relaxed) + 1,
                                      std::memory_order_relaxed);
        }
        for (; k < Chunks() && UnitStart[size_t(k)] < off + Len; ++k)
            if (!Done[size_t(k)].load(std::memory_order_acquire)) {
                if (Chunks() - k > AheadMinChunks && ReadOnTo(k))
                    DecodeAhead(k + 1);
                Waiting.fetch_add(1, std::memory_order_acq_rel);
                Decode(k);
                Waiting.fetch_sub(1, std::memory_order_acq_rel);
                if (Evictable)
                    Used[size_t(k)].store(Clock.fetch_add(1, std::memory_order_relaxed) + 1,
                                          std::memory_order_relaxed);
            }
    }

    // The units P..P+Len of one line for reading once, without making them resident: text
    // decoded now is read where it is, other text is decoded into Scratch (chunk by chunk,
    // ScratchChunk saying which one it holds), so that a reader going through the whole
    // document (a save) leaves no more decoded than before. Valid until the next call or
    // until the event loop runs.
    const char16_t *Peek(const char16_t *P, qsizetype Len, std::vector<char16_t> &Scratch,
                         int &ScratchChunk)
    {
        const qsizetype off = P - Begin;
        const int k =
            int(std::upper_bound(UnitStart.begin(), UnitStart.end(), off) - UnitStart.begin()) - 1;
        if (k < 0 || k >= Chunks() || off + Len > UnitStart[size_t(k) + 1])
            return nullptr;
        if (Done[size_t(k)].load(std::memory_order_acquire))
            return P;
        if (ScratchChunk != k) {
            std::lock_guard<std::mutex> guard(Lock);
            if (Done[size_t(k)].load(std::memory_order_relaxed))
                return P;
            Scratch.resize(size_t(UnitsOf(k)));
            const size_t from = size_t(ByteStart[size_t(k)]), to = size_t(ByteStart[size_t(k) + 1]);
            DecodeLines(Bytes->Data() + from, qsizetype(to - from), Scratch.data(),
                        Scratch.data() + Scratch.size());
            ScratchChunk = k;
        }
        return Scratch.data() + (off - UnitStart[size_t(k)]);
    }

    // Chunk k's bytes, when every line in them ends with Break (its bytes, "\r\n", "\n" or
    // "\r") and its first and last lines are not empty: Lines is then the number of lines in
    // the chunk. Empty otherwise, and for a text
    // that gives its bytes back as it decodes them (another thread may do so at any time):
    // a text that keeps them keeps them until it goes.
    QByteArrayView WholeLines(int k, QByteArrayView Break, int &Lines)
    {
        Lines = 0;
        std::lock_guard<std::mutex> guard(Lock);
        // A code page's bytes are no UTF-8 to copy.
        if (!HasBytes() || !Evictable || Table)
            return {};
        const char *from = Bytes->Data() + ByteStart[size_t(k)];
        const qsizetype n = ByteStart[size_t(k) + 1] - ByteStart[size_t(k)];
        if (n <= 0)
            return {};
        const QByteArrayView bytes(from, n);
        const bool crlf = Break.size() == 2;
        const char mark = Break.back(); // LF for CR LF and LF, CR for CR
        const char other = mark == '\n' ? '\r' : '\n';
        // Its first and last lines hold text: an empty line's place is shared with the lines
        // around it, and at the ends of a chunk with the next or last chunk's lines.
        const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
        if (!bytes.endsWith(Break) || n <= Break.size() || isBreak(bytes.front()) ||
            isBreak(bytes[n - Break.size() - 1]))
            return {};
        qsizetype marks = 0, others = 0;
        for (const char *q = from, *end = from + n;
             (q = static_cast<const char *>(std::memchr(q, mark, size_t(end - q)))); ++q) {
            ++marks;
            if (crlf && (q == from || q[-1] != '\r'))
                return {}; // a lone LF among CR LF
        }
        for (const char *q = from, *end = from + n;
             (q = static_cast<const char *>(std::memchr(q, other, size_t(end - q)))); ++q)
            ++others;
        if (others != (crlf ? marks : 0))
            return {}; // another kind of break in the chunk
        Lines = int(marks);
        return bytes;
    }

    // Whether the document's bytes hold Ascii anywhere, decoded since or not (false once
    // the bytes are dropped). Searched tells whether there were bytes to search: the thread
    // decoding ahead may drop them at any time, so they are looked at under the lock only.
    bool BytesHold(QByteArrayView Ascii, bool &Searched)
    {
        std::lock_guard<std::mutex> guard(Lock);
        Searched = HasBytes();
        return Searched && memmem(Bytes->Data(), size_t(Bytes->Size()), Ascii.data(),
                               size_t(Ascii.size())) != nullptr;
    }
    // Whether the bytes of the chunks not decoded now hold Ascii.
    bool UndecodedBytesHold(QByteArrayView Ascii)
    {
        std::lock_guard<std::mutex> guard(Lock);
        for (int k = 0; k < Chunks(); ++k) {
            if (Done[size_t(k)].load(std::memory_order_relaxed))
                continue;
            const char *from = Bytes->Data() + ByteStart[size_t(k)];
            const size_t n = size_t(ByteStart[size_t(k) + 1] - ByteStart[size_t(k)]);
            if (memmem(from, n, Ascii.data(), size_t(Ascii.size())))
                return true;
        }
        return false;
    }
    // The chunk that holds the unit at Off (-1 when none).
    int ChunkAt(qsizetype Off) const
    {
        const int k =
            int(std::upper_bound(UnitStart.begin(), UnitStart.end(), Off) - UnitStart.begin()) - 1;
        return k >= 0 && k < Chunks() ? k : -1;
    }

    // Fewer chunks than this left after a reader's are not worth a thread.
    static constexpr int AheadMinChunks = 8;
    // Whether the text before chunk k is decoded, this much of it or back to the start:
    // the reader coming to k goes through the text. A screen read across two chunks
    // after a jump does not, and starting the thread would hold up its paint.
    static constexpr qsizetype AheadAfterUnits = 256 << 10;
    bool ReadOnTo(int k) const
    {
        qsizetype units = 0;
        for (int j = k - 1; j >= 0 && units < AheadAfterUnits; --j) {
            if (!Done[size_t(j)].load(std::memory_order_relaxed))
                return false;
            units += UnitsOf(j);
        }
        return k > 0;
    }

    void DecodeAhead(int From)
    {
        if (AheadRunning.exchange(true))
            return;
        std::lock_guard<std::mutex> guard(Lock);
        if (Ahead.joinable())
            Ahead.join(); // an earlier run, finished
        Ahead = std::thread([this, From] {
            const auto decode = [this](int k) {
                while (Waiting.load(std::memory_order_acquire) > 0 &&
                       !Stop.load(std::memory_order_relaxed))
                    std::this_thread::yield();
                if (!Done[size_t(k)].load(std::memory_order_acquire))
                    Decode(k);
            };
            for (int k = From; k < Chunks() && !Stop.load(std::memory_order_relaxed); ++k) {
                // Text that may be given back is decoded only a little ahead of the reader,
                // which it follows when it jumps forward; a reader gone elsewhere for a
                // second ends the run.
                for (int idle = 0; Evictable && !Stop.load(std::memory_order_relaxed); ++idle) {
                    const int reader = Memo.load(std::memory_order_relaxed);
                    k = std::max(k, reader + 1);
                    if (k >= Chunks() ||
                        UnitStart[size_t(k)] - UnitStart[size_t(reader)] <= BudgetUnits / 4)
                        break;
                    if (idle == 500) {
                        k = Chunks();
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                if (k < Chunks())
                    decode(k);
            }
            for (int k = 0; k < From && !Evictable && !Stop.load(std::memory_order_relaxed); ++k)
                decode(k);
            AheadRunning.store(false, std::memory_order_release);
        });
    }

    void Decode(int k)
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (Done[size_t(k)].load(std::memory_order_relaxed))
            return;
        const size_t from = size_t(ByteStart[size_t(k)]), to = size_t(ByteStart[size_t(k) + 1]);
        auto *out = const_cast<char16_t *>(Begin) + UnitStart[size_t(k)];
        if (Table)
            DecodeLines(Bytes->Data() + from, qsizetype(to - from), out,
                        const_cast<char16_t *>(Begin) + UnitStart[size_t(k) + 1]);
        else
            DecodeChunk(Bytes->Data() + from, qsizetype(to - from), out,
                        const_cast<char16_t *>(Begin) + UnitStart[size_t(k) + 1]);
        Done[size_t(k)].store(true, std::memory_order_release);
        const bool last = Left.fetch_sub(1, std::memory_order_acq_rel) == 1;
        if (Evictable) {
            if (Resident.fetch_add(UnitsOf(k), std::memory_order_relaxed) + UnitsOf(k) >
                    BudgetUnits &&
                !TrimDue.exchange(true))
                PostTrim(weak_from_this(), 0);
            return;
        }
        if (last) {
            GiveBackBytes();
            return;
        }
        if (KeepBytes)
            return;
        // The bytes are not read again. A page shared with a neighbour goes back once
        // both are decoded.
        const bool before = k > 0 && Done[size_t(k) - 1].load(std::memory_order_relaxed);
        const bool after = k + 1 < Chunks() && Done[size_t(k) + 1].load(std::memory_order_relaxed);
        Bytes->Release(k == 0 ? 0 : size_t(ByteStart[size_t(k - (before ? 1 : 0))]),
                       k + 1 == Chunks() ? Bytes->Size()
                                         : size_t(ByteStart[size_t(k + (after ? 2 : 1))]));
    }

    // Whole lines of the bytes decoded, their breaks left out, as the loader counted them.
    char16_t *DecodeLines(const char *From, qsizetype Size, char16_t *Out, char16_t *OutEnd) const
    {
        return Table ? foundation::DecodeSingleByteLines(From, Size, Out, OutEnd, *Table)
                     : foundation::DecodeUtf8Lines(From, Size, Out, OutEnd);
    }

    // The UTF-16 units of well-formed UTF-8 bytes that start and end on a character's
    // bounds, their CR and LF bytes left out (as DecodeUtf8Lines writes them).
    static qsizetype UnitsOfBytes(const unsigned char *B, qsizetype N)
    {
        qsizetype units = 0;
        for (qsizetype i = 0; i < N; ++i) {
            const unsigned c = B[i];
            units += ((c & 0xC0) != 0x80 && c != '\r' && c != '\n') + (c >= 0xF0);
        }
        return units;
    }

    // A chunk is whole lines, but one line can be the whole file (a minified sheet): a big
    // chunk is decoded by several threads, each from a character's first byte on, into
    // the place its units take. The reader waits for it, at the first paint.
    static constexpr qsizetype ParallelDecodeBytes = 4 << 20;
    static void DecodeChunk(const char *Bytes, qsizetype Size, char16_t *Out, char16_t *OutEnd)
    {
        // (The processors are counted only for a big chunk: the count reads system files.)
        const int threads = Size < ParallelDecodeBytes
                                ? 1
                                : std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
        if (threads < 2) {
            foundation::DecodeUtf8Lines(Bytes, Size, Out, OutEnd);
            return;
        }
        const auto *b = reinterpret_cast<const unsigned char *>(Bytes);
        std::vector<qsizetype> cut{0};
        for (int t = 1; t < threads; ++t) {
            qsizetype at = Size * t / threads;
            while (at < Size && (b[at] & 0xC0) == 0x80)
                ++at;
            cut.push_back(std::max(at, cut.back()));
        }
        cut.push_back(Size);
        std::vector<qsizetype> units(static_cast<size_t>(threads));
        std::vector<std::thread> pool;
        const auto count = [&](int t) {
            units[size_t(t)] =
                UnitsOfBytes(b + cut[size_t(t)], cut[size_t(t) + 1] - cut[size_t(t)]);
        };
        for (int t = 1; t < threads; ++t)
            pool.emplace_back(count, t);
        count(0);
        for (std::thread &th : pool)
            th.join();
        pool.clear();
        std::vector<char16_t *> at{Out};
        for (int t = 0; t < threads; ++t)
            at.push_back(at.back() + units[size_t(t)]);
        if (at.back() != OutEnd) { // not as the loader counted: no guessing
            foundation::DecodeUtf8Lines(Bytes, Size, Out, OutEnd);
            return;
        }
        const auto decode = [&](int t) {
            foundation::DecodeUtf8Lines(Bytes + cut[size_t(t)], cut[size_t(t) + 1] - cut[size_t(t)],
                                        at[size_t(t)], at[size_t(t) + 1]);
        };
        for (int t = 1; t < threads; ++t)
            pool.emplace_back(decode, t);
        decode(0);
        for (std::thread &th : pool)
            th.join();
    }

    // Gives back the decoded chunks read least lately until half the budget is left, of
    // those not read since the pass before. Answers whether more than the budget remains.
    bool Trim()
    {
        std::lock_guard<std::mutex> guard(Lock);
        const uint32_t before = PassClock;
        PassClock = Clock.load(std::memory_order_relaxed);
        std::vector<std::pair<uint32_t, int>> done;
        for (int k = 0; k < Chunks(); ++k)
            if (UnitsOf(k) > 0 && !IsForeign(k) && Done[size_t(k)].load(std::memory_order_relaxed))
                done.emplace_back(Used[size_t(k)].load(std::memory_order_relaxed), k);
        std::sort(done.begin(), done.end());
        const int memo = Memo.load(std::memory_order_relaxed);
        const size_t candidates = done.size() > size_t(KeepLatest) ? done.size() - KeepLatest : 0;
        std::vector<int> given;
        for (size_t i = 0;
             i < candidates && Resident.load(std::memory_order_relaxed) > BudgetUnits / 2; ++i) {
            const auto [used, k] = done[i];
            if (used > before)
                break; // read since the pass before, as is everything after it
            if (k != memo) {
                Forget(k);
                given.push_back(k);
            }
        }
        // The pages go back together once every chunk of the pass is forgotten: the
        // least read lately are mostly neighbours, and each range given back costs a
        // flush on every processor.
        std::vector<std::pair<size_t, size_t>> ranges;
        ranges.reserve(given.size());
        for (const int k : given)
            ranges.push_back(PagesOf(k));
        Text->Release(std::move(ranges));
        GaveBack = !given.empty();
        return Resident.load(std::memory_order_relaxed) > BudgetUnits;
    }
    bool GaveBack = false; // by the last pass

    // Under the lock: chunk k reads as zeros from here on, until decoded again.
    void Forget(int k)
    {
        Done[size_t(k)].store(false, std::memory_order_release);
        Left.fetch_add(1, std::memory_order_acq_rel);
        Resident.fetch_sub(UnitsOf(k), std::memory_order_relaxed);
    }
    // The bytes of the text a forgotten chunk k may give back: its own, and those of an
    // undecoded neighbour, with which it may share a page.
    std::pair<size_t, size_t> PagesOf(int k) const
    {
        const auto undecoded = [this](int j) {
            return j >= 0 && j < Chunks() && !Done[size_t(j)].load(std::memory_order_relaxed);
        };
        const size_t from =
            undecoded(k - 1) ? size_t(UnitStart[size_t(k) - 1]) : size_t(UnitStart[size_t(k)]);
        const size_t to = k + 1 == Chunks()  ? Text->Size() / 2
                          : undecoded(k + 1) ? size_t(UnitStart[size_t(k) + 2])
                                             : size_t(UnitStart[size_t(k) + 1]);
        return {from * 2, std::min(to * 2, Text->Size())};
    }

    // Where no code can hold a view of a line: the program's own event loop, not one a
    // modal dialog, a menu or a wait runs inside some caller.
    static bool SafeToTrim()
    {
        if (QThread::currentThread()->loopLevel() > 1)
            return false;
        return !qobject_cast<QApplication *>(QCoreApplication::instance()) ||
               (!QApplication::activeModalWidget() && !QApplication::activePopupWidget());
    }

    // Runs Trim from the main thread's event loop, now or after DelayMs, and again while
    // more than the budget stays decoded.
    static void PostTrim(std::weak_ptr<TEasyLazyText> Weak, int DelayMs)
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app) {
            if (auto self = Weak.lock())
                self->TrimDue.store(false);
            return;
        }
        const auto pass = [Weak] {
            const std::shared_ptr<TEasyLazyText> self = Weak.lock();
            if (!self)
                return;
            const bool safe = SafeToTrim();
            if (!safe || self->Trim())
                PostTrim(Weak, TrimRetryMs);
            else
                self->TrimDue.store(false);
            // Whatever read the text through (the highlighter, a search) also left freed
            // heap behind; handing that back costs some milliseconds, so not on every pass.
            static QElapsedTimer sinceHeap;
            if (safe && self->GaveBack &&
                (!sinceHeap.isValid() || sinceHeap.elapsed() >= HeapGiveBackMs)) {
                sinceHeap.start();
                foundation::GiveBackFreeHeap();
            }
        };
        if (DelayMs > 0)
            QTimer::singleShot(DelayMs, app, pass);
        else
            QMetaObject::invokeMethod(app, pass, Qt::QueuedConnection);
    }
    // A reader going through the text (the crash-recovery copy, a search) decodes a hundred
    // megabytes a second or more: passes follow each other closely while over the budget.
    static constexpr int TrimRetryMs = 50;
    static constexpr int HeapGiveBackMs = 5000;
};

} // namespace editor
