#include "platform/ProcessStart.h"

#include <QByteArray>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace platform {

int StartDetachedProcess(const QString &Program, const QStringList &Arguments,
                         const QString &WorkingFolder)
{
    if (Program.isEmpty())
        return ENOENT;
    // Everything the child needs is made before it is started: nothing is
    // allocated between the spawn and the exec.
    std::vector<QByteArray> args;
    args.reserve(size_t(Arguments.size()) + 1);
    args.push_back(QFile::encodeName(Program));
    for (const QString &a : Arguments)
        args.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    argv.reserve(args.size() + 1);
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    if (int e = posix_spawnattr_init(&attributes))
        return e;
    posix_spawn_file_actions_t actions;
    if (int e = posix_spawn_file_actions_init(&actions)) {
        posix_spawnattr_destroy(&attributes);
        return e;
    }
    // A session of its own: the program's end (or its terminal's) does not end it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const QByteArray folder = QFile::encodeName(WorkingFolder);
    int error = 0;
    if (!folder.isEmpty())
        error = posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    pid_t pid = 0;
    if (!error)
        error = Program.contains(u'/')
                    ? posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ)
                    : posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error)
        return error;
    // The child is ours to reap when it ends; a waiter that cannot be made
    // leaves it a zombie until the program ends, never fails the start.
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
    }
    return 0;
}

bool StartFailedForLackOfMemory(const QProcess &Process)
{
    // QProcess keeps the system's error only as text, the text of that very
    // error number, in the locale the program runs in.
    return Process.error() == QProcess::FailedToStart &&
           Process.errorString().contains(qt_error_string(ENOMEM));
}

} // namespace platform
