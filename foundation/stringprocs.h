#pragma once

// Small string routines shared across the program: substring search from the
// end, splitting, regular expressions over PCRE2, version comparison and a few
// text transforms. Positions are 1-based UTF-16 positions; nothing keeps state.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace foundation {

using TArrayOfString = QStringList;
using TArrayOfInteger = QList<int>;
using TArrayOfArrayOfString = QList<TArrayOfString>;
using TArrayOfArrayOfInteger = QList<TArrayOfInteger>;

// ---- substrings and splitting ----

int LastPos(const QString &SubStr, const QString &S);
int LastPosFrom(const QString &SubStr, const QString &S, int Count);
QString ExtractBetween(const QString &StartText, const QString &EndText, const QString &S);
int CountOccurrences(QStringView Buffer, const QString &SubStr);
TArrayOfString Explode(const QString &Delimiter, const QString &S);
TArrayOfString ExplodeMulti(const TArrayOfString &Delimiters, const QString &S);
bool IsStringInArray(const QString &S, const TArrayOfString &Items);

// ---- regular expressions ----

class ERegexError : public std::runtime_error {
public:
    ERegexError(const std::string &message, int offset)
        : std::runtime_error(message), ErrorOffset(offset)
    {
    }
    int ErrorOffset; // 0-based UTF-16 offset in the pattern
};

// A compiled PCRE2 pattern working directly on UTF-16 text, so every offset it
// reports is an exact QString index. Immutable after construction: one
// instance may be used from several threads at once (each match call makes
// its own match data).
// What the matcher needs to run a pattern on the bytes of a single-byte code
// page as on their text: PCRE2 character tables that give each byte the
// classes (\w, \d, \s) and the case partner its character has in the text's
// matching. Unusable when a character's case partners are not one byte of
// the code page (several partners), or the tables are not laid out as this
// system's PCRE2 lays them out.
class TCodePageClasses {
public:
    // Units: each byte's UTF-16 unit; ASCII bytes must be themselves and
    // the others no ASCII character and no half of a surrogate pair.
    explicit TCodePageClasses(const char16_t (&Units)[256]);
    bool Usable() const { return FUsable; }
    const unsigned char *Tables() const { return FTables.data(); }

private:
    std::vector<unsigned char> FTables;
    bool FUsable = false;
};

class TPcreRegex {
public:
    struct Options {
        bool IgnoreCase = false;
        bool MultiLine = true;
        bool DotAll = true;
        bool Extended = false;
        bool Literal = false; // the pattern is plain text
    };

    // Throws ERegexError when the pattern does not compile.
    TPcreRegex(const QString &Pattern, const Options &Opts);
    TPcreRegex(const QString &Pattern, bool IgnoreCase);
    ~TPcreRegex();
    TPcreRegex(const TPcreRegex &) = delete;
    TPcreRegex &operator=(const TPcreRegex &) = delete;

    // One match: Starts/Ends hold 0-based UTF-16 offsets per group (group 0
    // is the whole match); a group that took no part has Start -1.
    struct Match {
        std::vector<qsizetype> Starts;
        std::vector<qsizetype> Ends;
        int Reported = 0; // groups up to the last one that took part, plus 1
        qsizetype start(int g = 0) const { return Starts[g]; }
        qsizetype end(int g = 0) const { return Ends[g]; }
        qsizetype length(int g = 0) const { return Ends[g] - Starts[g]; }
        bool matched(int g) const { return g < int(Starts.size()) && Starts[g] >= 0; }
        QString captured(QStringView Subject, int g = 0) const;
        // The kind of line break of the subject last searched with this
        // match, so a loop over one text reads its first line only once.
        const QChar *BreaksOf = nullptr;
        qsizetype BreaksOfSize = -1;
        bool CrLfBreaks = false;
    };

    // Searches Subject from the 0-based offset. NotEmptyAtStart rejects an
    // empty match at that offset (used to step past a zero-length match);
    // NotEmpty rejects empty matches anywhere.
    bool FindAt(QStringView Subject, qsizetype Offset, Match &Result, bool NotEmptyAtStart = false,
                bool NotEmpty = false) const;

    // Calls Fn for each match from Offset on, stepping past zero-length matches
    // the way replace-all must (never the same empty match twice, never inside
    // a surrogate pair or a CR LF pair). Fn returns false to stop.
    template <class F> void ForEachMatch(QStringView Subject, qsizetype Offset, F &&Fn) const
    {
        Match m;
        bool notEmpty = false;
        // After an empty match the next search forbids another empty match at
        // the same offset only; PCRE2 then moves on by whole characters, so a
        // search can never stall or stop inside a surrogate pair.
        while (Offset <= Subject.size() && FindAt(Subject, Offset, m, notEmpty)) {
            if (!Fn(static_cast<const Match &>(m)))
                return;
            Offset = m.end();
            notEmpty = m.length() == 0;
        }
    }

    // A search over a text read a piece at a time: Subject is the piece, Offset where to
    // look from. Unlike FindAt the line-break rule is the caller's (CrLfBreaks: the whole
    // text's first break is CR LF), as a piece need not hold the text's first break, and
    // empty matches are never taken. With MoreFollows the piece is not the text's end:
    // Partial then says a match may start at Result.start() that needs (or, given more
    // text, could take) characters past the piece, and Found is given only for a match
    // that more text could not change.
    enum class TPieceFind { Found, Partial, None };
    TPieceFind FindInPiece(QStringView Subject, qsizetype Offset, Match &Result, bool CrLfBreaks,
                           bool MoreFollows) const;
    // The most characters a match looks back before its start (look-behinds, \b and the
    // like), as the matcher counts them.
    int MaxLookbehind() const;

    int CaptureCount() const { return m_captureCount; }
    int GroupNumber(const QString &Name) const; // -1 when unknown

    // Expands group references of a replacement text for one match:
    // $N ${N} ${name} \N \g<N> \g<name> $& \& $` $' $_ $+ $$ \\.
    QString ComputeReplacement(QStringView Subject, const Match &M,
                               const QString &Replacement) const;

    static qsizetype NextCharOffset(QStringView Subject, qsizetype Offset);

    // The non-empty matches of the UTF-16 text that the well-formed UTF-8
    // Bytes decode to, as FindAt with NotEmpty finds them one after another
    // (each search starting where the last match ended): the same pattern
    // and options run on the bytes themselves, so a search over many files
    // decodes no file and only converts what it shows of a hit. Fn gets
    // each match's start and end byte offsets and returns false to stop.
    // Bytes that are not well-formed UTF-8 give no exact answer.
    enum class TByteScan {
        Done,
        Unsupported, // the pattern cannot run on these bytes as on their text
        Failed       // the matcher failed, as it would on the text
    };
    using TByteMatch = std::function<bool(qsizetype Start, qsizetype End)>;
    TByteScan ForEachMatchInUtf8(const char *Bytes, qsizetype Size, const TByteMatch &Fn) const;
    // The same for the text a single-byte code page's Bytes decode to (one
    // unit a byte, so offsets in the bytes are offsets in the text), run on
    // the bytes with the code page's character classes. Only patterns of
    // ASCII that leave every class to those tables run so: no Unicode
    // properties, no POSIX classes, no code points given as numbers.
    TByteScan ForEachMatchInCodePage(const char *Bytes, qsizetype Size,
                                     const TCodePageClasses &Classes, const TByteMatch &Fn) const;

private:
    void compile(const QString &Pattern, const Options &Opts);
    struct Impl;
    std::unique_ptr<Impl> d;
    int m_captureCount = 0;
};

QString RegexReplace(const QString &Subject, const QString &Pattern, const QString &Replacement,
                     bool IgnoreCase);
QString RegexMatch(const QString &Subject, const QString &Pattern, bool IgnoreCase);
// Positions are 1-based UTF-16 positions of each group's start (0 when the
// group took no part).
void RegexMatchAll(const QString &Subject, const QString &Pattern, bool IgnoreCase,
                   TArrayOfArrayOfString &Groups, TArrayOfArrayOfInteger &Positions);
int Utf8CharCount(const QByteArray &Utf8Text, int ByteCount);
QString RegexEscape(const QString &S);
// Whether the first line break of Text is CR LF (false when it has none).
bool FirstLineBreakIsCrLf(QStringView Text);

// ---- big texts ----

// Reserves room for Size characters. Building a big text writes hundreds of
// megabytes of fresh memory, and with ordinary pages the page faults can cost
// more than the work itself, so large buffers ask the system for huge pages.
void ReserveLargeText(QString &Text, qsizetype Size);
// Asks for large pages over the whole 2 MB pages inside P..P+Bytes: memory written
// once in bulk then takes a fault per 2 MB instead of per 4 KB.
void AdviseHugePages(void *P, size_t Bytes);
// Hands the heap's free memory back to the system. After a thread's big temporary work the
// allocator keeps what it freed for that thread for good (tens of megabytes after reading
// the outline of a big document), whatever the rest of the program needs.
void GiveBackFreeHeap();

// Faults in the pages of a large fresh buffer on a thread of its own, at most Ahead
// bytes beyond what the writer has reported written, so that the system's zeroing of
// those pages runs beside the work that fills them instead of inside it. Never touches
// the buffer's contents; a small buffer, or a system without the means, starts no thread.
class TPageWarmer {
public:
    TPageWarmer(void *Base, size_t Bytes, size_t Ahead = size_t(64) << 20);
    ~TPageWarmer();
    TPageWarmer(const TPageWarmer &) = delete;
    TPageWarmer &operator=(const TPageWarmer &) = delete;
    // The writer has filled the first Bytes of the buffer.
    void Written(size_t Bytes) { FWritten.store(Bytes, std::memory_order_relaxed); }

private:
    void Run();
    char *FBase;
    size_t FBytes;
    size_t FAhead;
    std::atomic<size_t> FWritten{0};
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// Memory of a mapping of its own, for the biggest buffers of a document: its pages cost
// nothing until they are first written (so a buffer may be reserved at its largest
// possible size), large ones are asked for huge pages, and pages no longer needed can be
// given back to the system while the rest stays. Not copyable; contents start zeroed.
// Without HugePages a big buffer keeps ordinary pages: one that is written and given back
// a little at a time would otherwise hold two megabytes for every few kilobytes written.
class TLargeBuffer {
public:
    explicit TLargeBuffer(size_t Bytes, bool HugePages = true);
    ~TLargeBuffer();
    TLargeBuffer(const TLargeBuffer &) = delete;
    TLargeBuffer &operator=(const TLargeBuffer &) = delete;
    char *Data() const { return FData; }
    size_t Size() const { return FSize; }
    // Gives back the whole pages inside [From, To); they read as zeros afterwards.
    void Release(size_t From, size_t To);
    // The same for several ranges at once. Each call into the system flushes the address
    // caches of every processor the process runs on (some 0.1-0.3 ms on a virtual
    // machine), so ranges that touch or overlap go back as one: a pass giving back a
    // run of neighbouring chunks costs one flush, not one a chunk.
    void Release(std::vector<std::pair<size_t, size_t>> Ranges);

private:
    char *FData = nullptr;
    size_t FSize = 0;
    bool FMapped = false;
};

// ---- other routines ----

bool FuzzyMatch(const QString &Pattern, const QString &Candidate);
QString VariantToText(const QVariant &Value);
// Line and Column are always assigned; an offset past the text gives the end
// of the last line.
void OffsetToLineCol(const QStringList &Lines, int Offset, int &Line, int &Column);
int CompareVersionStrings(const QString &A, const QString &B);
// S without the blanks and control characters (everything up to U+0020) at
// both ends.
QString TrimBlanksAndControls(const QString &S);
QString CapitalizeWords(const QString &S);
// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
int HexDigitValue(QChar C);
QString XorEncode(const QString &Text, const QString &Key);
QString XorEncodeBase64(const QString &Text, const QString &Key);

} // namespace foundation
