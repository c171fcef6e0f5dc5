/*
 * Connects the shell and the document subsystem through tables of callbacks, so that neither has
 * to call the other directly. installShellHooks fills the table the documents call into the shell
 * with, installDocumentHooks the one for the opposite way, and TShellFormList lets the documents
 * work on the shell's own window list. The callbacks look up the main window, the data module and
 * the actions when they run, and mostly do nothing or give an empty result while these are absent.
 * InstallDocumentWindowCommands adds the handlers of the menu commands. InstallDocumentsSeam must
 * run before the callbacks are used, and RemoveDocumentsSeam takes the connections down again.
 */
#include "shell/startup/documentsseam.h"
#include "documents/input/editorinput.h"
#include "shell/startup/typingseam.h"

#include "documents/css/mz_cssedit.h"
#include "documents/editing/editprocs.h"
#include "documents/editing/mz_editor.h"
#include "documents/hooks/dochooks.h"
#include "documents/navigation/finddecl.h"
#include "documents/open/mz_documents.h"
#include "documents/previewwindow/frmPreview.h"
#include "documents/print/printdoc.h"
#include "documents/smart/frmSmart.h"
#include "documents/state/memoryini.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "language/validcss.h"
#include "platform/AppPaths.h"
#include "shell/actions/dmActions.h"
#include "shell/caret/caretfeatures.h"
#include "shell/commands/commands.h"
#include "shell/common/mz_lists.h"
#include "shell/common/mz_rulers.h"
#include "shell/common/mz_scaling.h"
#include "shell/datamodule/appservices.h"
#include "shell/datamodule/dmMain.h"
#include "shell/environment/mz_environment.h"
#include "shell/mainwindow/childformmanager.h"
#include "shell/mainwindow/docarea.h"
#include "shell/mainwindow/mainservices.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/mainwindow/mz_themes.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"
#include "shell/startup/markupseam.h"
#include "shell/startup/startup.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QTabBar>

namespace shell {

namespace {

using documents::TChildForm;

// Gives null for a null pointer and for a window that is not a document window, so callers test
// the result before they use it.
TChildForm *asForm(QWidget *Window)
{
    return dynamic_cast<TChildForm *>(Window);
}

// Null when no window is active and also when the active one is of another kind; the commands
// below then leave the windows alone.
TChildForm *activeForm()
{
    return asForm(ChildFormManager().ActiveChild());
}

// The document subsystem keeps its window list in the shell's manager, so
// both see one list in the order of the tabs.
class TShellFormList : public documents::TChildFormList {
public:
    void AddForm(TChildForm *Form) override { ChildFormManager().AddForm(Form); }
    void CloseForm(TChildForm *Form) override { ChildFormManager().CloseForm(Form); }
    // Counts the windows of the manager, whatever their kind, so the count can be higher than the
    // number of document windows.
    int GetFormCount() const override { return ChildFormManager().FormCount(); }
    TChildForm *GetChild(int Index) const override
    {
        // The index is checked before the manager is asked. Null can come back for a valid index
        // too, when the window there is not a TChildForm, so a loop over GetFormCount has to test
        // each result.
        TChildFormManager &m = ChildFormManager();
        return Index >= 0 && Index < m.FormCount() ? asForm(m.Forms(Index)) : nullptr;
    }
    TChildForm *ActiveChild() const override { return activeForm(); }
    void SetActiveChild(TChildForm *Form) override { ChildFormManager().SetActiveChild(Form); }
};

TShellFormList &shellFormList()
{
    // The document subsystem is handed the address of this object, so it has to live until
    // RemoveDocumentsSeam passes null instead. It holds no data of its own; each call goes on to
    // the manager.
    static TShellFormList list;
    return list;
}

// The document area that holds a window: the main window's or a floating one's.
TDocumentArea *areaOf(QWidget *Window)
{
    // A window without a host is not docked and yields null; the IsDocked hook relies on exactly
    // that.
    if (TDocumentHost *host = ChildFormManager().GetDocumentTopForm(Window))
        return host->DocumentArea();
    return nullptr;
}

// The file dialogs of the document commands; the open dialog offers the
// filters of the window environment.
QStringList openFilesDialog(const QString &Folder)
{
    // The filter is read from the environment at each call, so a changed setting counts from the
    // next dialog on. Qt wants the file types in one string, parted by ";;". Cancelling gives an
    // empty list.
    return QFileDialog::getOpenFileNames(
        Mirovel(), QStringLiteral("Open"), Folder,
        FilterToFileTypes(Environment().OpenDialogFilter).join(QStringLiteral(";;")));
}

// Pasting with no document open starts one; open selection folds go first.
void pasteIntoEditor()
{
    documents::PasteIntoEditor();
}

// Returns the chosen path, or an empty string when the user cancels. Encoding goes in as the
// proposal and comes out as the choice; it is written on acceptance alone, so a cancelled dialog
// leaves the caller's value intact.
QString saveAsDialog(const QString &Title, const QString &Suggested, const QString &Folder,
                     int &Encoding)
{
    // Suggested "index.html" with Folder "/home/site" starts at "/home/site/index.html". An
    // absolute Suggested already names its folder and is taken as it is, as is one that comes
    // without a Folder.
    const QString start = Folder.isEmpty() || QFileInfo(Suggested).isAbsolute()
                              ? Suggested
                              : Folder + QLatin1Char('/') + Suggested;
    // The save dialog offers the document's encoding and the other three.
    QFileDialog dialog(Mirovel(), Title, start);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt's own dialog is needed here: the encoding row further down is added to its layout, and a
    // native dialog has no such layout to extend.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The save types of the window environment, starting at the one whose mask
    // holds the document's extension; a name typed without one gets it.
    const QString suffix = QFileInfo(Suggested).suffix();
    // One filter string serves both the list of types and the index lookup, so that the index
    // found fits the list shown.
    const QString filter = Environment().SaveDialogFilter;
    if (const QStringList types = FilterToFileTypes(filter); !types.isEmpty()) {
        dialog.setNameFilters(types);
        const int index = foundation::GetFilterIndexForExt(
            suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toLower(), filter);
        // The index counts from 1, the list from 0: index 3 picks types[2]. An index of 0 or less
        // is raised to 1 and picks the first type; value() gives an empty string rather than
        // failing if the index lies past the end.
        dialog.selectNameFilter(types.value(std::max(index, 1) - 1));
    }
    dialog.setDefaultSuffix(suffix);
    // Another type renames the proposed file to its extension.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &F) {
        // From "HTML Documents (*.htm *.html)" this takes "*.htm *.html", and the next line its
        // first mask, "*.htm". Starting at the last parenthesis keeps parentheses in the
        // description out of the way.
        const QString masks = F.section(u'(', -1).section(u')', 0, 0);
        const QString mask = masks.split(u' ', Qt::SkipEmptyParts).value(0);
        const QStringList chosen = dialog.selectedFiles();
        // Hides the suffix of the enclosing function on purpose of scope: the lambda outlives none
        // of the dialog's run but works with the suffix of the newly chosen type, which
        // FileNameForSaveType hands back beside the new name.
        QString suffix;
        const QString name = FileNameForSaveType(
            chosen.isEmpty() ? QString() : QFileInfo(chosen.first()).fileName(), mask, suffix);
        // The default suffix follows the type even when there is no name to change yet, so that a
        // name typed afterwards gets the extension of the type now chosen.
        dialog.setDefaultSuffix(suffix);
        if (!name.isEmpty())
            dialog.selectFile(name);
    });
    auto *encodings = new QComboBox(&dialog);
    encodings->setObjectName(QStringLiteral("cbxEncoding"));
    // The order is part of the contract: Encoding is the position in this list, from 0 for ANSI to
    // 3 for UTF-16. Moving an entry would change the meaning of the number the caller gets back.
    encodings->addItems({QStringLiteral("ANSI"), QStringLiteral("UTF-8"),
                         QStringLiteral("UTF-8 without BOM"), QStringLiteral("UTF-16")});
    // A number outside the list is brought to its nearest end: -1 selects ANSI, 7 selects UTF-16.
    encodings->setCurrentIndex(std::clamp(Encoding, 0, 3));
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
        // The row count is the index of the first free row, so the encoding goes below the rows
        // the dialog already has.
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(QStringLiteral("Encoding:"), &dialog), row, 0);
        grid->addWidget(encodings, row, 1);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    Encoding = encodings->currentIndex();
    return dialog.selectedFiles().first();
}

void installShellHooks()
{
    // This is a reference to the shared table; a copy would leave the documents without the
    // callbacks.
    documents::TShellHooks &h = documents::ShellHooks();
    // The number becomes part of the action's name: 3 looks up "Bookmark3Act". A number without
    // such an action changes nothing.
    h.CheckBookmarkAction = [](int Number, bool Checked) {
        if (TDataActions *actions = TDataActions::Instance())
            if (QAction *a = actions->Action(QStringLiteral("Bookmark%1Act").arg(Number)))
                a->setChecked(Checked);
    };
    h.DockDocumentWindow = [](TChildForm *Form, bool NotYetVisible) {
        TMirovel *w = Mirovel();
        if (!w)
            return;
        // The interface style colours the document's own tab strip by this name.
        if (Form->TabSet)
            Form->TabSet->setObjectName(QStringLiteral("DocumentViewTabs"));
        // The flag changes its sense on the way: the hook is told that the window is not yet
        // visible, the main window takes the opposite, so true arrives as false.
        w->DockDocumentWindow(Form, documents::ShortName(Form->FCaption), Form->FCaption,
                              !NotYetVisible);
        if (TDataActions *actions = TDataActions::Instance())
            actions->EnableActions();
        // Switching the document commands on enables every one; the active
        // document's own state (nothing to undo yet, ...) and the caret's
        // context (no rule at the caret, ...) decide after that.
        ManageActns(true);
        TCaretFeatures::Instance().InvokeCodeFeatures(cfMarkup | cfCssToolbar);
    };
    h.IsDocked = [](const TChildForm *Form) {
        // The cast serves the lookup alone, which takes a window that is not const; the window is
        // not changed.
        return areaOf(const_cast<TChildForm *>(Form)) != nullptr;
    };
    h.SetPanelCaption = [](TChildForm *Form, const QString &Caption, const QString &Hint) {
        if (TDocumentArea *area = areaOf(Form))
            area->SetDocumentCaption(Form, Caption, Hint);
    };
    // The main window removes the panel if there is one; otherwise the area that holds the window
    // drops its tab. Either way, and also when neither exists, control goes on to the last two
    // lines, so the form's own closing step is reached.
    h.ClosePanel = [](TChildForm *Form) {
        if (TMirovel *w = Mirovel())
            w->RemoveDocumentPanel(Form);
        else if (TDocumentArea *area = areaOf(Form))
            area->CloseDocumentTab(Form);
        // The panel is gone: the window closes for good now. (This runs inside
        // the window's own close, so a second close() would not reach it.)
        Form->FlagTabClosing = true;
        Form->FormClose();
    };
    h.ShowPanel = [](TChildForm *Form) {
        if (TDocumentArea *area = areaOf(Form)) {
            area->ShowDocument(Form);
            // The area may sit in a floating window, so the window around it is raised and
            // activated, not the main window as such.
            if (QWidget *top = area->window()) {
                top->raise();
                top->activateWindow();
            }
        }
    };
    h.ProgramTitle = QString::fromLatin1(kApplicationTitle);
    h.UpdateAppTitle = UpdateAppTitle;
    // Without an active document, or with one that has no synchronize action, the tick stays as it
    // was.
    h.ActiveWindowChanged = [] {
        UpdateAppTitle();
        // View > Synchronize Preview acts on the active document's preview:
        // its tick shows that preview's own "Synchronize with Cursor".
        if (TChildForm *form = activeForm(); form && form->ActSynchronize)
            if (TDataActions *actions = TDataActions::Instance())
                if (QAction *a = actions->Action(QStringLiteral("ActPreviewSynch")))
                    a->setChecked(form->ActSynchronize->isChecked());
    };
    h.ClosedWindow = [](bool WasActive) {
        if (TMirovel *w = Mirovel())
            w->ClosedWindow(WasActive);
        // Comes after the main window has dealt with the closing, and outside the test, so the
        // title is also refreshed without a main window.
        UpdateAppTitle();
    };
    h.SetEditorFocus = SetEditorFocus;
    h.GetNavBackItemCounter = []() -> uint32_t {
        TMirovel *w = Mirovel();
        return w ? uint32_t(w->GetNavBackItemCounter()) : 0;
    };
    h.OpenFilesDialog = openFilesDialog;
    h.SaveAsDialog = saveAsDialog;
    h.SetStatusPosition = [](int Col, int Line) { SetStatusPosition(Col, Line); };
    h.SetStatusSize = [](qint64 Size) { SetStatusSize(Size); };
    h.SetStatusModified = [](bool Modified) { SetStatusModified(Modified); };
    // The default encoding is read from the options at each call, so a change there counts at the
    // next status update.
    h.SetStatusEncoding = [](const foundation::TEncoding *Encoding) {
        SetStatusEncoding(
            foundation::GetMyEncoding(Encoding, foundation::Options.Files.DefaultEncoding));
    };
    h.SetStatusMessage = [](const QString &Text, bool Highlight) {
        SetStatusMessage(Text, Highlight);
    };
    // Null means that there is no data module or that it knows no parser of that name. A parser
    // that is found has its script initialised on each request before it is handed out, so the
    // caller need not do it.
    h.SharedParser = [](const QString &ComponentName) -> editor::TEasyEditorParser * {
        TDataMain *data = TDataMain::Instance();
        editor::TEasyEditorParser *parser = data ? data->ParserByName(ComponentName) : nullptr;
        if (parser)
            data->InitParserScript(*parser);
        return parser;
    };
    h.AddToClosedTabsList = [](const QString &FileName) {
        if (TDataMain *data = TDataMain::Instance())
            data->AddToClosedTabsList(FileName);
    };
    h.RemoveFromClosedTabsList = [](const QString &FileName) {
        if (TDataMain *data = TDataMain::Instance())
            data->RemoveFromClosedTabsList(FileName);
    };
    h.DarkTheme = DarkInterface;
    h.SetCommandChecked = [](const QString &Command, bool Checked) {
        if (TDataActions *actions = TDataActions::Instance())
            if (QAction *a = actions->Action(Command))
                a->setChecked(Checked);
    };
    // The window environment loads and saves the list with the others.
    h.CssPreviewPages = []() -> QStringList & { return Environment().CssPreviewFiles; };
    // Refreshes the active document's preview first and tells the separate window whether that
    // happened. An empty FileName stands for whatever file the window shows; otherwise the name
    // must equal the window's letter for letter. With no active document the separate window is
    // left alone too.
    h.RefreshVisiblePreviews = [](const QString &FileName) {
        TChildForm *form = activeForm();
        if (!form)
            return;
        const bool refreshed = form->RefreshIfPreviewVisible();
        // The separate window follows when it shows that file, without the focus.
        documents::TfmPreview *window = documents::TfmPreview::Instance();
        if (window && window->isVisible() && (FileName.isEmpty() || FileName == window->CurFName))
            window->RefreshBrowsers(false, refreshed);
    };
    // File names compare as the file system does: with letter case.
    h.AddToHistoryList = [](QStringList &List, const QString &Text, int MaxCount) {
        AddToHistoryList(List, Text, MaxCount, Qt::CaseSensitive);
    };
    h.ScaleForDPI = ScaleForDPI;
    h.PaintPreviewRuler = [](QWidget *Box, bool Horizontal) {
        Horizontal ? PaintHorizontalRuler(Box) : PaintVerticalRuler(Box);
    };
    h.ManageActns = ManageActns;
    h.HasClosedTabs = [] {
        TDataMain *data = TDataMain::Instance();
        return data && !data->GetLastClosedTab().isEmpty();
    };
}

void installDocumentHooks()
{
    // Serves the opposite direction from installShellHooks: the shell calls these to reach the
    // documents.
    TDocumentHooks &d = Hooks().Documents;
    d.OpenFile = [](const QString &FileName, bool NotYetVisible) {
        return documents::OpenFile(FileName, NotYetVisible);
    };
    d.LoadFileList = [](const QString &FileName, bool Recovery) {
        documents::LoadFileList(FileName, Recovery);
    };
    d.NewDefaultDocument = [] { documents::NewDefaultDocument(); };
    d.BeginDocumentBatch = [] { documents::BeginReopenBatch(); };
    d.EndDocumentBatch = [] { documents::EndReopenBatch(); };
    d.SaveActiveDocument = [] { documents::SaveActiveDocument(); };
    d.SaveAllModified = [] { documents::SaveAllModified(); };
    d.PasteIntoEditor = pasteIntoEditor;
    // A document window closes through its own CloseWindow; another window falls back on
    // QWidget::close, which returns false when the window refuses. Window must not be null, since
    // the fallback calls it without a test.
    d.CloseWindow = [](QWidget *Window) {
        if (TChildForm *form = asForm(Window))
            return form->CloseWindow();
        return Window->close();
    };
    // A document window hands out its recovery access; another window must implement the interface
    // itself, or the result is null.
    d.Access = [](QWidget *Window) -> foundation::TChildFormAccess * {
        if (TChildForm *form = asForm(Window))
            return &form->RecoveryAccess();
        return dynamic_cast<foundation::TChildFormAccess *>(Window);
    };
    d.FlushFileStates = [] { documents::FlushFileStates(); };
    d.CreateSmartTagPopup = [] { documents::fmSmart(); };
    d.FreePreviewWindow = [] { documents::TfmPreview::Free(); };
    d.RefreshAllEditors = [] { documents::RefreshAllEditors(); };
    // A "no to all" given during an earlier closing must not answer for this one, so it is cleared
    // at the start. At the end only the closing flag changes.
    d.ClosingAllDocuments = [](bool On) {
        documents::ShellHooks().MainWindowClosing = On;
        if (On)
            documents::ShellHooks().NoToAll = false;
    };
    // Stored outside the hook table, which is why RemoveDocumentsSeam clears it separately.
    MirovelSteps().SetEditorFocus = SetEditorFocus;
}

} // namespace

void InstallDocumentWindowCommands(TDataActions &A)
{
    A.HasDocument = [] { return ChildFormManager().FormCount() > 0; };
    A.ActiveFileName = [] { return documents::GetActiveFileName(); };
    A.LastClosedTab = [] {
        TDataMain *data = TDataMain::Instance();
        return data ? data->GetLastClosedTab() : QString();
    };
    // Turns a plain function into a handler by dropping the sender, which these commands do not
    // need.
    auto command = [](void (*Work)()) { return [Work](QAction *) { Work(); }; };
    // The two folding modes exclude each other; every window refolds at once.
    auto foldMode = [&A](bool Selection) {
        return [&A, Selection](QAction *Sender) {
            foundation::TSettingsOptions &s = foundation::Options.Settings;
            // A menu action already carries its new state when the handler runs, so that state is
            // taken over. Without a sender the stored option is reversed instead.
            const bool on =
                Sender ? Sender->isChecked() : !(Selection ? s.CodeCollapse : s.CodeCollapse2);
            (Selection ? s.CodeCollapse : s.CodeCollapse2) = on;
            // With CodeCollapse on, ticking ActCodeCollapse2 sets CodeCollapse2, clears
            // CodeCollapse and then unticks the other action. Switching a mode off leaves the
            // other as it is, so both can be off.
            if (on)
                (Selection ? s.CodeCollapse2 : s.CodeCollapse) = false;
            if (QAction *other = A.Action(Selection ? QStringLiteral("ActCodeCollapse2")
                                                    : QStringLiteral("ActCodeCollapse")))
                other->setChecked(Selection ? s.CodeCollapse2 : s.CodeCollapse);
            // Runs last, when both options have their final values, so that no editor is refreshed
            // with the two modes on together.
            documents::RefreshAllEditors();
        };
    };
    A.SetHandler("ActCodeCollapse", foldMode(true));
    A.SetHandler("ActCodeCollapse2", foldMode(false));
    // The preview commands of the View and Tools menus.
    A.SetHandler("ActRefreshPreview", [](QAction *) {
        if (const auto &refresh = documents::ShellHooks().RefreshVisiblePreviews)
            refresh(QString());
    });
    // The option is stored even without a document; the toolbar of the active document follows at
    // once. The state comes from Sender, so this handler and the three after it cannot be called
    // with null, unlike the folding ones.
    A.SetHandler("ActPreviewToolbar", [](QAction *Sender) {
        foundation::Options.Tools.PreviewToolbar = Sender->isChecked();
        if (TChildForm *form = activeForm())
            form->SetPreviewToolbarVisible(Sender->isChecked());
    });
    A.SetHandler("ActPreviewRulers", [](QAction *Sender) {
        foundation::Options.Tools.PreviewRulers = Sender->isChecked();
        if (TChildForm *form = activeForm())
            form->SetRulersVisible(Sender->isChecked());
    });
    A.SetHandler("ActPreviewSynch", [](QAction *Sender) {
        foundation::Options.Tools.PreviewSynch = Sender->isChecked();
        if (TChildForm *form = activeForm())
            form->SetSynchronize(Sender->isChecked());
    });
    // Goes through the whole window list, not just the active document. The option is stored
    // before the loop, because SetTabVisibility is called without being given the new value.
    A.SetHandler("ActPreviewTabs", [](QAction *Sender) {
        foundation::Options.Tools.PreviewTabs = Sender->isChecked();
        TChildFormManager &m = ChildFormManager();
        for (int i = 0; i < m.FormCount(); ++i)
            if (TChildForm *form = asForm(m.Forms(i))) {
                form->SetTabVisibility();
                // Without the tabs nothing could leave a preview view.
                if (!Sender->isChecked())
                    form->TabSetChange(documents::kTabCode);
            }
    });
    // Does nothing unless a document window is active.
    A.SetHandler("ActPreviewFull", [](QAction *) {
        if (activeForm())
            documents::TfmPreview::ShowPreviewWindow(Mirovel());
    });
    // The CSS rule commands.
    A.SetHandler("ActCSSSelector", command(documents::CreateCssRuleAtCaret));
    A.SetHandler("ActCSSBraces", command(documents::InsertCssBraces));
    A.SetHandler("ActCSSDuplicate", command(documents::DuplicateCssRuleAtCaret));
    A.SetHandler("ActCSSDelete", command(documents::DeleteCssRuleAtCaret));
}

void InstallDocumentsSeam()
{
    // The window list is registered before the services and hooks that work with documents are put
    // in place. The main window need not exist yet, as the callbacks look it up when they are
    // called.
    documents::SetFormManager(&shellFormList());
    documents::InstallDocumentServices();
    installDocumentHooks();
    installShellHooks();
    InstallTypingSeam();
    InstallMainServices();
    InstallCaretFeatures();
    // The style-sheet checks accept the user's installed fonts by name.
    language::InstalledFontFamilies = [] { return QFontDatabase::families(); };
}

void RemoveDocumentsSeam()
{
    // The smart tag goes first, while the hooks and the window list are still in place; the list
    // is detached after the document hooks are reset. The last two callbacks live outside the hook
    // tables and are cleared one by one, so that nothing calls into the shell through them
    // afterwards.
    documents::FreeSmartTag();
    documents::ResetDocumentHooks();
    RemoveTypingSeam();
    documents::SetFormManager(nullptr);
    ResetHooks();
    MirovelSteps().SetEditorFocus = nullptr;
    language::InstalledFontFamilies = nullptr;
}

} // namespace shell
