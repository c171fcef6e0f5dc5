#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace platform {

// File access for whatever acts on a folder on someone else's word: the AI
// chat's tools and the coding agents name paths inside a project, and the
// project's links must not lead a read or a write out of it. Every path is
// resolved beneath the root's open folder in one step that follows no link
// at all (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the kernel
// has it, else a walk that opens one component at a time with O_NOFOLLOW), so
// a folder swapped for a link between a check and the write cannot redirect
// it: there is no separate check. A link anywhere on the path is refused, also
// one that points back inside the root.
//
// A write goes to a temporary file in the target's own folder, opened beneath
// the root, and is renamed over the target within that folder: a full disk or
// any other failure leaves the old file whole. An existing file keeps its mode,
// owner and group; where the owner cannot be kept the write is refused.
//
// Paths are relative to the root, "/"-separated; ".." and absolute paths are
// refused. Any number of objects may be used at once from any threads.

struct ConfinedResult {
    enum Outcome { Done, Refused, Failed };
    Outcome outcome = Done;
    int error = 0;   // errno of a failure (ENOENT for a missing file, EFBIG when too large)
    QString message; // a sentence that names the path relative to the root

    explicit operator bool() const { return outcome == Done; }
    bool refused() const { return outcome == Refused; }
    // The refusal of a path that is not beneath the root (".." or absolute).
    static ConfinedResult outside(const QString &path);
};

enum class EntryKind { Missing, Regular, Folder, Link, Other };

struct FolderEntry {
    QString name;
    EntryKind kind = EntryKind::Other;
    qint64 size = 0;
};

class ConfinedFolder {
public:
    // Opens Root (following the links of Root itself: the root is the user's choice).
    explicit ConfinedFolder(const QString &root);
    ~ConfinedFolder();
    ConfinedFolder(const ConfinedFolder &) = delete;
    ConfinedFolder &operator=(const ConfinedFolder &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Why the root could not be opened.
    QString openError() const { return m_openError; }
    // The root, cleaned, without a trailing "/".
    const QString &root() const { return m_root; }

    // The path of FullPath relative to the root, after "." and ".." are
    // folded lexically; false when it is not beneath the root. The root
    // itself gives an empty Rel.
    bool relativeOf(const QString &fullPath, QString &rel) const;
    // Root + "/" + Rel.
    QString fullPathOf(const QString &rel) const;

    // What Rel is. A link on the way or at the end gives Link, with a refusal
    // in Result; a missing part gives Missing.
    EntryKind kindOf(const QString &rel, ConfinedResult *result = nullptr) const;
    // The whole content of a regular file; one larger than MaxSize (when not
    // negative) fails with EFBIG before anything is read.
    ConfinedResult readFile(const QString &rel, QByteArray &bytes, qint64 maxSize = -1) const;
    // Replaces or creates Rel with exactly Bytes. MakeFolders creates missing
    // folders on the way. A new file gets NewFileMode, or 0666 less the umask.
    ConfinedResult writeFile(const QString &rel, QByteArrayView bytes, int newFileMode = -1,
                             bool makeFolders = false) const;
    // Appends to Rel, creating it when missing (a log).
    ConfinedResult appendFile(const QString &rel, QByteArrayView bytes, int newFileMode = -1) const;
    ConfinedResult makeFolders(const QString &rel) const;
    // Removes a file (or a link, which only takes the link away).
    ConfinedResult removeFile(const QString &rel) const;
    // Moves From to To (both beneath the root); an existing To is replaced.
    ConfinedResult renameFile(const QString &from, const QString &to) const;
    // The entries of a folder, "." and ".." left out; links are entries of
    // kind Link and are not followed.
    ConfinedResult listFolder(const QString &rel, QList<FolderEntry> &entries) const;

private:
    int m_fd = -1;
    QString m_root;
    QString m_openError;
};

// The umask applied to a new file's mode, read without changing it.
int newFileModeMask();

// Tests: resolve with the component walk even where openat2 exists.
void setConfinedWalkOnly(bool walkOnly);
// Whether the kernel's one-step resolution is in use.
bool confinedUsesOpenat2();

// While one lives on a thread, every CheckedFile of that thread (and the
// copies copyFileChecked makes) whose path lies beneath Folder's root is
// written through Folder: a save through the program's documents then cannot
// be led out of the root either. Scopes nest; the innermost one that holds a
// path wins.
class ConfinedWriteScope {
public:
    explicit ConfinedWriteScope(const ConfinedFolder &folder);
    ~ConfinedWriteScope();
    ConfinedWriteScope(const ConfinedWriteScope &) = delete;
    ConfinedWriteScope &operator=(const ConfinedWriteScope &) = delete;

    // The folder that Path must be written through on this thread, with
    // Path's relative form, or null.
    static const ConfinedFolder *folderFor(const QString &path, QString &rel);

    // The last refusal a confined save of this scope met (empty when none),
    // so that the caller can tell a refusal from a failure.
    const ConfinedResult &lastRefusal() const { return m_lastRefusal; }
    static void noteRefusal(const ConfinedFolder &folder, const ConfinedResult &result);

private:
    const ConfinedFolder &m_folder;
    ConfinedWriteScope *m_outer = nullptr;
    ConfinedResult m_lastRefusal;
};

} // namespace platform
