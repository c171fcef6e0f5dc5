#pragma once

// What the PHP parser does besides the outline, for completion, type lookup
// and Find Declaration (the switches of ParsePhpSource):
//
// - Mode: what happens to function parameters. 0 nothing; 1 every parameter
//   goes to the item list; 2 only the parameters of the function whose body
//   holds the caret; 3 none (the outline). In every mode a promoted
//   constructor parameter (`private Foo $foo`) is also a property.
// - GroupOccurrences: a variable is listed once, every occurrence of it in
//   the first item's Occurrs.
// - TypeSearch: the class of the variable SearchName is looked for during the
//   pass (`$x = new Foo`, a typed parameter, `$this` inside a class) and goes
//   to FoundType; a variable copied from another (`$a = $b;`) records the
//   other in its ClassName.
// - ResolveAssignments: each variable records the access chain assigned to it
//   (`$a = $b->items();` gives "$b->items()") in Contents, `new Foo` records
//   Foo in Returns, and at the end the chains leading to SearchName are
//   rewritten from the types found (`Repo::items()`).

#include "language/langutil_php.h"

#include <QString>

namespace language {

// The right-hand side of an assignment whose variable name ends just before
// pos, as an access chain without blanks: a first word ("$b", "foo"), "()"
// after a call, then "->word" (with "()" when called) any number of times and
// at most one "::name". Empty when no plain "=" follows, and for `new`.
QString ReadAssignmentChain(const QString &text, int pos);

// Rewrites the chain (Contents) of the first variable named "$" + name (a
// property with isProperty) so that it starts from a known class where one
// can be found: "$b->items()" becomes "Repo::items()" after `$b = new Repo`.
// Returns the rewritten chain + "->", or the variable's class + "::", or a
// function call chain, or empty. Follows chains at most 20 levels deep (a
// cycle `$a = $b->x; $b = $a->y;` stops there), and does nothing once
// foundType is known.
QString ResolveAssignedType(TPhpItems &items, const QString &name, bool isProperty, int depth,
                            const QString &foundType);

} // namespace language
