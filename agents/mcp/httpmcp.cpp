/*
 * Serves MCP over HTTP on a local port in two forms: an endpoint that answers its two tools within
 * the request, and Codex sessions that queue their tool calls. The listener gives each accepted
 * socket a reader, which parses one request, lets the head check refuse it early, and otherwise
 * passes it to the handler; HttpAnswer replies and closes the connection. In a Codex session
 * HandleRpc stores a job, TimerTick picks it, runJob calls the bridge and finishJob sends the
 * reply on the socket kept open until then. The job list and the busy flag tie these steps
 * together. A session is revoked first, drains its jobs, and is destroyed only afterwards by the
 * purge, except at shutdown.
 */
#include "agents/mcp/httpmcp.h"

#include "agents/log/agentlog.h"
#include "agents/mcp/mcpcommon.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <typeinfo>
#include <vector>

namespace agents {

namespace {

constexpr int kMaxHeader = 65536;

QByteArray statusText(int Status)
{
    switch (Status) {
    case 200:
        return "OK";
    case 202:
        return "Accepted";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

// The id is null because none could be read. JSON that parses but is not an object, such as a
// batch array, gets this answer too.
const QByteArray kParseError =
    R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";

// Member is "result" or "error". The replace handler turns broken UTF-8 in a tool's text into
// replacement characters, where the default would throw and lose the reply.
QByteArray rpcReply(const json &Id, const char *Member, const json &Value)
{
    json r = {{"jsonrpc", "2.0"}, {"id", Id}};
    r[Member] = Value;
    return QByteArray::fromStdString(r.dump(-1, ' ', false, json::error_handler_t::replace));
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Reads one request from a socket as its bytes arrive.
class TRequestReader : public QObject {
public:
    TRequestReader(QTcpSocket *Socket, THttpMcpListener::THandler Handler,
                   THttpMcpListener::THeadCheck HeadCheck)
        : FSocket(Socket), FHandler(std::move(Handler)), FHeadCheck(std::move(HeadCheck))
    {
        connect(Socket, &QTcpSocket::readyRead, this, [this] { onRead(); });
        // A client that opens a connection and never finishes its request
        // would hold one of the few connections a session allows.
        FTimeout.setSingleShot(true);
        // Aborting drops the connection without an answer, and the resulting disconnected signal
        // gives the listener its slot back.
        connect(&FTimeout, &QTimer::timeout, this, [this] {
            if (!FDone) {
                FDone = true;
                FSocket->abort();
            }
        });
        // The 30 seconds run from the connection and are not renewed by arriving bytes. They cover
        // reading only: deliver stops the timer, so a tool call may take longer.
        FTimeout.start(30000);
    }

private:
    void onRead()
    {
        if (FDone) {
            // Nothing more is read for this request: what still arrives is
            // dropped rather than held.
            FSocket->readAll();
            return;
        }
        FBuffer.append(FSocket->readAll());
        if (FHeaderEnd < 0) {
            // The whole buffer is searched again on each read, so a blank line split between two
            // packets is still found.
            FHeaderEnd = int(FBuffer.indexOf("\r\n\r\n"));
            if (FHeaderEnd < 0) {
                if (FBuffer.size() > kMaxHeader)
                    finish(400);
                return;
            }
            const QList<QByteArray> lines = FBuffer.left(FHeaderEnd).split('\n');
            // Missing parts come out as empty strings, so a malformed request line leaves Method
            // or Path empty and the head check can turn it down.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            FRequest.Method = QString::fromLatin1(first.value(0));
            FRequest.Path = QString::fromLatin1(first.value(1));
            for (int i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const int colon = int(line.indexOf(':'));
                // Skips lines without a colon or with an empty name. Names are stored in lower
                // case, and lookups such as "x-ide-auth" depend on that.
                if (colon > 0)
                    FRequest.Headers.insert(
                        QString::fromLatin1(line.left(colon).trimmed()).toLower(),
                        QString::fromUtf8(line.mid(colon + 1).trimmed()));
            }
            // The 4 is the length of the blank-line mark. From here on the buffer holds body bytes
            // only, which the comparison with FLength relies on.
            FBuffer.remove(0, FHeaderEnd + 4);
            bool ok = false;
            // A missing, unreadable or negative length counts as zero. A chunked request without
            // this header therefore reaches the handler with an empty body.
            FLength = FRequest.Headers.value(QStringLiteral("content-length")).toLongLong(&ok);
            if (!ok || FLength < 0)
                FLength = 0;
            FRequest.HasBody = FLength > 0;
            FRequest.TooLarge = FLength > kMaxRpcBody;
            // A true result means the check has already answered. Asking before the body is
            // collected keeps a refused client from filling the buffer with it.
            if (FHeadCheck && FHeadCheck(FSocket, FRequest)) {
                FDone = true;
                FTimeout.stop();
                FBuffer.clear();
                return;
            }
            // Passed on without its body, so a handler must look at TooLarge before it uses Body.
            if (FRequest.TooLarge)
                return deliver();
        }
        // A length of zero is satisfied at once, so requests without a body are delivered too.
        // Bytes beyond FLength are left out of Body.
        if (FBuffer.size() >= FLength) {
            FRequest.Body = FBuffer.left(FLength);
            deliver();
        }
    }
    void deliver()
    {
        // Set before the handler runs, so that neither further bytes nor the timeout can act on
        // this request again.
        FDone = true;
        FTimeout.stop();
        FHandler(FSocket, FRequest);
    }
    void finish(int Status)
    {
        // The timer may keep running here, since its handler does nothing once FDone is set.
        FDone = true;
        HttpAnswer(FSocket, Status, {});
    }

    QTcpSocket *FSocket;
    THttpMcpListener::THandler FHandler;
    THttpMcpListener::THeadCheck FHeadCheck;
    QByteArray FBuffer;
    THttpRequest FRequest;
    // Minus one until the blank line has been found. Afterwards only its sign matters, as the
    // header has been removed from the buffer and the position no longer fits.
    int FHeaderEnd = -1;
    qint64 FLength = 0;
    bool FDone = false;
    QTimer FTimeout;
};

} // namespace

void HttpAnswer(QTcpSocket *Socket, int Status, const QByteArray &Body,
                const QByteArray &ContentType)
{
    // A queued job can finish after its client has gone; its answer is dropped here without
    // notice.
    if (!Socket || Socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(Status) + ' ' + statusText(Status) + "\r\n";
    if (!ContentType.isEmpty())
        head += "Content-Type: " + ContentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(Body.size()) + "\r\nConnection: close\r\n\r\n";
    Socket->write(head + Body);
    // Qt sends the pending bytes before it closes, so the answer is not cut off. Each connection
    // carries one request.
    Socket->disconnectFromHost();
}

// --- Listener -------------------------------------------------------------------------------

THttpMcpListener::THttpMcpListener(THandler Handler, int MaxConnections, THeadCheck HeadCheck)
    : FServer(std::make_unique<QTcpServer>()), FHandler(std::move(Handler)),
      FHeadCheck(std::move(HeadCheck)), FMaxConnections(MaxConnections)
{
    connect(FServer.get(), &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so all of them are taken.
        while (QTcpSocket *s = FServer->nextPendingConnection()) {
            // A limit of zero or less means no limit. A socket refused here is not counted in
            // FOpen, so it gets its own deletion and must not reach the handler below that
            // decrements the count.
            if (FMaxConnections > 0 && FOpen >= FMaxConnections) {
                HttpAnswer(s, 503, {});
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                continue;
            }
            ++FOpen;
            auto *reader = new TRequestReader(s, FHandler, FHeadCheck);
            // As a child of the socket, the reader and its timer go away when the socket is
            // deleted.
            reader->setParent(s);
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                --FOpen;
                s->deleteLater();
            });
        }
    });
}

THttpMcpListener::~THttpMcpListener()
{
    Close();
}

quint16 THttpMcpListener::Listen(const QString &LogPrefix)
{
    return ListenOnRandomPort(*FServer, LogPrefix);
}

void THttpMcpListener::Close()
{
    // Stops accepting new connections only. Sockets already accepted stay open, so answers still
    // being sent can go out.
    FServer->close();
}

quint16 THttpMcpListener::Port() const
{
    return FServer->serverPort();
}

// --- Extras endpoint ------------------------------------------------------------------------

// Claude Code keeps one or two connections; the limit keeps a local program
// from holding the program's memory with many half-sent requests.
constexpr int kMaxExtrasConnections = 16;

TClaudeCodeHttpMcp::TClaudeCodeHttpMcp()
    : FServer([this](QTcpSocket *s, const THttpRequest &r) { handleRequest(s, r); },
              kMaxExtrasConnections,
              [this](QTcpSocket *s, const THttpRequest &r) { return checkHead(s, r); }),
      FToken(NewAuthToken())
{
}

TClaudeCodeHttpMcp::~TClaudeCodeHttpMcp()
{
    FShuttingDown = true;
    FServer.Close();
}

bool TClaudeCodeHttpMcp::Start()
{
    FPort = FServer.Listen(QStringLiteral("http-mcp bind failed on port "));
    if (!FPort) {
        AgentLog(QStringLiteral("=== http-mcp server FAILED to start ==="));
        return false;
    }
    AgentLog(QStringLiteral("=== http-mcp server started on 127.0.0.1:") + QString::number(FPort) +
             QStringLiteral(" ==="));
    return true;
}

// Returns true when it has refused and answered the request; the caller must then leave the socket
// alone. The token is tested before origin, method and size, so a caller without it sees 401
// whatever else is wrong.
bool TClaudeCodeHttpMcp::checkHead(QTcpSocket *Socket, const THttpRequest &Request)
{
    if (FShuttingDown) {
        HttpAnswer(Socket, 503, "Shutting down", "text/plain");
        return true;
    }
    if (!SameToken(Request.Headers.value(QStringLiteral("x-ide-auth")), FToken, true)) {
        AgentLog(QStringLiteral("http-mcp: rejected request with bad auth"));
        HttpAnswer(Socket, 401, "Unauthorized", "text/plain");
        return true;
    }
    // A page in a browser can post to a local port too; agents send no Origin.
    if (Request.Headers.contains(QStringLiteral("origin"))) {
        AgentLog(QStringLiteral("http-mcp: rejected request from a browser origin"));
        HttpAnswer(Socket, 401, "Unauthorized", "text/plain");
        return true;
    }
    if (Request.Method.compare(QStringLiteral("POST"), Qt::CaseInsensitive) != 0) {
        HttpAnswer(Socket, 405, "Method Not Allowed", "text/plain");
        return true;
    }
    if (Request.TooLarge) {
        HttpAnswer(Socket, 413, {});
        return true;
    }
    return false;
}

void TClaudeCodeHttpMcp::handleRequest(QTcpSocket *Socket, const THttpRequest &Request)
{
    // The reader asked this after the header, but shutdown may have begun while the body was
    // arriving.
    if (checkHead(Socket, Request))
        return;
    // An exception must not leave through the Qt event loop that called this handler.
    try {
        AgentLog(QStringLiteral("http<< ") + MessageForLog(QString::fromUtf8(Request.Body)));
        bool notification = false;
        const QByteArray reply = ProcessRpc(Request.Body, notification);
        if (notification)
            return HttpAnswer(Socket, 202, {});
        AgentLog(QStringLiteral("http>> ") + MessageForLog(QString::fromUtf8(reply)));
        HttpAnswer(Socket, 200, reply, "application/json; charset=utf-8");
    } catch (const std::exception &e) {
        AgentLog(QStringLiteral("http-mcp EXCEPTION: ") + QString::fromLatin1(typeid(e).name()) +
                 QStringLiteral(": ") + QString::fromUtf8(e.what()));
        HttpAnswer(Socket, 500, "Internal error", "text/plain");
    }
}

QByteArray TClaudeCodeHttpMcp::ProcessRpc(const QByteArray &Body, bool &IsNotification)
{
    IsNotification = false;
    const json msg = json::parse(Body.toStdString(), nullptr, false);
    if (!msg.is_object())
        return kParseError;
    // A message without an id is a notification. Whatever its method, it is not carried out here
    // and is acknowledged with 202.
    if (!msg.contains("id")) {
        IsNotification = true;
        return {};
    }
    const json id = msg["id"];
    const QString method = ToQ(msg.value("method", json()));
    const json params =
        msg.contains("params") && msg["params"].is_object() ? msg["params"] : json::object();
    if (method == QStringLiteral("initialize")) {
        // The client's protocol version is echoed as it stands; the default applies only when none
        // was given.
        QString version = ToQ(params.value("protocolVersion", json()));
        if (version.isEmpty())
            version = QStringLiteral("2025-06-18");
        return rpcReply(id, "result",
                        {{"protocolVersion", version.toStdString()},
                         {"capabilities", {{"tools", json::object()}}},
                         {"serverInfo",
                          {{"name", (AgentIdeName() + QStringLiteral(" extras")).toStdString()},
                           {"version", "1.0"}}}});
    }
    if (method == QStringLiteral("ping"))
        return rpcReply(id, "result", json::object());
    if (method == QStringLiteral("tools/list"))
        return rpcReply(id, "result",
                        {{"tools", json::array({PhpSymbolsToolEntry(), IdeInfoToolEntry()})}});
    if (method == QStringLiteral("tools/call")) {
        const QString name = ToQ(params.value("name", json()));
        const json args = params.contains("arguments") && params["arguments"].is_object()
                              ? params["arguments"]
                              : json::object();
        json result;
        // A failure inside a tool becomes a result with an error text under the caller's id. Left
        // to the catch in handleRequest, it would be a bare 500 the agent cannot match to its
        // call.
        try {
            if (name == QStringLiteral("search_php_symbols")) {
                const QString symbol = ToQ(args.value("symbol", json()));
                result = symbol.isEmpty()
                             ? ErrorResult(QStringLiteral("symbol parameter is required"))
                             : TextResult(SearchPhpSymbols(symbol));
            } else if (name == QStringLiteral("ide_info")) {
                result = TextResult(GetIDEInfo(ToQ(args.value("keywords", json()))));
            } else {
                result = ErrorResult(QStringLiteral("Unknown tool: ") + name);
            }
        } catch (const std::exception &e) {
            result = ErrorResult(QStringLiteral("Tool failed: ") + QString::fromUtf8(e.what()));
        }
        return rpcReply(id, "result", result);
    }
    return rpcReply(id, "error",
                    {{"code", -32601}, {"message", ("Method not found: " + method).toStdString()}});
}

// --- Codex sessions -------------------------------------------------------------------------

TCodexHooks &CodexHooks()
{
    static TCodexHooks hooks;
    return hooks;
}

static bool codingAgentEnabled()
{
    // An unset hook counts as enabled.
    return !CodexHooks().IsCodingAgentEnabled || CodexHooks().IsCodingAgentEnabled();
}

TCodexMcp::TCodexMcp(const QString &PanelId, const QString &WorkDir, const QString &Prompt)
    : FServer([this](QTcpSocket *s, const THttpRequest &r) { handleRequest(s, r); }, 16,
              [this](QTcpSocket *s, const THttpRequest &r) { return checkHead(s, r); }),
      FBridge(std::make_unique<TIDEAgentBridge>(WorkDir)), FToken(NewAuthToken()),
      FPanelId(PanelId), FExternal(PanelId.startsWith(QStringLiteral("codex-external-"))),
      FStartTick(nowMs())
{
    // Built once at launch and passed to every bridge call, so it keeps describing the editor as
    // it was then. It needs FBridge, which the initializer list has already created.
    FContext = BuildLaunchContext(QStringLiteral("OpenAI Codex")) +
               QStringLiteral("\r\n## Session working folder\r\n") + FBridge->WorkDir() +
               QStringLiteral("\r\n\r\n## User request\r\n") + Prompt;
    FTimer.setInterval(100);
    connect(&FTimer, &QTimer::timeout, this, [this] { TimerTick(); });
}

TCodexMcp::~TCodexMcp()
{
    FTimer.stop();
    // A runJob further down the call stack checks for this, or for the vanished object, before it
    // touches its job again.
    FStopping = true;
    // Every waiting client gets an error result before the jobs are dropped, so its call ends with
    // an answer.
    for (auto &job : FJobs)
        if (!job->Done)
            HttpAnswer(job->Socket, 200,
                       rpcReply(json::parse(job->Id.toStdString(), nullptr, false), "result",
                                ErrorResult(QStringLiteral("The IDE is shutting down."))),
                       "application/json; charset=utf-8");
    FJobs.clear();
    FServer.Close();
}

bool TCodexMcp::Start()
{
    FPort = FServer.Listen(QString());
    if (!FPort)
        return false;
    FTimer.start();
    return true;
}

void TCodexMcp::Revoke()
{
    // Only marks the session and its jobs. The jobs are still answered through runJob, and
    // TimerTick closes the server once none is left.
    FRevoked = true;
    for (auto &job : FJobs)
        job->Cancelled = true;
}

bool TCodexMcp::CanDispose() const
{
    // While a job exists, a tool may still be running inside this object, so it must not be
    // destroyed yet.
    return FRevoked && !FBusy && FJobs.empty();
}

bool TCodexMcp::Busy() const
{
    return FBusy || !FJobs.empty();
}

void TCodexMcp::CancelJobs(const QString &Id)
{
    // Job ids are stored in the form JsonText gives them, so Id has to come from the same
    // function.
    for (auto &job : FJobs)
        if (job->Id == Id)
            job->Cancelled = true;
}

bool TCodexMcp::checkHead(QTcpSocket *Socket, const THttpRequest &Request)
{
    // Zero means the request may pass. The first test that fails decides: a wrong token on a wrong
    // path gives 401, not 404.
    int status = 0;
    if (FStopping || FRevoked)
        status = 503;
    else if (!SameToken(Request.Headers.value(QStringLiteral("x-ide-auth")), FToken, false))
        status = 401;
    else if (Request.Headers.contains(QStringLiteral("origin")))
        status = 401;
    else if (Request.Path != QStringLiteral("/mcp"))
        status = 404;
    else if (Request.Method != QStringLiteral("POST"))
        status = 405;
    else if (!Request.HasBody || Request.TooLarge)
        status = 413;
    if (status)
        HttpAnswer(Socket, status, {});
    return status != 0;
}

void TCodexMcp::handleRequest(QTcpSocket *Socket, const THttpRequest &Request)
{
    // Asked again because the session may have been revoked between header and body.
    if (checkHead(Socket, Request))
        return;
    bool queued = false;
    QByteArray reply;
    try {
        reply = HandleRpc(Request.Body, Socket, queued);
    } catch (...) {
        return HttpAnswer(Socket, 500, "IDE request failed", "text/plain");
    }
    // The job now owns the reply and the socket must stay open; finishJob answers it later.
    if (queued)
        return;
    if (reply.isEmpty())
        return HttpAnswer(Socket, 202, {});
    HttpAnswer(Socket, 200, reply, "application/json; charset=utf-8");
}

QByteArray TCodexMcp::HandleRpc(const QByteArray &Body, QTcpSocket *Socket, bool &Queued)
{
    Queued = false;
    const json msg = json::parse(Body.toStdString(), nullptr, false);
    if (!msg.is_object())
        return kParseError;
    const QString method = ToQ(msg.value("method", json()));
    const json params =
        msg.contains("params") && msg["params"].is_object() ? msg["params"] : json::object();
    // Of the notifications only a cancellation has an effect. The empty reply makes handleRequest
    // send 202.
    if (!msg.contains("id")) {
        if (method == QStringLiteral("notifications/cancelled") && params.contains("requestId"))
            CancelJobs(JsonText(params["requestId"]));
        return {};
    }
    const json id = msg["id"];
    if (method == QStringLiteral("initialize")) {
        QString version = ToQ(params.value("protocolVersion", json()));
        // Two earlier versions are echoed, and anything else, a missing one included, is answered
        // with the default.
        if (version != QStringLiteral("2024-11-05") && version != QStringLiteral("2025-03-26"))
            version = QStringLiteral("2025-06-18");
        return rpcReply(
            id, "result",
            {{"protocolVersion", version.toStdString()},
             {"capabilities", {{"tools", json::object()}}},
             {"serverInfo", {{"name", AgentIdeName().toStdString()}, {"version", "1.0"}}}});
    }
    if (method == QStringLiteral("ping"))
        return rpcReply(id, "result", json::object());
    if (method == QStringLiteral("tools/list"))
        return rpcReply(id, "result", {{"tools", TIDEAgentBridge::Tools()}});
    if (method == QStringLiteral("tools/call")) {
        if (FStopping || FRevoked)
            return rpcReply(id, "result", ErrorResult(QStringLiteral("IDE access revoked.")));
        // Running jobs count as well as waiting ones. The refusal is an ordinary tool result, so
        // the agent can read it and try again.
        if (FJobs.size() >= 16)
            return rpcReply(id, "result", ErrorResult(QStringLiteral("IDE is busy; retry later.")));
        auto job = std::make_unique<TRpcJob>();
        job->Id = JsonText(id);
        job->ToolName = ToQ(params.value("name", json()));
        job->Arguments = params.contains("arguments") && params["arguments"].is_object()
                             ? params["arguments"]
                             : json::object();
        job->Socket = Socket;
        job->QueuedAt = nowMs();
        // Moving the unique_ptr into the list does not move the job, so this address still
        // identifies it. The handler below only compares it with the list, since the job may be
        // gone when the socket closes.
        TRpcJob *raw = job.get();
        // A client that gives up cancels its call; a running review closes.
        connect(Socket, &QTcpSocket::disconnected, this, [this, raw] {
            for (auto &j : FJobs)
                if (j.get() == raw && !j->Done)
                    j->Cancelled = true;
        });
        FJobs.push_back(std::move(job));
        Queued = true;
        return {};
    }
    return rpcReply(id, "error", {{"code", -32601}, {"message", "Method not found"}});
}

void TCodexMcp::finishJob(TRpcJob *Job, const json &Reply)
{
    // Set before answering, because the answer closes the socket and the disconnected handler
    // would otherwise mark the job as cancelled.
    Job->Done = true;
    HttpAnswer(Job->Socket, 200,
               rpcReply(json::parse(Job->Id.toStdString(), nullptr, false), "result", Reply),
               "application/json; charset=utf-8");
    // A close_tab that ran beside a longer call is not the active job, so it leaves the busy state
    // of that call alone.
    if (FActive == Job) {
        FActive = nullptr;
        FBusy = false;
    }
    // Destroys the job; Job must not be used after this.
    FJobs.remove_if([Job](const auto &j) { return j.get() == Job; });
}

void TCodexMcp::TimerTick()
{
    if (FStopping)
        return;
    // Stays empty when no hook is set, which is different from a terminal reported as idle.
    std::optional<bool> busy;
    if (CodexHooks().TerminalBusy)
        busy = CodexHooks().TerminalBusy(FPanelId);
    // Until the agent has been seen running it has 120 seconds to appear. Once it has been seen,
    // the first tick that finds the terminal idle revokes the session. External sessions have no
    // such tie.
    if (!FExternal && CodexHooks().TerminalBusy) {
        if (busy.value_or(false))
            FSeenAlive = true;
        else if (FSeenAlive || nowMs() - FStartTick > 120000)
            Revoke();
    }
    FBridge->SetReloadEnabled(!FRevoked &&
                              (busy.value_or(false) || FExternal || !CodexHooks().TerminalBusy));
    if (FRevoked && !Busy()) {
        FTimer.stop();
        FServer.Close();
        // The purge destroys this object, so it is queued to run after the tick has returned.
        QMetaObject::invokeMethod(
            qApp, [] { PurgeCodexSessions(); }, Qt::QueuedConnection);
        return;
    }
    // Calls waiting more than an hour give up.
    for (auto &j : FJobs)
        if (!j->Started && nowMs() - j->QueuedAt > 3599999)
            j->Cancelled = true;
    // Repeated on each tick while the cancelled call is still running. Waiting jobs need no such
    // call, as runJob answers them without reaching the bridge.
    if (FActive && FActive->Cancelled)
        FBridge->CancelRequest(FActive->Id);
    // Takes the oldest job not yet started, one per tick. While a call is active only the two
    // closing tools may pass: with a waiting search ahead of a close_tab, close_tab is picked and
    // the search stays.
    TRpcJob *picked = nullptr;
    for (auto &j : FJobs) {
        if (j->Started)
            continue;
        if (FBusy && j->ToolName != QStringLiteral("close_tab") &&
            j->ToolName != QStringLiteral("closeAllDiffTabs"))
            continue;
        picked = j.get();
        break;
    }
    if (!picked)
        return;
    // Set before the call is queued, so that the next tick does not pick the same job twice.
    picked->Started = true;
    if (!FBusy) {
        FActive = picked;
        FBusy = true;
    }
    // Run from the event queue, not from inside this tick: a timer does not
    // fire again while its own tick runs, and the tool may hold a review
    // dialog open for as long as the user reads it, during which close_tab
    // and cancellations of this session must still be served.
    QPointer<TCodexMcp> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, picked] {
            if (self)
                self->runJob(picked);
        },
        Qt::QueuedConnection);
}

void TCodexMcp::runJob(TRpcJob *Job)
{
    // The job may have been removed since the tick queued this call, so its address is looked up
    // in the list before anything is read through it.
    if (FStopping ||
        std::none_of(FJobs.begin(), FJobs.end(), [Job](const auto &j) { return j.get() == Job; }))
        return;
    json reply;
    QPointer<TCodexMcp> self(this);
    if (Job->Cancelled || FRevoked || !codingAgentEnabled()) {
        reply = ErrorResult(QStringLiteral("Request cancelled or IDE access revoked."));
    } else {
        try {
            const std::optional<json> r =
                FBridge->Call(Job->Id, Job->ToolName, Job->Arguments, FContext);
            reply = r ? *r : ErrorResult(QStringLiteral("Request cancelled."));
        } catch (const std::exception &e) {
            reply = ErrorResult(QStringLiteral("IDE tool failed: ") + QString::fromUtf8(e.what()));
        }
    }
    // The tool may have kept an event loop running in which the session was destroyed. Its
    // destructor has then answered and freed the job, so neither may be touched.
    if (!self || FStopping)
        return;
    finishJob(Job, reply);
}

// --- Session registry -----------------------------------------------------------------------

namespace {

// Null until the first session starts and again after shutdown, so the functions below test it
// before use.
std::unique_ptr<std::vector<std::unique_ptr<TCodexMcp>>> sessions;

} // namespace

bool StartCodexSession(const QString &PanelId, const QString &WorkDir, const QString &Request,
                       QString &Url, QString &Token)
{
    // Cleared first, so a failed start leaves no address or token of an earlier session behind.
    Url.clear();
    Token.clear();
    if (!codingAgentEnabled())
        return false;
    if (!sessions)
        sessions = std::make_unique<std::vector<std::unique_ptr<TCodexMcp>>>();
    // The panel's former session is revoked before its successor starts. If it is still busy the
    // purge leaves it listed, so one panel can have several entries, of which the lookups below
    // skip the revoked ones.
    RevokeCodexSessions(PanelId);
    PurgeCodexSessions();
    auto s = std::make_unique<TCodexMcp>(PanelId, WorkDir, Request);
    if (!s->Start())
        return false;
    Url = QStringLiteral("http://127.0.0.1:") + QString::number(s->Port()) + QStringLiteral("/mcp");
    Token = s->Token();
    sessions->push_back(std::move(s));
    return true;
}

bool HasLiveCodexSession(const QString &PanelId)
{
    if (sessions)
        for (auto &s : *sessions)
            if (s->PanelId() == PanelId && !s->Revoked())
                return true;
    return false;
}

TCodexMcp *FindCodexSession(const QString &PanelId)
{
    // The list keeps ownership: the pointer is good only until the session is revoked and purged.
    if (sessions)
        for (auto &s : *sessions)
            if (s->PanelId() == PanelId && !s->Revoked())
                return s.get();
    return nullptr;
}

void RevokeCodexSessions(const QString &PanelId)
{
    if (sessions)
        for (auto &s : *sessions)
            if (s->PanelId() == PanelId)
                s->Revoke();
}

void RevokeAllCodexSessions()
{
    if (sessions)
        for (auto &s : *sessions)
            s->Revoke();
}

void PurgeCodexSessions()
{
    if (!sessions)
        return;
    // Runs from the back so that erasing does not shift entries still to be visited; with three
    // sessions the order is 2, 1, 0.
    for (auto i = sessions->size(); i-- > 0;)
        if ((*sessions)[i]->CanDispose())
            sessions->erase(sessions->begin() + qsizetype(i));
}

void ShutdownCodexServers()
{
    if (!sessions)
        return;
    RevokeAllCodexSessions();
    // Destroying the sessions answers whatever is still pending. A purge still queued from a tick
    // then finds no list and returns.
    sessions.reset();
}

} // namespace agents
