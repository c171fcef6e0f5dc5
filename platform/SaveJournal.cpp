#include "platform/SaveJournal.h"

#include "platform/AppPaths.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QByteArray kJournalMagic = QByteArrayLiteral("corvane-save 1");
const QString kPrefix = QStringLiteral("save-");

QString journalFolder()
{
    return cacheFolder() + QStringLiteral("/saves");
}

QByteArray journalFolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray baseOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

bool readAll(const QByteArray &path, QByteArray &out)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    out.clear();
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        out.append(chunk, n);
    }
    ::close(fd);
    return true;
}

// Puts Bytes into the existing file Path in place (its owner and mode stay).
bool overwriteInPlace(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::lseek(fd, 0, SEEK_SET) == 0 && writeWhole(fd, bytes.constData(), bytes.size()) &&
              ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

// A copy the journal names may only be a hidden sibling of its file, or a
// file of the journal's own folder, with the writer's naming: a record can
// never make the next start delete or overwrite anything else.
bool isCopyOf(const QByteArray &copy, const QByteArray &target)
{
    if (copy.isEmpty())
        return true;
    const QByteArray folder = journalFolderOf(copy);
    return (folder == journalFolderOf(target) || folder == QFile::encodeName(journalFolder())) &&
           baseOf(copy).startsWith('.' + baseOf(target).left(200) + '.');
}

} // namespace

std::unique_ptr<SaveJournal> SaveJournal::begin(const QByteArray &target, const QByteArray &temp)
{
    const QString folder = journalFolder();
    if (!ensurePrivateFolder(cacheFolder()) || !ensurePrivateFolder(folder))
        return nullptr;
    QByteArray name = QFile::encodeName(folder + u'/' + kPrefix) + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<SaveJournal> journal(new SaveJournal);
    journal->m_fd = fd;
    journal->m_path = name;
    journal->m_target = target;
    journal->m_temp = temp;
    // Held until the save ends; a kill lets go of it.
    if (::flock(fd, LOCK_EX) != 0 || !journal->write())
        return nullptr; // the destructor removes the record
    return journal;
}

SaveJournal::~SaveJournal()
{
    if (m_fd < 0)
        return;
    ::unlink(m_path.constData());
    ::close(m_fd);
}

void SaveJournal::keep()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool SaveJournal::write()
{
    QByteArray record = kJournalMagic + '\0' + m_target + '\0' + m_temp + '\0' + m_backup + '\0';
    return ::lseek(m_fd, 0, SEEK_SET) == 0 && ::ftruncate(m_fd, 0) == 0 &&
           writeWhole(m_fd, record.constData(), record.size());
}

bool SaveJournal::recordBackup(const QByteArray &backup)
{
    m_backup = backup;
    // Synced: a crash of the machine itself must find the record too.
    return write() && ::fsync(m_fd) == 0;
}

QList<InterruptedSave> recoverInterruptedSaves()
{
    QList<InterruptedSave> found;
    const QString folder = journalFolder();
    if (!QFileInfo::exists(folder) || !ensurePrivateFolder(folder))
        return found;
    const QStringList records =
        QDir(folder).entryList({kPrefix + u'*'}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : records) {
        const QByteArray path = QFile::encodeName(folder + u'/' + name);
        const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd); // a save under way in a running program
            continue;
        }
        QByteArray record;
        const bool read = readAll(path, record);
        const QList<QByteArray> fields = record.split('\0');
        if (!read || fields.size() < 4 || fields[0] != kJournalMagic || fields[1].isEmpty() ||
            !isCopyOf(fields[2], fields[1]) || !isCopyOf(fields[3], fields[1])) {
            // A record cut short before its first write, or not ours.
            ::unlink(path.constData());
            ::close(fd);
            continue;
        }
        const QByteArray target = fields[1], temp = fields[2], backup = fields[3];
        InterruptedSave save;
        save.target = QFile::decodeName(target);
        bool done = true;
        QByteArray old;
        if (!backup.isEmpty() && readAll(backup, old)) {
            // The file was being overwritten in place: it holds the old text,
            // the whole new text, or a mix of both that nobody wrote.
            QByteArray now, written;
            const bool readable = readAll(target, now);
            const bool whole =
                readable && (now == old || (readAll(temp, written) && now == written));
            if (!whole) {
                if (overwriteInPlace(target, old)) {
                    save.restored = true;
                } else {
                    done = false;
                    save.problem =
                        QStringLiteral("It could not be written: its text from before the save "
                                       "is kept in \"%1\".")
                            .arg(QFile::decodeName(backup));
                }
            }
        }
        if (done) {
            if (!temp.isEmpty())
                ::unlink(temp.constData());
            if (!backup.isEmpty())
                ::unlink(backup.constData());
            ::unlink(path.constData());
        }
        ::close(fd);
        found.append(save);
    }
    return found;
}

std::function<void(qint64 written)> &inPlaceWriteHook()
{
    static std::function<void(qint64)> hook;
    return hook;
}

} // namespace platform
