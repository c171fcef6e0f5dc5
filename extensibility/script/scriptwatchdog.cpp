#include "extensibility/script/scriptwatchdog.h"

#include <QJSEngine>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace extensibility {

namespace {

using TClock = std::chrono::steady_clock;

std::atomic<long long> timeLimitMs{10000};

std::mutex breakLock;
std::function<bool()> breakQuery;
// The keys were let go since they last broke a call off.
bool breakArmed = true;

bool breakKeysPressed()
{
    std::lock_guard guard(breakLock);
    if (!breakQuery)
        return false;
    const bool held = breakQuery();
    if (!held) {
        breakArmed = true;
        return false;
    }
    if (!breakArmed)
        return false;
    breakArmed = false;
    return true;
}
std::atomic<qint64> memoryLimit{qint64(512) << 20};

// How often the memory of a running call is looked at.
constexpr auto kMemorySample = std::chrono::milliseconds(20);

// The process's resident memory in bytes (0 when it cannot be read). It
// allocates nothing: the allocation watch below reads it too.
qint64 residentBytes()
{
    static const long page = sysconf(_SC_PAGESIZE);
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[96];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return 0;
    // "size resident shared ...", in pages.
    ssize_t k = 0;
    while (k < got && text[k] != ' ')
        ++k;
    qint64 resident = 0;
    for (++k; k < got && text[k] >= '0' && text[k] <= '9'; ++k)
        resident = resident * 10 + (text[k] - '0');
    return resident * page;
}

// The allocation watch. Sampling sees memory only after it was taken, and a
// script takes its largest steps in single operations: a string that
// doubles is copied into a block twice its size at once. So the requests
// for large blocks made on the thread that runs scripts are looked at as
// they are made, before the memory is used. A request is still served (the
// engine cannot be refused memory safely; it stops at its next step), so a
// call is stopped one step early: when, with this request, the next step
// of its kind would take it past the limit. The next step is foreseen from
// the call's record requests: when one outgrows the one before by a factor,
// the next will too, and so will what the call took between them (a string
// built by appending first takes its pieces, then a block for all of
// them). The first large request of a call foresees nothing: one big block
// alone stops nothing but itself.
constexpr size_t kLargeAllocation = size_t(1) << 20;

// The innermost running call as the watch sees it: null while none runs
// or the user is asked something.
std::atomic<QJSEngine *> heapEngine{nullptr};
std::atomic<unsigned long long> heapCallId{0};
std::atomic<qint64> heapBase{0};     // the call's resident memory at its start
std::atomic<qint64> heapRecord{0};   // its largest request, 0 before one
std::atomic<qint64> heapRecordAt{0}; // what it had taken with that request
// The call the watch stopped.
std::atomic<unsigned long long> heapStopId{0};

// Only allocations of the thread that runs scripts count. Initial-exec: the
// flag is read inside malloc, where the general form could allocate.
__attribute__((tls_model("initial-exec"))) thread_local bool runsScripts = false;

void noteLargeAllocation(qint64 Bytes)
{
    QJSEngine *engine = heapEngine.load(std::memory_order_acquire);
    if (!engine)
        return;
    const qint64 limit = memoryLimit.load(std::memory_order_relaxed);
    const qint64 growth = residentBytes() - heapBase.load(std::memory_order_relaxed);
    const qint64 record = heapRecord.load(std::memory_order_relaxed);
    qint64 foreseen = growth + Bytes;
    if (Bytes >= record) {
        if (record > 0) {
            const double factor = std::min(double(Bytes) / double(record), 4.0);
            const qint64 between =
                std::max<qint64>(0, growth - heapRecordAt.load(std::memory_order_relaxed));
            foreseen += qint64(factor * double(Bytes + between));
        }
        heapRecord.store(Bytes, std::memory_order_relaxed);
        heapRecordAt.store(growth + Bytes, std::memory_order_relaxed);
    }
    if (foreseen > limit) {
        heapStopId.store(heapCallId.load(std::memory_order_relaxed), std::memory_order_release);
        engine->setInterrupted(true);
    }
}

inline void noteAllocation(size_t Bytes)
{
    if (Bytes >= kLargeAllocation && runsScripts)
        noteLargeAllocation(qint64(std::min<size_t>(Bytes, size_t(1) << 62)));
}

struct TEntry {
    unsigned long long Id;
    QJSEngine *Engine; // null while the user is asked something
    TClock::time_point Deadline;
    TClock::time_point PausedAt;
    qint64 MemoryBase;    // resident memory when the call started, less what nested calls took
    qint64 MemoryAtPause; // resident memory when a nested call or a question began
    qint64 Record = 0;    // the allocation watch's view of it
    qint64 RecordAt = 0;
    TScriptStop Stop = TScriptStop::None;
};

class TWatchdog {
public:
    ~TWatchdog()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }

    unsigned long long push(QJSEngine *Engine)
    {
        const qint64 memory = residentBytes();
        if (Engine)
            runsScripts = true;
        std::lock_guard lock(mutex);
        if (!thread.joinable())
            thread = std::thread([this] { watch(); });
        const TClock::time_point now = TClock::now();
        if (!stack.empty()) {
            stack.back().PausedAt = now;
            stack.back().MemoryAtPause = memory;
            stack.back().Record = heapRecord.load();
            stack.back().RecordAt = heapRecordAt.load();
        }
        const auto limit = std::chrono::milliseconds(timeLimitMs.load());
        stack.push_back({++lastId,
                         Engine,
                         Engine ? now + limit : TClock::time_point::max(),
                         {},
                         memory,
                         memory});
        watchHeapOf(stack.back());
        wake.notify_all();
        return lastId;
    }

    void pop(unsigned long long Id)
    {
        const qint64 memory = residentBytes();
        std::lock_guard lock(mutex);
        // Guards end in the reverse order of their start.
        while (!stack.empty()) {
            const bool mine = stack.back().Id == Id;
            stack.pop_back();
            if (mine)
                break;
        }
        if (!stack.empty()) {
            TEntry &resumed = stack.back();
            if (resumed.Engine)
                resumed.Deadline += TClock::now() - resumed.PausedAt;
            // What the nested call or the dialog took is not this call's.
            resumed.MemoryBase += std::max<qint64>(0, memory - resumed.MemoryAtPause);
            watchHeapOf(resumed);
        } else {
            heapEngine.store(nullptr, std::memory_order_release);
        }
        wake.notify_all();
    }

    TScriptStop stop(unsigned long long Id)
    {
        std::lock_guard lock(mutex);
        for (const TEntry &e : stack)
            if (e.Id == Id)
                return e.Stop == TScriptStop::None && heapStopId.load() == Id ? TScriptStop::Memory
                                                                              : e.Stop;
        return TScriptStop::None;
    }

private:
    // The allocation watch follows the innermost entry.
    static void watchHeapOf(const TEntry &Top)
    {
        heapEngine.store(nullptr, std::memory_order_release);
        heapCallId.store(Top.Id, std::memory_order_relaxed);
        heapBase.store(Top.MemoryBase, std::memory_order_relaxed);
        heapRecord.store(Top.Record, std::memory_order_relaxed);
        heapRecordAt.store(Top.RecordAt, std::memory_order_relaxed);
        heapEngine.store(Top.Engine, std::memory_order_release);
    }

    void watch()
    {
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (stack.empty() || !stack.back().Engine || stack.back().Stop != TScriptStop::None) {
                wake.wait(lock);
                continue;
            }
            const unsigned long long id = stack.back().Id;
            const TClock::time_point deadline = stack.back().Deadline;
            wake.wait_until(lock, std::min(deadline, TClock::now() + kMemorySample));
            if (stopping || stack.empty() || stack.back().Id != id)
                continue;
            TScriptStop why = TScriptStop::None;
            if (heapStopId.load() == id) {
                why = TScriptStop::Memory;
            } else if (TClock::now() >= stack.back().Deadline) {
                why = TScriptStop::Time;
            } else {
                lock.unlock();
                const qint64 memory = residentBytes();
                const bool broken = breakKeysPressed();
                lock.lock();
                if (stopping || stack.empty() || stack.back().Id != id)
                    continue;
                if (memory - stack.back().MemoryBase > memoryLimit.load())
                    why = TScriptStop::Memory;
                else if (broken)
                    why = TScriptStop::Break;
            }
            TEntry &top = stack.back();
            // The engine is alive while its entry is on the stack: entries
            // are removed under this lock before an engine can be freed.
            if (why != TScriptStop::None && top.Engine && top.Stop == TScriptStop::None) {
                top.Stop = why;
                top.Engine->setInterrupted(true);
            }
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::vector<TEntry> stack;
    std::thread thread;
    unsigned long long lastId = 0;
    bool stopping = false;
};

TWatchdog &watchdog()
{
    static TWatchdog w;
    return w;
}

} // namespace

void SetScriptTimeLimit(std::chrono::milliseconds Limit)
{
    timeLimitMs = Limit.count();
}

std::chrono::milliseconds ScriptTimeLimit()
{
    return std::chrono::milliseconds(timeLimitMs.load());
}

void SetScriptBreakQuery(std::function<bool()> Query)
{
    std::lock_guard guard(breakLock);
    breakQuery = std::move(Query);
    breakArmed = true;
}

void SetScriptMemoryLimit(qint64 Bytes)
{
    memoryLimit = Bytes;
}

qint64 ScriptMemoryLimit()
{
    return memoryLimit.load();
}

TScriptCallGuard::TScriptCallGuard(QJSEngine *Engine) : FId(watchdog().push(Engine)) {}

TScriptCallGuard::~TScriptCallGuard()
{
    watchdog().pop(FId);
}

TScriptStop TScriptCallGuard::Stop() const
{
    return watchdog().stop(FId);
}

TScriptWaitGuard::TScriptWaitGuard() : FGuard(nullptr) {}

TScriptWaitGuard::~TScriptWaitGuard() = default;

} // namespace extensibility

// The allocation functions of the whole program pass through here on their
// way to the C library's, and so do the mappings the script engine makes for
// its own heap (large arrays and objects); only large requests of the script
// thread are looked at (not under the sanitizers, scriptwatchdog.h).
#ifndef CORVANE_SCRIPT_ALLOCATIONS_UNWATCHED
extern "C" {
void *__libc_malloc(size_t Size);
void *__libc_calloc(size_t Count, size_t Size);
void *__libc_realloc(void *Block, size_t Size);

void *malloc(size_t Size) noexcept
{
    extensibility::noteAllocation(Size);
    return __libc_malloc(Size);
}

void *calloc(size_t Count, size_t Size) noexcept
{
    size_t bytes = 0;
    if (!__builtin_mul_overflow(Count, Size, &bytes))
        extensibility::noteAllocation(bytes);
    return __libc_calloc(Count, Size);
}

void *realloc(void *Block, size_t Size) noexcept
{
    if (Size >= extensibility::kLargeAllocation) {
        const size_t had = Block ? malloc_usable_size(Block) : 0;
        if (Size > had)
            extensibility::noteAllocation(Size - had);
    }
    return __libc_realloc(Block, Size);
}

void *mmap(void *Address, size_t Length, int Protection, int Flags, int File, off_t Offset) noexcept
{
    // Memory of the process's own (the engine maps an unnamed file of its
    // own privately), not a file shared with others.
    if (Flags & (MAP_ANONYMOUS | MAP_PRIVATE))
        extensibility::noteAllocation(Length);
    return reinterpret_cast<void *>(
        ::syscall(SYS_mmap, Address, Length, Protection, Flags, File, Offset));
}
}
#endif
