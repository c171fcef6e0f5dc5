#pragma once

// The servers the user has chosen to trust although nothing else vouched
// for them: TLS certificates that no authority signed (or not for that
// name) and SSH host keys. One line per host, port and kind:
//
//     <host>:<port> <kind> <fingerprint>
//
// where kind is "tls" or an SSH key type and the fingerprint is
// "SHA256:" + base64, as OpenSSH prints it. The file is ours alone and
// private to the user (0600); it is read again on every check, so several
// connections and program instances see each other's choices.

#include <QMutex>
#include <QString>
#include <QStringList>

namespace publishing {

class TKnownHosts {
public:
    enum TVerdict { Known, Unknown, Changed };

    // The default file lies in the program's configuration folder.
    explicit TKnownHosts(const QString &FileName = DefaultFileName());

    static QString DefaultFileName();
    QString FileName() const { return FFileName; }

    // Known: the same fingerprint is remembered. Changed: another one is
    // remembered for the host, port and kind. Unknown: none is.
    TVerdict Check(const QString &Host, int Port, const QString &Kind,
                   const QString &Fingerprint) const;
    // The fingerprint remembered for the host, port and kind; empty if none.
    QString Fingerprint(const QString &Host, int Port, const QString &Kind) const;
    // The kinds remembered for a host (SSH key types prefer these).
    QStringList KindsFor(const QString &Host, int Port) const;
    // Remembers a fingerprint in place of any other for the host, port and
    // kind. False, with the reason, when the file cannot be written.
    bool Remember(const QString &Host, int Port, const QString &Kind, const QString &Fingerprint,
                  QString *Error = nullptr);
    bool Forget(const QString &Host, int Port, const QString &Kind, QString *Error = nullptr);

    // The one store the program's connections share.
    static TKnownHosts &Instance();

private:
    struct Entry {
        QString HostPort, Kind, Fingerprint;
    };
    QList<Entry> read() const;
    bool write(const QList<Entry> &Entries, QString *Error);
    static QString hostPort(const QString &Host, int Port);

    QString FFileName;
    mutable QMutex FLock;
};

// "SHA256:" + unpadded base64 of the SHA-256 digest of Data.
QString Sha256Fingerprint(const QByteArray &Data);

} // namespace publishing
