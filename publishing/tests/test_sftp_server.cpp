// The worker thread against OpenSSH's sshd on 127.0.0.1.

#include "ServerFixtures.h"
#include "ThreadRecorder.h"

#include "publishing/ftp/localfiles.h"
#include "publishing/sftp/sshkeys.h"
#include "publishing/sites/knownhosts.h"

#include "foundation/constants.h"
#include "foundation/prompts.h"
#include "shell/startup/startup.h"
#include "testing/FullDisk.h"
#include "testing/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace publishing;
using namespace publishing_tests;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// The seed comes from the size, so the same size gives the same bytes on each run and a failure
// can be repeated. All 256 byte values can occur, line breaks and zeros among them, so a text
// conversion on the way would show up.
QByteArray sftpRandomBytes(int Size)
{
    // The buffer starts uninitialized, which is fine because the loop writes each byte.
    QByteArray b(Size, Qt::Uninitialized);
    QRandomGenerator gen(Size + 7);
    for (char &c : b)
        c = char(gen.bounded(256));
    return b;
}

// Uses lstat, so a symbolic link is described itself and not its target. The struct starts zeroed,
// so a path that does not exist yields zeros.
struct stat statOf(const QString &Path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(Path).constData(), &st);
    return st;
}

// Gives each test its own temporary folder, private user folders and a running server. The remote
// side is the "served" folder and downloads go to "local", so a test can check both ends through
// the file system.
class SftpServerTest : public ::testing::Test {
protected:
    // The private user folders are set up before the server starts or a client runs. If the server
    // does not start, the assert keeps the test body from running, but TearDown still does its
    // work.
    void SetUp() override
    {
        env = std::make_unique<testing_support::ScopedEnvironment>();
        testing_support::usePrivateUserFolders(*env, dir.filePath("home"));
        root = dir.filePath("served");
        local = dir.filePath("local");
        QDir().mkpath(root);
        QDir().mkpath(local);
        // The pass phrase cache outlives a single test. A phrase left in it would keep the prompt
        // from being called and upset the tests that count prompts.
        ClearKeyPassPhraseCache();
        QString error;
        ASSERT_TRUE(server.Start({}, &error)) << error.toStdString();
    }
    void TearDown() override
    {
        server.Stop();
        // The handler a test installs captures that test's local variables by reference, so it has
        // to go before the next test could call it.
        SetKeyPassPhrasePrompt(nullptr);
        ClearKeyPassPhraseCache();
        // The log switch is global and one test turns it on, so it is put back here for the tests
        // that follow.
        shell::FtpLog = false;
        env.reset();
    }

    // Reads the port from the running server at the time of the call. After a start on another
    // port, a test has to call this again and not reuse an older result.
    TFtpConnectionData data() const
    {
        TFtpConnectionData c;
        c.Server = QStringLiteral("127.0.0.1");
        c.Port = server.Port();
        c.Username = server.User();
        c.Password = server.Password();
        c.ServerType = fstSFTP;
        return c;
    }

    // Passes the served folder as the one the session should begin in. A login with another start
    // folder has to call ConnectThread itself, as the chroot test does.
    void connect(TThreadHolder &T, TThreadRecorder &R, const TFtpConnectionData &C,
                 bool ExpectConnected = true)
    {
        ConnectThread(T, R, C, root, ExpectConnected);
    }

    // Members are destroyed in reverse order, so the server goes before the environment and the
    // temporary folder goes last.
    QTemporaryDir dir;
    std::unique_ptr<testing_support::ScopedEnvironment> env;
    QString root, local;
    TSshTestServer server;
};

} // namespace

TEST_F(SftpServerTest, PasswordLoginListWalkAndFileCommands)
{
    writeFile(root + "/a.txt", "alpha");
    writeFile(root + "/site/index.html", "<p>home</p>");
    // 3 MiB plus 17 bytes is 3145745, an odd size, so the last block of the transfer is a short
    // one.
    const QByteArray blob = sftpRandomBytes(3 * 1024 * 1024 + 17);
    writeFile(root + "/site/img/big.bin", blob);

    TThreadHolder t;
    TThreadRecorder r;
    // The key of the test server is unknown in the fresh user folders, so the recorder has to
    // accept it or the login stops there.
    r.Trust = true;
    connect(t, r, data());
    // The exact order matters: the host is verified before the connection is reported, and "Ready"
    // closes the command.
    EXPECT_EQ(r.Events, (QStringList{"Busy", "VerifyHost", "ConnectedOnce", "Connected",
                                     "NeedRefresh", "Ready"}));
    EXPECT_EQ(t->CurrentDirectory(), root);

    // Cleared before a command so that the comparison after it sees that command's events alone.
    r.Events.clear();
    ASSERT_TRUE(r.Run(t.get(), [&] { t->List(); }));
    EXPECT_EQ(r.Events, (QStringList{"Busy", "List", "Ready"}));
    bool sawFile = false, sawDir = false;
    for (const TRemoteFileItem &i : t->FileList()) {
        if (i.Name == "a.txt") {
            sawFile = true;
            EXPECT_EQ(i.Size, 5);
            EXPECT_EQ(i.ItemType, ritFile);
            // The test process itself created the file, so this holds when the tests run as root.
            EXPECT_EQ(i.OwnerName, QStringLiteral("root"));
            // One type character and nine permission characters.
            EXPECT_EQ(i.ItemAttrib.size(), 10);
            // Just the day is compared, since SFTP carries whole seconds where the local file time
            // can have fractions.
            EXPECT_EQ(i.ModifiedDate.date(), QFileInfo(root + "/a.txt").lastModified().date());
        }
        sawDir = sawDir || (i.Name == "site" && i.ItemType == ritDirectory);
    }
    EXPECT_TRUE(sawFile && sawDir);

    r.Events.clear();
    // The two lists belong together by index: the remote folder "site" goes to the local path in
    // the same place, with its subfolders.
    ASSERT_TRUE(r.Run(t.get(), [&] { t->GetFilesAndDirs({local + "/site"}, {"site"}); }));
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
    EXPECT_EQ(readFile(local + "/site/index.html"), "<p>home</p>");
    EXPECT_EQ(readFile(local + "/site/img/big.bin"), blob);
    EXPECT_EQ(r.Events.first(), "Busy");
    // What comes between "Busy" and these two is left open, so just the ends of the sequence are
    // fixed.
    EXPECT_EQ(r.Events.mid(r.Events.size() - 2), (QStringList{"FileReceived", "Ready"}));

    writeFile(local + "/up.html", "<b>up</b>");
    // Neither "made" nor "made/deeper" exists on the server yet, so the upload has to create both.
    ASSERT_TRUE(r.Run(
        t.get(), [&] { t->PutFilesAndDirs({local + "/up.html"}, {"made/deeper/up.html"}, true); }));
    EXPECT_EQ(readFile(root + "/made/deeper/up.html"), "<b>up</b>");

    ASSERT_TRUE(r.Run(t.get(), [&] { t->MakeDir("empty"); }));
    EXPECT_TRUE(QFileInfo(root + "/empty").isDir());
    // From here on each command builds on the one before: the file renamed here is the one whose
    // mode is changed and which is then deleted. Remote names are relative to the current folder,
    // still the served root.
    ASSERT_TRUE(r.Run(t.get(), [&] { t->Rename("a.txt", "empty/b.txt"); }));
    EXPECT_EQ(readFile(root + "/empty/b.txt"), "alpha");
    ASSERT_TRUE(r.Run(t.get(), [&] { t->Chmod("empty/b.txt", 640, false); }));
    // The mode goes in as decimal 640 and arrives as octal 0640. The mask drops the file type bits
    // that st_mode also holds.
    EXPECT_EQ(statOf(root + "/empty/b.txt").st_mode & 0777u, 0640u);
    ASSERT_TRUE(r.Run(t.get(), [&] { t->DeleteFile("empty/b.txt"); }));
    EXPECT_FALSE(QFileInfo::exists(root + "/empty/b.txt"));
    // The folder still holds deeper/up.html, so this shows that a whole tree is removed and not
    // just an empty folder.
    ASSERT_TRUE(r.Run(t.get(), [&] { t->RemoveDir("made"); }));
    EXPECT_FALSE(QFileInfo::exists(root + "/made"));
    ASSERT_TRUE(r.Run(t.get(), [&] { t->ChangeDir("site"); }));
    EXPECT_EQ(t->CurrentDirectory(), root + "/site");
    r.Errors.clear();
    // Run returns true for a command that failed, too: it tells that the command finished. The
    // failure shows in Errors, and the current folder must stay what it was.
    ASSERT_TRUE(r.Run(t.get(), [&] { t->ChangeDir("nowhere"); }));
    ASSERT_EQ(r.Errors.size(), 1);
    EXPECT_TRUE(r.Errors[0].startsWith("Unable to change directory.")) << r.Errors[0].toStdString();
    EXPECT_EQ(t->CurrentDirectory(), root + "/site");
    EXPECT_TRUE(r.AllOnMain);

    r.Events.clear();
    ASSERT_TRUE(r.Run(t.get(), [&] { t->Disconnect(); }));
    // A disconnect ends with "Disconnected" and is not followed by "Ready".
    EXPECT_EQ(r.Events, (QStringList{"Busy", "Disconnected"}));
    EXPECT_FALSE(t->Connected());
}

TEST_F(SftpServerTest, KeyFilesWithAndWithoutPassPhrase)
{
    struct Case {
        const char *what;
        QString key;
        bool prompt;
    } cases[] = {{"plain key", server.KeyFile(), false},
                 {"OpenSSH key with phrase", server.PhraseKeyFile(), true},
                 {"PEM key with phrase", server.PemPhraseKeyFile(), true}};
    TKnownHosts::Instance(); // trust asked once per run of the test
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int prompts = 0;
        // Counts its calls, hands out the phrase and returns true for an answer given. It refers
        // to the counter of this round, so each round installs a new one.
        SetKeyPassPhrasePrompt([&](QString &Phrase) {
            ++prompts;
            Phrase = server.KeyPhrase();
            return true;
        });
        TFtpConnectionData d = data();
        d.Password = QStringLiteral("not the password"); // only the key can log in
        d.KeyFile = c.key;
        // The phrase is settled here, before the worker thread exists, and travels to it inside
        // the connection data. For the plain key the prompt must not be called at all.
        d.KeyPassPhrase = ResolveKeyPassPhrase(d.KeyFile, QString());
        EXPECT_EQ(prompts, c.prompt ? 1 : 0);
        TThreadHolder t;
        TThreadRecorder r;
        r.Trust = true;
        connect(t, r, d);
        // A second connect with the same key file asks nothing.
        EXPECT_EQ(ResolveKeyPassPhrase(d.KeyFile, QString()), d.KeyPassPhrase);
        EXPECT_EQ(prompts, c.prompt ? 1 : 0);
    }

    // Neither key nor password: refused as the user would read it.
    TFtpConnectionData d = data();
    // No key file is set, so the wrong password is all the login has, and connect is told to
    // expect a failure.
    d.Password = QStringLiteral("wrong");
    TThreadHolder t;
    TThreadRecorder r;
    r.Trust = true;
    connect(t, r, d, false);
    ASSERT_FALSE(r.Errors.isEmpty());
    EXPECT_EQ(r.Errors.last(), QStringLiteral("Access Denied."));
}

TEST_F(SftpServerTest, HostKeysAreCheckedAndAChangedOneRefused)
{
    // Known hosts are stored by host and port, so later starts must use this same port to count as
    // the same server.
    const int port = server.Port();
    {
        // Nobody answers (no handler, no prompt installed): refused.
        TThreadHolder t;
        TThreadRecorder r;
        r.Attach(t.get());
        // Cleared after Attach, which hooks up the recorder, so that the recorder does not answer
        // the host key question.
        t->FOnVerifyHost = nullptr;
        t->SetConnection(data());
        ASSERT_TRUE(r.Run(t.get(), [&] { t->Connect(); }));
        EXPECT_FALSE(t->Connected());
    }
    QString fingerprint;
    {
        QString shown;
        // The prompt handler lasts until the end of this block, so the later connections run
        // without it. The thread is declared after it and so is gone before the handler and the
        // text it writes to.
        foundation::ScopedPromptHandlers prompts(
            nullptr, [&](const QString &Text, foundation::MessageKind, foundation::PromptButtons,
                         foundation::PromptAnswer, const QString &) {
                shown = Text;
                return foundation::PromptAnswer::Yes;
            });
        TThreadHolder t;
        TThreadRecorder r;
        r.Attach(t.get());
        t->FOnVerifyHost = nullptr; // the user is asked
        t->SetConnection(data());
        ASSERT_TRUE(r.Run(t.get(), [&] { t->Connect(); }));
        EXPECT_TRUE(t->Connected()) << r.Errors.join('\n').toStdString();
        EXPECT_TRUE(shown.contains("SHA256:")) << shown.toStdString();
        // Accepting the prompt stored the key. The fingerprint is kept outside the block because
        // the later steps compare against it.
        fingerprint = TKnownHosts::Instance().Fingerprint("127.0.0.1", port, "ssh-ed25519");
        EXPECT_TRUE(shown.contains(fingerprint));
    }
    {
        TThreadHolder t;
        TThreadRecorder r;
        // The recorder was not told to trust anything, so this connects just because the key is
        // already known.
        connect(t, r, data());
        EXPECT_TRUE(r.Identities.isEmpty()) << "known now";
    }
    QString error;
    // The new key on the old port makes this a known server whose key differs. On another port it
    // would merely be an unknown one.
    ASSERT_TRUE(server.NewHostKey(&error)) << error.toStdString();
    ASSERT_TRUE(server.Start({}, &error, port)) << error.toStdString();
    TThreadHolder t;
    TThreadRecorder r;
    r.Trust = false;
    connect(t, r, data(), false);
    ASSERT_EQ(r.Identities.size(), 1);
    EXPECT_TRUE(r.Identities[0].Changed);
    EXPECT_NE(r.Identities[0].Fingerprint, fingerprint);
    // Refusing the new key must leave the remembered fingerprint as it was.
    EXPECT_EQ(TKnownHosts::Instance().Fingerprint("127.0.0.1", port, "ssh-ed25519"), fingerprint);
    ASSERT_FALSE(r.Errors.isEmpty());
    EXPECT_TRUE(r.Errors.last().contains("changed"));

    // A key of another type than the one remembered is a change too, not
    // a new server; once accepted, it takes the old one's place.
    ASSERT_TRUE(TKnownHosts::Instance().Forget("127.0.0.1", port, "ssh-ed25519"));
    // The made-up ecdsa entry is now the sole one for this host and port, while the server goes on
    // offering its ed25519 key.
    ASSERT_TRUE(TKnownHosts::Instance().Remember("127.0.0.1", port, "ecdsa-sha2-nistp256",
                                                 "SHA256:remembered"));
    // The refusal has to come first: it leaves the ecdsa entry in place, so the second round meets
    // the same change again. Accepting first would make the key known and leave the other round
    // nothing to ask.
    for (const bool accept : {false, true}) {
        TThreadHolder other;
        TThreadRecorder seen;
        seen.Trust = accept;
        connect(other, seen, data(), accept);
        ASSERT_EQ(seen.Identities.size(), 1);
        EXPECT_TRUE(seen.Identities[0].Changed);
        EXPECT_TRUE(seen.Identities[0].Details.contains("ecdsa-sha2-nistp256"))
            << seen.Identities[0].Details.toStdString();
    }
    // The accepted key replaced the ecdsa entry; had it been added beside it, two kinds would be
    // listed.
    EXPECT_EQ(TKnownHosts::Instance().KindsFor("127.0.0.1", port), QStringList{"ssh-ed25519"});
}

TEST_F(SftpServerTest, AServerWithOnlyLegacyCiphersConnectsOnTheRetry)
{
    QString error;
    TSshTestServer::TOptions legacy;
    // With this single cipher on the server the first attempt finds none in common, and the
    // second, with everything enabled, gets through.
    legacy.Ciphers = QStringLiteral("3des-cbc");
    ASSERT_TRUE(server.Start(legacy, &error)) << error.toStdString();
    // The log folder and the switch are set before the connection is made, so the log also holds
    // the first, failed attempt.
    foundation::AppFolders.LogsFolder = dir.filePath("logs/");
    shell::FtpLog = true;
    TThreadHolder t;
    TThreadRecorder r;
    r.Trust = true;
    connect(t, r, data());
    // The closing line "FTP Log Ended" is checked below, so the session has to end before the file
    // is read.
    ASSERT_TRUE(r.Run(t.get(), [&] { t->Disconnect(); }));
    const QString log = QString::fromUtf8(readFile(dir.filePath("logs/ftp.127.0.0.1.log")));
    EXPECT_TRUE(log.contains("Attempting to connect with AutoAdjustCiphers")) << log.toStdString();
    EXPECT_TRUE(log.contains("Retrying with all ciphers/algorithms enabled"));
    EXPECT_TRUE(log.contains("Successfully connected on retry"));
    EXPECT_TRUE(log.contains("FTP Log Ended"));
    EXPECT_FALSE(log.contains(server.Password())) << "no secret in the log";
}

TEST_F(SftpServerTest, TransfersResumeAfterAKilledConnection)
{
    const int port = server.Port();
    // 12 MiB is large enough for progress to be reported while part of the file is still to come.
    const QByteArray payload = sftpRandomBytes(12 * 1024 * 1024);
    writeFile(root + "/big.bin", payload);
    TThreadHolder t;
    TThreadRecorder r;
    r.Trust = true;
    connect(t, r, data());

    // Download: cut after the first block.
    r.OnProgress = [&](qint64 Done) {
        // Both ends are left out: at 0 there would be no partial file to resume, and at the full
        // size nothing would be left to cut.
        if (Done > 0 && Done < payload.size())
            server.Kill();
    };
    ASSERT_TRUE(r.Run(t.get(), [&] { t->GetFile(local + "/big.bin", "big.bin"); }));
    // Taken off before the next transfer, or the resumed download would kill the server again.
    r.OnProgress = nullptr;
    EXPECT_EQ(r.Count("FileReceived"), 0);
    EXPECT_FALSE(QFileInfo::exists(local + "/big.bin")) << "nothing under the real name";
    // The received bytes wait under the partial name, and the real name appears when the file is
    // whole. The size must lie strictly between nothing and everything, or the transfer was not
    // interrupted midway.
    const qint64 got = QFileInfo(PartFileName(local + "/big.bin")).size();
    EXPECT_GT(got, 0);
    EXPECT_LT(got, payload.size());
    EXPECT_FALSE(t->Connected());

    QString error;
    // The same port again, because the thread keeps the connection data it was given at first.
    ASSERT_TRUE(server.Start({}, &error, port)) << error.toStdString();
    ASSERT_TRUE(r.Run(t.get(), [&] { t->Connect(); }));
    ASSERT_TRUE(t->Connected());
    // The recorder's reply when the transfer asks what to do with what is already there.
    r.Answer = foaResume;
    r.Errors.clear();
    ASSERT_TRUE(r.Run(t.get(), [&] { t->GetFile(local + "/big.bin", "big.bin"); }));
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
    EXPECT_EQ(readFile(local + "/big.bin"), payload);
    EXPECT_EQ(r.Count("FileReceived"), 1);

    // Upload over an existing file: cut, the old content stays; resumed.
    writeFile(root + "/site.bin", "old content");
    writeFile(local + "/site.bin", payload);
    r.Answer = foaOverwrite;
    r.OnProgress = [&](qint64 Done) {
        if (Done > 0 && Done < payload.size())
            server.Kill();
    };
    ASSERT_TRUE(r.Run(t.get(), [&] { t->PutFile(local + "/site.bin", "site.bin", true); }));
    r.OnProgress = nullptr;
    EXPECT_EQ(r.Count("FileSent"), 0);
    // The upload writes to "site.bin.tmp", so the cut one leaves the published file untouched.
    EXPECT_EQ(readFile(root + "/site.bin"), "old content");
    EXPECT_GT(QFileInfo(root + "/site.bin.tmp").size(), 0);

    ASSERT_TRUE(server.Start({}, &error, port)) << error.toStdString();
    ASSERT_TRUE(r.Run(t.get(), [&] { t->Connect(); }));
    r.Answer = foaResume;
    r.Errors.clear();
    ASSERT_TRUE(r.Run(t.get(), [&] { t->PutFile(local + "/site.bin", "site.bin", true); }));
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
    // The comparison covers the whole file, so a gap or an overlap where the two parts meet would
    // fail here.
    EXPECT_EQ(readFile(root + "/site.bin"), payload);
    // The temporary file has taken the real name, so nothing of it is left behind.
    EXPECT_FALSE(QFileInfo::exists(root + "/site.bin.tmp"));
    EXPECT_EQ(r.Count("FileSent"), 1);
}

// Our own files are replaced through a temporary name; another account's
// file is written in place only when the user says so, once a transfer.
TEST_F(SftpServerTest, SafeUploadReplacesOurFilesAndAsksBeforeWritingOthersInPlace)
{
    // One connection serves all four rounds, so an answer kept beyond its own transfer would show
    // in the next round.
    TThreadHolder t;
    TThreadRecorder r;
    r.Trust = true;
    connect(t, r, data());
    // A short batch asks for each file, a long one reads the folder's listing.
    for (const int fillers : {0, 10}) {
        // The batches hold 3 and 13 files, so both ways of finding a file's owner are tried with
        // each answer.
        for (const bool inPlace : {true, false}) {
            SCOPED_TRACE(
                QStringLiteral("%1 fillers, in place %2").arg(fillers).arg(inPlace).toStdString());
            r.InPlace = inPlace;
            r.InPlaceNames.clear();
            r.InPlaceOwners.clear();
            writeFile(root + "/ours.html", "old");
            writeFile(root + "/theirs.html", "old");
            writeFile(root + "/theirs2.html", "old");
            // Done in each round, because a round that replaces these files leaves them owned by
            // the login account.
            for (const char *name : {"/theirs.html", "/theirs2.html"})
                ::chown(QFile::encodeName(root + name).constData(), 65534, 65534);
            ::chmod(QFile::encodeName(root + "/ours.html").constData(), 0604);
            // The inode number tells the two ways apart: writing in place keeps it, while a
            // temporary file exists beside the old one and so brings a different number.
            const ino_t oursBefore = statOf(root + "/ours.html").st_ino;
            const ino_t theirsBefore = statOf(root + "/theirs.html").st_ino;
            QStringList locals, remotes;
            // The order counts: the question names the first foreign file of the batch, which is
            // theirs.html.
            for (const char *name : {"ours.html", "theirs.html", "theirs2.html"}) {
                locals << writeFile(local + "/" + name, QByteArray("new ") + name);
                remotes << name;
            }
            for (int i = 0; i < fillers; ++i) {
                locals << writeFile(local + QStringLiteral("/f%1.txt").arg(i), "filler");
                remotes << QStringLiteral("f%1.txt").arg(i);
            }
            ASSERT_TRUE(r.Run(t.get(), [&] { t->PutFiles(locals, remotes); }));
            EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
            EXPECT_EQ(readFile(root + "/ours.html"), "new ours.html");
            EXPECT_EQ(readFile(root + "/theirs.html"), "new theirs.html");
            EXPECT_EQ(readFile(root + "/theirs2.html"), "new theirs2.html");
            // Ours came in through a temporary name (a new file) with the old mode.
            EXPECT_NE(statOf(root + "/ours.html").st_ino, oursBefore);
            // 0604 is an unusual mode that a newly created file would hardly get by itself, so it
            // must have been carried over from the old file.
            EXPECT_EQ(statOf(root + "/ours.html").st_mode & 0777u, 0604u);
            // One question for the two files of the other account.
            EXPECT_EQ(r.InPlaceNames, QStringList{"theirs.html"});
            // The owner by the name the remote list shows, not by number.
            EXPECT_EQ(r.InPlaceOwners, QStringList{"nobody"});
            // Saying no does not skip the file. It is then replaced through a temporary name and
            // so gets a new inode.
            EXPECT_EQ(statOf(root + "/theirs.html").st_ino == theirsBefore, inPlace);
            // Written in place, the file stays with account 65534; replaced, it belongs to the
            // login account, root, with the number 0.
            EXPECT_EQ(statOf(root + "/theirs2.html").st_uid, inPlace ? 65534u : 0u);
            EXPECT_FALSE(QFileInfo::exists(root + "/theirs.html.tmp"));
        }
    }
}

// The usual hosting layout: the login's home folder is root's (a chroot)
// and its files are its own. They are replaced through a temporary name,
// so an interrupted upload never cuts them, and nobody is asked.
TEST_F(SftpServerTest, AChrootedAccountsOwnFilesAreNeverWrittenInPlace)
{
    // The same folder has two names here: this full path for the test and "/www" for the account,
    // which sees its home as the root.
    const QString www = server.JailHome() + "/www";
    const QByteArray big = sftpRandomBytes(300 * 1024);
    for (const char *name : {"/index.html", "/big.bin"}) {
        writeFile(www + name, "old");
        ::chown(QFile::encodeName(www + name).constData(), server.JailUid(), server.JailUid());
    }
    const ino_t before = statOf(www + "/big.bin").st_ino;
    writeFile(local + "/index.html", "new\n");
    writeFile(local + "/big.bin", big);
    TThreadHolder t;
    TThreadRecorder r;
    r.Trust = true;
    TFtpConnectionData c = data();
    c.Username = TSshTestServer::JailUser();
    c.Password = server.JailPassword();
    // Called directly because the fixture's own connect expects the served folder, while this
    // account starts in "/www".
    ConnectThread(t, r, c, "/www", true);
    ASSERT_TRUE(r.Run(t.get(), [&] {
        t->PutFiles({local + "/index.html", local + "/big.bin"}, {"index.html", "big.bin"});
    }));
    EXPECT_TRUE(r.Errors.isEmpty())
        << r.Errors.join('\n').toStdString() << server.ServerLog().toStdString();
    EXPECT_EQ(r.Count("WriteInPlace"), 0);
    EXPECT_EQ(readFile(www + "/index.html"), "new\n");
    EXPECT_EQ(readFile(www + "/big.bin"), big);
    // A new inode shows that the file was replaced, and the owner stays right because the login
    // account made the new one.
    EXPECT_NE(statOf(www + "/big.bin").st_ino, before);
    EXPECT_EQ(statOf(www + "/big.bin").st_uid, server.JailUid());
}

// Links inside the folder come down as folders; one that leads elsewhere on
// the server does not bring that folder along, and the user is told.
TEST_F(SftpServerTest, ADownloadFollowsLinksOnlyWithinTheFolder)
{
    writeFile(root + "/pub/css/a.css", "a");
    writeFile(root + "/private/secret.txt", "not for the download");
    // A relative link to a folder beside it, so its target lies within the downloaded folder.
    ASSERT_EQ(::symlink("css", QFile::encodeName(root + "/pub/styles").constData()), 0);
    // The target is still inside the served root but outside "pub". The limit is the folder being
    // downloaded, not the one the login starts in.
    ASSERT_EQ(::symlink(QFile::encodeName(root + "/private").constData(),
                        QFile::encodeName(root + "/pub/elsewhere").constData()),
              0);
    TThreadHolder t;
    TThreadRecorder r;
    r.Trust = true;
    connect(t, r, data());
    const QString into = local + "/into";
    QDir().mkpath(into);
    ASSERT_TRUE(r.Run(t.get(), [&] { t->GetFilesAndDirs({into + "/pub"}, {"pub"}); }));
    EXPECT_EQ(readFile(into + "/pub/css/a.css"), "a");
    EXPECT_EQ(readFile(into + "/pub/styles/a.css"), "a");
    EXPECT_FALSE(QFileInfo::exists(into + "/pub/elsewhere/secret.txt"));
    // The refused link gives one message, which names it, and the rest of the folder still
    // arrives.
    ASSERT_EQ(r.Errors.size(), 1);
    EXPECT_TRUE(r.Errors[0].contains("outside")) << r.Errors[0].toStdString();
    EXPECT_TRUE(r.Errors[0].contains("elsewhere")) << r.Errors[0].toStdString();
}

TEST_F(SftpServerTest, RemoteNamesThatCannotBeLocalNamesAreNotDownloaded)
{
    writeFile(root + "/pub/ok.html", "fine");
    writeFile(root + "/pub/-rf.html", "dash");
    writeFile(root + "/pub/line\nbreak.txt", "newline");
    // On the server the backslash is an ordinary character of the name, but locally it would count
    // as a separator.
    writeFile(root + "/pub/sub/back\\slash.txt", "backslash");
    TThreadHolder t;
    TThreadRecorder r;
    r.Trust = true;
    connect(t, r, data());
    const QString into = local + "/into";
    QDir().mkpath(into);
    ASSERT_TRUE(r.Run(t.get(), [&] { t->GetFilesAndDirs({into + "/pub"}, {"pub"}); }));
    EXPECT_EQ(readFile(into + "/pub/ok.html"), "fine");
    // Looks through the whole local folder and not just the target, so a file that landed
    // elsewhere would be found as well.
    const QStringList files = testing_support::filesIn(local);
    EXPECT_EQ(files, QStringList{"into/pub/ok.html"}) << files.join(' ').toStdString();
    // The refused names are gathered into one message instead of one each.
    ASSERT_EQ(r.Errors.size(), 1);
    EXPECT_TRUE(r.Errors[0].contains("-rf.html")) << r.Errors[0].toStdString();
    // Just the end of the name is compared, so it does not matter how the message shows the
    // backslash.
    EXPECT_TRUE(r.Errors[0].contains("slash.txt")) << r.Errors[0].toStdString();
    EXPECT_EQ(r.Count("FileReceived"), 0) << "not everything arrived";
}

// A connection the server dropped is made again by the next command, in
// the folder the user was in; after the user's own Disconnect a command
// says that nothing is connected instead of doing nothing.
TEST_F(SftpServerTest, ALostConnectionIsMadeAgainByTheNextCommand)
{
    QDir().mkpath(root + "/sub");
    TThreadHolder t;
    TThreadRecorder r;
    r.Trust = true;
    connect(t, r, data());
    // Moves away from the start folder, so that coming back to the wrong one after the reconnect
    // can be noticed.
    ASSERT_TRUE(r.Run(t.get(), [&] { t->ChangeDir("sub"); }));
    const int port = server.Port();
    server.Kill();
    QString error;
    // The server is up again before the next command, so the first failure comes from the dead
    // connection and not from a missing server.
    ASSERT_TRUE(server.Start({}, &error, port)) << error.toStdString();
    writeFile(local + "/a.txt", "a");

    // The first command finds the connection gone and says so.
    r.Events.clear();
    // This upload is not repeated by itself: it ends with one error and the disconnect.
    ASSERT_TRUE(r.Run(t.get(), [&] { t->PutFile(local + "/a.txt", "a.txt", true); }));
    EXPECT_EQ(r.Count("Error"), 1);
    EXPECT_EQ(r.Count("Disconnected"), 1);

    // The next one logs in again and does its work where the user was.
    r.Events.clear();
    r.Errors.clear();
    // A new name, so that the file found afterwards can just come from this command.
    ASSERT_TRUE(r.Run(t.get(), [&] { t->PutFile(local + "/a.txt", "b.txt", true); }));
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
    // The relative name has to resolve in "sub". Without the return to that folder the file would
    // lie in the served root.
    EXPECT_EQ(readFile(root + "/sub/b.txt"), "a");
    EXPECT_EQ(r.Events.first(), "Busy");
    EXPECT_EQ(r.Count("Connected"), 1);
    EXPECT_EQ(r.Events.last(), "Ready");
    EXPECT_TRUE(t->Connected());

    // Disconnected by the user: told, nothing sent.
    ASSERT_TRUE(r.Run(t.get(), [&] { t->Disconnect(); }));
    r.Events.clear();
    r.Errors.clear();
    ASSERT_TRUE(r.Run(t.get(), [&] { t->PutFile(local + "/a.txt", "c.txt", true); }));
    EXPECT_EQ(r.Errors, QStringList{"Not connected to the server: connect first."});
    EXPECT_FALSE(QFileInfo::exists(root + "/sub/c.txt"));
}

// Compression is asked for, and an idle connection's keep-alive either
// reads the current folder in one of three ways or sends nothing at all.
TEST_F(SftpServerTest, CompressionIsOnAndKeepAlivesVaryOrStaySilent)
{
    QString error;
    // Request logging is an option of the server, so it is started again with it before the port
    // is read for the connection.
    TSshTestServer::TOptions logged;
    logged.LogRequests = true;
    ASSERT_TRUE(server.Start(logged, &error)) << error.toStdString();
    QStringList log;
    // Drives the client directly, without the worker thread. The log callback refers to the list
    // above, which is declared earlier and so outlives the client.
    std::unique_ptr<TRemoteClient> client = MakeSftpClient(
        TKnownHosts::Instance(), [](const THostIdentity &) { return true; }, [] { return false; },
        [&](const QString &Line) { log << Line; });
    TFtpConnectionSettings settings;
    const QString home = client->Connect(data(), settings, fmodeBinary);
    ASSERT_TRUE(client->IsConnected());
    // Either form of the name will do: plain zlib, or the OpenSSH variant that starts to compress
    // after the login.
    EXPECT_TRUE(log.contains(QStringLiteral("Compression: zlib@openssh.com")) ||
                log.contains(QStringLiteral("Compression: zlib")))
        << log.join('\n').toStdString();
    QString serverLog;
    const auto readServerLog = [&] {
        QCoreApplication::processEvents(); // sshd's output arrives through the event loop
        serverLog += server.ServerLog();
    };

    // A folder made after each step marks where the step's traffic ends.
    int marks = 0;
    // The position in the request log up to which earlier steps have been read.
    qsizetype read = 0;
    // Returns the requests logged since the last mark. It makes a folder with a new number, waits
    // until the server has logged that name, and takes the text between the two marks. Requests
    // are logged in order, so whatever the step sent comes before its mark.
    const auto requestsUntilMark = [&] {
        const QString mark = QStringLiteral("mark-%1").arg(++marks);
        client->MakeDir(root + "/" + mark);
        QString log;
        // Polls because the log is written by another process: at most 250 rounds of 20 ms, about
        // 5 seconds.
        for (int i = 0; i < 250 && !log.contains(mark); ++i) {
            QThread::msleep(20);
            log = server.RequestLog();
        }
        EXPECT_TRUE(log.contains(mark)) << log.toStdString();
        const qsizetype end = log.indexOf(mark);
        const QString sent = log.mid(read, end - read);
        read = end + mark.size();
        // Cuts off the mkdir request that made the mark, so the step's own traffic is what
        // remains.
        return sent.left(sent.lastIndexOf("mkdir name"));
    };
    requestsUntilMark(); // the login's own requests

    const struct {
        int Draw;
        const char *Request; // what the server logs; nullptr: nothing
    } cases[] = {
        {0, "opendir \""}, {1, "realpath \""}, {2, "stat name \""}, {3, nullptr}, {4, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Draw);
        // The caller passes the draw, so the test can go through each value instead of waiting for
        // chance.
        client->KeepAlive(c.Draw);
        const QString sent = requestsUntilMark();
        // Each kind is checked both ways: the expected request must be there and the other two
        // must not. For a silent draw none of the three may appear.
        for (const char *r : {"opendir \"", "realpath \"", "stat name \""})
            EXPECT_EQ(sent.contains(QLatin1String(r)), c.Request && qstrcmp(r, c.Request) == 0)
                << r << "\n"
                << sent.toStdString();
        EXPECT_TRUE(client->IsConnected());
    }
    // Read after the last step, so the text covers the login, where the compression is reported,
    // and all five draws.
    readServerLog();
    EXPECT_TRUE(serverLog.contains(QRegularExpression("client->server cipher: .* compression: "
                                                      "zlib")))
        << serverLog.toStdString();
    // No SSH-level keep-alive either: a silent draw is silent on the wire.
    EXPECT_FALSE(serverLog.contains("keepalive")) << serverLog.toStdString();
    client->Disconnect();
}
