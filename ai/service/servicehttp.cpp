/*
 * Turns Qt's asynchronous network calls into a post that blocks its worker thread but keeps an
 * event loop running inside. Time-outs, the size limit and Abort() each set a flag and abort the
 * reply, whose finished signal then ends the loop; after that the flags decide which outcome is
 * returned. Because queued calls run inside that loop, another thread can queue an Abort() while
 * Post() or Wait() blocks. A poster holds one reply at a time, so posts follow one another.
 */
#include "ai/service/servicehttp.h"

#include "ai/service/aiconfig.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace ai {

namespace {

// Errors that still carry an HTTP status worth reporting: the answer came
// whole and said no. Network, proxy and protocol errors mean it did not.
bool isStatusError(QNetworkReply::NetworkError Error)
{
    const int e = int(Error);
    // These are Qt's error numbers, not HTTP statuses: 203 is "content not found" (HTTP 404) and
    // 401 is "internal server error" (HTTP 500), while 4 is a network time-out and yields false.
    return e == 0 || (e >= 201 && e <= 299) || (e >= 401 && e <= 499);
}

} // namespace

TServicePoster::TServicePoster() : FManager(new QNetworkAccessManager) {}

TServicePoster::~TServicePoster()
{
    delete FManager;
}

QString TServicePoster::UrlProblem(const QString &Url)
{
    const QUrl url(Url);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("The address \"%1\" is not valid.").arg(Url);
    if (scheme == QLatin1String("https"))
        return QString();
    const QHostAddress host(url.host());
    if (scheme == QLatin1String("http") &&
        (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
         (!host.isNull() && host.isLoopback())))
        return QString();
    return QStringLiteral("The address \"%1\" is not an https address.").arg(Url);
}

TPostOutcome TServicePoster::Post(const QString &Url, const QByteArray &Body,
                                  const TPostLimits &Limits, bool Abortable)
{
    TPostOutcome out;
    if (const QString problem = UrlProblem(Url); !problem.isEmpty()) {
        out.Error = problem;
        return out;
    }
    QNetworkRequest request{QUrl(Url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/json; charset=utf-8"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (request.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        request.setSslConfiguration(ServiceSslConfiguration());

    QNetworkReply *reply = FManager->post(request, Body);
    FReply = reply;
    FAbortable = Abortable;
    FAborted = false;

    QEventLoop loop;
    QTimer idle, connecting;
    idle.setSingleShot(true);
    connecting.setSingleShot(true);
    bool timedOut = false, connectTimedOut = false, tooLarge = false;
    QByteArray body;
    // Restarting the timer limits silence, not total time: with 30000 ms, an answer that sends
    // some bytes every 20 s does not time out.
    const auto moved = [&] { idle.start(Limits.ReadTimeoutMs); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, [&](qint64 Sent, qint64) {
        moved();
        if (Sent > 0)
            connecting.stop();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, moved);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        moved();
        connecting.stop();
        // After an abort the reply is closed and must not be read again.
        if (tooLarge || !reply->isOpen())
            return;
        body += reply->readAll();
        // Checked with each chunk, so an oversized answer is cut off while it arrives instead of
        // being collected whole.
        if (body.size() > Limits.MaxAnswerBytes) {
            tooLarge = true;
            body.clear();
            reply->abort();
        }
    });
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(&connecting, &QTimer::timeout, &loop, [&] {
        connectTimedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    idle.start(Limits.ReadTimeoutMs);
    if (Limits.ConnectTimeoutMs > 0)
        connecting.start(Limits.ConnectTimeoutMs);
    // If the reply has already finished, its quit() came before the loop started and had no
    // effect; exec() would then wait for a signal that does not come again.
    if (!reply->isFinished())
        loop.exec();
    if (!tooLarge && reply->isOpen())
        body += reply->readAll();
    FReply = nullptr;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The flags come first because an abort looks the same in the reply whatever caused it. A
    // connection lost halfway may have a valid HTTP status, yet isStatusError() refuses it, so
    // Status stays 0.
    if (tooLarge) {
        out.Error = QStringLiteral("The answer of the service is larger than %1 MB.")
                        .arg(Limits.MaxAnswerBytes / (1024.0 * 1024.0), 0, 'g', 3);
    } else if (connectTimedOut) {
        out.Error = QStringLiteral("Could not connect to the service within %1 s.")
                        .arg(Limits.ConnectTimeoutMs / 1000.0);
    } else if (timedOut) {
        out.Error = QStringLiteral("Read timed out: the service did not answer within %1 s.")
                        .arg(Limits.ReadTimeoutMs / 1000.0);
    } else if (FAborted) {
        out.Error = QStringLiteral("Cancelled.");
    } else if (status.isValid() && isStatusError(reply->error())) {
        out.Status = status.toInt();
        out.Body = body;
        out.StatusLine =
            QStringLiteral("HTTP/1.1 %1 %2")
                .arg(out.Status)
                .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    } else {
        out.Error = reply->errorString();
    }
    reply->deleteLater();
    return out;
}

// Between posts FReply is null and just a Wait() is ended. A call queued while no loop is running
// is delivered when the next one starts, so a cancel that arrives just before Wait() still cuts it
// short.
void TServicePoster::Abort(bool Force)
{
    if (FReply && (FAbortable || Force)) {
        FAborted = true;
        FReply->abort();
    }
    if (FWait)
        FWait->quit();
}

void TServicePoster::Wait(int Ms)
{
    if (Ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
    FWait = &loop;
    loop.exec();
    FWait = nullptr;
}

} // namespace ai
