/*
 * Finds and takes apart markup tags in plain text, without building a document. Character scanners
 * move a position forwards or backwards; on them stand the searches for the next, previous,
 * opening and closing tag, and ParseTagDataEx, which splits one tag into name and attributes.
 * Positions are 1-based throughout, so 0 can mean "not found"; QString's own calls are 0-based,
 * which explains the many additions of 1. Nothing is kept between calls: results go into the
 * caller's structures, and the functions that search for tags or blocks reset theirs first.
 */
#include "language/langutil.h"

#include "language/langeditor.h"

#include "foundation/textpos.h"

#include <algorithm>
#include <cstring>

namespace language {

using foundation::LastPosBefore;

namespace {

// i must lie in 1 to size; where that is not certain, SafeCharAt is the one to use.
inline QChar at(const QString &s, int i)
{
    return s.at(i - 1);
}

inline QString mid1(const QString &s, int from, int count)
{
    if (count <= 0 || from > s.size())
        return QString();
    // Positions before the text count towards the length but yield nothing: from -1 with count 4
    // leaves the characters at 1 and 2.
    if (from < 1) {
        count += from - 1;
        from = 1;
    }
    return s.mid(from - 1, count);
}

// Text from position a to b inclusive (1-based).
inline QString span(const QString &s, int a, int b)
{
    // With b one less than a the count is 0 and the result empty, which is how the scanners report
    // that they took nothing.
    return mid1(s, a, b - a + 1);
}

} // namespace

// --- scanners -------------------------------------------------------------------

QString ScanCharsInSet(const QString &text, const TCharSet &set, int &pos)
{
    // On return pos is at the first character outside the set, or one past the end of the text.
    if (pos < 1)
        return QString();
    const int start = pos;
    const int n = text.size();
    while (pos <= n && set.has(at(text, pos)))
        ++pos;
    return span(text, start, pos - 1);
}

// Goes left while characters belong to the set and returns them in reading order. With "ab12", the
// digits and pos 4, it returns "12" and leaves pos at 2; pos 0 means the start was reached.
QString ScanCharsInSetBack(const QString &text, const TCharSet &set, int &pos)
{
    const int old = pos;
    const int n = text.size();
    while (pos > 0 && pos <= n && set.has(at(text, pos)))
        --pos;
    return span(text, pos + 1, old);
}

QString ScanToCharInSet(const QString &text, const TCharSet &set, int &pos)
{
    const int old = pos;
    if (pos < 1)
        pos = 1;
    const int n = text.size();
    while (pos <= n && !set.has(at(text, pos)))
        ++pos;
    if (old < 1)
        return text.left(pos - old);
    return span(text, old, pos - 1);
}

// Stops on the nearest character of the set at or before pos, or at 0 when there is none. A pos
// beyond the text is first pulled back to its last character.
QString ScanBackToCharInSet(const QString &text, const TCharSet &set, int &pos)
{
    const int old = pos;
    pos = std::min(pos, static_cast<int>(text.size()));
    while (pos > 0 && !set.has(at(text, pos)))
        --pos;
    return span(text, pos + 1, old);
}

// Returns what follows the last delimiter: "a.b.c" split at "." gives "c", or ".c" with
// includeDelimiter. Without a delimiter the result is empty, not the whole text.
QString ScanTailAfterCharInSet(const QString &text, const TCharSet &set, bool includeDelimiter)
{
    for (int i = text.size(); i >= 1; --i) {
        if (set.has(at(text, i)))
            return text.mid(includeDelimiter ? i - 1 : i);
    }
    return QString();
}

// The leftmost match wins, and at one place the shortest pattern, so "<?" beats "<?php". Searching
// "ab?>c" for "?>" from 1 gives pos 3 and before "ab"; with movePast, pos 5 and before "ab?>".
// Without a match pos goes to the last character, unless restoreIfMissing puts it back and empties
// before.
void FindFirstOfStringsEx(const QString &text, const QStringList &patterns, int &pos, bool movePast,
                          bool restoreIfMissing, bool &found, QString &before)
{
    const int start = pos;
    found = false;
    // Shortest first; equal lengths keep their listed order.
    QStringList ordered;
    // Empty patterns are dropped because the first character of each is read below.
    for (const QString &p : patterns)
        if (!p.isEmpty())
            ordered << p;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const QString &a, const QString &b) { return a.size() < b.size(); });
    // A cheap filter: patterns are compared only where one of their first characters stands.
    QString firsts;
    for (const QString &p : ordered)
        if (!firsts.contains(p.at(0)))
            firsts += p.at(0);

    const int n = text.size();
    int matchAt = 0;
    int matchLen = 0;
    for (int i = std::max(1, pos); i <= n && !matchAt; ++i) {
        if (!firsts.contains(at(text, i)))
            continue;
        for (const QString &p : ordered) {
            if (i - 1 + p.size() <= n && QStringView(text).mid(i - 1, p.size()) == p) {
                matchAt = i;
                matchLen = p.size();
                break;
            }
        }
    }
    if (matchAt) {
        found = true;
        pos = movePast ? matchAt + matchLen : matchAt;
    } else {
        pos = n;
    }
    before = span(text, start, pos - 1);
    if (!found && restoreIfMissing) {
        pos = start;
        before.clear();
    }
}

void FindFirstOfStrings(const QString &text, const QStringList &patterns, int &pos, bool movePast,
                        QString &before)
{
    bool found;
    FindFirstOfStringsEx(text, patterns, pos, movePast, false, found, before);
}

// Searches forwards through the reversed text for the reversed patterns, so a match must end at or
// before pos. In "a<?b" from 4, "<?" with movePast leaves pos at 1, just before the match; without
// it pos is 3, the match's last character. When nothing matches pos becomes 1, which ends the loop
// in FindPrevTag.
void FindLastOfStrings(const QString &text, const QStringList &patterns, int &pos, bool movePast,
                       QString &before)
{
    auto reversed = [](const QString &s) {
        QString r(s.size(), Qt::Uninitialized);
        std::reverse_copy(s.begin(), s.end(), r.begin());
        return r;
    };
    const int n = text.size();
    QStringList rp;
    for (const QString &p : patterns)
        rp << reversed(p);
    int rpos = n - pos + 1;
    FindFirstOfStrings(reversed(text), rp, rpos, movePast, before);
    before = reversed(before);
    pos = n - rpos + 1;
}

// Outside the text the answer is the NUL character, so callers can look ahead or behind without
// testing the bounds.
QChar SafeCharAt(const QString &text, int i)
{
    return (i >= 1 && i <= text.size()) ? at(text, i) : QChar(0);
}
QChar SafeNextCharAt(const QString &text, int i)
{
    return SafeCharAt(text, i + 1);
}
QChar SafePrevCharAt(const QString &text, int i)
{
    return SafeCharAt(text, i - 1);
}

// --- DOCTYPE ----------------------------------------------------------------------

void FindDocTypeDeclaration(const QString &text, TRange &range)
{
    range = TRange();
    // Documents write the keyword in either case ("<!doctype html>" is the
    // common HTML5 form), so the search ignores it.
    const int start = text.indexOf(QLatin1String("<!DOCTYPE"), 0, Qt::CaseInsensitive) + 1;
    // The added 1 has turned the -1 of a failed search into 0. For "<!DOCTYPE html>" start is 1,
    // end 15 and Length 15.
    if (start == 0)
        return;
    const int end = text.indexOf(QLatin1Char('>'), start - 1) + 1;
    if (end == 0)
        return;
    range.Start = start;
    range.Length = end - start + 1;
}

// Reads name and version behind "//DTD ": "-//W3C//DTD XHTML 1.0 Strict//EN" gives "XHTML 1.0". A
// declaration without that part is HTML 5 when it ends in "html>"; anything else gives an empty
// name.
QString GetDocTypeName(const QString &text)
{
    TRange r;
    FindDocTypeDeclaration(text, r);
    if (!r.Start)
        return QString();
    const QString decl = text.mid(r.Start - 1, r.Length).toLower();
    const int dtd = decl.indexOf(QLatin1String("//dtd "));
    if (dtd >= 0) {
        int p = dtd + 6;
        QString letters, digits;
        while (p < decl.size() && decl.at(p) >= u'a' && decl.at(p) <= u'z')
            letters += decl.at(p++);
        ++p;
        while (p < decl.size() && (decl.at(p).isDigit() || decl.at(p) == u'.'))
            digits += decl.at(p++);
        return (letters + QLatin1Char(' ') + digits).toUpper();
    }
    if (decl.contains(QLatin1String("html>")))
        return QStringLiteral("HTML 5");
    return QString();
}

// --- tag location -----------------------------------------------------------------

namespace {

// Steps 2 and 3 of the tag-start search: a ">" that ends a server block "?>"
// does not close a tag, so look before that block.
int resolveTagStart(const QString &text, int l, int g)
{
    // In <p <?x?> the last "<" is at 4 and the last ">" at 8, behind a "?". Looking again before
    // the block at 4 finds the "<" at 1 and no ">", so the tag starts at 1.
    while (l < g && SafeCharAt(text, g - 1) == u'?') {
        const int q = LastPosBefore(text, QStringLiteral("<?"), g);
        if (q <= 1)
            return 0;
        l = LastPosBefore(text, QStringLiteral("<"), q - 1);
        g = LastPosBefore(text, QStringLiteral(">"), q - 1);
    }
    // A ">" nearer than the nearest "<" means the position is outside a tag.
    return l >= g ? l : 0;
}

} // namespace

// Takes any ">" as the end of a tag, even one in a quoted value; FindTagStartSkipQuotes handles
// those.
int FindTagStart(const QString &text, int pos)
{
    const int l = LastPosBefore(text, QStringLiteral("<"), pos);
    const int g = LastPosBefore(text, QStringLiteral(">"), pos);
    return resolveTagStart(text, l, g);
}

namespace {

// Whether the tag whose "<" stands at t still holds pos, read forwards as a
// browser reads a tag: a ">" ends it only outside its quoted values, and a
// server block ("<?...?>", "<%...%>") ends nothing, inside a value or out;
// an unquoted "<" that opens another tag ends it too (an unfinished tag
// before the one being typed).
bool tagHoldsPos(const QString &text, int t, int pos)
{
    const int last = std::min(pos, int(text.size()));
    const auto c = [&text](int i) { return SafeCharAt(text, i); };
    // Steps over a server block at i; false when none starts there.
    const auto skipServerBlock = [&](int &i) {
        if (c(i) != u'<' || (c(i + 1) != u'?' && c(i + 1) != u'%'))
            return false;
        const QString close = c(i + 1) == u'?' ? QStringLiteral("?>") : QStringLiteral("%>");
        // The search begins behind the two opening characters. The result is 0-based, so adding 3
        // gives the 1-based position after the two closing ones; an unclosed block reaches beyond
        // last and ends the walk.
        const int e = int(text.indexOf(close, i + 1));
        i = e < 0 ? last + 1 : e + 3;
        return true;
    };
    int i = t + 1;
    while (i <= last) {
        if (skipServerBlock(i))
            continue;
        const QChar ch = c(i);
        if (ch == u'>')
            return false;
        if (ch == u'<' && (c(i + 1).isLetter() || c(i + 1) == u'/'))
            return false;
        ++i;
        // Only a quote after "=" opens a value, so a stray quote elsewhere in the tag hides
        // nothing.
        if (ch != u'=')
            continue;
        while (i <= last && csBlanks.has(c(i)))
            ++i;
        const QChar quote = c(i);
        if (quote != u'"' && quote != u'\'')
            continue;
        ++i;
        // Server blocks are stepped over whole, so a quote inside one does not end the value.
        while (i <= last && c(i) != quote)
            if (!skipServerBlock(i))
                ++i;
        ++i; // past the closing quote; beyond last when pos is inside the value
    }
    return true;
}

// The backward walk over quote pairs of FindTagStartSkipQuotes.
int tagStartOverQuotePairs(const QString &text, int pos)
{
    // While a quote is nearer than any angle bracket, jumps to just before its partner and looks
    // again. In <a b="1>2" the quote at 10 pairs with the one at 6, so the ">" at 8 is skipped and
    // the "<" at 1 is found.
    int c = pos;
    int l = 0, g = 0;
    for (;;) {
        l = LastPosBefore(text, QStringLiteral("<"), c);
        g = LastPosBefore(text, QStringLiteral(">"), c);
        const int d = LastPosBefore(text, QStringLiteral("\""), c);
        const int s = LastPosBefore(text, QStringLiteral("'"), c);
        const int m = std::max(l, g);
        int next;
        if (d > m && d > 1)
            next = LastPosBefore(text, QStringLiteral("\""), d - 1) - 1;
        else if (s > m && s > 1)
            next = LastPosBefore(text, QStringLiteral("'"), s - 1) - 1;
        else
            break;
        // The quote has no partner, or nothing stands before the partner; the brackets found last
        // decide.
        if (next <= 0)
            break;
        c = next;
        // Bounds the work in long texts by falling back to the search that ignores quotes.
        if (pos - c > 5000)
            return FindTagStart(text, pos);
    }
    return resolveTagStart(text, l, g);
}

} // namespace

int FindTagStartSkipQuotes(const QString &text, int pos)
{
    // The walk over quote pairs is right when pos follows a closing quote
    // (`<div v-if="n > 0" |`). From inside a quoted value it pairs the quotes
    // the wrong way round and lands in an earlier tag (`<div id="a">...<p
    // class="one |two">` gave the div): its answer stands only when that tag,
    // read forwards, still holds pos.
    const int paired = tagStartOverQuotePairs(text, pos);
    if (paired > 0 && tagHoldsPos(text, paired, pos))
        return paired;
    if (const int plain = FindTagStart(text, pos))
        return plain;
    // Inside a quoted value after a ">" of its own (`title="a > b|"`): the
    // nearest tag that holds pos.
    for (int l = LastPosBefore(text, QStringLiteral("<"), pos); l > 0 && pos - l <= 5000;
         l = LastPosBefore(text, QStringLiteral("<"), l - 1)) {
        // Closing tags, server blocks and comparisons are passed over. The first "<" with a letter
        // behind it decides; tags further left are not tried.
        if (SafeCharAt(text, l + 1).isLetter())
            return tagHoldsPos(text, l, pos) ? l : 0;
    }
    return 0;
}

namespace {

// Folds only A to Z, by adding 32, and copies nothing; other letters must match exactly.
bool equalsAsciiNoCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

// Pages are scanned tag by tag for every completion request and outline, so
// the scan reads the text in place: no piece of it is copied but the found
// tag's own.
bool findNextTag(const QString &text, int pos, QStringView name, Qt::CaseSensitivity cs,
                 TMarkupTag &tag, bool acceptDeclarations)
{
    tag = TMarkupTag();
    bool found = false;
    const int n = int(text.size());
    if (!n)
        return false;
    const QChar *d = text.constData();
    // 1-based positions, as everywhere in these scanners.
    const auto c = [d](int p) { return d[p - 1]; };
    int p = std::max(pos, 1);
    for (;;) {
        if (p <= n) {
            const qsizetype lt = text.indexOf(u'<', p - 1);
            p = lt < 0 ? n + 1 : int(lt) + 1;
        }
        const int start = p;
        ++p;
        if (start > n)
            break;
        // The "/" or "!" stays part of the word, so closing tags are found under names such as
        // "/div".
        if (p <= n && (c(p) == u'/' || (c(p) == u'!' && acceptDeclarations)))
            ++p;
        while (p <= n && csNameChars.has(c(p)))
            ++p;
        // In "</div" start is 1 and p ends at 6, which gives the four characters "/div".
        const QStringView word(d + start, p - start - 1);
        if (word.isEmpty()) {
            const QChar k = p <= n ? c(p) : QChar(0);
            auto skipPast = [&](QLatin1StringView end) {
                const qsizetype e = text.indexOf(end, p - 1);
                // Goes to the position behind the closing mark; a block or comment that is never
                // closed hides the rest of the text.
                p = e >= 0 ? int(e) + 1 + int(end.size()) : n + 1;
            };
            if (k == u'?')
                skipPast(QLatin1StringView("?>"));
            else if (k == u'%')
                skipPast(QLatin1StringView("%>"));
            else if (k == u'!' && SafeCharAt(text, p + 1) == u'-' &&
                     SafeCharAt(text, p + 2) == u'-')
                skipPast(QLatin1StringView("-->"));
            else
                while (p <= n && c(p) != u'<' && c(p) != u'>')
                    ++p;
            continue;
        }
        found = name.isEmpty() ||
                (cs == Qt::CaseSensitive ? word == name : equalsAsciiNoCase(word, name));
        // Name and position are set before the ">" is looked for, so a tag still being typed is
        // reported too, but without a Length. FindClosingTag and the block functions test Length
        // for this reason.
        if (found) {
            tag.Name = word.toString();
            tag.Position = start;
        }
        // Attributes are not quoted for this scan: the tag ends at the first ">".
        const qsizetype gt = p <= n ? text.indexOf(u'>', p - 1) : -1;
        if (gt < 0)
            break;
        // p is now the position of the ">" itself: for <b> at 1 it is 3, so Length is 3 and
        // Contents "b".
        p = int(gt) + 1;
        if (found) {
            tag.Length = p - tag.Position + 1;
            tag.Contents = span(text, tag.Position + 1, p - 1);
            return true;
        }
    }
    return found;
}

} // namespace

bool FindNextTag(const QString &text, int pos, const QString &name, TMarkupTag &tag,
                 bool acceptDeclarations)
{
    return findNextTag(text, pos, name, Qt::CaseSensitive, tag, acceptDeclarations);
}

bool FindNextTagNoCase(const QString &text, int pos, QStringView name, TMarkupTag &tag)
{
    return findNextTag(text, pos, name, Qt::CaseInsensitive, tag, false);
}

// Finds the nearest tag whose ">" is at or before pos, going from each ">" back to its "<". Server
// blocks and comments are jumped over from their end, so tags inside them are not reported.
bool FindPrevTag(const QString &text, int pos, const QString &name, TMarkupTag &tag)
{
    static constexpr TCharSet gt(">");
    static constexpr TCharSet lt("<");
    tag = TMarkupTag();
    if (text.isEmpty())
        return false;
    int p = pos;
    while (p > 1) {
        ScanBackToCharInSet(text, gt, p);
        if (p < 1)
            break;
        const int end = p;
        p = p - 1;
        const QChar before = SafeCharAt(text, p);
        QString skipped;
        if (before == u'?') {
            FindLastOfStrings(text, {QStringLiteral("<?")}, p, true, skipped);
            continue;
        }
        if (before == u'%') {
            FindLastOfStrings(text, {QStringLiteral("<%")}, p, true, skipped);
            continue;
        }
        // "-->" ends a comment; a ">" behind a single "-" is ignored and the search goes on to its
        // left.
        if (before == u'-') {
            if (SafeCharAt(text, p - 1) == u'-')
                FindLastOfStrings(text, {QStringLiteral("<!--")}, p, true, skipped);
            continue;
        }
        ScanBackToCharInSet(text, lt, p);
        if (p < 1)
            break;
        // Leaves out the empty pair "<>". After a tag that does not match, p rests on its "<", so
        // the next round looks further left.
        if (end - p > 1) {
            int q = p + 1;
            QString word;
            while (q <= text.size() && at(text, q) == u'/') {
                word += u'/';
                ++q;
            }
            word += ScanCharsInSet(text, csNameChars, q);
            if (!word.isEmpty() && (name.isEmpty() || word == name)) {
                tag.Name = word;
                tag.Position = p;
                tag.Length = end - p + 1;
                tag.Contents = span(text, p + 1, end - 1);
                return true;
            }
        }
    }
    return false;
}

// pos must lie behind the opening tag, which is why depth starts at 1. Nested tags of the same
// name raise it: after the outer tag of <b><b>x</b></b> it goes 2, 1, 0, and the last tag is
// returned. Names are compared with their case.
bool FindClosingTag(const QString &text, int pos, const QString &name, TMarkupTag &tag)
{
    const QString endName = QLatin1Char('/') + name;
    int depth = 1;
    int p = pos;
    TMarkupTag t;
    // A tag without ">" cannot be stepped past; stop there rather than
    // finding it again forever.
    while (FindNextTag(text, p, QString(), t, false) && t.Length > 0) {
        if (t.Name == name) {
            ++depth;
        } else if (t.Name == endName) {
            if (--depth == 0) {
                tag = t;
                return true;
            }
        }
        p = t.Position + t.Length;
    }
    tag = TMarkupTag();
    return false;
}

// The mirror of FindClosingTag: going left, closing tags raise the depth and opening tags lower
// it.
bool FindOpeningTag(const QString &text, int pos, const QString &name, TMarkupTag &tag)
{
    const QString endName = QLatin1Char('/') + name;
    int depth = 1;
    int p = pos;
    TMarkupTag t;
    while (FindPrevTag(text, p, QString(), t)) {
        if (t.Name == endName) {
            ++depth;
        } else if (t.Name == name) {
            if (--depth == 0) {
                tag = t;
                return true;
            }
        }
        if (t.Position >= p)
            break;
        p = t.Position;
    }
    tag = TMarkupTag();
    return false;
}

bool FindTagBlock(const QString &text, int pos, const QString &name, TMarkupBlock &block)
{
    block = TMarkupBlock();
    TMarkupTag start, end;
    if (!FindNextTag(text, pos, name, start, false) || start.Length == 0)
        return false;
    // For <b>hi</b> the content starts at 4 and the closing tag at 6, so Contents is "hi" and
    // TagEnd is 10, the position after the block.
    const int contentPos = start.Position + start.Length;
    if (!FindClosingTag(text, contentPos, name, end))
        return false;
    block.TagStart = start.Position;
    block.Position = contentPos;
    block.TagEnd = end.Position + end.Length;
    block.Contents = span(text, contentPos, end.Position - 1);
    return true;
}

bool FindEnclosingTagBlock(const QString &text, int pos, const QString &name, TMarkupBlock &block)
{
    block = TMarkupBlock();
    TMarkupTag start, end;
    // Looks from pos to the right for the closing tag and to the left for the opening one; both
    // must exist, or block stays reset.
    if (!FindNextTag(text, pos, QLatin1Char('/') + name, end, false) || end.Length == 0)
        return false;
    if (!FindOpeningTag(text, pos, name, start))
        return false;
    block.TagEnd = end.Position + end.Length;
    block.TagStart = start.Position;
    block.Position = start.Position + start.Length;
    block.Contents = span(text, block.Position, end.Position - 1);
    return true;
}

// --- tag parsing --------------------------------------------------------------------

bool ParseTagDataEx(const QString &text, bool skipSlash, TTagData &data)
{
    // TagStart, SearchParam and Params are the caller's input. True means the closing ">" was
    // reached and TagEnd is its position; after false, attributes read so far may already be
    // filled in.
    static constexpr TCharSet nameStop("\n\r <=>");
    static constexpr TCharSet valueStop("\n\r >");
    data.TagName.clear();
    data.SearchValue.clear();
    data.TagEnd = data.TagStart;
    data.SearchParamStart = data.SearchValueStart = data.SearchValueLength = 0;
    if (data.Params)
        data.Params->clear();

    const int n = text.size();
    int p = data.TagStart + 1;
    if (p < 1)
        return false;
    // Lets a closing tag be parsed by its bare name; without skipSlash "</a>" fails for want of a
    // letter or digit.
    if (skipSlash)
        while (p <= n && at(text, p) == u'/')
            ++p;
    data.TagName = ScanCharsInSet(text, csAlnum, p);
    if (data.TagName.isEmpty())
        return false;
    // A custom element's name goes on over its hyphens: <img-slider> is
    // no img, and <a-scene> no hyperlink.
    data.TagName += ScanCharsInSet(text, csNameChars, p);
    while (p <= n) {
        const int attrStart = p;
        ScanCharsInSet(text, csTagBlanks, p);
        const QString attr = ScanToCharInSet(text, nameStop, p);
        ScanCharsInSet(text, csTagBlanks, p);
        if (p > n)
            break;
        const QChar c = at(text, p);
        // Another tag begins before this one was closed, so this one is unfinished.
        if (c == u'<') {
            data.TagEnd = p;
            return false;
        }
        if (c == u'>') {
            data.TagEnd = p;
            return true;
        }
        // An attribute without a value is not recorded; p already stands at the next one.
        if (c != u'=')
            continue;
        ++p;
        ScanCharsInSet(text, csTagBlanks, p);
        const int valueStart = p;
        QString value;
        if (p <= n && (at(text, p) == u'"' || at(text, p) == u'\'')) {
            const QChar q = at(text, p);
            const int close = text.indexOf(q, p) + 1; // search after the opening quote
            if (close == 0) {
                value = text.mid(p);
                p = n + 1;
            } else {
                value = span(text, p + 1, close - 1);
                p = close + 1;
            }
        } else {
            value = ScanToCharInSet(text, valueStop, p);
        }
        if (!data.SearchParam.isEmpty() &&
            attr.compare(data.SearchParam, Qt::CaseInsensitive) == 0) {
            // For href in <a href="x"> the start is 3, the blank before the name, while the value
            // starts at 9 with length 3, quotes included, although SearchValue is just x. Of
            // repeated attributes the last one counts.
            data.SearchParamStart = attrStart;
            data.SearchValue = value;
            data.SearchValueStart = valueStart;
            data.SearchValueLength = p - valueStart;
        }
        if (data.Params)
            data.Params->append(attr + QLatin1Char('=') + value);
    }
    return false;
}

bool ParseTagData(const QString &text, TTagData &data)
{
    return ParseTagDataEx(text, false, data);
}

// name must be given in lower case, since only the stored name is lowered. The split is at the
// first "=", so a value may contain more of them. A missing attribute and an empty value look
// alike, and the first of repeated attributes counts.
QString GetTagParamValue(const TTagData &data, const QString &name)
{
    if (!data.Params)
        return QString();
    for (const QString &line : *data.Params) {
        const int eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).toLower() == name)
            return line.mid(eq + 1);
    }
    return QString();
}

bool GetTagDataAtCaret(const LangEditor *editor, TTagData &data, QString &attributesText)
{
    attributesText.clear();
    if (!editor)
        return false;
    const QString text = editor->text();
    // The 0-based offset of the caret equals the 1-based position of the character before it, so
    // no conversion is needed.
    data.TagStart = FindTagStart(text, editor->selStart());
    if (!data.TagStart)
        return false;
    QStringList temp;
    const bool ownList = data.Params == nullptr;
    if (ownList)
        data.Params = &temp;
    const bool ok = ParseTagData(text, data);
    if (ok)
        attributesText = data.Params->join(QLatin1Char('\n'));
    // temp ends with this function, so data must not keep pointing to it.
    if (ownList)
        data.Params = nullptr;
    return ok;
}

} // namespace language
