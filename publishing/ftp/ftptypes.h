#pragma once

// The vocabulary every remote connection shares: the protocols, the proxy
// kinds, the worker's commands and events, and one remote directory entry.
// The ordinal values are stored in the settings and must stay as they are.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace publishing {

enum TFtpServerType : int {
    fstFTP = 0,          // plain FTP
    fstSFTP = 1,         // SSH file transfer
    fstFTPSImplicit = 2, // FTP over TLS from the first byte
    fstFTPSExplicit = 3, // FTP that upgrades to TLS
};

enum TFtpProxyType : int {
    proxNone = 0,
    proxUserSite = 1,
    proxSite = 2,
    proxOpen = 3,
    proxUserPass = 4,
    proxTransparent = 5,
    proxSocks4 = 6,
    proxSocks5 = 7,
};

enum TFtpCommand : int {
    fcNone = 0,
    fcConnect,
    fcDisconnect,
    fcList,
    fcChangeDir,
    fcMakeDir,
    fcPutFilesAndDirs,
    fcGetFilesAndDirs,
    fcGetFilesAndDirsFromFolder,
    fcRemoveDir,
    fcRemoveDirs,
    fcRename,
    fcRenameCustomDir,
    fcDeleteFile,
    fcDeleteFiles,
    fcDeleteFilesAndDirs,
    fcMoveFilesAndDirs,
    fcGetFile,
    fcGetFiles,
    fcPutFile,
    fcPutFiles,
    fcGetAndPutFile,
    fcChmod,
    fcChmods,
    fcKeepAlive,
};

enum TFtpInfoType : int {
    fitNone = 0,
    fitFileUpload,
    fitFileDownload,
    fitMakingDirs,
    fitOther,
};

enum TFtpError : int {
    feUnknown = 0,
    feProtocolError, // the server answered with an error reply
    feSocketError,
};

enum TFtpOverwriteAction : int {
    foaNone = 0,
    foaCancel, // skip this file
    foaResume,
    foaOverwrite,
};

enum TFtpTransferMode : int { fmodeAscii = 0, fmodeBinary = 1 };

enum TRemoteItemType : int { ritDirectory = 0, ritFile = 1, ritLink = 2 };

// The target of a connection.
struct TFtpConnectionData {
    QString Server;
    QString Username;
    QString Password;
    int Port = 0;
    TFtpServerType ServerType = fstFTP;
    bool Passive = false;
    QString KeyFile;
    QString KeyPassPhrase;
};

// Proxy and listing options of a connection.
struct TFtpConnectionSettings {
    QString ProxyServer;
    int ProxyPort = 0;
    QString ProxyUsername;
    QString ProxyPassword;
    TFtpProxyType ProxyType = proxNone;
    bool ProxyAuth = false; // SOCKS with user name and password
    QString ListFilter = QStringLiteral("-al");
};

// One remote directory entry.
struct TRemoteFileItem {
    QString Name;
    // Set only by a recursive collection: the full remote path of the file.
    QString RelativeName;
    qint64 Size = 0;
    TRemoteItemType ItemType = ritFile;
    QDateTime ModifiedDate; // local time; invalid when the server gave none
    // A type letter, then read, write and execute letters (or "-") for
    // owner, group and others; or the server's own permission text.
    QString ItemAttrib;
    QString OwnerName;
    QString GroupName;
    qint64 OwnerId = -1; // the numeric owner, when the protocol tells it (SFTP)
};
using TRemoteFileList = QList<TRemoteFileItem>;

inline const QString kDefaultAsciiExts =
    QStringLiteral("ASP,CFM,CGI,CSS,HTM,HTML,INC,INI,JS,JSP,PHP,PL,TXT,VBS,WML,XML,XSL,XSLT");

} // namespace publishing
