// File enumeration and image headers.

#include "foundation/proclib.h"
#include "foundation/threadhandoff.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include <jpeglib.h>

namespace foundation {

namespace {

const char BinaryMasks[] =
    "*.gif;*.jpg;*.bmp;*.png;*.swf;*.ico;*.exe;*.zip;*.rar;*.pdf;*.psd;*.avi;*.mp4;*.mp3;*.mkv";

// QString::compare without regard to case, quicker where both texts are
// ASCII up to their first difference (file names mostly are): listing a
// big tree sorts and checks tens of thousands of paths.
int compareCaseless(const QString &A, const QString &B)
{
    const qsizetype n = std::min(A.size(), B.size());
    const char16_t *a = reinterpret_cast<const char16_t *>(A.utf16());
    const char16_t *b = reinterpret_cast<const char16_t *>(B.utf16());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i], y = b[i];
        if (x == y)
            continue;
        if ((x | y) >= 0x80)
            return QString::compare(A, B, Qt::CaseInsensitive);
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

// Full paths in the order FindFiles gives them.
bool pathBefore(const QString &A, const QString &B)
{
    const int C = compareCaseless(A, B);
    return C != 0 ? C < 0 : A < B;
}

QString forwardSlashes(QString S)
{
    return S.replace(u'\\', u'/');
}

// One exclusion, split into the folder it applies under (lower-cased, with a
// trailing "/") and the name pattern inside it.
struct PathRule {
    QString Prefix;
    QString Name;
    bool matches(const QString &Path, const QString &LastName) const
    {
        return Path.startsWith(Prefix, Qt::CaseInsensitive) &&
               MatchesFileMask(LastName, Name, true);
    }
};

PathRule makeRule(const QString &FullMask)
{
    const QString M = forwardSlashes(FullMask).toLower();
    const qsizetype Slash = M.lastIndexOf(u'/');
    return {M.left(Slash + 1), M.mid(Slash + 1)};
}

struct NameFilter {
    QStringList Masks;
    QStringList Binary;
    bool MatchAll = false;

    bool anyWildcard(const QStringList &List, const QString &Name) const
    {
        return std::any_of(List.begin(), List.end(),
                           [&](const QString &M) { return MatchesWildcard(Name, M); });
    }

    // Whether Name is of a binary type. The types are extensions of three
    // ASCII letters ("*.gif"), which a name of ASCII ends in, after a dot,
    // without regard to case, exactly when a mask matches it: the test
    // runs once for every file of a tree.
    bool binary(const QString &Name) const
    {
        const qsizetype n = Name.size();
        if (n >= 4 && Name.at(n - 4) == u'.') {
            char ext[3];
            for (int k = 0; k < 3; ++k) {
                const char16_t c = Name.at(n - 3 + k).unicode();
                if (c >= 0x80)
                    return anyWildcard(Binary, Name);
                ext[k] = char(c >= u'A' && c <= u'Z' ? c + 32 : c);
            }
            // Masks of six characters with the ";" after them.
            for (const char *b = BinaryMasks;; b += 6) {
                if (b[2] == ext[0] && b[3] == ext[1] && b[4] == ext[2])
                    return true;
                if (!b[5])
                    return false;
            }
        }
        // Shorter names, or an extension of other length, may still end in
        // a mask's letters only through characters beyond ASCII.
        for (qsizetype k = std::max<qsizetype>(0, n - 4); k < n; ++k)
            if (Name.at(k).unicode() >= 0x80)
                return anyWildcard(Binary, Name);
        return false;
    }
};

// One folder as the walk lists it. A folder may be listed ahead of the
// walk, by a helper thread, while the walk emits the files before it.
struct FolderNode {
    struct Entry {
        QString Key; // the name, with "/" after a folder's name
        QString Path;
        bool IsDir;
        bool Plain;   // a folder seen as one by its listing (no link): listed ahead
        qint64 Order; // its place among the folder's entries as they were read, from 1
    };

    QString Path;
    // 0 waiting, 1 being listed, 2 listed.
    std::atomic<int> State{0};
    bool Opened = false; // false: unreadable, counts as empty
    bool Complete = false;
    bool Duplicate = false; // its folder was listed ahead under another path
    bool Awaited = false;   // the walk waits for it (under Lock)
    dev_t Dev = 0;
    ino_t Ino = 0;
    int Rejected = 0;
    qint64 Seen = 0; // entries read, for the progress ticks
    std::vector<Entry> Entries;
    // Per entry, the folder listed ahead (null for files and the rest).
    std::vector<std::shared_ptr<FolderNode>> Ahead;
};
using FolderPtr = std::shared_ptr<FolderNode>;

class Walker {
public:
    Walker(bool &Cancel, int &Rejected, const TFindProgress &OnProgress)
        : Cancel(Cancel), Rejected(Rejected), OnProgress(OnProgress)
    {
    }
    ~Walker() { stopHelpers(); }
    // Ends the helper threads (the walk is over).
    void Finish() { stopHelpers(); }

    NameFilter Filter;
    std::vector<PathRule> FolderRules;
    std::vector<PathRule> FileRules;
    bool Recursive = false;
    qint64 MinMSecs = -1;
    QStringList Found;
    // Some folder held names that differ in case alone: the walk's order
    // may then differ from that of the full paths.
    std::atomic<bool> CaseTwins{false};
    // Told of each file as it is found, in the order of the walk.
    TFoundFile OnFound;
    // Told of the files of each folder listed ahead of the walk.
    TFoundAhead OnAhead;
    void found(QString &&Path)
    {
        if (OnFound)
            OnFound(Path);
        Found.append(std::move(Path));
    }

    // Files come out in the order of a case-insensitive sort of their full
    // paths: each folder's entries are sorted by name (a folder's name
    // followed by "/"), and a folder's whole content is emitted at its place.
    void walk(const QString &Dir)
    {
        auto root = std::make_shared<FolderNode>();
        root->Path = Dir;
        root->State = 1;
        list(*root);
        walk(*root);
    }

private:
    using Entry = FolderNode::Entry;

    bool &Cancel;
    int &Rejected;
    const TFindProgress &OnProgress;
    qint64 Ticks = 0;
    // The folders walked, in the walk's order: a folder reached twice
    // (through links) is walked at its first place only.
    std::set<std::pair<dev_t, ino_t>> Visited;

    // Helper threads that list folders ahead of the walk. Big trees are
    // walked on several threads at once; what comes out is the same.
    // Qt's lock and wait condition rather than the standard ones: the standard
    // condition variable waits inside the C++ library, where the ThreadSanitizer
    // run cannot see it unlock; Qt's wait is told to it (WaitUnlocked).
    QMutex Lock;
    QWaitCondition Queued, Listed;
    std::deque<FolderPtr> Queue;
    std::vector<std::thread> Helpers;
    std::atomic<bool> Stopping{false};
    // Set by the walk once it is cancelled: listings stop early.
    std::atomic<bool> Halt{false};
    // Folders listed so far, to list each once even where links or mounts
    // lead back into the tree; under Lock.
    std::set<std::pair<dev_t, ino_t>> Claimed;
    // Folders the helpers are done with, freed by the walk; under Lock.
    std::vector<FolderPtr> Retired;

    // Frees, on the walk's thread, the folders the helpers let go of.
    void freeRetired()
    {
        std::vector<FolderPtr> done;
        QMutexLocker guard(&Lock);
        done.swap(Retired);
        guard.unlock();
    }

    void walk(FolderNode &N)
    {
        wait(N);
        if (!N.Opened || !Visited.insert({N.Dev, N.Ino}).second)
            return; // unreadable or walked already: counts as empty
        // The progress is told of the entries as they were read, every one
        // after the first; a stop keeps the files read before it.
        bool complete = N.Complete;
        qint64 kept = N.Seen;
        qint64 k = 2;
        try {
            for (; k <= N.Seen; ++k)
                if (tick()) {
                    kept = k - 1;
                    complete = false;
                    Halt = true;
                    break;
                }
        } catch (...) {
            for (Entry &E : N.Entries)
                if (!E.IsDir && E.Order < k)
                    found(std::move(E.Path));
            throw;
        }
        Rejected += N.Rejected;
        for (size_t i = 0; i < N.Entries.size(); ++i) {
            Entry &E = N.Entries[i];
            if (E.Order > kept)
                continue;
            if (!E.IsDir) {
                found(std::move(E.Path));
                continue;
            }
            if (!complete || Cancel)
                continue; // a cancelled search keeps the files it has
            if (!FolderRules.empty() && excluded(FolderRules, E.Path, E.Key.chopped(1)))
                continue;
            FolderPtr child = i < N.Ahead.size() ? std::move(N.Ahead[i]) : nullptr;
            if (!child) {
                child = std::make_shared<FolderNode>();
                child->Path = std::move(E.Path);
                child->State = 1;
                list(*child);
            }
            walk(*child);
        }
        N.Entries.clear();
        N.Ahead.clear();
        freeRetired();
    }

    // Waits until N is listed, or lists it here when no helper has begun.
    void wait(FolderNode &N)
    {
        int expected = 0;
        if (N.State.compare_exchange_strong(expected, 1)) {
            list(N);
            return;
        }
        // Most folders take microseconds to list: the helper is given a
        // moment before the walk sleeps (waking it costs more than that).
        for (int k = 0; k < 256 && N.State.load() != 2; ++k) {
#if defined(__SSE2__)
            _mm_pause();
#else
            std::this_thread::yield();
#endif
        }
        if (N.State.load() == 2)
            return;
        QMutexLocker guard(&Lock);
        N.Awaited = true;
        while (N.State.load() != 2)
            WaitUnlocked(Listed, Lock);
    }

    // Lists N (which the caller has taken) and queues its plain subfolders.
    // Ahead: a helper lists it, before the walk reaches it.
    void list(FolderNode &N, bool Ahead = false)
    {
        try {
            N.Complete = listFolder(N);
        } catch (...) {
            N.Complete = false;
        }
        if (N.Opened && N.Complete && Recursive && !Halt) {
            QMutexLocker guard(&Lock);
            N.Duplicate = !Claimed.insert({N.Dev, N.Ino}).second;
        }
        if (N.Opened && N.Complete && Recursive && !N.Duplicate) {
            N.Ahead.resize(N.Entries.size());
            std::vector<FolderPtr> ahead;
            for (size_t i = 0; i < N.Entries.size(); ++i) {
                const Entry &E = N.Entries[i];
                if (!E.IsDir || !E.Plain)
                    continue;
                if (!FolderRules.empty() && excluded(FolderRules, E.Path, E.Key.chopped(1)))
                    continue;
                auto child = std::make_shared<FolderNode>();
                child->Path = E.Path;
                N.Ahead[i] = child;
                ahead.push_back(std::move(child));
            }
            if (!ahead.empty() && !Stopping) {
                // The walk goes depth first: the helpers take the folders
                // it will reach soonest, the first subfolder of the folder
                // listed last, rather than every folder of the level above.
                QMutexLocker guard(&Lock);
                startHelpers();
                for (auto c = ahead.rbegin(); c != ahead.rend(); ++c)
                    Queue.push_front(std::move(*c));
            }
            if (!ahead.empty())
                Queued.wakeAll();
        }
        // The files of a folder listed ahead, taken while the walk cannot
        // reach them yet; those of a folder the walk waits for go to it at
        // once instead.
        QStringList files;
        if (Ahead && OnAhead && N.Opened && N.Complete && !N.Duplicate) {
            bool awaited = false;
            {
                QMutexLocker guard(&Lock);
                awaited = N.Awaited;
            }
            for (size_t i = 0; !awaited && i < N.Entries.size(); ++i)
                if (!N.Entries[i].IsDir)
                    files.append(N.Entries[i].Path);
        }
        // The walk is woken only when it waits for this folder.
        bool awaited = false;
        {
            QMutexLocker guard(&Lock);
            N.State = 2;
            awaited = N.Awaited;
        }
        if (awaited)
            Listed.wakeAll();
        if (!files.isEmpty())
            OnAhead(std::move(files));
    }

    // Under Lock.
    void startHelpers()
    {
        if (!Helpers.empty())
            return;
        const int count = std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, 4);
        for (int t = 0; t < count; ++t)
            Helpers.emplace_back([this] {
                for (;;) {
                    FolderPtr n;
                    {
                        QMutexLocker guard(&Lock);
                        while (!Stopping && Queue.empty())
                            WaitUnlocked(Queued, Lock);
                        if (Stopping)
                            return;
                        n = std::move(Queue.front());
                        Queue.pop_front();
                    }
                    int expected = 0;
                    if (n->State.compare_exchange_strong(expected, 1))
                        list(*n, true);
                    // The walk may since have listed, walked and emptied the folder: what
                    // it wrote is freed on its thread, after it takes the lock, not here
                    // through a reference count whose order the thread sanitizer run
                    // missed (a folder freed here raced with the walk's last writes).
                    QMutexLocker guard(&Lock);
                    Retired.push_back(std::move(n));
                }
            });
    }

    void stopHelpers()
    {
        {
            QMutexLocker guard(&Lock);
            Stopping = true;
            Queue.clear();
        }
        Queued.wakeAll();
        for (std::thread &t : Helpers)
            t.join();
        Helpers.clear();
        freeRetired();
    }

    // Reads the accepted files and the subfolders of N, sorted; false when
    // the listing stopped early (the walk is stopping).
    bool listFolder(FolderNode &N)
    {
        const QString &Dir = N.Path;
        const QByteArray Native = QFile::encodeName(Dir.isEmpty() ? QStringLiteral("/") : Dir);
        const std::unique_ptr<DIR, int (*)(DIR *)> Handle(opendir(Native.constData()), closedir);
        DIR *D = Handle.get();
        if (!D)
            return false; // unreadable folders count as empty
        struct stat St;
        if (fstat(dirfd(D), &St) != 0)
            return false;
        N.Opened = true;
        N.Dev = St.st_dev;
        N.Ino = St.st_ino;
        std::vector<Entry> &Entries = N.Entries;
        bool Complete = true;
        while (dirent *E = readdir(D)) {
            const char *Nm = E->d_name;
            if (Nm[0] == '.' && (Nm[1] == 0 || (Nm[1] == '.' && Nm[2] == 0)))
                continue;
            if ((++N.Seen & 255) == 0 && (Stopping || Halt)) {
                Complete = false;
                break;
            }
            bool IsDir = E->d_type == DT_DIR;
            bool IsFile = E->d_type == DT_REG;
            const bool NeedStat =
                E->d_type == DT_LNK || E->d_type == DT_UNKNOWN || (IsFile && MinMSecs >= 0);
            struct stat Info;
            if (NeedStat) {
                if (fstatat(dirfd(D), Nm, &Info, 0) != 0)
                    continue; // a dangling link
                IsDir = S_ISDIR(Info.st_mode);
                IsFile = S_ISREG(Info.st_mode);
            }
            if (IsDir) {
                // Folders whose names begin with "." are the hidden ones.
                if (Recursive && Nm[0] != '.') {
                    const QString Name = QFile::decodeName(Nm);
                    Entries.push_back(
                        {Name + u'/', Dir + u'/' + Name, true, E->d_type == DT_DIR, N.Seen});
                }
                continue;
            }
            if (!IsFile)
                continue; // pipes, sockets, devices: reading them could block
            const QString Name = QFile::decodeName(Nm);
            if (IsGeneratedPreviewName(Name))
                continue;
            QString Path = Dir + u'/' + Name;
            if (!FileRules.empty() && excluded(FileRules, Path, Name))
                continue;
            if (MinMSecs >= 0) {
                const qint64 M =
                    qint64(Info.st_mtim.tv_sec) * 1000 + Info.st_mtim.tv_nsec / 1000000;
                if (M <= MinMSecs)
                    continue;
            }
            if (accepts(Name))
                Entries.push_back({Name, std::move(Path), false, false, N.Seen});
            else
                ++N.Rejected;
        }
        if (sortEntries(Entries))
            CaseTwins = true;
        return Complete;
    }

    // Sorts a folder's entries as pathBefore orders their keys. Names of
    // ASCII (nearly all) are folded once and compared as bytes, which gives
    // the same order: a folder of 40,000 files is sorted while the walk
    // waits for it. True when two names differ in case alone.
    static bool sortEntries(std::vector<Entry> &Entries)
    {
        if (Entries.size() < 2)
            return false;
        // The folded names one after another in one block.
        std::string arena;
        std::vector<std::string_view> folded(Entries.size());
        std::vector<size_t> at(Entries.size() + 1);
        for (size_t i = 0; i < Entries.size(); ++i) {
            const QString &key = Entries[i].Key;
            at[i] = arena.size();
            for (qsizetype k = 0; k < key.size(); ++k) {
                const char16_t c = key.at(k).unicode();
                if (c >= 0x80) {
                    std::sort(Entries.begin(), Entries.end(), [](const Entry &A, const Entry &B) {
                        return pathBefore(A.Key, B.Key);
                    });
                    for (size_t e = 1; e < Entries.size(); ++e)
                        if (compareCaseless(Entries[e - 1].Key, Entries[e].Key) == 0)
                            return true;
                    return false;
                }
                arena += char(c >= u'A' && c <= u'Z' ? c + 32 : c);
            }
        }
        at.back() = arena.size();
        for (size_t i = 0; i < Entries.size(); ++i)
            folded[i] = std::string_view(arena).substr(at[i], at[i + 1] - at[i]);
        std::vector<size_t> order(Entries.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t A, size_t B) {
            const int c = folded[A].compare(folded[B]);
            return c != 0 ? c < 0 : Entries[A].Key < Entries[B].Key;
        });
        std::vector<Entry> sorted;
        sorted.reserve(Entries.size());
        bool twins = false;
        for (size_t k = 0; k < order.size(); ++k) {
            twins = twins || (k > 0 && folded[order[k - 1]] == folded[order[k]]);
            sorted.push_back(std::move(Entries[order[k]]));
        }
        Entries = std::move(sorted);
        return twins;
    }

    // True when the search is to stop.
    bool tick()
    {
        if (++Ticks % 100 == 0 && OnProgress)
            OnProgress(Cancel);
        return Cancel;
    }

    static bool excluded(const std::vector<PathRule> &Rules, const QString &Path,
                         const QString &Name)
    {
        return std::any_of(Rules.begin(), Rules.end(),
                           [&](const PathRule &R) { return R.matches(Path, Name); });
    }

    bool accepts(const QString &Name) const
    {
        if (!Filter.Binary.isEmpty() && Filter.binary(Name))
            return false;
        if (Filter.MatchAll)
            return true;
        return Filter.Masks.contains(Name, Qt::CaseSensitive) ||
               Filter.anyWildcard(Filter.Masks, Name);
    }
};

} // namespace

QString GeneratedPreviewName(const QString &Prefix, int Number, const QString &Random,
                             const QString &Extension)
{
    return Prefix + QString::number(Number) + u'-' + Random + u'~' + Extension;
}

bool IsGeneratedPreviewName(QStringView FileName)
{
    qsizetype i = 0;
    if (FileName.startsWith(u"prev"))
        i = 4;
    else if (FileName.startsWith(u"tmp"))
        i = 3;
    else
        return false;
    const qsizetype digits = i;
    while (i < FileName.size() && FileName[i] >= u'0' && FileName[i] <= u'9')
        ++i;
    if (i == digits || i + 10 > FileName.size() || FileName[i] != u'-')
        return false;
    for (qsizetype k = i + 1; k < i + 9; ++k) {
        const QChar c = FileName[k];
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return FileName[i + 9] == u'~';
}

void FindFiles(const QString &Folder, const QString &Masks, bool Recursive, bool &Cancel,
               QStringList &Files, bool SkipBinary, int &Rejected, const QDateTime &MinDate,
               const TFindProgress &OnProgress, const TStringArray &ExcludeMasks,
               const TFoundFile &OnFound, const TFoundAhead &OnAhead)
{
    Rejected = 0;
    Walker W(Cancel, Rejected, OnProgress);
    W.OnFound = OnFound;
    W.OnAhead = OnAhead;
    W.Recursive = Recursive;
    W.Filter.Masks =
        (Masks.isEmpty() ? QStringLiteral("*") : Masks).split(u';', Qt::SkipEmptyParts);
    for (QString &M : W.Filter.Masks)
        M = M.trimmed();
    W.Filter.MatchAll = W.Filter.Masks.contains(QStringLiteral("*"));
    if (SkipBinary)
        W.Filter.Binary = QString::fromLatin1(BinaryMasks).split(u';');
    if (MinDate.isValid() && MinDate.toMSecsSinceEpoch() != 0)
        W.MinMSecs = MinDate.toMSecsSinceEpoch();

    // Full paths also for a relative Folder; links in it stay as given.
    QString Root = QDir::cleanPath(QDir::current().absoluteFilePath(forwardSlashes(Folder)));
    if (Root == QLatin1String("/"))
        Root.clear(); // children are then "/name"

    for (const QString &M : ExcludeMasks) {
        const QString Mask = forwardSlashes(M);
        const QString Full = (Root.isEmpty() ? QStringLiteral("/") : Root + u'/') + Mask;
        if (Mask.endsWith(QLatin1String("/*.*")))
            W.FolderRules.push_back(makeRule(Full.left(Full.size() - 4)));
        else
            W.FileRules.push_back(makeRule(Full));
    }

    // Whatever happens in the walk (OnProgress may throw), the caller gets
    // what was found so far, sorted and without duplicates.
    struct Deliver {
        Walker &W;
        QStringList &Files;
        ~Deliver()
        {
            QStringList &F = W.Found;
            const auto Before = pathBefore;
            // The walk emits sorted paths; only sibling folders whose names
            // differ in case alone can leave them out of order.
            if (W.CaseTwins && !std::is_sorted(F.begin(), F.end(), Before))
                std::sort(F.begin(), F.end(), Before);
            QStringList Out = std::move(F);
            Out.erase(std::unique(Out.begin(), Out.end()), Out.end());
            Files = std::move(Out);
        }
    } Guard{W, Files};

    if (!Cancel)
        W.walk(Root);
    W.Finish();
}

// ---------------------------------------------------------------------------
// Image sizes

namespace {

quint32 le16(const uchar *P)
{
    return quint32(P[0]) | quint32(P[1]) << 8;
}
quint32 le24(const uchar *P)
{
    return le16(P) | quint32(P[2]) << 16;
}
quint32 le32(const uchar *P)
{
    return le24(P) | quint32(P[3]) << 24;
}
quint32 be32(const uchar *P)
{
    return quint32(P[0]) << 24 | quint32(P[1]) << 16 | quint32(P[2]) << 8 | quint32(P[3]);
}

struct JpegError {
    jpeg_error_mgr Mgr;
    std::jmp_buf Jump;
};

void jpegErrorExit(j_common_ptr Info)
{
    std::longjmp(reinterpret_cast<JpegError *>(Info->err)->Jump, 1);
}

void jpegNoMessage(j_common_ptr) {}

bool jpegSize(const QString &FileName, int &Width, int &Height)
{
    FILE *F = std::fopen(QFile::encodeName(FileName).constData(), "rb");
    if (!F)
        return false;
    jpeg_decompress_struct Info;
    JpegError Err;
    Info.err = jpeg_std_error(&Err.Mgr);
    Err.Mgr.error_exit = jpegErrorExit;
    Err.Mgr.output_message = jpegNoMessage;
    bool Ok = false;
    if (setjmp(Err.Jump) == 0) {
        jpeg_create_decompress(&Info);
        jpeg_stdio_src(&Info, F);
        if (jpeg_read_header(&Info, TRUE) == JPEG_HEADER_OK) {
            Width = int(Info.image_width);
            Height = int(Info.image_height);
            Ok = true;
        }
    }
    jpeg_destroy_decompress(&Info);
    std::fclose(F);
    return Ok;
}

} // namespace

bool GetImageSize(const QString &FileName, int &Width, int &Height)
{
    Width = -1;
    Height = -1;
    const QString Path = forwardSlashes(FileName);
    const qsizetype Dot = Path.lastIndexOf(u'.');
    const QString Ext = Dot < 0 ? QString() : Path.mid(Dot).trimmed().toLower();
    const bool Known = Ext == QLatin1String(".gif") || Ext == QLatin1String(".jpg") ||
                       Ext == QLatin1String(".jpeg") || Ext == QLatin1String(".bmp") ||
                       Ext == QLatin1String(".dib") || Ext == QLatin1String(".png") ||
                       Ext == QLatin1String(".webp");
    if (!Known)
        return false;

    if (Ext == QLatin1String(".jpg") || Ext == QLatin1String(".jpeg")) {
        if (!jpegSize(Path, Width, Height))
            return false;
        return Width > 0 && Height > 0;
    }

    QFile F(Path);
    if (!F.open(QIODevice::ReadOnly))
        return false;
    const QByteArray Head = F.read(32);
    const auto *B = reinterpret_cast<const uchar *>(Head.constData());
    const qsizetype N = Head.size();
    qint64 W = -1, H = -1;
    if (Ext == QLatin1String(".gif")) {
        if (N < 10)
            return false;
        W = le16(B + 6);
        H = le16(B + 8);
    } else if (Ext == QLatin1String(".bmp") || Ext == QLatin1String(".dib")) {
        if (N < 26)
            return false;
        W = qint32(le32(B + 18));
        // A negative height marks a picture stored top-down; it is as tall.
        H = std::abs(qint64(qint32(le32(B + 22))));
    } else if (Ext == QLatin1String(".png")) {
        if (N < 24)
            return false;
        // The header holds full 32-bit sizes; pictures wider than 65535 exist.
        W = be32(B + 16);
        H = be32(B + 20);
    } else { // .webp
        if (N < 16)
            return false;
        const QByteArray Tag = Head.mid(12, 4);
        if (Tag == "VP8 ") {
            if (N < 30 || B[23] != 0x9D || B[24] != 0x01 || B[25] != 0x2A)
                return false;
            W = le16(B + 26);
            H = le16(B + 28);
        } else if (Tag == "VP8L") {
            if (N < 25 || B[20] != 0x2F)
                return false;
            const quint32 B0 = B[21], B1 = B[22], B2 = B[23], B3 = B[24];
            W = (B0 + 256 * (B1 & 0x3F)) + 1;
            H = ((B1 >> 6) + 4 * B2 + 1024 * (B3 & 0x0F)) + 1;
        } else if (Tag == "VP8X") {
            if (N < 30)
                return false;
            W = qint64(le24(B + 24)) + 1;
            H = qint64(le24(B + 27)) + 1;
        } else {
            Width = Height = 0;
            return false;
        }
    }
    if (W > INT_MAX || H > INT_MAX)
        return false;
    Width = int(W);
    Height = int(H);
    return Width > 0 && Height > 0;
}

bool LoadFileToBitmap(const QString &FileName, QImage &Bitmap)
{
    QFile F(forwardSlashes(FileName));
    if (!F.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot open file \"" + FileName.toStdString() +
                                 "\": " + F.errorString().toStdString());
    const QByteArray Data = F.readAll();
    const char *Format = nullptr;
    if (Data.startsWith("BM"))
        Format = "BMP";
    else if (Data.startsWith("\x89PNG\r\n\x1a\n"))
        Format = "PNG";
    else if (Data.startsWith("GIF"))
        Format = "GIF";
    else if (Data.startsWith("\xFF\xD8"))
        Format = "JPG";
    if (!Format)
        return false;
    QImage Image;
    if (!Image.loadFromData(Data, Format))
        return false;
    Bitmap = std::move(Image);
    return true;
}

} // namespace foundation
