#pragma once

// Handing the project to the Claude Code command-line agent: whether the
// coding agents are offered at all, finding the agent, the files that tie it
// to the IDE (launch context, settings with two hook scripts, the extras
// endpoint's MCP configuration), and starting it in a terminal panel. The
// agent finds the WebSocket server through its lock file and the two
// environment variables set here.
//
// The agent is started from an argument list: the prompt and every path go
// to it as they are, with no shell in between to read them.

#include "agents/terminal/panTerminal.h"

#include <QString>
#include <QStringList>

namespace agents {

// The gate of both agents.
bool IsCodingAgentEnabled();
// Both agents' commands and model-list entries follow the gate.
void UpdateClaudeCodeAvailability();
bool IsClaudeCodeModelSelected();
QString GetQuickActionPrompt(const QString &Prompt, int ActionType);

void StartClaudeCode();
void StartClaudeCodeWithPrompt(const QString &Prompt);

// Folder/Name when it is an executable file; empty otherwise.
QString ExecutableIn(const QString &Folder, const QString &Name);
// An executable of that name on PATH; empty when none.
QString SearchOnPath(const QString &FileName);
// The "bin" folder of npm's global prefix (where `npm install -g` puts
// programs), without a trailing "/"; empty when npm names none.
QString NpmGlobalBinFolder();
// Tests point the npm prefix elsewhere; empty: ask npm.
void SetNpmGlobalPrefixForTests(const QString &Prefix);
QString FindClaudeCli();
// The project's root, else the active local document's folder, else home.
QString GetClaudeWorkFolder();
void InstallClaudeCode();
TpnTerminal *FindRunningClaudeTerminal();

QString WriteClaudeContextFile();
QString WriteClaudeSettingsFile();
QString WriteClaudeMcpConfig();
// The server name agents see for the extras endpoint.
QString ClaudeMcpServerName();
QString ClaudeSystemPrompt(const QString &ContextFile);
// Writes the launch files and gives the agent's arguments, the program
// first; the prompt goes last, as it stands.
QStringList ClaudeArguments(const QString &Cli, const QString &Prompt);

// The profile of an agent launch or an installer: run in a terminal panel,
// or in a terminal window of the desktop when the panel cannot be shown.
// False (with Error set) when nothing could be started.
bool RunAgentProfile(const TTerminalProfile &Profile, QString *Error = nullptr);
// Starts Profile in the desktop's terminal emulator, detached.
bool RunProfileInConsole(const TTerminalProfile &Profile, QString *Error = nullptr);

// The npm command that installs Package for this user: "npm install -g"
// into npm's global prefix, or into ~/.local when that prefix is not the
// user's to write (a system npm).
QStringList NpmInstallArguments(const QString &Package);

} // namespace agents
