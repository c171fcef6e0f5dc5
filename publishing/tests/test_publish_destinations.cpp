// A project published as a designer does it: what has been published is
// known per destination (server and remote folder), so pointing the project
// at another server sends every file there; a republish replaces what the
// project put there itself without asking; and a publish says when it has
// ended. Against vsftpd and OpenSSH's sshd, in the whole program.

#include "ServerFixtures.h"

#include "documents/tests/DocFixture.h"
#include "shell/tests/SiteProgram.h"

#include "foundation/datafiles.h"
#include "publishing/browser/fmmain.h"
#include "publishing/explorer/filexftp.h"
#include "publishing/ftp/ftpthread.h"
#include "publishing/projects/dialogs/fmPublishProject.h"
#include "publishing/projects/projectpublish.h"
#include "publishing/projects/projects.h"
#include "publishing/projects/publishscan.h"
#include "publishing/remote/ftpremote.h"
#include "publishing/remote/listview.h"
#include "publishing/remote/remotecmds.h"
#include "publishing/sites/ftp_lib.h"
#include "publishing/startup/publishingseam.h"
#include "publishing/transfer/fmtransfer.h"
#include "shell/mainwindow/mainservices.h"
#include "shell/mainwindow/mz_status.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>


namespace {

// --- the record, without a server ---------------------------------------------------------

class UploadDestinations : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        publishing::ResetFtpSettings();
        root = work.path() + "/site";
        for (const char *f : {"/index.html", "/css/site.css", "/js/app.js"})
            testing_support::writeFile(root + f, "content");
        publishing::TFtpSite ftp;
        ftp.Name = "live";
        ftp.Host = "Example.org";
        ftp.Port = 21;
        ftp.Username = "ann";
        publishing::TFtpSite sftp = ftp;
        sftp.Name = "live ssh";
        sftp.Port = 22;
        sftp.ServerType = publishing::fstSFTP;
        publishing::FtpSettings.FtpSites = {ftp, sftp};
    }
    void TearDown() override
    {
        publishing::SetCurrentProject(QString());
        publishing::ResetFtpSettings();
        DocFixture::TearDown();
    }
    void pointAt(const QString &FtpFolder)
    {
        publishing::UpdateProject("Site", root, "*.*", "", FtpFolder, root, "");
    }
    QStringList unpublished()
    {
        publishing::TPublishScan s;
        s.ProjectName = "Site";
        s.ProjectFolder = root;
        s.DateFilter = publishing::pdfUnpublished;
        bool cancel = false;
        QStringList names;
        for (const publishing::TMyFileRec &r : publishing::ListPublishFiles(s, cancel))
            names << r.FileName;
        names.sort();
        return names;
    }
    QString uploadFile() const
    {
        QFile f(publishing::ProjectUploadFileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir work;
    QString root;
};

TEST_F(UploadDestinations, OneServerAndFolderIsOneDestinationHoweverWritten)
{
    const QString www = publishing::PublishDestination("FTP::live\\/www|");
    EXPECT_FALSE(www.isEmpty());
    const struct {
        const char *folder;
        bool same;
    } cases[] = {
        {"FTP::live\\/www/|", true},
        {"FTP::live\\//www|", true},
        {"FTP::live\\/www//|", true},
        {"FTP::live ssh\\/www|", false}, // same host, the SSH port
        {"FTP::live\\/www2|", false},
        {"FTP::live\\/|", false},
        {"FTP::live\\www|", false}, // below the login folder
        {"FTP::gone\\/www|", false}, // a site that is no more
    };
    for (const auto &c : cases)
        EXPECT_EQ(publishing::PublishDestination(c.folder) == www, c.same) << c.folder;
    EXPECT_EQ(publishing::PublishDestination(""), "");

    // The site stands for its server: renamed, it is the same destination;
    // pointed at another host, another one.
    publishing::FtpSettings.FtpSites[0].Name = "production";
    EXPECT_EQ(publishing::PublishDestination("FTP::production\\/www|"), www);
    publishing::FtpSettings.FtpSites[0].Host = "staging.example.org";
    EXPECT_NE(publishing::PublishDestination("FTP::production\\/www|"), www);
}

// The reported fault: pointed at an empty SFTP folder, the project offered
// 2 of 22 files, showing the FTP upload times for the rest.
TEST_F(UploadDestinations, ANewDestinationStartsWithEveryFileUnpublished)
{
    publishing::WriteProject("Site", root, "*.*", "", "FTP::live\\/www|", root, "", false);
    const QString now = QString::number(publishing::DateTimeToDos(QDateTime::currentDateTime().addSecs(60)));
    publishing::RecordProjectUploads("Site", {"index.html=" + now, "css/site.css=" + now}, "");
    EXPECT_EQ(unpublished(), QStringList{"js/app.js"});

    pointAt("FTP::live ssh\\/srv/www|");
    EXPECT_EQ(unpublished(), QStringList({"css/site.css", "index.html", "js/app.js"}));
    publishing::RecordProjectUploads("Site", {"js/app.js=" + now}, "");
    EXPECT_EQ(unpublished(), QStringList({"css/site.css", "index.html"}));

    // Back on the first server, what went there is still known.
    pointAt("FTP::live\\/www/|");
    EXPECT_EQ(unpublished(), QStringList{"js/app.js"});

    // A renamed project keeps what it published.
    publishing::RenameProject("Site", "Shop");
    publishing::UpdateProject("Shop", root, "*.*", "", "FTP::live\\/www|", root, "");
    publishing::TPublishScan s;
    s.ProjectName = "Shop";
    s.ProjectFolder = root;
    s.DateFilter = publishing::pdfUnpublished;
    bool cancel = false;
    ASSERT_EQ(publishing::ListPublishFiles(s, cancel).size(), 1);
    EXPECT_EQ(publishing::ListPublishFiles(s, cancel).first().FileName, "js/app.js");
}

// A record written before destinations were told apart belongs to where
// the project published when it is first read; it does not follow the
// project to a new destination.
TEST_F(UploadDestinations, AnOlderRecordStaysWithTheDestinationItWasMadeFor)
{
    publishing::WriteProject("Site", root, "*.*", "", "FTP::live\\/www|", root, "", false);
    const qint64 later = publishing::DateTimeToDos(QDateTime::currentDateTime().addSecs(60));
    const qint64 earlier = publishing::DateTimeToDos(QDateTime::currentDateTime().addSecs(-3600 * 24));
    testing_support::writeFile(
        publishing::ProjectUploadFileName(),
        QStringLiteral("[Site]\nindex.html=%1\ncss/site.css=%1\njs\\app.js=%2\n\n"
                       "[Sizes:Site]\nindex.html=7\n\n[Other]\nindex.html=%1\n")
            .arg(later)
            .arg(earlier)
            .toUtf8());
    // Read as it was kept: the older "/" form, and a size that still fits.
    EXPECT_EQ(unpublished(), QStringList{"js/app.js"});
    EXPECT_EQ(publishing::ReadProjectUploads("Site").value("css\\site.css"), later);
    EXPECT_EQ(publishing::ReadProjectUploadSizes("Site").value("index.html"), 7);
    // It is now the record of that destination; another project's stays.
    const foundation::TMemDataFile file(publishing::ProjectUploadFileName());
    EXPECT_FALSE(file.SectionExists("Site"));
    EXPECT_FALSE(file.SectionExists("Sizes:Site"));
    EXPECT_TRUE(file.SectionExists("Other"));

    pointAt("FTP::live ssh\\/www|");
    EXPECT_EQ(unpublished().size(), 3) << uploadFile().toStdString();
    pointAt("FTP::live\\/www|");
    EXPECT_EQ(unpublished(), QStringList{"js/app.js"});

    // A project that never had a remote folder keeps its record until it
    // gets one, and it goes there.
    publishing::WriteProject("Draft", root, "*.*", "", "", root, "", false);
    publishing::RecordProjectUploads("Draft", {"index.html=" + QString::number(later)}, "");
    publishing::UpdateProject("Draft", root, "*.*", "", "FTP::live ssh\\/www|", root, "");
    EXPECT_TRUE(publishing::ReadProjectUploads("Draft").contains("index.html"));
    publishing::UpdateProject("Draft", root, "*.*", "", "FTP::live\\/www|", root, "");
    EXPECT_FALSE(publishing::ReadProjectUploads("Draft").contains("index.html"));
}

// --- the task in the user guide, in the whole program --------------------------------------

class PublishTask : public SiteProgram {
protected:
    void SetUp() override
    {
        SiteProgram::SetUp();
        QString error;
        ASSERT_TRUE(vsftpd.Start(publishing_tests::TVsftpdTestServer::None, &error)) << error.toStdString();
        ASSERT_TRUE(sshd.Start({}, &error)) << error.toStdString();
        publishing::ResetFtpSettings();
        publishing::ResetRemoteCommandDialogs();
        publishing::FtpTransferBusy = false;
        publishing::FtpSettings.FtpSites = {publishing_tests::VsftpdSiteOf(vsftpd, publishing::fstFTP, "studio"), publishing_tests::SshSiteOf(sshd, "live")};
        // Every overwrite question is counted; none is expected but where
        // the server holds a file this project never sent.
        publishing::RemoteCommandDialogs().Confirm = [this](QWidget *, const QString &Text) {
            overwriteQuestions << Text;
            return 1;
        };
        // The new SSH host key is trusted; other questions take their default.
        prompts.reset();
        prompts = std::make_unique<foundation::ScopedPromptHandlers>(
            [this](const QString &Text, foundation::MessageKind, const QString &) {
                messages << Text;
            },
            [this](const QString &Text, foundation::MessageKind, foundation::PromptButtons,
                   foundation::PromptAnswer Default, const QString &) {
                questions << Text;
                return Text.contains("SHA256:") ? foundation::PromptAnswer::Yes : Default;
            });
        // The publish selection is a dialog of its own: it is answered below.
        strayDialogs.stop();
        site = QFileInfo(page).absolutePath();
        sftpFolder = sshTarget.path() + "/live";
    }
    void TearDown() override
    {
        for (publishing::TfrmTransfer *w : publishing::TfrmTransfer::Windows())
            w->Cancel();
        publishing_tests::WaitUntil([] { return publishing::TfrmTransfer::Windows().isEmpty(); }, 30000);
        publishing::FtpTransferBusy = false;
        SiteProgram::TearDown();
        publishing::ResetRemoteCommandDialogs();
        publishing::ResetFtpSettings();
        sshd.Stop();
        vsftpd.Stop();
    }
    void InstallAbove() override { publishing::InstallPublishing(); }

    // Project > Publish Project to FTP, the selection taken as offered.
    // The files it offered checked.
    QStringList publishProject()
    {
        QStringList offered;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            publishing::TfmPublishProject *w = publishing::TfmPublishProject::Instance();
            if (!w || !w->isVisible())
                return;
            poll.stop();
            for (const publishing::TMyFileRec &r : w->Rows())
                if (r.Checked)
                    offered << r.FileName;
            w->btnPublish->click();
        });
        poll.start(20);
        messages.clear();
        shell::TDataActions::Instance()->Action("ActProjectPublish")->trigger();
        poll.stop();
        EXPECT_TRUE(publishing_tests::WaitUntil([] { return publishing::TfrmTransfer::Windows().isEmpty(); }, 60000));
        offered.sort();
        return offered;
    }
    static QByteArray bytes(const QString &Path)
    {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Every file of the site, as the server holds it below Folder.
    void expectAllOn(const QString &Folder)
    {
        for (const char *f : {"index.html", "about.html", "css/styles.css", "assets/img/logo.svg",
                              "assets/img/bg.svg"})
            EXPECT_EQ(bytes(Folder + "/" + f), bytes(site + "/" + f)) << f;
    }

    publishing_tests::TVsftpdTestServer vsftpd;
    publishing_tests::TSshTestServer sshd;
    QTemporaryDir sshTarget;
    QString site, sftpFolder;
    QStringList overwriteQuestions;
};

TEST_F(PublishTask, EveryFileReachesEachServerTheProjectIsPointedAt)
{
    const QString studio = vsftpd.Root() + "/www";
    publishing::WriteProject("Landing", site, "*.*", "", "FTP::studio\\" + studio + "|", site, "", false);
    shell::SwitchProject("Landing");
    const QStringList all = {"about.html", "assets/img/bg.svg", "assets/img/logo.svg",
                             "css/styles.css", "index.html"};

    // The first publish offers and sends everything, and says so.
    EXPECT_EQ(publishProject(), all);
    expectAllOn(studio);
    EXPECT_EQ(messages, QStringList{"Published 5 of 5 files to studio, " + studio + "."});
    EXPECT_EQ(shell::GetStatusMessage(), messages.value(0));

    // Two files change; the project now publishes to an empty SFTP folder:
    // everything goes there, not only what changed.
    writeSiteFile("site/css/styles.css", ".lead {\n  color: #00f;\n}\n");
    writeSiteFile("site/about.html", "<!DOCTYPE html>\n<html><body>About us</body></html>\n");
    publishing::UpdateProject("Landing", site, "*.*", "", "FTP::live\\" + sftpFolder + "|", site, "");
    EXPECT_EQ(publishProject(), all);
    expectAllOn(sftpFolder);
    EXPECT_EQ(messages, QStringList{"Published 5 of 5 files to live, " + sftpFolder + "."});

    // Back on the FTP server only the two changed files are offered, and
    // they replace the copies the project sent there without a question.
    // A file someone else put there is asked about.
    writeSiteFile("site/contact.html", "<p>ours</p>\n");
    vsftpd.Put("www/contact.html", "<p>theirs</p>\n");
    publishing::UpdateProject("Landing", site, "*.*", "", "FTP::studio\\" + studio + "|", site, "");
    EXPECT_EQ(publishProject(), QStringList({"about.html", "contact.html", "css/styles.css"}));
    EXPECT_EQ(overwriteQuestions.size(), 1) << overwriteQuestions.join('\n').toStdString();
    EXPECT_TRUE(overwriteQuestions.value(0).contains("contact.html"));
    expectAllOn(studio);
    EXPECT_EQ(bytes(studio + "/contact.html"), "<p>ours</p>\n");
    EXPECT_EQ(messages, QStringList{"Published 3 of 3 files to studio, " + studio + "."});
}

// Browse FTP's folder pick as a user goes through it with the keys: Enter
// on the site connects and lists the login folder; what is typed next is
// the folder's full path in "Directory:", and Enter takes it. The keys once
// stayed in the folder tree, whose type-ahead left the login folder for
// "/" or "/tmp" on the path's first letters, and the path typed was put
// below the folder shown ("/tmp/x//tmp/x/www").
TEST_F(PublishTask, AFullPathTypedAfterConnectingIsTheFolderPicked)
{
    vsftpd.Put("www/css/site.css", "body {}\n");
    const QString wanted = vsftpd.Root() + "/www/css";
    QStringList visited;
    publishing::SetFtpBrowseRunner([&](publishing::TfrmMain *W) {
        W->show();
        QApplication::setActiveWindow(W);
        W->Remote->RefreshFtpSiteList();
        QTreeWidget *sites = W->Remote->lvConnections;
        QTreeWidgetItem *stored = sites->topLevelItem(sites->topLevelItemCount() - 1);
        for (int i = 0; i < stored->childCount(); ++i)
            if (stored->child(i)->text(0) == "studio")
                sites->setCurrentItem(stored->child(i));
        sites->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(W->windowHandle(), Qt::Key_Return);
        // Until the cursor stands in the field, as the user sees it.
        EXPECT_TRUE(publishing_tests::WaitUntil([W] {
            return W->Remote->MyFtp->Connected() && !W->Remote->MyFtp->VeryBusy() &&
                   W->Remote->MyListHelper->ShownNames().contains("www") &&
                   W->edFileName->isEnabled();
        })) << W->Remote->LastError.toStdString();
        QApplication::processEvents();
        W->Remote->MyFtp->FOnList = [W, &visited, list = W->Remote->MyFtp->FOnList](
                                        publishing::TFtpThread *T) {
            visited << W->Remote->MyFtp->CurrentDirectory();
            list(T);
        };
        for (const QChar c : wanted)
            QTest::keyClick(W->windowHandle(), c.toLatin1());
        QTest::keyClick(W->windowHandle(), Qt::Key_Return);
        publishing_tests::WaitUntil([W] { return W->result() == QDialog::Accepted; }, 3000);
        return W->result();
    });
    const auto unset = qScopeGuard([] { publishing::SetFtpBrowseRunner(nullptr); });
    QString folder;
    ASSERT_TRUE(publishing::FtpBrowseFolder(folder)) << questions.join('\n').toStdString();
    EXPECT_EQ(folder.toStdString(), ("FTP::studio\\" + wanted + "|").toStdString());
    EXPECT_TRUE(visited.isEmpty()) << visited.join(' ').toStdString();
}

// What changed elsewhere shows in an FTP window already open: a site added
// in another window is in its site list, and a remote document saved into
// the folder it shows is in its list, without a refresh by hand.
TEST_F(PublishTask, AnOpenFtpWindowShowsSitesAndFilesChangedElsewhere)
{
    vsftpd.Put("www/index.html", "<p>home</p>\n");
    publishing::TfrmMain *w = publishing::TfrmMain::ShowFtpWindow(publishing::fdoManage);
    ASSERT_TRUE(w);
    publishing::TFilexFtpPage other;
    other.RefreshFtpSiteList();
    const auto siteNames = [](publishing::TFilexFtpPage *P) {
        QStringList names;
        QTreeWidget *tree = P->lvConnections;
        QTreeWidgetItem *stored = tree->topLevelItem(tree->topLevelItemCount() - 1);
        for (int i = 0; stored && i < stored->childCount(); ++i)
            names << stored->child(i)->text(0);
        return names;
    };
    ASSERT_FALSE(siteNames(&other).contains("staging"));
    publishing::SetFtpSiteDialog([](QWidget *, publishing::TFtpSiteFormValues &V, bool) {
        V.Label = "staging";
        V.Host = "127.0.0.1";
        return true;
    });
    const auto noDialog = qScopeGuard([] { publishing::SetFtpSiteDialog(nullptr); });
    w->Remote->RefreshFtpSiteList();
    ASSERT_TRUE(publishing::AddFtpSite(w->Remote->lvConnections, publishing::FtpSettings));
    EXPECT_TRUE(siteNames(&other).contains("staging")) << siteNames(&other).join(',').toStdString();

    // The window shows the folder a remote document is saved into.
    QTreeWidget *sites = w->Remote->lvConnections;
    QTreeWidgetItem *stored = sites->topLevelItem(sites->topLevelItemCount() - 1);
    for (int i = 0; i < stored->childCount(); ++i)
        if (stored->child(i)->text(0) == "studio")
            sites->setCurrentItem(stored->child(i));
    ASSERT_TRUE(w->Remote->Connect());
    ASSERT_TRUE(publishing_tests::WaitUntil([w] {
        return w->Remote->MyFtp->Connected() && !w->Remote->Busy() &&
               w->Remote->MyListHelper->ShownNames().contains("www");
    })) << w->Remote->LastError.toStdString();
    const QString www = vsftpd.Root() + "/www";
    w->Remote->ChangeInto(www);
    ASSERT_TRUE(publishing_tests::WaitUntil([w] {
        return !w->Remote->Busy() && w->Remote->MyListHelper->ShownNames().contains("index.html");
    }));
    bool saved = false;
    ASSERT_TRUE(publishing::FtpSaveText("FTP::studio\\" + www + "|new.css", "a {}\n",
                            foundation::NoBOMUtf8Encoding(),
                            [&](const QString &) { saved = true; }));
    ASSERT_TRUE(publishing_tests::WaitUntil([&] { return saved && publishing::TfrmTransfer::Windows().isEmpty(); }, 30000));
    EXPECT_TRUE(publishing_tests::WaitUntil([w] {
        return !w->Remote->Busy() && w->Remote->MyListHelper->ShownNames().contains("new.css");
    })) << w->Remote->MyListHelper->ShownNames().join(',').toStdString();
    delete w;
}

} // namespace
