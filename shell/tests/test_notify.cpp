/*
 * Checks downloads, the reading of update replies and notification toasts, with a local HTTP
 * server as the other side. fetch runs one TDownloadThr to its completion callback and hands back
 * a copy of the outcome. The Notifications fixture serves a feed to a TNotificationCenter, waits
 * for it with arrived, and then looks at the visible toasts and at the answers stored under kKey.
 * Downloads and toasts need the event loop, so the tests wait through waitFor and QTest::qWait
 * instead of blocking. Some timings and the extra certificates are static and are put back in
 * TearDown.
 */
#include "HttpFixture.h"
#include "ShellFixture.h"

#include "shell/notify/downloadthr.h"
#include "shell/notify/notifications.h"
#include "shell/notify/updatecheck.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace shell;

namespace {

// Polls every 10 ms while events keep running, and returns at once when the condition already
// holds. Done is asked once more at the end, so a condition met during the last wait still counts.
bool waitFor(const std::function<bool()> &Done, int Ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < Ms)
        QTest::qWait(10);
    return Done();
}

// The outcome of one download, copied inside its callback so that nothing is read from the
// download object later. Finished tells a reported failure from a callback that did not come.
struct Fetch {
    bool Finished = false;
    bool Ok = false;
    QString Text, Error;
    int Status = 0;
};

// Runs one download to its end.
Fetch fetch(const QString &Url, int Timeout = 5000)
{
    Fetch result;
    auto *d = new TDownloadThr(Timeout);
    d->FURL = Url;
    d->OnFinished = [&result](TDownloadThr *Sender) {
        result.Finished = true;
        result.Ok = Sender->FSucceeded;
        result.Text = Sender->FOutput;
        result.Error = Sender->FError;
        result.Status = Sender->FStatus;
    };
    d->Start();
    // The wait is 5 seconds longer than the download's own timeout, so the download gets to report
    // the timeout itself.
    waitFor([&] { return result.Finished; }, Timeout + 5000);
    return result;
}

const QString kKey = QStringLiteral("\\Software\\Vendrel\\Corvane\\7.0");

// Hidden toasts are left out, because a closed one can remain a top-level widget until it is
// deleted.
QList<TfmNotificationSimple *> toasts()
{
    QList<TfmNotificationSimple *> list;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<TfmNotificationSimple *>(w); t && t->isVisible())
            list << t;
    return list;
}

void closeToasts()
{
    // toasts returns a list of its own, so closing a toast does not disturb the loop. The short
    // wait afterwards lets pending events run.
    for (TfmNotificationSimple *t : toasts())
        t->close();
    QTest::qWait(20);
}

} // namespace

class Downloads : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(http.Start());
    }
    void TearDown() override
    {
        // The extra certificates are static. Without this reset, the one accepted in the HTTPS
        // test would stay trusted in the tests after it.
        TDownloadThr::SetExtraTrustedCertificates({});
        ShellFixture::TearDown();
    }
    // No download leaves a file behind in the private temporary folder.
    int leftovers() const
    {
        int n = 0;
        QDirIterator it(foundation::AppFolders.TempFolder, {"download-*"}, QDir::Files);
        while (it.hasNext())
            it.next(), ++n;
        return n;
    }
    TestHttpServer http;
};

TEST_F(Downloads, AWholeReplyArrivesAsTextAndEveryFailureIsReportedAsOne)
{
    http.Replies["/page.css"] = {200, "body { color: red; }"};
    http.Replies["/gone"] = {404, "missing"};
    http.Replies["/broken"] = {500, "oops"};
    // This reply carries status 200 and still has to fail, so the status alone does not decide
    // success.
    http.Replies["/short"] = {200, "half of it", false, true};

    const Fetch ok = fetch(http.Url("/page.css"));
    EXPECT_TRUE(ok.Ok) << ok.Error.toStdString();
    EXPECT_EQ(ok.Text, "body { color: red; }");

    const struct {
        const char *Path;
        int Status;
    } failures[] = {{"/gone", 404}, {"/broken", 500}, {"/short", 200}};
    for (const auto &f : failures) {
        const Fetch r = fetch(http.Url(f.Path));
        EXPECT_TRUE(r.Finished) << f.Path;
        EXPECT_FALSE(r.Ok) << f.Path;
        // A failed download hands out no partial text: "half of it" must not reach the caller, and
        // neither must the body of an error page.
        EXPECT_TRUE(r.Text.isEmpty()) << f.Path;
        EXPECT_FALSE(r.Error.isEmpty()) << f.Path;
        EXPECT_EQ(r.Status, f.Status) << f.Path;
    }
    // Nothing listens on the port.
    testing_support::RefusingPort closed;
    ASSERT_NE(closed.port(), 0);
    const QString dead = QStringLiteral("http://127.0.0.1:%1/x").arg(closed.port());
    const Fetch refused = fetch(dead);
    EXPECT_FALSE(refused.Ok);
    EXPECT_FALSE(refused.Error.isEmpty());
    EXPECT_EQ(leftovers(), 0);
}

TEST_F(Downloads, AServerThatDoesNotAnswerTimesOut)
{
    // The third field makes the server hold its answer back.
    http.Replies["/slow"] = {200, "", true};
    QElapsedTimer t;
    t.start();
    const Fetch r = fetch(http.Url("/slow"), 400);
    EXPECT_TRUE(r.Finished);
    EXPECT_FALSE(r.Ok);
    // The limit of 4000 ms lies well above the 400 ms asked for and below fetch's default of 5000
    // ms, so it shows that the given timeout was used.
    EXPECT_LT(t.elapsed(), 4000);
    EXPECT_EQ(leftovers(), 0);
}

TEST_F(Downloads, AnAddressWithoutSchemeIsFetchedOverHttp)
{
    EXPECT_EQ(TDownloadThr::NormalizeUrl("example.org/a.css"), "http://example.org/a.css");
    // The scheme is recognized whatever its case, and the address is left as it was typed.
    EXPECT_EQ(TDownloadThr::NormalizeUrl("HTTPS://example.org/"), "HTTPS://example.org/");
    http.Replies["/a.css"] = {200, "a{}"};
    // What remains is host, port and path. The colon before the port must not be taken for the end
    // of a scheme.
    const QString bare = http.Url("/a.css").mid(QStringLiteral("http://").size());
    const Fetch r = fetch(bare);
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Text, "a{}");
}

TEST_F(Downloads, StoppingADownloadRunsNoCompletion)
{
    http.Replies["/slow"] = {200, "", true};
    bool called = false;
    auto *d = new TDownloadThr(5000);
    d->FURL = http.Url("/slow");
    d->OnFinished = [&called](TDownloadThr *) { called = true; };
    d->Start();
    // The request has to reach the server first, so that Terminate hits a download that is really
    // under way.
    ASSERT_TRUE(waitFor([&] { return !http.Requests.isEmpty(); }));
    d->Terminate();
    // A completion that was already queued would run during this wait and set the flag.
    QTest::qWait(100);
    EXPECT_FALSE(called);
    EXPECT_EQ(leftovers(), 0);
}

TEST_F(Downloads, HttpsTrustsOnlyTheCertificateItWasGiven)
{
    QTemporaryDir certs;
    QSslCertificate certificate;
    QSslKey key;
    ASSERT_TRUE(MakeSelfSignedCertificate(certs.path(), certificate, key));
    // This test needs a TLS server of its own; the fixture's server speaks plain HTTP.
    TestHttpServer https(true);
    ASSERT_TRUE(https.StartTls(certificate, key));
    https.Replies["/feed"] = {200, "secure"};

    // Unknown to the client: refused, and reported as a failure.
    const Fetch untrusted = fetch(https.Url("/feed"));
    EXPECT_TRUE(untrusted.Finished);
    EXPECT_FALSE(untrusted.Ok);
    EXPECT_TRUE(untrusted.Text.isEmpty());
    EXPECT_TRUE(https.Requests.isEmpty()) << "the request went out over an unchecked connection";

    // Same server, same certificate: the trust given here is the one thing that changed since the
    // refused fetch.
    TDownloadThr::SetExtraTrustedCertificates({certificate});
    const Fetch trusted = fetch(https.Url("/feed"));
    EXPECT_TRUE(trusted.Ok) << trusted.Error.toStdString();
    EXPECT_EQ(trusted.Text, "secure");
}

TEST(DownloadedDocuments, TakeTheExtensionOfASupportedType)
{
    // The query is cut off and the extension lowered, so "app.JS?v=2" gives "*.js". An address
    // without an extension, or with one that is not in this list, falls back to "*.htm".
    shell::SupportedExtensions = "htm,html,css,js,php,";
    EXPECT_EQ(DownloadedDocumentName("http://x.org/site.css"), "*.css");
    EXPECT_EQ(DownloadedDocumentName("x.org/app.JS?v=2"), "*.js");
    EXPECT_EQ(DownloadedDocumentName("http://x.org/"), "*.htm");
    EXPECT_EQ(DownloadedDocumentName("http://x.org/file.exe"), "*.htm");
    // The list is shared by the whole program, so it is emptied again for the tests that follow.
    shell::SupportedExtensions.clear();
}

TEST(UpdateReplies, DecideByTheBuildNumber)
{
    // The running build is 124, so 125 is newer while 123 and 124 are not. "soon" is no number but
    // still a Build entry and reads as Latest; a reply without that entry gives NoInformation.
    const struct {
        const char *Reply;
        TUpdateAnswer Answer;
    } cases[] = {
        {"Build=125\r\nMessage=New!\r\nURL=https://x.org/get", TUpdateAnswer::NewerBuild},
        {"Build=123\r\nMessage=Old", TUpdateAnswer::Latest},
        {"Build=124", TUpdateAnswer::Latest},
        {"Build=soon", TUpdateAnswer::Latest},
        {"Message=no build here", TUpdateAnswer::NoInformation},
        {"", TUpdateAnswer::NoInformation},
    };
    for (const auto &c : cases) {
        QString message, url;
        EXPECT_EQ(ReadUpdateReply(c.Reply, 124, message, url), c.Answer) << c.Reply;
    }
    QString message, url;
    // This reply ends its lines with a bare line feed, unlike the CRLF above, and is split just
    // the same.
    ReadUpdateReply("Build=200\nMessage=Version 8 is out\nURL=https://x.org/get\n", 124, message,
                    url);
    EXPECT_EQ(message, "Version 8 is out");
    EXPECT_EQ(url, "https://x.org/get");
}

// ---------------------------------------------------------------------------

TEST(NotificationFeed, ReadsMembersInOrderWithTheirDefaults)
{
    QList<TNotification> feed;
    EXPECT_FALSE(ParseNotificationFeed("not json", feed));
    // Valid JSON is not enough: the feed has to be an object whose members are the notifications.
    EXPECT_FALSE(ParseNotificationFeed("[1,2]", feed));
    ASSERT_TRUE(ParseNotificationFeed(R"({
        "zeta": {"when": "launch", "title": "Z"},
        "alpha": {"when": 5, "title": "A", "action": "later",
                  "buttons": {"btnAction": {"caption": "Go", "action": "https://x.org",
                                            "actionLaterDays": "x"},
                              "btnCancel": {"caption": "Later"}},
                  "closeAction": "later", "closeLaterDays": 7},
        "skip": 3
    })",
                                      feed));
    // "skip" holds a number instead of an object and is passed over, which leaves two of the three
    // members.
    ASSERT_EQ(feed.size(), 2);
    EXPECT_EQ(feed[0].Id, "zeta"); // feed order, not sorted
    // Without an action a click activates, and the days are -1, the value that also stands for
    // "never again" in a stored answer.
    EXPECT_EQ(feed[0].Data.ClickAction, "activate");
    EXPECT_EQ(feed[0].Data.ClickActionLaterDays, -1);
    EXPECT_FALSE(feed[0].HasPositive);
    EXPECT_EQ(feed[0].Data.CloseAction, "");
    EXPECT_EQ(feed[0].Data.CloseActionLaterDays, 0);
    const TNotification &a = feed[1];
    // The moment is kept as text, so the number 5 becomes "5", ready to be compared with a name
    // such as "launch".
    EXPECT_EQ(a.When, "5");
    EXPECT_EQ(a.Data.ClickAction, "later");
    // "later" without a number of days gives 0, not the -1 of the other click default.
    EXPECT_EQ(a.Data.ClickActionLaterDays, 0);
    EXPECT_TRUE(a.HasPositive);
    EXPECT_EQ(a.Data.PositiveAction, "https://x.org");
    // "x" is not a number, so the days fall back to -1. The cancel button names no action at all
    // and gets "close" with 0 days.
    EXPECT_EQ(a.Data.PositiveActionLaterDays, -1);
    EXPECT_EQ(a.Data.NegativeAction, "close");
    EXPECT_EQ(a.Data.NegativeActionLaterDays, 0);
    EXPECT_EQ(a.Data.CloseAction, "later");
    EXPECT_EQ(a.Data.CloseActionLaterDays, 7);
}

TEST(NotificationFeed, AddressCarriesTheEncodedParameters)
{
    // The values are percent-encoded, a space as %20, while the last argument is appended as it
    // stands. Below, empty values keep their names and an empty last argument adds no trailing
    // "&".
    EXPECT_EQ(NotificationFeedUrl("https://n.example/notify/", 300, "English (UK)", "12", "dark=1"),
              "https://n.example/notify/?build=300&language=English%20%28UK%29&winversion=12&"
              "dark=1");
    EXPECT_EQ(NotificationFeedUrl("https://n.example/notify/", 1, "", "", ""),
              "https://n.example/notify/?build=1&language=&winversion=");
}

TEST(NotificationFeed, TheCloseBoxDecidesCloseAndLater)
{
    // A visible box turns "later" into "close" when ticked, and "close" or no action into "later"
    // when not. A hidden box changes nothing, and "activate" passes through even with the box
    // ticked.
    const struct {
        const char *Action;
        bool Visible, Checked;
        const char *Result;
        int Days;
    } cases[] = {
        {"later", true, true, "close", -1},      {"close", true, false, "later", 0},
        {"", true, false, "later", 0},           {"later", false, true, "later", 9},
        {"activate", true, true, "activate", 9},
    };
    for (const auto &c : cases) {
        QString action = c.Action;
        // No rule produces 9, so a 9 at the end shows that the days were left alone.
        int days = 9;
        ApplyCloseCheckbox(action, days, c.Visible, c.Checked);
        EXPECT_EQ(action, c.Result) << c.Action;
        EXPECT_EQ(days, c.Days) << c.Action;
    }
}

class Notifications : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(http.Start());
        owner = std::make_unique<QWidget>();
        // 20 seconds is longer than these tests take, so a toast does not vanish on its own unless
        // a test shortens the time.
        TfmNotificationSimple::TimeoutMs = 20000;
    }
    void TearDown() override
    {
        // The toasts go first, while the centre that showed them still exists, and the owner goes
        // last.
        closeToasts();
        center.reset();
        owner.reset();
        TfmNotificationSimple::TimeoutMs = 20000;
        TNotificationCenter::TimedMomentUnitMs = 60000;
        ShellFixture::TearDown();
    }
    // A centre whose feed comes from the fixture.
    void start(const QByteArray &Feed, int Status = 200)
    {
        // The reply has to be in place before the centre is made, because the centre asks for its
        // feed without a further call.
        http.Replies["/notify/"] = {Status, Feed};
        center = std::make_unique<TNotificationCenter>(owner.get(), "dark=0", "English",
                                                       http.Url("/notify/"), kKey, "Corvane");
        // With no parent left, the unique_ptr is the sole owner, and deleting the owner widget
        // cannot delete the centre a second time.
        center->setParent(nullptr);
    }
    // Waits in two steps: up to 10 seconds for the request to reach the server, then 1.5 seconds
    // for the feed to be read. Requests left from an earlier centre would end the first step at
    // once, so a test that starts a second centre clears them first.
    bool arrived()
    {
        return waitFor([&] { return center->HasFeed() || !http.Requests.isEmpty(); }) &&
               waitFor([&] { return center->HasFeed(); }, 1500);
    }
    TestHttpServer http;
    std::unique_ptr<QWidget> owner;
    std::unique_ptr<TNotificationCenter> center;
};

TEST_F(Notifications, NoAddressMeansNoRequest)
{
    TNotificationCenter quiet(owner.get(), "", "English", "", kKey, "Corvane");
    QTest::qWait(200);
    EXPECT_TRUE(quiet.FeedUrl().isEmpty());
    EXPECT_FALSE(quiet.HasFeed());
    EXPECT_TRUE(http.Requests.isEmpty());
    // Even a direct call shows nothing, since there is no feed to choose from.
    EXPECT_FALSE(quiet.ShowNotification("launch"));
}

TEST_F(Notifications, TheFirstLaunchNotificationNotSuppressedShowsAtStart)
{
    // An answer of -1 days keeps "one" away for good, so the choice at launch falls on "two".
    // "three" has to wait although it fits the same moment.
    StoreNotificationAnswer(kKey, "one", -1);
    start(R"({"one": {"when": "launch", "title": "First"},
              "two": {"when": "launch", "title": "Second"},
              "three": {"when": "launch", "title": "Third"}})");
    ASSERT_TRUE(arrived());
    ASSERT_EQ(http.Requests.size(), 1);
    EXPECT_TRUE(http.Requests[0].startsWith("/notify/?build="));
    EXPECT_TRUE(http.Requests[0].endsWith("&dark=0"));
    const QList<TfmNotificationSimple *> shown = toasts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->lbTitle->text(), "Second");
    EXPECT_EQ(shown[0]->lbCaption->text(), "Corvane");
    // While it is open nothing else shows, neither a timed nor the exit one.
    EXPECT_FALSE(center->ShowNotification("launch"));
    EXPECT_FALSE(center->ShowNotification("exit"));
}

TEST_F(Notifications, ABrokenOrFailedFeedShowsNothing)
{
    // The first feed arrives but cannot be parsed. The second is valid JSON, but its status of 500
    // rules it out.
    for (const auto &[feed, status] :
         {std::pair<QByteArray, int>{"{not json", 200},
          std::pair<QByteArray, int>{R"({"a":{"when":"launch"}})", 500}}) {
        http.Requests.clear();
        start(feed, status);
        ASSERT_TRUE(waitFor([&] { return !http.Requests.isEmpty(); }));
        // The server has seen the request by now; this gives the reply time to arrive and be
        // rejected.
        QTest::qWait(150);
        EXPECT_FALSE(center->HasFeed());
        EXPECT_TRUE(toasts().isEmpty());
    }
}

TEST_F(Notifications, LaterStoresTheDaysAndTheNotificationStaysAwayMeanwhile)
{
    start(R"({"n": {"when": "launch", "title": "T",
                    "buttons": {"btnCancel": {"caption": "Later", "action": "later",
                                              "actionLaterDays": 3}}}})");
    ASSERT_TRUE(arrived());
    ASSERT_EQ(toasts().size(), 1);
    // The click falls between before and now, so the three days end between before + 72 h and now
    // + 72 h. now + 71 h is surely inside them, and before + 72 h + 5 s is past them as long as
    // the click took less than 5 seconds.
    const QDateTime before = QDateTime::currentDateTime();
    toasts()[0]->btnNegative->click();
    QTest::qWait(20);
    EXPECT_TRUE(toasts().isEmpty());
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_TRUE(IsNotificationSuppressed(kKey, "n", now.addSecs(71 * 3600)));
    EXPECT_FALSE(IsNotificationSuppressed(kKey, "n", before.addSecs(72 * 3600 + 5)));
    // The next start within that time shows nothing.
    http.Requests.clear();
    // A new centre with the same id: the answer is found through kKey and "n", not through
    // anything the first centre remembered.
    start(R"({"n": {"when": "launch", "title": "T"}})");
    ASSERT_TRUE(arrived());
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(Notifications, AToastWithoutButtonsTimesOutAndMayComeBack)
{
    // "quiet" has no buttons and goes after 300 ms. "asks" belongs to moment 2, two minutes away
    // at the normal unit of 60000 ms, so the test calls for it by hand further down.
    TfmNotificationSimple::TimeoutMs = 300;
    start(R"({"quiet": {"when": "launch", "title": "Q"},
              "asks": {"when": "2", "title": "A",
                       "buttons": {"btnAction": {"caption": "OK"}}}})");
    ASSERT_TRUE(arrived());
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_TRUE(waitFor([] { return toasts().isEmpty(); }, 3000));
    // Timing out is not an answer, so nothing is stored and the notification may show again.
    EXPECT_FALSE(IsNotificationSuppressed(kKey, "quiet"));

    // One with a button stays until answered.
    ASSERT_TRUE(center->ShowNotification("2"));
    // More than twice the timeout, so a toast that still counted down would be gone by now.
    QTest::qWait(700);
    ASSERT_EQ(toasts().size(), 1);
    toasts()[0]->btnPositive->click(); // "close": never again
    QTest::qWait(20);
    EXPECT_TRUE(IsNotificationSuppressed(kKey, "asks"));
}

TEST_F(Notifications, SwipingAwayRunsTheCloseActionAndAShortDragSnapsBack)
{
    start(R"({"s": {"when": "launch", "title": "S", "closeAction": "later",
                    "closeLaterDays": 2}})");
    ASSERT_TRUE(arrived());
    ASSERT_EQ(toasts().size(), 1);
    TfmNotificationSimple *toast = toasts()[0];
    const QPoint start = toast->StartPos;
    // A drag of a tenth of the width is too short: the toast returns to StartPos and no answer is
    // stored.
    toast->move(start + QPoint(toast->width() / 10, 0));
    toast->DragEnded(toast->width() / 10);
    EXPECT_EQ(toast->pos(), start);
    EXPECT_FALSE(IsNotificationSuppressed(kKey, "s"));
    // One pixel more than a fifth of the width is enough to close. The distance passed in decides;
    // the toast itself was not moved this time.
    toast->DragEnded(toast->width() / 5 + 1);
    QTest::qWait(20);
    EXPECT_TRUE(toasts().isEmpty());
    // closeLaterDays is 2, so the notification is still held back after one day and free again
    // after three.
    EXPECT_TRUE(IsNotificationSuppressed(kKey, "s", QDateTime::currentDateTime().addDays(1)));
    EXPECT_FALSE(IsNotificationSuppressed(kKey, "s", QDateTime::currentDateTime().addDays(3)));
}

TEST_F(Notifications, ATimedMomentShowsOnceItsTimerFires)
{
    // Moment 2 now comes after 2 x 50 = 100 ms instead of two minutes. The unit has to be set
    // before the feed is read.
    TNotificationCenter::TimedMomentUnitMs = 50;
    start(R"({"t": {"when": 2, "title": "Timed"}})");
    ASSERT_TRUE(arrived());
    EXPECT_TRUE(toasts().isEmpty());
    ASSERT_TRUE(waitFor([] { return !toasts().isEmpty(); }, 2000));
    EXPECT_EQ(toasts()[0]->lbTitle->text(), "Timed");
}

TEST_F(Notifications, AWebPageNotificationAnswersThroughItsCloseBox)
{
    start(R"({"w": {"when": "launch", "title": "Web", "url": "https://n.example/page",
                    "closeCheckboxTitle": "Do not show this anymore"}})");
    TNotification seen;
    // The hook can still be set after start, because the feed comes in through the event loop,
    // which does not run until arrived waits.
    center->CreateWebWindow = [&seen](const TNotification &N) {
        seen = N;
        auto *w = new QWidget;
        // Closing the window also deletes it, and Showing is expected to be null after that.
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    };
    ASSERT_TRUE(arrived());
    EXPECT_EQ(seen.Url, "https://n.example/page");
    // The feed gives the box a title but no state, and it then starts unticked.
    EXPECT_FALSE(seen.CloseCheckboxChecked);
    // The window is showing: it holds every other moment back.
    EXPECT_FALSE(center->ShowNotification("launch"));
    // Gives the answer "later" with 0 days on behalf of the page, which closes the window and
    // frees the centre for the next notification.
    TNotificationCenter::ProcessAction(center->Showing(), "w", 0, "later");
    QTest::qWait(20);
    EXPECT_EQ(center->Showing(), nullptr);
}
