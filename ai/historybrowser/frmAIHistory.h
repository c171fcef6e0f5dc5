#pragma once

// "AI Chat History": the saved conversations, newest first, with their
// titles and ages; a search by title, loading one into the chat and
// deleting one.

#include "ai/historybrowser/aihistorylist.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace ai {

class TfmAIHistory : public QDialog {
    Q_OBJECT
public:
    explicit TfmAIHistory(QWidget *Parent = nullptr);

    void LoadConversationList();
    void FillList();
    void EnableButtons();
    void btnLoadClick();
    void btnDeleteClick();

    QLineEdit *edtSearch = nullptr;
    QListWidget *List = nullptr;
    QPushButton *btnLoad = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnClose = nullptr;

    const TConversationItems &Filtered() const { return FFilteredConversations; }
    QString CurrentConversationFile() const { return FCurrentConversationFile; }

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    const TConversationItem *selected() const;

    TConversationItems FConversations;
    TConversationItems FFilteredConversations;
    QString FCurrentConversationFile;
};

// The "AI Chat History..." command: the dialog, and the chat panel when a
// conversation was loaded.
void ShowAIHistory(QWidget *Owner);

} // namespace ai
