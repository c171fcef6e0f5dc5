#pragma once

// HTML Tidy on the active document: the named tasks of "tidy.dat" (one
// section a task, Tidy's options as name=value), a run of Debian's `tidy` on
// a copy in the private temporary folder with a configuration made from the
// task, and Tidy's messages in the Output panel. Tidy starts from an argument
// list; no file name or option value ever passes through a shell.

#include <QString>
#include <QStringList>

class QTreeWidget;

namespace foundation {
class TEncoding;
}

namespace editor {
class TCustomEasyEdit;
}

namespace webtools {

// The task store: "tidy.dat" in the user settings folder.
QString TidyDataFile();
// The Tidy program started for a run: "tidy" from the search path unless set
// (tests point it at a stand-in).
QString &TidyProgram();

QString GetDefaultTidyTask();
void SetDefaultTidyTask(const QString &Name);
bool TidyTaskExists(const QString &Name);
void ReadTidyTaskNames(QStringList &Strings);
// Task name and "Yes" for the default one, a row each.
void FillTidyTaskList(QTreeWidget *ListView);

// The configuration text of a task in Tidy's "name: value" form, one option
// a line: empty options and "default" left out, "write-back: yes" always
// (Tidy rewrites the copy; the run decides whether the document takes it),
// and the copy's encoding (Tidy's name for it, see TidyEncodingName) for
// input and output unless the task sets them. WriteBack tells whether the
// task wants the document replaced; ForceOutput whether it wants that even
// when Tidy reports errors.
QString TidyConfigText(const QString &Task, bool &WriteBack, bool &ForceOutput,
                       const QString &Encoding);
// Tidy's name for the encoding a document's copy is written in: "utf8" for
// UTF-8 and UTF-16 documents (written as UTF-8), "win1252" or "latin1" for
// those code pages, and "raw" for any other single-byte code page, whose
// bytes Tidy then passes through untouched.
QString TidyEncodingName(const foundation::TEncoding *Encoding);

// What a run lists: Tidy's message lines up to its summary line, then its
// closing information text, with the copy's path shown as Caption.
QStringList TidyOutputMessages(const QString &Output, const QString &CopyPath,
                               const QString &Caption);
// The image index of a message line: 1 warning, 2 error, 3 the "must be
// fixed" note, -1 none.
int TidyMessageImage(const QString &Line);
// Lists the messages in the Output panel (unless only errors are wanted and
// there are none); false when there is no panel to list them in.
// Double-clicks go to Editor's document (null: the active one).
bool ParseTidyOutput(const QString &Output, const QString &CopyPath, const QString &Caption,
                     editor::TCustomEasyEdit *Editor = nullptr);

// Runs the named task on Editor (the document's Caption names it in the
// messages). A document in a single-byte Encoding goes to Tidy in it; any
// other (null included) as UTF-8; Tidy is told which. False, with
// Error set, when Tidy could not run or was stopped; the document is then
// untouched. It is replaced only when the task asks for it, Tidy gave text,
// and Tidy reported no errors unless the task forces its output.
bool RunTidyTaskOn(const QString &Task, editor::TCustomEasyEdit &Editor, const QString &Caption,
                   const foundation::TEncoding *Encoding, QString &Error);
// The task on the active document; errors in a message box.
void RunTidyTask(const QString &Task);

} // namespace webtools
