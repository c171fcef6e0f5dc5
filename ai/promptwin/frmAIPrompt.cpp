/*
 * Collects a prompt, a mode, a model and a list of files in one dialog, and passes them on when
 * the user submits. ShowAIPrompt reuses a single shared window, while ShowAIPromptWithCallback and
 * OpenEditMessageWindow create windows that free themselves. A show function calls Reset first and
 * then sets up the window, because Reset wipes the files and the callback. Submitting goes through
 * btnSubmitClick, which closes the window and then runs either the callback or the request for the
 * checked mode. Pasted pictures and dropped files go into the window's picker and reach
 * FilesToSend only when the user accepts that picker.
 */
#include "ai/promptwin/frmAIPrompt.h"

#include "ai/conversation/aiconversation.h"
#include "ai/filepicker/frmAIAddFile.h"
#include "ai/frontend/aifrontend.h"
#include "ai/frontend/aiseams.h"
#include "ai/models/aimodels.h"
#include "ai/savedprompts/savedprompts.h"
#include "foundation/constants.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "foundation/sysprocs.h"
#include "language/index/externalLibraryAPI_scanner.h"
#include "shell/actions/dmActions.h"
#include "shell/common/mz_forms.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/preferences/frmPreferences.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <stdexcept>

namespace ai {

namespace {

// The one window that ShowAIPrompt reuses. The QPointer turns null by itself when the window is
// destroyed, for example together with its parent, so the next command creates a new one instead
// of using a dangling pointer.
QPointer<TfmAIPrompt> &sharedWindow()
{
    static QPointer<TfmAIPrompt> window;
    return window;
}

// Neither show function runs inside the other (a message box of one can
// let a second command in).
bool &showGuard()
{
    static bool guard = false;
    return guard;
}

// Holds the show flag for one scope. Entered is initialised before the body sets the flag, so it
// is true only for the outermost guard. Only that guard clears the flag again; a refused inner
// call must leave it set for the outer one that is still running.
struct TGuard {
    bool Entered;
    TGuard() : Entered(!showGuard()) { showGuard() = true; }
    ~TGuard()
    {
        if (Entered)
            showGuard() = false;
    }
};

// The document hooks are optional, so each helper here tests that a hook is set before calling it.
// An unset hook counts as no document.
bool promptHasDocument()
{
    const TAIDocumentAccess &d = DocumentAccess();
    return d.HasDocument && d.HasDocument();
}

// An empty selection counts as none, and so does a missing document.
bool hasSelection()
{
    const TAIDocumentAccess &d = DocumentAccess();
    return promptHasDocument() && d.SelectedText && !d.SelectedText().isEmpty();
}

void focusEditor()
{
    const TAIDocumentAccess &d = DocumentAccess();
    if (promptHasDocument() && d.FocusEditor)
        d.FocusEditor();
}

// Without an account nothing goes to the service: the user is offered the
// account page instead.
bool loggedIn()
{
    if (!foundation::Options.Tools.AccountToken.isEmpty())
        return true;
    // The result is false even when the user agrees to open the account page: the command that
    // asked is dropped and has to be given again.
    if (foundation::AskQuestion(foundation::strToUseAIYouNeedAccount,
                                foundation::PromptButtons::OkCancel,
                                foundation::MessageKind::Question, foundation::PromptAnswer::Ok,
                                QString()) == foundation::PromptAnswer::Ok)
        shell::ShowAccountPreferences(shell::Mirovel());
    return false;
}

// Null when the shared actions do not exist or hold no such name, so callers test the result
// before adding it to a toolbar.
QAction *promptCommand(const char *Name)
{
    shell::TDataActions *actions = shell::TDataActions::Instance();
    return actions ? actions->Action(QString::fromLatin1(Name)) : nullptr;
}

} // namespace

TfmAIPrompt *SharedPromptWindow()
{
    return sharedWindow();
}

// Both submit paths call this before the text leaves the window, so the prompt is remembered
// whatever becomes of the request.
void RememberSentPrompt(const QString &Text, const QStringList &Files)
{
    PromptStore().AddRecentPrompt(Text);
    for (const QString &f : Files)
        AddRecentlySentFile(f);
}

void RestorePickerBounds(QWidget *Picker)
{
    const foundation::TWindowRect &r = foundation::Options.AIAddFile;
    shell::TFormBounds b{r.Left, r.Top, r.Width, r.Height, r.Maximized, r.Known};
    shell::RestoreFormBounds(b, Picker);
}

TfmAIPrompt::TfmAIPrompt(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmAIPrompt"));
    setWindowTitle(QStringLiteral("AI Prompt"));
    // A dialog rather than a tool window: a tool window shares the main
    // window's shortcuts, and the main menu's Alt+A would take the key of
    // "Add files".
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(480, 120);
    resize(601, 129);
    setAcceptDrops(true);

    SideToolbar = new QToolBar(this);
    SideToolbar->setObjectName(QStringLiteral("SideToolbar"));
    SideToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // An action group is exclusive by default: checking one mode unchecks the one before it.
    auto *modes = new QActionGroup(this);
    const auto mode = [&](const char *Name, const QString &Caption) {
        QAction *a = SideToolbar->addAction(Caption);
        a->setObjectName(QString::fromLatin1(Name));
        a->setCheckable(true);
        modes->addAction(a);
        return a;
    };
    tbAsk = mode("tbAsk", QStringLiteral("Ask Anything"));
    tbAsk->setChecked(true);
    tbWrite = mode("tbWrite", QStringLiteral("Write Code"));
    tbWrite->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    tbWrite->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut's context covers the widgets the action was added to and their children. On the
    // toolbar alone it would not work while the editor has the focus, so the action is added to
    // the dialog as well.
    addAction(tbWrite);
    tbModify = mode("tbModify", QStringLiteral("Modify"));
    SideToolbar->addSeparator();
    tbFollowup = mode("tbFollowup", QStringLiteral("Followup"));
    SideToolbar->addSeparator();
    for (const char *name : {"ActAITools", "ActAIToolsDisable"})
        if (QAction *a = promptCommand(name))
            SideToolbar->addAction(a);

    edQuery = new QPlainTextEdit(this);
    edQuery->setObjectName(QStringLiteral("edQuery"));
    edQuery->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DefaultPlaceholderText = foundation::strAIEnterPrompt;
    edQuery->setPlaceholderText(DefaultPlaceholderText);
    // The filter sees Enter, Escape and paste before the editor does, which would otherwise insert
    // line breaks itself.
    edQuery->installEventFilter(this);

    // The overlay is a child of the editor and belongs to no layout, so dragEnterEvent has to size
    // it each time before showing it.
    pnlOverlay = new QLabel(QStringLiteral("Drop files here"), edQuery);
    pnlOverlay->setObjectName(QStringLiteral("pnlOverlay"));
    static_cast<QLabel *>(pnlOverlay)->setAlignment(Qt::AlignCenter);
    pnlOverlay->setStyleSheet(
        QStringLiteral("background: palette(base); border: 2px dashed gray; color: gray;"));
    pnlOverlay->hide();

    auto *help = new QToolButton(this);
    help->setObjectName(QStringLiteral("btnHelp"));
    help->setText(QStringLiteral("?"));
    help->setToolTip(QStringLiteral("Help"));
    btnFavorites = new QToolButton(this);
    btnFavorites->setObjectName(QStringLiteral("btnFavorites"));
    btnFavorites->setText(QStringLiteral("\u2605"));
    btnFavorites->setToolTip(QStringLiteral("Saved Prompts"));
    PopupMenu = new QMenu(this);
    QAction *save = PopupMenu->addAction(QStringLiteral("Save Prompt..."));
    save->setObjectName(QStringLiteral("miSavePrompt"));
    QAction *edit = PopupMenu->addAction(QStringLiteral("Edit Saved Prompts..."));
    edit->setObjectName(QStringLiteral("miEditSavedPrompts"));
    cbxAIEngine = new QComboBox(this);
    cbxAIEngine->setObjectName(QStringLiteral("cbxAIEngine"));
    cbxAIEngine->setMaxVisibleItems(16);
    lbFilesAdded = new QLabel(this);
    lbFilesAdded->setObjectName(QStringLiteral("lbFilesAdded"));
    lbFilesAdded->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbFilesAdded->hide();
    btnAddFiles = new QPushButton(QStringLiteral("&Add files..."), this);
    btnAddFiles->setObjectName(QStringLiteral("btnAddFiles"));
    // In a dialog a push button is auto-default and would take Enter when focused. Turning that
    // off keeps Submit as the default button.
    btnAddFiles->setAutoDefault(false);
    btnSubmit = new QPushButton(QStringLiteral("&Submit"), this);
    btnSubmit->setObjectName(QStringLiteral("btnSubmit"));
    btnSubmit->setDefault(true);
    btnSubmit->setEnabled(false);

    auto *top = new QHBoxLayout;
    top->addWidget(help);
    top->addWidget(btnFavorites);
    top->addWidget(cbxAIEngine);
    top->addStretch(1);
    top->addWidget(lbFilesAdded);
    top->addWidget(btnAddFiles);
    top->addWidget(btnSubmit);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->addWidget(SideToolbar);
    layout->addWidget(edQuery, 1);
    layout->addLayout(top);

    connect(edQuery, &QPlainTextEdit::textChanged, this, &TfmAIPrompt::edQueryChange);
    connect(btnSubmit, &QPushButton::clicked, this, &TfmAIPrompt::btnSubmitClick);
    connect(btnAddFiles, &QPushButton::clicked, this, &TfmAIPrompt::btnAddFilesClick);
    connect(btnFavorites, &QToolButton::clicked, this, [this] {
        PopupMenu->popup(btnFavorites->mapToGlobal(btnFavorites->rect().bottomLeft()));
    });
    connect(help, &QToolButton::clicked, this, [] {
        QDesktopServices::openUrl(
            QUrl(foundation::ProductURLs.strURLHelp + QStringLiteral("ai/index.htm")));
    });
    connect(save, &QAction::triggered, this, [this] {
        SavePromptAs(PromptStore(), edQuery->toPlainText().trimmed());
        RebuildPromptMenu();
    });
    connect(edit, &QAction::triggered, this, [this] {
        EditSavedPrompts(PromptStore(), this);
        RebuildPromptMenu();
    });
    // This is the only placement, done after resize because the centring uses the width. The
    // shared window therefore stays where the user moved it when it is shown again.
    placeOverEditor();
}

TfmAIPrompt::~TfmAIPrompt()
{
    freePicker();
}

// Can be called repeatedly: deleting null does nothing, and the pointer is cleared so that
// EnsurePicker knows to build a new picker.
void TfmAIPrompt::freePicker()
{
    delete fmAIAddFileLocal;
    fmAIAddFileLocal = nullptr;
}

void TfmAIPrompt::RebuildPromptMenu()
{
    BuildPromptMenu(PopupMenu, PromptStore(), [this](QAction *Item) {
        QString prompt;
        // The chosen prompt replaces the whole text. When the tag yields no prompt, the typed text
        // stays as it is.
        if (PromptForMenuTag(PromptStore(), PromptMenuTag(Item), prompt))
            edQuery->setPlainText(prompt);
    });
}

// Returns a window to its plain state before each use. The callback, files and input kind are
// cleared here, so set them afterwards. The typed text, the title and the checked mode are not
// touched; the show functions deal with those. Clearing FFinished lets a reused window submit
// again.
void TfmAIPrompt::Reset()
{
    SideToolbar->setVisible(true);
    FilesToSend.clear();
    lbFilesAdded->hide();
    SubmitCallback = nullptr;
    CustomPlaceholderText.clear();
    edQuery->setPlaceholderText(DefaultPlaceholderText);
    SetInput(TPromptInput::MessageWithFiles);
    FFinished = false;
}

void TfmAIPrompt::SetInput(TPromptInput Input)
{
    FInput = Input;
    const bool message = Input == TPromptInput::MessageWithFiles;
    cbxAIEngine->setVisible(message);
    btnAddFiles->setVisible(message);
    // A text-only window must not carry files over from earlier, since btnSubmitClick passes
    // FilesToSend on without looking at the input kind.
    if (!message) {
        FilesToSend.clear();
        lbFilesAdded->hide();
    }
    // Dropping is refused here; pasting a picture is refused separately, by the FInput test in
    // eventFilter.
    setAcceptDrops(message);
}

// Btn should be one of the four mode actions. With any other, all four end up unchecked and a
// submit without a callback falls through to the ask request.
void TfmAIPrompt::SelectPromptMode(QAction *Btn)
{
    for (QAction *a : {tbAsk, tbWrite, tbModify, tbFollowup})
        a->setChecked(a == Btn);
}

void TfmAIPrompt::UpdateFilesAddedLabel()
{
    // A count of 1 takes the singular word; 3 gives "3 " and the plural. At 0 the label is hidden.
    const qsizetype n = FilesToSend.size();
    lbFilesAdded->setText(QString::number(n) + u' ' +
                          (n == 1 ? foundation::strFile : foundation::strFiles));
    lbFilesAdded->setVisible(n > 0);
}

void TfmAIPrompt::edQueryChange()
{
    // The text is not trimmed, so spaces alone also enable Submit. Enter in the editor obeys the
    // same state, as eventFilter checks the button first.
    btnSubmit->setEnabled(!edQuery->toPlainText().isEmpty());
}

void TfmAIPrompt::placeOverEditor()
{
    // Over the editor the request is about: its top edge, centred across it.
    // Without a document, over the main window's working area below its bars.
    QWidget *main = shell::Mirovel();
    const TAIDocumentAccess &d = DocumentAccess();
    QWidget *over = promptHasDocument() && d.EditorWidget ? d.EditorWidget() : nullptr;
    // A hidden editor has no useful place on screen, so it is treated like a missing one and the
    // main window is used.
    if (over && !over->isVisible())
        over = nullptr;
    if (!over && main) {
        auto *window = qobject_cast<QMainWindow *>(main);
        over = window && window->centralWidget() ? window->centralWidget() : main;
    }
    if (!over)
        return;
    // For an area 1000 wide starting at x = 200 and a window 601 wide, x becomes 200 + 399 / 2 =
    // 399. For an area only 500 wide the offset is -101 / 2 = -50, so the window sticks out on
    // both sides.
    const QPoint origin = over->mapToGlobal(QPoint(0, 0));
    // Integer division truncates toward zero, as the layout rule wants.
    move(origin.x() + (over->width() - width()) / 2, origin.y());
}

// Runs at each show, so the model list and the saved prompts are current even in the reused
// window. A model picked earlier but never submitted is lost, because the box is set back to the
// stored option.
void TfmAIPrompt::showEvent(QShowEvent *Event)
{
    cbxAIEngine->clear();
    cbxAIEngine->addItems(GetModelListWithoutThinking());
    if (cbxAIEngine->count() > 0) {
        // The first model is the fallback when the stored one is no longer in the list. The list
        // holds names without their thinking variant, so the stored name is reduced the same way
        // before the search.
        cbxAIEngine->setCurrentIndex(0);
        const int i =
            cbxAIEngine->findText(ModelWithoutThinking(foundation::Options.Tools.AIEngine));
        if (i >= 0)
            cbxAIEngine->setCurrentIndex(i);
    }
    edQueryChange();
    RebuildPromptMenu();
    QDialog::showEvent(Event);
}

bool TfmAIPrompt::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == edQuery && Event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(Event);
        // PasteImage comes first and returns false when the clipboard holds no picture; the key
        // then goes on to the editor as an ordinary text paste.
        if (key->matches(QKeySequence::Paste) && FInput == TPromptInput::MessageWithFiles &&
            PasteImage())
            return true;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier) {
                edQuery->insertPlainText(QStringLiteral("\n"));
                return true;
            }
            // The key is swallowed even when Submit is disabled, so plain Enter never adds a line
            // break; Shift+Enter does that.
            if (btnSubmit->isEnabled())
                btnSubmitClick();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// The flag is set before the dialog closes, so a second click or Enter that still arrives finds
// FFinished true and cannot send the prompt twice.
void TfmAIPrompt::finish(int Result)
{
    FFinished = true;
    done(Result);
}

void TfmAIPrompt::btnSubmitClick()
{
    if (FFinished)
        return;
    // The chosen model becomes the stored option before anything is sent. A text-only window hides
    // the box and leaves the option alone, as does an empty list, where the index is -1.
    if (FInput == TPromptInput::MessageWithFiles && cbxAIEngine->currentIndex() >= 0)
        foundation::Options.Tools.AIEngine = ModelWithThinking(cbxAIEngine->currentText());
    const QString text = edQuery->toPlainText();
    const QStringList files = FilesToSend;
    if (SubmitCallback) {
        // The callback, text and files are copied to locals because they are used after finish,
        // when the window is closed and may already be due for deletion. The checked mode plays no
        // part on this path.
        const TSubmitCallback callback = SubmitCallback;
        RememberSentPrompt(text, files);
        finish(QDialog::Accepted);
        callback(text, files);
        return;
    }
    // The selection can vanish while the window is open, so it is tested again here. The window is
    // not finished and stays open, letting the user select some code and submit again.
    if (tbModify->isChecked() && !hasSelection()) {
        foundation::ShowMessage(foundation::NoSelText, foundation::MessageKind::Information,
                                QString());
        return;
    }
    const bool modify = tbModify->isChecked();
    const bool write = tbWrite->isChecked();
    const bool followup = tbFollowup->isChecked();
    RememberSentPrompt(text, files);
    finish(QDialog::Accepted);
    // Modify, write and ask each begin a new conversation. Only a follow-up continues the last
    // one, and it uses SubmitAIRequest directly. Ask is also the outcome when no mode is checked.
    if (modify)
        AIRequestWithMeta(text, text, aiModify, TAIHistoryMode::ahmNewConversation, {}, files, true,
                          true, false);
    else if (write)
        AIRequestWithMeta(text, text, aiWrite, TAIHistoryMode::ahmNewConversation, {}, files, true,
                          true, false);
    else if (followup)
        SubmitAIRequest(text, text, aiCustom, TAIHistoryMode::ahmContinueLast, {}, files, false,
                        true, true);
    else
        AIRequestWithMeta(text, text, aiAsk, TAIHistoryMode::ahmNewConversation, {}, files, false,
                          true, true);
}

// Call this before using fmAIAddFileLocal. A picker built for another project is thrown away,
// since its project list would be wrong; otherwise it is kept, so files just added by paste or
// drop are still there when btnAddFilesClick calls this again.
void TfmAIPrompt::EnsurePicker()
{
    const std::optional<TAIProject> project = CurrentAIProject();
    const QString name = project ? project->Name : QString();
    if (fmAIAddFileLocal && fmAIAddFileLocal->ProjectName() != name)
        freePicker();
    if (!fmAIAddFileLocal) {
        fmAIAddFileLocal = new TfmAIAddFile(this);
        if (project)
            fmAIAddFileLocal->LoadProjectFilesAsync(name, TFileCategory::fcProject, false);
    }
}

void TfmAIPrompt::btnAddFilesClick()
{
    EnsurePicker();
    TfmAIAddFile *picker = fmAIAddFileLocal;
    const TAIDocumentAccess &d = DocumentAccess();
    if (d.OpenFileNames)
        picker->PopulateList(d.OpenFileNames().join(u'\n'), TFileCategory::fcOpen, false);
    if (promptHasDocument() && d.ActiveFileName) {
        const QString active = d.ActiveFileName();
        // A name that starts with '*' is not offered as a suggestion.
        if (!active.startsWith(u'*'))
            picker->PopulateList(active, TFileCategory::fcSuggested, false);
    }
    // Only a follow-up continues a conversation that already holds files. The other modes start
    // afresh, where nothing has been sent yet, so the list is emptied for them.
    picker->SetAlreadySentFiles(tbFollowup->isChecked() ? FilesSent().join(u'\n') : QString());
    picker->PopulateRecentlySentList();
    RestorePickerBounds(picker);
    // Accepting replaces the list with the picker's selection rather than adding to it. Cancelling
    // keeps the files chosen before.
    if (picker->exec() == QDialog::Accepted)
        FilesToSend = picker->GetSelectedFilesFullPath();
    UpdateFilesAddedLabel();
}

// The result says whether the paste was dealt with, not whether it succeeded: a failed save also
// returns true, because the user has been told and the editor should not paste as well.
bool TfmAIPrompt::PasteImage()
{
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return false;
    QString folder;
    try {
        folder = foundation::GetTempDir();
    } catch (const std::exception &) {
        return false;
    }
    QString path;
    // Takes the first free number: with ai_paste_1.png and ai_paste_2.png present, the picture
    // becomes ai_paste_3.png, so an earlier paste that may still be waiting to be sent is not
    // overwritten.
    for (int n = 1;; ++n) {
        path = QDir(folder).filePath(QStringLiteral("ai_paste_%1.png").arg(n));
        if (!QFileInfo::exists(path))
            break;
    }
    if (!image.save(path, "PNG")) {
        foundation::ShowMessage(QStringLiteral("The pasted image could not be saved to %1.")
                                    .arg(QDir::toNativeSeparators(path)),
                                foundation::MessageKind::Error, QString());
        return true;
    }
    if (shell::TMirovel *main = shell::Mirovel())
        main->AddTempFile(path);
    // The picture goes into the picker, which then opens, so the user still confirms it.
    // Cancelling there leaves FilesToSend unchanged.
    EnsurePicker();
    fmAIAddFileLocal->PopulateList(path, TFileCategory::fcAdditional, true);
    btnAddFilesClick();
    return true;
}

void TfmAIPrompt::dragEnterEvent(QDragEnterEvent *Event)
{
    // A drag that is not accepted here gets no drop event. Web links pass this test too; dropEvent
    // sorts them out.
    if (!Event->mimeData()->hasUrls())
        return;
    // The editor may have been resized since the last drag, so the overlay is fitted to it again.
    pnlOverlay->setGeometry(edQuery->rect());
    pnlOverlay->raise();
    pnlOverlay->show();
    Event->acceptProposedAction();
}

void TfmAIPrompt::dragLeaveEvent(QDragLeaveEvent *Event)
{
    pnlOverlay->hide();
    QDialog::dragLeaveEvent(Event);
}

void TfmAIPrompt::dropEvent(QDropEvent *Event)
{
    pnlOverlay->hide();
    QStringList paths;
    for (const QUrl &url : Event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    // Nothing local was dropped, web links for instance, so the picker does not open.
    if (paths.isEmpty())
        return;
    Event->acceptProposedAction();
    // The files are stored in the picker now, while the event's data is valid. The delayed call
    // finds them there, and since the timer is bound to this window, it does not run if the window
    // is destroyed first.
    EnsurePicker();
    fmAIAddFileLocal->PopulateList(paths.join(u'\n'), TFileCategory::fcAdditional, true);
    // The drop ends before the picker opens modally.
    QTimer::singleShot(1, this, [this] { btnAddFilesClick(); });
}

// The base class turns a close into a rejection, which ends in done, so Escape and the title bar's
// button get the same cleanup as a submit.
void TfmAIPrompt::closeEvent(QCloseEvent *Event)
{
    QDialog::closeEvent(Event);
}

// Every way of ending the dialog passes through here. The picker goes with it, so the next use
// starts without leftover pasted or dropped files. The focus returns to the editor only when
// nothing was submitted.
void TfmAIPrompt::done(int Result)
{
    freePicker();
    QDialog::done(Result);
    if (Result != QDialog::Accepted)
        focusEditor();
    // Deletion is deferred because this runs inside the window's own event handlers, and
    // btnSubmitClick carries on after finish returns.
    if (FreeOnClose)
        deleteLater();
}

// ---- Show functions ---------------------------------------------------------------

void ShowAIPrompt(int PromptType)
{
    TGuard guard;
    // The guard is tested first, so a nested command asks no second account question. It is held
    // while that question is open, which is when another command could slip in.
    if (!guard.Entered || !loggedIn())
        return;
    // The project's file list is warm by the time the user attaches files.
    if (const std::optional<TAIProject> project = CurrentAIProject())
        language::StartPreCacheFiles(project->Name, project->LibraryPaths, project->FileTypes,
                                     project->ExcludeFilters, project->RootFolder);
    TfmAIPrompt *w = sharedWindow();
    if (!w) {
        w = new TfmAIPrompt(shell::Mirovel());
        sharedWindow() = w;
    }
    w->Reset();
    w->DefaultAIPromptType = PromptType;
    // A follow-up makes sense only when there is a conversation to continue, and modify only when
    // code is selected.
    w->tbFollowup->setVisible(!AIHistory().isEmpty());
    w->tbModify->setEnabled(hasSelection());
    switch (PromptType) {
    case aiAsk:
        w->SelectPromptMode(w->tbAsk);
        break;
    case aiWrite:
        w->SelectPromptMode(w->tbWrite);
        break;
    case aiModify:
        w->SelectPromptMode(w->tbModify);
        break;
    case aiCustom:
        w->SelectPromptMode(w->tbFollowup);
        break;
    default:
        break;
    }
    if (PromptType == aiAsk || PromptType == aiWrite || PromptType == aiModify ||
        PromptType == aiCustom) {
        // The shared window opens empty each time; the previous prompt can be found among the
        // recent ones.
        w->edQuery->clear();
        w->show();
        w->raise();
        w->activateWindow();
        w->edQueryChange();
        w->edQuery->setFocus();
        return;
    }
    // The remaining types need no typed prompt: the selection is sent at once with empty texts, or
    // the user is told that nothing is selected.
    if (hasSelection())
        SubmitAIRequest(QString(), QString(), PromptType, TAIHistoryMode::ahmNewConversation, {},
                        {}, PromptType == aiSimplify || PromptType == aiComment, false, true);
    else
        foundation::ShowMessage(foundation::NoSelText, foundation::MessageKind::Information,
                                QString());
}

TfmAIPrompt *ShowAIPromptWithCallback(const TSubmitCallback &Callback, const QString &Caption,
                                      const QString &Placeholder, QWidget *Owner,
                                      TPromptInput Input)
{
    TGuard guard;
    // Callers must expect null, returned when another show function is still running or when a
    // message window has no account to use.
    if (!guard.Entered || (Input == TPromptInput::MessageWithFiles && !loggedIn()))
        return nullptr;
    auto *w = new TfmAIPrompt(Owner ? Owner : shell::Mirovel());
    w->FreeOnClose = true;
    // Reset has to come before SetInput and the callback, as it would undo both.
    w->Reset();
    w->SetInput(Input);
    w->SubmitCallback = Callback;
    if (!Placeholder.isEmpty()) {
        w->CustomPlaceholderText = Placeholder;
        w->edQuery->setPlaceholderText(Placeholder);
    }
    if (!Caption.isEmpty())
        w->setWindowTitle(Caption);
    w->tbFollowup->setVisible(true);
    // The toolbar is hidden, but the checked mode still matters: with follow-up checked,
    // btnAddFilesClick tells the picker which files were already sent.
    w->SelectPromptMode(w->tbFollowup);
    w->tbAsk->setVisible(false);
    w->tbWrite->setVisible(false);
    w->tbModify->setVisible(false);
    w->SideToolbar->setVisible(false);
    // The window is shown without waiting, so the caller gets it back at once. The answer arrives
    // through Callback, which is not called when the user closes the window without submitting.
    w->show();
    w->edQueryChange();
    w->edQuery->setFocus();
    return w;
}

TfmAIPrompt *OpenEditMessageWindow(const QString &Text, int MessageIndex, const QStringList &Files,
                                   const TSubmitCallback &Callback)
{
    auto *w = new TfmAIPrompt(shell::Mirovel());
    w->FreeOnClose = true;
    w->Reset();
    w->FilesToSend = Files;
    w->UpdateFilesAddedLabel();
    w->SubmitCallback = Callback;
    // Message 0 opens in ask mode with follow-up hidden, because there is nothing before it to
    // continue; message 3, say, opens as a follow-up.
    w->tbFollowup->setVisible(MessageIndex != 0);
    w->SelectPromptMode(MessageIndex != 0 ? w->tbFollowup : w->tbAsk);
    w->show();
    w->edQuery->setPlainText(Text);
    w->edQueryChange();
    w->edQuery->setFocus();
    return w;
}

QString SuggestedFilesFromJson(const QString &Text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(Text.toUtf8());
    // Text that is not JSON, or whose top level is not an object, gives an empty result. Only an
    // object without "files" throws, and a "files" that is not an array counts as an empty list.
    if (!doc.isObject())
        return {};
    const QJsonObject o = doc.object();
    if (!o.contains(QStringLiteral("files")))
        throw std::runtime_error("Value 'files' not found");
    QStringList paths;
    for (const QJsonValue &f : o.value(QStringLiteral("files")).toArray())
        paths << f.toObject().value(QStringLiteral("path")).toString();
    return paths.join(u'\n');
}

void AddFilesToChat(const QString &SuggestedJson, QWidget *Owner)
{
    // Parsed before the picker exists, so a suggestion that throws shows no window and sends
    // nothing.
    const QString suggested = SuggestedFilesFromJson(SuggestedJson);
    TfmAIAddFile picker(Owner);
    picker.PopulateList(suggested, TFileCategory::fcSuggested, true);
    const TAIDocumentAccess &d = DocumentAccess();
    if (d.OpenFileNames)
        picker.PopulateList(d.OpenFileNames().join(u'\n'), TFileCategory::fcOpen, false);
    if (const std::optional<TAIProject> project = CurrentAIProject())
        picker.LoadProjectFilesAsync(project->Name, TFileCategory::fcProject, false);
    // The files always join the current conversation, so unlike in btnAddFilesClick the sent list
    // is passed without a condition.
    picker.SetAlreadySentFiles(FilesSent().join(u'\n'));
    picker.PopulateRecentlySentList();
    RestorePickerBounds(&picker);
    if (picker.exec() != QDialog::Accepted)
        return;
    const QStringList files = picker.GetSelectedFilesFullPath();
    if (files.isEmpty())
        return;
    // Only the files are remembered. RememberSentPrompt is not used, because the text sent with
    // them is a fixed one that would clutter the recent prompts.
    for (const QString &f : files)
        AddRecentlySentFile(f);
    SubmitAIRequest(foundation::strSendingFileContentToImproveContext, QString(), aiCustomFiles,
                    TAIHistoryMode::ahmContinueLast, {}, files, false, false, true);
}

} // namespace ai
