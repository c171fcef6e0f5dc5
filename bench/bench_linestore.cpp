// Line store on a large style sheet: load, read back, memory per line, and
// line <-> row mapping with folded lines.
//
//   bench_linestore [--benchmark_filter=...]
//
// Counters: MB/s of text read, overhead bytes per line beyond the UTF-16 text.

#include "editor/EasyStrings.h"
#include "editor/EasyWrap.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <malloc.h>

#include <memory>
#include <random>

using namespace editor;

namespace {

size_t HeapInUse()
{
    return mallinfo2().uordblks + mallinfo2().hblkhd;
}

void BM_Load(benchmark::State &state)
{
    const QString path = bench_support::BigCssFile();
    const qint64 bytes = QFileInfo(path).size();
    double overhead = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        auto s = std::make_unique<TEasyStrings>();
        s->LoadFromFile(path);
        state.PauseTiming();
        const size_t after = HeapInUse();
        qint64 chars = 0;
        for (int i = 0; i < s->Count(); ++i)
            chars += s->LineLength(i);
        overhead = (double(after - before) - double(chars) * 2) / s->Count();
        state.counters["lines"] = s->Count();
        s.reset();
        state.ResumeTiming();
    }
    state.counters["overhead_bytes_per_line"] = overhead;
    state.counters["MB_per_s"] =
        benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);

TEasyStrings &Loaded()
{
    static TEasyStrings s;
    if (s.Count() == 0)
        s.LoadFromFile(bench_support::BigCssFile());
    return s;
}

// Every line read back as a string (a copy), or as a view of the stored text.
void BM_ReadEveryLine(benchmark::State &state)
{
    TEasyStrings &s = Loaded();
    const double mb = QFileInfo(bench_support::BigCssFile()).size() / 1e6;
    const bool views = state.range(0);
    for (auto _ : state) {
        qint64 sum = 0;
        if (views)
            for (int i = 0; i < s.Count(); ++i)
                sum += s.LineView(i).size();
        else
            for (int i = 0; i < s.Count(); ++i)
                sum += s.Get(i).size();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["MB_per_s"] =
        benchmark::Counter(mb, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(views ? "LineView" : "Get");
}
BENCHMARK(BM_ReadEveryLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

struct FoldedDoc {
    TEasyStrings lines;
    TEasyWrapList wrap;
    FoldedDoc()
    {
        QString text;
        text.reserve(1000000 * 12);
        for (int i = 0; i < 1000000; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        lines.SetText(text);
        lines.SetHideLines(true);
        // Every tenth line hidden; the view's wrap list has one row per line.
        for (int i = 5; i < lines.Count(); i += 10)
            lines.SetLineVisible(i, false);
        for (int i = 0; i < lines.Count(); ++i)
            wrap.Add({i, INT_MAX, 0, false});
        lines.SynchronizeHiddenLinesWithWrapList(&wrap);
    }
};

FoldedDoc &Folded()
{
    static FoldedDoc d;
    return d;
}

void BM_LineToRowAndBack(benchmark::State &state)
{
    FoldedDoc &d = Folded();
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, d.lines.Count() - 1);
    TEasyWrapList *wrap = state.range(0) ? &d.wrap : nullptr;
    for (auto _ : state) {
        const int line = pick(rng);
        const int row = d.lines.RealLineToVisibleLine(line, wrap);
        const int back = d.lines.VisibleLineToRealLine(row, wrap);
        benchmark::DoNotOptimize(back);
        if (d.lines.GetLineVisible(line) && back != line)
            state.SkipWithError("mapping does not round-trip");
    }
    state.SetLabel(wrap ? "through the wrap list" : "hidden-line index");
}
BENCHMARK(BM_LineToRowAndBack)->Arg(0)->Arg(1);

// An edit near the top followed by a lookup near the bottom: the prefix of
// hidden rows is rebuilt once, then lookups are cached again.
void BM_WrapEditThenMap(benchmark::State &state)
{
    FoldedDoc &d = Folded();
    for (auto _ : state) {
        d.wrap.SetHidden(10, !d.wrap.Rows(10).Hidden);
        benchmark::DoNotOptimize(d.wrap.WrapPointToPoint(QPoint(0, 850000)));
    }
}
BENCHMARK(BM_WrapEditThenMap)->Unit(benchmark::kMicrosecond);

} // namespace
