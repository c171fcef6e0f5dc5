#pragma once

// The search behind Find in Files, Replace in Files and the project to-do
// list: lists the files of a folder tree, reads each in its own encoding and
// finds (or replaces) the text in it. It runs off the main thread: several
// threads read and search files at once, and the results come back in the
// order of the sorted file list, in batches, so the Output panel fills while
// the search goes on and the window stays responsive.

#include "search/output/findresults.h"
#include "search/output/todoresults.h"

#include "foundation/SearchUtils.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace search {

enum class TSearchType { stFind, stReplace, stReplaceAll };

// The pattern of the to-do search when data/todo.ini names none.
QString DefaultTodoPattern();
// The to-do pattern: section Todo, key Pattern of the program's
// data/todo.ini, or the default.
QString LoadTodoPattern(const QString &DataFolder);

// Whether Text may be searched for whole words: only a text made entirely
// of word characters (digits and the letters among the first 256
// characters) is; anything else is searched as a plain substring.
bool WholeWordsApply(const QString &Text);

struct TFileSearchRequest {
    QString Folder;
    QString Filter; // ";"-separated masks; "*" when empty
    bool Recursive = true;
    // Project exclusions, relative to Folder.
    QStringList ExcludeMasks;

    TSearchType Type = TSearchType::stFind;
    QString FindText;
    QString ReplaceText;
    bool MatchCase = false;
    bool WholeWord = false;
    bool Regex = false;
    bool PresCase = false;
    // Hits with the text around them (the detailed results).
    bool Fragments = true;
    // With Fragments: each hit carries its position, length, line and
    // column only, not its text nor the text around it (the agents' content
    // search shows no more).
    bool PositionsOnly = false;
    // The to-do search: FindText is the to-do pattern, searched as a
    // case-sensitive regular expression; hits go out as to-do items.
    bool Todo = false;
    // Called by Replace All between reading a file and checking it is still
    // as read (tests change the file there); any thread.
    std::function<void(const QString &FileName)> BeforeWrite;
    // Every file with a possible hit is decoded and searched as text, even
    // UTF-8 files that could be searched in their bytes (tests compare the
    // two ways).
    bool DecodeEveryFile = false;
    // Each hit also carries its whole line (the agents' content search
    // reports it).
    bool LineTexts = false;
    // With LineTexts: what a hit carries of its line instead of the line,
    // made on the search threads once per line (the agents' content search
    // keeps only what it shows of a long line). WellFormed: the line is
    // well-formed UTF-16 (no half of a surrogate pair alone).
    using TShapeLine = std::function<QString(QStringView Line, bool WellFormed)>;
    TShapeLine ShapeLine;
    // Opens a listed file for reading instead of its name being opened: the
    // descriptor (the search closes it), or -1 with errno set, and the file
    // is passed over. Any thread. (The agents' content search opens each
    // file beneath the project folder so that no link leads a read out.)
    using TOpenFile = std::function<int(const QString &FileName)>;
    TOpenFile OpenFile;
};

// What one searched file gave.
struct TFileSearchHit {
    TFindFile File;               // find and replace: the row and its hits
    std::vector<TTodoItem> Todos; // to-do: the items
    // With LineTexts: the line of each of File.Hits, without its break, or
    // what ShapeLine made of it (hits on one line share one string).
    std::vector<QString> Lines;
};

// Why Replace All left a file that had matches alone.
enum class TSkipReason {
    ChangedOnDisk, // the file changed between reading and writing
    NotLossless,   // its bytes do not come back from its text in its encoding
    Unencodable,   // the replaced text holds characters its encoding cannot store
    WriteFailed,   // the checked save failed; the original is whole
    Unreadable     // it could not be read (Detail says why), so nothing was searched
};
struct TSkippedFile {
    QString FileName;
    TSkipReason Reason;
    QString Detail;
};

struct TFileSearchSummary {
    int Files = 0;    // files searched
    int Excluded = 0; // rejected by the filter or the binary types, or excluded by the project
    int MatchFiles = 0;
    int Matches = 0;
    int Replacements = 0; // Replace All
    int ChangedFiles = 0; // Replace All: files written
    std::vector<TSkippedFile> Skipped;
    bool Stopped = false;
    bool PatternError = false;
};

// A batch of what the search found since the last one, in file order.
struct TFileSearchBatch {
    std::vector<TFileSearchHit> Hits;
    int FilesSearched = 0; // in this batch
    int FilesTotal = 0;    // in the whole list (0 while it is being made)
    int Matches = 0;       // in this batch
    int MatchFiles = 0;    // in this batch
    int Excluded = 0;      // so far
};

// Runs a whole search on the calling thread (it starts helper threads of
// its own). OnBatch is called on the calling thread with the results in
// file order; Stop is read between files and while the files are listed.
TFileSearchSummary RunFileSearch(const TFileSearchRequest &Request, const std::atomic<bool> &Stop,
                                 const std::function<void(TFileSearchBatch &&)> &OnBatch,
                                 int Threads = 0);

// The replacement of one text as Replace All makes it; Count is the number
// of replacements (0 leaves Text as it was).
QString ReplaceInText(const TFileSearchRequest &Request, const QString &Text, int &Count);

// Runs RunFileSearch on its own thread and hands its batches and its end to
// the thread that made it (the main thread): a queued signal says that there is
// something to take, and the taking is under a lock of ours. (Sent as the signals'
// arguments, they were handed over inside Qt, out of the thread sanitizer's sight.)
class TFileSearchWorker : public QThread {
    Q_OBJECT
public:
    explicit TFileSearchWorker(TFileSearchRequest Request, QObject *Parent = nullptr);
    ~TFileSearchWorker() override;
    void RequestStop() { FStop = true; }
    bool StopRequested() const { return FStop; }
    const TFileSearchRequest &Request() const { return FRequest; }
    // The batches sent since the last call, in their order.
    std::vector<TFileSearchBatch> TakeBatches();
    // The run's summary, once searchFinished was sent.
    TFileSearchSummary TakeSummary();

signals:
    void batchReady();
    void searchFinished();

protected:
    void run() override;

private:
    TFileSearchRequest FRequest;
    std::atomic<bool> FStop{false};
    std::mutex FLock;
    std::vector<TFileSearchBatch> FBatches;
    TFileSearchSummary FSummary;
};

} // namespace search
