// Big files in the program itself, side by side with Kate: the real main window (the
// program's own start-up, every subsystem wired in, the settings at their defaults and the
// Code Explorer open) opens a 100 MB real style sheet and takes keys and caret moves in it,
// as a user at the keyboard would; KTextEditor, the editor component of Kate, does the same
// on the same file in a process of its own (bench/peer_kate.cpp, "--type").
//
// Every row runs in a fresh process: this program started again with the scenario in its
// environment runs shell::RunProgram as the corvane executable does, with private settings
// folders, and drives the window from inside its event loop once it is shown.
//
// Rows (MB are 10^6 bytes; the sheets are real framework CSS concatenated, see below):
//   Open_100MB          File > Open of the sheet until its first screen is painted
//                       (target 0.5 s); rss_per_file once the window settled (target 3).
//   KeyAtEnd, KeyInMiddle, KeyAtLine1M
//                       keys typed at the end, in the middle and at line 1,000,000, one
//                       every 60 ms as a quick typist does, each timed until painted
//                       (p99 target 16 ms); max_stall_ms is the longest the window was
//                       busy between keys (timers, deferred work).
//   CaretMoves          arrow keys, Page Down and Ctrl+Home/End jumps (p99 16 ms).
//   SwitchTabs          two such documents, Ctrl+Tab between them (target 50 ms).
//   Open_50MB_line, KeyAtEnd_50MB_line
//                       a 50 MB single-line sheet: opened (target 3 s), keys at its end.
//   Save_11MB, Save_100MB, Save_50MB_line
//                       File > Save after a few keys, twice: save_ms, the peak memory
//                       over the resident size before it (target: under file + 64 MB) and
//                       the longest the event loop went unserved meanwhile.
//   Close_1GB, Close_50MB_line
//                       a close request to the process's end with the sheet open and
//                       edited (target: well within 30 s; nothing waits on the document).
//
// The X rows (XCorvane/..., XKate/...) measure from outside, as a user sees it, the
// corvane executable and Kate side by side (see "Rows measured from outside" below):
//   Start_NoFile        start-up to a settled window, no file.
//   Start_Page500, Start_11MB
//                       started with the 500-line page or the 11.4 MB sheet, until the
//                       window settled: open_unanswered_max_ms, the longest the event loop
//                       left a ping (every 50 ms) unanswered meanwhile (target 50).
//   Undo_50MB_line, Undo_100MB (XCorvaneUndo/..., XKateUndo/...)
//                       keys at the end, Undo, Redo, Undo, a Find and 100 caret moves
//                       after it, F3 and Shift+F3 three times each, a Replace All of 500 words planted across 64K-character
//                       edges, each step timed until the program is idle again, with
//                       the longest unanswered ping meanwhile and the memory after it
//                       (see xUndoRun).
//   KeysBesidePreview_page500, KeysBesidePreview_sheet3000
//                       keys in the Code Editor view, in the H-Split Preview view and in
//                       the Code Editor view after it (see "Keys beside the live preview").
//   SaveTyping_100MB    letters typed all through Ctrl+S of the 102.7 MB sheet, each timed
//                       until the window answered it, with the longest unanswered ping and
//                       the saved file's size (see xSaveTypingRun; target 200 ms).
//   Save_11MB, Save_100MB, Save_50MB_line, Save_100MB_latin1
//                       started with the sheet: the window shown and settled, then, each
//                       step once the program is idle (under a tenth of a processor and
//                       answering a ping) and each key sent once it answers: keys typed at
//                       the end (keys_*), in the middle (keys_middle_*) and at line
//                       1,000,000 (keys_line1M_*), reached by Go to Line; caret moves
//                       (moves_*; targets: p50 and p99 at most Kate's); Ctrl+End and
//                       Ctrl+Home (jumps_*, the first of each apart) and Go to Line
//                       (goto_*, the first apart; target p99 at most Kate's); a key after
//                       which the window did not change within 10 s is counted in *_no_change,
//                       not timed; memory after opening and after typing
//                       (rss_open_per_file, rss_typed_per_file, target 3.5),
//                       then Ctrl+S until the file is replaced (save_ms, target 2x Kate's
//                       and 2 s for the single line; save_peak_over_MB under file + 64),
//                       with a key sent 200 ms into the save timed until the window next
//                       changed (key_during_save_ms: the save's progress in the status bar
//                       also counts as a change). open_unanswered_max_ms and
//                       save_unanswered_max_ms: the longest the window's event loop left
//                       a ping unanswered while the file opened (until the window settled)
//                       and while it was saved (a window drawn but busy answers late).
//                       saved_bytes_unexpected: the saved file's size less the sheet's
//                       with its breaks made LF and the letters typed (target 0; the
//                       sheets mix CR LF, CR and LF, and both programs save one style).
//
// Inputs: bench/fetch_real_css.sh (npm packs of bootstrap, bulma, foundation, materialize,
// semantic-ui, uikit, tachyons, font awesome and animate.css) gives 2.85 MB of readable
// sheets; the 11.4 MB and 102.7 MB sheets are 4 and 36 copies of them, the single line is
// their minified sheets joined; all written to the temporary folder. The peers: Kate from
// Debian (apt-get install kate) for the X rows, configured as said below; for the in-process
// rows, apt-get install kate libkf5texteditor-dev qtbase5-dev, then build
// bench/peer_kate.cpp as the top of bench_open.cpp says, into the folder of this program.
// The X rows need Xvfb and the X libraries with XTEST and XDamage (tools/packages.txt).
//
//   bench_bigfiles_program [--benchmark_filter=...]
//
// A row takes well under a minute on a quiet machine; run one at a time with a filter
// (--benchmark_filter=Corvane/Keys_100MB), and watch its progress on stderr.

#include "bench/BenchSupport.h"
#include "bench/BigFilesChild.h"
#include "bench/XLatency.h"
#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/state/frmSaveConfirm.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "search/startup/searchseam.h"
#include "shell/actions/dmActions.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/startup/startup.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace bigfiles;

namespace {

constexpr char kScenarioVar[] = "CORVANE_BIGBENCH_SCENARIO";
constexpr char kFileVar[] = "CORVANE_BIGBENCH_FILE";
constexpr int kPaceMs = 60;

// Keys per place: enough for a p99 that is not the single worst key, few enough that a
// row ends in well under a minute on a busy machine. CORVANE_BIGBENCH_KEYS overrides it.
int keysPerPlace()
{
    const int n = qEnvironmentVariableIntValue("CORVANE_BIGBENCH_KEYS");
    return n > 0 ? n : 60;
}

// CORVANE_BIGBENCH_JUMPS: how many Ctrl+End / Ctrl+Home jumps a row times (the first two
// apart), to see whether the later ones slow down.
int jumpsPerRow()
{
    const int n = qEnvironmentVariableIntValue("CORVANE_BIGBENCH_JUMPS");
    return n > 2 ? n : 12;
}

// CORVANE_BIGBENCH_GOTOS: how many Go to Line jumps a row times (the first apart). Past
// eight the places repeat, each a little further down, so that a long run finds no line
// already in view.
int gotosPerRow()
{
    const int n = qEnvironmentVariableIntValue("CORVANE_BIGBENCH_GOTOS");
    return n > 1 ? n : 8;
}

// The main thread's processor time: on a busy machine the wall time also holds the
// waits for a processor, this only the program's own work.
double mainCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Progress on stderr, unbuffered, so that a slow row shows where it is.
QElapsedTimer sinceStart;
void progress(const char *Step)
{
    if (!sinceStart.isValid())
        sinceStart.start();
    std::fprintf(stderr, "[bigbench %7.1f s] %s\n", double(sinceStart.elapsed()) / 1000, Step);
    std::fflush(stderr);
}

// ---------------------------------------------------------------------------
// The child: the program, driven from inside its event loop.

// Counts the paints of every editor view and times how long the event loop is kept busy.
class Watch : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject *O, QEvent *E) override
    {
        if (E->type() == QEvent::Paint && isEditorView(O))
            ++Paints;
        return false;
    }
    static bool isEditorView(const QObject *O)
    {
        documents::TChildFormList &forms = documents::FormManager();
        for (int i = 0, n = forms.GetFormCount(); i < n; ++i)
            if (documents::TChildForm *f = forms.GetChild(i);
                f && f->Editor && f->Editor->viewport() == O)
                return true;
        return false;
    }
};

Watch *watch = nullptr;
Figures out;

documents::TChildForm *active()
{
    return documents::GetActiveChild();
}

// Runs the loop until an editor view painted more than Before times; false after 60 s.
bool waitForPaint(int Before)
{
    QElapsedTimer t;
    t.start();
    while (watch->Paints <= Before && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return watch->Paints > Before;
}

// Lets the loop run for Span ms, recording the longest single turn of it in Stall.
void idle(int Span, double *Stall = nullptr)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Span) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        if (Stall)
            *Stall = std::max(*Stall, Ms(turn));
    }
}

void sendKey(int Key, Qt::KeyboardModifiers Mods, const QString &Text = QString())
{
    // The editor has the keyboard focus while a user types; the window may not have it
    // on a virtual display.
    QWidget *target = active()->Editor;
    QKeyEvent press(QEvent::KeyPress, Key, Mods, Text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Mods, Text);
    QCoreApplication::sendEvent(target, &release);
}

struct Latencies {
    std::vector<double> Samples, Cpu;
    double Stall = 0;
    void put(const char *Prefix)
    {
        std::vector<double> &ms = Samples;
        if (ms.empty())
            return;
        std::sort(ms.begin(), ms.end());
        const std::string p(Prefix);
        out[p + "_keys"] = double(ms.size());
        out[p + "_median_ms"] = ms[ms.size() / 2];
        out[p + "_p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        out[p + "_max_ms"] = ms.back();
        out[p + "_max_stall_ms"] = Stall;
        std::sort(Cpu.begin(), Cpu.end());
        if (!Cpu.empty()) {
            out[p + "_cpu_median_ms"] = Cpu[Cpu.size() / 2];
            out[p + "_cpu_p99_ms"] = Cpu[std::min(Cpu.size() - 1, Cpu.size() * 99 / 100)];
        }
    }
};

// One key every kPaceMs, each timed from its sending until the view painted.
void typeKeys(int Count, const std::function<void(int)> &Send, Latencies &L)
{
    for (int i = 0; i < Count; ++i) {
        QElapsedTimer k;
        k.start();
        const double cpu = mainCpuMs();
        const int before = watch->Paints;
        Send(i);
        waitForPaint(before);
        L.Samples.push_back(Ms(k));
        L.Cpu.push_back(mainCpuMs() - cpu);
        idle(std::max(0, kPaceMs - int(k.elapsed())), &L.Stall);
    }
}

void typeLetters(int Count, Latencies &L)
{
    typeKeys(
        Count,
        [](int i) { sendKey(Qt::Key_A + i % 26, Qt::NoModifier, QString(QChar(u'a' + i % 26))); },
        L);
}

void caretTo(int Line, int Column)
{
    editor::TEasyEdit &e = *active()->Editor;
    const int before = watch->Paints;
    e.SetCurrentPosition(QPoint(Column, Line));
    waitForPaint(before);
    idle(1500);
}

bool openTimed(const QString &File)
{
    QElapsedTimer t;
    t.start();
    const double cpu = mainCpuMs();
    const int before = watch->Paints;
    if (!documents::OpenFile(File, false))
        return false;
    waitForPaint(before);
    out["open_ms"] = Ms(t);
    out["open_cpu_ms"] = mainCpuMs() - cpu;
    return true;
}

void finish()
{
    const QString file = qEnvironmentVariable(kFileVar);
    out["file_MB"] = double(QFileInfo(file).size()) / 1e6;
    out["rss_MB"] = StatusMB("VmRSS:");
    out["peak_MB"] = StatusMB("VmHWM:");
    out["rss_per_file"] = out["rss_MB"] / std::max(out["file_MB"], 1e-6);
    PrintFigures(out);
    std::fflush(stdout);
}

// The user closes without saving: closing every document starts by asking again, and the
// answer is No (a modal question on an offscreen display would wait for ever). The figures
// are printed when the loop ends.
void requestClose(QElapsedTimer &Since)
{
    documents::SetSaveConfirmHandler([](const QString &) { return documents::kSaveConfirmNo; });
    foundation::SetQuestionHandler([](const QString &, foundation::MessageKind,
                                      foundation::PromptButtons, foundation::PromptAnswer,
                                      const QString &) { return foundation::PromptAnswer::No; });
    Since.start();
    if (shell::TMirovel *w = shell::Mirovel())
        w->close();
}

QElapsedTimer closeTimer;
bool closing = false;

void runScenario()
{
    const QString scenario = qEnvironmentVariable(kScenarioVar);
    const QString file = qEnvironmentVariable(kFileVar);
    watch = new Watch;
    qApp->installEventFilter(watch);
    // The Code Explorer is open.
    if (QAction *a = shell::TDataActions::Instance()->Action("ActCodeExplorer");
        a && !a->isChecked())
        a->trigger();
    idle(500);
    out["rss_before_MB"] = StatusMB("VmRSS:");
    progress("opening");
    if (!openTimed(file)) {
        std::printf("error=1\n");
        std::_Exit(3);
    }
    AnnounceFirstScreen();
    progress("first screen");
    idle(3000);
    out["rss_open_MB"] = StatusMB("VmRSS:");
    editor::TEasyEdit &e = *active()->Editor;
    const int lines = e.Lines()->Count();
    out["lines"] = lines;

    if (scenario == QLatin1String("open")) {
        // A longer look at the settled window when asked (CORVANE_BIGBENCH_IDLE_MS).
        idle(qEnvironmentVariableIntValue("CORVANE_BIGBENCH_IDLE_MS"));
    } else if (scenario == QLatin1String("keys")) {
        Latencies end, middle, deep;
        caretTo(lines - 1, e.Lines()->LineLength(lines - 1));
        out["rss_at_end_MB"] = StatusMB("VmRSS:");
        progress("typing at the end");
        typeLetters(keysPerPlace(), end);
        out["rss_typed_end_MB"] = StatusMB("VmRSS:");
        caretTo(lines / 2, 4);
        progress("typing in the middle");
        typeLetters(keysPerPlace(), middle);
        out["rss_typed_middle_MB"] = StatusMB("VmRSS:");
        caretTo(std::min(1000000, lines - 1), 2);
        progress("typing at line 1,000,000");
        typeLetters(keysPerPlace(), deep);
        end.put("end");
        middle.put("middle");
        deep.put("line1M");
        idle(2000);
    } else if (scenario == QLatin1String("moves")) {
        Latencies moves;
        caretTo(lines / 3, 0);
        progress("moving the caret");
        typeKeys(
            2 * keysPerPlace(),
            [](int i) {
                static const int keys[] = {
                    Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_PageDown,
                    Qt::Key_Up,   Qt::Key_Left, Qt::Key_End,   Qt::Key_Home, Qt::Key_PageUp};
                if (i % 50 == 25)
                    sendKey(Qt::Key_End, Qt::ControlModifier);
                else if (i % 50 == 49)
                    sendKey(Qt::Key_Home, Qt::ControlModifier);
                else
                    sendKey(keys[i % 10], Qt::NoModifier);
            },
            moves);
        moves.put("moves");
    } else if (scenario == QLatin1String("tabs")) {
        const QString second = qEnvironmentVariable("CORVANE_BIGBENCH_FILE2");
        const int before = watch->Paints;
        if (!documents::OpenFile(second, false)) {
            std::printf("error=2\n");
            std::_Exit(3);
        }
        waitForPaint(before);
        idle(3000);
        progress("switching tabs");
        Latencies tabs;
        typeKeys(
            keysPerPlace() / 2, [](int) { sendKey(Qt::Key_Tab, Qt::ControlModifier); }, tabs);
        tabs.put("switch");
    } else if (scenario == QLatin1String("type-line")) {
        Latencies end;
        caretTo(0, e.Lines()->LineLength(0));
        progress("typing at the end of the line");
        typeLetters(std::min(60, keysPerPlace()), end);
        end.put("end");
    } else if (scenario == QLatin1String("save")) {
        // A few keys at the end, then File > Save, twice: timed until the file is written,
        // with the peak memory over the resident size before it and the longest the event
        // loop went unserved meanwhile (a timer ticking every 10 ms notes its gaps).
        Latencies end;
        caretTo(lines - 1, e.Lines()->LineLength(lines - 1));
        typeLetters(3, end);
        idle(2000);
        QAction *save = shell::TDataActions::Instance()->Action("ActFileSave");
        for (int round = 1; round <= 2; ++round) {
            progress("saving");
            bench_support::resetPeak();
            const double before = StatusMB("VmRSS:");
            QElapsedTimer tick;
            double gap = 0;
            QTimer ticker;
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                if (tick.isValid())
                    gap = std::max(gap, Ms(tick));
                tick.start();
            });
            ticker.start(10);
            const int paints = watch->Paints;
            const qint64 reads = e.Lines()->WholeTextReads();
            QElapsedTimer t;
            t.start();
            tick.start();
            save->trigger();
            out[std::string(round == 1 ? "save" : "save2") + "_whole_text_reads"] =
                double(e.Lines()->WholeTextReads() - reads);
            const double ms = Ms(t);
            gap = std::max(gap, Ms(tick));
            const std::string r = round == 1 ? "save" : "save2";
            out[r + "_ms"] = ms;
            out[r + "_peak_over_MB"] = StatusMB("VmHWM:") - before;
            out[r + "_max_unserved_ms"] = gap;
            out[r + "_paints"] = watch->Paints - paints;
            out[r + "_modified_after"] = active()->IsModified() ? 1 : 0;
            idle(1500);
            typeLetters(1, end);
            idle(1000);
        }
        out["saved_MB"] = double(QFileInfo(file).size()) / 1e6;
    } else if (scenario == QLatin1String("close")) {
        // An edited document deep down, then the close request.
        Latencies end;
        caretTo(lines - 1, e.Lines()->LineLength(lines - 1));
        typeLetters(5, end);
        end.put("end");
        out["rss_MB"] = StatusMB("VmRSS:");
        progress("closing");
        closing = true;
        requestClose(closeTimer);
        return; // the figures follow when the loop has ended
    }
    progress("done");
    finish();
    std::_Exit(0);
}

void scheduleScenario()
{
    if (qEnvironmentVariableIsEmpty(kScenarioVar))
        return;
    // The main window shows inside the loop; the scenario starts once it has.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll] {
        shell::TMirovel *w = shell::Mirovel();
        if (!w || !w->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        QTimer::singleShot(1000, [] { runScenario(); });
    });
    poll->start(50);
}
Q_COREAPP_STARTUP_FUNCTION(scheduleScenario)

int runChild(char *Program)
{
    int argc = 1;
    char *argv[] = {Program, nullptr};
    search::InstallSearch();
    const int rc = shell::RunProgram(argc, argv);
    if (closing) {
        out["close_ms"] = Ms(closeTimer);
        finish();
    }
    return rc;
}

// ---------------------------------------------------------------------------
// The parent: one fresh process per row, for the program and for the peer.

// Private folders for one run of the program: no welcome wizard, nothing reopened, and
// no crash-recovery list left by an earlier run (which would open the file at start).
std::unique_ptr<QTemporaryDir> freshHome()
{
    auto dir = std::make_unique<QTemporaryDir>();
    bench_support::WriteQuietStartSettings(dir->filePath("config"));
    return dir;
}

bool run(const QString &Program, const QStringList &Args, const QProcessEnvironment &Env,
         Figures &Out, double &Wall, QString &Error)
{
    QProcess p;
    p.setProcessEnvironment(Env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(Program, Args);
    if (!p.waitForStarted(30000)) {
        Error = QStringLiteral("%1 did not start").arg(Program);
        return false;
    }
    // A row that hangs is reported, not waited on for ever.
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        Error = QStringLiteral("%1 did not finish within 5 minutes").arg(Program);
        return false;
    }
    Wall = Ms(t);
    const QByteArray got = p.readAllStandardOutput();
    for (const QByteArray &kv : got.simplified().split(' ')) {
        const int eq = kv.indexOf('=');
        if (eq > 0)
            Out[kv.left(eq).toStdString()] = kv.mid(eq + 1).toDouble();
    }
    if (Out.empty() || Out.count("error")) {
        Error = QStringLiteral("%1 gave no figures (exit %2)").arg(Program).arg(p.exitCode());
        return false;
    }
    return true;
}

enum class Side { Corvane, Kate };

QString inputFor(const std::string &Kind)
{
    if (Kind == "100MB")
        return bench_support::RealCssFile(100);
    if (Kind == "50MB_line")
        return bench_support::RealMinifiedLineFile(50000000);
    if (Kind == "100MB_latin1")
        return bench_support::RealCssLatin1File(100);
    if (Kind == "11MB")
        return bench_support::RealCssFile(11);
    if (Kind == "1GB")
        return bench_support::RealCssFile(1000);
    return QString();
}

// A second name for the same text, for the tab switch.
QString copyOf(const QString &File)
{
    const QString copy = File + QStringLiteral(".second.css");
    if (QFileInfo(copy).size() != QFileInfo(File).size()) {
        QFile::remove(copy);
        QFile::copy(File, copy);
    }
    return copy;
}

// A fresh copy of File for a row that saves it.
QString savedCopyOf(const QString &File)
{
    const QString copy = File + QStringLiteral(".saved.css");
    QFile::remove(copy);
    QFile::copy(File, copy);
    // The copy, a sheet just made and the last row's save are some 100 MB each waiting to be
    // written: the kernel writes them back some 30 s later, during this row's timed keys and
    // jumps (the first row on a sheet just made had six of its 28 jumps at 10-15 ms; the next
    // two, started after a sync, one). Every row starts with them on disk.
    ::sync();
    return copy;
}

void Row(benchmark::State &State, Side S, const char *Scenario, const char *Kind, const char *Timed)
{
    const QString file = inputFor(Kind);
    if (file.isEmpty()) {
        State.SkipWithError(bench_support::RealCssMissing());
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString program;
    QStringList args;
    // A save writes its file: the rows that save work on a copy of their own.
    const QString input = std::string(Scenario) == "save" ? savedCopyOf(file) : file;
    if (S == Side::Corvane) {
        program = QCoreApplication::applicationFilePath();
        env.insert(kScenarioVar, QLatin1String(Scenario));
        env.insert(kFileVar, input);
        env.insert("CORVANE_BIGBENCH_FILE2", copyOf(file));
        env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    } else {
        program = QCoreApplication::applicationDirPath() + QStringLiteral("/peer_kate");
        if (!QFile::exists(program)) {
            State.SkipWithError("peer_kate not built (see the top of this file)");
            return;
        }
        args << QStringLiteral("--type") << QLatin1String(Scenario) << input << copyOf(file);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    Figures last;
    for (auto _ : State) {
        Figures f;
        double wall = 0;
        QString error;
        const std::unique_ptr<QTemporaryDir> home = freshHome();
        if (S == Side::Corvane) {
            env.insert("XDG_CONFIG_HOME", home->filePath("config"));
            env.insert("XDG_DATA_HOME", home->filePath("data"));
            env.insert("XDG_CACHE_HOME", home->filePath("cache"));
        }
        if (!run(program, args, env, f, wall, error)) {
            State.SkipWithError(error.toStdString().c_str());
            return;
        }
        State.SetIterationTime((f.count(Timed) ? f[Timed] : wall) / 1000);
        f["wall_ms"] = wall;
        last = f;
    }
    for (const auto &[k, v] : last)
        State.counters[k] = v;
    State.SetLabel(S == Side::Corvane ? "corvane" : "kate");
}

void Corvane(benchmark::State &State, const char *Scenario, const char *Kind, const char *Timed)
{
    Row(State, Side::Corvane, Scenario, Kind, Timed);
}

void Kate(benchmark::State &State, const char *Scenario, const char *Kind, const char *Timed)
{
    Row(State, Side::Kate, Scenario, Kind, Timed);
}

// One timed run of a scenario, in a process of its own.
#define ONE_RUN(Function, Name, ...)                                                               \
    BENCHMARK_CAPTURE(Function, Name, __VA_ARGS__)                                                 \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->UseManualTime()                                                                          \
        ->Iterations(1)
#define CORVANE_ROW(Name, Scenario, Kind, Timed) ONE_RUN(Corvane, Name, Scenario, Kind, Timed)
#define PROGRAM_ROW(Name, Scenario, Kind, Timed)                                                   \
    CORVANE_ROW(Name, Scenario, Kind, Timed);                                                      \
    ONE_RUN(Kate, Name, Scenario, Kind, Timed)

PROGRAM_ROW(Open_100MB, "open", "100MB", "open_ms");
PROGRAM_ROW(Keys_100MB, "keys", "100MB", "end_p99_ms");
PROGRAM_ROW(CaretMoves_100MB, "moves", "100MB", "moves_p99_ms");
PROGRAM_ROW(SwitchTabs_100MB, "tabs", "100MB", "switch_p99_ms");
PROGRAM_ROW(Open_50MB_line, "open", "50MB_line", "open_ms");
PROGRAM_ROW(KeyAtEnd_50MB_line, "type-line", "50MB_line", "end_p99_ms");
// Kate's saves are timed in the X rows, from outside.
CORVANE_ROW(Save_11MB, "save", "11MB", "save_ms");
CORVANE_ROW(Save_100MB, "save", "100MB", "save_ms");
CORVANE_ROW(Save_50MB_line, "save", "50MB_line", "save_ms");
CORVANE_ROW(Close_1GB, "close", "1GB", "close_ms");
CORVANE_ROW(Close_50MB_line, "close", "50MB_line", "close_ms");

// ---------------------------------------------------------------------------
// Rows measured from outside: the program (the corvane executable, or Kate) started with
// the file on a virtual display of its own, keys put in with XTEST and each timed until the
// window's first change after it (XDamage), File > Save by Ctrl+S timed until the file was
// replaced, memory read from /proc. The same steps for both, in the same run.
//
// Kate runs from Debian's package (apt-get install kate) with a configuration folder of its
// own, whose katerc raises "Line Length Limit" in [KTextEditor Document] from 10,000 to
// 1,000,000,000: with the default, the single-line and long-line sheets open read-only, a
// typed key changes nothing, and the next change of its window is the caret's blink.

QString writeKateConfig(const QString &Folder)
{
    QDir().mkpath(Folder);
    QFile rc(Folder + QStringLiteral("/katerc"));
    if (rc.open(QIODevice::WriteOnly))
        rc.write("[KTextEditor Document]\nLine Length Limit=1000000000\n\n"
                 "[General]\nShow welcome view for new window=false\n");
    return Folder;
}

struct XSamples {
    std::vector<double> Ms;
    int NoChange = 0; // keys after which the window did not change within kNoChangeMs
    void put(Figures &Out, const std::string &Prefix)
    {
        Out[Prefix + "_no_change"] = NoChange;
        if (Ms.empty())
            return;
        // CORVANE_BIGBENCH_SAMPLES=1: every key's time in the order sent, to tell a
        // first-key cost from a periodic one.
        if (qEnvironmentVariableIntValue("CORVANE_BIGBENCH_SAMPLES")) {
            std::fprintf(stderr, "%s:", Prefix.c_str());
            for (const double ms : Ms)
                std::fprintf(stderr, " %.1f", ms);
            std::fprintf(stderr, "\n");
        }
        std::sort(Ms.begin(), Ms.end());
        Out[Prefix + "_keys"] = double(Ms.size());
        Out[Prefix + "_median_ms"] = Ms[Ms.size() / 2];
        Out[Prefix + "_p99_ms"] = Ms[std::min(Ms.size() - 1, Ms.size() * 99 / 100)];
        Out[Prefix + "_max_ms"] = Ms.back();
    }
};

// A key whose window has not changed after this long is waited for no more and counted
// apart (NoChange), not as this long.
constexpr double kNoChangeMs = 10000;

// Keys paced as a quick typist types them, each sent once the program answers (the window
// manager's ping) and timed from its sending until the window changed.
void xKeys(xlatency::TDamageWatch &W, int Count, const std::function<void(int)> &Send, XSamples &S)
{
    for (int i = 0; i < Count; ++i) {
        W.Settle(20, 200); // what an earlier key left to paint
        W.WaitAnswered(30000);
        QElapsedTimer k;
        k.start();
        Send(i);
        if (W.Wait(kNoChangeMs))
            S.Ms.push_back(xlatency::ElapsedMs(k));
        else
            ++S.NoChange;
        W.Settle(std::max(1.0, kPaceMs - xlatency::ElapsedMs(k)), kPaceMs);
    }
}

// The program of side S started on Display with File (when WithFile), settings and caches
// in Home; its window once shown, and how long that took in Out["window_ms"].
bool xStart(Side S, const QString &File, bool WithFile, xlatency::TDisplay &Display,
            const QTemporaryDir &Home, QProcess &App, xlatency::WindowId &Win, Figures &Out,
            QString &Error)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", Display.Name);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_DATA_HOME", Home.filePath("data"));
    env.insert("XDG_CACHE_HOME", Home.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", Home.path());
    QStringList args;
    if (S == Side::Corvane) {
        env.insert("XDG_CONFIG_HOME", Home.filePath("config"));
        env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
        // CORVANE_BIGBENCH_PROGRAM: another build of the program, for a before-and-after.
        const QString other = qEnvironmentVariable("CORVANE_BIGBENCH_PROGRAM");
        App.setProgram(other.isEmpty()
                           ? QCoreApplication::applicationDirPath() + QStringLiteral("/corvane")
                           : other);
    } else {
        env.insert("XDG_CONFIG_HOME", writeKateConfig(Home.filePath("kate")));
        App.setProgram(QStringLiteral("kate"));
        args << QStringLiteral("-n");
    }
    if (WithFile)
        args << File;
    App.setArguments(args);
    App.setProcessEnvironment(env);
    App.setStandardOutputFile(QProcess::nullDevice());
    App.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer sinceStart;
    sinceStart.start();
    App.start();
    if (!App.waitForStarted(30000)) {
        Error = QStringLiteral("%1 did not start").arg(App.program());
        return false;
    }
    while (!(Win = Display.WindowOf(App.processId())) && sinceStart.elapsed() < 120000)
        QThread::msleep(5);
    if (!Win) {
        Error = QStringLiteral("%1 showed no window").arg(App.program());
        return false;
    }
    Out["window_ms"] = xlatency::ElapsedMs(sinceStart);
    return true;
}

// Go to Line (Ctrl+G, the number, Return) in both programs; the time from the Return
// until the window changed, -1 when it did not.
double xGoToLine(xlatency::TDisplay &D, xlatency::TDamageWatch &W, int Line)
{
    D.SendKey("g", true);
    W.Settle(150, 3000);
    static const char *const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (const QChar c : QString::number(Line)) {
        D.SendKey(digits[c.digitValue()]);
        W.Wait(500);
    }
    W.Settle(100, 2000);
    W.WaitAnswered(30000);
    QElapsedTimer t;
    t.start();
    D.SendKey("Return");
    return W.Wait(kNoChangeMs) ? xlatency::ElapsedMs(t) : -1;
}

int lineCount(const QString &File)
{
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    qint64 breaks = 0;
    QByteArray last;
    while (!f.atEnd()) {
        last = f.read(1 << 20);
        breaks += last.count('\n');
    }
    return int(breaks + (last.endsWith('\n') ? 0 : 1));
}

// The size File has once saved with every line break made one LF (as both programs save a
// sheet whose first break is an LF, with their default settings): a CR LF pair becomes one
// byte, a lone CR stays one. Read before the file is saved over.
qint64 sizeWithLfBreaks(const QString &File)
{
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    qint64 size = f.size(), pairs = 0;
    char last = 0;
    for (QByteArray block; !(block = f.read(4 << 20)).isEmpty();) {
        pairs += block.count("\r\n") + (last == '\r' && block.front() == '\n' ? 1 : 0);
        last = block.back();
    }
    return size - pairs;
}

bool xRun(Side S, const QString &File, bool WithFile, Figures &Out, QString &Error,
          bool OpenOnly = false)
{
    const qint64 unifiedSize = WithFile ? sizeWithLfBreaks(File) : 0;
    xlatency::TDisplay display;
    if (!display.Start(Error))
        return false;
    const std::unique_ptr<QTemporaryDir> home = freshHome();
    QProcess app;
    const auto stop = [&app] {
        app.kill();
        app.waitForFinished(10000);
    };
    xlatency::WindowId win = 0;
    if (!xStart(S, File, WithFile, display, *home, app, win, Out, Error)) {
        stop();
        return false;
    }
    const qint64 pid = app.processId();
    const double shown = Out["window_ms"];
    xlatency::TDamageWatch watch(display, win);
    display.Focus(win);
    // Settled: the last change before the window stayed unchanged (but for its caret's
    // blink) for a second and a half.
    // Meanwhile the window's event loop is asked every 50 ms whether it answers: a window
    // drawn but busy opening the file answers late.
    watch.PingEvery(50);
    Out["settled_ms"] = shown + watch.Settle(1500, 120000);
    Out["open_unanswered_max_ms"] = watch.LongestUnansweredMs();
    watch.PingEvery(0);
    const double fileMB = WithFile ? double(QFileInfo(File).size()) / 1e6 : 0;
    Out["file_MB"] = fileMB;
    Out["rss_open_MB"] = xlatency::ProcessMB(pid, "VmRSS:");
    Out["peak_open_MB"] = xlatency::ProcessMB(pid, "VmHWM:");
    if (WithFile) {
        Out["rss_open_per_file"] = Out["rss_open_MB"] / std::max(fileMB, 1e-6);
        Out["peak_open_per_file"] = Out["peak_open_MB"] / std::max(fileMB, 1e-6);
    }
    if (!WithFile || OpenOnly) {
        stop();
        return true;
    }
    // From here on each step starts once the program is idle: what it still does after
    // its window changed is its own business, not the next key's.
    const auto idle = [&] { return xlatency::WaitIdle(pid, watch, 120000); };
    Out["idle_after_open_ms"] = idle();
    display.Focus(win);
    const int keys = keysPerPlace();
    const int lines = lineCount(File);
    Out["lines"] = lines;
    static const char *const letters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                          "j", "k", "l", "m", "n", "o", "p", "q", "r",
                                          "s", "t", "u", "v", "w", "x", "y", "z"};
    qint64 typedChars = 0;
    const auto typeAt = [&](const char *Prefix) {
        typedChars += keys;
        XSamples typed;
        xKeys(
            watch, keys, [&](int i) { display.SendKey(letters[i % 26]); }, typed);
        typed.put(Out, Prefix);
        watch.Settle(800, 30000);
    };
    // Typing at the end, in the middle and at line 1,000,000.
    display.SendKey("End", true);
    watch.Settle(800, 30000);
    idle();
    typeAt("keys");
    Out["rss_typed_MB"] = xlatency::ProcessMB(pid, "VmRSS:");
    Out["rss_typed_per_file"] = Out["rss_typed_MB"] / std::max(fileMB, 1e-6);
    const bool multiLine = lines > 2;
    if (multiLine) {
        xGoToLine(display, watch, lines / 2);
        idle();
        display.SendKey("End");
        typeAt("keys_middle");
        if (lines > 1000000) {
            xGoToLine(display, watch, 1000000);
            idle();
            display.SendKey("End");
            typeAt("keys_line1M");
        }
    }
    // Caret moves a third of the way down (at the start of a single line).
    if (multiLine)
        xGoToLine(display, watch, lines / 3);
    else
        display.SendKey("Home", true);
    idle();
    XSamples moves, jumps, gotos;
    xKeys(
        watch, 2 * keys,
        [&](int i) {
            static const char *const order[] = {"Down", "Down", "Right", "Down", "Next",
                                                "Up",   "Left", "End",   "Home", "Prior"};
            display.SendKey(order[i % 10]);
        },
        moves);
    moves.put(Out, "moves");
    watch.Settle(800, 30000);
    // Jumps to the end and the start, each once the program is idle again; the first of
    // each kind is the one that finds the ends (a peer may lay out the whole document
    // then) and is given apart.
    if (multiLine) {
        for (int i = 0, n = jumpsPerRow(); i < n; ++i) {
            idle();
            watch.WaitAnswered(30000);
            QElapsedTimer t;
            t.start();
            display.SendKey(i % 2 ? "Home" : "End", true);
            const double ms = watch.Wait(kNoChangeMs) ? xlatency::ElapsedMs(t) : -1;
            if (i < 2)
                Out[i ? "first_ctrl_home_ms" : "first_ctrl_end_ms"] = ms;
            else if (ms < 0)
                ++jumps.NoChange;
            else
                jumps.Ms.push_back(ms);
            watch.Settle(300, 30000);
        }
        jumps.put(Out, "jumps");
        // Go to Line, to places far apart, after the first.
        for (int i = 0, n = gotosPerRow(); i < n; ++i) {
            idle();
            const qint64 place = (qint64(lines - 2) * ((i * 5) % 8)) / 8 + (i / 8) * 997;
            const double ms = xGoToLine(display, watch, 1 + int(std::min<qint64>(place, lines - 2)));
            if (i == 0)
                Out["first_goto_ms"] = ms;
            else if (ms < 0)
                ++gotos.NoChange;
            else
                gotos.Ms.push_back(ms);
            watch.Settle(300, 30000);
        }
        gotos.put(Out, "goto");
    }
    display.SendKey("End", true);
    idle();
    // The save: Ctrl+S until the file is replaced; a key sent 200 ms into it is timed
    // until painted; the resident size is sampled all along.
    // The file counts as saved at its last change once it stayed unchanged for half a
    // second: a program that rewrites the file in place changes it many times on the way.
    const QByteArray stamp = xlatency::FileStamp(File);
    xlatency::ResetPeak(pid);
    const double before = xlatency::ProcessMB(pid, "VmRSS:");
    double peak = before;
    QElapsedTimer save;
    save.start();
    display.SendKey("s", true);
    watch.PingEvery(50);
    QByteArray seen = stamp;
    double savedMs = -1, probeSent = -1, probePainted = -1;
    const auto settledSave = [&] {
        return savedMs >= 0 && xlatency::ElapsedMs(save) - savedMs >= 500 &&
               QFileInfo(File).size() > 0;
    };
    while (save.elapsed() < 120000 &&
           (!settledSave() ||
            (probeSent >= 0 && probePainted < 0 && xlatency::ElapsedMs(save) - savedMs < 5000))) {
        if (probeSent < 0 && save.elapsed() >= 200) {
            probeSent = xlatency::ElapsedMs(save);
            display.SendKey("x");
        }
        if (watch.Wait(2) && probeSent >= 0 && probePainted < 0)
            probePainted = xlatency::ElapsedMs(save);
        peak = std::max(peak, xlatency::ProcessMB(pid, "VmRSS:"));
        const QByteArray now = xlatency::FileStamp(File);
        if (now != seen) {
            seen = now;
            savedMs = xlatency::ElapsedMs(save);
        }
    }
    Out["save_unanswered_max_ms"] = watch.LongestUnansweredMs();
    watch.PingEvery(0);
    peak = std::max(peak, xlatency::ProcessMB(pid, "VmHWM:"));
    Out["save_ms"] = savedMs;
    Out["save_peak_over_MB"] = peak - before;
    Out["save_peak_over_file"] = (peak - before) / std::max(fileMB, 1e-6);
    if (probeSent >= 0 && probeSent < savedMs && probePainted >= 0) {
        Out["key_during_save_ms"] = probePainted - probeSent;
        Out["key_during_save_after_saved_ms"] = std::max(0.0, probePainted - savedMs);
    }
    Out["rss_MB"] = xlatency::ProcessMB(pid, "VmRSS:");
    Out["saved_bytes_added"] = double(QFileInfo(File).size() - qint64(fileMB * 1e6 + 0.5));
    // What the save should add: the letters typed, and the breaks made one style. Anything
    // else is a byte lost or added (the key sent during the save lands after it).
    Out["saved_bytes_unexpected"] = double(QFileInfo(File).size() - (unifiedSize + typedChars));
    stop();
    if (!settledSave()) {
        Error = QStringLiteral("%1 did not save within two minutes").arg(app.program());
        return false;
    }
    return true;
}

// Keys typed through a save, from outside: the sheet opened and settled, three letters typed
// ten lines above its end, Ctrl+S, and from 30 ms after it a letter every 60 ms until the file
// is replaced (the last change of the file, then 500 ms unchanged). Each letter is timed
// until the window changes outside its bottom 60 pixels (the status bar's progress and
// position are no answer to a key): keys_during_save_*; a letter the window did not answer
// within 10 s is counted in keys_during_save_no_change. Meanwhile the window manager's ping
// every 50 ms: save_unanswered_max_ms. longest_unanswered_ms is the larger of the slowest
// letter and the slowest ping (target 200). saved_bytes_unexpected: the saved file's size
// less the sheet's with LF breaks and the three letters (the letters typed during the save
// are not in it; target 0).
bool xSaveTypingRun(Side S, const QString &Input, Figures &Out, QString &Error)
{
    // A copy of its own: the row saves over it, and other runs may use the sheet.
    const QString file =
        Input + QStringLiteral(".typing-%1.css").arg(QCoreApplication::applicationPid());
    QFile::remove(file);
    if (!QFile::copy(Input, file)) {
        Error = QStringLiteral("no copy of %1").arg(Input);
        return false;
    }
    const auto dropCopy = qScopeGuard([&file] { QFile::remove(file); });
    ::sync();
    const qint64 unifiedSize = sizeWithLfBreaks(file);
    xlatency::TDisplay display;
    if (!display.Start(Error))
        return false;
    const std::unique_ptr<QTemporaryDir> home = freshHome();
    QProcess app;
    const auto stop = [&app] {
        app.kill();
        app.waitForFinished(10000);
    };
    xlatency::WindowId win = 0;
    if (!xStart(S, file, true, display, *home, app, win, Out, Error)) {
        stop();
        return false;
    }
    const qint64 pid = app.processId();
    xlatency::TDamageWatch watch(display, win);
    display.Focus(win);
    watch.Settle(1500, 120000);
    const auto idle = [&] { return xlatency::WaitIdle(pid, watch, 120000); };
    idle();
    display.Focus(win);
    display.SendKey("End", true);
    watch.Settle(800, 30000);
    for (int i = 0; i < 10; ++i)
        display.SendKey("Up");
    display.SendKey("End");
    watch.Settle(300, 30000);
    for (const char *letter : {"a", "b", "c"}) {
        display.SendKey(letter);
        watch.Wait(kNoChangeMs);
        watch.Settle(kPaceMs, 1000);
    }
    watch.Settle(800, 30000);
    idle();
    const int height = watch.WindowSize().height();
    const auto answered = [&](double TimeoutMs) {
        QElapsedTimer t;
        t.start();
        while (xlatency::ElapsedMs(t) < TimeoutMs) {
            if (!watch.Wait(TimeoutMs - xlatency::ElapsedMs(t)))
                return false;
            if (watch.LastChange().top() < height - 60)
                return true;
        }
        return false;
    };

    const QByteArray stamp = xlatency::FileStamp(file);
    QElapsedTimer save;
    save.start();
    display.SendKey("s", true);
    watch.PingEvery(50);
    QByteArray seen = stamp;
    double savedMs = -1;
    XSamples during;
    const auto noteFile = [&] {
        const QByteArray now = xlatency::FileStamp(file);
        if (now != seen) {
            seen = now;
            savedMs = xlatency::ElapsedMs(save);
        }
    };
    int letter = 0;
    QElapsedTimer pace;
    pace.start();
    while (save.elapsed() < 120000 &&
           (savedMs < 0 || xlatency::ElapsedMs(save) - savedMs < 500 ||
            QFileInfo(file).size() == 0)) {
        noteFile();
        if (savedMs < 0 && save.elapsed() >= 30 && pace.elapsed() >= kPaceMs) {
            pace.start();
            QElapsedTimer k;
            k.start();
            display.SendKey(letter++ % 2 ? "y" : "x");
            if (answered(kNoChangeMs))
                during.Ms.push_back(xlatency::ElapsedMs(k));
            else
                ++during.NoChange;
            noteFile();
            continue;
        }
        watch.Wait(2);
    }
    Out["save_unanswered_max_ms"] = watch.LongestUnansweredMs();
    watch.PingEvery(0);
    Out["save_ms"] = savedMs;
    during.put(Out, "keys_during_save");
    Out["longest_unanswered_ms"] =
        std::max(Out["save_unanswered_max_ms"], during.Ms.empty() ? 0.0 : during.Ms.back());
    Out["saved_bytes_unexpected"] = double(QFileInfo(file).size() - (unifiedSize + 3));
    Out["file_MB"] = double(QFileInfo(Input).size()) / 1e6;
    stop();
    if (savedMs < 0) {
        Error = QStringLiteral("%1 did not save within two minutes").arg(app.program());
        return false;
    }
    return true;
}

// Runs one X row: Run (in a fresh display and process each time) gives the figures, the
// one named Timed is the row's time. Missing: the input could not be made.
void xRowOf(benchmark::State &State, Side S, bool Missing,
            const std::function<bool(Figures &, QString &)> &Run, const char *Timed)
{
    if (Missing) {
        State.SkipWithError(bench_support::RealCssMissing());
        return;
    }
    if (S == Side::Kate && QStandardPaths::findExecutable(QStringLiteral("kate")).isEmpty()) {
        State.SkipWithError("kate not installed (apt-get install kate)");
        return;
    }
    Figures last;
    for (auto _ : State) {
        Figures f;
        QString error;
        if (!Run(f, error)) {
            State.SkipWithError(error.toStdString().c_str());
            return;
        }
        State.SetIterationTime((f.count(Timed) ? f[Timed] : 0) / 1000);
        last = f;
    }
    for (const auto &[k, v] : last)
        State.counters[k] = v;
    State.SetLabel(S == Side::Corvane ? "corvane" : "kate");
}

// The word the Undo rows' Replace All replaces, and what with.
constexpr const char *kPlantedWord = "qzmark";
constexpr const char *kPlantedReplacement = "qzmk";

// Undo and the rest on a big sheet, from outside: each step's keys sent once the program is
// idle, then the longest the window left a ping unanswered until it was idle again
// (*_unanswered_ms, target 200), how long that took (*_idle_ms, target 2000) and the
// resident size after it over the file's (*_rss_per_file, target 3.5). Steps: "abc" typed
// at the end (type), Undo (undo), Redo (redo), Undo again (undo2), a Find of a word of the
// sheet (find) and 100 caret moves after it with the word still selected (moves).
bool xUndoRun(Side S, const QString &File, Figures &Out, QString &Error)
{
    xlatency::TDisplay display;
    if (!display.Start(Error))
        return false;
    const std::unique_ptr<QTemporaryDir> home = freshHome();
    QProcess app;
    const auto stop = [&app] {
        app.kill();
        app.waitForFinished(10000);
    };
    xlatency::WindowId win = 0;
    if (!xStart(S, File, true, display, *home, app, win, Out, Error)) {
        stop();
        return false;
    }
    const qint64 pid = app.processId();
    xlatency::TDamageWatch watch(display, win);
    display.Focus(win);
    watch.PingEvery(50);
    // A program that is not idle within the bound (CORVANE_BIGBENCH_IDLE_S, 300 s by
    // default) gets what it did so far as its figures: the step it was stuck in has
    // *_idle_ms -1 and its longest unanswered ping, and the steps after it are not run.
    const double idleBound = 1000 * qEnvironmentVariableIntValue("CORVANE_BIGBENCH_IDLE_S");
    const double idleMax = idleBound > 0 ? idleBound : 300000;
    Out["settled_ms"] = Out["window_ms"] + watch.Settle(1500, std::min(idleMax, 120000.0));
    const double fileMB = double(QFileInfo(File).size()) / 1e6;
    Out["file_MB"] = fileMB;
    const auto idle = [&] { return xlatency::WaitIdle(pid, watch, idleMax); };
    Out["idle_after_open_ms"] = idle();
    Out["open_unanswered_ms"] = watch.LongestUnansweredMs();
    // The most the process held so far (VmHWM), here and after each step: which step set
    // the whole run's peak.
    Out["open_peak_per_file"] = xlatency::ProcessMB(pid, "VmHWM:") / std::max(fileMB, 1e-6);
    display.Focus(win);
    bool stuck = Out["idle_after_open_ms"] < 0;
    if (stuck)
        progress("open: not idle within the bound");
    const auto step = [&](const char *Name, const std::function<void()> &Keys) {
        if (stuck)
            return;
        if (idle() < 0) {
            stuck = true;
            return;
        }
        watch.WaitAnswered(30000);
        watch.PingEvery(50);
        QElapsedTimer t;
        t.start();
        Keys();
        // From the step's last key on: what the program still took, without the waits the
        // step itself made between its keys.
        QElapsedTimer afterKeys;
        afterKeys.start();
        watch.Settle(300, 30000);
        const double idleAt = idle();
        const std::string n(Name);
        Out[n + "_idle_ms"] = idleAt < 0 ? -1 : xlatency::ElapsedMs(t);
        Out[n + "_idle_after_keys_ms"] = idleAt < 0 ? -1 : xlatency::ElapsedMs(afterKeys);
        Out[n + "_unanswered_ms"] = watch.LongestUnansweredMs();
        Out[n + "_rss_per_file"] = xlatency::ProcessMB(pid, "VmRSS:") / std::max(fileMB, 1e-6);
        Out[n + "_peak_per_file"] = xlatency::ProcessMB(pid, "VmHWM:") / std::max(fileMB, 1e-6);
        stuck = idleAt < 0;
        progress(Name);
    };
    // A key whose answer is timed from the X event to the window's first change after it and
    // to its last before it stays unchanged for 500 ms.
    const auto timedKey = [&](const std::string &Name, const char *Key, bool Shift) {
        QElapsedTimer t;
        t.start();
        display.SendKey(Key, false, Shift);
        const bool changed = watch.Wait(30000);
        const double first = changed ? xlatency::ElapsedMs(t) : -1;
        const double last = first + watch.Settle(500, 30000);
        Out[Name + "_first_ms"] = std::max(Out[Name + "_first_ms"], first);
        Out[Name + "_done_ms"] = std::max(Out[Name + "_done_ms"], changed ? last : -1);
    };
    display.SendKey("End", true);
    watch.Settle(800, 30000);
    Out["end_peak_per_file"] = xlatency::ProcessMB(pid, "VmHWM:") / std::max(fileMB, 1e-6);
    step("type", [&] {
        for (const char *k : {"a", "b", "c"}) {
            display.SendKey(k);
            watch.Wait(2000);
        }
    });
    step("undo", [&] { display.SendKey("z", true); });
    if (S == Side::Corvane)
        step("redo", [&] { display.SendKey("y", true); });
    else
        step("redo", [&] { display.SendKey("z", true, true); });
    step("undo2", [&] { display.SendKey("z", true); });
    // Find: Ctrl+F, the word, Return, and the find window or bar closed by Escape.
    step("find", [&] {
        display.SendKey("Home", true);
        watch.Settle(300, 5000);
        display.SendKey("f", true);
        watch.Settle(500, 5000);
        for (const char *k : {"p", "a", "d", "d", "i", "n", "g"}) {
            display.SendKey(k);
            watch.Wait(500);
        }
        timedKey("find", "Return", false);
        display.SendKey("Escape");
    });
    step("moves", [&] {
        for (int i = 0; i < 100; ++i) {
            display.SendKey(i % 2 ? "Left" : "Right");
            watch.Wait(200);
        }
    });
    // Find Next and Find Previous (F3, Shift+F3) three times each: the longest of each is
    // kept (*_first_ms, *_done_ms). Find Previous reads the line from its start to the caret.
    step("find_next", [&] {
        for (int i = 0; i < 3; ++i)
            timedKey("find_next", "F3", false);
    });
    step("find_prev", [&] {
        for (int i = 0; i < 3; ++i)
            timedKey("find_prev", "F3", true);
    });
    // Replace All: Ctrl+R (the docked find bar's Replace page, or Kate's search and replace
    // bar), the planted word, Tab to the replacement field (one in both), it, Alt+A (Replace
    // All in both: in Corvane's docked bar its button's letter wins over the main window's
    // "AI" menu while the keyboard is in the bar), and the bar closed by Escape (twice, a
    // message about the count may stand first). "replaced" and "planted_left" below say
    // whether it replaced.
    const auto typeText = [&](const char *Text) {
        for (const char *c = Text; *c; ++c) {
            const char key[2] = {*c, 0};
            display.SendKey(key);
            watch.Wait(300);
        }
    };
    step("replace_all", [&] {
        display.SendKey("Home", true);
        watch.Settle(300, 5000);
        display.SendKey("r", true);
        watch.Settle(500, 5000);
        typeText(kPlantedWord);
        display.SendKey("Tab");
        watch.Settle(300, 5000);
        typeText(kPlantedReplacement);
        display.SendKey("a", false, false, true);
        watch.Settle(500, 60000);
        display.SendKey("Escape");
        watch.Settle(300, 5000);
        display.SendKey("Escape");
    });
    Out["peak_per_file"] = xlatency::ProcessMB(pid, "VmHWM:") / std::max(fileMB, 1e-6);
    if (stuck) {
        stop();
        return true;
    }
    // Whether the Replace All replaced: the document saved, and its words counted. The save
    // writes on a thread of its own and mostly waits for the disk, so an idle, answering
    // window says nothing about the file: wait for the file itself to change and then stay
    // unchanged for half a second, as the save rows do.
    display.Focus(win);
    const QByteArray stamp = xlatency::FileStamp(File);
    display.SendKey("s", true);
    QElapsedTimer save;
    save.start();
    QByteArray seen = stamp;
    double savedMs = -1;
    while (save.elapsed() < 60000 &&
           (savedMs < 0 || xlatency::ElapsedMs(save) - savedMs < 500)) {
        watch.Wait(20);
        const QByteArray now = xlatency::FileStamp(File);
        if (now != seen) {
            seen = now;
            savedMs = xlatency::ElapsedMs(save);
        }
    }
    Out["replace_saved_ms"] = savedMs;
    idle();
    QFile saved(File);
    if (saved.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = saved.readAll();
        Out["planted_left"] = double(bytes.count(kPlantedWord));
        Out["replaced"] = double(bytes.count(kPlantedReplacement));
    }
    stop();
    return true;
}

void XUndoRow(benchmark::State &State, Side S, const char *Kind, const char *Timed)
{
    QString file = inputFor(Kind);
    const bool missing = file.isEmpty();
    if (!missing) {
        file = savedCopyOf(file);
        if (!bench_support::PlantWords(file, QString::fromLatin1(kPlantedWord), 500)) {
            State.SkipWithError("could not plant the words to replace");
            return;
        }
        ::sync();
    }
    xRowOf(
        State, S, missing, [&](Figures &F, QString &Error) { return xUndoRun(S, file, F, Error); },
        Timed);
}

void XCorvaneUndo(benchmark::State &State, const char *Kind, const char *Timed)
{
    XUndoRow(State, Side::Corvane, Kind, Timed);
}

void XKateUndo(benchmark::State &State, const char *Kind, const char *Timed)
{
    XUndoRow(State, Side::Kate, Kind, Timed);
}

QString previewInput(const std::string &Kind);

// Start-up rows (timed by what the start leaves unanswered) open the file and stop there;
// the others go on to type into a copy of it and save it.
void XRow(benchmark::State &State, Side S, const char *Kind, const char *Timed)
{
    const bool withFile = std::string(Kind) != "none";
    const bool openOnly = std::string(Timed) == "open_unanswered_max_ms";
    QString file = !withFile ? QString()
                   : openOnly && std::string(Kind) == "page500" ? previewInput(Kind)
                                                                : inputFor(Kind);
    const bool missing = withFile && file.isEmpty();
    if (!missing && withFile && !openOnly)
        file = savedCopyOf(file);
    xRowOf(
        State, S, missing,
        [&](Figures &F, QString &Error) { return xRun(S, file, withFile, F, Error, openOnly); },
        Timed);
}

void XCorvane(benchmark::State &State, const char *Kind, const char *Timed)
{
    XRow(State, Side::Corvane, Kind, Timed);
}

void XKate(benchmark::State &State, const char *Kind, const char *Timed)
{
    XRow(State, Side::Kate, Kind, Timed);
}

#define X_ROW(Name, Kind, Timed)                                                                   \
    ONE_RUN(XCorvane, Name, Kind, Timed);                                                          \
    ONE_RUN(XKate, Name, Kind, Timed)

// Undo, Redo and a Find with caret moves after it, in the one-line sheet and the big one.
ONE_RUN(XCorvaneUndo, Undo_50MB_line, "50MB_line", "undo_unanswered_ms");
ONE_RUN(XKateUndo, Undo_50MB_line, "50MB_line", "undo_unanswered_ms");
ONE_RUN(XCorvaneUndo, Undo_100MB, "100MB", "undo_unanswered_ms");
ONE_RUN(XKateUndo, Undo_100MB, "100MB", "undo_unanswered_ms");

// Start-up to a settled window without a file; keys, caret moves and the save of each sheet.
X_ROW(Start_NoFile, "none", "settled_ms");
X_ROW(Start_Page500, "page500", "open_unanswered_max_ms");
X_ROW(Start_11MB, "11MB", "open_unanswered_max_ms");
X_ROW(Save_11MB, "11MB", "save_ms");
X_ROW(Save_100MB, "100MB", "save_ms");
X_ROW(Save_50MB_line, "50MB_line", "save_ms");
X_ROW(Save_100MB_latin1, "100MB_latin1", "save_ms");

void XSaveTypingRow(benchmark::State &State, Side S, const char *Kind, const char *Timed)
{
    const QString file = inputFor(Kind);
    xRowOf(
        State, S, file.isEmpty(),
        [&](Figures &F, QString &Error) { return xSaveTypingRun(S, file, F, Error); }, Timed);
}

void XCorvaneSaveTyping(benchmark::State &State, const char *Kind, const char *Timed)
{
    XSaveTypingRow(State, Side::Corvane, Kind, Timed);
}

void XKateSaveTyping(benchmark::State &State, const char *Kind, const char *Timed)
{
    XSaveTypingRow(State, Side::Kate, Kind, Timed);
}

// Keys typed through the save of the big sheet.
ONE_RUN(XCorvaneSaveTyping, SaveTyping_100MB, "100MB", "longest_unanswered_ms");
ONE_RUN(XKateSaveTyping, SaveTyping_100MB, "100MB", "longest_unanswered_ms");

// ---------------------------------------------------------------------------
// Go to Line until the screen is complete, from outside: the 102.7 MB sheet opened and
// settled, then Go to Line (Ctrl+G, the number, Return) to places far apart, each timed
// from the Return until the window's first change (goto_first_*) and until its last
// change before it stayed unchanged for 300 ms (goto_complete_*: the screen as the user
// reads it); goto_paints_* counts the separate paints (changes more than 2 ms apart) and
// goto_split_ms_* the time between the first and the last. Target: one paint, complete
// at or under Kate's in the same run.

void xGotoComplete(xlatency::TDisplay &D, xlatency::TDamageWatch &W, int Line, XSamples &First,
                   XSamples &Complete, XSamples &Paints, XSamples &Split)
{
    D.SendKey("g", true);
    W.Settle(150, 3000);
    static const char *const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (const QChar c : QString::number(Line)) {
        D.SendKey(digits[c.digitValue()]);
        W.Wait(500);
    }
    W.Settle(150, 2000);
    W.WaitAnswered(30000);
    QElapsedTimer t;
    t.start();
    D.SendKey("Return");
    double first = -1, last = -1, previous = -1;
    int paints = 0;
    // Every change until the window stays unchanged for 300 ms (the caret's blink aside).
    while (W.Wait(last < 0 ? kNoChangeMs : 300)) {
        const double now = xlatency::ElapsedMs(t);
        const QRect r = W.LastChange();
        if (r.width() <= 8) // the caret alone
            continue;
        if (first < 0)
            first = now;
        if (previous < 0 || now - previous > 2)
            ++paints;
        previous = last = now;
        if (qEnvironmentVariableIntValue("CORVANE_BIGBENCH_SAMPLES"))
            std::fprintf(stderr, "goto %d: %.1f ms %dx%d+%d+%d\n", Line, now, r.width(),
                         r.height(), r.x(), r.y());
    }
    if (first < 0) {
        ++First.NoChange;
        return;
    }
    First.Ms.push_back(first);
    Complete.Ms.push_back(last);
    Paints.Ms.push_back(paints);
    Split.Ms.push_back(last - first);
}

bool xGotoRun(Side S, const QString &File, Figures &Out, QString &Error)
{
    xlatency::TDisplay display;
    if (!display.Start(Error))
        return false;
    const std::unique_ptr<QTemporaryDir> home = freshHome();
    QProcess app;
    xlatency::WindowId win = 0;
    const bool started = xStart(S, File, true, display, *home, app, win, Out, Error);
    if (started) {
        const qint64 pid = app.processId();
        xlatency::TDamageWatch watch(display, win);
        display.Focus(win);
        watch.Settle(1500, 120000);
        xlatency::WaitIdle(pid, watch, 120000);
        display.Focus(win);
        const int lines = lineCount(File);
        XSamples first, complete, paints, split;
        for (int i = 0, n = gotosPerRow() + 1; i < n; ++i) {
            xlatency::WaitIdle(pid, watch, 120000);
            const qint64 place = (qint64(lines - 2) * ((i * 5) % 8)) / 8 + (i / 8) * 997;
            xGotoComplete(display, watch, 1 + int(std::min<qint64>(place, lines - 2)), first,
                          complete, paints, split);
            watch.Settle(300, 30000);
        }
        first.put(Out, "goto_first");
        complete.put(Out, "goto_complete");
        paints.put(Out, "goto_paints");
        split.put(Out, "goto_split");
    }
    app.kill();
    app.waitForFinished(10000);
    return started;
}

void XGotoRow(benchmark::State &State, Side S, const char *Kind)
{
    const QString file = inputFor(Kind);
    xRowOf(
        State, S, file.isEmpty(),
        [&](Figures &F, QString &Error) { return xGotoRun(S, file, F, Error); },
        "goto_complete_median_ms");
}

void XCorvaneGoto(benchmark::State &State, const char *Kind)
{
    XGotoRow(State, Side::Corvane, Kind);
}

void XKateGoto(benchmark::State &State, const char *Kind)
{
    XGotoRow(State, Side::Kate, Kind);
}

ONE_RUN(XCorvaneGoto, GoToLine_100MB, "100MB");
ONE_RUN(XKateGoto, GoToLine_100MB, "100MB");

// ---------------------------------------------------------------------------
// Keys beside the live preview, from outside: the program started with a 500-line page or
// a 3,000-line sheet (the first 3,000 lines of Bootstrap's), keys typed near the end of the
// document in the Code Editor view of a window that never showed a preview (code_*), in
// the H-Split Preview view (hsplit_*, the preview refreshing on its timer meanwhile), and
// in the Code Editor view again after it (after_*), each view typing the same letters on
// the same line from the same length (they are erased after each view); Kate types the
// same keys in the same place of the same file (code_*). *_whole_window counts the keys
// whose change covered the whole window (a window composed as one surface), *_unchanged
// the keys after which the window did not change at all within 2 s (a peer that took no
// key would be fast for nothing). Targets: hsplit and after p50 within 1.25x of code's,
// p99 at most 16 ms.

// The page and the sheet, written once beside each other; empty without the real sheets.
QString previewInput(const std::string &Kind)
{
    const QString dir = bench_support::RealCssFolder();
    if (dir.isEmpty())
        return QString();
    const QDir folder(QDir::temp().filePath(QStringLiteral("corvane_bench_preview")));
    folder.mkpath(QStringLiteral("."));
    const QString sheet = folder.filePath(QStringLiteral("sheet3000.css"));
    if (!QFileInfo::exists(sheet)) {
        QFile in(dir + QStringLiteral("/css/01-bootstrap.css"));
        QFile out(sheet);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return QString();
        for (int i = 0; i < 3000 && !in.atEnd(); ++i)
            out.write(in.readLine());
    }
    const QString page = folder.filePath(QStringLiteral("page500.html"));
    if (!QFileInfo::exists(page)) {
        QFile logo(folder.filePath(QStringLiteral("logo.svg")));
        if (logo.open(QIODevice::WriteOnly))
            logo.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"80\">"
                       "<rect width=\"240\" height=\"80\" fill=\"#3060c0\"/></svg>\n");
        QByteArray html =
            "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<title>A page</title>\n<link rel=\"stylesheet\" href=\"sheet3000.css\">\n"
            "</head>\n<body>\n<header class=\"container\"><img src=\"logo.svg\" "
            "alt=\"logo\"><h1>A page</h1></header>\n";
        for (int i = 0; html.count('\n') < 494; ++i)
            html += "<section class=\"container\" id=\"s" + QByteArray::number(i) +
                    "\">\n  <h2>Section " + QByteArray::number(i) +
                    "</h2>\n  <p class=\"lead\">Lorem ipsum dolor sit amet, consectetur "
                    "adipiscing elit.</p>\n  <ul><li>One</li><li>Two</li></ul>\n</section>\n";
        html += "<footer>The end</footer>\n</body>\n</html>\n";
        QFile out(page);
        if (!out.open(QIODevice::WriteOnly))
            return QString();
        out.write(html);
    }
    return Kind == "page500" ? page : sheet;
}

// Keys typed near the end of the document shown in the window of Pid: a click in the code,
// Ctrl+End, 20 lines up, End, then the letters, each timed until the window changed.
void xTypeNearTheEnd(xlatency::TDisplay &Display, qint64 Pid, Figures &Out, const char *Prefix)
{
    const xlatency::WindowId win = Display.Refocus(Pid);
    xlatency::TDamageWatch watch(Display, win);
    Display.Click(win, 300, 170);
    watch.Settle(300, 5000);
    Display.SendKey("End", true);
    for (int i = 0; i < 20; ++i)
        Display.SendKey("Up");
    Display.SendKey("End");
    watch.Settle(800, 30000);
    static const char *const letters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                          "j", "k", "l", "m", "n", "o", "p", "q", "r",
                                          "s", "t", "u", "v", "w", "x", "y", "z"};
    XSamples typed;
    const int whole = watch.WholeWindowChanges();
    xKeys(
        watch, keysPerPlace(), [&](int i) { Display.SendKey(letters[i % 26]); }, typed);
    const std::string p(Prefix);
    Out[p + "_whole_window"] = watch.WholeWindowChanges() - whole;
    Out[p + "_unchanged"] = double(
        std::count_if(typed.Ms.begin(), typed.Ms.end(), [](double Ms) { return Ms >= 2000; }));
    typed.put(Out, p);
    watch.Settle(800, 30000);
    // The letters go again, untimed: every view types on the same line from the same
    // length. Left in place, the next view's keys went on a line 60 letters longer,
    // whose end had passed the right edge, so that each key scrolled the text sideways
    // and redrew the line numbers and minimap at full height: the view after the
    // preview looked 1.4-1.5x slower than the first for that alone.
    for (int i = 0; i < keysPerPlace(); ++i)
        Display.SendKey("BackSpace");
    watch.Settle(800, 30000);
}

// Ctrl+Page Down Steps times (the next view each time), until the page has loaded.
void xNextView(xlatency::TDisplay &Display, qint64 Pid, int Steps)
{
    for (int i = 0; i < Steps; ++i) {
        const xlatency::WindowId win = Display.Refocus(Pid);
        Display.SendKey("Next", true);
        xlatency::TDamageWatch(Display, win).Settle(500, 10000);
    }
    xlatency::TDamageWatch(Display, Display.Refocus(Pid)).Settle(1500, 30000);
}

bool xPreviewRun(Side S, const QString &File, Figures &Out, QString &Error)
{
    xlatency::TDisplay display;
    if (!display.Start(Error))
        return false;
    const std::unique_ptr<QTemporaryDir> home = freshHome();
    QProcess app;
    xlatency::WindowId win = 0;
    const bool started = xStart(S, File, true, display, *home, app, win, Out, Error);
    if (started) {
        const qint64 pid = app.processId();
        xlatency::TDamageWatch(display, win).Settle(1500, 60000);
        progress("typing in the Code Editor view");
        xTypeNearTheEnd(display, pid, Out, "code");
        if (S == Side::Corvane) {
            xNextView(display, pid, 2);
            progress("typing in the H-Split Preview view");
            xTypeNearTheEnd(display, pid, Out, "hsplit");
            xNextView(display, pid, 2);
            progress("typing in the Code Editor view after the preview");
            xTypeNearTheEnd(display, pid, Out, "after");
            if (Out["code_median_ms"] > 0) {
                Out["hsplit_over_code"] = Out["hsplit_median_ms"] / Out["code_median_ms"];
                Out["after_over_code"] = Out["after_median_ms"] / Out["code_median_ms"];
            }
        }
        Out["rss_MB"] = xlatency::ProcessMB(pid, "VmRSS:");
    }
    app.kill();
    app.waitForFinished(10000);
    return started;
}

void XPreviewRow(benchmark::State &State, Side S, const char *Kind)
{
    const QString file = previewInput(Kind);
    xRowOf(
        State, S, file.isEmpty(),
        [&](Figures &F, QString &Error) { return xPreviewRun(S, file, F, Error); },
        S == Side::Corvane ? "hsplit_median_ms" : "code_median_ms");
}

void XCorvanePreview(benchmark::State &State, const char *Kind)
{
    XPreviewRow(State, Side::Corvane, Kind);
}

void XKatePreview(benchmark::State &State, const char *Kind)
{
    XPreviewRow(State, Side::Kate, Kind);
}

#define X_PREVIEW_ROW(Name, Kind)                                                                  \
    ONE_RUN(XCorvanePreview, Name, Kind);                                                          \
    ONE_RUN(XKatePreview, Name, Kind)

X_PREVIEW_ROW(KeysBesidePreview_page500, "page500");
X_PREVIEW_ROW(KeysBesidePreview_sheet3000, "sheet3000");

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty(kScenarioVar))
        return runChild(argv[0]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
