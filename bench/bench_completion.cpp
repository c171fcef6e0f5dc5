// The completion list shown after a forced request (Ctrl+Space) in a 1 MB page
// and a 2 MB style sheet, from the request to the popup on screen: the caret's
// context, the list built from the definition files, and the popup filled and
// placed. Target: 30 ms or less each (reported as p50 and p99 over the runs).
//
// BM_ForcedList first arg: 0 tag names after "<" in the page, 1 the classes of
// a class attribute in the page (every style block of the page is read), 2
// property names in the sheet, 3 a property's values in the sheet. Second arg:
// 0 the text unchanged since the last request, 1 just edited (the window takes
// its snapshot of the text again, as it does after every key).
// BM_DefinitionFileRead: what reading the tag-definition file once costs, the
// work a request would repeat without the shared copy of the file.
#include "DocumentsBench.h"
#include "documents/completion/completion.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/datafiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

QString page(int Bytes, int &CaretLine)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<title>Big</title>\n"
                                  "<style>\n.lead { color: red; }\n</style>\n</head>\n<body>\n");
    int lines = 9;
    CaretLine = -1;
    for (int i = 0; html.size() < Bytes; ++i) {
        html +=
            QStringLiteral("<div class=\"card c%1\" id=\"c%1\">\n  <h2>Title %1</h2>\n"
                           "  <p>Some <b>bold</b> text <a href=\"#s%1\">link</a>.</p>\n</div>\n")
                .arg(i);
        lines += 4;
        if (i % 50 == 0) {
            html += QStringLiteral("<style>\n.c%1 { color: red; padding: 2px }\n</style>\n").arg(i);
            lines += 3;
        }
        if (CaretLine < 0 && html.size() > Bytes / 2) {
            html += QStringLiteral("<di\n<p class=\"\">x</p>\n");
            CaretLine = lines;
            lines += 2;
        }
    }
    return html + QStringLiteral("</body>\n</html>\n");
}

QString styleSheet(int Bytes, int &CaretLine)
{
    QString css;
    int lines = 0;
    CaretLine = -1;
    for (int i = 0; css.size() < Bytes; ++i) {
        css += QStringLiteral(".rule%1 .child > a:hover {\n  color: #%2;\n  margin: 0 auto;\n"
                              "  padding: %3px;\n}\n")
                   .arg(i)
                   .arg(i % 4096, 3, 16, QLatin1Char('0'))
                   .arg(i % 20);
        lines += 5;
        if (CaretLine < 0 && css.size() > Bytes / 2) {
            css += QStringLiteral(".target {\n  col\n}\n.other {\n  width: \n}\n");
            CaretLine = lines + 1;
            lines += 6;
        }
    }
    return css;
}

void BM_ForcedList(benchmark::State &state)
{
    bench_support::DocumentsHome();
    documents::DefinitionFolderOverride() = QStringLiteral(CORVANE_SOURCE_DIR "/data/");
    const int which = int(state.range(0));
    const bool edited = state.range(1) != 0;
    const bool css = which >= 2;
    int caretLine = 0;
    const QString text = css ? styleSheet(2 << 20, caretLine) : page(1 << 20, caretLine);
    const QString name = bench_support::DocumentsHome().filePath(css ? "big.css" : "big.html");
    documents::TChildForm *f = bench_support::OpenShownWindow(name, text);
    editor::TEasyEdit &e = *f->Editor;
    const QPoint at[] = {{3, caretLine}, {10, caretLine + 1}, {5, caretLine}, {9, caretLine + 3}};
    std::vector<double> ms;
    int entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        e.HidePopupListBox();
        e.SetCurrentPosition(at[which]);
        f->ResetCodeDataCache();
        // After a key the window's text snapshot is stale: the request takes it again.
        if (edited)
            f->CodeData().TextChanged();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        f->Completion().ForceCompletion();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!e.PopupWindowVisible()) {
            state.SkipWithError("no list was shown");
            break;
        }
        entries = int(e.PopupWindow().Strings().size());
    }
    e.HidePopupListBox();
    if (ms.empty())
        ms.push_back(0);
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    state.counters["entries"] = entries;
    state.counters["text_MB"] = double(text.size()) / (1 << 20);
    f->FlagClosed = true;
    delete f;
}
BENCHMARK(BM_ForcedList)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

void BM_DefinitionFileRead(benchmark::State &state)
{
    const QString path = QStringLiteral(CORVANE_SOURCE_DIR "/data/mldefs/HTML 5.ini");
    for (auto _ : state) {
        foundation::TMemDataFile file(path);
        benchmark::DoNotOptimize(file.SectionCount());
    }
}
BENCHMARK(BM_DefinitionFileRead)->Unit(benchmark::kMillisecond);

} // namespace
