#include "search/infiles/bytesearch.h"
#include "search/infiles/regexliteral.h"

#include "foundation/SearchUtils.h"
#include "foundation/myunicode.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace search {

namespace {

// Files this small may name their code page in a meta tag, which decides
// how they are read.
constexpr qsizetype kMetaSniffLimit = 32000;

// Eight bytes at a time where there is no SIMD: the high bits of each.
constexpr quint64 kHighBits = 0x8080808080808080ULL;

inline quint64 load8(const unsigned char *P)
{
    quint64 v;
    std::memcpy(&v, P, 8);
    return v;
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

// Whether the bytes are well-formed UTF-8, and whether they are all ASCII.
bool wellFormedUtf8(const unsigned char *B, qsizetype N, bool &Ascii)
{
    Ascii = true;
    qsizetype i = 0;
    while (i < N) {
#if defined(__SSE2__)
        while (N - i >= 16 &&
               !_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(B + i))))
            i += 16;
#endif
        if (N - i >= 8 && !(load8(B + i) & kHighBits)) {
            i += 8;
            continue;
        }
        if (i >= N)
            break;
        if (B[i] < 0x80) {
            ++i;
            continue;
        }
        Ascii = false;
        int len = 0;
        if (decodeAt(B + i, N - i, len) < 0)
            return false;
        i += len;
    }
    return true;
}

// Whether the bytes hold "<meta" in any case.
bool holdsMetaTag(const unsigned char *B, qsizetype N)
{
    const unsigned char *p = B;
    const unsigned char *end = B + N;
    while (end - p >= 5) {
        const void *lt = std::memchr(p, '<', size_t(end - p - 4));
        if (!lt)
            return false;
        p = static_cast<const unsigned char *>(lt) + 1;
        if ((p[0] | 0x20) == 'm' && (p[1] | 0x20) == 'e' && (p[2] | 0x20) == 't' &&
            (p[3] | 0x20) == 'a')
            return true;
    }
    return false;
}

// The UTF-16 units of well-formed UTF-8: one per character, two for those
// beyond the first 65,536.
qsizetype utf16Units(const unsigned char *B, qsizetype N)
{
    qsizetype units = 0;
    for (qsizetype i = 0; i < N; ++i)
        units += (B[i] & 0xC0) != 0x80 ? (B[i] >= 0xF0 ? 2 : 1) : 0;
    return units;
}

// The first byte of [From, To) that is CR or LF, or (with High) not ASCII;
// To when there is none. Most bytes of source text are none of these.
qsizetype firstStop(const unsigned char *B, qsizetype From, qsizetype To, bool High)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; To - From >= 16; From += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(B + From));
        unsigned stops =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        if (High)
            stops |= unsigned(_mm_movemask_epi8(v));
        if (stops)
            return From + __builtin_ctz(stops);
    }
#endif
    for (; From < To; ++From)
        if (B[From] == '\r' || B[From] == '\n' || (High && B[From] >= 0x80))
            return From;
    return To;
}

// The last such byte of [From, To); From - 1 when there is none.
qsizetype lastStop(const unsigned char *B, qsizetype From, qsizetype To, bool High)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; To - From >= 16; To -= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(B + To - 16));
        unsigned stops =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        if (High)
            stops |= unsigned(_mm_movemask_epi8(v));
        if (stops)
            return To - 16 + (31 - __builtin_clz(stops));
    }
#endif
    for (; To > From; --To)
        if (B[To - 1] == '\r' || B[To - 1] == '\n' || (High && B[To - 1] >= 0x80))
            return To - 1;
    return From - 1;
}

enum class TBreakMode { Keep, LfToCrLf, CrToCrLf };

// Copies B[0, N) into Out with every Lone byte (LF, or CR) made CR LF, as
// NormalizeLineBreaks does to the text; the copy's size. Lines are short:
// the bytes go sixteen at a time, and only the breaks among them one by one.
qsizetype normalizedBreaks(const unsigned char *B, qsizetype N, unsigned char Lone, QByteArray &Out)
{
    // At most a byte more a byte; only the bytes written are touched.
    if (Out.size() < 2 * N)
        Out.resize(2 * N);
    char *o = Out.data();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i lone = _mm_set1_epi8(char(Lone));
    for (; i + 16 <= N; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(B + i));
        unsigned breaks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lone)));
        if (!breaks) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), v);
            o += 16;
            continue;
        }
        int done = 0;
        while (breaks) {
            const int k = __builtin_ctz(breaks);
            std::memcpy(o, B + i + done, size_t(k - done));
            o += k - done;
            *o++ = '\r';
            *o++ = '\n';
            done = k + 1;
            breaks &= breaks - 1;
        }
        std::memcpy(o, B + i + done, size_t(16 - done));
        o += 16 - done;
    }
#endif
    for (; i < N; ++i) {
        if (B[i] == Lone) {
            *o++ = '\r';
            *o++ = '\n';
        } else {
            *o++ = char(B[i]);
        }
    }
    return o - Out.constData();
}

// The breaks a text gets from NormalizeLineBreaks, told from its bytes.
TBreakMode breakModeOf(const unsigned char *B, qsizetype N, bool Normalize)
{
    if (!Normalize || holdsCrLf(B, N))
        return TBreakMode::Keep;
    if (std::memchr(B, '\n', size_t(N)))
        return TBreakMode::LfToCrLf;
    if (std::memchr(B, '\r', size_t(N)))
        return TBreakMode::CrToCrLf;
    return TBreakMode::Keep;
}

// A file's bytes as the text they decode to: UTF-8, or a code page with a
// unit per byte; with the breaks the text has them after NormalizeLineBreaks.
struct TByteText {
    const unsigned char *B = nullptr;
    qsizetype N = 0;
    const TCodePageUnits *CodePage = nullptr; // null: UTF-8
    TBreakMode Mode = TBreakMode::Keep;

    // The units (one or two, in Out) of the character at At, its length in
    // Len; 0 when the bytes there are no well-formed character.
    int UnitsAt(qsizetype At, int &Len, char16_t Out[2]) const
    {
        if (CodePage) {
            Len = 1;
            Out[0] = (*CodePage)[B[At]];
            return 1;
        }
        const int cp = decodeAt(B + At, N - At, Len);
        if (cp < 0)
            return 0;
        if (cp < 0x10000) {
            Out[0] = char16_t(cp);
            return 1;
        }
        Out[0] = QChar::highSurrogate(char32_t(cp));
        Out[1] = QChar::lowSurrogate(char32_t(cp));
        return 2;
    }

    // The start of the character that ends at At (> 0); -1 when the bytes
    // before At are no well-formed character.
    qsizetype CharBefore(qsizetype At) const
    {
        if (CodePage)
            return At - 1;
        qsizetype s = At - 1;
        while (s > 0 && At - s < 4 && (B[s] & 0xC0) == 0x80)
            --s;
        int len = 0;
        if (decodeAt(B + s, N - s, len) < 0 || s + len != At)
            return -1;
        return s;
    }

    // Whether the character at At is a word character: 1 or 0; -1 when the
    // bytes there are no well-formed character.
    int WordCharAt(qsizetype At) const
    {
        char16_t u[2];
        int len = 0;
        const int units = UnitsAt(At, len, u);
        if (units == 0)
            return -1;
        // Characters beyond the first 65,536 stand as surrogates, which are
        // no word characters.
        return units == 1 && foundation::IsWordChar(QChar(u[0])) ? 1 : 0;
    }

    // The text of [From, To), lenient with bytes that are not well-formed
    // as decoding the whole file is.
    QString Decode(qsizetype From, qsizetype To) const
    {
        if (!CodePage)
            return foundation::NoBOMUtf8Encoding()->GetString(
                reinterpret_cast<const char *>(B + From), To - From);
        QString s(To - From, Qt::Uninitialized);
        char16_t *o = reinterpret_cast<char16_t *>(s.data());
        for (qsizetype i = From; i < To; ++i)
            *o++ = (*CodePage)[B[i]];
        return s;
    }

    // Writes the units of the well-formed [From, To) at O, without the
    // first Skip and at most Keep of them; where the writing ends.
    char16_t *Units(char16_t *O, qsizetype From, qsizetype To, int Skip, int Keep) const
    {
        char16_t *const end = O + Keep;
        for (qsizetype i = From; i < To && O < end;) {
            const unsigned char c = B[i];
            if (c < 0x80) {
                if (Skip > 0)
                    --Skip;
                else
                    *O++ = c;
                ++i;
                continue;
            }
            char16_t u[2];
            int len = 1;
            const int units = UnitsAt(i, len, u);
            for (int k = 0; k < units && O < end; ++k) {
                if (Skip > 0)
                    --Skip;
                else
                    *O++ = u[k];
            }
            i += len;
        }
        return O;
    }
};

// Counts a text's bytes, in order, into its units (breaks as the text has
// them), lines and the start of the current line.
class TUnitScanner {
public:
    explicit TUnitScanner(const TByteText &T) : FT(T) {}

    qint64 Units = 0;     // units before the bytes scanned
    qint64 LineStart = 0; // units at the start of the current line
    int Line = 1;

    // False at bytes that are no well-formed character.
    bool To(qsizetype To)
    {
        const unsigned char *b = FT.B;
        while (FScanned < To) {
#if defined(__SSE2__)
            // A run of bytes that are single units (ASCII, or any byte of a
            // code page) is counted sixteen bytes a step: its CRs, LFs and
            // CR LF pairs give the lines, its last break the line's start.
            qsizetype run = FScanned;
            if (FT.CodePage) {
                run = To;
            } else {
                while (To - run >= 16 && !_mm_movemask_epi8(_mm_loadu_si128(
                                             reinterpret_cast<const __m128i *>(b + run))))
                    run += 16;
            }
            if (run - FScanned >= 16) {
                Count(FScanned, run);
                FScanned = run;
                continue;
            }
#endif
            const unsigned char c = b[FScanned];
            if (c == '\r' || c == '\n') {
                ++FScanned;
                Break(c);
                continue;
            }
            FLastWasCr = false;
            if (c < 0x80 || FT.CodePage) {
                ++FScanned;
                ++Units;
                continue;
            }
            int len = 0;
            const int cp = decodeAt(b + FScanned, FT.N - FScanned, len);
            if (cp < 0)
                return false;
            FScanned += len;
            Units += cp >= 0x10000 ? 2 : 1;
        }
        return true;
    }

    // Passes over N bytes that are N units without breaks (a plain needle).
    void Skip(qsizetype N)
    {
        FScanned += N;
        Units += N;
        FLastWasCr = false;
    }

private:
    // Counts [From, To), bytes of a unit each, into the units, lines and
    // line start.
    void Count(qsizetype From, qsizetype To)
    {
        const unsigned char *b = FT.B;
        qsizetype crs = 0, lfs = 0, pairs = 0;
        // A CR LF pair across the start.
        if (FLastWasCr && b[From] == '\n')
            ++pairs;
        qsizetype i = From;
#if defined(__SSE2__)
        const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
        const __m128i zero = _mm_setzero_si128();
        // Lanes count up to 255 steps before they are summed; a pair is a
        // CR here and an LF in the byte after it.
        while (To - i >= 17) {
            __m128i crLanes = zero, lfLanes = zero, pairLanes = zero;
            const qsizetype stop = std::min(To - 16, i + 255 * 16);
            for (; i < stop; i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
                const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i + 1));
                const __m128i isCr = _mm_cmpeq_epi8(v, cr);
                crLanes = _mm_sub_epi8(crLanes, isCr);
                lfLanes = _mm_sub_epi8(lfLanes, _mm_cmpeq_epi8(v, lf));
                pairLanes = _mm_sub_epi8(pairLanes, _mm_and_si128(isCr, _mm_cmpeq_epi8(w, lf)));
            }
            const auto sum = [zero](__m128i Lanes) {
                const __m128i s = _mm_sad_epu8(Lanes, zero);
                return qsizetype(_mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8)));
            };
            crs += sum(crLanes);
            lfs += sum(lfLanes);
            pairs += sum(pairLanes);
        }
#endif
        for (; i < To; ++i) {
            crs += b[i] == '\r';
            lfs += b[i] == '\n';
            pairs += b[i] == '\r' && i + 1 < To && b[i + 1] == '\n';
        }
        Line += int(crs + lfs - pairs);
        Units += To - From;
        if (FT.Mode == TBreakMode::LfToCrLf)
            Units += lfs;
        else if (FT.Mode == TBreakMode::CrToCrLf)
            Units += crs;
        if (crs + lfs > 0) {
            // The bytes after the last break are a unit each.
            qsizetype last = To - 1;
            while (b[last] != '\r' && b[last] != '\n')
                --last;
            LineStart = Units - (To - 1 - last);
        }
        FLastWasCr = b[To - 1] == '\r';
    }

    // A CR or LF: a CR LF pair ends one line, and the text's breaks are the
    // normalized ones.
    void Break(unsigned char C)
    {
        if (C == '\r') {
            ++Line;
            Units += FT.Mode == TBreakMode::CrToCrLf ? 2 : 1;
            FLastWasCr = true;
        } else {
            if (!FLastWasCr)
                ++Line;
            Units += FT.Mode == TBreakMode::LfToCrLf ? 2 : 1;
            FLastWasCr = false;
        }
        LineStart = Units;
    }

    const TByteText &FT;
    qsizetype FScanned = 0;
    bool FLastWasCr = false;
};

// One side of a hit as the row shows it: the bytes [From, To), without
// their first Skip units and at most Keep of them, and whether "..." marks
// that the side was cut short.
struct TSide {
    qsizetype From = 0, To = 0;
    int Skip = 0, Keep = 0;
    bool Dots = false;
};

// The sides of the hit at bytes [At, End) as CutFragments cuts them from the
// text: up to 100 units each side, cut at the text's LF before the hit and
// its CR after it. False at bytes that are no well-formed character.
bool cutFragments(const TByteText &T, qsizetype At, qsizetype End, TSide &Before, TSide &After)
{
    constexpr int kSide = 100;
    // Before the hit: the text's LF of a break is its last unit, so the
    // byte that ends a break there is where the side stops.
    const unsigned char breakBefore = T.Mode == TBreakMode::CrToCrLf ? '\r' : '\n';
    qsizetype s = At;
    int units = 0;
    bool cut = false;
    // Mostly the side is ASCII up to a break or its whole length, a unit a
    // byte; otherwise it is walked a character at a time.
    const qsizetype lo = std::max<qsizetype>(0, At - kSide);
    const qsizetype stop = lastStop(T.B, lo, At, true);
    if (stop < lo || T.B[stop] == breakBefore) {
        s = stop + 1;
        units = int(At - s);
        cut = stop >= lo;
    }
    while (s > 0 && units < kSide && !cut) {
        if (T.B[s - 1] == breakBefore) {
            cut = true;
            break;
        }
        const qsizetype c = T.CharBefore(s);
        if (c < 0)
            return false;
        int len = 0;
        char16_t u[2];
        units += T.UnitsAt(c, len, u);
        s = c;
    }
    // The text's rule: a side shorter than 100 units reaches the start.
    const bool reachesStart = !cut && s == 0 && units < kSide;
    Before = {s, At, cut || reachesStart ? 0 : units - std::min(units, kSide),
              std::min(units, kSide), !cut && !reachesStart};

    // After the hit: the text's CR of a break is its first unit.
    const bool lfBreaks = T.Mode == TBreakMode::LfToCrLf;
    qsizetype e = End;
    units = 0;
    cut = false;
    const qsizetype hi = std::min(T.N, End + kSide);
    const qsizetype first = firstStop(T.B, End, hi, true);
    if (first == hi || T.B[first] == '\r' || (lfBreaks && T.B[first] == '\n')) {
        e = first;
        units = int(first - End);
        cut = first < hi;
    }
    while (e < T.N && units < kSide && !cut) {
        const unsigned char c = T.B[e];
        if (c == '\r' || (lfBreaks && c == '\n')) {
            cut = true;
            break;
        }
        int len = 1;
        char16_t u[2];
        const int n = T.UnitsAt(e, len, u);
        if (n == 0)
            return false;
        units += n;
        e += len;
    }
    const bool reachesEnd = !cut && e == T.N && units <= kSide;
    After = {End, e, 0, std::min(units, kSide), !cut && !reachesEnd};
    return true;
}

// The last break (CR or LF) in [From, To), or From - 1; the first in
// [From, To), or To. Minified files put megabytes on one line.
qsizetype lastBreak(const char16_t *T, qsizetype From, qsizetype To)
{
    while (To > From && T[To - 1] != u'\r' && T[To - 1] != u'\n')
        --To;
    return To - 1;
}
qsizetype firstBreak(const char16_t *T, qsizetype From, qsizetype To)
{
    while (From < To && T[From] != u'\r' && T[From] != u'\n')
        ++From;
    return From;
}
qsizetype lastBreak(const unsigned char *T, qsizetype From, qsizetype To)
{
    if (To <= From)
        return From - 1;
    const void *cr = ::memrchr(T + From, '\r', size_t(To - From));
    const void *lf = ::memrchr(T + From, '\n', size_t(To - From));
    const auto at = [T, From](const void *P) {
        return P ? static_cast<const unsigned char *>(P) - T : From - 1;
    };
    return std::max(at(cr), at(lf));
}
qsizetype firstBreak(const unsigned char *T, qsizetype From, qsizetype To)
{
    if (To <= From)
        return To;
    const void *cr = std::memchr(T + From, '\r', size_t(To - From));
    const void *lf = std::memchr(T + From, '\n', size_t(To - From));
    const auto at = [T, To](const void *P) {
        return P ? static_cast<const unsigned char *>(P) - T : To;
    };
    return std::min(at(cr), at(lf));
}

// The line that holds position At, as [Start, End) without its breaks (the
// lines CR LF, CR and LF end). The line starts at Floor or later (the end
// of a line already found before At).
template <class C>
void lineAround(const C *T, qsizetype N, qsizetype At, qsizetype Floor, qsizetype &Start,
                qsizetype &End)
{
    qsizetype s = std::max(Floor, lastBreak(T, Floor, At) + 1);
    // The LF of a CR LF pair belongs to the break before the next line.
    if (s < N && s > 0 && T[s] == C('\n') && T[s - 1] == C('\r'))
        ++s;
    Start = s;
    End = firstBreak(T, std::max(s, At), N);
}

// Fills Hit.Lines for its hits, each at its offset in units of the text.
template <class C, class Decode>
void fillLines(TFileSearchHit &Hit, const C *T, qsizetype N, const std::vector<qsizetype> &Offsets,
               Decode &&DecodeRange, const TFileSearchRequest::TShapeLine &Shape, bool WellFormed)
{
    qsizetype start = -1, end = -1;
    QString line;
    Hit.Lines.reserve(Offsets.size());
    for (qsizetype at : Offsets) {
        // A hit on a break belongs to the line the break ends.
        if (at < start || at > end) {
            lineAround(T, N, at, std::max<qsizetype>(0, std::min(end, at)), start, end);
            line = DecodeRange(start, end);
            if (Shape)
                line = Shape(line, WellFormed);
        }
        Hit.Lines.push_back(line);
    }
}

// The hits found in a byte text, made into the file's row, its hits with
// their fragments, and their lines.
class THitMaker {
public:
    THitMaker(const TFileSearchRequest &R, const QString &FileName, const TByteText &T)
        : FR(R), FT(T)
    {
        const bool replace = R.Type == TSearchType::stReplace;
        TFindFile &f = FHit.File;
        f.Name = FileName;
        f.IsItemToBeReplaced = replace;
        f.ImageIndex = replace ? 5 : 4;
    }

    // A hit at bytes [At, End), at the 1-based position, with the length,
    // line and column of the text; Name is its text when known. False at
    // bytes that are no well-formed character.
    bool Add(qsizetype At, qsizetype End, const TUnitScanner &Where, qint64 Length,
             const QString *Name)
    {
        ++FCount;
        if (FR.LineTexts)
            FOffsets.push_back(At);
        if (!FR.Fragments)
            return true;
        TFindHit h;
        h.Position = int(Where.Units + 1);
        h.Length = int(Length);
        h.Row = Where.Line;
        h.Column = int(Where.Units - Where.LineStart + 1);
        h.ImageIndex = FHit.File.ImageIndex;
        if (!FR.PositionsOnly) {
            // The row's text in one string: the side before, the matched
            // text, the side after.
            TSide before, after;
            if (!cutFragments(FT, At, End, before, after))
                return false;
            const int dots = (before.Dots ? 3 : 0) + (after.Dots ? 3 : 0);
            h.Text = QString(before.Keep + int(Length) + after.Keep + dots, Qt::Uninitialized);
            char16_t *o = reinterpret_cast<char16_t *>(h.Text.data());
            if (before.Dots)
                o = std::fill_n(o, 3, u'.');
            o = FT.Units(o, before.From, before.To, before.Skip, before.Keep);
            h.NameAt = int(o - reinterpret_cast<const char16_t *>(h.Text.constData()));
            if (Name)
                o = std::copy_n(reinterpret_cast<const char16_t *>(Name->utf16()), Name->size(), o);
            else
                o = FT.Units(o, At, End, 0, int(Length));
            o = FT.Units(o, after.From, after.To, 0, after.Keep);
            if (after.Dots)
                o = std::fill_n(o, 3, u'.');
            h.Text.truncate(o - reinterpret_cast<const char16_t *>(h.Text.constData()));
        }
        FHit.File.Hits.push_back(std::move(h));
        return true;
    }

    TByteSearch Take()
    {
        TByteSearch out;
        out.Matches = FCount;
        if (FCount == 0)
            return out;
        FHit.File.itCount = FCount;
        if (FR.LineTexts)
            fillLines(
                FHit, FT.B, FT.N, FOffsets,
                [this](qsizetype From, qsizetype To) { return FT.Decode(From, To); }, FR.ShapeLine,
                true);
        out.Hit = std::move(FHit);
        return out;
    }

private:
    const TFileSearchRequest &FR;
    const TByteText &FT;
    TFileSearchHit FHit;
    std::vector<qsizetype> FOffsets;
    int FCount = 0;
};

// The bytes of a file's text (after a byte-order mark) and whether the text
// is short enough to have its breaks made CR LF. False when that cannot be
// told from the bytes (a big file with bytes that are not UTF-8).
bool textBytes(const QByteArray &Bytes, const TByteForm &Form, const unsigned char *&B,
               qsizetype &N, bool &Normalize)
{
    B = reinterpret_cast<const unsigned char *>(Bytes.constData());
    N = Bytes.size();
    if (Form.Bom) {
        B += 3;
        N -= 3;
    }
    Normalize = N < kNormalizeLimit;
    // A byte is at most a unit: only big UTF-8 files need counting.
    if (Normalize || Form.Kind != TByteForm::Utf8)
        return true;
    if (!Form.WellFormed)
        return false;
    Normalize = utf16Units(B, N) < kNormalizeLimit;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------

TCodePageUnits::TCodePageUnits()
{
    const foundation::TEncoding *e = nullptr;
    try {
        e = foundation::TEncoding::Default();
    } catch (const foundation::EEncodingError &) {
        return;
    }
    char bytes[256];
    for (int c = 0; c < 256; ++c)
        bytes[c] = char(c);
    const QString ascii = e->GetString(bytes, 128);
    FAsciiIsAscii = ascii.size() == 128;
    for (int c = 0; FAsciiIsAscii && c < 128; ++c)
        FAsciiIsAscii = ascii[c].unicode() == c;
    if (!e->IsSingleByte() || !FAsciiIsAscii)
        return;
    const QString all = e->GetString(bytes, 256);
    if (all.size() != 256)
        return;
    FUsable = true;
    for (int c = 0; c < 256; ++c) {
        const char16_t u = all[c].unicode();
        FUnits[c] = u;
        if (c >= 0x80 && (u < 0x80 || QChar::isSurrogate(u)))
            FUsable = false;
    }
}

const foundation::TCodePageClasses *TCodePageUnits::Classes() const
{
    if (!FUsable)
        return nullptr;
    std::call_once(FClassesOnce,
                   [this] { FClasses = std::make_unique<foundation::TCodePageClasses>(FUnits); });
    return FClasses->Usable() ? FClasses.get() : nullptr;
}

// ---------------------------------------------------------------------------

TBytePrefilter::TBytePrefilter(const TFileSearchRequest &R)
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
        FAsciiOnly =
            FNeedle.contains('i') || FNeedle.contains('k') || (FFromRegex && FNeedle.contains('s'));
        for (int c = 0; c < 256; ++c)
            FFold[c] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    // The needle's rarest byte in source text, by a rough rank of how
    // common each is: the scan looks for that byte (memchr runs many bytes
    // a step) and compares the rest only where it is found.
    const auto commonness = [](unsigned char C) {
        static const char kCommonFirst[] =
            " etaoinsrlcdu\n\tpmfh.g,y=;()b'\"v:wk/{}x_-0[]1>$<2*+qj";
        const char *at = std::strchr(kCommonFirst, C >= 'A' && C <= 'Z' ? C + 32 : C);
        return at && C ? int(sizeof(kCommonFirst) - (at - kCommonFirst)) : 0;
    };
    for (qsizetype k = 1; k < FNeedle.size(); ++k)
        if (commonness(uchar(FNeedle[k])) < commonness(uchar(FNeedle[FRare])))
            FRare = k;
    FActive = true;
}

qsizetype TBytePrefilter::FindIn(const unsigned char *B, qsizetype N, qsizetype From) const
{
    if (From >= N)
        return -1;
    const unsigned char *q = find(B + From, N - From);
    return q ? q - B : -1;
}

bool TBytePrefilter::MayMatch(const QByteArray &Bytes) const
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

const unsigned char *TBytePrefilter::find(const unsigned char *b, qsizetype n) const
{
    const qsizetype m = FNeedle.size();
    if (m > n)
        return nullptr;
    const qsizetype r = FRare;
    const auto *needle = reinterpret_cast<const unsigned char *>(FNeedle.constData());
    const unsigned char lower = needle[r];
    const unsigned char upper = FIgnoreCase && lower >= 'a' && lower <= 'z' ? lower - 32 : lower;
    // Places of the rare byte that leave room for the needle around it.
    const unsigned char *end = b + n - m + 1 + r;
    // The next place of each case of the rare byte, each found again only
    // once the search has passed it.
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

// ---------------------------------------------------------------------------

namespace {

// Whether an expression can match neither CR nor LF (so no match holds a
// break, and none starts at the LF of a pair), looks at no character around
// a match but through \b, \B and lookarounds made of the same, and keeps
// its anchors at the breaks: literal characters, escaped punctuation, \d \w
// \b \B and the zero-width escapes, classes that are not negated and hold
// neither control characters nor other classes, groups, alternatives and
// quantifiers. Anything else ("." matches a CR, so do \s, \W, [^a] and
// the like; extended syntax reads the text otherwise) says no.
bool breakBlind(const QString &Pattern)
{
    const qsizetype n = Pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = Pattern.at(i).unicode();
        const char16_t next = i + 1 < n ? Pattern.at(i + 1).unicode() : 0;
        const bool letterOrDigit = (next >= u'a' && next <= u'z') ||
                                   (next >= u'A' && next <= u'Z') || (next >= u'0' && next <= u'9');
        if (c < 0x20 || c == u'.')
            return false;
        if (c == u'\\') {
            // \d \w and the zero-width escapes; punctuation stands for itself.
            if (letterOrDigit && !QStringView(u"dwbBAzZGK").contains(QChar(next)))
                return false;
            ++i;
            continue;
        }
        if (c == u'(' && (next == u'*' || (next == u'?' && i + 2 < n &&
                                           QStringView(u"#x").contains(Pattern.at(i + 2)))))
            return false; // verbs, comments; extended syntax (also "(?ix)" and the like)
        if (c == u'(' && next == u'?') {
            for (qsizetype k = i + 2; k < n && Pattern.at(k).isLetter(); ++k)
                if (Pattern.at(k) == u'x')
                    return false;
            continue;
        }
        if (c != u'[')
            continue;
        // A class: not negated, no POSIX classes, no escapes but \d \w and
        // punctuation, no range from below the blank.
        qsizetype k = i + 1;
        if (k < n && Pattern.at(k) == u'^')
            return false;
        if (k < n && Pattern.at(k) == u']')
            ++k; // a "]" first is one of the class
        for (; k < n && Pattern.at(k) != u']'; ++k) {
            const char16_t d = Pattern.at(k).unicode();
            if (d < 0x20 || (d == u'[' && k + 1 < n && Pattern.at(k + 1) == u':'))
                return false;
            if (d == u'\\') {
                const QChar e = k + 1 < n ? Pattern.at(k + 1) : QChar();
                if (e.isLetterOrNumber() && e != u'd' && e != u'w')
                    return false;
                ++k;
            }
        }
        if (k >= n)
            return false;
        i = k;
    }
    return true;
}

} // namespace

TRegexPlan::TRegexPlan(const TFileSearchRequest &R)
{
    FBreakBlind = !R.Todo && breakBlind(R.FindText);
    foundation::TPcreRegex::Options o;
    o.IgnoreCase = R.Todo ? false : !R.MatchCase;
    const bool asGiven = R.Todo || R.FindText.contains(QLatin1String("\r\n"));
    for (int crlf = 0; crlf < 2; ++crlf) {
        const QString pattern =
            asGiven ? R.FindText
                    : foundation::MatchLineBreakEscapes(R.FindText, crlf ? QStringLiteral("\r\n")
                                                                         : QStringLiteral("\n"));
        try {
            FRegex[crlf] = std::make_unique<foundation::TPcreRegex>(pattern, o);
        } catch (const foundation::ERegexError &) {
            // That text yields no match, as FindRegexMatches would give.
        }
    }
}

TByteForm FormOfBytes(const QByteArray &Bytes)
{
    const qsizetype n = Bytes.size();
    const auto *b = reinterpret_cast<const unsigned char *>(Bytes.constData());
    TByteForm form;
    if (utf16Bom(b, n)) {
        form.Kind = TByteForm::Utf16;
        return form;
    }
    form.Bom = n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
    bool ascii = true;
    form.WellFormed = form.Bom ? wellFormedUtf8(b + 3, n - 3, ascii) : wellFormedUtf8(b, n, ascii);
    if (form.Bom) {
        form.Kind = TByteForm::Utf8;
    } else if (form.WellFormed) {
        // Well-formed UTF-8 with a character beyond ASCII is what the
        // UTF-8 test judges UTF-8: its pairs are all good.
        form.Kind = ascii ? TByteForm::Ascii : TByteForm::Utf8;
    } else if (foundation::LooksLikeUtf8(Bytes)) {
        form.Kind = TByteForm::Utf8;
    } else {
        // A small file is read in the code page its meta tag names, if it
        // holds one: only a "<meta" (in any case; no character beyond ASCII
        // lower-cases to those letters) can name one.
        form.Kind = n >= kMetaSniffLimit || !holdsMetaTag(b, n) ? TByteForm::CodePage
                                                                : TByteForm::SmallOther;
    }
    return form;
}

// ---------------------------------------------------------------------------

std::optional<TByteSearch> FindPlainInBytes(const TFileSearchRequest &R, const TBytePrefilter &F,
                                            const TCodePageUnits &CodePage, const QString &FileName,
                                            const QByteArray &Bytes, TByteForm Form)
{
    if (!F.ByteSearchable() || Form.Kind == TByteForm::Utf16 || Form.Kind == TByteForm::SmallOther)
        return std::nullopt;
    if ((Form.Kind == TByteForm::Ascii && !CodePage.AsciiIsAscii()) ||
        (Form.Kind == TByteForm::CodePage && !CodePage.Usable()))
        return std::nullopt;
    TByteText t;
    bool normalize = true;
    if (!textBytes(Bytes, Form, t.B, t.N, normalize))
        return std::nullopt;
    if (Form.Kind == TByteForm::CodePage)
        t.CodePage = &CodePage;
    if (F.IgnoreCase() && F.AsciiOnly() && !allAscii(t.B, t.N))
        return std::nullopt;
    t.Mode = breakModeOf(t.B, t.N, normalize);

    const qsizetype n = F.NeedleSize();
    // A case-sensitive match is the search text itself: one string serves
    // every hit.
    const QString needle = QString::fromLatin1(F.Needle());
    THitMaker hits(R, FileName, t);
    TUnitScanner where(t);
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = F.FindIn(t.B, t.N, from);
        if (at < 0)
            break;
        if (R.WholeWord) {
            int before = 0, after = 0;
            if (at > 0) {
                const qsizetype c = t.CharBefore(at);
                before = c < 0 ? -1 : t.WordCharAt(c);
            }
            if (before == 0 && at + n < t.N)
                after = t.WordCharAt(at + n);
            if (before < 0 || after < 0)
                return std::nullopt;
            if (before || after) {
                from = at + 1;
                continue;
            }
        }
        if (!where.To(at))
            return std::nullopt;
        const bool same =
            !F.IgnoreCase() || std::memcmp(t.B + at, F.Needle().constData(), size_t(n)) == 0;
        if (!hits.Add(at, at + n, where, n, same ? &needle : nullptr))
            return std::nullopt;
        // The needle is ASCII without breaks: n bytes, n units.
        where.Skip(n);
        from = at + n;
    }
    return hits.Take();
}

std::optional<TByteSearch> FindRegexInBytes(const TFileSearchRequest &R, const TRegexPlan &Plan,
                                            const TCodePageUnits &CodePage, const QString &FileName,
                                            const QByteArray &Bytes, TByteForm Form)
{
    // UTF-8 with stray bytes, UTF-16 and small files that may name their
    // code page are decoded; a big code-page file is matched in its bytes
    // when the expression sees its characters' classes there.
    const foundation::TCodePageClasses *classes = nullptr;
    if (Form.Kind == TByteForm::CodePage) {
        classes = CodePage.Classes();
        if (!classes)
            return std::nullopt;
    } else if (Form.Kind == TByteForm::Ascii ? !CodePage.AsciiIsAscii()
                                             : Form.Kind != TByteForm::Utf8 || !Form.WellFormed) {
        return std::nullopt;
    }
    TByteText t;
    bool normalize = true;
    if (!textBytes(Bytes, Form, t.B, t.N, normalize))
        return std::nullopt;

    // Brought to CR LF as NormalizeLineBreaks brings the text: the
    // expression runs on the text's breaks. One that cannot tell them apart
    // runs on a file broken by LF alone (or CR alone) as it is, and the
    // positions count its breaks as CR LF.
    thread_local QByteArray normalized;
    const TBreakMode mode = breakModeOf(t.B, t.N, normalize);
    // (A lone CR among LF breaks ends a line for the bytes' matcher but not
    // in the text.)
    const bool asIs = Plan.BreakBlind() &&
                      (mode == TBreakMode::CrToCrLf ||
                       (mode == TBreakMode::LfToCrLf && !std::memchr(t.B, '\r', size_t(t.N))));
    if (asIs) {
        t.Mode = mode;
    } else if (mode != TBreakMode::Keep) {
        const unsigned char lone = mode == TBreakMode::LfToCrLf ? '\n' : '\r';
        normalized.resize(normalizedBreaks(t.B, t.N, lone, normalized));
        t.B = reinterpret_cast<const unsigned char *>(normalized.constData());
        t.N = normalized.size();
    }
    // A big file's copy is not kept for the next one.
    struct TRelease {
        ~TRelease()
        {
            if (normalized.capacity() > 4 * 1024 * 1024)
                normalized = QByteArray();
        }
    } release;

    // The expression MatchLineBreakEscapes gives for this text.
    const char *text = reinterpret_cast<const char *>(t.B);
    bool crlf = asIs || !std::memchr(text, '\n', size_t(t.N));
    if (!crlf) {
        const char *lf = static_cast<const char *>(std::memchr(text, '\n', size_t(t.N)));
        const void *cr = std::memchr(text, '\r', size_t(lf - text));
        crlf = cr && static_cast<const char *>(cr) + 1 < text + t.N &&
               static_cast<const char *>(cr)[1] == '\n';
    }
    const foundation::TPcreRegex *re = Plan.For(crlf);
    if (!re)
        return TByteSearch{}; // searched as text, it yields nothing either
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    const auto collect = [&spans](qsizetype S, qsizetype E) {
        spans.emplace_back(S, E);
        return true;
    };
    const auto scan = classes ? re->ForEachMatchInCodePage(text, t.N, *classes, collect)
                              : re->ForEachMatchInUtf8(text, t.N, collect);
    if (scan != foundation::TPcreRegex::TByteScan::Done)
        return std::nullopt;
    if (spans.empty())
        return TByteSearch{};
    // To-do items are made from the text.
    if (R.Todo)
        return std::nullopt;

    if (classes)
        t.CodePage = &CodePage;
    THitMaker hits(R, FileName, t);
    TUnitScanner where(t);
    for (const auto &[at, end] : spans) {
        if (!where.To(at))
            return std::nullopt;
        const TUnitScanner start = where;
        if (!where.To(end))
            return std::nullopt;
        if (!hits.Add(at, end, start, where.Units - start.Units, nullptr))
            return std::nullopt;
    }
    return hits.Take();
}

void FillLinesOfText(TFileSearchHit &Hit, const QString &Text,
                     const foundation::TIntegerArray &Matches,
                     const TFileSearchRequest::TShapeLine &Shape)
{
    std::vector<qsizetype> offsets;
    offsets.reserve(size_t(Matches.size() / 4));
    for (qsizetype m = 0; m < Matches.size(); m += 4)
        offsets.push_back(Matches[m] - 1);
    fillLines(
        Hit, reinterpret_cast<const char16_t *>(Text.utf16()), Text.size(), offsets,
        [&Text](qsizetype From, qsizetype To) { return Text.mid(From, To - From); }, Shape, false);
}

} // namespace search
