#include "language/index/externalLibraryAPI_scanner.h"

#include "IndexFixture.h"
#include "language/index/externalLibraryAPI_db.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <ctime>
#include <thread>

using namespace language;
using index_test::RawDb;

namespace {

const QString kProject = QStringLiteral("Site");

class LibraryScanner : public index_test::IndexTest {
protected:
    void SetUp() override
    {
        IndexTest::SetUp();
        Root = Path(QStringLiteral("site"));
        A = Write(QStringLiteral("site/css/a.css"), ".btn { } #main { }\n:root { --ink: #000 }\n");
        B = Write(QStringLiteral("site/css/b.css"), ".btn { } .Btn { } .other { }\n");
        Js = Write(QStringLiteral("site/js/app.js"),
                   "class App {\n  init() { }\n}\nfunction helper(a) { }\n");
        Php = Write(QStringLiteral("site/php/lib.php"),
                    "<?php\nclass Job {\n  public function run() { }\n}\nfunction util() { }\n");
        Html = Write(QStringLiteral("site/index.html"), "<p class=\"btn\">x</p>\n");
        Write(QStringLiteral("site/node_modules/dep/dep.js"), "function dep() { }\n");
        Log = Path(QStringLiteral("logs/library.log"));
        QDir().mkpath(QFileInfo(Log).path());
        Scanner = std::make_unique<TLibraryScannerThread>();
        Scanner->SetLogFileName(Log);
        Db = GetProjectLibraryDatabaseFileName(kProject);
    }
    void TearDown() override
    {
        Scanner.reset();
        IndexTest::TearDown();
    }

    bool Start(bool DontDeleteMissingFiles = false, const QStringList &Files = {})
    {
        return Scanner->StartScanning(kProject, QStringLiteral("*.*"), Files, {Root},
                                      {QStringLiteral("node_modules/*.*")}, Root,
                                      DontDeleteMissingFiles);
    }
    // A whole-project pass to its end.
    TLibraryScanStats Scan()
    {
        EXPECT_TRUE(Start());
        EXPECT_TRUE(Scanner->WaitUntilIdle(20000));
        return Scanner->LastPassStats();
    }
    void Rescan(const QString &File, const QString &Project = kProject)
    {
        Scanner->AddQueueItem(Project, File, QStringLiteral("*.*"), {}, Root);
    }

    QStringList LogLines() const
    {
        QString text = QString::fromLatin1(testing_support::readFile(Log));
        QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        static const QRegularExpression stamp(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}: "));
        for (QString &line : lines) {
            EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
            line.remove(stamp);
        }
        return lines;
    }
    QStringList Started() const { return LogLines().filter(QRegularExpression("^Started: ")); }
    QStringList Rows(const char *Sql) const { return RawDb(Db).Rows(Sql); }
    QString FileId(const QString &File) const
    {
        const QStringList ids =
            RawDb(Db).Rows(("SELECT id FROM files WHERE filename = '" + File + "'").toUtf8());
        return ids.value(0);
    }

    QString Root, A, B, Js, Php, Html, Log, Db;
    std::unique_ptr<TLibraryScannerThread> Scanner;
};

QString started(const QString &File)
{
    return QStringLiteral("Started: ") + File;
}

} // namespace

TEST_F(LibraryScanner, WholeProjectPassIndexesEveryKind)
{
    bRefreshCSSItemsFromFiles = false;
    bRefreshJsItemsFromFiles = false;
    bRefreshPhpItemsFromFiles = false;
    const TLibraryScanStats stats = Scan();
    EXPECT_TRUE(stats.Saved) << stats.Error.toStdString();
    EXPECT_EQ(stats.FilesListed, 4);
    EXPECT_EQ(stats.FilesParsed, 4);
    EXPECT_EQ(Scanner->ScannedFilesCount(), 4);
    EXPECT_TRUE(Scanner->SafeIsbRefreshCSSItemsFromFiles());
    EXPECT_TRUE(Scanner->SafeIsbRefreshJsItemsFromFiles());
    EXPECT_TRUE(Scanner->SafeIsbRefreshPhpItemsFromFiles());

    // Only indexable files, none under the excluded folder, none of HTML.
    EXPECT_EQ(Rows("SELECT filename FROM files ORDER BY filename"), (QStringList{A, B, Js, Php}));
    // A class in two sheets of one pass is stored once, for the first
    // sheet; Btn and btn are one class.
    EXPECT_EQ(Rows("SELECT c.itemtype, c.name, f.filename FROM cssitems c JOIN files f ON "
                   "c.filepath = f.id ORDER BY c.id"),
              (QStringList{"0|btn|" + A, "1|main|" + A, "2|--ink|" + A, "0|other|" + B}));
    EXPECT_EQ(Rows("SELECT name, level FROM jsitems ORDER BY id"),
              (QStringList{"App|1", "init|2", "helper|1"}));
    EXPECT_EQ(Rows("SELECT itemtype, name, classname FROM phpitems ORDER BY id"),
              (QStringList{"2|Job|", "3|run|Job", "3|util|"}));
    // The rows of one file are found through an index, not by reading
    // every item row.
    for (const char *table : {"phpitems", "jsitems", "cssitems"})
        EXPECT_TRUE(Rows(QByteArray("EXPLAIN QUERY PLAN DELETE FROM ") + table +
                         " WHERE filepath IN (SELECT value FROM json_each('[1]'))")
                        .join(u' ')
                        .contains(QStringLiteral("USING INDEX")))
            << table;

    const QStringList log = LogLines();
    EXPECT_EQ(log, (QStringList{started(A), "Finished: " + A, started(B), "Finished: " + B,
                                started(Js), "Finished: " + Js, started(Php), "Finished: " + Php,
                                "Saving project: Site", "Finished saving project: Site"}));

    // The same files again: nothing to parse or delete, still a save.
    QFile::remove(Log);
    const TLibraryScanStats again = Scan();
    EXPECT_EQ(again.FilesParsed, 0);
    EXPECT_EQ(again.FileRowsDeleted, 0);
    EXPECT_EQ(LogLines(), (QStringList{"Saving project: Site", "Finished saving project: Site"}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM cssitems"), QStringList{"4"});
}

TEST_F(LibraryScanner, ChangedResizedMissingAndNewFiles)
{
    ASSERT_TRUE(index_test::SetModificationTime(B, 2000000));
    Scan();
    const QString jsId = FileId(Js);
    const TFileStamp bBefore = GetFileStamp(B);

    // a.css: the same size, a new time. b.css: a new size, the same time.
    // lib.php: deleted. new.mjs: added.
    Write(QStringLiteral("site/css/a.css"), ".new { } #main { }\n:root { --ink: #000 }\n");
    ASSERT_TRUE(index_test::SetModificationTime(A, 3000000));
    Write(QStringLiteral("site/css/b.css"), ".btn { } .Btn { } .other { } .more { }\n");
    ASSERT_TRUE(index_test::SetModificationTime(B, 2000000));
    ASSERT_EQ(GetFileStamp(B).Age, bBefore.Age);
    ASSERT_NE(GetFileStamp(B).Size, bBefore.Size);
    QFile::remove(Php);
    const QString added = Write(QStringLiteral("site/js/new.mjs"), "export function fresh() { }\n");

    QFile::remove(Log);
    const TLibraryScanStats stats = Scan();
    EXPECT_TRUE(stats.Saved) << stats.Error.toStdString();
    EXPECT_EQ(stats.FileRowsDeleted, 3);
    EXPECT_EQ(Started(), (QStringList{started(A), started(B), started(added)}));

    EXPECT_EQ(Rows("SELECT filename FROM files ORDER BY filename"), (QStringList{A, B, Js, added}));
    EXPECT_EQ(FileId(Js), jsId); // unchanged files keep their rows
    EXPECT_EQ(Rows("SELECT name FROM cssitems ORDER BY name"),
              (QStringList{"--ink", "btn", "main", "more", "new", "other"}));
    EXPECT_TRUE(Rows("SELECT name FROM phpitems").isEmpty());
    EXPECT_EQ(Rows("SELECT name FROM jsitems WHERE name = 'fresh'").size(), 1);
}

TEST_F(LibraryScanner, SingleFileRescans)
{
    Scan();
    const QString aId = FileId(A);
    Write(QStringLiteral("site/css/a.css"), ".saved { }\n");
    QFile::remove(Log);
    Rescan(A);
    ASSERT_TRUE(Scanner->WaitUntilIdle(10000));
    EXPECT_TRUE(Scanner->LastPassStats().SingleFile);
    EXPECT_EQ(Started(), QStringList{started(A)});
    EXPECT_NE(FileId(A), aId);
    EXPECT_EQ(Rows("SELECT c.name FROM cssitems c JOIN files f ON c.filepath = f.id WHERE "
                   "f.filename LIKE '%a.css'"),
              QStringList{"saved"});

    // A page that is not indexable: no items, but a row, which the next
    // whole-project pass removes again.
    Rescan(Html);
    ASSERT_TRUE(Scanner->WaitUntilIdle(10000));
    EXPECT_FALSE(FileId(Html).isEmpty());
    Scan();
    EXPECT_TRUE(FileId(Html).isEmpty());
}

TEST_F(LibraryScanner, QueueTakesEachFileOncePerProject)
{
    Scan();
    // Keep the worker waiting on the database while requests arrive.
    auto holder = std::make_unique<RawDb>(Db);
    ASSERT_EQ(holder->Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Start()); // a pass is running: refused, nothing changed
    // The worker has taken the pass up before the files come: a file queued while the
    // request still waits for it goes first (a slow start of the worker, under the thread
    // sanitizer, ran a.css before the pass, and the a.css asked for after that again).
    QElapsedTimer taken;
    taken.start();
    while (Scanner->ProjectScanWaitsForTheWorker() && taken.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(Scanner->ProjectScanWaitsForTheWorker());
    Rescan(A);
    Rescan(A);
    Rescan(A, QStringLiteral("Other"));
    Rescan(B);
    Rescan(A);
    EXPECT_EQ(Scanner->QueuedFileCount(), 3);
    const std::uint64_t passes = Scanner->PassCount();
    QFile::remove(Log);
    holder.reset();
    ASSERT_TRUE(Scanner->WaitUntilIdle(10000));
    EXPECT_EQ(Scanner->PassCount(), passes + 4);
    // First in, first out, after the pass that was running.
    EXPECT_EQ(Started(), (QStringList{started(A), started(A), started(B)}));
    EXPECT_TRUE(QFileInfo::exists(GetProjectLibraryDatabaseFileName(QStringLiteral("Other"))));
}

TEST_F(LibraryScanner, AbortEndsAPassWithinTheLimit)
{
    // Idle: returns at once.
    QElapsedTimer t;
    t.start();
    Scanner->AbortScanningAndWait(5000);
    EXPECT_LT(t.elapsed(), 100);

    Scan();
    auto holder = std::make_unique<RawDb>(Db);
    ASSERT_EQ(holder->Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    bRefreshCSSItemsFromFiles = false;
    const std::uint64_t passes = Scanner->PassCount();
    ASSERT_TRUE(Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // waiting for the lock now
    t.restart();
    Scanner->AbortScanningAndWait(5000);
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_FALSE(Scanner->IsScanning());
    EXPECT_EQ(Scanner->PassCount(), passes + 1);
    EXPECT_TRUE(Scanner->LastPassStats().Aborted);
    EXPECT_TRUE(Scanner->LastPassStats().Error.isEmpty());
    holder.reset();

    // While the abort stands, a queued file waits, without a pass and
    // without the worker spinning.
    Write(QStringLiteral("site/css/a.css"), ".queued { }\n");
    Rescan(A);
    const std::clock_t cpu = std::clock();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_LT(double(std::clock() - cpu) / CLOCKS_PER_SEC, 0.15);
    EXPECT_TRUE(Scanner->WaitUntilIdle(1000));
    EXPECT_EQ(Scanner->PassCount(), passes + 1);
    EXPECT_EQ(Scanner->QueuedFileCount(), 1);
    EXPECT_FALSE(bRefreshCSSItemsFromFiles);

    // The next whole-project request clears the abort: the queued file and
    // the project both get their pass.
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Scanner->WaitUntilIdle(10000));
    EXPECT_EQ(Scanner->PassCount(), passes + 3);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM cssitems WHERE name = 'queued'"), QStringList{"1"});
    EXPECT_TRUE(bRefreshCSSItemsFromFiles);
}

TEST_F(LibraryScanner, AbortWhileParsingAManyFileProject)
{
    const QByteArray body =
        QByteArray("function f(a, b) { return a + b; }\nvar o = { x: 1 };\n").repeated(40);
    for (int i = 0; i < 1500; ++i)
        Write(QStringLiteral("site/many/f%1.js").arg(i, 4, 10, QLatin1Char('0')), body);
    ASSERT_TRUE(Start());
    // Abort once the pass is parsing.
    QElapsedTimer t;
    t.start();
    while (Started().isEmpty() && t.elapsed() < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(Started().isEmpty());
    t.restart();
    Scanner->AbortScanningAndWait(5000);
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_FALSE(Scanner->IsScanning());
    const TLibraryScanStats stats = Scanner->LastPassStats();
    ASSERT_TRUE(stats.Aborted) << "the pass ended before the abort";
    // An aborted pass saves nothing of what it parsed.
    EXPECT_GT(stats.FilesParsed, 0);
    EXPECT_FALSE(stats.Saved);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM files"), QStringList{"0"});
}

TEST_F(LibraryScanner, FailedFilesAndFailedSavesAreTriedAgain)
{
    // A file that cannot be read is not recorded as indexed.
    QDir().mkpath(Path(QStringLiteral("site/folder.js")));
    Rescan(Path(QStringLiteral("site/folder.js")));
    ASSERT_TRUE(Scanner->WaitUntilIdle(10000));
    EXPECT_EQ(Scanner->LastPassStats().FilesFailed, 1);
    EXPECT_TRUE(FileId(Path(QStringLiteral("site/folder.js"))).isEmpty());
    EXPECT_EQ(LogLines().filter(QStringLiteral("Failed: ")).size(), 1);

    // A save that fails half-way (here the JavaScript table is missing)
    // leaves no file rows and no items of the pass.
    RawDb(Db).Exec("ALTER TABLE jsitems RENAME TO jsitems_away");
    const TLibraryScanStats failed = Scan();
    EXPECT_FALSE(failed.Saved);
    EXPECT_NE(failed.Error.indexOf(QStringLiteral("jsitems")), -1) << failed.Error.toStdString();
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM files"), QStringList{"0"});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM phpitems"), QStringList{"0"});
    EXPECT_EQ(LogLines().filter(QStringLiteral("Saving project failed: Site")).size(), 1);

    RawDb(Db).Exec("ALTER TABLE jsitems_away RENAME TO jsitems");
    const TLibraryScanStats retried = Scan();
    EXPECT_TRUE(retried.Saved);
    EXPECT_EQ(retried.FilesParsed, 4);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM files"), QStringList{"4"});
}

TEST_F(LibraryScanner, CachedFileListForThePrompt)
{
    const QStringList expected{A, B, Js, Php};
    const auto list = [&] {
        return Scanner->GetFilesList(kProject, QStringLiteral("*.*"), {Root},
                                     {QStringLiteral("node_modules/*.*")}, Root);
    };
    EXPECT_EQ(list(), expected);
    EXPECT_EQ(Scanner->ScannedFilesCount(), 4);
    // Served from the cache: a new file is not seen ...
    const QString added = Write(QStringLiteral("site/css/added.css"), ".x { }\n");
    EXPECT_EQ(list(), expected);
    // ... until the cache is invalidated: by an abort ...
    Scanner->AbortScanningAndWait(0);
    EXPECT_EQ(list().size(), 5);
    // ... or by a whole-project request.
    const QString later = Write(QStringLiteral("site/css/later.css"), ".y { }\n");
    EXPECT_EQ(list().size(), 5);
    Scan();
    EXPECT_EQ(list().size(), 6);
    EXPECT_EQ(Scanner->ScannedFilesCount(), 6);

    // The pre-cache thread fills the cache in the background: files it saw
    // are listed from the cache after they are gone.
    Scanner->AbortScanningAndWait(0);
    const QString early = Write(QStringLiteral("site/css/early.css"), ".z { }\n");
    Scanner->StartPreCacheFiles(kProject, {Root}, QStringLiteral("*.*"),
                                {QStringLiteral("node_modules/*.*")}, Root);
    QElapsedTimer t;
    t.start();
    while (Scanner->ScannedFilesCount() != 7 && t.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QFile::remove(early);
    QFile::remove(later);
    EXPECT_EQ(list().size(), 7);
    EXPECT_TRUE(list().contains(early));
    (void)added;
}

TEST_F(LibraryScanner, ProjectWithoutANameWritesNothing)
{
    ASSERT_TRUE(
        Scanner->StartScanning(QString(), QStringLiteral("*.*"), {}, {Root}, {}, Root, false));
    ASSERT_TRUE(Scanner->WaitUntilIdle(10000));
    EXPECT_FALSE(QFileInfo::exists(GetProjectLibraryDatabaseFileName(QString())));
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(LibraryScanner, MainThreadWorksBesideAPass)
{
    // What the main thread does while the worker scans: parse documents with
    // the same parsers, read the database, ask for the file list and the
    // refresh flags, queue saved files. Run under the thread sanitizer, this
    // is the test that finds shared state.
    for (int i = 0; i < 60; ++i) {
        Write(QStringLiteral("site/gen/s%1.css").arg(i), ".c" + QByteArray::number(i) + " { }\n");
        Write(QStringLiteral("site/gen/j%1.js").arg(i),
              "function f" + QByteArray::number(i) + "() { }\n");
        Write(QStringLiteral("site/gen/p%1.php").arg(i),
              "<?php class K" + QByteArray::number(i) + " { }\n");
    }
    const std::uint64_t before = Scanner->PassCount();
    ASSERT_TRUE(Start());
    int rounds = 0;
    while (Scanner->PassCount() == before || rounds < 3) {
        TCSSItems css;
        ParseCssItems(A, css, true);
        TPArrJsItems js;
        int level = 0;
        ParseJsItems(QStringLiteral("class A { m() { } }"), false, level, Js, true, js);
        TPhpItems php;
        ScanPhpFile(Php, php);
        TCSSItems stored;
        LoadCssItemsFromDatabase(stored, kProject);
        Scanner->GetFilesList(kProject, QStringLiteral("*.*"), {Root}, {}, Root);
        Scanner->SafeIsbRefreshCSSItemsFromFiles();
        bRefreshCSSItemsFromFiles = false;
        Rescan(Js);
        ++rounds;
    }
    ASSERT_TRUE(Scanner->WaitUntilIdle(20000));
    TCSSItems stored;
    LoadCssItemsFromDatabase(stored, kProject);
    EXPECT_GE(stored.size(), 60);
}

TEST_F(LibraryScanner, DatabaseDeletedBetweenPasses)
{
    // The worker keeps a connection to the database it saves; a database
    // deleted under it (here without its log files) is let go, and the new
    // one is built whole, not mixed with the old one's log. The first pass
    // (large enough to span many pages) is folded into the file, so the log
    // holds only the pages the second pass touched: replayed onto a new file
    // they would point at pages it does not have.
    QString big;
    for (int i = 0; i < 3000; ++i)
        big += QStringLiteral(".rule%1 { }\n").arg(i);
    Write(QStringLiteral("site/css/big.css"), big.toUtf8());
    Scan();
    ASSERT_EQ(RawDb(Db).Exec("PRAGMA wal_checkpoint(TRUNCATE)"), 0);
    Write(QStringLiteral("site/css/b.css"), ".changed { } .again { }\n");
    Scan();
    ASSERT_GT(QFileInfo(Db + QStringLiteral("-wal")).size(), 0);
    ASSERT_TRUE(QFile::remove(Db));
    Write(QStringLiteral("site/css/a.css"), ".after { }\n");
    const TLibraryScanStats stats = Scan();
    EXPECT_TRUE(stats.Saved) << stats.Error.toStdString();
    EXPECT_EQ(Rows("PRAGMA integrity_check"), QStringList{"ok"});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM files"), QStringList{"5"});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM cssitems WHERE name LIKE 'rule%'"), QStringList{"3000"});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM cssitems WHERE name = 'after'"), QStringList{"1"});
}

TEST_F(LibraryScanner, RequestMeetingARunningPassWaitsForIt)
{
    Scan();
    const std::uint64_t passes = Scanner->PassCount();
    CreateLibraryDatabase(QStringLiteral("Other"));
    auto holder = std::make_unique<RawDb>(Db);
    ASSERT_EQ(holder->Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    Write(QStringLiteral("site/css/c.css"), ".late { }\n");
    ASSERT_TRUE(Start()); // held up by the lock
    const auto queue = [&] {
        return Scanner->StartOrQueueScanning(QStringLiteral("Other"), QStringLiteral("*.*"), {},
                                             {Root}, {}, Root, false);
    };
    EXPECT_FALSE(Scanner->StartScanning(QStringLiteral("Other"), QStringLiteral("*.*"), {},
                                        {Root}, {}, Root, false));
    EXPECT_FALSE(Scanner->HasQueuedProjectScan()); // the plain request was refused
    EXPECT_FALSE(queue());
    EXPECT_TRUE(Scanner->HasQueuedProjectScan());
    holder.reset();
    ASSERT_TRUE(Scanner->WaitUntilIdle(20000));
    EXPECT_EQ(Scanner->PassCount(), passes + 2);
    EXPECT_FALSE(Scanner->HasQueuedProjectScan());
    EXPECT_EQ(RawDb(GetProjectLibraryDatabaseFileName(QStringLiteral("Other")))
                  .Rows("SELECT name FROM cssitems WHERE name = 'late'"),
              QStringList{QStringLiteral("late")});

    // An abort withdraws a request that still waits.
    holder = std::make_unique<RawDb>(Db);
    ASSERT_EQ(holder->Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    ASSERT_TRUE(Start());
    EXPECT_FALSE(queue());
    Scanner->AbortScanningAndWait(5000);
    EXPECT_FALSE(Scanner->HasQueuedProjectScan());
    EXPECT_FALSE(Scanner->IsScanning());
}
