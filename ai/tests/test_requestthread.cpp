// The request thread against the service fixture: direct and queued answers,
// polling to the end, to give-up and to cancel, time-outs, and answers that
// are broken in every way a network or a service can break them.

#include "AIFixture.h"

#include "ai/service/aiprotocol.h"

#include <QElapsedTimer>

using aifixture::TStep;
using K = aifixture::TStep::TKind;
using namespace ai;
using aitest::waitFor;

namespace {

// Builds the answer that turns a request into a queued one: ticket("q-5") gives
// {"queue_id":"q-5"}, and the thread then polls with that id. Id is pasted in without escaping, so
// it must not contain quotes or backslashes.
QByteArray ticket(const char *Id)
{
    return QByteArray(R"({"queue_id":")") + Id + "\"}";
}

// Builds the answer to a poll whose request is still being worked on. As in ticket, the two texts
// go in unescaped.
QByteArray running(const char *Thought, const char *Response)
{
    return QByteArray(R"({"status":"processing","thought":")") + Thought + R"(","response":")" +
           Response + "\"}";
}

// Has the three members a final answer needs, so it can end a polled request and, in TimeOuts,
// also serve as a direct answer.
const QByteArray completed =
    R"({"status":"completed","response":"Done.","history":[],"remaining_credits":8})";

// Sets up a signed-in account with 10 credits. The tests that follow the credits count from that
// number: 9 after one answered prompt, 10 again after a cancelled one.
class AIRequestTest : public aitest::AIServiceTest {
protected:
    void SetUp() override
    {
        AIServiceTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that method only, so without this check
        // the lines below would go on with a service that may not have started.
        if (HasFatalFailure())
            return;
        service.AddAccount({"ann@example.com", "pw", true, 10});
        token = service.IssueToken("ann@example.com");
        foundation::Options.Tools.AccountToken = token;
    }

    // Builds the body of a prompt with one batch item. It takes the token from the member and not
    // from the options, so it does not depend on what a test does to the options.
    QByteArray prompt(const QString &Text = QStringLiteral("Hello"))
    {
        TAnswerRequest r;
        r.BatchItems = {{Text, aiAsk, std::nullopt}};
        r.Engine = QStringLiteral("Claude Haiku");
        r.Language = QStringLiteral("English");
        r.Token = token;
        return BuildAnswerRequest(r);
    }

    QString token;
};

TEST_F(AIRequestTest, ADirectAnswerReachesTheMainThread)
{
    bool onMainThread = false;
    // Empty until the callback has run, which tells "no answer yet" from an answer with any code.
    // The callback shares ownership, so the optional lives as long as either side holds it.
    auto result = std::make_shared<std::optional<THttpRequestResult>>();
    const QByteArray body = prompt();
    StartAIRequest(QString::fromLatin1(kOpPrompt), body, [&, result](const THttpRequestResult &R) {
        onMainThread = QThread::currentThread() == qApp->thread();
        *result = R;
    });
    ASSERT_TRUE(waitFor([&] { return result->has_value(); }));
    EXPECT_TRUE(onMainThread);
    ASSERT_EQ((*result)->Code, 200) << (*result)->Content.toStdString();
    const TFinalAnswer answer = ReadFinalAnswer(**result);
    ASSERT_EQ(answer.Kind, TFinalAnswer::TKind::Answer);
    EXPECT_TRUE(answer.Response.contains("Hello"));
    // The account began with 10 credits and one prompt costs one.
    EXPECT_EQ(answer.RemainingCredits, 9);
    EXPECT_EQ(answer.History.size(), 2);

    // The body went out byte for byte, as JSON, to base + operation.
    const QList<aifixture::TRequestRecord> sent = service.Requests();
    // A single request also proves that no poll was made: a direct answer has no ticket.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].Path, "/ai-prompt");
    EXPECT_EQ(sent[0].Body, body);
    EXPECT_TRUE(sent[0].Headers.contains("application/json; charset=utf-8"));
    // Once the callback has run, the request must be neither tracked nor pending, or a later
    // cancel could hit a request that has ended.
    EXPECT_FALSE(TrackedRequest());
    EXPECT_FALSE(CallbackPending());
}

TEST_F(AIRequestTest, AQueuedAnswerIsPolledToTheEnd)
{
    // Four polls are needed: three report progress and the fourth brings the answer.
    service.SetQueuePolls(4);
    QStringList thoughts, partials;
    bool partsOnMainThread = true;
    const auto result = run(
        kOpPrompt, prompt("Make it blue"),
        [&](const QString &T) {
            // The &= keeps a failure: one call on another thread makes the flag false for the rest
            // of the test.
            partsOnMainThread &= QThread::currentThread() == qApp->thread();
            partials << T;
        },
        [&](const QString &T) {
            partsOnMainThread &= QThread::currentThread() == qApp->thread();
            thoughts << T;
        });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Code, 200);
    const TFinalAnswer answer = ReadFinalAnswer(*result);
    ASSERT_EQ(answer.Kind, TFinalAnswer::TKind::Answer) << result->Content.toStdString();
    EXPECT_TRUE(answer.Response.contains("Make it blue"));
    EXPECT_TRUE(result->Content.startsWith(R"({"status":"completed","response":)"))
        << "the final poll answer, written back in its order";
    // Three thoughts for four polls, as the last one brings the answer and no thought.
    EXPECT_EQ(thoughts, QStringList({"Thinking, step 1 of 4", "Thinking, step 2 of 4",
                                     "Thinking, step 3 of 4"}));
    ASSERT_EQ(partials.size(), 4) << "three partial answers, then the final one";
    EXPECT_EQ(partials.last(), answer.Response);
    EXPECT_TRUE(partsOnMainThread);
    const auto polls = service.Requests("queue-status");
    ASSERT_EQ(polls.size(), 4);
    for (const auto &p : polls)
        EXPECT_EQ(p.Body, R"({"queue_id":"q-1"})");
}

TEST_F(AIRequestTest, PartialAnswersAreHandedOverByTheirOwnRules)
{
    // An unchanged answer text is handed over again, an unchanged thought
    // is not; an empty answer text is not. The final poll's text is the last.
    service.Script("ai-prompt", {TStep::Answer(200, ticket("q-5"))});
    // Poll by poll: the first hands over "A" and "Hel", the second "Hel" again but no thought, the
    // third "B" but no text, and the last "Done.". Thoughts are compared with the one before;
    // partial texts are only checked for being empty.
    service.Script("queue-status",
                   {TStep::Answer(200, running("A", "Hel")),
                    TStep::Answer(200, running("A", "Hel")), TStep::Answer(200, running("B", "")),
                    TStep::Answer(200, completed)});
    QStringList thoughts, partials;
    const auto result = run(
        kOpPrompt, prompt(), [&](const QString &T) { partials << T; },
        [&](const QString &T) { thoughts << T; });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Code, 200);
    EXPECT_EQ(thoughts, QStringList({"A", "B"}));
    EXPECT_EQ(partials, QStringList({"Hel", "Hel", "Done."}));
}

TEST_F(AIRequestTest, PollingGivesUpAfter190Polls)
{
    // Far more than the limit, so the request cannot complete before the client gives up.
    service.SetQueuePolls(100000);
    const auto result = run(kOpPrompt, prompt());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Code, 408);
    EXPECT_EQ(result->Content, R"({"error": "Queue polling timeout exceeded"})");
    EXPECT_EQ(service.Count("queue-status"), 190);
    // Giving up sends no cancel to the service, unlike a cancel by the user while the request is
    // queued.
    EXPECT_EQ(service.Count("queue-cancel"), 0);
}

TEST_F(AIRequestTest, FailedPollsAreRetriedAndAGoodPollResetsTheCount)
{
    service.Script("ai-prompt", {TStep::Answer(200, ticket("q-2"))});
    QList<TStep> polls;
    // Four failures are one short of the limit of five in a row.
    for (int i = 0; i < 4; ++i)
        polls << TStep::Answer(500, "busy");
    // This poll cannot be parsed, yet it arrived whole with status 200, so it counts as a good one
    // and resets the count. Without the reset, the first cut answer below would be the fifth
    // failure and end the request.
    polls << TStep::Answer(200, "not json: changes nothing");
    TStep cut = TStep::Of(K::Truncate);
    cut.Body = R"({"status":)";
    for (int i = 0; i < 4; ++i)
        polls << cut;
    polls << TStep::Answer(200, completed);
    service.Script("queue-status", polls);
    const auto result = run(kOpPrompt, prompt());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Code, 200) << result->Content.toStdString();
    EXPECT_EQ(ReadFinalAnswer(*result).Response, "Done.");
    // 4 error answers, 1 unreadable one, 4 cut ones and the final one make 10 polls, so no failed
    // poll was sent twice.
    EXPECT_EQ(service.Count("queue-status"), 10);
}

TEST_F(AIRequestTest, TheFifthFailedPollInARowEndsTheRequest)
{
    struct Case {
        const char *Name;
        // A list, because a dropped connection is scripted with the steps from drops() and not
        // with one step.
        QList<TStep> Poll; // the steps of one failed poll
        const char *Text;  // the start of the content
    };
    // 3 MB against the limit of 1 MB set below.
    TStep oversized = TStep::Of(K::Oversize);
    oversized.Size = 3 * 1024 * 1024;
    const QList<Case> cases = {
        {"an error status",
         {TStep::Answer(503, "down")},
         "Polling Error: HTTP/1.1 503 Service Unavailable"},
        {"a dropped connection", aitest::drops(), "Polling Error: "},
        {"an oversized answer",
         {oversized},
         "Polling Error: The answer of the service is larger than 1 MB."},
    };
    Timings().MaxAnswerBytes = 1024 * 1024;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The counts and any steps left from the case before must go, or the expected 5 polls
        // would be off.
        service.ClearRequests();
        service.ClearScripts();
        service.Script("ai-prompt", {TStep::Answer(200, ticket("q-3"))});
        for (int i = 0; i < 5; ++i)
            service.Script("queue-status", c.Poll);
        const auto result = run(kOpPrompt, prompt());
        ASSERT_TRUE(result);
        // The code is 0 even when the service answered 503: the status of a failed poll appears
        // only in the text.
        EXPECT_EQ(result->Code, 0);
        EXPECT_TRUE(result->Content.startsWith(QString::fromLatin1(c.Text)))
            << result->Content.toStdString();
        // The text must say more than the prefix. This matters for the dropped connection, whose
        // expected start is the prefix alone.
        EXPECT_GT(result->Content.size(), QString("Polling Error: ").size());
        // The number of requests is checked only where one failed poll is one scripted step; for
        // drops() it need not be one request per poll.
        if (c.Poll.size() == 1) {
            EXPECT_EQ(service.Count("queue-status"), 5);
        }
    }
}

TEST_F(AIRequestTest, ACancelDuringTheWaitSendsOneQueueCancel)
{
    // Five seconds before the first poll: a wait the cancel did not end shows as
    // such even on a machine too busy to answer within a second.
    Timings().WaitScale = 5;
    // Enough polls that the request cannot finish by itself before the cancel.
    service.SetQueuePolls(50);
    QElapsedTimer clock;
    const auto result = run(kOpPrompt, prompt(), {}, {}, [&](THttpGetThread *Thread) {
        // Waits for the ticket, so that the cancel falls into the pause before the first poll. An
        // earlier cancel would break the post instead, which the next test covers.
        ASSERT_TRUE(waitFor([Thread] { return Thread->Queued(); }));
        clock.start();
        CancelTrackedRequest();
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Code, -1);
    EXPECT_EQ(result->Content, "");
    // Below the five seconds of the wait, so a thread that slept to the end would fail here.
    EXPECT_LT(clock.elapsed(), 4000) << "the wait ends at the cancel";
    // The caller gets its result without waiting for the queue-cancel, so its arrival has to be
    // awaited separately.
    ASSERT_TRUE(service.WaitForCount("queue-cancel", 1));
    EXPECT_EQ(service.Requests("queue-cancel")[0].Body, R"({"queue_id":"q-1"})");
    EXPECT_EQ(service.Count("queue-status"), 0);
    // Lets the service threads finish before counting again, so that a second queue-cancel still
    // on its way would be seen.
    EXPECT_TRUE(TServiceThread::StopAll(5000));
    EXPECT_EQ(service.Count("queue-cancel"), 1);
    EXPECT_EQ(service.Credits("ann@example.com"), 10) << "the service gave the credit back";
}

TEST_F(AIRequestTest, ACancelBeforeTheTicketBreaksThePostAndSendsNoQueueCancel)
{
    service.Script("ai-prompt", {TStep::Of(K::Hold)});
    QElapsedTimer clock;
    const auto result = run(kOpPrompt, prompt(), {}, {}, [&](THttpGetThread *Thread) {
        // The post has to reach the service first; the held step then keeps it open, so the cancel
        // breaks a request in progress.
        ASSERT_TRUE(service.WaitForCount("ai-prompt", 1));
        clock.start();
        Thread->CancelRequest();
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Code, -1);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(TServiceThread::StopAll(5000));
    // Without a ticket there is no queue id to name, so there is nothing to cancel at the service.
    EXPECT_EQ(service.Count("queue-cancel"), 0);
}

TEST_F(AIRequestTest, TheServiceDroppingTheRequestEndsItLikeACancel)
{
    // A value the service does not send, so the 5 checked below can only come from the cancelled
    // answer.
    foundation::Options.Tools.AICreditsLeft = 99;
    service.Script("ai-prompt", {TStep::Answer(200, ticket("q-4"))});
    service.Script("queue-status",
                   {TStep::Answer(200, R"({"status":"cancelled","remaining_credits":5})")});
    const auto result = run(kOpPrompt, prompt());
    ASSERT_TRUE(result);
    // The same code as after a cancel by the user, so callers need not tell the two apart.
    EXPECT_EQ(result->Code, -1);
    EXPECT_EQ(foundation::Options.Tools.AICreditsLeft, 5);
    EXPECT_EQ(service.Count("queue-cancel"), 0);
}

TEST_F(AIRequestTest, TimeOuts)
{
    // A request the client gave up on may reach the service after its time-out, or never
    // (on a busy machine the time can end before the connection is made): its held step
    // may still be waiting. Each part below scripts an operation no later part uses, or
    // runs last, so a held step left over cannot answer the next part's request.

    // A slow answer within the time is an answer.
    Timings().PromptReadTimeoutMs = 5000;
    Timings().PollReadTimeoutMs = 200;
    // The answer comes after 150 ms, well within the 5000 ms allowed for the prompt.
    service.Script("ai-prompt", {TStep::Answer(200, completed, 150)});
    auto result = run(kOpPrompt, prompt());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Code, 200);

    // Polls that never answer time out one by one.
    service.Script("ai-prompt", {TStep::Answer(200, ticket("q-6"))});
    // Five held polls, because the fifth failure in a row ends the request. Each is given up after
    // 200 ms, so the polls alone take about a second.
    service.Script("queue-status", QList<TStep>(5, TStep::Of(K::Hold)));
    result = run(kOpPrompt, prompt());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Code, 0);
    EXPECT_TRUE(result->Content.startsWith("Polling Error: Read timed out"))
        << result->Content.toStdString();

    // A request the service never answers.
    Timings().PromptReadTimeoutMs = 300;
    service.Script("ai-prompt", {TStep::Of(K::Hold)});
    result = run(kOpPrompt, prompt());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Code, 0);
    EXPECT_TRUE(result->Content.startsWith("Read timed out")) << result->Content.toStdString();
    // The user sees the reason behind a fixed prefix, here for a request that got no answer at
    // all.
    EXPECT_EQ(ReadFinalAnswer(*result).UserText(), "Request error. " + result->Content);
}

TEST_F(AIRequestTest, BrokenAnswersAreFailuresWithAClearText)
{
    using FK = TFinalAnswer::TKind;
    // Kind separates two outcomes: BadAnswer is a 200 whose body cannot be used, Failure is a
    // request that broke, got an error status or was answered with is_error. Code alone does not
    // decide it, as "no credits" is a Failure with code 200.
    struct Case {
        const char *Name;
        QList<TStep> Steps;
        int Code;
        FK Kind;
        const char *UserText; // the start of it
    };
    TStep oversized = TStep::Of(K::Oversize);
    oversized.Size = 2 * 1024 * 1024;
    const QList<Case> cases = {
        {"not JSON",
         {TStep::Answer(200, "<html>Gateway</html>")},
         200,
         FK::BadAnswer,
         "Server response error."},
        {"a member missing",
         {TStep::Answer(200, R"({"response":"hi","remaining_credits":1})")},
         200,
         FK::BadAnswer,
         "Server response error."},
        {"too large",
         {oversized},
         0,
         FK::Failure,
         "Request error. The answer of the service is larger than 1 MB."},
        {"cut short",
         {TStep::Answer(200, R"({"response":"hi")")},
         200,
         FK::BadAnswer,
         "Server response error."},
        {"the connection breaks in the body",
         {[] {
             // Unlike "cut short", where a complete HTTP answer holds unfinished JSON, the
             // transfer itself breaks here. That gives code 0 and a Failure, not 200 and a
             // BadAnswer.
             TStep s = TStep::Of(K::Truncate);
             s.Body = R"({"response":"hi",)";
             return s;
         }()},
         0,
         FK::Failure,
         "Request error. "},
        {"the connection drops", aitest::drops(), 0, FK::Failure, "Request error. "},
        {"an error status",
         {TStep::Answer(500, R"({"is_error":true,"error":"Model overloaded"})")},
         500,
         FK::Failure,
         "Request error. Model overloaded"},
        {"no credits",
         {TStep::Answer(200, R"({"is_error":true,"error":"Insufficient AI credits"})")},
         200,
         FK::Failure,
         "Request error. Insufficient AI credits"},
    };
    Timings().MaxAnswerBytes = 1024 * 1024;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        service.ClearScripts();
        service.Script("ai-prompt", c.Steps);
        const auto result = run(kOpPrompt, prompt());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->Code, c.Code) << result->Content.toStdString();
        const TFinalAnswer answer = ReadFinalAnswer(*result);
        EXPECT_EQ(answer.Kind, c.Kind);
        EXPECT_TRUE(answer.UserText().startsWith(QString::fromLatin1(c.UserText)))
            << answer.UserText().toStdString();
        // Rules out a bare prefix without a reason, which is 15 characters long. "Server response
        // error." has 22 and passes as well.
        EXPECT_GT(answer.UserText().size(), QString("Request error. ").size());
    }
}

TEST_F(AIRequestTest, RedirectsAreNotFollowed)
{
    TStep redirect = TStep::Of(K::Redirect);
    // The target is the same fixture, so a redirect that was followed would be counted under
    // "collect".
    redirect.Location = service.BaseUrl() + "collect";
    // 307 and 308 ask the client to repeat the post with its body, so following them would send
    // the token along. All four codes must come back as they are.
    for (const int status : {301, 302, 307, 308}) {
        redirect.Status = status;
        service.Script("ai-prompt", {redirect});
        const auto result = run(kOpPrompt, prompt());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->Code, status);
        EXPECT_EQ(ReadFinalAnswer(*result).Kind, TFinalAnswer::TKind::Failure);
    }
    EXPECT_EQ(service.Count("collect"), 0) << "the body with the token went nowhere else";
}

TEST_F(AIRequestTest, AnUntrustedCertificateStopsTheRequestBeforeTheBody)
{
    // Without the extra certificates the fixture's own one is not accepted. The connection then
    // fails in the TLS handshake, before any HTTP is sent, which is why the service counts no
    // request.
    SetExtraTrustedCertificates({});
    const auto result = run(kOpPrompt, prompt());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Code, 0);
    EXPECT_FALSE(result->Content.isEmpty());
    EXPECT_EQ(service.Count(), 0);
}

TEST_F(AIRequestTest, NothingIsSentWithoutAUsableAddress)
{
    // In order: empty, blank, plain http to another host, a wrong scheme, no host, and a query,
    // which would end up in front of the appended operation.
    for (const char *address : {"", "   ", "http://ai.example.com/", "ftp://127.0.0.1/", "https://",
                                "https://ai.example.com/?x=1"}) {
        SCOPED_TRACE(address);
        foundation::Options.Settings.AIServiceURL = QString::fromLatin1(address);
        const auto result = run(kOpPrompt, prompt());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->Code, 0);
        EXPECT_EQ(result->Content, AIServiceProblem());
        // Needed beside the comparison above, which would also hold if both texts were empty.
        EXPECT_FALSE(result->Content.isEmpty());
    }
    EXPECT_EQ(service.Count(), 0);
    foundation::Options.Settings.AIServiceURL.clear();
    EXPECT_EQ(AIServiceProblem(),
              "No AI service is configured: set its address in Preferences, General.");
}

TEST(AIServiceAddresses, WhichAddressesAreUsed)
{
    const QList<std::pair<const char *, bool>> cases = {
        {"https://ai.example.com/", true},
        {"https://ai.example.com/v2", true},
        {" https://ai.example.com/ ", true},
        {"http://127.0.0.1:8080/", true},
        {"http://localhost:8080/", true},
        {"http://[::1]:8080/", true},
        {"http://ai.example.com/", false},
        {"http://10.0.0.2/", false},
        {"file:///tmp/x", false},
        {"ai.example.com", false},
        {"https://ai.example.com/#top", false},
        {"", false},
    };
    for (const auto &[address, usable] : cases)
        EXPECT_EQ(ServiceAddressProblem(QString::fromLatin1(address), "AI service").isEmpty(),
                  usable)
            << address;
    // This test has no fixture to put the options back, so it saves and restores them itself. The
    // checks in between are EXPECTs, which do not return early and skip the restore.
    foundation::TProgramOptions saved = foundation::Options;
    foundation::Options.Settings.AIServiceURL = " https://ai.example.com/v2 ";
    EXPECT_EQ(AIServiceBase(), "https://ai.example.com/v2/");
    foundation::Options.Settings.AIServiceURL = "http://ai.example.com/";
    // An unusable address gives an empty base and not the address as typed.
    EXPECT_EQ(AIServiceBase(), "");
    foundation::Options = saved;
}

TEST_F(AIRequestTest, PlainHttpWorksOnThisComputer)
{
    aifixture::TAIServiceFixture plain;
    QString error;
    ASSERT_TRUE(plain.Start(false, 0, QString(), &error)) << error.toStdString();
    // The token in the body was issued by the other service and means nothing to this one.
    plain.SetRequireToken(false);
    foundation::Options.Settings.AIServiceURL = plain.BaseUrl();
    const auto result = run(kOpPrompt, prompt());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Code, 200);
    EXPECT_EQ(plain.Count("ai-prompt"), 1);
}

TEST_F(AIRequestTest, CreditsAreAskedOnTheSideAndNeverCancelledWithTheRequest)
{
    // Held, so that the prompt is still running while the credits are asked for.
    service.Script("ai-prompt", {TStep::Of(K::Hold)});
    auto prompted = std::make_shared<std::optional<THttpRequestResult>>();
    StartAIRequest(kOpPrompt, prompt(), [prompted](const THttpRequestResult &R) { *prompted = R; });
    ASSERT_TRUE(service.WaitForCount("ai-prompt", 1));
    THttpGetThread *current = TrackedRequest();
    ASSERT_TRUE(current);

    std::optional<THttpRequestResult> credits;
    RequestRemainingCredits([&](const THttpRequestResult &R) { credits = R; });
    // The credits request must not take the place of the prompt as the tracked one, or the cancel
    // below would hit the wrong request.
    EXPECT_EQ(TrackedRequest(), current);
    ASSERT_TRUE(service.WaitForCount("remaining-credits", 1));
    CancelTrackedRequest();
    ASSERT_TRUE(waitFor([&] { return credits && prompted->has_value(); }));
    EXPECT_EQ(credits->Code, 200);
    // Still 10: the held prompt has not been charged.
    EXPECT_EQ(RemainingCredits(*credits), 10);
    EXPECT_EQ(service.Requests("remaining-credits")[0].Body,
              QByteArray(R"({"token":")") + token.toLatin1() + "\"}");
    EXPECT_EQ((*prompted)->Code, -1);

    // Without a token nothing is asked.
    foundation::Options.Tools.AccountToken.clear();
    bool called = false;
    RequestRemainingCredits([&](const THttpRequestResult &) { called = true; });
    // Stopping the threads and then handling the queued events gives a wrongly sent request the
    // chance to call back, so the false below means something.
    EXPECT_TRUE(TServiceThread::StopAll(5000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
    EXPECT_EQ(service.Count("remaining-credits"), 1);
}

TEST_F(AIRequestTest, AWaitingCallerSeesTheEndBeforeTheCallback)
{
    // The blocking form of a request: the caller keeps the thread, hears
    // WorkDone, and reads the thread's own record.
    int callbacks = 0;
    auto *thread = new THttpGetThread(
        QString::fromLatin1(kOpMetaAnalysis),
        BuildMetaRequest({"Why?", "", aiAsk, "Claude Haiku", "English", token, json::array()}),
        nullptr, [&](const THttpRequestResult &) { ++callbacks; }, false);
    // Atomic, because the slot adds to it on the request's thread.
    std::atomic<int> done{0};
    // The connection must be direct: this thread is blocked in wait() and handles no events, so a
    // queued slot would not have run by the first check. The sum grows by 1 when the signal
    // carries this very thread.
    QObject::connect(
        thread, &THttpGetThread::WorkDone, thread, [&](THttpGetThread *T) { done += T == thread; },
        Qt::DirectConnection);
    // The request is tracked as soon as it is constructed, before it is started.
    EXPECT_EQ(TrackedRequest(), thread);
    thread->start();
    ASSERT_TRUE(thread->wait(20000));
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(thread->Done());
    EXPECT_FALSE(TrackedRequest());
    // Between the end of the thread and the next round of events the result can already be read,
    // while the callback still waits for the main thread.
    EXPECT_TRUE(CallbackPending()) << "the callback is queued, not run";
    EXPECT_EQ(callbacks, 0);
    // The record is read after wait() has returned, so the thread is no longer writing to it.
    ASSERT_EQ(thread->OwnResult().Code, 200);
    const std::optional<QString> analysis = MetaAnalysisText(thread->OwnResult());
    ASSERT_TRUE(analysis);
    EXPECT_EQ(ParseMetaAnalysis(*analysis).QuestionNature, "programming_general");
    // Delivers the queued callback. It must run exactly once, even though the caller has already
    // read the result.
    QCoreApplication::processEvents();
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(CallbackPending());
    // A cancel after the end changes nothing.
    thread->CancelRequest();
    EXPECT_EQ(thread->OwnResult().Code, 200);
    // The test deletes the thread itself, and does so last because the checks above still read
    // from it.
    delete thread;
}

} // namespace
