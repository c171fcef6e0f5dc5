#pragma once

// One-way messages between the processes of one user over a local socket in
// a private folder: the sender writes one framed message and waits for the
// receiver to say it handled it. Used to hand a second instance's command
// line to the running one.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace platform {

// Messages larger than this are refused by both sides.
inline constexpr int kMaxChannelMessage = 1 << 20;

class LocalChannelServer : public QObject {
    Q_OBJECT
public:
    explicit LocalChannelServer(QObject *parent = nullptr);
    ~LocalChannelServer() override;

    // Listens at Path (a socket file in a private folder). A socket file left
    // by a process that ended is replaced; one that answers is not, and the
    // answer is false.
    bool listen(const QString &path);
    void close();
    bool isListening() const;
    QString path() const { return m_path; }

    // Runs on the receiving thread for every well-formed message from a
    // process of the same user; the sender is told once it returns.
    using Handler = std::function<void(const QByteArray &message)>;
    void setHandler(Handler handler) { m_handler = std::move(handler); }

private:
    void acceptConnections();
    void readFrom(QLocalSocket *socket);

    QLocalServer *m_server = nullptr;
    QString m_path;
    Handler m_handler;
};

enum class ChannelSendResult {
    Delivered,  // the receiver handled the message
    NoListener, // nobody listens at the path
    TimedOut,   // a receiver took the connection but did not answer in time
    Failed      // anything else (the message could not be written, ...)
};

// Sends one message and waits at most timeoutMs for it to be handled.
// Blocks the calling thread; needs no event loop.
ChannelSendResult sendChannelMessage(const QString &path, const QByteArray &message, int timeoutMs);

} // namespace platform
