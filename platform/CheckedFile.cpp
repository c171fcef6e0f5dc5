#include "platform/CheckedFile.h"

#include "platform/AppPaths.h"
#include "platform/ConfinedFile.h"
#include "platform/RegularFile.h"
#include "platform/SaveJournal.h"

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
    if (m_fd >= 0 || m_journal)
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

    // A save on behalf of a tool that must stay inside a folder: the whole
    // text is written at commit through the folder's confined write.
    m_confined = ConfinedScope::folderFor(m_path, m_confinedRel);
    if (m_confined) {
        ConfinedResult r;
        const EntryKind kind = m_confined->kindOf(m_confinedRel, &r);
        if (r.refused())
            ConfinedScope::noteRefusal(*m_confined, r);
        if (!r) {
            setErrorString(r.message);
            m_failed = true;
            m_confined = nullptr;
            return false;
        }
        if (kind != EntryKind::Missing && kind != EntryKind::Regular)
            return fail(QStringLiteral("save over the non-regular file"), 0);
        QIODevice::open(WriteOnly | Unbuffered);
        return true;
    }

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
    bool away = false;
    if (m_fd < 0) {
        const int e = errno;
        m_temp.clear();
        // A file we may write in a folder we may not: its new text is put
        // together in our own private folder and written over it in place.
        const QString own = cacheFolder() + QStringLiteral("/saves");
        if (!m_exists || (e != EACCES && e != EPERM) || !ensurePrivateFolder(cacheFolder()) ||
            !ensurePrivateFolder(own))
            return fail(QStringLiteral("create a temporary file beside"), e);
        m_temp = QFile::encodeName(own) + "/." + base + ".XXXXXX";
        m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
        if (m_fd < 0) {
            const int e2 = errno;
            m_temp.clear();
            return fail(QStringLiteral("create a temporary file for"), e2);
        }
        away = true;
    }
    // Recorded, so that the next start removes the copy if this save is cut
    // short; a record that cannot be made (a full cache folder) does not
    // stop an ordinary save.
    if (!m_syncDeferred)
        m_journal = SaveJournal::begin(m_target, m_temp);

    // A file that rename() would take from its owner (we may write it, but
    // cannot give a new file to its owner or group) is overwritten in place
    // at the end. Other hard links keep the old text, as with any rename.
    m_inPlace = away;
    struct stat mine {};
    if (!away && m_exists && ::fstat(m_fd, &mine) == 0 &&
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
    if (m_confined && !m_failed) {
        m_buffer.append(data, len);
        return len;
    }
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
    if (!m_backup.isEmpty()) {
        ::unlink(m_backup.constData());
        m_backup.clear();
    }
    m_journal.reset();
}

void CheckedFile::cancel()
{
    m_confined = nullptr;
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
    if (m_confined) {
        const ConfinedResult r =
            m_failed ? ConfinedResult{}
                     : m_confined->writeFile(m_confinedRel, m_buffer, m_newFileMode);
        if (r.refused())
            ConfinedScope::noteRefusal(*m_confined, r);
        if (!r && !m_failed) {
            m_failed = true;
            setErrorString(r.message);
        }
        const bool ok = !m_failed;
        m_confined = nullptr;
        m_buffer.clear();
        if (isOpen())
            QIODevice::close();
        return ok;
    }
    if (m_fd < 0) {
        if (!m_failed)
            fail(QStringLiteral("save"), EBADF);
        return false;
    }
    const bool ok = !m_failed && drain() && (m_inPlace ? commitInPlace() : commitByRename());
    if (!ok)
        dropTemporary(); // copies kept after a failed overwrite in place are named no more

    m_buffer.clear();
    if (isOpen())
        QIODevice::close();
    return ok;
}

bool CheckedFile::commitByRename()
{
    mode_t mode = m_mode;
    if (!m_exists)
        mode = m_newFileMode >= 0 ? mode_t(m_newFileMode) : mode_t(0666 & ~newFileModeMask());
    // After fchown, which clears set-id bits. File systems without Unix
    // permissions (a FAT stick) refuse; their files all share one mode, so
    // only a result wider than asked for is a failure.
    if (::fchmod(m_fd, mode) != 0) {
        const int e = errno;
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || (st.st_mode & ~mode & 0077) != 0)
            return fail(QStringLiteral("set the permissions of"), e);
    }
    if (!m_syncDeferred && ::fsync(m_fd) != 0)
        return fail(QStringLiteral("write"), errno);
    const int fd = m_fd;
    m_fd = -1;
    // Network file systems may report a failed write only here.
    if (::close(fd) != 0)
        return fail(QStringLiteral("write"), errno);
    if (::rename(m_temp.constData(), m_target.constData()) != 0)
        return fail(QStringLiteral("replace"), errno);
    m_temp.clear();
    m_journal.reset();
    if (!m_syncDeferred)
        syncFolder(folderOf(m_target));
    return true;
}

bool syncFileSystemOf(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::syncfs(fd) == 0;
    const int e = errno;
    if (fd >= 0)
        ::close(fd);
    if (!ok && error)
        *error = QStringLiteral("Cannot write \"%1\" to disk: %2").arg(path, errnoText(e));
    return ok;
}

bool CheckedFile::keepOldText(QString *why)
{
    auto refuse = [&](int e) {
        *why = errnoText(e);
        if (!m_backup.isEmpty()) {
            ::unlink(m_backup.constData());
            m_backup.clear();
        }
        return false;
    };
    if (!m_journal) {
        *why = QStringLiteral("the save cannot be recorded in \"%1\"")
                   .arg(cacheFolder() + QStringLiteral("/saves"));
        return false;
    }
    const int in = ::open(m_target.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return refuse(errno);
    QByteArray base = m_target.mid(m_target.lastIndexOf('/') + 1);
    if (base.size() > kMaxTempBase)
        base.truncate(kMaxTempBase);
    m_backup = folderOf(m_temp) + "/." + base + ".XXXXXX";  // beside the new text
    const int out = ::mkostemp(m_backup.data(), O_CLOEXEC); // 0600: the old text stays ours
    if (out < 0) {
        const int e = errno;
        ::close(in);
        m_backup.clear();
        return refuse(e);
    }
    char chunk[64 * 1024];
    int e = 0;
    for (;;) {
        const ssize_t n = ::read(in, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            e = errno;
            break;
        }
        if (n == 0)
            break;
        if (!writeWhole(out, chunk, n)) {
            e = errno ? errno : ENOSPC;
            break;
        }
    }
    ::close(in);
    if (!e && ::fsync(out) != 0)
        e = errno;
    if (::close(out) != 0 && !e)
        e = errno;
    if (e)
        return refuse(e);
    if (!m_journal->recordBackup(m_backup))
        return refuse(errno ? errno : EIO);
    return true;
}

bool CheckedFile::commitInPlace()
{
    if (::fsync(m_fd) != 0)
        return fail(QStringLiteral("write"), errno);
    // The old text is kept whole before a byte of it is overwritten: a kill
    // in the middle must not leave a file mixed from two versions.
    QString why;
    if (!keepOldText(&why)) {
        fail(QStringLiteral("keep a copy of the old text of"), 0);
        setErrorString(errorString() + QStringLiteral(" before overwriting it in place: ") + why +
                       QStringLiteral(". The file was left as it was."));
        return false;
    }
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

    // Past this point the original is partly overwritten: the old text goes
    // back from its copy. Should even that fail, both copies stay (and the
    // record, for the next start), and the message says where.
    auto damaged = [&](int e, bool closeOut) {
        if (closeOut)
            ::close(out);
        fail(QStringLiteral("overwrite"), e);
        QByteArray old;
        QFile backup(QFile::decodeName(m_backup));
        const int back = ::open(m_target.constData(), O_WRONLY | O_CLOEXEC);
        bool restored = false;
        if (back >= 0 && backup.open(QIODevice::ReadOnly)) {
            old = backup.readAll();
            restored = backup.error() == QFileDevice::NoError &&
                       writeWhole(back, old.constData(), old.size()) &&
                       ::ftruncate(back, off_t(old.size())) == 0 && ::fsync(back) == 0;
        }
        if (back >= 0 && ::close(back) != 0)
            restored = false;
        if (restored) {
            setErrorString(errorString() + QStringLiteral(". The file was put back as it was."));
            return false; // commit() drops the copies and the record
        }
        setErrorString(errorString() +
                       QStringLiteral(". Its old text was kept in \"%1\", the new text in \"%2\"")
                           .arg(QFile::decodeName(m_backup), QFile::decodeName(m_temp)));
        ::close(m_fd);
        m_fd = -1;
        m_temp.clear();
        m_backup.clear();
        m_journal->keep(); // the next start puts the old text back
        m_journal.reset();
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
        if (const auto &hook = inPlaceWriteHook())
            hook(at);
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
