/*
 * Builds the docked bar's controls and keeps them in step with those of the Find in Files window.
 * A run goes through RunAction: fields are copied to the window, FBusy is set, the window's button
 * is clicked, and the window's searchDone signal brings the fields back and frees the bar. Boxes
 * and memos lie on top of each other, and FLayout decides which pair is shown and read. FBusy must
 * be set before the window starts and cleared after the copy back, since both the signal handler
 * and reEnable test it.
 */
#include "search/infiles/frmFindInFilesFlat.h"

#include "search/find/findcontrols.h"
#include "search/find/frmFind.h"
#include "search/infiles/frmFindInFiles.h"

#include "foundation/constants.h"
#include "foundation/global.h"
#include "foundation/stringsu.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

namespace search {

namespace {

// Enter in an editable combo box would by default add the typed text to its list. NoInsert
// prevents that, because the lists here are copies of the window's and are replaced whole by
// copyBox.
QComboBox *editableBox(const char *Name)
{
    auto *box = new QComboBox;
    box->setObjectName(QLatin1String(Name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

QStringList itemsOf(const QComboBox *Box)
{
    QStringList items;
    for (int i = 0; i < Box->count(); ++i)
        items << Box->itemText(i);
    return items;
}

// The list of To becomes that of From; the text each shows stays its own.
void copyBox(QComboBox *To, const QComboBox *From, const QString &Text)
{
    // Without the blocker, clearing and refilling would emit editTextChanged and run reEnable on
    // half-filled fields. The caller has to run reEnable itself afterwards.
    const QSignalBlocker block(To);
    To->clear();
    To->addItems(itemsOf(From));
    // The text goes in last: adding items to an emptied combo box selects the first one and would
    // show it instead.
    To->setCurrentText(Text);
}

// Turns the line feeds of a memo's plain text into CR LF pairs, so "a\nb" (3 characters) becomes
// "a\r\nb" (4). The input must not hold CR LF already, or its CR would be doubled.
QString crlf(QString Text)
{
    return Text.replace(u'\n', QLatin1String("\r\n"));
}

} // namespace

TfmFindInFilesFlat::TfmFindInFilesFlat(TfmFindInFiles &Window, QWidget *Parent)
    : TDockedSearchBar(QStringLiteral("search/dlgfindinfiles.htm"),
                       TSearchDialogLayout::sdlSingleReplace, Parent),
      FWindow(Window)
{
    setObjectName(QStringLiteral("fmFindInFilesFlat"));
    // The controls must exist before ApplyLayout, which shows, hides and reads them.
    buildControls();
    ApplyLayout(TSearchDialogLayout::sdlSingleReplace);
    // The window's signal also ends searches that were not started from the bar. FBusy tells them
    // apart, so such a search does not overwrite what has been typed here.
    connect(&FWindow, &TfmFindInFiles::searchDone, this, [this] {
        if (FBusy)
            searchDone();
    });
    reEnable();
    KeepButtonLetters(this);
}

void TfmFindInFilesFlat::buildControls()
{
    SideToolbar = new QToolBar;
    SideToolbar->setOrientation(Qt::Vertical);
    SideToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbFind = SideToolbar->addAction(foundation::strFind);
    tbReplace = SideToolbar->addAction(foundation::strReplace);
    tbReplaceInFiles = SideToolbar->addAction(foundation::strReplaceInFiles);
    tbReplaceInFiles->setCheckable(true);
    tbReplaceInFiles->setChecked(true);
    // The window gets the fields first, so they are handed over even when no hook is set. The
    // lambda holds only this and is copied into both connections, so it may outlive buildControls.
    const auto toFindWindow = [this](bool Replace) {
        ControlsToFindInFilesDialog();
        if (OnFindWindow)
            OnFindWindow(Replace, FindValue(), ReplaceValue());
    };
    connect(tbFind, &QAction::triggered, this, [toFindWindow] { toFindWindow(false); });
    connect(tbReplace, &QAction::triggered, this, [toFindWindow] { toFindWindow(true); });
    connect(tbReplaceInFiles, &QAction::triggered, this, [this] {
        // The click has just toggled the checkable action, so the mark is put back. setChecked
        // does not emit triggered, so this handler is not entered again.
        tbReplaceInFiles->setChecked(true);
        ControlsToFindInFilesDialog();
        if (OnReplaceInFiles)
            OnReplaceInFiles();
    });

    lbSearch = new QLabel(QStringLiteral("&Search for:"));
    lbReplace = new QLabel(QStringLiteral("Replace wi&th:"));
    edFind = editableBox("edFind");
    edReplace = editableBox("edReplace");
    lbSearch->setBuddy(edFind);
    lbReplace->setBuddy(edReplace);
    edFind2 = new QPlainTextEdit;
    edFind2->setObjectName(QStringLiteral("edFind2"));
    edReplace2 = new QPlainTextEdit;
    edReplace2->setObjectName(QStringLiteral("edReplace2"));
    for (QPlainTextEdit *m : {edFind2, edReplace2})
        SetUpMemo(m, this);
    // The filter lets eventFilter see Escape in these two boxes. Enter in either of them runs
    // Find, even in the replacement box.
    for (QComboBox *box : {edFind, edReplace}) {
        box->lineEdit()->installEventFilter(this);
        connect(box->lineEdit(), &QLineEdit::returnPressed, this, [this] { RunAction(btnFind); });
    }
    // Box and memo both report changes because FindValue reads one or the other, depending on the
    // layout.
    connect(edFind, &QComboBox::editTextChanged, this, [this] { reEnable(); });
    connect(edFind2, &QPlainTextEdit::textChanged, this, [this] { reEnable(); });

    btnRegexpr = new QToolButton;
    btnRegexpr->setText(QStringLiteral("..."));
    btnRegexpr->setToolTip(QStringLiteral("Saved searches"));
    btnRegexpr->setPopupMode(QToolButton::InstantPopup);
    PopupMenu = new QMenu(this);
    QAction *save = PopupMenu->addAction(QStringLiteral("Save Search..."));
    QAction *edit = PopupMenu->addAction(QStringLiteral("Edit Saved Searches..."));
    btnRegexpr->setMenu(PopupMenu);
    connect(save, &QAction::triggered, this, [this] {
        if (TfmFind *f = fmFind())
            SaveSearchIn(*f, FindValue(), true, ReplaceValue());
        rebuildMenu();
    });
    connect(edit, &QAction::triggered, this, [this] {
        if (TfmFind *f = fmFind())
            f->EditSavedSearches(this);
        rebuildMenu();
    });

    auto *lbDirectory = new QLabel(QStringLiteral("&Look in:"));
    edDirectory = editableBox("edDirectory");
    lbDirectory->setBuddy(edDirectory);
    connect(edDirectory, &QComboBox::editTextChanged, this, [this] { reEnable(); });
    btnBrowse = new QToolButton;
    btnBrowse->setText(QStringLiteral("..."));
    btnBrowse->setToolTip(QStringLiteral("Browse"));
    connect(btnBrowse, &QToolButton::clicked, this, [this] {
        const QString folder = BrowseSearchFolder(this, edDirectory->currentText());
        // A cancelled dialog leaves the folder as it was. The focus returns to the box either way.
        if (!folder.isEmpty())
            edDirectory->setCurrentText(folder);
        edDirectory->setFocus(Qt::OtherFocusReason);
    });
    auto *lbFilter = new QLabel(QStringLiteral("File filter:"));
    edFilter = editableBox("edFilter");
    edFilter->setCurrentText(QStringLiteral("*.*"));
    lbFilter->setBuddy(edFilter);

    btnFind = new QPushButton(QStringLiteral("&Find"));
    btnReplace = new QPushButton(QStringLiteral("&Replace"));
    btnReplaceAll = new QPushButton(QStringLiteral("Replace &All"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->hide();
    // Each handler passes its own button, by which RunAction picks the matching one in the window.
    for (QPushButton *b : {btnFind, btnReplace, btnReplaceAll}) {
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, b] { RunAction(b); });
    }
    // The search ends after the file at hand.
    connect(btnCancel, &QPushButton::clicked, this, [this] { FWindow.Stop(); });
    CircularProgress = new QProgressBar;
    CircularProgress->setObjectName(QStringLiteral("CircularProgress"));
    // An empty range makes the bar show endless motion instead of a percentage, as no total is
    // given to it.
    CircularProgress->setRange(0, 0);
    CircularProgress->setMaximumWidth(80);
    CircularProgress->setTextVisible(false);
    CircularProgress->hide();

    tbOptions2 = new QToolBar;
    rbProject = CheckItem(tbOptions2, QStringLiteral("Current project"), "rbProject");
    cbSubfolders =
        CheckItem(tbOptions2, QStringLiteral("Look in subfolders"), "cbSubfolders", true);
    cbAdvResults = CheckItem(tbOptions2, QStringLiteral("Detailed results"), "cbAdvResults", true);
    // triggered comes from the user's click, not from setChecked. ControlsFromFindInFilesDialog
    // can therefore set the mark without changing the stored setting or applying the project
    // again.
    connect(rbProject, &QAction::triggered, this, [this](bool On) {
        foundation::Options.Settings.FindCurrentProjectPreselected = On;
        if (On) {
            ApplyFindInProject(true);
        } else {
            edDirectory->setEnabled(true);
            btnBrowse->setEnabled(true);
        }
        reEnable();
    });
    connect(cbAdvResults, &QAction::triggered, this,
            [](bool On) { foundation::Options.Settings.FindAdvanced = On; });

    auto *grid = new QGridLayout(MainContainerPanel);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->addWidget(SideToolbar, 0, 0, 4, 1);
    grid->addWidget(lbSearch, 0, 1, Qt::AlignTop);
    grid->addWidget(edFind, 0, 2);
    // The memo shares the grid cell of its box, as edReplace2 does below. ApplyLayout must keep
    // one of each pair hidden, or they would overlap.
    grid->addWidget(edFind2, 0, 2);
    grid->addWidget(btnRegexpr, 0, 3, Qt::AlignTop);
    grid->addWidget(btnFind, 0, 4, Qt::AlignTop);
    grid->addWidget(imgClose, 0, 6, Qt::AlignTop | Qt::AlignRight);
    grid->addWidget(lbReplace, 1, 1, Qt::AlignTop);
    grid->addWidget(edReplace, 1, 2);
    grid->addWidget(edReplace2, 1, 2);
    grid->addWidget(btnReplace, 1, 4, Qt::AlignTop);
    // Replace All, the progress bar and Cancel share one place: setBusy hides the first while it
    // shows the other two.
    auto *busy = new QHBoxLayout;
    busy->setContentsMargins(0, 0, 0, 0);
    busy->addWidget(btnReplaceAll);
    busy->addWidget(CircularProgress);
    busy->addWidget(btnCancel);
    grid->addLayout(busy, 1, 5, Qt::AlignTop);
    auto *where = new QHBoxLayout;
    where->addWidget(lbDirectory);
    where->addWidget(edDirectory, 3);
    where->addWidget(btnBrowse);
    where->addWidget(lbFilter);
    where->addWidget(edFilter, 1);
    grid->addLayout(where, 2, 1, 1, 6);
    auto *options = new QHBoxLayout;
    options->addWidget(tbOptions);
    options->addStretch();
    options->addWidget(tbOptions2);
    options->addWidget(btnUndock);
    options->addWidget(btnHelp);
    grid->addLayout(options, 3, 1, 1, 6);
    grid->setColumnStretch(2, 1);
    // Rows 0 and 1 share the extra height equally, so both memos grow together while the folder
    // and option rows keep their height.
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 1);
    ChainTabOrder({edFind, edFind2, edReplace, edReplace2, edDirectory, btnBrowse, edFilter});
}

// The result depends on the layout: a memo's text comes with CR LF line ends, a box's text as
// typed.
QString TfmFindInFilesFlat::FindValue() const
{
    return IsMultiLine(FLayout) ? crlf(edFind2->toPlainText()) : edFind->currentText();
}

QString TfmFindInFilesFlat::ReplaceValue() const
{
    return IsMultiLine(FLayout) ? crlf(edReplace2->toPlainText()) : edReplace->currentText();
}

// Box and memo are both filled, whichever is visible, so the text is there in either layout. The
// box gets just the first line.
void TfmFindInFilesFlat::SetTexts(const QString &Find, const QString &Replace)
{
    edFind->setCurrentText(FirstLineOf(Find));
    edFind2->setPlainText(MemoText(Find));
    edReplace->setCurrentText(FirstLineOf(Replace));
    edReplace2->setPlainText(MemoText(Replace));
}

// Does nothing during a run, when text changes caused by copying must not switch the buttons back
// on. setBusy(false) calls it again at the end.
void TfmFindInFilesFlat::reEnable()
{
    if (FBusy)
        return;
    // Spaces alone count as a search text but not as a folder. The folder is needed even with the
    // current project chosen.
    const bool ok = !FindValue().isEmpty() && !edDirectory->currentText().trimmed().isEmpty();
    for (QPushButton *b : {btnFind, btnReplace, btnReplaceAll})
        b->setEnabled(ok);
    // With the current project chosen the folder follows from the project, so it can't be edited.
    edDirectory->setEnabled(!rbProject->isChecked());
    btnBrowse->setEnabled(!rbProject->isChecked());
}

void TfmFindInFilesFlat::rebuildMenu()
{
    TfmFind *f = fmFind();
    if (!f)
        return;
    // The Find window fills the menu and takes the chosen Tag back in LoadSavedSearch. The targets
    // tell it how to reach this bar's fields, with box and memo both set so that the layout
    // doesn't matter.
    f->LoadPopupValues(PopupMenu, [this, f](int Tag) {
        TFindFieldTargets t;
        t.SetFind = [this](const QString &S) { edFind->setCurrentText(FirstLineOf(S)); };
        t.SetFind2 = [this](const QString &S) { edFind2->setPlainText(MemoText(S)); };
        t.SetReplace = [this](const QString &S) { edReplace->setCurrentText(FirstLineOf(S)); };
        t.SetReplace2 = [this](const QString &S) { edReplace2->setPlainText(MemoText(S)); };
        SetOptionTargets(t);
        t.Focus = [this] {
            (IsMultiLine(FLayout) ? static_cast<QWidget *>(edFind2) : edFind)
                ->setFocus(Qt::OtherFocusReason);
        };
        f->LoadSavedSearch(Tag, t);
    });
}

// Overwrites the window's fields with those of the bar. Just the current texts are handed over,
// not the lists: the window holds the histories, and the bar gets them in
// ControlsFromFindInFilesDialog.
void TfmFindInFilesFlat::ControlsToFindInFilesDialog()
{
    TfmFindInFiles &w = FWindow;
    w.FlagLockDropDown = true;
    // The bar always shows the replacement: the window does too.
    w.Replace = true;
    // The layout is changed before the texts are set, so the bar's texts are the last ones
    // written.
    if (w.CurrentLayout != FLayout)
        w.AlignControls(FLayout);
    w.edFind->setCurrentText(edFind->currentText());
    w.edFind2->setPlainText(edFind2->toPlainText());
    w.edReplace->setCurrentText(edReplace->currentText());
    w.edReplace2->setPlainText(edReplace2->toPlainText());
    w.FlagLockDropDown = false;
    MatchOptionsTo({w.cbMatchCase, w.cbWholeWord, w.cbRegExpr, w.cbPresCase});
    (rbProject->isChecked() ? w.rbProject : w.rbFolder)->setChecked(true);
    w.edDirectory->setCurrentText(edDirectory->currentText());
    w.edFilter->setCurrentText(edFilter->currentText());
    w.cbSubfolders->setChecked(cbSubfolders->isChecked());
    w.cbAdvResults->setChecked(cbAdvResults->isChecked());
}

// Overwrites the whole bar with the window's state, so anything typed here and not yet handed over
// is lost.
void TfmFindInFilesFlat::ControlsFromFindInFilesDialog()
{
    const TfmFindInFiles &w = FWindow;
    // The window also has layouts without a replacement, the bar has not: sdlSingleFind in the
    // window becomes sdlSingleReplace here.
    const TSearchDialogLayout layout = IsMultiLine(w.CurrentLayout)
                                           ? TSearchDialogLayout::sdlMultiReplace
                                           : TSearchDialogLayout::sdlSingleReplace;
    // This must come before the texts, because ApplyLayout carries text between boxes and memos
    // and would otherwise alter what was just copied.
    if (layout != FLayout)
        ApplyLayout(layout);
    copyBox(edFind, w.edFind, w.edFind->currentText());
    copyBox(edReplace, w.edReplace, w.edReplace->currentText());
    edFind2->setPlainText(w.edFind2->toPlainText());
    edReplace2->setPlainText(w.edReplace2->toPlainText());
    copyBox(edDirectory, w.edDirectory, w.edDirectory->currentText());
    copyBox(edFilter, w.edFilter, w.edFilter->currentText());
    MatchOptionsFrom({w.cbMatchCase, w.cbWholeWord, w.cbRegExpr, w.cbPresCase});
    rbProject->setChecked(w.rbProject->isChecked());
    cbSubfolders->setChecked(w.cbSubfolders->isChecked());
    cbAdvResults->setChecked(w.cbAdvResults->isChecked());
    rebuildMenu();
    // Needed because copyBox silences the signals of the boxes. During a run it has no effect, as
    // FBusy is still set.
    reEnable();
}

void TfmFindInFilesFlat::ApplyFindInProject(bool MustSetFilter)
{
    if (!rbProject->isChecked())
        return;
    // The fields make a round trip. They go to the window first because the copy back replaces all
    // of them, including a search text just typed.
    ControlsToFindInFilesDialog();
    FWindow.ApplyFindInProject(MustSetFilter);
    ControlsFromFindInFilesDialog();
}

void TfmFindInFilesFlat::setBusy(bool Busy)
{
    // Set before anything else, so the reEnable call at the end already sees the new state.
    FBusy = Busy;
    CircularProgress->setVisible(Busy);
    btnCancel->setVisible(Busy);
    btnReplaceAll->setVisible(!Busy);
    for (QWidget *w : std::initializer_list<QWidget *>{
             btnFind, btnReplace, btnReplaceAll, btnBrowse, edDirectory, edFilter, edFind, edFind2,
             edReplace, edReplace2, tbOptions, btnRegexpr})
        w->setEnabled(!Busy);
    for (QAction *a : {rbProject, cbSubfolders, cbAdvResults})
        a->setEnabled(!Busy);
    // The loops above enable everything alike. reEnable then disables the buttons again if a text
    // is empty, and the folder if the project is chosen.
    if (!Busy)
        reEnable();
}

void TfmFindInFilesFlat::RunAction(QPushButton *Button)
{
    // FBusy covers a run from this bar, IsSearching one that was started elsewhere. Either way the
    // window's fields are left alone.
    if (FBusy || FWindow.IsSearching())
        return;
    ControlsToFindInFilesDialog();
    // Enter and Ctrl+Enter get here without a button, so the condition that reEnable applies to
    // the buttons is tested again.
    if (FindValue().isEmpty() || edDirectory->currentText().trimmed().isEmpty())
        return;
    QPushButton *target = Button == btnReplaceAll ? FWindow.btnReplaceAll
                          : Button == btnReplace  ? FWindow.btnReplace
                                                  : FWindow.btnFind;
    // Comes before the click because the searchDone handler ignores the signal while FBusy is
    // false. A run that ended within btnFindClick has already cleared the flag, which is why it is
    // tested again below.
    setBusy(true);
    FWindow.btnFindClick(target);
    // Nothing started (a question answered No, a folder that is not there):
    // the bar is idle again at once.
    if (!FWindow.IsSearching() && FBusy)
        searchDone();
}

// The copy runs while FBusy is still set, so the buttons come back just once, in setBusy, with the
// final texts in place.
void TfmFindInFilesFlat::searchDone()
{
    ControlsFromFindInFilesDialog();
    setBusy(false);
}

void TfmFindInFilesFlat::InitializeFields()
{
    rebuildMenu();
    if (isVisible()) {
        QWidget *field = IsMultiLine(FLayout) ? static_cast<QWidget *>(edFind2) : edFind;
        field->setFocus(Qt::OtherFocusReason);
        edFind->lineEdit()->selectAll();
    }
    // The flag suppresses the seed from the editor for one showing and is cleared below. An empty
    // seed keeps the previous search text.
    if (!DoNotInitializeSearchField) {
        const QString seed = GetFindTextFromEditor();
        if (!seed.isEmpty()) {
            edFind->setCurrentText(FirstLineOf(seed));
            edFind2->setPlainText(MemoText(seed));
            edFind->lineEdit()->selectAll();
        }
    }
    DoNotInitializeSearchField = false;
    cbPresCase->setVisible(true);
    reEnable();
    // With false the project is applied without turning its file types into the filter, so showing
    // the bar keeps the filter in use.
    if (rbProject->isChecked())
        ApplyFindInProject(false);
}

// The gap between the two limits stops the layout from flickering during a resize. At 109
// multi-line turns single and at 131 single-line turns multi, while from 110 to 130 the current
// layout stays.
TSearchDialogLayout TfmFindInFilesFlat::LayoutForHeight(TSearchDialogLayout Current, int Height)
{
    if (IsMultiLine(Current))
        return Height < 110 ? TSearchDialogLayout::sdlSingleReplace : Current;
    return Height > 130 ? TSearchDialogLayout::sdlMultiReplace : Current;
}

void TfmFindInFilesFlat::ApplyLayout(TSearchDialogLayout Layout)
{
    // Whatever the command chose, the bar shows the replacement.
    Layout = IsMultiLine(Layout) ? TSearchDialogLayout::sdlMultiReplace
                                 : TSearchDialogLayout::sdlSingleReplace;
    FApplying = true;
    const bool multi = IsMultiLine(Layout);
    // The function wants a drop-down lock to set. The bar has no such flag, so a local one takes
    // its place.
    bool lock = false;
    // FLayout must still hold the old layout here. A memo with "a" and "b" on two lines leaves "a"
    // in the box; going back, the box still matches the memo's first line, so the second line
    // survives.
    CarryTextsAcrossLayouts(edFind, edReplace, edFind2, edReplace2, FLayout, Layout, lock);
    FLayout = Layout;
    edFind->setVisible(!multi);
    edReplace->setVisible(!multi);
    edFind2->setVisible(multi);
    edReplace2->setVisible(multi);
    const double s = DpiScale();
    // The minimum grows with the screen scale: at 1.5 it is 1095 by 135 pixels.
    MainContainerPanel->setMinimumSize(int(730 * s), int(90 * s));
    reEnable();
    FApplying = false;
    // sizeHint depends on FLayout, so the surrounding layout has to ask for it again.
    updateGeometry();
}

QSize TfmFindInFilesFlat::sizeHint() const
{
    // Brings the layout up to date first, so fields just shown or hidden count in the minimum
    // size.
    MainContainerPanel->layout()->activate();
    int height = MainContainerPanel->layout()->minimumSize().height();
    // Multi-line asks for at least 190 pixels at scale 1, or 285 at 1.5. That is well above the
    // 110 below which LayoutForHeight would go back to single-line.
    if (IsMultiLine(FLayout))
        height = std::max(height, int(190 * DpiScale()));
    return QSize(QWidget::sizeHint().width(), height);
}

bool TfmFindInFilesFlat::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(Event);
        if (key->key() == Qt::Key_Escape) {
            // With a list open, Escape is passed on to close that list. The panel closes only when
            // none of the four is showing.
            for (const QComboBox *box : {edFind, edReplace, edDirectory, edFilter})
                if (box->view() && box->view()->isVisible())
                    return false;
            CloseSearchPanel();
            return true;
        }
        // Enter in a memo starts a new line; Ctrl+Enter runs Find.
        if ((Watched == edFind2 || Watched == edReplace2) &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            // The main Return key and the keypad's Enter both count. Returning true keeps the key
            // from the memo, so no line break is added.
            RunAction(btnFind);
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

} // namespace search
