#include "extensibility/script/refparams.h"

#include "extensibility/script/hostvarparams.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <vector>

namespace extensibility {

namespace {

bool isIdentStart(QChar C)
{
    return C.isLetter() || C == QLatin1Char('_') || C == QLatin1Char('$') || C.unicode() > 127;
}

bool isIdentPart(QChar C)
{
    return isIdentStart(C) || C.isDigit();
}

enum class TRefTok { None, Ident, Keyword, Number, String, Template, Regex, Punct };

// Words after which a "/" starts a regular expression, and which cannot end
// a statement by themselves.
const QSet<QString> &operatorWords()
{
    static const QSet<QString> words{
        QStringLiteral("return"), QStringLiteral("typeof"), QStringLiteral("instanceof"),
        QStringLiteral("in"),     QStringLiteral("of"),     QStringLiteral("new"),
        QStringLiteral("delete"), QStringLiteral("void"),   QStringLiteral("throw"),
        QStringLiteral("case"),   QStringLiteral("do"),     QStringLiteral("else"),
        QStringLiteral("yield"),  QStringLiteral("await")};
    return words;
}

struct TInsert {
    qsizetype At;
    QString Text;
};

enum class TPass { ReferenceParameters, LineNotes, HostVarArguments };

// An argument a var parameter can write back into: a name, or a member or
// element of one, on one line and without anything that runs when read.
bool isPlainReference(const QString &Arg)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^[A-Za-z_$][\w$]*(?:[ \t]*\.[ \t]*[A-Za-z_$][\w$]*|[ \t]*\[[ \t]*[\w$.'"]*[ \t]*\])*$)"));
    static const QSet<QString> notVariables{
        QStringLiteral("null"),      QStringLiteral("undefined"), QStringLiteral("true"),
        QStringLiteral("false"),     QStringLiteral("NaN"),       QStringLiteral("Infinity"),
        QStringLiteral("arguments"), QStringLiteral("new"),       QStringLiteral("typeof"),
        QStringLiteral("void"),      QStringLiteral("delete"),    QStringLiteral("function"),
        QStringLiteral("this")};
    if (!re.match(Arg).hasMatch())
        return false;
    qsizetype end = 0;
    while (end < Arg.size() &&
           (Arg.at(end).isLetterOrNumber() || Arg.at(end) == u'_' || Arg.at(end) == u'$'))
        ++end;
    const QString first = Arg.left(end);
    return !notVariables.contains(first) || (first == QLatin1String("this") && end < Arg.size());
}

// Names the script gives routines or members of its own: its calls of them
// are its own business, whatever the host calls its routines.
QSet<QString> ownRoutineNames(const QString &Source)
{
    static const QRegularExpression re(QStringLiteral(
        R"((?:\bfunction[ \t]+|\b(?:var|let|const)[ \t]+)([A-Za-z_$][\w$]*)|([A-Za-z_$][\w$]*)[ \t]*:(?!:)|\.[ \t]*([A-Za-z_$][\w$]*)[ \t]*=(?!=))"));
    QSet<QString> names;
    for (auto it = re.globalMatch(Source); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        for (int g = 1; g <= 3; ++g)
            if (!m.captured(g).isEmpty())
                names.insert(m.captured(g));
    }
    return names;
}

// A small JavaScript scanner: enough to tell code from strings, comments,
// templates and regular expressions, and to match braces.
class TScanner {
public:
    TScanner(const QString &S, TPass Pass) : s(S), n(S.size()), pass(Pass) {}

    QString run()
    {
        if (pass == TPass::ReferenceParameters && startsStrict(0))
            return s;
        if (pass == TPass::HostVarArguments)
            ownNames = ownRoutineNames(s);
        while (i < n)
            step();
        if (brokenSyntax || depth != 0 || !templates.empty() || !hostCalls.empty())
            return s;
        QString out;
        out.reserve(n + qsizetype(inserts.size()) * 48);
        qsizetype from = 0;
        std::stable_sort(inserts.begin(), inserts.end(),
                         [](const TInsert &A, const TInsert &B) { return A.At < B.At; });
        for (const TInsert &ins : inserts) {
            out += QStringView(s).mid(from, ins.At - from);
            out += ins.Text;
            from = ins.At;
        }
        out += QStringView(s).mid(from);
        return out;
    }

private:
    // A body open at brace depth Depth-1 that gets the epilogue or, for
    // strict code, keeps nested functions from being touched.
    struct TOpen {
        int Depth;
        bool Rewrite;
        bool Strict;
    };

    // A loop or function header whose ")" is still to come: where its "("
    // stood, at which bracket depth, on which line, and the first ";" at its
    // own level (the condition of a counting loop follows it).
    struct THeader {
        enum Kind { While, For, Function } What;
        int Parens; // bracket depth outside the "("
        int Line;
        qsizetype Start = -1; // just after the "("
        qsizetype FirstSemicolon = -1;
    };

    // A call of a host routine with var parameters, from its name to its ")".
    struct THostCall {
        bool Method;      // a member call (its result hands the values back)
        qsizetype NameAt; // where the routine's name starts
        QString Name;
        qsizetype OpenAt; // its "("
        int Parens = -1;  // bracket depth outside the "(", -1 before it is reached
        int Braces = 0;   // brace depth at the "("
        qsizetype ArgFrom = 0;
        std::vector<std::pair<qsizetype, qsizetype>> Args;
    };

    const QString &s;
    const qsizetype n;
    const TPass pass;
    qsizetype i = 0;
    std::vector<THostCall> hostCalls;
    QSet<QString> ownNames;
    // Line notes: headers awaiting their ")", and the "{" of bodies that
    // get a note, with the line it names.
    std::vector<THeader> headers;
    qsizetype headerOpen = -1; // the "(" that starts the next header
    THeader nextHeader{THeader::While, 0, 0};
    QHash<qsizetype, int> notedBodies;
    std::vector<int> doBodies; // brace depths inside the blocks of do loops
    bool lastBraceClosedDo = false;
    qsizetype lineFrom = 0;
    int lineAtFrom = 1;
    int depth = 0;
    int parens = 0;
    std::vector<int> templates; // brace depths at which a `${` returns to its template
    std::vector<TOpen> opens;
    std::vector<TInsert> inserts;
    TRefTok prev = TRefTok::None;
    QString prevText;
    bool brokenSyntax = false;
    // The next function body's "{" and whether it gets the prologue.
    qsizetype functionBody = -1;
    bool functionRewrite = false;
    // Set by "class" until its body's "{" is reached: class bodies are strict.
    bool pendingClass = false;
    int classParens = 0;

    QChar at(qsizetype k) const { return k < n ? s.at(k) : QChar(); }

    // 1-based line of position k; asked in increasing order as the scan goes.
    int lineOf(qsizetype k)
    {
        if (k < lineFrom) {
            lineFrom = 0;
            lineAtFrom = 1;
        }
        for (; lineFrom < k && lineFrom < n; ++lineFrom)
            if (s.at(lineFrom) == QLatin1Char('\n'))
                ++lineAtFrom;
        return lineAtFrom;
    }

    static QString note(int Line)
    {
        return QLatin1String(kLineNoteVariable) + QLatin1Char('=') + QString::number(Line);
    }

    // A header keyword ended at k: its "(" (after "await" in "for await")
    // starts a header that the note pass follows to its ")".
    void expectHeader(qsizetype k, THeader::Kind Kind, int Line)
    {
        k = skipSpace(k);
        qsizetype e;
        if (Kind == THeader::For && identAt(k, e) == QLatin1String("await"))
            k = skipSpace(e);
        if (Kind == THeader::Function) {
            if (at(k) == QLatin1Char('*'))
                k = skipSpace(k + 1);
            if (!identAt(k, e).isEmpty())
                k = skipSpace(e);
        }
        if (at(k) != QLatin1Char('('))
            return;
        headerOpen = k;
        nextHeader = {Kind, parens, Line};
    }

    // The ")" of the innermost open header is at i.
    void closeHeader()
    {
        const THeader h = headers.back();
        headers.pop_back();
        const qsizetype body = skipSpace(i + 1);
        if (at(body) == QLatin1Char('{')) {
            notedBodies.insert(body, h.Line);
        } else if (h.What == THeader::While) {
            // No block to note in: the condition notes the line at each turn.
            inserts.push_back({h.Start, note(h.Line) + QLatin1Char(',')});
        } else if (h.What == THeader::For && h.FirstSemicolon >= 0) {
            const qsizetype cond = h.FirstSemicolon + 1;
            const bool empty = at(skipSpace(cond)) == QLatin1Char(';');
            inserts.push_back(
                {cond, note(h.Line) + (empty ? QStringLiteral(",true") : QStringLiteral(","))});
        }
    }

    bool inStrict() const
    {
        for (const TOpen &o : opens)
            if (o.Strict)
                return true;
        return false;
    }

    // Skips blanks and comments from k; returns the next code position.
    qsizetype skipSpace(qsizetype k) const
    {
        while (k < n) {
            const QChar c = s.at(k);
            if (c.isSpace()) {
                ++k;
            } else if (c == QLatin1Char('/') && at(k + 1) == QLatin1Char('/')) {
                while (k < n && s.at(k) != QLatin1Char('\n'))
                    ++k;
            } else if (c == QLatin1Char('/') && at(k + 1) == QLatin1Char('*')) {
                const qsizetype e = s.indexOf(QLatin1String("*/"), k + 2);
                k = e < 0 ? n : e + 2;
            } else {
                break;
            }
        }
        return k;
    }

    // A "use strict" directive as the first statement from k.
    bool startsStrict(qsizetype k) const
    {
        k = skipSpace(k);
        for (const char *d : {"'use strict'", "\"use strict\""})
            if (QStringView(s).mid(k).startsWith(QLatin1String(d)))
                return true;
        return false;
    }

    QString identAt(qsizetype k, qsizetype &End) const
    {
        End = k;
        if (k >= n || !isIdentStart(s.at(k)))
            return QString();
        while (End < n && isIdentPart(s.at(End)))
            ++End;
        return s.mid(k, End - k);
    }

    // After "function" at k (just past the word): where its body opens, or
    // -1 when the parameter list is not plain names ("a, b"), in which case
    // the body can neither hand values back nor turn strict by itself.
    // Rewritable is false for generators and names called `arguments`.
    qsizetype plainHeader(qsizetype k, bool &Rewritable) const
    {
        Rewritable = true;
        k = skipSpace(k);
        if (at(k) == QLatin1Char('*')) {
            Rewritable = false;
            k = skipSpace(k + 1);
        }
        qsizetype e;
        if (!identAt(k, e).isEmpty())
            k = skipSpace(e);
        if (at(k) != QLatin1Char('('))
            return -1;
        k = skipSpace(k + 1);
        bool wantName = true;
        while (k < n && at(k) != QLatin1Char(')')) {
            if (wantName) {
                const QString name = identAt(k, e);
                if (name.isEmpty())
                    return -1;
                if (name == QLatin1String("arguments"))
                    Rewritable = false;
                k = skipSpace(e);
                wantName = false;
            } else {
                if (at(k) != QLatin1Char(','))
                    return -1; // a default value, a pattern or a rest parameter
                k = skipSpace(k + 1);
                wantName = true;
            }
        }
        if (at(k) != QLatin1Char(')'))
            return -1;
        k = skipSpace(k + 1);
        return at(k) == QLatin1Char('{') ? k : -1;
    }

    // The var arguments of a finished host call, made to write back.
    void finishHostCall(const THostCall &Call)
    {
        QList<int> positions;
        if (Call.Method) {
            const THostOutMethod &m = HostOutMethods().value(Call.Name);
            if (qsizetype(Call.Args.size()) != m.In + m.Out.size())
                return;
            inserts.push_back({Call.NameAt, QStringLiteral("__corvane_out_")});
            for (int k = 0; k < m.Out.size(); ++k)
                positions << m.In + k;
        } else {
            positions = HostRefArguments().value(Call.Name);
        }
        for (const int p : std::as_const(positions)) {
            if (p >= qsizetype(Call.Args.size()))
                continue;
            auto [from, to] = Call.Args[size_t(p)];
            while (from < to && s.at(from).isSpace())
                ++from;
            while (to > from && s.at(to - 1).isSpace())
                --to;
            const QString arg = s.mid(from, to - from);
            if (!isPlainReference(arg))
                continue;
            inserts.push_back({from, QStringLiteral("__corvane_var(")});
            inserts.push_back(
                {to, QStringLiteral(", function(__corvane_v){%1=__corvane_v;})").arg(arg)});
        }
    }

    // Punctuation that belongs to a host call being read.
    void hostCallPunct(QChar C)
    {
        if (hostCalls.empty())
            return;
        THostCall &call = hostCalls.back();
        if (call.Parens < 0) {
            if (C == QLatin1Char('(') && i == call.OpenAt) {
                call.Parens = parens;
                call.Braces = depth;
                call.ArgFrom = i + 1;
            }
            return;
        }
        if (depth != call.Braces)
            return;
        if (C == QLatin1Char(',') && parens == call.Parens + 1) {
            call.Args.emplace_back(call.ArgFrom, i);
            call.ArgFrom = i + 1;
        } else if (C == QLatin1Char(')') && parens == call.Parens + 1) {
            const bool none =
                call.Args.empty() &&
                QStringView(s).mid(call.ArgFrom, i - call.ArgFrom).trimmed().isEmpty();
            if (!none)
                call.Args.emplace_back(call.ArgFrom, i);
            const THostCall done = std::move(call);
            hostCalls.pop_back();
            finishHostCall(done);
        }
    }

    void token(TRefTok Kind, const QString &Text = QString())
    {
        prev = Kind;
        prevText = Text;
    }

    bool regexAllowed() const
    {
        switch (prev) {
        case TRefTok::None:
            return true;
        case TRefTok::Keyword:
            return true;
        case TRefTok::Ident:
        case TRefTok::Number:
        case TRefTok::String:
        case TRefTok::Template:
        case TRefTok::Regex:
            return false;
        case TRefTok::Punct:
            return prevText != QLatin1String(")") && prevText != QLatin1String("]") &&
                   prevText != QLatin1String("}");
        }
        return true;
    }

    void skipString(QChar Quote)
    {
        ++i;
        while (i < n && s.at(i) != Quote) {
            if (s.at(i) == QLatin1Char('\\'))
                ++i;
            else if (s.at(i) == QLatin1Char('\n')) {
                brokenSyntax = true;
                return;
            }
            ++i;
        }
        ++i;
    }

    // Template characters from i until the closing backtick, or until a
    // "${", which opens an expression that the scanner then reads as code.
    void skipTemplate()
    {
        while (i < n) {
            const QChar c = s.at(i);
            if (c == QLatin1Char('\\')) {
                i += 2;
            } else if (c == QLatin1Char('`')) {
                ++i;
                token(TRefTok::Template);
                return;
            } else if (c == QLatin1Char('$') && at(i + 1) == QLatin1Char('{')) {
                i += 2;
                templates.push_back(depth);
                ++depth;
                token(TRefTok::Punct, QStringLiteral("{"));
                return;
            } else {
                ++i;
            }
        }
    }

    void skipRegex()
    {
        ++i;
        bool inClass = false;
        while (i < n) {
            const QChar c = s.at(i);
            if (c == QLatin1Char('\\')) {
                i += 2;
                continue;
            }
            if (c == QLatin1Char('\n')) {
                brokenSyntax = true;
                return;
            }
            if (c == QLatin1Char('['))
                inClass = true;
            else if (c == QLatin1Char(']'))
                inClass = false;
            else if (c == QLatin1Char('/') && !inClass)
                break;
            ++i;
        }
        ++i;
        while (i < n && isIdentPart(s.at(i)))
            ++i;
        token(TRefTok::Regex);
    }

    void openBrace()
    {
        ++i;
        ++depth;
        if (pass == TPass::LineNotes) {
            const auto noted = notedBodies.constFind(i - 1);
            if (noted != notedBodies.cend())
                inserts.push_back({i, note(noted.value()) + QLatin1Char(';')});
        } else if (i - 1 == functionBody) {
            const bool strict = inStrict() || startsStrict(i);
            const bool rewrite = pass == TPass::ReferenceParameters && functionRewrite && !strict;
            if (rewrite)
                inserts.push_back({i, "var __corvaneF=__corvane_take(arguments.callee);try{"});
            opens.push_back({depth, rewrite, strict});
            functionBody = -1;
        } else if (pendingClass && parens == classParens) {
            opens.push_back({depth, false, true});
            pendingClass = false;
        }
        token(TRefTok::Punct, QStringLiteral("{"));
    }

    void closeBrace()
    {
        if (!templates.empty() && templates.back() == depth - 1) {
            templates.pop_back();
            --depth;
            ++i;
            skipTemplate();
            return;
        }
        if (!opens.empty() && opens.back().Depth == depth) {
            if (opens.back().Rewrite)
                inserts.push_back({i, "}finally{if(__corvaneF)__corvaneF.a=arguments;}"});
            opens.pop_back();
        }
        lastBraceClosedDo = !doBodies.empty() && doBodies.back() == depth;
        if (lastBraceClosedDo)
            doBodies.pop_back();
        --depth;
        if (depth < 0)
            brokenSyntax = true;
        ++i;
        token(TRefTok::Punct, QStringLiteral("}"));
    }

    void step()
    {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            return;
        }
        if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('/')) {
            i = skipSpace(i);
            return;
        }
        if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
            i = skipSpace(i);
            return;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            skipString(c);
            token(TRefTok::String);
            return;
        }
        if (c == QLatin1Char('`')) {
            ++i;
            skipTemplate();
            return;
        }
        if (c == QLatin1Char('/')) {
            if (regexAllowed()) {
                skipRegex();
            } else {
                ++i;
                token(TRefTok::Punct, QStringLiteral("/"));
            }
            return;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && at(i + 1).isDigit())) {
            while (i < n && (isIdentPart(s.at(i)) || s.at(i) == QLatin1Char('.')))
                ++i;
            token(TRefTok::Number);
            return;
        }
        if (isIdentStart(c) || c == QLatin1Char('\\')) {
            qsizetype e;
            const QString word = identAt(i, e);
            if (word.isEmpty()) { // an escape in a name: leave the whole text alone
                brokenSyntax = true;
                i = n;
                return;
            }
            const bool afterAsync = prev == TRefTok::Ident && prevText == QLatin1String("async");
            const bool member = prev == TRefTok::Punct && prevText == QLatin1String(".");
            const qsizetype wordAt = i;
            i = e;
            const bool afterDoBody =
                prev == TRefTok::Punct && prevText == QLatin1String("}") && lastBraceClosedDo;
            if (pass == TPass::LineNotes && !member) {
                // The "while" of a do loop with a block: the block notes the turn.
                if (word == QLatin1String("while") && !afterDoBody)
                    expectHeader(i, THeader::While, lineOf(wordAt));
                else if (word == QLatin1String("for"))
                    expectHeader(i, THeader::For, lineOf(wordAt));
                else if (word == QLatin1String("function"))
                    expectHeader(i, THeader::Function, lineOf(wordAt));
                else if (word == QLatin1String("do") && at(skipSpace(i)) == QLatin1Char('{')) {
                    notedBodies.insert(skipSpace(i), lineOf(wordAt));
                    doBodies.push_back(depth + 1);
                }
            }
            if (pass == TPass::HostVarArguments && !ownNames.contains(word) &&
                !(prev == TRefTok::Ident && prevText == QLatin1String("function"))) {
                const qsizetype open = skipSpace(i);
                const bool known =
                    member ? HostOutMethods().contains(word) : HostRefArguments().contains(word);
                if (known && at(open) == QLatin1Char('('))
                    hostCalls.push_back({member, wordAt, word, open, -1, 0, 0, {}});
            }
            if (word == QLatin1String("function") && !member) {
                bool rewritable = false;
                functionBody = plainHeader(i, rewritable);
                functionRewrite = rewritable && !afterAsync;
            } else if (word == QLatin1String("class") && !member) {
                pendingClass = true;
                classParens = parens;
            }
            token(operatorWords().contains(word) ? TRefTok::Keyword : TRefTok::Ident, word);
            return;
        }
        if (c == QLatin1Char('{')) {
            openBrace();
            return;
        }
        if (c == QLatin1Char('}')) {
            closeBrace();
            return;
        }
        if (pass == TPass::LineNotes) {
            if (c == QLatin1Char('(') && i == headerOpen) {
                headers.push_back(nextHeader);
                headers.back().Start = i + 1;
                headerOpen = -1;
            } else if (c == QLatin1Char(')') && !headers.empty() &&
                       headers.back().Parens == parens - 1) {
                closeHeader();
            } else if (c == QLatin1Char(';') && !headers.empty() &&
                       headers.back().Parens == parens - 1 && headers.back().FirstSemicolon < 0) {
                headers.back().FirstSemicolon = i;
            } else if (c == QLatin1Char('=') && at(i + 1) == QLatin1Char('>')) {
                // An arrow function's block body.
                const qsizetype body = skipSpace(i + 2);
                if (at(body) == QLatin1Char('{'))
                    notedBodies.insert(body, lineOf(i));
            }
        }
        if (pass == TPass::HostVarArguments)
            hostCallPunct(c);
        if (c == QLatin1Char('(') || c == QLatin1Char('['))
            ++parens;
        else if (c == QLatin1Char(')') || c == QLatin1Char(']'))
            --parens;
        ++i;
        token(TRefTok::Punct, QString(c));
    }
};

} // namespace

QString AddReferenceParameters(const QString &Source)
{
    return TScanner(Source, TPass::ReferenceParameters).run();
}

QString AddLineNotes(const QString &Source)
{
    return TScanner(Source, TPass::LineNotes).run();
}

QString AddHostVarArguments(const QString &Source)
{
    return TScanner(Source, TPass::HostVarArguments).run();
}

} // namespace extensibility
