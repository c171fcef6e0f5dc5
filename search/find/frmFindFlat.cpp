/*
 * Builds the docked bar's widgets and carries text, options, scope and layout between them and the
 * Find window. Each text exists twice, in a line field and in a memo that share a grid cell, and
 * FLayout decides which of the two is read. RunAction is the main path: it pushes the bar's values
 * to the window, runs the window's button, pulls the results back and pushes once more.
 * FlagLockDropDown is raised while code, not the user, sets the texts.
 */
#include "search/find/frmFindFlat.h"

#include "search/find/findcontrols.h"

#include "documents/open/mz_documents.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/stringsu.h"
#include "shell/lookup/popuppanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QToolBar>
#include <QToolButton>

namespace search {

namespace {

} // namespace

TfmFindFlat::TfmFindFlat(TfmFind &Window, QWidget *Parent)
    : TDockedSearchBar(QStringLiteral("search/dlgfind.htm"), TSearchDialogLayout::sdlSingleFind,
                       Parent),
      FWindow(Window)
{
    setObjectName(QStringLiteral("fmFindFlat"));
    Modifiers = [] { return QApplication::queryKeyboardModifiers(); };
    // ApplyLayout uses the fields, labels and buttons, which have no value until buildControls has
    // created them, so this order is fixed.
    buildControls();
    ApplyLayout(TSearchDialogLayout::sdlSingleFind);
}

void TfmFindFlat::buildControls()
{
    SideToolbar = new QToolBar;
    SideToolbar->setOrientation(Qt::Vertical);
    SideToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbFind = SideToolbar->addAction(foundation::strFind);
    tbReplace = SideToolbar->addAction(foundation::strReplace);
    tbFindInFiles = SideToolbar->addAction(foundation::strReplaceInFiles);
    // The three side commands push the bar's values first, so that their handlers find the window
    // up to date. They pass false, so a held Shift does not turn the direction.
    connect(tbFind, &QAction::triggered, this, [this] {
        ControlsToFindDialog(false);
        if (OnCommand)
            OnCommand(false);
    });
    connect(tbReplace, &QAction::triggered, this, [this] {
        ControlsToFindDialog(false);
        if (OnCommand)
            OnCommand(true);
    });
    // The replacement is read by layout alone, even when the bar shows no replace field.
    connect(tbFindInFiles, &QAction::triggered, this, [this] {
        ControlsToFindDialog(false);
        if (OnReplaceInFiles)
            OnReplaceInFiles(FindValue(),
                             IsMultiLine(FLayout) ? edReplace2->toPlainText() : edReplace->text());
    });

    lbSearch = new QLabel(QStringLiteral("Search for:"));
    lbReplace = new QLabel(QStringLiteral("Replace with:"));
    edFind = new QLineEdit;
    edFind->setObjectName(QStringLiteral("edFind"));
    edReplace = new QLineEdit;
    edReplace->setObjectName(QStringLiteral("edReplace"));
    edFind2 = new QPlainTextEdit;
    edFind2->setObjectName(QStringLiteral("edFind2"));
    edReplace2 = new QPlainTextEdit;
    edReplace2->setObjectName(QStringLiteral("edReplace2"));
    for (QPlainTextEdit *m : {edFind2, edReplace2})
        SetUpMemo(m, this);
    for (QLineEdit *e : {edFind, edReplace}) {
        AddDropDownButton(e, [this, e] {
            (e == edFind ? FWindow.popFind : FWindow.popReplace)->RollDownList(e, e);
        });
        e->installEventFilter(this);
        connect(e, &QLineEdit::returnPressed, this, [this] { RunAction(TFindButton::Enter); });
    }
    // textChanged also fires when code sets the text, so the buttons follow copied values too. The
    // drop-down filters below hang on textEdited, which only user edits emit.
    connect(edFind, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    connect(edFind2, &QPlainTextEdit::textChanged, this, [this] { updateButtons(); });
    connect(edFind, &QLineEdit::textEdited, this, [this](const QString &Text) {
        if (!FWindow.FlagLockDropDown && !IsMultiLine(FLayout))
            FWindow.popFind->RollDownFilter(edFind, edFind, Text);
    });
    connect(edReplace, &QLineEdit::textEdited, this, [this](const QString &Text) {
        if (!FWindow.FlagLockDropDown)
            FWindow.popReplace->RollDownFilter(edReplace, edReplace, Text);
    });

    btnRegexpr = new QToolButton;
    btnRegexpr->setText(QStringLiteral("..."));
    btnRegexpr->setPopupMode(QToolButton::InstantPopup);
    PopupMenu = new QMenu(this);
    QAction *save = PopupMenu->addAction(QStringLiteral("Save Search..."));
    QAction *edit = PopupMenu->addAction(QStringLiteral("Edit Saved Searches..."));
    btnRegexpr->setMenu(PopupMenu);
    connect(save, &QAction::triggered, this, [this] {
        const bool hasReplace = edReplace->isVisible();
        SaveSearchIn(FWindow, FindValue(), hasReplace, hasReplace ? edReplace->text() : QString());
        rebuildMenu();
    });
    connect(edit, &QAction::triggered, this, [this] {
        FWindow.EditSavedSearches(this);
        rebuildMenu();
    });

    const TFindButtons buttons = MakeFindButtons(this, [this](TFindButton B) { RunAction(B); });
    btnFind = buttons.Find;
    btnFindAll = buttons.FindAll;
    btnReplace = buttons.Replace;
    btnReplaceAll = buttons.ReplaceAll;

    cbxScope = new QComboBox;
    // The item order is a contract: 0, 1 and 2 are matched by position in ControlsToFindDialog and
    // ControlsFromFindDialog, and InitializeFields tests for 2.
    cbxScope->addItems({QStringLiteral("Current File"), QStringLiteral("All Open Files"),
                        QStringLiteral("Selected Text")});
    tbOptions2 = new QToolBar;
    cbEntireScope = CheckItem(tbOptions2, QStringLiteral("From beginning"), "cbEntireScope");
    cbBackward = CheckItem(tbOptions2, QStringLiteral("Backwards"), "cbBackward");
    cbWrap = CheckItem(tbOptions2, QStringLiteral("Wrap at end"), "cbWrap");
    // Checked before toggled is connected, so this starting value does not write FindWrap. Later
    // changes do, including those ControlsFromFindDialog copies in.
    cbWrap->setChecked(true);
    connect(cbWrap, &QAction::toggled, this,
            [](bool On) { foundation::Options.Settings.FindWrap = On; });

    auto *grid = new QGridLayout(MainContainerPanel);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->addWidget(SideToolbar, 0, 0, 3, 1);
    grid->addWidget(lbSearch, 0, 1, Qt::AlignTop);
    // The line field and the memo lie in the same cell, here and in row 1, so only one of each
    // pair may be visible at a time; ApplyLayout sees to that.
    grid->addWidget(edFind, 0, 2);
    grid->addWidget(edFind2, 0, 2);
    grid->addWidget(btnRegexpr, 0, 3, Qt::AlignTop);
    grid->addWidget(btnFind, 0, 4, Qt::AlignTop);
    grid->addWidget(btnFindAll, 0, 5, Qt::AlignTop);
    grid->addWidget(imgClose, 0, 6, Qt::AlignTop | Qt::AlignRight);
    grid->addWidget(lbReplace, 1, 1, Qt::AlignTop);
    grid->addWidget(edReplace, 1, 2);
    grid->addWidget(edReplace2, 1, 2);
    grid->addWidget(btnReplace, 1, 4, Qt::AlignTop);
    grid->addWidget(btnReplaceAll, 1, 5, Qt::AlignTop);
    auto *options = new QHBoxLayout;
    options->addWidget(cbxScope);
    options->addWidget(tbOptions);
    options->addStretch();
    options->addWidget(tbOptions2);
    options->addWidget(btnUndock);
    options->addWidget(btnHelp);
    grid->addLayout(options, 2, 1, 1, 6);
    // Spare width goes to the column of the text fields and spare height to the two text rows, so
    // the memos grow while the options row keeps its height.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 1);
    ChainTabOrder({edFind, edFind2, edReplace, edReplace2});
    KeepButtonLetters(this);
}

// Collects the setters through which a saved search fills the bar. Without a visible replace field
// the replace setters stay unset. isVisibleTo asks whether a field would show if the bar did, so
// the answer also holds while the bar is hidden.
TFindFieldTargets TfmFindFlat::targets()
{
    TFindFieldTargets t;
    t.SetFind = [this](const QString &S) { edFind->setText(FirstLineOf(S)); };
    t.SetFind2 = [this](const QString &S) { edFind2->setPlainText(MemoText(S)); };
    if (edReplace->isVisibleTo(this) || edReplace2->isVisibleTo(this)) {
        t.SetReplace = [this](const QString &S) { edReplace->setText(FirstLineOf(S)); };
        t.SetReplace2 = [this](const QString &S) { edReplace2->setPlainText(MemoText(S)); };
    }
    SetOptionTargets(t);
    // FLayout is read when Focus is called, not when the targets are built, so the focus goes to
    // the field in use at that moment.
    t.Focus = [this] {
        (IsMultiLine(FLayout) ? static_cast<QWidget *>(edFind2) : edFind)
            ->setFocus(Qt::OtherFocusReason);
    };
    return t;
}

// The callback calls targets() when an item is picked, so the layout of that moment counts, not
// the one in force when the menu was filled.
void TfmFindFlat::rebuildMenu()
{
    FWindow.LoadPopupValues(PopupMenu,
                            [this](int Tag) { FWindow.LoadSavedSearch(Tag, targets()); });
}

QString TfmFindFlat::FindValue() const
{
    return IsMultiLine(FLayout) ? edFind2->toPlainText() : edFind->text();
}

// Depends on FLayout through FindValue, so it has to run again after a layout change as well as
// after a text change.
void TfmFindFlat::updateButtons()
{
    const bool has = !FindValue().isEmpty();
    btnFind->setEnabled(has);
    btnFindAll->setEnabled(has);
}

// Fills both the line field and the memo, so the text is there whichever layout comes next.
void TfmFindFlat::SetFindText(const QString &Text)
{
    FWindow.FlagLockDropDown = true;
    edFind->setText(FirstLineOf(Text));
    edFind2->setPlainText(MemoText(Text));
    FWindow.FlagLockDropDown = false;
}

// Copies both forms of each text whatever the layout. The four option boxes are listed in the same
// order as in ControlsFromFindDialog; changing one list alone would cross the options.
void TfmFindFlat::ControlsToFindDialog(bool CheckShift)
{
    TfmFind &w = FWindow;
    w.FlagLockDropDown = true;
    w.edFind->setText(edFind->text());
    w.edFind2->setPlainText(edFind2->toPlainText());
    w.edReplace->setText(edReplace->text());
    w.edReplace2->setPlainText(edReplace2->toPlainText());
    w.FlagLockDropDown = false;
    MatchOptionsTo({w.cbMatchCase, w.cbWholeWord, w.cbRegExpr, w.cbPresCase});
    (cbEntireScope->isChecked() ? w.rbEntireScope : w.rbFromCursor)->setChecked(true);
    // Shift inverts the choice instead of forcing backwards: with Backwards checked, a held Shift
    // searches forwards. The bar's own check stays as it is.
    bool backward = cbBackward->isChecked();
    if (CheckShift && Modifiers && (Modifiers() & Qt::ShiftModifier))
        backward = !backward;
    w.rbBackward->setChecked(backward);
    w.cbWrap->setChecked(cbWrap->isChecked());
    QRadioButton *scope[] = {w.rbGlobal, w.rbAllOpen, w.rbSelectedText};
    // A combo box without a current item reports -1, which the clamp turns into 0, the current
    // file.
    scope[std::clamp(cbxScope->currentIndex(), 0, 2)]->setChecked(true);
    if (w.CurrentLayout != FLayout) {
        w.Mode = IsReplaceLayout(FLayout) ? 1 : 0;
        w.AlignControls(FLayout);
    }
}

void TfmFindFlat::ControlsFromFindDialog(bool IgnoreBackwardsCheck)
{
    TfmFind &w = FWindow;
    w.FlagLockDropDown = true;
    edFind->setText(w.edFind->text());
    edFind2->setPlainText(w.edFind2->toPlainText());
    edReplace->setText(w.edReplace->text());
    edReplace2->setPlainText(w.edReplace2->toPlainText());
    w.FlagLockDropDown = false;
    MatchOptionsFrom({w.cbMatchCase, w.cbWholeWord, w.cbRegExpr, w.cbPresCase});
    cbEntireScope->setChecked(w.rbEntireScope->isChecked());
    // After an action the window may hold a direction turned by Shift. Copying it would leave the
    // bar's Backwards check flipped, so RunAction asks to skip it.
    if (!IgnoreBackwardsCheck)
        cbBackward->setChecked(w.rbBackward->isChecked());
    cbWrap->setChecked(w.cbWrap->isChecked());
    cbxScope->setCurrentIndex(w.rbAllOpen->isChecked() ? 1 : w.rbSelectedText->isChecked() ? 2 : 0);
    if (w.CurrentLayout != FLayout)
        ApplyLayout(w.CurrentLayout);
    rebuildMenu();
}

// With Backwards off and Shift held, the first push sets the window to backwards and the search
// runs that way. The pull leaves the bar's direction alone, and the last push, without the Shift
// check, sets the window forwards again.
void TfmFindFlat::RunAction(TFindButton Button)
{
    ControlsToFindDialog(true);
    // Enter and Ctrl+Enter arrive here without passing the disabled buttons, so empty text is
    // stopped again.
    if (FindValue().isEmpty())
        return;
    FWindow.btnFindClick(Button);
    ControlsFromFindDialog(true);
    ControlsToFindDialog(false);
}

void TfmFindFlat::InitializeFields()
{
    rebuildMenu();
    if (isVisible()) {
        QWidget *field = IsMultiLine(FLayout) ? static_cast<QWidget *>(edFind2) : edFind;
        field->setFocus(Qt::OtherFocusReason);
        edFind->selectAll();
        edFind2->selectAll();
    }
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    if (!DoNotInitializeSearchField && e) {
        QString seed = e->GetSelText();
        // The selection comes first, then the text the source gives at the caret. If both are
        // empty, the previous search text stays.
        if (seed.isEmpty())
            seed = e->EditSource()->GetTextAt(e->CurrentPosition(), true);
        if (!seed.isEmpty()) {
            SetFindText(seed);
            edFind->selectAll();
        }
    }
    // The flag works for one showing only: it is cleared even when no editor was active.
    DoNotInitializeSearchField = false;
    // With text selected in the editor, a scope left on Selected Text goes back to Current File.
    if (e && e->GetSelLength() > 0 && cbxScope->currentIndex() == 2)
        cbxScope->setCurrentIndex(0);
    updateButtons();
    cbPresCase->setVisible(IsReplaceLayout(FLayout));
}

// The limits for growing and shrinking differ, so a height near a limit does not flip the layout
// back and forth. A single-line find bar changes at 99, and the memo form returns only below 88;
// at 90 either one stays. Find never becomes replace here.
TSearchDialogLayout TfmFindFlat::LayoutForHeight(TSearchDialogLayout Current, int Height)
{
    switch (Current) {
    case TSearchDialogLayout::sdlMultiFind:
        return Height < 88 ? TSearchDialogLayout::sdlSingleFind : Current;
    case TSearchDialogLayout::sdlMultiReplace:
        return Height < 110 ? TSearchDialogLayout::sdlSingleReplace : Current;
    case TSearchDialogLayout::sdlSingleFind:
        return Height > 98 ? TSearchDialogLayout::sdlMultiFind : Current;
    case TSearchDialogLayout::sdlSingleReplace:
        return Height > 120 ? TSearchDialogLayout::sdlMultiReplace : Current;
    }
    return Current;
}

void TfmFindFlat::ApplyLayout(TSearchDialogLayout Layout)
{
    FApplying = true;
    const bool replace = IsReplaceLayout(Layout);
    // FLayout still holds the old layout here, and the call needs both old and new, so the
    // assignment comes after it. updateButtons in turn needs the new value.
    ShowFieldsOfLayout(
        {edFind, edReplace, edFind2, edReplace2, {lbReplace, btnReplace, btnReplaceAll}}, FLayout,
        Layout, FWindow.FlagLockDropDown);
    FLayout = Layout;
    cbPresCase->setVisible(replace);
    const double s = DpiScale();
    MainContainerPanel->setMinimumHeight(int((replace ? 90 : 68) * s));
    updateButtons();
    FApplying = false;
    updateGeometry();
}

int TfmFindFlat::NeededHeight() const
{
    // Brings the layout up to date first, so that fields just shown or hidden count in the minimum
    // size.
    MainContainerPanel->layout()->activate();
    return MainContainerPanel->layout()->minimumSize().height() +
           (FLayout == TSearchDialogLayout::sdlSingleFind ? 8 : 0);
}

QSize TfmFindFlat::sizeHint() const
{
    const double s = DpiScale();
    int height = NeededHeight();
    // At a scale of 1.5 the memo layouts ask for at least 195 and 255 pixels. The unscaled 130 and
    // 170 lie well above the 88 and 110 at which LayoutForHeight would drop the memos.
    if (FLayout == TSearchDialogLayout::sdlMultiFind)
        height = std::max(height, int(130 * s));
    else if (FLayout == TSearchDialogLayout::sdlMultiReplace)
        height = std::max(height, int(170 * s));
    return QSize(QWidget::sizeHint().width(), height);
}

bool TfmFindFlat::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(Event);
        if (key->key() == Qt::Key_Escape) {
            // Escape closes the panel only if no drop-down list is open or has just closed. The
            // key is consumed either way.
            if (!FWindow.popFind->IsOpen() && !FWindow.popReplace->IsOpen() &&
                !FWindow.PopupJustClosed)
                CloseSearchPanel();
            return true;
        }
        if ((Watched == edFind || Watched == edReplace) && key->key() == Qt::Key_Down &&
            key->modifiers() == Qt::NoModifier) {
            shell::TPopupLookupPanel *pop =
                Watched == edFind ? FWindow.popFind : FWindow.popReplace;
            pop->RollDownList(static_cast<QWidget *>(Watched), static_cast<QWidget *>(Watched));
            return true;
        }
        // Enter in a memo starts a new line; Ctrl+Enter runs Find Next.
        if ((Watched == edFind2 || Watched == edReplace2) &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            RunAction(TFindButton::Enter);
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

} // namespace search
