#pragma once

// MCP over plain HTTP POST on 127.0.0.1: the "extras" endpoint that offers
// Claude Code two tools beside the WebSocket server, and one server per
// Codex session that serves the IDE tools confined to the session folder.
//
// Requests are read by the main thread's event loop without blocking. A
// Codex tool call becomes a job that a 100 ms timer runs; its connection
// is answered when the job is done, so a review may take as long as the
// user needs while other calls of the session (close_tab) still run.

#include "agents/bridge/ideagentbridge.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <list>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace agents {

// One HTTP request as the servers see it.
struct THttpRequest {
    QString Method;
    QString Path;
    QMap<QString, QString> Headers; // names in lower case
    QByteArray Body;
    bool HasBody = false;
    bool TooLarge = false;
};

// Answers one request and closes the connection.
void HttpAnswer(QTcpSocket *Socket, int Status, const QByteArray &Body,
                const QByteArray &ContentType = {});

// A loopback HTTP server that hands each complete request to Handler.
// HeadCheck sees the request line and headers before any of the body is
// read and returns true when it has answered: a caller without the token
// never gets a server to hold its body.
class THttpMcpListener : public QObject {
public:
    using THandler = std::function<void(QTcpSocket *Socket, const THttpRequest &Request)>;
    using THeadCheck = std::function<bool(QTcpSocket *Socket, const THttpRequest &Request)>;
    THttpMcpListener(THandler Handler, int MaxConnections, THeadCheck HeadCheck = {});
    ~THttpMcpListener() override;
    quint16 Listen(const QString &LogPrefix);
    void Close();
    quint16 Port() const;

private:
    std::unique_ptr<QTcpServer> FServer;
    THandler FHandler;
    THeadCheck FHeadCheck;
    int FMaxConnections;
    int FOpen = 0;
};

class TClaudeCodeHttpMcp {
public:
    TClaudeCodeHttpMcp();
    ~TClaudeCodeHttpMcp();
    bool Start();
    int Port() const { return FPort; }
    QString Token() const { return FToken; }
    // The reply to one body; IsNotification: nothing to answer.
    QByteArray ProcessRpc(const QByteArray &Body, bool &IsNotification);

private:
    bool checkHead(QTcpSocket *Socket, const THttpRequest &Request);
    void handleRequest(QTcpSocket *Socket, const THttpRequest &Request);
    THttpMcpListener FServer;
    int FPort = 0;
    QString FToken;
    bool FShuttingDown = false;
};
TClaudeCodeHttpMcp *ExtrasEndpoint();

struct TRpcJob {
    QString Id;
    QString ToolName;
    json Arguments;
    QPointer<QTcpSocket> Socket;
    bool Started = false;
    bool Cancelled = false;
    bool Done = false;
    qint64 QueuedAt = 0;
};

class TCodexMcp : public QObject {
public:
    TCodexMcp(const QString &PanelId, const QString &WorkDir, const QString &Prompt);
    ~TCodexMcp() override;
    bool Start();
    void Revoke();
    bool CanDispose() const;
    bool Busy() const;
    bool Revoked() const { return FRevoked; }
    int Port() const { return FPort; }
    QString Token() const { return FToken; }
    QString PanelId() const { return FPanelId; }
    QString LaunchContext() const { return FContext; }
    TIDEAgentBridge &Bridge() { return *FBridge; }

    // The reply to one body; empty for a notification. A tools/call is
    // queued instead and answered on Socket when it is done.
    QByteArray HandleRpc(const QByteArray &Body, QTcpSocket *Socket, bool &Queued);
    void CancelJobs(const QString &Id);
    void TimerTick();

private:
    bool checkHead(QTcpSocket *Socket, const THttpRequest &Request);
    void handleRequest(QTcpSocket *Socket, const THttpRequest &Request);
    void runJob(TRpcJob *Job);
    void finishJob(TRpcJob *Job, const json &Reply);

    THttpMcpListener FServer;
    QTimer FTimer;
    std::list<std::unique_ptr<TRpcJob>> FJobs;
    std::unique_ptr<TIDEAgentBridge> FBridge;
    TRpcJob *FActive = nullptr;
    bool FStopping = false;
    bool FRevoked = false;
    bool FBusy = false;
    int FPort = 0;
    QString FToken;
    QString FPanelId;
    QString FContext;
    bool FSeenAlive = false;
    bool FExternal = false;
    qint64 FStartTick = 0;
};

bool StartCodexSession(const QString &PanelId, const QString &WorkDir, const QString &Request,
                       QString &Url, QString &Token);
bool HasLiveCodexSession(const QString &PanelId);
TCodexMcp *FindCodexSession(const QString &PanelId);
void RevokeCodexSessions(const QString &PanelId);
void RevokeAllCodexSessions();
void PurgeCodexSessions();
void ShutdownCodexServers();

// What the sessions need of the terminal panels and the launch settings;
// installed by those subsystems. Without a terminal hook a session lives
// until it is revoked; without the feature hook the feature counts as on.
struct TCodexHooks {
    // Whether the terminal of a profile id runs; no value: no such terminal.
    std::function<std::optional<bool>(const QString &PanelId)> TerminalBusy;
    std::function<bool()> IsCodingAgentEnabled;
};
TCodexHooks &CodexHooks();

} // namespace agents
