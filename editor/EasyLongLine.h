#pragma once
// A very long line (a minified sheet's one line) kept as the bytes it was read from and
// the text typed into it since: private to the line store (EasyStrings.cpp,
// EasyStringsText.cpp).
//
// Its characters stand one after another at Base(), in memory reserved for the whole line
// whose pages cost nothing until written. A block of them is decoded there, from its start
// as far as asked, the first time a character of it is asked for (Realize), and the blocks
// read least lately are given back from the event loop once more than a budget is decoded,
// to be decoded again, at the same place, when read again. An edit changes a list of pieces
// (runs of the source's characters and of typed text), writes itself into its block's
// decoded text and forgets the later blocks only when it changes the length: no edit
// copies the line, and typing into it costs nothing decoded before it.
//
// Edited on the main thread only, like every line; read from any thread.

#include "foundation/myunicode.h"
#include "foundation/stringprocs.h"

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QStringView>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace editor {

struct TEasyLongLinePass;

class TEasyLongLine : public std::enable_shared_from_this<TEasyLongLine> {
public:
    // The line is ByteCount bytes at ByteFrom in Bytes (without its break): UTF-8, or with
    // Table a single-byte code page's, Units UTF-16 units decoded. Budget: the bytes of
    // decoded text kept at most.
    TEasyLongLine(std::shared_ptr<foundation::TLargeBuffer> Bytes,
                  std::shared_ptr<const foundation::TByteTable> Table, qsizetype ByteFrom,
                  qsizetype ByteCount, qsizetype Units, qint64 Budget);
    TEasyLongLine(const TEasyLongLine &) = delete;
    TEasyLongLine &operator=(const TEasyLongLine &) = delete;

    qsizetype Units() const { return FUnits; }
    // Where the characters stand; moves only when an edit makes the line longer than the
    // room reserved for it.
    const char16_t *Base() const { return FBase; }
    // Makes the characters From..From+Len readable at Base() + From (clipped to the line).
    void Realize(qsizetype From, qsizetype Len);
    // The characters From..From+Len (clipped to the line) where they stand when decoded,
    // else decoded aside into Scratch: nothing is made resident. Off the event loop's
    // thread (where decoded blocks are given back) always in Scratch, as a copy.
    const char16_t *Peek(qsizetype From, qsizetype Len, std::vector<char16_t> &Scratch);
    // Copies the characters From..From+Len into Out, decoding what is not decoded aside:
    // nothing is made resident.
    void Extract(qsizetype From, qsizetype Len, char16_t *Out) const;
    // Replaces Del characters at Pos by Ins.
    void Replace(qsizetype Pos, qsizetype Del, QStringView Ins);

    // A reader going through the line in one call (TEasyStrings::BeginLongPass): Begin
    // notes the blocks decoded now; GiveBack gives back those that end at or before Pos
    // and were not decoded then, and nothing once the line was edited since.
    void BeginPass(TEasyLongLinePass &P) const;
    void GiveBack(TEasyLongLinePass &P, qsizetype Pos);
    bool HasTab() const;

    // The line for writing out, in order: runs of the source read from a UTF-8 file go to
    // Bytes as those bytes when Bytes is given, everything else to Text a slice at a time
    // (a slice may end inside a surrogate pair: Text keeps pairs together). False as soon as a
    // callback answers false.
    bool Write(const std::function<bool(QStringView)> &Text,
               const std::function<bool(QByteArrayView)> &Bytes) const;
    // Whether the line may hold Ascii (an ASCII text): its source is searched whole, so a
    // yes may come from text deleted since; a no is sure.
    bool MayHold(QByteArrayView Ascii, QStringView Text) const;
    // Adds to Counts[k] how often Chars[k] stands in characters From..From+Len of the line
    // (Len < 0: to its end), for up to eight ASCII characters: read from the source's bytes
    // where the line is its source's, so nothing is decoded (a minified sheet's braces,
    // counted before its brackets are listed).
    void CountAscii(QLatin1StringView Chars, qsizetype *Counts, qsizetype From = 0,
                    qsizetype Len = -1) const;

    // Bytes held for the line besides its source: decoded text, typed text, the pieces.
    size_t HeldBytes() const;
    // Decoded characters held now, and the most held at once so far.
    qsizetype ResidentUnits() const { return FResident; }
    qsizetype ResidentPeakUnits() const { return FResidentPeak; }
    // Characters decoded into the line's text so far (what a reader made resident).
    qint64 DecodedUnits() const { return FDecoded; }
    // How often the whole line was made readable at once (what the program must not do on
    // every key or paint).
    qint64 WholeReads() const { return FWholeReads; }
    // Pieces the line is made of now.
    qsizetype PieceCount() const;

    // Characters decoded at a time, and between two places a UTF-8 source's bytes are
    // known at (set before a line is made; tests make them small).
    static inline qsizetype BlockUnits = qsizetype(64) << 10;
    static inline qsizetype MarkStep = qsizetype(64) << 10;

private:
    struct Piece {
        qsizetype From = 0; // in the source's characters, or in FAdded
        qsizetype Units = 0;
        bool Added = false;
    };
    // A run of pieces and the characters they hold. A run is split once it holds twice
    // RunPieces pieces; the line always has one run at least.
    struct Run {
        std::vector<Piece> Pieces;
        qsizetype Units = 0;
    };
    static constexpr size_t RunPieces = 256;
    // The piece that holds character Pos (or the line's end): its run, its index there and
    // the character it starts at.
    struct Place {
        size_t Run = 0;
        size_t Index = 0;
        qsizetype Start = 0;
    };
    // Where source character U starts in the bytes (relative to the line's first byte), and
    // whether U is the second half of the surrogate pair that starts there.
    qsizetype SourceByte(qsizetype U, bool &Half) const;
    void DecodeSource(qsizetype From, qsizetype Len, char16_t *Out) const;
    Place PlaceOf(qsizetype Pos) const;
    // Splits the piece that holds Pos so that a piece starts there; where that piece stands
    // (Index may be the run's end).
    Place SplitAt(qsizetype Pos);
    // Calls Each (piece, its first character) for every piece in order until it answers false.
    template <typename F> bool EachPiece(F Each) const;
    // The runs' starts from run R on, after their characters changed.
    void RecountFrom(size_t R);
    // Room for Units characters, all of them still to decode when it is new.
    void Reserve(qsizetype Units);
    // The blocks from FromBlock to ToBlock (excluded) are to be decoded again.
    void Forget(qsizetype FromBlock, qsizetype ToBlock);
    // Marks block B undecoded and adds its decoded pages to Pages, to be released at once.
    void DropBlock(qsizetype B, std::vector<std::pair<size_t, size_t>> &Pages);
    // What is decoded, after Del characters at Pos were replaced by Ins.
    void Patch(qsizetype Pos, qsizetype Del, QStringView Ins);
    bool Trim();
    void ScheduleTrim();
    // Whether the caller runs on the thread that gives decoded blocks back.
    static bool OnOwningThread();
    static void PostTrim(std::weak_ptr<TEasyLongLine> Weak, int DelayMs);

    std::shared_ptr<foundation::TLargeBuffer> FBytes;
    std::shared_ptr<const foundation::TByteTable> FTable;
    const unsigned char *FSource = nullptr; // the line's first byte
    qsizetype FSourceBytes = 0;
    qsizetype FSourceUnits = 0;
    bool FIdentity = false; // a byte a character: a code page's, or ASCII alone
    // (character, byte) at about every MarkStep characters of a UTF-8 source, each at a
    // character's start; made as far as asked, by whichever reader asks first.
    mutable std::vector<std::pair<qsizetype, qsizetype>> FMarks;
    mutable std::mutex FMarksLock;

    std::vector<char16_t> FAdded; // typed text, only ever appended to
    std::vector<Run> FRuns;
    std::vector<qsizetype> FRunStarts; // the line's character at each run's start, and the end
    qsizetype FUnits = 0;

    qsizetype FBlock = 0;    // BlockUnits when the line was made
    qsizetype FMarkStep = 0; // MarkStep likewise
    std::unique_ptr<foundation::TLargeBuffer> FText;
    char16_t *FBase = nullptr;
    qsizetype FCap = 0;
    std::vector<uint32_t> FDone; // characters decoded from each block's start (0: none)
    std::vector<uint32_t> FUsed; // the read clock when each block was last read
    uint32_t FClock = 0;
    qsizetype FResident = 0;
    qsizetype FResidentPeak = 0;
    qsizetype FBudget = 0;
    bool FTrimDue = false;
    uint32_t FPassClock = 0;
    mutable std::atomic<int> FHasTab = -1; // -1: to be looked for
    qint64 FWholeReads = 0;
    qint64 FDecoded = 0;
    quint64 FEdits = 0; // edits so far, for a pass that went on meanwhile
    mutable std::mutex FLock; // decoding into the blocks, and giving them back
    // The blocks read latest are never given back, whatever else holds.
    static constexpr int KeepLatest = 8;
};

} // namespace editor
