// Find-all and replace-all over a 20 MB style sheet, plain and regular
// expression, beside pcre2grep doing the same searches over the same text.
// The pcre2grep runs time the whole program (start-up included) and print
// each match (-o) to /dev/null; compare them with the find-all rows.
#include "foundation/SearchUtils.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>

namespace {

// Each pattern goes both to the in-process search and, inside single quotes, to a shell command,
// so neither may contain a single quote. In every five lines of the text, kPlain occurs three
// times and kRegex twice.
const char *const kPlain = "color";
const char *const kRegex = "#[0-9a-fA-F]{6}\\b";

const QString &text20MB()
{
    // Built on the first call and kept for the whole run; the benchmarks fetch it before their
    // loops, so building it is not timed.
    static const QString text = [] {
        const char *rules[] = {
            ".header .nav > li a:hover { color: #1e90ff; background: rgba(0, 0, 0, 0.5); }\r\n",
            "/* Überschrift – größer für Café-Menüs */\r\n",
            "@media (max-width: 768px) { .grid { grid-template-columns: 1fr 1fr; } }\r\n",
            "  margin: 0 auto; padding: 4px 8px; border-color: #C0C0C0; font-size: 1.2em;\r\n",
            "body::before { content: \"\xE2\x86\x92 \xF0\x9F\x98\x80\"; color: red; }\r\n",
        };
        QString t;
        // The loop stops after the line that crosses the limit, so the text overshoots by less
        // than one rule, which the extra 200 covers.
        t.reserve(20 * 1000 * 1000 + 200);
        // The size counts UTF-16 units, not bytes. The index steps through the rules as 0, 2, 4,
        // 1, 3 and then repeats.
        for (int i = 0; t.size() < 20 * 1000 * 1000; ++i)
            t += QString::fromUtf8(rules[(i * 7) % 5]);
        return t;
    }();
    return text;
}

const QString &textFile()
{
    // Declared before the path, because the initialiser below writes into this folder; it is
    // deleted with the file at exit.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath("bench.css");
        QFile f(p);
        if (f.open(QIODevice::WriteOnly))
            f.write(text20MB().toUtf8());
        return p;
    }();
    return path;
}

void BM_FindAllPlain(benchmark::State &state)
{
    const QString &text = text20MB();
    foundation::TIntegerArray m;
    for (auto _ : state)
        foundation::FindTextMatches(text, kPlain, false, m, 0, 0, false, false, false);
    // Each match takes four integers in m.
    state.counters["matches"] = double(m.size() / 4);
    // A QChar is two bytes, so the rate is over about 40 MB per pass, not over the size of the
    // UTF-8 file.
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_FindAllPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindAllRegex(benchmark::State &state)
{
    const QString &text = text20MB();
    foundation::TIntegerArray m;
    bool error = false;
    for (auto _ : state)
        foundation::FindRegexMatches(0, 0, 0, m, error, foundation::TSearchErrorReport::Silent,
                                     false, false, false, kRegex, text);
    state.counters["matches"] = double(m.size() / 4);
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_FindAllRegex)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReplaceAllPlain(benchmark::State &state)
{
    const QString &text = text20MB();
    int count = 0;
    for (auto _ : state) {
        QString out =
            foundation::ReplaceAllText(text, kPlain, "colour", false, false, false, count);
        benchmark::DoNotOptimize(out.constData());
    }
    state.counters["replaced"] = count;
}
BENCHMARK(BM_ReplaceAllPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReplaceAllRegex(benchmark::State &state)
{
    const QString &text = text20MB();
    int count = 0;
    for (auto _ : state) {
        // The digits of kRegex, now in a group that the replacement refers to as $1.
        QString out =
            foundation::RegexReplaceCounted(foundation::TSearchErrorReport::Silent, text,
                                            "#([0-9a-fA-F]{6})\\b", false, "#$1ff", count);
        benchmark::DoNotOptimize(out.constData());
    }
    state.counters["replaced"] = count;
}
BENCHMARK(BM_ReplaceAllRegex)->Unit(benchmark::kMillisecond)->UseRealTime();

void runPcre2grep(benchmark::State &state, const char *options, const char *pattern)
{
    // Assembled ahead of the loop, so that writing the file on first use stays out of the timing.
    // The quotes keep the shell from touching the backslash and braces.
    const QByteArray cmd = QByteArray("pcre2grep ") + options + " -o '" + pattern + "' '" +
                           textFile().toLocal8Bit() + "' > /dev/null";
    if (std::system("command -v pcre2grep > /dev/null") != 0) {
        state.SkipWithError("pcre2grep is not installed (package pcre2-utils)");
        return;
    }
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = std::system(cmd.constData());
        const auto t1 = std::chrono::steady_clock::now();
        // pcre2grep also exits with 1 when nothing matches, so an empty result counts as a
        // failure.
        if (rc != 0)
            state.SkipWithError("pcre2grep failed");
        // In seconds, and used only because the benchmarks are registered with UseManualTime. The
        // work runs in a child process, whose CPU time the benchmark's own would miss.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}

void BM_Pcre2grepPlain(benchmark::State &state)
{
    runPcre2grep(state, "-F", kPlain);
}
BENCHMARK(BM_Pcre2grepPlain)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Pcre2grepRegex(benchmark::State &state)
{
    runPcre2grep(state, "", kRegex);
}
BENCHMARK(BM_Pcre2grepRegex)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
