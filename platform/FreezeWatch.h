#pragma once

// The main-thread freeze watch of the crash reporter: a thread of its own
// asks the main thread for a sign of life every second and reports, once
// per freeze, when none came for longer than the limit.

#include <functional>

namespace platform {

class FreezeWatch {
public:
    // The one watch of the process.
    static FreezeWatch &instance();

    void setLimitSeconds(int seconds);
    int limitSeconds() const;
    // Starting a running watch or stopping a stopped one changes nothing.
    void start();
    void stop();
    bool running() const;

    // Where a freeze is reported (seconds without a sign of life); the
    // default writes a critical message to the log.
    void setReporter(std::function<void(int seconds)> reporter);

    ~FreezeWatch();

private:
    FreezeWatch();
    struct Private;
    Private *d;
};

} // namespace platform
