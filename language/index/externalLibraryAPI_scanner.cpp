/*
 * Keeps a project's symbol index in step with its files on a worker thread. Other threads leave
 * requests under FLock: whole-project scans, of which one can wait behind a running pass, and a
 * queue of single files. Execute takes queued files first and hands one request at a time to
 * RunPass, which lists the files, looks up their rows in the database, parses what needs it and
 * saves the result as one transaction. An abort ends the running pass early and stands until a
 * project request clears it. Short-lived threads can fill the cached file list beforehand.
 */
#include "language/index/externalLibraryAPI_scanner.h"

#include "foundation/XMLWorks2.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "language/index/externalLibraryAPI_db.h"
#include "language/index/externalLibraryAPI_dedup.h"
#include "platform/RegularFile.h"
#include "platform/ThreadPriority.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <chrono>

Q_DECLARE_LOGGING_CATEGORY(lcLibraryDb)

namespace language {

// Set when the scanner is created and again by Execute after each turn that ends with no abort
// standing, whether or not the pass saved anything.
std::atomic<bool> bRefreshPhpItemsFromFiles{true};
std::atomic<bool> bRefreshCSSItemsFromFiles{true};
std::atomic<bool> bRefreshJsItemsFromFiles{true};

TLibraryScannerThread *LibraryScanner = nullptr;

namespace {

// A long pass rests this long after each stretch of parsing, so that the
// database and the disk are not held without a break.
constexpr std::chrono::milliseconds kParseStretch{50};
constexpr std::chrono::milliseconds kParseRest{5};
// Limits only the destructor's wait for an aborted pass; the join that follows has no time limit.
constexpr int kStopWaitMs = 5000;

// The order of the scanner's file lists: case-insensitive, then exact, so
// that "A.css" and "a.css" are two files in a stable order, and the first
// file of a pass that defines an item is the one that keeps it.
bool fileBefore(const QString &A, const QString &B)
{
    // "a.css" comes before "B.css", although an exact comparison would put the capital first.
    // "A.css" and "a.css" compare equal here, so the exact order decides and "A.css" comes first.
    const int c = QString::compare(A, B, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : A < B;
}

// std::unique removes only neighbours that are equal, so the sort has to come first. Equality is
// exact: names that differ in case both stay.
void sortUnique(QStringList &Files)
{
    std::sort(Files.begin(), Files.end(), fileBefore);
    Files.erase(std::unique(Files.begin(), Files.end()), Files.end());
}

// ListFiles compares a folder with the root as text, so both must go through here first. cleanPath
// turns "src/css/../js/" into "src/js".
QString samePathForm(const QString &Path)
{
    return QDir::cleanPath(foundation::BackslashToSlash(Path));
}

} // namespace

// ---------------------------------------------------------------------------
// Indexable files

TIndexableTypes TIndexableTypes::Current()
{
    // A kind without a row in the table keeps an empty list; if two rows share a DocType, the
    // later one's extensions replace the earlier one's.
    TIndexableTypes types;
    for (const foundation::TSupportedFileType &row : foundation::SupportedFileTypes) {
        if (row.DocType == 9)
            types.Php = row.Extensions;
        else if (row.DocType == 3)
            types.Css = row.Extensions;
        else if (row.DocType == 4)
            types.Js = row.Extensions;
    }
    return types;
}

bool TIndexableTypes::IsPhp(const QString &FileName) const
{
    return foundation::FileMatchesExtensions(Php, FileName);
}

bool TIndexableTypes::IsCss(const QString &FileName) const
{
    return foundation::FileMatchesExtensions(Css, FileName);
}

bool TIndexableTypes::IsJs(const QString &FileName) const
{
    return foundation::FileMatchesExtensions(Js, FileName);
}

// The kinds do not exclude each other: RunPass tests all three for a file and runs every parser
// that matches.
bool TIndexableTypes::IsIndexable(const QString &FileName) const
{
    return IsPhp(FileName) || IsCss(FileName) || IsJs(FileName);
}

// ---------------------------------------------------------------------------
// File parsers

void ScanPhpFile(const QString &FileName, TPhpItems &Items)
{
    // The added line end means the parser gets a terminated last line even from a file that lacks
    // one. Items is not touched until parsing is over, so an exception here leaves the caller's
    // list as it was.
    const QString text = foundation::ReadXMLFileText(FileName) + QStringLiteral("\r\n");
    TPhpItems parsed;
    QString foundType;
    ParsePhpSource(text, true, false, true, false, false, 1, QString(), foundType, 0, parsed);
    Items.reserve(Items.size() + parsed.size());
    for (TPhpItem &item : parsed) {
        if (item.ItemType == pitInclude || item.ItemType == pitRequire)
            continue;
        // Assignments to members through $this are left out of the index, in whatever letter case
        // they are written.
        if (item.Name.startsWith(QLatin1String("$this->"), Qt::CaseInsensitive))
            continue;
        // The pass mixes the items of many files in one list, so each item has to carry its own
        // path.
        item.FilePath = FileName;
        Items.append(std::move(item));
    }
}

void ScanJsFile(const QString &FileName, TPArrJsItems &Items)
{
    const QString text = foundation::ReadXMLFileText(FileName);
    TPArrJsItems parsed;
    int caretLevel = 0;
    ParseJsItems(text, false, caretLevel, FileName, true, parsed);
    // The trees move to the caller's list, and the caller has to release them; RunPass does so
    // with FreeJsItems.
    for (auto &item : parsed)
        Items.push_back(std::move(item));
}

// ---------------------------------------------------------------------------
// Requests

struct TLibraryScannerThread::TRequest {
    QString Project;
    QString FileTypes;
    QStringList Files;
    TStringArray Folders;
    TStringArray ExcludeFilters;
    QString RootFolder;
    // When false, the pass compares the whole files table with its list and removes the rows of
    // files that are not on it. When true, only rows of the request's own files are replaced.
    bool DontDeleteMissingFiles = false;
    // Set for requests made from the file queue; RunPass only passes it on to the statistics.
    bool SingleFile = false;
    // Taken when the request is made, so one pass uses the same extensions from start to end even
    // if FTypes changes meanwhile.
    TIndexableTypes Types;
};

// Keeps its own copies of the arguments, since the listing starts after the caller has returned.
TPreCacheFilesThread::TPreCacheFilesThread(const QString &ProjectName, const TStringArray &Folders,
                                           const QString &FileTypes,
                                           const TStringArray &ExcludeFilters,
                                           const QString &RootFolder)
    : FProjectName(ProjectName), FFileTypes(FileTypes), FFolders(Folders),
      FExcludeFilters(ExcludeFilters), FRootFolder(RootFolder)
{
}

void TPreCacheFilesThread::Execute(TLibraryScannerThread &Scanner)
{
    // The returned list is not used; the gain is the cache that GetFilesList fills on the way.
    Scanner.GetFilesList(FProjectName, FFileTypes, FFolders, FExcludeFilters, FRootFolder);
}

// ---------------------------------------------------------------------------
// Life

TLibraryScannerThread::TLibraryScannerThread()
    : FTypes(TIndexableTypes::Current()), FWorker([this] { Execute(); })
{
}

// The order matters. The abort lets a running pass end early, and FTerminated then takes the
// worker out of its loop. The pre-cache threads work on this object, so they are joined before its
// members go. FKeptOpen is released only after the join, because the worker uses it without a
// lock.
TLibraryScannerThread::~TLibraryScannerThread()
{
    AbortScanningAndWait(kStopWaitMs);
    {
        std::lock_guard lock(FLock);
        FTerminated = true;
        FWakeSignal = true;
    }
    FWake.notify_all();
    if (FWorker.joinable())
        FWorker.join();
    ReapPreCacheThreads(true);
    FKeptOpen.reset();
}

// A second call keeps the existing scanner and only sets the three flags again.
void CreateLibraryScanner()
{
    bRefreshPhpItemsFromFiles = true;
    bRefreshCSSItemsFromFiles = true;
    bRefreshJsItemsFromFiles = true;
    if (!LibraryScanner)
        LibraryScanner = new TLibraryScannerThread();
}

// The global is cleared before the delete, so a caller that tests it while the destructor waits
// for a pass finds no scanner.
void FreeLibraryScanner()
{
    TLibraryScannerThread *scanner = LibraryScanner;
    LibraryScanner = nullptr;
    delete scanner;
}

void StartPreCacheFiles(const QString &ProjectName, const TStringArray &Folders,
                        const QString &FileTypes, const TStringArray &ExcludeFilters,
                        const QString &RootFolder)
{
    // Without a scanner the call does nothing; the file list is then not prepared.
    if (LibraryScanner)
        LibraryScanner->StartPreCacheFiles(ProjectName, Folders, FileTypes, ExcludeFilters,
                                           RootFolder);
}

// ---------------------------------------------------------------------------
// Requests from other threads

namespace {

// The request holds everything the pass needs, so the worker does not go back to the caller's
// data. The extensions are read here, on the requesting thread.
template <typename TReq>
std::unique_ptr<TReq> makeRequest(const QString &ProjectName, const QString &FileTypes,
                                  const QStringList &Files, const TStringArray &Folders,
                                  const TStringArray &ExcludeFilters, const QString &RootFolder,
                                  bool DontDeleteMissingFiles)
{
    auto request = std::make_unique<TReq>();
    request->Project = ProjectName;
    request->FileTypes = FileTypes;
    request->Files = Files;
    request->Folders = Folders;
    request->ExcludeFilters = ExcludeFilters;
    request->RootFolder = RootFolder;
    request->DontDeleteMissingFiles = DontDeleteMissingFiles;
    request->Types = TIndexableTypes::Current();
    return request;
}

} // namespace

// Starts a whole pass only when the scanner is free. False means the request was dropped because
// work was already accepted or running.
bool TLibraryScannerThread::StartScanning(const QString &ProjectName, const QString &FileTypes,
                                          const QStringList &Files, const TStringArray &Folders,
                                          const TStringArray &ExcludeFilters,
                                          const QString &RootFolder, bool DontDeleteMissingFiles)
{
    // A pass that removes missing files is asked for when the file set may have changed, so a list
    // cached earlier must not be handed out meanwhile. This happens even if the request is then
    // refused.
    if (!DontDeleteMissingFiles)
        InvalidateFileListCache();
    return Request(makeRequest<TRequest>(ProjectName, FileTypes, Files, Folders, ExcludeFilters,
                                         RootFolder, DontDeleteMissingFiles),
                   false);
}

// Like StartScanning, but a busy scanner keeps the request for later. False therefore means "not
// started yet", not "lost", unless an abort withdraws it.
bool TLibraryScannerThread::StartOrQueueScanning(const QString &ProjectName,
                                                 const QString &FileTypes, const QStringList &Files,
                                                 const TStringArray &Folders,
                                                 const TStringArray &ExcludeFilters,
                                                 const QString &RootFolder,
                                                 bool DontDeleteMissingFiles)
{
    if (!DontDeleteMissingFiles)
        InvalidateFileListCache();
    return Request(makeRequest<TRequest>(ProjectName, FileTypes, Files, Folders, ExcludeFilters,
                                         RootFolder, DontDeleteMissingFiles),
                   true);
}

// Tells of a request that met a busy scanner and waits behind it, not of one already accepted.
bool TLibraryScannerThread::HasQueuedProjectScan() const
{
    std::lock_guard lock(FLock);
    return FNextProjectRequest != nullptr;
}

// True from the moment a project request is accepted until Execute takes it, which can be a while
// when queued files go first.
bool TLibraryScannerThread::ProjectScanWaitsForTheWorker() const
{
    std::lock_guard lock(FLock);
    return FProjectRequestPending;
}

bool TLibraryScannerThread::Request(std::unique_ptr<TRequest> Request, bool QueueWhenBusy)
{
    {
        std::lock_guard lock(FLock);
        // There is room for one waiting request: a newer one replaces the older, so only the
        // latest project scan runs after the current pass.
        if (FScanningFlag) {
            if (QueueWhenBusy)
                FNextProjectRequest = std::move(Request);
            return false;
        }
        // All of this changes under one lock. FScanningFlag is set here and not by the worker, so
        // a second request that comes before the worker wakes already finds the scanner busy.
        // Clearing FAbortFlag is what lets work run again after an abort.
        FTypes = Request->Types;
        FProjectRequest = std::move(Request);
        FProjectRequestPending = true;
        FAbortFlag = false;
        FScanningFlag = true;
        FWakeSignal = true;
    }
    FWake.notify_all();
    return true;
}

// Queues one file to be indexed again. A busy worker finds it when its pass ends, so only an idle
// one is woken. FAbortFlag is left as it is.
void TLibraryScannerThread::AddQueueItem(const QString &ProjectName, const QString &FileName,
                                         const QString &FileTypes,
                                         const TStringArray &ExcludeFilters,
                                         const QString &RootFolder)
{
    TLibraryScannerFileQueueItem item{FileName,       ProjectName, FileTypes,
                                      ExcludeFilters, RootFolder,  TIndexableTypes::Current()};
    bool wake = false;
    {
        std::lock_guard lock(FLock);
        FTypes = item.Types;
        // A file saved three times while a pass runs is parsed once afterwards. The entry already
        // in the queue stays with its own masks and filters; the new one is discarded.
        const bool queued =
            std::any_of(FFileQueue.begin(), FFileQueue.end(), [&](const auto &Queued) {
                return Queued.FileName == FileName && Queued.Project == ProjectName;
            });
        if (!queued)
            FFileQueue.push_back(std::move(item));
        if (!FScanningFlag) {
            FScanningFlag = true;
            FWakeSignal = true;
            wake = true;
        }
    }
    if (wake)
        FWake.notify_all();
}

// Makes the worker look at its queues once more. It adds no work and does not clear an abort, so
// while one stands nothing runs.
void TLibraryScannerThread::ResumeScanning()
{
    {
        std::lock_guard lock(FLock);
        FWakeSignal = true;
    }
    FWake.notify_all();
}

void TLibraryScannerThread::AbortScanningAndWait(int MaxTime)
{
    {
        std::unique_lock lock(FLock);
        // An abort also withdraws a request that waited for the pass.
        FNextProjectRequest.reset();
        if (FScanningFlag) {
            // Set only while work is accepted or running; an idle scanner gets no standing abort
            // from this call.
            FAbortFlag = true;
            // Whole steps of 100 ms, as long as the pass runs.
            const int steps = std::max(0, (MaxTime + 99) / 100);
            // A MaxTime of 250 gives (250 + 99) / 100 = 3 steps, so 300 ms; 0 or a negative value
            // gives no steps and only checks the flag.
            const auto deadline =
                std::chrono::steady_clock::now() + steps * std::chrono::milliseconds(100);
            // The wait gives up FLock, which the worker needs to end its pass. A timeout is not
            // reported: a caller that must know asks IsScanning.
            FIdle.wait_until(lock, deadline, [&] { return !FScanningFlag; });
        }
    }
    // InvalidateFileListCache takes FLock itself, so it is called after the block above has
    // released it.
    InvalidateFileListCache();
}

// Execute sets the three flags and ends the pass under this same lock, so a reader does not see
// them halfway through that step.
bool TLibraryScannerThread::SafeIsbRefreshPhpItemsFromFiles() const
{
    std::lock_guard lock(FLock);
    return bRefreshPhpItemsFromFiles;
}

bool TLibraryScannerThread::SafeIsbRefreshCSSItemsFromFiles() const
{
    std::lock_guard lock(FLock);
    return bRefreshCSSItemsFromFiles;
}

bool TLibraryScannerThread::SafeIsbRefreshJsItemsFromFiles() const
{
    std::lock_guard lock(FLock);
    return bRefreshJsItemsFromFiles;
}

// An empty name turns the log off. WriteLog asks for the name at every message, so a change takes
// effect in the middle of a pass.
void TLibraryScannerThread::SetLogFileName(const QString &FileName)
{
    std::lock_guard lock(FLock);
    FLogFileName = FileName;
}

QString TLibraryScannerThread::LogFileName() const
{
    std::lock_guard lock(FLock);
    return FLogFileName;
}

// Affects listings made through GetFilesList; a pass goes by the types stored in its request.
void TLibraryScannerThread::SetIndexableTypes(const TIndexableTypes &Types)
{
    std::lock_guard lock(FLock);
    FTypes = Types;
}

// Already true when a request has been accepted but the worker has not begun it.
bool TLibraryScannerThread::IsScanning() const
{
    std::lock_guard lock(FLock);
    return FScanningFlag;
}

bool TLibraryScannerThread::WaitUntilIdle(int MaxTime) const
{
    std::unique_lock lock(FLock);
    // False after a timeout. While an abort stands, queued files and a pending project request do
    // not count as work, since they stay where they are until a new project request; waiting for
    // them would use up the whole time.
    return FIdle.wait_for(lock, std::chrono::milliseconds(std::max(0, MaxTime)), [&] {
        return !FScanningFlag && !FNextProjectRequest &&
               (FAbortFlag || (FFileQueue.empty() && !FProjectRequestPending));
    });
}

TLibraryScanStats TLibraryScannerThread::LastPassStats() const
{
    std::lock_guard lock(FLock);
    return FLastStats;
}

std::uint64_t TLibraryScannerThread::PassCount() const
{
    // Counted in RunPass at its common exit, so aborted and failed passes are included.
    std::lock_guard lock(FLock);
    return FPassCount;
}

int TLibraryScannerThread::QueuedFileCount() const
{
    std::lock_guard lock(FLock);
    return int(FFileQueue.size());
}

// ---------------------------------------------------------------------------
// The worker

void TLibraryScannerThread::Execute()
{
    // From here on the worker holds FLock, except while RunPass runs and while it sleeps on FWake.
    // Everything the loop decides between two passes is therefore one step for the other threads.
    platform::lowerCurrentThreadPriority();
    std::unique_lock lock(FLock);
    while (!FTerminated) {
        if (FScanningFlag && !FAbortFlag) {
            std::unique_ptr<TRequest> request;
            // Single files go before a pending project scan, one per turn, so an edited file does
            // not wait for the whole project.
            if (!FFileQueue.empty()) {
                TLibraryScannerFileQueueItem item = std::move(FFileQueue.front());
                FFileQueue.pop_front();
                request = std::make_unique<TRequest>();
                request->Project = item.Project;
                request->FileTypes = item.FileTypes;
                request->Files = QStringList{item.FileName};
                request->ExcludeFilters = item.ExcludeFilters;
                request->RootFolder = item.RootFolder;
                // The request lists just one file; without this the pass would take the rows of
                // all other files for missing ones and delete them.
                request->DontDeleteMissingFiles = true;
                request->SingleFile = true;
                request->Types = item.Types;
            } else if (FProjectRequestPending && FProjectRequest) {
                // A copy is taken and the original stays in FProjectRequest; the pending flag
                // alone tells that it has been used.
                request = std::make_unique<TRequest>(*FProjectRequest);
                FProjectRequestPending = false;
            }
            if (request) {
                // RunPass takes FLock itself for the statistics and the cache, and requests must
                // get through while it works.
                lock.unlock();
                // An exception that left the thread function would end the program, so a failed
                // pass is logged and the loop goes on.
                try {
                    RunPass(*request);
                } catch (const std::exception &e) {
                    qCWarning(lcLibraryDb) << "Library scan pass failed:" << e.what();
                } catch (...) {
                    qCWarning(lcLibraryDb) << "Library scan pass failed";
                }
                request.reset();
                lock.lock();
            }
        }
        // A wake-up while an abort stands runs nothing: queued files wait
        // for the next whole-project request, which clears the abort.
        FScanningFlag = false;
        // After an abort the flags are left alone, since that pass may have saved nothing.
        if (!FAbortFlag) {
            bRefreshPhpItemsFromFiles = true;
            bRefreshCSSItemsFromFiles = true;
            bRefreshJsItemsFromFiles = true;
        }
        if (FNextProjectRequest && !FTerminated) {
            // A request that met this pass: its turn has come, whether the
            // pass ended or was aborted for it.
            FTypes = FNextProjectRequest->Types;
            FProjectRequest = std::move(FNextProjectRequest);
            FProjectRequestPending = true;
            FAbortFlag = false;
            FScanningFlag = true;
            continue;
        }
        // More work is ready, so the flag goes back up before FLock is released: other threads do
        // not see the scanner idle between two passes, and FIdle stays silent.
        if (!FAbortFlag && !FTerminated && (!FFileQueue.empty() || FProjectRequestPending)) {
            FScanningFlag = true;
            continue;
        }
        FIdle.notify_all();
        // FWakeSignal keeps a wake-up that came while the worker was busy; the loop then goes
        // round once more instead of sleeping through it.
        FWake.wait(lock, [&] { return FWakeSignal || FTerminated.load(); });
        FWakeSignal = false;
    }
    // Frees callers still waiting on FIdle once the loop has ended.
    FScanningFlag = false;
    FIdle.notify_all();
}

// Adds the indexable files of the folders to Target, which may already hold some, and sorts the
// whole. False means an abort, with Target possibly incomplete.
bool TLibraryScannerThread::ListFiles(const TStringArray &Folders, QStringList &Target,
                                      const QString &FileTypes, const TStringArray &ExcludeFilters,
                                      const QString &RootFolder, const TIndexableTypes &Types)
{
    // Target is returned unsorted here, which is why RunPass sorts its own files before the call.
    if (Folders.isEmpty())
        return !Aborted();
    int accepted = 0;
    const QString root = RootFolder.isEmpty() ? QString() : samePathForm(RootFolder);
    for (const QString &folder : Folders) {
        const QString dir = foundation::ExcludeTrailingSlash(samePathForm(folder));
        QStringList found;
        bool cancel = Aborted();
        int rejected = 0;
        // Excluded folders (node_modules, vendor ...) are not walked at all
        // when the masks are relative to this very folder.
        const TStringArray walkExcludes =
            (!root.isEmpty() && dir == foundation::ExcludeTrailingSlash(root)) ? ExcludeFilters
                                                                               : TStringArray();
        // A folder that cannot be listed is logged and skipped; the remaining ones are still read.
        try {
            foundation::FindFiles(
                dir, FileTypes, true, cancel, found, false, rejected, {},
                [this](bool &Cancel) {
                    if (Aborted())
                        Cancel = true;
                },
                walkExcludes);
        } catch (const std::exception &e) {
            qCWarning(lcLibraryDb) << "Listing" << dir << "failed:" << e.what();
        }
        if (Aborted())
            return false;
        // Needed besides the masks given to the walk, which apply only when the folder is the root
        // itself. For the other folders this is where excluded files go.
        if (!root.isEmpty() && !ExcludeFilters.isEmpty())
            foundation::RemoveExcludedFiles(found, ExcludeFilters, root);
        for (const QString &file : std::as_const(found)) {
            // The masks in FileTypes may let through files for which there is no parser.
            if (!Types.IsIndexable(file))
                continue;
            Target.append(file);
            ++accepted;
        }
    }
    // A file reached through two folders appears in Target once, but accepted has counted it
    // twice.
    sortUnique(Target);
    FScannedFilesCount = accepted;
    return true;
}

namespace {

// The files of one pass after reading and parsing.
struct TParsedPass {
    QList<TFileRecord> Records; // read and parsed: their rows are written
    // Items of all parsed files together, in the order the files were parsed.
    TPhpItems Php;
    TCSSItems Css;
    TPArrJsItems Js;
};

} // namespace

// Runs one request from listing to saving on the worker thread, without FLock. Reading and writing
// use separate connections: the first is closed before parsing begins, so the database is not held
// during the longest part.
void TLibraryScannerThread::RunPass(const TRequest &R)
{
    QElapsedTimer timer;
    timer.start();
    TLibraryScanStats stats;
    stats.Project = R.Project;
    stats.SingleFile = R.SingleFile;
    TParsedPass parsed;
    // Every way out must call this once: it publishes the statistics, counts the pass and releases
    // the JavaScript trees. It locks FLock, so it must not be called with the lock held. A pass
    // with neither an error nor a save reports nothing.
    const auto finish = [&] {
        stats.Aborted = Aborted();
        stats.Milliseconds = timer.elapsed();
        // The index feeds completion and Go To: a pass that cannot be saved
        // (a full disk) is told once, not at every pass that follows.
        if (!stats.Error.isEmpty())
            foundation::ReportWriteFailure(
                kSymbolIndexWriter,
                QStringLiteral("The symbol index of project %1 could not be updated, so "
                               "completion and Go To may miss its newest names.\n\n%2")
                    .arg(R.Project, stats.Error));
        else if (stats.Saved)
            foundation::WriteSucceeded(kSymbolIndexWriter);
        FreeJsItems(parsed.Js);
        std::lock_guard lock(FLock);
        FLastStats = stats;
        ++FPassCount;
    };
    // A project without a name has no database of its own to keep.
    if (R.Project.isEmpty()) {
        finish();
        return;
    }

    // 1. The files of the pass.
    QStringList work = R.Files;
    sortUnique(work);
    if (!ListFiles(R.Folders, work, R.FileTypes, R.ExcludeFilters, R.RootFolder, R.Types)) {
        finish();
        return;
    }
    stats.FilesListed = int(work.size());

    // 2. Which rows are stale and which files need parsing. Nothing is
    // deleted yet: the deletions are saved with the new rows, so the items
    // of a changed file stay readable until its new ones replace them.
    QList<qint64> stale;
    QStringList toParse;
    try {
        // A database deleted or replaced under the kept connection is let go
        // first: closing it later would leave its log beside the new file.
        if (FKeptOpen && FKeptOpen->HasMoved())
            FKeptOpen.reset();
        // Has to come before the connections below, which do not create the file or its schema.
        CreateLibraryDatabase(R.Project);
        KeepDatabaseOpen(GetProjectLibraryDatabaseFileName(R.Project));
        auto db = OpenLibraryDatabase(GetProjectLibraryDatabaseFileName(R.Project));
        // Lets an abort also end a wait for a database lock, not just the loops below.
        db->SetCancelled([this] { return Aborted(); });
        if (!db->Connect(false))
            throw ELibraryDatabaseError(db->LastError().toStdString());
        if (!R.DontDeleteMissingFiles) {
            const QSet<QString> listed(work.cbegin(), work.cend());
            QSet<QString> current;
            TLibraryQuery q(*db, "SELECT id, filename, fileage, filesize FROM files");
            const int cId = q.Column("id"), cName = q.Column("filename"),
                      cAge = q.Column("fileage"), cSize = q.Column("filesize");
            // Example: the table holds a, b and c, the list a, b and d, and b has changed. Then a
            // is current, the rows of b and c are stale, and b and d are parsed.
            while (!Aborted() && q.Next()) {
                // The table keeps portable paths; they are expanded to compare with the names of
                // the listing.
                const QString name = foundation::ExpandPortablePath(q.Text(cName));
                bool keep = listed.contains(name);
                if (keep) {
                    const TFileStamp stamp = GetFileStamp(name);
                    keep = stamp.Age == q.Text(cAge) && stamp.Size == q.Text(cSize);
                }
                if (keep)
                    current.insert(name);
                else
                    stale.append(q.Integer(cId));
            }
            for (const QString &file : std::as_const(work))
                if (!current.contains(file))
                    toParse.append(file);
        } else {
            // For a few files a lookup by name replaces reading the whole table. Every row found
            // is collected, should a path have more than one.
            TLibraryQuery q(*db, "SELECT id, filename FROM files WHERE filename = :filename");
            for (const QString &file : std::as_const(work)) {
                if (Aborted())
                    break;
                q.SetText(":filename", foundation::MakePortablePath(file));
                while (q.Next())
                    stale.append(q.Integer(0));
            }
            // Stamps are not compared here: the files were asked for by name and are parsed even
            // if unchanged.
            toParse = work;
        }
    } catch (const std::exception &e) {
        // An abort that stopped a wait for a lock is no failure.
        if (!Aborted()) {
            stats.Error = QString::fromUtf8(e.what());
            WriteLog(QStringLiteral("Comparing project failed: ") + R.Project +
                     QStringLiteral(": ") + stats.Error);
        }
        finish();
        return;
    }
    // After an abort the table may be only partly read, and unchanged files would look new.
    // Neither list may be used then.
    if (Aborted()) {
        finish();
        return;
    }
    // Only a full pass may do this; the list of a single-file pass would pass for the whole
    // project.
    if (!R.DontDeleteMissingFiles)
        UpdateFileListCache(R.Project, R.FileTypes, work);

    // 3. Parse. A file that cannot be read or parsed gets no row, so the
    // next pass tries it again.
    auto rested = std::chrono::steady_clock::now();
    for (const QString &file : std::as_const(toParse)) {
        if (Aborted())
            break;
        WriteLog(QStringLiteral("Started: ") + file);
        // Taken before reading. If the file is written while it is parsed, the stored stamp is the
        // older one, and the next comparison finds the file changed.
        const TFileStamp stamp = GetFileStamp(file);
        // A file that is gone is neither parsed nor counted as failed, but its stale rows are
        // still deleted in step 5. That is how a deleted file leaves the index.
        bool ok = stamp.Exists;
        if (ok) {
            // Collected per file first: if one parser fails, nothing from the others reaches the
            // pass, and no file is saved half indexed.
            TPhpItems php;
            TCSSItems css;
            TPArrJsItems js;
            try {
                if (R.Types.IsPhp(file))
                    ScanPhpFile(file, php);
                if (R.Types.IsCss(file)) {
                    // The CSS parser reads an unreadable file as empty; such a
                    // file must not count as indexed.
                    QFile probe(file);
                    QString why;
                    if (!platform::openRegularForReading(probe, &why))
                        throw std::runtime_error(why.toStdString());
                    probe.close();
                    ParseCssItems(file, css, true);
                }
                if (R.Types.IsJs(file))
                    ScanJsFile(file, js);
            } catch (const std::exception &e) {
                ok = false;
                WriteLog(QStringLiteral("Failed: ") + file + QStringLiteral(": ") +
                         QString::fromUtf8(e.what()));
            } catch (...) {
                ok = false;
                WriteLog(QStringLiteral("Failed: ") + file);
            }
            if (ok) {
                parsed.Php.append(std::move(php));
                parsed.Css.append(std::move(css));
                for (auto &item : js)
                    parsed.Js.push_back(std::move(item));
            } else {
                // These trees were not handed to the pass, so finish would not release them.
                FreeJsItems(js);
            }
        }
        WriteLog(QStringLiteral("Finished: ") + file);
        if (ok) {
            parsed.Records.append({file, stamp});
            ++stats.FilesParsed;
            stats.BytesParsed += stamp.Size.toLongLong();
        } else if (stamp.Exists) {
            ++stats.FilesFailed;
        }
        // With files of 20 ms each the rest comes after the third, at 60 ms. The clock starts
        // again after the sleep, so the rest itself does not count as parsing.
        if (std::chrono::steady_clock::now() - rested >= kParseStretch) {
            std::this_thread::sleep_for(kParseRest);
            rested = std::chrono::steady_clock::now();
        }
    }
    if (Aborted()) {
        finish();
        return;
    }

    // 4. One item per declaration over all files of the pass.
    RemoveDuplicatePhpItems(parsed.Php);
    // Only items parsed in this pass are compared with each other, not those already stored. The
    // JavaScript trees are saved as parsed.
    stats.CssItemsDropped = RemoveDuplicateCssItems(parsed.Css);
    if (stats.CssItemsDropped > 0)
        WriteLog(QStringLiteral("Dropped %1 CSS items beyond the first %2 of project: %3")
                     .arg(stats.CssItemsDropped)
                     .arg(kDedupCheckLimit)
                     .arg(R.Project));

    // 5. Save the pass as one transaction.
    WriteLog(QStringLiteral("Saving project: ") + R.Project);
    try {
        auto db = OpenLibraryDatabase(GetProjectLibraryDatabaseFileName(R.Project));
        db->SetCancelled([this] { return Aborted(); });
        // Opened for writing, and also when there is nothing to delete or insert; such a pass
        // still counts as saved.
        if (!db->Connect(true))
            throw ELibraryDatabaseError(db->LastError().toStdString());
        EnsureFilePathIndexes(*db);
        QString why;
        // DeleteFileRows goes on after a failing table and only reports it; throwing here keeps a
        // partial deletion from being committed.
        if (!DeleteFileRows(stale, *db, &why))
            throw ELibraryDatabaseError(why.toStdString());
        const TLibraryCancelled cancelled = [this] { return Aborted(); };
        // Declared after db because it refers to it: it is destroyed first, while the connection
        // still exists.
        TLibraryFileIds ids(*db);
        // The old rows are gone by now, so a changed file does not end up with two. File rows go
        // in first, since the items are stored under their ids. The first routine that is
        // cancelled stops the rest.
        const bool complete = InsertFileRecords(*db, parsed.Records, ids, cancelled) &&
                              InsertPhpItems(*db, parsed.Php, ids, cancelled) &&
                              InsertJsItems(*db, parsed.Js, ids, cancelled) &&
                              InsertCssItems(*db, parsed.Css, ids, cancelled);
        // Without the commit the whole transaction falls away, deletions included, and the index
        // stays as it was before the pass.
        if (complete) {
            db->Commit();
            stats.Saved = true;
            stats.FileRowsDeleted = int(stale.size());
            stats.PhpItems = int(parsed.Php.size());
            stats.CssItems = int(parsed.Css.size());
            // Counts top-level trees, not the items inside them.
            for (const auto &item : parsed.Js)
                stats.JsItems += item ? 1 : 0;
            WriteLog(QStringLiteral("Finished saving project: ") + R.Project);
        }
    } catch (const std::exception &e) {
        if (!Aborted()) {
            stats.Error = QString::fromUtf8(e.what());
            WriteLog(QStringLiteral("Saving project failed: ") + R.Project + QStringLiteral(": ") +
                     stats.Error);
        }
    }
    finish();
}

void TLibraryScannerThread::KeepDatabaseOpen(const QString &FileName)
{
    // While one connection stays open, the others' closing does not fold
    // the write-ahead log back into the file and sync it each time; an idle
    // connection holds no lock and no snapshot.
    if (FKeptOpen && FKeptOpen->FileName() == FileName && !FKeptOpen->HasMoved())
        return;
    FKeptOpen.reset();
    FKeptOpen = OpenLibraryDatabase(FileName);
    // A failure here is not an error: the pass works without the kept connection, and the next one
    // tries again.
    if (!FKeptOpen->Connect(false))
        FKeptOpen.reset();
}

// ---------------------------------------------------------------------------
// The cached file list

void TLibraryScannerThread::InvalidateFileListCache()
{
    // Clearing the names matters as much as the flag: UpdateFileListCache then finds no match, and
    // the cache stays empty until GetFilesList fills it again.
    std::lock_guard lock(FLock);
    FCachedFileList.clear();
    FCachedProjectName.clear();
    FCachedFileTypes.clear();
    FFilesListCacheValid = false;
}

void TLibraryScannerThread::UpdateFileListCache(const QString &ProjectName,
                                                const QString &FileTypes, const QStringList &Files)
{
    std::lock_guard lock(FLock);
    // Only a cache that a listing has asked for (and that still names this
    // project and masks) is replaced.
    if (FCachedProjectName != ProjectName || FCachedFileTypes != FileTypes)
        return;
    FCachedFileList = Files;
    FFilesListCacheValid = true;
}

// Returns the cached list when project and masks match. Folders, filters and root are not
// compared, so after a change to them the cache has to be invalidated first.
QStringList TLibraryScannerThread::GetFilesList(const QString &ProjectName,
                                                const QString &FileTypes,
                                                const TStringArray &Folders,
                                                const TStringArray &ExcludeFilters,
                                                const QString &RootFolder)
{
    TIndexableTypes types;
    {
        std::lock_guard lock(FLock);
        if (FFilesListCacheValid && FCachedProjectName == ProjectName &&
            FCachedFileTypes == FileTypes)
            return FCachedFileList;
        types = FTypes;
    }
    // The disk is walked without FLock, so requests and the worker are not held up. Two callers
    // may list at the same time; the later result stays in the cache.
    QStringList files;
    const bool complete = ListFiles(Folders, files, FileTypes, ExcludeFilters, RootFolder, types);
    // An interrupted listing is still returned to the caller, but not kept as the project's list.
    if (complete && !Aborted()) {
        std::lock_guard lock(FLock);
        FCachedFileList = files;
        FCachedProjectName = ProjectName;
        FCachedFileTypes = FileTypes;
        FFilesListCacheValid = true;
    }
    return files;
}

void TLibraryScannerThread::StartPreCacheFiles(const QString &ProjectName,
                                               const TStringArray &Folders,
                                               const QString &FileTypes,
                                               const TStringArray &ExcludeFilters,
                                               const QString &RootFolder)
{
    // GetFilesList filters by FTypes, which may date from an earlier request.
    SetIndexableTypes(TIndexableTypes::Current());
    // Collects only threads that have finished, so the caller does not wait. It takes
    // FPreCacheLock itself and must come before the lock below.
    ReapPreCacheThreads(false);
    // Shared by the thread and its list entry; it tells ReapPreCacheThreads that a join will
    // return almost at once.
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto job = std::make_shared<TPreCacheFilesThread>(ProjectName, Folders, FileTypes,
                                                      ExcludeFilters, RootFolder);
    std::lock_guard lock(FPreCacheLock);
    FPreCacheThreads.emplace_back(std::thread([this, job, done] {
                                      platform::lowerCurrentThreadPriority(1);
                                      // The prompt window opens first; the listing can wait a
                                      // moment.
                                      for (int i = 0; i < 10 && !FTerminated; ++i)
                                          std::this_thread::sleep_for(
                                              std::chrono::milliseconds(10));
                                      // The pause is 10 times 10 ms, with FTerminated read in
                                      // between, so a shutdown waits for one short sleep at most
                                      // before the listing is skipped.
                                      if (!FTerminated)
                                          job->Execute(*this);
                                      *done = true;
                                  }),
                                  done);
}

// With All set it waits for every thread, otherwise it takes only those marked done. Each is
// joined before it is erased, because destroying a std::thread that is still joinable ends the
// program.
void TLibraryScannerThread::ReapPreCacheThreads(bool All)
{
    std::lock_guard lock(FPreCacheLock);
    for (auto it = FPreCacheThreads.begin(); it != FPreCacheThreads.end();) {
        if (All || it->second->load()) {
            if (it->first.joinable())
                it->first.join();
            it = FPreCacheThreads.erase(it);
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------------------
// The log

void TLibraryScannerThread::WriteLog(const QString &Message)
{
    // LogFileName locks FLock, so WriteLog must not be called while holding it.
    const QString fileName = LogFileName();
    if (fileName.isEmpty())
        return;
    try {
        // Opened and closed for each message, so a line is in the file once the call returns. If
        // the file cannot be opened, the message is lost without notice.
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QString line =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
            QStringLiteral(": ") + Message + QStringLiteral("\r\n");
        file.write(foundation::TEncoding::Default()->GetBytes(line));
    } catch (...) {
        // The log is a help, never a reason for a pass to fail.
    }
}

} // namespace language
