// What each command of the worker does, for both protocol families: the
// steps are the same and the protocol client does the talking.

#include "publishing/ftp/ftpthread.h"

#include "publishing/ftp/localfiles.h"
#include "publishing/ftp/remotepaths.h"
#include "publishing/sites/knownhosts.h"

#include "foundation/proclib.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QScopedValueRollback>
#include <QSet>

#include <unistd.h>

namespace publishing {

namespace {

// Carries out the worker's commands through one protocol client. execute picks the client, logs in
// again if needed and hands the command to a do... step; commands with several items go through
// batch, which runs the steps one by one, notes failures and retries an item once after a lost
// connection. The steps turn names into absolute paths, pass an EFtpFailure to report and answer
// with a bool where the caller needs one. FVeryBusy mutes per-item events, while FForAll and
// FOverwriteAction carry the user's answer on to later items. FLock guards what the main thread
// also reads and is let go before events are raised.
QString formatDate(const QDateTime &When)
{
    // An unknown time becomes an empty string, so the overwrite question can still be asked
    // without that date.
    if (!When.isValid())
        return QString();
    const QLocale locale = QLocale::system();
    // The long time format usually carries seconds, so two copies changed within the same minute
    // can still be told apart.
    return locale.toString(When.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(When.time(), QLocale::LongFormat);
}

// Joins without doubling the slash: "/" and "a" give "/a", "/pub" and "a" give "/pub/a". An empty
// Dir counts as the root and also gives "/a".
QString joinRemote(const QString &Dir, const QString &Name)
{
    if (Dir.endsWith(QLatin1Char('/')))
        return Dir + Name;
    return Dir + QLatin1Char('/') + Name;
}

// Ends a folder in exactly the form prefix tests need: "/public" starts with "/pub" but not with
// "/pub/", so a neighbour with a longer name is not taken for a subfolder.
QString withSlash(const QString &Dir)
{
    return Dir.endsWith(QLatin1Char('/')) ? Dir : Dir + QLatin1Char('/');
}

QString withoutSlash(const QString &Path)
{
    QString p = Path;
    // The size test keeps the root: "/a//" becomes "/a", but "/" stays "/" instead of turning into
    // an empty path.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// A name a listing may hold that must never become part of a path: a
// server can send anything.
bool walkable(const QString &Name)
{
    // walk would climb out of its tree through ".." and enter the same folder again through ".". A
    // name with a slash in it could do the same within one entry, and an empty one would point
    // back at the folder itself.
    return !Name.isEmpty() && Name != QLatin1String(".") && Name != QLatin1String("..") &&
           !Name.contains(QLatin1Char('/')) && !Name.contains(QChar(0));
}

// Depth counts from 0 at the folder a walk starts in, and walk throws above this value, so folders
// at depths 0 to 64 are listed and one at 65 ends the walk.
constexpr int kMaxDepth = 64;

} // namespace

// Resolves a name against the folder shown, with "/" standing in while none is known. It takes
// FLock itself, and the mutex is not recursive, so a caller that already holds the lock would
// deadlock.
QString TFtpThread::absolute(const QString &Name) const
{
    QMutexLocker guard(&FLock);
    return AbsoluteRemotePath(FCurrentDir.isEmpty() ? QStringLiteral("/") : FCurrentDir, Name);
}

// Asks the owner what to do about a file that exists and returns false when the answer is to
// cancel. The worker waits in runOnMain, so the handler can write FOverwriteAction and FForAll
// through the references without a lock. With no handler, or after Detach, the action stays
// foaNone, which counts as going on; the callers decide what that means for them.
bool TFtpThread::handshake(const QString &ItemName, const QDateTime &Local, const QDateTime &Remote)
{
    // An item tried again after a lost connection keeps the answer given.
    if (FRetryingItem && FItemAsked)
        return FOverwriteAction != foaCancel;
    FItemAsked = true;
    // The answer to the previous item must not carry over to this one. FForAll is left alone: once
    // the handler sets it, the callers skip this question and the last action holds for the items
    // that follow.
    FOverwriteAction = foaNone;
    const QString localDate = formatDate(Local), remoteDate = formatDate(Remote);
    runOnMain([&] {
        if (FDoEvents && FOnOverwrite) {
            // A copy is called, so a handler that replaces or clears FOnOverwrite does not destroy
            // the function object it is running in.
            const TFtpOverwriteEvent handler = FOnOverwrite;
            handler(ItemName, FOverwriteAction, FForAll, localDate, remoteDate);
        }
    });
    return FOverwriteAction != foaCancel;
}

// Runs one command to its end on the worker thread. The client is made or changed first, then the
// connection is restored, and only then does the switch choose the step; the steps can therefore
// use FClient without a null test.
void TFtpThread::execute(TFtpCommand Command, TArgs &A)
{
    // The protocol is the one latched by the last Connect.
    if (!FClient || (FClientType == fstSFTP) != (FServerType == fstSFTP)) {
        if (FClient)
            FClient->Disconnect();
        // Both callbacks capture this. The client is held by a member of the same object, so it
        // must not be handed on to anything that outlives the thread object.
        const auto ask = [this](const THostIdentity &Id) { return verifyHost(Id); };
        const auto stop = [this] { return cancelled(); };
        if (FServerType == fstSFTP)
            FClient = MakeSftpClient(TKnownHosts::Instance(), ask, stop,
                                     [this](const QString &Line) { logLine(Line); });
        else
            FClient = MakeFtpClient(TKnownHosts::Instance(), ask, stop);
        // The test above compares just whether each side is SFTP, so a change between two server
        // types that are both not SFTP keeps the client that is there.
        FClientType = FServerType;
    }
    // A command that needs the server, on a connection that was lost (the
    // server dropped it, or a stopped SFTP transfer closed it), logs in
    // again; one the user never opened, or closed, says so rather than
    // doing nothing.
    const bool needsServer = Command != fcNone && Command != fcConnect && Command != fcDisconnect &&
                             Command != fcKeepAlive;
    // The client is asked rather than FConnectedFlag, because the flag still says connected when a
    // session has dropped and no step has noticed yet.
    if (needsServer && !FClient->IsConnected()) {
        if (!FHadConnection) {
            reportText(feUnknown, QStringLiteral("Not connected to the server: connect first."));
            return;
        }
        // reconnect has already reported the failure and raised FOnDisconnected, so the command
        // just ends.
        if (!reconnect())
            return;
    }
    const bool connected = FClient->IsConnected();
    switch (Command) {
    case fcNone:
        break;
    case fcConnect:
        doConnect();
        break;
    case fcDisconnect:
        doDisconnect();
        break;
    case fcList:
        doList(true);
        break;
    case fcChangeDir:
        doChangeDir(A.DirName);
        break;
    case fcMakeDir:
        doMakeDir(A.DirName);
        break;
    case fcPutFilesAndDirs:
        if (connected)
            doPutFilesAndDirs(A);
        break;
    case fcGetFilesAndDirs:
        if (connected)
            doGetFilesAndDirs(A);
        break;
    case fcGetFilesAndDirsFromFolder:
        if (connected)
            doGetFilesAndDirsFromFolder(A);
        break;
    case fcRemoveDir:
        doRemoveDir(A.DirName);
        break;
    case fcRemoveDirs:
        if (!connected)
            break;
        eachName(A.DirNames, &TFtpThread::doRemoveDir);
        raise(&TFtpThread::FOnNeedRefresh);
        break;
    case fcRename:
        doRename(A.SourceName, A.DestName);
        break;
    case fcRenameCustomDir:
        doRenameCustomDir(A);
        break;
    case fcDeleteFile:
        doDeleteFile(A.RemoteName);
        break;
    case fcDeleteFiles:
    case fcDeleteFilesAndDirs:
        if (!connected)
            break;
        {
            // Cleared once for the whole command, not per batch: the files and then the folders
            // add to the same list, which goes to FOnDeleted at the end.
            FDeletedItems.clear();
            eachName(A.FileNames, &TFtpThread::doDeleteFile);
            // Taken now because the folder batch below empties FFailedItems when it starts; the
            // failed files would otherwise be forgotten.
            QStringList failed = FailedItems();
            if (Command == fcDeleteFilesAndDirs) {
                eachName(A.DirNames, &TFtpThread::doRemoveDir);
                failed << FailedItems();
            }
            {
                // The joined list goes back into the member, so FailedItems answers for files and
                // folders alike by the time the events below are handled.
                QMutexLocker guard(&FLock);
                FFailedItems = failed;
            }
            raise(&TFtpThread::FOnNeedRefresh);
            const QStringList asked =
                A.FileNames + (Command == fcDeleteFilesAndDirs ? A.DirNames : QStringList());
            const QStringList deleted = FDeletedItems;
            runOnMain([this, asked, failed, deleted] {
                if (FDoEvents && FOnDeleted)
                    FOnDeleted(asked, failed, deleted);
            });
            break;
        }
    case fcMoveFilesAndDirs:
        if (connected)
            doMoveFilesAndDirs(A);
        break;
    case fcGetFile:
        doGetFile(A.LocalName, A.RemoteName);
        break;
    case fcGetFiles:
        // One index walks both lists, so lists of different length end the command here, before an
        // item is touched.
        if (!connected || A.LocalNames.size() != A.RemoteNames.size())
            break;
        // doGetFile raises no FOnFileReceived while a batch runs. The event comes once, here, and
        // only when the whole batch arrived.
        if (downloadBatch(A.LocalNames, A.RemoteNames))
            raise(&TFtpThread::FOnFileReceived);
        break;
    case fcPutFile:
        doPutFile(A.LocalName, A.RemoteName, A.SafeMode);
        break;
    case fcPutFiles:
        if (connected && A.LocalNames.size() == A.RemoteNames.size())
            uploadBatch(A.LocalNames, A.RemoteNames, A.SafeMode);
        break;
    case fcGetAndPutFile: {
        // The copy comes down into the program's own temporary file, which
        // the user never named: nothing is asked about it. Only the upload
        // onto a target that exists asks.
        FOverwriteAction = foaOverwrite;
        // FForAll makes doGetFile skip the question, and the foaOverwrite set with it gets past
        // the check that refuses a local file that already exists.
        FForAll = true;
        const bool got = doGetFile(A.LocalName, A.RemoteName);
        // Both go back before the upload. Left as they were, the upload would take them as the
        // user's answer and replace an existing target without asking.
        FOverwriteAction = foaNone;
        FForAll = false;
        // A download that failed ends the command, so the target on the server is not overwritten
        // with an incomplete copy.
        if (got)
            doPutFile(A.LocalName, A.RemoteTarget, A.SafeMode);
        break;
    }
    case fcChmod:
        doChmod(A.RemoteName, A.ChmodValue, A.ChmodRecursively);
        break;
    case fcChmods:
        if (!connected)
            break;
        batch(
            int(A.RemoteNames.size()), [&](int i) { return A.RemoteNames[i]; },
            [&](int i) { return doChmod(A.RemoteNames[i], A.ChmodValue, A.ChmodRecursively); },
            false);
        raise(&TFtpThread::FOnNeedRefresh);
        break;
    case fcKeepAlive:
        doKeepAlive();
        break;
    }
}

// One loop for both kinds of deletion: Step is doDeleteFile or doRemoveDir, called on this object
// for each name. Neither sets FAbort on a failure, which is what lets the batch go on to the next
// name.
void TFtpThread::eachName(const QStringList &Names, bool (TFtpThread::*Step)(const QString &))
{
    // Deletions go on past a failure, and a failure repeated item after
    // item is reported once.
    FSkipEqualErrors = true;
    // Without this, a failure worded like the last one of an earlier command would count as a
    // repeat and not be shown at all.
    FLastErrorMsg.clear();
    batch(
        int(Names.size()), [&](int i) { return Names[i]; },
        [&](int i) { return (this->*Step)(Names[i]); }, false);
}

// Runs Item for 0 to Count - 1 and leaves the names that failed, or were never tried, in
// FFailedItems; each batch starts that list anew, so a caller with two batches must save it in
// between. Item has to return false rather than throw, because an exception would leave FBatchItem
// and FVeryBusy set. With Count 0 nothing runs and the result is true.
bool TFtpThread::batch(int Count, const std::function<QString(int)> &ItemName,
                       const std::function<bool(int)> &Item, bool Transfers)
{
    // Only transfers look up many remote files in the same folders, so only they gain from
    // answering out of a listing.
    if (Transfers)
        beginStatCache(Count);
    // Commands such as doPutFilesAndDirs set FVeryBusy before they get here. The flag is then
    // theirs to clear, and the batch leaves it set.
    const bool outer = !FVeryBusy;
    FVeryBusy = true;
    {
        QMutexLocker guard(&FLock);
        FFailedItems.clear();
    }
    FItemsTotal = Count;
    bool allOk = true;
    for (int i = 0; i < Count; ++i) {
        // Counts the items finished before this one: while the third of five runs, the progress
        // says 2 of 5.
        FItemsDone = i;
        FItemName = ItemName(i);
        FItemAsked = false;
        // While this is above zero, a lost connection is kept in FLostInItem instead of being
        // reported, which is how the code below tells it from an ordinary failure.
        ++FBatchItem;
        bool ok = Item(i);
        --FBatchItem;
        if (!ok && FLostInItem) {
            // The connection went while the batch ran (the server's idle
            // time passed while a question stood open, the session was
            // killed): logged in again, the item is tried once more.
            const std::unique_ptr<EFtpFailure> lost = std::move(FLostInItem);
            if (reconnectInBatch(*lost)) {
                FItemName = ItemName(i);
                FRetryingItem = true;
                ++FBatchItem;
                ok = Item(i);
                --FBatchItem;
                FRetryingItem = false;
            } else {
                // The server cannot be reached, so trying the other items would be pointless. The
                // stop check below then ends the loop and lists them as failed.
                FAbort = true;
            }
        }
        // Must be empty before the next item, or an ordinary failure there would be taken for a
        // lost connection. It also means that an item gets two tries at most.
        FLostInItem.reset();
        if (!ok) {
            allOk = false;
            QMutexLocker guard(&FLock);
            FFailedItems << FItemName;
        }
        if (FAbort || FStop) {
            // What was never tried did not arrive either.
            QMutexLocker guard(&FLock);
            // With four items and a stop during the second, items three and four are added here;
            // item two is in the list only if it failed itself.
            for (int j = i + 1; j < Count; ++j)
                FFailedItems << ItemName(j);
            // A stop that arrives during the last item changes nothing when that item worked:
            // nothing was left untried, so the batch still counts as complete.
            allOk = allOk && i + 1 == Count;
            break;
        }
    }
    if (Transfers)
        endStatCache();
    FAbort = false;
    FItemsTotal = FItemsDone = FWorkTotal = FWorkDone = 0;
    FItemName.clear();
    if (outer)
        FVeryBusy = false;
    // Holds for one batch only, so a caller that runs two batches has to set it again before the
    // second, as doMoveFilesAndDirs does.
    FSkipEqualErrors = false;
    return allOk;
}

// --- connection -------------------------------------------------------------------

void TFtpThread::doConnect()
{
    if (FClient->IsConnected()) {
        if (FServerType != fstSFTP) {
            FClient->Disconnect();
            raise(&TFtpThread::FOnBusy);
        }
    }
    TFtpConnectionData data;
    TFtpConnectionSettings settings;
    QString initial;
    TFtpTransferMode mode;
    bool create = false;
    {
        // The values are copied so that the login, which can take long, runs without the lock and
        // the owner can go on reading and setting properties meanwhile.
        QMutexLocker guard(&FLock);
        data = FConnection;
        settings = FConnectionSettings;
        initial = FInitialDir;
        mode = FTransferMode;
        create = FCreateInitialDir;
    }
    if (FServerType == fstSFTP)
        openLog();
    // Stays false until the login has worked. After a failed one, later commands then tell the
    // user to connect first instead of trying to log in by themselves.
    FHadConnection = false;
    try {
        const QString home = FClient->Connect(data, settings, mode);
        FConnectedFlag = true;
        FHadConnection = true;
        {
            QMutexLocker guard(&FLock);
            FCurrentDir = home;
        }
        bool made = true;
        if (!initial.isEmpty() && create) {
            // A failure here is the one the user needs to see (a folder
            // the account may not make), not the change into it after.
            try {
                QSet<QString> known;
                makeRemoteFolders(AbsoluteRemotePath(home, initial), known);
            } catch (const EFtpFailure &e) {
                // A lost connection goes to the outer handler and ends the whole connect. Other
                // failures are only reported: the session stays open in the home folder.
                if (e.Cause == EFtpFailure::ConnectionLost)
                    throw;
                report(e, QStringLiteral("Failed to create folder."));
                made = false;
            }
        }
        if (!initial.isEmpty() && made) {
            const QString target = AbsoluteRemotePath(home, initial);
            // For SFTP the path is recorded without asking the server, so a folder that is not
            // there shows up when a later command uses it. FTP changes into it and keeps the path
            // the server answers with; if that fails, the error is reported and FCurrentDir stays
            // at the home folder.
            if (FServerType == fstSFTP) {
                QMutexLocker guard(&FLock);
                FCurrentDir = target;
            } else {
                try {
                    const QString real = FClient->ChangeDir(target);
                    QMutexLocker guard(&FLock);
                    FCurrentDir = real;
                } catch (const EFtpFailure &e) {
                    report(e);
                }
            }
        }
        // Raised after FCurrentDir is set, so handlers read the folder the session really starts
        // in. The one-time event comes before the lasting one.
        raise(&TFtpThread::FOnConnectedOnce);
        raise(&TFtpThread::FOnConnected);
        if (FAutoList)
            doList(true);
        else
            raise(&TFtpThread::FOnNeedRefresh);
    } catch (const EFtpFailure &e) {
        FConnectedFlag = false;
        report(e);
        // The log was opened before the login, so a failed login has to close it again along with
        // the session.
        if (FServerType == fstSFTP) {
            FClient->Disconnect();
            closeLog();
        }
    }
}

// Logs in again with the connection of the last Connect and goes on in the
// folder the owner shows. True when connected.
bool TFtpThread::reconnect(bool Quiet)
{
    TFtpConnectionData data;
    TFtpConnectionSettings settings;
    TFtpTransferMode mode;
    {
        QMutexLocker guard(&FLock);
        data = FConnection;
        settings = FConnectionSettings;
        mode = FTransferMode;
    }
    if (FServerType == fstSFTP)
        openLog();
    try {
        // The home folder Connect returns is dropped on purpose: FCurrentDir keeps the folder the
        // owner shows, and the steps build their paths from that.
        FClient->Connect(data, settings, mode);
    } catch (const EFtpFailure &e) {
        FConnectedFlag = false;
        // After one failed attempt, later commands stop logging in by themselves and ask the user
        // to connect.
        FHadConnection = false;
        if (FServerType == fstSFTP) {
            FClient->Disconnect();
            closeLog();
        }
        if (!Quiet)
            reportText(
                feUnknown,
                QStringLiteral("The connection to %1 was lost and could not be made again: %2")
                    .arg(data.Server, e.Message));
        // Quiet holds back the message only. The owner is still told that the connection is gone.
        raise(&TFtpThread::FOnDisconnected);
        return false;
    }
    FConnectedFlag = true;
    raise(&TFtpThread::FOnConnected);
    // Follows FOnConnected because the command that needed the login is still to run, so the owner
    // should go on showing the worker as busy.
    raise(&TFtpThread::FOnBusy);
    return true;
}

// Called by batch between the two tries of an item. A failed login has been reported by reconnect;
// a successful one is told as a notice, not as an error, since the batch goes on.
bool TFtpThread::reconnectInBatch(const EFtpFailure &Lost)
{
    QString server;
    {
        QMutexLocker guard(&FLock);
        server = FConnection.Server;
    }
    logLine(QStringLiteral("Connection lost during a batch: ") + Lost.Message);
    if (!reconnect())
        return false;
    const QString notice =
        QStringLiteral("The connection to %1 was lost (%2); connected again, going on.")
            .arg(server, Lost.Message);
    logLine(notice);
    runOnMain([this, notice] {
        if (FDoEvents && FOnNotice) {
            const auto handler = FOnNotice;
            handler(notice);
        }
    });
    return true;
}

void TFtpThread::doDisconnect()
{
    // This tells a wanted disconnect from a lost connection: with the flag off, the next command
    // does not log in again behind the user's back.
    FHadConnection = false;
    FClient->Disconnect();
    {
        QMutexLocker guard(&FLock);
        FCurrentDir.clear();
    }
    FConnectedFlag = false;
    closeLog();
}

// The outcome is judged by IsConnected alone. A server that refuses the request but keeps the
// session open causes no event and no error. When the session is gone, FHadConnection stays as it
// was, so the next command that needs the server logs in again.
void TFtpThread::doKeepAlive()
{
    if (!FClient || !FClient->IsConnected())
        return;
    try {
        FClient->KeepAlive();
    } catch (const EFtpFailure &) {
    }
    if (!FClient->IsConnected()) {
        FConnectedFlag = false;
        raise(&TFtpThread::FOnDisconnected);
    }
}

// --- folders ----------------------------------------------------------------------

void TFtpThread::doList(bool Report)
{
    if (!FClient->IsConnected())
        return;
    QString dir, filter;
    {
        QMutexLocker guard(&FLock);
        dir = FCurrentDir.isEmpty() ? QStringLiteral("/") : FCurrentDir;
        filter = FConnectionSettings.ListFilter;
    }
    try {
        const TRemoteFileList list = FClient->List(dir, filter);
        {
            // The list is fetched without the lock and swapped in when complete, so the main
            // thread sees the old listing or the new one, never a half of each. After a failure
            // the old one stays.
            QMutexLocker guard(&FLock);
            FFileList = list;
        }
        if (Report && !FVeryBusy)
            raise(&TFtpThread::FOnList);
    } catch (const EFtpFailure &e) {
        report(e, QStringLiteral("Failed to retrieve file list."));
    }
}

void TFtpThread::doChangeDir(const QString &DirName)
{
    if (!FClient->IsConnected())
        return;
    // ".." is worked out from the folder shown, not sent to the server, whose own current folder
    // may be another one after links or folders were tested by changing into them.
    const QString target =
        DirName == QLatin1String("..") ? ParentRemoteDir(CurrentDirectory()) : absolute(DirName);
    try {
        const QString real = FClient->ChangeDir(target);
        {
            QMutexLocker guard(&FLock);
            // The server's own form of the path is kept, not the one asked for. A failed change
            // throws before this, so the folder shown stays as it was.
            FCurrentDir = real;
        }
        if (FAutoList)
            doList(true);
        else
            raise(&TFtpThread::FOnNeedRefresh);
    } catch (const EFtpFailure &e) {
        report(e, QStringLiteral("Unable to change directory."));
        if (FServerType == fstSFTP && !FAutoList)
            raise(&TFtpThread::FOnNeedRefresh);
    }
}

void TFtpThread::doMakeDir(const QString &DirName)
{
    if (!FClient->IsConnected())
        return;
    try {
        FClient->MakeDir(absolute(DirName));
        raise(&TFtpThread::FOnNeedRefresh);
    } catch (const EFtpFailure &e) {
        report(e, QStringLiteral("Failed to create directory."));
    }
}

// Both names are resolved against the current folder, so a Dest in another folder turns the rename
// into a move; doMoveFilesAndDirs relies on that.
bool TFtpThread::doRename(const QString &Source, const QString &Dest)
{
    if (!FClient->IsConnected())
        return false;
    try {
        FClient->Rename(absolute(Source), absolute(Dest));
        raise(&TFtpThread::FOnNeedRefresh);
        return true;
    } catch (const EFtpFailure &e) {
        report(e);
        return false;
    }
}

// Renames in a folder other than the one shown, and stays there: FCurrentDir is the parent folder
// afterwards, even when the rename itself fails. The two names are resolved against the path the
// server gave for that folder.
void TFtpThread::doRenameCustomDir(const TArgs &A)
{
    if (!FClient->IsConnected())
        return;
    try {
        const QString parent = FClient->ChangeDir(absolute(A.ParentDir));
        {
            QMutexLocker guard(&FLock);
            FCurrentDir = parent;
        }
        FClient->Rename(AbsoluteRemotePath(parent, A.SourceName),
                        AbsoluteRemotePath(parent, A.DestName));
        raise(&TFtpThread::FOnNeedRefresh);
    } catch (const EFtpFailure &e) {
        report(e);
    }
}

// Deletes one file, alone or as a batch item. A file that turns out to be missing still counts as
// a failure; only the message differs.
bool TFtpThread::doDeleteFile(const QString &Name)
{
    if (!FClient->IsConnected())
        return false;
    const QString path = absolute(Name);
    try {
        FClient->DeleteFile(path);
        noteDeleted(path, false);
        // Inside a batch the caller raises one refresh at the end instead of one for each file.
        if (!FVeryBusy) {
            raise(&TFtpThread::FOnFileDeleted);
            raise(&TFtpThread::FOnNeedRefresh);
        }
        return true;
    } catch (const EFtpFailure &e) {
        // Servers word a missing file in their own way (vsftpd: "Delete
        // operation failed."): whether it is there is asked, so a missing
        // file is reported as such and one that stayed is not.
        if (e.Cause == EFtpFailure::Reply) {
            std::optional<TRemoteAttributes> there;
            try {
                there = FClient->Stat(path);
            } catch (const EFtpFailure &) {
                // When the question itself fails, nothing is known. A default value then stands
                // for "may be there", so the server's first error is reported and not a wrong "No
                // such file".
                there = TRemoteAttributes();
            }
            if (!there) {
                report(EFtpFailure(EFtpFailure::Reply, QStringLiteral("No such file: ") + Name,
                                   e.Code),
                       QStringLiteral("Failed to delete file."));
                return false;
            }
        }
        report(e, QStringLiteral("Failed to delete file."));
        return false;
    }
}

// Deletes a folder with its contents through walk. A failure part of the way ends the walk, but
// what went before it is already gone and stays listed in FDeletedItems. The seen list is just an
// argument walk needs: when deleting, links are removed and not followed.
bool TFtpThread::doRemoveDir(const QString &Name)
{
    if (!FClient->IsConnected())
        return false;
    try {
        QStringList seen;
        walk(withoutSlash(absolute(Name)), QString(), wmDelete, 0, 0, seen);
        raise(&TFtpThread::FOnNeedRefresh);
        return true;
    } catch (const EFtpFailure &e) {
        report(e, QStringLiteral("Failed to delete directory."));
        return false;
    }
}

// Starts each transfer batch with empty tables. With 8 items each path gets its own request; from
// 9 on stat answers out of folder listings.
void TFtpThread::beginStatCache(int Items)
{
    // A listing costs about as much as a few single requests.
    FStatCacheOn = Items > 8;
    FStatCache.clear();
    FAskDirectly.clear();
}

// The attributes hold for one batch only; kept longer, they would miss what other programs change
// on the server in the meantime.
void TFtpThread::endStatCache()
{
    FStatCacheOn = false;
    FStatCache.clear();
    FAskDirectly.clear();
}

// Called after an upload, a removed temporary copy or a new folder, when the listing no longer
// tells the truth about Path. With the cache off it does no harm: the path noted here goes when
// the next batch begins.
void TFtpThread::forgetCached(const QString &Path)
{
    const int slash = Path.lastIndexOf(QLatin1Char('/'));
    // Splits as stat does: "/pub/a.txt" is "a.txt" in "/pub", and "/a.txt" is "a.txt" in "/",
    // where the slash stands at position 0.
    const auto folder = FStatCache.find(slash <= 0 ? QStringLiteral("/") : Path.left(slash));
    if (folder != FStatCache.end())
        folder->remove(Path.mid(slash + 1));
    // Gone from the listing, so asked directly from now on.
    FAskDirectly.insert(Path);
}

// Answers with the attributes of a path, or nullopt when it is not there. The first question about
// a folder lists it, and later ones for the same folder come out of that map. Links, changed paths
// and folders that could not be listed go to the server one by one.
std::optional<TRemoteAttributes> TFtpThread::stat(const QString &Path)
{
    const int slash = Path.lastIndexOf(QLatin1Char('/'));
    if (!FStatCacheOn || slash < 0 || FAskDirectly.contains(Path))
        return FClient->Stat(Path);
    const QString folder = slash == 0 ? QStringLiteral("/") : Path.left(slash);
    const QString name = Path.mid(slash + 1);
    if (FAskDirectly.contains(folder))
        return FClient->Stat(Path);
    auto entries = FStatCache.find(folder);
    if (entries == FStatCache.end()) {
        TRemoteFileList list;
        try {
            list = FClient->List(folder, ConnectionSettings().ListFilter);
        } catch (const EFtpFailure &e) {
            // Asking for the single file would fail too after a lost connection, and after a stop
            // it would send a request nobody wants any more, so both go up to the caller.
            if (e.Cause == EFtpFailure::ConnectionLost || e.Cause == EFtpFailure::Aborted)
                throw;
            // A folder that does not exist (yet) holds nothing; one that
            // cannot be listed is asked file by file.
            FAskDirectly.insert(folder);
            return FClient->Stat(Path);
        }
        QHash<QString, TRemoteAttributes> map;
        for (const TRemoteFileItem &item : list) {
            if (item.ItemType == ritLink) {
                // What a link points at needs its own request.
                FAskDirectly.insert(joinRemote(folder, item.Name));
                continue;
            }
            map.insert(item.Name, AttributesOf(item));
        }
        entries = FStatCache.insert(folder, map);
    }
    // Tested a second time because the loop above may just have found that Path is a link.
    if (FAskDirectly.contains(Path))
        return FClient->Stat(Path);
    const auto found = entries->constFind(name);
    if (found != entries->constEnd())
        return found.value();
    // Not being in the listing is an answer in itself: uploading many new files into one folder
    // costs one listing here and not a request for each.
    return std::nullopt;
}

bool TFtpThread::isFolder(const QString &Path, const TRemoteFileItem &Item)
{
    if (Item.ItemType == ritDirectory)
        return true;
    if (Item.ItemType != ritLink)
        return false;
    // A link: what it points at decides.
    FLockProgress = true;
    std::optional<TRemoteAttributes> a;
    try {
        a = FClient->Stat(Path);
    } catch (const EFtpFailure &e) {
        // Cleared on the failing path as well; left set, the flag would stay on for the transfers
        // that follow.
        FLockProgress = false;
        if (e.Cause == EFtpFailure::ConnectionLost)
            throw;
    }
    FLockProgress = false;
    // Without a mode the answer does not reliably say what the link points at, so the test by
    // changing into it decides.
    if (a && a->HasMode)
        return a->IsDirectory;
    try {
        // This moves the server's own current folder and leaves FCurrentDir alone. That works
        // because the steps send absolute paths. A link that cannot be entered is treated as a
        // file.
        FClient->ChangeDir(Path);
        return true;
    } catch (const EFtpFailure &e) {
        if (e.Cause == EFtpFailure::ConnectionLost)
            throw;
        return false;
    }
}

// Names what went the way the owner shows it. With "/pub" as the current folder, "/pub/a/x.txt" is
// noted as "a/x.txt" and the folder "/pub/a" as "a/"; a path outside the current folder stays
// absolute.
void TFtpThread::noteDeleted(const QString &Path, bool Folder)
{
    const QString here = withSlash(CurrentDirectory());
    QString name = Path.startsWith(here) ? Path.mid(here.size()) : Path;
    if (Folder)
        name = withSlash(name);
    FDeletedItems << name;
}

// Goes through a folder tree depth first and collects, deletes or changes permissions by Mode. Dir
// is the absolute remote path and Relative the same place as seen from the start, with
// backslashes, for building local paths. Contents come before their folder, since a folder must be
// empty to be removed. A failure throws through every level, so callers need a handler. Seen is
// shared by all levels and holds the resolved start folder first, then the targets of links
// already followed.
void TFtpThread::walk(const QString &Dir, const QString &Relative, TWalkMode Mode, int ChmodValue,
                      int Depth, QStringList &Seen)
{
    if (Depth > kMaxDepth)
        throw EFtpFailure(EFtpFailure::Other,
                          QStringLiteral("Folders are nested too deeply (a link loop?): ") + Dir);
    // Looked at once per folder, so a stop takes effect when the next folder is entered.
    if (cancelled())
        throw EFtpFailure(EFtpFailure::Aborted, QStringLiteral("Operation aborted."));
    // Done at the top level only, because the deeper calls add to the same lists. FOutsideLinks is
    // not emptied here; doGetFilesAndDirs does that after reading it.
    if (Mode == wmCollect && Depth == 0) {
        {
            QMutexLocker guard(&FLock);
            FCollectedFiles.clear();
            FCollectedPaths.clear();
            FCollectedRelativeDirs.clear();
            FUnsafeNames.clear();
        }
        // Links are followed only below the folder collected (as the
        // server resolves it).
        Seen.prepend(FClient->ChangeDir(Dir));
    }
    if (Mode == wmCollect) {
        QMutexLocker guard(&FLock);
        // The folder is recorded even when it holds no files, so that an empty one is made locally
        // too.
        FCollectedRelativeDirs << Relative;
    }
    const TRemoteFileList entries = FClient->List(Dir, ConnectionSettings().ListFilter);
    const unsigned mode = ChmodValueToMode(ChmodValue);
    for (const TRemoteFileItem &entry : entries) {
        if (!walkable(entry.Name))
            continue;
        const QString full = joinRemote(Dir, entry.Name);
        if (Mode == wmCollect && !IsSafeLocalName(entry.Name)) {
            // Collected names become local paths: a name the local disk
            // would read differently stays behind.
            QMutexLocker guard(&FLock);
            FUnsafeNames << full;
            continue;
        }
        // In the folder "site\img" the entry "a.png" becomes "site\img\a.png". SafeLocalPath later
        // takes this form together with the local base folder.
        const QString relative =
            Relative.isEmpty() ? entry.Name : Relative + QLatin1Char('\\') + entry.Name;
        if (entry.ItemType == ritLink && Mode != wmCollect) {
            // Deleting or changing through a link would reach outside the
            // tree: the link itself is what goes.
            if (Mode == wmDelete) {
                FClient->DeleteFile(full);
                noteDeleted(full, false);
            }
            continue;
        }
        if (Mode == wmChmod)
            FClient->Chmod(full, mode);
        if (isFolder(full, entry)) {
            if (entry.ItemType == ritLink) {
                const QString real = FClient->ChangeDir(full);
                // A link back to a folder already followed would bring the same files down again,
                // or go round in a loop.
                if (Seen.contains(real))
                    continue;
                // A link to a folder elsewhere on the server would bring
                // that folder down as if it were part of this one.
                if (!Seen.isEmpty() && !withSlash(real).startsWith(withSlash(Seen.first()))) {
                    QMutexLocker guard(&FLock);
                    FOutsideLinks << full;
                    continue;
                }
                Seen << real;
            }
            walk(full, relative, Mode, ChmodValue, Depth + 1, Seen);
        } else if (Mode == wmCollect) {
            TRemoteFileItem file = entry;
            // Despite its name, the field now holds the absolute remote path; doGetFilesAndDirs
            // hands it to the download as it is.
            file.RelativeName = full;
            QMutexLocker guard(&FLock);
            // The file and its folder are added together under one lock, because the reader pairs
            // the two lists by index.
            FCollectedFiles << file;
            FCollectedPaths << Relative;
        } else if (Mode == wmDelete) {
            FClient->DeleteFile(full);
            noteDeleted(full, false);
        }
    }
    if (Mode == wmDelete) {
        // Reached only when everything above worked, as a failed deletion throws. The folder is
        // noted after the server has removed it.
        FClient->RemoveDir(Dir);
        noteDeleted(Dir, true);
    } else if (Mode == wmChmod)
        FClient->Chmod(Dir, mode);
}

// --- downloads --------------------------------------------------------------------

// A downloaded text file is repaired when its lines all came doubled: for
// extensions of the ASCII list, or for every file when the list is empty and
// the site asks for ASCII mode.
bool TFtpThread::repairsLineBreaks(const QString &RemoteName) const
{
    QString exts;
    TFtpTransferMode mode;
    {
        QMutexLocker guard(&FLock);
        exts = FAsciiExts;
        mode = FTransferMode;
    }
    if (exts.isEmpty())
        return mode == fmodeAscii;
    // Cut to the last part first, so a dot in a folder name is not read as the start of an
    // extension: "/v1.2/readme" has none.
    const QString name = RemoteName.mid(RemoteName.lastIndexOf(QLatin1Char('/')) + 1);
    return IsAsciiExtension(exts, ExtractRemoteExt(name));
}

// Looks up the remote file, asks if a local or part file is there, downloads into the part file
// and puts that in place. The local file therefore keeps its old contents until the new ones have
// all arrived, unless it is itself being continued. A cancelled item returns true, since it was
// the user's choice and no failure; a missing remote file returns false.
bool TFtpThread::doGetFile(const QString &LocalName, const QString &RemoteName)
{
    if (!FClient->IsConnected())
        return false;
    // Every file travels byte for byte. In ASCII mode the client sends CR LF
    // line ends and servers that store what they receive (vsftpd's default)
    // keep them, so text files changed size and CR LF became CR CR LF; the
    // bytes a local save writes are what the server must get. The ASCII
    // extension list stays in the settings for older configurations.
    const bool ascii = false;
    FWorkDone = 0;
    FInfoType = fitFileDownload;
    // In a batch the name has been set by batch, and FFailedItems takes it from there.
    if (!FVeryBusy)
        FItemName = LocalName;
    const QString remote = absolute(RemoteName);
    QString openedPart; // a part file this attempt made
    try {
        FLockProgress = true;
        std::optional<TRemoteAttributes> attrs;
        try {
            attrs = stat(remote);
        } catch (...) {
            FLockProgress = false;
            throw;
        }
        FLockProgress = false;
        // -1 stands for a remote path that is missing or is a folder; both end below as not
        // received.
        const qint64 size = attrs && !attrs->IsDirectory ? attrs->Size : -1;
        FWorkTotal = size;
        // An earlier item of the batch may have the same local name and still be on its way into
        // place. The tests for existing files below need the settled state.
        if (FCommitter)
            FCommitter->WaitFor(LocalName);
        const QString part = PartFileName(LocalName);
        const QFileInfo local(LocalName), partial(part);
        // The part file's date is shown when there is one, since that is what a resume would
        // continue.
        if ((local.exists() || partial.exists()) && size != -1 && !FForAll)
            handshake(FItemName, (partial.exists() ? partial : local).lastModified(),
                      attrs->Modified);
        if (FOverwriteAction == foaCancel || size == -1) {
            raise(&TFtpThread::FOnFileNotReceived);
            return size != -1;
        }
        if (local.exists() && !partial.exists() && FOverwriteAction == foaNone)
            throw EFtpFailure(EFtpFailure::Other,
                              QStringLiteral("The local file already exists: ") + LocalName);
        QDir().mkpath(local.absolutePath());
        QString sinkName = part;
        qint64 offset = 0;
        // With a part file of 4,000 bytes for a remote file of 10,000, the download starts at
        // 4,000 and appends. When there is nothing to continue, the offset stays 0 and the file is
        // fetched from the start.
        if (FOverwriteAction == foaResume) {
            if (partial.exists())
                offset = partial.size();
            else if (local.exists()) {
                sinkName = LocalName; // continued in place, as asked
                offset = local.size();
            }
        }
        QFile sink(sinkName);
        if (!sink.open(offset > 0 ? QIODevice::WriteOnly | QIODevice::Append
                                  : QIODevice::WriteOnly | QIODevice::Truncate))
            throw EFtpFailure(EFtpFailure::Other,
                              QStringLiteral("Local file: ") + sink.errorString());
        // Remembered only for the part file. The cleanup below deletes openedPart when it is
        // empty, and must not touch a local file of the user's that was being continued.
        if (sinkName == part)
            openedPart = part;
        FWorkDone = offset;
        raiseProgress(true);
        FClient->Download(remote, size, sink, offset, ascii,
                          [this, size](qint64 Total, qint64 Done) {
                              // When the client gives no total, the size from the lookup is used.
                              // Returning false at the end of this callback is what stops the
                              // transfer.
                              FWorkTotal = Total > 0 ? Total : size;
                              FWorkDone = Done;
                              raiseProgress();
                              return !cancelled();
                          });
        // A part file is synced as it is put in place; a file continued in
        // place is synced here.
        if (!sink.flush() || (sinkName != part && ::fsync(sink.handle()) != 0))
            throw EFtpFailure(EFtpFailure::Other,
                              QStringLiteral("Local file: ") + sink.errorString());
        // Closed before the repair and the move, which both work on the file by name.
        sink.close();
        // Runs before the file is put in place, so a part file reaches its final name already
        // repaired. If the repair fails, the bytes stay as they came and the download still
        // counts.
        if (repairsLineBreaks(RemoteName))
            try {
                // Text that went up in ASCII mode from a client that already
                // wrote CR LF ends every line in CR CR LF on the server.
                foundation::FixDoubledLineBreaks(sinkName);
            } catch (...) {
            }
        // In a batch the committer takes over and the true returned below is provisional: whether
        // the file could be put in place is known when downloadBatch calls Finish.
        if (sinkName == part && FCommitter) {
            FCommitter->Add(part, LocalName, nullptr);
        } else {
            QString why;
            if (sinkName == part && !CommitPartFile(part, LocalName, &why))
                throw EFtpFailure(EFtpFailure::Other, QStringLiteral("Local file: ") + why);
        }
        raiseProgress(true);
        if (!FVeryBusy)
            raise(&TFtpThread::FOnFileReceived);
        return true;
    } catch (const EFtpFailure &e) {
        // A part file is kept to be continued, unless nothing arrived.
        if (!openedPart.isEmpty() && QFileInfo(openedPart).size() == 0)
            QFile::remove(openedPart);
        report(e, QStringLiteral("Failed to download file."));
        // One failed download stops the rest of the batch. A lost connection is the exception,
        // because batch will log in and try the item again; report must run first, since it is
        // what fills FLostInItem.
        if (FVeryBusy && !FLostInItem)
            FAbort = true;
        return false;
    }
}

// Wraps batch with the committer that puts the finished files in place. The result is true only
// when each file arrived and also got its final name.
bool TFtpThread::downloadBatch(const QStringList &Locals, const QStringList &Remotes)
{
    FCommitter = std::make_unique<TPartCommitter>();
    bool ok = batch(
        int(Locals.size()), [&](int i) { return Locals[i]; },
        [&](int i) { return doGetFile(Locals[i], Remotes[i]); }, true);
    // Has to come before the result is used, since these failures belong to items that batch
    // counted as done.
    const QList<TPartCommitter::TFailure> failures = FCommitter->Finish();
    FCommitter.reset();
    // A file that arrived but could not be put in place did not arrive.
    for (const TPartCommitter::TFailure &f : failures) {
        ok = false;
        reportText(
            feUnknown,
            QStringLiteral("Failed to download file. Local file %1: %2").arg(f.Target, f.Reason));
        QMutexLocker guard(&FLock);
        // Batch names download items by their local name, and Target is a local name too, so the
        // list keeps one kind of name.
        FFailedItems << f.Target;
    }
    return ok;
}

void TFtpThread::uploadBatch(const QStringList &Locals, const QStringList &Remotes, bool SafeMode)
{
    const bool ok = batch(
        int(Locals.size()), [&](int i) { return Remotes[i]; },
        [&](int i) { return doPutFile(Locals[i], Remotes[i], SafeMode); }, true);
    if (ok)
        raise(&TFtpThread::FOnFileSent);
    // Raised after a failed batch as well, because the items before the failure have changed the
    // remote folder.
    raise(&TFtpThread::FOnNeedRefresh);
}

// Turns a selection of files and folders into two flat parallel lists and downloads them as one
// batch. The folder is listed anew to see which names are folders; these are walked, and their
// local folders made, before the first file comes down. An error in this planning ends the command
// with no file fetched.
void TFtpThread::doGetFilesAndDirs(TArgs &A)
{
    // doGetFilesAndDirsFromFolder calls this with FVeryBusy already set and clears it after
    // putting the folder back, so the flag must survive here.
    const bool outer = !FVeryBusy;
    FVeryBusy = true;
    QStringList remotes = A.RemoteNames, locals = A.LocalNames;
    QStringList finalRemote, finalLocal, unsafe, outside;
    try {
        if (remotes.size() != locals.size())
            throw EFtpFailure(EFtpFailure::Other,
                              QStringLiteral("The lists of names do not match."));
        doList(false);
        const TRemoteFileList entries = FileList();
        for (const TRemoteFileItem &entry : entries) {
            int a = -1;
            for (int i = 0; i < remotes.size(); ++i)
                if (remotes[i].compare(entry.Name, Qt::CaseInsensitive) == 0) {
                    a = i;
                    break;
                }
            if (a < 0 || !walkable(entry.Name))
                continue;
            const QString full = absolute(entry.Name);
            if (!IsSafeLocalName(entry.Name)) {
                unsafe << full;
                // The pair leaves both lists so that they stay parallel, and so that one requested
                // name is not matched by a second entry.
                remotes.removeAt(a);
                locals.removeAt(a);
                continue;
            }
            if (!isFolder(full, entry)) {
                finalRemote << remotes[a];
                finalLocal << locals[a];
            } else {
                QStringList seen;
                // Passing the entry's name as Relative makes the collected paths start with the
                // folder itself: "img", then "img\icons".
                walk(full, entry.Name, wmCollect, 0, 0, seen);
                {
                    QMutexLocker guard(&FLock);
                    unsafe << FUnsafeNames;
                    outside << FOutsideLinks;
                    // walk empties FUnsafeNames at each start but not this list. Without the
                    // clear, the next folder would report the same links again.
                    FOutsideLinks.clear();
                }
                // The collected paths already begin with the folder's name, so they are joined to
                // its parent: with the local name "/home/u/site/img" the base is "/home/u/site",
                // and "img\icons" ends up below it.
                const QString base = QFileInfo(locals[a]).path();
                for (const QString &dir : CollectedRelativeDirs()) {
                    // An empty result means that the remote path cannot be used below the base
                    // folder. It is reported, and no folder is made for it.
                    const QString path = SafeLocalPath(base, dir);
                    if (path.isEmpty())
                        unsafe << dir;
                    else
                        QDir().mkpath(path);
                }
                const TRemoteFileList files = CollectedFiles();
                const QStringList paths = CollectedPaths();
                for (int j = 0; j < files.size(); ++j) {
                    const QString path =
                        SafeLocalPath(base, paths[j] + QLatin1Char('\\') + files[j].Name);
                    if (path.isEmpty()) {
                        unsafe << files[j].RelativeName;
                        continue;
                    }
                    finalRemote << files[j].RelativeName;
                    finalLocal << path;
                }
            }
            remotes.removeAt(a);
            locals.removeAt(a);
        }
    } catch (const EFtpFailure &e) {
        report(e, QStringLiteral("Failed to download files."));
        if (outer)
            FVeryBusy = false;
        return;
    }
    if (!unsafe.isEmpty())
        reportText(feUnknown,
                   QStringLiteral("Not downloaded: these remote names cannot be local file "
                                  "names: %1")
                       .arg(unsafe.join(QStringLiteral(", "))));
    if (!outside.isEmpty())
        reportText(feUnknown, QStringLiteral("Not downloaded: these links lead to folders outside "
                                             "the one downloaded: %1")
                                  .arg(outside.join(QStringLiteral(", "))));
    const bool ok = downloadBatch(finalLocal, finalRemote);
    // Left-out names and links keep the event back even when the batch itself worked, since not
    // everything asked for has arrived.
    if (ok && unsafe.isEmpty() && outside.isEmpty())
        raise(&TFtpThread::FOnFileReceived);
    if (outer)
        FVeryBusy = false;
}

// Downloads from a folder other than the one shown. FCurrentDir is changed for the time of the
// command, because the listing and absolute both start from it, and is put back whatever happens.
// The server's own current folder is not changed back.
void TFtpThread::doGetFilesAndDirsFromFolder(TArgs &A)
{
    const QString remembered = CurrentDirectory();
    FVeryBusy = true;
    try {
        const QString target =
            A.DirName == QLatin1String("..") ? ParentRemoteDir(remembered) : absolute(A.DirName);
        const QString real = FClient->ChangeDir(target);
        {
            QMutexLocker guard(&FLock);
            FCurrentDir = real;
        }
        doGetFilesAndDirs(A);
    } catch (const EFtpFailure &e) {
        report(e, QStringLiteral("Failed to download files."));
    }
    {
        QMutexLocker guard(&FLock);
        FCurrentDir = remembered;
    }
    FVeryBusy = false;
}

// --- uploads ----------------------------------------------------------------------

bool TFtpThread::doPutFile(const QString &LocalName, const QString &RemoteName, bool SafeMode)
{
    if (!FClient->IsConnected())
        return false;
    const bool ascii = false; // byte for byte, as downloads (doGetFile)
    const QString remote =
        absolute(QString(RemoteName).replace(QLatin1Char('\\'), QLatin1Char('/')));
    const QString temp = remote + QStringLiteral(".tmp");
    const QFileInfo local(LocalName);
    const qint64 size = local.size();
    FWorkDone = 0;
    FInfoType = fitFileUpload;
    FWorkTotal = size;
    if (!FVeryBusy)
        FItemName = RemoteName;
    // The temporary copy holds part of the file: a stop or a failure now
    // leaves it behind unless it is removed.
    bool tempIncomplete = false;
    try {
        QFile source(LocalName);
        if (!source.open(QIODevice::ReadOnly))
            throw EFtpFailure(EFtpFailure::Other,
                              QStringLiteral("Local file: ") + source.errorString());
        std::optional<TRemoteAttributes> target, partial;
        bool looked = false;
        // Looks up the target and the temporary copy at most once, and only when a branch needs
        // them: a plain upload after a "for all" answer sends no such request.
        const auto lookUp = [&] {
            if (looked)
                return;
            FLockProgress = true;
            try {
                target = stat(remote);
                // What an interrupted safe upload left behind can be continued.
                partial = SafeMode ? stat(temp) : std::nullopt;
            } catch (...) {
                FLockProgress = false;
                throw;
            }
            FLockProgress = false;
            looked = true;
            // Only a copy shorter than the source can be continued. For a source of 1,000 bytes
            // one of 400 counts, while one of 1,000 or more, a folder or an unknown size does not.
            if (partial && (partial->IsDirectory || partial->Size >= size || partial->Size < 0))
                partial.reset();
        };
        if (!FForAll) {
            lookUp();
            // FTP does not count an existing empty file.
            const bool exists =
                target && !target->IsDirectory && (FServerType == fstSFTP || target->Size > 0);
            if (exists || partial)
                handshake(FItemName, local.lastModified(),
                          exists ? target->Modified : partial->Modified);
        }
        // Nothing has been sent yet, so there is no temporary copy to remove.
        if (FOverwriteAction == foaCancel)
            return true;
        const auto progress = [this](qint64, qint64 Done) {
            FWorkDone = Done;
            raiseProgress();
            return !cancelled();
        };
        raiseProgress(true);
        if (FOverwriteAction == foaResume) {
            lookUp();
            if (partial) {
                // Set before the transfer and cleared right after it, so the handler at the end
                // removes the copy only while it is incomplete. If just the replacing fails, the
                // full copy stays.
                tempIncomplete = true;
                FClient->Upload(source, size, temp, partial->Size, ascii, progress);
                tempIncomplete = false;
                FClient->ReplaceFile(temp, remote);
            } else {
                const qint64 offset =
                    target && !target->IsDirectory && target->Size > 0 ? target->Size : 0;
                // The offset may not pass the end of the source: a target of 1,500 bytes and a
                // source of 1,000 give 1,000, one of 400 gives 400.
                FClient->Upload(source, size, remote, qMin(offset, size), ascii, progress);
            }
        } else if (SafeMode) {
            // Needed even when no question was asked, because the target's owner and mode decide
            // how it is replaced.
            lookUp();
            try {
                tempIncomplete = true;
                FClient->Upload(source, size, temp, 0, ascii, progress);
                tempIncomplete = false;
                // Whose a file is, is judged against the owner of the copy
                // we just made: a login's home folder may well be root's
                // (a chroot), so it tells nothing of us.
                bool inPlace = false;
                if (target && !target->IsDirectory && target->Uid >= 0) {
                    FLockProgress = true;
                    std::optional<TRemoteAttributes> ours;
                    try {
                        ours = FClient->Stat(temp);
                    } catch (...) {
                        FLockProgress = false;
                        throw;
                    }
                    FLockProgress = false;
                    // The user is asked only when both owners are known and differ. If the server
                    // tells no owner, the file is replaced without this question.
                    inPlace = ours && ours->Uid >= 0 && ours->Uid != target->Uid &&
                              askWriteInPlace(FItemName, remote, *target);
                }
                if (inPlace) {
                    // The complete copy stays under the temporary name until
                    // the file itself has been written.
                    source.seek(0);
                    FClient->Upload(source, size, remote, 0, ascii, progress);
                    FClient->DeleteFile(temp);
                } else {
                    if (target && target->HasMode) {
                        // The new file takes over the old one's permissions while it still has its
                        // temporary name. A server that refuses this does not stop the upload; a
                        // lost connection does.
                        try {
                            FClient->Chmod(temp, target->Mode);
                        } catch (const EFtpFailure &e) {
                            if (e.Cause == EFtpFailure::ConnectionLost)
                                throw;
                        }
                    }
                    FClient->ReplaceFile(temp, remote);
                }
            } catch (const EFtpFailure &e) {
                // SFTP servers that refuse the temporary name or the
                // rename take the file directly.
                if (FServerType != fstSFTP || e.Cause != EFtpFailure::Reply)
                    throw;
                try {
                    FClient->DeleteFile(temp);
                } catch (const EFtpFailure &) {
                }
                // The copy has been dealt with here, so a failure of the direct upload below must
                // not start the removal again.
                tempIncomplete = false;
                // The first try has read from the source, so it goes back to the start; otherwise
                // the upload would miss the beginning of the file.
                source.seek(0);
                FClient->Upload(source, size, remote, 0, ascii, progress);
            }
        } else {
            FClient->Upload(source, size, remote, 0, ascii, progress);
        }
        // Later items of the batch may look at the same paths, and the listing made earlier shows
        // neither the new file nor the temporary copy gone.
        forgetCached(remote);
        forgetCached(temp);
        FWorkDone = size;
        raiseProgress(true);
        if (!FVeryBusy) {
            raise(&TFtpThread::FOnFileSent);
            raise(&TFtpThread::FOnNeedRefresh);
            raiseFileAltered(RemoteName);
        }
        return true;
    } catch (const EFtpFailure &e) {
        // Done while the failure is still in hand and not yet reported; removePartialUpload
        // swallows its own errors, so the user reads about the upload and not about the cleanup.
        if (tempIncomplete)
            removePartialUpload(temp);
        report(e, QStringLiteral("Failed to upload file."));
        if (FVeryBusy && !FLostInItem)
            FAbort = true;
        return false;
    }
}

// Makes one attempt to delete the temporary copy and reports nothing if that fails.
void TFtpThread::removePartialUpload(const QString &Temp)
{
    // The program's end does not wait for the server.
    if (FCancelWaits)
        return;
    // A server that cut the transfer may take the control connection with
    // it (the transfer library drops both when the data channel fails under
    // it): a single upload logs in again, as the next command would, so that
    // the part does not stay on the server. A batch logs in again itself and
    // sends the item once more over the part. Only when the server cannot be
    // reached does the part stay, and a later upload offers to continue it.
    if (!FClient->IsConnected() &&
        (FBatchItem > 0 || cancelled() || !FHadConnection || !reconnect(/*Quiet=*/true)))
        return;
    // After a stop by the user the deletion would count as cancelled too; the flag exempts it. The
    // rollback restores the old value on each way out.
    const QScopedValueRollback<bool> cleaning(FCleaningUp, true);
    const QScopedValueRollback<bool> quiet(FLockProgress, true);
    try {
        FClient->DeleteFile(Temp);
    } catch (const EFtpFailure &) {
    }
    forgetCached(Temp);
}

// Makes the remote folders the names need, then uploads the files as one batch. If a folder cannot
// be made, the command ends before the first file is sent.
void TFtpThread::doPutFilesAndDirs(TArgs &A)
{
    FVeryBusy = true;
    QStringList folders;
    for (QString name : A.RemoteNames) {
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const int slash = name.lastIndexOf(QLatin1Char('/'));
        // Takes the folder part once: "img\a.png" and "img\b.png" both give "img/". A name without
        // a slash adds none.
        if (slash >= 0 && !folders.contains(name.left(slash + 1)))
            folders << name.left(slash + 1);
    }
    folders.sort();
    const QString remembered = CurrentDirectory();
    try {
        // Shared by all folders of this command, so parents they have in common are tested on the
        // server once.
        QSet<QString> known;
        for (const QString &folder : std::as_const(folders)) {
            // The folder the batch starts in may be missing too (an SFTP
            // session takes its initial folder on trust).
            makeRemoteFolders(
                AbsoluteRemotePath(remembered.isEmpty() ? QStringLiteral("/") : remembered, folder),
                known);
            FItemName = folder;
            FInfoType = fitMakingDirs;
            raiseProgress(true);
            if (FAbort)
                break;
        }
    } catch (const EFtpFailure &e) {
        FLockProgress = false;
        report(e, QStringLiteral("Failed to upload files."));
        FVeryBusy = false;
        return;
    }
    if (!FAbort && A.LocalNames.size() == A.RemoteNames.size())
        uploadBatch(A.LocalNames, A.RemoteNames, A.SafeMode);
    // batch clears the flag itself, but a stop during the making of folders never gets that far
    // and would otherwise hit the next command.
    FAbort = false;
    FVeryBusy = false;
}

// Finds the deepest level that exists and makes those below it. For "/a/b/c" with only "/a" there,
// it tests "/a/b/c", "/a/b" and "/a", then makes "/a/b" and "/a/b/c". The root is taken as given
// and never tested. Failures go to the caller.
void TFtpThread::makeRemoteFolders(const QString &Folder, QSet<QString> &Known)
{
    QStringList levels; // "/a", "/a/b", ... down to the folder itself
    QString at = QStringLiteral("/");
    for (const QString &component : Folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        at = joinRemote(at, component);
        levels << at;
    }
    const auto isFolder = [this](const QString &Path) {
        if (!FClient->IsConnected())
            throw EFtpFailure(EFtpFailure::NotConnected, QStringLiteral("Not connected."));
        FLockProgress = true;
        std::optional<TRemoteAttributes> found;
        try {
            found = FClient->Stat(Path);
        } catch (const EFtpFailure &e) {
            // Other failures of the lookup say nothing certain about the path, so the change into
            // it below decides.
            if (e.Cause == EFtpFailure::ConnectionLost) {
                FLockProgress = false;
                throw;
            }
        }
        FLockProgress = false;
        if (found && found->IsDirectory)
            return true;
        // Servers without MLST answer no size for a folder: changing into
        // it is the test they all pass.
        try {
            FClient->ChangeDir(Path);
            return true;
        } catch (const EFtpFailure &e) {
            // A refusal by the server means that the folder is not usable as one. Any other
            // failure leaves the question open and must not lead to folders being made.
            if (e.Cause != EFtpFailure::Reply)
                throw;
            return false;
        }
    };
    // From the folder upwards to the first level that is there: levels
    // above it are never touched, so an account that may not look into its
    // parents' folders still makes its own.
    qsizetype make = levels.size();
    while (make > 0 && !Known.contains(levels[make - 1]) && !isFolder(levels[make - 1]))
        --make;
    // If a level is there, its parents are there too, so they are noted without being asked about.
    for (qsizetype i = 0; i < make; ++i)
        Known.insert(levels[i]);
    // Goes from the top down, since each folder needs its parent first. When no level existed,
    // make is 0 and all of them are made.
    for (qsizetype i = make; i < levels.size(); ++i) {
        FClient->MakeDir(levels[i]);
        forgetCached(levels[i]);
        Known.insert(levels[i]);
    }
}

// --- moves and permissions -------------------------------------------------------

void TFtpThread::doMoveFilesAndDirs(const TArgs &A)
{
    if (!A.ParentDir.isEmpty() && withSlash(A.ParentDir) != withSlash(CurrentDirectory()))
        doChangeDir(A.ParentDir);
    const QString target = A.TargetDir;
    // Moving into the folder the items are already in would rename each one to itself.
    if (withSlash(absolute(target)) == withSlash(CurrentDirectory()))
        return;
    FSkipEqualErrors = true;
    FLastErrorMsg.clear();
    batch(
        int(A.FileNames.size()), [&](int i) { return A.FileNames[i]; },
        [&](int i) { return doRename(A.FileNames[i], withSlash(target) + A.FileNames[i]); }, false);
    raise(&TFtpThread::FOnNeedRefresh);
    // Set again because the first batch switched it off at its end. FLastErrorMsg is kept, so a
    // folder that fails for the same reason as the files is not reported anew.
    FSkipEqualErrors = true;
    batch(
        int(A.DirNames.size()), [&](int i) { return A.DirNames[i]; },
        [&](int i) {
            // Folder names may come with a trailing slash: "img/" moved to "/old" has to become
            // "/old/img".
            const QString name = withoutSlash(A.DirNames[i]);
            return doRename(name, withSlash(target) + name);
        },
        false);
    raise(&TFtpThread::FOnNeedRefresh);
}

// Sets the permissions of one item or, with Recursive, of a folder and its contents through walk,
// which leaves links alone. Inside a batch it raises no events; execute then refreshes once at the
// end.
bool TFtpThread::doChmod(const QString &Name, int Value, bool Recursive)
{
    if (!FClient->IsConnected())
        return false;
    const QString path = withoutSlash(absolute(Name));
    try {
        if (Recursive) {
            QStringList seen;
            walk(path, QString(), wmChmod, Value, 0, seen);
        } else {
            FClient->Chmod(path, ChmodValueToMode(Value));
        }
        if (!FVeryBusy) {
            raise(&TFtpThread::FOnNeedRefresh);
            raiseFileAltered(Name);
        }
        return true;
    } catch (const EFtpFailure &e) {
        report(e, QStringLiteral("Failed to set attributes."));
        return false;
    }
}

} // namespace publishing
