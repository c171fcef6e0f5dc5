#pragma once

// The user's say over the AI model's tools: per group of tools whether the
// model may use them at all and whether each use waits for consent, plus the
// master switch. The levels live in the program options (0 off, 1 ask,
// 2 allow without asking).

#include <QDialog>

class QCheckBox;
class QGroupBox;

namespace ai {

// "All tools disabled", "Tools not supported by this engine", or "Tools:"
// with the groups in use.
QString GetToolsStatusText();

// The level a tool call of Name is judged by; -1 for a tool no group covers.
int ToolPermissionLevel(const QString &Name);

class TfmAISettings : public QDialog {
    Q_OBJECT
public:
    explicit TfmAISettings(QWidget *Parent = nullptr);

    QCheckBox *chkDisableAITools = nullptr;
    QGroupBox *gbPermissions = nullptr;
    QCheckBox *chkListFiles = nullptr, *chkListFilesAsk = nullptr;
    QCheckBox *chkReadFiles = nullptr, *chkReadFilesAsk = nullptr;
    QCheckBox *chkSearchFiles = nullptr, *chkSearchFilesAsk = nullptr;
    QCheckBox *chkWriteFiles = nullptr, *chkWriteFilesAsk = nullptr;

    void LoadPermissions();
    void SavePermissions();
    void UpdateEnabledState();

    void accept() override;

protected:
    void showEvent(QShowEvent *Event) override;
};

// "AI Tools...": the dialog, modal; true when the user chose OK.
bool ShowAIToolsDialog(QWidget *Parent = nullptr);
// "Disable AI Tools" from the menu.
void ToggleAIToolsDisabled();

} // namespace ai
