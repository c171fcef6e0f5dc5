/*
 * Carries one message per connection over a local socket and answers with a single byte once it is
 * handled. The server accepts connections through the event loop, drops peers of another user and
 * gathers bytes until a whole frame is there; then the handler runs and the acknowledgement
 * follows. The sender builds the same frame, blocks under a single deadline and turns the outcome
 * into a ChannelSendResult. Both sides must agree on the layout: magic, 32-bit little-endian
 * length, payload.
 */
#include "platform/LocalChannel.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QVariant>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kMagic[8] = {'C', 'O', 'R', 'V', 'A', 'N', 'E', '\1'};
// Eight bytes of magic plus four of length, so a 2-byte message travels as 14 bytes.
constexpr int kHeaderSize = 12;
constexpr char kAck = '\x06';
// A sender that connects and then stalls is dropped after this long.
constexpr int kReadLimitMs = 5000;

bool sameUserPeer(QLocalSocket *socket)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    // The kernel supplies the peer's user id, not the peer itself. When it cannot be read, the
    // peer counts as a stranger.
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

} // namespace

LocalChannelServer::LocalChannelServer(QObject *parent) : QObject(parent) {}

LocalChannelServer::~LocalChannelServer()
{
    close();
}

bool LocalChannelServer::listen(const QString &path)
{
    // Closing first also keeps the probe below from reaching this object's own earlier server.
    close();
    // A live listener answers; the path is then taken. (Listening with
    // socket options would silently replace its socket file.)
    {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(500)) {
            probe.abort();
            return false;
        }
    }
    // What is left at the path belongs to a process that ended.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    if (!m_server->listen(path)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    // The folder is private already; the socket need not be more open.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // Set only on success; after a failed listen path() stays empty.
    m_path = path;
    connect(m_server, &QLocalServer::newConnection, this, &LocalChannelServer::acceptConnections);
    return true;
}

void LocalChannelServer::close()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    m_path.clear();
}

bool LocalChannelServer::isListening() const
{
    return m_server && m_server->isListening();
}

void LocalChannelServer::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!sameUserPeer(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The timer is a child of the socket and goes with it. Its abort leads to disconnected,
        // which deletes both.
        auto *limit = new QTimer(socket);
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, socket, &QLocalSocket::abort);
        limit->start(kReadLimitMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that came in before readyRead was connected would raise no signal of their own.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

// Runs again as bytes arrive. Until the frame is complete it only peeks, so a partial frame stays
// buffered and the next call starts over from the header.
void LocalChannelServer::readFrom(QLocalSocket *socket)
{
    if (socket->property("handled").toBool())
        return;
    if (socket->bytesAvailable() < kHeaderSize)
        return;
    const QByteArray header = socket->peek(kHeaderSize);
    if (!header.startsWith(QByteArray(kMagic, sizeof kMagic))) {
        socket->abort();
        return;
    }
    const quint32 size = qFromLittleEndian<quint32>(header.constData() + sizeof kMagic);
    // An oversized message is refused from its header alone, without waiting for the payload. Zero
    // passes and gives an empty message.
    if (size > quint32(kMaxChannelMessage)) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < kHeaderSize + qint64(size))
        return;
    socket->read(kHeaderSize);
    const QByteArray message = socket->read(size);
    // Set before the handler runs: if that spins an event loop and more bytes arrive, no second
    // message is read.
    socket->setProperty("handled", true);
    if (m_handler)
        m_handler(message);
    socket->write(&kAck, 1);
    socket->flush();
    socket->disconnectFromServer();
}

ChannelSendResult sendChannelMessage(const QString &path, const QByteArray &message, int timeoutMs)
{
    if (message.size() > kMaxChannelMessage)
        return ChannelSendResult::Failed;
    // Connecting, writing and waiting for the answer share this limit: if the first two take 300
    // of 1000 ms, 700 remain for the last.
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
        switch (socket.error()) {
        // Either no socket file exists, or one does and no process listens on it.
        case QLocalSocket::ServerNotFoundError:
        case QLocalSocket::ConnectionRefusedError:
            return ChannelSendResult::NoListener;
        case QLocalSocket::SocketTimeoutError:
            return ChannelSendResult::TimedOut;
        default:
            return ChannelSendResult::Failed;
        }
    }
    QByteArray frame(kMagic, sizeof kMagic);
    char size[4];
    qToLittleEndian<quint32>(quint32(message.size()), size);
    frame.append(size, 4);
    frame.append(message);
    if (socket.write(frame) != frame.size())
        return ChannelSendResult::Failed;
    // The frame may still be queued; with no event loop needed, these waits do the sending.
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired())
            return ChannelSendResult::TimedOut;
        if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (socket.error() == QLocalSocket::SocketTimeoutError)
                return ChannelSendResult::TimedOut;
            return ChannelSendResult::Failed;
        }
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired())
            return ChannelSendResult::TimedOut;
        if (!socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (socket.error() == QLocalSocket::SocketTimeoutError || deadline.hasExpired())
                return ChannelSendResult::TimedOut;
            // The receiver dropped the connection without answering: it refused the message.
            return ChannelSendResult::Failed;
        }
    }
    char ack = 0;
    socket.read(&ack, 1);
    return ack == kAck ? ChannelSendResult::Delivered : ChannelSendResult::Failed;
}

} // namespace platform
