#pragma once

// A literal every match of a regular expression must contain, so that a
// file without it can be passed over before the expression runs on it.

#include <QString>

namespace search {

// The longest run of printable ASCII characters that every match of Pattern
// holds, in the pattern's own case; empty when none can be proven (an
// alternation at the top, inline options, back references and the like).
// The answer errs toward empty: a run it gives is always required.
QString RequiredRegexLiteral(const QString &Pattern);

} // namespace search
