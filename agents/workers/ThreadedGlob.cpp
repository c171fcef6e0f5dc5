#include "agents/workers/ThreadedGlob.h"

#include "agents/tools/AITools.h"
#include "agents/workers/toolworkers.h"

#include "documents/hooks/dochooks.h"
#include "foundation/proclib.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>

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
}

bool TGlobPattern::Matches(const QString &Path) const
{
    QString path = foundation::BackslashToSlash(Path);
    if (!FCaseSensitive)
        path = path.toLower();
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    // Without a trailing "**" the last segment of the pattern must match the
    // file name: most paths of a tree fail there, before any splitting.
    if (!FOpenEnd && !FPieces.empty() && !FPieces.back().isEmpty()) {
        QStringView name(path);
        if (name.endsWith(u'/'))
            name.chop(1);
        const qsizetype slash = name.lastIndexOf(u'/');
        if (!foundation::MatchesWildcard(name.mid(slash + 1).toString(), FPieces.back().last()))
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

QStringList TThreadedGlobber::ListTree(const QString &Base)
{
    // One walk without a stat per file (the entry type comes with the
    // listing). Folders whose names begin with "." are not entered, and
    // neither are links to folders: they may lead out of the project, or
    // round in a circle.
    namespace fs = std::filesystem;
    QStringList files;
    std::error_code ec;
    fs::recursive_directory_iterator it(fs::path(QFile::encodeName(Base).toStdString()),
                                        fs::directory_options::skip_permission_denied, ec);
    int count = 0;
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (++count % 100 == 0 &&
            (StopRequested() || CheckTimeout() || documents::ShellHooks().MainWindowClosing))
            break;
        const fs::directory_entry &e = *it;
        const std::string name = e.path().filename().string();
        std::error_code typeError;
        if (e.is_symlink(typeError)) {
            if (e.is_regular_file(typeError))
                files << QFile::decodeName(e.path().c_str());
            continue;
        }
        if (e.is_directory(typeError)) {
            if (!name.empty() && name[0] == '.')
                it.disable_recursion_pending();
            continue;
        }
        files << QFile::decodeName(e.path().c_str());
    }
    std::sort(files.begin(), files.end());
    return files;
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
        const QStringList files = ListTree(base);
        const QString prefix = FSettings.Cwd + u'/';
        const TGlobPattern pattern(FSettings.Pattern, FSettings.CaseSensitive);
        std::vector<TGlobPattern> ignore;
        for (const QString &ig : FSettings.Ignore)
            ignore.emplace_back(ig, FSettings.CaseSensitive);
        for (const QString &file : files) {
            if (StopRequested() || CheckTimeout() || documents::ShellHooks().MainWindowClosing)
                break;
            if (FOutcome.TotalFound >= FSettings.MaxResults) {
                FOutcome.HitLimit = true;
                break;
            }
            QString rel = file;
            if (rel.startsWith(prefix))
                rel.remove(0, prefix.size());
            if (pattern.Matches(rel)) {
                bool ignored = false;
                for (const TGlobPattern &ig : ignore)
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
                        break;
                    }
                }
            }
            ++FOutcome.ProcessedFiles;
        }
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
