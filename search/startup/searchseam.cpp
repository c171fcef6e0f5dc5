/*
 * Connects the find windows, their docked bars, the Output panel and the code explorer to the main
 * window. InstallSearch fills the shell's hooks with callbacks; the shell later calls
 * CreateFindDialogs, which runs InstallSearchCommands to make the windows and give the actions
 * their handlers. The Find and Find in Files windows hold the search values, and each docked bar
 * is built on its window and copies values from and to it. With FindDocked on, FindReplace and
 * FindInFiles hide the window and show the bar instead. Next, previous, quick, macro and hook
 * searches all end in FindNextFromCaret.
 */
#include "search/startup/searchseam.h"

#include "search/explorer/panExplorer.h"
#include "search/find/frmFind.h"
#include "search/find/frmFindFlat.h"
#include "search/find/macrofind.h"
#include "search/goto/frmGotoAnything.h"
#include "search/infiles/frmFindInFiles.h"
#include "search/infiles/frmFindInFilesFlat.h"
#include "search/output/pnOutput.h"
#include "shell/caret/caretfeatures.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "shell/actions/dmActions.h"
#include "shell/layout/toolpanels.h"
#include "shell/lookup/popuppanel.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTreeView>
#include <QTreeWidget>

namespace search {

namespace {

// The bars are made by the shell's Create hooks and may be deleted elsewhere as widgets. QPointer
// turns null when that happens, so callers test these before use.
QPointer<TfmFindFlat> theBar;
QPointer<TfmFindInFilesFlat> theFilesBar;

// The find and replacement texts go into both fields of each kind of the
// Find in Files window and of its docked bar.
void copyTextsToFindInFiles(const QString &Find, const QString &Replace)
{
    if (TfmFindInFiles *w = fmFindInFiles()) {
        // The lock is held while the four fields change and must be released afterwards. Each text
        // goes in twice, cut to its first line for the single-line field and in full for the memo.
        w->FlagLockDropDown = true;
        w->edFind->setCurrentText(FirstLineOf(Find));
        w->edFind2->setPlainText(MemoText(Find));
        w->edReplace->setCurrentText(FirstLineOf(Replace));
        w->edReplace2->setPlainText(MemoText(Replace));
        w->FlagLockDropDown = false;
    }
    if (theFilesBar)
        theFilesBar->SetTexts(Find, Replace);
}

// The extra equality test is needed because isAncestorOf does not count a widget as its own
// ancestor. A null form or widget, such as no focus at all, gives false.
bool within(const QWidget *Form, const QWidget *W)
{
    return Form && W && (Form == W || Form->isAncestorOf(W));
}

// Called once per window, right after window() creates it. A second call on the same window would
// wrap FocusFindField around itself again.
void wireEngine(TfmFind &Window)
{
    TFindHooks &h = Window.Engine.Hooks;
    h.BeginFindAll = [] {
        ShowOutputPanel(false);
        if (TpnOutput *p = pnOutput())
            p->Initialize2(TOutputPaneItems::opiFindResults, 1);
    };
    h.AddFindResults = [](const QString &Name, const QString &Text,
                          const foundation::TIntegerArray &Matches) {
        if (TpnOutput *p = pnOutput()) {
            p->vstAddLoadTree_FindResults(Name, Text, 4, Matches, false, true);
            // Four integers make one match, so 12 of them report 3 matches for this one file.
            p->vstAddLoadTree_UpdateStatus(0, 0, 1, int(Matches.size() / 4));
        }
    };
    h.EndFindAll = [] {
        if (TpnOutput *p = pnOutput())
            p->ExpandAll();
    };
    // The hook already set is kept and run first; the docked bar then takes the focus if it shows.
    // Assigning without the copy would lose the window's own focusing.
    const auto focus = h.FocusFindField;
    h.FocusFindField = [focus] {
        if (focus)
            focus();
        shell::TMirovel *w = shell::Mirovel();
        if (theBar && theBar->isVisible() && w && !w->dockPanelSearch->isHidden())
            (IsMultiLine(theBar->FLayout) ? static_cast<QWidget *>(theBar->edFind2)
                                          : theBar->edFind)
                ->setFocus(Qt::OtherFocusReason);
    };
    Window.OnDock = [] { ShowFindPanel(true); };
    Window.Engine.Hooks.SyncToolbarFindBox = [](const QString &Text) {
        shell::TMirovel *w = shell::Mirovel();
        // The toolbar's box is emptied rather than updated: a text that differs from the one
        // searched for must not stay there, since FindNextFromCaret prefers a non-empty box that
        // has the focus.
        if (w && w->cbxFind && w->cbxFind->currentText() != Text)
            w->cbxFind->setEditText(QString());
    };
    Window.OnFindInFiles = [](bool Replace) {
        TfmFind *f = fmFind();
        // This comes before the copying because it creates the window when needed and prepares its
        // fields; values written earlier could be replaced by that.
        FindInFiles(Replace, true);
        if (TfmFindInFiles *w = fmFindInFiles(); w && f) {
            w->edFind->setCurrentText(f->FindValue());
            w->edReplace->setCurrentText(f->ReplaceValue());
        }
    };
    Window.OnHistoryChosen = [](bool Replace, const QString &Text) {
        if (!theBar)
            return;
        (Replace ? theBar->edReplace : theBar->edFind)->setText(Text);
    };
}

// Creates the window on the first call and attaches its callbacks just then; later calls return
// the same window.
TfmFindInFiles *filesWindow()
{
    if (!fmFindInFiles()) {
        TfmFindInFiles *w = CreateFindInFilesWindow(shell::Mirovel());
        w->OnFindWindow = [](bool Replace, const QString &Find, const QString &ReplaceText) {
            // The Find window is opened first and the texts are put in after it, so that the
            // preparation on opening does not replace them.
            FindReplace(Replace ? 1 : 0, true);
            if (TfmFind *f = fmFind()) {
                f->SetFindText(Find);
                f->edReplace->setText(ReplaceText);
            }
        };
        // A document changed on disk by Replace All is reloaded or offered
        // for reloading.
        w->OnFilesChanged = [] {
            if (documents::TChildForm *c = documents::GetActiveChild())
                c->OnActivateTimer();
        };
        w->OnDock = [] { shell::ShowFindInFilesPanel(true, true); };
    }
    return fmFindInFiles();
}

// Every search command gets the Find window through here, so the engine's hooks are in place
// before the first search. Code that must not create the window calls fmFind() instead and tests
// for null.
TfmFind *window()
{
    if (!fmFind()) {
        CreateFindWindow(shell::Mirovel());
        wireEngine(*fmFind());
    }
    return fmFind();
}

// The editor binds Ctrl+F, Ctrl+R, Ctrl+G and F3 to its own find dialogs and
// search; in the program those keys belong to the search commands, so the
// editor is not offered them.
class TSearchKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Qt sends ShortcutOverride to the focused widget before it runs a shortcut, and a widget that
    // accepts it gets the key as ordinary input. Returning true keeps the event from the editor,
    // so the action's shortcut runs. The filter sits on the application and sees every event,
    // hence the cheap type test first.
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() != QEvent::ShortcutOverride ||
            !qobject_cast<editor::TCustomEasyEdit *>(Watched))
            return false;
        shell::TDataActions *actions = shell::TDataActions::Instance();
        if (!actions)
            return false;
        auto *key = static_cast<QKeyEvent *>(Event);
        const QKeySequence pressed(key->keyCombination());
        for (const char *name : {"ActFind", "ActReplace", "ActFindNext", "ActFindPrev",
                                 "ActFindQNext", "ActFindQPrev", "ActGotoAnything", "ActGoTo"}) {
            QAction *a = actions->Action(QLatin1String(name));
            // Shortcuts are read at each key press, so reassigned keys count at once. A disabled
            // action does not hold its key back; the editor is offered it then.
            if (a && a->isEnabled() && a->shortcuts().contains(pressed))
                return true;
        }
        return false;
    }
};

void setHandler(shell::TDataActions &Actions, const char *Name,
                std::function<void(QAction *)> Handler)
{
    Actions.SetHandler(QLatin1String(Name), std::move(Handler));
}

} // namespace

void ShowOutputPanel(bool BringToFront)
{
    shell::ShowOutputPanel(BringToFront);
}

TfmFindFlat *FindFlat()
{
    return theBar;
}

// The result is null if the shell has not had the bar made through CreateFindFlat.
TfmFindFlat *ShowFindPanel(bool KeepSearchText)
{
    shell::ShowFindPanel(true, KeepSearchText);
    return theBar;
}

void CloseSearchPanel()
{
    shell::CloseSearchPanel();
}

void FindInFiles(bool Replace, bool KeepSearchText)
{
    TfmFindInFiles *w = filesWindow();
    if (!w)
        return;
    // Docked, both commands leave the window in replace mode: the bar
    // always shows the replacement.
    if (foundation::Options.Settings.FindDocked) {
        if (TfmFind *f = fmFind(); f && f->isVisible())
            f->hide();
        w->hide();
        w->Replace = true;
        shell::ShowFindInFilesPanel(true, KeepSearchText);
        return;
    }
    // A running search keeps its mode and fields: the window only comes to the front, and the
    // Replace argument is ignored.
    if (w->IsSearching()) {
        w->show();
        w->raise();
        return;
    }
    if (TfmFind *f = fmFind(); f && f->isVisible())
        f->hide();
    // Mode and the keep-text flag are set before PrepareShow, which prepares the window for this
    // showing.
    w->Replace = Replace;
    w->DoNotInitializeSearchField = KeepSearchText;
    w->show();
    w->raise();
    w->activateWindow();
    w->PrepareShow();
}

void ProjectToDo()
{
    QString name;
    language::TProjectFolder project;
    // The tests run left to right: no hook, a hook that reports no project, or a project without a
    // root folder all end in the same message, and the search window is not created.
    if (!language::CurrentProjectHook || !language::CurrentProjectHook(name, project) ||
        project.RootFolder.isEmpty()) {
        foundation::ShowMessage(foundation::strNoProjectSelected,
                                foundation::MessageKind::Information);
        return;
    }
    if (TfmFindInFiles *w = filesWindow())
        w->ToDoSearch(project);
}

void FindReplace(int Mode, bool KeepSearchText)
{
    // Without an active editor the command does nothing, and the Find window is not created for
    // it.
    if (!documents::GetActiveEditor())
        return;
    TfmFind *f = window();
    if (!f)
        return;
    f->hide();
    f->Mode = Mode;
    f->DoNotInitializeSearchField = KeepSearchText;
    f->UpdateLayout();
    if (foundation::Options.Settings.FindDocked) {
        // PrepareFindFlat fills the bar from this window, so the window's values and layout must
        // be ready before the panel is shown.
        f->InitiateControlValues();
        ShowFindPanel(KeepSearchText);
        return;
    }
    f->show();
    f->raise();
    f->activateWindow();
    f->PrepareShow();
}

// Replays a search kept in a macro: the Find window takes the step's text
// and options, as if the user had typed them, and searches from the caret.
static void replayMacroFind(editor::TCustomEasyEdit *, const QString &Text, int Flags)
{
    TfmFind *f = window();
    if (!f || Text.isEmpty())
        return;
    f->SetFindText(Text);
    // The current controls are read first so that options the macro does not carry keep their
    // values. The three flags then replace theirs and go back to the controls, because
    // FindNextFromCaret reads the controls again and would otherwise lose them.
    f->ControlsToOptions();
    f->Options.MatchCase = Flags & editor::mfMatchCase;
    f->Options.WholeWord = Flags & editor::mfWholeWord;
    f->Options.RegExpr = Flags & editor::mfRegExpr;
    f->OptionsToControls();
    FindNextFromCaret(Flags & editor::mfBackward);
}

bool FindNextFromCaret(bool Backward)
{
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    TfmFind *f = window();
    if (!e || !f)
        return false;
    // The text to look for: the toolbar's find box while it has the focus,
    // else (searching forward) the docked find bar's while it shows.
    const QWidget *focus = QApplication::focusWidget();
    auto *box = shell::Mirovel()
                    ? shell::Mirovel()->findChild<QComboBox *>(QStringLiteral("cbxFind"))
                    : nullptr;
    // An empty toolbar box does not count, even with the focus, and the choice falls through to
    // the bar. If neither applies, the Find window keeps its own text.
    if (box && within(box, focus) && !box->currentText().isEmpty())
        f->SetFindText(box->currentText());
    else if (!Backward && theBar && theBar->isVisible())
        f->SetFindText(theBar->FindValue());
    f->ControlsToOptions();
    // A named local, so it lives through both passes below and ends when the function returns.
    const TMacroFindRecording recording(e, f->Options, Backward);
    if (e->GetSelLength() > 0) {
        const int start = e->GetSelStart();
        // Steps off the current selection, which is often the last match, so that it is not found
        // again. With a selection at 10 of length 3, forward goes on from 13 and backward from 10.
        e->SetSelStart(Backward ? start : start + e->GetSelLength());
    }
    f->ControlsToOptions();
    TFindOptions &o = f->Options;
    // The direction belongs to this command alone. The window's own setting is kept here and put
    // back before OptionsToControls, or Find Previous would leave the window searching backwards.
    const bool keepBackward = o.Backward;
    o.EntireScope = false;
    o.Backward = Backward;
    // Taken after the step off the selection, so this is the spot that a failed search returns to
    // and that a successful one marks for navigating back.
    const QPoint caret = e->CurrentPosition();
    int count = 0;
    bool found = f->Engine.DoSearchReplaceText(false, false, false, count);
    // One more pass at most, from the far end of the text: the end of the last line going
    // backward, offset 0 going forward. A text that is nowhere ends the search after that.
    // Positions are QPoint(column, line), and max keeps the line at 0 when there are no lines.
    if (!found && foundation::Options.Settings.FindWrap) {
        if (Backward) {
            const int last = std::max(0, e->Lines()->Count() - 1);
            e->SetCurrentPosition(QPoint(e->Lines()->LineLength(last), last));
        } else {
            e->SetSelStart(0);
        }
        found = f->Engine.DoSearchReplaceText(false, false, false, count);
    }
    if (found) {
        editor::TCustomEasyEditSource &source = *e->EditSource();
        const QPoint now = e->CurrentPosition();
        // Both ends of the jump are marked, first the place left and then the match.
        source.PlaceNavigateBackMark(caret.y(), caret.x(), caret, true);
        source.PlaceNavigateBackMark(now.y(), now.x(), now, true);
    } else {
        // Undoes the move to the far end made for wrapping.
        e->SetCurrentPosition(caret);
    }
    o.Backward = keepBackward;
    // The commands search from the caret; the window keeps showing so.
    o.EntireScope = false;
    f->OptionsToControls();
    return found;
}

void QuickFind(bool Backward)
{
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    TfmFind *f = window();
    if (!e || !f)
        return;
    const QString text = GetFindTextFromEditor();
    if (text.isEmpty())
        return;
    f->SetFindText(text);
    // The bar must get the text too: a forward FindNextFromCaret takes its text from a visible
    // bar, and the bar's old one would replace the text just picked.
    if (theBar)
        theBar->SetFindText(text);
    FindNextFromCaret(Backward);
}

static void installOutputPanel()
{
    shell::TToolPanelContent content;
    content.Create = []() -> QWidget * { return CreateOutputPanel(nullptr); };
    content.Focus = [] {
        TpnOutput *p = pnOutput();
        // False tells the caller that there was no panel to focus. Otherwise the list gets the
        // focus while it is visible, else the tree; the cast gives both branches of the choice one
        // type.
        if (!p)
            return false;
        (p->lvOutput->isVisible() ? static_cast<QWidget *>(p->lvOutput) : p->vstOutput)
            ->setFocus(Qt::OtherFocusReason);
        return true;
    };
    shell::SetToolPanelContent(shell::TToolPanel::Output, content);
}

static void installExplorerPanel()
{
    shell::TToolPanelContent content;
    content.Create = []() -> QWidget * { return CreateExplorerPanel(nullptr); };
    content.AfterDock = [] {
        if (TpnExplorer *p = pnExplorer())
            p->FollowActiveDocument();
    };
    content.Focus = [] {
        TpnExplorer *p = pnExplorer();
        if (!p)
            return false;
        p->vstTree->setFocus(Qt::OtherFocusReason);
        return true;
    };
    shell::SetToolPanelContent(shell::TToolPanel::CodeExplorer, content);
    // The caret-context features drive the panel once it shows.
    shell::TCaretFeatureHooks &c = shell::CaretFeatureHooks();
    c.ExplorerLanguage = [] {
        TpnExplorer *p = pnExplorer();
        return p ? p->CurrentLang : int(elNone);
    };
    c.SetExplorerLanguage = [](int Language) {
        TpnExplorer *p = pnExplorer();
        if (!p || !p->isVisible())
            return false;
        const int before = p->CurrentLang;
        p->SetCurrentLang(Language);
        // True only if the language really changed; a missing or hidden panel and an unchanged
        // language give false.
        return p->CurrentLang != before;
    };
    c.ExecuteExplorer = [](bool ClearCache, bool Deferred) {
        // The deferred way goes through SourceChanged and does not use ClearCache; only the direct
        // Rebuild takes it.
        if (TpnExplorer *p = pnExplorer())
            Deferred ? p->SourceChanged() : p->Rebuild(ClearCache);
    };
    c.ExplorerFollowCaret = [] {
        if (TpnExplorer *p = pnExplorer())
            p->FollowCaret();
    };
}

// Panel contents are set here as well as in InstallSearch, so this also works when called by
// itself. The windows are made now, not at the first command, even if the actions turn out to be
// missing.
void InstallSearchCommands()
{
    installOutputPanel();
    installExplorerPanel();
    window();
    shell::TDataActions *actions = shell::TDataActions::Instance();
    if (!actions)
        return;
    // The static pointer keeps a repeated call from installing a second filter. The application
    // owns the filter, and the pointer turns null if it is deleted.
    static QPointer<TSearchKeyFilter> keys;
    if (!keys)
        qApp->installEventFilter(keys = new TSearchKeyFilter(qApp));
    setHandler(*actions, "ActFind", [](QAction *) { FindReplace(0); });
    setHandler(*actions, "ActReplace", [](QAction *) { FindReplace(1); });
    setHandler(*actions, "ActFindNext", [](QAction *) { FindNextFromCaret(false); });
    setHandler(*actions, "ActFindPrev", [](QAction *) { FindNextFromCaret(true); });
    setHandler(*actions, "ActFindQNext", [](QAction *) { QuickFind(false); });
    setHandler(*actions, "ActFindQPrev", [](QAction *) { QuickFind(true); });
    filesWindow();
    setHandler(*actions, "ActFindInFiles", [](QAction *) { FindInFiles(false); });
    setHandler(*actions, "ActReplaceInFiles", [](QAction *) { FindInFiles(true); });
    setHandler(*actions, "ActProjectToDo", [](QAction *) { ProjectToDo(); });
    setHandler(*actions, "ActGotoAnything", [](QAction *) { ShowGotoAnything(0); });
    // The numbers 3 and 4 are the same starting modes that the GotoAnything hook picks for the
    // prefills ":" and "\".
    setHandler(*actions, "ActGoTo", [](QAction *) { ShowGotoAnything(3); });
    setHandler(*actions, "ActProjectGoto", [](QAction *) { ShowGotoAnything(4); });
}

void InstallSearch()
{
    installOutputPanel();
    installExplorerPanel();
    // Set before the shell creates any dialog; replayMacroFind makes the Find window itself if a
    // macro needs it earlier.
    editor::MacroFindHook() = replayMacroFind;
    shell::TSearchHooks &h = shell::Hooks().Search;
    h.CreateFindFlat = []() -> QWidget * {
        // The bar is constructed on the Find window, so that window has to exist first; without it
        // the hook returns null and no bar is made.
        TfmFind *find = window();
        if (!find)
            return nullptr;
        theBar = new TfmFindFlat(*find);
        theBar->OnClose = [] { CloseSearchPanel(); };
        theBar->OnUndock = [] {
            TfmFind *f = fmFind();
            // Set before PrepareShow so that the text brought over from the bar is kept instead of
            // being filled in afresh.
            f->DoNotInitializeSearchField = true;
            f->show();
            f->PrepareShow();
            f->edFind->selectAll();
        };
        theBar->OnCommand = [](bool Replace) { FindReplace(Replace ? 1 : 0, true); };
        theBar->OnReplaceInFiles = [](const QString &Find, const QString &Replace) {
            // Opening comes first: it makes the window and, when docked, prepares the bar from the
            // window's values. Only then do the texts go in, or that preparation would write over
            // them.
            FindInFiles(true, true);
            copyTextsToFindInFiles(Find, Replace);
        };
        return theBar;
    };
    h.PrepareFindFlat = [](QWidget *, bool, bool KeepSearchText) {
        TfmFind *find = fmFind();
        if (!theBar || !find)
            return;
        // The bar shows what the window holds: its mode's layout and values.
        theBar->ControlsFromFindDialog(false);
        // The layout follows the values and precedes the focus, because FLayout decides whether
        // the multi-line or the single-line field is focused.
        theBar->ApplyLayout(find->CurrentLayout);
        theBar->DoNotInitializeSearchField = KeepSearchText;
        theBar->InitializeFields();
        (IsMultiLine(theBar->FLayout) ? static_cast<QWidget *>(theBar->edFind2) : theBar->edFind)
            ->setFocus(Qt::OtherFocusReason);
        theBar->edFind->selectAll();
    };
    // The bar hands its values back as the panel closes.
    h.FindPanelClosed = [] {
        if (theBar)
            theBar->ControlsToFindDialog(false);
    };
    h.CreateFindInFilesFlat = []() -> QWidget * {
        TfmFindInFiles *files = filesWindow();
        if (!files)
            return nullptr;
        theFilesBar = new TfmFindInFilesFlat(*files);
        theFilesBar->OnClose = [] { CloseSearchPanel(); };
        theFilesBar->OnUndock = [] {
            TfmFindInFiles *w = fmFindInFiles();
            if (!w)
                return;
            w->DoNotInitializeSearchField = true;
            w->show();
            w->raise();
            w->activateWindow();
            w->PrepareShow();
        };
        theFilesBar->OnFindWindow = [](bool Replace, const QString &Find,
                                       const QString &ReplaceText) {
            // FindReplace may show the docked bar instead of the window, so the texts are written
            // to both, after either has been prepared.
            FindReplace(Replace ? 1 : 0, true);
            if (TfmFind *f = fmFind()) {
                f->SetFindText(Find);
                f->edReplace->setText(FirstLineOf(ReplaceText));
                f->edReplace2->setPlainText(MemoText(ReplaceText));
            }
            if (theBar) {
                theBar->SetFindText(Find);
                theBar->edReplace->setText(FirstLineOf(ReplaceText));
                theBar->edReplace2->setPlainText(MemoText(ReplaceText));
            }
        };
        theFilesBar->OnReplaceInFiles = [] { FindInFiles(true, true); };
        return theFilesBar;
    };
    h.PrepareFindInFilesFlat = [](QWidget *, bool, bool KeepSearchText) {
        TfmFindInFiles *w = fmFindInFiles();
        if (!theFilesBar || !w)
            return;
        // The bar shows what the window holds, its histories loaded.
        w->InitiateControlValues();
        theFilesBar->ControlsFromFindInFilesDialog();
        theFilesBar->DoNotInitializeSearchField = KeepSearchText;
        theFilesBar->InitializeFields();
        (IsMultiLine(theFilesBar->FLayout) ? static_cast<QWidget *>(theFilesBar->edFind2)
                                           : theFilesBar->edFind)
            ->setFocus(Qt::OtherFocusReason);
    };
    GotoHooks().FilterCodeExplorer = [](const QString &Selector) {
        if (TpnExplorer *p = pnExplorer(); p && p->isVisible())
            p->edFilter->setText(Selector);
    };
    h.CreateFindDialogs = [] { InstallSearchCommands(); };
    h.GotoAnything = [](const QString &Prefill) {
        // ":" opens mode 3 and a single backslash mode 4; any other prefill, empty included, opens
        // mode 0.
        ShowGotoAnything(Prefill == u":" ? 3 : Prefill == u"\\" ? 4 : 0);
    };
    h.CloseFindWindow = [] {
        if (TfmFind *f = fmFind())
            f->hide();
    };
    h.FindFormHasFocus = [] {
        const QWidget *focus = QApplication::focusWidget();
        TfmFind *f = fmFind();
        // The window counts when it is the active window, even with no focused field inside; the
        // docked bar is part of the main window and counts only if the focus is on or in it.
        return (f && f->isActiveWindow()) || within(f, focus) || within(theBar, focus);
    };
    h.StopFindInFiles = [] {
        if (TfmFindInFiles *w = fmFindInFiles())
            w->Stop();
    };
    h.FreeFindForms = [] {
        // Each bar goes before the window it was built on, so no bar outlives its window. Deleting
        // a null pointer does nothing, so bars never made are no problem.
        delete theFilesBar.data();
        FreeFindInFilesWindow();
        delete theBar.data();
        FreeFindWindow();
    };
    h.FindText = [](const QString &Text) {
        TfmFind *f = window();
        if (!f)
            return false;
        f->SetFindText(Text);
        // The bar gets the text as well, for the same reason as in QuickFind. The result tells
        // whether the text was found, wrapping included.
        if (theBar)
            theBar->SetFindText(Text);
        return FindNextFromCaret(false);
    };
    h.FindHistories = [] {
        shell::TFindHistories histories;
        // Uses fmFind and fmFindInFiles, so asking for the histories creates no window; the lists
        // of a window that does not exist stay empty.
        if (TfmFind *f = fmFind()) {
            histories.Find = f->popFind->Items;
            histories.FindReplace = f->popReplace->Items;
        }
        if (TfmFindInFiles *w = fmFindInFiles()) {
            histories.FindInFiles = w->FindHistory();
            histories.ReplaceInFiles = w->ReplaceHistory();
            histories.FindDirectory = w->DirectoryHistory();
            histories.FindFilter = w->FilterHistory();
            // The selected folder and filter are written first.
            histories.FindDirectoryIndex =
                int(histories.FindDirectory.indexOf(w->edDirectory->currentText()));
            histories.FindFilterIndex =
                int(histories.FindFilter.indexOf(w->edFilter->currentText()));
            // Done after the index lookup: the field holds the path as shown, and it might no
            // longer match an entry rewritten to portable form.
            foundation::MakePortablePaths(histories.FindDirectory, false);
        }
        return histories;
    };
}

} // namespace search
