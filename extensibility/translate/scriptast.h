#pragma once

// The tree both script front ends build and the JavaScript emitter reads. It
// holds what the two syntaxes share: declarations, statements and
// expressions, each with the line it was written on. Syntax-only details
// (Pascal's ranges and sets, C's increments and conditional) have node kinds
// of their own, so the emitter can give each its meaning.

#include <QString>

#include <memory>
#include <vector>

namespace extensibility {

struct TExpr;
struct TStmt;
struct TFunc;
using PExpr = std::shared_ptr<TExpr>;
using PStmt = std::shared_ptr<TStmt>;
using PFunc = std::shared_ptr<TFunc>;

struct TExpr {
    enum Kind {
        Number, // Text: a JavaScript number literal
        String, // Text: the value
        Bool,   // Text: "true" or "false"
        Nil,    // nil, null
        Ident,  // Text: the name as written
        Member, // Kids[0].Text
        Index,  // Kids[0][Kids[1], ...]
        Call,   // Kids[0](Kids[1], ...)
        Unary,  // Text: "-", "+", "not", "!", "~"
        Binary, // Text: the operator as the syntax writes it
        Set,    // [a, b..c]: Kids are items, Range nodes for b..c
        Range,  // Kids[0]..Kids[1]
        New,    // new Text(Kids...)
        Ref,    // @name, &name: the function itself, not a call
        Assign, // C: Kids[0] Text Kids[1], Text is "=", "+=", ...
        Cond,   // C: Kids[0] ? Kids[1] : Kids[2]
        IncDec, // C: Text "++" or "--", Prefix tells which side
    };
    Kind K = Nil;
    QString Text;
    std::vector<PExpr> Kids;
    int Line = 0;
    int Column = 0;
    bool Prefix = false;
};

struct TVarDecl {
    QString Name;
    QString Type;    // lower-cased type name, empty when none was given
    PExpr Low, High; // a static array's bounds
    bool Array = false;
    PExpr Init;
    int Line = 0;
    int Column = 0;
};

struct TCaseArm {
    std::vector<PExpr> Labels; // empty: the else or default arm
    std::vector<PStmt> Body;
    int Line = 0;
};

struct TStmt {
    enum Kind {
        Block,  // Body; Line is where it opens, EndLine where it closes
        Expr,   // A
        Assign, // A := B (Pascal)
        If,     // if A then Body[0] else Else[0]
        While,  // while A do Body[0]
        Repeat, // repeat Body until A; Flag: C's do-while (A is the loop condition)
        ForTo,  // for A := B to/downto C do Body[0]; Flag: downto
        ForC,   // for (Init; A; B) Body[0]; Init in Else
        Case,   // case A of Arms; Flag: C's switch (falls through, needs break)
        Try,    // try Body except/catch Else finally Finally; Name: the caught variable
        Raise,  // A may be null: re-raise
        Return, // A may be null
        Exit,   // Pascal's Exit
        Break,
        Continue,
        VarDecls, // Vars
        With,     // with A do Body[0]
        FuncDecl, // Func
        Empty,
    };
    Kind K = Empty;
    int Line = 0;
    int Column = 0;
    int EndLine = 0;
    PExpr A, B, C;
    std::vector<PStmt> Body, Else, Finally;
    std::vector<TCaseArm> Arms;
    std::vector<TVarDecl> Vars;
    PFunc Func;
    QString Name;
    bool Flag = false;
    bool HasExcept = false;
};

struct TParam {
    QString Name;
    QString Type;
    bool ByRef = false; // var, out, or a C++ reference
    PExpr Default;
};

struct TFunc {
    QString Name;
    std::vector<TParam> Params;
    QString ReturnType; // lower-cased; empty for a procedure or void
    bool Function = false;
    std::vector<PStmt> Decls; // Pascal: local vars, consts and nested routines
    std::vector<PStmt> Body;
    int Line = 0;
    int Column = 0;
    int BodyLine = 0; // where the body opens
    int EndLine = 0;  // where the body closes
};

// A whole script: top-level declarations and statements in order, and for
// Pascal the main block (null when the script has none).
struct TProgram {
    std::vector<PStmt> Items;
    PStmt Main;
};

} // namespace extensibility
