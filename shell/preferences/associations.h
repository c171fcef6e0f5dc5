#pragma once

// File associations on the desktop: the program's own .desktop file in the
// user's applications folder, and the default handler of each extension's
// file type set or taken back through xdg-mime. Only the current user's
// associations change; nothing system-wide is touched.

#include <QList>

#include <functional>

class QListWidget;
#include <QString>
#include <QStringList>

namespace shell {

struct TAssocEntry {
    QString Extension; // without the dot, as listed
    bool Checked = false;
};

inline constexpr char kDesktopFileName[] = "corvane.desktop";

// A valid extension to list: not empty, none of / \ : * ? " < > |.
bool IsValidAssocExtension(const QString &Text);
// The document type that registers an extension on its own (the last one
// that lists it), else "Document".
QString AssociationTypeFor(const QString &Extension);
// One pair per extension: "ext=Type" when checked, "ext=0" when not: the
// line an outside association program takes. The desktop's own tools
// register ours (RegisterListedAssociations), so nothing builds it there.
QStringList AssociationPairs(const QList<TAssocEntry> &Entries);
// The file type of an extension; empty when the desktop knows none.
QString MimeTypeForExtension(const QString &Extension);

// True when the program is the user's default handler of the extension.
bool IsAssociated(const QString &Extension);
// Writes the .desktop file, makes the program the default handler of every
// checked extension and takes it back from the unchecked ones it handled.
// False, with what failed in Error, when something could not be done; the
// rest is still done.
bool RegisterAssociations(const QList<TAssocEntry> &Entries, QString *Error);

// ---- The association lists of the preferences and the first-run wizard ----

// One upper-case, checkable item per extension of the Associations option,
// checked when Associated says the program handles it now.
void FillAssociationList(QListWidget *List,
                         const std::function<bool(const QString &Extension)> &Associated);
// Adds a valid extension as a checked item; false (with a beep) otherwise.
bool AddAssociationItem(QListWidget *List, const QString &Text);
// Rewrites the Associations option from the list and registers it; what
// could not be done is shown as a warning.
void RegisterListedAssociations(const QListWidget *List);

} // namespace shell
