/*
 * Finds the first problem that keeps a script, PHP or CSS text from being read, and reports it
 * with a line counted from 0. Scripts go to the acorn parser run in a QJSEngine; the bracket
 * scanner steps in when the parser cannot run, stops at a '<' or has only reached the end of the
 * text. PHP is judged by its scanner alone, and CSS by the validator, whose messages are filtered
 * down to the structural ones. Both scanners share a base that moves through the text, counts
 * lines and keeps a stack of the open brackets.
 */
#include "documents/syntax/syntaxcheck.h"

#include "documents/window/childdoc.h"
#include "language/jsxparser.h"
#include "language/validcss.h"

#include <QFile>
#include <QHash>
#include <QJSEngine>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <vector>

namespace documents {

namespace {

bool syntaxIsBreak(QChar C)
{
    return C == u'\n' || C == u'\r';
}

// isSpace() does not take U+FEFF, the byte order mark, for a space. Left out here, it would count
// as a word character below.
bool syntaxIsBlank(QChar C)
{
    return C.isSpace() || C == QChar(0xFEFF);
}

bool syntaxIsWordChar(QChar C)
{
    const char16_t c = C.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'$' || c == u'\\' || c == u'#' || (c > 0x7F && !syntaxIsBlank(C));
}

// One open bracket: '(', '[' or '{'; in scripts also '`' (the body of a
// template literal) and '$' (a "${" of one, closed by '}').
struct TSyntaxOpen {
    char16_t Kind;
    // Counted from 0; the messages add 1 when they show it.
    int Line;
};

QString syntaxBracketShown(char16_t Kind)
{
    switch (Kind) {
    case u'$':
        return QStringLiteral("${");
    case u'`':
        return QStringLiteral("`");
    default:
        return QString(QChar(Kind));
    }
}

// What both scanners share: the position with its line, the brackets open,
// and the first problem found.
class TSyntaxScanner {
public:
    explicit TSyntaxScanner(const QString &Text) : T(Text), N(Text.size()) {}

protected:
    // A reference, not a copy: the text must live until Run() has returned.
    const QString &T;
    const qsizetype N;
    qsizetype P = 0;
    int Line = 0;
    std::vector<TSyntaxOpen> Stack;
    TSyntaxProblem Problem;

    // Past the end this gives a null character, so a look at P + 1 needs no bounds check of its
    // own.
    QChar at(qsizetype I) const { return I < N ? T[I] : QChar(); }
    // One character on; a CR LF is one line break.
    void step()
    {
        // Reads T[P] unchecked, so callers make sure that P < N. In "a\r\nb" a step from index 1
        // moves P to 3 and Line up by one.
        const QChar c = T[P++];
        if (c == u'\r') {
            if (P < N && T[P] == u'\n')
                ++P;
            ++Line;
        } else if (c == u'\n') {
            ++Line;
        }
    }
    // A backslash and the character it escapes, a line break too.
    void escape()
    {
        // A backslash at the very end leaves P at N, and the caller's loop then ends as for any
        // text that stops too early.
        ++P;
        if (P < N)
            step();
    }
    // Walks instead of setting P, since the line breaks on the way must be counted. A target
    // between a CR and its LF is overshot by one.
    void stepTo(qsizetype Target)
    {
        while (P < Target)
            step();
    }
    // The first problem stays; later calls change nothing. The result is false in both cases, so
    // that a caller can report and give up in one statement.
    bool fail(int AtLine, const QString &Message)
    {
        if (!Problem.Found()) {
            Problem.Line = AtLine;
            Problem.Message = Message;
        }
        return false;
    }
    // Passes one character, so the two-character openers "${" and "#[" are pushed by their callers
    // instead.
    void open(char16_t Kind)
    {
        Stack.push_back({Kind, Line});
        ++P;
    }
    // For "(]" the wanted opener is '[' but the top is '(', which is reported with its line. On
    // failure neither P nor the stack moves, so the caller has to stop scanning or it would meet
    // the same bracket again.
    bool close(char16_t Closer)
    {
        const char16_t wanted = Closer == u')' ? u'(' : Closer == u']' ? u'[' : u'{';
        if (Stack.empty())
            return fail(
                Line, QStringLiteral("Unexpected '%1': nothing is open here.").arg(QChar(Closer)));
        const TSyntaxOpen top = Stack.back();
        if (top.Kind != wanted)
            return fail(Line, QStringLiteral("'%1' does not close the '%2' opened on line %3.")
                                  .arg(QChar(Closer))
                                  .arg(syntaxBracketShown(top.Kind))
                                  .arg(top.Line + 1));
        Stack.pop_back();
        ++P;
        return true;
    }
    // Names only the innermost bracket left open: "f({" reports the '{'. A problem found earlier
    // takes precedence.
    TSyntaxProblem finish()
    {
        if (!Problem.Found() && !Stack.empty()) {
            const TSyntaxOpen top = Stack.back();
            if (top.Kind == u'`')
                fail(top.Line, QStringLiteral("Unterminated template literal."));
            else
                fail(top.Line,
                     QStringLiteral("'%1' is never closed.").arg(syntaxBracketShown(top.Kind)));
        }
        return Problem;
    }
    bool blockComment()
    {
        const int start = Line;
        const qsizetype end = T.indexOf(QLatin1String("*/"), P + 2);
        if (end < 0)
            return fail(start, QStringLiteral("Unterminated comment."));
        stepTo(end + 2);
        return true;
    }
    // To the end of the line; in PHP a "?>" ends the comment too.
    void lineComment(bool Php)
    {
        // Stops in front of the line break or the "?>", leaving it to Run(): the break still has
        // to be counted, and the tag still has to end the code.
        while (P < N && !syntaxIsBreak(T[P])) {
            if (Php && T[P] == u'?' && at(P + 1) == u'>')
                return;
            ++P;
        }
    }
};

// --- Scripts ---------------------------------------------------------------------------------

class TJsScanner : public TSyntaxScanner {
public:
    using TSyntaxScanner::TSyntaxScanner;

    TSyntaxProblem Run()
    {
        if (T.startsWith(QLatin1String("#!")))
            lineComment(false);
        while (P < N) {
            // In the body of a template literal brackets and quotes are plain text, so it is read
            // apart from code.
            if (!Stack.empty() && Stack.back().Kind == u'`') {
                templateBody();
                continue;
            }
            const QChar c = T[P];
            if (syntaxIsBlank(c)) {
                step();
            } else if (c == u'/') {
                const QChar n = at(P + 1);
                if (n == u'/') {
                    lineComment(false);
                } else if (n == u'*') {
                    if (!blockComment())
                        break;
                } else if (FRegexAllowed && regex()) {
                    FRegexAllowed = false;
                } else {
                    // regex() moves P only when it succeeds, so P still stands on the slash here.
                    ++P;
                    FRegexAllowed = true;
                }
            } else if (c == u'\'' || c == u'"') {
                if (!string(c.unicode()))
                    break;
                FRegexAllowed = false;
            } else if (c == u'`') {
                open(u'`');
            } else if (c == u'(' || c == u'[' || c == u'{') {
                open(c.unicode());
                FRegexAllowed = true;
            } else if (c == u')' || c == u']' || c == u'}') {
                // close() looks for a '{' and would report the '$' entry as a mismatch, so the end
                // of a "${" is handled before it.
                if (c == u'}' && !Stack.empty() && Stack.back().Kind == u'$') {
                    Stack.pop_back(); // back in the template's body
                    ++P;
                    continue;
                }
                if (!close(c.unicode()))
                    break;
                // After a block a regular expression may start; after a
                // call or an index a slash divides.
                FRegexAllowed = c == u'}';
            } else if (c == u'<' && FRegexAllowed && jsx()) {
                FRegexAllowed = false;
            } else if (c.isDigit() || (c == u'.' && at(P + 1).isDigit())) {
                // Takes 0x1F, 1.5e3 and 10n in one go. 1e+5 is read as "1e", '+' and "5", which
                // ends with the same state.
                while (P < N && (syntaxIsWordChar(T[P]) || T[P] == u'.'))
                    ++P;
                FRegexAllowed = false;
            } else if (syntaxIsWordChar(c)) {
                const qsizetype start = P;
                while (P < N && syntaxIsWordChar(T[P]))
                    ++P;
                // A word is normally a value, after which a slash divides, as in "count / 2".
                // After a word such as return an expression starts, so in "return /a/" the slash
                // opens a regular expression.
                FRegexAllowed = expressionFollows(QStringView(T).mid(start, P - start));
            } else if ((c == u'+' || c == u'-') && at(P + 1) == c) {
                // In "i++ / 2" the word i has cleared FRegexAllowed and it stays cleared, so the
                // slash divides. Read as two plain operators, the plus signs would set it.
                P += 2; // ++ and -- leave the reading as it was
            } else {
                ++P;
                FRegexAllowed = true;
            }
        }
        return finish();
    }

private:
    // True where an expression may begin. It decides what two characters mean: a slash opens a
    // regular expression or divides, and '<' opens a JSX element or compares.
    bool FRegexAllowed = true;
    // JSX recognition may look ahead; all of it together stays in
    // proportion to the text.
    qint64 FJsxBudget = 0;

    static bool expressionFollows(QStringView Word)
    {
        static const QSet<QString> words = {
            QStringLiteral("return"), QStringLiteral("typeof"), QStringLiteral("instanceof"),
            QStringLiteral("in"),     QStringLiteral("of"),     QStringLiteral("new"),
            QStringLiteral("delete"), QStringLiteral("void"),   QStringLiteral("throw"),
            QStringLiteral("case"),   QStringLiteral("do"),     QStringLiteral("else"),
            QStringLiteral("yield"),  QStringLiteral("await")};
        return words.contains(Word.toString());
    }

    bool string(char16_t Quote)
    {
        // An unterminated string is reported on the line of its opening quote, even when escaped
        // line breaks carried it further down.
        const int start = Line;
        ++P;
        while (P < N) {
            const QChar c = T[P];
            if (c == Quote) {
                ++P;
                return true;
            }
            if (c == u'\\') {
                escape(); // an escaped line break continues the string
                continue;
            }
            if (syntaxIsBreak(c))
                return fail(start, QStringLiteral("Unterminated string."));
            ++P;
        }
        return fail(start, QStringLiteral("Unterminated string."));
    }

    // Reads up to the closing backtick or the next "${", which puts a '$' above the '`' so that
    // Run() reads code until the matching '}'. For `a${b}c` the stack holds '`', then '`' and '$',
    // then '`' again, then nothing. When the text ends first, the '`' stays on the stack and
    // finish() reports it.
    void templateBody()
    {
        while (P < N) {
            const QChar c = T[P];
            if (c == u'\\') {
                escape();
            } else if (c == u'`') {
                Stack.pop_back();
                ++P;
                FRegexAllowed = false;
                return;
            } else if (c == u'$' && at(P + 1) == u'{') {
                Stack.push_back({u'$', Line});
                P += 2;
                FRegexAllowed = true;
                return;
            } else {
                step();
            }
        }
    }

    // A regular expression literal ends on its own line; a slash that finds
    // no end there divides.
    bool regex()
    {
        // In a class such as the one in /[/]/ a slash is an ordinary character, so that literal
        // ends at the third slash, not the second.
        bool inClass = false;
        for (qsizetype q = P + 1; q < N; ++q) {
            const QChar c = T[q];
            if (syntaxIsBreak(c))
                return false;
            if (c == u'\\') {
                ++q;
            } else if (c == u'[') {
                inClass = true;
            } else if (c == u']') {
                inClass = false;
            } else if (c == u'/' && !inClass) {
                // P moves only now that the end is certain; the loop then passes flags such as gi.
                P = q + 1;
                while (P < N && syntaxIsWordChar(T[P]))
                    ++P;
                return true;
            }
        }
        return false;
    }

    bool jsx()
    {
        // A cheap test before the costly one: an element starts with a letter and a fragment with
        // '>', so "<=" or "< b" never reaches the parser.
        const QChar n = at(P + 1);
        if (!n.isLetter() && n != u'>')
            return false;
        // Zero means not set yet. A text of 1000 characters gets 12096.
        if (FJsxBudget == 0)
            FJsxBudget = qint64(N) * 8 + 4096;
        // The parser's position counts from 1, P from 0: hence P + 1 on the way in and pos - 1 on
        // the way out.
        int pos = int(P) + 1;
        if (!language::TJsxParser::CheckJsxFullTagString(T, pos, int(N - P), FJsxBudget))
            return false;
        // Walked, not jumped, because an element may span several lines.
        stepTo(pos - 1);
        return true;
    }
};

// --- PHP -------------------------------------------------------------------------------------

class TPhpScanner : public TSyntaxScanner {
public:
    using TSyntaxScanner::TSyntaxScanner;

    // Switches between markup, where brackets mean nothing, and code. The stack lives on across
    // "?>", so a '{' opened in one block may be closed in a later one, as templates do. The
    // results of the helpers are ignored here because the loop itself ends once a problem is
    // found.
    TSyntaxProblem Run()
    {
        bool code = false;
        while (P < N && !Problem.Found()) {
            if (!code) {
                code = openTag();
                continue;
            }
            const QChar c = T[P];
            if (syntaxIsBlank(c)) {
                step();
            } else if (c == u'?' && at(P + 1) == u'>') {
                P += 2;
                code = false;
            } else if (c == u'#') {
                if (at(P + 1) == u'[') { // an attribute, closed by ']'
                    Stack.push_back({u'[', Line});
                    P += 2;
                } else {
                    lineComment(true);
                }
            } else if (c == u'/' && at(P + 1) == u'/') {
                lineComment(true);
            } else if (c == u'/' && at(P + 1) == u'*') {
                blockComment();
            } else if (c == u'\'' || c == u'"' || c == u'`') {
                quoted(c.unicode());
            } else if (c == u'<' && T.mid(P, 3) == QLatin1String("<<<") && heredoc()) {
            } else if (c == u'(' || c == u'[' || c == u'{') {
                open(c.unicode());
            } else if (c == u')' || c == u']' || c == u'}') {
                close(c.unicode());
            } else if (syntaxIsWordChar(c)) {
                const qsizetype word = P;
                // In PHP '#' starts a comment, so it ends the word although syntaxIsWordChar()
                // accepts it.
                while (P < N && syntaxIsWordChar(T[P]) && T[P] != u'#')
                    ++P;
                // What follows __halt_compiler(); is data, not code.
                if (P - word == 15 && T.mid(word, 15).compare(QLatin1String("__halt_compiler"),
                                                              Qt::CaseInsensitive) == 0)
                    P = N;
            } else {
                ++P;
            }
        }
        return finish();
    }

private:
    // Markup up to the next "<?php", "<?=" or "<?" and a blank; true when
    // one was found (and passed).
    bool openTag()
    {
        const qsizetype tag = T.indexOf(QLatin1String("<?"), P);
        if (tag < 0) {
            P = N;
            return false;
        }
        stepTo(tag);
        // The name must be followed by a blank or the end of the text, so "<?phpx" is passed as
        // markup. The blank itself is left for Run(), which counts it if it is a line break.
        if (T.mid(P + 2, 3).compare(QLatin1String("php"), Qt::CaseInsensitive) == 0 &&
            (P + 5 >= N || syntaxIsBlank(T[P + 5]))) {
            P += 5;
            return true;
        }
        if (at(P + 2) == u'=' || syntaxIsBlank(at(P + 2))) {
            P += 2 + (at(P + 2) == u'=' ? 1 : 0);
            return true;
        }
        P += 2; // "<?xml" and the like are markup
        return false;
    }

    // '...', "..." and `...`; in the last two an interpolated "{$...}" or
    // "${...}" may hold strings of its own.
    bool quoted(char16_t Quote)
    {
        const int start = Line;
        ++P;
        while (P < N) {
            const QChar c = T[P];
            if (c == u'\\') {
                escape();
            } else if (c == Quote) {
                ++P;
                return true;
            } else if (Quote != u'\'' &&
                       ((c == u'{' && at(P + 1) == u'$') || (c == u'$' && at(P + 1) == u'{'))) {
                // The line of the opening quote goes along, so that braces never closed are
                // reported where the string began.
                if (!interpolation(start))
                    return false;
            } else {
                step();
            }
        }
        return fail(start, QStringLiteral("Unterminated string."));
    }

    bool interpolation(int StringStart)
    {
        // Both openers are two characters long with one brace, so the depth starts at 1. Strings
        // inside are read by quoted(), which keeps their braces out of the count: in "{$a["}"]}"
        // only the last brace ends it.
        P += 2;
        int depth = 1;
        while (P < N) {
            const QChar c = T[P];
            if (c == u'{') {
                ++depth;
                ++P;
            } else if (c == u'}') {
                ++P;
                if (--depth == 0)
                    return true;
            } else if (c == u'\'' || c == u'"') {
                if (!quoted(c.unicode()))
                    return false;
            } else {
                step();
            }
        }
        return fail(StringStart, QStringLiteral("Unterminated string."));
    }

    // "<<<ID", "<<<\"ID\"" or "<<<'ID'" and a line break; the body ends at
    // the first line that starts (after blanks) with ID not followed by a
    // character of a name. False when "<<<" starts no heredoc.
    bool heredoc()
    {
        // The opening is checked with q alone. When it turns out to be no heredoc, P still stands
        // on the '<', which Run() then passes as a plain character.
        qsizetype q = P + 3;
        while (q < N && (T[q] == u' ' || T[q] == u'\t'))
            ++q;
        const QChar quote = at(q);
        if (quote == u'"' || quote == u'\'')
            ++q;
        const qsizetype idStart = q;
        while (q < N && (T[q].isLetterOrNumber() || T[q] == u'_'))
            ++q;
        const QString id = T.mid(idStart, q - idStart);
        if (id.isEmpty() || id[0].isDigit())
            return false;
        if (quote == u'"' || quote == u'\'') {
            if (at(q) != quote)
                return false;
            ++q;
        }
        if (!syntaxIsBreak(at(q)))
            return false;
        const int start = Line;
        // P is put on the line break itself, so that the first step() counts it.
        P = q;
        while (P < N) {
            step(); // to the start of the next line
            qsizetype s = P;
            while (s < N && (T[s] == u' ' || T[s] == u'\t'))
                ++s;
            if (QStringView(T).mid(s).startsWith(id) &&
                !(s + id.size() < N &&
                  (T[s + id.size()].isLetterOrNumber() || T[s + id.size()] == u'_'))) {
                // Code may follow the closing name on its line, such as ';' or ')', so reading
                // goes on directly behind it.
                P = s + id.size();
                return true;
            }
            while (P < N && !syntaxIsBreak(T[P]))
                ++P;
        }
        return fail(start, QStringLiteral("Unterminated heredoc: \"%1\" never ends it.").arg(id));
    }
};

// --- Style sheets ----------------------------------------------------------------------------

// The validator's messages that mean the text cannot be read as CSS (the
// others judge properties and values).
bool cssIsStructuralError(const QString &Message)
{
    using namespace language::cssmsg;
    // These five must match the whole message once trimmed; the block error below is known by its
    // beginning.
    for (const language::CssError *e :
         {&ceBraceCount, &ceBraceBeforeOpen, &ceMissingQuote, &ceSemicolons, &ceInternal})
        if (Message.trimmed() == QLatin1String(e->MsgToShow))
            return true;
    return Message.startsWith(QLatin1String("Parsing error in block"));
}

int syntaxLineOf(const QString &Text, qsizetype Index)
{
    int line = 0;
    for (qsizetype i = 0; i < Index && i < Text.size(); ++i) {
        if (Text[i] == u'\n')
            ++line;
        else if (Text[i] == u'\r' && !(i + 1 < Text.size() && Text[i + 1] == u'\n'))
            ++line;
    }
    return line;
}

// The parser's text, read once per data folder.
QString acornSource(const QString &DataFolder)
{
    static QMutex lock;
    static QHash<QString, QString> read;
    // Guards the table against calls from several threads. The result is copied while the lock is
    // still held.
    const QMutexLocker hold(&lock);
    auto it = read.find(DataFolder);
    if (it == read.end()) {
        // The name is joined on directly, so DataFolder must end with a slash.
        QFile file(DataFolder + QStringLiteral("scripts/acorn/acorn.js"));
        QString text;
        if (file.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(file.readAll());
        // A file that could not be read is stored as an empty text and not tried again;
        // ParseJavaScript takes that as having no parser.
        it = read.insert(DataFolder, text);
    }
    return *it;
}

} // namespace

// Has to name the same types as the switch in CheckSyntax, which answers other types with an empty
// result, as if no problem was found.
bool HasSyntaxCheck(int DocType)
{
    return DocType == dtCSS || DocType == dtJavaScript || DocType == dtPHP;
}

TSyntaxProblem CheckSyntax(const QString &Text, int DocType, const QString &CssProfile,
                           const QString &DataFolder)
{
    switch (DocType) {
    case dtCSS:
        return CheckCssSyntax(Text, CssProfile, DataFolder);
    case dtJavaScript:
        return CheckJavaScriptSyntax(Text, DataFolder);
    case dtPHP:
        return ScanPhpSyntax(Text);
    default:
        return {};
    }
}

TSyntaxProblem ScanScriptSyntax(const QString &Text)
{
    return TJsScanner(Text).Run();
}

TSyntaxProblem ScanPhpSyntax(const QString &Text)
{
    return TPhpScanner(Text).Run();
}

// No value means the parser could not judge the text, because it is missing or the engine failed.
// A value that is not Found() means the text was accepted.
std::optional<TSyntaxProblem> ParseJavaScript(const QString &Text, const QString &DataFolder)
{
    const QString parser = acornSource(DataFolder);
    if (parser.isEmpty())
        return std::nullopt;
    // An engine of this call's own: an engine serves only the thread that
    // made it, and making one costs little beside the parse.
    QJSEngine engine;
    if (engine.evaluate(parser, QStringLiteral("acorn.js")).isError())
        return std::nullopt;
    // Script or module alike: import, export and await are taken anywhere,
    // as a file does not say which of the two it is.
    QJSValue parse = engine.evaluate(QStringLiteral(
        "(function (text) {\n"
        "  try {\n"
        "    acorn.parse(text, {ecmaVersion: 'latest', sourceType: 'script',\n"
        "      allowImportExportEverywhere: true, allowAwaitOutsideFunction: true,\n"
        "      allowReturnOutsideFunction: true, allowHashBang: true});\n"
        "    return null;\n"
        "  } catch (e) {\n"
        "    if (!(e instanceof SyntaxError) || !e.loc || /stack space/.test(e.message)) throw e;\n"
        "    return {line: e.loc.line, column: e.loc.column, pos: e.pos, message: e.message};\n"
        "  }\n"
        "})"));
    // The text is passed as an argument, so its quotes and line breaks need no escaping. There are
    // three outcomes: null when accepted, an object for a syntax error, and a rethrown error for
    // anything else.
    const QJSValue answer = parse.call({QJSValue(Text)});
    if (answer.isError() || engine.hasError())
        return std::nullopt; // the engine's own limits (a nesting too deep), not the text
    if (answer.isNull())
        return TSyntaxProblem{};
    TSyntaxProblem p;
    p.Line = answer.property(QStringLiteral("line")).toInt() - 1;
    p.Column = answer.property(QStringLiteral("column")).toInt();
    p.Position = answer.property(QStringLiteral("pos")).toInt();
    QString message = answer.property(QStringLiteral("message")).toString();
    // Acorn ends its messages with "(line:column)"; the line is shown apart.
    static const QRegularExpression place(QStringLiteral("\\s*\\(\\d+:\\d+\\)$"));
    message.remove(place);
    p.Message = message + QStringLiteral(" (column %1)").arg(p.Column + 1);
    return p;
}

TSyntaxProblem CheckJavaScriptSyntax(const QString &Text, const QString &DataFolder)
{
    const std::optional<TSyntaxProblem> parsed = ParseJavaScript(Text, DataFolder);
    if (!parsed)
        return ScanScriptSyntax(Text);
    if (!parsed->Found())
        return *parsed;
    // Acorn's position counts UTF-16 units, as QString does, so it indexes Text directly.
    const qsizetype at = parsed->Position;
    // JSX is no ECMAScript: the parser stops at its first element, which the
    // scanner reads.
    if (at >= 0 && at < Text.size() && Text[at] == u'<')
        return ScanScriptSyntax(Text);
    // At the end of the text the parser can say only that it ended; the
    // scanner names the bracket left open and its line.
    if (Text.mid(at).trimmed().isEmpty())
        if (const TSyntaxProblem open = ScanScriptSyntax(Text); open.Found())
            return open;
    // The parser's report also stands when the text merely ended and the scanner found nothing
    // open, as after "a =".
    return *parsed;
}

TSyntaxProblem CheckCssSyntax(const QString &Text, const QString &Profile,
                              const QString &DataFolder)
{
    language::TCSSVldtnRslts results;
    bool nothing = true;
    language::ValidateCssText(Text, Profile, false, nothing, DataFolder, results);
    // Points into results, which must stay unchanged until the end. The smallest Start wins, as
    // the messages are not assumed to come in text order.
    const language::TVldtnMsg *first = nullptr;
    for (const language::TCSSVldtnRslt &r : results)
        for (const language::TVldtnMsg &m : r.Messages)
            if (m.MsgType == language::msgError && cssIsStructuralError(m.MsgToShow) &&
                (!first || m.Start < first->Start))
                first = &m;
    if (!first)
        return {};
    TSyntaxProblem p;
    // Start counts from 1 and syntaxLineOf() from 0; a Start of 0 would give -1 and is lifted to
    // the start of the text.
    p.Line = syntaxLineOf(Text, std::max(0, first->Start - 1));
    p.Message = first->MsgToShow.trimmed();
    return p;
}

} // namespace documents
