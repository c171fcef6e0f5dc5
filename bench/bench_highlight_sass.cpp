// Highlighting throughput of the Sass and Less rule scripts on real framework
// sources: the .scss files of Bootstrap, Bulma and Foundation and the .less files
// of Bootstrap 3, as tools/scss-outline-check/check.sh installs them (its scratch
// folder's node_modules: CORVANE_SCSS_TREE, else /tmp/corvane-scss-check/node_modules),
// repeated to about 8 MB. The engine's own loop, as the Ours rows of bench_highlight.
//
// With CORVANE_PARSERS_BEFORE naming a folder of rule scripts (those of an earlier
// commit, e.g. `git show main:data/parsers/SassParser.dat > /tmp/before/SassParser.dat`),
// the *_before rows highlight the same text with that folder's script in the same run.
// The *_plain rows read the same sources with every interpolation written as a variable
// of its length ("#{$x}" as "$xxxx"): a script that misreads interpolations does other
// work on the real text, so this is where two scripts are timed on the same reading.

#include "editor/EasyParser.h"
#include "editor/EasyParserScripts.h"
#include "editor/EasyRegExpr.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <map>
#include <memory>

using namespace editor;

namespace {

constexpr qint64 MB = 1000 * 1000;

struct TSample {
    QStringList Lines;
    qint64 Bytes = 0;
};

QString Tree()
{
    return qEnvironmentVariableIsEmpty("CORVANE_SCSS_TREE")
               ? QStringLiteral("/tmp/corvane-scss-check/node_modules")
               : qEnvironmentVariable("CORVANE_SCSS_TREE");
}

const TSample &Sample(const char *Kind)
{
    static std::map<QString, TSample> samples;
    const QString kind = QLatin1String(Kind);
    auto it = samples.find(kind);
    if (it != samples.end())
        return it->second;
    const bool plain = kind.endsWith(QLatin1String("-plain"));
    const QString ext = plain ? kind.chopped(6) : kind;
    const QStringList folders =
        ext == QLatin1String("scss")
            ? QStringList{"bootstrap/scss", "bulma/sass", "foundation-sites/scss"}
            : QStringList{"bootstrap-less/less"};
    QByteArray sources;
    for (const QString &folder : folders) {
        QStringList files;
        QDirIterator it(Tree() + u'/' + folder, {QStringLiteral("*.") + ext}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        for (const QString &path : std::as_const(files)) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                sources += f.readAll() + '\n';
        }
    }
    if (plain) {
        // Each interpolation, with those nested in it, becomes one variable.
        const char lead = ext == QLatin1String("scss") ? '#' : '@';
        const char sigil = ext == QLatin1String("scss") ? '$' : '@';
        for (qsizetype k = 0; k + 1 < sources.size(); ++k) {
            if (sources[k] != lead || sources[k + 1] != '{')
                continue;
            qsizetype e = k + 2;
            for (int depth = 1; e < sources.size() && depth > 0 && sources[e] != '\n'; ++e)
                depth += sources[e] == '{' ? 1 : sources[e] == '}' ? -1 : 0;
            sources[k] = sigil;
            for (qsizetype x = k + 1; x < e; ++x)
                sources[x] = 'x';
            k = e - 1;
        }
    }
    TSample s;
    if (!sources.isEmpty()) {
        QByteArray text;
        while (text.size() < 8 * MB)
            text += sources;
        s.Bytes = text.size();
        s.Lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    }
    return samples.emplace(kind, std::move(s)).first->second;
}

// The shipped script, or with Before the one in CORVANE_PARSERS_BEFORE.
TEasyEditorParser *Parser(const char *Name, bool Before)
{
    static std::map<QString, std::unique_ptr<TEasyEditorParser>> parsers;
    const QString dir = Before ? qEnvironmentVariable("CORVANE_PARSERS_BEFORE")
                               : QStringLiteral(CORVANE_SOURCE_DIR "/data/parsers");
    if (dir.isEmpty())
        return nullptr;
    auto &p = parsers[dir + u'/' + QLatin1String(Name)];
    if (!p) {
        p = std::make_unique<TEasyEditorParser>();
        p->setObjectName(QLatin1String(Name));
        SetParserScriptsDir(dir);
        InitParserScript(*p);
        SetParserScriptsDir(QString());
    }
    return p.get();
}

void Highlight(benchmark::State &State, const char *ParserName, const char *Kind, bool Before)
{
    const TSample &sample = Sample(Kind);
    if (sample.Lines.isEmpty()) {
        State.SkipWithError("no sources: run tools/scss-outline-check/check.sh first, or set "
                            "CORVANE_SCSS_TREE");
        return;
    }
    TEasyEditorParser *parser = Parser(ParserName, Before);
    if (!parser || parser->Tokens().isEmpty()) {
        State.SkipWithError(Before ? "set CORVANE_PARSERS_BEFORE to a folder of rule scripts"
                                   : "rule script not loaded");
        return;
    }
    std::vector<quint16> codes;
    codes.reserve(4096);
    qint64 tokens = 0;
    // The pattern engine's steps: a measure of the work that the load of a
    // shared machine does not blur.
    const std::uint64_t work = EasyPatternWork();
    for (auto _ : State) {
        TEasyParseContext ctx;
        for (int i = 0; i < sample.Lines.size(); ++i) {
            ParseLineCodes(*parser, i, sample.Lines[i], ctx, codes);
            tokens += qint64(codes.size());
        }
        benchmark::DoNotOptimize(tokens);
    }
    State.counters["steps/KB"] = double(EasyPatternWork() - work) / double(State.iterations()) /
                                 (double(sample.Bytes) / 1000);
    State.SetBytesProcessed(State.iterations() * sample.Bytes);
    State.counters["MB/s"] = benchmark::Counter(double(sample.Bytes) / MB,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK_CAPTURE(Highlight, scss_real, "SassParser", "scss", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Highlight, scss_real_before, "SassParser", "scss", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Highlight, scss_plain, "SassParser", "scss-plain", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Highlight, scss_plain_before, "SassParser", "scss-plain", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Highlight, less_real, "LessParser", "less", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Highlight, less_real_before, "LessParser", "less", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Highlight, less_plain, "LessParser", "less-plain", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Highlight, less_plain_before, "LessParser", "less-plain", true)
    ->Unit(benchmark::kMillisecond);
