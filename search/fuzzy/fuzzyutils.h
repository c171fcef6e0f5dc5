#pragma once

// Fuzzy matching of a typed query against file names, paths and symbol names:
// a yes/no test, a score (higher is better) and a highlighter for lists that
// render simple HTML. Plain functions without state, safe on any thread.

#include <QString>

namespace search {

// True when the query's characters occur in the candidate in order ("/" and
// "\" are the same, case is folded in the user's locale, a blank in the query
// stands for any one character). An empty query or candidate never matches.
bool FuzzyIsMatch(const QString &Query, const QString &Candidate);

// Greedy longest-prefix score: each piece of the query found in the rest of
// the candidate adds its length squared, with one start bonus (at the start,
// after a non-letter or on a camel-case hump) and one end bonus per call.
// An exact match scores the cube of the length; 0 means nothing was found.
double FuzzyMatchScore(const QString &Query, const QString &Candidate);

// The candidate as HTML with the matched stretches in <b></b>. The candidate's
// own text is escaped, so a file named "<img src=x>.css" shows as written and
// cannot add markup to the list. TopLevel false is the recursive form: it
// answers an empty string when the query cannot be placed.
QString FuzzyHighlight(const QString &Query, const QString &Candidate, bool TopLevel = true);

} // namespace search
