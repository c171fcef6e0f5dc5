#include "platform/Trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QByteArray encoded(const QString &Path)
{
    return QFile::encodeName(Path);
}

QString systemError(int Code)
{
    return QString::fromLocal8Bit(std::strerror(Code));
}

// The device of a path, or of its nearest existing parent (a trash that is
// not made yet will live there).
bool deviceOf(QString Path, dev_t &Device)
{
    for (;;) {
        struct stat st {};
        if (::stat(encoded(Path).constData(), &st) == 0) {
            Device = st.st_dev;
            return true;
        }
        const QString parent = QFileInfo(Path).path();
        if (parent == Path || parent.isEmpty())
            return false;
        Path = parent;
    }
}

// The top of the mount that holds an item: the last folder upwards that is
// still on the item's device.
QString topDirOf(const QString &Path, dev_t Device)
{
    QString dir = QFileInfo(Path).path();
    for (;;) {
        const QString parent = QFileInfo(dir).path();
        struct stat st {};
        if (parent == dir || ::stat(encoded(parent).constData(), &st) != 0 ||
            st.st_dev != Device)
            return dir;
        dir = parent;
    }
}

// A real folder of ours: made with Mode, or there already and not a link.
bool ensureDir(const QString &Dir, mode_t Mode, QString *Error)
{
    if (::mkdir(encoded(Dir).constData(), Mode) == 0)
        return true;
    const int code = errno;
    struct stat st {};
    if (code == EEXIST && ::lstat(encoded(Dir).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    if (Error)
        *Error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(Dir),
                                              code == EEXIST ? QStringLiteral("not a folder")
                                                             : systemError(code));
    return false;
}

bool prepareTrash(const QString &Trash, bool MakeParents, QString *Error)
{
    if (MakeParents && !QDir().mkpath(QFileInfo(Trash).path())) {
        if (Error)
            *Error = QStringLiteral("%1 cannot be created").arg(QFileInfo(Trash).path());
        return false;
    }
    return ensureDir(Trash, 0700, Error) && ensureDir(Trash + QStringLiteral("/files"), 0700, Error) &&
           ensureDir(Trash + QStringLiteral("/info"), 0700, Error);
}

// The trash at the top of a mount: the administrator's shared ".Trash" when it
// is a real sticky folder, else one of our own.
QString topTrash(const QString &Top, QString *Error)
{
    const QString uid = QString::number(::getuid());
    const QString base = Top == QLatin1String("/") ? QString() : Top;
    const QString shared = base + QStringLiteral("/.Trash");
    struct stat st {};
    if (::lstat(encoded(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        (st.st_mode & S_ISVTX)) {
        const QString mine = shared + QLatin1Char('/') + uid;
        if (prepareTrash(mine, false, nullptr))
            return mine;
    }
    const QString own = base + QStringLiteral("/.Trash-") + uid;
    if (!prepareTrash(own, false, Error))
        return {};
    // A folder of that name someone else made could be read by them.
    if (::lstat(encoded(own).constData(), &st) != 0 || st.st_uid != ::getuid()) {
        if (Error)
            *Error = QStringLiteral("%1 belongs to another user").arg(own);
        return {};
    }
    return own;
}

bool writeAll(int Fd, const QByteArray &Bytes)
{
    qsizetype done = 0;
    while (done < Bytes.size()) {
        const ssize_t n = ::write(Fd, Bytes.constData() + done, size_t(Bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return ::fsync(Fd) == 0;
}

// "name.ext", then "name 2.ext", "name 3.ext" ...
QString candidateName(const QString &Name, int N)
{
    if (N == 1)
        return Name;
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return Name + QLatin1Char(' ') + QString::number(N);
    return Name.left(dot) + QLatin1Char(' ') + QString::number(N) + Name.mid(dot);
}

} // namespace

bool moveToTrash(const QString &Path, QString *TrashedPath, QString *Error)
{
    auto fail = [Error](const QString &Why) {
        if (Error)
            *Error = Why;
        return false;
    };
    QString source = QDir::cleanPath(QFileInfo(Path).absoluteFilePath());
    struct stat st {};
    if (Path.isEmpty() || ::lstat(encoded(source).constData(), &st) != 0)
        return fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(Path),
                                                 systemError(Path.isEmpty() ? ENOENT : errno)));
    const dev_t device = st.st_dev;

    QString why;
    QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    QString recorded = source;
    dev_t homeDevice = 0;
    if (!deviceOf(trash, homeDevice) || homeDevice != device || !prepareTrash(trash, true, &why)) {
        if (deviceOf(trash, homeDevice) && homeDevice == device)
            return fail(why);
        // Another file system: a rename cannot cross it, so its own trash.
        const QString top = topDirOf(source, device);
        trash = topTrash(top, &why);
        if (trash.isEmpty())
            return fail(why.isEmpty() ? QStringLiteral("there is no trash for %1").arg(source)
                                      : why);
        // Items in a trash at the top of a mount are recorded relative to it.
        recorded = source.mid(top == QLatin1String("/") ? 1 : top.size() + 1);
    }

    const QString name = QFileInfo(source).fileName();
    const QByteArray date =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1();
    const QByteArray body = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(recorded, "/") +
                            "\nDeletionDate=" + date + "\n";
    for (int n = 1; n < 100000; ++n) {
        const QString entry = candidateName(name, n);
        const QString infoPath = trash + QStringLiteral("/info/") + entry + QStringLiteral(".trashinfo");
        const QString target = trash + QStringLiteral("/files/") + entry;
        // The info file is made exclusively: it reserves the name, also against
        // another program trashing a file of the same name at the same moment.
        const int fd = ::open(encoded(infoPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(QStringLiteral("%1: %2").arg(infoPath, systemError(errno)));
        }
        struct stat existing {};
        if (::lstat(encoded(target).constData(), &existing) == 0) {
            ::close(fd);
            ::unlink(encoded(infoPath).constData());
            continue;
        }
        const bool written = writeAll(fd, body);
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            ::unlink(encoded(infoPath).constData());
            return fail(QStringLiteral("%1: %2").arg(infoPath, systemError(writeError)));
        }
        if (::rename(encoded(source).constData(), encoded(target).constData()) != 0) {
            const int code = errno;
            ::unlink(encoded(infoPath).constData());
            return fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(source),
                                                     systemError(code)));
        }
        if (TrashedPath)
            *TrashedPath = target;
        return true;
    }
    return fail(QStringLiteral("the trash holds too many items named %1").arg(name));
}

} // namespace platform
