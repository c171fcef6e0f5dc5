/*
 * Checks settings archives on real files: packing a folder, unpacking it elsewhere, and the
 * export, import and commands built on that. Each test starts with an empty settings folder under
 * root; it puts files there, calls the shell routine and compares bytes or file lists on disk.
 * Archives with odd entry names are built entry by entry with makeArchive, since packing a real
 * folder could not produce them. The last tests turn to TDataMain's memory file and print
 * settings. TDataMain and TDataActions are single instances, so a test that creates one frees it
 * at its end.
 */
#include "ShellFixture.h"

#include "editor/EasyEditor.h"
#include "editor/EasyPrint.h"
#include "foundation/datafiles.h"
#include "foundation/stringsu.h"
#include "shell/actions/dmActions.h"
#include "shell/datamodule/dmMain.h"
#include "shell/datamodule/settingsarchive.h"
#include "shell/startup/startup.h"
#include "testing/RawZip.h"

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

using namespace shell;

namespace {

// Replaces the file when it exists. A failed ASSERT leaves only this function, not the calling
// test, and needs a void return type, so the helper can hand nothing back.
void put(const QString &Path, const QByteArray &Bytes)
{
    // QFile::open makes no folders, so "layouts/Default.lay" would fail without this.
    QDir().mkpath(QFileInfo(Path).path());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

// The marker text keeps a file that cannot be opened apart from an empty one, which gives an empty
// array.
QByteArray get(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file under Folder, relative, sorted.
QStringList filesUnder(const QString &Folder)
{
    QStringList out;
    // Hidden is needed to see names such as ".hidden.ini". Links to existing files are listed too,
    // as NoSymLinks is not given, so a link that was unpacked would show up in the list.
    QDirIterator it(Folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(Folder).relativeFilePath(it.next());
    // The iterator promises no order; sorted lists can be compared whole.
    out.sort();
    return out;
}

class SettingsArchive : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        root = dir.filePath("archive-test");
        settings = root + "/settings";
        // mkpath makes root on the way, so tests may put files beside the settings folder, where
        // unpacking must not reach.
        QDir().mkpath(settings);
    }
    QString root;
    QString settings;
};

} // namespace

// Two independent readers look at the archive: the unzip tool for its names, then our own
// unpacking for names and bytes.
TEST_F(SettingsArchive, RoundTripKeepsEveryFileAndLeavesLinksOut)
{
    put(settings + "/settings.dat", "[Common]\nEditorExportMode=1\n");
    put(settings + "/layouts/Default.lay", "bars");
    put(settings + "/.hidden.ini", "x=1");
    // One letter 100000 times gives a file far larger than the others and highly compressible; it
    // must come back at full length.
    put(settings + "/memory.ini", QByteArray(100000, 'm'));
    put(root + "/outside.txt", "secret");
    // The link lies in the settings folder but leads out of it. Followed, it would carry the text
    // of outside.txt into the archive; the list expected below has no link.txt.
    ASSERT_TRUE(QFile::link(root + "/outside.txt", settings + "/link.txt"));
    const QString archive = root + "/my settings.szip";
    // The target already exists and is no zip: writing has to replace it, not add to it or fail on
    // it.
    put(archive, "an older archive");

    QString error;
    ASSERT_TRUE(WriteSettingsArchive(settings, archive, &error)) << error.toStdString();

    // What another tool sees in it.
    QProcess unzip;
    // -Z1 prints bare entry names, one a line, so the output splits straight into a list.
    unzip.start("unzip", {"-Z1", archive});
    ASSERT_TRUE(unzip.waitForFinished(10000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardError().constData();
    QStringList listed = QString::fromUtf8(unzip.readAllStandardOutput()).split('\n',
                                                                               Qt::SkipEmptyParts);
    listed.sort();
    // The exact list also rules out entries for folders: "layouts/" by itself would be one name
    // too many.
    EXPECT_EQ(listed, QStringList({".hidden.ini", "layouts/Default.lay", "memory.ini",
                                   "settings.dat"}));
    QProcess check;
    check.start("unzip", {"-l", archive});
    ASSERT_TRUE(check.waitForFinished(10000));
    EXPECT_EQ(check.exitCode(), 0);

    // This folder does not exist yet; unpacking has to make it.
    const QString target = root + "/elsewhere";
    ASSERT_TRUE(UnpackSettingsArchive(archive, target, &error)) << error.toStdString();
    // Both sides are sorted, so this compares the sets of names; the loop after it compares
    // contents.
    EXPECT_EQ(filesUnder(target), listed);
    for (const QString &f : listed)
        EXPECT_EQ(get(target + "/" + f), get(settings + "/" + f)) << f.toStdString();
}

// Having no files is not an error in either direction: writing succeeds and so does unpacking the
// result.
TEST_F(SettingsArchive, AnEmptyFolderMakesAnArchiveThatUnpacksToNothing)
{
    const QString archive = root + "/empty.szip";
    ASSERT_TRUE(WriteSettingsArchive(settings, archive));
    QString error;
    EXPECT_TRUE(UnpackSettingsArchive(archive, root + "/out", &error)) << error.toStdString();
    EXPECT_TRUE(filesUnder(root + "/out").isEmpty());
}

// One bad entry condemns the archive. Each case pairs it with a good one and expects a refusal
// that names the reason and leaves no file behind.
TEST_F(SettingsArchive, UnsafeEntriesRefuseTheWholeArchive)
{
    // What labels the case in a failure, Bad is the entry added, and Why is a piece of the error
    // text that tells one reason for refusal from another. The third value of an entry marks it as
    // a symbolic link, its content being the link's target.
    const struct {
        const char *What;
        TRawEntry Bad;
        const char *Why;
    } cases[] = {
        {"parent step", {"../escaped.txt", "x"}, "outside"},
        {"parent step inside", {"layouts/../../escaped.txt", "x"}, "outside"},
        {"backslash parent step", {"..\\escaped.txt", "x"}, "outside"},
        {"absolute", {QFile::encodeName(root + "/escaped.txt"), "x"}, "outside"},
        {"drive letter", {"C:/escaped.txt", "x"}, "outside"},
        {"symbolic link", {"link.txt", QFile::encodeName(root + "/outside.txt"), true}, "link"},
        {"file and folder at once", {"good.ini/inner", "x"}, "a file and a folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString archive = root + "/bad.szip";
        // A sound entry first: it must not be written either.
        makeArchive(archive, {{"good.ini", "fine"}, c.Bad});
        const QString target = root + "/target";
        // The cases share one target, so files left by one would spoil the empty-folder check of
        // the next.
        QDir(target).removeRecursively();
        QString error;
        EXPECT_FALSE(UnpackSettingsArchive(archive, target, &error));
        EXPECT_TRUE(error.contains(c.Why)) << error.toStdString();
        EXPECT_TRUE(filesUnder(target).isEmpty());
        // From root/target, "../escaped.txt" and "layouts/../../escaped.txt" both land here, as
        // does the absolute path. The next check looks one folder higher still.
        EXPECT_FALSE(QFileInfo::exists(root + "/escaped.txt"));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("escaped.txt")));
    }
}

TEST_F(SettingsArchive, CurrentFolderStepsAndFolderEntriesAreHarmless)
{
    const QString archive = root + "/dots.szip";
    // "./" is the target itself and "./sub/./a.ini" comes down to "sub/a.ini". "empty/" holds no
    // file, so its folder can only come from the entry itself.
    makeArchive(archive, {{"./", ""}, {"sub/", ""}, {"./sub/./a.ini", "a"}, {"empty/", ""}});
    QString error;
    ASSERT_TRUE(UnpackSettingsArchive(archive, settings, &error)) << error.toStdString();
    EXPECT_EQ(get(settings + "/sub/a.ini"), "a");
    EXPECT_TRUE(QFileInfo(settings + "/empty").isDir());
}

TEST_F(SettingsArchive, UnreadableArchivesWriteNothing)
{
    // The text starts with the two letters a zip file starts with, so looking at those alone would
    // not reject it.
    put(root + "/not-a-zip.szip", "PK but not really a zip file at all");
    for (const QString &archive : {root + "/not-a-zip.szip", root + "/missing.szip"}) {
        QString error;
        EXPECT_FALSE(UnpackSettingsArchive(archive, root + "/t", &error));
        EXPECT_FALSE(error.isEmpty());
        // Not even the target folder may appear: the archive has to be read before anything is
        // made.
        EXPECT_FALSE(QFileInfo::exists(root + "/t"));
    }
}

TEST_F(SettingsArchive, ExportAtTheEndOfTheRunRemovesSettingsDatOnlyWhenWritten)
{
    foundation::SetSettingsFolder(settings + "/");
    put(foundation::SettingsFileName(), "[Common]\nEditorExportMode=1\n");
    TDataMain *data = TDataMain::Create();

    // A folder that does not exist: the error is told, settings.dat stays
    // so the settings saved at this shutdown are not lost.
    data->SettingsExportFile = root + "/no/such/folder/out.szip";
    // The failed export must leave settings.dat alone, as checked below; the order is write first,
    // remove after.
    EXPECT_FALSE(data->SettingsExport());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Settings export/import error."));
    EXPECT_TRUE(QFileInfo::exists(foundation::SettingsFileName()));

    data->SettingsExportFile = root + "/out"; // the extension is added
    EXPECT_TRUE(data->SettingsExport());
    EXPECT_FALSE(QFileInfo::exists(foundation::SettingsFileName()));
    ASSERT_TRUE(QFileInfo::exists(root + "/out.szip"));

    // Import brings settings.dat (with its mark) back.
    data->SettingsExportFile = root + "/out.szip";
    // Reads the archive exported just above. settings.dat was seen to be gone, so its text can
    // only come from there.
    EXPECT_TRUE(data->SettingsImport());
    EXPECT_EQ(get(foundation::SettingsFileName()), "[Common]\nEditorExportMode=1\n");
    TDataMain::Free();
}

TEST_F(SettingsArchive, CommandsRecordTheChoiceAndTurnTheOtherCommandOff)
{
    TDataMain::Create();
    TDataActions *actions = TDataActions::Create();
    InstallSettingsTransfer();
    InstallSettingsTransferCommands(*actions);
    QAction *exportAction = actions->Action("ActExportSettings");
    QAction *importAction = actions->Action("ActImportSettings");
    EXPECT_TRUE(actions->RuleEnabled(exportAction));

    // Cancelled: nothing pending.
    SettingsArchiveDialogs().ChooseExportFile = [] { return QString(); };
    // An empty name stands for a cancelled dialog. The command must then leave the flag unset and
    // ask nothing.
    exportAction->trigger();
    EXPECT_FALSE(ExportSettingsOnExit);
    EXPECT_TRUE(questions.isEmpty());

    SettingsArchiveDialogs().ChooseImportFile = [this] { return root + "/in.szip"; };
    importAction->trigger();
    EXPECT_TRUE(ImportSettingsOnExit);
    EXPECT_EQ(TDataMain::Instance()->SettingsExportFile, root + "/in.szip");
    // With an import pending, the rule switches export off; before the choice the same rule
    // allowed it.
    EXPECT_FALSE(actions->RuleEnabled(exportAction));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], foundation::strSettingsImportRestart);
    EXPECT_FALSE(RestartOnExit); // answered No: the import waits for the end of the run
    ASSERT_TRUE(MirovelSteps().UnpackSettingsArchive);

    // The import dialog's lambda holds this fixture's pointer and the flag is global; both would
    // outlast the test if not reset here.
    SettingsArchiveDialogs() = {};
    ImportSettingsOnExit = false;
    TDataActions::Free();
    TDataMain::Free();
}

TEST_F(SettingsArchive, MemoryFileKeepsItsLastNinetyNineSections)
{
    const QString file = settings + "/memory.ini";
    // Writes sections f0 to f(Count-1), each with its own number as Cursor, and returns the text
    // for a comparison byte by byte. arg fills both %1 marks with the same number.
    auto make = [&](int Count) {
        QByteArray text;
        for (int i = 0; i < Count; ++i)
            text += QStringLiteral("[/w/f%1.css]\nCursor=%1\n\n").arg(i).toUtf8();
        put(file, text);
        return text;
    };
    // Exactly at the limit nothing is dropped and the file keeps its bytes.
    const QByteArray ninetyNine = make(99);
    TDataMain::PruneMemoryFile(file);
    EXPECT_EQ(get(file), ninetyNine);

    // Sections go from the front: of 100, f1 to f99 stay; of 150, f51 to f149. The Cursor read
    // back shows that values stay with their sections.
    for (int count : {100, 150}) {
        make(count);
        TDataMain::PruneMemoryFile(file);
        foundation::TMemDataFile pruned(file);
        ASSERT_EQ(pruned.SectionCount(), 99) << count;
        EXPECT_EQ(pruned.SectionName(0), QStringLiteral("/w/f%1.css").arg(count - 99));
        EXPECT_EQ(pruned.SectionName(98), QStringLiteral("/w/f%1.css").arg(count - 1));
        EXPECT_EQ(pruned.ReadString(QStringLiteral("/w/f%1.css").arg(count - 1), "Cursor", ""),
                  QString::number(count - 1));
    }
    TDataMain::PruneMemoryFile(settings + "/absent.ini"); // nothing to do, nothing made
    EXPECT_FALSE(QFileInfo::exists(settings + "/absent.ini"));
}

TEST_F(SettingsArchive, PrintSettingsFollowThePreferences)
{
    using editor::TEasyPrintOption;
    // A reference to settings shared by the whole process, hence the copies taken here and put
    // back at the end.
    editor::TEasyPrintSettings &print = editor::EasyPrintSettings();
    const editor::TEasyPrintOptions saved = print.Options;
    const int savedIndent = print.Indent;
    // Color is the expected result, the other fields are input: colour is printed only when
    // neither BlackAndWhite nor ForceColorless is set.
    const struct {
        bool LineNumbers, Wrap, Highlighted, BlackAndWhite, ForceColorless, Color;
    } cases[] = {
        {true, true, true, false, false, true},
        {false, false, false, false, false, true},
        {true, false, true, true, false, false},
        {false, true, true, false, true, false},
    };
    for (const auto &c : cases) {
        foundation::Options.Settings.PrintLineNumbers = c.LineNumbers;
        foundation::Options.Settings.WrapLongLines = c.Wrap;
        foundation::Options.Settings.PrintHighlighted = c.Highlighted;
        foundation::Options.Settings.BlackAndWhite = c.BlackAndWhite;
        // The header, progress and indent are set anew each round, so the checks below prove that
        // the call clears them and not that they were never on.
        print.Options += TEasyPrintOption::prPrintHeader;
        print.Options += TEasyPrintOption::prDisplayProgress;
        print.Indent = 12;
        TDataMain::SaveGeneralPrintSettings(c.ForceColorless, nullptr);
        const editor::TEasyPrintOptions o = print.Options;
        EXPECT_EQ(o.has(TEasyPrintOption::prLineNumbers), c.LineNumbers);
        EXPECT_EQ(o.has(TEasyPrintOption::prWrapLines), c.Wrap);
        EXPECT_EQ(o.has(TEasyPrintOption::prPrintSyntax), c.Highlighted);
        EXPECT_EQ(o.has(TEasyPrintOption::prPrintColor), c.Color);
        EXPECT_TRUE(o.has(TEasyPrintOption::prPageNumbers));
        EXPECT_FALSE(o.has(TEasyPrintOption::prPrintHeader));
        EXPECT_FALSE(o.has(TEasyPrintOption::prDisplayProgress));
        EXPECT_EQ(print.Indent, 0);
    }
    print.Options = saved;
    print.Indent = savedIndent;
}
