#pragma once

// glob: the files under a working folder whose relative paths match a
// pattern with "*", "?" and "**", listed on a worker thread. The result text
// reaches the caller through a callback on the main thread.

#include "agents/workers/toolworker.h"
#include "platform/ConfinedFile.h"

#include <QString>
#include <QStringList>

#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace agents {

struct TGlobFolder;

using TGlobCompletedCallback = std::function<void(const QString &Text, bool Success)>;

class TThreadedGlobber : public TToolWorker {
    Q_OBJECT
public:
    struct TSettings {
        QString Pattern;
        QString Cwd;  // without trailing "/"
        // Every folder is opened beneath Held, no link followed: the tool
        // root as the caller holds it. Without it, beneath Root, opened by
        // its name when the walk starts (empty: Cwd).
        std::shared_ptr<const platform::ConfinedFolder> Held;
        QString Root;
        QStringList Ignore;
        int MaxResults = 100;
        bool CaseSensitive = false;
        int TimeoutMs = 0;
    };
    struct TOutcome {
        QStringList Results; // full paths
        int TotalFound = 0;
        bool TimedOut = false;
        bool Stopped = false;
        bool HitLimit = false;
        int ExcludedFiles = 0;
        int ProcessedFiles = 0;
    };

    explicit TThreadedGlobber(TSettings Settings, QObject *Parent = nullptr);

    const TSettings &Settings() const { return FSettings; }
    const TOutcome &Outcome() const { return FOutcome; }

protected:
    void run() override;

private:
    struct TWalk;
    // Takes the files of a listed folder's tree in the order of their sorted
    // paths, as matched when listed; false once the walk has to end (stop,
    // time-out, result limit).
    bool Walk(TGlobFolder *Listed, const QString &Folder, TWalk &W);
    bool Halted();

    TSettings FSettings;
    TOutcome FOutcome;
};

// A glob pattern split once into its pieces, for matching many paths.
class TGlobPattern {
public:
    TGlobPattern(const QString &Pattern, bool CaseSensitive);
    bool Matches(const QString &Path) const;
    // False when no path ending in this file name can match.
    bool NameMayMatch(const QString &Name) const;
    // The same for a name as the system gives it (its bytes).
    bool NameMayMatch(const QByteArray &Native) const;

private:
    bool LastSegmentMatches(const QString &LoweredName) const;

    std::vector<QStringList> FPieces;
    // The last segment is "*" and an ASCII ending without wildcards ("*.css"): its
    // ending, lowered, told on an ASCII name's bytes without decoding it.
    QByteArray FEnding;
    bool FByEnding = false;
    bool FOpenEnd = false;
    bool FCaseSensitive = false;
};

// Whether a relative path matches a glob pattern. Pieces between "**/" are
// placed left to right at their first fit, without backtracking; a pattern
// without "**" is not anchored at the start.
bool MatchGlob(const QString &Path, const QString &Pattern, bool CaseSensitive = false);

void GlobAsync(const QString &Pattern, const QString &WorkingFolder, const QStringList &Ignore,
               const QString &ToolCallId, int TimeoutSeconds, TGlobCompletedCallback Completed,
               bool CaseSensitive, int MaxResults);

} // namespace agents
