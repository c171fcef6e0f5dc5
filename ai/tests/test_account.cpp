// The account client against the service fixture: log in, register, log
// out and check a stored token; the token kept in the secret store and sent
// to the account service only; every answer's message, or none when silent.

#include "AIFixture.h"

#include "ai/account/mz_account.h"
#include "platform/SecretStore.h"
#include "shell/services.h"

using aifixture::TStep;
using K = aifixture::TStep::TKind;
using namespace ai;
using aitest::waitFor;

namespace {

// The expected request bodies below spell this text out, so a change here must be made there too.
const QString kProduct = QStringLiteral("Corvane 2025");

// Adds two accounts, a count of ended requests and a count of availability updates to the service
// fixture. Tests start a request through completes() and then compare the options, the secret
// store, the shown messages and the requests that the service recorded.
class AccountTest : public aitest::AIServiceTest {
protected:
    void SetUp() override
    {
        AIServiceTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so without this test
        // the setup would go on with a service that never started.
        if (HasFatalFailure())
            return;
        // The quotes in ann's password make the login test cover JSON escaping. Bob's password is
        // the very word that LoginAnswers sends for everybody, so his login gets past the password
        // check and fails on the unverified address instead.
        service.AddAccount({"ann@example.com", "s3cret \"quoted\"", true, 10});
        service.AddAccount({"bob@example.com", "wrong", false, 10});
        SetAccountRequestEndedHandler([this] { ++ended; });
        shell::ResetHooks();
        shell::Hooks().Agents.UpdateClaudeCodeAvailability = [this] { ++availabilityChecks; };
    }
    void TearDown() override
    {
        // The handlers capture this fixture, so they are taken out before the base class stops the
        // threads and runs the completions still queued.
        SetAccountRequestEndedHandler({});
        shell::ResetHooks();
        AIServiceTest::TearDown();
    }

    // Runs Request and waits for its completion.
    bool completes(const std::function<void()> &Request)
    {
        // Comparing with the count from before the call makes every use wait for a new completion;
        // earlier ones do not satisfy it.
        const int before = ended;
        Request();
        return waitFor([&] { return ended > before; });
    }
    QString storedToken() const
    {
        // A missing secret and an empty one both read as an empty string, so isEmpty() covers
        // either way of clearing the token.
        return platform::SecretStore().lookup(foundation::kAccountTokenSecret).value_or("");
    }
    QStringList texts() const
    {
        QStringList out;
        for (const aitest::TShownMessage &m : messages)
            out << m.Text;
        return out;
    }

    int ended = 0;
    int availabilityChecks = 0;
};

// Follows one token through its life: login creates it, a check leaves it alone, logout removes it
// here and at the service. The steps build on each other, so the counts are running totals, such
// as 1 availability update after login and 2 after logout.
TEST_F(AccountTest, LogInCheckAndLogOutWithTheTokenInTheSecretStore)
{
    const QString ident = foundation::GetInstallationIdent();
    ASSERT_TRUE(
        completes([] { LoginRequest("ann@example.com", "s3cret \"quoted\"", false, kProduct); }));
    const QString token = foundation::Options.Tools.AccountToken;
    ASSERT_FALSE(token.isEmpty()) << texts().join('\n').toStdString();
    EXPECT_TRUE(service.TokenValid(token));
    EXPECT_EQ(storedToken(), token);
    EXPECT_EQ(foundation::Options.Tools.AccountUsername, "ann@example.com");
    EXPECT_EQ(availabilityChecks, 1);
    EXPECT_TRUE(messages.isEmpty());
    const auto auth = service.Requests("auth");
    ASSERT_EQ(auth.size(), 1);
    EXPECT_EQ(auth[0].Path, "/api/auth.php");
    // The body is compared byte for byte, so the order of the members counts too: user, pass,
    // product, comp. The backslashes in the raw string are the JSON escapes for the password's
    // quotes, and comp carries the installation's ident.
    EXPECT_EQ(auth[0].Body, QByteArray(R"({"user":"ann@example.com","pass":"s3cret \"quoted\"",)"
                                       R"("product":"Corvane 2025","comp":")") +
                                ident.toLatin1() + "\"}");

    // A valid token stays.
    ASSERT_TRUE(completes([] { CheckTokenRequest(kProduct, false); }));
    EXPECT_EQ(foundation::Options.Tools.AccountToken, token);
    const auto check = service.Requests("checktoken");
    ASSERT_EQ(check.size(), 1);
    EXPECT_EQ(check[0].Path, "/api/checktoken.php");
    EXPECT_EQ(check[0].Body, QByteArray(R"({"token":")") + token.toLatin1() +
                                 R"(","product":"Corvane 2025","comp":")" + ident.toLatin1() +
                                 "\"}");

    // Switched on first so that the check after the logout proves that logging out turns it off.
    foundation::Options.Tools.AutoLoginIfLoggedOut = true;
    ASSERT_TRUE(completes([] { LogoutRequest(); }));
    EXPECT_TRUE(foundation::Options.Tools.AccountToken.isEmpty());
    EXPECT_TRUE(storedToken().isEmpty());
    EXPECT_FALSE(foundation::Options.Tools.AutoLoginIfLoggedOut);
    EXPECT_FALSE(service.TokenValid(token));
    EXPECT_EQ(availabilityChecks, 2);
    ASSERT_EQ(service.Count("logout"), 1);
    EXPECT_EQ(service.Requests("logout")[0].Body,
              QByteArray(R"({"token":")") + token.toLatin1() + "\"}");

    // The token went to the account service's token operations only, and
    // never into the settings file.
    for (const aifixture::TRequestRecord &r : service.Requests()) {
        // Login is not among the allowed operations because it receives the token in its answer
        // and has none to send.
        if (r.Body.contains(token.toLatin1())) {
            EXPECT_TRUE(r.Operation == "checktoken" || r.Operation == "logout")
                << r.Path.toStdString();
        }
    }
    const QByteArray settings =
        testing_support::readFile(folder.filePath("config/Vendrel/registry.dat"));
    EXPECT_FALSE(settings.contains(token.toLatin1()));
}

// Runs a table of answers that must all leave the user logged out, and checks the one message each
// gives. The silent rows repeat a failure to show that the same answer then says nothing.
TEST_F(AccountTest, LoginAnswers)
{
    struct Case {
        const char *Name;
        const char *User;
        QList<TStep> Script;
        bool Silent;
        const char *Message; // "" for none
    };
    // An empty script leaves the answer to the fixture's own accounts. The row with status 500
    // carries a "Validated" body to show that the status decides before the body is read as a
    // success.
    const QList<Case> cases = {
        {"wrong password", "ann@example.com", {}, false, "Invalid login credentials."},
        {"wrong password, silent", "ann@example.com", {}, true, ""},
        {"unverified",
         "bob@example.com",
         {},
         false,
         "Your email address has not been verified. Please check your inbox for the verification "
         "email to complete your registration."},
        {"unverified, silent", "bob@example.com", {}, true, ""},
        {"validated without a token",
         "ann@example.com",
         {TStep::Answer(200, R"({"response":"Validated","token":""})")},
         false,
         ""},
        {"another answer",
         "ann@example.com",
         {TStep::Answer(200, R"({"response":"Maintenance"})")},
         false,
         ""},
        {"no response member",
         "ann@example.com",
         {TStep::Answer(200, R"({"token":"t"})")},
         false,
         ""},
        {"not JSON",
         "ann@example.com",
         {TStep::Answer(200, "<html>")},
         false,
         "Server response error."},
        {"an error status",
         "ann@example.com",
         {TStep::Answer(500, R"({"response":"Validated"})")},
         false,
         "Server response error."},
        {"a dropped connection", "ann@example.com", aitest::drops(), false, "Connection error."},
        {"a dropped connection, silent", "ann@example.com", aitest::drops(), true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        messages.clear();
        // A dropped-connection row queues four steps, and any that the client did not use up would
        // otherwise answer the next row's login.
        service.ClearScripts();
        service.Script("auth", c.Script);
        ASSERT_TRUE(completes([&] { LoginRequest(c.User, "wrong", c.Silent, kProduct); }));
        EXPECT_TRUE(foundation::Options.Tools.AccountToken.isEmpty());
        EXPECT_TRUE(storedToken().isEmpty());
        if (*c.Message) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0].Text, QString::fromUtf8(c.Message));
        } else {
            EXPECT_TRUE(messages.isEmpty()) << texts().join('\n').toStdString();
        }
    }
    // None of the rows changed the login state, so the agent's availability was never looked at
    // again.
    EXPECT_EQ(availabilityChecks, 0);
}

TEST_F(AccountTest, RegistrationDoesNotLogIn)
{
    ASSERT_TRUE(completes([] { RegisterRequest("new@example.com", "pw", kProduct); }));
    EXPECT_EQ(texts(), QStringList({"Registration Almost Complete! Please check your email to "
                                    "verify your account and finalize the process."}));
    // Registering turns on automatic login, though no token exists until the address has been
    // verified and a login succeeds.
    EXPECT_TRUE(foundation::Options.Tools.AutoLoginIfLoggedOut);
    EXPECT_TRUE(foundation::Options.Tools.AccountToken.isEmpty());
    EXPECT_EQ(service.Requests("register")[0].Path, "/api/register.php");

    const QList<std::pair<QList<TStep>, QString>> failures = {
        {{}, "An account with this e-mail address exists already."},
        {{TStep::Answer(200, R"({"response":"Failed","error_message":""})")},
         "Invalid credentials."},
        {{TStep::Answer(503, "down")}, "Server response error."},
        {aitest::drops(), "Connection error."},
    };
    for (const auto &[script, text] : failures) {
        SCOPED_TRACE(text.toStdString());
        messages.clear();
        service.ClearScripts();
        service.Script("register", script);
        ASSERT_TRUE(completes([] { RegisterRequest("new@example.com", "pw", kProduct); }));
        EXPECT_EQ(texts(), QStringList({text}));
        // The check above does not stop the test when it fails, and value(0) yields a default
        // entry on an empty list where an index would be out of range.
        EXPECT_EQ(messages.value(0).Kind, foundation::MessageKind::Error);
    }
}

TEST_F(AccountTest, AnExpiredTokenIsClearedSilentlyAtStart)
{
    SetAccountToken("tok-expired");
    // Confirms that setting the token writes it to the secret store at once; otherwise finding the
    // store empty later would prove nothing.
    ASSERT_EQ(storedToken(), "tok-expired");
    ASSERT_TRUE(completes([] { CheckTokenRequest(kProduct, true); }));
    EXPECT_TRUE(foundation::Options.Tools.AccountToken.isEmpty());
    EXPECT_TRUE(storedToken().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(availabilityChecks, 1);

    // A service that fails keeps the token; only a visible check says so.
    for (const bool silent : {true, false}) {
        SetAccountToken("tok-kept");
        messages.clear();
        service.ClearScripts();
        service.Script("checktoken", aitest::drops());
        ASSERT_TRUE(completes([silent] { CheckTokenRequest(kProduct, silent); }));
        EXPECT_EQ(storedToken(), "tok-kept");
        // A dropped connection reads "Server response error." for a token check, while the login
        // and register tests expect "Connection error." for the same drop.
        EXPECT_EQ(texts(), silent ? QStringList() : QStringList({"Server response error."}));
    }

    // Without a token nothing is asked.
    SetAccountToken(QString());
    // No request is expected, so the test does not wait for an ended one. StopAll leaves no thread
    // running before the service's count is compared with this one.
    const int before = service.Count();
    CheckTokenRequest(kProduct, false);
    EXPECT_TRUE(TServiceThread::StopAll(5000));
    EXPECT_EQ(service.Count(), before);
}

TEST_F(AccountTest, ALogoutThatFailsKeepsTheToken)
{
    // The token is one that the service issued, so the dropped connection is what makes the logout
    // fail.
    SetAccountToken(service.IssueToken("ann@example.com"));
    service.Script("logout", aitest::drops());
    ASSERT_TRUE(completes([] { LogoutRequest(); }));
    EXPECT_FALSE(storedToken().isEmpty());
    EXPECT_EQ(texts(), QStringList({"Server response error."}));
    // Automatic login is off even though the logout failed and the token was kept.
    EXPECT_FALSE(foundation::Options.Tools.AutoLoginIfLoggedOut);
}

TEST_F(AccountTest, NothingIsSentWithoutATrustedConfiguredService)
{
    foundation::Options.Settings.AccountServiceURL.clear();
    // The completion arrives although nothing was sent, so the ended handler also runs for a
    // request refused for want of an address.
    ASSERT_TRUE(completes([] { LoginRequest("ann@example.com", "x", false, kProduct); }));
    EXPECT_EQ(texts(),
              QStringList({"No account service is configured: set its address in Preferences, "
                           "General."}));
    messages.clear();
    ASSERT_TRUE(completes([] { LoginRequest("ann@example.com", "x", true, kProduct); }));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(service.Count(), 0);

    foundation::Options.Settings.AccountServiceURL = service.BaseUrl();
    // The address is right again and so is the password; only the fixture's certificate authority
    // is now unknown to the client. The TLS handshake fails before any HTTP data is sent, so the
    // service records no request.
    SetExtraTrustedCertificates({});
    ASSERT_TRUE(
        completes([] { LoginRequest("ann@example.com", "s3cret \"quoted\"", false, kProduct); }));
    EXPECT_EQ(texts(), QStringList({"Connection error."}));
    EXPECT_EQ(service.Count(), 0) << "the password never left";
}

} // namespace
