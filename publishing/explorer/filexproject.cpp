// The File Explorer's Project page reads the current project from the
// project store and remembers, per project, the folder it last showed.

#include "publishing/explorer/panFilex.h"
#include "publishing/projects/projects.h"

namespace publishing {

void InstallFilexProjectPage()
{
    SetFilexProjectReader([](TFilexProject &Project) {
        TProjectFolder p;
        if (!ReadProject(CurrentProjectName(), p))
            return false;
        Project.Name = CurrentProjectName();
        Project.RootFolder = p.RootFolder;
        Project.FileTypes = p.FileTypes;
        Project.ExcludeFilters = p.ExcludeFilters.join(u';');
        Project.LastFolder = p.LastFolder;
        return true;
    });
    SetFilexProjectLastFolderWriter([](const QString &Folder) {
        TProjectFolder p;
        const QString name = CurrentProjectName();
        if (!ReadProject(name, p) ||
            (Folder != p.RootFolder && !IsBelowFolder(Folder, p.RootFolder)))
            return;
        p.LastFolder = Folder;
        WriteProjectRecord(name, p);
    });
}

} // namespace publishing
