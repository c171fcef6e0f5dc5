// The AI chat on the real main window, as the program installs it, against
// the AI service fixture: a reply's file tag goes through the change preview
// into the project and its result goes back in the next request; a tag that
// leads out of the project through a link is refused; and a tool round after
// the program started again gets a card of its own, with its buttons.

#include "AgentFixture.h"
#include "LinkedFolders.h"

#include "agents/mcp/httpmcp.h"
#include "agents/startup/agentsseam.h"
#include "agents/workers/toolworkers.h"

#include "ai/chat/pnAIChat.h"
#include "ai/conversation/aiconversation.h"
#include "ai/frontend/aifrontend.h"
#include "ai/preview/frmAIPreview.h"
#include "ai/service/aiconfig.h"
#include "ai/service/servicethread.h"
#include "ai/startup/aiseam.h"
#include "ai/tests/AIFakes.h"
#include "ai/tools/aitoolbackend.h"
#include "documents/open/mz_documents.h"
#include "documents/preview/pagehost.h"
#include "documents/tests/PageWaits.h"
#include "shell/layout/toolpanels.h"
#include "shell/tests/DocumentsFixture.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "testing/FullDisk.h"
#include "testing/TestSupport.h"

#include "ai/tests/AIFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include <unistd.h>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;
using aifixture::TStep;

class ChatFlows : public WithDocuments {
protected:
    void SetUp() override
    {
        WithDocuments::SetUp();
        base = QFileInfo(dir.path()).canonicalFilePath();
        project = base + QStringLiteral("/site");
        outside = base + QStringLiteral("/outside");
        QDir().mkpath(project);
        QDir().mkpath(outside);
        QString error;
        ASSERT_TRUE(service.Start(true, 0, QString(), &error))
            << "the AI service fixture did not start: " << error.toStdString();
        ai::SetExtraTrustedCertificates(service.CaCertificates());
        service.AddAccount({"ann@example.com", "pw", true, 50});
        foundation::TToolsOptions &t = foundation::Options.Tools;
        foundation::Options.Settings.AIServiceURL = service.BaseUrl();
        foundation::Options.Settings.AccountServiceURL = service.BaseUrl();
        t.AccountUsername = QStringLiteral("ann@example.com");
        t.AccountToken = service.IssueToken(QStringLiteral("ann@example.com"));
        t.AIEngine = QStringLiteral("OpenAI GPT Luna");
        t.AIEnableTools = true;
        t.AIToolsReadPermission = 1;
        t.AIToolsWritePermission = 1;
        t.AICurrentConversationFile.clear();
        ai::Timings().WaitScale = 0.001;
        aitest::resetAIState();
        // As start-up installs them.
        ai::InstallAI();
        agents::InstallAgents();
        start();
    }
    void TearDown() override
    {
        EXPECT_TRUE(ai::TServiceThread::StopAll(10000));
        agents::ShutdownToolWorkers();
        aitest::resetAIState();
        ai::AIToolBackend() = {};
        ai::AgentHandOff() = {};
        agents::CodexHooks() = {};
        agents::SetFileReview(nullptr);
        agents::SetAgentDocuments(nullptr);
        WithDocuments::TearDown();
        shell::ResetToolPanels();
        service.Stop();
        ai::SetExtraTrustedCertificates({});
        ai::Timings() = ai::TAITimings{};
    }
    // The main window shows the project's page and the chat, as after a start.
    void start()
    {
        shell::CallHook(shell::Hooks().AI.InstallCommands);
        window->resize(1200, 800);
        window->show();
        ASSERT_TRUE(open("site/index.html", "<p>hi</p>\r\n"));
        ai::ShowAIChatPanel(true);
        ASSERT_TRUE(page_waits::waitUntil([] { return ai::ChatPanel(); }));
        panel = ai::ChatPanel();
        ASSERT_TRUE(page_waits::waitUntil([&] { return panel->PageReady(); }, 30000))
            << "the chat page did not load from " << panel->DefaultUrl().toStdString();
        ASSERT_TRUE(page_waits::waitUntil(
            [&] { return eval("typeof Mirovel_OnData") == QVariant("function"); }));
    }
    // The program ends and starts again: windows, panels and what the AI
    // assistant held in memory go; settings and the conversation files stay.
    void restart()
    {
        documents::ShellHooks().NoToAll = true;
        confirmAnswer = documents::kSaveConfirmNo;
        window->FormCloseQuery();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
        shell::ResetToolPanels();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(ai::ChatPanel());
        ai::SetAIHistory({});
        ai::ChatHistory().Clear();
        ai::ChatHistory().StopRecording();
        documents::ShellHooks().NoToAll = false;
        window = std::make_unique<TMirovel>();
        ai::InstallAI();
        start();
    }
    QVariant eval(const QString &Script) { return page_waits::eval(panel->Browser(), Script); }
    bool pageHas(const QString &Selector, int Ms = 20000)
    {
        return page_waits::waitUntil(
            [&] {
                return eval(QStringLiteral("!!document.querySelector(%1)")
                                .arg(QString::fromStdString(json(Selector.toStdString()).dump())))
                    .toBool();
            },
            Ms);
    }
    void send(const QString &Text)
    {
        eval(QStringLiteral("document.getElementById('input').value = %1;"
                            "document.getElementById('composer').requestSubmit();")
                 .arg(QString::fromStdString(json(Text.toStdString()).dump())));
    }
    QByteArray request(int Index) const { return service.Requests("ai-prompt").value(Index).Body; }

    // Accepts every change preview as the user would, and notes what it showed.
    struct TPreviewDriver {
        QTimer Timer;
        QList<QString> Targets;
        QPointer<ai::TfmAIPreview> Last;
        // What happens on disk while the user reads the change.
        std::function<void()> BeforeAccept;
        TPreviewDriver()
        {
            Timer.setInterval(50);
            QObject::connect(&Timer, &QTimer::timeout, [this] {
                auto *p = qobject_cast<ai::TfmAIPreview *>(QApplication::activeModalWidget());
                if (!p || p == Last || !p->isVisible())
                    return;
                Last = p;
                Targets << p->lbTarget->text();
                if (BeforeAccept)
                    BeforeAccept();
                p->btnAcceptFile->click();
            });
            Timer.start();
        }
    };

    aifixture::TAIServiceFixture service;
    QString base, project, outside;
    ai::TpnAIChat *panel = nullptr;
};

TEST_F(ChatFlows, AFileTagIsReviewedWrittenAndReportedInTheNextRequest)
{
    service.Script("ai-prompt",
                   {TStep::Answer(200, aitest::ServiceAnswer(
                                           "Here is the sheet.\n\n"
                                           "<write_to_ide_file_content name=\"sub/tag.css\">\n"
                                           "a { content: \"&lt;b&gt;\"; }\n"
                                           "</write_to_ide_file_content>\n\nDone.")),
                    TStep::Answer(200, aitest::ServiceAnswer("Saved, thanks."))});
    TPreviewDriver driver;
    send("Make a sheet");
    ASSERT_TRUE(service.WaitForCount("ai-prompt", 2, 30000));
    ASSERT_EQ(driver.Targets.size(), 1) << "the change was not shown for review";
    EXPECT_EQ(driver.Targets[0], "File: " + project + "/sub/tag.css");
    QFile written(project + "/sub/tag.css");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "a { content: \"&lt;b&gt;\"; }\n")
        << "the content is written as the model wrote it, final line break and all";
    const QByteArray next = request(1);
    EXPECT_TRUE(next.contains("# File Creation Result")) << next.toStdString();
    EXPECT_TRUE(next.contains("tag.css")) << next.toStdString();

    // The page shows the tag as a file and its content, and the result's
    // status line as a link to the file.
    ASSERT_TRUE(pageHas(".question a.file-link"));
    // Without a project the status line names the file in full.
    EXPECT_EQ(eval("document.querySelector('.question a.file-link').dataset.file").toString(),
              project + "/sub/tag.css");
    EXPECT_TRUE(eval("Array.from(document.querySelectorAll('.response pre')).some(function (p) "
                     "{ return p.textContent.indexOf('a { content:') >= 0; })")
                    .toBool());
    // The link brings the written file forward.
    documents::FindDocumentByFileName(project + "/index.html")->Show();
    ASSERT_NE(documents::GetActiveChild()->FName, project + "/sub/tag.css");
    eval("document.querySelector('.question a.file-link').click()");
    EXPECT_TRUE(page_waits::waitUntil([&] {
        documents::TChildForm *f = documents::GetActiveChild();
        return f && f->FName == project + "/sub/tag.css";
    }));
}

TEST_F(ChatFlows, AFileTagThroughALinkThatLeadsOutIsRefused)
{
    ASSERT_TRUE(QFile::link(outside, project + "/link-out"));
    service.Script("ai-prompt",
                   {TStep::Answer(200, aitest::ServiceAnswer(
                                           "<write_to_ide_file_content name=\"link-out/x.css\">\n"
                                           "b { margin: 0 }\n"
                                           "</write_to_ide_file_content>")),
                    TStep::Answer(200, aitest::ServiceAnswer("Understood."))});
    TPreviewDriver driver;
    send("Write outside");
    ASSERT_TRUE(service.WaitForCount("ai-prompt", 2, 30000));
    EXPECT_TRUE(driver.Targets.isEmpty()) << "nothing to review";
    EXPECT_FALSE(QFileInfo::exists(outside + "/x.css"));
    const QByteArray next = request(1);
    EXPECT_TRUE(next.contains("Access refused")) << next.toStdString();
    EXPECT_TRUE(next.contains("symbolic link")) << next.toStdString();
}

// The folder the review named is replaced by a link out of the project while
// the review is open: Accept writes nothing there.
TEST_F(ChatFlows, AFolderTurnedIntoALinkDuringTheReviewIsRefused)
{
    QDir().mkpath(project + "/gen");
    service.Script(
        "ai-prompt",
        {TStep::Answer(200, aitest::ServiceAnswer("<write_to_ide_file_content name=\"gen/x.css\">\n"
                                                  "b { margin: 0 }\n"
                                                  "</write_to_ide_file_content>")),
         TStep::Answer(200, aitest::ServiceAnswer("Understood."))});
    TPreviewDriver driver;
    driver.BeforeAccept = [&] {
        QDir(project + "/gen").removeRecursively();
        QFile::link(outside, project + "/gen");
    };
    send("Write into gen");
    ASSERT_TRUE(service.WaitForCount("ai-prompt", 2, 30000));
    ASSERT_EQ(driver.Targets.size(), 1) << "the change was not shown for review";
    EXPECT_FALSE(QFileInfo::exists(outside + "/x.css"));
    const QByteArray next = request(1);
    EXPECT_TRUE(next.contains("Access refused")) << next.toStdString();
}

// --- The folder the chat works in is held open -----------------------------------------

// Without a project the chat works in the active document's folder. The
// chat made sub6/a.css, which became the active document, so the chat then
// worked in sub6; once sub6 was replaced by a link to a folder outside, the
// next file tag wrote there and read_file, list_files and search_content
// sent the files outside to the service. The folder is the one the
// document was made in, held since: what lies behind the link is neither
// read nor written, and the user is told once.
TEST_F(ChatFlows, WithoutAProjectTheChatsFolderIsTheOneItMadeItsDocumentIn)
{
    QFile secret(outside + "/secret.txt");
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("SECRET-OUTSIDE\n");
    secret.close();
    foundation::TToolsOptions &t = foundation::Options.Tools;
    t.AIToolsReadPermission = t.AIToolsBrowsePermission = t.AIToolsSearchPermission = 2;
    const json look = json::array(
        {aitest::ToolCall("call_1", "read_file", {{"filename", "secret.txt"}}),
         aitest::ToolCall("call_2", "list_files", json::object()),
         aitest::ToolCall("call_3", "search_content", {{"text", "SECRET"}})});
    service.Script(
        "ai-prompt",
        {TStep::Answer(200, aitest::ServiceAnswer("<write_to_ide_file_content name=\"sub6/a.css\">\n"
                                                  "a { margin: 0 }\n"
                                                  "</write_to_ide_file_content>")),
         TStep::Answer(200, aitest::ServiceAnswer("Written.")),
         TStep::Answer(200, aitest::ServiceAnswer("Let me look around.", look)),
         TStep::Answer(200, aitest::ServiceAnswer("<write_to_ide_file_content name=\"b.css\">\n"
                                                  "b { margin: 0 }\n"
                                                  "</write_to_ide_file_content>")),
         TStep::Answer(200, aitest::ServiceAnswer("Done."))});
    TPreviewDriver driver;
    agenttest::TStatusLines status;
    send("Make a sheet");
    ASSERT_TRUE(service.WaitForCount("ai-prompt", 2, 30000));
    ASSERT_TRUE(page_waits::waitUntil([&] { return !ai::IsAIBusy(); }, 20000));
    ASSERT_TRUE(documents::GetActiveChild());
    ASSERT_EQ(documents::GetActiveChild()->FName, project + "/sub6/a.css");
    EXPECT_EQ(agents::GetToolRootFolder(), project + "/sub6/");

    agenttest::swapForRelativeLink(project + "/sub6", "../outside");
    send("Now look around");
    ASSERT_TRUE(service.WaitForCount("ai-prompt", 5, 30000));
    for (int i = 2; i < 5; ++i)
        EXPECT_FALSE(request(i).contains("SECRET-OUTSIDE")) << i << ": " << request(i).toStdString();
    const QByteArray results = request(3);
    EXPECT_EQ(results.count("Access refused"), 3) << results.toStdString();
    EXPECT_TRUE(results.contains(agenttest::kMoved.toUtf8())) << results.toStdString();
    EXPECT_TRUE(request(4).contains("Access refused")) << request(4).toStdString();
    EXPECT_TRUE(request(4).contains(agenttest::kMoved.toUtf8())) << request(4).toStdString();
    EXPECT_EQ(testing_support::filesIn(outside), QStringList{"secret.txt"})
        << "a write went out through the link";
    EXPECT_EQ(driver.Targets.size(), 1) << "the refused write was shown for review";
    EXPECT_EQ(status.Count(agenttest::kMoved), 1) << status.Lines.join("\n").toStdString();
}

// With a project the chat works in the project's folder, held since the
// project was selected. The folder swapped for a link while the chat runs:
// the chat read the file outside and wrote rootswap.css there.
TEST_F(ChatFlows, AProjectFolderSwappedForALinkWhileTheChatRunsIsRefused)
{
    const auto savedProject = language::CurrentProjectHook;
    language::CurrentProjectHook = [this](QString &Name, language::TProjectFolder &Folder) {
        Name = QStringLiteral("site");
        Folder.RootFolder = project;
        return true;
    };
    struct Restore {
        std::function<bool(QString &, language::TProjectFolder &)> Saved;
        ~Restore() { language::CurrentProjectHook = Saved; }
    } restore{savedProject};
    foundation::Options.Tools.AIToolsReadPermission = 2;
    const json read =
        json::array({aitest::ToolCall("call_1", "read_file", {{"filename", "index.html"}})});
    service.Script(
        "ai-prompt",
        {TStep::Answer(200, aitest::ServiceAnswer("Reading.", read)),
         TStep::Answer(200, aitest::ServiceAnswer("It says hi.")),
         TStep::Answer(200, aitest::ServiceAnswer("Reading again.", read)),
         TStep::Answer(200, aitest::ServiceAnswer("<write_to_ide_file_content name=\"rootswap.css\">\n"
                                                  "b { margin: 0 }\n"
                                                  "</write_to_ide_file_content>")),
         TStep::Answer(200, aitest::ServiceAnswer("Done."))});
    TPreviewDriver driver;
    agenttest::TStatusLines status;
    send("What does the page say?");
    ASSERT_TRUE(service.WaitForCount("ai-prompt", 2, 30000));
    ASSERT_TRUE(page_waits::waitUntil([&] { return !ai::IsAIBusy(); }, 20000));
    EXPECT_TRUE(request(1).contains("1 | <p>hi")) << request(1).toStdString();

    // The project's folder is replaced by a link to the folder outside,
    // which holds a page of the same name (and time, so that the editor
    // sees no change to ask about).
    QFile page(outside + "/index.html");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<p>OUTSIDE</p>\r\n");
    page.close();
    ASSERT_TRUE(page.open(QIODevice::ReadWrite));
    ASSERT_TRUE(page.setFileTime(QFileInfo(project + "/index.html").lastModified(),
                                 QFileDevice::FileModificationTime));
    page.close();
    agenttest::swapForRelativeLink(project, "outside");
    send("And now?");
    ASSERT_TRUE(service.WaitForCount("ai-prompt", 5, 30000));
    for (int i = 2; i < 5; ++i)
        EXPECT_FALSE(request(i).contains("OUTSIDE")) << i << ": " << request(i).toStdString();
    EXPECT_TRUE(request(3).contains("Access refused")) << request(3).toStdString();
    EXPECT_TRUE(request(3).contains(agenttest::kMoved.toUtf8())) << request(3).toStdString();
    EXPECT_TRUE(request(4).contains("Access refused")) << request(4).toStdString();
    EXPECT_EQ(testing_support::filesIn(outside), QStringList{"index.html"});
    EXPECT_TRUE(driver.Targets.isEmpty());
    EXPECT_EQ(status.Count(agenttest::kMoved), 1) << status.Lines.join("\n").toStdString();
}

TEST_F(ChatFlows, AToolRoundAfterARestartGetsACardOfItsOwn)
{
    QFile css(project + "/a.css");
    ASSERT_TRUE(css.open(QIODevice::WriteOnly));
    css.write("a { color: red }\n");
    css.close();
    // The service numbers its calls the same way in every conversation.
    const json read =
        json::array({aitest::ToolCall("call_1", "read_file", {{"filename", "a.css"}})});
    service.Script("ai-prompt", {TStep::Answer(200, aitest::ServiceAnswer("Let me look.", read)),
                                 TStep::Answer(200, aitest::ServiceAnswer("It is red.")),
                                 TStep::Answer(200, aitest::ServiceAnswer("Once more.", read)),
                                 TStep::Answer(200, aitest::ServiceAnswer("Still red."))});
    send("What colour is a.css?");
    ASSERT_TRUE(pageHas(".round .slot button.allow"));
    const QString first = eval("document.querySelector('.round').dataset.round").toString();
    eval("document.querySelector('.round .slot button.allow').click()");
    ASSERT_TRUE(service.WaitForCount("ai-prompt", 2, 30000));
    ASSERT_TRUE(page_waits::waitUntil([&] { return !ai::IsAIBusy(); }, 20000));
    ASSERT_FALSE(foundation::Options.Tools.AICurrentConversationFile.isEmpty());

    restart();
    ASSERT_TRUE(pageHas(".round.closed")) << "the conversation came back";
    send("And now?");
    ASSERT_TRUE(pageHas(".round:not(.closed) .slot button.allow"))
        << "the new round has no card with its buttons";
    EXPECT_NE(eval("document.querySelector('.round:not(.closed)').dataset.round").toString(),
              first);
    EXPECT_EQ(eval("document.querySelectorAll('.round').length").toInt(), 2);
    eval("document.querySelector('.round:not(.closed) .slot button.allow').click()");
    ASSERT_TRUE(service.WaitForCount("ai-prompt", 4, 30000));
    EXPECT_TRUE(request(3).contains("a { color: red }")) << request(3).toStdString();
}

// A reply's file tags are carried out only while its round stands: once the
// user cancelled it, nothing is reviewed, written or sent back.
TEST_F(ChatFlows, AReplysFileTagsAreDroppedOnceItsRoundWasCancelled)
{
    service.Script("ai-prompt", {TStep::Answer(200, aitest::ServiceAnswer("Written."))});
    TPreviewDriver driver;
    const QString reply = "<write_to_ide_file_content name=\"late.css\">\n"
                          "b { margin: 0 }\n"
                          "</write_to_ide_file_content>";
    ai::SetRoundCancelled(true);
    panel->AddAIChatResponse(reply);
    page_waits::waitUntil([] { return false; }, 500);
    EXPECT_TRUE(driver.Targets.isEmpty()) << "a cancelled reply's change was shown for review";
    EXPECT_FALSE(QFileInfo::exists(project + "/late.css"));
    EXPECT_EQ(service.Requests("ai-prompt").size(), 0);

    // Cancelled while the user reviews: what was accepted is written, but
    // its result does not start a new request.
    driver.BeforeAccept = [] { ai::SetRoundCancelled(true); };
    ai::SetRoundCancelled(false);
    panel->AddAIChatResponse(reply);
    EXPECT_EQ(driver.Targets.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(project + "/late.css"));
    page_waits::waitUntil([] { return false; }, 500);
    EXPECT_EQ(service.Requests("ai-prompt").size(), 0);

    // While the round stands the same reply is carried out and reported.
    driver.BeforeAccept = nullptr;
    ai::SetRoundCancelled(false);
    QFile::remove(project + "/late.css");
    panel->AddAIChatResponse(reply);
    ASSERT_TRUE(service.WaitForCount("ai-prompt", 1, 30000));
    EXPECT_TRUE(request(0).contains("File \\\"late.css\\\" has been")) << request(0).toStdString();
}

// A new round card below a long reply is scrolled into view, every Allow
// and Deny button and the card's own footer included.
TEST_F(ChatFlows, ANewRoundCardIsScrolledIntoView)
{
    json calls = json::array();
    for (int i = 1; i <= 4; ++i) {
        const QString name = QStringLiteral("f%1.css").arg(i);
        QFile css(project + "/" + name);
        ASSERT_TRUE(css.open(QIODevice::WriteOnly));
        css.write("a { color: red }\n");
        calls.push_back(aitest::ToolCall(("call_" + std::to_string(i)).c_str(), "read_file",
                                         {{"filename", name.toStdString()}}));
    }
    QString longText;
    for (int i = 1; i <= 120; ++i)
        longText += QStringLiteral("Paragraph %1 of a long answer.\n\n").arg(i);
    service.Script("ai-prompt", {TStep::Answer(200, aitest::ServiceAnswer(longText, calls))});
    send("Tell me everything, then read the sheets");
    ASSERT_TRUE(pageHas(".round .slot button.allow"));
    page_waits::waitUntil([] { return false; }, 300);
    ASSERT_TRUE(eval("document.body.scrollHeight > window.innerHeight * 2").toBool())
        << "the reply is long enough to scroll";
    const QString where = eval("(function () {"
                               "  var c = document.querySelector('.round').getBoundingClientRect();"
                               "  return JSON.stringify([c.top, c.bottom, window.innerHeight]);"
                               "})()")
                              .toString();
    EXPECT_TRUE(eval("(function () {"
                     "  var c = document.querySelector('.round').getBoundingClientRect();"
                     "  return c.top >= 0 && c.bottom <= window.innerHeight + 1;"
                     "})()")
                    .toBool())
        << "the card is not wholly in sight (top, bottom, window): " << where.toStdString();
    EXPECT_EQ(eval("document.querySelectorAll('.round .slot button.allow').length").toInt(), 4);
}

} // namespace
