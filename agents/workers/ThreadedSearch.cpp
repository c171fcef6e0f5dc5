/*
 * Searches file contents for a text or regular expression on a worker thread and hands the result
 * to a callback as plain text. SearchContentAsync resolves and checks the named files or folders
 * on the caller's thread, copies everything into a settings record and starts the worker. The
 * worker's run takes one of two roads, whole folders or single named files, and both feed the same
 * engine through Request and collect through AddHits. The outcome record is filled by the worker
 * and read by the completion handler, so it must be complete before the completion is queued.
 * ShortenLine cuts long lines around their match, and FormatSearchResults builds the final text.
 */
#include "agents/workers/ThreadedSearch.h"

#include "agents/tools/AITools.h"
#include "agents/workers/toolworkers.h"

#include "documents/hooks/dochooks.h"
#include "foundation/myunicode.h"
#include "search/infiles/filesearch.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace agents {

namespace {

const QString kSearchCrLf = QStringLiteral("\r\n");
// At most this many files are read and searched at once.
constexpr int kMaxThreads = 4;

QString NotFoundLine(int Count)
{
    return Count == 1 ? QStringLiteral("1 file was not found.")
                      : QStringLiteral("%1 files were not found.").arg(Count);
}

QString StripTrailingSlash(QString S)
{
    // The size test keeps the file system root "/" as it is, while "/a//" becomes "/a".
    while (S.size() > 1 && S.endsWith(u'/'))
        S.chop(1);
    return S;
}

} // namespace

TThreadedSearcher::TThreadedSearcher(TSettings Settings, QObject *Parent)
    : TToolWorker(Settings.TimeoutMs, Parent), FSettings(std::move(Settings))
{
}

void TThreadedSearcher::run()
{
    FOutcome = TOutcome();
    StartClock();
    // A folder the caller already holds goes first; otherwise the tool root is opened by name
    // here, on the worker. With neither, the path checks further down use QFileInfo instead of
    // FRoot.
    if (FSettings.Held)
        FRoot = FSettings.Held;
    else if (!FSettings.ToolRoot.isEmpty())
        FRoot = std::make_shared<const platform::ConfinedFolder>(FSettings.ToolRoot);
    if (!StopRequested()) {
        if (FSettings.SpecificFiles.isEmpty())
            SearchFolders();
        else
            SearchSpecificFiles(FSettings.SpecificFiles);
    }
    // The flags have to be set before QueueCompletion, as the completion handler chooses its text
    // by them. The limit counts as hit also when exactly MaxResults matches were found.
    FOutcome.TimedOut = TimedOut();
    FOutcome.Stopped = StoppedByRequest();
    FOutcome.HitResultLimit = FOutcome.TotalFound >= FSettings.MaxResults;
    QueueCompletion();
}

// Runs the engine once per folder with one stop flag for all of them. As the flag is never
// cleared, a stop raised during one folder also keeps the next ones from starting.
void TThreadedSearcher::SearchFolders()
{
    QStringList folders = FSettings.Directories;
    if (folders.isEmpty())
        folders << (FSettings.ProjectRoot.isEmpty() ? QDir::currentPath() : FSettings.ProjectRoot);
    const QString masks =
        FSettings.FileTypes.isEmpty() ? QStringLiteral("*") : FSettings.FileTypes.join(u';');

    // The engine reads its stop flag between files and while it lists them;
    // a watchdog turns the user's stop and the time-out into that flag.
    std::atomic<bool> stop{false};
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    // The watchdog owns the mutex except while it waits, so "done" is only read and written under
    // the lock.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        while (!done) {
            if (StopRequested() || CheckTimeout())
                stop = true;
            // The short wait bounds how long a stop or time-out goes unnoticed; the notify at the
            // end of the search cuts it short.
            cv.wait_for(lock, std::chrono::milliseconds(10));
        }
    });

    for (const QString &folder : folders) {
        if (CheckTimeout() || stop || StopRequested() || TimedOut() ||
            documents::ShellHooks().MainWindowClosing)
            break;
        QString rel;
        // With a root, a folder must lie beneath it and be a real folder there. Others are passed
        // over without an entry in the outcome.
        if (FRoot ? !FRoot->relativeOf(folder, rel) ||
                        FRoot->kindOf(rel) != platform::EntryKind::Folder
                  : !QFileInfo(folder).isDir())
            continue;
        search::TFileSearchRequest r = Request();
        r.Folder = StripTrailingSlash(folder);
        r.Filter = masks;
        r.Recursive = true;
        const QString root = FSettings.ProjectRoot;
        // The exclude filters belong to the project, so they apply only to its root and what lies
        // below. The "/" added on both sides keeps "/work/app2" from counting as part of
        // "/work/app", while "/work/app" itself still does.
        if (!root.isEmpty() && (folder + u'/').startsWith(StripTrailingSlash(root) + u'/'))
            r.ExcludeMasks = FSettings.ExcludeFilters;
        const search::TFileSearchSummary s = search::RunFileSearch(
            r, stop,
            [&](search::TFileSearchBatch &&Batch) {
                FOutcome.ProcessedFiles += Batch.FilesSearched;
                for (const search::TFileSearchHit &h : Batch.Hits)
                    AddHits(h);
                // AddHits already refuses hits beyond the limit; the flag ends the engine's work
                // early and, through the loop's test, the remaining folders too.
                if (FOutcome.TotalFound >= FSettings.MaxResults)
                    stop = true;
            },
            kMaxThreads);
        FOutcome.ExcludedFiles += s.Excluded;
    }
    {
        // Setting the flag under the lock means the watchdog cannot test it, miss the notify and
        // then go to sleep on an old value.
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_all();
    // The watchdog refers to locals of this method, so it must have ended before they go;
    // destroying a thread that is still joinable would also terminate the program.
    watchdog.join();
}

// Works in two passes: the first settles which names exist and counts the missing ones, the second
// searches. A stop or time-out in the first pass returns before any file is searched.
void TThreadedSearcher::SearchSpecificFiles(const QStringList &Files)
{
    // Each named file is searched by the same engine, as the only file of
    // its folder, so both roads match alike.
    QStringList existing;
    for (const QString &f : Files) {
        if (StopRequested() || CheckTimeout() || documents::ShellHooks().MainWindowClosing)
            return;
        QString path = f;
        // A relative name is tried beneath the project root first and is left as given when no
        // file is there.
        if (!QDir::isAbsolutePath(path) && !FSettings.ProjectRoot.isEmpty()) {
            const QString joined = StripTrailingSlash(FSettings.ProjectRoot) + u'/' + f;
            if (QFileInfo(joined).isFile())
                path = joined;
        }
        // A named file is searched only when the root reaches it without a
        // link, as every tool reads it (a name that is no UTF-8 as a listing
        // shows it included).
        QString rel;
        const bool found =
            FRoot ? FRoot->relativeOf(path, rel) &&
                        FRoot->kindOf(rel) == platform::EntryKind::Regular
                  : QFileInfo(path).isFile();
        if (found)
            existing << path;
        else
            ++FOutcome.NotFoundFiles;
    }
    for (const QString &path : existing) {
        if (StopRequested() || CheckTimeout() || FOutcome.TotalFound >= FSettings.MaxResults)
            break;
        const QFileInfo fi(path);
        std::atomic<bool> stop{false};
        search::TFileSearchRequest r = Request();
        r.Folder = fi.absolutePath();
        r.Recursive = false;
        // The name as a mask: wildcard characters in it match themselves too.
        r.Filter = fi.fileName();
        search::RunFileSearch(
            r, stop,
            [&](search::TFileSearchBatch &&Batch) {
                for (const search::TFileSearchHit &h : Batch.Hits) {
                    // The mask for a file named "a*.txt" takes "ab.txt" as well, so hits are kept
                    // only when their full path is that of the named file.
                    if (h.File.Name == fi.absoluteFilePath())
                        AddHits(h);
                }
            },
            1);
        // Counted once per named file, with or without hits, and not from the batch, whose count
        // could include neighbours that the mask matched.
        ++FOutcome.ProcessedFiles;
    }
}

// Fills in what both roads share; the caller still has to set Folder, Filter and Recursive. The
// lambdas own copies of the settings they use and share ownership of the root, so they do not
// depend on this object.
search::TFileSearchRequest TThreadedSearcher::Request() const
{
    search::TFileSearchRequest r;
    r.FindText = FSettings.SearchText;
    r.MatchCase = FSettings.CaseSensitive;
    r.WholeWord = FSettings.WholeWordsOnly;
    r.Regex = FSettings.IsRegex;
    r.Fragments = true;
    r.PositionsOnly = true;
    r.LineTexts = true;
    // Each line is trimmed and shortened as the result shows it, on the
    // search threads; the expression that finds where to cut it is made
    // once per thread.
    r.ShapeLine = [IsRegex = FSettings.IsRegex, Text = FSettings.SearchText,
                   Max = FSettings.MaxLineLength](QStringView Line, bool WellFormed) {
        // Trimming comes first, so both the length limit and the length named in the suffix are
        // those of the trimmed line.
        return ShortenLine(Line.trimmed(), IsRegex, Text, Max, WellFormed);
    };
    // The walk follows links to folders: a file reached through one (or
    // through a folder swapped for one since it was listed) is not opened,
    // so nothing outside the project is read, let alone shown.
    if (FRoot)
        r.OpenFile = [Root = FRoot](const QString &FileName) {
            QString rel;
            if (!Root->relativeOf(FileName, rel)) {
                // A path outside the root is reported the way a failed open is: -1 with the reason
                // in errno.
                errno = EXDEV;
                return -1;
            }
            return Root->openReadDescriptor(rel);
        };
    return r;
}

void TThreadedSearcher::AddHits(const search::TFileSearchHit &Hit)
{
    // The engine gives each hit's line with it: the file is not read again.
    for (size_t k = 0; k < Hit.File.Hits.size(); ++k) {
        // Tested per hit, since one file may hold more hits than are still wanted. TotalFound
        // therefore grows in step with Results and stops at MaxResults.
        if (FOutcome.TotalFound >= FSettings.MaxResults)
            break;
        const search::TFindHit &hit = Hit.File.Hits[k];
        FOutcome.Results.push_back({Hit.File.Name, hit.Position, hit.Length, hit.Row, hit.Column,
                                    k < Hit.Lines.size() ? Hit.Lines[k] : QString()});
        ++FOutcome.TotalFound;
    }
}

// Finds the match in the line, then keeps a window around it so that window and suffix together
// fit MaxLineLength. Positions are 1-based: p is the first character of the match, with 0 for not
// found, and n is its length.
QString ShortenLine(QStringView Line, bool IsRegex, const QString &SearchText, int MaxLineLength,
                    bool WellFormed)
{
    const int L = int(Line.size());
    const int M = MaxLineLength;
    if (M >= L)
        return Line.toString();
    int p = 0;
    int n = 0;
    bool regexDone = false;
    if (IsRegex) {
        // Lines of many results are shortened with the same expression.
        thread_local QRegularExpression re;
        // The pattern text serves as the cache key: the expression is compiled again only when
        // this thread meets another search text.
        if (re.pattern() != SearchText) {
            re = QRegularExpression(SearchText, QRegularExpression::CaseInsensitiveOption);
            re.optimize();
        }
        if (re.isValid()) {
            // Set even if the line has no match, so the source of a valid expression is never
            // looked up as literal text. Only an invalid one falls through to the plain search.
            regexDone = true;
            // A line known to be well-formed is not checked again: a
            // minified file's line is megabytes long.
            const QRegularExpressionMatch m =
                re.match(Line, 0, QRegularExpression::NormalMatch,
                         WellFormed ? QRegularExpression::DontCheckSubjectStringMatchOption
                                    : QRegularExpression::NoMatchOption);
            if (m.hasMatch()) {
                p = int(m.capturedStart()) + 1;
                // An empty match still counts as one character, so the window has something to
                // centre on.
                n = qMax(1, int(m.capturedLength()));
            }
        }
    }
    if (!regexDone && !SearchText.isEmpty()) {
        // This lookup is by exact case; a line whose match differs in case leaves p at 0 and is
        // cut from its start.
        const int i = int(Line.indexOf(SearchText, 0, Qt::CaseSensitive));
        if (i >= 0) {
            p = i + 1;
            n = int(SearchText.size());
        }
    }
    const QString suffix = QStringLiteral(" [truncated from %1 chars]").arg(L);
    const int s = int(suffix.size());
    if (p == 0)
        return Line.left(qMax(0, M - s)).toString() + suffix;
    // With L = 1000, M = 100, p = 501 and n = 10, the suffix takes 28, so c = 62 and h = 31. The
    // window runs from 470 to 541, which is 72 characters, and 72 + 28 = 100. The "..." marks come
    // on top of that. If the match is longer than the room, h is negative and the window shows the
    // middle of the match.
    const int c = M - s - n;
    const int h = c / 2;
    const int start = qMax(1, p - h);
    int end = qMin(L, p + n - 1 + h);
    // Needed when c is negative and odd, as the division rounds towards zero and leaves the window
    // one too long: n = 199 above gives 73 characters, cut here to 72.
    if (end - start + 1 + s > M)
        end = start + M - s - 1;
    // When the limit is smaller than the suffix there is no room for text; the window becomes
    // empty instead of getting a negative length.
    if (end < start)
        end = start - 1;
    QString out;
    if (start > 1)
        out += QStringLiteral("...");
    out += Line.mid(start - 1, end - start + 1);
    if (end < L)
        out += QStringLiteral("...");
    return out + suffix;
}

QString FormatSearchResults(const TSearchResults &Results, int MaxResults, bool HitLimit,
                            int NotFoundFiles)
{
    if (Results.empty())
        return QStringLiteral("No matches found.") + kSearchCrLf;
    QString out;
    int shown = 0;
    for (const TSearchResult &r : Results) {
        if (shown++ >= MaxResults)
            break;
        // The name as a listing shows it, and as read_file takes it back.
        out += QStringLiteral("File: ") + ShownPath(r.FileName) + kSearchCrLf;
        out += QStringLiteral("Line: %1, Column: %2").arg(r.LineNumber).arg(r.ColumnNumber) + kSearchCrLf;
        out += r.LineContent + kSearchCrLf;
        out += kSearchCrLf;
    }
    if (HitLimit)
        out += QStringLiteral("Note: Search stopped after reaching the maximum result limit. "
                              "Consider using a more specific search query.") +
               kSearchCrLf;
    if (NotFoundFiles > 0)
        out += kSearchCrLf + NotFoundLine(NotFoundFiles) + kSearchCrLf;
    return out;
}

// Answers at once, through Completed on the caller's thread, when the text is empty or nothing is
// left to search; otherwise the answer comes from the worker's completion. Success is false only
// for an empty text: a time-out, a stop and no matches are all reported as true with an explaining
// text.
void SearchContentAsync(const QString &SearchText, bool IsRegex, bool CaseSensitive,
                        const QString &ToolCallId, int MaxLineLength, const QStringList &Files,
                        int /*MaxDepth*/, int TimeoutSeconds, int MaxResults,
                        const QStringList &FilePatterns, const QStringList &Directories,
                        TContentSearchCompletedCallback Completed)
{
    const QString heading = QStringLiteral("# Content Search Results") + kSearchCrLf;
    if (SearchText.isEmpty()) {
        Completed(heading +
                      QStringLiteral("Empty search text provided. Please specify a search "
                                     "term.") +
                      kSearchCrLf,
                  false);
        return;
    }
    const QString root = GetToolRootFolder();
    const THeldFolder held = root.isEmpty() ? nullptr : ToolRoot();
    bool noRoot = false;
    QStringList files;
    QStringList folders;
    QStringList missing;
    QStringList refused;
    for (const QString &f : Files) {
        if (f.trimmed().isEmpty())
            continue;
        const QString full = ResolvePathAgainstRoot(f, root);
        if (full.isEmpty()) {
            noRoot = true;
            continue;
        }
        const TAgentPath named = CheckToolPath(full, held);
        if (!named.Refusal.isEmpty()) {
            refused << u'"' + ShownPath(f) + QStringLiteral("\" (") + named.Refusal + u')';
            continue;
        }
        files << named.FullPath;
    }
    // Folders are considered only when no files were named. An empty list becomes one empty name,
    // so the loop still runs once and ResolveDirAgainstRoot decides what that name means.
    if (Files.isEmpty()) {
        const QStringList dirs = Directories.isEmpty() ? QStringList{QString()} : Directories;
        for (const QString &d : dirs) {
            const QString full = ResolveDirAgainstRoot(d, root);
            if (full.isEmpty()) {
                noRoot = true;
                continue;
            }
            const TAgentPath dir = CheckToolPath(full, held);
            if (!dir.Refusal.isEmpty()) {
                refused << u'"' + ShownPath(d) + QStringLiteral("\" (") + dir.Refusal + u')';
                continue;
            }
            if (dir.Kind == platform::EntryKind::Folder)
                folders << dir.FullPath;
            else
                missing << u'"' + ShownPath(d.trimmed().isEmpty() ? full : d) + u'"';
        }
    }
    QString trailer;
    if (!refused.isEmpty())
        trailer +=
            QStringLiteral("Access refused (skipped): ") + refused.join(QStringLiteral(", "));

    if (folders.isEmpty() && files.isEmpty()) {
        QString text = heading;
        if (noRoot)
            text += QStringLiteral("No project is open and no file is currently active. Open a "
                                   "project or file first.") +
                    kSearchCrLf;
        else if (!missing.isEmpty())
            text += QStringLiteral("Directory not found: ") + missing.join(QStringLiteral(", ")) +
                    kSearchCrLf;
        if (!trailer.isEmpty())
            text += trailer + kSearchCrLf;
        Completed(text, true);
        return;
    }
    // Some folders remain, so the missing ones become a note after the results, placed ahead of
    // any refused paths.
    if (!missing.isEmpty())
        trailer = QStringLiteral("Directory not found (skipped): ") +
                  missing.join(QStringLiteral(", ")) +
                  (trailer.isEmpty() ? QString() : kSearchCrLf + trailer);

    TThreadedSearcher::TSettings s;
    s.SearchText = SearchText;
    s.IsRegex = IsRegex;
    s.CaseSensitive = CaseSensitive;
    s.Directories = folders;
    s.FileTypes = FilePatterns;
    s.SpecificFiles = files;
    // Left empty when the project is not the current one; the folder search then applies no
    // exclude filters. ToolRoot is set regardless, so the confinement does not depend on it.
    s.ProjectRoot = ProjectIsCurrent() ? root : QString();
    s.ToolRoot = root;
    s.Held = held;
    s.ExcludeFilters = ProjectExcludeFilters();
    // At least 1, because a limit of 0 would count as reached before the first file.
    s.MaxResults = qMax(1, MaxResults);
    s.TimeoutMs = TimeoutSeconds > 0 ? TimeoutSeconds * 1000 : 0;
    s.MaxLineLength = MaxLineLength;

    auto *searcher = new TThreadedSearcher(s);
    searcher->OnCompleted = [=](TToolWorker *Worker) {
        auto *Self = static_cast<TThreadedSearcher *>(Worker);
        // A searcher no longer in the registry gives no answer at all, so Completed is not called
        // for it.
        if (!IsSearcherRegistered(Self))
            return;
        const TThreadedSearcher::TOutcome &o = Self->Outcome();
        QString text;
        // Time-out and stop are tested before the results, so matches gathered until then are
        // dropped in favour of the message.
        if (o.TimedOut) {
            text = heading +
                   QStringLiteral("Search timed out after %1 seconds. Please try a more "
                                  "specific search.")
                       .arg(TimeoutSeconds) +
                   kSearchCrLf;
        } else if (o.Stopped) {
            text = heading + QStringLiteral("Search stopped.") + kSearchCrLf;
        } else if (o.TotalFound >= 1 && !o.Results.empty()) {
            text = FormatSearchResults(o.Results, s.MaxResults, o.HitResultLimit, o.NotFoundFiles);
        } else {
            text = heading + QStringLiteral("No matches found for \"") + SearchText + u'"' + kSearchCrLf;
            if (o.ProcessedFiles > 0)
                text += QStringLiteral("Searched %1 files.").arg(o.ProcessedFiles) + kSearchCrLf;
            if (o.NotFoundFiles > 0)
                text += kSearchCrLf + NotFoundLine(o.NotFoundFiles) + kSearchCrLf;
        }
        if (!trailer.isEmpty())
            text += kSearchCrLf + trailer + kSearchCrLf;
        const bool closing = documents::ShellHooks().MainWindowClosing;
        // The callback and the closing flag are copied to locals before the searcher leaves the
        // registry; after that, neither the worker nor this lambda's captures are used.
        const TContentSearchCompletedCallback done = Completed;
        UnregisterSearcher(Self);
        if (!closing)
            done(text, true);
    };
    // Registration has to come before the start, since the completion handler ignores a searcher
    // it does not find registered.
    RegisterSearcher(searcher, ToolCallId);
    searcher->start();
}

} // namespace agents
