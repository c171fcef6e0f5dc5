// A preview closed while its page still loads: the window that owned the
// engine is going away, and nothing the page reports on its way out may reach
// the callbacks the window installed (they point into the window).

#include "documents/preview/previewengine.h"

#include "testing/TestSupport.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A slow page: the server sends the head of the page and then nothing more, so the
// page has begun to show and stays loading.
struct TSilentServer {
    QTcpServer Server;
    QList<QTcpSocket *> Waiting;
    TSilentServer()
    {
        QObject::connect(&Server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = Server.nextPendingConnection()) {
                Waiting << s;
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                    s->readAll();
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                             "Content-Length: 100000\r\n\r\n"
                             "<!DOCTYPE html><html><head><title>slow</title></head><body>"
                             "<p>The rest of this page never comes.</p>");
                });
            }
        });
        Server.listen(QHostAddress::LocalHost);
    }
};

} // namespace

TEST(PreviewEngineLifetime, AnEngineClosedWhileItsPageLoadsCallsNoCallbackOnItsWayOut)
{
    using documents::TWebEnginePreview;
    TSilentServer server;
    ASSERT_TRUE(server.Server.isListening());
    for (const bool withDevTools : {false, true}) {
        SCOPED_TRACE(withDevTools ? "developer tools shown" : "no developer tools");
        // What the window's callbacks would touch: gone once the window starts closing.
        auto owner = std::make_shared<QStringList>();
        bool closing = false;
        auto engine = std::make_unique<TWebEnginePreview>(documents::pbWebkit, nullptr);
        auto note = [owner, &closing](const char *What) {
            if (closing)
                owner->append(QString::fromLatin1(What));
        };
        engine->OnLoadFinished = [note](bool) { note("load finished"); };
        engine->OnStatusText = [note](const QString &) { note("status text"); };
        engine->OnConsoleText = [note](const QString &) { note("console text"); };
        engine->OnRequestBlocked = [note](const QUrl &) { note("request blocked"); };
        engine->OnUserNavigation = [note](const QUrl &) {
            note("navigation");
            return true;
        };
        engine->resize(300, 200);
        if (withDevTools)
            engine->ShowDevTools(nullptr, nullptr);
        const int before = server.Waiting.size();
        engine->Navigate(QStringLiteral("http://127.0.0.1:%1/slow.html")
                             .arg(server.Server.serverPort()),
                         false);
        ASSERT_TRUE(testing_support::waitUntil(
            [&] { return server.Waiting.size() > before && engine->title() == "slow"; }, 20000));
        // Asked for just before the window closes: an in-place update of the page, and
        // a navigation that first keeps the scroll offset. Both wait for the page.
        engine->UpdatePage(QStringLiteral("<p>a</p>"), QStringLiteral("<p>b</p>"),
                           [note](bool) { note("page updated"); });
        engine->Navigate(
            QStringLiteral("http://127.0.0.1:%1/next.html").arg(server.Server.serverPort()),
            true);
        closing = true;
        engine.reset();
        testing_support::waitUntil([] { return false; }, 300);
        EXPECT_TRUE(owner->isEmpty()) << owner->join(QStringLiteral(", ")).toStdString();
    }
    for (QTcpSocket *s : std::as_const(server.Waiting))
        delete s;
}
