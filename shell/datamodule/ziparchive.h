#pragma once

// ZIP archives: a folder packed into one file, and an archive unpacked into a
// folder, as plug-in packages travel.

#include <QString>

namespace shell {

// Bounds that stop a crafted archive from filling the memory or the disk.
struct TZipLimits {
    qint64 MaxArchive; // the archive file
    qint64 MaxEntry;   // one unpacked entry
    qint64 MaxTotal;   // all unpacked entries together
};

// Packs every regular file under Folder (recursively, paths relative to it)
// into a new ZIP archive written to ArchiveFile through the checked save.
// Symbolic links are left out, so nothing outside the folder travels along;
// so is the archive itself when it lies inside the folder. False, with the
// reason in Error, when a file cannot be read or the archive not written (an
// existing archive is then left as it was).
bool PackFolderToZip(const QString &Folder, const QString &ArchiveFile, QString *Error = nullptr);

// Unpacks ArchiveFile into Folder, creating sub-folders as stored. The archive
// is refused whole (nothing written) when it cannot be read, passes a bound,
// or any entry is unsafe: a name that is empty, absolute, carries a drive
// letter or a ".." step, a symbolic link or special file, a name used twice,
// or as a file and a folder at once. Every file is written through the
// checked save; a failure while writing (a full disk) can leave the files
// written before it, which the caller removes with the folder.
bool UnpackZipArchive(const QString &ArchiveFile, const QString &Folder, const TZipLimits &Limits,
                      QString *Error = nullptr);

} // namespace shell
