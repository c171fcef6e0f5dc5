// The Inspector panel following the caret through big documents, in the
// program's main window with the panel docked and shown: a 10 MB style sheet
// (the rule at the caret) and a 5 MB page (the tag at the caret, now and
// then a style block's rule). Each iteration moves the caret as a user does,
// starting in the middle of the document, and runs the caret-context
// features the panel listens to. Target: p99 under 16 ms per caret move.
#include "DocumentsBench.h"

#include "documents/completion/complists.h"
#include "shell/actions/dmActions.h"
#include "shell/caret/caretfeatures.h"
#include "shell/datamodule/dmMain.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"
#include "shell/startup/documentsseam.h"
#include "webtools/inspector/inspectorseam.h"
#include "webtools/inspector/pnInspector.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct TMainWindowWithInspector {
    TMainWindowWithInspector()
    {
        bench_support::CaretBenchHome();
        documents::DefinitionFolderOverride() = QStringLiteral(CORVANE_SOURCE_DIR "/data/");
        shell::TDataMain::Create();
        shell::TDataActions::Create();
        shell::InstallDocumentsSeam();
        webtools::InstallInspector();
        shell::InstallCaretFeatures();
        window = std::make_unique<shell::TMirovel>();
        if (auto install = shell::Hooks().WebTools.InstallCommands)
            install();
        window->resize(1400, 900);
        window->show();
        shell::TDataActions::Instance()->Action(QStringLiteral("ActInspector"))->trigger();
        QCoreApplication::processEvents();
    }
    ~TMainWindowWithInspector()
    {
        documents::ShellHooks().NoToAll = true;
        for (int i = 0; i < shell::ChildFormManager().FormCount(); ++i)
            if (auto *f = dynamic_cast<documents::TChildForm *>(shell::ChildFormManager().Forms(i)))
                f->SetModified(false);
        window->FormCloseQuery();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shell::RemoveDocumentsSeam();
        window.reset();
        shell::TDataActions::Free();
        shell::TDataMain::Free();
    }
    documents::TChildForm *open(const QString &Name, const QString &Text)
    {
        const QString path = bench_support::CaretBenchHome().filePath(Name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(Text.toUtf8());
        file.close();
        shell::Hooks().Documents.OpenFile(path, false);
        QCoreApplication::processEvents();
        return dynamic_cast<documents::TChildForm *>(shell::ChildFormManager().ActiveChild());
    }
    std::unique_ptr<shell::TMirovel> window;
};

void caretMoves(benchmark::State &state, const QString &Name, const QString &Text)
{
    TMainWindowWithInspector w;
    documents::TChildForm *f = w.open(Name, Text);
    webtools::TpnInspector *panel = webtools::pnInspector();
    if (!f || !panel) {
        state.SkipWithError("the document or the Inspector panel did not open");
        return;
    }
    editor::TCustomEasyEdit &e = *f->Editor;
    shell::TCaretFeatures &features = shell::TCaretFeatures::Instance();
    int y = e.Lines()->Count() / 2;
    // The first load builds the rows from the definition files.
    QElapsedTimer first;
    first.start();
    e.SetCurrentPosition(QPoint(4, y + 1));
    features.InvokeCodeFeatures(shell::cfInspector);
    const double firstMs = double(first.nsecsElapsed()) / 1e6;

    int loaded = 0;
    // The panel's own share ("reload"): the caret data read and the rows refilled.
    bench_support::TimeCaretWalk(state, e, y, "reload", [&] {
        features.InvokeCodeFeatures(shell::cfInspector);
        loaded += panel->CurrentType != 0;
    });
    state.counters["first_load_ms"] = firstMs;
    state.counters["rows"] = panel->Model->rowCount();
    state.counters["moves_with_rows"] = loaded;
}

void BM_InspectorStyleSheet10MB(benchmark::State &state)
{
    caretMoves(state, QStringLiteral("big.css"), bench_support::StyleSheet(10 << 20));
}
BENCHMARK(BM_InspectorStyleSheet10MB)->Unit(benchmark::kMillisecond)->Iterations(1000);

void BM_InspectorPage5MB(benchmark::State &state)
{
    caretMoves(state, QStringLiteral("big.html"), bench_support::Page(5 << 20));
}
BENCHMARK(BM_InspectorPage5MB)->Unit(benchmark::kMillisecond)->Iterations(1000);

} // namespace
