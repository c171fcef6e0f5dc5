#pragma once

// What the worker thread asks of one protocol: a connection to one server,
// driven from the worker thread only. FTP and FTPS speak through libcurl,
// SFTP through libssh2; the worker's commands (walks, batches, overwrite
// questions, safe uploads) are written once against this interface.
//
// Every remote path handed in is absolute ("/a/b"). Failures are thrown as
// EFtpFailure; none of the calls shows anything to the user.

#include "publishing/ftp/ftptypes.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QIODevice;

namespace publishing {

class TKnownHosts;

// One failed protocol step.
struct EFtpFailure : std::runtime_error {
    enum TCause {
        Other,
        Reply,             // the server answered with an error reply
        Socket,            // the network failed; the connection may live on
        ConnectionLost,    // the connection is gone: the owner learns it
        NotConnected,      // nothing to talk to
        Aborted,           // the user cancelled
        Untrusted,         // the server's identity was refused
        NegotiationFailed, // no common algorithm: a wider choice may help
        ResolveFailed,     // the host name is unknown
    };

    EFtpFailure(TCause Cause, const QString &Message, int Code = 0)
        : std::runtime_error(Message.toStdString()), Cause(Cause), Message(Message), Code(Code)
    {
    }
    TCause Cause;
    QString Message;
    int Code; // the server's reply code, or the library's error code
};

// The identity a server showed that the known-hosts file does not vouch
// for, as the user gets to see it.
struct THostIdentity {
    QString Host;
    int Port = 0;
    QString Kind;         // "tls" or the SSH key type ("ssh-ed25519" ...)
    QString Fingerprint;  // "SHA256:..." as OpenSSH prints it
    QString Details;      // certificate subject, issuer, validity, the error
    bool Changed = false; // a different identity is remembered for the host
    // A certificate outside its validity, with its dates as shown.
    bool Expired = false, NotYetValid = false;
    QString ValidFrom, ValidTo;
};

// The question that asks the user to trust Identity.
QString HostPromptText(const THostIdentity &Identity);

// Asked on the worker thread (the thread hands it to the main thread)
// whether to trust an identity. True: it is remembered and we go on.
using THostTrustQuestion = std::function<bool(const THostIdentity &Identity)>;

// Called with the total and the bytes done; false cancels the transfer.
using TTransferProgress = std::function<bool(qint64 Total, qint64 Done)>;

// One line for the protocol log (empty function: no log).
using TProtocolLog = std::function<void(const QString &Line)>;

struct TRemoteAttributes {
    qint64 Size = -1; // -1 when unknown
    QDateTime Modified;
    bool IsDirectory = false;
    bool HasMode = false;
    unsigned Mode = 0; // the nine permission bits, when HasMode
    QString Owner;     // empty when the protocol does not tell
    qint64 Uid = -1;
};

// What a listing entry tells of the file: the permission bits only when
// its permission text is a Unix one.
TRemoteAttributes AttributesOf(const TRemoteFileItem &Item);

class TRemoteClient {
public:
    virtual ~TRemoteClient() = default;

    virtual bool IsConnected() const = 0;
    // Logs in; returns the folder the server put us in.
    virtual QString Connect(const TFtpConnectionData &Data, const TFtpConnectionSettings &Settings,
                            TFtpTransferMode Mode) = 0;
    virtual void Disconnect() = 0;
    // Checks that Path is a folder we may enter and returns its canonical form.
    virtual QString ChangeDir(const QString &Path) = 0;
    virtual TRemoteFileList List(const QString &Dir, const QString &ListFilter) = 0;
    virtual void MakeDir(const QString &Path) = 0;
    virtual void Rename(const QString &From, const QString &To) = 0;
    virtual void DeleteFile(const QString &Path) = 0;
    virtual void RemoveDir(const QString &Path) = 0;
    // The nine permission bits of Mode.
    virtual void Chmod(const QString &Path, unsigned Mode) = 0;
    // Size, date and permissions of one entry (links followed); nullopt
    // when it does not exist.
    virtual std::optional<TRemoteAttributes> Stat(const QString &Path) = 0;
    // Transfers; Offset > 0 continues at that byte of the remote file
    // (downloads) or appends from that byte of Source (uploads). Size is
    // the remote file's size when already known (-1 when not).
    virtual void Download(const QString &Path, qint64 Size, QIODevice &Sink, qint64 Offset,
                          bool Ascii, const TTransferProgress &Progress) = 0;
    virtual void Upload(QIODevice &Source, qint64 Size, const QString &Path, qint64 Offset,
                        bool Ascii, const TTransferProgress &Progress) = 0;
    // Puts the complete upload TempPath in place of Path, replacing it.
    // Throws when the server refused; TempPath then still holds the upload.
    virtual void ReplaceFile(const QString &TempPath, const QString &Path) = 0;
    // One keep-alive request; Draw picks which of the protocol's requests
    // goes (-1: drawn at random, as the idle worker does).
    virtual void KeepAlive(int Draw = -1) = 0;
    // The login name.
    virtual QString UserName() const = 0;
};

std::unique_ptr<TRemoteClient> MakeFtpClient(TKnownHosts &Hosts, THostTrustQuestion Ask,
                                             std::function<bool()> Cancelled);
std::unique_ptr<TRemoteClient> MakeSftpClient(TKnownHosts &Hosts, THostTrustQuestion Ask,
                                              std::function<bool()> Cancelled, TProtocolLog Log);

} // namespace publishing
