/*
 * Checks how the lists of the window environment are loaded at start and saved at exit. Their
 * contents come from the registry, the portable settings file, the data files and the auto-replace
 * file, and end up in three global places: Environment(), ShellServices() and the document hooks.
 * A typical test prepares a store, calls LoadEnvironment, changes some lists, calls
 * SaveEnvironment and then reads the store directly through the helpers below, so that loading and
 * saving cannot hide each other's mistakes. Because the state is global, the fixture resets it
 * around every test.
 */
#include "ShellFixture.h"

#include "documents/hooks/dochooks.h"
#include "foundation/datafiles.h"
#include "foundation/proclib.h"
#include "foundation/registryAPI.h"
#include "shell/actions/dmActions.h"
#include "shell/clipboard/extclipboard.h"
#include "shell/common/mz_lists.h"
#include "shell/environment/mz_environment.h"
#include "shell/startup/startup.h"

#include <QDir>
#include <QElapsedTimer>

using namespace shell;

namespace {

QString keyOf(const QString &Sub)
{
    return QString::fromLatin1(foundation::kOptionsKey) + Sub;
}

// Reads the stored list itself, not the one in memory. UseFile selects the portable settings file
// instead of the registry.
QStringList history(const QString &Sub, bool UseFile = false)
{
    QStringList list;
    LoadHistoryListFromRegistry(list, keyOf(Sub), UseFile);
    return list;
}

// Asks one store at a time, so a test can show that a key is in the one and not in the other.
bool keyExists(const QString &Sub, bool UseFile)
{
    foundation::TRegistryAPI reg(UseFile);
    return reg.OpenKeyReadOnly(keyOf(Sub));
}

// Takes the expected values from the installed data files, so a change to the default lists there
// needs no change here. GetExeDir() has to end with a separator, as "data/" is appended directly.
QStringList dataSection(const QString &File, const QString &Section)
{
    foundation::TMemDataFile data(foundation::GetExeDir() + "data/" + File);
    QStringList values;
    data.ReadSectionValues(Section, values);
    return values;
}

} // namespace

class WindowEnvironment : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        documents::ResetDocumentHooks();
    }
    void TearDown() override
    {
        // The environment is freed while the test's mode is still in force. PortableMode must then
        // be cleared, because the tests that set it leave it on and the next test would look for
        // its lists in the wrong store.
        FreeEnvironment();
        documents::ResetDocumentHooks();
        foundation::PortableMode = false;
        ShellFixture::TearDown();
    }
};

TEST_F(WindowEnvironment, AFirstStartGetsTheDefaultsOfTheDataFiles)
{
    // Holds only while nothing has been stored yet, since a stored list would take the place of
    // the defaults.
    LoadEnvironment();
    const TWindowEnvironment &env = Environment();
    const foundation::TShellServices &services = foundation::ShellServices();
    EXPECT_TRUE(env.FailedLists.isEmpty()) << env.FailedLists.values().join(", ").toStdString();
    ASSERT_TRUE(ExtClipBoard());

    EXPECT_EQ(env.ToolsList, QStringList{kDefaultToolEntry});
    // A tool entry is a number, "=" and then comma text. mid(2) cuts off the "1=", and field 0 of
    // the rest is the caption.
    EXPECT_EQ(GetCommaTextItem(env.ToolsList.first().mid(2), 0), "Command Prompt");
    const QStringList links = dataSection("localizable.dat", "DefaultWebLinks");
    ASSERT_FALSE(links.isEmpty());
    EXPECT_EQ(env.WebLinks, links);
    EXPECT_EQ(services.OpenFilterList, dataSection("localizable.dat", "DefaultOpenFilter"));
    EXPECT_EQ(services.SaveFilterList, dataSection("localizable.dat", "DefaultSaveFilter"));
    // Filter entries have the form "caption=pattern"; the dialog's filter string starts with the
    // caption of the first one, followed by "|".
    EXPECT_TRUE(
        env.OpenDialogFilter.startsWith(services.OpenFilterList.first().section('=', 0, 0) + "|"));
    EXPECT_EQ(env.CssPreviewFiles,
              QStringList{foundation::GetExeDir() + "data/preview/default.htm"});
    EXPECT_EQ(services.FolderMappingList, QStringList{kDefaultFolderMapping});
    EXPECT_EQ(services.HtmlSpecNames, (QStringList{"HTML 5", "HTML 4.01", "XHTML 1.0"}));
    EXPECT_EQ(services.CssSpecNames, (QStringList{"CSS 1", "CSS 2.1", "CSS 3", "CSS Actual"}));
    EXPECT_EQ(env.NewDocTypes.first(), "htm");
    EXPECT_EQ(env.NewDocCaptions.first(), "HTML Document");
    EXPECT_EQ(env.DoctypeList.first(), "HTML 5=<!DOCTYPE html>");
    EXPECT_FALSE(env.EncodingList.isEmpty());
    EXPECT_FALSE(env.CommonStylesList.isEmpty());
    EXPECT_TRUE(documents::ShellHooks().ReopenList.isEmpty());
    EXPECT_TRUE(env.UrlHistory.isEmpty());
    EXPECT_TRUE(env.AutoReplaceList.isEmpty());

    // Saved and read again, the lists come back as they were.
    const TWindowEnvironment before = env;
    // The folder mappings live in ShellServices() and not in the environment, so the copy above
    // does not include them and they need their own.
    const QStringList mappings = services.FolderMappingList;
    SaveEnvironment();
    EXPECT_TRUE(keyExists("Tools\\Programs", false));
    FreeEnvironment();
    // Emptied by hand, since otherwise the old contents could pass for newly loaded ones.
    foundation::ShellServices().FolderMappingList.clear();
    LoadEnvironment();
    EXPECT_EQ(Environment().ToolsList, before.ToolsList);
    EXPECT_EQ(Environment().WebLinks, before.WebLinks);
    EXPECT_EQ(Environment().CssPreviewFiles, before.CssPreviewFiles);
    EXPECT_EQ(foundation::ShellServices().FolderMappingList, mappings);
}

TEST_F(WindowEnvironment, TheUrlHistoryKeepsTwentyEntries)
{
    LoadEnvironment();
    // Five more than the limit. Saving keeps entries 0 to 19 and drops 20 to 24 from the end of
    // the list.
    for (int i = 0; i < 25; ++i)
        Environment().UrlHistory << QStringLiteral("https://example.com/%1").arg(i);
    SaveEnvironment();
    const QStringList stored = history("MRU\\URLs");
    ASSERT_EQ(stored.size(), kUrlHistoryMax);
    EXPECT_EQ(stored.first(), "https://example.com/0");
    EXPECT_EQ(stored.last(), "https://example.com/19");
    // The 25 entries are still in memory here, so the comparison also shows that loading replaces
    // the list and does not add to it.
    LoadEnvironment();
    EXPECT_EQ(Environment().UrlHistory, stored);
}

TEST_F(WindowEnvironment, RecentFilesAndToolsRoundTripWithOlderToolEntriesUpgraded)
{
    {
        foundation::TRegistryAPI reg(false);
        ASSERT_TRUE(reg.OpenKey(keyOf("Tools\\Programs"), true));
        // The older form: two fields, with no quotes around a caption that contains a blank.
        reg.WriteString("1", "Text Editor,gedit");
        reg.WriteString("2", "Image Viewer,eog");
    }
    WriteHistoryListToRegistry({"/p/a.css", "/p/b.html"}, keyOf("MRU\\Files"));
    LoadEnvironment();
    // Read as comma text unquoted, "Text Editor" would be two fields.
    ASSERT_EQ(Environment().ToolsList.size(), 2);
    // The upgrade quotes the caption and adds an empty third field, so each entry splits into
    // exactly three.
    EXPECT_EQ(foundation::SplitCommaText(Environment().ToolsList.at(0).mid(2)),
              (QStringList{"Text Editor", "gedit", ""}));
    EXPECT_EQ(foundation::SplitCommaText(Environment().ToolsList.at(1).mid(2)),
              (QStringList{"Image Viewer", "eog", ""}));
    EXPECT_EQ(documents::ShellHooks().ReopenList, (QStringList{"/p/a.css", "/p/b.html"}));

    // A new name goes to the front of the list; 12 is the limit on its length.
    documents::AddToHistoryList(documents::ShellHooks().ReopenList, "/p/c.js", 12);
    SaveEnvironment();
    EXPECT_EQ(history("MRU\\Files"), (QStringList{"/p/c.js", "/p/a.css", "/p/b.html"}));
    QStringList tools;
    // Read without the environment, to show that the upgraded entries were written back and not
    // just corrected in memory.
    LoadNameValuesFromRegistry(tools, keyOf("Tools\\Programs"), false);
    EXPECT_EQ(tools, Environment().ToolsList) << "stored in the quoted form";
}

TEST_F(WindowEnvironment, AutoReplaceMovesFromTheOldKeyToItsFile)
{
    {
        foundation::TRegistryAPI reg(false);
        ASSERT_TRUE(reg.OpenKey(keyOf("Editor\\Auto Replace"), true));
        reg.WriteString("teh", "the");
        // One backslash in the registry, which the load doubles, as the list below shows.
        reg.WriteString("dir", "C:\\web");
    }
    LoadEnvironment();
    // Escaped as they are read: the list holds one entry per line.
    EXPECT_EQ(Environment().AutoReplaceList, (QStringList{"teh=the", "dir=C:\\\\web"}));
    // The value contains a backslash and the letter n, not a line break, so the entry stays on one
    // line.
    Environment().AutoReplaceList << "a\\eb=line one\\nline two";
    SaveEnvironment();
    ASSERT_TRUE(QFileInfo(AutoReplaceFileName()).isFile());
    // The file wins over the old key from now on.
    {
        foundation::TRegistryAPI reg(false);
        ASSERT_TRUE(reg.OpenKey(keyOf("Editor\\Auto Replace"), true));
        reg.WriteString("old", "entry");
    }
    Environment().AutoReplaceList.clear();
    LoadEnvironment();
    // There is no "old=entry", so the key was not consulted, and the backslashes of "dir" are
    // still two: text from the file is not escaped a second time.
    EXPECT_EQ(Environment().AutoReplaceList,
              (QStringList{"teh=the", "dir=C:\\\\web", "a\\eb=line one\\nline two"}));
}

TEST_F(WindowEnvironment, PortableModeKeepsMachineListsInTheRegistry)
{
    // Must be set before the load, as it decides which store each list is read from.
    foundation::PortableMode = true;
    LoadEnvironment();
    documents::ShellHooks().ReopenList = {"/p/a.css"};
    Environment().BrowsersList = {"Firefox=firefox"};
    Environment().UrlHistory = {"https://example.com/"};
    SaveEnvironment();
    // Recent files, tools and browsers stay with the machine...
    for (const char *key : {"MRU\\Files", "Tools\\Programs", "Tools\\Browsers"}) {
        // Both stores are checked for each key, so a list written to both of them would fail as
        // well.
        EXPECT_TRUE(keyExists(key, false)) << key;
        EXPECT_FALSE(keyExists(key, true)) << key;
    }
    // ...the rest travels with the portable settings file.
    for (const char *key : {"MRU\\URLs", "Web Links", "Files\\Open Dialog Types",
                            "Files\\Save Dialog Types", "Tools\\Folder Mappings"}) {
        // The test sets just the first of these lists; the others are filled with defaults by the
        // load and saved from there.
        EXPECT_TRUE(keyExists(key, true)) << key;
        EXPECT_FALSE(keyExists(key, false)) << key;
    }
    EXPECT_EQ(history("MRU\\URLs", true), QStringList{"https://example.com/"});
}

TEST_F(WindowEnvironment, AListThatCannotBeReadIsNotWrittenOverAndTheOthersStillLoad)
{
    // The portable settings file cannot be read (it is a folder here).
    WriteHistoryListToRegistry({"/p/a.css"}, keyOf("MRU\\Files"));
    // A folder with the name of the settings file makes every attempt to open that file fail,
    // whatever rights the user running the test has.
    ASSERT_TRUE(QDir().mkpath(foundation::SettingsFileName()));
    foundation::PortableMode = true;
    LoadEnvironment();
    const TWindowEnvironment &env = Environment();
    // Failed lists are noted by their key below the options key. Saving has to skip them, because
    // what they hold now is defaults and not the user's entries.
    EXPECT_TRUE(env.FailedLists.contains("MRU\\URLs"));
    EXPECT_TRUE(env.FailedLists.contains("Web Links"));
    // The registry's lists load, and the failed ones still offer defaults.
    EXPECT_EQ(documents::ShellHooks().ReopenList, QStringList{"/p/a.css"});
    // No tools were stored, but the registry could be read, so this is the ordinary default and
    // not a failed list.
    EXPECT_EQ(env.ToolsList, QStringList{kDefaultToolEntry});
    EXPECT_FALSE(env.WebLinks.isEmpty());

    documents::ShellHooks().ReopenList << "/p/b.css";
    SaveEnvironment();
    QStringList files = history("MRU\\Files");
    // In portable mode paths may be stored in a portable form, so they are expanded before the
    // comparison.
    foundation::ExpandPortablePaths(files, false);
    EXPECT_EQ(files, (QStringList{"/p/a.css", "/p/b.css"}));
    EXPECT_TRUE(QFileInfo(foundation::SettingsFileName()).isDir()) << "left alone";
}

TEST_F(WindowEnvironment, AListThatCannotBeWrittenLeavesTheOthersWritten)
{
    // Loaded before the folder is put in place, so the auto-replace list does not count as failed
    // and the save really tries to write it.
    LoadEnvironment();
    Environment().AutoReplaceList = {"teh=the"};
    Environment().UrlHistory = {"https://example.com/"};
    // The auto-replace file cannot be written (a folder is in its place).
    ASSERT_TRUE(QDir().mkpath(AutoReplaceFileName()));
    QElapsedTimer timer;
    timer.start();
    SaveEnvironment();
    // The first attempt comes at once and four follow after a pause each, which makes at least 800
    // ms. This is a lower bound, so a slow machine cannot break it.
    EXPECT_GE(timer.elapsed(), 4 * 200) << "four more attempts, 200 ms apart";
    EXPECT_EQ(history("MRU\\URLs"), QStringList{"https://example.com/"});
    EXPECT_TRUE(keyExists("Web Links", false));
    EXPECT_TRUE(messages.isEmpty()) << "given up silently";
}

// A settings export carries the separate preview window's placement into
// the exported settings although the window was not opened this run.
TEST_F(WindowEnvironment, AnExportCarriesThePreviewWindowsPlacement)
{
    const QString key = QLatin1String(foundation::kOptionsKey) + QLatin1String("Tools\\Preview");
    QWidget preview;
    preview.setGeometry(30, 40, 640, 480);
    // Stands for an earlier run: the placement is stored, but the environment never learns of a
    // preview window.
    foundation::SaveWindowPlacement(&preview, key);
    LoadEnvironment();
    // Makes SaveEnvironment switch all further settings access to the export file. The switch
    // stays on afterwards, while this flag is global and is reset by hand.
    ExportSettingsOnExit = true;
    SaveEnvironment();
    ExportSettingsOnExit = false;
    ASSERT_TRUE(foundation::ForcedFileMode()) << "the later writes go to the export file";
    QWidget again;
    // Forced file mode is still on, so this reads the export file, and finding the placement there
    // proves it was copied.
    const bool found = foundation::LoadWindowPlacement(&again, key);
    // Switched off before the assertion, because a failing ASSERT leaves the function at once and
    // the mode would stay on for later tests.
    foundation::SetForcedFileMode(false);
    ASSERT_TRUE(found);
    EXPECT_EQ(again.geometry(), QRect(30, 40, 640, 480));
}

TEST_F(WindowEnvironment, TheFindWindowsHistoriesAreWrittenWhenTheyHaveAny)
{
    LoadEnvironment();
    TFindHistories find;
    find.FindDirectory = {"/a", "/b"};
    // Index 1 selects "/b", which is therefore saved first: "/a", "/b" becomes "/b", "/a".
    find.FindDirectoryIndex = 1;
    find.Find = {"color"};
    Hooks().Search.FindHistories = [&] { return find; };
    WriteHistoryListToRegistry({"kept"}, keyOf("MRU\\FindReplace"));
    SaveEnvironment();
    EXPECT_EQ(history("MRU\\FindDirectory"), (QStringList{"/b", "/a"}));
    EXPECT_EQ(history("MRU\\Find"), QStringList{"color"});
    EXPECT_EQ(history("MRU\\FindReplace"), QStringList{"kept"}) << "an empty list leaves its key";
}

TEST_F(WindowEnvironment, ToolsBecomeCommandsThatWaitForTheProgramRunner)
{
    // The actions must exist before the load, which turns the tools into commands among them.
    TDataActions::Create();
    LoadEnvironment();
    QAction *tool = TDataActions::Instance()->Action("ActUserTool1");
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->text(), "Command Prompt");
    EXPECT_FALSE(tool->isEnabled()) << "nothing would start it";
    EXPECT_TRUE(tool->statusTip().contains("not available"));
    // An empty function is enough, since its presence alone enables the command. The state is
    // worked out during the load, hence the second LoadEnvironment.
    TDataActions::Instance()->RunExternalTool = [](const QString &, const QString &,
                                                   const QString &) {};
    LoadEnvironment();
    EXPECT_TRUE(TDataActions::Instance()->Action("ActUserTool1")->isEnabled());
    TDataActions::Free();
}

TEST_F(WindowEnvironment, TheMainWindowLoadsItAtCreationAndSavesItAtClose)
{
    {
        // There is no call to LoadEnvironment here: creating the window has to do it.
        TMirovel w;
        ASSERT_TRUE(ExtClipBoard()) << "the clipboard history comes with the environment";
        EXPECT_EQ(Environment().ToolsList, QStringList{kDefaultToolEntry});
        Environment().UrlHistory = {"https://example.com/page"};
        w.show();
        EXPECT_TRUE(w.close());
        // Closing saves the lists and FormDestroy frees them, in that order; freed first, the
        // history would be saved empty.
        w.FormDestroy();
        EXPECT_FALSE(ExtClipBoard());
        EXPECT_TRUE(Environment().UrlHistory.isEmpty()) << "freed with the window";
    }
    // Checked after the window is destroyed, so its destructor cannot have written the emptied
    // list over the saved one.
    EXPECT_EQ(history("MRU\\URLs"), QStringList{"https://example.com/page"});
}
