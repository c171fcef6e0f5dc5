#pragma once

// Removing repeated declarations from the item lists of the symbol index:
// the scanner runs these over every file of a pass, the PHP member
// resolution and Goto Anything over merged lists.

#include "language/langutil_cssitems.h"
#include "language/langutil_php.h"

#include <QHash>
#include <QString>

namespace language {

// Beyond this many items the de-duplication stops checking: PHP items past
// it are kept unchecked, CSS items past it are dropped (and counted).
inline constexpr int kDedupCheckLimit = 50000;

// Seen PHP keys: the item type's ordinal, the name and the class name.
using TPhpItemKeys = QHash<QString, bool>;
QString PhpItemKey(const TPhpItem &Item);

// Stores Item at Position (appending when Position is negative or past the
// end) unless its key was seen; 1 when stored, 0 when it was a repeat. From
// Position 50001 on items are stored without being checked or recorded.
int AddUniquePhpItem(TPhpItemKeys &Seen, TPhpItems &Items, const TPhpItem &Item, int Position);
// Keeps the first item of every key, in the order they came.
void RemoveDuplicatePhpItems(TPhpItems &Items);
// Target's items followed by Source's, each key once.
void MergePhpItems(TPhpItems &Target, const TPhpItems &Source);

// Keeps the first item of every key (a class or id under its context
// element, or a custom property by name), keys compared without regard to
// case. Only the first kDedupCheckLimit items are considered; the return
// value is the number of items dropped beyond them (logged when not 0).
int RemoveDuplicateCssItems(TCSSItems &Items);

} // namespace language
