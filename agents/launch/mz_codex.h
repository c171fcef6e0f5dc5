#pragma once

// Handing the project to the Codex command-line agent. Unlike Claude Code,
// Codex is given its IDE connection on the command line: every launch starts
// a private HTTP MCP session server for the terminal that runs the agent and
// passes its address in a configuration override, its token in an
// environment variable. Up to twenty Codex terminals run side by side.

#include "agents/terminal/panTerminal.h"

#include <QString>
#include <QStringList>

namespace agents {

inline constexpr int kMaxCodexTerminals = 20;

bool IsCodexModelSelected();
void UpdateCodexAvailability();
void StartCodex();
void StartCodexWithPrompt(const QString &Prompt, const QStringList &Attachments);
bool RestartCodexSession(const QString &PanelId, const QString &WorkDir);
void LaunchCodex(const QString &CliPath, const QString &PanelId, const QString &WorkDir,
                 const QString &Prompt, const QStringList &Attachments);
QString FindCodexCli();
QString GetCodexWorkFolder();
// A TOML basic string (the agent's -c overrides are TOML values).
QString QuoteConfigString(const QString &S);
// The arguments that start the agent for one session (tests read them).
QStringList CodexArguments(const QString &CliPath, const QString &WorkDir, const QString &Url,
                           const QStringList &Attachments);
void InstallCodex();

// Shared by both agents: the command's visibility and the model-list entry
// follow the gate.
void UpdateAgentCommandAndModel(const char *Action, const QString &Model);

} // namespace agents
