// The file, document and tab commands: new documents by kind, opening and
// saving, closing several documents at once, deleting to the trash, the
// file lists and printing.

#include "shell/commands/commands.h"

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/print/printdoc.h"
#include "documents/window/childu.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "shell/actions/dmActions.h"
#include "shell/datamodule/dmMain.h"
#include "shell/mainwindow/childformmanager.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPointer>

#include <algorithm>

namespace shell {

// Raised and cleared by TCloseBatch together with the hooks' own batch flags, so it is true during
// Close Other but stays false during Close All.
bool ClosingOtherDocuments = false;

namespace {

using documents::TChildForm;

TChildForm *activeForm()
{
    return dynamic_cast<TChildForm *>(ChildFormManager().ActiveChild());
}

void updateTitle()
{
    if (const auto &update = documents::ShellHooks().UpdateAppTitle)
        update();
}

// The batch flags are set for the length of one Close All or Close Other
// and cleared however it ends.
class TCloseBatch {
public:
    // NoToAll starts false so that an answer given in an earlier batch cannot silence the save
    // questions of this one. BeginBarUpdate is matched by EndBarUpdate in the destructor.
    explicit TCloseBatch(bool Other)
    {
        documents::TShellHooks &h = documents::ShellHooks();
        h.ClosingSeveral = true;
        h.NoToAll = false;
        ClosingOtherDocuments = Other;
        if (h.BeginBarUpdate)
            h.BeginBarUpdate();
    }
    ~TCloseBatch()
    {
        documents::TShellHooks &h = documents::ShellHooks();
        h.ClosingSeveral = false;
        h.NoToAll = false;
        ClosingOtherDocuments = false;
        if (h.EndBarUpdate)
            h.EndBarUpdate();
    }
    // A copy would run the destructor a second time, clearing the flags in mid-batch and ending
    // the bar update twice.
    TCloseBatch(const TCloseBatch &) = delete;
    TCloseBatch &operator=(const TCloseBatch &) = delete;
};

// Collects the windows first and closes them afterwards, because each close can change the
// manager's count and indexes. With forms 0, 1 and 2 and form 1 active, Close Other collects 2 and
// then 0.
bool closeBatch(bool Other)
{
    TChildFormManager &manager = ChildFormManager();
    // Taken before the first close: the active window may change while others go away, and the one
    // to spare must stay the one the user was in.
    QWidget *active = manager.ActiveChild();
    QList<QPointer<QWidget>> batch;
    for (int i = manager.FormCount() - 1; i >= 0; --i)
        if (!Other || manager.Forms(i) != active)
            batch << manager.Forms(i);
    bool all = true;
    {
        // The flags cover just the closing loop. They are cleared before the actions and the title
        // are updated below, so that work no longer runs as part of a batch.
        TCloseBatch flags(Other);
        for (const QPointer<QWidget> &window : std::as_const(batch)) {
            // The QPointer turns null if closing one window also destroyed another one of the
            // batch. Such a window counts as closed and does not stop the loop.
            if (!window)
                continue;
            const auto &close = Hooks().Documents.CloseWindow;
            // The installed hook has precedence; without it QWidget::close is used, which returns
            // false when the window refuses to close. The first false ends the loop, and the
            // windows after it stay open.
            if (!(close ? close(window) : window->close())) {
                all = false;
                break;
            }
        }
    }
    // The manager is asked for the count, since the actions may be disabled only when no document
    // is left, not merely when a batch was run.
    if (!Other && manager.FormCount() == 0)
        if (TDataActions *actions = TDataActions::Instance())
            actions->DisableActions();
    updateTitle();
    return all;
}

// The save dialog of the file lists; the extension is added when typed
// without one.
QString fileListSaveName()
{
    // A cancelled dialog gives an empty string, as does an empty selection through value(0). The
    // command handlers take an empty name to mean that nothing is to be done.
    QFileDialog dialog(Mirovel(), QStringLiteral("Save a List of Open Files"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("File List File (*.flist)"));
    dialog.setDefaultSuffix(QStringLiteral("flist"));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString fileListOpenName()
{
    QFileDialog dialog(Mirovel(), QStringLiteral("Load a List of Files"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("File List Files (*.flist)"));
    dialog.setDefaultSuffix(QStringLiteral("flist"));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

void printSetup()
{
    // The dialog is given the address of the shared printer, so what the user accepts is stored in
    // that object and there is no result to copy back.
    QPageSetupDialog dialog(&documents::CurrentPrinter(), Mirovel());
    dialog.exec();
}

} // namespace

bool CloseAllDocuments()
{
    return closeBatch(false);
}

bool CloseOtherDocuments()
{
    return closeBatch(true);
}

// Refuses what cannot go to the trash, moves the file, and closes the window only once the file is
// seen to be gone. A failed move leaves the window and its text as they were.
bool DeleteActiveDocumentFile()
{
    TChildForm *form = activeForm();
    if (!form)
        return false;
    const QString name = form->FName;
    // The FTP test stands before the existence test so that a remote name is not looked up on the
    // local disk. The message uses the caption, which an untitled document has as well.
    if (form->IsUntitled() || foundation::IsFtpFileName(name) || !QFileInfo::exists(name)) {
        foundation::ShowMessage(
            foundation::FormatText(foundation::DocNotExist,
                                   {foundation::GetDisplayFileName(form->FCaption)}),
            foundation::MessageKind::Information);
        return false;
    }
    QString error;
    if (!foundation::DeleteToRecycleBin(name, &error)) {
        foundation::ShowMessage(
            QStringLiteral("%1 could not be moved to the trash; it was not deleted.\n%2")
                .arg(foundation::GetDisplayFileName(name), error),
            foundation::MessageKind::Warning);
        return false;
    }
    if (!QFileInfo::exists(name)) {
        // The file is gone: its window has nothing left to ask about.
        documents::TShellHooks &h = documents::ShellHooks();
        // With NoToAll set the close does not ask about saving, which could bring back the file
        // just deleted. The former value is put back so that the setting does not reach later
        // closes.
        const bool noToAll = h.NoToAll;
        h.NoToAll = true;
        form->CloseWindow();
        h.NoToAll = noToAll;
    }
    return true;
}

// Replaces the save-as dialog hook for the length of one call, so the document's usual saving code
// runs unchanged but the dialog gets another folder.
void SaveActiveDocumentAsTemplate()
{
    TChildForm *form = activeForm();
    if (!form)
        return;
    const QString folder = foundation::AppFolders.TemplatesFolder;
    foundation::ForceFolders(folder);
    // The document's own save-as, pointed at the templates folder once.
    using TDialog = std::remove_reference_t<decltype(documents::ShellHooks().SaveAsDialog)>;
    // A reference, so that assigning to it changes the hook itself, while saved below is a
    // separate copy. The wrapper must call that copy: calling through the hook would make it call
    // itself without end.
    TDialog &dialog = documents::ShellHooks().SaveAsDialog;
    const TDialog saved = dialog;
    if (saved)
        dialog = [saved, folder](const QString &Title, const QString &Suggested,
                                 const QString &, int &Encoding) {
            // The folder is cut from the suggested name, so "/docs/page.htm" is offered as
            // "page.htm" in the templates folder. Encoding is passed on by reference, which lets
            // the user's choice reach the caller.
            return saved(Title, QFileInfo(Suggested).fileName(), folder, Encoding);
        };
    // Restoring in a destructor puts the hook back even if SaveFileAs throws; otherwise every
    // later save-as would open in the templates folder.
    struct TRestore {
        TDialog &Hook;
        TDialog Saved;
        ~TRestore() { Hook = Saved; }
    } restore{dialog, saved};
    form->SaveFileAs(true);
}

void InstallFileCommands(TDataActions &A)
{
    // The handlers keep copies of Work because they live longer than these helpers. withForm looks
    // up the active form at the moment of the command and skips the work if there is none.
    auto run = [&A](const char *Name, std::function<void()> Work) {
        A.SetHandler(QString::fromLatin1(Name), [Work](QAction *) { Work(); });
    };
    auto withForm = [&A](const char *Name, std::function<void(TChildForm &)> Work) {
        A.SetHandler(QString::fromLatin1(Name), [Work](QAction *) {
            if (TChildForm *form = activeForm())
                Work(*form);
        });
    };
    run("ActFileNew", [] { documents::NewDefaultDocument(); });
    run("ActFileNewHTML", [] { documents::NewDocumentOfType(QStringLiteral("htm")); });
    run("ActFileNewCSS", [] { documents::NewDocumentOfType(QStringLiteral("css")); });
    run("ActFileOpen", [] { documents::OpenFilesWithDialog(); });
    run("ActFileSave", [] { documents::SaveActiveDocument(); });
    withForm("ActFileSaveAs", [](TChildForm &F) { F.SaveFileAs(false); });
    run("ActFileSaveTemplate", [] { SaveActiveDocumentAsTemplate(); });
    run("ActFileSaveAll", [] { documents::SaveAllModified(); });
    withForm("ActClose", [](TChildForm &F) { F.CloseWindow(); });
    run("ActCloseAll", [] { CloseAllDocuments(); });
    run("ActCloseAllOther", [] { CloseOtherDocuments(); });
    run("ActFileDelete", [] { DeleteActiveDocumentFile(); });
    // The preferences' print options apply to every job and preview.
    run("ActPrint", [] {
        // Has to run before the job is started, so that PrintDocument finds the current options;
        // the preview below keeps the same order.
        TDataMain::SaveGeneralPrintSettings(false, documents::GetActiveEditor());
        documents::PrintDocument(false);
    });
    run("ActPrintPrev", [] {
        TDataMain::SaveGeneralPrintSettings(false, documents::GetActiveEditor());
        SetStatusMessage(QString(), false);
        documents::ShowPrintPreview(Mirovel());
    });
    run("ActPrintSetup", printSetup);
    run("ActTabReopenClosed", [] {
        if (TDataMain *data = TDataMain::Instance())
            if (const QString last = data->GetLastClosedTab(); !last.isEmpty())
                documents::OpenFile(last, false);
    });
    run("ActSaveFileList", [] {
        if (const QString name = fileListSaveName(); !name.isEmpty())
            documents::SaveFileList(name, false);
    });
    run("ActLoadFileList", [] {
        if (const QString name = fileListOpenName(); !name.isEmpty())
            documents::LoadFileList(name, false);
    });
}

} // namespace shell
