#include "search/infiles/frmFindInFiles.h"

#include "search/find/frmFind.h"
#include "search/find/searchtexts.h"
#include "search/output/pnOutput.h"
#include "search/output/todoresults.h"
#include "search/startup/searchseam.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "platform/AppPaths.h"
#include "shell/common/mz_lists.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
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
#include <QUrl>
#include <QVBoxLayout>

namespace search {

namespace {

// A QPointer, so it turns null by itself when the window is destroyed, whether by
// FreeFindInFilesWindow or by its parent. CreateFindInFilesWindow can then make a new one.
QPointer<TfmFindInFiles> theFindInFilesWindow;

const char kHelpPage[] = "https://www.corvane.app/help/search/dlgfindinfiles.htm";

QString key(const char *Name)
{
    return QString::fromLatin1(foundation::kOptionsKey) + QLatin1String(Name);
}

QStringList comboItems(const QComboBox *Box)
{
    QStringList items;
    for (int i = 0; i < Box->count(); ++i)
        items.append(Box->itemText(i));
    return items;
}

// Puts Text on top of a combo box's list (at most 10), keeping the field's
// text as it is.
void addToHistory(QComboBox *Box, const QString &Text)
{
    if (Text.isEmpty())
        return;
    const QString keep = Box->currentText();
    QStringList items = comboItems(Box);
    TfmFind::AddToHistory(items, Text);
    // Clearing and refilling the list changes the edit text for a moment. The blocker keeps
    // editTextChanged from running ReEnable on those passing states, and the text is put back
    // before it ends.
    const QSignalBlocker block(Box);
    Box->clear();
    Box->addItems(items);
    Box->setCurrentText(keep);
}

// Fills the list only while it is empty, so showing the window again never overwrites entries
// gathered since. The first items added to an empty editable combo box also land in its field,
// hence the saved and restored text.
void loadHistory(QComboBox *Box, const char *Name, bool Portable)
{
    if (Box->count() > 0)
        return;
    QStringList items;
    shell::LoadHistoryListFromRegistry(items, key(Name), Portable);
    const QString keep = Box->currentText();
    const QSignalBlocker block(Box);
    Box->addItems(items);
    Box->setCurrentText(keep);
}

// Stops at one character, so the root "/" survives, while "/src//" becomes "/src".
QString withoutTrailingDelimiter(QString Path)
{
    while (Path.size() > 1 && (Path.endsWith(u'/') || Path.endsWith(u'\\')))
        Path.chop(1);
    return Path;
}

// False when no hook is installed, when the hook reports no project, and when the project has no
// root folder. Callers may therefore use RootFolder without testing it again.
bool findCurrentProject(language::TProjectFolder &Folder)
{
    QString name;
    return language::CurrentProjectHook && language::CurrentProjectHook(name, Folder) &&
           !Folder.RootFolder.isEmpty();
}

// The phrase goes in brackets after the file name in the Replace All message, so it reads on from
// the name and has no capital or full stop.
QString skipReasonText(TSkipReason Reason)
{
    switch (Reason) {
    case TSkipReason::ChangedOnDisk:
        return QStringLiteral("changed on disk since it was searched");
    case TSkipReason::NotLossless:
        return QStringLiteral("holds bytes its encoding cannot write back");
    case TSkipReason::Unencodable:
        return QStringLiteral("cannot store the replacement in its encoding");
    case TSkipReason::WriteFailed:
        return QStringLiteral("could not be written");
    case TSkipReason::Unreadable:
        return QStringLiteral("could not be read");
    }
    return {};
}

} // namespace

// The selection wins; without one, the text the editor's source gives for the cursor position is
// used. Empty when no editor is active, which PrepareShow takes as a sign to leave the search
// field alone.
QString GetFindTextFromEditor()
{
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    if (!e)
        return {};
    QString text = e->GetSelText();
    if (text.isEmpty())
        text = e->EditSource()->GetTextAt(e->CurrentPosition(), true);
    return text;
}

// buildControls must come first, as AlignControls and ReEnable use the widgets it makes.
TfmFindInFiles::TfmFindInFiles(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmFindInFiles"));
    setWindowTitle(strFindInFilesCaption());
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    buildControls();
    TodoPattern = LoadTodoPattern(platform::programFolder() + QStringLiteral("/data"));
    AlignControls(TSearchDialogLayout::sdlSingleFind);
    ReEnable();
}

// The worker is a child of this window, and a QThread must not be destroyed while it runs. So the
// stop is requested first, the signals are cut so that no late batch reaches a half-destroyed
// window, and wait() blocks until the thread has ended. The stop flag is read between files, so
// closing can take as long as the files in progress need.
TfmFindInFiles::~TfmFindInFiles()
{
    if (FWorker) {
        FWorker->RequestStop();
        FWorker->disconnect(this);
        FWorker->wait();
    }
}

void TfmFindInFiles::buildControls()
{
    auto *root = new QHBoxLayout(this);

    SideToolbar = new QToolBar(this);
    SideToolbar->setOrientation(Qt::Vertical);
    SideToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbFind = SideToolbar->addAction(foundation::strFind);
    tbReplace = SideToolbar->addAction(foundation::strReplace);
    tbFindInFiles = SideToolbar->addAction(foundation::strFindInFiles);
    tbReplaceInFiles = SideToolbar->addAction(foundation::strReplaceInFiles);
    SideToolbar->addSeparator();
    tbDock = SideToolbar->addAction(QStringLiteral("Dock"));
    for (QAction *a : {tbFindInFiles, tbReplaceInFiles})
        a->setCheckable(true);
    // Clicking a checkable action flips its check mark, even when it was already the current mode.
    // AlignControls sets both marks again from the layout, so exactly one stays checked.
    connect(tbFindInFiles, &QAction::triggered, this, [this] {
        Replace = false;
        AlignControls(LayoutFor(0, IsMultiLine(CurrentLayout)));
    });
    connect(tbReplaceInFiles, &QAction::triggered, this, [this] {
        Replace = true;
        AlignControls(LayoutFor(1, IsMultiLine(CurrentLayout)));
    });
    // Hands the typed texts over to the other search window. Without a handler nothing happens, so
    // this window is not hidden with nothing to take its place.
    const auto toFindWindow = [this](bool ReplaceMode) {
        if (!OnFindWindow)
            return;
        hide();
        OnFindWindow(ReplaceMode, FindValue(), ReplaceValue());
    };
    connect(tbFind, &QAction::triggered, this, [toFindWindow] { toFindWindow(false); });
    connect(tbReplace, &QAction::triggered, this, [toFindWindow] { toFindWindow(true); });
    connect(tbDock, &QAction::triggered, this, [this] {
        if (OnDock) {
            foundation::Options.Settings.FindDocked = true;
            hide();
            OnDock();
        }
    });
    root->addWidget(SideToolbar);

    auto *body = new QVBoxLayout;
    root->addLayout(body, 1);

    auto *fields = new QGridLayout;
    body->addLayout(fields);
    lbSearch = new QLabel(QStringLiteral("&Search for:"));
    edFind = new QComboBox;
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind->setEditable(true);
    // Without NoInsert, Enter would add the typed text to the list by itself. Entries are to come
    // only through addToHistory, which limits the list and keeps the newest on top.
    edFind->setInsertPolicy(QComboBox::NoInsert);
    edFind2 = new QPlainTextEdit;
    edFind2->setObjectName(QStringLiteral("edFind2"));
    lbReplace = new QLabel(QStringLiteral("Replace wi&th:"));
    edReplace = new QComboBox;
    edReplace->setObjectName(QStringLiteral("edReplace"));
    edReplace->setEditable(true);
    edReplace->setInsertPolicy(QComboBox::NoInsert);
    edReplace2 = new QPlainTextEdit;
    edReplace2->setObjectName(QStringLiteral("edReplace2"));
    for (QPlainTextEdit *m : {edFind2, edReplace2}) {
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Tab moves on to the next control as it does in the single-line fields, so a tab
        // character cannot be typed here.
        m->setTabChangesFocus(true);
    }
    btnRegexpr = new QToolButton;
    btnRegexpr->setText(QStringLiteral("..."));
    btnRegexpr->setToolTip(QStringLiteral("Saved searches"));
    PopupMenu = new QMenu(this);
    // The check boxes are created further down in this function. The lambda reads them through
    // this when the menu item is chosen, by which time they exist.
    PopupMenu->addAction(QStringLiteral("Save Search..."), this, [this] {
        if (TfmFind *f = fmFind())
            f->SaveSearch(FindValue(), Replace, cbPresCase->isChecked(), cbRegExpr->isChecked(),
                          cbWholeWord->isChecked(), cbMatchCase->isChecked(), ReplaceValue());
    });
    PopupMenu->addAction(QStringLiteral("Edit Saved Searches..."), this, [this] {
        if (TfmFind *f = fmFind())
            f->EditSavedSearches(this);
    });
    btnRegexpr->setMenu(PopupMenu);
    btnRegexpr->setPopupMode(QToolButton::InstantPopup);
    lbSearch->setBuddy(edFind);
    lbReplace->setBuddy(edReplace);
    fields->addWidget(lbSearch, 0, 0);
    fields->addWidget(edFind, 0, 1);
    fields->addWidget(edFind2, 1, 1);
    fields->addWidget(btnRegexpr, 0, 2);
    fields->addWidget(lbReplace, 2, 0);
    fields->addWidget(edReplace, 2, 1);
    fields->addWidget(edReplace2, 3, 1);

    auto *options = new QGroupBox(QStringLiteral("Options"));
    auto *ol = new QGridLayout(options);
    cbMatchCase = new QCheckBox(QStringLiteral("&Case sensitive"));
    cbWholeWord = new QCheckBox(QStringLiteral("&Whole words"));
    cbRegExpr = new QCheckBox(QStringLiteral("Reg&ular expressions"));
    cbAdvResults = new QCheckBox(QStringLiteral("&Detailed results"));
    cbPresCase = new QCheckBox(QStringLiteral("&Preserve case"));
    ol->addWidget(cbMatchCase, 0, 0);
    ol->addWidget(cbWholeWord, 1, 0);
    ol->addWidget(cbRegExpr, 2, 0);
    ol->addWidget(cbAdvResults, 0, 1);
    ol->addWidget(cbPresCase, 1, 1);
    body->addWidget(options);

    auto *where = new QGroupBox(QStringLiteral("Where"));
    auto *wl = new QGridLayout(where);
    // Both radio buttons share the group box as parent, which makes them exclusive: checking one
    // unchecks the other.
    rbProject = new QRadioButton(QStringLiteral("Current project"));
    rbFolder = new QRadioButton(QStringLiteral("Folder"));
    rbFolder->setChecked(true);
    auto *lbDir = new QLabel(QStringLiteral("&Look in:"));
    edDirectory = new QComboBox;
    edDirectory->setObjectName(QStringLiteral("edDirectory"));
    edDirectory->setEditable(true);
    edDirectory->setInsertPolicy(QComboBox::NoInsert);
    lbDir->setBuddy(edDirectory);
    btnBrowse = new QPushButton(QStringLiteral("..."));
    btnBrowse->setToolTip(QStringLiteral("Browse"));
    auto *lbFilter = new QLabel(QStringLiteral("F&ile filter:"));
    edFilter = new QComboBox;
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setEditable(true);
    edFilter->setInsertPolicy(QComboBox::NoInsert);
    edFilter->setCurrentText(QStringLiteral("*.*"));
    lbFilter->setBuddy(edFilter);
    cbSubfolders = new QCheckBox(QStringLiteral("Look in s&ubfolders"));
    cbSubfolders->setChecked(true);
    wl->addWidget(rbProject, 0, 0);
    wl->addWidget(rbFolder, 0, 1);
    wl->addWidget(lbDir, 1, 0);
    wl->addWidget(edDirectory, 1, 1);
    wl->addWidget(btnBrowse, 1, 2);
    wl->addWidget(lbFilter, 2, 0);
    wl->addWidget(edFilter, 2, 1);
    wl->addWidget(new QLabel(QStringLiteral("(separate with ;)")), 2, 2);
    wl->addWidget(cbSubfolders, 3, 1);
    body->addWidget(where);

    auto *bottom = new QHBoxLayout;
    cbClose = new QCheckBox(QStringLiteral("Cl&ose when the search is completed"));
    CircularProgress = new QProgressBar;
    CircularProgress->setObjectName(QStringLiteral("CircularProgress"));
    CircularProgress->setTextVisible(true);
    CircularProgress->hide();
    bottom->addWidget(cbClose);
    bottom->addWidget(CircularProgress, 1);
    body->addLayout(bottom);

    auto *buttons = new QVBoxLayout;
    btnFind = new QPushButton(QStringLiteral("&Find"));
    btnFind->setDefault(true);
    btnReplace = new QPushButton(QStringLiteral("&Replace"));
    btnReplaceAll = new QPushButton(QStringLiteral("Replace &All"));
    btnMulti = new QPushButton(foundation::strBtnMultiLine);
    btnClose = new QPushButton(foundation::strClose);
    btnHelp = new QPushButton(QStringLiteral("Help"));
    for (QPushButton *b : {btnFind, btnReplace, btnReplaceAll, btnMulti})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    buttons->addWidget(btnHelp);
    root->addLayout(buttons);

    for (QPushButton *b : {btnFind, btnReplace, btnReplaceAll})
        connect(b, &QPushButton::clicked, this, [this, b] { btnFindClick(b); });
    connect(btnMulti, &QPushButton::clicked, this,
            [this] { AlignControls(LayoutFor(Replace ? 1 : 0, !IsMultiLine(CurrentLayout))); });
    // One button serves as Close and Cancel; setBusy changes its caption along with the flag
    // tested here.
    connect(btnClose, &QPushButton::clicked, this, [this] {
        if (FBusy)
            Stop();
        else
            close();
    });
    connect(btnHelp, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kHelpPage))); });
    connect(btnBrowse, &QPushButton::clicked, this, [this] { browse(); });
    for (QComboBox *c : {edFind, edDirectory})
        connect(c, &QComboBox::editTextChanged, this, [this] { ReEnable(); });
    connect(edFind2, &QPlainTextEdit::textChanged, this, [this] { ReEnable(); });
    // Enter in a find or replacement field runs Find.
    for (QComboBox *c : {edFind, edReplace})
        connect(c->lineEdit(), &QLineEdit::returnPressed, this, [this] {
            if (btnFind->isEnabled())
                btnFindClick(btnFind);
        });
    // clicked comes only from the user, not from setChecked. When InitiateControlValues preselects
    // the project, this does not run, and PrepareShow calls ApplyFindInProject itself with false
    // so that the filter is kept.
    connect(rbProject, &QRadioButton::clicked, this, [this] { ApplyFindInProject(true); });
    connect(rbFolder, &QRadioButton::clicked, this, [this] {
        foundation::Options.Settings.FindCurrentProjectPreselected = false;
        edDirectory->setEnabled(true);
        btnBrowse->setEnabled(true);
        rbFolder->setFocus(Qt::OtherFocusReason);
    });
    // toggled also fires when InitiateControlValues sets the box from this same option; that just
    // writes the value back.
    connect(cbClose, &QCheckBox::toggled, this,
            [](bool On) { foundation::Options.Settings.CloseFindInFiles = On; });
    connect(cbAdvResults, &QCheckBox::toggled, this,
            [](bool On) { foundation::Options.Settings.FindAdvanced = On; });
}

// Switches between find and replace and between single-line and multi-line fields. The texts are
// carried over while CurrentLayout still holds the old layout, since the direction of the change
// decides what is copied. ReEnable comes after the update because FindValue reads a different
// field in each layout.
void TfmFindInFiles::AlignControls(TSearchDialogLayout Layout)
{
    const bool multi = IsMultiLine(Layout);
    const bool replace = IsReplaceLayout(Layout);
    CarryTextsAcrossLayouts(edFind, edReplace, edFind2, edReplace2, CurrentLayout, Layout,
                            FlagLockDropDown);
    CurrentLayout = Layout;
    edFind->setVisible(!multi);
    edFind2->setVisible(multi);
    edReplace->setVisible(replace && !multi);
    edReplace2->setVisible(replace && multi);
    lbReplace->setVisible(replace);
    btnReplace->setVisible(replace);
    btnReplaceAll->setVisible(replace);
    cbPresCase->setVisible(replace);
    // Find stays in both modes and is the default, as Enter in a field is Find.
    btnMulti->setText(multi ? foundation::strBtnSingleLine : foundation::strBtnMultiLine);
    tbFindInFiles->setChecked(!replace);
    tbReplaceInFiles->setChecked(replace);
    ReEnable();
    adjustSize();
}

// The multi-line field gives its line breaks as a bare line feed, so they are widened to CR LF:
// "a" and "b" on two lines give "a\r\nb". The single-line text is returned as typed, blanks
// included.
QString TfmFindInFiles::FindValue() const
{
    return IsMultiLine(CurrentLayout) ? edFind2->toPlainText().replace(u'\n', QLatin1String("\r\n"))
                                      : edFind->currentText();
}

QString TfmFindInFiles::ReplaceValue() const
{
    return IsMultiLine(CurrentLayout)
               ? edReplace2->toPlainText().replace(u'\n', QLatin1String("\r\n"))
               : edReplace->currentText();
}

// The four lists are read straight from the combo boxes, newest first. They are filled by
// loadHistories on the way to the first show, not by the constructor.
QStringList TfmFindInFiles::FindHistory() const
{
    return comboItems(edFind);
}
QStringList TfmFindInFiles::ReplaceHistory() const
{
    return comboItems(edReplace);
}
QStringList TfmFindInFiles::DirectoryHistory() const
{
    return comboItems(edDirectory);
}
QStringList TfmFindInFiles::FilterHistory() const
{
    return comboItems(edFilter);
}

// Leaves the buttons alone during a run, when setBusy has disabled them; setBusy calls this again
// at the end. The folder is trimmed before the test but the search text is not, so a single space
// can be searched for.
void TfmFindInFiles::ReEnable()
{
    if (FBusy)
        return;
    const bool ok = !FindValue().isEmpty() && !edDirectory->currentText().trimmed().isEmpty();
    for (QPushButton *b : {btnFind, btnReplace, btnReplaceAll})
        b->setEnabled(ok);
}

void TfmFindInFiles::loadHistories()
{
    const bool portable = foundation::PortableMode;
    loadHistory(edFind, "MRU\\FindInFiles", portable);
    loadHistory(edReplace, "MRU\\ReplaceInFiles", portable);
    // Folders are kept in the registry itself, in the portable path form.
    if (edDirectory->count() == 0) {
        QStringList folders;
        shell::LoadHistoryListFromRegistry(folders, key("MRU\\FindDirectory"), false);
        const QString keep = edDirectory->currentText();
        // As in loadHistory, the first folder added would replace the text of the field, so the
        // text is saved and signals are held back. The paths are expanded here because loadHistory
        // would show them in their stored form.
        const QSignalBlocker block(edDirectory);
        for (const QString &f : folders)
            edDirectory->addItem(foundation::ExpandPortablePath(f));
        edDirectory->setCurrentText(keep);
    }
    // Unlike the other fields, this one takes over the newest stored entry in place of the initial
    // "*.*". That happens only when the list is first filled, so a filter typed later survives
    // hiding and showing the window.
    if (edFilter->count() == 0) {
        loadHistory(edFilter, "MRU\\FindFilter", portable);
        if (edFilter->count() > 0)
            edFilter->setCurrentIndex(0);
    }
}

// Runs at each show, so it must respect what the user left behind: histories load only into empty
// lists, and the folder is proposed only when the field is empty.
void TfmFindInFiles::InitiateControlValues()
{
    loadHistories();
    if (TfmFind *f = fmFind())
        f->LoadPopupValues(PopupMenu, [this](int Tag) { menuClick(Tag); });
    if (edDirectory->currentText().isEmpty())
        if (documents::TChildForm *child = documents::GetActiveChild();
            child && !child->FName.isEmpty() && QFileInfo(child->FName).isAbsolute())
            edDirectory->setCurrentText(
                withoutTrailingDelimiter(QFileInfo(child->FName).absolutePath()));
    cbClose->setChecked(foundation::Options.Settings.CloseFindInFiles);
    cbAdvResults->setChecked(foundation::Options.Settings.FindAdvanced);
    language::TProjectFolder project;
    // The stored preference for the project gives way when the last search of this window ran in a
    // chosen folder; otherwise showing the window again would switch the user back to the project.
    if (foundation::Options.Settings.FindCurrentProjectPreselected && findCurrentProject(project) &&
        !LastSearchedFolder)
        rbProject->setChecked(true);
}

// Passes setters for both the single-line and the multi-line fields, so a saved search can be
// filled in whichever layout is showing.
void TfmFindInFiles::menuClick(int Tag)
{
    TfmFind *f = fmFind();
    if (!f)
        return;
    TFindFieldTargets t;
    t.SetFind = [this](const QString &S) { edFind->setCurrentText(S); };
    t.SetFind2 = [this](const QString &S) { edFind2->setPlainText(S); };
    t.SetReplace = [this](const QString &S) { edReplace->setCurrentText(S); };
    t.SetReplace2 = [this](const QString &S) { edReplace2->setPlainText(S); };
    t.SetPreserveCase = [this](bool B) { cbPresCase->setChecked(B); };
    t.SetRegex = [this](bool B) { cbRegExpr->setChecked(B); };
    t.SetWholeWords = [this](bool B) { cbWholeWord->setChecked(B); };
    t.SetCaseSensitive = [this](bool B) { cbMatchCase->setChecked(B); };
    t.Focus = [this] { edFind->setFocus(Qt::OtherFocusReason); };
    f->LoadSavedSearch(Tag, t);
}

// Brings the window up to date before it is shown. The mode comes from Replace, which the caller
// sets beforehand, while the single-line or multi-line choice is kept from the last use.
void TfmFindInFiles::PrepareShow()
{
    AlignControls(LayoutFor(Replace ? 1 : 0, IsMultiLine(CurrentLayout)));
    InitiateControlValues();
    // DoNotInitializeSearchField holds for one show only: it is cleared below, so the next show
    // takes its text from the editor again.
    if (!DoNotInitializeSearchField) {
        const QString seed = GetFindTextFromEditor();
        if (!seed.isEmpty()) {
            // A seed with a carriage return spans lines and would be cut in the single-line field,
            // so the layout changes first. For "foo\r\nbar" the single-line field gets only the
            // first line, and the multi-line one is given the whole seed.
            if (seed.contains(u'\r') && !IsMultiLine(CurrentLayout))
                AlignControls(LayoutFor(Replace ? 1 : 0, true));
            FlagLockDropDown = true;
            edFind->setCurrentText(FirstLineOf(seed));
            edFind2->setPlainText(MemoText(seed));
            FlagLockDropDown = false;
        }
    }
    DoNotInitializeSearchField = false;
    QWidget *field = IsMultiLine(CurrentLayout) ? static_cast<QWidget *>(edFind2) : edFind;
    field->setFocus(Qt::OtherFocusReason);
    edFind->lineEdit()->selectAll();
    ReEnable();
    // Comes last, as it can replace the folder, or show a message and fall back to Folder when the
    // project is gone. False leaves the user's filter as it is.
    if (rbProject->isChecked())
        ApplyFindInProject(false);
}

void TfmFindInFiles::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
}

// Makes the folder field follow the project and locks it, since the project alone decides the
// folder then. MustSetFilter also takes over the project's file types, unless they are empty. With
// no usable project the choice falls back to Folder, and the stored preference is cleared so that
// the next show does not repeat the message.
void TfmFindInFiles::ApplyFindInProject(bool MustSetFilter)
{
    foundation::Options.Settings.FindCurrentProjectPreselected = rbProject->isChecked();
    if (!rbProject->isChecked())
        return;
    language::TProjectFolder project;
    if (findCurrentProject(project)) {
        edDirectory->setEnabled(false);
        btnBrowse->setEnabled(false);
        edDirectory->setCurrentText(withoutTrailingDelimiter(project.RootFolder));
        if (MustSetFilter && !project.FileTypes.isEmpty())
            edFilter->setCurrentText(project.FileTypes);
        return;
    }
    foundation::ShowMessage(foundation::strNoProjectSelected, foundation::MessageKind::Information);
    rbFolder->setChecked(true);
    foundation::Options.Settings.FindCurrentProjectPreselected = false;
    edDirectory->setEnabled(true);
    btnBrowse->setEnabled(true);
}

void CarryTextsAcrossLayouts(QComboBox *Find, QComboBox *Replace, QPlainTextEdit *Find2,
                             QPlainTextEdit *Replace2, TSearchDialogLayout Old,
                             TSearchDialogLayout Layout, bool &LockDropDown)
{
    // The multi-line text is replaced only if its first line no longer matches the single-line
    // field. With "a", "b" on two lines, going to single-line shows "a"; going back unchanged
    // keeps both lines, but after editing the field to "c" the multi-line text becomes "c". A
    // plain copy would lose the lines that the single-line field cannot show.
    if (IsMultiLine(Layout) && !IsMultiLine(Old)) {
        if (FirstLineOf(Find2->toPlainText()) != Find->currentText())
            Find2->setPlainText(Find->currentText());
        if (FirstLineOf(Replace2->toPlainText()) != Replace->currentText())
            Replace2->setPlainText(Replace->currentText());
    } else if (!IsMultiLine(Layout) && IsMultiLine(Old)) {
        // The flag is raised only around these two assignments, so code that shares it can tell a
        // carried text from a typed one.
        LockDropDown = true;
        Find->setCurrentText(FirstLineOf(Find2->toPlainText()));
        Replace->setCurrentText(FirstLineOf(Replace2->toPlainText()));
        LockDropDown = false;
    }
}

// Returns an empty string when the dialog is cancelled, which callers must not store as a folder.
QString BrowseSearchFolder(QWidget *Parent, const QString &Start)
{
    const QString folder =
        QFileDialog::getExistingDirectory(Parent, foundation::strSelectFolder, Start);
    return folder.isEmpty() ? QString()
                            : withoutTrailingDelimiter(QDir::toNativeSeparators(folder));
}

void TfmFindInFiles::browse()
{
    const QString folder = BrowseSearchFolder(this, edDirectory->currentText());
    if (!folder.isEmpty())
        edDirectory->setCurrentText(folder);
    edDirectory->setFocus(Qt::OtherFocusReason);
}

void TfmFindInFiles::btnFindClick(QPushButton *Sender)
{
    if (FBusy)
        return;
    // The clicked button alone decides the kind of run. Enter in a field passes btnFind, so it
    // runs a plain search even in the replace layout.
    const TSearchType type = Sender == btnReplaceAll ? TSearchType::stReplaceAll
                             : Sender == btnReplace  ? TSearchType::stReplace
                                                     : TSearchType::stFind;
    // Asked before the other checks, with No as the preset answer, because Replace All writes to
    // the files without showing the hits first.
    if (type == TSearchType::stReplaceAll &&
        foundation::AskQuestion(foundation::strReplaceAllWarning, foundation::PromptButtons::YesNo,
                                foundation::MessageKind::Warning, foundation::PromptAnswer::No,
                                strReplaceInFilesCaption()) != foundation::PromptAnswer::Yes)
        return;
    if (FindValue().isEmpty() || edDirectory->currentText().trimmed().isEmpty())
        return;
    if (!QFileInfo(edDirectory->currentText().trimmed()).isDir()) {
        foundation::ShowMessage(foundation::strFolderNotExist, foundation::MessageKind::Information,
                                strFindInFilesCaption());
        edDirectory->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Multi-line texts are left out of the drop-down lists, whose entries are single lines.
    // ExecuteSearch still passes them to AddRecentFind.
    if (!IsMultiLine(CurrentLayout)) {
        addToHistory(edFind, edFind->currentText());
        if (Replace)
            addToHistory(edReplace, edReplace->currentText());
    }
    addToHistory(edDirectory, edDirectory->currentText().trimmed());
    addToHistory(edFilter, edFilter->currentText());
    ExecuteSearch(type);
}

// FBusy is set first because ReEnable, called at the end of a run, returns at once while it is
// true.
void TfmFindInFiles::setBusy(bool Busy)
{
    FBusy = Busy;
    CircularProgress->setVisible(Busy);
    if (Busy) {
        // A range from 0 to 0 makes the bar show activity without a percentage, as the number of
        // files is not known yet. takeBatch sets a real range once it is.
        CircularProgress->setRange(0, 0);
        CircularProgress->setFormat(QStringLiteral("Listing files..."));
    }
    btnClose->setText(Busy ? foundation::strCancel : foundation::strClose);
    // Everything that describes the search is locked so that it cannot drift from the request in
    // progress. btnClose is left out because it is the Cancel button during a run.
    for (QWidget *w : std::initializer_list<QWidget *>{
             btnFind,      btnReplace, btnReplaceAll, btnBrowse,   cbSubfolders,
             edDirectory,  edFilter,   cbMatchCase,   cbWholeWord, cbRegExpr,
             cbAdvResults, cbPresCase, edFind,        edFind2,     edReplace,
             edReplace2,   rbProject,  rbFolder,      btnRegexpr,  btnMulti})
        w->setEnabled(!Busy);
    // The loop has just enabled everything, which is too much: the folder stays locked while the
    // project is chosen, and the search buttons need a text and a folder.
    if (!Busy) {
        const bool project = rbProject->isChecked();
        edDirectory->setEnabled(!project);
        btnBrowse->setEnabled(!project);
        ReEnable();
    }
}

// Expects input that btnFindClick has checked, and no run in progress. The settings are first
// copied to the Last fields, then shared through LastFileSearch and the recent searches, and the
// request is built from the same copies so that all of them agree.
void TfmFindInFiles::ExecuteSearch(TSearchType SearchType)
{
    LastSearch = FindValue();
    LastReplace = ReplaceValue();
    LastMatchCase = cbMatchCase->isChecked();
    LastPresCase = cbPresCase->isChecked();
    LastRegExpr = cbRegExpr->isChecked();
    // The option is dropped when the text cannot be matched as whole words: "foo" keeps it, "foo
    // bar" loses it because of the space. The recorded search then shows what was really run.
    LastWholeWord = cbWholeWord->isChecked() && WholeWordsApply(LastSearch);
    LastSearchedFolder = rbFolder->isChecked();

    TLastFileSearch &last = LastFileSearch();
    last.FindText = LastSearch;
    last.ReplaceText = LastReplace;
    last.Replace = SearchType != TSearchType::stFind;
    last.CaseSensitive = LastMatchCase;
    last.WholeWords = LastWholeWord;
    last.PreserveCase = LastPresCase;
    last.Regex = LastRegExpr;

    if (TfmFind *f = fmFind())
        f->AddRecentFind(LastSearch, SearchType != TSearchType::stFind, LastPresCase, LastRegExpr,
                         LastWholeWord, LastMatchCase, LastReplace);

    TFileSearchRequest r;
    r.Folder = edDirectory->currentText().trimmed();
    r.Filter = edFilter->currentText().trimmed();
    r.Recursive = cbSubfolders->isChecked();
    r.Type = SearchType;
    r.FindText = LastSearch;
    r.ReplaceText = LastReplace;
    r.MatchCase = LastMatchCase;
    r.WholeWord = LastWholeWord;
    r.Regex = LastRegExpr;
    r.PresCase = LastPresCase;
    r.Fragments = cbAdvResults->isChecked();
    language::TProjectFolder project;
    if (rbProject->isChecked() && findCurrentProject(project)) {
        // QDir compares folders rather than strings, so a different spelling of the same path
        // still matches. If the current project has changed since the folder was filled in, the
        // two differ and the new project's exclusions are not applied to the old folder.
        const QString root = withoutTrailingDelimiter(project.RootFolder);
        // The project's exclusions are relative to its root; the search
        // folder is that root.
        if (QDir(root) == QDir(r.Folder))
            for (const QString &m : project.ExcludeFilters)
                r.ExcludeMasks.append(m);
    }

    FRunTodo = false;
    FRunType = SearchType;
    // Find and Replace both list their hits in the panel. Replace All shows none; finishRun
    // reports it in a message instead.
    if (SearchType != TSearchType::stReplaceAll) {
        ShowOutputPanel(false);
        if (TpnOutput *p = pnOutput()) {
            p->Initialize2(TOutputPaneItems::opiFindResults, 0);
            p->Results()->SetBaseFolder(r.Folder);
        }
    }
    startWorker(r);
}

// Searches a project for to-do items without reading the window's fields or changing the last
// search. A call during another run is dropped without a message.
void TfmFindInFiles::ToDoSearch(const language::TProjectFolder &Proj)
{
    if (FBusy)
        return;
    hide();
    TFileSearchRequest r;
    r.Folder = withoutTrailingDelimiter(Proj.RootFolder);
    r.Filter = Proj.FileTypes;
    r.Recursive = true;
    for (const QString &m : Proj.ExcludeFilters)
        r.ExcludeMasks.append(m);
    r.Todo = true;
    r.FindText = TodoPattern;
    r.MatchCase = true;
    r.Regex = true;
    FRunTodo = true;
    FRunType = TSearchType::stFind;
    ShowOutputPanel(false);
    if (TpnOutput *p = pnOutput())
        p->Initialize2(TOutputPaneItems::opiTodo, 0);
    startWorker(r);
}

// Both callers make sure that no run is in progress; a second worker would take over FWorker and
// leave the first one out of reach of Stop. The signals are sent from the worker's thread and
// arrive queued, so the handlers may touch the widgets.
void TfmFindInFiles::startWorker(const TFileSearchRequest &Request)
{
    setBusy(true);
    FLastSummary = {};
    auto *worker = new TFileSearchWorker(Request, this);
    FWorker = worker;
    // Each signal may find several batches to take, or none that an earlier one left.
    connect(worker, &TFileSearchWorker::batchReady, this, [this, worker] {
        for (const TFileSearchBatch &batch : worker->TakeBatches())
            takeBatch(batch);
    });
    // wait() lets the thread finish before the object goes. Batches still left are shown before
    // the summary replaces the running counts. The worker is freed with deleteLater because its
    // own signal is being handled, and FWorker is cleared before finishRun, whose callbacks may
    // start another run.
    connect(worker, &TFileSearchWorker::searchFinished, this, [this, worker] {
        worker->wait();
        for (const TFileSearchBatch &batch : worker->TakeBatches())
            takeBatch(batch);
        const TFileSearchSummary summary = worker->TakeSummary();
        worker->deleteLater();
        FWorker = nullptr;
        finishRun(summary);
    });
    worker->start();
}

void TfmFindInFiles::takeBatch(const TFileSearchBatch &Batch)
{
    // Batches carry only their own counts, so the sum is built up here: after batches of 50 and 30
    // files out of 120, the bar stands at 80 and reads "80 of 120 files".
    FLastSummary.Files += Batch.FilesSearched;
    // Files are searched while the rest are still being listed: the total
    // is known once the listing is over.
    if (Batch.FilesTotal > 0) {
        if (CircularProgress->maximum() != Batch.FilesTotal)
            CircularProgress->setRange(0, Batch.FilesTotal);
        CircularProgress->setValue(std::min(Batch.FilesTotal, FLastSummary.Files));
        CircularProgress->setFormat(
            QStringLiteral("%1 of %2 files").arg(FLastSummary.Files).arg(Batch.FilesTotal));
    } else if (Batch.FilesSearched > 0) {
        CircularProgress->setFormat(QString::number(FLastSummary.Files) + u' ' +
                                    foundation::strFilesSearched);
    }
    TpnOutput *p = pnOutput();
    // Progress has been shown by now; the rest needs the panel, which may not exist, and hits that
    // Replace All does not list.
    if (!p || FRunType == TSearchType::stReplaceAll)
        return;
    if (FRunTodo) {
        std::vector<TTodoItem> items;
        int matches = 0;
        for (const TFileSearchHit &h : Batch.Hits) {
            matches += int(h.Todos.size());
            items.insert(items.end(), h.Todos.begin(), h.Todos.end());
        }
        // The panel can refuse more items, and then the search is stopped rather than run on for
        // nothing. The matches were counted above because the list is moved away here.
        if (!items.empty() && !p->AddTodoItems(std::move(items)))
            Stop();
        p->CountSearchedFiles(Batch.FilesSearched, matches, Batch.MatchFiles, Batch.Excluded);
        return;
    }
    std::vector<TFindFile> files;
    files.reserve(Batch.Hits.size());
    // setBusy disables this box during a run, so the user cannot change it between the request and
    // its batches.
    const bool fragments = cbAdvResults->isChecked();
    QString longest;
    for (const TFileSearchHit &h : Batch.Hits) {
        if (fragments && h.File.itCount > 0)
            ++p->gLoadExpandedTree;
        const QString shown = p->Results()->DisplayName(h.File);
        if (shown.size() > longest.size())
            longest = shown;
        files.push_back(h.File);
    }
    if (!files.empty()) {
        // The longest name of the batch, counted in characters, stands for all of them, so the
        // column is adjusted once per batch rather than once per file.
        p->WidenLocationColumn(longest);
        p->gResultTypeLoaded = fragments ? 1 : 2;
        p->Results()->AddFiles(std::move(files));
        emit p->resultsChanged();
    }
    // Also called for batches without a hit, so the panel's counts keep moving while nothing is
    // found.
    p->CountSearchedFiles(Batch.FilesSearched, Batch.Matches, Batch.MatchFiles, Batch.Excluded);
}

// Ends every run, including stopped ones and those with a bad pattern. The controls are released
// before any message appears, and searchDone goes out last, when the window's state is settled.
void TfmFindInFiles::finishRun(const TFileSearchSummary &Summary)
{
    FLastSummary = Summary;
    setBusy(false);
    if (Summary.PatternError)
        foundation::ShowMessage(strRegexError(), foundation::MessageKind::Information,
                                strFindCaption());
    TpnOutput *p = pnOutput();
    if (FRunType == TSearchType::stReplaceAll) {
        QString text = strReplacementsMade().arg(Summary.Replacements);
        // Each file left alone gets its own line, such as "a.txt (could not be written: disk
        // full)"; without a detail the part from the colon on is dropped.
        if (!Summary.Skipped.empty()) {
            text += QStringLiteral("\r\n\r\nThese files were left as they were:");
            for (const TSkippedFile &s : Summary.Skipped)
                text += QStringLiteral("\r\n") + s.FileName + QStringLiteral(" (") +
                        skipReasonText(s.Reason) +
                        (s.Detail.isEmpty() ? QString() : QStringLiteral(": ") + s.Detail) + u')';
        }
        foundation::ShowMessage(text, foundation::MessageKind::Information, windowTitle());
    } else if (p) {
        if (Summary.Files == 0) {
            if (FRunTodo)
                p->vstLoadTodo_UpdateStatus(0, Summary.Excluded, 3, 0);
            else
                p->vstAddLoadTree_UpdateStatus(0, Summary.Excluded, 3, 0);
        }
        if (FRunTodo)
            p->vstLoadTodo_UpdateStatus(0, Summary.Excluded, 0, 0);
        else
            p->vstAddLoadTree_UpdateStatus(0, Summary.Excluded, 0, 0);
        p->AddMessage(QStringLiteral("Matches found: %1").arg(Summary.Matches), 0);
    }
    // A stopped search leaves the window open so that the user can change it and try again. A
    // to-do search hid the window at its start, so the option does not concern it.
    if (cbClose->isChecked() && !FRunTodo && !Summary.Stopped)
        close();
    // Also called after a stopped Replace All, because files written before the stop stay changed.
    if (FRunType == TSearchType::stReplaceAll && OnFilesChanged)
        OnFilesChanged();
    emit searchDone();
}

// Only asks for the stop. The window stays busy, and batches may still arrive, until
// searchFinished brings the run to its normal end.
void TfmFindInFiles::Stop()
{
    if (FWorker)
        FWorker->RequestStop();
}

// Ignoring the event keeps the window alive with its texts, lists and layout, so close() here
// means no more than hiding.
void TfmFindInFiles::closeEvent(QCloseEvent *Event)
{
    // The window hides between uses; a running search goes on.
    Event->ignore();
    hide();
}

void TfmFindInFiles::keyPressEvent(QKeyEvent *Event)
{
    // Handled before the base class, which would dismiss the dialog on Escape even during a run.
    // The first Escape therefore cancels the search, and one pressed when idle hides the window.
    if (Event->key() == Qt::Key_Escape) {
        if (FBusy)
            Stop();
        else
            hide();
        return;
    }
    QDialog::keyPressEvent(Event);
}

// Null before CreateFindInFilesWindow and after the window is destroyed, so callers must check it.
TfmFindInFiles *fmFindInFiles()
{
    return theFindInFilesWindow;
}

// There is one window at a time: if it exists it is returned as it is, and Parent is not used.
TfmFindInFiles *CreateFindInFilesWindow(QWidget *Parent)
{
    if (!theFindInFilesWindow)
        theFindInFilesWindow = new TfmFindInFiles(Parent);
    return theFindInFilesWindow;
}

// Deleting null does nothing, so this may be called without a window. With a search running, the
// destructor stops it and waits for its thread.
void FreeFindInFilesWindow()
{
    delete theFindInFilesWindow.data();
}

} // namespace search
