/*
 * Sends login, registration, logout and token check requests and applies the answers to the
 * options and the secret store. Each public request builds a JSON body and gives it, with a
 * callback, to start(), which either reports a service problem or launches a THttpGetThread. The
 * thread posts and queues the callback to the main thread, where readAnswer() sorts the reply. The
 * callbacks share one reading of the status code when there is no usable answer: -1 shows no
 * message. Each one ends with requestEnded().
 */
#include "ai/account/mz_account.h"

#include "ai/service/aiconfig.h"
#include "ai/service/servicehttp.h"
#include "foundation/constants.h"
#include "foundation/global.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "platform/Seams.h"
#include "platform/SecretStore.h"
#include "shell/preferences/frmPreferences.h"
#include "shell/services.h"

#include <QApplication>

namespace ai {

namespace account {

// Base has to end in a slash, as none is added: "auth" appends "api/auth.php" to it.
QString OperationUrl(const QString &Base, const QString &ApiMethod)
{
    return Base + QStringLiteral("api/") + ApiMethod + QStringLiteral(".php");
}

namespace {

QByteArray body(std::initializer_list<std::pair<const char *, QString>> Members)
{
    json o = json::object();
    for (const auto &[key, value] : Members)
        o[key] = JsonString(value);
    return WriteJson(o);
}

} // namespace

QByteArray BuildAuthBody(const QString &User, const QString &Password, const QString &Product,
                         const QString &Comp)
{
    return body({{"user", User}, {"pass", Password}, {"product", Product}, {"comp", Comp}});
}

QByteArray BuildLogoutBody(const QString &Token)
{
    return body({{"token", Token}});
}

QByteArray BuildCheckTokenBody(const QString &Token, const QString &Product, const QString &Comp)
{
    return body({{"token", Token}, {"product", Product}, {"comp", Comp}});
}

// Timeout, size limit and address are read here, so run() works from members alone. A result
// struct passed by the caller must outlive the thread's work; with null the thread writes to its
// own TmpResultRequest.
THttpGetThread::THttpGetThread(const QString &ApiMethod, const QByteArray &Json,
                               THttpRequestResult *AResultRequest,
                               TLoginServerRequestCallback Callback)
    : FJson(Json), FResultRequest(AResultRequest ? AResultRequest : &TmpResultRequest),
      FCallback(std::move(Callback)), FReadTimeoutMs(Timings().AccountReadTimeoutMs),
      FMaxAnswerBytes(Timings().MaxAccountAnswerBytes)
{
    *FResultRequest = THttpRequestResult{};
    // An empty base leaves FUrl without a host. FProblem then holds the reason, and run() passes
    // both to firstPost().
    const QString base = AccountServiceBase();
    if (base.isEmpty())
        FProblem = AccountServiceProblem();
    FUrl = OperationUrl(base, ApiMethod);
    SetFreeOnTerminate(true);
}

// Waits here because run() uses members of this class; in a base destructor they would already be
// gone.
THttpGetThread::~THttpGetThread()
{
    wait();
}

void THttpGetThread::run()
{
    TServicePoster poster;
    attach(&poster);
    THttpRequestResult result;
    // Without an outcome, result keeps its default values and is still delivered below.
    if (const std::optional<TPostOutcome> out = firstPost(
            poster, FProblem, FUrl, FJson, {FReadTimeoutMs, 0, FMaxAnswerBytes}, result)) {
        FResult = out->Body;
        result = resultOf(*out);
    }
    // The lambda holds result by reference, so a cancelled request resets both the stored result
    // and the one the callback gets.
    finishWork([&](bool Cancelled) {
        if (Cancelled)
            result = THttpRequestResult{};
        *FResultRequest = result;
    });
    // The poster is local to run(), so it has to be detached before it goes out of scope.
    attach(nullptr);
    // Callback and result are copied into the queued call, which therefore does not depend on this
    // thread object still existing.
    if (FCallback)
        queueToMain([Callback = FCallback, result] { Callback(result); });
}

} // namespace account

// ---------------------------------------------------------------------------

namespace {

// Being local to the function, the static is built on first use, whatever the order of static
// initialisation.
std::function<void()> &endedHandler()
{
    static std::function<void()> handler;
    return handler;
}

// Runs after each callback, and also from start() when no request could be sent, so that waiting
// controls are refreshed in both cases. Hidden Preferences dialogs are skipped.
void requestEnded()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *preferences = qobject_cast<shell::TfmPreferences *>(w);
            preferences && preferences->isVisible())
            preferences->AccountToControls();
    if (endedHandler())
        endedHandler()();
}

// Call it after SetAccountToken(), so that the hook finds the new token in the options.
void tokenChanged()
{
    shell::CallHook(shell::Hooks().Agents.UpdateClaudeCodeAvailability);
}

void error(const QString &Text, bool Silent = false)
{
    if (!Silent)
        foundation::ShowMessage(Text, foundation::MessageKind::Error);
}

// The body's "response", when the outcome is an answer: status 200 and a
// JSON object. Answer tells whether it was one.
struct TAccountAnswer {
    // Answer and Response are separate: an object without a string "response" gives Answer true
    // and no Response. The callbacks then show no message and change nothing, while status 200
    // with a body such as "[]" gives Answer false and counts as a bad server response.
    bool Answer = false;
    std::optional<QString> Response;
    json Object;
};

TAccountAnswer readAnswer(const THttpRequestResult &Result)
{
    TAccountAnswer a;
    if (Result.Code != 200)
        return a;
    std::optional<json> body = ParseJson(Result.Content.toUtf8());
    if (!body || !body->is_object())
        return a;
    a.Answer = true;
    if (const auto it = body->find("response"); it != body->end() && it->is_string())
        a.Response = JsonToQString(*it);
    // Moved last, since the iterator above points into body.
    a.Object = std::move(*body);
    return a;
}

// A missing key reads as empty: LoginRequest() then stores no token, and RegisterRequest() falls
// back to its standard message.
QString member(const json &Object, const char *Key)
{
    const auto it = Object.find(Key);
    return it == Object.end() ? QString() : JsonToQString(*it);
}

// On false the callback never runs, but requestEnded() already has. Silent suppresses only the
// message.
bool start(const QString &ApiMethod, const QByteArray &Json,
           account::TLoginServerRequestCallback Callback, bool Silent)
{
    if (const QString problem = AccountServiceProblem(); !problem.isEmpty()) {
        error(problem, Silent);
        requestEnded();
        return false;
    }
    // The thread frees itself when it ends, so the pointer must not be kept or used after start().
    auto *thread = new account::THttpGetThread(ApiMethod, Json, nullptr, std::move(Callback));
    thread->start();
    return true;
}

} // namespace

void SetAccountRequestEndedHandler(std::function<void()> Handler)
{
    endedHandler() = std::move(Handler);
}
CORVANE_SEAM(SetAccountRequestEndedHandler, [] { return bool(endedHandler()); });

namespace {

// The option at once, and the secret store now rather than at exit.
void keepSecret(QString &Option, const char *Key, const QString &Value)
{
    Option = Value;
    platform::SecretStore secrets;
    if (Value.isEmpty())
        secrets.remove(QString::fromLatin1(Key));
    else
        secrets.store(QString::fromLatin1(Key), Value);
}

} // namespace

void SetAccountToken(const QString &Token)
{
    keepSecret(foundation::Options.Tools.AccountToken, foundation::kAccountTokenSecret, Token);
}

void SetAccountPassword(const QString &Password)
{
    keepSecret(foundation::Options.Tools.AccountPassword, foundation::kAccountPasswordSecret,
               Password);
}

void LoginRequest(const QString &User, const QString &Password, bool Silent, const QString &Product)
{
    const QByteArray body =
        account::BuildAuthBody(User, Password, Product, foundation::GetInstallationIdent());
    start(
        QStringLiteral("auth"), body,
        [User, Silent](const THttpRequestResult &Result) {
            const TAccountAnswer a = readAnswer(Result);
            if (a.Answer && a.Response) {
                if (*a.Response == u"Validated") {
                    const QString token = member(a.Object, "token");
                    // User name and token change together and only for a validated login that
                    // brings a token; any other answer leaves the stored account as it was.
                    if (!token.isEmpty()) {
                        foundation::Options.Tools.AccountUsername = User;
                        SetAccountToken(token);
                        tokenChanged();
                    }
                } else if (*a.Response == u"No account") {
                    // Silent is passed to error() here, while the warning below calls
                    // ShowMessage() directly and so has to test it itself.
                    error(foundation::strInvalidLoginCredentials, Silent);
                } else if (*a.Response == u"Unverified email" && !Silent) {
                    foundation::ShowMessage(foundation::strYourEmailNotVerified,
                                            foundation::MessageKind::Warning);
                }
            } else if (!a.Answer && Result.Code == 0) {
                // Code 0 is reported as a connection error. Other codes except -1, for example
                // 500, or 200 with a body that is no JSON object, are reported as a server error.
                error(foundation::strConnectionError, Silent);
            } else if (!a.Answer && Result.Code != -1) {
                error(foundation::strServerResponseError, Silent);
            }
            requestEnded();
        },
        Silent);
}

void RegisterRequest(const QString &User, const QString &Password, const QString &Product)
{
    const QByteArray body =
        account::BuildAuthBody(User, Password, Product, foundation::GetInstallationIdent());
    start(
        QStringLiteral("register"), body,
        [](const THttpRequestResult &Result) {
            const TAccountAnswer a = readAnswer(Result);
            if (a.Answer && a.Response) {
                if (*a.Response == u"Registered") {
                    // Registration yields no token here; it only switches automatic login on, and
                    // the token has to come from a later LoginRequest().
                    foundation::Options.Tools.AutoLoginIfLoggedOut = true;
                    foundation::ShowMessage(foundation::strRegistrationAlmostComplete,
                                            foundation::MessageKind::Information);
                } else {
                    const QString message = member(a.Object, "error_message");
                    error(message.isEmpty() ? foundation::strInvalidCredentials : message);
                }
            } else if (!a.Answer && Result.Code == 0) {
                error(foundation::strConnectionError);
            } else if (!a.Answer && Result.Code != -1) {
                error(foundation::strServerResponseError);
            }
            requestEnded();
        },
        false);
}

void LogoutRequest()
{
    // Switched off before the request goes out, so automatic login stays off even when the logout
    // fails.
    foundation::Options.Tools.AutoLoginIfLoggedOut = false;
    start(
        QStringLiteral("logout"), account::BuildLogoutBody(foundation::Options.Tools.AccountToken),
        [](const THttpRequestResult &Result) {
            const TAccountAnswer a = readAnswer(Result);
            if (a.Answer && a.Response) {
                // The token is cleared only once the service confirms with "OK"; after a failure
                // it stays stored.
                if (*a.Response == u"OK") {
                    SetAccountToken(QString());
                    tokenChanged();
                }
            } else if (!a.Answer && Result.Code != -1) {
                error(foundation::strServerResponseError);
            }
            requestEnded();
        },
        false);
}

void CheckTokenRequest(const QString &Product, bool Silent)
{
    const QString token = foundation::Options.Tools.AccountToken;
    // Returns before start(), so in this case neither a message nor requestEnded() follows.
    if (token.isEmpty())
        return;
    start(
        QStringLiteral("checktoken"),
        account::BuildCheckTokenBody(token, Product, foundation::GetInstallationIdent()),
        [Silent](const THttpRequestResult &Result) {
            const TAccountAnswer a = readAnswer(Result);
            if (a.Answer && a.Response) {
                // Only this explicit answer drops the token. A lost connection or a server error
                // keeps it, so being offline does not log the user out.
                if (*a.Response == u"Not authenticated") {
                    SetAccountToken(QString());
                    tokenChanged();
                }
            } else if (!a.Answer && Result.Code != -1) {
                error(foundation::strServerResponseError, Silent);
            }
            requestEnded();
        },
        Silent);
}

} // namespace ai
