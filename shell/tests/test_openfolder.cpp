// Open Folder is remembered: the next run opens the same folder again.

#include "ShellFixture.h"

#include "foundation/datafiles.h"
#include "language/index/externalLibraryAPI_db.h"
#include "language/index/externalLibraryAPI_scanner.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "shell/actions/dmActions.h"
#include "shell/datamodule/dmMain.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/mainwindow/openfolder.h"

namespace {

class OpenFolder : public ShellFixture {
protected:
    void TearDown() override
    {
        shell::CloseOpenedFolder();
        ShellFixture::TearDown();
    }
    QString folder(const QString &Name)
    {
        const QString path = dir.filePath(Name);
        QDir().mkpath(path);
        return QDir::cleanPath(path);
    }
    foundation::TMemDataFile projects() const
    {
        return foundation::TMemDataFile(foundation::AppFolders.Base + "projects.ini");
    }
};

TEST_F(OpenFolder, TheOpenFolderComesBackAtTheNextStart)
{
    const QString site = folder("Site");
    ASSERT_TRUE(shell::OpenFolderAsProject(site));
    // Named after the folder, as the user knows it (once "Site").
    EXPECT_EQ(foundation::Options.Settings.SelectedProject, "Site");
    EXPECT_EQ(shell::ProjectStatusText("Site"), "Site");
    {
        const foundation::TMemDataFile file = projects();
        EXPECT_EQ(file.ReadString("Site", "RootFolder", ""), site);
        EXPECT_EQ(file.ReadString("Site", "FileTypes", ""), "*.*");
        EXPECT_TRUE(file.ReadBool("Site", "Temporary", false));
    }

    // The next run: the main window opens it again while it is created.
    shell::CloseOpenedFolder();
    shell::TDataMain::Create();
    shell::TDataActions::Create();
    {
        shell::TMirovel window;
        EXPECT_EQ(shell::OpenedFolder(), site);
        EXPECT_EQ(language::CurrentProjectName(), "Site");
    }
    shell::TDataActions::Free();
    shell::TDataMain::Free();

    // Another folder takes its place; the first one's entry goes.
    const QString other = folder("Other");
    ASSERT_TRUE(shell::OpenFolderAsProject(other));
    EXPECT_EQ(foundation::Options.Settings.SelectedProject, "Other");
    EXPECT_FALSE(projects().SectionExists("Site"));

    // A folder removed since is not opened again, and nothing else is.
    shell::CloseOpenedFolder();
    ASSERT_TRUE(QDir(other).removeRecursively());
    EXPECT_FALSE(shell::ReopenRememberedFolder());
    EXPECT_TRUE(shell::OpenedFolder().isEmpty());

    // A project the user made is no open folder.
    foundation::Options.Settings.SelectedProject = "Shop";
    EXPECT_FALSE(shell::ReopenRememberedFolder());
}

// A project of the user's own keeps its name: a folder of the same name
// takes the next free one; a folder's entry from an earlier run (also one
// kept under the older "\\" name) goes when another folder is opened.
TEST_F(OpenFolder, AFolderNamedLikeAUserProjectTakesTheNextFreeName)
{
    {
        foundation::TMemDataFile file = projects();
        file.WriteString("Site", "RootFolder", "/srv/shop");
        file.WriteString("\\Old", "RootFolder", "/srv/old");
        file.WriteBool("\\Old", "Temporary", true);
        file.UpdateFile();
    }
    const QString site = folder("a/Site");
    ASSERT_TRUE(shell::OpenFolderAsProject(site));
    EXPECT_EQ(foundation::Options.Settings.SelectedProject, "Site (2)");
    const foundation::TMemDataFile file = projects();
    EXPECT_EQ(file.ReadString("Site", "RootFolder", ""), "/srv/shop");
    EXPECT_EQ(file.ReadString("Site (2)", "RootFolder", ""), site);
    EXPECT_FALSE(file.SectionExists("\\Old"));
    // Opened again, it is the same project, not a third one.
    ASSERT_TRUE(shell::OpenFolderAsProject(site));
    EXPECT_EQ(foundation::Options.Settings.SelectedProject, "Site (2)");
    EXPECT_EQ(shell::OpenFolderProjectName(folder("[x]")), "(x)");
}

// A folder opened for the first time has no index yet; selecting it as the
// current project does not start one, so Open Folder does.
TEST_F(OpenFolder, AnOpenedFolderIsIndexed)
{
    const QString site = folder("Indexed");
    writeFile("Indexed/css/site.css", ".hero { }\n");
    QString current;
    shell::Hooks().Publishing.SetCurrentProject = [&](const QString &Name) { current = Name; };
    language::CreateLibraryScanner();
    const std::shared_ptr<void> freeScanner(nullptr,
                                            [](void *) { language::FreeLibraryScanner(); });
    ASSERT_TRUE(shell::OpenFolderAsProject(site));
    EXPECT_EQ(current, "Indexed");
    ASSERT_TRUE(language::LibraryScanner->WaitUntilIdle(20000));
    language::TCSSItems items;
    language::LoadCssItemsFromDatabase(items, "Indexed");
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].Name, "hero");
}

} // namespace
