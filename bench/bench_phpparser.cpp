// Parsing real PHP sources: target at least 20 MB/s (bytes of the files as
// stored). The sources are every .php file under the folder named by
// CORVANE_PHP_SOURCES (e.g. /usr/share/php with a few Debian php-* library
// packages installed); without it the benchmarks are skipped.

#include "language/langutil_php.h"

#include <QDirIterator>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

struct Sources {
    QStringList texts;
    qint64 bytes = 0;
    Sources()
    {
        const QString root = qEnvironmentVariable("CORVANE_PHP_SOURCES");
        if (root.isEmpty())
            return;
        QDirIterator it(root, {QStringLiteral("*.php")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray data = f.readAll();
            bytes += data.size();
            // As the library scanner reads a file: its text and a line break.
            texts << QString::fromUtf8(data) + QStringLiteral("\r\n");
        }
    }
};

const Sources &sources()
{
    static const Sources s;
    return s;
}

template <typename Parse>
void parseAll(benchmark::State &state, Parse parse)
{
    const Sources &s = sources();
    if (s.texts.isEmpty()) {
        state.SkipWithError("set CORVANE_PHP_SOURCES to a folder of PHP sources");
        return;
    }
    qint64 items = 0;
    for (auto _ : state) {
        items = 0;
        language::TPhpItems list;
        for (const QString &text : s.texts) {
            parse(text, list);
            items += list.size();
        }
        benchmark::DoNotOptimize(list);
    }
    state.counters["files"] = double(s.texts.size());
    state.counters["MB"] = s.bytes / 1e6;
    state.counters["items"] = double(items);
    state.SetBytesProcessed(int64_t(state.iterations()) * s.bytes);
}

// The outline of a document (code explorer, go-to-anything).
void BM_PhpOutline(benchmark::State &state)
{
    parseAll(state, [](const QString &text, language::TPhpItems &items) {
        language::ParsePhpItems(text, false, false, items);
    });
}
BENCHMARK(BM_PhpOutline)->Unit(benchmark::kMillisecond);

// The library scanner's parse of a project file for the symbol index.
void BM_PhpLibraryScan(benchmark::State &state)
{
    parseAll(state, [](const QString &text, language::TPhpItems &items) {
        QString found;
        language::ParsePhpSource(text, true, false, true, false, false, 1, QString(), found, 0,
                                 items);
    });
}
BENCHMARK(BM_PhpLibraryScan)->Unit(benchmark::kMillisecond);

// The member lookup's parse: every variable and parameter, type search and
// assignment chains, a caret in the middle.
void BM_PhpMemberLookup(benchmark::State &state)
{
    parseAll(state, [](const QString &text, language::TPhpItems &items) {
        QString found;
        language::ParsePhpSource(text, true, false, true, true, true, int(text.size() / 2),
                                 QStringLiteral("result"), found, 1, items);
    });
}
BENCHMARK(BM_PhpMemberLookup)->Unit(benchmark::kMillisecond);

} // namespace
