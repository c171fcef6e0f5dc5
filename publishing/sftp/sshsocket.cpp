/*
 * Opens a TCP socket to a host, directly or through a SOCKS proxy, and hands back its descriptor.
 * Connecting is done in non-blocking mode so that a time-out or a cancel request can end it, and
 * the socket is blocking again before any proxy talk starts. With a proxy, the socket goes to the
 * proxy first and one of the two handshakes then runs on it, leaving the stream at the first byte
 * of the target's own data. Failures travel as EFtpFailure, and the descriptor is closed on the
 * way out.
 */
#include "publishing/sftp/sshsocket.h"

#include "publishing/ftp/remoteclient.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace publishing {

namespace {

[[noreturn]] void socketFailure(const QString &What, int Error)
{
    throw EFtpFailure(EFtpFailure::Socket,
                      What + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(Error)), Error);
}

// Waits for the socket to be ready in 100 ms steps, so a cancel request is
// seen quickly.
void waitFor(int Fd, short Events, int TimeoutMs, const std::function<bool()> &Cancelled)
{
    // The time limit is checked after each poll, so it is rounded up to the next step: with 250 ms
    // the polls end at about 100, 200 and 300 ms, and the third one throws. The clock starts anew
    // with each call.
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (Cancelled && Cancelled())
            throw EFtpFailure(EFtpFailure::Aborted, QStringLiteral("Operation aborted."));
        pollfd p{Fd, Events, 0};
        const int rc = ::poll(&p, 1, 100);
        if (rc > 0)
            return;
        // A signal that interrupts poll is no failure; the loop goes round and the time already
        // spent still counts.
        if (rc < 0 && errno != EINTR)
            socketFailure(QStringLiteral("Network"), errno);
        if (timer.elapsed() > TimeoutMs)
            throw EFtpFailure(EFtpFailure::Socket, QStringLiteral("Connection timed out."),
                              ETIMEDOUT);
    }
}

int connectTo(const QString &Host, int Port, int TimeoutMs, const std::function<bool()> &Cancelled)
{
    // An IPv6 address may come in URL brackets, which getaddrinfo does not take: "[::1]" becomes
    // "::1".
    QString host = Host.trimmed();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray h = host.toUtf8(), port = QByteArray::number(Port);
    const int rc = ::getaddrinfo(h.constData(), port.constData(), &hints, &found);
    // The code handed on here is getaddrinfo's own, not an errno value, hence gai_strerror for the
    // text.
    if (rc != 0 || !found)
        throw EFtpFailure(EFtpFailure::ResolveFailed,
                          QStringLiteral("Could not resolve host name %1: %2")
                              .arg(host, QString::fromLocal8Bit(gai_strerror(rc))),
                          rc);
    int lastError = ECONNREFUSED;
    // The addresses are tried in the order the resolver gives them, and the first that connects
    // wins. Each failed one leaves its error in lastError, so the final message tells of the last
    // attempt.
    for (addrinfo *a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        // The original flags are kept so that blocking mode can be restored once the connection
        // stands.
        const int flags = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (r != 0 && errno == EINPROGRESS) {
            // A time-out or cancel ends the whole attempt, not just this address, so both the
            // socket and the address list must be released before the exception goes on.
            try {
                waitFor(fd, POLLOUT, TimeoutMs, Cancelled);
            } catch (...) {
                ::close(fd);
                ::freeaddrinfo(found);
                throw;
            }
            // Writable means that the connect has finished, not that it succeeded; SO_ERROR tells
            // which. The result is put back into r and errno so that the code below treats it like
            // a connect that ended at once.
            int error = 0;
            socklen_t len = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
            r = error == 0 ? 0 : -1;
            errno = error;
        }
        if (r == 0) {
            ::fcntl(fd, F_SETFL, flags);
            // TCP_NODELAY sends small packets, such as single SSH requests, without waiting to
            // gather more; SO_KEEPALIVE lets the system notice a peer that has vanished.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
            ::freeaddrinfo(found);
            return fd;
        }
        // Saved before close, which may change errno.
        lastError = errno;
        ::close(fd);
    }
    ::freeaddrinfo(found);
    socketFailure(QStringLiteral("Could not connect to %1:%2").arg(host).arg(Port), lastError);
}

// One send may take just part of the data, so the loop goes on from the offset reached.
// MSG_NOSIGNAL turns a closed peer into an error return; without it SIGPIPE could end the program.
void sendAll(int Fd, const QByteArray &Data)
{
    qsizetype sent = 0;
    while (sent < Data.size()) {
        const ssize_t n =
            ::send(Fd, Data.constData() + sent, size_t(Data.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            socketFailure(QStringLiteral("Proxy"), n < 0 ? errno : ECONNRESET);
        }
        sent += n;
    }
}

// Returns exactly Count bytes or throws. It must not ask for more than is missing: bytes beyond
// the proxy's reply belong to the SSH session and have to stay in the socket. For Count 8, a first
// piece of 3 makes the next recv ask for 5.
QByteArray receive(int Fd, int Count, int TimeoutMs, const std::function<bool()> &Cancelled)
{
    QByteArray data;
    while (data.size() < Count) {
        waitFor(Fd, POLLIN, TimeoutMs, Cancelled);
        char buffer[512];
        const ssize_t n = ::recv(Fd, buffer, size_t(qMin<int>(Count - int(data.size()), 512)), 0);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            // A return of 0 means the proxy closed the connection and sets no errno, so ECONNRESET
            // stands in.
            socketFailure(QStringLiteral("Proxy"), n < 0 ? errno : ECONNRESET);
        }
        data.append(buffer, n);
    }
    return data;
}

[[noreturn]] void proxyRefused(const QString &Why)
{
    throw EFtpFailure(EFtpFailure::Socket, QStringLiteral("The SOCKS proxy refused: ") + Why);
}

void socks4(int Fd, const QString &Host, int Port, const TFtpConnectionSettings &S, int TimeoutMs,
            const std::function<bool()> &Cancelled)
{
    // SOCKS 4 carries an IPv4 address, so the name is resolved here.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray h = Host.toUtf8();
    if (::getaddrinfo(h.constData(), nullptr, &hints, &found) != 0 || !found)
        throw EFtpFailure(EFtpFailure::ResolveFailed,
                          QStringLiteral("Could not resolve host name %1").arg(Host));
    const auto *in = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
    QByteArray request;
    // Version 4, command 1 (connect), then the port with its high byte first: 8022 is 0x1f56 and
    // goes out as 0x1f, 0x56. The address is in network order already and is copied as it is. A
    // zero byte ends the user name, even an empty one.
    request.append(char(4)).append(char(1));
    request.append(char((Port >> 8) & 0xff)).append(char(Port & 0xff));
    request.append(reinterpret_cast<const char *>(&in->sin_addr.s_addr), 4);
    request.append(S.ProxyUsername.toUtf8()).append('\0');
    ::freeaddrinfo(found);
    sendAll(Fd, request);
    const QByteArray reply = receive(Fd, 8, TimeoutMs, Cancelled);
    // 0x5a is the SOCKS 4 code for a granted request.
    if (quint8(reply.at(1)) != 0x5a)
        proxyRefused(QStringLiteral("code %1").arg(quint8(reply.at(1))));
}

void socks5(int Fd, const QString &Host, int Port, const TFtpConnectionSettings &S, int TimeoutMs,
            const std::function<bool()> &Cancelled)
{
    const bool auth = S.ProxyAuth;
    QByteArray hello;
    // The greeting is the version, the number of methods and the methods: 5, 2, 0, 2 offers "none"
    // and "user name and password", while 5, 1, 0 offers "none" alone.
    hello.append(char(5));
    if (auth)
        hello.append(char(2)).append(char(0)).append(char(2));
    else
        hello.append(char(1)).append(char(0));
    sendAll(Fd, hello);
    const QByteArray choice = receive(Fd, 2, TimeoutMs, Cancelled);
    if (quint8(choice.at(1)) == 2) {
        // Lengths travel in a single byte, so each text is cut to 255 bytes of UTF-8.
        const QByteArray user = S.ProxyUsername.toUtf8().left(255);
        const QByteArray pass = S.ProxyPassword.toUtf8().left(255);
        QByteArray login;
        login.append(char(1)).append(char(user.size())).append(user);
        login.append(char(pass.size())).append(pass);
        sendAll(Fd, login);
        const QByteArray ok = receive(Fd, 2, TimeoutMs, Cancelled);
        if (ok.at(1) != 0)
            proxyRefused(QStringLiteral("the user name or password"));
    } else if (quint8(choice.at(1)) != 0) {
        proxyRefused(QStringLiteral("no acceptable authentication"));
    }
    const QByteArray name = Host.toUtf8().left(255);
    QByteArray request;
    // Address type 3 sends the host as a name, so the proxy resolves it and this machine need not
    // know it, unlike with SOCKS 4.
    request.append(char(5)).append(char(1)).append(char(0)).append(char(3));
    request.append(char(name.size())).append(name);
    request.append(char((Port >> 8) & 0xff)).append(char(Port & 0xff));
    sendAll(Fd, request);
    const QByteArray head = receive(Fd, 4, TimeoutMs, Cancelled);
    if (head.at(1) != 0)
        proxyRefused(QStringLiteral("code %1").arg(quint8(head.at(1))));
    // The reply ends with an address of varying length and a 2-byte port. It has to be read to its
    // end, or the leftover would be taken for the start of the SSH stream. That leaves 6 bytes for
    // IPv4, 18 for IPv6 and 2 plus the length for a name, whose length byte is read in the switch.
    int rest = 2;
    switch (quint8(head.at(3))) {
    case 1:
        rest += 4;
        break;
    case 4:
        rest += 16;
        break;
    case 3:
        rest += quint8(receive(Fd, 1, TimeoutMs, Cancelled).at(0));
        break;
    default:
        proxyRefused(QStringLiteral("a malformed reply"));
    }
    receive(Fd, rest, TimeoutMs, Cancelled);
}

} // namespace

int OpenTcpConnection(const QString &Host, int Port, const TFtpConnectionSettings &Settings,
                      int TimeoutMs, const std::function<bool()> &Cancelled)
{
    // Other proxy types, or a SOCKS type without a server, lead to a direct connection.
    const bool socks = (Settings.ProxyType == proxSocks4 || Settings.ProxyType == proxSocks5) &&
                       !Settings.ProxyServer.isEmpty();
    if (!socks)
        return connectTo(Host, Port, TimeoutMs, Cancelled);
    // A port of 0 or less means the usual SOCKS port, 1080.
    const int fd =
        connectTo(Settings.ProxyServer, Settings.ProxyPort > 0 ? Settings.ProxyPort : 1080,
                  TimeoutMs, Cancelled);
    try {
        if (Settings.ProxyType == proxSocks4)
            socks4(fd, Host, Port, Settings, TimeoutMs, Cancelled);
        else
            socks5(fd, Host, Port, Settings, TimeoutMs, Cancelled);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // The caller owns the descriptor from here on and has to close it.
    return fd;
}

} // namespace publishing
