// SFTP through libssh2, driven directly rather than through libcurl: the
// connection has to choose its algorithms (and widen the choice when a
// server only speaks old ones), check the host key against our own
// known-hosts file before anything is sent, try the key file and the
// password in turn, and send requests of its own to keep an idle
// connection alive. libcurl's SFTP hides the session that all of that needs.
//
// The session runs in blocking mode with a time-out; transfers go in large
// blocks, which libssh2 splits into many requests in flight.

#include "foundation/stringsu.h"
#include "publishing/ftp/ftplisting.h"
#include "publishing/ftp/remoteclient.h"
#include "publishing/ftp/remotepaths.h"
#include "publishing/sftp/sshsocket.h"
#include "publishing/sites/knownhosts.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <libssh2.h>
#include <libssh2_sftp.h>

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace publishing {

namespace {

// In milliseconds: the limit for opening the TCP connection and for each blocking libssh2 call,
// not for a whole transfer.
constexpr int kTimeoutMs = 12000;
// 2,097,152 bytes: the upload buffer size and the upper limit for the download buffer. Cancelling
// is checked once per block, so a larger value also reacts later.
constexpr qint64 kBlock = 2 * 1024 * 1024;

// libssh2_init is not thread-safe, and clients may be created on several threads, so the first
// constructor runs it once for the process.
void sftpGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { libssh2_init(0); });
}

// These spellings are stored as the Kind of a remembered key and come back through KindsFor as
// algorithm names for the handshake. They therefore have to match the SSH names exactly; another
// spelling would make remembered keys count as unknown.
QString keyTypeName(int Type)
{
    switch (Type) {
    case LIBSSH2_HOSTKEY_TYPE_RSA:
        return QStringLiteral("ssh-rsa");
    case LIBSSH2_HOSTKEY_TYPE_DSS:
        return QStringLiteral("ssh-dss");
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_256:
        return QStringLiteral("ecdsa-sha2-nistp256");
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_384:
        return QStringLiteral("ecdsa-sha2-nistp384");
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_521:
        return QStringLiteral("ecdsa-sha2-nistp521");
    case LIBSSH2_HOSTKEY_TYPE_ED25519:
        return QStringLiteral("ssh-ed25519");
    default:
        return QStringLiteral("unknown");
    }
}

// Turns the status code of a server reply into text. Codes that mean the same to a user share one
// sentence; the rest keep their number so that the cause can still be looked up.
QString sftpErrorText(unsigned long Code)
{
    switch (Code) {
    case LIBSSH2_FX_EOF:
        return QStringLiteral("End of file.");
    case LIBSSH2_FX_NO_SUCH_FILE:
    case LIBSSH2_FX_NO_SUCH_PATH:
        return QStringLiteral("No such file or directory.");
    case LIBSSH2_FX_PERMISSION_DENIED:
    case LIBSSH2_FX_WRITE_PROTECT:
        return QStringLiteral("Permission denied.");
    case LIBSSH2_FX_FILE_ALREADY_EXISTS:
        return QStringLiteral("The file already exists.");
    case LIBSSH2_FX_NO_SPACE_ON_FILESYSTEM:
    case LIBSSH2_FX_QUOTA_EXCEEDED:
        return QStringLiteral("No space left on the server.");
    case LIBSSH2_FX_DIR_NOT_EMPTY:
        return QStringLiteral("The folder is not empty.");
    case LIBSSH2_FX_NOT_A_DIRECTORY:
        return QStringLiteral("Not a folder.");
    case LIBSSH2_FX_OP_UNSUPPORTED:
        return QStringLiteral("The server does not support this operation.");
    case LIBSSH2_FX_INVALID_FILENAME:
        return QStringLiteral("The file name is not valid.");
    default:
        return QStringLiteral("The server reported a failure (code %1).").arg(Code);
    }
}

// An open file on the server, closed when it goes out of scope; Close()
// reports what the server says on closing. A handle of a lost session is
// closed too: only closing frees what libssh2 keeps for it (the reads and
// writes in flight), and a lost session answers at once (see failSftp).
class THandle {
public:
    // Takes ownership of the handle; nobody else may close it afterwards.
    explicit THandle(LIBSSH2_SFTP_HANDLE *H) : FHandle(H) {}
    ~THandle()
    {
        if (FHandle)
            libssh2_sftp_close_handle(FHandle);
    }
    THandle(const THandle &) = delete;
    THandle &operator=(const THandle &) = delete;
    LIBSSH2_SFTP_HANDLE *get() const { return FHandle; }
    bool Close()
    {
        // The member is cleared before closing, so the destructor does not close the handle a
        // second time, even when the server reports an error. Close() is meant to be called once,
        // while a handle is held.
        LIBSSH2_SFTP_HANDLE *h = std::exchange(FHandle, nullptr);
        return libssh2_sftp_close_handle(h) == 0;
    }

private:
    LIBSSH2_SFTP_HANDLE *FHandle;
};

// Holds one connection in three layers: the socket, the SSH session on it, and the SFTP channel in
// the session. Connect builds them in that order and close() takes them down in reverse. Errors
// leave as EFtpFailure, and its Cause is what callers branch on: Reply means that the server
// refused but the session still works, ConnectionLost that it is finished.
class TSshSftpClient final : public TRemoteClient {
public:
    TSshSftpClient(TKnownHosts &Hosts, THostTrustQuestion Ask, std::function<bool()> Cancelled,
                   TProtocolLog Log)
        : FHosts(Hosts), FAsk(std::move(Ask)), FCancelled(std::move(Cancelled)),
          FLog(std::move(Log))
    {
        sftpGlobalInit();
    }
    ~TSshSftpClient() override { close(); }

    bool IsConnected() const override { return FConnected.load(); }
    QString UserName() const override { return FData.Username; }

    QString Connect(const TFtpConnectionData &Data, const TFtpConnectionSettings &Settings,
                    TFtpTransferMode Mode) override;
    void Disconnect() override;
    QString ChangeDir(const QString &Path) override;
    TRemoteFileList List(const QString &Dir, const QString &ListFilter) override;
    void MakeDir(const QString &Path) override;
    void Rename(const QString &From, const QString &To) override;
    void DeleteFile(const QString &Path) override;
    void RemoveDir(const QString &Path) override;
    void Chmod(const QString &Path, unsigned Mode) override;
    std::optional<TRemoteAttributes> Stat(const QString &Path) override;
    void Download(const QString &Path, qint64 Size, QIODevice &Sink, qint64 Offset, bool Ascii,
                  const TTransferProgress &Progress) override;
    void Upload(QIODevice &Source, qint64 Size, const QString &Path, qint64 Offset, bool Ascii,
                const TTransferProgress &Progress) override;
    void ReplaceFile(const QString &TempPath, const QString &Path) override;
    void KeepAlive(int Draw) override;

private:
    void log(const QString &Line)
    {
        if (FLog)
            FLog(Line);
    }
    void close();
    void openSession(bool AllAlgorithms);
    void checkHostKey();
    void authenticate();
    QString realPath(const QString &Path);
    void requireSftp();
    [[noreturn]] void fail(int Rc, const QString &What = QString());
    [[noreturn]] void failSftp(const QString &What = QString());
    // An empty FCancelled means that the operation cannot be cancelled this way.
    bool cancelled() const { return FCancelled && FCancelled(); }
    // Throws through failSftp instead of returning null, so callers use the handle without a check
    // and own it from then on.
    LIBSSH2_SFTP_HANDLE *open(const QString &Path, unsigned long Flags, long Mode, int Type);
    // Remote names travel as UTF-8 whatever the local encoding is; the local key file goes through
    // QFile::encodeName instead.
    QByteArray path(const QString &P) const { return P.toUtf8(); }

    // Held by reference, so the known-hosts object has to outlive the client.
    TKnownHosts &FHosts;
    THostTrustQuestion FAsk;
    std::function<bool()> FCancelled;
    TProtocolLog FLog;

    // 0 is a valid descriptor, so -1 marks "no socket" and close() tests for >= 0.
    int FSock = -1;
    LIBSSH2_SESSION *FSession = nullptr;
    LIBSSH2_SFTP *FSftp = nullptr;
    // Atomic, so IsConnected() can be asked from another thread while this one is working. It
    // turns true only after the SFTP channel is open.
    std::atomic<bool> FConnected{false};
    bool FAllAlgorithms = false; // kept for later connects once widened
    TFtpConnectionData FData;
    TFtpConnectionSettings FSettings;
    int FPort = 22;
    // The folder that KeepAlive uses for its requests. Connect, ChangeDir and List update it; it
    // does not affect how other paths are resolved.
    QString FLastDir = QStringLiteral(".");
};

// --- session ------------------------------------------------------------------

void TSshSftpClient::close()
{
    // The order matters: shutting down SFTP still needs the session, and the session still needs
    // the socket. Each member is reset after release, so a second call, for instance from the
    // destructor after Disconnect, finds nothing to do.
    if (FSftp) {
        libssh2_sftp_shutdown(FSftp);
        FSftp = nullptr;
    }
    if (FSession) {
        // The farewell is sent only on a working connection. After a loss, or when connecting
        // failed half-way, there is nobody to send it to.
        if (FConnected)
            libssh2_session_disconnect(FSession, "Goodbye");
        libssh2_session_free(FSession);
        FSession = nullptr;
    }
    if (FSock >= 0) {
        ::close(FSock);
        FSock = -1;
    }
    FConnected = false;
}

// Throws the failure that fits Rc, with the session's own message as text. Connect relies on
// NegotiationFailed to decide on its second attempt, and others rely on ConnectionLost to stop, so
// moving a code between the groups changes their behaviour.
[[noreturn]] void TSshSftpClient::fail(int Rc, const QString &What)
{
    char *msg = nullptr;
    int len = 0;
    // The message stays owned by the session (last argument 0). It is copied into a QString here,
    // before any further call can replace it.
    if (FSession)
        libssh2_session_last_error(FSession, &msg, &len, 0);
    QString text = msg && len > 0 ? QString::fromUtf8(msg, len) : QStringLiteral("SSH error.");
    if (!What.isEmpty())
        text = What + QStringLiteral(": ") + text;
    switch (Rc) {
    case LIBSSH2_ERROR_SOCKET_SEND:
    case LIBSSH2_ERROR_SOCKET_RECV:
    case LIBSSH2_ERROR_SOCKET_DISCONNECT:
    case LIBSSH2_ERROR_SOCKET_NONE:
    case LIBSSH2_ERROR_TIMEOUT:
    case LIBSSH2_ERROR_SOCKET_TIMEOUT:
    case LIBSSH2_ERROR_CHANNEL_CLOSED:
    case LIBSSH2_ERROR_DECRYPT:
        // The session cannot go on after any of these; what is still closed
        // on it (open handles) must not wait for it.
        FConnected = false;
        // One millisecond, because libssh2 reads 0 as "no time-out" and would then wait forever.
        if (FSession)
            libssh2_session_set_timeout(FSession, 1);
        throw EFtpFailure(EFtpFailure::ConnectionLost, text, Rc);
    case LIBSSH2_ERROR_KEX_FAILURE:
    case LIBSSH2_ERROR_METHOD_NONE:
    case LIBSSH2_ERROR_METHOD_NOT_SUPPORTED:
        throw EFtpFailure(EFtpFailure::NegotiationFailed, text, Rc);
    default:
        throw EFtpFailure(EFtpFailure::Other, text, Rc);
    }
}

// Separates a refusal by the server from a broken session. A permission error arrives as
// LIBSSH2_ERROR_SFTP_PROTOCOL with status 3 and becomes a Reply, "Permission denied."; a time-out
// has another session error and goes to fail(), which makes it ConnectionLost.
[[noreturn]] void TSshSftpClient::failSftp(const QString &What)
{
    const unsigned long code = FSftp ? libssh2_sftp_last_error(FSftp) : 0;
    const int rc = FSession ? libssh2_session_last_errno(FSession) : 0;
    if (rc != LIBSSH2_ERROR_SFTP_PROTOCOL || code == 0)
        fail(rc, What); // not a reply of the server: the session itself failed
    QString text = sftpErrorText(code);
    if (!What.isEmpty())
        text = What + QStringLiteral(": ") + text;
    throw EFtpFailure(EFtpFailure::Reply, text, int(code));
}

// Called first by each public file operation, since the libssh2 calls below need a channel. Both
// members are tested because after a lost connection FConnected is false while FSftp stays set
// until close().
void TSshSftpClient::requireSftp()
{
    if (!FConnected || !FSftp)
        throw EFtpFailure(EFtpFailure::NotConnected, QStringLiteral("Not connected."));
}

// Opens the socket and carries out the SSH handshake. Socket and session go into the members as
// soon as they exist, so that Connect can release them with close() if a later step throws.
void TSshSftpClient::openSession(bool AllAlgorithms)
{
    FSock = OpenTcpConnection(FData.Server, FPort, FSettings, kTimeoutMs, FCancelled);
    FSession = libssh2_session_init_ex(nullptr, nullptr, nullptr, this);
    if (!FSession)
        throw EFtpFailure(EFtpFailure::Other, foundation::OutOfMem);
    // All preferences below have to be set before the handshake, because that is where the
    // algorithms are agreed.
    libssh2_session_set_blocking(FSession, 1);
    libssh2_session_set_timeout(FSession, kTimeoutMs);
    // Pages and style sheets shrink well; zlib is offered ahead of none.
    libssh2_session_flag(FSession, LIBSSH2_FLAG_COMPRESS, 1);

    // Sets the offer for one method: the names in First, then what libssh2 supports in its own
    // order, without the names in Drop unless All is set. If the library supports aes256-ctr and
    // 3des-cbc, the weak list leaves "aes256-ctr"; with All the offer is "aes256-ctr,3des-cbc".
    const auto prefer = [&](int Method, const QStringList &First, const QStringList &Drop,
                            bool All) {
        const char **algs = nullptr;
        const int n = libssh2_session_supported_algs(FSession, Method, &algs);
        if (n <= 0)
            return;
        QStringList list = First;
        for (int i = 0; i < n; ++i) {
            const QString a = QString::fromLatin1(algs[i]);
            if (!list.contains(a) && (All || !Drop.contains(a)))
                list << a;
        }
        // Only the array was allocated for the caller, and it has to go back through the session's
        // allocator. The names were copied into the list before.
        libssh2_free(FSession, algs);
        const QByteArray prefs = list.join(QLatin1Char(',')).toLatin1();
        libssh2_session_method_pref(FSession, Method, prefs.constData());
    };
    // Weak ciphers only when the server offers nothing better.
    const QStringList weak = {QStringLiteral("3des-cbc"), QStringLiteral("des-cbc"),
                              QStringLiteral("blowfish-cbc")};
    // The two directions, client to server and server to client, are negotiated separately, so
    // each needs its own list.
    prefer(LIBSSH2_METHOD_CRYPT_CS, {}, weak, AllAlgorithms);
    prefer(LIBSSH2_METHOD_CRYPT_SC, {}, weak, AllAlgorithms);
    // Normally the MAC and key exchange lists stay at the library's defaults. The second attempt
    // names everything the library supports.
    if (AllAlgorithms) {
        prefer(LIBSSH2_METHOD_MAC_CS, {}, {}, true);
        prefer(LIBSSH2_METHOD_MAC_SC, {}, {}, true);
        prefer(LIBSSH2_METHOD_KEX, {}, {}, true);
    }
    // A key type we already trust for this host comes first, so a server
    // offering several keys shows the one we can check.
    prefer(LIBSSH2_METHOD_HOSTKEY, FHosts.KindsFor(FData.Server, FPort), {}, true);

    // When no common algorithm is found, fail() turns the error into NegotiationFailed, which is
    // what triggers the wider attempt in Connect.
    const int rc = libssh2_session_handshake(FSession, FSock);
    if (rc != 0)
        fail(rc);
    const char *compression = libssh2_session_methods(FSession, LIBSSH2_METHOD_COMP_CS);
    log(QStringLiteral("Compression: %1")
            .arg(compression ? QString::fromLatin1(compression) : QStringLiteral("none")));
}

// Runs between the handshake and authenticate(), so no user name or password leaves before the key
// is accepted. A known key passes silently; any other needs a yes from FAsk and is then
// remembered.
void TSshSftpClient::checkHostKey()
{
    size_t len = 0;
    int type = 0;
    // The key belongs to the session and must not be freed here; the fingerprint is computed from
    // a copy.
    const char *key = libssh2_session_hostkey(FSession, &len, &type);
    if (!key)
        fail(LIBSSH2_ERROR_HOSTKEY_INIT, QStringLiteral("No host key"));
    THostIdentity id;
    id.Host = FData.Server;
    id.Port = FPort;
    id.Kind = keyTypeName(type);
    id.Fingerprint = Sha256Fingerprint(QByteArray(key, qsizetype(len)));
    const TKnownHosts::TVerdict verdict = FHosts.Check(id.Host, id.Port, id.Kind, id.Fingerprint);
    if (verdict == TKnownHosts::Known)
        return;
    id.Changed = verdict == TKnownHosts::Changed;
    id.Details = QStringLiteral("Key type: %1").arg(id.Kind);
    // A server that answers with a key of another type than the ones
    // remembered for it has changed its keys (or is another server): it
    // is no new server.
    QStringList others = FHosts.KindsFor(id.Host, id.Port);
    others.removeAll(id.Kind);
    // An entry of kind "tls" is no SSH host key, so its presence does not mean that the server
    // changed its SSH key.
    others.removeAll(QStringLiteral("tls"));
    if (!others.isEmpty()) {
        id.Changed = true;
        id.Details += QStringLiteral("\nRemembered for this server: a key of type %1")
                          .arg(others.join(QStringLiteral(", ")));
    }
    log(QStringLiteral("Host key %1 %2 is %3")
            .arg(id.Kind, id.Fingerprint,
                 id.Changed ? QStringLiteral("CHANGED") : QStringLiteral("unknown")));
    // Without a question function the answer is no: an unknown or changed key then ends the
    // connection attempt.
    if (!FAsk || !FAsk(id))
        throw EFtpFailure(EFtpFailure::Untrusted,
                          id.Changed ? QStringLiteral("The server's host key has changed and was "
                                                      "not accepted.")
                                     : QStringLiteral("The server's host key is not known and "
                                                      "was not accepted."));
    QString error;
    // A failure to store the key is only logged. The user has accepted the key, so this connection
    // goes on.
    if (!FHosts.Remember(id.Host, id.Port, id.Kind, id.Fingerprint, &error))
        log(QStringLiteral("Could not remember the host key: ") + error);
    // The accepted key replaces the keys of other types it was judged against.
    for (const QString &kind : std::as_const(others))
        FHosts.Forget(id.Host, id.Port, kind);
}

// Tries the key file, then the password, then keyboard-interactive, each only if the server offers
// it, and returns at the first success. A refused method leads to the next one, while other errors
// of the first two end the attempt.
void TSshSftpClient::authenticate()
{
    const QByteArray user = FData.Username.toUtf8();
    // Asking for the methods is itself a login attempt without credentials. Null therefore means
    // either that the server has already let the user in, or that the request failed.
    const char *methods = libssh2_userauth_list(FSession, user.constData(), unsigned(user.size()));
    if (!methods) {
        if (libssh2_userauth_authenticated(FSession))
            return;
        fail(libssh2_session_last_errno(FSession));
    }
    const QString offered = QString::fromLatin1(methods);
    // The list is split and whole names are compared, so one method name cannot match inside
    // another.
    const auto offers = [&](const char *m) {
        return offered.split(QLatin1Char(',')).contains(QLatin1String(m));
    };
    if (!FData.KeyFile.isEmpty() && QFileInfo::exists(FData.KeyFile) && offers("publickey")) {
        const QByteArray key = QFile::encodeName(FData.KeyFile);
        const QByteArray phrase = FData.KeyPassPhrase.toUtf8();
        // No public key file is named (nullptr), which leaves it to libssh2 to take the public
        // part from the private key.
        const int rc = libssh2_userauth_publickey_fromfile_ex(FSession, user.constData(),
                                                              unsigned(user.size()), nullptr,
                                                              key.constData(), phrase.constData());
        if (rc == 0)
            return;
        log(QStringLiteral("Public key authentication failed (%1)").arg(rc));
        // These four codes concern the key itself: refused, or its file could not be used. The
        // password may still work after them; anything else is passed to fail().
        if (rc != LIBSSH2_ERROR_AUTHENTICATION_FAILED && rc != LIBSSH2_ERROR_PUBLICKEY_UNVERIFIED &&
            rc != LIBSSH2_ERROR_FILE && rc != LIBSSH2_ERROR_KEYFILE_AUTH_FAILED)
            fail(rc);
    }
    const QByteArray pass = FData.Password.toUtf8();
    if (offers("password")) {
        const int rc =
            libssh2_userauth_password_ex(FSession, user.constData(), unsigned(user.size()),
                                         pass.constData(), unsigned(pass.size()), nullptr);
        if (rc == 0)
            return;
        // No handler for changing the password is given, so an expired one counts like a refused
        // one and the next method gets its turn.
        if (rc != LIBSSH2_ERROR_AUTHENTICATION_FAILED && rc != LIBSSH2_ERROR_PASSWORD_EXPIRED)
            fail(rc);
    }
    if (offers("keyboard-interactive")) {
        // Every prompt is answered with the password.
        static thread_local QByteArray answer;
        // libssh2 takes a plain function pointer, so the callback cannot capture anything and
        // reads the password from this thread's variable instead.
        answer = pass;
        const auto respond = [](const char *, int, const char *, int, int NumPrompts,
                                const LIBSSH2_USERAUTH_KBDINT_PROMPT *,
                                LIBSSH2_USERAUTH_KBDINT_RESPONSE *Responses, void **) {
            for (int i = 0; i < NumPrompts; ++i) {
                // libssh2 releases the text with the session's allocator. The session was created
                // with the default one, so the memory has to come from malloc. The extra byte
                // holds the terminating zero, which the length leaves out.
                Responses[i].text = static_cast<char *>(malloc(size_t(answer.size()) + 1));
                memcpy(Responses[i].text, answer.constData(), size_t(answer.size()) + 1);
                Responses[i].length = unsigned(answer.size());
            }
        };
        const int rc = libssh2_userauth_keyboard_interactive_ex(FSession, user.constData(),
                                                                unsigned(user.size()), respond);
        answer.fill('\0');
        if (rc == 0)
            return;
    }
    // No method has succeeded by this point.
    throw EFtpFailure(EFtpFailure::Other, QStringLiteral("Access Denied."),
                      LIBSSH2_ERROR_AUTHENTICATION_FAILED);
}

// Lets the server resolve a path to its absolute form. An empty path is asked as ".", which after
// login names the user's start folder.
QString TSshSftpClient::realPath(const QString &Path)
{
    char buffer[4096];
    const QByteArray p = path(Path.isEmpty() ? QStringLiteral(".") : Path);
    // One call serves both links and real paths; the last argument selects the latter. The result
    // is the length of the name, so the string is built from n bytes and not up to a zero.
    const int n = libssh2_sftp_symlink_ex(FSftp, p.constData(), unsigned(p.size()), buffer,
                                          sizeof buffer - 1, LIBSSH2_SFTP_REALPATH);
    if (n < 0)
        failSftp();
    return QString::fromUtf8(buffer, n);
}

// Returns the start folder on success. On any failure the half-built connection is closed before
// the exception goes on, so the object can be used for another Connect.
QString TSshSftpClient::Connect(const TFtpConnectionData &Data,
                                const TFtpConnectionSettings &Settings, TFtpTransferMode)
{
    if (FSession) {
        log(QStringLiteral("Closing existing connection"));
        close();
    }
    FData = Data;
    FSettings = Settings;
    // Zero or a negative port stands for the default: 0 gives 22, while 2222 stays 2222.
    FPort = Data.Port > 0 ? Data.Port : 22;
    try {
        log(FAllAlgorithms ? QStringLiteral("Attempting to connect with all algorithms enabled")
                           : QStringLiteral("Attempting to connect with AutoAdjustCiphers"));
        try {
            openSession(FAllAlgorithms);
        } catch (const EFtpFailure &e) {
            // The message is inserted last, so a percent sign in it is not taken for a
            // placeholder.
            log(QStringLiteral("Connection failed with ErrorCode=%1 Msg=%2")
                    .arg(e.Code)
                    .arg(e.Message));
            // Only a failed negotiation is worth a second attempt, and only if the first was not
            // already the wide one.
            if (e.Cause != EFtpFailure::NegotiationFailed || FAllAlgorithms)
                throw;
            // An old server may speak only algorithms we leave out by default.
            log(QStringLiteral("Retrying with all ciphers/algorithms enabled"));
            // The first attempt leaves its socket and session in the members. They must be
            // released before openSession overwrites them.
            close();
            // Set before the retry and not reset, so later connects of this object start with the
            // full list straight away.
            FAllAlgorithms = true;
            log(QStringLiteral("Attempting to connect with all algorithms enabled"));
            openSession(true);
            log(QStringLiteral("Successfully connected on retry"));
        }
        // The order is fixed: trust the server first, then log in, then open the SFTP channel,
        // which servers grant only to a logged-in user.
        checkHostKey();
        authenticate();
        FSftp = libssh2_sftp_init(FSession);
        if (!FSftp)
            fail(libssh2_session_last_errno(FSession), QStringLiteral("SFTP"));
        // Set before realPath, so that if that request fails, close() still says goodbye to the
        // server.
        FConnected = true;
        log(QStringLiteral("Successfully connected"));
        const QString home = realPath(QStringLiteral("."));
        FLastDir = home;
        return home;
    } catch (...) {
        close();
        throw;
    }
}

void TSshSftpClient::Disconnect()
{
    log(QStringLiteral("Disconnecting"));
    close();
}

LIBSSH2_SFTP_HANDLE *TSshSftpClient::open(const QString &Path, unsigned long Flags, long Mode,
                                          int Type)
{
    const QByteArray p = path(Path);
    LIBSSH2_SFTP_HANDLE *h =
        libssh2_sftp_open_ex(FSftp, p.constData(), unsigned(p.size()), Flags, Mode, Type);
    if (!h)
        failSftp();
    return h;
}

QString TSshSftpClient::ChangeDir(const QString &Path)
{
    requireSftp();
    // SFTP has no current directory on the server. Opening the folder is the test that it exists
    // and can be read; the handle itself is not needed.
    LIBSSH2_SFTP_HANDLE *h = open(Path, 0, 0, LIBSSH2_SFTP_OPENDIR);
    libssh2_sftp_close_handle(h);
    QString real;
    try {
        real = realPath(Path);
    } catch (const EFtpFailure &e) {
        // The folder did open, so a server that refuses to resolve its name is tolerated and "."
        // is returned. A lost connection is still reported.
        if (e.Cause == EFtpFailure::ConnectionLost)
            throw;
        real = QStringLiteral(".");
    }
    FLastDir = real;
    return real;
}

// Reads the folder entry by entry until the server reports the end. The filter parameter is not
// used, and names are taken as they come, including "." and ".." if the server sends them.
TRemoteFileList TSshSftpClient::List(const QString &Dir, const QString &)
{
    requireSftp();
    LIBSSH2_SFTP_HANDLE *h = open(Dir, 0, 0, LIBSSH2_SFTP_OPENDIR);
    TRemoteFileList list;
    std::vector<char> name(4096), longEntry(4096);
    for (;;) {
        // Cleared for each entry, because the flags tell which fields the server has filled in;
        // the others must not carry over from the entry before.
        LIBSSH2_SFTP_ATTRIBUTES attrs{};
        const int n = libssh2_sftp_readdir_ex(h, name.data(), name.size(), longEntry.data(),
                                              longEntry.size(), &attrs);
        if (n == 0)
            break;
        if (n < 0) {
            libssh2_sftp_close_handle(h);
            failSftp();
        }
        TRemoteFileItem item;
        item.Name = QString::fromUtf8(name.data(), n);
        if (attrs.flags & LIBSSH2_SFTP_ATTR_SIZE)
            item.Size = qint64(attrs.filesize);
        if (attrs.flags & LIBSSH2_SFTP_ATTR_ACMODTIME)
            item.ModifiedDate = QDateTime::fromSecsSinceEpoch(qint64(attrs.mtime)).toLocalTime();
        QChar letter = QLatin1Char('-');
        // Without permission bits the kind of an entry cannot be told, so it stays a file and its
        // ItemAttrib stays unset.
        item.ItemType = ritFile;
        if (attrs.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) {
            // The upper bits give the kind and the lower nine the rights: 040755 (octal) yields a
            // directory with letter d and mode 0755.
            const unsigned long kind = attrs.permissions & LIBSSH2_SFTP_S_IFMT;
            if (kind == LIBSSH2_SFTP_S_IFDIR) {
                item.ItemType = ritDirectory;
                letter = QLatin1Char('d');
            } else if (kind == LIBSSH2_SFTP_S_IFLNK) {
                item.ItemType = ritLink;
                letter = QLatin1Char('l');
            }
            item.ItemAttrib = ModeToPermissionText(unsigned(attrs.permissions & 0777u), letter);
        }
        if (attrs.flags & LIBSSH2_SFTP_ATTR_UIDGID)
            item.OwnerId = qint64(attrs.uid);
        // SFTP 3 carries numeric ids only; the long name has the names.
        SplitUnixListLine(QString::fromUtf8(longEntry.data()), item.OwnerName, item.GroupName);
        list.append(item);
    }
    libssh2_sftp_close_handle(h);
    // Noted only after a complete listing, so KeepAlive works with a folder that could be read.
    FLastDir = Dir;
    return list;
}

void TSshSftpClient::MakeDir(const QString &Path)
{
    requireSftp();
    const QByteArray p = path(Path);
    // 0755 is the mode asked for; the server may narrow it by its own rules.
    if (libssh2_sftp_mkdir_ex(FSftp, p.constData(), unsigned(p.size()), 0755) != 0)
        failSftp();
}

// The flags ask for overwriting, but servers speaking SFTP 3 have no such option in the protocol.
// ReplaceFile deals with their refusal.
void TSshSftpClient::Rename(const QString &From, const QString &To)
{
    requireSftp();
    const QByteArray a = path(From), b = path(To);
    if (libssh2_sftp_rename_ex(FSftp, a.constData(), unsigned(a.size()), b.constData(),
                               unsigned(b.size()),
                               LIBSSH2_SFTP_RENAME_OVERWRITE | LIBSSH2_SFTP_RENAME_ATOMIC |
                                   LIBSSH2_SFTP_RENAME_NATIVE) != 0)
        failSftp();
}

void TSshSftpClient::DeleteFile(const QString &Path)
{
    requireSftp();
    const QByteArray p = path(Path);
    if (libssh2_sftp_unlink_ex(FSftp, p.constData(), unsigned(p.size())) != 0)
        failSftp();
}

void TSshSftpClient::RemoveDir(const QString &Path)
{
    requireSftp();
    const QByteArray p = path(Path);
    if (libssh2_sftp_rmdir_ex(FSftp, p.constData(), unsigned(p.size())) != 0)
        failSftp();
}

// Only the permissions flag is set, so size, owner and times stay as they are. Mode holds real
// bits here (0644 is 420 in decimal), and the mask drops the special bits: 04755 is sent as 0755.
void TSshSftpClient::Chmod(const QString &Path, unsigned Mode)
{
    requireSftp();
    const QByteArray p = path(Path);
    LIBSSH2_SFTP_ATTRIBUTES attrs{};
    attrs.flags = LIBSSH2_SFTP_ATTR_PERMISSIONS;
    attrs.permissions = Mode & 0777u;
    if (libssh2_sftp_stat_ex(FSftp, p.constData(), unsigned(p.size()), LIBSSH2_SFTP_SETSTAT,
                             &attrs) != 0)
        failSftp();
}

// Returns nothing only when the path does not exist; other failures throw. Links are followed, so
// for a link the attributes are those of its target.
std::optional<TRemoteAttributes> TSshSftpClient::Stat(const QString &Path)
{
    requireSftp();
    const QByteArray p = path(Path);
    LIBSSH2_SFTP_ATTRIBUTES attrs{};
    if (libssh2_sftp_stat_ex(FSftp, p.constData(), unsigned(p.size()), LIBSSH2_SFTP_STAT, &attrs) !=
        0) {
        const unsigned long code = libssh2_sftp_last_error(FSftp);
        if (code == LIBSSH2_FX_NO_SUCH_FILE || code == LIBSSH2_FX_NO_SUCH_PATH)
            return std::nullopt;
        failSftp();
    }
    TRemoteAttributes a;
    if (attrs.flags & LIBSSH2_SFTP_ATTR_SIZE)
        a.Size = qint64(attrs.filesize);
    if (attrs.flags & LIBSSH2_SFTP_ATTR_ACMODTIME)
        a.Modified = QDateTime::fromSecsSinceEpoch(qint64(attrs.mtime)).toLocalTime();
    if (attrs.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) {
        // HasMode tells callers whether Mode and IsDirectory were filled from the reply.
        a.HasMode = true;
        a.Mode = unsigned(attrs.permissions & 0777u);
        a.IsDirectory = (attrs.permissions & LIBSSH2_SFTP_S_IFMT) == LIBSSH2_SFTP_S_IFDIR;
    }
    if (attrs.flags & LIBSSH2_SFTP_ATTR_UIDGID)
        a.Uid = qint64(attrs.uid);
    return a;
}

// Copies the remote file from Offset into Sink. The end is found by a read that returns 0, so Size
// only serves the progress display and the choice of buffer, and a wrong value does not cut the
// file short.
void TSshSftpClient::Download(const QString &Path, qint64 Size, QIODevice &Sink, qint64 Offset,
                              bool, const TTransferProgress &Progress)
{
    requireSftp();
    qint64 total = Size;
    // A negative Size means unknown, so the server is asked. If it finds no file, total stays -1
    // and the open below reports the error.
    if (total < 0) {
        const auto found = Stat(Path);
        total = found ? found->Size : -1;
    }
    THandle h(open(Path, LIBSSH2_FXF_READ, 0, LIBSSH2_SFTP_OPENFILE));
    // Seeking only moves the position libssh2 keeps for the handle; the next read then starts
    // there.
    if (Offset > 0)
        libssh2_sftp_seek64(h.get(), libssh2_uint64_t(Offset));
    // libssh2 keeps as many reads in flight as the buffer holds: a small
    // file gets a small buffer, or each would cost dozens of requests.
    const qint64 want = total >= 0 ? qBound<qint64>(1, total - Offset, kBlock) : kBlock;
    std::vector<char> buffer(static_cast<size_t>(want));
    for (qint64 done = Offset;;) {
        // Asked before each block and once more after the last one, so Progress also sees the
        // final count. Leaving by exception closes the handle through THandle.
        if (cancelled() || (Progress && !Progress(total, done)))
            throw EFtpFailure(EFtpFailure::Aborted, QStringLiteral("Operation aborted."));
        const ssize_t n = libssh2_sftp_read(h.get(), buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0)
            failSftp();
        // A short write, for example on a full disk, counts as a failure.
        if (Sink.write(buffer.data(), n) != n)
            throw EFtpFailure(EFtpFailure::Other,
                              QStringLiteral("Local file: ") + Sink.errorString());
        done += n;
    }
}

// Sends Source from Offset on. Size is only passed to Progress; the end of Source decides when the
// upload is complete.
void TSshSftpClient::Upload(QIODevice &Source, qint64 Size, const QString &Path, qint64 Offset,
                            bool, const TTransferProgress &Progress)
{
    requireSftp();
    if (Offset > 0 && !Source.seek(Offset))
        throw EFtpFailure(EFtpFailure::Other,
                          QStringLiteral("Local file: ") + Source.errorString());
    // A fresh upload empties an existing file, while a resumed one must keep the bytes before
    // Offset.
    const unsigned long flags =
        LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | (Offset > 0 ? 0 : LIBSSH2_FXF_TRUNC);
    // 0644 applies when the file is created by this call.
    THandle h(open(Path, flags, 0644, LIBSSH2_SFTP_OPENFILE));
    if (Offset > 0)
        libssh2_sftp_seek64(h.get(), libssh2_uint64_t(Offset));
    std::vector<char> buffer(static_cast<size_t>(kBlock));
    for (qint64 done = Offset;;) {
        if (cancelled() || (Progress && !Progress(Size, done)))
            throw EFtpFailure(EFtpFailure::Aborted, QStringLiteral("Operation aborted."));
        const qint64 n = Source.read(buffer.data(), qint64(buffer.size()));
        if (n < 0)
            throw EFtpFailure(EFtpFailure::Other,
                              QStringLiteral("Local file: ") + Source.errorString());
        if (n == 0)
            break;
        // A write may accept less than it was given. If 30,000 of 2,097,152 bytes are taken, the
        // next call starts at byte 30,000 of the buffer.
        for (qint64 sent = 0; sent < n;) {
            const ssize_t w = libssh2_sftp_write(h.get(), buffer.data() + sent, size_t(n - sent));
            if (w < 0)
                failSftp();
            sent += w;
        }
        done += n;
    }
    // Closing reports a write the server could not complete.
    if (!h.Close())
        failSftp();
}

// Puts a finished temporary file in the place of Path. A direct rename is tried first, as it
// leaves no moment without the file; deleting the old file and renaming again is the fallback.
void TSshSftpClient::ReplaceFile(const QString &TempPath, const QString &Path)
{
    requireSftp();
    try {
        Rename(TempPath, Path);
        return;
    } catch (const EFtpFailure &e) {
        // Only a refusal by the server justifies the fallback; after a lost connection further
        // requests would be pointless.
        if (e.Cause != EFtpFailure::Reply)
            throw;
    }
    // SFTP 3 servers do not rename over an existing file; when there is
    // none in the way, the refusal is the answer.
    if (!Stat(Path))
        Rename(TempPath, Path);
    try {
        DeleteFile(Path);
    } catch (const EFtpFailure &e) {
        // A refused deletion is not final here: the rename that follows decides whether the
        // replacement worked and reports the error.
        if (e.Cause != EFtpFailure::Reply)
            throw;
    }
    Rename(TempPath, Path);
}

// Sends a small harmless request so that the connection does not look idle. Draw selects the
// action directly when it is 0 or more; a negative value picks one of 0 to 4 at random. Without a
// connection nothing happens.
void TSshSftpClient::KeepAlive(int Draw)
{
    if (!FConnected || !FSftp)
        return;
    try {
        switch (Draw >= 0 ? Draw : QRandomGenerator::global()->bounded(5)) {
        case 0:
            List(FLastDir, QString());
            break;
        case 1:
            realPath(FLastDir);
            break;
        case 2:
            Stat(FLastDir);
            break;
        default:
            // Two draws in five send nothing, so the idle traffic is
            // irregular.
            break;
        }
    } catch (const EFtpFailure &e) {
        // A refusal, for instance because the folder was deleted meanwhile, still proves that the
        // server answers and is ignored. A lost connection goes on to the caller.
        if (e.Cause == EFtpFailure::ConnectionLost)
            throw;
    }
}

} // namespace

// The client class is local to this file, so callers create it here and know it only as
// TRemoteClient. Hosts is kept by reference, while the three functions are moved into the client.
std::unique_ptr<TRemoteClient> MakeSftpClient(TKnownHosts &Hosts, THostTrustQuestion Ask,
                                              std::function<bool()> Cancelled, TProtocolLog Log)
{
    return std::make_unique<TSshSftpClient>(Hosts, std::move(Ask), std::move(Cancelled),
                                            std::move(Log));
}

} // namespace publishing
