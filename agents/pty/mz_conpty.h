#pragma once

// One program running on a pseudo terminal of its own: what the terminal
// panel shows. The child gets a new session with the pty as its controlling
// terminal, so it sees a real terminal of the given size and emits escape
// sequences; its output is read on the main thread as it comes (no line
// buffering), and OnData / OnExit run on the main thread only.
//
// Ending a session ends everything the program started on its terminal:
// every process of its session gets SIGHUP, and SIGKILL when it still runs
// after a short bound. Agents that spawn servers and shells of their own
// must not outlive the panel that started them.

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTimer>

#include <sys/types.h>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace agents {

bool IsConPtyAvailable();

class TConPtySession : public QObject {
public:
    using TConPtyDataEvent = std::function<void(const QByteArray &Chunk)>;
    using TConPtyExitEvent = std::function<void(quint32 ExitCode)>;

    TConPtySession();
    ~TConPtySession() override;

    // Runs Arguments[0] with the rest as its arguments (never through a
    // shell), in WorkDir, with Environment (TERM is set when missing). False,
    // with nothing left open, when the session runs already, the program is
    // not found or cannot be started.
    bool Start(const QStringList &Arguments, const QString &WorkDir, int Cols, int Rows,
               const QProcessEnvironment &Environment = QProcessEnvironment::systemEnvironment());
    // Keystrokes, as UTF-8.
    void WriteInput(const QString &S);
    void WriteBytes(const QByteArray &Bytes);
    void Resize(int Cols, int Rows);
    // Ends the child's session now; no exit is reported after it.
    void Terminate();

    bool Running() const { return FRunning; }
    pid_t Pid() const { return FPid; }
    int Cols() const { return FCols; }
    int Rows() const { return FRows; }
    // How many window-size changes reached the pty (tests).
    int ResizeCalls() const { return FResizeCalls; }

    TConPtyDataEvent OnData;
    TConPtyExitEvent OnExit;

    // How long the processes of an ended session get between SIGHUP and
    // SIGKILL.
    static constexpr int kHangupGraceMs = 1500;

private:
    void readAvailable();
    void checkChild();
    void finish(quint32 ExitCode);
    void release();

    int FMaster = -1;
    pid_t FPid = -1;
    bool FRunning = false;
    bool FReaped = false;
    int FCols = 0;
    int FRows = 0;
    int FResizeCalls = 0;
    QByteArray FPendingInput;
    std::unique_ptr<QSocketNotifier> FReadNotifier;
    std::unique_ptr<QSocketNotifier> FWriteNotifier;
    QTimer FChildTimer;
};

// Sends SIGHUP to every process of the session Sid (the pty child's pid),
// then SIGKILL to those still alive after GraceMs. Exposed for the program's
// last clean-up and for tests.
void EndPtySession(pid_t Sid, int GraceMs);

} // namespace agents
