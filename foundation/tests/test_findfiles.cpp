// The recursive file search.

#include "foundation/proclib.h"
#include "testing/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <unistd.h>

using namespace foundation;
using testing_support::writeFile;

namespace {

// Each test builds its own tree in a temporary folder and compares paths relative to it, so the
// random folder name stays out of the expectations.
class FindFilesTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Root;

    void SetUp() override { Root = Dir.path(); }

    QString at(const QString &Rel) const { return Root + "/" + Rel; }

    // Cuts the root and its slash by length alone, so it suits only paths that start with Root as
    // it is spelled here.
    QStringList relative(const QStringList &Files) const
    {
        QStringList R;
        for (const QString &F : Files)
            R.append(F.mid(Root.size() + 1));
        return R;
    }

    QStringList find(const QString &Masks, bool Recursive, bool SkipBinary, int &Rejected,
                     const TStringArray &Exclude = {}, const QDateTime &MinDate = {})
    {
        bool Cancel = false;
        // The list starts with a leftover so that each call also checks that FindFiles replaces
        // its content. If it survived, it would show up as an extra entry.
        QStringList Files = {"stale entry"};
        FindFiles(Root, Masks, Recursive, Cancel, Files, SkipBinary, Rejected, MinDate, {},
                  Exclude);
        return relative(Files);
    }
};

TEST_F(FindFilesTest, MasksBinarySkipAndRejectedCount)
{
    writeFile(at("a.css"), "");
    writeFile(at("b.png"), "");
    writeFile(at("c.txt"), "");
    int Rejected = -1;
    EXPECT_EQ(find("*.css", false, true, Rejected), QStringList{"a.css"});
    // b.png and c.txt both miss the mask, so each adds one.
    EXPECT_EQ(Rejected, 2);

    writeFile(at("B.css"), "");
    writeFile(at("sub/d.css"), "");
    EXPECT_EQ(find("*.css", true, false, Rejected), (QStringList{"a.css", "B.css", "sub/d.css"}));
    // An empty mask lets every file through.
    EXPECT_EQ(find("", false, false, Rejected), (QStringList{"a.css", "B.css", "b.png", "c.txt"}));
    EXPECT_EQ(Rejected, 0);
    EXPECT_EQ(find("c.txt", false, false, Rejected), QStringList{"c.txt"});

    // Binary types by their extension, in any case, after any other dot.
    for (const char *Name : {"X.GIF", "e.mp4", "g.tar.Gif", ".ico", "f.gift", "gif", "h.gif.txt"})
        writeFile(at(Name), "");
    EXPECT_EQ(find("*", false, true, Rejected),
              (QStringList{"a.css", "B.css", "c.txt", "f.gift", "gif", "h.gif.txt"}));
    // The five are b.png, X.GIF, e.mp4, g.tar.Gif and .ico. Only the last extension counts, so
    // h.gif.txt stays, and so does "gif", which has no dot. The file in sub is not counted, since
    // the search does not enter folders.
    EXPECT_EQ(Rejected, 5);
}

TEST_F(FindFilesTest, HiddenFoldersExclusionsAndDates)
{
    writeFile(at("index.html"), "");
    writeFile(at(".htaccess"), "");
    writeFile(at(".git/config.html"), "");
    writeFile(at("node_modules/lib/x.html"), "");
    writeFile(at("src/node_modules/y.html"), "");
    writeFile(at("src/page.html"), "");
    writeFile(at("src/page.bak"), "");
    int Rejected = 0;
    // Hidden folders are skipped but hidden files are listed, so .git/config.html is absent and
    // .htaccess present. The folder exclusion, written with a backslash, applies at both depths
    // where node_modules occurs.
    EXPECT_EQ(find("*", true, false, Rejected, {"node_modules\\*.*", "*.bak"}),
              (QStringList{".htaccess", "index.html", "src/page.html"}));
    // Excluded files do not count as rejected.
    EXPECT_EQ(Rejected, 0);

    // Only files changed after MinDate; older ones are not counted as rejected.
    QFile Old(at("index.html"));
    // Qt can set a file's time only while the file is open.
    ASSERT_TRUE(Old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(Old.setFileTime(QDateTime::currentDateTime().addDays(-2),
                                QFileDevice::FileModificationTime));
    Old.close();
    const QStringList Recent =
        find("*.html", false, false, Rejected, {}, QDateTime::currentDateTime().addDays(-1));
    EXPECT_TRUE(Recent.isEmpty());
    EXPECT_EQ(Rejected, 1); // .htaccess
}

// A preview's page written beside the document is the program's own: searches,
// Go To and the symbol index, which all list files here, never meet it.
TEST_F(FindFilesTest, PreviewPagesBesideDocumentsAreNotListed)
{
    writeFile(at("index.html"), "");
    writeFile(at("prev0-k2x9q0ab~.html"), "");
    writeFile(at("css/tmp3-0a1b2c3d~.css"), "");
    writeFile(at("css/prev-draft.css"), "");
    int Rejected = -1;
    // The pages whose names end in "~" before the extension are left out and not counted. Starting
    // with "prev" is not enough to hide a file, as prev-draft.css shows.
    EXPECT_EQ(find("*.html;*.css", true, false, Rejected),
              (QStringList{"css/prev-draft.css", "index.html"}));
    EXPECT_EQ(Rejected, 0);
}

// The slash takes part in the comparison as an ordinary character, so a folder's files fall
// between its neighbours: a.css, then a/x.css, then a0.css. Listing files before folders, or the
// reverse, would break this. The tree needs a file system that tells case apart.
TEST_F(FindFilesTest, OrderIsACaseInsensitiveSortOfTheFullPaths)
{
    for (const char *Rel : {"a.css", "a0.css", "A_b.css", "B.css", "b/c.css", "a/x.css",
                            "a/X/y.css", "a/x.CSS", "Ab/z.txt", "ab/a.txt", "ab.txt", "a-/q",
                            "\xC3\xA9.css", "\xC3\x89/f.css", "\xC3\x89" "a.css", "e/\xC3\xA9/g",
                            // A folder of ASCII names, two differing in case alone.
                            "t/Q/z.txt", "t/q/a.txt", "t/q.txt", "t/q-/r", "t/Q_"})
        writeFile(at(Rel), "");
    int Rejected = 0;
    const QStringList Files = find("*", true, false, Rejected);
    QStringList Expected = Files;
    std::sort(Expected.begin(), Expected.end(), [](const QString &A, const QString &B) {
        const int C = A.compare(B, Qt::CaseInsensitive);
        // Paths equal but for case are ordered by code unit, so a/x.CSS comes before a/x.css.
        return C != 0 ? C < 0 : A < B;
    });
    // Expected is built from the result itself, so the sort check alone would miss a lost file;
    // the count covers that.
    EXPECT_EQ(Files.size(), 21);
    EXPECT_EQ(Files, Expected);

    // The same where every name is ASCII.
    bool Cancel = false;
    QStringList Ascii;
    FindFiles(at("t"), "*", true, Cancel, Ascii, false, Rejected);
    // Folders q and Q compare as equal, so their files are ordered by what follows: a.txt in q
    // comes before z.txt in Q. The underscore sorts after the slash, which puts Q_ last.
    EXPECT_EQ(relative(Ascii),
              (QStringList{"t/q-/r", "t/q.txt", "t/q/a.txt", "t/Q/z.txt", "t/Q_"}));
}

TEST_F(FindFilesTest, SymlinkLoopsAndSecondLinksAreWalkedOnce)
{
    writeFile(at("a/f.txt"), "");
    writeFile(at("b/g.txt"), "");
    // One link points to its own folder and the next to the root, so following them without
    // remembering visited folders would not end.
    ASSERT_EQ(symlink(qPrintable(at("a")), qPrintable(at("a/loop"))), 0);
    ASSERT_EQ(symlink(qPrintable(Root), qPrintable(at("b/up"))), 0);
    ASSERT_EQ(symlink("missing", qPrintable(at("dangling.txt"))), 0);
    ASSERT_EQ(symlink(qPrintable(at("a/f.txt")), qPrintable(at("link.txt"))), 0);
    int Rejected = 0;
    // The dangling link is left out. A link to a file is listed beside its target: only folders
    // are limited to one visit.
    EXPECT_EQ(find("*.txt", true, false, Rejected),
              (QStringList{"a/f.txt", "b/g.txt", "link.txt"}));
    // A link that sorts before its folder takes the folder's place.
    ASSERT_EQ(symlink(qPrintable(at("b")), qPrintable(at("0first"))), 0);
    // 0first is reached before b, so the shared folder is walked under the link's name and b/g.txt
    // no longer appears.
    EXPECT_EQ(find("*.txt", true, false, Rejected),
              (QStringList{"0first/g.txt", "a/f.txt", "link.txt"}));
}

TEST_F(FindFilesTest, CancelFromProgressKeepsWhatWasFound)
{
    for (int I = 0; I < 450; ++I)
        writeFile(at(QString("f%1.txt").arg(I, 3, 10, QChar('0'))), "");
    bool Cancel = false;
    int Calls = 0, Rejected = 0;
    QStringList Files;
    FindFiles(Root, "*", false, Cancel, Files, false, Rejected, {}, [&](bool &C) {
        if (++Calls == 2)
            C = true;
    });
    EXPECT_TRUE(Cancel);
    // Progress is reported once per 100 entries, so the second call comes at entry 200, and there
    // is no third after cancelling.
    EXPECT_EQ(Calls, 2);
    // Cancelled at the 200th tick: the entries before it were kept.
    EXPECT_EQ(Files.size(), 200);
    EXPECT_TRUE(std::is_sorted(Files.begin(), Files.end()));
}

TEST_F(FindFilesTest, ExceptionFromProgressStillDeliversTheFiles)
{
    for (int I = 0; I < 150; ++I)
        writeFile(at(QString("f%1.txt").arg(I)), "");
    bool Cancel = false;
    int Rejected = 0;
    QStringList Files = {"stale"};
    EXPECT_THROW(FindFiles(Root, "*", false, Cancel, Files, false, Rejected, {},
                           [](bool &) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    // The callback throws on its first call, at entry 100. The exception reaches the caller, yet
    // the list already holds those 100 files in place of the stale one.
    EXPECT_EQ(Files.size(), 100);
    EXPECT_FALSE(Files.contains("stale"));
}

// Files of folders listed ahead of the walk are told early, from the
// listing threads, and are the files the walk then gives: none it passes
// over by mask, type or exclusion.
TEST_F(FindFilesTest, FilesListedAheadAreFilesOfTheWalk)
{
    // The masks admit all four names, so b.png can fall only to the binary check and c.bak only to
    // the exclusion. That leaves 30 folders with 2 files each, 60 in all.
    for (int D = 0; D < 30; ++D)
        for (const char *Name : {"a.css", "b.png", "c.bak", "d.css"})
            writeFile(at(QString("p%1/q/%2").arg(D).arg(Name)), "");
    // Enough files in the top folder for the walk to tell its progress
    // there, before it enters any other: it waits then until the listing
    // threads have told all the others' files.
    for (int I = 0; I < 120; ++I)
        writeFile(at(QString("r%1.css").arg(I, 3, 10, QChar('0'))), "");
    bool Cancel = false;
    int Rejected = 0;
    QStringList Files;
    std::mutex Lock;
    std::condition_variable Told;
    QStringList Ahead;
    FindFiles(
        Root, "*.css;*.png;*.bak", true, Cancel, Files, true, Rejected, {},
        [&](bool &) {
            std::unique_lock<std::mutex> Guard(Lock);
            // The wait is limited so that files never told end in a failed comparison, not a hung
            // test.
            Told.wait_for(Guard, std::chrono::seconds(10), [&] { return Ahead.size() >= 60; });
        },
        {"*.bak"}, {},
        [&](QStringList &&Paths) {
            {
                // The callback runs on the listing threads, so the list is shared and needs the
                // lock. The inner block releases it before the waiting walk is woken.
                const std::lock_guard<std::mutex> Guard(Lock);
                Ahead += Paths;
            }
            Told.notify_all();
        });
    // 120 files in the top folder and 60 below it.
    EXPECT_EQ(Files.size(), 180);
    // The threads deliver in no fixed order, so both lists are sorted before they are compared.
    std::sort(Ahead.begin(), Ahead.end());
    QStringList Below = Files.filter("/q/");
    std::sort(Below.begin(), Below.end());
    EXPECT_EQ(Ahead, Below);
}

TEST_F(FindFilesTest, RelativeFolderGivesFullPaths)
{
    writeFile(at("sub/a.css"), "");
    // The current folder belongs to the whole process, so it is put back before the check;
    // otherwise later tests would run from a deleted folder.
    const QString Saved = QDir::currentPath();
    QDir::setCurrent(Root);
    bool Cancel = false;
    int Rejected = 0;
    QStringList Files;
    FindFiles("sub\\", "*.css", false, Cancel, Files, false, Rejected);
    QDir::setCurrent(Saved);
    // The system may report the current folder with links resolved, so the expected path uses the
    // canonical root. The trailing backslash in the argument leaves no trace in the result.
    EXPECT_EQ(Files, QStringList{QDir(Root).canonicalPath() + "/sub/a.css"});
}

TEST_F(FindFilesTest, MissingFolderGivesNothing)
{
    bool Cancel = false;
    // Both outputs start with leftovers, to show that they are reset even when there is nothing to
    // walk.
    int Rejected = 3;
    QStringList Files = {"stale"};
    FindFiles(at("nope"), "*", true, Cancel, Files, false, Rejected);
    EXPECT_TRUE(Files.isEmpty());
    EXPECT_EQ(Rejected, 0);
}

} // namespace
