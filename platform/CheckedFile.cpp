#include "platform/CheckedFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr qint64 kBufferSize = 64 * 1024;
constexpr int kMaxLinkHops = 40;
// Room for "." + name + ".XXXXXX" within the usual 255-byte name limit.
constexpr qsizetype kMaxTempBase = 200;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

// Follows symbolic links to the file a save must replace, so the link itself
// survives. A dangling link yields the path it points to: saving creates it.
bool resolveLinks(QByteArray &path, int &error)
{
    for (int hops = 0; hops < kMaxLinkHops; ++hops) {
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINVAL || errno == ENOENT)
                return true; // not a link, or nothing there yet
            error = errno;
            return false;
        }
        if (size_t(n) >= sizeof buf) {
            error = ENAMETOOLONG;
            return false;
        }
        QByteArray link(buf, n);
        path = link.startsWith('/') ? link : folderOf(path) + '/' + link;
    }
    error = ELOOP;
    return false;
}

mode_t currentUmask()
{
    // umask() can only be read by setting it, which would race with other
    // threads creating files; the kernel reports it here instead.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines)
            if (line.startsWith("Umask:"))
                return mode_t(std::strtoul(line.mid(6).trimmed().constData(), nullptr, 8));
    }
    return 022;
}

void syncFolder(const QByteArray &folder)
{
    // Makes the rename itself durable. Some file systems cannot sync a folder;
    // the new file is complete either way, so this is not a save failure.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

CheckedFile::CheckedFile(const QString &path) : m_path(path) {}

CheckedFile::~CheckedFile()
{
    if (m_fd >= 0)
        cancel();
}

bool CheckedFile::fail(const QString &what, int error)
{
    m_failed = true;
    QString text = QStringLiteral("Cannot %1 \"%2\"").arg(what, m_path);
    if (error)
        text += QStringLiteral(": ") + errnoText(error);
    setErrorString(text);
    return false;
}

bool CheckedFile::open(OpenMode mode)
{
    if (isOpen() || m_fd >= 0)
        return fail(QStringLiteral("open twice"), 0);
    m_failed = false;
    m_written = 0;
    m_buffer.clear();
    if ((mode & (ReadOnly | Append)) || !(mode & WriteOnly))
        return fail(QStringLiteral("open for anything but writing"), EINVAL);
    if (m_path.isEmpty())
        return fail(QStringLiteral("save"), ENOENT);

    m_target = QFile::encodeName(m_path);
    int error = 0;
    if (!resolveLinks(m_target, error))
        return fail(QStringLiteral("save"), error);

    struct stat st {};
    m_exists = ::stat(m_target.constData(), &st) == 0;
    if (!m_exists && errno != ENOENT)
        return fail(QStringLiteral("save"), errno);
    if (m_exists) {
        if (!S_ISREG(st.st_mode))
            return fail(QStringLiteral("save over the non-regular file"), 0);
        if (::access(m_target.constData(), W_OK) != 0)
            return fail(QStringLiteral("write"), errno);
        m_mode = st.st_mode & 07777;
    }

    const QByteArray folder = folderOf(m_target);
    QByteArray base = m_target.mid(m_target.lastIndexOf('/') + 1);
    if (base.size() > kMaxTempBase)
        base.truncate(kMaxTempBase);
    m_temp = folder + "/." + base + ".XXXXXX";
    m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
    if (m_fd < 0) {
        const int e = errno;
        m_temp.clear();
        return fail(QStringLiteral("create a temporary file beside"), e);
    }

    // A file that rename() would take from its owner (we may write it, but
    // cannot give a new file to its owner or group) is overwritten in place
    // at the end. Other hard links keep the old text, as with any rename.
    m_inPlace = false;
    struct stat mine {};
    if (m_exists && ::fstat(m_fd, &mine) == 0 &&
        (mine.st_uid != st.st_uid || mine.st_gid != st.st_gid))
        m_inPlace = ::fchown(m_fd, st.st_uid, st.st_gid) != 0;

    m_buffer.reserve(kBufferSize);
    QIODevice::open(WriteOnly | Unbuffered);
    return true;
}

bool CheckedFile::writeAll(const char *data, qint64 len)
{
    while (len > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(len));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(QStringLiteral("write"), errno);
        }
        if (n == 0)
            return fail(QStringLiteral("write"), ENOSPC);
        data += n;
        len -= n;
        m_written += n;
    }
    return true;
}

bool CheckedFile::drain()
{
    if (m_buffer.isEmpty())
        return true;
    const bool ok = writeAll(m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    return ok;
}

qint64 CheckedFile::writeData(const char *data, qint64 len)
{
    if (m_failed || m_fd < 0)
        return -1;
    if (len >= kBufferSize) {
        if (!drain() || !writeAll(data, len))
            return -1;
        return len;
    }
    m_buffer.append(data, len);
    if (m_buffer.size() >= kBufferSize && !drain())
        return -1;
    return len;
}

void CheckedFile::dropTemporary()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(m_temp.constData());
        m_temp.clear();
    }
}

void CheckedFile::cancel()
{
    dropTemporary();
    m_buffer.clear();
    if (isOpen())
        QIODevice::close();
}

void CheckedFile::close()
{
    cancel();
}

bool CheckedFile::commit()
{
    if (m_fd < 0) {
        if (!m_failed)
            fail(QStringLiteral("save"), EBADF);
        return false;
    }
    const bool ok = !m_failed && drain() && (m_inPlace ? commitInPlace() : commitByRename());
    if (!ok) {
        // A copy kept after a failed overwrite in place is no longer ours.
        if (m_fd >= 0 || !m_temp.isEmpty())
            dropTemporary();
    }
    m_buffer.clear();
    if (isOpen())
        QIODevice::close();
    return ok;
}

bool CheckedFile::commitByRename()
{
    mode_t mode = m_mode;
    if (!m_exists)
        mode = m_newFileMode >= 0 ? mode_t(m_newFileMode) : mode_t(0666 & ~currentUmask());
    // After fchown, which clears set-id bits. File systems without Unix
    // permissions (a FAT stick) refuse; their files all share one mode, so
    // only a result wider than asked for is a failure.
    if (::fchmod(m_fd, mode) != 0) {
        const int e = errno;
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || (st.st_mode & ~mode & 0077) != 0)
            return fail(QStringLiteral("set the permissions of"), e);
    }
    if (::fsync(m_fd) != 0)
        return fail(QStringLiteral("write"), errno);
    const int fd = m_fd;
    m_fd = -1;
    // Network file systems may report a failed write only here.
    if (::close(fd) != 0)
        return fail(QStringLiteral("write"), errno);
    if (::rename(m_temp.constData(), m_target.constData()) != 0)
        return fail(QStringLiteral("replace"), errno);
    m_temp.clear();
    syncFolder(folderOf(m_target));
    return true;
}

bool CheckedFile::commitInPlace()
{
    if (::fsync(m_fd) != 0)
        return fail(QStringLiteral("write"), errno);
    const int out = ::open(m_target.constData(), O_WRONLY | O_CLOEXEC);
    if (out < 0)
        return fail(QStringLiteral("write"), errno);
    struct stat st {};
    ::fstat(out, &st);
    // Reserve every block the new text needs before touching the old one, so
    // a full disk fails here with the original still whole.
    if (m_written > 0 && ::fallocate(out, FALLOC_FL_KEEP_SIZE, 0, off_t(m_written)) != 0) {
        const int e = errno;
        const bool unsupported = e == EOPNOTSUPP || e == ENOSYS;
        if (!unsupported || m_written > st.st_size) {
            ::close(out);
            return fail(QStringLiteral("make room to overwrite"), e);
        }
    }

    // Past this point the original is partly overwritten: the complete new
    // text stays in the temporary file, and the message says where.
    auto damaged = [&](int e, bool closeOut) {
        if (closeOut)
            ::close(out);
        const QString kept = QFile::decodeName(m_temp);
        ::close(m_fd);
        m_fd = -1;
        m_temp.clear();
        fail(QStringLiteral("overwrite"), e);
        setErrorString(errorString() +
                       QStringLiteral(". The new text was kept in \"%1\"").arg(kept));
        return false;
    };

    char chunk[64 * 1024];
    qint64 at = 0;
    while (at < m_written) {
        const size_t want = size_t(std::min<qint64>(qint64(sizeof chunk), m_written - at));
        const ssize_t n = ::pread(m_fd, chunk, want, off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : EIO;
            if (at > 0)
                return damaged(e, true);
            ::close(out);
            return fail(QStringLiteral("read back the new text of"), e);
        }
        qint64 done = 0;
        while (done < n) {
            const ssize_t w = ::pwrite(out, chunk + done, size_t(n - done), off_t(at + done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return damaged(w < 0 ? errno : ENOSPC, true);
            done += w;
        }
        at += n;
    }
    if (::ftruncate(out, off_t(m_written)) != 0 || ::fsync(out) != 0)
        return damaged(errno, true);
    if (::close(out) != 0)
        return damaged(errno, false);
    dropTemporary();
    return true;
}

bool writeFileChecked(const QString &path, QByteArrayView bytes, QString *error, int newFileMode)
{
    CheckedFile file(path);
    file.setNewFileMode(newFileMode);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok)
        ok = file.write(bytes.data(), bytes.size()) == bytes.size() && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

bool copyFileChecked(const QString &from, const QString &to, QString *error)
{
    QFile source(from);
    struct stat st {};
    if (!source.open(QIODevice::ReadOnly) || ::fstat(source.handle(), &st) != 0) {
        if (error)
            *error = QStringLiteral("Cannot read \"%1\": %2").arg(from, source.errorString());
        return false;
    }
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError || bytes.size() != st.st_size) {
        if (error)
            *error = QStringLiteral("Cannot read \"%1\": %2").arg(from, source.errorString());
        return false;
    }
    return writeFileChecked(to, bytes, error, int(st.st_mode & 0777));
}

} // namespace platform
