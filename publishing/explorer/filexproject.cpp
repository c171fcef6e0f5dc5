// The File Explorer's Project page reads the current project from the
// project store, remembers per project the folder it last showed, and
// offers the project's remote commands on what is selected.

#include "publishing/explorer/panFilex.h"
#include "publishing/projects/dialogs/fmPublishProject.h"
#include "publishing/projects/projectpublish.h"
#include "publishing/projects/projects.h"
#include "shell/mainwindow/pernolyu.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace publishing {

namespace {

// Answers true only when the current project can be read and also names a remote folder. Project
// may already be filled when the answer is false for want of a remote folder, so callers use it
// only after true.
bool currentProjectWithRemote(QString &Name, TProjectFolder &Project)
{
    Name = CurrentProjectName();
    return ReadProject(Name, Project) && !Project.FtpFolder.isEmpty();
}

// Appends the project's commands for one path. What is offered or enabled follows the project as
// it stands while the menu is filled, but each project command captures only the path and reads
// the current project again when it is triggered. Menu is the context of the connections, so they
// end with it.
void fillProjectMenu(QMenu &Menu, const QString &Path)
{
    TProjectFolder project;
    if (!ReadProject(CurrentProjectName(), project))
        return;
    const bool remote = !project.FtpFolder.isEmpty();
    const QFileInfo info(Path);
    if (!info.isDir()) {
        QAction *compare = Menu.addAction(QStringLiteral("Compare with remote"), &Menu,
                                          [Path] { CompareWithRemote(Path); });
        compare->setEnabled(remote);
    }
    if (info.isDir()) {
        // A folder gets its commands left out, not disabled, when there is no remote folder or the
        // path is not below the project's root.
        if (!remote || !IsBelowFolder(Path, project.RootFolder))
            return;
        Menu.addAction(QStringLiteral("Publish to FTP..."), &Menu,
                       [Path] { PublishProjectFolder(Path); });
        // The folder comes down whole, over the local files of its names.
        Menu.addAction(QStringLiteral("R&eload from FTP"), &Menu, [Path] {
            TProjectFolder p;
            if (ReadProject(CurrentProjectName(), p))
                ReloadProjectFileFromFtp(Path, p);
        });
        return;
    }
    QAction *upload = Menu.addAction(QStringLiteral("&Upload to FTP"), &Menu, [Path] {
        TProjectFolder p;
        QString n;
        if (currentProjectWithRemote(n, p))
            UploadProjectFile(Path, p);
    });
    upload->setEnabled(remote);
    QAction *reload = Menu.addAction(QStringLiteral("R&eload from FTP"), &Menu, [Path] {
        TProjectFolder p;
        if (ReadProject(CurrentProjectName(), p))
            ReloadProjectFileFromFtp(Path, p);
    });
    reload->setEnabled(remote);
    QAction *del = Menu.addAction(QStringLiteral("&Delete locally && from FTP"), &Menu, [Path] {
        TProjectFolder p;
        if (ReadProject(CurrentProjectName(), p))
            DeleteProjectFileLocalAndRemote(Path, p);
    });
    del->setEnabled(remote);
}

} // namespace

// Works out where the folder belongs on the remote side, lets the files be chosen, and hands them
// on. True means only that PublishProjectFiles returned something other than null.
bool PublishProjectFolder(const QString &Folder)
{
    TProjectFolder project;
    QString name;
    if (!currentProjectWithRemote(name, project))
        return false;
    const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(Folder));
    const QString parent = QFileInfo(folder).absolutePath();
    // The folder lands in the remote folder that matches its parent.
    QString sub;
    // With the root /w/site, the folder /w/site/img has the root as its parent and sub stays
    // empty. For /w/site/img/icons the parent is /w/site/img, and sub comes from RelativeToRoot.
    // An empty answer there must stop the publishing, because further on an empty sub stands for
    // the root itself.
    if (parent != QDir::cleanPath(project.RootFolder)) {
        sub = RelativeToRoot(parent, project.RootFolder);
        if (sub.isEmpty())
            return false;
    }
    QStringList files, bases;
    if (!SelectDroppedFilesToPublish(shell::Mirovel(), files, bases, {folder}, sub, name, false) ||
        files.isEmpty())
        return false;
    return PublishProjectFiles(name, project, files, bases, sub) != nullptr;
}

void InstallFilexProjectPage()
{
    SetFilexProjectReader([](TFilexProject &Project) {
        TProjectFolder p;
        if (!ReadProject(CurrentProjectName(), p))
            return false;
        Project.Name = CurrentProjectName();
        Project.RootFolder = p.RootFolder;
        Project.FileTypes = p.FileTypes;
        // Joined with semicolons because TpnFilex::isExcluded splits the masks at them.
        Project.ExcludeFilters = p.ExcludeFilters.join(u';');
        Project.LastFolder = p.LastFolder;
        return true;
    });
    SetFilexProjectLastFolderWriter([](const QString &Folder) {
        TProjectFolder p;
        const QString name = CurrentProjectName();
        // The record is read afresh so that writing it back changes nothing but LastFolder. A
        // folder outside the root is dropped; ActivateProject would not go back to it either.
        if (!ReadProject(name, p) ||
            (Folder != p.RootFolder && !IsBelowFolder(Folder, p.RootFolder)))
            return;
        p.LastFolder = Folder;
        WriteProjectRecord(name, p);
    });
    SetFilexProjectMenu(fillProjectMenu);
}

} // namespace publishing
