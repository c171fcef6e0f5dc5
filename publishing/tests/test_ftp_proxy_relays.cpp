// The relays between the transfer library and an FTP proxy that wants its own login first.

#include "publishing/ftp/ftpproxylogin.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// Reads from Socket until Text has come (true) or WaitMs pass.
bool readUntil(int Socket, const QByteArray &Text, int WaitMs, QByteArray *Got = nullptr)
{
    QByteArray in;
    for (int waited = 0; !in.contains(Text) && waited < WaitMs; waited += 50) {
        pollfd p{Socket, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = ::recv(Socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        in.append(buffer, n);
    }
    if (Got)
        *Got = in;
    return in.contains(Text);
}

// Whether the peer of Socket closed it within WaitMs.
bool closedWithin(int Socket, int WaitMs)
{
    for (int waited = 0; waited < WaitMs; waited += 50) {
        pollfd p{Socket, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char buffer[512];
        if (::recv(Socket, buffer, sizeof buffer, 0) <= 0)
            return true;
    }
    return false;
}

void sendLine(int Socket, const QByteArray &Line)
{
    const QByteArray out = Line + "\r\n";
    ASSERT_EQ(::send(Socket, out.constData(), size_t(out.size()), MSG_NOSIGNAL), out.size());
}

// A SITE proxy on the loopback interface, one connection after the other. After the
// site is named, the first session is ended by the proxy; the second answers NOOP.
class TSiteProxy {
public:
    TSiteProxy()
    {
        FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        if (::bind(FListener, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0 &&
            ::listen(FListener, 4) == 0 &&
            ::getsockname(FListener, reinterpret_cast<sockaddr *>(&at), &length) == 0)
            FPort = ntohs(at.sin_port);
        FThread = std::thread([this] { serve(); });
    }
    ~TSiteProxy()
    {
        FStop = true;
        ::shutdown(FListener, SHUT_RDWR);
        FThread.join();
        ::close(FListener);
    }
    int Port() const { return FPort; }
    std::atomic<bool> SecondGotNoop{false};

private:
    void serve()
    {
        for (int session = 0; session < 2 && !FStop; ++session) {
            const int s = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (s < 0)
                return;
            const auto answer = [&](const QByteArray &Command, const QByteArray &Reply) {
                if (!readUntil(s, Command, 5000))
                    return false;
                const QByteArray out = Reply + "\r\n";
                return ::send(s, out.constData(), size_t(out.size()), MSG_NOSIGNAL) > 0;
            };
            ::send(s, "220 proxy\r\n", 11, MSG_NOSIGNAL);
            const bool named = answer("USER", "331 password") && answer("PASS", "230 in") &&
                               answer("SITE", "220 the site");
            if (named && session == 1 && readUntil(s, "NOOP", 5000)) {
                SecondGotNoop = true;
                ::send(s, "200 ok\r\n", 8, MSG_NOSIGNAL);
                readUntil(s, "QUIT", 5000);
            }
            ::close(s);
        }
    }

    int FListener = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// The library's end of a relay: the socket Open gave, connected to the relays' port.
int libraryEnd(publishing::TFtpProxyRelays &Relays, int ProxyPort, QString &Error)
{
    publishing::TFtpProxyLogin login;
    login.Type = publishing::proxSite;
    login.ProxyHost = QStringLiteral("127.0.0.1");
    login.ProxyPort = ProxyPort;
    login.User = QStringLiteral("u");
    login.Password = QStringLiteral("p");
    login.Site = QStringLiteral("example.org:21");
    const int s = Relays.Open(login, 5000, {}, Error);
    if (s < 0)
        return -1;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(quint16(Relays.Port()));
    if (::connect(s, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

} // namespace

// A relay the proxy ended leaves the next one working: the one relaying thread took the
// ended relay's last results for the new one's, waited to read from the proxy that was
// itself waiting for the library's command, and every relay stood still until the
// library's time ran out.
TEST(FtpProxyRelays, ARelayOpenedAfterOneTheProxyEndedCarriesCommandsBothWays)
{
    TSiteProxy proxy;
    ASSERT_NE(proxy.Port(), 0);
    publishing::TFtpProxyRelays relays;
    ASSERT_NE(relays.Port(), 0);
    QString error;

    const int first = libraryEnd(relays, proxy.Port(), error);
    ASSERT_GE(first, 0) << error.toStdString();
    EXPECT_TRUE(readUntil(first, "220 Connected through the FTP proxy.", 5000));
    EXPECT_TRUE(closedWithin(first, 5000)) << "the proxy's end was not passed on";
    ::close(first);

    const int second = libraryEnd(relays, proxy.Port(), error);
    ASSERT_GE(second, 0) << error.toStdString();
    EXPECT_TRUE(readUntil(second, "220 Connected through the FTP proxy.", 5000));
    sendLine(second, "NOOP");
    QByteArray got;
    EXPECT_TRUE(readUntil(second, "200 ok", 5000, &got)) << got.toStdString();
    EXPECT_TRUE(proxy.SecondGotNoop);
    sendLine(second, "QUIT");
    ::close(second);
}
