// The pty session against real programs: what they print comes back, what
// is typed reaches them, they see the size the panel sets, and nothing they
// started outlives the session.

#include "AgentFixture.h"

#include "agents/pty/mz_conpty.h"
#include "testing/TestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <csignal>

namespace {

using agenttest::waitFor;

// Running, or a zombie nobody reaped yet (which no longer runs).
bool processRuns(pid_t Pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = f.readAll();
    const int close = stat.lastIndexOf(')');
    return close > 0 && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

struct Recorder {
    QByteArray Output;
    QList<quint32> Exits;
    // Output seen when the exit came.
    QByteArray OutputAtExit;
    void attach(agents::TConPtySession &S)
    {
        S.OnData = [this](const QByteArray &C) { Output += C; };
        S.OnExit = [this](quint32 Code) {
            Exits << Code;
            OutputAtExit = Output;
        };
    }
};

QStringList sh(const QString &Script)
{
    return {QStringLiteral("/bin/sh"), QStringLiteral("-c"), Script};
}

TEST(PtySession, TypedTextReachesTheProgramAndItsOutputComesBack)
{
    agents::TConPtySession s;
    Recorder r;
    r.attach(s);
    ASSERT_TRUE(s.Start({QStringLiteral("cat")}, QDir::tempPath(), 80, 24));
    s.WriteInput(QStringLiteral("hello \u00e9t\u00e9\n"));
    // The terminal echoes the line and cat prints it again.
    EXPECT_TRUE(waitFor([&] { return r.Output.count("hello \xc3\xa9t\xc3\xa9") >= 2; }))
        << r.Output.toStdString();
    s.WriteBytes("\x04"); // end of input: cat ends
    EXPECT_TRUE(waitFor([&] { return !r.Exits.isEmpty(); }));
    EXPECT_EQ(r.Exits.value(0), 0u);
    EXPECT_FALSE(s.Running());
}

TEST(PtySession, TheProgramSeesTheSizeAndItsChanges)
{
    agents::TConPtySession s;
    Recorder r;
    r.attach(s);
    ASSERT_TRUE(
        s.Start(sh(QStringLiteral("stty size; read x; stty size; read y")), QString(), 100, 30));
    EXPECT_TRUE(waitFor([&] { return r.Output.contains("30 100"); })) << r.Output.toStdString();
    s.Resize(77, 19);
    const int calls = s.ResizeCalls();
    s.Resize(77, 19); // the same size again asks nothing of the system
    EXPECT_EQ(s.ResizeCalls(), calls);
    s.WriteInput(QStringLiteral("\n"));
    EXPECT_TRUE(waitFor([&] { return r.Output.contains("19 77"); })) << r.Output.toStdString();
}

TEST(PtySession, AProgramThatEndsDeliversAllItsOutputThenItsExitCode)
{
    agents::TConPtySession s;
    Recorder r;
    r.attach(s);
    // More than one read's worth, written just before the end.
    ASSERT_TRUE(s.Start(sh(QStringLiteral("head -c 50000 /dev/zero | tr '\\0' x; printf END; "
                                          "exit 3")),
                        QString(), 80, 24));
    ASSERT_TRUE(waitFor([&] { return !r.Exits.isEmpty(); }));
    EXPECT_EQ(r.Exits, QList<quint32>{3u});
    EXPECT_TRUE(r.OutputAtExit.endsWith("END")) << r.OutputAtExit.right(40).toStdString();
    EXPECT_EQ(r.OutputAtExit.count('x'), 50000);
}

TEST(PtySession, VariablesGoToTheChildAloneAndItRunsInItsFolder)
{
    QTemporaryDir dir;
    agents::TConPtySession s;
    Recorder r;
    r.attach(s);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_PTY_PROBE"), QStringLiteral("a b'c"));
    env.remove(QStringLiteral("TERM")); // a terminal type is given when the caller has none
    ASSERT_TRUE(s.Start(sh(QStringLiteral("printf '%s|%s|%s' \"$CORVANE_PTY_PROBE\" \"$PWD\" "
                                          "\"$TERM\"")),
                        dir.path(), 80, 24, env));
    ASSERT_TRUE(waitFor([&] { return !r.Exits.isEmpty(); }));
    EXPECT_EQ(QString::fromUtf8(r.Output),
              QStringLiteral("a b'c|") + dir.path() + QStringLiteral("|xterm-256color"));
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("CORVANE_PTY_PROBE"));
}

TEST(PtySession, StartRefusesWhatItCannotRun)
{
    agents::TConPtySession s;
    EXPECT_FALSE(s.Start({QStringLiteral("corvane-no-such-program")}, QString(), 80, 24));
    EXPECT_FALSE(s.Start({QStringLiteral("/etc/hostname")}, QString(), 80, 24)); // not executable
    EXPECT_FALSE(s.Start({QStringLiteral("sh")}, QStringLiteral("/no/such/folder"), 80, 24));
    EXPECT_FALSE(s.Start({}, QString(), 80, 24));
    EXPECT_FALSE(s.Running());

    ASSERT_TRUE(s.Start({QStringLiteral("sleep"), QStringLiteral("30")}, QString(), 80, 24));
    const pid_t first = s.Pid();
    EXPECT_FALSE(s.Start({QStringLiteral("sleep"), QStringLiteral("31")}, QString(), 80, 24));
    EXPECT_TRUE(s.Running());
    EXPECT_EQ(s.Pid(), first);
}

TEST(PtySession, ATerminatedProgramReportsNoExit)
{
    agents::TConPtySession s;
    Recorder r;
    r.attach(s);
    ASSERT_TRUE(s.Start({QStringLiteral("sleep"), QStringLiteral("30")}, QString(), 80, 24));
    const pid_t pid = s.Pid();
    s.Terminate();
    EXPECT_FALSE(s.Running());
    EXPECT_FALSE(processRuns(pid));
    testing_support::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(r.Exits.isEmpty());
}

// Children of the program, in its own process group or in a job of their
// own, end with the session, also when they ignore the hang-up.
TEST(PtySession, EndingTheSessionEndsEverythingItStarted)
{
    struct Case {
        const char *Name;
        QString Script;
    };
    const Case cases[] = {
        {"background child", QStringLiteral("sleep 300 & echo PID=$!; wait")},
        {"job in its own group", QStringLiteral("set -m; sleep 300 & echo PID=$!; wait")},
        {"child ignoring SIGHUP",
         QStringLiteral("trap '' HUP; sh -c 'trap \"\" HUP; exec sleep 300' & echo PID=$!; wait")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Recorder r;
        pid_t grandchild = 0;
        {
            agents::TConPtySession s;
            r.attach(s);
            ASSERT_TRUE(s.Start(sh(c.Script), QString(), 80, 24));
            static const QRegularExpression re(QStringLiteral("PID=(\\d+)"));
            ASSERT_TRUE(waitFor([&] { return re.match(QString::fromUtf8(r.Output)).hasMatch(); }));
            grandchild = re.match(QString::fromUtf8(r.Output)).captured(1).toInt();
            ASSERT_TRUE(processRuns(grandchild));
        } // the panel frees its session
        EXPECT_TRUE(waitFor([&] { return !processRuns(grandchild); }, 5000));
        ::kill(grandchild, SIGKILL); // never leave one behind, whatever the result
    }
}

TEST(PtySession, AProgramThatEndsTakesWhatItLeftRunningWithIt)
{
    agents::TConPtySession s;
    Recorder r;
    r.attach(s);
    ASSERT_TRUE(s.Start(sh(QStringLiteral("sleep 300 & echo PID=$!; exit 0")), QString(), 80, 24));
    ASSERT_TRUE(waitFor([&] { return !r.Exits.isEmpty(); }));
    static const QRegularExpression re(QStringLiteral("PID=(\\d+)"));
    const pid_t grandchild = re.match(QString::fromUtf8(r.Output)).captured(1).toInt();
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(waitFor([&] { return !processRuns(grandchild); }, 5000));
    ::kill(grandchild, SIGKILL);
}

} // namespace
