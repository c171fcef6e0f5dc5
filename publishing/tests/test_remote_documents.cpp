// Remote documents opened and saved through transfer windows, against a real
// FTP server on 127.0.0.1.

#include "ServerFixtures.h"

#include "documents/tests/DocFixture.h"

#include "publishing/dialogs/fmconnect.h"
#include "publishing/explorer/filexftp.h"
#include "publishing/remote/ftpremote.h"
#include "publishing/sites/ftp_lib.h"
#include "publishing/transfer/fmtransfer.h"

#include "editor/EasyEditor.h"
#include "foundation/myunicode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

using namespace publishing;
using namespace publishing_tests;

namespace {

// Adds a served folder and transfer windows to the document fixture. No server runs until a test
// starts one, so each test can pick its own options or use vsftpd instead. Opening and saving only
// begin a transfer; tests wait for the document to appear or for the list of windows to become
// empty before they look at the result.
class RemoteDocumentTest : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        ResetFtpSettings();
        // The turn to transfer is one flag for the whole program. A turn left taken by another
        // test would keep every window here waiting.
        FtpTransferBusy = false;
        root = served.path();
        QDir().mkpath(root + "/www");
        // Has to be done before openRemote, which hands FTP ids to the ordinary
        // documents::OpenFile.
        InstallRemoteDocuments();
    }
    void TearDown() override
    {
        // Windows a failed test left open are cancelled and waited for while the documents and the
        // server still exist; both go only afterwards.
        for (TfrmTransfer *w : TfrmTransfer::Windows())
            w->Cancel();
        WaitUntil([] { return TfrmTransfer::Windows().isEmpty(); }, 30000);
        DocFixture::TearDown();
        server.Stop();
        ResetFtpSettings();
        FtpTransferBusy = false;
    }

    // Starts the server on the served folder and stores it as the only site, under the name "loop"
    // that the ids in these tests begin with. A failed start leaves only this helper, so the test
    // itself goes on.
    void startServer(const TFtpTestServer::TOptions &Options = {})
    {
        QString error;
        ASSERT_TRUE(server.Start(root, Options, &error)) << error.toStdString();
        TFtpSite site;
        site.Name = QStringLiteral("loop");
        site.Host = QStringLiteral("127.0.0.1");
        site.Port = server.Port();
        site.Username = server.User();
        site.Password = server.Password();
        site.Passive = true;
        FtpSettings.FtpSites = {site};
    }

    QByteArray remoteBytes(const QString &Name) const
    {
        QFile f(root + "/www/" + Name);
        // The marker keeps a file that is not there apart from one that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Answers the next quick-connect forms with Answer, one call each.
    void answerQuickConnect(std::function<void(TfrmConnect *)> Answer)
    {
        // The new answer replaces the old one even while the timer runs, so the timer is connected
        // and started only once.
        quickAnswer = std::move(Answer);
        if (!quickWatch.isActive()) {
            QObject::connect(&quickWatch, &QTimer::timeout, [this] {
                // The form is modal and blocks its caller, but timers still fire in its event
                // loop. Any other modal window gives a null pointer here and is left alone.
                auto *form = dynamic_cast<TfrmConnect *>(QApplication::activeModalWidget());
                if (form && quickAnswer && form->isVisible() &&
                    !form->property("answered").toBool()) {
                    // Marked before the answer is called, so a later tick cannot answer the same
                    // form twice. The mark belongs to the form, so the next form gets its own
                    // answer.
                    form->setProperty("answered", true);
                    quickAnswer(form);
                }
            });
            quickWatch.start(20);
        }
    }

    documents::TChildForm *openRemote(const QString &Id)
    {
        // Returns before the document exists, since the text has yet to come from the server. On a
        // timeout the result is null, which is why callers assert it before use.
        documents::OpenFile(Id, false);
        EXPECT_TRUE(WaitUntil([&] { return documents::FindDocumentByFileName(Id) != nullptr; }))
            << messages.join('\n').toStdString();
        return documents::FindDocumentByFileName(Id);
    }

    QTemporaryDir served;
    QString root;
    TFtpTestServer server;
    QTimer quickWatch;
    std::function<void(TfrmConnect *)> quickAnswer;
    // The parts are the site "loop", the folder "/www" after the backslash and the file name after
    // the bar.
    const QString id = QStringLiteral("FTP::loop\\/www|style.css");
};

TEST_F(RemoteDocumentTest, StyleSheetOpensEditsAndSavesBack)
{
    startServer();
    testing_support::writeFile(root + "/www/style.css", "body { color: red; }\n");
    documents::TChildForm *f = openRemote(id);
    ASSERT_TRUE(f);
    // Trimmed, so this check says nothing about the final line break; other tests compare that
    // byte for byte.
    EXPECT_EQ(f->TextWithBreaks().trimmed(), QStringLiteral("body { color: red; }"));
    EXPECT_FALSE(f->IsModified());
    EXPECT_EQ(f->DocType, documents::dtCSS);

    // Nothing is selected and the caret is at the start, so the text is inserted ahead of the old
    // rule, as the saved bytes show below.
    f->Editor->SetSelText(QStringLiteral("a { margin: 0; }\r\n"));
    ASSERT_TRUE(f->IsModified());
    // True means here that the save was accepted and its transfer has begun, not that the server
    // has the file.
    EXPECT_TRUE(f->SaveFile(f->FName, 0, false));
    // Modified until the server has the file.
    EXPECT_TRUE(f->IsModified());
    ASSERT_FALSE(TfrmTransfer::Windows().isEmpty());
    EXPECT_TRUE(RemoteSavePending(id));
    ASSERT_TRUE(WaitUntil([&] { return TfrmTransfer::Windows().isEmpty(); }))
        << messages.join('\n').toStdString();
    EXPECT_FALSE(f->IsModified()) << messages.join('\n').toStdString();
    const QByteArray saved = remoteBytes("style.css");
    EXPECT_TRUE(saved.startsWith("a { margin: 0; }")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("body { color: red; }"));
    // The upload is written under this temporary name first; none may be left once the save is
    // complete.
    EXPECT_FALSE(QFileInfo::exists(root + "/www/style.css.tmp"));
    EXPECT_FALSE(FtpTransferBusy);
}

TEST_F(RemoteDocumentTest, EditsMadeDuringTheUploadKeepTheDocumentModified)
{
    startServer();
    testing_support::writeFile(root + "/www/style.css", "p {}\n");
    documents::TChildForm *f = openRemote(id);
    ASSERT_TRUE(f);
    f->Editor->SetSelText(QStringLiteral("/* one */\r\n"));
    f->SaveFile(f->FName, 0, false);
    // Typed after the save has begun, so it is not part of the text being sent. The finished
    // upload must notice the difference and leave the document marked as modified.
    f->Editor->SetSelText(QStringLiteral("/* two */\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return TfrmTransfer::Windows().isEmpty(); }));
    EXPECT_TRUE(f->IsModified());
    const QByteArray saved = remoteBytes("style.css");
    EXPECT_TRUE(saved.contains("/* one */"));
    EXPECT_FALSE(saved.contains("/* two */"));
}

TEST_F(RemoteDocumentTest, ServerKilledMidUploadLeavesDocumentModifiedAndRemoteFileWhole)
{
    TFtpTestServer::TOptions slow;
    // Slows the transfer down, so that the server can be stopped while the upload is still under
    // way.
    slow.Throttle = 64 * 1024;
    startServer(slow);
    const QByteArray original = "h1 { font-weight: bold; }\n";
    testing_support::writeFile(root + "/www/style.css", original);
    documents::TChildForm *f = openRemote(id);
    ASSERT_TRUE(f);
    QString big;
    // 40000 rules of 27 to 35 characters make more than 1.3 million bytes, so plenty is left to
    // send after the first 64 KB.
    for (int i = 0; i < 40000; ++i)
        big += QStringLiteral(".rule-%1 { padding: %1px; }\r\n").arg(i);
    f->Editor->SetSelText(big);
    // Kept to show later that the failed save did not touch the text in the editor.
    const QString edited = f->TextWithBreaks();
    f->SaveFile(f->FName, 0, false);
    ASSERT_EQ(TfrmTransfer::Windows().size(), 1);
    TfrmTransfer *w = TfrmTransfer::Windows().first();
    // Bytes are on their way when the server goes.
    ASSERT_TRUE(WaitUntil([&] {
        // A new QFileInfo is made on each try, so the size is read afresh. More than 64 KB in the
        // temporary file proves the upload is really in progress.
        return QFileInfo(root + "/www/style.css.tmp").size() > 64 * 1024;
    })) << w->StatusText().toStdString();
    server.Kill();
    // Gets a longer limit than the other waits, since the loss of the server has to be noticed
    // first.
    ASSERT_TRUE(WaitUntil([] { return TfrmTransfer::Windows().isEmpty(); }, 60000));
    EXPECT_TRUE(f->IsModified());
    EXPECT_EQ(f->TextWithBreaks(), edited);
    // The upload went to the temporary file, so breaking it off leaves the real one with its old
    // bytes.
    EXPECT_EQ(remoteBytes("style.css"), original);
    EXPECT_FALSE(FtpTransferBusy);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith("Could not complete the transfer."))
        << messages.last().toStdString();
}

TEST_F(RemoteDocumentTest, SecondTransferWaitsForTheTurnThenRuns)
{
    startServer();
    testing_support::writeFile(root + "/www/a.css", "a {}\n");
    testing_support::writeFile(root + "/www/b.css", "b {}\n");
    // The first holds the turn from the start; the second must wait.
    FtpTransferBusy = true;
    // No document is needed to send text, and the empty callback means that nobody is told about
    // the end.
    TfrmTransfer *first = FtpSaveText(QStringLiteral("FTP::loop\\/www|a.css"), "a { x: 1 }",
                                      foundation::NoBOMUtf8Encoding(), {});
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->Waiting());
    EXPECT_EQ(first->StatusText(), QStringLiteral("Waiting for other transfers to complete..."));
    // Cancelling a waiting window does not free a turn it never held.
    first->Cancel();
    ASSERT_TRUE(WaitUntil([&] { return TfrmTransfer::Windows().isEmpty(); }));
    // The test took the turn itself, so it must still be taken after the waiting window has gone.
    EXPECT_TRUE(FtpTransferBusy);
    EXPECT_EQ(remoteBytes("a.css"), QByteArray("a {}\n"));

    // Given back by hand. The next save can then take the turn at once, and the one after it has
    // to wait for it.
    FtpTransferBusy = false;
    QStringList saved;
    FtpSaveText(QStringLiteral("FTP::loop\\/www|a.css"), "a { x: 2 }",
                foundation::NoBOMUtf8Encoding(), [&](const QString &Id) { saved << Id; });
    TfrmTransfer *second =
        FtpSaveText(QStringLiteral("FTP::loop\\/www|b.css"), "b { y: 2 }",
                    foundation::NoBOMUtf8Encoding(), [&](const QString &Id) { saved << Id; });
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->Waiting());
    // Waits for the two callbacks, not for the windows, because their order is what is checked
    // next.
    ASSERT_TRUE(WaitUntil([&] { return saved.size() == 2; })) << messages.join('\n').toStdString();
    // The waiting window started by itself when the first was done, so the ids arrive in the order
    // of the calls.
    EXPECT_EQ(saved, (QStringList{"FTP::loop\\/www|a.css", "FTP::loop\\/www|b.css"}));
    EXPECT_EQ(remoteBytes("a.css"), QByteArray("a { x: 2 }"));
    EXPECT_EQ(remoteBytes("b.css"), QByteArray("b { y: 2 }"));
}

TEST_F(RemoteDocumentTest, UnknownSiteAndMissingFileFailWithoutOpening)
{
    startServer();
    // No site of that name: the connection's details are asked for, and
    // Cancel there ends the transfer without a word.
    QStringList asked;
    answerQuickConnect([&](TfrmConnect *Form) {
        asked << Form->windowTitle();
        Form->reject();
    });
    documents::OpenFile(QStringLiteral("FTP::nosuch\\/www|x.css"), false);
    ASSERT_TRUE(WaitUntil([] { return TfrmTransfer::Windows().isEmpty(); }));
    EXPECT_EQ(asked, QStringList{"Quick Connect"});
    // No document may be left behind, not even an empty one.
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_FALSE(FtpTransferBusy);

    bool opened = false;
    // The site is known this time but the file is missing: the transfer has to end without calling
    // back, and the turn has to be free again.
    FtpOpenText(
        QStringLiteral("FTP::loop\\/www|gone.css"),
        [&](const QString &, const QString &, bool, const foundation::TEncoding *) {
            opened = true;
        },
        false);
    ASSERT_TRUE(WaitUntil([] { return TfrmTransfer::Windows().isEmpty(); }));
    EXPECT_FALSE(opened);
    EXPECT_FALSE(FtpTransferBusy);
}

TEST_F(RemoteDocumentTest, MissingRemoteFolderIsReported)
{
    startServer();
    bool opened = false;
    FtpOpenText(
        QStringLiteral("FTP::loop\\/nofolder|x.css"),
        [&](const QString &, const QString &, bool, const foundation::TEncoding *) {
            opened = true;
        },
        false);
    ASSERT_TRUE(WaitUntil([] { return TfrmTransfer::Windows().isEmpty(); }));
    EXPECT_FALSE(opened);
    ASSERT_FALSE(messages.isEmpty());
    // Two wordings are accepted: the general failure, or a text that names the folder.
    EXPECT_TRUE(messages.last().startsWith("Could not complete the transfer.") ||
                messages.last().contains("/nofolder"))
        << messages.last().toStdString();
    EXPECT_FALSE(FtpTransferBusy);
}

TEST_F(RemoteDocumentTest, DeleteIfExistsReportsSuccessForAMissingFile)
{
    startServer();
    testing_support::writeFile(root + "/www/old.css", "x");
    QStringList deleted;
    // The second argument is the local counterpart, the local folder followed by the file name,
    // and it is how the test tells the files apart.
    const auto onDeleted = [&](const QString &, const QString &Local) { deleted << Local; };
    // The target names only the site and the folder, so it ends in the bar; the file name is
    // passed on its own.
    FtpDeleteRemoteFile("old.css", "/local/", "FTP::loop\\/www|", QString(), "t1", onDeleted);
    ASSERT_TRUE(WaitUntil([] { return TfrmTransfer::Windows().isEmpty(); }));
    // The file being absent is all a deletion is for, so one that never existed is reported just
    // like one that was removed.
    FtpDeleteRemoteFile("never.css", "/local/", "FTP::loop\\/www|", QString(), "t2", onDeleted);
    ASSERT_TRUE(WaitUntil([] { return TfrmTransfer::Windows().isEmpty(); }));
    EXPECT_EQ(deleted, (QStringList{"/local/old.css", "/local/never.css"}))
        << messages.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(root + "/www/old.css"));

    // No site: told so, no window.
    EXPECT_EQ(FtpDeleteRemoteFile("x", "/", "", QString(), "t3", onDeleted), nullptr);
    EXPECT_EQ(messages.last(), FtpLibMessages().NoProjectFtp);
}

// vsftpd as users run it: what a local save writes is what the server gets,
// through plain FTP and FTPS alike, with the document's final line break.
TEST_F(RemoteDocumentTest, ARemoteSaveWritesTheBytesOfALocalSave)
{
    TVsftpdTestServer vsftpd;
    const QByteArray original = "a {\r\n  color: red;\r\n}\r\n";
    foundation::Options.Files.TextFormat = 0; // CR LF, as the file has them
    // The server is started anew in each round, first without and then with explicit TLS, and the
    // site is stored again to match.
    for (const TFtpServerType type : {fstFTP, fstFTPSExplicit}) {
        SCOPED_TRACE(int(type));
        QString error;
        ASSERT_TRUE(vsftpd.Start(
            type == fstFTP ? TVsftpdTestServer::None : TVsftpdTestServer::Explicit, &error))
            << error.toStdString();
        FtpSettings.FtpSites = {VsftpdSiteOf(vsftpd, type, QStringLiteral("vs"))};
        if (type != fstFTP)
            answers.push_back(foundation::PromptAnswer::Yes); // the run's own certificate
        vsftpd.Put("style.css", original);
        // The remote folder is the server's root as an absolute path, put between the backslash
        // and the bar.
        const QString docId = QStringLiteral("FTP::vs\\%1|style.css").arg(vsftpd.Root());
        documents::TChildForm *f = openRemote(docId);
        ASSERT_TRUE(f);
        // Position 3 is just behind "a {", so the first line becomes "a {b" and the line breaks
        // are not touched.
        f->Editor->SetSelStart(3);
        f->Editor->SetSelText(QStringLiteral("b"));
        ASSERT_TRUE(f->IsModified());
        EXPECT_TRUE(f->SaveFile(f->FName, 0, false));
        ASSERT_TRUE(WaitUntil([&] { return TfrmTransfer::Windows().isEmpty(); }))
            << messages.join('\n').toStdString();
        EXPECT_FALSE(f->IsModified()) << messages.join('\n').toStdString();
        // The type is part of the name, so the two rounds do not write to the same local file.
        const QString localCopy = served.filePath(QStringLiteral("local-%1.css").arg(int(type)));
        ASSERT_TRUE(f->SaveFile(localCopy, 0, false));
        EXPECT_EQ(testing_support::readFile(vsftpd.Root() + "/style.css"),
                  testing_support::readFile(localCopy));
        // Comparing the two files alone would pass if both were wrong in the same way, so the
        // exact bytes are checked too.
        EXPECT_EQ(testing_support::readFile(localCopy), "a {b\r\n  color: red;\r\n}\r\n");
        f->CloseWindow();
        vsftpd.Stop();
    }
}

// A remote file keeps its last line break through an edit and a save, opened
// either way the program opens one: by its name (a transfer window, as File >
// Reopen does) or from the FTP window's and File Explorer's downloads.
TEST_F(RemoteDocumentTest, AnEditedRemoteFileKeepsItsFinalLineBreak)
{
    TVsftpdTestServer vsftpd;
    QString error;
    ASSERT_TRUE(vsftpd.Start(TVsftpdTestServer::None, &error)) << error.toStdString();
    FtpSettings.FtpSites = {VsftpdSiteOf(vsftpd, fstFTP, QStringLiteral("vs"))};
    // The texts end in one line break, in two and in none. An ending must be neither dropped nor
    // added, whichever way the file was opened.
    const struct {
        bool ByName;
        QByteArray Bytes;
    } cases[] = {{true, "line1\nline2\n"},
                 {false, "line1\nline2\n"},
                 {true, "body {\n  margin: 0;\n}\n\n"},
                 {false, "no break at the end"}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.ByName ? "by name: " : "downloaded: ") + c.Bytes.constData());
        const QString name = QStringLiteral("f%1.css").arg(++n);
        vsftpd.Put(name, c.Bytes);
        const QString docId = QStringLiteral("FTP::vs\\%1|%2").arg(vsftpd.Root(), name);
        documents::TChildForm *f = nullptr;
        if (c.ByName) {
            f = openRemote(docId);
        } else {
            // What the FTP window's Edit File and the explorer's Open hand over.
            const QString copy = MakeFtpTempFileName();
            // Plays the finished download: the local copy has the same bytes as the file on the
            // server.
            testing_support::writeFile(copy, c.Bytes);
            OpenFtpDownloadedFiles({docId}, {copy});
            // No waiting is needed here, as the file is already local and the document is there
            // when the call returns.
            f = documents::FindDocumentByFileName(docId);
        }
        ASSERT_TRUE(f);
        f->Editor->setFocus();
        // Near the start of the first line, so the edit stays well away from the ending under
        // test.
        f->Editor->SetSelStart(2);
        QTest::keyClick(f->Editor, Qt::Key_X);
        // Takes the typed letter out again: the text is as before but the document counts as
        // modified, so the saved file must equal the original bytes exactly.
        QTest::keyClick(f->Editor, Qt::Key_Backspace);
        ASSERT_TRUE(f->IsModified());
        EXPECT_TRUE(f->SaveFile(f->FName, 0, false));
        ASSERT_TRUE(WaitUntil([&] { return TfrmTransfer::Windows().isEmpty(); }))
            << messages.join('\n').toStdString();
        EXPECT_FALSE(f->IsModified()) << messages.join('\n').toStdString();
        // The bytes are read from the server's own folder, not through another download that might
        // alter line breaks.
        EXPECT_EQ(testing_support::readFile(vsftpd.Root() + "/" + name), c.Bytes);
        // A local save of the same text writes the same bytes.
        const QString local = served.filePath(name);
        ASSERT_TRUE(f->SaveFile(local, 0, false));
        EXPECT_EQ(testing_support::readFile(local), c.Bytes);
        f->CloseWindow();
    }
}

// A file opened through Quick Connect is named after the server and port, a
// connection no stored site knows: reopening and saving it ask for the
// connection's details, proposing that server, and then go through.
TEST_F(RemoteDocumentTest, QuickConnectDocumentsReopenAndSave)
{
    TVsftpdTestServer vsftpd;
    QString error;
    ASSERT_TRUE(vsftpd.Start(TVsftpdTestServer::None, &error)) << error.toStdString();
    // Clears what the run remembers of earlier connections, so that the first form proposes no
    // user.
    ForgetQuickConnect();
    vsftpd.Put("style.css", "p { margin: 0; }\n");
    // The site part is host and port, which matches none of the stored sites and so leads to the
    // Quick Connect form.
    const QString docId =
        QStringLiteral("FTP::127.0.0.1:%1\\%2|style.css").arg(vsftpd.Port()).arg(vsftpd.Root());
    QStringList proposed;
    const auto connectAs = [&](TfrmConnect *Form) {
        // Written as "host:port user/password" before the fields are filled in, so it shows what
        // the form proposed by itself.
        proposed << Form->edHost->text() + ':' + Form->edPort->text() + ' ' + Form->edUser->text() +
                        '/' + Form->edPassword->text();
        Form->edUser->setText(vsftpd.User());
        Form->edPassword->setText(vsftpd.Password());
        Form->ConfirmAndAccept();
    };
    // The same answer stays in place for the save below, which asks for the connection again.
    answerQuickConnect(connectAs);
    documents::TChildForm *f = openRemote(docId); // as File > Reopen opens it
    ASSERT_TRUE(f) << messages.join('\n').toStdString();
    // Host and port come from the id; user and password are empty, which leaves just " /" behind
    // the port.
    EXPECT_EQ(proposed, QStringList{QStringLiteral("127.0.0.1:%1 /").arg(vsftpd.Port())});

    f->Editor->SetSelText(QStringLiteral("a {}\r\n"));
    EXPECT_TRUE(f->SaveFile(f->FName, 0, false));
    ASSERT_TRUE(WaitUntil([&] { return TfrmTransfer::Windows().isEmpty(); }))
        << messages.join('\n').toStdString();
    EXPECT_FALSE(f->IsModified()) << messages.join('\n').toStdString();
    // The inserted text ended in CR LF but arrives with LF alone, the line break the file was
    // opened with.
    EXPECT_EQ(testing_support::readFile(vsftpd.Root() + "/style.css"), "a {}\np { margin: 0; }\n");
    // The second time the run's memory proposes the user too; never the password.
    ASSERT_EQ(proposed.size(), 2);
    EXPECT_EQ(proposed[1],
              QStringLiteral("127.0.0.1:%1 %2/").arg(vsftpd.Port()).arg(vsftpd.User()));

    // Cancel leaves the edit unsaved, and says nothing.
    answerQuickConnect([](TfrmConnect *Form) { Form->reject(); });
    f->Editor->SetSelText(QStringLiteral("b {}\r\n"));
    f->SaveFile(f->FName, 0, false);
    ASSERT_TRUE(WaitUntil([&] { return TfrmTransfer::Windows().isEmpty(); }));
    // The edit was not sent, so the document must still ask to be saved.
    EXPECT_TRUE(f->IsModified());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_FALSE(FtpTransferBusy);
    f->CloseWindow();
}

// A character the document's code page cannot hold: a remote save asks, as
// a local one does, rather than upload a question mark.
TEST_F(RemoteDocumentTest, ARemoteSaveAsksAboutCharactersItsCodePageCannotHold)
{
    startServer();
    testing_support::writeFile(root + "/www/style.css", "a {}\n");
    documents::TChildForm *f = openRemote(id);
    ASSERT_TRUE(f);
    f->TextEncoding = foundation::GetTextEncoding(0); // Windows-1252
    // U+2192, an arrow, has no place in Windows-1252.
    f->Editor->SetSelText(QStringLiteral("/* \u2192 */"));
    answers = {foundation::PromptAnswer::Cancel};
    // Cancel makes the save itself fail at once: false is returned and no transfer window is
    // opened, so the server is not contacted.
    EXPECT_FALSE(f->SaveFile(f->FName, 0, false));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(TfrmTransfer::Windows().isEmpty());
    EXPECT_TRUE(f->IsModified());
    answers = {foundation::PromptAnswer::Yes}; // UTF-8 instead
    EXPECT_TRUE(f->SaveFile(f->FName, 0, false));
    ASSERT_TRUE(WaitUntil([&] { return TfrmTransfer::Windows().isEmpty(); }));
    // The arrow arrives as its three UTF-8 bytes E2 86 92, with no byte order mark in front of the
    // text.
    EXPECT_EQ(remoteBytes("style.css"), "/* \xE2\x86\x92 */a {}\n");
}

// vsftpd answers a missing file with "Delete operation failed.", not with
// the usual "No such file".
TEST_F(RemoteDocumentTest, DeleteIfExistsOnVsftpdTakesAMissingFileAsDeleted)
{
    TVsftpdTestServer vsftpd;
    QString error;
    ASSERT_TRUE(vsftpd.Start(TVsftpdTestServer::None, &error)) << error.toStdString();
    FtpSettings.FtpSites = {VsftpdSiteOf(vsftpd, fstFTP, QStringLiteral("vs"))};
    vsftpd.Put("www/old.css", "x");
    // Ends in the bar because the file name is passed separately, as with the other server.
    const QString target = QStringLiteral("FTP::vs\\%1/www|").arg(vsftpd.Root());
    QStringList deleted;
    const auto onDeleted = [&](const QString &, const QString &Local) { deleted << Local; };
    FtpDeleteRemoteFile("old.css", "/local/", target, QString(), "t1", onDeleted);
    ASSERT_TRUE(WaitUntil([] { return TfrmTransfer::Windows().isEmpty(); }));
    // The reply alone cannot tell a missing file from one that may not be deleted; this call is
    // the missing one, the third below is the other.
    FtpDeleteRemoteFile("never.css", "/local/", target, QString(), "t2", onDeleted);
    ASSERT_TRUE(WaitUntil([] { return TfrmTransfer::Windows().isEmpty(); }));
    EXPECT_EQ(deleted, (QStringList{"/local/old.css", "/local/never.css"}))
        << messages.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(vsftpd.Root() + "/www/old.css"));
    // A file that is there but cannot go is still a failure.
    vsftpd.Put("www/locked/keep.css", "x");
    ::chown(QFile::encodeName(vsftpd.Root() + "/www/locked").constData(), 0, 0);
    // Emptied so that the last check can be met only by the failure that follows.
    messages.clear();
    // Removing a file needs write access to its folder, and the folder now belongs to user and
    // group 0. The file name may hold a subfolder, which is taken below the target's folder.
    FtpDeleteRemoteFile("locked/keep.css", "/local/", target, QString(), "t3", onDeleted);
    ASSERT_TRUE(WaitUntil([] { return TfrmTransfer::Windows().isEmpty(); }));
    // Still the two from before: the callback is not run for a deletion that failed.
    EXPECT_EQ(deleted.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(vsftpd.Root() + "/www/locked/keep.css"));
    EXPECT_FALSE(messages.isEmpty());
}

TEST(FtpIds, PartsAreTakenApart)
{
    struct Case {
        QString Id, Site, Dir, File;
    };
    // The site ends at the first backslash and the folder at the first bar after it, so
    // "/www/a|b|c.css" gives "/www/a" and "b|c.css". Without a backslash all the parts are empty;
    // without a bar only the site is known. The prefix may be in lower case, and the folder may be
    // empty.
    const Case cases[] = {
        {"FTP::site\\/www|index.html", "site", "/www", "index.html"},
        {"FTP::site\\/www/a|b|c.css", "site", "/www/a", "b|c.css"},
        {"FTP::nodirsep", "", "", ""},
        {"FTP::site\\/www", "site", "", ""},
        {"FTP::site\\/www|", "site", "/www", ""},
        {"ftp::127.0.0.1:21\\|x", "127.0.0.1:21", "", "x"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FtpIdSiteName(c.Id), c.Site) << c.Id.toStdString();
        EXPECT_EQ(FtpIdRemoteDir(c.Id), c.Dir) << c.Id.toStdString();
        EXPECT_EQ(FtpIdFileName(c.Id), c.File) << c.Id.toStdString();
    }
    EXPECT_TRUE(IsValidRemoteFileName("a.css"));
    // The empty name is refused as well. The bar is on the list although the splitting above
    // accepts it inside a file name.
    for (const char *bad : {"", "a/b", "a\\b", "a:b", "a*", "a?", "a\"", "a<", "a>", "a|b"})
        EXPECT_FALSE(IsValidRemoteFileName(QString::fromLatin1(bad))) << bad;
    // Both kinds of separator are understood on any platform, and a name without one comes back
    // unchanged.
    EXPECT_EQ(LocalNameToRemote("/home/u/site/a.css"), "a.css");
    EXPECT_EQ(LocalNameToRemote("C:\\site\\b.css"), "b.css");
    EXPECT_EQ(LocalNameToRemote("c.css"), "c.css");
}

} // namespace
