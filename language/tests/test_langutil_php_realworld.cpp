// Real PHP libraries (the folder named by CORVANE_PHP_SOURCES, e.g. /usr/share/php
// with a few Debian php-* packages installed) parse without a crash or a hang,
// with every option set the program uses, and every item lies inside its text.
// RealWorldPhpFiles lists them (sorted) for the other real-world checks.

#include "language/langutil_php.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

using namespace language;

namespace {

struct FileResult {
    QString path;
    qint64 bytes = 0;
    qint64 nanoseconds = 0;
    int items = 0;
    QString problem;
};

QString checkItems(const TPhpItems &items, int length)
{
    for (const TPhpItem &i : items) {
        if (i.Start < 1 || i.Start > length || i.Length < 0 || i.Start + i.Length > length + 1)
            return QStringLiteral("item %1 at %2+%3 outside the text of %4")
                .arg(i.Name)
                .arg(i.Start)
                .arg(i.Length)
                .arg(length);
    }
    return QString();
}

// Every option set of the program's callers: the outline, the outline with
// variables and occurrences, the library scanner, the member lookup and the
// parameters at a caret.
FileResult parseFile(const QString &path)
{
    FileResult r;
    r.path = path;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return r;
    const QByteArray bytes = f.readAll();
    r.bytes = bytes.size();
    const QString text = QString::fromUtf8(bytes) + QStringLiteral("\r\n");
    const int n = int(text.size());
    const int middle = n / 2;

    QElapsedTimer timer;
    timer.start();
    TPhpItems items;
    ParsePhpItems(text, false, false, items);
    r.nanoseconds = timer.nsecsElapsed();
    r.items = int(items.size());
    QString problem = checkItems(items, n);

    QString found;
    ParsePhpItems(text, true, true, items);
    if (problem.isEmpty())
        problem = checkItems(items, n);
    ParsePhpSource(text, true, false, true, false, false, 1, QString(), found, 0, items);
    if (problem.isEmpty())
        problem = checkItems(items, n);
    found.clear();
    ParsePhpSource(text, true, false, true, true, true, middle, QStringLiteral("this"), found, 1,
                   items);
    if (problem.isEmpty())
        problem = checkItems(items, n);
    found.clear();
    ParsePhpSource(text, true, false, true, true, true, middle, QStringLiteral("result"), found,
                   1, items);
    found.clear();
    ParsePhpSource(text, false, false, false, true, false, middle, QString(), found, 2, items);
    if (problem.isEmpty())
        problem = checkItems(items, n);
    r.problem = problem;
    return r;
}

} // namespace

QStringList RealWorldPhpFiles()
{
    const QString root = qEnvironmentVariable("CORVANE_PHP_SOURCES");
    QStringList files;
    if (root.isEmpty())
        return files;
    QDirIterator it(root, {QStringLiteral("*.php")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

TEST(PhpRealWorld, EveryFileParses)
{
    const QStringList files = RealWorldPhpFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "set CORVANE_PHP_SOURCES to a folder of PHP sources";

    // The parse runs on a worker so that a file that never finishes is
    // reported by name instead of stalling the run.
    constexpr qint64 kLimitMs = 5000;
    std::atomic<int> current{-1};
    std::atomic<qint64> startedAt{0};
    QElapsedTimer clock;
    clock.start();
    QList<FileResult> results;
    QThread *worker = QThread::create([&] {
        for (int i = 0; i < files.size(); ++i) {
            startedAt = clock.elapsed();
            current = i;
            results << parseFile(files.at(i));
        }
        current = int(files.size());
    });
    worker->start();
    while (!worker->wait(100)) {
        const int i = current;
        if (i >= 0 && i < files.size() && clock.elapsed() - startedAt > kLimitMs) {
            std::fprintf(stderr, "PHP parse did not finish within %lld ms: %s\n",
                         static_cast<long long>(kLimitMs), qPrintable(files.at(i)));
            std::fflush(stderr);
            std::_Exit(1);
        }
    }
    delete worker;

    qint64 bytes = 0, nanoseconds = 0, items = 0;
    for (const FileResult &r : results) {
        bytes += r.bytes;
        nanoseconds += r.nanoseconds;
        items += r.items;
        EXPECT_TRUE(r.problem.isEmpty()) << qPrintable(r.path) << ": " << qPrintable(r.problem);
    }
    std::sort(results.begin(), results.end(), [](const FileResult &a, const FileResult &b) {
        return a.nanoseconds > b.nanoseconds;
    });
    std::printf("%lld files, %.1f MB, %lld outline items; outline parse %.0f ms (%.1f MB/s)\n",
                static_cast<long long>(files.size()), bytes / 1e6, static_cast<long long>(items),
                nanoseconds / 1e6, nanoseconds ? bytes * 1e3 / nanoseconds : 0.0);
    for (int i = 0; i < std::min<qsizetype>(5, results.size()); ++i)
        std::printf("  slowest: %.2f ms, %.0f KB, %s\n", results[i].nanoseconds / 1e6,
                    results[i].bytes / 1e3, qPrintable(results[i].path));
}
