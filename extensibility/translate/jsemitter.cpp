// The JavaScript emitter of the script front ends. It walks the shared tree
// and writes each statement on its source line (padding with line breaks,
// never splitting one), resolves names against the script's own declarations
// and the host's names, and gives the constructs JavaScript lacks their
// meaning through the run-time helpers (their names start with "$", which no
// script name can).

#include "extensibility/script/hostvarparams.h"
#include "extensibility/translate/scriptparsers.h"
#include "extensibility/translate/scripttranslator.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <functional>

namespace extensibility {

namespace {

// Writes a program tree from either parser as JavaScript text. TranslateScript parses the source
// and gives the tree to one TEmitter, whose statement methods append to a shared output while the
// expression methods return text for them to place. Names are recorded in a stack of scopes before
// the code using them is written, and a lookup tries the script's names first, then the host's,
// then possible members of a with object. Stores go through assign, which picks the form that
// suits the target. What cannot be translated ends the run with an ETranslateError.
bool isTextType(const QString &T)
{
    return T == QLatin1String("string") || T == QLatin1String("char") ||
           T == QLatin1String("ansistring") || T == QLatin1String("widestring") ||
           T == QLatin1String("unicodestring") || T == QLatin1String("shortstring") ||
           T == QLatin1String("ansichar") || T == QLatin1String("widechar");
}

bool isNumberType(const QString &T)
{
    static const QSet<QString> types = {
        QStringLiteral("integer"),  QStringLiteral("int"),       QStringLiteral("longint"),
        QStringLiteral("cardinal"), QStringLiteral("byte"),      QStringLiteral("word"),
        QStringLiteral("smallint"), QStringLiteral("shortint"),  QStringLiteral("int64"),
        QStringLiteral("longword"), QStringLiteral("double"),    QStringLiteral("single"),
        QStringLiteral("real"),     QStringLiteral("extended"),  QStringLiteral("currency"),
        QStringLiteral("float"),    QStringLiteral("long"),      QStringLiteral("short"),
        QStringLiteral("unsigned"), QStringLiteral("tdatetime"), QStringLiteral("tcolor"),
    };
    return types.contains(T);
}

bool isBoolType(const QString &T)
{
    return T == QLatin1String("boolean") || T == QLatin1String("bool");
}

QString quote(const QString &S)
{
    // A JSON string is a JavaScript string; U+2028 and U+2029 are escaped
    // too, as older engines end a line at them.
    QString q = QString::fromUtf8(
                    QJsonDocument::fromVariant(QVariantList{S}).toJson(QJsonDocument::Compact))
                    .mid(1)
                    .chopped(1);
    q.replace(QChar(0x2028), QLatin1String("\\u2028"));
    q.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return q;
}

// What is known of a declared name. Name keeps the declared spelling, which is what gets written,
// as scripts may vary the case and JavaScript may not. F is set for routines and points into the
// program tree, so the tree must outlive the emitter.
struct TSym {
    enum Kind { Var, Func } K = Var;
    QString Name;
    QString Type;
    bool Array = false;
    const TFunc *F = nullptr;
};

// How a name is about to be used. Value reads it, and in Pascal that calls a routine named without
// brackets. Callee wants the bare name, because the brackets follow or the routine itself is
// meant. Target is a place being stored to, where a function's own name stands for its result.
enum class TCtx { Value, Callee, Target };

class TEmitter {
public:
    TEmitter(TDialect D, const TScriptNames &N) : dialect(D), names(N) {}

    // The output, the line count and the temporaries are not reset, so an emitter serves a single
    // run.
    QString run(const TProgram &Prog)
    {
        scopes.emplace_back();
        declare(Prog.Items);
        for (const PStmt &s : Prog.Items)
            statement(s);
        if (Prog.Main) {
            // The main block runs as a function, so that Exit can leave it.
            at(Prog.Main->Line);
            put(QStringLiteral("(function () {"));
            funcs.push_back({nullptr});
            for (const PStmt &s : Prog.Main->Body)
                statement(s);
            funcs.pop_back();
            at(Prog.Main->EndLine);
            put(QStringLiteral("})();"));
        }
        return out;
    }

private:
    struct TFuncCtx {
        // Null for the main block, which can be left early but has no result to return.
        const TFunc *F;
    };

    const TDialect dialect;
    const TScriptNames &names;
    QString out;
    // The line the output ends on. Only at() adds line breaks and counts them here, so text given
    // to put() must contain none, or later statements drift off their source lines.
    int line = 1;
    // Innermost scope last, with lower-cased names as keys. The first one, for the whole script,
    // is opened in run() and must exist before bind() is called.
    std::vector<QHash<QString, TSym>> scopes;
    std::vector<TFuncCtx> funcs;
    std::vector<QString> catches; // the variables of the enclosing except blocks
    // Above zero while a with body is being written. An unknown name is then let through, since it
    // may belong to the object, and counts as a variable.
    int withDepth = 0;
    int temps = 0;

    bool pascal() const { return dialect == TDialect::Pascal; }

    // ---- Output ----

    void at(int Line)
    {
        while (line < Line) {
            out += QLatin1Char('\n');
            ++line;
        }
    }
    void put(const QString &S)
    {
        // The space keeps pieces apart that would otherwise run together, such as "else" and the
        // statement after it.
        if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n')) && !out.endsWith(QLatin1Char(' ')))
            out += QLatin1Char(' ');
        out += S;
    }
    QString temp(const char *Stem)
    {
        // One counter serves all stems and never goes back, so nested loops and handlers get
        // different names: $f1, $e2, $f3.
        return QLatin1Char('$') + QLatin1String(Stem) + QString::number(++temps);
    }

    [[noreturn]] void fail(int Line, int Column, const QString &Message) const
    {
        throw ETranslateError{Line, Column, Message};
    }

    // ---- Names ----

    void bind(const QString &Name, TSym Sym)
    {
        Sym.Name = Name;
        // A name bound twice in one scope keeps the later entry. vars() relies on this when it
        // binds again what declare() has already entered.
        scopes.back().insert(Name.toLower(), Sym);
    }

    // Routines and variables of one scope are known before its first
    // statement: a routine may call one written further down.
    void declare(const std::vector<PStmt> &Items)
    {
        // Only the statements directly in the list are looked at. Variables declared inside nested
        // blocks become known when vars() reaches them.
        for (const PStmt &s : Items) {
            if (s->K == TStmt::FuncDecl) {
                TSym sym;
                sym.K = TSym::Func;
                sym.F = s->Func.get();
                sym.Type = s->Func->ReturnType;
                bind(s->Func->Name, sym);
            } else if (s->K == TStmt::VarDecls) {
                for (const TVarDecl &d : s->Vars) {
                    TSym sym;
                    sym.Type = d.Type;
                    sym.Array = d.Array;
                    bind(d.Name, sym);
                }
            }
        }
    }

    const TSym *lookup(const QString &Name) const
    {
        const QString key = Name.toLower();
        // Searching from the innermost scope outwards lets a local name hide an outer one. The
        // result points into a scope's hash, so it must not be kept across a bind() or a change of
        // scopes.
        for (auto s = scopes.rbegin(); s != scopes.rend(); ++s) {
            const auto found = s->constFind(key);
            if (found != s->cend())
                return &found.value();
        }
        return nullptr;
    }

    bool hostMethod(const QString &Name) const
    {
        const QString key = Name.toLower();
        // True only for names that are a method wherever the host uses them. For a name that is
        // also a property, member() leaves the choice to run time.
        return names.Methods.contains(key) && !names.Properties.contains(key);
    }

    QString canon(const QString &Name) const { return names.Canon.value(Name.toLower(), Name); }

    // The routine whose result Name stands for, when an enclosing routine has that name.
    bool isOwnResult(const QString &Name) const
    {
        // The innermost function of that name is found first, and the answer is true only if it is
        // the routine being written. From a routine nested inside it the answer is false, so
        // assign() reports an error there.
        for (auto f = funcs.rbegin(); f != funcs.rend(); ++f)
            if (f->F && f->F->Function && f->F->Name.compare(Name, Qt::CaseInsensitive) == 0)
                return f == funcs.rbegin();
        return false;
    }

    // ---- Expressions ----

    bool isBool(const PExpr &E) const
    {
        // Decides whether Pascal's "and", "or" and "not" work on truth values or on bits. Only
        // what the tree and the script's declarations show counts; for a host property the answer
        // is false and the run-time helpers take over.
        switch (E->K) {
        case TExpr::Bool:
            return true;
        case TExpr::Binary: {
            static const QSet<QString> relational = {
                QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("<"),
                QStringLiteral(">"),  QStringLiteral("<="), QStringLiteral(">="),
                QStringLiteral("in"), QStringLiteral("=="), QStringLiteral("!="),
                QStringLiteral("&&"), QStringLiteral("||")};
            if (relational.contains(E->Text))
                return true;
            // One side known to be boolean is enough: in "(a > b) and Ready" the comparison
            // settles it even if nothing is known of Ready.
            if (E->Text == QLatin1String("and") || E->Text == QLatin1String("or") ||
                E->Text == QLatin1String("xor"))
                return isBool(E->Kids[0]) || isBool(E->Kids[1]);
            return false;
        }
        case TExpr::Unary:
            return E->Text == QLatin1String("!") ||
                   (E->Text == QLatin1String("not") && isBool(E->Kids[0]));
        case TExpr::Ident: {
            const TSym *s = lookup(E->Text);
            return s && isBoolType(s->Type);
        }
        case TExpr::Call:
            if (E->Kids[0]->K == TExpr::Ident) {
                const TSym *s = lookup(E->Kids[0]->Text);
                return s && s->K == TSym::Func && isBoolType(s->Type);
            }
            return false;
        default:
            return false;
        }
    }

    // From skips what is not an argument: 1 for a call, whose first kid is the callee, and 0 for
    // New, whose kids are all arguments.
    QString args(const std::vector<PExpr> &Kids, size_t From)
    {
        QStringList list;
        for (size_t i = From; i < Kids.size(); ++i)
            list << expr(Kids[i]);
        return list.join(QLatin1String(", "));
    }

    // Whether a value can be stored back into E. A bare host name fails this test outside a with
    // body, yet a plain assignment to one still works, because assign() does not ask here.
    bool assignable(const PExpr &E) const
    {
        if (E->K == TExpr::Member || E->K == TExpr::Index)
            return true;
        if (E->K != TExpr::Ident)
            return false;
        const TSym *s = lookup(E->Text);
        return (s && s->K == TSym::Var) || (!s && withDepth > 0);
    }

    // A reference object for a host var parameter: reading and setting its
    // Value reads and sets the script's variable.
    QString refObject(const PExpr &E)
    {
        // A literal or a computed value has nowhere to store a result, so it is passed as it is.
        if (!assignable(E))
            return expr(E);
        // For x this gives $ref(function () { return x; }, function ($v) { x = $v; }). Both texts
        // go into one arg() call, which fills the places in a single pass; with chained calls, a
        // "%2" inside a script string would be taken for a place.
        return QStringLiteral("$ref(function () { return %1; }, function ($v) { %2; })")
            .arg(expr(E), assign(E, QStringLiteral("$v")));
    }

    QString expr(const PExpr &E, TCtx Ctx = TCtx::Value)
    {
        switch (E->K) {
        case TExpr::Number:
            return E->Text;
        case TExpr::String:
            return quote(E->Text);
        case TExpr::Bool:
            return E->Text.toLower();
        case TExpr::Nil:
            return QStringLiteral("null");
        case TExpr::Ident:
            return ident(E, Ctx);
        case TExpr::Member:
            return member(E, Ctx);
        case TExpr::Index:
            return index(E);
        case TExpr::Call:
            return call(E);
        case TExpr::Unary:
            return unary(E);
        case TExpr::Binary:
            return binary(E);
        case TExpr::Set: {
            QStringList items;
            for (const PExpr &k : E->Kids)
                items
                    << (k->K == TExpr::Range
                            ? QStringLiteral("$rg(%1, %2)").arg(expr(k->Kids[0]), expr(k->Kids[1]))
                            : expr(k));
            return QLatin1Char('[') + items.join(QLatin1String(", ")) + QLatin1Char(']');
        }
        case TExpr::Range:
            return QStringLiteral("$rg(%1, %2)").arg(expr(E->Kids[0]), expr(E->Kids[1]));
        case TExpr::New:
            return construct(E);
        case TExpr::Ref:
            return ident(E, TCtx::Callee);
        case TExpr::Assign: {
            // The brackets are needed because an assignment binds more loosely than nearly
            // everything around it. Without them, a + (b = 1) would reach JavaScript as an
            // assignment to a + b.
            if (E->Text == QLatin1String("="))
                return QLatin1Char('(') + assign(E->Kids[0], expr(E->Kids[1])) + QLatin1Char(')');
            // Cutting the "=" leaves the plain operator, so x += 2 becomes (x = (x + 2)) and "<<="
            // gives "<<".
            const QString op = E->Text.chopped(1);
            return QLatin1Char('(') +
                   assign(
                       E->Kids[0],
                       QStringLiteral("(%1 %2 %3)").arg(expr(E->Kids[0]), op, expr(E->Kids[1]))) +
                   QLatin1Char(')');
        }
        case TExpr::Cond:
            return QStringLiteral("(%1 ? %2 : %3)")
                .arg(expr(E->Kids[0]), expr(E->Kids[1]), expr(E->Kids[2]));
        case TExpr::IncDec: {
            // Target keeps Pascal from adding a call to the name. The text is made before the
            // check, so an unknown name is reported as unknown and not as something that is no
            // variable.
            const QString target = expr(E->Kids[0], TCtx::Target);
            if (!assignable(E->Kids[0]))
                fail(E->Line, E->Column, QStringLiteral("\"%1\" needs a variable").arg(E->Text));
            return E->Prefix ? QLatin1Char('(') + E->Text + target + QLatin1Char(')')
                             : QLatin1Char('(') + target + E->Text + QLatin1Char(')');
        }
        }
        return QString();
    }

    QString ident(const PExpr &E, TCtx Ctx)
    {
        if (E->Text.startsWith(QLatin1Char('$')))
            return E->Text; // a helper the parser asked for
        // The script's declarations are asked before the host's names, so a script may reuse a
        // host name for its own variable or routine.
        if (const TSym *s = lookup(E->Text)) {
            if (s->K == TSym::Func) {
                if (Ctx == TCtx::Target && isOwnResult(E->Text))
                    return QStringLiteral("Result");
                // A routine named without brackets is called, in Pascal.
                if (Ctx == TCtx::Value && pascal())
                    return s->Name + QStringLiteral("()");
            }
            return s->Name;
        }
        const QString key = E->Text.toLower();
        if (names.Canon.contains(key)) {
            // JavaScript tells upper from lower case and the scripts need not, so the host's
            // spelling replaces the one typed.
            const QString name = names.Canon.value(key);
            if (Ctx == TCtx::Value && pascal() && hostMethod(name))
                return name + QStringLiteral("()");
            return name;
        }
        if (withDepth > 0)
            return E->Text; // may be a member of the with object
        fail(E->Line, E->Column, QStringLiteral("Unknown identifier \"%1\"").arg(E->Text));
    }

    QString member(const PExpr &E, TCtx Ctx)
    {
        // The object is written as a value, so in Pascal a host method in the middle of a chain is
        // called before the next member is taken from it.
        const QString object = expr(E->Kids[0]);
        const QString key = E->Text.toLower();
        if (key == QLatin1String("free") || key == QLatin1String("destroy"))
            return QStringLiteral("$free(%1)").arg(object);
        // A member the host does not list keeps the spelling typed and raises no error, since the
        // object's class is not known at this point.
        const QString name = canon(E->Text);
        if (Ctx == TCtx::Value && pascal() && names.Methods.contains(key)) {
            // Called without brackets; a name that is a method of one class
            // and a property of another is told apart when it runs.
            if (!names.Properties.contains(key))
                return QStringLiteral("%1.%2()").arg(object, name);
            return QStringLiteral("$pv(%1, %2)").arg(object, quote(name));
        }
        return object + QLatin1Char('.') + name;
    }

    // a[i]: arrays index directly, text by character (from 1 in Pascal),
    // host objects through their default property.
    QString index(const PExpr &E)
    {
        const PExpr &base = E->Kids[0];
        QString js;
        size_t k = 1;
        if (base->K == TExpr::Ident) {
            const TSym *s = lookup(base->Text);
            if (s && s->Array) {
                js = s->Name;
                // For a declared array the indexes in the list turn into plain brackets: a[i, j]
                // becomes a[i][j].
                for (; k < E->Kids.size(); ++k)
                    js += QLatin1Char('[') + expr(E->Kids[k]) + QLatin1Char(']');
                return js;
            }
            js = expr(base);
            if (s && isTextType(s->Type))
                return QStringLiteral("$sx(%1, %2, %3)")
                    .arg(js, expr(E->Kids[k]),
                         pascal() ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (base->K == TExpr::Member) {
            // The object and the member name are passed separately, so that the helper gets both
            // and not just the member's value. The last argument is the index base, 1 for Pascal
            // and 0 for C++Script.
            js = QStringLiteral("$ixm(%1, %2, %3, %4)")
                     .arg(expr(base->Kids[0]), quote(canon(base->Text)), expr(E->Kids[1]),
                          pascal() ? QStringLiteral("1") : QStringLiteral("0"));
            // The first index went into $ixm, so the loop below starts at the second. In Pascal,
            // g.Cells[1, 2] becomes $ix($ixm(g, "Cells", 1, 1), 2, 1).
            k = 2;
        } else {
            js = expr(base);
        }
        for (; k < E->Kids.size(); ++k)
            js = QStringLiteral("$ix(%1, %2, %3)")
                     .arg(js, expr(E->Kids[k]),
                          pascal() ? QStringLiteral("1") : QStringLiteral("0"));
        return js;
    }

    // The text that stores Value in the place E names.
    QString assign(const PExpr &E, const QString &Value)
    {
        const QString base = pascal() ? QStringLiteral("1") : QStringLiteral("0");
        // Two kids mean the base and a single index; longer index lists are handled further down.
        if (E->K == TExpr::Index && E->Kids.size() == 2) {
            const PExpr &on = E->Kids[0];
            if (on->K == TExpr::Ident) {
                const TSym *s = lookup(on->Text);
                if (s && isTextType(s->Type))
                    return QStringLiteral("%1 = $ssx(%1, %2, %3, %4)")
                        .arg(s->Name, expr(E->Kids[1]), Value, base);
                if (s && s->Array)
                    return QStringLiteral("%1[%2] = %3").arg(s->Name, expr(E->Kids[1]), Value);
                return QStringLiteral("$six(%1, %2, %3)").arg(expr(on), expr(E->Kids[1]), Value);
            }
            if (on->K == TExpr::Member)
                return QStringLiteral("$sixm(%1, %2, %3, %4)")
                    .arg(expr(on->Kids[0]), quote(canon(on->Text)), expr(E->Kids[1]), Value);
            return QStringLiteral("$six(%1, %2, %3)").arg(expr(on), expr(E->Kids[1]), Value);
        }
        if (E->K == TExpr::Index) {
            // a[i, j] := v: the last index is stored into the element the others reach.
            auto inner = std::make_shared<TExpr>(*E);
            // The index is removed from a copy because the tree must stay whole: refObject writes
            // the same expression twice, once to read and once to store.
            inner->Kids.pop_back();
            return QStringLiteral("$six(%1, %2, %3)")
                .arg(index(inner), expr(E->Kids.back()), Value);
        }
        if (E->K != TExpr::Ident && E->K != TExpr::Member)
            fail(E->Line, E->Column, QStringLiteral("The left side cannot be assigned to"));
        if (E->K == TExpr::Ident) {
            const TSym *s = lookup(E->Text);
            // Inside function Total, "Total := 3" is allowed and comes out as Result = 3 through
            // the Target context below. Anywhere else the name is a routine and nothing can be
            // stored in it.
            if (s && s->K == TSym::Func && !isOwnResult(E->Text))
                fail(E->Line, E->Column,
                     QStringLiteral("\"%1\" is a routine and cannot be assigned to").arg(E->Text));
        }
        return expr(E, TCtx::Target) + QStringLiteral(" = ") + Value;
    }

    QString call(const PExpr &E)
    {
        const PExpr &callee = E->Kids[0];
        if (callee->K == TExpr::Ident) {
            const TSym *s = lookup(callee->Text);
            if (s && s->K == TSym::Func)
                return scriptCall(*s, E);
            // The test for no symbol lets a variable declared in the script under one of these
            // names hide the built-in routine.
            if (!s && pascal()) {
                const QString special = builtin(callee->Text.toLower(), E);
                if (!special.isEmpty())
                    return special;
            }
            const auto refs = HostRefArgumentsByLowerName().constFind(callee->Text.toLower());
            if (!s && refs != HostRefArgumentsByLowerName().cend()) {
                QStringList list;
                // Kid 0 is the callee, so kid i is argument i - 1, the number the host's table
                // counts by.
                for (size_t i = 1; i < E->Kids.size(); ++i)
                    list << (refs->contains(int(i - 1)) ? refObject(E->Kids[i]) : expr(E->Kids[i]));
                return expr(callee, TCtx::Callee) + QLatin1Char('(') +
                       list.join(QLatin1String(", ")) + QLatin1Char(')');
            }
        }
        if (callee->K == TExpr::Member) {
            const auto outs = HostOutMethodsByLowerName().constFind(callee->Text.toLower());
            const int given = int(E->Kids.size()) - 1;
            // Only the name and the number of arguments are known, not the class. With another
            // count the call is written as usual, so a method that merely shares the name still
            // works.
            if (outs != HostOutMethodsByLowerName().cend() &&
                given == outs->In + outs->Out.size()) {
                QStringList in, keys, refs;
                for (int i = 0; i < outs->In; ++i)
                    in << expr(E->Kids[size_t(i + 1)]);
                for (int i = 0; i < outs->Out.size(); ++i) {
                    keys << quote(outs->Out.at(i));
                    refs << refObject(E->Kids[size_t(outs->In + i + 1)]);
                }
                // The method gets the input arguments alone. With one input and one output, o.M(a,
                // x) becomes $out(o.M(a), [key], [$ref(...)]), where the key names the output and
                // the reference leads to x.
                return QStringLiteral("$out(%1(%2), [%3], [%4])")
                    .arg(expr(callee, TCtx::Callee), in.join(QLatin1String(", ")),
                         keys.join(QLatin1String(", ")), refs.join(QLatin1String(", ")));
            }
            // member() already returns the finished $free(...) text, and adding brackets here
            // would call its result.
            if (callee->Text.toLower() == QLatin1String("free") ||
                callee->Text.toLower() == QLatin1String("destroy"))
                return expr(callee);
        }
        return expr(callee, TCtx::Callee) + QLatin1Char('(') + args(E->Kids, 1) + QLatin1Char(')');
    }

    // A call of the script's own routine: var parameters get back what the
    // routine left in them (its arguments object stays tied to them).
    QString scriptCall(const TSym &S, const PExpr &E)
    {
        QStringList back;
        // Both limits matter: a call may pass fewer arguments than the routine has parameters, or
        // more. An argument that cannot be stored to, such as a literal, gets nothing back.
        for (size_t i = 1; i < E->Kids.size() && i - 1 < S.F->Params.size(); ++i)
            if (S.F->Params[i - 1].ByRef && assignable(E->Kids[i]))
                back << assign(E->Kids[i], QStringLiteral("$a[%1]").arg(i - 1));
        if (back.isEmpty())
            return S.Name + QLatin1Char('(') + args(E->Kids, 1) + QLatin1Char(')');
        // With "void f(int &a, int b)", f(x, 2) becomes $callv(f, [x, 2], function ($a) { x =
        // $a[0]; }). The values are stored from left to right, so if one variable is passed for
        // two reference parameters the later one wins. JavaScript ties arguments to the parameters
        // only outside strict mode.
        return QStringLiteral("$callv(%1, [%2], function ($a) { %3; })")
            .arg(S.Name, args(E->Kids, 1), back.join(QLatin1String("; ")));
    }

    // Pascal's routines that change their first argument.
    QString builtin(const QString &Name, const PExpr &E)
    {
        const auto &k = E->Kids;
        // Var is the position of the argument that is changed. The count is checked first, so that
        // this argument surely exists when it is looked at.
        const auto need = [&](size_t Min, size_t Max, size_t Var) {
            if (k.size() - 1 < Min || k.size() - 1 > Max)
                fail(E->Line, E->Column, QStringLiteral("Wrong number of arguments"));
            if (!assignable(k[Var]))
                fail(k[Var]->Line, k[Var]->Column, QStringLiteral("Variable expected"));
        };
        if (Name == QLatin1String("inc") || Name == QLatin1String("dec")) {
            // Inc(n) becomes (n = n + 1) and Dec(n, 2) becomes (n = n - 2).
            need(1, 2, 1);
            const QString by = k.size() > 2 ? expr(k[2]) : QStringLiteral("1");
            return QLatin1Char('(') +
                   assign(k[1],
                          QStringLiteral("%1 %2 %3")
                              .arg(expr(k[1]), Name == QLatin1String("inc") ? "+" : "-", by)) +
                   QLatin1Char(')');
        }
        if (Name == QLatin1String("delete")) {
            need(3, 3, 1);
            return QLatin1Char('(') +
                   assign(k[1], QStringLiteral("$delete(%1, %2, %3)")
                                    .arg(expr(k[1]), expr(k[2]), expr(k[3]))) +
                   QLatin1Char(')');
        }
        if (Name == QLatin1String("insert")) {
            // Insert changes its second argument, the text inserted into, so position 2 is checked
            // and stored: Insert('x', s, 3) becomes (s = $insert("x", s, 3)).
            need(3, 3, 2);
            return QLatin1Char('(') +
                   assign(k[2], QStringLiteral("$insert(%1, %2, %3)")
                                    .arg(expr(k[1]), expr(k[2]), expr(k[3]))) +
                   QLatin1Char(')');
        }
        if (Name == QLatin1String("setlength")) {
            need(2, 2, 1);
            return QLatin1Char('(') +
                   assign(k[1], QStringLiteral("$setlength(%1, %2)").arg(expr(k[1]), expr(k[2]))) +
                   QLatin1Char(')');
        }
        return QString();
    }

    QString construct(const PExpr &E)
    {
        const QString key = E->Text.toLower();
        // A class must be in the host's names. This also catches a C++Script declaration such as
        // "Foo a(1);" inside a function when the host has no Foo.
        if (!names.Canon.contains(key))
            fail(E->Line, E->Column, QStringLiteral("Unknown class \"%1\"").arg(E->Text));
        return QStringLiteral("%1.Create(%2)").arg(names.Canon.value(key), args(E->Kids, 0));
    }

    QString unary(const PExpr &E)
    {
        const QString v = expr(E->Kids[0]);
        // "not" means two things in Pascal: a truth value is turned round with "!", anything else
        // goes to the helper.
        if (E->Text == QLatin1String("not"))
            return isBool(E->Kids[0]) ? QStringLiteral("!(%1)").arg(v)
                                      : QStringLiteral("$not(%1)").arg(v);
        // The brackets also keep two signs apart: a minus before a minus becomes (-(-x)), where
        // "--x" would count x down.
        return QStringLiteral("(%1%2)").arg(E->Text, v);
    }

    QString binary(const PExpr &E)
    {
        const QString a = expr(E->Kids[0]), b = expr(E->Kids[1]);
        const QString &op = E->Text;
        const auto infix = [&](const char *Js) {
            // An operator's result is bracketed because the source's own brackets are no longer in
            // the tree: (a + b) * c comes out as ((a + b) * c).
            return QStringLiteral("(%1 %2 %3)").arg(a, QLatin1String(Js), b);
        };
        const auto helper = [&](const char *Name) {
            return QStringLiteral("$%1(%2, %3)").arg(QLatin1String(Name), a, b);
        };
        // C++Script's operators are spelled as in JavaScript, so they pass through, except
        // division and remainder, which go to helpers.
        if (!pascal()) {
            if (op == QLatin1String("/"))
                return helper("fdiv");
            if (op == QLatin1String("%"))
                return helper("mod");
            return QStringLiteral("(%1 %2 %3)").arg(a, op, b);
        }
        const bool logical = isBool(E->Kids[0]) || isBool(E->Kids[1]);
        if (op == QLatin1String("="))
            return infix("==");
        if (op == QLatin1String("<>"))
            return infix("!=");
        if (op == QLatin1String("div"))
            return helper("div");
        if (op == QLatin1String("mod"))
            return helper("mod");
        if (op == QLatin1String("/"))
            return helper("fdiv");
        // "(a > 0) and (b > 0)" becomes "&&" and skips the right side when the left is false;
        // "flags and 4", with a number in flags, goes to the helper.
        if (op == QLatin1String("and"))
            return logical ? infix("&&") : helper("and");
        if (op == QLatin1String("or"))
            return logical ? infix("||") : helper("or");
        if (op == QLatin1String("xor"))
            return helper("xor");
        if (op == QLatin1String("shl"))
            return infix("<<");
        // ">>>" moves zeros in from the left and so drops the sign: -1 shr 28 gives 15.
        // C++Script's ">>" passes through above and keeps the sign.
        if (op == QLatin1String("shr"))
            return infix(">>>");
        if (op == QLatin1String("in"))
            return helper("in");
        return QStringLiteral("(%1 %2 %3)").arg(a, op, b);
    }

    // ---- Statements ----

    QString defaultOf(const TVarDecl &D)
    {
        if (D.Array) {
            if (!D.High)
                return QStringLiteral("[]");
            // With a lower bound, High is the last index: array[1..3] gives $array(1, 3). Without
            // one it is the element count, so a C array of 3 gives $array(0, (3) - 1).
            return QStringLiteral("$array(%1, %2)")
                .arg(D.Low ? expr(D.Low) : QStringLiteral("0"),
                     D.Low ? expr(D.High) : QStringLiteral("(%1) - 1").arg(expr(D.High)));
        }
        if (isTextType(D.Type))
            return QStringLiteral("''");
        if (isNumberType(D.Type))
            return QStringLiteral("0");
        if (isBoolType(D.Type))
            return QStringLiteral("false");
        // Variants, objects and types unknown to the lists above start as null.
        return QStringLiteral("null");
    }

    void vars(const PStmt &S)
    {
        QStringList list;
        for (const TVarDecl &d : S->Vars) {
            TSym sym;
            sym.Type = d.Type;
            sym.Array = d.Array;
            bind(d.Name, sym);
            // A starting value is written even where the script gives none. JavaScript would
            // otherwise leave undefined, and undefined + 1 is not a number; inside a loop, a bare
            // var would keep the value of the previous round.
            list << d.Name + QStringLiteral(" = ") + (d.Init ? expr(d.Init) : defaultOf(d));
        }
        at(S->Line);
        put(QStringLiteral("var ") + list.join(QLatin1String(", ")) + QLatin1Char(';'));
    }

    void body(const std::vector<PStmt> &List)
    {
        for (const PStmt &s : List)
            statement(s);
    }

    // A statement that must be one for JavaScript (the body of if, while ...).
    void single(const PStmt &S)
    {
        if (S->K == TStmt::VarDecls) {
            // A declaration as a loop body: JavaScript wants a block around it.
            put(QStringLiteral("{"));
            statement(S);
            put(QStringLiteral("}"));
            return;
        }
        statement(S);
    }

    void statement(const PStmt &S)
    {
        switch (S->K) {
        case TStmt::Empty:
            // An empty body still needs its ";", or the statement after the loop or if would
            // become the body.
            put(QStringLiteral(";"));
            return;
        case TStmt::Block:
            // A block opens no scope of its own: names declared in it stay known until the routine
            // ends, as JavaScript's var does.
            at(S->Line);
            put(QStringLiteral("{"));
            body(S->Body);
            at(S->EndLine);
            put(QStringLiteral("}"));
            return;
        case TStmt::VarDecls:
            vars(S);
            return;
        case TStmt::FuncDecl:
            function(*S->Func);
            return;
        case TStmt::Expr: {
            at(S->Line);
            PExpr e = S->A;
            // A routine named alone is called (Pascal writes no brackets).
            if (pascal() &&
                (e->K == TExpr::Ident || e->K == TExpr::Member || e->K == TExpr::Index)) {
                // Wrapping the name in a call sends it through call(), which writes the callee
                // without Pascal's automatic brackets; "Beep;" becomes "Beep();" with one pair,
                // and built-in handling applies as well.
                auto c = std::make_shared<TExpr>();
                c->K = TExpr::Call;
                c->Line = e->Line;
                c->Column = e->Column;
                c->Kids.push_back(e);
                e = c;
            }
            put(expr(e) + QLatin1Char(';'));
            return;
        }
        case TStmt::Assign: {
            at(S->Line);
            QString value;
            // Handler := MyProc: an event takes the routine, not its result.
            const TSym *rs = S->B->K == TExpr::Ident ? lookup(S->B->Text) : nullptr;
            // "Button.OnClick := MyProc" stores MyProc itself, while "Box.Total := Calc" goes
            // through expr() and stores the result of Calc().
            if (rs && rs->K == TSym::Func && S->A->K == TExpr::Member &&
                S->A->Text.startsWith(QLatin1String("on"), Qt::CaseInsensitive))
                value = rs->Name;
            else
                value = expr(S->B);
            put(assign(S->A, value) + QLatin1Char(';'));
            return;
        }
        case TStmt::If:
            at(S->Line);
            put(QStringLiteral("if (") + condition(S->A) + QLatin1Char(')'));
            single(S->Body[0]);
            if (!S->Else.empty()) {
                put(QStringLiteral("else"));
                single(S->Else[0]);
            }
            return;
        case TStmt::While:
            at(S->Line);
            put(QStringLiteral("while (") + condition(S->A) + QLatin1Char(')'));
            single(S->Body[0]);
            return;
        case TStmt::Repeat:
            at(S->Line);
            if (S->Flag) {
                put(QStringLiteral("do"));
                single(S->Body[0]);
                at(S->EndLine);
                put(QStringLiteral("while (") + condition(S->A) + QStringLiteral(");"));
            } else {
                // "repeat ... until" takes a list of statements, hence the braces, and stops when
                // its condition becomes true, hence the "!" below.
                put(QStringLiteral("do {"));
                body(S->Body);
                at(S->EndLine);
                put(QStringLiteral("} while (!(") + condition(S->A) + QStringLiteral("));"));
            }
            return;
        case TStmt::ForTo: {
            at(S->Line);
            const QString v = expr(S->A, TCtx::Target);
            if (!assignable(S->A))
                fail(S->A->Line, S->A->Column, QStringLiteral("Loop variable expected"));
            const QString last = temp("f");
            // "for i := 1 to 10" becomes for (var $f1 = (i = 1, 10); i <= $f1; i++). The comma
            // sets i first and leaves 10 as the value of $f1, so the limit is worked out once and
            // later changes in the body do not move it. Flag means counting down.
            put(QStringLiteral("for (var %1 = (%2 = %3, %4); %2 %5 %1; %2%6)")
                    .arg(last, v, expr(S->B), expr(S->C),
                         S->Flag ? ">=" : "<=", S->Flag ? "--" : "++"));
            single(S->Body[0]);
            return;
        }
        case TStmt::ForC: {
            at(S->Line);
            QString init;
            // The declaration is built here and not by vars(), which would add its own ";" inside
            // the brackets. "for (int i = 0; i < 3; i++)" becomes for (var i = 0; (i < 3); (i++)).
            if (!S->Else.empty()) {
                const PStmt &i = S->Else[0];
                if (i->K == TStmt::VarDecls) {
                    QStringList list;
                    for (const TVarDecl &d : i->Vars) {
                        TSym sym;
                        sym.Type = d.Type;
                        bind(d.Name, sym);
                        list << d.Name + QStringLiteral(" = ") +
                                    (d.Init ? expr(d.Init) : defaultOf(d));
                    }
                    init = QStringLiteral("var ") + list.join(QLatin1String(", "));
                } else {
                    init = expr(i->A);
                }
            }
            put(QStringLiteral("for (%1; %2; %3)")
                    .arg(init, S->A ? condition(S->A) : QString(), S->B ? expr(S->B) : QString()));
            single(S->Body[0]);
            return;
        }
        case TStmt::Case:
            caseStatement(S);
            return;
        case TStmt::Try:
            tryStatement(S);
            return;
        case TStmt::Raise:
            at(S->Line);
            // Without a value the innermost handler's own catch variable is thrown again, so the
            // original error goes on even if the script has changed the variable it named.
            if (S->A)
                put(QStringLiteral("throw $raise(%1);").arg(expr(S->A)));
            else if (!catches.empty())
                put(QStringLiteral("throw %1;").arg(catches.back()));
            else
                fail(S->Line, S->Column,
                     QStringLiteral("\"raise\" alone belongs in an except "
                                    "block"));
            return;
        case TStmt::Return:
            at(S->Line);
            if (funcs.empty())
                fail(S->Line, S->Column, QStringLiteral("\"return\" outside a function"));
            put(S->A ? QStringLiteral("return %1;").arg(expr(S->A)) : QStringLiteral("return;"));
            return;
        case TStmt::Exit: {
            at(S->Line);
            // In a function the routine ends with Result: "Exit(5)" stores 5 there and returns it,
            // a bare "Exit" returns what has been stored so far. The main block has a null F and
            // returns nothing.
            const bool result = !funcs.empty() && funcs.back().F && funcs.back().F->Function;
            if (S->A && result)
                put(QStringLiteral("return (Result = %1);").arg(expr(S->A)));
            else
                put(result ? QStringLiteral("return Result;") : QStringLiteral("return;"));
            return;
        }
        case TStmt::Break:
            at(S->Line);
            put(QStringLiteral("break;"));
            return;
        case TStmt::Continue:
            at(S->Line);
            put(QStringLiteral("continue;"));
            return;
        case TStmt::With:
            at(S->Line);
            // The object is written before the depth goes up, so an unknown name in it is still an
            // error unless another with encloses this one. JavaScript has "with" only outside
            // strict mode, so the output must not be run as strict code.
            put(QStringLiteral("with (%1)").arg(expr(S->A)));
            ++withDepth;
            single(S->Body[0]);
            --withDepth;
            return;
        }
    }

    // A condition: Pascal's "and" between them is always the logical one.
    QString condition(const PExpr &E) { return expr(E); }

    void caseStatement(const PStmt &S)
    {
        at(S->Line);
        if (S->Flag) {
            put(QStringLiteral("switch (%1) {").arg(expr(S->A)));
            for (const TCaseArm &arm : S->Arms) {
                at(arm.Line);
                // Reading only the first label is enough, since the C++Script parser makes an arm
                // per label. No "break" is added: the script writes its own.
                put(arm.Labels.empty() ? QStringLiteral("default:")
                                       : QStringLiteral("case %1:").arg(expr(arm.Labels[0])));
                body(arm.Body);
            }
            at(S->EndLine);
            put(QStringLiteral("}"));
            return;
        }
        // The value is kept in a temporary so that it is worked out once, however many arms test
        // it. As the arms are ifs and not a switch, a Break inside one leaves the loop around the
        // case.
        const QString v = temp("c");
        put(QStringLiteral("var %1 = %2;").arg(v, expr(S->A)));
        bool first = true;
        for (const TCaseArm &arm : S->Arms) {
            at(arm.Line);
            if (arm.Labels.empty()) {
                // Without labels this is the else part; if it is the sole arm there is no if
                // before it, and a bare block does.
                put(first ? QStringLiteral("{") : QStringLiteral("else {"));
            } else {
                QStringList labels;
                for (const PExpr &l : arm.Labels)
                    labels << expr(l);
                // "case n of 1, 3..5:" gives if ($case($c1, [1, $rg(3, 5)])), so single values and
                // ranges share one list.
                put(QStringLiteral("%1if ($case(%2, [%3])) {")
                        .arg(first ? QString() : QStringLiteral("else "), v,
                             labels.join(QLatin1String(", "))));
            }
            body(arm.Body);
            put(QStringLiteral("}"));
            first = false;
        }
        at(S->EndLine);
    }

    void tryStatement(const PStmt &S)
    {
        at(S->Line);
        put(QStringLiteral("try {"));
        body(S->Body);
        if (S->HasExcept) {
            const QString e = temp("e");
            put(QStringLiteral("} catch (%1) {").arg(e));
            // The scope holds the name given to the error and whatever the handler declares, and
            // goes away with the handler.
            scopes.emplace_back();
            if (!S->Name.isEmpty()) {
                // An empty TSym makes the name a variable without a type, so no text or boolean
                // rules apply to it.
                bind(S->Name, TSym{});
                put(QStringLiteral("var %1 = %2;").arg(S->Name, e));
            }
            put(QStringLiteral("$caught(%1);").arg(e));
            // Pushed for the handler's body alone, so that a bare "raise" finds the error of the
            // nearest enclosing handler.
            catches.push_back(e);
            body(S->Else);
            catches.pop_back();
            scopes.pop_back();
        }
        // JavaScript demands a catch or a finally after try. An empty finally is dropped when a
        // handler is there and written when it is not.
        if (!S->Finally.empty() || !S->HasExcept) {
            put(QStringLiteral("} finally {"));
            body(S->Finally);
        }
        at(S->EndLine);
        put(QStringLiteral("}"));
    }

    void function(const TFunc &F)
    {
        at(F.Line);
        QStringList params;
        for (const TParam &p : F.Params)
            params << p.Name;
        put(QStringLiteral("function %1(%2) {").arg(F.Name, params.join(QLatin1String(", "))));
        // The routine's own name was bound by declare() in the scope outside, so it can call
        // itself.
        scopes.emplace_back();
        funcs.push_back({&F});
        for (const TParam &p : F.Params) {
            TSym sym;
            sym.Type = p.Type;
            sym.Array = p.Type == QLatin1String("array");
            bind(p.Name, sym);
            // Defaults are filled in inside the body. Written in JavaScript's parameter list they
            // would untie the arguments object from the parameters, and scriptCall needs that tie
            // to hand values back. Parameters are bound in order, so a default can use those
            // before it.
            if (p.Default)
                put(QStringLiteral("if (%1 === undefined) %1 = %2;").arg(p.Name, expr(p.Default)));
        }
        if (pascal() && F.Function) {
            TSym result;
            result.Type = F.ReturnType;
            // Binding Result as a variable of the routine lets the script read and set it in
            // whatever case it is written; a store to the function's own name ends up in it too.
            bind(QStringLiteral("Result"), result);
            TVarDecl d;
            d.Type = F.ReturnType;
            put(QStringLiteral("var Result = %1;").arg(defaultOf(d)));
        }
        // The routine's declarations are known as a group before one of them is written, so nested
        // routines can call each other in either direction.
        declare(F.Decls);
        body(F.Decls);
        // C++Script declares variables among the statements, so the body's own list is scanned as
        // well.
        if (!pascal())
            declare(F.Body);
        body(F.Body);
        at(F.EndLine);
        put(pascal() && F.Function ? QStringLiteral("return Result; }") : QStringLiteral("}"));
        funcs.pop_back();
        scopes.pop_back();
    }
};

} // namespace

QString TranslateScript(const QString &Source, TDialect Dialect, const TScriptNames &Names)
{
    const TProgram prog =
        Dialect == TDialect::Pascal ? ParsePascalScript(Source) : ParseCppScript(Source);
    // The emitter keeps pointers into prog and a reference to Names, and both outlive this call.
    // Errors from either stage pass through to the caller as they are.
    return TEmitter(Dialect, Names).run(prog);
}

} // namespace extensibility
