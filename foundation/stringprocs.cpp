#include "foundation/stringprocs.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QLocale>

#include <algorithm>
#include <bitset>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>
#endif

namespace foundation {

// ---------------------------------------------------------------------------
// Substrings and splitting

int LastPosFrom(const QString &SubStr, const QString &S, int Count)
{
    const int n = int(SubStr.size());
    if (n == 0 || n > S.size())
        return 0;
    if (Count > S.size() - n + 1)
        Count = int(S.size()) - n + 1;
    const QChar first = SubStr.at(0);
    for (int i = Count; i >= 1; --i) {
        if (S.at(i - 1) == first && QStringView(S).mid(i - 1, n) == SubStr)
            return i;
    }
    return 0;
}

int LastPos(const QString &SubStr, const QString &S)
{
    return LastPosFrom(SubStr, S, int(S.size() - SubStr.size() + 1));
}

QString ExtractBetween(const QString &StartText, const QString &EndText, const QString &S)
{
    qsizetype from = 0;
    if (!StartText.isEmpty()) {
        const qsizetype p = S.indexOf(StartText);
        if (p < 0)
            return {};
        from = p + StartText.size();
    }
    if (EndText.isEmpty())
        return S.mid(from);
    const qsizetype e = S.indexOf(EndText, from);
    if (e < 0)
        return {};
    return S.mid(from, e - from);
}

int CountOccurrences(QStringView Buffer, const QString &SubStr)
{
    if (SubStr.isEmpty())
        return 0;
    // The buffer is zero-terminated in callers that hand over raw text.
    const qsizetype nul = Buffer.indexOf(QChar(0));
    if (nul >= 0)
        Buffer = Buffer.left(nul);
    int count = 0;
    qsizetype p = 0;
    while ((p = Buffer.indexOf(SubStr, p)) >= 0) {
        ++count;
        p += SubStr.size();
    }
    return count;
}

TArrayOfString Explode(const QString &Delimiter, const QString &S)
{
    if (Delimiter.isEmpty())
        return {S};
    TArrayOfString result;
    qsizetype from = 0;
    qsizetype p;
    while ((p = S.indexOf(Delimiter, from)) >= 0) {
        result.append(S.mid(from, p - from));
        from = p + Delimiter.size();
    }
    result.append(S.mid(from));
    return result;
}

TArrayOfString ExplodeMulti(const TArrayOfString &Delimiters, const QString &S)
{
    TArrayOfString result;
    qsizetype pos = 0;
    while (pos < S.size()) {
        qsizetype best = -1;
        qsizetype bestLen = 0;
        for (const QString &d : Delimiters) {
            if (d.isEmpty())
                continue;
            const qsizetype p = S.indexOf(d, pos);
            if (p >= 0 && (best < 0 || p < best)) {
                best = p;
                bestLen = d.size();
            }
        }
        if (best < 0) {
            result.append(S.mid(pos));
            break;
        }
        if (best > pos)
            result.append(S.mid(pos, best - pos));
        pos = best + bestLen;
    }
    return result;
}

bool IsStringInArray(const QString &S, const TArrayOfString &Items)
{
    return Items.contains(S, Qt::CaseSensitive);
}

// ---------------------------------------------------------------------------
// Regular expressions

struct TPcreRegex::Impl {
    pcre2_code *code = nullptr;
    // The same pattern with CR LF as the only line end, for texts broken by
    // CR LF; made on first use.
    pcre2_code *crlfCode = nullptr;
    std::once_flag crlfOnce;
    // The pattern for a subject broken by CR LF (CrLf) or by any line end.
    const pcre2_code *codeFor(bool CrLf);
    // The pattern for UTF-8 subjects, with either line-end rule; made on
    // first use.
    pcre2_code_8 *utf8Code[2] = {nullptr, nullptr};
    std::once_flag utf8Once[2];
    // The pattern for single-byte code pages, per character tables and
    // line-end rule; made on first use.
    struct CodePageCode {
        const unsigned char *tables;
        int rule;
        pcre2_code_8 *code;
    };
    std::mutex codePageLock;
    std::vector<CodePageCode> codePageCodes;
    QString pattern;
    uint32_t options = 0;
    ~Impl()
    {
        if (code)
            pcre2_code_free(code);
        if (crlfCode)
            pcre2_code_free(crlfCode);
        for (pcre2_code_8 *c : utf8Code)
            if (c)
                pcre2_code_free_8(c);
        for (const CodePageCode &c : codePageCodes)
            if (c.code)
                pcre2_code_free_8(c.code);
    }
};

namespace {

QString pcreErrorText(int code)
{
    PCRE2_UCHAR buf[256];
    const int n = pcre2_get_error_message(code, buf, 256);
    if (n < 0)
        return QStringLiteral("regular expression error %1").arg(code);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buf), n);
}

PCRE2_SPTR16 sptr(QStringView s)
{
    // An empty view may carry a null pointer; PCRE2 wants a valid one.
    static const char16_t empty[1] = {0};
    return reinterpret_cast<PCRE2_SPTR16>(s.utf16() ? s.utf16() : empty);
}

// Match data is costly to create for every call on long scans; one block per
// thread, grown on demand, keeps searches allocation-free.
struct MatchDataCache {
    pcre2_match_data *data = nullptr;
    uint32_t pairs = 0;
    ~MatchDataCache()
    {
        if (data)
            pcre2_match_data_free(data);
    }
    pcre2_match_data *get(uint32_t wanted)
    {
        if (!data || pairs < wanted) {
            if (data)
                pcre2_match_data_free(data);
            pairs = std::max<uint32_t>(wanted, 16);
            data = pcre2_match_data_create(pairs, nullptr);
        }
        return data;
    }
};

thread_local MatchDataCache t_matchData;

// The JIT matcher's default stack (32 KB) runs out on long subjects with
// repeated groups; each thread gets a growable one instead.
struct JitStack {
    pcre2_jit_stack *stack = nullptr;
    pcre2_match_context *context = nullptr;
    JitStack()
    {
        stack = pcre2_jit_stack_create(64 * 1024, 64 * 1024 * 1024, nullptr);
        context = pcre2_match_context_create(nullptr);
        if (stack && context)
            pcre2_jit_stack_assign(context, nullptr, stack);
    }
    ~JitStack()
    {
        if (context)
            pcre2_match_context_free(context);
        if (stack)
            pcre2_jit_stack_free(stack);
    }
};

thread_local JitStack t_jitStack;

// The same two for the UTF-8 matcher.
struct Utf8MatchState {
    pcre2_match_data_8 *data = nullptr;
    pcre2_jit_stack_8 *stack = nullptr;
    pcre2_match_context_8 *context = nullptr;
    Utf8MatchState()
    {
        data = pcre2_match_data_create_8(1, nullptr);
        stack = pcre2_jit_stack_create_8(64 * 1024, 64 * 1024 * 1024, nullptr);
        context = pcre2_match_context_create_8(nullptr);
        if (stack && context)
            pcre2_jit_stack_assign_8(context, nullptr, stack);
    }
    ~Utf8MatchState()
    {
        if (data)
            pcre2_match_data_free_8(data);
        if (context)
            pcre2_match_context_free_8(context);
        if (stack)
            pcre2_jit_stack_free_8(stack);
    }
};

thread_local Utf8MatchState t_utf8Match;

// Whether the first line break of the bytes is CR LF, as FirstLineBreakIsCrLf
// answers for their text (CR and LF are single bytes in UTF-8).
bool firstBreakIsCrLf(const char *B, qsizetype N)
{
    const void *lf = std::memchr(B, '\n', size_t(N));
    const qsizetype end = lf ? static_cast<const char *>(lf) - B : N;
    const void *cr = std::memchr(B, '\r', size_t(end));
    if (!cr)
        return false;
    const qsizetype at = static_cast<const char *>(cr) - B;
    return at + 1 < N && B[at + 1] == '\n';
}

pcre2_code *compileWithNewline(const QString &Pattern, uint32_t Options, uint32_t Newline, int &Err,
                               PCRE2_SIZE &ErrOffset)
{
    pcre2_compile_context *ctx = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(ctx, Newline);
    pcre2_code *code =
        pcre2_compile(sptr(Pattern), PCRE2_SIZE(Pattern.size()), Options, &Err, &ErrOffset, ctx);
    pcre2_compile_context_free(ctx);
    // Partial matching too, for searches that read a big text a piece at a time.
    if (code)
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD);
    return code;
}


// Whether the first line break of Subject is CR LF. Searches call this for
// every match in one text, so the answer is kept with the match a loop
// reuses: a text with no break at all would otherwise be read to its end
// each time.
bool breaksWithCrLf(QStringView Subject, TPcreRegex::Match &M)
{
    if (Subject.data() != M.BreaksOf || Subject.size() != M.BreaksOfSize) {
        M.BreaksOf = Subject.data();
        M.BreaksOfSize = Subject.size();
        M.CrLfBreaks = FirstLineBreakIsCrLf(Subject);
    }
    return M.CrLfBreaks;
}

} // namespace

const pcre2_code *TPcreRegex::Impl::codeFor(bool CrLf)
{
    if (!CrLf)
        return code;
    std::call_once(crlfOnce, [this] {
        int err = 0;
        PCRE2_SIZE errOffset = 0;
        crlfCode = compileWithNewline(pattern, options, PCRE2_NEWLINE_CRLF, err, errOffset);
    });
    return crlfCode ? crlfCode : code;
}

TPcreRegex::TPcreRegex(const QString &Pattern, const Options &Opts) : d(new Impl)
{
    compile(Pattern, Opts);
}

TPcreRegex::TPcreRegex(const QString &Pattern, bool IgnoreCase) : d(new Impl)
{
    Options o;
    o.IgnoreCase = IgnoreCase;
    compile(Pattern, o);
}

TPcreRegex::~TPcreRegex() = default;

void TPcreRegex::compile(const QString &Pattern, const Options &Opts)
{
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP;
    if (Opts.IgnoreCase)
        options |= PCRE2_CASELESS;
    if (Opts.MultiLine)
        options |= PCRE2_MULTILINE;
    if (Opts.DotAll)
        options |= PCRE2_DOTALL;
    if (Opts.Extended)
        options |= PCRE2_EXTENDED;
    if (Opts.Literal)
        options |= PCRE2_LITERAL;
    int err = 0;
    PCRE2_SIZE errOffset = 0;
    // Documents carry CR LF, CR or LF line ends; all of them end a line.
    d->code = compileWithNewline(Pattern, options, PCRE2_NEWLINE_ANYCRLF, err, errOffset);
    if (!d->code)
        throw ERegexError(pcreErrorText(err).toStdString(), int(errOffset));
    d->pattern = Pattern;
    d->options = options;
    uint32_t cc = 0;
    pcre2_pattern_info(d->code, PCRE2_INFO_CAPTURECOUNT, &cc);
    m_captureCount = int(cc);
}

int TPcreRegex::GroupNumber(const QString &Name) const
{
    const int n = pcre2_substring_number_from_name(d->code, sptr(Name));
    return n < 0 ? -1 : n;
}

QString TPcreRegex::Match::captured(QStringView Subject, int g) const
{
    if (!matched(g))
        return {};
    return Subject.mid(Starts[g], Ends[g] - Starts[g]).toString();
}

bool TPcreRegex::FindAt(QStringView Subject, qsizetype Offset, Match &Result, bool NotEmptyAtStart,
                        bool NotEmpty) const
{
    if (Offset < 0 || Offset > Subject.size())
        return false;
    // With any of CR, LF and CR LF ending a line, "$" also matches between
    // the CR and the LF of a pair, and "\s+$" would eat the CR of every line
    // it trims, leaving the text with mixed line breaks. A text broken by
    // CR LF is searched with CR LF as its only line end instead.
    const pcre2_code *code = d->codeFor(breaksWithCrLf(Subject, Result));
    pcre2_match_data *md = t_matchData.get(uint32_t(m_captureCount + 1));
    const uint32_t opts =
        (NotEmptyAtStart ? PCRE2_NOTEMPTY_ATSTART : 0) | (NotEmpty ? PCRE2_NOTEMPTY : 0);
    int rc = pcre2_match(code, sptr(Subject), PCRE2_SIZE(Subject.size()), PCRE2_SIZE(Offset), opts,
                         md, t_jitStack.context);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        // The interpreter keeps its backtracking data on the heap.
        rc = pcre2_match(code, sptr(Subject), PCRE2_SIZE(Subject.size()), PCRE2_SIZE(Offset),
                         opts | PCRE2_NO_JIT, md, nullptr);
    }
    if (rc < 0) {
        if (rc == PCRE2_ERROR_NOMATCH || rc == PCRE2_ERROR_PARTIAL)
            return false;
        throw ERegexError(pcreErrorText(rc).toStdString(), -1);
    }
    const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(md);
    const int groups = m_captureCount + 1;
    Result.Starts.assign(groups, -1);
    Result.Ends.assign(groups, -1);
    const int filled = rc == 0 ? groups : std::min(rc, groups);
    Result.Reported = filled;
    for (int g = 0; g < filled; ++g) {
        if (ov[2 * g] == PCRE2_UNSET)
            continue;
        Result.Starts[g] = qsizetype(ov[2 * g]);
        Result.Ends[g] = qsizetype(ov[2 * g + 1]);
    }
    return true;
}

TPcreRegex::TPieceFind TPcreRegex::FindInPiece(QStringView Subject, qsizetype Offset,
                                                Match &Result, bool CrLfBreaks,
                                                bool MoreFollows) const
{
    if (Offset < 0 || Offset > Subject.size())
        return TPieceFind::None;
    const pcre2_code *code = d->codeFor(CrLfBreaks);
    pcre2_match_data *md = t_matchData.get(uint32_t(m_captureCount + 1));
    const uint32_t opts = PCRE2_NOTEMPTY | (MoreFollows ? PCRE2_PARTIAL_HARD : 0);
    int rc = pcre2_match(code, sptr(Subject), PCRE2_SIZE(Subject.size()), PCRE2_SIZE(Offset), opts,
                         md, t_jitStack.context);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
        rc = pcre2_match(code, sptr(Subject), PCRE2_SIZE(Subject.size()), PCRE2_SIZE(Offset),
                         opts | PCRE2_NO_JIT, md, nullptr);
    const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(md);
    if (rc == PCRE2_ERROR_PARTIAL) {
        Result.Starts.assign(1, qsizetype(ov[0]));
        Result.Ends.assign(1, qsizetype(ov[1]));
        Result.Reported = 1;
        return TPieceFind::Partial;
    }
    if (rc == PCRE2_ERROR_NOMATCH)
        return TPieceFind::None;
    if (rc < 0)
        throw ERegexError(pcreErrorText(rc).toStdString(), -1);
    const int groups = m_captureCount + 1;
    Result.Starts.assign(groups, -1);
    Result.Ends.assign(groups, -1);
    const int filled = rc == 0 ? groups : std::min(rc, groups);
    Result.Reported = filled;
    for (int g = 0; g < filled; ++g) {
        if (ov[2 * g] == PCRE2_UNSET)
            continue;
        Result.Starts[g] = qsizetype(ov[2 * g]);
        Result.Ends[g] = qsizetype(ov[2 * g + 1]);
    }
    return TPieceFind::Found;
}

int TPcreRegex::MaxLookbehind() const
{
    uint32_t n = 0;
    pcre2_pattern_info(d->code, PCRE2_INFO_MAXLOOKBEHIND, &n);
    return int(n);
}

namespace {

// Runs a pattern compiled for bytes over Bytes, each search starting where
// the last match ended.
TPcreRegex::TByteScan scanBytes(const pcre2_code_8 *Code, const char *Bytes, qsizetype Size,
                                const TPcreRegex::TByteMatch &Fn)
{
    static const char empty[1] = {0};
    const auto subject = reinterpret_cast<PCRE2_SPTR8>(Bytes ? Bytes : empty);
    qsizetype from = 0;
    while (from <= Size) {
        int rc = pcre2_match_8(Code, subject, PCRE2_SIZE(Size), PCRE2_SIZE(from), PCRE2_NOTEMPTY,
                               t_utf8Match.data, t_utf8Match.context);
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
            rc = pcre2_match_8(Code, subject, PCRE2_SIZE(Size), PCRE2_SIZE(from),
                               PCRE2_NOTEMPTY | PCRE2_NO_JIT, t_utf8Match.data, nullptr);
        if (rc == PCRE2_ERROR_NOMATCH || rc == PCRE2_ERROR_PARTIAL)
            return TPcreRegex::TByteScan::Done;
        if (rc < 0)
            return TPcreRegex::TByteScan::Failed;
        // One pair of offsets is asked for: rc 0 says the groups did not fit.
        const PCRE2_SIZE *ov = pcre2_get_ovector_pointer_8(t_utf8Match.data);
        if (!Fn(qsizetype(ov[0]), qsizetype(ov[1])))
            return TPcreRegex::TByteScan::Done;
        from = qsizetype(ov[1]);
    }
    return TPcreRegex::TByteScan::Done;
}

// Tables: a code page's character tables, for a pattern run without UTF. Such
// a pattern is not compiled for the JIT: this PCRE2's JIT, without UTF, may
// start a match at the LF of a CR LF pair where the interpreter (and the
// matching of the text) moves past it.
pcre2_code_8 *compileForBytes(const QByteArray &Pattern, uint32_t Options, int Rule,
                              const unsigned char *Tables)
{
    pcre2_compile_context_8 *ctx = pcre2_compile_context_create_8(nullptr);
    pcre2_set_newline_8(ctx, Rule ? PCRE2_NEWLINE_CRLF : PCRE2_NEWLINE_ANYCRLF);
    if (Tables)
        pcre2_set_character_tables_8(ctx, Tables);
    int err = 0;
    PCRE2_SIZE errOffset = 0;
    pcre2_code_8 *code =
        pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(Pattern.constData()),
                        PCRE2_SIZE(Pattern.size()), Options, &err, &errOffset, ctx);
    pcre2_compile_context_free_8(ctx);
    if (code && !Tables)
        pcre2_jit_compile_8(code, PCRE2_JIT_COMPLETE);
    return code;
}

// Whether a pattern matches a code page's bytes, given tables with the
// classes and cases of their characters, as it matches their text: ASCII
// only, every class and case left to the tables. Unicode properties,
// grapheme clusters, the fixed lists of \h \v \R, code points given as
// numbers (which may be beyond ASCII), POSIX classes (their Unicode
// definitions differ from the tables') and leading option verbs such as
// (*UTF) are not.
bool runsOnCodePageBytes(const QString &Pattern)
{
    if (Pattern.startsWith(QLatin1String("(*")) || Pattern.contains(QLatin1String("[:")))
        return false;
    for (qsizetype i = 0; i < Pattern.size(); ++i) {
        const char16_t c = Pattern.at(i).unicode();
        if (c >= 0x80)
            return false;
        if (c != u'\\' || i + 1 >= Pattern.size())
            continue;
        const char16_t next = Pattern.at(++i).unicode();
        if (next < 0x80 && std::strchr("pPXhHvVRxoC0", char(next)))
            return false;
    }
    return true;
}

} // namespace

TPcreRegex::TByteScan TPcreRegex::ForEachMatchInUtf8(const char *Bytes, qsizetype Size,
                                                     const TByteMatch &Fn) const
{
    // The line-end rule is chosen as FindAt chooses it for the text.
    const int rule = firstBreakIsCrLf(Bytes, Size) ? 1 : 0;
    std::call_once(d->utf8Once[rule], [this, rule] {
        // "\C" is one code unit, a byte here and a UTF-16 unit in the text:
        // such a pattern (or one that only looks like it) is never run on
        // bytes.
        if (!d->pattern.contains(QLatin1String("\\C")))
            d->utf8Code[rule] = compileForBytes(d->pattern.toUtf8(), d->options, rule, nullptr);
    });
    const pcre2_code_8 *code = d->utf8Code[rule];
    return code ? scanBytes(code, Bytes, Size, Fn) : TByteScan::Unsupported;
}

TPcreRegex::TByteScan TPcreRegex::ForEachMatchInCodePage(const char *Bytes, qsizetype Size,
                                                         const TCodePageClasses &Classes,
                                                         const TByteMatch &Fn) const
{
    if (!Classes.Usable())
        return TByteScan::Unsupported;
    const int rule = firstBreakIsCrLf(Bytes, Size) ? 1 : 0;
    const pcre2_code_8 *code = nullptr;
    {
        std::lock_guard<std::mutex> guard(d->codePageLock);
        const auto it = std::find_if(d->codePageCodes.begin(), d->codePageCodes.end(),
                                     [&](const Impl::CodePageCode &C) {
                                         return C.tables == Classes.Tables() && C.rule == rule;
                                     });
        if (it != d->codePageCodes.end()) {
            code = it->code;
        } else {
            // The bytes are the characters' code units, with the tables'
            // classes in place of Unicode's.
            pcre2_code_8 *made = nullptr;
            if (runsOnCodePageBytes(d->pattern))
                made =
                    compileForBytes(d->pattern.toLatin1(),
                                    d->options & ~(PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP),
                                    rule, Classes.Tables());
            d->codePageCodes.push_back({Classes.Tables(), rule, made});
            code = made;
        }
    }
    return code ? scanBytes(code, Bytes, Size, Fn) : TByteScan::Unsupported;
}

// ---------------------------------------------------------------------------
// Character tables of a single-byte code page

namespace {

// The layout of PCRE2's character tables (pcre2_maketables): lower-case
// map, case-flip map, ten class bitmaps, then a type byte per character.
constexpr int kLcc = 0;
constexpr int kFcc = 256;
constexpr int kCbits = 512;
constexpr int kCtypes = 512 + 320;
constexpr int kTablesLength = kCtypes + 256;
constexpr int kCbitSpace = 0, kCbitDigit = 64, kCbitUpper = 96, kCbitLower = 128, kCbitWord = 160;
constexpr unsigned char kCtypeSpace = 0x01, kCtypeLetter = 0x02, kCtypeLower = 0x04,
                        kCtypeDigit = 0x08, kCtypeWord = 0x10;

bool cbit(const std::vector<unsigned char> &T, int Map, int C)
{
    return T[size_t(kCbits + Map + C / 8)] & (1 << (C % 8));
}

void setCbit(std::vector<unsigned char> &T, int Map, int C, bool On)
{
    unsigned char &b = T[size_t(kCbits + Map + C / 8)];
    b = On ? (b | (1 << (C % 8))) : (b & ~(1 << (C % 8)));
}

// The positions of All (one character each) that a one-character pattern
// matches, under the options a text is searched with.
std::bitset<256> positionsMatching(const QString &Pattern, bool Caseless, const QString &All)
{
    std::bitset<256> out;
    int err = 0;
    PCRE2_SIZE errOffset = 0;
    pcre2_code *code = pcre2_compile(sptr(Pattern), PCRE2_SIZE(Pattern.size()),
                                     PCRE2_UTF | PCRE2_UCP | (Caseless ? PCRE2_CASELESS : 0u), &err,
                                     &errOffset, nullptr);
    if (!code)
        return out;
    pcre2_match_data *md = pcre2_match_data_create(1, nullptr);
    PCRE2_SIZE from = 0;
    while (from < PCRE2_SIZE(All.size()) &&
           pcre2_match(code, sptr(All), PCRE2_SIZE(All.size()), from, 0, md, nullptr) > 0) {
        const PCRE2_SIZE at = pcre2_get_ovector_pointer(md)[0];
        out.set(at);
        from = at + 1;
    }
    pcre2_match_data_free(md);
    pcre2_code_free(code);
    return out;
}

} // namespace

TCodePageClasses::TCodePageClasses(const char16_t (&Units)[256])
{
    const uint8_t *base = pcre2_maketables_8(nullptr);
    if (!base)
        return;
    FTables.assign(base, base + kTablesLength);
    pcre2_maketables_free_8(nullptr, base);
    std::vector<unsigned char> &t = FTables;
    // The tables must be laid out as written below: known ASCII entries
    // say so.
    if (t[kLcc + 'A'] != 'a' || t[kFcc + 'a'] != 'A' || t[kFcc + 'Z'] != 'z' ||
        !(t[kCtypes + '0'] & kCtypeDigit) || !(t[kCtypes + '_'] & kCtypeWord) ||
        !(t[kCtypes + ' '] & kCtypeSpace) || (t[kCtypes + 'a'] & kCtypeDigit) ||
        !cbit(t, kCbitDigit, '7') || cbit(t, kCbitDigit, 'a') || !cbit(t, kCbitWord, '_') ||
        !cbit(t, kCbitSpace, '\t') || !cbit(t, kCbitUpper, 'Q') || !cbit(t, kCbitLower, 'q'))
        return;
    for (int c = 0; c < 256; ++c)
        if ((c < 0x80) != (Units[c] < 0x80) || (c < 0x80 && Units[c] != c) ||
            QChar::isSurrogate(Units[c]))
            return;
    const QString all(reinterpret_cast<const QChar *>(Units), 256);
    const std::bitset<256> space = positionsMatching(QStringLiteral("\\s"), false, all);
    const std::bitset<256> digit = positionsMatching(QStringLiteral("\\d"), false, all);
    const std::bitset<256> word = positionsMatching(QStringLiteral("\\w"), false, all);
    const std::bitset<256> letter = positionsMatching(QStringLiteral("\\p{L}"), false, all);
    const std::bitset<256> lower = positionsMatching(QStringLiteral("\\p{Ll}"), false, all);
    const std::bitset<256> upper = positionsMatching(QStringLiteral("\\p{Lu}"), false, all);
    for (int c = 0; c < 256; ++c) {
        // The characters a caseless match takes for this one: itself and
        // at most one other of the code page, which must say the same.
        const std::bitset<256> same =
            positionsMatching(QStringLiteral("\\x{%1}").arg(unsigned(Units[c]), 0, 16), true, all);
        if (!same.test(size_t(c)) || same.count() > 2)
            return;
        int other = c;
        for (int k = 0; k < 256; ++k)
            if (k != c && same.test(size_t(k)))
                other = k;
        t[size_t(kFcc + c)] = (unsigned char)other;
        // Both of a pair fold to one of them, the lower-case one if either.
        const int rep = lower.test(size_t(other)) && !lower.test(size_t(c))   ? other
                        : lower.test(size_t(c)) && !lower.test(size_t(other)) ? c
                                                                              : std::min(c, other);
        t[size_t(kLcc + c)] = (unsigned char)rep;
        t[size_t(kCtypes + c)] = (space.test(size_t(c)) ? kCtypeSpace : 0) |
                                 (letter.test(size_t(c)) ? kCtypeLetter : 0) |
                                 (lower.test(size_t(c)) ? kCtypeLower : 0) |
                                 (digit.test(size_t(c)) ? kCtypeDigit : 0) |
                                 (word.test(size_t(c)) ? kCtypeWord : 0);
        setCbit(t, kCbitSpace, c, space.test(size_t(c)));
        setCbit(t, kCbitDigit, c, digit.test(size_t(c)));
        setCbit(t, kCbitWord, c, word.test(size_t(c)));
        setCbit(t, kCbitUpper, c, upper.test(size_t(c)));
        setCbit(t, kCbitLower, c, lower.test(size_t(c)));
    }
    for (int c = 0; c < 256; ++c)
        if (t[size_t(kFcc + t[size_t(kFcc + c)])] != c)
            return;
    FUsable = true;
}

qsizetype TPcreRegex::NextCharOffset(QStringView Subject, qsizetype Offset)
{
    if (Offset >= Subject.size())
        return Offset + 1;
    const QChar c = Subject.at(Offset);
    if (c.isHighSurrogate() && Offset + 1 < Subject.size() &&
        Subject.at(Offset + 1).isLowSurrogate())
        return Offset + 2;
    if (c == u'\r' && Offset + 1 < Subject.size() && Subject.at(Offset + 1) == u'\n')
        return Offset + 2;
    return Offset + 1;
}

QString TPcreRegex::ComputeReplacement(QStringView Subject, const Match &M,
                                       const QString &Replacement) const
{
    if (!Replacement.contains(u'$') && !Replacement.contains(u'\\'))
        return Replacement;
    QString out;
    out.reserve(Replacement.size() + 16);
    const int groups = m_captureCount + 1;
    auto group = [&](int g) {
        if (g >= 0 && g < groups && M.matched(g))
            out += Subject.mid(M.Starts[g], M.Ends[g] - M.Starts[g]);
    };
    // Reads a group number of one or two digits; a second digit is taken only
    // when it still names an existing group.
    auto readNumber = [&](qsizetype &i) -> int {
        int n = Replacement.at(i).digitValue();
        ++i;
        if (i < Replacement.size() && Replacement.at(i).isDigit()) {
            const int two = n * 10 + Replacement.at(i).digitValue();
            if (two < groups) {
                n = two;
                ++i;
            }
        }
        return n;
    };
    // ${name} or \g<name>: a number or a group name up to the closing mark.
    auto readNamed = [&](qsizetype &i, QChar close) -> bool {
        const qsizetype e = Replacement.indexOf(close, i);
        if (e < 0)
            return false;
        const QString name = Replacement.mid(i, e - i);
        bool isNum = false;
        int g = name.toInt(&isNum);
        if (!isNum)
            g = GroupNumber(name);
        if (g < 0)
            return false;
        group(g);
        i = e + 1;
        return true;
    };
    const qsizetype n = Replacement.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = Replacement.at(i);
        if ((c != u'$' && c != u'\\') || i + 1 >= n) {
            out += c;
            ++i;
            continue;
        }
        const QChar nx = Replacement.at(i + 1);
        qsizetype j = i + 1;
        if (nx.isDigit()) {
            group(readNumber(j));
            i = j;
        } else if (nx == u'&') {
            group(0);
            i += 2;
        } else if (c == u'$' && nx == u'{') {
            j = i + 2;
            if (readNamed(j, u'}'))
                i = j;
            else {
                out += c;
                ++i;
            }
        } else if (c == u'\\' && nx == u'g' && i + 2 < n && Replacement.at(i + 2) == u'<') {
            j = i + 3;
            if (readNamed(j, u'>'))
                i = j;
            else {
                out += c;
                ++i;
            }
        } else if (nx == u'`') {
            out += Subject.left(M.Starts[0]);
            i += 2;
        } else if (nx == u'\'') {
            out += Subject.mid(M.Ends[0]);
            i += 2;
        } else if (nx == u'_') {
            out += Subject;
            i += 2;
        } else if (nx == u'+') {
            for (int g = groups - 1; g > 0; --g) {
                if (M.matched(g)) {
                    group(g);
                    break;
                }
            }
            i += 2;
        } else if (nx == c) {
            out += c;
            i += 2;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QString RegexReplace(const QString &Subject, const QString &Pattern, const QString &Replacement,
                     bool IgnoreCase)
{
    const TPcreRegex re(Pattern, IgnoreCase);
    QString out;
    qsizetype copied = 0;
    const QStringView subj(Subject);
    re.ForEachMatch(subj, 0, [&](const TPcreRegex::Match &m) {
        out += subj.mid(copied, m.start() - copied);
        out += re.ComputeReplacement(subj, m, Replacement);
        copied = m.end();
        return true;
    });
    if (copied == 0 && out.isEmpty())
        return Subject;
    out += subj.mid(copied);
    return out;
}

QString RegexMatch(const QString &Subject, const QString &Pattern, bool IgnoreCase)
{
    const TPcreRegex re(Pattern, IgnoreCase);
    TPcreRegex::Match m;
    if (!re.FindAt(Subject, 0, m))
        return {};
    return m.captured(Subject);
}

void RegexMatchAll(const QString &Subject, const QString &Pattern, bool IgnoreCase,
                   TArrayOfArrayOfString &Groups, TArrayOfArrayOfInteger &Positions)
{
    Groups.clear();
    Positions.clear();
    const TPcreRegex re(Pattern, IgnoreCase);
    const QStringView subj(Subject);
    re.ForEachMatch(subj, 0, [&](const TPcreRegex::Match &m) {
        TArrayOfString texts;
        TArrayOfInteger positions;
        for (int g = 0; g < m.Reported; ++g) {
            texts.append(m.captured(subj, g));
            positions.append(m.matched(g) ? int(m.start(g)) + 1 : 0);
        }
        Groups.append(texts);
        Positions.append(positions);
        return true;
    });
}

bool FirstLineBreakIsCrLf(QStringView Text)
{
    const qsizetype n = Text.size();
    const QChar *p = Text.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c == u'\n')
            return false;
        if (c == u'\r')
            return i + 1 < n && p[i + 1] == u'\n';
    }
    return false;
}

int Utf8CharCount(const QByteArray &Utf8Text, int ByteCount)
{
    if (ByteCount <= 0 || ByteCount > Utf8Text.size())
        return 0;
    int n = 0;
    for (int i = 0; i < ByteCount; ++i) {
        const auto b = static_cast<unsigned char>(Utf8Text.at(i));
        if (b < 0x80 || b > 0xBF)
            ++n;
    }
    return n;
}

QString RegexEscape(const QString &S)
{
    static const char16_t metas[] = u"\\[-{}()*+?.^$|#";
    QString out;
    out.reserve(S.size() * 2);
    for (const QChar c : S) {
        for (const char16_t *m = metas; *m; ++m) {
            if (c.unicode() == *m) {
                out += u'\\';
                break;
            }
        }
        out += c;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Big texts

void AdviseHugePages(void *P, size_t Bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr quintptr huge = 2 * 1024 * 1024;
    const quintptr from = (quintptr(P) + huge - 1) & ~(huge - 1);
    const quintptr to = (quintptr(P) + quintptr(Bytes)) & ~(huge - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#else
    (void)P;
    (void)Bytes;
#endif
}

void GiveBackFreeHeap()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

void ReserveLargeText(QString &Text, qsizetype Size)
{
    Text.reserve(Size);
    const qsizetype bytes = Text.capacity() * qsizetype(sizeof(QChar));
    if (bytes >= qsizetype(8) * 1024 * 1024)
        AdviseHugePages(Text.data(), size_t(bytes));
}

TPageWarmer::TPageWarmer(void *Base, size_t Bytes, size_t Ahead)
    : FBase(static_cast<char *>(Base)), FBytes(Bytes), FAhead(Ahead)
{
#if defined(__linux__)
    if (FBase && FBytes >= (size_t(16) << 20))
        FThread = std::thread([this] { Run(); });
#endif
}

TPageWarmer::~TPageWarmer()
{
    FStop.store(true, std::memory_order_relaxed);
    if (FThread.joinable())
        FThread.join();
}

void TPageWarmer::Run()
{
#if defined(__linux__)
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const quintptr base = quintptr(FBase);
    const quintptr first = (base + page - 1) & ~quintptr(page - 1);
    const quintptr end = (base + FBytes) & ~quintptr(page - 1);
    constexpr size_t Step = size_t(2) << 20;
    quintptr pos = first;
    while (pos < end && !FStop.load(std::memory_order_relaxed)) {
        const quintptr limit =
            std::min<quintptr>(end, base + FWritten.load(std::memory_order_relaxed) + FAhead);
        if (pos >= limit) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        const size_t n = size_t(std::min<quintptr>(limit - pos, Step));
        // Pages already written are left as they are; an older kernel without the
        // advice simply leaves the faults to the writer.
        if (::madvise(reinterpret_cast<void *>(pos), n, MADV_POPULATE_WRITE) != 0)
            return;
        pos += n;
    }
#endif
}

TLargeBuffer::TLargeBuffer(size_t Bytes, bool HugePages) : FSize(Bytes)
{
    if (Bytes == 0)
        return;
#if defined(__linux__)
    void *p = ::mmap(nullptr, Bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) {
        FData = static_cast<char *>(p);
        FMapped = true;
        if (HugePages && Bytes >= (size_t(8) << 20))
            AdviseHugePages(p, Bytes);
#if defined(MADV_NOHUGEPAGE)
        else if (!HugePages)
            ::madvise(p, Bytes, MADV_NOHUGEPAGE);
#endif
        return;
    }
#endif
    FData = static_cast<char *>(std::calloc(Bytes, 1));
    if (!FData)
        throw std::bad_alloc();
}

TLargeBuffer::~TLargeBuffer()
{
#if defined(__linux__)
    if (FMapped) {
        ::munmap(FData, FSize);
        return;
    }
#endif
    std::free(FData);
}

void TLargeBuffer::Release(size_t From, size_t To)
{
#if defined(__linux__)
    if (!FMapped)
        return;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    To = std::min(To, FSize);
    const size_t from = (From + page - 1) & ~(page - 1);
    const size_t to = To == FSize ? To : To & ~(page - 1);
    if (to > from)
        ::madvise(FData + from, to - from, MADV_DONTNEED);
#else
    (void)From;
    (void)To;
#endif
}

void TLargeBuffer::Release(std::vector<std::pair<size_t, size_t>> Ranges)
{
    std::sort(Ranges.begin(), Ranges.end());
    size_t from = 0, to = 0;
    bool open = false;
    for (const auto &[f, t] : Ranges) {
        if (t <= f)
            continue;
        if (open && f <= to) {
            to = std::max(to, t);
            continue;
        }
        if (open)
            Release(from, to);
        from = f;
        to = t;
        open = true;
    }
    if (open)
        Release(from, to);
}

// ---------------------------------------------------------------------------
// Other routines

namespace {

// Go to anything tests every file of a project on each pause in typing, so
// the common case (ASCII text, a locale whose ASCII casing is plain) walks
// both strings in place. Turkish and Azeri lower "I" to a dotless i, and any
// other character may change length when lower-cased: those take the full path.
bool asciiFuzzyMatch(const QString &Pattern, const QString &Candidate, bool &Decided)
{
    Decided = false;
    // Only "I" folds differently there (to a dotless i); the locale is asked
    // when one is met, not for every candidate of a long list.
    int dotlessI = -1;
    const auto turkic = [&dotlessI] {
        if (dotlessI < 0) {
            const QLocale::Language lang = QLocale().language();
            dotlessI = lang == QLocale::Turkish || lang == QLocale::Azerbaijani;
        }
        return dotlessI == 1;
    };
    const auto fold = [](char16_t c) -> char16_t {
        if (c == u'/')
            return u'\\';
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    };
    const char16_t *p = reinterpret_cast<const char16_t *>(Pattern.utf16());
    const char16_t *c = reinterpret_cast<const char16_t *>(Candidate.utf16());
    const qsizetype pn = Pattern.size(), cn = Candidate.size();
    for (qsizetype i = 0; i < pn; ++i)
        if (p[i] >= 0x80 || (p[i] == u'I' && turkic()))
            return false;
    qsizetype k = 0;
    char16_t want = fold(p[0]);
    for (qsizetype i = 0; i < cn; ++i) {
        if (c[i] >= 0x80 || (c[i] == u'I' && turkic()))
            return false; // lower-casing may change the length: decide on the full path
        if (want == u' ' || fold(c[i]) == want) {
            if (++k == pn) {
                Decided = true;
                return true;
            }
            want = fold(p[k]);
        }
    }
    Decided = true;
    return false;
}

} // namespace

bool FuzzyMatch(const QString &Pattern, const QString &Candidate)
{
    if (Pattern.isEmpty() || Candidate.isEmpty())
        return false;
    bool decided = false;
    const bool match = asciiFuzzyMatch(Pattern, Candidate, decided);
    if (decided)
        return match;
    QString p = Pattern;
    QString c = Candidate;
    p.replace(u'/', u'\\');
    c.replace(u'/', u'\\');
    p = QLocale().toLower(p);
    c = QLocale().toLower(c);
    qsizetype k = 0;
    for (qsizetype i = 0; i < c.size(); ++i) {
        if (p.at(k) == c.at(i) || p.at(k) == u' ') {
            if (++k == p.size())
                return true;
        }
    }
    return false;
}

QString VariantToText(const QVariant &Value)
{
    if (!Value.isValid() || Value.isNull())
        return {};
    switch (Value.typeId()) {
    case QMetaType::QString:
        return Value.toString();
    case QMetaType::Bool:
        // An ordinal like the others: a script's true is the variant boolean -1.
        return Value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return QString::number(Value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QString::number(Value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = Value.toDouble();
        if (!std::isfinite(v))
            return std::isnan(v) ? QStringLiteral("NAN")
                                 : (v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
        QString s = QString::number(v, 'g', 15);
        // General format writes exponents as E+20 -> E20, e-05 -> E-5.
        const qsizetype e = s.indexOf(u'e');
        if (e >= 0) {
            QString mant = s.left(e);
            QString exp = s.mid(e + 1);
            const bool neg = exp.startsWith(u'-');
            if (exp.startsWith(u'+') || neg)
                exp.remove(0, 1);
            while (exp.size() > 1 && exp.startsWith(u'0'))
                exp.remove(0, 1);
            s = mant + u'E' + (neg ? QStringLiteral("-") : QString()) + exp;
        }
        const QString dp = QLocale().decimalPoint();
        if (dp != QStringLiteral("."))
            s.replace(u'.', dp);
        return s;
    }
    default:
        return {};
    }
}

void OffsetToLineCol(const QStringList &Lines, int Offset, int &Line, int &Column)
{
    Line = 0;
    Column = 0;
    if (Lines.isEmpty())
        return;
    if (Offset < 0)
        return;
    qint64 start = 0;
    for (int i = 0; i < Lines.size(); ++i) {
        Line = i;
        const qint64 end = start + Lines.at(i).size() + 2;
        if (Offset < end) {
            Column = int(Offset - start);
            return;
        }
        start = end;
    }
    Column = int(Lines.last().size());
}

namespace {

// Compares two version parts: runs of digits by value, everything else by
// character code, so 10 is newer than 9 and 1.2b after 1.2a.
int compareVersionPart(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ie = i, je = j;
            while (ie < a.size() && a.at(ie).isDigit())
                ++ie;
            while (je < b.size() && b.at(je).isDigit())
                ++je;
            qsizetype is = i, js = j;
            while (is < ie - 1 && a.at(is) == u'0')
                ++is;
            while (js < je - 1 && b.at(js) == u'0')
                ++js;
            if (ie - is != je - js)
                return ie - is < je - js ? -1 : 1;
            for (; is < ie; ++is, ++js) {
                if (a.at(is) != b.at(js))
                    return a.at(is) < b.at(js) ? -1 : 1;
            }
            i = ie;
            j = je;
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i).unicode() < b.at(j).unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace

int CompareVersionStrings(const QString &A, const QString &B)
{
    const TArrayOfString pa = Explode(QStringLiteral("."), A);
    const TArrayOfString pb = Explode(QStringLiteral("."), B);
    const qsizetype n = std::max(pa.size(), pb.size());
    for (qsizetype k = 0; k < n; ++k) {
        const QString x = k < pa.size() ? pa.at(k) : QString();
        const QString y = k < pb.size() ? pb.at(k) : QString();
        const int r = compareVersionPart(x, y);
        if (r != 0)
            return r;
    }
    return 0;
}

int HexDigitValue(QChar C)
{
    const char16_t u = C.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QString TrimBlanksAndControls(const QString &S)
{
    qsizetype b = 0, e = S.size();
    while (b < e && S.at(b).unicode() <= 32)
        ++b;
    while (e > b && S.at(e - 1).unicode() <= 32)
        --e;
    return S.mid(b, e - b);
}

QString CapitalizeWords(const QString &S)
{
    QString t = TrimBlanksAndControls(S);
    if (t.isEmpty())
        return t;
    if (t.size() == 1)
        return QLocale().toUpper(t);
    t = QLocale().toLower(t);
    static const QString separators = QStringLiteral(" .-/\\,\"';:()[]<>+=&!*|%~@?\n\r");
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (i == 0 || separators.contains(t.at(i - 1)))
            out += QLocale().toUpper(QString(t.at(i)));
        else
            out += t.at(i);
    }
    return out;
}

QString XorEncode(const QString &Text, const QString &Key)
{
    if (Text.isEmpty() || Key.isEmpty())
        return Text;
    QString out(Text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < Text.size(); ++i)
        out[i] = QChar(char16_t(Text.at(i).unicode() ^ Key.at(i % Key.size()).unicode()));
    return out;
}

QString XorEncodeBase64(const QString &Text, const QString &Key)
{
    const QString x = XorEncode(Text, Key);
    QByteArray bytes(x.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < x.size(); ++i)
        bytes[i] = char(x.at(i).unicode() & 0xFF);
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace foundation
