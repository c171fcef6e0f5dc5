#pragma once

// Position searches the language parsers lean on; 1-based, 0 for none.

#include <QString>

namespace foundation {

// Start of the last occurrence of SubStr lying wholly within the first N
// characters of S.
int LastPosBefore(const QString &S, const QString &SubStr, int N);

// First occurrence of SubStr at or after From (values below 1 count as 1);
// an empty SubStr finds nothing.
int PosFrom(const QString &S, const QString &SubStr, int From);

} // namespace foundation
