#pragma once

// The plain review of a proposed file change: the current text on the left,
// the proposal on the right (editable, so the user may keep only part of
// it), and Accept, Deny and Deny with a message. A richer preview may take
// its place through SetFileReview.

#include "agents/writes/filewrites.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

namespace agents {

class TfrmFileReview : public QDialog {
    Q_OBJECT
public:
    TfrmFileReview(const QString &DisplayName, const QString &Before, const QString &Proposed,
                   bool IsNewFile, QWidget *Parent = nullptr);

    TReviewResult Result() const { return FResult; }
    QPlainTextEdit *BeforeEdit() const { return FBefore; }
    QPlainTextEdit *ProposedEdit() const { return FProposed; }
    QLineEdit *MessageEdit() const { return FMessage; }

    void AcceptChange();
    void DenyChange();
    void DenyWithMessage();

private:
    QPlainTextEdit *FBefore = nullptr;
    QPlainTextEdit *FProposed = nullptr;
    QLineEdit *FMessage = nullptr;
    TReviewResult FResult;
};

// The review that shows TfrmFileReview modally.
std::shared_ptr<TFileReview> MakeReviewDialog();

} // namespace agents
