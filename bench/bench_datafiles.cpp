// Loading, looking up and writing back a large sectioned data file.
#include "foundation/datafiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times reading, searching and writing a sectioned name=value file. The load and write benchmarks
// use a generated file in a temporary folder that must outlive their loops, while the lookup fills
// its object through WriteString. With 2000 sections of 100 lines, makeFile writes 200,000
// entries.
QString makeFile(const QTemporaryDir &dir, int sections, int lines)
{
    const QString path = dir.filePath("big.ini");
    QByteArray bytes;
    for (int s = 0; s < sections; ++s) {
        bytes += "[section" + QByteArray::number(s) + "]\r\n";
        for (int l = 0; l < lines; ++l)
            bytes +=
                "name" + QByteArray::number(l) + "=value of line " + QByteArray::number(l) + "\r\n";
        bytes += "\r\n";
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

void BM_LoadLargeFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, int(state.range(0)), 100);
    for (auto _ : state) {
        foundation::TMemDataFile data(path);
        benchmark::DoNotOptimize(data);
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_LoadLargeFile)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_LookupInLargeSection(benchmark::State &state)
{
    foundation::TMemDataFile data(QString{});
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i)
        data.WriteString("S", QString("name%1").arg(i), QString::number(i));
    int i = 0;
    for (auto _ : state) {
        // The names were written in small letters, so a lookup finds its line only when it ignores
        // case.
        benchmark::DoNotOptimize(data.ReadString("S", QString("NAME%1").arg(i), QString()));
        // The stride shares no factor with 100 or 100000, so every index comes up once before one
        // repeats: with n = 100 it runs 0, 19, 38.
        i = (i + 7919) % n;
    }
}
BENCHMARK(BM_LookupInLargeSection)->Arg(100)->Arg(100000);

void BM_WriteLargeFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, int(state.range(0)), 100);
    foundation::TMemDataFile data(path);
    for (auto _ : state)
        data.UpdateFile();
}
BENCHMARK(BM_WriteLargeFile)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
