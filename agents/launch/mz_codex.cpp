/*
 * Starts OpenAI Codex in a terminal and ties it to the IDE through an MCP connection. A start
 * finds the program, picks a terminal slot, opens an editor session for that slot, and then runs
 * the agent with the session's address in its arguments and the token in its environment. The
 * user's request is handed to the session, while the command line carries only fixed instructions
 * to fetch it. The slot's id links terminal and session, so the same id is used to look up,
 * restart and revoke.
 */
#include "agents/launch/mz_codex.h"

#include "agents/bridge/idetools.h"
#include "agents/launch/mz_claudecode.h"
#include "agents/log/agentlog.h"
#include "agents/mcp/httpmcp.h"

#include "foundation/constants.h"
#include "foundation/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace agents {

namespace {

// Compared with the AIEngine option as well as shown as the tab title, so changing the text also
// changes which engine setting selects Codex.
const QString kCodex = QStringLiteral("OpenAI Codex");
// Named in two places that must agree: the environment set by launch and the header setting in
// CodexArguments, which passes this name and not the token itself.
constexpr char kTokenVariable[] = "ASTRAVO_CODEX_IDE_TOKEN";

QString codexProfileId(int N)
{
    return QStringLiteral("codex%1").arg(N);
}

// A comparison of cleaned path text: "/a/b/" equals "/a/b", but a symbolic link and its target
// count as different folders.
bool sameFolder(const QString &A, const QString &B)
{
    return QDir::cleanPath(A) == QDir::cleanPath(B);
}

void showError(const QString &Lead, const QString &Message)
{
    foundation::ShowMessage(Lead + QStringLiteral("\r\n") + Message,
                            foundation::MessageKind::Error);
}

// The tool server is called astravo_ide here and in the configuration of CodexArguments; rename
// both together, or the agent is told to use a server it does not have.
QString instructions()
{
    return QStringLiteral("You are running inside ") + AgentIdeName() +
           QStringLiteral(
               ". First call the astravo_ide getLaunchContext tool and carry out the user request "
               "it contains. It includes the project, initial selection and user preferences. If "
               "no task is supplied, briefly say you are ready. Use getCurrentSelection for "
               "subsequent references to selected code, readDocument to read live editor "
               "buffers, and getDiagnostics for IDE errors. Use openDiff for proposed file "
               "changes: it shows an editable approval dialog and SAVES the accepted content "
               "itself. Do not write it again. Respect rejections and user modifications. Never "
               "overwrite unsaved editor changes with a disk-only version. Use absolute paths in "
               "IDE tools. Native Codex commands retain their own permissions and approvals.");
}

// False with Error set when the launch could not go ahead.
bool launch(const QString &CliPath, const QString &PanelId, const QString &WorkDir,
            const QString &Prompt, const QStringList &Attachments, QString &Error)
{
    QString request = Prompt;
    if (!Attachments.isEmpty()) {
        // Every attachment is named in the request text, including those that CodexArguments does
        // not pass as images.
        request += QStringLiteral("\r\n\r\nFiles attached by the user:");
        for (const QString &a : Attachments)
            request += QStringLiteral("\r\n") + a;
    }
    QString url, token;
    // Has to come first, since the address and token it returns go into the profile below.
    if (!StartCodexSession(PanelId, WorkDir, request, url, token)) {
        Error = QStringLiteral("Could not start the Codex editor connection.");
        return false;
    }
    TTerminalProfile profile;
    profile.Id = PanelId;
    profile.Title = kCodex;
    profile.WorkDir = WorkDir;
    profile.ShiftEnterNewline = true;
    profile.ThemeMode = ttmFollowIde;
    profile.EnvNames = {QLatin1String(kTokenVariable)};
    profile.EnvValues = {token};
    profile.Arguments = CodexArguments(CliPath, WorkDir, url, Attachments);
    // The prompt on the command line is the same instructions for every
    // session: an agent that titles its terminal after it would give every
    // tab that one name, so the tab keeps its own.
    profile.LaunchPrompt = instructions();
    AgentLog(QStringLiteral("codex launch [") + PanelId + QStringLiteral("] in ") + WorkDir);
    if (!RunAgentProfile(profile, &Error)) {
        // The session was opened before the terminal; without this it would outlive a launch that
        // never happened.
        RevokeCodexSessions(PanelId);
        return false;
    }
    return true;
}

} // namespace

bool IsCodexModelSelected()
{
    return foundation::Options.Tools.AIEngine == kCodex && IsCodingAgentEnabled();
}

void UpdateCodexAvailability()
{
    // Command and model entry are refreshed in either case; closing the gate also ends the
    // sessions already open.
    UpdateAgentCommandAndModel("ActAICodex", kCodex);
    if (!IsCodingAgentEnabled())
        RevokeAllCodexSessions();
}

// The first hit wins: the folder in CODEX_INSTALL_DIR, ~/.local/bin, PATH, then npm's global
// folder. A set variable whose folder has no codex does not end the search. ~/.local/bin is tried
// by itself because an npm install may land there without the folder being on PATH.
QString FindCodexCli()
{
    if (const QString dir = qEnvironmentVariable("CODEX_INSTALL_DIR"); !dir.isEmpty())
        if (QString p = ExecutableIn(dir, QStringLiteral("codex")); !p.isEmpty())
            return p;
    if (QString p =
            ExecutableIn(QDir::homePath() + QStringLiteral("/.local/bin"), QStringLiteral("codex"));
        !p.isEmpty())
        return p;
    if (QString p = SearchOnPath(QStringLiteral("codex")); !p.isEmpty())
        return p;
    return ExecutableIn(NpmGlobalBinFolder(), QStringLiteral("codex"));
}

QString GetCodexWorkFolder()
{
    return QDir(GetAgentWorkspaceFolder()).absolutePath();
}

// Writes S as a TOML basic string, quotes included, because Codex reads the value after -c as
// TOML. A quote or backslash left as it is would end or alter the string.
QString QuoteConfigString(const QString &S)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : S) {
        switch (c.unicode()) {
        case 8:
            out += QLatin1String("\\b");
            break;
        case 9:
            out += QLatin1String("\\t");
            break;
        case 10:
            out += QLatin1String("\\n");
            break;
        case 12:
            out += QLatin1String("\\f");
            break;
        case 13:
            out += QLatin1String("\\r");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        default:
            if (c.unicode() < 32 || c.unicode() == 127)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

QStringList CodexArguments(const QString &CliPath, const QString &WorkDir, const QString &Url,
                           const QStringList &Attachments)
{
    // One inline table defines the whole server for this run, so no configuration file has to be
    // written. A tool call may last 3600 seconds, which leaves the user up to an hour to answer an
    // openDiff dialog.
    const QString config =
        QStringLiteral("mcp_servers.astravo_ide={url=") + QuoteConfigString(Url) +
        QStringLiteral(",env_http_headers={\"x-ide-auth\"=\"") + QLatin1String(kTokenVariable) +
        QStringLiteral("\"},startup_timeout_sec=30,tool_timeout_sec=3600,"
                       "required=true}");
    QStringList args{CliPath,
                     QStringLiteral("--no-alt-screen"),
                     QStringLiteral("-C"),
                     WorkDir,
                     QStringLiteral("-c"),
                     config};
    for (const QString &a : Attachments) {
        const QString ext = QFileInfo(a).suffix().toLower();
        // Only existing files with one of these endings go along as images; the ending is lowered
        // first, so "Photo.PNG" qualifies.
        if (QFileInfo(a).isFile() && (ext == QLatin1String("png") || ext == QLatin1String("jpg") ||
                                      ext == QLatin1String("jpeg") || ext == QLatin1String("webp")))
            args << QStringLiteral("--image") << a;
    }
    args << instructions();
    return args;
}

void StartCodex()
{
    StartCodexWithPrompt(QString(), {});
}

// An empty request may bring an existing session to the front, while a request with a prompt or
// attachments gets a new one. If the program is missing, the install offer replaces the start and
// the request is not kept.
void StartCodexWithPrompt(const QString &Prompt, const QStringList &Attachments)
{
    if (!IsCodingAgentEnabled())
        return;
    const QString cli = FindCodexCli();
    if (cli.isEmpty()) {
        InstallCodex();
        return;
    }
    const QString work = GetCodexWorkFolder();
    QString id;
    // The loop does not stop at the first free slot, because a later one may hold a session worth
    // showing. With codex1 and codex3 busy and nothing to show, codex2 is taken.
    for (int i = 1; i <= kMaxCodexTerminals; ++i) {
        const QString candidate = codexProfileId(i);
        TpnTerminal *p = FindTerminalByProfileId(candidate);
        if (p && p->SessionBusy()) {
            // Only an idle request can reuse a terminal, and only if its editor session is still
            // live and belongs to the same folder.
            if (Prompt.isEmpty() && Attachments.isEmpty() && HasLiveCodexSession(candidate) &&
                sameFolder(p->Profile().WorkDir, work)) {
                ShowTerminalProfile(p->Profile(), true);
                return;
            }
            continue;
        }
        if (id.isEmpty())
            id = candidate;
    }
    // Without terminal panels there are no slots to share, so a random id keeps each session apart
    // and the limit below does not apply.
    if (!IsTerminalAvailable())
        id = QStringLiteral("codex-external-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (id.isEmpty()) {
        showError(QStringLiteral("Could not open OpenAI Codex:"),
                  QStringLiteral("All 20 Codex terminals are running. Exit a session first."));
        return;
    }
    QString error;
    if (!launch(cli, id, work, Prompt, Attachments, error))
        showError(QStringLiteral("Could not open OpenAI Codex:"), error);
}

// The caller has already chosen program, panel and folder, so there is no slot search here. A
// failure is shown to the user and not returned.
void LaunchCodex(const QString &CliPath, const QString &PanelId, const QString &WorkDir,
                 const QString &Prompt, const QStringList &Attachments)
{
    QString error;
    if (!launch(CliPath, PanelId, WorkDir, Prompt, Attachments, error))
        showError(QStringLiteral("Could not open OpenAI Codex:"), error);
}

// The result says whether the panel was Codex's to handle, not whether the restart worked: a
// failed launch or an install offer also gives true.
bool RestartCodexSession(const QString &PanelId, const QString &WorkDir)
{
    // The installer and the external windows share the "codex" prefix but are not numbered slots,
    // so they are excluded by name.
    if (!PanelId.startsWith(QLatin1String("codex")) || PanelId == QLatin1String("codex-install") ||
        PanelId.startsWith(QLatin1String("codex-external-")))
        return false;
    const QString cli = FindCodexCli();
    if (cli.isEmpty()) {
        InstallCodex();
        return true;
    }
    QString error;
    // The new session starts with an empty request; the earlier prompt and attachments are not
    // repeated.
    if (!launch(cli, PanelId, WorkDir, QString(), {}, error))
        showError(QStringLiteral("Could not restart OpenAI Codex:"), error);
    return true;
}

// Does nothing unless the user answers yes. Codex is not started afterwards, so the user has to
// open it again once the installer is done.
void InstallCodex()
{
    if (foundation::AskQuestion(QStringLiteral(
            "OpenAI Codex CLI was not found. Install it now?\r\n\r\nThe official OpenAI installer "
            "will run in a terminal. When it finishes, open Codex again and sign in with your own "
            "ChatGPT account or API key.")) != foundation::PromptAnswer::Yes)
        return;
    TTerminalProfile profile;
    // RestartCodexSession excludes exactly this id; with another one the installer's panel could
    // be restarted as an agent.
    profile.Id = QStringLiteral("codex-install");
    profile.Title = QStringLiteral("Install OpenAI Codex");
    profile.WorkDir = QDir::homePath();
    profile.Arguments = NpmInstallArguments(QStringLiteral("@openai/codex"));
    QString error;
    if (!RunAgentProfile(profile, &error))
        showError(QStringLiteral("Could not open OpenAI Codex:"), error);
}

} // namespace agents
