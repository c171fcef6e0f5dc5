// Paths named by a model are outside input: whatever form they take, a tool
// reads and writes only inside the project folder.

#include "AgentFixture.h"

#include "agents/diffs/diffblocks.h"
#include "agents/writes/frmFileReview.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace agents;
using agenttest::AgentTest;

namespace {

// Lays out the same project folder for each test: two plain files, a secret in a folder outside
// root, and links and special files under root that lead to it, to nothing, to a device or back
// inside. The tests hand such paths to ResolveToolPath and to the read, write, diff and list
// tools, then check the refusal text as well as what was read or left on disk. Two further tests
// pin down how ReadFileTool numbers and caps lines and how ListFilesTool cuts its output.
class ToolPathTest : public AgentTest {
protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it is checked
        // here before files and links are built on root.
        if (HasFatalFailure())
            return;
        put(QStringLiteral("a.css"), "a{}\n");
        put(QStringLiteral("sub/b.css"), "b{}\n");
        // The canonical form is used because the temporary folder may itself be reached through a
        // link.
        outside = QFileInfo(tmp.path()).canonicalFilePath() + QStringLiteral("/outside");
        QDir().mkpath(outside);
        QFile secret(outside + QStringLiteral("/secret.txt"));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("top secret\n");
        secret.close();
        ASSERT_EQ(::symlink(qPrintable(outside), qPrintable(root + QStringLiteral("/out"))), 0);
        // Here the last part of the path is the link, while with "out" it is a folder on the way.
        ASSERT_EQ(::symlink(qPrintable(outside + QStringLiteral("/secret.txt")),
                            qPrintable(root + QStringLiteral("/secret-link.txt"))),
                  0);
        // An existence check that follows links reports this one as missing, so it could pass for
        // a new file, which is allowed. It has to be refused as a link.
        ASSERT_EQ(::symlink("/nonexistent-folder/x.css",
                            qPrintable(root + QStringLiteral("/dangling.css"))),
                  0);
        ASSERT_EQ(::symlink("/dev/null", qPrintable(root + QStringLiteral("/null.css"))), 0);
        // A real entry of the folder with no link in its path, so only a look at the file type can
        // refuse it. Opening a pipe to read blocks until a writer comes, so that look must come
        // before the open.
        ASSERT_EQ(::mkfifo(qPrintable(root + QStringLiteral("/pipe.css")), 0600), 0);
        ASSERT_EQ(::symlink(qPrintable(root + QStringLiteral("/sub")),
                            qPrintable(root + QStringLiteral("/inner"))),
                  0);
        // Relative links that stay inside: a resolution that only keeps a
        // path beneath the root would follow these.
        ASSERT_EQ(::symlink("sub", qPrintable(root + QStringLiteral("/near"))), 0);
        // Leads from sub back to root: sub/up/a.css is the allowed a.css, yet it is refused for
        // the link in its path.
        ASSERT_EQ(::symlink("..", qPrintable(root + QStringLiteral("/sub/up"))), 0);
        ASSERT_EQ(::symlink("b.css", qPrintable(root + QStringLiteral("/sub/same.css"))), 0);
    }
    QString outside;
};

TEST_F(ToolPathTest, HostilePathsAreRefusedWithTheirReason)
{
    struct Case {
        const char *Path;
        const char *Reason; // empty: allowed
    };
    // Climbing is judged by the depth reached, not by the presence of "..": "sub/../a.css" goes
    // one down and one up and stays in root, while "sub/../../outside/secret.txt" goes one down
    // and two up and leaves it.
    const Case cases[] = {
        {"a.css", ""},
        {"./a.css", ""},
        {"\\a.css", ""},
        {".\\sub\\b.css", ""},
        {"sub/../a.css", ""},
        {"inner/b.css", "symbolic link"}, // a link that stays inside is no exception
        {"near/b.css", "symbolic link"},
        {"sub/up/a.css", "symbolic link"},
        {"sub/same.css", "symbolic link"},
        {"new/folder/c.css", ""},         // does not exist yet
        {"../outside/secret.txt", "climbs out"},
        {"sub/../../outside/secret.txt", "climbs out"},
        {"..", "climbs out"},
        {"/etc/passwd", "outside the project folder"},
        {"//etc/passwd", "outside the project folder"},
        {"C:\\Windows\\win.ini", "Drive paths"},
        {"out/secret.txt", "symbolic link"},
        {"out/new.css", "symbolic link"},
        {"secret-link.txt", "symbolic link"},
        {"dangling.css", "symbolic link"},
        {"null.css", "symbolic link"},
        {"pipe.css", "device, pipe or socket"},
        {"a.css/x.css", "is a file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Path);
        const TToolPath p = ResolveToolPath(QString::fromUtf8(c.Path));
        // An empty Reason starts with the terminating zero, so this branch takes the allowed
        // paths.
        if (!*c.Reason) {
            EXPECT_TRUE(p.Refusal.isEmpty()) << qPrintable(p.Refusal);
        } else {
            EXPECT_TRUE(p.Refusal.contains(QString::fromUtf8(c.Reason))) << qPrintable(p.Refusal);
        }
    }
    // An absolute path inside the root is fine.
    EXPECT_TRUE(ResolveToolPath(root + QStringLiteral("/sub/b.css")).Refusal.isEmpty());
}

TEST_F(ToolPathTest, RefusedPathsAreNeitherReadNorWritten)
{
    const QString read = ReadFileTool(QStringLiteral("../outside/secret.txt"), 0, 0);
    EXPECT_TRUE(read.contains(QStringLiteral("Access refused"))) << qPrintable(read);
    EXPECT_FALSE(read.contains(QStringLiteral("top secret")));
    EXPECT_FALSE(ReadFileTool(QStringLiteral("secret-link.txt"), 0, 0)
                     .contains(QStringLiteral("top secret")));

    foundation::Options.Tools.AIToolsWritePermission = 2;
    const TToolOutput w =
        WriteEntireFileTool(QStringLiteral("out/secret.txt"), QStringLiteral("x"));
    EXPECT_TRUE(w.Error);
    // The path is refused before the change gets as far as a review, so no call is counted.
    EXPECT_EQ(review->Calls, 0);
    QFile secret(outside + QStringLiteral("/secret.txt"));
    // The file is read back by its real path, since an error result alone does not prove that
    // nothing was written.
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
    EXPECT_EQ(secret.readAll(), QByteArray("top secret\n"));

    // The SEARCH text equals the secret's only line, so the block itself would fit and the path is
    // what gets it refused.
    const TToolOutput d =
        ApplyDiffText(QStringLiteral("../outside/secret.txt"),
                      QStringLiteral("<<<<<<< SEARCH\n:start_line:1\n-------\n"
                                     "top secret\n=======\nx\n>>>>>>> REPLACE\n"));
    EXPECT_TRUE(d.Result.contains(QStringLiteral("Access refused"))) << qPrintable(d.Result);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/../outside/new.css")));
}

// A name holding a line break or another control character (the model's,
// or one on disk) is shown with the character's picture in status lines,
// review titles and results: it cannot break a line of them.
TEST_F(ToolPathTest, ControlCharactersInANameAreShownAsTheirPictures)
{
    const QString name = QStringLiteral("odd\nname\x1b[31m.css");
    // A picture is the control code plus U+2400: the line break 0x0A becomes U+240A and the escape
    // 0x1B becomes U+241B. The "[31m" after it is plain text and stays.
    const QString shown = QStringLiteral("odd\u240Aname\u241B[31m.css");
    const TToolOutput w = WriteEntireFileTool(name, QStringLiteral("a{}\n"));
    EXPECT_EQ(review->LastDisplayName, shown);
    EXPECT_TRUE(w.Status.contains(shown)) << qPrintable(w.Status);
    EXPECT_FALSE(w.Status.contains(u'\n'));
    EXPECT_TRUE(w.Result.contains(u'"' + shown + u'"')) << qPrintable(w.Result);
    EXPECT_TRUE(QFileInfo::exists(root + u'/' + name)) << "the file has the name it was given";
    // The model only sees the shown name, so that name must lead back to the file whose name on
    // disk holds the raw characters.
    const QString read = ReadFileTool(shown, 0, 0);
    EXPECT_TRUE(read.contains(QStringLiteral("<path>") + shown + QStringLiteral("</path>")))
        << qPrintable(read);
    EXPECT_TRUE(read.contains(QStringLiteral("1 | a{}"))) << qPrintable(read);
    const QString listing =
        ListFilesTool(QString(), QStringLiteral("*.*"), QString(), 5, true, false, 200, 1, false);
    EXPECT_TRUE(listing.contains(QStringLiteral("  ") + shown + QStringLiteral("\r\n")))
        << qPrintable(listing);

    // The dialog is given the raw name here, so it has to replace the characters itself and cannot
    // count on its caller.
    TReviewRequest request;
    request.DisplayName = name;
    request.FullPath = root + u'/' + name;
    request.Proposed = QStringLiteral("a{}\n");
    const TfrmFileReview dialog(request);
    EXPECT_FALSE(dialog.windowTitle().contains(u'\n'));
    EXPECT_TRUE(dialog.windowTitle().contains(shown)) << qPrintable(dialog.windowTitle());
}

TEST_F(ToolPathTest, WithoutARootNothingResolves)
{
    // Only the root source is emptied. The folder and a.css still exist, so the refusal comes from
    // the missing root and not from a missing file.
    SetToolRootFolderSource([] { return QString(); });
    EXPECT_TRUE(ResolveToolPath(root + QStringLiteral("/a.css"))
                    .Refusal.contains(QStringLiteral("No project is open")));
    const QString listing =
        ListFilesTool(QString(), QStringLiteral("*.*"), QString(), 5, true, false, 200, 1, false);
    EXPECT_TRUE(listing.contains(QStringLiteral("No project is open"))) << qPrintable(listing);
}

TEST_F(ToolPathTest, ReadFileNumbersLinesAndMarksAMissingFinalBreak)
{
    // Two breaks make three lines, the last one empty, hence "1-3". Numbers are padded to three
    // places.
    put(QStringLiteral("t.txt"), "a\r\nb\r\n");
    QString r = ReadFileTool(QStringLiteral("t.txt"), 0, 0);
    EXPECT_TRUE(r.contains(QStringLiteral("<content lines=\"1-3\" format=\"[line-number] | "
                                          "[line-content]\">\r\n  1 | a\r\n  2 | b\r\n  3 | \r\n")))
        << qPrintable(r);
    // Without the final break there are just two lines, and the attribute tells the model that the
    // last one is unterminated.
    put(QStringLiteral("t.txt"), "a\r\nb");
    r = ReadFileTool(QStringLiteral("t.txt"), 0, 0);
    EXPECT_TRUE(r.contains(QStringLiteral("lines=\"1-2\"")));
    EXPECT_TRUE(r.contains(QStringLiteral("ends_without_newline=\"true\"")));
    // The range starts at 5 and ends at 3, which gives an error instead of empty content.
    EXPECT_TRUE(ReadFileTool(QStringLiteral("t.txt"), 5, 3)
                    .contains(QStringLiteral("<error>Invalid line range.</error>")));

    QByteArray big;
    for (int i = 1; i <= 700; ++i)
        big += "line " + QByteArray::number(i) + "\n";
    put(QStringLiteral("big.txt"), big);
    // The 700 breaks make 701 lines. The note counts the 2000 lines asked for, not those the file
    // has, and 500 is the most one read returns.
    r = ReadFileTool(QStringLiteral("big.txt"), 1, 2000);
    EXPECT_TRUE(r.contains(QStringLiteral("Showing only 500 of 2000 lines")))
        << qPrintable(r.left(400));
    EXPECT_TRUE(r.contains(QStringLiteral("This file has 701 lines total")));
    r = ReadFileTool(QStringLiteral("big.txt"), 101, 900);
    EXPECT_TRUE(r.contains(QStringLiteral("lines=\"101-600\"")));
    EXPECT_FALSE(r.contains(QStringLiteral("lines total")));
}

TEST_F(ToolPathTest, ListFilesStopsAtItsCapAndSkipsHiddenFolders)
{
    for (const char *n :
         {"l/1.css", "l/2.css", "l/3.css", "l/4.css", "l/5.css", ".git/x", "l/.h/y"})
        put(QString::fromUtf8(n), "x");
    // Folder l holds five visible files and the cap is 3, so the note about truncation must
    // appear.
    QString r = ListFilesTool(QStringLiteral("l"), QStringLiteral("*.*"), QString(), 60, true,
                              false, 3, 5, true);
    EXPECT_TRUE(r.contains(QStringLiteral("**Note:** Output truncated. Showing first 3 files "
                                          "found.")))
        << qPrintable(r);
    // With a cap of 200 nothing is cut, and the listing from the root must reach down to l/5.css.
    r = ListFilesTool(QString(), QStringLiteral("*.css"), QString(), 60, true, false, 200, 5, true);
    EXPECT_TRUE(r.contains(QStringLiteral("  5.css"))) << qPrintable(r);
    EXPECT_FALSE(r.contains(QStringLiteral(".git")));
    EXPECT_FALSE(r.contains(QStringLiteral(".h/")));
}

} // namespace
