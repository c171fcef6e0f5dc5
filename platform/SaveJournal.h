#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform {

// A save the program has under way, recorded in the private folder
// cacheFolder()/saves so that a save cut short by a kill or a crash can be
// put right at the next start: the hidden temporary copy beside the file is
// removed, and a file that was being overwritten in place (another user's
// file, whose owner a rename would change) gets back the whole text it had
// before, from the backup copy taken first. The record is locked while the
// save runs, so the next start of another process leaves a live save alone.
class SaveJournal {
public:
    // Null when the record cannot be made (no private folder, a full disk).
    static std::unique_ptr<SaveJournal> begin(const QByteArray &target, const QByteArray &temp);
    ~SaveJournal(); // forgets the save: it ended, one way or the other

    // Records the backup copy of the old text (complete and synced); from
    // here on an interrupted save is undone from it. False when the record
    // could not be written.
    bool recordBackup(const QByteArray &backup);
    // Lets go of the save but leaves its record for the next start (a file
    // that could not be put right at once).
    void keep();

private:
    SaveJournal() = default;
    bool write();

    int m_fd = -1;
    QByteArray m_path;
    QByteArray m_target, m_temp, m_backup;
};

// What the next start did about one save that was cut short.
struct InterruptedSave {
    QString target;
    // True when the file was found partly overwritten and its old text was
    // put back; false when only a temporary copy was left over.
    bool restored = false;
    // Set when the file could not be put right; the copies are then kept and
    // named here.
    QString problem;
};

// Puts right every save of this user that was cut short and is no longer
// under way (run once at start). Returns what it found.
QList<InterruptedSave> recoverInterruptedSaves();

// Tests: called after each block a save writes over a file in place, with
// the bytes written so far.
std::function<void(qint64 written)> &inPlaceWriteHook();

} // namespace platform
