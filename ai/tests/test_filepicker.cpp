// The AI file picker on a real project tree: what the project lists (file
// types, hidden folders, binary files and exclusions), the size limits, the
// filter, twins across categories and the memory of sent files.

#include "AIFakes.h"
#include "AIFixture.h"

#include "ai/filepicker/frmAIAddFile.h"
#include "ai/promptwin/frmAIPrompt.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Builds a small site on disk for each test and hands the AI code a project description that
// points at it. The tests then drive a picker directly: they fill a category, wait for any load,
// and read the tree nodes back through the helpers here. Options, sent files and the remembered
// selection live outside the fixture, so they are reset on both sides of a test.
class FilePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + "/site/";
        // Copied before the reset, so that TearDown can put back the options as they were before
        // the test.
        saved = foundation::Options;
        aitest::resetAIState();
        ai::ClearRecentlySentFiles();
        ai::RememberedSelection().clear();
        make("index.html", 100);
        make("css/site.css", 2000);
        make("css/big.css", 40 * 1024);
        // The sizes straddle the limits checked in SizeLimitsMarkAndBlockFiles: 40 KB and 300 KB
        // for style sheets, 3 MB and 6 MB for images.
        make("css/huge.css", 300 * 1024);
        make("js/app.js", 500);
        make("js/vendor/app.min.js", 500);
        make("build/out.css", 100);
        make(".git/config", 100);
        make("img/photo.png", 3 * 1024 * 1024);
        make("img/poster.png", 6 * 1024 * 1024);
        make("notes.txt", 10);
        QFile bin(root + "data.bin");
        ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
        // The length is passed explicitly because the data begins with a zero byte, where a plain
        // C string would end.
        bin.write(QByteArray("\x00\x01\x02\x00binary", 10));
        // The exclusions hit build/out.css and js/vendor/app.min.js, while the type list leaves
        // out notes.txt. The root keeps its trailing slash.
        project = {"Site", root, QString(), {"build/*", "*.min.js"}, "*.html;*.css;*.js;*.png", {}};
        // The lambda captures the fixture and returns a copy of project as it is at the time of
        // the call, so it must not be called once the fixture is gone.
        ai::SetAIProjectReader([this] { return std::optional<ai::TAIProject>(project); });
    }
    void TearDown() override
    {
        // The reset comes before the options are restored, so the saved values have the last word.
        aitest::resetAIState();
        foundation::Options = saved;
        ai::ClearRecentlySentFiles();
        ai::RememberedSelection().clear();
    }
    // Creates the parent folders too, so nested names need no preparation. A failed ASSERT leaves
    // only this helper, not the test that called it.
    void make(const QString &Name, qint64 Size)
    {
        const QString path = root + Name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("body{}\n"));
        // Sparse files: the size is what counts, not the bytes.
        ASSERT_TRUE(f.resize(Size));
    }
    // Returns captions in tree order, marks such as [LARGE] included, so a test can check sorting
    // and marking together. VisibleOnly drops the nodes that the filter has hidden.
    QStringList names(ai::TfmAIAddFile &Picker, ai::TFileCategory Category,
                      bool VisibleOnly = false)
    {
        QStringList list;
        for (QTreeWidgetItem *n : Picker.FileNodes(Category))
            if (!VisibleOnly || !n->isHidden())
                list << Picker.NodeCaption(n);
        return list;
    }
    // Compares the stored FileName rather than the caption, so a size or sent mark does not get in
    // the way. Returns null when the category has no such file; the node still belongs to the
    // picker.
    QTreeWidgetItem *node(ai::TfmAIAddFile &Picker, ai::TFileCategory Category, const QString &Name)
    {
        for (QTreeWidgetItem *n : Picker.FileNodes(Category))
            if (Picker.NodeInfo(n)->FileName == Name)
                return n;
        return nullptr;
    }
    void loadProject(ai::TfmAIAddFile &Picker)
    {
        // The load runs in the background, and the node list is complete only once
        // IsLoadingProject turns false.
        ASSERT_TRUE(Picker.LoadProjectFilesAsync("Site", ai::TFileCategory::fcProject, false));
        ASSERT_TRUE(aitest::waitFor([&] { return !Picker.IsLoadingProject(); }));
    }

    QTemporaryDir dir;
    // Ends with a slash, so relative names can be appended as they are.
    QString root;
    ai::TAIProject project;
    foundation::TProgramOptions saved;
};

TEST_F(FilePickerTest, ProjectFilesFollowFileTypesAndExclusions)
{
    ai::TfmAIAddFile picker;
    loadProject(picker);
    QStringList listed;
    for (QTreeWidgetItem *n : picker.FileNodes(ai::TFileCategory::fcProject))
        listed << picker.NodeInfo(n)->FileName;
    // Sorted because this test is about which files are listed, not their order.
    listed.sort();
    // The two images match *.png in the type list and are still left out, because binary files are
    // not listed.
    EXPECT_EQ(listed, (QStringList{"css/big.css", "css/huge.css", "css/site.css", "index.html",
                                   "js/app.js"}))
        << "no hidden folders, no binary types, no excluded files, only the project's types";
    QTreeWidgetItem *site = node(picker, ai::TFileCategory::fcProject, "css/site.css");
    ASSERT_TRUE(site);
    EXPECT_EQ(picker.NodeInfo(site)->FullName, root + "css/site.css");
    EXPECT_EQ(picker.NodeInfo(site)->Folder, "css/");
    // 2000 bytes / 1024 = 1.953, shown with two decimals.
    EXPECT_EQ(site->text(1), "1.95 KB");
}

TEST_F(FilePickerTest, ABigProjectArrivesInBatchesAndCanBeLeftWhileLoading)
{
    // These join the five files that the project lists anyway, which gives the 1205 below.
    for (int i = 0; i < 1200; ++i)
        make(QStringLiteral("many/f%1.css").arg(i), 10);
    {
        ai::TfmAIAddFile picker;
        loadProject(picker);
        EXPECT_EQ(picker.FileNodes(ai::TFileCategory::fcProject).size(), 1205);
    }
    // Freed at once: the worker stops and the dialog waits for it.
    for (int i = 0; i < 5; ++i) {
        auto picker = std::make_unique<ai::TfmAIAddFile>();
        // The load is only started here, not waited for, so the picker can be destroyed while its
        // worker is still running.
        ASSERT_TRUE(picker->LoadProjectFilesAsync("Site", ai::TFileCategory::fcProject, false));
        QCoreApplication::processEvents();
        picker.reset();
    }
    // Runs whatever the loads left in the event queue, so a late call into a freed dialog would
    // surface in this test.
    QCoreApplication::processEvents();
}

TEST_F(FilePickerTest, SizeLimitsMarkAndBlockFiles)
{
    ai::TfmAIAddFile picker;
    // The names are relative to the project root, and the last argument asks for the files to be
    // checked. The table shows where the size overrules that request.
    picker.PopulateList("css/site.css\ncss/big.css\ncss/huge.css\nimg/photo.png\nimg/poster.png",
                        ai::TFileCategory::fcSuggested, true);
    // The limits depend on the kind of file: a 300 KB style sheet is blocked, while a 3 MB image
    // is merely marked and can still be checked by hand.
    const struct {
        const char *Name;
        const char *Caption;
        bool Checked, Checkable;
    } cases[] = {
        {"css/site.css", "css/site.css", true, true},
        {"css/big.css", "css/big.css [LARGE]", false, true},
        {"css/huge.css", "css/huge.css [TOO LARGE]", false, false},
        {"img/photo.png", "img/photo.png [LARGE]", false, true},
        {"img/poster.png", "img/poster.png [TOO LARGE]", false, false},
    };
    for (const auto &c : cases) {
        QTreeWidgetItem *n = node(picker, ai::TFileCategory::fcSuggested, c.Name);
        ASSERT_TRUE(n) << c.Name;
        EXPECT_EQ(picker.NodeCaption(n), c.Caption);
        EXPECT_EQ(n->checkState(0) == Qt::Checked, c.Checked) << c.Name;
        EXPECT_EQ(bool(n->flags() & Qt::ItemIsUserCheckable), c.Checkable) << c.Name;
    }
    EXPECT_EQ(picker.GetSelectedFilesFullPath(), QStringList{root + "css/site.css"});
    // A file that cannot be picked stays out even when added by hand.
    picker.AddFiles({root + "css/huge.css"});
    EXPECT_EQ(picker.GetSelectedFilesCount(), 1);
}

TEST_F(FilePickerTest, TwinsInTwoCategoriesShareTheirCheckAndShowOnce)
{
    ai::TfmAIAddFile picker;
    // Full paths are given here, yet the nodes are found by their names relative to the project,
    // the same names that the project category uses.
    picker.PopulateList(root + "js/app.js\n" + root + "index.html", ai::TFileCategory::fcOpen,
                        false);
    loadProject(picker);
    QTreeWidgetItem *open = node(picker, ai::TFileCategory::fcOpen, "js/app.js");
    QTreeWidgetItem *inProject = node(picker, ai::TFileCategory::fcProject, "js/app.js");
    ASSERT_TRUE(open && inProject);
    open->setCheckState(0, Qt::Checked);
    EXPECT_EQ(inProject->checkState(0), Qt::Checked);
    // Two checked nodes for one file give one path, so the file would not be sent twice.
    EXPECT_EQ(picker.GetSelectedFilesFullPath(), QStringList{root + "js/app.js"});
    ASSERT_EQ(picker.AddedList()->count(), 1);
    EXPECT_EQ(picker.AddedList()->item(0)->text(), "app.js");

    // Unchecking starts from the other twin, which shows that the link works in both directions.
    inProject->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(open->checkState(0), Qt::Unchecked);
    EXPECT_EQ(picker.AddedList()->count(), 0);

    // Names that are no files, or that cannot be paths, are left out quietly.
    picker.PopulateList(QString("missing.css\n\n  \nbad") + QChar(0) + "name.css",
                        ai::TFileCategory::fcOpen, true);
    // The two nodes are those of the first PopulateList call; the second call added nothing and
    // removed nothing.
    EXPECT_EQ(picker.FileNodes(ai::TFileCategory::fcOpen).size(), 2);
}

TEST_F(FilePickerTest, TheFilterHidesRanksAndMarks)
{
    ai::TfmAIAddFile picker;
    picker.PopulateList("notes.txt", ai::TFileCategory::fcOpen, false);
    loadProject(picker);
    // The blanks and capitals are deliberate: the filter text is trimmed and compared without
    // regard to case.
    picker.FilterBox()->setText("  APP ");
    EXPECT_EQ(names(picker, ai::TFileCategory::fcProject, true), QStringList{"js/app.js"});
    EXPECT_TRUE(picker.CategoryNode(ai::TFileCategory::fcOpen)->isHidden())
        << "a category without matches is hidden";
    QTreeWidgetItem *app = node(picker, ai::TFileCategory::fcProject, "js/app.js");
    // This role holds the caption with its matches in bold, and is empty while no filter is set.
    EXPECT_TRUE(app->data(0, Qt::UserRole + 1).toString().contains("<b>"))
        << "matched characters are marked";

    // "site" fits css/site.css by its name, and the index only loosely.
    picker.FilterBox()->setText("site");
    // The names come in tree order, so the first one is the best match.
    const QStringList ranked = names(picker, ai::TFileCategory::fcProject, true);
    ASSERT_FALSE(ranked.isEmpty());
    EXPECT_EQ(ranked.first(), "css/site.css");

    picker.FilterBox()->clear();
    EXPECT_EQ(names(picker, ai::TFileCategory::fcProject, true).size(), 5);
    EXPECT_FALSE(picker.CategoryNode(ai::TFileCategory::fcOpen)->isHidden());
    EXPECT_TRUE(app->data(0, Qt::UserRole + 1).toString().isEmpty());
}

TEST_F(FilePickerTest, SortingByNameAndSizeKeepsCategories)
{
    ai::TfmAIAddFile picker;
    loadProject(picker);
    // The first sort by size is ascending, from index.html with 100 bytes to css/huge.css with 300
    // KB. Asking for the same order again reverses it, and switching to names starts ascending
    // once more.
    picker.SortBy(ai::TSortType::stSize);
    QStringList bySize = names(picker, ai::TFileCategory::fcProject);
    EXPECT_EQ(bySize.first(), "index.html");
    EXPECT_EQ(bySize.last(), "css/huge.css [TOO LARGE]");
    picker.SortBy(ai::TSortType::stSize);
    EXPECT_EQ(names(picker, ai::TFileCategory::fcProject).first(), "css/huge.css [TOO LARGE]");
    picker.SortBy(ai::TSortType::stName);
    EXPECT_EQ(names(picker, ai::TFileCategory::fcProject).first(), "css/big.css [LARGE]");
}

TEST_F(FilePickerTest, SentFilesAreMarkedAndRememberedSelectionComesBack)
{
    {
        ai::TfmAIAddFile picker;
        picker.PopulateList("js/app.js\nindex.html", ai::TFileCategory::fcOpen, false);
        // Called after the list is filled, so it has to mark nodes that already exist. The second
        // picker below does it the other way round.
        picker.SetAlreadySentFiles("index.html");
        QTreeWidgetItem *index = node(picker, ai::TFileCategory::fcOpen, "index.html");
        EXPECT_EQ(picker.NodeCaption(index), "index.html [SENT]");
        EXPECT_EQ(picker.FileNodes(ai::TFileCategory::fcRecentlySent).size(), 1)
            << "a sent file is listed among the recently sent";
        node(picker, ai::TFileCategory::fcOpen, "js/app.js")->setCheckState(0, Qt::Checked);
        index->setCheckState(0, Qt::Checked);
        // Found by its object name, so renaming the check box in the dialog breaks this line.
        picker.findChild<QCheckBox *>("cbRemember")->setChecked(true);
        picker.accept();
    }
    EXPECT_TRUE(foundation::Options.Tools.AIRememberAddFileSelection);
    ai::TfmAIAddFile next;
    next.SetAlreadySentFiles("index.html");
    // Nothing is asked to be checked here, so the tick on js/app.js can come only from the
    // remembered selection.
    next.PopulateList("js/app.js\nindex.html", ai::TFileCategory::fcOpen, false);
    EXPECT_EQ(next.GetSelectedFilesFullPath(), QStringList{root + "js/app.js"})
        << "remembered, unless already sent";
}

TEST_F(FilePickerTest, TheEleventhSentFileDropsTheOldest)
{
    for (int i = 1; i <= 11; ++i)
        ai::AddRecentlySentFile(QStringLiteral("/p/f%1.css").arg(i));
    // f1 has already dropped out at the limit of ten. Adding f5 again moves it to the front
    // instead of listing it twice, so the order becomes f5, f11 down to f6, then f4, f3, f2.
    ai::AddRecentlySentFile("/p/f5.css");
    const QStringList recent = ai::RecentlySentFiles();
    ASSERT_EQ(recent.size(), 10);
    EXPECT_EQ(recent.first(), "/p/f5.css");
    EXPECT_EQ(recent.last(), "/p/f2.css");
}

TEST(FilePickerFacts, SizesReadInTheirUnit)
{
    // A unit changes at exactly 1024. TB is the largest one, so 2 PB reads as 2048 TB. The casts
    // keep the shifts from overflowing a 32-bit int.
    const struct {
        qint64 Bytes;
        const char *Text;
    } cases[] = {{0, "0.00 B"},
                 {1023, "1023.00 B"},
                 {1024, "1.00 KB"},
                 {1536, "1.50 KB"},
                 {5242880, "5.00 MB"},
                 {qint64(3) << 30, "3.00 GB"},
                 {qint64(2) << 50, "2048.00 TB"}};
    for (const auto &c : cases)
        EXPECT_EQ(ai::FormatPickerFileSize(c.Bytes), c.Text) << c.Bytes;
}

TEST(FilePickerFacts, ThePageSuggestsFilesByPath)
{
    // The result has one path per line, the form that PopulateList takes.
    EXPECT_EQ(ai::SuggestedFilesFromJson(R"({"files":[{"path":"a.css"},{"path":"b/c.js"}]})"),
              "a.css\nb/c.js");
    // Text that cannot be parsed gives an empty list, but valid JSON without the files entry
    // throws, so a caller has to be ready for both.
    EXPECT_EQ(ai::SuggestedFilesFromJson("not json"), "");
    EXPECT_THROW(ai::SuggestedFilesFromJson(R"({"other":1})"), std::runtime_error);
}

} // namespace
