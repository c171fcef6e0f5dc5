/*
 * Works out what completion applies at the caret, in an HTML tag or in the text of a style
 * attribute. One routine finds the tag around the caret and scans forward from its name, attribute
 * by attribute, until it reaches the caret; the case found there becomes a kind, an acType and
 * word bounds. The style routine instead looks back from the caret for the separator that decides
 * between property and value. Both add the acType passed in to their result, so callers must set
 * it before each call. Positions are 1-based, except the offset GetTokenStyleAt takes.
 */
#include "language/langutil_htmlcontext.h"

#include "language/langeditor.h"
#include "language/langutil.h"
#include "language/langutil_htmlitems.h"

namespace language {

namespace {

constexpr TCharSet csHtmlName = TCharSet("-:") + csAlnum;
// The extra characters let template attributes such as "@click" or "[value]" scan as one name.
constexpr TCharSet csAttrName = csHtmlName + TCharSet("#.@[]");
constexpr TCharSet csValue = TCharSet("#()./:\\") + csAlnum;
constexpr TCharSet csClass = csHtmlName + TCharSet("_");
// Wider than csStyleName, so values like "#fff", "50%" or "rgb(0" count as one word, while
// property names are read with the narrower set.
constexpr TCharSet csStyleWord = TCharSet("#%()-.\\_") + csAlnum;
constexpr TCharSet csStyleName = TCharSet("-\\_") + csAlnum;

// The index is 1-based, which is why mid() calls on the same positions subtract one. Callers also
// pass 0 and positions past the end, so those must stay acceptable.
inline QChar contextAt(const QString &s, int i)
{
    return SafeCharAt(s, i);
}

bool isBlankText(const QString &s)
{
    return s.trimmed().isEmpty();
}

} // namespace

// Offset is 0-based and clamped to the last character; a negative offset or an empty text gives
// "tnone". Unless exact is set, the search walks back over unstyled and whitespace characters to
// the nearest real style, possibly as far as offset 0.
QString GetTokenStyleAt(const LangEditor *editor, int offset, bool exact)
{
    if (!editor)
        return QString();
    const QString text = editor->text();
    int o = std::min(offset, int(text.size()) - 1);
    if (o < 0)
        return QStringLiteral("tnone");
    QString style = editor->tokenStyleAt(o);
    if (exact)
        return style.isEmpty() ? QStringLiteral("tnone") : style;
    while (o > 0 && (style.isEmpty() || style == QLatin1String("tnone") ||
                     style == QLatin1String("twhitespace"))) {
        --o;
        style = editor->tokenStyleAt(o);
    }
    return style.isEmpty() ? QStringLiteral("tnone") : style;
}

// Returns false when no completion applies; the outputs are cleared by then and the caller's
// acType is not restored. On true, wordStart and wordLength delimit the text in question, with a
// length of 0 for a bare position.
bool GetHtmlCompletionContext(const LangEditor *editor, bool forced, QString &tagName,
                              QString &attrName, QString &word, int &kind, int &wordStart,
                              int &wordLength, int &lineOffset, int &acType)
{
    const int base = acType;
    tagName.clear();
    attrName.clear();
    word.clear();
    acType = lineOffset = wordLength = wordStart = kind = 0;
    if (!editor)
        return false;
    const QString text = editor->text();
    if (isBlankText(text))
        return false;
    // p is the 1-based position of the character after the caret, so p - 1 is the one before it.
    // As 0-based offsets for the style lookup, the same two characters are p - 1 and p - 2.
    const int p = editor->selStart() + 1;
    const int selLength = editor->selLength();
    if (GetTokenStyleAt(editor, p - 1, true) == QLatin1String("tcomment") ||
        GetTokenStyleAt(editor, p - 2, true) == QLatin1String("tcomment"))
        return false;

    // The first nonzero start and the first nonzero length win, each on its own. Bounds taken from
    // a selection therefore survive every later call.
    auto setBounds = [&](int start, int length) {
        if (wordStart == 0 && start != 0)
            wordStart = start;
        if (wordLength == 0 && length != 0)
            wordLength = length;
    };
    bool boundsFromSelection = false;

    // The word: the run of value characters around the caret.
    {
        int s = csValue.has(contextAt(text, p - 1)) ? p - 1 : p;
        while (s > 1 && csValue.has(contextAt(text, s - 1)))
            --s;
        int e = std::max(s, p);
        while (e <= text.size() && csValue.has(contextAt(text, e)))
            ++e;
        if (csValue.has(contextAt(text, s)))
            word = text.mid(s - 1, e - s);
    }
    if (selLength > 0) {
        setBounds(p, selLength);
        boundsFromSelection = true;
    }

    // A ">" inside a quoted value does not end the tag: templates write
    // `v-if="n > 0"` and `@click="() => open()"` in their tags. The search
    // holds for a caret inside a quoted value too, after quoted attributes.
    int t;
    if (contextAt(text, p) == u'>')
        t = contextAt(text, p - 1) == u'<' ? p - 1 : FindTagStartSkipQuotes(text, p - 1);
    else if (contextAt(text, p) == u'<')
        // A "<" right after the caret opens the next tag; the tag being typed
        // (if any) starts before it.
        t = FindTagStartSkipQuotes(text, p - 1);
    else
        t = FindTagStartSkipQuotes(text, p);
    if (t == 0 || t >= p)
        return false;

    int code = 0;
    int i = t + 1;
    const bool closing = contextAt(text, i) == u'/';
    // The slash belongs to csValue, so the word scan may have picked up "/div"; it is dropped to
    // leave the bare name. For "</div>" the character after the name is ">", which gives code 10
    // rather than 9.
    if (closing) {
        ++i;
        setBounds(t + 2, 0);
        if (word.startsWith(u'/'))
            word.remove(0, 1);
    }
    tagName = ScanCharsInSet(text, csHtmlName, i);
    if (closing) {
        setBounds(0, tagName.size());
        // i stands just past the name, so p <= i means the caret is in or at the end of it. In
        // "<di|" t is 1, and i and p are 4, giving start 2 and length 2.
        code = contextAt(text, i) == u'>' ? 10 : 9;
    } else if (p <= i && contextAt(text, i) != u'/') {
        code = 1;
        setBounds(t + 1, i - t - 1);
        int k = i;
        ScanCharsInSet(text, csBlanks, k);
        if (contextAt(text, k) == u'<')
            code = 7;
    } else if (!csBlanks.has(contextAt(text, i))) {
        return false;
    } else {
        // Each pass takes blanks, one attribute name and its value if it has one. The caret is
        // tested after every step, so the first piece that reaches it decides the code.
        for (;;) {
            ScanCharsInSet(text, csBlanks, i);
            // The caret is in the blanks before the next attribute or right at its start. Blank
            // text between "<" and the caret means no tag name yet, which counts as a tag position
            // only when forced.
            if (p <= i) {
                const QString before = text.mid(t, p - t - 1); // T+1 .. P-1
                if (forced && isBlankText(before)) {
                    code = contextAt(text, i) == u'<' ? 7 : 1;
                    setBounds(t + 1, p - t - 1);
                } else if (!isBlankText(before)) {
                    code = 2;
                    setBounds(p, 0);
                } else {
                    return false;
                }
                break;
            }
            if (!csAttrName.has(contextAt(text, i)))
                return false;
            attrName = ScanCharsInSet(text, csAttrName, i);
            if (p <= i) {
                code = 3;
                setBounds(i - attrName.size(), attrName.size());
                break;
            }
            {
                // No "=" after the name (blanks allowed around it): the
                // attribute has no value ("<input checked |"), and what
                // follows is the next attribute.
                int k = i;
                ScanCharsInSet(text, csBlanks, k);
                if (contextAt(text, k) != u'=')
                    continue;
                i = k + 1;
            }
            ScanCharsInSet(text, csBlanks, i);
            // The caret lies before the value but past the name, on either side of the "="; case 4
            // below tells the two sides apart.
            if (p < i) {
                code = 4;
                setBounds(p, 0);
                break;
            }
            const QChar c = contextAt(text, i);
            if (c == u'"' || c == u'\'') {
                const int q = i;
                // A server block inside the value is stepped over whole: its
                // quotes and "?>" are PHP's (`href="<?php echo "x" ?>"`).
                const auto skipServerBlock = [&text](int &k) {
                    const QChar next = contextAt(text, k + 1);
                    if (contextAt(text, k) != u'<' || (next != u'?' && next != u'%'))
                        return false;
                    SkipServerBlock(text, k, next);
                    return true;
                };
                int e = q + 1;
                while (e <= text.size() && contextAt(text, e) != c && contextAt(text, e) != u'\r' &&
                       contextAt(text, e) != u'\n')
                    if (!skipServerBlock(e))
                        ++e;
                if (contextAt(text, e) != c) {
                    // A value may go on over lines (a srcset, a long class
                    // list) up to its quote, unless markup comes first: then
                    // the quote is not typed yet and the value ends with its
                    // line.
                    int f = e;
                    while (f <= text.size() && contextAt(text, f) != c) {
                        if (contextAt(text, f) != u'<')
                            ++f;
                        else if (!skipServerBlock(f))
                            break;
                    }
                    if (contextAt(text, f) == c)
                        e = f;
                }
                const bool closed = contextAt(text, e) == c;
                const int end = closed ? e + 1 : e; // just after the value
                i = end;
                // The caret is past this value; at the end of a value not
                // closed yet it is still typing it.
                if (closed ? p >= end : p > end)
                    continue;

                // A class list is completed one class at a time. In <p class="ab cd"> with the
                // caret after "c", p is 15; s goes back to the blank at 13 and f stops at the
                // quote at 16, so the word is "cd" with start 14 and length 2.
                if (attrName.compare(QLatin1String("class"), Qt::CaseInsensitive) == 0) {
                    code = 8;
                    int s = p - 1;
                    while (s > q && csClass.has(contextAt(text, s)))
                        --s;
                    int f = p;
                    while (f < e && csClass.has(contextAt(text, f)))
                        ++f;
                    word = text.mid(s, f - s - 1).trimmed();
                    setBounds(s + 1, f - s - 1);
                } else {
                    // Other values are taken whole: the word leaves out the quotes but the bounds
                    // include them. For <a href="x.css"> the word is "x.css", with start 9 and
                    // length 7. A selection covering anything but exactly that range switches to
                    // code 8.
                    code = 5;
                    word = text.mid(q, e - q - 1).trimmed();
                    if (boundsFromSelection && !(wordStart == q && wordLength == end - q))
                        code = 8;
                    setBounds(q, end - q);
                }
                break;
            }
            if (csValue.has(c) || c == u'>') {
                const int s = i;
                ScanCharsInSet(text, csValue, i);
                // The caret touching the end of the value is still in it
                // (`type=te| name=...`).
                if (p < i || (p == i && (contextAt(text, i) == u'>' || i > s))) {
                    code = 6;
                    setBounds(s, 0);
                    break;
                }
                continue;
            }
            return false;
        }
    }

    // Turns the scan's code into the kind and acType the caller sees; several codes share a kind
    // and differ only in acType.
    switch (code) {
    case 1:
        acType = 0;
        kind = 1;
        break;
    case 2:
    case 3: {
        kind = 2;
        int e = wordStart + wordLength;
        // With the caret just before an existing name, the scan runs over that name. In <a
        // |href="x"> e moves from 4 to 8 and finds "=", so wordLength becomes 4 and acType 0.
        if (code == 2)
            ScanCharsInSet(text, csAttrName, e);
        const QChar c = contextAt(text, e);
        if (c == u'=' || c == u'"' || c == u'\'') {
            if (wordLength == 0)
                wordLength = e - wordStart;
            acType = c == u'=' ? 0 : 3;
        } else {
            acType = 1;
        }
        break;
    }
    case 4: {
        kind = 3;
        int e = wordStart + wordLength - 1;
        // Going back over blanks finds "=" when the caret follows it, and the end of the attribute
        // name when the caret stands before it.
        while (e >= 1 && csBlanks.has(contextAt(text, e)))
            --e;
        acType = contextAt(text, e) == u'=' ? 2 : 1;
        break;
    }
    case 5:
    case 6:
        acType = 2;
        kind = 3;
        break;
    case 7:
        acType = 4;
        kind = 1;
        break;
    case 8:
        acType = 0;
        kind = 3;
        break;
    case 9:
        acType = 4;
        kind = 4;
        break;
    case 10:
        acType = 4;
        kind = 5;
        break;
    default:
        return false;
    }
    acType += base;
    return true;
}

namespace {

// The last ":" or ";" at or before p (1-based) that stands outside
// parentheses and quotes, or 0: the ":" of "url(http://x/a.png)" or of
// "content: 'a:b'" separates no property from its value.
int lastSeparatorAtOrBefore(const QString &text, int p)
{
    int found = 0;
    int depth = 0;
    QChar quote;
    // The scan starts at the beginning because whether p lies inside quotes or parentheses depends
    // on everything before it. A quote left open hides all later separators.
    for (int i = 1; i <= p && i <= text.size(); ++i) {
        const QChar c = text.at(i - 1);
        if (!quote.isNull()) {
            // An escaped character is skipped, so a \' inside a quoted string does not close it.
            if (c == u'\\')
                ++i;
            else if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'(') {
            // An unmatched ")" is ignored; a negative depth would keep later separators from being
            // recognised.
            ++depth;
        } else if (c == u')' && depth > 0) {
            --depth;
        } else if (depth == 0 && (c == u':' || c == u';')) {
            found = i;
        }
    }
    return found;
}

} // namespace

// Decides whether pos is in a property name (kind 1) or a value (kind 2). In "color: re|" pos is
// 10, the word "re" starts at 8, and the ":" at 6 makes it a value of "color".
bool GetStyleAttrCompletionContext(const QString &styleText, int pos, QString &propertyName,
                                   QString &word, int &kind, int &wordStart, int &wordLength,
                                   int &acType)
{
    const int base = acType;
    acType = 2;
    kind = 0;
    propertyName.clear();
    // wordLength is also read on entry: the call fails when pos equals the value passed in.
    if (pos == 0 || pos == wordLength)
        return false;
    wordStart = pos;
    wordLength = 0;
    word.clear();
    bool colonAfterWord = false;
    bool haveWord = false;
    int p = pos;
    if (csStyleWord.has(contextAt(styleText, pos)) ||
        csStyleWord.has(contextAt(styleText, pos - 1))) {
        int s = csStyleWord.has(contextAt(styleText, pos - 1)) ? pos - 1 : pos;
        while (s > 1 && csStyleWord.has(contextAt(styleText, s - 1)))
            --s;
        int e = s;
        while (e <= styleText.size() && csStyleWord.has(contextAt(styleText, e)))
            ++e;
        wordStart = s;
        word = styleText.mid(s - 1, e - s);
        wordLength = word.size();
        colonAfterWord = contextAt(styleText, e) == u':';
        haveWord = true;
        // The separator search begins before the word, since the word itself may hold parentheses
        // that would disturb nothing after it.
        p = s - 1;
    } else if ((contextAt(styleText, pos) == u':' || contextAt(styleText, pos) == u';') &&
               pos > 1) {
        // A separator right after the caret must not count as the one before it. In "color:|;"
        // stepping back from the ";" finds the ":", so the caret is in the value.
        p = pos - 1;
    }
    p = lastSeparatorAtOrBefore(styleText, p);
    if (p < 1 || contextAt(styleText, p) == u';') {
        kind = 1;
        acType = 3;
        if (haveWord) {
            // A ":" before the next ";" shows that the property already has its colon, which gives
            // acType 2 instead of 3.
            int e = wordStart + wordLength;
            while (e <= styleText.size() && contextAt(styleText, e) != u':' &&
                   contextAt(styleText, e) != u';')
                ++e;
            if (contextAt(styleText, e) == u':')
                acType = 2;
        }
    } else {
        kind = 2;
        // A word in value position that is itself followed by ":" keeps its text in word, but its
        // length is reset to 0.
        if (colonAfterWord) {
            wordLength = 0;
            acType = 1;
        }
        // Reads back from the ":" over blanks, so "color : red" also yields "color".
        int q = p - 1;
        ScanCharsInSetBack(styleText, csBlanks, q);
        propertyName = ScanCharsInSetBack(styleText, csStyleName, q);
    }
    acType += base;
    return true;
}

} // namespace language
