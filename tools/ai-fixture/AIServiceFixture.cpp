#include "AIServiceFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <optional>

namespace aifixture {

using json = nlohmann::ordered_json;

namespace {

std::string utf8(const QString &Text)
{
    return Text.toStdString();
}

// A missing key, a value that is not a string and a value that is not an object all give a null
// string, so callers test only for emptiness.
QString text(const json &Object, const char *Key)
{
    if (!Object.is_object())
        return QString();
    const auto it = Object.find(Key);
    return it != Object.end() && it->is_string()
               ? QString::fromStdString(it->get_ref<const std::string &>())
               : QString();
}

QByteArray dump(const json &Value)
{
    // Invalid UTF-8 is replaced instead of throwing, since an exception on the server thread would
    // end the whole program.
    return QByteArray::fromStdString(Value.dump(-1, ' ', false, json::error_handler_t::replace));
}

TStep answer(int Status, const json &Value)
{
    return TStep::Answer(Status, dump(Value));
}

TStep failure(int Status, const QString &Error)
{
    json o = json::object();
    o["is_error"] = true;
    o["error"] = utf8(Error);
    return answer(Status, o);
}

// Refusals of the account operations go out with status 200 too: the client has to read the
// outcome from the text.
TStep response(const char *Response)
{
    json o = json::object();
    o["response"] = Response;
    return answer(200, o);
}

QByteArray reason(int Status)
{
    switch (Status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 402:
        return "Payment Required";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        // The phrase is for human readers; clients go by the number, so a status such as 429 can
        // do with this one.
        return "Status";
    }
}

QString operationOf(const QString &Path)
{
    // The query is cut off first, so a slash inside it cannot be taken for the path's last one.
    // "/ai/queue-status.php?a=b/c" gives "queue-status".
    QString op = Path.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('/'), -1);
    if (op.endsWith(QLatin1String(".php")))
        op.chop(4);
    return op;
}

bool runOpenssl(const QString &Folder, const QStringList &Arguments, QString *Error)
{
    QProcess openssl;
    // The file names in Arguments are relative to this folder.
    openssl.setWorkingDirectory(Folder);
    // openssl explains failures on standard error; merged, that text reaches the message below.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), Arguments);
    if (!openssl.waitForStarted(10000)) {
        if (Error)
            *Error = QStringLiteral("openssl could not be started (%1); it makes the fixture's "
                                    "certificates: install the openssl package")
                         .arg(openssl.errorString());
        return false;
    }
    // Running over a minute, crashing and a non-zero exit code all count as failure.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        if (Error)
            *Error = QStringLiteral("openssl %1 failed: %2")
                         .arg(Arguments.value(0), QString::fromLocal8Bit(openssl.readAll()));
        return false;
    }
    return true;
}

} // namespace

TStep TStep::Answer(int Status, const QByteArray &Body, int DelayMs)
{
    TStep s;
    s.Status = Status;
    s.Body = Body;
    s.DelayMs = DelayMs;
    return s;
}

TStep TStep::Of(TKind Kind)
{
    TStep s;
    s.Kind = Kind;
    // 307 makes a client that follows it repeat the POST with its body, where 301 and 302 often
    // turn it into a GET.
    if (Kind == TKind::Redirect)
        s.Status = 307;
    return s;
}

bool MakeCertificates(const QString &Folder, QString *Error)
{
    // The upper end is excluded, so the serial lies between 1 and 1073741823. Passing one
    // explicitly spares openssl a serial file beside the authority.
    const QString serial = QString::number(QRandomGenerator::global()->bounded(1, 1 << 30));
    QFile ext(Folder + QStringLiteral("/server.ext"));
    if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                                     "basicConstraints=CA:FALSE\n"
                                                     "keyUsage=critical,digitalSignature\n"
                                                     "extendedKeyUsage=serverAuth\n") < 0) {
        if (Error)
            *Error = QStringLiteral("Cannot write %1").arg(ext.fileName());
        return false;
    }
    // Closing writes the buffered text out before openssl reads the file.
    ext.close();
    // Both keys are made with these options: P-256, and without a passphrase, as Start() loads the
    // key without giving one.
    const QStringList ec = {
        QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // First the authority signs itself, then the server's key and request are made, then the
    // authority signs the request. Each step needs files of those before it, so the first failure
    // ends the chain and leaves its message in Error.
    return runOpenssl(Folder,
                      QStringList{"req", "-x509"} + ec +
                          QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                                      "/CN=Corvane AI fixture authority", "-addext",
                                      "basicConstraints=critical,CA:TRUE", "-addext",
                                      "keyUsage=critical,keyCertSign,cRLSign"},
                      Error) &&
           runOpenssl(Folder,
                      QStringList{"req"} + ec +
                          QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj",
                                      "/CN=127.0.0.1"},
                      Error) &&
           runOpenssl(Folder,
                      {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                       "-set_serial", serial, "-days", "2", "-out", "server.pem", "-extfile",
                       "server.ext"},
                      Error);
}

// ---------------------------------------------------------------------------
// The service

struct TAIServiceFixture::TState {
    // Guards all fields below. The methods of TState expect the caller to hold it and do not lock
    // themselves: QMutex is not recursive, so locking again would block forever.
    mutable QMutex Lock;
    QHash<QString, TAccount> Accounts; // by user
    QHash<QString, QString> Tokens;    // token -> user
    // Steps still waiting, by operation name; react() takes them from the front.
    QHash<QString, QList<TStep>> Scripts;
    struct TTicket {
        // The complete answer, made when the prompt came in and sent once the polls are used up.
        json Final;
        QString Response;
        int Polls = 0;
        // Counts down from Polls to 0, where the ticket is complete.
        int PollsLeft = 0;
        bool Cancelled = false;
        QString User;
    };
    // By queue_id. Tickets stay here after completion, so a further poll gets the final answer
    // again.
    QHash<QString, TTicket> Tickets;
    // Polls until a queued prompt completes; at 0 or below, a prompt is answered directly.
    int QueuePolls = 0;
    bool RequireToken = true;
    // Becomes the Verified field of newly registered accounts; while false, they get "Unverified
    // email" when they log in.
    bool VerifyRegistrations = false;
    int NextTicket = 1;
    // Number of the last request. ClearRequests() does not reset it, so numbers keep rising.
    int Number = 0;
    QList<TRequestRecord> Records;
    bool Echo = false;

    QString newToken(const QString &User)
    {
        // 64 random bits as 16 hexadecimal digits, padded with zeros, so a token has 20 characters
        // in all. Tokens issued to the user before stay valid.
        const QString token = QStringLiteral("tok-%1").arg(QRandomGenerator::global()->generate64(),
                                                           16, 16, QLatin1Char('0'));
        Tokens.insert(token, User);
        return token;
    }

    // Under the lock.
    TStep react(const QString &Operation, const QByteArray &Body);
    TStep prompt(const json &Request, const QString &User);
    std::optional<QString> userOf(const json &Request) const
    {
        const QString token = text(Request, "token");
        if (!Tokens.contains(token))
            return std::nullopt;
        return Tokens.value(token);
    }
};

TStep TAIServiceFixture::TState::react(const QString &Operation, const QByteArray &Body)
{
    // A scripted step is used once, and before the body is looked at, so even a malformed request
    // gets it. With the list used up, the built-in behaviour returns.
    if (auto it = Scripts.find(Operation); it != Scripts.end() && !it->isEmpty())
        return it->takeFirst();
    // Without exceptions, invalid JSON parses to a discarded value. That is no object either, so
    // one check covers both cases.
    const json request = json::parse(Body.constBegin(), Body.constEnd(), nullptr, false);
    if (!request.is_object())
        return failure(400, QStringLiteral("Bad request: the body is not a JSON object"));

    // ---- The account service ----
    if (Operation == u"auth") {
        const QString user = text(request, "user");
        const auto it = Accounts.constFind(user);
        // An unknown user and a wrong password get the same answer.
        if (it == Accounts.constEnd() || it->Pass != text(request, "pass"))
            return response("No account");
        if (!it->Verified)
            return response("Unverified email");
        json o = json::object();
        o["response"] = "Validated";
        o["token"] = utf8(newToken(user));
        return answer(200, o);
    }
    if (Operation == u"register") {
        const QString user = text(request, "user");
        if (user.isEmpty() || text(request, "pass").isEmpty() || Accounts.contains(user)) {
            json o = json::object();
            o["response"] = "Failed";
            o["error_message"] = user.isEmpty() || text(request, "pass").isEmpty()
                                     ? "E-mail and password are required."
                                     : "An account with this e-mail address exists already.";
            return answer(200, o);
        }
        // A new account starts with 100 credits. No token is issued here; the client gets one
        // through "auth".
        Accounts.insert(user, TAccount{user, text(request, "pass"), VerifyRegistrations, 100});
        return response("Registered");
    }
    if (Operation == u"logout") {
        // Removing a token that is not known does nothing, and the answer is OK all the same.
        Tokens.remove(text(request, "token"));
        return response("OK");
    }
    if (Operation == u"checktoken")
        return response(userOf(request) ? "OK" : "Not authenticated");

    // ---- The AI service ----
    const std::optional<QString> user = userOf(request);
    // Handled before the token check below: a queue_id alone identifies the ticket, even when
    // tokens are required.
    if (Operation == u"queue-status" || Operation == u"queue-cancel") {
        const QString id = text(request, "queue_id");
        auto it = Tickets.find(id);
        if (it == Tickets.end())
            return failure(404, QStringLiteral("Unknown queue_id"));
        // Read at the time of the poll, so the status of a cancelled ticket shows the balance with
        // the refund in it.
        const int credits = Accounts.value(it->User).Credits;
        if (Operation == u"queue-cancel") {
            // Gives back the credit that prompt() took, once: a second cancel finds Cancelled set.
            // The contains() check matters because operator[] would create a missing account.
            if (!it->Cancelled && Accounts.contains(it->User))
                Accounts[it->User].Credits += 1;
            it->Cancelled = true;
            json o = json::object();
            o["ok"] = true;
            return answer(200, o);
        }
        json o = json::object();
        if (it->Cancelled) {
            o["status"] = "cancelled";
            o["remaining_credits"] = credits;
            return answer(200, o);
        }
        // With 3 polls, the first leaves 2 and reports step 1 of 3, the second leaves 1 and
        // reports step 2, and the third reaches 0 and gets the final answer. The check keeps later
        // polls at 0.
        if (it->PollsLeft > 0)
            --it->PollsLeft;
        if (it->PollsLeft == 0)
            return answer(200, it->Final);
        const int done = it->Polls - it->PollsLeft;
        o["status"] = "processing";
        o["thought"] = utf8(QStringLiteral("Thinking, step %1 of %2").arg(done).arg(it->Polls));
        // Multiplied before dividing, as whole-number division would otherwise give 0: a reply of
        // 30 characters at step 1 of 3 shows 10. Polls is above 0 here, since PollsLeft is.
        o["response"] = utf8(it->Response.left(it->Response.size() * done / it->Polls));
        return answer(200, o);
    }
    // With tokens not required, a request without a valid one goes on with no user.
    if (RequireToken && !user)
        return failure(401, QStringLiteral("Not authenticated"));
    if (Operation == u"remaining-credits") {
        json o = json::object();
        o["remaining"] = user ? Accounts.value(*user).Credits : 0;
        return answer(200, o);
    }
    if (Operation == u"ai-meta-analysis") {
        if (text(request, "prompt").isEmpty() || text(request, "metaprompt").isEmpty())
            return failure(400, QStringLiteral("Bad request: prompt and metaprompt are required"));
        json o = json::object();
        // A fixed text whatever the prompt says, so tests know what comes back.
        o["analysis"] = "```plaintext\n* Question nature: programming_general\n\n"
                        "* Question task: answer\n\n"
                        "* Programming language detection: undetermined\n\n"
                        "* Current filename: might_help\n\n"
                        "* Full source of current file: no\n\n"
                        "* List of headers in current file: no\n\n"
                        "* Project files: no\n\n"
                        "* Related files: no\n```\n";
        return answer(200, o);
    }
    // Without a user the name is empty, and prompt() charges nobody unless an account has that
    // name.
    if (Operation == u"ai-prompt")
        return prompt(request, user.value_or(QString()));
    return failure(404, QStringLiteral("Unknown operation: %1").arg(Operation));
}

TStep TAIServiceFixture::TState::prompt(const json &Request, const QString &User)
{
    // The first field that is missing or of another JSON type is named in the error. The check
    // also protects the lookups below: operator[] on a constant object must not be given a missing
    // key.
    for (const auto &[key, type] :
         {std::pair{"batch_items", json::value_t::array},
          std::pair{"selcode", json::value_t::string}, std::pair{"engine", json::value_t::string},
          std::pair{"vers", json::value_t::string}, std::pair{"queue", json::value_t::boolean},
          std::pair{"language", json::value_t::string},
          std::pair{"messages", json::value_t::array}}) {
        const auto it = Request.find(key);
        if (it == Request.end() || it->type() != type)
            return failure(400, QStringLiteral("Bad request: missing or malformed \"%1\"")
                                    .arg(QString::fromLatin1(key)));
    }
    // back() further down needs at least one item.
    if (Request["batch_items"].empty())
        return failure(400, QStringLiteral("Bad request: \"batch_items\" is empty"));
    // Reported when the user has no account, in which case nothing is charged.
    int credits = 100;
    if (Accounts.contains(User)) {
        TAccount &account = Accounts[User];
        if (account.Credits <= 0)
            return failure(402, QStringLiteral("Insufficient AI credits"));
        // One credit for each request, however many items it holds. With 1 left, the prompt is
        // answered and reports 0; the next one gets 402.
        credits = --account.Credits;
    }
    QStringList prompts;
    // The messages sent, then each prompt as "user", then the reply as "assistant": 2 messages and
    // 2 items give 5 entries.
    json history = Request["messages"];
    for (const json &item : Request["batch_items"]) {
        prompts << text(item, "prompt");
        json m = json::object();
        m["role"] = "user";
        m["content"] = utf8(prompts.last());
        history.push_back(std::move(m));
    }
    // Built from the request alone, so a test can predict it. The action is that of the last item.
    // The three texts are filled in by one arg() call, so a "%1" inside a prompt is left as it is.
    const QString reply =
        QStringLiteral("This is the test service. You asked (%1, %2): %3")
            .arg(text(Request, "engine"), text(Request["batch_items"].back(), "action"),
                 prompts.join(QLatin1String(" / ")));
    json assistant = json::object();
    assistant["role"] = "assistant";
    assistant["content"] = utf8(reply);
    history.push_back(std::move(assistant));
    json result = json::object();
    result["response"] = utf8(reply);
    result["history"] = std::move(history);
    result["remaining_credits"] = credits;
    result["credits_spent"] = 1;
    if (QueuePolls <= 0)
        return answer(200, result);
    const QString id = QStringLiteral("q-%1").arg(NextTicket++);
    json completed = json::object();
    completed["status"] = "completed";
    // Adds the fields of the direct answer beside the status, so a completed poll carries the same
    // data.
    completed.update(result);
    // The number of polls is fixed now; a later SetQueuePolls() does not change this ticket. The
    // user is kept for the refund on cancelling.
    Tickets.insert(id, TTicket{completed, reply, QueuePolls, QueuePolls, false, User});
    json ticket = json::object();
    ticket["queue_id"] = utf8(id);
    return answer(200, ticket);
}

// ---------------------------------------------------------------------------
// The server, on its own thread

namespace {

// One client connection. It is a child of its socket and goes with it, along with a delayed answer
// still waiting.
class TConnection : public QObject {
public:
    TConnection(QTcpSocket *Socket, std::shared_ptr<TAIServiceFixture::TState> State)
        : QObject(Socket), FSocket(Socket), FState(std::move(State))
    {
        // Data may bring part of a request or several at once, so it is collected and process()
        // decides what is complete.
        connect(Socket, &QTcpSocket::readyRead, this, [this] {
            FBuffer += FSocket->readAll();
            process();
        });
        connect(Socket, &QTcpSocket::disconnected, Socket, &QObject::deleteLater);
    }

private:
    void process()
    {
        // Stops while an answer is outstanding, so requests sent ahead are answered in order;
        // perform() calls back here when it is done.
        while (!FBusy) {
            const qsizetype end = FBuffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = FBuffer.left(end);
            // Without a Content-Length header the body counts as empty.
            qsizetype length = 0;
            for (const QByteArray &line : head.split('\n')) {
                const QByteArray l = line.trimmed();
                // The name is compared in lower case, as header names ignore case; its 15
                // characters, colon included, are skipped below.
                if (l.toLower().startsWith("content-length:"))
                    length = l.mid(15).trimmed().toLongLong();
            }
            // The 4 is the blank line that ends the head: a head of 100 bytes and a body of 20
            // need 124. Until they are there nothing is removed, and the next data starts the
            // parsing again.
            if (FBuffer.size() < end + 4 + length)
                return;
            const QByteArray body = FBuffer.mid(end + 4, length);
            FBuffer.remove(0, end + 4 + length);
            // The second word of the request line, such as "/auth.php" in "POST /auth.php
            // HTTP/1.1".
            const QString path = QString::fromLatin1(head.split(' ').value(1));
            const QString operation = operationOf(path);
            TStep step;
            {
                // Recording and reacting share one lock, so a test that sees the request also sees
                // its effect. It is released before perform(), which may come back to process()
                // and lock again.
                QMutexLocker lock(&FState->Lock);
                // Recorded before the answer, so requests that are dropped or held count as well.
                // The first number is 1.
                TRequestRecord r{++FState->Number, path, operation, head, body};
                FState->Records << r;
                if (FState->Echo) {
                    std::printf("#%d POST %s (%lld bytes)\n", r.Number, qPrintable(path),
                                static_cast<long long>(body.size()));
                    // Shows the line at once even when the output goes to a pipe or a file.
                    std::fflush(stdout);
                }
                step = FState->react(operation, body);
            }
            // Set before perform(), which clears it again after a full answer.
            FBusy = true;
            // A timer rather than a sleep, so other connections on this thread are served
            // meanwhile.
            if (step.DelayMs > 0)
                QTimer::singleShot(step.DelayMs, this, [this, step] { perform(step); });
            else
                perform(step);
        }
    }

    // Announced overrides the Content-Length; -1 states the real size of Body.
    void write(int Status, const QByteArray &Body, const QByteArray &Extra = QByteArray(),
               qint64 Announced = -1)
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(Status) + ' ' + reason(Status) + "\r\n";
        out += "Content-Type: application/json; charset=utf-8\r\n";
        out += "Content-Length: " + QByteArray::number(Announced < 0 ? Body.size() : Announced) +
               "\r\n";
        out += Extra;
        out += "Connection: keep-alive\r\n\r\n";
        out += Body;
        FSocket->write(out);
        FSocket->flush();
    }

    // Kinds that end in break free the connection for its next request. Those that return leave
    // FBusy set, so nothing more is answered on it.
    void perform(const TStep &Step)
    {
        using K = TStep::TKind;
        switch (Step.Kind) {
        case K::Answer:
            write(Step.Status, Step.Body);
            break;
        case K::Drop:
            // Closes at once without an answer. The socket is deleted later from the event loop,
            // so this object still exists while the calls return.
            FSocket->abort();
            return;
        // The connection stays open and silent until the client gives up or the server stops.
        case K::Hold:
            return;
        case K::Truncate:
            // Announces 1000 bytes more than it sends: a body of 20 is declared as 1020.
            // disconnectFromHost() sends what is waiting before it closes, so the client gets the
            // part.
            write(Step.Status, Step.Body, QByteArray(), Step.Body.size() + 1000);
            FSocket->disconnectFromHost();
            return;
        case K::Oversize: {
            QByteArray body = "{\"response\":\"";
            // The JSON around the filler takes 13 + 37 = 50 bytes, so a Size of 1000 gives 950
            // letters and a body of exactly 1000. Sizes below 50 give the bare 50.
            body += QByteArray(qMax<qint64>(0, Step.Size - 50), 'x');
            body += "\",\"history\":[],\"remaining_credits\":1}";
            write(200, body);
            break;
        }
        case K::Redirect:
            write(Step.Status, Step.Body, "Location: " + Step.Location.toUtf8() + "\r\n");
            break;
        }
        FBusy = false;
        // A request already in the buffer brings no further readyRead, so it has to be looked for
        // here.
        process();
    }

    QTcpSocket *FSocket;
    std::shared_ptr<TAIServiceFixture::TState> FState;
    QByteArray FBuffer;
    bool FBusy = false;
};

class TServer : public QTcpServer {
public:
    TServer(std::shared_ptr<TAIServiceFixture::TState> State, bool Tls,
            const QSslCertificate &Certificate, const QList<QSslCertificate> &Chain,
            const QSslKey &Key)
        : FState(std::move(State)), FTls(Tls), FCertificate(Certificate), FChain(Chain), FKey(Key)
    {
    }

protected:
    void incomingConnection(qintptr Descriptor) override
    {
        QTcpSocket *socket;
        if (FTls) {
            // Child of the server, so connections still open go when the server is destroyed.
            auto *ssl = new QSslSocket(this);
            if (!ssl->setSocketDescriptor(Descriptor)) {
                delete ssl;
                return;
            }
            // The server's own certificate comes first, followed by the authority that signed it.
            ssl->setLocalCertificateChain(QList<QSslCertificate>{FCertificate} + FChain);
            ssl->setPrivateKey(FKey);
            // The client is not asked for a certificate of its own.
            ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
            // The handshake runs in the event loop. readyRead then brings decrypted data, so
            // TConnection works the same with and without TLS.
            ssl->startServerEncryption();
            socket = ssl;
        } else {
            socket = new QTcpSocket(this);
            if (!socket->setSocketDescriptor(Descriptor)) {
                delete socket;
                return;
            }
        }
        // Owned by the socket, so the pointer need not be kept.
        new TConnection(socket, FState);
    }

private:
    std::shared_ptr<TAIServiceFixture::TState> FState;
    bool FTls;
    QSslCertificate FCertificate;
    QList<QSslCertificate> FChain;
    QSslKey FKey;
};

} // namespace

// The thread the server lives on. Start() fills in the settings before starting it and reads Port
// and Error only after Ready, so these need no lock.
class TAIServiceFixture::TServerThread : public QThread {
public:
    std::shared_ptr<TState> State;
    bool Tls = true;
    quint16 WantedPort = 0;
    QSslCertificate Certificate;
    QList<QSslCertificate> Chain;
    QSslKey Key;
    // Set before Ready is released.
    quint16 Port = 0;
    QString Error;
    QSemaphore Ready;

protected:
    void run() override
    {
        // Created inside run() so that the server and its sockets belong to this thread and get
        // their events from its loop.
        TServer server(State, Tls, Certificate, Chain, Key);
        // With WantedPort 0 the system picks a free port, which serverPort() then tells.
        if (!server.listen(QHostAddress(QStringLiteral("127.0.0.1")), WantedPort)) {
            Error = QStringLiteral("Cannot listen on 127.0.0.1:%1: %2")
                        .arg(WantedPort)
                        .arg(server.errorString());
            Ready.release();
            return;
        }
        Port = server.serverPort();
        // The server listens already, so a client may connect right away; the connection waits
        // until the loop below runs.
        Ready.release();
        exec();
    }
};

// ---------------------------------------------------------------------------

TAIServiceFixture::TAIServiceFixture() : FState(std::make_shared<TState>()) {}

TAIServiceFixture::~TAIServiceFixture()
{
    // A QThread must not be destroyed while it runs.
    Stop();
}

bool TAIServiceFixture::Start(bool Tls, quint16 Port, const QString &Folder, QString *Error)
{
    // Ends a server from an earlier call first.
    Stop();
    FTls = Tls;
    // Moved into FThread only once the server listens, so a failed start leaves Running() false.
    auto thread = std::make_unique<TServerThread>();
    thread->State = FState;
    thread->Tls = Tls;
    thread->WantedPort = Port;
    if (Tls) {
        QString folder = Folder;
        if (folder.isEmpty()) {
            // Kept as a member because CaFile() points into this folder after Start() has
            // returned.
            FTempDir = std::make_unique<QTemporaryDir>();
            if (!FTempDir->isValid()) {
                if (Error)
                    *Error = QStringLiteral("No temporary folder for the certificates");
                return false;
            }
            folder = FTempDir->path();
        }
        if (!MakeCertificates(folder, Error))
            return false;
        QFile ca(folder + QStringLiteral("/ca.pem")), cert(folder + QStringLiteral("/server.pem")),
            key(folder + QStringLiteral("/server.key"));
        if (!ca.open(QIODevice::ReadOnly) || !cert.open(QIODevice::ReadOnly) ||
            !key.open(QIODevice::ReadOnly)) {
            if (Error)
                *Error = QStringLiteral("The certificates made in %1 cannot be read").arg(folder);
            return false;
        }
        // Used twice: sent along in the server's chain, and handed out by CaCertificates() for the
        // client to verify against.
        FCa = QSslCertificate::fromData(ca.readAll(), QSsl::Pem);
        FCaFile = ca.fileName();
        thread->Certificate = QSslCertificate(cert.readAll(), QSsl::Pem);
        // The type has to match the elliptic curve key MakeCertificates() asks for.
        thread->Key = QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem);
        thread->Chain = FCa;
        if (FCa.isEmpty() || thread->Certificate.isNull() || thread->Key.isNull()) {
            if (Error)
                *Error = QStringLiteral("The certificates made in %1 cannot be loaded").arg(folder);
            return false;
        }
        if (!QSslSocket::supportsSsl()) {
            if (Error)
                *Error = QStringLiteral("Qt Network has no TLS backend here");
            return false;
        }
    }
    thread->start();
    // Waits until run() has either a port or an error; it writes neither afterwards.
    thread->Ready.acquire();
    if (!thread->Error.isEmpty()) {
        if (Error)
            *Error = thread->Error;
        // run() is returning by now; waiting for its end lets the thread object be destroyed.
        thread->wait();
        return false;
    }
    FThread = std::move(thread);
    return true;
}

void TAIServiceFixture::Stop()
{
    if (!FThread)
        return;
    // quit() ends the event loop, and run() then destroys the server with its connections, held
    // ones included, on their own thread. Only after wait() may the object go.
    FThread->quit();
    FThread->wait();
    FThread.reset();
}

bool TAIServiceFixture::Running() const
{
    return FThread != nullptr;
}

quint16 TAIServiceFixture::Port() const
{
    // 0 while no server runs, which BaseUrl() then shows as well.
    return FThread ? FThread->Port : 0;
}

QString TAIServiceFixture::BaseUrl() const
{
    // Ends in a slash, so an operation name can be appended directly.
    return QStringLiteral("%1://127.0.0.1:%2/")
        .arg(FTls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(Port());
}

QList<QSslCertificate> TAIServiceFixture::CaCertificates() const
{
    return FCa;
}

QString TAIServiceFixture::CaFile() const
{
    return FCaFile;
}

void TAIServiceFixture::AddAccount(const TAccount &Account)
{
    QMutexLocker lock(&FState->Lock);
    // Replaces an account of the same user, credits included.
    FState->Accounts.insert(Account.User, Account);
}

QString TAIServiceFixture::IssueToken(const QString &User)
{
    QMutexLocker lock(&FState->Lock);
    // The user need not have an account; such a token is valid, but its prompts are not charged.
    return FState->newToken(User);
}

bool TAIServiceFixture::TokenValid(const QString &Token) const
{
    QMutexLocker lock(&FState->Lock);
    return FState->Tokens.contains(Token);
}

int TAIServiceFixture::Credits(const QString &User) const
{
    QMutexLocker lock(&FState->Lock);
    return FState->Accounts.value(User).Credits;
}

void TAIServiceFixture::SetQueuePolls(int Polls)
{
    QMutexLocker lock(&FState->Lock);
    FState->QueuePolls = Polls;
}

void TAIServiceFixture::SetRequireToken(bool Require)
{
    QMutexLocker lock(&FState->Lock);
    FState->RequireToken = Require;
}

void TAIServiceFixture::Script(const QString &Operation, const QList<TStep> &Steps)
{
    QMutexLocker lock(&FState->Lock);
    // Added behind steps still waiting, not in their place.
    FState->Scripts[Operation] += Steps;
}

void TAIServiceFixture::ClearScripts()
{
    QMutexLocker lock(&FState->Lock);
    FState->Scripts.clear();
}

bool TAIServiceFixture::LoadScenario(const QString &FileName, QString *Error)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (Error)
            *Error = QStringLiteral("Cannot read %1: %2").arg(FileName, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    const json scenario = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!scenario.is_object()) {
        if (Error)
            *Error = QStringLiteral("%1 is not a JSON object").arg(FileName);
        return false;
    }
    // Held over the whole load, so no request meets a half-loaded scenario.
    QMutexLocker lock(&FState->Lock);
    // A field of the wrong type, such as a text for "credits", throws. What was read before it
    // stays in effect.
    try {
        loadScenario(scenario);
    } catch (const json::exception &e) {
        if (Error)
            *Error = QStringLiteral("%1: %2").arg(FileName, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// Needs the lock held by the caller. Accounts and steps are added to those present.
void TAIServiceFixture::loadScenario(const nlohmann::ordered_json &scenario)
{
    if (const auto it = scenario.find("accounts"); it != scenario.end() && it->is_array())
        for (const json &a : *it)
            FState->Accounts.insert(text(a, "user"),
                                    TAccount{text(a, "user"), text(a, "pass"),
                                             a.value("verified", true), a.value("credits", 100)});
    // A setting the scenario does not name keeps its present value; the same goes for the two
    // below.
    FState->QueuePolls = scenario.value("queue_polls", FState->QueuePolls);
    FState->RequireToken = scenario.value("require_token", FState->RequireToken);
    FState->VerifyRegistrations =
        scenario.value("verify_registrations", FState->VerifyRegistrations);
    if (const auto it = scenario.find("scripts"); it != scenario.end() && it->is_object())
        for (const auto &[operation, steps] : it->items()) {
            if (!steps.is_array())
                continue;
            for (const json &s : steps) {
                static const QHash<QString, TStep::TKind> kinds = {
                    {"answer", TStep::TKind::Answer},     {"drop", TStep::TKind::Drop},
                    {"hold", TStep::TKind::Hold},         {"truncate", TStep::TKind::Truncate},
                    {"oversize", TStep::TKind::Oversize}, {"redirect", TStep::TKind::Redirect}};
                // An unknown or missing kind counts as a plain answer. Starting from Of() lets a
                // redirect keep its 307 unless "status" gives another.
                TStep step = TStep::Of(kinds.value(text(s, "kind"), TStep::TKind::Answer));
                step.Status = s.value("status", step.Status);
                step.DelayMs = s.value("delay_ms", 0);
                step.Size = s.value("size", 0);
                step.Location = text(s, "location");
                if (const auto b = s.find("body"); b != s.end() && b->is_string())
                    step.Body = QByteArray::fromStdString(b->get<std::string>());
                // Read after "body", so "json" wins when both are given. "body" can hold text that
                // is not valid JSON.
                if (const auto j = s.find("json"); j != s.end())
                    step.Body = dump(*j);
                FState->Scripts[QString::fromStdString(operation)] << step;
            }
        }
}

QList<TRequestRecord> TAIServiceFixture::Requests(const QString &Operation) const
{
    QMutexLocker lock(&FState->Lock);
    // An empty name asks for the requests of all operations. The result is a copy, which the
    // caller can go through while the server records more.
    if (Operation.isEmpty())
        return FState->Records;
    QList<TRequestRecord> out;
    for (const TRequestRecord &r : std::as_const(FState->Records))
        if (r.Operation == Operation)
            out << r;
    return out;
}

int TAIServiceFixture::Count(const QString &Operation) const
{
    return int(Requests(Operation).size());
}

void TAIServiceFixture::ClearRequests()
{
    QMutexLocker lock(&FState->Lock);
    FState->Records.clear();
}

bool TAIServiceFixture::WaitForCount(const QString &Operation, int N, int TimeoutMs) const
{
    QDeadlineTimer deadline(TimeoutMs);
    // True as well when more than N have come. The count is looked at before the deadline, so a
    // timeout of 0 still checks once.
    while (Count(Operation) < N) {
        if (deadline.hasExpired())
            return false;
        // Keeps the events of the calling thread going, since a client living on it could not send
        // its requests otherwise.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

void TAIServiceFixture::SetEcho(bool Echo)
{
    QMutexLocker lock(&FState->Lock);
    FState->Echo = Echo;
}

} // namespace aifixture
