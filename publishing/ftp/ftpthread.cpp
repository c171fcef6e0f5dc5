/*
 * Runs one FTP or SFTP session on a worker thread that the owner drives through a one-command
 * mailbox. The public methods fill the slot under FLock; the loop at the end takes the command
 * out, executes it and sends a keep-alive when nothing has come for a while. Events and questions
 * go the other way: the worker queues a call to the thread the object lives in and waits until it
 * has run or been dropped. The flags FAbort, FStop, FCancelWaits and FDoEvents cut this short, and
 * a shutdown must set FCancelWaits before it waits for the worker, or the two threads wait for
 * each other.
 */
#include "publishing/ftp/ftpthread.h"

#include "publishing/ftp/localfiles.h"
#include "publishing/ftp/remotepaths.h"
#include "publishing/sites/knownhosts.h"

#include "foundation/constants.h"
#include "foundation/prompts.h"
#include "foundation/threadhandoff.h"
#include "shell/startup/startup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>

namespace publishing {

namespace {

// Guards liveThreads(). Both are function-local statics, so they are built on first use and do not
// depend on the order in which source files are initialised.
QMutex &registryLock()
{
    static QMutex lock;
    return lock;
}

// Raw pointers, entered by the constructor and taken out by the destructor, so a pointer found
// here under registryLock() belongs to an object whose destructor has not yet got past that lock.
QSet<TFtpThread *> &liveThreads()
{
    static QSet<TFtpThread *> threads;
    return threads;
}

// Milliseconds since the first call, from an elapsed timer rather than the time of day, so that
// setting the system clock does not upset the idle and progress intervals.
qint64 nowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

QString HostPromptText(const THostIdentity &Id)
{
    const QString where = Id.Host + QLatin1Char(':') + QString::number(Id.Port);
    const QString what = Id.Kind == QLatin1String("tls") ? QStringLiteral("certificate")
                                                         : QStringLiteral("host key");
    QString text;
    // A changed identity comes before the validity dates, because it is the graver news; a
    // certificate that is both changed and expired gets the warning here and its expiry further
    // down.
    if (Id.Changed)
        text = QStringLiteral("WARNING: the %1 of %2 has CHANGED since you last accepted it.\n"
                              "Someone may be intercepting the connection, or the server's "
                              "administrator replaced it.\n\n")
                   .arg(what, where);
    else if (Id.Expired)
        text = QStringLiteral("The certificate of %1 has EXPIRED: it was valid from %2 to %3.\n\n")
                   .arg(where, Id.ValidFrom, Id.ValidTo);
    else if (Id.NotYetValid)
        text = QStringLiteral("The certificate of %1 is NOT VALID YET: it is valid from %2 to "
                              "%3.\n\n")
                   .arg(where, Id.ValidFrom, Id.ValidTo);
    else
        text = QStringLiteral("The %1 of %2 is not known and no authority vouches for it.\n\n")
                   .arg(what, where);
    // Reached for a changed identity whose dates are also wrong, which the chain above passed
    // over. Expired is tested first, as it is there.
    if (Id.Changed && (Id.Expired || Id.NotYetValid))
        text += (Id.Expired ? QStringLiteral("The new certificate has expired.\n")
                            : QStringLiteral("The new certificate is not valid yet.\n"));
    text += QStringLiteral("Fingerprint: %1\n").arg(Id.Fingerprint);
    if (!Id.Details.isEmpty())
        text += Id.Details + QLatin1Char('\n');
    text += Id.Changed ? QStringLiteral("\nAccept the new %1 and connect?").arg(what)
                       : QStringLiteral("\nTrust this server and connect?");
    return text;
}

TFtpThread::TFtpThread()
{
    {
        QMutexLocker guard(&registryLock());
        liveThreads().insert(this);
    }
    // The object deletes itself once run() has returned, through the event loop of the thread it
    // lives in. Whoever keeps a pointer needs a guarded one, such as the QPointer in ShutdownAll.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    // The worker runs from here on, before the owner has set anything. It idles until a command is
    // posted, so the settings are made after construction and before Connect().
    start();
}

TFtpThread::~TFtpThread()
{
    {
        // Taken out first, so that ShutdownAll cannot pick up an object that is already going. The
        // lock is released before the wait below.
        QMutexLocker guard(&registryLock());
        liveThreads().remove(this);
    }
    if (isRunning()) {
        FStop = true;
        // The worker may be waiting in runOnMain for the very thread that runs this destructor.
        // Without this flag wait() below would not return.
        FCancelWaits = true;
        FAbort = true;
        FWake.wakeAll();
        FMainDone.wakeAll();
        wait();
    }
}

// --- properties -----------------------------------------------------------------

TRemoteFileList TFtpThread::FileList() const
{
    // The copy is made under the lock, so the caller can walk it while the worker puts together
    // the next list. The other list getters work the same way.
    QMutexLocker guard(&FLock);
    return FFileList;
}

TRemoteFileList TFtpThread::CollectedFiles() const
{
    QMutexLocker guard(&FLock);
    return FCollectedFiles;
}

QStringList TFtpThread::CollectedPaths() const
{
    QMutexLocker guard(&FLock);
    return FCollectedPaths;
}

QStringList TFtpThread::CollectedRelativeDirs() const
{
    QMutexLocker guard(&FLock);
    return FCollectedRelativeDirs;
}

QStringList TFtpThread::FailedItems() const
{
    QMutexLocker guard(&FLock);
    return FFailedItems;
}

bool TFtpThread::Connected() const
{
    // Read from the atomic flag without FLock. It is the state the worker last recorded, not a
    // fresh test of the connection.
    return FConnectedFlag.load();
}

QString TFtpThread::CurrentDirectory() const
{
    QMutexLocker guard(&FLock);
    return FCurrentDir;
}

QString TFtpThread::Url() const
{
    QMutexLocker guard(&FLock);
    QString host = FConnection.Server;
    // The colons of an IPv6 address would otherwise run into the one before the port.
    if (IsIPv6Literal(host) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QString url = QStringLiteral("ftp://") + host;
    if (FConnection.Port != 21)
        url += QLatin1Char(':') + QString::number(FConnection.Port);
    url += QLatin1Char('/');
    if (!FCurrentDir.isEmpty() && FCurrentDir != QLatin1String("/")) {
        QString dir = FCurrentDir;
        if (dir.startsWith(QLatin1Char('/')))
            dir.remove(0, 1);
        if (!dir.endsWith(QLatin1Char('/')))
            dir += QLatin1Char('/');
        url += dir;
    }
    return url;
}

TFtpConnectionData TFtpThread::Connection() const
{
    QMutexLocker guard(&FLock);
    return FConnection;
}

void TFtpThread::SetConnection(const TFtpConnectionData &Value)
{
    QMutexLocker guard(&FLock);
    FConnection = Value;
}

TFtpConnectionSettings TFtpThread::ConnectionSettings() const
{
    QMutexLocker guard(&FLock);
    return FConnectionSettings;
}

void TFtpThread::SetConnectionSettings(const TFtpConnectionSettings &Value)
{
    QMutexLocker guard(&FLock);
    FConnectionSettings = Value;
}

QString TFtpThread::AsciiExts() const
{
    QMutexLocker guard(&FLock);
    return FAsciiExts;
}

void TFtpThread::SetAsciiExts(const QString &Value)
{
    QMutexLocker guard(&FLock);
    FAsciiExts = Value;
}

TFtpTransferMode TFtpThread::TransferMode() const
{
    QMutexLocker guard(&FLock);
    return FTransferMode;
}

void TFtpThread::SetTransferMode(TFtpTransferMode Value)
{
    QMutexLocker guard(&FLock);
    FTransferMode = Value;
}

QString TFtpThread::InitialDirectory() const
{
    QMutexLocker guard(&FLock);
    return FInitialDir;
}

void TFtpThread::SetInitialDirectory(const QString &Value)
{
    QMutexLocker guard(&FLock);
    FInitialDir = Value;
}

bool TFtpThread::CreateInitialDirectory() const
{
    QMutexLocker guard(&FLock);
    return FCreateInitialDir;
}

void TFtpThread::SetCreateInitialDirectory(bool Value)
{
    QMutexLocker guard(&FLock);
    FCreateInitialDir = Value;
}

// The times are in milliseconds. Base and Spread are read at each keep-alive, but run() copies
// First when it starts and after each command, so a new First may take effect only with the next
// command.
void TFtpThread::SetKeepAliveTimings(int First, int Base, int Spread)
{
    FKeepAliveFirst = First;
    FKeepAliveBase = Base;
    FKeepAliveSpread = Spread;
}

// --- mailbox ----------------------------------------------------------------------

bool TFtpThread::post(TFtpCommand Command, const std::function<void(TArgs &)> &Fill,
                      bool RefusedInBatch)
{
    // The slot holds one command: a later one replaces one that still waits, except for the
    // refresh below. False means that a batch is running and the command was dropped; a refresh
    // that gives way still returns true. The worker is not woken, it finds the command at its next
    // look, within about 70 ms.
    QMutexLocker guard(&FLock);
    if (RefusedInBatch && FVeryBusy)
        return false;
    // A refresh never takes the slot from a command that waits in it: that
    // command refreshes the view itself when it is done, and the user's
    // upload or download would otherwise be lost without a word.
    if (Command == fcList && FCommand != fcNone)
        return true;
    // Starts from empty arguments, so nothing of a replaced command is left in them. Fill runs
    // with FLock held and therefore uses the fields directly, not the accessors that lock it
    // again.
    TArgs args;
    if (Fill)
        Fill(args);
    FArgs = std::move(args);
    FCommand = Command;
    // The serial tells commands apart after the slot has been reused. If 5 is replaced by 6 before
    // the worker looks, FDoneSerial goes straight to 6.
    FSlotSerial = ++FPosted;
    return true;
}

void TFtpThread::Connect()
{
    QMutexLocker guard(&FLock);
    // The server type is fixed for the session here, so a later SetConnection does not change how
    // run() and report() treat the connection in use. This happens under the same lock as the
    // posting, which is why post() is not used.
    FServerType = FConnection.ServerType;
    FArgs = TArgs();
    FCommand = fcConnect;
    FSlotSerial = ++FPosted;
}

void TFtpThread::Disconnect()
{
    // Accepted during a batch too, but run() takes it up after the running command has returned.
    // Abort() is what stops a transfer early.
    post(fcDisconnect, nullptr, false);
}

void TFtpThread::List()
{
    post(fcList, nullptr, false);
}

void TFtpThread::ChangeDir(const QString &DirName)
{
    post(
        fcChangeDir, [&](TArgs &a) { a.DirName = DirName; }, false);
}

void TFtpThread::MakeDir(const QString &DirName)
{
    post(
        fcMakeDir, [&](TArgs &a) { a.DirName = DirName; }, false);
}

void TFtpThread::PutFilesAndDirs(const QStringList &LocalNames, const QStringList &RemoteNames,
                                 bool SafeMode)
{
    post(
        fcPutFilesAndDirs,
        [&](TArgs &a) {
            a.LocalNames = LocalNames;
            a.RemoteNames = RemoteNames;
            a.SafeMode = SafeMode;
            // Remembered for PutFiles and GetAndPutFile, which have no such parameter. As it is
            // set inside Fill, a call refused during a batch leaves the earlier choice in force.
            FStoredSafeMode = SafeMode;
        },
        true);
}

void TFtpThread::GetFilesAndDirs(const QStringList &LocalNames, const QStringList &RemoteNames)
{
    post(
        fcGetFilesAndDirs,
        [&](TArgs &a) {
            a.LocalNames = LocalNames;
            a.RemoteNames = RemoteNames;
        },
        true);
}

void TFtpThread::GetFilesAndDirsFromFolder(const QStringList &LocalNames,
                                           const QStringList &RemoteNames, const QString &Dir)
{
    post(
        fcGetFilesAndDirsFromFolder,
        [&](TArgs &a) {
            a.LocalNames = LocalNames;
            a.RemoteNames = RemoteNames;
            a.DirName = Dir;
        },
        true);
}

void TFtpThread::RemoveDir(const QString &DirName)
{
    post(
        fcRemoveDir, [&](TArgs &a) { a.DirName = DirName; }, false);
}

void TFtpThread::RemoveDirs(const QStringList &DirNames)
{
    post(
        fcRemoveDirs, [&](TArgs &a) { a.DirNames = DirNames; }, true);
}

void TFtpThread::Rename(const QString &SourceName, const QString &DestName)
{
    post(
        fcRename,
        [&](TArgs &a) {
            a.SourceName = SourceName;
            a.DestName = DestName;
        },
        false);
}

void TFtpThread::RenameCustomDir(const QString &ParentDir, const QString &SourceName,
                                 const QString &DestName)
{
    post(
        fcRenameCustomDir,
        [&](TArgs &a) {
            a.ParentDir = ParentDir;
            a.SourceName = SourceName;
            a.DestName = DestName;
        },
        false);
}

void TFtpThread::DeleteFile(const QString &FileName)
{
    // Unlike DeleteFiles, this is accepted while a batch runs and waits in the slot until the
    // batch is over.
    post(
        fcDeleteFile, [&](TArgs &a) { a.RemoteName = FileName; }, false);
}

void TFtpThread::DeleteFiles(const QStringList &FileNames)
{
    post(
        fcDeleteFiles, [&](TArgs &a) { a.FileNames = FileNames; }, true);
}

void TFtpThread::DeleteFilesAndDirs(const QStringList &FileNames, const QStringList &DirNames)
{
    post(
        fcDeleteFilesAndDirs,
        [&](TArgs &a) {
            a.FileNames = FileNames;
            a.DirNames = DirNames;
        },
        true);
}

void TFtpThread::MoveFilesAndDirs(const QStringList &FileNames, const QStringList &DirNames,
                                  const QString &TargetDir, const QString &ParentDir)
{
    post(
        fcMoveFilesAndDirs,
        [&](TArgs &a) {
            a.FileNames = FileNames;
            a.DirNames = DirNames;
            a.TargetDir = TargetDir;
            a.ParentDir = ParentDir;
        },
        true);
}

void TFtpThread::GetFile(const QString &LocalName, const QString &RemoteName)
{
    post(
        fcGetFile,
        [&](TArgs &a) {
            a.LocalName = LocalName;
            a.RemoteName = RemoteName;
        },
        true);
}

void TFtpThread::GetFiles(const QStringList &LocalNames, const QStringList &RemoteNames)
{
    post(
        fcGetFiles,
        [&](TArgs &a) {
            a.LocalNames = LocalNames;
            a.RemoteNames = RemoteNames;
        },
        true);
}

void TFtpThread::PutFile(const QString &LocalName, const QString &RemoteName, bool SafeMode)
{
    post(
        fcPutFile,
        [&](TArgs &a) {
            a.LocalName = LocalName;
            a.RemoteName = RemoteName;
            a.SafeMode = SafeMode;
            FStoredSafeMode = SafeMode;
        },
        true);
}

void TFtpThread::PutFiles(const QStringList &LocalNames, const QStringList &RemoteNames)
{
    post(
        fcPutFiles,
        [&](TArgs &a) {
            a.LocalNames = LocalNames;
            a.RemoteNames = RemoteNames;
            // The mode of the last accepted PutFile or PutFilesAndDirs, read under FLock because
            // post() holds it here.
            a.SafeMode = FStoredSafeMode;
        },
        true);
}

void TFtpThread::GetAndPutFile(const QString &LocalName, const QString &RemoteNameSource,
                               const QString &RemoteFileTarget)
{
    post(
        fcGetAndPutFile,
        [&](TArgs &a) {
            a.LocalName = LocalName;
            a.RemoteName = RemoteNameSource;
            a.RemoteTarget = RemoteFileTarget;
            a.SafeMode = FStoredSafeMode;
        },
        true);
}

void TFtpThread::Chmod(const QString &RemoteName, int ChmodValue, bool ChmodRecursively)
{
    post(
        fcChmod,
        [&](TArgs &a) {
            a.RemoteName = RemoteName;
            a.ChmodValue = ChmodValue;
            a.ChmodRecursively = ChmodRecursively;
        },
        true);
}

void TFtpThread::Chmods(const QStringList &RemoteNames, int ChmodValue, bool ChmodRecursively)
{
    post(
        fcChmods,
        [&](TArgs &a) {
            a.RemoteNames = RemoteNames;
            a.ChmodValue = ChmodValue;
            a.ChmodRecursively = ChmodRecursively;
        },
        true);
}

void TFtpThread::Abort()
{
    {
        QMutexLocker guard(&FLock);
        // Empties the slot as well, so that a command still waiting does not start once the
        // running one has stopped. Its arguments are thrown away at the worker's next look.
        FCommand = fcNone;
    }
    // The transfer in progress sees the flag at its next block and stops.
    FAbort = true;
}

void TFtpThread::Detach()
{
    // From now on runOnMain returns at once and calls already queued are dropped when their turn
    // comes. Questions then get their cautious answer: an unknown host is refused, and a file is
    // not written in place. A handler that is already running is not interrupted.
    FDoEvents = false;
}

void TFtpThread::Terminate()
{
    // Asks the loop to end and does not wait for it. A command in progress learns of it through
    // cancelled().
    FStop = true;
    FWake.wakeAll();
}

void TFtpThread::ShutdownAll(int TimeoutMs)
{
    // Guarded pointers, because a thread's object may be deleted between the two passes below. The
    // registry lock is held for the copying alone, since the destructor needs it too.
    QList<QPointer<TFtpThread>> threads;
    {
        QMutexLocker guard(&registryLock());
        for (TFtpThread *t : std::as_const(liveThreads()))
            threads << QPointer<TFtpThread>(t);
    }
    for (const QPointer<TFtpThread> &t : std::as_const(threads)) {
        if (!t)
            continue;
        t->Detach();
        t->Abort();
        // This call blocks the thread that would serve the worker's queued events, so a worker
        // waiting for one has to be let go before the wait below.
        t->FCancelWaits = true;
        t->FMainDone.wakeAll();
        t->Terminate();
    }
    // The threads are all told to stop first and then share one deadline: with three threads and
    // 5000 ms the waiting takes at most about 5000 ms, not 15000.
    QDeadlineTimer deadline(TimeoutMs);
    for (const QPointer<TFtpThread> &t : std::as_const(threads))
        if (t)
            t->wait(deadline);
}

bool TFtpThread::cancelled() const
{
    // While FCleaningUp is set, abort and stop are disregarded, so that the steps tidying up after
    // a cancelled command are not cancelled themselves.
    return !FCleaningUp && (FAbort.load() || FStop.load());
}

// --- events ----------------------------------------------------------------------

void TFtpThread::runOnMain(const std::function<void()> &Fn)
{
    if (!FDoEvents)
        return;
    // A queued call waited for on its own thread could not run, so it is made directly.
    if (QThread::currentThread() == thread()) {
        Fn();
        return;
    }
    // 0 waiting, 1 running, 2 done, 3 dropped.
    auto state = std::make_shared<int>(0);
    // The call is queued and the worker waits for it below. The state is shared by pointer because
    // a dropped call may still sit in the queue after this method has returned.
    QMetaObject::invokeMethod(
        this,
        [this, Fn, state] {
            {
                // Testing the state and setting it to 1 happen under the lock that the waiting
                // side holds when it drops a call. So either Fn runs or the worker leaves, not
                // both; Fn may refer to variables on the worker's stack.
                QMutexLocker guard(&FMainLock);
                if (*state != 0 || FCancelWaits || !FDoEvents) {
                    *state = 3;
                    FMainDone.wakeAll();
                    return;
                }
                *state = 1;
            }
            try {
                // FMainLock is not held here, so the worker can go on with its timed checks during
                // a long prompt.
                Fn();
            } catch (...) {
                // A handler's failure is the owner's; the worker goes on.
            }
            QMutexLocker guard(&FMainLock);
            *state = 2;
            FMainDone.wakeAll();
        },
        Qt::QueuedConnection);
    QMutexLocker guard(&FMainLock);
    for (;;) {
        if (*state >= 2)
            return;
        // Only a call that has not begun can be given up. Once it is running, the worker waits for
        // its end even in a shutdown, because Fn may still write to the worker's variables.
        if (*state == 0 && FCancelWaits) {
            *state = 3; // never runs now
            return;
        }
        // FCancelWaits is set without FMainLock, so its wake-up can fall between the test and the
        // wait. The time limit of 100 ms makes the loop look again.
        foundation::WaitUnlocked(FMainDone, FMainLock, 100);
    }
}

void TFtpThread::raise(TNotifyEvent TFtpThread::*Event)
{
    runOnMain([this, Event] {
        if (!FDoEvents)
            return;
        // The handler is fetched on the owner's thread and called through a copy, so it may
        // replace its own event while it runs. The one-time event is cleared before the call,
        // which lets its handler set a new one.
        TNotifyEvent handler = this->*Event;
        if (Event == &TFtpThread::FOnConnectedOnce)
            FOnConnectedOnce = nullptr;
        if (handler)
            handler(this);
    });
}

void TFtpThread::raiseError(TFtpError Type, const QString &Message)
{
    runOnMain([this, Type, Message] {
        if (FDoEvents && FOnError) {
            const TFtpErrorEvent handler = FOnError;
            handler(Type, Message);
        }
    });
}

void TFtpThread::raiseProgress(bool Force)
{
    if (FLockProgress)
        return;
    // Each step is a call into the main thread; a few dozen a second show
    // the same progress without slowing a fast transfer down.
    // Inside a batch even an item's first and last step wait their turn:
    // a thousand small files would otherwise be thousands of calls.
    const qint64 now = nowMs();
    // Zero means that nothing has been shown yet. With the last call at 1000, a forced step at
    // 1030 is shown outside a batch, but inside one it is skipped, and the next can pass from 1040
    // on.
    if ((!Force || FVeryBusy) && FLastProgressMs != 0 && now - FLastProgressMs < 40)
        return;
    FLastProgressMs = now;
    const qint64 total = FWorkTotal, done = FWorkDone, items = FItemsTotal, itemsDone = FItemsDone;
    const QString name = FItemName;
    const TFtpInfoType info = FInfoType;
    runOnMain([=, this] {
        if (FDoEvents && FOnProgress) {
            const TFtpProgressEvent handler = FOnProgress;
            handler(total, done, items, itemsDone, name, info);
        }
    });
}

void TFtpThread::raiseFileAltered(const QString &Name)
{
    runOnMain([this, Name] {
        if (FDoEvents && FOnFileAltered) {
            const TFtpFileAlteredEvent handler = FOnFileAltered;
            handler(Name);
        }
    });
}

// SFTP's attributes give the owner as a number only; the folder's listing
// names it the way the user sees it in the remote list ("root").
QString TFtpThread::ownerName(const QString &Remote, const TRemoteAttributes &Target)
{
    if (!Target.Owner.isEmpty())
        return Target.Owner;
    // "/www/index.html" gives "index.html", the form in which the listing names its entries.
    const QString name = Remote.section(QLatin1Char('/'), -1);
    // The listing is a side step of a transfer, so its own progress is kept from the owner. Both
    // ways out below switch progress on again.
    FLockProgress = true;
    try {
        const TRemoteFileList list =
            FClient->List(ParentRemoteDir(Remote), ConnectionSettings().ListFilter);
        FLockProgress = false;
        for (const TRemoteFileItem &item : list)
            if (item.Name == name && !item.OwnerName.isEmpty())
                return item.OwnerName;
    } catch (const EFtpFailure &e) {
        FLockProgress = false;
        // A lost connection or an abort has to end the transfer. Any other failure costs just the
        // name, and the numeric id is shown instead.
        if (e.Cause == EFtpFailure::ConnectionLost || e.Cause == EFtpFailure::Aborted)
            throw;
    }
    return QStringLiteral("user id %1").arg(Target.Uid);
}

bool TFtpThread::askWriteInPlace(const QString &ItemName, const QString &Remote,
                                 const TRemoteAttributes &Target)
{
    // 0 is not asked yet, 1 is yes and -1 is no. run() sets it back to 0 before each command, so
    // the answer holds for one transfer.
    if (FInPlaceAnswer != 0)
        return FInPlaceAnswer > 0;
    bool inPlace = false;
    if (FDoEvents) {
        // Looked up before the hand-over, because it may list a folder on the server, which
        // belongs on the worker and not on the thread that shows the prompt.
        const QString owner = ownerName(Remote, Target);
        runOnMain([&] {
            if (FOnWriteInPlace) {
                const TFtpWriteInPlaceEvent handler = FOnWriteInPlace;
                inPlace = handler(ItemName, owner);
                return;
            }
            inPlace =
                foundation::AskQuestion(
                    QStringLiteral("%1 belongs to another account on the server (%2).\n\n"
                                   "Yes: write it in place, so it keeps its owner. If the "
                                   "transfer is interrupted, the file is left cut; a complete "
                                   "copy then waits beside it under the name ending in "
                                   "\".tmp\".\n"
                                   "No: replace it with the uploaded copy, which then belongs to "
                                   "you.\n\nThe answer holds for the rest of this transfer.")
                        .arg(ItemName, owner),
                    foundation::PromptButtons::YesNo, foundation::MessageKind::Warning,
                    foundation::PromptAnswer::No) == foundation::PromptAnswer::Yes;
        });
    }
    // If the owner has detached or the call was dropped, this records no, and the file is replaced
    // by the uploaded copy.
    FInPlaceAnswer = inPlace ? 1 : -1;
    return inPlace;
}

bool TFtpThread::verifyHost(const THostIdentity &Identity)
{
    bool accepted = false;
    // Asked even when the owner detached: the connection must not go on
    // unanswered, and the answer then is No.
    if (!FDoEvents)
        return false;
    // A call dropped during shutdown leaves accepted false, so a host nobody answered for is
    // refused. No is also the prompt's preset answer.
    runOnMain([&] {
        if (FOnVerifyHost) {
            const TFtpVerifyHostEvent handler = FOnVerifyHost;
            accepted = handler(Identity);
            return;
        }
        accepted =
            foundation::AskQuestion(HostPromptText(Identity), foundation::PromptButtons::YesNo,
                                    Identity.Changed ? foundation::MessageKind::Warning
                                                     : foundation::MessageKind::Question,
                                    foundation::PromptAnswer::No) == foundation::PromptAnswer::Yes;
    });
    return accepted;
}

// --- errors ----------------------------------------------------------------------

void TFtpThread::reportText(TFtpError Type, const QString &Message)
{
    // Compares with the last report alone: A, A is shown once, but A, B, A three times.
    if (FSkipEqualErrors && Type == FLastErrorCode && Message == FLastErrorMsg)
        return;
    FLastErrorCode = Type;
    FLastErrorMsg = Message;
    raiseError(Type, Message);
}

// Tells a failure of the connection, after which a batch can log in again, from a failure of the
// item itself. It covers more than "lost" in report(), which leaves out socket errors and reply
// 421.
bool TFtpThread::connectionLost(const EFtpFailure &Failure)
{
    switch (Failure.Cause) {
    case EFtpFailure::ConnectionLost:
    case EFtpFailure::NotConnected:
    case EFtpFailure::Socket:
        return true;
    case EFtpFailure::Reply:
        return Failure.Code == 421; // the server is closing the connection
    default:
        return false;
    }
}

void TFtpThread::report(const EFtpFailure &Failure, const QString &Context)
{
    // An item that is already being retried is not put off again, so a second loss is reported
    // instead of leading to login after login. A cancelled command does not log in again either.
    if (FBatchItem > 0 && !FRetryingItem && !cancelled() && connectionLost(Failure)) {
        // The batch logs in again and goes on with this item.
        if (!FLostInItem)
            FLostInItem = std::make_unique<EFtpFailure>(Failure);
        return;
    }
    const bool lost =
        Failure.Cause == EFtpFailure::ConnectionLost || Failure.Cause == EFtpFailure::NotConnected;
    if (FServerType == fstSFTP) {
        // After an abort the library's message would describe a consequence of it, so the plain
        // fact is shown instead.
        QString message = FAbort ? QStringLiteral("Operation aborted.") : Failure.Message;
        if (!Context.isEmpty())
            message = Context + QLatin1Char(' ') + message;
        logLine(QStringLiteral("ERROR: %1 ErrorCode=%2 Msg=%3")
                    .arg(lost ? QStringLiteral("ConnectionLost") : QStringLiteral("SFTPError"))
                    .arg(Failure.Code)
                    .arg(message));
        reportText(feUnknown, message);
    } else {
        switch (Failure.Cause) {
        case EFtpFailure::Reply:
            reportText(feProtocolError, Failure.Message);
            break;
        case EFtpFailure::Socket:
            reportText(feSocketError, Failure.Message);
            break;
        case EFtpFailure::ResolveFailed:
            reportText(feSocketError,
                       Failure.Message + QStringLiteral("; Could not resolve hostname."));
            break;
        default:
            reportText(feUnknown, Context.isEmpty() || Failure.Cause == EFtpFailure::Aborted
                                      ? Failure.Message
                                      : Context + QLatin1Char(' ') + Failure.Message);
            break;
        }
    }
    if (lost) {
        // The client is asked rather than the failure believed, and the owner hears of a
        // disconnection only if the client is really down. The error itself has been reported
        // before that.
        FConnectedFlag = FClient && FClient->IsConnected();
        if (!FConnectedFlag)
            raise(&TFtpThread::FOnDisconnected);
    }
}

// --- the protocol log -------------------------------------------------------------

void TFtpThread::openLog()
{
    // Ends the log of an earlier session first, so each session has its closing lines. A log that
    // cannot be opened is passed over and the session goes on without one.
    closeLog();
    if (!shell::FtpLog)
        return;
    const QString folder = foundation::AppFolders.LogsFolder;
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    QString name;
    // Keeps the server's name from forming a path or an invalid file name: "::1" becomes
    // "ftp.__1.log". The folder is joined without a separator, so LogsFolder has to end in one.
    for (const QChar c : FConnection.Server)
        name += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') ||
                        c == QLatin1Char('.') || c == QLatin1Char('_')
                    ? c
                    : QLatin1Char('_');
    FLog.setFileName(folder + QStringLiteral("ftp.") + name + QStringLiteral(".log"));
    if (!FLog.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    // The log names the server and the account, so other users of the machine get no access to it.
    FLog.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Has to come before the header lines, because logLine() writes nothing while it is false.
    FLogOpen = true;
    logLine(QString(40, QLatin1Char('=')));
    logLine(QStringLiteral("FTP Log Started: ") +
            QDateTime::currentDateTime().toString(Qt::ISODate));
    logLine(QStringLiteral("Server: %1:%2").arg(FConnection.Server).arg(FConnection.Port));
    logLine(QStringLiteral("Username: ") + FConnection.Username);
}

void TFtpThread::closeLog()
{
    if (!FLogOpen)
        return;
    logLine(QStringLiteral("FTP Log Ended: ") + QDateTime::currentDateTime().toString(Qt::ISODate));
    logLine(QString(40, QLatin1Char('=')));
    logLine(QString());
    FLog.close();
    FLogOpen = false;
}

void TFtpThread::logLine(const QString &Text)
{
    if (!FLogOpen)
        return;
    FLog.write((QLatin1Char('[') + QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) +
                QStringLiteral("] ") + Text + QLatin1Char('\n'))
                   .toUtf8());
    // Flushed line by line, so that the log is complete up to the last step if the program ends
    // abruptly.
    FLog.flush();
}

// --- the loop -----------------------------------------------------------------------

void TFtpThread::run()
{
    qint64 limit = FKeepAliveFirst;
    qint64 idle = 0;
    qint64 last = nowMs();
    while (!FStop) {
        {
            QMutexLocker guard(&FLock);
            // The time limit makes this a poll: it is how posted commands are found and how idle
            // time is measured. Terminate() wakes it early.
            if (!FStop)
                foundation::WaitUnlocked(FWake, FLock, 70);
        }
        // Looked at again after the wait, so that a stop that arrived meanwhile does not start
        // another command.
        if (FStop)
            break;
        const qint64 now = nowMs();
        idle += now - last;
        last = now;

        TFtpCommand command;
        TArgs args;
        quint64 serial = 0;
        {
            QMutexLocker guard(&FLock);
            command = FCommand;
            serial = FSlotSerial;
            // Command, serial and arguments leave the slot in one locked step, so a command posted
            // right after goes into an empty slot and is not mixed with this one.
            FCommand = fcNone;
            if (command != fcNone)
                args = std::move(FArgs);
            FArgs = TArgs();
        }
        if (command != fcNone) {
            raise(&TFtpThread::FOnBusy);
            limit = FKeepAliveFirst;
            idle = 0;
        } else if (idle > limit) {
            command = fcKeepAlive;
            // The pause varies by chance: Base 30000 and Spread 10000 give 30000 to 39999 ms. The
            // lower limit of 1 keeps bounded() valid for a Spread of 0 and then adds nothing.
            limit = FKeepAliveBase +
                    QRandomGenerator::global()->bounded(qMax(1, int(FKeepAliveSpread)));
            idle = 0;
        } else {
            continue;
        }
        // "For all" answers and an abort belong to a single command. An old FAbort would stop the
        // new command at its first check.
        FForAll = false;
        FOverwriteAction = foaNone;
        FInPlaceAnswer = 0;
        FAbort = false;
        execute(command, args);
        FConnectedFlag = FClient && FClient->IsConnected();
        // Keep-alives raise neither Busy nor Ready, so the owner does not notice them. After a
        // failed Connect there is no Ready either, since the flag is still false.
        if (command != fcDisconnect && command != fcKeepAlive) {
            if (FConnectedFlag)
                raise(&TFtpThread::FOnReady);
        } else if (command == fcDisconnect && !FConnectedFlag) {
            raise(&TFtpThread::FOnDisconnected);
        }
        if (FServerType == fstSFTP && FConnectedFlag && FAbort) {
            // A cancelled SFTP transfer leaves the channel in an unknown state.
            FClient->Disconnect();
            FConnectedFlag = false;
            closeLog();
        }
        if (command != fcKeepAlive) {
            // The serial taken along with the command, not FSlotSerial, which may have moved on
            // while the command ran.
            FDoneSerial = serial;
            ++FCommandsDone;
        }
        // Time spent executing does not count as idle.
        last = nowMs();
    }
    if (FClient) {
        FClient->Disconnect();
        FClient.reset();
    }
    FConnectedFlag = false;
    closeLog();
    // Copied before the next lock is taken, so that FLock and the lock of FItemsAtEnd are not held
    // together.
    const QStringList failed = FailedItems();
    QMutexLocker guard(&FItemsAtEnd->Lock);
    // The list and the flag change under one lock, so a reader who finds Ended set there also
    // finds the final list.
    FItemsAtEnd->Failed = failed;
    FItemsAtEnd->Ended = true;
}

} // namespace publishing
