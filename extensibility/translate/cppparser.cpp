// The C++Script front end: a recursive-descent reader of the C-like syntax
// plug-ins are written in (typed variables and functions, reference
// parameters, the C statements and operators, new and delete, try with
// catch and finally; statements may stand at the top of the script, where
// they form the main program).

#include "extensibility/translate/scriptparsers.h"

#include <QSet>

namespace extensibility {

namespace {

// Turns C++Script text into the program tree that the JavaScript emitter walks. ParseCppScript
// builds a parser for the source and calls run, which looks ahead at top level to tell directives,
// functions and statements apart and then hands over to a method per construct. These methods call
// one another recursively and share one cursor over the token list: taking a token moves it on,
// peeking does not. Syntax errors leave through failHere and failAt. Lines and columns are stored
// in the tree because the emitter places its output by them.
const QSet<QString> &typeWords()
{
    // Type words are compared with a token's lower-cased text, so an entry must be in lower case;
    // "String" and "INT" then match too. None of them is in keywords(), so they also pass isName,
    // and string(x) inside an expression reads as a call of an ordinary name.
    static const QSet<QString> words = {
        QStringLiteral("void"),     QStringLiteral("int"),        QStringLiteral("long"),
        QStringLiteral("short"),    QStringLiteral("double"),     QStringLiteral("float"),
        QStringLiteral("bool"),     QStringLiteral("boolean"),    QStringLiteral("string"),
        QStringLiteral("char"),     QStringLiteral("byte"),       QStringLiteral("word"),
        QStringLiteral("integer"),  QStringLiteral("real"),       QStringLiteral("variant"),
        QStringLiteral("unsigned"), QStringLiteral("signed"),     QStringLiteral("var"),
        QStringLiteral("auto"),     QStringLiteral("extended"),   QStringLiteral("cardinal"),
        QStringLiteral("int64"),    QStringLiteral("widestring"),
    };
    return words;
}

// Compared with the token's own spelling, so "class" is reserved while "Class" is an ordinary
// name. A word listed here fails isName: primary() does not read it as a name, and startsType sees
// no type in it, const apart.
const QSet<QString> &keywords()
{
    static const QSet<QString> words = {
        QStringLiteral("if"),       QStringLiteral("else"),    QStringLiteral("while"),
        QStringLiteral("do"),       QStringLiteral("for"),     QStringLiteral("switch"),
        QStringLiteral("case"),     QStringLiteral("default"), QStringLiteral("break"),
        QStringLiteral("continue"), QStringLiteral("return"),  QStringLiteral("try"),
        QStringLiteral("catch"),    QStringLiteral("except"),  QStringLiteral("finally"),
        QStringLiteral("throw"),    QStringLiteral("raise"),   QStringLiteral("new"),
        QStringLiteral("delete"),   QStringLiteral("true"),    QStringLiteral("false"),
        QStringLiteral("null"),     QStringLiteral("nil"),     QStringLiteral("NULL"),
        QStringLiteral("const"),    QStringLiteral("class"),   QStringLiteral("struct"),
        QStringLiteral("goto"),
    };
    return words;
}

class TCppParser : public TParserBase {
public:
    explicit TCppParser(const QString &Source) : TParserBase(Source, TDialect::Cpp) {}

    // Loose statements and functions go into Items in source order. Main is not set here, so the
    // emitter writes top-level statements outside a function, and a "return" among them is an
    // error there.
    TProgram run()
    {
        TProgram prog;
        while (!atEnd()) {
            if (cur().op("#")) {
                directive();
                continue;
            }
            // This test must come before statement(): "int f(int a) {" and "int f;" both begin
            // with a type, and statement() would read either as a variable declaration.
            if (startsFunction()) {
                // A prototype comes back as null and leaves nothing in the tree. The emitter can
                // do without it, as it learns the routines of a scope before it writes the first
                // statement.
                if (PStmt f = function())
                    prog.Items.push_back(f);
                continue;
            }
            if (PStmt s = statement())
                prog.Items.push_back(s);
        }
        return prog;
    }

private:
    bool isName(const TToken &T) const override
    {
        return T.Kind == TTok::Ident && !keywords().contains(T.Text);
    }

    // "#include" pastes nothing here (the INCLUDE directive does that);
    // "#language" and the like only name the syntax, which the file's
    // extension already chose.
    void directive()
    {
        const TToken &at = take();
        if (cur().Kind == TTok::Ident && cur().Lower == QLatin1String("include"))
            failAt(at, QStringLiteral("#include is not supported; paste files in with the "
                                      "INCLUDE directive"));
        // A directive has no closing mark, so the line number ends it: tokens are dropped as long
        // as they stand on the line of the "#".
        const int line = at.Line;
        while (!atEnd() && cur().Line == line)
            take();
    }

    // At a type: a type word, or a name followed by another name ("TDockPanel
    // panel"), or by "*" and a name that a declaration ends ("TObject *o;").
    bool startsType(size_t At) const
    {
        const TToken &t = peek(At);
        if (t.Kind != TTok::Ident || keywords().contains(t.Text))
            return t.Kind == TTok::Ident && t.Text == QLatin1String("const");
        if (typeWords().contains(t.Lower))
            return true;
        const TToken &next = peek(At + 1);
        if (isName(next))
            return true;
        // "a * b;" could be a product or a pointer declaration, and the token after the second
        // name settles it. Here ";" follows, so it counts as a declaration; in "a * b + c;" the
        // "+" makes it an expression.
        if (next.op("*") || next.op("&")) {
            const TToken &after = peek(At + 3);
            return isName(peek(At + 2)) && (after.op("=") || after.op(";") || after.op(",") ||
                                            after.op(")") || after.op("["));
        }
        return false;
    }

    // Skips a type at the cursor; returns its lower-cased name.
    QString type()
    {
        while (acceptWord("const") || acceptWord("unsigned") || acceptWord("signed")) {
        }
        if (cur().Kind != TTok::Ident)
            failHere(QStringLiteral("Type name expected"));
        // The emitter compares type names in lower case to choose starting values and text
        // handling, so "String s" has to leave here as "string".
        QString name = take().Lower;
        // The first word names the type and a following int or long is dropped: "long int" gives
        // "long" and "short int" gives "short".
        while (cur().Kind == TTok::Ident &&
               (cur().Lower == QLatin1String("int") || cur().Lower == QLatin1String("long")))
            take(); // long int, short int
        return name;
    }

    bool startsFunction() const
    {
        if (!startsType(0))
            return false;
        // Token 0 is the type, so the search for the name starts at 1 and steps over pointer and
        // reference marks. In "int *make() {" the name is at 2 and its bracket at 3.
        size_t k = 1;
        while (peek(k).op("*") || peek(k).op("&"))
            ++k;
        return isName(peek(k)) && peek(k + 1).op("(") && startsAfterParens(k + 1);
    }

    // The token after the ")" matching the "(" at At opens a body or ends a
    // prototype: a function declaration, not a call.
    bool startsAfterParens(size_t At) const
    {
        // At is the opening bracket itself, so the first pass sets the level to 1. In "f(int a =
        // g(1)) {" the level runs 1, 2, 1, 0, and the token then looked at is "{". A bracket that
        // is not closed before the end of the input gives false.
        int level = 0;
        for (size_t k = At; p + k < toks.size(); ++k) {
            const TToken &t = peek(k);
            if (t.Kind == TTok::End)
                return false;
            if (t.op("("))
                ++level;
            else if (t.op(")") && --level == 0)
                return peek(k + 1).op("{") || peek(k + 1).op(";");
        }
        return false;
    }

    PStmt function()
    {
        const TToken &at = cur();
        auto f = std::make_shared<TFunc>();
        f->Line = at.Line;
        f->Column = at.Column;
        f->ReturnType = type();
        f->Function = f->ReturnType != QLatin1String("void");
        while (acceptOp("*") || acceptOp("&")) {
        }
        f->Name = ident();
        expectOp("(");
        // "f(void)" means no parameters. The look at the next token keeps "f(void *p)" in the
        // loop, where void is the parameter's type.
        if (!cur().op(")") && !(word("void") && peek().op(")"))) {
            do {
                TParam param;
                param.Type = type();
                // "&" alone sets ByRef, which makes the emitter store the parameter's final value
                // back into the caller's variable; "int *p" remains a value parameter.
                while (cur().op("*") || cur().op("&"))
                    if (take().Text == QLatin1String("&"))
                        param.ByRef = true;
                param.Name = ident();
                if (acceptOp("["))
                    expectOp("]");
                // Read with assignment(), not expression(): the comma after a default value starts
                // the next parameter, and expression() would refuse it.
                if (acceptOp("="))
                    param.Default = assignment();
                f->Params.push_back(param);
            } while (acceptOp(","));
        } else if (word("void")) {
            take();
        }
        expectOp(")");
        if (acceptOp(";"))
            return nullptr; // a prototype
        return functionDecl(at, f, block());
    }

    PStmt block()
    {
        TDepth guard(*this);
        PStmt b = stmt(TStmt::Block, cur());
        expectOp("{");
        while (!cur().op("}")) {
            // The loop stops at "}" alone, so the end of the input needs its own test to be
            // reported as a missing brace.
            if (atEnd())
                failHere(QStringLiteral("\"}\" expected"));
            if (PStmt s = statement())
                b->Body.push_back(s);
        }
        // Noted before the brace is taken, while the cursor still stands on it; the emitter puts
        // its own closing brace on this line.
        b->EndLine = cur().Line;
        take();
        return b;
    }

    // A declaration of one or more variables, without its ";".
    PStmt declaration()
    {
        PStmt s = stmt(TStmt::VarDecls, cur());
        // The type is read once for the list, while marks, brackets and starting values belong to
        // one name. "int a, *b, c[3];" gives three entries of type "int", the last with Array set
        // and High 3.
        const QString t = type();
        do {
            TVarDecl d;
            while (acceptOp("*") || acceptOp("&")) {
            }
            d.Line = cur().Line;
            d.Column = cur().Column;
            d.Name = ident();
            d.Type = t;
            if (acceptOp("[")) {
                d.Array = true;
                // High holds C's element count here and Low stays empty. The emitter takes an
                // empty Low as the sign to subtract one: c[3] becomes $array(0, (3) - 1), with
                // indexes 0 to 2.
                if (!cur().op("]"))
                    d.High = expression();
                expectOp("]");
            }
            if (acceptOp("="))
                d.Init = assignment();
            else if (cur().op("(")) {
                // TStringList list("a"): a constructor call.
                const TToken &at = cur();
                // d.Type is already lower-cased, which does no harm: the emitter looks up a class
                // by its lower-case name and writes the host's spelling.
                PExpr made = node(TExpr::New, at, d.Type);
                take();
                if (!cur().op(")")) {
                    do
                        made->Kids.push_back(assignment());
                    while (acceptOp(","));
                }
                expectOp(")");
                d.Init = made;
            }
            s->Vars.push_back(d);
        } while (acceptOp(","));
        return s;
    }

    void endStatement()
    {
        if (!acceptOp(";"))
            failHere(QStringLiteral("\";\" expected"));
    }

    PStmt statement()
    {
        TDepth guard(*this);
        const TToken &at = cur();
        // A lone ";" yields null, which statement lists skip. Where the grammar needs exactly one
        // statement, callers go through body() instead.
        if (acceptOp(";"))
            return nullptr;
        if (at.op("{"))
            return block();
        if (at.op("#"))
            failAt(at, QStringLiteral("Directives belong at the top level of the script"));
        if (acceptWord("if")) {
            PStmt s = stmt(TStmt::If, at);
            s->A = condition();
            s->Body.push_back(body(at));
            if (acceptWord("else"))
                s->Else.push_back(body(at));
            return s;
        }
        if (acceptWord("while")) {
            PStmt s = stmt(TStmt::While, at);
            s->A = condition();
            s->Body.push_back(body(at));
            return s;
        }
        if (acceptWord("do")) {
            PStmt s = stmt(TStmt::Repeat, at);
            // Flag gives the condition C's sense: the loop goes on while it holds. Without Flag
            // the emitter negates the condition, as Pascal's "until" needs.
            s->Flag = true;
            s->Body.push_back(body(at));
            s->EndLine = cur().Line;
            if (!acceptWord("while"))
                failHere(QStringLiteral("\"while\" expected"));
            s->A = condition();
            endStatement();
            return s;
        }
        if (acceptWord("for"))
            return forStatement(at);
        if (acceptWord("switch"))
            return switchStatement(at);
        if (acceptWord("try"))
            return tryStatement(at);
        if (word("throw") || word("raise")) {
            take();
            PStmt s = stmt(TStmt::Raise, at);
            // "throw;" leaves A empty, which the emitter writes as throwing the error being
            // handled once more.
            if (!cur().op(";"))
                s->A = expression();
            endStatement();
            return s;
        }
        if (acceptWord("return")) {
            PStmt s = stmt(TStmt::Return, at);
            if (!cur().op(";"))
                s->A = expression();
            endStatement();
            return s;
        }
        if (word("break") || word("continue")) {
            PStmt s =
                stmt(take().Text == QLatin1String("break") ? TStmt::Break : TStmt::Continue, at);
            endStatement();
            return s;
        }
        if (acceptWord("delete")) {
            // Frees a host object; script values simply go out of reach.
            PStmt s = stmt(TStmt::Expr, at);
            // "delete x;" becomes the tree of the call $free(x). The emitter lets names that start
            // with "$" through unchecked, so the helper needs no declaration.
            PExpr call = node(TExpr::Call, at);
            call->Kids = {node(TExpr::Ident, at, QStringLiteral("$free")), expression()};
            s->A = call;
            endStatement();
            return s;
        }
        // The statements these words belong to take them in their own readers, so one that arrives
        // here stands outside its statement, such as an "else" with no "if" before it.
        if (word("else") || word("case") || word("default") || word("catch") || word("finally") ||
            word("goto") || word("class") || word("struct"))
            failAt(at, QStringLiteral("\"%1\" is not allowed here").arg(at.Text));
        // A plain name can open a declaration or an expression, so lookahead decides: "TPanel p;"
        // has two names in a row and is a declaration, "p.Show();" is not.
        if (startsType(0)) {
            PStmt s = declaration();
            endStatement();
            return s;
        }
        PStmt s = stmt(TStmt::Expr, at);
        s->A = expression();
        endStatement();
        return s;
    }

    PStmt body(const TToken &At)
    {
        // The emitter reads Body[0] of an if or a loop without testing for it, so null must not
        // get into the tree there: "while (x);" gets an Empty as its body.
        PStmt s = statement();
        return s ? s : stmt(TStmt::Empty, At);
    }

    PExpr condition()
    {
        expectOp("(");
        PExpr e = expression();
        expectOp(")");
        return e;
    }

    PStmt forStatement(const TToken &At)
    {
        PStmt s = stmt(TStmt::ForC, At);
        expectOp("(");
        if (!cur().op(";")) {
            if (startsType(0)) {
                // The start part travels in Else, where the emitter looks for it; A is the
                // condition and B the step. All three may be missing, as in "for (;;)".
                s->Else.push_back(declaration());
            } else {
                PStmt init = stmt(TStmt::Expr, cur());
                init->A = expression();
                s->Else.push_back(init);
            }
        }
        expectOp(";");
        if (!cur().op(";"))
            s->A = expression();
        expectOp(";");
        if (!cur().op(")"))
            s->B = expression();
        expectOp(")");
        s->Body.push_back(body(At));
        return s;
    }

    PStmt switchStatement(const TToken &At)
    {
        PStmt s = stmt(TStmt::Case, At);
        // Flag asks the emitter for a JavaScript switch, which falls through from arm to arm as C
        // does, and not for Pascal's chain of ifs.
        s->Flag = true;
        s->A = condition();
        expectOp("{");
        while (!cur().op("}")) {
            if (atEnd())
                failHere(QStringLiteral("\"}\" expected"));
            // An arm holds one label, or none for default. "case 1: case 2: x();" makes an arm for
            // 1 with an empty body and an arm for 2 with the call; falling through joins them.
            TCaseArm arm;
            arm.Line = cur().Line;
            if (acceptWord("default")) {
                expectOp(":");
            } else if (acceptWord("case")) {
                arm.Labels.push_back(expression());
                expectOp(":");
            } else {
                failHere(QStringLiteral("\"case\" or \"default\" expected"));
            }
            // The next label of this switch ends the arm. Labels of a nested switch do not reach
            // this test, as the inner switchStatement reads up to its own "}" first.
            while (!word("case") && !word("default") && !cur().op("}")) {
                if (atEnd())
                    failHere(QStringLiteral("\"}\" expected"));
                if (PStmt b = statement())
                    arm.Body.push_back(b);
            }
            s->Arms.push_back(std::move(arm));
        }
        s->EndLine = cur().Line;
        take();
        return s;
    }

    PStmt tryStatement(const TToken &At)
    {
        PStmt s = stmt(TStmt::Try, At);
        // Only the contents of the three blocks are kept, as the emitter writes the braces of try,
        // catch and finally itself. EndLine moves on to the last block read.
        PStmt b = block();
        s->Body = std::move(b->Body);
        s->EndLine = b->EndLine;
        if (word("catch") || word("except")) {
            take();
            s->HasExcept = true;
            if (acceptOp("(")) {
                if (cur().op(".")) {
                    while (acceptOp(".")) {
                    }
                } else if (!cur().op(")")) {
                    // The type is read and dropped, so it does not narrow what the handler
                    // catches. "catch (Exception &e)" and "catch (e)" both leave "e" as the name.
                    QString last = ident();
                    while (cur().op("&") || cur().op("*"))
                        take();
                    if (isName(cur()))
                        last = take().Text; // "Exception e": the name comes last
                    s->Name = last;
                }
                expectOp(")");
            }
            PStmt handler = block();
            s->Else = std::move(handler->Body);
            s->EndLine = handler->EndLine;
        }
        if (acceptWord("finally")) {
            PStmt fin = block();
            s->Finally = std::move(fin->Body);
            s->EndLine = fin->EndLine;
        } else if (!s->HasExcept) {
            failHere(QStringLiteral("\"catch\" or \"finally\" expected"));
        }
        return s;
    }

    // ---- Expressions ----

    PExpr expression()
    {
        PExpr e = assignment();
        // Refusing the comma here names the real cause; otherwise the caller would complain of a
        // missing ";" or ")". Argument lists call assignment() and so keep the comma as their
        // separator.
        if (cur().op(","))
            failAt(cur(), QStringLiteral("The comma operator is not supported"));
        return e;
    }

    PExpr assignment()
    {
        TDepth guard(*this);
        PExpr left = conditional();
        static const char *const ops[] = {
            "=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};
        for (const char *o : ops)
            if (cur().op(o)) {
                const TToken &t = take();
                // By now the whole left operand has been read: "a + b = 3" arrives with a Binary
                // node and fails at the "=".
                if (left->K != TExpr::Ident && left->K != TExpr::Member && left->K != TExpr::Index)
                    failAt(t, QStringLiteral("The left side cannot be assigned to"));
                PExpr a = node(TExpr::Assign, t, t.Text);
                // Calling assignment() again for the right side groups to the right: a = b = 3
                // stores 3 in b first and then in a.
                a->Kids = {left, assignment()};
                return a;
            }
        return left;
    }

    PExpr conditional()
    {
        PExpr c = binaryLevel(0);
        if (!cur().op("?"))
            return c;
        const TToken &t = take();
        PExpr e = node(TExpr::Cond, t);
        // The middle part is read into its own variable because the ":" has to be checked before
        // the last part is read. That last part nests to the right: a ? b : c ? d : e means a ? b
        // : (c ? d : e).
        PExpr yes = assignment();
        expectOp(":");
        e->Kids = {c, yes, conditional()};
        return e;
    }

    // Binary operators by C's precedence, loosest first.
    PExpr binaryLevel(int Level)
    {
        static const std::vector<std::vector<const char *>> levels = {{"||"},
                                                                      {"&&"},
                                                                      {"|"},
                                                                      {"^"},
                                                                      {"&"},
                                                                      {"==", "!="},
                                                                      {"<", ">", "<=", ">="},
                                                                      {"<<", ">>"},
                                                                      {"+", "-"},
                                                                      {"*", "/", "%"}};
        if (Level == int(levels.size()))
            return unary();
        TDepth guard(*this);
        PExpr left = binaryLevel(Level + 1);
        // The loop groups equal operators to the left, and the right operand comes from the next
        // tighter level. a - b - c becomes (a - b) - c; in 1 + 2 * 3 the "+" level receives 2 * 3
        // as one finished operand.
        for (;;) {
            const char *found = nullptr;
            for (const char *o : levels[size_t(Level)])
                if (cur().op(o))
                    found = o;
            if (!found)
                return left;
            const TToken &t = take();
            PExpr e = node(TExpr::Binary, t, t.Text);
            e->Kids = {left, binaryLevel(Level + 1)};
            left = e;
        }
    }

    PExpr unary()
    {
        TDepth guard(*this);
        const TToken &at = cur();
        if (at.op("!") || at.op("-") || at.op("+") || at.op("~")) {
            take();
            PExpr e = node(TExpr::Unary, at, at.Text);
            e->Kids.push_back(unary());
            return e;
        }
        if (at.op("++") || at.op("--")) {
            take();
            PExpr e = node(TExpr::IncDec, at, at.Text);
            e->Prefix = true;
            e->Kids.push_back(unary());
            return e;
        }
        // "&name" hands over the routine itself; the emitter writes the bare name with no call.
        if (at.op("&")) {
            take();
            const TToken &name = cur();
            return node(TExpr::Ref, name, ident());
        }
        if (acceptWord("new")) {
            const TToken &name = cur();
            PExpr e = node(TExpr::New, name, ident());
            if (acceptOp("(")) {
                if (!cur().op(")")) {
                    do
                        e->Kids.push_back(assignment());
                    while (acceptOp(","));
                }
                expectOp(")");
            }
            // Going through postfix lets members of the new object be used at once, as in "new
            // T(1).Run()".
            return postfix(e);
        }
        return postfix(primary());
    }

    PExpr primary()
    {
        const TToken &at = cur();
        if (at.Kind == TTok::Number)
            return node(TExpr::Number, take(), at.Text);
        if (at.Kind == TTok::String)
            return node(TExpr::String, take(), at.Text);
        if (word("true") || word("false"))
            return node(TExpr::Bool, take(), at.Text);
        if (word("null") || word("nil") || word("NULL")) {
            take();
            return node(TExpr::Nil, at);
        }
        if (at.op("(")) {
            take();
            // The brackets leave no node behind: grouping lives in the shape of the tree, and the
            // emitter brackets its operator results anew.
            PExpr e = expression();
            expectOp(")");
            return e;
        }
        if (at.op("[")) {
            take();
            PExpr set = node(TExpr::Set, at);
            if (!cur().op("]")) {
                do
                    set->Kids.push_back(assignment());
                while (acceptOp(","));
            }
            expectOp("]");
            return set;
        }
        if (isName(at))
            return node(TExpr::Ident, take(), at.Text);
        failHere(QStringLiteral("Expression expected"));
    }

    PExpr postfix(PExpr E)
    {
        // A round wraps what has been read so far, so a.b[1](2) becomes a call of an index of a
        // member. "." and "->" give the same node.
        for (;;) {
            TDepth guard(*this);
            const TToken &at = cur();
            if (at.op(".") || at.op("->")) {
                take();
                E = member(E);
            } else if (at.op("[")) {
                take();
                PExpr ix = node(TExpr::Index, at);
                ix->Kids = {E, expression()};
                expectOp("]");
                E = ix;
            } else if (at.op("(")) {
                take();
                E = call(E, at, [this] { return assignment(); });
            } else if (at.op("++") || at.op("--")) {
                take();
                // Prefix stays unset, which puts the operator after its operand in the output.
                // Whether the operand is a variable is checked by the emitter: "5++" gets through
                // here and fails there.
                PExpr e = node(TExpr::IncDec, at, at.Text);
                e->Kids.push_back(E);
                E = e;
            } else {
                return E;
            }
        }
    }
};

} // namespace

TProgram ParseCppScript(const QString &Source)
{
    return TCppParser(Source).run();
}

} // namespace extensibility
