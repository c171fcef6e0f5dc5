/*
 * Classifies names on disk, opens regular files for reading and writes whole buffers to a
 * descriptor. fileKindOf looks at a name without opening it, whereas openRegularForReading opens
 * first and then examines the descriptor, so its answer concerns the very file that will be read.
 * It takes one of two routes, through a confined folder or by a plain open, and both end by
 * handing the descriptor to the caller's QFile.
 */
#include "platform/RegularFile.h"

#include "platform/ConfinedFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Any failure of stat counts as Missing, including a link whose target is gone. Whatever matches
// none of the tests, such as a character or block device, ends as Device.
FileKind fileKindOf(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return FileKind::Missing;
    if (S_ISREG(st.st_mode))
        return FileKind::Regular;
    if (S_ISDIR(st.st_mode))
        return FileKind::Folder;
    if (S_ISFIFO(st.st_mode))
        return FileKind::Pipe;
    if (S_ISSOCK(st.st_mode))
        return FileKind::Socket;
    return FileKind::Device;
}

bool isSpecialFile(FileKind kind)
{
    return kind == FileKind::Pipe || kind == FileKind::Device || kind == FileKind::Socket;
}

QString specialFileReason(FileKind kind)
{
    switch (kind) {
    case FileKind::Pipe:
        return QStringLiteral("It is a named pipe, not a file.");
    case FileKind::Device:
        return QStringLiteral("It is a device, not a file.");
    case FileKind::Socket:
        return QStringLiteral("It is a socket, not a file.");
    default:
        return {};
    }
}

// The file must already have its name set and not be open; the name serves for both the opening
// and the message.
bool openRegularForReading(QFile &file, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Cannot open file \"%1\". %2").arg(file.fileName(), why);
        return false;
    };
    // A read on behalf of a tool that must stay inside a folder.
    QString rel;
    // Once a confined folder claims the path, every branch returns, so a refusal never falls back
    // to the plain open below.
    if (const ConfinedFolder *confined = ConfinedScope::folderFor(file.fileName(), rel)) {
        int fd = -1;
        const ConfinedResult r = confined->openForReading(rel, fd);
        if (!r) {
            if (r.refused())
                ConfinedScope::noteRefusal(*confined, r);
            if (error)
                *error = r.message;
            return false;
        }
        // On success the QFile owns the descriptor and closes it; on failure it is still ours and
        // must be closed here.
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return fail(file.errorString());
        }
        return true;
    }
    // O_NONBLOCK: a pipe opens at once instead of waiting for a writer, and
    // is then refused below; it changes nothing for a regular file.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    // Asks the open descriptor, not the name, so swapping the file after the open cannot change
    // the answer.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const FileKind kind = S_ISDIR(st.st_mode)    ? FileKind::Folder
                              : S_ISFIFO(st.st_mode) ? FileKind::Pipe
                              : S_ISSOCK(st.st_mode) ? FileKind::Socket
                                                     : FileKind::Device;
        ::close(fd);
        return fail(kind == FileKind::Folder ? QStringLiteral("It is a folder, not a file.")
                                             : specialFileReason(kind));
    }
    // The flag was needed only for the opening; clearing it gives later reads the usual blocking
    // mode.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    return true;
}

// One write may take only part of the data: if 4 of 10 bytes go through, the loop continues at
// offset 4 with 6 left. A size of 0 succeeds without a call.
bool writeWhole(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 does not set errno, so a stale value would otherwise reach
            // the caller.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace platform
