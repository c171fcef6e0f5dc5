// FTP and FTPS through libcurl. libcurl keeps the control connection open
// between transfers and goes into each folder with one CWD of its absolute
// path, so the remote "current folder" is ours alone and every request
// names absolute paths. Single commands (DELE, MKD, RNFR ...) travel as
// quote commands on a request without a body; the server's replies come
// back through the header callback.
//
// FTPS data channels resume a TLS session of the connection: servers such
// as vsftpd (require_ssl_reuse, on by default) and proftpd's mod_tls refuse
// a data channel that does not. libcurl's own cache hands every channel
// the one session object it keeps, which OpenSSL voids after a channel
// that closed uncleanly (see onSslInfo); the sessions here are ours.
//
// Certificates are verified against the system's authorities. One that
// does not verify is shown to the user with its fingerprint; once accepted
// it is pinned in the known-hosts file, and from then on exactly that
// certificate is accepted for the host and port, and no other.

#include "foundation/stringsu.h"
#include "publishing/ftp/ftplisting.h"
#include "publishing/ftp/ftpproxylogin.h"
#include "publishing/ftp/remoteclient.h"
#include "publishing/ftp/remotepaths.h"
#include "publishing/sites/knownhosts.h"

#include <QBuffer>
#include <QDir>
#include <QIODevice>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <mutex>
#include <utility>

namespace publishing {

namespace {

constexpr long kTimeoutSeconds = 12;
const QString kTls = QStringLiteral("tls");

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int sslIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

QString asn1Time(const ASN1_TIME *T)
{
    BIO *bio = BIO_new(BIO_s_mem());
    ASN1_TIME_print(bio, T);
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    const QString s = QString::fromLatin1(data, int(n));
    BIO_free(bio);
    return s;
}

QString nameText(X509_NAME *Name)
{
    BIO *bio = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(bio, Name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    const QString s = QString::fromUtf8(data, int(n));
    BIO_free(bio);
    return s;
}

// The reply text without its code: "550 No such file." -> "No such file."
QString replyText(const QByteArray &Line)
{
    QString s = QString::fromUtf8(Line).trimmed();
    static const QRegularExpression code(QStringLiteral("^\\d{3}[ -]"));
    s.remove(code);
    return s;
}

int replyCode(const QByteArray &Line)
{
    if (Line.size() < 3)
        return 0;
    bool ok = false;
    const int c = Line.left(3).toInt(&ok);
    return ok ? c : 0;
}

class TCurlFtpClient final : public TRemoteClient {
public:
    TCurlFtpClient(TKnownHosts &Hosts, THostTrustQuestion Ask, std::function<bool()> Cancelled)
        : FHosts(Hosts), FAsk(std::move(Ask)), FCancelled(std::move(Cancelled))
    {
        globalInit();
    }
    ~TCurlFtpClient() override { closeHandle(); }

    bool IsConnected() const override { return FConnected.load(); }
    QString UserName() const override { return FData.Username; }

    QString Connect(const TFtpConnectionData &Data, const TFtpConnectionSettings &Settings,
                    TFtpTransferMode Mode) override;
    void Disconnect() override;
    QString ChangeDir(const QString &Path) override;
    TRemoteFileList List(const QString &Dir, const QString &ListFilter) override;
    void MakeDir(const QString &Path) override { quote({"MKD " + cmdPath(Path)}); }
    void Rename(const QString &From, const QString &To) override
    {
        quote({"RNFR " + cmdPath(From), "RNTO " + cmdPath(To)});
    }
    void DeleteFile(const QString &Path) override { quote({"DELE " + cmdPath(Path)}); }
    void RemoveDir(const QString &Path) override { quote({"RMD " + cmdPath(Path)}); }
    void Chmod(const QString &Path, unsigned Mode) override
    {
        quote({"SITE CHMOD " + QByteArray::number(Mode & 0777u, 8) + ' ' + cmdPath(Path)});
    }
    std::optional<TRemoteAttributes> Stat(const QString &Path) override;
    void Download(const QString &Path, qint64 Size, QIODevice &Sink, qint64 Offset, bool Ascii,
                  const TTransferProgress &Progress) override;
    void Upload(QIODevice &Source, qint64 Size, const QString &Path, qint64 Offset, bool Ascii,
                const TTransferProgress &Progress) override;
    void ReplaceFile(const QString &TempPath, const QString &Path) override;
    void KeepAlive(int Draw) override;

private:
    struct TRequest {
        QString Path; // absolute; a folder ends with "/"
        bool NoBody = false;
        QByteArray CustomRequest;
        QList<QByteArray> Quote;
        QIODevice *Sink = nullptr;
        QIODevice *Source = nullptr;
        qint64 UploadSize = -1;
        bool Append = false;
        qint64 ResumeFrom = 0;
        bool Ascii = false;
        bool FileTime = false;
        bool Fresh = false;
        const TTransferProgress *Progress = nullptr;
    };

    // What the last TLS handshake showed of the server's certificate.
    struct TTlsSeen {
        QString Fingerprint, Details, Error, ValidFrom, ValidTo;
        bool PinMismatch = false;
        bool Expired = false, NotYetValid = false;
    };

    void closeHandle();
    CURLcode run(CURL *Handle);
    QString url(const QString &Path) const;
    QByteArray cmdPath(const QString &Path) const;
    CURLcode perform(const TRequest &R);
    CURLcode performOnce(const TRequest &R);
    void dropConnection();
    void check(CURLcode Code, const TRequest &R);
    [[noreturn]] void fail(CURLcode Code);
    void quote(const QList<QByteArray> &Commands);
    QList<QByteArray> quoteReplies(const QList<QByteArray> &Commands);
    void detectFeatures();
    void loginOnce();
    bool lastReplyStarts(const char *Prefix) const;
    QByteArray lastReply() const { return FReplies.isEmpty() ? QByteArray() : FReplies.last(); }

    static size_t onHeader(char *Data, size_t Size, size_t Count, void *Self);
    static int onDebug(CURL *, curl_infotype Type, char *Data, size_t Size, void *Self);
    static size_t onWrite(char *Data, size_t Size, size_t Count, void *Self);
    static size_t onRead(char *Data, size_t Size, size_t Count, void *Self);
    static int onProgress(void *Self, curl_off_t DlTotal, curl_off_t DlNow, curl_off_t UlTotal,
                          curl_off_t UlNow);
    static CURLcode onSslContext(CURL *, void *Ctx, void *Self);
    static int onVerify(int PreverifyOk, X509_STORE_CTX *Ctx);
    static int onNewSession(SSL *Ssl, SSL_SESSION *Session);
    static void onSslInfo(const SSL *Ssl, int Where, int Ret);
    static curl_socket_t onOpenSocket(void *Self, curlsocktype Purpose, curl_sockaddr *Address);
    static TCurlFtpClient *ownerOf(const SSL *Ssl);
    void forgetSessions();

    TKnownHosts &FHosts;
    THostTrustQuestion FAsk;
    std::function<bool()> FCancelled;

    CURL *FCurl = nullptr;
    CURLM *FMulti = nullptr;
    curl_socket_t FLastSocket = CURL_SOCKET_BAD;
    char FErrorBuffer[CURL_ERROR_SIZE] = {};
    std::atomic<bool> FConnected{false};
    TFtpConnectionData FData;
    TFtpConnectionSettings FSettings;
    TFtpTransferMode FMode = fmodeBinary;
    QString FHostForUrl;
    int FPort = 21;
    // An FTP proxy that wants its own commands first (SITE, OPEN, a
    // transparent one's login): the control connection goes to it, through
    // a relay of ours, while the URL keeps naming the server.
    bool FProxyRelay = false;
    TFtpProxyLogin FProxyLogin;
    QString FProxyError;
    std::unique_ptr<TFtpProxyRelays> FRelays;
    QString FLoginUser, FLoginPassword;
    QStringList FFeatures;
    bool FMlsd = false, FMlst = false;
    bool FClearData = false; // the server wants listings over a clear channel
    QString FPin;            // the accepted certificate, when one is pinned
    // The options a connection is set up with; sent again when libcurl had
    // to make a new connection behind our back.
    QList<QByteArray> FOpts;
    bool FResendOpts = false;
    TTlsSeen FTls;
    // Sessions for data channels to resume (see onSslInfo); the socket
    // opened last goes to the server's own port.
    QList<SSL_SESSION *> FTickets;
    SSL_SESSION *FLastTicket = nullptr;
    bool FNextIsControl = true;
    // The data channel of the request in progress, and whether the last
    // one resumed its session.
    const SSL *FDataSsl = nullptr;
    bool FDataResumed = true;

    // Per request.
    QList<QByteArray> FReplies;
    // The request's conversation in order: commands sent (true) and reply
    // lines received (false); replies are matched to their commands here.
    QList<std::pair<bool, QByteArray>> FWire;
    QIODevice *FSink = nullptr;
    QIODevice *FSource = nullptr;
    QString FLocalError;
    const TTransferProgress *FProgress = nullptr;
};

// --- callbacks ----------------------------------------------------------------

size_t TCurlFtpClient::onHeader(char *Data, size_t Size, size_t Count, void *Self)
{
    auto *c = static_cast<TCurlFtpClient *>(Self);
    QByteArray line(Data, qsizetype(Size * Count));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    c->FReplies.append(line);
    c->FWire.append({false, line});
    return Size * Count;
}

// Sees the commands libcurl sends (and, for CORVANE_CURL_VERBOSE, prints
// the whole conversation as libcurl would).
int TCurlFtpClient::onDebug(CURL *, curl_infotype Type, char *Data, size_t Size, void *Self)
{
    auto *c = static_cast<TCurlFtpClient *>(Self);
    static const bool verbose = qEnvironmentVariableIsSet("CORVANE_CURL_VERBOSE");
    if (verbose &&
        (Type == CURLINFO_TEXT || Type == CURLINFO_HEADER_IN || Type == CURLINFO_HEADER_OUT)) {
        const char *mark = Type == CURLINFO_TEXT ? "* " : Type == CURLINFO_HEADER_IN ? "< " : "> ";
        fprintf(stderr, "%s%.*s", mark, int(Size), Data);
    }
    if (Type == CURLINFO_HEADER_OUT)
        for (QByteArray line : QByteArray(Data, qsizetype(Size)).split('\n')) {
            line = line.trimmed();
            if (!line.isEmpty())
                c->FWire.append({true, line});
        }
    return 0;
}

size_t TCurlFtpClient::onWrite(char *Data, size_t Size, size_t Count, void *Self)
{
    auto *c = static_cast<TCurlFtpClient *>(Self);
    const qint64 n = qint64(Size * Count);
    if (!c->FSink)
        return size_t(n);
    if (c->FSink->write(Data, n) != n) {
        c->FLocalError = c->FSink->errorString();
        return 0;
    }
    return size_t(n);
}

size_t TCurlFtpClient::onRead(char *Data, size_t Size, size_t Count, void *Self)
{
    auto *c = static_cast<TCurlFtpClient *>(Self);
    if (!c->FSource)
        return 0;
    const qint64 n = c->FSource->read(Data, qint64(Size * Count));
    if (n < 0) {
        c->FLocalError = c->FSource->errorString();
        return CURL_READFUNC_ABORT;
    }
    return size_t(n);
}

int TCurlFtpClient::onProgress(void *Self, curl_off_t DlTotal, curl_off_t DlNow, curl_off_t UlTotal,
                               curl_off_t UlNow)
{
    auto *c = static_cast<TCurlFtpClient *>(Self);
    if (c->FCancelled && c->FCancelled())
        return 1;
    if (c->FProgress && *c->FProgress) {
        const bool up = c->FSource != nullptr;
        if (!(*c->FProgress)(up ? UlTotal : DlTotal, up ? UlNow : DlNow))
            return 1;
    }
    return 0;
}

CURLcode TCurlFtpClient::onSslContext(CURL *, void *Ctx, void *Self)
{
    auto *ctx = static_cast<SSL_CTX *>(Ctx);
    SSL_CTX_set_ex_data(ctx, sslIndex(), Self);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, &TCurlFtpClient::onVerify);
    // libcurl's session cache is off (see perform): sessions are ours.
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL);
    SSL_CTX_sess_set_new_cb(ctx, &TCurlFtpClient::onNewSession);
    SSL_CTX_set_info_callback(ctx, &TCurlFtpClient::onSslInfo);
    return CURLE_OK;
}

TCurlFtpClient *TCurlFtpClient::ownerOf(const SSL *Ssl)
{
    return Ssl ? static_cast<TCurlFtpClient *>(
                     SSL_CTX_get_ex_data(SSL_get_SSL_CTX(Ssl), sslIndex()))
               : nullptr;
}

// A socket to the server's own port is a control channel (also one libcurl
// makes anew after a drop); any other is for data. libcurl talks TLS
// through its own BIO, so the SSL object cannot tell; the socket opened
// last, just before the handshake, does.
curl_socket_t TCurlFtpClient::onOpenSocket(void *Self, curlsocktype Purpose, curl_sockaddr *Address)
{
    auto *c = static_cast<TCurlFtpClient *>(Self);
    if (Purpose == CURLSOCKTYPE_IPCXN) {
        int port = -1;
        if (Address->family == AF_INET6)
            port = ntohs(reinterpret_cast<const sockaddr_in6 *>(&Address->addr)->sin6_port);
        else if (Address->family == AF_INET)
            port = ntohs(reinterpret_cast<const sockaddr_in *>(&Address->addr)->sin_port);
        if (c->FProxyRelay && c->FRelays && port == c->FRelays->Port()) {
            // A control connection: to the proxy, logged in there first.
            c->FNextIsControl = true;
            const int socket = c->FRelays->Open(c->FProxyLogin, int(kTimeoutSeconds * 1000),
                                                c->FCancelled, c->FProxyError);
            return socket < 0 ? CURL_SOCKET_BAD : curl_socket_t(socket);
        }
        c->FNextIsControl = port == c->FPort;
    }
    return ::socket(Address->family, Address->socktype | SOCK_CLOEXEC, Address->protocol);
}

// Data channels are handed a session before their hello is written, and
// always a copy of it. OpenSSL marks the session an SSL object used as not
// resumable when that connection ends without a clean TLS close (an upload
// whose channel the server closes first, a failed read of the close): one
// shared session object is void after the first such channel, and every
// later channel then offers nothing and is refused ("522 ... session reuse
// required"), a fifth of them in a long batch. Tickets no channel has used
// go first, for servers whose TLS 1.3 tickets serve once; when none is
// left the last one is offered again, which vsftpd and proftpd accept.
void TCurlFtpClient::onSslInfo(const SSL *Ssl, int Where, int)
{
    TCurlFtpClient *c = ownerOf(Ssl);
    if (!c)
        return;
    if ((Where & SSL_CB_HANDSHAKE_DONE) && Ssl == c->FDataSsl) {
        // A data channel that did not resume a session is refused by
        // servers that want reuse, often before its reply can tell why.
        c->FDataResumed = SSL_session_reused(const_cast<SSL *>(Ssl)) == 1;
        c->FDataSsl = nullptr;
        return;
    }
    if (!(Where & SSL_CB_HANDSHAKE_START))
        return;
    if (c->FNextIsControl) {
        // A new control channel: what earlier ones were given is void.
        c->forgetSessions();
        c->FNextIsControl = false;
        return;
    }
    if (!c->FTickets.isEmpty()) {
        if (c->FLastTicket)
            SSL_SESSION_free(c->FLastTicket);
        c->FLastTicket = c->FTickets.takeLast(); // the pool's reference moves here
    }
    if (c->FLastTicket) {
        if (SSL_SESSION *copy = SSL_SESSION_dup(c->FLastTicket)) {
            SSL_set_session(const_cast<SSL *>(Ssl), copy);
            SSL_SESSION_free(copy); // the channel holds its own reference
        }
    }
    c->FDataSsl = Ssl;
}

int TCurlFtpClient::onNewSession(SSL *Ssl, SSL_SESSION *Session)
{
    TCurlFtpClient *c = ownerOf(Ssl);
    if (!c)
        return 0;
    constexpr qsizetype kKept = 8;
    if (c->FTickets.size() >= kKept)
        SSL_SESSION_free(c->FTickets.takeFirst());
    c->FTickets.append(Session);
    return 1; // the pool holds the reference
}

void TCurlFtpClient::forgetSessions()
{
    for (SSL_SESSION *s : std::as_const(FTickets))
        SSL_SESSION_free(s);
    FTickets.clear();
    if (FLastTicket)
        SSL_SESSION_free(FLastTicket);
    FLastTicket = nullptr;
}

int TCurlFtpClient::onVerify(int PreverifyOk, X509_STORE_CTX *Ctx)
{
    SSL *ssl =
        static_cast<SSL *>(X509_STORE_CTX_get_ex_data(Ctx, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto *c =
        ssl ? static_cast<TCurlFtpClient *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), sslIndex()))
            : nullptr;
    if (!c)
        return PreverifyOk;
    if (!PreverifyOk && c->FTls.Error.isEmpty())
        c->FTls.Error =
            QString::fromUtf8(X509_verify_cert_error_string(X509_STORE_CTX_get_error(Ctx)));
    if (X509_STORE_CTX_get_error_depth(Ctx) != 0)
        return c->FPin.isEmpty() ? PreverifyOk : 1;
    X509 *cert = X509_STORE_CTX_get_current_cert(Ctx);
    unsigned char *der = nullptr;
    const int len = i2d_X509(cert, &der);
    if (len > 0) {
        c->FTls.Fingerprint =
            Sha256Fingerprint(QByteArray(reinterpret_cast<const char *>(der), len));
        OPENSSL_free(der);
    }
    c->FTls.ValidFrom = asn1Time(X509_get0_notBefore(cert));
    c->FTls.ValidTo = asn1Time(X509_get0_notAfter(cert));
    // OpenSSL stops at the first fault of a chain, and for a self-signed
    // certificate that is never its dates: they are judged here.
    c->FTls.Expired = X509_cmp_current_time(X509_get0_notAfter(cert)) < 0;
    c->FTls.NotYetValid = X509_cmp_current_time(X509_get0_notBefore(cert)) > 0;
    c->FTls.Details =
        QStringLiteral("Subject: %1\nIssuer: %2\nValid from %3 to %4")
            .arg(nameText(X509_get_subject_name(cert)), nameText(X509_get_issuer_name(cert)),
                 c->FTls.ValidFrom, c->FTls.ValidTo);
    if (c->FPin.isEmpty())
        return PreverifyOk;
    // Pinned: exactly the certificate the user accepted, whatever its chain.
    if (c->FTls.Fingerprint == c->FPin) {
        X509_STORE_CTX_set_error(Ctx, X509_V_OK);
        return 1;
    }
    c->FTls.PinMismatch = true;
    return 0;
}

// --- requests ---------------------------------------------------------------

void TCurlFtpClient::closeHandle()
{
    forgetSessions();
    if (FCurl) {
        curl_easy_cleanup(FCurl);
        FCurl = nullptr;
    }
    if (FMulti) {
        curl_multi_cleanup(FMulti); // its connections say QUIT
        FMulti = nullptr;
    }
    FConnected = false;
}

QString TCurlFtpClient::url(const QString &Path) const
{
    const bool implicitTls = FData.ServerType == fstFTPSImplicit;
    QString u = (implicitTls ? QStringLiteral("ftps://") : QStringLiteral("ftp://")) + FHostForUrl +
                QLatin1Char(':') + QString::number(FPort) + QLatin1Char('/');
    if (Path.isEmpty())
        return u;
    // "%2F" makes the path absolute; each component is escaped on its own.
    const bool folder = Path.endsWith(QLatin1Char('/'));
    const QStringList parts = Path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    u += QStringLiteral("%2F");
    QStringList escaped;
    for (const QString &p : parts) {
        const QByteArray utf8 = p.toUtf8();
        char *e = curl_easy_escape(FCurl, utf8.constData(), int(utf8.size()));
        escaped << QString::fromLatin1(e);
        curl_free(e);
    }
    u += escaped.join(QLatin1Char('/'));
    if (folder)
        u += QLatin1Char('/');
    return u;
}

QByteArray TCurlFtpClient::cmdPath(const QString &Path) const
{
    // A line break in a name would end the command and start another.
    if (!IsSafeCommandText(Path))
        throw EFtpFailure(EFtpFailure::Other,
                          QStringLiteral("The name holds a line break and cannot be sent."));
    return Path.toUtf8();
}

// A data channel the server refused for want of a resumed TLS session
// ("522 ... session reuse required", or a channel closed at once after a
// handshake that resumed nothing) is tried once more on a new control
// connection, whose fresh tickets serve it: the pool may run dry when
// uploads end before their channel's new ticket was read.
CURLcode TCurlFtpClient::perform(const TRequest &R)
{
    const bool data = (R.Sink || R.Source) && FData.ServerType != fstFTP;
    const qint64 sinkAt = R.Sink ? R.Sink->pos() : 0;
    const qint64 sourceAt = R.Source ? R.Source->pos() : 0;
    FDataSsl = nullptr;
    FDataResumed = true;
    const CURLcode rc = performOnce(R);
    if (rc == CURLE_OK || !data || R.Fresh || (replyCode(lastReply()) != 522 && FDataResumed))
        return rc;
    if (R.Source && !R.Source->seek(sourceAt))
        return rc;
    if (R.Sink) {
        if (auto *file = qobject_cast<QFileDevice *>(R.Sink)) {
            if (!file->flush() || !file->resize(sinkAt) || !file->seek(sinkAt))
                return rc;
        } else if (auto *buffer = qobject_cast<QBuffer *>(R.Sink)) {
            buffer->buffer().truncate(sinkAt);
            buffer->seek(sinkAt);
        } else {
            return rc;
        }
    }
    dropConnection();
    return performOnce(R);
}

void TCurlFtpClient::dropConnection()
{
    // Closing the handles says QUIT; the next request logs in anew and
    // sends the connection's options again.
    if (FCurl)
        curl_easy_cleanup(FCurl);
    if (FMulti)
        curl_multi_cleanup(FMulti);
    FCurl = nullptr;
    FMulti = nullptr;
    forgetSessions();
    FNextIsControl = true;
    FResendOpts = !FOpts.isEmpty();
}

CURLcode TCurlFtpClient::performOnce(const TRequest &R)
{
    if (!FCurl) {
        FCurl = curl_easy_init();
        if (!FCurl)
            throw EFtpFailure(EFtpFailure::Other, foundation::OutOfMem);
    }
    CURL *h = FCurl;
    curl_easy_reset(h);
    FReplies.clear();
    FWire.clear();
    FLocalError.clear();
    FErrorBuffer[0] = 0;
    FSink = R.Sink;
    FSource = R.Source;
    FProgress = R.Progress;
    FTls = TTlsSeen();

    const QByteArray u = url(R.Path).toUtf8();
    const QByteArray user = FLoginUser.toUtf8(), pass = FLoginPassword.toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, u.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, pass.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, FErrorBuffer);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(h, CURLOPT_MAXAGE_CONN, 3600L);
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(h, CURLOPT_FTP_CREATE_MISSING_DIRS, 0L);
    curl_easy_setopt(h, CURLOPT_FTPPORT, FData.Passive ? static_cast<const char *>(nullptr) : "-");
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 512L * 1024);
    curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &TCurlFtpClient::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &TCurlFtpClient::onWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &TCurlFtpClient::onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    if (R.Fresh)
        curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    // The debug function sees what is sent, which judging quote replies needs.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &TCurlFtpClient::onDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);

    // TLS.
    if (FData.ServerType == fstFTPSExplicit)
        curl_easy_setopt(h, CURLOPT_USE_SSL,
                         long(FClearData ? CURLUSESSL_CONTROL : CURLUSESSL_ALL));
    if (FData.ServerType == fstFTPSExplicit || FData.ServerType == fstFTPSImplicit) {
        const bool pinned = !FPin.isEmpty();
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, pinned ? 0L : 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, pinned ? 0L : 2L);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &TCurlFtpClient::onSslContext);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, this);
        curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &TCurlFtpClient::onOpenSocket);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, this);
    }

    // An FTP proxy of our own relay: the server's name stays in the URL
    // (certificates are checked against it), the connection goes to the proxy.
    curl_slist *connectTo = nullptr;
    FProxyError.clear();
    if (FProxyRelay && FRelays) {
        const QByteArray rule = (FHostForUrl + QLatin1Char(':') + QString::number(FPort) +
                                 QStringLiteral(":127.0.0.1:") + QString::number(FRelays->Port()))
                                    .toUtf8();
        connectTo = curl_slist_append(nullptr, rule.constData());
        curl_easy_setopt(h, CURLOPT_CONNECT_TO, connectTo);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &TCurlFtpClient::onOpenSocket);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, this);
        // The control connection's own address is the relay's: data goes
        // where the proxy's PASV reply says (proxies name themselves), and
        // only passively, as through any proxy.
        curl_easy_setopt(h, CURLOPT_FTP_SKIP_PASV_IP, 0L);
        curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 0L);
        curl_easy_setopt(h, CURLOPT_FTPPORT, static_cast<const char *>(nullptr));
    }

    // SOCKS applies to plain FTP only; the TLS variants connect directly.
    QByteArray proxy, proxyUser, proxyPass;
    if (FData.ServerType == fstFTP &&
        (FSettings.ProxyType == proxSocks4 || FSettings.ProxyType == proxSocks5) &&
        !FSettings.ProxyServer.isEmpty()) {
        proxy = (FSettings.ProxyType == proxSocks4 ? "socks4://" : "socks5h://") +
                FSettings.ProxyServer.toUtf8() + ':' +
                QByteArray::number(FSettings.ProxyPort > 0 ? FSettings.ProxyPort : 1080);
        curl_easy_setopt(h, CURLOPT_PROXY, proxy.constData());
        if (FSettings.ProxyAuth && FSettings.ProxyType == proxSocks5) {
            proxyUser = FSettings.ProxyUsername.toUtf8();
            proxyPass = FSettings.ProxyPassword.toUtf8();
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxyPass.constData());
        }
    }

    curl_slist *quotes = nullptr;
    QList<QByteArray> quoted = R.Quote;
    if (FResendOpts && !R.Fresh) {
        quoted = FOpts + quoted;
        FResendOpts = false;
    }
    for (const QByteArray &q : std::as_const(quoted))
        quotes = curl_slist_append(quotes, q.constData());
    if (quotes)
        curl_easy_setopt(h, CURLOPT_QUOTE, quotes);
    if (R.NoBody)
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    if (!R.CustomRequest.isEmpty())
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, R.CustomRequest.constData());
    if (R.Ascii || (FMode == fmodeAscii && R.CustomRequest.isEmpty() && !R.NoBody))
        curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, R.Ascii ? 1L : 0L);
    if (R.FileTime)
        curl_easy_setopt(h, CURLOPT_FILETIME, 1L);
    if (R.ResumeFrom > 0 && !R.Source)
        curl_easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, curl_off_t(R.ResumeFrom));
    if (R.Source) {
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &TCurlFtpClient::onRead);
        curl_easy_setopt(h, CURLOPT_READDATA, this);
        if (R.UploadSize >= 0)
            curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(R.UploadSize));
        if (R.Append)
            curl_easy_setopt(h, CURLOPT_APPEND, 1L);
    }

    const CURLcode rc = run(h);
    if (quotes)
        curl_slist_free_all(quotes);
    if (connectTo)
        curl_slist_free_all(connectTo);
    long connects = 0;
    curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &connects);
    if (connects > 0 && !R.Fresh && !FOpts.isEmpty())
        FResendOpts = true;
    FSink = nullptr;
    FSource = nullptr;
    FProgress = nullptr;
    return rc;
}

// The transfer loop of curl_easy_perform, with a short wait. libcurl 7.88
// sometimes starts the passive data connection only after its next
// one-second wake-up; a thousand small files would each lose that second.
CURLcode TCurlFtpClient::run(CURL *Handle)
{
    if (!FMulti) {
        FMulti = curl_multi_init();
        if (!FMulti)
            throw EFtpFailure(EFtpFailure::Other, foundation::OutOfMem);
    }
    curl_multi_add_handle(FMulti, Handle);
    int running = 1;
    CURLMcode mc = CURLM_OK;
    while (running && mc == CURLM_OK) {
        mc = curl_multi_perform(FMulti, &running);
        if (!running || mc != CURLM_OK)
            break;
        long timeout = -1;
        curl_multi_timeout(FMulti, &timeout);
        const int wait = timeout < 0 || timeout > 5 ? 5 : int(timeout);
        mc = curl_multi_poll(FMulti, nullptr, 0, wait, nullptr);
    }
    CURLcode rc = mc == CURLM_OK ? CURLE_OK : CURLE_FAILED_INIT;
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(FMulti, &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == Handle)
            rc = msg->data.result;
    // Whether the control connection lived on, asked while libcurl still
    // holds it.
    FLastSocket = CURL_SOCKET_BAD;
    curl_easy_getinfo(Handle, CURLINFO_ACTIVESOCKET, &FLastSocket);
    curl_multi_remove_handle(FMulti, Handle);
    return rc;
}

bool TCurlFtpClient::lastReplyStarts(const char *Prefix) const
{
    return replyText(lastReply()).toLower().startsWith(QLatin1String(Prefix));
}

[[noreturn]] void TCurlFtpClient::fail(CURLcode Code)
{
    const QString curlText = FErrorBuffer[0] ? QString::fromUtf8(FErrorBuffer)
                                             : QString::fromUtf8(curl_easy_strerror(Code));
    const QByteArray reply = lastReply();
    const int code = replyCode(reply);
    if (!FProxyError.isEmpty() &&
        (Code == CURLE_COULDNT_CONNECT || Code == CURLE_ABORTED_BY_CALLBACK ||
         Code == CURLE_COULDNT_RESOLVE_HOST)) {
        const QString why = std::exchange(FProxyError, QString());
        if (why == QLatin1String("Operation aborted."))
            throw EFtpFailure(EFtpFailure::Aborted, why, Code);
        if (FConnected) {
            FConnected = false;
            throw EFtpFailure(EFtpFailure::ConnectionLost, why, Code);
        }
        throw EFtpFailure(EFtpFailure::Other, why, Code);
    }
    // The network failed: the connection is lost when libcurl let go of it
    // (it would reconnect on the next request, but the user should know).
    const auto network = [&]() -> EFtpFailure {
        if (FConnected && FLastSocket == CURL_SOCKET_BAD) {
            FConnected = false;
            return EFtpFailure(EFtpFailure::ConnectionLost, curlText, Code);
        }
        return EFtpFailure(EFtpFailure::Socket, curlText, Code);
    };
    if (code == 522)
        throw EFtpFailure(EFtpFailure::Reply,
                          QStringLiteral("The server refused the encrypted data connection: it "
                                         "requires the data connection to resume the control "
                                         "connection's TLS session, and it did not accept the "
                                         "session offered. Server reply: ") +
                              replyText(reply),
                          code);
    switch (Code) {
    case CURLE_ABORTED_BY_CALLBACK:
        throw EFtpFailure(EFtpFailure::Aborted, QStringLiteral("Operation aborted."), Code);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        throw EFtpFailure(EFtpFailure::ResolveFailed, curlText, Code);
    case CURLE_COULDNT_CONNECT:
        if (FConnected) {
            // Reconnecting after the server dropped us did not work.
            FConnected = false;
            throw EFtpFailure(EFtpFailure::ConnectionLost, curlText, Code);
        }
        throw EFtpFailure(EFtpFailure::Socket, curlText, Code);
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
        throw EFtpFailure(
            EFtpFailure::Other,
            FLocalError.isEmpty() ? curlText : QStringLiteral("Local file: ") + FLocalError, Code);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_PARTIAL_FILE:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        throw network();
    default:
        break;
    }
    if (code >= 400)
        throw EFtpFailure(EFtpFailure::Reply, replyText(reply), code);
    throw EFtpFailure(EFtpFailure::Other, curlText, Code);
}

void TCurlFtpClient::check(CURLcode Code, const TRequest &)
{
    if (Code != CURLE_OK)
        fail(Code);
}

QList<QByteArray> TCurlFtpClient::quoteReplies(const QList<QByteArray> &Commands)
{
    if (!FConnected)
        throw EFtpFailure(EFtpFailure::NotConnected, QStringLiteral("Not connected."));
    // Every command goes with libcurl's "carry on" mark and its reply is
    // judged here: a refused command then does not cost the connection.
    TRequest r;
    r.NoBody = true;
    for (const QByteArray &c : Commands)
        r.Quote << (c.startsWith('*') ? c : '*' + c);
    check(perform(r), r);
    // Each final reply answers the oldest command still waiting; one that
    // comes with none waiting is the greeting of a new connection. The
    // request's own commands (a CWD after the quotes) have their replies
    // too, so ours are found by their commands, in order.
    QList<QByteArray> waiting, pairedCommand, pairedReply;
    for (const auto &[out, line] : std::as_const(FWire)) {
        if (out) {
            waiting << line;
            continue;
        }
        if (line.size() < 4 || replyCode(line) == 0 || line.at(3) != ' ')
            continue; // a line of a multi-line reply
        if (waiting.isEmpty())
            continue;
        pairedCommand << waiting.takeFirst();
        pairedReply << line;
    }
    QList<QByteArray> finals;
    qsizetype from = 0;
    for (const QByteArray &c : Commands) {
        const QByteArray sent = c.startsWith('*') ? c.mid(1) : c;
        qsizetype at = from;
        while (at < pairedCommand.size() && pairedCommand[at] != sent)
            ++at;
        if (at == pairedCommand.size())
            break;
        finals << pairedReply[at];
        from = at + 1;
    }
    for (int i = 0; i < Commands.size() && i < finals.size(); ++i) {
        const int code = replyCode(finals[i]);
        if (code >= 400 && !Commands[i].startsWith('*'))
            throw EFtpFailure(EFtpFailure::Reply, replyText(finals[i]), code);
    }
    return finals;
}

void TCurlFtpClient::quote(const QList<QByteArray> &Commands)
{
    quoteReplies(Commands);
}

// --- connection ---------------------------------------------------------------

void TCurlFtpClient::loginOnce()
{
    TRequest r;
    r.NoBody = true;
    r.Fresh = true;
    r.Quote = {QByteArrayLiteral("*FEAT")};
    const CURLcode rc = perform(r);
    if (rc == CURLE_OK)
        return;
    const bool tls = FData.ServerType != fstFTP;
    const bool untrusted = tls && (rc == CURLE_PEER_FAILED_VERIFICATION ||
                                   (FTls.PinMismatch && rc == CURLE_SSL_CONNECT_ERROR));
    if (!untrusted)
        fail(rc);
    THostIdentity id;
    id.Host = FData.Server;
    id.Port = FPort;
    id.Kind = kTls;
    id.Fingerprint = FTls.Fingerprint;
    id.Changed = FTls.PinMismatch;
    id.Expired = FTls.Expired;
    id.NotYetValid = FTls.NotYetValid;
    id.ValidFrom = FTls.ValidFrom;
    id.ValidTo = FTls.ValidTo;
    QString reason = FTls.Error;
    if (reason.isEmpty() && FErrorBuffer[0])
        reason = QString::fromUtf8(FErrorBuffer);
    id.Details = FTls.Details + (reason.isEmpty() ? QString() : QStringLiteral("\n") + reason);
    if (id.Fingerprint.isEmpty())
        fail(rc);
    if (!FAsk || !FAsk(id))
        throw EFtpFailure(EFtpFailure::Untrusted,
                          id.Changed ? QStringLiteral("The server's certificate has changed and "
                                                      "was not accepted.")
                                     : QStringLiteral("The server's certificate is not trusted "
                                                      "and was not accepted."));
    QString error;
    FHosts.Remember(FData.Server, FPort, kTls, id.Fingerprint, &error);
    FPin = id.Fingerprint;
    check(perform(r), r);
}

void TCurlFtpClient::detectFeatures()
{
    FFeatures.clear();
    bool inFeat = false;
    for (const QByteArray &line : FReplies) {
        if (line.startsWith("211-")) {
            inFeat = true;
            continue;
        }
        if (line.startsWith("211 ")) {
            inFeat = false;
            continue;
        }
        if (inFeat && line.startsWith(' '))
            FFeatures << QString::fromUtf8(line).trimmed();
    }
    FMlsd = false;
    FMlst = false;
    QString mlstFacts;
    bool list = false, utf8 = false;
    for (const QString &f : std::as_const(FFeatures)) {
        const QString word = f.section(QLatin1Char(' '), 0, 0).toUpper();
        if (word == QLatin1String("MLSD"))
            FMlsd = true;
        if (word == QLatin1String("MLST")) {
            FMlst = true;
            mlstFacts = f.section(QLatin1Char(' '), 1);
        }
        if (word == QLatin1String("LIST"))
            list = true;
        if (word == QLatin1String("UTF8"))
            utf8 = true;
    }
    // A server that offers MLST serves MLSD too; one that lists LIST as a
    // feature prefers it.
    FMlsd = (FMlsd || FMlst) && !list;
    QList<QByteArray> opts;
    if (utf8)
        opts << QByteArrayLiteral("*OPTS UTF8 ON");
    if (FMlst && !mlstFacts.isEmpty()) {
        // Ask for every fact offered, permissions and owners included.
        QString wanted;
        for (QString fact : mlstFacts.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            fact.remove(QLatin1Char('*'));
            wanted += fact + QLatin1Char(';');
        }
        opts << ("*OPTS MLST " + wanted.toUtf8());
    }
    FOpts = opts;
    FResendOpts = false;
    if (!opts.isEmpty()) {
        TRequest r;
        r.NoBody = true;
        r.Quote = opts;
        check(perform(r), r);
    }
}

QString TCurlFtpClient::Connect(const TFtpConnectionData &Data,
                                const TFtpConnectionSettings &Settings, TFtpTransferMode Mode)
{
    closeHandle();
    FData = Data;
    FSettings = Settings;
    FMode = Mode;
    FClearData = false;
    FPort = Data.Port > 0 ? Data.Port : (Data.ServerType == fstFTPSImplicit ? 990 : 21);
    QString host = Data.Server.trimmed();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    FHostForUrl = IsIPv6Literal(host) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    FLoginUser = Data.Username.isEmpty() ? QStringLiteral("anonymous") : Data.Username;
    FLoginPassword = Data.Password;
    if (!IsSafeCommandText(FLoginUser) || !IsSafeCommandText(FLoginPassword))
        throw EFtpFailure(EFtpFailure::Other,
                          QStringLiteral("The user name or password holds a line break."));

    // FTP proxies that take the whole login in USER and PASS.
    FProxyRelay = false;
    const QString site =
        host + (FPort != 21 ? QLatin1Char(':') + QString::number(FPort) : QString());
    if (Data.ServerType == fstFTP && !Settings.ProxyServer.isEmpty()) {
        switch (Settings.ProxyType) {
        case proxUserSite:
            FLoginUser = FLoginUser + QLatin1Char('@') + site;
            break;
        case proxUserPass:
            FLoginUser =
                FLoginUser + QLatin1Char('@') + Settings.ProxyUsername + QLatin1Char('@') + site;
            FLoginPassword = FLoginPassword + QLatin1Char('@') + Settings.ProxyPassword;
            break;
        default:
            break;
        }
        if (Settings.ProxyType == proxUserSite || Settings.ProxyType == proxUserPass) {
            FHostForUrl = IsIPv6Literal(Settings.ProxyServer)
                              ? QLatin1Char('[') + Settings.ProxyServer + QLatin1Char(']')
                              : Settings.ProxyServer;
            FPort = Settings.ProxyPort > 0 ? Settings.ProxyPort : 21;
        }
    }

    // The proxies that want commands of their own before the login: we
    // speak to them, and the library logs in to the server through them.
    // Explicit TLS starts after that, between the library and the server;
    // implicit TLS starts with the first byte, which leaves no room for
    // them, so such a site is reached directly.
    if ((Data.ServerType == fstFTP || Data.ServerType == fstFTPSExplicit) &&
        !Settings.ProxyServer.isEmpty() &&
        (Settings.ProxyType == proxSite || Settings.ProxyType == proxOpen ||
         Settings.ProxyType == proxTransparent)) {
        FProxyRelay = true;
        FProxyLogin.Type = Settings.ProxyType;
        FProxyLogin.User = Settings.ProxyUsername;
        FProxyLogin.Password = Settings.ProxyPassword;
        FProxyLogin.Site = site;
        FProxyLogin.ProxyHost = Settings.ProxyServer.trimmed();
        if (FProxyLogin.ProxyHost.startsWith(QLatin1Char('[')) &&
            FProxyLogin.ProxyHost.endsWith(QLatin1Char(']')))
            FProxyLogin.ProxyHost = FProxyLogin.ProxyHost.mid(1, FProxyLogin.ProxyHost.size() - 2);
        FProxyLogin.ProxyPort = Settings.ProxyPort > 0 ? Settings.ProxyPort : 21;
        if (!FRelays)
            FRelays = std::make_unique<TFtpProxyRelays>();
        if (FRelays->Port() == 0)
            throw EFtpFailure(EFtpFailure::Other,
                              QStringLiteral("The FTP proxy's connection cannot be set up."));
    }

    // A certificate the user accepted earlier is pinned.
    FPin = Data.ServerType == fstFTP ? QString() : FHosts.Fingerprint(Data.Server, FPort, kTls);

    loginOnce();
    char *entry = nullptr;
    QString home;
    if (curl_easy_getinfo(FCurl, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry)
        home = QString::fromUtf8(entry);
    FConnected = true;
    detectFeatures();
    if (home.isEmpty())
        home = QStringLiteral("/");
    return home;
}

void TCurlFtpClient::Disconnect()
{
    closeHandle();
}

QString TCurlFtpClient::ChangeDir(const QString &Path)
{
    if (!FConnected)
        throw EFtpFailure(EFtpFailure::NotConnected, QStringLiteral("Not connected."));
    QString dir = Path;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    TRequest r;
    r.Path = dir;
    r.NoBody = true;
    check(perform(r), r);
    QString clean = QDir::cleanPath(Path);
    return clean.isEmpty() ? QStringLiteral("/") : clean;
}

TRemoteFileList TCurlFtpClient::List(const QString &Dir, const QString &ListFilter)
{
    if (!FConnected)
        throw EFtpFailure(EFtpFailure::NotConnected, QStringLiteral("Not connected."));
    QString dir = Dir.isEmpty() ? QStringLiteral("/") : Dir;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    if (!IsSafeCommandText(ListFilter))
        throw EFtpFailure(EFtpFailure::Other, QStringLiteral("The listing filter is not valid."));
    for (int attempt = 0; attempt < 2; ++attempt) {
        QBuffer data;
        data.open(QIODevice::WriteOnly);
        TRequest r;
        r.Path = dir;
        r.Sink = &data;
        r.CustomRequest = FMlsd ? QByteArrayLiteral("MLSD")
                                : (ListFilter.isEmpty() ? QByteArrayLiteral("LIST")
                                                        : "LIST " + ListFilter.toUtf8());
        const CURLcode rc = perform(r);
        if (rc == CURLE_OK)
            return ParseListing(data.data(), FMlsd);
        // Some servers refuse listings over a protected data channel.
        if (attempt == 0 && FData.ServerType == fstFTPSExplicit && !FClearData &&
            lastReplyStarts("fallback to [c]")) {
            FClearData = true;
            continue;
        }
        fail(rc);
    }
    return {};
}

std::optional<TRemoteAttributes> TCurlFtpClient::Stat(const QString &Path)
{
    if (!FConnected)
        throw EFtpFailure(EFtpFailure::NotConnected, QStringLiteral("Not connected."));
    if (FMlst) {
        try {
            quoteReplies({"MLST " + cmdPath(Path)});
        } catch (const EFtpFailure &e) {
            if (e.Cause == EFtpFailure::Reply && (e.Code == 550 || e.Code == 450))
                return std::nullopt;
            throw;
        }
        for (const QByteArray &line : std::as_const(FReplies)) {
            if (!line.startsWith(' '))
                continue;
            TRemoteFileItem item;
            if (!ParseMlsdLine(QString::fromUtf8(line.mid(1)), item))
                continue;
            return AttributesOf(item);
        }
        return std::nullopt;
    }
    TRequest r;
    r.Path = Path;
    r.NoBody = true;
    r.FileTime = true;
    const CURLcode rc = perform(r);
    if (rc == CURLE_REMOTE_FILE_NOT_FOUND || rc == CURLE_FTP_COULDNT_RETR_FILE)
        return std::nullopt;
    if (rc != CURLE_OK) {
        const int code = replyCode(lastReply());
        if (code == 550)
            return std::nullopt;
        fail(rc);
    }
    TRemoteAttributes a;
    curl_off_t size = -1, time = -1;
    curl_easy_getinfo(FCurl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    curl_easy_getinfo(FCurl, CURLINFO_FILETIME_T, &time);
    a.Size = size;
    if (time >= 0)
        a.Modified = QDateTime::fromSecsSinceEpoch(qint64(time)).toLocalTime();
    return a;
}

void TCurlFtpClient::Download(const QString &Path, qint64, QIODevice &Sink, qint64 Offset,
                              bool Ascii, const TTransferProgress &Progress)
{
    if (!FConnected)
        throw EFtpFailure(EFtpFailure::NotConnected, QStringLiteral("Not connected."));
    TRequest r;
    r.Path = Path;
    r.Sink = &Sink;
    r.ResumeFrom = Offset;
    r.Ascii = Ascii;
    r.Progress = &Progress;
    const CURLcode rc = perform(r);
    if (rc == CURLE_BAD_DOWNLOAD_RESUME)
        throw EFtpFailure(EFtpFailure::Other,
                          QStringLiteral("The local file is larger than the remote one; it "
                                         "cannot be resumed."),
                          rc);
    check(rc, r);
}

void TCurlFtpClient::Upload(QIODevice &Source, qint64 Size, const QString &Path, qint64 Offset,
                            bool Ascii, const TTransferProgress &Progress)
{
    if (!FConnected)
        throw EFtpFailure(EFtpFailure::NotConnected, QStringLiteral("Not connected."));
    if (Offset > 0 && !Source.seek(Offset))
        throw EFtpFailure(EFtpFailure::Other,
                          QStringLiteral("Local file: ") + Source.errorString());
    TRequest r;
    r.Path = Path;
    r.Source = &Source;
    r.UploadSize = Size >= 0 ? Size - Offset : -1;
    r.Append = Offset > 0;
    r.Ascii = Ascii;
    r.Progress = &Progress;
    check(perform(r), r);
}

void TCurlFtpClient::ReplaceFile(const QString &TempPath, const QString &Path)
{
    // Servers that rename over an existing file do it in one step.
    const QList<QByteArray> replies =
        quoteReplies({"*RNFR " + cmdPath(TempPath), "*RNTO " + cmdPath(Path)});
    const int from = replies.size() == 2 ? replyCode(replies[0]) : 0;
    const int to = replies.size() == 2 ? replyCode(replies[1]) : 0;
    if (from > 0 && from < 400 && to > 0 && to < 400)
        return;
    // A server that refuses renaming at all keeps the old file; only one
    // that took the source but not the target may need the old file gone.
    if (from == 0 || from >= 400)
        throw EFtpFailure(
            EFtpFailure::Reply,
            replies.isEmpty() ? QStringLiteral("Rename failed.") : replyText(replies[0]), from);
    quote({"*DELE " + cmdPath(Path), "RNFR " + cmdPath(TempPath), "RNTO " + cmdPath(Path)});
}

void TCurlFtpClient::KeepAlive(int Draw)
{
    if (!FConnected)
        return;
    try {
        quote({QByteArrayLiteral("NOOP")});
        // Some servers count only data connections as activity.
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        TRequest r;
        r.Path = QStringLiteral("/");
        r.Sink = &sink;
        r.CustomRequest = (Draw >= 0 ? Draw : QRandomGenerator::global()->bounded(2)) == 0
                              ? QByteArrayLiteral("NLST")
                              : QByteArrayLiteral("NLST -a");
        perform(r);
    } catch (const EFtpFailure &) {
    }
}

} // namespace

std::unique_ptr<TRemoteClient> MakeFtpClient(TKnownHosts &Hosts, THostTrustQuestion Ask,
                                             std::function<bool()> Cancelled)
{
    return std::make_unique<TCurlFtpClient>(Hosts, std::move(Ask), std::move(Cancelled));
}

} // namespace publishing
