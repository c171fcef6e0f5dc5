/*
 * Runs one FTP job per window: it waits for a turn shared by the transfer windows, connects a
 * worker thread, gives it the command and shows its progress. The worker's callbacks each settle
 * MyModalResult (1 for success, 2 for failure) and call endWorker, which drops MyFtp; handlers
 * therefore test MyFtp for null before using it. The worker's finished signal, or a queued call
 * when no worker is left, leads to FtpOnThreadTerminate, which tells folder listeners and the
 * caller's callbacks once and then closes the window. The turn is given back only in closeEvent or
 * the destructor, so a cancelled job keeps others waiting until it has really ended.
 */
#include "publishing/transfer/fmtransfer.h"

#include "publishing/dialogs/fmconnect.h"
#include "publishing/ftp/ftpthread.h"
#include "publishing/remote/ftpremote.h"
#include "publishing/remote/remotecmds.h"
#include "publishing/sftp/sshkeys.h"
#include "publishing/sites/ftp_lib.h"

#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "shell/datamodule/mz_messages.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <map>
#include <vector>

namespace publishing {

namespace {

QList<TfrmTransfer *> &liveWindows()
{
    static QList<TfrmTransfer *> list;
    return list;
}

// SetProgress cuts the title at the first " (", so the caption must not hold that pair itself.
const QString kCaption = QStringLiteral("File Transfer");

// Halves go to the even neighbour, as the total bar's arithmetic has always done.
int roundEven(double Value)
{
    // Relies on the default rounding mode: 2.5 gives 2 and 7.5 gives 8.
    return int(std::nearbyint(Value));
}

// The local time packed as a DOS file date-time, the form publish results
// have always been recorded in.
qint64 dosDateTime(const QDateTime &T)
{
    const QDate d = T.date();
    const QTime t = T.time();
    // Seconds are halved to fit five bits, so odd ones are lost: 2024-03-05 10:20:31 packs 44, 3,
    // 5, 10, 20 and 15 into 1483035279. The 64-bit casts matter from 2044 on, when 64 << 25 no
    // longer fits a signed 32-bit int.
    return (qint64(d.year() - 1980) << 25) | (qint64(d.month()) << 21) | (qint64(d.day()) << 16) |
           (qint64(t.hour()) << 11) | (qint64(t.minute()) << 5) | qint64(t.second() / 2);
}

} // namespace

// Builds the widgets and the worker but connects to nothing: that waits for CheckForMyTurn. The
// command, files and callbacks can thus be set after construction.
TfrmTransfer::TfrmTransfer()
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    // Closing frees the object, so nothing may use the window once its close event has been
    // handled.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(kCaption);
    setObjectName(QStringLiteral("frmTransfer"));

    auto *layout = new QVBoxLayout(this);
    lbStatus = new QLabel(QStringLiteral("Connecting..."), this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 0); // busy until connected
    ProgressBar->setTextVisible(false);
    lbOverall = new QLabel(QStringLiteral("Total Progress:"), this);
    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    ProgressBar2->setRange(0, 100);
    ProgressBar2->setValue(0);
    btnClose = new QPushButton(QStringLiteral("Cancel"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    layout->addWidget(lbStatus);
    layout->addWidget(ProgressBar);
    layout->addWidget(lbOverall);
    layout->addWidget(ProgressBar2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    resize(393, 168);
    connect(btnClose, &QPushButton::clicked, this, &TfrmTransfer::Cancel);

    QueueTimer = new QTimer(this);
    QueueTimer->setInterval(500);
    connect(QueueTimer, &QTimer::timeout, this, &TfrmTransfer::CheckForMyTurn);

    // The callbacks hold a bare this and touch widgets, so they have to run on the GUI thread and
    // must be detached before the window goes.
    MyFtp = new TFtpThread;
    MyFtp->FOnConnected = [this](TFtpThread *) { FtpOnConnected(); };
    MyFtp->FOnError = [this](TFtpError T, const QString &M) { FtpOnError(T, M); };
    MyFtp->FOnProgress = [this](qint64 WT, qint64 WD, qint64 IT, qint64 ID, const QString &N,
                                TFtpInfoType I) { FtpOnProgress(WT, WD, IT, ID, N, I); };
    MyFtp->FOnFileSent = [this](TFtpThread *) { FtpOnFileSent(); };
    MyFtp->FOnFileReceived = [this](TFtpThread *) { FtpOnFileReceived(); };
    MyFtp->FOnFileNotReceived = [this](TFtpThread *) { FtpOnFileNotReceived(); };
    MyFtp->FOnFileDeleted = [this](TFtpThread *) { FtpOnFileDeleted(); };
    MyFtp->FOnNotice = [this](const QString &Text) { lbStatus->setText(Text); };
    MyFtp->FOnOverwrite = [this](const QString &F, TFtpOverwriteAction &A, bool &All,
                                 const QString &L,
                                 const QString &R) { FtpOnOverwrite(F, A, All, L, R); };
    // The end arrives even after the worker was detached: the window
    // closes on it.
    connect(MyFtp, &QThread::finished, this, &TfrmTransfer::FtpOnThreadTerminate,
            Qt::QueuedConnection);

    // MyFtp becomes null as soon as the job is settled, while the list of failed items is still
    // wanted afterwards; these two members keep the way to it.
    FResultsThread = MyFtp;
    FWorkerEnd = MyFtp->ItemsAtEnd();
    TempFtpFileName = MakeFtpTempFileName();
    liveWindows().append(this);
}

TfrmTransfer::~TfrmTransfer()
{
    // Does nothing after an ordinary close, which has already taken the window off the list; it
    // counts when the window is deleted without one.
    liveWindows().removeAll(this);
    if (MyFtp) {
        // The finished signal is cut first, so the worker's end cannot call into a half-destroyed
        // window.
        MyFtp->disconnect(this);
        MyFtp->Detach();
        MyFtp->Terminate();
        MyFtp = nullptr;
    }
    // Without this a window deleted in mid-transfer would leave the flag set, and the others would
    // wait forever.
    if (FHoldsTurn) {
        FtpTransferBusy = false;
        FHoldsTurn = false;
    }
    // The copy may hold a private document's text.
    if (!TempFtpFileName.isEmpty())
        QFile::remove(TempFtpFileName);
}

QList<TfrmTransfer *> TfrmTransfer::Windows()
{
    return liveWindows();
}

namespace {

std::map<int, TfrmTransfer::TFolderChanged> &folderListeners()
{
    static std::map<int, TfrmTransfer::TFolderChanged> listeners;
    return listeners;
}

} // namespace

// Ids start at 1 and are not handed out again after a removal, so an old id cannot remove somebody
// else's listener.
int TfrmTransfer::AddFolderListener(TFolderChanged Listener)
{
    static int next = 0;
    folderListeners()[++next] = std::move(Listener);
    return next;
}

void TfrmTransfer::RemoveFolderListener(int Id)
{
    // An unknown id is ignored. Removing during a notification is allowed, since
    // FtpOnThreadTerminate looks each id up again before calling it.
    folderListeners().erase(Id);
}

// Only the pointer to the encoding is kept, so it must stay valid until startCommand has written
// the text. The text goes unused if SetUploadFile supplies a ready file.
void TfrmTransfer::SetText(const QString &Text, const foundation::TEncoding *Encoding)
{
    FText = Text;
    FEncoding = Encoding;
}

// The window takes the file over and its destructor deletes it, so pass a copy and never the
// user's original. Handing in the name already held does not delete the file.
void TfrmTransfer::SetUploadFile(const QString &LocalCopy)
{
    if (!TempFtpFileName.isEmpty() && TempFtpFileName != LocalCopy)
        QFile::remove(TempFtpFileName);
    TempFtpFileName = LocalCopy;
    FUploadFileReady = true;
}

bool TfrmTransfer::QuickConnect()
{
    TFtpSiteFormValues v;
    if (!ShowQuickConnect(this, v, FtpIdSiteName(TransferID))) {
        // A dismissed dialog counts as a cancelled job: Aborted makes a later Cancel return at
        // once, and the window still ends through FtpOnThreadTerminate, so the caller hears of the
        // failure.
        Aborted = true;
        MyModalResult = 2;
        endWorker();
        return false;
    }
    TFtpConnectionData data;
    data.Server = v.Host.trimmed();
    data.Port = v.Port;
    data.ServerType = v.ServerType;
    data.Username = v.User;
    data.Password = v.Password;
    data.Passive = v.Passive;
    data.KeyFile = v.KeyFile;
    data.KeyPassPhrase = ResolveKeyPassPhrase(v.KeyFile, v.KeyPassPhrase);
    MyFtp->SetConnection(data);
    return true;
}

QString TfrmTransfer::StatusText() const
{
    return lbStatus->text();
}
bool TfrmTransfer::Waiting() const
{
    return QueueTimer->isActive();
}
int TfrmTransfer::FileProgress() const
{
    return ProgressBar->value();
}
int TfrmTransfer::TotalProgress() const
{
    return ProgressBar2->value();
}
bool TfrmTransfer::TotalProgressVisible() const
{
    // Asks isHidden because isVisible would also be false while the window itself is not shown.
    return !ProgressBar2->isHidden();
}

void TfrmTransfer::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // A second show, such as after a restore, must not move a window the user has placed
    // elsewhere.
    if (FShownOnce)
        return;
    FShownOnce = true;
    // Command has to be set before the window is first shown: the total bar and the collecting of
    // results are decided here.
    const bool lists = Command == cmdPublish || Command == cmdReload;
    if (lists) {
        HasResultsList = true;
        SetProgress(0, ProgressBar2->maximum());
    }
    lbOverall->setVisible(lists);
    ProgressBar2->setVisible(lists);
    if (!lists)
        adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        // With an available area of 1920 x 1040 at the origin, right() is 1919 and bottom() 1039,
        // so a window of 393 x 168 goes to 1466, 811.
        move(r.right() - width() - 60, r.bottom() - height() - 60);
    }
}

// Testing and taking the flag happen in one call with no event handled in between, so two windows
// on the GUI thread cannot both get the turn.
void TfrmTransfer::CheckForMyTurn()
{
    // The worker may have been dropped by a cancel while the window was queued.
    if (!MyFtp) {
        QueueTimer->stop();
        return;
    }
    // FHoldsTurn keeps the window from waiting for itself if this is called again during its own
    // turn.
    if (FtpTransferBusy && !FHoldsTurn) {
        lbStatus->setText(QStringLiteral("Waiting for other transfers to complete..."));
        QueueTimer->start();
        return;
    }
    FtpTransferBusy = true;
    FHoldsTurn = true;
    QueueTimer->stop();
    MyFtp->Connect();
    lbStatus->setText(QStringLiteral("Connecting to ") + MyFtp->Connection().Server);
}

void TfrmTransfer::FtpOnConnected()
{
    if (!MyFtp)
        return;
    lbStatus->setText(foundation::Status_Connected);
    // Copied now because MyFtp is null by the time the folder listeners are told.
    FServer = MyFtp->Connection();
    FFolder = MyFtp->CurrentDirectory();
    const QString initial = MyFtp->InitialDirectory();
    // Makes "/www/" and "/www" compare equal; the size test keeps the root "/" from becoming
    // empty.
    const auto trimmed = [](QString D) {
        while (D.size() > 1 && D.endsWith(QLatin1Char('/')))
            D.chop(1);
        return D;
    };
    // If the server left us in another folder than the one asked for, the job stops before a
    // relative name can land in the wrong place. An empty initial folder skips the test.
    if (!initial.isEmpty() && trimmed(MyFtp->CurrentDirectory()) != trimmed(initial)) {
        MyFtp->Disconnect();
        foundation::ShowMessage(
            QString(FtpLibMessages().DirNotExists).replace(QStringLiteral("%s"), initial),
            foundation::MessageKind::Information, FtpLibMessages().PublishToFtp);
        MyModalResult = 2;
        endWorker();
        return;
    }
    MyFtp->SetTransferMode(fmodeAscii);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    startCommand();
}

// Each branch only hands the work to the worker; the outcome comes back later through the FtpOn...
// handlers.
void TfrmTransfer::startCommand()
{
    switch (Command) {
    case cmdUpload: {
        // The upload goes from a checked local copy: a full disk stops it
        // here, before the server is touched.
        QString error;
        // A file from SetUploadFile goes up as it is; otherwise FText is written to the temporary
        // file first.
        if (!FUploadFileReady &&
            !foundation::SaveTextToFile(FText, TempFtpFileName, FEncoding, &error)) {
            FtpOnError(feUnknown, QStringLiteral("Local copy: ") + error);
            return;
        }
        MyFtp->PutFile(TempFtpFileName, FtpFile, FtpSettings.SafeOverwrite);
        break;
    }
    case cmdDownload:
        // An older copy must not be mistaken for the downloaded text.
        QFile::remove(TempFtpFileName);
        MyFtp->GetFile(TempFtpFileName, FtpFile);
        break;
    case cmdPublish: {
        // The helper gets a copy, so Files still holds the request when completePublishResults
        // walks it.
        QStringList names = Files;
        FtpUploadRelativeFiles(MyFtp, names, LocalBaseDir, LocalBaseDirList);
        break;
    }
    case cmdReload: {
        QStringList names = Files;
        // File times have a second's grain on some disks.
        FReloadStarted = QDateTime::currentDateTime().addSecs(-1);
        FtpDownloadRelativeFiles(MyFtp, names, LocalBaseDir);
        break;
    }
    case cmdDeleteIfExists:
        MyFtp->DeleteFile(FtpFile);
        break;
    // A command not listed here ends as a failure, so the window does not stay open holding the
    // turn.
    default:
        MyModalResult = 2;
        endWorker();
        break;
    }
}

void TfrmTransfer::FtpOnProgress(qint64 WorkTotal, qint64 WorkDone, qint64 ItemsTotal,
                                 qint64 ItemsDone, const QString &ItemName, TFtpInfoType InfoType)
{
    if (WorkTotal < 0)
        WorkTotal = 0;
    // The bar counts in per mille of the work: byte counts pass int.
    ProgressBar->setRange(0, 1000);
    // 3,000,000,000 of 4,000,000,000 bytes gives 750. The bound holds the bar at its end if more
    // was done than announced, and a total of zero shows an empty bar.
    ProgressBar->setValue(
        WorkTotal > 0 ? int(qBound(qint64(0), WorkDone * 1000 / WorkTotal, qint64(1000))) : 0);
    if (InfoType == fitFileUpload || InfoType == fitFileDownload) {
        lbStatus->setText(ItemName);
        // Folders take the first 20 points of the total bar and files the other 80: 3 of 32 files
        // is 7.5, rounded to 8, so the bar stands at 28.
        if (ItemsDone > 0 && ItemsTotal > 0)
            ProgressBar2->setValue(20 + roundEven(double(ItemsDone) / double(ItemsTotal) * 80));
    } else if (InfoType == fitMakingDirs) {
        lbStatus->setText(QStringLiteral("Preparing directory structure..."));
        if (WorkDone > 0 && WorkTotal > 0)
            ProgressBar2->setValue(roundEven(double(WorkDone) / double(WorkTotal) * 20));
    }
    // An item is finished when its work reaches its total, which an empty file meets with 0 of 0.
    // The last step may be reported again, hence the search by name. Uploads are kept as
    // "name=stamp", downloads as the bare name.
    if (HasResultsList && !ItemName.isEmpty() && WorkDone == WorkTotal) {
        bool known = false;
        for (const QString &line : std::as_const(ResultsList))
            if (line.section(QLatin1Char('='), 0, 0) == ItemName)
                known = true;
        if (!known && InfoType == fitFileUpload)
            ResultsList << ItemName + QLatin1Char('=') +
                               QString::number(dosDateTime(QDateTime::currentDateTime()));
        else if (!known && InfoType == fitFileDownload)
            ResultsList << ItemName;
    }
    if (Command == cmdPublish || Command == cmdReload)
        SetProgress(ProgressBar2->value(), ProgressBar2->maximum());
    else
        SetProgress(ProgressBar->value(), ProgressBar->maximum());
}

// The old percentage is cut off before the new one is added: "File Transfer (40%)" with 700 of
// 1000 becomes "File Transfer (70%)". The division rounds down, so 100% appears only at the full
// count. A busy bar has a maximum of 0 and leaves the title alone.
void TfrmTransfer::SetProgress(qint64 Pos, qint64 Max)
{
    // The window title carries the progress where a task bar shows titles.
    if (Max > 0)
        setWindowTitle(windowTitle().section(QStringLiteral(" ("), 0, 0) +
                       QStringLiteral(" (%1%)").arg(Pos * 100 / Max));
}

void TfrmTransfer::FtpOnOverwrite(const QString &FileName, TFtpOverwriteAction &Action,
                                  bool &ForAll, const QString &LocalDate, const QString &RemoteDate)
{
    // ForAll stays untouched here, so this answer covers one file and the next unlisted one is
    // still asked about.
    if (Command == cmdUpload ||
        (Command == cmdPublish && ReplaceWithoutAsking.contains(FileName))) {
        Action = foaOverwrite;
        return;
    }
    AskFtpOverwrite(this, FileName, Action, ForAll, LocalDate, RemoteDate);
}

// Progress reaches this window only every few dozen milliseconds inside a
// batch, so the last step of a small file is often never seen: the results
// of an upload are settled from what the worker says failed instead.
void TfrmTransfer::completePublishResults(const QStringList &Failed)
{
    if (Command != cmdPublish)
        return;
    // Lines already collected keep their own stamps unless their item failed; requested names
    // without a line are then added. With Files a, b, c, a line "a=1" and b failed, the result is
    // "a=1" and "c=" with the present time.
    QStringList done;
    for (const QString &line : std::as_const(ResultsList)) {
        const QString name = line.section(QLatin1Char('='), 0, 0);
        if (Failed.contains(name))
            continue;
        done << line;
    }
    const QString now = QString::number(dosDateTime(QDateTime::currentDateTime()));
    for (const QString &f : std::as_const(Files)) {
        // Requests may use backslashes while results and failures are compared with forward
        // slashes: "css\a.css" is looked up as "css/a.css".
        const QString name = QString(f).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (Failed.contains(name))
            continue;
        bool known = false;
        for (const QString &line : std::as_const(done))
            known = known || line.section(QLatin1Char('='), 0, 0) == name;
        if (!known)
            done << name + QLatin1Char('=') + now;
    }
    ResultsList = done;
}

// Prefers the record left at the worker's end, read under its lock, and asks the thread itself
// only while that record is not marked as ended.
QStringList TfrmTransfer::workerFailedItems() const
{
    if (FWorkerEnd) {
        QMutexLocker guard(&FWorkerEnd->Lock);
        if (FWorkerEnd->Ended)
            return FWorkerEnd->Failed;
    }
    return FResultsThread ? FResultsThread->FailedItems() : QStringList();
}

void TfrmTransfer::FtpOnFileSent()
{
    if (!MyFtp)
        return;
    // This callback means the whole batch went through, so nothing is passed as failed and every
    // requested file gets a line.
    completePublishResults({});
    MyFtp->Disconnect();
    // Set before endWorker, because FtpOnThreadTerminate judges success by this value alone.
    MyModalResult = 1;
    endWorker();
}

// A reload names the files that came down, for the documents that show
// them. Progress is sampled, so the files written since the reload began
// are taken: the requested ones, and what a requested folder received.
void TfrmTransfer::completeReloadResults()
{
    if (Command != cmdReload || !FReloadStarted.isValid())
        return;
    const QStringList failed = workerFailedItems();
    auto add = [this](const QString &Path) {
        if (!ResultsList.contains(Path))
            ResultsList << Path;
    };
    QString base = LocalBaseDir;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    for (const QString &f : std::as_const(Files)) {
        // Reload results are full local paths, unlike the names of a publish: base "/site" with
        // "css\a.css" gives "/site/css/a.css", the form the failed items are matched against.
        const QString local =
            QDir::cleanPath(base + QString(f).replace(QLatin1Char('\\'), QLatin1Char('/')));
        if (failed.contains(local))
            continue;
        const QFileInfo info(local);
        // A start at 10:00:05.4 was put back to 10:00:04.4, so a file written at 10:00:05.9 and
        // stamped 10:00:05 still counts. An older file was not written by this reload and is left
        // out.
        if (info.isFile() && info.lastModified() >= FReloadStarted) {
            add(local);
        } else if (info.isDir()) {
            // Hidden files are asked for by name, or dot files such as .htaccess would be missing
            // from the results.
            QDirIterator it(local, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo file(it.next());
                if (file.lastModified() >= FReloadStarted)
                    add(file.filePath());
            }
        }
    }
}

// Ends both downloads and reloads; completeReloadResults returns at once for a download. The text
// is read here because the temporary file goes with the window.
void TfrmTransfer::FtpOnFileReceived()
{
    if (!MyFtp)
        return;
    completeReloadResults();
    MyFtp->Disconnect();
    if (Command == cmdDownload) {
        const foundation::TEncoding *encoding = nullptr;
        if (AsDocument) {
            MyModalResult = foundation::LoadDocumentText(TempFtpFileName, FText, encoding) ? 1 : 2;
            FEncoding = encoding;
        } else {
            // This loader reports failure by throwing. The exception must stop here, or endWorker
            // would be skipped and the window would keep its turn.
            try {
                FText = foundation::LoadTextFromFileWithEncoding(TempFtpFileName, encoding, true);
                FEncoding = encoding;
                MyModalResult = 1;
            } catch (...) {
                MyModalResult = 2;
            }
        }
    } else {
        MyModalResult = 1;
    }
    endWorker();
}

void TfrmTransfer::FtpOnFileNotReceived()
{
    if (!MyFtp)
        return;
    MyFtp->Disconnect();
    MyModalResult = 2;
    endWorker();
    // For a download this comes in addition to OnTransferFailed, which follows when the worker's
    // end is handled.
    if (OnFileNotDownloaded)
        OnFileNotDownloaded(TransferID);
}

void TfrmTransfer::FtpOnFileDeleted()
{
    if (Command != cmdDeleteIfExists || !MyFtp)
        return;
    MyFtp->Disconnect();
    MyModalResult = 1;
    endWorker();
}

void TfrmTransfer::FtpOnError(TFtpError ErrorType, const QString &ErrorMsg)
{
    (void)ErrorType;
    // A file that is already gone is what the command wanted, so it counts as success. This rests
    // on the wording of the message: a server that phrases it differently gets the ordinary error.
    if (Command == cmdDeleteIfExists && ErrorMsg.contains(QLatin1String("No such file"))) {
        if (MyFtp)
            MyFtp->Disconnect();
        MyModalResult = 1;
        endWorker();
        return;
    }
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    lbStatus->setText(QStringLiteral("FTP Error: ") + ErrorMsg);
    if (MyFtp)
        MyFtp->Disconnect();
    // The window stays on top of others and could cover the message.
    hide();
    if (!Aborted)
        foundation::ShowMessage(foundation::FTPConnectionFailed + ErrorMsg,
                                foundation::MessageKind::Error);
    MyModalResult = 2;
    // Tested again after the message: if events ran while it stood open, a cancel may already have
    // dropped the worker.
    if (MyFtp)
        MyFtp->Detach();
    endWorker();
}

// Call it after MyModalResult is set. The window is not closed from here but in a later event, so
// a handler can finish its own lines first.
void TfrmTransfer::endWorker()
{
    if (MyFtp) {
        MyFtp->Terminate();
        MyFtp = nullptr;
    } else if (!FEnded) {
        // No worker ever ran for this window: end it the same way.
        QMetaObject::invokeMethod(this, &TfrmTransfer::FtpOnThreadTerminate, Qt::QueuedConnection);
    }
}

void TfrmTransfer::FtpOnThreadTerminate()
{
    // The finished signal and a queued call can both arrive; only the first may tell the caller.
    if (FEnded)
        return;
    FEnded = true;
    CanCloseNow = true;
    // Becomes null if a callback deletes the window, so close is not called on a dead object.
    QPointer<TfrmTransfer> self(this);
    bool succeeded = MyModalResult == 1;
    if (Command == cmdPublish && !succeeded) {
        // The worker is done: what it names as failed (and never tried) is
        // final now. A failure before the batch (a folder that could not be
        // made, no connection) names nothing and sent nothing.
        const QStringList failed = workerFailedItems();
        if (failed.isEmpty())
            ResultsList.clear();
        else
            completePublishResults(failed);
    }
    // A failed or cancelled publish still counts as a change if some files arrived; an upload or a
    // delete counts only when it succeeded, and downloads change nothing on the server.
    const bool changed = (Command == cmdUpload || Command == cmdDeleteIfExists)
                             ? succeeded
                             : Command == cmdPublish && !ResultsList.isEmpty();
    // What the server holds now shows where its folder is shown.
    if (changed && !FFolder.isEmpty()) {
        // Listeners may add or remove listeners while being told, which could spoil an iterator in
        // use, so the ids are gathered first.
        std::vector<int> ids;
        for (const auto &l : folderListeners())
            ids.push_back(l.first);
        for (const int id : ids)
            if (const auto it = folderListeners().find(id); it != folderListeners().end()) {
                // A copy, because a listener that removes itself would otherwise destroy the
                // function it is running in.
                const TFolderChanged listener = it->second;
                listener(FServer, FFolder, Command == cmdPublish);
            }
    }
    // Progress is sampled: the last steps of a batch seldom reach the bars, which
    // stood at what they last heard (92%, 0%) behind the message that the batch
    // is done. A finished batch shows complete.
    if (MyModalResult == 1 && (Command == cmdPublish || Command == cmdReload)) {
        ProgressBar->setRange(0, 1000);
        ProgressBar->setValue(ProgressBar->maximum());
        ProgressBar2->setValue(ProgressBar2->maximum());
        SetProgress(ProgressBar2->maximum(), ProgressBar2->maximum());
    }
    switch (Command) {
    case cmdPublish:
    case cmdReload:
        // Called after failure and cancel too, with whatever ResultsList holds, possibly nothing.
        if (OnPublishFinished)
            OnPublishFinished(TransferID, ResultsList, PublishFinishedData);
        succeeded = true; // told either way
        break;
    case cmdUpload:
        if (OnSaveTextFinished && succeeded)
            OnSaveTextFinished(TransferID);
        break;
    case cmdDownload:
        if (OnOpenTextFinished && succeeded)
            OnOpenTextFinished(TransferID, FText, Silent, FEncoding);
        break;
    case cmdDeleteIfExists:
        // The two parts are joined as they stand, with no separator put between them.
        if (OnDeleteFinished && succeeded)
            OnDeleteFinished(TransferID, LocalBaseDir + FtpFile);
        break;
    default:
        break;
    }
    if (!succeeded && OnTransferFailed)
        OnTransferFailed(TransferID);
    if (self)
        close();
}

// Works for a window still in the queue and for a running transfer; only the latter has something
// to abort. A second call does nothing.
void TfrmTransfer::Cancel()
{
    if (Aborted)
        return;
    try {
        if (!QueueTimer->isActive() && FHoldsTurn) {
            Aborted = true;
            btnClose->setEnabled(false);
            if (MyFtp)
                MyFtp->Abort();
        } else {
            Aborted = true;
        }
        QueueTimer->stop();
        MyModalResult = 2;
        if (MyFtp) {
            // Detached first, so no late callback reports an error for a job the user gave up; the
            // finished signal still comes and closes the window.
            MyFtp->Detach();
            MyFtp->Terminate();
        }
    } catch (...) {
    }
    if (MyFtp) {
        MyFtp = nullptr;
    } else if (!FEnded) {
        QMetaObject::invokeMethod(this, &TfrmTransfer::FtpOnThreadTerminate, Qt::QueuedConnection);
    }
}

void TfrmTransfer::closeEvent(QCloseEvent *Event)
{
    // The user's close button first acts as a cancel. The close goes through only when
    // FtpOnThreadTerminate has set CanCloseNow and calls close itself.
    if (!CanCloseNow) {
        Event->ignore();
        Cancel();
        return;
    }
    // The next waiting window finds the flag clear at its next timer tick, within about half a
    // second.
    if (FHoldsTurn) {
        FtpTransferBusy = false;
        FHoldsTurn = false;
    }
    // Closed is done, though the object goes only at the next event round.
    liveWindows().removeAll(this);
    Event->accept();
}

} // namespace publishing
