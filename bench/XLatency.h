#pragma once
// Latency as a user sees it: key events put into the X server with XTEST, and the first
// change of the program's window reported by XDamage afterwards. The window's own program
// (this one, or a peer) runs in a process of its own on a virtual display (Xvfb) that this
// side starts; nothing inside the measured program is asked anything. The X headers stay in
// XLatency.cpp: their macros would clash with Qt's names.

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>

#include <utility>
#include <vector>

namespace xlatency {

inline double ElapsedMs(const QElapsedTimer &T)
{
    return double(T.nsecsElapsed()) / 1e6;
}

// A field of /proc/<pid>/status ("VmRSS:", "VmHWM:") in MB of 10^6 bytes; 0 when gone.
double ProcessMB(qint64 Pid, const char *Field);
// Lets the peak resident size of a process start again from its present size.
void ResetPeak(qint64 Pid);
// The file's identity, time and size: a save that renames a new file over it, or rewrites
// it, changes them.
QByteArray FileStamp(const QString &Path);

using WindowId = unsigned long;

// A virtual display of its own, and a connection to it.
class TDisplay {
public:
    TDisplay();
    ~TDisplay();
    // Starts Xvfb on a free display number; false with Error when it cannot.
    bool Start(QString &Error);
    QString Name;
    // The largest shown top-level window of process Pid at least as big as given, 0 when
    // none yet.
    WindowId WindowOf(qint64 Pid, int MinWidth = 600, int MinHeight = 400) const;
    void Focus(WindowId W);
    // The window of process Pid shown now, given the keyboard: a Qt window that turns to
    // composing is made again, and without a window manager nobody would focus the new
    // one. 0 when none.
    WindowId Refocus(qint64 Pid);
    // A key, by its X key name ("a", "End", "Next"), with Control, Shift or Alt held,
    // pressed and released through XTEST.
    void SendKey(const char *Name, bool Control = false, bool Shift = false, bool Alt = false);
    // A click of the first button at (X, Y) of window W, through XTEST.
    void Click(WindowId W, int X, int Y);
    void *Dpy() const { return FDpy; }
    int DamageEvent() const { return FDamageEvent; }

    // --- With a window manager ------------------------------------------------------
    // Starts a window manager (openbox) on the display, for what only one grants: a
    // frame with a title bar around each window, maximised windows. False with Error
    // when it cannot.
    bool StartWindowManager(QString &Error);
    // The shown client window of process Pid at least as big as given, at any depth
    // below the root (a window manager puts each in a frame of its own); 0 when none.
    WindowId ClientOf(qint64 Pid, int MinWidth = 600, int MinHeight = 400) const;
    // Whether the window manager shows W maximised; asking it to maximise W, or not.
    bool IsMaximized(WindowId W) const;
    void SetMaximized(WindowId W, bool On);
    // W's outer rectangle on the screen: its frame (title bar, borders) included.
    QRect OuterRect(WindowId W) const;

private:
    QProcess FServer;
    QProcess FWindowManager;
    void *FDpy = nullptr;
    int FDamageEvent = 0;
};

// Damage reports of one window.
class TDamageWatch {
public:
    TDamageWatch(TDisplay &D, WindowId W);
    ~TDamageWatch();
    // Waits up to TimeoutMs for the window to change; true when it did. Changes no wider than
    // a caret do not count, nor, with IgnoreRepeats, a change of the very place changed
    // the same way within the last second (a caret's blink).
    bool Wait(double TimeoutMs, bool IgnoreRepeats = false);
    // Waits until the window stayed unchanged, but for a blinking caret, for QuietMs (at most
    // MaxMs); answers when, from the call, it last changed.
    double Settle(double QuietMs, double MaxMs);
    // While waiting, asks the window's program every EveryMs whether it answers (the window
    // manager's ping, which its event loop answers): a busy event loop answers late.
    // LongestUnansweredMs tells the longest wait for an answer since; 0 stops asking.
    void PingEvery(double EveryMs);
    double LongestUnansweredMs() const { return FLongestPing; }
    // Changes seen since the watch began (caret-wide ones left out), and those among them
    // that covered the whole window: a window composed as one surface redraws whole,
    // whatever changed in it.
    int Changes() const { return FChanges; }
    // The rectangle of the change Wait last answered for (window coordinates).
    QRect LastChange() const { return FLastChange; }
    // The window's size, as the watch last learnt it.
    QSize WindowSize() const { return FWindowSize; }
    int WholeWindowChanges() const { return FWholeChanges; }
    // Asks the window's program once whether it answers and waits for the answer: the
    // milliseconds it took, -1 when it did not answer within MaxMs.
    double WaitAnswered(double MaxMs);

private:
    // Takes one event from the display: a ping answer of PingEvery is timed, a change
    // counted. True for a change Wait answers for. Event is an XEvent.
    bool take(const void *Event, bool IgnoreRepeats);
    void ping(double Now);
    void sendPing(void *Dpy, long Tag);

    TDisplay &FD;
    WindowId FWin = 0;
    unsigned long FDamage = 0;
    double FPingEvery = 0, FPingSent = -1, FLastPing = -1e9, FLongestPing = 0;
    unsigned long FPingAtom = 0, FProtocolsAtom = 0;
    QElapsedTimer FClock;
    std::vector<std::pair<QRect, double>> FRecent;
    QSize FWindowSize;
    QRect FLastChange;
    int FChanges = 0, FWholeChanges = 0;
};

// The processor time a process has used (user and system), in ms; -1 when gone.
double ProcessCpuMs(qint64 Pid);
// Waits until the process uses less than a tenth of a processor and its window answers a
// ping: what a peer still does after its window changed (highlighting down to the end of
// a document, say) is not timed against the next key. The ms waited, -1 when not idle
// within MaxMs.
double WaitIdle(qint64 Pid, TDamageWatch &W, double MaxMs);

} // namespace xlatency
