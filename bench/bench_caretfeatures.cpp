// Caret moves through a 2 MB style sheet with every caret-context feature
// that exists switched on: the code explorer panel shown and following the
// caret, the CSS toolbar and formatting commands read from the rule at the
// caret, the CSS preview sync, completion scheduling, the related-styles
// menu and the commands that follow the tag or language at the caret. Each
// iteration moves the caret as a user does (line by line, now and then a
// jump, every fifth move a selected word) and runs the features
// synchronously. Target: p99 under 16 ms per move.
#include "DocumentsBench.h"

#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "search/explorer/panExplorer.h"
#include "search/startup/searchseam.h"
#include "shell/actions/dmActions.h"
#include "shell/caret/caretfeatures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

void BM_CaretFeaturesMoveP99(benchmark::State &state)
{
    const QString name = bench_support::CaretBenchHome().filePath(QStringLiteral("features.css"));
    shell::TDataActions::Create();
    search::InstallSearch();
    shell::InstallCaretFeatures();
    shell::TDataActions &actions = *shell::TDataActions::Instance();
    for (const char *panel : {"ActCodeExplorer", "ActInspector"})
        actions.Action(QLatin1String(panel))->setChecked(true);
    search::TpnExplorer *explorer = search::CreateExplorerPanel(nullptr);
    explorer->resize(300, 800);
    explorer->show();

    documents::TChildForm *f =
        bench_support::OpenShownWindow(name, bench_support::StyleSheet(2 << 20));
    editor::TEasyEdit &e = *f->Editor;
    shell::TCaretFeatures &features = shell::TCaretFeatures::Instance();
    // The first refresh builds the explorer's tree for the document.
    QElapsedTimer first;
    first.start();
    features.InvokeCodeFeatures(0xFF);
    const double firstMs = double(first.nsecsElapsed()) / 1e6;

    bench_support::TimeCaretWalk(state, e, 0, "features",
                                 [&] { features.InvokeCodeFeatures(0xFF); });
    state.counters["first_refresh_ms"] = firstMs;
    state.counters["explorer_items"] = explorer->vstTree->topLevelItemCount();
    f->FlagClosed = true;
    delete f;
    delete explorer;
    shell::TDataActions::Free();
}
BENCHMARK(BM_CaretFeaturesMoveP99)->Unit(benchmark::kMillisecond)->Iterations(2000);

} // namespace
