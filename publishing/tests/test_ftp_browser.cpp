// The "Browse FTP" window: the way synchronized browsing takes, the histories
// and bookmark lists, and its modal operations and synchronized browsing
// against the loopback FTP server.

#include "FtpPageFixture.h"

#include "documents/tests/DocFixture.h"

#include "editor/EasyEditor.h"
#include "foundation/myunicode.h"
#include "foundation/sysprocs.h"
#include "publishing/browser/fmmain.h"
#include "publishing/explorer/panFilex.h"
#include "publishing/projects/dialogs/fmProjectEditor.h"
#include "publishing/projects/dialogs/fmPublishProject.h"
#include "publishing/projects/projects.h"
#include "publishing/remote/ftpremote.h"
#include "publishing/remote/remotecmds.h"
#include "shell/services.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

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

TEST(FtpBrowserPaths, PathBarButtons)
{
    using Items = QList<TPathBarItem>;
    EXPECT_EQ(PathBarItems("/www/img/", "example.org"),
              (Items{{"example.org", "/"}, {"www", "/www"}, {"img", "/www/img"}}));
    EXPECT_EQ(PathBarItems("/", "example.org"), (Items{{"example.org", "/"}}));
    EXPECT_EQ(PathBarItems("/home/ann", "/"),
              (Items{{"/", "/"}, {"home", "/home"}, {"ann", "/home/ann"}}));
    // An empty piece between separators keeps its button.
    EXPECT_EQ(PathBarItems("/a//b", "s"),
              (Items{{"s", "/"}, {"a", "/a"}, {"", "/a/"}, {"b", "/a/b"}}));
    EXPECT_TRUE(PathBarItems("", "s").isEmpty());
}

// "Directory:" of the folder pick: a full path is that folder, anything
// else lies below the folder shown.
TEST(FtpBrowserPaths, TheTypedDirectoryIsTakenAsTyped)
{
    const struct {
        const char *shown, *typed, *folder;
    } cases[] = {
        {"/tmp/site", "/tmp/site/www", "/tmp/site/www"}, // once "/tmp/site//tmp/site/www"
        {"/tmp/site", "www", "/tmp/site/www"},
        {"/tmp/site", "www/css/", "/tmp/site/www/css"},
        {"/", "www", "/www"},
        {"/www", "../cgi", "/cgi"},
        {"/www", "//srv//www/", "/srv/www"},
        {"", "www", "www"}, // a server that told no folder: below the login folder
    };
    for (const auto &c : cases)
        EXPECT_EQ(PickedRemoteFolder(c.shown, c.typed), QString(c.folder))
            << c.shown << " + " << c.typed;
}

TEST(FtpBrowserPaths, ProgressInPercentFromSixtyFourKilobytes)
{
    const struct {
        qint64 total, done;
        int maximum, value;
    } cases[] = {
        {70000, 35000, 100, 50},                // percent
        {1000, 250, 1000, 250},                 // bytes
        {65536, 65536, 100, 100},               // the first size shown in percent
        {65535, 100, 65535, 100},               // the last in bytes
        {200000, 1000, 100, 0},                 // 0.5 %: halves go to the even neighbour
        {200000, 3000, 100, 2},                 // 1.5 %
        {70000, 90000, 100, 100},               // never past the end
        {-1, 10, 1, 0},                         // an unknown total empties the bar
        {1000, -5, 1, 0},         {0, 0, 1, 0}, // no busy indicator for an empty file
    };
    QProgressBar bar;
    for (const auto &c : cases) {
        ShowTransferProgress(&bar, c.total, c.done);
        EXPECT_EQ(bar.maximum(), c.maximum) << c.total << "/" << c.done;
        EXPECT_EQ(bar.value(), c.value) << c.total << "/" << c.done;
    }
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
        for (TfrmTransfer *w : TfrmTransfer::Windows())
            w->Cancel();
        WaitUntil([] { return TfrmTransfer::Windows().isEmpty(); }, 30000);
        FtpTransferBusy = false;
        delete TfrmMain::Instance();
        SetCurrentProject(QString());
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
        // The listing shows before the worker reports itself idle.
        EXPECT_TRUE(WaitUntil([W] { return W->btnOK->isEnabled(); }))
            << "an empty name is allowed here";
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

    // A double-click opens the folder it selected on the way: the name it
    // filled in goes with the old listing.
    driveModal([this](TfrmMain *W) {
        SelectRemote(W->Remote, "img");
        const QList<QTreeWidgetItem *> items =
            W->Remote->RemoteFileList->findItems("img", Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty());
        emit W->Remote->RemoteFileList->itemActivated(items.first(), 0);
        ASSERT_TRUE(WaitForFolder(W->Remote, "/www/img"));
        // The listing reaches the window after the worker is idle.
        EXPECT_TRUE(WaitUntil([W] { return W->edFileName->text().isEmpty(); }))
            << W->edFileName->text().toStdString();
        answers = {foundation::PromptAnswer::Yes};
        W->CmdOpenExecute();
    });
    ASSERT_TRUE(FtpBrowseFolder(folder));
    EXPECT_EQ(folder, "FTP::loop\\/www/img|");

    // The project editor's Select... picks the project's remote folder here.
    driveModal([](TfrmMain *W) {
        SelectRemote(W->Remote, "css");
        W->CmdOpenExecute();
    });
    TfmProjectEditor editor(nullptr);
    QPushButton *select = nullptr;
    for (QPushButton *b : editor.findChildren<QPushButton *>())
        if (b->text() == "Select...")
            select = b;
    ASSERT_TRUE(select);
    select->click();
    EXPECT_EQ(editor.edFtpFolder->text(), "FTP::loop\\/www/css|");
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

// --- the window's own commands ---------------------------------------------------------

TEST_F(FtpBrowserTest, PathBarsFollowBothSidesAndTakeThemThere)
{
    TfrmMain *w = open(fdoManage);
    ASSERT_TRUE(waitRemote(w, "/www"));
    EXPECT_EQ(w->RemotePathItems(), (QList<TPathBarItem>{{"127.0.0.1", "/"}, {"www", "/www"}}));
    EXPECT_TRUE(w->RemotePathBar->isVisibleTo(w));
    ASSERT_FALSE(w->LocalPathItems().isEmpty());
    EXPECT_EQ(w->LocalPathItems().last().Target, site);
    EXPECT_EQ(w->LocalPathItems().first().Caption, "/");

    // The remote button of the root goes there; the local one of the
    // parent folder goes up.
    const QList<QAction *> remote = w->RemotePathBar->actions();
    auto root = std::find_if(remote.begin(), remote.end(),
                             [](QAction *A) { return A->text() == "127.0.0.1"; });
    ASSERT_NE(root, remote.end());
    (*root)->trigger();
    ASSERT_TRUE(waitRemote(w, "/"));
    EXPECT_EQ(w->RemotePathItems().size(), 1);

    w->BrowseLocal(site + "/img");
    const QString parent = QFileInfo(site).fileName();
    for (QAction *a : w->LocalPathBar->actions())
        if (a->text() == parent)
            a->trigger();
    EXPECT_EQ(w->LocalFolder(), site);

    // The worker drops its connected flag before the window hears of the
    // disconnect: wait until the command is done with its events handled.
    w->Remote->Disconnect();
    const quint64 disconnect = w->Remote->MyFtp->LastPosted();
    ASSERT_TRUE(WaitUntil([&] { return w->Remote->MyFtp->Finished(disconnect); }));
    ASSERT_FALSE(w->Remote->MyFtp->Connected());
    EXPECT_TRUE(w->RemotePathItems().isEmpty());
    EXPECT_FALSE(w->RemotePathBar->isVisibleTo(w));
}

TEST_F(FtpBrowserTest, TransferProgressShowsWhileAFileComesDown)
{
    // Big enough for several progress steps, in percent.
    testing_support::writeFile(served + "/www/big.bin", QByteArray(4 * 1024 * 1024, 'x'));
    TfrmMain *w = open(fdoManage);
    w->Remote->Refresh();
    ASSERT_TRUE(WaitUntil([&] {
        return w->Remote->MyListHelper->ShownNames().contains("big.bin") &&
               !w->Remote->MyFtp->VeryBusy();
    }));
    QProgressBar *bar = w->Remote->ProgressBar;
    int percentSeen = 0;
    QObject probe;
    QObject::connect(bar, &QProgressBar::valueChanged, &probe, [&](int) {
        if (bar->maximum() == 100)
            ++percentSeen;
    });
    SelectRemote(w->Remote, "big.bin");
    w->DownloadSelected();
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo(site + "/big.bin").size() == 4 * 1024 * 1024; }));
    ASSERT_TRUE(WaitUntil([&] { return !w->Remote->MyFtp->VeryBusy(); }));
    EXPECT_GT(percentSeen, 0);
    EXPECT_TRUE(WaitUntil([&] { return !bar->isVisibleTo(w); })) << "hidden once the file is in";
}

// Stopping a transfer, by Esc, the Stop command or closing the window, is
// the user's own doing: the status says so and no error box follows.
TEST_F(FtpBrowserTest, AStopTheUserAsksForIsNoError)
{
    TFtpTestServer::TOptions slow;
    slow.Throttle = 64 * 1024;
    const int port = server.Port();
    server.Stop();
    QString error;
    ASSERT_TRUE(server.Start(served, slow, &error, port)) << error.toStdString();
    testing_support::writeFile(served + "/www/big.bin", QByteArray(2 * 1024 * 1024, 'x'));
    const struct {
        const char *way;
        std::function<void(TfrmMain *)> stop;
    } ways[] = {
        {"Esc",
         [](TfrmMain *W) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(W, &esc);
         }},
        {"Stop", [](TfrmMain *W) { W->Remote->findChild<QAction *>("CmdFtpStop")->trigger(); }},
        {"close", [](TfrmMain *W) { W->close(); }},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        messages.clear();
        // What the stop before left, which would be resumed.
        for (const QString &name : QDir(site).entryList({"big.bin*"}, QDir::Files))
            QFile::remove(site + "/" + name);
        TfrmMain *win = open(fdoManage);
        win->Remote->Refresh();
        ASSERT_TRUE(WaitUntil([&] {
            return win->Remote->MyListHelper->ShownNames().contains("big.bin") &&
                   !win->Remote->MyFtp->VeryBusy();
        }));
        SelectRemote(win->Remote, "big.bin");
        win->DownloadSelected();
        ASSERT_TRUE(WaitUntil([&] { return win->Remote->ProgressBar->value() > 0; }));
        w.stop(win);
        ASSERT_TRUE(WaitUntil([&] { return !win->Remote->Busy(); }, 30000));
        WaitUntil([] { return false; }, 300); // any late event
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_EQ(win->Remote->StatusLabel->text(), QStringLiteral("Stopped."));
        EXPECT_NE(QFileInfo(site + "/big.bin").size(), 2 * 1024 * 1024);
        window.reset();
    }
}

TEST_F(FtpBrowserTest, LocalNewFileFolderRenameAndTrash)
{
    TfrmMain *w = open(fdoManage);
    auto input =
        foundation::SetInputHandler([](const QString &Caption, const QString &, QString &V) {
            V = Caption == "Create File" ? "about.html" : "assets";
            return true;
        });
    ASSERT_TRUE(w->LocalNewFile());
    EXPECT_TRUE(QFileInfo(site + "/about.html").isFile());
    ASSERT_TRUE(w->LocalCreateDir());
    EXPECT_TRUE(QFileInfo(site + "/assets").isDir());
    // A second file of that name is kept unless the user has it replaced.
    testing_support::writeFile(site + "/about.html", "keep");
    answers = {foundation::PromptAnswer::No};
    EXPECT_FALSE(w->LocalNewFile());
    EXPECT_EQ(QFileInfo(site + "/about.html").size(), 4);
    foundation::SetInputHandler(input);

    const auto select = [&](const QString &Name) {
        ASSERT_TRUE(WaitUntil([&] { return w->LocalShownNames().contains(Name); }));
        w->LocalList->selectionModel()->clear();
        w->LocalList->selectionModel()->select(w->LocalModel->index(site + "/" + Name),
                                               QItemSelectionModel::Select |
                                                   QItemSelectionModel::Rows);
    };
    select("about.html");
    ASSERT_TRUE(w->LocalRename("contact.html"));
    EXPECT_TRUE(QFileInfo::exists(site + "/contact.html"));
    EXPECT_FALSE(QFileInfo::exists(site + "/about.html"));
    // Names with a separator do not move the file elsewhere.
    select("contact.html");
    EXPECT_FALSE(w->LocalRename("../contact.html"));
    EXPECT_TRUE(QFileInfo::exists(site + "/contact.html"));

    // Delete asks, then moves both items to the desktop trash.
    select("contact.html");
    w->LocalList->selectionModel()->select(w->LocalModel->index(site + "/assets"),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    answers = {foundation::PromptAnswer::No};
    EXPECT_FALSE(w->LocalDelete());
    EXPECT_TRUE(QFileInfo::exists(site + "/contact.html"));
    answers = {foundation::PromptAnswer::Yes};
    ASSERT_TRUE(w->LocalDelete()) << messages.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(site + "/contact.html"));
    EXPECT_FALSE(QFileInfo::exists(site + "/assets"));
    const QString trash = path("data/Trash");
    EXPECT_EQ(testing_support::readFile(trash + "/files/contact.html"), "keep");
    EXPECT_TRUE(QFileInfo(trash + "/files/assets").isDir());
    EXPECT_TRUE(QFileInfo::exists(trash + "/info/assets.trashinfo"));
}

TEST_F(FtpBrowserTest, SortOrdersAndViewsOfBothSides)
{
    // Names, sizes, types and dates that each give another order.
    const QDateTime now = QDateTime::currentDateTime();
    const struct {
        const char *name;
        int size;
        int ageDays;
    } files[] = {{"b.txt", 30, 1}, {"a.css", 20, 3}, {"c.html", 10, 2}};
    for (const auto &f : files) {
        for (const QString &root : {site, served + "/www"}) {
            const QString p = root + "/" + f.name;
            testing_support::writeFile(p, QByteArray(f.size, 'x'));
            QFile file(p);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(
                file.setFileTime(now.addDays(-f.ageDays), QFileDevice::FileModificationTime));
        }
    }
    TfrmMain *w = open(fdoManage);
    const auto localFiles = [&] {
        QStringList names;
        for (const QString &n : w->LocalShownNames())
            if (n.contains('.'))
                names << n;
        return names;
    };
    ASSERT_TRUE(WaitUntil([&] { return localFiles().size() == 3; }));
    // The type names come from the desktop's MIME database, so only the
    // column is checked for that order.
    const struct {
        int sort, column;
        QStringList order;
    } local[] = {
        {0, 0, {"a.css", "b.txt", "c.html"}},
        {1, 3, {"a.css", "c.html", "b.txt"}}, // by the Modified column, oldest first
        {2, 2, {}},
        {3, 1, {"c.html", "a.css", "b.txt"}},
    };
    for (const auto &c : local) {
        w->SetLocalSort(c.sort);
        EXPECT_EQ(foundation::Options.General.ftpMainLocalSort, c.sort);
        EXPECT_TRUE(w->CmdFilesSort[c.sort]->isChecked());
        EXPECT_EQ(w->LocalList->header()->sortIndicatorSection(), c.column);
        EXPECT_EQ(w->LocalList->header()->sortIndicatorOrder(), Qt::AscendingOrder);
        if (!c.order.isEmpty()) {
            EXPECT_TRUE(WaitUntil([&] { return localFiles() == c.order; }))
                << c.sort << ": " << localFiles().join(' ').toStdString();
        }
    }
    w->SetLocalView(0);
    EXPECT_TRUE(w->LocalList->isHeaderHidden());
    EXPECT_TRUE(w->LocalList->isColumnHidden(3));
    EXPECT_EQ(foundation::Options.General.ftpMainLocalView, 0);
    w->SetLocalView(1);
    EXPECT_FALSE(w->LocalList->isColumnHidden(3));
    EXPECT_EQ(foundation::Options.General.ftpMainLocalView, 1);

    w->Remote->Refresh();
    const auto remoteFiles = [&] {
        QStringList names;
        for (const QString &n : w->Remote->MyListHelper->ShownNames())
            if (n.contains('.'))
                names << n;
        return names;
    };
    ASSERT_TRUE(WaitUntil([&] { return remoteFiles().size() == 4; })); // with index.html
    EXPECT_EQ(remoteFiles(), (QStringList{"a.css", "b.txt", "c.html", "index.html"}))
        << "the stored order, ascending";
    const struct {
        int sort;
        QStringList order;
    } remote[] = {
        {0, {"a.css", "b.txt", "c.html", "index.html"}},
        {2, {"c.html", "index.html", "a.css", "b.txt"}},
        {1, {"a.css", "c.html", "index.html", "b.txt"}},
    };
    for (const auto &c : remote) {
        w->SetRemoteSort(c.sort);
        EXPECT_EQ(foundation::Options.General.ftpMainRemoteSort, c.sort);
        EXPECT_TRUE(w->CmdFtpSort[c.sort]->isChecked());
        EXPECT_EQ(remoteFiles(), c.order) << c.sort;
    }
    // Date: the file just written (index.html) comes last.
    w->SetRemoteSort(3);
    EXPECT_EQ(remoteFiles().last(), "index.html");
    EXPECT_EQ(remoteFiles().first(), "a.css");

    QTreeWidget *list = w->Remote->RemoteFileList;
    w->SetRemoteView(rlvMoreDetails);
    EXPECT_TRUE(w->CmdView[rlvMoreDetails]->isChecked());
    EXPECT_GT(list->columnWidth(2), 0);
    w->SetRemoteView(rlvDetails);
    EXPECT_TRUE(w->CmdView[rlvDetails]->isChecked());
    EXPECT_EQ(list->columnWidth(2), 0);
    w->SetRemoteView(rlvList);
    EXPECT_TRUE(list->isHeaderHidden());
    EXPECT_TRUE(list->isColumnHidden(1));
    EXPECT_EQ(foundation::Options.General.ftpMainRemoteView, rlvList);
    // A new window takes the stored choices.
    TfrmMain again;
    EXPECT_TRUE(again.CmdView[rlvList]->isChecked());
    EXPECT_TRUE(again.CmdFtpSort[3]->isChecked());
    EXPECT_TRUE(again.CmdFilesSort[3]->isChecked());
}

TEST_F(FtpBrowserTest, ProjectModeStartsInTheProjectsFolders)
{
    QDir().mkpath(served + "/www/css/print");
    WriteProject("Shop", site, "*.*", "", "FTP::loop\\/www/css|", "", "", false);
    SaveProjectBrowseFolder("Shop", site + "/img");
    SetCurrentProject("Shop");
    // The project store's hook, as the program installs it: the window
    // keeps the selected project's assets folder where the user browses.
    auto &keep = shell::Hooks().Publishing.SetProjectBrowseDir;
    const auto previous = keep;
    const auto restore = qScopeGuard([&] {
        keep = previous;
        foundation::Options.Settings.SelectedProject.clear();
    });
    keep = [](const QString &Name, const QString &Folder) {
        SaveProjectBrowseFolder(Name, Folder);
    };
    foundation::Options.Settings.SelectedProject = "Shop";

    TfrmMain *w = TfrmMain::ShowFtpProjectManager();
    EXPECT_EQ(w->Operation(), fdoManageProject);
    ASSERT_TRUE(WaitUntil([&] {
        return w->Remote->MyFtp->Connected() && !w->Remote->MyFtp->VeryBusy() &&
               w->Remote->MyListHelper->ShownNames().contains("print");
    })) << w->Remote->LastError.toStdString();
    EXPECT_EQ(w->Remote->MyFtp->CurrentDirectory(), "/www/css");
    EXPECT_EQ(w->Remote->FConName, "loop");
    EXPECT_EQ(w->LocalFolder(), site + "/img");
    EXPECT_EQ(TfrmMain::ShowFtpProjectManager(), w) << "one manager";
    ASSERT_TRUE(w->BrowseLocal(site + "/css"));
    TProjectFolder stored;
    ASSERT_TRUE(ReadProject("Shop", stored));
    EXPECT_EQ(stored.AssetsBrowseDir, site + "/css");
    // The explorer's page offers the project's node, which connects there
    // under the site's name.
    {
        TFilexFtpPage page;
        page.RefreshFtpSiteList();
        ASSERT_TRUE(FtpTreeHasProjectNode());
        page.lvConnections->setCurrentItem(page.lvConnections->topLevelItem(1));
        ASSERT_TRUE(page.Connect());
        EXPECT_TRUE(WaitForFolder(&page, "/www/css")) << page.LastError.toStdString();
        EXPECT_EQ(page.FConName, "loop");
    }
    // Remote folders below the project's stand for the same folders below
    // its root.
    const struct {
        const char *remote, *local;
    } mapped[] = {{"/www/css", "/"},
                  {"/www/css/", "/"},
                  {"/www/css/print", "/print/"},
                  {"/www/css/print/a/", "/print/a/"},
                  {"/www/cssx", "/"},
                  {"/other", "/"}};
    for (const auto &m : mapped)
        EXPECT_EQ(ProjectLocalFolder(m.remote), site + m.local) << m.remote;
    delete w;
    ASSERT_EQ(TfrmMain::Instance(), nullptr);

    // An assets folder outside the project is not taken.
    SaveProjectBrowseFolder("Shop", path("elsewhere"));
    QDir().mkpath(path("elsewhere"));
    SetCurrentProject("Shop");
    w = TfrmMain::ShowFtpProjectManager();
    EXPECT_EQ(w->LocalFolder(), site);
    ASSERT_TRUE(WaitUntil([&] { return w->Remote->MyFtp->Connected(); }));
    delete w;
    ASSERT_EQ(TfrmMain::Instance(), nullptr);

    // Without a remote folder the project mode connects nowhere.
    WriteProject("Plain", site, "*.*", "", "", "", "", false);
    SetCurrentProject("Plain");
    w = TfrmMain::ShowFtpProjectManager();
    EXPECT_FALSE(w->Remote->MyFtp->Connected());
    EXPECT_FALSE(FtpTreeHasProjectNode());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Answers the publish selection window with its files as listed.
void acceptPublishSelection()
{
    QTimer::singleShot(50, [] {
        if (TfmPublishProject *w = TfmPublishProject::Instance())
            w->btnPublish->click();
        else
            acceptPublishSelection();
    });
}

TEST_F(FtpBrowserTest, DropPublishWithAFolderAndWithFilesOnly)
{
    TfrmMain *w = open(fdoManage);
    testing_support::writeFile(site + "/one.css", "one\n");
    testing_support::writeFile(site + "/two.js", "two\n");
    testing_support::writeFile(site + "/assets/a.css", "a\n");
    testing_support::writeFile(site + "/assets/sub/b.js", "b\n");

    // Files only: up at once, no selection window.
    w->Remote->UploadDropped({site + "/one.css", site + "/two.js"});
    EXPECT_EQ(TfmPublishProject::Instance(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return servedBytes("two.js") == "two\n"; }));
    EXPECT_EQ(servedBytes("one.css"), "one\n");

    // A folder among them: the selection window, then a transfer window
    // that keeps the folder's shape.
    acceptPublishSelection();
    w->Remote->UploadDropped({site + "/assets", site + "/one.css"});
    ASSERT_TRUE(WaitUntil([&] { return servedBytes("assets/sub/b.js") == "b\n"; }, 30000))
        << messages.join('\n').toStdString();
    EXPECT_EQ(servedBytes("assets/a.css"), "a\n");
    // The list shows the new folder once the transfer is done.
    EXPECT_TRUE(
        WaitUntil([&] { return w->Remote->MyListHelper->ShownNames().contains("assets"); }));

    // Upload Folder takes the same way from the folder dialog.
    testing_support::writeFile(site + "/more/c.css", "c\n");
    RemoteCommandDialogs().Folder = [&](const QString &Caption, const QString &Start) {
        EXPECT_EQ(Caption, "Select Folder:");
        EXPECT_EQ(Start, site);
        return site + "/more";
    };
    acceptPublishSelection();
    w->UploadFolder();
    ASSERT_TRUE(WaitUntil([&] { return servedBytes("more/c.css") == "c\n"; }, 30000));

    // A quick connection has no stored site for a transfer window: the
    // window's own connection sends the chosen files.
    w->Remote->FConName = "127.0.0.1:" + QString::number(server.Port());
    testing_support::writeFile(site + "/quick/d/e.css", "e\n");
    acceptPublishSelection();
    w->Remote->UploadDropped({site + "/quick"});
    ASSERT_TRUE(WaitUntil([&] { return servedBytes("quick/d/e.css") == "e\n"; }, 30000))
        << messages.join('\n').toStdString();
}

TEST_F(FtpBrowserTest, DropsFromTheDesktopGoUpButOwnDragsDoNot)
{
    TfrmMain *w = open(fdoManage);
    testing_support::writeFile(site + "/dropped.css", "d\n");
    QMimeData desktop;
    desktop.setUrls({QUrl::fromLocalFile(site + "/dropped.css")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &desktop, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->Remote, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &desktop, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->Remote, &drop);
    ASSERT_TRUE(WaitUntil([&] { return servedBytes("dropped.css") == "d\n"; }));

    // Remote items dragged over their own list are no upload.
    ASSERT_TRUE(WaitUntil([&] {
        return w->Remote->MyListHelper->ShownNames().contains("dropped.css") &&
               !w->Remote->MyFtp->VeryBusy();
    }));
    SelectRemote(w->Remote, "dropped.css");
    std::unique_ptr<QMimeData> own(w->Remote->MakeDragData());
    ASSERT_TRUE(own);
    QDragEnterEvent again(QPoint(5, 5), Qt::CopyAction, own.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->Remote, &again);
    EXPECT_FALSE(again.isAccepted());
    EXPECT_TRUE(w->Remote->LastDragFolder.isEmpty()) << "asking for the formats fetches nothing";
}

TEST_F(FtpBrowserTest, RemoteItemsDraggedOutArriveWhenTheDropAsks)
{
    testing_support::writeFile(served + "/www/img/logo.png", "png");
    TfrmMain *w = open(fdoManage);
    w->Remote->MyListHelper->SetSortBase(fsbName);
    QTreeWidget *list = w->Remote->RemoteFileList;
    list->clearSelection();
    for (const char *name : {"index.html", "img"})
        list->findItems(name, Qt::MatchExactly).first()->setSelected(true);
    std::unique_ptr<QMimeData> data(w->Remote->MakeDragData());
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasUrls());
    EXPECT_EQ(data->text(), "index.html") << "an editor still gets the name";
    EXPECT_TRUE(w->Remote->LastDragFolder.isEmpty());

    // The drop reads the list: then the items come down, into a private
    // folder of their own.
    const QList<QUrl> urls = data->urls();
    const QString folder = w->Remote->LastDragFolder;
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(foundation::GetTempDir()));
    ASSERT_EQ(urls.size(), 2) << messages.join('\n').toStdString();
    EXPECT_EQ(urls[0].toLocalFile(), folder + "/index.html");
    EXPECT_EQ(testing_support::readFile(folder + "/index.html"), "<p>remote</p>\n");
    EXPECT_EQ(testing_support::readFile(folder + "/img/logo.png"), "png");
    EXPECT_TRUE(data->data("text/uri-list").startsWith("file://"));
    EXPECT_EQ(w->Remote->LastDragFolder, folder) << "one download a drag";
}

// The window shares the explorer page's site commands but names them its own way.
TEST_F(FtpBrowserTest, SiteCommandsCarryTheWindowsCaptions)
{
    TfrmMain w;
    const struct {
        const char *Name, *Caption, *Short;
    } cases[] = {{"CmdDisconnect", "D&isconnect", "Disconnect"},
                 {"CmdSiteAdd", "Add FTP Site", "Add Site"},
                 {"CmdSiteDelete", "Remove FTP Site", "Remove Site"},
                 {"CmdSiteProperties", "FTP Site Properties", "Site Properties"}};
    const auto onBar = [](QWidget *Page, QAction *A) {
        for (QToolBar *bar : Page->findChildren<QToolBar *>())
            if (bar->actions().contains(A))
                return true;
        return false;
    };
    for (const auto &c : cases) {
        QAction *a = w.Remote->findChild<QAction *>(c.Name);
        ASSERT_NE(a, nullptr) << c.Name;
        EXPECT_EQ(a->text(), c.Caption);
        EXPECT_EQ(a->iconText(), c.Short);
        EXPECT_TRUE(onBar(w.Remote, a)) << c.Name;
    }
    // Site Properties edits the site chosen in the tree.
    FtpSettings.FtpSites = {LoopSite(server, "/www")};
    w.Remote->RefreshFtpSiteList();
    QTreeWidget *sites = w.Remote->lvConnections;
    QAction *props = w.Remote->findChild<QAction *>("CmdSiteProperties");
    EXPECT_FALSE(props->isEnabled()) << "no site chosen";
    sites->setCurrentItem(sites->topLevelItem(sites->topLevelItemCount() - 1)->child(0));
    ASSERT_TRUE(props->isEnabled());
    QStringList edited;
    SetFtpSiteDialog([&](QWidget *, TFtpSiteFormValues &V, bool Editing) {
        edited << V.Label + (Editing ? " edited" : " added");
        return false;
    });
    props->trigger();
    EXPECT_EQ(edited, QStringList{"loop edited"});
    // The explorer's own page keeps its captions, and the site's properties
    // in its menu only.
    TFilexFtpPage page(nullptr);
    EXPECT_EQ(page.findChild<QAction *>("CmdDisconnect")->text(), "&Disconnect");
    EXPECT_FALSE(onBar(&page, page.findChild<QAction *>("CmdSiteProperties")));
}

// Esc stops an upload: the server keeps the file as it was and no copy of
// it, and the status line says "Stopped.", also after the listing that
// follows. While the upload runs it says "Busy...".
TEST_F(FtpBrowserTest, EscStopsAnUploadWithoutLeavingItsCopyAndSaysSo)
{
    server.Stop();
    TFtpTestServer::TOptions slow;
    slow.Throttle = 256 * 1024;
    QString error;
    ASSERT_TRUE(server.Start(served, slow, &error)) << error.toStdString();
    FtpSettings.FtpSites = {LoopSite(server, "/www")};
    FtpSettings.OverwritePrompt = false;
    testing_support::writeFile(served + "/www/big.bin", "the old file");
    const QString local = testing_support::writeFile(site + "/big.bin", QByteArray(3 << 20, 'x'));
    TfrmMain *w = open(fdoManage);
    QLabel *status = w->Remote->StatusLabel;
    w->Remote->UploadFiles({local});
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo(served + "/www/big.bin.tmp").size() > 0; }));
    EXPECT_EQ(status->text(), "Busy...");
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible()) << "Esc stops first";
    ASSERT_TRUE(WaitUntil([&] {
        return !w->Remote->Busy() && w->Remote->MyFtp->Finished(w->Remote->MyFtp->LastPosted());
    }));
    QTest::qWait(300); // a listing asked for afterwards has come and gone
    ASSERT_TRUE(WaitUntil([&] { return !w->Remote->Busy(); }));
    EXPECT_EQ(status->text(), "Stopped.");
    EXPECT_FALSE(QFileInfo::exists(served + "/www/big.bin.tmp"));
    EXPECT_EQ(servedBytes("big.bin"), "the old file");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // The next step the user takes says where it went.
    w->Remote->Refresh();
    ASSERT_TRUE(WaitUntil([&] {
        return !w->Remote->Busy() && w->Remote->MyFtp->Finished(w->Remote->MyFtp->LastPosted());
    }));
    EXPECT_TRUE(status->text().endsWith("/www")) << status->text().toStdString();
}

// A file the user renamed or made on the server is selected and takes the
// keys, so F2 or Delete act on it next.
TEST(FtpPageFocus, TheAlteredFileIsSelectedAndTakesTheKeys)
{
    QWidget window;
    auto *other = new QLineEdit(&window);
    auto *page = new TFilexFtpPage(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(other);
    layout->addWidget(page);
    for (const char *name : {"a.html", "renamed.css", "z.js"})
        page->RemoteFileList->addTopLevelItem(new QTreeWidgetItem(QStringList{name}));
    window.show();
    window.activateWindow();
    other->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(other->hasFocus());
    page->MyFtp->FOnFileAltered(QStringLiteral("renamed.css"));
    ASSERT_NE(page->RemoteFileList->currentItem(), nullptr);
    EXPECT_EQ(page->RemoteFileList->currentItem()->text(0), "renamed.css");
    EXPECT_TRUE(page->RemoteFileList->hasFocus());
    // A name not listed changes nothing.
    other->setFocus();
    page->MyFtp->FOnFileAltered(QStringLiteral("gone.txt"));
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(FtpBrowserTest, LocalSideShowsInTheManagerAndOnAsk)
{
    const auto expectShown = [](TfrmMain *W, bool Shown, const char *Why) {
        EXPECT_EQ(W->LocalFilesShown(), Shown) << Why;
        EXPECT_EQ(W->LocalPane->isVisible(), Shown) << Why;
        EXPECT_EQ(W->LeftBar->isVisible(), !Shown) << Why;
        EXPECT_EQ(W->CmdViewLocalFiles->isChecked(), Shown) << Why;
        // The local selection is the upload's source while the side shows;
        // the dialogs stand in for it while it does not.
        EXPECT_EQ(W->CmdUploadSelectedHere->isVisible(), Shown) << Why;
        EXPECT_EQ(W->CmdPut->isVisible(), !Shown) << Why;
        EXPECT_EQ(W->CmdPutDirectory->isVisible(), !Shown) << Why;
        // The remote list's menu offers the same upload commands as the bar.
        QMenu menu;
        W->Remote->FillListMenu(menu);
        QStringList captions;
        for (const QAction *a : menu.actions())
            captions << a->text();
        EXPECT_EQ(captions.contains(QStringLiteral("&Upload Selected Here")), Shown) << Why;
        EXPECT_EQ(captions.contains(QStringLiteral("&Upload Files...")), !Shown) << Why;
        EXPECT_TRUE(captions.contains(QStringLiteral("D&ownload..."))) << Why;
        // The manager opens a remote file for editing from its default item;
        // the modal dialogs open with their OK button.
        const bool manager = W->FOperation == fdoManage || W->FOperation == fdoManageProject;
        EXPECT_EQ(captions.contains(QStringLiteral("Edit File")), manager) << Why;
        EXPECT_FALSE(captions.contains(QStringLiteral("&Open Selected"))) << Why;
        EXPECT_EQ(menu.defaultAction() && menu.defaultAction()->text() == "Edit File", manager)
            << Why;
    };
    const struct {
        TFtpDialogOperation operation;
        bool shown;
    } operations[] = {{fdoOpen, false},    {fdoSave, false},  {fdoFolders, false},
                      {fdoPublish, false}, {fdoManage, true}, {fdoManageProject, true}};
    for (const auto &o : operations) {
        TfrmMain w;
        w.SetOperation(o.operation);
        w.show();
        expectShown(&w, o.shown, QByteArray::number(o.operation).constData());
    }

    // The stored share is kept within 5 to 95 %.
    const struct {
        int stored;
        double ratio;
    } ratios[] = {{0, 0.05}, {3, 0.05}, {30, 0.30}, {50, 0.50}, {97, 0.95}, {250, 0.95}};
    for (const auto &r : ratios) {
        foundation::Options.General.ftpMainPanelLeftRatioPercent = r.stored;
        TfrmMain w;
        w.resize(1200, 560);
        w.show();
        EXPECT_DOUBLE_EQ(w.PanelLeftRatio(), r.ratio) << r.stored;
        const QList<int> s = w.Splitter->sizes();
        EXPECT_NEAR(double(s[0]) / (s[0] + s[1]), r.ratio, 0.02) << r.stored;
    }

    foundation::Options.General.ftpMainPanelLeftRatioPercent = 50;
    TfrmMain *w = open(fdoManage);
    w->resize(1000, 600);
    ASSERT_TRUE(WaitUntil([&] { return w->width() == 1000; }));
    // Dragging the splitter sets the share and stores it.
    const int room = w->Splitter->width() - w->Splitter->handleWidth();
    w->Splitter->setSizes({room / 4, room - room / 4});
    emit w->Splitter->splitterMoved(room / 4, 1);
    EXPECT_NEAR(w->PanelLeftRatio(), 0.25, 0.01);
    EXPECT_EQ(foundation::Options.General.ftpMainPanelLeftRatioPercent, 25);

    // The toggle keeps the share last dragged to; only the manager's show
    // takes the stored one again.
    foundation::Options.General.ftpMainPanelLeftRatioPercent = 70;
    w->CmdViewLocalFiles->trigger();
    expectShown(w, false, "toggled off");
    EXPECT_EQ(w->TransferFolder(), QString()) << "no project, no local folder";
    w->findChild<QToolButton *>("LocalChevron")->click();
    expectShown(w, true, "the chevron");
    EXPECT_NEAR(w->PanelLeftRatio(), 0.25, 0.01);
    w->CmdViewLocalFiles->trigger();
    w->CmdViewLocalFiles->trigger();
    EXPECT_NEAR(w->PanelLeftRatio(), 0.25, 0.01);
    // A wider window keeps the share.
    w->resize(1400, 600);
    ASSERT_TRUE(WaitUntil([&] {
        const QList<int> s = w->Splitter->sizes();
        return w->width() == 1400 && std::abs(double(s[0]) / (s[0] + s[1]) - 0.25) < 0.01;
    }));

    // The reset of the manager's show, and More Details gives way to Details.
    w->SetRemoteView(rlvMoreDetails);
    w->ShowLocalFiles(false);
    w->ShowLocalFiles(true, true);
    EXPECT_DOUBLE_EQ(w->PanelLeftRatio(), 0.70);
    EXPECT_TRUE(w->CmdView[rlvDetails]->isChecked());
}

TEST_F(FtpBrowserTest, CopyLocationPutsTheSelectedItemsAddressOnTheClipboard)
{
    QStringList copied;
    RemoteCommandDialogs().Copy = [&](const QString &Text) { copied << Text; };
    TfrmMain *w = open(fdoManage);
    QTreeWidget *list = w->Remote->RemoteFileList;
    const auto select = [&](const QString &Name) {
        list->clearSelection();
        const QList<QTreeWidgetItem *> found = list->findItems(Name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << Name.toStdString();
        found.first()->setSelected(true);
        list->setCurrentItem(found.first());
    };
    QMenu menu;
    w->Remote->FillListMenu(menu);
    EXPECT_TRUE(menu.actions().contains(w->CmdCopy));
    list->clearSelection();
    EXPECT_FALSE(w->CmdCopy->isEnabled()) << "nothing selected";
    select("img");
    ASSERT_TRUE(w->CmdCopy->isEnabled());
    w->CmdCopy->trigger();
    // Ctrl+C in the list does the same.
    EXPECT_EQ(w->CmdCopy->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_TRUE(list->actions().contains(w->CmdCopy));
    select("index.html");
    w->CmdCopy->trigger();
    ASSERT_EQ(copied.size(), 2);
    EXPECT_TRUE(copied[0].endsWith("/www/img/")) << copied[0].toStdString();
    EXPECT_TRUE(copied[1].endsWith("/www/index.html")) << copied[1].toStdString();

    // Its View submenu is the toolbar's: the five views and Sort By.
    QMenu *view = nullptr;
    for (QAction *a : menu.actions())
        if (a->menu() && a->text() == "View")
            view = a->menu();
    ASSERT_NE(view, nullptr);
    QStringList views;
    for (const QAction *a : view->actions())
        views << a->text();
    EXPECT_EQ(views, QStringList({"L&arge Icons", "&Small Icons", "&List", "&Details",
                                  "&More Details", "S&ort By"}));
    view->actions().at(0)->trigger();
    EXPECT_TRUE(w->CmdView[rlvLargeIcons]->isChecked());

    // The file explorer's FTP page has no such command, and its own two views.
    TFilexFtpPage page;
    QMenu other;
    page.FillListMenu(other);
    for (const QAction *a : other.actions()) {
        EXPECT_NE(a->text(), "&Copy Location");
        if (a->menu() && a->text() == "View")
            EXPECT_EQ(a->menu()->actions().size(), 2);
    }
}

TEST_F(FtpBrowserTest, TheWindowOpensWhereItWasClosed)
{
    const QRect placed(140, 90, 720, 480);
    {
        TfrmMain first;
        first.SetOperation(fdoManage);
        first.show();
        first.setGeometry(placed);
        QCoreApplication::processEvents();
        first.close();
    }
    // A modal dialog of another operation takes the same place.
    TfrmMain second;
    second.SetOperation(fdoFolders);
    second.resize(900, 560);
    second.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(second.geometry(), placed);

    // The remote Name column takes what the others leave, within 170 to 340.
    QTreeWidget *list = second.Remote->RemoteFileList;
    for (const int width : {500, 900, 2000}) {
        second.resize(width, 480);
        QCoreApplication::processEvents();
        second.FitRemoteNameColumn();
        int others = 0;
        for (int i = 1; i < list->columnCount(); ++i)
            if (!list->isColumnHidden(i))
                others += list->columnWidth(i);
        const int expected = std::clamp(list->viewport()->width() - 20 - others, 170, 340);
        EXPECT_EQ(list->columnWidth(0), expected) << width;
    }
}

TEST_F(FtpBrowserTest, WithTheLocalSideHiddenTransfersUseTheProjectsFolder)
{
    testing_support::writeFile(served + "/www/img/logo.png", "png");
    WriteProject("Shop", site, "*.*", "", "FTP::loop\\/www|", "", "", false);
    SetCurrentProject("Shop");
    TfrmMain *w = open(fdoOpen);
    ASSERT_FALSE(w->LocalFilesShown());
    w->ChangeRemoteFolder("img");
    ASSERT_TRUE(waitRemote(w, "/www/img"));
    ASSERT_TRUE(
        WaitUntil([&] { return w->Remote->MyListHelper->ShownNames().contains("logo.png"); }));
    EXPECT_EQ(w->TransferFolder(), site + "/img/");

    // Download proposes the project's folder for /www/img; the user had no
    // local side to see it, so it is asked.
    QStringList asked;
    RemoteCommandDialogs().Folder = [&](const QString &, const QString &Start) {
        asked << Start;
        return Start;
    };
    SelectRemote(w->Remote, "logo.png");
    ASSERT_TRUE(w->CmdGet->isEnabled());
    w->CmdGet->trigger();
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(site + "/img/logo.png"); }))
        << messages.join('\n').toStdString();
    EXPECT_EQ(testing_support::readFile(site + "/img/logo.png"), "png");
    EXPECT_EQ(asked, QStringList{site + "/img/"});

    // Upload Files starts its dialog there too.
    RemoteCommandDialogs().UploadFiles = [&](QWidget *, const QString &Start) {
        asked << Start;
        return QStringList();
    };
    ASSERT_TRUE(WaitUntil([&] { return w->CmdPut->isEnabled(); }));
    w->CmdPut->trigger();
    EXPECT_EQ(asked.value(1), site + "/img/");

    // With the local side shown, its folder is the target, taken as it is.
    w->CmdViewLocalFiles->trigger();
    ASSERT_TRUE(w->BrowseLocal(site + "/css"));
    EXPECT_EQ(w->TransferFolder(), site + "/css");
    w->DownloadSelected();
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(site + "/css/logo.png"); }));
    EXPECT_EQ(asked.size(), 2) << "no question";

    // The folder tree's Download takes the folder shown (/www/img) into the
    // local side's folder as it is...
    QMenu treeMenu;
    w->Remote->FillTreeMenu(treeMenu);
    QStringList captions;
    for (const QAction *a : treeMenu.actions())
        captions << a->text();
    EXPECT_TRUE(captions.contains("&Upload Selected Here")) << captions.join('|').toStdString();
    EXPECT_FALSE(captions.contains("&Upload Files..."));
    ASSERT_TRUE(captions.contains("D&ownload..."));
    ASSERT_TRUE(WaitUntil([&] { return !w->Remote->MyFtp->VeryBusy(); }));
    w->Remote->DownloadTreeFolder();
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(site + "/css/img/logo.png"); }))
        << messages.join('\n').toStdString();
    EXPECT_EQ(asked.size(), 2) << "no question";
    // ...and without the local side it proposes the parent of the project's
    // twin folder, where the folder's own name puts it back in place.
    w->CmdViewLocalFiles->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !w->Remote->MyFtp->VeryBusy(); }));
    RemoteCommandDialogs().Folder = [&](const QString &, const QString &Start) {
        asked << Start;
        return QString();
    };
    w->Remote->DownloadTreeFolder();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(QDir::cleanPath(asked.last()), QDir::cleanPath(site));
}

} // namespace
