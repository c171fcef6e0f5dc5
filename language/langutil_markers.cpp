/*
 * Rewrites HTML and call-tip text by position. The functions share no state: each returns a
 * changed copy of its input, apart from InsertCaretMarkerId, which edits its argument in place.
 * The tag helpers count characters from 1 while QString counts from 0, so a tag position minus 1
 * is the string index, and many of the small offsets here convert between the two.
 */
#include "language/langutil_markers.h"

#include "language/langutil.h"

namespace language {

namespace {

const QString kMarkerId = QStringLiteral("astravoedposID");

// The id attribute of a start tag, or empty.
QString tagId(const QString &html, int tagStart)
{
    TTagData d;
    d.TagStart = tagStart;
    d.SearchParam = QStringLiteral("id");
    ParseTagData(html, d);
    return d.SearchValue;
}

} // namespace

// s is where the next tag search starts and c where the next copy starts, both counted from 1. A
// skipped tag moves s alone, so its text goes out unchanged with the next copied piece or with the
// tail after the loop.
QString InsertCaretMarkerAttribute(const QString &html)
{
    static const QString skipped = QStringLiteral("#html#title#head#noframes#br#");
    QString out;
    out.reserve(html.size() + html.size() / 8);
    int s = 1, c = 1;
    TMarkupTag tag;
    while (FindNextTag(html, s, QString(), tag, true) && tag.Length > 0) {
        const int close = tag.Position + tag.Length - 1; // the ">"
        if (tag.Name.startsWith(u'/') ||
            skipped.contains(QLatin1Char('#') + tag.Name.toLower() + QLatin1Char('#'))) {
            s = close + 1;
            continue;
        }
        // A comment is passed whole, even when it holds tags of its own.
        if (tag.Name.startsWith(QLatin1String("!--"))) {
            // end counts from 0, so end + 4 is the character after the comment counted from 1. An
            // unclosed comment puts s past the text, and the rest is copied as it is.
            const int end = html.indexOf(QLatin1String("-->"), tag.Position + 3);
            s = end < 0 ? html.size() + 1 : end + 4;
            continue;
        }
        const QChar before = SafeCharAt(html, close - 1);
        if (before == u'-') {
            s = close + 1;
            continue;
        }
        // The marker holds the tag's position in the source, not in the growing output.
        const QString marker = QStringLiteral(" astravoedpos=\"%1\"").arg(tag.Position);
        // The closing bracket, and the slash of a self-closing tag, are left out of the copy and
        // written again after the marker. For a three-character tag at position 1, close is 3 and
        // two characters are copied.
        if (before == u'/') {
            out += html.mid(c - 1, close - 1 - c);
            out += marker + QStringLiteral(" />");
        } else {
            out += html.mid(c - 1, close - c);
            out += marker + QStringLiteral(" >");
        }
        s = c = close + 1;
    }
    out += html.mid(c - 1);
    return out;
}

// Returns false with html unchanged and elementId empty when no element is found; inserted is
// still true then, so check the result first. An id the element already has is handed back with
// inserted false.
bool InsertCaretMarkerId(QString &html, int caretPos, QString &elementId, bool &inserted)
{
    inserted = true;
    elementId.clear();
    TMarkupTag element;
    bool found = false;
    int walkFrom = caretPos;

    const int inTag = FindTagStart(html, caretPos);
    if (inTag) {
        TTagData d;
        d.TagStart = inTag;
        ParseTagData(html, d);
        TMarkupTag t;
        if (!d.TagName.isEmpty() && FindNextTag(html, inTag, QString(), t, false) &&
            t.Position == inTag && t.Length > 0 && !t.Name.startsWith(u'/')) {
            element = t;
            found = true;
        } else {
            // The caret is in a closing or incomplete tag, so the walk back starts before it.
            walkFrom = inTag - 1;
        }
    }
    if (!found) {
        // Walking back, a closing tag lowers depth and its opening tag raises it again, so a
        // closed sibling goes -1, -2, -1. The first unmatched opening tag reaches 0 and is the
        // enclosing element.
        int depth = -1;
        int p = walkFrom;
        TMarkupTag t;
        while (FindPrevTag(html, p, QString(), t)) {
            const bool selfClosing = t.Contents.endsWith(u'/');
            const bool isBreak = t.Name.compare(QLatin1String("br"), Qt::CaseInsensitive) == 0;
            if (!selfClosing && !isBreak) {
                if (t.Name.startsWith(u'/')) {
                    --depth;
                } else if (++depth == 0) {
                    element = t;
                    found = true;
                    break;
                }
            }
            // Without progress towards the start the walk would not end.
            if (t.Position >= p)
                break;
            p = t.Position;
        }
    }
    if (!found)
        return false;
    const QString id = tagId(html, element.Position);
    if (!id.isEmpty()) {
        elementId = id;
        inserted = false;
        return true;
    }
    const int close = element.Position + element.Length - 1;
    html.replace(close - 1, 1, QStringLiteral(" id=\"%1\" >").arg(kMarkerId));
    elementId = kMarkerId;
    return true;
}

QString FixProtocolRelativeUrls(const QString &text)
{
    static const QStringList patterns = {QStringLiteral("href=\"//"), QStringLiteral("src=\"//"),
                                         QStringLiteral("href='//"), QStringLiteral("src='//")};
    QString out = text;
    int p = 1;
    for (;;) {
        bool found = false;
        QString before;
        FindFirstOfStringsEx(out, patterns, p, true, true, found, before);
        if (!found)
            break;
        // p is past the "//"; is the match inside a tag?
        int q = p - 1;
        while (q >= 1 && out.at(q - 1) != u'<' && out.at(q - 1) != u'>')
            --q;
        if (q >= 1 && out.at(q - 1) == u'<') {
            // p counts from 1 and stands after the two slashes, so p - 3 is the index of the first
            // one. p then moves by the five inserted characters.
            out.insert(p - 3, QStringLiteral("http:"));
            p += 5;
        }
    }
    return out;
}

QString BoldCallTipArgument(const QString &signature, int paramIndex)
{
    const int open = signature.indexOf(u'(');
    if (open < 0)
        return signature;
    int argStart = open + 1; // 0-based
    // Counts down to 1 at the wanted argument: index 0 starts at 1. A negative index starts at 0
    // or below and matches no comma.
    int counter = paramIndex + 1;
    int depth = 1;
    int chosenStart = -1, chosenEnd = -1; // [start, end)
    int lastStart = -1, lastEnd = -1;
    const int n = signature.size();
    for (int i = open + 1; i < n; ++i) {
        const QChar c = signature.at(i);
        if (c == u'"' || c == u'\'') {
            // Commas and parentheses inside a quoted default value do not count; a backslash takes
            // the next character with it.
            for (++i; i < n && signature.at(i) != c; ++i)
                if (signature.at(i) == u'\\')
                    ++i;
            continue;
        }
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (depth > 1) {
                --depth;
                continue;
            }
            lastStart = argStart;
            lastEnd = i;
            if (counter < 2 && paramIndex >= 0) {
                chosenStart = argStart;
                chosenEnd = i;
            }
            break;
        } else if (c == u',' && depth == 1) {
            if (counter == 1) {
                chosenStart = argStart;
                // The comma is emphasised together with its argument.
                chosenEnd = i + 1;
                break;
            }
            argStart = i + 1;
            --counter;
        }
    }
    // A negative index picks the last argument.
    if (paramIndex < 0 && lastStart >= 0) {
        chosenStart = lastStart;
        chosenEnd = lastEnd;
    }
    // An index beyond the last argument leaves the signature unchanged.
    if (chosenStart < 0)
        return signature;
    // Brackets of optional arguments stay outside the emphasis: in "f(a[, b])" index 1 covers " b"
    // and not the "]".
    while (chosenEnd > chosenStart &&
           QStringLiteral("\r\n[]").contains(signature.at(chosenEnd - 1)))
        --chosenEnd;
    while (chosenStart < chosenEnd && signature.at(chosenStart) == u'[')
        ++chosenStart;
    while (chosenStart < chosenEnd &&
           (signature.at(chosenStart) == u'\r' || signature.at(chosenStart) == u'\n'))
        ++chosenStart;
    return signature.left(chosenStart) + QStringLiteral("{\\b ") +
           signature.mid(chosenStart, chosenEnd - chosenStart) + QLatin1Char('}') +
           signature.mid(chosenEnd);
}

} // namespace language
