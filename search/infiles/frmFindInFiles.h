#pragma once

// The Find in Files window: searches, and replaces in, the files of a folder
// tree or of the current project whose names match a filter, listing the
// hits in the Output panel. One stay-on-top tool window for the program,
// hidden between uses. The search runs on a worker thread; the window shows
// its progress and Cancel stops it after the file at hand. The same unit runs
// the project's to-do search.

#include "search/find/findcontrols.h"
#include "search/infiles/filesearch.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolBar;
class QToolButton;
class QAction;

namespace language {
struct TProjectFolder;
}

namespace search {

// The selected text of the active editor, or the word at the caret; empty
// without a document.
QString GetFindTextFromEditor();
// Carries the texts over when the fields of a find-in-files form change
// between single and multi-line: a memo's first line goes into its box, a
// box's text into its memo when the memo's first line differs. No history
// list opens meanwhile.
void CarryTextsAcrossLayouts(QComboBox *Find, QComboBox *Replace, QPlainTextEdit *Find2,
                             QPlainTextEdit *Replace2, TSearchDialogLayout Old,
                             TSearchDialogLayout Layout, bool &LockDropDown);
// Asks for a folder to search, starting at Start; the chosen folder without
// a trailing delimiter, empty when the user cancelled.
QString BrowseSearchFolder(QWidget *Parent, const QString &Start);

class TfmFindInFiles : public QDialog {
    Q_OBJECT
public:
    explicit TfmFindInFiles(QWidget *Parent = nullptr);
    ~TfmFindInFiles() override;

    // ---- components ----
    QToolBar *SideToolbar;
    QAction *tbFind, *tbReplace, *tbFindInFiles, *tbReplaceInFiles, *tbDock;
    QLabel *lbSearch, *lbReplace;
    QComboBox *edFind, *edReplace;
    QPlainTextEdit *edFind2, *edReplace2;
    QToolButton *btnRegexpr;
    QMenu *PopupMenu;
    QPushButton *btnFind, *btnReplace, *btnReplaceAll, *btnMulti, *btnClose, *btnHelp, *btnBrowse;
    QCheckBox *cbMatchCase, *cbWholeWord, *cbRegExpr, *cbAdvResults, *cbPresCase;
    QRadioButton *rbProject, *rbFolder;
    QComboBox *edDirectory, *edFilter;
    QCheckBox *cbSubfolders, *cbClose;
    QProgressBar *CircularProgress;

    // ---- fields ----
    bool Replace = false;
    TSearchDialogLayout CurrentLayout = TSearchDialogLayout::sdlSingleFind;
    bool FlagLockDropDown = false;
    bool DoNotInitializeSearchField = false;
    // The last search, read by the Output panel.
    QString LastSearch, LastReplace;
    bool LastMatchCase = false, LastWholeWord = false, LastPresCase = false, LastRegExpr = false;
    bool LastSearchedFolder = true;
    QString TodoPattern;

    // ---- operations ----
    void btnFindClick(QPushButton *Sender);
    // Starts one search over the chosen files; it goes on after the call
    // returns. searchDone is emitted at its end.
    void ExecuteSearch(TSearchType SearchType);
    // The to-do search of a project.
    void ToDoSearch(const language::TProjectFolder &Proj);
    // Ends a running search after the file at hand.
    void Stop();
    bool IsSearching() const { return FWorker != nullptr; }
    void ApplyFindInProject(bool MustSetFilter);
    void InitiateControlValues();
    void AlignControls(TSearchDialogLayout Layout);
    void ReEnable();
    // What showing the window does: layout, values, focus and the seed.
    void PrepareShow();
    QString FindValue() const;
    QString ReplaceValue() const;

    // The history lists, for the window environment.
    QStringList FindHistory() const;
    QStringList ReplaceHistory() const;
    QStringList DirectoryHistory() const;
    QStringList FilterHistory() const;

    // What the last run left: counts and the files Replace All passed over.
    const TFileSearchSummary &LastSummary() const { return FLastSummary; }

    // The Find and Replace commands of the Find window (the side toolbar),
    // and the docked bar (Dock); unset hooks leave their buttons disabled.
    std::function<void(bool Replace, const QString &Find, const QString &ReplaceText)> OnFindWindow;
    std::function<void()> OnDock;
    // Lets the active document check its file on disk again.
    std::function<void()> OnFilesChanged;

signals:
    void searchDone();

protected:
    void closeEvent(QCloseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    void buildControls();
    void setBusy(bool Busy);
    void startWorker(const TFileSearchRequest &Request);
    void takeBatch(const TFileSearchBatch &Batch);
    void finishRun(const TFileSearchSummary &Summary);
    void browse();
    void menuClick(int Tag);
    void loadHistories();

    QPointer<TFileSearchWorker> FWorker;
    TSearchType FRunType = TSearchType::stFind;
    bool FRunTodo = false;
    bool FBusy = false;
    TFileSearchSummary FLastSummary;
};

// The program's window; null before it is made.
TfmFindInFiles *fmFindInFiles();
TfmFindInFiles *CreateFindInFilesWindow(QWidget *Parent);
void FreeFindInFilesWindow();

} // namespace search
