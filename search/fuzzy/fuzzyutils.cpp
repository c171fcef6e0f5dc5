#include "search/fuzzy/fuzzyutils.h"

#include "foundation/stringprocs.h"

#include <vector>

namespace search {

namespace {

// Only A to Z fold here: scores and highlights must not depend on the locale.
inline char16_t foldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}
inline bool isLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
inline bool isLower(char16_t c)
{
    return c >= u'a' && c <= u'z';
}
inline bool isUpper(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}

// First position (0-based) of Needle[0..Len) in Hay[From..HayLen), ASCII case
// folded; -1 when absent.
qsizetype findFolded(const char16_t *Hay, qsizetype HayLen, qsizetype From, const char16_t *Needle,
                     qsizetype Len)
{
    if (Len == 0)
        return From <= HayLen ? From : -1;
    const char16_t first = foldAscii(Needle[0]);
    for (qsizetype i = From; i + Len <= HayLen; ++i) {
        if (foldAscii(Hay[i]) != first)
            continue;
        qsizetype k = 1;
        while (k < Len && foldAscii(Hay[i + k]) == foldAscii(Needle[k]))
            ++k;
        if (k == Len)
            return i;
    }
    return -1;
}

QString slashesToBackslashes(const QString &S)
{
    if (!S.contains(u'/'))
        return S;
    QString r = S;
    r.replace(u'/', u'\\');
    return r;
}

void appendEscaped(QString &Out, const char16_t *S, qsizetype Len)
{
    for (qsizetype i = 0; i < Len; ++i) {
        switch (S[i]) {
        case u'<':
            Out += u"&lt;";
            break;
        case u'>':
            Out += u"&gt;";
            break;
        case u'&':
            Out += u"&amp;";
            break;
        case u'"':
            Out += u"&quot;";
            break;
        default:
            Out += QChar(S[i]);
        }
    }
}

// The highlighter walks suffixes of the query and of the candidate. Whether a
// (query suffix, candidate suffix) pair can be placed at all never changes, so
// failed pairs are remembered: without that, a long query that almost fits
// (many "a"s and a final "b" against a run of "a"s) backtracks exponentially.
struct Highlighter {
    const char16_t *q;
    qsizetype qn;
    const char16_t *c;
    qsizetype cn;
    std::vector<bool> failed; // (qi, ci) pairs known to fail

    bool known(qsizetype qi, qsizetype ci) const { return failed[size_t(qi * (cn + 1) + ci)]; }
    void markFailed(qsizetype qi, qsizetype ci) { failed[size_t(qi * (cn + 1) + ci)] = true; }

    // Appends the highlight of q[qi..] placed in c[ci..] to Out; false (and Out
    // untouched) when it cannot be placed.
    bool place(qsizetype qi, qsizetype ci, QString &Out)
    {
        if (known(qi, ci))
            return false;
        const qsizetype rest = qn - qi;
        for (qsizetype n = rest; n >= 1; --n) {
            const qsizetype p = findFolded(c, cn, ci, q + qi, n);
            if (p < 0)
                continue;
            const qsizetype mark = Out.size();
            appendEscaped(Out, c + ci, p - ci);
            Out += u"<b>";
            appendEscaped(Out, c + p, n);
            Out += u"</b>";
            if (n == rest) {
                appendEscaped(Out, c + p + n, cn - p - n);
                return true;
            }
            if (place(qi + n, p + n, Out))
                return true;
            Out.truncate(mark);
        }
        markFailed(qi, ci);
        return false;
    }
};

} // namespace

bool FuzzyIsMatch(const QString &Query, const QString &Candidate)
{
    return foundation::FuzzyMatch(Query, Candidate);
}

double FuzzyMatchScore(const QString &Query, const QString &Candidate)
{
    const QString query = slashesToBackslashes(Query);
    const QString cand = slashesToBackslashes(Candidate);
    if (query == cand) {
        const double l = double(cand.size());
        return l * l * l;
    }
    const char16_t *q = reinterpret_cast<const char16_t *>(query.utf16());
    const char16_t *c = reinterpret_cast<const char16_t *>(cand.utf16());
    qsizetype qi = 0, ci = 0; // what is left: q[qi..], c[ci..]
    const qsizetype qn = query.size(), cn = cand.size();
    double score = 0;
    bool startGiven = false, endGiven = false;
    while (qi < qn) {
        qsizetype i = qn - qi, at = -1;
        for (; i >= 1; --i) {
            if (q[qi + i - 1] == u' ')
                continue;
            at = findFolded(c, cn, ci, q + qi, i);
            if (at >= 0)
                break;
        }
        if (at < 0)
            return score;
        const double n = double(cn - ci); // length of what is left of the candidate
        score += double(i) * double(i) + double(i) / n / 2;
        if (i > 1 && !startGiven) {
            if (at == ci || !isLetter(c[at - 1])) {
                score += at == ci ? 3 : 2;
                startGiven = true;
            } else if (isLower(c[at - 1]) && isUpper(c[at])) {
                score += 1;
                startGiven = true;
            }
        }
        const qsizetype end = at + i; // just after the match
        if (i > 1 && !endGiven) {
            if (end == cn || !isLetter(c[end])) {
                score += end == cn ? 1.5 : 0.5;
                endGiven = true;
            } else if (isLower(c[end - 1]) && isUpper(c[end])) {
                score += 0.5;
                endGiven = true;
            }
        }
        qi += i;
        ci = end;
    }
    return score;
}

QString FuzzyHighlight(const QString &Query, const QString &Candidate, bool TopLevel)
{
    const QString query = slashesToBackslashes(Query);
    Highlighter h{reinterpret_cast<const char16_t *>(query.utf16()), query.size(),
                  reinterpret_cast<const char16_t *>(Candidate.utf16()), Candidate.size(), {}};
    QString out;
    if (h.qn > 0) {
        h.failed.assign(size_t((h.qn + 1) * (h.cn + 1)), false);
        out.reserve(Candidate.size() + 32);
        if (h.place(0, 0, out))
            return out;
    }
    if (!TopLevel)
        return {};
    out.clear();
    appendEscaped(out, h.c, h.cn);
    return out;
}

} // namespace search
