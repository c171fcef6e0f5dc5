/*
 * Shows the floating Find and Replace window, moves its controls' values to and from the search
 * engine, and keeps the typed history, the recent searches and the saved searches. A button or
 * Enter ends in btnFindClick, which fills Options, runs Engine on them, writes the options back to
 * the controls and rebuilds the popup menu. Mode (find or replace) and CurrentLayout (single or
 * multi-line) decide which fields are shown, and every reader of the search text goes through
 * CurrentLayout. The popup menu addresses saved and recent entries by index, so it has to be
 * rebuilt after those lists change.
 */
#include "search/find/frmFind.h"

#include "search/find/macrofind.h"

#include "search/find/findcontrols.h"
#include "search/find/searchtexts.h"

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "foundation/stringsu.h"
#include "shell/common/mz_lists.h"
#include "shell/lookup/popuppanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

namespace search {

namespace {

// The one find window, or null. As a QPointer it also drops to null when a Qt parent deletes the
// window.
QPointer<TfmFind> theWindow;

constexpr int kMaxHistory = 10;
// Menu tags encode list and index in one number: recent searches count from 1, saved ones from
// 1000. Tag 3 is RecentFinds[2] and tag 1002 is SavedFinds[2]. LoadSavedSearch takes a tag below
// 1000 as recent, so that list must stay under 1000 entries.
constexpr int kSavedTagBase = 1000;

// The two fields keep separate histories, each under its own key below the program's options key.
QString historyKey(bool Replace)
{
    return QString::fromLatin1(foundation::kOptionsKey) +
           (Replace ? QStringLiteral("MRU\\FindReplace") : QStringLiteral("MRU\\Find"));
}

// The caption of a menu item shows "&" as it is.
QString menuCaption(QString S)
{
    // Qt takes a single "&" in a caption as a mnemonic mark, so "a&b" has to become "a&&b". S is a
    // copy, and the stored name is untouched.
    return S.replace(u'&', QStringLiteral("&&"));
}

// Name goes in as the suggested text and is changed only when the user confirms; a cancel returns
// false and leaves it alone. An empty name can be confirmed and comes back as true.
bool askName(QWidget *Owner, QString &Name)
{
    bool ok = false;
    const QString name = QInputDialog::getText(
        Owner, strSavedSearchCaption(), strSavedSearchPrompt(), QLineEdit::Normal, Name, &ok);
    if (ok)
        Name = name;
    return ok;
}

} // namespace

// Mode 1 gives the replace layouts and every other value the find layouts.
TSearchDialogLayout LayoutFor(int Mode, bool MultiLine)
{
    if (Mode == 1)
        return MultiLine ? TSearchDialogLayout::sdlMultiReplace
                         : TSearchDialogLayout::sdlSingleReplace;
    return MultiLine ? TSearchDialogLayout::sdlMultiFind : TSearchDialogLayout::sdlSingleFind;
}

// ---------------------------------------------------------------------------
// The Saved Searches dialog

TfmSavedSearches::TfmSavedSearches(QWidget *Owner) : QDialog(Owner)
{
    // The dialog edits WorkItems, a copy handed over by SetItems, and saves nothing itself. Close
    // goes through reject, so the result code does not tell whether anything changed; the caller
    // reads WorkItems afterwards.
    setWindowTitle(strSavedSearchesCaption());
    List = new QListWidget;
    btnUp = new QPushButton(QStringLiteral("Up"));
    btnDown = new QPushButton(QStringLiteral("Down"));
    btnRename = new QPushButton(QStringLiteral("Rename"));
    btnDelete = new QPushButton(QStringLiteral("Delete"));
    btnClose = new QPushButton(QStringLiteral("Close"));
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnUp, btnDown, btnRename, btnDelete})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(List, 1);
    layout->addLayout(buttons);
    connect(List, &QListWidget::currentRowChanged, this, [this] { EnableButtons(); });
    connect(List, &QListWidget::itemDoubleClicked, this, [this] { RenameSelected(); });
    connect(btnUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(btnRename, &QPushButton::clicked, this, [this] { RenameSelected(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The name prompt is a replaceable function, so a rename can be driven without the input box.
    AskName = [this](QString &Name) { return askName(this, Name); };
    EnableButtons();
}

// Row i of the list stands for WorkItems[i]. Every method below changes both sides together to
// keep that true.
void TfmSavedSearches::SetItems(const TSavedFindArr &Items)
{
    WorkItems = Items;
    List->clear();
    for (const TSavedFind &f : WorkItems)
        List->addItem(f.Name);
    EnableButtons();
}

// With three items, row 0 disables Up, row 2 disables Down, and no current row (-1) disables all
// four buttons.
void TfmSavedSearches::EnableButtons()
{
    const int i = List->currentRow();
    btnUp->setEnabled(i > 0);
    btnDown->setEnabled(i >= 0 && i < List->count() - 1);
    btnRename->setEnabled(i >= 0);
    btnDelete->setEnabled(i >= 0);
}

// Swaps the selected entry with its neighbour, Delta being -1 for up and 1 for down; a move past
// either end is ignored.
void TfmSavedSearches::MoveSelected(int Delta)
{
    const int i = List->currentRow();
    const int j = i + Delta;
    // The test of i is needed on its own: with no row selected and Delta 1, j would be 0 and pass
    // the other two tests.
    if (i < 0 || j < 0 || j >= List->count())
        return;
    WorkItems.swapItemsAt(i, j);
    // Only the captions are exchanged, the list items stay where they are. The selection then
    // follows the moved entry, so repeated clicks carry the same one further.
    List->item(i)->setText(WorkItems[i].Name);
    List->item(j)->setText(WorkItems[j].Name);
    List->setCurrentRow(j);
    EnableButtons();
}

void TfmSavedSearches::RenameSelected()
{
    const int i = List->currentRow();
    if (i < 0)
        return;
    QString name = WorkItems[i].Name;
    // An unset AskName counts as a cancel.
    if (!AskName || !AskName(name))
        return;
    WorkItems[i].Name = name;
    List->item(i)->setText(name);
}

void TfmSavedSearches::DeleteSelected()
{
    const int i = List->currentRow();
    if (i < 0)
        return;
    WorkItems.removeAt(i);
    // takeItem removes the row but leaves the item to the caller, so it has to be deleted here.
    delete List->takeItem(i);
    // The selection stays at the same row, or steps back when the last one went: deleting row 2 of
    // three gives min(2, 1) = 1. Deleting the only entry gives -1, which is no current row.
    List->setCurrentRow(std::min(i, List->count() - 1));
    EnableButtons();
}

// ---------------------------------------------------------------------------

TfmFind::TfmFind(QWidget *Parent) : QDialog(Parent), Engine(OpenDocuments(), Options)
{
    // Engine holds a reference to this window's Options member, so what ControlsToOptions writes
    // there is what the next run reads, and what the run changes is there for OptionsToControls.
    setObjectName(QStringLiteral("fmFind"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(strFindCaption());
    // The controls and the window's layout must exist before AlignControls at the end of this
    // constructor, which shows fields and measures layout().
    buildControls();
    AskName = [this](QString &Name) { return askName(this, Name); };

    Engine.Hooks.StatusMessage = [](const QString &Text) {
        if (documents::ShellHooks().SetStatusMessage)
            documents::ShellHooks().SetStatusMessage(Text, false);
    };
    Engine.Hooks.Notify = [this](const QString &Text) {
        foundation::ShowMessage(Text, foundation::MessageKind::Information, windowTitle());
    };
    Engine.Hooks.AddRecentFind = [this](const TFindOptions &O, bool HasReplace) {
        AddRecentFind(O.FindText, HasReplace, O.PresCase, O.RegExpr, O.WholeWord, O.MatchCase,
                      O.ReplaceText);
        // The one-line histories take text from the one-line fields only. The layout is tested
        // besides the visibility because isVisible is false for a field whose window is hidden,
        // even when the single-line layout is the one in use.
        if (edFind->isVisible() || !IsMultiLine(CurrentLayout)) {
            AddToHistory(popFind->Items, edFind->text());
            if (HasReplace)
                AddToHistory(popReplace->Items, edReplace->text());
        }
    };
    Engine.Hooks.FocusFindField = [this] {
        // A run can be started while the window is hidden; the focus is then left where it is.
        if (!isVisible())
            return;
        QWidget *field = IsMultiLine(CurrentLayout) ? static_cast<QWidget *>(edFind2) : edFind;
        field->setFocus(Qt::OtherFocusReason);
    };
    AlignControls(TSearchDialogLayout::sdlSingleFind);
}

TfmFind::~TfmFind()
{
    // Clears the pointer before the members and the base class are torn down, so fmFind() gives
    // null from here on. A window that is not the registered one leaves the pointer alone.
    if (theWindow == this)
        theWindow = nullptr;
}

// Most widgets are made without a parent and get one when their layout is set on the window or on
// a group box. The signal handlers read the members when they fire, so they may name controls that
// are created further down.
void TfmFind::buildControls()
{
    SideToolbar = new QToolBar(this);
    SideToolbar->setOrientation(Qt::Vertical);
    SideToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbFind = SideToolbar->addAction(foundation::strFind);
    tbFind->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    tbReplace = SideToolbar->addAction(foundation::strReplace);
    tbReplace->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    for (QAction *a : {tbFind, tbReplace}) {
        a->setCheckable(true);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    tbFindInFiles = SideToolbar->addAction(foundation::strFindInFiles);
    tbReplaceInFiles = SideToolbar->addAction(foundation::strReplaceInFiles);
    SideToolbar->addSeparator();
    tbDock = SideToolbar->addAction(QStringLiteral("Dock"));
    // The shortcuts work within the widgets that hold the actions. Adding them to the window as
    // well lets Ctrl+F and Ctrl+R work from any field, not just with the focus in the toolbar.
    addActions({tbFind, tbReplace});

    lbSearch = new QLabel(QStringLiteral("Search for:"));
    edFind = new QLineEdit;
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind2 = new QPlainTextEdit;
    edFind2->setObjectName(QStringLiteral("edFind2"));
    lbReplace = new QLabel(QStringLiteral("Replace with:"));
    edReplace = new QLineEdit;
    edReplace->setObjectName(QStringLiteral("edReplace"));
    edReplace2 = new QPlainTextEdit;
    edReplace2->setObjectName(QStringLiteral("edReplace2"));
    for (QPlainTextEdit *m : {edFind2, edReplace2}) {
        SetUpMemo(m, this);
        m->setMinimumHeight(56);
    }
    // popFind and popReplace are made near the end of this method; the handler looks them up at
    // the click, when they exist.
    for (QLineEdit *e : {edFind, edReplace}) {
        // The drop-down button lists the whole history.
        AddDropDownButton(e,
                          [this, e] { (e == edFind ? popFind : popReplace)->RollDownList(e, e); });
        e->installEventFilter(this);
    }
    btnRegexpr = new QToolButton;
    btnRegexpr->setText(QStringLiteral("..."));
    btnRegexpr->setPopupMode(QToolButton::InstantPopup);
    PopupMenu = new QMenu(this);
    miSaveSearch = PopupMenu->addAction(QStringLiteral("Save Search..."));
    miEditSavedSearches = PopupMenu->addAction(QStringLiteral("Edit Saved Searches..."));
    btnRegexpr->setMenu(PopupMenu);
    // In a find layout the entry is saved without a replacement, even when the hidden replace
    // field still holds text.
    connect(miSaveSearch, &QAction::triggered, this, [this] {
        const bool hasReplace = IsReplaceLayout(CurrentLayout);
        SaveSearch(FindValue(), hasReplace, cbPresCase->isChecked(), cbRegExpr->isChecked(),
                   cbWholeWord->isChecked(), cbMatchCase->isChecked(),
                   hasReplace ? ReplaceValue() : QString());
    });
    connect(miEditSavedSearches, &QAction::triggered, this, [this] { EditSavedSearches(this); });

    GroupBox1 = new QGroupBox(QStringLiteral("Options"));
    cbMatchCase = new QCheckBox(QStringLiteral("&Case sensitive"));
    cbWholeWord = new QCheckBox(QStringLiteral("&Whole words"));
    cbRegExpr = new QCheckBox(QStringLiteral("Reg&ular expressions"));
    cbPresCase = new QCheckBox(QStringLiteral("&Preserve case"));
    auto *g1 = new QVBoxLayout(GroupBox1);
    for (QWidget *w : {cbMatchCase, cbWholeWord, cbRegExpr, cbPresCase})
        g1->addWidget(w);
    GroupBox4 = new QGroupBox(QStringLiteral("Scope"));
    rbGlobal = new QRadioButton(QStringLiteral("Curre&nt file"));
    rbAllOpen = new QRadioButton(QStringLiteral("&All open files"));
    rbSelectedText = new QRadioButton(QStringLiteral("&Selected text"));
    // Radio buttons in one group box exclude each other, so Scope and Origin each keep their own
    // choice.
    rbGlobal->setChecked(true);
    auto *g4 = new QVBoxLayout(GroupBox4);
    for (QWidget *w : {rbGlobal, rbAllOpen, rbSelectedText})
        g4->addWidget(w);
    GroupBox2 = new QGroupBox(QStringLiteral("Direction"));
    // A check box in spite of its prefix: backward can be switched on and off by itself, and
    // unchecked means forward.
    rbBackward = new QCheckBox(QStringLiteral("&Backward"));
    cbWrap = new QCheckBox(QStringLiteral("Wrap a&t end"));
    auto *g2 = new QVBoxLayout(GroupBox2);
    g2->addWidget(rbBackward);
    g2->addWidget(cbWrap);
    GroupBox3 = new QGroupBox(QStringLiteral("Origin"));
    rbFromCursor = new QRadioButton(QStringLiteral("Fr&om cursor"));
    rbEntireScope = new QRadioButton(QStringLiteral("&Entire scope"));
    rbEntireScope->setChecked(true);
    auto *g3 = new QVBoxLayout(GroupBox3);
    g3->addWidget(rbFromCursor);
    g3->addWidget(rbEntireScope);
    // The wrap state is an option of the program, stored at once.
    for (QCheckBox *c : {cbWrap, rbBackward})
        connect(c, &QCheckBox::clicked, this,
                [this] { foundation::Options.Settings.FindWrap = cbWrap->isChecked(); });

    const TFindButtons buttons4 = MakeFindButtons(this, [this](TFindButton B) { btnFindClick(B); });
    btnFind = buttons4.Find;
    btnFindAll = buttons4.FindAll;
    btnReplace = buttons4.Replace;
    btnReplaceAll = buttons4.ReplaceAll;
    btnMulti = new QPushButton(foundation::strBtnMultiLine);
    btnHelp = new QPushButton(QStringLiteral("Help"));
    btnCancel = new QPushButton(QStringLiteral("Close"));
    // Switches between one line and several while keeping the find or replace mode.
    connect(btnMulti, &QPushButton::clicked, this,
            [this] { AlignControls(LayoutFor(Mode, !IsMultiLine(CurrentLayout))); });
    connect(btnHelp, &QPushButton::clicked, this, [] {
        QDesktopServices::openUrl(
            QUrl(foundation::ProductURLs.strURLHelp + QStringLiteral("search/dlgfind.htm")));
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);

    connect(tbFind, &QAction::triggered, this, [this] {
        Mode = 0;
        // Switching the mode must keep the text already in the fields; PrepareShow would otherwise
        // fill them from the editor. It resets the flag itself.
        DoNotInitializeSearchField = true;
        UpdateLayout();
        PrepareShow();
    });
    connect(tbReplace, &QAction::triggered, this, [this] {
        Mode = 1;
        DoNotInitializeSearchField = true;
        UpdateLayout();
        PrepareShow();
    });
    connect(tbFindInFiles, &QAction::triggered, this, [this] {
        if (OnFindInFiles)
            OnFindInFiles(false);
    });
    connect(tbReplaceInFiles, &QAction::triggered, this, [this] {
        if (OnFindInFiles)
            OnFindInFiles(true);
    });
    connect(tbDock, &QAction::triggered, this, [this] {
        // The option is set before the callback, so OnDock already finds the search marked as
        // docked.
        foundation::Options.Settings.FindDocked = true;
        hide();
        if (OnDock)
            OnDock();
    });

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnFind, btnFindAll, btnReplace, btnReplaceAll, btnMulti})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnHelp);
    buttons->addWidget(btnCancel);

    // The one-line field and the memo of each row share a cell. The current layout shows one of
    // the two, so they must never be visible together.
    auto *fields = new QGridLayout;
    fields->addWidget(lbSearch, 0, 0, Qt::AlignTop);
    fields->addWidget(edFind, 0, 1);
    fields->addWidget(edFind2, 0, 1);
    fields->addWidget(btnRegexpr, 0, 2, Qt::AlignTop);
    fields->addWidget(lbReplace, 1, 0, Qt::AlignTop);
    fields->addWidget(edReplace, 1, 1);
    fields->addWidget(edReplace2, 1, 1);
    auto *groups = new QGridLayout;
    groups->addWidget(GroupBox1, 0, 0);
    groups->addWidget(GroupBox4, 0, 1);
    groups->addWidget(GroupBox2, 1, 0);
    groups->addWidget(GroupBox3, 1, 1);
    auto *centre = new QVBoxLayout;
    centre->addLayout(fields, 1);
    centre->addLayout(groups);
    auto *main = new QHBoxLayout(this);
    main->addWidget(SideToolbar);
    main->addLayout(centre, 1);
    main->addLayout(buttons);

    popFind = new shell::TPopupLookupPanel(this);
    popReplace = new shell::TPopupLookupPanel(this);
    for (shell::TPopupLookupPanel *pop : {popFind, popReplace}) {
        const bool replace = pop == popReplace;
        // PopupJustClosed stays true until the event loop comes round again, marking the rest of
        // the event that closed the list. The chosen text is taken over only when the list closed
        // with a selection.
        pop->OnRollUp = [this, replace](shell::TPopupPanel *, bool Select) {
            PopupJustClosed = true;
            QTimer::singleShot(0, this, [this] { PopupJustClosed = false; });
            if (Select)
                historyChosen(replace);
        };
    }
    // textEdited fires for typing and not for setText, so the filtered list unfolds for the user's
    // own input. The button state below uses textChanged instead, because it must follow every
    // change.
    connect(edFind, &QLineEdit::textEdited, this, [this](const QString &Text) {
        if (isVisible() && !FlagLockDropDown && !IsMultiLine(CurrentLayout))
            popFind->RollDownFilter(edFind, edFind, Text);
    });
    connect(edReplace, &QLineEdit::textEdited, this, [this](const QString &Text) {
        if (isVisible() && !FlagLockDropDown)
            popReplace->RollDownFilter(edReplace, edReplace, Text);
    });
    connect(edFind, &QLineEdit::textChanged, this, [this] { updateFindButton(); });
    connect(edFind2, &QPlainTextEdit::textChanged, this, [this] { updateFindButton(); });
    // Enter in either field searches; in the replace field it does not replace.
    connect(edFind, &QLineEdit::returnPressed, this, [this] { btnFindClick(TFindButton::Enter); });
    connect(edReplace, &QLineEdit::returnPressed, this,
            [this] { btnFindClick(TFindButton::Enter); });
    resize(519, 303);
    FNominalHeight = 303;
}

// Copies the chosen history row into its field. FlagLockDropDown is held meanwhile so the change
// cannot unfold the list that has just closed.
void TfmFind::historyChosen(bool Replace)
{
    shell::TPopupLookupPanel *pop = Replace ? popReplace : popFind;
    QLineEdit *field = Replace ? edReplace : edFind;
    const QString text = pop->Selection();
    // Enter on a list with no row chosen keeps what was typed.
    if (text.isEmpty())
        return;
    FlagLockDropDown = true;
    field->setText(text);
    field->selectAll();
    FlagLockDropDown = false;
    // With the search docked, the choice is also passed on through the callback.
    if (foundation::Options.Settings.FindDocked && OnHistoryChosen)
        OnHistoryChosen(Replace, text);
}

// Depends on the current layout's field, so it must also be called after a layout change and not
// just after an edit.
void TfmFind::updateFindButton()
{
    btnFind->setEnabled(!FindValue().isEmpty());
}

// The text of the field in use, with LF breaks in the multi-line layout. Text for the engine has
// to come from ControlsToOptions, which converts the breaks.
QString TfmFind::FindValue() const
{
    return IsMultiLine(CurrentLayout) ? edFind2->toPlainText() : edFind->text();
}

QString TfmFind::ReplaceValue() const
{
    return IsMultiLine(CurrentLayout) ? edReplace2->toPlainText() : edReplace->text();
}

void TfmFind::ControlsToOptions()
{
    // The memos hold LF breaks; the documents are searched with CR LF.
    QString find = FindValue();
    QString replace = ReplaceValue();
    if (IsMultiLine(CurrentLayout)) {
        // A memo text "a", LF, "b" becomes "a", CR LF, "b", three characters growing to four.
        // Without this a search over several lines would not match the document's text.
        find.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        replace.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    }
    Options.FindText = find;
    Options.ReplaceText = replace;
    Options.MatchCase = cbMatchCase->isChecked();
    Options.WholeWord = cbWholeWord->isChecked();
    Options.RegExpr = cbRegExpr->isChecked();
    Options.PresCase = cbPresCase->isChecked();
    Options.Backward = rbBackward->isChecked();
    Options.Wrap = cbWrap->isChecked();
    Options.EntireScope = rbEntireScope->isChecked();
    Options.Scope = rbAllOpen->isChecked()        ? TFindScope::AllOpen
                    : rbSelectedText->isChecked() ? TFindScope::SelectedText
                                                  : TFindScope::Global;
}

// Restores the switches and choices but not the two texts. Checking one radio button unchecks the
// others of its group, so only the chosen one is set.
void TfmFind::OptionsToControls()
{
    cbMatchCase->setChecked(Options.MatchCase);
    cbWholeWord->setChecked(Options.WholeWord);
    cbRegExpr->setChecked(Options.RegExpr);
    cbPresCase->setChecked(Options.PresCase);
    rbBackward->setChecked(Options.Backward);
    // setChecked does not emit clicked, so writing the box here leaves the stored FindWrap option
    // as it was.
    cbWrap->setChecked(Options.Wrap);
    (Options.EntireScope ? rbEntireScope : rbFromCursor)->setChecked(true);
    (Options.Scope == TFindScope::AllOpen        ? rbAllOpen
     : Options.Scope == TFindScope::SelectedText ? rbSelectedText
                                                 : rbGlobal)
        ->setChecked(true);
}

// Runs one button press from start to end. Without an active editor nothing happens, not even for
// a search over all open files.
void TfmFind::btnFindClick(TFindButton Button)
{
    if (!documents::GetActiveEditor())
        return;
    ControlsToOptions();
    // A Find Next in the active document goes into a macro being recorded;
    // searches across documents and replacements are recorded by their edits.
    std::optional<TMacroFindRecording> recording;
    if ((Button == TFindButton::FindNext || Button == TFindButton::Enter) &&
        Options.Scope != TFindScope::AllOpen)
        recording.emplace(documents::GetActiveEditor(), Options, Options.Backward);
    // The recording is built before the run and lives until this method returns, so it spans the
    // whole search. For Replace, Replace All, Find All and the all-open scope it stays empty.
    const bool close = Engine.Run(Button);
    OptionsToControls();
    // The run may have added a recent search, which shifts the indexes behind the menu tags, so
    // the menu is rebuilt at once.
    LoadPopupValues(PopupMenu, [this](int Tag) { menuClick(Tag); });
    if (close && Button != TFindButton::Enter)
        hide();
}

// Fills the field of the current layout only; the field of the other layout keeps its text.
void TfmFind::SetFindText(const QString &Text)
{
    FlagLockDropDown = true;
    if (IsMultiLine(CurrentLayout))
        edFind2->setPlainText(Text);
    else
        edFind->setText(Text);
    FlagLockDropDown = false;
    updateFindButton();
}

// Applies Mode and keeps the choice of one or several lines. A click on a checkable button flips
// it, so a click on the active mode would leave it unchecked without the two calls below;
// setChecked does not emit triggered, so they start nothing again.
void TfmFind::UpdateLayout()
{
    AlignControls(LayoutFor(Mode, IsMultiLine(CurrentLayout)));
    tbFind->setChecked(Mode == 0);
    tbReplace->setChecked(Mode == 1);
}

// The answer is for the controls as they are laid out now, whichever layout is passed. The nominal
// height serves when the window has no layout.
int TfmFind::LayoutMinimumHeight(TSearchDialogLayout) const
{
    return layout() ? layout()->minimumSize().height() : FNominalHeight;
}

void TfmFind::AlignControls(TSearchDialogLayout Layout)
{
    // The resizing below can reach resizeEvent, which would take the growth for the user pulling
    // the window taller. This flag keeps it out.
    FAligning = true;
    const bool multi = IsMultiLine(Layout);
    const bool replace = IsReplaceLayout(Layout);
    // Receives both the old and the new layout, so CurrentLayout may be changed only afterwards.
    ShowFieldsOfLayout(
        {edFind, edReplace, edFind2, edReplace2, {lbReplace, btnReplace, btnReplaceAll}},
        CurrentLayout, Layout, FlagLockDropDown);
    CurrentLayout = Layout;
    cbPresCase->setEnabled(replace);
    btnMulti->setText(multi ? foundation::strBtnSingleLine : foundation::strBtnMultiLine);
    setWindowTitle(Mode == 1 ? strFindReplaceCaption() : strFindCaption());
    // Fields were just shown or hidden; the layout must be worked out again before its minimum
    // size is read.
    layout()->activate();
    const int minHeight = layout()->minimumSize().height();
    setMinimumHeight(minHeight);
    // One line snaps to the minimum height. Several lines get at least 60 pixels more but never
    // shrink the window: with a minimum of 300, a height of 303 becomes 360 and one of 420 stays.
    if (!multi)
        resize(width(), minHeight);
    else
        resize(width(), std::max(height(), minHeight + 60));
    (multi ? static_cast<QWidget *>(edFind2) : edFind)->setFocus(Qt::OtherFocusReason);
    updateFindButton();
    FAligning = false;
}

// Four pixels of slack are allowed before the switch: with a minimum height of 300, a height of
// 304 keeps the single line and 305 brings the memos. Shrinking the window does not switch back.
void TfmFind::resizeEvent(QResizeEvent *Event)
{
    QDialog::resizeEvent(Event);
    // Pulling the single-line window taller asks for the multi-line fields.
    if (!FAligning && isVisible() && !IsMultiLine(CurrentLayout) &&
        Event->size().height() > minimumHeight() + 4)
        AlignControls(LayoutFor(Mode, true));
}

void TfmFind::changeEvent(QEvent *Event)
{
    QDialog::changeEvent(Event);
    // The window stays on top of the text, so it turns translucent while another window is active.
    if (Event->type() == QEvent::ActivationChange)
        foundation::SetWindowTranslucent(this, !isActiveWindow());
}

// Escape in a memo closes the window, and a plain Down in a one-line field unfolds its whole
// history. Returning true keeps the key from the field; other keys take their usual way.
bool TfmFind::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(Event);
        if ((Watched == edFind2 || Watched == edReplace2) && key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if ((Watched == edFind || Watched == edReplace) && key->key() == Qt::Key_Down &&
            key->modifiers() == Qt::NoModifier) {
            shell::TPopupLookupPanel *pop = Watched == edFind ? popFind : popReplace;
            pop->RollDownList(static_cast<QWidget *>(Watched), static_cast<QWidget *>(Watched));
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// Takes over the stored options before the window is shown. A FindEntireScope that is off leaves
// the origin as it stands and does not select From cursor.
void TfmFind::InitiateControlValues()
{
    cbWrap->setChecked(foundation::Options.Settings.FindWrap);
    if (foundation::Options.Settings.FindEntireScope)
        rbEntireScope->setChecked(true);
    // The histories are read only while empty, so entries added since the first load are not
    // overwritten at each showing.
    if (popFind->Items.isEmpty())
        shell::LoadHistoryListFromRegistry(popFind->Items, historyKey(false),
                                           foundation::PortableMode);
    if (popReplace->Items.isEmpty())
        shell::LoadHistoryListFromRegistry(popReplace->Items, historyKey(true),
                                           foundation::PortableMode);
    LoadPopupValues(PopupMenu, [this](int Tag) { menuClick(Tag); });
    setWindowTitle(Mode == 1 ? strFindReplaceCaption() : strFindCaption());
}

// Readies the window for use: options and layout first, then the search text from the active
// editor, then the focus. The layout must be settled before the text, since the text may still
// change it.
void TfmFind::PrepareShow()
{
    InitiateControlValues();
    UpdateLayout();
    if (!DoNotInitializeSearchField) {
        if (editor::TCustomEasyEdit *e = documents::GetActiveEditor()) {
            QString seed = e->GetSelText();
            // Without a selection the text at the caret is offered; when that is empty too, the
            // previous search text stays.
            if (seed.isEmpty())
                seed = e->EditSource()->GetTextAt(e->CurrentPosition(), true);
            if (!seed.isEmpty()) {
                // A text with a line break does not fit the one-line field, so the window changes
                // to several lines. Both fields are filled either way, which keeps the text when
                // the user switches the layout.
                if (seed.contains(u'\r') && !IsMultiLine(CurrentLayout))
                    AlignControls(LayoutFor(Mode, true));
                FlagLockDropDown = true;
                edFind->setText(FirstLineOf(seed));
                edFind2->setPlainText(MemoText(seed));
                FlagLockDropDown = false;
            }
            // The selection has just become the text to look for, so searching inside it would
            // find little but itself; the scope goes back to the current file.
            if (e->GetSelLength() > 0 && rbSelectedText->isChecked())
                rbGlobal->setChecked(true);
        }
    }
    // The flag holds for one call only; the next showing takes its text from the editor again.
    DoNotInitializeSearchField = false;
    if (IsMultiLine(CurrentLayout)) {
        edFind2->setFocus(Qt::OtherFocusReason);
        // With everything selected, typing replaces the offered text.
        edFind2->selectAll();
    } else {
        edFind->setFocus(Qt::OtherFocusReason);
        edFind->selectAll();
    }
    updateFindButton();
}

void TfmFind::AddToHistory(QStringList &List, const QString &Text)
{
    shell::AddToHistoryList(List, Text, kMaxHistory, Qt::CaseSensitive);
}

void TfmFind::AddRecentFind(const QString &FindVal, bool HasReplace, bool PreserveCase, bool Regex,
                            bool WholeWords, bool CaseSensitive, const QString &ReplaceVal)
{
    TSavedFindArr saved;
    // The stored list is read again first, so the new entry is added to what the file holds now.
    // The saved searches go into a local that is dropped, leaving SavedFinds and the menu tags
    // pointing into it undisturbed.
    LoadAllFinds(saved, RecentFinds);
    AddRecentEntry(RecentFinds, MakeFindEntry(FindVal, HasReplace, PreserveCase, Regex, WholeWords,
                                              CaseSensitive, ReplaceVal));
    // Written at every search: a failure is told once, until a write succeeds.
    if (SaveRecentFinds(RecentFinds))
        foundation::WriteSucceeded(QStringLiteral("recent searches"));
    else
        foundation::ReportWriteFailure(
            QStringLiteral("recent searches"),
            QStringLiteral("The recent searches could not be saved to %1.")
                .arg(QDir::toNativeSeparators(SavedSearchesFileName())));
}

// Saving here follows an explicit request, so each failure is shown, unlike that of the recent
// searches.
void TfmFind::storeSavedFinds()
{
    if (!SaveSavedFinds(SavedFinds))
        foundation::ShowMessage(QStringLiteral("The saved searches could not be saved to %1.")
                                    .arg(QDir::toNativeSeparators(SavedSearchesFileName())),
                                foundation::MessageKind::Warning);
}

// Reloads both lists and rebuilds their part of the menu. Two saved and three recent searches give
// a separator, tags 1000 and 1001, a separator, and tags 1, 2 and 3; an empty list adds no
// separator.
void TfmFind::LoadPopupValues(QMenu *Menu, const std::function<void(int Tag)> &Click)
{
    LoadAllFinds(SavedFinds, RecentFinds);
    // The fixed items carry no data and stay. Separators added below carry -1, so they go together
    // with the entries.
    for (QAction *a : Menu->actions())
        if (a->data().isValid() && a->data().toInt() != 0) {
            Menu->removeAction(a);
            // Deleted later, not at once, so an action whose signal is still being handled is not
            // destroyed under it.
            a->deleteLater();
        }
    const auto add = [&](const TSavedFindArr &List, int Base) {
        if (List.isEmpty())
            return;
        QAction *sep = Menu->addSeparator();
        sep->setData(-1);
        for (int i = 0; i < List.size(); ++i) {
            QAction *a = Menu->addAction(menuCaption(List[i].Name));
            a->setData(Base + i);
            // Click is captured by copy because the menu outlives the caller's function object.
            connect(a, &QAction::triggered, Menu, [Click, tag = Base + i] { Click(tag); });
        }
    };
    add(SavedFinds, kSavedTagBase);
    add(RecentFinds, 1);
}

// Describes this window's fields as a set of setters, so LoadSavedSearch can fill these controls
// or another set in the same way.
TFindFieldTargets TfmFind::OwnTargets()
{
    TFindFieldTargets t;
    t.SetFind = [this](const QString &S) { edFind->setText(FirstLineOf(S)); };
    t.SetFind2 = [this](const QString &S) { edFind2->setPlainText(MemoText(S)); };
    t.SetReplace = [this](const QString &S) { edReplace->setText(FirstLineOf(S)); };
    t.SetReplace2 = [this](const QString &S) { edReplace2->setPlainText(MemoText(S)); };
    t.SetPreserveCase = [this](bool B) { cbPresCase->setChecked(B); };
    t.SetRegex = [this](bool B) { cbRegExpr->setChecked(B); };
    t.SetWholeWords = [this](bool B) { cbWholeWord->setChecked(B); };
    t.SetCaseSensitive = [this](bool B) { cbMatchCase->setChecked(B); };
    t.Focus = [this] {
        (IsMultiLine(CurrentLayout) ? static_cast<QWidget *>(edFind2) : edFind)
            ->setFocus(Qt::OtherFocusReason);
    };
    return t;
}

void TfmFind::menuClick(int Tag)
{
    LoadSavedSearch(Tag, OwnTargets());
}

// Gives false for a tag that matches no entry, such as 0, -1 or an index past the end of its list,
// and then touches nothing.
bool TfmFind::LoadSavedSearch(int Tag, const TFindFieldTargets &T)
{
    const TSavedFind *e = nullptr;
    if (Tag >= kSavedTagBase && Tag - kSavedTagBase < SavedFinds.size())
        e = &SavedFinds[Tag - kSavedTagBase];
    else if (Tag >= 1 && Tag < kSavedTagBase && Tag - 1 < RecentFinds.size())
        e = &RecentFinds[Tag - 1];
    if (!e)
        return false;
    // A copy, because the setters run outside code that may reload the lists, and e points into
    // them.
    const TSavedFind entry = *e;
    FlagLockDropDown = true;
    // A target may leave out setters it has no control for; the empty ones are skipped.
    const auto call = [](const auto &F, const auto &V) {
        if (F)
            F(V);
    };
    // Only what the entry carries is applied. A setting it lacks leaves the control as the user
    // had it.
    if (entry.HasFind) {
        call(T.SetFind, entry.FindVal);
        call(T.SetFind2, entry.FindVal);
    }
    if (entry.HasReplace) {
        call(T.SetReplace, entry.ReplaceVal);
        call(T.SetReplace2, entry.ReplaceVal);
    }
    if (entry.HasPreserveCase)
        call(T.SetPreserveCase, entry.PreserveCase);
    if (entry.HasRegex)
        call(T.SetRegex, entry.Regex);
    if (entry.HasWholeWords)
        call(T.SetWholeWords, entry.WholeWords);
    if (entry.HasCaseSensitive)
        call(T.SetCaseSensitive, entry.CaseSensitive);
    FlagLockDropDown = false;
    if (T.Focus)
        T.Focus();
    return true;
}

// Asks for a name, offering the search text itself, and stores the search under it; a cancel saves
// nothing. The name is not checked against existing ones, so the entry is appended even when it
// repeats one.
void TfmFind::SaveSearch(const QString &FindVal, bool HasReplace, bool PreserveCase, bool Regex,
                         bool WholeWords, bool CaseSensitive, const QString &ReplaceVal)
{
    QString name = IsMultiLine(CurrentLayout) ? edFind2->toPlainText() : FindVal;
    if (!AskName || !AskName(name))
        return;
    TSavedFind e = MakeFindEntry(FindVal, HasReplace, PreserveCase, Regex, WholeWords,
                                 CaseSensitive, ReplaceVal);
    e.Name = name;
    // Read again before appending, so that writing the list back keeps the entries the file holds
    // now.
    LoadAllFinds(SavedFinds, RecentFinds);
    SavedFinds.append(e);
    storeSavedFinds();
    LoadPopupValues(PopupMenu, [this](int Tag) { menuClick(Tag); });
}

void TfmFind::EditSavedSearches(QWidget *Owner)
{
    LoadAllFinds(SavedFinds, RecentFinds);
    TfmSavedSearches dlg(Owner ? Owner : this);
    dlg.SetItems(SavedFinds);
    // A set callback takes the place of the modal run and gets the dialog already filled.
    if (OnSavedSearchesDialog)
        OnSavedSearchesDialog(dlg);
    else
        dlg.exec();
    // Taken over however the dialog was closed; there is no way to leave it that discards the
    // edits.
    SavedFinds = dlg.WorkItems;
    storeSavedFinds();
    LoadPopupValues(PopupMenu, [this](int Tag) { menuClick(Tag); });
}

// Null before CreateFindWindow and after the window is gone, so callers have to test it.
TfmFind *fmFind()
{
    return theWindow;
}

TfmFind *CreateFindWindow(QWidget *Parent)
{
    // An existing window is returned as it is, and Parent then has no effect. The pointer is set
    // only once the constructor is through.
    if (!theWindow)
        theWindow = new TfmFind(Parent);
    return theWindow;
}

void FreeFindWindow()
{
    // Deleting null does nothing, so this may be called without a window or twice; the destructor
    // clears theWindow.
    delete theWindow.data();
}

} // namespace search
