#pragma once

#include <QString>

namespace platform {

// The desktop's list of recently used files ($XDG_DATA_HOME/recently-used.xbel,
// shared with the file chooser and other programs).
QString recentDocumentsFile();

// Puts a local file on top of that list for this program: an entry it had
// already is replaced. The list is rewritten through a temporary file and a
// rename, so a failure leaves it as it was; false then.
bool addToRecentDocuments(const QString &FilePath, const QString &AppName, const QString &Exec);

} // namespace platform
