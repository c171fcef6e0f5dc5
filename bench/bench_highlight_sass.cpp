// Highlighting throughput of the Sass and Less rule scripts on real framework
// sources: the .scss files of Bootstrap, Bulma, Foundation, Primer, USWDS, GOV.UK
// Frontend and Angular Material, and the .less files of Bootstrap 3, Semantic UI,
// Fomantic UI, Ant Design 4 and UIkit, as tools/scss-outline-check/check.sh installs
// them (its scratch folder's node_modules: CORVANE_SCSS_TREE, else
// /tmp/corvane-scss-check/node_modules), each framework's files repeated to about
// 8 MB, each file from the first state. The engine's own loop, as the Ours rows of
// bench_highlight.
//
// With CORVANE_PARSERS_BEFORE naming a folder of rule scripts (those of an earlier
// commit, e.g. `git show main:data/parsers/SassParser.dat > /tmp/before/SassParser.dat`),
// the *_before rows highlight the same text with that folder's script in the same run.
// The *_plain rows read the same sources with every interpolation written as a variable
// of its length ("#{$x}" as "$xxxx"): a script that misreads interpolations does other
// work on the real text, so this is where two scripts are timed on the same reading.
// The lines_* rows time kinds of line on their own, each line repeated in a rule as
// real sheets write it: a line of "$variable," in a call beside an ordinary declaration.
//
// Wall time on a shared machine moves with its load; instructions do not. Under
// callgrind (bench/bench_highlight_sass_instructions.sh) each row highlights its
// sources once and dumps the instructions of that loop alone under the row's name.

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

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

using namespace editor;

namespace {

constexpr qint64 MB = 1000 * 1000;

// Files, each highlighted from the first state as the editor opens it: the state
// one file ends in does not reach the next.
struct TSample {
    std::vector<QStringList> Files;
    qint64 Bytes = 0;
};

QString Tree()
{
    return qEnvironmentVariableIsEmpty("CORVANE_SCSS_TREE")
               ? QStringLiteral("/tmp/corvane-scss-check/node_modules")
               : qEnvironmentVariable("CORVANE_SCSS_TREE");
}

// Kinds of line timed on their own (the lines_* rows): each a file of one rule
// holding the line many times, as the frameworks write it.
const std::map<QString, QByteArray> &Lines()
{
    static const std::map<QString, QByteArray> lines{
        // A map or a list built by a call, one variable a line (USWDS, Carbon).
        {QStringLiteral("lines:variable-in-call"),
         "$utilities: map-collect(\n%%  $u-background-color-name,\n%%  $u-last-one\n);\n"},
        // The same in a mixin's arguments inside a rule.
        {QStringLiteral("lines:variable-in-include"),
         ".usa-alert {\n  @include set-text-and-bg(\n%%    $theme-alert-background,\n%%    "
         "$theme-last\n  );\n}\n"},
        // Ordinary declarations, the measure the others are set beside.
        {QStringLiteral("lines:declaration"),
         ".usa-alert {\n%%  color: $theme-alert-text-color;\n%%}\n"},
    };
    return lines;
}

// Kind: a source folder (or several, ":"-separated) under the tree, "-plain" appended
// for the reading with interpolations written as variables; or one of Lines().
const TSample &Sample(const char *Kind, bool Less)
{
    static std::map<QString, TSample> samples;
    const QString kind = QLatin1String(Kind);
    auto it = samples.find(kind);
    if (it != samples.end())
        return it->second;
    const bool plain = kind.endsWith(QLatin1String("-plain"));
    const QStringList folders = (plain ? kind.chopped(6) : kind).split(u':');
    const bool less = Less;
    std::vector<QByteArray> sources;
    const auto line = Lines().find(kind);
    if (line != Lines().end()) {
        // "%%" marks the line repeated: 2,000 times, the file is about 50 KB.
        const QByteArray pattern = line->second;
        const qsizetype a = pattern.indexOf("%%"), b = pattern.lastIndexOf("%%");
        QByteArray text = pattern.left(a);
        for (int k = 0; k < 2000; ++k)
            text += pattern.mid(a + 2, b - a - 2);
        text += pattern.mid(b + 2);
        sources.push_back(text);
    }
    for (const QString &folder : line != Lines().end() ? QStringList() : folders) {
        QStringList files;
        QDirIterator it(Tree() + u'/' + folder,
                        {less ? QStringLiteral("*.less") : QStringLiteral("*.scss")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        for (const QString &path : std::as_const(files)) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                sources.push_back(f.readAll());
        }
    }
    // Each interpolation, with those nested in it, becomes one variable.
    const char lead = less ? '@' : '#';
    const char sigil = less ? '@' : '$';
    for (QByteArray &text : sources) {
        for (qsizetype k = 0; plain && k + 1 < text.size(); ++k) {
            if (text[k] != lead || text[k + 1] != '{')
                continue;
            qsizetype e = k + 2;
            for (int depth = 1; e < text.size() && depth > 0 && text[e] != '\n'; ++e)
                depth += text[e] == '{' ? 1 : text[e] == '}' ? -1 : 0;
            text[k] = sigil;
            for (qsizetype x = k + 1; x < e; ++x)
                text[x] = 'x';
            k = e - 1;
        }
    }
    TSample s;
    // Under callgrind the sources once are enough: instructions do not average out.
    const qint64 size = RUNNING_ON_VALGRIND ? 1 : 8 * MB;
    while (!sources.empty() && s.Bytes < size) {
        for (const QByteArray &text : sources) {
            s.Files.push_back(QString::fromUtf8(text).split(QLatin1Char('\n')));
            s.Bytes += text.size();
        }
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

void Highlight(benchmark::State &State, const char *Row, const char *ParserName, const char *Kind,
               bool Before)
{
    const TSample &sample = Sample(Kind, QLatin1String(ParserName) == QLatin1String("LessParser"));
    if (sample.Files.empty()) {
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
    const auto highlightAll = [&] {
        for (const QStringList &lines : sample.Files) {
            TEasyParseContext ctx;
            for (int i = 0; i < lines.size(); ++i) {
                ParseLineCodes(*parser, i, lines[i], ctx, codes);
                tokens += qint64(codes.size());
            }
        }
    };
    // One pass before the clock runs: the first row of a run otherwise pays
    // for the sample's first reading and the script's dispatch tables, and
    // the row and its twin would not be timed alike.
    if (!RUNNING_ON_VALGRIND)
        highlightAll();
    // The pattern engine's steps: a measure of the work that the load of a
    // shared machine does not blur.
    const std::uint64_t work = EasyPatternWork();
    CALLGRIND_ZERO_STATS;
    for (auto _ : State) {
        highlightAll();
        benchmark::DoNotOptimize(tokens);
    }
    if (RUNNING_ON_VALGRIND) {
        // One dump per row, named after it, holding this loop alone; the bytes
        // let the script turn it into instructions per KB.
        const QByteArray name = QByteArray(Row) + (Before ? "_before" : "") +
                                " bytes=" + QByteArray::number(sample.Bytes * State.iterations());
        CALLGRIND_DUMP_STATS_AT(name.constData());
    }
    State.counters["steps/KB"] = double(EasyPatternWork() - work) / double(State.iterations()) /
                                 (double(sample.Bytes) / 1000);
    State.SetBytesProcessed(State.iterations() * sample.Bytes);
    State.counters["MB/s"] = benchmark::Counter(double(sample.Bytes) / MB,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

// Each row and its twin with the earlier scripts, next to each other in the run.
#define SASS_ROWS(Row, Parser, Kind)                                                               \
    BENCHMARK_CAPTURE(Highlight, Row, #Row, Parser, Kind, false)->Unit(benchmark::kMillisecond);   \
    BENCHMARK_CAPTURE(Highlight, Row##_before, #Row, Parser, Kind, true)                           \
        ->Unit(benchmark::kMillisecond)

} // namespace

SASS_ROWS(bootstrap, "SassParser", "bootstrap/scss");
SASS_ROWS(bulma, "SassParser", "bulma/sass");
SASS_ROWS(foundation, "SassParser", "foundation-sites/scss");
SASS_ROWS(primer, "SassParser", "@primer/css");
SASS_ROWS(uswds, "SassParser", "@uswds/uswds/packages");
SASS_ROWS(govuk, "SassParser", "govuk-frontend/dist/govuk");
SASS_ROWS(angular_material, "SassParser", "@angular/material");
SASS_ROWS(bootstrap3_less, "LessParser", "bootstrap-less/less");
SASS_ROWS(semantic_less, "LessParser", "semantic-ui-less");
SASS_ROWS(fomantic_less, "LessParser", "fomantic-ui-less");
SASS_ROWS(antd_less, "LessParser", "antd/lib");
SASS_ROWS(uikit_less, "LessParser", "uikit/src/less");
SASS_ROWS(scss_real, "SassParser", "bootstrap/scss:bulma/sass:foundation-sites/scss");
SASS_ROWS(scss_plain, "SassParser", "bootstrap/scss:bulma/sass:foundation-sites/scss-plain");
SASS_ROWS(less_plain, "LessParser", "bootstrap-less/less-plain");
SASS_ROWS(lines_variable_in_call, "SassParser", "lines:variable-in-call");
SASS_ROWS(lines_variable_in_include, "SassParser", "lines:variable-in-include");
SASS_ROWS(lines_declaration, "SassParser", "lines:declaration");
