// The project store takes over the current project program-wide, and the
// File and Project menus' project, FTP and web commands get their handlers.

#include "publishing/projects/projects.h"

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "foundation/constants.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "publishing/browser/fmmain.h"
#include "publishing/explorer/filexftp.h"
#include "publishing/explorer/panFilex.h"
#include "publishing/projects/dialogs/fmProjectEditor.h"
#include "publishing/projects/dialogs/fmProjects.h"
#include "publishing/projects/dialogs/fmPublishProject.h"
#include "publishing/projects/linkedfiles.h"
#include "publishing/projects/projectpublish.h"
#include "search/goto/frmGotoAnything.h"
#include "search/infiles/frmFindInFiles.h"
#include "search/infiles/frmFindInFilesFlat.h"
#include "shell/actions/dmActions.h"
#include "shell/environment/mz_environment.h"
#include "shell/mainwindow/mainservices.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/notify/updatecheck.h"
#include "shell/services.h"
#include "shell/wizards/wizardcommands.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace publishing {

namespace {

void info(const QString &Text)
{
    foundation::ShowMessage(Text, foundation::MessageKind::Information);
}

// Tells the user itself, so callers just return. While no transfer hook is installed, nothing
// counts as running.
bool transferActive()
{
    const auto &busy = shell::Hooks().Publishing.FtpTransferActive;
    if (busy && busy()) {
        info(foundation::strFtpTransferInProgress);
        return true;
    }
    return false;
}

// The current project, read fresh; false (told so when Tell) without one.
bool currentProject(TProjectFolder &Project, bool Tell = true)
{
    // An empty selection and a name no longer in the store both fail here, so both count as having
    // no project.
    if (ReadProject(foundation::Options.Settings.SelectedProject, Project))
        return true;
    if (Tell)
        info(foundation::strNoProjectSelected);
    return false;
}

QWidget *mainWindow()
{
    return shell::Mirovel();
}

void saveActive()
{
    shell::CallHook(shell::Hooks().Documents.SaveActiveDocument);
}

// Renaming in the store leaves the selected name as it was, and that name no longer has a section.
// An edit that keeps the name needs no switch, because users of the project read it afresh.
void afterEdit(const QString &OldName, const QString &NewName)
{
    // A renamed current project stays current under its new name.
    if (OldName == foundation::Options.Settings.SelectedProject && OldName != NewName)
        shell::SwitchProject(NewName);
}

} // namespace

// Everything that would prevent the upload is checked before the dialog opens, so the user does
// not pick files that cannot be sent.
void PublishProject()
{
    if (transferActive())
        return;
    TProjectFolder project;
    if (!currentProject(project))
        return;
    if (project.FtpFolder.isEmpty()) {
        info(QStringLiteral("No remote folder is specified for the current project. Please check "
                            "the project properties."));
        return;
    }
    const QString name = foundation::Options.Settings.SelectedProject;
    QStringList files, bases;
    // Cancelling and choosing nothing both end quietly. The two lists run in step: each file is
    // relative to the base folder at its own index.
    if (!SelectProjectFilesToPublish(mainWindow(), files, bases, name, project) || files.isEmpty())
        return;
    PublishProjectFiles(name, project, files, bases);
}

void CompareWithRemote(const QString &FileName)
{
    // Checked before the download, so nothing is fetched when there is no program to show it in.
    if (foundation::Options.Tools.DiffPath.isEmpty()) {
        info(foundation::strCompareNoTool);
        return;
    }
    TProjectFolder project;
    // Without a project this ends silently, unlike PublishProject, which says so.
    if (!currentProject(project, false))
        return;
    DownloadAndProcessProjectFile(
        FileName, project,
        // As Compare With runs it: the names go into the words that name them,
        // so a blank or a quote in a file name adds or takes no argument.
        [](const QString &Local, const QString &Remote) { shell::StartComparison(Local, Remote); },
        [] { info(foundation::strCompareRemoteMissing); });
}

namespace {

void compareActiveWithRemote()
{
    documents::TChildForm *form = documents::GetActiveChild();
    if (!form)
        return;
    if (foundation::Options.Tools.DiffPath.isEmpty()) {
        info(foundation::strCompareNoTool);
        return;
    }
    // An untitled document has no path yet. The last lambda below reads the name from the form
    // when it is called, so a name given by the save is the one seen.
    QString file = form->IsUntitled() ? QString() : form->FName;
    if (!shell::SaveForComparison(file, form->IsModified(), saveActive,
                                  [form] { return form->IsUntitled() ? QString() : form->FName; }))
        return;
    CompareWithRemote(file);
}

void refreshFtpSites()
{
    // Both the explorer and its FTP page may not exist; then there is no list to refresh.
    if (TpnFilex *p = TpnFilex::Instance(); p && p->FtpPage())
        p->FtpPage()->RefreshFtpSiteList();
}

} // namespace

void PublishDocumentToWeb()
{
    if (transferActive())
        return;
    // Saving and the dialogs below can handle events, in which the form may be closed. QPointer
    // turns null then, so it is checked again after each of them.
    QPointer<documents::TChildForm> form = documents::GetActiveChild();
    if (!form)
        return;
    if (form->IsUntitled()) {
        if (foundation::AskQuestion(foundation::strPublishMustSave,
                                    foundation::PromptButtons::YesNo,
                                    foundation::MessageKind::Question, foundation::PromptAnswer::No,
                                    foundation::strPublish) == foundation::PromptAnswer::Yes)
            saveActive();
    } else {
        saveActive();
    }
    // One check covers three cases: the user declined to save, the save left the document
    // untitled, or the form has gone.
    if (!form || form->IsUntitled())
        return;
    // A remote document: the save has put it on its server already.
    if (form->FName.startsWith(QLatin1String("FTP::"), Qt::CaseInsensitive))
        return;
    // Taken once, after the save, so the links offered and the text uploaded come from the same
    // state even if the document changes while the dialog is open.
    const QString text = form->TextWithBreaks();
    // With no linked files the selection dialog is skipped and the document goes alone.
    QStringList files = CollectLinkedFiles(text, form->FName);
    if (!files.isEmpty())
        SelectLinkedFilesToUpload(mainWindow(), files);
    if (!form)
        return;
    FtpBrowsePublish(form->FName,
                     foundation::ApplyLineBreakStyle(text, foundation::Options.Files.TextFormat),
                     files, form->TextEncoding);
    refreshFtpSites();
}

namespace {

// Runs the project dialog, then settles the selection: a project just created is activated, a
// selected one that still exists stays, and otherwise no project is selected. The results are
// taken before activation, because activation can change both the selection and the stored name.
void manageProjects()
{
    const QString before = foundation::Options.Settings.SelectedProject;
    {
        // The inner block destroys the dialog before any project switch below.
        TfmProjects dlg(mainWindow());
        dlg.exec();
    }
    shell::TMainServicesState &s = shell::MainServicesState();
    // The name moves from the store's slot to the main window's state, and the slot is cleared so
    // that a later call does not take the same project for a new one.
    s.LastCreatedProject = LastCreatedProjectName();
    LastCreatedProjectName().clear();
    // Copied because activation clears the name it takes, and the check below still needs it.
    const QString created = s.LastCreatedProject;
    const QString selected = foundation::Options.Settings.SelectedProject;
    const bool listed = ProjectNames().contains(selected);
    shell::ActivateLastCreatedProject();
    // If "site" was selected and deleted while "shop" was created, listed is false, but activation
    // selects "shop", which equals created, so it stays. If "site" was deleted and nothing
    // created, both conditions fail and the selection is emptied below.
    if (listed || (!created.isEmpty() && foundation::Options.Settings.SelectedProject == created))
        return;
    Q_UNUSED(before);
    // The current project is gone.
    if (TpnFilex *p = TpnFilex::Instance(); p && p->isVisible())
        p->cmdLocalClick(TpnFilex::pgFolders, false);
    shell::SwitchProject(QString());
}

void openUrlFromBox()
{
    shell::TMirovel *w = shell::Mirovel();
    if (!w || !w->cbxURL)
        return;
    const QString text = w->cbxURL->currentText();
    if (text.isEmpty())
        return;
    QStringList &history = shell::Environment().UrlHistory;
    // Removing the text before putting it in front moves a known address to the top: "a, b" with
    // "b" opened becomes "b, a".
    history.removeAll(text);
    history.prepend(text);
    // Refilling the box replaces what it shows, so the text was copied beforehand and is set again
    // afterwards.
    w->cbxURL->clear();
    w->cbxURL->addItems(history);
    w->cbxURL->setCurrentText(text);
    shell::OpenUrl(text);
}

// Hands the text to the system's own handler, where openUrlFromBox goes through the shell's
// OpenUrl.
void runUrlBox()
{
    shell::TMirovel *w = shell::Mirovel();
    if (!w || !w->cbxURL || w->cbxURL->currentText().isEmpty())
        return;
    const QString text = w->cbxURL->currentText();
    QStringList &history = shell::Environment().UrlHistory;
    history.prepend(text);
    w->cbxURL->clear();
    w->cbxURL->addItems(history);
    w->cbxURL->setCurrentText(text);
    // An existing path has to go through fromLocalFile: read as a URL, "C:/a.html" would have the
    // scheme "c" and not name a file.
    const QUrl url = QFileInfo::exists(text) ? QUrl::fromLocalFile(text) : QUrl(text);
    if (!QDesktopServices::openUrl(url))
        info(QStringLiteral("The address could not be opened: ") + text);
}

void installCommands()
{
    shell::TDataActions *actions = shell::TDataActions::Instance();
    if (!actions)
        return;
    // Wraps a command that needs no arguments as an action handler. Run is captured by value
    // because the handler outlives this call.
    auto on = [actions](const char *Name, std::function<void()> Run) {
        actions->SetHandler(QString::fromLatin1(Name), [Run](QAction *) { Run(); });
    };
    on("ActProjectNew", [] {
        QString name;
        if (!NewProject(mainWindow(), name))
            return;
        // The name goes straight to the main window's state. The store's slot is cleared as well,
        // or the next manageProjects would take a name left there as just created.
        shell::MainServicesState().LastCreatedProject = name;
        LastCreatedProjectName().clear();
        shell::ActivateLastCreatedProject();
    });
    on("ActProjectManage", [] { manageProjects(); });
    on("ActProjectEditCurrent", [] {
        TProjectFolder project;
        if (!currentProject(project))
            return;
        // Kept apart because EditProject may change name; afterEdit needs both to see a rename of
        // the current project.
        const QString old = foundation::Options.Settings.SelectedProject;
        QString name = old;
        if (EditProject(mainWindow(), name))
            afterEdit(old, name);
    });
    on("ActProjectPublish", [] { PublishProject(); });
    on("ActProjectUpload", [] {
        TProjectFolder project;
        if (!currentProject(project))
            return;
        // Saved first, since the upload works from the file on disk.
        saveActive();
        const QString file = documents::GetActiveFileName();
        if (!file.isEmpty())
            UploadProjectFile(file, project);
    });
    on("ActProjectUploadAll", [] {
        TProjectFolder project;
        if (!currentProject(project))
            return;
        QStringList files;
        documents::TChildFormList &forms = documents::FormManager();
        for (int i = 0, n = forms.GetFormCount(); i < n; ++i) {
            documents::TChildForm *f = forms.GetChild(i);
            // Skips documents that are not existing local files, such as untitled and remote ones.
            // The rest are saved before the upload, so that it sends their current text.
            if (!f || f->IsUntitled() || !QFileInfo(f->FName).isFile())
                continue;
            f->SaveFile(f->FName, 0, false);
            files << f->FName;
        }
        UploadAllOpenProjectFiles(files, project);
    });
    on("ActReloadFromFTP", [] {
        const QString file = documents::GetActiveFileName();
        TProjectFolder project;
        // A missing name, one that starts with "*" and a missing project all end quietly here.
        if (file.isEmpty() || file.startsWith(u'*') || !currentProject(project, false))
            return;
        ReloadProjectFileFromFtp(file, project);
    });
    on("ActCompareWithRemote", [] { compareActiveWithRemote(); });
    on("ActOpenURL", [] { openUrlFromBox(); });
    on("ActOpenURL2", [] { runUrlBox(); });
    on("ActPublishToWeb", [] { PublishDocumentToWeb(); });
    // The publish dialog reaches the comparison through this handler.
    TfmPublishProject::CompareWithRemoteHandler() = [](const QString &F) { CompareWithRemote(F); };
}

// What shows the current project follows a switch: Go to Anything lists the
// old project's files, so it closes; the find-in-files window and bar take
// the new project's folder when they search the project; the explorer's FTP
// sites list the new project's FTP folder.
void followProjectSwitch()
{
    if (search::TfmGotoAnything *g = search::GotoAnythingWindow())
        g->close();
    if (search::TfmFindInFiles *f = search::fmFindInFiles())
        f->ApplyFindInProject(false);
    // The bars are looked up among the main window's children, so however many there are, each
    // takes the new folder.
    if (QWidget *w = shell::Mirovel())
        for (search::TfmFindInFilesFlat *bar : w->findChildren<search::TfmFindInFilesFlat *>())
            bar->ApplyFindInProject(false);
    if (TpnFilex *p = TpnFilex::Instance(); p && p->FtpPage())
        p->FtpPage()->RefreshFtpSiteList();
}

} // namespace

// Only registers functions; projects are read when a hook is called. Call it before the program
// first uses these hooks.
void InstallProjectStore()
{
    // When no project can be read, Name and Folder are left as the caller passed them, so the
    // result has to be checked first.
    language::CurrentProjectHook = [](QString &Name, language::TProjectFolder &Folder) {
        TProjectFolder p;
        if (!ReadProject(CurrentProjectName(), p))
            return false;
        Name = CurrentProjectName();
        // The language has its own TProjectFolder type, so the fields are copied one by one. The
        // FTP folder, last folder and project context are not passed on.
        Folder = {};
        Folder.RootFolder = p.RootFolder;
        Folder.FileTypes = p.FileTypes;
        Folder.ExcludeFilters = p.ExcludeFilters;
        Folder.LibraryPaths = p.LibraryPaths;
        Folder.AssetsBrowseDir = p.AssetsBrowseDir;
        return true;
    };
    shell::TPublishingHooks &h = shell::Hooks().Publishing;
    h.SetCurrentProject = [](const QString &Name) {
        // The store switches first, because the windows refreshed next look up the project that is
        // now current.
        SetCurrentProject(Name);
        followProjectSwitch();
    };
    h.ListProjectNames = [] { return ProjectNames(); };
    h.ProjectAssetsDir = [](const QString &Name) {
        TProjectFolder p;
        if (!ReadProject(Name, p))
            return QString();
        // ReadProject supplies the root only when the key is missing; a browse folder stored empty
        // comes back empty and falls back here. An unknown project gives an empty string.
        return p.AssetsBrowseDir.isEmpty() ? p.RootFolder : p.AssetsBrowseDir;
    };
    h.SetProjectBrowseDir = [](const QString &Name, const QString &Folder) {
        SaveProjectBrowseFolder(Name, Folder);
    };
    h.LoadProjectColors = [](const QString &Name) {
        QString colors;
        LoadProjectColors(Name, colors);
        return colors;
    };
    h.ScanProjectColors = [](const QString &Name, bool &Cancelled) {
        QString colors;
        ScanProjectColors(Name, Cancelled, colors);
        return colors;
    };
    std::function<void()> &commands = shell::Hooks().WebTools.InstallCommands;
    // The capture copies the earlier function before the assignment replaces it; holding a
    // reference instead would make the new function call itself without end. Commands installed by
    // others therefore still run, ahead of these.
    commands = [previous = commands] {
        if (previous)
            previous();
        installCommands();
    };
}

} // namespace publishing
