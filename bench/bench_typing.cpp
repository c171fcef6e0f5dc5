// Keystroke to repaint in an offscreen editor: each key event goes in through the
// widget's event handling, and the time stops once the rows it invalidated are painted.
//
// BM_TypeIntoLargeCss: 1,000 characters typed at line 1,000,000 of a 2,000,000-line
// highlighted style sheet. Targets: median < 2 ms, p99 < 8 ms per key.
// BM_TypeAtEndOfMinifiedLine: 1,000 characters at the end of a 5 MB single-line file with
// word wrap on. Target: p99 < 16 ms per key.
// BM_TypeInMiddleOfMinifiedLine: the same in the middle of that line (no target of its own).
// BM_TypeInMinifiedLineWithMarks: the middle again, with special words and live spelling on.
#include "bench/BenchSupport.h"
#include "bench/BigFilesChild.h"
#include "editor/EasyEditor.h"
#include "editor/EasyParser.h"
#include "editor/EasyParserScripts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace editor;

namespace {

TEasyEditorParser &cssParser()
{
    return bench_support::ShippedParser("CSSParser");
}

QString largeCss(int lines)
{
    static const char *const rules[] = {
        ".nav > li a:hover { color: #1a73e8; }",
        "  margin: 0 auto; padding: 4px 8px;",
        "/* header bar stays on top */",
        "@media (max-width: 768px) { .side { display: none; } }",
        "body { font: 16px/1.5 Arial, sans-serif; }",
    };
    QString t;
    t.reserve(qsizetype(lines) * 42);
    for (int i = 0; i < lines; ++i) {
        t += QLatin1String(rules[i % 5]);
        t += QLatin1Char('\n');
    }
    return t;
}

QString minifiedCss(int bytes)
{
    const QString rule = QStringLiteral(
        ".a>li a:hover{color:#1a73e8;background:rgba(0,0,0,.5)}@media(max-width:768px){.b{"
        "display:none}}");
    QString t;
    t.reserve(bytes + rule.size());
    while (t.size() < bytes)
        t += rule;
    return t;
}

// Counts paints of the viewport, so a run proves that each key was painted.
using PaintCounter = bigfiles::PaintWatch;

// Shows the editor and waits until its window can paint.
void showExposed(TEasyEdit &edit)
{
    edit.show();
    edit.setFocus();
    for (int i = 0; i < 200 && !(edit.windowHandle() && edit.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
}

// Types up to 1,000 keys; a budget (seconds) ends a run whose keys are too slow to finish,
// and the counters say how many keys were measured.
void typeAndMeasure(benchmark::State &state, TEasyEdit &edit, double budget = 1e9)
{
    const QPoint start = edit.CurrentPosition();
    const int before = int(edit.Lines()->GetStr(start.y()).size());
    PaintCounter counter;
    edit.viewport()->installEventFilter(&counter);
    std::vector<double> ms;
    ms.reserve(1000);
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() >
                budget)
                break;
            const QChar ch = QChar(u'a' + i % 26);
            const auto t0 = std::chrono::steady_clock::now();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(&edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + i % 26, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(&edit, &release);
            // The update request the edit posted paints the invalidated rows.
            QCoreApplication::processEvents();
            const auto t1 = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
    state.counters["paints"] = counter.Paints;
    state.counters["keys"] = double(ms.size());
    state.counters["typed"] = int(edit.Lines()->GetStr(start.y()).size()) - before;
    edit.viewport()->removeEventFilter(&counter);
}

// A 5 MB minified style sheet on one line, wrapped, in a shown editor, with the caret at
// the given fraction of the line and the first screen painted; returns the line length.
int openMinifiedLine(TEasyEdit &edit, double caretAt)
{
    const QString text = minifiedCss(5 * 1000 * 1000);
    edit.SetText(text);
    edit.resize(1000, 700);
    edit.SetWordWrap(true);
    showExposed(edit);
    edit.SetCurrentPosition(QPoint(int(text.size() * caretAt), 0));
    edit.Render();
    QCoreApplication::sendPostedEvents();
    return int(text.size());
}

void BM_TypeIntoLargeCss(benchmark::State &state)
{
    TEasyEdit edit;
    edit.SetParser(&cssParser());
    edit.SetText(largeCss(2000000));
    edit.resize(1000, 700);
    showExposed(edit);
    edit.SetCurrentPosition(QPoint(10, 1000000));
    edit.Render(); // parses what is shown once, as opening the file would
    QCoreApplication::sendPostedEvents();
    state.counters["lines"] = edit.LineCount();
    typeAndMeasure(state, edit);
}
BENCHMARK(BM_TypeIntoLargeCss)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TypeAtEndOfMinifiedLine(benchmark::State &state)
{
    TEasyEdit edit;
    edit.SetParser(&cssParser());
    const int chars = openMinifiedLine(edit, 1.0);
    state.counters["chars"] = chars;
    state.counters["word_wrap"] = edit.WordWrap() ? 1 : 0;
    typeAndMeasure(state, edit);
}
BENCHMARK(BM_TypeAtEndOfMinifiedLine)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same line typed into at its middle (no target of its own): the rest of the line
// moves on every key, and its rows and colours must follow without being rebuilt.
void BM_TypeInMiddleOfMinifiedLine(benchmark::State &state)
{
    TEasyEdit edit;
    edit.SetParser(&cssParser());
    openMinifiedLine(edit, 0.5);
    typeAndMeasure(state, edit);
}
BENCHMARK(BM_TypeInMiddleOfMinifiedLine)->Unit(benchmark::kMillisecond)->Iterations(1);

// Special-word and spelling marks are kept per line: they must follow a key in the
// changed part of the line only, as the colours do.
void BM_TypeInMinifiedLineWithMarks(benchmark::State &state)
{
    TEasyEdit edit;
    edit.SetParser(&cssParser());
    TCustomEasyEditSource *s = edit.EditSource();
    for (const char *word : {"color", "display", "background", "@media", "hover"})
        for (const char *type : {"tcssattribute", "tcssvalue", "tcssatrule", "tcsspseudo"})
            s->AddSpecialSearchWord(QString::fromLatin1(word), type, 1, 0, 0, false, true, false);
    edit.SetOptions2(edit.Options2() + TEasyEditorOption2::eoHighlightSpecialWords);
    s->SetSpellTokens({"tcssstring", "tcsscomment", "tident"});
    s->OnWordSpell = [](TCustomEasyEditSource *, const QString &w, bool &ok) {
        ok = w.size() % 3 != 0;
    };
    s->SetOptions(s->Options() | srLiveSpell);
    openMinifiedLine(edit, 0.5);
    state.counters["special_words"] = s->SpecialWords() ? s->SpecialWords()->Count() : 0;
    typeAndMeasure(state, edit, 30);
}
BENCHMARK(BM_TypeInMinifiedLineWithMarks)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
