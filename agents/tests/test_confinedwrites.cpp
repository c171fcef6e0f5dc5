// What an agent or the AI chat writes lands inside the project, whatever the
// links do: a folder that becomes a link before, during or after a review
// (or all the time, swapped by another program) never leads a write out, and
// each refusal is told as a refusal to the model or agent and on the status
// line.

#include "AgentFixture.h"
#include "LinkedFolders.h"

#include "agents/bridge/ideagentbridge.h"
#include "agents/bridge/idetools.h"
#include "agents/writes/documentwindows.h"

#include "shell/tests/DocumentsFixture.h"

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "platform/ConfinedFile.h"
#include "shell/mainwindow/mz_status.h"
#include "testing/FullDisk.h"
#include "testing/TestSupport.h"

#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using agents::json;

QString firstText(const json &Result)
{
    return QString::fromStdString(Result["content"][0]["text"].get<std::string>());
}

// The outcome of one write as its caller was told.
enum class Told { Written, Refused, Other };

class ConfinedWrites : public agenttest::AgentTest {
protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        if (HasFatalFailure())
            return;
        outside = QFileInfo(tmp.path()).canonicalFilePath() + "/outside";
        ASSERT_TRUE(QDir().mkpath(outside));
        // A current project, so that status lines name files relative to it.
        savedProject = language::CurrentProjectHook;
        language::CurrentProjectHook = [this](QString &Name, language::TProjectFolder &Folder) {
            Name = QStringLiteral("site");
            Folder.RootFolder = root;
            return true;
        };
        savedStatus = documents::ShellHooks().SetStatusMessage;
        documents::ShellHooks().SetStatusMessage = [this](const QString &Text, bool) {
            statuses << Text;
        };
    }
    void TearDown() override
    {
        language::CurrentProjectHook = savedProject;
        documents::ShellHooks().SetStatusMessage = savedStatus;
        platform::setConfinedWalkOnly(false);
        AgentTest::TearDown();
    }

    QString outside;
    QStringList statuses;
    std::function<bool(QString &, language::TProjectFolder &)> savedProject;
    std::function<void(const QString &, bool)> savedStatus;
};

using Phase = agenttest::Swapper::Phase;

// A write while the folder is held real is written, one while the link is
// held in its place refused.
void expectHeld(Phase P, Told Outcome)
{
    if (P == Phase::Real) {
        EXPECT_EQ(Outcome, Told::Written) << "refused while the folder was real";
    } else if (P == Phase::Link) {
        EXPECT_EQ(Outcome, Told::Refused) << "not refused while the folder was a link";
    }
}

// The acceptance test of the whole road: thousands of writes of the chat and
// of a Codex session through a folder that another thread swaps with a link
// to a folder outside, with the kernel's one-step resolution and with the
// walk of older kernels.
TEST_F(ConfinedWrites, AFolderSwappedWithALinkNeverLetsAWriteOut)
{
    foundation::Options.Tools.AIToolsWritePermission = 2; // the chat writes unasked
    agents::TIDEAgentBridge codex(root);
    for (const bool walk : {false, true}) {
        SCOPED_TRACE(walk ? "walk" : "openat2");
        platform::setConfinedWalkOnly(walk);
        QDir(root + "/d").removeRecursively();
        QFile::remove(root + "/swap");
        ASSERT_TRUE(QDir().mkpath(root + "/d"));
        ASSERT_TRUE(QFile::link(outside, root + "/swap"));
        statuses.clear();
        int told[2][3] = {};
        int refusedStatus = 0;
        {
            agenttest::Swapper swapper(root + "/d", root + "/swap");
            constexpr int kRounds = 1500;
            for (int i = 0; i < kRounds; ++i) {
                const Phase phase = swapper.beginRound(i, kRounds);
                const QString text = QStringLiteral("round %1\n").arg(i);
                const agents::TToolOutput chat =
                    agents::WriteEntireFileTool(QStringLiteral("d/chat.css"), text);
                Told c = Told::Other;
                if (!chat.Error)
                    c = Told::Written;
                else if (chat.Result.contains(QStringLiteral("Access refused")) &&
                         chat.Status == QStringLiteral("File write refused: d/chat.css"))
                    c = Told::Refused;
                ++told[0][int(c)];
                EXPECT_NE(c, Told::Other) << qPrintable(chat.Result) << qPrintable(chat.Status);
                expectHeld(phase, c);

                Told x = Told::Other;
                QString answer;
                try {
                    const std::optional<json> r =
                        codex.Call(QString::number(i), QStringLiteral("openDiff"),
                                   {{"new_file_path", "d/codex.css"},
                                    {"new_file_contents", text.toStdString()},
                                    {"tab_name", "t"}},
                                   QString());
                    answer = r ? firstText(*r) : QString();
                    if (answer == QStringLiteral("FILE_SAVED"))
                        x = Told::Written;
                } catch (const std::runtime_error &e) {
                    answer = QString::fromUtf8(e.what());
                }
                if (answer.startsWith(QStringLiteral("Access refused: ")))
                    x = Told::Refused;
                // Another write of the same session may have changed the
                // file between its read and its check: told as such.
                if (answer.contains(QStringLiteral("during review")))
                    x = Told::Written;
                ++told[1][int(x)];
                EXPECT_NE(x, Told::Other) << qPrintable(answer);
                expectHeld(phase, x);
                if (x == Told::Refused)
                    ++refusedStatus;
            }
            swapper.finish();
            EXPECT_GT(swapper.swaps.load(), 0);
        }
        EXPECT_EQ(testing_support::filesIn(outside), QStringList())
            << "a write went out of the project";
        for (int who = 0; who < 2; ++who) {
            SCOPED_TRACE(who == 0 ? "chat" : "codex");
            EXPECT_GT(told[who][int(Told::Written)], 0);
            EXPECT_GT(told[who][int(Told::Refused)], 0);
            EXPECT_EQ(told[who][int(Told::Other)], 0);
        }
        // Every refusal of the session was on the status line too.
        EXPECT_EQ(statuses.filter(QStringLiteral("file access refused: d/codex.css")).size(),
                  refusedStatus);
    }
}

// Status lines name the file relative to the project, or in full when it
// lies outside: a bare file name told nothing about where a write went.
TEST_F(ConfinedWrites, StatusLinesNameTheFileRelativeToTheProjectOrInFull)
{
    foundation::Options.Tools.AIToolsWritePermission = 2;
    ASSERT_TRUE(QFile::link(outside, root + "/out"));
    const struct {
        const char *Name;
        QString Status;
    } cases[] = {
        {"css/c4.css", "File created successfully: <file_link>css/c4.css</file_link>"},
        {"css/c4.css", "File rewritten successfully: <file_link>css/c4.css</file_link>"},
        {"../outside/t1.css", "File write refused: " + outside + "/t1.css"},
        {"out/t1.css", "File write refused: out/t1.css"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const agents::TToolOutput out =
            agents::WriteEntireFileTool(QString::fromUtf8(c.Name), QStringLiteral("a{}\n"));
        EXPECT_EQ(out.Status, c.Status) << qPrintable(out.Result);
    }
    EXPECT_EQ(testing_support::filesIn(outside), QStringList());
}

// --- A Codex session and the document open in the IDE ---------------------------------------

class CodexOpenDocument : public agenttest::LinkedFolderTest {
protected:
    void SetUp() override
    {
        LinkedFolderTest::SetUp();
        agenttest::putFile(project + "/d5/same.txt", "inside\n");
        agenttest::putFile(outside + "/same.txt", "outside\n");
        review = std::make_shared<agenttest::ScriptedReview>();
        agents::SetFileReview(review);
    }
    static QByteArray bytesOf(const QString &Path)
    {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void turnIntoLink() { LinkedFolderTest::turnIntoLink("d5"); }
    json openDiff(agents::TIDEAgentBridge &Bridge)
    {
        try {
            return Bridge.ReviewAndSave("1", {{"old_file_path", "d5/same.txt"},
                                              {"new_file_path", "d5/same.txt"},
                                              {"new_file_contents", "agent\n"},
                                              {"tab_name", "t"}});
        } catch (const std::runtime_error &e) {
            return agents::ErrorResult(QString::fromUtf8(e.what()));
        }
    }

    std::shared_ptr<agenttest::ScriptedReview> review;
};

// The document opened inside the folder keeps its name after the folder
// became a link: a match by that name let the edit through, and Accept
// wrote the file outside.
TEST_F(CodexOpenDocument, ANameOpenInTheEditorDoesNotLetAWriteOutAfterItsFolderBecameALink)
{
    const QString inside = project + "/d5/same.txt";
    ASSERT_TRUE(Hooks().Documents.OpenFile(inside, false));
    agents::TIDEAgentBridge bridge(project);
    turnIntoLink();
    const json answer = openDiff(bridge);
    EXPECT_TRUE(answer.value("isError", false)) << answer.dump();
    EXPECT_TRUE(firstText(answer).contains("goes through the symbolic link \"d5\""))
        << answer.dump();
    EXPECT_EQ(review->Calls, 0) << "nothing is shown for review";
    EXPECT_EQ(bytesOf(outside + "/same.txt"), "outside\n");
    EXPECT_EQ(shell::GetStatusMessage(), "Codex: file access refused: d5/same.txt");
    // Reading it through the link is refused as well.
    EXPECT_THROW(bridge.ReadDocument({{"filePath", "d5/same.txt"}}), std::runtime_error);
}

// The folder becomes a link while the user reviews: Accept saves nothing,
// and the open document keeps its text (it does not take the change only to
// be refused at the save).
TEST_F(CodexOpenDocument, AFolderThatBecameALinkDuringTheReviewIsCheckedAgainAfterIt)
{
    const QString inside = project + "/d5/same.txt";
    ASSERT_TRUE(Hooks().Documents.OpenFile(inside, false));
    documents::TChildForm *f = documents::FindDocumentByFileName(inside);
    ASSERT_TRUE(f);
    agents::TIDEAgentBridge bridge(project);
    struct SwapDuringReview : agenttest::ScriptedReview {
        std::function<void()> During;
        agents::TReviewResult Review(const agents::TReviewRequest &Request) override
        {
            During();
            return ScriptedReview::Review(Request);
        }
    };
    auto swapping = std::make_shared<SwapDuringReview>();
    swapping->During = [this] { turnIntoLink(); };
    agents::SetFileReview(swapping);
    const json answer = openDiff(bridge);
    EXPECT_EQ(swapping->Calls, 1);
    EXPECT_TRUE(answer.value("isError", false)) << answer.dump();
    EXPECT_TRUE(firstText(answer).startsWith("Access refused: ")) << answer.dump();
    EXPECT_EQ(bytesOf(outside + "/same.txt"), "outside\n");
    EXPECT_EQ(bytesOf(project + "/d5-real/same.txt"), "inside\n");
    EXPECT_FALSE(f->IsModified()) << "the document took a change that was never saved";
    EXPECT_EQ(agents::DocumentFileText(*f), "inside\n");
}

// saveDocument of Claude Code's server names an open document: once its
// folder is a link to a folder outside, the save is refused, not written
// through the link. The file outside was changed at another time than the one
// opened: the save's check for changes on disk looked through the link, saw
// another file, and the refusal was told as a failed save.
TEST_F(CodexOpenDocument, SaveDocumentDoesNotWriteThroughAFolderThatBecameALink)
{
    const QString inside = project + "/d5/same.txt";
    ASSERT_TRUE(Hooks().Documents.OpenFile(inside, false));
    documents::TChildForm *f = documents::FindDocumentByFileName(inside);
    ASSERT_TRUE(f);
    documents::ReloadDocumentText(f, "edited\n", true, true, true);
    {
        QFile out(outside + "/same.txt");
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        ASSERT_TRUE(out.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                    QFileDevice::FileModificationTime));
    }
    agents::TIdeTools tools;
    turnIntoLink();
    const json answer = tools.ToolSaveDocument({{"filePath", inside.toStdString()}});
    EXPECT_TRUE(answer.value("isError", false)) << answer.dump();
    EXPECT_TRUE(firstText(answer).startsWith("Access refused: ")) << answer.dump();
    EXPECT_EQ(bytesOf(outside + "/same.txt"), "outside\n");
    EXPECT_EQ(bytesOf(project + "/d5-real/same.txt"), "inside\n");
}

// The same name, the folder still real: the edit is saved as before.
TEST_F(CodexOpenDocument, AnOpenDocumentInsideIsStillSaved)
{
    const QString inside = project + "/d5/same.txt";
    ASSERT_TRUE(Hooks().Documents.OpenFile(inside, false));
    agents::TIDEAgentBridge bridge(project);
    const json answer = openDiff(bridge);
    EXPECT_EQ(firstText(answer), "FILE_SAVED") << answer.dump();
    EXPECT_EQ(bytesOf(inside), "agent\n");
    EXPECT_EQ(bytesOf(outside + "/same.txt"), "outside\n");
}

} // namespace

namespace {

// --- What an agent is told when its write does not happen -----------------------------------

class AgentDocumentWrites : public agenttest::LinkedFolderTest {};

// A file the editor cannot open (one too large to edit) is told as a file
// that could not be opened, not as a refusal, and without a message box in
// the agent's way.
TEST_F(AgentDocumentWrites, AFileThatCannotBeOpenedIsToldSoAndNotAsRefused)
{
    const QString big = project + "/big.css";
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(1100) * 1000 * 1000)); // sparse: nothing is written
    }
    const agents::TToolPath path = agents::ResolveToolPath("big.css");
    ASSERT_TRUE(path.Refusal.isEmpty()) << qPrintable(path.Refusal);
    const agents::TToolOutput out =
        agents::ApplyTextToDocument("a{}\n", {}, -1, -1, false, path);
    EXPECT_TRUE(out.Result.contains("could not be updated and opened in the editor"))
        << qPrintable(out.Result);
    EXPECT_FALSE(out.Result.contains("Access refused")) << qPrintable(out.Result);
    EXPECT_EQ(out.Status, "File could not be opened: " + big);
    EXPECT_FALSE(out.Saved);
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
    EXPECT_FALSE(documents::FindDocumentByFileName(big));
}

// A file the user may write in a folder the user may not: an ordinary save
// writes it (in place), and so does an agent's saveDocument of the open
// document, which said "Cannot create a temporary file beside" (in a
// message box, and "Save failed" to the agent).
TEST_F(AgentDocumentWrites, AnAgentSavesAWritableFileInAFolderThatMayNotBeWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play another user";
#if defined(__SANITIZE_THREAD__)
    // The save starts a thread in the forked child, where the thread sanitizer still
    // counts the parent's threads and ends the child when an id comes back.
    GTEST_SKIP() << "the thread sanitizer cannot follow threads started in a forked child";
#endif
    constexpr unsigned user = 65534, group = 65534;
    const QString locked = project + "/locked";
    const QString sheet = locked + "/a.css";
    agenttest::putFile(sheet, "a{}\n");
    for (const QString &folder : {base, project, locked})
        ::chmod(QFile::encodeName(folder).constData(), 0755); // root's; the user may only look
    ::chown(QFile::encodeName(sheet).constData(), user, group);
    ::chmod(QFile::encodeName(sheet).constData(), 0640);
    ASSERT_TRUE(Hooks().Documents.OpenFile(sheet, false));
    documents::TChildForm *f = documents::FindDocumentByFileName(sheet);
    ASSERT_TRUE(f);
    documents::ReloadDocumentText(f, "b { margin: 0 }\r\n", true, true, true);
    QTemporaryDir home;
    ::chown(QFile::encodeName(home.path()).constData(), user, group);
    const QByteArray cache = QFile::encodeName(home.path());
    const auto saved = testing_support::runAs(user, group, [&] {
        qputenv("XDG_CACHE_HOME", cache);
        agents::TIdeTools tools;
        const json answer = tools.ToolSaveDocument({{"filePath", sheet.toStdString()}});
        return !answer.value("isError", false) && firstText(answer) == "Saved: " + sheet;
    });
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(*saved);
    QFile written(sheet);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("b { margin: 0 }"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(sheet).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, user);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(testing_support::filesIn(locked), QStringList{"a.css"});
}

} // namespace
