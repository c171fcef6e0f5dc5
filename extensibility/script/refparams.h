#pragma once

// Parameters that hand their values back. The program calls a script
// function by name with an array of values, and some callers read the array
// again afterwards: a "keypress" handler replaces the typed character by
// assigning to its parameter, as the plug-in interface always allowed.
// JavaScript passes arguments by value, but in a function that is not strict
// and has a plain parameter list, the `arguments` object stays tied to the
// parameters. The host therefore gives every such function a prologue that
// hands its `arguments` object to the host when the host is the caller:
//
//   function OnKey(ch) {var __corvaneF=__corvane_take(arguments.callee);try{
//       ... } finally {if(__corvaneF)__corvaneF.a=arguments;}}
//
// Nothing is inserted across lines, so line numbers in error reports stay
// those of the plug-in's files. Strict code (a "use strict" prologue, class
// bodies), generators, async functions and parameter lists with defaults or
// patterns are left as they are: their parameters cannot hand anything back.

#include <QString>

namespace extensibility {

// The global helper the prologue calls; the engine defines it.
inline constexpr char kTakeFrameFunction[] = "__corvane_take";

// Source with the prologue added to every function that can take it.
QString AddReferenceParameters(const QString &Source);

// Where a script was when it had to be stopped. The engine throws out of a
// script that ran past its limits without telling where it was, so the host
// notes the line in a global as the script goes: at the entry of every
// function and at each turn of a loop (in its body's "{", else in its
// condition), where a script that runs too long spends its time:
//
//   while (busy) {__corvane_l=12; ... }     function f(a) {__corvane_l=30; ...
//
// Like the prologue, a note never spans lines. The source the notes are put
// in is JavaScript, as every script syntax becomes before it runs.
inline constexpr char kLineNoteVariable[] = "__corvane_l";
QString AddLineNotes(const QString &Source);

// JScript: every call of a host routine with var parameters (hostvarparams.h)
// that names a variable (or a member or element) at a var position is
// rewritten so that the variable receives the value, as in the other two
// syntaxes:
//
//   ExecuteCommand(cmd, out)
//     -> ExecuteCommand(cmd, __corvane_var(out, function(__corvane_v){out=__corvane_v;}))
//   Editor.TextPosToCursorPos(p, x, y)   -> Editor.__corvane_out_TextPosToCursorPos(p, ...)
//
// Nothing is inserted across lines. A script that declares a routine of the
// same name keeps its own calls as they are.
QString AddHostVarArguments(const QString &Source);

} // namespace extensibility
