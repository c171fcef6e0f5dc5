// Start-up time: from the start of the process to its main window being
// mapped on the display, for Corvane and for Kate side by side, without a
// document and with a 1 MB style sheet. Each program runs on private,
// already initialised settings folders (the first run of a set is not
// timed), and is killed once its window is shown.
//
// Needs a display and a session bus, as Kate does:
//
//   apt-get install kate        (bench only, not part of the build)
//   xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session build-bench/bin/bench_startup
//
// The window counts as shown when the X server maps a normal top-level
// window of at least 300 x 200 pixels owned by the started process (a
// splash screen or a 1 x 1 helper window does not count).

#include "bench/BenchSupport.h"
#include "foundation/registryAPI.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    auto cookie = xcb_intern_atom(c, 0, uint16_t(strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

struct Display {
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t pidAtom = 0, typeAtom = 0, normalAtom = 0;

    bool open()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return false;
        c = xcb_connect(nullptr, nullptr);
        if (!c || xcb_connection_has_error(c))
            return false;
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        pidAtom = internAtom(c, "_NET_WM_PID");
        typeAtom = internAtom(c, "_NET_WM_WINDOW_TYPE");
        normalAtom = internAtom(c, "_NET_WM_WINDOW_TYPE_NORMAL");
        xcb_flush(c);
        return true;
    }

    uint32_t cardinal(xcb_window_t w, xcb_atom_t property)
    {
        auto cookie = xcb_get_property(c, 0, w, property, XCB_ATOM_ANY, 0, 1);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(c, cookie, nullptr), &free);
        if (!reply || xcb_get_property_value_length(reply.get()) < 4)
            return 0;
        return *static_cast<uint32_t *>(xcb_get_property_value(reply.get()));
    }

    bool isMainWindowOf(xcb_window_t w, pid_t pid)
    {
        if (cardinal(w, pidAtom) != uint32_t(pid))
            return false;
        const uint32_t type = cardinal(w, typeAtom);
        if (type != 0 && type != normalAtom)
            return false;
        auto cookie = xcb_get_geometry(c, w);
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> g(
            xcb_get_geometry_reply(c, cookie, nullptr), &free);
        return g && g->width >= 300 && g->height >= 200;
    }

    // Waits for the main window of pid; seconds from Start, or -1.
    double waitForMainWindow(pid_t pid, Clock::time_point start, int timeoutMs)
    {
        const int fd = xcb_get_file_descriptor(c);
        for (;;) {
            while (xcb_generic_event_t *ev = xcb_poll_for_event(c)) {
                const bool mapped = (ev->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const xcb_window_t w =
                    mapped ? reinterpret_cast<xcb_map_notify_event_t *>(ev)->window : 0;
                const auto at = Clock::now();
                free(ev);
                if (mapped && isMainWindowOf(w, pid))
                    return std::chrono::duration<double>(at - start).count();
            }
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            if (waited > timeoutMs)
                return -1;
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 50);
        }
    }
};

struct Peer {
    std::string program;
    std::vector<std::string> args;
};

// The private folders of one program, shared by all its runs.
struct Home {
    QTemporaryDir dir;
    std::vector<std::string> env() const
    {
        std::vector<std::string> out;
        for (char **e = environ; *e; ++e) {
            const std::string v(*e);
            if (v.rfind("XDG_CONFIG_HOME=", 0) == 0 || v.rfind("XDG_DATA_HOME=", 0) == 0 ||
                v.rfind("XDG_CACHE_HOME=", 0) == 0 || v.rfind("HOME=", 0) == 0 ||
                v.rfind("QT_QPA_PLATFORM=", 0) == 0)
                continue;
            out.push_back(v);
        }
        const std::string base = dir.path().toStdString();
        out.push_back("HOME=" + base);
        out.push_back("XDG_CONFIG_HOME=" + base + "/config");
        out.push_back("XDG_DATA_HOME=" + base + "/data");
        out.push_back("XDG_CACHE_HOME=" + base + "/cache");
        return out;
    }
};

double runOnce(Display &display, const Peer &peer, const Home &home)
{
    std::vector<std::string> envStrings = home.env();
    std::vector<char *> envp;
    for (auto &s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = peer.args;
    argStrings.insert(argStrings.begin(), peer.program);
    std::vector<char *> argv;
    for (auto &s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = Clock::now();
    const int rc =
        posix_spawnp(&pid, peer.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    const double seconds = display.waitForMainWindow(pid, start, 30000);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return seconds;
}

Display &display()
{
    static Display d;
    static bool opened = d.open();
    (void)opened;
    return d;
}

const QString &oneMegabyteStyleSheet()
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath("style-1mb.css");
    if (!QFile::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray text;
        for (int i = 0; text.size() < 1024 * 1024; ++i)
            text += bench_support::CssLine(i);
        f.write(text);
    }
    return path;
}

Home &corvaneHome()
{
    static Home home;
    static bool prepared = false;
    if (!prepared) {
        prepared = true;
        // Start with nothing open, so "no document" means no document.
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.dir.filePath("config")));
        {
            foundation::TRegistryAPI reg;
            reg.OpenKey("\\Software\\Vendrel\\Corvane\\7.0\\Settings", true);
            reg.WriteInteger("StartOpen", 2);
            reg.OpenKey("\\Software\\Vendrel\\Corvane\\7.0\\General", true);
            reg.WriteBool("ShowWelcome", false);
        }
        qputenv("XDG_CONFIG_HOME", saved);
    }
    return home;
}

Home &kateHome()
{
    static Home home;
    return home;
}

Peer corvane(bool withDocument)
{
    Peer p{QCoreApplication::applicationDirPath().toStdString() + "/corvane", {}};
    if (withDocument)
        p.args.push_back(oneMegabyteStyleSheet().toStdString());
    return p;
}

Peer kate(bool withDocument)
{
    Peer p{"kate", {"-n"}};
    if (withDocument)
        p.args.push_back(oneMegabyteStyleSheet().toStdString());
    return p;
}

void timeStartup(benchmark::State &state, const Peer &peer, Home &home)
{
    Display &d = display();
    if (!d.c) {
        state.SkipWithError("needs a display (run under xvfb-run)");
        return;
    }
    // The first run initialises the program's folders and is not timed.
    if (runOnce(d, peer, home) < 0) {
        state.SkipWithError(("no main window from " + peer.program).c_str());
        return;
    }
    for (auto _ : state) {
        const double seconds = runOnce(d, peer, home);
        if (seconds < 0) {
            state.SkipWithError("the main window did not show");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_Startup_NoDocument_Corvane(benchmark::State &state)
{
    timeStartup(state, corvane(false), corvaneHome());
}
void BM_Startup_NoDocument_Kate(benchmark::State &state)
{
    timeStartup(state, kate(false), kateHome());
}
void BM_Startup_StyleSheet1MB_Corvane(benchmark::State &state)
{
    timeStartup(state, corvane(true), corvaneHome());
}
void BM_Startup_StyleSheet1MB_Kate(benchmark::State &state)
{
    timeStartup(state, kate(true), kateHome());
}

// Interleaved, so a drift in the machine's load touches both programs alike.
BENCHMARK(BM_Startup_NoDocument_Corvane)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_Startup_NoDocument_Kate)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_Startup_StyleSheet1MB_Corvane)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_Startup_StyleSheet1MB_Kate)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
