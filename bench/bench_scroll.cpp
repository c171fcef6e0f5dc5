// Scrolling a 2,000,000-line style sheet page by page with the minimap on: every frame
// moves the view one page down and paints the whole window through the editor's paint
// pass (gutter, line numbers, text, minimap and its page overlay). Target: median frame
// under 8 ms. A second run scrolls three rows at a time (a wheel notch) through the
// window's own paint events, where the content is moved and only the uncovered rows and
// the minimap are painted.
#include "bench/BenchSupport.h"
#include "editor/EasyEditor.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace editor;

namespace {

constexpr int kLines = 2'000'000;

QString bigCss()
{
    const QStringList rules = {
        ".nav > li a:hover { color: #1a73e8; background-color: rgba(26, 115, 232, 0.08); }",
        "@media screen and (max-width: 768px) { .sidebar { display: none; } }",
        "/* the header bar stays on top while the page scrolls */",
        "body { font-family: \"Helvetica Neue\", Arial, sans-serif; font-size: 16px; }",
        "  margin: 0 auto; padding: 12px 16px; border: 1px solid #ddd;",
    };
    QString text;
    text.reserve(kLines * 64);
    for (int i = 0; i < kLines; ++i) {
        text += rules[i % rules.size()];
        text += QLatin1Char('\n');
    }
    return text;
}

// The big style sheet in a shown editor with the minimap on.
void showMinimapEditor(TEasyEdit &edit)
{
    edit.SetParser(&bench_support::ShippedParser("CSSParser"));
    edit.SetText(bigCss());
    auto o2 = edit.Options2();
    o2 += TEasyEditorOption2::eoMinimap;
    edit.SetOptions2(o2);
    edit.resize(1200, 800);
    edit.show();
}

void BM_ScrollPagesWithMinimap(benchmark::State &state)
{
    TEasyEdit edit;
    showMinimapEditor(edit);
    edit.Render();
    const int page = std::max(1, edit.RowsShown());
    std::vector<double> frames;
    int line = 0;
    for (auto _ : state) {
        line = line + page >= edit.LineCount() ? 0 : line + page;
        const auto t0 = std::chrono::steady_clock::now();
        edit.SetWindowLine(line);
        QImage img = edit.Render();
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(img.bits());
        frames.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(frames.begin(), frames.end());
    state.counters["median_ms"] = frames.empty() ? 0 : frames[frames.size() / 2];
    state.counters["rows_per_page"] = page;
    state.counters["minimap_px"] = edit.MiniMap().GetWidth();
}
BENCHMARK(BM_ScrollPagesWithMinimap)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ScrollRowsThroughPaintEvents(benchmark::State &state)
{
    TEasyEdit edit;
    showMinimapEditor(edit);
    QApplication::processEvents();
    std::vector<double> frames;
    int line = 0;
    for (auto _ : state) {
        line = line + 3 >= edit.LineCount() ? 0 : line + 3;
        const auto t0 = std::chrono::steady_clock::now();
        edit.SetWindowLine(line);
        QApplication::processEvents();
        const auto t1 = std::chrono::steady_clock::now();
        frames.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(frames.begin(), frames.end());
    state.counters["median_ms"] = frames.empty() ? 0 : frames[frames.size() / 2];
}
BENCHMARK(BM_ScrollRowsThroughPaintEvents)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace
