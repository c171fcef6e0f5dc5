#pragma once

// The HTML Tidy task dialogs: the task list ("HTML Tidy Configuration") that
// creates, edits, copies, deletes and runs tasks and marks the default one,
// and the task editor ("HTML Tidy Task") whose grid is built from the option
// catalogue data/tidy/settings.dat beside the program.

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace webtools {

// The option catalogue shipped with the program.
QString TidyCatalogueFile();

class TfmTidyConfig : public QDialog {
public:
    explicit TfmTidyConfig(QWidget *Owner);

    // What the dialog does on show: builds the grid from the catalogue and,
    // when edTaskName holds a name, loads that task (and for a copy appends
    // " Copy" to the name). Called by showEvent; tests call it directly.
    void Prepare();
    // OK: refuses a name already taken by another task (or an empty one) and
    // otherwise writes the task's section. True when it saved.
    bool Save();

    // The grid's value of an option as it would be saved; empty for a
    // caption that names no row.
    QString Value(const QString &Option) const;
    // Sets an option row from a text as tidy.dat holds it.
    bool SetValue(const QString &Option, const QString &Text);
    QStringList OptionNames() const;

    QLineEdit *edTaskName;
    QTreeWidget *Grid;
    bool FlagDefault = false;
    bool JustCopy = false;

    void accept() override;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void help();
    QTreeWidgetItem *row(const QString &Option) const;
    bool FPrepared = false;
};

class TfmTidy : public QDialog {
public:
    explicit TfmTidy(QWidget *Owner);

    // Fills the list, selects the first task, reads the errors-only option.
    void Prepare();
    void NewTask();
    void EditTask();
    void CopyTask();
    void DeleteTask();
    void SetDefault();
    void Execute();
    // The selected task's name; empty without a selection.
    QString SelectedTask() const;

    QTreeWidget *lvTaskName;
    QCheckBox *cbErrorsOnly;
    QPushButton *btnNew, *btnEdit, *btnCopy, *btnDelete, *btnDefault, *btnExecute, *btnClose,
        *btnHelp;

    // Runs the task editor modally; tests script it.
    std::function<int(TfmTidyConfig &)> RunEditor = [](TfmTidyConfig &D) { return D.exec(); };
    // Runs a task on the active document.
    std::function<void(const QString &)> RunTask;

    void done(int Result) override;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void openEditor(const QString &Name, bool Copy);
    void updateButtons();
    void selectTask(const QString &Name);
};

// Refills the "Tidy Tasks" part of the main window's HTML Tidy menu: one item
// per task, sorted, each running its task.
void LoadTidyTasksMenu();
// The command: the task list dialog, then the menu refilled.
void ConfigureTidy();

} // namespace webtools
