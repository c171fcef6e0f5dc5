#pragma once

// One remote connection on a worker thread of its own. The owner (the FTP
// window, the file explorer's FTP page, a transfer window) sets the events
// and the connection, then calls the command methods; each stores its
// command in a one-slot mailbox and returns at once. The worker takes the
// slot every 70 ms, runs the command against the protocol client and raises
// the events on the main thread, waiting while a handler runs. An idle
// connection is kept alive with a harmless request every 20 to 39 s.
//
// Lifetime: the thread starts when made and deletes itself once told to
// end (Terminate) and its current command is done. Owners that go away
// call Detach first, so no late event reaches them.

#include "publishing/ftp/ftptypes.h"
#include "publishing/ftp/remoteclient.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

namespace publishing {

class TFtpThread;
class TPartCommitter;

using TNotifyEvent = std::function<void(TFtpThread *Sender)>;
using TFtpErrorEvent = std::function<void(TFtpError ErrorType, const QString &ErrorMsg)>;
// The byte counts are 64-bit: a file past 2 GB keeps counting up.
using TFtpProgressEvent =
    std::function<void(qint64 WorkTotal, qint64 WorkDone, qint64 ItemsTotal, qint64 ItemsDone,
                       const QString &ItemName, TFtpInfoType InfoType)>;
using TFtpOverwriteEvent =
    std::function<void(const QString &FileName, TFtpOverwriteAction &OverwriteAction, bool &ForAll,
                       const QString &LocalDate, const QString &RemoteDate)>;
using TFtpFileAlteredEvent = std::function<void(const QString &FileName)>;
// Whether to trust a server identity nothing else vouches for; the default
// asks the user (foundation's question prompt), answering No when nobody can.
using TFtpVerifyHostEvent = std::function<bool(const THostIdentity &Identity)>;
// A safe upload meets a file of another account: true writes it in place
// (it keeps its owner), false replaces it. The default asks the user.
using TFtpWriteInPlaceEvent = std::function<bool(const QString &FileName, const QString &Owner)>;

// What a worker names as failed when it ends (TFtpThread::ItemsAtEnd).
struct TFtpEndedItems {
    QMutex Lock;
    bool Ended = false;
    QStringList Failed;
};

class TFtpThread : public QThread {
    Q_OBJECT
public:
    TFtpThread();
    ~TFtpThread() override;

    // --- events: set on the main thread; all run on the main thread -----------
    TNotifyEvent FOnConnected;
    TNotifyEvent FOnConnectedOnce; // cleared after it ran once
    TNotifyEvent FOnDisconnected;
    TFtpErrorEvent FOnError;
    TNotifyEvent FOnList;
    TNotifyEvent FOnBusy;
    TNotifyEvent FOnReady;
    TNotifyEvent FOnNeedRefresh;
    TFtpProgressEvent FOnProgress;
    TNotifyEvent FOnFileReceived;
    TNotifyEvent FOnFileNotReceived;
    TNotifyEvent FOnFileSent;
    TFtpOverwriteEvent FOnOverwrite;
    TFtpFileAlteredEvent FOnFileAltered;
    TNotifyEvent FOnFileDeleted;
    TFtpVerifyHostEvent FOnVerifyHost;
    // Something the user should read that is not a failure (a connection
    // lost in the middle of a batch and made again); owners show it where
    // they show their status.
    std::function<void(const QString &Text)> FOnNotice;
    TFtpWriteInPlaceEvent FOnWriteInPlace;
    // A deletion batch ended: the names asked for, those that failed, and
    // everything that went (the contents of a folder that stayed too),
    // named relative to the folder shown, folders with a trailing "/".
    std::function<void(const QStringList &Asked, const QStringList &Failed,
                       const QStringList &Deleted)>
        FOnDeleted;

    // --- results, read on the main thread (copies made under the lock) --------
    TRemoteFileList FileList() const;       // the last listing of the current folder
    TRemoteFileList CollectedFiles() const; // of the last recursive collection
    QStringList CollectedPaths() const;
    QStringList CollectedRelativeDirs() const;
    // Items of the last batch that failed or were not transferred.
    QStringList FailedItems() const;
    // The same, as they stood when the worker ended, kept past its end: a worker deletes
    // itself once it ends, which can come before its owner hears of the end.
    std::shared_ptr<TFtpEndedItems> ItemsAtEnd() const { return FItemsAtEnd; }
    bool AutoList() const { return FAutoList.load(); }
    // List the folder after every change of folder instead of asking the
    // owner to refresh.
    void SetAutoList(bool On) { FAutoList = On; }

    // --- properties --------------------------------------------------------------
    bool Connected() const;
    QString CurrentDirectory() const;
    QString Url() const;
    TFtpConnectionData Connection() const;
    void SetConnection(const TFtpConnectionData &Value);
    TFtpConnectionSettings ConnectionSettings() const;
    void SetConnectionSettings(const TFtpConnectionSettings &Value);
    QString AsciiExts() const;
    void SetAsciiExts(const QString &Value);
    TFtpTransferMode TransferMode() const;
    void SetTransferMode(TFtpTransferMode Value);
    QString InitialDirectory() const;
    void SetInitialDirectory(const QString &Value);
    // Uploads into a folder that is not there yet: the initial directory
    // and its missing parents are made on connecting.
    bool CreateInitialDirectory() const;
    void SetCreateInitialDirectory(bool Value);

    // --- commands -----------------------------------------------------------------
    void Connect();
    void Disconnect();
    void List();
    void ChangeDir(const QString &DirName);
    void MakeDir(const QString &DirName);
    void PutFilesAndDirs(const QStringList &LocalNames, const QStringList &RemoteNames,
                         bool SafeMode);
    void GetFilesAndDirs(const QStringList &LocalNames, const QStringList &RemoteNames);
    void GetFilesAndDirsFromFolder(const QStringList &LocalNames, const QStringList &RemoteNames,
                                   const QString &Dir);
    void RemoveDir(const QString &DirName);
    void RemoveDirs(const QStringList &DirNames);
    void Rename(const QString &SourceName, const QString &DestName);
    void RenameCustomDir(const QString &ParentDir, const QString &SourceName,
                         const QString &DestName);
    void DeleteFile(const QString &FileName);
    // No command deletes files alone: the remote delete commands send the
    // selected files and folders together (DeleteFilesAndDirs).
    void DeleteFiles(const QStringList &FileNames);
    void DeleteFilesAndDirs(const QStringList &FileNames, const QStringList &DirNames);
    void MoveFilesAndDirs(const QStringList &FileNames, const QStringList &DirNames,
                          const QString &TargetDir, const QString &ParentDir);
    void GetFile(const QString &LocalName, const QString &RemoteName);
    void GetFiles(const QStringList &LocalNames, const QStringList &RemoteNames);
    void PutFile(const QString &LocalName, const QString &RemoteName, bool SafeMode);
    void PutFiles(const QStringList &LocalNames, const QStringList &RemoteNames);
    void GetAndPutFile(const QString &LocalName, const QString &RemoteNameSource,
                       const QString &RemoteFileTarget);
    void Chmod(const QString &RemoteName, int ChmodValue, bool ChmodRecursively);
    void Chmods(const QStringList &RemoteNames, int ChmodValue, bool ChmodRecursively);

    // Empties the slot and cancels the transfer in progress.
    void Abort();
    // No event is raised any more.
    void Detach();
    // Ends the thread after the command in progress; it deletes itself.
    void Terminate();
    // True while a batch runs (calls refused in a batch are then lost).
    bool VeryBusy() const { return FVeryBusy.load(); }
    // How many commands the worker has finished, keep-alives not counted.
    // A command's events have all been handled when it counts.
    quint64 CommandsDone() const { return FCommandsDone.load(); }
    // The number of the command posted last (0: none yet), and whether the
    // command of that number is done, with its events handled. A command
    // that a later one replaced in the slot counts as done when that one
    // is: waiting for "my" command must not end at the end of an earlier
    // one still running.
    quint64 LastPosted() const { return FPosted.load(); }
    bool Finished(quint64 Serial) const { return FDoneSerial.load() >= Serial; }

    // Ends every thread still running at program exit: detached, aborted and
    // told to end, then waited for at most TimeoutMs in all. Threads that
    // do not end in time are left to the process's end.
    static void ShutdownAll(int TimeoutMs);

    // Tests shorten the idle times (milliseconds): the first keep-alive after
    // First of idleness, the next ones after Base plus up to Spread.
    void SetKeepAliveTimings(int First, int Base, int Spread);

protected:
    void run() override;

private:
    struct TArgs {
        QString DirName, SourceName, DestName, ParentDir, TargetDir;
        QString LocalName, RemoteName, RemoteTarget;
        bool SafeMode = true;
        int ChmodValue = 0;
        bool ChmodRecursively = false;
        QStringList RemoteNames, LocalNames, FileNames, DirNames;
    };

    // Mailbox.
    bool post(TFtpCommand Command, const std::function<void(TArgs &)> &Fill, bool RefusedInBatch);

    // Events, raised on the main thread while the worker waits.
    void runOnMain(const std::function<void()> &Fn);
    void raise(TNotifyEvent TFtpThread::*Event);
    void raiseError(TFtpError Type, const QString &Message);
    void raiseProgress(bool Force = false);
    void raiseFileAltered(const QString &Name);
    bool verifyHost(const THostIdentity &Identity);
    bool askWriteInPlace(const QString &ItemName, const QString &Remote,
                         const TRemoteAttributes &Target);
    QString ownerName(const QString &Remote, const TRemoteAttributes &Target);

    // Commands (ftpthread_commands.cpp).
    void execute(TFtpCommand Command, TArgs &A);
    void doConnect();
    // Quiet: a failure is not reported (the caller reports its own).
    bool reconnect(bool Quiet = false);
    void doDisconnect();
    void doList(bool Report);
    void doChangeDir(const QString &DirName);
    void doMakeDir(const QString &DirName);
    bool doRename(const QString &Source, const QString &Dest);
    void doRenameCustomDir(const TArgs &A);
    bool doDeleteFile(const QString &Name);
    bool doRemoveDir(const QString &Name);
    bool doGetFile(const QString &LocalName, const QString &RemoteName);
    bool repairsLineBreaks(const QString &RemoteName) const;
    bool doPutFile(const QString &LocalName, const QString &RemoteName, bool SafeMode);
    bool doChmod(const QString &Name, int Value, bool Recursive);
    void doGetFilesAndDirs(TArgs &A);
    void doGetFilesAndDirsFromFolder(TArgs &A);
    void doPutFilesAndDirs(TArgs &A);
    void doMoveFilesAndDirs(const TArgs &A);
    // Makes every missing level of an absolute remote folder; Known holds
    // the folders found or made so far.
    void makeRemoteFolders(const QString &Folder, QSet<QString> &Known);
    void doKeepAlive();
    enum TWalkMode { wmCollect, wmDelete, wmChmod };
    void walk(const QString &Dir, const QString &Relative, TWalkMode Mode, int ChmodValue,
              int Depth, QStringList &Seen);
    void eachName(const QStringList &Names, bool (TFtpThread::*Step)(const QString &));
    // Runs Item for each index as one batch; true when every item worked.
    bool batch(int Count, const std::function<QString(int)> &ItemName,
               const std::function<bool(int)> &Item, bool Transfers);
    // Size, date and mode of a remote path. In a long transfer batch the
    // folder is listed once and the listing answers instead of one request
    // a file.
    std::optional<TRemoteAttributes> stat(const QString &Path);
    void beginStatCache(int Items);
    void endStatCache();
    void forgetCached(const QString &Path);
    // Whether an entry is a folder to descend into (links: their target).
    bool isFolder(const QString &Path, const TRemoteFileItem &Item);
    bool handshake(const QString &ItemName, const QDateTime &Local, const QDateTime &Remote);
    QString absolute(const QString &Name) const;

    // Errors. Inside an item of a batch a lost connection is not reported:
    // the batch makes the connection again and tries the item once more.
    void report(const EFtpFailure &Failure, const QString &Context = QString());
    static bool connectionLost(const EFtpFailure &Failure);
    bool reconnectInBatch(const EFtpFailure &Lost);
    int FBatchItem = 0;         // depth of batch items running
    bool FRetryingItem = false; // the item runs again after a new login
    bool FItemAsked = false;    // the item's overwrite question was answered
    std::unique_ptr<EFtpFailure> FLostInItem;
    void reportText(TFtpError Type, const QString &Message);
    bool cancelled() const;

    // The protocol log of SFTP connections.
    void openLog();
    void closeLog();
    void logLine(const QString &Text);

    mutable QMutex FLock;
    QWaitCondition FWake;
    TFtpCommand FCommand = fcNone;
    TArgs FArgs;
    TFtpServerType FServerType = fstFTP;
    TFtpConnectionData FConnection;
    TFtpConnectionSettings FConnectionSettings;
    QString FInitialDir;
    bool FCreateInitialDir = false;
    QString FAsciiExts = kDefaultAsciiExts;
    TFtpTransferMode FTransferMode = fmodeBinary;
    bool FStoredSafeMode = true;
    QString FCurrentDir;
    TRemoteFileList FFileList, FCollectedFiles;
    QStringList FCollectedPaths, FCollectedRelativeDirs, FFailedItems;
    const std::shared_ptr<TFtpEndedItems> FItemsAtEnd = std::make_shared<TFtpEndedItems>();
    // Remote paths a collection met whose names cannot be local names.
    QStringList FUnsafeNames;
    // Links a collection met that lead outside the folder collected.
    QStringList FOutsideLinks;
    // What a deletion command removed so far (worker thread only).
    QStringList FDeletedItems;
    void noteDeleted(const QString &Path, bool Folder);

    std::atomic<bool> FAutoList{false};
    std::atomic<bool> FVeryBusy{false};
    std::atomic<bool> FAbort{false};
    std::atomic<bool> FDoEvents{true};
    std::atomic<bool> FStop{false};
    std::atomic<bool> FConnectedFlag{false};
    // A login succeeded and the user has not disconnected since: a lost
    // connection is made again when a command needs it.
    bool FHadConnection = false;
    std::atomic<quint64> FCommandsDone{0};
    std::atomic<quint64> FPosted{0}, FDoneSerial{0};
    quint64 FSlotSerial = 0; // under FLock
    bool FLockProgress = false;
    // Removing what a stopped transfer left: the stop does not apply to it.
    bool FCleaningUp = false;
    // Removes the temporary copy of a safe upload that did not complete,
    // while the connection allows.
    void removePartialUpload(const QString &Temp);
    bool FSkipEqualErrors = false;
    bool FBatchFailed = false;

    // The overwrite handshake, for one command.
    TFtpOverwriteAction FOverwriteAction = foaNone;
    bool FForAll = false;
    int FInPlaceAnswer = 0; // another account's file, for one command: 1 in place, -1 replace

    TFtpError FLastErrorCode = feUnknown;
    QString FLastErrorMsg;

    qint64 FWorkTotal = 0, FWorkDone = 0, FItemsTotal = 0, FItemsDone = 0;
    QString FItemName;
    TFtpInfoType FInfoType = fitNone;
    qint64 FLastProgressMs = 0;

    std::unique_ptr<TRemoteClient> FClient;
    // Puts downloaded files in place while a download batch runs.
    std::unique_ptr<TPartCommitter> FCommitter;
    bool downloadBatch(const QStringList &Locals, const QStringList &Remotes);
    void uploadBatch(const QStringList &Locals, const QStringList &Remotes, bool SafeMode);
    bool FStatCacheOn = false;
    QHash<QString, QHash<QString, TRemoteAttributes>> FStatCache; // folder -> name -> attributes
    QSet<QString> FAskDirectly; // folders and paths the listing cannot answer for
    TFtpServerType FClientType = fstFTP;

    QFile FLog;
    bool FLogOpen = false;

    std::atomic<int> FKeepAliveFirst{30000}, FKeepAliveBase{20000}, FKeepAliveSpread{20000};

    // Waiting for a main-thread handler; cut short at shutdown.
    QMutex FMainLock;
    QWaitCondition FMainDone;
    std::atomic<bool> FCancelWaits{false};
};

} // namespace publishing
