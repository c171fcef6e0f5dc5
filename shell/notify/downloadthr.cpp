/*
 * Fetches one address without blocking and hands back its text. It starts no thread; the work runs
 * in slots called from the event loop. Start() checks the address, opens a temporary file and
 * sends the request, readBody() appends what arrives, and finished() settles the outcome and
 * decodes the file. Success and failure alike end in finish(), which removes the file, reports and
 * may free the object. Terminate() and the destructor leave that path and report nothing.
 */
#include "shell/notify/downloadthr.h"

#include "foundation/constants.h"
#include "foundation/myunicode.h"
#include "platform/CheckedFile.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTemporaryFile>
#include <QUuid>

namespace shell {

namespace {

// Shared by all downloads. Start() copies it into the request, so a change affects later fetches,
// not a running one.
QList<QSslCertificate> &extraCertificates()
{
    static QList<QSslCertificate> list;
    return list;
}

QString downloadFolder()
{
    const QString folder = foundation::AppFolders.TempFolder.isEmpty()
                               ? QDir::tempPath() + QLatin1Char('/')
                               : foundation::AppFolders.TempFolder;
    return folder;
}

} // namespace

TDownloadThr::TDownloadThr(int Timeout, QObject *Parent)
    : QObject(Parent), FTimeout(Timeout), FManager(new QNetworkAccessManager(this))
{
}

TDownloadThr::~TDownloadThr()
{
    // abort() emits finished() at once; disconnecting first keeps the slot from running on an
    // object being destroyed.
    if (FReply) {
        FReply->disconnect(this);
        FReply->abort();
    }
    delete FFile; // drops an unfinished temporary file
    // The name is still set when finish() did not run, as after Terminate() or a delete in
    // mid-fetch.
    if (!FFileName.isEmpty())
        QFile::remove(FFileName);
}

QString TDownloadThr::NormalizeUrl(const QString &Url)
{
    const QString lower = Url.trimmed().toLower();
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://")))
        return Url.trimmed();
    return QStringLiteral("http://") + Url.trimmed();
}

void TDownloadThr::SetExtraTrustedCertificates(const QList<QSslCertificate> &Certificates)
{
    extraCertificates() = Certificates;
}

void TDownloadThr::Start()
{
    FOutput.clear();
    FError.clear();
    FStatus = 0;
    FSucceeded = false;
    FReceived = 0;
    FTooLarge = FWriteFailed = false;

    const QUrl url(NormalizeUrl(FURL), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        FError = QStringLiteral("The address is not valid.");
        // Queued, so that OnFinished runs after Start() has returned, as it does for a real fetch.
        QMetaObject::invokeMethod(
            this, [this] { finish(false); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("InetURL:/1.0"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // Redirects are followed, but never from HTTPS down to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // Limits the time without any data, not the whole transfer: a slow body that keeps coming is
    // not cut off.
    request.setTransferTimeout(FTimeout);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraCertificates().isEmpty())
        ssl.addCaCertificates(extraCertificates());
    request.setSslConfiguration(ssl);

    // The body goes to a private file that is renamed into place only when
    // it arrived whole.
    FFileName =
        QDir(downloadFolder())
            .filePath(QStringLiteral("download-") +
                      QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".part"));
    FFile = new platform::CheckedFile(FFileName);
    FFile->setNewFileMode(0600);
    if (!FFile->open(QIODevice::WriteOnly)) {
        FError = FFile->errorString();
        delete FFile;
        FFile = nullptr;
        FFileName.clear();
        QMetaObject::invokeMethod(
            this, [this] { finish(false); }, Qt::QueuedConnection);
        return;
    }
    FReply = FManager->get(request);
    connect(FReply, &QNetworkReply::readyRead, this, &TDownloadThr::readBody);
    connect(FReply, &QNetworkReply::finished, this, &TDownloadThr::finished);
}

void TDownloadThr::readBody()
{
    if (!FReply || !FFile)
        return;
    const QByteArray chunk = FReply->readAll();
    FReceived += chunk.size();
    if (FReceived > kMaxBody) {
        // Set before abort(), which runs finished() before it returns, so that the size is
        // reported and not a cancelled transfer. The file is freed by then, hence the return.
        FTooLarge = true;
        FReply->abort();
        return;
    }
    if (FFile->write(chunk) != chunk.size())
        FWriteFailed = true;
}

void TDownloadThr::finished()
{
    if (!FReply)
        return;
    readBody();
    QNetworkReply *reply = FReply;
    FReply = nullptr;
    reply->deleteLater();
    // Stays 0 when no status came, which lets the tests below tell a failed connection from an
    // HTTP error. The size test comes first because readBody() cancelled the reply itself.
    FStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (FTooLarge)
        FError = QStringLiteral("The reply is larger than %1 MB.").arg(kMaxBody / (1024 * 1024));
    else if (reply->error() == QNetworkReply::OperationCanceledError)
        FError = QStringLiteral("The server did not answer in time.");
    else if (reply->error() != QNetworkReply::NoError && FStatus == 0)
        FError = reply->errorString();
    else if (FStatus != 200)
        FError = QStringLiteral("HTTP %1 %2")
                     .arg(FStatus)
                     .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                     .trimmed();
    else if (reply->error() != QNetworkReply::NoError)
        FError = reply->errorString(); // the connection broke within the body
    else if (FWriteFailed)
        FError = FFile->errorString();
    if (!FError.isEmpty()) {
        finish(false);
        return;
    }
    // Must come before decoding, which opens the file by its final name.
    if (!FFile->commit()) {
        FError = FFile->errorString();
        finish(false);
        return;
    }
    delete FFile;
    FFile = nullptr;
    try {
        const foundation::TEncoding *encoding = nullptr;
        bool detected = false;
        FOutput = foundation::DecodeFileText(FFileName, encoding, detected, true, 0);
    } catch (...) {
        FError = QStringLiteral("The downloaded file could not be read.");
        finish(false);
        return;
    }
    finish(true);
}

void TDownloadThr::finish(bool Ok)
{
    FSucceeded = Ok;
    if (!Ok)
        FOutput.clear();
    delete FFile;
    FFile = nullptr;
    if (!FFileName.isEmpty()) {
        QFile::remove(FFileName);
        FFileName.clear();
    }
    // The file is gone and FReply is null by now, so the callback sees Running() as false. It must
    // not delete Sender, which is used again below.
    if (OnFinished)
        OnFinished(this);
    if (FreeOnTerminate)
        deleteLater();
}

void TDownloadThr::Terminate()
{
    OnFinished = nullptr;
    if (FReply) {
        FReply->disconnect(this);
        FReply->abort();
        FReply->deleteLater();
        FReply = nullptr;
    }
    // The file name is kept; the destructor removes what is left under it.
    delete FFile;
    FFile = nullptr;
    if (FreeOnTerminate)
        deleteLater();
}

} // namespace shell
