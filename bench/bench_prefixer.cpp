// "Prefixize CSS" on a generated sheet of 5,000, 10,000 and 20,000 rules, each
// needing prefixed companions, a standard name for an obsolete one, prefixed
// alternative values and prefixed gradients: written one rule per line block,
// and the same rules on one line (a minified sheet). Target: linear in the
// size of the sheet, twice the rules in twice the time, in either layout;
// 20,000 rules (4.8 MB in, 14 MB out) in about a second. Splicing each edit
// into the whole text took 162 s for them.

#include "language/langutil_prefixer.h"

#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

namespace {

// Rule i of the sheet, about 330 characters written over lines.
QString rule(int i)
{
    return QStringLiteral(".card-%1 > a:hover {\n"
                          "  display: flex;\n"
                          "  transition: transform .3s ease-in;\n"
                          "  -moz-border-radius: %2px;\n"
                          "  user-select: none;\n"
                          "  background-image: linear-gradient(to bottom, #fff 0%, #%3 100%);\n"
                          "  color: #a0b0c0;\n"
                          "  margin: 0 auto %2px;\n"
                          "}\n")
        .arg(i)
        .arg(i % 17)
        .arg(QString::number(0x100000 + i % 0xeffff, 16));
}

QString sheet(int rules, bool oneLine)
{
    QString css;
    css.reserve(rules * 340);
    for (int i = 0; i < rules; ++i)
        css += rule(i);
    if (oneLine)
        css.replace(u'\n', u' ');
    return css;
}

const QString &prefixFile()
{
    static const QString path = QStringLiteral(CORVANE_SOURCE_DIR "/data/prefixizer.ini");
    return path;
}

void prefixize(benchmark::State &state, const QString &css)
{
    QString out;
    for (auto _ : state) {
        out = language::PrefixizeCss(css, prefixFile());
        benchmark::DoNotOptimize(out);
    }
    state.counters["KB in"] = double(css.size()) / 1000;
    state.counters["KB out"] = double(out.size()) / 1000;
    state.SetBytesProcessed(int64_t(state.iterations()) * css.size() * 2);
}

void BM_PrefixizeRulesOverLines(benchmark::State &state)
{
    prefixize(state, sheet(int(state.range(0)), false));
}
BENCHMARK(BM_PrefixizeRulesOverLines)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_PrefixizeRulesOnOneLine(benchmark::State &state)
{
    prefixize(state, sheet(int(state.range(0)), true));
}
BENCHMARK(BM_PrefixizeRulesOnOneLine)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Real framework sheets (the test fixtures: Bootstrap, animate.css, Font
// Awesome, normalize.css) repeated to about 1.2 MB and put on one line, as a
// minified bundle is: the real sheet of that size took 3.2 s.
void BM_PrefixizeRealSheetsOnOneLine(benchmark::State &state)
{
    static const QString css = [] {
        QString all;
        for (const char *name :
             {"bootstrap.css", "animate.css", "fontawesome-all.css", "normalize.css"}) {
            QFile f(QStringLiteral(CORVANE_SOURCE_DIR "/language/tests/fixtures/") +
                    QLatin1String(name));
            if (f.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(f.readAll());
        }
        all.remove(QStringLiteral("@charset \"UTF-8\";"));
        QString sheet;
        while (!all.isEmpty() && sheet.size() < 1200 * 1000)
            sheet += all;
        sheet.replace(u'\r', u' ');
        sheet.replace(u'\n', u' ');
        return sheet;
    }();
    prefixize(state, css);
}
BENCHMARK(BM_PrefixizeRealSheetsOnOneLine)->Unit(benchmark::kMillisecond);

// A page whose style blocks hold the same rules, 40 blocks of 500.
void BM_PrefixizePageStyleBlocks(benchmark::State &state)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head>\n");
    for (int b = 0; b < 40; ++b)
        html += QStringLiteral("<style>\n") + sheet(500, false) + QStringLiteral("</style>\n");
    html += QStringLiteral("</head><body></body></html>\n");
    QString out;
    for (auto _ : state) {
        out = language::PrefixizeHtmlStyles(html, prefixFile());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * html.size() * 2);
}
BENCHMARK(BM_PrefixizePageStyleBlocks)->Unit(benchmark::kMillisecond);

} // namespace
