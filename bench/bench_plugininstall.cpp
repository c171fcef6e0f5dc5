// Installing a plug-in package of 20,000 small files, as a package waiting in
// the pending-install folder is installed when the main window is shown. The
// window must stay live: a 5 ms timer runs during the install, and the longest
// time between two of its ticks is the longest the event loop was blocked.
//
// Target: no block longer than 100 ms (counter max_block_ms).
// Peer, in the same run: Debian's unzip unpacking the same archive into a fresh
// folder (a process of its own: total time only).

#include "extensibility/plugins/pluginscripts.h"
#include "extensibility/plugins/pluginstore.h"
#include "foundation/constants.h"
#include "shell/datamodule/ziparchive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kFiles = 20000;

struct Package {
    QTemporaryDir Dir;
    QString Zip;
    Package()
    {
        const QString src = Dir.filePath("src");
        QDir().mkpath(src);
        auto write = [](const QString &Path, const QByteArray &Bytes) {
            QFile f(Path);
            if (f.open(QIODevice::WriteOnly))
                f.write(Bytes);
        };
        write(src + "/plugin.ini", "[Astravo Mirovel Plugin]\nname=Many\nversion=1\n");
        write(src + "/init.js", "var loaded = true;\n");
        for (int d = 0; d < 100; ++d)
            QDir().mkpath(src + QStringLiteral("/assets/d%1").arg(d));
        for (int i = 0; i < kFiles; ++i)
            write(src + QStringLiteral("/assets/d%1/file%2.txt").arg(i % 100).arg(i),
                  QByteArray(300, char('a' + i % 26)));
        Zip = Dir.filePath("Many.zip");
        QString why;
        if (!shell::PackFolderToZip(src, Zip, &why))
            qFatal("cannot pack the package: %s", qPrintable(why));
        foundation::AppFolders.PluginsFolder = Dir.filePath("plugins") + "/";
    }
};

Package &package()
{
    static Package p;
    return p;
}

void BM_InstallPackage20000Files(benchmark::State &State)
{
    Package &p = package();
    qint64 worst = 0;
    for (auto _ : State) {
        State.PauseTiming();
        extensibility::FreeAllPlugins();
        QDir(foundation::AppFolders.PluginsFolder).removeRecursively();
        State.ResumeTiming();

        QElapsedTimer gap;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { worst = std::max(worst, gap.restart()); });
        tick.start(5);
        gap.start();
        extensibility::InstallPluginPackage(p.Zip, true);
        worst = std::max(worst, gap.elapsed());
        tick.stop();
        if (extensibility::IndexOfPlugin("Many") < 0)
            State.SkipWithError("the package was not installed");
    }
    State.counters["max_block_ms"] = double(worst);
    State.counters["files"] = kFiles;
    extensibility::FreeAllPlugins();
}
BENCHMARK(BM_InstallPackage20000Files)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PeerUnzip20000Files(benchmark::State &State)
{
    Package &p = package();
    const QString out = p.Dir.filePath("unzip");
    for (auto _ : State) {
        State.PauseTiming();
        QDir(out).removeRecursively();
        State.ResumeTiming();
        if (QProcess::execute("unzip", {"-q", p.Zip, "-d", out}) != 0)
            State.SkipWithError("unzip failed (apt-get install unzip)");
    }
    State.counters["files"] = kFiles;
}
BENCHMARK(BM_PeerUnzip20000Files)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
