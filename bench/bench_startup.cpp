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
//
// BM_FirstPreview_Page500_Corvane: the program started on a virtual display of
// its own (Xvfb, started by the row) with a 500-line page, in folders of its
// own, left to settle, then switched to its preview with the keyboard
// (Ctrl+PgDn, the next view): the first preview of the run, which starts the
// browser. The time of a run is the longest the window left the window
// manager's ping (sent every 50 ms) unanswered from the key until the window
// stayed unchanged for 1.5 s (target 50 ms); first_preview_unanswered_max_ms is
// the slowest run's, preview_settled_mean_ms when, from the key, the window
// last changed. The ping is answered by the window system's part of the
// program, which may answer inside a long call that still holds up the
// window's other events. No peer: Kate shows no page.

#include "bench/BenchSupport.h"
#include "bench/XLatency.h"
#include "foundation/registryAPI.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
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

// Nothing opened at start but what the command line names, and no welcome wizard.
void prepareCorvaneHome(Home &H)
{
    bench_support::WriteQuietStartSettings(H.dir.filePath("config"));
}

Home &corvaneHome()
{
    static Home home;
    static bool prepared = false;
    if (!prepared) {
        prepared = true;
        // Start with nothing open, so "no document" means no document.
        prepareCorvaneHome(home);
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

// A page of 500 lines with a picture in its header, beside its style sheet.
const QString &page500()
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath("page.html");
    if (!QFile::exists(path)) {
        QFile svg(dir.filePath("logo.svg"));
        svg.open(QIODevice::WriteOnly);
        svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"80\">"
                  "<rect width=\"240\" height=\"80\" fill=\"#3060c0\"/></svg>\n");
        QFile css(dir.filePath("style.css"));
        css.open(QIODevice::WriteOnly);
        css.write("body { font: 15px/1.5 sans-serif; margin: 2em; }\n");
        QByteArray html = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                          "<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n"
                          "<img src=\"logo.svg\" alt=\"logo\">\n";
        for (int i = 0; html.count('\n') < 498; ++i)
            html += "<p id=\"t" + QByteArray::number(i) + "\">Paragraph " + QByteArray::number(i) +
                    " of the page, a line of text.</p>\n";
        html += "</body>\n</html>\n";
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(html);
    }
    return path;
}

void BM_FirstPreview_Page500_Corvane(benchmark::State &state)
{
    xlatency::TDisplay display;
    QString error;
    if (!display.Start(error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    double longest = 0, settled = 0;
    int runs = 0;
    for (auto _ : state) {
        // Folders of its own for every run: a run ended by a kill leaves a recovery list
        // that the next start would offer first.
        Home home;
        prepareCorvaneHome(home);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const std::string &v : home.env()) {
            const size_t eq = v.find('=');
            env.insert(QString::fromStdString(v.substr(0, eq)),
                       QString::fromStdString(v.substr(eq + 1)));
        }
        env.insert("DISPLAY", display.Name);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
        env.remove("WAYLAND_DISPLAY");
        QProcess app;
        app.setProcessEnvironment(env);
        app.setStandardOutputFile(QProcess::nullDevice());
        app.setStandardErrorFile(QProcess::nullDevice());
        app.start(QCoreApplication::applicationDirPath() + "/corvane", {page500()});
        xlatency::WindowId win = 0;
        QElapsedTimer waited;
        waited.start();
        while (app.waitForStarted(30000) && !(win = display.WindowOf(app.processId())) &&
               waited.elapsed() < 30000)
            QThread::msleep(20);
        if (!win) {
            state.SkipWithError("the main window did not show");
            return;
        }
        win = display.Refocus(app.processId());
        {
            xlatency::TDamageWatch start(display, win);
            start.Settle(1500, 30000);
        }
        xlatency::TDamageWatch watch(display, win);
        watch.PingEvery(50);
        display.SendKey("Next", true);
        const double ms = watch.Settle(1500, 30000);
        const double unanswered = watch.LongestUnansweredMs();
        watch.PingEvery(0);
        app.kill();
        app.waitForFinished(10000);
        state.SetIterationTime(std::max(unanswered, 0.001) / 1000.0);
        longest = std::max(longest, unanswered);
        settled += ms;
        ++runs;
    }
    state.counters["first_preview_unanswered_max_ms"] = longest;
    state.counters["preview_settled_mean_ms"] = runs ? settled / runs : -1;
}
BENCHMARK(BM_FirstPreview_Page500_Corvane)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
