// Script downloads from a real HTTP server on 127.0.0.1, and the dock panels
// plug-ins make in the main window.

#include "PluginFixture.h"

#include "extensibility/objectmodel/scriptdownloads.h"

#include <QDockWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QJSEngine>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

using namespace extensibility;

namespace {

// Answers every request with Body, or never answers when Silent.
class TinyHttpServer : public QObject {
public:
    // Starts listening at once, so url() is usable as soon as the object exists; the replies are
    // sent from the test thread's event loop, which has to run for them to go out.
    explicit TinyHttpServer(QByteArray Body, bool Silent = false)
        : FBody(std::move(Body)), FSilent(Silent)
    {
        // Port 0 lets the system pick a free port, so runs side by side do not collide; url() then
        // asks the server which one it got.
        EXPECT_TRUE(FServer.listen(QHostAddress::LocalHost, 0)) << "no local port to listen on";
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so the queue is
            // drained until it returns null.
            while (QTcpSocket *s = FServer.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request may arrive in pieces, so the bytes are gathered until the blank
                    // line that ends the headers. FRequest is shared by the connections and not
                    // cleared between them, so a test should make one request per server.
                    FRequest += s->readAll();
                    if (FSilent || !FRequest.contains("\r\n\r\n"))
                        return;
                    // Content-Length counts bytes, not characters: "héllo from the server" is 21
                    // characters but 22 bytes in UTF-8.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n"
                             "Content-Length: " +
                             QByteArray::number(FBody.size()) + "\r\nConnection: close\r\n\r\n" +
                             FBody);
                    // Closes only after the bytes still waiting have been written, so the body is
                    // not cut short.
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString url(const QString &Path) const
    {
        // Path has to begin with a slash. It is filled in last, so a percent sign in it is not
        // taken for a placeholder.
        return QString("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(Path);
    }
    // What has arrived so far, also from a silent server, so a test can tell that a download is
    // under way.
    QByteArray FRequest;

private:
    // Sockets it hands out are its children, so connections a silent server leaves open end with
    // it.
    QTcpServer FServer;
    QByteArray FBody;
    bool FSilent;
};

class ScriptDownloads : public PluginFixture {
protected:
    // Results come back as text, so numbers and booleans are compared as "1" or "true", and a
    // failure as text that starts with "error: ".
    static QString eval(TPluginScript *Ps, const QString &Code) { return evalIn(Ps, Code); }
};

} // namespace

TEST_F(ScriptDownloads, TheDownloadedTextReachesTheScriptFunctionOnce)
{
    // The é makes a wrong decoding anywhere on the way show up in the comparison.
    TinyHttpServer server(QString::fromUtf8("héllo from the server").toUtf8());
    // Done collects into an array instead of setting a flag, so a second callback would show as a
    // length of 2.
    TPluginScript *ps = start("Fetch", "var got = []; function Done(text) { got.push(text); }\n");
    ASSERT_NE(ps, nullptr);
    eval(ps, "Script.HTTPGet('" + server.url("/data.txt") + "', 'Done');");
    ASSERT_TRUE(waitFor([&] { return eval(ps, "return got.length") == "1"; }));
    EXPECT_EQ(eval(ps, "return got[0]"), QString::fromUtf8("héllo from the server"));
    EXPECT_TRUE(server.FRequest.startsWith("GET /data.txt HTTP/1.1"));
    // The download object frees itself after its one callback.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // An object released with deleteLater stays a child until its DeferredDelete event is handled,
    // so those events are sent by hand before this search.
    EXPECT_TRUE(ps->findChildren<TScriptableDownloadThr *>().isEmpty());
    EXPECT_EQ(eval(ps, "return got.length"), "1");
}

TEST_F(ScriptDownloads, AFailedDownloadCallsBackWithEmptyTextAndAnUnloadedPluginIsNotCalled)
{
    // Nothing listens on a port just closed: the callback still comes, with
    // no text.
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        // The number has to be read while the probe still listens; leaving the block closes the
        // port.
        port = probe.serverPort();
    }
    // The brackets tell a call with empty text, "[]", from no call at all, which leaves got null.
    TPluginScript *ps =
        start("Refused", "var got = null; function Done(t) { got = '[' + t + ']'; }\n");
    ASSERT_NE(ps, nullptr);
    eval(ps, QString("Script.HTTPGet('http://127.0.0.1:%1/', 'Done');").arg(port));
    ASSERT_TRUE(waitFor([&] { return eval(ps, "return got") == "[]"; }));

    // A server that never answers, and a plug-in unloaded meanwhile: the
    // download goes with it and nothing calls into the freed engine.
    TinyHttpServer silent("", true);
    eval(ps, "Script.HTTPGet('" + silent.url("/") + "', 'Done');");
    // Waits until the request has reached the server, so the unload below falls in the middle of a
    // running download.
    ASSERT_TRUE(waitFor([&] { return !silent.FRequest.isEmpty(); }));
    // A QPointer turns null when its object is destroyed, so the check after the unload touches no
    // freed memory.
    QPointer<TScriptableDownloadThr> download = ps->findChild<TScriptableDownloadThr *>();
    ASSERT_FALSE(download.isNull());
    UnloadPlugin(ps, false, false, false);
    settle();
    EXPECT_TRUE(download.isNull());
}

TEST_F(ScriptDownloads, DockPanelsAreMadeOnceDockBesideTheirZoneAndAnswerWhenGone)
{
    TPluginScript *ps = start("Panels", "var shown = 0;\n"
                                        "function Shown(sender) { shown++; }\n");
    ASSERT_NE(ps, nullptr);
    // Asking for the same name twice gives the same panel object, and a control name that matches
    // nothing still gives a docked panel. The dock's object name is "ScriptDock" followed by the
    // script's name.
    EXPECT_EQ(eval(ps, "var a = TDockPanel.Create('Tools', 'no such control');"
                       "var b = TDockPanel.Create('Tools', '');"
                       "a.OnShow = 'Shown'; a.Caption = 'My tools'; a.Show();"
                       "return (a === b) + ',' + a.Name + ',' + a.Visible"),
              "true,ScriptDockTools,true");
    auto *dock = window->findChild<QDockWidget *>("ScriptDockTools");
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->windowTitle(), "My tools");
    EXPECT_NE(window->dockWidgetArea(dock), Qt::NoDockWidgetArea);
    EXPECT_TRUE(waitFor([&] { return eval(ps, "return shown") != "0"; }, 2000));

    // Beside a named control: a tab of the panel that holds it.
    auto *first = window->findChild<QDockWidget *>("ScriptDockTools");
    // Gives the panel's contents a name, so that the zone argument below has a control to find
    // inside this dock.
    first->widget()->setObjectName("ToolsBody");
    eval(ps, "TDockPanel.Create('More', 'ToolsBody').Show();");
    auto *more = window->findChild<QDockWidget *>("ScriptDockMore");
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(window->tabifiedDockWidgets(first).contains(more));

    // Unloading closes the plug-in's panels but keeps them for its next run;
    // a panel that is gone answers with an error.
    eval(ps, "held = TDockPanel.Create('Tools', '');");
    UnloadPlugin(ps, false, false, false);
    settle();
    EXPECT_FALSE(dock->isVisible());
    TPluginScript *again = start("Panels2", "");
    ASSERT_NE(again, nullptr);
    // The panel is found by its name although another plug-in made it, and it still has the
    // caption set there. Without var, held becomes a global that the later evals can read.
    EXPECT_EQ(eval(again, "held = TDockPanel.Create('Tools', ''); return held.Caption"),
              "My tools");
    // Takes the dock away beneath the script's object; a property read and a method call must both
    // notice.
    delete dock;
    EXPECT_TRUE(eval(again, "return held.Caption").startsWith("error: "));
    EXPECT_TRUE(eval(again, "held.Show(); return 1").startsWith("error: "));
}

TEST_F(ScriptDownloads, DockPanelsHavePinAndCloseAndTheirPublishedProperties)
{
    TPluginScript *ps = start("Pins", "var panel = TDockPanel.Create('Pins', ''); panel.Show();\n");
    ASSERT_NE(ps, nullptr);
    auto *dock = window->findChild<QDockWidget *>("ScriptDockPins");
    ASSERT_NE(dock, nullptr);
    QApplication::processEvents();
    // Pin and close in the header; the panel does not float.
    auto *pin = dock->findChild<QToolButton *>("PinButton");
    auto *close = dock->findChild<QToolButton *>("CloseButton");
    ASSERT_NE(pin, nullptr);
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(dock->features().testFlag(QDockWidget::DockWidgetFloatable));
    // pbPin reads back as 1 and pbClose as 3; a new panel has both buttons and starts pinned.
    EXPECT_EQ(eval(ps, "return panel.PanelButtons.join(',') + ';' + panel.Pinned"), "1,3;true");

    // Unpinned, the panel shrinks to its header and shows its contents
    // while the mouse is over it.
    pin->click();
    EXPECT_EQ(eval(ps, "return panel.Pinned"), "false");
    // isHidden asks about the widget's own state, whereas isVisible would also depend on its
    // parents being shown.
    EXPECT_TRUE(dock->widget()->isHidden());
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    // sendEvent delivers before it returns, so the result can be checked on the next line without
    // a real mouse.
    QApplication::sendEvent(dock, &enter);
    EXPECT_FALSE(dock->widget()->isHidden());
    QApplication::sendEvent(dock, &leave);
    EXPECT_TRUE(dock->widget()->isHidden());
    // The Leave event has just hidden the contents; pinning from the script has to bring them
    // back.
    eval(ps, "panel.Pinned = true");
    EXPECT_FALSE(dock->widget()->isHidden());

    // The buttons follow PanelButtons; without close the user cannot close it.
    eval(ps, "panel.PanelButtons = [pbClose]");
    EXPECT_TRUE(pin->isHidden());
    EXPECT_EQ(eval(ps, "return panel.PanelButtons.join(',')"), "3");
    eval(ps, "panel.PanelButtons = [pbPin]");
    EXPECT_TRUE(close->isHidden());
    EXPECT_FALSE(dock->features().testFlag(QDockWidget::DockWidgetClosable));
    eval(ps, "panel.PanelButtons = [pbPin, pbClose]");

    // The cases run in order on one panel, and what they switch off is switched on again, so the
    // panel is visible when the close button is tried.
    const struct {
        const char *Script, *Expected;
    } cases[] = {
        {"panel.Hint = 'Tip'; panel.Tag = 7; return panel.Hint + panel.Tag", "Tip7"},
        {"panel.Enabled = false; var e = panel.Enabled; panel.Enabled = true; return e", "false"},
        {"return panel.Width > 0 && panel.ClientWidth <= panel.Width && panel.Height > 0",
         "true"},
        {"panel.Visible = false; return panel.Visible", "false"},
        {"panel.Visible = true; return panel.Visible", "true"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(ps, c.Script), c.Expected) << c.Script;

    close->click();
    EXPECT_FALSE(dock->isVisible());
}

TEST_F(ScriptDownloads, AScriptTreeListsTheEnginesNamesOnItsOwner)
{
    TPluginScript *ps = start("Trees", "function MyHandler() {}\nvar Counter = 3;\n");
    ASSERT_NE(ps, nullptr);
    // Count is 4, one for each group asked about here, not the number of names in them. The panel
    // passed to Create is the tree's owner, and the tree widget is found inside its dock.
    EXPECT_EQ(eval(ps, "panel = TDockPanel.Create('Tree', ''); panel.Show();"
                       " tree = TScriptTree.Create(panel);"
                       " return tree.Count + ',' + tree.Items('objects').includes('Editor') + ','"
                       " + tree.Items('Functions').includes('MyHandler') + ','"
                       " + tree.Items('Variables').includes('Counter') + ','"
                       " + tree.Items('Types').includes('TDocType')"),
              "4,true,true,true,true");
    auto *dock = window->findChild<QDockWidget *>("ScriptDockTree");
    ASSERT_NE(dock, nullptr);
    auto *tree = dock->findChild<QTreeWidget *>("ScriptTree");
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->isVisible());
    // The user's pick is the tree's Selected name.
    QTreeWidgetItem *functions = tree->topLevelItem(1);
    // Checks the group by its text, so a changed order of groups fails here and not at a wrong
    // pick below.
    ASSERT_EQ(functions->text(0), "Functions");
    tree->setCurrentItem(functions->child(0));
    // Compared with the item's own text, so it does not matter which function is listed first.
    EXPECT_EQ(eval(ps, "return tree.Selected"), functions->child(0)->text(0));
    // A later function shows after an update.
    eval(ps, "NewOne = function () {}; tree.UpdateItems()");
    EXPECT_EQ(eval(ps, "return tree.Items('Functions').includes('NewOne')"), "true");
    // Script is an object but not one that can hold a tree, so Create has to refuse it.
    EXPECT_TRUE(eval(ps, "TScriptTree.Create(Script)").startsWith("error: TScriptTree.Create needs"));
}
