/*
 * Joins the AI modules to the shell by filling in callbacks, so that the shell can start AI work
 * through its hook table. InstallAI runs first and stores the hooks. The commands themselves get
 * handlers later, when the shell calls the InstallCommands hook and the action table exists. Which
 * commands are usable is worked out by UpdateAICommands from the service's problem text and the
 * chosen model, once after the handlers are set and again through the SettingsChanged hook. The
 * chat command branches on the same model choice, between a coding agent and the chat panel.
 * ShutdownAI is tied to the application's aboutToQuit signal.
 */
#include "ai/startup/aiseam.h"

#include "ai/account/mz_account.h"
#include "ai/chat/pnAIChat.h"
#include "ai/frontend/aifrontend.h"
#include "ai/historybrowser/frmAIHistory.h"
#include "ai/models/aimodels.h"
#include "ai/permissions/frmAISettings.h"
#include "ai/preview/frmAIPreview.h"
#include "ai/promptwin/frmAIPrompt.h"
#include "ai/reply/aireply.h"
#include "ai/service/aiconfig.h"
#include "ai/service/mz_ai.h"
#include "documents/hooks/dochooks.h"
#include "foundation/constants.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "publishing/projects/projects.h"
#include "shell/actions/dmActions.h"
#include "shell/datamodule/dmMain.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"
#include "shell/startup/startup.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>

namespace ai {

namespace {

QString product()
{
    return QString::fromLatin1(shell::kApplicationTitle);
}

// The hand-off's members are callbacks that may be unset, so each is tested before it is called;
// with none set, no agent counts as chosen.
bool agentChosen()
{
    const TAIAgentHandOff &h = AgentHandOff();
    return (h.IsCodexModelSelected && h.IsCodexModelSelected()) ||
           (h.IsClaudeCodeModelSelected && h.IsClaudeCodeModelSelected());
}

// The selected project as the index sees it (an opened folder counts too),
// with the instructions for the assistant that the project store keeps.
std::optional<TAIProject> currentProject()
{
    QString name;
    language::TProjectFolder folder;
    // Three cases mean no project: no hook installed, a hook that returns false, and a project
    // with an empty name.
    if (!language::CurrentProjectHook || !language::CurrentProjectHook(name, folder) ||
        name.isEmpty())
        return std::nullopt;
    TAIProject p;
    p.Name = name;
    p.RootFolder = folder.RootFolder;
    p.FileTypes = folder.FileTypes;
    p.ExcludeFilters = folder.ExcludeFilters;
    p.LibraryPaths = folder.LibraryPaths;
    // A separate type from the index's folder above, despite the same name. When the store has no
    // entry for the name, as may happen with an opened folder, ProjectContext stays empty and the
    // project is still returned.
    publishing::TProjectFolder stored;
    if (publishing::ReadProject(name, stored))
        p.ProjectContext = stored.ProjectContext;
    return p;
}

} // namespace

void RunAIChatCommand(QAction *Sender)
{
    const TAIAgentHandOff &h = AgentHandOff();
    const bool codex = h.IsCodexModelSelected && h.IsCodexModelSelected();
    // Claude is asked only when codex is false, so at most one of the two flags is set and at most
    // one agent starts.
    const bool claude = !codex && h.IsClaudeCodeModelSelected && h.IsClaudeCodeModelSelected();
    if (codex || claude) {
        // The chat panel stays as it is, and so does the check mark that shows it.
        if (Sender) {
            const QDockWidget *dock = shell::ToolPanelDock(shell::TToolPanel::AIChat);
            // Triggering a checkable action flips its check before the handler runs. This sets it
            // back to what the panel really shows: with the panel hidden, a click turns the mark
            // on and this line turns it off again. A missing dock counts as hidden.
            Sender->setChecked(dock && !dock->isHidden());
        }
        if (codex && h.StartCodexWithPrompt)
            h.StartCodexWithPrompt(QString(), {});
        else if (claude && h.StartClaudeCodeWithPrompt)
            h.StartClaudeCodeWithPrompt(QString());
        return;
    }
    // Without a Sender there is no check to read, so the panel is shown.
    shell::SetToolPanelShown(shell::TToolPanel::AIChat, !Sender || Sender->isChecked(), true);
}

// The list is built on the first call and shared afterwards. Each name in it also gets its handler
// in InstallAI's InstallCommands hook, so a new command has to be added in both places.
const QStringList &AICommandNames()
{
    // Not "AI Tools..." and "Disable AI Tools": the tool permissions are
    // settings of this computer, which the user may set before any service
    // is configured.
    static const QStringList names = {
        QStringLiteral("ActAIAsk"),      QStringLiteral("ActAIWrite"),
        QStringLiteral("ActAIModify"),   QStringLiteral("ActAICheck"),
        QStringLiteral("ActAIExplain"),  QStringLiteral("ActAISimplify"),
        QStringLiteral("ActAIComments"), QStringLiteral("ActAILoadChat"),
        QStringLiteral("ActAIChat")};
    return names;
}

// Returns early while the action table does not exist, so a settings change may arrive before the
// commands do. The order matters after that: the loop gives every name the service's problem,
// ActAIChat included, and the last step takes it off again for a chosen agent.
void UpdateAICommands()
{
    shell::TDataActions *actions = shell::TDataActions::Instance();
    if (!actions)
        return;
    const QString problem = AIServiceProblem();
    for (const QString &name : AICommandNames())
        actions->SetUnavailableReason(name, problem);
    // A chosen coding agent runs on the user's own account, not on the service.
    if (agentChosen())
        actions->SetUnavailableReason(QStringLiteral("ActAIChat"), QString());
}

void ShutdownAI()
{
    // The 3000 ms are for all threads together, which bounds how long quitting can be held up.
    TServiceThread::StopAll(3000);
}

void InstallAI()
{
    SetAIProjectReader(currentProject);
    SetCodePreviewHook(ShowAICodePreview);
    shell::TAIHooks &h = shell::Hooks().AI;
    h.CheckTokenRequest = [] { CheckTokenRequest(product(), true); };
    h.SilentLoginRequest = [] {
        const foundation::TToolsOptions &t = foundation::Options.Tools;
        LoginRequest(t.AccountUsername, t.AccountPassword, true, product());
    };
    h.LoginRequest = [](const QString &User, const QString &Password) {
        // The password is stored before the request starts, whatever the service then answers.
        SetAccountPassword(Password);
        LoginRequest(User, Password, false, product());
    };
    h.RegisterRequest = [](const QString &User, const QString &Password) {
        SetAccountPassword(Password);
        RegisterRequest(User, Password, product());
    };
    h.LogoutRequest = [] { LogoutRequest(); };
    h.AccountServiceProblem = [] { return AccountServiceProblem(); };
    h.RequestRemainingCredits = [](std::function<void(int, const QString &)> Done) {
        RequestRemainingCredits([Done = std::move(Done)](const THttpRequestResult &Result) {
            Done(Result.Code, Result.Content);
        });
    };
    h.ModelListWithoutThinking = [] { return GetModelListWithoutThinking(); };
    h.ModelWithThinking = [](const QString &Model) { return ModelWithThinking(Model); };
    h.SettingsChanged = [] { UpdateAICommands(); };
    InstallAIChatPanel();
    SetBuyCreditsHook([] { shell::TDataMain::OpenBuyAICreditsLink(); });
    documents::AssistantHooks().SelectionUpdated = [] {
        // The editor reports selections whether or not a chat panel exists, so a null panel is
        // simply passed over.
        if (TpnAIChat *chat = ChatPanel())
            chat->SelectionUpdated();
    };
    SetPromptWindowHook([] {
        if (TfmAIPrompt *w = SharedPromptWindow()) {
            w->show();
            w->raise();
            w->activateWindow();
        }
    });
    SetPromptWindowFocusHook([] {
        TfmAIPrompt *w = SharedPromptWindow();
        return w && w->isVisible() && w->isActiveWindow();
    });
    h.InstallCommands = [] {
        if (shell::TDataActions *actions = shell::TDataActions::Instance()) {
            actions->SetHandler(QStringLiteral("ActAITools"), [actions](QAction *) {
                // The menu's "Disable AI Tools" mark follows the dialog's box.
                if (ShowAIToolsDialog(shell::Mirovel()))
                    if (QAction *a = actions->Action(QStringLiteral("ActAIToolsDisable")))
                        a->setChecked(!foundation::Options.Tools.AIEnableTools);
            });
            actions->SetHandler(QStringLiteral("ActAIToolsDisable"), [](QAction *Sender) {
                ToggleAIToolsDisabled();
                Sender->setChecked(!foundation::Options.Tools.AIEnableTools);
            });
            const std::pair<const char *, int> prompts[] = {
                {"ActAIAsk", aiAsk},         {"ActAIWrite", aiWrite},
                {"ActAIModify", aiModify},   {"ActAICheck", aiCheck},
                {"ActAIExplain", aiExplain}, {"ActAISimplify", aiSimplify},
                {"ActAIComments", aiComment}};
            // The type is copied into the handler by an init capture, since the loop's variables
            // are gone when the command runs, and structured bindings cannot be captured directly
            // before C++20.
            for (const auto &[name, type] : prompts)
                actions->SetHandler(QString::fromLatin1(name),
                                    [type = type](QAction *) { ShowAIPrompt(type); });
            actions->SetHandler(QStringLiteral("ActAILoadChat"),
                                [](QAction *) { ShowAIHistory(shell::Mirovel()); });
            actions->SetHandler(QStringLiteral("ActAIChat"), RunAIChatCommand);
        }
        UpdateAICommands();
        // The hook can run several times in one process, as when tests build the main window anew;
        // the flag keeps the quit handler from being connected twice. It is set only when an
        // application object exists, so a call without one leaves a later call free to connect.
        static bool connected = false;
        if (!connected && qApp) {
            connected = true;
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { ShutdownAI(); });
        }
    };
}

} // namespace ai
