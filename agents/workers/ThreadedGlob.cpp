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

namespace agents {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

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
    QByteArray Name;
    bool Folder = false;
    bool MayMatch = true; // a file whose name the pattern's last segment may match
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

// The entries of one folder, sorted; false when it cannot be read. Links
// count as files when they lead to one and are passed over otherwise (a
// link to a folder may lead out of the project, or round in a circle). The
// folder is opened beneath Root with no link followed: one swapped for a
// link since its parent was listed is not read.
bool ReadFolder(const platform::ConfinedFolder &Root, const QByteArray &Path,
                std::vector<TEntry> &Entries)
{
    Entries.clear();
    QString rel;
    const int opened =
        Root.relativeOf(QFile::decodeName(Path), rel) ? Root.openFolderDescriptor(rel) : -1;
    DIR *d = opened >= 0 ? ::fdopendir(opened) : nullptr;
    if (!d) {
        if (opened >= 0)
            ::close(opened);
        return false;
    }
    const int fd = ::dirfd(d);
    while (const dirent *e = ::readdir(d)) {
        const char *name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        unsigned char type = e->d_type;
        struct stat st;
        if (type == DT_UNKNOWN) {
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
        if (type == DT_LNK) {
            if (::fstatat(fd, name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
            type = DT_REG;
        }
        TEntry entry;
        entry.Name = QByteArray(name);
        entry.Folder = type == DT_DIR;
        // Folders whose names begin with "." are not entered.
        if (entry.Folder && name[0] == '.')
            continue;
        Entries.push_back(std::move(entry));
    }
    ::closedir(d);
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
    std::vector<TEntry> Entries;
    std::vector<TGlobFolder *> Children; // one per folder entry, in the entries' order
    bool Taken = false;                  // a thread is listing it
    bool Read = false;
    bool Readable = false;
};

namespace {

// Lists the folders of a tree on several threads, ahead of the walk that takes their
// entries in sorted order: listing a folder (the system calls) is most of a glob's
// time, while the matching in order is quick. The readers take the folders the walk
// will reach soonest first, so that it rarely waits.
class TGlobReaders {
public:
    // Every folder is opened beneath Confined.
    TGlobReaders(const platform::ConfinedFolder &Confined, const QByteArray &Root,
                 const TGlobPattern &Pattern)
        : FConfined(Confined), FPattern(Pattern)
    {
        FRoot = add(Root);
        FPending.push_back(FRoot);
        const int count = std::clamp(QThread::idealThreadCount(), 2, 8);
        for (int i = 0; i < count; ++i)
            FThreads.emplace_back([this] { serve(); });
    }
    ~TGlobReaders()
    {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FDone = true;
        }
        FWake.notify_all();
        for (std::thread &t : FThreads)
            t.join();
    }
    TGlobFolder *Root() const { return FRoot; }
    // Waits until the folder is listed; false when it cannot be read. A folder no reader
    // has taken yet the walk lists itself: on a busy machine a reader may wait long for
    // a processor, and the walk cannot go on without this folder.
    bool Wait(TGlobFolder *Folder)
    {
        std::unique_lock<std::mutex> lock(FLock);
        if (!Folder->Read && !Folder->Taken) {
            Folder->Taken = true;
            lock.unlock();
            std::vector<TEntry> entries;
            list(Folder, entries);
            return Folder->Readable;
        }
        FAwaited = Folder;
        FListed.wait(lock, [Folder] { return Folder->Read; });
        FAwaited = nullptr;
        return Folder->Readable;
    }
    // The walk is done with a folder: its entries go.
    void Release(TGlobFolder *Folder)
    {
        std::lock_guard<std::mutex> lock(FLock);
        std::vector<TEntry>().swap(Folder->Entries);
    }

private:
    TGlobFolder *add(const QByteArray &Native)
    {
        FFolders.push_back(std::make_unique<TGlobFolder>());
        FFolders.back()->Native = Native;
        return FFolders.back().get();
    }
    void serve()
    {
        std::vector<TEntry> entries;
        for (;;) {
            TGlobFolder *f = nullptr;
            {
                std::unique_lock<std::mutex> lock(FLock);
                FWake.wait(lock, [this] { return FDone || !FPending.empty(); });
                if (FDone)
                    return;
                f = FPending.back();
                FPending.pop_back();
                if (f->Taken)
                    continue; // the walk took it meanwhile
                f->Taken = true;
            }
            list(f, entries);
        }
    }
    // Lists a folder taken by this thread and publishes it.
    void list(TGlobFolder *F, std::vector<TEntry> &Entries)
    {
        const bool readable = ReadFolder(FConfined, F->Native, Entries);
        // Most names of a tree fail the pattern's last segment: they are told here, on
        // the readers' threads, rather than one by one by the walk.
        for (TEntry &e : Entries)
            if (!e.Folder)
                e.MayMatch = FPattern.NameMayMatch(e.Name);
        bool awaited = false;
        {
            std::lock_guard<std::mutex> lock(FLock);
            F->Entries.swap(Entries);
            F->Readable = readable;
            for (const TEntry &e : F->Entries)
                if (e.Folder)
                    F->Children.push_back(add(F->Native + '/' + e.Name));
            // The first subfolder on top: the walk enters it next.
            for (auto it = F->Children.rbegin(); it != F->Children.rend(); ++it)
                FPending.push_back(*it);
            F->Read = true;
            awaited = F == FAwaited;
        }
        // Each reader woken has a folder to take; the walk is woken only for the folder
        // it waits on.
        for (size_t i = 0, n = std::min(F->Children.size(), FThreads.size()); i < n; ++i)
            FWake.notify_one();
        if (awaited)
            FListed.notify_one();
    }

    const platform::ConfinedFolder &FConfined;
    const TGlobPattern &FPattern;
    std::mutex FLock;
    std::condition_variable FWake, FListed;
    std::vector<std::unique_ptr<TGlobFolder>> FFolders;
    std::vector<TGlobFolder *> FPending;
    std::vector<std::thread> FThreads;
    TGlobFolder *FRoot = nullptr;
    TGlobFolder *FAwaited = nullptr;
    bool FDone = false;
};

} // namespace

struct TThreadedGlobber::TWalk {
    TGlobPattern Pattern;
    std::vector<TGlobPattern> Ignore;
    QString Prefix; // the working folder and "/", taken off the paths matched
    TGlobReaders *Readers = nullptr;
    quint64 Files = 0;
};

bool TThreadedGlobber::Halted()
{
    return StopRequested() || CheckTimeout() || documents::ShellHooks().MainWindowClosing;
}

bool TThreadedGlobber::Walk(TGlobFolder *Listed, const QString &Folder, TWalk &W)
{
    // Every file is taken in the order of the sorted full paths, as each
    // folder's sorted entries are taken depth first; only names that can
    // match have their paths made.
    // Also checked per folder: a tree of folders alone must stop as well.
    if (Halted())
        return false;
    if (!W.Readers->Wait(Listed))
        return true;
    const std::vector<TEntry> &entries = Listed->Entries;
    size_t child = 0;
    for (const TEntry &e : entries) {
        if (e.Folder) {
            if (!Walk(Listed->Children[child++], Folder + QFile::decodeName(e.Name) + u'/', W))
                return false;
            continue;
        }
        // The clock is read every so many files: reading it per file costs as much as
        // the rest of the walk.
        if ((++W.Files & 255) == 0 && Halted())
            return false;
        if (FOutcome.TotalFound >= FSettings.MaxResults) {
            FOutcome.HitLimit = true;
            return false;
        }
        if (e.MayMatch) {
            const QString file = Folder + QFile::decodeName(e.Name);
            QString rel = file;
            if (rel.startsWith(W.Prefix))
                rel.remove(0, W.Prefix.size());
            if (W.Pattern.Matches(rel)) {
                bool ignored = false;
                for (const TGlobPattern &ig : W.Ignore)
                    if (ig.Matches(rel)) {
                        ignored = true;
                        break;
                    }
                if (ignored) {
                    ++FOutcome.ExcludedFiles;
                } else {
                    FOutcome.Results << file;
                    ++FOutcome.TotalFound;
                    if (FOutcome.TotalFound >= FSettings.MaxResults) {
                        FOutcome.HitLimit = true;
                        return false;
                    }
                }
            }
        }
        ++FOutcome.ProcessedFiles;
    }
    W.Readers->Release(Listed);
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
        const platform::ConfinedFolder root(FSettings.Root.isEmpty() ? base : FSettings.Root);
        TWalk w{TGlobPattern(FSettings.Pattern, FSettings.CaseSensitive), {}, FSettings.Cwd + u'/'};
        for (const QString &ig : FSettings.Ignore)
            w.Ignore.emplace_back(ig, FSettings.CaseSensitive);
        QByteArray native = QFile::encodeName(base);
        while (native.size() > 1 && native.endsWith('/'))
            native.chop(1);
        const QString folder = base.endsWith(u'/') ? base : base + u'/';
        TGlobReaders readers(root, native, w.Pattern);
        w.Readers = &readers;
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
    const QString heading = QStringLiteral("# Glob Search Results") + kCrLf;
    if (Pattern.isEmpty()) {
        Completed(heading +
                      QStringLiteral("Empty pattern provided. Please specify a glob pattern.") +
                      kCrLf,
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
    QString reason;
    if (!IsPathInsideRoot(folder, root, reason)) {
        Completed(heading + QStringLiteral("Access refused: ") + WorkingFolder + kCrLf + reason,
                  true);
        return;
    }
    if (!QFileInfo(folder).isDir()) {
        Completed(heading + QStringLiteral("Directory not found: ") + WorkingFolder, true);
        return;
    }
    TThreadedGlobber::TSettings s;
    s.Pattern = Pattern;
    s.Cwd = QDir::cleanPath(folder);
    s.Root = root;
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
                   kCrLf;
        } else if (o.Stopped) {
            text = heading + QStringLiteral("Search stopped.") + kCrLf;
        } else if (o.TotalFound < 1) {
            text = heading + QStringLiteral("No files found matching pattern \"") + Pattern + u'"' +
                   kCrLf;
            if (o.ProcessedFiles > 0)
                text += QStringLiteral("Searched %1 files.").arg(o.ProcessedFiles) + kCrLf;
        } else {
            text = heading + kCrLf + QStringLiteral("Pattern: ") + Pattern + kCrLf;
            if (!cwd.isEmpty())
                text += QStringLiteral("Working Directory: ") + cwd + kCrLf;
            text += kCrLf;
            QString previous;
            int shown = 0;
            for (const QString &f : o.Results) {
                if (shown++ >= maxResults)
                    break;
                const QString folderPart = f.left(f.lastIndexOf(u'/') + 1);
                if (shown == 1 || folderPart != previous) {
                    if (shown != 1)
                        text += kCrLf;
                    text += QStringLiteral("[dir] ") + folderPart + kCrLf;
                    previous = folderPart;
                }
                text += QStringLiteral("  ") + f.mid(folderPart.size()) + kCrLf;
            }
            if (o.HitLimit)
                text += kCrLf +
                        QStringLiteral("Note: Search stopped after reaching the maximum result "
                                       "limit.") +
                        kCrLf;
            text += kCrLf + QStringLiteral("Processed files: %1").arg(o.ProcessedFiles) + kCrLf;
            if (o.ExcludedFiles > 0)
                text += QStringLiteral("Excluded by filters: %1").arg(o.ExcludedFiles) + kCrLf;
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
