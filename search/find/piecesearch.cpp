#include "search/find/piecesearch.h"

#include "search/find/searchtexts.h"

#include "foundation/prompts.h"
#include "foundation/stringprocs.h"

#include <QStringView>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace search {

namespace {

// Whether none of the 16 characters at At is at or below CR (no CR, no LF).
bool noneAtOrBelowCr(const char16_t *At)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(short(u'\r'));
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(At));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(At + 8));
    // A character at or below CR saturates to zero.
    const __m128i low = _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(a, cr), zero),
                                     _mm_cmpeq_epi16(_mm_subs_epu16(b, cr), zero));
    return _mm_movemask_epi8(low) == 0;
#else
    bool low = false;
    for (int j = 0; j < 16; ++j)
        low |= At[j] <= u'\r';
    return !low;
#endif
}

// Lines and columns as the whole-text search counts them from the start of what it
// searches: CR LF, a lone CR and a lone LF each end a line; an LF right after a CR is the
// same break (also across the region's start when the character before it was searched
// as context).
class PieceLineCounter {
public:
    PieceLineCounter(qsizetype Start, bool AfterCr) : FPos(Start), FLineStart(Start), FCr(AfterCr)
    {
    }
    // Counts the breaks up to Pos; Buffer holds the characters from BufferStart on, which
    // must reach back to where the count stands.
    void advanceTo(qsizetype Pos, const std::vector<char16_t> &Buffer, qsizetype BufferStart)
    {
        for (qsizetype k = FPos; k < Pos; ++k) {
            // Most of a long line has no break: sixteen characters at a time while none of
            // them is a CR or an LF (or anything else at or below CR).
            if (Pos - k >= 16 && noneAtOrBelowCr(Buffer.data() + (k - BufferStart))) {
                FCr = false;
                k += 15;
                continue;
            }
            const char16_t c = Buffer[size_t(k - BufferStart)];
            if (c == u'\r') {
                ++FLine;
                FLineStart = k + 1;
            } else if (c == u'\n') {
                if (!FCr)
                    ++FLine;
                FLineStart = k + 1;
            }
            FCr = c == u'\r';
        }
        FPos = std::max(FPos, Pos);
    }
    qsizetype pos() const { return FPos; }
    int line() const { return FLine; }
    int column(qsizetype Pos) const { return int(Pos - FLineStart) + 1; }

private:
    qsizetype FPos;
    qsizetype FLineStart;
    bool FCr;
    int FLine = 1;
};

// The matches found so far: all of them, or the one a first-only search gives.
class PieceMatchList {
public:
    PieceMatchList(foundation::TIntegerArray &Out, bool FirstOnly, bool Forward)
        : FOut(Out), FLastOnly(FirstOnly && !Forward)
    {
    }
    void add(qsizetype Pos, qsizetype Len, int Line, int Column)
    {
        if (FLastOnly)
            FOut.clear();
        FOut << int(Pos + 1) << int(Len) << Line << Column;
    }
    // Backward searches report the last match first.
    void finish(bool Forward)
    {
        if (Forward || FLastOnly || FOut.size() <= 4)
            return;
        const qsizetype n = FOut.size() / 4;
        for (qsizetype a = 0, b = n - 1; a < b; ++a, --b)
            for (int k = 0; k < 4; ++k)
                std::swap(FOut[a * 4 + k], FOut[b * 4 + k]);
    }

private:
    foundation::TIntegerArray &FOut;
    bool FLastOnly;
};

bool pieceIsWordChar(const std::vector<char16_t> &Buffer, qsizetype At)
{
    return foundation::IsWordChar(QChar(Buffer[size_t(At)]));
}

TPieceSearchResult plainInPieces(const TPieceSource &Source, const TPieceSearch &S,
                                 foundation::TIntegerArray &Matches)
{
    const qsizetype rs = S.RegionStart, re = S.RegionEnd;
    const QString needle = S.CaseSensitive ? S.Find : foundation::LowerUnits(S.Find);
    const qsizetype n = needle.size();
    if (re - rs <= 0 || n == 0 || n > re - rs)
        return TPieceSearchResult::Done;
    const qsizetype piece = std::max<qsizetype>(S.PieceChars, 1);
    const int lineOffset = int(Source.CarriageReturnsBefore(rs));
    PieceMatchList list(Matches, S.FirstOnly, S.Forward);
    PieceLineCounter lines(rs, false);
    std::vector<char16_t> buf;
    QString lowered;
    qsizetype from = rs;
    bool first = true;
    while (from < re) {
        if (!first && S.Between && !S.Between())
            return TPieceSearchResult::Stopped;
        first = false;
        // One character before for the whole-word check; the find text's length beyond
        // the piece, for a match that starts in it, and one character after that.
        const qsizetype bufStart = std::max(rs, from - 1);
        const qsizetype bufEnd = std::min(re, from + piece + n);
        buf.clear();
        Source.Read(bufStart, bufEnd - bufStart, buf);
        QStringView hay(buf.data(), qsizetype(buf.size()));
        if (!S.CaseSensitive) {
            lowered = foundation::LowerUnits(hay);
            hay = QStringView(lowered);
        }
        qsizetype q = from;
        bool done = false;
        for (;;) {
            const qsizetype found = hay.indexOf(needle, q - bufStart);
            if (found < 0)
                break;
            const qsizetype p = found + bufStart;
            // Whether a word character follows is known only with the character after.
            if (p + n == bufEnd && bufEnd < re)
                break;
            if (S.WholeWord && ((p > rs && pieceIsWordChar(buf, p - 1 - bufStart)) ||
                                (p + n < re && pieceIsWordChar(buf, p + n - bufStart)))) {
                q = p + 1;
                continue;
            }
            lines.advanceTo(p, buf, bufStart);
            list.add(p, n, lineOffset + lines.line(), lines.column(p));
            if (S.FirstOnly && S.Forward) {
                done = true;
                break;
            }
            q = p + n;
        }
        if (done || bufEnd >= re)
            break;
        // Every place a match could start before bufEnd - n has been looked at.
        from = std::max(q, bufEnd - n);
        lines.advanceTo(from, buf, bufStart);
    }
    list.finish(S.Forward);
    return TPieceSearchResult::Done;
}

void pieceRegexError(foundation::TSearchErrorReport Wnd)
{
    if (Wnd == foundation::TSearchErrorReport::ShowMessage)
        foundation::ShowMessage(strRegexError(), foundation::MessageKind::Information,
                                strFindCaption());
}

TPieceSearchResult regexInPieces(const TPieceSource &Source, const TPieceSearch &S,
                                 foundation::TIntegerArray &Matches,
                                 foundation::TSearchErrorReport Wnd)
{
    const qsizetype rs = S.RegionStart, re = S.RegionEnd;
    // Up to 3 characters before the region go along as context, for anchors and
    // look-behinds at its start.
    const qsizetype context = std::min<qsizetype>(3, rs);
    const qsizetype subjectStart = rs - context;
    if (re - subjectStart <= 0 || S.Find.isEmpty())
        return TPieceSearchResult::Done;
    QString pattern = S.Find;
    if (!S.Find.contains(QLatin1String("\r\n")))
        pattern = foundation::MatchLineBreakEscapes(
            S.Find, Source.CrLfText ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    std::unique_ptr<foundation::TPcreRegex> regex;
    try {
        foundation::TPcreRegex::Options opts;
        opts.IgnoreCase = !S.CaseSensitive;
        regex = std::make_unique<foundation::TPcreRegex>(pattern, opts);
    } catch (const foundation::ERegexError &) {
        pieceRegexError(Wnd);
        return TPieceSearchResult::PatternError;
    }
    std::vector<char16_t> buf;
    // The rule for line ends follows the first break of what is searched.
    bool crlf = false;
    {
        const qsizetype at = Source.NextBreak(subjectStart);
        if (at < re) {
            Source.Read(at, std::min<qsizetype>(2, re - at), buf);
            crlf = buf[0] == u'\r' && buf.size() > 1 && buf[1] == u'\n';
        }
    }
    bool afterCr = false;
    if (context > 0) {
        buf.clear();
        Source.Read(rs - 1, 1, buf);
        afterCr = buf[0] == u'\r';
    }
    const int lineOffset = int(Source.CarriageReturnsBefore(rs));
    PieceMatchList list(Matches, S.FirstOnly, S.Forward);
    PieceLineCounter lines(rs, afterCr);
    // What a match may look at before its start, in code units, and one more so that a
    // piece never starts where the pattern could take it for the text's start.
    const qsizetype behind = 2 * (qsizetype(regex->MaxLookbehind()) + 1) + 1;
    const qsizetype piece = std::max<qsizetype>(S.PieceChars, 1);
    const qsizetype longest = std::max(S.MaxRegexMatch, piece);
    qsizetype span = piece;
    qsizetype from = rs;
    bool first = true;
    foundation::TPcreRegex::Match m;
    try {
        while (from < re) {
            if (!first && S.Between && !S.Between())
                return TPieceSearchResult::Stopped;
            first = false;
            qsizetype ws = std::max(subjectStart, from - behind);
            qsizetype we = std::min(re, from + span);
            buf.clear();
            Source.Read(ws, we - ws, buf);
            // A piece does not end inside a surrogate pair or a CR LF pair.
            while (we < re && (QChar::isHighSurrogate(buf.back()) || buf.back() == u'\r')) {
                Source.Read(we, 1, buf);
                ++we;
            }
            const QStringView subject(buf.data(), qsizetype(buf.size()));
            const bool capped = span >= longest && we < re;
            const bool more = we < re && !capped;
            bool done = false;
            qsizetype next = we;
            for (;;) {
                const auto r = regex->FindInPiece(subject, from - ws, m, crlf, more);
                if (r == foundation::TPcreRegex::TPieceFind::None) {
                    if (capped) {
                        // Nothing within the longest match taken at this place: go on from
                        // the next character, in ordinary pieces.
                        const qsizetype at = from - ws;
                        next = from + (subject[at].isHighSurrogate() &&
                                               at + 1 < subject.size() &&
                                               subject[at + 1].isLowSurrogate()
                                           ? 2
                                           : 1);
                        span = piece;
                    }
                    break;
                }
                if (r == foundation::TPcreRegex::TPieceFind::Partial) {
                    const qsizetype ps = m.start() + ws;
                    if (ps > from) {
                        next = ps;
                    } else {
                        // The match starting here reaches past the piece: read it longer.
                        span = std::min(2 * span, longest);
                        next = from;
                    }
                    break;
                }
                const qsizetype ms = m.start() + ws, me = m.end() + ws;
                lines.advanceTo(ms, buf, ws);
                list.add(ms, me - ms, lineOffset + lines.line(), lines.column(ms));
                if (S.FirstOnly && S.Forward) {
                    done = true;
                    break;
                }
                // Counted through the match while it is at hand: the next piece may start
                // after it.
                lines.advanceTo(me, buf, ws);
                from = me;
                span = piece;
                if (from >= we) {
                    next = from;
                    break;
                }
            }
            if (done)
                break;
            if (next >= re)
                break;
            if (next > from) {
                // Back to ordinary pieces once past a long stretch.
                if (next > from + piece)
                    span = piece;
                lines.advanceTo(next, buf, ws);
                from = next;
            }
        }
    } catch (const foundation::ERegexError &) {
        Matches.clear();
        pieceRegexError(Wnd);
        return TPieceSearchResult::PatternError;
    }
    list.finish(S.Forward);
    return TPieceSearchResult::Done;
}

} // namespace

void SearchRegion(qsizetype Size, int From, int SelStart, qsizetype SelLength, bool EntireText,
                  bool NotSelectionOnly, bool Forward, qsizetype &Start, qsizetype &End)
{
    if (!NotSelectionOnly) {
        Start = std::clamp<qsizetype>(SelStart, 0, Size);
        End = std::min(Size, Start + std::max<qsizetype>(SelLength, 0));
    } else if (EntireText) {
        Start = 0;
        End = Size;
    } else {
        const qsizetype caret = std::clamp<qsizetype>(qsizetype(From) - 1, 0, Size);
        Start = Forward ? caret : 0;
        End = Forward ? Size : caret;
    }
}

TPieceSearchResult SearchInPieces(const TPieceSource &Source, const TPieceSearch &Search,
                                  foundation::TIntegerArray &Matches,
                                  foundation::TSearchErrorReport Wnd)
{
    Matches.clear();
    TPieceSearch s = Search;
    s.RegionStart = std::clamp<qsizetype>(s.RegionStart, 0, Source.Size);
    s.RegionEnd = std::clamp<qsizetype>(s.RegionEnd, s.RegionStart, Source.Size);
    const TPieceSearchResult r =
        s.Regex ? regexInPieces(Source, s, Matches, Wnd) : plainInPieces(Source, s, Matches);
    if (r == TPieceSearchResult::Stopped)
        Matches.clear();
    return r;
}

TPieceSource StringPieceSource(const QString &Text)
{
    TPieceSource s;
    s.Size = Text.size();
    s.Read = [Text](qsizetype From, qsizetype Len, std::vector<char16_t> &Out) {
        const char16_t *p = reinterpret_cast<const char16_t *>(Text.utf16()) + From;
        Out.insert(Out.end(), p, p + Len);
    };
    s.CarriageReturnsBefore = [Text](qsizetype Pos) {
        return QStringView(Text).left(Pos).count(u'\r');
    };
    s.NextBreak = [Text](qsizetype Pos) {
        for (qsizetype k = Pos; k < Text.size(); ++k)
            if (Text[k] == u'\r' || Text[k] == u'\n')
                return k;
        return Text.size();
    };
    s.CrLfText = foundation::FirstLineBreakIsCrLf(Text) || !Text.contains(u'\n');
    return s;
}

} // namespace search
