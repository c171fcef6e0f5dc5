// Transfers over FTP and SFTP through the worker thread, against the same
// loopback servers the tests use, side by side with the command-line peers
// doing the same in the same run: curl for FTP, OpenSSH's sftp for SFTP.
//
// Each direction moves 1,000 small files (4 KB) and one 200 MB file.
// Targets: ours within 1.2x of the peer for the big file, 2x for the small
// ones. Ours runs as the program does: safe uploads through a temporary
// name, downloads written to a part file and put in place when complete.
//
// Needs python3-pyftpdlib, openssh-server, curl and openssh-client, and
// root (sshd's test login); the bench says what is missing.

#include "publishing/ftp/ftpthread.h"
#include "publishing/tests/ServerFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace publishing;
using namespace publishing_tests;

namespace {

// Times file transfers in both directions, run by a worker thread and by an external client
// program against one pair of local servers. main builds the test files once, starts the servers
// and registers two benchmarks per case, one for each side. Both sides reach paths and logins
// through the shared setup pointer, so it must be set before a benchmark runs and stay valid until
// the last has ended. Each timed pass empties its target folder with the clock stopped, then moves
// the whole set.
constexpr int kSmallFiles = 1000;
constexpr int kSmallSize = 4 * 1024;
// This comes to 209,715,200 bytes. With the cases in their listed order, up to four copies exist
// at once: local, served, served/up and fetched.
constexpr qint64 kBigSize = 200LL * 1024 * 1024;

// Dir comes first because members are destroyed in reverse order: both server objects are gone
// before the temporary tree is deleted.
struct TSetup {
    QTemporaryDir Dir;
    QString Local, Served, Fetched;
    QStringList SmallNames;
    TFtpTestServer Ftp;
    TSshTestServer Ssh;
};
// Points at a local variable of main, so it is valid just while main runs.
TSetup *setup = nullptr;

// Fills the file from one 1 MiB random block, repeated as needed. The fixed seed makes every call
// produce the same bytes, so runs can be compared and all small files have equal content.
void writeRandom(const QString &Path, qint64 Size)
{
    QFile f(Path);
    f.open(QIODevice::WriteOnly);
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator gen(42);
    for (char &c : block)
        c = char(gen.bounded(256));
    // The last write is cut to what remains: a 4,096-byte file takes one write of 4,096 bytes, and
    // the big file takes 200 full blocks.
    for (qint64 done = 0; done < Size; done += block.size())
        f.write(block.constData(), qMin<qint64>(block.size(), Size - done));
}

void clearFolder(const QString &Path)
{
    QDir(Path).removeRecursively();
    QDir().mkpath(Path);
}

// Each run starts with an empty target folder, outside the timing.
void startEmpty(benchmark::State &State, bool Up)
{
    State.PauseTiming();
    // main creates neither of these two folders, so this call also makes them before the first
    // transfer in each direction.
    clearFolder(Up ? setup->Served + QStringLiteral("/up") : setup->Fetched);
    State.ResumeTiming();
}

// --- ours ---------------------------------------------------------------------------

struct TOurs {
    // A QPointer turns null when its object is deleted, and the destructor relies on that to see
    // the thread go.
    QPointer<TFtpThread> Thread = new TFtpThread;
    int Ready = 0, Errors = 0;
    QString LastError;

    explicit TOurs(TFtpServerType Type)
    {
        // The handlers are set before Connect is posted, so events during the connection already
        // reach them. They capture this, which is why the destructor waits for the thread to
        // disappear before the counters do.
        Thread->FOnReady = [this](TFtpThread *) { ++Ready; };
        Thread->FOnError = [this](TFtpError, const QString &M) {
            ++Errors;
            LastError = M;
        };
        Thread->FOnVerifyHost = [](const THostIdentity &) { return true; };
        Thread->FOnOverwrite = [](const QString &, TFtpOverwriteAction &A, bool &ForAll,
                                  const QString &, const QString &) {
            A = foaOverwrite;
            ForAll = true;
        };
        TFtpConnectionData c;
        c.Server = QStringLiteral("127.0.0.1");
        c.ServerType = Type;
        c.Passive = true;
        if (Type == fstSFTP) {
            c.Port = setup->Ssh.Port();
            c.Username = setup->Ssh.User();
            c.KeyFile = setup->Ssh.KeyFile();
        } else {
            c.Port = setup->Ftp.Port();
            c.Username = setup->Ftp.User();
            c.Password = setup->Ftp.Password();
        }
        Thread->SetConnection(c);
        Thread->SetAsciiExts(QString());
        // The FTP server presents the served folder as its root, while SFTP sees the real file
        // system and needs the full path. Relative names such as up/big.bin then mean the same
        // file for both.
        Thread->SetInitialDirectory(Type == fstSFTP ? setup->Served : QStringLiteral("/"));
        run([&] { Thread->Connect(); });
    }
    ~TOurs()
    {
        if (!Thread)
            return;
        Thread->Detach();
        Thread->Terminate();
        WaitUntil([&] { return Thread.isNull(); }, 30000);
    }
    // Posts a command and waits for the completed count to rise; false means the wait ran out. Any
    // single completion ends the wait, so Post should queue one command at a time.
    bool run(const std::function<void()> &Post)
    {
        // The count is read before posting; read afterwards, it could already include a quick
        // command, and the wait would then miss it.
        const quint64 before = Thread->CommandsDone();
        Post();
        return WaitUntil([&] { return Thread->CommandsDone() > before; }, 600000);
    }
};

void BM_Ours(benchmark::State &State, TFtpServerType Type, bool Up, bool Big)
{
    // Connecting happens before the timed loop. The peer rows, by contrast, start a process and
    // log in within every timed pass.
    TOurs ours(Type);
    if (!ours.Thread->Connected()) {
        State.SkipWithError(("cannot connect: " + ours.LastError).toStdString().c_str());
        return;
    }
    // The two lists are matched by position. For upload, local/small/file0007.css pairs with
    // up/file0007.css; for download, fetched/file0007.css pairs with small/file0007.css.
    QStringList locals, remotes;
    if (Big) {
        locals << (Up ? setup->Local : setup->Fetched) + QStringLiteral("/big.bin");
        remotes << QStringLiteral("big.bin");
    } else {
        for (const QString &n : setup->SmallNames) {
            locals << (Up ? setup->Local + QStringLiteral("/small/")
                          : setup->Fetched + QLatin1Char('/')) +
                          n;
            remotes << (Up ? QStringLiteral("up/") : QStringLiteral("small/")) + n;
        }
    }
    for (auto _ : State) {
        startEmpty(State, Up);
        if (Up) {
            if (Big)
                ours.run([&] { ours.Thread->PutFiles(locals, {QStringLiteral("up/big.bin")}); });
            else
                ours.run([&] { ours.Thread->PutFiles(locals, remotes); });
        } else {
            ours.run([&] { ours.Thread->GetFiles(locals, remotes); });
        }
    }
    // The counter covers all passes, so one failed transfer marks the whole row as an error
    // instead of reporting a misleading time. The message shown is the last one received.
    if (ours.Errors)
        State.SkipWithError(("transfer failed: " + ours.LastError).toStdString().c_str());
}

// --- the peers ------------------------------------------------------------------------

bool runPeer(const QString &Program, const QStringList &Args)
{
    QProcess p;
    // The peer's error messages go straight to the bench's own error stream, while its standard
    // output is captured and not shown.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(Program, Args);
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Writes one config holding every transfer, so a single curl process moves the whole set and can
// reuse its connection.
QString curlConfig(bool Up, bool Big)
{
    const QString base = QStringLiteral("ftp://127.0.0.1:%1/").arg(setup->Ftp.Port());
    QString config = QStringLiteral("user = \"%1:%2\"\nsilent\nshow-error\n")
                         .arg(setup->Ftp.User(), setup->Ftp.Password());
    // curl matches the nth upload-file or output with the nth url, so each call must add exactly
    // one of each.
    const auto add = [&](const QString &Local, const QString &Remote) {
        if (Up)
            config +=
                QStringLiteral("upload-file = \"%1\"\nurl = \"%2%3\"\n").arg(Local, base, Remote);
        else
            config += QStringLiteral("url = \"%1%2\"\noutput = \"%3\"\n").arg(base, Remote, Local);
    };
    if (Big)
        add((Up ? setup->Local : setup->Fetched) + QStringLiteral("/big.bin"),
            Up ? QStringLiteral("up/big.bin") : QStringLiteral("big.bin"));
    else
        for (const QString &n : setup->SmallNames)
            add(Up ? setup->Local + QStringLiteral("/small/") + n
                   : setup->Fetched + QLatin1Char('/') + n,
                (Up ? QStringLiteral("up/") : QStringLiteral("small/")) + n);
    // The flags print as 0 or 1, so a small-file upload uses curl-1-0.cfg and no two cases share a
    // name.
    const QString file = setup->Dir.filePath(QStringLiteral("curl-%1-%2.cfg").arg(Up).arg(Big));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(config.toUtf8());
    return file;
}

// Writes one sftp command per file, source first and target second. Remote paths are absolute
// because the SFTP server is not rooted at the served folder.
QString sftpBatch(bool Up, bool Big)
{
    QString batch;
    const QString served = setup->Served;
    if (Big)
        batch = Up ? QStringLiteral("put %1/big.bin %2/up/big.bin\n").arg(setup->Local, served)
                   : QStringLiteral("get %1/big.bin %2/big.bin\n").arg(served, setup->Fetched);
    else
        for (const QString &n : setup->SmallNames)
            batch += Up ? QStringLiteral("put %1/small/%3 %2/up/%3\n").arg(setup->Local, served, n)
                        : QStringLiteral("get %1/small/%3 %2/%3\n").arg(served, setup->Fetched, n);
    const QString file = setup->Dir.filePath(QStringLiteral("sftp-%1-%2.batch").arg(Up).arg(Big));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(batch.toUtf8());
    // f is closed as the function returns, which flushes the batch before sftp opens it.
    return file;
}

void BM_Peer(benchmark::State &State, TFtpServerType Type, bool Up, bool Big)
{
    QString program;
    QStringList args;
    if (Type == fstSFTP) {
        program = QStringLiteral("sftp");
        // In batch mode sftp asks no questions and stops with a failure code when a put or get
        // fails, which runPeer reports. The host key options avoid both a prompt and a lasting
        // known-hosts entry.
        args = {QStringLiteral("-q"),
                QStringLiteral("-b"),
                sftpBatch(Up, Big),
                QStringLiteral("-P"),
                QString::number(setup->Ssh.Port()),
                QStringLiteral("-i"),
                setup->Ssh.KeyFile(),
                QStringLiteral("-o"),
                QStringLiteral("StrictHostKeyChecking=no"),
                QStringLiteral("-o"),
                QStringLiteral("UserKnownHostsFile=/dev/null"),
                QStringLiteral("root@127.0.0.1")};
    } else {
        program = QStringLiteral("curl");
        args = {QStringLiteral("-K"), curlConfig(Up, Big)};
    }
    // The config or batch file was written above, outside the timing, and is reused by each pass.
    for (auto _ : State) {
        startEmpty(State, Up);
        if (!runPeer(program, args)) {
            State.SkipWithError((program + " failed").toStdString().c_str());
            return;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TSetup s;
    setup = &s;
    s.Local = s.Dir.filePath(QStringLiteral("local"));
    s.Served = s.Dir.filePath(QStringLiteral("served"));
    s.Fetched = s.Dir.filePath(QStringLiteral("fetched"));
    // Numbers are padded to four digits: 7 gives file0007.css.
    for (int i = 0; i < kSmallFiles; ++i)
        s.SmallNames << QStringLiteral("file%1.css").arg(i, 4, 10, QLatin1Char('0'));
    // The folders must exist first, since opening a file for writing does not create its parents.
    QDir().mkpath(s.Local + QStringLiteral("/small"));
    QDir().mkpath(s.Served + QStringLiteral("/small"));
    for (const QString &n : std::as_const(s.SmallNames)) {
        writeRandom(s.Local + QStringLiteral("/small/") + n, kSmallSize);
        QFile::copy(s.Local + QStringLiteral("/small/") + n,
                    s.Served + QStringLiteral("/small/") + n);
    }
    writeRandom(s.Local + QStringLiteral("/big.bin"), kBigSize);
    QFile::copy(s.Local + QStringLiteral("/big.bin"), s.Served + QStringLiteral("/big.bin"));

    QString error;
    // A server that fails to start does not end the bench; the cases for its protocol are left out
    // below.
    const bool ftp = s.Ftp.Start(s.Served, {}, &error);
    if (!ftp)
        std::printf("bench_ftp: no FTP server: %s\n", qPrintable(error));
    const bool ssh = s.Ssh.Start({}, &error);
    if (!ssh)
        std::printf("bench_ftp: no sshd: %s\n", qPrintable(error));
    if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("sftp")).isEmpty())
        std::printf("bench_ftp: curl and sftp are needed for the side-by-side figures\n");

    struct Case {
        const char *name;
        TFtpServerType type;
        bool up, big;
    };
    const Case cases[] = {
        {"ftp/upload/1000x4KB", fstFTP, true, false},
        {"ftp/download/1000x4KB", fstFTP, false, false},
        {"ftp/upload/200MB", fstFTP, true, true},
        {"ftp/download/200MB", fstFTP, false, true},
        {"sftp/upload/1000x4KB", fstSFTP, true, false},
        {"sftp/download/1000x4KB", fstSFTP, false, false},
        {"sftp/upload/200MB", fstSFTP, true, true},
        {"sftp/download/200MB", fstSFTP, false, true},
    };
    for (const Case &c : cases) {
        if ((c.type == fstSFTP && !ssh) || (c.type != fstSFTP && !ftp))
            continue;
        // The prefix tells the two sides apart: ours/ftp/upload/200MB is followed by
        // curl/ftp/upload/200MB.
        const std::string peer = c.type == fstSFTP ? "sftp" : "curl";
        // Each run moves 200 MB or 1,000 files; two runs of each are enough.
        benchmark::RegisterBenchmark((std::string("ours/") + c.name).c_str(), BM_Ours, c.type, c.up,
                                     c.big)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(2);
        // Real time is measured because the work happens in another process, or in another thread
        // for our rows, where this thread's CPU time would miss it.
        benchmark::RegisterBenchmark((peer + "/" + c.name).c_str(), BM_Peer, c.type, c.up, c.big)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(2);
    }
    // The registered cases run here, while s and its servers are still alive.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    s.Ftp.Stop();
    s.Ssh.Stop();
    return 0;
}
