#pragma once

// The docked find-in-files bar in the main window's Search panel. Like the
// docked find bar it keeps no search of its own: before each action it
// copies its fields and options into the Find in Files window, runs that
// window's button and, once the search is over, copies the window back. So
// both share one history, one menu of saved searches and one search.

#include "search/find/dockedbar.h"

#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolBar;
class QToolButton;

namespace search {

class TfmFindInFiles;

class TfmFindInFilesFlat : public TDockedSearchBar {
    Q_OBJECT
public:
    explicit TfmFindInFilesFlat(TfmFindInFiles &Window, QWidget *Parent = nullptr);

    QLabel *lbSearch, *lbReplace;
    // Editable boxes whose lists are the window's histories.
    QComboBox *edFind, *edReplace, *edDirectory, *edFilter;
    QPlainTextEdit *edFind2, *edReplace2;
    QToolButton *btnRegexpr, *btnBrowse;
    QMenu *PopupMenu;
    QPushButton *btnFind, *btnReplace, *btnReplaceAll, *btnCancel;
    QProgressBar *CircularProgress;
    QToolBar *tbOptions2, *SideToolbar;
    QAction *rbProject, *cbSubfolders, *cbAdvResults;
    QAction *tbFind, *tbReplace, *tbReplaceInFiles;

    // The layout is single-line (sdlSingleReplace) or multi-line
    // (sdlMultiReplace): the bar always shows the replacement and both
    // replace buttons.
    bool DoNotInitializeSearchField = false;

    // Prepares the bar as it is shown.
    void InitializeFields();
    void ApplyLayout(TSearchDialogLayout Layout) override;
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

    // The side toolbar: the Find and Replace commands (the find bar takes
    // the texts) and Replace in Files.
    std::function<void(bool Replace, const QString &Find, const QString &ReplaceText)> OnFindWindow;
    std::function<void()> OnReplaceInFiles;

protected:
    TSearchDialogLayout LayoutForClientHeight(int Height) const override
    {
        return LayoutForHeight(FLayout, Height);
    }
    void HandValuesToWindow() override { ControlsToFindInFilesDialog(); }
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void buildControls();
    void setBusy(bool Busy);
    void reEnable();
    void rebuildMenu();
    void searchDone();

    TfmFindInFiles &FWindow;
    bool FBusy = false;
};

} // namespace search
