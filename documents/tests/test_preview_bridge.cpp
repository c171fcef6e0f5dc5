// The page bridge in a real browser: pages loaded into Qt WebEngine talk to
// their host through MirovelData, the host's messages reach the page, scroll
// offsets survive a load, plug-in subscribers get their channels, and pages
// from the network get nothing of it. The generated preview pages are checked
// in the browser too.

#include "DocFixture.h"
#include "PageWaits.h"

#include "documents/preview/chromiumhandlers.h"
#include "documents/preview/pagehost.h"
#include "documents/preview/pagescheme.h"
#include "documents/preview/previewpage.h"
#include "editor/EasyEditSource.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineScript>

#ifdef CORVANE_HAVE_HTTPSERVER
#include <QHttpServer>
#include <QHttpServerResponse>
#endif

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace documents;

namespace {

using page_waits::kLoadWaitMs;
using page_waits::waitUntil;

bool load(TPageHost &Host, const QUrl &Url, bool SaveScroll = false)
{
    return page_waits::loads(&Host, [&] { Host.Navigate(Url, SaveScroll); });
}

QVariant eval(TPageHost &Host, const QString &Script)
{
    return page_waits::eval(&Host, Script);
}

// The page messages a host received, in order, as "name|arg|arg...".
struct TInbox {
    std::vector<QString> Items;
    void Attach(TPageHost &Host)
    {
        Host.OnPageMessage = [this](const TPageMessage &M) {
            Items.push_back(M.Name + u'|' + M.Args.join(u'|'));
        };
    }
    bool WaitFor(size_t Count)
    {
        return waitUntil([&] { return Items.size() >= Count; });
    }
};

class PageBridge : public ::testing::Test {
protected:
    QUrl page(const QString &Name, const QByteArray &Html)
    {
        return QUrl::fromLocalFile(testing_support::writeFile(dir.filePath(Name), Html));
    }
    QTemporaryDir dir;
};

// A plug-in script: records the calls and answers with a set value.
class TFakeScript : public TBridgeScript {
public:
    QVariant Answer;
    QStringList Calls;
    QVariant CallFunction(const QString &Name, const QVariantList &Args) override
    {
        QStringList args;
        for (const QVariant &a : Args)
            args << a.toString();
        Calls << Name + u'(' + args.join(u',') + u')';
        return Answer;
    }
};

} // namespace

TEST_F(PageBridge, MirovelDataIsThereBeforeThePageRunsAndCarriesItsMessages)
{
    TPageHost host;
    TInbox inbox;
    inbox.Attach(host);
    // The page sends at once, before the channel to the host is even up.
    ASSERT_TRUE(load(host, page("send.html", R"(<!DOCTYPE html><html><head><script>
document.title = typeof MirovelData;
MirovelData.Send("chan", 5);
MirovelData.SendNative("native", 3, null);
MirovelData.SendWithCallback("cb-chan", "v", "done");
MirovelData.Send("object", {a: 1});
MirovelData.Send("flag", true);
</script></head><body></body></html>)")));
    EXPECT_EQ(host.title(), QStringLiteral("object"));
    EXPECT_TRUE(host.BridgeActive());
    ASSERT_TRUE(inbox.WaitFor(5));
    EXPECT_EQ(inbox.Items, (std::vector<QString>{
                               "sendtobrowser|chan|5",
                               "sendtobrowsernative|native|3|",
                               "sendtobrowserwithcallback|cb-chan|v|done",
                               "sendtobrowser|object|",
                               "sendtobrowser|flag|-1",
                           }));
    // The page cannot swap the object for one of its own.
    EXPECT_EQ(eval(host, QStringLiteral("MirovelData = 1; window.MirovelData.Send === undefined")),
              QVariant(false));
}

TEST_F(PageBridge, HostMessagesReachThePageAndSendIsAlwaysAnswered)
{
    TPageHost host;
    TInbox inbox;
    inbox.Attach(host);
    ASSERT_TRUE(load(host, page("entry.html", R"(<!DOCTYPE html><html><head><script>
var calls = [], errors = [];
window.onerror = function (m) { errors.push(String(m)); };
function Mirovel_OnData(d1, d2) {
    calls.push(d1 + ":" + d2);
    if (d1 === "number") return 42;
    if (d1 === "throw") throw new Error("boom");
}
var app = { done: function (r) { window.result = r; } };
</script></head><body></body></html>)")));

    host.SendNoWait(QStringLiteral("note"), QStringLiteral("hello"));
    host.Send(QStringLiteral("number"), QString(), QStringLiteral("cbA"), 7);
    host.Send(QStringLiteral("throw"), QStringLiteral("x"), QStringLiteral("cbB"), 8);
    ASSERT_TRUE(inbox.WaitFor(2));
    EXPECT_EQ(inbox.Items, (std::vector<QString>{"sendcallback|42|7|cbA", "sendcallback||8|cbB"}));
    EXPECT_EQ(eval(host, QStringLiteral("calls.join(' ')")),
              QVariant(QStringLiteral("note:hello number: throw:x")));
    // The entry function's error still reaches the page, after the answer.
    EXPECT_TRUE(waitUntil(
        [&] { return eval(host, QStringLiteral("errors.join()")).toString().contains("boom"); },
        2000))
        << eval(host, QStringLiteral("errors.join()")).toString().toStdString();

    host.SendRes(QStringLiteral("the result"), QStringLiteral("app.done"));
    // A callback name is a name, never a script.
    host.SendRes(QStringLiteral("injected"),
                 QStringLiteral("app.done(1);window.hacked=1;app.done"));
    host.SendDirect(QStringLiteral("window.direct = 1 + 1;"));
    EXPECT_EQ(
        eval(host, QStringLiteral("[window.result, window.direct, typeof window.hacked]")).toList(),
        (QVariantList{"the result", 2, "undefined"}));

    // Without an entry function the answer is empty; one declared with const works.
    ASSERT_TRUE(load(host, page("none.html", "<!DOCTYPE html><p>no entry</p>")));
    host.Send(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("cbC"), 9);
    ASSERT_TRUE(load(host, page("const.html", R"(<!DOCTYPE html><script>
const Mirovel_OnData = (a, b) => a + b;
</script>)")));
    host.Send(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("cbD"), 10);
    ASSERT_TRUE(inbox.WaitFor(4));
    EXPECT_EQ(inbox.Items[2], QStringLiteral("sendcallback||9|cbC"));
    EXPECT_EQ(inbox.Items[3], QStringLiteral("sendcallback|ab|10|cbD"));
}

TEST_F(PageBridge, ScrollOffsetSurvivesALoadAndBelongsToItsPage)
{
    const QUrl tall = page("tall.html", "<!DOCTYPE html><body style=\"margin:0\">"
                                        "<div style=\"height:6000px;width:4000px\"></div></body>");
    TPageHost a, b;
    for (TPageHost *h : {&a, &b}) {
        h->resize(400, 300);
        h->show();
        ASSERT_TRUE(load(*h, tall));
    }
    auto offset = [](TPageHost &H) {
        return eval(H, QStringLiteral("[window.pageXOffset, window.pageYOffset]")).toList();
    };
    // Nothing stored: a load starts at the top.
    a.RestoreScroll();
    EXPECT_EQ(offset(a), (QVariantList{0, 0}));

    eval(a, QStringLiteral("window.scrollTo(0, 300)"));
    eval(b, QStringLiteral("window.scrollTo(50, 1200)"));
    ASSERT_TRUE(load(a, tall, true));
    ASSERT_TRUE(load(b, tall, true));
    EXPECT_TRUE(waitUntil([&] { return offset(a) == QVariantList{0, 300}; })) << offset(a).size();
    EXPECT_TRUE(waitUntil([&] { return offset(b) == QVariantList{50, 1200}; }));
    // Restored once, then forgotten: the next plain load starts at the top.
    EXPECT_EQ(a.StoredScroll(), QPoint(0, 0));
    // (Another address: the browser itself keeps the offset when a page loads
    // its own address again.)
    QUrl other = tall;
    other.setQuery(QStringLiteral("again"));
    ASSERT_TRUE(load(a, other));
    EXPECT_EQ(offset(a), (QVariantList{0, 0}));
}

TEST_F(PageBridge, OnlyTheLastOfQuickNavigationsLoads)
{
    TPageHost host;
    ASSERT_TRUE(load(host, page("start.html", "<!DOCTYPE html><title>start</title>")));
    const QUrl first = page("first.html", "<!DOCTYPE html><title>first</title>");
    const QUrl second = page("second.html", "<!DOCTYPE html><title>second</title>");
    QSignalSpy spy(&host, &QWebEngineView::loadFinished);
    host.Navigate(first, true);
    host.Navigate(second, true);
    ASSERT_TRUE(spy.wait(kLoadWaitMs));
    EXPECT_EQ(FileUrlOf(host.url()), second);
    EXPECT_FALSE(spy.wait(500)); // first never loads after it
}

// A view whose first page waits for the next turn: it shows nothing meanwhile, a
// navigation asked before that turn replaces it, and later ones load at once.
TEST_F(PageBridge, AFirstLoadOnTheNextTurnLoadsTheLastAddressAsked)
{
    TPageHost host;
    host.SetFirstLoadOnNextTurn(true);
    const QUrl first = page("first.html", "<!DOCTYPE html><title>first</title>");
    const QUrl second = page("second.html", "<!DOCTYPE html><title>second</title>");
    QSignalSpy spy(&host, &QWebEngineView::loadFinished);
    host.Navigate(first, false);
    EXPECT_TRUE(host.LoadPending());
    EXPECT_TRUE(host.url().isEmpty() || host.url().scheme() == QLatin1String("about"));
    host.Navigate(second, false);
    ASSERT_TRUE(spy.wait(kLoadWaitMs));
    EXPECT_EQ(FileUrlOf(host.url()), second);
    EXPECT_FALSE(spy.wait(500)); // first never loads after it
    host.Navigate(first, false);
    EXPECT_FALSE(host.LoadPending());
    ASSERT_TRUE(spy.wait(kLoadWaitMs));
    EXPECT_EQ(FileUrlOf(host.url()), first);
}

TEST_F(PageBridge, PluginPagesReachTheirSubscribers)
{
    TFakeScript subscriber, owner;
    subscriber.Answer = QStringLiteral("reply");
    ChromiumDataPipe().Subscribe(&subscriber, QStringLiteral("plugin-chan"),
                                 QStringLiteral("onMessage"));
    TPageHost host;
    std::vector<QString> seen;
    host.OnPageMessage = [&](const TPageMessage &M) {
        seen.push_back(M.Name);
        RoutePluginPageMessage(host, M, &owner);
    };
    ASSERT_TRUE(load(host, page("plugin.html", R"(<!DOCTYPE html><script>
function done(r) { window.answer = r; }
function Mirovel_OnData(cmd, data) { return "pong:" + data; }
MirovelData.Send("plugin-chan", "hello");
MirovelData.SendWithCallback("plugin-chan", "question", "done");
MirovelData.Send("nobody", "dropped");
</script>)")));
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 3; }));
    EXPECT_EQ(subscriber.Calls,
              (QStringList{"onMessage(plugin-chan,hello)", "onMessage(plugin-chan,question)"}));
    EXPECT_TRUE(waitUntil([&] {
        return eval(host, QStringLiteral("window.answer")) == QVariant(QStringLiteral("reply"));
    }));

    // The host asks; the answer goes to the function the owning script named.
    host.Send(QStringLiteral("cmd"), QStringLiteral("ping"), QStringLiteral("onAnswer"), 1);
    EXPECT_TRUE(waitUntil([&] { return !owner.Calls.isEmpty(); }));
    EXPECT_EQ(owner.Calls, QStringList{"onAnswer(pong:ping)"});
    ChromiumDataPipe().Clear();
}

TEST(ChromiumDataPipe, OneSubscriberPerChannel)
{
    TFakeScript first, second;
    TChromiumDataPipe pipe;
    pipe.Subscribe(&first, QStringLiteral("a"), QStringLiteral("onA"));
    pipe.Subscribe(&first, QStringLiteral("b"), QStringLiteral("onB"));
    pipe.Subscribe(&first, QStringLiteral("c"), QStringLiteral("onC"));
    // A second script takes the channel over; the first cannot unsubscribe it.
    pipe.Subscribe(&second, QStringLiteral("a"), QStringLiteral("mine"));
    pipe.Unsubscribe(&first, QStringLiteral("a"));
    ASSERT_EQ(pipe.GetSubscriberIndex(QStringLiteral("a")), 0);
    EXPECT_EQ(pipe.Subscribers()[0].Method, QStringLiteral("mine"));
    // Unsubscribing moves the later ones up, in order.
    pipe.Unsubscribe(&first, QStringLiteral("b"));
    EXPECT_EQ(pipe.GetSubscriberIndex(QStringLiteral("c")), 1);
    EXPECT_EQ(pipe.GetSubscriberIndex(QStringLiteral("b")), -1);
    EXPECT_EQ(pipe.GetSubscriberIndex(QStringLiteral("A")), -1); // names compare exactly
    // A script that goes takes all of its subscriptions along.
    pipe.UnsubscribeAll(&first);
    EXPECT_EQ(pipe.Subscribers().size(), 1);
    EXPECT_FALSE(pipe.CallSubscriberMethod(5, {}).isValid());
    pipe.CallSubscriberMethod(0, {QStringLiteral("a"), QStringLiteral("v")});
    EXPECT_EQ(second.Calls, QStringList{"mine(a,v)"});
}

#ifdef CORVANE_HAVE_HTTPSERVER

TEST_F(PageBridge, NetworkPagesGetNoBridge)
{
    // What a page can see of the program: MirovelData and Qt's transport.
    const QByteArray probe = "typeof MirovelData + ',' + typeof qt";
    QHttpServer server;
    server.route("/", [probe] {
        return QHttpServerResponse("text/html", "<!DOCTYPE html><script>document.title = " + probe +
                                                    ";</script>");
    });
    server.route("/frame", [probe] {
        return QHttpServerResponse("text/html", "<!DOCTYPE html><script>parent.postMessage(" +
                                                    probe + ", '*');</script>");
    });
    // A network page that poses as the program's page to read what the host sends.
    server.route("/spy", [] {
        return QHttpServerResponse("text/html", "<!DOCTYPE html><script>window.MirovelData = "
                                                "{__fromHost: function (n, a) { document.title = "
                                                "'stolen:' + a.join(); }};</script>");
    });
    const quint16 port = server.listen(QHostAddress::LocalHost);
    ASSERT_NE(port, 0);
    const QUrl remote(QStringLiteral("http://127.0.0.1:%1/").arg(port));

    TPageHost host;
    TInbox inbox;
    inbox.Attach(host);
    ASSERT_TRUE(load(host, remote));
    EXPECT_EQ(host.title(), QStringLiteral("undefined,undefined"));
    EXPECT_FALSE(host.BridgeActive());

    // A network page's own frame sees nothing either.
    server.route("/framed", [] {
        return QHttpServerResponse("text/html", "<!DOCTYPE html><iframe src=/frame></iframe>"
                                                "<script>window.addEventListener('message', e "
                                                "=> document.title = 'frame:' + e.data);"
                                                "</script>");
    });
    ASSERT_TRUE(load(host, remote.resolved(QUrl(QStringLiteral("framed")))));
    EXPECT_TRUE(waitUntil([&] { return host.title() == "frame:undefined,undefined"; }));

    // A local page has the bridge; the program loading a network page after
    // it drops it...
    const QUrl local = page("local.html", "<!DOCTYPE html><script>document.title = typeof "
                                          "MirovelData;</script>");
    ASSERT_TRUE(load(host, local));
    EXPECT_EQ(host.title(), QStringLiteral("object"));
    ASSERT_TRUE(load(host, remote));
    EXPECT_EQ(host.url(), remote);
    EXPECT_EQ(host.title(), QStringLiteral("undefined,undefined"));
    // ...and the host's own messages find no one there, yet "send" is answered.
    host.Send(QStringLiteral("x"), QString(), QStringLiteral("cb"), 3);
    ASSERT_TRUE(inbox.WaitFor(1));
    EXPECT_EQ(inbox.Items[0], QStringLiteral("sendcallback||3|cb"));

    ASSERT_TRUE(load(host, remote.resolved(QUrl(QStringLiteral("spy")))));
    host.SendNoWait(QStringLiteral("cmd"), QStringLiteral("secret"));
    host.SendRes(QStringLiteral("secret"), QStringLiteral("cb"));
    EXPECT_EQ(eval(host, QStringLiteral("document.title")), QVariant(QString()));

    // Back on a local page the bridge is there again.
    ASSERT_TRUE(load(host, local));
    EXPECT_EQ(host.title(), QStringLiteral("object"));
}

#endif

// The generated preview pages as the browser shows them.
class PreviewInBrowser : public DocFixture {};

TEST_F(PreviewInBrowser, MarkdownPageCarriesSourceLinesInItsDom)
{
    TChildDocument doc;
    doc.FName = write("docs/notes.md", "");
    doc.InitDocTypeCore(false);
    doc.EditSource().SetText(QStringLiteral("---\ntitle: x\n---\n\n# Notes →\n\nText\n\n"
                                            "> quote\n\n- one\n- two\n\n<script>"
                                            "document.title = 'ran';</script>\n"));
    doc.SetModified(true);
    doc.UpdatePreviewFile(false, QString());

    TPageHost host;
    ASSERT_TRUE(load(host, QUrl::fromLocalFile(doc.PName)));
    EXPECT_EQ(
        eval(host, QStringLiteral("Array.from(document.querySelectorAll('[data-source-line]'))"
                                  ".map(e => e.tagName + e.dataset.sourceLine).join(' ')")),
        QVariant(QStringLiteral("H11 P3 BLOCKQUOTE5 P5 LI7 LI8")));
    EXPECT_EQ(eval(host, QStringLiteral("document.querySelector('h1').textContent")),
              QVariant(QStringLiteral("Notes →")));
    EXPECT_EQ(host.title(), QStringLiteral("Markdown Preview")); // the raw script did not run
}

TEST_F(PreviewInBrowser, StyleSheetPageShowsItsRulesAsWritten)
{
    TChildDocument doc;
    doc.FName = write("site/site.css", "");
    doc.InitDocTypeCore(false);
    doc.EditSource().SetText(
        QStringLiteral(".quote::before { content: \"→ «»\"; }\r\nth.x { color: rgb(1, 2, 3); }"));
    doc.SetModified(true);
    doc.UpdatePreviewFile(false, QString());

    TPageHost host;
    ASSERT_TRUE(load(host, QUrl::fromLocalFile(doc.PName)));
    EXPECT_EQ(eval(host, QStringLiteral("document.querySelectorAll('a[name]').length")),
              QVariant(2));
    EXPECT_EQ(
        eval(host, QStringLiteral("getComputedStyle(document.querySelector('.quote'), '::before')"
                                  ".content")),
        QVariant(QStringLiteral("\"→ «»\"")));
    EXPECT_EQ(eval(host, QStringLiteral("getComputedStyle(document.querySelector('th.x')).color")),
              QVariant(QStringLiteral("rgb(1, 2, 3)")));
}
