#pragma once

// The agent tools as the chat's tool rounds reach them. The tools live in the
// coding-agent integration, which is built on top of the AI assistant, so it
// installs them here at start-up; until then every call answers that the
// tool is not available, and tests install their own.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace ai {

// Images and PDF files larger than this are not attached: no model takes
// them, and reading them would stall the window.
inline constexpr qint64 kMaxMediaAttachmentBytes = 32ll * 1024 * 1024;

struct TAIToolOutput {
    QString Result; // for the model
    QString Status; // one line for the chat page
    bool Error = false;
};

using TAIToolDone = std::function<void(const QString &Text, bool Success)>;

struct TAIToolBackend {
    std::function<QString(const QString &Keywords)> GetIDEInfo;
    std::function<QString(const QString &Symbol)> SearchPhpSymbols;
    std::function<void(const QString &Text, bool IsRegex, bool CaseSensitive,
                       const QString &ToolCallId, int MaxLineLength, const QStringList &Files,
                       int MaxDepth, int TimeoutSeconds, int MaxResults,
                       const QStringList &FilePatterns, const QStringList &Directories,
                       TAIToolDone Done)>
        SearchContentAsync;
    std::function<void(const QString &Pattern, const QString &Cwd, const QStringList &Ignore,
                       const QString &ToolCallId, int TimeoutSeconds, TAIToolDone Done,
                       bool CaseSensitive, int MaxResults)>
        GlobAsync;
    std::function<QString(const QString &FileName, int LineFrom, int LineTo)> ReadFile;
    // An image or PDF file read_file names, read beneath the tool root when
    // the tool runs (no link followed), with its display name and full path;
    // false with the reason in Why when it is missing, refused or too large.
    std::function<bool(const QString &FileName, QString &DisplayName, QString &FullPath,
                       QByteArray &Bytes, QString &Why)>
        ReadToolMedia;
    // An image or PDF file a conversation names again by its full path,
    // read as the tools read it: beneath the held tool root (or the folder
    // of an open document that holds it), no link followed; false when it
    // cannot be read so.
    std::function<bool(const QString &FullPath, QByteArray &Bytes, qint64 MaxSize)>
        ReadNamedMedia;
    std::function<QString(const QString &Path, const QString &Pattern, const QString &Regex,
                          int TimeoutSeconds, bool IncludeHidden, int MaxFiles, int MaxDepth,
                          bool Recursive)>
        ListFiles;
    std::function<TAIToolOutput(const QString &FileName, const QString &Content)> WriteEntireFile;
    // Blocks as the JSON text of an array.
    std::function<TAIToolOutput(const QString &FileName, const QString &Blocks,
                                const QString &Reason)>
        ApplyDiff;
    std::function<bool(const QString &FileName)> IsFileWriteInProgress;
    std::function<bool(const QString &ToolCallId)> TakeToolStoppedFlag;
    // Asks the search, else the glob, running under the id to stop.
    std::function<bool(const QString &ToolCallId)> StopToolSearch;
    std::function<void()> StopAllToolSearches;
    std::function<bool()> AnyToolSearchRunning;
    // The file changes a reply asks for in its text (a whole-file write tag
    // or a diff tag), in the escaped form the chat holds replies in.
    std::function<bool(const QString &EscapedReply)> ContainsIDEFileTags;
    // Carries them out through the review; Results go back to the model,
    // Statuses are shown. True when at least one succeeded.
    std::function<bool(const QString &EscapedReply, QString &Results, QString &Statuses)>
        ProcessIDEFileTags;
    // Opens a file link of the chat page ("path" or "path|line"), a relative
    // path naming a file of the tool root.
    std::function<void(const QString &Link)> OpenFileLink;
};

TAIToolBackend &AIToolBackend();

} // namespace ai
