/*
 * Serves the IDE's tools to clients over a loopback WebSocket and owns the program's one instance
 * of that server and of the HTTP extras endpoint. Socket bytes gather in a connection's buffer,
 * pass the handshake, are cut into frames and joined into text messages, then are queued to the
 * server, which dispatches the JSON-RPC method and frames the reply. Clients learn the port and
 * token from a lock file, so listening must succeed before that file is written. The code takes no
 * locks and relies on one event loop.
 */
#include "agents/mcp/wsmcpserver.h"

#include "agents/log/agentlog.h"
#include "agents/mcp/httpmcp.h"
#include "agents/mcp/mcpcommon.h"

#include "agents/tools/toolfiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace agents {

namespace {

// Bounds the declared length of a single frame and also the sum of a message's fragments: 100 *
// 1024 * 1024 bytes.
constexpr quint64 kMaxFrame = 104857600;
constexpr int kMaxHandshake = 65536;

QString headerValue(const QMap<QString, QString> &Headers, const char *Name)
{
    return Headers.value(QString::fromLatin1(Name));
}

// Signal 0 delivers nothing and only tests whether the process exists. EPERM means it does exist
// but belongs to another user, so its lock file must stay.
bool processAlive(qint64 Pid)
{
    // kill() takes zero and negative numbers as process groups, so a missing pid must not reach
    // it.
    if (Pid <= 0)
        return false;
    return ::kill(pid_t(Pid), 0) == 0 || errno == EPERM;
}

// Deletes lock files whose process is gone. A file that can't be read is left alone, but one that
// reads without yielding an integer pid keeps pid 0 and is removed as stale.
void removeStaleLockFiles(const QString &Folder)
{
    const QStringList names = QDir(Folder).entryList({QStringLiteral("*.lock")}, QDir::Files);
    for (const QString &name : names) {
        // Another program writes here too: a lock file is a few bytes.
        QByteArray bytes;
        if (!ReadOwnFile(Folder + name, bytes, 64 * 1024))
            continue;
        const json doc = json::parse(bytes.toStdString(), nullptr, false);
        qint64 pid = 0;
        if (doc.is_object() && doc.contains("pid") && doc["pid"].is_number_integer())
            pid = doc["pid"].get<qint64>();
        if (!processAlive(pid)) {
            RemoveOwnFile(Folder + name);
            AgentLog(QStringLiteral("removing stale lock file: ") + name);
        }
    }
}

// Turns an id kept as JSON text back into its own type, so a client that sent 7 gets 7 and one
// that sent "7" gets the string. Empty or unparsable text gives null, the id JSON-RPC wants when
// the request's own is unknown.
json parseId(const QString &Id)
{
    if (Id.isEmpty())
        return nullptr;
    json v = json::parse(Id.toStdString(), nullptr, false);
    return v.is_discarded() ? json(nullptr) : v;
}

} // namespace

QString AgentConfigFolder()
{
    QString dir = qEnvironmentVariable("CLAUDE_CONFIG_DIR");
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.claude");
    // Callers append "/ide/", so trailing slashes go: "/a/b//" becomes "/a/b". The size test
    // leaves a lone "/" intact.
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    return dir;
}

// --- Connection ---------------------------------------------------------------------------

TWsConn::TWsConn(TClaudeCodeMcpServer *Server, QTcpSocket *Socket)
    : FServer(Server), FSocket(Socket)
{
    AgentLog(QStringLiteral("client connected"));
    connect(Socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
    connect(Socket, &QTcpSocket::disconnected, this, [this] {
        // Kill() has already cleared the flag when this side ended the connection, so the log line
        // appears just for a client that left by itself.
        if (FAlive) {
            FAlive = false;
            AgentLog(QStringLiteral("client disconnected"));
        }
        // Told in both cases, since diffs opened for this connection have to be cancelled whoever
        // closed it.
        FServer->ConnectionLost(this);
        if (FSocket)
            FSocket->deleteLater();
    });
    FHandshakeTimer.setSingleShot(true);
    FHandshakeTimer.setInterval(10000);
    // A client that connects but doesn't complete its upgrade within 10 seconds is dropped rather
    // than left holding a socket.
    connect(&FHandshakeTimer, &QTimer::timeout, this, [this] {
        if (!FHandshaked)
            Kill();
    });
    FHandshakeTimer.start();
}

// Clears the flag first, so later sends and frame reads stop at once, then flushes so that a
// refusal or close frame written just before still goes out. The object itself stays in the
// server's list, which is why code walking that list has to test Alive().
void TWsConn::Kill()
{
    FAlive = false;
    if (FSocket) {
        FSocket->flush();
        FSocket->disconnectFromHost();
    }
}

void TWsConn::sendRaw(const QByteArray &Bytes)
{
    if (!FAlive || !FSocket)
        return;
    // A write that takes fewer bytes than given would leave half a frame in the stream, and the
    // client could not find the next frame's start. The connection ends instead.
    if (FSocket->write(Bytes) != Bytes.size())
        Kill();
}

void TWsConn::SendText(const QString &Text)
{
    if (!FAlive)
        return;
    const QByteArray payload = Text.toUtf8();
    QByteArray frame;
    // 0x81 is the final-fragment bit 0x80 plus opcode 1 for text: each message leaves as one
    // unfragmented frame, unmasked as the protocol asks of a server.
    frame.append(char(0x81));
    const quint64 n = quint64(payload.size());
    // The shortest length form is used: up to 125 in the byte itself, 126 announcing two more
    // bytes, 127 announcing eight, high byte first. A payload of 300 bytes is written as 126, 1,
    // 44, since 1 * 256 + 44 = 300.
    if (n <= 125) {
        frame.append(char(n));
    } else if (n <= 65535) {
        frame.append(char(126));
        frame.append(char(n >> 8));
        frame.append(char(n & 0xFF));
    } else {
        frame.append(char(127));
        for (int i = 7; i >= 0; --i)
            frame.append(char((n >> (8 * i)) & 0xFF));
    }
    frame.append(payload);
    sendRaw(frame);
    AgentLog(QStringLiteral(">> ") + MessageForLog(Text));
}

void TWsConn::onReadyRead()
{
    if (!FSocket)
        return;
    FBuffer.append(FSocket->readAll());
    if (!FAlive)
        return;
    if (!FHandshaked) {
        // The request may arrive in pieces, so nothing is parsed before the blank line that ends
        // the headers. Until then the buffer may grow to kMaxHandshake.
        if (FBuffer.indexOf("\r\n\r\n") < 0) {
            if (FBuffer.size() > kMaxHandshake) {
                sendRaw("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
                Kill();
            }
            return;
        }
        if (!performHandshake()) {
            Kill();
            return;
        }
        FHandshaked = true;
        FHandshakeTimer.stop();
    }
    // One read can bring several frames, or frames right behind the handshake. All complete ones
    // are taken now, because no further signal comes for bytes already in the buffer.
    while (FAlive && readFrame()) {
    }
}

bool TWsConn::performHandshake()
{
    const int end = int(FBuffer.indexOf("\r\n\r\n"));
    const QList<QByteArray> lines = FBuffer.left(end).split('\n');
    // Removes just the request and its blank line; anything after them is left for readFrame().
    FBuffer.remove(0, end + 4);
    const QString requestLine = QString::fromUtf8(lines.value(0)).trimmed();
    AgentLog(QStringLiteral("handshake: ") + requestLine);
    QMap<QString, QString> headers;
    for (int i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]).trimmed();
        const int colon = int(line.indexOf(u':'));
        if (colon < 0)
            continue;
        const QString name = line.left(colon).trimmed().toLower();
        const QString value = line.mid(colon + 1).trimmed();
        // The token is a secret: its header is logged without its value.
        AgentLog(QStringLiteral("handshake header: ") +
                 (name == QStringLiteral("x-claude-code-ide-authorization")
                      ? name + QStringLiteral(": (hidden)")
                      : line));
        // For a repeated name the last line counts, and an empty value erases the name, so the
        // checks below see it as absent.
        if (value.isEmpty())
            headers.remove(name);
        else
            headers.insert(name, value);
    }
    // A client may offer a list; the first entry is chosen, so "a, b" is answered with "a".
    // Without an offer the answer must carry no protocol header, or the client would fail the
    // connection.
    QString subprotocol = headerValue(headers, "sec-websocket-protocol");
    if (subprotocol.contains(u','))
        subprotocol = subprotocol.left(subprotocol.indexOf(u',')).trimmed();
    const QString key = headerValue(headers, "sec-websocket-key");
    if (!requestLine.startsWith(QStringLiteral("GET ")) ||
        !headerValue(headers, "upgrade").toLower().contains(QStringLiteral("websocket")) ||
        key.isEmpty()) {
        AgentLog(QStringLiteral("handshake rejected: not a websocket upgrade"));
        sendRaw("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
        return false;
    }
    // A web page may open a WebSocket to any local port, but its browser
    // always says where the page came from: no page may drive the IDE.
    if (headers.contains(QStringLiteral("origin"))) {
        AgentLog(QStringLiteral("handshake rejected: browser origin ") +
                 headerValue(headers, "origin"));
        sendRaw("HTTP/1.1 403 Forbidden\r\nConnection: close\r\n\r\n");
        return false;
    }
    // Case is ignored, so a client may send the token's hexadecimal digits in capitals.
    if (!SameToken(headerValue(headers, "x-claude-code-ide-authorization"), FServer->AuthToken(),
                   true)) {
        AgentLog(QStringLiteral("handshake rejected: bad auth token"));
        sendRaw("HTTP/1.1 401 Unauthorized\r\nConnection: close\r\n\r\n");
        return false;
    }
    // The protocol's proof that the server understood the upgrade: the client's key as sent, not
    // decoded, joined with the standard's fixed GUID, hashed and encoded. A client computes the
    // same value and drops the connection if they differ.
    const QByteArray accept =
        QCryptographicHash::hash(
            (key + QStringLiteral("258EAFA5-E914-47DA-95CA-C5AB0DC85B11")).toUtf8(),
            QCryptographicHash::Sha1)
            .toBase64();
    QByteArray answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
                        "Upgrade\r\nSec-WebSocket-Accept: " +
                        accept + "\r\n";
    if (!subprotocol.isEmpty())
        answer += "Sec-WebSocket-Protocol: " + subprotocol.toUtf8() + "\r\n";
    answer += "\r\n";
    sendRaw(answer);
    AgentLog(subprotocol.isEmpty()
                 ? QStringLiteral("handshake OK (no subprotocol requested)")
                 : QStringLiteral("handshake OK (subprotocol: ") + subprotocol + u')');
    return true;
}

// Takes one frame off the buffer and acts on it. False means that the frame is still incomplete or
// the connection has ended. An incomplete frame leaves the buffer untouched, so its header is
// simply parsed again after the next read.
bool TWsConn::readFrame()
{
    if (FBuffer.size() < 2)
        return false;
    const auto *b = reinterpret_cast<const unsigned char *>(FBuffer.constData());
    const bool fin = b[0] & 0x80;
    const int opcode = b[0] & 0x0F;
    const bool masked = b[1] & 0x80;
    // Seven bits hold the length or a marker for a longer form. For the bytes 0x81 0xFE 0x01 0x2C
    // the marker is 126, the length 1 * 256 + 44 = 300 and pos 4; with the 4 mask bytes the frame
    // needs 308 bytes.
    quint64 len = b[1] & 0x7F;
    qsizetype pos = 2;
    if (len == 126) {
        if (FBuffer.size() < 4)
            return false;
        len = (quint64(b[2]) << 8) | b[3];
        pos = 4;
    } else if (len == 127) {
        if (FBuffer.size() < 10)
            return false;
        len = 0;
        for (int i = 0; i < 8; ++i)
            len = (len << 8) | b[2 + i];
        pos = 10;
    }
    // Tested before the sum below: a 64-bit length could overflow qsizetype, and waiting for a
    // huge frame would let the buffer grow without bound.
    if (len > kMaxFrame) {
        AgentLog(QStringLiteral("frame too large (") + QString::number(len) +
                 QStringLiteral("), disconnecting"));
        Kill();
        return false;
    }
    const qsizetype need = pos + (masked ? 4 : 0) + qsizetype(len);
    if (FBuffer.size() < need)
        return false;
    QByteArray payload = FBuffer.mid(pos + (masked ? 4 : 0), qsizetype(len));
    // The four key bytes precede the payload and repeat over it, so byte 5 is restored with key
    // byte 1.
    if (masked) {
        const QByteArray key = FBuffer.mid(pos, 4);
        for (qsizetype i = 0; i < payload.size(); ++i)
            payload[i] = char(payload[i] ^ key[i % 4]);
    }
    // This invalidates b, so the header fields and the payload had to be copied out before it.
    FBuffer.remove(0, need);
    switch (opcode) {
    case 0:
    case 1:
    case 2:
        // Opcode 1 or 2 begins a message and discards an unfinished one; opcode 0 continues the
        // current message. The type is remembered because the last fragment carries 0, not the
        // type.
        if (opcode != 0) {
            FFragmentOpcode = opcode;
            FFragments.clear();
        }
        // Each fragment may be within the limit while their sum is not, so the joined size is
        // tested before appending.
        if (FFragments.size() + payload.size() > qsizetype(kMaxFrame)) {
            AgentLog(QStringLiteral("message too large, disconnecting"));
            Kill();
            return false;
        }
        FFragments.append(payload);
        // Only the final fragment releases the message: "ab" without the bit and then a
        // continuation "cd" with it are handled as one text "abcd".
        if (fin) {
            if (FFragmentOpcode == 1) {
                const QString text = QString::fromUtf8(FFragments);
                AgentLog(QStringLiteral("<< ") + MessageForLog(text));
                // Handled after this read returns, in arrival order, so a
                // modal review started by one message never runs inside the
                // socket's read handler.
                QPointer<TWsConn> self(this);
                QMetaObject::invokeMethod(
                    FServer,
                    [self, text] {
                        if (self)
                            self->FServer->HandleRpcMessage(self, text);
                    },
                    Qt::QueuedConnection);
            } else {
                AgentLog(QStringLiteral("ignoring binary message (") +
                         QString::number(FFragments.size()) + QStringLiteral(" bytes)"));
            }
            FFragments.clear();
            FFragmentOpcode = 0;
        }
        break;
    case 8:
        AgentLog(QStringLiteral("close frame received"));
        // Opcode 8 with the final bit and no payload. The explicit size is needed because the
        // second byte is a zero, which would end a plain C string.
        sendRaw(QByteArray("\x88\x00", 2));
        Kill();
        return false;
    case 9: {
        QByteArray pong;
        pong.append(char(0x8A));
        // A control frame may carry at most 125 bytes, so the length byte and the echoed payload
        // are cut alike; a mismatch would garble the frames that follow.
        pong.append(char(std::min<qsizetype>(payload.size(), 125)));
        pong.append(payload.left(125));
        sendRaw(pong);
        break;
    }
    case 10:
        break;
    default:
        // The frame has already left the buffer, so reading goes on with the next one.
        AgentLog(QStringLiteral("unknown opcode ") + QString::number(opcode));
    }
    return true;
}

// --- Server -------------------------------------------------------------------------------

TClaudeCodeMcpServer::TClaudeCodeMcpServer()
    : FServer(std::make_unique<QTcpServer>()), FAuthToken(NewAuthToken())
{
    // Lets the tools ask for the number of clients at the moment they need it.
    FTools.ClientCount = [this] { return ClientCount(); };
    FSelTimer.setSingleShot(true);
    FSelTimer.setInterval(250);
    connect(&FSelTimer, &QTimer::timeout, this, [this] { selectionTimerFired(); });
    connect(FServer.get(), &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting sockets, hence the loop until none is left.
        while (QTcpSocket *s = FServer->nextPendingConnection())
            FConns.push_back(std::make_unique<TWsConn>(this, s));
    });
}

TClaudeCodeMcpServer::~TClaudeCodeMcpServer()
{
    Stop();
}

bool TClaudeCodeMcpServer::Start()
{
    const quint16 port = ListenOnRandomPort(*FServer, QStringLiteral("bind failed on port "));
    if (!port) {
        AgentLog(QStringLiteral("=== server FAILED to start (no free port found) ==="));
        return false;
    }
    FPort = port;
    AgentLog(QStringLiteral("=== server started on 127.0.0.1:") + QString::number(port) +
             QStringLiteral(" ==="));
    // Needs FPort, set above. A lock file that can't be written is logged but doesn't make the
    // start fail.
    RefreshLockFile();
    return true;
}

void TClaudeCodeMcpServer::Stop()
{
    // Makes a second call harmless, such as the destructor's after an explicit Stop().
    if (!FServer->isListening() && FPort == 0)
        return;
    AgentLog(QStringLiteral("=== server stopping ==="));
    for (auto &c : FConns)
        c->Kill();
    FServer->close();
    if (!FLockFilePath.isEmpty())
        RemoveOwnFile(FLockFilePath);
    // With the port at 0, RefreshLockFile() does nothing and IsAgentBridgeRunning() reports false.
    FPort = 0;
}

// Writes the file by which clients find this server. Calling it again is the way to publish a
// changed workspace folder, as the folder is asked for anew each time.
void TClaudeCodeMcpServer::RefreshLockFile()
{
    if (FPort == 0)
        return;
    const QString folder = AgentConfigFolder() + QStringLiteral("/ide/");
    // Has to be asked before mkpath(), after which the folder exists either way.
    const bool created = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder)) {
        AgentLog(QStringLiteral("lock file write FAILED: cannot create ") + folder);
        return;
    }
    // The token in the lock file is the key to the IDE: only the user may
    // list or read these files.
    if (created || QFileInfo(folder).ownerId() == ::getuid())
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    // Files of other running instances survive this, because their processes are alive.
    removeStaleLockFiles(folder);
    FLockFilePath = folder + QString::number(FPort) + QStringLiteral(".lock");
    json doc = {{"pid", qint64(QCoreApplication::applicationPid())},
                {"workspaceFolders", json::array({GetAgentWorkspaceFolder().toStdString()})},
                {"ideName", AgentIdeName().toStdString()},
                {"transport", "ws"},
                {"runningInWindows", false},
                {"authToken", FAuthToken.toStdString()}};
    const QByteArray bytes = QByteArray::fromStdString(doc.dump());
    if (const TFileAccess r = WriteOwnFile(FLockFilePath, bytes, 0600); !r) {
        AgentLog(QStringLiteral("lock file write FAILED: ") + r.message);
        return;
    }
    // The log gets a copy with the token replaced; doc itself has to keep the real one for the
    // file.
    json shown = doc;
    shown["authToken"] = "(hidden)";
    AgentLog(QStringLiteral("lock file written: ") + FLockFilePath + QStringLiteral(" -> ") +
             JsonText(shown));
}

// Sockets still in their handshake and closed ones are in the list too, but neither counts as a
// client.
int TClaudeCodeMcpServer::ClientCount() const
{
    int n = 0;
    for (const auto &c : FConns)
        if (c->Alive() && c->Handshaked())
            ++n;
    return n;
}

// Each ping restarts the single-shot timer, so a burst gives one notification: pings at 0, 100 and
// 200 ms fire it at about 450 ms.
void TClaudeCodeMcpServer::SelectionPing()
{
    if (ClientCount() > 0)
        FSelTimer.start();
}

void TClaudeCodeMcpServer::selectionTimerFired()
{
    // The last client may have left while the timer ran.
    if (ClientCount() == 0)
        return;
    json sel;
    if (!FTools.SelectionObject(sel))
        return;
    const QString text = JsonText(sel);
    // Moving away and back within the delay yields the same text, which clients already have.
    if (text == FLastSelectionJson)
        return;
    FLastSelectionJson = text;
    BroadcastNotification("selection_changed", sel);
}

// Posted to the event loop, so the cancelling doesn't run inside the socket's disconnected
// handler. The guarded pointer covers a server destroyed before the call comes up.
void TClaudeCodeMcpServer::ConnectionLost(TWsConn *Conn)
{
    QPointer<TClaudeCodeMcpServer> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, Conn] {
            if (self)
                self->FTools.CancelDiffsOfConnection(Conn);
        },
        Qt::QueuedConnection);
}

void TClaudeCodeMcpServer::sendResult(TWsConn *Conn, const QString &Id, const json &Result)
{
    Conn->SendText(JsonText({{"jsonrpc", "2.0"}, {"id", parseId(Id)}, {"result", Result}}));
}

void TClaudeCodeMcpServer::sendError(TWsConn *Conn, const QString &Id, int Code,
                                     const QString &Message)
{
    Conn->SendText(JsonText({{"jsonrpc", "2.0"},
                             {"id", parseId(Id)},
                             {"error", {{"code", Code}, {"message", Message.toStdString()}}}}));
}

void TClaudeCodeMcpServer::BroadcastNotification(const char *Method, const json &Params)
{
    const QString text = JsonText({{"jsonrpc", "2.0"}, {"method", Method}, {"params", Params}});
    // The receivers are gathered before anything is sent, because a failed send calls Kill() on
    // its connection.
    std::vector<TWsConn *> live;
    for (auto &c : FConns)
        if (c->Alive() && c->Handshaked())
            live.push_back(c.get());
    for (TWsConn *c : live)
        c->SendText(text);
}

void TClaudeCodeMcpServer::HandleRpcMessage(TWsConn *Conn, const QString &Text)
{
    // The message waited in the event queue, and the connection may have been closed meanwhile.
    if (!Conn->Alive())
        return;
    const json msg = json::parse(Text.toStdString(), nullptr, false);
    // Text that fails to parse gives a discarded value instead of an exception and ends here, as
    // does valid JSON that isn't an object, such as an array.
    if (!msg.is_object()) {
        AgentLog(QStringLiteral("parse error on incoming message"));
        // Unlike a silent drop, an answer lets the client fail the call at
        // once rather than wait for a reply that never comes.
        sendError(Conn, QString(), -32700, QStringLiteral("Parse error"));
        return;
    }
    const QString method = ToQ(msg.value("method", json()));
    // A message without an id is a notification and expects no reply. The id is kept as JSON text,
    // the form in which cancellations are compared and parseId() restores it.
    const bool hasId = msg.contains("id");
    const QString id = hasId ? JsonText(msg["id"]) : QString();
    const json params =
        msg.contains("params") && msg["params"].is_object() ? msg["params"] : json();
    if (method.isEmpty())
        return;
    if (method == QStringLiteral("initialize")) {
        QString version =
            ToQ(params.is_object() ? params.value("protocolVersion", json()) : json());
        // The client's own protocol version is echoed; the fixed one serves a client that names
        // none.
        if (version.isEmpty())
            version = QStringLiteral("2025-06-18");
        sendResult(Conn, id,
                   {{"protocolVersion", version.toStdString()},
                    {"capabilities", {{"tools", {{"listChanged", true}}}}},
                    {"serverInfo", {{"name", AgentIdeName().toStdString()}, {"version", "1.0"}}}});
    } else if (method == QStringLiteral("notifications/initialized") ||
               method == QStringLiteral("ide_connected")) {
        // Forgetting the last text makes the next timer run send the selection even if it hasn't
        // changed, since the client that just became ready has not seen it.
        FLastSelectionJson.clear();
        FSelTimer.start();
    } else if (method == QStringLiteral("notifications/cancelled")) {
        const QString r = params.is_object() && params.contains("requestId")
                              ? JsonText(params["requestId"])
                              : QString();
        AgentLog(QStringLiteral("request cancelled: ") + r);
        if (!r.isEmpty()) {
            // Remembered for a call with this id that is handled later; CancelRequest() below is
            // for one already under way. The list keeps the newest 50, so the 51st pushes out the
            // oldest.
            FCancelledIds << r;
            while (FCancelledIds.size() > 50)
                FCancelledIds.removeFirst();
            FTools.CancelRequest(r);
        }
    } else if (method == QStringLiteral("ping")) {
        sendResult(Conn, id, json::object());
    } else if (method == QStringLiteral("tools/list")) {
        sendResult(Conn, id, {{"tools", BuildIdeToolList()}});
    } else if (method == QStringLiteral("tools/call")) {
        const QString name = ToQ(params.is_object() ? params.value("name", json()) : json());
        const json args =
            params.is_object() && params.contains("arguments") && params["arguments"].is_object()
                ? params["arguments"]
                : json();
        // A cancelled call is dropped without a reply, as its client no longer waits for one.
        if (hasId && FCancelledIds.contains(id, Qt::CaseInsensitive)) {
            AgentLog(QStringLiteral("skipping already-cancelled call ") + id);
            return;
        }
        // A tool may show a modal review, during which events still run and the connection can
        // vanish, so it is tested again before the reply. No result from Dispatch() means that
        // nothing is sent here.
        QPointer<TWsConn> conn(Conn);
        const std::optional<json> result = FTools.Dispatch(name, Conn, id, args);
        if (result && conn)
            sendResult(conn, id, *result);
    } else {
        AgentLog(QStringLiteral("unknown method: ") + method);
        // JSON-RPC forbids answering a notification, even an unknown one.
        if (hasId)
            sendError(Conn, id, -32601, QStringLiteral("Method not found: ") + method);
    }
}

// --- The program's servers ---------------------------------------------------------------

namespace {

// Either pointer is empty while its server doesn't run, so users have to test it first.
std::unique_ptr<TClaudeCodeMcpServer> server;
std::unique_ptr<TClaudeCodeHttpMcp> extras;
bool cleanupRegistered = false;

} // namespace

// May be called repeatedly: a running server just has its lock file rewritten, and one that failed
// to start earlier is tried again, because failure resets its pointer.
void StartAgentBridges()
{
    if (!cleanupRegistered) {
        // However the program ends through Qt (a close, SIGTERM through the
        // shell's handler, QCoreApplication::quit), the lock file goes.
        qAddPostRoutine([] { ShutdownAgentBridges(); });
        cleanupRegistered = true;
    }
    if (server) {
        server->RefreshLockFile();
    } else {
        server = std::make_unique<TClaudeCodeMcpServer>();
        if (!server->Start())
            server.reset();
    }
    if (!extras) {
        extras = std::make_unique<TClaudeCodeHttpMcp>();
        if (!extras->Start())
            extras.reset();
    }
}

bool IsAgentBridgeRunning()
{
    return server && server->Port() != 0;
}

int GetAgentBridgePort()
{
    return server ? server->Port() : 0;
}

TClaudeCodeMcpServer *AgentBridge()
{
    return server.get();
}

TClaudeCodeHttpMcp *ExtrasEndpoint()
{
    return extras.get();
}

// Destroying the WebSocket server runs its Stop(), which closes the clients and deletes the lock
// file. Repeated calls find empty pointers and do nothing, so the exit routine may follow an
// explicit shutdown.
void ShutdownAgentBridges()
{
    server.reset();
    extras.reset();
}

void ClaudeCodeSelectionPing()
{
    if (server)
        server->SelectionPing();
}

} // namespace agents
