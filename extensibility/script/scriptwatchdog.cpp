#include "extensibility/script/scriptwatchdog.h"

#include <QJSEngine>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace extensibility {

namespace {

using TClock = std::chrono::steady_clock;

std::atomic<long long> timeLimitMs{10000};

struct TEntry {
    unsigned long long Id;
    QJSEngine *Engine; // null while the user is asked something
    TClock::time_point Deadline;
    TClock::time_point PausedAt;
    bool TimedOut = false;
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
        std::lock_guard lock(mutex);
        if (!thread.joinable())
            thread = std::thread([this] { watch(); });
        const TClock::time_point now = TClock::now();
        if (!stack.empty())
            stack.back().PausedAt = now;
        const auto limit = std::chrono::milliseconds(timeLimitMs.load());
        stack.push_back({++lastId, Engine, Engine ? now + limit : TClock::time_point::max(), {}});
        wake.notify_all();
        return lastId;
    }

    void pop(unsigned long long Id)
    {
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
        }
        wake.notify_all();
    }

    bool timedOut(unsigned long long Id)
    {
        std::lock_guard lock(mutex);
        for (const TEntry &e : stack)
            if (e.Id == Id)
                return e.TimedOut;
        return false;
    }

private:
    void watch()
    {
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (stack.empty() || !stack.back().Engine || stack.back().TimedOut) {
                wake.wait(lock);
                continue;
            }
            const unsigned long long id = stack.back().Id;
            const TClock::time_point deadline = stack.back().Deadline;
            wake.wait_until(lock, deadline);
            if (stopping || stack.empty())
                continue;
            TEntry &top = stack.back();
            // The engine is alive while its entry is on the stack: entries
            // are removed under this lock before an engine can be freed.
            if (top.Id == id && top.Engine && !top.TimedOut && TClock::now() >= top.Deadline) {
                top.TimedOut = true;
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

TScriptCallGuard::TScriptCallGuard(QJSEngine *Engine) : FId(watchdog().push(Engine)) {}

TScriptCallGuard::~TScriptCallGuard()
{
    watchdog().pop(FId);
}

bool TScriptCallGuard::TimedOut() const
{
    return watchdog().timedOut(FId);
}

TScriptWaitGuard::TScriptWaitGuard() : FGuard(nullptr) {}

TScriptWaitGuard::~TScriptWaitGuard() = default;

} // namespace extensibility
