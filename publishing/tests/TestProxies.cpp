/*
 * Each accepted connection gets a session object, which collects the client's bytes in a buffer
 * and answers the proxy's own protocol from it. Once the client has named a server, or a
 * transparent proxy has accepted the login, the session opens a second socket, stops parsing and
 * hands both sockets to one shared relay. Sessions keep a reference to their proxy, read the
 * expected login from it and write what they saw into its public lists. The session and the second
 * socket are children of the client socket, so deleting that socket ends the whole session.
 */
#include "TestProxies.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QtEndian>

#include <functional>

namespace publishing_tests {

namespace {

// Relays every byte between two sockets once both are open; closing one
// closes the other. Bytes either side sent before the relay began go first.
void relayProxiedSockets(QTcpSocket *A, QTcpSocket *B)
{
    // One direction of the relay. To is the context object of both connections, so Qt drops them
    // when that socket is destroyed.
    const auto pump = [](QTcpSocket *From, QTcpSocket *To) {
        QObject::connect(From, &QTcpSocket::readyRead, To,
                         [From, To] { To->write(From->readAll()); });
        QObject::connect(From, &QTcpSocket::disconnected, To, [From, To] {
            // What is still buffered goes out before the close; disconnectFromHost sends waiting
            // data first and then closes.
            To->write(From->readAll());
            To->disconnectFromHost();
        });
    };
    pump(A, B);
    pump(B, A);
    // Bytes that arrived before the handlers were connected may raise no further readyRead, so
    // they are moved by hand.
    if (A->bytesAvailable())
        B->write(A->readAll());
    if (B->bytesAvailable())
        A->write(B->readAll());
}

bool listenOnLoopback(QTcpServer &Server, QString *Error)
{
    // Port 0 lets the system pick a free port, which Port() then reports.
    if (Server.listen(QHostAddress::LocalHost, 0))
        return true;
    if (Error)
        *Error = QStringLiteral("the test proxy cannot listen: ") + Server.errorString();
    return false;
}

// --- SOCKS 5 ---------------------------------------------------------------------

class TSocksSession : public QObject {
public:
    TSocksSession(QTcpSocket *Client, TSocksTestProxy &Proxy)
        : QObject(Client), FClient(Client), FProxy(Proxy)
    {
        connect(Client, &QTcpSocket::readyRead, this, &TSocksSession::step);
        // The deletion waits for the event loop, so a relay handler for the same disconnected
        // signal still runs on a live socket.
        connect(Client, &QTcpSocket::disconnected, Client, &QObject::deleteLater);
    }

private:
    enum TState { Greeting, Login, Request, Relaying };

    void fail(const QByteArray &Reply)
    {
        FClient->write(Reply);
        FClient->disconnectFromHost();
        FState = Relaying; // nothing more is read
    }

    void step()
    {
        if (FState == Relaying)
            return;
        // TCP may split or join messages anywhere. FIn grows until a message is whole: a return
        // below leaves the partial message for the next readyRead, and the loop goes on when
        // several came at once.
        FIn += FClient->readAll();
        for (;;) {
            const QByteArray &b = FIn;
            if (FState == Greeting) {
                // The second byte counts the methods that follow: 05 01 00 needs 2 + 1 = 3 bytes.
                // The quint8 cast keeps counts above 127 from turning negative where char is
                // signed.
                if (b.size() < 2 || b.size() < 2 + quint8(b[1]))
                    return;
                const QByteArray methods = b.mid(2, quint8(b[1]));
                FIn.remove(0, 2 + quint8(b[1]));
                const bool wantLogin = !FProxy.User.isEmpty();
                const char method = wantLogin ? 2 : 0;
                if (!methods.contains(method)) {
                    fail(QByteArray("\x05\xFF", 2));
                    return;
                }
                FClient->write(QByteArray("\x05", 1) + method);
                FState = wantLogin ? Login : Request;
            } else if (FState == Login) {
                if (b.size() < 2)
                    return;
                // With user "ann" and password "pw" the password's length is at index 2 + 3 = 5
                // and the message is 3 + 3 + 2 = 8 bytes long. Both texts are copied out before
                // the remove, because b is FIn itself.
                const int ulen = quint8(b[1]);
                if (b.size() < 3 + ulen)
                    return;
                const int plen = quint8(b[2 + ulen]);
                if (b.size() < 3 + ulen + plen)
                    return;
                const QString user = QString::fromUtf8(b.mid(2, ulen));
                const QString password = QString::fromUtf8(b.mid(3 + ulen, plen));
                FIn.remove(0, 3 + ulen + plen);
                if (user != FProxy.User || password != FProxy.Password) {
                    ++FProxy.Refused;
                    fail(QByteArray("\x01\x01", 2));
                    return;
                }
                FClient->write(QByteArray("\x01\x00", 2));
                FState = Request;
            } else if (FState == Request) {
                // Five bytes are needed because a host name carries its length in the fifth.
                // "localhost" gives an address length of 1 + 9 = 10, so the port starts at 14 and
                // the request has 16 bytes.
                if (b.size() < 5)
                    return;
                const int type = quint8(b[3]);
                int addressLength = type == 1 ? 4 : type == 4 ? 16 : 1 + quint8(b[4]);
                if (b.size() < 4 + addressLength + 2)
                    return;
                QString host;
                if (type == 1)
                    host = QHostAddress(qFromBigEndian<quint32>(b.constData() + 4)).toString();
                else if (type == 4)
                    host = QHostAddress(reinterpret_cast<const quint8 *>(b.constData() + 4))
                               .toString();
                else
                    host = QString::fromUtf8(b.mid(5, quint8(b[4])));
                const int port = qFromBigEndian<quint16>(b.constData() + 4 + addressLength);
                // Read before the remove below shifts the buffer that b refers to.
                const bool connectCommand = quint8(b[1]) == 1;
                FIn.remove(0, 4 + addressLength + 2);
                if (!connectCommand) {
                    // The length is passed because the reply contains zero bytes, at which a plain
                    // literal would be cut off.
                    fail(QByteArray("\x05\x07\x00\x01\x00\x00\x00\x00\x00\x00", 10));
                    return;
                }
                // From here step returns without reading, so later client bytes wait in the socket
                // until the relay picks them up.
                FState = Relaying;
                // Noted before the connection is tried, so a target that cannot be reached is
                // listed too.
                FProxy.Targets << host + QLatin1Char(':') + QString::number(port);
                auto *upstream = new QTcpSocket(FClient);
                QPointer<QTcpSocket> client(FClient);
                connect(upstream, &QTcpSocket::connected, FClient, [client, upstream, this] {
                    if (!client)
                        return;
                    client->write(QByteArray("\x05\x00\x00\x01\x7F\x00\x00\x01\x00\x00", 10));
                    client->write(FIn);
                    FIn.clear();
                    relayProxiedSockets(client, upstream);
                });
                // Only a failure outside the connected state is answered here; after that the
                // relay's disconnected handlers end the session.
                connect(upstream, &QTcpSocket::errorOccurred, FClient, [client, upstream] {
                    if (client && upstream->state() != QAbstractSocket::ConnectedState) {
                        client->write(QByteArray("\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00", 10));
                        client->disconnectFromHost();
                    }
                });
                upstream->connectToHost(host, quint16(port));
                return;
            } else {
                return;
            }
        }
    }

    QTcpSocket *FClient;
    TSocksTestProxy &FProxy;
    TState FState = Greeting;
    QByteArray FIn;
};

// --- FTP proxy ---------------------------------------------------------------------

class TFtpProxySession : public QObject {
public:
    TFtpProxySession(QTcpSocket *Client, TFtpTestProxy &Proxy)
        : QObject(Client), FClient(Client), FProxy(Proxy)
    {
        connect(Client, &QTcpSocket::readyRead, this, &TFtpProxySession::step);
        connect(Client, &QTcpSocket::disconnected, Client, &QObject::deleteLater);
        // In FTP the server side speaks first, so the client waits for this line before it logs
        // in.
        reply("220 Corvane test FTP proxy ready.");
    }

private:
    void reply(const QByteArray &Line) { FClient->write(Line + "\r\n"); }

    void step()
    {
        if (FRelaying)
            return;
        FIn += FClient->readAll();
        // A command that starts the relay also ends this loop, so lines after it are not taken for
        // proxy commands.
        for (qsizetype eol; !FRelaying && (eol = FIn.indexOf("\r\n")) >= 0;) {
            const QByteArray line = FIn.left(eol);
            FIn.remove(0, eol + 2);
            command(QString::fromUtf8(line));
        }
    }

    void command(const QString &Line)
    {
        const QString verb = Line.section(QLatin1Char(' '), 0, 0).toUpper();
        const QString arg = Line.section(QLatin1Char(' '), 1);
        FProxy.Commands << (verb == QLatin1String("PASS") ? QStringLiteral("PASS ****") : Line);
        if (verb == QLatin1String("USER")) {
            FUser = arg;
            reply("331 Proxy password required.");
        } else if (verb == QLatin1String("PASS")) {
            // USER is accepted unchecked; name and password are judged together here, so a wrong
            // name is refused only at PASS.
            if (FUser != FProxy.User || arg != FProxy.Password) {
                reply("530 Proxy login incorrect.");
                return;
            }
            FLoggedIn = true;
            if (FProxy.Mode == TFtpTestProxy::Transparent)
                connectTo(FProxy.TargetHost, FProxy.TargetPort);
            else
                reply("230 Proxy login accepted; name the site.");
        } else if ((verb == QLatin1String("SITE") && FProxy.Mode == TFtpTestProxy::Site) ||
                   (verb == QLatin1String("OPEN") && FProxy.Mode == TFtpTestProxy::Open)) {
            if (!FLoggedIn) {
                reply("530 Log in to the proxy first.");
                return;
            }
            const int colon = int(arg.lastIndexOf(QLatin1Char(':')));
            const QString host = colon > 0 ? arg.left(colon) : arg;
            const int port = colon > 0 ? arg.mid(colon + 1).toInt() : 21;
            connectTo(host, port);
        } else {
            reply("500 The proxy does not know that command here.");
        }
    }

    // Connects to the server and, once its greeting came, relays.
    void connectTo(const QString &Host, int Port)
    {
        // Set before the connection is made, so step leaves whatever the client sends meanwhile in
        // its socket.
        FRelaying = true;
        auto *upstream = new QTcpSocket(FClient);
        QPointer<QTcpSocket> client(FClient);
        auto greeting = std::make_shared<QByteArray>();
        connect(upstream, &QTcpSocket::readyRead, FClient, [this, client, upstream, greeting] {
            if (!client || greeting->endsWith("\r\n"))
                return;
            *greeting += upstream->read(1);
            // Reading byte by byte stops exactly at the line end; anything the server sent after
            // it stays in the socket for the relay.
            while (!greeting->endsWith("\r\n") && upstream->bytesAvailable())
                *greeting += upstream->read(1);
            if (!greeting->endsWith("\r\n"))
                return;
            // Drops the code and the blank: "220 ready" becomes "ready", ready to be put behind
            // the proxy's own code.
            const QByteArray text = greeting->mid(4).trimmed();
            switch (FProxy.Mode) {
            case TFtpTestProxy::Site:
                client->write("220 " + text + "\r\n");
                break;
            case TFtpTestProxy::Open:
                client->write("200 Connected to the site.\r\n220 " + text + "\r\n");
                break;
            case TFtpTestProxy::Transparent:
                client->write("230 Proxy login accepted, connected to the site.\r\n");
                break;
            }
            // Removes the greeting and error handlers, which have FClient as context. It has to
            // come before the relay starts, since the relay's own connections from upstream to the
            // client would be removed as well.
            upstream->disconnect(FClient);
            // The first command the server gets is noted: the client's own login.
            connect(client, &QTcpSocket::readyRead, upstream, [this, client] {
                // Peeking leaves the bytes for the relay. This handler is connected before the
                // relay's, so it runs first, while the data is still there.
                const QByteArray peek = client->peek(200);
                if (FFirst.isEmpty() && peek.contains("\r\n")) {
                    FFirst = QString::fromUtf8(peek.left(peek.indexOf("\r\n")));
                    FProxy.FirstRelayed << FFirst;
                }
            });
            relayProxiedSockets(client, upstream);
            if (!FIn.isEmpty()) {
                upstream->write(FIn);
                FIn.clear();
            }
        });
        connect(upstream, &QTcpSocket::errorOccurred, FClient, [client, upstream] {
            if (client && upstream->state() != QAbstractSocket::ConnectedState) {
                client->write("421 The proxy cannot reach the site.\r\n");
                client->disconnectFromHost();
            }
        });
        upstream->connectToHost(Host, quint16(Port));
    }

    QTcpSocket *FClient;
    TFtpTestProxy &FProxy;
    QByteArray FIn;
    QString FUser, FFirst;
    bool FLoggedIn = false;
    bool FRelaying = false;
};

} // namespace

bool TSocksTestProxy::Start(QString *Error)
{
    if (!listenOnLoopback(FServer, Error))
        return false;
    QObject::connect(&FServer, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied. A session
        // needs no owner here, as it makes itself a child of its client socket.
        while (QTcpSocket *client = FServer.nextPendingConnection())
            new TSocksSession(client, *this);
    });
    return true;
}

bool TFtpTestProxy::Start(QString *Error)
{
    if (!listenOnLoopback(FServer, Error))
        return false;
    QObject::connect(&FServer, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = FServer.nextPendingConnection())
            new TFtpProxySession(client, *this);
    });
    return true;
}

} // namespace publishing_tests
