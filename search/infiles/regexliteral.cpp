#include "search/infiles/regexliteral.h"

namespace search {

namespace {

// Reading stops with this when the pattern holds something whose effect on
// the characters around it is not followed here.
constexpr qsizetype kGiveUp = -1;

bool printableAscii(char16_t C)
{
    return C >= 0x20 && C < 0x7F;
}

bool isDigit(char16_t C)
{
    return C >= u'0' && C <= u'9';
}

// The end of a character class that opens at From ("["), just past its "]".
qsizetype skipClass(const QString &P, qsizetype From)
{
    const qsizetype n = P.size();
    qsizetype j = From + 1;
    if (j < n && P[j] == u'^')
        ++j;
    if (j < n && P[j] == u']')
        ++j; // a "]" first is one of the class's characters
    while (j < n) {
        const char16_t c = P[j].unicode();
        if (c == u'\\') {
            if (j + 1 < n && P[j + 1] == u'Q')
                return kGiveUp; // quoted text may hold the "]"
            j += 2;
            continue;
        }
        if (c == u'[' && j + 1 < n && (P[j + 1] == u':' || P[j + 1] == u'.' || P[j + 1] == u'=')) {
            const QString close = QString(P[j + 1]) + u']';
            const qsizetype end = P.indexOf(close, j + 2);
            if (end >= 0) {
                j = end + 2;
                continue;
            }
        }
        if (c == u']')
            return j + 1;
        ++j;
    }
    return kGiveUp;
}

// Whether the group opening at From is one whose inside may be skipped
// without changing what the rest of the pattern means. Inline options,
// conditions, recursion and verbs are not.
bool plainGroupOpening(const QString &P, qsizetype From)
{
    const qsizetype n = P.size();
    if (From + 1 >= n)
        return false;
    if (P[From + 1] == u'*')
        return false;
    if (P[From + 1] != u'?')
        return true;
    if (From + 2 >= n)
        return false;
    switch (P[From + 2].unicode()) {
    case u':': // non-capturing
    case u'=': // look-ahead
    case u'!':
    case u'<': // look-behind or named group
    case u'\'':
    case u'P':
    case u'>': // atomic
    case u'|': // branch reset
    case u'#': // comment
        return true;
    default:
        return false;
    }
}

// The end of a group that opens at From ("("), just past its ")".
qsizetype skipGroup(const QString &P, qsizetype From)
{
    const qsizetype n = P.size();
    int depth = 0;
    qsizetype j = From;
    while (j < n) {
        const char16_t c = P[j].unicode();
        if (c == u'\\') {
            if (j + 1 < n && P[j + 1] == u'Q')
                return kGiveUp;
            j += 2;
            continue;
        }
        if (c == u'[') {
            j = skipClass(P, j);
            if (j == kGiveUp)
                return kGiveUp;
            continue;
        }
        if (c == u'(') {
            if (!plainGroupOpening(P, j))
                return kGiveUp;
            if (P.mid(j, 3) == QLatin1String("(?#")) {
                // A comment ends at its first ")", whatever it holds.
                const qsizetype end = P.indexOf(u')', j);
                if (end < 0)
                    return kGiveUp;
                j = end + 1;
                if (depth == 0)
                    return j;
                continue;
            }
            ++depth;
        } else if (c == u')') {
            if (--depth == 0)
                return j + 1;
        }
        ++j;
    }
    return kGiveUp;
}

// A quantifier at From: its end and its least count (1 when there is none).
// Anything shaped like a counted repeat is taken for one, so a run is only
// ever cut short, never lengthened by characters that are not in the text.
qsizetype readQuantifier(const QString &P, qsizetype From, int &Least)
{
    const qsizetype n = P.size();
    Least = 1;
    if (From >= n)
        return From;
    qsizetype j = From;
    const char16_t c = P[j].unicode();
    if (c == u'*' || c == u'?') {
        Least = 0;
        ++j;
    } else if (c == u'+') {
        Least = 2; // one or more: the run cannot go on past it
        ++j;
    } else if (c == u'{') {
        qsizetype k = j + 1;
        while (k < n && (isDigit(P[k].unicode()) || P[k] == u',' || P[k] == u' '))
            ++k;
        if (k >= n || P[k] != u'}')
            return From; // a literal "{"
        qsizetype d = j + 1;
        while (d < k && P[d] == u' ')
            ++d;
        int least = 0;
        while (d < k && isDigit(P[d].unicode()) && least < 100000)
            least = least * 10 + (P[d++].unicode() - u'0');
        Least = least == 1 && P.mid(j, k - j + 1).count(u',') == 0 ? 1 : (least == 0 ? 0 : 2);
        j = k + 1;
    } else {
        return From;
    }
    // Lazy and possessive forms change nothing about what is required.
    if (j < n && (P[j] == u'?' || P[j] == u'+'))
        ++j;
    return j;
}

} // namespace

QString RequiredRegexLiteral(const QString &Pattern)
{
    const QString &P = Pattern;
    const qsizetype n = P.size();
    QString best, run;
    const auto endRun = [&] {
        if (run.size() > best.size())
            best = run;
        run.clear();
    };
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = P[i].unicode();
        // The atom at i: a literal character, or something else.
        bool literal = false;
        char16_t ch = 0;
        qsizetype next = i + 1;
        switch (c) {
        case u'|':
            return QString(); // either side alone may match
        case u')':
            return QString(); // unbalanced: the pattern does not compile
        case u'(':
            if (!plainGroupOpening(P, i))
                return QString();
            next = skipGroup(P, i);
            if (next == kGiveUp)
                return QString();
            break;
        case u'[':
            next = skipClass(P, i);
            if (next == kGiveUp)
                return QString();
            break;
        case u'\\': {
            if (i + 1 >= n)
                return QString();
            const char16_t e = P[i + 1].unicode();
            next = i + 2;
            if ((e >= u'a' && e <= u'z') || (e >= u'A' && e <= u'Z') || isDigit(e)) {
                // Classes of one character, anchors and control characters
                // stand alone; anything longer (\x41, \p{L}, \1, \Q...) ends
                // the reading.
                static const char16_t single[] = u"dDwWsShHvVRXCbBAzZGKntrfea";
                bool known = false;
                for (const char16_t *s = single; *s; ++s)
                    known = known || *s == e;
                if (!known)
                    return QString();
            } else if (printableAscii(e)) {
                literal = true;
                ch = e;
            }
            break;
        }
        case u'{': {
            int least = 0;
            const qsizetype end = readQuantifier(P, i, least);
            next = end > i ? end : i + 1;
            break;
        }
        case u'.':
        case u'^':
        case u'$':
        case u'*':
        case u'+':
        case u'?':
            break;
        default:
            if (printableAscii(c)) {
                literal = true;
                ch = c;
            }
            break;
        }
        int least = 1;
        i = readQuantifier(P, next, least);
        if (!literal) {
            endRun();
            continue;
        }
        if (least == 0) {
            endRun();
            continue;
        }
        run += QChar(ch);
        if (least > 1)
            endRun();
    }
    endRun();
    return best;
}

} // namespace search
