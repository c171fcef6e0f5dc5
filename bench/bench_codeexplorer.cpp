// The code explorer's rebuild after an edit of a 1 MB style sheet: the sheet
// read into its items and laid onto the tree in place (every node reused
// but the edited one). Target: 30 ms. The sheet is cut from the real-world
// sheets of bench/fetch_real_css.sh (CORVANE_BENCH_CSS); without them a
// generated sheet of the same size stands in.
//
//   cmake --build build-bench --target bench_codeexplorer && build-bench/bin/bench_codeexplorer

#include "BenchSupport.h"

#include "search/explorer/exploreritems.h"
#include "search/explorer/panExplorer.h"

#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kSheetBytes = 1000000;

QString sheet()
{
    static QString text;
    if (!text.isEmpty())
        return text;
    const QString real = bench_support::RealCssFile(1);
    QByteArray bytes;
    if (!real.isEmpty()) {
        QFile f(real);
        if (f.open(QIODevice::ReadOnly))
            bytes = f.read(kSheetBytes);
        // Cut after the last whole rule.
        bytes.truncate(bytes.lastIndexOf('}') + 1);
    }
    if (bytes.isEmpty())
        for (int i = 0; bytes.size() < kSheetBytes; ++i)
            bytes += QStringLiteral(".block-%1 > .item-%1:hover, #id-%1 { color: var(--c%2); "
                                    "margin: 0 auto; }\n:root { --c%2: #%3; }\n")
                         .arg(i)
                         .arg(i % 50)
                         .arg(i % 0xFFFFFF, 6, 16, QChar('0'))
                         .toUtf8();
    text = QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

// The sheet with one declaration more in the middle: an edit.
QString edited()
{
    QString t = sheet();
    const qsizetype brace = t.indexOf(u'{', t.size() / 2);
    t.insert(brace + 1, QStringLiteral(" padding: 1px;"));
    return t;
}

void BM_ExplorerItems(benchmark::State &State)
{
    const QString text = sheet();
    int items = 0;
    for (auto _ : State)
        items = int(search::BuildCssItems(text, false, {}, int(text.size() / 2)).Items.size());
    State.counters["items"] = items;
    State.counters["bytes"] = double(text.size());
}

void BM_ExplorerRebuild(benchmark::State &State, bool Categorize, bool References)
{
    const QString texts[2] = {sheet(), edited()};
    search::TpnExplorer panel;
    panel.resize(300, 800);
    panel.show();
    panel.CurrentLang = search::elCSS;
    search::TCssExplorerOptions o;
    o.Categorize = Categorize;
    o.VariableReferences = References;
    panel.ApplyItems(search::BuildCssItems(texts[0], false, o, 0), true);
    int turn = 0;
    for (auto _ : State) {
        turn ^= 1;
        const QString &t = texts[turn];
        panel.ApplyItems(search::BuildCssItems(t, false, o, int(t.size() / 2)), false);
    }
    State.counters["nodes"] = panel.vstTree->topLevelItemCount();
}

// Laying prebuilt items onto the tree alone: the part that runs on the
// main thread whatever reads the sheet.
void BM_ExplorerApply(benchmark::State &State)
{
    const QString texts[2] = {sheet(), edited()};
    const search::TExplorerItems items[2] = {search::BuildCssItems(texts[0], false, {}, 0),
                                             search::BuildCssItems(texts[1], false, {}, 0)};
    search::TpnExplorer panel;
    panel.resize(300, 800);
    panel.show();
    panel.CurrentLang = search::elCSS;
    panel.ApplyItems(items[0], true);
    int turn = 0;
    for (auto _ : State) {
        turn ^= 1;
        panel.ApplyItems(items[turn], false);
    }
}

BENCHMARK(BM_ExplorerApply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplorerItems)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExplorerRebuild, flat, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExplorerRebuild, categorized, true, false)->Unit(benchmark::kMillisecond);
// Every use of each custom property listed under it with its line.
BENCHMARK_CAPTURE(BM_ExplorerRebuild, references, true, true)->Unit(benchmark::kMillisecond);

} // namespace
