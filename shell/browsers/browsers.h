#pragma once

// Web browsers outside the program: the ones installed on the machine, found
// from the freedesktop application entries, and previewing a document in one
// of them. A browser command is a program with its arguments as an entry's
// Exec line writes them ("firefox --new-window %u"); it is split into words
// and started directly, never handed to a shell, so nothing in a file name
// or a stored command can run as shell code.

#include <QString>
#include <QStringList>

#include <functional>

namespace shell {

// The words of a command line: blanks separate them, double or single quotes
// group them, and inside double quotes a backslash escapes " ` $ and \.
// Empty for an empty line or an unterminated quote.
QStringList SplitCommandLine(const QString &Command);

// The program and its arguments that open Targets with a browser command.
// The field codes %u and %f take the first target, %U and %F every target as
// arguments of their own; %% is a percent sign; the other codes go. A
// command without a target code gets the targets appended.
QStringList BrowserArguments(const QString &Command, const QStringList &Targets);

// Starts a program detached from the program (tests replace it). Returns
// false when it could not be started.
using TProgramStarter = std::function<bool(const QString &Program, const QStringList &Arguments)>;
// Returns the starter installed before; an empty one restores the default.
TProgramStarter SetProgramStarter(TProgramStarter Starter);
// Starts Program with Arguments through the installed starter.
bool StartProgram(const QString &Program, const QStringList &Arguments);

// Starts a browser command on Target (nothing when Target is empty). A
// failure is told to the user; false then.
bool StartBrowser(const QString &Command, const QString &Target);
// Opens a file or address with the desktop's default application.
bool OpenWithDefaultBrowser(const QString &Target);

// "Name=command" for every browser installed for this user or system-wide
// (applications of the WebBrowser category or handling http addresses), the
// user's entry hiding a system entry of the same id.
QStringList SystemBrowsers();

// Previews the active document in an outside browser: BrowserCommand may be
// empty (the desktop's default), Launcher, when set, opens the name itself.
// Untitled or modified documents are saved first when the user agrees;
// returns false when nothing was previewed.
bool ExecFilePreview(const QString &BrowserCommand,
                     const std::function<void(const QString &FileName)> &Launcher = {});

} // namespace shell
