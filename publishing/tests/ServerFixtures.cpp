#include "ServerFixtures.h"

#include "testing/TestFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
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
    QElapsedTimer timer;
    timer.start();
    while (!Predicate()) {
        if (timer.elapsed() > TimeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

int FreePort()
{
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

bool TFtpTestServer::NewCertificate(QString *Error)
{
    FCert = FDir.filePath(QStringLiteral("cert-%1.pem").arg(QDateTime::currentMSecsSinceEpoch()));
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

    // sshd checks passwords against the shadow file. A copy with a known
    // password for root is mounted over it in a mount namespace of sshd's
    // own, so the machine's accounts stay as they are.
    QFile shadow(QStringLiteral("/etc/shadow"));
    if (!shadow.open(QIODevice::ReadOnly)) {
        if (Error)
            *Error = QStringLiteral("cannot read /etc/shadow");
        return false;
    }
    QByteArray hash;
    if (!run(QStringLiteral("openssl"),
             {QStringLiteral("passwd"), QStringLiteral("-6"), QStringLiteral("-salt"),
              QStringLiteral("corvanetest"), Password()},
             Error, &hash))
        return false;
    QByteArray copy;
    bool hadRoot = false;
    for (const QByteArray &line : shadow.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        QList<QByteArray> fields = line.split(':');
        if (fields.value(0) == "root" && fields.size() > 2) {
            fields[1] = hash.trimmed();
            fields[2] = "19000";
            hadRoot = true;
        }
        copy += fields.join(':') + '\n';
    }
    if (!hadRoot)
        copy += "root:" + hash.trimmed() + ":19000:0:99999:7:::\n";
    QFile out(FDir.filePath(QStringLiteral("shadow")));
    if (!out.open(QIODevice::WriteOnly) || out.write(copy) != copy.size())
        return false;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.close();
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
    QString config = QStringLiteral("Port %1\n"
                                    "ListenAddress 127.0.0.1\n"
                                    "HostKey %2\n"
                                    "PidFile none\n"
                                    "AuthorizedKeysFile %3\n"
                                    "StrictModes no\n"
                                    "PermitRootLogin yes\n"
                                    "PasswordAuthentication yes\n"
                                    "KbdInteractiveAuthentication no\n"
                                    "UsePAM no\n"
                                    "Subsystem sftp internal-sftp\n"
                                    "LogLevel ERROR\n")
                         .arg(FPort)
                         .arg(FDir.filePath(QStringLiteral("host_key")),
                              FDir.filePath(QStringLiteral("authorized_keys")));
    if (!Options.Ciphers.isEmpty())
        config += QStringLiteral("Ciphers %1\n").arg(Options.Ciphers);
    const QString configFile = FDir.filePath(QStringLiteral("sshd_config"));
    QFile cfg(configFile);
    if (!cfg.open(QIODevice::WriteOnly))
        return false;
    cfg.write(config.toUtf8());
    cfg.close();
    FProcess = std::make_unique<QProcess>();
    FProcess->setProcessChannelMode(QProcess::MergedChannels);
    FProcess->start(QStringLiteral("unshare"),
                    {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                     QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("mount --bind '%1' /etc/shadow && exec /usr/sbin/sshd -D -e "
                                    "-f '%2'")
                         .arg(FDir.filePath(QStringLiteral("shadow")), configFile)});
    if (!FProcess->waitForStarted(10000)) {
        if (Error)
            *Error = QStringLiteral("cannot start unshare/sshd: ") + FProcess->errorString();
        return false;
    }
    if (!WaitUntil([&] { return portOpen(FPort) || FProcess->state() == QProcess::NotRunning; },
                   20000) ||
        FProcess->state() == QProcess::NotRunning) {
        if (Error)
            *Error = QStringLiteral("sshd did not start (a private mount namespace needs "
                                    "root with CAP_SYS_ADMIN): ") +
                     QString::fromLocal8Bit(FProcess->readAll());
        Stop();
        return false;
    }
    return true;
}

void TSshTestServer::Stop()
{
    if (!FProcess)
        return;
    KillTree(FProcess->processId());
    FProcess->waitForFinished(5000);
    FProcess.reset();
}

void TSshTestServer::Kill()
{
    Stop();
}

} // namespace publishing_tests
