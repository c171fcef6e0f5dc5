#pragma once

// The two script front ends: each reads its syntax into the shared tree, or
// throws ETranslateError at the first place it cannot read. They never loop
// without consuming a token and bound their nesting, so any text, however
// broken, ends in a tree or in an error with a position.

#include "extensibility/translate/scriptast.h"
#include "extensibility/translate/scripttokens.h"

namespace extensibility {

TProgram ParsePascalScript(const QString &Source);
TProgram ParseCppScript(const QString &Source);

// What both parsers share: the token cursor, words and names, and errors.
class TParserBase {
public:
    TParserBase(const QString &Source, TDialect Dialect)
        : toks(Tokenize(Source, Dialect)), caseSensitive(Dialect == TDialect::Cpp)
    {
    }
    virtual ~TParserBase() = default;

protected:
    // Deeper nesting than this (of blocks or expressions) is refused rather
    // than left to exhaust the stack.
    static constexpr int kMaxDepth = 200;

    std::vector<TToken> toks;
    size_t p = 0;
    int depth = 0;
    const bool caseSensitive;

    // A name the script may use: not one of the syntax's reserved words.
    virtual bool isName(const TToken &T) const = 0;

    const TToken &cur() const { return toks[p]; }
    const TToken &peek(size_t Ahead = 1) const
    {
        return toks[std::min(p + Ahead, toks.size() - 1)];
    }
    bool atEnd() const { return cur().Kind == TTok::End; }
    const TToken &take()
    {
        const TToken &t = toks[p];
        if (p + 1 < toks.size())
            ++p;
        return t;
    }
    bool acceptOp(const char *S)
    {
        if (!cur().op(S))
            return false;
        take();
        return true;
    }
    void expectOp(const char *S)
    {
        if (!acceptOp(S))
            failHere(QStringLiteral("\"%1\" expected").arg(QLatin1String(S)));
    }
    bool word(const char *W) const
    {
        return cur().Kind == TTok::Ident &&
               (caseSensitive ? cur().Text : cur().Lower) == QLatin1String(W);
    }
    bool acceptWord(const char *W)
    {
        if (!word(W))
            return false;
        take();
        return true;
    }
    void expectWord(const char *W)
    {
        if (!acceptWord(W))
            failHere(QStringLiteral("\"%1\" expected").arg(QLatin1String(W)));
    }
    QString ident()
    {
        if (!isName(cur()))
            failHere(QStringLiteral("Identifier expected"));
        return take().Text;
    }
    QString describe(const TToken &T) const
    {
        switch (T.Kind) {
        case TTok::End:
            return QStringLiteral("end of file");
        case TTok::String:
            return QStringLiteral("a string");
        case TTok::Number:
            return QStringLiteral("the number ") + T.Text;
        default:
            return QLatin1Char('"') + T.Text + QLatin1Char('"');
        }
    }
    [[noreturn]] void failAt(const TToken &T, const QString &Message) const
    {
        throw ETranslateError{T.Line, T.Column, Message};
    }
    [[noreturn]] void failHere(const QString &Expected) const
    {
        failAt(cur(),
               Expected + QStringLiteral(", but ") + describe(cur()) + QStringLiteral(" found"));
    }

    class TDepth {
    public:
        explicit TDepth(TParserBase &P) : parser(P)
        {
            if (++parser.depth > kMaxDepth)
                parser.failAt(parser.cur(), QStringLiteral("Nesting is too deep"));
        }
        ~TDepth() { --parser.depth; }

    private:
        TParserBase &parser;
    };

    PExpr node(TExpr::Kind K, const TToken &At, const QString &Text = QString()) const
    {
        auto e = std::make_shared<TExpr>();
        e->K = K;
        e->Text = Text;
        e->Line = At.Line;
        e->Column = At.Column;
        return e;
    }
    PStmt stmt(TStmt::Kind K, const TToken &At) const
    {
        auto s = std::make_shared<TStmt>();
        s->K = K;
        s->Line = At.Line;
        s->Column = At.Column;
        s->EndLine = At.Line;
        return s;
    }
    // The declaration at At of F, whose body block has been read.
    PStmt functionDecl(const TToken &At, const PFunc &F, const PStmt &Body) const
    {
        F->BodyLine = Body->Line;
        F->EndLine = Body->EndLine;
        F->Body = std::move(Body->Body);
        PStmt s = stmt(TStmt::FuncDecl, At);
        s->Func = F;
        s->EndLine = F->EndLine;
        return s;
    }
    // The member of Object named next (its "." already taken).
    PExpr member(PExpr Object)
    {
        const TToken &name = cur();
        if (name.Kind != TTok::Ident)
            failHere(QStringLiteral("Member name expected"));
        take();
        PExpr m = node(TExpr::Member, name, name.Text);
        m->Kids.push_back(std::move(Object));
        return m;
    }
    // A call of Callee whose "(" at At is taken: the arguments, each read by
    // Argument, up to ")".
    template <typename F> PExpr call(PExpr Callee, const TToken &At, F Argument)
    {
        PExpr c = node(TExpr::Call, At);
        c->Kids.push_back(std::move(Callee));
        if (!cur().op(")")) {
            do
                c->Kids.push_back(Argument());
            while (acceptOp(","));
        }
        expectOp(")");
        return c;
    }
};

} // namespace extensibility
