#pragma once

// No exception may end the program from a command, a dialog or any other
// event handler: it is reported to the user and the program goes on with
// the user's documents as they are. Commands run through RunGuarded; the
// program's application object guards every event the same way, so a
// dialog's button or a timer is covered too.
//
// This is a seam, not a crash reporter: fatal signals and exceptions that
// escape outside the event loop are left to one. A reporter of its own can
// be installed here (and the previous one kept to chain to).

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

namespace shell {

// Where: the command or event that failed; What: the exception's text.
using TUnhandledErrorReporter = std::function<void(const QString &Where, const QString &What)>;

// Installs Reporter (empty: the default, a message box); returns the old one.
TUnhandledErrorReporter SetUnhandledErrorReporter(TUnhandledErrorReporter Reporter);

// Sees each exception where it was caught, before the stack unwound to the event
// loop: the crash reporter keeps its class and that stack. Answers whether the
// exception is still to be reported (false: a filter of the crash reporter dealt
// with it, and it is only logged). Returns the observer installed before.
using TCaughtErrorObserver = std::function<bool(std::exception_ptr Error, const QString &Where)>;
TCaughtErrorObserver SetCaughtErrorObserver(TCaughtErrorObserver Observer);

// Runs Run; an exception it throws is reported and swallowed. False then.
// Where says in words what the user tried ("The command \"Save\"").
bool RunGuarded(const QString &Where, const std::function<void()> &Run);

// What failed, in words: the kind of trouble (a file, the settings, the library
// database, memory ...) and what was said about it. Class names are for the crash
// report, not for the user.
QString DescribeError(std::exception_ptr Error);
// What the user was doing when an event failed, in words: "Typing in the \"Add
// Library\" window", "A click in the \"Files\" panel". Never a widget's object name.
QString DescribeEvent(const QObject *Receiver, const QEvent *Event);
// Reports the exception being handled as the failure of Event (call it in a catch
// block): what the application object does for every event.
void ReportFailedEvent(const QObject *Receiver, const QEvent *Event);

// The program's application object: every event handler runs guarded.
class TGuardedApplication : public QApplication {
public:
    TGuardedApplication(int &Argc, char **Argv) : QApplication(Argc, Argv) {}
    bool notify(QObject *Receiver, QEvent *Event) override;
};

} // namespace shell
