#pragma once

// Starting outside programs so that the reason a start failed is known: the
// system's own error, which tells a program that is missing or damaged from a
// system that has no memory left for another process.

#include <QString>
#include <QStringList>

class QProcess;

namespace platform {

// Starts Program (a path; a bare name is looked for in PATH) with Arguments in
// a session of its own, so that it outlives the program, in WorkingFolder
// when one is given. Answers 0 when it started, else the system's error
// number: ENOENT (no such program), EACCES (not allowed to run it), ENOEXEC
// (not a program the system can run), ENOMEM (no memory for the new process),
// EAGAIN (too many processes) and the like.
int StartDetachedProcess(const QString &Program, const QStringList &Arguments,
                         const QString &WorkingFolder = QString());

// Whether a QProcess that could not start failed because the system had no
// memory for the new process (fork or exec answered ENOMEM).
bool StartFailedForLackOfMemory(const QProcess &Process);

} // namespace platform
