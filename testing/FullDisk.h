#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace testing_support {

// A folder where only a little more fits. As root a small tmpfs is mounted
// for it; where mounting is refused, every run happens in a child process
// whose file size limit (ulimit -f) stands for the free space.
class FullDisk {
public:
    // Null, with the reason in WhyNot, when neither way is available.
    static std::unique_ptr<FullDisk> make(qint64 room, QString *whyNot);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    QString folder() const { return m_folder; }
    qint64 room() const { return m_room; }
    bool mounted() const { return m_mounted; }

    // Takes the space that is left but room() bytes. Call it after the files
    // a test needs are in place. Nothing to do under a size limit.
    bool fill();
    // Gives back the space fill() took.
    bool release();
    // Runs Fn where writing past room() fails; nullopt when it could not run
    // or crashed.
    std::optional<bool> run(const std::function<bool()> &fn);

private:
    FullDisk() = default;
    QString m_folder;
    qint64 m_room = 0;
    bool m_mounted = false;
};

// Runs Fn in a forked child (after InChild, when given) and gives back its
// answer; nullopt when the child failed to start, threw or crashed.
std::optional<bool> runInChild(const std::function<void()> &inChild,
                               const std::function<bool()> &fn);

// Runs Fn in a child process that has become the given user and group (needs
// root); nullopt when that failed.
std::optional<bool> runAs(unsigned uid, unsigned gid, const std::function<bool()> &fn);

// One routine of the program that replaces a file.
struct WriterCase {
    const char *name;
    // The file it replaces, relative to the test folder.
    QString fileName;
    // What the file holds before; the writer must leave it so when it fails.
    QByteArray original = "[Old]\r\nkey=old value\r\n";
    // Optional: sets up what the writer needs (folders, state, another
    // original) before the disk is filled; Size is the payload of the save.
    std::function<void(const QString &folder, qsizetype size)> prepare;
    // Saves about Size bytes to Path; returns what the routine reported.
    std::function<bool(const QString &path, qsizetype size)> save;
    // Whether Path now holds the complete result of save(Path, Size).
    std::function<bool(const QString &path, qsizetype size)> holdsNew;
};

// Runs each case on a full disk with a payload of less than, about and more
// than the free space. A reported success must leave the complete new file, a
// reported failure the original byte for byte; the smallest save must succeed
// and the largest fail; no temporary file may stay behind. Returns the reason
// to skip when the machine can provide no full disk, else empty.
QString checkSavesOnFullDisk(const std::vector<WriterCase> &cases);

// As root: each case saves over a file of another user (mode 0640) and must
// keep its owner, group and mode. Returns the reason to skip when not root.
QString checkSavesKeepOwner(const std::vector<WriterCase> &cases);

// Names in Folder (hidden ones too, recursively, relative to Folder).
QStringList filesIn(const QString &folder);

} // namespace testing_support
