#pragma once

// The small "File Transfer" window through which one background transfer
// runs: a remote document's save or open, a project publish or reload, the
// deletion of a remote file. Each window owns one worker thread; windows take
// turns behind FtpTransferBusy, so only one talks to a server at a time and
// the others wait, polling every 500 ms.

#include "publishing/ftp/ftptypes.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace foundation {
class TEncoding;
}

namespace publishing {

class TFtpThread;
struct TFtpEndedItems;

enum TFtpTransferCommand : int {
    cmdNone = 0,
    cmdUpload,
    cmdDownload,
    cmdPublish,
    cmdReload,
    cmdDeleteIfExists,
    cmdDownloadAndUpload,
};

using TFtpSaveTextFinishedEvent = std::function<void(const QString &FileName)>;
using TFtpOpenTextFinishedEvent =
    std::function<void(const QString &TransferId, const QString &Text, bool Silent,
                       const foundation::TEncoding *Encoding)>;
using TFtpFileNotDownloadedEvent = std::function<void(const QString &TransferId)>;
using TFtpPublishFinishedEvent =
    std::function<void(const QString &TransferId, const QStringList &TransferResults, void *Data)>;
using TFtpDeleteFinishedEvent =
    std::function<void(const QString &TransferId, const QString &LocalFileName)>;
// Called once the worker ended and no success callback was due: the
// transfer failed or was cancelled. Remote saves use it to keep the
// document modified and forget a pending close.
using TFtpTransferFailedEvent = std::function<void(const QString &TransferId)>;

class TfrmTransfer : public QWidget {
    Q_OBJECT
public:
    TfrmTransfer();
    ~TfrmTransfer() override;

    TFtpTransferCommand Command = cmdNone;
    QString TransferID;
    QString FtpFile;
    QStringList Files;
    QStringList LocalBaseDirList;
    QString LocalBaseDir;
    bool Silent = false;
    bool Aborted = false;
    bool CanCloseNow = false;
    int MyModalResult = 0; // 1 OK, 2 Cancel
    TFtpThread *MyFtp = nullptr;
    QString TempFtpFileName;
    QStringList ResultsList;
    bool HasResultsList = false;
    // Remote names (as the publish sends them) that this program put there
    // itself: a publish replaces them without the overwrite question.
    QSet<QString> ReplaceWithoutAsking;

    TFtpSaveTextFinishedEvent OnSaveTextFinished;
    TFtpOpenTextFinishedEvent OnOpenTextFinished;
    TFtpFileNotDownloadedEvent OnFileNotDownloaded;
    TFtpPublishFinishedEvent OnPublishFinished;
    void *PublishFinishedData = nullptr;
    TFtpDeleteFinishedEvent OnDeleteFinished;
    TFtpTransferFailedEvent OnTransferFailed;

    void SetText(const QString &Text, const foundation::TEncoding *Encoding);
    QString Text() const { return FText; }
    // Uploads the bytes of LocalCopy, a private temporary file made for this
    // transfer (which the window then owns and deletes), instead of a text.
    void SetUploadFile(const QString &LocalCopy);
    // The download is a document to open: its copy is read as a local open
    // reads a file (a final line break stays the end of an empty last line).
    bool AsDocument = false;
    // A transfer for a connection no stored site names (a document opened
    // through Quick Connect, or of a site since removed): the connection's
    // details are asked for in the quick-connect form. False when the user
    // cancelled; the transfer then ends without a word.
    bool QuickConnect();
    // Takes the turn, or waits for it.
    void CheckForMyTurn();
    // The Cancel button.
    void Cancel();
    void SetProgress(qint64 Pos, qint64 Max);

    QString StatusText() const;
    bool Waiting() const;
    bool HoldsTurn() const { return FHoldsTurn; }
    int FileProgress() const;
    int TotalProgress() const;
    bool TotalProgressVisible() const;

    // Every transfer window alive, waiting or running, oldest first.
    static QList<TfrmTransfer *> Windows();

    // A transfer that changed what a remote folder holds (a document saved,
    // files published, a file deleted) tells the windows that show it, so
    // their lists show what is there now. Below: folders under Folder may
    // have changed too. Returns an id for RemoveFolderListener.
    using TFolderChanged = std::function<void(const TFtpConnectionData &Server,
                                              const QString &Folder, bool Below)>;
    static int AddFolderListener(TFolderChanged Listener);
    static void RemoveFolderListener(int Id);

    // The worker's events (public for the thread's callbacks).
    void FtpOnConnected();
    void FtpOnError(TFtpError ErrorType, const QString &ErrorMsg);
    void FtpOnProgress(qint64 WorkTotal, qint64 WorkDone, qint64 ItemsTotal, qint64 ItemsDone,
                       const QString &ItemName, TFtpInfoType InfoType);
    void FtpOnFileSent();
    void FtpOnFileReceived();
    void FtpOnFileNotReceived();
    void FtpOnFileDeleted();
    void FtpOnOverwrite(const QString &FileName, TFtpOverwriteAction &Action, bool &ForAll,
                        const QString &LocalDate, const QString &RemoteDate);
    void FtpOnThreadTerminate();

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    void startCommand();
    void endWorker();
    void completePublishResults(const QStringList &Failed);
    void completeReloadResults();
    // What the worker names as failed: as it stood when the worker ended, once it has.
    QStringList workerFailedItems() const;
    QDateTime FReloadStarted;
    // The server and the folder the transfer worked in, once connected.
    TFtpConnectionData FServer;
    QString FFolder;
    QPointer<TFtpThread> FResultsThread;
    std::shared_ptr<TFtpEndedItems> FWorkerEnd; // the worker's ItemsAtEnd

    QString FText;
    const foundation::TEncoding *FEncoding = nullptr;
    bool FUploadFileReady = false;
    bool FHoldsTurn = false;
    bool FShownOnce = false;
    bool FEnded = false;
    QLabel *lbStatus = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *lbOverall = nullptr;
    QProgressBar *ProgressBar2 = nullptr;
    QPushButton *btnClose = nullptr;
    QTimer *QueueTimer = nullptr;
};

} // namespace publishing
