// The live preview of a document window, in the embedded browser.
//
// BM_KeystrokeToPreview: a key typed into a 1,000-line page with a style
// sheet, until the preview's DOM shows it. The refresh timer's own delay (the
// PreviewTimer setting) is left out of the time and reported apart as
// timer_delay_ms: the bench runs what the timer runs once it fires (the
// refresh, then the caret's element marked). Target: 150 ms beyond the timer.
// BM_RefreshPage500: one refresh of a 500-line page, in place and loaded
// again (see there). Target: 150 ms. Where the time goes: ours_* is the
// program's own call (the preview file written, the page asked),
// load_started_* and loaded_* the browser's load as it reports it, the rest
// the page's frame; seen_* until the page loaded again replaces the old
// frame kept on screen meanwhile (what the user waits for); first_preview_ms
// the program's first preview, which starts the browser on the main thread.
// BM_CaretToMark: the caret put into another element of that page, until the
// page has marked it. Target: 50 ms.
// BM_PreviewMemory: the memory (proportional set size of the program and of
// every browser process it started) that one document window with its preview
// adds, and that ten add, with the browser's shared processes already
// running; reported as mb_one and mb_ten. mb_first is the first window of the
// program, which starts those processes.
//
// BM_LongSelectorPage: the style-sheet page of a sheet whose one selector has
// Range(0) parts (5,000 took 38 s and 13,000 overflowed the stack before the
// sample was built in one pass). Target: linear, below 50 ms for 13,000.
//
// The times include one round trip to the page to see the result, so they are
// upper bounds.
#include "DocumentsBench.h"
#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/preview/previewengine.h"
#include "documents/preview/previewpage.h"
#include "documents/tests/PageWaits.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyParserScripts.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/services.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace documents;

namespace {

// Looking again at once: the times are those of the page, not of the event loop's waits.
bool waitUntil(const std::function<bool()> &Done, int Ms = 20000)
{
    return page_waits::waitUntil(Done, Ms, 0);
}

QVariant eval(QWebEngineView *View, const QString &Script)
{
    return page_waits::eval(View, Script, 0);
}

QWebEngineView *viewOf(TChildForm *F)
{
    return F->PreviewEngine() ? dynamic_cast<QWebEngineView *>(F->PreviewEngine()->Widget())
                              : nullptr;
}

// The program's environment in a private folder, once per program.
QTemporaryDir &home()
{
    static bool ready = false;
    QTemporaryDir &dir = bench_support::DocumentsHome();
    if (!ready) {
        ready = true;
        foundation::Options.Tools.PreviewSynch = true;
    }
    return dir;
}

// A page of Lines lines (1,000 by default): a heading, then paragraphs and
// lists with ids, and its style sheet beside it; with Picture, a picture in
// its header.
QString writePage(const QString &Name, int Lines = 998, bool Picture = false)
{
    QDir(home().path()).mkpath(QStringLiteral("site"));
    const QString folder = home().filePath(QStringLiteral("site"));
    QFile css(folder + QStringLiteral("/style.css"));
    css.open(QIODevice::WriteOnly);
    css.write("body { font: 15px/1.5 sans-serif; margin: 2em; }\n"
              "p { color: #333; } li { color: #06c; } .note { border: 1px solid #ccc; }\n");
    css.close();
    QByteArray html = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                      "<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n"
                      "<h1 id=\"top\">Page</h1>\n";
    if (Picture) {
        QFile svg(folder + QStringLiteral("/logo.svg"));
        svg.open(QIODevice::WriteOnly);
        svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"80\">"
                  "<rect width=\"240\" height=\"80\" fill=\"#3060c0\"/></svg>\n");
        html += "<img src=\"logo.svg\" alt=\"logo\">\n";
    }
    int line = Picture ? 10 : 9;
    for (int i = 0; line < Lines; ++i) {
        if (i % 5 == 4) {
            html += "<ul class=\"note\">\n  <li id=\"l" + QByteArray::number(i) +
                    "\">An item of the list</li>\n</ul>\n";
            line += 3;
        } else {
            html += "<p id=\"t" + QByteArray::number(i) + "\">Paragraph " + QByteArray::number(i) +
                    " of the page, a line of text.</p>\n";
            line += 1;
        }
    }
    html += "</body>\n</html>\n";
    const QString file = folder + QLatin1Char('/') + Name;
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(html);
    return file;
}

double &firstPreviewMs()
{
    static double ms = -1;
    return ms;
}

// A window on the page in the split view, its preview loaded.
TChildForm *openPreview(const QString &Name, int Lines = 998, bool Picture = false)
{
    const QString file = writePage(Name, Lines, Picture);
    if (!OpenFile(file, false))
        return nullptr;
    TChildForm *f = FindDocumentByFileName(file);
    f->resize(1200, 800);
    f->Show();
    f->RefreshTimer.stop();
    // The program's first preview starts the browser (its profile and
    // context) on the main thread: reported apart, as the first run's wait.
    QElapsedTimer first;
    first.start();
    f->InitPreviewBrowser();
    if (firstPreviewMs() < 0)
        firstPreviewMs() = double(first.nsecsElapsed()) / 1e6;
    QWebEngineView *view = viewOf(f);
    if (!view)
        return nullptr;
    if (!page_waits::loads(
            view, [f] { f->TabSetChange(kTabHSplit); }, 30000))
        return nullptr;
    f->RefreshTimer.stop();
    return f;
}

void closeAll()
{
    TChildFormList &m = FormManager();
    while (m.GetFormCount() > 0) {
        TChildForm *f = m.GetChild(m.GetFormCount() - 1);
        f->SetModified(false);
        f->FormClose();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void BM_KeystrokeToPreview(benchmark::State &State)
{
    TChildForm *f = openPreview(QStringLiteral("typing.html"));
    QWebEngineView *view = f ? viewOf(f) : nullptr;
    if (!view) {
        State.SkipWithError("no preview");
        return;
    }
    // The caret in the middle of the page, inside a paragraph's text.
    const int at = int(f->TextWithBreaks().indexOf(QLatin1String("Paragraph 400 ")));
    f->Editor->SetSelStart(at + int(QStringLiteral("Paragraph 400 ").size()));
    int n = 0;
    for (auto _ : State) {
        const QChar key = QLatin1Char(char('a' + n++ % 26));
        const QString expect = QStringLiteral("Paragraph 400 ") + key;
        QElapsedTimer t;
        t.start();
        f->Editor->KeyPressChar(key);
        f->Editor->SetSelStart(at + int(QStringLiteral("Paragraph 400 ").size()));
        // What the refresh timer runs once its delay is over.
        f->ActRefreshExecute();
        if (f->IsSyncApplicable())
            f->SyncPreviewToCaret();
        const bool shown = waitUntil([&] {
            return eval(view,
                        QStringLiteral("(document.getElementById('t400')||{}).textContent||''"))
                .toString()
                .startsWith(expect);
        });
        if (!shown) {
            State.SkipWithError("the edit never reached the page");
            break;
        }
        State.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    State.counters["timer_delay_ms"] = foundation::Options.Settings.PreviewTimer * 1000.0;
    closeAll();
}
BENCHMARK(BM_KeystrokeToPreview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// BM_RefreshPage500: one refresh of a 500-line page with a picture after a
// key, as the refresh timer runs it once due (the preview file rewritten, the
// page brought up to date, and the next frame of the page drawn), timed until
// that frame. In place is what typing does; Reload (the Refresh Preview
// command) loads the page again, as every refresh did before. Target: 150 ms.
void BM_RefreshPage500(benchmark::State &State)
{
    const bool inPlace = State.range(0) == 1;
    TChildForm *f = openPreview(QStringLiteral("refresh%1.html").arg(inPlace), 500, true);
    QWebEngineView *view = f ? viewOf(f) : nullptr;
    if (!view) {
        State.SkipWithError("no preview");
        return;
    }
    const QString marker = QStringLiteral("Paragraph 200 ");
    const int at = int(f->TextWithBreaks().indexOf(marker)) + int(marker.size());
    // The first edit moves the preview to the document's copy.
    f->Editor->SetSelStart(at);
    f->Editor->KeyPressChar(u' ');
    page_waits::loads(
        view, [f] { f->ActRefreshExecute(); }, 30000);
    int n = 0;
    std::vector<double> ms;
    // Where the time goes: our own call (the file written, the page asked),
    // until the browser starts loading, until it has loaded, until the frame.
    std::vector<double> ours, started, loaded, seen;
    QElapsedTimer t;
    double startedAt = -1, loadedAt = -1;
    const QMetaObject::Connection onStart =
        QObject::connect(view->page(), &QWebEnginePage::loadStarted, view, [&] {
            if (startedAt < 0)
                startedAt = double(t.nsecsElapsed()) / 1e6;
        });
    const QMetaObject::Connection onLoad =
        QObject::connect(view->page(), &QWebEnginePage::loadFinished, view, [&] {
            if (loadedAt < 0)
                loadedAt = double(t.nsecsElapsed()) / 1e6;
        });
    for (auto _ : State) {
        const QString expect = marker + QLatin1Char(char('a' + n++ % 26));
        eval(view, QStringLiteral("window.__painted = undefined"));
        f->Editor->SetSelStart(at);
        f->Editor->KeyPressChar(expect.back());
        startedAt = loadedAt = -1;
        t.start();
        if (inPlace)
            f->RefreshEditedPreview();
        else
            f->ActRefreshExecute();
        ours.push_back(double(t.nsecsElapsed()) / 1e6);
        // Once the page holds the text, the end of its next frame.
        const bool painted = waitUntil([&] {
            return eval(view, QStringLiteral(
                                  "(function(){var e=document.getElementById('t200');"
                                  "if(!e||e.textContent.indexOf(%1)!==0)return false;"
                                  "if(window.__painted===undefined){window.__painted=false;"
                                  "requestAnimationFrame(function(){setTimeout(function(){"
                                  "window.__painted=true;},0);});}return window.__painted;})()")
                                  .arg(QStringLiteral("'") + expect + QStringLiteral("'")))
                .toBool();
        });
        if (!painted) {
            State.SkipWithError("the edit never reached the page");
            break;
        }
        State.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        // A reload keeps the old frame over the view until the new page is
        // drawn whole: the user sees the new page when it goes.
        if (auto *engine = dynamic_cast<TWebEnginePreview *>(f->PreviewEngine())) {
            waitUntil([engine] { return !engine->HoldsFrame(); });
            seen.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        if (startedAt >= 0)
            started.push_back(startedAt);
        if (loadedAt >= 0)
            loaded.push_back(loadedAt);
    }
    // The mean hides the slow refreshes the user notices: the median and the 90th
    // percentile of the same samples.
    const auto quantile = [](std::vector<double> V, double Q) {
        if (V.empty())
            return -1.0;
        std::sort(V.begin(), V.end());
        return V[size_t(Q * double(V.size() - 1) + 0.5)];
    };
    if (!ms.empty()) {
        State.counters["p50_ms"] = quantile(ms, 0.5);
        State.counters["p90_ms"] = quantile(ms, 0.9);
        State.counters["max_ms"] = quantile(ms, 1.0);
        State.counters["ours_p50_ms"] = quantile(ours, 0.5);
        State.counters["ours_p90_ms"] = quantile(ours, 0.9);
        // -1 where the refresh loaded nothing (in place).
        State.counters["load_started_p50_ms"] = quantile(started, 0.5);
        State.counters["loaded_p50_ms"] = quantile(loaded, 0.5);
        State.counters["loaded_p90_ms"] = quantile(loaded, 0.9);
        State.counters["seen_p50_ms"] = quantile(seen, 0.5);
        State.counters["seen_p90_ms"] = quantile(seen, 0.9);
    }
    if (firstPreviewMs() >= 0)
        State.counters["first_preview_ms"] = firstPreviewMs();
    QObject::disconnect(onStart);
    QObject::disconnect(onLoad);
    closeAll();
}
BENCHMARK(BM_RefreshPage500)
    ->ArgName("in_place")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

void BM_CaretToMark(benchmark::State &State)
{
    TChildForm *f = openPreview(QStringLiteral("caret.html"));
    QWebEngineView *view = f ? viewOf(f) : nullptr;
    if (!view) {
        State.SkipWithError("no preview");
        return;
    }
    const QString text = f->TextWithBreaks();
    int i = 0;
    for (auto _ : State) {
        // Paragraphs far apart, so every move marks another element.
        int k = (i++ * 37) % 700 + 1;
        if (k % 5 == 4) // a list, not a paragraph
            ++k;
        const QString id = QStringLiteral("t%1").arg(k);
        const int pos = int(text.indexOf(QStringLiteral("id=\"%1\"").arg(id))) + 12;
        QElapsedTimer t;
        t.start();
        f->Editor->SetSelStart(pos);
        f->EditorClick();
        const bool marked = waitUntil([&] {
            return eval(view, QStringLiteral("!!(window.__mzXRay&&window.__mzXRay.target&&"
                                             "window.__mzXRay.target.id==='%1')")
                                  .arg(id))
                .toBool();
        });
        if (!marked) {
            State.SkipWithError("the element was never marked");
            break;
        }
        State.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    closeAll();
}
BENCHMARK(BM_CaretToMark)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// Proportional set size, in bytes, of a process and all it started.
double treePss(pid_t Root)
{
    QList<pid_t> tree{Root};
    const QStringList procs = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    // Parents before children is not guaranteed: repeat until nothing is added.
    for (bool added = true; added;) {
        added = false;
        for (const QString &p : procs) {
            bool ok = false;
            const pid_t pid = p.toInt(&ok);
            if (!ok || tree.contains(pid))
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray s = stat.readAll();
            const QList<QByteArray> f = s.mid(s.lastIndexOf(')') + 2).split(' ');
            if (f.size() > 1 && tree.contains(f[1].toInt())) {
                tree << pid;
                added = true;
            }
        }
    }
    double total = 0;
    for (pid_t pid : tree) {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : rollup.readAll().split('\n'))
            if (line.startsWith("Pss:"))
                total += line.mid(4).trimmed().split(' ').first().toDouble() * 1024;
    }
    return total;
}

void settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void BM_PreviewMemory(benchmark::State &State)
{
    for (auto _ : State) {
        // The browser's shared processes start with the first page: the
        // first window is reported apart, and one and ten are measured
        // against a program that already showed one.
        settle();
        const double empty = treePss(getpid());
        if (!openPreview(QStringLiteral("first.html"))) {
            State.SkipWithError("no preview");
            return;
        }
        settle();
        State.counters["mb_first"] = (treePss(getpid()) - empty) / (1024.0 * 1024.0);
        closeAll();
        settle();
        const double base = treePss(getpid());
        if (!openPreview(QStringLiteral("one.html"))) {
            State.SkipWithError("no preview");
            return;
        }
        settle();
        const double one = treePss(getpid()) - base;
        for (int i = 2; i <= 10; ++i)
            if (!openPreview(QStringLiteral("page%1.html").arg(i))) {
                State.SkipWithError("no preview");
                return;
            }
        settle();
        const double ten = treePss(getpid()) - base;
        State.counters["mb_one"] = one / (1024.0 * 1024.0);
        State.counters["mb_ten"] = ten / (1024.0 * 1024.0);
        closeAll();
    }
}
BENCHMARK(BM_PreviewMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LongSelectorPage(benchmark::State &State)
{
    QString sheet;
    for (int i = 0; i < State.range(0); ++i)
        sheet += i % 3 == 2 ? QStringLiteral("p+") : QStringLiteral("a ");
    sheet += QStringLiteral("b { color: red }");
    qsizetype size = 0;
    for (auto _ : State)
        size = BuildCssPreviewPage(sheet).size();
    State.counters["page_kb"] = double(size) * 2 / 1024.0;
}
BENCHMARK(BM_LongSelectorPage)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(13000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
