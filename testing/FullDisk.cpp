/*
 * Tests file-saving routines where space runs out, and whether they keep a file's owner. FullDisk
 * offers a small mounted tmpfs or, without one, a child process with a file size limit. A check
 * makes the disk, puts the files in place, calls fill() and then run(), and compares what the
 * routine reported with what the folder holds. Violations become test failures, while the returned
 * string only gives a reason to skip.
 */
#include "testing/FullDisk.h"

#include "testing/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

constexpr unsigned kOtherUser = 65534;  // nobody
constexpr unsigned kOtherGroup = 65534; // nogroup
// Shared by fill(), release() and the list of files allowed to remain after a save.
const QString kFiller = QStringLiteral("filler.bin");

// f_bavail counts the blocks open to ordinary users, in units of f_frsize. The -1 of a failed
// query makes fill() give up, since its difference turns negative.
qint64 freeBytes(const QString &folder)
{
    struct statvfs vfs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &vfs) != 0)
        return -1;
    return qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

std::unique_ptr<FullDisk> FullDisk::make(qint64 room, QString *whyNot)
{
    // mkdtemp replaces the X letters in this buffer, so tmpl holds the real path afterwards.
    QByteArray tmpl = native(QDir::tempPath() + QStringLiteral("/corvane-fulldisk-XXXXXX"));
    if (!::mkdtemp(tmpl.data())) {
        if (whyNot)
            *whyNot =
                QStringLiteral("no temporary folder: ") + QString::fromLocal8Bit(strerror(errno));
        return nullptr;
    }
    std::unique_ptr<FullDisk> disk(new FullDisk);
    disk->m_folder = QFile::decodeName(tmpl);
    disk->m_room = room;
    // Eight times the room: enough for the test's own files, small enough
    // to fill in no time. mode=0777 lets a child that changed user write too.
    const QByteArray options = "size=" + QByteArray::number(room * 8) + ",mode=0777";
    // A refused mount is no error: m_mounted stays false and run() uses the size limit. For a room
    // of 32768 the tmpfs gets 262144 bytes.
    if (::geteuid() == 0 &&
        ::mount("tmpfs", tmpl.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0)
        disk->m_mounted = true;
    return disk;
}

FullDisk::~FullDisk()
{
    // Unmounting comes first and takes the tmpfs files with it, leaving an empty folder to remove.
    // MNT_DETACH lets it succeed even while a file there is still open.
    if (m_mounted)
        ::umount2(native(m_folder).constData(), MNT_DETACH);
    QDir(m_folder).removeRecursively();
}

bool FullDisk::fill()
{
    if (!m_mounted)
        return true;
    // With 240 KiB free and a room of 32 KiB, the filler takes 208 KiB.
    const qint64 take = freeBytes(m_folder) - m_room;
    if (take < 0)
        return false;
    const int fd = ::open(native(m_folder + u'/' + kFiller).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray block(64 * 1024, 'f');
    qint64 left = take;
    while (left > 0) {
        const ssize_t n =
            ::write(fd, block.constData(), size_t(std::min<qint64>(left, block.size())));
        if (n <= 0)
            break;
        left -= n;
    }
    ::close(fd);
    // The exact comparison also catches a write loop that broke off early. As tmpfs hands out
    // whole pages, the room must be a whole number of pages.
    return freeBytes(m_folder) == m_room;
}

bool FullDisk::release()
{
    return !m_mounted || QFile::remove(m_folder + u'/' + kFiller);
}

// On the mounted disk Fn runs in this process; otherwise it runs in a child, where variables it
// changes are copies. Callers should rely only on the returned value and the files.
std::optional<bool> FullDisk::run(const std::function<bool()> &fn)
{
    if (m_mounted)
        return fn();
    const qint64 limit = m_room;
    return runInChild(
        [limit] {
            // Past the limit write() must fail with EFBIG, not kill the child.
            ::signal(SIGXFSZ, SIG_IGN);
            // The limit holds for each file by itself, not for their sum: a file of 33280 bytes
            // stops at 32768.
            struct rlimit rl {
                rlim_t(limit), rlim_t(limit)
            };
            if (::setrlimit(RLIMIT_FSIZE, &rl) != 0)
                ::_exit(5);
        },
        fn);
}

std::optional<bool> runInChild(const std::function<void()> &inChild,
                               const std::function<bool()> &fn)
{
    // Empties the stdio buffers before the fork, or the child would inherit pending output and
    // could write it a second time.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        // The exit code carries the answer: 0 for true, 1 for false, 2 for an exception, while the
        // set-up functions here use 4 and 5. Everything above 1, like death by a signal, becomes
        // nullopt.
        int code = 2;
        try {
            if (inChild)
                inChild();
            code = fn() ? 0 : 1;
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        // A signal can interrupt the wait while the child still runs, so EINTR only means waiting
        // again.
        if (errno != EINTR)
            return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

std::optional<bool> runAs(unsigned uid, unsigned gid, const std::function<bool()> &fn)
{
    return runInChild(
        [uid, gid] {
            // The user must change last: once root is given up, the calls that drop the groups and
            // set the group would be refused.
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(4);
        },
        fn);
}

QStringList filesIn(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(folder).relativeFilePath(it.next()));
    names.sort();
    return names;
}

QString checkSavesOnFullDisk(const std::vector<WriterCase> &cases)
{
    // The payloads come to 8192, 33280 and 131072 bytes, so only the first fits into 32768.
    constexpr qint64 room = 32 * 1024;
    struct Size {
        const char *name;
        qsizetype bytes;
    };
    // "About" goes just past the free space: the last buffered bytes are the
    // ones that do not fit, which is where a writer that trusts its final
    // flush reports success for a cut file.
    const Size sizes[] = {{"less than the free space", room / 4},
                          {"about the free space", room + 512},
                          {"more than the free space", room * 4}};
    for (const WriterCase &c : cases) {
        for (const Size &size : sizes) {
            SCOPED_TRACE(std::string(c.name) + ", " + size.name);
            QString whyNot;
            // Each size gets a new disk, so leftovers of one save cannot affect the next.
            auto disk = FullDisk::make(room, &whyNot);
            if (!disk)
                return whyNot;
            const QString path = disk->folder() + u'/' + c.fileName;
            writeFile(path, c.original);
            if (c.prepare)
                c.prepare(disk->folder(), size.bytes);
            // Read back after prepare, which may have put another original in place.
            const QByteArray original = readFile(path);
            // Taken before the save, so a file that appears later counts as left behind unless it
            // is the target, the filler or a ".lock" file.
            QStringList allowed = filesIn(disk->folder());
            allowed << c.fileName << kFiller;
            if (!disk->fill()) {
                ADD_FAILURE() << "the disk could not be filled";
                continue;
            }
            const std::optional<bool> reported =
                disk->run([&] { return c.save(path, size.bytes); });
            if (!reported) {
                ADD_FAILURE() << "the writer crashed or threw";
                continue;
            }
            if (*reported) {
                EXPECT_TRUE(c.holdsNew(path, size.bytes)) << "success reported, file incomplete";
            } else {
                EXPECT_EQ(readFile(path), original) << "failure reported, original changed";
            }
            if (size.bytes < room) {
                EXPECT_TRUE(*reported) << "a save that fits must succeed";
            } else {
                EXPECT_FALSE(*reported) << "a save that cannot fit must fail";
            }
            for (const QString &name : filesIn(disk->folder())) {
                if (!allowed.contains(name) && !name.endsWith(QLatin1String(".lock")))
                    ADD_FAILURE() << "left behind: " << name.toStdString();
            }
        }
    }
    return {};
}

QString checkSavesKeepOwner(const std::vector<WriterCase> &cases)
{
    if (::geteuid() != 0)
        return QStringLiteral("only root can give a file to another user");
    for (const WriterCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(c.fileName);
        writeFile(path, c.original);
        const QByteArray file = native(path);
        if (::chown(file.constData(), kOtherUser, kOtherGroup) != 0 ||
            ::chmod(file.constData(), 0640) != 0) {
            ADD_FAILURE() << "the file could not be given away";
            continue;
        }
        // The payload is a fixed 1000 bytes, as space plays no part in this check.
        if (c.prepare)
            c.prepare(dir.path(), 1000);
        EXPECT_TRUE(c.save(path, 1000));
        EXPECT_TRUE(c.holdsNew(path, 1000));
        struct stat st {};
        if (::stat(file.constData(), &st) != 0) {
            ADD_FAILURE() << "the file is gone";
            continue;
        }
        // A routine that writes a new file and renames it over the old one would leave root as the
        // owner unless it restores the ids.
        EXPECT_EQ(st.st_uid, kOtherUser);
        EXPECT_EQ(st.st_gid, kOtherGroup);
        // The mask drops the file type bits: a regular file's 0100640 becomes 0640.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
    return {};
}

} // namespace testing_support
