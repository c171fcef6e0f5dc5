#pragma once

// The local side of downloads. A download is written to "<name>.part" and
// put in place of the real file only once every byte arrived, so a dropped
// connection never leaves a cut-off file under the real name; the part file
// stays for a later resume.

#include <QString>

namespace publishing {

QString PartFileName(const QString &LocalName);

// Puts Part in place of Target: Target's permissions (and, where allowed,
// owner and group) are kept, a link keeps pointing at the replaced file, and
// the data is on disk before the rename. False, with the reason, when it
// cannot be done; Part then stays.
bool CommitPartFile(const QString &Part, const QString &Target, QString *Error);

} // namespace publishing
