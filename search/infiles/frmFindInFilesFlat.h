#pragma once

// The docked find-in-files bar in the main window's Search panel. Like the
// docked find bar it keeps no search of its own: before each action it
// copies its fields and options into the Find in Files window, runs that
// window's button and, once the search is over, copies the window back. So
// both share one history, one menu of saved searches and one search.

#include "search/find/findcontrols.h"

#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolBar;
class QToolButton;

namespace search {

class TfmFindInFiles;

class TfmFindInFilesFlat : public QWidget {
    Q_OBJECT
public:
    explicit TfmFindInFilesFlat(TfmFindInFiles &Window, QWidget *Parent = nullptr);

    QWidget *MainContainerPanel;
    QLabel *lbSearch, *lbReplace;
    // Editable boxes whose lists are the window's histories.
    QComboBox *edFind, *edReplace, *edDirectory, *edFilter;
    QPlainTextEdit *edFind2, *edReplace2;
    QToolButton *btnRegexpr, *btnBrowse;
    QMenu *PopupMenu;
    QPushButton *btnFind, *btnReplace, *btnReplaceAll, *btnCancel;
    QProgressBar *CircularProgress;
    QToolBar *tbOptions, *tbOptions2, *SideToolbar;
    QAction *cbMatchCase, *cbWholeWord, *cbRegEx, *cbPresCase;
    QAction *rbProject, *cbSubfolders, *cbAdvResults;
    QAction *tbFind, *tbReplace, *tbReplaceInFiles;
    QToolButton *btnUndock, *btnHelp, *imgClose;

    // Single-line (sdlSingleReplace) or multi-line (sdlMultiReplace): the
    // bar always shows the replacement and both replace buttons.
    TSearchDialogLayout FLayout = TSearchDialogLayout::sdlSingleReplace;
    bool DoNotInitializeSearchField = false;

    // Prepares the bar as it is shown.
    void InitializeFields();
    void ApplyLayout(TSearchDialogLayout Layout);
    void ControlsToFindInFilesDialog();
    void ControlsFromFindInFilesDialog();
    // Current project on: the window applies the project (MustSetFilter:
    // its file types become the filter) and the bar shows the result.
    void ApplyFindInProject(bool MustSetFilter);
    // Find, Replace or Replace All, run in the window; the bar stays busy
    // until the search is over.
    void RunAction(QPushButton *Button);
    bool IsBusy() const { return FBusy; }
    QString FindValue() const;
    QString ReplaceValue() const;
    // Both fields of each kind take the texts.
    void SetTexts(const QString &Find, const QString &Replace);
    // The layout the resize rules choose for a client height (at 96 DPI).
    static TSearchDialogLayout LayoutForHeight(TSearchDialogLayout Current, int Height);
    QSize sizeHint() const override;

    // Closes the Search panel.
    std::function<void()> OnClose;
    // Undocks: the Find in Files window shows instead.
    std::function<void()> OnUndock;
    // The side toolbar: the Find and Replace commands (the find bar takes
    // the texts) and Replace in Files.
    std::function<void(bool Replace, const QString &Find, const QString &ReplaceText)> OnFindWindow;
    std::function<void()> OnReplaceInFiles;

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void buildControls();
    void setBusy(bool Busy);
    void reEnable();
    void rebuildMenu();
    void searchDone();

    TfmFindInFiles &FWindow;
    QScrollArea *FScroll;
    bool FBusy = false;
    bool FApplying = false;
};

} // namespace search
