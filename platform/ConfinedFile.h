#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <memory>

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
// A write replaces the file in its own folder, opened beneath the root, by
// the one routine that replaces files (FileReplacement): a full disk or any
// other failure leaves the old file whole, an existing file keeps its mode,
// owner and group, and a file that may be written in a folder that may not
// is overwritten in place, as every save of the program does.
//
// Paths are relative to the root, "/"-separated; ".." and absolute paths are
// refused. A name as a listing of these folders shows it (shownFileName: a
// name that is no UTF-8, or that holds control characters) leads to the one
// entry it stands for. Any number of objects may be used at once from any
// threads.
//
// The root is opened once, and held: whatever its name leads to later, every
// access goes beneath the folder that was opened. checkName() tells whether
// the name still leads there.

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

class FileReplacement;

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
    // Whether the root's name (links on the way followed) still leads to the
    // folder that was opened: refused, with a sentence that says so, once it
    // was renamed, removed or replaced by a link.
    ConfinedResult checkName() const;
    // Another object on the same open folder, with a descriptor of its own
    // (for another thread, or to outlive this one).
    std::unique_ptr<ConfinedFolder> duplicate() const;
    // The folder Rel beneath the root, opened beneath it with no link
    // followed, as a root of its own named Root + "/" + Rel; null, with the
    // reason in Result, when it cannot be.
    std::unique_ptr<ConfinedFolder> openSubfolder(const QString &rel,
                                                  ConfinedResult *result = nullptr) const;
    // Whether both were opened on the same folder.
    bool sameFolderAs(const ConfinedFolder &other) const;

    // The path of FullPath relative to the root, after "." and ".." are
    // folded lexically; false when it is not beneath the root. The root
    // itself gives an empty Rel.
    bool relativeOf(const QString &fullPath, QString &rel) const;
    // Root + "/" + Rel.
    QString fullPathOf(const QString &rel) const;

    // What Rel is. A link on the way or at the end gives Link, with a refusal
    // in Result; a missing part gives Missing.
    EntryKind kindOf(const QString &rel, ConfinedResult *result = nullptr) const;
    // When Rel was last modified, in milliseconds since the epoch, as QFileInfo
    // gives it; 0 when it is missing or lies behind a link (refused in Result).
    qint64 modifiedMsecs(const QString &rel, ConfinedResult *result = nullptr) const;
    // Opens a regular file for reading; Fd is then the caller's to close. A
    // pipe or device in its place is refused without waiting on it.
    ConfinedResult openForReading(const QString &rel, int &fd) const;
    // The same for callers that open many files and need no sentence: the
    // descriptor (non-blocking, which a regular file does not heed), or -1
    // with errno set (ELOOP for a link on the way, EXDEV for a path not
    // beneath the root).
    int openReadDescriptor(const QString &rel) const;
    // A folder opened for listing (fdopendir), or -1 with errno set as for
    // openReadDescriptor; an empty Rel opens the root.
    int openFolderDescriptor(const QString &rel) const;
    // The entry Name (one name: no "/", not "." or "..") of a folder already opened
    // beneath the root (by openFolderDescriptor or by this), opened for listing with no
    // link followed: a link in its place fails (ELOOP or ENOTDIR), so what is opened lies
    // beneath the root as its folder does. A walk of a whole tree opens each folder so,
    // one step from its parent, rather than resolving its path from the root again.
    // The descriptor, or -1 with errno set.
    static int openSubfolderDescriptor(int folderFd, const char *name);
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
    // The folder that holds Rel, opened beneath the root with no link
    // followed (made first with MakeFolders), and Rel's last name as it is
    // on disk: what a file is replaced in. FolderFd is then the caller's.
    ConfinedResult openContainingFolder(const QString &rel, bool makeFolders, int &folderFd,
                                        QByteArray &name) const;
    // How a replacement of Rel that failed is told: a link in its place as
    // a refusal, anything else as a failure.
    ConfinedResult refusalOf(const QString &rel, const FileReplacement &replacement) const;
    // Removes a file (or a link, which only takes the link away).
    ConfinedResult removeFile(const QString &rel) const;
    // Moves From to To (both beneath the root); an existing To is replaced.
    ConfinedResult renameFile(const QString &from, const QString &to) const;
    // The entries of a folder, "." and ".." left out; links are entries of
    // kind Link and are not followed.
    ConfinedResult listFolder(const QString &rel, QList<FolderEntry> &entries) const;

private:
    ConfinedFolder(const QString &root, int fd);
    void noteIdentity();
    // Rel looked at beneath the root, no link followed, with its modification time.
    EntryKind look(const QString &rel, ConfinedResult *result, qint64 *modifiedMsecs) const;
    // Rel opened with Flags beneath the root, no link followed.
    int openDescriptor(const QString &rel, int flags) const;

    int m_fd = -1;
    QString m_root;
    QString m_openError;
    quint64 m_dev = 0, m_ino = 0; // what was opened
};

// A name as the program shows it, in listings, titles, status lines and
// results: control characters as their pictures (U+2400 on, so that a name
// holding a line break stays on one line), and characters that reorder or
// break text (C1 controls, bidirectional overrides, line separators) as
// U+FFFD. A name that is no UTF-8 already decodes with U+FFFD for each
// stray byte. The confined folders take such a name back to the entry it
// shows.
QString shownFileName(const QString &name);

// A folder held open for as long as someone works beneath it: a project, a
// session's folder, the folder of each document the user opened. Folder is
// opened now, by its name (the user's choice: links in it are followed); the
// folder of FilePath is opened beneath the folder of a ConfinedScope of the
// calling thread when one holds it (no link followed: a document an agent
// made), else by its name. Holders of the same folder share one descriptor
// while the name still leads to it. Null when it cannot be opened.
std::shared_ptr<const ConfinedFolder> holdFolder(const QString &folder);
std::shared_ptr<const ConfinedFolder> holdFolderOf(const QString &filePath);

// The folder beneath which a file named on someone else's word is reached:
// Root when the file lies beneath it, else the file's own folder (a file
// the user chose elsewhere), whose name itself is then no link either.
QString confinementRootOf(const QString &root, const QString &path);

// The umask applied to a new file's mode, read without changing it.
int newFileModeMask();

// Tests: resolve with the component walk even where openat2 exists.
void setConfinedWalkOnly(bool walkOnly);
// Whether the kernel's one-step resolution is in use.
bool confinedUsesOpenat2();

// While one lives on a thread, every file of that thread whose path lies
// beneath Folder's root is read (openRegularForReading, which the program's
// document and text loaders use) and written (CheckedFile, and the copies
// copyFileChecked makes) through Folder: the program's own loaders and saves
// then cannot be led out of the root either. Scopes nest; the innermost one
// that holds a path wins. A modal question asked meanwhile runs the thread's
// events inside the scope: whatever they read beneath the root is confined
// too, which refuses a link there a little more often than needed.
class ConfinedScope {
public:
    explicit ConfinedScope(const ConfinedFolder &folder);
    ~ConfinedScope();
    ConfinedScope(const ConfinedScope &) = delete;
    ConfinedScope &operator=(const ConfinedScope &) = delete;

    // The folder that Path must be read or written through on this thread,
    // with Path's relative form, or null.
    static const ConfinedFolder *folderFor(const QString &path, QString &rel);

    // The last refusal a confined read or save of this scope met (empty
    // when none), so that the caller can tell a refusal from a failure.
    const ConfinedResult &lastRefusal() const { return m_lastRefusal; }
    static void noteRefusal(const ConfinedFolder &folder, const ConfinedResult &result);
    // A failure the program's own code met while it worked on Path for the
    // scope's caller (a save that failed): kept for the caller to tell,
    // rather than shown in a message box that would hold up an agent's
    // answer. False when no scope of this thread holds Path: the code then
    // tells the user itself.
    static bool noteFailure(const QString &path, const QString &message);
    const QString &lastFailure() const { return m_lastFailure; }

private:
    const ConfinedFolder &m_folder;
    ConfinedScope *m_outer = nullptr;
    ConfinedResult m_lastRefusal;
    QString m_lastFailure;
};

} // namespace platform
