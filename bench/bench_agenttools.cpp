// The AI model's search_content and glob tools over a generated project of
// 20,000 files, side by side with ripgrep and find on the same tree in the
// same run. Targets: search_content (a literal and a regular expression)
// within 1.5x of ripgrep; glob "**/*.css" within 1.5x of find.
//
// The Real rows search a real tree as well: a large node_modules folder
// (CORVANE_BENCH_NODE_MODULES, by default /tmp/search-nm/node_modules; made
// by bench/make_search_tree.sh), beside ripgrep doing the same work: every
// file search_content reads (no ignore files, hidden files but not hidden
// folders, links followed, the binary types it passes over by name left
// out) searched as text, binary or not (-a), once with its own number of
// threads and once limited to the four files search_content searches at
// once (-j4). ripgrep counts its hits; search_content lists each with its
// line, and the two counts are shown side by side (ripgrep reads a binary
// file's bytes as UTF-8, search_content reads it in the code page, so a
// few hits in binaries may differ).
//
// The tools run as the model meets them: started on the main thread, worked
// on their threads, answered through the main thread's event loop. The
// result limits are raised so every run walks the whole tree and reports
// every hit, as the peers do (the model's own calls stop earlier, at their
// result limits).
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BENCH=ON
//   cmake --build build-bench --target bench_agenttools && build-bench/bin/bench_agenttools

#include "agents/tools/AITools.h"
#include "agents/workers/ThreadedGlob.h"
#include "agents/workers/ThreadedSearch.h"
#include "foundation/proclib.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

#include <sys/resource.h>

namespace {

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 100;

QTemporaryDir &Tree()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        const char *exts[] = {"css", "js", "html", "php"};
        for (int d = 0; d < kFolders; ++d) {
            const QString folder =
                dir.path() + QStringLiteral("/src/part%1/sub%2").arg(d % 20).arg(d);
            QDir().mkpath(folder);
            for (int f = 0; f < kFilesPerFolder; ++f) {
                const int n = d * kFilesPerFolder + f;
                QFile file(folder + QStringLiteral("/file%1.%2").arg(n).arg(exts[n % 4]));
                if (!file.open(QIODevice::WriteOnly))
                    std::abort();
                QByteArray body;
                for (int line = 0; line < 40; ++line)
                    body += ".rule-" + QByteArray::number(n) + "-" + QByteArray::number(line) +
                            " { color: #" + QByteArray::number(n * 7 + line, 16) +
                            "; margin: 0 auto; }\n";
                if (n % 1000 == 0)
                    body += "/* needle-token-for-the-bench */\n";
                file.write(body);
            }
        }
        agents::SetToolRootFolderSource([] { return Tree().path(); });
    }
    return dir;
}

QString Search(const QString &Text, bool Regex, const QStringList &Directories = {},
               int MaxResults = 1000)
{
    QEventLoop loop;
    QString result;
    agents::SearchContentAsync(Text, Regex, true, QStringLiteral("bench"), 1000, {}, 10, 300,
                               MaxResults, {}, Directories, [&](const QString &T, bool) {
                                   result = T;
                                   loop.quit();
                               });
    // The main thread sleeps in its event loop as the program's does; a
    // timed processEvents() would poll and take a core from the search.
    loop.exec();
    return result;
}

QString Glob(const QString &Pattern)
{
    QEventLoop loop;
    QString result;
    agents::GlobAsync(
        Pattern, QString(), {}, QStringLiteral("bench"), 30,
        [&](const QString &T, bool) {
            result = T;
            loop.quit();
        },
        false, 1000000);
    loop.exec();
    return result;
}

QByteArray Run(const QString &Program, const QStringList &Args)
{
    QProcess p;
    p.start(Program, Args);
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

QString Peer(const char *Name)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(Name));
    if (path.isEmpty()) {
        std::fprintf(stderr, "%s is not installed (tools/setup.sh installs it)\n", Name);
        std::abort();
    }
    return path;
}

// CPU time of every thread of this process (Who = RUSAGE_SELF) or of the
// peers it ran (RUSAGE_CHILDREN), in ms: on a loaded machine the wall time
// follows it more than the thread count.
double CpuMs(int Who)
{
    rusage u{};
    getrusage(Who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Reports the CPU time per iteration of the loop it lives in.
class CpuCounter {
public:
    CpuCounter(benchmark::State &State, int Who) : FState(State), FWho(Who), FStart(CpuMs(Who)) {}
    ~CpuCounter()
    {
        if (FState.iterations() > 0)
            FState.counters["cpu_ms"] = (CpuMs(FWho) - FStart) / double(FState.iterations());
    }

private:
    benchmark::State &FState;
    int FWho;
    double FStart;
};

const QString kLiteral = QStringLiteral("needle-token-for-the-bench");
const QString kRegex = QStringLiteral("needle-[a-z]+-for-the-b[aeiou]nch");

void BM_SearchContentLiteral(benchmark::State &State)
{
    Tree();
    const CpuCounter cpu(State, RUSAGE_SELF);
    for (auto _ : State) {
        const QString r = Search(kLiteral, false);
        if (r.count(QStringLiteral("File: ")) != 20)
            State.SkipWithError("search_content found the wrong number of hits");
    }
}

void BM_RipgrepLiteral(benchmark::State &State)
{
    const QString rg = Peer("rg");
    const QString root = Tree().path();
    const CpuCounter cpu(State, RUSAGE_CHILDREN);
    for (auto _ : State) {
        const QByteArray out = Run(rg, {"--no-ignore", "-c", "-F", "-e", kLiteral, root});
        if (out.count('\n') != 20)
            State.SkipWithError("ripgrep found the wrong number of files");
    }
}

void BM_SearchContentRegex(benchmark::State &State)
{
    Tree();
    const CpuCounter cpu(State, RUSAGE_SELF);
    for (auto _ : State) {
        const QString r = Search(kRegex, true);
        if (r.count(QStringLiteral("File: ")) != 20)
            State.SkipWithError("search_content found the wrong number of hits");
    }
}

void BM_RipgrepRegex(benchmark::State &State)
{
    const QString rg = Peer("rg");
    const QString root = Tree().path();
    const CpuCounter cpu(State, RUSAGE_CHILDREN);
    for (auto _ : State) {
        const QByteArray out = Run(rg, {"--no-ignore", "-c", "-e", kRegex, root});
        if (out.count('\n') != 20)
            State.SkipWithError("ripgrep found the wrong number of files");
    }
}

void BM_GlobCss(benchmark::State &State)
{
    Tree();
    for (auto _ : State) {
        const QString r = Glob(QStringLiteral("**/*.css"));
        // Every listed file is a line of its own, indented under its folder.
        if (r.count(QStringLiteral("\r\n  ")) != kFolders * kFilesPerFolder / 4)
            State.SkipWithError("glob listed the wrong number of files");
    }
}

void BM_FindCss(benchmark::State &State)
{
    const QString find = Peer("find");
    const QString root = Tree().path();
    for (auto _ : State) {
        const QByteArray out = Run(find, {root, "-type", "f", "-name", "*.css"});
        if (out.count('\n') != kFolders * kFilesPerFolder / 4)
            State.SkipWithError("find listed the wrong number of files");
    }
}

// The listing alone, as the search makes it: the floor under both searches.
void BM_ListTree(benchmark::State &State)
{
    const QString root = Tree().path();
    for (auto _ : State) {
        bool cancel = false;
        int rejected = 0;
        QStringList files;
        int seen = 0;
        foundation::FindFiles(root, QStringLiteral("*"), true, cancel, files, true, rejected, {},
                              {}, {}, [&](const QString &) { ++seen; });
        if (seen != kFolders * kFilesPerFolder)
            State.SkipWithError("the listing missed files");
    }
}

QString RealTree()
{
    const QByteArray env = qgetenv("CORVANE_BENCH_NODE_MODULES");
    return QDir::cleanPath(env.isEmpty() ? QStringLiteral("/tmp/search-nm/node_modules")
                                         : QString::fromLocal8Bit(env));
}

// A literal, a whole word (the tool has no word option: the model writes
// one as an expression) and two regular expressions, with a literal every
// match holds and with a single character as that literal.
const char *const kRealPatterns[][2] = {
    {"literal", "querySelector"},
    {"word", "\\bwindow\\b"},
    {"regex", "querySelector(All)?\\(['\"]#"},
    {"regex", "#[0-9a-fA-F]{6}\\b"},
};

void BM_SearchContentReal(benchmark::State &State, int Pattern)
{
    const QString root = RealTree();
    if (!QFileInfo(root).isDir()) {
        State.SkipWithError("no real tree: run bench/make_search_tree.sh");
        return;
    }
    Tree(); // the tool root is the generated tree's folder; the real one is given as a folder
    const auto &p = kRealPatterns[Pattern];
    const bool regex = p[0][0] != 'l';
    const CpuCounter cpu(State, RUSAGE_SELF);
    int hits = 0;
    for (auto _ : State) {
        agents::SetToolRootFolderSource([root] { return root; });
        const QString r = Search(QString::fromLatin1(p[1]), regex, {root}, 10'000'000);
        hits = int(r.count(QStringLiteral("File: ")));
        agents::SetToolRootFolderSource([] { return Tree().path(); });
    }
    State.SetLabel(std::string(p[0]) + " " + p[1]);
    State.counters["hits"] = hits;
}

// Threads: ripgrep's (0: as many as it chooses).
void BM_RipgrepReal(benchmark::State &State, int Pattern, int Threads)
{
    const QString root = RealTree();
    if (!QFileInfo(root).isDir()) {
        State.SkipWithError("no real tree: run bench/make_search_tree.sh");
        return;
    }
    const QString rg = Peer("rg");
    const auto &p = kRealPatterns[Pattern];
    const bool regex = p[0][0] != 'l';
    const CpuCounter cpu(State, RUSAGE_CHILDREN);
    int hits = 0;
    for (auto _ : State) {
        QStringList args{"--no-ignore", "--hidden",       "-L", "--iglob", "!.*/",
                         "-a",          "--count-matches"};
        // The types search_content passes over by name.
        for (const char *ext : {"gif", "jpg", "bmp", "png", "swf", "ico", "exe", "zip", "rar",
                                "pdf", "psd", "avi", "mp4", "mp3", "mkv"})
            args << QStringLiteral("--iglob") << QStringLiteral("!*.") + QLatin1String(ext);
        if (Threads > 0)
            args << QStringLiteral("-j%1").arg(Threads);
        if (!regex)
            args << QStringLiteral("-F");
        args << QStringLiteral("-e") << QString::fromLatin1(p[1]) << root;
        const QByteArray out = Run(rg, args);
        hits = 0;
        for (const QByteArray &line : out.split('\n'))
            hits += line.mid(line.lastIndexOf(':') + 1).toInt();
    }
    State.SetLabel(std::string(p[0]) + " " + p[1]);
    State.counters["hits"] = hits;
}

// glob "**/*.css" over the real tree beside ripgrep listing the same files (`rg --files
// -g`, ignore files off as glob has none, hidden folders passed over as both do), each
// run the other's, so that both meet the same load; "files" says how many each listed.
void BM_GlobReal(benchmark::State &State, bool Ripgrep)
{
    const QString root = RealTree();
    if (!QFileInfo(root).isDir()) {
        State.SkipWithError("no real tree: run bench/make_search_tree.sh");
        return;
    }
    const QString rg = Peer("rg");
    int files = 0;
    for (auto _ : State) {
        if (Ripgrep) {
            files = int(Run(rg, {"--files", "--no-ignore", "-g", "**/*.css", root}).count('\n'));
            continue;
        }
        agents::SetToolRootFolderSource([root] { return root; });
        QEventLoop loop;
        QString r;
        agents::GlobAsync(
            QStringLiteral("**/*.css"), root, {}, QStringLiteral("bench"), 30,
            [&](const QString &T, bool) {
                r = T;
                loop.quit();
            },
            false, 1000000);
        loop.exec();
        files = int(r.count(QStringLiteral("\r\n  ")));
    }
    State.counters["files"] = files;
}

BENCHMARK(BM_ListTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchContentLiteral)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RipgrepLiteral)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchContentRegex)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RipgrepRegex)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GlobCss)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindCss)->Unit(benchmark::kMillisecond)->UseRealTime();
const bool kGlobRows = [] {
    for (int round = 0; round < 5; ++round)
        for (bool rg : {false, true})
            benchmark::RegisterBenchmark(rg ? "BM_GlobReal/rg_files" : "BM_GlobReal/glob",
                                         BM_GlobReal, rg)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(3);
    return true;
}();

// Each pattern: ours, then ripgrep with its own threads and with four, one
// after the other so that all three meet the same load on the machine.
const bool kRealRows = [] {
    for (int i = 0; i < int(std::size(kRealPatterns)); ++i) {
        const std::string row = "/" + std::to_string(i) + "_" + kRealPatterns[i][0];
        benchmark::RegisterBenchmark(("BM_SearchContentReal" + row).c_str(), BM_SearchContentReal,
                                     i)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(5);
        for (int threads : {0, 4})
            benchmark::RegisterBenchmark(
                ("BM_RipgrepReal" + row + (threads ? "/j" + std::to_string(threads) : "")).c_str(),
                BM_RipgrepReal, i, threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(5);
    }
    return true;
}();

} // namespace
