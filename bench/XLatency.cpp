/*
 * Runs a private X server and measures, from outside the program, how a window of another process
 * answers keys and clicks. A TDisplay must be started before its other calls: it owns the Xvfb
 * process, the connection to it and, if asked for, the window manager, and it finds, focuses and
 * drives windows by process id. A TDamageWatch then listens on one window over that same
 * connection, so its waits read the event queue that TDisplay's requests share. XDamage events
 * tell when the window changed and _NET_WM_PING answers tell when its program is responsive. The
 * free functions read /proc and stat for memory, processor time and file identity, and WaitIdle
 * joins processor time with pings.
 */
#include "bench/XLatency.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace xlatency {

namespace {

// Changes up to this many pixels wide are taken for a caret's in TDamageWatch::take.
constexpr int kCaretWidth = 8;
// How long a changed rectangle is remembered. It has to exceed the blink interval: a caret
// changing every 500 ms finds its former change still in the list.
constexpr double kRepeatMs = 1100;
// Marks the ping WaitAnswered sends, told apart from the pings of PingEvery.
constexpr long kOwnPing = 0x5eed;

::Display *dpyOf(void *P)
{
    return static_cast<::Display *>(P);
}

} // namespace

// Field must include the colon, as in "VmRSS:", since the number is parsed from what directly
// follows it. The kernel counts in units of 1024 bytes and the result is in MB of 10^6 bytes, so
// 2000 kB gives 2.048. An unreadable process or an absent field gives 0.
double ProcessMB(qint64 Pid, const char *Field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(Pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(Field))
            return line.mid(int(qstrlen(Field))).trimmed().split(' ').value(0).toDouble() * 1024 /
                   1e6;
    return 0;
}

// Writing 5 to clear_refs sets the peak resident size (VmHWM) back to the current one, so a later
// ProcessMB of that field covers only what came after. If the file can't be opened, the old peak
// stays without notice.
void ResetPeak(qint64 Pid)
{
    QFile f(QStringLiteral("/proc/%1/clear_refs").arg(Pid));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Joins inode, modification time to the nanosecond and size, so two stamps differ when a file was
// rewritten in place and also when a save replaced it by renaming another over it. An empty result
// means that stat failed, for instance because the file does not exist.
QByteArray FileStamp(const QString &Path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(Path).constData(), &st) != 0)
        return QByteArray();
    return QByteArray::number(qulonglong(st.st_ino)) + ':' +
           QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ':' +
           QByteArray::number(qlonglong(st.st_size));
}

TDisplay::TDisplay() = default;

// The order matters: the clients go before the server. Xlib ends the whole process when it finds
// its connection broken, so the display is closed while Xvfb still runs. Each process gets five
// seconds to end by itself before it is killed.
TDisplay::~TDisplay()
{
    if (FWindowManager.state() != QProcess::NotRunning) {
        FWindowManager.terminate();
        if (!FWindowManager.waitForFinished(5000))
            FWindowManager.kill();
        FWindowManager.waitForFinished(5000);
    }
    if (FDpy)
        XCloseDisplay(dpyOf(FDpy));
    if (FServer.state() != QProcess::NotRunning) {
        FServer.terminate();
        if (!FServer.waitForFinished(5000))
            FServer.kill();
        FServer.waitForFinished(5000);
    }
}

// Xvfb picks a free display number itself and writes it to the pipe given with -displayfd, so
// several runs can go side by side. On failure Error says why, and whatever was already started is
// left to the destructor.
bool TDisplay::Start(QString &Error)
{
    int fds[2];
    if (pipe(fds) != 0) {
        Error = QStringLiteral("no pipe for Xvfb");
        return false;
    }
    FServer.setProgram(QStringLiteral("Xvfb"));
    FServer.setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]),
                          QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp")});
    // The child keeps only the write end. The parent closes its own copy of that end after the
    // start, or the read below would never see the end of the pipe if Xvfb died early.
    FServer.setChildProcessModifier([fd = fds[0]] { ::close(fd); });
    FServer.start();
    ::close(fds[1]);
    if (!FServer.waitForStarted(10000)) {
        ::close(fds[0]);
        Error = QStringLiteral("Xvfb did not start (apt-get install xvfb)");
        return false;
    }
    // Blocks until Xvfb has written its number and a newline, which it does once it accepts
    // connections. "99" and a newline become the name ":99".
    QByteArray number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    Name = QStringLiteral(":") + QString::fromLatin1(number);
    // A window may go (a splash screen) between being found and being asked about.
    XSetErrorHandler([](::Display *, XErrorEvent *) { return 0; });
    ::Display *dpy = XOpenDisplay(Name.toLatin1().constData());
    // Stored before the checks, so the destructor closes the connection even when an extension is
    // lacking.
    FDpy = dpy;
    int event = 0, error = 0, major = 0, minor = 0;
    // FDamageEvent receives the base that the server assigned to XDamage events; take adds
    // XDamageNotify to it to recognise them. The numbers XTEST returns are not kept.
    if (!dpy || !XDamageQueryExtension(dpy, &FDamageEvent, &error) ||
        !XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
        Error = QStringLiteral("no X display with XDamage and XTEST at %1").arg(Name);
        return false;
    }
    return true;
}

// Looks only at the direct children of the root window, where top-level windows sit while no
// window manager puts them into frames; ClientOf searches deeper. Of the visible windows that
// carry Pid and reach the minimum size the largest wins, so a small popup does not hide the main
// window. Returns 0 if there is none.
WindowId TDisplay::WindowOf(qint64 Pid, int MinWidth, int MinHeight) const
{
    ::Display *dpy = dpyOf(FDpy);
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
    Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window best = 0;
    long bestArea = 0;
    if (!XQueryTree(dpy, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(dpy, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data) == Success &&
            data && items == 1) {
            // Xlib hands out 32-bit property items as longs, eight bytes each on 64-bit Linux,
            // hence the read through unsigned long.
            const long pid = long(*reinterpret_cast<unsigned long *>(data));
            const long area = long(a.width) * a.height;
            if (pid == Pid && area > bestArea && a.width >= MinWidth && a.height >= MinHeight) {
                best = children[i];
                bestArea = area;
            }
        }
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    return best;
}

// Sets the input focus directly, with no window manager involved. Keys from SendKey go to the
// focused window, so this comes before them. A window that has gone or is not visible causes an X
// error, which the handler set in Start swallows.
void TDisplay::Focus(WindowId W)
{
    XSetInputFocus(dpyOf(FDpy), W, RevertToParent, CurrentTime);
    XFlush(dpyOf(FDpy));
}

// Searches anew, because the program may have replaced its window since the last look. With no
// window found the focus stays where it was and the result is 0.
WindowId TDisplay::Refocus(qint64 Pid)
{
    const WindowId w = WindowOf(Pid);
    if (w)
        Focus(w);
    return w;
}

// Name is a keysym name such as "Return" or "a". Only its key is looked up: "A" resolves to the
// same key as "a", so a capital needs Shift set as well. Modifiers go down before the key and come
// up after it in reverse order, as on a keyboard, and none stays pressed for the next call.
void TDisplay::SendKey(const char *Name, bool Control, bool Shift, bool Alt)
{
    ::Display *dpy = dpyOf(FDpy);
    const KeyCode ctrl = XKeysymToKeycode(dpy, XStringToKeysym("Control_L"));
    const KeyCode shift = XKeysymToKeycode(dpy, XStringToKeysym("Shift_L"));
    const KeyCode alt = XKeysymToKeycode(dpy, XStringToKeysym("Alt_L"));
    const KeyCode key = XKeysymToKeycode(dpy, XStringToKeysym(Name));
    if (Control)
        XTestFakeKeyEvent(dpy, ctrl, True, CurrentTime);
    if (Shift)
        XTestFakeKeyEvent(dpy, shift, True, CurrentTime);
    if (Alt)
        XTestFakeKeyEvent(dpy, alt, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, False, CurrentTime);
    if (Alt)
        XTestFakeKeyEvent(dpy, alt, False, CurrentTime);
    if (Shift)
        XTestFakeKeyEvent(dpy, shift, False, CurrentTime);
    if (Control)
        XTestFakeKeyEvent(dpy, ctrl, False, CurrentTime);
    XFlush(dpy);
}

// X and Y count from the window's own corner, while XTEST moves the pointer in root coordinates,
// so they are translated first. The button events carry no position and act where the pointer now
// is, which is why the motion precedes them.
void TDisplay::Click(WindowId W, int X, int Y)
{
    ::Display *dpy = dpyOf(FDpy);
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(dpy, W, DefaultRootWindow(dpy), X, Y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(dpy, -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
}

// Needs a successful Start, for both the connection and the display name. A started process is not
// yet a working window manager, so this polls the root window every 20 ms for up to ten seconds.
// If it never announces itself, the process keeps running until the destructor ends it.
bool TDisplay::StartWindowManager(QString &Error)
{
    ::Display *dpy = dpyOf(FDpy);
    if (!dpy) {
        Error = QStringLiteral("no display for the window manager");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), Name);
    FWindowManager.setProcessEnvironment(env);
    FWindowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FWindowManager.setStandardOutputFile(QProcess::nullDevice());
    FWindowManager.start(QStringLiteral("openbox"), {});
    if (!FWindowManager.waitForStarted(10000)) {
        Error = QStringLiteral("openbox did not start (apt-get install openbox)");
        return false;
    }
    // Running once it announces itself on the root window.
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        const bool found = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False,
                                              XA_WINDOW, &type, &format, &items, &after,
                                              &data) == Success &&
                           data && items == 1;
        if (data)
            XFree(data);
        if (found)
            return true;
        QThread::msleep(20);
    }
    Error = QStringLiteral("openbox did not take the display");
    return false;
}

namespace {

// Walks the window tree depth first, since a window manager's frames put a client some levels
// below the root. Best and BestArea are shared by the whole recursion and must start at 0.
// Invisible windows are skipped with all that is in them.
void findClient(::Display *Dpy, Window W, Atom PidAtom, qint64 Pid, int MinWidth, int MinHeight,
                Window &Best, long &BestArea)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(Dpy, W, &root, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(Dpy, children[i], &a) || a.map_state != IsViewable)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        const bool own = XGetWindowProperty(Dpy, children[i], PidAtom, 0, 1, False, XA_CARDINAL,
                                            &type, &format, &items, &after, &data) == Success &&
                         data && items == 1 &&
                         long(*reinterpret_cast<unsigned long *>(data)) == Pid;
        if (data)
            XFree(data);
        const long area = long(a.width) * a.height;
        // The search does not go below a window carrying Pid, even one too small to be chosen, so
        // a program's inner windows are not taken for its client window.
        if (own) {
            if (area > BestArea && a.width >= MinWidth && a.height >= MinHeight) {
                Best = children[i];
                BestArea = area;
            }
        } else {
            findClient(Dpy, children[i], PidAtom, Pid, MinWidth, MinHeight, Best, BestArea);
        }
    }
    if (children)
        XFree(children);
}

} // namespace

// The counterpart of WindowOf for a display with a window manager: it returns the program's own
// window, not the frame around it, or 0.
WindowId TDisplay::ClientOf(qint64 Pid, int MinWidth, int MinHeight) const
{
    ::Display *dpy = dpyOf(FDpy);
    Window best = 0;
    long area = 0;
    findClient(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_WM_PID", False), Pid,
               MinWidth, MinHeight, best, area);
    return best;
}

// True only with both the vertical and the horizontal state set, so a window stretched one way is
// not maximized. A window without the property gives false.
bool TDisplay::IsMaximized(WindowId W) const
{
    ::Display *dpy = dpyOf(FDpy);
    const Atom state = XInternAtom(dpy, "_NET_WM_STATE", False);
    const Atom vertical = XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    const Atom horizontal = XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    bool v = false, h = false;
    if (XGetWindowProperty(dpy, W, state, 0, 32, False, XA_ATOM, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
        const auto *atoms = reinterpret_cast<const Atom *>(data);
        for (unsigned long i = 0; i < items; ++i) {
            v = v || atoms[i] == vertical;
            h = h || atoms[i] == horizontal;
        }
    }
    if (data)
        XFree(data);
    return v && h;
}

// Only asks: the message goes to the root window, where the window manager picks it up and acts in
// its own time. IsMaximized tells when it has been done; with no window manager nothing answers.
void TDisplay::SetMaximized(WindowId W, bool On)
{
    ::Display *dpy = dpyOf(FDpy);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.send_event = True;
    e.xclient.window = W;
    e.xclient.message_type = XInternAtom(dpy, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = On ? 1 : 0; // add or remove
    e.xclient.data.l[1] = long(XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    e.xclient.data.l[2] = long(XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    e.xclient.data.l[3] = 1; // an application's request
    XSendEvent(dpy, DefaultRootWindow(dpy), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(dpy);
}

// The window's rectangle with its frame, in root coordinates. A client of 800x600 at (10, 30) with
// extents 1, 1, 20, 5 gives 802x625 at (9, 10). Without the extents property it is the client's
// area alone, and an unreadable window gives an empty rectangle.
QRect TDisplay::OuterRect(WindowId W) const
{
    ::Display *dpy = dpyOf(FDpy);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy, W, &a))
        return {};
    // The position in the attributes is relative to the parent, which may be a frame, so the
    // corner is translated to the root instead.
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(dpy, W, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    long extents[4] = {0, 0, 0, 0}; // left, right, top, bottom
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, W, XInternAtom(dpy, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
        data && items == 4)
        for (int i = 0; i < 4; ++i)
            extents[i] = long(reinterpret_cast<const unsigned long *>(data)[i]);
    if (data)
        XFree(data);
    return QRect(x, y, a.width, a.height)
        .adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
}

// Raw rectangles make the server report each drawing operation, not just growth of the damaged
// area, so a repaint of the same place is seen again. The XSync makes sure the server is already
// watching when the constructor returns, before a key is sent. The display must outlive the watch,
// whose destructor still uses the connection.
TDamageWatch::TDamageWatch(TDisplay &D, WindowId W) : FD(D), FWin(W)
{
    XWindowAttributes a{};
    if (XGetWindowAttributes(dpyOf(D.Dpy()), W, &a))
        FWindowSize = QSize(a.width, a.height);
    FDamage = XDamageCreate(dpyOf(D.Dpy()), W, XDamageReportRawRectangles);
    XSync(dpyOf(D.Dpy()), False);
}

TDamageWatch::~TDamageWatch()
{
    XDamageDestroy(dpyOf(FD.Dpy()), FDamage);
    XSync(dpyOf(FD.Dpy()), False);
}

// Starts a fresh measurement: the longest wait goes back to 0 and a ping still unanswered is
// forgotten. FPingSent at -1 means that none is under way, and the far past in FLastPing makes the
// first one due at once. An EveryMs of 0 sends no periodic pings but still prepares the atoms and
// the root window's events, which WaitAnswered relies on.
void TDamageWatch::PingEvery(double EveryMs)
{
    ::Display *dpy = dpyOf(FD.Dpy());
    if (!FPingAtom) {
        FPingAtom = XInternAtom(dpy, "_NET_WM_PING", False);
        FProtocolsAtom = XInternAtom(dpy, "WM_PROTOCOLS", False);
        // The answer goes to the root window, to whoever listens to its structure (Qt) or
        // substructure (the convention).
        XSelectInput(dpy, DefaultRootWindow(dpy), StructureNotifyMask | SubstructureNotifyMask);
    }
    FPingEvery = EveryMs;
    FPingSent = -1;
    FLastPing = -1e9;
    FLongestPing = 0;
    if (!FClock.isValid())
        FClock.start();
}

// At most one periodic ping is under way. While it is unanswered the longest wait grows with each
// call, so a program that hangs shows up before it answers, or if it never does: sent at 100 and
// still open at 350 counts as 250 ms.
void TDamageWatch::ping(double Now)
{
    ::Display *dpy = dpyOf(FD.Dpy());
    if (FPingSent >= 0) {
        FLongestPing = std::max(FLongestPing, Now - FPingSent);
        return;
    }
    if (FPingEvery <= 0 || Now - FLastPing < FPingEvery)
        return;
    sendPing(dpy, 0);
    FPingSent = FLastPing = Now;
}

// The program sends the same message back to the root window, so Tag returns with it and tells
// whose ping was answered. With an empty event mask the server delivers to the client that created
// the window.
void TDamageWatch::sendPing(void *Dpy, long Tag)
{
    ::Display *dpy = dpyOf(Dpy);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = FWin;
    e.xclient.message_type = FProtocolsAtom;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(FPingAtom);
    e.xclient.data.l[1] = CurrentTime;
    e.xclient.data.l[2] = long(FWin);
    e.xclient.data.l[3] = Tag;
    XSendEvent(dpy, FWin, False, NoEventMask, &e);
    XFlush(dpy);
}

// Handles one event and says whether it is a change the caller waits for. An answer to a periodic
// ping only closes that ping's measurement. FClock must be running, as Wait and WaitAnswered see
// to.
bool TDamageWatch::take(const void *Event, bool IgnoreRepeats)
{
    const XEvent &e = *static_cast<const XEvent *>(Event);
    ::Display *dpy = dpyOf(FD.Dpy());
    if (e.type == ClientMessage && FPingAtom && e.xclient.message_type == FProtocolsAtom &&
        (unsigned long)e.xclient.data.l[0] == FPingAtom && e.xclient.data.l[3] != kOwnPing &&
        FPingSent >= 0) {
        FLongestPing = std::max(FLongestPing, ElapsedMs(FClock) - FPingSent);
        FPingSent = -1;
        return false;
    }
    if (e.type != FD.DamageEvent() + XDamageNotify)
        return false;
    const auto &d = reinterpret_cast<const XDamageNotifyEvent &>(e);
    // Empties the damage the server has gathered; the rectangle used below comes from the event
    // itself.
    XDamageSubtract(dpy, FDamage, None, None);
    // A blinking caret changes a sliver of the window twice a second, each time
    // where it changed a moment ago: no answer to a key. A caret drawn at a place
    // new to it is one (a move may repaint no more than the caret's cells), but
    // not a change that settling waits for. Settling, a change of a place changed
    // a moment ago the same way is the blink too, however wide the editor redraws it.
    const bool narrow = d.area.width <= kCaretWidth;
    // Leaves before the counters and the list of recent places, so narrow changes during settling
    // leave no trace in either.
    if (narrow && IgnoreRepeats)
        return false;
    ++FChanges;
    if (d.area.x <= 0 && d.area.y <= 0 && d.area.width >= FWindowSize.width() &&
        d.area.height >= FWindowSize.height())
        ++FWholeChanges;
    const double now = ElapsedMs(FClock);
    const QRect r(d.area.x, d.area.y, d.area.width, d.area.height);
    bool repeat = false;
    // Drops places older than kRepeatMs and looks for the very same rectangle among the rest; one
    // a pixel off is a new place.
    for (auto it = FRecent.begin(); it != FRecent.end();) {
        if (now - it->second > kRepeatMs) {
            it = FRecent.erase(it);
            continue;
        }
        repeat = repeat || it->first == r;
        ++it;
    }
    // Repeats are entered too, so a caret that goes on blinking keeps renewing its own entry and
    // stays recognised.
    FRecent.emplace_back(r, now);
    // Outside settling a wide repeat still counts, since a key may well repaint the same line
    // twice. FLastChange keeps the last change that passed this test.
    if ((IgnoreRepeats || narrow) && repeat)
        return false;
    FLastChange = r;
    return true;
}

// True at the first change that take accepts, false after TimeoutMs. Events already queued count
// as well, so changes from before the call can end it at once; Settle first to clear them.
bool TDamageWatch::Wait(double TimeoutMs, bool IgnoreRepeats)
{
    QElapsedTimer t;
    t.start();
    if (!FClock.isValid())
        FClock.start();
    ::Display *dpy = dpyOf(FD.Dpy());
    for (;;) {
        // The queue is emptied before sleeping, because Xlib may already have read events from the
        // socket that select would then not report.
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (take(&e, IgnoreRepeats))
                return true;
        }
        ping(ElapsedMs(FClock));
        double left = TimeoutMs - ElapsedMs(t);
        if (left <= 0)
            return false;
        // Wakes at least every 5 ms while pinging, so that due pings go out and an open one is
        // measured even when no event comes.
        if (FPingEvery > 0)
            left = std::min(left, 5.0);
        fd_set in;
        FD_ZERO(&in);
        FD_SET(ConnectionNumber(dpy), &in);
        // Whole seconds and the rest in microseconds: 1500 ms becomes 1 and 500000.
        timeval tv{long(left / 1000), long(std::fmod(left, 1000.0) * 1000)};
        select(ConnectionNumber(dpy) + 1, &in, nullptr, nullptr, &tv);
    }
}

// Returns the milliseconds until the program answered, or -1 after MaxMs. A program answers from
// its event loop, so the time includes the work it had to finish first.
double TDamageWatch::WaitAnswered(double MaxMs)
{
    // One ping of its own, apart from the pings of PingEvery: sent now, waited for.
    ::Display *dpy = dpyOf(FD.Dpy());
    // PingEvery(0) is called for its preparations alone; the interval it overwrites is put back.
    if (!FPingAtom) {
        const double every = FPingEvery;
        PingEvery(0);
        FPingEvery = every;
    }
    if (!FClock.isValid())
        FClock.start();
    QElapsedTimer t;
    t.start();
    sendPing(dpy, kOwnPing);
    for (;;) {
        while (XPending(dpy)) {
            XEvent got;
            XNextEvent(dpy, &got);
            if (got.type == ClientMessage && got.xclient.message_type == FProtocolsAtom &&
                (unsigned long)got.xclient.data.l[0] == FPingAtom &&
                got.xclient.data.l[3] == kOwnPing)
                return ElapsedMs(t);
            // What the program paints before its answer comes still counts: on a busy
            // machine it may paint what a key changed before it answers a ping sent
            // after the key.
            take(&got, false);
        }
        const double left = MaxMs - ElapsedMs(t);
        if (left <= 0)
            return -1;
        fd_set in;
        FD_ZERO(&in);
        FD_SET(ConnectionNumber(dpy), &in);
        timeval tv{long(left / 1000), long(std::fmod(left, 1000.0) * 1000)};
        select(ConnectionNumber(dpy) + 1, &in, nullptr, nullptr, &tv);
    }
}

// User and system time of all the process's threads since it started, or -1 once it can't be read.
// The cut after the last parenthesis makes the state field 0, which puts the two times at 11 and
// 12. At 100 ticks a second, 30 and 20 ticks give 500 ms.
double ProcessCpuMs(qint64 Pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // The fields after the command's name, which may hold blanks, in parentheses.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / ticks;
}

// Returns the time it took to become idle, or -1 if the process went or MaxMs ran out. From 120 to
// 138 ms of processor time in one step passes, from 120 to 160 does not. The ping is needed too,
// as a program blocked on something uses no processor time either.
double WaitIdle(qint64 Pid, TDamageWatch &W, double MaxMs)
{
    QElapsedTimer t;
    t.start();
    double last = ProcessCpuMs(Pid);
    while (ElapsedMs(t) < MaxMs) {
        QThread::msleep(250);
        const double now = ProcessCpuMs(Pid);
        if (now < 0)
            return -1;
        // Under a tenth of a processor over the last quarter second, and answering.
        if (now - last < 25 && W.WaitAnswered(std::max(1.0, MaxMs - ElapsedMs(t))) >= 0)
            return ElapsedMs(t);
        last = now;
    }
    return -1;
}

// Waits until nothing has changed for QuietMs and returns when the last change came, without the
// quiet time after it: changes at 40 and 90 ms with a QuietMs of 200 give 90, though the call
// lasts about 290. No change gives 0. MaxMs is checked only between waits, so the call may run
// over it by up to QuietMs.
double TDamageWatch::Settle(double QuietMs, double MaxMs)
{
    QElapsedTimer t;
    t.start();
    double last = 0;
    while (ElapsedMs(t) < MaxMs && Wait(QuietMs, true))
        last = ElapsedMs(t);
    return last;
}

} // namespace xlatency
