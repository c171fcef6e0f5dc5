// Claude Code and Codex launches with stand-in agents: small node programs
// named "claude" and "codex", written by the tests, that record what they
// were started with and connect back to the IDE's MCP servers with the
// official SDK client, as the real agents do.

#include "AgentFixture.h"
#include "FakeAgent.h"
#include "TerminalPage.h"
#include "testing/TestFolders.h"

#include "agents/bridge/idetools.h"
#include "agents/launch/mz_claudecode.h"
#include "agents/launch/mz_codex.h"
#include "agents/log/agentlog.h"
#include "agents/mcp/httpmcp.h"
#include "agents/mcp/wsmcpserver.h"
#include "agents/startup/agentsseam.h"
#include "agents/terminal/panTerminal.h"

#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "foundation/stringsu.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>

namespace {

using agenttest::waitFor;

// Sets environment variables for one test and puts them back when it is destroyed, also after a
// failed assertion has ended the test early.
class ScopedEnv {
public:
    void set(const char *Name, const QByteArray &Value)
    {
        // Only the first set() of a name saves the old value. A test that sets CORVANE_FAKE_TITLE
        // three times thus gets back the value from before the test and not its own second one. No
        // value means the variable was not set, which differs from being set and empty.
        if (!FOld.contains(Name))
            FOld.insert(Name, qEnvironmentVariableIsSet(Name)
                                  ? std::optional<QByteArray>(qgetenv(Name))
                                  : std::nullopt);
        qputenv(Name, Value);
    }
    ~ScopedEnv()
    {
        for (auto it = FOld.cbegin(); it != FOld.cend(); ++it)
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
    }

private:
    QMap<QByteArray, std::optional<QByteArray>> FOld;
};

// A file that is missing, malformed or not an object gives an empty object, so callers test
// isEmpty() before they trust a field.
QJsonObject readJson(const QString &File)
{
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// A value that is no array gives an empty list, so a missing field shows up in the comparison and
// does not stop the test.
QStringList strings(const QJsonValue &V)
{
    QStringList out;
    for (const QJsonValue &s : V.toArray())
        out << s.toString();
    return out;
}

// Gives each launch a tree of its own: settings, project, program folder, output and home all lie
// under one temporary folder, with the environment pointed there. SetUp saves the global options
// and TearDown restores them, since the launch code reads them directly.
class AgentLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(agents::IsTerminalAvailable())
            << "the terminal page is missing beside the program: run tools/build-scripts.sh";
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
            << "node is missing (tools/setup.sh installs nodejs)";
        // Resolved because the agent reports its working directory with links followed; a
        // temporary folder behind a link would otherwise never equal project.
        base = QFileInfo(dir.path()).canonicalFilePath();
        // A settings folder whose name a shell would split and unquote.
        settings = base + QStringLiteral("/set tings'x");
        project = base + QStringLiteral("/site");
        bin = base + QStringLiteral("/bin");
        out = base + QStringLiteral("/out");
        // The npm prefix used below is deliberately not among these folders; the tests that need
        // it create it.
        for (const QString &d : {settings, project, bin, out, base + QStringLiteral("/home")})
            QDir().mkpath(d);
        // The variables are set through env, so they are undone with the fixture.
        agenttest::useFakeAgentEnvironment(
            [this](const char *Name, const QByteArray &Value) { env.set(Name, Value); }, base, bin,
            out);
        savedSettings = foundation::SettingsFolder();
        foundation::SetSettingsFolder(settings);
        agents::SetNpmGlobalPrefixForTests(base + QStringLiteral("/npm"));
        agents::SetAgentLogFileName(base + QStringLiteral("/claudecode.log"));
        // The root is given with a trailing slash, while the launches are expected to run in the
        // folder named without it.
        agents::SetToolRootFolderSource([this] { return project + u'/'; });
        // No dock is made for a terminal, so the panels have no window to own them and TearDown
        // deletes them itself.
        agents::SetTerminalDocker(
            [](const agents::TTerminalProfile &, QWidget *) -> QDockWidget * { return nullptr; });
        agents::InstallAgentLaunches();
        // A copy of the whole group, so tests may change any of its options and need not restore
        // them one by one.
        saved = foundation::Options.Tools;
        savedUrl = foundation::Options.Settings.AccountServiceURL;
        savedList = foundation::strAIEngines;
        // A signed-in user keeps the coding agents enabled even where an account service is
        // configured.
        foundation::Options.Tools.AccountToken = QStringLiteral("signed-in");
        foundation::Options.Tools.AIToolsWritePermission = 1;
    }
    void TearDown() override
    {
        // The terminals go first: that ends their agents while the servers they talk to are still
        // there.
        for (agents::TpnTerminal *p : agents::TerminalPanels())
            delete p;
        agents::ShutdownCodexServers();
        agents::ShutdownAgentBridges();
        agents::SetTerminalDocker({});
        // The source installed in SetUp captures this fixture, so it must not stay in place after
        // the fixture is gone.
        agents::SetToolRootFolderSource({});
        agents::SetAgentLogFileName(QString());
        agents::SetNpmGlobalPrefixForTests(QString());
        foundation::SetSettingsFolder(savedSettings);
        foundation::Options.Tools = saved;
        foundation::Options.Settings.AccountServiceURL = savedUrl;
        foundation::strAIEngines = savedList;
    }

    void installFake(const char *Name) { agenttest::installFakeAgent(bin, Name); }
    // Waits for the stand-in's report of its SDK session.
    QJsonObject clientReport(const char *Name, int Ms = 60000)
    {
        const QString file = out + u'/' + QLatin1String(Name) + QStringLiteral(".client.json");
        // Waits for content and not just for the file to exist. A timeout is not reported here:
        // the caller gets an empty object and asserts on that.
        waitFor([&] { return QFileInfo(file).size() > 0; }, Ms);
        return readJson(file);
    }
    // What the program logged of the launch, for a failure to show.
    std::string launchLog() const
    {
        QFile f(base + QStringLiteral("/claudecode.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    // Reads at once without waiting, so it is called after clientReport() has shown that the agent
    // has started.
    QJsonObject launchRecord(const char *Name)
    {
        return readJson(out + u'/' + QLatin1String(Name) + QStringLiteral(".launch.json"));
    }

    QTemporaryDir dir;
    // Declared after dir and so destroyed before it: the environment stops pointing into the
    // folder before the folder is removed.
    ScopedEnv env;
    QString base, settings, project, bin, out, savedSettings, savedUrl, savedList;
    foundation::TToolsOptions saved;
};

TEST_F(AgentLaunch, ClaudeCodeStartsInATerminalWithItsLaunchFilesAndConnectsBack)
{
    installFake("claude");
    // Quotes, a trailing backslash and shell syntax reach the agent as typed
    // and are never run.
    const QString prompt = QStringLiteral("Fix \"this\" $(touch pwned) `touch pwned2` \\");
    // The blanks and the newline around the prompt are trimmed, so the last argument can be
    // compared with prompt itself.
    agents::StartClaudeCodeWithPrompt(QStringLiteral("  ") + prompt + QStringLiteral("\n"));
    agents::TpnTerminal *panel = agents::FindTerminalByProfileId(QStringLiteral("claude"));
    ASSERT_NE(panel, nullptr);
    const QJsonObject report = clientReport("claude");
    ASSERT_FALSE(report.isEmpty()) << "the stand-in agent never reported\n" << launchLog();
    EXPECT_FALSE(report.contains(QStringLiteral("error")))
        << report[QStringLiteral("error")].toString().toStdString();
    // A listed tool proves the whole way back: the agent found the server, got through its token
    // check and spoke the protocol.
    EXPECT_TRUE(strings(report[QStringLiteral("tools")]).contains(QStringLiteral("openDiff")));

    const QJsonObject launch = launchRecord("claude");
    const QStringList args = strings(launch[QStringLiteral("args")]);
    // Three options with a value make six, the permission mode and its value two more, "--" and
    // the prompt the last two: ten. The indexing below relies on it.
    ASSERT_GE(args.size(), 10);
    EXPECT_EQ(args[0], QStringLiteral("--append-system-prompt"));
    EXPECT_TRUE(args[1].contains(settings + QStringLiteral("/claudecode_context.md")));
    // A missing option makes indexOf give -1, so value(0) returns the first argument and the
    // comparison below fails cleanly, with no read out of range.
    const QString mcp = args.value(args.indexOf(QStringLiteral("--mcp-config")) + 1);
    const QString settingsJson = args.value(args.indexOf(QStringLiteral("--settings")) + 1);
    EXPECT_EQ(mcp, settings + QStringLiteral("/claudecode_mcp.json"));
    EXPECT_EQ(settingsJson, settings + QStringLiteral("/claudecode_settings.json"));
    // The prompt comes last, after "--", so that nothing in it can be taken for an option.
    EXPECT_EQ(args.mid(args.size() - 4),
              (QStringList{QStringLiteral("--permission-mode"), QStringLiteral("default"),
                           QStringLiteral("--"), prompt}));
    EXPECT_EQ(launch[QStringLiteral("cwd")].toString(), project);
    const QJsonObject childEnv = launch[QStringLiteral("env")].toObject();
    EXPECT_EQ(childEnv[QStringLiteral("ENABLE_IDE_INTEGRATION")].toString(),
              QStringLiteral("true"));
    EXPECT_EQ(childEnv[QStringLiteral("CLAUDE_CODE_SSE_PORT")].toString(),
              QString::number(agents::GetAgentBridgePort()));
    // The variables are meant for the agent alone. Set in the program itself, they would pass to
    // everything else it starts.
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("ENABLE_IDE_INTEGRATION"));
    // Had a shell run the prompt, touch would have left these files in the working directory or
    // the home folder.
    for (const char *name : {"pwned", "pwned2"}) {
        EXPECT_FALSE(QFile::exists(project + u'/' + QLatin1String(name)));
        EXPECT_FALSE(QFile::exists(base + QStringLiteral("/home/") + QLatin1String(name)));
    }

    // The MCP configuration carries the extras endpoint's token: the user's alone.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(mcp).constData(), &st), 0);
    // The mask leaves the nine permission bits: reading and writing for the owner, nothing for
    // group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The file must name the running endpoint, as the port and the token are taken from the live
    // object and not from a fixed setting.
    const QJsonObject servers = readJson(mcp)[QStringLiteral("mcpServers")].toObject();
    const QJsonObject server = servers[agents::ClaudeMcpServerName()].toObject();
    EXPECT_EQ(server[QStringLiteral("url")].toString(),
              QStringLiteral("http://127.0.0.1:%1/mcp").arg(agents::ExtrasEndpoint()->Port()));
    EXPECT_EQ(server[QStringLiteral("headers")].toObject()[QStringLiteral("x-ide-auth")].toString(),
              agents::ExtrasEndpoint()->Token());
    // The log is an ordinary file that a user may pass on, so the token must not be in it.
    QFile logFile(base + QStringLiteral("/claudecode.log"));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_FALSE(logFile.readAll().contains(agents::ExtrasEndpoint()->Token().toUtf8()));
}

TEST_F(AgentLaunch, ClaudeTerminalsAreReusedOrAddedAsThePromptSays)
{
    installFake("claude");
    // Keeps the fake agent running after its report. The cases below are about a session that is
    // still alive.
    env.set("CORVANE_FAKE_STAY", "1");
    agents::StartClaudeCode();
    agents::TpnTerminal *first = agents::FindTerminalByProfileId(QStringLiteral("claude"));
    ASSERT_NE(first, nullptr);
    ASSERT_FALSE(clientReport("claude").isEmpty()) << launchLog();
    ASSERT_TRUE(first->SessionRunning());
    // Compared later to show that the process is the same one, not a new one in the same tab.
    const pid_t pid = first->Session()->Pid();

    // Without a prompt the running agent comes forward, untouched.
    agents::StartClaudeCode();
    EXPECT_EQ(agents::TerminalPanels().size(), 1);
    EXPECT_EQ(first->Session()->Pid(), pid);
    EXPECT_EQ(agents::FindRunningClaudeTerminal(), first);

    // A prompt gets a terminal of its own.
    agents::StartClaudeCodeWithPrompt(QStringLiteral("second task"));
    // Further Claude terminals are numbered from 2, while the first has no number.
    agents::TpnTerminal *second = agents::FindTerminalByProfileId(QStringLiteral("claude2"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(agents::TerminalPanels().size(), 2);
    // The second launch must not have restarted the first agent, which may be in the middle of a
    // task.
    EXPECT_EQ(first->Session()->Pid(), pid);
}

TEST_F(AgentLaunch, ThePermissionSettingChoosesTheAgentsMode)
{
    // The 7 is no known setting. It has to fall back to asking and must not end up with the freer
    // "acceptEdits".
    const struct {
        int Permission;
        const char *Mode;
    } cases[] = {{0, "plan"}, {1, "default"}, {2, "acceptEdits"}, {7, "default"}};
    for (const auto &c : cases) {
        foundation::Options.Tools.AIToolsWritePermission = c.Permission;
        // Without a prompt there is no "--" either, so the mode and its value are the last two
        // arguments.
        const QStringList args = agents::ClaudeArguments(QStringLiteral("claude"), QString());
        EXPECT_EQ(args.mid(args.size() - 2),
                  (QStringList{QStringLiteral("--permission-mode"), QLatin1String(c.Mode)}))
            << c.Permission;
    }
    // A prompt that looks like an option stays a prompt.
    const QStringList args =
        agents::ClaudeArguments(QStringLiteral("claude"), QStringLiteral("--dangerously-skip"));
    // After "--" the text is no longer read as an option, so a prompt cannot switch the agent's
    // permission checks off.
    EXPECT_EQ(args.mid(args.size() - 2),
              (QStringList{QStringLiteral("--"), QStringLiteral("--dangerously-skip")}));
    // Without the extras endpoint there is no MCP configuration to pass.
    EXPECT_FALSE(args.contains(QStringLiteral("--mcp-config")));
}

// The hook scripts run as the agent runs them: the command line from the
// settings file, through /bin/sh, with the tool call on standard input.
TEST_F(AgentLaunch, TheHookScriptsDenyInPlaceEditsAndHandBackTheReviewNote)
{
    const QString settingsFile = agents::WriteClaudeSettingsFile();
    ASSERT_FALSE(settingsFile.isEmpty());
    const QJsonObject hooks = readJson(settingsFile)[QStringLiteral("hooks")].toObject();
    // Follows hooks, the event, its first entry, that entry's hooks and the first command. Further
    // entries for the same event would not be run here.
    const auto command = [&](const char *Event) {
        return hooks[QLatin1String(Event)]
            .toArray()[0]
            .toObject()[QStringLiteral("hooks")]
            .toArray()[0]
            .toObject()[QStringLiteral("command")]
            .toString();
    };
    // Returns what the script prints, without the blanks around it. The exit code must be 0 for a
    // denial too, because the decision is in the printed JSON; empty output means the hook does
    // not object.
    const auto run = [](const QString &Command, const QByteArray &Input) {
        QProcess p;
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), Command});
        p.write(Input);
        // Ends the input. A script that reads standard input to its end would otherwise wait until
        // the time limit.
        p.closeWriteChannel();
        p.waitForFinished(10000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput().trimmed();
    };

    // The denied inputs cover a short option, a long one, one with a backup suffix, and gawk's
    // form in JSON with blanks after the colons. The allowed ones show that sed without in-place
    // editing passes, that only the Bash tool is looked at, and that unreadable input blocks
    // nothing.
    const struct {
        const char *Input;
        bool Denied;
    } cases[] = {
        {R"({"tool_name":"Bash","tool_input":{"command":"sed -i 's/a/b/' site.css"}})", true},
        {R"({"tool_name":"Bash","tool_input":{"command":"sed --in-place -e s/a/b/ x"}})", true},
        {R"({"tool_name":"Bash","tool_input":{"command":"perl -i.bak -pe 's/a/b/' x.css"}})", true},
        {R"({"tool_name": "Bash", "tool_input": {"command": "gawk -i inplace '{print}' f"}})",
         true},
        {R"({"tool_name":"Bash","tool_input":{"command":"sed -n 1p site.css"}})", false},
        {R"({"tool_name":"Bash","tool_input":{"command":"npm test"}})", false},
        {R"({"tool_name":"Edit","tool_input":{"command":"sed -i x"}})", false},
        {"not json at all", false},
    };
    for (const auto &c : cases) {
        const QByteArray answer = run(command("PreToolUse"), c.Input);
        if (c.Denied) {
            const QJsonObject o = QJsonDocument::fromJson(answer).object();
            EXPECT_EQ(o[QStringLiteral("hookSpecificOutput")]
                          .toObject()[QStringLiteral("permissionDecision")]
                          .toString(),
                      QStringLiteral("deny"))
                << c.Input << " -> " << answer.toStdString();
        } else {
            EXPECT_TRUE(answer.isEmpty()) << c.Input << " -> " << answer.toStdString();
        }
    }

    // The review note reaches the model once, whatever it holds.
    const QString note = QStringLiteral("Rejected: \"keep\" the\tC:\\path\r\nsecond line $(x)");
    // Quotes, a tab, backslashes and CR LF all need escaping in JSON, and $(x) must not be
    // expanded by the script's shell.
    ASSERT_TRUE(agents::WriteUtf8File(settings + QStringLiteral("/claudecode_editnote.txt"), note));
    const QByteArray answer = run(command("PostToolUse"), "{}");
    const QJsonObject o = QJsonDocument::fromJson(answer).object();
    EXPECT_EQ(o[QStringLiteral("hookSpecificOutput")]
                  .toObject()[QStringLiteral("additionalContext")]
                  .toString(),
              note)
        << answer.toStdString();
    // The hook removes the note once it is delivered. That is what makes the second run silent and
    // keeps an old note from being attached to a later edit.
    EXPECT_FALSE(QFile::exists(settings + QStringLiteral("/claudecode_editnote.txt")));
    EXPECT_TRUE(run(command("PostToolUse"), "{}").isEmpty());
}

TEST_F(AgentLaunch, CodexGetsItsSessionServerOnTheCommandLine)
{
    installFake("codex");
    // Names the tool calls the fake agent makes once connected; their answers come back under
    // "results" in the same order.
    env.set("CORVANE_FAKE_CALLS", R"([{"name":"getLaunchContext"}])");
    // The session server lives as long as the agent: the stand-in stays until
    // the test has compared its command line with the session.
    env.set("CORVANE_FAKE_STAY", "1");
    // The capital extension checks that pictures are recognised whatever the case. The content
    // written below is a single "x", so the choice rests on the name and not on the data.
    const QString png = project + QStringLiteral("/shot.PNG");
    const QString css = project + QStringLiteral("/site.css");
    for (const QString &f : {png, css}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    agents::StartCodexWithPrompt(QStringLiteral("Tidy the CSS"),
                                 {png, css, project + QStringLiteral("/missing.png")});
    ASSERT_NE(agents::FindTerminalByProfileId(QStringLiteral("codex1")), nullptr);
    const QJsonObject report = clientReport("codex");
    ASSERT_FALSE(report.isEmpty()) << "the stand-in agent never reported\n" << launchLog();
    EXPECT_FALSE(report.contains(QStringLiteral("error")));
    const QJsonObject result = report[QStringLiteral("results")].toArray()[0].toObject();
    const QString context = strings(result[QStringLiteral("texts")]).join(QLatin1Char('\n'));
    // The prompt reaches the agent through this call. The end of the test checks that the command
    // line does not carry it.
    EXPECT_TRUE(context.contains(QLatin1String("Tidy the CSS"))) << context.toStdString();
    EXPECT_TRUE(context.contains(QLatin1String("Files attached by the user:")));

    const QJsonObject launch = launchRecord("codex");
    const QStringList args = strings(launch[QStringLiteral("args")]);
    // Found only while the session lives, hence the agent that stays.
    agents::TCodexMcp *session = agents::FindCodexSession(QStringLiteral("codex1"));
    ASSERT_NE(session, nullptr);
    // The configuration argument names just this variable, so the token itself does not show among
    // the arguments of the process.
    EXPECT_EQ(launch[QStringLiteral("env")]
                  .toObject()[QStringLiteral("ASTRAVO_CODEX_IDE_TOKEN")]
                  .toString(),
              session->Token());
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("ASTRAVO_CODEX_IDE_TOKEN"));
    const QString url = QStringLiteral("http://127.0.0.1:%1/mcp").arg(session->Port());
    // The configuration is one argument in inline table form. The address sits in it as a quoted
    // string, and the header maps to the variable's name. With required=true an unreachable server
    // is not passed over.
    EXPECT_EQ(args.mid(0, 5),
              (QStringList{QStringLiteral("--no-alt-screen"), QStringLiteral("-C"), project,
                           QStringLiteral("-c"),
                           QStringLiteral("mcp_servers.astravo_ide={url=\"") + url +
                               QStringLiteral("\",env_http_headers={\"x-ide-auth\"=\"ASTRAVO_"
                                              "CODEX_IDE_TOKEN\"},startup_timeout_sec=30,"
                                              "tool_timeout_sec=3600,required=true}")}));
    // Only the existing picture goes as an image; the instructions come last.
    EXPECT_EQ(args.count(QStringLiteral("--image")), 1);
    // The style sheet is no picture and missing.png does not exist, so shot.PNG is the one left.
    EXPECT_EQ(args.value(args.indexOf(QStringLiteral("--image")) + 1), png);
    EXPECT_TRUE(args.last().startsWith(QLatin1String("You are running inside ")));
    EXPECT_FALSE(args.join(u' ').contains(QLatin1String("Tidy the CSS")));
}

TEST_F(AgentLaunch, CodexTerminalsAreReusedOnlyForTheSameFolderWithoutAPrompt)
{
    installFake("codex");
    env.set("CORVANE_FAKE_STAY", "1");
    agents::StartCodex();
    agents::TpnTerminal *first = agents::FindTerminalByProfileId(QStringLiteral("codex1"));
    ASSERT_NE(first, nullptr);
    ASSERT_FALSE(clientReport("codex").isEmpty()) << launchLog();
    ASSERT_TRUE(first->SessionRunning());
    // A running terminal alone is not enough: reuse also needs the session server behind it.
    ASSERT_TRUE(agents::HasLiveCodexSession(QStringLiteral("codex1")));

    agents::StartCodex();
    // Same folder and no prompt, so the first terminal comes forward and no second one is made.
    EXPECT_EQ(agents::TerminalPanels().size(), 1);

    // The folder is the same, but a prompt must not be typed into a session that is already at
    // work.
    agents::StartCodexWithPrompt(QStringLiteral("another"), {});
    EXPECT_NE(agents::FindTerminalByProfileId(QStringLiteral("codex2")), nullptr);

    // Another folder: a new terminal too.
    const QString other = base + QStringLiteral("/other");
    QDir().mkpath(other);
    // Moves the project root while the first two agents still run in the old folder. Reusing one
    // of them would have it edit the wrong project.
    agents::SetToolRootFolderSource([other] { return other + u'/'; });
    agents::StartCodex();
    agents::TpnTerminal *third = agents::FindTerminalByProfileId(QStringLiteral("codex3"));
    ASSERT_NE(third, nullptr);
    // The trailing slash of the source is gone, so working folders can be compared as plain text.
    EXPECT_EQ(third->Profile().WorkDir, other);

    // Ending a terminal ends its agent and, with it, its editor connection.
    const pid_t pid = first->Session()->Pid();
    delete first;
    // A process that has ended but was not yet waited for still has its entry in /proc. The
    // panel's destructor must therefore have both ended the agent and collected it.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
}

// The tab of a Codex terminal is named "OpenAI Codex". An agent that titles
// its terminal after its command-line prompt (the same instructions for
// every session) leaves that name; a title of its own replaces it; and a new
// session in the tab starts under the tab's name again.
TEST_F(AgentLaunch, ACodexTabIsNamedForItsSessionNotForItsInstructions)
{
    // Titles its terminal with CORVANE_FAKE_TITLE, or with its last argument
    // (the prompt) when that is empty, or not at all for "-"; then ends.
    const QString fake = bin + QStringLiteral("/codex");
    // The empty loop leaves the last argument in "last", and ":-" falls back to it when the title
    // is unset or empty. The printf with code 0 sets the terminal's title. The mark is printed
    // after it, so once the mark is on the screen the title has been sent.
    testing_support::writeFile(fake, "#!/bin/sh\n"
                                     "for last; do :; done\n"
                                     "title=\"${CORVANE_FAKE_TITLE:-$last}\"\n"
                                     "[ \"$title\" = - ] || printf '\\033]0;%s\\007' \"$title\"\n"
                                     "printf 'done %s\\n' \"$CORVANE_FAKE_MARK\"\n");
    // Must be executable to be started.
    QFile::setPermissions(fake, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner);
    // The order matters: the third run sets no title and comes right after one that did, so it
    // shows that an old title does not stay on the tab.
    const struct {
        const char *Title, *Mark, *Shown;
    } runs[] = {
        {"", "one", "OpenAI Codex"},
        {"Fixing the header", "two", "Fixing the header"},
        {"-", "three", "OpenAI Codex"},
    };
    for (const auto &r : runs) {
        SCOPED_TRACE(r.Mark);
        // Set before the start, because the agent gets its environment at that moment. The empty
        // title of the first run reaches the script as set but empty.
        env.set("CORVANE_FAKE_TITLE", r.Title);
        env.set("CORVANE_FAKE_MARK", r.Mark);
        agents::StartCodex();
        agents::TpnTerminal *tab = agents::FindTerminalByProfileId(QStringLiteral("codex1"));
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(agents::TerminalPanels().size(), 1) << "an ended session's tab is used again";
        // The mark differs for each run, so text left from the last one cannot satisfy the wait.
        // The session must also be idle, or the next start would not find the tab free.
        ASSERT_TRUE(waitFor(
            [&] {
                return agenttest::terminalScreen(tab).contains(QStringLiteral("done ") +
                                                               QLatin1String(r.Mark)) &&
                       !tab->SessionBusy();
            },
            60000))
            << agenttest::terminalScreen(tab).toStdString();
        // The page has taken the title before the text after it.
        QTest::qWait(100);
        EXPECT_EQ(tab->windowTitle(), QLatin1String(r.Shown));
    }
}

TEST_F(AgentLaunch, AMissingAgentIsOfferedForInstallationAndNothingStarts)
{
    QStringList questions;
    // Answers every question with No and records its text. Without it a real message box would
    // hold up the test, and a Yes would start an installation.
    foundation::ScopedPromptHandlers prompts({}, [&](const QString &Text, foundation::MessageKind,
                                                     foundation::PromptButtons,
                                                     foundation::PromptAnswer, const QString &) {
        questions << Text;
        return foundation::PromptAnswer::No;
    });
    agents::StartClaudeCode();
    agents::StartCodex();
    // Asserted because both entries are indexed below.
    ASSERT_EQ(questions.size(), 2);
    EXPECT_TRUE(questions[0].startsWith(QLatin1String("Claude Code CLI was not found")));
    EXPECT_TRUE(questions[1].startsWith(QLatin1String("OpenAI Codex CLI was not found")));
    EXPECT_TRUE(agents::TerminalPanels().isEmpty());

    // npm installs for the user: into its global prefix when the user may
    // write there, else into ~/.local, whose bin the lookup searches.
    QDir().mkpath(base + QStringLiteral("/npm"));
    // The first argument is skipped and not compared; the check begins at "install".
    EXPECT_EQ(agents::NpmInstallArguments(QStringLiteral("@openai/codex")).mid(1),
              (QStringList{QStringLiteral("install"), QStringLiteral("-g"),
                           QStringLiteral("@openai/codex")}));
    // A prefix that does not exist cannot be written to, so the second form with its own --prefix
    // is chosen.
    agents::SetNpmGlobalPrefixForTests(base + QStringLiteral("/no-such-prefix"));
    EXPECT_EQ(
        agents::NpmInstallArguments(QStringLiteral("@openai/codex")).mid(1),
        (QStringList{QStringLiteral("install"), QStringLiteral("-g"), QStringLiteral("--prefix"),
                     base + QStringLiteral("/home/.local"), QStringLiteral("@openai/codex")}));
}

// The places are filled from the last one searched to the first, so each new file has to win over
// those already there: ~/.local/bin before PATH, and PATH before the npm prefix.
TEST_F(AgentLaunch, AgentsAreFoundInTheUsualPlaces)
{
    // Makes the folders on the way and an executable file at the end. Only its place and its
    // permissions matter, as it is not run.
    const auto place = [](const QString &Path) {
        QDir().mkpath(QFileInfo(Path).path());
        QFile f(Path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        QFile::setPermissions(Path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    };
    EXPECT_TRUE(agents::FindClaudeCli().isEmpty());
    place(base + QStringLiteral("/npm/bin/claude"));
    EXPECT_EQ(agents::FindClaudeCli(), base + QStringLiteral("/npm/bin/claude"));
    place(bin + QStringLiteral("/claude"));
    EXPECT_EQ(agents::FindClaudeCli(), bin + QStringLiteral("/claude"));
    place(base + QStringLiteral("/home/.local/bin/claude"));
    EXPECT_EQ(agents::FindClaudeCli(), base + QStringLiteral("/home/.local/bin/claude"));

    place(bin + QStringLiteral("/codex"));
    // The named folder holds no codex, so the lookup must go on to PATH and not give up.
    env.set("CODEX_INSTALL_DIR", (base + QStringLiteral("/empty")).toUtf8());
    EXPECT_EQ(agents::FindCodexCli(), bin + QStringLiteral("/codex"));
    place(base + QStringLiteral("/codexdir/codex"));
    // Now the folder does hold one, and it wins over the copy on PATH.
    env.set("CODEX_INSTALL_DIR", (base + QStringLiteral("/codexdir")).toUtf8());
    EXPECT_EQ(agents::FindCodexCli(), base + QStringLiteral("/codexdir/codex"));
}

TEST(AgentLaunchText, QuickActionsAndConfigStrings)
{
    // A text of the user's own is trimmed and wins over the numbered action. With no text, 4 gives
    // a built-in prompt and 0 gives nothing.
    EXPECT_EQ(agents::GetQuickActionPrompt(QStringLiteral("  mine "), 4), QStringLiteral("mine"));
    EXPECT_EQ(agents::GetQuickActionPrompt(QString(), 4),
              QStringLiteral("Explain the code I have selected in the IDE."));
    EXPECT_EQ(agents::GetQuickActionPrompt(QString(), 0), QString());

    // Quotes and backslashes get a backslash, the common control characters their short forms, and
    // the others, 127 included, four hex digits. Letters outside ASCII stay as they are.
    const struct {
        QString In, Out;
    } cases[] = {
        {QStringLiteral("http://127.0.0.1:4000/mcp"),
         QStringLiteral("\"http://127.0.0.1:4000/mcp\"")},
        {QStringLiteral("a\"b\\c"), QStringLiteral("\"a\\\"b\\\\c\"")},
        {QStringLiteral("t\tn\nr\rb\bf\f"), QStringLiteral("\"t\\tn\\nr\\rb\\bf\\f\"")},
        {QString(QChar(1)) + QChar(127) + QStringLiteral("\u00e9"),
         QStringLiteral("\"\\u0001\\u007f\u00e9\"")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(agents::QuoteConfigString(c.In), c.Out) << c.In.toStdString();
}

TEST_F(AgentLaunch, TheModelListFollowsTheGate)
{
    // The names are added at the end of a list parted by CR LF, Codex before Claude Code.
    agents::UpdateClaudeCodeAvailability();
    EXPECT_TRUE(
        foundation::strAIEngines.endsWith(QLatin1String("\r\nOpenAI Codex\r\nClaude Code")));
    agents::UpdateClaudeCodeAvailability(); // no second entry
    EXPECT_EQ(foundation::strAIEngines.count(QLatin1String("Claude Code")), 1);

    // With the maker's account service set up, signing out takes the agents away.
    foundation::Options.Settings.AccountServiceURL =
        QStringLiteral("https://accounts.example.com/");
    foundation::Options.Tools.AccountToken.clear();
    // Selects an agent that is about to vanish, so that the list update must also move the
    // selection to an engine that is still offered.
    foundation::Options.Tools.AIEngine = QStringLiteral("Claude Code");
    EXPECT_FALSE(agents::IsCodingAgentEnabled());
    agents::UpdateClaudeCodeAvailability();
    EXPECT_FALSE(foundation::strAIEngines.contains(QLatin1String("Claude Code")));
    EXPECT_FALSE(foundation::strAIEngines.contains(QLatin1String("OpenAI Codex")));
    EXPECT_EQ(foundation::Options.Tools.AIEngine, QStringLiteral("OpenAI GPT Luna"));
    // And every entry point does nothing.
    agents::StartClaudeCode();
    agents::StartCodex();
    EXPECT_TRUE(agents::TerminalPanels().isEmpty());
}

} // namespace
