#include "agents/startup/agentsseam.h"

#include "agents/mcp/httpmcp.h"
#include "agents/mcp/wsmcpserver.h"
#include "agents/startup/aitoolhooks.h"
#include "agents/workers/toolworkers.h"
#include "agents/writes/documentwindows.h"

#include "ai/frontend/aifrontend.h"
#include "documents/hooks/dochooks.h"
#include "shell/services.h"

namespace agents {

void InstallAgents()
{
    SetAgentDocuments(MakeDocumentWindows());
    shell::Hooks().Agents.ShutdownAgentBridges = [] {
        ShutdownToolWorkers();
        ShutdownAgentBridges();
    };
    shell::Hooks().Agents.ShutdownCodexServers = [] { ShutdownCodexServers(); };
    documents::AssistantHooks().ClaudeCodeSelectionPing = [] { ClaudeCodeSelectionPing(); };
    // The AI is busy while a search or glob of the model still runs.
    ai::SetToolSearchRunningHook(AnyToolSearchRunning);
    InstallAIToolHooks();
}

} // namespace agents
