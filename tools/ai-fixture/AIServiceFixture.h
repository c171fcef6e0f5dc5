#pragma once

// A stand-in for the maker's AI service and account service, for the tests
// and for trying the AI assistant by hand (corvane-ai-fixture). It listens
// on 127.0.0.1 over HTTPS with a certificate signed by a throw-away
// authority made with openssl when it starts (plain HTTP on request), and
// speaks the whole protocol:
//
//   ai-prompt, ai-meta-analysis, queue-status, queue-cancel,
//   remaining-credits, and api/auth.php, api/register.php, api/logout.php,
//   api/checktoken.php of the account service.
//
// Unscripted, it behaves like a small service: accounts with passwords and
// credits, tokens, direct answers or queue tickets that complete after a
// number of polls. Scripted steps take precedence, one per request of their
// operation, to play errors, slow answers, dropped connections, oversized
// or malformed bodies and redirects. Every request is recorded with its
// exact body. The server runs on a thread of its own, so a test may block
// its main thread while requests are answered.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <memory>

class QTemporaryDir;

namespace aifixture {

// One scripted reaction to one request.
struct TStep {
    enum class TKind {
        Answer,   // Status and Body
        Drop,     // close the connection without a word
        Hold,     // never answer (until the client gives up or the fixture stops)
        Truncate, // announce more bytes than are sent, then close
        Oversize, // status 200 with a JSON body of Size bytes
        Redirect, // status Status (307 by default) to Location
    };
    TKind Kind = TKind::Answer;
    int Status = 200;
    QByteArray Body;
    int DelayMs = 0; // waits before reacting: a slow service
    qint64 Size = 0;
    QString Location;

    static TStep Answer(int Status, const QByteArray &Body, int DelayMs = 0);
    static TStep Of(TKind Kind);
};

struct TRequestRecord {
    int Number = 0;     // 1-based, over all operations
    QString Path;       // as requested
    QString Operation;  // "ai-prompt", "auth" ...
    QByteArray Headers; // the request head, for checks of the content type
    QByteArray Body;
};

struct TAccount {
    QString User;
    QString Pass;
    bool Verified = true;
    int Credits = 100;
};

class TAIServiceFixture {
public:
    TAIServiceFixture();
    ~TAIServiceFixture();
    TAIServiceFixture(const TAIServiceFixture &) = delete;
    TAIServiceFixture &operator=(const TAIServiceFixture &) = delete;

    // Makes the certificates (with Tls) in Folder, or a private temporary
    // folder when empty, and listens on Port (0: any free one). False, with
    // the reason, when openssl or the socket fails.
    bool Start(bool Tls = true, quint16 Port = 0, const QString &Folder = QString(),
               QString *Error = nullptr);
    void Stop();
    bool Running() const;

    // "https://127.0.0.1:<port>/": both services' base address.
    QString BaseUrl() const;
    quint16 Port() const;
    // The authority that signed the server's certificate, to be trusted by
    // the client; and its PEM file.
    QList<QSslCertificate> CaCertificates() const;
    QString CaFile() const;

    // ---- The service's state (any thread) ----
    void AddAccount(const TAccount &Account);
    // A valid token for an existing account, as a login would give.
    QString IssueToken(const QString &User);
    bool TokenValid(const QString &Token) const;
    int Credits(const QString &User) const;
    // 0: "ai-prompt" answers at once; N: it answers with a queue ticket and
    // the N-th "queue-status" poll brings the final answer.
    void SetQueuePolls(int Polls);
    // Requests of the AI service without a valid token fail with 401.
    void SetRequireToken(bool Require);
    // Queues steps for an operation, used one per request before the
    // built-in behaviour.
    void Script(const QString &Operation, const QList<TStep> &Steps);
    void ClearScripts();
    // A scenario file (JSON; see README.md in this folder).
    bool LoadScenario(const QString &FileName, QString *Error = nullptr);

    // ---- What arrived ----
    QList<TRequestRecord> Requests(const QString &Operation = QString()) const;
    int Count(const QString &Operation = QString()) const;
    void ClearRequests();
    // Runs the caller's event loop until Operation was requested N times or
    // TimeoutMs passed.
    bool WaitForCount(const QString &Operation, int N, int TimeoutMs = 10000) const;
    // Prints one line per request to stdout as it arrives (the hand tool).
    void SetEcho(bool Echo);

    struct TState; // shared with the server thread

private:
    void loadScenario(const nlohmann::ordered_json &Scenario);

    std::shared_ptr<TState> FState;
    class TServerThread;
    std::unique_ptr<TServerThread> FThread;
    std::unique_ptr<QTemporaryDir> FTempDir;
    QString FCaFile;
    QList<QSslCertificate> FCa;
    bool FTls = true;
};

// Makes a certificate authority and a server certificate for 127.0.0.1 and
// localhost signed by it, in Folder: ca.pem, server.pem, server.key.
bool MakeCertificates(const QString &Folder, QString *Error);

} // namespace aifixture
