#pragma once

// Turns the signals that ask a program to end (SIGTERM, SIGHUP, SIGINT) into
// a call on the main thread, so the program can close as if the user had
// closed it: asking about unsaved work instead of losing it.

#include <functional>

namespace platform {

// Installs the handlers; Request runs on the thread of the application
// object for each signal that arrives. Needs an application object.
void watchTerminationSignals(std::function<void(int signal)> request);
// Puts the default handlers back.
void stopWatchingTerminationSignals();

} // namespace platform
