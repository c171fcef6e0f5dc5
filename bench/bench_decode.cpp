// Opening a big BOM-less UTF-8 file: the UTF-8 test runs over every byte and
// the whole buffer is decoded. Reported as bytes per second (MB/s).
#include "foundation/myunicode.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <malloc.h>

namespace {

// Style-sheet-like text with a non-ASCII comment every few rules, so both the
// ASCII fast paths and the multi-byte paths are exercised.
QByteArray makeUtf8Text(qsizetype size)
{
    const QByteArray rules[] = {
        ".header .nav > li a:hover { color: #1e90ff; background: rgba(0, 0, 0, 0.5); }\n",
        "/* Überschrift – größer für Café-Menüs ✓ */\n",
        "@media (max-width: 768px) { .grid { grid-template-columns: 1fr 1fr; gap: 12px; } }\n",
        "body::before { content: \"\xE2\x86\x92 \xF0\x9F\x98\x80 \xE6\x97\xA5\xE6\x9C\xAC\"; }\n",
        "  margin: 0 auto; padding: 4px 8px 4px 8px; font-family: \"Segoe UI\", sans-serif;\n",
    };
    QByteArray out;
    out.reserve(size + 256);
    for (int i = 0; out.size() < size; ++i)
        out += rules[(i * 7) % 5];
    out.truncate(size);
    // End on a whole character.
    while (!out.isEmpty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80)
        out.chop(1);
    if (!out.isEmpty() && static_cast<unsigned char>(out.back()) >= 0xC0)
        out.chop(1);
    return out;
}

const QByteArray &text100MB()
{
    static const QByteArray t = makeUtf8Text(100 * 1000 * 1000);
    return t;
}

void BM_DecodeTextBytes(benchmark::State &state)
{
    const QByteArray &bytes = text100MB();
    for (auto _ : state) {
        const foundation::TEncoding *enc = nullptr;
        bool detected = false;
        QString s = foundation::DecodeTextBytes(bytes, enc, detected, true, 0);
        if (enc != foundation::NoBOMUtf8Encoding())
            state.SkipWithError("not detected as UTF-8");
        benchmark::DoNotOptimize(s.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_DecodeTextBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the allocator keeping freed memory, as a long-running editor
// does: the decoding itself, without the kernel zeroing fresh pages for the
// 200 MB result on every run (which dominates on some virtual machines).
void BM_DecodeTextBytesWarmMemory(benchmark::State &state)
{
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    BM_DecodeTextBytes(state);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
}
BENCHMARK(BM_DecodeTextBytesWarmMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LooksLikeUtf8(benchmark::State &state)
{
    const QByteArray &bytes = text100MB();
    for (auto _ : state)
        benchmark::DoNotOptimize(foundation::LooksLikeUtf8(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_LooksLikeUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
