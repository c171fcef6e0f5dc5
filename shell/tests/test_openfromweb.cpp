/*
 * Runs the open-from-address commands of a main window against a local HTTP server and checks what
 * the user gets: a new document, the status text, a message or a question. The fixture puts a
 * recorder in place of the NewDocument service, so a finished download ends as one line in opened.
 * Downloads go on while events are processed, so a test sets the reply first, starts the command,
 * and then waits before it checks. The update check and the web links menu run in the same window.
 */
#include "HttpFixture.h"
#include "MainWindowFixture.h"

#include "shell/dialogs/smalldialogs.h"
#include "shell/environment/mz_environment.h"
#include "shell/notify/updatecheck.h"
#include "shell/wizards/wizardcommands.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace shell;

class OpenFromWeb : public WithMainWindow {
protected:
    void SetUp() override
    {
        WithMainWindow::SetUp();
        ASSERT_TRUE(http.Start());
        // Name and text are joined with "|", so the reply for /site.css is recorded as "*.css|a {
        // color: red; }"; the third argument is dropped.
        foundation::DocumentServices().NewDocument =
            [this](const QString &Name, const QString &Text, bool) { opened << Name + "|" + Text; };
        SupportedExtensions = "htm,html,css,js,";
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT can leave a download running. It is stopped here
        // before the base class tears down, while the server, a member of this object, still
        // exists.
        StopUrlDownload();
        SupportedExtensions.clear();
        WithMainWindow::TearDown();
    }
    // Looks every 10 ms, with qWait processing events in between, and gives up after 10 seconds
    // with false. With no download running it returns true at once, so call it after OpenUrl.
    bool settle()
    {
        QElapsedTimer t;
        t.start();
        while (UrlDownloadRunning() && t.elapsed() < 10000)
            QTest::qWait(10);
        return !UrlDownloadRunning();
    }
    TestHttpServer http;
    QStringList opened;
};

TEST_F(OpenFromWeb, AReplyOpensAsANewDocumentOfItsType)
{
    http.Replies["/site.css"] = {200, "a { color: red; }"};
    OpenUrl(http.Url("/site.css"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(opened, QStringList({"*.css|a { color: red; }"}));
    EXPECT_EQ(w->StatusPanelMain->text(), "Download complete");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(OpenFromWeb, AFailedDownloadIsReportedAndOpensNothing)
{
    // The 404 reply has a body as well, and that text must not turn up as a document.
    http.Replies["/missing.css"] = {404, "no"};
    OpenUrl(http.Url("/missing.css"));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The specified URL could not be opened."));
    EXPECT_TRUE(w->StatusPanelMain->text().startsWith("HTTP Error - HTTP 404"));
    EXPECT_NE(w->StatusPanelMain->text(), "Download complete");
}

TEST_F(OpenFromWeb, StoppingTheDownloadOpensNothingAndSaysNothing)
{
    http.Replies["/slow"] = {200, "", true};
    OpenUrl(http.Url("/slow"));
    EXPECT_TRUE(UrlDownloadRunning());
    // The download has to be unfinished when the stop action fires, or opened would get an entry.
    // The second wait lets a late document or message arrive before the lists are checked.
    QTest::qWait(100);
    action("ActStopURL")->trigger();
    QTest::qWait(100);
    EXPECT_FALSE(UrlDownloadRunning());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(OpenFromWeb, ALocalFileOpensAsAFile)
{
    QStringList files;
    Hooks().Documents.OpenFile = [&files](const QString &Name, bool) {
        files << Name;
        return true;
    };
    const QString local = writeFile("page.html", "<p>");
    OpenUrl(local);
    EXPECT_EQ(files, QStringList({local}));
    EXPECT_FALSE(UrlDownloadRunning());
    EXPECT_TRUE(http.Requests.isEmpty());
}

// Open from Web: the dialog offers the address history; the address chosen
// goes to its top, and the toolbar's address box offers the new history
// while keeping what is typed in it.
TEST_F(OpenFromWeb, TheDialogsAddressJoinsTheHistoryOfTheAddressBox)
{
    http.Replies["/b.css"] = {200, "b {}"};
    Environment().UrlHistory = {"https://a.example/a.css"};
    ASSERT_TRUE(w->cbxURL);
    w->cbxURL->setCurrentText("typed.example");
    QStringList offered;
    // The dialog blocks OpenFileFromUrlWithDialog, so its answer is queued first and runs inside
    // the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<TfmURL *>(QApplication::activeModalWidget())) {
            for (int i = 0; i < dialog->cbxURL->count(); ++i)
                offered << dialog->cbxURL->itemText(i);
            dialog->cbxURL->setCurrentText(http.Url("/b.css"));
            dialog->accept();
        }
    });
    OpenFileFromUrlWithDialog(w.get());
    ASSERT_TRUE(settle());
    EXPECT_EQ(offered, QStringList({"https://a.example/a.css"}));
    const QStringList history = {http.Url("/b.css"), "https://a.example/a.css"};
    EXPECT_EQ(Environment().UrlHistory, history);
    QStringList box;
    for (int i = 0; i < w->cbxURL->count(); ++i)
        box << w->cbxURL->itemText(i);
    EXPECT_EQ(box, history);
    EXPECT_EQ(w->cbxURL->currentText(), "typed.example");
    EXPECT_EQ(opened, QStringList({"*.css|b {}"}));
}

TEST_F(OpenFromWeb, TheUpdateCheckAsksNoServerUntilOneIsSet)
{
    action("ActNewVersion")->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("UpdateCheckURL"));

    // With an address, a newer build offers the download page.
    foundation::Options.Settings.UpdateCheckURL = http.Url("/chkver/corvane.ver");
    // Build=1 is not newer than the running program, so the answer is the "latest version" message
    // and "old" is not shown.
    http.Replies["/chkver/corvane.ver"] = {200, "Build=1\r\nMessage=old\r\n"};
    action("ActNewVersion")->trigger();
    QElapsedTimer t;
    t.start();
    // The message from the check without an address is still in the list, so the reply's message
    // is the second one.
    while (messages.size() < 2 && t.elapsed() < 10000)
        QTest::qWait(10);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1], "You are already using the latest version.");
    EXPECT_EQ(http.Requests, QStringList({"/chkver/corvane.ver"}));

    // A failed check asks whether to visit the web site instead.
    http.Replies["/chkver/corvane.ver"] = {500, "Build=999"};
    // The body names Build=999, but status 500 counts first: the check fails and asks a question.
    action("ActNewVersion")->trigger();
    t.restart();
    while (questions.isEmpty() && t.elapsed() < 10000)
        QTest::qWait(10);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith("Could not retrieve the update information."));
}

TEST_F(OpenFromWeb, TheWebLinksMenuListsTheLinksThatHaveAnAddress)
{
    Environment().WebLinks = QStringList({"MDN=https://developer.mozilla.org", "Empty="});
    RefreshWebLinksMenu(*w);
    auto *menu = w->findChild<QMenu *>("WebLinksMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "MDN");
    EXPECT_EQ(menu->actions()[0]->statusTip(), "https://developer.mozilla.org");
    // The same menu pointer is used after the second refresh, so refreshing must hide the menu and
    // keep the object.
    Environment().WebLinks.clear();
    RefreshWebLinksMenu(*w);
    EXPECT_FALSE(menu->menuAction()->isVisible());
}
