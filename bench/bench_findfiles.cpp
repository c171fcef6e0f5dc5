// FindFiles over a generated project of 100,000 files (20,000 of them under
// node_modules, which is excluded), side by side with GNU find listing the
// same tree with the same exclusion. Target: FindFiles within 1.5x of find.
//
//   cmake -S . -B build-bench -G Ninja -DCORVANE_BENCH=ON
//   cmake --build build-bench --target bench_findfiles && build-bench/bin/bench_findfiles

#include "foundation/proclib.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int ProjectFiles = 80000;
constexpr int ModuleFiles = 20000;

void touch(const QByteArray &Path)
{
    const int Fd = ::open(Path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (Fd >= 0)
        ::close(Fd);
}

// 20 folders x 20 subfolders x 200 files, plus node_modules with 100
// packages of 200 files in two levels.
QString tree()
{
    static QTemporaryDir Dir;
    static bool Made = false;
    if (!Made) {
        Made = true;
        const QString Root = Dir.path();
        static const char *Ext[] = {".css", ".html", ".js", ".png", ".md"};
        int N = 0;
        for (int A = 0; A < 20; ++A)
            for (int B = 0; B < 20; ++B) {
                const QString Folder = QString("%1/src%2/part%3").arg(Root).arg(A).arg(B);
                QDir().mkpath(Folder);
                for (int F = 0; F < ProjectFiles / 400; ++F, ++N)
                    touch(QFile::encodeName(
                        QString("%1/File_%2%3").arg(Folder).arg(N).arg(Ext[N % 5])));
            }
        for (int P = 0; P < 100; ++P) {
            const QString Folder = QString("%1/node_modules/pkg%2/lib").arg(Root).arg(P);
            QDir().mkpath(Folder);
            for (int F = 0; F < ModuleFiles / 100; ++F)
                touch(QFile::encodeName(QString("%1/m%2.js").arg(Folder).arg(F)));
        }
    }
    return Dir.path();
}

void BM_FindFiles(benchmark::State &State)
{
    const QString Root = tree();
    size_t Count = 0;
    for (auto _ : State) {
        bool Cancel = false;
        int Rejected = 0;
        QStringList Files;
        foundation::FindFiles(Root, "*", true, Cancel, Files, false, Rejected, {}, {},
                              {"node_modules\\*.*"});
        Count = Files.size();
        benchmark::DoNotOptimize(Files);
    }
    State.counters["files"] = double(Count);
}

void BM_GnuFind(benchmark::State &State)
{
    const QByteArray Command =
        "find '" + QFile::encodeName(tree()) + "' -name node_modules -prune -o -type f -print";
    size_t Count = 0;
    for (auto _ : State) {
        FILE *Pipe = ::popen(Command.constData(), "r");
        if (!Pipe) {
            State.SkipWithError("find could not be started");
            return;
        }
        char Line[4096];
        Count = 0;
        while (std::fgets(Line, sizeof Line, Pipe))
            ++Count;
        ::pclose(Pipe);
    }
    State.counters["files"] = double(Count);
}

BENCHMARK(BM_FindFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GnuFind)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    tree(); // built once, outside the timings
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
