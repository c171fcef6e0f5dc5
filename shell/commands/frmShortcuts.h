#pragma once

// Keyboard shortcuts of the commands: the user's assignment in
// "keyboard.ini" (once the file exists it is the whole assignment), and the
// "Keyboard Shortcuts" dialog that lists every command with its key and
// lets the user find commands and assign keys.

#include <QDialog>
#include <QKeySequence>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace shell {

class TDataActions;

QString KeyboardShortcutsFile();
// Applies keyboard.ini to every command; nothing without the file.
void LoadKeyboardShortcuts();

class TfmShortcuts : public QDialog {
    Q_OBJECT
public:
    explicit TfmShortcuts(QWidget *Parent = nullptr);

    // The command whose row is selected when the list is filled.
    QString ActionToSelect;
    // One row per command (name beginning with "Act").
    void LoadShortcuts();
    // Writes every row with a shortcut to keyboard.ini; false when the file
    // could not be written.
    bool SaveShortcuts();

    int RowCount() const;
    QString RowCaption(int Row) const;
    QString RowShortcut(int Row) const;
    QString RowAction(int Row) const;
    int SelectedRow() const;
    void SelectRow(int Row);
    // Searches the captions for the find box's text from the first row, or
    // (FindNext) from the row after the selected one, wrapping round.
    void Find(bool FromNext);
    void SetFindText(const QString &Text);
    // Asks for a key for the selected row until one can be given or the
    // user cancels.
    void AssignShortcut();

    // Asks for a combination, starting from Current; nothing when
    // cancelled. Replaceable so that tests need no dialog.
    static std::function<std::optional<QKeySequence>(QWidget *Parent, const QKeySequence &Current)>
        &AskCombination();

    // Closing, whichever way, writes the list.
    void done(int Result) override;

private:
    QTreeWidgetItem *row(int Row) const;
    QLineEdit *edFind = nullptr;
    QTreeWidget *lvActions = nullptr;
    QPushButton *btnAssign = nullptr;
};

// "Assign Shortcut" (or the tests' replacement): a combination, starting
// from Current; nothing when cancelled.
std::optional<QKeySequence> AskShortcutCombination(QWidget *Parent, const QKeySequence &Current);

// Keyboard Shortcuts: the dialog, then keyboard.ini applied again.
void InstallShortcutCommands(TDataActions &Actions);

} // namespace shell
