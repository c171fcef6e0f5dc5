/*
 * Finds the call whose argument list encloses a position by reading the script backwards from
 * there, without parsing it from the start. GetMemberAccessContext steps over finished strings,
 * comments and bracket pairs, counting the commas outside them, until it meets a bracket that is
 * still open; the name before that bracket is the function. For PHP it then hands the text before
 * the name to ReadPhpAccessChain, which walks left one operator at a time and uses
 * SkipBackOverParens to jump over the arguments of calls in the chain. A position below 1 means
 * the text ran out.
 */
#include "language/langutil_calls.h"

#include "language/langutil.h"

namespace language {

namespace {

constexpr TCharSet csJsName = csAlnum + TCharSet("_");
// The backslash keeps a namespaced name in one piece, so App\Foo is read as a single name.
constexpr TCharSet csPhpName = csAlnum + TCharSet("_\\");
constexpr TCharSet csRubyName = csAlnum + TCharSet("!$?@_");
// Backticks too: template literals (JavaScript), shell strings (PHP, Ruby).
constexpr TCharSet csStops("\"'(),/;[]`");
constexpr TCharSet csLabelBlanks("\n\r ");
constexpr TCharSet csLetters = TCharSet::range('A', 'Z') + TCharSet::range('a', 'z');

inline QChar callsAt(const QString &s, int i)
{
    return SafeCharAt(s, i);
}

// Reads forward on its own copy of p, so the caller's backward scan is not disturbed. The label
// must begin with a letter and be followed by a colon: "size: 3" gives "size", "size + 1" gives an
// empty string.
QString readNamedArgumentLabel(const QString &text, int p, const TCharSet &nameChars)
{
    ScanCharsInSet(text, csLabelBlanks, p);
    QString label = ScanCharsInSet(text, csLetters, p);
    if (label.isEmpty())
        return QString();
    label += ScanCharsInSet(text, nameChars, p);
    ScanCharsInSet(text, csLabelBlanks, p);
    return callsAt(text, p) == u':' ? label : QString();
}

// Expects p on the dot. One simple index is dropped, so "items[i].push" gives "items"; an index
// holding other than name characters, as in "a[b.c].f", gives an empty string.
QString readJsObjectBefore(const QString &text, int p)
{
    int q = p - 1;
    if (callsAt(text, q) == u']') {
        --q;
        ScanCharsInSetBack(text, csJsName, q);
        if (callsAt(text, q) != u'[')
            return QString();
        --q;
    }
    if (q < 1)
        return QString();
    return ScanCharsInSetBack(text, csJsName, q);
}

// Steps back from p (on a quote) to just before its opening quote. Inside
// a bracket pair (oddBackslashes) a quote after an odd number of
// backslashes is escaped; reading back over a call's arguments, any quote
// right after a backslash is. The two differ only where the reading starts
// inside a string: there the second rule pairs 'C:\\', 'D:\\ so that the
// call is still found.
void skipBackOverString(const QString &text, int &p, bool oddBackslashes)
{
    const QChar quote = callsAt(text, p);
    --p;
    while (p >= 1) {
        if (callsAt(text, p) == quote) {
            int slashes = 0;
            while (callsAt(text, p - 1 - slashes) == u'\\')
                ++slashes;
            // With two backslashes before the quote the count is even: the first rule ends the
            // string here, the second reads on.
            if (oddBackslashes ? slashes % 2 == 0 : slashes == 0)
                break;
        }
        --p;
    }
    // Without an opening quote the loop stops at 0 and this makes p -1, so callers must test for p
    // < 1, not for 0.
    --p;
}

} // namespace

// Expects pos on a closing parenthesis and leaves it just before the matching opening one. In
// "f(a, (b))" it starts at 9, depth goes 1, 2, 1, 0, and pos ends at 1, on the "f". A semicolon
// outside strings and comments ends the walk early, with pos on it.
void SkipBackOverParens(const QString &text, int &pos)
{
    static constexpr TCharSet stops("\"'()/;");
    int depth = 0;
    do {
        ScanBackToCharInSet(text, stops, pos);
        if (pos < 1)
            return;
        const QChar c = callsAt(text, pos);
        if (c == u')') {
            ++depth;
            --pos;
        } else if (c == u'(') {
            --depth;
            --pos;
        } else if (c == u'/') {
            // A star before the slash means a block comment ends here. It is jumped as a whole,
            // because a parenthesis inside it would upset the depth.
            if (callsAt(text, pos - 1) == u'*') {
                QString skipped;
                FindLastOfStrings(text, {QStringLiteral("/*")}, pos, true, skipped);
            } else {
                --pos;
            }
        } else if (c == u'"' || c == u'\'') {
            skipBackOverString(text, pos, true);
        } else {
            return; // ";"
        }
    } while (depth != 0 && pos >= 1);
}

// Expects pos one past the last character of an operator. Both texts are indexed with the same q,
// so their characters must correspond one to one. For "$x->a->" the passes build "a->" and then
// "$x->a->", and variableName goes from "a" to "x". With no operator before pos, chainStart stays
// -1.
void ReadPhpAccessChain(const QString &text, const QString &lowerText, int pos, int &chainStart,
                        QString &className, QString &variableName, bool &isThis, QString &chain)
{
    chain.clear();
    className.clear();
    variableName.clear();
    isThis = false;
    chainStart = -1;
    int segments = 0;
    int q = pos - 1;
    ScanCharsInSetBack(lowerText, csBlanks, q);
    auto two = [&] { return lowerText.mid(std::max(q - 2, 0), q >= 2 ? 2 : 0); };
    for (;;) {
        const QString op = two();
        const bool arrow = op == QLatin1String("->");
        const bool colons = op == QLatin1String("::");
        // Covers a static property, where the dollar sign stands between the operator and pos;
        // three characters are then stepped over instead of two.
        const bool colonsDollar = op == QLatin1String(":$") && callsAt(lowerText, q - 2) == u':';
        if (!arrow && !colons && !colonsDollar)
            break;
        q -= colonsDollar ? 3 : 2;
        if (arrow && callsAt(lowerText, q) == u'?')
            --q;
        ScanCharsInSetBack(lowerText, csBlanks, q);
        if (!arrow) {
            const QString name = ScanCharsInSetBack(text, csPhpName, q);
            // In "$obj::" the left side is a variable, not a class, so className is cleared and
            // the chain gets no segment.
            if (callsAt(text, q) == u'$') {
                variableName = name;
                className.clear();
                --q;
            } else {
                className = name;
                chain = name + QStringLiteral("::") + chain;
                ++segments;
            }
        } else {
            const QString name = ScanCharsInSetBack(text, csPhpName, q);
            // An empty name before ")" means the segment is a call. Its arguments are skipped and
            // dropped: "load($id)->" enters the chain as "load()->".
            if (name.isEmpty() && callsAt(text, q) == u')') {
                SkipBackOverParens(text, q);
                ScanCharsInSetBack(lowerText, csBlanks, q);
                const QString fn = ScanCharsInSetBack(text, csPhpName, q);
                chain = fn + QStringLiteral("()->") + chain;
                ++segments;
            } else {
                const bool dollar = callsAt(text, q) == u'$';
                if (dollar)
                    --q;
                chain = (dollar ? QStringLiteral("$") : QString()) + name + QStringLiteral("->") +
                        chain;
                ++segments;
                if (dollar && name == QLatin1String("this")) {
                    // Only a direct "$this->" sets the flag. In "$this->a->" this is the second
                    // segment, so isThis stays false and variableName keeps "a".
                    if (segments == 1)
                        isThis = true;
                } else {
                    variableName = name;
                }
            }
        }
        chainStart = q + 1;
        // Skipping blanks here lets a chain continue over several lines; chainStart is set first,
        // so it does not include them.
        ScanCharsInSetBack(lowerText, csBlanks, q);
    }
}

bool GetMemberAccessContext(const QString &text, int pos, bool inString, TFunctionData &data,
                            const QString &language)
{
    // Clears results of an earlier call. A false return may still leave NamedParam filled.
    data = TFunctionData();
    const bool js = language == QLatin1String("JS");
    const bool php = language == QLatin1String("PHP");
    const bool ruby = language == QLatin1String("RUBY");
    const TCharSet &nameChars = php ? csPhpName : ruby ? csRubyName : csJsName;
    bool labelRead = false;
    int p = std::min(pos, int(text.size()));
    if (inString) {
        // From inside a string, the nearest quote to the left is taken as its opening one.
        // Stepping before it keeps the loop from treating it as the end of another string.
        ScanBackToCharInSet(text, TCharSet("\"'"), p);
        --p;
    }
    int depth = 0;
    QString pending;
    int args = 0;
    for (;;) {
        ScanBackToCharInSet(text, csStops, p);
        if (p < 1)
            return false;
        const QChar c = callsAt(text, p);
        if (c == u'"' || c == u'\'' || c == u'`') {
            skipBackOverString(text, p, false);
        } else if (c == u')' || c == u']') {
            ++depth;
            // Closers are stacked in the order they are met, and an opener removes the last one
            // only if it matches. An opener of the other kind is passed over without changing
            // depth.
            pending += c;
            --p;
        } else if (c == u',') {
            if (depth == 0) {
                // The first comma met is the one nearest to pos, so the text after it is the
                // current argument. Later commas belong to earlier arguments and must not replace
                // the label.
                if (!labelRead) {
                    data.NamedParam = readNamedArgumentLabel(text, p + 1, nameChars);
                    labelRead = true;
                }
                // In "f(a, g(b, c), " the comma between b and c is met at depth 1 and not counted,
                // so Param becomes 2: the index of the current argument, counted from 0.
                ++args;
            }
            --p;
        } else if (c == u'/') {
            if (callsAt(text, p - 1) == u'*') {
                QString skipped;
                FindLastOfStrings(text, {QStringLiteral("/*")}, p, true, skipped);
            } else {
                --p;
            }
        } else if (c == u';') {
            return false;
        } else { // "(" or "["
            const int bracket = p;
            --p;
            if (depth > 0) {
                const QChar match = c == u'(' ? u')' : u']';
                if (pending.endsWith(match)) {
                    --depth;
                    pending.chop(1);
                }
                continue;
            }
            if (!labelRead) {
                data.NamedParam = readNamedArgumentLabel(text, bracket + 1, nameChars);
                labelRead = true;
            }
            break;
        }
    }
    ScanCharsInSetBack(text, csLabelBlanks, p);
    data.Name = ScanCharsInSetBack(text, nameChars, p);
    if (js) {
        const QChar c = callsAt(text, p);
        if (c == u'.')
            data.ObjName = readJsObjectBefore(text, p);
        else if (!(c.unicode() == 0 || c == u'\t' || c == u'\n' || c == u'\r' || c == u' '))
            data.Name.clear();
    } else if (php) {
        ScanCharsInSetBack(text, csBlanks, p);
        const QString two = text.mid(std::max(p - 2, 0), p >= 2 ? 2 : 0);
        if (two == QLatin1String("->") || two == QLatin1String("::")) {
            // ReadPhpAccessChain starts at pos - 1, so p is moved one on to make it begin on the
            // operator's last character.
            ++p;
            int chainStart;
            bool isThis;
            ReadPhpAccessChain(text, text.toLower(), p, chainStart, data.ObjClass, data.ObjName,
                               isThis, data.ObjSignature);
        }
    } else if (ruby) {
        ScanCharsInSetBack(text, csBlanks, p);
        const QChar c = callsAt(text, p);
        if (c == u'.' || c == u':') {
            --p;
            if (callsAt(text, p) == u':')
                --p;
            // Colons are allowed here so that a nested constant stays whole: "A::B.f" gives
            // "A::B".
            data.ObjName = ScanCharsInSetBack(text, csRubyName + TCharSet(":"), p);
        } else {
            data.ObjName = data.Name;
        }
    }
    if (data.Name.isEmpty())
        return false;
    data.Start = p + 1;
    data.Param = args;
    return true;
}

} // namespace language
