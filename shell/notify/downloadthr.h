#pragma once

// Fetching one address over HTTP or HTTPS in the background: the update
// check, Open from Web and the plug-in script host use it.
//
// The body is streamed into a private temporary file that is only renamed
// into place when the whole reply arrived with status 200; the text is then
// decoded from it (byte-order mark, then an HTML meta charset). Certificates
// are always checked. A fetch that fails in any way (no connection, time-out,
// a refused certificate, a status other than 200, a short body) is reported
// as a failure with its reason, never as an empty success.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>

#include <functional>

class QNetworkAccessManager;
#include <QNetworkReply>

namespace platform {
class CheckedFile;
}

namespace shell {

class TDownloadThr : public QObject {
    Q_OBJECT
public:
    // Timeout: connect and receive time-out in milliseconds.
    explicit TDownloadThr(int Timeout, QObject *Parent = nullptr);
    ~TDownloadThr() override;

    QString FURL;
    int FTimeout;
    // The fetched text; empty on failure.
    QString FOutput;
    bool FSucceeded = false;
    // The HTTP status (0 when none arrived) and what went wrong.
    int FStatus = 0;
    QString FError;
    // Called on the main thread when the fetch ends, unless it was stopped.
    std::function<void(TDownloadThr *Sender)> OnFinished;
    // Frees the object after OnFinished has run.
    bool FreeOnTerminate = true;

    // The biggest body accepted.
    static constexpr qint64 kMaxBody = 64ll * 1024 * 1024;

    // Starts the fetch of FURL.
    void Start();
    // Ends a running fetch at once: OnFinished never runs.
    void Terminate();
    bool Running() const { return bool(FReply); }

    // An address without "http://" or "https://" (in any case) gets "http://".
    static QString NormalizeUrl(const QString &Url);
    // Certificates trusted besides the system's (a private server's own).
    static void SetExtraTrustedCertificates(const QList<QSslCertificate> &Certificates);

private:
    void readBody();
    void finished();
    void finish(bool Ok);

    QNetworkAccessManager *FManager;
    QPointer<QNetworkReply> FReply;
    platform::CheckedFile *FFile = nullptr;
    QString FFileName;
    qint64 FReceived = 0;
    bool FTooLarge = false;
    bool FWriteFailed = false;
};

} // namespace shell
