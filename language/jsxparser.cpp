/*
 * Recognises JSX elements by recursive descent over the raw characters. An element is an opening
 * tag, its children and a closing tag; children are text, nested elements and brace expressions,
 * and a brace expression can hold elements again. The static entry points build a parser on the
 * stack, turn a 1-based position into a pointer and start one of the private routines there. A
 * routine that answers false leaves the caller's pointer where it was, so another form can be
 * tried at the same place.
 */
#include "language/jsxparser.h"

#include <algorithm>
#include <cstring>

namespace language {

namespace {

bool jsxLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool jsxDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
bool jsxBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The characters of a string form. Every string form sets BufferEnd, which
// each read checks first, so the text needs no terminating copy (the outline
// parser asks at many places of one large text).
const QChar *terminated(const QString &s)
{
    return s.constData();
}

} // namespace

// Takes at most 100000 blanks per call. False means there was none; attributes relies on that,
// because the first attribute must be set off from the tag name.
bool TJsxParser::skipBlanks(const QChar *&p) const
{
    const QChar *q = p;
    int taken = 0;
    while (!atEnd(q) && jsxBlank(*q) && taken < 100000) {
        ++q;
        ++taken;
    }
    if (!taken)
        return false;
    p = q;
    return true;
}

// The first character must be a letter or one of extra, so "<3" and "< b" open no tag. At most 501
// characters are taken; a longer name still answers true, with p in the middle of it.
bool TJsxParser::name(const QChar *&p, const char *extra) const
{
    auto inExtra = [extra](QChar c) {
        // The range test must precede the narrowing to char: U+0123 would otherwise be cut to 0x23
        // and pass for "#".
        return c.unicode() < 128 && extra && std::strchr(extra, char(c.unicode()));
    };
    const QChar *q = p;
    if (atEnd(q) || !(jsxLetter(*q) || inExtra(*q)))
        return false;
    ++q;
    for (int i = 0; i < 500 && !atEnd(q); ++i, ++q) {
        const QChar c = *q;
        if (!(jsxLetter(c) || jsxDigit(c) || c == u'$' || c == u'-' || c == u'_' || inExtra(c)))
            break;
    }
    p = q;
    return true;
}

// Moves p only once the ">" has been seen. A script tag is refused in any letter case, so its
// content is never read as JSX children.
bool TJsxParser::openingTag(const QChar *&p, bool &selfClosing)
{
    selfClosing = false;
    const QChar *q = p;
    if (atEnd(q) || *q != u'<')
        return false;
    ++q;
    const QChar *nameStart = q;
    if (!name(q, nullptr))
        return false;
    if (QString(nameStart, q - nameStart).compare(QLatin1String("script"), Qt::CaseInsensitive) ==
        0)
        return false;
    attributes(q);
    skipBlanks(q);
    if (!atEnd(q) && *q == u'/') {
        ++q;
        selfClosing = true;
    }
    // A "/" without the ">" behind it is no self-closing tag, so the flag set just above is taken
    // back before failing.
    if (atEnd(q) || *q != u'>') {
        selfClosing = false;
        return false;
    }
    p = q + 1;
    return true;
}

// The name is read but not compared with the opening tag's: element pairs tags by nesting alone.
// The ">" must follow the name directly.
bool TJsxParser::closingTag(const QChar *&p)
{
    const QChar *q = p;
    if (atEnd(q) || *q != u'<')
        return false;
    ++q;
    if (atEnd(q) || *q != u'/')
        return false;
    ++q;
    const QChar *nameStart = q;
    if (!name(q, nullptr))
        return false;
    if (QString(nameStart, q - nameStart).compare(QLatin1String("script"), Qt::CaseInsensitive) ==
        0)
        return false;
    if (atEnd(q) || *q != u'>')
        return false;
    p = q + 1;
    return true;
}

// p advances after each complete attribute, so blanks behind the last one are left for openingTag
// to skip. A brace expression may stand in place of an attribute, as in {...props}.
void TJsxParser::attributes(const QChar *&p)
{
    const QChar *q = p;
    if (!skipBlanks(q))
        return;
    for (;;) {
        const QChar *before = q;
        if (name(q, "#.:@[]")) {
            if (!atEnd(q) && *q == u'=') {
                ++q;
                // The answer is not needed here. In a=5> the pointer stays at the 5, the next
                // round finds no attribute there, and openingTag fails because it wants ">" at
                // that place.
                attributeValue(q);
            }
        } else if (!braceExpression(q, 0, false)) {
            break;
        }
        p = q;
        skipBlanks(q);
        if (q == before)
            break;
    }
}

bool TJsxParser::attributeValue(const QChar *&p)
{
    if (string(p, false))
        return true;
    if (!atEnd(p) && *p == u'<')
        return element(p);
    if (!atEnd(p) && *p == u'{')
        return braceExpression(p, 0, false);
    return false;
}

// Opening tag, children, closing tag; a self-closing tag is complete at once. Its own marker is
// added after the children's, so for <a><b/></a> the list holds b before a.
bool TJsxParser::element(const QChar *&p)
{
    const QChar *start = p;
    const QChar *q = p;
    bool selfClosing = false;
    if (!openingTag(q, selfClosing))
        return false;
    if (!selfClosing) {
        children(q);
        if (!closingTag(q))
            return false;
    }
    // Scanning x=<b/> from its x gives Start 3 and Length 4.
    if (BufferStart)
        JsxTags << TJsxTagMarker{int(start - BufferStart) + 1, int(q - start)};
    p = q;
    return true;
}

// Each round takes a run of text and then one brace expression or element. It stops when a round
// gains nothing, which is the case at a closing tag, since element refuses "</"; p is then just
// where closingTag expects it.
void TJsxParser::children(const QChar *&p)
{
    for (;;) {
        const QChar *before = p;
        while (!atEnd(p) && *p != u'<' && *p != u'{')
            ++p;
        bool took = p != before;
        if (!atEnd(p) && *p == u'{')
            took = braceExpression(p, 0, false) || took;
        else if (!atEnd(p) && *p == u'<')
            took = element(p) || took;
        if (!took || p == before)
            return;
    }
}

bool TJsxParser::string(const QChar *&p, bool backtick) const
{
    if (atEnd(p))
        return false;
    const QChar quote = *p;
    if (!(quote == u'\'' || quote == u'"' || (backtick && quote == u'`')))
        return false;
    return closedBy(p, quote);
}

bool TJsxParser::regex(const QChar *&p) const
{
    if (atEnd(p) || *p != u'/')
        return false;
    return closedBy(p, u'/');
}

// p must stand on the opening character, which is skipped unread. A backslash takes the next
// character with it, so the inner quote of 'it\'s' does not close the string. Line breaks do not
// end the search.
bool TJsxParser::closedBy(const QChar *&p, QChar closer) const
{
    const QChar *q = p + 1;
    while (!atEnd(q) && *q != closer) {
        if (*q == u'\\') {
            ++q;
            if (atEnd(q))
                break;
        }
        ++q;
    }
    if (atEnd(q))
        return false;
    p = q + 1;
    return true;
}

// Scans JavaScript up to the brace that closes it. With inside false p must be at "{", which is
// consumed with depth 0: in {a{b}c} depth goes 0, 1, 0, -1, and -1 ends the loop. Text that runs
// out before the closing brace still answers true.
bool TJsxParser::braceExpression(const QChar *&p, int depth, bool inside)
{
    if (!inside) {
        if (atEnd(p) || *p != u'{')
            return false;
        ++p;
    }
    // Tells a regular expression from a division. An operator character or an inner "{" lets a "/"
    // start one; a name, a digit or ")" before it makes it a division.
    bool regexMayStart = false;
    while (!atEnd(p) && depth >= 0) {
        const QChar c = *p;
        const QChar *before = p;
        if (c == u'{') {
            ++depth;
            regexMayStart = true;
            ++p;
        } else if (c == u'}') {
            --depth;
            regexMayStart = false;
            ++p;
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            if (string(p, true))
                regexMayStart = false;
        } else if (c == u'/' && !atEnd(p + 1) && p[1] == u'/') {
            while (!atEnd(p) && *p != u'\r' && *p != u'\n')
                ++p;
        } else if (c == u'/' && !atEnd(p + 1) && p[1] == u'*') {
            regexMayStart = false;
            p += 2;
            for (;;) {
                while (!atEnd(p) && *p != u'*')
                    ++p;
                if (atEnd(p))
                    break;
                ++p; // the "*"
                if (!atEnd(p) && *p == u'/') {
                    ++p;
                    break;
                }
            }
        } else if (c == u'/') {
            if (regexMayStart && regex(p))
                regexMayStart = false;
        } else if (c == u'<') {
            // When no element starts here the "<" is a comparison, and a regular expression may be
            // its right-hand side.
            regexMayStart = !element(p);
        } else if (QStringLiteral("!%&(*;=>[^|~").contains(c)) {
            regexMayStart = true;
        } else {
            regexMayStart = false;
        }
        // A quote, "/" or "<" that opened nothing has not moved p. Stepping over it as a plain
        // character keeps the loop from standing still.
        if (p == before)
            ++p;
    }
    return true;
}

bool TJsxParser::CheckJsxOpeningTag(const QChar *AP, bool &IsSelfClosing)
{
    TJsxParser parser(nullptr, nullptr);
    const QChar *p = AP;
    return parser.openingTag(p, IsSelfClosing);
}

bool TJsxParser::CheckJsxClosingTag(const QChar *AP)
{
    TJsxParser parser(nullptr, nullptr);
    const QChar *p = AP;
    return parser.closingTag(p);
}

bool TJsxParser::CheckJsxFullTag(const QChar *AP)
{
    TJsxParser parser(nullptr, nullptr);
    const QChar *p = AP;
    return parser.element(p);
}

bool TJsxParser::CheckJsxFullTagString(const QString &s, int &APos)
{
    return CheckJsxFullTagString(s, APos, int(s.size()));
}

bool TJsxParser::CheckJsxFullTagString(const QString &s, int &APos, int MaxLength)
{
    if (APos < 1 || APos > s.size())
        return false;
    const QChar *base = terminated(s);
    // The reading window ends MaxLength characters after APos or at the end of the text, whichever
    // comes first; an element reaching beyond it is not recognised. The sum is done in qsizetype
    // so a large MaxLength cannot overflow int.
    TJsxParser parser(nullptr,
                      base + std::min<qsizetype>(s.size(), qsizetype(APos) - 1 + MaxLength));
    const QChar *p = base + APos - 1;
    if (!parser.element(p))
        return false;
    // Back to a 1-based position: <b/> at position 1 leaves p four characters on, so APos becomes
    // 5.
    APos = int(p - base) + 1;
    return true;
}

bool TJsxParser::CheckJsxFullTagString(const QString &s, int &APos, int MaxLength, qint64 &Budget)
{
    if (APos < 1 || APos > s.size() || Budget <= 0)
        return false;
    const QChar *base = terminated(s);
    TJsxParser parser(nullptr,
                      base + std::min<qsizetype>(s.size(), qsizetype(APos) - 1 + MaxLength));
    // atEnd counts down the caller's own variable, so reads stay spent when recognition fails.
    // Once it is below zero each further atEnd answers true, and the whole recursion unwinds.
    parser.Budget = &Budget;
    const QChar *p = base + APos - 1;
    if (!parser.element(p) || Budget < 0)
        return false;
    APos = int(p - base) + 1;
    return true;
}

bool TJsxParser::CheckJsxOpeningTagString(const QString &s, int &APos, bool &IsSelfClosing)
{
    IsSelfClosing = false;
    if (APos < 1 || APos > s.size())
        return false;
    const QChar *base = terminated(s);
    TJsxParser parser(nullptr, base + s.size());
    const QChar *p = base + APos - 1;
    if (!parser.openingTag(p, IsSelfClosing))
        return false;
    APos = int(p - base) + 1;
    return true;
}

bool TJsxParser::ListJsxTags(const QString &s, int &APos, TJsxTagMarkers &Markers)
{
    Markers.clear();
    if (APos < 1 || APos > s.size())
        return true;
    const QChar *base = terminated(s);
    const QChar *start = base + APos - 1;
    TJsxParser parser(start, base + s.size());
    const QChar *p = start;
    // Starts as if 10000 braces were already open, so surplus "}" in the text do not end the scan
    // early. Marker positions count from the old APos: Start 1 is the character there.
    parser.braceExpression(p, 10000, true);
    Markers = parser.JsxTags;
    APos += int(p - start);
    return true;
}

} // namespace language
