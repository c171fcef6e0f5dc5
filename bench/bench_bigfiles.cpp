// Big files, side by side with QScintilla: every row runs one scenario in a fresh process
// (this program started again with --child, or the peer program), so that start-up,
// first jumps and resident memory are those of a process that did nothing else.
//
// Inputs are real-world style sheets (bootstrap, bulma, foundation, materialize, semantic,
// uikit, tachyons, font awesome, animate.css) fetched from npm by bench/fetch_real_css.sh
// into a scratch folder and repeated up to the size a row needs; they are written to the
// temporary folder, never to the repository.
//
// The peer is QScintilla 2 (Qt 6) with its CSS lexer: peer_qscintilla.cpp, built apart
// (see its top for the command line; the library is a bench-only package).
//
// Rows (MB are 10^6 bytes; "rss" is the process's resident memory after the scenario):
//   StartToFirstScreen/100MB   process start until the first screen is painted (target
//                              0.5 s), the file read, decoded and split in one pass
//                              (LoadDocument); _loaderThenSetText: through the document
//                              loader's text and SetText, as the document windows do.
//   HighlightAll/100MB         the whole file highlighted through the editor's own path
//                              (ParseTo the last line): MB/s (target 90) and rss (target
//                              3x the file).
//   FirstJump/100MB            the first jump to line 1,000,000 and its paint (0.3 s).
//   CtrlEnd/10MB, /100MB       Ctrl+End and its paint (100 MB: 50 ms).
//   DeleteAll/200MB            Ctrl+A, Delete, then Ctrl+Z, each with its paint (1 s each,
//                              rss within 3x the file).
//   Memory_50MB_line           the 50 MB one-line sheet opened and parsed whole: peak_per_file
//                              (VmHWM / file, target under 3.5); line_decoded_peak_MB, the
//                              most of the line that stood decoded at once.
//   TypeAtLineEnd/5MB          1,000 keys at the end of a 5 MB single-line file, word wrap
//                              off, each until painted (p99 16 ms).
//   EnterInTheMiddleWrapped/100MB
//                              word wrap on, 200 Enter keys in the middle line of the
//                              100 MB sheet, each until painted (p99 16 ms, as typing).
//   Memory/nested10000, /unclosed40000, /100MB
//                              rss once the whole file is highlighted: 10,000 nested
//                              blocks, 40,000 unclosed "a {" lines, the 100 MB sheet.
//
//   bench_bigfiles [--benchmark_filter=...]

#include "bench/BenchSupport.h"
#include "bench/BigFilesChild.h"
#include "editor/EasyEditor.h"
#include "editor/EasyParser.h"
#include "foundation/myunicode.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace editor;
using namespace bigfiles;

namespace {

int RunChild(const QString &Scenario, const QString &File, long long Arg,
             const QElapsedTimer &SinceStart)
{
    Figures out;
    const double before = StatusMB("VmRSS:");
    TEasyEditorParser &css = bench_support::ShippedParser("CSSParser");
    QElapsedTimer t;
    t.start();
    // A view with line numbers, the minimap and folding allowed, and the file read into
    // it in one pass (LoadDocument), or, for the "-two-step" scenarios, as the document
    // windows read it today: the document loader's text, then SetText.
    const bool twoStep = Scenario.endsWith(QLatin1String("-two-step"));
    const QString scenario = twoStep ? Scenario.chopped(9) : Scenario;
    TEasyEdit edit;
    edit.SetScrollBars(TScrollStyle::ssBoth);
    edit.LineNumbers().SetVisible(true);
    auto o2 = edit.Options2();
    o2 += TEasyEditorOption2::eoMinimap;
    edit.SetOptions2(o2);
    edit.SetSourceOptions(edit.SourceOptions() | srAllowHiddenLines);
    edit.SetParser(&css);
    const foundation::TEncoding *encoding = nullptr;
    bool detected = false;
    if (twoStep) {
        QString text;
        if (!foundation::LoadDocumentTextEx(File, text, encoding, detected))
            return 3;
        edit.SetText(text);
    } else if (!edit.EditSource()->LoadDocument(File, encoding, detected)) {
        return 3;
    }
    out["load_ms"] = Ms(t);
    PaintWatch watch;
    edit.viewport()->installEventFilter(&watch);
    edit.resize(1000, 700);
    edit.show();
    edit.setFocus();
    WaitForPaint(edit, watch);
    out["open_ms"] = Ms(t);
    out["start_to_screen_ms"] = Ms(SinceStart);
    AnnounceFirstScreen();
    TCustomEasyEditSource *source = edit.EditSource();

    if (scenario.startsWith(QLatin1String("first-screen"))) {
        // figures above
    } else if (scenario == QLatin1String("highlight-all") ||
               scenario == QLatin1String("memory")) {
        QElapsedTimer h;
        h.start();
        source->ParseTo(source->Strings().Count() - 1);
        const double ms = Ms(h);
        out["highlight_ms"] = ms;
        out["MB_per_s"] = double(QFileInfo(File).size()) / 1e6 / (ms / 1000);
    } else if (scenario == QLatin1String("jump")) {
        QElapsedTimer h;
        h.start();
        edit.SetCurrentPosition(QPoint(0, int(Arg)));
        WaitForPaint(edit, watch);
        out["jump_ms"] = Ms(h);
        out["top_line"] = edit.WindowLine();
    } else if (scenario == QLatin1String("ctrl-end")) {
        QElapsedTimer h;
        h.start();
        SendKey(edit, Qt::Key_End, Qt::ControlModifier);
        WaitForPaint(edit, watch);
        out["ctrl_end_ms"] = Ms(h);
        out["caret_line"] = edit.CurrentPosition().y();
    } else if (scenario == QLatin1String("delete-all")) {
        const int lines = source->Strings().Count();
        QElapsedTimer h;
        h.start();
        SendKey(edit, Qt::Key_A, Qt::ControlModifier);
        SendKey(edit, Qt::Key_Delete, Qt::NoModifier);
        WaitForPaint(edit, watch);
        out["delete_ms"] = Ms(h);
        out["lines_after_delete"] = source->Strings().Count();
        out["rss_after_delete_MB"] = StatusMB("VmRSS:");
        h.restart();
        SendKey(edit, Qt::Key_Z, Qt::ControlModifier);
        WaitForPaint(edit, watch);
        out["undo_ms"] = Ms(h);
        out["lines_restored"] = source->Strings().Count() == lines ? 1 : 0;
    } else if (scenario == QLatin1String("type-end")) {
        const int last = source->Strings().Count() - 1;
        edit.SetWordWrap(false);
        edit.SetCurrentPosition(QPoint(source->Strings().LineLength(last), last));
        WaitForPaint(edit, watch);
        TimeKeys(Arg > 0 ? int(Arg) : 1000, [&](int i) {
            SendKey(edit, Qt::Key_A + i % 26, Qt::NoModifier, QString(QChar(u'a' + i % 26)));
        }, out);
        out["paints"] = watch.Paints;
        out["line_length"] = source->Strings().LineLength(last);
    } else if (scenario == QLatin1String("enter-wrap")) {
        QElapsedTimer h;
        h.start();
        edit.SetWordWrap(true);
        out["wrap_on_ms"] = Ms(h);
        const int middle = source->Strings().Count() / 2;
        edit.SetCurrentPosition(QPoint(0, middle));
        WaitForPaint(edit, watch);
        TimeKeys(Arg > 0 ? int(Arg) : 200, [&](int) {
            SendKey(edit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        }, out);
        out["rows"] = edit.DisplayRowCount();
    } else {
        std::fprintf(stderr, "unknown scenario\n");
        return 2;
    }
    // The line store's own memory: the text, line records, contexts and cached codes.
    qint64 chars = 0, longPeak = 0;
    for (int i = 0; i < source->Strings().Count(); ++i) {
        chars += source->Strings().LineLength(i);
        longPeak = std::max(longPeak, source->Strings().LongLineResidentPeak(i));
    }
    // The most of a line kept as its file's bytes that stood decoded at once (a whole
    // parse in one call gives back what it decoded behind it as it goes).
    out["line_decoded_peak_MB"] = 2.0 * double(longPeak) / 1e6;
    out["store_MB"] = (double(source->Strings().OverheadBytes()) + 2.0 * double(chars)) / 1e6;
    out["contexts"] = source->Strings().Contexts().Count();
    out["code_cache_lines"] = source->Strings().CodeCacheLines();
    out["code_cache_MB"] = double(source->Strings().CodeCacheChars()) * 2 / 1e6;
    out["lines"] = source->Strings().Count();
    out["rss_before_MB"] = before;
    out["rss_MB"] = StatusMB("VmRSS:");
    out["peak_MB"] = StatusMB("VmHWM:");
    out["file_MB"] = double(QFileInfo(File).size()) / 1e6;
    PrintFigures(out);
    return 0;
}

// ---------------------------------------------------------------------------
// The parent: rows that run a child or the peer and report its figures.

enum class Side { Corvane, QScintilla };

// Runs one scenario in a fresh process; Wall receives the time from its start until its
// first screen was painted.
bool RunScenario(Side S, const QString &Scenario, const QString &File, long long Arg,
                 Figures &Out, double &Wall, QString &Error)
{
    const QString dir = QCoreApplication::applicationDirPath();
    QString program;
    QStringList args;
    if (S == Side::Corvane) {
        program = QCoreApplication::applicationFilePath();
        args << QStringLiteral("--child");
    } else {
        program = dir + QStringLiteral("/peer_qscintilla");
        if (!QFile::exists(program)) {
            Error = QStringLiteral("peer_qscintilla not built (see bench/peer_qscintilla.cpp)");
            return false;
        }
    }
    args << Scenario << File << QString::number(Arg);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    QByteArray got;
    while (!got.contains('\n') && p.waitForReadyRead(600000))
        got += p.readAllStandardOutput();
    Wall = Ms(t);
    p.waitForFinished(600000);
    got += p.readAllStandardOutput();
    if (!got.contains('\n')) {
        Error = QStringLiteral("%1 printed nothing (exit %2)").arg(program).arg(p.exitCode());
        return false;
    }
    for (const QByteArray &kv : got.simplified().split(' ')) {
        const int eq = kv.indexOf('=');
        if (eq > 0)
            Out[kv.left(eq).toStdString()] = kv.mid(eq + 1).toDouble();
    }
    return true;
}

QString InputFor(const std::string &Kind)
{
    if (Kind == "100MB")
        return bench_support::RealCssFile(100);
    if (Kind == "10MB")
        return bench_support::RealCssFile(10);
    if (Kind == "200MB")
        return bench_support::RealCssFile(200);
    if (Kind == "5MB_line")
        return bench_support::RealMinifiedLineFile(5000000);
    if (Kind == "50MB_line")
        return bench_support::RealMinifiedLineFile(50000000);
    if (Kind == "nested10000")
        return bench_support::NestedCssFile(10000, true);
    if (Kind == "unclosed40000")
        return bench_support::NestedCssFile(40000, false);
    return QString();
}

// One row: Timed names the figure that is the row's time (empty: the wall time from
// process start until the first screen was painted).
void Row(benchmark::State &State, Side S, const char *Scenario, const char *Kind, long long Arg,
         const char *Timed)
{
    const QString file = InputFor(Kind);
    if (file.isEmpty()) {
        State.SkipWithError(bench_support::RealCssMissing());
        return;
    }
    Figures last;
    for (auto _ : State) {
        Figures f;
        double wall = 0;
        QString error;
        if (!RunScenario(S, QLatin1String(Scenario), file, Arg, f, wall, error)) {
            State.SkipWithError(error.toStdString().c_str());
            return;
        }
        State.SetIterationTime((*Timed ? f[Timed] : wall) / 1000);
        f["wall_ms"] = wall;
        last = f;
    }
    for (const auto &[k, v] : last)
        State.counters[k] = v;
    if (last.count("rss_MB") && last["file_MB"] > 0)
        State.counters["rss_per_file"] = last["rss_MB"] / last["file_MB"];
    if (last.count("peak_MB") && last["file_MB"] > 0)
        State.counters["peak_per_file"] = last["peak_MB"] / last["file_MB"];
    State.SetLabel(S == Side::Corvane ? "corvane" : "qscintilla");
}

void Corvane(benchmark::State &State, const char *Scenario, const char *Kind, long long Arg,
             const char *Timed)
{
    Row(State, Side::Corvane, Scenario, Kind, Arg, Timed);
}

void QScintilla(benchmark::State &State, const char *Scenario, const char *Kind, long long Arg,
                const char *Timed)
{
    Row(State, Side::QScintilla, Scenario, Kind, Arg, Timed);
}

#define BIGFILE_ROW(Name, Scenario, Kind, Arg, Timed, Runs)                                       \
    BENCHMARK_CAPTURE(Corvane, Name, Scenario, Kind, Arg, Timed)                                  \
        ->Unit(benchmark::kMillisecond)                                                           \
        ->UseManualTime()                                                                         \
        ->Iterations(Runs);                                                                       \
    BENCHMARK_CAPTURE(QScintilla, Name, Scenario, Kind, Arg, Timed)                               \
        ->Unit(benchmark::kMillisecond)                                                           \
        ->UseManualTime()                                                                         \
        ->Iterations(Runs)

BIGFILE_ROW(StartToFirstScreen_100MB, "first-screen", "100MB", 0, "", 3);
BENCHMARK_CAPTURE(Corvane, StartToFirstScreen_100MB_loaderThenSetText, "first-screen-two-step",
                  "100MB", 0, "")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BIGFILE_ROW(HighlightAll_100MB, "highlight-all", "100MB", 0, "highlight_ms", 1);
BIGFILE_ROW(FirstJump_line1M_100MB, "jump", "100MB", 1000000, "jump_ms", 1);
BIGFILE_ROW(CtrlEnd_10MB, "ctrl-end", "10MB", 0, "ctrl_end_ms", 1);
BIGFILE_ROW(CtrlEnd_100MB, "ctrl-end", "100MB", 0, "ctrl_end_ms", 1);
BIGFILE_ROW(DeleteAll_200MB, "delete-all", "200MB", 0, "delete_ms", 1);
BIGFILE_ROW(TypeAtLineEnd_5MB, "type-end", "5MB_line", 1000, "p99_ms", 1);
BIGFILE_ROW(EnterInTheMiddleWrapped_100MB, "enter-wrap", "100MB", 200, "p99_ms", 1);
BIGFILE_ROW(Memory_nested10000, "memory", "nested10000", 0, "", 1);
BIGFILE_ROW(Memory_unclosed40000, "memory", "unclosed40000", 0, "", 1);
// The 50 MB one-line sheet opened and parsed whole in a fresh process: peak_per_file is the
// process's peak resident size (VmHWM) over the file's size, opening included.
BENCHMARK_CAPTURE(Corvane, Memory_50MB_line, "memory", "50MB_line", 0, "")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (argc >= 4 && QByteArray(argv[1]) == "--child") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return RunChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                        argc > 4 ? std::atoll(argv[4]) : 0, sinceStart);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
