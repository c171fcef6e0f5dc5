// The first document of a language waits for its highlighter: the rule
// script is read, the custom CSS words are put in, the rules are built and
// the default and user styles applied. Target: the CSS highlighter is ready
// within 20 ms; every later document shares it (the second row).

#include "shell/datamodule/dmMain.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

// The settings store lives in a private folder for the run.
struct PrivateSettings {
    QTemporaryDir dir;
    PrivateSettings() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path())); }
};

void loadFirst(benchmark::State &state, const char *Parser)
{
    static PrivateSettings settings;
    for (auto _ : state) {
        state.PauseTiming();
        shell::TDataMain module;
        editor::TEasyEditorParser *p = module.ParserByName(QString::fromLatin1(Parser));
        state.ResumeTiming();
        benchmark::DoNotOptimize(module.InitParserScript(*p));
        state.PauseTiming();
        if (p->Rules().size() <= 1)
            state.SkipWithError("the rule script was not loaded");
        state.ResumeTiming();
    }
}

void BM_FirstHighlighter_CSS(benchmark::State &state)
{
    loadFirst(state, "CSSParser");
}
void BM_FirstHighlighter_HTML(benchmark::State &state)
{
    loadFirst(state, "HTMLParser");
}
void BM_FirstHighlighter_PHP(benchmark::State &state)
{
    loadFirst(state, "PHPParser");
}

void BM_LaterDocument_SharesTheCSSHighlighter(benchmark::State &state)
{
    static PrivateSettings settings;
    shell::TDataMain module;
    module.InitParserScript(*module.CSSParser);
    for (auto _ : state)
        benchmark::DoNotOptimize(module.InitParserScript(*module.CSSParser));
}

BENCHMARK(BM_FirstHighlighter_CSS)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_FirstHighlighter_HTML)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_FirstHighlighter_PHP)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_LaterDocument_SharesTheCSSHighlighter)->Unit(benchmark::kMicrosecond);

} // namespace
