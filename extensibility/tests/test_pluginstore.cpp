// The plug-in store: which folders are plug-ins, start-up loading, the
// crash guard, and installing packages, hostile ones included.

#include "PluginFixture.h"

#include "testing/RawZip.h"

#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "shell/datamodule/ziparchive.h"
#include "shell/mainwindow/mz_status.h"

#include <QTimer>

using namespace extensibility;

namespace {

// The tests share three helpers on top of the fixture: package() turns a map of files into a real
// ZIP, ini() writes the matching plugin.ini, and pluginFolders() shows what an installation left
// on disk. The usual path is ini() into package(), its result into InstallPluginPackage(), then a
// look at the folders, the records and the running scripts.
class PluginStore : public PluginFixture {
protected:
    // A package made of the files of a folder kept in the test's folder.
    QString package(const QString &ZipName, const QMap<QString, QByteArray> &Files)
    {
        // The source folder is named after the ZIP and emptied first, because one test builds
        // Tools.zip several times with different files. Without that, init.js of an earlier build
        // would slip into the later package that is meant to hold nothing but plugin.ini.
        const QString src = dir.filePath("pkgsrc-" + ZipName);
        QDir(src).removeRecursively();
        for (auto it = Files.begin(); it != Files.end(); ++it)
            testing_support::writeFile(src + "/" + it.key(), it.value());
        // The archive goes to a folder beside the source, so it is not packed into itself, and it
        // keeps the name it was given because the tests expect that name in the installer's
        // messages.
        const QString zip = dir.filePath("packages/" + ZipName);
        QDir().mkpath(QFileInfo(zip).path());
        QString why;
        EXPECT_TRUE(shell::PackFolderToZip(src, zip, &why)) << why.toStdString();
        return zip;
    }
    // More is appended to the same section, so it must be whole lines ending in a newline, such as
    // "entry=init.pas\n". No enabled line is written, which lets a test see that the installation
    // itself sets it.
    static QByteArray ini(const QString &Name, const QString &Version, const QString &More = "")
    {
        return ("[Astravo Mirovel Plugin]\nname=" + Name + "\nversion=" + Version + "\n" + More)
            .toUtf8();
    }
    static QStringList pluginFolders()
    {
        // Hidden folders are listed too, so a leftover working folder whose name begins with a dot
        // would also fail the tests that expect nothing to stay. Sorting by name keeps comparisons
        // with a fixed list stable.
        return QDir(pluginsFolder())
            .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// A ZIP archive whose entries declare these unpacked sizes; their data is a
// few bytes that would not unpack to them. Enough for the checks made on
// the archive's directory before anything is unpacked.
void writeDeclaredZip(const QString &Path, const QList<std::pair<QByteArray, qint64>> &Entries)
{
    // Both parts are built in one pass: out takes each local header with its data, directory takes
    // the matching central record. The directory is appended at the end, when its start and length
    // are known.
    QByteArray out, directory;
    // ZIP numbers are stored low byte first whatever the machine, so the bytes are split by hand:
    // 0x0021 becomes 21 00. The 32-bit form writes its low half first through the same helper.
    const auto le16 = [](QByteArray &B, quint16 V) {
        B.append(char(V & 0xFF)).append(char(V >> 8));
    };
    const auto le32 = [&](QByteArray &B, quint32 V) {
        le16(B, quint16(V & 0xFFFF));
        le16(B, quint16(V >> 16));
    };
    // The length is given because the second byte is zero: without it the constructor would stop
    // there and keep one byte.
    const QByteArray data("\x03\x00", 2); // an empty deflate stream
    for (const auto &[name, size] : Entries) {
        // Taken before the local header is appended, so the central record points at the start of
        // its own entry. The first entry is at 0; after "plugin.ini" the next is at 42, being 30
        // bytes of header, 10 of name and 2 of data.
        const quint32 offset = quint32(out.size());
        // One writer serves both records because they share the run of fields from the version
        // needed to the extra length. The central form adds the maker's version before that run
        // and five more fields after it, the last being the offset of the local header.
        const auto header = [&](QByteArray &B, bool Central) {
            le32(B, Central ? 0x02014b50 : 0x04034b50);
            if (Central)
                le16(B, 20); // made by
            le16(B, 20);     // needed
            le16(B, 0);      // flags
            le16(B, 8);      // deflated
            le16(B, 0);      // time
            // A DOS date packs day, month and years since 1980; this is day 1 of month 1. Zero
            // would name a month and a day that do not exist.
            le16(B, 0x21);   // date
            le32(B, 0);      // CRC
            // The packed size is the true one, two bytes, so the records stay consistent with the
            // layout of the file; the unpacked size on the next line is the claim under test. It
            // is cut to 32 bits, so a declared size must stay below 4 GB.
            le32(B, quint32(data.size()));
            le32(B, quint32(size));
            le16(B, quint16(name.size()));
            le16(B, 0); // extra
            if (Central) {
                le16(B, 0); // comment
                le16(B, 0); // disk
                le16(B, 0); // internal attributes
                le32(B, 0); // external attributes
                le32(B, offset);
            }
            B.append(name);
        };
        header(out, false);
        out.append(data);
        header(directory, true);
    }
    // The closing record needs the position where the directory starts, so it is read before the
    // directory is appended.
    const quint32 at = quint32(out.size());
    out.append(directory);
    le32(out, 0x06054b50);
    le16(out, 0);
    le16(out, 0);
    // The entry count stands twice in the closing record, once for this disk and once for the
    // whole archive; they agree as there is a single disk. The field has 16 bits, which bounds the
    // list at 65535 entries.
    le16(out, quint16(Entries.size()));
    le16(out, quint16(Entries.size()));
    le32(out, quint32(directory.size()));
    le32(out, at);
    le16(out, 0);
    testing_support::writeFile(Path, out);
}

} // namespace

TEST_F(PluginStore, OnlyFoldersWithAValidDescriptionAndAnEntryBecomePlugins)
{
    // The refused cases that say enabled=1 matter most: if such a folder were accepted, its script
    // would run and show up both among the scripts and in the output. The last case is valid but
    // not enabled, so it must be listed and still not run.
    const struct {
        const char *What;
        const char *Ini; // null: no plugin.ini at all
        const char *Entry;
        bool Listed;
    } cases[] = {
        {"no plugin.ini", nullptr, "init.js", false},
        {"another section", "[Other]\nname=X\n", "init.js", false},
        {"no name", "[Astravo Mirovel Plugin]\nenabled=1\n", "init.js", false},
        {"no entry file", "[Astravo Mirovel Plugin]\nname=X\nenabled=1\nentry=main.js\n", "init.js",
         false},
        {"language in capitals", "[Astravo Mirovel Plugin]\nname=X\nenabled=1\nlang=FS\n",
         "init.js", false},
        {"entry outside the folder",
         "[Astravo Mirovel Plugin]\nname=X\nenabled=1\nentry=../outside.js\n", "init.js", false},
        {"not enabled", "[Astravo Mirovel Plugin]\nname=X\n", "init.js", true},
    };
    // The file really exists outside the plug-in's folder, so the entry "../outside.js" has to be
    // refused for where it points and not because nothing is found there.
    testing_support::writeFile(pluginsFolder() + "outside.js", "Script.Message('escaped');");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString folder = pluginsFolder() + "case/";
        // All cases use the same folder, so it is emptied each time; otherwise the case without a
        // plugin.ini would be safe from leftovers only by its place at the top of the table.
        QDir(folder).removeRecursively();
        if (c.Ini)
            testing_support::writeFile(folder + "plugin.ini", c.Ini);
        testing_support::writeFile(folder + c.Entry, "Script.Message('ran');");
        // False here means that no script was started, not that the folder was rejected: the
        // plug-in that is not enabled gives false as well, yet gets its record. That is why the
        // record is checked on its own.
        EXPECT_FALSE(LoadPluginFolder(folder, false, true));
        EXPECT_EQ(IndexOfPlugin("X") >= 0, c.Listed);
        EXPECT_TRUE(PluginScripts().isEmpty());
        // Records outlive the call and the cases reuse the name X, so one left behind would make a
        // later case look listed.
        PluginInfos().clear();
    }
    EXPECT_TRUE(outputLines().isEmpty());
}

TEST_F(PluginStore, TheRecordTellsWhatPluginIniSays)
{
    // After C++ unescaping, the about line in the file reads a\nb c\\d with real backslashes. The
    // loader turns the two characters \n into a CR LF pair and the doubled backslash into one,
    // which gives the text expected below. No author is given, so the record falls back to
    // "Unknown".
    const QString folder = plugin("about",
                                  "name=About\nversion=1.2\nabout=a\\nb c\\\\d\n"
                                  "enabled=1\n",
                                  "");
    // The file holds an empty section and no option at all, yet HasOptions is expected to be true.
    // It has to exist before the folder is loaded, since the record is filled in then.
    testing_support::writeFile(folder + "properties.ini", "[Values]\n");
    EXPECT_TRUE(LoadPluginFolder(folder, false, true));
    const TPluginInfo &info = PluginInfos().at(IndexOfPlugin("About"));
    EXPECT_EQ(info.Version, "1.2");
    EXPECT_EQ(info.Author, "Unknown");
    EXPECT_EQ(info.About, "a\r\nb c\\d");
    EXPECT_TRUE(info.HasOptions);
    EXPECT_TRUE(info.Enabled);
    EXPECT_EQ(info.Ini, folder + "plugin.ini");
    EXPECT_EQ(PluginFolderOf(info), folder);
}

TEST_F(PluginStore, TheEntrysExtensionChoosesTheSyntax)
{
    // ".js" JScript, ".cpp" C++Script, whatever the case; anything else PascalScript.
    const char *const pascal = "var x: Integer;\nbegin\n  x := 1;\nend.\n";
    const struct {
        const char *Entry;
        const char *Source;
    } cases[] = {{"main.cpp", "int x = 1;\n"},
                 {"MAIN.CPP", "int x = 1;\n"},
                 {"init.pas", pascal},
                 {"init.txt", pascal},
                 {"Init.JS", "var x = 1;\n"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Entry);
        // Plug-ins of earlier cases stay loaded, so each case needs a name of its own for
        // IndexOfPlugin() and running() to find the right one. The folder is named after the entry
        // with the dot replaced, for example main_cpp.
        const QString name = QString("Syntax ") + c.Entry;
        const QString folder =
            plugin(QString(c.Entry).replace('.', '_'),
                   "name=" + name + "\nenabled=1\nentry=" + c.Entry + "\n", c.Source, c.Entry);
        EXPECT_TRUE(LoadPluginFolder(folder, false, true));
        ASSERT_GE(IndexOfPlugin(name), 0);
        TPluginScript *ps = running(name);
        ASSERT_NE(ps, nullptr);
        EXPECT_TRUE(outputLines().isEmpty()) << outputLines().join('\n').toStdString();
        // Reading x back proves that the source was run in its own language and not merely
        // accepted: x is 1 only if the assignment was carried out.
        EXPECT_EQ(evalIn(ps, "return x"), "1");
    }
}

TEST_F(PluginStore, StartUpLoadsEveryEnabledFolderUnlessInSafeMode)
{
    // Folders a and c both claim the name A, and b is not enabled. That gives two records, A and
    // B, but two scripts both belonging to A.
    plugin("a", "name=A\nenabled=1\n", "Script.Message('A');");
    plugin("b", "name=B\n", "Script.Message('B');");
    plugin("c", "name=A\nenabled=1\n", "Script.Message('A again');");
    // The switch is recognised in any case and at any place in the list; the last string splits
    // into two switches with the wanted one second. The unrelated switch used after the loop shows
    // that having some switch does not stop the loading.
    for (const char *args : {"-safe-mode", "-SAFE-MODE", "-other -Safe-Mode"}) {
        SCOPED_TRACE(args);
        foundation::ShellServices().StartupSwitches = QString(args).split(' ');
        LoadPlugins();
        EXPECT_TRUE(PluginInfos().isEmpty());
    }
    foundation::ShellServices().StartupSwitches = QStringList{"-loglibrary"};
    LoadPlugins();
    // Two folders of one name: one record, from the folder listed last; both ran.
    ASSERT_EQ(PluginInfos().size(), 2);
    EXPECT_EQ(PluginInfos().at(IndexOfPlugin("A")).Ini, pluginsFolder() + "c/plugin.ini");
    EXPECT_FALSE(PluginInfos().at(IndexOfPlugin("B")).Enabled);
    EXPECT_EQ(PluginScripts().size(), 2);
    // The switches are global state, so they are cleared for whatever runs next in the same
    // process.
    foundation::ShellServices().StartupSwitches.clear();
}

TEST_F(PluginStore, APluginThatDiedWhileStartingIsOfferedToBeDisabled)
{
    // The line loading=1 stands for a start that never finished: the mark is up while a plug-in
    // starts and is put back to 0 afterwards, so finding it at 1 before a start means the last one
    // broke off.
    const QString folder = plugin("crashy", "name=Crashy\nenabled=1\nloading=1\n", "");
    LoadPluginFolder(folder, false, false);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], "Plugin Crashy crashed during initialization on previous "
                            "application launch.\r\nWould you like to disable it?");
    // No: it starts as before, and the guard is down again.
    EXPECT_NE(running("Crashy"), nullptr);
    EXPECT_EQ(iniValue(folder, "loading"), "0");

    // The first half left loading at 0 and the plug-in running. It is freed and its plugin.ini
    // written anew, so that the second start finds the same crash mark and this time gets Yes for
    // an answer.
    FreeAllPlugins();
    testing_support::writeFile(folder + "plugin.ini",
                               "[Astravo Mirovel Plugin]\nname=Crashy\nenabled=1\nloading=1\n");
    // The old handlers must go before the new ones are made. In the assignment alone, the new
    // object would be built first and the old one destroyed after it, so the two scopes would end
    // in the wrong order.
    prompts.reset();
    prompts = std::make_unique<foundation::ScopedPromptHandlers>(
        [](const QString &, foundation::MessageKind, const QString &) {},
        [](const QString &, foundation::MessageKind, foundation::PromptButtons,
           foundation::PromptAnswer, const QString &) { return foundation::PromptAnswer::Yes; });
    // After Yes nothing is started, but the plug-in keeps its record, marked as not enabled. Both
    // keys are written to 0: with loading left at 1, the same question would be due again.
    EXPECT_FALSE(LoadPluginFolder(folder, false, false));
    EXPECT_EQ(running("Crashy"), nullptr);
    EXPECT_EQ(iniValue(folder, "enabled"), "0");
    EXPECT_EQ(iniValue(folder, "loading"), "0");
    EXPECT_FALSE(PluginInfos().at(IndexOfPlugin("Crashy")).Enabled);
}

TEST_F(PluginStore, APackageInstallsEnabledAndRuns)
{
    const QString zip =
        package("Tools.ZIP", {{"plugin.ini", ini("Tools", "1.0")},
                              {"init.js", "Script.ConnectSignal('installed', 'I');\n"
                                          "Script.ConnectSignal('ready', 'R');\n"
                                          "function I() { Script.Message('installed'); }\n"
                                          "function R() { Script.Message('ready'); }\n"},
                              {"img/icon.txt", "i"}});
    InstallPluginPackage(zip, false);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(pluginFolders(), QStringList{"Tools"});
    // The package's own plugin.ini has no enabled line, so this value can only come from the
    // installation.
    EXPECT_EQ(iniValue(pluginsFolder() + "Tools/", "enabled"), "1");
    EXPECT_TRUE(QFileInfo::exists(pluginsFolder() + "Tools/img/icon.txt"));
    EXPECT_NE(running("Tools"), nullptr);
    // The script gets "installed" first and "ready" after it, so a plug-in can finish setting
    // itself up before it is told that all is ready.
    EXPECT_EQ(outputLines(), (QStringList{"installed", "ready"}));

    // The same package again: refused, and no second folder stays.
    InstallPluginPackage(zip, false);
    // The list is read with value(0), which gives an empty string when there is no message; the
    // check then fails without reading past the end.
    EXPECT_EQ(messages.value(0), "Installation failed: plugin \"Tools\" is already installed.");
    EXPECT_EQ(pluginFolders(), QStringList{"Tools"});
}

TEST_F(PluginStore, ANewerVersionKeepsTheUsersValuesAndOldFilesAndAFailedOneKeepsTheOld)
{
    // This version holds the two things an update is measured by: old-only.js, which later
    // packages do not have, and option A, whose default the user then overwrites.
    InstallPluginPackage(
        package("Tools.zip", {{"plugin.ini", ini("Tools", "1.0")},
                              {"init.js", "var v = 1;"},
                              {"old-only.js", "x"},
                              {"properties.ini", "[Properties]\nA=string\n[Values]\nA=default\n"}}),
        false);
    ASSERT_NE(running("Tools"), nullptr);
    running("Tools")->WriteSetting("A", "mine");

    InstallPluginPackage(package("Tools.zip", {{"plugin.ini", ini("Tools", "1.1")},
                                               {"init.js", "function V() { return 2; }"},
                                               {"properties.ini", "[Properties]\nA=string\n"
                                                                  "B=string\n[Values]\nA=new\n"
                                                                  "B=b\n"}}),
                         false);
    EXPECT_EQ(questions.value(0),
              "Plugin \"Tools\" has older version installed.\n\rWould you like to update it?");
    // The question's default is No: nothing changed.
    ASSERT_EQ(pluginFolders(), QStringList{"Tools"});
    EXPECT_EQ(PluginInfos().at(IndexOfPlugin("Tools")).Version, "1.0");

    prompts.reset();
    // Messages are still collected here, because the rest of the test needs both their absence
    // after the good update and the exact text after the bad one. Only the answer to the question
    // changes, from No to Yes.
    prompts = std::make_unique<foundation::ScopedPromptHandlers>(
        [this](const QString &Text, foundation::MessageKind, const QString &) { messages << Text; },
        [](const QString &, foundation::MessageKind, foundation::PromptButtons,
           foundation::PromptAnswer, const QString &) { return foundation::PromptAnswer::Yes; });
    const QString update =
        package("Tools.zip", {{"plugin.ini", ini("Tools", "1.1")},
                              {"init.js", "function V() { return 2; }"},
                              {"properties.ini", "[Properties]\nA=string\nB=string\n[Values]\n"
                                                 "A=new\nB=b\n"}});
    InstallPluginPackage(update, false);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_EQ(pluginFolders(), QStringList{"Tools"});
    const QString folder = pluginsFolder() + "Tools/";
    EXPECT_EQ(PluginInfos().at(IndexOfPlugin("Tools")).Version, "1.1");
    // An update lays its files over the old set: what the new package does not contain stays in
    // the folder.
    EXPECT_TRUE(QFileInfo::exists(folder + "old-only.js"));
    foundation::TMemDataFile props(folder + "properties.ini");
    // A exists on both sides and the user's value wins over the package's "new". B is known to the
    // new version alone, so it comes with the package's value.
    EXPECT_EQ(props.ReadString("Values", "A", ""), "mine");
    EXPECT_EQ(props.ReadString("Values", "B", ""), "b");
    QVariantList none;
    QVariant v;
    ASSERT_NE(running("Tools"), nullptr);
    // V exists in the new init.js but not in the old one, so a result of 2 shows that the updated
    // script is the one running, not just that the version number changed.
    running("Tools")->CallScript("V", none, &v);
    EXPECT_EQ(v, QVariant(2));

    // An update that is no valid plug-in (its entry is missing) gives the
    // installed version back, running.
    InstallPluginPackage(
        package("Tools.zip", {{"plugin.ini", ini("Tools", "2.0", "entry=missing.js\n")}}), false);
    EXPECT_EQ(messages.value(0), "File Tools.zip does not contain valid plugin.");
    ASSERT_EQ(pluginFolders(), QStringList{"Tools"});
    EXPECT_EQ(PluginInfos().at(IndexOfPlugin("Tools")).Version, "1.1");
    // The failed package had no init.js of its own, so this file proves that the earlier folder
    // came back with its contents.
    EXPECT_TRUE(QFileInfo::exists(folder + "init.js"));
    ASSERT_NE(running("Tools"), nullptr);
}

TEST_F(PluginStore, APluginMayRefuseToBeInstalled)
{
    // The script registers an action before it refuses, so there is something to undo. The text
    // returned from the "installed" handler is the refusal, and it is shown to the user after a
    // fixed first line.
    InstallPluginPackage(
        package("Picky.zip", {{"plugin.ini", ini("Picky", "1")},
                              {"init.js", "Script.RegisterAction('', 'X', '', 'X');\n"
                                          "Script.ConnectSignal('installed', 'No');\n"
                                          "function No() { return 'Needs a newer "
                                          "program.'; }\nfunction X() {}\n"}}),
        false);
    EXPECT_EQ(messages.value(0), "Plugin refused to install.\r\n\r\nNeeds a newer program.");
    EXPECT_TRUE(pluginFolders().isEmpty());
    EXPECT_EQ(IndexOfPlugin("Picky"), -1);
    // Refusing has to take back what the script already registered, so the command must be gone
    // along with the folder and the record.
    EXPECT_EQ(command("ActPluginPicky____X"), nullptr);
}

TEST_F(PluginStore, AHostilePackageIsRefusedWholeAndLeavesNothingBehind)
{
    const QString outside = dir.filePath("escaped.txt");
    const QByteArray good = ini("Evil", "1");
    // Unpacked into a folder below the plug-in folder, "../escaped.txt" would land directly in the
    // plug-in folder; "lib/../../escaped.txt" goes down one and up two and ends at the same place.
    // The absolute path and the link aim at the file in the test's own folder. This is why both
    // places are checked. The last case needs init.js to be a file already, which the sound
    // entries before it see to.
    const struct {
        const char *What;
        TRawEntry Bad;
    } cases[] = {
        {"parent step", {"../escaped.txt", "x"}},
        {"parent step deep", {"lib/../../escaped.txt", "x"}},
        {"backslash parent step", {"..\\escaped.txt", "x"}},
        {"absolute path", {QFile::encodeName(outside), "x"}},
        {"symbolic link", {"link.js", QFile::encodeName(outside), true}},
        {"a file used as a folder", {"init.js/inner.js", "y"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        messages.clear();
        const QString zip = dir.filePath("evil.zip");
        // The sound entries first: none of them may stay either.
        makeArchive(zip, {{"plugin.ini", good}, {"init.js", "Script.Message('ran');"}, c.Bad});
        InstallPluginPackage(zip, false);
        // An ASSERT, since the next line indexes the list and must not run when it is empty.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("Error while trying to install plugin."));
        EXPECT_TRUE(pluginFolders().isEmpty()) << pluginFolders().join(',').toStdString();
        EXPECT_FALSE(QFileInfo::exists(outside));
        EXPECT_FALSE(QFileInfo::exists(pluginsFolder() + "escaped.txt"));
        EXPECT_EQ(IndexOfPlugin("Evil"), -1);
        EXPECT_TRUE(outputLines().isEmpty());
    }
    // Not a ZIP at all.
    testing_support::writeFile(dir.filePath("junk.zip"), "not a zip");
    messages.clear();
    InstallPluginPackage(dir.filePath("junk.zip"), false);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(pluginFolders().isEmpty());
}

TEST_F(PluginStore, APackageOfManyFilesUnpacksWhileTheWindowGoesOn)
{
    QMap<QString, QByteArray> files{{"plugin.ini", ini("Many", "1")},
                                    {"init.js", "Script.Status = 'many ran';"}};
    // The 400 files are spread over 20 folders by the remainder: number 387 goes to d7, as 387 %
    // 20 is 7, and that is the path read back at the end.
    for (int i = 0; i < 400; ++i)
        files.insert(QString("assets/d%1/f%2.txt").arg(i % 20).arg(i), QByteArray(100, 'x'));
    const QString zip = package("Many.zip", files);
    // The event loop runs while the files are written.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // With an interval of 0 the timer fires whenever the event loop comes round. The ticks counted
    // up to stop() can therefore only come from events handled inside the installation.
    ticker.start(0);
    InstallPluginPackage(zip, true);
    ticker.stop();
    EXPECT_GT(ticks, 0);
    ASSERT_GE(IndexOfPlugin("Many"), 0);
    EXPECT_EQ(shell::GetStatusMessage(), "many ran");
    EXPECT_EQ(testing_support::readFile(pluginsFolder() + "Many/assets/d7/f387.txt"),
              QByteArray(100, 'x'));
}

TEST_F(PluginStore, AnArchiveIsJudgedByItsDirectoryBeforeAnythingIsUnpacked)
{
    const QString zip = dir.filePath("sizes.zip");
    const QString target = dir.filePath("unpacked");
    // The sizes are picked for the limits below: 600 + 600 + 5000 makes 6200 bytes in all.
    makeArchive(zip, {{"a.txt", QByteArray(600, 'a')},
                      {"b.txt", QByteArray(600, 'b')},
                      {"c.txt", QByteArray(5000, 'c')}});
    // The limits are, in order, the archive itself, one unpacked entry, and all entries together;
    // 1 << 20 is large enough here never to matter. With 1000 for one entry, c.txt is the first
    // too big. With 1100 for all, a.txt fits at 600 and b.txt brings the sum to 1200, so b.txt is
    // named.
    const struct {
        const char *What;
        shell::TZipLimits Limits;
        const char *Refusal;
    } cases[] = {
        {"one entry too large", {1 << 20, 1000, 1 << 20}, "\"c.txt\" is too large"},
        {"all entries too large together", {1 << 20, 1 << 20, 1100}, "\"b.txt\" is too large"},
        {"the archive too large", {100, 1 << 20, 1 << 20}, "too large to unpack"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        qint64 written = 0;
        QString why;
        EXPECT_FALSE(shell::UnpackZipArchive(zip, target, c.Limits, &why, [&](qint64 Done, qint64) {
            written = Done;
            return true;
        }));
        EXPECT_TRUE(why.contains(c.Refusal)) << why.toStdString();
        // The progress callback would have stored any bytes written, and the target folder would
        // exist; neither having happened shows that the refusal came before unpacking began.
        EXPECT_EQ(written, 0);
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    // Stopped from the progress: what was written stays for the caller to remove.
    QString why;
    qint64 total = 0;
    EXPECT_FALSE(shell::UnpackZipArchive(zip, target, {1 << 20, 1 << 20, 1 << 20}, &why,
                                         [&](qint64 Done, qint64 Total) {
                                             total = Total;
                                             // Returning false stops the unpacking. That happens
                                             // once 600 bytes are done, the size of a.txt, long
                                             // before c.txt could be complete.
                                             return Done < 600;
                                         }));
    EXPECT_TRUE(why.contains("was stopped")) << why.toStdString();
    EXPECT_EQ(total, 6200);
    EXPECT_FALSE(QFileInfo::exists(target + "/c.txt"));
    // Unbounded, everything arrives.
    QDir(target).removeRecursively();
    ASSERT_TRUE(shell::UnpackZipArchive(zip, target, {1 << 20, 1 << 20, 1 << 20}, &why));
    EXPECT_EQ(testing_support::readFile(target + "/c.txt"), QByteArray(5000, 'c'));
}

TEST_F(PluginStore, AnEntryShorterThanItsDirectorySaysIsRefused)
{
    // A truncated or doctored archive: the directory promises more than the entry holds, and a
    // plug-in file cut short must not be installed as if whole.
    const QString zip = dir.filePath("short.zip");
    makeArchive(zip, {{"a.txt", QByteArray(600, 'a')}});
    QByteArray bytes = testing_support::readFile(zip);
    // Overwrites the unpacked size in the record that starts with the given signature. The offsets
    // follow from the format: the field lies 22 bytes into a local header and 24 into a central
    // record, which has the extra version field in front.
    const auto declare = [&](const char *Signature, int Offset) {
        const qsizetype at = bytes.indexOf(QByteArray(Signature, 4));
        ASSERT_GE(at, 0);
        const quint32 size = 1000;
        memcpy(bytes.data() + at + Offset, &size, 4); // little-endian, as the format is
    };
    // Both records are changed to the same 1000 bytes, so they agree with each other and only the
    // data, which unpacks to 600, contradicts them.
    declare("PK\x03\x04", 22);
    declare("PK\x01\x02", 24);
    testing_support::writeFile(zip, bytes);
    QString why;
    EXPECT_FALSE(shell::UnpackZipArchive(zip, dir.filePath("unpacked"), {1 << 20, 1 << 20, 1 << 20},
                                         &why));
    EXPECT_TRUE(why.contains("\"a.txt\"")) << why.toStdString();
}

TEST_F(PluginStore, AnInvalidPackageIsToldAndRemoved)
{
    InstallPluginPackage(package("Empty.zip", {{"readme.txt", "no plug-in here"}}), false);
    EXPECT_EQ(messages.value(0), "File Empty.zip does not contain valid plugin.");
    EXPECT_TRUE(pluginFolders().isEmpty());
    // An entry the package lacks: not a plug-in either.
    messages.clear();
    // The package does hold a .pas file, but not the one named as the entry; no other file is
    // taken in its place.
    InstallPluginPackage(
        package("NoEntry.zip", {{"plugin.ini", ini("NoEntry", "1", "entry=init.pas\n")},
                                {"other.pas", "begin end."}}),
        false);
    EXPECT_EQ(messages.value(0), "File NoEntry.zip does not contain valid plugin.");
    EXPECT_TRUE(pluginFolders().isEmpty());
    EXPECT_EQ(IndexOfPlugin("NoEntry"), -1);
    // A PascalScript plug-in installs and starts like any other.
    messages.clear();
    InstallPluginPackage(package("Pas.zip", {{"plugin.ini", ini("Pas", "1", "entry=init.pas\n")},
                                             {"init.pas", "begin end."}}),
                         false);
    // Other messages would not fail this check; what counts is that the package is not called
    // invalid, and the running script below confirms it.
    EXPECT_FALSE(messages.value(0).contains("does not contain valid plugin"));
    EXPECT_EQ(pluginFolders().size(), 1);
    EXPECT_NE(running("Pas"), nullptr);
}

TEST_F(PluginStore, PendingPackagesInstallSilentlyEvenInSafeMode)
{
    const QString pending = foundation::AppFolders.PluginsToInstallFolder;
    QDir().mkpath(pending);
    QFile::copy(package("One.zip", {{"plugin.ini", ini("One", "1")},
                                    {"init.js", "Script.ConnectSignal('ready', 'R');\n"
                                                "function R() { Script.Message('ready'); }"}}),
                pending + "One.zip");
    // Safe mode keeps LoadPlugins() from starting anything, but a waiting package is still
    // installed and its plug-in started by the call after it.
    foundation::ShellServices().StartupSwitches = QStringList{"-safe-mode"};
    LoadPlugins();
    EXPECT_TRUE(InstallPendingPlugins());
    foundation::ShellServices().StartupSwitches.clear();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(QDir(pending).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(pluginFolders(), QStringList{"One"});
    EXPECT_NE(running("One"), nullptr);
    // Silent: no "ready" of its own; it comes with everybody's.
    EXPECT_TRUE(outputLines().isEmpty());
    // The first call emptied the waiting folder, so there is nothing left to handle and the answer
    // is false.
    EXPECT_FALSE(InstallPendingPlugins());
}

TEST_F(PluginStore, AWaitingPackageThatFailsIsKeptAndTheUserToldWhy)
{
    const QString pending = foundation::AppFolders.PluginsToInstallFolder;
    const QString kept = pending + "not installed/";
    const QString huge = dir.filePath("huge.zip");
    // The second entry declares 268435457 bytes, one more than the 256 MB allowed for a single
    // file.
    writeDeclaredZip(huge, {{"plugin.ini", 100}, {"big.dat", (256 << 20) + 1}});
    // The reasons are expected on one line: where the message box has line breaks, as after
    // "Plugin refused to install.", the output line has a single space.
    const struct {
        const char *Zip;
        QString From; // a package file, or the bytes when it does not exist
        const char *Why;
    } cases[] = {
        {"Junk.zip", "junk", "Error while trying to install plugin. "},
        {"Huge.zip", huge, "is too large"},
        {"Picky.zip",
         package("Picky.zip", {{"plugin.ini", ini("Picky", "1")},
                               {"init.js", "Script.ConnectSignal('installed', 'No');\n"
                                           "function No() { return 'Needs a newer program.'; }"}}),
         "Plugin refused to install. Needs a newer program."},
        {"Empty.zip", package("Empty.zip", {{"readme.txt", "no plug-in here"}}),
         "File Empty.zip does not contain valid plugin."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Zip);
        QDir().mkpath(pending);
        if (QFileInfo::exists(c.From))
            ASSERT_TRUE(QFile::copy(c.From, pending + c.Zip));
        else
            testing_support::writeFile(pending + c.Zip, c.From.toUtf8());
        // Read before the attempt, because the package is moved away by it and the kept copy has
        // to match byte for byte.
        const QByteArray bytes = testing_support::readFile(pending + c.Zip);
        search::TpnOutput *p = search::pnOutput();
        // The panel may not exist yet, hence the test for null. It is cleared so that the single
        // line expected below belongs to this case alone.
        if (p)
            p->lvOutput->clear();
        // True means that a waiting package was dealt with, not that it was installed: it is
        // returned for each of these failures.
        EXPECT_TRUE(InstallPendingPlugins());
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_TRUE(pluginFolders().isEmpty()) << pluginFolders().join(',').toStdString();
        // Kept whole where the user finds it, and not tried again by itself.
        EXPECT_FALSE(QFileInfo::exists(pending + c.Zip));
        EXPECT_EQ(testing_support::readFile(kept + c.Zip), bytes);
        ASSERT_EQ(outputLines().size(), 1) << outputLines().join('\n').toStdString();
        const QString line = outputLines().first();
        EXPECT_TRUE(line.startsWith(QString("Plugin package %1 was not installed: ").arg(c.Zip)))
            << line.toStdString();
        EXPECT_TRUE(line.contains(c.Why)) << line.toStdString();
        EXPECT_TRUE(line.contains(kept + c.Zip)) << line.toStdString();
    }
    EXPECT_EQ(outputTitle(), "Script Errors and Warnings");
    EXPECT_TRUE(outputShown()) << "the main window is up: the panel shows at once";
    // The same package failing again does not replace the one kept; the
    // panel is titled in the interface language.
    foundation::ScriptError = "Skriptfehler und Warnungen";
    testing_support::writeFile(pending + "Junk.zip", "other junk");
    EXPECT_TRUE(InstallPendingPlugins());
    EXPECT_EQ(outputTitle(), "Skriptfehler und Warnungen");
    // The translated title is a global text, so the texts are put back before anything else
    // depends on them.
    foundation::ResetTexts();
    EXPECT_EQ(testing_support::readFile(kept + "Junk.zip"), QByteArray("junk"));
    EXPECT_EQ(testing_support::readFile(kept + "Junk (2).zip"), QByteArray("other junk"));
    // The folder of kept packages lies inside the waiting folder, yet its contents do not count as
    // waiting.
    EXPECT_FALSE(InstallPendingPlugins());
}

TEST_F(PluginStore, APackageJustOverAnySizeLimitIsRefusedAndOneAtItIsNot)
{
    // The bounds: 512 MB of package, 256 MB for one unpacked file, 1 GB for
    // all of them. The archives below only declare their sizes (their data
    // would not unpack), which is all the bounds look at.
    constexpr qint64 MB = 1 << 20;
    // Four files of nearly 256 MB, then plugin.ini: 1 GB when it has 100 bytes.
    const auto quarters = [](qint64 IniSize) {
        return QList<std::pair<QByteArray, qint64>>{{"a.dat", 256 * MB},
                                                    {"b.dat", 256 * MB},
                                                    {"c.dat", 256 * MB},
                                                    {"d.dat", 256 * MB - 100},
                                                    {"plugin.ini", IniSize}};
    };
    const struct {
        const char *What;
        QList<std::pair<QByteArray, qint64>> Entries; // empty: a package of Size bytes
        qint64 Size;
        bool Refused;
    } cases[] = {
        {"one file over its bound", {{"plugin.ini", 100}, {"big.dat", 256 * MB + 1}}, 0, true},
        {"one file at its bound", {{"plugin.ini", 100}, {"big.dat", 256 * MB}}, 0, false},
        {"all files over their bound", quarters(101), 0, true},
        {"all files at their bound", quarters(100), 0, false},
        {"a package over its bound", {}, 512 * MB + 1, true},
        {"a package at its bound", {}, 512 * MB, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString zip = dir.filePath("Sized.zip");
        QFile::remove(zip);
        if (c.Entries.isEmpty()) {
            // Sparse: it takes no room on the disk.
            QFile f(zip);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The file is all zeros and no archive. At the bound it is therefore still turned
            // down, but for its contents and not for its size.
            ASSERT_TRUE(f.resize(c.Size));
        } else {
            writeDeclaredZip(zip, c.Entries);
        }
        QString why;
        // The result is the same for all cases, since none of these archives can be unpacked. What
        // separates a size over the bound from one at it is the reason given, so the next line
        // looks for "too large" in the text.
        EXPECT_EQ(InstallPluginPackage(zip, true, &why), TInstallResult::NotInstalled);
        EXPECT_EQ(why.contains("too large"), c.Refused) << why.toStdString();
        EXPECT_TRUE(pluginFolders().isEmpty()) << pluginFolders().join(',').toStdString();
    }
}

TEST_F(PluginStore, WaitingPackagesOthersCouldHaveWrittenAreLeftAlone)
{
    const QString pending = foundation::AppFolders.PluginsToInstallFolder;
    QDir().mkpath(pending);
    // Three things are set up: a waiting folder open to other users, a package its group may write
    // to, and a link to a package kept elsewhere. The link's target is sound, so it is left alone
    // for being a link.
    QFile(pending).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                  QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    const QString shared = pending + "Shared.zip";
    QFile::copy(package("Shared.zip", {{"plugin.ini", ini("Shared", "1")}, {"init.js", ""}}),
                shared);
    QFile(shared).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                 QFile::WriteGroup);
    const QString target =
        package("Linked.zip", {{"plugin.ini", ini("Linked", "1")}, {"init.js", ""}});
    ASSERT_TRUE(QFile::link(target, pending + "Linked.zip"));

    // False, in contrast to a package that fails: these two are not even tried, so they stay in
    // place and each gets one line in the output.
    EXPECT_FALSE(InstallPendingPlugins());
    EXPECT_TRUE(pluginFolders().isEmpty());
    EXPECT_EQ(IndexOfPlugin("Shared"), -1);
    EXPECT_EQ(IndexOfPlugin("Linked"), -1);
    // Left where they are for the user to look at, and said why.
    EXPECT_TRUE(QFileInfo::exists(shared));
    EXPECT_TRUE(QFileInfo(pending + "Linked.zip").isSymLink());
    EXPECT_EQ(outputLines().size(), 2) << outputLines().join('\n').toStdString();
    // The folders scripts start from are the user's alone from now on.
    EXPECT_EQ(QFile(pending).permissions() & (QFile::WriteOther | QFile::ReadOther),
              QFileDevice::Permissions());
    LoadPlugins();
    EXPECT_EQ(QFile(pluginsFolder()).permissions() & (QFile::WriteGroup | QFile::WriteOther),
              QFileDevice::Permissions());
}

TEST_F(PluginStore, MergingValuesCarriesTheUsersOptions)
{
    const QString oldFile = dir.filePath("old.ini"), newFile = dir.filePath("new.ini");
    testing_support::writeFile(oldFile, "[Values]\nA=mine\nC=gone\n[Hints]\nA=old hint\n");
    // There is no new file yet, so the result is simply a copy of the old one.
    MergePluginValues(oldFile, newFile);
    EXPECT_EQ(testing_support::readFile(newFile), testing_support::readFile(oldFile));
    testing_support::writeFile(newFile, "[Values]\nA=new\nB=b\n[Hints]\nA=new hint\n");
    MergePluginValues(oldFile, newFile);
    foundation::TMemDataFile merged(newFile);
    // Only the [Values] section is carried over: A takes the user's value, B stays as the new file
    // has it, and C comes along though the new file does not know it. The hint for A stays the new
    // one.
    EXPECT_EQ(merged.ReadString("Values", "A", ""), "mine");
    EXPECT_EQ(merged.ReadString("Values", "B", ""), "b");
    EXPECT_EQ(merged.ReadString("Values", "C", ""), "gone");
    EXPECT_EQ(merged.ReadString("Hints", "A", ""), "new hint");
}

TEST_F(PluginStore, TheMainWindowLoadsInstallsReadiesStopsAndFreesThePlugins)
{
    // The fixture's window already exists at this point, so this plug-in can only be loaded by the
    // second window made below. Its exit handler writes a file, which can still be read after the
    // script is gone.
    plugin("early", "name=Early\nenabled=1\n",
           "Script.ConnectSignal('ready', 'R');\nScript.ConnectSignal('exit', 'X');\n"
           "function R() { Script.Message('early ready'); }\n"
           "function X() { SaveStringToFile('bye', Script.Path + 'exit.txt', 2); }\n");
    const QString pending = foundation::AppFolders.PluginsToInstallFolder;
    QDir().mkpath(pending);
    QFile::copy(package("Late.zip", {{"plugin.ini", ini("Late", "1")},
                                     {"init.js", "Script.ConnectSignal('ready', 'R');\n"
                                                 "function R() { Script.Message('late ready'); "
                                                 "}\n"}}),
                pending + "Late.zip");

    // The program's own order: a new main window loads the plug-ins while it
    // is made, installs the waiting package once shown, then says "ready".
    documents::ShellHooks().NoToAll = true;
    // The fixture's window is taken through its closing query before it is destroyed, so the new
    // one starts from a program that was shut down in order.
    window->FormCloseQuery();
    window.reset();
    window = std::make_unique<TMirovel>();
    EXPECT_NE(running("Early"), nullptr);
    // Still waiting: making the window loads the installed plug-ins but does not touch the waiting
    // package.
    EXPECT_EQ(IndexOfPlugin("Late"), -1);
    window->show();
    // The events set off by showing the window have to be handled before the waiting package is
    // installed and "ready" goes out.
    QApplication::processEvents();
    EXPECT_NE(running("Late"), nullptr);
    // Each plug-in says it once. The late one was installed before the common "ready", so it hears
    // that one and gets no extra call of its own.
    EXPECT_EQ(outputLines(), (QStringList{"early ready", "late ready"}));

    EXPECT_TRUE(window->close());
    // Closing runs the exit handlers while the scripts are still alive; they are freed later, in
    // FormDestroy().
    EXPECT_EQ(testing_support::readFile(pluginsFolder() + "early/exit.txt"), "bye");
    // Called by hand so that the emptied lists can be checked while the window still exists.
    window->FormDestroy();
    EXPECT_TRUE(PluginScripts().isEmpty());
    EXPECT_TRUE(SignalEvents().isEmpty());
    window.reset();
    // A window for the fixture to close.
    window = std::make_unique<TMirovel>();
}
