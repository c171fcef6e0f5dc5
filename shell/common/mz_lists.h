#pragma once

// Name=value list texts and the lists kept in the settings store as values
// named "0", "1", "2" ... of one key ("history" storage).

#include <QString>
#include <QStringList>

namespace shell {

// The one-line escaping of texts kept in name=value lists: a backslash is
// doubled, "=" becomes "\e", a CR LF "\n" and a tab "\t".
QString EscapeValue(const QString &Text);
// The reverse; a backslash before any other character stands for that
// character, and one at the very end is dropped.
QString UnescapeValue(const QString &Text);

// Fills List with the values "0", "1", ... up to the first missing one;
// false (and an empty list) when the key cannot be opened.
bool LoadHistoryListFromRegistry(QStringList &List, const QString &Key, bool UseFile = false);

// Opens or creates the key, deletes the values "0", "1", ... up to the
// first missing one, then writes entry FirstIndex (when valid) as "0" and
// the others in order after it. False when the key cannot be opened.
bool WriteHistoryListToRegistry(const QStringList &List, const QString &Key, bool UseFile = false,
                                int FirstIndex = -1);

// As WriteHistoryListToRegistry, but an empty list leaves the key untouched.
void SaveHistoryListToRegistry(const QStringList &List, const QString &Key, bool UseFile = false,
                               int FirstIndex = -1);

} // namespace shell
