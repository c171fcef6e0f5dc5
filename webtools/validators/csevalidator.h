#pragma once

// The link to the CSE HTML Validator: its library is loaded at run time from
// the path the user set (none is shipped), bound by the names of its entry
// points, and asked to validate the document; its messages are listed in the
// Output panel. Without a library the command is disabled and says why.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QListWidget;

namespace webtools {

// The library the user named (a setting, "Library" under the CSE validator
// key); empty: none.
QString CseLibraryPath();
void SetCseLibraryPath(const QString &Path);

// 0 bound, 1 the library could not be loaded (tried again on the next call),
// 2 an entry point is missing (kept until the program restarts or the path
// changes).
int LoadCseValidator();

struct TCseMessage {
    int Kind = 0; // 1 error, 2 warning, 3 comment, 4 message
    QString Text;
    int Line = 0, Column = 0;
};

// The validator's job types, in its order.
QStringList CseJobTypes();
// Validates Lines with job type JobIndex (-1: the validator's choice); false
// when the validator returned nothing to show.
bool RunCseJob(int JobIndex, bool JavaScript, const QStringList &Lines,
               QList<TCseMessage> &Messages);
// Lists the messages in the Output panel ("Type", "Position", "Message"),
// leaving out those holding "[73]".
void ListCseMessages(const QList<TCseMessage> &Messages);

class TfmCseValidator : public QDialog {
public:
    explicit TfmCseValidator(QWidget *Owner);
    // Binds the library and fills the job list; false (after saying why)
    // when the validator cannot be used.
    bool TryLoadCse();
    void Validate();

    QListWidget *ListBox;

private:
    void options();
};

// The command: the job window on the active document.
void RunCseValidator();

} // namespace webtools
