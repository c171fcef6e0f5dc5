#pragma once

// The crash reporter: fatal signals (a bad memory access, an abort, an illegal
// instruction ...) and exceptions that nothing caught write a report to the
// report folder before the process ends; the freeze watch writes one of the main
// thread's stack when it stops answering; exceptions that a guard caught (the
// application object, delayed calls) are shown to the filters, which may mark them
// handled, let the program go on or have it closed. A report holds the build, the
// stack with the names of the functions and their source lines, and the last lines
// of the program's log. Reports stay on this machine: nothing is sent anywhere.
//
// Reports are text files named "<kind>-<UTC time>-<process id>.txt" (kind "crash",
// "exception" or "freeze"); a report not yet offered to the user carries the
// prefix "new-" until the next start offers it.

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

namespace platform {

// What the filters see of an exception, and what they decide.
struct CrashReport {
    QString ExceptionClass;
    QString Message;
    bool Handled = false;          // a filter dealt with it: no report, no dialog
    bool CloseApplication = false; // false: the program continues
    QString Where;                 // what the program was doing ("The command ...")
    QString File;                  // the report written, when one was
    QString FileError;             // why no report could be written, when none was
};
using CrashReportFilter = std::function<void(CrashReport &)>;

// Installs the handlers of fatal signals and of exceptions nothing caught (on the
// calling thread, which must be the main thread), and the keeping of the last log
// lines. Build describes this build in one line. Installing again only changes the
// folder and the build line.
void installCrashReporter(const QString &folder, const QString &build);
// Puts the default handlers back (tests).
void uninstallCrashReporter();
bool crashReporterInstalled();
// Where reports go; the folder is made (private to the user) when a report is
// written.
void setCrashReportFolder(const QString &folder);
QString crashReportFolder();

// A line put in front of a report's stack when the stack passes through a source
// file whose path holds Marker: what the code there was running (the plug-in host
// names its plug-in and script line). An empty Marker clears it.
void setCrashStackNote(const QString &Marker, const QString &Line);

// Filters see every exception report, in the order added, until one marks it
// handled. Returns an id for removeCrashReportFilter.
int addCrashReportFilter(CrashReportFilter filter);
void removeCrashReportFilter(int id);

// Records an exception a guard caught (the program's command and event guard): the
// filters decide, then, unless one handled it, a report with the stack where it was
// caught is written (File; FileError says why when it could not be written in full,
// and no file is left then). Showing it to the user is the caller's part.
CrashReport recordCaughtException(std::exception_ptr error, const QString &where);

// Writes a report of the main thread's stack, as the freeze watch does after
// `seconds` without a sign of life. Callable from any thread but the main one.
// Returns the report's file, empty when it could not be written in full.
QString writeFreezeReport(int seconds);

// The reports the user has not been offered yet, oldest first (full paths).
QStringList pendingCrashReports();
// Marks a report offered (drops its "new-" prefix); returns its new path.
QString markCrashReportOffered(const QString &file);
// A report's text for showing: function names written by a dying process are
// turned into their readable form.
QString readCrashReport(const QString &file);

// The class name of an exception as a report gives it ("std::runtime_error"), and
// its message (what() for standard exceptions).
void describeException(std::exception_ptr error, QString &className, QString &message);

} // namespace platform
