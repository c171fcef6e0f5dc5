#pragma once

// search_content: a plain text or a regular expression searched in the
// project's files on a worker thread, by the same engine as Find in Files.
// The result text reaches the caller through a callback on the main thread.

#include "agents/workers/toolworker.h"
#include "platform/ConfinedFile.h"
#include "search/infiles/filesearch.h"
#include <QString>
#include <QStringList>

#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace agents {

struct TSearchResult {
    QString FileName;
    int Position = 0; // 1-based character offset of the match
    int Length = 0;
    int LineNumber = 0;   // 1-based
    int ColumnNumber = 0; // 1-based
    // The line as the result shows it: blanks trimmed at both ends and
    // shortened around its match (ShortenLine), made where the line was
    // found, so a minified file's megabyte line is never kept whole.
    QString LineContent;
};
using TSearchResults = std::vector<TSearchResult>;

// Called once, on the main thread, with the result text; Success is false
// only for an empty search text.
using TContentSearchCompletedCallback = std::function<void(const QString &Text, bool Success)>;

class TThreadedSearcher : public TToolWorker {
    Q_OBJECT
public:
    struct TSettings {
        QString SearchText;
        bool IsRegex = false;
        bool CaseSensitive = true;
        bool WholeWordsOnly = false;
        QStringList Directories;
        QStringList FileTypes;
        QStringList SpecificFiles;
        QString ProjectRoot;        // excludes apply to folders under it
        // Every file is read beneath Held, no link followed: the tool root as
        // the caller holds it. Without it, beneath ToolRoot, opened by its
        // name when the search starts (empty: files are read as they are).
        std::shared_ptr<const platform::ConfinedFolder> Held;
        QString ToolRoot;
        QStringList ExcludeFilters; // the project's
        int MaxResults = 200;
        int TimeoutMs = 0;         // 0: none
        int MaxLineLength = 10000; // the lines of results are shortened to it
    };
    // What the search found, read on the main thread once it has ended.
    struct TOutcome {
        TSearchResults Results;
        int TotalFound = 0;
        bool TimedOut = false;
        bool Stopped = false;
        int NotFoundFiles = 0;
        int ExcludedFiles = 0;
        int ProcessedFiles = 0;
        bool HitResultLimit = false;
    };

    explicit TThreadedSearcher(TSettings Settings, QObject *Parent = nullptr);

    const TSettings &Settings() const { return FSettings; }
    // Valid after the thread has ended.
    const TOutcome &Outcome() const { return FOutcome; }

protected:
    void run() override;

private:
    void SearchFolders();
    void SearchSpecificFiles(const QStringList &Files);
    // The engine's request for this search, without its folder and files.
    search::TFileSearchRequest Request() const;
    void AddHits(const search::TFileSearchHit &Hit);

    TSettings FSettings;
    TOutcome FOutcome;
    // The tool root, open while the search runs.
    std::shared_ptr<const platform::ConfinedFolder> FRoot;
};

// Starts a search and returns at once; Completed gets the result text.
// Directories and files are relative to the tool root folder.
void SearchContentAsync(const QString &SearchText, bool IsRegex, bool CaseSensitive,
                        const QString &ToolCallId, int MaxLineLength, const QStringList &Files,
                        int MaxDepth, int TimeoutSeconds, int MaxResults,
                        const QStringList &FilePatterns, const QStringList &Directories,
                        TContentSearchCompletedCallback Completed);

// The result list as the model reads it.
QString FormatSearchResults(const TSearchResults &Results, int MaxResults, bool HitLimit,
                            int NotFoundFiles);
// A line shortened around its match to at most MaxLineLength characters.
// WellFormed: the line is well-formed UTF-16 (no half of a surrogate pair
// alone), which then is not checked again.
QString ShortenLine(QStringView Line, bool IsRegex, const QString &SearchText, int MaxLineLength,
                    bool WellFormed = false);

} // namespace agents
