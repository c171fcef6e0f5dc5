/*
 * Saves, loads and edits the FTP settings and checks what ends up in the registry, the settings
 * file and the secret store. The fixture gives each test private user folders and clears the
 * shared FtpSettings at both ends, so no site or password passes from one test to the next. Tests
 * write through SaveFtpSettings or plant raw registry values, load them back, and compare the
 * result with the raw bytes on disk. The tests of the dialogs and the site tree put callbacks in
 * the user's place and take them away at their end, because the fixture does not.
 */
#include "publishing/sites/ftp_lib.h"

#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "platform/AppPaths.h"
#include "platform/SecretStore.h"
#include "testing/TestSupport.h"

#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace publishing;

namespace {

// Each site is a subkey of this key, named after the site; the older layout has the same
// Connections subkey under kFtpOldOptionsKey.
const QString kSites = kFtpOptionsKey + QStringLiteral("\\Connections");

class FtpSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folders are redirected first, so that the reset at the end and all that a test
        // stores afterwards meet the private ones.
        env = std::make_unique<testing_support::ScopedEnvironment>();
        testing_support::usePrivateUserFolders(*env, dir.path());
        platform::setProgramFolderOverride(dir.filePath("prog"));
        foundation::SetSettingsFolder(dir.filePath("prog/settings"));
        ResetFtpSettings();
    }
    void TearDown() override
    {
        // The settings are cleared while the private folders still apply; the environment comes
        // back last.
        ResetFtpSettings();
        foundation::SetSettingsFolder(QString());
        platform::setProgramFolderOverride(QString());
        env.reset();
    }
    // Reads the file raw instead of through TRegistryAPI, so a test can find a leaked text under
    // whatever key or value name it was written.
    QByteArray registryBytes() const
    {
        return testing_support::readFile(platform::registryFilePath());
    }

    // Derives a full site from its name: "beta" with the password "pw-beta-1234" gets the host
    // beta.example.com, the user user-beta and the key phrase "pw-beta-1234-phrase". Without a
    // password the phrase stays empty too, so such a site carries no secret. Port 2121 differs
    // from the 21 a site without a stored port loads with, so a lost port shows.
    static TFtpSite site(const QString &Name, const QString &Password = QString())
    {
        TFtpSite s;
        s.Name = Name;
        s.Host = Name + QStringLiteral(".example.com");
        s.Port = 2121;
        s.Username = QStringLiteral("user-") + Name;
        s.Password = Password;
        s.ServerType = fstSFTP;
        s.Passive = true;
        s.InitialDir = QStringLiteral("/www");
        s.RemDir = true;
        s.KeyFile = QStringLiteral("/home/u/.ssh/id_ed25519");
        s.KeyPassPhrase = Password.isEmpty() ? QString() : Password + QStringLiteral("-phrase");
        s.RemoteBookmarks = QStringLiteral("/www|/logs");
        return s;
    }

    // Declared before env, so the folder is still there when env is destroyed.
    QTemporaryDir dir;
    std::unique_ptr<testing_support::ScopedEnvironment> env;
};

} // namespace

TEST_F(FtpSettingsTest, RoundTripKeepsSecretsOutOfTheSettings)
{
    for (const bool useFile : {false, true}) {
        SCOPED_TRACE(useFile ? "settings file" : "registry");
        TFtpSettings s;
        // Given as beta, Alpha, so that a load that kept the saved order would fail the check
        // below.
        s.FtpSites = {site(QStringLiteral("beta"), QStringLiteral("pw-beta-1234")),
                      site(QStringLiteral("Alpha"), QStringLiteral("pw-alpha-5678"))};
        s.OverwritePrompt = false;
        s.UseProxy = 2;
        s.ProxyPassword = QStringLiteral("proxy-secret-99");
        s.SocksPassword = QStringLiteral("socks-secret-77");
        s.SocksType = proxSocks5;
        s.ListFilter = QStringLiteral("-a");
        s.LocalBookmarks = QStringLiteral("/home|/tmp");
        SaveFtpSettings(s, useFile);

        TFtpSettings back;
        // The load goes into a fresh object, so nothing left in s can pass for a stored value.
        LoadFtpSettings(back, useFile);
        EXPECT_TRUE(back.Loaded);
        ASSERT_EQ(back.FtpSites.size(), 2);
        // Sorted without regard to case.
        EXPECT_EQ(back.FtpSites[0].Name, QStringLiteral("Alpha"));
        EXPECT_EQ(back.FtpSites[1].Name, QStringLiteral("beta"));
        const TFtpSite &a = back.FtpSites[0];
        const TFtpSite expected = site(QStringLiteral("Alpha"), QStringLiteral("pw-alpha-5678"));
        EXPECT_EQ(a.Host, expected.Host);
        EXPECT_EQ(a.Port, 2121);
        EXPECT_EQ(a.Username, expected.Username);
        EXPECT_EQ(a.Password, expected.Password);
        EXPECT_EQ(a.KeyPassPhrase, expected.KeyPassPhrase);
        EXPECT_EQ(a.ServerType, fstSFTP);
        EXPECT_TRUE(a.Passive);
        EXPECT_TRUE(a.RemDir);
        EXPECT_EQ(a.RemoteBookmarks, expected.RemoteBookmarks);
        EXPECT_FALSE(back.OverwritePrompt);
        EXPECT_EQ(back.UseProxy, 2);
        EXPECT_EQ(back.ProxyPassword, s.ProxyPassword);
        EXPECT_EQ(back.SocksPassword, s.SocksPassword);
        EXPECT_EQ(back.SocksType, proxSocks5);
        EXPECT_EQ(back.ListFilter, QStringLiteral("-a"));
        EXPECT_EQ(back.LocalBookmarks, s.LocalBookmarks);

        const QByteArray file =
            useFile ? testing_support::readFile(foundation::SettingsFileName()) : registryBytes();
        // An empty file would pass every search below, so it is ruled out first.
        ASSERT_FALSE(file.isEmpty());
        // Pieces are searched for, not whole secrets, so one that was stored cut or inside a
        // longer text is found too. The search minds case: "phrase" hits the ending of both key
        // phrases but not a name spelled with "Phrase".
        for (const QString &secret : {QStringLiteral("pw-beta-1234"), QStringLiteral("pw-alpha"),
                                      QStringLiteral("proxy-secret"),
                                      QStringLiteral("socks-secret"), QStringLiteral("phrase")}) {
            EXPECT_FALSE(file.contains(secret.toUtf8())) << secret.toStdString();
            // Scrambling can be undone, as the migration test below shows, so a scrambled secret
            // in the file counts as a leak as well.
            EXPECT_FALSE(file.contains(foundation::ScramblePassword(secret).toUtf8()));
        }
        // The password is kept in the secret store, under a name made from the site's name.
        EXPECT_EQ(platform::SecretStore().lookup(SitePasswordSecret(QStringLiteral("beta"))),
                  QStringLiteral("pw-beta-1234"));
    }
}

TEST_F(FtpSettingsTest, OlderKeyIsReadAndMigratedOnSave)
{
    {
        // The inner block ends reg before LoadFtpSettings reads the same keys.
        foundation::TRegistryAPI reg;
        ASSERT_TRUE(reg.OpenKey(kFtpOldOptionsKey, true));
        reg.WriteString(QStringLiteral("Ascii"), QStringLiteral("HTML,CSS"));
        reg.WriteBool(QStringLiteral("Passive"), true);
        // Here the passwords stand scrambled among the ordinary values; the load has to turn them
        // back into plain text.
        reg.WriteString(QStringLiteral("ProxyPassword"),
                        foundation::ScramblePassword(QStringLiteral("old-proxy-pw")));
        // The same object moves on to another key, so the writes that follow land in the site's
        // key and no longer in the options key.
        ASSERT_TRUE(
            reg.OpenKey(kFtpOldOptionsKey + QStringLiteral("\\Connections\\old site"), true));
        reg.WriteString(QStringLiteral("Host"), QStringLiteral("old.example.com"));
        reg.WriteString(QStringLiteral("Password"),
                        foundation::ScramblePassword(QStringLiteral("old-site-pw")));
        // No "Passive" here: the options key's value counts.
        ASSERT_TRUE(reg.OpenKey(kFtpOldOptionsKey + QStringLiteral("\\Connections\\other"), true));
        // An explicit false must win over the true of the options key; "old site" has no value of
        // its own and takes that true.
        reg.WriteBool(QStringLiteral("Passive"), false);
    }
    LoadFtpSettings(FtpSettings, false);
    EXPECT_EQ(FtpSettings.AsciiExts, QStringLiteral("HTML,CSS"));
    ASSERT_EQ(FtpSettings.FtpSites.size(), 2);
    EXPECT_EQ(FtpSettings.FtpSites[0].Name, QStringLiteral("old site"));
    EXPECT_TRUE(FtpSettings.FtpSites[0].Passive);
    EXPECT_FALSE(FtpSettings.FtpSites[1].Passive);
    EXPECT_EQ(FtpSettings.FtpSites[0].Password, QStringLiteral("old-site-pw"));
    EXPECT_EQ(FtpSettings.ProxyPassword, QStringLiteral("old-proxy-pw"));

    SaveFtpSettings(FtpSettings, false);
    foundation::TRegistryAPI reg;
    // The save writes the sites under the current key, whatever key they were loaded from. Opening
    // with false does not create the key, so success means that the save made it.
    EXPECT_TRUE(reg.OpenKey(kSites + QStringLiteral("\\old site"), false));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Host")), QStringLiteral("old.example.com"));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("Password")));
    TFtpSettings again;
    LoadFtpSettings(again, false);
    // The site's new key has no Password value, as checked above, and still the password must come
    // back.
    EXPECT_EQ(again.FtpSites[0].Password, QStringLiteral("old-site-pw"));
}

// With no "Passive" in the site's key or in the options key, nothing is left to inherit and false
// applies. A missing port becomes 21, the standard FTP control port.
TEST_F(FtpSettingsTest, SiteWithoutPassiveValueTakesFalse)
{
    {
        foundation::TRegistryAPI reg;
        ASSERT_TRUE(reg.OpenKey(kSites + QStringLiteral("\\plain"), true));
        reg.WriteString(QStringLiteral("Host"), QStringLiteral("h"));
    }
    LoadFtpSettings(FtpSettings, false);
    ASSERT_EQ(FtpSettings.FtpSites.size(), 1);
    EXPECT_FALSE(FtpSettings.FtpSites[0].Passive);
    EXPECT_EQ(FtpSettings.FtpSites[0].Port, 21);
}

TEST_F(FtpSettingsTest, DeletingASiteDropsItsKeyAndSecretsAndSavesAreStable)
{
    TFtpSettings s;
    s.FtpSites = {site(QStringLiteral("keep"), QStringLiteral("k-pw")),
                  site(QStringLiteral("gone"), QStringLiteral("g-pw"))};
    SaveFtpSettings(s, false);
    // Index 1 is "gone"; "keep" must survive this with its password.
    s.FtpSites.removeAt(1);
    SaveFtpSettings(s, false);
    // Taken after the deletion; one more save of unchanged settings must give the very same bytes.
    const QByteArray first = registryBytes();
    SaveFtpSettings(s, false);
    EXPECT_EQ(registryBytes(), first);
    // The host and the user name contain the site's name, so this one search covers the key and
    // its values.
    EXPECT_FALSE(first.contains("gone"));
    EXPECT_FALSE(platform::SecretStore().lookup(SitePasswordSecret(QStringLiteral("gone"))));
    TFtpSettings back;
    LoadFtpSettings(back, false);
    ASSERT_EQ(back.FtpSites.size(), 1);
    EXPECT_EQ(back.FtpSites[0].Password, QStringLiteral("k-pw"));
}

TEST_F(FtpSettingsTest, UniqueNames)
{
    TFtpSettings s;
    s.FtpSites = {site(QStringLiteral("web")), site(QStringLiteral("web (1)")),
                  site(QStringLiteral("Untitled"))};
    // except is the index of the site that does not count as taken, -1 for none. "web" and "web
    // (1)" are taken, so a new "web" becomes "web (2)", while with except 0 it keeps its name. An
    // empty name starts from "Untitled". A backslash is replaced because it separates registry
    // keys and the name becomes a key. "WEB" passes unchanged, as names are compared with regard
    // to case.
    struct Case {
        QString name;
        int except;
        QString result;
    } cases[] = {
        {QStringLiteral("web"), -1, QStringLiteral("web (2)")},
        {QStringLiteral("web"), 0, QStringLiteral("web")}, // editing keeps its own name
        {QString(), -1, QStringLiteral("Untitled (1)")},
        {QStringLiteral("a\\b"), -1, QStringLiteral("a_b")},
        {QStringLiteral("WEB"), -1, QStringLiteral("WEB")},
    };
    for (const Case &c : cases) {
        QString result;
        MakeUniqueSiteName(c.name, c.except, s, result);
        EXPECT_EQ(result, c.result) << c.name.toStdString();
    }
}

TEST_F(FtpSettingsTest, LookupsAndRememberedPasswords)
{
    FtpSettings.FtpSites = {site(QStringLiteral("a")), site(QStringLiteral("b")),
                            site(QStringLiteral("a"))};
    // Two sites are named "a"; the changed host tells which of them a lookup returns, and it is
    // the later one.
    FtpSettings.FtpSites[2].Host = QStringLiteral("last");
    EXPECT_EQ(FindFtpSite(QStringLiteral("a")), 2);
    EXPECT_EQ(FindFtpSite(QStringLiteral("A")), -1);

    TFtpData d;
    // A lookup that finds nothing must clear the record; otherwise the host of an earlier site
    // would remain in use under the wrong name.
    d.Host = QStringLiteral("stale");
    GetFtpSiteData(QStringLiteral("nope"), d);
    EXPECT_TRUE(d.Host.isEmpty());
    EXPECT_EQ(d.Port, 0);
    GetFtpSiteData(QStringLiteral("a"), d);
    EXPECT_EQ(d.Host, QStringLiteral("last"));

    TFtpPasswordSaver &saver = FtpPasswordSaver();
    saver.ConnectionName = QStringLiteral("b");
    saver.PasswordToSave = QStringLiteral("typed");
    // The event hands the typed password to the site named in ConnectionName and then empties both
    // fields, so a second event has nothing to store.
    saver.PasswordSaveEvent(nullptr);
    EXPECT_EQ(FtpSettings.FtpSites[1].RememberedPassword, QStringLiteral("typed"));
    EXPECT_TRUE(saver.ConnectionName.isEmpty());
    EXPECT_TRUE(saver.PasswordToSave.isEmpty());
    // RememberedPassword lives in memory only; a save must not carry it into the registry.
    SaveFtpSettings(FtpSettings, false);
    EXPECT_FALSE(registryBytes().contains("typed"));
}

TEST_F(FtpSettingsTest, OptionsDialogBinding)
{
    TFtpSettings s;
    // 5 matches no choice of the form. It is shown as 0, and taking the form back then stores that
    // 0 in place of the 5.
    s.UseProxy = 5;
    s.ProxyType = proxTransparent;
    TFtpOptionsFormValues v = FtpOptionsToForm(s);
    EXPECT_EQ(v.ProxyRadio, 0); // an unknown choice shows a direct connection
    EXPECT_EQ(v.ProxyTypeIndex, 4);
    EXPECT_TRUE(v.Socks4);
    EXPECT_EQ(v.Extensions.size(), 18);
    // Added behind the default extensions, so it must end up last in the comma-separated list.
    v.Extensions << QStringLiteral("TWIG");
    v.ProxyPort = QStringLiteral("3128");
    // The form has one switch for two SOCKS types: off means proxSocks5.
    v.Socks4 = false;
    FormToFtpOptions(v, s);
    EXPECT_EQ(s.UseProxy, 0);
    EXPECT_EQ(s.ProxyPort, 3128);
    EXPECT_EQ(s.SocksType, proxSocks5);
    EXPECT_EQ(s.ProxyType, proxTransparent);
    EXPECT_TRUE(s.AsciiExts.endsWith(QStringLiteral(",XSLT,TWIG")));

    EXPECT_FALSE(ShowFtpOptions(nullptr)) << "no dialog installed yet";
    // Returning true stands for OK, after which the changed values must reach FtpSettings.
    SetFtpOptionsDialog([](QWidget *, TFtpOptionsFormValues &V) {
        V.ProxyRadio = 1;
        return true;
    });
    EXPECT_TRUE(ShowFtpOptions(nullptr));
    EXPECT_EQ(FtpSettings.UseProxy, 1);
    SetFtpOptionsDialog(nullptr);
}

TEST_F(FtpSettingsTest, SiteTreeAndSiteDialog)
{
    QTreeWidget tree;
    FtpSettings.FtpSites = {site(QStringLiteral("one")), site(QStringLiteral("two"))};
    // The callback supplies the current project's FTP text. Having one is what brings the
    // project's node into the tree; the null callback at the end leaves two roots.
    FillFtpSiteTree(&tree, FtpSettings, [] { return QStringLiteral("FTP::one\\www|"); });
    ASSERT_EQ(tree.topLevelItemCount(), 3);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("Quick Connect"));
    EXPECT_EQ(tree.topLevelItem(1)->text(0), QStringLiteral("Current Project's FTP"));
    EXPECT_EQ(tree.topLevelItem(2)->text(0), QStringLiteral("FTP Connections"));
    EXPECT_EQ(tree.topLevelItem(2)->childCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->data(0, kFtpTreeImageRole).toInt(), 2);
    EXPECT_TRUE(FtpTreeHasProjectNode());

    TFtpSiteFormValues typed;
    typed.Label = QStringLiteral("one");
    typed.Host = QStringLiteral("new.example.com");
    typed.Password = QStringLiteral("p");
    // One callback serves both adding and editing. When editing it receives the site's present
    // values, when adding it fills in those of typed.
    SetFtpSiteDialog([&](QWidget *, TFtpSiteFormValues &V, bool Editing) {
        if (Editing) {
            EXPECT_EQ(V.Host, QStringLiteral("two.example.com"));
            V.Host = QStringLiteral("edited");
            return true;
        }
        V = typed;
        return true;
    });
    ASSERT_TRUE(AddFtpSite(&tree, FtpSettings));
    ASSERT_EQ(FtpSettings.FtpSites.size(), 3);
    // The label "one" is already taken, so the new site is stored under the next free name.
    EXPECT_EQ(FtpSettings.FtpSites[2].Name, QStringLiteral("one (1)"));
    EXPECT_EQ(tree.topLevelItem(2)->child(2)->text(0), QStringLiteral("one (1)"));

    // The child nodes stand in the order of FtpSites, so child 1 is the site "two".
    tree.setCurrentItem(tree.topLevelItem(2)->child(1));
    ASSERT_TRUE(EditFtpSite(&tree, FtpSettings));
    // While a site is edited its own name does not count as taken, so it does not turn into "two
    // (1)".
    EXPECT_EQ(FtpSettings.FtpSites[1].Name, QStringLiteral("two"));
    EXPECT_EQ(FtpSettings.FtpSites[1].Host, QStringLiteral("edited"));

    tree.setCurrentItem(tree.topLevelItem(0));
    EXPECT_FALSE(EditFtpSite(&tree, FtpSettings)) << "a root node is no site";

    tree.setCurrentItem(tree.topLevelItem(2)->child(0));
    // The handler captures this variable by reference, so changing it later switches the same
    // handler from No to Yes.
    foundation::PromptAnswer answer = foundation::PromptAnswer::No;
    foundation::ScopedPromptHandlers prompts(
        nullptr, [&](const QString &, foundation::MessageKind, foundation::PromptButtons,
                     foundation::PromptAnswer, const QString &) { return answer; });
    EXPECT_FALSE(DeleteSelectedFtpSite(&tree, FtpSettings));
    EXPECT_EQ(FtpSettings.FtpSites.size(), 3);
    answer = foundation::PromptAnswer::Yes;
    EXPECT_TRUE(DeleteSelectedFtpSite(&tree, FtpSettings));
    ASSERT_EQ(FtpSettings.FtpSites.size(), 2);
    // Removing index 0 moves "two" to the front, and the tree has to follow the list.
    EXPECT_EQ(FtpSettings.FtpSites[0].Name, QStringLiteral("two"));
    EXPECT_EQ(tree.topLevelItem(2)->childCount(), 2);
    SetFtpSiteDialog(nullptr);

    FillFtpSiteTree(&tree, FtpSettings, nullptr);
    EXPECT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_FALSE(FtpTreeHasProjectNode());
}
