// Caret moves in a 50,000-line HTML document right after it is opened, with bracket,
// tag-block and found-word marks on: every move recomputes the bracket pair and the tag
// pair around the caret. Target: p99 under 16 ms per move (reported as the p99
// aggregate). HighlightFindWords searches the shown rows only, so its cost does not
// grow with the document.
//
// BM_WindowCaretMoveP99: caret moves through a document window as a user makes
// them (mostly line by line, now and then a jump, every fifth move a selected
// word), in a 2 MB style sheet (arg 0) and a 1 MB page with style and script
// blocks (arg 1), with everything a move runs switched on: the caret's code
// data (language, word, enclosing tag or rule), the command states (the cheap
// form on the move, the full form as a key release runs it), the selected-word
// marks, and a synchronous repaint of the editor with its bracket, tag and
// found-word marks. Target: p99 under 16 ms per move.
#include "DocumentsBench.h"
#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyParserScripts.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/services.h"

#include <QTemporaryDir>

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

using namespace editor;

namespace {

constexpr int kLines = 50000;

QString htmlDocument()
{
    const QStringList block = {
        "<div class=\"card\" id=\"c%1\">",
        "  <h2>Title (%1) {draft}</h2>",
        "  <p>Some <b>bold</b> text with [brackets] and (parentheses (nested)).</p>",
        "  <ul>",
        "    <li><a href=\"#s%1\">item</a></li>",
        "  </ul>",
        "  <span>unclosed",
        "</div>",
    };
    QStringList lines;
    lines.reserve(kLines);
    for (int i = 0; lines.size() < kLines; ++i)
        for (const QString &l : block)
            lines << (l.contains(QLatin1String("%1")) ? QString(l).arg(i) : l);
    while (lines.size() > kLines)
        lines.removeLast();
    return lines.join(u'\n');
}

struct Opened {
    TEasyEditorParser html;
    std::unique_ptr<TEasyEdit> e;
    Opened()
    {
        html.setObjectName("HTMLParser");
        SetParserScriptsDir(QStringLiteral(CORVANE_SOURCE_DIR "/data/parsers"));
        InitParserScript(html);
        e = std::make_unique<TEasyEdit>();
        e->resize(1000, 800);
        e->SetParser(&html);
        TCustomEasyEditSource *s = e->EditSource();
        s->SetSupportedBrackets(TCharSet::Of("(){}[]<>"));
        // The rule script gives a tag start one run: "<p" opens, "</p" closes.
        for (const char *tag : {"div", "p", "span", "ul", "li", "a", "b", "h2"}) {
            const int id = int(s->SpecialSearchWords().size());
            s->AddSpecialSearchWord(QStringLiteral("<%1").arg(tag), "ttag", 1, id + 1, 0, true,
                                    true, true);
            s->AddSpecialSearchWord(QStringLiteral("</%1").arg(tag), "ttag", 2, 0, 0, true, true,
                                    true);
        }
        e->SetOptions(e->Options() + TEasyEditorOption::eoHighlightBrackets);
        e->SetOptions2(e->Options2() + TEasyEditorOption2::eoHighlightSpecialWords);
        e->SetText(htmlDocument());
    }
    ~Opened() { e.reset(); }
};

// Per-move latencies measured one by one from the first move after opening, so the
// p99 is of single moves; the first move (which parses the rest of the document for
// its tag pairs) is reported on its own as well.
void BM_CaretMoveP99(benchmark::State &state)
{
    Opened doc;
    if (doc.e->EditSource()->SpecialSearchWords().empty())
        state.SkipWithError("no tag words registered");
    std::vector<double> ms;
    double first = 0;
    int line = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        doc.e->SetCurrentPosition(QPoint(10, (line * 7919) % kLines));
        benchmark::DoNotOptimize(doc.e->CloseBracket());
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (line == 0)
            first = ms.back();
        ++line;
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    state.counters["max_ms"] = ms.back();
    state.counters["first_move_ms"] = first;
}
BENCHMARK(BM_CaretMoveP99)->Unit(benchmark::kMillisecond)->Iterations(500);

void BM_HighlightFindWords(benchmark::State &state)
{
    Opened doc;
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.e->HighlightFindWords("item", false));
}
BENCHMARK(BM_HighlightFindWords)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// Document windows

QTemporaryDir &home()
{
    static bool ready = false;
    QTemporaryDir &dir = bench_support::DocumentsHome();
    if (!ready) {
        ready = true;
        foundation::TSettingsOptions &o = foundation::Options.Settings;
        o.HighlightTokens = o.HighlightBrackets = o.HighlightSelectedWord = true;
        o.CodeCollapse2 = true;
    }
    return dir;
}

QString styleSheet(int Bytes)
{
    QString css;
    css.reserve(Bytes + 200);
    for (int i = 0; css.size() < Bytes; ++i)
        css += QStringLiteral(".card-%1 > a:hover, #item%1 {\n"
                              "  background-color: #%2;\n"
                              "  margin: 0 auto calc(1em + %3px);\n"
                              "  font: 15px/1.5 \"Open Sans\", sans-serif;\n"
                              "}\n")
                   .arg(i)
                   .arg(i % 0xFFFFFF, 6, 16, QLatin1Char('0'))
                   .arg(i % 40);
    return css;
}

QString page(int Bytes)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                                  "<style>\nbody { margin: 0 }\n</style>\n</head>\n<body>\n");
    html.reserve(Bytes + 400);
    for (int i = 0; html.size() < Bytes; ++i) {
        html += QStringLiteral("<div class=\"card\" id=\"c%1\">\n"
                               "  <h2>Title %1</h2>\n"
                               "  <p>Some <b>bold</b> text with <a href=\"#s%1\">a link</a>.</p>\n"
                               "</div>\n")
                    .arg(i);
        if (i % 50 == 0)
            html += QStringLiteral("<style>\n.c%1 { color: red; padding: 2px }\n</style>\n"
                                   "<script>\nfunction f%1(a) { return a + %1; }\n</script>\n")
                        .arg(i);
    }
    return html + QStringLiteral("</body>\n</html>\n");
}

void BM_WindowCaretMoveP99(benchmark::State &state)
{
    const bool css = state.range(0) == 0;
    const QString name = home().filePath(css ? QStringLiteral("big.css") : QStringLiteral("big.html"));
    const QString text = css ? styleSheet(2 << 20) : page(1 << 20);
    documents::TChildForm *f = bench_support::OpenShownWindow(name, text);
    TEasyEdit &e = *f->Editor;
    const int lines = e.Lines()->Count();
    std::vector<double> ms, cpu, data;
    ms.reserve(size_t(state.max_iterations));
    int y = 0, n = 0;
    auto threadCpuMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    };
    for (auto _ : state) {
        ++n;
        if (n % 40 == 0)
            y = (y + 7919) % lines; // a jump
        else
            y = (y + 1) % lines;
        const int x = (n * 3) % 24;
        QElapsedTimer t;
        t.start();
        const double cpu0 = threadCpuMs();
        if (n % 5 == 0) {
            // A word selected (double click): the marks follow it.
            e.SetCurrentPosition(QPoint(x + 4, y));
            e.SetSelection(TRect{x, y, x + 4, y}, TEasySelType::slStream);
        } else {
            e.SetSelection(TRect{}, TEasySelType::slNone);
            e.SetCurrentPosition(QPoint(x, y));
        }
        benchmark::DoNotOptimize(f->CommandStates(true));
        e.viewport()->repaint();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - cpu0);
        // The caret's code data alone, asked afresh for the same place.
        state.PauseTiming();
        f->ResetCodeDataCache();
        const double d0 = threadCpuMs();
        QString word;
        benchmark::DoNotOptimize(f->GetCodeData(word, false));
        data.push_back(threadCpuMs() - d0);
        state.ResumeTiming();
    }
    auto p99 = [](std::vector<double> &v) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))];
    };
    state.counters["p99_ms"] = p99(ms);
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
    // The same moves in the thread's own CPU time, which other programs
    // running on the machine do not inflate.
    state.counters["cpu_p99_ms"] = p99(cpu);
    state.counters["codedata_p99_ms"] = p99(data);
    state.counters["lines"] = lines;
    f->FlagClosed = true;
    delete f;
}
BENCHMARK(BM_WindowCaretMoveP99)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2000);

// A key typed into the 2 MB style sheet (arg 0) or the 1 MB page (arg 1) and
// the caret move it makes: the text snapshot the caret's tag and rule searches
// read is taken again once per edit.
void BM_WindowTypingP99(benchmark::State &state)
{
    const bool css = state.range(0) == 0;
    const QString name =
        home().filePath(css ? QStringLiteral("type.css") : QStringLiteral("type.html"));
    const QString text = css ? styleSheet(2 << 20) : page(1 << 20);
    documents::TChildForm *f = bench_support::OpenShownWindow(name, text);
    TEasyEdit &e = *f->Editor;
    const int y = e.Lines()->Count() / 2;
    e.SetCurrentPosition(QPoint(4, y));
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        e.SetSelText(QStringLiteral("x"));
        benchmark::DoNotOptimize(f->CommandStates(true));
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    state.counters["p50_ms"] = ms[ms.size() / 2];
    f->FlagClosed = true;
    delete f;
}
BENCHMARK(BM_WindowTypingP99)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace
