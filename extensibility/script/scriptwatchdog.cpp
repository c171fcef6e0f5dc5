#include "extensibility/script/scriptwatchdog.h"

#include <QJSEngine>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace extensibility {

namespace {

using TClock = std::chrono::steady_clock;

std::atomic<long long> timeLimitMs{10000};
std::atomic<qint64> memoryLimit{qint64(512) << 20};

// How often the memory of a running call is looked at.
constexpr auto kMemorySample = std::chrono::milliseconds(20);

// The process's resident memory in bytes (0 when it cannot be read).
qint64 residentBytes()
{
    static const long page = sysconf(_SC_PAGESIZE);
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    long long size = 0, resident = 0;
    const int read = std::fscanf(f, "%lld %lld", &size, &resident);
    std::fclose(f);
    return read == 2 ? qint64(resident) * page : 0;
}

struct TEntry {
    unsigned long long Id;
    QJSEngine *Engine; // null while the user is asked something
    TClock::time_point Deadline;
    TClock::time_point PausedAt;
    qint64 MemoryBase;    // resident memory when the call started, less what nested calls took
    qint64 MemoryAtPause; // resident memory when a nested call or a question began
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
        std::lock_guard lock(mutex);
        if (!thread.joinable())
            thread = std::thread([this] { watch(); });
        const TClock::time_point now = TClock::now();
        if (!stack.empty()) {
            stack.back().PausedAt = now;
            stack.back().MemoryAtPause = memory;
        }
        const auto limit = std::chrono::milliseconds(timeLimitMs.load());
        stack.push_back({++lastId,
                         Engine,
                         Engine ? now + limit : TClock::time_point::max(),
                         {},
                         memory,
                         memory});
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
        }
        wake.notify_all();
    }

    TScriptStop stop(unsigned long long Id)
    {
        std::lock_guard lock(mutex);
        for (const TEntry &e : stack)
            if (e.Id == Id)
                return e.Stop;
        return TScriptStop::None;
    }

private:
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
            if (TClock::now() >= stack.back().Deadline) {
                why = TScriptStop::Time;
            } else {
                lock.unlock();
                const qint64 memory = residentBytes();
                lock.lock();
                if (stopping || stack.empty() || stack.back().Id != id)
                    continue;
                if (memory - stack.back().MemoryBase > memoryLimit.load())
                    why = TScriptStop::Memory;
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
