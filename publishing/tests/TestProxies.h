#pragma once

// Proxies on 127.0.0.1 for the publishing tests, between the program and
// the real servers the fixtures start. They run in the test's own event
// loop (the tests wait by processing events), relay bytes both ways, and
// note what they did so a test can tell the program went through them.

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

namespace publishing_tests {

// SOCKS 5 (RFC 1928), with the user name and password method (RFC 1929)
// when User is set; only CONNECT is served.
class TSocksTestProxy : public QObject {
public:
    bool Start(QString *Error);
    int Port() const { return int(FServer.serverPort()); }
    QString User, Password; // empty: no authentication
    // "host:port" of every connection relayed, in order.
    QStringList Targets;
    // Logins refused.
    int Refused = 0;

private:
    QTcpServer FServer;
};

// An FTP proxy as firewalls offer them: the client logs in to the proxy
// (USER/PASS of the proxy's account), then names the server with "SITE
// host:port" or "OPEN host:port"; a transparent one connects to the server
// it stands for after the proxy's login. From then on every byte is
// relayed. SITE is answered with the server's own greeting; OPEN with a
// line of the proxy's and then the server's greeting, as some do.
class TFtpTestProxy : public QObject {
public:
    enum TMode { Site, Open, Transparent };

    bool Start(QString *Error);
    int Port() const { return int(FServer.serverPort()); }

    TMode Mode = Site;
    QString User = QStringLiteral("proxyuser");
    QString Password = QStringLiteral("proxy-pass");
    // The server a transparent proxy stands for.
    QString TargetHost = QStringLiteral("127.0.0.1");
    int TargetPort = 0;
    // The commands the proxy answered itself (passwords shown as "****"),
    // and the first command relayed to the server, per session.
    QStringList Commands;
    QStringList FirstRelayed;

private:
    QTcpServer FServer;
};

} // namespace publishing_tests
