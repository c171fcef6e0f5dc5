#pragma once

// Real servers on 127.0.0.1 for the publishing tests and benches: an FTP
// and FTPS server (pyftpdlib, with a certificate made for the run), vsftpd
// as Debian ships it, and OpenSSH's sshd (host and user keys made for the
// run). Each is started by the test that needs it and stopped when the
// object goes; a missing server program makes start() fail with the
// reason, never skip.
//
// vsftpd and sshd check logins through PAM. Each runs in a mount namespace
// of its own whose /etc/pam.d holds only its service, checking passwords
// known to the test alone (pam_pwdfile): vsftpd's login is a virtual user
// working as the account "ftp" its package makes, sshd's are root and
// "nobody" (chrooted). No account file of the machine is read for a
// password, changed or covered.

#include "publishing/sites/ftp_lib.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace publishing_tests {

// Processes while predicate is false; true when it turned true in time.
bool WaitUntil(const std::function<bool()> &Predicate, int TimeoutMs = 20000);

// A free TCP port on 127.0.0.1 for a server started as another program,
// outside the range of ports the kernel hands out on its own.
int FreePort();

// Kills a process and everything it started, by process id.
void KillTree(qint64 Pid);

class TFtpTestServer {
public:
    struct TOptions {
        QString Tls = QStringLiteral("none"); // none, explicit, implicit
        bool NoMlsd = false;
        bool NoRename = false;
        bool FallbackList = false;
        int Throttle = 0; // bytes a second on the data channel
        // An upload's data channel is closed after this many bytes (a
        // failure that leaves the control connection alive).
        int CutUploads = 0;
        // The first protected data channels that cannot resume the
        // client's TLS session, dropped without a "522".
        int DropUnresumed = 0;
        bool Log = false; // commands to ServerLog()
    };

    TFtpTestServer();
    ~TFtpTestServer();

    // Serves Root (made when missing). Port 0 picks a free one; a given
    // port lets a test start the server again where it was.
    bool Start(const QString &Root, const TOptions &Options, QString *Error, int Port = 0);
    void Stop();
    // Stops the server and every connection it holds, at once.
    void Kill();

    int Port() const { return FPort; }
    QString User() const { return QStringLiteral("tester"); }
    QString Password() const { return QStringLiteral("secret"); }
    QString Root() const { return FRoot; }
    QString ServerLog();
    // A fresh self-signed certificate (the next Start uses it); an expired
    // one was valid through 2020 only.
    bool NewCertificate(QString *Error, bool Expired = false);

private:
    QTemporaryDir FDir;
    std::unique_ptr<QProcess> FProcess;
    QString FRoot;
    QString FCert;
    int FPort = 0;
    QByteArray FLog;
};

// A login of a server's own PAM database, for a virtual user or an
// account the system already has; its password is known only there.
struct TPrivateLogin {
    QString Name;
    QString Password;
};

// Writes the PAM service Service into Folder/pam.d, checking the passwords
// of Logins with pam_pwdfile; PrivatePamCommand runs Command (by sh) in a
// mount namespace that sees Folder/pam.d as /etc/pam.d. The machine's own
// account files are never changed nor covered. Needs root.
bool WritePamService(const QString &Folder, const QString &Service,
                     const QList<TPrivateLogin> &Logins, QString *Error);
QStringList PrivatePamCommand(const QString &Folder, const QString &Command);
// The user id of an account of the machine; uint(-1) when there is none.
uint AccountUid(const QString &Name);

// A cpu cgroup of its own for a server and every process it starts, as a
// service manager gives each service. vsftpd and sshd make each connection
// a session of its own; outside any cpu cgroup the kernel schedules each
// session as a group of its own, and on saturated cores such a new group
// can wait many seconds before it runs (see ServerFixtures.cpp).
class TCpuGroup {
public:
    TCpuGroup() = default;
    TCpuGroup(const TCpuGroup &) = delete;
    TCpuGroup &operator=(const TCpuGroup &) = delete;
    ~TCpuGroup() { Remove(); }

    // Makes a fresh group and has Process put the program it starts into
    // it before it runs. Where the machine offers no cpu controller, or
    // this process already sits in a cpu cgroup of its own, nothing is
    // needed and nothing is done.
    void Apply(QProcess &Process);
    // Removes the group once its processes are gone.
    void Remove();
    // The group's folder, empty when none was made.
    QString Path() const { return FPath; }

    // The cpu cgroup of a process as /proc tells it ("/" for the root).
    static QString GroupOf(qint64 Pid);

private:
    QString FPath;
};

// vsftpd in its Debian defaults where they matter to a client (TLS
// session reuse required on data channels, ASCII uploads stored as
// received), serving a folder of its own to a virtual user.
class TVsftpdTestServer {
public:
    enum TTls { None, Explicit, Implicit };

    TVsftpdTestServer();
    ~TVsftpdTestServer();

    bool Start(TTls Tls, QString *Error);
    void Stop();
    // Seconds a session may stay idle before vsftpd ends it ("421
    // Timeout."); 0 keeps vsftpd's default. Taken by the next Start.
    int IdleTimeout = 0;
    // Ends every session the server runs at once, as a crash or a killed
    // process would; the server itself goes on listening.
    void KillSessions();

    int Port() const { return FPort; }
    qint64 Pid() const { return FProcess ? FProcess->processId() : 0; }
    QString User() const { return QStringLiteral("corvaneftp"); }
    QString Password() const { return QStringLiteral("vsftpd-test-pass"); }
    // The account the virtual user works as ("ftp").
    uint Uid() const { return FUid; }
    // The user's folder, where a login starts.
    QString Root() const;
    // Writes a file below Root owned by the account, as an upload would be.
    void Put(const QString &Relative, const QByteArray &Bytes) const;
    QString ServerLog() const;

private:
    QTemporaryDir FDir;
    std::unique_ptr<QProcess> FProcess;
    TCpuGroup FCpuGroup;
    int FPort = 0;
    uint FUid = 0;
};

class TSshTestServer {
public:
    struct TOptions {
        QString Ciphers; // empty: sshd's defaults
        // Root's SFTP requests to RequestLog(), the session's negotiation
        // and SSH messages to ServerLog().
        bool LogRequests = false;
    };
    // The chrooted SFTP account: its jail belongs to root (as
    // ChrootDirectory wants) and holds the account's own folder "www".
    static QString JailUser() { return QStringLiteral("nobody"); }
    QString JailPassword() const { return QStringLiteral("jail-test-pass"); }
    QString JailHome() const { return FJail.path(); }
    uint JailUid() const { return FJailUid; }

    TSshTestServer();
    ~TSshTestServer();

    // Makes the keys once, then starts sshd. Port 0 picks a free one.
    bool Start(const TOptions &Options, QString *Error, int Port = 0);
    void Stop();
    // Stops sshd and every session it runs, at once.
    void Kill();
    // A new host key for the next Start.
    bool NewHostKey(QString *Error);

    int Port() const { return FPort; }
    qint64 Pid() const { return FProcess ? FProcess->processId() : 0; }
    QString User() const { return QStringLiteral("root"); }
    QString Password() const { return QStringLiteral("ssh-test-pass"); }
    QString KeyFile() const;       // no pass phrase
    QString PhraseKeyFile() const; // OpenSSH format, protected
    // PEM (ECDSA), protected. Not RSA: libssh2 1.10 signs RSA with SHA-1,
    // which current sshd refuses.
    QString PemPhraseKeyFile() const;
    QString KeyPhrase() const { return QStringLiteral("key phrase 1"); }
    QString Folder() const { return FDir.path(); }
    // What sshd said so far (errors only).
    QString ServerLog() const;
    // What root's SFTP sessions asked for, with LogRequests.
    QString RequestLog() const;

private:
    bool makeKeys(QString *Error);
    QTemporaryDir FDir;
    std::unique_ptr<QProcess> FProcess;
    TCpuGroup FCpuGroup;
    int FPort = 0;
    bool FKeysMade = false;
    uint FJailUid = 0;
    // sshd wants every folder above a chroot owned by root and closed to
    // others, which /tmp is not.
    QTemporaryDir FJail{QStringLiteral("/run/corvane-sftp-jail-XXXXXX")};
};

// The Python interpreter that has pyftpdlib (Debian's), or empty.
QString FtpServerPython();

// A stored site record for the running sshd, logging in with its password.
publishing::TFtpSite SshSiteOf(const TSshTestServer &Server, const QString &Name);
// The same for the chrooted account, starting in its folder "/www".
publishing::TFtpSite JailSiteOf(const TSshTestServer &Server, const QString &Name);
// A stored site record for a running vsftpd.
publishing::TFtpSite VsftpdSiteOf(const TVsftpdTestServer &Server, publishing::TFtpServerType Type,
                                  const QString &Name);

} // namespace publishing_tests
