#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <memory>

namespace platform {

class ConfinedFolder;
class FileReplacement;

// The one way the program replaces a file. Writes go to a hidden sibling
// temporary file; commit() then checks every write, flushes, fsyncs and only
// then swaps the new file in.
//
// When commit() returns true:
//   - every byte written is on disk, and the file holds exactly those bytes;
//   - an existing file kept its mode, owner and group (a save as root does not
//     hand another user's file to root);
//   - a symbolic link is still a link, and the file it points to was replaced.
// When any step fails (a short write, the flush, fsync, close or the rename),
// commit() returns false, errorString() says why, the original file is left
// byte for byte as it was and the temporary file is removed.
//
// Where renaming would take the file from its owner (another user's file that
// we may write but cannot give back to its owner or group), the new content is
// first written and synced in full beside it, and so is a backup copy of the
// old content, and the save is recorded (SaveJournal); then the room the new
// text needs is reserved in the original before the original is overwritten
// in place. Without room for the backup or the record the save is refused and
// the file left as it was. A failure while overwriting (which a full disk can
// no longer cause) puts the old text back; a kill there is put right by
// recoverInterruptedSaves at the next start. As with any rename, other hard
// links to a replaced file keep the old text. A file we may write in a folder
// we may not (no room for a sibling) is saved the same way in place, its new
// text and the backup put together in the private folder cacheFolder()/saves.
//
// Every save is recorded while it runs, so the hidden temporary copy of a
// save cut short is removed at the next start.
//
// The replacing itself is FileReplacement's, in the folder of the file
// (links followed to the file they point to). Under a ConfinedScope of the
// calling thread whose folder holds the path, that folder is reached beneath
// the scope's folder instead, no link followed, so no link can lead the save
// out of it; a link in the file's place is then refused.
//
// Not thread-safe per object; any number of objects may work at once.
class CheckedFile : public QIODevice {
public:
    explicit CheckedFile(const QString &path);
    ~CheckedFile() override; // cancels unless committed

    // Mode of a file that does not exist yet, applied exactly (0600 for
    // private files). Without it a new file gets 0666 less the umask.
    void setNewFileMode(int mode) { m_newFileMode = mode; }

    // For many files written in one go into a folder the caller made (a
    // package unpacked): commit() still checks every write and swaps the file
    // in whole, but neither syncs it nor records the save; the caller makes
    // them all durable at once with syncFileSystemOf() before relying on them.
    void setSyncDeferred(bool deferred) { m_syncDeferred = deferred; }

    // Only WriteOnly is supported. False (with errorString()) when the folder
    // is missing or not writable, the target is not a regular file, or an
    // existing target is not writable.
    bool open(OpenMode mode = WriteOnly) override;
    bool commit();
    // Drops what was written; the original stays as it was.
    void cancel();
    // Same as cancel(): a file is only ever replaced by commit().
    void close() override;

    QString fileName() const { return m_path; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override;

private:
    bool fail(const QString &what, int error);
    bool failWith(const QString &text);
    bool drain();
    void dropFolder();

    QString m_path;
    QByteArray m_buffer;
    // The folder the file is replaced in, and the routine that replaces it.
    int m_folder = -1;
    std::unique_ptr<FileReplacement> m_replace;
    const ConfinedFolder *m_confined = nullptr; // see ConfinedScope
    int m_newFileMode = -1;
    bool m_failed = false;
    bool m_syncDeferred = false;
};

// Flushes everything written to the file system that holds Path to disk (the
// end of writes whose sync was deferred); false, with the reason, when the
// system reports a failure.
bool syncFileSystemOf(const QString &path, QString *error = nullptr);

// The whole content at once: true when the file now holds exactly Bytes.
// On failure the original is intact and Error (when given) says why.
bool writeFileChecked(const QString &path, QByteArrayView bytes, QString *error = nullptr,
                      int newFileMode = -1);

// Copies From over To with writeFileChecked. A new To gets From's permission
// bits, so a copy is never easier to read than its source. False, with the
// reason in Error, when From cannot be read whole or To not written.
bool copyFileChecked(const QString &from, const QString &to, QString *error = nullptr);

} // namespace platform
