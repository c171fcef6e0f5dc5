/*
 * Fills the AI chat's table of tool functions with the agent implementations and registers the
 * change preview as the reviewer of file writes. Calls from the chat go through the table to the
 * search, read, write and diff tools; the lambdas adapt argument lists and result types where the
 * two sides differ.
 */
#include "agents/startup/aitoolhooks.h"

#include "agents/bridge/idetools.h"
#include "agents/diffs/diffblocks.h"
#include "agents/tags/idefiletags.h"
#include "agents/tools/AITools.h"
#include "agents/workers/ThreadedGlob.h"
#include "agents/workers/ThreadedSearch.h"
#include "agents/workers/toolworkers.h"
#include "agents/writes/filewrites.h"
#include "ai/preview/frmAIPreview.h"
#include "ai/tools/aitoolbackend.h"

#include <nlohmann/json.hpp>

namespace agents {

namespace {

// The fields are filled by position, so their order here must match the declaration of
// TAIToolOutput.
ai::TAIToolOutput convert(const TToolOutput &O)
{
    return {O.Result, O.Status, O.Error};
}

// The model's file changes are reviewed in the change preview.
class TPreviewReview : public TFileReview {
public:
    TReviewResult Review(const TReviewRequest &Request) override
    {
        TReviewResult r;
        std::function<void(ai::TfmAIPreview *)> observer;
        // Stays empty when the request has no observer. The lambda holds Request by reference, so
        // it must not be called after Review has returned.
        if (Request.Observer)
            observer = [&Request](ai::TfmAIPreview *Dialog) { Request.Observer(Dialog); };
        const int answer = ai::ShowAIFilePreview(
            Request.DisplayName, Request.Before, Request.Proposed, Request.IsNewFile, r.Text,
            r.Message, observer, Request.HideDenyWithMessage, Request.FullPath);
        // Only 0 accepts. 2 is a denial with a message, and any other answer, 1 for example, is a
        // plain denial, so an unexpected value never lets a change through.
        r.Outcome = answer == 0   ? TReviewOutcome::Accepted
                    : answer == 2 ? TReviewOutcome::DeniedWithMessage
                                  : TReviewOutcome::Denied;
        return r;
    }
};

} // namespace

void InstallAIToolHooks()
{
    // A reference to the shared table: the assignments below take effect for its users at once and
    // replace earlier entries.
    ai::TAIToolBackend &b = ai::AIToolBackend();
    b.SearchContentAsync =
        [](const QString &Text, bool IsRegex, bool CaseSensitive, const QString &Id,
           int MaxLineLength, const QStringList &Files, int MaxDepth, int Timeout, int MaxResults,
           const QStringList &Patterns, const QStringList &Dirs, ai::TAIToolDone Done) {
            // Done is this lambda's own copy and is moved on, as nothing here needs it afterwards.
            SearchContentAsync(Text, IsRegex, CaseSensitive, Id, MaxLineLength, Files, MaxDepth,
                               Timeout, MaxResults, Patterns, Dirs, std::move(Done));
        };
    b.GlobAsync = [](const QString &Pattern, const QString &Cwd, const QStringList &Ignore,
                     const QString &Id, int Timeout, ai::TAIToolDone Done, bool CaseSensitive,
                     int MaxResults) {
        GlobAsync(Pattern, Cwd, Ignore, Id, Timeout, std::move(Done), CaseSensitive, MaxResults);
    };
    b.ReadFile = [](const QString &File, int From, int To) { return ReadFileTool(File, From, To); };
    b.ReadToolMedia = [](const QString &File, QString &Display, QString &Full, QByteArray &Bytes,
                         QString &Why) { return ReadToolMedia(File, Display, Full, Bytes, Why); };
    b.ReadNamedMedia = [](const QString &Path, QByteArray &Bytes, qint64 MaxSize) {
        return ReadNamedMedia(Path, Bytes, MaxSize);
    };
    b.ListFiles = [](const QString &Path, const QString &Pattern, const QString &Regex, int Timeout,
                     bool Hidden, int MaxFiles, int MaxDepth, bool Recursive) {
        // The fifth argument is fixed to true, because the table's signature has no parameter for
        // it.
        return ListFilesTool(Path, Pattern, Regex, Timeout, true, Hidden, MaxFiles, MaxDepth,
                             Recursive);
    };
    b.WriteEntireFile = [](const QString &File, const QString &Content) {
        return convert(WriteEntireFileTool(File, Content));
    };
    b.ApplyDiff = [](const QString &File, const QString &Blocks, const QString &Reason) {
        // Blocks comes as JSON text and must parse: nlohmann's parse throws on malformed text,
        // before ApplyDiffBlocksTool is reached.
        return convert(
            ApplyDiffBlocksTool(File, nlohmann::json::parse(Blocks.toStdString()), Reason));
    };
    b.GetIDEInfo = GetIDEInfo;
    b.SearchPhpSymbols = SearchPhpSymbols;
    b.IsFileWriteInProgress = IsFileWriteInProgress;
    b.TakeToolStoppedFlag = TakeToolStoppedFlag;
    // The caller does not say which kind of search Id belongs to. Content searches are tried
    // first, and StopGlob runs only if none was stopped.
    b.StopToolSearch = [](const QString &Id) { return StopContentSearch(Id) || StopGlob(Id); };
    b.StopAllToolSearches = StopAllToolSearches;
    b.AnyToolSearchRunning = AnyToolSearchRunning;
    b.ContainsIDEFileTags = ContainsIDEFileTags;
    b.ProcessIDEFileTags = ProcessIDEFileTags;
    b.OpenFileLink = OpenFileLink;
    SetFileReview(std::make_shared<TPreviewReview>());
}

} // namespace agents
