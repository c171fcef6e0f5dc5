/*
 * Scans HTML text forward and collects what an outline shows: links, images, style sheets,
 * scripts, ids, classes, forms, controls and, on request, tags. Positions count from 1, and each
 * scanner takes pos by reference and moves it past what it read, or beyond the text's end when
 * that is unclosed. ParseHtmlItems drives the pass: it hops between a few stop characters that
 * depend on the tag being read, and hands quotes, comments, server blocks and scripts to the
 * scanners so that their contents are not taken for markup. Quoted text and server blocks can hold
 * each other, so their scanners call one another.
 */
#include "language/langutil_htmlitems.h"

#include "language/langutil.h"

#include <cstring>

namespace language {

namespace {

constexpr TCharSet csHtmlBlanks("\t\n\r ");

// Takes a 1-based position. The scanners look one character ahead or behind without a bounds
// check, and count on a null character outside the text, which matches no quote, bracket or
// letter.
inline QChar itemsAt(const QString &s, int i)
{
    return SafeCharAt(s, i);
}

// Blanks, or #0 (before the start of the text).
inline bool isSeparator(QChar c)
{
    return c.unicode() == 0 || csHtmlBlanks.has(c);
}

// Compares case-sensitively, so callers that want any case pass the lowered text. The 1-based pos
// becomes a 0-based index here, and a position before the text never matches.
bool startsAt(const QString &s, int pos, const char *what)
{
    const QLatin1String w(what);
    return pos >= 1 && QStringView(s).mid(pos - 1).startsWith(w);
}

} // namespace

void SkipCommentAt(const QString &text, int &pos, int kind)
{
    const int n = text.size();
    if (kind == 1) {
        ScanToCharInSet(text, TCharSet("\r\n"), pos);
        // Takes the whole run of line breaks, so CRLF and empty lines after the comment are passed
        // as well.
        ScanCharsInSet(text, TCharSet("\r\n"), pos);
    } else if (kind == 2) {
        pos += 2;
        const int e = text.indexOf(QLatin1String("*/"), pos - 1);
        pos = e < 0 ? n + 1 : e + 3;
    } else if (kind == 3) {
        pos += 4;
        // Server blocks inside the comment are stepped over whole, so a "-->" printed by their
        // code does not end it. Unclosed, the comment runs to the end of the text.
        while (pos <= n) {
            if (startsAt(text, pos, "<?")) {
                SkipServerBlock(text, pos, u'?');
                continue;
            }
            if (startsAt(text, pos, "<%")) {
                SkipServerBlock(text, pos, u'%');
                continue;
            }
            if (startsAt(text, pos, "-->")) {
                pos += 3;
                return;
            }
            ++pos;
        }
    } else {
        ++pos;
    }
}

// Expects pos on the opening quote and leaves it after the closing one. False comes back only when
// stopAtLineEnd is set and a line break is met, with pos left on that break; reaching the end of
// the text also gives true. Backslashes mean nothing here, as in HTML; SkipEscapedString adds
// them.
bool SkipQuotedText(const QString &text, int &pos, QChar quote, bool stopAtLineEnd)
{
    const int n = text.size();
    ++pos;
    while (pos <= n) {
        const QChar c = itemsAt(text, pos);
        if (c == quote) {
            ++pos;
            return true;
        }
        // Quotes inside a server block belong to its code, as in value="<?= f("x") ?>", so the
        // block is passed before the search for the closing quote goes on.
        if (c == u'<' && (itemsAt(text, pos + 1) == u'?' || itemsAt(text, pos + 1) == u'%')) {
            SkipServerBlock(text, pos, itemsAt(text, pos + 1));
            continue;
        }
        if (stopAtLineEnd && (c == u'\n' || c == u'\r'))
            return false;
        ++pos;
    }
    return true;
}

// Lets SkipQuotedText find a quote, then checks whether it was escaped. In `"it\"s"` the first try
// stops at the quote in position 5, which has one backslash before it; the scan restarts from
// there as if that quote opened the string, and ends after position 7.
void SkipEscapedString(const QString &text, int &pos, QChar quote)
{
    const int n = text.size();
    for (;;) {
        SkipQuotedText(text, pos, quote, false);
        const int q = pos - 1; // the closing quote, or the last character
        if (q > n || itemsAt(text, q) != quote)
            return;
        // An odd run of backslashes escapes the quote, while an even run is made of escaped
        // backslashes: `"a\\"` is closed.
        int slashes = 0;
        while (itemsAt(text, q - 1 - slashes) == u'\\')
            ++slashes;
        if (slashes % 2 == 0)
            return;
        // The quote was escaped: skip on from it. An escaped quote that ends
        // the text (`"it\"`) leaves the string open to the end; stepping
        // back onto it would find it again, for ever.
        if (q == n)
            return;
        pos = q;
    }
}

void SkipServerBlock(const QString &text, int &pos, QChar endChar)
{
    const bool php = endChar == u'?';
    static constexpr TCharSet stops("\"'/<>");
    static constexpr TCharSet phpStops("\"'/<>#");
    const int n = text.size();
    pos += 2;
    while (pos <= n) {
        // The closing mark is recognised at its ">", by looking back one character, so "?" and "%"
        // need not be stops. "<" is one for the sake of "<<<".
        ScanToCharInSet(text, php ? phpStops : stops, pos);
        if (pos > n)
            return;
        const QChar c = itemsAt(text, pos);
        if (c == u'/' && itemsAt(text, pos + 1) == u'*') {
            const int e = text.indexOf(QLatin1String("*/"), pos + 1);
            pos = e < 0 ? n + 1 : e + 3;
        } else if ((c == u'/' && itemsAt(text, pos + 1) == u'/') ||
                   (c == u'#' && itemsAt(text, pos + 1) != u'[')) {
            // A line comment ("#" too in PHP, but not an attribute "#[")
            // ends at the line's end, and in PHP also at "?>", which closes
            // the block even there: `<?php // note ?><p class="x">`.
            // Files read from disk may end their lines with LF alone.
            int e = pos + 1;
            ScanToCharInSet(text, TCharSet("\r\n"), e);
            // Looked for within the line only: a file of many comments
            // and no "?>" is read once.
            const qsizetype close =
                php ? QStringView(text).mid(pos, e - pos - 1).indexOf(QLatin1String("?>")) : -1;
            if (close >= 0) {
                // The search began on the character after pos, and its result counts from there.
                // In "<?//a?>b" pos is 3 and close is 2, so pos becomes 8, on the "b" after the
                // block.
                pos = pos + int(close) + 3;
                return;
            }
            ScanCharsInSet(text, TCharSet("\r\n"), e);
            pos = e;
        } else if (c == u'"' || c == u'\'') {
            SkipEscapedString(text, pos, c);
        } else if (c == u'>' && itemsAt(text, pos - 1) == endChar) {
            ++pos;
            return;
        } else if (startsAt(text, pos, "<<<")) {
            // A heredoc or nowdoc: the label may be quoted, and a line break must follow it
            // directly. Otherwise "<<<" is passed as ordinary code.
            int q = pos + 3;
            if (itemsAt(text, q) == u'"' || itemsAt(text, q) == u'\'')
                ++q;
            const int idStart = q;
            while (itemsAt(text, q).isLetterOrNumber() || itemsAt(text, q) == u'_')
                ++q;
            const QString id = text.mid(idStart - 1, q - idStart);
            if (itemsAt(text, q) == u'"' || itemsAt(text, q) == u'\'')
                ++q;
            if (!id.isEmpty() && (itemsAt(text, q) == u'\r' || itemsAt(text, q) == u'\n')) {
                // The closing label begins a line, after blanks since PHP
                // 7.3, and need not end the statement (`EOT,` in an array,
                // `EOT)` in a call); a longer word that begins with it is
                // text.
                int f = q;
                // f is a 0-based index, so the same number is the 1-based position of the
                // character before the label. In "<<<A", "x", "A;" on three lines the label is
                // found at index 7, position 7 is the line break before it, and the scan resumes
                // at 8, on the label itself. Without a closing label the rest of the text belongs
                // to the block.
                for (;;) {
                    f = text.indexOf(id, f);
                    if (f < 0) {
                        pos = n + 1;
                        return;
                    }
                    int b = f; // 1-based: the character before the label
                    while (b >= 1 && (text.at(b - 1) == u' ' || text.at(b - 1) == u'\t'))
                        --b;
                    const QChar after = itemsAt(text, f + int(id.size()) + 1);
                    if (b >= 1 && (text.at(b - 1) == u'\n' || text.at(b - 1) == u'\r') &&
                        !after.isLetterOrNumber() && after != u'_')
                        break;
                    ++f;
                }
                pos = f + 1;
            } else {
                pos += 4;
            }
        } else {
            ++pos;
        }
    }
}

// Expects pos after the "=". A quoted value runs to its closing quote; an unquoted one ends at a
// blank, a line break or ">". The value is trimmed but valueStart is not moved with it, so for `"
// a"` valueStart is the blank after the quote.
void ReadAttributeValue(const QString &text, int &pos, int &valueStart, QString &value)
{
    static constexpr TCharSet stops("\t\n\r \"'<>");
    ScanCharsInSet(text, TCharSet("\t "), pos);
    const bool quoted = itemsAt(text, pos) == u'"' || itemsAt(text, pos) == u'\'';
    valueStart = quoted ? pos + 1 : pos;
    int end = pos;
    if (quoted) {
        SkipQuotedText(text, pos, itemsAt(text, pos), false);
        end = pos - 1; // the closing quote
    } else {
        // Not every stop ends an unquoted value: a server block or a quoted stretch is part of it
        // and is passed whole, and a lone "<" counts as a plain character.
        for (;;) {
            ScanToCharInSet(text, stops, pos);
            const QChar c = itemsAt(text, pos);
            if (c == u'<' && (itemsAt(text, pos + 1) == u'?' || itemsAt(text, pos + 1) == u'%')) {
                SkipServerBlock(text, pos, itemsAt(text, pos + 1));
                continue;
            }
            if (c == u'<') {
                ++pos;
                continue;
            }
            if (c == u'"' || c == u'\'') {
                SkipQuotedText(text, pos, c, false);
                continue;
            }
            break;
        }
        end = pos;
    }
    // For `="ab"` the quote is at 2, valueStart is 3 and end is 5, which gives the two characters
    // at index 2. In the unquoted case end is already one past the value, so the same subtraction
    // holds.
    value = text.mid(valueStart - 1, end - valueStart).trimmed();
}

// Leaves pos after the ">" that ends the tag, passing any ">" inside quotes or server blocks, as
// in <a title="x>y">. A tag that never closes takes the rest of the text.
void SkipToTagEnd(const QString &text, int &pos)
{
    static constexpr TCharSet stops("\"'<>");
    // A position already on ">" is not stepped over, or the scan would run on to the end of the
    // next tag.
    if (itemsAt(text, pos) != u'>')
        ++pos;
    const int n = text.size();
    while (pos <= n) {
        ScanToCharInSet(text, stops, pos);
        const QChar c = itemsAt(text, pos);
        if (c == u'>') {
            ++pos;
            return;
        }
        if (c == u'"' || c == u'\'') {
            SkipQuotedText(text, pos, c, false);
        } else if (c == u'<' &&
                   (itemsAt(text, pos + 1) == u'?' || itemsAt(text, pos + 1) == u'%')) {
            SkipServerBlock(text, pos, itemsAt(text, pos + 1));
        } else {
            ++pos;
        }
    }
}

// Expects pos on "(". The first ")" outside quotes and server blocks ends the list, so nested
// parentheses are not balanced. closed tells whether it was found; if not, list holds everything
// up to the end. With split, the pieces are trimmed and joined again with ", ".
void ReadParenthesizedList(const QString &text, int &pos, bool split, bool &closed, QString &list)
{
    closed = false;
    const int start = ++pos;
    const int n = text.size();
    while (pos <= n) {
        const QChar c = itemsAt(text, pos);
        if (c == u')') {
            closed = true;
            break;
        }
        if (c == u'"' || c == u'\'') {
            SkipQuotedText(text, pos, c, false);
            continue;
        }
        if (c == u'<' && (itemsAt(text, pos + 1) == u'?' || itemsAt(text, pos + 1) == u'%')) {
            SkipServerBlock(text, pos, itemsAt(text, pos + 1));
            continue;
        }
        ++pos;
    }
    const QString inner = text.mid(start - 1, pos - start);
    if (closed)
        ++pos;
    if (!split) {
        list = inner.trimmed();
        return;
    }
    // Cut at commas outside quotes.
    QStringList pieces;
    int from = 0;
    for (int i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        if (c == u'"' || c == u'\'') {
            int q = i + 1;
            SkipQuotedText(inner, q, c, false);
            // q is the 1-based position after the closing quote, so q - 2 is the 0-based index of
            // that quote, and the loop's own step moves past it. For `"a,b",c` q becomes 6 and i
            // becomes 4; the next character is the comma at index 5, and the one inside the quotes
            // is never seen.
            i = q - 2;
        } else if (c == u',') {
            pieces << inner.mid(from, i - from).trimmed();
            from = i + 1;
        }
    }
    // The last piece has no comma after it. An empty list therefore still yields one empty piece,
    // which joins to an empty string.
    pieces << inner.mid(from).trimmed();
    list = pieces.join(QStringLiteral(", "));
}

// The parenthesis stays with the arguments: "f(a)" gives "f" and "(a)". Without one, or with "("
// as the last character, the whole call is the name and the arguments are empty.
void SplitAtParenthesis(const QString &call, QString &arguments, QString &name)
{
    const int p = call.indexOf(u'(');
    if (p < 0 || p == call.size() - 1) {
        name = call;
        arguments.clear();
        return;
    }
    name = call.left(p);
    arguments = call.mid(p);
}

namespace {

// Where the scan stands. This chooses the stop characters, and with them the attributes that can
// be noticed at all.
enum class Phase { Outside, OtherTag, KnownTag, FormTag };
// The tag being read, for those whose attributes name a file or a link. Other tags stay None and
// can still give ids, classes and controls.
enum class Kind { None, Script, Img, Table, A, Body, Link, Td, Area, Form };

// Adds either the form itself or one of its controls. A form without a name is called by its
// number, so the second one in the text is "Form2", and its controls carry the same name in Form.
// A control without a name adds nothing.
void addFormItem(THtmlItems &items, const QString &type, const QString &name, int tagPos,
                 int formNo, const QString &formName, bool isForm)
{
    const QString form = formName.isEmpty() ? QStringLiteral("Form%1").arg(formNo) : formName;
    if (isForm) {
        items << THtmlItem{form, tagPos, QString(), hltForm};
        return;
    }
    if (name.isEmpty())
        return;
    // The fallback for a missing type and for those not listed below, such as "text". For select
    // and textarea the caller passes the tag's name as the type.
    THtmlItemType t = hltFormInput;
    if (type == QLatin1String("select"))
        t = hltFormSelect;
    else if (type == QLatin1String("textarea"))
        t = hltFormText;
    else if (type == QLatin1String("radio"))
        t = hltFormRadio;
    else if (type == QLatin1String("checkbox"))
        t = hltFormCheck;
    else if (type == QLatin1String("hidden"))
        t = hltFormHidden;
    else if (type == QLatin1String("button") || type == QLatin1String("submit") ||
             type == QLatin1String("reset"))
        t = hltFormButton;
    else if (type == QLatin1String("image"))
        t = hltFormImage;
    items << THtmlItem{name, tagPos, form, t};
}

// Steps through script code from pos and stops on the "<" of "</script>", or past the end.
// Strings, comments and regular expressions are read whole, because a stray quote in one of them
// would otherwise open a string that swallows the closing tag. Both texts are read at the same
// positions; the lowered one serves for matching.
void skipScript(const QString &text, const QString &lower, int &pos)
{
    // Template literals too: an apostrophe in `it's` opens no string.
    static constexpr TCharSet stops("\"'/<`");
    const int n = text.size();
    while (pos <= n) {
        ScanToCharInSet(text, stops, pos);
        if (pos > n)
            return;
        const QChar c = itemsAt(text, pos);
        if (c == u'<') {
            if (itemsAt(text, pos + 1) == u'?' || itemsAt(text, pos + 1) == u'%') {
                SkipServerBlock(text, pos, itemsAt(text, pos + 1));
                continue;
            }
            if (startsAt(lower, pos, "</script>")) {
                return; // the tag scan reads the closing tag
            }
            ++pos;
        } else if (c == u'/') {
            const QChar next = itemsAt(text, pos + 1);
            if (next == u'/') {
                SkipCommentAt(text, pos, 1);
            } else if (next == u'*') {
                SkipCommentAt(text, pos, 2);
            } else if (next == u'=') {
                ++pos;
            } else {
                // A slash can divide or open a regular expression, and the last character before
                // it that is no blank decides. After ")", "+", "-", a digit or a letter, as in "a
                // / 2", it divides; after "=" or "(", for example, it opens an expression, whose
                // quotes must not open strings.
                int b = pos - 1;
                while (b >= 1 && (itemsAt(text, b) == u'\t' || itemsAt(text, b) == u' '))
                    --b;
                const QChar prev = itemsAt(lower, b);
                if (prev == u')' || prev == u'+' || prev == u'-' ||
                    (prev >= u'0' && prev <= u'9') || (prev >= u'a' && prev <= u'z')) {
                    ++pos; // a division
                } else {
                    ++pos; // a regular expression literal
                    while (pos <= n) {
                        const QChar r = itemsAt(text, pos);
                        if (r == u'\r' || r == u'\n')
                            break;
                        if (r == u'/') {
                            // A slash after an odd number of backslashes is part of the
                            // expression: in `/\//` the third character is escaped and the fourth
                            // one ends it.
                            int slashes = 0;
                            while (itemsAt(text, pos - 1 - slashes) == u'\\')
                                ++slashes;
                            if (slashes % 2 == 0)
                                break;
                        }
                        ++pos;
                    }
                    if (itemsAt(text, pos) == u'/' && itemsAt(text, pos + 1) == u'/') {
                        SkipCommentAt(text, pos, 1);
                        continue;
                    }
                    ++pos;
                }
            }
        } else {
            SkipEscapedString(text, pos, c);
        }
    }
}

} // namespace

// Fills items anew in one pass. The items are not strictly sorted by Start: a control is added
// only at the end of its tag, so <input class="c" name="n"> inside a form gives the class at 15
// first and then the control at 2.
void ParseHtmlItems(const QString &text, bool withTags, THtmlItems &items)
{
    items.clear();
    if (text.isEmpty())
        return;
    const QString lower = text.toLower();
    const int n = text.size();
    int pos = 1;
    QString tagName;
    Phase phase = Phase::Outside;
    Kind kind = Kind::None;
    // inTag lets quotes be skipped as attribute values. inForm lasts from "<form" to "</form" and
    // turns on the reading of control names and types. inScript sends the content to skipScript,
    // and inStyle keeps src, href and background from being read.
    bool inTag = false, inForm = false, inScript = false, inStyle = false, inNoscript = false;
    // A link is an item only as a style sheet, and its rel and href may come in either order.
    // Whichever is read first sets this flag; an href that came first also waits in pendingHref
    // until rel confirms it.
    bool stylesheetPending = false;
    int formCount = 0;
    QString formName, controlName, controlType;
    int tagPos = 0;
    THtmlItem pendingHref;
    bool havePendingHref = false;

    static constexpr TCharSet stopsOutside("<");
    // The letters in these sets are the first letters of the attributes wanted in each phase: "n"
    // for name, "c" and "i" for class and id, "b", "h", "r" and "s" for background, href, rel and
    // src, and "t" for type. A new attribute is seen only if its first letter is added to the
    // right set.
    static constexpr TCharSet stopsForm("\"'<>n");
    static constexpr TCharSet stopsOther("\"'<>ci");
    static constexpr TCharSet stopsKnown("\"'<>bchirs");
    static constexpr TCharSet stopsKnownForm("\"'<>bchirsnt");

    // Expects p on the attribute's name. Without a "=" it returns false and leaves value and
    // valueStart as they were, with p already past the name and the blanks.
    auto attrValueAfter = [&](int &p, int nameLength, QString &value, int &valueStart) {
        p += nameLength;
        ScanCharsInSet(text, csHtmlBlanks, p);
        if (itemsAt(text, p) != u'=')
            return false;
        ++p;
        ScanCharsInSet(text, csHtmlBlanks, p);
        ReadAttributeValue(text, p, valueStart, value);
        return true;
    };
    // The name must end here, so "srcset" is not taken for src nor "hreflang" for href.
    auto attrFollows = [&](int p, int len) {
        const QChar c = itemsAt(text, p + len);
        return isSeparator(c) || c == u'=';
    };

    while (pos < n) {
        if (inScript)
            skipScript(text, lower, pos);
        const TCharSet &stops = phase == Phase::Outside    ? stopsOutside
                                : phase == Phase::FormTag  ? stopsForm
                                : phase == Phase::OtherTag ? stopsOther
                                : inForm                   ? stopsKnownForm
                                                           : stopsKnown;
        ScanToCharInSet(lower, stops, pos);
        if (pos > n)
            break;
        const QChar c = itemsAt(lower, pos);
        const QChar before = itemsAt(lower, pos - 1);

        if (inForm && phase != Phase::Outside &&
            (startsAt(lower, pos, "type") || startsAt(lower, pos, "name")) && isSeparator(before)) {
            const bool isType = startsAt(lower, pos, "type");
            pos += 4;
            ScanCharsInSet(text, csHtmlBlanks, pos);
            if (itemsAt(text, pos) == u'=') {
                ++pos;
                ScanCharsInSet(text, csHtmlBlanks, pos);
            }
            QString value;
            if (itemsAt(text, pos) == u'"' || itemsAt(text, pos) == u'\'') {
                const QChar q = itemsAt(text, pos);
                // pos is the quote's 1-based position and so also the 0-based index of the
                // character after it, which is where both the search and the value start. The
                // character after the closing quote is then e + 2.
                const int e = text.indexOf(q, pos);
                value = text.mid(pos, (e < 0 ? n : e) - pos);
                pos = e < 0 ? n + 1 : e + 2;
            }
            if (phase == Phase::FormTag) {
                if (!isType)
                    formName = value;
            } else if (isType) {
                controlType = value;
            } else {
                controlName = value;
            }
        } else if (phase != Phase::Outside &&
                   (startsAt(lower, pos, "class") || startsAt(lower, pos, "id"))) {
            const bool isClass = startsAt(lower, pos, "class");
            pos += isClass ? 5 : 2;
            ScanCharsInSet(text, csHtmlBlanks, pos);
            if (itemsAt(text, pos) == u'=') {
                ++pos;
                ScanCharsInSet(text, csHtmlBlanks, pos);
            }
            if (itemsAt(text, pos) == u'"' || itemsAt(text, pos) == u'\'') {
                const QChar q = itemsAt(text, pos);
                const int start = pos + 1;
                const int e = text.indexOf(q, pos);
                QString value = text.mid(pos, (e < 0 ? n : e) - pos);
                // Without tag items of their own, the tag is shown behind the value: class="a b"
                // in a div becomes one item, "a b (div)".
                if (!withTags && !tagName.isEmpty())
                    value += QStringLiteral(" (") + tagName + QLatin1Char(')');
                items << THtmlItem{value, start, QString(), isClass ? hltClass : hltId};
                pos = e < 0 ? n + 1 : e + 2;
            }
        } else if ((c == u'"' || c == u'\'') && inTag) {
            // A value not read by the branches for attributes is passed whole, so a ">" or a word
            // like "src" inside it is not mistaken for markup.
            SkipQuotedText(text, pos, c, false);
        } else if (c == u'<' &&
                   (itemsAt(text, pos + 1) == u'?' || itemsAt(text, pos + 1) == u'%')) {
            // A server block ("<?= $name ?>", "<% if x %>") is no tag: what
            // stood before it, text or a tag being read, goes on after it.
            SkipServerBlock(text, pos, itemsAt(text, pos + 1));
        } else if (c == u'<') {
            int e = pos + 1;
            // The name ends at a blank, at ">" or at "/>", so "<br/>" gives "br". A closing tag
            // keeps its slash: "</div>" gives "/div".
            while (e <= n && !isSeparator(itemsAt(lower, e)) && itemsAt(lower, e) != u'>' &&
                   !(itemsAt(lower, e) == u'/' && itemsAt(lower, e + 1) == u'>' && e > pos + 1))
                ++e;
            tagName = lower.mid(pos, e - pos - 1);
            phase = Phase::KnownTag;
            controlName.clear();
            controlType.clear();
            inTag = true;
            kind = Kind::None;
            stylesheetPending = false;
            havePendingHref = false;
            // Forms and their controls start at the tag's name, while the tag items added below
            // start at the "<".
            tagPos = pos + 1;
            const QChar first = itemsAt(text, pos + 1);
            if (withTags && !inNoscript &&
                ((first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z')))
                items << THtmlItem{text.mid(pos, e - pos - 1), pos, QString(), htTag};
            // Matches the whole name, so that "a" does not match "<abbr".
            auto nameIs = [&](const char *name) {
                return startsAt(lower, pos + 1, name) &&
                       (isSeparator(itemsAt(lower, pos + 1 + int(strlen(name)))) ||
                        itemsAt(lower, pos + 1 + int(strlen(name))) == u'>');
            };
            const bool afterBreak =
                isSeparator(itemsAt(lower, pos - 1)) || itemsAt(lower, pos - 1) == u'>';
            if (startsAt(lower, pos + 1, "noscript")) {
                inNoscript = true;
                pos += 8;
            } else if (startsAt(lower, pos + 1, "form")) {
                pos += 4;
                ++formCount;
                phase = Phase::FormTag;
                kind = Kind::Form;
                inForm = true;
                formName.clear();
            } else if (first == u'!') {
                if (startsAt(lower, pos, "<!--")) {
                    SkipCommentAt(text, pos, 3);
                } else {
                    SkipToTagEnd(text, pos);
                }
                kind = Kind::None;
                inTag = false;
                phase = Phase::Outside;
            } else if (startsAt(lower, pos + 1, "script") && isSeparator(itemsAt(lower, pos + 7))) {
                // Only a script tag with a blank after its name can carry src, so a bare
                // "<script>" falls to the last branch. Its content is still skipped, since
                // inScript is set from tagName at the ">".
                kind = Kind::Script;
                pos += 7;
            } else if (afterBreak &&
                       (nameIs("a") || nameIs("img") || nameIs("td") || nameIs("area") ||
                        nameIs("table") || nameIs("link") || nameIs("body"))) {
                static const struct {
                    const char *name;
                    Kind kind;
                } known[] = {{"a", Kind::A},       {"img", Kind::Img},     {"td", Kind::Td},
                             {"area", Kind::Area}, {"table", Kind::Table}, {"link", Kind::Link},
                             {"body", Kind::Body}};
                for (const auto &k : known)
                    if (nameIs(k.name)) {
                        kind = k.kind;
                        pos += 1 + int(strlen(k.name));
                        break;
                    }
            } else if (first == u'/') {
                if (startsAt(lower, pos, "</form"))
                    inForm = false;
                if (startsAt(lower, pos, "</noscript"))
                    inNoscript = false;
                SkipToTagEnd(text, pos);
                phase = Phase::Outside;
                // In a script this is reached at "</script>", where skipScript stopped; it must
                // clear inScript, or the markup that follows would be skipped as code.
                inScript = inStyle = inTag = false;
                kind = Kind::None;
            } else {
                ++pos;
                // Inside a form these three need the phase whose stops include "n" and "t", so
                // that their name and type are read. In all other tags here only class and id
                // matter.
                const bool control = tagName == QLatin1String("input") ||
                                     tagName == QLatin1String("select") ||
                                     tagName == QLatin1String("textarea");
                phase = inForm && control ? Phase::KnownTag : Phase::OtherTag;
            }
        } else if (c == u'>' && before == u'/') {
            // "/>" must be tested before the plain ">" further down. A tag closed this way has no
            // content, so it does not start a script or style section.
            if (inForm && tagName == QLatin1String("input"))
                addFormItem(items, controlType, controlName, tagPos, formCount, formName, false);
            phase = Phase::Outside;
            inScript = inStyle = inTag = false;
            kind = Kind::None;
            ++pos;
        } else if (startsAt(lower, pos, "rel") && isSeparator(before) && attrFollows(pos, 3) &&
                   kind == Kind::Link) {
            QString value;
            int vs;
            if (attrValueAfter(pos, 3, value, vs) &&
                value.compare(QLatin1String("stylesheet"), Qt::CaseInsensitive) == 0) {
                if (stylesheetPending && havePendingHref) {
                    items << pendingHref;
                    havePendingHref = false;
                    stylesheetPending = false;
                } else {
                    stylesheetPending = true;
                }
            }
        } else if (startsAt(lower, pos, "src") && isSeparator(before) && attrFollows(pos, 3) &&
                   (kind == Kind::Script || kind == Kind::Img || kind == Kind::Table ||
                    kind == Kind::Body) &&
                   !inStyle) {
            QString value;
            int vs;
            // Works on a copy, so that an src without a value moves the scan by one character
            // only.
            int p = pos;
            if (attrValueAfter(p, 3, value, vs)) {
                items << THtmlItem{value, vs, QString(),
                                   kind == Kind::Script ? htlScript : hltImage};
                pos = p;
            } else {
                ++pos;
            }
        } else if (startsAt(lower, pos, "href") && isSeparator(before) && attrFollows(pos, 4) &&
                   (kind == Kind::A || kind == Kind::Link || kind == Kind::Area) && !inScript &&
                   !inStyle) {
            QString value;
            int vs;
            if (attrValueAfter(pos, 4, value, vs)) {
                const THtmlItem item{value, vs, QString(),
                                     kind == Kind::Link ? hltStyle : hltHyperlink};
                if (kind != Kind::Link) {
                    items << item;
                } else if (stylesheetPending) {
                    items << item;
                } else {
                    pendingHref = item;
                    havePendingHref = true;
                }
            }
            // Set for "a" and "area" too, but the reset at the end of the loop undoes that at
            // once; it lasts only within a link tag.
            stylesheetPending = true;
        } else if (startsAt(lower, pos, "background") && isSeparator(before) &&
                   attrFollows(pos, 10) &&
                   (kind == Kind::Table || kind == Kind::Body || kind == Kind::Td) && !inScript &&
                   !inStyle) {
            QString value;
            int vs;
            if (attrValueAfter(pos, 10, value, vs))
                items << THtmlItem{value, vs, QString(), hltImage};
        } else if (c == u'>') {
            // The control is added here because its name and type may come in any order and are
            // known only once the tag ends.
            if (inForm &&
                (tagName == QLatin1String("input") || tagName == QLatin1String("select") ||
                 tagName == QLatin1String("textarea")))
                addFormItem(items, tagName == QLatin1String("input") ? controlType : tagName,
                            controlName, tagPos, formCount, formName, false);
            else if (kind == Kind::Form)
                addFormItem(items, QString(), QString(), tagPos, formCount, formName, true);
            if (tagName == QLatin1String("style"))
                inStyle = true;
            if (tagName == QLatin1String("script"))
                inScript = true;
            // Cleared only after the checks above, which still need the name of the tag that ends
            // here.
            tagName.clear();
            phase = Phase::Outside;
            kind = Kind::None;
            inTag = false;
            ++pos;
        } else {
            ++pos;
        }
        if (kind != Kind::Link)
            stylesheetPending = false;
    }
}

} // namespace language
