// Validating a large real-world style sheet: target under 50 ms for 1 MB.
// One rule of 60,000 custom properties (a generated design-token sheet):
// target 0.2 s, since the work must stay linear in the number of declarations.
// The outline of the same 1 MB sheet, read on every refresh of the code
// explorer and the completion data.

#include "language/langutil_style.h"
#include "language/validcss.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The program's data folder (default profile, colour names), and the style
// sheets of well-known packages repeated up to about 1 MB.
struct Sheet {
    QString data = QStringLiteral(CORVANE_SOURCE_DIR "/data");
    QString css;
    Sheet()
    {
        const QString src = QStringLiteral(CORVANE_SOURCE_DIR);
        QString all;
        for (const char *name :
             {"bootstrap.css", "animate.css", "fontawesome-all.css", "normalize.css"})
            all += QString::fromUtf8(
                readAll(src + QStringLiteral("/language/tests/fixtures/") + QLatin1String(name)));
        // @charset may only open a sheet; later copies drop it.
        QString body = all;
        body.remove(QStringLiteral("@charset \"UTF-8\";"));
        css = all;
        while (css.size() < 1000 * 1000)
            css += body;
    }
};

void BM_ValidateOneMegabyte(benchmark::State &state)
{
    static Sheet sheet;
    bool nothing = false;
    language::TCSSVldtnRslts results;
    for (auto _ : state) {
        language::ValidateCssText(sheet.css, QStringLiteral("CSS Actual"), false, nothing,
                                  sheet.data, results);
        benchmark::DoNotOptimize(results);
    }
    int errors, warnings;
    language::CountCssMessages(results, errors, warnings);
    state.counters["errors"] = errors;
    state.counters["warnings"] = warnings;
    state.SetBytesProcessed(int64_t(state.iterations()) * sheet.css.size() * 2);
}
BENCHMARK(BM_ValidateOneMegabyte)->Unit(benchmark::kMillisecond);

void BM_OutlineOneMegabyte(benchmark::State &state)
{
    static Sheet sheet;
    language::TStyleSelectors rules;
    for (auto _ : state) {
        rules.clear();
        language::ParseStyleSheet(sheet.css, false, rules);
        benchmark::DoNotOptimize(rules);
    }
    state.counters["rules"] = rules.size();
    state.SetBytesProcessed(int64_t(state.iterations()) * sheet.css.size() * 2);
}
BENCHMARK(BM_OutlineOneMegabyte)->Unit(benchmark::kMillisecond);

void BM_ValidateSixtyThousandCustomProperties(benchmark::State &state)
{
    static const QString css = [] {
        QString s = QStringLiteral(":root {\n");
        for (int i = 0; i < 60000; ++i)
            s += QStringLiteral("  --token-%1: %2px;\n").arg(i).arg(i % 97);
        return s + QStringLiteral("}\n");
    }();
    static const QString data = QStringLiteral(CORVANE_SOURCE_DIR "/data");
    bool nothing = false;
    language::TCSSVldtnRslts results;
    for (auto _ : state) {
        language::ValidateCssText(css, QStringLiteral("CSS Actual"), false, nothing, data, results);
        benchmark::DoNotOptimize(results);
    }
    int errors, warnings;
    language::CountCssMessages(results, errors, warnings);
    state.counters["errors"] = errors;
    state.counters["warnings"] = warnings;
    state.SetBytesProcessed(int64_t(state.iterations()) * css.size() * 2);
}
BENCHMARK(BM_ValidateSixtyThousandCustomProperties)->Unit(benchmark::kMillisecond);

} // namespace
