// Ranking 100,000 real paths for a typed query, as go to anything does after
// each pause in typing (the three passes, the sort, and the highlighted first
// rows), beside fzf --filter ranking the same list in the same run. fzf's rows
// time the whole program (start-up and reading the list included).
//
// The paths come from a node_modules tree: CORVANE_BENCH_NODE_MODULES, else
// /tmp/fuzzy-nm/node_modules (make one with npm in a scratch folder).
#include "search/fuzzy/fuzzyutils.h"
#include "search/goto/frmGotoAnything.h"
#include "search/goto/gotofilter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

constexpr int kPaths = 100000;
const char *const kQueries[] = {"button", "index.d.ts", "fasearch"};

struct PathList {
    QStringList names, relative;
    QString listFile;
};

const PathList &paths()
{
    static QTemporaryDir dir;
    static const PathList list = [] {
        PathList l;
        QString root = qEnvironmentVariable("CORVANE_BENCH_NODE_MODULES");
        if (root.isEmpty())
            root = QStringLiteral("/tmp/fuzzy-nm/node_modules");
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext() && l.relative.size() < kPaths) {
            const QString full = it.next();
            l.relative << full.mid(root.size() + 1);
            l.names << it.fileName();
        }
        l.listFile = dir.filePath("paths.txt");
        QFile f(l.listFile);
        if (f.open(QIODevice::WriteOnly))
            f.write(l.relative.join(u'\n').toUtf8() + '\n');
        return l;
    }();
    return list;
}

bool enoughPaths(benchmark::State &state)
{
    if (paths().relative.size() >= kPaths)
        return true;
    state.SkipWithError("fewer than 100,000 paths: set CORVANE_BENCH_NODE_MODULES");
    return false;
}

void BM_GotoRankFiles(benchmark::State &state)
{
    if (!enoughPaths(state))
        return;
    const PathList &l = paths();
    const QString q = QString::fromLatin1(kQueries[state.range(0)]);
    qsizetype found = 0;
    for (auto _ : state) {
        const search::TFileFilteringResults r = search::FilterFiles(q, l.names, l.relative);
        QStringList rows;
        for (qsizetype i = 0; i < r.size() && i < search::kGotoShownFiles; ++i)
            rows << search::FuzzyHighlight(q, r[i].FName) + search::FuzzyHighlight(q, r[i].FPath);
        benchmark::DoNotOptimize(rows);
        found = r.size();
    }
    state.SetLabel(kQueries[state.range(0)]);
    state.counters["results"] = double(found);
}
BENCHMARK(BM_GotoRankFiles)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work as fzf's rows: reading the list and splitting it into names
// and paths first, as the window does when the file scan hands its list over.
void BM_GotoRankFilesFromList(benchmark::State &state)
{
    if (!enoughPaths(state))
        return;
    const QString q = QString::fromLatin1(kQueries[state.range(0)]);
    qsizetype found = 0;
    for (auto _ : state) {
        QFile f(paths().listFile);
        if (!f.open(QIODevice::ReadOnly))
            state.SkipWithError("no list");
        const QStringList relative = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QStringList names;
        names.reserve(relative.size());
        for (const QString &r : relative)
            names << r.mid(r.lastIndexOf(u'/') + 1);
        const search::TFileFilteringResults r = search::FilterFiles(q, names, relative);
        QStringList rows;
        for (qsizetype i = 0; i < r.size() && i < search::kGotoShownFiles; ++i)
            rows << search::FuzzyHighlight(q, r[i].FName) + search::FuzzyHighlight(q, r[i].FPath);
        benchmark::DoNotOptimize(rows);
        found = r.size();
    }
    state.SetLabel(kQueries[state.range(0)]);
    state.counters["results"] = double(found);
}
BENCHMARK(BM_GotoRankFilesFromList)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the user waits for after the pause in typing: the Goto window parses
// the text, ranks the 100,000 paths, fills its list with the highlighted rows,
// sizes itself and paints them.
void BM_GotoWindowFirstRows(benchmark::State &state)
{
    if (!enoughPaths(state))
        return;
    const PathList &l = paths();
    search::TfmGotoAnything window(nullptr);
    window.FileNameList = l.names;
    window.FileRelativeList = l.relative;
    window.show();
    QCoreApplication::processEvents();
    const QString q = QString::fromLatin1(kQueries[state.range(0)]);
    int rows = 0;
    for (auto _ : state) {
        window.edSearch->setText(q);
        window.ChangesEnded();
        window.repaint();
        state.PauseTiming();
        rows = window.lstResults->count();
        window.edSearch->clear();
        window.ChangesEnded();
        state.ResumeTiming();
    }
    state.SetLabel(kQueries[state.range(0)]);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_GotoWindowFirstRows)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FzfFilter(benchmark::State &state)
{
    if (!enoughPaths(state))
        return;
    // fzf lists every path its fuzzy match accepts; go to anything keeps fewer by design
    // (its passes want the query's characters in the name or in order in the path), so
    // both rows say how many they returned.
    const QByteArray out = QDir::temp().filePath(QStringLiteral("fzf-rows.txt")).toUtf8();
    const QByteArray cmd = "fzf --filter='" + QByteArray(kQueries[state.range(0)]) + "' < '" +
                           paths().listFile.toUtf8() + "' > '" + out + "'";
    for (auto _ : state)
        if (std::system(cmd.constData()) == -1)
            state.SkipWithError("fzf could not be started");
    QFile rows(QString::fromUtf8(out));
    state.counters["results"] =
        rows.open(QIODevice::ReadOnly) ? double(rows.readAll().count('\n')) : -1;
    state.SetLabel(kQueries[state.range(0)]);
}
BENCHMARK(BM_FzfFilter)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
