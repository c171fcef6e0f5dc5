#pragma once

// What the program needs from the operating system beyond files: running a
// procedure later on the main thread, running a console program and
// capturing its output, the special folders, the system proxy, the folder
// dialog and deleting a folder tree.

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class QObject;
class QWidget;

namespace foundation {

// ---------------------------------------------------------------------------
// Delayed calls

// The one way a worker thread reaches the main thread. One instance lives
// from program start (before any window) to program end; create it on the
// main thread. Without one, calls go to the application object, which also
// lives on the main thread.
class TDelayQueue {
public:
    TDelayQueue();
    ~TDelayQueue();
    TDelayQueue(const TDelayQueue &) = delete;
    TDelayQueue &operator=(const TDelayQueue &) = delete;

    QObject *Target() const { return Receiver; }

private:
    QObject *Receiver;
};

// Queues Proc to run on the main thread after everything already queued
// there; returns at once. Callable from any thread.
void RunDelayed(std::function<void()> Proc);

// Where an exception escaping a delayed procedure goes (the application's
// handling of unhandled exceptions). The queue goes on working either way.
using TUnhandledExceptionHandler = std::function<void(std::exception_ptr)>;
void SetUnhandledExceptionHandler(TUnhandledExceptionHandler Handler);

// ---------------------------------------------------------------------------
// Console programs

enum TCaptureResult {
    crOk = 0,
    crPipeFailed = 1,
    crStartFailed = 2,
    crTimedOut = 3, // the program was stopped after TimeoutMs
    crCancelled = 4 // Cancelled() said so; the program was stopped
};

struct TCaptureOptions {
    int TimeoutMs = -1;              // no limit when negative
    std::function<bool()> Cancelled; // polled while waiting for output
    QString WorkingDirectory;        // the current folder when empty
};

// Runs Program with Arguments (no shell in between, so file names need no
// quoting), standard output and standard error together, no standard input,
// and collects what it writes. WholeOutput decodes everything at the end by
// byte-order mark or UTF-8 test; otherwise the text is decoded as it arrives
// and each CR or CR LF becomes CR LF. Returns a TCaptureResult; Output holds
// what arrived also when the program was stopped. ShowErrors shows a message
// when the program cannot be started.
int RunAndCaptureOutput(const QString &Program, const QStringList &Arguments, QString &Output,
                        bool ShowErrors, bool WholeOutput, const TCaptureOptions &Options = {});

// ---------------------------------------------------------------------------
// System version and folders

// The Windows-version numbering that stored settings and callers compare
// against; this system always counts as the newest ("any later version").
int GetWindowsVersionId();
// The program's private temporary folder (per user, mode 0700), with a
// trailing "/"; created when missing. Throws platform::PrivateFolderError,
// naming the folder and the reason, when it cannot be made or belongs to
// another user: there is no fallback to a shared folder.
QString GetTempDir();
// The system folder (no trailing "/").
QString GetWindowsDir();
// The folder for one of the shell's folder numbers (26 and 28 application
// data, 5 documents, 0 and 16 desktop, 39 pictures, 13 music, 14 videos,
// 20 fonts, 8 the folder of the recent-documents list); empty for any other.
QString GetSpecialFolderPath(int CSIDL);

// ---------------------------------------------------------------------------
// Proxy

// The system proxy list in the "scheme=host:port;..." form, built from the
// usual proxy environment variables; empty when none is set.
QString GetIEProxyList();
void ParseProxyForScheme(const QString &ProxyList, const QString &Scheme, QString &Host, int &Port);
void GetIEProxy(const QString &Scheme, QString &Host, int &Port);

// ---------------------------------------------------------------------------
// Dialogs and messages

bool BrowseForFolder(QString &Folder, const QString &Title, bool AllowNewFolder);
bool DeleteFolder(const QString &Folder);
// The text of the calling thread's last system error in an error message.
void ShowLastErrorMessage(QWidget *Owner);
// Message filters of privilege isolation do not exist here: always false.
bool AllowWindowMessage(QWidget *Window, unsigned Message);
// Kept for the caller that switches off the embedded browser's navigation
// sounds; there is nothing to switch. Always 0.
int SetIEFeatureEnabled(int Feature, unsigned Flags, bool Enable);

} // namespace foundation
