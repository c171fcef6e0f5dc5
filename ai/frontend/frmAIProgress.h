#pragma once

// The small modal form the user waits in for a blocking AI request.

#include <QDialog>

class QProgressBar;
class QPushButton;

namespace ai {

class THttpGetThread;

class TfmAIProgress : public QDialog {
public:
    explicit TfmAIProgress(QWidget *Owner);
    ~TfmAIProgress() override;

    // The request it waits for: the form closes when that one is done.
    THttpGetThread *ExpectedThread = nullptr;
    void WorkDone(THttpGetThread *Thread);

    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *btnCancel = nullptr;
};

// The one form, made on first use with the main window as its owner.
TfmAIProgress *AIProgressForm();

} // namespace ai
