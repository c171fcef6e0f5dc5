#include "shell/mainwindow/openfolder.h"

#include "documents/open/mz_documents.h"
#include "foundation/proclib.h"
#include "foundation/sysprocs.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "shell/mainwindow/mz_status.h"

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
            return true;
        }
        return Previous ? Previous(Name, Folder) : false;
    }
};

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
    return u'\\' + f.mid(f.lastIndexOf(u'/') + 1);
}

bool OpenFolderAsProject(const QString &Folder)
{
    const QFileInfo info(Folder);
    if (Folder.isEmpty() || !info.isDir())
        return false;
    const QString root = QDir::cleanPath(info.absoluteFilePath());
    chainProjectHook();
    language::ResetLibraryItemCaches();
    openFolder = root;
    openName = OpenFolderProjectName(root);
    language::ScanProjectFiles(openName, QStringLiteral("*.*"), root, QString(), {}, root, false);
    SetStatusProject(openName);
    return true;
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
    QString folder = active.isEmpty() || active.startsWith(u'*')
                         ? QString()
                         : QFileInfo(active).absolutePath();
    if (!foundation::BrowseForFolder(folder, QStringLiteral("Select Folder:"), true))
        return;
    OpenFolderAsProject(folder);
}

} // namespace shell
