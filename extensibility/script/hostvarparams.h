#pragma once

// The host routines whose parameters hand values back (`var` parameters of
// the plug-in interface). Scripts of every syntax pass a variable there and
// find the value in it afterwards, although JavaScript, which every syntax
// becomes, passes arguments by value:
//
// - global functions take a reference object at those positions: an object
//   whose Value the function sets (the translators and the JScript rewrite
//   below write one for a variable; an array or object a script passes
//   itself is filled in place, as it always was);
// - object methods return their var parameters as named members of their
//   result, and the call that names variables for them is rewritten to copy
//   the members back.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace extensibility {

// Global function (the host's spelling) -> positions of its var parameters.
const QHash<QString, QList<int>> &HostRefArguments();

// A method that returns its var parameters: the In arguments before them go
// in, the Out names are the members of the result that come back, in the
// order of the parameters (an empty name: the result itself).
struct THostOutMethod {
    int In;
    QStringList Out;
};
// Method (the host's spelling) -> how its var parameters come back.
const QHash<QString, THostOutMethod> &HostOutMethods();

// The same tables keyed by lower-cased names, for the syntaxes that ignore
// letter case.
const QHash<QString, QList<int>> &HostRefArgumentsByLowerName();
const QHash<QString, THostOutMethod> &HostOutMethodsByLowerName();

// The script helpers the rewrite calls (defined on every engine).
QString HostVarHelpersScript();

} // namespace extensibility
