#pragma once

// The Find & Replace window: one stay-on-top tool window for the program,
// made at start-up and shown by the Find and Replace commands. Its option
// controls are the one source of truth for every search on the editor; its
// find and replacement fields keep drop-down histories, and its menu lists
// the saved and recent searches of savedsearches.ini.

#include "search/find/findcontrols.h"
#include "search/find/findengine.h"
#include "search/find/savedfinds.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolBar;
class QToolButton;

namespace shell {
class TPopupLookupPanel;
}

namespace search {

// The layout of a mode (0 find, 1 replace) in the single or multi-line form.
TSearchDialogLayout LayoutFor(int Mode, bool MultiLine);

// The fields and options a saved search is applied to: those of the
// window, of the docked bar, or of the find-in-files window. Missing
// targets are skipped.
struct TFindFieldTargets {
    std::function<void(const QString &)> SetFind;
    std::function<void(const QString &)> SetFind2;
    std::function<void(const QString &)> SetReplace;
    std::function<void(const QString &)> SetReplace2;
    std::function<void(bool)> SetPreserveCase, SetRegex, SetWholeWords, SetCaseSensitive;
    std::function<void()> Focus;
};

// The Saved Searches dialog: renames, deletes and reorders.
class TfmSavedSearches : public QDialog {
    Q_OBJECT
public:
    explicit TfmSavedSearches(QWidget *Owner);
    TSavedFindArr WorkItems;
    void SetItems(const TSavedFindArr &Items);
    QListWidget *List;
    QPushButton *btnUp, *btnDown, *btnRename, *btnDelete, *btnClose;
    void EnableButtons();
    void MoveSelected(int Delta);
    void RenameSelected();
    void DeleteSelected();
    // Asks for a name; tests answer it.
    std::function<bool(QString &Name)> AskName;
};

class TfmFind : public QDialog {
    Q_OBJECT
public:
    explicit TfmFind(QWidget *Parent = nullptr);
    ~TfmFind() override;

    // ---- components ----
    QToolBar *SideToolbar;
    QAction *tbFind, *tbReplace, *tbFindInFiles, *tbReplaceInFiles, *tbDock;
    QLabel *lbSearch, *lbReplace;
    QLineEdit *edFind, *edReplace;
    QPlainTextEdit *edFind2, *edReplace2;
    QToolButton *btnRegexpr;
    QGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4;
    QCheckBox *cbMatchCase, *cbWholeWord, *cbRegExpr, *cbPresCase, *rbBackward, *cbWrap;
    QRadioButton *rbGlobal, *rbAllOpen, *rbSelectedText, *rbFromCursor, *rbEntireScope;
    QPushButton *btnFind, *btnFindAll, *btnReplace, *btnReplaceAll, *btnMulti, *btnHelp, *btnCancel;
    QMenu *PopupMenu;
    QAction *miSaveSearch, *miEditSavedSearches;
    shell::TPopupLookupPanel *popFind, *popReplace;

    // ---- fields ----
    int Mode = 0;
    TSearchDialogLayout CurrentLayout = TSearchDialogLayout::sdlSingleFind;
    bool FlagLockDropDown = false;
    bool DoNotInitializeSearchField = false;
    // Set while the key that closed a history drop-down is still being
    // delivered: that Esc closes only the drop-down.
    bool PopupJustClosed = false;
    TSavedFindArr SavedFinds, RecentFinds;
    TFindOptions Options;
    TFindEngine Engine;

    // ---- the run ----
    // Copies the controls into Options and back around the engine's run.
    void btnFindClick(TFindButton Button);
    void ControlsToOptions();
    void OptionsToControls();
    // The visible find and replacement texts.
    QString FindValue() const;
    QString ReplaceValue() const;

    // ---- operations other parts call ----
    void SetFindText(const QString &Text);
    void UpdateLayout();
    void AlignControls(TSearchDialogLayout Layout);
    void InitiateControlValues();
    // Showing: values, focus, layout, the seed from the editor.
    void PrepareShow();
    void AddRecentFind(const QString &FindVal, bool HasReplace, bool PreserveCase, bool Regex,
                       bool WholeWords, bool CaseSensitive, const QString &ReplaceVal);
    // Rebuilds a saved-searches menu: the two fixed items stay, then the
    // saved and the recent searches; a click hands the item's tag over.
    void LoadPopupValues(QMenu *Menu, const std::function<void(int Tag)> &Click);
    // Applies the entry a menu tag names (1..999 recent, 1000.. saved).
    bool LoadSavedSearch(int Tag, const TFindFieldTargets &Targets);
    TFindFieldTargets OwnTargets();
    void SaveSearch(const QString &FindVal, bool HasReplace, bool PreserveCase, bool Regex,
                    bool WholeWords, bool CaseSensitive, const QString &ReplaceVal);
    void EditSavedSearches(QWidget *Owner);
    // Puts a text on top of a history list (at most 10 entries).
    static void AddToHistory(QStringList &List, const QString &Text);

    // Asks for a saved search's name; tests answer it.
    std::function<bool(QString &Name)> AskName;
    // Runs before the Saved Searches dialog shows (tests drive it).
    std::function<void(TfmSavedSearches &)> OnSavedSearchesDialog;
    // The docked bar, when it exists: it gets chosen history entries too.
    std::function<void(bool Replace, const QString &Text)> OnHistoryChosen;
    // Dock: show the docked bar instead of this window.
    std::function<void()> OnDock;
    // Find in Files and Replace in Files, when that window exists.
    std::function<void(bool Replace)> OnFindInFiles;

    // The minimum height of a layout.
    int LayoutMinimumHeight(TSearchDialogLayout Layout) const;

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // Writes the saved searches; a failure is told to the user.
    void storeSavedFinds();
    void buildControls();
    void updateFindButton();
    void historyChosen(bool Replace);
    void menuClick(int Tag);
    int FNominalHeight = 0;
    bool FAligning = false;
};

// The program's Find window; null before it is made.
TfmFind *fmFind();
TfmFind *CreateFindWindow(QWidget *Parent);
void FreeFindWindow();

} // namespace search
