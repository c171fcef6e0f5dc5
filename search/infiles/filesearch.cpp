#include "search/infiles/filesearch.h"
#include "search/infiles/bytesearch.h"

#include "foundation/datafiles.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "foundation/stringprocs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

namespace search {

namespace {

using foundation::TIntegerArray;

// Reads a whole regular file, opened by Open when it is set. False when it
// cannot be opened or read, with the system's reason in Error (when given).
bool readFileBytes(const QString &FileName, QByteArray &Bytes, int *Error,
                   const TFileSearchRequest::TOpenFile &Open)
{
    // The lister gives regular files only; O_NONBLOCK keeps a file that
    // became a pipe since from blocking the search.
    const int fd = Open ? Open(FileName)
                        : ::open(QFile::encodeName(FileName).constData(),
                                 O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (Error)
            *Error = errno;
        return false;
    }
    // The buffer (at least 64 KB) is used again for the next file, so most
    // files take one read and the read that finds the end. One that fills it
    // is measured once, and the buffer made big enough for the rest.
    qsizetype capacity = std::max<qsizetype>(64 * 1024, Bytes.capacity());
    if (!Bytes.isDetached())
        Bytes = QByteArray(capacity, Qt::Uninitialized);
    else
        Bytes.resize(capacity);
    bool measured = false;
    qsizetype got = 0;
    for (;;) {
        if (got == capacity) {
            struct stat st;
            qsizetype want = capacity * 2;
            if (!measured && ::fstat(fd, &st) == 0 && st.st_size >= capacity)
                want = qsizetype(st.st_size) + 1;
            measured = true;
            capacity = want;
            Bytes.resize(capacity);
        }
        const ssize_t n = ::read(fd, Bytes.data() + got, size_t(capacity - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (Error)
                *Error = errno;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    Bytes.resize(got);
    return true;
}

// A search lists and names tens of thousands of files on threads of its own,
// and frees it all at the end. glibc hands a thread's freed heap back to the
// system at once (above 128 KB) and, on the next search, faults it in again
// page by page: on a virtual machine that cost more than the listing itself.
// The limits set here are those glibc reaches by itself in a program that
// has freed a big block once; larger blocks still come from and go back to
// the system directly.
void keepFreedHeap()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    });
#endif
}

QString decode(const QByteArray &Bytes, const foundation::TEncoding *&Encoding)
{
    bool detected = false;
    return foundation::DecodeTextBytes(Bytes, Encoding, detected, true, 0);
}

struct TFileOutcome {
    bool Read = false;
    int Matches = 0;
    std::optional<TFileSearchHit> Hit;
    // Replace All
    int Replacements = 0;
    bool Written = false;
    std::optional<TSkippedFile> Skipped;
};

// A listed file's place in the results. Most files give nothing to report
// but having been read: only the others keep their whole outcome.
struct TResultSlot {
    bool Done = false;
    bool Read = false;
    std::unique_ptr<TFileOutcome> Detail;

    TResultSlot() = default;
    explicit TResultSlot(TFileOutcome &&O) : Done(true), Read(O.Read)
    {
        if (O.Matches > 0 || O.Hit || O.Skipped || O.Written || O.Replacements > 0)
            Detail = std::make_unique<TFileOutcome>(std::move(O));
    }
    // What keeping it until it is delivered weighs, in hits.
    qint64 Weight() const { return Detail ? std::max(1, Detail->Matches) : 0; }
};

// The bytes a text is written back as: its encoding's preamble, then the text.
QByteArray encodeAs(const QString &Text, const foundation::TEncoding *Encoding)
{
    return Encoding->GetPreamble() + Encoding->GetBytes(Text);
}

// What every file of one search shares: the quick test of its bytes, the
// expressions, the code page's units.
struct TSearchPlan {
    explicit TSearchPlan(const TFileSearchRequest &R) : Prefilter(R)
    {
        if (R.Regex || R.Todo)
            Regex.emplace(R);
    }
    TBytePrefilter Prefilter;
    std::optional<TRegexPlan> Regex;
    TCodePageUnits CodePage;
};

TFileOutcome searchOneFile(const TFileSearchRequest &R, const TSearchPlan &Plan,
                           const QString &FileName)
{
    TFileOutcome out;
    // Each search thread reads every file into the same buffer; a big
    // file's is not kept for the next one.
    thread_local QByteArray bytes;
    struct TRelease {
        ~TRelease()
        {
            if (bytes.capacity() > 16 * 1024 * 1024)
                bytes = QByteArray();
        }
    } release;
    int error = 0;
    if (!readFileBytes(FileName, bytes, &error, R.OpenFile)) {
        // A search passes over a file it cannot read; a replacement says so,
        // since the user expects every file of the list to be done.
        if (R.Type == TSearchType::stReplaceAll)
            out.Skipped = TSkippedFile{FileName, TSkipReason::Unreadable,
                                       QString::fromLocal8Bit(std::strerror(error))};
        return out;
    }
    out.Read = true;
    if (!Plan.Prefilter.MayMatch(bytes))
        return out;
    const TByteForm form = FormOfBytes(bytes);
    if (R.Type != TSearchType::stReplaceAll && !R.DecodeEveryFile) {
        const std::optional<TByteSearch> found =
            Plan.Regex ? FindRegexInBytes(R, *Plan.Regex, Plan.CodePage, FileName, bytes, form)
                       : FindPlainInBytes(R, Plan.Prefilter, Plan.CodePage, FileName, bytes, form);
        if (found) {
            out.Matches = found->Matches;
            out.Hit = std::move(found->Hit);
            return out;
        }
    }
    const foundation::TEncoding *encoding = nullptr;
    QString text;
    try {
        // A big file that is no UTF-8 is read in the code page, which its
        // bytes already told.
        if (form.Kind == TByteForm::CodePage && Plan.CodePage.Usable()) {
            encoding = foundation::TEncoding::Default();
            text = encoding->GetString(bytes);
        } else {
            text = decode(bytes, encoding);
        }
    } catch (const std::exception &e) {
        out.Read = false;
        if (R.Type == TSearchType::stReplaceAll)
            out.Skipped =
                TSkippedFile{FileName, TSkipReason::Unreadable, QString::fromLocal8Bit(e.what())};
        return out;
    }

    if (R.Type == TSearchType::stReplaceAll) {
        int count = 0;
        const QString replaced = ReplaceInText(R, text, count);
        if (count == 0)
            return out; // untouched on disk
        out.Matches = count;
        // A file that does not come back byte for byte from its text (bytes
        // that are no character of its encoding) would lose them on writing.
        if (encodeAs(text, encoding) != bytes) {
            out.Skipped = TSkippedFile{FileName, TSkipReason::NotLossless, {}};
            return out;
        }
        // A replacement with characters the file's code page has no place for
        // would reach the disk as question marks.
        if (encoding->IsSingleByte() &&
            encoding->GetString(encoding->GetBytes(replaced)) != replaced) {
            out.Skipped = TSkippedFile{FileName, TSkipReason::Unencodable, {}};
            return out;
        }
        if (R.BeforeWrite)
            R.BeforeWrite(FileName);
        // Another program (or the editor) may have saved the file since it
        // was read; its new content is never overwritten.
        QByteArray now;
        if (!readFileBytes(FileName, now, nullptr, R.OpenFile) || now != bytes) {
            out.Skipped = TSkippedFile{FileName, TSkipReason::ChangedOnDisk, {}};
            return out;
        }
        if (!foundation::SaveTextToFile(replaced, FileName, encoding)) {
            out.Skipped = TSkippedFile{FileName, TSkipReason::WriteFailed, {}};
            return out;
        }
        out.Replacements = count;
        out.Written = true;
        return out;
    }

    if (text.size() < kNormalizeLimit)
        text = foundation::NormalizeLineBreaks(text);
    TIntegerArray matches;
    if (Plan.Regex) {
        // "\n" finds what Replace All replaces, whatever breaks the file's lines.
        const bool crlf = foundation::FirstLineBreakIsCrLf(text) || !text.contains(u'\n');
        if (const foundation::TPcreRegex *re = Plan.Regex->For(crlf))
            foundation::FindRegexMatches(0, 0, 0, matches, *re, false, false, text);
    } else {
        foundation::FindTextMatches(text, R.FindText, R.WholeWord, matches, 0, 0, false, false,
                                    !R.MatchCase);
    }
    out.Matches = int(matches.size() / 4);
    if (out.Matches == 0)
        return out;
    TFileSearchHit hit;
    if (R.Todo) {
        hit.Todos = TodoItemsOf(FileName, text, matches);
    } else {
        const bool replace = R.Type == TSearchType::stReplace;
        hit.File = MakeFindFile(FileName, text, replace ? 5 : 4, matches, replace, R.Fragments);
        if (R.PositionsOnly)
            for (TFindHit &h : hit.File.Hits)
                h.Text.clear();
        if (R.LineTexts)
            FillLinesOfText(hit, text, matches, R.ShapeLine);
    }
    out.Hit = std::move(hit);
    return out;
}

} // namespace

QString DefaultTodoPattern()
{
    return QStringLiteral("(FIXME|TODO|CHANGED):[^\\n]*");
}

QString LoadTodoPattern(const QString &DataFolder)
{
    const QString file = QDir(DataFolder).filePath(QStringLiteral("todo.ini"));
    if (QFile::exists(file)) {
        try {
            const foundation::TMemDataFile ini(file);
            const QString p = ini.ReadString(QStringLiteral("Todo"), QStringLiteral("Pattern"), {});
            if (!p.isEmpty())
                return p;
        } catch (const std::exception &) {
        }
    }
    return DefaultTodoPattern();
}

bool WholeWordsApply(const QString &Text)
{
    if (Text.isEmpty())
        return false;
    for (QChar c : Text) {
        if (c >= u'0' && c <= u'9')
            continue;
        if (c.unicode() >= 256 || c.toLower() == c.toUpper())
            return false;
    }
    return true;
}

QString ReplaceInText(const TFileSearchRequest &R, const QString &Text, int &Count)
{
    QString result;
    TIntegerArray matches;
    foundation::SearchInText(foundation::TSearchErrorReport::Silent, R.FindText, R.ReplaceText,
                             result, false, matches, true, Count, 1, 0, R.WholeWord, R.PresCase,
                             R.Regex, R.MatchCase, true, true, true, QString(), Text);
    return Count > 0 ? result : Text;
}

TFileSearchSummary RunFileSearch(const TFileSearchRequest &Request, const std::atomic<bool> &Stop,
                                 const std::function<void(TFileSearchBatch &&)> &OnBatch,
                                 int Threads)
{
    TFileSearchSummary summary;
    if (Request.Regex || Request.Todo) {
        // A bad pattern is found once, before any file is read.
        try {
            foundation::TPcreRegex::Options o;
            o.IgnoreCase = !Request.Todo && !Request.MatchCase;
            foundation::TPcreRegex check(Request.FindText, o);
        } catch (const foundation::ERegexError &) {
            summary.PatternError = true;
            summary.Stopped = true;
            return summary;
        }
    }

    keepFreedHeap();
    const int threadCount =
        std::clamp(Threads > 0 ? Threads : int(std::thread::hardware_concurrency()), 1, 16);
    const TSearchPlan plan(Request);

    // The files are searched while the rest are being listed. Everything
    // below the lock is shared: the files found so far, a result slot per
    // file, and whether the listing is over. Every thread takes the lock as
    // seldom as it can: with one lock per file the lister queued behind the
    // workers and, on a busy machine, slept there longer than it listed.
    std::mutex lock;
    // Deques: growing them under the lock moves nothing.
    std::deque<QString> files;
    std::deque<TResultSlot> results;
    bool listed = false;
    int excluded = 0;
    // The delivery waits for the next file in order; workers wait for files
    // to search, or for room when the hits waiting behind a slow file are
    // too many. Files without hits cost nothing to keep waiting (their slot
    // exists anyway), so a big file does not hold the other threads up.
    std::condition_variable delivery, room;
    constexpr qint64 kWaitingHits = 100'000;
    qint64 waitingHits = 0;
    std::atomic<int> delivered{0};
    std::atomic<int> nextIndex{0};

    // Files the listing gave ahead of the walk (while it waited for a big
    // folder), and the results of those searched before the walk reached
    // them; threads with nothing else to do search them. Not for Replace
    // All, which writes files in the order of the list.
    // Under a lock of their own: the listing gives whole folders at once.
    std::mutex aheadLock;
    std::deque<QString> ahead;
    // Keyed by the path's characters: the walk later gives the same string
    // (shared, not copied), so a pointer finds it without hashing the
    // path. The path kept with the result keeps the pointer its own.
    std::unordered_map<const QChar *, std::pair<QString, TResultSlot>> early;
    std::atomic<int> aheadCount{0}, earlyCount{0};
    // The hits kept for files searched early are bounded like those that
    // wait for their delivery.
    std::atomic<qint64> earlyHits{0};
    std::atomic<int> starving{0};

    std::thread lister([&] {
        bool cancel = Stop.load();
        int rejected = 0;
        QStringList all;
        QString folder = Request.Folder;
        while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
            folder.chop(1);
        foundation::TStringArray excludes(Request.ExcludeMasks.begin(), Request.ExcludeMasks.end());
        // Found files wait here until the lock is free: the lister hands
        // them over in groups and never waits for a worker.
        std::vector<QString> found;
        found.reserve(64);
        const auto handOver = [&](std::unique_lock<std::mutex> &Guard) {
            for (QString &f : found) {
                files.push_back(std::move(f));
                results.emplace_back();
            }
            found.clear();
            Guard.unlock();
            room.notify_all();
        };
        try {
            foundation::FindFiles(
                folder, Request.Filter.trimmed().isEmpty() ? QStringLiteral("*") : Request.Filter,
                Request.Recursive, cancel, all, true, rejected, {},
                [&](bool &Cancel) { Cancel = Cancel || Stop.load(); }, excludes,
                [&](const QString &Path) {
                    found.push_back(Path);
                    if (found.size() < 16)
                        return;
                    std::unique_lock<std::mutex> guard(lock, std::defer_lock);
                    // A long queue is handed over even if that means waiting.
                    if (found.size() >= 4096)
                        guard.lock();
                    else if (!guard.try_lock())
                        return;
                    handOver(guard);
                },
                [&](QStringList &&Paths) {
                    if (Request.Type == TSearchType::stReplaceAll)
                        return;
                    {
                        std::lock_guard<std::mutex> guard(aheadLock);
                        for (QString &p : Paths)
                            ahead.push_back(std::move(p));
                        aheadCount = int(ahead.size());
                    }
                    // Threads waiting for the walk look again. One that
                    // is between its look and its wait misses this and
                    // waits for the walk's next files instead.
                    if (starving.load() > 0)
                        room.notify_all();
                });
        } catch (...) {
        }
        std::unique_lock<std::mutex> guard(lock);
        listed = true;
        excluded = rejected;
        handOver(guard);
        delivery.notify_all();
    });

    // Each thread takes the files a few at a time, in list order, and hands
    // their results over together: most files take microseconds, and a
    // lock and a wake-up per file cost more than searching it.
    constexpr int kRun = 16;
    const auto work = [&] {
        std::vector<QString> paths;
        std::vector<TResultSlot> searched, done;
        paths.reserve(kRun);
        done.reserve(kRun);
        for (;;) {
            const int first = Stop.load() ? -1 : nextIndex.fetch_add(kRun);
            if (first < 0)
                return;
            int next = first;
            bool more = true;
            while (more && next < first + kRun) {
                {
                    std::unique_lock<std::mutex> guard(lock);
                    // The run the delivery waits for never waits for room.
                    for (;;) {
                        if (Stop.load() ||
                            (next < int(files.size()) &&
                             (first <= delivered.load() || waitingHits < kWaitingHits)) ||
                            (listed && next >= int(files.size())))
                            break;
                        if (next >= int(files.size()) && aheadCount.load() > 0 &&
                            earlyHits.load() < kWaitingHits) {
                            // The walk waits for a folder: a file listed
                            // ahead is searched meanwhile, the one listed
                            // last (those listed first the walk has likely
                            // given already).
                            guard.unlock();
                            QString path;
                            {
                                std::lock_guard<std::mutex> g(aheadLock);
                                if (!ahead.empty()) {
                                    path = std::move(ahead.back());
                                    ahead.pop_back();
                                }
                                aheadCount = int(ahead.size());
                            }
                            if (!path.isEmpty()) {
                                TResultSlot slot(searchOneFile(Request, plan, path));
                                earlyHits += slot.Weight();
                                std::lock_guard<std::mutex> g(aheadLock);
                                const QChar *key = path.constData();
                                early.emplace(key,
                                              std::make_pair(std::move(path), std::move(slot)));
                                earlyCount = int(early.size());
                            }
                            guard.lock();
                            continue;
                        }
                        ++starving;
                        room.wait(guard);
                        --starving;
                    }
                    more = !Stop.load() && next < int(files.size());
                    for (int j = next; more && j < std::min(first + kRun, int(files.size())); ++j)
                        paths.push_back(files[size_t(j)]);
                }
                // Some may have been searched while the walk waited.
                searched.resize(paths.size());
                if (earlyCount.load() > 0) {
                    std::lock_guard<std::mutex> g(aheadLock);
                    for (size_t k = 0; k < paths.size(); ++k) {
                        const auto it = early.find(paths[k].constData());
                        if (it != early.end()) {
                            earlyHits -= it->second.second.Weight();
                            searched[k] = std::move(it->second.second);
                            early.erase(it);
                        }
                    }
                    earlyCount = int(early.size());
                }
                for (size_t k = 0; k < paths.size(); ++k) {
                    // After a stop, the file at hand is finished (a
                    // replacement may be written), the rest are left.
                    if (Stop.load()) {
                        more = false;
                        break;
                    }
                    done.push_back(searched[k].Done
                                       ? std::move(searched[k])
                                       : TResultSlot(searchOneFile(Request, plan, paths[k])));
                    ++next;
                }
                paths.clear();
                searched.clear();
            }
            std::lock_guard<std::mutex> guard(lock);
            for (int j = first; j < next; ++j) {
                TResultSlot &slot = done[size_t(j - first)];
                waitingHits += slot.Weight();
                results[size_t(j)] = std::move(slot);
            }
            done.clear();
            // The delivery may be waiting for one of them.
            const int waitedFor = delivered.load();
            if (waitedFor >= first && waitedFor < next)
                delivery.notify_one();
            if (!more)
                return;
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(threadCount));
    for (int t = 0; t < threadCount; ++t)
        pool.emplace_back(work);

    TFileSearchBatch batch;
    QElapsedTimer sinceBatch;
    sinceBatch.start();
    const auto flush = [&] {
        {
            std::lock_guard<std::mutex> guard(lock);
            batch.FilesTotal = listed ? int(files.size()) : 0;
            batch.Excluded = excluded;
        }
        OnBatch(std::move(batch));
        batch = TFileSearchBatch();
        sinceBatch.restart();
    };
    const auto deliver = [&](TResultSlot &Slot) {
        TFileOutcome plain;
        plain.Read = Slot.Read;
        TFileOutcome &o = Slot.Detail ? *Slot.Detail : plain;
        if (o.Read) {
            ++summary.Files;
            ++batch.FilesSearched;
        }
        if (o.Matches > 0 && !o.Skipped) {
            if (Request.Type == TSearchType::stReplaceAll) {
                summary.Replacements += o.Replacements;
                summary.ChangedFiles += o.Written ? 1 : 0;
            } else {
                ++summary.MatchFiles;
                summary.Matches += o.Matches;
                ++batch.MatchFiles;
                batch.Matches += o.Matches;
            }
        }
        if (o.Skipped)
            summary.Skipped.push_back(*o.Skipped);
        if (o.Hit)
            batch.Hits.push_back(std::move(*o.Hit));
        if (sinceBatch.elapsed() >= 40 || batch.Hits.size() >= 500)
            flush();
    };

    // Every result ready in order is taken at once.
    std::vector<TResultSlot> ready;
    int i = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(lock);
            // Woken by the file it waits for and by the end of the listing;
            // the time-out lets a stop through while every worker is busy.
            while (!Stop.load() && !(i < int(results.size()) && results[size_t(i)].Done) &&
                   !(listed && i >= int(files.size())))
                delivery.wait_for(guard, std::chrono::milliseconds(50));
            while (i < int(results.size()) && results[size_t(i)].Done) {
                waitingHits -= results[size_t(i)].Weight();
                ready.push_back(std::move(results[size_t(i)]));
                results[size_t(i)].Detail.reset();
                ++i;
            }
            if (ready.empty())
                break;
            delivered = i;
        }
        room.notify_all();
        for (TResultSlot &slot : ready)
            deliver(slot);
        ready.clear();
    }
    lister.join();
    {
        std::lock_guard<std::mutex> guard(lock);
        delivered = int(files.size());
    }
    room.notify_all();
    for (std::thread &t : pool)
        t.join();
    // After a stop, the files the threads had at hand are finished too (a
    // replacement may have been written): they are reported with the rest.
    for (; i < int(results.size()); ++i)
        if (results[size_t(i)].Done)
            deliver(results[size_t(i)]);
    summary.Excluded = excluded;
    summary.Stopped = Stop.load();
    flush();
    return summary;
}

// ---------------------------------------------------------------------------

TFileSearchWorker::TFileSearchWorker(TFileSearchRequest Request, QObject *Parent)
    : QThread(Parent), FRequest(std::move(Request))
{
}

TFileSearchWorker::~TFileSearchWorker()
{
    FStop = true;
    wait();
}

void TFileSearchWorker::run()
{
    TFileSearchSummary summary = RunFileSearch(FRequest, FStop, [this](TFileSearchBatch &&Batch) {
        {
            const std::lock_guard<std::mutex> lock(FLock);
            FBatches.push_back(std::move(Batch));
        }
        emit batchReady();
    });
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FSummary = std::move(summary);
    }
    emit searchFinished();
}

std::vector<TFileSearchBatch> TFileSearchWorker::TakeBatches()
{
    const std::lock_guard<std::mutex> lock(FLock);
    return std::exchange(FBatches, {});
}

TFileSearchSummary TFileSearchWorker::TakeSummary()
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FSummary;
}

} // namespace search
