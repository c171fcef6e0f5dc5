// Caret moves in a 50,000-line HTML document right after it is opened, with bracket,
// tag-block and found-word marks on: every move recomputes the bracket pair and the tag
// pair around the caret. Target: p99 under 16 ms per move (reported as the p99
// aggregate). HighlightFindWords searches the shown rows only, so its cost does not
// grow with the document.
#include "editor/EasyEditor.h"
#include "editor/EasyParserScripts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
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

} // namespace
