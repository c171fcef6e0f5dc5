// The editor search engine on big work: Replace All of a common word in a
// 100 MB style sheet (one undo step; time and memory), Replace All of 500 words
// across the 64K-character blocks' edges of a 50 MB one-line sheet, and Find All
// over twenty open documents with 100,000 hits listed in the Output panel.
//
// Peers in the same run: GNU sed doing the same replacement on a copy of the
// same file (-i, whole process), and GNU grep listing the same hits with line
// numbers (-n -o, whole process, output to /dev/null) over the same twenty
// files. Neither keeps an undo step or builds a view: they bound what the
// text work alone costs.
#include "BenchSupport.h"

#include "documents/folding/foldwords.h"
#include "documents/window/childdoc.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "editor/EasySettings.h"
#include "search/find/findengine.h"
#include "search/output/findresults.h"
#include "search/output/pnOutput.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>

#include <memory>
#include <vector>

namespace {

using bench_support::resetPeak;
using bench_support::statusKiB;

// Editors standing in for the open documents.
class TEditors : public search::TSearchDocuments {
public:
    std::vector<std::unique_ptr<editor::TEasyEdit>> Edits;
    int Active = 0;
    int Count() const override { return int(Edits.size()); }
    int ActiveIndex() const override { return Edits.empty() ? -1 : Active; }
    editor::TCustomEasyEdit *Editor(int Index) const override { return Edits[Index].get(); }
    QString ResultName(int Index) const override
    {
        return QStringLiteral("/site/css/part%1.css").arg(Index);
    }
    void Activate(int Index) override { Active = Index; }
};

double runPeer(const QString &Program, const QStringList &Arguments, const QString &Output = {})
{
    QProcess p;
    if (!Output.isEmpty())
        p.setStandardOutputFile(Output);
    QElapsedTimer t;
    t.start();
    p.start(Program, Arguments);
    if (!p.waitForStarted() || !p.waitForFinished(600000))
        return -1;
    return t.nsecsElapsed() / 1e9;
}

// "margin" stands in every fourth line of the big style sheet: 500,000 hits.
void BM_ReplaceAllCommonWord100MB(benchmark::State &state)
{
    const QString file = bench_support::BigCssFile();
    double peer = 0, undoOk = 1;
    long rssGrowthKiB = 0, peakGrowthKiB = 0;
    int replaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TEditors docs;
        docs.Edits.push_back(std::make_unique<editor::TEasyEdit>());
        editor::TEasyEdit &e = *docs.Edits[0];
        e.EditSource()->LoadFromFile(file);
        const int lines = e.Lines()->Count();
        search::TFindOptions options;
        options.FindText = QStringLiteral("margin");
        options.ReplaceText = QStringLiteral("marge");
        options.WholeWord = true;
        options.MatchCase = true;
        options.EntireScope = true;
        search::TFindEngine engine(docs, options);
        engine.Hooks.Beep = [] {};
        engine.Hooks.StatusMessage = [](const QString &) {};
        engine.Hooks.Notify = [](const QString &) {};
        const long before = statusKiB("VmRSS:");
        resetPeak();
        state.ResumeTiming();

        engine.Run(search::TFindButton::ReplaceAll);

        state.PauseTiming();
        rssGrowthKiB = statusKiB("VmRSS:") - before;
        peakGrowthKiB = statusKiB("VmHWM:") - before;
        replaced = e.Lines()->Count() == lines ? 1 : 0;
        const QString first = e.Lines()->Get(1);
        // One undo brings the whole text back.
        e.Undo();
        undoOk = (e.Lines()->Get(1).contains(QLatin1String("margin")) &&
                  first.contains(QLatin1String("marge")) && e.Lines()->Count() == lines)
                     ? 1
                     : 0;
        state.ResumeTiming();
    }
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath("copy.css");
        QFile::copy(file, copy);
        peer = runPeer(QStringLiteral("sed"),
                       {QStringLiteral("-i"), QStringLiteral("s/\\bmargin\\b/marge/g"), copy});
    }
    state.counters["rss_growth_MiB"] = rssGrowthKiB / 1024.0;
    state.counters["peak_growth_MiB"] = peakGrowthKiB / 1024.0;
    state.counters["one_undo_restores"] = undoOk;
    state.counters["lines_kept"] = replaced;
    state.counters["peer_sed_s"] = peer;
}
BENCHMARK(BM_ReplaceAllCommonWord100MB)->Unit(benchmark::kMillisecond)->Iterations(2);

// 500 words planted across the 64K-character blocks' edges of the 50 MB one-line sheet
// (the real minified sheets joined), opened as the program opens a file and replaced by a
// shorter word: the time is the whole Replace All, held_ms the longest the thread went
// without handling events (the search hands them over between its pieces); memory is the
// process's peak over the file's size (which the kernel records only when memory is
// unmapped: a block taken from the heap and freed again may not show), and its resident
// size a second after the Replace All. Arg 0: the bare editor; arg 1: as a style sheet's
// window has it, with the CSS highlighter, its brackets and the words it pairs up for the
// highlight, the line parsed whole before (the window's background parse has done that by
// the time a user replaces). (Undo is checked in the program's document windows by the
// search tests; this bare editor has not their undo grouping.)
void BM_ReplaceAll500InA50MBLine(benchmark::State &state)
{
    const bool highlighted = state.range(0) == 1;
    const QString source = bench_support::RealMinifiedLineFile(50000000);
    if (source.isEmpty()) {
        state.SkipWithError(bench_support::RealCssMissing());
        return;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("planted.css");
    QFile::copy(source, file);
    if (!bench_support::PlantWords(file, QStringLiteral("qzmark"), 500)) {
        state.SkipWithError("could not plant the words");
        return;
    }
    const double fileMB = QFileInfo(file).size() / 1e6;
    double peakPerFile = 0, residentPerFile = 0, ok = 1, held = 0;
    // A second of the events the window would handle: the decoded blocks given back, and
    // what is posted for after the edit.
    const auto settle = [] {
        for (int k = 0; k < 50; ++k) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
    };
    for (auto _ : state) {
        state.PauseTiming();
        TEditors docs;
        docs.Edits.push_back(std::make_unique<editor::TEasyEdit>());
        editor::TEasyEdit &e = *docs.Edits[0];
        const foundation::TEncoding *enc = nullptr;
        bool detected = false;
        editor::TCustomEasyEditSource &src = *e.EditSource();
        if (highlighted) {
            src.SetParser(&bench_support::ShippedParser("CSSParser"));
            src.SetNeedBrackets(true);
            src.SetNeedSpecialWords(true);
            documents::CreateSpecialWords(src, documents::dtCSS);
        }
        src.LoadDocument(file, enc, detected);
        if (highlighted)
            src.ParseTo(0);
        const int length = e.Lines()->LineLength(0);
        search::TFindOptions options;
        options.FindText = QStringLiteral("qzmark");
        options.ReplaceText = QStringLiteral("qzmk");
        options.MatchCase = true;
        options.EntireScope = true;
        search::TFindEngine engine(docs, options);
        engine.Hooks.Beep = [] {};
        engine.Hooks.StatusMessage = [](const QString &) {};
        engine.Hooks.Notify = [](const QString &) {};
        QElapsedTimer sinceEvents;
        engine.Hooks.BetweenPieces = [&] {
            held = std::max(held, double(sinceEvents.nsecsElapsed()) / 1e6);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sinceEvents.restart();
        };
        settle();
        resetPeak();
        state.ResumeTiming();

        sinceEvents.start();
        engine.Run(search::TFindButton::ReplaceAll);
        held = std::max(held, double(sinceEvents.nsecsElapsed()) / 1e6);

        state.PauseTiming();
        ok = ok * (e.Lines()->LineLength(0) == length - 500 * 2 ? 1 : 0);
        peakPerFile = statusKiB("VmHWM:") / 1024.0 * 1.048576 / fileMB;
        settle();
        residentPerFile = statusKiB("VmRSS:") / 1024.0 * 1.048576 / fileMB;
        state.ResumeTiming();
    }
    state.counters["peak_process_per_file"] = peakPerFile;
    state.counters["replaced_500"] = ok;
    state.counters["held_ms"] = held;
    state.counters["resident_after_per_file"] = residentPerFile;
}
BENCHMARK(BM_ReplaceAll500InA50MBLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// Find in the same 50 MB one-line sheet, as the Find window's Find Next runs it: the word
// from the start (a hit in the first piece), Find Previous from the line's end (the line
// read from its start: the last of the forward matches is the one), and a word that is not
// there. Arg 0 searches as the program did before (the whole text copied out and searched
// in one go), arg 1 in pieces with the window's events handled between them. The time is
// the whole find; held_ms the longest the thread went without handling events (the whole
// find for arg 0); peak_process_per_file the process's peak over the file's size.
void BM_FindInA50MBLine(benchmark::State &state)
{
    const bool pieces = state.range(0) == 1;
    const int kind = int(state.range(1));
    const QString source = bench_support::RealMinifiedLineFile(50000000);
    if (source.isEmpty()) {
        state.SkipWithError(bench_support::RealCssMissing());
        return;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("planted.css");
    QFile::copy(source, file);
    if (!bench_support::PlantWords(file, QStringLiteral("qzmark"), 500)) {
        state.SkipWithError("could not plant the words");
        return;
    }
    const double fileMB = QFileInfo(file).size() / 1e6;
    TEditors docs;
    docs.Edits.push_back(std::make_unique<editor::TEasyEdit>());
    editor::TEasyEdit &e = *docs.Edits[0];
    const foundation::TEncoding *enc = nullptr;
    bool detected = false;
    e.EditSource()->LoadDocument(file, enc, detected);
    search::TFindOptions options;
    options.FindText = kind == 2 ? QStringLiteral("qzmarkless") : QStringLiteral("qzmark");
    options.MatchCase = true;
    options.EntireScope = false;
    options.Backward = kind == 1;
    search::TFindEngine engine(docs, options);
    engine.Hooks.Beep = [] {};
    engine.Hooks.StatusMessage = [](const QString &) {};
    engine.Hooks.Notify = [](const QString &) {};
    QElapsedTimer sinceEvents;
    double held = 0;
    engine.Hooks.BetweenPieces = [&] {
        held = std::max(held, double(sinceEvents.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sinceEvents.restart();
    };
    const int end = e.Lines()->LineLength(0);
    double found = 0;
    resetPeak();
    for (auto _ : state) {
        state.PauseTiming();
        e.SetSelStart(kind == 1 ? end : 0);
        engine.SaveSettings(false, false);
        state.ResumeTiming();
        sinceEvents.start();
        if (pieces) {
            search::TIntegerArray matches;
            found = engine.FindInEditor(e, false, matches) ? 1 : 0;
        } else {
            const editor::TEasySearchSettings &s = editor::EasySearchSettings();
            const QString text = search::DocumentText(e);
            QString unused;
            int count = 0;
            search::TIntegerArray matches;
            foundation::SearchInText(foundation::TSearchErrorReport::Silent, s.TextToFind, {},
                                     unused, true, matches, false, count, e.GetSelStart() + 1, 0,
                                     false, false, false, true, false, true,
                                     s.Direction == editor::srForward, {}, text);
            found = matches.isEmpty() ? 0 : 1;
        }
        held = std::max(held, double(sinceEvents.nsecsElapsed()) / 1e6);
    }
    state.counters["held_ms"] = held;
    state.counters["found"] = found;
    state.counters["peak_process_per_file"] = statusKiB("VmHWM:") / 1024.0 * 1.048576 / fileMB;
}
BENCHMARK(BM_FindInA50MBLine)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A Replace All that changes the line count: every rule of a 200,000-line sheet
// closed on its last declaration's line (a regular expression across the break), so
// 50,000 lines go. The text is put back in whole; the target is linear work (the old
// path joined line by line and took seconds).
void BM_ReplaceAllJoiningLines200kLines(benchmark::State &state)
{
    QString text;
    text.reserve(200000 * 24);
    for (int i = 0; i < 50000; ++i)
        text += QStringLiteral(".b-%1 {\n  margin: 0 %2px;\n  color: red;\n}\n").arg(i).arg(i % 97);
    int lines = 0, after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TEditors docs;
        docs.Edits.push_back(std::make_unique<editor::TEasyEdit>());
        editor::TEasyEdit &e = *docs.Edits[0];
        e.SetText(text);
        lines = e.Lines()->Count();
        search::TFindOptions options;
        options.FindText = QStringLiteral(";\\n\\}");
        options.ReplaceText = QStringLiteral("; }");
        options.RegExpr = true;
        options.EntireScope = true;
        search::TFindEngine engine(docs, options);
        engine.Hooks.Beep = [] {};
        engine.Hooks.StatusMessage = [](const QString &) {};
        engine.Hooks.Notify = [](const QString &) {};
        state.ResumeTiming();

        engine.Run(search::TFindButton::ReplaceAll);

        state.PauseTiming();
        after = e.Lines()->Count();
        state.ResumeTiming();
    }
    state.counters["lines_before"] = lines;
    state.counters["lines_after"] = after;
}
BENCHMARK(BM_ReplaceAllJoiningLines200kLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// Twenty style sheets of 5,000 hits each: 100,000 rows in the results tree.
void BM_FindAllTwentyDocumentsIntoOutputPanel(benchmark::State &state)
{
    TEditors docs;
    QTemporaryDir dir;
    QStringList files;
    for (int d = 0; d < 20; ++d) {
        QString text;
        for (int i = 0; i < 5000; ++i)
            text += QStringLiteral(".item-%1 { color: #336699; padding: %2px; }\r\n"
                                   "/* spacer line without the word */\r\n")
                        .arg(i)
                        .arg(i % 17);
        auto e = std::make_unique<editor::TEasyEdit>();
        e->SetText(text);
        docs.Edits.push_back(std::move(e));
        const QString f = dir.filePath(QStringLiteral("part%1.css").arg(d));
        QFile out(f);
        out.open(QIODevice::WriteOnly);
        out.write(text.toUtf8());
        files << f;
    }
    search::TpnOutput panel;
    panel.resize(900, 300);
    panel.show();
    search::TFindOptions options;
    options.FindText = QStringLiteral("color");
    options.Scope = search::TFindScope::AllOpen;
    search::TFindEngine engine(docs, options);
    engine.Hooks.Beep = [] {};
    engine.Hooks.BeginFindAll = [&] {
        panel.Initialize2(search::TOutputPaneItems::opiFindResults, 1);
    };
    engine.Hooks.AddFindResults = [&](const QString &Name, const QString &Text,
                                      const foundation::TIntegerArray &M) {
        panel.vstAddLoadTree_FindResults(Name, Text, 4, M, false, true);
        panel.vstAddLoadTree_UpdateStatus(0, 0, 1, int(M.size() / 4));
    };
    engine.Hooks.EndFindAll = [&] { panel.ExpandAll(); };
    int hits = 0;
    for (auto _ : state) {
        docs.Active = 0;
        engine.Run(search::TFindButton::FindAll);
        // The rows on screen are painted as part of the listing.
        panel.vstOutput->viewport()->repaint();
        QCoreApplication::processEvents();
        hits = panel.Results()->HitCount();
    }
    state.counters["hits_listed"] = hits;
    state.counters["peer_grep_s"] = runPeer(
        QStringLiteral("grep"),
        QStringList{QStringLiteral("-n"), QStringLiteral("-o"), QStringLiteral("color")} + files,
        QStringLiteral("/dev/null"));
}
BENCHMARK(BM_FindAllTwentyDocumentsIntoOutputPanel)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
