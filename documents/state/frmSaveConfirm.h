#pragma once

// The "Save Document" question asked when several modified documents close in
// one go: Yes, No, Cancel and No to All.

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace documents {

// The dialog's results (the standard modal results).
inline constexpr int kSaveConfirmCancel = 2;
inline constexpr int kSaveConfirmYes = 6;
inline constexpr int kSaveConfirmNo = 7;
inline constexpr int kSaveConfirmNoToAll = 13;

class TfmSaveConfirm : public QDialog {
public:
    explicit TfmSaveConfirm(QWidget *Parent = nullptr);
    void SetDocumentName(const QString &Name);

    QLabel *lbMessage = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnNo = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnNoToAll = nullptr;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
};

// Asks about one document (its display name) and returns 6, 7, 2 or 13.
int ShowSaveConfirm(const QString &DocumentName);

// Replaces the dialog (tests answer without showing it); an empty function
// puts the dialog back.
using TSaveConfirmHandler = std::function<int(const QString &DocumentName)>;
TSaveConfirmHandler SetSaveConfirmHandler(TSaveConfirmHandler Handler);

} // namespace documents
