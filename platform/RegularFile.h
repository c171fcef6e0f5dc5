#pragma once

#include <QString>

class QFile;

namespace platform {

// What a name on disk stands for, found without opening it: opening a named
// pipe waits for a writer, a device may never answer. Links are followed.
enum class FileKind { Missing, Regular, Folder, Pipe, Device, Socket };
FileKind fileKindOf(const QString &path);

// True for the kinds that are neither a regular file nor a folder.
bool isSpecialFile(FileKind kind);

// Why a name cannot be read as a document, for the message that says so
// ("It is a named pipe, not a file."); empty for a regular file or a folder.
QString specialFileReason(FileKind kind);

// Opens a regular file for reading without ever waiting on it: anything else,
// also a pipe put in its place after a check, is refused. False, with the
// reason in error (when given), when the file could not be opened. Under a
// ConfinedScope of the calling thread whose folder holds the path, the file
// is opened through that folder, so no link can lead the read out of it.
bool openRegularForReading(QFile &file, QString *error = nullptr);

// Writes all Size bytes of Data to the descriptor Fd, again after an
// interruption. False, with errno set, when the system refuses or takes
// nothing more (a full disk).
bool writeWhole(int fd, const char *data, qint64 size);

} // namespace platform
