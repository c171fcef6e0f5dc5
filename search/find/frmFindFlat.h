#pragma once

// The docked find bar in the main window's Search panel. It keeps no search
// state of its own: before each action it copies its fields and options into
// the Find window, runs that window's button and copies the window back, so
// both always agree and share one history, one menu of saved searches and
// one search engine.

#include "search/find/dockedbar.h"
#include "search/find/frmFind.h"

#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QToolButton;

namespace search {

class TfmFindFlat : public TDockedSearchBar {
    Q_OBJECT
public:
    explicit TfmFindFlat(TfmFind &Window, QWidget *Parent = nullptr);

    QLabel *lbSearch, *lbReplace;
    QLineEdit *edFind, *edReplace;
    QPlainTextEdit *edFind2, *edReplace2;
    QToolButton *btnRegexpr;
    QMenu *PopupMenu;
    QPushButton *btnFind, *btnFindAll, *btnReplace, *btnReplaceAll;
    QComboBox *cbxScope;
    QToolBar *tbOptions2, *SideToolbar;
    QAction *cbEntireScope, *cbBackward, *cbWrap;
    QAction *tbFind, *tbReplace, *tbFindInFiles;

    bool DoNotInitializeSearchField = false;

    void SetFindText(const QString &Text);
    // Prepares the bar as it is shown.
    void InitializeFields();
    void ApplyLayout(TSearchDialogLayout Layout) override;
    // CheckShift: a held Shift key turns the direction round for this action.
    void ControlsToFindDialog(bool CheckShift);
    void ControlsFromFindDialog(bool IgnoreBackwardsCheck);
    // One of the window's buttons, run from the bar.
    void RunAction(TFindButton Button);
    QString FindValue() const;
    // The layout the resize rules choose for a client height (at 96 DPI).
    static TSearchDialogLayout LayoutForHeight(TSearchDialogLayout Current, int Height);
    // The height the Search panel needs in a single-line layout.
    int NeededHeight() const;
    // The Search panel gives the bar the height it asks for: what a
    // single-line layout needs, room for the memos in the others.
    QSize sizeHint() const override;

    // The Find and Replace commands, run with the bar's text kept.
    std::function<void(bool Replace)> OnCommand;
    // Replace in Files, handed the bar's find and replacement texts.
    std::function<void(const QString &Find, const QString &Replace)> OnReplaceInFiles;
    // The keyboard modifiers the Shift check reads (tests set them).
    std::function<Qt::KeyboardModifiers()> Modifiers;

protected:
    TSearchDialogLayout LayoutForClientHeight(int Height) const override
    {
        return LayoutForHeight(FLayout, Height);
    }
    void HandValuesToWindow() override { ControlsToFindDialog(false); }
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void buildControls();
    void updateButtons();
    void rebuildMenu();
    TFindFieldTargets targets();

    TfmFind &FWindow;
};

} // namespace search
