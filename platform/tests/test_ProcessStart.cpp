// Outside programs started so that a failed start says why: a real program
// runs with its arguments as given, in its folder, in a session of its own;
// a missing, forbidden or damaged one answers the system's error; and a
// system out of memory for the new process (its address space capped, so
// that the process can map no stack for the child) answers ENOMEM.

#include "platform/ProcessStart.h"

#include "testing/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString writeExecutable(const QDir &Dir, const QString &Name, const QByteArray &Text,
                        QFile::Permissions Mode)
{
    const QString path = Dir.filePath(Name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Text);
    f.close();
    f.setPermissions(Mode);
    return path;
}

constexpr QFile::Permissions kRunnable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kNotRunnable = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

TEST(ProcessStart, TheProgramRunsWithItsArgumentsInItsFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath("out.txt");
    const QString script =
        writeExecutable(QDir(dir.path()), "tool.sh",
                        "#!/bin/sh\n"
                        "pwd > \"$OUT.part\"\n"
                        "for a in \"$@\"; do echo \"[$a]\"; done >> \"$OUT.part\"\n"
                        "read -r s < /proc/$$/stat; set -- $s; echo \"$6\" >> \"$OUT.part\"\n"
                        "mv \"$OUT.part\" \"$OUT\"\n",
                        kRunnable);
    qputenv("OUT", out.toLocal8Bit());
    const QString work = dir.filePath("work");
    QDir().mkpath(work);
    ASSERT_EQ(platform::StartDetachedProcess(script, {"a b", "it's \"quoted\"", "", "%file"}, work),
              0);
    ASSERT_TRUE(testing_support::waitUntil([&] { return QFile::exists(out); }, 10000));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(f.readAll()).split(u'\n');
    EXPECT_EQ(lines.value(0), QDir(work).canonicalPath());
    EXPECT_EQ(lines.value(1), "[a b]");
    EXPECT_EQ(lines.value(2), "[it's \"quoted\"]");
    EXPECT_EQ(lines.value(3), "[]");
    EXPECT_EQ(lines.value(4), "[%file]");
    // A session of its own, not ours.
    EXPECT_NE(lines.value(5).trimmed().toInt(), int(getsid(0)));
    qunsetenv("OUT");
}

TEST(ProcessStart, AFailedStartAnswersTheSystemsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir d(dir.path());
    const struct {
        const char *What;
        QString Program;
        int Error;
    } cases[] = {
        {"a program that exists", "/bin/true", 0},
        {"a bare name found in PATH", "true", 0},
        {"no such file", d.filePath("missing"), ENOENT},
        {"no such name in PATH", "corvane-no-such-program", ENOENT},
        {"a file that may not run", writeExecutable(d, "plain", "#!/bin/sh\n", kNotRunnable),
         EACCES},
        {"a runnable file that is no program",
         writeExecutable(d, "garbage", QByteArray("\x01\x02\x03 not a program"), kRunnable),
         ENOEXEC},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::StartDetachedProcess(c.Program, {}), c.Error) << c.What;
}

TEST(ProcessStart, ASystemWithoutMemoryForTheProcessAnswersENOMEM)
{
    // In a child of ours, whose address space is capped at what it already
    // has (and a little more for the arguments): the start cannot map the
    // new process's stack.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        const QString program = QStringLiteral("/bin/true");
        const QStringList arguments{QStringLiteral("x")};
        long pages = 0;
        if (FILE *statm = fopen("/proc/self/statm", "r")) {
            if (fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            fclose(statm);
        }
        int result = -1;
        if (pages > 0) {
            const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (16 << 10);
            const rlimit limit{cap, cap};
            if (setrlimit(RLIMIT_AS, &limit) == 0)
                result = platform::StartDetachedProcess(program, arguments);
        }
        (void)!write(pipeEnds[1], &result, sizeof result);
        _exit(0);
    }
    close(pipeEnds[1]);
    int result = -2;
    const ssize_t got = read(pipeEnds[0], &result, sizeof result);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(got, ssize_t(sizeof result)) << "the capped child ended early";
    EXPECT_EQ(result, ENOMEM) << strerror(result > 0 ? result : 0);
}

TEST(ProcessStart, AQProcessThatCouldNotStartForLackOfMemoryIsToldApart)
{
    QProcess missing;
    missing.start(QStringLiteral("/no/such/program"));
    missing.waitForFinished(5000);
    EXPECT_EQ(missing.error(), QProcess::FailedToStart);
    EXPECT_FALSE(platform::StartFailedForLackOfMemory(missing));
    QProcess fine;
    fine.start(QStringLiteral("/bin/true"));
    fine.waitForFinished(5000);
    EXPECT_FALSE(platform::StartFailedForLackOfMemory(fine));
}
