// The crash reporter: a process that dies of a fatal signal or of an exception
// nothing caught leaves one report naming the function that failed, with the last
// log lines; a frozen main thread gets a report of its stack; caught exceptions go
// through the filters first.

#include "platform/CrashReporter.h"
#include "platform/FreezeWatch.h"
#include "testing/FullDisk.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

using namespace platform;

const char *const kFolderVariable = "CORVANE_CRASH_TEST_FOLDER";

// A death test runs the test again in a new process up to the statement that
// dies: both find the folder through the environment the parent set.
class CrashReporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        folder = qEnvironmentVariable(kFolderVariable);
        if (folder.isEmpty()) {
            tmp = std::make_unique<QTemporaryDir>();
            folder = tmp->path() + "/reports";
            qputenv(kFolderVariable, folder.toLocal8Bit());
        }
    }
    void TearDown() override
    {
        uninstallCrashReporter();
        if (tmp)
            qunsetenv(kFolderVariable);
    }
    QStringList reports() const
    {
        return QDir(folder).entryList({"*.txt"}, QDir::Files, QDir::Name);
    }
    QString onlyReport() const
    {
        const QStringList all = reports();
        EXPECT_EQ(all.size(), 1) << all.join(", ").toStdString();
        return all.isEmpty() ? QString() : readCrashReport(folder + "/" + all.first());
    }
    std::unique_ptr<QTemporaryDir> tmp;
    QString folder;
};

__attribute__((noinline)) void writeThroughNull(volatile int *where)
{
    *where = 1;
}

__attribute__((noinline)) void throwWhatNobodyCatches()
{
    throw std::runtime_error("the parser lost its place");
}

__attribute__((noinline)) void holdTheMainThread(int ms)
{
    // Sleeps again when the stack request interrupts the sleep.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QThread::msleep(50);
}

} // namespace

TEST_F(CrashReporterTest, FatalSignalWritesOneReportNamingTheFailingFunction)
{
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer takes the fault itself and ends the process before
    // the reporter's handler runs.
    GTEST_SKIP() << "the fault is the sanitizer's under AddressSanitizer";
#endif
    EXPECT_EXIT(
        {
            installCrashReporter(folder, "test build 1.2.3");
            qWarning("the last thing logged before the crash");
            writeThroughNull(nullptr);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const QString text = onlyReport();
    EXPECT_TRUE(reports().value(0).startsWith("new-crash-")) << "offered at the next start";
    for (const char *part : {"Corvane crash report", "Build: test build 1.2.3", "Signal: SIGSEGV",
                             "Thread: main", "#0 ", "writeThroughNull at ",
                             "test_CrashReporter.cpp:", "the last thing logged before the crash",
                             "nothing was sent anywhere"})
        EXPECT_TRUE(text.contains(part)) << part << "\n" << text.toStdString();
    // The failing function is the first frame: the handler's own frames are left out.
    EXPECT_LT(text.indexOf("writeThroughNull"), text.indexOf("#1 ")) << text.toStdString();
}

TEST_F(CrashReporterTest, ExceptionNothingCaughtIsReportedOnceWithItsMessage)
{
    // On a worker thread nothing catches it: the stack is still where it was thrown.
    EXPECT_EXIT(
        {
            installCrashReporter(folder, "b");
            std::thread([] { throwWhatNobodyCatches(); }).join();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    // The abort that follows must not write a second report.
    const QString text = onlyReport();
    EXPECT_TRUE(text.contains("Exception nothing caught: std::runtime_error: the parser lost "
                              "its place"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("throwWhatNobodyCatches at ")) << text.toStdString();
    EXPECT_FALSE(text.contains("Thread: main")) << text.toStdString();
}

TEST_F(CrashReporterTest, TerminationSignalsAreNotCrashes)
{
    // SIGTERM belongs to the program's own handler (an orderly end): no report.
    EXPECT_EXIT(
        {
            installCrashReporter(folder, "b");
            std::raise(SIGTERM);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_TRUE(reports().isEmpty()) << reports().join(", ").toStdString();
}

TEST_F(CrashReporterTest, CaughtExceptionsGoThroughTheFiltersFirst)
{
    installCrashReporter(folder, "b");
    auto raise = [](auto error) {
        try {
            throw error;
        } catch (...) {
            return std::current_exception();
        }
    };
    // A filter that handles one kind of error; the program goes on without a report.
    const int id = addCrashReportFilter([](CrashReport &r) {
        if (r.Message.startsWith("quiet")) {
            r.Handled = true;
            r.CloseApplication = r.Message.endsWith("close");
        }
    });
    CrashReport r =
        recordCaughtException(raise(std::logic_error("quiet please")), "The command ActSave");
    EXPECT_TRUE(r.Handled);
    EXPECT_FALSE(r.CloseApplication);
    EXPECT_TRUE(r.File.isEmpty());
    EXPECT_TRUE(recordCaughtException(raise(std::logic_error("quiet close")), {}).CloseApplication);
    EXPECT_TRUE(reports().isEmpty());

    // Not handled: a report naming the class, the message and what was being done.
    r = recordCaughtException(raise(std::out_of_range("index 7")), "The command ActSave");
    EXPECT_FALSE(r.Handled);
    EXPECT_EQ(r.ExceptionClass, "std::out_of_range");
    ASSERT_TRUE(QFileInfo(r.File).fileName().startsWith("new-exception-")) << r.File.toStdString();
    EXPECT_EQ(pendingCrashReports(), QStringList{r.File});
    const QString text = onlyReport();
    EXPECT_TRUE(text.contains("Exception: std::out_of_range: index 7")) << text.toStdString();
    EXPECT_TRUE(text.contains("While: The command ActSave"));

    // A removed filter no longer sees anything; an exception of no standard class
    // still has a name.
    removeCrashReportFilter(id);
    r = recordCaughtException(raise(std::logic_error("quiet now?")), {});
    EXPECT_FALSE(r.Handled);
    EXPECT_EQ(recordCaughtException(raise(42), {}).ExceptionClass, "int");
}

// On a full disk a report cannot be written: none is named or left behind to be offered
// empty at the next start, and the reason is given instead.
TEST_F(CrashReporterTest, AReportThatDoesNotFitIsNeitherNamedNorLeftBehind)
{
    constexpr qint64 room = 4096;
    QString whyNot;
    auto disk = testing_support::FullDisk::make(room, &whyNot);
    ASSERT_TRUE(disk) << whyNot.toStdString();
    ASSERT_TRUE(disk->mounted()) << "needs a small file system of its own: run as root (as CI "
                                    "does) so that the test can mount a tmpfs";
    const QString reportFolder = disk->folder() + "/reports";
    installCrashReporter(reportFolder, "b");
    ASSERT_TRUE(disk->fill());
    // The last bytes go too: not even a report's first lines fit.
    testing_support::writeFile(disk->folder() + "/last", QByteArray(room, 'x'));

    const CrashReport r = recordCaughtException(
        std::make_exception_ptr(std::out_of_range("index 7")), "The command ActSave");
    EXPECT_FALSE(r.Handled);
    EXPECT_TRUE(r.File.isEmpty()) << r.File.toStdString();
    EXPECT_EQ(r.FileError, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_TRUE(QDir(reportFolder).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(pendingCrashReports().isEmpty());

    // With room again, reports are written as before.
    QFile::remove(disk->folder() + "/last");
    ASSERT_TRUE(disk->release());
    const CrashReport next = recordCaughtException(
        std::make_exception_ptr(std::out_of_range("index 8")), "The command ActSave");
    EXPECT_FALSE(next.File.isEmpty());
    EXPECT_TRUE(next.FileError.isEmpty());
    EXPECT_TRUE(readCrashReport(next.File).contains("index 8"));
}

// A fatal signal on a full disk: no report fits, so the standard error says so at once,
// and a short report written into room kept for it says so at the next start.
TEST_F(CrashReporterTest, AFatalSignalOnAFullDiskIsToldNowAndAtTheNextStart)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the fault is the sanitizer's under AddressSanitizer";
#endif
    // The death test's child runs this test again up to the crash: it finds the full
    // disk the parent made through the environment.
    const char *const variable = "CORVANE_CRASH_TEST_FULL_FOLDER";
    QString reportFolder = qEnvironmentVariable(variable);
    std::unique_ptr<testing_support::FullDisk> disk;
    if (reportFolder.isEmpty()) {
        constexpr qint64 room = 4096;
        QString whyNot;
        disk = testing_support::FullDisk::make(room, &whyNot);
        ASSERT_TRUE(disk) << whyNot.toStdString();
        ASSERT_TRUE(disk->mounted()) << "needs a small file system of its own: run as root (as "
                                        "CI does) so that the test can mount a tmpfs";
        reportFolder = disk->folder() + "/reports";
        // A start while there was room, as the program makes its report folder.
        installCrashReporter(reportFolder, "test build 1.2.3");
        uninstallCrashReporter();
        ASSERT_TRUE(disk->fill());
        testing_support::writeFile(disk->folder() + "/last", QByteArray(room, 'x'));
        qputenv(variable, reportFolder.toLocal8Bit());
    }
    EXPECT_EXIT(
        {
            installCrashReporter(reportFolder, "test build 1.2.3");
            writeThroughNull(nullptr);
        },
        ::testing::KilledBySignal(SIGSEGV),
        "SIGSEGV.*no report of it could be written: No space left on device");
    qunsetenv(variable);

    // The next start.
    setCrashReportFolder(reportFolder);
    const QStringList pending = pendingCrashReports();
    ASSERT_EQ(pending.size(), 1) << QDir(reportFolder).entryList(QDir::AllEntries | QDir::Hidden)
                                        .join(' ')
                                        .toStdString();
    const QString text = readCrashReport(pending.first());
    for (const char *part : {"Corvane crash report", "Build: test build 1.2.3", "Signal: SIGSEGV",
                             "Thread: main", "No full report of it could be written",
                             "No space left on device", "nothing was sent anywhere"})
        EXPECT_TRUE(text.contains(part)) << part << "\n" << text.toStdString();
    // With room again, the next start keeps room for the next such report.
    QFile::remove(disk->folder() + "/last");
    ASSERT_TRUE(disk->release());
    setCrashReportFolder(reportFolder);
    EXPECT_EQ(QFileInfo(reportFolder + "/.reserve").size(), 4096);
}

TEST_F(CrashReporterTest, AStackNoteLeadsTheStackThatPassesItsFile)
{
    installCrashReporter(folder, "b");
    const auto report = [] {
        return readCrashReport(
            recordCaughtException(std::make_exception_ptr(std::runtime_error("x")), {}).File);
    };
    setCrashStackNote("test_CrashReporter.", "NOTE here");
    EXPECT_TRUE(report().contains("Stack:\nNOTE here\n#0 "));
    setCrashStackNote("no_such_source.", "NOTE elsewhere");
    EXPECT_FALSE(report().contains("NOTE"));
    setCrashStackNote({}, {});
}

TEST_F(CrashReporterTest, FrozenMainThreadGetsAReportOfItsStack)
{
    installCrashReporter(folder, "b");
    FreezeWatch &watch = FreezeWatch::instance();
    QString written;
    watch.setReporter([&](int seconds) { written = writeFreezeReport(seconds); });
    watch.setLimitSeconds(1);
    watch.start();
    // The watch needs a first sign of life before it counts silence.
    testing_support::waitUntil([] { return false; }, 1500);
    holdTheMainThread(4000);
    watch.stop();
    watch.setReporter({});
    watch.setLimitSeconds(90);
    ASSERT_FALSE(written.isEmpty()) << "no freeze was reported";
    const QString text = readCrashReport(written);
    EXPECT_TRUE(text.contains("Corvane freeze report")) << text.toStdString();
    EXPECT_TRUE(text.contains("The main thread has not answered for")) << text.toStdString();
    EXPECT_TRUE(text.contains("holdTheMainThread at ")) << text.toStdString();
    EXPECT_EQ(pendingCrashReports(), QStringList{written});
    const QString offered = markCrashReportOffered(written);
    EXPECT_TRUE(QFileInfo(offered).fileName().startsWith("freeze-"));
    EXPECT_TRUE(pendingCrashReports().isEmpty());
}
