// External tools: macros land inside single arguments whatever the file is
// called, the program starts without a shell, its output is listed as it
// comes, and a missing program is reported in words.

#include "webtools/externaltools/externaltools.h"

#include "foundation/prompts.h"
#include "search/output/pnOutput.h"
#include "testing/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

#include <cerrno>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace webtools;

TEST(ExternalTools, MacrosFillSingleArguments)
{
    // The name holds blanks, double quotes, a shell command and something that looks like an
    // option, so splitting or shell expansion would change the result.
    const QString file = QStringLiteral("/site/a b/\"q\" $(touch x) -rf.css");
    const struct {
        const char *Name, *Parameters;
        QStringList Expected;
    } cases[] = {
        {"upper-case file", "%FILE", {file}},
        {"folder with a trailing slash", "--cwd=%Dir", {QStringLiteral("--cwd=/site/a b/")}},
        {"quoted macro with text",
         "\"%file\" -o out.txt",
         {file, QStringLiteral("-o"), QStringLiteral("out.txt")}},
        {"no macros", "-v --flag", {QStringLiteral("-v"), QStringLiteral("--flag")}},
        {"two macros in one argument", "%dir|%file", {QStringLiteral("/site/a b/|") + file}},
    };
    // The expected lists need the parameters to be split before the macros are filled in.
    // "%dir|%file" has no blank of its own and stays one argument, although the folder "/site/a
    // b/" brings one in.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ToolArguments(QLatin1String(c.Parameters), file), c.Expected);
    }
    // Without a file the macros are empty; a file name holding a macro's
    // text is not expanded again.
    EXPECT_EQ(ToolArguments(QStringLiteral("x%filey %dir"), QString()),
              (QStringList{QStringLiteral("xy"), QString()}));
    // A second pass over the result would replace the %dir in the name by /t/ and give
    // "/t//t/.css".
    EXPECT_EQ(ToolArguments(QStringLiteral("%file"), QStringLiteral("/t/%dir.css")),
              QStringList{QStringLiteral("/t/%dir.css")});
}

TEST(ExternalTools, AToolGetsItsFileAsOneArgumentAndItsOutputIsListed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("-n a b \"q\" $(touch pwned) 'x'.css"));
    testing_support::writeFile(name, "a{}");
    // The panel has to exist before the tool starts, as the rows read below are the ones that the
    // tool's output adds to it.
    std::unique_ptr<search::TpnOutput> panel(search::CreateOutputPanel(nullptr));
    QStringList messages;
    // Messages are collected in the list instead of being shown. The handler refers to that list,
    // so the list is declared first and outlives it.
    foundation::ScopedPromptHandlers prompts{
        [&](const QString &Text, foundation::MessageKind, const QString &) { messages << Text; }};
    // printf receives the format [%s]\n and the file name, and turns the \n into a line break
    // itself. It repeats its format for each further argument, so a name split at its blanks would
    // come out as several bracketed rows instead of one.
    QProcess *p =
        StartExternalTool(QStringLiteral("printf"), QStringLiteral("[%s]\\n %file"), name);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(RunningExternalTools().contains(p));
    // The QPointer turns null when the process object is deleted. The wait keeps events running
    // until then, for 10 seconds at most; p itself must not be used afterwards.
    QPointer<QProcess> watch(p);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }, 10000));
    QStringList rows;
    for (int i = 0; i < panel->lvOutput->topLevelItemCount(); ++i)
        rows << panel->lvOutput->topLevelItem(i)->text(0);
    // One row of output and the closing line. The ASSERT stops the test here if rows are missing,
    // before they are read by index.
    ASSERT_EQ(rows.size(), 2) << rows.join(u'\n').toStdString();
    EXPECT_EQ(rows[0], QLatin1Char('[') + name + QLatin1Char(']'));
    EXPECT_EQ(rows[1], QStringLiteral("printf ended with exit code 0."));
    // Had a shell seen the name, touch would have made this file in its working folder, so both
    // the temporary folder and the test's own are looked at.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(RunningExternalTools().isEmpty());
}

TEST(ExternalTools, MissingProgramsAndFilesAreReportedInWords)
{
    QStringList messages;
    foundation::ScopedPromptHandlers prompts{
        [&](const QString &Text, foundation::MessageKind, const QString &) { messages << Text; }};
    // The folder itself is missing here, so the message names the folder and not the program.
    EXPECT_EQ(StartExternalTool(QStringLiteral("/nonexistent-folder/tool"), QString(), QString()),
              nullptr);
    EXPECT_FALSE(ShellOpenFile(QStringLiteral("/tmp/no-such-file-here.xyz"), QString()));
    QTemporaryDir dir;
    EXPECT_FALSE(ShellOpenFile(dir.filePath(QStringLiteral("missing")), QString()));
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0], QStringLiteral("Path /nonexistent-folder/ not found."));
    EXPECT_EQ(messages[1], QStringLiteral("File /tmp/no-such-file-here.xyz not found."));
    EXPECT_TRUE(messages[2].startsWith(QStringLiteral("File "))) << messages[2].toStdString();
    EXPECT_TRUE(IsPhpUnavailable());

    // A tool program that is executable but neither a program nor a script.
    messages.clear();
    const QString damaged = dir.filePath(QStringLiteral("damaged-tool"));
    testing_support::writeFile(damaged, "MZ\x90 half a copy");
    // Without the execute permission the system would refuse the start for lack of rights, and the
    // damaged content would not come into play.
    QFile::setPermissions(damaged, QFile::permissions(damaged) | QFile::ExeOwner);
    EXPECT_EQ(StartExternalTool(damaged, QStringLiteral("%file"), QString()), nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("The file %1 is invalid or corrupted.").arg(damaged));
}

// A program the system has no memory to start is told apart from one that
// is missing or damaged: the message asks to close programs and try again.
TEST(ExternalTools, AStartWithoutMemoryForTheProgramSaysSo)
{
    const QString outOfMemory = QStringLiteral(
        "Can not perform the task while the computer is out of memory.\r\n\r\nPlease close some "
        "programs and then try again.");
    // Error 0 gives no text. EACCES gets the general message, followed by the system's own words
    // for the error.
    const struct {
        int Error;
        QString Text;
    } cases[] = {
        {0, QString()},
        {ENOMEM, outOfMemory},
        {ENOENT, QStringLiteral("File /opt/tool not found.")},
        {ENOEXEC, QStringLiteral("The file /opt/tool is invalid or corrupted.")},
        {EACCES, QStringLiteral("Can not run specified command.\r\n\r\n/opt/tool: ") +
                     qt_error_string(EACCES)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StartFailureMessage(c.Error, QStringLiteral("/opt/tool")).toStdString(),
                  c.Text.toStdString())
            << c.Error;

    // The real thing: in a child of ours whose address space is capped at
    // what it has, the start of a program cannot map the new process.
    int pipeEnds[2];
    // The pipe is made before the fork so that both processes hold its ends. The child works on a
    // copy of the memory, so a message put in a list there would not reach the parent.
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int writeEnd = pipeEnds[1];
    foundation::ScopedPromptHandlers prompts{
        [writeEnd](const QString &Text, foundation::MessageKind, const QString &) {
            const QByteArray bytes = Text.toUtf8();
            (void)!write(writeEnd, bytes.constData(), size_t(bytes.size()));
        }};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        long pages = 0;
        if (FILE *statm = fopen("/proc/self/statm", "r")) {
            if (fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            fclose(statm);
        }
        // The first number in statm is the size of the address space in pages. With 50000 pages of
        // 4096 bytes the cap is 204800000 + 16384 bytes, which leaves 16 KiB for small needs but
        // not for starting a program.
        const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (16 << 10);
        const rlimit limit{cap, cap};
        // If the size cannot be read or the limit cannot be set, nothing is started and nothing is
        // written, and the comparison at the end fails.
        if (pages > 0 && setrlimit(RLIMIT_AS, &limit) == 0)
            ShellOpenFile(QStringLiteral("/bin/true"), QString());
        close(writeEnd);
        // _exit ends the child at once, without the destructors and exit handlers that belong to
        // the parent's test run.
        _exit(0);
    }
    // The parent has to close its own copy of the write end; otherwise read would not see the end
    // of the data and the loop would wait for good.
    close(writeEnd);
    QByteArray said;
    char buffer[512];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    // Collects the ended child, so that it does not stay behind as a zombie. It comes after the
    // reading, so the child cannot be stuck on a full pipe meanwhile.
    waitpid(child, &status, 0);
    EXPECT_EQ(QString::fromUtf8(said).toStdString(), outOfMemory.toStdString());
}
