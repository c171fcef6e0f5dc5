#pragma once

// "Project Properties": creates and edits the projects of the store, and
// "Add Excluded Files or Folders", which builds exclusion masks from the
// project's folder tree.

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QRadioButton;
class QTreeView;
class QFileSystemModel;

namespace publishing {

class TfmProjectEditor : public QDialog {
public:
    explicit TfmProjectEditor(QWidget *Parent);

    QTabWidget *Pages = nullptr;
    QLineEdit *edName = nullptr;
    QLineEdit *edRoot = nullptr;
    QComboBox *edFileTypes = nullptr;
    QListWidget *lbExcludes = nullptr;
    QLineEdit *edFtpFolder = nullptr;
    QListWidget *lbLibraryPaths = nullptr;
    QPlainTextEdit *edAIProjectContext = nullptr;

    QString PrevName;
    bool FlagNeedRefreshLibs = false;
    bool UntouchedLibraryPaths = false;
    QString AIProjectContextDefaultPlaceholderText;

    void SetNewProjectProperties();
    // Fills the dialog from the stored section of Name.
    void LoadProject(const QString &Name);
    // The checks of OK; false (told why, the right page shown) when the
    // dialog must stay open. Refreshes the symbol index when asked to.
    bool CheckAccept();
    // What OK writes for a new project, and for an edited one.
    void WriteNewProject();
    void WriteEditedProject();

    // The exclusion lines joined as stored (each followed by "|").
    QString ExcludeValue() const;
    QString LibraryValue() const;

    void AddExcludedFolder();
    void AddExcludedFiles(const QStringList &Files);
    void RemoveSelectedExcludes();
    void RefreshLibraryData();

    void accept() override;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void rootChanged();
    bool checkRootFolder();
    void selectFtpFolder();
    bool FShownOnce = false;
};

class TfmProjectAddExclude : public QDialog {
public:
    TfmProjectAddExclude(QWidget *Parent, const QString &Root);

    QTreeView *Tree = nullptr;
    QFileSystemModel *Model = nullptr;
    QRadioButton *rbAll = nullptr;
    QRadioButton *rbSelected = nullptr;
    QComboBox *edFileTypes = nullptr;

    // The exclusion lines the choice makes.
    QStringList Lines() const;
    void accept() override;

private:
    QString FRoot;
};

// The remote folder of "FTP Directory:" as stored: empty, or
// "FTP::" + site + "\\" + folder + "|" with the folder's "//", "." and ".."
// taken out and a missing final "|" added. False for text of another form.
bool RemoteFolderValue(const QString &Typed, QString &Folder);

// The dialog for a new project (the active document's folder proposed as
// root); Name is the entered name on OK.
bool NewProject(QWidget *Owner, QString &Name);
// Edits project Name (which it may rename).
bool EditProject(QWidget *Owner, QString &Name);

} // namespace publishing
