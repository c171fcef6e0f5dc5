#pragma once

// Name=value list texts, most-recent lists, dialog filters and the lists
// kept in the settings store: as values named "0", "1", "2" ... of one key
// ("history" storage) or as one value per entry named by the entry's name
// ("named" storage).

#include <QString>
#include <QStringList>

namespace shell {

// The one-line escaping of texts kept in name=value lists: a backslash is
// doubled, "=" becomes "\e", a line break "\n" and a tab "\t". Besides CR LF,
// a lone LF or CR counts as a line break too: left raw it would split the
// entry in two once the list is written one entry per line.
QString EscapeValue(const QString &Text);
// The reverse; "\n" gives CR LF, a backslash before any other character
// stands for that character, and one at the very end is dropped.
QString UnescapeValue(const QString &Text);

// The name (before the first "=") and the value of a name=value line; a
// line without "=" is all name. Both unescaped when Unescape.
void SplitNameValue(const QString &Line, QString &Name, QString &Value, bool Unescape = false);

// Moves an entry equal to Text (compared as Sensitivity says) to the top,
// unchanged, or inserts Text at the top; an empty Text is never inserted.
// Then, when MaxCount is above 0, entries are dropped from the end until
// MaxCount remain.
void AddToHistoryList(QStringList &List, const QString &Text, int MaxCount,
                      Qt::CaseSensitivity Sensitivity = Qt::CaseInsensitive);

// The Index-th item of a comma text ("a","b c",d), empty when out of range.
QString GetCommaTextItem(const QString &CommaText, int Index);

// For every entry: its name, "|", its value and "|" (the trailing "|" stays).
QString NameValuesToFilter(const QStringList &List);
// A "|"-separated dialog filter (display name, masks, display name, ...) as
// the name filters of a file dialog: "Style sheets (*.css *.scss)". A
// display name that ends in its own "(masks)" keeps it only once.
QStringList FilterToFileTypes(const QString &Filter);

// Loads the lines of a text file when it exists (byte-order mark, else UTF-8
// when valid, else the legacy code page). False when it does not exist;
// throws foundation::EFileError when it exists but cannot be read.
bool LoadListFromFileIfExists(QStringList &List, const QString &FileName);

// Tool entries of older versions (id=caption,program) get the quoted form:
// from the first entry on, while an entry's value holds exactly one comma,
// a double quote goes before the value, its first comma becomes "\"," and
// its first "=" becomes "\",\"". The first entry of another form ends it.
void UpgradeToolEntries(QStringList &List);

// ---- Lists in the settings store (UseFile: the portable settings file) ----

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

// Clears List and adds name=value for every value of the key, both escaped
// with EscapeValue when Escape. False when the key cannot be opened or read.
bool LoadNameValuesFromRegistry(QStringList &List, const QString &Key, bool Escape,
                                bool UseFile = false);

// Opens or creates the key, deletes every value in it and writes one value
// per entry (name and value unescaped when Unescape). False when the key
// cannot be opened. The store keeps one line per value: a line break in a
// plain value is kept as a blank there, and a name cannot hold "=".
bool SaveNameValuesToRegistry(const QStringList &List, const QString &Key, bool Unescape,
                              bool UseFile = false);

} // namespace shell
