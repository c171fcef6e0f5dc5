// Outlines of real JavaScript bundles: target 30 MB/s and more.
//
//   CORVANE_JS_BUNDLES  files separated by ":" (minified and unminified library
//                       bundles of a few MB); without it the bundle benchmarks skip.
//   CORVANE_JS_TREE     a node_modules folder: every .js file under it is parsed
//                       once, each under a time limit (CORVANE_JS_LIMIT_MS, default
//                       5000); the count and the slowest files are reported.
//   CORVANE_JS_DUMP     with a number N, prints each bundle's tree N levels deep.

#include "language/langutil_jsitems.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using namespace language;

// One file held in memory for the whole run. The text is decoded beforehand, so timed loops hold
// no disk reads or UTF-8 decoding. The byte count is the size on disk, which throughput is based
// on, not the number of UTF-16 units in the text.
struct Bundle {
    QString path;
    QString text;
    qint64 bytes = 0;
};

// Read on the first call and shared by the benchmarks after that. A path that can't be opened
// leaves no gap: if the second of three fails, the third takes slot 1.
const std::vector<Bundle> &bundles()
{
    static const std::vector<Bundle> list = [] {
        std::vector<Bundle> v;
        const QString env = qEnvironmentVariable("CORVANE_JS_BUNDLES");
        for (const QString &p : env.split(u':', Qt::SkipEmptyParts)) {
            QFile f(p);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            v.push_back({p, QString::fromUtf8(bytes), bytes.size()});
        }
        return v;
    }();
    return list;
}

// Totals over one outline. The recursive count fills them in, except the top-level number, which
// the caller sets from the root list.
struct TreeStats {
    int items = 0;
    int top = 0;
    int depth = 0;
    int refs = 0;
};

// Adds to the totals already in the struct, so each outline needs a fresh one. References are
// counted as items too, and their children are visited.
void count(const TPArrJsItems &items, int level, TreeStats &s)
{
    s.depth = std::max(s.depth, level);
    for (const auto &i : items) {
        ++s.items;
        s.refs += i->IsRef ? 1 : 0;
        count(i->Childs, level + 1, s);
    }
}

// Prints the levels below the limit: with 2, the root items and their direct children. References
// are left out with everything under them, and don't use up the allowance of 25 per list.
void dump(const TPArrJsItems &items, int level, int maxLevel)
{
    if (level >= maxLevel)
        return;
    int shown = 0;
    for (const auto &i : items) {
        if (i->IsRef)
            continue;
        // The 26th printable item becomes a single "..." line and ends this list; lists of other
        // parents start their own count.
        if (++shown > 25) {
            std::fprintf(stderr, "%*s...\n", level * 2, "");
            break;
        }
        // The empty string padded to twice the level makes the indent. The number in brackets is
        // the size of the whole child list, including references that the dump leaves out.
        std::fprintf(stderr, "%*s%d %s  %s  (%zu)\n", level * 2, "", int(i->ItemType),
                     qPrintable(i->Name), qPrintable(i->Text.left(60)), i->Childs.size());
        dump(i->Childs, level + 1, maxLevel);
    }
}

void BM_OutlineBundle(benchmark::State &state)
{
    const auto &list = bundles();
    // Eight slots are registered whatever the variable holds, so the surplus ones are skipped
    // here. With three readable files, slots 3 to 7 report this message.
    if (size_t(state.range(0)) >= list.size()) {
        state.SkipWithError("CORVANE_JS_BUNDLES names no file for this slot");
        return;
    }
    const Bundle &b = list[size_t(state.range(0))];
    state.SetLabel(QFileInfo(b.path).fileName().toStdString());
    TPArrJsItems items;
    for (auto _ : state) {
        int caret = 0;
        ParseJsItems(b.text, false, caret, b.path, true, items);
        benchmark::DoNotOptimize(items.data());
    }
    // Counted after the loop from the last parse's result, so the walk adds nothing to the
    // measured time.
    TreeStats s;
    count(items, 1, s);
    state.counters["items"] = s.items;
    state.counters["top"] = s.top = int(items.size());
    state.counters["depth"] = s.depth;
    state.counters["refs"] = s.refs;
    state.SetBytesProcessed(int64_t(state.iterations()) * b.bytes);
    // An unset or non-numeric variable reads as 0, which means no dump.
    const int dumpLevels = qEnvironmentVariableIntValue("CORVANE_JS_DUMP");
    if (dumpLevels > 0) {
        std::fprintf(stderr, "--- %s\n", qPrintable(b.path));
        dump(items, 0, dumpLevels);
    }
}
BENCHMARK(BM_OutlineBundle)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// Every bundle once per iteration: the throughput over the whole set.
void BM_OutlineAllBundles(benchmark::State &state)
{
    const auto &list = bundles();
    if (list.empty()) {
        state.SkipWithError("CORVANE_JS_BUNDLES not set");
        return;
    }
    int64_t bytes = 0;
    for (const Bundle &b : list)
        bytes += b.bytes;
    TPArrJsItems items;
    int total = 0;
    for (auto _ : state) {
        total = 0;
        for (const Bundle &b : list) {
            int caret = 0;
            ParseJsItems(b.text, false, caret, b.path, true, items);
            total += int(items.size());
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["files"] = double(list.size());
    state.counters["MB"] = double(bytes) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_OutlineAllBundles)->Unit(benchmark::kMillisecond);

// Every .js file of a package tree once; a file past the limit ends the run
// with its name, so a hang is reported rather than waited for.
void BM_OutlineNodeModules(benchmark::State &state)
{
    const QString root = qEnvironmentVariable("CORVANE_JS_TREE");
    if (root.isEmpty()) {
        state.SkipWithError("CORVANE_JS_TREE not set");
        return;
    }
    const int limitMs = qEnvironmentVariableIsSet("CORVANE_JS_LIMIT_MS")
                            ? qEnvironmentVariableIntValue("CORVANE_JS_LIMIT_MS")
                            : 5000;
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.js")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Directory iteration has no fixed order; sorting makes runs comparable. The list must not
    // change from here on, as the watchdog looks up names in it by index.
    files.sort();

    struct Timing {
        double ms;
        qint64 bytes;
        int items;
        QString path;
    };
    std::vector<Timing> timings;
    qint64 totalBytes = 0;
    // Index of the file being parsed, or -1 between parses, when the watchdog has nothing to time.
    std::atomic<int> current{-1};
    std::atomic<qint64> startedNs{0};
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        using namespace std::chrono;
        while (!done) {
            std::this_thread::sleep_for(milliseconds(50));
            const int c = current;
            const qint64 since = startedNs;
            if (c < 0)
                continue;
            const qint64 now =
                duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
            // Widened before multiplying: 5000 ms is 5,000,000,000 ns, more than a 32-bit int
            // holds.
            if (now - since > qint64(limitMs) * 1000000) {
                std::fprintf(stderr, "TIME LIMIT: %s took over %d ms\n", qPrintable(files[c]),
                             limitMs);
                std::fflush(stderr);
                // A stuck parse can't be interrupted from this thread, so the process ends at
                // once, without destructors or stream flushing, hence the flush above. The exit
                // status is 3.
                std::_Exit(3);
            }
        }
    });
    for (auto _ : state) {
        for (int i = 0; i < files.size(); ++i) {
            QFile f(files[i]);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            const QString text = QString::fromUtf8(bytes);
            using namespace std::chrono;
            // The start time is stored before the index. The watchdog reads them in the opposite
            // order, so it can't pair a new index with the previous file's start and report a
            // time-out too early.
            startedNs = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
            current = i;
            // Times the parse alone; reading, decoding and counting stay outside it, though the
            // benchmark's own time includes them.
            QElapsedTimer t;
            t.start();
            TPArrJsItems items;
            int caret = 0;
            ParseJsItems(text, false, caret, files[i], true, items);
            const double ms = t.nsecsElapsed() / 1e6;
            current = -1;
            TreeStats s;
            count(items, 1, s);
            timings.push_back({ms, bytes.size(), s.items, files[i]});
            totalBytes += bytes.size();
        }
    }
    // Must come before the join, or the watchdog would loop forever. The join can wait for the
    // rest of a 50 ms sleep.
    done = true;
    watchdog.join();
    std::sort(timings.begin(), timings.end(),
              [](const Timing &a, const Timing &b) { return a.ms > b.ms; });
    double totalMs = 0;
    for (const Timing &t : timings)
        totalMs += t.ms;
    state.counters["files"] = double(timings.size());
    state.counters["MB"] = double(totalBytes) / 1e6;
    state.counters["parse_s"] = totalMs / 1000;
    std::fprintf(stderr, "%zu files, %.1f MB, %.2f s of parsing; slowest:\n", timings.size(),
                 double(totalBytes) / 1e6, totalMs / 1000);
    for (size_t i = 0; i < std::min<size_t>(10, timings.size()); ++i)
        std::fprintf(stderr, "  %8.1f ms %9lld bytes %6d items  %s\n", timings[i].ms,
                     static_cast<long long>(timings[i].bytes), timings[i].items,
                     qPrintable(timings[i].path));
}
// One iteration, because each further one would add every file to the timings and totals again.
BENCHMARK(BM_OutlineNodeModules)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
