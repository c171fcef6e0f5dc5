// Find in files over a real tree (a large node_modules folder, taken from
// CORVANE_BENCH_NODE_MODULES, by default /tmp/search-nm/node_modules, made by
// bench/make_search_tree.sh), side by side with ripgrep on the same tree,
// pattern and masks. Before timing, both runs are compared file by file: the
// same files with the same number of hits. Target: ours within 1.5x of
// ripgrep's time.
//
// ripgrep is told to see what Find in Files sees: every file whatever the
// ignore files say (--no-ignore), hidden files but not hidden folders,
// symbolic links followed, masks without regard to case, and every file
// searched as text (Find in Files reads each file in its encoding and never
// gives up on one because of a NUL byte).
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BENCH=ON
//   cmake --build build-bench --target bench_findinfiles && build-bench/bin/bench_findinfiles

#include "search/infiles/filesearch.h"

#include "foundation/proclib.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sys/resource.h>

namespace {

const char kMasks[] = "*.js;*.ts;*.css;*.json;*.md";

// What the user searches for: literals, a whole word, and regular
// expressions with and without a literal that every match holds.
struct TCase {
    const char *Name;
    const char *Pattern;
    bool Regex = false;
    bool WholeWord = false;
};
const TCase kCases[] = {
    {"literal/function", "function"},
    {"literal/querySelector", "querySelector"},
    {"word/window", "window", false, true},
    {"regex/querySelectorAll", "querySelector(All)?\\(['\"]#", true},
    {"regex/useHook", "\\buse[A-Z][a-z]+\\(", true},
    {"regex/hexColour", "#[0-9a-fA-F]{6}\\b", true},
};

QString treeRoot()
{
    const QByteArray env = qgetenv("CORVANE_BENCH_NODE_MODULES");
    return QDir::cleanPath(env.isEmpty() ? QStringLiteral("/tmp/search-nm/node_modules")
                                         : QString::fromLocal8Bit(env));
}

QString ripgrep()
{
    return QStandardPaths::findExecutable(QStringLiteral("rg"));
}

using TCounts = QMap<QString, int>;

TCounts runOurs(const TCase &Case, bool Fragments, int *Files = nullptr)
{
    search::TFileSearchRequest r;
    r.Folder = treeRoot();
    r.Filter = QString::fromLatin1(kMasks);
    r.FindText = QString::fromLatin1(Case.Pattern);
    r.Regex = Case.Regex;
    r.WholeWord = Case.WholeWord;
    r.MatchCase = true;
    r.Fragments = Fragments;
    std::atomic<bool> stop{false};
    TCounts counts;
    const search::TFileSearchSummary s =
        search::RunFileSearch(r, stop, [&](search::TFileSearchBatch &&Batch) {
            for (const search::TFileSearchHit &h : Batch.Hits)
                counts.insert(h.File.Name, h.File.itCount);
        });
    if (Files)
        *Files = s.Files;
    return counts;
}

// Lines: every hit with its line, as the results list shows them (file,
// line, column and the text around), rather than counts alone.
TCounts runRipgrep(const TCase &Case, bool Lines = false)
{
    QStringList args{"--no-ignore", "--hidden", "-L", "-a", "--iglob", "!.*/"};
    if (!Case.Regex)
        args << QStringLiteral("-F");
    // Its word characters hold the underscore, ours do not: the word rows
    // may differ in a few hits.
    if (Case.WholeWord)
        args << QStringLiteral("-w");
    args << QStringLiteral("-e") << QString::fromLatin1(Case.Pattern);
    args << (Lines ? QStringLiteral("--vimgrep") : QStringLiteral("--count-matches"));
    for (const QString &m : QString::fromLatin1(kMasks).split(u';'))
        args << QStringLiteral("--iglob") << m;
    args << treeRoot();
    QProcess rg;
    rg.start(ripgrep(), args);
    rg.waitForFinished(-1);
    TCounts counts;
    const QByteArray out = rg.readAllStandardOutput();
    if (Lines) {
        // "path:line:column:text", one line per hit (the tree's paths hold
        // no colon).
        for (const QByteArray &line : out.split('\n')) {
            const qsizetype at = line.indexOf(':');
            if (at > 0)
                ++counts[QString::fromUtf8(line.left(at))];
        }
        return counts;
    }
    for (const QByteArray &line : out.split('\n')) {
        const qsizetype colon = line.lastIndexOf(':');
        if (colon > 0)
            counts.insert(QString::fromUtf8(line.left(colon)), line.mid(colon + 1).toInt());
    }
    return counts;
}

// CPU seconds (user and system, every thread) spent by this process, or by
// the child processes it has waited for: under a loaded machine the wall
// time swings, the work done much less.
double cpuSeconds(int Who)
{
    rusage u{};
    getrusage(Who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int total(const TCounts &C)
{
    int n = 0;
    for (int v : C)
        n += v;
    return n;
}

// The two runs must agree before their times mean anything (the word rows
// are told apart, not failed).
bool sameHits(const TCase &Case)
{
    const TCounts ours = runOurs(Case, false);
    const TCounts theirs = runRipgrep(Case);
    if (ours == theirs) {
        std::printf("%s \"%s\": the same %d files and %d hits as ripgrep\n", Case.Name,
                    Case.Pattern, int(ours.size()), total(ours));
        return true;
    }
    std::printf("%s \"%s\": ours %d files / %d hits, ripgrep %d files / %d hits\n", Case.Name,
                Case.Pattern, int(ours.size()), total(ours), int(theirs.size()), total(theirs));
    int shown = 0;
    for (auto it = ours.begin(); it != ours.end() && shown < 10; ++it)
        if (theirs.value(it.key(), -1) != it.value()) {
            std::printf("  %s: ours %d, ripgrep %d\n", qPrintable(it.key()), it.value(),
                        theirs.value(it.key(), -1));
            ++shown;
        }
    for (auto it = theirs.begin(); it != theirs.end() && shown < 10; ++it)
        if (!ours.contains(it.key())) {
            std::printf("  %s: only ripgrep, %d\n", qPrintable(it.key()), it.value());
            ++shown;
        }
    return Case.WholeWord;
}

void BM_FindInFiles(benchmark::State &State, TCase Case)
{
    int files = 0;
    TCounts hits;
    const double cpu = cpuSeconds(RUSAGE_SELF);
    for (auto _ : State)
        hits = runOurs(Case, true, &files);
    State.counters["cpu_ms"] = (cpuSeconds(RUSAGE_SELF) - cpu) * 1000 / double(State.iterations());
    State.counters["files"] = files;
    State.counters["hit_files"] = double(hits.size());
    State.counters["hits"] = total(hits);
}

void BM_Ripgrep(benchmark::State &State, TCase Case, bool Lines)
{
    TCounts hits;
    const double cpu = cpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : State)
        hits = runRipgrep(Case, Lines);
    State.counters["cpu_ms"] =
        (cpuSeconds(RUSAGE_CHILDREN) - cpu) * 1000 / double(State.iterations());
    State.counters["hit_files"] = double(hits.size());
    State.counters["hits"] = total(hits);
}

// The listing alone, which the search cannot end before: with the masks,
// and of every file (as the agents' content search lists them).
void BM_ListFiles(benchmark::State &State, const char *Masks)
{
    QStringList files;
    for (auto _ : State) {
        bool cancel = false;
        int rejected = 0;
        foundation::FindFiles(treeRoot(), QString::fromLatin1(Masks), true, cancel, files, true,
                              rejected);
    }
    State.counters["files"] = double(files.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!QFileInfo(treeRoot()).isDir()) {
        std::printf("bench_findinfiles: no tree at %s (set CORVANE_BENCH_NODE_MODULES); "
                    "nothing to measure\n",
                    qPrintable(treeRoot()));
        return 0;
    }
    if (ripgrep().isEmpty()) {
        std::printf("bench_findinfiles: ripgrep (rg) is not installed; run tools/setup.sh\n");
        return 0;
    }
    bool agree = true;
    // Profiling one row goes faster without the comparison of every row.
    const bool check = qEnvironmentVariableIsEmpty("CORVANE_BENCH_NO_CHECK");
    for (const TCase &c : kCases) {
        if (check && !sameHits(c))
            agree = false;
        // Ours with the detailed results (the fragments around each hit), as
        // the window runs by default; ripgrep counts.
        benchmark::RegisterBenchmark((std::string("BM_FindInFiles/") + c.Name).c_str(),
                                     BM_FindInFiles, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(5);
        // Printing every hit with its line (--vimgrep) would time the
        // output of whole minified lines rather than the search.
        benchmark::RegisterBenchmark((std::string("BM_Ripgrep/count/") + c.Name).c_str(),
                                     BM_Ripgrep, c, false)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(5);
    }
    for (const char *masks : {kMasks, "*"})
        benchmark::RegisterBenchmark((std::string("BM_ListFiles/") + masks).c_str(), BM_ListFiles,
                                     masks)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return agree ? 0 : 1;
}
