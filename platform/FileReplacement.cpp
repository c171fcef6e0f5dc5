#include "platform/FileReplacement.h"

#include "platform/AppPaths.h"
#include "platform/ConfinedFile.h"
#include "platform/RegularFile.h"
#include "platform/SaveJournal.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Room for "." + name + ".XXXXXX" within the usual 255-byte name limit.
constexpr qsizetype kReplaceTempBase = 200;
constexpr int kReplaceTempAttempts = 100;

QString replaceErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray replaceTempName(const QByteArray &base)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = "." + base.left(kReplaceTempBase) + ".";
    for (int i = 0; i < 6; ++i)
        name += kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
    return name;
}

QByteArray replaceFolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

void replaceSyncFolder(int folder)
{
    // Makes the rename durable; a file system that cannot sync a folder
    // still has the complete new file.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Reads everything from Fd (closed here) into Out.
bool replaceReadAll(int fd, QByteArray &out)
{
    out.clear();
    char chunk[64 * 1024];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        out.append(chunk, n);
    }
    ::close(fd);
    return ok;
}

} // namespace

FileReplacement::FileReplacement() = default;

FileReplacement::~FileReplacement()
{
    cancel();
}

bool FileReplacement::fail(const QString &what, int error)
{
    m_errno = error;
    m_error = QStringLiteral("Cannot %1 \"%2\"").arg(what, m_shown);
    if (error)
        m_error += QStringLiteral(": ") + replaceErrnoText(error);
    return false;
}

bool FileReplacement::createCopy(Copy &copy, int &fd, bool away)
{
    fd = -1;
    if (away) {
        QByteArray base = m_name.left(kReplaceTempBase);
        copy.path = QFile::encodeName(cacheFolder() + QStringLiteral("/saves")) + "/." + base +
                    ".XXXXXX";
        copy.inFolder = false;
        fd = ::mkostemp(copy.path.data(), O_CLOEXEC); // 0600: the copies stay ours
        if (fd < 0)
            copy.path.clear();
        return fd >= 0;
    }
    for (int i = 0; i < kReplaceTempAttempts && fd < 0; ++i) {
        copy.name = replaceTempName(m_name);
        fd = ::openat(m_folder, copy.name.constData(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int e = errno;
        copy = Copy();
        errno = e;
        return false;
    }
    copy.inFolder = true;
    copy.path = replaceFolderOf(m_target) + '/' + copy.name;
    return true;
}

void FileReplacement::removeCopy(Copy &copy)
{
    if (copy.empty())
        return;
    if (copy.inFolder)
        ::unlinkat(m_folder, copy.name.constData(), 0);
    else
        ::unlink(copy.path.constData());
    copy = Copy();
}

bool FileReplacement::begin(int folder, const QByteArray &name, const QString &shownName,
                            const QByteArray &target, int newFileMode, bool syncDeferred)
{
    cancel();
    m_folder = folder;
    m_name = name;
    m_shown = shownName;
    m_target = target;
    m_newFileMode = newFileMode;
    m_syncDeferred = syncDeferred;
    m_written = 0;
    m_error.clear();
    m_errno = 0;
    m_link = m_notRegular = m_exists = m_inPlace = false;
    if (name.isEmpty() || name.contains('/') || name == "." || name == "..")
        return fail(QStringLiteral("save"), EINVAL);

    struct stat st {};
    m_exists = ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!m_exists && errno != ENOENT)
        return fail(QStringLiteral("save"), errno);
    if (m_exists && S_ISLNK(st.st_mode)) {
        m_link = true;
        return fail(QStringLiteral("save over the link"), ELOOP);
    }
    if (m_exists && !S_ISREG(st.st_mode)) {
        m_notRegular = true;
        return fail(QStringLiteral("save over the non-regular file"), 0);
    }
    if (m_exists) {
        if (::faccessat(folder, name.constData(), W_OK, 0) != 0)
            return fail(QStringLiteral("write"), errno);
        m_mode = st.st_mode & 07777;
    }

    bool away = false;
    if (!createCopy(m_temp, m_fd, false)) {
        const int e = errno;
        // A file we may write in a folder we may not: its new text is put
        // together in our own private folder and written over it in place.
        if (!m_exists || (e != EACCES && e != EPERM) || !ensurePrivateFolder(cacheFolder()) ||
            !ensurePrivateFolder(cacheFolder() + QStringLiteral("/saves")))
            return fail(QStringLiteral("create a temporary file beside"), e);
        if (!createCopy(m_temp, m_fd, true))
            return fail(QStringLiteral("create a temporary file for"), errno);
        away = true;
    }
    // Recorded, so that the next start removes the copy if this save is cut
    // short; a record that cannot be made (a full cache folder) does not
    // stop an ordinary save.
    if (!m_syncDeferred)
        m_journal = SaveJournal::begin(m_target, m_temp.path);

    // A file that a rename would take from its owner (we may write it, but
    // cannot give a new file to its owner or group) is overwritten in place
    // at the end. Other hard links keep the old text, as with any rename.
    m_inPlace = away;
    struct stat mine {};
    if (!away && m_exists && ::fstat(m_fd, &mine) == 0 &&
        (mine.st_uid != st.st_uid || mine.st_gid != st.st_gid))
        m_inPlace = ::fchown(m_fd, st.st_uid, st.st_gid) != 0;
    return true;
}

bool FileReplacement::write(const char *data, qint64 len)
{
    if (m_fd < 0)
        return fail(QStringLiteral("write"), EBADF);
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

void FileReplacement::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    removeCopy(m_temp);
    removeCopy(m_backup);
    m_journal.reset();
}

bool FileReplacement::commit()
{
    if (m_fd < 0) {
        if (m_error.isEmpty())
            fail(QStringLiteral("save"), EBADF);
        return false;
    }
    const bool ok = m_inPlace ? commitInPlace() : commitByRename();
    if (!ok)
        cancel(); // copies kept after a failed overwrite in place are named no more
    return ok;
}

bool FileReplacement::commitByRename()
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
    // Within one folder descriptor: the name is replaced as an entry of that
    // folder (a link put there meanwhile is replaced, never followed).
    if (::renameat(m_folder, m_temp.name.constData(), m_folder, m_name.constData()) != 0)
        return fail(QStringLiteral("replace"), errno);
    m_temp = Copy();
    m_journal.reset();
    if (!m_syncDeferred)
        replaceSyncFolder(m_folder);
    return true;
}

bool FileReplacement::keepOldText(QString *why)
{
    auto refuse = [&](int e) {
        *why = replaceErrnoText(e);
        removeCopy(m_backup);
        return false;
    };
    if (!m_journal) {
        *why = QStringLiteral("the save cannot be recorded in \"%1\"")
                   .arg(cacheFolder() + QStringLiteral("/saves"));
        return false;
    }
    const int in =
        ::openat(m_folder, m_name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return refuse(errno);
    int out = -1;
    if (!createCopy(m_backup, out, !m_temp.inFolder)) { // beside the new text
        const int e = errno;
        ::close(in);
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
    if (!m_journal->recordBackup(m_backup.path))
        return refuse(errno ? errno : EIO);
    return true;
}

bool FileReplacement::restoreOldText()
{
    const int in = m_backup.inFolder
                       ? ::openat(m_folder, m_backup.name.constData(), O_RDONLY | O_CLOEXEC)
                       : ::open(m_backup.path.constData(), O_RDONLY | O_CLOEXEC);
    QByteArray old;
    if (in < 0 || !replaceReadAll(in, old))
        return false;
    const int back = ::openat(m_folder, m_name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (back < 0)
        return false;
    bool restored = writeWhole(back, old.constData(), old.size()) &&
                    ::ftruncate(back, off_t(old.size())) == 0 && ::fsync(back) == 0;
    if (::close(back) != 0)
        restored = false;
    return restored;
}

bool FileReplacement::commitInPlace()
{
    if (::fsync(m_fd) != 0)
        return fail(QStringLiteral("write"), errno);
    // The old text is kept whole before a byte of it is overwritten: a kill
    // in the middle must not leave a file mixed from two versions.
    QString why;
    if (!keepOldText(&why)) {
        fail(QStringLiteral("keep a copy of the old text of"), 0);
        m_error += QStringLiteral(" before overwriting it in place: ") + why +
                   QStringLiteral(". The file was left as it was.");
        return false;
    }
    const int out = ::openat(m_folder, m_name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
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
        if (restoreOldText()) {
            m_error += QStringLiteral(". The file was put back as it was.");
            return false; // commit() drops the copies and the record
        }
        m_error += QStringLiteral(". Its old text was kept in \"%1\", the new text in \"%2\"")
                       .arg(QFile::decodeName(m_backup.path), QFile::decodeName(m_temp.path));
        ::close(m_fd);
        m_fd = -1;
        m_temp = Copy();
        m_backup = Copy();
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
    cancel(); // the copies and the record are no longer needed
    return true;
}

} // namespace platform
