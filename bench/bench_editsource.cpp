// The edit source on a large style sheet with the CSS highlighter: load and
// parse the first screen, a keystroke deep in the file, and a replace-all with
// its undo.
//
//   bench_editsource [--benchmark_filter=...]

#include "editor/EasyEditSource.h"
#include "editor/EasyParserScripts.h"
#include "editor/EasyParserStyles.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fstream>
#include <memory>
#include <string>

using namespace editor;

namespace {

// Times a text source without a window, calling ParseTo for the 60 lines a view would show. The
// load benchmark builds a new source each time and also measures peak memory from /proc. The two
// single-edit benchmarks share one loaded source, so each undoes its edit and parses again before
// the clock restarts. The replace-all works on a generated text of its own, and its argument picks
// which half, replace or undo, is timed.
constexpr int Screen = 60;

TEasyEditorParser &CssParser()
{
    return bench_support::ShippedParser("CSSParser");
}

// Compares the first word of each line, so the key needs its colon, as in "VmRSS:". Lines that do
// not match are skipped whole; 0 means the key was not found or the file could not be read.
long StatusKb(const char *key)
{
    std::ifstream f("/proc/self/status");
    std::string k;
    while (f >> k) {
        if (k == key) {
            long v = 0;
            f >> v;
            return v;
        }
        std::string rest;
        std::getline(f, rest);
    }
    return 0;
}

// Writing 5 makes Linux lower the process's peak resident size to its current one; without it the
// peak could come from an earlier benchmark.
void ResetPeak()
{
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}

// Open a 100 MB file and show its first screen highlighted.
void BM_LoadAndParseFirstScreen(benchmark::State &state)
{
    const QString path = bench_support::BigCssFile();
    const double mb = QFileInfo(path).size() / 1e6;
    TEasyEditorParser &parser = CssParser();
    double peakRatio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long base = StatusKb("VmRSS:");
        ResetPeak();
        state.ResumeTiming();
        auto s = std::make_unique<TEasyEditSource>();
        s->SetParser(&parser);
        s->LoadFromFile(path);
        s->ParseTo(Screen);
        state.PauseTiming();
        const long peak = StatusKb("VmHWM:");
        // Growth over the size before the load, in file sizes: 307200 kB more for a 100 MB file
        // gives 300 / 100 = 3. The last iteration's figure is the one reported.
        peakRatio = (peak - base) / 1024.0 / mb;
        state.counters["lines"] = s->Strings().Count();
        s.reset();
        state.ResumeTiming();
    }
    state.counters["peak_memory_x_file_size"] = peakRatio;
    state.counters["MB"] = mb;
}
BENCHMARK(BM_LoadAndParseFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(3);

// Loaded on the first call and kept for the whole run, so a benchmark that left its edit in place
// would change the text the next one measures.
TEasyEditSource &Loaded()
{
    static std::unique_ptr<TEasyEditSource> s;
    if (!s) {
        s = std::make_unique<TEasyEditSource>();
        s->SetParser(&CssParser());
        s->LoadFromFile(bench_support::BigCssFile());
    }
    return *s;
}

// A keystroke at line 1,000,000 with the view scrolled there: the insertion,
// then the view's parse of its screen.
void BM_KeystrokeDeepInFile(benchmark::State &state)
{
    TEasyEditSource &s = Loaded();
    const int line = 1000000;
    s.ParseTo(line + Screen); // the view scrolled there first (not timed)
    s.JumpTo(10, line);
    for (auto _ : state) {
        s.BeginSourceUpdate(oprInsert);
        s.InsertString(QStringLiteral("x"));
        s.Navigate(1, 0);
        s.EndSourceUpdate();
        s.ParseTo(line + Screen);
        state.PauseTiming();
        // The jump is not repeated in the loop, so the next insertion goes wherever this undo
        // leaves the caret.
        s.Undo();
        s.ParseTo(line + Screen);
        state.ResumeTiming();
    }
    state.SetLabel("insert + re-parse of the screen");
}
BENCHMARK(BM_KeystrokeDeepInFile)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->ComputeStatistics("median", [](const std::vector<double> &v) {
        // Sorting needs a copy, as the input is const. An even count takes the upper of the two
        // middle values: of 4 it is index 2. The values are results of whole repetitions, not of
        // single keystrokes.
        std::vector<double> c = v;
        std::sort(c.begin(), c.end());
        return c[c.size() / 2];
    });

// Enter at line 1,000,000: a line is inserted in the middle of 2,000,000.
void BM_EnterDeepInFile(benchmark::State &state)
{
    TEasyEditSource &s = Loaded();
    const int line = 1000000;
    s.ParseTo(line + Screen);
    for (auto _ : state) {
        s.JumpTo(10, line);
        s.BeginSourceUpdate(oprBreak);
        s.BreakString();
        s.JumpTo(0, line + 1);
        s.EndSourceUpdate();
        s.ParseTo(line + Screen);
        state.PauseTiming();
        s.Undo();
        s.ParseTo(line + Screen);
        state.ResumeTiming();
    }
    state.SetLabel("break + re-parse of the screen");
}
BENCHMARK(BM_EnterDeepInFile)->Unit(benchmark::kMicrosecond)->Iterations(50);

// Replace 100,000 matches as one undo group, then undo it.
void BM_ReplaceAllAndUndo(benchmark::State &state)
{
    const int matches = 100000;
    QString text;
    text.reserve(matches * 24);
    for (int i = 0; i < matches; ++i)
        text += QStringLiteral("  color: red; /* %1 */\n").arg(i);
    const bool undo = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        TEasyEditSource s;
        s.SetParser(&CssParser());
        s.SetText(text);
        s.ParseTo(Screen);
        state.ResumeTiming();
        if (!undo) {
            // A single Undo has to revert all 100,000 edits, so they are made as one group; the
            // three brackets close in reverse order.
            s.BeginSourceUpdate(oprOther);
            s.BeginBlockUpdate();
            s.LockUndo();
            for (int i = 0; i < matches; ++i) {
                // Two blanks and "color: " make 9 characters, so the caret lands on "red". The new
                // word adds no line, so i stays valid.
                s.JumpTo(9, i);
                s.DeleteString(3);
                s.InsertString(QStringLiteral("blue"), true);
            }
            s.UnlockUndo();
            s.EndBlockUpdate();
            s.EndSourceUpdate();
            s.ParseTo(Screen);
        } else {
            state.PauseTiming();
            s.BeginSourceUpdate(oprOther);
            s.BeginBlockUpdate();
            s.LockUndo();
            for (int i = 0; i < matches; ++i) {
                s.JumpTo(9, i);
                s.DeleteString(3);
                s.InsertString(QStringLiteral("blue"), true);
            }
            s.UnlockUndo();
            s.EndBlockUpdate();
            s.EndSourceUpdate();
            state.ResumeTiming();
            s.Undo();
            s.ParseTo(Screen);
        }
        state.PauseTiming();
        // 99999 is matches - 1 written out, so both expected texts must change along with matches.
        if (s.Strings().GetStr(matches - 1) != (undo
                                                    ? QStringLiteral("  color: red; /* 99999 */")
                                                    : QStringLiteral("  color: blue; /* 99999 */")))
            state.SkipWithError("wrong text after the replace");
        state.ResumeTiming();
    }
    state.SetLabel(undo ? "undo of the replace-all" : "replace-all");
}
BENCHMARK(BM_ReplaceAllAndUndo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
