/*
 * Puts finished downloads in place of their real files, one at a time or in the background.
 * CommitPartFile does the work for one file: it copies the mode and owner, syncs, then renames.
 * TPartCommitter runs that on a small thread pool, with the targets in progress and the failures
 * kept in a state shared with the jobs under one lock. Add queues a file, WaitFor blocks on one
 * target, and Finish drains the pool and hands over the failures.
 */
#include "publishing/ftp/localfiles.h"

#include "foundation/threadhandoff.h"
#include "platform/CheckedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QThreadPool>
#include <QWaitCondition>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace publishing {

QString PartFileName(const QString &LocalName)
{
    return LocalName + QStringLiteral(".part");
}

bool CommitPartFile(const QString &Part, const QString &Target, QString *Error)
{
    const auto fail = [&](const QString &Why) {
        if (Error)
            *Error = Why;
        return false;
    };
    // A link stays a link: the file it points at is the one replaced.
    QString target = Target;
    const QFileInfo info(Target);
    if (info.isSymLink()) {
        const QString resolved = info.symLinkTarget();
        if (!resolved.isEmpty())
            target = resolved;
    }
    // From here on the resolved name is used, so the rename replaces the file behind a link and
    // not the link.
    const QByteArray part = QFile::encodeName(Part), dest = QFile::encodeName(target);
    const int fd = ::open(part.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(strerror(errno)));
    // When the target does not exist yet, stat fails and the part file keeps its own mode and
    // owner.
    struct stat old {};
    if (::stat(dest.constData(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Not ours to give away: the copy keeps our ownership.
        }
    }
    if (::fsync(fd) != 0) {
        // Saved first because close may overwrite errno.
        const int e = errno;
        ::close(fd);
        return fail(QString::fromLocal8Bit(strerror(e)));
    }
    ::close(fd);
    if (::rename(part.constData(), dest.constData()) == 0)
        return true;
    // EXDEV can arise when the link leads to another file system, where rename cannot move data.
    if (errno != EXDEV)
        return fail(QString::fromLocal8Bit(strerror(errno)));
    // Another file system: copied through the checked writer instead.
    QString why;
    if (!platform::copyFileChecked(Part, target, &why))
        return fail(why);
    QFile::remove(Part);
    return true;
}

struct TPartCommitter::TState {
    QThreadPool Pool;
    QMutex Lock;
    QWaitCondition Done;
    QSet<QString> Pending;
    QList<TFailure> Failures;
};

TPartCommitter::TPartCommitter() : FState(std::make_shared<TState>())
{
    // Syncs of several files at once let the disk merge its flushes.
    FState->Pool.setMaxThreadCount(4);
}

TPartCommitter::~TPartCommitter()
{
    Finish();
}

void TPartCommitter::Add(const QString &Part, const QString &Target, std::function<void()> After)
{
    // The job holds its own reference to the state, not a pointer to the committer.
    std::shared_ptr<TState> state = FState;
    {
        QMutexLocker guard(&state->Lock);
        // Done is woken for whichever target finishes, so the condition is tested again after each
        // wake.
        while (state->Pending.contains(Target))
            foundation::WaitUnlocked(state->Done, state->Lock);
        state->Pending.insert(Target);
    }
    foundation::StartPooled(state->Pool, [state, Part, Target, After] {
        QString why;
        const bool ok = CommitPartFile(Part, Target, &why);
        // After runs without the lock and before Target leaves Pending, so a caller released by
        // WaitFor finds its work done too.
        if (ok && After)
            After();
        QMutexLocker guard(&state->Lock);
        if (!ok)
            state->Failures.append({Target, why});
        state->Pending.remove(Target);
        state->Done.wakeAll();
    });
}

void TPartCommitter::WaitFor(const QString &Target)
{
    QMutexLocker guard(&FState->Lock);
    while (FState->Pending.contains(Target))
        foundation::WaitUnlocked(FState->Done, FState->Lock);
}

QList<TPartCommitter::TFailure> TPartCommitter::Finish()
{
    // Waits before locking: the jobs need the lock to record their result, and holding it here
    // would deadlock.
    FState->Pool.waitForDone();
    QMutexLocker guard(&FState->Lock);
    // The list is emptied as it is returned, so a second call reports only newer failures.
    return std::exchange(FState->Failures, {});
}

} // namespace publishing
