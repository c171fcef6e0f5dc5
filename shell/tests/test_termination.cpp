// Ending from outside (a logout, kill): a real child process with unsaved
// documents gets SIGTERM, must end by itself without asking, and the next
// start offers its unsaved text back.

#include "DocumentsFixture.h"
#include "ProgramSteps.h"

#include "editor/EasyEditor.h"
#include "foundation/stringsu.h"
#include "platform/CrashReporter.h"
#include "platform/TerminationSignals.h"
#include "shell/crash/crashreporting.h"
#include "shell/startup/startup.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

const char *const kChildDirVar = "CORVANE_TERMINATION_CHILD_DIR";

// The child's documents: one file with unsaved typing, one untitled page.
class TerminationChild : public WithDocumentsAsChild {
protected:
    // The crash reporter runs too, as in the program: a request to end is no crash.
    TerminationChild() : WithDocumentsAsChild(kChildDirVar) {}
};

TEST_F(TerminationChild, EditsUntilTerminated)
{
    const QString file = base + "/site/a.css";
    QDir().mkpath(base + "/site");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a {}\n");
    f.close();
    ASSERT_TRUE(Hooks().Documents.OpenFile(file, false));
    auto *form = dynamic_cast<documents::TChildForm *>(ChildFormManager().ActiveChild());
    ASSERT_TRUE(form);
    form->Editor->SetCurrentPosition(QPoint(0, 1));
    form->Editor->SetSelText("b { color: red; }");
    ASSERT_TRUE(form->IsModified());
    // Questions would hang: any that is asked is a failure the parent sees.
    confirm = documents::SetSaveConfirmHandler([](const QString &) {
        std::fputs("ASKED\n", stdout);
        std::fflush(stdout);
        return documents::kSaveConfirmCancel;
    });
    window->show();
    EndOnTerminationSignals(*window);
    std::fputs("READY\n", stdout);
    std::fflush(stdout);
    QCoreApplication::exec();
    // As the program's main does after its message loop.
    platform::stopWatchingTerminationSignals();
    window->FormDestroy();
    std::fputs(questions.isEmpty() ? "ENDED\n" : "ASKED\n", stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

// The next start of the program above: the recovery question is open (the
// real message box) when the desktop ends the session.
class StartupQuestionChild : public ShellFixture {
protected:
    void SetUp() override
    {
        base = qEnvironmentVariable(kChildDirVar);
        if (base.isEmpty())
            GTEST_SKIP() << "runs only as the child of the termination test";
        ShellFixture::SetUp();
        testing_support::usePrivateUserFolders(*env, base);
        foundation::InitAppFolders();
    }
    void TearDown() override
    {
        if (!base.isEmpty())
            ShellFixture::TearDown();
    }
    QString base;
};

TEST_F(StartupQuestionChild, ShowsTheRecoveryQuestionUntilTerminated)
{
    // The program's own message boxes, not the scripted answers: these go
    // first, as putting them back would also undo the seams' handlers.
    prompts.reset();
    program_steps::InstallSeams();
    const foundation::QuestionHandler real = foundation::SetQuestionHandler({});
    ASSERT_TRUE(real);
    foundation::SetQuestionHandler(
        [real](const QString &Text, foundation::MessageKind Kind, foundation::PromptButtons Buttons,
               foundation::PromptAnswer Default, const QString &Caption) {
            // The box is up once the call below runs its loop, which is
            // also where the signal is read.
            std::fputs("READY\n", stdout);
            std::fflush(stdout);
            return real(Text, Kind, Buttons, Default, Caption);
        });
    MirovelSteps().RunWelcomeWizard = nullptr;
    foundation::Options.General.ShowWelcome = false;
    UseCrashReportFolderOfAppFolders();
    auto window = std::make_unique<TMirovel>();
    ShowAndRunMainWindow(*window);
    platform::stopWatchingTerminationSignals();
    window->FormDestroy();
    std::fputs("ENDED\n", stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

class Termination : public WithDocuments {
protected:
    // Runs one child test until it has said Ready, then sends it SIGTERM;
    // what it printed, or empty when it outlived the signal.
    QByteArray terminate(const char *Test, const char *Ready)
    {
        QProcess child;
        QByteArray out = testing_support::startChildTest(child, Test, kChildDirVar, dir.path());
        if (!out.contains(Ready) && !QTest::qWaitFor(
                                        [&] {
                                            out += child.readAllStandardOutput();
                                            return out.contains(Ready) ||
                                                   child.state() == QProcess::NotRunning;
                                        },
                                        30000)) {
            child.kill();
            child.waitForFinished();
            ADD_FAILURE() << Test << " never said " << Ready << ": " << out.constData();
            return {};
        }
        if (child.state() == QProcess::NotRunning) {
            ADD_FAILURE() << Test << " ended before " << Ready << ": " << out.constData();
            return {};
        }
        EXPECT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
        const bool ended = child.waitForFinished(15000);
        if (!ended) {
            child.kill();
            child.waitForFinished();
            ADD_FAILURE() << Test << " stayed alive after SIGTERM";
            return {};
        }
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        return out + child.readAllStandardOutput();
    }
};

// A logout during the next start's recovery question ends that start too,
// and the unsaved text is offered again at the start after it.
TEST_F(Termination, EndingDuringTheStartupQuestionKeepsTheRecoveryData)
{
    QByteArray out = terminate("TerminationChild.EditsUntilTerminated", "READY\n");
    ASSERT_TRUE(out.contains("ENDED\n")) << out.constData();
    out = terminate("StartupQuestionChild.ShowsTheRecoveryQuestionUntilTerminated", "READY\n");
    EXPECT_TRUE(out.contains("ENDED\n")) << out.constData();

    foundation::InitAppFolders();
    ASSERT_TRUE(foundation::RestoreRecoveryState());
    EXPECT_EQ(questions, QStringList{foundation::strLoadRecovery});
    auto *form = dynamic_cast<documents::TChildForm *>(ChildFormManager().ActiveChild());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Editor->Lines()->GetStr(1), "b { color: red; }");
}

// A logout while the next start asks whether to see a crash report: the question was
// never answered, so the report is offered again at the start after it.
TEST_F(Termination, EndingDuringTheCrashReportQuestionOffersTheReportAgain)
{
    foundation::InitAppFolders();
    UseCrashReportFolderOfAppFolders();
    const QString report = testing_support::writeFile(platform::crashReportFolder() +
                                                          "/new-crash-20260101-120000-4242.txt",
                                                      "Corvane crash report\nSignal: SIGSEGV\n");
    ASSERT_EQ(platform::pendingCrashReports(), QStringList{report});

    const QByteArray out =
        terminate("StartupQuestionChild.ShowsTheRecoveryQuestionUntilTerminated", "READY\n");
    EXPECT_TRUE(out.contains("ENDED\n")) << out.constData();

    EXPECT_EQ(platform::pendingCrashReports(), QStringList{report});
    questions.clear();
    EXPECT_EQ(OfferCrashReports(), 1);
    EXPECT_EQ(questions.size(), 1);
}

TEST_F(Termination, UnsavedWorkIsKeptAndTheProgramEndsWithoutAsking)
{
    QProcess child;
    QByteArray out = testing_support::startChildTest(child, "TerminationChild.EditsUntilTerminated",
                                                     kChildDirVar, dir.path());
    ASSERT_TRUE(out.contains("READY\n")) << out.constData();

    ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
    const bool ended = child.waitForFinished(15000);
    if (!ended)
        child.kill();
    ASSERT_TRUE(ended) << "the program stayed alive after SIGTERM";
    out += child.readAllStandardOutput();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    UseCrashReportFolderOfAppFolders();
    EXPECT_TRUE(platform::pendingCrashReports().isEmpty()) << "an orderly end wrote a crash report";
    EXPECT_TRUE(out.contains("ENDED\n")) << out.constData();
    EXPECT_FALSE(out.contains("ASKED")) << out.constData();
    const QString file = dir.path() + "/site/a.css";
    // The user's file is untouched: nothing was saved without asking.
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), "a {}\n");

    // The next start offers the unsaved text back.
    questions.clear();
    foundation::InitAppFolders();
    ASSERT_TRUE(foundation::RestoreRecoveryState());
    EXPECT_EQ(questions, QStringList{foundation::strLoadRecovery});
    auto *form = dynamic_cast<documents::TChildForm *>(ChildFormManager().ActiveChild());
    ASSERT_TRUE(form);
    EXPECT_EQ(QFileInfo(form->FName).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
    EXPECT_EQ(form->Editor->Lines()->GetStr(1), "b { color: red; }");
    EXPECT_TRUE(form->IsModified());
}

} // namespace
