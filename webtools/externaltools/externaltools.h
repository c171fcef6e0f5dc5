#pragma once

// The user's external tools and opening files through the desktop. A tool
// starts from an argument list: its parameter line is split into arguments
// first and the %file and %dir macros are put into those arguments, so a file
// name with blanks, quotes, "$(...)" or a leading "-" stays one argument and
// never passes through a shell. The tool's output goes to the Output panel as
// it comes, without holding up the window.

#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

namespace webtools {

// Opens a file or address with the desktop's program for it, or starts a
// program with Parameters (split into arguments). Failures are shown in
// words; false then.
bool ShellOpenFile(const QString &FileName, const QString &Parameters);

// What the user reads when Program could not be started with the system's
// error Error (0: it started, empty text), and whether it is an error (else
// information): a system out of memory for another process is told apart
// from a missing or damaged program.
QString StartFailureMessage(int Error, const QString &Program);

// The arguments of a parameter line with the macros in place: the line is
// split as a command line (double quotes group, "" is a quote inside quotes),
// then every "%file" (any letter case) becomes File and every "%dir" its
// folder with a trailing "/" (empty without a file).
QStringList ToolArguments(const QString &Parameters, const QString &File);

// Starts a user tool for the active document (FileName: its name, "*..." when
// untitled, empty without one), after the save questions a macro needs. The
// process, when one started; its output is listed under the tool's name.
QProcess *RunExternalTool(const QString &Program, const QString &Parameters,
                          const QString &FileName);

// Starts Program with the arguments of Parameters for File (a document on
// disk; anything else gives empty macros), its output listed in the Output
// panel under the program's name as it comes, and a last row with how it
// ended. Null, with the reason shown, when the program is missing.
QProcess *StartExternalTool(const QString &Program, const QString &Parameters, QString File);

// The tools still running (so a hanging one can be stopped).
QList<QProcess *> RunningExternalTools();

// Always true: no PHP interpreter can be configured.
bool IsPhpUnavailable();

// Installs the runner into the shell's commands.
void InstallExternalTools();

} // namespace webtools
