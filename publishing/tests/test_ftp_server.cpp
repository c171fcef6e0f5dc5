// The worker thread against a real FTP and FTPS server on 127.0.0.1.

#include "ServerFixtures.h"
#include "ThreadRecorder.h"

#include "publishing/ftp/localfiles.h"
#include "publishing/sites/knownhosts.h"

#include "testing/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace publishing;
using namespace publishing_tests;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// The size is also the seed, so a given size yields the same bytes in every run and a failure can
// be repeated. The array starts uninitialized and the loop fills every byte with a value from 0 to
// 255.
QByteArray randomBytes(int Size)
{
    QByteArray b(Size, Qt::Uninitialized);
    QRandomGenerator gen(Size);
    for (char &c : b)
        c = char(gen.bounded(256));
    return b;
}

// Gives just the permission bits: a regular file with st_mode 0100640 yields 0640. If stat fails,
// the zeroed struct yields 0, so a missing file fails the checks made with this.
unsigned modeOf(const QString &Path)
{
    struct stat st {};
    ::stat(QFile::encodeName(Path).constData(), &st);
    return st.st_mode & 0777u;
}

// Serves root over FTP and keeps the client's side in local, both inside one temporary folder, so
// tests can compare the two ends directly on disk. The server is not started here, because most
// tests need their own options.
class FtpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env = std::make_unique<testing_support::ScopedEnvironment>();
        testing_support::usePrivateUserFolders(*env, dir.filePath("home"));
        root = dir.filePath("served");
        local = dir.filePath("local");
        QDir().mkpath(root);
        QDir().mkpath(local);
    }
    void TearDown() override
    {
        server.Stop();
        env.reset();
    }

    // With Port 0 the tests ask the server for its port afterwards. A restart passes the earlier
    // port, so the connection data a thread already holds still leads to the server. A failed
    // assertion leaves only this helper, not the test that called it.
    void startServer(const TFtpTestServer::TOptions &Options = {}, int Port = 0)
    {
        QString error;
        ASSERT_TRUE(server.Start(root, Options, &error, Port)) << error.toStdString();
    }

    // A thread set up for the server, its events recorded.
    void connect(TThreadHolder &T, TThreadRecorder &R, TFtpServerType Type = fstFTP,
                 bool ExpectConnected = true)
    {
        // The port is read from the server here, so startServer has to come first.
        TFtpConnectionData c;
        c.Server = QStringLiteral("127.0.0.1");
        c.Port = server.Port();
        c.Username = server.User();
        c.Password = server.Password();
        c.ServerType = Type;
        c.Passive = true;
        T->SetAsciiExts(QString()); // byte for byte unless a test asks for ASCII
        ConnectThread(T, R, c, QString(), ExpectConnected);
    }

    QTemporaryDir dir;
    std::unique_ptr<testing_support::ScopedEnvironment> env;
    QString root, local;
    TFtpTestServer server;
};

} // namespace

TEST_F(FtpServerTest, ConnectListAndWalkWithEventsOnTheMainThreadInOrder)
{
    writeFile(root + "/a.txt", "alpha");
    writeFile(root + "/site/index.html", "<p>home</p>");
    writeFile(root + "/site/css/main.css", "body{}");
    const QByteArray blob = randomBytes(300 * 1024);
    writeFile(root + "/site/img/big.bin", blob);

    // The server's options are set when it starts, so each listing format gets its own server and
    // its own thread.
    for (const bool mlsd : {true, false}) {
        SCOPED_TRACE(mlsd ? "MLSD" : "LIST");
        TFtpTestServer::TOptions options;
        options.NoMlsd = !mlsd;
        startServer(options);
        TThreadHolder t;
        TThreadRecorder r;
        connect(t, r);
        EXPECT_EQ(r.Events,
                  (QStringList{"Busy", "ConnectedOnce", "Connected", "NeedRefresh", "Ready"}));
        EXPECT_EQ(t->CurrentDirectory(), QStringLiteral("/"));

        // Cleared before each command, so the exact lists below hold the events of that command
        // alone.
        r.Events.clear();
        ASSERT_TRUE(r.Run(t.get(), [&] { t->List(); }));
        EXPECT_EQ(r.Events, (QStringList{"Busy", "List", "Ready"}));
        const TRemoteFileList list = t->FileList();
        QStringList names;
        for (const TRemoteFileItem &i : list)
            if (i.Name != "." && i.Name != "..")
                names << i.Name;
        // The order in which the server lists entries is not part of the check, and "." and ".."
        // may or may not be among them.
        names.sort();
        EXPECT_EQ(names, (QStringList{"a.txt", "site"}));
        for (const TRemoteFileItem &i : list) {
            if (i.Name == "a.txt") {
                EXPECT_EQ(i.ItemType, ritFile);
                // "alpha" is five bytes long.
                EXPECT_EQ(i.Size, 5);
                EXPECT_TRUE(i.ModifiedDate.isValid());
            } else if (i.Name == "site") {
                EXPECT_EQ(i.ItemType, ritDirectory);
            }
        }

        // The walk: a folder and a file, down into a local folder.
        const QString into = local + (mlsd ? "/m" : "/l");
        // A folder for each pass, so files fetched with MLSD cannot pass for those fetched with
        // LIST. The download has to create it, as nothing here does.
        r.Events.clear();
        ASSERT_TRUE(r.Run(t.get(), [&] {
            // Local and remote names are paired by their index: "site" goes to into/site with all
            // that lies below it.
            t->GetFilesAndDirs({into + "/site", into + "/a.txt"}, {"site", "a.txt"});
        }));
        EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
        EXPECT_EQ(readFile(into + "/a.txt"), "alpha");
        EXPECT_EQ(readFile(into + "/site/index.html"), "<p>home</p>");
        EXPECT_EQ(readFile(into + "/site/css/main.css"), "body{}");
        EXPECT_EQ(readFile(into + "/site/img/big.bin"), blob);
        // A download grows under its part name; after success no such file may remain.
        EXPECT_FALSE(QFileInfo::exists(PartFileName(into + "/site/img/big.bin")));
        ASSERT_FALSE(r.Events.isEmpty());
        EXPECT_EQ(r.Events.first(), "Busy");
        EXPECT_EQ(r.Count("FileReceived"), 1) << "one for the whole batch";
        // The batch reports its end once, after the last file, and Ready closes the command.
        EXPECT_EQ(r.Events.mid(r.Events.size() - 2), (QStringList{"FileReceived", "Ready"}));
        EXPECT_TRUE(r.AllOnMain);
        server.Stop();
    }
}

TEST_F(FtpServerTest, UploadRenameDeleteMakeDirAndChmod)
{
    startServer();
    TThreadHolder t;
    TThreadRecorder r;
    connect(t, r);
    writeFile(local + "/x.html", "<h1>x</h1>");
    writeFile(local + "/y.css", "a{}");

    r.Events.clear();
    ASSERT_TRUE(r.Run(t.get(), [&] {
        // The folders new and new/deep do not exist on the server yet; the upload has to make them
        // on its way.
        t->PutFilesAndDirs({local + "/x.html", local + "/y.css"}, {"new/deep/x.html", "y.css"},
                           true);
    }));
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
    EXPECT_EQ(readFile(root + "/new/deep/x.html"), "<h1>x</h1>");
    EXPECT_EQ(readFile(root + "/y.css"), "a{}");
    // Uploads go to the name with ".tmp" first and are then renamed, so no such file may remain.
    EXPECT_FALSE(QFileInfo::exists(root + "/y.css.tmp"));
    EXPECT_EQ(r.Count("FileSent"), 1);
    EXPECT_EQ(r.Events.mid(r.Events.size() - 3), (QStringList{"FileSent", "NeedRefresh", "Ready"}));

    r.Events.clear();
    ASSERT_TRUE(r.Run(t.get(), [&] { t->MakeDir("made"); }));
    EXPECT_TRUE(QFileInfo(root + "/made").isDir());
    EXPECT_EQ(r.Events, (QStringList{"Busy", "NeedRefresh", "Ready"}));

    // Source and target lie in different folders, so this is a move as well as a rename.
    ASSERT_TRUE(r.Run(t.get(), [&] { t->Rename("y.css", "made/z.css"); }));
    EXPECT_FALSE(QFileInfo::exists(root + "/y.css"));
    EXPECT_EQ(readFile(root + "/made/z.css"), "a{}");

    ::chmod(QFile::encodeName(root + "/new/deep/x.html").constData(), 0644);
    r.Events.clear();
    // The mode is passed as decimal digits that read like the octal notation: the number 640 means
    // 0640. The file had 0644 before, so an ignored command would show.
    ASSERT_TRUE(r.Run(t.get(), [&] { t->Chmod("new/deep/x.html", 640, false); }));
    EXPECT_EQ(modeOf(root + "/new/deep/x.html"), 0640u);
    EXPECT_EQ(r.Events, (QStringList{"Busy", "NeedRefresh", "FileAltered", "Ready"}));
    EXPECT_EQ(r.Altered, QStringList{"new/deep/x.html"});

    // With true the command goes down the tree, and the file at its end gets 0750 just like the
    // folders.
    ASSERT_TRUE(r.Run(t.get(), [&] { t->Chmod("new", 750, true); }));
    EXPECT_EQ(modeOf(root + "/new"), 0750u);
    EXPECT_EQ(modeOf(root + "/new/deep"), 0750u);
    EXPECT_EQ(modeOf(root + "/new/deep/x.html"), 0750u);

    r.Events.clear();
    ASSERT_TRUE(r.Run(t.get(), [&] { t->DeleteFile("made/z.css"); }));
    EXPECT_FALSE(QFileInfo::exists(root + "/made/z.css"));
    EXPECT_EQ(r.Events, (QStringList{"Busy", "FileDeleted", "NeedRefresh", "Ready"}));

    // The folder still holds deep/x.html, so the removal has to empty it first.
    ASSERT_TRUE(r.Run(t.get(), [&] { t->RemoveDir("new"); }));
    EXPECT_FALSE(QFileInfo::exists(root + "/new"));
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();

    // A single download, then the same file again with the answer Skip.
    ASSERT_TRUE(r.Run(t.get(), [&] { t->ChangeDir("made"); }));
    EXPECT_EQ(t->CurrentDirectory(), QStringLiteral("/made"));
    writeFile(root + "/made/get.txt", "fetched");
    r.Events.clear();
    // The remote name is relative to /made, the folder just entered.
    ASSERT_TRUE(r.Run(t.get(), [&] { t->GetFile(local + "/got.txt", "get.txt"); }));
    EXPECT_EQ(readFile(local + "/got.txt"), "fetched");
    EXPECT_EQ(r.Events.last(), "Ready");
    EXPECT_TRUE(r.Events.contains("FileReceived"));
    r.Answer = foaCancel;
    // New content on the server makes it visible if the download runs in spite of the answer.
    writeFile(root + "/made/get.txt", "changed");
    r.Events.clear();
    ASSERT_TRUE(r.Run(t.get(), [&] { t->GetFile(local + "/got.txt", "get.txt"); }));
    EXPECT_EQ(readFile(local + "/got.txt"), "fetched");
    // Declining to overwrite ends in FileNotReceived without an Error event, since nothing went
    // wrong.
    EXPECT_EQ(r.Events, (QStringList{"Busy", "Overwrite", "FileNotReceived", "Ready"}));
    EXPECT_EQ(r.OverwriteNames.last(), local + "/got.txt");
    ASSERT_TRUE(r.Run(t.get(), [&] { t->ChangeDir(".."); }));
    EXPECT_EQ(t->CurrentDirectory(), QStringLiteral("/"));
    EXPECT_TRUE(r.AllOnMain);
}

// Text sent up in ASCII mode by a client that already wrote CR LF lands with
// every line ending CR CR LF; such a download of a text type is repaired, and
// nothing else is touched.
TEST_F(FtpServerTest, TextWhoseLinesAllCameDoubledIsRepairedOnDownload)
{
    // doubled.css has CR CR LF on all its lines and is repaired. In mixed.css one line ends in a
    // bare LF, which is enough to leave the whole file alone. doubled.bin has the same endings as
    // the first, but its extension is not in the text list set below.
    const struct {
        const char *name, *served, *expected;
    } cases[] = {
        {"doubled.css", "a{}\r\r\nb{}\r\r\n", "a{}\r\nb{}\r\n"},
        {"mixed.css", "a{}\r\r\nb{}\n", "a{}\r\r\nb{}\n"},
        {"plain.html", "<p>\r\n</p>\r\n", "<p>\r\n</p>\r\n"},
        {"doubled.bin", "a\r\r\nb\r\r\n", "a\r\r\nb\r\r\n"},
    };
    QStringList remotes, locals;
    for (const auto &c : cases) {
        writeFile(root + "/" + c.name, c.served);
        remotes << c.name;
        locals << local + "/batch/" + c.name;
    }
    startServer();
    TThreadHolder t;
    TThreadRecorder r;
    connect(t, r);
    // Must come after connect, which clears the list of text extensions.
    t->SetAsciiExts(QStringLiteral("css,html"));
    ASSERT_TRUE(r.Run(t.get(), [&] { t->GetFilesAndDirs(locals, remotes); }));
    // The same file fetched singly, since the repair has to work outside a batch too.
    ASSERT_TRUE(r.Run(t.get(), [&] { t->GetFile(local + "/one.css", "doubled.css"); }));
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
    for (const auto &c : cases)
        EXPECT_EQ(readFile(local + "/batch/" + c.name), QByteArray(c.expected)) << c.name;
    EXPECT_EQ(readFile(local + "/one.css"), "a{}\r\nb{}\r\n");
    EXPECT_EQ(readFile(root + "/doubled.css"), "a{}\r\r\nb{}\r\r\n") << "the server's copy stays";
}

TEST_F(FtpServerTest, FailuresAreReportedAndNeverShownAsDone)
{
    startServer();
    TThreadHolder t;
    TThreadRecorder r;
    connect(t, r);

    r.Events.clear();
    ASSERT_TRUE(r.Run(t.get(), [&] { t->GetFile(local + "/none.txt", "missing.txt"); }));
    // A missing remote file is reported by FileNotReceived alone, without an Error event, and
    // leaves neither the file nor its part file.
    EXPECT_EQ(r.Events, (QStringList{"Busy", "FileNotReceived", "Ready"}));
    EXPECT_FALSE(QFileInfo::exists(local + "/none.txt"));
    EXPECT_FALSE(QFileInfo::exists(PartFileName(local + "/none.txt")));

    // A batch with a missing file: the others arrive, the batch is not done.
    writeFile(root + "/one.txt", "1");
    r.Events.clear();
    ASSERT_TRUE(r.Run(t.get(), [&] {
        t->GetFiles({local + "/one.txt", local + "/two.txt"}, {"one.txt", "two.txt"});
    }));
    EXPECT_EQ(readFile(local + "/one.txt"), "1");
    // One failed file withholds the event for the whole batch, even though one.txt did arrive;
    // FailedItems tells which are missing, by their local names.
    EXPECT_EQ(r.Count("FileReceived"), 0);
    EXPECT_EQ(t->FailedItems(), QStringList{local + "/two.txt"});

    r.Events.clear();
    // Here it is the local source that is missing, so nothing may be created on the server.
    ASSERT_TRUE(r.Run(t.get(), [&] { t->PutFile(local + "/no-such-file", "x.txt", true); }));
    EXPECT_EQ(r.Count("FileSent"), 0);
    EXPECT_EQ(r.Count("Error"), 1);
    EXPECT_FALSE(QFileInfo::exists(root + "/x.txt"));

    // Deleting three missing files reports the failure once.
    r.Errors.clear();
    ASSERT_TRUE(r.Run(t.get(), [&] { t->DeleteFiles({"n1", "n1", "n1"}); }));
    EXPECT_EQ(r.Errors.size(), 1) << r.Errors.join('\n').toStdString();
}

TEST_F(FtpServerTest, ASafeUploadNeverLeavesAPartialFileUnderTheRealName)
{
    // The throttle makes the transfer last long enough for the server to be killed in its middle.
    TFtpTestServer::TOptions slow;
    slow.Throttle = 256 * 1024;
    slow.Log = true;
    startServer(slow);
    // Noted before the kill, because the restarted server has to listen on the same port.
    const int port = server.Port();
    const QByteArray old = "the old page";
    writeFile(root + "/page.bin", old);
    const QByteArray payload = randomBytes(1024 * 1024);
    writeFile(local + "/page.bin", payload);

    TThreadHolder t;
    TThreadRecorder r;
    connect(t, r);
    // The payload is 1024 KB and the server dies once more than 300 KB are through, so a part is
    // sent but never all.
    r.OnProgress = [&](qint64 Done) {
        if (Done > 300 * 1024)
            server.Kill(); // the connection drops in the middle
    };
    r.Events.clear();
    ASSERT_TRUE(r.Run(t.get(), [&] { t->PutFile(local + "/page.bin", "page.bin", true); }));
    // Without this the resumed upload below would kill the new server too.
    r.OnProgress = nullptr;
    EXPECT_EQ(r.Count("FileSent"), 0);
    EXPECT_GE(r.Count("Error"), 1);
    EXPECT_EQ(readFile(root + "/page.bin"), old) << "the real name keeps its old content";
    // With the connection gone the worker cannot remove the temporary file. The part stays under
    // ".tmp" and is what the next upload builds on.
    const qint64 partial = QFileInfo(root + "/page.bin.tmp").size();
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, payload.size());

    // Back up: the interrupted upload is resumed, not started over.
    TFtpTestServer::TOptions fast;
    fast.Log = true;
    startServer(fast, port);
    // The recorder gives this answer when the worker asks about the copy left behind; the question
    // must come exactly once.
    r.Answer = foaResume;
    r.Events.clear();
    r.Errors.clear();
    r.OverwriteNames.clear();
    // The thread keeps its connection data, so connecting again is enough after the restart.
    ASSERT_TRUE(r.Run(t.get(), [&] { t->Connect(); }));
    ASSERT_TRUE(t->Connected());
    ASSERT_TRUE(r.Run(t.get(), [&] { t->PutFile(local + "/page.bin", "page.bin", true); }));
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
    EXPECT_EQ(r.OverwriteNames.size(), 1);
    EXPECT_EQ(readFile(root + "/page.bin"), payload);
    EXPECT_FALSE(QFileInfo::exists(root + "/page.bin.tmp"));
    // APPE is the FTP command that appends to a file. Its presence in the log shows a true resume,
    // which the final content alone would not prove.
    EXPECT_TRUE(server.ServerLog().contains("APPE")) << server.ServerLog().toStdString();
    EXPECT_EQ(r.Count("FileSent"), 1);
}

TEST_F(FtpServerTest, ADownloadResumesAfterAKilledConnection)
{
    TFtpTestServer::TOptions slow;
    slow.Throttle = 256 * 1024;
    startServer(slow);
    const int port = server.Port();
    const QByteArray payload = randomBytes(1024 * 1024);
    writeFile(root + "/big.bin", payload);
    // This copy must stay untouched until the download is complete, as the first attempt checks.
    writeFile(local + "/big.bin", "an older local copy");

    TThreadHolder t;
    TThreadRecorder r;
    connect(t, r);
    r.OnProgress = [&](qint64 Done) {
        if (Done > 300 * 1024)
            server.Kill();
    };
    ASSERT_TRUE(r.Run(t.get(), [&] { t->GetFile(local + "/big.bin", "big.bin"); }))
        << r.Events.join(',').toStdString() << r.Errors.join('\n').toStdString();
    r.OnProgress = nullptr;
    EXPECT_EQ(r.Count("FileReceived"), 0);
    EXPECT_GE(r.Count("Error"), 1);
    EXPECT_EQ(readFile(local + "/big.bin"), "an older local copy");
    const QString part = PartFileName(local + "/big.bin");
    // The size of the part file is the offset from which the second attempt has to go on.
    const qint64 got = QFileInfo(part).size();
    EXPECT_GT(got, 0);
    EXPECT_LT(got, payload.size());

    TFtpTestServer::TOptions fast;
    fast.Log = true;
    startServer(fast, port);
    r.Answer = foaResume;
    ASSERT_TRUE(r.Run(t.get(), [&] { t->Connect(); }));
    // Cleared after the new login, so only errors of the resumed download count.
    r.Errors.clear();
    ASSERT_TRUE(r.Run(t.get(), [&] { t->GetFile(local + "/big.bin", "big.bin"); }));
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
    EXPECT_EQ(readFile(local + "/big.bin"), payload);
    EXPECT_FALSE(QFileInfo::exists(part));
    // REST sets the offset of the next transfer. It must equal the bytes already on disk: a
    // smaller one would repeat data, a larger one would leave a gap.
    EXPECT_TRUE(server.ServerLog().contains(QStringLiteral("REST %1").arg(got)))
        << server.ServerLog().toStdString();
}

TEST_F(FtpServerTest, RefusedRenameIsReportedAndTheUploadWaitsUnderItsTemporaryName)
{
    TFtpTestServer::TOptions options;
    // The server takes the data but refuses the last step, the rename to the real name.
    options.NoRename = true;
    startServer(options);
    writeFile(root + "/p.html", "old");
    writeFile(local + "/p.html", "new content");
    TThreadHolder t;
    TThreadRecorder r;
    connect(t, r);
    ASSERT_TRUE(r.Run(t.get(), [&] { t->PutFile(local + "/p.html", "p.html", true); }));
    EXPECT_EQ(r.Count("FileSent"), 0);
    ASSERT_EQ(r.Errors.size(), 1);
    // The server's own words have to reach the user.
    EXPECT_TRUE(r.Errors[0].contains("Renaming is not allowed")) << r.Errors[0].toStdString();
    EXPECT_EQ(readFile(root + "/p.html"), "old");
    // The upload itself was complete, so its content is kept under the temporary name; an upload
    // that breaks off half-way, tested further down, is cleaned up instead.
    EXPECT_EQ(readFile(root + "/p.html.tmp"), "new content");
}

TEST_F(FtpServerTest, SafeOverwriteKeepsTheOldPermissions)
{
    for (const bool mlsd : {true, false}) {
        SCOPED_TRACE(mlsd ? "MLSD" : "LIST");
        TFtpTestServer::TOptions options;
        options.NoMlsd = !mlsd;
        options.Log = true;
        startServer(options);
        // The first pass left "new" here, so the old content and mode are set again for the
        // second.
        writeFile(root + "/private.php", "old");
        ::chmod(QFile::encodeName(root + "/private.php").constData(), 0640);
        writeFile(local + "/private.php", "new");
        // This file has no earlier version on the server, so there are no permissions to carry
        // over.
        writeFile(local + "/fresh.php", "fresh");
        TThreadHolder t;
        TThreadRecorder r;
        connect(t, r);
        ASSERT_TRUE(r.Run(t.get(), [&] {
            t->PutFiles({local + "/private.php", local + "/fresh.php"},
                        {"private.php", "fresh.php"});
        }));
        EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
        EXPECT_EQ(readFile(root + "/private.php"), "new");
        // The exact mode is demanded only with MLSD. With LIST the check is weaker: the owner must
        // still be able to read the file, which is the bit 0400.
        if (mlsd) {
            EXPECT_EQ(modeOf(root + "/private.php"), 0640u) << server.ServerLog().toStdString();
        }
        // Never a file nobody can read, whatever the listing told.
        EXPECT_NE(modeOf(root + "/private.php") & 0400u, 0u);
        EXPECT_NE(modeOf(root + "/fresh.php") & 0400u, 0u);
        server.Stop();
    }
}

TEST_F(FtpServerTest, MailboxTakesOneCommandAtATime)
{
    startServer();
    writeFile(root + "/f.txt", "f");
    TThreadHolder t;
    TThreadRecorder r;
    connect(t, r);

    // Two commands within one poll: only the second runs.
    r.Events.clear();
    // The second command replaces the first in the mailbox: the events are those of MakeDir, with
    // no List among them.
    ASSERT_TRUE(r.Run(t.get(), [&] {
        t->List();
        t->MakeDir("second");
    }));
    EXPECT_EQ(r.Events, (QStringList{"Busy", "NeedRefresh", "Ready"}));
    EXPECT_TRUE(QFileInfo(root + "/second").isDir());

    // Abort before the worker took the command: it never runs.
    t->MakeDir("never");
    // The command is posted without Run, which would wait for it to end, so the abort can get
    // there before the worker looks.
    t->Abort();
    // That nothing happens cannot be waited for as a condition, so the test gives the worker a
    // fixed time in which the folder could have appeared.
    QThread::msleep(300);
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(root + "/never"));

    // A transfer call while a batch runs is lost; a folder change waits.
    QStringList locals, remotes;
    // Forty files keep the batch going while the two calls below are made.
    for (int i = 0; i < 40; ++i) {
        writeFile(local + QStringLiteral("/u%1.txt").arg(i), QByteArray(20000, 'u'));
        locals << local + QStringLiteral("/u%1.txt").arg(i);
        remotes << QStringLiteral("u%1.txt").arg(i);
    }
    r.Events.clear();
    t->PutFiles(locals, remotes);
    // The later calls only mean something once the worker is inside the batch.
    ASSERT_TRUE(WaitUntil([&] { return t->VeryBusy(); }, 20000));
    t->GetFile(local + "/lost.txt", "f.txt");
    t->ChangeDir("second");
    // One Ready belongs to the batch and one to the folder change that waited for it. The download
    // posted in between adds neither an event nor a file.
    ASSERT_TRUE(WaitUntil([&] { return r.Count("Ready") >= 2; }, 60000));
    EXPECT_EQ(r.Count("FileSent"), 1);
    EXPECT_FALSE(QFileInfo::exists(local + "/lost.txt"));
    EXPECT_EQ(t->CurrentDirectory(), QStringLiteral("/second"));
    // The last file of the batch is there, so the calls in between did not cut it short.
    EXPECT_TRUE(QFileInfo::exists(root + "/u39.txt"));

    // After Detach no handler runs, errors included.
    t->Detach();
    const int seen = r.Events.size();
    // This folder does not exist, so a thread still attached would bring an Error event and raise
    // the count.
    t->ChangeDir("/does/not/exist");
    QThread::msleep(400);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.Events.size(), seen);
}

TEST_F(FtpServerTest, AnIdleConnectionIsKeptAliveQuietly)
{
    TFtpTestServer::TOptions options;
    options.Log = true;
    startServer(options);
    TThreadHolder t;
    // Short timings, set before the connection starts, let two NOOPs arrive well within the wait
    // below.
    t->SetKeepAliveTimings(300, 300, 100);
    TThreadRecorder r;
    connect(t, r);
    r.Events.clear();
    ASSERT_TRUE(WaitUntil([&] { return server.ServerLog().count("NOOP") >= 2; }, 15000))
        << server.ServerLog().toStdString();
    // Events still queued for this thread are handled first; otherwise the empty list would prove
    // nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.Events.isEmpty()) << r.Events.join(',').toStdString();
    // A command after the idle time shows that the connection still works and that the NOOPs did
    // not upset the order of replies.
    ASSERT_TRUE(r.Run(t.get(), [&] { t->List(); }));
    EXPECT_EQ(r.Events, (QStringList{"Busy", "List", "Ready"}));
}

// --- FTPS ---------------------------------------------------------------------------

TEST_F(FtpServerTest, CertificatesNobodyVouchesForNeedTheUsersChoice)
{
    TFtpTestServer::TOptions tls;
    tls.Tls = QStringLiteral("explicit");
    startServer(tls);
    // Host identities are looked up by host, port and kind, so the restarted server needs the same
    // port to count as the same host.
    const int port = server.Port();
    writeFile(root + "/secure.txt", "over tls");

    {
        // Refused: no connection, nothing remembered.
        TThreadHolder t;
        TThreadRecorder r;
        r.Trust = false;
        // The last argument tells the helper that no connection is expected.
        connect(t, r, fstFTPSExplicit, false);
        ASSERT_EQ(r.Identities.size(), 1);
        const THostIdentity &id = r.Identities[0];
        EXPECT_EQ(id.Kind, QStringLiteral("tls"));
        EXPECT_TRUE(id.Fingerprint.startsWith("SHA256:"));
        EXPECT_FALSE(id.Changed);
        EXPECT_TRUE(id.Details.contains("corvane-test-server")) << id.Details.toStdString();
        EXPECT_EQ(r.Count("Connected"), 0);
        // The refused fingerprint must stay unknown, or the next connection would be made without
        // a question.
        EXPECT_EQ(TKnownHosts::Instance().Check("127.0.0.1", port, "tls", id.Fingerprint),
                  TKnownHosts::Unknown);
    }
    QString fingerprint;
    {
        // Accepted: remembered, and the data channel is protected too.
        TThreadHolder t;
        TThreadRecorder r;
        r.Trust = true;
        connect(t, r, fstFTPSExplicit);
        ASSERT_EQ(r.Identities.size(), 1);
        // Kept to compare with the one the new certificate gives.
        fingerprint = r.Identities[0].Fingerprint;
        ASSERT_TRUE(r.Run(t.get(), [&] { t->GetFile(local + "/secure.txt", "secure.txt"); }));
        EXPECT_EQ(readFile(local + "/secure.txt"), "over tls");
        writeFile(local + "/up.txt", "up over tls");
        ASSERT_TRUE(r.Run(t.get(), [&] { t->PutFile(local + "/up.txt", "up.txt", true); }));
        EXPECT_EQ(readFile(root + "/up.txt"), "up over tls");
    }
    {
        // Known now: no question.
        TThreadHolder t;
        // A new thread and recorder, so the answer given before can only come from the known
        // hosts. No Trust is set here, as no question may be asked.
        TThreadRecorder r;
        connect(t, r, fstFTPSExplicit);
        EXPECT_TRUE(r.Identities.isEmpty());
    }
    // The server's certificate changes: asked again, marked as changed, refused.
    QString error;
    ASSERT_TRUE(server.NewCertificate(&error)) << error.toStdString();
    // Same port but a new certificate: the known host now shows another fingerprint.
    startServer(tls, port);
    TThreadHolder t;
    TThreadRecorder r;
    r.Trust = false;
    connect(t, r, fstFTPSExplicit, false);
    ASSERT_EQ(r.Identities.size(), 1);
    EXPECT_TRUE(r.Identities[0].Changed);
    EXPECT_NE(r.Identities[0].Fingerprint, fingerprint);
    // Refusing the new certificate must leave the remembered one in place, so a later connection
    // is still measured against it.
    EXPECT_EQ(TKnownHosts::Instance().Fingerprint("127.0.0.1", port, "tls"), fingerprint);
    ASSERT_FALSE(r.Errors.isEmpty());
    EXPECT_TRUE(r.Errors.last().contains("changed")) << r.Errors.last().toStdString();
}

// An expired certificate is called expired, with its dates, not only by
// the first fault OpenSSL finds in it (that it signs itself).
TEST_F(FtpServerTest, AnExpiredCertificateIsCalledExpired)
{
    QString error;
    // The second argument asks for a certificate that has already expired.
    ASSERT_TRUE(server.NewCertificate(&error, true)) << error.toStdString();
    TFtpTestServer::TOptions tls;
    tls.Tls = QStringLiteral("explicit");
    startServer(tls);
    TThreadHolder t;
    TThreadRecorder r;
    r.Trust = false;
    connect(t, r, fstFTPSExplicit, false);
    ASSERT_EQ(r.Identities.size(), 1);
    const THostIdentity &id = r.Identities[0];
    EXPECT_TRUE(id.Expired);
    EXPECT_FALSE(id.NotYetValid);
    EXPECT_TRUE(id.ValidFrom.contains("2020") && id.ValidTo.contains("Dec 31"))
        << id.ValidFrom.toStdString() << " / " << id.ValidTo.toStdString();
    const QString text = HostPromptText(id);
    EXPECT_TRUE(text.contains(
        QStringLiteral("has EXPIRED: it was valid from %1 to %2").arg(id.ValidFrom, id.ValidTo)))
        << text.toStdString();
    // The certificate is self-signed as well, but the prompt has to name the expiry and not that
    // other fault.
    EXPECT_FALSE(text.contains("no authority vouches")) << text.toStdString();
}

TEST_F(FtpServerTest, ImplicitTlsAndTheClearListingFallback)
{
    // Pairs the server's TLS mode with the client type that fits it; the listing fallback is
    // switched on for explicit TLS alone.
    struct Case {
        const char *tls;
        TFtpServerType type;
        bool fallback;
    } cases[] = {{"implicit", fstFTPSImplicit, false}, {"explicit", fstFTPSExplicit, true}};
    writeFile(root + "/f.txt", "tls data");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tls);
        TFtpTestServer::TOptions options;
        options.Tls = QString::fromLatin1(c.tls);
        options.FallbackList = c.fallback;
        startServer(options);
        TThreadHolder t;
        TThreadRecorder r;
        r.Trust = true;
        connect(t, r, c.type);
        ASSERT_TRUE(r.Run(t.get(), [&] { t->List(); }));
        EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
        // Only the presence of f.txt counts, not its place or what else is listed.
        bool found = false;
        for (const TRemoteFileItem &i : t->FileList())
            found = found || i.Name == "f.txt";
        EXPECT_TRUE(found);
        ASSERT_TRUE(r.Run(t.get(), [&] { t->GetFile(local + "/f.txt", "f.txt"); }));
        EXPECT_EQ(readFile(local + "/f.txt"), "tls data");
        server.Stop();
    }
}

// A data channel that could not resume the control connection's TLS session
// and that the server drops without saying why (no "522") is tried once
// more on a new login, whose fresh session serves it.
TEST_F(FtpServerTest, AnUnresumedDataChannelDroppedWithoutAReasonIsTriedOnANewLogin)
{
    writeFile(root + "/down.txt", "from the server");
    writeFile(local + "/up.txt", "to the server");
    // A listing, a download and an upload each open a data channel of their own, so each kind has
    // to survive the drop.
    const struct {
        const char *Name;
        std::function<void(TFtpThread *)> Command;
    } cases[] = {
        {"listing", [](TFtpThread *T) { T->List(); }},
        {"download", [&](TFtpThread *T) { T->GetFile(local + "/down.txt", "down.txt"); }},
        {"upload", [&](TFtpThread *T) { T->PutFile(local + "/up.txt", "up.txt", true); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TFtpTestServer::TOptions options;
        options.Tls = QStringLiteral("explicit");
        options.DropUnresumed = 1;
        options.Log = true;
        startServer(options);
        TThreadHolder t;
        TThreadRecorder r;
        r.Trust = true;
        connect(t, r, fstFTPSExplicit);
        // Reads the log anew at each call, so the same count can be taken before and after the
        // command.
        const auto logins = [&] { return server.ServerLog().count("USER 'tester' logged in"); };
        const qsizetype before = logins();
        ASSERT_TRUE(r.Run(t.get(), [&] { c.Command(t.get()); }));
        EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
        // Exactly one login more: none would mean that no second try was made, and further ones
        // that the worker kept trying. The lack of errors above shows that the user hears nothing
        // of it.
        EXPECT_EQ(logins(), before + 1) << server.ServerLog().right(3000).toStdString();
        server.Stop();
    }
    // The files stay on disk when the servers stop, so their content can be checked after the
    // loop.
    EXPECT_EQ(readFile(local + "/down.txt"), "from the server");
    EXPECT_EQ(readFile(root + "/up.txt"), "to the server");
}

// An upload that stops half-way, by the user or by the server, leaves no
// temporary copy on the server, and the file itself as it was.
TEST_F(FtpServerTest, AStoppedOrFailedUploadLeavesNoTemporaryFile)
{
    const QByteArray payload = randomBytes(1024 * 1024);
    writeFile(local + "/page.bin", payload);
    // The user stops the upload after more than 200 KB of 1024 KB; the server cuts it at 300 KB.
    // Both must end the same way.
    for (const bool byUser : {true, false}) {
        SCOPED_TRACE(byUser ? "stopped" : "cut by the server");
        TFtpTestServer::TOptions options;
        options.Throttle = 256 * 1024;
        if (!byUser)
            options.CutUploads = 300 * 1024;
        startServer(options);
        writeFile(root + "/page.bin", "the old page");
        TThreadHolder t;
        TThreadRecorder r;
        connect(t, r);
        r.OnProgress = [&](qint64 Done) {
            if (byUser && Done > 200 * 1024)
                t->Abort();
        };
        ASSERT_TRUE(r.Run(t.get(), [&] { t->PutFile(local + "/page.bin", "page.bin", true); }));
        r.OnProgress = nullptr;
        EXPECT_EQ(r.Count("FileSent"), 0);
        EXPECT_EQ(r.Count("Error"), 1) << r.Errors.join('\n').toStdString();
        // Only the transfer ended and the login still stands, which lets the worker delete the
        // temporary file. After a killed server it cannot, and the part stays.
        EXPECT_TRUE(t->Connected());
        EXPECT_FALSE(QFileInfo::exists(root + "/page.bin.tmp"));
        EXPECT_EQ(readFile(root + "/page.bin"), "the old page");
        server.Stop();
    }
}

TEST_F(FtpServerTest, WrongPasswordAndNoServerAreReported)
{
    startServer();
    TThreadHolder t;
    TThreadRecorder r;
    // Attached by hand instead of through connect, because that helper fills in the right
    // password.
    r.Attach(t.get());
    TFtpConnectionData c;
    c.Server = "127.0.0.1";
    c.Port = server.Port();
    c.Username = server.User();
    c.Password = "wrong";
    c.Passive = true;
    t->SetConnection(c);
    ASSERT_TRUE(r.Run(t.get(), [&] { t->Connect(); }));
    EXPECT_FALSE(t->Connected());
    ASSERT_EQ(r.Errors.size(), 1);
    // The port stays in c but nothing listens there any more.
    server.Stop();
    // With the right password the second failure can only come from the absent server.
    c.Password = server.Password();
    t->SetConnection(c);
    ASSERT_TRUE(r.Run(t.get(), [&] { t->Connect(); }));
    EXPECT_FALSE(t->Connected());
    // The count runs over both attempts, so this is one error for each.
    EXPECT_EQ(r.Errors.size(), 2);
    EXPECT_EQ(r.Count("Connected"), 0);
}

TEST_F(FtpServerTest, ProgramExitEndsTransfersWithinItsBound)
{
    TFtpTestServer::TOptions slow;
    slow.Throttle = 64 * 1024;
    startServer(slow);
    // The file is 32 times the throttle value, so the transfer is far from its end when the
    // shutdown comes.
    writeFile(root + "/slow.bin", randomBytes(2 * 1024 * 1024));
    TThreadHolder t;
    TThreadRecorder r;
    connect(t, r);
    // The URL shows the host and port but neither user name nor password.
    EXPECT_EQ(t->Url(), QStringLiteral("ftp://127.0.0.1:%1/").arg(server.Port()));
    // Posted without Run, which would wait for the transfer to finish.
    t->GetFile(local + "/slow.bin", "slow.bin");
    // Waits until data has arrived, so the shutdown meets a running transfer and not one about to
    // start.
    ASSERT_TRUE(WaitUntil([&] { return r.LastDone > 0; }));
    QElapsedTimer timer;
    timer.start();
    TFtpThread::ShutdownAll(3000);
    // The bound given to ShutdownAll is 3000 ms; the other 500 allow for the measuring and a busy
    // machine.
    EXPECT_LT(timer.elapsed(), 3500);
    EXPECT_TRUE(WaitUntil([&] { return t.Thread.isNull(); }, 5000)) << "the thread ended";
    // The broken-off download must not stand under the real name.
    EXPECT_FALSE(QFileInfo::exists(local + "/slow.bin"));
}
