#pragma once

// The MCP server Claude Code finds through a lock file in its configuration
// folder: a WebSocket on 127.0.0.1, the token in the lock file, JSON-RPC
// 2.0 messages handled one at a time on the main thread, and
// selection_changed notifications while a client is connected.
//
// The sockets are served by the main thread's event loop: reads are
// event-driven and never block, so nothing needs a lock.

#include "agents/bridge/idetools.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace agents {

class TClaudeCodeMcpServer;

class TWsConn : public QObject {
public:
    TWsConn(TClaudeCodeMcpServer *Server, QTcpSocket *Socket);
    bool Alive() const { return FAlive; }
    bool Handshaked() const { return FHandshaked; }
    void SendText(const QString &Text);
    void Kill();

private:
    void onReadyRead();
    bool performHandshake();
    bool readFrame();
    void sendRaw(const QByteArray &Bytes);

    TClaudeCodeMcpServer *FServer;
    QPointer<QTcpSocket> FSocket;
    QByteArray FBuffer;
    QByteArray FFragments;
    int FFragmentOpcode = 0;
    bool FAlive = true;
    bool FHandshaked = false;
    QTimer FHandshakeTimer;
};

class TClaudeCodeMcpServer : public QObject {
public:
    TClaudeCodeMcpServer();
    ~TClaudeCodeMcpServer() override;

    bool Start();
    void Stop();
    void RefreshLockFile();
    int ClientCount() const;
    void SelectionPing();
    int Port() const { return FPort; }
    QString AuthToken() const { return FAuthToken; }
    QString LockFilePath() const { return FLockFilePath; }
    TIdeTools &Tools() { return FTools; }

    // Main thread: one complete text message of a connection.
    void HandleRpcMessage(TWsConn *Conn, const QString &Text);
    void BroadcastNotification(const char *Method, const json &Params);
    void ConnectionLost(TWsConn *Conn);

private:
    void sendResult(TWsConn *Conn, const QString &Id, const json &Result);
    void sendError(TWsConn *Conn, const QString &Id, int Code, const QString &Message);
    void selectionTimerFired();

    std::unique_ptr<QTcpServer> FServer;
    int FPort = 0;
    QString FAuthToken;
    std::vector<std::unique_ptr<TWsConn>> FConns;
    TIdeTools FTools;
    QStringList FCancelledIds;
    QTimer FSelTimer;
    QString FLastSelectionJson;
    QString FLockFilePath;
};

// The agent configuration folder: CLAUDE_CONFIG_DIR, else ~/.claude.
QString AgentConfigFolder();

// --- The program's servers ---------------------------------------------------------------

// Creates and starts the WebSocket server and the extras endpoint on first
// use; later calls only refresh the lock file.
void StartAgentBridges();
bool IsAgentBridgeRunning();
int GetAgentBridgePort();
TClaudeCodeMcpServer *AgentBridge();
// Stops both servers and removes the lock file; safe to call more than once.
void ShutdownAgentBridges();
void ClaudeCodeSelectionPing();

} // namespace agents
