#include "search/infiles/filesearch.h"
#include "search/infiles/regexliteral.h"

#include "foundation/datafiles.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "foundation/stringprocs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

namespace search {

namespace {

using foundation::TIntegerArray;

// Files of this size or more are searched without their line breaks made
// CR LF first (the copy would cost more than the positions are worth).
constexpr qsizetype kNormalizeLimit = 25'000'000;

// Reads a whole regular file. False when it cannot be opened or read, with
// the system's reason in Error (when given).
bool readFileBytes(const QString &FileName, QByteArray &Bytes, int *Error = nullptr)
{
    const QByteArray native = QFile::encodeName(FileName);
    // The lister gives regular files only; O_NONBLOCK keeps a file that
    // became a pipe since from blocking the search.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (Error)
            *Error = errno;
        return false;
    }
    // The buffer (at least 64 KB) is used again for the next file, so most
    // files take one read and the read that finds the end. One that fills it
    // is measured once, and the buffer made big enough for the rest.
    qsizetype capacity = std::max<qsizetype>(64 * 1024, Bytes.capacity());
    if (!Bytes.isDetached())
        Bytes = QByteArray(capacity, Qt::Uninitialized);
    else
        Bytes.resize(capacity);
    bool measured = false;
    qsizetype got = 0;
    for (;;) {
        if (got == capacity) {
            struct stat st;
            qsizetype want = capacity * 2;
            if (!measured && ::fstat(fd, &st) == 0 && st.st_size >= capacity)
                want = qsizetype(st.st_size) + 1;
            measured = true;
            capacity = want;
            Bytes.resize(capacity);
        }
        const ssize_t n = ::read(fd, Bytes.data() + got, size_t(capacity - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (Error)
                *Error = errno;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    Bytes.resize(got);
    return true;
}

// Eight bytes at a time: the scans below run over every file with a hit.
constexpr quint64 kOnes = 0x0101010101010101ULL;
constexpr quint64 kHighBits = 0x8080808080808080ULL;

inline quint64 load8(const unsigned char *P)
{
    quint64 v;
    std::memcpy(&v, P, 8);
    return v;
}

// Whether any of the eight bytes of W is C.
inline bool holdsByte(quint64 W, unsigned char C)
{
    const quint64 x = W ^ (kOnes * C);
    return ((x - kOnes) & ~x & kHighBits) != 0;
}

// How often C occurs in the bytes.
qsizetype countByte(const unsigned char *B, qsizetype N, unsigned char C)
{
    constexpr quint64 kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    qsizetype count = 0, i = 0;
    for (; i + 8 <= N; i += 8) {
        const quint64 x = load8(B + i) ^ (kOnes * C);
        // The high bit of each byte of t is clear exactly where x is zero.
        const quint64 t = ((x & kLow7) + kLow7) | x;
        count += __builtin_popcountll(~t & kHighBits);
    }
    for (; i < N; ++i)
        count += B[i] == C;
    return count;
}

// Whether the bytes begin with a UTF-16 byte-order mark.
bool utf16Bom(const unsigned char *B, qsizetype N)
{
    return N >= 2 && ((B[0] == 0xFF && B[1] == 0xFE) || (B[0] == 0xFE && B[1] == 0xFF));
}

bool allAscii(const unsigned char *B, qsizetype N)
{
    qsizetype i = 0;
    for (; i + 64 <= N; i += 64) {
        quint64 any = 0;
        for (int k = 0; k < 64; k += 8)
            any |= load8(B + i + k);
        if (any & kHighBits)
            return false;
    }
    for (; i < N; ++i)
        if (B[i] >= 0x80)
            return false;
    return true;
}

// A quick test on the raw bytes that lets most files be passed over without
// decoding them: when a plain ASCII search text does not occur in the bytes,
// it cannot occur in the text they decode to. Only files that are not UTF-16
// (no byte-order mark) are tested this way; ASCII characters have the same
// bytes in UTF-8 and in the single-byte code pages.
class TBytePrefilter {
public:
    explicit TBytePrefilter(const TFileSearchRequest &R)
    {
        QString text = R.FindText;
        if (R.Regex || R.Todo) {
            // A regular expression is judged by a literal all its matches
            // hold: most files of a tree lack it, and are passed over without
            // being decoded or run through the expression.
            if (R.DecodeEveryFile)
                return;
            text = RequiredRegexLiteral(R.FindText);
            FFromRegex = true;
        }
        if (text.isEmpty())
            return;
        for (QChar c : text)
            if (c.unicode() >= 0x80 || c.unicode() == 0)
                return;
        FNeedle = text.toLatin1();
        FIgnoreCase = R.Todo ? false : !R.MatchCase;
        if (FIgnoreCase) {
            FNeedle = FNeedle.toLower();
            // Characters outside ASCII fold to ASCII letters when case is
            // ignored (U+0130 to "i", U+212A to "k", and in the expressions'
            // Unicode folding U+017F to "s"): with those letters in the
            // needle only pure ASCII files are judged by their bytes.
            FAsciiOnly = FNeedle.contains('i') || FNeedle.contains('k') ||
                         (FFromRegex && FNeedle.contains('s'));
            for (int c = 0; c < 256; ++c)
                FFold[c] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
        for (qsizetype k = 1; k < FNeedle.size(); ++k)
            if (commonness(uchar(FNeedle[k])) < commonness(uchar(FNeedle[FRare])))
                FRare = k;
        FActive = true;
    }

    // Whether a match can be found in UTF-8 bytes directly: a plain ASCII
    // needle without line breaks.
    bool ByteSearchable() const
    {
        return FActive && !FFromRegex && !FNeedle.contains('\r') && !FNeedle.contains('\n');
    }
    bool IgnoreCase() const { return FIgnoreCase; }
    bool AsciiOnly() const { return FAsciiOnly; }
    // The next match at or after From in [B, B + N), or -1.
    qsizetype FindIn(const unsigned char *B, qsizetype N, qsizetype From) const
    {
        if (From >= N)
            return -1;
        const unsigned char *q = find(B + From, N - From);
        return q ? q - B : -1;
    }
    qsizetype NeedleSize() const { return FNeedle.size(); }
    // The search text's bytes (in lower case when case is ignored).
    const QByteArray &Needle() const { return FNeedle; }

    // False when the file certainly holds no match.
    bool MayMatch(const QByteArray &Bytes) const
    {
        if (!FActive)
            return true;
        const qsizetype n = Bytes.size();
        const auto *b = reinterpret_cast<const unsigned char *>(Bytes.constData());
        if (utf16Bom(b, n))
            return true;
        if (FIgnoreCase && FAsciiOnly && !allAscii(b, n))
            return true;
        return find(b, n) != nullptr;
    }

private:
    // The needle's rarest byte in source text, by a rough rank of how
    // common each is: the scan looks for that byte (memchr runs many bytes
    // a step) and compares the rest only where it is found.
    static int commonness(unsigned char C)
    {
        static const char kCommonFirst[] =
            " etaoinsrlcdu\n\tpmfh.g,y=;()b'\"v:wk/{}x_-0[]1>$<2*+qj";
        const char *at = std::strchr(kCommonFirst, C >= 'A' && C <= 'Z' ? C + 32 : C);
        return at && C ? int(sizeof(kCommonFirst) - (at - kCommonFirst)) : 0;
    }

    // The first match in [b, b + n), or null.
    const unsigned char *find(const unsigned char *b, qsizetype n) const
    {
        const qsizetype m = FNeedle.size();
        if (m > n)
            return nullptr;
        const qsizetype r = FRare;
        const auto *needle = reinterpret_cast<const unsigned char *>(FNeedle.constData());
        const unsigned char lower = needle[r];
        const unsigned char upper =
            FIgnoreCase && lower >= 'a' && lower <= 'z' ? lower - 32 : lower;
        // Places of the rare byte that leave room for the needle around it.
        const unsigned char *end = b + n - m + 1 + r;
        // The next place of each case of the rare byte, each found again
        // only once the search has passed it.
        const auto next = [end](const unsigned char *From, unsigned char C) {
            const void *q = From < end ? ::memchr(From, C, size_t(end - From)) : nullptr;
            return q ? static_cast<const unsigned char *>(q) : end;
        };
        const unsigned char *lo = next(b + r, lower);
        const unsigned char *hi = upper != lower ? next(b + r, upper) : end;
        while (lo < end || hi < end) {
            const unsigned char *p = std::min(lo, hi);
            const unsigned char *q = p - r;
            bool same;
            if (!FIgnoreCase) {
                same = std::memcmp(q, needle, size_t(m)) == 0;
            } else {
                qsizetype k = 0;
                while (k < m && uchar(FFold[q[k]]) == needle[k])
                    ++k;
                same = k == m;
            }
            if (same)
                return q;
            if (p == lo)
                lo = next(p + 1, lower);
            else
                hi = next(p + 1, upper);
        }
        return nullptr;
    }

    bool FActive = false;
    bool FFromRegex = false;
    bool FIgnoreCase = false;
    bool FAsciiOnly = false;
    QByteArray FNeedle;
    qsizetype FRare = 0;
    char FFold[256] = {};
};

// The expressions of a regular-expression (or to-do) search, compiled once
// and shared by the search threads. A "\n" in the pattern stands for the
// breaks of the text searched, so there is one expression for texts broken
// by CR LF (or not broken by LF at all) and one for the others.
class TRegexPlan {
public:
    explicit TRegexPlan(const TFileSearchRequest &R)
    {
        foundation::TPcreRegex::Options o;
        o.IgnoreCase = R.Todo ? false : !R.MatchCase;
        const bool asGiven = R.Todo || R.FindText.contains(QLatin1String("\r\n"));
        for (int crlf = 0; crlf < 2; ++crlf) {
            const QString pattern =
                asGiven ? R.FindText
                        : foundation::MatchLineBreakEscapes(
                              R.FindText, crlf ? QStringLiteral("\r\n") : QStringLiteral("\n"));
            try {
                FRegex[crlf] = std::make_unique<foundation::TPcreRegex>(pattern, o);
            } catch (const foundation::ERegexError &) {
                // That text yields no match, as FindRegexMatches would give.
            }
        }
        // Single-byte code pages read ASCII bytes as themselves, so a file of
        // ASCII bytes is the same text whatever the code page.
        const foundation::TEncoding *ansi = foundation::TEncoding::Default();
        QByteArray ascii(128, Qt::Uninitialized);
        for (int c = 0; c < 128; ++c)
            ascii[c] = char(c);
        QString expected(128, Qt::Uninitialized);
        for (int c = 0; c < 128; ++c)
            expected[c] = QChar(char16_t(c));
        FAsciiIsAscii = ansi && ansi->GetString(ascii) == expected;
    }

    // The expression for a text whose lines break as FirstLineBreakIsCrLf
    // and the presence of LF tell; null when it does not compile.
    const foundation::TPcreRegex *For(bool CrLf) const { return FRegex[CrLf ? 1 : 0].get(); }
    bool AsciiIsAscii() const { return FAsciiIsAscii; }

private:
    std::unique_ptr<foundation::TPcreRegex> FRegex[2];
    bool FAsciiIsAscii = false;
};

// A search lists and names tens of thousands of files on threads of its own,
// and frees it all at the end. glibc hands a thread's freed heap back to the
// system at once (above 128 KB) and, on the next search, faults it in again
// page by page: on a virtual machine that cost more than the listing itself.
// The limits set here are those glibc reaches by itself in a program that
// has freed a big block once; larger blocks still come from and go back to
// the system directly.
void keepFreedHeap()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    });
#endif
}

QString decode(const QByteArray &Bytes, const foundation::TEncoding *&Encoding)
{
    bool detected = false;
    return foundation::DecodeTextBytes(Bytes, Encoding, detected, true, 0);
}

struct TFileOutcome {
    bool Read = false;
    int Matches = 0;
    std::optional<TFileSearchHit> Hit;
    // Replace All
    int Replacements = 0;
    bool Written = false;
    std::optional<TSkippedFile> Skipped;
};

// A listed file's place in the results. Most files give nothing to report
// but having been read: only the others keep their whole outcome.
struct TResultSlot {
    bool Done = false;
    bool Read = false;
    std::unique_ptr<TFileOutcome> Detail;

    TResultSlot() = default;
    explicit TResultSlot(TFileOutcome &&O) : Done(true), Read(O.Read)
    {
        if (O.Matches > 0 || O.Hit || O.Skipped || O.Written || O.Replacements > 0)
            Detail = std::make_unique<TFileOutcome>(std::move(O));
    }
};

// ---------------------------------------------------------------------------
// Plain search in UTF-8 bytes
//
// Most files with a hit are UTF-8 and most searches are for plain ASCII
// text: such a file is searched in its bytes, and only the text around each
// hit is decoded. Positions, lines and columns come out as the decoded text
// with CR LF breaks gives them (the editor's positions); a file whose bytes
// are not well-formed UTF-8 up to its last hit goes the long way instead.

// The code point of the well-formed sequence at B[0, N), its length in
// Len; -1 when the bytes are no well-formed sequence.
int decodeAt(const unsigned char *B, qsizetype N, int &Len)
{
    const unsigned c = B[0];
    if (c < 0x80) {
        Len = 1;
        return int(c);
    }
    int need;
    unsigned cp;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        cp = c & 0x0F;
        if (c == 0xE0)
            lo = 0xA0;
        if (c == 0xED)
            hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        cp = c & 0x07;
        if (c == 0xF0)
            lo = 0x90;
        if (c == 0xF4)
            hi = 0x8F;
    } else {
        return -1;
    }
    if (N < need + 1)
        return -1;
    for (int k = 1; k <= need; ++k) {
        const unsigned b = B[k];
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF))
            return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    Len = need + 1;
    return int(cp);
}

bool wordCodePoint(int Cp)
{
    // Characters outside the BMP stand as surrogates, which are no word
    // characters.
    return Cp >= 0 && Cp < 0x10000 && foundation::IsWordChar(QChar(char16_t(Cp)));
}

enum class TBreakMode { Keep, LfToCrLf, CrToCrLf };

// The decoded text of B[0, N) with breaks as the whole text has them after
// it was brought to CR LF.
QString windowText(const unsigned char *B, qsizetype N, TBreakMode Mode)
{
    QString t = foundation::NoBOMUtf8Encoding()->GetString(reinterpret_cast<const char *>(B), N);
    if (Mode == TBreakMode::Keep)
        return t;
    const char16_t lone = Mode == TBreakMode::LfToCrLf ? u'\n' : u'\r';
    const qsizetype breaks = t.count(QChar(lone));
    if (breaks == 0)
        return t;
    QString out(t.size() + breaks, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    for (const QChar c : std::as_const(t)) {
        if (c.unicode() == lone) {
            *o++ = u'\r';
            *o++ = u'\n';
        } else {
            *o++ = c.unicode();
        }
    }
    return out;
}

// The line that holds position At, as [Start, End) without its breaks (the
// lines CR LF, CR and LF end). The line starts at Floor or later (the end
// of a line already found before At).
template <class C>
void lineAround(const C *T, qsizetype N, qsizetype At, qsizetype Floor, qsizetype &Start,
                qsizetype &End)
{
    qsizetype s = At;
    while (s > Floor && T[s - 1] != C('\r') && T[s - 1] != C('\n'))
        --s;
    // The LF of a CR LF pair belongs to the break before the next line.
    if (s < N && s > 0 && T[s] == C('\n') && T[s - 1] == C('\r'))
        ++s;
    qsizetype e = std::max(s, At);
    while (e < N && T[e] != C('\r') && T[e] != C('\n'))
        ++e;
    Start = s;
    End = e;
}

// Fills Hit.Lines for its hits, each at its offset in units of the text.
template <class C, class Decode>
void fillLines(TFileSearchHit &Hit, const C *T, qsizetype N, const std::vector<qsizetype> &Offsets,
               Decode &&DecodeRange)
{
    qsizetype start = -1, end = -1;
    QString line;
    Hit.Lines.reserve(Offsets.size());
    for (qsizetype at : Offsets) {
        // A hit on a break belongs to the line the break ends.
        if (at < start || at > end) {
            lineAround(T, N, at, std::max<qsizetype>(0, std::min(end, at)), start, end);
            line = DecodeRange(start, end);
        }
        Hit.Lines.push_back(line);
    }
}

// Whether the bytes hold a CR LF pair.
bool holdsCrLf(const unsigned char *B, qsizetype N)
{
    const unsigned char *p = B;
    const unsigned char *end = B + N;
    while (const void *k = p < end ? std::memchr(p, '\r', size_t(end - p)) : nullptr) {
        p = static_cast<const unsigned char *>(k) + 1;
        if (p < end && *p == '\n')
            return true;
    }
    return false;
}

bool wellFormedUtf8(const unsigned char *B, qsizetype N)
{
    qsizetype i = 0;
    while (i < N) {
        if (N - i >= 8 && !(load8(B + i) & kHighBits)) {
            i += 8;
            continue;
        }
        if (B[i] < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        if (decodeAt(B + i, N - i, len) < 0)
            return false;
        i += len;
    }
    return true;
}

// The UTF-8 form of a file that is read in a single-byte code page (a big
// one: small ones may name their code page in a meta tag), in Out; false
// for any other file. Searching that form in bytes gives what searching the
// decoded text gives, without a text twice the file's size (big binary
// files are read as such text).
bool codePageAsUtf8(const QByteArray &Bytes, QByteArray &Out)
{
    const qsizetype n = Bytes.size();
    const auto *b = reinterpret_cast<const unsigned char *>(Bytes.constData());
    if (n < 32000 || utf16Bom(b, n) || (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) ||
        allAscii(b, n) || foundation::LooksLikeUtf8(Bytes))
        return false;
    const foundation::TEncoding *e = foundation::TEncoding::Default();
    if (!e || !e->IsSingleByte())
        return false;
    // Each byte's UTF-8, made once per code page and thread.
    thread_local const foundation::TEncoding *tableOf = nullptr;
    thread_local char table[256][4];
    if (tableOf != e) {
        for (int c = 0; c < 256; ++c) {
            const char byte = char(c);
            const QByteArray u = e->GetString(&byte, 1).toUtf8();
            table[c][0] = char(std::min<qsizetype>(u.size(), 3));
            std::memcpy(table[c] + 1, u.constData(), size_t(std::min<qsizetype>(u.size(), 3)));
        }
        tableOf = e;
    }
    Out.resize(n * 3);
    char *o = Out.data();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = b[i];
        if (c < 0x80 && table[c][0] == 1 && table[c][1] == char(c)) {
            *o++ = char(c);
            continue;
        }
        const int len = table[c][0];
        std::memcpy(o, table[c] + 1, size_t(len));
        o += len;
    }
    Out.resize(o - Out.constData());
    return true;
}

// False when the text a file decodes to certainly holds no match of the
// expression. A file read as UTF-8 (or ASCII) is matched in its bytes,
// with its breaks made CR LF as its text's would be: most files of a tree
// are passed over without being decoded.
bool regexMayMatch(const TRegexPlan &Plan, const QByteArray &Bytes, bool Transcoded = false,
                   bool Normalize = true)
{
    const auto *all = reinterpret_cast<const unsigned char *>(Bytes.constData());
    qsizetype size = Bytes.size();
    if (!Transcoded && size >= kNormalizeLimit)
        return true;
    if (utf16Bom(all, size))
        return true;
    const unsigned char *b = all;
    if (size >= 3 && all[0] == 0xEF && all[1] == 0xBB && all[2] == 0xBF) {
        b += 3;
        size -= 3;
        if (!wellFormedUtf8(b, size))
            return true;
    } else if (Transcoded) {
        // Made from the text itself.
    } else if (allAscii(b, size) ? !Plan.AsciiIsAscii() : !wellFormedUtf8(b, size)) {
        // A code page's text, or UTF-8 with stray bytes, which the text
        // holds as characters the bytes do not.
        return true;
    }
    const char *text = reinterpret_cast<const char *>(b);
    qsizetype n = size;
    // Brought to CR LF as NormalizeLineBreaks brings the text.
    thread_local QByteArray normalized;
    if (Normalize && !holdsCrLf(b, size)) {
        const char lone = ::memchr(b, '\n', size_t(size)) ? '\n' : '\r';
        const qsizetype breaks = countByte(b, size, static_cast<unsigned char>(lone));
        if (breaks > 0) {
            normalized.resize(size + breaks);
            char *o = normalized.data();
            const char *p = text;
            const char *end = text + size;
            while (p < end) {
                const void *k = std::memchr(p, lone, size_t(end - p));
                const char *stop = k ? static_cast<const char *>(k) : end;
                std::memcpy(o, p, size_t(stop - p));
                o += stop - p;
                if (!k)
                    break;
                *o++ = '\r';
                *o++ = '\n';
                p = stop + 1;
            }
            text = normalized.constData();
            n = normalized.size();
        }
    }
    // The expression MatchLineBreakEscapes gives for this text.
    bool crlf = !std::memchr(text, '\n', size_t(n));
    if (!crlf) {
        const char *lf = static_cast<const char *>(std::memchr(text, '\n', size_t(n)));
        const void *cr = std::memchr(text, '\r', size_t(lf - text));
        crlf = cr && static_cast<const char *>(cr) + 1 < text + n &&
               static_cast<const char *>(cr)[1] == '\n';
    }
    const foundation::TPcreRegex *re = Plan.For(crlf);
    if (!re)
        return false; // searched as text, it yields nothing either
    const bool may = re->HasMatchInUtf8(text, n);
    // A big file's copy is not kept for the next one.
    if (normalized.capacity() > 4 * 1024 * 1024)
        normalized = QByteArray();
    return may;
}

// Finds the hits of a UTF-8 (or ASCII) file in its bytes. False when the
// file must be decoded and searched as text instead.
bool findInUtf8(const TFileSearchRequest &R, const TBytePrefilter &F, const QString &FileName,
                const QByteArray &Bytes, TFileOutcome &Out, bool Transcoded = false,
                bool Normalize = true)
{
    if (!F.ByteSearchable() || (!Transcoded && Bytes.size() >= kNormalizeLimit))
        return false;
    const auto *all = reinterpret_cast<const unsigned char *>(Bytes.constData());
    qsizetype size = Bytes.size();
    if (utf16Bom(all, size))
        return false;
    const unsigned char *b = all;
    if (size >= 3 && all[0] == 0xEF && all[1] == 0xBB && all[2] == 0xBF) {
        b += 3;
        size -= 3;
    } else {
        const bool ascii = allAscii(all, size);
        if (!ascii && !foundation::LooksLikeUtf8(Bytes))
            return false; // read in a single-byte code page
    }
    if (F.IgnoreCase() && F.AsciiOnly() && !allAscii(b, size))
        return false;

    TBreakMode mode = TBreakMode::Keep;
    if (Normalize && !holdsCrLf(b, size)) {
        if (::memchr(b, '\n', size_t(size)))
            mode = TBreakMode::LfToCrLf;
        else if (::memchr(b, '\r', size_t(size)))
            mode = TBreakMode::CrToCrLf;
    }

    const qsizetype n = F.NeedleSize();
    TIntegerArray matches;
    std::vector<qsizetype> hitBytes;
    // The scan: bytes before Scanned are counted into units, lines and the
    // start of the line.
    qsizetype scanned = 0;
    qint64 units = 0;     // UTF-16 units before Scanned, breaks made CR LF
    qint64 lineStart = 0; // units at the start of the current line
    int line = 1;
    bool lastWasCr = false;
    const auto scanTo = [&](qsizetype To) {
        while (scanned < To) {
            // Runs of ASCII without breaks count one unit a byte.
            if (To - scanned >= 8) {
                const qsizetype from = scanned;
                while (To - scanned >= 8) {
                    const quint64 w = load8(b + scanned);
                    if ((w & kHighBits) || holdsByte(w, '\n') || holdsByte(w, '\r'))
                        break;
                    scanned += 8;
                }
                if (scanned != from) {
                    units += scanned - from;
                    lastWasCr = false;
                    continue;
                }
            }
            const unsigned char c = b[scanned];
            if (c < 0x80) {
                ++scanned;
                if (c == '\r') {
                    ++line;
                    units += mode == TBreakMode::CrToCrLf ? 2 : 1;
                    lineStart = units;
                    lastWasCr = true;
                    continue;
                }
                if (c == '\n') {
                    if (!lastWasCr)
                        ++line;
                    units += mode == TBreakMode::LfToCrLf ? 2 : 1;
                    lineStart = units;
                    lastWasCr = false;
                    continue;
                }
                ++units;
                lastWasCr = false;
                continue;
            }
            int len = 0;
            const int cp = decodeAt(b + scanned, size - scanned, len);
            if (cp < 0)
                return false;
            scanned += len;
            units += cp >= 0x10000 ? 2 : 1;
            lastWasCr = false;
        }
        return true;
    };

    qsizetype from = 0;
    for (;;) {
        const qsizetype at = F.FindIn(b, size, from);
        if (at < 0)
            break;
        if (R.WholeWord) {
            bool bounded = true;
            if (at > 0) {
                qsizetype s = at - 1;
                while (s > 0 && at - s < 4 && (b[s] & 0xC0) == 0x80)
                    --s;
                int len = 0;
                const int cp = decodeAt(b + s, size - s, len);
                if (cp < 0 || s + len != at)
                    return false;
                bounded = !wordCodePoint(cp);
            }
            if (bounded && at + n < size) {
                int len = 0;
                const int cp = decodeAt(b + at + n, size - at - n, len);
                if (cp < 0)
                    return false;
                bounded = !wordCodePoint(cp);
            }
            if (!bounded) {
                from = at + 1;
                continue;
            }
        }
        if (!scanTo(at))
            return false;
        matches << int(units + 1) << int(n) << line << int(units - lineStart + 1);
        hitBytes.push_back(at);
        // The needle is ASCII without breaks: n bytes, n units.
        scanned = at + n;
        units += n;
        lastWasCr = false;
        from = at + n;
    }
    Out.Matches = int(matches.size() / 4);
    if (Out.Matches == 0)
        return true;

    const bool replace = R.Type == TSearchType::stReplace;
    TFileSearchHit hit;
    TFindFile &f = hit.File;
    f.Name = FileName;
    f.IsItemToBeReplaced = replace;
    f.itCount = Out.Matches;
    f.ImageIndex = replace ? 5 : 4;
    if (R.Fragments) {
        // Each hit's fragments come from the text around it, read up to the
        // breaks that end the hit's line as the fragment rule sees them (the
        // text's "\n" before the hit, its "\r" after it), and never more
        // than 410 bytes each side: at least 100 characters (a character is
        // at most 4 bytes) unless a break or the file's edge comes first.
        constexpr qsizetype kReach = 410;
        const unsigned char breakBefore = mode == TBreakMode::CrToCrLf ? '\r' : '\n';
        const bool lfEndsAfter = mode == TBreakMode::LfToCrLf;
        // A case-sensitive match is the search text itself: one string
        // serves every hit.
        const QString needle = QString::fromLatin1(F.Needle());
        f.Hits.reserve(hitBytes.size());
        for (size_t h = 0; h < hitBytes.size(); ++h) {
            const qsizetype at = hitBytes[h];
            const qsizetype lo = std::max<qsizetype>(0, at - kReach);
            qsizetype ws;
            if (const void *k = ::memrchr(b + lo, breakBefore, size_t(at - lo))) {
                ws = static_cast<const unsigned char *>(k) - b + 1;
            } else {
                ws = lo;
                while (ws > 0 && ws < at && (b[ws] & 0xC0) == 0x80)
                    ++ws;
            }
            const qsizetype after = at + n;
            const qsizetype hi = std::min(size, after + kReach);
            qsizetype we = hi;
            bool atBreak = false;
            if (const void *k = ::memchr(b + after, '\r', size_t(hi - after))) {
                we = static_cast<const unsigned char *>(k) - b;
                atBreak = true;
            }
            if (lfEndsAfter)
                if (const void *k = ::memchr(b + after, '\n', size_t(we - after))) {
                    we = static_cast<const unsigned char *>(k) - b;
                    atBreak = true;
                }
            if (!atBreak)
                while (we < size && we > after && (b[we] & 0xC0) == 0x80)
                    --we;
            const QString before = windowText(b + ws, at - ws, mode);
            const QString behind = windowText(b + after, we - after, mode);
            TFindHit fh;
            fh.Position = matches[qsizetype(h) * 4];
            fh.Length = int(n);
            fh.Row = matches[qsizetype(h) * 4 + 2];
            fh.Column = matches[qsizetype(h) * 4 + 3];
            fh.ImageIndex = f.ImageIndex;
            fh.Name = !F.IgnoreCase() || std::memcmp(b + at, F.Needle().constData(), size_t(n)) == 0
                          ? needle
                          : QString::fromLatin1(reinterpret_cast<const char *>(b + at), n);
            // A side that stops at a break holds no more of the line; one
            // that stops at the file's edge reaches the text's start or end.
            const qsizetype beforeKeep = std::min<qsizetype>(100, before.size());
            const bool reachesEnd = atBreak ? behind.size() < 100 : behind.size() <= 100;
            CutFragmentSides(QStringView(before).last(beforeKeep), before.size() < 100,
                             QStringView(behind).first(std::min<qsizetype>(100, behind.size())),
                             reachesEnd, fh.FragmentStart, fh.FragmentEnd);
            f.Hits.push_back(std::move(fh));
        }
    }
    if (R.LineTexts)
        fillLines(hit, b, size, hitBytes, [b](qsizetype From, qsizetype To) {
            return foundation::NoBOMUtf8Encoding()->GetString(
                reinterpret_cast<const char *>(b + From), To - From);
        });
    Out.Hit = std::move(hit);
    return true;
}

// The bytes a text is written back as: its encoding's preamble, then the text.
QByteArray encodeAs(const QString &Text, const foundation::TEncoding *Encoding)
{
    return Encoding->GetPreamble() + Encoding->GetBytes(Text);
}

TFileOutcome searchOneFile(const TFileSearchRequest &R, const TBytePrefilter &Prefilter,
                           const TRegexPlan *Regex, const QString &FileName)
{
    TFileOutcome out;
    // Each search thread reads every file into the same buffer.
    thread_local QByteArray bytes;
    int error = 0;
    if (!readFileBytes(FileName, bytes, &error)) {
        // A search passes over a file it cannot read; a replacement says so,
        // since the user expects every file of the list to be done.
        if (R.Type == TSearchType::stReplaceAll)
            out.Skipped = TSkippedFile{FileName, TSkipReason::Unreadable,
                                       QString::fromLocal8Bit(std::strerror(error))};
        return out;
    }
    out.Read = true;
    if (!Prefilter.MayMatch(bytes))
        return out;
    if (R.Type != TSearchType::stReplaceAll && !R.DecodeEveryFile) {
        thread_local QByteArray utf8;
        const bool transcoded =
            (Regex || Prefilter.ByteSearchable()) && codePageAsUtf8(bytes, utf8);
        const QByteArray &searched = transcoded ? utf8 : bytes;
        const bool normalize = bytes.size() < kNormalizeLimit;
        bool done = false;
        if (Regex)
            done = !regexMayMatch(*Regex, searched, transcoded, normalize);
        else
            done = findInUtf8(R, Prefilter, FileName, searched, out, transcoded, normalize);
        // A big file's copy is not kept for the next one.
        if (utf8.capacity() > 16 * 1024 * 1024)
            utf8 = QByteArray();
        if (done)
            return out;
    }
    const foundation::TEncoding *encoding = nullptr;
    QString text;
    try {
        text = decode(bytes, encoding);
    } catch (const std::exception &e) {
        out.Read = false;
        if (R.Type == TSearchType::stReplaceAll)
            out.Skipped =
                TSkippedFile{FileName, TSkipReason::Unreadable, QString::fromLocal8Bit(e.what())};
        return out;
    }

    if (R.Type == TSearchType::stReplaceAll) {
        int count = 0;
        const QString replaced = ReplaceInText(R, text, count);
        if (count == 0)
            return out; // untouched on disk
        out.Matches = count;
        // A file that does not come back byte for byte from its text (bytes
        // that are no character of its encoding) would lose them on writing.
        if (encodeAs(text, encoding) != bytes) {
            out.Skipped = TSkippedFile{FileName, TSkipReason::NotLossless, {}};
            return out;
        }
        // A replacement with characters the file's code page has no place for
        // would reach the disk as question marks.
        if (encoding->IsSingleByte() &&
            encoding->GetString(encoding->GetBytes(replaced)) != replaced) {
            out.Skipped = TSkippedFile{FileName, TSkipReason::Unencodable, {}};
            return out;
        }
        if (R.BeforeWrite)
            R.BeforeWrite(FileName);
        // Another program (or the editor) may have saved the file since it
        // was read; its new content is never overwritten.
        QByteArray now;
        if (!readFileBytes(FileName, now) || now != bytes) {
            out.Skipped = TSkippedFile{FileName, TSkipReason::ChangedOnDisk, {}};
            return out;
        }
        if (!foundation::SaveTextToFile(replaced, FileName, encoding)) {
            out.Skipped = TSkippedFile{FileName, TSkipReason::WriteFailed, {}};
            return out;
        }
        out.Replacements = count;
        out.Written = true;
        return out;
    }

    if (text.size() < kNormalizeLimit)
        text = foundation::NormalizeLineBreaks(text);
    TIntegerArray matches;
    if (Regex) {
        // "\n" finds what Replace All replaces, whatever breaks the file's lines.
        const bool crlf = foundation::FirstLineBreakIsCrLf(text) || !text.contains(u'\n');
        if (const foundation::TPcreRegex *re = Regex->For(crlf))
            foundation::FindRegexMatches(0, 0, 0, matches, *re, false, false, text);
    } else {
        foundation::FindTextMatches(text, R.FindText, R.WholeWord, matches, 0, 0, false, false,
                                    !R.MatchCase);
    }
    out.Matches = int(matches.size() / 4);
    if (out.Matches == 0)
        return out;
    TFileSearchHit hit;
    if (R.Todo) {
        hit.Todos = TodoItemsOf(FileName, text, matches);
    } else {
        const bool replace = R.Type == TSearchType::stReplace;
        hit.File = MakeFindFile(FileName, text, replace ? 5 : 4, matches, replace, R.Fragments);
        if (R.LineTexts) {
            std::vector<qsizetype> offsets;
            offsets.reserve(size_t(out.Matches));
            for (qsizetype m = 0; m < matches.size(); m += 4)
                offsets.push_back(matches[m] - 1);
            fillLines(hit, reinterpret_cast<const char16_t *>(text.utf16()), text.size(), offsets,
                      [&text](qsizetype From, qsizetype To) { return text.mid(From, To - From); });
        }
    }
    out.Hit = std::move(hit);
    return out;
}

} // namespace

QString DefaultTodoPattern()
{
    return QStringLiteral("(FIXME|TODO|CHANGED):[^\\n]*");
}

QString LoadTodoPattern(const QString &DataFolder)
{
    const QString file = QDir(DataFolder).filePath(QStringLiteral("todo.ini"));
    if (QFile::exists(file)) {
        try {
            const foundation::TMemDataFile ini(file);
            const QString p = ini.ReadString(QStringLiteral("Todo"), QStringLiteral("Pattern"), {});
            if (!p.isEmpty())
                return p;
        } catch (const std::exception &) {
        }
    }
    return DefaultTodoPattern();
}

bool WholeWordsApply(const QString &Text)
{
    if (Text.isEmpty())
        return false;
    for (QChar c : Text) {
        if (c >= u'0' && c <= u'9')
            continue;
        if (c.unicode() >= 256 || c.toLower() == c.toUpper())
            return false;
    }
    return true;
}

QString ReplaceInText(const TFileSearchRequest &R, const QString &Text, int &Count)
{
    QString result;
    TIntegerArray matches;
    foundation::SearchInText(foundation::TSearchErrorReport::Silent, R.FindText, R.ReplaceText,
                             result, false, matches, true, Count, 1, 0, R.WholeWord, R.PresCase,
                             R.Regex, R.MatchCase, true, true, true, QString(), Text);
    return Count > 0 ? result : Text;
}

TFileSearchSummary RunFileSearch(const TFileSearchRequest &Request, const std::atomic<bool> &Stop,
                                 const std::function<void(TFileSearchBatch &&)> &OnBatch,
                                 int Threads)
{
    TFileSearchSummary summary;
    if (Request.Regex || Request.Todo) {
        // A bad pattern is found once, before any file is read.
        try {
            foundation::TPcreRegex::Options o;
            o.IgnoreCase = !Request.Todo && !Request.MatchCase;
            foundation::TPcreRegex check(Request.FindText, o);
        } catch (const foundation::ERegexError &) {
            summary.PatternError = true;
            summary.Stopped = true;
            return summary;
        }
    }

    keepFreedHeap();
    const int threadCount =
        std::clamp(Threads > 0 ? Threads : int(std::thread::hardware_concurrency()), 1, 16);
    const TBytePrefilter prefilter(Request);
    std::optional<TRegexPlan> regexPlan;
    if (Request.Regex || Request.Todo)
        regexPlan.emplace(Request);

    // The files are searched while the rest are being listed. Everything
    // below the lock is shared: the files found so far, a result slot per
    // file, and whether the listing is over. Every thread takes the lock as
    // seldom as it can: with one lock per file the lister queued behind the
    // workers and, on a busy machine, slept there longer than it listed.
    std::mutex lock;
    // Deques: growing them under the lock moves nothing.
    std::deque<QString> files;
    std::deque<TResultSlot> results;
    bool listed = false;
    int excluded = 0;
    // The delivery waits for the next file in order; workers wait for files
    // to search, or for room when they ran too far ahead.
    std::condition_variable delivery, room;
    // Workers stay at most this far ahead of the delivery, so a slow file
    // does not let finished results pile up without bound.
    const int window = std::max(8192, threadCount * 1024);
    std::atomic<int> delivered{0};
    std::atomic<int> nextIndex{0};

    std::thread lister([&] {
        bool cancel = Stop.load();
        int rejected = 0;
        QStringList all;
        QString folder = Request.Folder;
        while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
            folder.chop(1);
        foundation::TStringArray excludes(Request.ExcludeMasks.begin(), Request.ExcludeMasks.end());
        // Found files wait here until the lock is free: the lister hands
        // them over in groups and never waits for a worker.
        std::vector<QString> found;
        found.reserve(64);
        const auto handOver = [&](std::unique_lock<std::mutex> &Guard) {
            for (QString &f : found) {
                files.push_back(std::move(f));
                results.emplace_back();
            }
            found.clear();
            Guard.unlock();
            room.notify_all();
        };
        try {
            foundation::FindFiles(
                folder, Request.Filter.trimmed().isEmpty() ? QStringLiteral("*") : Request.Filter,
                Request.Recursive, cancel, all, true, rejected, {},
                [&](bool &Cancel) { Cancel = Cancel || Stop.load(); }, excludes,
                [&](const QString &Path) {
                    found.push_back(Path);
                    if (found.size() < 16)
                        return;
                    std::unique_lock<std::mutex> guard(lock, std::defer_lock);
                    // A long queue is handed over even if that means waiting.
                    if (found.size() >= 4096)
                        guard.lock();
                    else if (!guard.try_lock())
                        return;
                    handOver(guard);
                });
        } catch (...) {
        }
        std::unique_lock<std::mutex> guard(lock);
        listed = true;
        excluded = rejected;
        handOver(guard);
        delivery.notify_all();
    });

    const auto work = [&] {
        // The result of the file searched last goes into its slot under the
        // same lock that takes the next file.
        int done = -1;
        TResultSlot result;
        for (;;) {
            const int i = Stop.load() ? -1 : nextIndex.fetch_add(1);
            QString path;
            {
                std::unique_lock<std::mutex> guard(lock);
                if (done >= 0) {
                    results[size_t(done)] = std::move(result);
                    // The delivery may wait for it while this thread waits
                    // for room below.
                    if (done == delivered.load())
                        delivery.notify_one();
                    done = -1;
                }
                if (i < 0)
                    return;
                room.wait(guard, [&] {
                    return Stop.load() ||
                           (i < int(files.size()) && i < delivered.load() + window) ||
                           (listed && i >= int(files.size()));
                });
                if (Stop.load() || i >= int(files.size()))
                    return;
                path = files[size_t(i)];
            }
            result = TResultSlot(
                searchOneFile(Request, prefilter, regexPlan ? &*regexPlan : nullptr, path));
            done = i;
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(threadCount));
    for (int t = 0; t < threadCount; ++t)
        pool.emplace_back(work);

    TFileSearchBatch batch;
    QElapsedTimer sinceBatch;
    sinceBatch.start();
    const auto flush = [&] {
        {
            std::lock_guard<std::mutex> guard(lock);
            batch.FilesTotal = listed ? int(files.size()) : 0;
            batch.Excluded = excluded;
        }
        OnBatch(std::move(batch));
        batch = TFileSearchBatch();
        sinceBatch.restart();
    };
    const auto deliver = [&](TResultSlot &Slot) {
        TFileOutcome plain;
        plain.Read = Slot.Read;
        TFileOutcome &o = Slot.Detail ? *Slot.Detail : plain;
        if (o.Read) {
            ++summary.Files;
            ++batch.FilesSearched;
        }
        if (o.Matches > 0 && !o.Skipped) {
            if (Request.Type == TSearchType::stReplaceAll) {
                summary.Replacements += o.Replacements;
                summary.ChangedFiles += o.Written ? 1 : 0;
            } else {
                ++summary.MatchFiles;
                summary.Matches += o.Matches;
                ++batch.MatchFiles;
                batch.Matches += o.Matches;
            }
        }
        if (o.Skipped)
            summary.Skipped.push_back(*o.Skipped);
        if (o.Hit)
            batch.Hits.push_back(std::move(*o.Hit));
        if (sinceBatch.elapsed() >= 40 || batch.Hits.size() >= 500)
            flush();
    };

    // Every result ready in order is taken at once.
    std::vector<TResultSlot> ready;
    int i = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(lock);
            // Woken by the file it waits for and by the end of the listing;
            // the time-out lets a stop through while every worker is busy.
            while (!Stop.load() && !(i < int(results.size()) && results[size_t(i)].Done) &&
                   !(listed && i >= int(files.size())))
                delivery.wait_for(guard, std::chrono::milliseconds(50));
            while (i < int(results.size()) && results[size_t(i)].Done) {
                ready.push_back(std::move(results[size_t(i)]));
                results[size_t(i)].Detail.reset();
                ++i;
            }
            if (ready.empty())
                break;
            delivered = i;
        }
        room.notify_all();
        for (TResultSlot &slot : ready)
            deliver(slot);
        ready.clear();
    }
    lister.join();
    {
        std::lock_guard<std::mutex> guard(lock);
        delivered = int(files.size());
    }
    room.notify_all();
    for (std::thread &t : pool)
        t.join();
    // After a stop, the files the threads had at hand are finished too (a
    // replacement may have been written): they are reported with the rest.
    for (; i < int(results.size()); ++i)
        if (results[size_t(i)].Done)
            deliver(results[size_t(i)]);
    summary.Excluded = excluded;
    summary.Stopped = Stop.load();
    flush();
    return summary;
}

// ---------------------------------------------------------------------------

TFileSearchWorker::TFileSearchWorker(TFileSearchRequest Request, QObject *Parent)
    : QThread(Parent), FRequest(std::move(Request))
{
}

TFileSearchWorker::~TFileSearchWorker()
{
    FStop = true;
    wait();
}

void TFileSearchWorker::run()
{
    auto summary = std::make_shared<TFileSearchSummary>(
        RunFileSearch(FRequest, FStop, [this](TFileSearchBatch &&Batch) {
            emit batchReady(std::make_shared<TFileSearchBatch>(std::move(Batch)));
        }));
    emit searchFinished(summary);
}

} // namespace search
