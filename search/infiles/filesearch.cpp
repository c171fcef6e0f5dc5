#include "search/infiles/filesearch.h"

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
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace search {

namespace {

using foundation::TIntegerArray;

// Files of this size or more are searched without their line breaks made
// CR LF first (the copy would cost more than the positions are worth).
constexpr qsizetype kNormalizeLimit = 25'000'000;

// Reads a whole regular file. False when it cannot be opened or read.
bool readFileBytes(const QString &FileName, QByteArray &Bytes)
{
    const QByteArray native = QFile::encodeName(FileName);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // Sized from the file system, then grown when the file grew meanwhile.
    qsizetype capacity = qsizetype(st.st_size) + 1;
    Bytes.resize(capacity);
    qsizetype got = 0;
    for (;;) {
        if (got == capacity) {
            capacity *= 2;
            Bytes.resize(capacity);
        }
        const ssize_t n = ::read(fd, Bytes.data() + got, size_t(capacity - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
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

// A quick test on the raw bytes that lets most files be passed over without
// decoding them: when a plain ASCII search text does not occur in the bytes,
// it cannot occur in the text they decode to. Only files that are not UTF-16
// (no byte-order mark) are tested this way; ASCII characters have the same
// bytes in UTF-8 and in the single-byte code pages.
class TBytePrefilter {
public:
    explicit TBytePrefilter(const TFileSearchRequest &R)
    {
        if (R.Regex || R.Todo || R.FindText.isEmpty())
            return;
        for (QChar c : R.FindText)
            if (c.unicode() >= 0x80 || c.unicode() == 0)
                return;
        FNeedle = R.FindText.toLatin1();
        FIgnoreCase = !R.MatchCase;
        if (FIgnoreCase) {
            FNeedle = FNeedle.toLower();
            // Two characters outside ASCII fold to ASCII letters when case
            // is ignored (U+0130 to "i", U+212A to "k"): with those letters
            // in the needle only pure ASCII files are judged by their bytes.
            FAsciiOnly = FNeedle.contains('i') || FNeedle.contains('k');
            for (int c = 0; c < 256; ++c)
                FFold[c] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
        FActive = true;
    }

    // False when the file certainly holds no match.
    bool MayMatch(const QByteArray &Bytes) const
    {
        if (!FActive)
            return true;
        const qsizetype n = Bytes.size();
        const auto *b = reinterpret_cast<const unsigned char *>(Bytes.constData());
        if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)))
            return true;
        if (!FIgnoreCase)
            return ::memmem(b, size_t(n), FNeedle.constData(), size_t(FNeedle.size())) != nullptr;
        if (FAsciiOnly && std::any_of(b, b + n, [](unsigned char c) { return c >= 0x80; }))
            return true;
        return containsFolded(b, n);
    }

private:
    bool containsFolded(const unsigned char *b, qsizetype n) const
    {
        const qsizetype m = FNeedle.size();
        if (m > n)
            return false;
        const unsigned char first = uchar(FNeedle[0]);
        const unsigned char upper = first >= 'a' && first <= 'z' ? first - 32 : first;
        const unsigned char *end = b + n - m + 1;
        const unsigned char *p = b;
        while (p < end) {
            // The rarer of the two cases is found with memchr, then the rest
            // compared folded.
            const void *lo = ::memchr(p, first, size_t(end - p));
            const void *hi = upper != first ? ::memchr(p, upper, size_t(end - p)) : nullptr;
            const unsigned char *q = static_cast<const unsigned char *>(
                !lo   ? hi
                : !hi ? lo
                      : std::min(static_cast<const void *>(lo), hi));
            if (!q)
                return false;
            qsizetype k = 1;
            while (k < m && FFold[q[k]] == FNeedle[k])
                ++k;
            if (k == m)
                return true;
            p = q + 1;
        }
        return false;
    }

    bool FActive = false;
    bool FIgnoreCase = false;
    bool FAsciiOnly = false;
    QByteArray FNeedle;
    char FFold[256] = {};
};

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

// The bytes a text is written back as: its encoding's preamble, then the text.
QByteArray encodeAs(const QString &Text, const foundation::TEncoding *Encoding)
{
    return Encoding->GetPreamble() + Encoding->GetBytes(Text);
}

TFileOutcome searchOneFile(const TFileSearchRequest &R, const TBytePrefilter &Prefilter,
                           const QString &FileName)
{
    TFileOutcome out;
    QByteArray bytes;
    if (!readFileBytes(FileName, bytes))
        return out; // unreadable files are passed over
    out.Read = true;
    if (!Prefilter.MayMatch(bytes))
        return out;
    const foundation::TEncoding *encoding = nullptr;
    QString text;
    try {
        text = decode(bytes, encoding);
    } catch (const std::exception &) {
        out.Read = false;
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
        if (R.BeforeWrite)
            R.BeforeWrite(FileName);
        // Another program (or the editor) may have saved the file since it
        // was read; its new content is never overwritten.
        QByteArray now;
        if (!readFileBytes(FileName, now) || now != bytes) {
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
    if (R.Regex || R.Todo) {
        bool error = false;
        foundation::FindRegexMatches(0, 0, 0, matches, error,
                                     foundation::TSearchErrorReport::Silent, false, false,
                                     R.Todo ? false : !R.MatchCase, R.FindText, text);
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

    QStringList files;
    {
        bool cancel = Stop.load();
        int rejected = 0;
        QString folder = Request.Folder;
        while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
            folder.chop(1);
        foundation::TStringArray excludes(Request.ExcludeMasks.begin(), Request.ExcludeMasks.end());
        foundation::FindFiles(
            folder, Request.Filter.trimmed().isEmpty() ? QStringLiteral("*") : Request.Filter,
            Request.Recursive, cancel, files, true, rejected, {},
            [&](bool &Cancel) { Cancel = Cancel || Stop.load(); }, excludes);
        summary.Excluded = rejected;
        if (cancel || Stop.load()) {
            summary.Stopped = true;
            TFileSearchBatch last;
            last.Excluded = summary.Excluded;
            OnBatch(std::move(last));
            return summary;
        }
    }

    const int total = int(files.size());
    const int threadCount =
        std::clamp(Threads > 0 ? Threads : int(std::thread::hardware_concurrency()), 1, 16);
    const TBytePrefilter prefilter(Request);

    std::vector<std::optional<TFileOutcome>> results(static_cast<size_t>(total));
    std::atomic<int> nextIndex{0};
    std::mutex lock;
    std::condition_variable ready;
    // Workers stay at most this far ahead of the delivery, so a slow file
    // does not let finished results pile up without bound.
    const int window = std::max(256, threadCount * 64);
    int delivered = 0;

    const auto work = [&] {
        for (;;) {
            if (Stop.load())
                return;
            const int i = nextIndex.fetch_add(1);
            if (i >= total)
                return;
            {
                std::unique_lock<std::mutex> guard(lock);
                ready.wait(guard, [&] { return i < delivered + window || Stop.load(); });
            }
            if (Stop.load())
                return;
            TFileOutcome o = searchOneFile(Request, prefilter, files[i]);
            {
                std::lock_guard<std::mutex> guard(lock);
                results[size_t(i)] = std::move(o);
            }
            ready.notify_all();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(threadCount));
    for (int t = 0; t < threadCount; ++t)
        pool.emplace_back(work);

    TFileSearchBatch batch;
    batch.FilesTotal = total;
    QElapsedTimer sinceBatch;
    sinceBatch.start();
    const auto flush = [&] {
        batch.Excluded = summary.Excluded;
        OnBatch(std::move(batch));
        batch = TFileSearchBatch();
        batch.FilesTotal = total;
        sinceBatch.restart();
    };

    const auto deliver = [&](TFileOutcome &o) {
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

    int i = 0;
    for (; i < total; ++i) {
        std::optional<TFileOutcome> o;
        {
            std::unique_lock<std::mutex> guard(lock);
            // Woken by each finished file; the time-out lets a stop through
            // while every worker waits on a slow file.
            while (!results[size_t(i)] && !Stop.load())
                ready.wait_for(guard, std::chrono::milliseconds(50));
            if (!results[size_t(i)])
                break;
            o = std::move(results[size_t(i)]);
            results[size_t(i)].reset();
            delivered = i + 1;
        }
        ready.notify_all();
        deliver(*o);
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        delivered = total;
    }
    ready.notify_all();
    for (std::thread &t : pool)
        t.join();
    // After a stop, the files the threads had at hand are finished too (a
    // replacement may have been written): they are reported with the rest.
    for (; i < total; ++i)
        if (results[size_t(i)])
            deliver(*results[size_t(i)]);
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
    auto summary = std::make_shared<TFileSearchSummary>(
        RunFileSearch(FRequest, FStop, [this](TFileSearchBatch &&Batch) {
            emit batchReady(std::make_shared<TFileSearchBatch>(std::move(Batch)));
        }));
    emit searchFinished(summary);
}

} // namespace search
