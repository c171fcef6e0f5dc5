#pragma once

// The program's entry: decides which role the process plays (help host or
// client, second instance, browser subprocess, full instance), prepares the
// process for it and, for a full instance, creates the modules and the
// main window in a fixed order, runs the message loop and winds down.

#include <QList>
#include <QString>
#include <QStringList>

namespace platform {
struct InterruptedSave;
}

namespace shell {

inline constexpr char kApplicationTitle[] = "Corvane 2025";

// Process-wide state of the entry.
extern bool GpuDisabled;
extern bool LogLibrary;
extern bool FtpLog;
// Set by the settings commands; read when the main window is destroyed.
extern bool ExportSettingsOnExit;
extern bool ImportSettingsOnExit;
extern bool RestartOnExit;
// Where the update check looks for the current version.
extern QString UpdateCheckURL;

// The switches of a command line, scanned from the first argument to the
// last, so a later switch overrides an earlier one.
struct TStartupSwitches {
    bool FreezeWatch = true;
    int FreezeLimitSeconds = 90;
    bool GpuDisabled = false;
    bool LogLibrary = false;
    bool FtpLog = false;
};
TStartupSwitches ScanSwitches(const QStringList &Arguments);

// Tells the user about the saves of the last run that were cut short and
// put right at this start (recoverInterruptedSaves).
void ReportInterruptedSaves(const QList<platform::InterruptedSave> &Saves);

// The command-line switches the embedded browser runtime starts with.
QStringList BrowserRuntimeSwitches(bool GpuDisabled);

enum class TProcessRole { HelpMode, BrowserSubprocess, Other };
// The roles known from the command line alone: "-cmd" first selects the
// help mode; a "--type=" argument is the browser runtime starting one of
// its own processes. Whether this is a second instance is known only once
// the running instance answers.
TProcessRole RoleFromArguments(const QStringList &Arguments);
// Whether a window can be shown: a platform is named, or an X or Wayland
// display is given.
bool HasDisplay();

// The names one set-up of the program shares between its processes.
struct TInstanceNames {
    QString Folder; // private runtime folder; empty when there is none
    QString Key;
    QString Path(const QString &Name) const;
    QString MutexName(const QString &Name) const { return Key + QLatin1Char('-') + Name; }
    // The socket a running main window listens on.
    QString MainWindowChannel() const { return Path(QStringLiteral("TMirovel")); }
    QString HelpChannel() const { return Path(QStringLiteral("MirovelHH")); }
};
// The settings folder this run will use (known before it is created).
QString ExpectedSettingsFolder();
TInstanceNames InstanceNames();

// Runs the program; the answer is the process's exit code.
int RunProgram(int &argc, char **argv);

class TMirovel;
// A request to end from outside (SIGTERM, SIGHUP, SIGINT: a logout, a kill)
// ends the program without asking and without losing unsaved work; see
// TMirovel::EndKeepingUnsavedWork. Undone by stopWatchingTerminationSignals.
// The request is honoured at any moment: while a start-up question or any
// other dialog is open (it is closed, its answer ignored), and before the
// message loop runs. The signals arrive through platform's self-pipe, so a
// fatal-signal reporter can sit beside this without touching it.
void EndOnTerminationSignals(TMirovel &Window);
// The names the application object carries (organisation, application,
// desktop file).
void SetApplicationIdentity();
// True once such a request arrived.
bool TerminationRequested();
// Shows the main window (its first showing asks the start-up questions) and
// runs the message loop, unless the program was asked to end meanwhile; the
// answer is the loop's exit code.
int ShowAndRunMainWindow(TMirovel &Window);

} // namespace shell
