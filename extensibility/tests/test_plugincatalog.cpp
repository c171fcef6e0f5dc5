// The plug-in catalogue page: which addresses may serve it, and packages
// downloaded from a real page over a local HTTP server — installed when the
// user agrees, refused when they do not or when the file is not a ".zip",
// and never left behind in the temporary folder.

#include "PluginFixture.h"

#include "extensibility/manager/frmPlugins.h"
#include "extensibility/manager/plugincatalog.h"

#include "documents/preview/pagehost.h"
#include "foundation/sysprocs.h"
#include "shell/datamodule/ziparchive.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTabWidget>
#include <QTreeWidget>

using namespace extensibility;

// Plain http is accepted only for the loopback hosts, in any of their three spellings. The host is
// compared as a whole: 127.0.0.1.example.test merely begins like one and is refused. The scheme
// may be in capitals, and an empty address is refused too.
TEST(PluginCatalogAddress, OnlyHttpsOrThisMachineMayServeTheCatalogue)
{
    const struct {
        const char *Url;
        bool Allowed;
    } cases[] = {
        {"https://plugins.example.test/plugins/index.htm", true},
        {"HTTPS://plugins.example.test/", true},
        {"http://plugins.example.test/plugins/index.htm", false},
        {"http://127.0.0.1:8080/plugins/index.htm", true},
        {"http://localhost/plugins/", true},
        {"http://[::1]:9/p", true},
        {"http://127.0.0.1.example.test/", false},
        {"ftp://127.0.0.1/plugins/", false},
        {"file:///tmp/index.htm", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PluginCatalogUrlAllowed(QUrl(QString::fromLatin1(c.Url))), c.Allowed) << c.Url;
}

namespace {

// Plays the catalogue's web site: a server on this machine offers a page with two links, and both
// lead to the same package under names that differ only in the case of the extension. The tests
// click the links in the real page and watch what the manager does with the download.
class PluginCatalog : public PluginFixture {
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        const QString src = dir.filePath("pkgsrc");
        // The name and version given here come back in the catalogue's query as "Gamma[3]" once
        // the package is installed.
        testing_support::writeFile(src + "/plugin.ini",
                                   "[Astravo Mirovel Plugin]\nname=Gamma\nversion=3\n");
        testing_support::writeFile(src + "/init.js", "function x() {}");
        QString why;
        const QString zip = dir.filePath("Gamma.zip");
        ASSERT_TRUE(shell::PackFolderToZip(src, zip, &why)) << why.toStdString();
        QFile f(zip);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        package = f.readAll();

        server.route("/plugins/index.htm", [this](const QHttpServerRequest &Request) {
            // The query is kept in decoded form, so the brackets around a version can be compared
            // as plain characters.
            lastQuery = Request.url().query(QUrl::FullyDecoded);
            return QHttpServerResponse("text/html",
                                       "<html><body><a id='good' href='/pkg/Gamma.zip'>Gamma</a>"
                                       "<a id='caps' href='/pkg/Gamma.ZIP'>caps</a></body></html>");
        });
        // Whatever name is asked for, the same bytes are sent, and the header passes that name on
        // to the download. This is how one package serves as both Gamma.zip and Gamma.ZIP.
        server.route("/pkg/<arg>", [this](const QString &Name) {
            QHttpServerResponse response("application/zip", package);
            response.addHeader("Content-Disposition", "attachment; filename=" + Name.toUtf8());
            return response;
        });
        // With no port given the system picks a free one, and 0 means that listening failed. The
        // catalogue's address can therefore be set only after this call.
        port = server.listen(QHostAddress::LocalHost);
        ASSERT_NE(port, 0);
        SetPluginCatalogBase(QStringLiteral("http://127.0.0.1:%1/plugins/index.htm").arg(port));
    }

    // Opens the catalogue page of a manager and waits for the catalogue.
    void showCatalogue(TfmPlugins &Dialog)
    {
        Dialog.show();
        auto *pages = Dialog.findChild<QTabWidget *>();
        ASSERT_NE(pages, nullptr);
        pages->setCurrentWidget(Dialog.CatalogPage);
        ASSERT_NE(Dialog.CatalogPage->Browser(), nullptr);
        // The query reaches the server before the page reaches the browser, so a second wait
        // follows for the finished page; a click before that would find no link. A failed ASSERT
        // here leaves only this helper, not the test that called it.
        ASSERT_TRUE(waitFor([&] { return lastQuery.startsWith("installed="); }));
        ASSERT_TRUE(waitFor([&] {
            return Dialog.CatalogPage->Browser()->url().path() == "/plugins/index.htm" &&
                   !Dialog.CatalogPage->Browser()->page()->isLoading();
        }));
    }

    static void click(TfmPlugins &Dialog, const QString &Id)
    {
        // This only hands the script to the page. The download starts later, so callers have to
        // wait for its effect.
        Dialog.CatalogPage->Browser()->RunScript("document.getElementById('" + Id + "').click()");
    }

    // Package files left anywhere in the program's temporary folder.
    static QStringList leftovers()
    {
        QStringList found;
        QDirIterator it(foundation::GetTempDir(), {"*.zip", "*.ZIP"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

    QByteArray package;
    QHttpServer server;
    quint16 port = 0;
    // Written by the server with each request for the page; a test that waits for a reload clears
    // it first.
    QString lastQuery;
};

} // namespace

TEST_F(PluginCatalog, APackageInstallsOnlyWhenTheUserAgreesAndIsNeverLeftBehind)
{
    start("Alpha", "function x() {}");
    TfmPlugins dialog;
    showCatalogue(dialog);
    // An installed plug-in without a version is listed by its name alone.
    EXPECT_EQ(lastQuery, "installed=Alpha");

    // Refused: nothing installed, the download gone.
    questions.clear();
    click(dialog, "good");
    // The fixture records the question and does not agree to it, which makes this the refused
    // case.
    ASSERT_TRUE(waitFor([&] { return !questions.isEmpty(); }));
    // The user must be told both which file is offered and which host it comes from.
    EXPECT_TRUE(questions[0].contains("Gamma.zip")) << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains("127.0.0.1")) << questions[0].toStdString();
    // Lets pending events run first, so that an installation begun by mistake would have had its
    // chance to show.
    QApplication::processEvents();
    EXPECT_LT(IndexOfPlugin("Gamma"), 0);
    EXPECT_TRUE(waitFor([] { return leftovers().isEmpty(); }))
        << leftovers().join(' ').toStdString();

    // Agreed: installed, listed, and the catalogue reloads with it.
    const auto before = foundation::SetQuestionHandler(
        [](const QString &, foundation::MessageKind, foundation::PromptButtons,
           foundation::PromptAnswer, const QString &) { return foundation::PromptAnswer::Yes; });
    // Cleared so that the wait below can be met only by a new request and not by the one from the
    // first loading.
    lastQuery.clear();
    click(dialog, "good");
    ASSERT_TRUE(waitFor([] { return IndexOfPlugin("Gamma") >= 0; }));
    foundation::SetQuestionHandler(before);
    EXPECT_EQ(dialog.PluginList->findItems("Gamma", Qt::MatchExactly).size(), 1);
    // The version follows the name in brackets, and its arrival shows that the page was asked for
    // again after the installation.
    ASSERT_TRUE(waitFor([&] { return lastQuery.contains("Gamma[3]"); })) << lastQuery.toStdString();
    EXPECT_TRUE(waitFor([] { return leftovers().isEmpty(); }));
}

// The extension is compared with its letter case: "Gamma.ZIP" is not taken for a package, although
// its content is the same.
TEST_F(PluginCatalog, ACapitalZipIsDeletedWithoutAQuestion)
{
    TfmPlugins dialog;
    showCatalogue(dialog);
    questions.clear();
    click(dialog, "caps");
    QStringList handled;
    // Connecting after the click is early enough, because the download is reported only once
    // events are handled in the wait below.
    QObject::connect(dialog.CatalogPage, &TPluginCatalogPage::DownloadHandled,
                     [&](const QString &File) { handled << File; });
    ASSERT_TRUE(waitFor([&] { return !handled.isEmpty(); }));
    EXPECT_TRUE(handled[0].endsWith("Gamma.ZIP")) << handled[0].toStdString();
    // Checked without waiting: by the time the page reports the download as handled, the file must
    // already be deleted.
    EXPECT_TRUE(leftovers().isEmpty());
    QApplication::processEvents();
    EXPECT_TRUE(questions.isEmpty()) << questions.join('|').toStdString();
    EXPECT_LT(IndexOfPlugin("Gamma"), 0);
}

TEST_F(PluginCatalog, NoAddressOrAPlainHttpAddressShowsWhyAndNoPage)
{
    // One address is missing, the other is plain http to a host that is not this machine.
    for (const QString &base : {QString(), QStringLiteral("http://plugins.example.test/")}) {
        SetPluginCatalogBase(base);
        TPluginCatalogPage page([] { return PluginCatalogAddress(PluginCatalogBase()); });
        page.Activate();
        // No browser may be created at all, so nothing can be requested from a refused address.
        EXPECT_EQ(page.Browser(), nullptr) << base.toStdString();
        // The page is never shown in this test, so isVisible would be false for the notice in any
        // case; isHidden tells whether it was hidden on purpose.
        EXPECT_FALSE(page.Notice()->isHidden());
        EXPECT_FALSE(page.Notice()->text().isEmpty());
    }
}
