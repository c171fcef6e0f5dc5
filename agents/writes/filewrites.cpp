/*
 * Takes a text proposed by the AI through the user's review and into a document, and words the
 * outcome for the model and for the status line. WriteEntireFileTool resolves the path, fetches
 * the current text, has the change reviewed and passes an accepted text to ApplyTextToDocument,
 * which checks the path again and writes through the current TAgentDocuments. Review and documents
 * sit in replaceable slots that get a default at first use: the review dialog and plain disk
 * files. A separate locked set of names lets callers claim a file while they write it.
 */
#include "agents/writes/filewrites.h"

#include "agents/tools/AITools.h"
#include "agents/tools/toolfiles.h"
#include "agents/writes/frmFileReview.h"

#include "ai/frontend/aifrontend.h"
#include "foundation/constants.h"
#include "foundation/myunicode.h"
#include "foundation/stringsu.h"

#include <QMutex>
#include <QSet>

#include <QSet>
#include <stdexcept>

namespace agents {

namespace {

const QString kWritesCrLf = QStringLiteral("\r\n");

// Handed out by reference, so that FileReview can fill the slot and SetFileReview can replace what
// is in it.
std::shared_ptr<TFileReview> &ReviewSlot()
{
    static std::shared_ptr<TFileReview> Review;
    return Review;
}

std::shared_ptr<TAgentDocuments> &DocumentsSlot()
{
    static std::shared_ptr<TAgentDocuments> Documents;
    return Documents;
}

// Guards the set returned by Writing(), which must not be touched without it.
QMutex &WritingLock()
{
    static QMutex Lock;
    return Lock;
}

// Names are compared exactly as given, so beginning, ending and asking about a write need the same
// spelling of the path.
QSet<QString> &Writing()
{
    static QSet<QString> Names;
    return Names;
}

QString QuotedPath(const QString &S)
{
    return u'"' + S + u'"';
}

// Cuts blanks at the end only. Those at the start stay, so a changed indentation still counts as a
// change in SameTextLines.
QString TrimRight(const QString &S)
{
    qsizetype n = S.size();
    while (n > 0 && S[n - 1].isSpace())
        --n;
    return S.left(n);
}

// Added to the result of each successful update or creation, to keep the model from repeating the
// file in its answer.
const QString &Note()
{
    static const QString Text =
        QStringLiteral("# Note to AI") + kWritesCrLf +
        QStringLiteral("The file has been created/updated in the editor.") + kWritesCrLf +
        QStringLiteral("DO NOT output the file content in your response - the user can already "
                       "see it in the editor.") +
        kWritesCrLf +
        QStringLiteral("There is no need to show the content again or explain line by line what "
                       "was written.") +
        kWritesCrLf;
    return Text;
}

// Files written straight to disk, keeping an existing file's encoding.
class TDiskDocuments : public TAgentDocuments {
public:
    // There are no windows here, so the answer is false and the caller reads the current text from
    // the file.
    bool DocumentText(const QString &, QString &) override { return false; }
    void ViewLines(const QString &, int &CaretLine, int &TopLine) override
    {
        CaretLine = TopLine = -1;
    }
    TDocumentWrite Write(const TAgentPath &Path, const QString &Text, bool Exists,
                         bool &OpenedNow, QString &Error) override
    {
        OpenedNow = false;
        // An existing file keeps its encoding.
        const foundation::TEncoding *enc = nullptr;
        QString old;
        // The file is read for its encoding alone and the old text is dropped. After a failed read
        // the pointer is reset, so the write gets no encoding rather than one left by the failed
        // attempt.
        if (Exists && !ReadAgentText(Path, old, &enc))
            enc = nullptr;
        const TFileAccess w = WriteAgentText(Path, Text, enc, !Exists);
        // Asked before the plain failure test below, which a refusal would fail too and then be
        // reported as SaveFailed.
        if (w.refused()) {
            Error = w.message;
            return TDocumentWrite::Refused;
        }
        if (!w) {
            Error = w.message;
            return TDocumentWrite::SaveFailed;
        }
        // Rests on what the caller found before the write; the write itself does not tell whether
        // the file was there.
        return Exists ? TDocumentWrite::Updated : TDocumentWrite::Created;
    }
    void PlaceCaret(const QString &, int, int, const TDiffRangeArray &, bool) override {}
};

} // namespace

std::shared_ptr<TFileReview> FileReview()
{
    // The dialog is made when a review is first needed. Setting an empty review brings it back at
    // the next call.
    if (!ReviewSlot())
        ReviewSlot() = MakeReviewDialog();
    return ReviewSlot();
}

// Blocks until the review returns its result. With the write permission set to 2 nothing is shown:
// the proposed text comes back unchanged as accepted, with an empty message, and the busy state is
// not touched.
TReviewResult ReviewProposedText(const QString &DisplayName, const QString &FullPath,
                                 const QString &Before, const QString &Proposed, bool IsNewFile)
{
    if (foundation::Options.Tools.AIToolsWritePermission == 2)
        return {TReviewOutcome::Accepted, Proposed, {}};
    // The AI counts as busy while the user reviews, so no new request starts.
    const bool wasActive = ai::FileReviewActive();
    ai::SetFileReviewActive(true);
    TReviewRequest request;
    request.DisplayName = DisplayName;
    request.FullPath = FullPath;
    request.Before = Before;
    request.Proposed = Proposed;
    request.IsNewFile = IsNewFile;
    // A reference of its own keeps the review alive until it returns, even if SetFileReview
    // replaces the slot meanwhile.
    const std::shared_ptr<TFileReview> review = FileReview();
    TReviewResult r = review->Review(request);
    // Goes back to the earlier state and not simply to false, so a review started inside another
    // does not end the busy state of the outer one.
    ai::SetFileReviewActive(wasActive);
    return r;
}

void SetFileReview(std::shared_ptr<TFileReview> Review)
{
    ReviewSlot() = std::move(Review);
}

std::shared_ptr<TAgentDocuments> MakeDiskDocuments()
{
    return std::make_shared<TDiskDocuments>();
}

std::shared_ptr<TAgentDocuments> AgentDocuments()
{
    // Writes go straight to disk until SetAgentDocuments has put something else here, and again
    // after it was given an empty pointer.
    if (!DocumentsSlot())
        DocumentsSlot() = MakeDiskDocuments();
    return DocumentsSlot();
}

void SetAgentDocuments(std::shared_ptr<TAgentDocuments> Documents)
{
    DocumentsSlot() = std::move(Documents);
}

// Tells whether two texts are the same apart from blanks at line ends: a line "x = 1;" equals "x =
// 1;" with two spaces after it, but not one with two spaces before it. An added or removed line
// makes them differ at once.
bool SameTextLines(const QString &A, const QString &B)
{
    const QStringList a = SplitToolTextLines(A);
    const QStringList b = SplitToolTextLines(B);
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (TrimRight(a[i]) != TrimRight(b[i]))
            return false;
    return true;
}

bool IsFileWriteInProgress(const QString &FileName)
{
    QMutexLocker lock(&WritingLock());
    return Writing().contains(FileName);
}

bool BeginFileWrite(const QString &FileName)
{
    QMutexLocker lock(&WritingLock());
    // Test and insert happen under one lock, so two threads cannot both claim the name. A caller
    // that gets false must not call EndFileWrite, which would release the claim of the other.
    if (Writing().contains(FileName))
        return false;
    Writing().insert(FileName);
    return true;
}

void EndFileWrite(const QString &FileName)
{
    QMutexLocker lock(&WritingLock());
    Writing().remove(FileName);
}

// Makes the one answer for every refused write, with the reason at the end of the result for the
// model and the path alone in the status.
TToolOutput RefusedWrite(const QString &DisplayName, const QString &FullPath, const QString &Why)
{
    TToolOutput out;
    out.Result = QStringLiteral("Error: Access refused for ") + QuotedPath(ShownPath(DisplayName)) +
                 QStringLiteral(". ") + Why;
    out.Status = QStringLiteral("File write refused: ") + ToolStatusPath(FullPath);
    out.Error = true;
    return out;
}

// Replaces a whole file after review. Refusals and the user's denial come back as ordinary output,
// but a read that fails for another reason throws, so the caller has to catch std::runtime_error.
TToolOutput WriteEntireFileTool(const QString &FileName, const QString &Content)
{
    TToolOutput out;
    const TToolPath p = ResolveToolPath(FileName);
    if (!p.Refusal.isEmpty()) {
        // Without a root folder no path can be resolved, so the model is told to have a project or
        // file opened instead of getting the refusal reason.
        if (GetToolRootFolder().isEmpty()) {
            out.Result = QStringLiteral("Error: No project is open and no file is currently "
                                        "active. Open a project or file first.");
            out.Status = foundation::strAIOpenFileExpected;
        } else {
            return RefusedWrite(FileName, p.FullPath, p.Refusal);
        }
        out.Error = true;
        return out;
    }
    const bool isNew = !p.Exists;
    QString current;
    // The text of an open document goes before the file on disk, since it may hold edits not yet
    // saved and the review has to compare with what the user sees. For a new file the text stays
    // empty.
    if (!isNew && !AgentDocuments()->DocumentText(p.FullPath, current)) {
        const TFileAccess r = ReadToolFileText(p, current);
        if (r.refused())
            return RefusedWrite(p.DisplayName, p.FullPath, r.message);
        // Going on with an empty text would show the user a review in which the existing content
        // is missing.
        if (!r)
            throw std::runtime_error(r.message.toStdString());
    }

    const TReviewResult review =
        ReviewProposedText(p.DisplayName, p.FullPath, current, Content, isNew);
    switch (review.Outcome) {
    // A denial is the user's decision and no failure: Error stays unset and the wording tells the
    // model how to go on.
    case TReviewOutcome::Denied:
        out.Result = QStringLiteral("# File Update Cancelled") + kWritesCrLf + kWritesCrLf +
                     QStringLiteral("User cancelled the file write operation for ") +
                     QuotedPath(p.DisplayName) +
                     QStringLiteral(" without providing a reason. Please explain what you were "
                                    "trying to accomplish with this file modification, then either "
                                    "continue with other parts of the task if possible, or ask the "
                                    "user for specific guidance about how to proceed.") +
                     kWritesCrLf;
        out.Status = QStringLiteral("File write cancelled");
        return out;
    case TReviewOutcome::DeniedWithMessage:
        out.Result = QStringLiteral("# File Update Denied") + kWritesCrLf + kWritesCrLf +
                     QStringLiteral("User denied the file write operation for ") +
                     QuotedPath(p.DisplayName) + QStringLiteral(".") + kWritesCrLf;
        // Without a message this line is left out, and the status ends without a colon.
        if (!review.Message.isEmpty())
            out.Result += QStringLiteral("User message: ") + review.Message + kWritesCrLf;
        out.Status = review.Message.isEmpty()
                         ? QStringLiteral("File write rejected")
                         : QStringLiteral("File write rejected: ") + review.Message;
        return out;
    case TReviewOutcome::Accepted:
        break;
    }
    // Compares the proposal with what came out of the review. Blanks at line ends that the review
    // dropped or added do not count as a change by the user.
    const bool modified = !SameTextLines(Content, review.Text);
    // With no ranges and -1 for both lines, the caret step at the end of ApplyTextToDocument is
    // skipped.
    return ApplyTextToDocument(review.Text, {}, -1, -1, modified, p);
}

// Writes a reviewed text and turns each TDocumentWrite value into result and status. TopLine comes
// before CaretLine here, while PlaceCaret takes them the other way round; both are int, so a swap
// would compile unnoticed.
TToolOutput ApplyTextToDocument(const QString &NewText, const TDiffRangeArray &Ranges, int TopLine,
                                int CaretLine, bool UserModified, const TAgentPath &Path)
{
    TToolOutput out;
    const QString &FullPath = Path.FullPath;
    const QString DisplayName = Path.DisplayName;
    const QString where = ToolStatusPath(FullPath);
    const auto refused = [&](const QString &Why) {
        return RefusedWrite(DisplayName, FullPath, Why);
    };
    // The review may have stayed open for a long time and a folder on the
    // way may have become a link meanwhile, or the root's own name moved.
    // This look only spares opening a document for nothing: the write itself
    // resolves the path again, beneath the held root and in one step with
    // the write.
    TFileAccess access;
    const platform::EntryKind kind = AgentFileKind(Path, &access);
    if (access.refused())
        return refused(access.message);
    if (kind == platform::EntryKind::Other)
        return refused(QStringLiteral("The path names a device, pipe or socket, not a file."));
    // Found out anew and not taken from before the review: a file deleted while the dialog was
    // open is created again, and one that appeared meanwhile is updated.
    const bool exists = kind == platform::EntryKind::Regular;
    bool openedNow = false;
    QString error;
    // Held for the whole write: the save may serve events that replace it.
    const std::shared_ptr<TAgentDocuments> documents = AgentDocuments();
    const TDocumentWrite w = documents->Write(Path, NewText, exists, openedNow, error);
    switch (w) {
    case TDocumentWrite::Updated:
        out.Result = QStringLiteral("# File Update Result") + kWritesCrLf + kWritesCrLf;
        // The model is told that the user changed the proposal, as it would otherwise see the
        // difference later and put the removed parts back.
        if (UserModified) {
            out.Result += QStringLiteral("File ") + QuotedPath(DisplayName) +
                          QStringLiteral(" has been updated and is open in the editor.") + kWritesCrLf +
                          QStringLiteral("The user intentionally modified some of the proposed "
                                         "changes during review. Respect these selective edits and "
                                         "do not re-apply what was removed. Continue with other "
                                         "aspects of the task as needed.") +
                          kWritesCrLf;
            out.Status = QStringLiteral("File updated successfully: <file_link>") + where +
                         QStringLiteral("</file_link>");
        } else {
            out.Result += QStringLiteral("File ") + QuotedPath(DisplayName) +
                          QStringLiteral(" has been rewritten and is open in the editor.") + kWritesCrLf;
            out.Status = QStringLiteral("File rewritten successfully: <file_link>") + where +
                         QStringLiteral("</file_link>");
        }
        out.Result += kWritesCrLf + Note();
        // Set for Updated and Created alone, the two outcomes in which the text has reached the
        // disk.
        out.Saved = true;
        break;
    case TDocumentWrite::NotOpened:
        out.Result = QStringLiteral("# File Update Result") + kWritesCrLf + kWritesCrLf +
                     QStringLiteral("Unexpected error: File ") + QuotedPath(DisplayName) +
                     QStringLiteral(" could not be updated and opened in the editor.") + kWritesCrLf +
                     QStringLiteral("Suggest to user to open the file manually.") + kWritesCrLf;
        out.Status = QStringLiteral("File could not be opened: ") + where;
        return out;
    case TDocumentWrite::Created:
        out.Result = QStringLiteral("# File Creation Result") + kWritesCrLf + kWritesCrLf;
        if (UserModified)
            out.Result += QStringLiteral("File ") + QuotedPath(DisplayName) +
                          QStringLiteral(" has been created and opened in the editor.") + kWritesCrLf +
                          QStringLiteral("The user intentionally modified some of the proposed "
                                         "content during preview. Respect these selective edits "
                                         "and do not re-apply what was removed. Continue with "
                                         "other aspects of the task as needed.") +
                          kWritesCrLf;
        else
            out.Result += QStringLiteral("File ") + QuotedPath(DisplayName) +
                          QStringLiteral(" has been created, saved, and opened in the editor.") +
                          kWritesCrLf;
        out.Result += kWritesCrLf + Note();
        out.Status = QStringLiteral("File created successfully: <file_link>") + where +
                     QStringLiteral("</file_link>");
        out.Saved = true;
        break;
    case TDocumentWrite::CreateFailed:
        out.Result = QStringLiteral("# File Creation Error") + kWritesCrLf + kWritesCrLf +
                     QStringLiteral("Failed to create document for file ") + QuotedPath(DisplayName) +
                     QStringLiteral(".") + kWritesCrLf;
        out.Status = QStringLiteral("File creation failed: ") + where;
        return out;
    case TDocumentWrite::Refused:
        // The write resolves the path itself, so it can refuse even though the look above passed;
        // both refusals get the same wording.
        return refused(error);
    case TDocumentWrite::SaveFailed:
        // A save that did not reach the disk is not a success: the model must
        // not go on as if the file held the new text.
        out.Result = QStringLiteral("# File Save Error") + kWritesCrLf + kWritesCrLf + QStringLiteral("File ") +
                     QuotedPath(DisplayName) + QStringLiteral(" could not be saved: ") + error + kWritesCrLf +
                     QStringLiteral("The file on disk was left as it was.") + kWritesCrLf;
        out.Status = QStringLiteral("File save failed: ") + where;
        out.Error = true;
        return out;
    }
    // Reached after an update or a creation only, as the other outcomes have returned. A caret
    // line of 0 or less together with no ranges leaves the view alone.
    if (CaretLine > 0 || !Ranges.empty())
        documents->PlaceCaret(FullPath, CaretLine, TopLine, Ranges, openedNow);
    return out;
}

} // namespace agents
