/*
 * Checks where the program keeps its folders and how it turns file names into document types,
 * mirrored backup folders, portable paths and addresses. The functions under test read much of
 * their input from globals such as PortableMode, Options, ProductURLs and the ShellServices hooks,
 * so a test sets those first and calls afterwards. InitAppFolders fills AppFolders from that
 * state, and the folder tests then compare both the strings and the folders on disk. The file
 * tests work beneath the fixture's dir, while the look-up tests at the end of each theme need no
 * files.
 */
#include "OptionsFixture.h"
#include "foundation/prompts.h"
#include "testing/TestSupport.h"

#include <sys/stat.h>

using namespace foundation;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// Gives -1 when stat fails, so a missing folder shows up as a mismatch with 0700.
int modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The mask drops the file type bits: a folder's 040700 becomes 0700.
    return int(st.st_mode & 0777);
}

using FoldersTest = OptionsFixture;

TEST_F(FoldersTest, NormalModeUsesPrivateXdgFolders)
{
    InitAppFolders();
    // The trailing slash belongs to the contract: the expected folders are built by plain
    // concatenation, so base + "logs/" needs no separator.
    const QString base = dir.filePath("data/Vendrel/Corvane/");
    EXPECT_EQ(AppFolders.Base, base);
    EXPECT_EQ(AppFolders.SettingsFolder, base + "settings/");
    EXPECT_EQ(AppFolders.LayoutsFolder, base + "layouts/14.0/");
    EXPECT_EQ(AppFolders.PluginsFolder, base + "plugins/");
    EXPECT_EQ(AppFolders.PluginsToInstallFolder, base + "plugins_to_install/");
    EXPECT_EQ(AppFolders.TemplatesFolder, base + "templates/");
    EXPECT_EQ(AppFolders.LogsFolder, base + "logs/");
    EXPECT_EQ(AppFolders.TempFolder, dir.filePath("cache/Vendrel/Corvane/"));
    EXPECT_EQ(AppFolders.RecoveryFolder, dir.filePath("cache/Vendrel/Corvane/MZRecovery/"));
    EXPECT_EQ(SettingsFileName(), base + "settings/settings.dat");

    EXPECT_TRUE(FolderExists(base + "settings/snippets"));
    EXPECT_TRUE(FolderExists(AppFolders.LayoutsFolder));
    EXPECT_FALSE(FolderExists(AppFolders.LogsFolder)) << "only with a logging switch";
    // Compared for equality, so one extra bit for group or others fails, as does the -1 of a
    // missing folder.
    EXPECT_EQ(modeOf(base), 0700);
    EXPECT_EQ(modeOf(AppFolders.SettingsFolder), 0700);
    EXPECT_EQ(modeOf(AppFolders.TempFolder), 0700);
}

TEST_F(FoldersTest, PortableModeUsesTheProgramFolder)
{
    // Empty content is enough here: the presence of the file turns portable mode on, not what it
    // holds.
    writeFile(dir.filePath("prog/settings/settings.dat"), "");
    PortableMode = platform::portableSettingsPresent();
    ASSERT_TRUE(PortableMode);
    QString scannerLog;
    // The switch and the hook must be in place before InitAppFolders, which makes the log folder
    // and hands over the log file's name during that call.
    ShellServices().StartupSwitches = {"-loglibrary"};
    ShellServices().SetLibraryScannerLog = [&](const QString &f) { scannerLog = f; };
    InitAppFolders();
    EXPECT_EQ(AppFolders.Base, dir.filePath("prog/"));
    EXPECT_EQ(AppFolders.SettingsFolder, dir.filePath("prog/settings/"));
    EXPECT_EQ(SettingsFileName(), dir.filePath("prog/settings/settings.dat"));
    EXPECT_TRUE(FolderExists(dir.filePath("prog/layouts/14.0")));
    EXPECT_EQ(scannerLog, dir.filePath("prog/logs/library.log"));
    EXPECT_TRUE(FolderExists(AppFolders.LogsFolder));
}

TEST(FileTypes, ExtensionsAndDocumentTypes)
{
    InitSupportedFileTypes();
    struct Case {
        const char *list;
        const char *file;
        bool matches;
    };
    const Case cases[] = {
        {"css,<none>", "/x/README", true}, {"css", "/x/README", false},
        {"css, html", "/x/a.html", false}, {"css,html", "/x/A.HTML", true},
        {"css", "/x.y/noext", false},      {"css", "/x/a.css ", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(FileMatchesExtensions(c.list, c.file), c.matches);
    }
    EXPECT_EQ(GetDocTypeForFile("/w/page.vue"), 1);
    EXPECT_EQ(GetDocTypeForFile("/w/style.scss"), 19);
    // 0 is the answer both for an unknown extension and for a name that has none.
    EXPECT_EQ(GetDocTypeForFile("/w/notes.unknown"), 0);
    EXPECT_EQ(GetDocTypeForFile("/w/Makefile"), 0);
    EXPECT_EQ(GetSupportedTypeName(23), "Markdown");
    EXPECT_EQ(GetSupportedTypeName(99), "default");
    EXPECT_EQ(GetDocTypeByName("JavaScript"), 4);
    // Unlike the extension match above, the look-up by type name respects case.
    EXPECT_EQ(GetDocTypeByName("javascript"), 0);
    ASSERT_EQ(ParserList.size(), 10);
    EXPECT_EQ(SupportedFileTypes.at(2).SeparateAssoc, false);
    EXPECT_EQ(SupportedFileTypes.at(4).ParserDataIndex, 4);
}

TEST(MirroredFolder, MirrorsLocalAndRemoteNamesAndRefusesEscapes)
{
    struct Case {
        const char *path;
        const char *folder; // nullptr: refused
    };
    // A drive loses its colon, an FTP site becomes one "ftp." folder, and "|" marks where the file
    // name starts. Doubled slashes and "." vanish. The refused paths use ".." to climb above their
    // root: "/web/../../etc/passwd" goes down one level and up two.
    const Case cases[] = {
        {"/web/site/index.html", "web/site/"},
        {"C:\\web\\site\\index.html", "C/web/site/"},
        {"FTP::Site\\/www/css|style.css", "ftp.Site/www/css/"},
        {"ftp::Site\\/|root.css", "ftp.Site/"},
        {"Untitled1", ""},
        {"/a//b/./c.txt", "a/b/"},
        {"FTP::Site\\/www/../../../etc|passwd", nullptr},
        {"FTP::..\\/x|f", "ftp.../x/"}, // "ftp..." is a plain name
        {"/web/../../etc/passwd", nullptr},
        {"FTP::Site\\/..|f", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const auto folder = TryGetMirroredFolder(c.path);
        // An empty folder and a refusal differ: "Untitled1" has a value that is empty, while
        // nullptr expects no value at all.
        if (c.folder) {
            ASSERT_TRUE(folder.has_value());
            EXPECT_EQ(*folder, QString(c.folder));
        } else {
            EXPECT_FALSE(folder.has_value());
            // This variant folds a refusal into the empty string, so a caller that must tell the
            // two apart needs TryGetMirroredFolder.
            EXPECT_EQ(GetMirroredFolder(c.path), "");
        }
    }
}

using BackupTest = OptionsFixture;

TEST_F(BackupTest, CopiesBesideOrIntoTheMirroredFolderAndReportsFailures)
{
    const QString file = writeFile(dir.filePath("site/page.html"), "<p>v1</p>");
    QString error;
    EXPECT_TRUE(BackupBeforeSave(file, &error)) << "backups off: nothing to do";
    EXPECT_FALSE(QFile::exists(file + ".bak"));

    Options.Files.Backups = true;
    EXPECT_TRUE(BackupBeforeSave(file, &error));
    EXPECT_EQ(readFile(file + ".bak"), "<p>v1</p>");

    Options.Files.BackupDir = dir.filePath("backups");
    QDir().mkpath(Options.Files.BackupDir);
    EXPECT_TRUE(BackupBeforeSave(file, &error));
    // In a backup folder the copy keeps its plain name, without ".bak". The mirrored part has no
    // leading slash and ends with one, so "/t/site/page.html" lands in "backups/t/site/page.html".
    const QString mirrored = dir.filePath("backups/") + GetMirroredFolder(file) + "page.html";
    EXPECT_EQ(readFile(mirrored), "<p>v1</p>");

    // A file standing where the mirrored folder must go.
    Options.Files.BackupDir = dir.filePath("blocked");
    // Only the first part of the mirrored path is taken: for "/t/site/page.html" the file
    // "blocked/t" stands in the way of the folders below it.
    writeFile(dir.filePath("blocked/") + GetMirroredFolder(file).section('/', 0, 0), "x");
    EXPECT_FALSE(BackupBeforeSave(file, &error));
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    QString shown;
    {
        ScopedPromptHandlers prompts(
            [&](const QString &text, MessageKind, const QString &) { shown = text; });
        EXPECT_FALSE(BackupBeforeSave(file));
    }
    EXPECT_EQ(shown, error) << "without an error slot the user is told";
    // A file that does not exist has no old content to keep, so this succeeds even though the
    // blocked folder is still set.
    EXPECT_TRUE(BackupBeforeSave(dir.filePath("missing.html"), &error));
}

using PortablePathTest = OptionsFixture;

TEST_F(PortablePathTest, PathsOnTheProgramsMountBecomePortable)
{
    const QString mount = ProgramMountPoint();
    const QString inside = dir.filePath("prog/tools/x.exe");
    // Computed rather than written out, because the mount point depends on the machine running the
    // test.
    const QString portable = "%SELF%:" + inside.mid(mount.size());

    EXPECT_EQ(MakePortablePath(inside), inside) << "only in portable mode";
    PortableMode = true;
    EXPECT_EQ(MakePortablePath(inside), portable);
    EXPECT_EQ(MakePortablePath("/proc/cpuinfo"), "/proc/cpuinfo") << "another file system";
    EXPECT_EQ(MakePortablePath("relative/x"), "relative/x");
    PortableMode = false;
    EXPECT_EQ(ExpandPortablePath(portable), inside) << "expanding works in every mode";
    EXPECT_EQ(ExpandPortablePath("/plain"), "/plain");

    // A fixed mount point lets the remaining checks use literal paths.
    SetProgramMountPointOverride("/media/usb");
    EXPECT_EQ(ExpandPortablePath("%SELF%:\\tools\\x.exe"), "/media/usb/tools/x.exe");
    PortableMode = true;
    // The match must end at a folder boundary: "/media/usbstick" begins with the same letters as
    // "/media/usb" but lies elsewhere.
    EXPECT_EQ(MakePortablePath("/media/usbstick/x"), "/media/usbstick/x");
    EXPECT_EQ(MakePortablePath("/media/usb/x"), "%SELF%:/x");

    QStringList lines = {"a=/media/usb/a", "/media/usb/b"};
    // With true only the part after "=" is converted, so the line without "=" stays. With false
    // the whole line counts as a path, and "a=..." no longer begins with one.
    MakePortablePaths(lines, true);
    EXPECT_EQ(lines, QStringList({"a=%SELF%:/a", "/media/usb/b"}));
    MakePortablePaths(lines, false);
    EXPECT_EQ(lines, QStringList({"a=%SELF%:/a", "%SELF%:/b"}));
    ExpandPortablePaths(lines, true);
    EXPECT_EQ(lines, QStringList({"a=/media/usb/a", "%SELF%:/b"}));
    ExpandPortablePaths(lines, false);
    EXPECT_EQ(lines, QStringList({"a=/media/usb/a", "/media/usb/b"}));

    // Only the second field is a path. The quotes around its neighbours survive the rewrite, but a
    // fourth field is lost.
    QStringList tools = {"1=\"My Tool\",/media/usb/bin/tool,\"-x %f\",dropped"};
    MakePortableToolPaths(tools);
    EXPECT_EQ(tools, QStringList({"1=\"My Tool\",%SELF%:/bin/tool,\"-x %f\""}));
    ExpandPortableToolPaths(tools);
    EXPECT_EQ(tools, QStringList({"1=\"My Tool\",/media/usb/bin/tool,\"-x %f\""}));
}

TEST_F(PortablePathTest, UrlsAndRelativePaths)
{
    // Both entries fit the first path below, and the longer one wins although it comes second. The
    // drive's case does not matter, and the rest of the path gets forward slashes.
    ShellServices().FolderMappingList = {"c:\\web\\=http://one.test/",
                                         "c:\\web\\site\\=http://two.test/"};
    EXPECT_EQ(MapPathToURL("C:\\web\\site\\a.html"), "http://two.test/a.html");
    EXPECT_EQ(MapPathToURL("C:\\web\\b\\c.html"), "http://one.test/b/c.html");
    EXPECT_EQ(MapPathToURL("/elsewhere|x"), "/elsewhere|x");
    ShellServices().FolderMappingList = {"ftp::site\\/www/=https://site.test/"};
    EXPECT_EQ(MapPathToURL("FTP::Site\\/www/css|a.css"), "https://site.test/css/a.css");

    DocumentServices().GetActiveFileName = [] { return QString("/w/site/css/main.css"); };
    EXPECT_EQ(GetDocumentRelativePath("/w/site/img/a.png"), "../img/a.png");
}

TEST(HelpPages, AddressesFollowTheTopic)
{
    EXPECT_TRUE(HTMLElementHelpURL("div").endsWith("/en-US/docs/Web/HTML/Element/div"));
    EXPECT_TRUE(HTMLElementHelpURL("").endsWith("/en-US/docs/Web/HTML/Reference"));
    EXPECT_TRUE(CSSPropertyHelpURL("color").endsWith("/en-US/docs/CSS/color"));
    EXPECT_TRUE(CSSPropertyHelpURL("").endsWith("/en-US/docs/CSS/CSS_Reference"));
    EXPECT_TRUE(SassFunctionHelpURL("darken").endsWith(
        "/documentation/Sass/Script/Functions.html#darken-instance_method"));
}

using ProductTest = OptionsFixture;

TEST_F(ProductTest, ProductAddressesComeFromTheDataFile)
{
    const TProductURLs defaults;
    // Starts from the defaults so that a value left by earlier code cannot pass for a loaded one;
    // a key missing from the file must keep its default.
    ProductURLs = defaults;
    writeFile(dir.filePath("prog/data/product.dat"), "[URL]\r\nstrURLHelp=https://help.test/\r\n");
    LoadProductURLs();
    EXPECT_EQ(ProductURLs.strURLHelp, "https://help.test/");
    EXPECT_EQ(ProductURLs.strURLGeneral, defaults.strURLGeneral);
    ProductURLs = defaults;
}

} // namespace
