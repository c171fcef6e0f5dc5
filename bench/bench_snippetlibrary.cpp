// Saving and reading back a snippet library nested deeply, as "library.xml"
// is written when the Library Editor closes and read at start-up. One folder
// holds the next, each with a snippet, 5,000 to 40,000 deep.
//
// Target: time linear in the depth (counter time_per_folder, seconds per
// folder, the same at every depth); a library 10,000 deep once froze the
// window 10.8 s before the recursive writer overflowed the stack.

#include "extensibility/snippets/snippetlibrary.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void fill(extensibility::TFolderCollection &Root, int Depth)
{
    extensibility::TFolderCollection *level = &Root;
    for (int i = 0; i < Depth; ++i) {
        level->AddFolder(QStringLiteral("folder %1").arg(i));
        extensibility::TFolderCollectionItem *f = level->Folder(0);
        f->Snippets.AddSnippet(QStringLiteral("snippet %1").arg(i),
                               QStringLiteral("<div class=\"s%1\">\r\n").arg(i),
                               QStringLiteral("</div>"), QStringLiteral("s%1").arg(i), 0);
        level = f->SubFolders.get();
    }
}

void BM_SaveDeepLibrary(benchmark::State &State)
{
    const int depth = int(State.range(0));
    QTemporaryDir dir;
    extensibility::TSnippetLibrary library(dir.filePath("library.xml"));
    fill(library.Folders(), depth);
    for (auto _ : State)
        if (!library.SaveToFile())
            State.SkipWithError("the library was not saved");
    State.counters["time_per_folder"] = benchmark::Counter(
        double(depth), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SaveDeepLibrary)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond);

void BM_ReadDeepLibrary(benchmark::State &State)
{
    const int depth = int(State.range(0));
    QTemporaryDir dir;
    const QString file = dir.filePath("library.xml");
    {
        extensibility::TSnippetLibrary library(file);
        fill(library.Folders(), depth);
        library.SaveToFile();
    }
    for (auto _ : State) {
        extensibility::TSnippetLibrary library(file);
        if (library.Folders().Count() != 1)
            State.SkipWithError("the library was not read");
    }
    State.counters["time_per_folder"] = benchmark::Counter(
        double(depth), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadDeepLibrary)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond);

} // namespace
