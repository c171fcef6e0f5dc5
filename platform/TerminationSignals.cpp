/*
 * Carries signals into the Qt event loop through a pipe: onSignal() writes the number as one byte,
 * and a socket notifier reads it and calls the stored handler. The state is file-wide, so a new
 * watch first stops the old one.
 */
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

int pipeFds[2] = {-1, -1};
QSocketNotifier *notifier = nullptr;
std::function<void(int)> handler;

void onSignal(int signal)
{
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Only async-signal-safe calls here: the main thread does the rest.
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
}

} // namespace

void watchTerminationSignals(std::function<void(int)> request)
{
    stopWatchingTerminationSignals();
    if (!QCoreApplication::instance() || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    handler = std::move(request);
    notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        unsigned char byte = 0;
        // Empties the pipe, one call per byte; O_NONBLOCK makes the last read fail instead of
        // hanging the event loop.
        while (::read(pipeFds[0], &byte, 1) == 1)
            if (handler)
                handler(byte);
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(s, &sa, nullptr);
}

void stopWatchingTerminationSignals()
{
    // Default actions come back first, so later signals no longer write to the pipe closed below.
    for (int s : {SIGTERM, SIGHUP, SIGINT})
        ::signal(s, SIG_DFL);
    delete notifier;
    notifier = nullptr;
    handler = nullptr;
    for (int &fd : pipeFds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace platform
