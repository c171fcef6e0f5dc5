/*
 * Turns script text of either dialect into a token list in one forward pass. TLexer alternates
 * between skipping blanks and comments and calling the reader that the next character selects. The
 * readers share one cursor, i, and leave it just behind what they consumed; line and lineStart
 * follow it so that a position can be worked out wherever it is needed. Text that cannot be read
 * ends the pass with an ETranslateError, and the tokens gathered so far are dropped.
 */
#include "extensibility/translate/scripttokens.h"

namespace extensibility {

namespace {

// Order matters: op() takes the first entry the text starts with, so a longer spelling must stand
// before its own prefix. With ":" ahead of ":=", the text "a:=1" would give ":" and "=".
const char *const kPascalOps[] = {":=", "<>", "<=", ">=", "..", "+", "-", "*", "/", "=", "<",
                                  ">",  "(",  ")",  "[",  "]",  ",", ";", ":", ".", "^", "@"};
// Longest first here too: "<<=" before "<<", and "<<" before "<". Otherwise "x<<=2" would fall
// apart into a shift and an assignment.
const char *const kCppOps[] = {"<<=", ">>=", "==", "!=", "<=", ">=", "&&", "||", "++", "--",
                               "+=",  "-=",  "*=", "/=", "%=", "&=", "|=", "^=", "<<", ">>",
                               "->",  "::",  "+",  "-",  "*",  "/",  "%",  "=",  "<",  ">",
                               "!",   "&",   "|",  "^",  "~",  "?",  ":",  ";",  ",",  ".",
                               "(",   ")",   "[",  "]",  "{",  "}",  "#"};

// Holds the source by reference, so the string must outlive the lexer. An instance serves for one
// run, since the cursor is not reset.
class TLexer {
public:
    TLexer(const QString &S, TDialect D) : s(S), n(S.size()), dialect(D) {}

    // The list ends with an End token that carries the position behind the last character. Empty
    // text gives that token alone.
    std::vector<TToken> run()
    {
        std::vector<TToken> out;
        for (;;) {
            skipBlank();
            TToken t;
            // Taken after skipBlank, so the position is that of the token's first character and
            // not of the blanks before it.
            t.Line = line;
            t.Column = column();
            if (i >= n) {
                out.push_back(t);
                return out;
            }
            const QChar c = s.at(i);
            if (isIdentStart(c)) {
                const qsizetype from = i;
                while (i < n && isIdentPart(s.at(i)))
                    ++i;
                t.Kind = TTok::Ident;
                t.Text = s.mid(from, i - from);
                t.Lower = t.Text.toLower();
            } else if (c.isDigit() || (c == QLatin1Char('$') && dialect == TDialect::Pascal) ||
                       (c == QLatin1Char('.') && at(i + 1).isDigit())) {
                // A dot opens a number only with a digit behind it: ".5" comes here, while "a.b"
                // and ".." go on to the operators.
                t.Kind = TTok::Number;
                t.Text = number(t);
            } else if (c == QLatin1Char('\'') ||
                       (dialect == TDialect::Pascal && c == QLatin1Char('#')) ||
                       (dialect == TDialect::Cpp && c == QLatin1Char('"'))) {
                // The Pascal "#" must be caught before the operators, because #13 is part of a
                // string there. In the C-like dialect the same sign is an operator.
                t.Kind = TTok::String;
                t.Text = dialect == TDialect::Pascal ? pascalString(t) : cppString(t);
            } else {
                t.Kind = TTok::Op;
                t.Text = op(t);
            }
            out.push_back(std::move(t));
        }
    }

private:
    const QString &s;
    const qsizetype n;
    const TDialect dialect;
    qsizetype i = 0;
    int line = 1;
    qsizetype lineStart = 0;

    // Gives a null character past the end, which equals none of the characters compared here, so
    // look-ahead such as at(i + 1) needs no range check.
    QChar at(qsizetype k) const { return k < n ? s.at(k) : QChar(); }
    int column() const { return int(i - lineStart) + 1; }

    [[noreturn]] void fail(int Line, int Column, const QString &Message) const
    {
        throw ETranslateError{Line, Column, Message};
    }

    static bool isIdentStart(QChar c) { return c == QLatin1Char('_') || c.isLetter(); }
    static bool isIdentPart(QChar c) { return c == QLatin1Char('_') || c.isLetterOrNumber(); }

    // Must be called while i still stands on the line break: with the break at index 4, lineStart
    // becomes 5 and the character there gets column 1.
    void newline()
    {
        ++line;
        lineStart = i + 1;
    }

    // Skips blanks, line breaks and comments. Both dialects read C-style
    // block comments: the preprocessor's directives are written in them.
    void skipBlank()
    {
        while (i < n) {
            const QChar c = s.at(i);
            if (c == QLatin1Char('\n')) {
                newline();
                ++i;
            } else if (c.isSpace() || c == QChar(0xFEFF)) {
                ++i;
            } else if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('/')) {
                // Stops on the line break without consuming it, so the next turn of the outer loop
                // counts the line.
                while (i < n && s.at(i) != QLatin1Char('\n'))
                    ++i;
            } else if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
                blockComment(2, QStringLiteral("*/"));
            } else if (dialect == TDialect::Pascal && c == QLatin1Char('{')) {
                blockComment(1, QStringLiteral("}"));
            } else if (dialect == TDialect::Pascal && c == QLatin1Char('(') &&
                       at(i + 1) == QLatin1Char('*')) {
                // Pascal only: in C-like text "(*" has to stay two operators.
                blockComment(2, QStringLiteral("*)"));
            } else {
                return;
            }
        }
    }

    void blockComment(int OpenLength, const QString &Close)
    {
        // Kept because an unclosed comment is reported where it opens, while the scan has by then
        // reached the end of the text.
        const int l = line, col = column();
        i += OpenLength;
        while (i < n) {
            if (s.at(i) == QLatin1Char('\n'))
                newline();
            if (QStringView(s).mid(i).startsWith(Close)) {
                i += Close.size();
                return;
            }
            ++i;
        }
        fail(l, col, QStringLiteral("Unterminated comment"));
    }

    QString number(const TToken &T)
    {
        if (s.at(i) == QLatin1Char('$') ||
            (dialect == TDialect::Cpp && s.at(i) == QLatin1Char('0') &&
             (at(i + 1) == QLatin1Char('x') || at(i + 1) == QLatin1Char('X')))) {
            // Both prefixes come out in the JavaScript form: "$1F" skips one character, "0x1F"
            // two, and each gives "0x1F".
            i += s.at(i) == QLatin1Char('$') ? 1 : 2;
            const qsizetype from = i;
            while (i < n && isHex(s.at(i)))
                ++i;
            if (i == from)
                fail(T.Line, T.Column, QStringLiteral("Hexadecimal digits expected"));
            return QStringLiteral("0x") + s.mid(from, i - from);
        }
        const qsizetype from = i;
        while (i < n && s.at(i).isDigit())
            ++i;
        // "1..5" is a range: the dot after the 1 is not a decimal point.
        if (at(i) == QLatin1Char('.') && at(i + 1).isDigit()) {
            ++i;
            while (i < n && s.at(i).isDigit())
                ++i;
        }
        // An exponent is taken only if a digit follows, directly or after a sign. In "2e" the
        // letter is left for the next token.
        if ((at(i) == QLatin1Char('e') || at(i) == QLatin1Char('E')) &&
            (at(i + 1).isDigit() ||
             ((at(i + 1) == QLatin1Char('+') || at(i + 1) == QLatin1Char('-')) &&
              at(i + 2).isDigit()))) {
            i += 2;
            while (i < n && s.at(i).isDigit())
                ++i;
        }
        if (dialect == TDialect::Cpp)
            while (i < n && QStringLiteral("fFlLuU").contains(s.at(i)))
                ++i;
        QString text = s.mid(from, i - from);
        // JavaScript has no such suffixes, so "10UL" becomes "10" and "1.5f" becomes "1.5".
        while (!text.isEmpty() && QStringLiteral("fFlLuU").contains(text.back()))
            text.chop(1);
        // A leading zero would make an old-style octal literal in the output.
        while (text.size() > 1 && text.at(0) == QLatin1Char('0') && text.at(1).isDigit())
            text.remove(0, 1);
        // One digit is left at least: "007" gives "7", while "0" and "0.5" stay as they are.
        return text;
    }

    static bool isHex(QChar c)
    {
        return c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    }

    // 'text' with '' for a quote, joined with #13 or #$0D character codes.
    QString pascalString(const TToken &T)
    {
        QString value;
        // Each turn reads one quoted piece or one character code. Pieces must touch: 'a'#13'b' is
        // one token, but a blank between them ends it.
        for (;;) {
            if (at(i) == QLatin1Char('\'')) {
                ++i;
                for (;;) {
                    if (i >= n || s.at(i) == QLatin1Char('\n'))
                        fail(T.Line, T.Column, QStringLiteral("Unterminated string"));
                    if (s.at(i) == QLatin1Char('\'')) {
                        if (at(i + 1) != QLatin1Char('\''))
                            break;
                        // Moves to the second quote of the pair, which is then added as text:
                        // 'it''s' gives it's.
                        ++i;
                    }
                    value += s.at(i++);
                }
                ++i;
            } else if (at(i) == QLatin1Char('#')) {
                // A bad code is reported at its own "#" and not at the start of the string.
                const int col = column();
                ++i;
                bool ok = false;
                uint code = 0;
                // Also records the base: from equals i for decimal digits and lies one further
                // after "$". So "#$0D" is read in base 16 and gives 13.
                const qsizetype from = at(i) == QLatin1Char('$') ? i + 1 : i;
                qsizetype e = from;
                while (e < n && (from == i ? s.at(e).isDigit() : isHex(s.at(e))))
                    ++e;
                code = s.mid(from, e - from).toUInt(&ok, from == i ? 10 : 16);
                // ok is false when no digit follows or the number overflows; the upper limit is
                // what one QChar can hold.
                if (!ok || code > 0xFFFF)
                    fail(line, col, QStringLiteral("Invalid character code"));
                value += QChar(ushort(code));
                i = e;
            } else {
                return value;
            }
        }
    }

    QString cppString(const TToken &T)
    {
        // Either quote may open the string and only the same one closes it, so "it's" needs no
        // escape.
        const QChar quote = s.at(i++);
        QString value;
        for (;;) {
            if (i >= n || s.at(i) == QLatin1Char('\n'))
                fail(T.Line, T.Column, QStringLiteral("Unterminated string"));
            QChar c = s.at(i++);
            if (c == quote)
                return value;
            if (c != QLatin1Char('\\')) {
                value += c;
                continue;
            }
            if (i >= n)
                fail(T.Line, T.Column, QStringLiteral("Unterminated string"));
            c = s.at(i++);
            switch (c.unicode()) {
            case 'n':
                value += QLatin1Char('\n');
                break;
            case 'r':
                value += QLatin1Char('\r');
                break;
            case 't':
                value += QLatin1Char('\t');
                break;
            case '0':
                value += QChar(0);
                break;
            case 'x':
            case 'u': {
                const qsizetype from = i;
                // Fewer digits are accepted and further ones stay text: "\x414" gives "A" followed
                // by "4".
                const int max = c == QLatin1Char('x') ? 2 : 4;
                while (i < n && i - from < max && isHex(s.at(i)))
                    ++i;
                if (i == from)
                    fail(line, column(), QStringLiteral("Hexadecimal digits expected"));
                value += QChar(ushort(s.mid(from, i - from).toUInt(nullptr, 16)));
                break;
            }
            default:
                value += c;
                break; // \\ \" \' and anything else as itself
            }
        }
    }

    QString op(const TToken &T)
    {
        const QStringView rest = QStringView(s).mid(i);
        // Generic because the two lists are arrays of different lengths and therefore of different
        // types. No entry is empty, so an empty result can only mean that nothing matched.
        const auto match = [&](const auto &List) -> QString {
            for (const char *o : List)
                if (rest.startsWith(QLatin1String(o))) {
                    i += qsizetype(qstrlen(o));
                    return QLatin1String(o);
                }
            return QString();
        };
        const QString found = dialect == TDialect::Pascal ? match(kPascalOps) : match(kCppOps);
        if (found.isEmpty())
            fail(T.Line, T.Column, QStringLiteral("Unexpected character \"%1\"").arg(s.at(i)));
        return found;
    }
};

} // namespace

// Source has to live only through the call, since the tokens hold their own copies of the text.
std::vector<TToken> Tokenize(const QString &Source, TDialect Dialect)
{
    return TLexer(Source, Dialect).run();
}

} // namespace extensibility
