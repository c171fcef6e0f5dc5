#pragma once

// Whole-file writes proposed by the AI model: the user reviews the change
// (unless the write permission lets writes through unasked), and an accepted
// text goes into the file's document and is saved. The diff tool and the
// file tags of model replies write through the same road.
//
// Main thread only; the review is modal inside the call.

#include "agents/tools/toolfiles.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QDialog;

namespace agents {

// One applied diff block: 0-based first replaced line, 0-based last matched
// line, lines added (negative when removed). Used to place the caret.
struct TDiffRange {
    int StartLine = 0;
    int EndLine = 0;
    int LinesAdded = 0;
};
using TDiffRangeArray = std::vector<TDiffRange>;

// --- Review ---------------------------------------------------------------------

enum class TReviewOutcome {
    Accepted = 0,          // Text holds the reviewed (possibly edited) text
    Denied = 1,            // denied without a message, or the dialog was closed
    DeniedWithMessage = 2, // Message may be empty
};
struct TReviewResult {
    TReviewOutcome Outcome = TReviewOutcome::Denied;
    QString Text;
    QString Message;
};

// What one review shows.
struct TReviewRequest {
    QString DisplayName; // the caption's name; its extension picks the diff's language
    QString FullPath;    // the file that will be written, shown in full
    QString Before;
    QString Proposed;
    bool IsNewFile = false;
    // The caller has no way to pass a message on (a command-line agent that
    // writes the file itself).
    bool HideDenyWithMessage = false;
    // Gets the dialog before it shows and null once it closed, so that its
    // owner can close it from outside.
    std::function<void(QDialog *Dialog)> Observer;
};

// Shows a proposed change to the user and returns the answer.
class TFileReview {
public:
    virtual ~TFileReview() = default;
    virtual TReviewResult Review(const TReviewRequest &Request) = 0;
};
// The review of one proposed change, unless the write permission lets
// writes through unasked (then it is accepted as proposed).
TReviewResult ReviewProposedText(const QString &DisplayName, const QString &FullPath,
                                 const QString &Before, const QString &Proposed, bool IsNewFile);
// The review in use: the side-by-side review dialog unless another was set.
// A copy: the review's modal loop may run code that replaces the review
// meanwhile, and the one in use must live until it returns.
std::shared_ptr<TFileReview> FileReview();
// Replaces the review (tests, a richer preview); null: the dialog again.
void SetFileReview(std::shared_ptr<TFileReview> Review);

// --- Where accepted text goes ---------------------------------------------------------

enum class TDocumentWrite {
    Updated,      // an open (or now opened) document took the text and was saved
    NotOpened,    // the file exists but could not be opened into a document
    Created,      // a new file was created with the text
    CreateFailed, // no document could be made for a new file
    SaveFailed,   // the text could not be written; the file on disk is as it was
    Refused,      // a link on the way (put there at any time, also during the write)
};

class TAgentDocuments {
public:
    virtual ~TAgentDocuments() = default;
    // The text of the document holding FullPath, every line followed by its
    // break; false when no document holds it.
    virtual bool DocumentText(const QString &FullPath, QString &Text) = 0;
    // The caret's 0-based line and the first visible line of the document
    // holding FullPath; -1 each when none does.
    virtual void ViewLines(const QString &FullPath, int &CaretLine, int &TopLine) = 0;
    // Writes Text to Path: whatever reaches the disk goes through the
    // confined write beneath Path's held root, so that no link can lead it
    // out. Exists: Path named an existing file when the write was proposed.
    virtual TDocumentWrite Write(const TAgentPath &Path, const QString &Text, bool Exists,
                                 bool &OpenedNow, QString &Error) = 0;
    // Moves the caret after a write (1-based caret line, -1 for none).
    virtual void PlaceCaret(const QString &FullPath, int CaretLine, int TopLine,
                            const TDiffRangeArray &Ranges, bool OpenedNow) = 0;
};
// The documents in use: plain files written through the checked writer
// until the program installs its document windows. A copy, kept by the
// caller for as long as it works with them (a review's modal loop runs in
// between, and may replace them).
std::shared_ptr<TAgentDocuments> AgentDocuments();
void SetAgentDocuments(std::shared_ptr<TAgentDocuments> Documents);
// Files written straight to disk, no windows.
std::shared_ptr<TAgentDocuments> MakeDiskDocuments();

// --- The tool -------------------------------------------------------------------------

struct TToolOutput {
    QString Result; // for the model
    QString Status; // one line for the chat page
    bool Error = false;
    bool Saved = false; // the text reached the file
};

// The answer to a write refused for Why (a link on the way): an error for
// the model, and a status line that names the file.
TToolOutput RefusedWrite(const QString &DisplayName, const QString &FullPath, const QString &Why);

// The write_entire_file tool.
TToolOutput WriteEntireFileTool(const QString &FileName, const QString &Content);

// Writes reviewed text into the file's document and saves it, beneath the
// path's held root.
TToolOutput ApplyTextToDocument(const QString &NewText, const TDiffRangeArray &Ranges, int TopLine,
                                int CaretLine, bool UserModified, const TAgentPath &Path);

// Same lines, each compared without its trailing blanks.
bool SameTextLines(const QString &A, const QString &B);

// The files a file tag is writing right now (names as the tag gave them).
bool IsFileWriteInProgress(const QString &FileName);
// Adds Name unless it is there already; false when it was.
bool BeginFileWrite(const QString &FileName);
void EndFileWrite(const QString &FileName);

} // namespace agents
