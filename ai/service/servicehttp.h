#pragma once

// One POST of a JSON body to the AI or account service, made on the event
// loop of the calling worker thread: the read time-out counts from the last
// byte that moved, answers above a size limit are refused, redirects are
// never followed (a body carries the account token and must reach the
// configured address only), and certificates are always verified.

#include <QByteArray>
#include <QPointer>
#include <QString>

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;

namespace ai {

struct TPostLimits {
    int ReadTimeoutMs = 30000;
    // Time allowed until the body starts to go out; 0: the read time-out alone.
    int ConnectTimeoutMs = 0;
    qint64 MaxAnswerBytes = 64ll * 1024 * 1024;
};

struct TPostOutcome {
    // The HTTP status; 0 when no usable answer arrived (Error says why).
    int Status = 0;
    QByteArray Body;
    QString Error;
    // "HTTP/1.1 500 Internal Server Error", for reports of a failed status.
    QString StatusLine;
};

class TServicePoster {
public:
    // Lives on the worker thread that creates it.
    TServicePoster();
    ~TServicePoster();
    TServicePoster(const TServicePoster &) = delete;
    TServicePoster &operator=(const TServicePoster &) = delete;

    // Posts Body as "application/json; charset=utf-8" and waits for the
    // answer. An abortable post is ended by Abort(false).
    TPostOutcome Post(const QString &Url, const QByteArray &Body, const TPostLimits &Limits,
                      bool Abortable);
    // On the poster's thread (a queued call): ends the post in progress when
    // it is abortable, or any post with Force, and ends a Wait.
    void Abort(bool Force);
    // Waits Ms milliseconds on the event loop; Abort ends it early.
    void Wait(int Ms);

    // Why Url must not be posted to (plain http to another computer ...);
    // empty when it may.
    static QString UrlProblem(const QString &Url);

private:
    QNetworkAccessManager *FManager;
    QPointer<QNetworkReply> FReply;
    bool FAbortable = false;
    bool FAborted = false;
    QEventLoop *FWait = nullptr;
};

} // namespace ai
