// The browser objects of plug-ins on real pages: an embedded page in a dock
// panel the plug-in made, talking both ways, and hidden executor pages that
// answer requests by callback.

#include "PluginFixture.h"
#include "testing/TestSupport.h"

#include <QDockWidget>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJSEngine>

using namespace extensibility;

namespace {

// Answers every host message on the channel "echo" with the command and data.
const char kEchoPage[] =
    "<html><head><title>Echo</title><script>\n"
    "function Mirovel_OnData(cmd, data) { MirovelData.Send('echo', cmd + ':' + data); }\n"
    "</script></head><body><p id='p'>page body</p></body></html>\n";

class BrowserObjects : public PluginFixture {
protected:
    // The code's return value arrives as text, so numbers and booleans are compared as "1" or
    // "true". An error the script raises arrives as text starting with "error: " instead of as a
    // C++ exception.
    static QString eval(TPluginScript *Ps, const QString &Code) { return evalIn(Ps, Code); }
};

} // namespace

TEST_F(BrowserObjects, AnEmbeddedPageTalksToItsPluginBothWays)
{
    const QString page = writeFile("echo.html", kEchoPage);
    // The handlers only write to log, which the test then reads. Loaded sends ping once the page
    // has ended loading, when the page's Mirovel_OnData exists to take it; the page sends
    // "ping:42" on the channel echo, and Echo logs "echo=ping:42".
    TPluginScript *ps = start("Browser", "var log = [];\n"
                                         "function Created(sender, x) { log.push('created'); }\n"
                                         "function Loaded(sender, x, frame, status, y) {"
                                         "  log.push('loaded ' + status + ' ' +"
                                         "    (frame.FUrl.indexOf('echo.html') >= 0) + ' ' +"
                                         "    (sender === web.Webkit));"
                                         "  web.Send('ping', 42); }\n"
                                         "function Echo(channel, value) {"
                                         "  log.push(channel + '=' + value); }\n"
                                         "function Source(html) { log.push('source ' +"
                                         "  (html.indexOf('changed by script') >= 0)); }\n");
    ASSERT_NE(ps, nullptr);
    // panel and web are assigned without var, which makes them globals that the later scripts can
    // still reach. The load handler and the subscription are set in the same script that creates
    // the page, before the test waits for anything, so that neither event is missed.
    EXPECT_EQ(eval(ps, "panel = TDockPanel.Create('Web', ''); panel.Show();"
                       "web = Script.CreateScriptableWebkit(panel, '" +
                           QUrl::fromLocalFile(page).toString() +
                           "', 'Created');"
                           "web.OnLoadEnd = 'Loaded'; web.Subscribe('echo', 'Echo'); return 1"),
              "1");
    ASSERT_TRUE(waitFor([&] { return eval(ps, "return log.join('|')").contains("echo=ping:42"); }))
        << eval(ps, "return log.join('|')").toStdString();
    // The order counts as well: created has to come before the end of the load. A local file
    // reports status 200 although no server was asked, and the sender is the very object
    // web.Webkit returns.
    EXPECT_TRUE(eval(ps, "return log.join('|')").startsWith("created|loaded 200 true true|"));

    // The script runs before the source is asked for, so the answer has to show the page as it is
    // now and not the text of the file.
    eval(ps, "web.ExecuteJavaScript(\"document.getElementById('p').textContent = "
             "'changed by script'\"); web.GetSource('Source');");
    ASSERT_TRUE(waitFor([&] { return eval(ps, "return log.join('|')").contains("source"); }));
    EXPECT_TRUE(eval(ps, "return log.join('|')").contains("source true"));

    // Unsubscribed: the page's message finds nobody and is dropped.
    eval(ps, "log = []; web.Unsubscribe('echo'); web.Send('again', 1);");
    // That nothing arrives cannot be waited for, so a condition that is never true uses up the
    // whole time limit and gives a stray message its chance to come in.
    testing_support::waitUntil([] { return false; }, 300);
    EXPECT_EQ(eval(ps, "return log.length"), "0");

    // The control loads a text under an address.
    eval(ps, "log = []; web.Webkit.LoadString('<p>from a string</p>', 'about:blank');");
    ASSERT_TRUE(waitFor([&] { return eval(ps, "return log.join('|')").contains("loaded"); }));
    eval(ps, "Source = function (html) { log.push(html.indexOf('from a string') >= 0); };"
             "web.GetSource('Source');");
    ASSERT_TRUE(waitFor([&] { return eval(ps, "return log.join('|')").contains("true"); }))
        << eval(ps, "return log.join('|')").toStdString();

    // The panel and its page gone: the held object answers with an error.
    delete window->findChild<QDockWidget *>("ScriptDockWeb");
    // The script variable web outlives the widgets. Each call below has to raise an error, since
    // the "return 1" after it would otherwise give "1".
    EXPECT_TRUE(eval(ps, "return web.Url").startsWith("error: "));
    EXPECT_TRUE(eval(ps, "web.Send(1, 2); return 1").startsWith("error: "));
    EXPECT_TRUE(eval(ps, "web.Webkit.Load('about:blank'); return 1").startsWith("error: "));
}

TEST_F(BrowserObjects, ExecutorsAnswerOnTheirOwnChannels)
{
    const QString page = writeFile("exec.html", kEchoPage);
    TPluginScript *ps = start("Exec", "var got = [];\n"
                                      "function Answer(value) { got.push(value); }\n"
                                      "function Ready(sender) { got.push('created'); }\n");
    ASSERT_NE(ps, nullptr);
    const QString url = QUrl::fromLocalFile(page).toString();
    // OnCreated is set after the constructor has returned and Ready is still called, as the
    // "created" entry below shows.
    eval(ps, "a = Script.CreateScriptableJsExecuter('" + url +
                 "'); a.OnCreated = 'Ready';"
                 "b = Script.CreateScriptableJsExecuter('" +
                 url + "');");
    // Created is already true here, before any waiting; Ready is looked at only after the page has
    // answered. Each executor has a default channel name of its own, which keeps the answers of
    // two of them apart.
    EXPECT_EQ(eval(ps, "return a.Created + ',' + (a.DefaultChannelName != b.DefaultChannelName)"),
              "true,true");
    // The page answers on the channel it was sent on; the page's echo goes
    // to "echo", so the request names that channel.
    eval(ps, "a.ExecuteJavaScriptRequest('window.extra = 7;', 'echo', 'p1', 'Answer');");
    ASSERT_TRUE(waitFor([&] { return eval(ps, "return got.length") == "2"; }))
        << eval(ps, "return got.join('|')").toStdString();
    // The page gets the channel name as its command and p1 as its data, so its echo reads
    // "echo:p1". That it reaches Answer shows the request was listening on the channel echo.
    EXPECT_EQ(eval(ps, "return got.join('|')"), "created|echo:p1");
    EXPECT_EQ(eval(ps, "return a.Ready"), "true");
    // A missing file raises its error at once in the calling script, not later through a callback.
    EXPECT_TRUE(eval(ps, "a.ExecuteJavaScriptFileSimple('/no/such/file.js'); return 1")
                    .startsWith("error: "));
}

TEST_F(BrowserObjects, SimpleScriptsOfAnExecutorReportToTheConsoleAsJsexec)
{
    const QString page = writeFile("plain.html", "<html><body>plain</body></html>");
    TPluginScript *ps = start("Jsexec", "var got = [];\n"
                                        "function Console(sender, x, text, source, line, y) {"
                                        "  got.push(text + ' @' + source + ':' + line); }\n");
    ASSERT_NE(ps, nullptr);
    eval(ps, "x = Script.CreateScriptableJsExecuter('" + QUrl::fromLocalFile(page).toString() +
                 "'); x.OnConsoleMessage = 'Console';"
                 "x.ExecuteJavaScriptSimple(\"var kept = 5;\\nconsole.log('hello ' + kept);\\n"
                 "noSuchFunction();\");");
    ASSERT_TRUE(waitFor([&] { return eval(ps, "return got.length") == "2"; }))
        << eval(ps, "return got.join('|')").toStdString();
    // value() gives an empty string for an index that is not there, so a short list fails the
    // checks instead of crashing.
    const QStringList got = eval(ps, "return got.join('|')").split(u'|');
    EXPECT_EQ(got.value(0).toStdString(), "hello 5 @jsexec:2");
    EXPECT_TRUE(got.value(1).contains("noSuchFunction")) << got.value(1).toStdString();
    EXPECT_TRUE(got.value(1).endsWith(" @jsexec:3")) << got.value(1).toStdString();
    // It ran as a script of the page: what it declared stays for later scripts.
    eval(ps, "got = []; x.ExecuteJavaScriptSimple('console.log(kept * 2)');");
    ASSERT_TRUE(waitFor([&] { return eval(ps, "return got.length") == "1"; }));
    EXPECT_EQ(eval(ps, "return got[0]").toStdString(), "10 @jsexec:1");
}

TEST_F(BrowserObjects, LoadEndHandlersGetTheStatusTheServerAnswered)
{
    QHttpServer server;
    server.route("/here", [] { return QHttpServerResponse("text/html", "<p>here</p>"); });
    server.route("/gone", [] {
        return QHttpServerResponse("text/html", "<p>no such page</p>",
                                   QHttpServerResponse::StatusCode::NotFound);
    });
    // With no port given the system picks a free one, so the test does not clash with other
    // servers. A result of 0 means that listening failed.
    const quint16 port = server.listen(QHostAddress::LocalHost);
    ASSERT_NE(port, 0);
    TPluginScript *ps =
        start("Status", "var got = [];\n"
                        "function Loaded(sender, x, frame, status) {"
                        "  got.push(frame.FUrl.split('/').pop() + ' ' + status); }\n");
    ASSERT_NE(ps, nullptr);
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    eval(ps, "x = Script.CreateScriptableJsExecuter('" + base + "here'); x.OnLoadEnd = 'Loaded';");
    // The first load has to be reported before the address changes, or the second load could
    // replace it and only one entry would arrive.
    ASSERT_TRUE(waitFor([&] { return eval(ps, "return got.length") == "1"; }));
    eval(ps, "x.Url = '" + base + "gone';");
    ASSERT_TRUE(waitFor([&] { return eval(ps, "return got.length") == "2"; }));
    // A 404 answer with a body still counts as a finished load and goes to the same handler; only
    // the status tells it from a good page.
    EXPECT_EQ(eval(ps, "return got.join('|')"), "here 200|gone 404");
}
