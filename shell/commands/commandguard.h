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
bool RunGuarded(const QString &Where, const std::function<void()> &Run);

// The program's application object: every event handler runs guarded.
class TGuardedApplication : public QApplication {
public:
    TGuardedApplication(int &Argc, char **Argv) : QApplication(Argc, Argv) {}
    bool notify(QObject *Receiver, QEvent *Event) override;
};

} // namespace shell
