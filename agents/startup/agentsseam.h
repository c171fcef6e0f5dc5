#pragma once

// Where the coding-agent integration meets the rest of the program: agent
// writes go into the document windows, and the tool workers end with the
// main window. Installed before the shell starts.

namespace agents {

void InstallAgents();
// The Claude Code and Codex launches, their commands and the terminal panels.
void InstallAgentLaunches();

} // namespace agents
