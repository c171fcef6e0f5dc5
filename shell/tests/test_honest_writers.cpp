// The shell's writers tell the user when they fail: Preferences keeps its
// dialog open when the settings cannot be saved, an export never packs
// settings that were not written, an import changes all or nothing, and the
// saves cut short in the last run are reported at the start. Also: the
// comparison program gets the two file names as two whole arguments.

#include "ShellFixture.h"

#include "platform/SaveJournal.h"
#include "shell/browsers/browsers.h"
#include "shell/datamodule/dmMain.h"
#include "shell/datamodule/settingsarchive.h"
#include "shell/environment/mz_environment.h"
#include "shell/preferences/frmPreferences.h"
#include "shell/startup/startup.h"
#include "shell/wizards/wizardcommands.h"
#include "testing/FullDisk.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>

#include <zip.h>

using namespace shell;
using testing_support::filesIn;
using testing_support::readFile;

namespace {

class HonestWriters : public ShellFixture {
protected:
    void TearDown() override
    {
        foundation::SetForcedFileMode(false);
        TDataMain::Free();
        foundation::WriteSucceeded(foundation::kSettingsWriter);
        ShellFixture::TearDown();
    }
    // A settings folder that cannot be made: a file stands where it would go.
    QString blockedFolder()
    {
        writeFile("blocker");
        return dir.filePath("blocker/settings/");
    }
};

} // namespace

TEST(CompareWith, FileNamesAreWholeArgumentsWhateverTheyHold)
{
    const QString first = "/tmp/a \"quoted\" name.css";
    const QString second = "/tmp/it's %file1 here.css";
    const struct {
        const char *command;
        QStringList expected;
    } cases[] = {
        {"meld %file1 %file2", {"meld", first, second}},
        {"\"/opt/diff tool/bin/kdiff3\" \"%file1\" \"%file2\"",
         {"/opt/diff tool/bin/kdiff3", first, second}},
        {"diffuse --left=%FILE1 -r %File2", {"diffuse", "--left=" + first, "-r", second}},
        {"  vimdiff %file2 %file1  ", {"vimdiff", second, first}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(ComparisonCommand(c.command, first, second), c.expected);
    }

    // As started: the program and exactly two arguments.
    QString program;
    QStringList arguments;
    const TProgramStarter old = SetProgramStarter([&](const QString &P, const QStringList &A) {
        program = P;
        arguments = A;
        return true;
    });
    foundation::Options.Tools.DiffPath = "meld \"%file1\" \"%file2\"";
    StartComparison(first, second);
    SetProgramStarter(old);
    foundation::ResetOptions();
    EXPECT_EQ(program, "meld");
    EXPECT_EQ(arguments, (QStringList{first, second}));
}

TEST_F(HonestWriters, PreferencesStayOpenAndSayWhyWhenTheSettingsCannotBeSaved)
{
    testing_support::ScopedEnvironment blocked;
    blocked.set("XDG_CONFIG_HOME", QFile::encodeName(blockedFolder()));
    TfmPreferences dialog;
    dialog.show();
    dialog.FormShow();
    dialog.findChild<QCheckBox *>("cbSmartHome")->setChecked(true);
    auto *ok = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    ok->click();
    EXPECT_TRUE(dialog.isVisible()) << "closed as if the settings were saved";
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Your settings could not be saved:"))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("blocker")) << "the reason names the folder";

    // Room again: OK saves and closes.
    blocked.set("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
    ok->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(messages.size(), 1);
    foundation::ResetOptions();
    foundation::LoadSettings();
    EXPECT_TRUE(foundation::Options.Settings.SmartHome);
}

TEST_F(HonestWriters, AnExportWhoseSettingsWereNotWrittenMakesNoArchive)
{
    const QString settings = dir.filePath("settings/");
    writeFile("settings/settings.dat", "[old]\r\nfrom=an earlier export\r\n");
    TDataMain *data = TDataMain::Create();
    data->SettingsExportFile = dir.filePath("out.szip");

    // The close that exports writes the settings to settings.dat first.
    foundation::SetForcedFileMode(true);
    foundation::SetSettingsFolder(blockedFolder());
    EXPECT_FALSE(SaveEnvironment().isEmpty());
    foundation::SetSettingsFolder(settings);
    EXPECT_FALSE(data->SettingsExport());
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains("no archive was made")) << messages.last().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.szip")));
    EXPECT_EQ(readFile(settings + "settings.dat"), "[old]\r\nfrom=an earlier export\r\n");

    // Written, but gone before packing: still no archive without it.
    EXPECT_TRUE(SaveEnvironment().isEmpty());
    QFile::remove(settings + "settings.dat");
    EXPECT_FALSE(data->SettingsExport());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.szip")));
}

// A full disk in the middle of an import: nothing of the archive is applied,
// where the files written before the failure used to stay.
TEST_F(HonestWriters, AnImportThatCannotBeWrittenWholeChangesNothing)
{
    QString whyNot;
    auto disk = testing_support::FullDisk::make(32 * 1024, &whyNot);
    ASSERT_TRUE(disk) << whyNot.toStdString();
    if (!disk->mounted())
        GTEST_SKIP() << "a full disk needs a small file system mounted as root";
    const QString target = disk->folder() + "/settings";
    testing_support::writeFile(target + "/a.ini", "old a");
    testing_support::writeFile(target + "/keep.ini", "kept");
    const QString archive = dir.filePath("import.szip");
    {
        int err = 0;
        zip_t *z =
            zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(z, nullptr);
        static const QByteArray small = "new a", big(64 * 1024, 'b');
        zip_file_add(z, "a.ini", zip_source_buffer(z, small.constData(), small.size(), 0), 0);
        zip_file_add(z, "sub/b.ini", zip_source_buffer(z, big.constData(), big.size(), 0), 0);
        ASSERT_EQ(zip_close(z), 0);
    }
    ASSERT_TRUE(disk->fill());
    QString error;
    EXPECT_FALSE(UnpackSettingsArchive(archive, target, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(target + "/a.ini"), "old a");
    EXPECT_EQ(filesIn(disk->folder()),
              (QStringList{"filler.bin", "settings/a.ini", "settings/keep.ini"}));
    EXPECT_FALSE(QFileInfo::exists(target + "/sub"));
}

TEST_F(HonestWriters, SavesCutShortInTheLastRunAreReportedAtTheStart)
{
    ReportInterruptedSaves({{"/site/tmp-only.css", false, {}}});
    EXPECT_TRUE(messages.isEmpty()) << "a removed temporary copy needs no word";
    ReportInterruptedSaves({{"/site/a.css", true, {}},
                            {"/site/b.css", false, "It could not be written: its text ..."}});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("/site/a.css: the save was undone"));
    EXPECT_TRUE(messages[0].contains("/site/b.css: It could not be written"));
}
