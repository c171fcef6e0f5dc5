// The symbol-index scanner on a real tree: every CSS, JavaScript and PHP
// file of a large node_modules folder and of the PHP libraries Debian
// installs under /usr/share/php.
//
//   BM_WholeProjectScan  one whole-project pass into a fresh database:
//                        files/s, MB/s, items and database bytes per 1,000 items
//   BM_RescanAfterSave   a saved file queued and rescanned in the full
//                        database (target: at most 50 ms)
//
// The tree is CORVANE_INDEX_TREE (":"-separated folders), by default
// /tmp/idxscratch/node_modules:/usr/share/php (npm install a few popular
// packages into /tmp/idxscratch first).
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BENCH=ON
//   cmake --build build-bench --target bench_libraryscanner
//   build-bench/bin/bench_libraryscanner

#include "foundation/registryAPI.h"
#include "language/index/externalLibraryAPI_db.h"
#include "language/index/externalLibraryAPI_scanner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace language;

namespace {

const QString kProject = QStringLiteral("bench");

QStringList treeFolders()
{
    QString tree = qEnvironmentVariable("CORVANE_INDEX_TREE");
    if (tree.isEmpty())
        tree = QStringLiteral("/tmp/idxscratch/node_modules:/usr/share/php");
    QStringList folders;
    for (const QString &folder : tree.split(u':', Qt::SkipEmptyParts))
        if (QFileInfo(folder).isDir())
            folders << folder;
    return folders;
}

QTemporaryDir &settings()
{
    static QTemporaryDir dir;
    static bool set = false;
    if (!set) {
        set = true;
        foundation::SetSettingsFolder(dir.path() + QStringLiteral("/settings/"));
    }
    return dir;
}

TLibraryScannerThread &scanner()
{
    static TLibraryScannerThread s;
    return s;
}

qint64 databaseBytes()
{
    return QFileInfo(GetProjectLibraryDatabaseFileName(kProject)).size();
}

qint64 walBytes()
{
    return QFileInfo(GetProjectLibraryDatabaseFileName(kProject) + QStringLiteral("-wal")).size();
}

qint64 countRows(const char *Table)
{
    auto db = OpenLibraryDatabase(GetProjectLibraryDatabaseFileName(kProject));
    if (!db->Connect(false))
        return -1;
    TLibraryQuery q(*db, (QByteArray("SELECT COUNT(*) AS n FROM ") + Table).constData());
    return q.Next() ? q.Integer("n") : -1;
}

bool databaseIntact()
{
    auto db = OpenLibraryDatabase(GetProjectLibraryDatabaseFileName(kProject));
    if (!db->Connect(false))
        return false;
    TLibraryQuery q(*db, "PRAGMA integrity_check");
    return q.Next() && q.Text(0) == QLatin1String("ok");
}

// One whole pass into an empty database; false when it did not finish.
bool fullScan(TLibraryScanStats &Stats)
{
    settings();
    QFile::remove(GetProjectLibraryDatabaseFileName(kProject));
    CreateLibraryDatabase(kProject);
    if (!scanner().StartScanning(kProject, QStringLiteral("*.*"), {}, treeFolders(), {}, QString(),
                                 false))
        return false;
    if (!scanner().WaitUntilIdle(30 * 60 * 1000))
        return false;
    Stats = scanner().LastPassStats();
    return Stats.Saved;
}

void BM_WholeProjectScan(benchmark::State &State)
{
    if (treeFolders().isEmpty()) {
        State.SkipWithError("no tree: set CORVANE_INDEX_TREE");
        return;
    }
    TLibraryScanStats stats;
    for (auto _ : State) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!fullScan(stats)) {
            State.SkipWithError(("the pass failed: " + stats.Error).toUtf8().constData());
            return;
        }
        State.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    const double seconds = stats.Milliseconds / 1000.0;
    const qint64 items = countRows("phpitems") + countRows("cssitems") + countRows("jsitems");
    State.counters["files"] = stats.FilesParsed;
    State.counters["failed"] = stats.FilesFailed;
    State.counters["MB"] = stats.BytesParsed / 1e6;
    State.counters["files/s"] = stats.FilesParsed / seconds;
    State.counters["MB/s"] = stats.BytesParsed / 1e6 / seconds;
    State.counters["items"] = double(items);
    State.counters["css_dropped"] = stats.CssItemsDropped;
    State.counters["db_MB"] = databaseBytes() / 1e6;
    State.counters["intact"] = databaseIntact();
    State.counters["wal_MB"] = walBytes() / 1e6;
    State.counters["db_bytes_per_1000_items"] = items ? databaseBytes() * 1000.0 / items : 0;
}

// A mid-sized file of a kind from the tree: the one nearest 20 KB.
QString sampleFile(const QString &Extension)
{
    QString best;
    qint64 bestDistance = -1;
    for (const QString &folder : treeFolders()) {
        QDirIterator it(folder, {QStringLiteral("*.") + Extension}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            const qint64 distance = qAbs(info.size() - 20000);
            if (bestDistance < 0 || distance < bestDistance) {
                best = info.filePath();
                bestDistance = distance;
            }
        }
    }
    return best;
}

void BM_RescanAfterSave(benchmark::State &State, const char *Extension)
{
    static bool scanned = false;
    static TLibraryScanStats full;
    if (!scanned) {
        scanned = true;
        if (!fullScan(full)) {
            State.SkipWithError("the whole pass failed");
            return;
        }
    }
    // A copy inside the tree's database, saved again before each rescan.
    const QString original = sampleFile(QString::fromLatin1(Extension));
    if (original.isEmpty()) {
        State.SkipWithError("no such file in the tree");
        return;
    }
    QFile in(original);
    in.open(QIODevice::ReadOnly);
    const QByteArray text = in.readAll();
    const QString saved = settings().path() + QStringLiteral("/saved.") + Extension;
    for (auto _ : State) {
        QFile out(saved);
        out.open(QIODevice::WriteOnly);
        out.write(text);
        out.close();
        const auto t0 = std::chrono::steady_clock::now();
        scanner().AddQueueItem(kProject, saved, QStringLiteral("*.*"), {}, QString());
        scanner().WaitUntilIdle(60000);
        State.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    const TLibraryScanStats stats = scanner().LastPassStats();
    State.counters["file_KB"] = text.size() / 1e3;
    State.counters["intact"] = databaseIntact();
    // The log a whole pass grew is cut back by the first save after it.
    State.counters["wal_MB"] = walBytes() / 1e6;
    State.counters["parsed"] = stats.FilesParsed;
    State.counters["db_items"] =
        double(countRows("phpitems") + countRows("cssitems") + countRows("jsitems"));
}

} // namespace

BENCHMARK(BM_WholeProjectScan)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RescanAfterSave, css, "css")
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RescanAfterSave, js, "js")
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RescanAfterSave, php, "php")
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
