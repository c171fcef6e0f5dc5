#pragma once

// The program's entry: decides which role the process plays (help host or
// client, second instance, browser subprocess, full instance), prepares the
// process for it and, for a full instance, creates the modules and the
// main window in a fixed order, runs the message loop and winds down.

#include <QString>
#include <QStringList>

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
void EndOnTerminationSignals(TMirovel &Window);

} // namespace shell
