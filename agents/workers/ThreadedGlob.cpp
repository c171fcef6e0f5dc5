#include "agents/workers/ThreadedGlob.h"

#include "agents/tools/AITools.h"
#include "agents/workers/toolworkers.h"

#include "documents/hooks/dochooks.h"
#include "foundation/proclib.h"
#include "platform/ConfinedFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace agents {

namespace {

const QString kGlobCrLf = QStringLiteral("\r\n");

QStringList Segments(const QString &S)
{
    QStringList parts = S.split(u'/');
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

} // namespace

TGlobPattern::TGlobPattern(const QString &Pattern, bool CaseSensitive)
    : FCaseSensitive(CaseSensitive)
{
    QString pattern = foundation::BackslashToSlash(Pattern);
    if (!CaseSensitive)
        pattern = pattern.toLower();
    if (pattern.startsWith(u'/'))
        pattern.remove(0, 1);
    QStringList pieces = pattern.split(QStringLiteral("**/"));
    if (pattern.startsWith(QLatin1String("**/")))
        pieces.removeFirst();
    for (const QString &piece : pieces)
        FPieces.push_back(Segments(piece));
    FOpenEnd = pattern.endsWith(QLatin1String("**"));
    if (!FOpenEnd && !FPieces.empty() && !FPieces.back().isEmpty()) {
        const QString &last = FPieces.back().last();
        const QStringView ending = QStringView(last).mid(1);
        FByEnding =
            last.size() > 1 && last.startsWith(u'*') &&
            std::all_of(ending.begin(), ending.end(), [](QChar C) {
                return C.unicode() < 0x80 && C != u'*' && C != u'?' && C != u'[' && C != u'\\';
            });
        if (FByEnding)
            FEnding = ending.toLatin1().toLower();
    }
}

bool TGlobPattern::NameMayMatch(const QByteArray &Native) const
{
    if (FByEnding) {
        const qsizetype n = Native.size(), k = FEnding.size();
        bool ascii = true;
        for (const char c : Native)
            if (uchar(c) >= 0x80 || c == '\\') {
                ascii = false;
                break;
            }
        if (ascii) {
            if (n < k)
                return false;
            const char *tail = Native.constData() + n - k;
            for (qsizetype i = 0; i < k; ++i) {
                const char c = tail[i];
                if ((c >= 'A' && c <= 'Z' ? char(c + 32) : c) != FEnding[i])
                    return false;
            }
            return true;
        }
    }
    return NameMayMatch(QFile::decodeName(Native));
}

bool TGlobPattern::LastSegmentMatches(const QString &LoweredName) const
{
    // Without a trailing "**" the last segment of the pattern must match the
    // file name: most paths of a tree fail there, before any splitting.
    if (FOpenEnd || FPieces.empty() || FPieces.back().isEmpty())
        return true;
    return foundation::MatchesWildcard(LoweredName, FPieces.back().last());
}

bool TGlobPattern::NameMayMatch(const QString &Name) const
{
    // A backslash in a name becomes a separator when the path is matched,
    // so such a name is left to the whole match.
    if (Name.contains(u'\\') || Name.contains(u'/'))
        return true;
    return LastSegmentMatches(FCaseSensitive ? Name : Name.toLower());
}

bool TGlobPattern::Matches(const QString &Path) const
{
    QString path = foundation::BackslashToSlash(Path);
    if (!FCaseSensitive)
        path = path.toLower();
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    {
        QStringView name(path);
        if (name.endsWith(u'/'))
            name.chop(1);
        const qsizetype slash = name.lastIndexOf(u'/');
        if (!LastSegmentMatches(name.mid(slash + 1).toString()))
            return false;
    }
    const QStringList segs = Segments(path);
    int pos = 0;
    for (const QStringList &ps : FPieces) {
        int found = -1;
        for (int i = pos; i + ps.size() <= segs.size() && found < 0; ++i) {
            bool all = true;
            for (int k = 0; k < ps.size() && all; ++k)
                all = foundation::MatchesWildcard(segs[i + k], ps[k]);
            if (all)
                found = i;
        }
        if (found < 0)
            return false;
        pos = found + int(ps.size());
    }
    return FOpenEnd || pos == segs.size();
}

bool MatchGlob(const QString &Path, const QString &Pattern, bool CaseSensitive)
{
    return TGlobPattern(Pattern, CaseSensitive).Matches(Path);
}

namespace {

struct TEntry {
    QByteArray Name; // its bytes lie in the folder's Names
    qsizetype At = 0;
    bool Folder = false;
    enum : quint8 { Unmatched, Found, Excluded } Match = Unmatched; // a file's
};

// Whether folder entry A comes before B in the order of the full paths they
// lead to: a folder's paths go on with "/", so it sorts as its name and "/".
// Bytes compare as UTF-16 does as long as they differ at an ASCII byte;
// where both differ beyond ASCII the decoded names decide.
bool EntryBefore(const TEntry &A, const TEntry &B)
{
    const qsizetype na = A.Name.size() + (A.Folder ? 1 : 0);
    const qsizetype nb = B.Name.size() + (B.Folder ? 1 : 0);
    const auto at = [](const TEntry &E, qsizetype I) {
        return I < E.Name.size() ? uchar(E.Name[I]) : uchar('/');
    };
    const qsizetype common = std::min(na, nb);
    for (qsizetype i = 0; i < common; ++i) {
        const uchar a = at(A, i), b = at(B, i);
        if (a == b)
            continue;
        if (a >= 0x80 && b >= 0x80)
            return QFile::decodeName(A.Name) + (A.Folder ? QStringLiteral("/") : QString()) <
                   QFile::decodeName(B.Name) + (B.Folder ? QStringLiteral("/") : QString());
        return a < b;
    }
    return na < nb;
}

// EntryBefore for two names of ASCII bytes alone, where bytes compare as UTF-16 does:
// one comparison of the bytes both have, then the byte after the shorter name ("/" for
// a folder) against the longer name's.
bool AsciiEntryBefore(const TEntry &A, const TEntry &B)
{
    const qsizetype na = A.Name.size(), nb = B.Name.size();
    const qsizetype common = std::min(na, nb);
    if (const int c = std::memcmp(A.Name.constData(), B.Name.constData(), size_t(common)))
        return c < 0;
    // -1 ends a path: it sorts before every byte.
    const int a = common < na ? uchar(A.Name[common]) : A.Folder ? '/' : -1;
    const int b = common < nb ? uchar(B.Name[common]) : B.Folder ? '/' : -1;
    if (a != b)
        return a < b;
    return na < nb;
}

bool IsAscii(const QByteArray &Name)
{
    for (const char c : Name)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// A folder's open descriptor, shared by its subfolders until each has been opened from it.
struct TFolderFd {
    int Fd = -1;
    explicit TFolderFd(int F) : Fd(F) {}
    ~TFolderFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFolderFd(const TFolderFd &) = delete;
    TFolderFd &operator=(const TFolderFd &) = delete;
};

struct TLinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// The entries of the folder open at Fd, sorted; false when it cannot be read. Links
// count as files when they lead to one and are passed over otherwise (a link to a
// folder may lead out of the project, or round in a circle).
bool ReadFolder(int Fd, std::vector<TEntry> &Entries, QByteArray &Names)
{
    Entries.clear();
    Names.clear();
    // Read straight into a buffer of the thread's own: a listing of a tree's every
    // folder would otherwise allocate and free a stream's buffer per folder.
    thread_local std::vector<char> buffer(size_t(64) << 10);
    for (;;) {
        const long n = ::syscall(SYS_getdents64, Fd, buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        for (long at = 0; at < n;) {
            const auto *e = reinterpret_cast<const TLinuxDirent64 *>(buffer.data() + at);
            at += e->d_reclen;
            const char *name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            unsigned char type = e->d_type;
            struct stat st;
            if (type == DT_UNKNOWN) {
                if (::fstatat(Fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
            }
            if (type == DT_LNK) {
                if (::fstatat(Fd, name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                    continue;
                type = DT_REG;
            }
            // Folders whose names begin with "." are not entered.
            if (type == DT_DIR && name[0] == '.')
                continue;
            // The names go into one block: a tree's every name allocated and freed on its
            // own costs more than the listing.
            TEntry entry;
            entry.At = Names.size();
            entry.Folder = type == DT_DIR;
            Names.append(name, qsizetype(std::strlen(name)));
            Names.append('\0');
            Entries.push_back(std::move(entry));
        }
    }
    for (TEntry &e : Entries)
        e.Name = QByteArray::fromRawData(Names.constData() + e.At,
                                         qsizetype(std::strlen(Names.constData() + e.At)));
    // Nearly every folder of a real tree has ASCII names alone: those sort by their bytes.
    if (std::all_of(Entries.begin(), Entries.end(),
                    [](const TEntry &E) { return IsAscii(E.Name); }))
        std::sort(Entries.begin(), Entries.end(), AsciiEntryBefore);
    else
        std::sort(Entries.begin(), Entries.end(), EntryBefore);
    return true;
}

} // namespace

// One folder of the tree as the readers list it.
struct TGlobFolder {
    QByteArray Native;
    QByteArray Name;                   // its name in its parent folder
    QString Path;                      // its full path and "/"
    std::shared_ptr<TFolderFd> Parent; // the parent's descriptor, until this one is opened
    std::vector<TEntry> Entries;
    QByteArray Names;
    std::vector<TGlobFolder *> Children; // one per folder entry, in the entries' order
    bool Readable = false;
};

namespace {

// Lists every folder of a tree on several threads and matches each file as its folder
// is listed, as ripgrep does; the files are then taken in the order of their sorted
// paths, which costs little once every folder is listed. Listing a folder (the system
// calls) is most of a glob's time, and no thread waits for a given folder.
class TGlobReaders {
public:
    // Every folder is opened beneath Confined; Prefix is taken off the paths matched.
    TGlobReaders(const platform::ConfinedFolder &Confined, const QByteArray &Root,
                 const QString &RootPath, const QString &Prefix, const TGlobPattern &Pattern,
                 const std::vector<TGlobPattern> &Ignore)
        : FConfined(Confined), FPrefix(Prefix), FPattern(Pattern), FIgnore(Ignore)
    {
        FFolders.push_back(std::make_unique<TGlobFolder>());
        FRoot = FFolders.back().get();
        FRoot->Native = Root;
        FRoot->Path = RootPath;
        FPending.push_back(FRoot);
        FLeft = 1;
        for (int i = 0; i < FHelpers; ++i)
            FThreads.emplace_back([this] { serve(nullptr); });
    }
    ~TGlobReaders()
    {
        Stop();
        for (std::thread &t : FThreads)
            t.join();
    }
    TGlobFolder *Root() const { return FRoot; }
    // Lists on the calling thread too until every folder is listed; false when Halted
    // said to stop first.
    bool Run(const std::function<bool()> &Halted)
    {
        serve(&Halted);
        return !FStopped.load();
    }

private:
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FStopped = true;
        }
        FWake.notify_all();
    }
    // Takes folders until none is left (or a stop); Halted, when given, is asked between
    // folders and while waiting.
    void serve(const std::function<bool()> *Halted)
    {
        std::vector<TEntry> entries;
        for (;;) {
            TGlobFolder *f = nullptr;
            {
                std::unique_lock<std::mutex> lock(FLock);
                for (;;) {
                    if (FStopped || FLeft == 0)
                        return;
                    if (!FPending.empty())
                        break;
                    if (!Halted) {
                        FWake.wait(lock);
                        continue;
                    }
                    // The clock is read now and then while the others list.
                    FWake.wait_for(lock, std::chrono::milliseconds(10));
                    if (FStopped || FLeft == 0)
                        return;
                    if (FPending.empty() && (*Halted)()) {
                        lock.unlock();
                        Stop();
                        return;
                    }
                }
                f = FPending.back();
                FPending.pop_back();
            }
            if (Halted && (*Halted)()) {
                Stop();
                return;
            }
            list(f, entries);
        }
    }
    // Opens a folder: one step from its parent's descriptor, no link followed; from the
    // project's root when that is not at hand (the root itself, or a process out of
    // descriptors).
    int open(TGlobFolder *F)
    {
        if (F->Parent) {
            const int fd = platform::ConfinedFolder::openSubfolderDescriptor(F->Parent->Fd,
                                                                             F->Name.constData());
            const int error = errno;
            F->Parent.reset();
            if (fd >= 0 || (error != EMFILE && error != ENFILE))
                return fd;
        }
        QString rel;
        return FConfined.relativeOf(QFile::decodeName(F->Native), rel)
                   ? FConfined.openFolderDescriptor(rel)
                   : -1;
    }
    // Lists and matches a folder taken by this thread, and publishes its subfolders.
    void list(TGlobFolder *F, std::vector<TEntry> &Entries)
    {
        const int fd = open(F);
        auto own = fd >= 0 ? std::make_shared<TFolderFd>(fd) : nullptr;
        QByteArray names;
        const bool readable = own && ReadFolder(fd, Entries, names);
        if (!readable)
            Entries.clear();
        std::vector<std::unique_ptr<TGlobFolder>> made;
        for (TEntry &e : Entries) {
            if (e.Folder) {
                // Each subfolder keeps this folder's descriptor until it is opened from it.
                auto child = std::make_unique<TGlobFolder>();
                child->Native = F->Native + '/' + e.Name;
                child->Name = QByteArray(e.Name.constData(), e.Name.size());
                child->Path = F->Path + QFile::decodeName(e.Name) + u'/';
                child->Parent = own;
                made.push_back(std::move(child));
                continue;
            }
            // Most names of a tree fail the pattern's last segment, told on their bytes.
            if (!FPattern.NameMayMatch(e.Name))
                continue;
            QString rel = F->Path + QFile::decodeName(e.Name);
            if (rel.startsWith(FPrefix))
                rel.remove(0, FPrefix.size());
            if (!FPattern.Matches(rel))
                continue;
            e.Match = std::any_of(FIgnore.begin(), FIgnore.end(),
                                  [&](const TGlobPattern &Ig) { return Ig.Matches(rel); })
                          ? TEntry::Excluded
                          : TEntry::Found;
        }
        own.reset();
        F->Entries.swap(Entries);
        F->Names.swap(names);
        F->Readable = readable;
        for (const std::unique_ptr<TGlobFolder> &child : made)
            F->Children.push_back(child.get());
        bool done = false;
        {
            std::lock_guard<std::mutex> lock(FLock);
            for (std::unique_ptr<TGlobFolder> &child : made)
                FFolders.push_back(std::move(child));
            // The first subfolder on top: its descriptor's parent is the freshest.
            for (auto it = F->Children.rbegin(); it != F->Children.rend(); ++it)
                FPending.push_back(*it);
            FLeft += qsizetype(F->Children.size()) - 1;
            done = FLeft == 0;
        }
        // Each thread woken has a folder to take; all of them once none is left.
        if (done)
            FWake.notify_all();
        else
            for (size_t i = 0, n = std::min(F->Children.size(), size_t(FHelpers) + 1); i < n; ++i)
                FWake.notify_one();
    }

    const platform::ConfinedFolder &FConfined;
    const QString FPrefix;
    const TGlobPattern &FPattern;
    const std::vector<TGlobPattern> &FIgnore;
    std::mutex FLock;
    std::condition_variable FWake;
    std::vector<std::unique_ptr<TGlobFolder>> FFolders;
    std::vector<TGlobFolder *> FPending;
    // How many threads list beside the caller. Fixed before the first starts: the
    // threads read it while the later ones are still being added to FThreads.
    const int FHelpers = std::clamp(QThread::idealThreadCount(), 2, 8) - 1;
    std::vector<std::thread> FThreads;
    TGlobFolder *FRoot = nullptr;
    qsizetype FLeft = 0; // folders taken or waiting, not yet listed
    std::atomic<bool> FStopped{false};
};

} // namespace

struct TThreadedGlobber::TWalk {
    quint64 Files = 0;
};

bool TThreadedGlobber::Halted()
{
    return StopRequested() || CheckTimeout() || documents::ShellHooks().MainWindowClosing;
}

bool TThreadedGlobber::Walk(TGlobFolder *Listed, const QString &Folder, TWalk &W)
{
    // Every file is taken in the order of the sorted full paths, as each folder's sorted
    // entries are taken depth first; the matching was done as the folders were listed.
    // Also checked per folder: a tree of folders alone must stop as well.
    if (Halted())
        return false;
    size_t child = 0;
    for (const TEntry &e : Listed->Entries) {
        if (e.Folder) {
            TGlobFolder *sub = Listed->Children[child++];
            if (!Walk(sub, sub->Path, W))
                return false;
            continue;
        }
        // The clock is read every so many files: reading it per file costs as much as
        // the rest of the walk.
        if ((++W.Files & 255) == 0 && Halted())
            return false;
        if (e.Match == TEntry::Excluded) {
            ++FOutcome.ExcludedFiles;
        } else if (e.Match == TEntry::Found) {
            FOutcome.Results << Folder + QFile::decodeName(e.Name);
            ++FOutcome.TotalFound;
            if (FOutcome.TotalFound >= FSettings.MaxResults) {
                FOutcome.HitLimit = true;
                return false;
            }
        }
        ++FOutcome.ProcessedFiles;
    }
    return true;
}

TThreadedGlobber::TThreadedGlobber(TSettings Settings, QObject *Parent)
    : TToolWorker(Settings.TimeoutMs, Parent), FSettings(std::move(Settings))
{
}

void TThreadedGlobber::run()
{
    FOutcome = TOutcome();
    StartClock();
    QString base = FSettings.Cwd;
    if (QFileInfo(base).isFile())
        base = QFileInfo(base).absolutePath();
    if (!StopRequested() && QFileInfo(base).isDir()) {
        const std::shared_ptr<const platform::ConfinedFolder> held =
            FSettings.Held ? FSettings.Held
                           : std::make_shared<const platform::ConfinedFolder>(
                                 FSettings.Root.isEmpty() ? base : FSettings.Root);
        const platform::ConfinedFolder &root = *held;
        const TGlobPattern pattern(FSettings.Pattern, FSettings.CaseSensitive);
        std::vector<TGlobPattern> ignore;
        for (const QString &ig : FSettings.Ignore)
            ignore.emplace_back(ig, FSettings.CaseSensitive);
        QByteArray native = QFile::encodeName(base);
        while (native.size() > 1 && native.endsWith('/'))
            native.chop(1);
        const QString folder = base.endsWith(u'/') ? base : base + u'/';
        TGlobReaders readers(root, native, folder, FSettings.Cwd + u'/', pattern, ignore);
        TWalk w;
        if (readers.Run([this] { return Halted(); }))
            Walk(readers.Root(), folder, w);
    }
    FOutcome.TimedOut = TimedOut();
    FOutcome.Stopped = StoppedByRequest();
    QueueCompletion();
}

void GlobAsync(const QString &Pattern, const QString &WorkingFolder, const QStringList &Ignore,
               const QString &ToolCallId, int TimeoutSeconds, TGlobCompletedCallback Completed,
               bool CaseSensitive, int MaxResults)
{
    const QString heading = QStringLiteral("# Glob Search Results") + kGlobCrLf;
    if (Pattern.isEmpty()) {
        Completed(heading +
                      QStringLiteral("Empty pattern provided. Please specify a glob pattern.") +
                      kGlobCrLf,
                  false);
        return;
    }
    const QString root = GetToolRootFolder();
    const QString folder = ResolvePathAgainstRoot(WorkingFolder, root);
    if (folder.isEmpty()) {
        Completed(heading + QStringLiteral("No project is open and no file is currently active. "
                                           "Open a project or file first."),
                  true);
        return;
    }
    const THeldFolder held = ToolRoot();
    const TAgentPath cwdPath = CheckToolPath(folder, held);
    if (!cwdPath.Refusal.isEmpty()) {
        Completed(heading + QStringLiteral("Access refused: ") + ShownPath(WorkingFolder) +
                      kGlobCrLf + cwdPath.Refusal,
                  true);
        return;
    }
    if (cwdPath.Kind != platform::EntryKind::Folder) {
        Completed(heading + QStringLiteral("Directory not found: ") + ShownPath(WorkingFolder),
                  true);
        return;
    }
    TThreadedGlobber::TSettings s;
    s.Pattern = Pattern;
    s.Cwd = QDir::cleanPath(folder);
    s.Root = root;
    s.Held = held;
    s.Ignore = ProjectExcludeFilters() + Ignore;
    s.MaxResults = qMax(1, MaxResults);
    s.CaseSensitive = CaseSensitive;
    s.TimeoutMs = TimeoutSeconds > 0 ? TimeoutSeconds * 1000 : 0;
    const QString cwd = s.Cwd;
    const int maxResults = s.MaxResults;

    auto *globber = new TThreadedGlobber(s);
    globber->OnCompleted = [=](TToolWorker *Worker) {
        auto *Self = static_cast<TThreadedGlobber *>(Worker);
        if (!IsGlobberRegistered(Self))
            return;
        const TThreadedGlobber::TOutcome &o = Self->Outcome();
        QString text;
        if (o.TimedOut) {
            text = heading +
                   QStringLiteral("Search timed out after %1 seconds. Please try a more "
                                  "specific pattern.")
                       .arg(TimeoutSeconds) +
                   kGlobCrLf;
        } else if (o.Stopped) {
            text = heading + QStringLiteral("Search stopped.") + kGlobCrLf;
        } else if (o.TotalFound < 1) {
            text = heading + QStringLiteral("No files found matching pattern \"") + Pattern + u'"' +
                   kGlobCrLf;
            if (o.ProcessedFiles > 0)
                text += QStringLiteral("Searched %1 files.").arg(o.ProcessedFiles) + kGlobCrLf;
        } else {
            text = heading + kGlobCrLf + QStringLiteral("Pattern: ") + Pattern + kGlobCrLf;
            if (!cwd.isEmpty())
                text += QStringLiteral("Working Directory: ") + ShownPath(cwd) + kGlobCrLf;
            text += kGlobCrLf;
            QString previous;
            int shown = 0;
            for (const QString &f : o.Results) {
                if (shown++ >= maxResults)
                    break;
                const QString folderPart = f.left(f.lastIndexOf(u'/') + 1);
                if (shown == 1 || folderPart != previous) {
                    if (shown != 1)
                        text += kGlobCrLf;
                    // Names as they can be given back (a line break in a
                    // name as its picture): none breaks the listing's lines.
                    text += QStringLiteral("[dir] ") + ShownPath(folderPart) + kGlobCrLf;
                    previous = folderPart;
                }
                text += QStringLiteral("  ") + ShownPath(f.mid(folderPart.size())) + kGlobCrLf;
            }
            if (o.HitLimit)
                text += kGlobCrLf +
                        QStringLiteral("Note: Search stopped after reaching the maximum result "
                                       "limit.") +
                        kGlobCrLf;
            text += kGlobCrLf + QStringLiteral("Processed files: %1").arg(o.ProcessedFiles) + kGlobCrLf;
            if (o.ExcludedFiles > 0)
                text += QStringLiteral("Excluded by filters: %1").arg(o.ExcludedFiles) + kGlobCrLf;
        }
        const bool closing = documents::ShellHooks().MainWindowClosing;
        const TGlobCompletedCallback done = Completed;
        UnregisterGlobber(Self);
        if (!closing)
            done(text, true);
    };
    RegisterGlobber(globber, ToolCallId);
    globber->start();
}

} // namespace agents
