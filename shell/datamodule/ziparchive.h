#pragma once

// ZIP archives: a folder packed into one file, and an archive unpacked into a
// folder, as plug-in packages travel.

#include <QString>

#include <functional>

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

// How far an unpacking has come: bytes written of the bytes the archive's
// directory declares. Returning false stops the unpacking.
using TZipProgress = std::function<bool(qint64 Done, qint64 Total)>;

// Unpacks ArchiveFile into Folder, creating sub-folders as stored. The archive
// is refused whole (nothing written) when it cannot be read, its directory
// passes a bound, or any entry is unsafe: a name that is empty, absolute,
// carries a drive letter or a ".." step, a symbolic link or special file, a
// name used twice, or as a file and a folder at once. All of that is read from
// the archive's directory before any entry is decompressed; the entries are
// then streamed to their files (through the checked save), so memory stays
// small whatever the archive holds, and an entry that turns out larger than
// its directory said is stopped there. The files are made durable together,
// with one sync at the end. A failure while writing (a full disk,
// a lying entry, Progress saying stop) can leave the files written before it,
// which the caller removes with the folder. Safe to call on any thread.
bool UnpackZipArchive(const QString &ArchiveFile, const QString &Folder, const TZipLimits &Limits,
                      QString *Error = nullptr, const TZipProgress &Progress = {});

} // namespace shell
