#include "documents/window/childu.h"

#include "documents/completion/completion.h"
#include "documents/decorations/decorations.h"
#include "documents/editing/mz_editor.h"
#include "documents/folding/foldstate.h"
#include "documents/hooks/dochooks.h"
#include "documents/input/editorinput.h"
#include "documents/open/mz_documents.h"
#include "documents/preview/previewarea.h"
#include "documents/preview/previewengine.h"
#include "documents/preview/previewsync.h"
#include "documents/previewwindow/keyhandover.h"
#include "documents/save/filewatch.h"
#include "documents/smart/frmSmart.h"
#include "documents/state/frmSaveConfirm.h"
#include "documents/typing/typingaids.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "language/langutil_cssitems.h"
#include "platform/ColorPalette.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSplitter>
#include <QTabBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <set>

namespace documents {

bool LegacyWordNavigation = false;

namespace {

// The main window's current child: the window the last activation ran its
// command refresh and disk check for.
QPointer<TChildForm> currentChild;

// The one-shot timer that runs the changed-on-disk check after an activation.
QTimer &activateTimer()
{
    static QTimer *timer = [] {
        auto *t = new QTimer;
        t->setSingleShot(true);
        t->setInterval(200);
        return t;
    }();
    return *timer;
}
QPointer<TChildForm> activateTarget;

// A caret moved by keys marks its element in the preview after this pause.
constexpr int kCaretSyncPauseMs = 40;

const char *const kTabCaptions[4] = {"Code Editor", "Preview", "H-Split Preview",
                                     "V-Split Preview"};

} // namespace

TChildForm *TChildForm::CurrentChild()
{
    return currentChild.data();
}

TChildForm::TChildForm(QWidget *Parent) : QWidget(Parent)
{
    FormCreate();
}

TChildForm::~TChildForm()
{
    // A file still being made durable is made so before the window goes (its outcome can
    // no longer be told here: closing waited for it, this is for the program's end).
    FBackgroundSave.reset();
    FormDestroy();
    Editor->removeEventFilter(this);
    Editor->viewport()->removeEventFilter(this);
    RemoveEditorInput(*this);
    StopCountingIdle();
    // The page goes before the widgets it is drawn in.
    FEngine.reset();
    // The editor lets go of the document before the document can go away.
    delete Editor;
    Editor = nullptr;
}

void TChildForm::FormCreate()
{
    // The window's hint (a single blank) is status-bar text only (see statusText); as a
    // tool tip it showed an empty box over the editor whenever the pointer rested there.
    FormManager().AddForm(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    RzSplitter = new QSplitter(Qt::Vertical, this);
    RzSplitter->setChildrenCollapsible(false);
    Editor = new editor::TEasyEdit(RzSplitter);
    Editor->setMinimumHeight(1);
    Editor->SetEditSource(&EditSource());
    Editor->SetScrollBars(editor::TScrollStyle::ssBoth);
    FCodeData = std::make_unique<TCodeData>(*Editor, DocType);
    FCompletion = std::make_unique<TDocCompletion>(*this);
    FCompletion->Install();
    PreviewPane = new QWidget(RzSplitter);
    PreviewPane->setMinimumHeight(1);
    CreatePreviewArea();
    RzSplitter->addWidget(Editor);
    RzSplitter->addWidget(PreviewPane);
    RzSplitter->setSizes({51, 49});
    PreviewPane->hide();
    layout->addWidget(RzSplitter, 1);

    TabSet = new QTabBar(this);
    TabSet->setShape(QTabBar::RoundedSouth);
    TabSet->setDrawBase(false);
    TabSet->setExpanding(false);
    for (const char *caption : kTabCaptions)
        TabSet->addTab(QString::fromLatin1(caption));
    layout->addWidget(TabSet);
    connect(TabSet, &QTabBar::currentChanged, this, [this](int i) { TabSetChange(i); });

    // Line style 0 marks bookmarked lines; style 3, "Error", the line of a
    // syntax error (the number the syntax check's mark uses); 1 and 2 are
    // kept free and show nothing. Both marks only tint the line: the text
    // keeps its own colours (the styles' default text colour is the
    // window's, white on the light tints).
    editor::TEasyLineStyle *bookmark = Editor->LineStyles().Add();
    bookmark->SetName(QStringLiteral("Bookmark"));
    bookmark->SetColor(platform::clNone);
    for (int unused = 1; unused <= 2; ++unused)
        Editor->LineStyles().Add()->SetIgnoreColors(true);
    editor::TEasyLineStyle *error = Editor->LineStyles().Add();
    error->SetName(QStringLiteral("Error"));
    error->SetColor(platform::clNone);

    EditSource().OnBeforeNavItemAdded = [](void *, uint32_t &Idx) {
        if (const auto &next = ShellHooks().GetNavBackItemCounter)
            Idx = next();
    };
    Editor->OnSourceChanged = [this](editor::TCustomEasyEdit *, editor::TEasyEditSourceStates s) {
        EditorSourceChanged(s);
    };
    Editor->OnSelectionChanged = [this](editor::TCustomEasyEdit *) { EditorSelectionChanged(); };
    // Plug-ins hear how far the window's file is read.
    Editor->OnFileLoad = [this](void *, int Pos, int Size) {
        if (const auto &progress = PluginHooks().FileLoadProgress)
            progress(this, Pos, Size);
    };
    if (PluginHooks().FireGutterImageSignal)
        Editor->OnCustomDraw = [this](editor::TCustomEasyEdit *, QPainter &Canvas,
                                      const QRect &Rect, int Line, int Char, QStringView,
                                      editor::TEasyDrawStates States, bool &) {
            if (IsGutterImageDraw(States))
                if (const auto &fire = PluginHooks().FireGutterImageSignal)
                    fire(this, Char, Line, Rect.left(), Canvas, Rect.height(), Rect.width(),
                         Rect.top());
        };
    Editor->OnGetFormattingMark = [](editor::TCustomEasyEdit *, int,
                                     editor::TEasyFormattingMark Mark, QChar &Char) {
        Char = FormattingMarkChar(Mark, Char, ShowNewlinesAsHiddenCharacters);
    };
    Editor->OnBeforePaste = [this](editor::TCustomEasyEdit *, QStringList &Lines) {
        EditorBeforePaste(Lines);
    };
    Editor->OnScroll = [this](editor::TCustomEasyEdit *, bool, int) {
        if (WeakHint) {
            Editor->HidePopupHint();
            WeakHint = false;
        }
    };
    Editor->installEventFilter(this);
    Editor->viewport()->installEventFilter(this);
    InstallEditorInput(*this);

    RefreshTimer.setInterval(2000);
    connect(&RefreshTimer, &QTimer::timeout, this, [this] { RefreshTimerTimer(); });
    PauseTimer.setInterval(500);
    PauseTimer.setSingleShot(true);
    connect(&PauseTimer, &QTimer::timeout, this, [this] { PauseTimerTimer(); });
    GiveMyCaretBackTimer.setInterval(10);
    GiveMyCaretBackTimer.setSingleShot(true);
    connect(&GiveMyCaretBackTimer, &QTimer::timeout, this, [this] { GiveMyCaretBackTimerTimer(); });
    FoldTimer.setInterval(300);
    FoldTimer.setSingleShot(true);
    connect(&FoldTimer, &QTimer::timeout, this, [this] { FoldTimerTimer(); });
    FCaretSyncTimer.setInterval(kCaretSyncPauseMs);
    FCaretSyncTimer.setSingleShot(true);
    connect(&FCaretSyncTimer, &QTimer::timeout, this, [this] { CaretMovedForSync(); });

    RefreshEditor(false);
    RefreshTimer.start();
    if (const auto &manage = ShellHooks().ManageActns)
        manage(true);
}

void TChildForm::FormDestroy()
{
    FormManager().CloseForm(this);
    for (const QString &file : TempFiles)
        QFile::remove(file);
    TempFiles.clear();
    if (activateTarget == this)
        activateTimer().stop();
    if (const auto &title = ShellHooks().UpdateAppTitle)
        title();
}

// ---------------------------------------------------------------------------
// Showing and activation

void TChildForm::Show()
{
    const auto &hooks = ShellHooks();
    if (hooks.IsDocked && hooks.IsDocked(this)) {
        // The document area decides which of its tabs shows.
        if (hooks.ShowPanel) {
            try {
                hooks.ShowPanel(this);
            } catch (...) {
            }
        }
    } else if (!isVisible()) {
        QWidget::show();
    }
    FormActivate();
    // The window takes the keyboard focus, unless a window that keeps it (the
    // go-to-anything window, the preview's location box) says otherwise.
    if (!BlockEditorAutoFocus && hooks.FocusBlockCounter <= 0 && Editor->isEnabled())
        Editor->setFocus(Qt::OtherFocusReason);
}

void TChildForm::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    FormShow();
}

void TChildForm::FormShow()
{
    SetPreviewToolbarVisible(foundation::Options.Tools.PreviewToolbar);
    // A document panel that comes forward in the document area is the user
    // switching documents.
    if (FormManager().IndexOf(this) >= 0 && !FlagClosed)
        FormActivate();
}

void TChildForm::FormActivate()
{
    TChildFormList &manager = FormManager();
    TChildForm *previous = manager.ActiveChild();
    if (previous == this && currentChild == this && !FlagNotYetActuallyVisible)
        return;
    if (previous && previous != this)
        previous->FormDeactivate();
    manager.SetActiveChild(this);

    if (TemporarilyDisableDynamicHighlighting) {
        TemporarilyDisableDynamicHighlighting = false;
        RefreshEditor(false);
        Editor->TriggerSelectionChanged();
    }
    // Only the active view of a document highlights brackets, special words and
    // the current line.
    for (int i = 0, n = manager.GetFormCount(); i < n; ++i) {
        TChildForm *other = manager.GetChild(i);
        if (other && other != this && SharesSourceWith(*other) &&
            !other->TemporarilyDisableDynamicHighlighting) {
            other->TemporarilyDisableDynamicHighlighting = true;
            other->RefreshEditor(false);
            other->Editor->viewport()->update();
        }
    }

    RefreshStatus();
    UpdateBookmarkActions();
    const auto &hooks = ShellHooks();
    if (hooks.RefreshKeyboard)
        hooks.RefreshKeyboard();
    if (hooks.ActiveWindowChanged)
        hooks.ActiveWindowChanged();

    if (NeedActivate && currentChild != this) {
        if (hooks.ManageActns)
            hooks.ManageActns(true);
        if (hooks.ClearInspector)
            hooks.ClearInspector();
        if (hooks.InvokeCodeFeatures)
            hooks.InvokeCodeFeatures(47);
        activateTimer().stop();
        activateTimer().disconnect();
        activateTarget = this;
        QObject::connect(&activateTimer(), &QTimer::timeout, [] {
            if (TChildForm *target = activateTarget.data())
                target->OnActivateTimer();
        });
        activateTimer().start();
        NeedRefresh = true;
    }
    currentChild = this;
    FlagNotYetActuallyVisible = false;
    if (FlagRefreshCollapseNeeded && foundation::Options.Settings.CodeCollapse2)
        FoldTimer.start();
    if (!hooks.MainWindowClosing)
        FireDocumentSignal(QStringLiteral("document_focus"), this);
    if (hooks.UpdateAppTitle)
        hooks.UpdateAppTitle();
}

void TChildForm::FormDeactivate()
{
    Editor->StopAutoCompleteTimer();
    FireDocumentSignal(QStringLiteral("document_blur"), this);
}

// ---------------------------------------------------------------------------
// Closing

void TChildForm::FormCloseQuery(bool &CanClose)
{
    CanClose = true;
    TShellHooks &hooks = ShellHooks();
    if (!hooks.NoToAll && IsModified()) {
        TChildFormList &manager = FormManager();
        std::set<const editor::TCustomEasyEditSource *> modified;
        bool otherView = false;
        for (int i = 0, n = manager.GetFormCount(); i < n; ++i) {
            TChildForm *f = manager.GetChild(i);
            if (!f || f->FlagClosed)
                continue;
            if (f->IsModified())
                modified.insert(&f->EditSource());
            if (SharesSourceWith(*f))
                otherView = true;
        }
        const TCloseAsk ask = DecideCloseQuestion(IsModified(), hooks.NoToAll,
                                                  hooks.MainWindowClosing || hooks.ClosingSeveral,
                                                  int(modified.size()), otherView);
        int answer = kSaveConfirmNo;
        if (ask == TCloseAsk::SaveConfirm) {
            Show();
            answer = ShowSaveConfirm(ShortName(FCaption));
        } else if (ask == TCloseAsk::MessageBox) {
            Show();
            const foundation::PromptAnswer a = foundation::AskQuestion(
                foundation::strSaveChanges + ShortName(FCaption) + QLatin1Char('?'),
                foundation::PromptButtons::YesNoCancel, foundation::MessageKind::Warning,
                foundation::PromptAnswer::Cancel);
            answer = a == foundation::PromptAnswer::Yes  ? kSaveConfirmYes
                     : a == foundation::PromptAnswer::No ? kSaveConfirmNo
                                                         : kSaveConfirmCancel;
        }
        if (answer == kSaveConfirmCancel) {
            CanClose = false;
        } else if (answer == kSaveConfirmYes) {
            if (!IsUntitled())
                SaveFile(FName, 0, true);
            else
                SaveFileAs(false);
            if (IsModified())
                CanClose = false;
        } else if (answer == kSaveConfirmNoToAll) {
            hooks.NoToAll = true;
        }
        if (!CanClose)
            hooks.MainWindowClosing = false;
    }
    RemovePreviewFile(QString());
    if (CanClose) {
        SaveFileState(false);
        if (!hooks.MainWindowClosing) {
            FireDocumentSignal(QStringLiteral("document_close"), this);
            if (hooks.AddToClosedTabsList && !IsUntitled())
                hooks.AddToClosedTabsList(FName);
        }
    }
}

void TChildForm::FormClose()
{
    WaitForSave();
    const TShellHooks &hooks = ShellHooks();
    if (!FlagTabClosing && hooks.ClosePanel && hooks.IsDocked && hooks.IsDocked(this)) {
        // The dock panel goes first; the question was asked already.
        FSkipCloseQuery = true;
        hooks.ClosePanel(this);
        if (FlagClosed)
            return; // the panel's handler closed the window through FormClose
        FlagTabClosing = true;
    }
    TChildFormList &manager = FormManager();
    const bool wasActive = manager.ActiveChild() == this;
    manager.CloseForm(this);
    if (currentChild == this)
        currentChild = nullptr;
    FlagClosed = true;
    RefreshWatchedFiles();
    if (hooks.ClosedWindow)
        hooks.ClosedWindow(wasActive);
    hide();
    deleteLater();
}

bool TChildForm::CloseWindow()
{
    if (FlagClosed)
        return true;
    close();
    return FlagClosed;
}

void TChildForm::closeEvent(QCloseEvent *Event)
{
    if (FlagClosed) {
        Event->accept();
        return;
    }
    // A save still syncing ends first: the question below then knows whether the text is
    // on disk, and a failed sync is told while the text is still here to save again.
    WaitForSave();
    bool canClose = true;
    if (!FSkipCloseQuery)
        FormCloseQuery(canClose);
    if (!canClose) {
        Event->ignore();
        return;
    }
    // The window frees itself; Qt must not hide or delete it on its own.
    Event->ignore();
    FormClose();
}

// ---------------------------------------------------------------------------
// View tabs

int TChildForm::TabIndex() const
{
    return TabSet->currentIndex();
}

void TChildForm::TabSetChange(int Index)
{
    if (TabSet->currentIndex() != Index) {
        TabSet->setCurrentIndex(Index); // comes back here through the signal
        return;
    }
    QWidget *upper = Editor;
    switch (Index) {
    case kTabPreview:
        NeedRefresh = false;
        upper->hide();
        PreviewPane->show();
        Editor->setEnabled(false);
        PreviewReload();
        if (QWidget *top = window())
            top->setFocus(Qt::OtherFocusReason);
        break;
    case kTabHSplit:
    case kTabVSplit:
        RzSplitter->setOrientation(Index == kTabHSplit ? Qt::Vertical : Qt::Horizontal);
        upper->show();
        PreviewPane->show();
        Editor->setEnabled(true);
        PreviewReload();
        break;
    default:
        upper->show();
        PreviewPane->hide();
        Editor->setEnabled(true);
        // A page left behind would go on running its scripts and sounds.
        if (PreviewEngine()) {
            HidePreviewBrowser();
            WebBrowserNavigate(QStringLiteral("about:blank"), false);
        }
        // The page written for the preview sits beside the document; it goes
        // with the preview (the next one writes it again).
        RemovePreviewFile(QString());
        break;
    }
    FormResize();
}

void TChildForm::SetTabVisibility()
{
    TabSet->setVisible(foundation::Options.Tools.PreviewTabs && CanUsePreviewTabs());
}

void TChildForm::DocTypeChanged(int OldType)
{
    (void)OldType;
    UpdateCompletionWordSource(*this);
    SetTabVisibility();
    bool visible[4];
    if (TabsForDocType(DocType, visible))
        for (int i = 0; i < 4; ++i)
            TabSet->setTabVisible(i, visible[i]);
    TabSetChange(kTabCode);
}

void TChildForm::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    FormResize();
}

// ---------------------------------------------------------------------------
// Timers

void TChildForm::RefreshTimerTimer()
{
    const bool active = FormManager().ActiveChild() == this;
    // A page shown beside the style sheet being edited (another tab group,
    // a split view) follows the sheet, unsaved text included, in place.
    if (!active) {
        const QStringList sheets = LinkedSheetsChanged();
        if (!sheets.isEmpty()) {
            RefreshLinkedSheets(sheets);
            return;
        }
    }
    if (!TimedRefreshDue(active, TabIndex(), NeedRefresh, DocType, Editor->PopupWindowVisible()))
        return;
    RefreshEditedPreview();
    if (IsSyncApplicable())
        SyncPreviewToCaret();
}

QStringList TChildForm::LinkedSheetsChanged()
{
    QStringList changed;
    if ((DocType != dtHTML && DocType != dtPHP) || TabIndex() == kTabCode ||
        !PreviewPane->isVisible() || FSheetsSeen == StyleSheetEdits().Count)
        return changed;
    const quint64 seen = FSheetsSeen;
    FSheetsSeen = StyleSheetEdits().Count;
    const QString page = TextWithBreaks();
    for (auto it = StyleSheetEdits().Last.cbegin(); it != StyleSheetEdits().Last.cend(); ++it) {
        int start = 0, length = 0;
        if (it.value() > seen &&
            language::FindStylesheetLink(page, FName, it.key(), start, length) && start > 0)
            changed << it.key();
    }
    return changed;
}

void TChildForm::PauseTimerTimer()
{
    PauseTimer.stop();
    const qint64 length = SavedTextLength();
    const auto &hooks = ShellHooks();
    if (hooks.SetStatusSize)
        hooks.SetStatusSize(length);
    UpdateDocumentPanel(this, 1);
    if (hooks.SetStatusPosition) {
        const QPoint p = Editor->CurrentPosition();
        hooks.SetStatusPosition(p.x() + 1, p.y() + 1);
    }
    if (hooks.ManageActns)
        hooks.ManageActns(false);
    if (length <= kLargeTextLength)
        FLargeTextMode = false;
}

void TChildForm::GiveMyCaretBackTimerTimer()
{
    GiveMyCaretBackTimer.stop();
    if (!NeedFocusToEditor())
        return;
    try {
        Editor->setFocus(Qt::OtherFocusReason);
    } catch (...) {
    }
}

bool TChildForm::NeedFocusToEditor() const
{
    if (FormManager().ActiveChild() != this)
        return false;
    QWidget *active = QApplication::activeWindow();
    if (!active || active != window())
        return false;
    if (BlockEditorAutoFocus || ShellHooks().FocusBlockCounter > 0)
        return false;
    // A window just brought up takes the keys until the desktop activates it.
    if (KeysHandedOver())
        return false;
    QWidget *focused = QApplication::focusWidget();
    return !focused || focused == Editor || focused->isAncestorOf(Editor) ||
           !(qobject_cast<QLineEdit *>(focused) || qobject_cast<QTextEdit *>(focused));
}

// ---------------------------------------------------------------------------
// Editor notifications

namespace {

// Focus that Qt hands back to the widget that last had it, rather than focus
// a command or a click gives.
bool givesFocusBack(Qt::FocusReason Reason)
{
    return Reason == Qt::MenuBarFocusReason || Reason == Qt::PopupFocusReason ||
           Reason == Qt::ActiveWindowFocusReason;
}

} // namespace

bool TChildForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if ((Watched == Editor && Event->type() == QEvent::KeyPress) ||
        (Watched == Editor->viewport() && Event->type() == QEvent::MouseButtonPress))
        CloseSmartTag();
    // A key that came with the last one, before the loop came round, finds the command
    // states and the code features up to date: a shortcut reads them before it runs.
    if (FFollowPosted && Watched == Editor &&
        (Event->type() == QEvent::ShortcutOverride || Event->type() == QEvent::KeyPress))
        followCaret();
    if (Watched == Editor) {
        if (Event->type() == QEvent::FocusIn && !Editor->isVisible() &&
            givesFocusBack(static_cast<QFocusEvent *>(Event)->reason())) {
            // The menu bar, a closing popup or the window coming back hands
            // focus to the widget that had it before, even when another tab
            // came forward meanwhile. Taking it would let the next command,
            // or the next keys, act on a document the user no longer sees.
            TChildForm *shown = FormManager().ActiveChild();
            if (shown && shown != this && shown->Editor->isVisible())
                shown->Editor->setFocus(static_cast<QFocusEvent *>(Event)->reason());
        } else if (Event->type() == QEvent::FocusIn && !FlagClosed &&
                   (FormManager().ActiveChild() != this || currentChild != this))
            FormActivate();
        else if (Event->type() == QEvent::FocusOut)
            EditorExit();
        else if (Event->type() == QEvent::KeyRelease) {
            FoldingInput(Event);
            followCaretLater(true);
        }
    } else if (Watched == Editor->viewport()) {
        if (Event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton)
            EditorClick();
        else if (Event->type() == QEvent::MouseButtonDblClick)
            EditorDblClick();
        FoldingInput(Event);
    }
    return QWidget::eventFilter(Watched, Event);
}

void TChildForm::FoldingInput(QEvent *Event)
{
    const bool wordFolding = foundation::Options.Settings.CodeCollapse2;
    switch (Event->type()) {
    case QEvent::MouseButtonPress: {
        // A click into the text discards the open selection folds; the gutter
        // keeps them, since its fold buttons act on them.
        const auto *m = static_cast<QMouseEvent *>(Event);
        if (!wordFolding && m->button() == Qt::LeftButton &&
            !Editor->PointOnGutter(m->position().toPoint()))
            RemoveOpenFolds(*Editor);
        break;
    }
    case QEvent::MouseButtonRelease:
        if (!wordFolding && static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton)
            UpdateSelectionFold(*Editor, false);
        break;
    case QEvent::KeyRelease:
        if (!wordFolding)
            UpdateSelectionFold(*Editor, true);
        break;
    case QEvent::MouseMove: {
        const auto *m = static_cast<QMouseEvent *>(Event);
        if (!(m->buttons() & Qt::LeftButton)) {
            StartCountingIdle();
            if (wordFolding && FlagRefreshCollapseNeeded)
                FoldTimerTimer();
        } else if (!wordFolding && Editor->TextIsDragging()) {
            ExtendSelectionOverFold(*Editor, Editor->PixelToTextPoint(m->position().toPoint()).y());
        }
        break;
    }
    default:
        break;
    }
}

void TChildForm::FoldTimerTimer()
{
    FoldTimer.stop();
    if (!FlagRefreshCollapseNeeded || !foundation::Options.Settings.CodeCollapse2)
        return;
    FlagRefreshCollapseNeeded = false;
    RebuildWordFolds(*Editor);
}

void TChildForm::EditorBeforePaste(QStringList &Lines)
{
    const foundation::TSettingsOptions &s = foundation::Options.Settings;
    if (!s.ReindentOnPaste)
        return;
    const QStringList copied = Lines;
    const int undoRecords = EditSource().UndoList().Count();
    if (AdaptPastedIndentation(*Editor, Lines, s.BlockIndent, !s.TabsToSpaces, &IndentStats) &&
        s.SmartButton) {
        // The button shows once the paste is done, where its caret ended.
        fmSmart().CacheUndoPos(Editor, undoRecords, copied);
        QTimer::singleShot(0, this, [this] {
            if (FormManager().ActiveChild() == this)
                fmSmart().ExecuteSmartTag(TSmartButtonType::sbtReindentOnPaste,
                                          TSmartButtonPos::sbpLowerRight, 1);
        });
    }
}

void TChildForm::EditorSourceChanged(unsigned State)
{
    IndentStats.SourceChanged(EditSource());
    if (State & (editor::csEdit | editor::csCountChanged | editor::csParserChanged))
        FCodeData->TextChanged();
    if (State & editor::csBookMarkChanged) {
        RefreshBookmarkStyles(*Editor);
        if (FormManager().ActiveChild() == this)
            UpdateBookmarkActions();
    }
    if ((State & editor::csEdit) && !FlagNotYetActuallyVisible) {
        const auto &hooks = ShellHooks();
        if (hooks.SetStatusModified)
            hooks.SetStatusModified(IsModified());
        FlagIsDirty = true;
        FlagModifiedAfterTransfer = true;
        NeedRefresh = true;
        NeedRefreshForSync = true;
        ++EditCount;
        DocumentChanged();
        if (FLargeTextMode) {
            PauseTimer.stop();
            PauseTimer.start();
        } else {
            const qint64 length = SavedTextLength();
            if (hooks.SetStatusSize)
                hooks.SetStatusSize(length);
            UpdateDocumentPanel(this, 1);
            if (length > kLargeTextLength)
                FLargeTextMode = true;
        }
        FlagRefreshCollapseNeeded = true;
        if (foundation::Options.Settings.CodeCollapse2)
            FoldTimer.start();
        if (DocType == dtCSS)
            StyleSheetEdited(FName);
        FireDocumentSignal(QStringLiteral("modified"), this);
    }
    if (State & editor::csModifiedChanged)
        UpdateDocumentPanel(this, 1);
}

void TChildForm::EditorSelectionChanged()
{
    // The per-file state (the caret) changed: the crash-recovery step stores it.
    FlagIsDirty = true;
    ResetCodeDataCache();
    // A pair typed earlier is no longer the one at the caret: the next quote
    // typed elsewhere gets its pair again.
    if (FCompletion->ACType0 >= kPairDoubleQuote && FCompletion->ACType0 <= kPairCurly)
        FCompletion->ACType0 = -1;
    UpdateSelectedWordMarks();
    const auto &hooks = ShellHooks();
    const bool active = FormManager().ActiveChild() == this;
    // The caret's line and column are painted with the text that moved it, also while a
    // big document waits for a pause in typing to do the rest.
    if (active && hooks.SetStatusPosition) {
        const QPoint p = Editor->CurrentPosition();
        hooks.SetStatusPosition(p.x() + 1, p.y() + 1);
    }
    if (PauseTimer.isActive())
        return;
    // A colour swatch belongs to the place it was shown for.
    if (editor::TEasyHint *hint = Editor->PopupHint();
        hint && hint->Visible() && hint->GetMode() == editor::ehwmColor)
        Editor->HidePopupHint();
    if (active) {
        // The states a command reads without the code (undo, a selection) stay exact
        // at once: a command may run before the loop comes round.
        if (hooks.ManageActns)
            hooks.ManageActns(false);
        FFollowMoved = true;
        followCaretLater(false);
    }
    const auto &ai = AssistantHooks();
    if (ai.SelectionUpdated)
        ai.SelectionUpdated();
    if (ai.ClaudeCodeSelectionPing)
        ai.ClaudeCodeSelectionPing();
    if (PreviewEngine() && TabIndex() != kTabCode) {
        if (DocType == dtMarkdown) {
            if (IsSyncApplicable() && !MarkdownPreviewSyncInProgress)
                SyncMarkdownPreview(false);
        } else if (DocType == dtCSS || IsSyncApplicable()) {
            FCaretSyncTimer.start();
        }
    }
    FireDocumentSignal(QStringLiteral("cursor_move"), this);
}

namespace {
const QEvent::Type kFollowCaretEvent = QEvent::Type(QEvent::registerEventType());
}

void TChildForm::followCaretLater(bool FullCheck)
{
    FFollowFull = FFollowFull || FullCheck;
    if (FFollowPosted)
        return;
    FFollowPosted = true;
    // The repaint a key asks for is posted at low priority; posted after it at the
    // same priority, this runs once the key's rows are painted, and only once for
    // the moves and keys that came before it.
    QCoreApplication::postEvent(this, new QEvent(kFollowCaretEvent), Qt::LowEventPriority);
}

void TChildForm::InvokeCodeFeaturesLater(unsigned Features)
{
    FFollowFeatures |= Features;
    followCaretLater(false);
}

void TChildForm::followCaret()
{
    const bool full = FFollowFull, moved = FFollowMoved;
    const unsigned features = FFollowFeatures;
    FFollowPosted = FFollowFull = FFollowMoved = false;
    FFollowFeatures = 0;
    if (FlagClosed || FormManager().ActiveChild() != this)
        return;
    const auto &hooks = ShellHooks();
    if (full && hooks.ManageActns)
        hooks.ManageActns(true);
    if (moved && !PauseTimer.isActive() && hooks.CaretMoved)
        hooks.CaretMoved(this);
    if (features && hooks.InvokeCodeFeatures)
        hooks.InvokeCodeFeatures(features);
}

bool TChildForm::event(QEvent *Event)
{
    if (Event->type() == kFollowCaretEvent) {
        followCaret();
        return true;
    }
    return QWidget::event(Event);
}

void TChildForm::EditorClick()
{
    if (const auto &manage = ShellHooks().ManageActns)
        manage(true);
    if (IsSyncApplicable()) {
        FCaretSyncTimer.stop();
        SyncPreviewToCaret();
    }
    FireDocumentSignal(QStringLiteral("click"), this);
}

void TChildForm::EditorDblClick()
{
    FlagDblClick = true;
    FireDocumentSignal(QStringLiteral("double_click"), this);
}

void TChildForm::EditorExit()
{
    Editor->HidePopupHint();
}

void TChildForm::LoadSettings()
{
    LoadFileState();
}

} // namespace documents
