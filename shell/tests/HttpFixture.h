/*
 * Serves scripted replies to a test from inside the test's own process. The test fills Replies,
 * starts listening and passes addresses from Url to the code it exercises. Each connection gets
 * its own socket, whose handler gathers bytes up to the end of the request head, records the
 * request, looks up its path and sends the reply. This runs in Qt signal handlers, so the test has
 * to keep events processed while it waits.
 */
#pragma once

// A small HTTP and HTTPS server on 127.0.0.1 for the download and
// notification tests: each path answers with a status and a body, or never
// answers, or breaks off within the body. The HTTPS side uses a throw-away
// self-signed certificate made with openssl in a temporary folder.

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

struct TestReply {
    int Status = 200;
    QByteArray Body;
    bool Never = false;     // accept, read, never answer
    bool Truncated = false; // announce more than is sent, then close
};

class TestHttpServer : public QTcpServer {
public:
    // Tls alone picks the socket kind and the scheme in Url. StartTls only stores the certificate
    // and key, so pass true here before using it.
    explicit TestHttpServer(bool Tls = false) : FTls(Tls) {}

    // Keyed by path with the leading slash and without the query; a path not in the table gets a
    // 404.
    QHash<QString, TestReply> Replies;
    QStringList Requests; // the request lines' targets, in order
    QList<QByteArray> RawRequests;

    bool StartTls(const QSslCertificate &Certificate, const QSslKey &Key)
    {
        FCertificate = Certificate;
        FKey = Key;
        // Port 0 lets the system pick a free port, which Url reads back, so call Url only after
        // listening has succeeded.
        return listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    }
    bool Start() { return listen(QHostAddress(QStringLiteral("127.0.0.1")), 0); }
    QString Url(const QString &Path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(FTls ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(serverPort())
            .arg(Path);
    }

protected:
    void incomingConnection(qintptr Descriptor) override
    {
        QTcpSocket *socket = nullptr;
        if (FTls) {
            auto *ssl = new QSslSocket(this);
            ssl->setSocketDescriptor(Descriptor);
            // The certificate and key must be set before the handshake starts below.
            ssl->setLocalCertificate(FCertificate);
            ssl->setPrivateKey(FKey);
            ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
            ssl->startServerEncryption();
            socket = ssl;
        } else {
            socket = new QTcpSocket(this);
            socket->setSocketDescriptor(Descriptor);
        }
        // On the heap because a request may arrive in several pieces, long after this call has
        // returned; the disconnected handler frees it.
        auto *buffer = new QByteArray;
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const int end = int(buffer->indexOf("\r\n\r\n"));
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end);
            RawRequests << head;
            // "GET /a?b=1 HTTP/1.1" gives the target "/a?b=1" and the path "/a"; value() yields an
            // empty string where a malformed line has no second word.
            const QList<QByteArray> words = head.split('\n').value(0).split(' ');
            const QString target = QString::fromLatin1(words.value(1));
            Requests << target;
            const QString path = target.section(QLatin1Char('?'), 0, 0);
            const TestReply reply = Replies.value(path, TestReply{404, "not here"});
            buffer->clear();
            // The request is already recorded, and the connection stays open until the client
            // gives up.
            if (reply.Never)
                return;
            QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.Status) +
                             (reply.Status == 200 ? " OK" : " Error") + "\r\n";
            // A truncated 10-byte body is announced as 1010, so the client sees the connection
            // close 1000 bytes early.
            const qsizetype announced =
                reply.Truncated ? reply.Body.size() + 1000 : reply.Body.size();
            out += "Content-Length: " + QByteArray::number(announced) + "\r\n";
            out += "Connection: close\r\n\r\n" + reply.Body;
            socket->write(out);
            socket->flush();
            // Closes only after pending data is written.
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
    }

private:
    bool FTls;
    QSslCertificate FCertificate;
    QSslKey FKey;
};

// A self-signed certificate for 127.0.0.1, made fresh in Folder.
inline bool MakeSelfSignedCertificate(const QString &Folder, QSslCertificate &Certificate,
                                      QSslKey &Key)
{
    QProcess openssl;
    openssl.setWorkingDirectory(Folder);
    // With -nodes the key file has no passphrase, so QSslKey can read it directly.
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out",
                   "cert.pem", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1"});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return false;
    QFile cert(Folder + QStringLiteral("/cert.pem")), key(Folder + QStringLiteral("/key.pem"));
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return false;
    Certificate = QSslCertificate(cert.readAll(), QSsl::Pem);
    Key = QSslKey(key.readAll(), QSsl::Rsa, QSsl::Pem);
    // Unparsable PEM data yields null objects, not an error.
    return !Certificate.isNull() && !Key.isNull();
}
