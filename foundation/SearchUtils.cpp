/*
 * Finds and replaces text in a document held as one string, either literally or by regular
 * expression. SearchInText is the front end: it cuts the text into a part before, a searched
 * region and a part after, then hands the region to a replace-all or to a search that fills a flat
 * list of four integers per match. Literal search without case runs on a lower-cased copy of equal
 * length, so positions found there hold in the original. Line numbers come from one forward walk,
 * so matches are collected front to back and reordered afterwards for a backward search.
 */
#include "foundation/SearchUtils.h"

#include "foundation/prompts.h"
#include "foundation/stringprocs.h"
#include "foundation/stringsu.h"

#include <algorithm>

namespace foundation {

namespace {

void reportRegexError(TSearchErrorReport wnd)
{
    if (wnd == TSearchErrorReport::ShowMessage)
        ShowMessage(strRegExInvalid, MessageKind::Information, FindCapt);
}

QString lowerUnits(QStringView s)
{
    return LowerUnits(s);
}

bool boundedAsWord(QStringView text, qsizetype pos, qsizetype len);

} // namespace

// QString::toLower may change the length (U+0130 becomes two units), which would shift every later
// position. Mapping one unit to one unit keeps position 7 of the copy at position 7 of the source.
QString LowerUnits(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    const char16_t *in = s.utf16();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = in[i];
        // ASCII is mapped by arithmetic, 'A' 65 to 'a' 97, without a table lookup. Half of a
        // surrogate pair has no lower case of its own, so letters beyond U+FFFF match only in the
        // same case.
        if (c < 0x80)
            o[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        else if (QChar::isSurrogate(c))
            o[i] = c;
        else
            o[i] = char16_t(QChar::toLower(char32_t(c)));
    }
    return out;
}

namespace {

// Looks only at the units next to the match; the ends of the text count as boundaries. "cat" at 0
// passes in "cat-like" and fails in "cats".
bool boundedAsWord(QStringView text, qsizetype pos, qsizetype len)
{
    if (pos > 0 && IsWordChar(text.at(pos - 1)))
        return false;
    if (pos + len < text.size() && IsWordChar(text.at(pos + len)))
        return false;
    return true;
}

// Walks the text once, front to back, turning positions into 1-based lines
// and columns. CR LF, a lone CR and a lone LF each end a line.
class LineCounter {
public:
    LineCounter(QStringView text, qsizetype from) : m_text(text), m_pos(from), m_lineStart(from) {}

    // Positions must be asked for in rising order; a smaller one changes nothing. Each unit is
    // then read once, however many matches there are.
    void advanceTo(qsizetype pos)
    {
        const char16_t *t = m_text.utf16();
        for (qsizetype k = m_pos; k < pos; ++k) {
            const char16_t c = t[k];
            // CR is 13 and LF is 10, so one comparison passes over nearly all text.
            if (c > u'\r')
                continue;
            if (c == u'\r') {
                ++m_line;
                m_lineStart = k + 1;
            } else if (c == u'\n') {
                if (k == 0 || t[k - 1] != u'\r')
                    ++m_line;
                m_lineStart = k + 1;
            }
        }
        if (pos > m_pos)
            m_pos = pos;
    }
    int line() const { return m_line; }
    // Valid only after advanceTo(pos), which puts m_lineStart on the line that holds pos.
    int column(qsizetype pos) const { return int(pos - m_lineStart) + 1; }

private:
    QStringView m_text;
    qsizetype m_pos;
    qsizetype m_lineStart;
    int m_line = 1;
};

void addMatch(TIntegerArray &m, int position, int length, int line, int column)
{
    m.append(position);
    m.append(length);
    m.append(line);
    m.append(column);
}

// Backward searches report the last match first.
void finishDirection(TIntegerArray &matches, bool firstOnly, bool backward)
{
    if (!backward || matches.isEmpty())
        return;
    const qsizetype n = matches.size() / 4;
    // The first hit of a backward search is the last in the text, so the searches collect all
    // matches and the last group of four is kept here: of 12 integers, 3 matches, mid(8, 4) is the
    // third.
    if (firstOnly) {
        matches = matches.mid((n - 1) * 4, 4);
        return;
    }
    TIntegerArray reversed;
    reversed.reserve(matches.size());
    for (qsizetype k = n - 1; k >= 0; --k)
        reversed.append(matches.mid(k * 4, 4));
    matches = reversed;
}

} // namespace

// Turns lone LF or lone CR breaks into CR LF. A text without breaks comes back as the same string,
// without a copy.
QString NormalizeLineBreaks(const QString &S)
{
    // One pass to learn the breaks and one to copy into a buffer sized once:
    // files of many megabytes go through here before they are searched.
    const char16_t *in = reinterpret_cast<const char16_t *>(S.utf16());
    const qsizetype n = S.size();
    qsizetype lfs = 0, crs = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c > u'\r')
            continue;
        if (c == u'\n') {
            ++lfs;
        } else if (c == u'\r') {
            // A single CR LF settles the matter: the text is returned as it stands, including any
            // lone breaks elsewhere in it.
            if (i + 1 < n && in[i + 1] == u'\n')
                return S;
            ++crs;
        }
    }
    // With both lone kinds present, LF is taken as the break and a CR is copied like any other
    // character: "a\nb\rc" becomes "a\r\nb\rc".
    const char16_t lone = lfs > 0 ? u'\n' : u'\r';
    const qsizetype breaks = lfs > 0 ? lfs : crs;
    if (breaks == 0)
        return S;
    QString out;
    ReserveLargeText(out, n + breaks);
    // Each break grows by one unit, so this size is exact; the unchecked writes below depend on
    // the counting loop and the copying loop agreeing on what a break is.
    out.resize(n + breaks);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c == lone) {
            *o++ = u'\r';
            *o++ = u'\n';
        } else {
            *o++ = c;
        }
    }
    return out;
}

bool IsWordChar(QChar C)
{
    if (C >= u'0' && C <= u'9')
        return true;
    if (C.isSurrogate())
        return false;
    // A letter is whatever differs between its two cases. An underscore or a letter of a script
    // without case is therefore no word character, and "foo" is a whole word in "foo_bar".
    return C.toLower() != C.toUpper();
}

int CountChar(QChar C, const QString &S)
{
    return int(S.count(C));
}

QString MatchReplacementCase(const QString &Found, const QString &Replacement)
{
    // The order of the tests matters. Text without letters, or a single capital, counts as upper
    // case, so "A" replaced by "the" gives "THE".
    if (Found == Found.toUpper())
        return Replacement.toUpper();
    if (Found == Found.toLower())
        return Replacement.toLower();
    // Only the first letter is raised and the rest stays as typed: for "Cat", "dog" becomes "Dog".
    // A mix such as "cAT" leaves the replacement alone.
    if (!Found.isEmpty() && Found.at(0).isUpper() && !Replacement.isEmpty())
        return Replacement.left(1).toUpper() + Replacement.mid(1);
    return Replacement;
}

QString ReplaceAllText(const QString &S, const QString &Find, const QString &Replace,
                       bool PreserveCase, bool IgnoreCase, bool WholeWord, int &Count,
                       TTextReplacements *Pieces)
{
    Count = 0;
    if (Pieces)
        Pieces->clear();
    if (S.isEmpty())
        return {};
    // Lower-casing keeps lengths, so a longer Find cannot match in either mode. With Pieces, the
    // empty list and a Count of 0 say that nothing changes.
    if (Find.isEmpty() || Find.size() > S.size())
        return Pieces ? QString() : S;
    const QString haystack = IgnoreCase ? lowerUnits(S) : QString();
    const QStringView hay = IgnoreCase ? QStringView(haystack) : QStringView(S);
    const QString needle = IgnoreCase ? lowerUnits(Find) : Find;
    const qsizetype n = needle.size();

    // For 10 units of text, a Find of 3 and a Replace of 5, the room asked for is 3 * 5 + 1 = 16.
    QString out;
    // Sized once for the worst case, so a big document is not reallocated
    // while it is rebuilt.
    if (!Pieces)
        ReserveLargeText(out, Replace.size() <= n
                                  ? S.size()
                                  : (S.size() / n) * Replace.size() + S.size() % n);
    qsizetype copied = 0;
    qsizetype from = 0;
    qsizetype p;
    while ((p = hay.indexOf(needle, from)) >= 0) {
        // The boundary test reads S itself, since only positions are taken from the lowered copy.
        // A rejected match moves the search by one unit, not by its length, so that one
        // overlapping it is still tried.
        if (WholeWord && !boundedAsWord(S, p, n)) {
            from = p + 1;
            continue;
        }
        // The found text is cut from S, not from the lowered copy, or its case would be lost.
        QString with = PreserveCase ? MatchReplacementCase(S.mid(p, n), Replace) : Replace;
        if (Pieces) {
            Pieces->push_back({p, n, std::move(with)});
        } else {
            out += QStringView(S).mid(copied, p - copied);
            out += with;
        }
        ++Count;
        // The search resumes behind the match in the source, so replacements are not searched
        // again and matches do not overlap: "aaaa" holds "aa" twice.
        copied = from = p + n;
    }
    if (Pieces)
        return {};
    if (Count == 0)
        return S;
    out += QStringView(S).mid(copied);
    return out;
}

QString RegexReplaceCounted(TSearchErrorReport Wnd, const QString &S, const QString &Pattern,
                            bool IgnoreCase, const QString &Replacement, int &Count,
                            TTextReplacements *Pieces)
{
    Count = 0;
    if (Pieces)
        Pieces->clear();
    if (S.isEmpty() || Pattern.isEmpty())
        return Pieces ? QString() : S;
    try {
        const TPcreRegex re(Pattern, IgnoreCase);
        const QStringView subj(S);
        QString out;
        // Room for the text and a little growth; a longer result grows the
        // buffer only a few times.
        if (!Pieces)
            ReserveLargeText(out, S.size() + S.size() / 8);
        qsizetype copied = 0;
        int count = 0;
        re.ForEachMatch(subj, 0, [&](const TPcreRegex::Match &m) {
            QString with = re.ComputeReplacement(subj, m, Replacement);
            if (Pieces) {
                Pieces->push_back({m.start(), m.end() - m.start(), std::move(with)});
            } else {
                out += subj.mid(copied, m.start() - copied);
                out += with;
            }
            // The next stretch of kept text starts here. For an empty match start and end are
            // equal, so the replacement is inserted and no text is dropped.
            copied = m.end();
            ++count;
            return true;
        });
        if (Pieces) {
            Count = count;
            return {};
        }
        if (count == 0)
            return S;
        out += subj.mid(copied);
        Count = count;
        return out;
    } catch (const ERegexError &) {
        reportRegexError(Wnd);
        // The expression can also fail partway through the matching. Dropping what was gathered so
        // far means the caller gets either all replacements or none.
        Count = 0;
        if (Pieces) {
            Pieces->clear();
            return {};
        }
        return S;
    }
}

void FindTextMatches(const QString &Text, const QString &Find, bool WholeWord,
                     TIntegerArray &Matches, int LineOffset, int CharOffset, bool FirstOnly,
                     bool Backward, bool IgnoreCase)
{
    Matches.clear();
    if (Text.isEmpty() || Find.isEmpty() || Find.size() > Text.size())
        return;
    const QString lowered = IgnoreCase ? lowerUnits(Text) : QString();
    const QStringView hay = IgnoreCase ? QStringView(lowered) : QStringView(Text);
    const QString needle = IgnoreCase ? lowerUnits(Find) : Find;
    const qsizetype n = needle.size();
    LineCounter lines(Text, 0);
    qsizetype from = 0;
    qsizetype p;
    while ((p = hay.indexOf(needle, from)) >= 0) {
        if (WholeWord && !boundedAsWord(Text, p, n)) {
            from = p + 1;
            continue;
        }
        lines.advanceTo(p);
        // Positions are stored 1-based for the whole text: a hit at 4 in a region that begins at
        // 10 becomes 15.
        addMatch(Matches, CharOffset + int(p) + 1, int(n), LineOffset + lines.line(),
                 lines.column(p));
        if (FirstOnly && !Backward)
            break;
        from = p + n;
    }
    finishDirection(Matches, FirstOnly, Backward);
}

namespace {

void findCompiled(int CharOffset, qsizetype Start, int LineOffset, TIntegerArray &Matches,
                  const TPcreRegex &Re, bool FirstOnly, bool Backward, const QString &Subject)
{
    const QStringView subj(Subject);
    LineCounter lines(subj, Start);
    TPcreRegex::Match m;
    qsizetype from = Start;
    // Zero-length matches cannot be shown or selected: PCRE2 is asked for
    // the next non-empty match instead, so an empty match never stops the
    // search early.
    while (from <= subj.size() && Re.FindAt(subj, from, m, false, true)) {
        lines.advanceTo(m.start());
        addMatch(Matches, CharOffset + int(m.start()) + 1, int(m.length()),
                 LineOffset + lines.line(), lines.column(m.start()));
        if (FirstOnly && !Backward)
            break;
        // Matches are not empty, so from grows each round and the loop ends. The subject is passed
        // whole each time, so look-behinds can still see text in front of from.
        from = m.end();
    }
    finishDirection(Matches, FirstOnly, Backward);
}

} // namespace

void FindRegexMatches(int CharOffset, int Start, int LineOffset, TIntegerArray &Matches,
                      bool &PatternError, TSearchErrorReport Wnd, bool FirstOnly, bool Backward,
                      bool IgnoreCase, const QString &Pattern, const QString &Subject)
{
    Matches.clear();
    PatternError = false;
    // A pattern's length says nothing about the length of its matches, so a
    // pattern longer than the subject is still searched.
    if (Subject.isEmpty() || Pattern.isEmpty())
        return;
    const qsizetype start = std::clamp<qsizetype>(Start, 0, Subject.size());
    try {
        TPcreRegex::Options opts;
        opts.IgnoreCase = IgnoreCase;
        const TPcreRegex re(Pattern, opts);
        findCompiled(CharOffset, start, LineOffset, Matches, re, FirstOnly, Backward, Subject);
    } catch (const ERegexError &e) {
        // Only an error with an offset of 0 or more is laid to the pattern. Any other also clears
        // the matches and is reported, but leaves the flag false.
        PatternError = e.ErrorOffset >= 0;
        Matches.clear();
        reportRegexError(Wnd);
    }
}

void FindRegexMatches(int CharOffset, int Start, int LineOffset, TIntegerArray &Matches,
                      const TPcreRegex &Regex, bool FirstOnly, bool Backward,
                      const QString &Subject)
{
    Matches.clear();
    if (Subject.isEmpty())
        return;
    try {
        findCompiled(CharOffset, std::clamp<qsizetype>(Start, 0, Subject.size()), LineOffset,
                     Matches, Regex, FirstOnly, Backward, Subject);
    } catch (const ERegexError &) {
        Matches.clear();
    }
}

QString MatchLineBreakEscapes(const QString &Pattern, const QString &Text)
{
    // Documents hold CR LF breaks, and there "\n" should match one. A file
    // searched as it is on disk may break its lines with LF alone: there
    // "\r\n" means its LF, and "\n" stays as it is.
    const bool crlf = FirstLineBreakIsCrLf(Text) || !Text.contains(u'\n');
    // A text without any LF counts as CR LF, so the pattern a\nb becomes a\r\nb there.
    const QLatin1String lineBreak = crlf ? QLatin1String("\\r\\n") : QLatin1String("\\n");
    QString out;
    out.reserve(Pattern.size() + 8);
    const qsizetype n = Pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Pattern.at(i);
        if (c != u'\\' || i + 1 >= n) {
            out += c;
            continue;
        }
        // Escapes are read in pairs, so in \\n the two backslashes go together and the n after
        // them is a plain letter, not a line break.
        const QChar next = Pattern.at(i + 1);
        if (next == u'n') {
            out += lineBreak;
            ++i;
        } else if (next == u'r' && QStringView(Pattern).mid(i + 2, 2) == u"\\n") {
            out += lineBreak;
            // The escape pair is four characters long; the loop's own step passes the fourth.
            i += 3;
        } else {
            // Any other escape, an escaped backslash included, stays whole.
            out += c;
            out += next;
            ++i;
        }
    }
    return out;
}

// A call either replaces or searches. NewText is filled only by a replace-all without Pieces,
// Matches only by a search. For a selection, SelText must be the text that stands at SelStart,
// because the part after it is found from its length.
void SearchInText(TSearchErrorReport Wnd, const QString &Find, const QString &Replace,
                  QString &NewText, bool FirstOnly, TIntegerArray &Matches, bool ReplaceAll,
                  int &Count, int From, int SelStart, bool WholeWord, bool PreserveCase, bool Regex,
                  bool CaseSensitive, bool EntireText, bool NotSelectionOnly, bool Forward,
                  const QString &SelText, const QString &AllText, TTextReplacements *Pieces)
{
    NewText.clear();
    Matches.clear();
    Count = 0;
    const bool ignoreCase = !CaseSensitive;
    QString before, region, after;
    if (!NotSelectionOnly) {
        const qsizetype s = std::clamp<qsizetype>(SelStart, 0, AllText.size());
        before = AllText.left(s);
        region = SelText;
        after = AllText.mid(std::min<qsizetype>(s + SelText.size(), AllText.size()));
    } else if (EntireText) {
        region = AllText;
    } else {
        // From is a 1-based caret: 1 leaves nothing before it, 5 puts four characters before it.
        // The same cut bounds a replace-all, which then works only on the side Forward selects.
        const qsizetype caret = std::clamp<qsizetype>(qsizetype(From) - 1, 0, AllText.size());
        if (Forward) {
            before = AllText.left(caret);
            region = AllText.mid(caret);
        } else {
            region = AllText.left(caret);
            after = AllText.mid(caret);
        }
    }

    QString pattern = Find;
    // A pattern that holds real CR LF characters is used as typed; only one without them has its
    // escapes adapted.
    if (Regex && !Find.contains(QLatin1String("\r\n")))
        pattern = MatchLineBreakEscapes(Find, AllText);

    if (ReplaceAll) {
        const QString replaced =
            Regex ? RegexReplaceCounted(Wnd, region, pattern, ignoreCase, Replace, Count, Pieces)
                  : ReplaceAllText(region, Find, Replace, PreserveCase, ignoreCase, WholeWord,
                                   Count, Pieces);
        if (Pieces) {
            // The pieces were measured from the start of the region and are moved here to
            // positions in the whole text.
            for (TTextReplacement &r : *Pieces)
                r.Start += before.size();
            return;
        }
        // A whole-text replace shares the result instead of copying it once more.
        NewText = before.isEmpty() && after.isEmpty() ? replaced : before + replaced + after;
        return;
    }

    const int lineOffset = int(before.count(u'\r'));
    int charOffset = int(before.size());
    if (!Regex) {
        FindTextMatches(region, Find, WholeWord, Matches, lineOffset, charOffset, FirstOnly,
                        !Forward, ignoreCase);
        return;
    }
    // A little of the text before the region goes along as context, so that
    // anchors and look-behinds see what precedes it.
    const int context = int(std::min<qsizetype>(3, before.size()));
    // The context moves the subject's origin back. With 10 characters before the region the offset
    // is 7, and a hit at 4 in the region is at 7 in the subject, stored as 7 + 7 + 1 = 15, just as
    // in a literal search.
    charOffset -= context;
    const QString subject = before.right(context) + region;
    bool patternError = false;
    // Passing context as the start also keeps its line breaks from being counted twice, since
    // lineOffset already includes them.
    FindRegexMatches(charOffset, context, lineOffset, Matches, patternError, Wnd, FirstOnly,
                     !Forward, ignoreCase, pattern, subject);
}

} // namespace foundation
