#include "platform/ConfinedFile.h"

#include "platform/FileReplacement.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<bool> g_walkOnly{false};
std::atomic<bool> g_noOpenat2{false};

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes a descriptor it owns when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd &&o) noexcept : m_fd(o.release()) {}
    Fd &operator=(Fd &&o) noexcept
    {
        if (this != &o) {
            reset();
            m_fd = o.release();
        }
        return *this;
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// The components of a relative path; false for "..", an absolute path or a NUL.
bool splitRelative(const QString &rel, QList<QByteArray> &parts)
{
    parts.clear();
    if (rel.startsWith(u'/') || rel.contains(QChar(0)))
        return false;
    for (const QString &p : rel.split(u'/', Qt::SkipEmptyParts)) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String(".."))
            return false;
        parts << QFile::encodeName(p);
    }
    return true;
}

// Whether Rel is beneath the root as it stands: not absolute, no ".." and no
// NUL (what splitRelative accepts), checked without splitting it.
bool plainRelative(const QString &rel)
{
    if (rel.isEmpty() || rel.startsWith(u'/'))
        return false;
    const qsizetype n = rel.size();
    const QChar *c = rel.constData();
    for (qsizetype i = 0; i < n; ++i) {
        if (c[i].unicode() == 0)
            return false;
        if (c[i] == u'.' && i + 1 < n && c[i + 1] == u'.' && (i == 0 || c[i - 1] == u'/') &&
            (i + 2 == n || c[i + 2] == u'/'))
            return false;
    }
    return true;
}

// Whether a path holds "//", a "." or ".." segment or a trailing "/".
bool needsCleaning(const QString &path)
{
    const qsizetype n = path.size();
    const QChar *c = path.constData();
    if (n > 1 && c[n - 1] == u'/')
        return true;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (c[i] != u'/')
            continue;
        if (c[i + 1] == u'/')
            return true;
        if (c[i + 1] == u'.' && (i + 2 == n || c[i + 2] == u'/' ||
                                 (c[i + 2] == u'.' && (i + 3 == n || c[i + 3] == u'/'))))
            return true;
    }
    return false;
}

QByteArray joined(const QList<QByteArray> &parts, qsizetype count)
{
    QByteArray out;
    for (qsizetype i = 0; i < count; ++i) {
        if (i)
            out += '/';
        out += parts[i];
    }
    return out;
}

// Whether a name as text may stand for another name on disk: the text a
// listing shows for a name that is no UTF-8 (U+FFFD for each stray byte), or
// that holds control characters (shown as their pictures, U+2400 on).
bool mayBeShownName(const QByteArray &encoded)
{
    // U+FFFD is EF BF BD in UTF-8; U+2400 to U+2421 are E2 90 80 to E2 90 A1.
    return encoded.contains("\xEF\xBF\xBD") || encoded.contains("\xE2\x90");
}

// The entry of Dir that Encoded names: itself when it exists, else the one
// entry whose name, decoded or as shown, reads as Encoded does (a name that
// is no UTF-8, given back as a listing showed it). Encoded when none or more
// than one does.
QByteArray nativeEntryName(int dir, const QByteArray &encoded)
{
    if (!mayBeShownName(encoded))
        return encoded;
    struct stat st {};
    if (::fstatat(dir, encoded.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return encoded;
    const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return encoded;
    DIR *d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return encoded;
    }
    const QString text = QString::fromUtf8(encoded);
    QByteArray found;
    int matches = 0;
    while (const dirent *e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        const QString decoded = QFile::decodeName(name);
        if (decoded == text || shownFileName(decoded) == text) {
            found = name;
            ++matches;
        }
    }
    ::closedir(d);
    return matches == 1 ? found : encoded;
}

ConfinedResult done()
{
    return {};
}

ConfinedResult failed(const QString &what, const QString &rel, int error)
{
    ConfinedResult r;
    r.outcome = ConfinedResult::Failed;
    r.error = error;
    r.message = QStringLiteral("Cannot %1 \"%2\"").arg(what, rel);
    if (error)
        r.message += QStringLiteral(": ") + systemErrorText(error);
    r.message += u'.';
    return r;
}

ConfinedResult refusedLink(const QString &rel, const QString &link)
{
    ConfinedResult r;
    r.outcome = ConfinedResult::Refused;
    r.error = ELOOP;
    const QString why = QStringLiteral("; links inside the project are not followed, so that "
                                       "none can lead out of it.");
    if (link == rel)
        r.message = QStringLiteral("\"%1\" is a symbolic link").arg(rel) + why;
    else if (link.isEmpty()) // gone again by the time it was looked for
        r.message = QStringLiteral("\"%1\" goes through a symbolic link").arg(rel) + why;
    else
        r.message =
            QStringLiteral("\"%1\" goes through the symbolic link \"%2\"").arg(rel, link) + why;
    return r;
}

ConfinedResult refusedPath(const QString &rel)
{
    return ConfinedResult::outside(rel);
}

bool isLink(int dirFd, const QByteArray &name)
{
    struct stat st {};
    return ::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// The first component of Parts (from the root) that is a link, for the
// message of a refusal; the kernel only says that there was one.
QString linkOnTheWay(int rootFd, const QList<QByteArray> &parts)
{
    Fd owned;
    int cur = rootFd;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (isLink(cur, parts[i]))
            return QFile::decodeName(joined(parts, i + 1));
        Fd next(::openat(cur, parts[i].constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid())
            break;
        owned = std::move(next);
        cur = owned.get();
    }
    return QString();
}

struct Opened {
    Fd fd;
    int error = 0;
    bool link = false; // a link on the way, or at the end
};

long openat2Call(int dirFd, const char *path, int flags, mode_t mode)
{
    open_how how{};
    how.flags = quint64(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return ::syscall(SYS_openat2, dirFd, path, &how, sizeof how);
}

// Opens the folder Name within Dir without following it: the entry itself is
// opened and looked at, so a link is told from a file by what it is at that
// moment, not by a second look that a swap could fool.
Opened openFolderEntry(int dir, const QByteArray &name)
{
    Opened o;
    Fd fd(::openat(dir, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid()) {
        o.error = errno;
    } else if (::fstat(fd.get(), &st) != 0) {
        o.error = errno;
    } else if (S_ISLNK(st.st_mode)) {
        o.error = ELOOP;
        o.link = true;
    } else if (!S_ISDIR(st.st_mode)) {
        o.error = ENOTDIR;
    } else {
        o.fd = std::move(fd);
    }
    return o;
}

// Opens Parts beneath DirFd one component at a time, none followed when it
// is a link.
Opened openWalking(int dirFd, const QList<QByteArray> &parts, int flags, mode_t mode)
{
    Fd owned;
    int cur = dirFd;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        Opened next = openFolderEntry(cur, nativeEntryName(cur, parts[i]));
        if (!next.fd.valid())
            return next;
        owned = std::move(next.fd);
        cur = owned.get();
    }
    Opened o;
    if (parts.isEmpty()) {
        o.fd = Fd(::openat(cur, ".", flags | O_CLOEXEC, mode));
        o.error = o.fd.valid() ? 0 : errno;
        return o;
    }
    const QByteArray last = nativeEntryName(cur, parts.last());
    if (flags & O_DIRECTORY) {
        // O_DIRECTORY | O_NOFOLLOW fails alike for a link and a file.
        Opened entry = openFolderEntry(cur, last);
        if (!entry.fd.valid() || (flags & O_PATH))
            return entry;
        o.fd = Fd(::openat(entry.fd.get(), ".", flags | O_CLOEXEC, mode));
        o.error = o.fd.valid() ? 0 : errno;
        return o;
    }
    // Without O_DIRECTORY, O_NOFOLLOW fails with ELOOP exactly for a link
    // (O_PATH opens the link itself, which the caller looks at).
    o.fd = Fd(::openat(cur, last.constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!o.fd.valid()) {
        o.error = errno;
        o.link = o.error == ELOOP;
    }
    return o;
}

// Opens Parts beneath DirFd with Flags for the last component; an empty
// Parts opens the folder itself.
Opened openBeneath(int dirFd, const QList<QByteArray> &parts, int flags, mode_t mode = 0)
{
    Opened o;
    bool walk = g_walkOnly.load() || g_noOpenat2.load();
    if (!walk) {
        const QByteArray path =
            parts.isEmpty() ? QByteArrayLiteral(".") : joined(parts, parts.size());
        const long fd = openat2Call(dirFd, path.constData(), flags, mode);
        if (fd >= 0) {
            o.fd = Fd(int(fd));
        } else if (errno == ENOSYS || errno == EPERM || errno == E2BIG) {
            // An older kernel, or a sandbox that filters the call: walk instead.
            if (errno == ENOSYS)
                g_noOpenat2.store(true);
            walk = true;
        } else if (errno == ENOENT && mayBeShownName(path)) {
            walk = true; // a name as a listing shows it, looked up one folder at a time
        } else {
            o.error = errno;
            o.link = o.error == ELOOP || o.error == EXDEV;
            return o;
        }
    }
    if (walk)
        o = openWalking(dirFd, parts, flags, mode);
    if (o.fd.valid() && (flags & O_PATH)) { // O_PATH | O_NOFOLLOW opens a link itself
        struct stat st {};
        if (::fstat(o.fd.get(), &st) == 0 && S_ISLNK(st.st_mode)) {
            o.fd.reset();
            o.error = ELOOP;
            o.link = true;
        }
    }
    return o;
}

// Opens (and with Create makes) the folders of Parts one at a time; every
// step is a single component, so no link is ever followed.
Opened openFolders(int rootFd, const QList<QByteArray> &parts, bool create)
{
    if (!create)
        return openBeneath(rootFd, parts, O_PATH | O_DIRECTORY);
    Opened o;
    Fd owned(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    if (!owned.valid()) {
        o.error = errno;
        return o;
    }
    for (const QByteArray &given : parts) {
        const QByteArray part = nativeEntryName(owned.get(), given);
        Opened next = openFolderEntry(owned.get(), part);
        if (!next.fd.valid() && next.error == ENOENT) {
            if (::mkdirat(owned.get(), part.constData(), 0777) != 0 && errno != EEXIST) {
                o.error = errno;
                return o;
            }
            next = openFolderEntry(owned.get(), part);
        }
        if (!next.fd.valid())
            return next;
        owned = std::move(next.fd);
    }
    o.fd = std::move(owned);
    return o;
}

thread_local ConfinedScope *t_innermost = nullptr;

} // namespace

ConfinedResult ConfinedResult::outside(const QString &path)
{
    ConfinedResult r;
    r.outcome = Refused;
    r.error = EXDEV;
    r.message = QStringLiteral("\"%1\" does not lie inside the project folder.").arg(path);
    return r;
}

namespace {

std::mutex g_heldLock;
QHash<QString, std::weak_ptr<const ConfinedFolder>> g_held;

// The held folder of Folder: Opened (or, when null, the folder opened by its
// name now), or the one already held when it is the same folder.
std::shared_ptr<const ConfinedFolder> shareHeld(const QString &folder,
                                                std::shared_ptr<const ConfinedFolder> opened)
{
    std::lock_guard<std::mutex> lock(g_heldLock);
    if (const std::shared_ptr<const ConfinedFolder> held = g_held.value(folder).lock()) {
        if (opened ? held->sameFolderAs(*opened) : bool(held->checkName()))
            return held;
    }
    if (!opened) {
        auto made = std::make_shared<const ConfinedFolder>(folder);
        if (!made->isOpen())
            return nullptr;
        opened = std::move(made);
    }
    // Entries of folders no one holds any more go as new ones come.
    for (auto it = g_held.begin(); it != g_held.end();)
        it = it.value().expired() ? g_held.erase(it) : std::next(it);
    g_held.insert(folder, opened);
    return opened;
}

} // namespace

bool ConfinedFolder::sameFolderAs(const ConfinedFolder &other) const
{
    return isOpen() && other.isOpen() && m_dev == other.m_dev && m_ino == other.m_ino;
}

std::shared_ptr<const ConfinedFolder> holdFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    if (clean.isEmpty() || !QDir::isAbsolutePath(clean))
        return nullptr;
    return shareHeld(clean, nullptr);
}

std::shared_ptr<const ConfinedFolder> holdFolderOf(const QString &filePath)
{
    const QString clean = QDir::cleanPath(filePath);
    if (clean.isEmpty() || !QDir::isAbsolutePath(clean))
        return nullptr;
    const QString folder = QFileInfo(clean).path();
    QString rel;
    if (const ConfinedFolder *scope = ConfinedScope::folderFor(folder, rel)) {
        std::shared_ptr<const ConfinedFolder> beneath = scope->openSubfolder(rel);
        return beneath ? shareHeld(folder, std::move(beneath)) : nullptr;
    }
    return shareHeld(folder, nullptr);
}

QString confinementRootOf(const QString &root, const QString &path)
{
    const QString r = QDir::cleanPath(root);
    const QString p = QDir::cleanPath(path);
    if (!root.isEmpty() && (p == r || p.startsWith(r == QLatin1String("/") ? r : r + u'/')))
        return r;
    return QFileInfo(p).path();
}

QString shownFileName(const QString &name)
{
    QString out = name;
    for (QChar &ch : out) {
        const char16_t c = ch.unicode();
        if (c < 0x20)
            ch = QChar(0x2400 + c);
        else if (c == 0x7F)
            ch = QChar(0x2421);
        else if ((c >= 0x80 && c <= 0x9F) || c == 0x200E || c == 0x200F ||
                 (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
            ch = QChar(0xFFFD);
    }
    return out;
}

int newFileModeMask()
{
    // umask() can only be read by setting it, which would race with other
    // threads creating files; the kernel reports it here instead.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines)
            if (line.startsWith("Umask:"))
                return int(std::strtoul(line.mid(6).trimmed().constData(), nullptr, 8));
    }
    return 022;
}

void setConfinedWalkOnly(bool walkOnly)
{
    g_walkOnly.store(walkOnly);
}

bool confinedUsesOpenat2()
{
    if (g_walkOnly.load() || g_noOpenat2.load())
        return false;
    const long fd = openat2Call(AT_FDCWD, ".", O_PATH | O_DIRECTORY, 0);
    if (fd >= 0) {
        ::close(int(fd));
        return true;
    }
    if (errno == ENOSYS)
        g_noOpenat2.store(true);
    return false;
}

ConfinedFolder::ConfinedFolder(const QString &root)
{
    m_root = QDir::cleanPath(root);
    if (m_root.isEmpty() || !QDir::isAbsolutePath(m_root)) {
        m_openError = QStringLiteral("There is no project folder.");
        return;
    }
    m_fd = ::open(QFile::encodeName(m_root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        m_openError = QStringLiteral("Cannot open the project folder \"%1\": %2")
                          .arg(m_root, systemErrorText(errno));
        return;
    }
    noteIdentity();
}

ConfinedFolder::ConfinedFolder(const QString &root, int fd) : m_fd(fd), m_root(root)
{
    if (m_fd >= 0)
        noteIdentity();
}

void ConfinedFolder::noteIdentity()
{
    struct stat st {};
    if (::fstat(m_fd, &st) == 0) {
        m_dev = quint64(st.st_dev);
        m_ino = quint64(st.st_ino);
    }
}

ConfinedResult ConfinedFolder::checkName() const
{
    if (!isOpen()) {
        ConfinedResult r = failed(QStringLiteral("open"), m_root, ENOENT);
        r.message = m_openError;
        return r;
    }
    // The name as anyone would follow it now, links on the way included:
    // what it leads to must be the folder that was opened.
    struct stat st {};
    if (::stat(QFile::encodeName(m_root).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        quint64(st.st_dev) == m_dev && quint64(st.st_ino) == m_ino)
        return done();
    ConfinedResult r;
    r.outcome = ConfinedResult::Refused;
    r.error = ESTALE;
    r.message = QStringLiteral("The folder \"%1\" is no longer the folder that was opened for this "
                               "work: since then it was renamed, removed or replaced by a link. "
                               "Nothing is read or written there until it is opened again.")
                    .arg(m_root);
    return r;
}

std::unique_ptr<ConfinedFolder> ConfinedFolder::duplicate() const
{
    const int fd = isOpen() ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1;
    std::unique_ptr<ConfinedFolder> copy(new ConfinedFolder(m_root, fd));
    copy->m_openError = m_openError;
    copy->m_dev = m_dev;
    copy->m_ino = m_ino;
    return copy;
}

std::unique_ptr<ConfinedFolder> ConfinedFolder::openSubfolder(const QString &rel,
                                                              ConfinedResult *result) const
{
    const int fd = rel.isEmpty() ? (isOpen() ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1)
                                 : openDescriptor(rel, O_PATH | O_DIRECTORY);
    if (fd < 0) {
        if (result) {
            const int e = errno;
            QList<QByteArray> parts;
            if (e == ELOOP && isOpen() && splitRelative(rel, parts))
                *result = refusedLink(rel, linkOnTheWay(m_fd, parts));
            else if (e == EXDEV)
                *result = refusedPath(rel);
            else
                *result = failed(QStringLiteral("open the folder"), rel, e);
        }
        return nullptr;
    }
    if (result)
        *result = done();
    return std::unique_ptr<ConfinedFolder>(new ConfinedFolder(fullPathOf(rel), fd));
}

ConfinedFolder::~ConfinedFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ConfinedFolder::relativeOf(const QString &fullPath, QString &rel) const
{
    rel.clear();
    if (m_root.isEmpty() || !fullPath.startsWith(u'/'))
        return false;
    // Most names come clean (a listing's): those are not cleaned again.
    const QString path = needsCleaning(fullPath) ? QDir::cleanPath(fullPath) : fullPath;
    if (path == m_root)
        return true;
    const QString prefix = m_root == QLatin1String("/") ? m_root : m_root + u'/';
    if (!path.startsWith(prefix))
        return false;
    rel = path.mid(prefix.size());
    return true;
}

QString ConfinedFolder::fullPathOf(const QString &rel) const
{
    if (rel.isEmpty())
        return m_root;
    return (m_root == QLatin1String("/") ? QString() : m_root) + u'/' + rel;
}

EntryKind ConfinedFolder::look(const QString &rel, ConfinedResult *result,
                               qint64 *modifiedMsecs) const
{
    ConfinedResult r;
    EntryKind kind = EntryKind::Missing;
    QList<QByteArray> parts;
    if (!isOpen()) {
        r = failed(QStringLiteral("open the project folder for"), rel, ENOENT);
        r.message = m_openError;
    } else if (!splitRelative(rel, parts)) {
        r = refusedPath(rel);
        kind = EntryKind::Other;
    } else {
        Opened o = openBeneath(m_fd, parts, O_PATH);
        struct stat st {};
        if (o.link) {
            r = refusedLink(rel, linkOnTheWay(m_fd, parts));
            kind = EntryKind::Link;
        } else if (!o.fd.valid()) {
            // Missing, also below a file (ENOTDIR), which the result tells.
            if (o.error != ENOENT)
                r = failed(QStringLiteral("look at"), rel, o.error);
        } else if (::fstat(o.fd.get(), &st) != 0) {
            r = failed(QStringLiteral("look at"), rel, errno);
        } else {
            kind = S_ISREG(st.st_mode)   ? EntryKind::Regular
                   : S_ISDIR(st.st_mode) ? EntryKind::Folder
                                         : EntryKind::Other;
            if (modifiedMsecs)
                *modifiedMsecs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        }
    }
    if (result)
        *result = r;
    return kind;
}

EntryKind ConfinedFolder::kindOf(const QString &rel, ConfinedResult *result) const
{
    return look(rel, result, nullptr);
}

qint64 ConfinedFolder::modifiedMsecs(const QString &rel, ConfinedResult *result) const
{
    qint64 msecs = 0;
    look(rel, result, &msecs);
    return msecs;
}

int ConfinedFolder::openReadDescriptor(const QString &rel) const
{
    // Non-blocking: a pipe put in place of a file must not hang the caller.
    Fd fd(openDescriptor(rel, O_RDONLY | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid())
        return -1;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // Left non-blocking, which a regular file does not heed: a search that
    // opens tens of thousands spares the two calls.
    return fd.release();
}

int ConfinedFolder::openFolderDescriptor(const QString &rel) const
{
    if (rel.isEmpty() && isOpen())
        return ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return openDescriptor(rel, O_RDONLY | O_DIRECTORY);
}

int ConfinedFolder::openSubfolderDescriptor(int folderFd, const char *name)
{
    if (!name[0] || std::strchr(name, '/') || (name[0] == '.' && !name[1]) ||
        (name[0] == '.' && name[1] == '.' && !name[2])) {
        errno = EXDEV;
        return -1;
    }
    // A single name: O_NOFOLLOW refuses it when it is a link, and nothing else is resolved.
    return ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int ConfinedFolder::openDescriptor(const QString &rel, int flags) const
{
    if (!isOpen()) {
        errno = ENOENT;
        return -1;
    }
    Opened o;
    bool resolved = false;
    if (!g_walkOnly.load() && !g_noOpenat2.load()) {
        // The whole name in one call: a search opens tens of thousands.
        if (!plainRelative(rel)) {
            errno = EXDEV;
            return -1;
        }
        const QByteArray encoded = QFile::encodeName(rel);
        const long fd = openat2Call(m_fd, encoded.constData(), flags, 0);
        if (fd >= 0) {
            o.fd = Fd(int(fd));
            resolved = true;
        } else if (errno == ENOENT && mayBeShownName(encoded)) {
            // A name as a listing shows it: looked up one folder at a time below.
        } else if (errno != ENOSYS && errno != EPERM && errno != E2BIG) {
            // The kernel says EXDEV for a link that leads out: a link too.
            if (errno == EXDEV)
                errno = ELOOP;
            return -1;
        }
    }
    if (!resolved) {
        QList<QByteArray> parts;
        if (!splitRelative(rel, parts) || parts.isEmpty()) {
            errno = EXDEV;
            return -1;
        }
        o = openBeneath(m_fd, parts, flags);
        if (!o.fd.valid()) {
            errno = o.link ? ELOOP : o.error;
            return -1;
        }
    }
    return o.fd.release();
}

ConfinedResult ConfinedFolder::openForReading(const QString &rel, int &fd) const
{
    fd = openReadDescriptor(rel);
    if (fd >= 0) {
        // Callers may hand it to code that waits on whatever it reads.
        const int fl = ::fcntl(fd, F_GETFL);
        if (fl >= 0)
            ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
        return done();
    }
    const int error = errno;
    QList<QByteArray> parts;
    if (!isOpen()) {
        ConfinedResult r = failed(QStringLiteral("read"), rel, ENOENT);
        r.message = m_openError;
        return r;
    }
    if (!splitRelative(rel, parts) || parts.isEmpty())
        return refusedPath(rel);
    if (error == ELOOP)
        return refusedLink(rel, linkOnTheWay(m_fd, parts));
    if (error == EISDIR || error == EINVAL) {
        ConfinedResult r = failed(QStringLiteral("read"), rel, error);
        r.message = QStringLiteral("\"%1\" is not a regular file.").arg(rel);
        return r;
    }
    return failed(QStringLiteral("read"), rel, error);
}

ConfinedResult ConfinedFolder::readFile(const QString &rel, QByteArray &bytes, qint64 maxSize) const
{
    bytes.clear();
    int raw = -1;
    const ConfinedResult opened = openForReading(rel, raw);
    if (!opened)
        return opened;
    const Fd fd(raw);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return failed(QStringLiteral("read"), rel, errno);
    if (maxSize >= 0 && st.st_size > maxSize)
        return failed(QStringLiteral("read"), rel, EFBIG);
    bytes.reserve(qsizetype(st.st_size));
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(QStringLiteral("read"), rel, errno);
        if (n == 0)
            break;
        bytes.append(chunk, n);
        if (maxSize >= 0 && bytes.size() > maxSize) // grew while read
            return failed(QStringLiteral("read"), rel, EFBIG);
    }
    return done();
}

ConfinedResult ConfinedFolder::openContainingFolder(const QString &rel, bool makeFolders,
                                                   int &folderFd, QByteArray &name) const
{
    folderFd = -1;
    name.clear();
    QList<QByteArray> parts;
    if (!isOpen()) {
        ConfinedResult r = failed(QStringLiteral("write"), rel, ENOENT);
        r.message = m_openError;
        return r;
    }
    if (!splitRelative(rel, parts) || parts.isEmpty())
        return refusedPath(rel);
    const QByteArray last = parts.takeLast();
    Opened folder = openFolders(m_fd, parts, makeFolders);
    if (folder.link) {
        parts << last;
        return refusedLink(rel, linkOnTheWay(m_fd, parts));
    }
    if (!folder.fd.valid())
        return failed(makeFolders ? QStringLiteral("make the folders of") : QStringLiteral("write"),
                      rel, folder.error);
    folderFd = folder.fd.release();
    name = nativeEntryName(folderFd, last);
    return done();
}

ConfinedResult ConfinedFolder::refusalOf(const QString &rel, const FileReplacement &r) const
{
    if (r.linkInPlace())
        return refusedLink(rel, rel);
    ConfinedResult out = failed(QStringLiteral("write"), rel, r.error());
    if (r.notRegular())
        out.message = QStringLiteral("\"%1\" is not a regular file; it was left alone.").arg(rel);
    else
        out.message = r.errorString() + (r.errorString().endsWith(u'.') ? QString() : QStringLiteral("."));
    return out;
}

ConfinedResult ConfinedFolder::writeFile(const QString &rel, QByteArrayView bytes, int newFileMode,
                                         bool makeFolders) const
{
    int dir = -1;
    QByteArray name;
    const ConfinedResult opened = openContainingFolder(rel, makeFolders, dir, name);
    if (!opened)
        return opened;
    const Fd folder(dir);
    // The one routine that replaces a file, in the folder reached beneath
    // the root: a link put in the name's place is refused, and a file we may
    // write in a folder we may not is overwritten in place, as any save does.
    FileReplacement replace;
    if (!replace.begin(dir, name, rel, QFile::encodeName(fullPathOf(rel)), newFileMode) ||
        !replace.write(bytes.data(), bytes.size()) || !replace.commit())
        return refusalOf(rel, replace);
    return done();
}

ConfinedResult ConfinedFolder::appendFile(const QString &rel, QByteArrayView bytes,
                                          int newFileMode) const
{
    QList<QByteArray> parts;
    if (!isOpen())
        return failed(QStringLiteral("write"), rel, ENOENT);
    if (!splitRelative(rel, parts) || parts.isEmpty())
        return refusedPath(rel);
    const mode_t mode = mode_t(newFileMode >= 0 ? newFileMode : 0666);
    Opened o = openBeneath(m_fd, parts, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK, mode);
    if (o.link)
        return refusedLink(rel, linkOnTheWay(m_fd, parts));
    if (!o.fd.valid())
        return failed(QStringLiteral("write"), rel, o.error);
    struct stat st {};
    if (::fstat(o.fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return failed(QStringLiteral("write"), rel, EINVAL);
    if (!writeWhole(o.fd.get(), bytes.data(), bytes.size()))
        return failed(QStringLiteral("write"), rel, errno ? errno : ENOSPC);
    if (::close(o.fd.release()) != 0)
        return failed(QStringLiteral("write"), rel, errno);
    return done();
}

ConfinedResult ConfinedFolder::makeFolders(const QString &rel) const
{
    QList<QByteArray> parts;
    if (!isOpen())
        return failed(QStringLiteral("make the folder"), rel, ENOENT);
    if (!splitRelative(rel, parts))
        return refusedPath(rel);
    Opened o = openFolders(m_fd, parts, true);
    if (o.link)
        return refusedLink(rel, linkOnTheWay(m_fd, parts));
    if (!o.fd.valid())
        return failed(QStringLiteral("make the folder"), rel, o.error);
    return done();
}

ConfinedResult ConfinedFolder::removeFile(const QString &rel) const
{
    QList<QByteArray> parts;
    if (!isOpen())
        return failed(QStringLiteral("remove"), rel, ENOENT);
    if (!splitRelative(rel, parts) || parts.isEmpty())
        return refusedPath(rel);
    const QByteArray given = parts.takeLast();
    Opened folder = openFolders(m_fd, parts, false);
    if (folder.link)
        return refusedLink(rel, linkOnTheWay(m_fd, parts));
    if (!folder.fd.valid())
        return failed(QStringLiteral("remove"), rel, folder.error);
    const QByteArray name = nativeEntryName(folder.fd.get(), given);
    if (::unlinkat(folder.fd.get(), name.constData(), 0) != 0)
        return failed(QStringLiteral("remove"), rel, errno);
    return done();
}

ConfinedResult ConfinedFolder::renameFile(const QString &from, const QString &to) const
{
    QList<QByteArray> a, b;
    if (!isOpen())
        return failed(QStringLiteral("rename"), from, ENOENT);
    if (!splitRelative(from, a) || a.isEmpty())
        return refusedPath(from);
    if (!splitRelative(to, b) || b.isEmpty())
        return refusedPath(to);
    const QByteArray fromName = a.takeLast();
    const QByteArray toName = b.takeLast();
    Opened fromFolder = openFolders(m_fd, a, false);
    if (fromFolder.link)
        return refusedLink(from, linkOnTheWay(m_fd, a));
    Opened toFolder = openFolders(m_fd, b, false);
    if (toFolder.link)
        return refusedLink(to, linkOnTheWay(m_fd, b));
    if (!fromFolder.fd.valid() || !toFolder.fd.valid())
        return failed(QStringLiteral("rename"), from,
                      fromFolder.fd.valid() ? toFolder.error : fromFolder.error);
    if (::renameat(fromFolder.fd.get(), nativeEntryName(fromFolder.fd.get(), fromName).constData(),
                   toFolder.fd.get(),
                   toName.constData()) != 0)
        return failed(QStringLiteral("rename"), from, errno);
    return done();
}

ConfinedResult ConfinedFolder::listFolder(const QString &rel, QList<FolderEntry> &entries) const
{
    entries.clear();
    QList<QByteArray> parts;
    if (!isOpen())
        return failed(QStringLiteral("list"), rel, ENOENT);
    if (!splitRelative(rel, parts))
        return refusedPath(rel);
    Opened o = openBeneath(m_fd, parts, O_RDONLY | O_DIRECTORY);
    if (o.link)
        return refusedLink(rel, linkOnTheWay(m_fd, parts));
    if (!o.fd.valid())
        return failed(QStringLiteral("list"), rel, o.error);
    DIR *d = ::fdopendir(o.fd.get());
    if (!d)
        return failed(QStringLiteral("list"), rel, errno);
    o.fd.release(); // closedir closes it
    const int dfd = ::dirfd(d);
    while (const dirent *e = ::readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
            continue;
        FolderEntry entry;
        entry.name = QFile::decodeName(e->d_name);
        struct stat st {};
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        entry.kind = S_ISLNK(st.st_mode)   ? EntryKind::Link
                     : S_ISREG(st.st_mode) ? EntryKind::Regular
                     : S_ISDIR(st.st_mode) ? EntryKind::Folder
                                           : EntryKind::Other;
        entry.size = S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
        entries << entry;
    }
    ::closedir(d);
    return done();
}

ConfinedScope::ConfinedScope(const ConfinedFolder &folder) : m_folder(folder), m_outer(t_innermost)
{
    t_innermost = this;
}

ConfinedScope::~ConfinedScope()
{
    t_innermost = m_outer;
}

const ConfinedFolder *ConfinedScope::folderFor(const QString &path, QString &rel)
{
    for (const ConfinedScope *s = t_innermost; s; s = s->m_outer)
        if (s->m_folder.relativeOf(path, rel))
            return &s->m_folder;
    return nullptr;
}

bool ConfinedScope::noteFailure(const QString &path, const QString &message)
{
    QString rel;
    for (ConfinedScope *s = t_innermost; s; s = s->m_outer)
        if (s->m_folder.relativeOf(path, rel)) {
            s->m_lastFailure = message;
            return true;
        }
    return false;
}

void ConfinedScope::noteRefusal(const ConfinedFolder &folder, const ConfinedResult &result)
{
    for (ConfinedScope *s = t_innermost; s; s = s->m_outer)
        if (&s->m_folder == &folder) {
            s->m_lastRefusal = result;
            return;
        }
}

} // namespace platform
