// The line store's text written out a piece at a time.

#include "editor/EasyLazyText.h"
#include "editor/EasyLongLine.h"
#include "editor/EasyStrings.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace editor {

namespace {

// Where a piece may end inside a line, at or before Want characters of it: not inside a
// surrogate pair, not between CR and LF. 0 when no such place is found.
qsizetype CutPoint(const char16_t *Text, qsizetype Want)
{
    qsizetype cut = Want;
    while (cut > 0 && (QChar::isHighSurrogate(Text[cut - 1]) || Text[cut - 1] == u'\r'))
        --cut;
    return cut;
}

} // namespace

QStringView TEasyStrings::PassSpan(int Index, int From, int Len, TEasyPassReader &Reader) const
{
    if (!Valid(Index))
        return QStringView();
    const LineRec &r = FLines[Index];
    if ((r.Bits & FlagExtra) && r.Extra->Long) {
        // A line kept as its bytes: what is decoded is read where it stands, the rest
        // decoded aside (a recovery copy read through a minified sheet's line in one event
        // decoded all of it into the line, twice the file, until the event loop gave it back).
        From = std::clamp(From, 0, r.Len);
        Len = std::clamp(Len, 0, r.Len - From);
        Reader.Chunk = -1; // the scratch no longer holds a lazily read chunk
        Reader.Owner.reset();
        return QStringView(r.Extra->Long->Peek(From, Len, Reader.Scratch), Len);
    }
    const char16_t *p = TextOf(r);
    if (r.Len == 0 || !p || !FLazyPending.load(std::memory_order_relaxed))
        return LineSpan(Index, From, Len);
    From = std::clamp(From, 0, r.Len);
    Len = std::clamp(Len, 0, r.Len - From);
    for (const std::shared_ptr<TEasyLazyText> &a : FLazy) {
        if (!a->Holds(p))
            continue;
        if (Reader.Owner.lock().get() != a.get()) {
            Reader.Owner = a;
            Reader.Chunk = -1;
        }
        const char16_t *q = a->Peek(p, r.Len, Reader.Scratch, Reader.Chunk);
        return q ? QStringView(q + From, Len) : LineSpan(Index, From, Len);
    }
    return LineSpan(Index, From, Len);
}

int TEasyStrings::CopySpan(int Index, int From, int Len, char16_t *Out,
                           TEasyPassReader &Reader) const
{
    if (!Valid(Index))
        return 0;
    const int len = FLines[Index].Len;
    From = std::clamp(From, 0, len);
    Len = std::clamp(Len, 0, len - From);
    if (Len == 0)
        return 0;
    if (const TEasyLongLine *l = LongOf(Index)) {
        l->Extract(From, Len, Out);
        return Len;
    }
    const QStringView span = PassSpan(Index, From, Len, Reader);
    std::memcpy(Out, span.utf16(), size_t(span.size()) * sizeof(char16_t));
    return int(span.size());
}

bool TEasyStrings::WriteText(TEasyLineBreak Break, bool FinalBreak,
                             const std::function<bool(QStringView Piece)> &Put,
                             qsizetype PieceChars,
                             const std::function<bool(QByteArrayView Utf8)> &PutUtf8) const
{
    const QStringView brk = Break == TEasyLineBreak::lbCRLF ? QStringView(u"\r\n")
                            : Break == TEasyLineBreak::lbCR ? QStringView(u"\r")
                                                            : QStringView(u"\n");
    PieceChars = std::max<qsizetype>(PieceChars, 16);
    const quint64 changes = FChanges;
    std::vector<char16_t> piece;
    piece.reserve(size_t(PieceChars) + 2);
    std::vector<char16_t> scratch;
    int scratchChunk = -1;
    const TEasyLazyText *scratchOwner = nullptr;
    // Lines one after another mostly lie in one chunk: where its text is read from (the
    // text itself, or the chunk decoded aside) is found once for all of them. Forgotten
    // whenever the event loop may have run, which gives decoded chunks back.
    const TEasyLazyText *memoOwner = nullptr;
    qsizetype memoLo = 0, memoHi = -1;
    const char16_t *memoBase = nullptr; // where unit memoLo of the chunk is read
    const auto flush = [&] {
        if (piece.empty())
            return true;
        const bool ok = Put(QStringView(piece.data(), qsizetype(piece.size())));
        piece.clear();
        memoOwner = nullptr;
        return ok && FChanges == changes;
    };
    // The text of a line for this walk only.
    const auto textOf = [&](const LineRec &R) -> const char16_t * {
        const char16_t *p = TextOf(R);
        if (R.Len == 0 || !FLazyPending.load(std::memory_order_relaxed))
            return p;
        if (memoOwner && memoOwner->Holds(p)) {
            const qsizetype off = p - memoOwner->Begin;
            if (off >= memoLo && off + R.Len <= memoHi)
                return memoBase + (off - memoLo);
        }
        for (const std::shared_ptr<TEasyLazyText> &a : FLazy)
            if (a->Holds(p)) {
                if (scratchOwner != a.get()) {
                    scratchOwner = a.get();
                    scratchChunk = -1;
                }
                const char16_t *q = a->Peek(p, R.Len, scratch, scratchChunk);
                if (!q)
                    return ReadText(R); // a line across chunks: never made so, but read it right
                const int k = a->ChunkAt(p - a->Begin);
                memoOwner = a.get();
                memoLo = a->UnitStart[size_t(k)];
                memoHi = a->UnitStart[size_t(k) + 1];
                memoBase = q - ((p - a->Begin) - memoLo);
                return q;
            }
        return p;
    };
    const QByteArray brkBytes = brk.toLatin1();
    // Lines i.. that are a whole chunk of a UTF-8 file's bytes, unchanged, with breaks of
    // the kind asked: their count (0 when not so) and the bytes.
    // A chunk found unfit is not looked at again for the lines after in it.
    const TEasyLazyText *unfit = nullptr;
    qsizetype unfitLo = 0, unfitHi = -1;
    const auto rawRun = [&](int i, QByteArrayView &Bytes) -> int {
        const char16_t *p = TextOf(FLines[i]);
        if (!p ||
            (unfit && unfit->Holds(p) && p - unfit->Begin >= unfitLo && p - unfit->Begin < unfitHi))
            return 0;
        for (const std::shared_ptr<TEasyLazyText> &a : FLazy) {
            if (!a->Holds(p))
                continue;
            const int k = a->ChunkAt(p - a->Begin);
            if (k < 0)
                return 0;
            unfit = a.get();
            unfitLo = a->UnitStart[size_t(k)];
            unfitHi = a->UnitStart[size_t(k) + 1];
            if (p != a->Begin + unfitLo)
                return 0; // not the chunk's first line
            int lines = 0;
            Bytes = a->WholeLines(k, brkBytes, lines);
            if (lines <= 0 || i + lines > Count())
                return 0;
            // The records must be the chunk's lines, one after another, and all of them.
            const char16_t *next = p;
            for (int j = i; j < i + lines; ++j) {
                const LineRec &r = FLines[j];
                if ((r.Bits & FlagOwnsText) || TextOf(r) != next)
                    return 0;
                next += r.Len;
            }
            return next == a->Begin + a->UnitStart[size_t(k) + 1] ? lines : 0;
        }
        return 0;
    };
    // Text that stays where it is while Put runs (a long line's slices): copied into the
    // pieces as it comes.
    const auto putText = [&](QStringView Text) {
        // A slice of a piece's size or more, with nothing gathered before it, goes out as it
        // is: a long line is copied once on its way, not twice.
        if (piece.empty() && Text.size() >= PieceChars && !Text.back().isHighSurrogate()) {
            memoOwner = nullptr;
            return Put(Text) && FChanges == changes;
        }
        for (qsizetype done = 0; done < Text.size();) {
            const qsizetype room = PieceChars - qsizetype(piece.size());
            qsizetype take = Text.size() - done;
            if (take > room) {
                take = CutPoint(Text.utf16() + done, room);
                if (take == 0 && !piece.empty()) {
                    // The room left ends inside a pair: the piece goes first.
                    if (!flush())
                        return false;
                    continue;
                }
                if (take == 0)
                    take = std::min<qsizetype>(Text.size() - done, room + 1); // no place to cut
            }
            piece.insert(piece.end(), Text.utf16() + done, Text.utf16() + done + take);
            done += take;
            if (qsizetype(piece.size()) >= PieceChars) {
                // A pair split between two slices of the line stays in one piece: each
                // piece is encoded on its own.
                const char16_t last = piece.back();
                const bool hold = QChar::isHighSurrogate(last);
                if (hold)
                    piece.pop_back();
                if (!flush())
                    return false;
                if (hold)
                    piece.push_back(last);
            }
        }
        return true;
    };
    const bool raw = bool(PutUtf8) && !FLazy.empty();
    for (int i = 0; i < Count(); ++i) {
        if (const TEasyLongLine *l = LongOf(i)) {
            // Kept as the file's bytes and what was typed: the bytes of a UTF-8 file go out
            // as they are when the save is UTF-8, the rest decoded a slice at a time.
            const bool whole = l->Write(
                putText, PutUtf8 ? std::function<bool(QByteArrayView)>([&](QByteArrayView B) {
                    return flush() && PutUtf8(B) && FChanges == changes;
                })
                                 : std::function<bool(QByteArrayView)>());
            if (!whole)
                return false;
            if (i + 1 < Count() || FinalBreak)
                piece.insert(piece.end(), brk.utf16(), brk.utf16() + brk.size());
            if (qsizetype(piece.size()) >= PieceChars && !flush())
                return false;
            continue;
        }
        if (raw) {
            QByteArrayView bytes;
            if (const int lines = rawRun(i, bytes)) {
                if (!flush())
                    return false;
                if (i + lines == Count() && !FinalBreak)
                    bytes.chop(brkBytes.size());
                if (!PutUtf8(bytes) || FChanges != changes)
                    return false;
                i += lines - 1;
                continue;
            }
        }
        const int len = FLines[i].Len;
        const char16_t *text = textOf(FLines[i]);
        qsizetype done = 0;
        while (done < len) {
            const qsizetype room = PieceChars - qsizetype(piece.size());
            qsizetype take = len - done;
            if (take > room) {
                // A long line: fill the piece, cut between characters.
                take = CutPoint(text + done, room);
                if (take == 0 && piece.empty())
                    take = std::min<qsizetype>(len - done, room + 1); // no place to cut
            }
            piece.insert(piece.end(), text + done, text + done + take);
            done += take;
            if (done < len) {
                if (!flush())
                    return false;
                // The event loop may have run in Put: the line is looked up again.
                text = textOf(FLines[i]);
            }
        }
        if (i + 1 < Count() || FinalBreak)
            piece.insert(piece.end(), brk.utf16(), brk.utf16() + brk.size());
        if (qsizetype(piece.size()) >= PieceChars && !flush())
            return false;
    }
    return flush();
}

bool TEasyStrings::MayHold(QStringView Needle) const
{
    if (Needle.isEmpty())
        return true;
    const QByteArray ascii = Needle.toLatin1();
    // A line still in its place in a lazily read text is that text's bytes decoded, and an
    // ASCII needle without breaks is in the decoded line only where it is in its bytes: the
    // bytes are searched whole, in one go, and only the other lines one by one.
    std::vector<const TEasyLazyText *> searched;
    for (const std::shared_ptr<TEasyLazyText> &a : FLazy) {
        bool hadBytes = false;
        if (a->BytesHold(ascii, hadBytes))
            return true;
        if (hadBytes)
            searched.push_back(a.get());
    }
    const auto inSearched = [&](const char16_t *P) {
        for (const TEasyLazyText *a : searched)
            if (a->Holds(P))
                return true;
        return false;
    };
    for (int i = 0; i < Count(); ++i) {
        const LineRec &rec = FLines[i];
        if (rec.Len < Needle.size())
            continue;
        if (const TEasyLongLine *l = LongOf(i)) {
            if (l->MayHold(ascii, Needle))
                return true;
            continue;
        }
        const char16_t *p = TextOf(rec);
        if (!searched.empty() && inSearched(p))
            continue;
        const QStringView line(p, rec.Len);
        for (qsizetype at = line.indexOf(Needle.front()); at >= 0;
             at = line.indexOf(Needle.front(), at + 1))
            if (line.mid(at).startsWith(Needle))
                return true;
    }
    return false;
}

} // namespace editor
