#pragma once

// Remote files without a worker of one's own: "FTP::" ids taken apart, the
// transfer windows started for a document's open and save and for project
// file transfers, the connection data of a stored site, and the temporary
// files those transfers use.

#include "publishing/transfer/fmtransfer.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace foundation {
class TEncoding;
}

namespace publishing {

class TFtpThread;

// "FTP::" + site + "\" + folder + "|" + file.
QString FtpIdSiteName(const QString &Id);
QString FtpIdRemoteDir(const QString &Id);
QString FtpIdFileName(const QString &Id);

bool IsValidRemoteFileName(const QString &Name);
QString LocalNameToRemote(const QString &Path);

// A fresh, unique "mzftp*.tmp" name in the private temporary folder; the
// file is made empty so no other transfer picks the same name.
QString MakeFtpTempFileName();
void MakeFtpTempFileNames(QStringList &List, int Count);
void DeleteFtpTempFiles();

void ApplyFtpProxySettings(TFtpThread *Thread);
bool InputFtpPassword(QWidget *Owner, QString &Password);
// Replaces the password prompt (tests answer it); returns the previous one.
using TFtpPasswordPrompt = std::function<bool(QWidget *Owner, QString &Password)>;
TFtpPasswordPrompt SetFtpPasswordPrompt(TFtpPasswordPrompt Prompt);

// The connection of stored site Index, asking for a missing password;
// Cancelled when the user declined.
void GetSiteConnectionData(int Index, QWidget *Owner, TFtpThread *Thread, bool &Cancelled,
                           TFtpConnectionData &Data);

void ConnectTransferWindow(TfrmTransfer *Transfer, const QString &FtpId, bool AsciiMode);

TfrmTransfer *FtpOpenText(const QString &FtpId, TFtpOpenTextFinishedEvent OnOpened, bool Silent);
TfrmTransfer *FtpSaveText(const QString &FtpId, const QString &Text,
                          const foundation::TEncoding *Encoding,
                          TFtpSaveTextFinishedEvent OnFinished,
                          TFtpTransferFailedEvent OnFailed = {});
// FtpSaveText for the bytes of LocalCopy (a private temporary file the
// transfer then owns): what a document's save wrote.
TfrmTransfer *FtpSaveFile(const QString &FtpId, const QString &LocalCopy,
                          TFtpSaveTextFinishedEvent OnFinished, TFtpTransferFailedEvent OnFailed);
TfrmTransfer *FtpUploadFiles(const QStringList &Files, const QStringList &LocalBaseDirs,
                             const QString &FtpTarget, const QString &TransferId,
                             TFtpPublishFinishedEvent OnFinished, void *Data);
TfrmTransfer *FtpReloadFiles(const QStringList &Files, const QString &LocalBaseDir,
                             const QString &FtpTarget, const QString &SubPath,
                             const QString &TransferId, TFtpPublishFinishedEvent OnFinished,
                             void *Data);
TfrmTransfer *FtpDeleteRemoteFile(const QString &FileName, const QString &LocalBaseDir,
                                  const QString &FtpTarget, const QString &SubPath,
                                  const QString &TransferId, TFtpDeleteFinishedEvent OnFinished);
TfrmTransfer *FtpDownloadFile(const QString &FileName, const QString &LocalBaseDir,
                              const QString &FtpTarget, const QString &SubPath,
                              const QString &TransferId, bool Silent,
                              TFtpOpenTextFinishedEvent OnOpened,
                              TFtpFileNotDownloadedEvent OnNotDownloaded);

// Whether a remote save of the document named Id is waiting or running (the
// tests watch the save queue through it; closing asks FtpTransferActive).
bool RemoteSavePending(const QString &Id);

// Remote documents open and save through transfer windows.
void InstallRemoteDocuments();

} // namespace publishing
