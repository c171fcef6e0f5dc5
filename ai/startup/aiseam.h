#pragma once

// Where the AI assistant meets the shell: the account requests of the
// Preferences dialog and of start-up, the credits shown on the AI page, and
// the enabling of the AI commands. Installed before the shell starts.

#include <QStringList>

class QAction;

namespace ai {

// Sets the shell's AI hooks.
void InstallAI();
// The commands of the AI assistant (menus, toolbar, chat panel) that need
// the AI service; the tool permissions' two commands need none.
const QStringList &AICommandNames();
// While no usable AI service address is set, every command that needs the
// service is disabled and its status tip says why. Runs when the commands
// exist and after the preferences were applied.
void UpdateAICommands();
// "AI Chat": starts the coding agent that is the chosen model (Codex or
// Claude Code), else shows or hides the chat panel as Sender's check says.
void RunAIChatCommand(QAction *Sender);
// Ends every request at the end of the program.
void ShutdownAI();

} // namespace ai
