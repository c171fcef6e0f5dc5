/*
 * Gathers written bytes in memory and hands them to a FileReplacement, which puts them in the
 * file's place only on commit. open() finds the folder, either beneath a confining scope or by
 * following links, and starts the replacement there; writes then pass through the buffer. The
 * first failure sticks until the next open(), so later writes and commit() fail too. Every way out
 * ends in cancel(), which releases the replacement, the folder and the buffer.
 */
#include "platform/CheckedFile.h"

#include "platform/AppPaths.h"
#include "platform/ConfinedFile.h"
#include "platform/FileReplacement.h"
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

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// "a/b.txt" gives "a", "/b.txt" gives "/" and "b.txt" gives ".".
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
    // The last look must find something that is no link: a chain of 39 links resolves, one of 40
    // ends in ELOOP.
    for (int hops = 0; hops < kMaxLinkHops; ++hops) {
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINVAL || errno == ENOENT)
                return true; // not a link, or nothing there yet
            error = errno;
            return false;
        }
        // readlink cuts a long target off without an error, so a full buffer may hold only part of
        // it.
        if (size_t(n) >= sizeof buf) {
            error = ENAMETOOLONG;
            return false;
        }
        QByteArray link(buf, n);
        // A relative target counts from the link's own folder: "/a/l" pointing to "../b" becomes
        // "/a/../b".
        path = link.startsWith('/') ? link : folderOf(path) + '/' + link;
    }
    error = ELOOP;
    return false;
}

} // namespace

CheckedFile::CheckedFile(const QString &path) : m_path(path) {}

CheckedFile::~CheckedFile()
{
    cancel();
}

bool CheckedFile::fail(const QString &what, int error)
{
    QString text = QStringLiteral("Cannot %1 \"%2\"").arg(what, m_path);
    if (error)
        text += QStringLiteral(": ") + errnoText(error);
    return failWith(text);
}

// Sets the flag that blocks writes and commit(), and returns false so that callers can pass it
// straight on.
bool CheckedFile::failWith(const QString &text)
{
    m_failed = true;
    setErrorString(text);
    return false;
}

void CheckedFile::dropFolder()
{
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
}

bool CheckedFile::open(OpenMode mode)
{
    // Refused through fail(), so a second open() also marks the save already running as failed.
    if (isOpen() || m_replace)
        return fail(QStringLiteral("open twice"), 0);
    m_failed = false;
    m_buffer.clear();
    // ReadWrite contains ReadOnly and is refused as well.
    if ((mode & (ReadOnly | Append)) || !(mode & WriteOnly))
        return fail(QStringLiteral("open for anything but writing"), EINVAL);
    if (m_path.isEmpty())
        return fail(QStringLiteral("save"), ENOENT);

    QByteArray name, target;
    QString shown = m_path;
    // A save on behalf of a tool that must stay inside a folder: the file's
    // folder is reached beneath it, no link followed.
    QString rel;
    m_confined = ConfinedScope::folderFor(m_path, rel);
    if (m_confined) {
        const ConfinedResult r = m_confined->openContainingFolder(rel, false, m_folder, name);
        if (!r) {
            // Noted while m_confined is still set, because the scope is found by the address of
            // its folder.
            if (r.refused())
                ConfinedScope::noteRefusal(*m_confined, r);
            m_confined = nullptr;
            return failWith(r.message);
        }
        target = QFile::encodeName(m_confined->fullPathOf(rel));
        shown = rel;
    } else {
        target = QFile::encodeName(m_path);
        int error = 0;
        if (!resolveLinks(target, error))
            return fail(QStringLiteral("save"), error);
        // O_PATH is enough to reach names in the folder and needs no read permission on it.
        m_folder = ::open(folderOf(target).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (m_folder < 0)
            return fail(QStringLiteral("create a temporary file beside"), errno);
        // Without a slash lastIndexOf gives -1, so the name starts at 0 and is the whole path.
        name = target.mid(target.lastIndexOf('/') + 1);
    }

    m_replace = std::make_unique<FileReplacement>();
    if (!m_replace->begin(m_folder, name, shown, target, m_newFileMode, m_syncDeferred)) {
        // The reason is taken from the replacement before reset() destroys it.
        QString why = m_replace->errorString();
        if (m_confined) {
            ConfinedResult r = m_confined->refusalOf(rel, *m_replace);
            if (r.refused())
                ConfinedScope::noteRefusal(*m_confined, r);
            if (!r.message.isEmpty())
                why = r.message;
        }
        m_replace.reset();
        dropFolder();
        m_confined = nullptr;
        return failWith(why);
    }
    m_buffer.reserve(kBufferSize);
    // Comes last, so isOpen() is true only once the replacement has begun. Unbuffered, as m_buffer
    // already gathers the writes.
    QIODevice::open(WriteOnly | Unbuffered);
    return true;
}

// Needs a running replacement whenever the buffer holds something. The buffer is emptied even on
// failure, as m_failed then keeps the save from being committed.
bool CheckedFile::drain()
{
    if (m_buffer.isEmpty())
        return true;
    const bool ok = m_replace->write(m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    if (!ok)
        failWith(m_replace->errorString());
    return ok;
}

qint64 CheckedFile::writeData(const char *data, qint64 len)
{
    if (m_failed || !m_replace)
        return -1;
    // A large block skips the buffer, but what is already held must go first to keep the bytes in
    // order.
    if (len >= kBufferSize) {
        if (!drain())
            return -1;
        if (!m_replace->write(data, len)) {
            failWith(m_replace->errorString());
            return -1;
        }
        return len;
    }
    m_buffer.append(data, len);
    // With 60000 bytes held, 10000 more make 70000, over the limit of 65536, and all go out. Below
    // it the bytes are only held, so their failure may show in a later write or in commit().
    if (m_buffer.size() >= kBufferSize && !drain())
        return -1;
    return len;
}

void CheckedFile::cancel()
{
    if (m_replace)
        m_replace->cancel();
    m_replace.reset();
    dropFolder();
    m_confined = nullptr;
    m_buffer.clear();
    // The base class is called by name: this class's close() calls cancel() and would recurse
    // without end.
    if (isOpen())
        QIODevice::close();
}

void CheckedFile::close()
{
    cancel();
}

bool CheckedFile::commit()
{
    if (!m_replace) {
        // After a failed open() its own message is kept; otherwise nothing was open, or the save
        // has already ended.
        if (!m_failed)
            fail(QStringLiteral("save"), EBADF);
        return false;
    }
    // One failed write is enough to keep the new content from being swapped in.
    bool ok = !m_failed && drain();
    if (ok && !m_replace->commit()) {
        ok = false;
        failWith(m_replace->errorString());
    }
    cancel();
    return ok;
}

bool syncFileSystemOf(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::syncfs(fd) == 0;
    // Saved before close(), which may change errno.
    const int e = errno;
    if (fd >= 0)
        ::close(fd);
    if (!ok && error)
        *error = QStringLiteral("Cannot write \"%1\" to disk: %2").arg(path, errnoText(e));
    return ok;
}

bool writeFileChecked(const QString &path, QByteArrayView bytes, QString *error, int newFileMode)
{
    CheckedFile file(path);
    file.setNewFileMode(newFileMode);
    bool ok = file.open(QIODevice::WriteOnly);
    // A short write skips commit(), and the destructor then drops the new content.
    if (ok)
        ok = file.write(bytes.data(), bytes.size()) == bytes.size() && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

bool copyFileChecked(const QString &from, const QString &to, QString *error)
{
    // Read as every read of the program is (confined under a ConfinedScope:
    // a backup made for an agent's save copies nothing through a link).
    QFile source(from);
    struct stat st {};
    QString why;
    if (!openRegularForReading(source, &why) || ::fstat(source.handle(), &st) != 0) {
        if (error)
            *error = why.isEmpty() ? QStringLiteral("Cannot read \"%1\": %2")
                                         .arg(from, source.errorString())
                                   : why;
        return false;
    }
    const QByteArray bytes = source.readAll();
    // A source that changed length meanwhile is refused: 1000 bytes at fstat but 900 read is no
    // whole copy.
    if (source.error() != QFileDevice::NoError || bytes.size() != st.st_size) {
        if (error)
            *error = QStringLiteral("Cannot read \"%1\": %2").arg(from, source.errorString());
        return false;
    }
    // The mask keeps the permission bits alone: 0100640 becomes 0640.
    return writeFileChecked(to, bytes, error, int(st.st_mode & 0777));
}

} // namespace platform
