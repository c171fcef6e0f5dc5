// The worker thread against vsftpd as users run it: FTPS that insists on
// TLS session reuse for every data channel, and plain FTP that stores an
// ASCII-mode upload exactly as the client sent it.

#include "ServerFixtures.h"
#include "TestProxies.h"
#include "ThreadRecorder.h"

#include "testing/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace publishing;
using namespace publishing_tests;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

class VsftpdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env = std::make_unique<testing_support::ScopedEnvironment>();
        testing_support::usePrivateUserFolders(*env, dir.filePath("home"));
        local = dir.filePath("local");
        QDir().mkpath(local);
    }
    void TearDown() override
    {
        server.Stop();
        env.reset();
    }

    void start(TVsftpdTestServer::TTls Tls)
    {
        QString error;
        ASSERT_TRUE(server.Start(Tls, &error)) << error.toStdString();
    }

    // Connects with the thread's own default transfer settings (the
    // program's ASCII extension list included).
    void connect(TThreadHolder &T, TThreadRecorder &R, TFtpServerType Type)
    {
        TFtpConnectionData c;
        c.Server = QStringLiteral("127.0.0.1");
        c.Port = server.Port();
        c.Username = server.User();
        c.Password = server.Password();
        c.ServerType = Type;
        c.Passive = true;
        R.Trust = true; // the certificate made for the run
        ConnectThread(T, R, c, QString(), true);
    }

    QTemporaryDir dir;
    std::unique_ptr<testing_support::ScopedEnvironment> env;
    QString local;
    TVsftpdTestServer server;
};

// Text with every kind of line end a file may hold, and no final one.
const QByteArray kMixedText = "body {\r\n  color: red;\n}\r\r\n/* end */";

} // namespace

// vsftpd refuses a data channel that does not resume the control channel's
// TLS session ("522 SSL connection failed: session reuse required"). Every
// session uploads and downloads several files, each over its own data
// channel, and lists the folder in between.
TEST_F(VsftpdTest, SeveralFilesOverFtpsInEverySession)
{
    const QStringList names{"index.html", "css/a.css", "css/b.css", "img/logo.bin"};
    for (const auto &[tls, type] : {std::pair{TVsftpdTestServer::Explicit, fstFTPSExplicit},
                                    std::pair{TVsftpdTestServer::Implicit, fstFTPSImplicit}}) {
        SCOPED_TRACE(type == fstFTPSExplicit ? "explicit" : "implicit");
        start(tls);
        for (int session = 0; session < 20; ++session) {
            SCOPED_TRACE(session);
            QStringList locals, remotes, back;
            for (const QString &name : names) {
                const QString path = QStringLiteral("%1/up%2/%3").arg(local).arg(session).arg(name);
                writeFile(path, name.toUtf8() + " #" + QByteArray::number(session) + "\r\n");
                locals << path;
                remotes << QStringLiteral("s%1/%2").arg(session).arg(name);
                back << QStringLiteral("%1/down%2/%3").arg(local).arg(session).arg(name);
            }
            TThreadHolder t;
            TThreadRecorder r;
            connect(t, r, type);
            ASSERT_TRUE(r.Run(t.get(), [&] { t->PutFilesAndDirs(locals, remotes, true); }));
            ASSERT_TRUE(r.Run(t.get(), [&] { t->List(); }));
            ASSERT_TRUE(r.Run(t.get(), [&] { t->GetFiles(back, remotes); }));
            ASSERT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString() << "\n"
                                            << server.ServerLog().right(2000).toStdString();
            for (int i = 0; i < names.size(); ++i) {
                EXPECT_EQ(readFile(server.Root() + "/" + remotes[i]), readFile(locals[i]));
                EXPECT_EQ(readFile(back[i]), readFile(locals[i]));
            }
        }
        server.Stop();
    }
}

// Files of the ASCII list arrive as the local disk holds them, on a server
// that stores what it receives, and come back the same.
TEST_F(VsftpdTest, TextFilesTravelByteForByte)
{
    for (const auto &[tls, type] : {std::pair{TVsftpdTestServer::None, fstFTP},
                                    std::pair{TVsftpdTestServer::Explicit, fstFTPSExplicit}}) {
        SCOPED_TRACE(int(type));
        start(tls);
        TThreadHolder t;
        TThreadRecorder r;
        connect(t, r, type);
        ASSERT_EQ(t->AsciiExts(), kDefaultAsciiExts);
        writeFile(local + "/a.css", kMixedText);
        writeFile(local + "/b.txt", "one\ntwo\n");
        ASSERT_TRUE(r.Run(t.get(), [&] {
            t->PutFilesAndDirs({local + "/a.css", local + "/b.txt"}, {"a.css", "b.txt"}, true);
        }));
        ASSERT_TRUE(r.Run(t.get(), [&] { t->PutFile(local + "/b.txt", "c.txt", false); }));
        ASSERT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
        EXPECT_EQ(readFile(server.Root() + "/a.css"), kMixedText);
        EXPECT_EQ(readFile(server.Root() + "/b.txt"), "one\ntwo\n");
        EXPECT_EQ(readFile(server.Root() + "/c.txt"), "one\ntwo\n");

        server.Put("d.html", "<p>\r\nx\n</p>\r\n");
        const QString back = local + QStringLiteral("/back%1").arg(int(type));
        ASSERT_TRUE(r.Run(t.get(), [&] {
            t->GetFiles({back + "/a.css", back + "/d.html"}, {"a.css", "d.html"});
        }));
        ASSERT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
        EXPECT_EQ(readFile(back + "/a.css"), kMixedText);
        EXPECT_EQ(readFile(back + "/d.html"), "<p>\r\nx\n</p>\r\n");
        server.Stop();
    }
}

// A folder that could be deleted only in part: the user learns what went.
TEST_F(VsftpdTest, APartlyDeletedFolderNamesWhatWent)
{
    start(TVsftpdTestServer::None);
    server.Put("site/a.css", "a");
    server.Put("site/locked/keep.css", "k");
    // The account may not delete in a folder of root's.
    ::chown(QFile::encodeName(server.Root() + "/site/locked").constData(), 0, 0);
    TThreadHolder t;
    TThreadRecorder r;
    connect(t, r, fstFTP);
    QStringList asked, failed, deleted;
    t->FOnDeleted = [&](const QStringList &A, const QStringList &F, const QStringList &D) {
        asked = A;
        failed = F;
        deleted = D;
    };
    ASSERT_TRUE(r.Run(t.get(), [&] { t->DeleteFilesAndDirs({}, {"site"}); }));
    EXPECT_EQ(asked, QStringList{"site"});
    EXPECT_EQ(failed, QStringList{"site"});
    EXPECT_EQ(deleted, QStringList{"site/a.css"});
    EXPECT_FALSE(QFileInfo::exists(server.Root() + "/site/a.css"));
    EXPECT_TRUE(QFileInfo::exists(server.Root() + "/site/locked/keep.css"));
}

// Publishing a site over FTPS and fetching it back costs one login: every
// data channel resumes the control connection's TLS session, as vsftpd
// insists, instead of being refused and carried over a new login.
TEST_F(VsftpdTest, PublishingAHundredFilesOverFtpsLogsInOnce)
{
    start(TVsftpdTestServer::Explicit);
    QStringList locals, remotes;
    for (int i = 0; i < 100; ++i) {
        const QString name = QStringLiteral("site/%1/page%2.html").arg(i % 7).arg(i);
        const QString path = local + QLatin1Char('/') + name;
        writeFile(path, "<p>" + QByteArray::number(i) + "</p>\r\n" + QByteArray(i * 37, 'x'));
        locals << path;
        remotes << name;
    }
    TThreadHolder t;
    TThreadRecorder r;
    connect(t, r, fstFTPSExplicit);
    ASSERT_TRUE(r.Run(
        t.get(), [&] { t->PutFilesAndDirs(locals, remotes, true); }, 300000));
    ASSERT_TRUE(r.Run(t.get(), [&] { t->List(); }));
    QStringList back;
    for (const QString &name : std::as_const(remotes))
        back << local + QStringLiteral("/back/") + name;
    ASSERT_TRUE(r.Run(
        t.get(), [&] { t->GetFiles(back, remotes); }, 300000));
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
    for (int i = 0; i < remotes.size(); ++i) {
        EXPECT_EQ(readFile(server.Root() + "/" + remotes[i]), readFile(locals[i])) << i;
        EXPECT_EQ(readFile(back[i]), readFile(locals[i])) << i;
    }
    const QString log = server.ServerLog();
    EXPECT_EQ(log.count(QStringLiteral("OK LOGIN")), 1)
        << log.count(QStringLiteral("session reuse required")) << " data channels refused";
}

// The test servers check their own logins and leave the machine's account
// files alone: nothing is mounted over them (a mount over a file goes when
// a package replaces the file during a run, and every login then failed).
TEST_F(VsftpdTest, TestServersLeaveTheMachinesAccountFilesAlone)
{
    start(TVsftpdTestServer::None);
    TSshTestServer ssh;
    QString error;
    ASSERT_TRUE(ssh.Start({}, &error)) << error.toStdString();
    for (const qint64 pid : {qint64(server.Pid()), ssh.Pid()}) {
        QFile mounts(QStringLiteral("/proc/%1/mountinfo").arg(pid));
        ASSERT_TRUE(mounts.open(QIODevice::ReadOnly)) << pid;
        for (const QByteArray &line : mounts.readAll().split('\n')) {
            const QByteArray at = line.split(' ').value(4);
            EXPECT_TRUE(at != "/etc/passwd" && at != "/etc/shadow" && at != "/etc/group")
                << line.toStdString();
        }
    }
    // And their logins work.
    TThreadHolder t;
    TThreadRecorder r;
    connect(t, r, fstFTP);
    TThreadHolder s;
    TThreadRecorder rs;
    rs.Trust = true;
    TFtpConnectionData c;
    c.Server = QStringLiteral("127.0.0.1");
    c.Port = ssh.Port();
    c.Username = ssh.User();
    c.Password = ssh.Password();
    c.ServerType = fstSFTP;
    ConnectThread(s, rs, c, QString(), true);
}

// The connection goes in the middle of a batch: the server's idle time ran
// out while an overwrite question stood open, or its session was killed.
// The batch logs in again and goes on, and says so; it never ends with the
// TLS library's own words.
TEST_F(VsftpdTest, AConnectionLostInTheMiddleOfABatchIsMadeAgain)
{
    const struct {
        const char *Name;
        TVsftpdTestServer::TTls Tls;
        TFtpServerType Type;
        bool Kill;
    } cases[] = {
        {"FTPS, idle time out", TVsftpdTestServer::Explicit, fstFTPSExplicit, false},
        {"FTPS, session killed", TVsftpdTestServer::Explicit, fstFTPSExplicit, true},
        {"FTP, session killed", TVsftpdTestServer::None, fstFTP, true},
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        server.IdleTimeout = 2;
        start(c.Tls);
        QStringList locals, remotes;
        ++row;
        for (int i = 0; i < 3; ++i) {
            remotes << QStringLiteral("r%1/f%2.css").arg(row).arg(i);
            locals << local + QLatin1Char('/') + remotes.last();
            writeFile(locals.last(), "new " + QByteArray::number(i));
        }
        server.Put(remotes[1], "old");
        TThreadHolder t;
        TThreadRecorder r;
        connect(t, r, c.Type);
        QStringList notices;
        t->FOnNotice = [&](const QString &Text) { notices << Text; };
        // The question about f1.css stands open past the server's idle time.
        QStringList asked;
        t->FOnOverwrite = [&](const QString &Name, TFtpOverwriteAction &Action, bool &,
                              const QString &, const QString &) {
            asked << Name;
            if (c.Kill)
                server.KillSessions();
            QTest::qWait(c.Kill ? 300 : 3500);
            Action = foaOverwrite;
        };
        ASSERT_TRUE(r.Run(t.get(), [&] { t->PutFilesAndDirs(locals, remotes, true); }));
        EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
        EXPECT_EQ(asked, QStringList{remotes[1]}) << "asked once, the answer kept";
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(readFile(server.Root() + "/" + remotes[i]), "new " + QByteArray::number(i));
        ASSERT_EQ(notices.size(), 1) << notices.join("\n").toStdString();
        EXPECT_TRUE(notices[0].startsWith("The connection to 127.0.0.1 was lost"))
            << notices[0].toStdString();
        EXPECT_TRUE(notices[0].endsWith("connected again, going on.")) << notices[0].toStdString();
        EXPECT_TRUE(t->Connected());
        EXPECT_TRUE(QDir(server.Root() + QStringLiteral("/r%1").arg(row))
                        .entryList({"*.tmp"}, QDir::Files)
                        .isEmpty());
        server.Stop();
    }
}

// A site's SOCKS proxy carries plain FTP, control and data connections
// alike, with or without a login; FTPS goes to the server directly, as the
// TLS connection cannot be handed a SOCKS one.
TEST_F(VsftpdTest, ASocksProxyCarriesPlainFtpAndFtpsGoesDirectly)
{
    const struct {
        const char *Name;
        TVsftpdTestServer::TTls Tls;
        TFtpServerType Type;
        bool Login;
        bool ThroughProxy;
    } cases[] = {
        {"FTP", TVsftpdTestServer::None, fstFTP, false, true},
        {"FTP, SOCKS login", TVsftpdTestServer::None, fstFTP, true, true},
        {"FTPS", TVsftpdTestServer::Explicit, fstFTPSExplicit, false, false},
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        start(c.Tls);
        TSocksTestProxy proxy;
        if (c.Login) {
            proxy.User = QStringLiteral("socksuser");
            proxy.Password = QStringLiteral("socks-pass");
        }
        QString error;
        ASSERT_TRUE(proxy.Start(&error)) << error.toStdString();
        TFtpConnectionSettings s;
        s.ProxyType = proxSocks5;
        s.ProxyServer = QStringLiteral("127.0.0.1");
        s.ProxyPort = proxy.Port();
        s.ProxyAuth = c.Login;
        s.ProxyUsername = proxy.User;
        s.ProxyPassword = proxy.Password;
        s.ListFilter = QStringLiteral("-al");
        TThreadHolder t;
        TThreadRecorder r;
        t->SetConnectionSettings(s);
        connect(t, r, c.Type);
        const QString name = QStringLiteral("p%1.css").arg(++row);
        writeFile(local + "/" + name, "through " + QByteArray(c.Name));
        ASSERT_TRUE(r.Run(t.get(), [&] { t->PutFile(local + "/" + name, name, true); }));
        ASSERT_TRUE(r.Run(t.get(), [&] { t->GetFile(local + "/back-" + name, name); }));
        EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
        EXPECT_EQ(readFile(server.Root() + "/" + name), "through " + QByteArray(c.Name));
        EXPECT_EQ(readFile(local + "/back-" + name), "through " + QByteArray(c.Name));
        if (c.ThroughProxy) {
            // The control connection and a data connection for each transfer.
            EXPECT_TRUE(proxy.Targets.contains(QStringLiteral("127.0.0.1:%1").arg(server.Port())))
                << proxy.Targets.join(' ').toStdString();
            EXPECT_GE(proxy.Targets.size(), 3) << proxy.Targets.join(' ').toStdString();
        } else {
            EXPECT_TRUE(proxy.Targets.isEmpty()) << proxy.Targets.join(' ').toStdString();
        }
        EXPECT_EQ(proxy.Refused, 0);
        server.Stop();
    }
}

// FTP proxies that want commands of their own before the server's login:
// the program logs in to the proxy, names the site ("SITE", "OPEN") or not
// (transparent), and then logs in to the server through the proxy, on
// plain FTP and explicit FTPS alike. A wrong proxy password is the proxy's
// own refusal.
TEST_F(VsftpdTest, FtpProxiesThatWantTheirOwnCommandsFirst)
{
    const struct {
        const char *Name;
        TFtpTestProxy::TMode Mode;
        TFtpProxyType Type;
        TVsftpdTestServer::TTls Tls;
        TFtpServerType Server;
    } cases[] = {
        {"SITE site", TFtpTestProxy::Site, proxSite, TVsftpdTestServer::None, fstFTP},
        {"OPEN site", TFtpTestProxy::Open, proxOpen, TVsftpdTestServer::None, fstFTP},
        {"Transparent", TFtpTestProxy::Transparent, proxTransparent, TVsftpdTestServer::None,
         fstFTP},
        {"SITE site, FTPS", TFtpTestProxy::Site, proxSite, TVsftpdTestServer::Explicit,
         fstFTPSExplicit},
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        start(c.Tls);
        TFtpTestProxy proxy;
        proxy.Mode = c.Mode;
        proxy.TargetPort = server.Port();
        QString error;
        ASSERT_TRUE(proxy.Start(&error)) << error.toStdString();
        TFtpConnectionSettings s;
        s.ProxyType = c.Type;
        s.ProxyServer = QStringLiteral("127.0.0.1");
        s.ProxyPort = proxy.Port();
        s.ProxyUsername = proxy.User;
        s.ProxyPassword = proxy.Password;
        s.ListFilter = QStringLiteral("-al");
        TThreadHolder t;
        TThreadRecorder r;
        t->SetConnectionSettings(s);
        connect(t, r, c.Server);
        const QString name = QStringLiteral("x%1.css").arg(++row);
        writeFile(local + "/" + name, "via " + QByteArray(c.Name));
        ASSERT_TRUE(r.Run(t.get(), [&] { t->PutFile(local + "/" + name, name, true); }));
        ASSERT_TRUE(r.Run(t.get(), [&] { t->List(); }));
        ASSERT_TRUE(r.Run(t.get(), [&] { t->GetFile(local + "/back-" + name, name); }));
        EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
        EXPECT_EQ(readFile(server.Root() + "/" + name), "via " + QByteArray(c.Name));
        EXPECT_EQ(readFile(local + "/back-" + name), "via " + QByteArray(c.Name));
        // The proxy's login, then the site, then the server's own login.
        const QString site = QStringLiteral("127.0.0.1:%1").arg(server.Port());
        QStringList expected{"USER proxyuser", "PASS ****"};
        if (c.Mode == TFtpTestProxy::Site)
            expected << "SITE " + site;
        else if (c.Mode == TFtpTestProxy::Open)
            expected << "OPEN " + site;
        EXPECT_EQ(proxy.Commands.mid(0, expected.size()), expected)
            << proxy.Commands.join(" | ").toStdString();
        ASSERT_FALSE(proxy.FirstRelayed.isEmpty());
        EXPECT_EQ(proxy.FirstRelayed.first(),
                  c.Server == fstFTP ? "USER " + server.User() : QStringLiteral("AUTH SSL"));

        // A wrong password for the proxy: its refusal, and no login.
        s.ProxyPassword = QStringLiteral("wrong");
        TThreadHolder refused;
        TThreadRecorder rr;
        rr.Attach(refused.get());
        refused->SetConnectionSettings(s);
        TFtpConnectionData data = t->Connection();
        refused->SetConnection(data);
        ASSERT_TRUE(rr.Run(refused.get(), [&] { refused->Connect(); }));
        EXPECT_FALSE(refused->Connected());
        ASSERT_EQ(rr.Errors.size(), 1);
        EXPECT_TRUE(rr.Errors[0].contains("Proxy login incorrect")) << rr.Errors[0].toStdString();
        server.Stop();
    }
}
