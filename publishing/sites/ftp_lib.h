#pragma once

// The built-in FTP client's options and its list of named sites, kept under
// the shared settings key "\Software\Vendrel\Common\BuiltInFtp" (a section
// of the registry file, or of settings.dat in portable mode). Passwords and
// pass phrases are not written there: the secret store keeps them.

#include "publishing/ftp/ftptypes.h"

#include <QList>
#include <QString>

#include <functional>

class QTreeWidget;
class QWidget;

namespace publishing {

class TFtpThread;

// One stored site.
struct TFtpSite {
    QString Name; // unique in the list; also the settings subkey's name
    QString Host;
    int Port = 21;
    QString Username;
    QString Password;
    TFtpServerType ServerType = fstFTP;
    bool Passive = false;
    QString InitialDir;
    bool RemDir = false; // "Remember Last Directory"
    QString KeyFile;
    QString KeyPassPhrase;
    QString RememberedPassword; // typed at a prompt in this run; never stored
    QString RemoteBookmarks;    // the FTP window's bookmarks, stored unchanged
};

// The connection part of a site, as looked up by name.
struct TFtpData {
    QString Host;
    int Port = 0;
    QString Username;
    QString Password;
    TFtpServerType ServerType = fstFTP;
    bool Passive = false;
    QString InitialDir;
    QString KeyFile;
    QString KeyPassPhrase;
    QString RememberedPassword;
};

struct TFtpSettings {
    bool Loaded = false;
    QString AsciiExts = kDefaultAsciiExts;
    QList<TFtpSite> FtpSites;
    bool OverwritePrompt = true;
    bool SafeOverwrite = true;
    int UseProxy = 0; // 0 direct, 1 FTP proxy, 2 SOCKS proxy
    QString ProxyHost;
    int ProxyPort = 8000;
    QString ProxyUser;
    QString ProxyPassword;
    TFtpProxyType ProxyType = proxUserPass;
    QString SocksHost;
    int SocksPort = 1080;
    QString SocksUser;
    QString SocksPassword;
    bool SocksAuth = false;
    TFtpProxyType SocksType = proxSocks4;
    QString ListFilter = QStringLiteral("-al");
    QString LocalBookmarks;
};

// The one process-wide set.
extern TFtpSettings FtpSettings;
// True while a transfer window holds the single transfer turn.
extern bool FtpTransferBusy;

inline const QString kFtpOptionsKey = QStringLiteral("\\Software\\Vendrel\\Common\\BuiltInFtp");
inline const QString kFtpOldOptionsKey = QStringLiteral("\\Software\\Vendrel\\Common\\FtpExt\\6.0");

// Secret store keys.
QString SitePasswordSecret(const QString &Site);
QString SitePassPhraseSecret(const QString &Site);
QString ProxyPasswordSecret();
QString SocksPasswordSecret();

void LoadFtpSettings(TFtpSettings &Settings, bool UseFile);
void SaveFtpSettings(const TFtpSettings &Settings, bool UseFile);

int FindFtpSite(const QString &Name, const TFtpSettings &Settings = FtpSettings);
// The program's connect routines look a site up by index (FindFtpSite) and
// read its record with its remembered password; this copy by name has no
// caller there.
void GetFtpSiteData(const QString &Name, TFtpData &Data);
void RememberSitePassword(const QString &Name, const QString &Password);
void MakeUniqueSiteName(const QString &Name, int ExceptIndex, const TFtpSettings &Settings,
                        QString &Result);

// Remembers a typed password once the connection made with it worked.
class TFtpPasswordSaver {
public:
    QString ConnectionName;
    QString PasswordToSave;
    void PasswordSaveEvent(TFtpThread *Sender);
};
TFtpPasswordSaver &FtpPasswordSaver();

// --- the site tree and the dialogs ------------------------------------------------

// The values of the site dialog (the connection form in its site mode).
struct TFtpSiteFormValues {
    QString Label, Host;
    int Port = 21;
    TFtpServerType ServerType = fstFTP;
    QString User, Password;
    bool Passive = true;
    QString InitialDir;
    bool RememberDir = true;
    QString KeyFile, KeyPassPhrase;
};
// Shows the site dialog filled with Values (Editing: an existing site);
// true when the user saved.
using TFtpSiteDialog =
    std::function<bool(QWidget *Owner, TFtpSiteFormValues &Values, bool Editing)>;
TFtpSiteDialog SetFtpSiteDialog(TFtpSiteDialog Dialog);

// The values of the Options dialog.
struct TFtpOptionsFormValues {
    QStringList Extensions; // lbExtensions
    bool OverwritePrompt = true, SafeOverwrite = true;
    QString ListFilter;
    int ProxyRadio = 0; // 0 rbNoProxy, 1 rbFtpProxy, 2 rbSocksProxy
    QString ProxyHost, ProxyPort, ProxyUser, ProxyPassword;
    int ProxyTypeIndex = 3; // cbxProxyType: ProxyType - 1
    QString SocksHost, SocksPort, SocksUser, SocksPassword;
    bool SocksAuth = false;
    bool Socks4 = true; // rbSocks4, else rbSocks5
};
TFtpOptionsFormValues FtpOptionsToForm(const TFtpSettings &Settings);
void FormToFtpOptions(const TFtpOptionsFormValues &Values, TFtpSettings &Settings);
using TFtpOptionsDialog = std::function<bool(QWidget *Owner, TFtpOptionsFormValues &Values)>;
TFtpOptionsDialog SetFtpOptionsDialog(TFtpOptionsDialog Dialog);

// Roles of the site tree's items.
inline constexpr int kFtpTreeImageRole = 0x0100 + 1; // Qt::UserRole + 1: the image index

// Fills the tree: "Quick Connect", "Current Project's FTP" (when
// ProjectFolder is given) and "FTP Connections" with one child per site.
void FillFtpSiteTree(QTreeWidget *SiteTree, const TFtpSettings &Settings,
                     std::function<QString()> ProjectFolder);
// The project-folder callback the tree was last filled with (may be empty).
std::function<QString()> FtpProjectFolderCallback();
// Whether the last filled tree has the "Current Project's FTP" node.
bool FtpTreeHasProjectNode();

// Every site list shown hears of a site added, edited or removed in any
// window (Changed: the tree it was done in). The id removes the listener.
int AddFtpSitesListener(std::function<void(QTreeWidget *Changed)> Listener);
void RemoveFtpSitesListener(int Id);

bool AddFtpSite(QTreeWidget *SiteTree, TFtpSettings &Settings);
bool EditFtpSite(QTreeWidget *SiteTree, TFtpSettings &Settings);
bool DeleteSelectedFtpSite(QTreeWidget *SiteTree, TFtpSettings &Settings);
// The Options dialog bound to FtpSettings; false when cancelled or when no
// dialog is available.
bool ShowFtpOptions(QWidget *Owner);

// The unit's texts, in the order the message table lists them, in the
// interface language of the moment.
struct TFtpLibMessages {
    QString QuickConnect;
    QString NoProjectFtp;
    QString PublishToFtp;
    QString DirNotExists;
    QString UseCurrentDir;
    QString Connect;
    QString Save;
    QString Open;
    QString Ok;
    QString Directory;
    QString QuickConnectNode;
    QString ProjectNode;
    QString ConnectionsNode;
    QString ConnectionSettings;
    QString ValidFileName;
    QString DeleteFile;
};
TFtpLibMessages FtpLibMessages();

// Back to the start-up state (tests).
void ResetFtpSettings();

} // namespace publishing
