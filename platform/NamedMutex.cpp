/*
 * Builds a named mutex from flock locks on three files per name: ".lock" is held shared by every
 * open handle, ".owner" exclusively by the owner, and ".gate" briefly around each test of ".lock".
 * A handle from create() is needed before ownership can be taken. Each lock lives as long as its
 * descriptor, so closing the descriptor is what releases it.
 */
#include "platform/NamedMutex.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

// Close-on-exec matters for the locks: a started program that inherited the descriptor would keep
// the lock alive. A symbolic link at the path makes the open fail.
int openLockFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int lockRetrying(int fd, int operation)
{
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// Testing whether a name is held means briefly taking its exclusive lock,
// and turning an exclusive lock into a shared one is not atomic. Both happen
// under the name's gate, so no test can slip into that gap.
class Gate {
public:
    explicit Gate(const QString &path) : m_fd(openLockFile(path))
    {
        if (m_fd >= 0 && lockRetrying(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Gate()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd;
};

} // namespace

NamedMutex::NamedMutex(const QString &folder, const QString &name) : m_folder(folder), m_name(name)
{
}

NamedMutex::~NamedMutex()
{
    close();
}

QString NamedMutex::path(const char *suffix) const
{
    return m_folder + QLatin1Char('/') + m_name + QLatin1String(suffix);
}

bool NamedMutex::create()
{
    // flock treats two opens of a file as rivals even within one process, so an old handle of this
    // object would look like another holder.
    close();
    m_existed = false;
    if (m_folder.isEmpty())
        return false;
    Gate gate(path(".gate"));
    if (!gate.ok())
        return false;
    const int fd = openLockFile(path(".lock"));
    if (fd < 0)
        return false;
    // The exclusive lock is granted only when nobody holds a shared one: with one handle open
    // elsewhere this fails with EWOULDBLOCK and the name counts as existing.
    if (lockRetrying(fd, LOCK_EX | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
    } else if (errno == EWOULDBLOCK) {
        m_existed = true;
    } else {
        ::close(fd);
        return false;
    }
    if (lockRetrying(fd, LOCK_SH) != 0) {
        ::close(fd);
        return false;
    }
    m_handle = fd;
    return true;
}

bool NamedMutex::acquire()
{
    return tryAcquire(-1);
}

bool NamedMutex::tryAcquire(int timeoutMs)
{
    if (m_handle < 0)
        return false;
    // Ownership does not nest: however often it was acquired, one release() gives it up.
    if (m_owner >= 0)
        return true;
    const int fd = openLockFile(path(".owner"));
    if (fd < 0)
        return false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Without a limit the kernel does the waiting.
        if (lockRetrying(fd, timeoutMs < 0 ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) {
            m_owner = fd;
            return true;
        }
        // The time is checked after a failed try, so a limit of 0 still makes one attempt, and 12
        // ms gives tries at roughly 0, 5, 10 and 15 ms.
        if (errno != EWOULDBLOCK || clock.elapsed() >= timeoutMs) {
            ::close(fd);
            return false;
        }
        QThread::msleep(5);
    }
}

void NamedMutex::release()
{
    if (m_owner >= 0) {
        ::close(m_owner);
        m_owner = -1;
    }
}

void NamedMutex::close()
{
    release();
    if (m_handle >= 0) {
        ::close(m_handle);
        m_handle = -1;
    }
}

bool NamedMutex::exists(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return false;
    const QString base = folder + QLatin1Char('/') + name;
    Gate gate(base + QStringLiteral(".gate"));
    if (!gate.ok())
        return false;
    const int fd = openLockFile(base + QStringLiteral(".lock"));
    if (fd < 0)
        return false;
    // errno means something only after a failed flock, hence the order. If the lock was granted,
    // the close below drops it.
    const bool held = lockRetrying(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace platform
