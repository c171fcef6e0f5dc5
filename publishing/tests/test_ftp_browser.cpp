// The "Browse FTP" window: the way synchronized browsing takes, the histories
// and bookmark lists, and its modal operations and synchronized browsing
// against the loopback FTP server.

#include "FtpPageFixture.h"

#include "documents/tests/DocFixture.h"

#include "editor/EasyEditor.h"
#include "foundation/myunicode.h"
#include "publishing/browser/fmmain.h"
#include "publishing/explorer/panFilex.h"
#include "publishing/remote/ftpremote.h"
#include "publishing/remote/remotecmds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

using namespace publishing;
using namespace publishing_tests;

namespace {

TEST(FtpBrowserPaths, SynchronizedWayBetweenFolders)
{
    const struct {
        const char *from, *to, *way;
    } cases[] = {
        {"/www", "/www/img", "img"},
        {"/www/img/", "/www", ".."},
        {"/a/b", "/a/c", "../c"},
        {"/site/img", "/site/css", "../css"},
        {"/www", "/www", ""},
        {"/www/", "/www", ""},
        // A name that only begins like the folder is another folder.
        {"/www", "/www2/img", "../www2/img"},
        // Over the root the way goes down the other branch.
        {"/a/b", "/c", "../../c"},
        {"/", "/www/img", "www/img"},
        {"/home/ann/site", "/home/ann/site/css/print", "css/print"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SynchroRelativePath(c.from, c.to), QString(c.way)) << c.from << " -> " << c.to;
}

TEST(FtpBrowserPaths, HistoryAndBookmarkLists)
{
    TFolderHistory h;
    EXPECT_FALSE(h.CanBack());
    for (const char *f : {"/a", "/b", "/c"})
        h.Push(f);
    h.Push("/c"); // the folder shown again is no new entry
    EXPECT_EQ(h.Items.size(), 3);
    EXPECT_EQ(h.Back(), "/b");
    EXPECT_TRUE(h.CanForward());
    h.Push("/d");
    EXPECT_EQ(h.Items, (QStringList{"/a", "/b", "/d"})) << "a new folder drops the forward entries";
    EXPECT_FALSE(h.CanForward());
    EXPECT_EQ(h.Forward(), QString());
    EXPECT_EQ(h.Back(), "/b");
    EXPECT_EQ(h.Back(), "/a");
    EXPECT_EQ(h.Back(), QString()) << "nothing before the first";

    QStringList marks = SplitBookmarks("/www||/www/img|");
    EXPECT_EQ(marks, (QStringList{"/www", "/www/img"}));
    AddBookmark(marks, "/www");
    AddBookmark(marks, "/cgi");
    AddBookmark(marks, "");
    EXPECT_EQ(marks, (QStringList{"/www", "/www/img", "/cgi"}));
}

class FtpBrowserTest : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        ResetFtpSettings();
        ResetRemoteCommandDialogs();
        FtpTransferBusy = false;
        site = path("site");
        for (const char *d : {"/img", "/css", "/only-local"})
            QDir().mkpath(site + d);
        served = servedDir.path();
        for (const char *d : {"/www/img", "/www/css", "/www/only-remote"})
            QDir().mkpath(served + d);
        testing_support::writeFile(served + "/www/index.html", "<p>remote</p>\n");
        QString error;
        ASSERT_TRUE(server.Start(served, {}, &error)) << error.toStdString();
        FtpSettings.FtpSites = {LoopSite(server, "/www")};
        foundation::Options.General.FilexDirectory = site;
    }
    void TearDown() override
    {
        SetFtpBrowseRunner(nullptr);
        SetBookmarkEditor(nullptr);
        window.reset();
        server.Stop();
        ResetRemoteCommandDialogs();
        ResetFtpSettings();
        DocFixture::TearDown();
    }

    // A window for Operation, shown and connected to the site.
    TfrmMain *open(TFtpDialogOperation Operation)
    {
        window = std::make_unique<TfrmMain>();
        window->SetOperation(Operation);
        window->show();
        connectWindow(window.get());
        return window.get();
    }
    void connectWindow(TfrmMain *W)
    {
        // A folder pick lists folders only.
        const char *shown = W->Operation() == fdoFolders ? "img" : "index.html";
        EXPECT_TRUE(ConnectPage(W->Remote, 0, shown)) << W->Remote->LastError.toStdString();
    }
    // Runs the modal operations through Steps instead of a nested loop.
    void driveModal(std::function<void(TfrmMain *)> Steps)
    {
        SetFtpBrowseRunner([this, Steps](TfrmMain *W) {
            W->show();
            connectWindow(W);
            Steps(W);
            return W->result();
        });
    }
    // The remote side shows Folder and the window has taken it in.
    bool waitRemote(TfrmMain *W, const QString &Folder)
    {
        return WaitUntil([&] {
            const TFolderHistory &h = W->RemoteHistory;
            return !W->Remote->MyFtp->VeryBusy() && h.Items.value(h.Index) == Folder &&
                   W->Remote->MyFtp->CurrentDirectory() == Folder;
        });
    }
    bool waitAccepted(TfrmMain *W)
    {
        return WaitUntil([W] { return W->result() == QDialog::Accepted; });
    }
    QByteArray servedBytes(const QString &Name) const
    {
        QFile f(served + "/www/" + Name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QString site;
    QTemporaryDir servedDir;
    QString served;
    TFtpTestServer server;
    std::unique_ptr<TfrmMain> window;
};

TEST_F(FtpBrowserTest, SynchronizedBrowsingMovesTheOtherSide)
{
    TfrmMain *w = open(fdoManage);
    ASSERT_EQ(w->LocalFolder(), site);
    w->SetSynchronizedBrowsing(true);

    // Remote into img: the local side follows; up again: it comes back.
    w->ChangeRemoteFolder("img");
    ASSERT_TRUE(waitRemote(w, "/www/img"));
    EXPECT_EQ(w->LocalFolder(), site + "/img");
    w->Remote->LevelUp();
    ASSERT_TRUE(waitRemote(w, "/www"));
    EXPECT_EQ(w->LocalFolder(), site);

    // Local img, then local css: the remote side takes the same way.
    ASSERT_TRUE(w->BrowseLocal(site + "/img"));
    ASSERT_TRUE(waitRemote(w, "/www/img"));
    ASSERT_TRUE(w->BrowseLocal(site + "/css"));
    ASSERT_TRUE(waitRemote(w, "/www/css"));
    EXPECT_TRUE(w->SynchronizedBrowsing());

    // Back on the remote side goes to img, and the local side with it.
    w->RemoteBack();
    ASSERT_TRUE(waitRemote(w, "/www/img"));
    EXPECT_EQ(w->LocalFolder(), site + "/img");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // A remote folder with no local twin switches synchronizing off.
    w->Remote->LevelUp();
    ASSERT_TRUE(waitRemote(w, "/www"));
    w->ChangeRemoteFolder("only-remote");
    ASSERT_TRUE(waitRemote(w, "/www/only-remote"));
    EXPECT_FALSE(w->SynchronizedBrowsing());
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith("Could not change local directory.\r\nDisabling "
                                           "Synchronized Browsing."));
    EXPECT_TRUE(messages.last().endsWith(site + "/only-remote not found."));
    EXPECT_EQ(w->LocalFolder(), site);

    // And a local folder with no remote twin too.
    w->Remote->LevelUp();
    ASSERT_TRUE(waitRemote(w, "/www"));
    w->SetSynchronizedBrowsing(true);
    messages.clear();
    ASSERT_TRUE(w->BrowseLocal(site + "/only-local"));
    ASSERT_TRUE(WaitUntil([&] { return !w->SynchronizedBrowsing(); }));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith("Could not remote change directory."))
        << messages.last().toStdString();
    EXPECT_EQ(messages.size(), 1) << "one message, not a second plain error";
}

TEST_F(FtpBrowserTest, LocalHistoryAndBookmarks)
{
    TfrmMain *w = open(fdoManage);
    w->BrowseLocal(site + "/img");
    w->BrowseLocal(site + "/css");
    w->LocalBack();
    EXPECT_EQ(w->LocalFolder(), site + "/img");
    w->LocalForward();
    EXPECT_EQ(w->LocalFolder(), site + "/css");

    w->AddLocalBookmark();
    w->BrowseLocal(site);
    w->AddLocalBookmark();
    w->BrowseLocal(site + "/css");
    w->AddLocalBookmark();
    EXPECT_EQ(FtpSettings.LocalBookmarks, site + "/css|" + site);

    // The remote list belongs to the site.
    w->AddRemoteBookmark();
    w->ChangeRemoteFolder("img");
    ASSERT_TRUE(waitRemote(w, "/www/img"));
    w->AddRemoteBookmark();
    EXPECT_EQ(FtpSettings.FtpSites[0].RemoteBookmarks, "/www|/www/img");

    // Edited: what the editor leaves is stored.
    SetBookmarkEditor([](QWidget *, QStringList &Items) {
        EXPECT_EQ(Items.size(), 2);
        Items.removeFirst();
        return true;
    });
    w->EditRemoteBookmarks();
    EXPECT_EQ(FtpSettings.FtpSites[0].RemoteBookmarks, "/www/img");

    // A new connection of the same site loads them again.
    w->Remote->Disconnect();
    ASSERT_TRUE(WaitUntil([&] { return !w->Remote->MyFtp->Connected(); }));
    w->RemoteBookmarks.clear();
    connectWindow(w);
    EXPECT_EQ(w->RemoteBookmarks, QStringList{"/www/img"});
}

TEST_F(FtpBrowserTest, OpenDialogReturnsRemoteIdsAndTheirCopies)
{
    testing_support::writeFile(served + "/www/a.css", "a { color: red; }\n");
    driveModal([this](TfrmMain *W) {
        EXPECT_EQ(W->btnOK->text(), "Open");
        EXPECT_FALSE(W->lbTip->isHidden());
        // Nothing typed: nothing happens.
        W->CmdOpenExecute();
        EXPECT_FALSE(W->FWaiting);
        // A click on a file names it.
        SelectRemote(W->Remote, "a.css");
        EXPECT_EQ(W->edFileName->text(), "a.css");
        W->CmdOpenExecute();
        EXPECT_TRUE(waitAccepted(W)) << W->Remote->LastError.toStdString();
    });
    QStringList files, temps;
    ASSERT_TRUE(FtpBrowseOpen(files, temps, nullptr));
    ASSERT_EQ(files, QStringList{"FTP::loop\\/www|a.css"});
    ASSERT_EQ(temps.size(), 1);
    QFile copy(temps.first());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "a { color: red; }\n");
    copy.close();

    OpenFtpDownloadedFiles(files, temps);
    documents::TChildForm *doc = documents::FindDocumentByFileName(files.first());
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->TextWithBreaks().startsWith("a { color: red; }"));
    EXPECT_FALSE(QFileInfo::exists(temps.first())) << "the copy is gone once read";
}

TEST_F(FtpBrowserTest, SaveToFtpNamesTheDocumentAfterTheRemoteFile)
{
    // What the name field proposes.
    QString proposed;
    SetFtpBrowseRunner([&](TfrmMain *W) {
        proposed = W->edFileName->text();
        return int(QDialog::Rejected);
    });
    const struct {
        const char *name, *proposal;
    } cases[] = {{"/home/ann/site/my.css", "my.css"},
                 {"*Untitled1", ""},
                 {"FTP::loop\\/www/|old.css", "old.css"}};
    for (const auto &c : cases) {
        QString name = c.name;
        EXPECT_FALSE(FtpBrowseSave(name, "x", nullptr));
        EXPECT_EQ(proposed, QString(c.proposal)) << c.name;
        EXPECT_EQ(name, QString(c.name)) << "unchanged on Cancel";
    }

    documents::TChildForm *doc = openShown("site/my.css", "p { margin: 0; }\n");
    ASSERT_TRUE(doc);
    doc->Editor->SetSelText("/* new */\r\n");
    driveModal([this](TfrmMain *W) {
        EXPECT_EQ(W->btnOK->text(), "Save");
        EXPECT_TRUE(W->lbTip->isHidden());
        EXPECT_EQ(W->edFileName->text(), "my.css");
        W->edFileName->setText("bad|name.css");
        W->CmdOpenExecute();
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages.last(), "Please specify a valid filename.");
        EXPECT_FALSE(W->FWaiting) << "nothing is transferred";
        W->edFileName->setText("saved.css");
        W->CmdOpenExecute();
        EXPECT_TRUE(waitAccepted(W)) << W->Remote->LastError.toStdString();
    });
    ASSERT_TRUE(SaveToFtp());
    EXPECT_EQ(doc->FName, "FTP::loop\\/www|saved.css");
    EXPECT_FALSE(doc->IsModified());
    const QByteArray saved = servedBytes("saved.css");
    EXPECT_TRUE(saved.startsWith("/* new */")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("p { margin: 0; }"));
    EXPECT_FALSE(QFileInfo::exists(served + "/www/bad|name.css"));
}

TEST_F(FtpBrowserTest, FolderPickAsksBeforeTakingTheFolderShown)
{
    driveModal([this](TfrmMain *W) {
        EXPECT_EQ(W->btnOK->text(), "OK");
        EXPECT_EQ(W->lbFileName->text(), "&Directory:");
        EXPECT_TRUE(W->btnOK->isEnabled()) << "an empty name is allowed here";
        answers = {foundation::PromptAnswer::No};
        W->CmdOpenExecute();
        ASSERT_FALSE(questions.isEmpty());
        EXPECT_TRUE(questions.last().Text.startsWith(
            "Nothing is selected. Would you like to use the current directory /www"));
        EXPECT_NE(W->result(), QDialog::Accepted);
        answers = {foundation::PromptAnswer::Yes};
        W->CmdOpenExecute();
    });
    QString folder;
    ASSERT_TRUE(FtpBrowseFolder(folder));
    EXPECT_EQ(folder, "FTP::loop\\/www|");

    driveModal([](TfrmMain *W) {
        SelectRemote(W->Remote, "img");
        EXPECT_EQ(W->edFileName->text(), "img");
        W->CmdOpenExecute();
    });
    ASSERT_TRUE(FtpBrowseFolder(folder));
    EXPECT_EQ(folder, "FTP::loop\\/www/img|");
}

TEST_F(FtpBrowserTest, PublishUploadsTheDocumentAndItsLinkedFiles)
{
    testing_support::writeFile(site + "/css/site.css", "body {}\n");
    testing_support::writeFile(site + "/img/logo.png", "png");
    const QByteArray page = "<link href=\"css/site.css\"><img src=\"img/logo.png\">\n";
    testing_support::writeFile(site + "/page.html", page);
    driveModal([this](TfrmMain *W) {
        EXPECT_EQ(W->edFileName->text(), "page.html");
        W->CmdOpenExecute();
        EXPECT_TRUE(waitAccepted(W)) << W->Remote->LastError.toStdString();
    });
    ASSERT_TRUE(FtpBrowsePublish(site + "/page.html", QString::fromUtf8(page),
                                 {"css/site.css", "img/logo.png"}, nullptr));
    EXPECT_EQ(servedBytes("page.html"), page);
    EXPECT_EQ(servedBytes("css/site.css"), "body {}\n");
    EXPECT_EQ(servedBytes("img/logo.png"), "png");
}

} // namespace
