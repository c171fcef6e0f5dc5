// Highlighting throughput with the shipped scripts, on generated style sheets, pages
// and scripts: the engine's own loop (Ours), the editor's path through an edit source
// (Editor: ParseTo the last line, keeping per line only what the lines after need), and
// KSyntaxHighlighting on the same files. MB are 10^6 bytes.
//
// The peer is KDE's KSyntaxHighlighting (KF5, Qt 5), which cannot be linked
// into this Qt 6 program; it runs as a separate helper that prints its own
// highlighting time. Set it up once (bench only, not part of the build):
//
//   apt-get install libkf5syntaxhighlighting-dev qtbase5-dev
//   g++ -O2 -std=c++17 -fPIC bench/peer_ksyntaxhighlighting.cpp
//       -o build-bench/bin/peer_ksyntaxhighlighting
//       $(pkg-config --cflags --libs Qt5Gui)
//       -I/usr/include/KF5/KSyntaxHighlighting -lKF5SyntaxHighlighting
//   (one command line)
//
// The target is at most half the peer's time.
//
// The *_real rows read the 100 MB real-world style sheet (bench/fetch_real_css.sh, repeated
// up to size) and a real-world script (the frameworks' own unminified JavaScript from the
// same packages, repeated to about 20 MB): the engine alone, the editor's path on a bare
// edit source, the editor's path with bracket lists and special words kept as a view asks
// for them (EditorView), and both peers on the same file. The QScintilla peer is
// peer_qscintilla (see its top; here its "highlight-all" scenario, a whole colourise of the
// loaded file). Target for the editor's path on the style sheet: 90 MB/s.

#include "bench/BenchSupport.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyParserScripts.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <random>

using namespace editor;

namespace {

constexpr qint64 MB = 1000 * 1000; // MB are 10^6 bytes throughout

// Deterministic, varied material: names, numbers and colours change from
// block to block so that no rule sees the same text twice in a row.
class TGen {
public:
    explicit TGen(unsigned Seed) : FRand(Seed) {}
    int Num(int Max) { return int(FRand() % unsigned(Max)); }
    QString Word()
    {
        static const char *const words[] = {"card",  "nav",    "header", "item",  "list",
                                            "title", "button", "panel",  "menu",  "grid",
                                            "hero",  "footer", "modal",  "badge", "avatar"};
        return QLatin1String(words[Num(15)]);
    }
    QString Ident() { return Word() + QLatin1Char('-') + QString::number(Num(500)); }
    QString Hex() { return QStringLiteral("#%1").arg(Num(0xFFFFFF), 6, 16, QLatin1Char('0')); }

private:
    std::mt19937 FRand;
};

QString CssBlock(TGen &G, bool Nested)
{
    const QString id = G.Ident();
    QString s;
    s += QStringLiteral("/* %1 section: layout and colours */\n").arg(id);
    s += QStringLiteral(".%1 > .%2:hover, #%3 a[href^=\"https\"] {\n").arg(id, G.Ident(), G.Word());
    s += QStringLiteral("  --%1-color: %2;\n").arg(G.Word(), G.Hex());
    s += QStringLiteral("  color: var(--%1-color) !important;\n").arg(G.Word());
    s += QStringLiteral("  margin: %1px %2em -%3.5rem 0;\n")
             .arg(G.Num(40))
             .arg(G.Num(4))
             .arg(G.Num(3));
    s += QStringLiteral("  font-family: \"Open Sans\", 'Helvetica Neue', sans-serif;\n");
    s += QStringLiteral("  background: url(images/%1.png) no-repeat center / cover, "
                        "linear-gradient(to right, rgba(0, 0, 0, .%2), %3);\n")
             .arg(G.Word())
             .arg(G.Num(9))
             .arg(G.Hex());
    s += QStringLiteral("  transition: opacity .%1s ease-in-out, transform %2ms;\n")
             .arg(G.Num(9))
             .arg(G.Num(900));
    if (Nested) {
        s += QStringLiteral("  &:focus-visible { outline: 2px solid %1; }\n").arg(G.Hex());
        s += QStringLiteral("  .%1 {\n    padding: calc(%2rem + 4px);\n  }\n")
                 .arg(G.Ident())
                 .arg(G.Num(6));
    }
    s += QStringLiteral("}\n");
    switch (G.Num(4)) {
    case 0:
        s += QStringLiteral("@media screen and (max-width: %1px) {\n  .%2 { display: none; }\n}\n")
                 .arg(320 + G.Num(900))
                 .arg(G.Ident());
        break;
    case 1:
        s += QStringLiteral("@supports (display: grid) {\n  .%1 { display: grid; "
                            "grid-template-columns: repeat(%2, 1fr); }\n}\n")
                 .arg(G.Ident())
                 .arg(1 + G.Num(12));
        break;
    case 2:
        s += QStringLiteral("@layer components {\n  .%1 { content: \"\\201C %2\"; }\n}\n")
                 .arg(G.Ident(), G.Word());
        break;
    default:
        s += QStringLiteral("@keyframes %1 {\n  from { transform: rotate(0deg); }\n"
                            "  50% { opacity: .5; }\n  to { transform: rotate(360deg); }\n}\n")
                 .arg(G.Ident());
        break;
    }
    return s + QLatin1Char('\n');
}

QString JsBlock(TGen &G)
{
    const QString name = G.Word() + QString::number(G.Num(1000));
    QString s;
    s += QStringLiteral("/**\n * Renders the %1 widget.\n */\n").arg(G.Word());
    s += QStringLiteral("export async function %1(items, options = {}) {\n").arg(name);
    s += QStringLiteral("  const re = /^[a-z]+\\d{%1}$/gi;\n").arg(1 + G.Num(5));
    s += QStringLiteral("  const total = items.reduce((a, b) => a + b.value, 0) / %1;\n")
             .arg(1 + G.Num(9));
    s += QStringLiteral("  // filter the %1 entries\n").arg(G.Word());
    s += QStringLiteral("  for (let i = 0; i < items.length; i++) {\n");
    s += QStringLiteral("    if (re.test(items[i].name) && items[i].count > %1) {\n")
             .arg(G.Num(100));
    s += QStringLiteral("      console.log(`Item ${items[i].name}: ${total.toFixed(2)} of "
                        "${options.limit ?? 'none'}`);\n");
    s +=
        QStringLiteral("    } else {\n      await fetch(\"/api/%1?id=\" + i, { method: 'POST' });\n"
                       "    }\n  }\n")
            .arg(G.Word());
    s += QStringLiteral("  return { total, ok: true, label: \"%1 \\\"done\\\"\" };\n}\n\n")
             .arg(G.Word());
    s += QStringLiteral("class %1 extends Base {\n  #count = %2;\n  get value() { return "
                        "this.#count * 0x%3; }\n}\n\n")
             .arg(G.Word() + QString::number(G.Num(100)))
             .arg(G.Num(50))
             .arg(G.Num(255), 0, 16);
    return s;
}

QString HtmlBlock(TGen &G)
{
    QString s;
    s += QStringLiteral("<section class=\"%1 %2\" id='%3' data-index=%4>\n")
             .arg(G.Ident(), G.Word(), G.Ident())
             .arg(G.Num(100));
    s += QStringLiteral("  <!-- %1 block -->\n").arg(G.Word());
    s += QStringLiteral("  <h2 class=\"title\">Caf&eacute; %1 &amp; more</h2>\n").arg(G.Word());
    s += QStringLiteral("  <p>Lorem ipsum dolor sit amet, <a href=\"https://example.com/%1\">"
                        "consectetur</a> adipiscing elit &mdash; sed do eiusmod.</p>\n")
             .arg(G.Word());
    s += QStringLiteral("  <img src=\"img/%1.jpg\" alt=\"%2\" width=\"%3\" loading=lazy>\n")
             .arg(G.Word(), G.Word())
             .arg(G.Num(800));
    if (G.Num(3) == 0) {
        s += QStringLiteral("  <style>\n");
        s += CssBlock(G, false);
        s += QStringLiteral("  </style>\n");
    }
    if (G.Num(3) == 0) {
        s += QStringLiteral("  <script>\n");
        s += JsBlock(G);
        s += QStringLiteral("  </script>\n");
    }
    s += QStringLiteral("</section>\n");
    return s;
}

QString Generate(const QString &Kind, qint64 Bytes)
{
    TGen g(42);
    QString s;
    s.reserve(Bytes + 4096);
    if (Kind == QLatin1String("html"))
        s += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<body>\n");
    while (s.size() < Bytes) {
        if (Kind == QLatin1String("css"))
            s += CssBlock(g, g.Num(2) == 0);
        else if (Kind == QLatin1String("js"))
            s += JsBlock(g);
        else
            s += HtmlBlock(g);
    }
    if (Kind == QLatin1String("html"))
        s += QStringLiteral("</body>\n</html>\n");
    return s;
}

struct TSample {
    QString Path;
    QStringList Lines;
    qint64 Bytes = 0;
};

QTemporaryDir &Folder()
{
    static QTemporaryDir dir;
    return dir;
}

const TSample &Sample(const QString &Kind, qint64 Bytes)
{
    static std::map<QString, TSample> samples;
    auto it = samples.find(Kind);
    if (it != samples.end())
        return it->second;
    TSample s;
    const QString text = Generate(Kind, Bytes);
    s.Path = Folder().filePath(QStringLiteral("sample.") + Kind);
    QFile f(s.Path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toUtf8());
    s.Bytes = text.toUtf8().size();
    s.Lines = text.split(QLatin1Char('\n'));
    return samples.emplace(Kind, std::move(s)).first->second;
}

// A sample read from a real-world file instead of generated.
const TSample &RealSample(const char *Kind)
{
    static std::map<QString, TSample> samples;
    const QString kind = QLatin1String(Kind);
    auto it = samples.find(kind);
    if (it != samples.end())
        return it->second;
    TSample s;
    if (kind == QLatin1String("css")) {
        s.Path = bench_support::RealCssFile(100);
    } else if (!bench_support::RealCssFolder().isEmpty()) {
        // The packages' readable scripts, repeated to about 20 MB.
        QByteArray scripts;
        const QDir x(bench_support::RealCssFolder() + QStringLiteral("/packs/x"));
        for (const char *rel :
             {"materialize-css-*/package/dist/js/materialize.js", "uikit-*/package/dist/js/uikit.js",
              "foundation-sites-*/package/dist/js/foundation.js",
              "bootstrap-*/package/dist/js/bootstrap.bundle.js",
              "semantic-ui-css-*/package/semantic.js"}) {
            const QString pattern = QString::fromLatin1(rel);
            const QString dir = pattern.section(QLatin1Char('/'), 0, 0);
            for (const QString &d : x.entryList({dir}, QDir::Dirs)) {
                QFile f(x.filePath(d + QLatin1Char('/') + pattern.section(QLatin1Char('/'), 1)));
                if (f.open(QIODevice::ReadOnly))
                    scripts += f.readAll() + '\n';
            }
        }
        if (!scripts.isEmpty()) {
            s.Path = Folder().filePath(QStringLiteral("real.js"));
            QFile out(s.Path);
            if (out.open(QIODevice::WriteOnly))
                for (qint64 written = 0; written < 20 * MB; written += scripts.size())
                    out.write(scripts);
        }
    }
    QFile f(s.Path);
    if (!s.Path.isEmpty() && f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        s.Bytes = bytes.size();
        s.Lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    }
    return samples.emplace(kind, std::move(s)).first->second;
}

TEasyEditorParser &Parser(const QString &Name)
{
    return bench_support::ShippedParser(Name.toLatin1().constData());
}

const TSample &SampleFor(const char *Kind, qint64 Bytes)
{
    // Bytes 0 asks for the real-world file of the kind.
    return Bytes == 0 ? RealSample(Kind) : Sample(QLatin1String(Kind), Bytes);
}

void Ours(benchmark::State &State, const char *ParserName, const char *Kind, qint64 Bytes)
{
    const TSample &sample = SampleFor(Kind, Bytes);
    if (sample.Lines.isEmpty()) {
        State.SkipWithError(bench_support::RealCssMissing());
        return;
    }
    TEasyEditorParser &parser = Parser(QLatin1String(ParserName));
    if (parser.Tokens().isEmpty()) {
        State.SkipWithError("rule script not loaded");
        return;
    }
    std::vector<quint16> codes;
    codes.reserve(4096);
    qint64 tokens = 0;
    for (auto _ : State) {
        TEasyParseContext ctx;
        for (int i = 0; i < sample.Lines.size(); ++i) {
            ParseLineCodes(parser, i, sample.Lines[i], ctx, codes);
            tokens += qint64(codes.size());
        }
        benchmark::DoNotOptimize(tokens);
    }
    State.SetBytesProcessed(State.iterations() * sample.Bytes);
    State.counters["MB/s"] = benchmark::Counter(double(sample.Bytes) / MB,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

// The same text through the editor's own path: an edit source holding the lines parses
// them all (ParseTo the last line), keeping what the lines after need and no codes.
void EditorPath(benchmark::State &State, const char *ParserName, const char *Kind, qint64 Bytes,
                bool AsView)
{
    const TSample &sample = SampleFor(Kind, Bytes);
    if (sample.Lines.isEmpty()) {
        State.SkipWithError(bench_support::RealCssMissing());
        return;
    }
    TEasyEditorParser &parser = Parser(QLatin1String(ParserName));
    TEasyEditSource source;
    if (AsView) {
        // What a view with bracket highlighting and folding on special words asks the
        // source to keep.
        source.SetNeedBrackets(true);
        source.SetNeedSpecialWords(true);
    }
    source.SetParser(&parser);
    source.SetText(sample.Lines.join(QLatin1Char('\n')));
    for (auto _ : State) {
        State.PauseTiming();
        source.ParserChanged(); // everything to be parsed again
        State.ResumeTiming();
        source.ParseTo(source.Strings().Count() - 1);
    }
    State.counters["MB/s"] = benchmark::Counter(double(sample.Bytes) / MB,
                                                benchmark::Counter::kIsIterationInvariantRate);
    source.SetParser(nullptr);
}

void Editor(benchmark::State &State, const char *ParserName, const char *Kind, qint64 Bytes)
{
    EditorPath(State, ParserName, Kind, Bytes, false);
}

void EditorView(benchmark::State &State, const char *ParserName, const char *Kind, qint64 Bytes)
{
    EditorPath(State, ParserName, Kind, Bytes, true);
}

// QScintilla with its CSS lexer colouring the whole loaded file, in its own process.
void QScintilla(benchmark::State &State, const char *Kind)
{
    const TSample &sample = RealSample(Kind);
    const QString helper = QCoreApplication::applicationDirPath() + QLatin1String("/peer_qscintilla");
    if (sample.Path.isEmpty()) {
        State.SkipWithError(bench_support::RealCssMissing());
        return;
    }
    if (!QFile::exists(helper)) {
        State.SkipWithError("peer_qscintilla not built (see bench/peer_qscintilla.cpp)");
        return;
    }
    for (auto _ : State) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(helper, {QStringLiteral("highlight-all"), sample.Path, QStringLiteral("0")});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            State.SkipWithError("peer failed");
            return;
        }
        double ms = -1;
        for (const QByteArray &kv : p.readAllStandardOutput().trimmed().split(' '))
            if (kv.startsWith("highlight_ms="))
                ms = kv.mid(13).toDouble();
        if (ms < 0) {
            State.SkipWithError("peer printed no highlight_ms");
            return;
        }
        State.SetIterationTime(ms / 1000);
    }
    State.counters["MB/s"] = benchmark::Counter(double(sample.Bytes) / MB,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void Peer(benchmark::State &State, const char *Definition, const char *Kind, qint64 Bytes)
{
    const TSample &sample = SampleFor(Kind, Bytes);
    if (sample.Path.isEmpty()) {
        State.SkipWithError(bench_support::RealCssMissing());
        return;
    }
    const QString helper =
        QCoreApplication::applicationDirPath() + QLatin1String("/peer_ksyntaxhighlighting");
    if (!QFile::exists(helper)) {
        State.SkipWithError("peer_ksyntaxhighlighting not built (see the top of this file)");
        return;
    }
    for (auto _ : State) {
        QProcess p;
        p.start(helper, {QLatin1String(Definition), sample.Path});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            State.SkipWithError("peer failed");
            return;
        }
        const double seconds = p.readAllStandardOutput().split(' ').value(0).toDouble();
        State.SetIterationTime(seconds);
    }
    State.SetBytesProcessed(State.iterations() * sample.Bytes);
    State.counters["MB/s"] = benchmark::Counter(double(sample.Bytes) / MB,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

constexpr qint64 kCss = 50 * MB;
constexpr qint64 kHtml = 20 * MB;
constexpr qint64 kJs = 20 * MB;

} // namespace

BENCHMARK_CAPTURE(Ours, css_50MB, "CSSParser", "css", kCss)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(Editor, css_50MB, "CSSParser", "css", kCss)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(Peer, css_50MB, "CSS", "css", kCss)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(Ours, html_20MB, "HTMLParser", "html", kHtml)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(Editor, html_20MB, "HTMLParser", "html", kHtml)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(Peer, html_20MB, "HTML", "html", kHtml)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(Ours, js_20MB, "JSParser", "js", kJs)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(Editor, js_20MB, "JSParser", "js", kJs)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(Peer, js_20MB, "JavaScript", "js", kJs)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The real-world files (Bytes 0).
BENCHMARK_CAPTURE(Ours, css_real_100MB, "CSSParser", "css", 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(Editor, css_real_100MB, "CSSParser", "css", 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(EditorView, css_real_100MB, "CSSParser", "css", 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(QScintilla, css_real_100MB, "css")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(Peer, css_real_100MB, "CSS", "css", 0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(Ours, js_real_20MB, "JSParser", "js", 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(Editor, js_real_20MB, "JSParser", "js", 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(Peer, js_real_20MB, "JavaScript", "js", 0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
