#pragma once

// The plain review of a proposed file change: the current text on the left,
// the proposal on the right (editable, so the user may keep only part of
// it), and Accept, Deny and Deny with a message. A richer preview may take
// its place through SetFileReview.

#include "agents/writes/filewrites.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace agents {

class TfrmFileReview : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFileReview(const TReviewRequest &Request, QWidget *Parent = nullptr);

    TReviewResult Result() const { return FResult; }
    QPlainTextEdit *BeforeEdit() const { return FBefore; }
    QPlainTextEdit *ProposedEdit() const { return FProposed; }
    QLineEdit *MessageEdit() const { return FMessage; }
    QPushButton *DenyMessageButton() const { return FDenyMessage; }

    void AcceptChange();
    void DenyChange();
    void DenyWithMessage();

private:
    QPlainTextEdit *FBefore = nullptr;
    QPlainTextEdit *FProposed = nullptr;
    QLineEdit *FMessage = nullptr;
    QPushButton *FDenyMessage = nullptr;
    TReviewResult FResult;
};

// The review that shows TfrmFileReview modally.
std::shared_ptr<TFileReview> MakeReviewDialog();

} // namespace agents
