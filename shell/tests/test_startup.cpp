#include "ShellFixture.h"

#include "platform/NamedMutex.h"
#include "shell/startup/handoff.h"
#include "shell/startup/helpmode.h"
#include "shell/startup/startup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QProcess>
#include <QTest>

using namespace shell;

TEST(StartupSwitches, AreScannedFirstToLastSoTheLaterOneWins)
{
    const struct {
        QStringList Arguments;
        bool Watch;
        int Limit;
    } cases[] = {
        {{}, true, 90},
        {{"-checkfreezes"}, true, 60},
        {{"-checkfreezes", "-nocheckfreezes"}, false, 60},
        {{"-nocheckfreezes", "-checkfreezes"}, true, 60},
        {{"-nocheckfreezes"}, false, 90},
        // Compared exactly: another case or a prefix is no switch.
        {{"-CheckFreezes", "-nocheckfreezesx"}, true, 90},
    };
    for (const auto &c : cases) {
        const TStartupSwitches s = ScanSwitches(c.Arguments);
        EXPECT_EQ(s.FreezeWatch, c.Watch) << c.Arguments.join(' ').toStdString();
        EXPECT_EQ(s.FreezeLimitSeconds, c.Limit) << c.Arguments.join(' ').toStdString();
    }
    const TStartupSwitches s = ScanSwitches({"a.css", "-disable-gpu", "-loglibrary", "-ftplog"});
    EXPECT_TRUE(s.GpuDisabled);
    EXPECT_TRUE(s.LogLibrary);
    EXPECT_TRUE(s.FtpLog);
    EXPECT_EQ(BrowserRuntimeSwitches(false),
              (QStringList{"--no-proxy-server", "--disable-gpu-sandbox"}));
    EXPECT_EQ(BrowserRuntimeSwitches(true),
              (QStringList{"--no-proxy-server", "--disable-gpu-sandbox", "--disable-gpu",
                           "--disable-software-rasterizer", "--disable-gpu-compositing"}));
}

TEST(StartupRoles, FollowTheCommandLine)
{
    EXPECT_EQ(RoleFromArguments({"-cmd"}), TProcessRole::HelpMode);
    EXPECT_EQ(RoleFromArguments({"-cmd", "winhelp", "f.chm", "kw"}), TProcessRole::HelpMode);
    // Only as the first argument.
    EXPECT_EQ(RoleFromArguments({"a.css", "-cmd"}), TProcessRole::Other);
    EXPECT_EQ(RoleFromArguments({"--type=renderer", "--lang=en"}), TProcessRole::BrowserSubprocess);
    EXPECT_EQ(RoleFromArguments({"a.css"}), TProcessRole::Other);
    EXPECT_EQ(RoleFromArguments({}), TProcessRole::Other);
}

TEST(HelpRequest, CarriesFileAndKeyword)
{
    QString file, word;
    ASSERT_TRUE(DecodeHelpRequest(EncodeHelpRequest("/h/plugin.chm", "Insert"), file, word));
    EXPECT_EQ(file, "/h/plugin.chm");
    EXPECT_EQ(word, "Insert");
    EXPECT_FALSE(DecodeHelpRequest(EncodeHandoff(QString("no keyword") + QChar(0)), file, word));
}

// Real processes of the program, started headless on private folders.
class Processes : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        program = QCoreApplication::applicationDirPath() + "/corvane";
        // The first-run wizard would wait for an answer.
        foundation::TRegistryAPI reg(false);
        ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(foundation::kOptionsKey) + "General", true));
        reg.WriteBool("ShowWelcome", false);
        reg.Flush();
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    }
    void TearDown() override
    {
        for (QProcess *p : started) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(3000);
            }
            delete p;
        }
        ShellFixture::TearDown();
    }
    // Without Display the process has no display at all: no platform is
    // named and no X or Wayland server is there.
    QProcess *start(const QStringList &Arguments, bool Display = true)
    {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *v :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            env.insert(v, qEnvironmentVariable(v));
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        if (!Display)
            for (const char *v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(v);
        env.insert("QT_LOGGING_RULES", "corvane.startup.info=true");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(program, Arguments);
        started << p;
        return p;
    }
    // Waits until the process has written Text; everything read is kept.
    bool waitFor(QProcess *P, const QString &Text, int TimeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < TimeoutMs) {
            output[P] += QString::fromLocal8Bit(P->readAll());
            if (output[P].contains(Text))
                return true;
            if (P->state() == QProcess::NotRunning)
                return false;
            P->waitForReadyRead(100);
        }
        output[P] += QString::fromLocal8Bit(P->readAll());
        return output[P].contains(Text);
    }
    QString program;
    QList<QProcess *> started;
    QHash<QProcess *, QString> output;
};

TEST_F(Processes, ASecondInstanceHandsItsFileToTheFirstAndEnds)
{
    QProcess *first = start({});
    ASSERT_TRUE(waitFor(first, "Main window ready", 20000)) << output[first].toStdString();
    const QString css = writeFile("site/style.css", "a { color: red }");

    QProcess *second = start({css});
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(second->readAll()).contains("handed over"));
    EXPECT_TRUE(waitFor(first, "Opening handed-over name " + css, 5000))
        << output[first].toStdString();
}

TEST_F(Processes, NamesWithRunsOfBlanksLineBreaksAndQuotesReachTheFirstWhole)
{
    QProcess *first = start({});
    ASSERT_TRUE(waitFor(first, "Main window ready", 20000)) << output[first].toStdString();
    for (const QString &name :
         {QStringLiteral("site/d  e.css"), QStringLiteral("site/it's \"one\"\nname.css")}) {
        const QString css = writeFile(name, "a { color: red }");
        QProcess *second = start({css});
        ASSERT_TRUE(second->waitForFinished(10000));
        EXPECT_EQ(second->exitCode(), 0);
        EXPECT_TRUE(waitFor(first, "Opening handed-over name " + css + "\n", 5000))
            << output[first].toStdString();
    }
}

TEST_F(Processes, ARunningInstanceThatDoesNotAnswerMakesTheSecondAFullInstance)
{
    // An instance whose window takes the connection but never handles it.
    QLocalServer frozen;
    ASSERT_TRUE(frozen.listen(InstanceNames().MainWindowChannel()));
    const QString css = writeFile("kept.css");

    QProcess *second = start({css});
    // The program's own wait for an answer, after a start that may take as long as
    // the other cases allow for it (a sanitizer build on a busy machine).
    ASSERT_TRUE(waitFor(second, "starting as a full instance", kHandoffTimeoutMs + 20000))
        << output[second].toStdString();
    // It keeps the file it was given and opens it itself.
    EXPECT_TRUE(waitFor(second, "Opening command-line name " + css, 10000))
        << output[second].toStdString();
    EXPECT_TRUE(waitFor(second, "Main window ready", 10000)) << output[second].toStdString();
}

TEST_F(Processes, TheHelpModeHostsHelpWhileTheProgramRunsAndEndsWithIt)
{
    // Too few arguments, or the program not running: the process ends at once.
    for (const QStringList &args : {QStringList{"-cmd"}, QStringList{"-cmd", "other", "f", "k"},
                                    QStringList{"-cmd", "winhelp", "/h/help.chm", "kw"}}) {
        QProcess *p = start(args);
        ASSERT_TRUE(p->waitForFinished(20000)) << args.join(' ').toStdString();
        EXPECT_EQ(p->exitCode(), 0);
        EXPECT_FALSE(QString::fromLocal8Bit(p->readAll()).contains("Help:"));
    }

    // The running program owns the instance mutex.
    const TInstanceNames names = InstanceNames();
    platform::NamedMutex program(names.Folder, names.MutexName("Mirovel"));
    ASSERT_TRUE(program.create());
    ASSERT_TRUE(program.acquire());

    QProcess *host = start({"-cmd", "winhelp", "/h/help.chm", "first"});
    ASSERT_TRUE(waitFor(host, "Help: showing first in /h/help.chm", 10000))
        << output[host].toStdString();
    // The host listens before it shows its own help.
    QProcess *client = start({"-cmd", "winhelp", "/h/other.chm", "second"});
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(client->waitForFinished(20000));
    EXPECT_GE(clock.elapsed(), 250); // the client lingers before it ends
    EXPECT_TRUE(waitFor(host, "Help: showing second in /h/other.chm", 20000))
        << output[host].toStdString();
    EXPECT_EQ(host->state(), QProcess::Running);

    // The program ends its message loop: the host follows.
    program.release();
    EXPECT_TRUE(host->waitForFinished(20000));
}

// The help mode is started by other programs, also where no display is: it
// ends quietly there, with or without a running program to serve.
TEST_F(Processes, TheHelpModeWithoutADisplayEndsQuietly)
{
    const QList<QStringList> requests = {{"-cmd"}, {"-cmd", "winhelp", "/h/help.chm", "kw"}};
    for (const QStringList &args : requests) {
        QProcess *p = start(args, false);
        ASSERT_TRUE(p->waitForFinished(20000)) << args.join(' ').toStdString();
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << args.join(' ').toStdString();
        EXPECT_EQ(p->exitCode(), 0) << QString::fromLocal8Bit(p->readAll()).toStdString();
    }
    const TInstanceNames names = InstanceNames();
    platform::NamedMutex program(names.Folder, names.MutexName("Mirovel"));
    ASSERT_TRUE(program.create());
    ASSERT_TRUE(program.acquire());
    QProcess *p = start(requests.last(), false);
    ASSERT_TRUE(p->waitForFinished(20000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    program.release();
}

TEST_F(Processes, ARequestToEndFromOutsideClosesTheWayTheUserWould)
{
    QProcess *p = start({});
    ASSERT_TRUE(waitFor(p, "Main window ready", 20000)) << output[p].toStdString();
    p->terminate();
    ASSERT_TRUE(p->waitForFinished(10000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    // The close saved the options on its way out.
    foundation::TRegistryAPI reg;
    EXPECT_TRUE(reg.OpenKeyReadOnly("\\Software\\Vendrel\\Corvane\\7.0\\General"));
    EXPECT_TRUE(reg.ValueExists("Width"));
}
