#pragma once

// The one background worker that keeps the project databases of the symbol
// index up to date: whole-project passes (list the indexable files, compare
// them with the files table, parse what is new or changed, save) and queued
// single-file rescans after a save. It also keeps a cached list of a
// project's indexable files for the AI prompt, and an optional log.
//
// The worker never touches the user interface: its results reach the main
// thread through the project database and the three refresh flags. Every
// public member may be called from any thread.

#include "language/index/externalLibraryAPI_sqlite.h"
#include "language/langutil_cssitems.h"
#include "language/langutil_jsitems.h"
#include "language/langutil_php.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace language {

using TStringArray = QStringList;

// The item caches reread the database when these are set. The worker raises
// all three after each wake-up that was not aborted; the caches clear them.
extern std::atomic<bool> bRefreshPhpItemsFromFiles;
extern std::atomic<bool> bRefreshCSSItemsFromFiles;
extern std::atomic<bool> bRefreshJsItemsFromFiles;

// The extension lists of the PHP, CSS and JavaScript file types: a file is
// indexable when one of them accepts it, and the list that does picks its
// parser. Taken from the supported-file-type table when a request is made,
// so the worker never reads that table while the main thread may change it.
struct TIndexableTypes {
    QString Php = QStringLiteral("php,inc,class");
    QString Css = QStringLiteral("css");
    QString Js = QStringLiteral("js,json,jsx,mjs,cjs");
    // The lists of the supported-file-type table (main thread only); the
    // defaults above for a row the table lacks.
    static TIndexableTypes Current();
    bool IsPhp(const QString &FileName) const;
    bool IsCss(const QString &FileName) const;
    bool IsJs(const QString &FileName) const;
    bool IsIndexable(const QString &FileName) const;
};

// One queued single-file rescan.
struct TLibraryScannerFileQueueItem {
    QString FileName; // full path
    QString Project;
    QString FileTypes;
    TStringArray ExcludeFilters;
    QString RootFolder;
    TIndexableTypes Types;
};
using TLibraryScannerFileQueue = std::list<TLibraryScannerFileQueueItem>;

// A pass whose changes could not be saved is reported to the user once
// (ReportWriteFailure of this writer) until a pass is saved again.
inline constexpr char kSymbolIndexWriter[] = "symbol index";

// What the last pass did, for the log, callers and measurements.
struct TLibraryScanStats {
    QString Project;
    bool SingleFile = false;
    bool Aborted = false;
    bool Saved = false;  // the pass's changes are committed
    QString Error;       // why the comparison or the save failed
    int FilesListed = 0; // indexable files the listing found
    int FilesParsed = 0;
    int FilesFailed = 0; // could not be read or parsed: not recorded, retried next pass
    int FileRowsDeleted = 0;
    qint64 BytesParsed = 0;
    int PhpItems = 0, CssItems = 0, JsItems = 0; // saved, after de-duplication
    int CssItemsDropped = 0;                     // beyond the de-duplication limit
    qint64 Milliseconds = 0;
};

class TLibraryScannerThread;

// Fills the scanner's cached file list ahead of the AI prompt's need: it
// waits 100 ms, then lists the project's files once.
class TPreCacheFilesThread {
public:
    TPreCacheFilesThread(const QString &ProjectName, const TStringArray &Folders,
                         const QString &FileTypes, const TStringArray &ExcludeFilters,
                         const QString &RootFolder);
    void Execute(TLibraryScannerThread &Scanner);

private:
    QString FProjectName;
    QString FFileTypes;
    TStringArray FFolders;
    TStringArray FExcludeFilters;
    QString FRootFolder;
};

class TLibraryScannerThread {
public:
    // Starts the worker at once; it waits for the first request.
    TLibraryScannerThread();
    // Aborts a running pass (waiting up to 5000 ms), ends the worker and
    // the pre-cache threads and waits for them.
    ~TLibraryScannerThread();
    TLibraryScannerThread(const TLibraryScannerThread &) = delete;
    TLibraryScannerThread &operator=(const TLibraryScannerThread &) = delete;

    // Requests a whole-project pass over Folders (and the files of Files).
    // With DontDeleteMissingFiles clear, every row of the project is
    // compared and the rows of missing or changed files are replaced; with
    // it set, only the listed files are parsed again. False when a pass is
    // already requested or running. Clears an earlier abort.
    bool StartScanning(const QString &ProjectName, const QString &FileTypes,
                       const QStringList &Files, const TStringArray &Folders,
                       const TStringArray &ExcludeFilters, const QString &RootFolder,
                       bool DontDeleteMissingFiles);
    // Queues a rescan of one saved file; a file already queued for the same
    // project is not queued again. Queued files wait while an abort stands,
    // until the next StartScanning.
    // The same request, but one that meets a running pass is kept and
    // started as soon as that pass has ended (also when it was aborted),
    // instead of being refused. A later queued request replaces an earlier
    // one that has not started. True when it started at once.
    bool StartOrQueueScanning(const QString &ProjectName, const QString &FileTypes,
                              const QStringList &Files, const TStringArray &Folders,
                              const TStringArray &ExcludeFilters, const QString &RootFolder,
                              bool DontDeleteMissingFiles);
    // True while a whole-project request waits for the running pass.
    bool HasQueuedProjectScan() const;
    // True from a whole-project request until the worker takes it up (files queued
    // meanwhile go before it, a single file's pass being the shorter wait).
    bool ProjectScanWaitsForTheWorker() const;
    void AddQueueItem(const QString &ProjectName, const QString &FileName, const QString &FileTypes,
                      const TStringArray &ExcludeFilters, const QString &RootFolder);
    void ResumeScanning();
    // Aborts a running pass and waits for it to end, at most MaxTime ms
    // (rounded up to 100 ms). Invalidates the cached file list.
    void AbortScanningAndWait(int MaxTime);

    bool SafeIsbRefreshPhpItemsFromFiles() const;
    bool SafeIsbRefreshCSSItemsFromFiles() const;
    bool SafeIsbRefreshJsItemsFromFiles() const;

    // The project's indexable files, sorted, from the cache when it holds
    // this project and masks, else listed now on the calling thread.
    QStringList GetFilesList(const QString &ProjectName, const QString &FileTypes,
                             const TStringArray &Folders, const TStringArray &ExcludeFilters,
                             const QString &RootFolder);
    // Starts a pre-cache thread; the scanner waits for it when it ends.
    void StartPreCacheFiles(const QString &ProjectName, const TStringArray &Folders,
                            const QString &FileTypes, const TStringArray &ExcludeFilters,
                            const QString &RootFolder);
    // Indexable files of the last listing of a project's folders.
    int ScannedFilesCount() const { return FScannedFilesCount.load(); }

    // Empty: no log.
    void SetLogFileName(const QString &FileName);
    QString LogFileName() const;
    // The file types listings use when no request has brought its own (the
    // pre-cache listing); requests take them from the file-type table.
    void SetIndexableTypes(const TIndexableTypes &Types);

    // True while a pass is requested or running.
    bool IsScanning() const;
    // Waits until no pass is requested or running and none is due to start
    // (queued files held back by an abort do not count); false when MaxTime
    // ms passed first.
    bool WaitUntilIdle(int MaxTime) const;
    TLibraryScanStats LastPassStats() const;
    std::uint64_t PassCount() const;
    int QueuedFileCount() const;

private:
    struct TRequest;

    bool Request(std::unique_ptr<TRequest> Request, bool QueueWhenBusy);
    void Execute();
    void RunPass(const TRequest &Request);
    bool Aborted() const
    {
        return FAbortFlag.load(std::memory_order_relaxed) || FTerminated.load();
    }
    // Lists the indexable files of Folders into Target (kept sorted and
    // without duplicates); false when an abort cut it short.
    bool ListFiles(const TStringArray &Folders, QStringList &Target, const QString &FileTypes,
                   const TStringArray &ExcludeFilters, const QString &RootFolder,
                   const TIndexableTypes &Types);
    void InvalidateFileListCache();
    void UpdateFileListCache(const QString &ProjectName, const QString &FileTypes,
                             const QStringList &Files);
    void WriteLog(const QString &Message);
    void ReapPreCacheThreads(bool All);
    void KeepDatabaseOpen(const QString &FileName);

    mutable std::mutex FLock;
    mutable std::condition_variable FWake; // the worker's event
    mutable std::condition_variable FIdle; // a pass ended, or the worker went to sleep
    bool FWakeSignal = false;
    std::atomic<bool> FTerminated{false};

    // Under FLock (the abort flag is also read without it by every step).
    std::atomic<bool> FAbortFlag{false};
    bool FScanningFlag = false;
    bool FProjectRequestPending = false;
    std::unique_ptr<TRequest> FProjectRequest;
    std::unique_ptr<TRequest> FNextProjectRequest; // waits for the running pass
    TLibraryScannerFileQueue FFileQueue;
    QStringList FCachedFileList;
    QString FCachedProjectName;
    QString FCachedFileTypes;
    bool FFilesListCacheValid = false;
    QString FLogFileName;
    TIndexableTypes FTypes;
    TLibraryScanStats FLastStats;
    std::uint64_t FPassCount = 0;

    std::atomic<int> FScannedFilesCount{0};

    // The worker's idle connection to the database it saved last.
    std::unique_ptr<TLibraryConnection> FKeptOpen;

    std::mutex FPreCacheLock;
    std::list<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> FPreCacheThreads;

    std::thread FWorker; // last: starts once everything above exists
};

// The program's one scanner, created at start-up; null before and after.
// Only the main thread creates, frees or reads this pointer.
extern TLibraryScannerThread *LibraryScanner;
void CreateLibraryScanner();
// Aborts (up to 5000 ms), ends and frees the scanner.
void FreeLibraryScanner();
// Starts a pre-cache thread of the program's scanner, when there is one.
void StartPreCacheFiles(const QString &ProjectName, const TStringArray &Folders,
                        const QString &FileTypes, const TStringArray &ExcludeFilters,
                        const QString &RootFolder);

// The file parsers of a pass. They append to Items; a file that cannot be
// read throws (std::exception), one that does not exist adds nothing.
void ScanPhpFile(const QString &FileName, TPhpItems &Items);
void ScanJsFile(const QString &FileName, TPArrJsItems &Items);

} // namespace language
