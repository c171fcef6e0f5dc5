/*
 * Keeps the FTP options and the list of sites in memory and moves them to and from the settings
 * storage. Plain values are stored under the options key, with one subkey per site, while
 * passwords and pass phrases go to the secret store under names built from the site's name.
 * FtpSettings is the shared copy that the site lookups, the remembered passwords and the options
 * dialog work on; loading and saving take the settings object as a parameter. Dialogs are
 * installed from outside as callbacks, and the options reach theirs as a set of form values that
 * is converted both ways.
 */
#include "publishing/sites/ftp_lib.h"

#include "foundation/proclib.h"
#include "foundation/registryAPI.h"
#include "foundation/stringsu.h"
#include "platform/SecretStore.h"
#include "shell/datamodule/mz_messages.h"

#include <QLoggingCategory>

#include <algorithm>

namespace publishing {

// Shared by the functions below that take no settings parameter. Code that loads into another
// object leaves these untouched.
TFtpSettings FtpSettings;
bool FtpTransferBusy = false;

namespace {

Q_LOGGING_CATEGORY(lcFtpSettings, "corvane.publishing.settings")

const QString kConnections = QStringLiteral("\\Connections");

// Value readers that leave the field alone when the value is missing.
void readString(foundation::TRegistryAPI &Reg, const char *Name, QString &Field)
{
    const QString n = QString::fromLatin1(Name);
    if (Reg.ValueExists(n))
        Field = Reg.ReadString(n);
}

void readInt(foundation::TRegistryAPI &Reg, const char *Name, int &Field)
{
    const QString n = QString::fromLatin1(Name);
    if (!Reg.ValueExists(n))
        return;
    // A value that is there but cannot be read as a number counts as missing, so one bad entry
    // does not stop the rest from loading.
    try {
        Field = Reg.ReadInteger(n);
    } catch (const foundation::ERegistryException &) {
    }
}

void readBool(foundation::TRegistryAPI &Reg, const char *Name, bool &Field)
{
    // Goes through readInt with the present value as the start, so a missing or unreadable entry
    // keeps the default. Any number but 0 is true.
    int v = Field ? 1 : 0;
    readInt(Reg, Name, v);
    Field = v != 0;
}

template <typename E> void readEnum(foundation::TRegistryAPI &Reg, const char *Name, E &Field)
{
    // Starts from the present value for the same reason as readBool: when readInt leaves v alone,
    // the cast gives the old enumerator back.
    int v = int(Field);
    readInt(Reg, Name, v);
    Field = E(v);
}

// A secret of an older settings file, kept scrambled beside the options:
// moved into the secret store (unless it already holds one) and read from
// there. The value leaves the settings at the next save.
QString readSecret(foundation::TRegistryAPI &Reg, const char *Name, const QString &Key,
                   platform::SecretStore &Secrets)
{
    const QString n = QString::fromLatin1(Name);
    if (Reg.ValueExists(n)) {
        // Running the stored text through ScramblePassword gives the clear one. An entry already
        // in the secret store wins, so an old value left in the settings cannot overwrite a newer
        // password.
        const QString legacy = foundation::ScramblePassword(Reg.ReadString(n));
        if (!legacy.isEmpty() && !Secrets.lookup(Key))
            Secrets.store(Key, legacy);
    }
    return Secrets.lookup(Key).value_or(QString());
}

// An empty value removes the entry, so clearing a password in the settings also clears the stored
// one. A failure is logged with the entry's name, not its value, and saving goes on.
void keepSecret(platform::SecretStore &Secrets, const QString &Key, const QString &Value)
{
    const bool ok = Value.isEmpty() ? Secrets.remove(Key) : Secrets.store(Key, Value);
    if (!ok)
        qCWarning(lcFtpSettings) << "the secret store did not take" << Key;
}

TFtpSiteDialog &siteDialog()
{
    // A static inside the function is built at the first call, so a dialog can be installed even
    // while other globals are still being initialised. It is empty until then.
    static TFtpSiteDialog dialog;
    return dialog;
}

TFtpOptionsDialog &optionsDialog()
{
    static TFtpOptionsDialog dialog;
    return dialog;
}

} // namespace

// For a site "Blog" this gives "ftp/site/Blog/password". The name is the link between a site and
// its secrets, so loading, saving and removal must all build it here; changing the format would
// cut off the secrets already stored.
QString SitePasswordSecret(const QString &Site)
{
    return QStringLiteral("ftp/site/") + Site + QStringLiteral("/password");
}

QString SitePassPhraseSecret(const QString &Site)
{
    return QStringLiteral("ftp/site/") + Site + QStringLiteral("/passphrase");
}

QString ProxyPasswordSecret()
{
    return QStringLiteral("ftp/proxy/password");
}

QString SocksPasswordSecret()
{
    return QStringLiteral("ftp/socks/password");
}

// Fills Settings from the storage. Values that are missing keep what the object held before, apart
// from the extension list, which is set to its default first, and the secrets, which become empty
// when the store has none.
void LoadFtpSettings(TFtpSettings &Settings, bool UseFile)
{
    foundation::TRegistryAPI reg(UseFile);
    platform::SecretStore secrets;
    // Set before anything is read, so settings count as loaded even when nothing has been stored
    // yet.
    Settings.Loaded = true;
    Settings.AsciiExts = kDefaultAsciiExts;
    // The older key is read when the current one does not exist. Saving writes to the current key,
    // so from then on that one is used.
    const QString key = reg.KeyExists(kFtpOptionsKey) ? kFtpOptionsKey : kFtpOldOptionsKey;
    bool passiveDefault = false;
    if (reg.OpenKey(key, false)) {
        readString(reg, "Ascii", Settings.AsciiExts);
        readBool(reg, "OverwritePrompt", Settings.OverwritePrompt);
        readBool(reg, "SafeOverwrite", Settings.SafeOverwrite);
        readInt(reg, "UseProxy", Settings.UseProxy);
        readString(reg, "ProxyHost", Settings.ProxyHost);
        readInt(reg, "ProxyPort", Settings.ProxyPort);
        readString(reg, "ProxyUser", Settings.ProxyUser);
        Settings.ProxyPassword = readSecret(reg, "ProxyPassword", ProxyPasswordSecret(), secrets);
        readEnum(reg, "ProxyType", Settings.ProxyType);
        readString(reg, "SocksHost", Settings.SocksHost);
        readInt(reg, "SocksPort", Settings.SocksPort);
        readString(reg, "SocksUser", Settings.SocksUser);
        Settings.SocksPassword = readSecret(reg, "SocksPassword", SocksPasswordSecret(), secrets);
        readBool(reg, "SocksAuth", Settings.SocksAuth);
        readEnum(reg, "SocksType", Settings.SocksType);
        readString(reg, "ListFilter", Settings.ListFilter);
        readString(reg, "LocalBookmarks", Settings.LocalBookmarks);
        // A Passive value beside the general options is no field of the settings; it serves below
        // as the default for sites that have no such value of their own.
        readBool(reg, "Passive", passiveDefault);
    }
    // Without a Connections key the site list stays as it was; it is emptied further down, once
    // there is a list to replace it.
    if (!reg.OpenKey(key + kConnections, false))
        return;
    QStringList names;
    reg.GetKeyNames(names);
    // Sites are listed by name without regard to case, so their order in memory does not depend on
    // the order in which the storage returns the keys.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    Settings.FtpSites.clear();
    for (const QString &name : std::as_const(names)) {
        // A fresh object for each name keeps the values of one site from showing up in the next
        // when an entry is missing. A site whose key does not open is still listed, with defaults.
        TFtpSite site;
        site.Name = name;
        site.Passive = passiveDefault;
        if (reg.OpenKey(key + kConnections + QLatin1Char('\\') + name, false)) {
            readString(reg, "Host", site.Host);
            readInt(reg, "Port", site.Port);
            readString(reg, "Username", site.Username);
            site.Password = readSecret(reg, "Password", SitePasswordSecret(name), secrets);
            readEnum(reg, "ServerType", site.ServerType);
            readBool(reg, "Passive", site.Passive);
            readString(reg, "InitialDir", site.InitialDir);
            readBool(reg, "RememberDir", site.RemDir);
            readString(reg, "KeyFile", site.KeyFile);
            site.KeyPassPhrase =
                readSecret(reg, "KeyPassPhrase", SitePassPhraseSecret(name), secrets);
            readString(reg, "RemoteBookmarks", site.RemoteBookmarks);
        }
        Settings.FtpSites.append(site);
    }
}

// Writes the options, then the sites, and last removes what is stored for sites no longer in the
// list. RememberedPassword is not written, so it lasts no longer than the settings in memory.
void SaveFtpSettings(const TFtpSettings &Settings, bool UseFile)
{
    foundation::TRegistryAPI reg(UseFile);
    platform::SecretStore secrets;
    if (!reg.OpenKey(kFtpOptionsKey, true))
        return;
    reg.WriteString(QStringLiteral("Ascii"), Settings.AsciiExts);
    reg.WriteBool(QStringLiteral("OverwritePrompt"), Settings.OverwritePrompt);
    reg.WriteBool(QStringLiteral("SafeOverwrite"), Settings.SafeOverwrite);
    reg.WriteInteger(QStringLiteral("UseProxy"), Settings.UseProxy);
    reg.WriteString(QStringLiteral("ProxyHost"), Settings.ProxyHost);
    reg.WriteInteger(QStringLiteral("ProxyPort"), Settings.ProxyPort);
    reg.WriteString(QStringLiteral("ProxyUser"), Settings.ProxyUser);
    reg.WriteInteger(QStringLiteral("ProxyType"), int(Settings.ProxyType));
    reg.WriteString(QStringLiteral("SocksHost"), Settings.SocksHost);
    reg.WriteInteger(QStringLiteral("SocksPort"), Settings.SocksPort);
    reg.WriteString(QStringLiteral("SocksUser"), Settings.SocksUser);
    reg.WriteBool(QStringLiteral("SocksAuth"), Settings.SocksAuth);
    reg.WriteInteger(QStringLiteral("SocksType"), int(Settings.SocksType));
    reg.WriteString(QStringLiteral("ListFilter"), Settings.ListFilter);
    reg.WriteString(QStringLiteral("LocalBookmarks"), Settings.LocalBookmarks);
    // Settings of the older form may still hold the scrambled passwords here; they are dropped, as
    // the secret store is now their place.
    reg.DeleteValue(QStringLiteral("ProxyPassword"));
    reg.DeleteValue(QStringLiteral("SocksPassword"));
    keepSecret(secrets, ProxyPasswordSecret(), Settings.ProxyPassword);
    keepSecret(secrets, SocksPasswordSecret(), Settings.SocksPassword);

    const QString connections = kFtpOptionsKey + kConnections;
    if (!reg.OpenKey(connections, true))
        return;
    // Starts as the names in storage and loses each site that is saved; what is left has been
    // deleted or renamed. With A, B and C stored and A and C in the list, B remains and is removed
    // at the end.
    QStringList taken;
    reg.GetKeyNames(taken);
    for (const TFtpSite &site : Settings.FtpSites) {
        // Done before the key is opened, so a site that cannot be written is not mistaken for a
        // deleted one and keeps its secrets.
        taken.removeAll(site.Name);
        const QString sub = connections + QLatin1Char('\\') + site.Name;
        // Deleting the key first clears values that are not written below, such as the scrambled
        // Password and KeyPassPhrase of older settings.
        reg.DeleteKey(sub);
        if (!reg.OpenKey(sub, true))
            continue;
        reg.WriteString(QStringLiteral("Host"), site.Host);
        reg.WriteInteger(QStringLiteral("Port"), site.Port);
        reg.WriteString(QStringLiteral("Username"), site.Username);
        reg.WriteInteger(QStringLiteral("ServerType"), int(site.ServerType));
        reg.WriteBool(QStringLiteral("Passive"), site.Passive);
        reg.WriteString(QStringLiteral("InitialDir"), site.InitialDir);
        reg.WriteBool(QStringLiteral("RememberDir"), site.RemDir);
        reg.WriteString(QStringLiteral("KeyFile"), site.KeyFile);
        reg.WriteString(QStringLiteral("RemoteBookmarks"), site.RemoteBookmarks);
        keepSecret(secrets, SitePasswordSecret(site.Name), site.Password);
        keepSecret(secrets, SitePassPhraseSecret(site.Name), site.KeyPassPhrase);
    }
    // The secrets have to go along with the key. Otherwise a new site given the same name later
    // would pick up the old password. A renamed site loses nothing, since its secrets were stored
    // under the new name above.
    for (const QString &gone : std::as_const(taken)) {
        reg.DeleteKey(connections + QLatin1Char('\\') + gone);
        secrets.remove(SitePasswordSecret(gone));
        secrets.remove(SitePassPhraseSecret(gone));
    }
}

// Searches from the end, so the last of several equal names is found. The comparison respects
// case, and -1 means no such site.
int FindFtpSite(const QString &Name, const TFtpSettings &Settings)
{
    for (int i = int(Settings.FtpSites.size()) - 1; i >= 0; --i)
        if (Settings.FtpSites[i].Name == Name)
            return i;
    return -1;
}

void GetFtpSiteData(const QString &Name, TFtpData &Data)
{
    // Cleared first, so an unknown name yields default values and not those of the site asked for
    // before.
    Data = TFtpData();
    const int i = FindFtpSite(Name, FtpSettings);
    if (i < 0)
        return;
    const TFtpSite &s = FtpSettings.FtpSites[i];
    Data.Host = s.Host;
    Data.Port = s.Port;
    Data.Username = s.Username;
    Data.Password = s.Password;
    Data.ServerType = s.ServerType;
    Data.Passive = s.Passive;
    Data.InitialDir = s.InitialDir;
    Data.KeyFile = s.KeyFile;
    Data.KeyPassPhrase = s.KeyPassPhrase;
    Data.RememberedPassword = s.RememberedPassword;
}

// Puts the password into the shared settings for later connections, where GetFtpSiteData picks it
// up. It is kept apart from Password, which is the one that gets saved. An unknown site is
// ignored.
void RememberSitePassword(const QString &Name, const QString &Password)
{
    const int i = FindFtpSite(Name, FtpSettings);
    if (i >= 0)
        FtpSettings.FtpSites[i].RememberedPassword = Password;
}

void MakeUniqueSiteName(const QString &Name, int ExceptIndex, const TFtpSettings &Settings,
                        QString &Result)
{
    QString base = Name.isEmpty() ? QStringLiteral("Untitled") : Name;
    // The name becomes a part of the key path, in which a backslash separates levels: "a\b" turns
    // into "a_b".
    base.replace(QLatin1Char('\\'), QLatin1Char('_'));
    QString candidate = base;
    int n = 0;
    for (bool clash = true; clash;) {
        clash = false;
        for (int i = 0; i < Settings.FtpSites.size(); ++i) {
            // The entry at ExceptIndex is the site being named itself and may keep its name. An
            // index outside the list, such as -1, leaves no site out.
            if (i == ExceptIndex)
                continue;
            if (Settings.FtpSites[i].Name == candidate) {
                // After a clash the search starts over, because the new candidate may equal a name
                // already passed. With "Blog" and "Blog (1)" in the list, "Blog" becomes "Blog
                // (1)", clashes again and ends as "Blog (2)". The number is put after the base,
                // not after the last candidate, so suffixes do not pile up.
                ++n;
                candidate = base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
                clash = true;
                break;
            }
        }
    }
    Result = candidate;
}

void TFtpPasswordSaver::PasswordSaveEvent(TFtpThread *)
{
    if (!ConnectionName.isEmpty() && !PasswordToSave.isEmpty())
        RememberSitePassword(ConnectionName, PasswordToSave);
    // Both are cleared whether or not anything was remembered, so a password cannot be credited to
    // the site of a later connection.
    ConnectionName.clear();
    PasswordToSave.clear();
}

TFtpPasswordSaver &FtpPasswordSaver()
{
    static TFtpPasswordSaver saver;
    return saver;
}

// Returns the dialog installed before, so a caller can put it back afterwards.
TFtpSiteDialog SetFtpSiteDialog(TFtpSiteDialog Dialog)
{
    TFtpSiteDialog old = std::move(siteDialog());
    siteDialog() = std::move(Dialog);
    return old;
}

TFtpOptionsDialog SetFtpOptionsDialog(TFtpOptionsDialog Dialog)
{
    TFtpOptionsDialog old = std::move(optionsDialog());
    optionsDialog() = std::move(Dialog);
    return old;
}

TFtpOptionsFormValues FtpOptionsToForm(const TFtpSettings &Settings)
{
    TFtpOptionsFormValues v;
    // Empty parts are skipped: "htm,,css" gives two entries, and an empty text gives none.
    v.Extensions = Settings.AsciiExts.split(QLatin1Char(','), Qt::SkipEmptyParts);
    v.OverwritePrompt = Settings.OverwritePrompt;
    v.SafeOverwrite = Settings.SafeOverwrite;
    v.ListFilter = Settings.ListFilter;
    // The three radio buttons stand for 0, 1 and 2; any other stored number is shown as 0.
    v.ProxyRadio = Settings.UseProxy == 1 || Settings.UseProxy == 2 ? Settings.UseProxy : 0;
    v.ProxyHost = Settings.ProxyHost;
    v.ProxyPort = QString::number(Settings.ProxyPort);
    v.ProxyUser = Settings.ProxyUser;
    v.ProxyPassword = Settings.ProxyPassword;
    // The list in the form starts at 0 where the enumeration's value is 1. FormToFtpOptions adds
    // the 1 again, so both places must change together; an index of -1 stands for value 0.
    v.ProxyTypeIndex = int(Settings.ProxyType) - 1;
    v.SocksHost = Settings.SocksHost;
    v.SocksPort = QString::number(Settings.SocksPort);
    v.SocksUser = Settings.SocksUser;
    v.SocksPassword = Settings.SocksPassword;
    v.SocksAuth = Settings.SocksAuth;
    v.Socks4 = Settings.SocksType == proxSocks4;
    return v;
}

// The reverse of FtpOptionsToForm. Fields that the form does not show, the sites and the local
// bookmarks among them, are left as they are.
void FormToFtpOptions(const TFtpOptionsFormValues &V, TFtpSettings &Settings)
{
    Settings.AsciiExts = V.Extensions.join(QLatin1Char(','));
    Settings.OverwritePrompt = V.OverwritePrompt;
    Settings.SafeOverwrite = V.SafeOverwrite;
    Settings.ListFilter = V.ListFilter;
    Settings.UseProxy = V.ProxyRadio == 1 || V.ProxyRadio == 2 ? V.ProxyRadio : 0;
    Settings.ProxyHost = V.ProxyHost;
    // Text that is no number gives port 0.
    Settings.ProxyPort = V.ProxyPort.toInt();
    Settings.ProxyUser = V.ProxyUser;
    Settings.ProxyPassword = V.ProxyPassword;
    Settings.ProxyType = TFtpProxyType(V.ProxyTypeIndex + 1);
    Settings.SocksHost = V.SocksHost;
    Settings.SocksPort = V.SocksPort.toInt();
    Settings.SocksUser = V.SocksUser;
    Settings.SocksPassword = V.SocksPassword;
    Settings.SocksAuth = V.SocksAuth;
    Settings.SocksType = V.Socks4 ? proxSocks4 : proxSocks5;
}

bool ShowFtpOptions(QWidget *Owner)
{
    if (!optionsDialog())
        return false;
    // The dialog works on a copy, so cancelling leaves the shared settings untouched. True means
    // that they have been replaced in memory; writing them to storage is up to the caller.
    TFtpOptionsFormValues values = FtpOptionsToForm(FtpSettings);
    if (!optionsDialog()(Owner, values))
        return false;
    FormToFtpOptions(values, FtpSettings);
    return true;
}

TFtpLibMessages FtpLibMessages()
{
    using namespace shell;
    // The texts are matched by position, so their order has to follow that of TFtpLibMessages; a
    // new one must go in at the same place in both.
    return {strQuick,
            foundation::strNoProjectFtp,
            strFtpPublish,
            strFtpNoDirectory,
            strFtpNoSelection,
            strFtpConnect,
            strFtpSave,
            strFtpOpen,
            strFtpOk,
            strFtpDirectory,
            strFtpQuickConnect,
            strFtpProjectsFTP,
            QStringLiteral("FTP Connections"),
            strFtpConnSettings,
            strFtpEnterValidName,
            strDeleteFile};
}

// Puts the state in memory back to its start. Stored settings, the secret store and the installed
// dialogs are not touched.
void ResetFtpSettings()
{
    FtpSettings = TFtpSettings();
    FtpTransferBusy = false;
    FtpPasswordSaver() = TFtpPasswordSaver();
}

} // namespace publishing
