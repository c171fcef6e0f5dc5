#pragma once

// The small dialog in which saved prompts are renamed, reordered and
// deleted. It works on WorkItems; the caller keeps what it leaves.

#include "ai/savedprompts/savedprompts.h"

#include <QDialog>

class QListWidget;
class QPushButton;
class QToolButton;

namespace ai {

class TfmSavedPrompts : public QDialog {
    Q_OBJECT
public:
    explicit TfmSavedPrompts(QWidget *Parent = nullptr);

    TSavedPromptArr WorkItems;

    void EnableButtons();
    void btnRenameClick();
    void btnUpClick();
    void btnDownClick();
    void btnDeleteClick();

    QListWidget *List = nullptr;
    QPushButton *btnRename = nullptr;
    QToolButton *btnUp = nullptr;
    QToolButton *btnDown = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void swapWith(int Offset);
};

} // namespace ai
