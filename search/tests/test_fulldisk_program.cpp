// The whole program on a full disk: its settings, data and cache folders and
// the user's site all lie on a small file system of their own that has no
// room left. The writers a user relies on run as the user would make them
// run (a save, the crash-recovery step, closing a document, the symbol index
// of the open folder, Preferences, a search, the file list, closing the
// program with a settings export); each must say so in the interface, and
// every file that was there before must be left whole.

#include "shell/tests/MenuWalkFixture.h"

#include "documents/open/mz_documents.h"
#include "documents/state/memoryini.h"
#include "foundation/constants.h"
#include "language/index/externalLibraryAPI_scanner.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "search/find/frmFind.h"
#include "search/infiles/frmFindInFiles.h"
#include "search/startup/searchseam.h"
#include "shell/datamodule/dmMain.h"
#include "shell/environment/mz_environment.h"
#include "shell/mainwindow/openfolder.h"
#include "shell/preferences/frmPreferences.h"
#include "shell/startup/libraryscanner.h"
#include "testing/FullDisk.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>

#include <fcntl.h>
#include <unistd.h>

using namespace shell;

namespace {

// Path relative to the disk -> bytes, for every file on it.
QMap<QString, QByteArray> snapshot(const QString &Folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(Folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(Folder).relativeFilePath(path), testing_support::readFile(path));
    }
    return files;
}

// Takes what room the file system still has, block by block.
void exhaust(const QString &Folder)
{
    const int fd = ::open(QFile::encodeName(Folder + "/last-bytes.bin").constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const QByteArray block(4096, 'z');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    const char one = 'z';
    while (::write(fd, &one, 1) > 0) {
    }
    ::close(fd);
}

class ProgramOnAFullDiskRun : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        QString whyNot;
        disk = testing_support::FullDisk::make(1024 * 1024, &whyNot);
        ASSERT_TRUE(disk) << whyNot.toStdString();
        if (!disk->mounted())
            GTEST_SKIP() << "the program's own full disk needs a file system mounted as root";
        // Every folder the program writes in lies on the small disk.
        testing_support::usePrivateUserFolders(*env, disk->folder() + "/home");
        foundation::InitAppFolders();
        InstallLibraryScanner();
        program_steps::InstallSeams();
        search::InstallSearch();
        scriptAnswers();
        MirovelSteps().RunWelcomeWizard = nullptr;
        foundation::Options.General.ShowWelcome = false;
        window = std::make_unique<TMirovel>();
        CallHook(Hooks().Search.CreateFindDialogs);
        window->resize(1000, 700);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (window) {
            documents::ShellHooks().NoToAll = true;
            if (window->isVisible())
                window->close();
            window->FormDestroy();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            RemoveDocumentsSeam();
            RemoveLayoutSteps();
            RemoveWizardSteps();
            window.reset();
            search::FreeFindInFilesWindow();
            search::FreeFindWindow();
            ResetToolPanels();
            LayoutSettings() = {};
            ExportSettingsOnExit = ImportSettingsOnExit = RestartOnExit = false;
            FreeModules();
            RemoveFoundationHooks();
            CloseOpenedFolder();
            RemoveLibraryScanner();
        }
        for (const char *writer : {foundation::kSettingsWriter, foundation::kRecoveryWriter,
                                   documents::kFileStateWriter, language::kSymbolIndexWriter})
            foundation::WriteSucceeded(QString::fromLatin1(writer));
        foundation::WriteSucceeded(QStringLiteral("recent searches"));
        foundation::SetForcedFileMode(false);
        ShellFixture::TearDown();
        disk.reset();
    }
    QString site(const QString &Name) const { return disk->folder() + "/site/" + Name; }
    documents::TChildForm *formOf(const QString &FileName)
    {
        return documents::FindDocumentByFileName(FileName);
    }
    QAction *action(const char *Name)
    {
        return TDataActions::Instance()->Action(QString::fromLatin1(Name));
    }
    void type(documents::TChildForm *Form, const QString &Text)
    {
        Form->Editor->SetCurrentPosition(QPoint(0, 0));
        Form->Editor->SetSelText(Text);
    }
    bool waitForScanner()
    {
        return language::LibraryScanner && language::LibraryScanner->WaitUntilIdle(20000);
    }
    // The message of a writer, or an empty text.
    QString told(const QString &Part) const
    {
        for (const QString &m : messages)
            if (m.contains(Part))
                return m;
        return {};
    }

    std::unique_ptr<testing_support::FullDisk> disk;
    std::unique_ptr<TMirovel> window;
};

} // namespace

// Run by the test below in a process of its own (the program has one main
// window per process; earlier tests' windows leave the toolkit's style behind).
TEST_F(ProgramOnAFullDiskRun, DISABLED_EveryWriterSaysSoAndLeavesTheOldFileWhole)
{
    // A session as the user had it: a site opened as the project, its files
    // open, settings and the places in the files written once.
    testing_support::writeFile(site("index.html"),
                               "<!DOCTYPE html>\n<html><head><link rel=stylesheet "
                               "href=style.css></head><body><h1>Hi</h1></body></html>\n");
    testing_support::writeFile(site("style.css"), "body { color: #333; }\n.title { }\n");
    ASSERT_TRUE(OpenFolderAsProject(disk->folder() + "/site"));
    ASSERT_TRUE(waitForScanner());
    ASSERT_TRUE(Hooks().Documents.OpenFile(site("style.css"), false));
    ASSERT_TRUE(Hooks().Documents.OpenFile(site("index.html"), false));
    documents::TChildForm *page = formOf(site("index.html"));
    documents::TChildForm *sheet = formOf(site("style.css"));
    ASSERT_TRUE(page && sheet);
    sheet->Editor->SetCurrentPosition(QPoint(3, 1));
    documents::WriteFileState(sheet->FName, documents::TFileState{}, true);
    ASSERT_TRUE(SaveEnvironment().isEmpty());
    // A new file the index has not seen yet, for the pass to come.
    testing_support::writeFile(site("more.css"), ".more { color: red; }\n.other { }\n");
    QApplication::processEvents();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // The crash-recovery step as its timer runs it, here at a known moment rather
    // than whenever the steps above happened to take long enough.
    foundation::SaveRecoveryState();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    const QMap<QString, QByteArray> before = snapshot(disk->folder());
    ASSERT_TRUE(disk->fill());
    exhaust(disk->folder());
    const QStringList fillers = {"filler.bin", "last-bytes.bin"};

    // 1. Saving the page.
    ChildFormManager().SetActiveChild(page);
    page->FormActivate();
    type(page, "<!-- edited -->\n");
    QApplication::processEvents();
    ASSERT_TRUE(action("ActFileSave")->isEnabled());
    action("ActFileSave")->trigger();
    EXPECT_TRUE(page->IsModified());
    EXPECT_FALSE(told("The file can not be saved.").isEmpty());

    // 2. The crash-recovery step, twice: said once.
    type(sheet, "/* edited */\n");
    const qsizetype beforeRecovery = messages.size();
    foundation::SaveRecoveryState();
    foundation::SaveRecoveryState();
    EXPECT_EQ(messages.size(), beforeRecovery + 1);
    EXPECT_FALSE(told("crash recovery").isEmpty());

    // 3. Where the caret was left, written when a document closes.
    sheet->SetModified(false);
    sheet->Editor->SetCurrentPosition(QPoint(0, 1));
    ASSERT_TRUE(sheet->CloseWindow());
    QApplication::processEvents();
    EXPECT_FALSE(told("bookmarks and folds").isEmpty());

    // 4. The symbol index of the open folder takes in the new file.
    language::RescanProjectFile(site("more.css"));
    ASSERT_TRUE(waitForScanner());
    QApplication::processEvents(); // the scanner's word reaches the main thread
    EXPECT_FALSE(told("symbol index").isEmpty());

    // 5. Preferences: OK keeps the dialog open.
    {
        TfmPreferences dialog(window.get());
        dialog.show();
        dialog.FormShow();
        dialog.findChild<QCheckBox *>("cbSmartHome")->setChecked(true);
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(told("Your settings could not be saved").isEmpty());
        dialog.reject();
    }

    // 6. A search remembers its text; the file list of the open documents.
    search::TfmFind *find = search::fmFind();
    ASSERT_TRUE(find);
    find->AddRecentFind("needle", false, false, false, false, false, QString());
    EXPECT_FALSE(told("recent searches could not be saved").isEmpty());
    documents::SaveFileList(disk->folder() + "/site/open.flist", false);
    EXPECT_FALSE(told("The file list").isEmpty());

    // 7. Closing the program with a settings export.
    TDataMain::Instance()->SettingsExportFile = disk->folder() + "/exported.szip";
    ExportSettingsOnExit = true;
    messages.clear();
    // The page that could not be saved keeps the program open (the close asks
    // and the save fails again); the user gives up its change.
    window->close();
    EXPECT_TRUE(window->isVisible());
    page->SetModified(false);
    messages.clear();
    window->close();
    EXPECT_FALSE(window->isVisible());
    window->FormDestroy();
    EXPECT_FALSE(told("Your settings could not be saved").isEmpty())
        << messages.join("\n---\n").toStdString();
    EXPECT_FALSE(told("The panel layout").isEmpty()) << messages.join("\n---\n").toStdString();
    EXPECT_FALSE(told("no archive was made").isEmpty()) << messages.join("\n---\n").toStdString();
    EXPECT_FALSE(QFileInfo::exists(disk->folder() + "/exported.szip"));

    // Every file is as it was, and nothing half-written was left behind. The
    // crash-recovery copies go with a normal end, full disk or not.
    const QString recovery =
        QDir(disk->folder()).relativeFilePath(foundation::AppFolders.RecoveryFolder) + '/';
    const QMap<QString, QByteArray> after = snapshot(disk->folder());
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        if (it.key().endsWith("-wal") || it.key().endsWith("-shm"))
            continue; // the database's own logs, rolled back by it
        if (it.key().startsWith(recovery))
            continue;
        ASSERT_TRUE(after.contains(it.key())) << "gone";
        EXPECT_TRUE(after.value(it.key()) == it.value()) << "changed";
    }
    for (auto it = after.constBegin(); it != after.constEnd(); ++it)
        if (!before.contains(it.key()) && !fillers.contains(it.key()) &&
            !it.key().endsWith(".lock") && !it.key().endsWith("-journal"))
            ADD_FAILURE() << "left behind: " << it.key().toStdString() << " (" << it.value().size()
                          << " bytes)";
}

TEST(ProgramOnAFullDisk, EveryWriterSaysSoAndLeavesTheOldFileWhole)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=ProgramOnAFullDiskRun.DISABLED_"
                                                    "EveryWriterSaysSoAndLeavesTheOldFileWhole"});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(10 * 60 * 1000)) << "the program's run did not end";
    const QString out = QString::fromLocal8Bit(child.readAll());
    if (out.contains("[  SKIPPED ] 1 test"))
        GTEST_SKIP() << out.section("Skipped", 1).toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}
