/*
 * Connects the agent code to the rest of the program by filling hook tables that the shell, the
 * documents and the AI front end own, so those modules can call it through function objects.
 * InstallAgents is the entry point and calls InstallAgentLaunches and InstallAIToolHooks itself.
 */
#include "agents/startup/agentsseam.h"

#include "agents/launch/mz_claudecode.h"
#include "agents/launch/mz_codex.h"
#include "agents/mcp/httpmcp.h"
#include "agents/mcp/wsmcpserver.h"
#include "agents/startup/aitoolhooks.h"
#include "agents/tools/AITools.h"
#include "agents/workers/toolworkers.h"
#include "agents/writes/documentwindows.h"

#include "ai/frontend/aifrontend.h"
#include "ai/frontend/aiseams.h"
#include "documents/hooks/dochooks.h"
#include "shell/actions/dmActions.h"
#include "shell/services.h"

#include <QCoreApplication>

namespace agents {

void InstallAgents()
{
    SetAgentDocuments(MakeDocumentWindows());
    shell::Hooks().Agents.ShutdownAgentBridges = [] {
        // The terminals close first, while the tool workers and the bridges are still up.
        CloseAllTerminals();
        ShutdownToolWorkers();
        ShutdownAgentBridges();
    };
    shell::Hooks().Agents.ShutdownCodexServers = [] { ShutdownCodexServers(); };
    documents::AssistantHooks().ClaudeCodeSelectionPing = [] { ClaudeCodeSelectionPing(); };
    // The AI is busy while a search or glob of the model still runs.
    ai::SetToolSearchRunningHook(AnyToolSearchRunning);
    InstallAIToolHooks();
    InstallAgentLaunches();
    // The project's folder is opened when the project is selected, and held
    // for the chat's tools until another one is (selecting the same project
    // again opens it anew).
    auto &select = shell::Hooks().Publishing.SetCurrentProject;
    // Wraps the handler that is already there, so it has to be set before InstallAgents runs; an
    // empty hook stays empty. Each further call would add another layer.
    if (select)
        select = [previous = select](const QString &Name) {
            // The earlier handler runs first, so the project has been switched by the time the old
            // root is released and ToolRoot is called anew.
            previous(Name);
            ReleaseToolRoot();
            ToolRoot();
        };
}

void InstallAgentLaunches()
{
    shell::TAgentHooks &h = shell::Hooks().Agents;
    h.UpdateClaudeCodeAvailability = [] { UpdateClaudeCodeAvailability(); };
    h.InstallCommands = [] {
        // Looked up when the shell calls InstallCommands, not at installation. Without an instance
        // no handler is set.
        shell::TDataActions *actions = shell::TDataActions::Instance();
        if (!actions)
            return;
        actions->SetHandler(QStringLiteral("ActAIClaudeCode"),
                            [](QAction *) { StartClaudeCode(); });
        actions->SetHandler(QStringLiteral("ActAICodex"), [](QAction *) { StartCodex(); });
    };
    ai::TAIAgentHandOff &a = ai::AgentHandOff();
    a.IsCodexModelSelected = [] { return IsCodexModelSelected(); };
    a.IsClaudeCodeModelSelected = [] { return IsClaudeCodeModelSelected(); };
    a.StartCodexWithPrompt = [](const QString &Prompt, const QStringList &Files) {
        StartCodexWithPrompt(Prompt, Files);
    };
    a.StartClaudeCodeWithPrompt = [](const QString &Prompt) { StartClaudeCodeWithPrompt(Prompt); };
    a.GetQuickActionPrompt = [](const QString &Prompt, int Action) {
        return GetQuickActionPrompt(Prompt, Action);
    };
    TCodexHooks &c = CodexHooks();
    c.IsCodingAgentEnabled = [] { return IsCodingAgentEnabled(); };
    // No value means that no panel has this id, which differs from false, a panel that is not
    // busy.
    c.TerminalBusy = [](const QString &PanelId) -> std::optional<bool> {
        if (TpnTerminal *p = FindTerminalByProfileId(PanelId))
            return p->SessionBusy();
        return std::nullopt;
    };
    RestartHook() = [](const QString &Id, const QString &WorkDir) {
        return RestartCodexSession(Id, WorkDir);
    };
    // However the program ends, no agent it started keeps running.
    static bool registered = false;
    // qAddPostRoutine adds an entry on each call, so the flag keeps a repeated installation from
    // registering the clean-up twice. Qt runs it when the application object is destroyed.
    if (!registered) {
        registered = true;
        qAddPostRoutine([] { CloseAllTerminals(); });
    }
}

} // namespace agents
