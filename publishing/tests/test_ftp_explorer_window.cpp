// The FTP Explorer (the modeless "Browse FTP" manager) ends like any window:
// the window manager's close and Esc close it, Esc first stops what runs,
// and it never keeps the program alive: closing the main window or SIGTERM
// ends a program that shows it.

#include "FtpPageFixture.h"

#include "platform/TerminationSignals.h"
#include "publishing/browser/fmmain.h"
#include "publishing/explorer/filexftp.h"
#include "publishing/sites/ftp_lib.h"
#include "publishing/startup/publishingseam.h"
#include "shell/startup/startup.h"
#include "shell/tests/MainWindowFixture.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>

using namespace publishing;
using namespace publishing_tests;

namespace {

const char *const kChildVar = "CORVANE_FTP_EXPLORER_CHILD";

class FtpExplorerWindow : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ResetFtpSettings();
    }
    void TearDown() override
    {
        delete TfrmMain::Instance();
        server.Stop();
        ResetFtpSettings();
        ShellFixture::TearDown();
    }
    QTemporaryDir served;
    TFtpTestServer server;
};

TEST_F(FtpExplorerWindow, TheWindowManagersCloseAndEscCloseIt)
{
    // The title bar's close and Alt+F4 reach the window as a close event.
    TfrmMain *w = TfrmMain::ShowFtpManager();
    ASSERT_TRUE(w && w->isVisible());
    EXPECT_FALSE(w->testAttribute(Qt::WA_QuitOnClose)) << "it must not hold the program open";
    QPointer<TfrmMain> watch(w);
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(WaitUntil([&] { return watch.isNull(); }));
    EXPECT_EQ(TfrmMain::Instance(), nullptr);

    // Esc with nothing running closes it too.
    w = TfrmMain::ShowFtpProjectManager();
    watch = w;
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return watch.isNull(); }));
}

TEST_F(FtpExplorerWindow, EscStopsATransferFirstAndTheCloseStopsItOnTheWay)
{
    testing_support::writeFile(served.path() + "/big.bin", QByteArray(4 << 20, 'x'));
    TFtpTestServer::TOptions slow;
    slow.Throttle = 256 * 1024;
    QString error;
    ASSERT_TRUE(server.Start(served.path(), slow, &error)) << error.toStdString();
    FtpSettings.FtpSites = {LoopSite(server, "/")};
    QTemporaryDir into;
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "close" : "Esc");
        TfrmMain *w = TfrmMain::ShowFtpManager();
        QPointer<TfrmMain> watch(w);
        ASSERT_TRUE(ConnectPage(w->Remote, 0, "big.bin"));
        SelectRemote(w->Remote, "big.bin");
        w->Remote->MyFtp->GetFiles({into.filePath(QStringLiteral("big%1.bin").arg(byClose))},
                                   {"big.bin"});
        ASSERT_TRUE(WaitUntil([&] { return w->Remote->Busy(); }));
        if (byClose) {
            w->close();
            ASSERT_TRUE(WaitUntil([&] { return watch.isNull(); }));
            continue;
        }
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible()) << "the first Esc only stops";
        ASSERT_TRUE(WaitUntil([&] { return !w->Remote->Busy(); }));
        QTest::keyClick(w, Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([&] { return watch.isNull(); }));
    }
}

// The program's own ending with the window shown: run as a child, which
// prints READY and waits in its message loop.
class FtpExplorerChild : public WithMainWindow {
protected:
    void SetUp() override
    {
        scenario = qEnvironmentVariable(kChildVar);
        if (scenario.isEmpty())
            GTEST_SKIP() << "runs only as the child of the FTP Explorer ending tests";
        WithMainWindow::SetUp();
    }
    void TearDown() override
    {
        if (!scenario.isEmpty())
            WithMainWindow::TearDown();
    }
    QString scenario;
};

TEST_F(FtpExplorerChild, ShowsTheExplorerUntilTheProgramEnds)
{
    InstallPublishing();
    ASSERT_TRUE(TfrmMain::ShowFtpManager());
    shell::EndOnTerminationSignals(*w);
    if (scenario == QLatin1String("close-main"))
        QTimer::singleShot(200, w.get(), [this] { w->close(); });
    std::fputs("READY\n", stdout);
    std::fflush(stdout);
    QCoreApplication::exec();
    platform::stopWatchingTerminationSignals();
    std::fputs(TfrmMain::Instance() ? "LEFT\n" : "ENDED\n", stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

class FtpExplorerEnding : public ShellFixture {
protected:
    // Runs the child in Scenario; true when it ended by itself in time.
    bool runChild(const char *Scenario, bool Terminate, QByteArray &Out)
    {
        QProcess child;
        Out = testing_support::startChildTest(child, "FtpExplorerChild.*", kChildVar,
                                              QString::fromLatin1(Scenario));
        if (!Out.contains("READY\n"))
            return false;
        if (Terminate)
            ::kill(pid_t(child.processId()), SIGTERM);
        const bool ended = child.waitForFinished(10000);
        if (!ended)
            child.kill();
        Out += child.readAllStandardOutput();
        return ended;
    }
};

TEST_F(FtpExplorerEnding, SigtermEndsAProgramShowingIt)
{
    QByteArray out;
    ASSERT_TRUE(runChild("terminate", true, out))
        << "alive 10 s after SIGTERM: " << out.constData();
    EXPECT_TRUE(out.contains("ENDED\n")) << out.constData();
}

TEST_F(FtpExplorerEnding, ClosingTheMainWindowEndsTheProgram)
{
    QByteArray out;
    ASSERT_TRUE(runChild("close-main", false, out))
        << "the FTP Explorer kept the program alive: " << out.constData();
    EXPECT_TRUE(out.contains("ENDED\n")) << out.constData();
}

} // namespace
