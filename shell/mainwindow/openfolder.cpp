#include "shell/mainwindow/openfolder.h"

#include "documents/open/mz_documents.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/global_folders.h"
#include "foundation/proclib.h"
#include "foundation/stringsu.h"
#include "foundation/sysprocs.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "shell/mainwindow/mainservices.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/services.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

namespace shell {

namespace {

QString openFolder, openName;

// Answers for the open folder, and otherwise for whatever answered before.
struct TOpenFolderHook {
    std::function<bool(QString &, language::TProjectFolder &)> Previous;
    bool operator()(QString &Name, language::TProjectFolder &Folder) const
    {
        if (!openFolder.isEmpty()) {
            Name = openName;
            Folder = {};
            Folder.RootFolder = openFolder;
            Folder.FileTypes = QStringLiteral("*.*");
            Folder.LibraryPaths = QStringList{openFolder};
            Folder.AssetsBrowseDir = openFolder; // as rememberProject stores it
            return true;
        }
        return Previous ? Previous(Name, Folder) : false;
    }
};

// The project list, as the project store keeps it: the open folder is a
// temporary project there, so the next run (and the project list, once it
// exists) finds it again.
QString projectsFile()
{
    return foundation::AppFolders.Base + QStringLiteral("projects.ini");
}

void rememberProject(const QString &Previous, const QString &Name, const QString &Root)
{
    if (foundation::AppFolders.Base.isEmpty() ||
        !foundation::ForceFolders(foundation::AppFolders.Base))
        return;
    try {
        foundation::TMemDataFile file(projectsFile());
        // Only one folder is open as a project: the one opened before goes,
        // also when an earlier run opened it.
        QStringList sections;
        file.ReadSections(sections);
        for (const QString &section : std::as_const(sections))
            if (section != Name && file.ReadBool(section, QStringLiteral("Temporary"), false))
                file.EraseSection(section);
        if (!Previous.isEmpty() && Previous != Name)
            file.EraseSection(Previous);
        const QString root = foundation::MakePortablePath(Root);
        file.WriteString(Name, QStringLiteral("RootFolder"), root);
        file.WriteString(Name, QStringLiteral("FileTypes"), QStringLiteral("*.*"));
        file.WriteString(Name, QStringLiteral("ExcludeFilters"), QString());
        file.WriteString(Name, QStringLiteral("FtpFolder"), QString());
        file.WriteString(Name, QStringLiteral("LibraryPaths"), Root);
        file.WriteString(Name, QStringLiteral("ProjectContext"), QString());
        file.WriteString(Name, QStringLiteral("BrowseFolder"), root);
        file.WriteBool(Name, QStringLiteral("Temporary"), true);
        file.UpdateFile();
    } catch (const std::exception &e) {
        SetStatusMessage(QStringLiteral("The open folder could not be remembered: %1")
                             .arg(QString::fromLocal8Bit(e.what())),
                         true);
    }
}

void chainProjectHook()
{
    if (language::CurrentProjectHook.target<TOpenFolderHook>())
        return;
    language::CurrentProjectHook = TOpenFolderHook{language::CurrentProjectHook};
}

} // namespace

QString OpenFolderProjectName(const QString &Folder)
{
    QString f = QDir::cleanPath(QDir::fromNativeSeparators(Folder));
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    QString base = f.mid(f.lastIndexOf(u'/') + 1);
    if (base.isEmpty())
        base = QStringLiteral("Folder");
    // A project of the user's own keeps its name: the folder takes the
    // next free one. Section names hold no brackets.
    base.replace(u'[', u'(').replace(u']', u')');
    QString name = base;
    try {
        const foundation::TMemDataFile file(projectsFile());
        for (int n = 2; file.SectionExists(name) &&
                        !file.ReadBool(name, QStringLiteral("Temporary"), false);
             ++n)
            name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    } catch (...) {
    }
    return name;
}

bool OpenFolderAsProject(const QString &Folder)
{
    const QFileInfo info(Folder);
    if (Folder.isEmpty() || !info.isDir())
        return false;
    const QString root = QDir::cleanPath(info.absoluteFilePath());
    const QString previous = openName;
    openFolder = root;
    openName = OpenFolderProjectName(root);
    rememberProject(previous, openName, root);
    // With the project store there, the folder is a project like any other
    // and becomes current the way every project does.
    if (Hooks().Publishing.SetCurrentProject) {
        SwitchProject(openName);
        // Selecting a project indexes it only when its index asks for it,
        // and a folder opened for the first time has none: the folder is
        // indexed now, so completion and Goto Anything know its files.
        language::ScanProjectFiles(openName, QStringLiteral("*.*"), root, QString(), {}, root,
                                   false);
        return true;
    }
    chainProjectHook();
    language::ResetLibraryItemCaches();
    foundation::Options.Settings.SelectedProject = openName;
    language::ScanProjectFiles(openName, QStringLiteral("*.*"), root, QString(), {}, root, false);
    SetStatusProject(openName);
    return true;
}

bool ReopenRememberedFolder()
{
    const QString name = foundation::Options.Settings.SelectedProject;
    // The project store reads the folder's project back itself.
    if (name.isEmpty() || !openFolder.isEmpty() || Hooks().Publishing.SetCurrentProject)
        return false;
    QString root;
    try {
        const foundation::TMemDataFile file(projectsFile());
        if (!file.ReadBool(name, QStringLiteral("Temporary"), false))
            return false;
        root = foundation::ExpandPortablePath(
            file.ReadString(name, QStringLiteral("RootFolder"), QString()));
    } catch (...) {
        return false;
    }
    // A folder that went away since is simply not opened again.
    return !root.isEmpty() && OpenFolderProjectName(root) == name && OpenFolderAsProject(root);
}

QString OpenedFolder()
{
    return openFolder;
}

void CloseOpenedFolder()
{
    openFolder.clear();
    openName.clear();
}

void OpenFolderCommand()
{
    const QString active = documents::GetActiveFileName();
    QString folder =
        active.isEmpty() || active.startsWith(u'*') ? QString() : QFileInfo(active).absolutePath();
    if (!foundation::BrowseForFolder(folder, foundation::strSelectFolder, true))
        return;
    OpenFolderAsProject(folder);
}

} // namespace shell
