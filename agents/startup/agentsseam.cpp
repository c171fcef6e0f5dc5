#include "agents/startup/agentsseam.h"

#include "agents/workers/toolworkers.h"
#include "agents/writes/documentwindows.h"

#include "shell/services.h"

namespace agents {

void InstallAgents()
{
    SetAgentDocuments(MakeDocumentWindows());
    shell::Hooks().Agents.ShutdownAgentBridges = [] { ShutdownToolWorkers(); };
}

} // namespace agents
