/*
 * Logs in to an FTP proxy and hands the transfer library a socket whose traffic is then relayed to
 * that proxy. Open holds the login dialogue, binds a loopback socket and files the proxy's socket
 * in Pending under the local port of that new socket. When the library connects it to Port(), the
 * hub thread finds the entry by the peer's port, sends a greeting and copies bytes both ways.
 * Pending is shared between the callers of Open and the hub and is guarded by Lock, while Relays
 * belongs to the hub. The destructor wakes the hub through a pipe and joins it before closing what
 * is left.
 */
#include "publishing/ftp/ftpproxylogin.h"

#include "publishing/ftp/remotepaths.h"

#include <QElapsedTimer>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace publishing {

namespace {

// The longest single poll while connecting or waiting for a reply, and so about the longest a
// cancel goes unnoticed there.
constexpr int kProxySliceMs = 100;

// The greeting the transfer library reads first, as from a server.
const QByteArray kRelayGreeting = "220 Connected through the FTP proxy.\r\n";

bool writeAllTo(int Socket, const char *Data, qsizetype Size)
{
    while (Size > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return; without it SIGPIPE could end the whole process.
        const ssize_t n = ::send(Socket, Data, size_t(Size), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        Data += n;
        Size -= n;
    }
    return true;
}

// One conversation with the proxy, on a blocking socket read with a
// deadline and looked at for a cancel every tenth of a second.
class TProxyTalk {
public:
    // The socket is only borrowed: nothing in this class closes it. Cancelled is kept as a
    // reference, so the function must outlive the object.
    TProxyTalk(int Socket, int TimeoutMs, const std::function<bool()> &Cancelled)
        : FSocket(Socket), FTimeoutMs(TimeoutMs), FCancelled(Cancelled)
    {
    }

    // Waits until Socket is readable (or WaitMs pass: false).
    bool wait(int WaitMs)
    {
        // False can mean a timeout, a failed poll or a cancel. Only the cancel sets FError, and
        // reply relies on that to keep its own message from hiding it.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < WaitMs) {
            if (FCancelled && FCancelled()) {
                FError = QStringLiteral("Operation aborted.");
                return false;
            }
            pollfd p{FSocket, POLLIN, 0};
            const int r = ::poll(&p, 1, kProxySliceMs);
            // A hang-up or socket error also counts as ready; the recv that follows reports it.
            if (r > 0)
                return true;
            if (r < 0 && errno != EINTR)
                return false;
        }
        return false;
    }

    // Reads one reply, its lines joined; Code 0 when none came.
    bool reply(int &Code, QString &Text, int WaitMs = -1)
    {
        // With WaitMs left negative the full timeout applies and silence sets FError. With a value
        // given, silence is an allowed outcome and sets no error. The time runs anew for each line
        // of the reply.
        Code = 0;
        Text.clear();
        QByteArray first;
        for (;;) {
            QByteArray line;
            if (!readLine(line, WaitMs < 0 ? FTimeoutMs : WaitMs)) {
                if (FError.isEmpty() && WaitMs < 0)
                    FError = QStringLiteral("The FTP proxy did not answer.");
                return false;
            }
            if (!Text.isEmpty())
                Text += QLatin1Char(' ');
            Text += QString::fromUtf8(line).trimmed();
            // The code of the first line decides which later line ends the reply: "230-Welcome"
            // then "230 Done" gives code 230 and the text "230-Welcome 230 Done".
            if (first.isEmpty())
                first = line.left(3);
            // "123-" opens a reply of several lines, "123 " ends it.
            if (line.size() >= 4 && line.left(3) == first && line.at(3) == ' ') {
                Code = first.toInt();
                return true;
            }
            // Accepts a bare "230" with neither blank nor text as a complete reply.
            if (line.size() >= 3 && line.size() < 4 && line == first) {
                Code = first.toInt();
                return true;
            }
        }
    }

    // Adds the line end itself, so Line must hold none; Open tests the login texts for that before
    // it connects.
    bool send(const QByteArray &Line)
    {
        const QByteArray out = Line + "\r\n";
        if (writeAllTo(FSocket, out.constData(), out.size()))
            return true;
        FError = QStringLiteral("The connection to the FTP proxy was closed.");
        return false;
    }

    QString FError;
    QByteArray FPending; // read beyond the last reply

private:
    bool readLine(QByteArray &Line, int WaitMs)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            // The buffer is searched before the socket is read, because one recv can bring several
            // lines, and waiting for more could then time out with the answer already here.
            const qsizetype eol = FPending.indexOf('\n');
            if (eol >= 0) {
                Line = FPending.left(eol);
                if (Line.endsWith('\r'))
                    Line.chop(1);
                FPending.remove(0, eol + 1);
                return true;
            }
            // The deadline covers the whole line: each round waits only for what is left, so a
            // peer sending single bytes cannot stretch it.
            const int left = WaitMs - int(t.elapsed());
            if (left <= 0 || !wait(left))
                return false;
            char buffer[4096];
            const ssize_t n = ::recv(FSocket, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                FError = QStringLiteral("The connection to the FTP proxy was closed.");
                return false;
            }
            FPending.append(buffer, n);
        }
    }

    int FSocket;
    int FTimeoutMs;
    const std::function<bool()> &FCancelled;
};

} // namespace

struct TFtpProxyRelays::TState {
    // Owns the proxy's socket from the end of Open until accept takes it over or the destructor
    // closes it. A Proxy of -1 tells accept that no entry was found.
    struct TPending {
        int Proxy = -1;
        QByteArray First; // the greeting, and what the proxy sent after its last reply
    };
    // Both descriptors belong to the hub, which closes them together.
    struct TRelay {
        int Local = -1, Remote = -1;
    };
    std::mutex Lock;
    std::map<int, TPending> Pending; // by the local port of the library's socket
    std::vector<TRelay> Relays;      // the hub thread's own
    int Listener = -1;
    int Port = 0;
    int Wake[2] = {-1, -1};
    // Atomic, because the destructor sets it on one thread while the hub reads it on another.
    std::atomic<bool> Stopping{false};
    std::thread Hub;

    void run();
    void accept();
};

// One thread serves every relay of the client: it takes the library's
// connections and copies bytes both ways.
void TFtpProxyRelays::TState::run()
{
    // The set is rebuilt each round in a fixed order: wake pipe, listener, then two entries per
    // relay. Relay i has its local side at 2 + 2i and its remote side at 3 + 2i, so relay 1 uses
    // entries 4 and 5.
    std::vector<pollfd> p;
    char buffer[65536];
    while (!Stopping) {
        p.clear();
        p.push_back({Wake[0], POLLIN, 0});
        p.push_back({Listener, POLLIN, 0});
        for (const TRelay &r : Relays) {
            p.push_back({r.Local, POLLIN, 0});
            p.push_back({r.Remote, POLLIN, 0});
        }
        // There is no timeout, so an idle hub sleeps until a socket or the wake pipe has
        // something.
        if (::poll(p.data(), nfds_t(p.size()), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Going back to the loop head tests Stopping before any other work.
        if (p[0].revents) {
            char drain[64];
            [[maybe_unused]] const ssize_t n = ::read(Wake[0], drain, sizeof drain);
            continue;
        }
        // Only the relays that were polled have results: one accepted now is polled in
        // the next round. (Reading past the results took a stale entry of an earlier,
        // longer round for the new relay's, and a blocking read of a side with nothing
        // to read held every relay until the library gave up.)
        const size_t polled = Relays.size();
        if (p[1].revents)
            accept();
        std::vector<size_t> closed;
        for (size_t i = 0; i < polled; ++i) {
            const TRelay r = Relays[i];
            for (int side = 0; side < 2; ++side) {
                if (!p[2 + 2 * i + side].revents)
                    continue;
                const int from = side == 0 ? r.Local : r.Remote;
                const int to = side == 0 ? r.Remote : r.Local;
                // The sockets are blocking, so only a side that poll reported may be read here.
                const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0 || !writeAllTo(to, buffer, n)) {
                    // The end of either side ends the whole relay. Leaving the inner loop lists
                    // the index once only; listed twice, it would also close and erase a
                    // neighbouring relay.
                    closed.push_back(i);
                    break;
                }
            }
        }
        // Erasing from the highest index down keeps the remaining ones valid: with 0 and 2 closed,
        // removing 0 first would move relay 2 to place 1.
        for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
            const TRelay r = Relays[*it];
            ::shutdown(r.Remote, SHUT_RDWR);
            ::close(r.Remote);
            ::close(r.Local);
            Relays.erase(Relays.begin() + qsizetype(*it));
        }
    }
    for (const TRelay &r : Relays) {
        ::close(r.Remote);
        ::close(r.Local);
    }
    Relays.clear();
}

void TFtpProxyRelays::TState::accept()
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int local =
        ::accept4(Listener, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_CLOEXEC);
    if (local < 0)
        return;
    TPending pending;
    {
        // The lock is held for the lookup only and not while the greeting is sent, so Open is not
        // kept waiting by a slow socket.
        std::lock_guard<std::mutex> guard(Lock);
        const auto it = Pending.find(ntohs(peer.sin_port));
        // Only the socket handed to the library, from this host, is served.
        if (peer.sin_family == AF_INET && peer.sin_addr.s_addr == htonl(INADDR_LOOPBACK) &&
            it != Pending.end()) {
            pending = it->second;
            // Removing the entry passes the proxy's socket to this function, so the destructor
            // will not close it a second time.
            Pending.erase(it);
        }
    }
    // The greeting goes out before the relay exists, so it precedes all bytes the hub copies from
    // the proxy. A connection without an entry is closed unanswered.
    if (pending.Proxy < 0 || !writeAllTo(local, pending.First.constData(), pending.First.size())) {
        if (pending.Proxy >= 0)
            ::close(pending.Proxy);
        ::close(local);
        return;
    }
    Relays.push_back({local, pending.Proxy});
}

// If a step fails, Port stays 0 and no thread starts; Open checks for that 0 and reports it.
TFtpProxyRelays::TFtpProxyRelays() : F(std::make_unique<TState>())
{
    if (::pipe2(F->Wake, O_CLOEXEC) != 0) {
        F->Wake[0] = F->Wake[1] = -1;
        return;
    }
    F->Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is left at 0, so the system picks a free one, which getsockname then reads back.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (F->Listener < 0 || ::bind(F->Listener, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 ||
        ::listen(F->Listener, 8) != 0 ||
        ::getsockname(F->Listener, reinterpret_cast<sockaddr *>(&at), &length) != 0) {
        if (F->Listener >= 0)
            ::close(F->Listener);
        F->Listener = -1;
        return;
    }
    F->Port = ntohs(at.sin_port);
    // Started last, so that the hub finds Listener and Wake already set.
    F->Hub = std::thread([state = F.get()] { state->run(); });
}

TFtpProxyRelays::~TFtpProxyRelays()
{
    // Set before the byte is written, so that the hub, once awake, sees it and leaves its loop.
    F->Stopping = true;
    if (F->Wake[1] >= 0) [[maybe_unused]]
        const ssize_t n = ::write(F->Wake[1], "x", 1);
    if (F->Hub.joinable())
        F->Hub.join();
    // These were never claimed by a connection. No lock is needed, as the hub has been joined.
    for (auto &[port, pending] : F->Pending)
        ::close(pending.Proxy);
    for (int fd : {F->Listener, F->Wake[0], F->Wake[1]})
        if (fd >= 0)
            ::close(fd);
}

// The loopback port the library's socket must connect to, or 0 when the set-up failed.
int TFtpProxyRelays::Port() const
{
    return F->Port;
}

namespace {

// Connects to Host:Port, with the deadline and the cancel of every request.
int connectToProxy(const QString &Host, int Port, int TimeoutMs,
                   const std::function<bool()> &Cancelled, QString &Error)
{
    addrinfo hints{};
    // Allows IPv4 and IPv6; the addresses found are tried in turn, each with the full timeout.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray host = Host.toUtf8(), port = QByteArray::number(Port);
    if (::getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0 || !found) {
        Error = QStringLiteral("Could not resolve the FTP proxy's name: ") + Host;
        return -1;
    }
    int connected = -1;
    Error = QStringLiteral("Could not connect to the FTP proxy.");
    for (addrinfo *a = found; a && connected < 0; a = a->ai_next) {
        // Non-blocking, so that connect returns at once and the wait can be cut short by a cancel
        // or the deadline.
        const int s = ::socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (s < 0)
            continue;
        bool ok = ::connect(s, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS;
        QElapsedTimer t;
        t.start();
        while (ok) {
            if (Cancelled && Cancelled()) {
                Error = QStringLiteral("Operation aborted.");
                ok = false;
                break;
            }
            pollfd p{s, POLLOUT, 0};
            const int r = ::poll(&p, 1, kProxySliceMs);
            if (r > 0)
                break;
            if ((r < 0 && errno != EINTR) || t.elapsed() > TimeoutMs)
                ok = false;
        }
        int error = 0;
        socklen_t length = sizeof error;
        // Becoming writable only means the attempt is over; SO_ERROR tells whether it succeeded.
        if (ok && ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
            ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) & ~O_NONBLOCK);
            // By now the socket is blocking again, as TProxyTalk and the relay expect: writeAllTo
            // would take a full send buffer for a failure.
            connected = s;
        } else {
            if (ok && error != 0)
                Error = QStringLiteral("Could not connect to the FTP proxy: ") +
                        QString::fromLocal8Bit(strerror(error));
            ::close(s);
        }
        // The cancel is recognised by its text, so this must match the message set above;
        // otherwise the next address would be tried.
        if (Error == QLatin1String("Operation aborted."))
            break;
    }
    ::freeaddrinfo(found);
    return connected;
}

} // namespace

// Returns a socket that is bound but not yet connected, or -1 with Error set.
int TFtpProxyRelays::Open(const TFtpProxyLogin &Login, int TimeoutMs,
                          const std::function<bool()> &Cancelled, QString &Error)
{
    Error.clear();
    if (F->Port == 0) {
        Error = QStringLiteral("The FTP proxy's connection cannot be set up.");
        return -1;
    }
    for (const QString &text : {Login.User, Login.Password, Login.Site})
        if (!IsSafeCommandText(text)) {
            Error = QStringLiteral("The FTP proxy's login or the site holds a line break.");
            return -1;
        }
    const int proxy = connectToProxy(Login.ProxyHost, Login.ProxyPort, TimeoutMs, Cancelled, Error);
    if (proxy < 0)
        return -1;
    // connectToProxy fills in its failure text before trying, so it is still there after a
    // success.
    Error.clear();
    // Closes the proxy's socket, so every failure from here until the entry is filed must leave
    // through it.
    const auto failed = [&](const QString &Why) {
        ::close(proxy);
        Error = Why;
        return -1;
    };

    TProxyTalk talk(proxy, TimeoutMs, Cancelled);
    int code = 0;
    QString text;
    // A lost connection, timeout or cancel is reported as such; otherwise the proxy's last reply
    // is quoted.
    const auto refused = [&](const QString &What) {
        return failed(talk.FError.isEmpty()
                          ? QStringLiteral("The FTP proxy refused %1: %2").arg(What, text)
                          : talk.FError);
    };
    // The proxy speaks first, so its greeting is read before any command. Dividing by 100 leaves
    // the reply class: 220 gives 2, success.
    if (!talk.reply(code, text) || code / 100 != 2)
        return refused(QStringLiteral("the connection"));
    if (!Login.User.isEmpty()) {
        if (!talk.send("USER " + Login.User.toUtf8()) || !talk.reply(code, text) ||
            (code != 331 && code / 100 != 2))
            return refused(QStringLiteral("its login"));
        // 331 asks for a password. A 2xx reply to USER means none is wanted, and PASS is skipped.
        if (code == 331 && (!talk.send("PASS " + Login.Password.toUtf8()) ||
                            !talk.reply(code, text) || code / 100 != 2))
            return refused(QStringLiteral("its login"));
    }
    if (Login.Type == proxSite || Login.Type == proxOpen) {
        const QByteArray verb = Login.Type == proxSite ? "SITE " : "OPEN ";
        if (!talk.send(verb + Login.Site.toUtf8()) || !talk.reply(code, text) || code / 100 != 2)
            return refused(QStringLiteral("the site"));
        // Some proxies say they connected and then pass on the server's own
        // greeting: it is no answer the library waits for.
        if (code != 220 && (!talk.FPending.isEmpty() || talk.wait(500))) {
            // For example, "200 Connected" may be followed by the server's "220 Ready", which is
            // read and dropped here, since the library gets kRelayGreeting instead. Half a second
            // of silence is no refusal.
            if (talk.reply(code, text, 500) && code / 100 != 2)
                return refused(QStringLiteral("the site"));
        }
    }

    // The library's socket, bound now so that its connection is known.
    const int library = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (library < 0 || ::bind(library, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 ||
        ::getsockname(library, reinterpret_cast<sockaddr *>(&at), &length) != 0) {
        if (library >= 0)
            ::close(library);
        return failed(QStringLiteral("The FTP proxy's connection cannot be set up."));
    }
    {
        std::lock_guard<std::mutex> guard(F->Lock);
        // The entry must be filed before the socket is returned: had the library connected first,
        // accept would find nothing and close the connection.
        TState::TPending &p = F->Pending[ntohs(at.sin_port)];
        p.Proxy = proxy;
        // Bytes already read past the last reply follow the greeting, or they would be lost to the
        // library.
        p.First = kRelayGreeting + talk.FPending;
    }
    return library;
}

} // namespace publishing
