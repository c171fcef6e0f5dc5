// Links in the terminal: the page finds file names and web addresses in what
// a program prints, a click hands them to the panel, and the panel opens a
// file of the terminal's folder at its line or a web address in the browser,
// and refuses everything else. Also the "AI Chat" command, which starts the
// coding agent that is the chosen model.

#include "AgentFixture.h"
#include "FakeAgent.h"
#include "LinkedFolders.h"
#include "TerminalPage.h"
#include "testing/TestFolders.h"

#include "agents/launch/mz_claudecode.h"
#include "agents/launch/mz_codex.h"
#include "agents/log/agentlog.h"
#include "agents/mcp/httpmcp.h"
#include "agents/mcp/wsmcpserver.h"
#include "agents/startup/agentsseam.h"
#include "agents/terminal/panTerminal.h"

#include "ai/service/servicethread.h"
#include "ai/startup/aiseam.h"
#include "documents/open/mz_documents.h"
#include "documents/preview/pagehost.h"
#include "editor/EasyEditor.h"
#include "shell/layout/toolpanels.h"
#include "shell/tests/DocumentsFixture.h"
#include "testing/UrlCatcher.h"

#include <QDesktopServices>
#include <QDockWidget>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>
#include <QWebEnginePage>

namespace {

using agenttest::waitFor;

using testing_support::UrlCatcher;

// A project with a style sheet, a folder, and two symbolic links that lead
// out of it (to a file and to a folder).
class TerminalLinks : public WithDocuments {
protected:
    void SetUp() override
    {
        WithDocuments::SetUp();
        ASSERT_TRUE(agents::IsTerminalAvailable())
            << "the terminal page is missing beside the program: run tools/build-scripts.sh";
        base = QFileInfo(dir.path()).canonicalFilePath();
        project = base + QStringLiteral("/site");
        QByteArray css;
        for (int i = 1; i <= 20; ++i)
            css += "a.r" + QByteArray::number(i) + " { color: red; }\n";
        put(project + QStringLiteral("/src/a.css"), css);
        put(project + u'/' + deepPath(), "p { margin: 0; }\n");
        put(base + QStringLiteral("/outside/secret.css"), "secret");
        QFile::link(base + QStringLiteral("/outside/secret.css"),
                    project + QStringLiteral("/escape.css"));
        QFile::link(base + QStringLiteral("/outside"), project + QStringLiteral("/linked"));
        agents::SetAgentLogFileName(base + QStringLiteral("/claudecode.log"));
        agents::SetToolRootFolderSource([this] { return project + u'/'; });
        agents::SetTerminalDocker(
            [](const agents::TTerminalProfile &, QWidget *) -> QDockWidget * { return nullptr; });
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &web, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &web, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        for (agents::TpnTerminal *p : agents::TerminalPanels())
            delete p;
        agents::SetTerminalDocker({});
        agents::SetToolRootFolderSource({});
        agents::SetAgentLogFileName(QString());
        WithDocuments::TearDown();
    }
    static void put(const QString &Path, const QByteArray &Bytes)
    {
        agenttest::putFile(Path, Bytes);
    }
    QVariant eval(agents::TpnTerminal *Panel, const QString &Script)
    {
        return agenttest::evalInTerminal(Panel, Script);
    }
    QString screen(agents::TpnTerminal *Panel) { return agenttest::terminalScreen(Panel); }
    // The document showing Path, when one does.
    documents::TChildForm *document(const QString &Path) const
    {
        return documents::FindDocumentByFileName(Path);
    }

    // A relative path too long for one terminal row.
    static QString deepPath()
    {
        QStringList parts;
        for (int i = 0; i < 8; ++i)
            parts << QStringLiteral("a-rather-long-folder-name-%1").arg(i);
        return parts.join(u'/') + QStringLiteral("/deep.css");
    }

    UrlCatcher web;
    QString base, project;
};

TEST_F(TerminalLinks, LinksResolveInsideTheTerminalsFolderOnly)
{
    const QString css = project + QStringLiteral("/src/a.css");
    const struct {
        QString Text;
        agents::TTerminalLink::TKind Kind;
        QString Target; // the file or address; for a refusal, a word of the reason
        int Line, Column;
    } cases[] = {
        {"src/a.css:12:3", agents::TTerminalLink::File, css, 12, 3},
        {"(src/a.css:12).", agents::TTerminalLink::File, css, 12, 0},
        {"./src/a.css(7,2)", agents::TTerminalLink::File, css, 7, 2},
        {"'src/a.css'", agents::TTerminalLink::File, css, 0, 0},
        {css + ":4", agents::TTerminalLink::File, css, 4, 0},
        {"file://" + css, agents::TTerminalLink::File, css, 0, 0},
        {"https://example.com/docs?a=1", agents::TTerminalLink::Web, "https://example.com/docs?a=1",
         0, 0},
        {"../../etc/passwd", agents::TTerminalLink::Refused, "..", 0, 0},
        {"src/../../outside/secret.css", agents::TTerminalLink::Refused, "..", 0, 0},
        {"/etc/passwd", agents::TTerminalLink::Refused, "outside", 0, 0},
        {"escape.css", agents::TTerminalLink::Refused, "symbolic link", 0, 0},
        {"linked/secret.css:2", agents::TTerminalLink::Refused, "symbolic link", 0, 0},
        {"file:///etc/passwd", agents::TTerminalLink::Refused, "outside", 0, 0},
        {"javascript:alert(1)", agents::TTerminalLink::Refused, "http", 0, 0},
        {"ftp://example.com/a.css", agents::TTerminalLink::Refused, "http", 0, 0},
        {"https://", agents::TTerminalLink::Refused, "not valid", 0, 0},
        {"src", agents::TTerminalLink::Refused, "folder", 0, 0},
        {"src/missing.css:3", agents::TTerminalLink::Refused, "no such file", 0, 0},
        {"C:\\site\\a.css", agents::TTerminalLink::Refused, "Drive", 0, 0},
    };
    for (const auto &c : cases) {
        const agents::TTerminalLink l = agents::ResolveTerminalLink(c.Text, project);
        EXPECT_EQ(l.Kind, c.Kind) << c.Text.toStdString() << ": " << l.Reason.toStdString();
        if (c.Kind == agents::TTerminalLink::Refused) {
            EXPECT_TRUE(l.Reason.contains(c.Target, Qt::CaseInsensitive))
                << c.Text.toStdString() << ": " << l.Reason.toStdString();
            continue;
        }
        EXPECT_EQ(l.Target, c.Target) << c.Text.toStdString();
        EXPECT_EQ(l.Line, c.Line) << c.Text.toStdString();
        EXPECT_EQ(l.Column, c.Column) << c.Text.toStdString();
    }
}

TEST_F(TerminalLinks, AClickOnALinkInThePageOpensTheFileAtItsLine)
{
    agents::TTerminalProfile p;
    p.Id = QStringLiteral("links");
    p.Title = QStringLiteral("Links");
    p.WorkDir = project;
    p.ThemeMode = agents::ttmDark;
    p.Arguments = {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                   QStringLiteral("printf '\\033[1msrc/a.css:12:3\\033[0m: warning\\n"
                                  "docs at https://example.com/guide.\\n"
                                  "cat ../../etc/passwd\\n"
                                  "wrapped: %s:2\\n' \"$1\"; sleep 300"),
                   QStringLiteral("sh"), deepPath()};
    agents::TpnTerminal *panel = agents::ShowTerminalProfile(p, false);
    panel->resize(900, 400);
    ASSERT_TRUE(waitFor([&] { return screen(panel).contains(QLatin1String("wrapped:")); }, 60000))
        << screen(panel).toStdString();

    // What the page takes for links, and where.
    const QVariantList links = eval(panel, QStringLiteral("Mirovel_TermLinks()")).toList();
    QStringList texts;
    QVariantMap cssLink;
    for (const QVariant &v : links) {
        texts << v.toMap().value(QStringLiteral("text")).toString();
        if (texts.last() == QLatin1String("src/a.css:12:3"))
            cssLink = v.toMap();
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("src/a.css:12:3"),
                                  QStringLiteral("https://example.com/guide"),
                                  QStringLiteral("../../etc/passwd"), deepPath() + ":2"}));
    ASSERT_FALSE(cssLink.isEmpty());
    // The long one is one link over the rows it wraps across.
    const QVariantMap wrapped = links.value(3).toMap();
    EXPECT_GT(wrapped.value(QStringLiteral("endY")).toInt(),
              wrapped.value(QStringLiteral("y")).toInt());

    // A real click on it: the mouse goes over the link, which the page
    // underlines, and the click opens the style sheet at line 12, column 3.
    const QVariantMap at = eval(panel, QStringLiteral("Mirovel_TermCellPoint(%1, %2)")
                                           .arg(cssLink.value(QStringLiteral("x")).toInt() + 2)
                                           .arg(cssLink.value(QStringLiteral("y")).toInt()))
                               .toMap();
    ASSERT_FALSE(at.isEmpty());
    const QPoint point(at.value(QStringLiteral("x")).toInt(),
                       at.value(QStringLiteral("y")).toInt());
    QWidget *surface = panel->Browser()->focusProxy();
    ASSERT_TRUE(surface);
    const auto hovered = [&] {
        return eval(panel, QStringLiteral("!!document.querySelector('.xterm-cursor-pointer')"))
            .toBool();
    };
    ASSERT_TRUE(waitFor(
        [&] {
            QTest::mouseMove(surface, point + QPoint(1, 0));
            QTest::mouseMove(surface, point);
            return hovered();
        },
        20000))
        << "the page never took the spot under the mouse for a link";
    QTest::mouseClick(surface, Qt::LeftButton, {}, point);
    const QString css = project + QStringLiteral("/src/a.css");
    ASSERT_TRUE(waitFor([&] { return document(css) != nullptr; }, 20000));
    ASSERT_TRUE(document(css)->Editor);
    EXPECT_EQ(document(css)->Editor->CurrentPosition(), QPoint(2, 11));

    // A click on the second row of the wrapped link opens its file.
    const QVariantMap wrapAt =
        eval(panel, QStringLiteral("Mirovel_TermCellPoint(%1, %2)")
                        .arg(wrapped.value(QStringLiteral("endX")).toInt() - 3)
                        .arg(wrapped.value(QStringLiteral("endY")).toInt()))
            .toMap();
    ASSERT_FALSE(wrapAt.isEmpty());
    const QPoint wrapPoint(wrapAt.value(QStringLiteral("x")).toInt(),
                           wrapAt.value(QStringLiteral("y")).toInt());
    // Off the first link first, so the pointer below is the new link's.
    ASSERT_TRUE(waitFor(
        [&] {
            QTest::mouseMove(surface, QPoint(surface->width() - 5, surface->height() - 5));
            return !hovered();
        },
        20000));
    ASSERT_TRUE(waitFor(
        [&] {
            QTest::mouseMove(surface, wrapPoint + QPoint(1, 0));
            QTest::mouseMove(surface, wrapPoint);
            return hovered();
        },
        20000));
    QTest::mouseClick(surface, Qt::LeftButton, {}, wrapPoint);
    const QString deep = project + u'/' + deepPath();
    ASSERT_TRUE(waitFor([&] { return document(deep) != nullptr; }, 20000));
    EXPECT_EQ(document(deep)->Editor->CurrentPosition().y(), 1);

    // The address goes to the browser; the page's message is what a click sends.
    panel->HandlePageMessage(
        QStringLiteral("{\"command\":\"OpenFile\",\"text\":\"https://example.com/guide\"}"));
    EXPECT_EQ(web.urls, (QList<QUrl>{QUrl(QStringLiteral("https://example.com/guide"))}));

    // Paths out of the folder, by ".." or through a link, open nothing and say why.
    messages.clear();
    for (const char *hostile : {"../../etc/passwd", "escape.css", "linked/secret.css"})
        panel->HandlePageMessage(QStringLiteral("{\"command\":\"OpenFile\",\"text\":\"%1\"}")
                                     .arg(QLatin1String(hostile)));
    ASSERT_EQ(messages.size(), 3) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].contains(QLatin1String("\"../../etc/passwd\"")));
    EXPECT_TRUE(messages[0].contains(QLatin1String("..")));
    EXPECT_TRUE(messages[1].contains(QLatin1String("symbolic link")));
    EXPECT_EQ(document(QStringLiteral("/etc/passwd")), nullptr);
    EXPECT_EQ(document(base + QStringLiteral("/outside/secret.css")), nullptr);
    EXPECT_EQ(document(project + QStringLiteral("/escape.css")), nullptr);
    EXPECT_EQ(web.urls.size(), 1);
}

// "AI Chat" with the stand-in agents: the chosen agent starts in its
// terminal, and with any other model the command shows and hides the chat.
class AIChatCommand : public WithDocuments {
protected:
    void SetUp() override
    {
        WithDocuments::SetUp();
        ASSERT_TRUE(agents::IsTerminalAvailable())
            << "the terminal page is missing beside the program: run tools/build-scripts.sh";
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
            << "node is missing (tools/setup.sh installs nodejs)";
        base = QFileInfo(dir.path()).canonicalFilePath();
        project = base + QStringLiteral("/site");
        bin = base + QStringLiteral("/bin");
        out = base + QStringLiteral("/out");
        for (const QString &d : {project, bin, out, base + QStringLiteral("/home")})
            QDir().mkpath(d);
        agenttest::useFakeAgentEnvironment(
            [this](const char *Name, const QByteArray &Value) { env->set(Name, Value); }, base, bin,
            out);
        env->set("CORVANE_FAKE_STAY", "1");
        agenttest::installFakeAgent(bin, "claude");
        agenttest::installFakeAgent(bin, "codex");
        agents::SetNpmGlobalPrefixForTests(base + QStringLiteral("/npm"));
        agents::SetAgentLogFileName(base + QStringLiteral("/claudecode.log"));
        agents::SetToolRootFolderSource([this] { return project + u'/'; });
        agents::SetTerminalDocker(
            [](const agents::TTerminalProfile &, QWidget *) -> QDockWidget * { return nullptr; });
        // As start-up installs them: the AI assistant, the agents, then
        // their commands once the main window exists.
        ai::InstallAI();
        agents::InstallAgentLaunches();
        shell::CallHook(shell::Hooks().AI.InstallCommands);
        shell::CallHook(shell::Hooks().Agents.InstallCommands);
        window->resize(1000, 700);
        window->show();
        chat = shell::TDataActions::Instance()->Action(QStringLiteral("ActAIChat"));
    }
    void TearDown() override
    {
        for (agents::TpnTerminal *p : agents::TerminalPanels())
            delete p;
        agents::ShutdownCodexServers();
        agents::ShutdownAgentBridges();
        EXPECT_TRUE(ai::TServiceThread::StopAll(10000));
        agents::SetTerminalDocker({});
        agents::SetToolRootFolderSource({});
        agents::SetAgentLogFileName(QString());
        agents::SetNpmGlobalPrefixForTests(QString());
        WithDocuments::TearDown();
        shell::ResetToolPanels();
    }
    // Chooses Model as the preferences do.
    void choose(const char *Model)
    {
        foundation::Options.Tools.AIEngine = QString::fromLatin1(Model);
        agents::UpdateClaudeCodeAvailability();
    }
    bool reported(const char *Name)
    {
        const QString file = out + u'/' + QLatin1String(Name) + QStringLiteral(".client.json");
        return waitFor([&] { return QFileInfo(file).size() > 0; }, 60000);
    }

    QString base, project, bin, out;
    QAction *chat = nullptr;
};

TEST_F(AIChatCommand, StartsTheChosenAgentElseTogglesTheChat)
{
    ASSERT_TRUE(chat);
    QDockWidget *dock = shell::ToolPanelDock(shell::TToolPanel::AIChat);
    ASSERT_TRUE(dock);

    // No AI service is set up: the agents run on the user's own account, so
    // the command still starts them.
    choose("OpenAI Codex");
    ASSERT_TRUE(chat->isEnabled()) << chat->statusTip().toStdString();
    chat->trigger();
    agents::TpnTerminal *codex = agents::FindTerminalByProfileId(QStringLiteral("codex1"));
    ASSERT_NE(codex, nullptr);
    EXPECT_TRUE(reported("codex")) << "the stand-in codex never connected";
    EXPECT_TRUE(dock->isHidden());
    EXPECT_FALSE(chat->isChecked());

    choose("Claude Code");
    chat->trigger();
    ASSERT_NE(agents::FindTerminalByProfileId(QStringLiteral("claude")), nullptr);
    EXPECT_TRUE(reported("claude")) << "the stand-in claude never connected";
    EXPECT_EQ(agents::TerminalPanels().size(), 2);
    EXPECT_FALSE(chat->isChecked());

    // Another model needs the AI service; without one the command is off and says why.
    choose("OpenAI GPT Luna");
    EXPECT_FALSE(chat->isEnabled());
    EXPECT_FALSE(chat->statusTip().isEmpty());
    foundation::Options.Settings.AIServiceURL = QStringLiteral("https://ai.example.com/");
    ai::UpdateAICommands();
    ASSERT_TRUE(chat->isEnabled()) << chat->statusTip().toStdString();
    chat->trigger();
    EXPECT_TRUE(chat->isChecked());
    EXPECT_FALSE(dock->isHidden());
    chat->trigger();
    EXPECT_FALSE(chat->isChecked());
    EXPECT_TRUE(dock->isHidden());
    EXPECT_EQ(agents::TerminalPanels().size(), 2);
}

} // namespace

namespace {

// Docked into the real main window: a second terminal becomes a tab of the
// first, not a sliver beside it.
TEST_F(WithDocuments, ASecondTerminalDocksAsATabOfTheFirst)
{
    ASSERT_TRUE(agents::IsTerminalAvailable());
    window->resize(1000, 700);
    window->show();
    auto profile = [this](const char *Id) {
        agents::TTerminalProfile p;
        p.Id = QString::fromLatin1(Id);
        p.Title = p.Id;
        p.Arguments = {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("sleep 30")};
        p.WorkDir = dir.path();
        return agents::ShowTerminalProfile(p, false);
    };
    auto dockOf = [](QWidget *W) {
        for (QWidget *p = W; p; p = p->parentWidget())
            if (auto *d = qobject_cast<QDockWidget *>(p))
                return d;
        return static_cast<QDockWidget *>(nullptr);
    };
    QDockWidget *first = dockOf(profile("one"));
    QDockWidget *second = dockOf(profile("two"));
    ASSERT_TRUE(first && second);
    QApplication::processEvents();
    EXPECT_TRUE(window->tabifiedDockWidgets(first).contains(second));
    EXPECT_EQ(second->width(), first->width());
    EXPECT_GT(second->width(), 400);
    for (agents::TpnTerminal *p : agents::TerminalPanels())
        delete p;
}

} // namespace
