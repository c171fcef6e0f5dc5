#pragma once

// FTP proxies that want commands before the server's login ("SITE site",
// "OPEN site", and "Transparent" proxies with a login of their own): the
// program opens the control connection to the proxy itself, logs in to the
// proxy, names the site, and then hands the connection to the transfer
// library, which reads a greeting as from a server and logs in to the
// server itself, through the proxy.
//
// The hand-over goes through a listening socket of ours on the loopback
// interface: the library is given a socket bound beforehand and connects
// it there; the connection from exactly that socket is relayed to the
// proxy's, and any other is refused. (libcurl 7.88 cannot be handed a
// connected socket: CURL_SOCKOPT_ALREADY_CONNECTED still calls connect.)

#include "publishing/ftp/ftptypes.h"

#include <QString>

#include <functional>
#include <memory>

namespace publishing {

struct TFtpProxyLogin {
    TFtpProxyType Type = proxNone; // proxSite, proxOpen or proxTransparent
    QString ProxyHost;
    int ProxyPort = 21;
    QString User, Password; // the proxy's own account (may be empty)
    QString Site;           // "host" or "host:port", for SITE and OPEN
};

// The relays of one FTP client: each lives until either side closes, and
// all end when the object goes.
class TFtpProxyRelays {
public:
    TFtpProxyRelays();
    ~TFtpProxyRelays();
    TFtpProxyRelays(const TFtpProxyRelays &) = delete;
    TFtpProxyRelays &operator=(const TFtpProxyRelays &) = delete;

    // The loopback port the library connects to; 0 when it could not listen.
    int Port() const;
    // Logs in to the proxy and returns an unconnected socket, bound on the
    // loopback interface, for the library to connect to Port(); -1 with
    // Error (the proxy's own words when it refused).
    int Open(const TFtpProxyLogin &Login, int TimeoutMs, const std::function<bool()> &Cancelled,
             QString &Error);

private:
    struct TState;
    std::unique_ptr<TState> F;
};

} // namespace publishing
