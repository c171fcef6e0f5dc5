// The code tools as a user runs them: Prettier formatting a 1 MB style sheet
// and Terser minifying a 1 MB script, through the program-wide tool page and
// the runners that put the result into the document, beside the same pinned
// packages run by node on the same input in the same sitting. Each program
// iteration starts a fresh tool page, so the first run (browser start and the
// tool's load) is always included; each node iteration is a fresh process.
// Target: the program within 1.5x node's time; "identical" is 1 when the
// document holds exactly node's output.
#include "editor/EasyEditor.h"
#include "foundation/proclib.h"
#include "webtools/codetools/chromiumjsexec.h"
#include "webtools/codetools/externalexec.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString sourceText(const char *Relative)
{
    QFile f(QStringLiteral(CORVANE_SOURCE_DIR "/") + QLatin1String(Relative));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Real framework code repeated to about a megabyte; each script copy in a
// scope of its own so the copies do not collide.
QString megabyte(const QString &Unit, bool Script)
{
    QString out;
    while (out.size() < (1 << 20))
        out += Script ? QStringLiteral(";(function () {\n") + Unit + QStringLiteral("\n})();\n")
                      : Unit + u'\n';
    return out;
}

QString nodeRun(const QString &Tool, const QString &InputFile)
{
    static const char *const program = R"JS(
const [tool, m, file] = process.argv.slice(1);
const s = require('fs').readFileSync(file, 'utf8');
(async () => {
  const out = tool === 'prettier'
    ? await require(m + '/prettier').format(s, {parser: 'css', printWidth: 80, tabWidth: 2,
        useTabs: false, singleQuote: false, endOfLine: 'lf'})
    : (await require(m + '/terser').minify(s)).code;
  process.stdout.write(out);
})().catch(e => { console.error(e.message); process.exit(2); });
)JS";
    QProcess node;
    node.start(QStringLiteral("node"),
               {QStringLiteral("-e"), QLatin1String(program), Tool,
                QStringLiteral(CORVANE_SOURCE_DIR "/node_modules"), InputFile});
    node.waitForFinished(600000);
    return node.exitCode() == 0 ? QString::fromUtf8(node.readAllStandardOutput()) : QString();
}

void compare(benchmark::State &state, const QString &Tool, const QString &Text)
{
    if (Text.isEmpty()) {
        state.SkipWithError("the input is missing: run tools/setup.sh");
        return;
    }
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("input"));
    {
        QFile f(input);
        f.open(QIODevice::WriteOnly);
        // The page gets every line with its LF, the last one too.
        f.write((Text.endsWith(u'\n') ? Text : Text + u'\n').toUtf8());
    }
    double programMs = 0, nodeMs = 0, replyMs = 0;
    QString nodeOut, programOut;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        nodeOut = nodeRun(Tool, input);
        nodeMs += double(t.nsecsElapsed()) / 1e6;

        editor::TEasyEdit ed;
        ed.SetText(Text);
        t.restart();
        webtools::CreateJsExecuter(nullptr);
        webtools::GetJsExecuter()->SetTimeout(600000);
        bool done = false;
        auto handler = [&](const webtools::TJsReply &Msg, const webtools::TJsExtraPtr &Extra) {
            replyMs += double(t.nsecsElapsed()) / 1e6;
            if (Tool == QLatin1String("prettier"))
                webtools::ProcessPrettierResults(Msg, Extra);
            else
                webtools::ProcessTerserResults(Msg, Extra);
            done = true;
        };
        bool found = true;
        if (Tool == QLatin1String("prettier"))
            webtools::RunPrettierCSSTool(2, handler, ed, QStringLiteral("css"), false);
        else
            webtools::RunTerserTool(handler, ed, false, found);
        QElapsedTimer limit;
        limit.start();
        while (!done && limit.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        programMs += double(t.nsecsElapsed()) / 1e6;
        programOut = webtools::EditorText(ed);
        delete webtools::GetJsExecuter();
        ++runs;
    }
    // The document holds the output without its one final line break.
    QString expected = nodeOut;
    if (expected.endsWith(u'\n'))
        expected.chop(1);
    state.counters["program_ms"] = programMs / runs;
    state.counters["node_ms"] = nodeMs / runs;
    // Until the page's answer reached the program; the rest is applying it.
    state.counters["reply_ms"] = replyMs / runs;
    state.counters["ratio"] = nodeMs > 0 ? programMs / nodeMs : 0;
    state.counters["identical"] = !nodeOut.isEmpty() && programOut == expected;
    state.counters["input_bytes"] = double(Text.toUtf8().size());
}

void BM_PrettierStyleSheet1MB(benchmark::State &state)
{
    compare(state, QStringLiteral("prettier"),
            megabyte(sourceText("language/tests/fixtures/bootstrap.css"), false));
}
BENCHMARK(BM_PrettierStyleSheet1MB)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TerserScript1MB(benchmark::State &state)
{
    compare(state, QStringLiteral("terser"),
            megabyte(sourceText("node_modules/js-beautify/js/lib/beautify.js"), true));
}
BENCHMARK(BM_TerserScript1MB)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    webtools::ToolScriptsFolder() = QStringLiteral(CORVANE_SOURCE_DIR "/data/scripts");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
