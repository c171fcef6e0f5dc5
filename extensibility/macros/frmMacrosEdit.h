#pragma once

// "Edit & Run Macros": the saved macros with their shortcuts; runs one a
// number of times or to the end of the file (the caller plays it), renames
// and deletes macros and gives them keys.

#include "editor/EasyUndo.h"

#include <QDialog>

class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

namespace extensibility {

class TfmMacrosEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfmMacrosEdit(QWidget *Parent = nullptr);

    // Set before showing; read back after "Run".
    QString gsLastUsed;
    int giRunTimes = 1;
    bool gbRunTimes = true;
    bool gbSaveMacroAfterExec = false;
    editor::TEasyUndoList MacroList;

    int exec() override;

    int RowCount() const;
    QString RowTitle(int Row) const;
    QString RowShortcut(int Row) const;
    void SelectRow(int Row);
    int SpinValue() const;
    void SetSpinValue(int Value);
    bool UntilEndChecked() const;
    void SetUntilEnd(bool UntilEnd);

    void Run();
    void Rename();
    void Delete();
    void AssignShortcut();

    QPushButton *btnRun = nullptr;
    QPushButton *btnRename = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnAssign = nullptr;

protected:
    // Entering the run count chooses "Specified number of times:".
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void fill();
    void applyRunSettings();
    void updateButtons();
    int selectedRow() const;
    QTreeWidget *lvMacros = nullptr;
    QRadioButton *rbRunTimes = nullptr;
    QRadioButton *rbEndOfFile = nullptr;
    QSpinBox *sedRunCnt = nullptr;
};

} // namespace extensibility
