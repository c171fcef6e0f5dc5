#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform {

class SaveJournal;

// The one routine that replaces a file: the entry Name of a folder already
// open (a descriptor, so that the folder is the one the caller reached, not
// whatever its name leads to by now) gets new content, whole or not at all.
//
// The new text goes to a hidden temporary file beside the old one, is
// synced, and is renamed over it within that folder. An existing file keeps
// its mode, owner and group. Where a new file could not be given to the old
// one's owner or group (we may write another user's file but not give a
// file to that user), or where the folder may not be written at all (a file
// we may write in a folder we may not), the old file is overwritten in
// place instead: the new text is first put together and synced in full
// beside it or in the private folder cacheFolder()/saves, a backup of the
// old text is taken, the save is recorded (SaveJournal) and the room the
// new text needs is reserved before a byte of the old one is touched; a
// failure while overwriting puts the old text back, and a kill there is put
// right by recoverInterruptedSaves at the next start.
//
// A link in Name's place is never followed: begin() fails with linkInPlace()
// set (callers that follow links resolve them before). Not thread-safe per
// object; any number of objects may work at once.
class FileReplacement {
public:
    FileReplacement();
    ~FileReplacement(); // cancels unless committed
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // Folder stays the caller's and must stay open until commit() or
    // cancel(). ShownName names the file in messages; Target is its full
    // path, recorded while the save runs. A new file gets NewFileMode
    // exactly, or 0666 less the umask when negative. SyncDeferred: neither
    // synced nor recorded (the caller syncs many files at once).
    bool begin(int folder, const QByteArray &name, const QString &shownName,
               const QByteArray &target, int newFileMode = -1, bool syncDeferred = false);
    bool write(const char *data, qint64 len);
    // Swaps the new text in; false (with errorString()) leaves the old file
    // as it was, or says where its copies were kept.
    bool commit();
    void cancel();

    QString errorString() const { return m_error; }
    // The errno of the failure, 0 when none applies.
    int error() const { return m_errno; }
    // begin() met a link in Name's place.
    bool linkInPlace() const { return m_link; }
    // begin() met something other than a regular file in Name's place.
    bool notRegular() const { return m_notRegular; }
    bool existed() const { return m_exists; }

private:
    // A copy of ours: a name in the target's folder, or a path elsewhere.
    struct Copy {
        QByteArray name; // in the target's folder, when not empty
        QByteArray path; // its full path (recorded, and used when away)
        bool inFolder = false;
        bool empty() const { return path.isEmpty(); }
    };

    bool fail(const QString &what, int error);
    bool createCopy(Copy &copy, int &fd, bool away);
    void removeCopy(Copy &copy);
    bool commitByRename();
    bool commitInPlace();
    bool keepOldText(QString *why);
    bool restoreOldText();

    int m_folder = -1;
    QByteArray m_name;
    QString m_shown;
    QByteArray m_target;
    Copy m_temp;
    Copy m_backup;
    int m_fd = -1;
    std::unique_ptr<SaveJournal> m_journal;
    int m_newFileMode = -1;
    unsigned m_mode = 0;
    qint64 m_written = 0;
    QString m_error;
    int m_errno = 0;
    bool m_exists = false;
    bool m_inPlace = false;
    bool m_syncDeferred = false;
    bool m_link = false;
    bool m_notRegular = false;
};

} // namespace platform
