// Edits one at a time in a very long line (a minified framework sheet's one line, 4.4 MB),
// from its end towards its start, as Undo replays them and as macros and plug-in scripts
// make them: each edit must cost about the same however many came before it (target:
// 50,000 edits well under a second).
//
//   bench_longline_edits [--benchmark_filter=...]
//
// Rows: Arg 0 edits only; Arg 1 each edit followed by a read of the characters around it,
// as the highlighter and a view read them. Needs bench/fetch_real_css.sh's sheets.

#include "editor/EasyStrings.h"
#include "foundation/myunicode.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

namespace {

void BM_RightToLeftEdits(benchmark::State &State)
{
    const QString file = bench_support::RealMinifiedLineFile(4400000);
    if (file.isEmpty()) {
        State.SkipWithError(bench_support::RealCssMissing());
        return;
    }
    constexpr int Edits = 50000;
    const bool read = State.range(0) != 0;
    qsizetype pieces = 0;
    for (auto _ : State) {
        State.PauseTiming();
        auto lines = std::make_unique<editor::TEasyStrings>();
        const foundation::TEncoding *enc = nullptr;
        bool detected = false;
        if (!lines->LoadDocument(file, enc, detected) || !lines->IsLongLine(0)) {
            State.SkipWithError("the sheet did not load as one long line");
            return;
        }
        const int len = lines->LineLength(0);
        const int step = std::max(2, len / (Edits + 1));
        State.ResumeTiming();
        for (int k = 0; k < Edits; ++k) {
            const int at = len - 1 - (k + 1) * step;
            // Typed, replaced and deleted in turn.
            switch (k % 3) {
            case 0:
                lines->ReplaceText(0, at, 0, QStringLiteral("x"));
                break;
            case 1:
                lines->ReplaceText(0, at, 1, QStringLiteral("y"));
                break;
            default:
                lines->ReplaceText(0, at, 1, QString());
            }
            if (read)
                benchmark::DoNotOptimize(lines->LineSpan(0, std::max(0, at - 40), 120).size());
        }
        State.PauseTiming();
        pieces = lines->LineLength(0);
        lines.reset();
        State.ResumeTiming();
    }
    State.counters["edits"] = Edits;
    State.counters["line_chars"] = double(pieces);
}
BENCHMARK(BM_RightToLeftEdits)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
