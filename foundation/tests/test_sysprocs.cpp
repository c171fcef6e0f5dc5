// Delayed calls, console capture, proxy settings and folder procedures.

#include "foundation/prompts.h"
#include "foundation/sysprocs.h"
#include "testing/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <stdexcept>
#include <unistd.h>

using namespace foundation;

namespace {

// Runs a shell snippet, the way a test gets a child process that writes
// exactly the bytes it needs.
int sh(const QString &Script, QString &Output, bool Whole, const TCaptureOptions &Options = {})
{
    return RunAndCaptureOutput("/bin/sh", {"-c", Script}, Output, false, Whole, Options);
}

TEST(RunAndCaptureOutput, LineModeEndsEveryLineWithCrLf)
{
    struct Case {
        const char *Script;
        QString Expected;
    } Cases[] = {
        {R"(printf 'abc\r\ndef\r\n')", "abc\r\ndef\r\n"},
        {R"(printf 'a\rb')", "a\r\nb"},   // a lone CR does not eat the next character
        {R"(printf 'x\ny\n')", "x\ny\n"}, // output without CR is taken as it is
        {R"(printf 'a\r'; sleep 0.2; printf '\nb')", "a\r\nb"}, // CR and LF in two reads
        // A character split between two reads survives.
        {R"(printf 'p\342'; sleep 0.2; printf '\202\254q')", QString::fromUtf8("p€q")},
        {R"(echo out; echo err >&2)", "out\nerr\n"},
    };
    for (const Case &C : Cases) {
        QString Output = "stale";
        EXPECT_EQ(sh(C.Script, Output, false), crOk) << C.Script;
        EXPECT_EQ(Output, C.Expected) << C.Script;
    }
}

TEST(RunAndCaptureOutput, WholeModeDecodesTheOutputAtOnce)
{
    QString Output;
    EXPECT_EQ(sh(R"(printf 'abc\r\ndef\r\n')", Output, true), crOk);
    EXPECT_EQ(Output, "abc\r\ndef\r\n");
    EXPECT_EQ(sh(R"(printf '\357\273\277h\303\251llo\r')", Output, true), crOk);
    EXPECT_EQ(Output, QString::fromUtf8("héllo\r"));
    EXPECT_EQ(sh(R"(printf '\377\376h\000i\000')", Output, true), crOk);
    EXPECT_EQ(Output, "hi");
}

TEST(RunAndCaptureOutput, ArgumentsReachTheProgramUnchanged)
{
    QString Output;
    const QStringList Args = {"%s|", "a b", "$(echo no)", "it's;", "*"};
    EXPECT_EQ(RunAndCaptureOutput("printf", Args, Output, false, true), crOk);
    EXPECT_EQ(Output, "a b|$(echo no)|it's;|*|");
}

TEST(RunAndCaptureOutput, TimeOutAndCancelStopTheProgram)
{
    QElapsedTimer Clock;
    Clock.start();
    QString Output;
    TCaptureOptions Timed;
    Timed.TimeoutMs = 300;
    EXPECT_EQ(sh("echo started; sleep 20", Output, false, Timed), crTimedOut);
    EXPECT_EQ(Output, "started\n");
    EXPECT_LT(Clock.elapsed(), 10000);

    int Polls = 0;
    TCaptureOptions Cancel;
    Cancel.Cancelled = [&] { return ++Polls >= 3; };
    Clock.restart();
    EXPECT_EQ(sh("sleep 20", Output, true, Cancel), crCancelled);
    EXPECT_LT(Clock.elapsed(), 10000);
}

TEST(RunAndCaptureOutput, WorksOnAWorkerThread)
{
    QString Output;
    int Result = -1;
    QThread *Worker = QThread::create([&] { Result = sh("echo worker", Output, false); });
    Worker->start();
    ASSERT_TRUE(Worker->wait(10000));
    delete Worker;
    EXPECT_EQ(Result, crOk);
    EXPECT_EQ(Output, "worker\n");
}

TEST(RunAndCaptureOutput, ProgramThatCannotStart)
{
    QStringList Shown;
    ScopedPromptHandlers Capture(
        [&](const QString &Text, MessageKind Kind, const QString &Caption) {
            EXPECT_EQ(Kind, MessageKind::Error);
            EXPECT_EQ(Caption, "Error");
            Shown.append(Text);
        });
    QString Output = "stale";
    EXPECT_EQ(RunAndCaptureOutput("/nonexistent/program", {}, Output, false, false), crStartFailed);
    EXPECT_TRUE(Output.isEmpty());
    EXPECT_TRUE(Shown.isEmpty());
    EXPECT_EQ(RunAndCaptureOutput("/nonexistent/program", {}, Output, true, false), crStartFailed);
    EXPECT_EQ(Shown.size(), 1);
}

TEST(RunDelayed, RunsOnTheMainThreadInOrder)
{
    std::vector<int> Order;
    std::vector<QThread *> Threads;
    QThread *Main = QThread::currentThread();
    TDelayQueue Queue;

    RunDelayed([&] { Order.push_back(0); });
    EXPECT_TRUE(Order.empty()); // not before the current message is handled

    QThread *Worker = QThread::create([&] {
        for (int I = 1; I <= 3; ++I)
            RunDelayed([&, I] {
                Order.push_back(I);
                Threads.push_back(QThread::currentThread());
            });
    });
    Worker->start();
    Worker->wait();
    delete Worker;

    testing_support::waitUntil([&] { return Order.size() >= 4; }, 5000);
    EXPECT_EQ(Order, (std::vector<int>{0, 1, 2, 3}));
    for (QThread *T : Threads)
        EXPECT_EQ(T, Main);
}

TEST(RunDelayed, AnExceptionGoesToTheHandlerAndTheQueueGoesOn)
{
    TDelayQueue Queue;
    int Handled = 0;
    bool After = false;
    SetUnhandledExceptionHandler([&](std::exception_ptr) { ++Handled; });
    RunDelayed([] { throw std::runtime_error("boom"); });
    RunDelayed([&] { After = true; });
    testing_support::waitUntil([&] { return After; }, 5000);
    SetUnhandledExceptionHandler({});
    EXPECT_EQ(Handled, 1);
    EXPECT_TRUE(After);
}

TEST(Proxy, ParseProxyForScheme)
{
    struct Case {
        const char *List, *Scheme;
        QString Host;
        int Port;
    } Cases[] = {
        {"http=h1:8080;https=h2:8443", "https", "h2", 8443},
        {"http=h1:8080 https=h2:8443", "HTTP", "h1", 8080},
        {"http=h1:8080;https=h2:8443", "ftp", "", 0},
        {"proxy.local:3128", "https", "proxy.local", 3128},
        {"http=a:1;plain:2", "ftp", "plain", 2},
        {"https=http://h3:81/path/x", "https", "h3", 81},
        {"[::1]:8080", "http", "[::1]", 8080},
        {"[::1]", "http", "[::1]", 80},
        {"host:notaport", "http", "host", 0},
        {"", "http", "", 0},
    };
    for (const Case &C : Cases) {
        QString Host = "stale";
        int Port = -1;
        ParseProxyForScheme(C.List, C.Scheme, Host, Port);
        EXPECT_EQ(Host, C.Host) << C.List << " / " << C.Scheme;
        EXPECT_EQ(Port, C.Port) << C.List << " / " << C.Scheme;
    }
}

TEST(Proxy, SystemListComesFromTheEnvironment)
{
    const QByteArray Saved = qgetenv("https_proxy");
    qputenv("https_proxy", "http://user:secret@proxy.example:3128/");
    QString Host;
    int Port = 0;
    GetIEProxy("https", Host, Port);
    EXPECT_EQ(Host, "proxy.example"); // credentials are not part of the host
    EXPECT_EQ(Port, 3128);
    if (Saved.isNull())
        qunsetenv("https_proxy");
    else
        qputenv("https_proxy", Saved);
}

TEST(Folders, DeleteFolder)
{
    QTemporaryDir Dir;
    const QString Target = Dir.filePath("t");
    testing_support::writeFile(Target + "/sub/f.txt", "x");
    EXPECT_TRUE(DeleteFolder(Target + "/"));
    EXPECT_FALSE(QFileInfo::exists(Target));
    EXPECT_FALSE(DeleteFolder(Target));
    EXPECT_FALSE(DeleteFolder(""));

    // A link to a folder goes; what it points to stays.
    testing_support::writeFile(Dir.filePath("keep/f.txt"), "x");
    ASSERT_EQ(symlink(qPrintable(Dir.filePath("keep")), qPrintable(Dir.filePath("link"))), 0);
    EXPECT_TRUE(DeleteFolder(Dir.filePath("link")));
    EXPECT_TRUE(QFileInfo::exists(Dir.filePath("keep/f.txt")));
}

TEST(Folders, TemporaryFolderIsPrivate)
{
    QTemporaryDir Home;
    const QByteArray Saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", Home.path().toUtf8());
    const QString Temp = GetTempDir();
    if (Saved.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", Saved);
    EXPECT_TRUE(Temp.startsWith(Home.path()));
    EXPECT_TRUE(Temp.endsWith('/'));
    const QFileInfo Info(Temp);
    EXPECT_TRUE(Info.isDir());
    EXPECT_EQ(Info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                    QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_EQ(GetWindowsVersionId(), 10);
    EXPECT_FALSE(GetSpecialFolderPath(26).isEmpty());
    EXPECT_TRUE(GetSpecialFolderPath(12345).isEmpty());
}

} // namespace
