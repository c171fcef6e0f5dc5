// The PascalScript front end: a recursive-descent reader of the Pascal
// syntax plug-ins are written in (program with uses, var, const, procedures
// and functions with var parameters, a main begin ... end. block; the usual
// statements; case-insensitive names).

#include "extensibility/translate/scriptparsers.h"

#include <QSet>

namespace extensibility {

namespace {

// Lower-case words that isName() refuses as names. They are what ends a var or const section: in
// "var a: Integer; begin" the loop in declarations() stops at "begin" because it is listed here.
// Words such as "exit", "break", "forward", "on", "true" and "false" are absent, so they still
// count as names and are told apart by the methods that meet them.
const QSet<QString> &reserved()
{
    // Entries must be lower case, since isName() looks up the token's Lower form; that is how
    // "BEGIN" and "Begin" both match.
    static const QSet<QString> words = {
        QStringLiteral("and"),       QStringLiteral("array"),    QStringLiteral("begin"),
        QStringLiteral("case"),      QStringLiteral("const"),    QStringLiteral("div"),
        QStringLiteral("do"),        QStringLiteral("downto"),   QStringLiteral("else"),
        QStringLiteral("end"),       QStringLiteral("except"),   QStringLiteral("finally"),
        QStringLiteral("for"),       QStringLiteral("function"), QStringLiteral("if"),
        QStringLiteral("in"),        QStringLiteral("mod"),      QStringLiteral("nil"),
        QStringLiteral("not"),       QStringLiteral("of"),       QStringLiteral("or"),
        QStringLiteral("procedure"), QStringLiteral("program"),  QStringLiteral("raise"),
        QStringLiteral("record"),    QStringLiteral("repeat"),   QStringLiteral("shl"),
        QStringLiteral("shr"),       QStringLiteral("then"),     QStringLiteral("to"),
        QStringLiteral("try"),       QStringLiteral("type"),     QStringLiteral("until"),
        QStringLiteral("uses"),      QStringLiteral("var"),      QStringLiteral("while"),
        QStringLiteral("with"),      QStringLiteral("xor"),      QStringLiteral("class"),
        QStringLiteral("label"),     QStringLiteral("goto"),     QStringLiteral("set"),
        QStringLiteral("is"),        QStringLiteral("as"),       QStringLiteral("inherited"),
    };
    return words;
}

// One grammar rule per method. A method looks at the current token, takes what belongs to its rule
// and leaves the next token for its caller. Statements nest through statement() and statements().
// Expressions go down from expression() through simple() and term() to factor(), from the loosest
// operators to the tightest, and start again at expression() inside brackets. Tree nodes come from
// stmt() and node(), and errors go through failAt() and failHere(), which the rules rely on not to
// return.
class TPascalParser : public TParserBase {
public:
    explicit TPascalParser(const QString &Source) : TParserBase(Source, TDialect::Pascal) {}

    // Reads an optional program header, an optional uses clause, declarations and an optional main
    // block, in that fixed order. A script holding nothing but declarations is accepted and leaves
    // Main null.
    TProgram run()
    {
        TProgram prog;
        // word() only tests the current token, so a script without a header passes on with nothing
        // taken. The program's name is read and dropped.
        if (word("program")) {
            take();
            ident();
            expectOp(";");
        }
        if (word("uses"))
            uses();
        declarations(prog.Items, true);
        if (word("begin")) {
            prog.Main = block();
            // The closing "." may be left out or written as ";". Anything after it is an error,
            // unlike in compilers that ignore text behind the final "end.".
            if (!acceptOp("."))
                acceptOp(";");
        }
        if (!atEnd())
            failHere(prog.Main ? QStringLiteral("End of script expected after \"end.\"")
                               : QStringLiteral("Declaration or \"begin\" expected"));
        return prog;
    }

private:
    bool isName(const TToken &T) const override
    {
        // The kind is tested as well as the word, so a string literal spelling a plain word is not
        // taken for a name.
        return T.Kind == TTok::Ident && !reserved().contains(T.Lower);
    }

    // Unit names are checked for form and then dropped; nothing about them reaches the program
    // tree.
    void uses()
    {
        const TToken &at = take();
        do {
            // Tested before ident() so that a quoted file name gets advice on what to do rather
            // than a plain "name expected" kind of error.
            if (cur().Kind == TTok::String)
                failAt(cur(), QStringLiteral("Script files cannot be used as units; paste them "
                                             "in with the INCLUDE directive"));
            ident();
        } while (acceptOp(","));
        Q_UNUSED(at);
        expectOp(";");
    }

    // var, const and routine sections, at the top (Main true) or in a routine.
    void declarations(std::vector<PStmt> &Out, bool Top)
    {
        // Sections may repeat and come in any order. At the top level the loop leaves at "begin"
        // or the end of the script; inside a routine it leaves at the first token that opens no
        // section, and routine() then checks for "begin".
        for (;;) {
            if (word("var")) {
                take();
                // One "var" covers several groups, as in "var a: Integer; b: string;". The loop
                // ends at the first token that is not a name, so a reserved word is needed to open
                // the next section.
                while (isName(cur()))
                    Out.push_back(varGroup());
            } else if (word("const")) {
                take();
                while (isName(cur()))
                    Out.push_back(constDecl());
            } else if (word("procedure") || word("function")) {
                PStmt f = routine();
                // routine() returns null for a forward declaration, and a null must not get into
                // the list.
                if (f)
                    Out.push_back(f);
            } else if (word("type") || word("label")) {
                failAt(cur(), QStringLiteral("Type and label declarations are not supported in "
                                             "plug-in scripts"));
            } else if (Top && !word("begin") && !atEnd()) {
                failHere(QStringLiteral("Declaration or \"begin\" expected"));
            } else {
                return;
            }
        }
    }

    // Reads one group such as "a, b: Integer = 5;" into a single VarDecls statement. The type
    // comes after the names, so they are collected first, each with its own position, and then
    // completed: here a and b both get Type "integer" and the same initial expression.
    PStmt varGroup()
    {
        PStmt s = stmt(TStmt::VarDecls, cur());
        std::vector<TVarDecl> names;
        do {
            TVarDecl d;
            d.Line = cur().Line;
            d.Column = cur().Column;
            d.Name = ident();
            names.push_back(d);
        } while (acceptOp(","));
        expectOp(":");
        TVarDecl type;
        typeSpec(type);
        // Stays null when the group has no "=" part, which is how a variable without a start value
        // is told apart.
        PExpr init;
        if (acceptOp("="))
            init = expression();
        expectOp(";");
        for (TVarDecl &d : names) {
            d.Type = type.Type;
            d.Array = type.Array;
            d.Low = type.Low;
            d.High = type.High;
            d.Init = init;
            s->Vars.push_back(d);
        }
        return s;
    }

    // A constant gets the same VarDecls shape as a variable, with one entry per statement. The
    // type may be left out, as in "Max = 10;", but the value may not.
    PStmt constDecl()
    {
        PStmt s = stmt(TStmt::VarDecls, cur());
        TVarDecl d;
        d.Line = cur().Line;
        d.Column = cur().Column;
        d.Name = ident();
        if (acceptOp(":"))
            typeSpec(d);
        expectOp("=");
        d.Init = expression();
        expectOp(";");
        s->Vars.push_back(d);
        return s;
    }

    // Fills in the type part of D and leaves its name, position and Init alone. "array[0..9] of
    // string" sets Array, Low 0 and High 9; "array of string" sets Array with both bounds null. In
    // both cases D.Type is not touched, so callers must look at Array first.
    void typeSpec(TVarDecl &D)
    {
        TDepth guard(*this);
        if (acceptWord("array")) {
            D.Array = true;
            if (acceptOp("[")) {
                D.Low = expression();
                expectOp("..");
                D.High = expression();
                // More dimensions read as arrays of arrays, made on first use.
                while (acceptOp(",")) {
                    expression();
                    expectOp("..");
                    expression();
                }
                expectOp("]");
            }
            expectWord("of");
            // The element type is read into a throwaway declaration: it has to be valid and its
            // tokens have to be taken, but the tree does not record it.
            TVarDecl element;
            typeSpec(element);
            return;
        }
        if (word("record") || word("set") || word("class"))
            failAt(cur(), QStringLiteral("Record, set and class types are not supported in "
                                         "plug-in scripts"));
        if (cur().Kind != TTok::Ident)
            failHere(QStringLiteral("Type name expected"));
        // Stored in lower case, so "Integer" and "INTEGER" give the same type name.
        D.Type = take().Lower;
        // The length in "string[20]" is read and dropped, so the type is the same as plain
        // "string".
        if (D.Type == QLatin1String("string") && acceptOp("[")) {
            expression();
            expectOp("]");
        }
    }

    // Reads a whole routine, with its own declarations and body. Nested routines work because
    // declarations() calls back into this method and puts them in Decls of the enclosing function.
    PStmt routine()
    {
        // Held as a reference and read again after many more tokens have been taken, down to
        // functionDecl() at the end, so tokens must stay in place while the parser moves on. Other
        // methods count on this too.
        const TToken &at = cur();
        const bool isFunction = take().Lower == QLatin1String("function");
        auto f = std::make_shared<TFunc>();
        f->Line = at.Line;
        f->Column = at.Column;
        f->Function = isFunction;
        f->Name = ident();
        if (acceptOp("(")) {
            // Lets "procedure Run();" through with an empty parameter list, the same result as
            // "procedure Run;".
            if (!cur().op(")")) {
                do
                    paramGroup(*f);
                while (acceptOp(";"));
            }
            expectOp(")");
        }
        if (isFunction) {
            expectOp(":");
            TVarDecl type;
            typeSpec(type);
            // ReturnType has room for one name only, so an array is written as "array". No other
            // type can give that name, because typeSpec() takes the word "array" before it reads a
            // type name.
            f->ReturnType = type.Array ? QStringLiteral("array") : type.Type;
        }
        expectOp(";");
        if (acceptWord("forward")) {
            expectOp(";");
            return nullptr; // the body follows later under the same name
        }
        declarations(f->Decls, false);
        // declarations() stops here at any token it does not know, so this is where a stray word
        // between a routine's declarations and its body is reported.
        if (!word("begin"))
            failHere(QStringLiteral("\"begin\" expected"));
        PStmt body = block();
        expectOp(";");
        return functionDecl(at, f, body);
    }

    // Reads one group between semicolons and adds its names to F.Params in source order. "var A,
    // B: Integer" gives two parameters, both ByRef with Type "integer". The type may be missing,
    // and then Type stays empty.
    void paramGroup(TFunc &F)
    {
        bool byRef = false;
        if (word("var") || word("out")) {
            take();
            byRef = true;
        } else {
            // "const" is accepted but leaves no mark: such a parameter looks the same as one
            // passed by value.
            acceptWord("const");
        }
        std::vector<TParam> names;
        do {
            TParam p;
            p.Name = ident();
            p.ByRef = byRef;
            names.push_back(p);
        } while (acceptOp(","));
        TVarDecl type;
        if (acceptOp(":"))
            typeSpec(type);
        PExpr def;
        if (acceptOp("="))
            def = expression();
        for (TParam &p : names) {
            p.Type = type.Array ? QStringLiteral("array") : type.Type;
            p.Default = def;
            F.Params.push_back(p);
        }
    }

    // begin ... end: a Block whose EndLine is the line of "end".
    PStmt block()
    {
        PStmt b = stmt(TStmt::Block, cur());
        expectWord("begin");
        statements(b->Body, {"end"});
        // Must be read before "end" is taken, since cur() then moves on to the next token.
        b->EndLine = cur().Line;
        expectWord("end");
        return b;
    }

    // Statements separated by ";" up to one of the closing words.
    void statements(std::vector<PStmt> &Out, std::initializer_list<const char *> Closers)
    {
        TDepth guard(*this);
        const auto closing = [&] {
            for (const char *w : Closers)
                if (word(w))
                    return true;
            return false;
        };
        // The closing word is tested both before a statement and after it. The first test allows a
        // ";" before "end", as in "a; b; end"; the second allows the last statement to go without
        // one. Empty statements, as in "a;; b", add nothing to the list.
        for (;;) {
            if (closing())
                return;
            // Without this test a script that breaks off would be reported as a bad statement. The
            // message names the first closing word, so the order of Closers matters: a try without
            // an end asks for "except".
            if (atEnd())
                failHere(QStringLiteral("\"%1\" expected").arg(QLatin1String(*Closers.begin())));
            PStmt s = statement();
            if (s)
                Out.push_back(s);
            if (closing())
                return;
            if (!acceptOp(";"))
                failHere(QStringLiteral("\";\" expected"));
        }
    }

    // One statement, or null for an empty one.
    PStmt statement()
    {
        TDepth guard(*this);
        const TToken &at = cur();
        // Nothing is taken here. The ";" or closing word is left for the list or statement that is
        // waiting for it.
        if (at.op(";") || word("end") || word("until") || word("except") || word("finally"))
            return nullptr;
        // Reached by "if a then b; else c": the ";" has already ended the if, so the "else" turns
        // up where a new statement should start.
        if (word("else"))
            failAt(at, QStringLiteral("\"else\" is not allowed here: no \";\" may stand before "
                                      "the \"else\" of an if statement"));
        if (word("begin"))
            return block();
        if (acceptWord("if")) {
            PStmt s = stmt(TStmt::If, at);
            s->A = expression();
            expectWord("then");
            s->Body.push_back(orEmpty(statement(), at));
            // The "else" goes to the innermost if still being read, so "if a then if b then c else
            // d" ties d to the test of b. Else stays empty when there is no else part, while "else
            // ;" puts an Empty statement in it.
            if (acceptWord("else"))
                s->Else.push_back(orEmpty(statement(), at));
            return s;
        }
        if (acceptWord("while")) {
            PStmt s = stmt(TStmt::While, at);
            s->A = expression();
            expectWord("do");
            s->Body.push_back(orEmpty(statement(), at));
            return s;
        }
        if (acceptWord("repeat")) {
            PStmt s = stmt(TStmt::Repeat, at);
            // The list needs no begin and end of its own, as "until" closes it. The condition
            // comes after the body but is stored in A, as for while.
            statements(s->Body, {"until"});
            s->EndLine = cur().Line;
            expectWord("until");
            s->A = expression();
            return s;
        }
        if (acceptWord("for")) {
            PStmt s = stmt(TStmt::ForTo, at);
            const TToken &v = cur();
            // The loop variable must be a plain name; a field or an array element fails at the
            // ":=" test.
            s->A = node(TExpr::Ident, v, ident());
            expectOp(":=");
            s->B = expression();
            if (acceptWord("downto"))
                s->Flag = true;
            else
                expectWord("to");
            s->C = expression();
            expectWord("do");
            s->Body.push_back(orEmpty(statement(), at));
            return s;
        }
        if (acceptWord("case"))
            return caseStatement(at);
        if (acceptWord("try"))
            return tryStatement(at);
        if (acceptWord("raise")) {
            PStmt s = stmt(TStmt::Raise, at);
            // A bare "raise" leaves A null, which sets it apart from one that names an error to
            // raise.
            if (!cur().op(";") && !word("end") && !word("else") && !word("until"))
                s->A = expression();
            return s;
        }
        if (acceptWord("with")) {
            PStmt s = stmt(TStmt::With, at);
            s->A = expression();
            if (cur().op(","))
                failAt(cur(), QStringLiteral("One object per with statement"));
            expectWord("do");
            s->Body.push_back(orEmpty(statement(), at));
            return s;
        }
        // "exit" is not reserved, so the next token decides: "exit := 1" and "exit.x" are read as
        // uses of a name, the rest as the statement. "Exit(5)" stores 5 in A; "Exit" and "Exit()"
        // leave A null.
        if (word("exit") && !peek().op(":=") && !peek().op(".")) {
            take();
            PStmt s = stmt(TStmt::Exit, at);
            if (acceptOp("(")) {
                if (!cur().op(")"))
                    s->A = expression();
                expectOp(")");
            }
            return s;
        }
        // As with "exit", a following ":=" or "(" means that the script uses the word as its own
        // variable or routine.
        if ((word("break") || word("continue")) && !peek().op(":=") && !peek().op("(")) {
            return stmt(take().Lower == QLatin1String("break") ? TStmt::Break : TStmt::Continue,
                        at);
        }
        if (word("goto") || word("inherited"))
            failAt(at, QStringLiteral("\"%1\" is not supported in plug-in scripts").arg(at.Text));
        if (!isName(at) && !at.op("("))
            failHere(QStringLiteral("Statement expected"));
        // designator() is used rather than expression() because it stops before "=". With
        // expression(), "a = 5" would be read as a comparison and the clearer message below would
        // never appear.
        PExpr target = designator();
        if (acceptOp(":=")) {
            PStmt s = stmt(TStmt::Assign, at);
            s->A = target;
            s->B = expression();
            return s;
        }
        if (cur().op("="))
            failAt(cur(), QStringLiteral("\":=\" expected for an assignment, \"=\" found"));
        PStmt s = stmt(TStmt::Expr, at);
        s->A = target;
        return s;
    }

    // Gives an omitted body, as in "while a do ;", a real node placed at the owning statement, so
    // those who walk the tree find no null in a body.
    PStmt orEmpty(PStmt S, const TToken &At) { return S ? S : stmt(TStmt::Empty, At); }

    // Reads arms up to "else" or "end". "1, 3..5: Run;" becomes one arm with two labels, the
    // number 1 and a Range from 3 to 5.
    PStmt caseStatement(const TToken &At)
    {
        PStmt s = stmt(TStmt::Case, At);
        s->A = expression();
        expectWord("of");
        while (!word("end") && !word("else")) {
            if (atEnd())
                failHere(QStringLiteral("\"end\" expected"));
            TCaseArm arm;
            arm.Line = cur().Line;
            do {
                PExpr label = expression();
                if (cur().op("..")) {
                    const TToken &r = take();
                    PExpr range = node(TExpr::Range, r);
                    // Low bound first, then high. The same shape is used for ranges inside sets in
                    // factor().
                    range->Kids = {label, expression()};
                    label = range;
                }
                arm.Labels.push_back(label);
            } while (acceptOp(","));
            expectOp(":");
            arm.Body.push_back(orEmpty(statement(), At));
            s->Arms.push_back(std::move(arm));
            // The ";" may be missing after the last arm only. In "1: if a then b; else c" it also
            // decides who owns the "else": the ";" ends the if, so c becomes the default of the
            // case.
            if (!acceptOp(";") && !word("end") && !word("else"))
                failHere(QStringLiteral("\";\" expected"));
        }
        // The default arm is an arm without labels, placed last. Unlike the other arms it takes a
        // list of statements with no begin and end.
        if (word("else")) {
            TCaseArm arm;
            arm.Line = take().Line;
            statements(arm.Body, {"end"});
            s->Arms.push_back(std::move(arm));
        }
        s->EndLine = cur().Line;
        expectWord("end");
        return s;
    }

    // The protected statements go to Body, those after "except" to Else and those after "finally"
    // to Finally.
    PStmt tryStatement(const TToken &At)
    {
        PStmt s = stmt(TStmt::Try, At);
        statements(s->Body, {"except", "finally"});
        if (acceptWord("except")) {
            // Needed besides Else, because "try a; except end" has an empty Else and must still be
            // known as a try that catches.
            s->HasExcept = true;
            if (word("on")) {
                // on E: Exception do ...; every handler catches any error.
                take();
                // The name before ":" is optional: "on E: Exception do" stores E in Name, while
                // "on Exception do" leaves it empty. The class name is read and dropped.
                if (isName(cur()) && peek().op(":")) {
                    s->Name = take().Text;
                    take();
                }
                ident();
                expectWord("do");
                s->Else.push_back(orEmpty(statement(), At));
                acceptOp(";");
                while (word("on")) {
                    take();
                    while (!word("do") && !atEnd())
                        take();
                    expectWord("do");
                    statement(); // a later handler never runs: the first takes every error
                    acceptOp(";");
                }
                if (acceptWord("else"))
                    statements(s->Else, {"end"});
            } else {
                statements(s->Else, {"end"});
            }
            // A try has either except or finally, so a script that wants both must nest one try in
            // another.
            if (word("finally"))
                failAt(cur(), QStringLiteral("\"end\" expected"));
        } else {
            expectWord("finally");
            statements(s->Finally, {"end"});
        }
        s->EndLine = cur().Line;
        expectWord("end");
        return s;
    }

    // ---- Expressions ----

    PExpr expression()
    {
        TDepth guard(*this);
        PExpr left = simple();
        static const char *const rel[] = {"=", "<>", "<", ">", "<=", ">="};
        for (const char *o : rel)
            if (cur().op(o)) {
                const TToken &t = take();
                return binary(t, left, simple());
            }
        // These operators are words, not symbols, so they need a test of their own. "x in [1, 3]"
        // becomes a Binary node with a Set on the right.
        if (word("in") || word("is")) {
            const TToken &t = take();
            if (t.Lower == QLatin1String("is"))
                failAt(t, QStringLiteral("\"is\" is not supported in plug-in scripts"));
            return binary(t, left, simple());
        }
        return left;
    }

    PExpr binary(const TToken &Op, PExpr L, PExpr R)
    {
        // Word operators are stored in lower case, so "MOD" and "mod" give the same node; symbols
        // keep their text.
        PExpr e = node(TExpr::Binary, Op, Op.Kind == TTok::Ident ? Op.Lower : Op.Text);
        e->Kids = {L, R};
        return e;
    }

    // Folds to the left while it loops: "10 - 4 - 3" becomes (10 - 4) - 3, which is 3. Reading the
    // right side by recursion would give 10 - (4 - 3), which is 9.
    PExpr simple()
    {
        PExpr left = term();
        for (;;) {
            if (cur().op("+") || cur().op("-") || word("or") || word("xor")) {
                const TToken &t = take();
                left = binary(t, left, term());
            } else {
                return left;
            }
        }
    }

    // Binds tighter than simple() because each of its operands is complete before simple() sees an
    // operator: "2 + 3 * 4" gives 2 + (3 * 4). "and" sits here with "*", and "or" one level up
    // with "+", as is usual in Pascal.
    PExpr term()
    {
        PExpr left = factor();
        for (;;) {
            if (cur().op("*") || cur().op("/") || word("div") || word("mod") || word("and") ||
                word("shl") || word("shr")) {
                const TToken &t = take();
                left = binary(t, left, factor());
            } else if (word("as")) {
                take();
                ident(); // a type cast: the value stays what it is
            } else {
                return left;
            }
        }
    }

    PExpr factor()
    {
        TDepth guard(*this);
        const TToken &at = cur();
        if (word("not") || at.op("-") || at.op("+")) {
            take();
            PExpr e = node(TExpr::Unary, at, at.Kind == TTok::Ident ? at.Lower : at.Text);
            // The operand is a single factor, so "not a and b" means (not a) and b, and "-a * b"
            // means (-a) * b. Repeated signs work by recursion.
            e->Kids.push_back(factor());
            return e;
        }
        if (at.op("@")) {
            take();
            const TToken &name = cur();
            // "@" takes a plain name and nothing after it, so the node refers to a routine or
            // variable by name, not to a field or an element.
            return node(TExpr::Ref, name, ident());
        }
        if (at.Kind == TTok::Number)
            return node(TExpr::Number, take(), at.Text);
        if (at.Kind == TTok::String)
            return postfix(node(TExpr::String, take(), at.Text));
        if (word("nil")) {
            take();
            return node(TExpr::Nil, at);
        }
        if (at.op("[")) {
            take();
            PExpr set = node(TExpr::Set, at);
            // "[]" is valid and gives a Set without kids.
            if (!cur().op("]")) {
                do {
                    PExpr item = expression();
                    if (cur().op("..")) {
                        const TToken &r = take();
                        PExpr range = node(TExpr::Range, r);
                        range->Kids = {item, expression()};
                        item = range;
                    }
                    set->Kids.push_back(item);
                } while (acceptOp(","));
            }
            expectOp("]");
            return set;
        }
        if (at.op("(")) {
            take();
            PExpr inner = expression();
            expectOp(")");
            return postfix(inner);
        }
        if (isName(at))
            return designator();
        failHere(QStringLiteral("Expression expected"));
    }

    // Reads a name or a bracketed expression with its suffixes. The bracket form lets a statement
    // start with a cast, as in "(Sender as TButton).Click", where term() drops the cast and leaves
    // a member of Sender.
    PExpr designator()
    {
        const TToken &at = cur();
        PExpr e;
        if (at.op("(")) {
            take();
            e = expression();
            expectOp(")");
        } else {
            const QString name = ident();
            // "true" and "false" arrive as ordinary names and become Bool nodes here, in lower
            // case however they were written.
            if (at.Lower == QLatin1String("true") || at.Lower == QLatin1String("false"))
                e = node(TExpr::Bool, at, at.Lower);
            else
                e = node(TExpr::Ident, at, name);
        }
        return postfix(e);
    }

    // Wraps E once per suffix, from left to right, so in "a.b[1]" the member node ends up inside
    // the index node. With no suffix E comes back unchanged.
    PExpr postfix(PExpr E)
    {
        for (;;) {
            // Made anew on each turn, so it covers what is nested inside one suffix rather than
            // the length of a chain like "a.b.c.d".
            TDepth guard(*this);
            const TToken &at = cur();
            if (at.op(".")) {
                take();
                E = member(E);
            } else if (at.op("[")) {
                take();
                PExpr ix = node(TExpr::Index, at);
                // The indexed object is always the first kid and the indexes follow: "m[1, 2]"
                // gives the kids m, 1 and 2.
                ix->Kids.push_back(E);
                do
                    ix->Kids.push_back(expression());
                while (acceptOp(","));
                expectOp("]");
                E = ix;
            } else if (at.op("(")) {
                take();
                // The base class is handed expression() as a callback, so the arguments are read
                // with the Pascal grammar of this class.
                E = call(E, at, [this] { return expression(); });
            } else if (at.op("^")) {
                take(); // objects are references already
            } else {
                return E;
            }
        }
    }
};

} // namespace

// The parser is a temporary that is gone when this returns, so each call starts afresh, and the
// program tree must not keep references to its tokens.
TProgram ParsePascalScript(const QString &Source)
{
    return TPascalParser(Source).run();
}

} // namespace extensibility
