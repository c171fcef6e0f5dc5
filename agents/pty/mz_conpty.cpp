/*
 * Runs one child program on a pseudo terminal and passes its bytes to the owner's callbacks. Start
 * forks the child, then arms a read notifier and a poll timer: output flows through readAvailable
 * to OnData, and checkChild notices the child's end and hands over to finish, which drains the
 * last output, ends the session's other processes and calls OnExit. Terminate tears down the same
 * way but reports nothing. FRunning decides whether callbacks still fire, FReaped whether FPid has
 * been waited for, and release closes the terminal on every path that ends a session.
 */
#include "agents/pty/mz_conpty.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace agents {

namespace {

// Upper bound of one OnData chunk. A longer output arrives in several calls, and a cut may fall
// inside a UTF-8 character or an escape sequence.
constexpr int kReadChunk = 8192;

// The program to run: a name with a slash as it stands, else looked up on
// the child's own PATH.
QString resolveProgram(const QString &Name, const QProcessEnvironment &Env)
{
    if (Name.isEmpty())
        return {};
    if (Name.contains(QLatin1Char('/'))) {
        // A relative path is resolved against this process's current folder and made absolute, so
        // the child's later chdir does not change which file runs.
        const QFileInfo fi(Name);
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    const QStringList dirs =
        Env.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return QStandardPaths::findExecutable(Name, dirs);
}

// The processes of session Sid that still run (zombies waiting for a parent
// to reap them count as gone).
std::vector<pid_t> sessionMembers(pid_t Sid)
{
    std::vector<pid_t> out;
    DIR *proc = opendir("/proc");
    // Without /proc the list is empty, which EndPtySession takes as nobody left.
    if (!proc)
        return out;
    while (dirent *e = readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        // Entries that are not process ids drop out here: "self" parses to 0, and a name with a
        // digit prefix leaves end on a character that is not the terminator.
        if (pid <= 0 || (end && *end))
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        // The process may have ended since readdir returned its entry.
        if (fd < 0)
            continue;
        char buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf - 1);
        ::close(fd);
        if (n <= 0)
            continue;
        buf[n] = 0;
        // "pid (comm) state ppid pgrp session ...": comm may hold blanks and
        // parentheses, so the fields are counted from the last ')'.
        const char *p = std::strrchr(buf, ')');
        if (!p)
            continue;
        char state = 0;
        long ppid = 0, pgrp = 0, sid = 0;
        // For "1234 (a) b) S 1200 1234 1200 ..." the scan starts after the second parenthesis and
        // reads state S, parent 1200, group 1234 and session 1200.
        if (std::sscanf(p + 1, " %c %ld %ld %ld", &state, &ppid, &pgrp, &sid) != 4)
            continue;
        if (sid == Sid && state != 'Z' && state != 'X')
            out.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return out;
}

void signalAll(const std::vector<pid_t> &Pids, int Signal)
{
    for (pid_t p : Pids)
        ::kill(p, Signal);
}

} // namespace

bool IsConPtyAvailable()
{
    return ::access("/dev/ptmx", R_OK | W_OK) == 0;
}

// Blocks the calling thread until the session is empty, at most for about GraceMs. The member list
// is read anew on each pass, so processes started after the SIGHUP are waited for as well.
void EndPtySession(pid_t Sid, int GraceMs)
{
    // Kernel threads report session 0, so a Sid of 0 would match them.
    if (Sid <= 0)
        return;
    std::vector<pid_t> left = sessionMembers(Sid);
    if (left.empty())
        return;
    signalAll(left, SIGHUP);
    signalAll(left, SIGCONT); // a stopped job would never see its hang-up
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < GraceMs) {
        int status = 0;
        ::waitpid(Sid, &status, WNOHANG); // our own child, when it is Sid
        left = sessionMembers(Sid);
        if (left.empty())
            return;
        QThread::msleep(10);
    }
    // Read once more, so that the SIGKILL goes to the processes present now and not to an older
    // list.
    signalAll(sessionMembers(Sid), SIGKILL);
}

TConPtySession::TConPtySession()
{
    // The child's end is found by polling, so the exit is noticed up to about 100 ms after it
    // happened. The timer runs only between Start and the end of the session.
    FChildTimer.setInterval(100);
    connect(&FChildTimer, &QTimer::timeout, this, [this] { checkChild(); });
}

TConPtySession::~TConPtySession()
{
    OnData = nullptr;
    OnExit = nullptr;
    Terminate();
}

// Checks all it can before the fork, so that most failures cost no process. It returns only once
// the child's exec has succeeded or failed, which lets the caller rely on the result.
bool TConPtySession::Start(const QStringList &Arguments, const QString &WorkDir, int Cols, int Rows,
                           const QProcessEnvironment &Environment)
{
    if (FRunning || Arguments.isEmpty() || !IsConPtyAvailable())
        return false;
    // The object can be started again after a session ended; no descriptor or queued input of the
    // earlier one may remain.
    release();
    QProcessEnvironment env = Environment;
    if (!env.contains(QStringLiteral("TERM")))
        env.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    if (!env.contains(QStringLiteral("COLORTERM")))
        env.insert(QStringLiteral("COLORTERM"), QStringLiteral("truecolor"));
    const QString program = resolveProgram(Arguments.first(), env);
    if (program.isEmpty())
        return false;
    if (!WorkDir.isEmpty() && !QFileInfo(WorkDir).isDir())
        return false;

    // Everything the child needs is made before the fork: between fork and
    // exec only async-signal-safe calls are allowed.
    std::vector<QByteArray> argBytes, envBytes;
    // The resolved path is both the file to execute and the child's argv[0], not the name as the
    // caller wrote it.
    argBytes.push_back(QFile::encodeName(program));
    for (qsizetype i = 1; i < Arguments.size(); ++i)
        argBytes.push_back(Arguments[i].toUtf8());
    for (const QString &k : env.keys())
        envBytes.push_back((k + QLatin1Char('=') + env.value(k)).toUtf8());
    // These arrays point into the buffers of argBytes and envBytes, which must not change or go
    // away before execve.
    std::vector<char *> argv, envp;
    for (QByteArray &a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray &e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray dir = QFile::encodeName(WorkDir);

    FCols = qMax(1, Cols);
    FRows = qMax(1, Rows);
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(FCols);
    ws.ws_row = static_cast<unsigned short>(FRows);

    // A close-on-exec pipe tells a failed exec from a started program.
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        return false;
    int master = -1;
    // forkpty makes the child the leader of a new session, so its pid is also the session id. That
    // is why FPid can be passed to EndPtySession.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        ::close(errPipe[0]);
        ::close(errPipe[1]);
        return false;
    }
    if (pid == 0) {
        ::close(errPipe[0]);
        // Blocked and ignored signals survive an exec. Without this reset the program could
        // inherit a state in which it never reacts to Ctrl+C or a hang-up.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD})
            ::signal(s, SIG_DFL);
        if (!dir.isEmpty() && ::chdir(dir.constData()) != 0) {
            const int err = errno;
            (void)!::write(errPipe[1], &err, sizeof err);
            ::_exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        const int err = errno;
        (void)!::write(errPipe[1], &err, sizeof err);
        ::_exit(127);
    }
    ::close(errPipe[1]);
    // A successful exec closes the child's end of the pipe and the read returns 0; a failed chdir
    // or exec delivers its errno instead. The parent had to close its own write end first, or the
    // end of file would never come.
    int childErr = 0;
    ssize_t got;
    do
        got = ::read(errPipe[0], &childErr, sizeof childErr);
    while (got < 0 && errno == EINTR);
    ::close(errPipe[0]);
    if (got > 0) {
        // The timer is not running yet, so the failed child is reaped here or it would stay a
        // zombie.
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(master);
        return false;
    }

    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    FMaster = master;
    FPid = pid;
    FRunning = true;
    FReaped = false;
    FReadNotifier = std::make_unique<QSocketNotifier>(FMaster, QSocketNotifier::Read);
    connect(FReadNotifier.get(), &QSocketNotifier::activated, this, [this] { readAvailable(); });
    FChildTimer.start();
    return true;
}

// Drains the terminal until it has nothing more, which relies on Start having made the descriptor
// non-blocking. Called by the notifier and once more by finish. On end of file or an error the
// notifier is switched off, as it would otherwise fire without end; the exit itself is left to
// checkChild.
void TConPtySession::readAvailable()
{
    if (FMaster < 0)
        return;
    // OnData may end the session (and free it): the guard tells.
    QPointer<TConPtySession> self(this);
    char buf[kReadChunk];
    for (;;) {
        const ssize_t n = ::read(FMaster, buf, sizeof buf);
        if (n > 0) {
            if (FRunning && OnData)
                OnData(QByteArray(buf, static_cast<int>(n)));
            if (!self || FMaster < 0)
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // EIO: every holder of the terminal side closed it.
        if (FReadNotifier)
            FReadNotifier->setEnabled(false);
        return;
    }
}

void TConPtySession::checkChild()
{
    if (FPid <= 0 || FReaped)
        return;
    int status = 0;
    const pid_t r = ::waitpid(FPid, &status, WNOHANG);
    if (r == 0)
        return;
    // Set before finish runs, so that a Terminate called from OnData does not wait for the same
    // pid again.
    FReaped = true;
    // An exit status of 3 gives 3, and death by SIGKILL (9) gives 128 + 9 = 137, as shells report
    // it. If waitpid fails, the code stays 0 and the session still finishes.
    quint32 code = 0;
    if (r == FPid) {
        if (WIFEXITED(status))
            code = static_cast<quint32>(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            code = 128u + static_cast<quint32>(WTERMSIG(status));
    }
    finish(code);
}

void TConPtySession::finish(quint32 ExitCode)
{
    FChildTimer.stop();
    QPointer<TConPtySession> self(this);
    // What the program wrote before it ended comes before its exit.
    readAvailable();
    if (!self)
        return;
    // Whatever it left running on its terminal ends with it.
    EndPtySession(FPid, kHangupGraceMs);
    // Read after the drain: if OnData called Terminate there, FRunning is false by now and no exit
    // is reported.
    const bool report = FRunning;
    FRunning = false;
    release();
    // Comes last, with the state already cleared, so the handler sees Running() as false and may
    // call Start again.
    if (report && OnExit)
        OnExit(ExitCode);
}

void TConPtySession::WriteInput(const QString &S)
{
    if (!S.isEmpty())
        WriteBytes(S.toUtf8());
}

void TConPtySession::WriteBytes(const QByteArray &Bytes)
{
    if (!FRunning || FMaster < 0 || Bytes.isEmpty())
        return;
    // New bytes queue behind any that an earlier call could not write, which keeps the input in
    // order.
    FPendingInput += Bytes;
    while (!FPendingInput.isEmpty()) {
        const ssize_t n = ::write(FMaster, FPendingInput.constData(), FPendingInput.size());
        if (n > 0) {
            FPendingInput.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The program is not reading: the rest goes when it does.
            if (!FWriteNotifier) {
                FWriteNotifier = std::make_unique<QSocketNotifier>(FMaster, QSocketNotifier::Write);
                connect(FWriteNotifier.get(), &QSocketNotifier::activated, this, [this] {
                    FWriteNotifier->setEnabled(false);
                    WriteBytes({});
                    if (!FPendingInput.isEmpty() && FWriteNotifier)
                        FWriteNotifier->setEnabled(true);
                });
            }
            FWriteNotifier->setEnabled(true);
            return;
        }
        // Any other failure means the terminal no longer takes input, so the queue is dropped.
        FPendingInput.clear();
        return;
    }
}

void TConPtySession::Resize(int Cols, int Rows)
{
    // An unchanged size is ignored, which spares the program a needless SIGWINCH and redraw.
    if (FMaster < 0 || Cols < 1 || Rows < 1 || (Cols == FCols && Rows == FRows))
        return;
    FCols = Cols;
    FRows = Rows;
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(Cols);
    ws.ws_row = static_cast<unsigned short>(Rows);
    ::ioctl(FMaster, TIOCSWINSZ, &ws);
    ++FResizeCalls;
}

void TConPtySession::Terminate()
{
    FRunning = false;
    FChildTimer.stop();
    if (FPid > 0) {
        EndPtySession(FPid, kHangupGraceMs);
        if (!FReaped) {
            ::kill(FPid, SIGKILL);
            int status = 0;
            ::waitpid(FPid, &status, 0);
            FReaped = true;
        }
    }
    release();
}

void TConPtySession::release()
{
    // The notifiers watch FMaster and must go before it is closed; otherwise they could end up
    // watching an unrelated file that got the same descriptor number.
    FReadNotifier.reset();
    FWriteNotifier.reset();
    FPendingInput.clear();
    if (FMaster >= 0) {
        ::close(FMaster);
        FMaster = -1;
    }
}

} // namespace agents
