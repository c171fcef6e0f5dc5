/*
 * Parses a CSS declaration block or an HTML tag into pieces with their offsets, and works out the
 * one replacement that sets, adds or removes a piece. Nothing here touches a document: the result
 * is a TTextEdit whose offsets count from the start of the text passed in. A parsed block or tag
 * fits only the text it was read from, so the text must be parsed again once an edit has been
 * applied. The parsers keep going over malformed input, while the edit functions leave everything
 * outside the replaced range as it was written.
 */
#include "webtools/inspector/inspectortext.h"

#include "documents/editing/edittext.h"

#include <QStringList>

namespace webtools {

namespace {

const QString kInspectorCrLf = QStringLiteral("\r\n");

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

bool startsComment(const QString &Text, int P)
{
    return P + 1 < Text.size() && Text.at(P) == u'/' && Text.at(P + 1) == u'*';
}

// One past the comment that starts at P.
int commentEnd(const QString &Text, int P)
{
    const int e = int(Text.indexOf(QLatin1String("*/"), P + 2));
    return e < 0 ? int(Text.size()) : e + 2;
}

// One past the string whose quote is at P (the end of the text when it does
// not close; a line break does not end it, as browsers read it leniently).
int stringEnd(const QString &Text, int P)
{
    const QChar quote = Text.at(P);
    const int n = int(Text.size());
    for (int i = P + 1; i < n; ++i) {
        if (Text.at(i) == u'\\') {
            // The character after a backslash is passed over, so an escaped quote does not close
            // the string.
            ++i;
            continue;
        }
        if (Text.at(i) == quote)
            return i + 1;
    }
    return n;
}

// The ";", "{" or "}" that ends a value starting at P (strings, comments and
// parentheses passed whole), or the end of the text.
int valueStop(const QString &Text, int P)
{
    const int n = int(Text.size());
    // Counts open parentheses and brackets, so the ";" in "url(data:image/png;base64,x)" does not
    // end the value. A closing one without a partner is ignored instead of taking the count below
    // zero; one left open makes the value run to the end of the text.
    int depth = 0;
    while (P < n) {
        const QChar c = Text.at(P);
        if (c == u'"' || c == u'\'') {
            P = stringEnd(Text, P);
            continue;
        }
        if (startsComment(Text, P)) {
            P = commentEnd(Text, P);
            continue;
        }
        if (c == u'(' || c == u'[')
            ++depth;
        else if ((c == u')' || c == u']') && depth > 0)
            --depth;
        else if (depth == 0 && (c == u';' || c == u'{' || c == u'}'))
            return P;
        ++P;
    }
    return n;
}

// One past the closing quote of the string whose quote is at P; -1 when the
// string does not close.
int closedStringEnd(const QString &Text, int P)
{
    const QChar quote = Text.at(P);
    for (int i = P + 1; i < Text.size(); ++i) {
        if (Text.at(i) == u'\\')
            ++i;
        else if (Text.at(i) == quote)
            return i + 1;
    }
    return -1;
}

// The blanks and tabs that begin the line holding P.
QString lineIndent(const QString &Text, int P)
{
    return documents::edit::LineIndentAt(Text, P);
}

// Serves tag names and attribute names alike. P must lie inside Tag, as it is read without a
// check.
bool isAttributeNameChar(const QString &Tag, int P)
{
    const QChar c = Tag.at(P);
    if (isBlank(c) || c == u'=' || c == u'>' || c == u'"' || c == u'\'' || c == u'<')
        return false;
    // "/" ends the name only where it begins "/>".
    return !(c == u'/' && P + 1 < Tag.size() && Tag.at(P + 1) == u'>');
}

bool canStandBare(const QString &Value)
{
    // An empty value needs its quotes: after a bare "a=" the next attribute would be read as the
    // value.
    if (Value.isEmpty())
        return false;
    for (const QChar c : Value)
        if (isBlank(c) || c == u'"' || c == u'\'' || c == u'=' || c == u'<' || c == u'>' ||
            c == u'`')
            return false;
    return true;
}

} // namespace

// Strings and comments are passed whole and must close; outside them a brace is refused. So "}"
// within quotes is accepted, while a bare "a}" is not, because it would end the rule around it.
bool StaysInsideDeclaration(const QString &Value)
{
    const int n = int(Value.size());
    for (int p = 0; p < n;) {
        const QChar c = Value.at(p);
        if (c == u'"' || c == u'\'') {
            p = closedStringEnd(Value, p);
            if (p < 0)
                return false;
            continue;
        }
        if (startsComment(Value, p)) {
            const int e = int(Value.indexOf(QLatin1String("*/"), p + 2));
            if (e < 0)
                return false;
            p = e + 2;
            continue;
        }
        if (c == u'{' || c == u'}')
            return false;
        ++p;
    }
    return true;
}

bool SamePropertyName(const QString &A, const QString &B)
{
    // Custom properties are case-sensitive in CSS and other property names are not. One name with
    // the leading dashes is enough to ask for an exact match.
    if (A.startsWith(QLatin1String("--")) || B.startsWith(QLatin1String("--")))
        return A == B;
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

int TDeclarationBlock::IndexOf(const QString &Name) const
{
    const QString name = Name.trimmed();
    for (int i = 0; i < Declarations.size(); ++i)
        if (SamePropertyName(Declarations[i].Name, name))
            return i;
    return -1;
}

// The result is empty both for a missing property and for one declared without a value; IndexOf
// tells them apart.
QString TDeclarationBlock::ValueOf(const QString &Name) const
{
    const int i = IndexOf(Name);
    return i < 0 ? QString() : Declarations[i].Value;
}

QStringList TDeclarationBlock::Params() const
{
    QStringList lines;
    for (const TDeclaration &d : Declarations)
        lines << d.Name + QLatin1Char('=') + d.Value;
    return lines;
}

// Walks once from the "{" at Open to its matching "}", with depth counting the nested rules in
// between; only declarations at depth 0 are recorded. Block is reset first, and LastEnd and
// EndSemicolon are kept up to date on the way, since SetDeclaration appends by them. When the
// block does not close the result is false, though Block then holds the declarations read so far.
bool ParseDeclarationBlock(const QString &Text, int Open, TDeclarationBlock &Block)
{
    Block = TDeclarationBlock();
    const int n = int(Text.size());
    if (Open < 0 || Open >= n || Text.at(Open) != u'{')
        return false;
    Block.Open = Open;
    Block.LastEnd = Open + 1;
    int depth = 0;
    int p = Open + 1;
    while (p < n) {
        // Taken before the blanks are skipped, so a declaration's Start includes the line break
        // and indent before it and removing it leaves no empty line.
        const int start = p;
        while (p < n && isBlank(Text.at(p)))
            ++p;
        if (p >= n)
            break;
        const QChar c = Text.at(p);
        if (startsComment(Text, p)) {
            p = commentEnd(Text, p);
            // A comment moves the append position too, so a new declaration goes behind it.
            if (depth == 0)
                Block.LastEnd = p;
            Block.Blank = false;
            continue;
        }
        if (c == u'}') {
            if (depth == 0) {
                Block.Close = p;
                break;
            }
            ++p;
            if (--depth == 0) {
                // A nested rule ends like a declaration with its ";".
                Block.LastEnd = p;
                Block.EndSemicolon = true;
            }
            continue;
        }
        Block.Blank = false;
        if (c == u'{') {
            ++depth;
            ++p;
            continue;
        }
        if (c == u';') {
            ++p;
            continue;
        }
        // A name runs to a blank, ":" or one of the block's own stops.
        const int nameStart = p;
        while (p < n && !isBlank(Text.at(p)) && Text.at(p) != u':' && Text.at(p) != u';' &&
               Text.at(p) != u'{' && Text.at(p) != u'}' && !startsComment(Text, p))
            ++p;
        const QString name = Text.mid(nameStart, p - nameStart);
        int q = p;
        while (q < n && isBlank(Text.at(q)))
            ++q;
        // valueStop leaves p on the character that ends the stray text, and the next turn of the
        // loop handles it, which keeps depth right when that is a brace.
        if (q >= n || Text.at(q) != u':' || name.isEmpty()) {
            // Not a declaration (a nested rule's selector, or stray text):
            // passed over to whatever ends it.
            p = valueStop(Text, q);
            // Keeps the loop moving should valueStop stand still on a character that the loop does
            // not handle as a stop.
            if (p == q && p < n && Text.at(p) != u'{' && Text.at(p) != u'}' && Text.at(p) != u';')
                ++p;
            continue;
        }
        const int colon = q;
        // A colon alone does not make a declaration, as selectors have them too; what ends the
        // text after it decides.
        const int stop = valueStop(Text, colon + 1);
        // p is left on the "{" so that the next turn raises depth.
        if (stop < n && Text.at(stop) == u'{') {
            // "a:hover {": a nested rule, not a declaration.
            p = stop;
            continue;
        }
        // Inside a nested rule a declaration is only passed over. Without a ";" p stays on the
        // stop, so the "}" there still lowers depth.
        if (depth > 0) {
            p = stop < n && Text.at(stop) == u';' ? stop + 1 : stop;
            continue;
        }
        TDeclaration d;
        d.Name = name;
        d.Start = start;
        d.NameStart = nameStart;
        d.Colon = colon;
        int vs = colon + 1;
        int ve = stop;
        while (vs < ve && isBlank(Text.at(vs)))
            ++vs;
        while (ve > vs && isBlank(Text.at(ve - 1)))
            --ve;
        if (vs < ve) {
            d.ValueStart = vs;
            d.ValueLength = ve - vs;
            d.Value = Text.mid(vs, ve - vs);
        } else {
            // A missing value still gets a position, right behind the colon, where SetDeclaration
            // can write one.
            d.ValueStart = colon + 1;
        }
        d.Semicolon = stop < n && Text.at(stop) == u';';
        // Blanks before the "}" stay out of the declaration. In "{a: 1 }" the value is at 4, the
        // stop at 6 and End is 5, so an appended ";" comes right after the "1".
        d.End = d.Semicolon ? stop + 1 : (d.ValueLength > 0 ? ve : colon + 1);
        Block.Declarations << d;
        Block.LastEnd = d.End;
        Block.EndSemicolon = d.Semicolon;
        p = d.Semicolon ? stop + 1 : stop;
    }
    if (Block.Close < 0)
        return false;
    const QStringView inside = QStringView(Text).mid(Open + 1, Block.Close - Open - 1);
    Block.Multiline = inside.contains(u'\n') || inside.contains(u'\r');
    return true;
}

// An empty Value removes the declaration, a known name has its value replaced, and a new one is
// appended at LastEnd or, in a blank block, laid out from scratch. Block must have been parsed
// from this same Text. An empty edit comes back when there is nothing to change.
TTextEdit SetDeclaration(const QString &Text, const TDeclarationBlock &Block, const QString &Name,
                         const QString &Value, const TRuleLayout &Layout)
{
    TTextEdit edit;
    const int index = Block.IndexOf(Name);
    if (Value.isEmpty()) {
        if (index >= 0) {
            const TDeclaration &d = Block.Declarations[index];
            int end = d.End;
            // Written right after "{" or ";", it takes the blanks that follow
            // it along instead of those before it: "{a: 1; b: 2}" loses "a: 1; ".
            if (d.Start == d.NameStart) {
                // In "{a: 1; b: 2}" Start is 1 and End is 6; the blank at 6 takes end to 7, so six
                // characters go and "{b: 2}" remains.
                while (end < Text.size() && (Text.at(end) == u' ' || Text.at(end) == u'\t'))
                    ++end;
                // Blanks that run up to a line break are not taken.
                if (end < Text.size() && (Text.at(end) == u'\r' || Text.at(end) == u'\n'))
                    end = d.End;
            }
            edit.Offset = d.Start;
            edit.Length = end - d.Start;
        }
        return edit;
    }
    if (index >= 0) {
        const TDeclaration &d = Block.Declarations[index];
        // An unchanged value gives an empty edit, which ApplyTargetEdit does not write, so no undo
        // step arises.
        if (d.Value == Value)
            return edit;
        edit.Offset = d.ValueStart;
        edit.Length = d.ValueLength;
        edit.Text = Value;
        if (d.ValueLength == 0) {
            // "name:" with nothing after it: one blank between.
            const QChar next = d.ValueStart < Text.size() ? Text.at(d.ValueStart) : QChar();
            if (next == u' ' || next == u'\t') {
                // In "a: ;" the value's position is 2, the blank itself; writing at 3 uses that
                // blank and gives "a: red;".
                ++edit.Offset;
            } else {
                edit.Text.prepend(u' ');
                // In "a:;" the blank is part of the inserted text, so the selection starts one
                // character later, on the value.
                edit.ValueOffset = 1;
            }
        }
        edit.ValueLength = int(Value.size());
        return edit;
    }
    const QString declaration = Name.trimmed() + QStringLiteral(": ");
    if (!Block.Blank) {
        // The block keeps its own habit with the last ";". "{a: 1}" becomes "{a: 1; b: 2}", and
        // "{a: 1;}" becomes "{a: 1; b: 2;}".
        const QString separator = Block.EndSemicolon ? QString() : QStringLiteral(";");
        const QString after = Block.EndSemicolon ? QStringLiteral(";") : QString();
        QString before;
        if (Block.Multiline) {
            // A new line lines up with the last declaration; with none to follow, it goes one unit
            // deeper than the line of the "{".
            const QString indent = Block.Declarations.isEmpty()
                                       ? lineIndent(Text, Block.Open) + Layout.IndentUnit
                                       : lineIndent(Text, Block.Declarations.last().NameStart);
            before = separator + kInspectorCrLf + indent + declaration;
        } else {
            before = separator + u' ' + declaration;
        }
        edit.Offset = Block.LastEnd;
        edit.Text = before + Value + after;
        // The selection covers the value alone: with "; b: " in front it starts 5 characters into
        // the inserted text.
        edit.ValueOffset = int(before.size());
        edit.ValueLength = int(Value.size());
        return edit;
    }
    // An empty rule takes the layout the rule format asks for.
    edit.Offset = Block.Open + 1;
    // Everything between the braces is replaced, which loses nothing because a blank block holds
    // only white space.
    edit.Length = Block.Close - Block.Open - 1;
    // A block that already spans lines stays that way whatever the rule format. Otherwise format 0
    // turns "{}" into "{ color: red; }" on one line, and the others put the declaration and the
    // "}" on lines of their own.
    if (Block.Multiline || Layout.RuleFormat != 0) {
        const QString braceIndent = lineIndent(Text, Block.Open);
        const QString before = kInspectorCrLf + braceIndent + Layout.IndentUnit + declaration;
        edit.Text = before + Value + u';' + kInspectorCrLf + braceIndent;
        edit.ValueOffset = int(before.size());
    } else {
        const QString before = u' ' + declaration;
        edit.Text = before + Value + QStringLiteral("; ");
        edit.ValueOffset = int(before.size());
    }
    edit.ValueLength = int(Value.size());
    return edit;
}

// Puts the declaration in front of the one at index Before. That path does not look for Name in
// the block, so a caller that wants an existing one changed has to go through SetDeclaration. An
// index out of range or an empty value is passed on to SetDeclaration, which appends, replaces or
// removes.
TTextEdit InsertDeclaration(const QString &Text, const TDeclarationBlock &Block, int Before,
                            const QString &Name, const QString &Value, const TRuleLayout &Layout)
{
    if (Before < 0 || Before >= Block.Declarations.size() || Value.isEmpty())
        return SetDeclaration(Text, Block, Name, Value, Layout);
    const TDeclaration &d = Block.Declarations[Before];
    const QString declaration = Name.trimmed() + QStringLiteral(": ");
    const QString indent = lineIndent(Text, d.NameStart);
    // Only blanks before it on its line: the new one takes that line's place.
    int lineStart = d.NameStart;
    while (lineStart > 0 && Text.at(lineStart - 1) != u'\n' && Text.at(lineStart - 1) != u'\r')
        --lineStart;
    // The distance from the line's start equals the indent only when nothing but blanks stand
    // before the name. For "  b: 2" both are 2, so the new declaration gets a line of its own; for
    // the "b" in "{a: 1; b: 2}" they are 7 and 0, and it stays on the line.
    const bool ownLine = d.NameStart - lineStart == indent.size();
    TTextEdit edit;
    edit.Offset = d.NameStart;
    edit.Text = declaration + Value + (ownLine ? u';' + kInspectorCrLf + indent : QStringLiteral("; "));
    edit.ValueOffset = int(declaration.size());
    edit.ValueLength = int(Value.size());
    return edit;
}

// Walks back from the "{" to just behind the previous "}", "{" or ";", by at most MaxChars
// characters. In "a{}b{" with Open at 4 it stops at 3, the "b".
int PreludeStart(const QString &Text, int Open, int MaxChars)
{
    const int limit = std::max(0, Open - MaxChars);
    int p = Open;
    while (p > limit) {
        const QChar c = Text.at(p - 1);
        if (c == u'}' || c == u'{' || c == u';')
            break;
        --p;
    }
    return p;
}

// Tells at-rules whose braces hold further rules, such as @media, from those that hold
// declarations. Only the latter are listed, so an unknown at-keyword counts as grouping.
bool IsGroupingAtRule(const QString &Prelude)
{
    // Comments before the at-keyword do not count.
    QString s = Prelude;
    // After a removal p stays where it is, because the text behind the comment has moved up to it.
    // An unclosed comment takes the rest of the text with it.
    for (int p = 0; (p = int(s.indexOf(QLatin1String("/*"), p))) >= 0;) {
        const int e = int(s.indexOf(QLatin1String("*/"), p + 2));
        s.remove(p, e < 0 ? s.size() - p : e + 2 - p);
    }
    s = s.trimmed();
    if (!s.startsWith(u'@'))
        return false;
    int e = 1;
    while (e < s.size() && (s.at(e).isLetterOrNumber() || s.at(e) == u'-'))
        ++e;
    const QString keyword = s.mid(1, e - 1).toLower();
    static const QStringList declarationRules = {
        "font-face", "page",         "counter-style", "property",        "font-palette-values",
        "viewport",  "-ms-viewport", "position-try",  "view-transition", "-webkit-viewport"};
    return !declarationRules.contains(keyword);
}

// --- tags ------------------------------------------------------------------

int TTagText::IndexOf(const QString &Name) const
{
    // Of repeated attributes the first is found, which is also the one browsers keep.
    for (int i = 0; i < Attributes.size(); ++i)
        if (Attributes[i].Name.compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// An attribute without a value and one with an empty value both come out as "name="; HasValue
// keeps the difference.
QStringList TTagText::Params() const
{
    QStringList lines;
    for (const TTagAttribute &a : Attributes)
        lines << a.Name + QLatin1Char('=') + a.Value;
    return lines;
}

// Needs "<" directly followed by a name, so an end tag such as "</b>" is refused. A tag cut off
// before its ">" is still accepted, with Closed left unset.
bool ParseTagText(const QString &Tag, TTagText &Out)
{
    Out = TTagText();
    const int n = int(Tag.size());
    if (n < 2 || Tag.at(0) != u'<')
        return false;
    int p = 1;
    const int nameStart = p;
    while (p < n && isAttributeNameChar(Tag, p) && Tag.at(p) != u'/')
        ++p;
    Out.Name = Tag.mid(nameStart, p - nameStart);
    if (Out.Name.isEmpty())
        return false;
    // The place for new attributes until a ">" is met, so an unclosed tag takes them right behind
    // its name.
    Out.InsertAt = p;
    while (p < n) {
        const int start = p;
        while (p < n && isBlank(Tag.at(p)))
            ++p;
        if (p >= n)
            break;
        const QChar c = Tag.at(p);
        if (c == u'>') {
            Out.Closed = true;
            int at = p;
            // New attributes go before the "/" and one blank in front of it. In "<br />" the ">"
            // is at 5, the "/" at 4 and the blank at 3, so InsertAt becomes 3.
            if (at > 0 && Tag.at(at - 1) == u'/') {
                --at;
                if (at > 0 && isBlank(Tag.at(at - 1)))
                    --at;
            }
            Out.InsertAt = std::max(at, nameStart + int(Out.Name.size()));
            break;
        }
        if (!isAttributeNameChar(Tag, p)) {
            // A stray quote or "/": nothing of ours.
            ++p;
            continue;
        }
        TTagAttribute a;
        a.Start = start;
        a.NameStart = p;
        while (p < n && isAttributeNameChar(Tag, p))
            ++p;
        a.Name = Tag.mid(a.NameStart, p - a.NameStart);
        int q = p;
        while (q < n && isBlank(Tag.at(q)))
            ++q;
        if (q < n && Tag.at(q) == u'=') {
            ++q;
            while (q < n && isBlank(Tag.at(q)))
                ++q;
            a.HasValue = true;
            a.ValueStart = q;
            if (q < n && (Tag.at(q) == u'"' || Tag.at(q) == u'\'')) {
                a.Quote = Tag.at(q);
                const int close = int(Tag.indexOf(a.Quote, q + 1));
                // A quote that does not close takes the rest of the tag as its value.
                const int end = close < 0 ? n : close;
                a.Value = Tag.mid(q + 1, end - q - 1);
                p = close < 0 ? n : close + 1;
            } else {
                p = q;
                // A "/" does not end a bare value, as addresses such as a/b contain it.
                while (p < n && !isBlank(Tag.at(p)) && Tag.at(p) != u'>')
                    ++p;
                a.Value = Tag.mid(q, p - q);
            }
            a.ValueEnd = p;
        } else {
            // p stays at the end of the name, not at q, so the blanks after it belong to the next
            // attribute and go when that one is removed.
            a.ValueStart = a.ValueEnd = p;
        }
        Out.Attributes << a;
    }
    return true;
}

// Quote is the wanted quote on entry and the one used on return; null allows a bare value and
// stays null if one is given. A value containing the wanted quote switches to the other kind, and
// only when it has both is the wanted one written as a character reference.
QString QuoteAttributeValue(const QString &Value, QChar &Quote)
{
    if (Quote.isNull()) {
        if (canStandBare(Value))
            return Value;
        Quote = u'"';
    }
    const QChar other = Quote == u'"' ? QChar(u'\'') : QChar(u'"');
    QString v = Value;
    if (v.contains(Quote)) {
        if (!v.contains(other))
            Quote = other;
        else
            v.replace(Quote, Quote == u'"' ? QStringLiteral("&quot;") : QStringLiteral("&#39;"));
    }
    return Quote + v + Quote;
}

// Replaces as little of the tag as it can, so the quote style and spacing of the other attributes
// survive. Removal starts at the blanks before the name, which leaves no double gap.
TTextEdit SetTagAttributeText(const QString &Tag, const TTagText &Parsed, const QString &Name,
                              const QString &Value, bool Remove)
{
    Q_UNUSED(Tag);
    TTextEdit edit;
    const int index = Parsed.IndexOf(Name);
    if (Remove) {
        if (index >= 0) {
            const TTagAttribute &a = Parsed.Attributes[index];
            edit.Offset = a.Start;
            edit.Length = a.ValueEnd - a.Start;
        }
        return edit;
    }
    if (index >= 0) {
        const TTagAttribute &a = Parsed.Attributes[index];
        if (a.HasValue && a.Value == Value)
            return edit;
        if (!a.HasValue) {
            QChar quote(u'"');
            const QString quoted = QuoteAttributeValue(Value, quote);
            // The value is added right behind the name, so "disabled" becomes disabled="x"; the
            // selection skips the "=" and the opening quote.
            edit.Offset = a.ValueEnd;
            edit.Text = QLatin1Char('=') + quoted;
            edit.ValueOffset = 2;
            edit.ValueLength = int(quoted.size()) - 2;
            return edit;
        }
        QChar quote = a.Quote;
        const QString quoted = QuoteAttributeValue(Value, quote);
        if (!a.Quote.isNull() && quote == a.Quote) {
            // The quotes stay; only what is between them changes.
            edit.Offset = a.InnerStart();
            edit.Length = a.InnerLength();
            edit.Text = quoted.mid(1, quoted.size() - 2);
            edit.ValueLength = int(edit.Text.size());
            return edit;
        }
        // The attribute was bare or its quote had to change, so the old value goes together with
        // its quotes. The selection leaves out the new quotes, if there are any.
        edit.Offset = a.ValueStart;
        edit.Length = a.ValueEnd - a.ValueStart;
        edit.Text = quoted;
        edit.ValueOffset = quote.isNull() ? 0 : 1;
        edit.ValueLength = int(quoted.size()) - (quote.isNull() ? 0 : 2);
        return edit;
    }
    // Asking for a quote from the start means the result is always quoted, which the fixed
    // subtraction of 2 below relies on. For id and x the text before the quote is 4 long, so the
    // selection starts at 5 with length 1.
    QChar quote(u'"');
    const QString quoted = QuoteAttributeValue(Value, quote);
    const QString before = QLatin1Char(' ') + Name + QLatin1Char('=');
    edit.Offset = Parsed.InsertAt;
    edit.Text = before + quoted;
    edit.ValueOffset = int(before.size()) + 1;
    edit.ValueLength = int(quoted.size()) - 2;
    return edit;
}

} // namespace webtools
