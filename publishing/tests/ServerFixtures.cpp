#include "ServerFixtures.h"

#include "testing/TestFolders.h"
#include "testing/TestSupport.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace publishing_tests {

namespace {

QString serverScript()
{
#ifdef CORVANE_TEST_DIR
    // The FTP bench compiles this file with its own folder and no test support.
    return QStringLiteral(CORVANE_TEST_DIR "/servers/ftpserver.py");
#else
    return testing_support::testDir() + QStringLiteral("/servers/ftpserver.py");
#endif
}

bool run(const QString &Program, const QStringList &Args, QString *Error, QByteArray *Out = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Program, Args);
    if (!p.waitForStarted(10000)) {
        if (Error)
            *Error = QStringLiteral("cannot start %1 (is it installed? tools/setup.sh installs it)")
                         .arg(Program);
        return false;
    }
    p.closeWriteChannel();
    p.waitForFinished(60000);
    const QByteArray out = p.readAll();
    if (Out)
        *Out = out;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (Error)
            *Error = QStringLiteral("%1 %2 failed: %3")
                         .arg(Program, Args.join(QLatin1Char(' ')), QString::fromLocal8Bit(out));
        return false;
    }
    return true;
}

bool portOpen(int Port)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), quint16(Port));
    return s.waitForConnected(200);
}

QList<qint64> childrenOf(qint64 Pid)
{
    QList<qint64> kids;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (comm) state ppid ..." where comm may hold blanks.
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest[1].toLongLong() == Pid)
            kids << pid;
    }
    return kids;
}

} // namespace

bool WaitUntil(const std::function<bool()> &Predicate, int TimeoutMs)
{
    return testing_support::waitUntil(Predicate, TimeoutMs);
}

int FreePort()
{
    // The port is closed again before the server binds it. Taken below the
    // range the kernel hands out to sockets that ask for any port, so that
    // the servers and connections of the test programs running beside this
    // one are not given it meanwhile.
    int first = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly))
        first = range.readAll().simplified().split(' ').value(0).toInt();
    constexpr int kLowest = 10000;
    if (first > kLowest + 1000)
        for (int attempt = 0; attempt < 50; ++attempt) {
            const int port = kLowest + int(QRandomGenerator::global()->bounded(first - kLowest));
            QTcpServer s;
            if (s.listen(QHostAddress(QStringLiteral("127.0.0.1")), quint16(port)))
                return port;
        }
    QTcpServer s;
    s.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    return s.serverPort();
}

void KillTree(qint64 Pid)
{
    if (Pid <= 0)
        return;
    ::kill(pid_t(Pid), SIGSTOP); // no new children while we look
    const QList<qint64> kids = childrenOf(Pid);
    for (qint64 kid : kids)
        KillTree(kid);
    ::kill(pid_t(Pid), SIGKILL);
}

publishing::TFtpSite SshSiteOf(const TSshTestServer &Server, const QString &Name)
{
    publishing::TFtpSite s;
    s.Name = Name;
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = Server.Port();
    s.ServerType = publishing::fstSFTP;
    s.Username = Server.User();
    s.Password = Server.Password();
    return s;
}

publishing::TFtpSite JailSiteOf(const TSshTestServer &Server, const QString &Name)
{
    publishing::TFtpSite s = SshSiteOf(Server, Name);
    s.Username = TSshTestServer::JailUser();
    s.Password = Server.JailPassword();
    s.InitialDir = QStringLiteral("/www");
    return s;
}

publishing::TFtpSite VsftpdSiteOf(const TVsftpdTestServer &Server, publishing::TFtpServerType Type,
                                  const QString &Name)
{
    publishing::TFtpSite s;
    s.Name = Name;
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = Server.Port();
    s.ServerType = Type;
    s.Username = Server.User();
    s.Password = Server.Password();
    s.Passive = true;
    return s;
}

uint AccountUid(const QString &Name)
{
    const struct passwd *pw = ::getpwnam(QFile::encodeName(Name).constData());
    return pw ? uint(pw->pw_uid) : uint(-1);
}

bool WritePamService(const QString &Folder, const QString &Service,
                     const QList<TPrivateLogin> &Logins, QString *Error)
{
    const auto fail = [Error](const QString &Why) {
        if (Error)
            *Error = Why;
        return false;
    };
    if (::geteuid() != 0)
        return fail(QStringLiteral("the server tests check their logins against a PAM database "
                                   "of their own, seen by the server in a private mount "
                                   "namespace: they need to run as root (as CI does)"));
    const QString module = QStringLiteral("/lib/x86_64-linux-gnu/security/pam_pwdfile.so");
    if (!QFileInfo::exists(module) &&
        !QFileInfo::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/security/pam_pwdfile.so")))
        return fail(QStringLiteral("pam_pwdfile is missing: install libpam-pwdfile "
                                   "(tools/setup.sh)"));
    QByteArray passwords;
    for (const TPrivateLogin &l : Logins) {
        QByteArray hash;
        if (!run(QStringLiteral("openssl"),
                 {QStringLiteral("passwd"), QStringLiteral("-6"), QStringLiteral("-salt"),
                  QStringLiteral("corvanetest"), l.Password},
                 Error, &hash))
            return false;
        passwords += l.Name.toUtf8() + ':' + hash.trimmed() + '\n';
    }
    const QString pamDir = Folder + QStringLiteral("/pam.d");
    const QString passwordFile = Folder + QStringLiteral("/logins");
    const QByteArray service = QStringLiteral("auth required pam_pwdfile.so pwdfile=%1\n"
                                              "account required pam_permit.so\n"
                                              "session required pam_permit.so\n"
                                              "password required pam_deny.so\n")
                                   .arg(passwordFile)
                                   .toUtf8();
    QDir().mkpath(pamDir);
    for (const auto &[path, bytes] : {std::pair{passwordFile, passwords},
                                      std::pair{pamDir + QLatin1Char('/') + Service, service}}) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return fail(QStringLiteral("cannot write ") + path);
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return true;
}

QStringList PrivatePamCommand(const QString &Folder, const QString &Command)
{
    // A folder over a folder: packages installed meanwhile add or replace
    // files inside the machine's /etc/pam.d, never the folder itself, so
    // nothing they do takes this mount away (a mount over a file goes when
    // the file is replaced).
    return {QStringLiteral("--mount"),
            QStringLiteral("--propagation"),
            QStringLiteral("private"),
            QStringLiteral("sh"),
            QStringLiteral("-c"),
            QStringLiteral("mount --bind '%1/pam.d' /etc/pam.d && %2").arg(Folder, Command)};
}

// --- cpu cgroups ------------------------------------------------------------------
//
// vsftpd and sshd make each connection a session of its own (setsid). With
// session autogrouping on (the kernel's default), a process outside every
// cpu cgroup is scheduled in a group made for its session, so each
// connection is a group of its own, and one that sleeps while the client
// works carries almost no weight when it wakes. On two cores saturated by
// test programs, such a connection was seen to stay runnable without any
// CPU for more than 12 s: vsftpd's log stopped between two lines, and the
// client's 12-second timeouts fired ("server response timeout",
// "Operation timed out") though nothing on the wire was lost. A cgroup of
// the server's own with the default weight starved the same way; one with
// the highest weight does not. Inside a cpu cgroup autogrouping does not
// apply, which is also how a service manager runs a server.

namespace {

struct TCpuHierarchy {
    QString Mount;    // where the hierarchy with the cpu controller is mounted
    QString OwnGroup; // this process's group in it
    bool Unified = false;
};

// The controllers and group of each line of /proc/PID/cgroup
// ("4:cpu,cpuacct:/x", "0::/x"): the group of the cpu controller, or of
// the unified hierarchy when no line names it.
QString cpuGroupIn(const QByteArray &CgroupFile, bool *Unified = nullptr)
{
    QString unified;
    for (const QByteArray &line : CgroupFile.split('\n')) {
        const QList<QByteArray> f = line.split(':');
        if (f.size() < 3)
            continue;
        const QByteArray path = line.mid(f[0].size() + f[1].size() + 2);
        if (f[1].split(',').contains("cpu")) {
            if (Unified)
                *Unified = false;
            return QString::fromLocal8Bit(path);
        }
        if (f[0] == "0" && f[1].isEmpty())
            unified = QString::fromLocal8Bit(path);
    }
    if (Unified)
        *Unified = true;
    return unified;
}

QByteArray readAll(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TCpuHierarchy cpuHierarchy()
{
    bool unified = true;
    const QString own = cpuGroupIn(readAll(QStringLiteral("/proc/self/cgroup")), &unified);
    for (const QByteArray &line : readAll(QStringLiteral("/proc/self/mountinfo")).split('\n')) {
        // "36 35 98:0 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu"
        const qsizetype dash = line.indexOf(" - ");
        const QList<QByteArray> before = line.left(dash).split(' ');
        const QList<QByteArray> after = line.mid(dash + 3).split(' ');
        if (dash < 0 || before.size() < 5 || after.size() < 3 || before[3] != "/")
            continue;
        const QString mount = QString::fromLocal8Bit(before[4]);
        if (!unified && after[0] == "cgroup" && after[2].split(',').contains("cpu"))
            return {mount, own, false};
        if (unified && after[0] == "cgroup2" &&
            readAll(mount + QStringLiteral("/cgroup.subtree_control"))
                .simplified()
                .split(' ')
                .contains("cpu"))
            return {mount, own, true};
    }
    return {};
}

} // namespace

QString TCpuGroup::GroupOf(qint64 Pid)
{
    return cpuGroupIn(readAll(QStringLiteral("/proc/%1/cgroup").arg(Pid)));
}

void TCpuGroup::Apply(QProcess &Process)
{
    Remove();
    const TCpuHierarchy h = cpuHierarchy();
    if (h.Mount.isEmpty() || h.OwnGroup != QLatin1String("/") || ::geteuid() != 0)
        return;
    // Groups left by test programs that died before removing theirs.
    const QDir mount(h.Mount);
    for (const QString &stale : mount.entryList({QStringLiteral("corvane-test-*")}, QDir::Dirs))
        if (!QFileInfo::exists(QStringLiteral("/proc/") + stale.section(QLatin1Char('-'), 2, 2)))
            ::rmdir(QFile::encodeName(mount.filePath(stale)).constData());
    static std::atomic<int> serial{0};
    const QString path =
        QStringLiteral("%1/corvane-test-%2-%3").arg(h.Mount).arg(::getpid()).arg(++serial);
    if (::mkdir(QFile::encodeName(path).constData(), 0755) != 0)
        return;
    FPath = path;
    // The highest weight: when a request comes, the server runs before the
    // test programs beside it, whose work waits for its answer anyway.
    QFile weight(path +
                 (h.Unified ? QStringLiteral("/cpu.weight") : QStringLiteral("/cpu.shares")));
    if (weight.open(QIODevice::WriteOnly))
        weight.write(h.Unified ? "10000" : "262144");
    const QByteArray procs = QFile::encodeName(path + QStringLiteral("/cgroup.procs"));
    // Runs in the child between fork and exec: system calls only. "0"
    // moves the writer itself.
    Process.setChildProcessModifier([procs] {
        const int fd = ::open(procs.constData(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(fd, "0", 1);
            ::close(fd);
        }
    });
}

void TCpuGroup::Remove()
{
    if (FPath.isEmpty())
        return;
    // The group can go once the last of its killed processes has exited.
    const QByteArray path = QFile::encodeName(FPath);
    for (int attempt = 0; attempt < 100 && ::rmdir(path.constData()) != 0 && errno == EBUSY;
         ++attempt)
        QThread::msleep(20);
    FPath.clear();
}

// Writes Config to ConfigFile and starts Program (its command with %1 for
// the configuration) in a namespace whose PAM services are those of
// Folder; true once it listens on Port.
static bool startWithPrivatePam(QProcess &Process, TCpuGroup &Group, const QString &Folder,
                                const QString &ConfigFile, const QString &Config,
                                const QString &Program, int Port, QString *Error)
{
    const QString name = QFileInfo(Program.section(QLatin1Char(' '), 0, 0)).fileName();
    QFile cfg(ConfigFile);
    if (!cfg.open(QIODevice::WriteOnly) || cfg.write(Config.toUtf8()) < 0) {
        if (Error)
            *Error = QStringLiteral("cannot write ") + ConfigFile;
        return false;
    }
    cfg.close();
    Process.setProcessChannelMode(QProcess::MergedChannels);
    Group.Apply(Process);
    Process.start(QStringLiteral("unshare"),
                  PrivatePamCommand(Folder, QStringLiteral("exec ") + Program.arg(ConfigFile)));
    if (!Process.waitForStarted(10000)) {
        if (Error)
            *Error = QStringLiteral("cannot start unshare/%1: ").arg(name) + Process.errorString();
        return false;
    }
    // A machine that lets the group be made but not joined (a container's
    // read-only controller, say) runs the server as before: said, not fatal.
    if (!Group.Path().isEmpty() &&
        !Group.Path().endsWith(TCpuGroup::GroupOf(Process.processId()))) {
        qWarning().noquote() << name << "did not start in its cpu cgroup" << Group.Path()
                             << "; it runs in the test's own group";
        Group.Remove();
    }
    if (!WaitUntil([&] { return portOpen(Port) || Process.state() == QProcess::NotRunning; },
                   20000) ||
        Process.state() == QProcess::NotRunning) {
        if (Error)
            *Error = QStringLiteral("%1 did not start (a private mount namespace needs root with "
                                    "CAP_SYS_ADMIN): ")
                         .arg(name) +
                     QString::fromLocal8Bit(Process.readAll());
        return false;
    }
    return true;
}

QString FtpServerPython()
{
    for (const QString &candidate :
         {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib, OpenSSL")});
        if (p.waitForStarted(5000) && p.waitForFinished(20000) &&
            p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return candidate;
    }
    return QString();
}

// --- FTP ------------------------------------------------------------------------

TFtpTestServer::TFtpTestServer() = default;

TFtpTestServer::~TFtpTestServer()
{
    Stop();
}

bool TFtpTestServer::NewCertificate(QString *Error, bool Expired)
{
    FCert = FDir.filePath(QStringLiteral("cert-%1.pem").arg(QDateTime::currentMSecsSinceEpoch()));
    if (Expired) {
        const QString python = FtpServerPython();
        if (python.isEmpty()) {
            if (Error)
                *Error = QStringLiteral("no Python with pyOpenSSL: install python3-openssl "
                                        "(tools/setup.sh)");
            return false;
        }
        return run(python,
                   {serverScript(), QStringLiteral("--make-cert"), FCert,
                    QStringLiteral("--not-before"), QStringLiteral("2020-01-01"),
                    QStringLiteral("--not-after"), QStringLiteral("2020-12-31")},
                   Error);
    }
    return run(QStringLiteral("openssl"),
               {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                QStringLiteral("-keyout"), FCert, QStringLiteral("-out"), FCert,
                QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                QStringLiteral("/CN=corvane-test-server")},
               Error);
}

bool TFtpTestServer::Start(const QString &Root, const TOptions &Options, QString *Error, int Port)
{
    Stop();
    const QString python = FtpServerPython();
    if (python.isEmpty()) {
        if (Error)
            *Error = QStringLiteral("no Python with pyftpdlib and pyOpenSSL: install "
                                    "python3-pyftpdlib and python3-openssl (tools/setup.sh)");
        return false;
    }
    FRoot = Root;
    QDir().mkpath(Root);
    QStringList args{serverScript(),
                     QStringLiteral("--root"),
                     Root,
                     QStringLiteral("--port"),
                     QString::number(Port),
                     QStringLiteral("--user"),
                     User(),
                     QStringLiteral("--password"),
                     Password(),
                     QStringLiteral("--tls"),
                     Options.Tls};
    if (Options.Tls != QLatin1String("none")) {
        if (FCert.isEmpty() && !NewCertificate(Error))
            return false;
        args << QStringLiteral("--cert") << FCert;
    }
    if (Options.NoMlsd)
        args << QStringLiteral("--no-mlsd");
    if (Options.NoRename)
        args << QStringLiteral("--no-rename");
    if (Options.FallbackList)
        args << QStringLiteral("--fallback-list");
    if (Options.Throttle > 0)
        args << QStringLiteral("--throttle") << QString::number(Options.Throttle);
    if (Options.CutUploads > 0)
        args << QStringLiteral("--cut-uploads") << QString::number(Options.CutUploads);
    if (Options.DropUnresumed > 0)
        args << QStringLiteral("--drop-unresumed") << QString::number(Options.DropUnresumed);
    if (Options.Log)
        args << QStringLiteral("--log");
    FProcess = std::make_unique<QProcess>();
    FProcess->start(python, args);
    if (!FProcess->waitForStarted(10000)) {
        if (Error)
            *Error = QStringLiteral("cannot start the FTP server: ") + FProcess->errorString();
        return false;
    }
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (!out.contains('\n') && timer.elapsed() < 30000) {
        FProcess->waitForReadyRead(200);
        out += FProcess->readAllStandardOutput();
        if (FProcess->state() == QProcess::NotRunning)
            break;
    }
    const QByteArray line = out.trimmed();
    if (!line.startsWith("PORT ")) {
        if (Error)
            *Error = QStringLiteral("the FTP server did not start: ") +
                     QString::fromLocal8Bit(out + FProcess->readAllStandardError());
        Stop();
        return false;
    }
    FPort = line.mid(5).toInt();
    return true;
}

QString TFtpTestServer::ServerLog()
{
    if (FProcess)
        FLog += FProcess->readAllStandardError();
    return QString::fromUtf8(FLog);
}

void TFtpTestServer::Stop()
{
    if (!FProcess)
        return;
    FLog += FProcess->readAllStandardError();
    KillTree(FProcess->processId());
    FProcess->waitForFinished(5000);
    FProcess.reset();
}

void TFtpTestServer::Kill()
{
    Stop();
}

// --- vsftpd -----------------------------------------------------------------------

TVsftpdTestServer::TVsftpdTestServer() = default;

TVsftpdTestServer::~TVsftpdTestServer()
{
    Stop();
}

QString TVsftpdTestServer::Root() const
{
    return FDir.filePath(QStringLiteral("home"));
}

void TVsftpdTestServer::Put(const QString &Relative, const QByteArray &Bytes) const
{
    const QString path = Root() + QLatin1Char('/') + Relative;
    QString at = QFileInfo(path).absolutePath();
    QDir().mkpath(at);
    while (at.startsWith(Root()) && at.size() > Root().size()) {
        ::chown(QFile::encodeName(at).constData(), FUid, FUid);
        at = QFileInfo(at).absolutePath();
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(Bytes);
    f.close();
    ::chown(QFile::encodeName(path).constData(), FUid, FUid);
}

QString TVsftpdTestServer::ServerLog() const
{
    QFile log(FDir.filePath(QStringLiteral("vsftpd.log")));
    log.open(QIODevice::ReadOnly);
    return QString::fromUtf8(log.readAll());
}

bool TVsftpdTestServer::Start(TTls Tls, QString *Error)
{
    Stop();
    if (!QFileInfo::exists(QStringLiteral("/usr/sbin/vsftpd"))) {
        if (Error)
            *Error = QStringLiteral("/usr/sbin/vsftpd is missing: install vsftpd (tools/setup.sh)");
        return false;
    }
    if (FUid == 0) {
        // Virtual users work as the account Debian's vsftpd package makes.
        FUid = AccountUid(QStringLiteral("ftp"));
        if (FUid == uint(-1)) {
            FUid = 0;
            if (Error)
                *Error = QStringLiteral("the account \"ftp\" that the vsftpd package makes is "
                                        "missing: reinstall vsftpd (tools/setup.sh)");
            return false;
        }
        // The account walks through the run's folder to its home.
        ::chmod(QFile::encodeName(FDir.path()).constData(), 0711);
        QDir().mkpath(Root());
        QDir().mkpath(FDir.filePath(QStringLiteral("empty")));
        ::chown(QFile::encodeName(Root()).constData(), FUid, FUid);
        if (!WritePamService(FDir.path(), QStringLiteral("corvane-vsftpd"),
                             {TPrivateLogin{User(), Password()}}, Error))
            return false;
    }
    const QString cert = FDir.filePath(QStringLiteral("cert.pem"));
    if (Tls != None && !QFileInfo::exists(cert) &&
        !run(QStringLiteral("openssl"),
             {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
              QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
              QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
              QStringLiteral("-keyout"), cert, QStringLiteral("-out"), cert,
              QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
              QStringLiteral("/CN=corvane-vsftpd-test")},
             Error))
        return false;
    FPort = FreePort();
    // Debian's settings for local logins; only what a loopback run needs
    // besides (address, port, foreground, our folders) is added. TLS
    // keeps vsftpd's defaults, require_ssl_reuse=YES among them, and
    // ascii_upload_enable stays at its default NO.
    QString config = QStringLiteral("listen=YES\n"
                                    "listen_address=127.0.0.1\n"
                                    "listen_port=%1\n"
                                    "background=NO\n"
                                    "anonymous_enable=NO\n"
                                    "local_enable=YES\n"
                                    "write_enable=YES\n"
                                    "local_umask=022\n"
                                    "use_localtime=YES\n"
                                    // A virtual user of our own PAM
                                    // database, working as "ftp".
                                    "pam_service_name=corvane-vsftpd\n"
                                    "guest_enable=YES\n"
                                    "guest_username=ftp\n"
                                    "virtual_use_local_privs=YES\n"
                                    "local_root=%4\n"
                                    "secure_chroot_dir=%2\n"
                                    // The protocol log (for failures) is
                                    // written only with the transfer log.
                                    "xferlog_enable=YES\n"
                                    "log_ftp_protocol=YES\n"
                                    "debug_ssl=YES\n"
                                    "vsftpd_log_file=%3\n")
                         .arg(FPort)
                         .arg(FDir.filePath(QStringLiteral("empty")),
                              FDir.filePath(QStringLiteral("vsftpd.log")), Root());
    if (Tls != None)
        config +=
            QStringLiteral("ssl_enable=YES\nrsa_cert_file=%1\nrsa_private_key_file=%1\n").arg(cert);
    if (Tls == Implicit)
        config += QStringLiteral("implicit_ssl=YES\n");
    if (IdleTimeout > 0)
        config += QStringLiteral("idle_session_timeout=%1\n").arg(IdleTimeout);
    const QString configFile = FDir.filePath(QStringLiteral("vsftpd.conf"));
    FProcess = std::make_unique<QProcess>();
    if (!startWithPrivatePam(*FProcess, FCpuGroup, FDir.path(), configFile, config,
                             QStringLiteral("/usr/sbin/vsftpd '%1'"), FPort, Error)) {
        Stop();
        return false;
    }
    return true;
}

void TVsftpdTestServer::KillSessions()
{
    if (!FProcess)
        return;
    // The listener is the program unshare started; every session is a
    // process it forked (with its own helpers below it).
    qint64 listener = FProcess->processId();
    for (const qint64 kid : childrenOf(listener))
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(kid)).symLinkTarget().endsWith("vsftpd"))
            listener = kid;
    for (const qint64 session : childrenOf(listener))
        KillTree(session);
}

void TVsftpdTestServer::Stop()
{
    if (!FProcess)
        return;
    KillTree(FProcess->processId());
    FProcess->waitForFinished(5000);
    FProcess.reset();
    FCpuGroup.Remove();
}

// --- SSH ------------------------------------------------------------------------

TSshTestServer::TSshTestServer() = default;

TSshTestServer::~TSshTestServer()
{
    Stop();
}

QString TSshTestServer::KeyFile() const
{
    return FDir.filePath(QStringLiteral("user_plain"));
}

QString TSshTestServer::PhraseKeyFile() const
{
    return FDir.filePath(QStringLiteral("user_phrase"));
}

QString TSshTestServer::PemPhraseKeyFile() const
{
    return FDir.filePath(QStringLiteral("user_pem"));
}

bool TSshTestServer::NewHostKey(QString *Error)
{
    const QString key = FDir.filePath(QStringLiteral("host_key"));
    QFile::remove(key);
    QFile::remove(key + QStringLiteral(".pub"));
    return run(QStringLiteral("ssh-keygen"),
               {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                QStringLiteral("-N"), QString(), QStringLiteral("-f"), key},
               Error);
}

bool TSshTestServer::makeKeys(QString *Error)
{
    if (FKeysMade)
        return true;
    if (::geteuid() != 0) {
        if (Error)
            *Error = QStringLiteral("the SSH tests run sshd with a password login for root and "
                                    "need to run as root (as CI does)");
        return false;
    }
    if (!QFileInfo::exists(QStringLiteral("/usr/sbin/sshd"))) {
        if (Error)
            *Error = QStringLiteral("/usr/sbin/sshd is missing: install openssh-server "
                                    "(tools/setup.sh)");
        return false;
    }
    const QString keygen = QStringLiteral("ssh-keygen");
    if (!NewHostKey(Error) ||
        !run(keygen,
             {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
              QStringLiteral("-N"), QString(), QStringLiteral("-f"), KeyFile()},
             Error) ||
        !run(keygen,
             {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
              QStringLiteral("-N"), KeyPhrase(), QStringLiteral("-f"), PhraseKeyFile()},
             Error) ||
        !run(keygen,
             {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ecdsa"),
              QStringLiteral("-m"), QStringLiteral("PEM"), QStringLiteral("-N"), KeyPhrase(),
              QStringLiteral("-f"), PemPhraseKeyFile()},
             Error))
        return false;
    QByteArray keys;
    for (const QString &k : {KeyFile(), PhraseKeyFile(), PemPhraseKeyFile()}) {
        QFile pub(k + QStringLiteral(".pub"));
        pub.open(QIODevice::ReadOnly);
        keys += pub.readAll();
    }
    QFile authorized(FDir.filePath(QStringLiteral("authorized_keys")));
    if (!authorized.open(QIODevice::WriteOnly) || authorized.write(keys) != keys.size())
        return false;
    authorized.close();

    // The chrooted account, one every system has: its jail belongs to
    // root, its folder www to it.
    FJailUid = AccountUid(JailUser());
    if (FJailUid == uint(-1)) {
        if (Error)
            *Error = QStringLiteral("the system has no account \"%1\"").arg(JailUser());
        return false;
    }
    const QString www = JailHome() + QStringLiteral("/www");
    QDir().mkpath(www);
    if (::chown(QFile::encodeName(JailHome()).constData(), 0, 0) != 0 ||
        ::chmod(QFile::encodeName(JailHome()).constData(), 0755) != 0 ||
        ::chown(QFile::encodeName(www).constData(), FJailUid, FJailUid) != 0) {
        if (Error)
            *Error = QStringLiteral("cannot set the owners of the SFTP jail");
        return false;
    }
    // sshd asks PAM: root and the jailed account have passwords of the
    // test's own there, and the machine's accounts keep theirs.
    if (!WritePamService(FDir.path(), QStringLiteral("sshd"),
                         {TPrivateLogin{QStringLiteral("root"), Password()},
                          TPrivateLogin{JailUser(), JailPassword()}},
                         Error))
        return false;
    QDir().mkpath(QStringLiteral("/run/sshd")); // sshd's privilege separation folder
    FKeysMade = true;
    return true;
}

bool TSshTestServer::Start(const TOptions &Options, QString *Error, int Port)
{
    Stop();
    if (!makeKeys(Error))
        return false;
    FPort = Port > 0 ? Port : FreePort();
    QString config =
        QStringLiteral("Port %1\n"
                       "ListenAddress 127.0.0.1\n"
                       "HostKey %2\n"
                       "PidFile none\n"
                       "AuthorizedKeysFile %3\n"
                       "StrictModes no\n"
                       "PermitRootLogin yes\n"
                       "PasswordAuthentication yes\n"
                       "KbdInteractiveAuthentication no\n"
                       "UsePAM yes\n"
                       "Subsystem sftp %4\n"
                       "LogLevel %5\n")
            .arg(FPort)
            .arg(FDir.filePath(QStringLiteral("host_key")),
                 FDir.filePath(QStringLiteral("authorized_keys")),
                 // A session's stderr goes to the client: the
                 // requests go to a file of their own.
                 Options.LogRequests ? QStringLiteral("/usr/lib/openssh/sftp-server -e -l VERBOSE "
                                                      "2>>'%1'")
                                           .arg(FDir.filePath(QStringLiteral("requests.log")))
                                     : QStringLiteral("internal-sftp"),
                 // What the session negotiated and received.
                 Options.LogRequests ? QStringLiteral("DEBUG1") : QStringLiteral("ERROR"));
    QFile::remove(FDir.filePath(QStringLiteral("requests.log")));
    if (!Options.Ciphers.isEmpty())
        config += QStringLiteral("Ciphers %1\n").arg(Options.Ciphers);
    // The usual hosting layout: the account sees its root-owned home as "/".
    config += QStringLiteral("Match User %1\n"
                             "    ChrootDirectory %2\n"
                             "    ForceCommand internal-sftp\n")
                  .arg(JailUser(), JailHome());
    const QString configFile = FDir.filePath(QStringLiteral("sshd_config"));
    FProcess = std::make_unique<QProcess>();
    if (!startWithPrivatePam(*FProcess, FCpuGroup, FDir.path(), configFile, config,
                             QStringLiteral("/usr/sbin/sshd -D -e -f '%1'"), FPort, Error)) {
        Stop();
        return false;
    }
    return true;
}

QString TSshTestServer::ServerLog() const
{
    return FProcess ? QString::fromLocal8Bit(FProcess->readAll()) : QString();
}

QString TSshTestServer::RequestLog() const
{
    QFile log(FDir.filePath(QStringLiteral("requests.log")));
    log.open(QIODevice::ReadOnly);
    return QString::fromUtf8(log.readAll());
}

void TSshTestServer::Stop()
{
    if (!FProcess)
        return;
    KillTree(FProcess->processId());
    FProcess->waitForFinished(5000);
    FProcess.reset();
    FCpuGroup.Remove();
}

void TSshTestServer::Kill()
{
    Stop();
}

} // namespace publishing_tests
