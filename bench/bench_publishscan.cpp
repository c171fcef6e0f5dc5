// The publish scan of a project of 20,000 files laid out like node_modules,
// every file published once and 50 changed since: listing the changes (the
// "Unpublished" filter of "Publish Project to FTP") must take at most 1 s
// after the first scan. Measured on the scan alone and on the selection
// window the user meets; GNU find listing the files changed since the last
// publish on the same tree is the reference.
//
//   cmake -S . -B build -G Ninja -DCORVANE_BENCH=ON
//   cmake --build build --target bench_publishscan && build/bin/bench_publishscan

#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "publishing/projects/dialogs/fmPublishProject.h"
#include "publishing/projects/publishscan.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

using namespace publishing;

namespace {

constexpr int Files = 20000;
constexpr int Changed = 50;

struct TTree {
    QTemporaryDir Dir;
    QString Root;
    QString Stamp; // a file as old as the last publish, for find -newer
};

void touch(const QByteArray &Path)
{
    const int fd = ::open(Path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0)
        ::close(fd);
}

void setTime(const QString &Path, const QDateTime &T)
{
    QFile f(Path);
    if (f.open(QIODevice::ReadWrite))
        f.setFileTime(T, QFileDevice::FileModificationTime);
}

// 200 packages of 100 files in nested lib/, dist/ and src/ folders; every
// file published an hour ago, then 50 of them changed.
TTree &tree()
{
    static TTree t;
    static bool made = false;
    if (made)
        return t;
    made = true;
    t.Root = t.Dir.path() + "/site";
    foundation::AppFolders.Base = t.Dir.path() + "/data/";
    QDir().mkpath(foundation::AppFolders.Base);
    static const char *Sub[] = {"lib", "dist", "src/util", "src/core"};
    QStringList all;
    for (int p = 0; p < Files / 100; ++p)
        for (int s = 0; s < 4; ++s) {
            const QString folder =
                QString("%1/node_modules/pkg%2/%3").arg(t.Root).arg(p).arg(Sub[s]);
            QDir().mkpath(folder);
            for (int f = 0; f < 25; ++f) {
                const QString name = QString("%1/m%2.js").arg(folder).arg(f);
                touch(QFile::encodeName(name));
                all << name;
            }
        }
    const QDateTime published = QDateTime::currentDateTime().addSecs(-3600);
    const QDateTime before = published.addSecs(-60);
    QStringList results;
    const QString uploaded = QString::number(DateTimeToDos(published));
    for (const QString &f : std::as_const(all)) {
        setTime(f, before);
        results << f.mid(t.Root.size() + 1) + u'=' + uploaded;
    }
    RecordProjectUploads("Bench", results, QString());
    t.Stamp = t.Dir.path() + "/published";
    touch(QFile::encodeName(t.Stamp));
    setTime(t.Stamp, published);
    for (int i = 0; i < Changed; ++i)
        setTime(all[i * (Files / Changed)], published.addSecs(600));
    return t;
}

TPublishScan scanOf(const TTree &T)
{
    TPublishScan s;
    s.ProjectName = "Bench";
    s.ProjectFolder = T.Root;
    s.DateFilter = pdfUnpublished;
    return s;
}

void BM_ListChanges(benchmark::State &State)
{
    TTree &t = tree();
    bool cancel = false;
    ListPublishFiles(scanOf(t), cancel); // the first scan warms the caches
    qsizetype found = 0;
    for (auto _ : State)
        found = ListPublishFiles(scanOf(t), cancel).size();
    State.counters["changed"] = double(found);
    if (found != Changed)
        State.SkipWithError("wrong number of changes");
}
BENCHMARK(BM_ListChanges)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SelectionWindowUnpublished(benchmark::State &State)
{
    TTree &t = tree();
    foundation::ResetOptions();
    TfmPublishProject w(nullptr);
    w.ProjectName = "Bench";
    w.ProjectFolder = t.Root;
    w.cbxFilter->setCurrentIndex(pdfUnpublished); // lists once: the first scan
    w.show();
    for (auto _ : State)
        w.LoadFileList();
    State.counters["rows"] = double(w.VST->topLevelItemCount());
}
BENCHMARK(BM_SelectionWindowUnpublished)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SelectionWindowShowAll(benchmark::State &State)
{
    TTree &t = tree();
    TfmPublishProject w(nullptr);
    w.ProjectName = "Bench";
    w.ProjectFolder = t.Root;
    w.cbAutoSelect->setChecked(true);
    w.show();
    for (auto _ : State) {
        w.cbxFilter->blockSignals(true);
        w.cbxFilter->setCurrentIndex(pdfShowAll);
        w.cbxFilter->blockSignals(false);
        w.LoadFileList();
    }
    State.counters["rows"] = double(w.VST->topLevelItemCount());
}
BENCHMARK(BM_SelectionWindowShowAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PeerFindNewer(benchmark::State &State)
{
    TTree &t = tree();
    int lines = 0;
    for (auto _ : State) {
        QProcess find;
        find.start("find", {t.Root, "-type", "f", "-newer", t.Stamp});
        find.waitForFinished(-1);
        lines = find.readAllStandardOutput().count('\n');
    }
    State.counters["changed"] = lines;
}
BENCHMARK(BM_PeerFindNewer)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
