#pragma once

// The client of the maker's account service: log in, register, log out and
// check that a stored token is still valid. The token a login yields goes to
// the secret store (never to the settings file), travels in the bodies of
// AI requests and is sent to the two configured services only. Each request
// runs on a worker thread; its completion runs on the main thread, tells
// the user what went wrong (unless silent) and refreshes the account page
// of an open Preferences dialog.

#include "ai/service/aiprotocol.h"
#include "ai/service/servicethread.h"

#include <QString>

#include <functional>

namespace ai {

namespace account {

using TLoginServerRequestCallback = std::function<void(const THttpRequestResult &Result)>;

// One account request: posts once, queues its callback, frees itself.
class THttpGetThread : public TServiceThread {
    Q_OBJECT
public:
    // Built unstarted with FreeOnTerminate. ApiMethod is "auth", "register",
    // "logout" or "checktoken".
    THttpGetThread(const QString &ApiMethod, const QByteArray &Json,
                   THttpRequestResult *AResultRequest, TLoginServerRequestCallback Callback);
    ~THttpGetThread() override;

    QString Url() const { return FUrl; }
    QByteArray Result() const { return FResult; }

protected:
    void run() override;

private:
    QString FUrl;
    QString FProblem;
    QByteArray FJson;
    QByteArray FResult;
    THttpRequestResult *FResultRequest;
    THttpRequestResult TmpResultRequest;
    TLoginServerRequestCallback FCallback;
    int FReadTimeoutMs;
    qint64 FMaxAnswerBytes;
};

// The address of an operation: base + "api/" + operation + ".php".
QString OperationUrl(const QString &Base, const QString &ApiMethod);
// The request bodies, keys in the protocol's order.
QByteArray BuildAuthBody(const QString &User, const QString &Password, const QString &Product,
                         const QString &Comp);
QByteArray BuildLogoutBody(const QString &Token);
QByteArray BuildCheckTokenBody(const QString &Token, const QString &Product, const QString &Comp);

} // namespace account

void LoginRequest(const QString &User, const QString &Password, bool Silent,
                  const QString &Product);
void RegisterRequest(const QString &User, const QString &Password, const QString &Product);
void LogoutRequest();
// Does nothing when no token is stored.
void CheckTokenRequest(const QString &Product, bool Silent);

// Stores the account token in the program-wide options and the secret
// store; an empty token removes it from both.
void SetAccountToken(const QString &Token);
// The password likewise (kept for the automatic login).
void SetAccountPassword(const QString &Password);

// Every completion refreshes the account page of a visible Preferences
// dialog; Handler, when set, runs after that (the AI chat panel, tests).
void SetAccountRequestEndedHandler(std::function<void()> Handler);

} // namespace ai
