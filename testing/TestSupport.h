#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace testing_support {

// The source tree's data/ folder (rule scripts, definition files).
QString dataDir();

// Writes bytes to a file, creating its folders; returns the full path.
QString writeFile(const QString &path, const QByteArray &bytes);

// Reads a whole file; empty when it cannot be read.
QByteArray readFile(const QString &path);

// Runs the event loop until Done holds; false when Ms ran out first. Between
// looks it sleeps in the event loop, woken by the next event or after TickMs
// at most (for a state another thread or process changes without one): a wait
// that spins takes a processor from the test programs run beside it. TickMs 0
// looks again at once (a benchmark timing the condition itself).
inline bool waitUntil(const std::function<bool()> &Done, int Ms = 10000, int TickMs = 2)
{
    QDeadlineTimer deadline(Ms);
    QTimer tick;
    if (TickMs > 0)
        tick.start(TickMs);
    const auto flags = TickMs > 0 ? QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents
                                  : QEventLoop::AllEvents;
    while (!Done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(flags);
    }
    return true;
}

// Runs a callback with LC_NUMERIC (and Qt's default locale) switched to a
// locale that writes decimal commas, restoring both afterwards. Returns false
// when no such locale is installed, so the caller can skip.
bool withCommaDecimalLocale(const std::function<void()> &fn);

// Sets environment variables for the life of the object and puts back what
// they were (or removes them) afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;
    void set(const char *Name, const QByteArray &Value);
    void unset(const char *Name);

private:
    void remember(const char *Name);
    struct Saved {
        const char *Name;
        QByteArray Value;
        bool Had;
    };
    QList<Saved> FSaved;
};

// Every per-user folder of the program (XDG config, data, cache and runtime)
// inside Base, and no session bus, so nothing reaches the real user's files
// or keyring.
void usePrivateUserFolders(ScopedEnvironment &Env, const QString &Base);

// Runs this test binary again as a child process that runs only the test
// Filter, with Variable set to Value, and waits until the child prints a
// line "READY". Returns what it printed up to then (without "READY" when it
// ended or went silent first).
QByteArray startChildTest(QProcess &Child, const QString &Filter, const char *Variable,
                          const QString &Value);

// What a child test run on a display of its own printed, and whether it ran.
struct ChildRun {
    bool Started = false; // a display and the child could be started
    bool Finished = false;
    int ExitCode = -1;
    QString Output;
    // The child's one test ran and passed.
    bool Passed() const
    {
        return Finished && ExitCode == 0 && Output.contains("[  PASSED  ] 1 test");
    }
};
// Runs this test binary again on a private X display (a virtual X server,
// Xvfb, started for it and stopped after) with the xcb platform, running only
// the test Filter with Variable set to "1". Programs it starts (xclip, xprop)
// see that display. With WindowManager, a desktop's window manager (openbox)
// runs on the display first, for what only a window manager grants
// (maximised windows). Started stays false without Xvfb, or openbox when asked.
// Under the sanitizer run (CORVANE_X11_PRELOAD set) the child preloads that library.
ChildRun runChildTestOnX11(const QString &Filter, const char *Variable, int TimeoutMs = 60000,
                           bool WindowManager = false);

// A loopback TCP port where nothing answers: a connection to it is refused.
// The port stays bound (never listening) while the object lives, so no
// server of another test, or of a test program running beside this one, can
// be given it. A port found free and closed again can be.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;
    // 0 when no port could be bound.
    quint16 port() const { return FPort; }

private:
    int FSocket = -1;
    quint16 FPort = 0;
};

} // namespace testing_support
