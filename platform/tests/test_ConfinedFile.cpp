/*
 * Checks that file access through a ConfinedFolder stays beneath its root and refuses links
 * wherever they point. The parameterised tests run twice, once with the kernel's own resolution
 * and once with the step-by-step walk, so both must give the same answers. Many of them start from
 * a fresh Tree, act through a folder opened on its project, and then look at the disk with
 * ordinary calls to see that the outside is unchanged. One test opens a scope, under which the
 * ordinary open and save functions obey the same rules. The rest cover paths judged by their text,
 * full disks, and files of other users.
 */
#include "platform/CheckedFile.h"
#include "platform/ConfinedFile.h"
#include "platform/RegularFile.h"
#include "testing/FullDisk.h"
#include "testing/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::ConfinedFolder;
using platform::ConfinedResult;
using platform::EntryKind;
using testing_support::filesIn;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// A project with a folder outside it and links of every kind inside it.
struct Tree {
    QTemporaryDir dir;
    // Siblings in one temporary folder, so "../outside" from the project really leads somewhere
    // and an escape would find a file to read or overwrite.
    QString project, outside;
    Tree()
    {
        project = dir.filePath("project");
        outside = dir.filePath("outside");
        QDir().mkpath(project + "/sub/deep");
        QDir().mkpath(outside);
        writeFile(project + "/sub/a.txt", "inside\n");
        writeFile(outside + "/a.txt", "outside\n");
        link(outside, project + "/out");                  // a folder outside
        link(project + "/sub", project + "/alias");       // a folder inside
        link(outside + "/a.txt", project + "/f.txt");     // a file outside
        link(project + "/sub/a.txt", project + "/g.txt"); // a file inside
        link(outside + "/missing.txt", project + "/dangling.txt");
        // Relative links that stay inside: a resolution that only keeps
        // paths beneath the root would follow these.
        link("sub", project + "/near");           // a folder inside
        link("sub/a.txt", project + "/h.txt");    // a file inside
        link("..", project + "/sub/up");          // back to the root
        link("../a.txt", project + "/sub/deep/back.txt");
    }
    // ASSERT_EQ returns from the function it stands in and so needs a void one; the constructor
    // could not hold it. A failure ends only this helper and marks the test as failed. The target
    // is stored as text and need not exist, which is how the dangling link is made.
    static void link(const QString &target, const QString &at)
    {
        ASSERT_EQ(
            ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
    }
    // Compared with the one file put there, this shows whether a call created or removed something
    // beyond the root.
    QStringList outsideFiles() const { return filesIn(outside); }
};

// Every case runs with the kernel's one-step resolution and with the walk
// that stands in for it on older kernels.
class Confined : public ::testing::TestWithParam<bool> {
protected:
    // The parameter true forces the walk. The question about openat2 comes after the mode is set,
    // and a skip here keeps the test body from running.
    void SetUp() override
    {
        platform::setConfinedWalkOnly(GetParam());
        if (!GetParam() && !platform::confinedUsesOpenat2())
            GTEST_SKIP() << "the kernel has no openat2";
    }
    // The setting is not tied to one object and would last beyond the test, so it is undone for
    // the tests that do not set it themselves.
    void TearDown() override { platform::setConfinedWalkOnly(false); }
};

TEST_P(Confined, ReadsWritesAndListsInsideTheRoot)
{
    Tree t;
    ConfinedFolder root(t.project);
    ASSERT_TRUE(root.isOpen());
    QByteArray bytes;
    ASSERT_TRUE(root.readFile("sub/a.txt", bytes));
    EXPECT_EQ(bytes, "inside\n");
    ASSERT_TRUE(root.writeFile("sub/a.txt", "new\n"));
    EXPECT_EQ(readFile(t.project + "/sub/a.txt"), "new\n");
    EXPECT_FALSE(root.writeFile("new/dir/b.txt", "b")) << "missing folders are not made unasked";
    // -1 stands where a mode may be given and asks for none in particular; true allows the missing
    // folders to be made.
    ASSERT_TRUE(root.writeFile("new/dir/b.txt", "b", -1, true));
    EXPECT_EQ(readFile(t.project + "/new/dir/b.txt"), "b");
    EXPECT_EQ(root.kindOf("new/dir"), EntryKind::Folder);
    EXPECT_EQ(root.kindOf("new/dir/b.txt"), EntryKind::Regular);
    EXPECT_EQ(root.kindOf("nothing/here"), EntryKind::Missing);
    // The time a save compares with the one it loaded: the same as QFileInfo's.
    EXPECT_EQ(root.modifiedMsecs("new/dir/b.txt"),
              QFileInfo(t.project + "/new/dir/b.txt").lastModified().toMSecsSinceEpoch());
    // 0 is the answer for a file that is not there, so a caller cannot tell that apart from a
    // refusal by the number alone.
    EXPECT_EQ(root.modifiedMsecs("nothing/here"), 0);
    ASSERT_TRUE(root.renameFile("new/dir/b.txt", "sub/c.txt"));
    ASSERT_TRUE(root.removeFile("sub/c.txt"));
    EXPECT_EQ(root.kindOf("sub/c.txt"), EntryKind::Missing);
    ASSERT_TRUE(root.appendFile("log.txt", "1"));
    ASSERT_TRUE(root.appendFile("log.txt", "2"));
    // Both pieces are there in order, so the first append created the file and the second added to
    // it instead of replacing it.
    EXPECT_EQ(readFile(t.project + "/log.txt"), "12");

    QList<platform::FolderEntry> entries;
    ASSERT_TRUE(root.listFolder("", entries));
    // Sorted by name, so the test does not depend on the order in which the listing gives its
    // entries.
    QMap<QString, EntryKind> kinds;
    for (const auto &e : entries)
        kinds[e.name] = e.kind;
    EXPECT_EQ(kinds.value("sub"), EntryKind::Folder);
    // The link leads to a folder, yet is listed as a link: the listing tells what the entry itself
    // is and does not follow it.
    EXPECT_EQ(kinds.value("out"), EntryKind::Link);
    EXPECT_EQ(kinds.value("f.txt"), EntryKind::Link);
    EXPECT_EQ(t.outsideFiles(), QStringList{"a.txt"});
    EXPECT_EQ(readFile(t.outside + "/a.txt"), "outside\n");
}

TEST_P(Confined, EveryLinkIsRefusedWhereverItPoints)
{
    Tree t;
    ConfinedFolder root(t.project);
    struct Case {
        const char *rel;
        // The first link met on the way, written from the root: for "out/x/y.txt" it is "out",
        // though x does not exist, and for "sub/up/sub/a.txt" it is "sub/up".
        const char *link; // what the refusal names
    };
    const Case cases[] = {
        {"out/a.txt", "out"},   {"out/new.txt", "out"}, {"alias/a.txt", "alias"},
        {"f.txt", "f.txt"},     {"g.txt", "g.txt"},     {"dangling.txt", "dangling.txt"},
        {"out/x/y.txt", "out"}, {"near/a.txt", "near"}, {"h.txt", "h.txt"},
        {"sub/up/sub/a.txt", "sub/up"}, {"sub/deep/back.txt", "sub/deep/back.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rel);
        // Making folders is allowed here on purpose, so that "out/x/y.txt" would create a folder
        // outside if the link were followed.
        ConfinedResult r = root.writeFile(c.rel, "evil", -1, true);
        EXPECT_TRUE(r.refused()) << r.message.toStdString();
        // The quotes on both sides matter: a message naming "out/a.txt" would contain out, but not
        // "out" with its closing quote.
        EXPECT_TRUE(r.message.contains(QStringLiteral("\"%1\"").arg(c.link)))
            << r.message.toStdString();
        QByteArray bytes;
        EXPECT_TRUE(root.readFile(c.rel, bytes).refused());
        EXPECT_TRUE(bytes.isEmpty());
        EXPECT_TRUE(root.appendFile(c.rel, "evil").refused());
        // Also holds for paths that go on past the link, such as "out/new.txt": the answer is
        // Link, not Missing, and gives away nothing about what lies behind it.
        EXPECT_EQ(root.kindOf(c.rel), EntryKind::Link);
        ConfinedResult look;
        // A missing file gives 0 as well, so the second argument is needed to see that this was a
        // refusal.
        EXPECT_EQ(root.modifiedMsecs(c.rel, &look), 0) << "no time of a file behind a link";
        EXPECT_TRUE(look.refused());
    }
    QList<platform::FolderEntry> entries;
    EXPECT_TRUE(root.listFolder("out", entries).refused());
    EXPECT_TRUE(root.makeFolders("out/new").refused());
    // The source is an ordinary file and only the destination passes through a link. The source
    // must still be in place afterwards, which the check of its text below confirms.
    EXPECT_TRUE(root.renameFile("sub/a.txt", "out/a.txt").refused());
    // No link is involved here: these paths leave the root through "..", or are absolute from the
    // start.
    for (const char *rel : {"../outside/a.txt", "/etc/passwd", "sub/../../outside/a.txt"}) {
        SCOPED_TRACE(rel);
        EXPECT_TRUE(root.writeFile(rel, "evil").refused());
    }
    EXPECT_EQ(t.outsideFiles(), QStringList{"a.txt"});
    EXPECT_EQ(readFile(t.outside + "/a.txt"), "outside\n");
    EXPECT_EQ(readFile(t.project + "/sub/a.txt"), "inside\n");
    EXPECT_TRUE(QFileInfo(t.project + "/f.txt").isSymLink()) << "a refused write leaves the link";
    EXPECT_TRUE(QFileInfo(t.project + "/h.txt").isSymLink()) << "a refused write leaves the link";
    // A folder opened as a root of its own beneath another: no link either.
    for (const char *rel : {"out", "alias", "near", "sub/up"}) {
        ConfinedResult why;
        EXPECT_FALSE(root.openSubfolder(rel, &why)) << rel;
        EXPECT_TRUE(why.refused()) << rel;
    }
}

// The root is held: once its name leads elsewhere (renamed, removed, swapped
// for a link to a folder outside), checkName says so in a sentence, and
// nothing beneath the name is taken for the folder that was opened.
TEST_P(Confined, ARootWhoseNameNoLongerLeadsToItIsToldApart)
{
    Tree t;
    const ConfinedFolder root(t.project);
    ASSERT_TRUE(root.checkName());
    const std::unique_ptr<ConfinedFolder> sub = root.openSubfolder("sub");
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->root(), t.project + "/sub");
    ASSERT_TRUE(sub->checkName());
    // Made before the swap, so the loop below can show that a duplicate remembers the same folder
    // and name as the one it came from.
    const std::unique_ptr<ConfinedFolder> copy = sub->duplicate();

    // The subfolder swapped for a link to the folder outside.
    ASSERT_TRUE(QDir().rename(t.project + "/sub", t.project + "/sub-real"));
    // Now the name leads to a folder that also has an a.txt, but with other text. Reading "inside"
    // below therefore proves that the held folder was used and not the name.
    Tree::link(t.outside, t.project + "/sub");
    for (const ConfinedFolder *f : {sub.get(), copy.get()}) {
        const ConfinedResult r = f->checkName();
        EXPECT_TRUE(r.refused());
        EXPECT_TRUE(r.message.contains(QStringLiteral("\"%1\"").arg(t.project + "/sub")))
            << r.message.toStdString();
        EXPECT_TRUE(r.message.contains("renamed, removed or replaced by a link"))
            << r.message.toStdString();
        // What is read beneath it is still the folder that was opened.
        QByteArray bytes;
        ASSERT_TRUE(f->readFile("a.txt", bytes));
        EXPECT_EQ(bytes, "inside\n");
    }
    // Back under its name it is the same folder again; renamed or removed it is not.
    QFile::remove(t.project + "/sub");
    ASSERT_TRUE(QDir().rename(t.project + "/sub-real", t.project + "/sub"));
    // A refusal is not remembered: each call compares the name with the held folder afresh.
    EXPECT_TRUE(sub->checkName());
    ASSERT_TRUE(QDir().rename(t.project + "/sub", t.project + "/moved"));
    EXPECT_TRUE(sub->checkName().refused());
    ASSERT_TRUE(QDir().mkdir(t.project + "/sub"));
    EXPECT_TRUE(sub->checkName().refused()) << "a new folder of the same name is another folder";
    // Changes to a subfolder do not touch the root's own name, so the root still passes.
    EXPECT_TRUE(root.checkName());
}

// Names that are no UTF-8, or that hold a line break, are listed as
// shownFileName gives them; given back so, they lead to their own file.
TEST_P(Confined, ANameAsAListingShowsItLeadsToItsFile)
{
    Tree t;
    // The byte E9 followed by a dot is not valid UTF-8. The files are therefore made with open on
    // raw bytes, as a QString could not carry this name.
    const QByteArray latin1 = QFile::encodeName(t.project) + "/sub/caf\xE9.css";
    const QByteArray broken = QFile::encodeName(t.project) + "/sub/line\nbreak.css";
    for (const QByteArray &name : {latin1, broken}) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x{}", 3), 3);
        ::close(fd);
    }
    ConfinedFolder root(t.project);
    QList<platform::FolderEntry> entries;
    ASSERT_TRUE(root.listFolder("sub", entries));
    QStringList shown;
    for (const auto &e : entries)
        shown << platform::shownFileName(e.name);
    // The byte that cannot be decoded shows as U+FFFD, the line break as U+240A, its visible
    // symbol.
    const QString cafe = QStringLiteral("caf\uFFFD.css");
    const QString line = QStringLiteral("line\u240Abreak.css");
    EXPECT_TRUE(shown.contains(cafe)) << shown.join(", ").toStdString();
    EXPECT_TRUE(shown.contains(line)) << shown.join(", ").toStdString();
    // The third name holds a real line break: the true name must work as well as the shown one.
    for (const QString &name : {cafe, line, QStringLiteral("line\nbreak.css")}) {
        SCOPED_TRACE(name.toStdString());
        QByteArray bytes;
        ASSERT_TRUE(root.readFile("sub/" + name, bytes));
        EXPECT_EQ(bytes, "x{}");
        const int fd = root.openReadDescriptor("sub/" + name);
        EXPECT_GE(fd, 0);
        ::close(fd);
    }
    ASSERT_TRUE(root.writeFile("sub/" + cafe, "y{}"));
    // Reads through the raw bytes of the name, without Qt or the confined folder, to see that the
    // save above went into the existing file and did not create one whose name really holds
    // U+FFFD. A failed read gives -1, which is raised to 0 before the resize; at most 16 bytes are
    // read.
    const auto rawRead = [](const QByteArray &Name) {
        QByteArray out(16, '\0');
        const int fd = ::open(Name.constData(), O_RDONLY);
        out.resize(fd >= 0 ? std::max<ssize_t>(0, ::read(fd, out.data(), out.size())) : 0);
        ::close(fd);
        return out;
    };
    EXPECT_EQ(rawRead(latin1), "y{}");
    // Two names that show alike name neither.
    const QByteArray other = QFile::encodeName(t.project) + "/sub/caf\xE8.css";
    ::close(::open(other.constData(), O_WRONLY | O_CREAT, 0644));
    // Both caf\xE9.css and caf\xE8.css now show with U+FFFD in the same place, so the shown name
    // fits two files and the read has to fail rather than pick one.
    QByteArray bytes;
    EXPECT_FALSE(root.readFile("sub/" + cafe, bytes));
    // Qt cannot name these files to remove them with the test's folder.
    for (const QByteArray &name : {latin1, broken, other})
        ::unlink(name.constData());
    // A tab, 0x09, becomes U+2409, and delete, 0x7F, becomes U+2421. U+202E, which would reverse
    // the text after it, has no such symbol and becomes U+FFFD.
    EXPECT_EQ(platform::shownFileName(QStringLiteral("a\tb\x7F\u202Ec")),
              QStringLiteral("a\u2409b\u2421\uFFFDc"));
}

TEST_P(Confined, DescriptorsForManyReadsSayWhyByErrno)
{
    Tree t;
    // A plain blocking open of a pipe for reading waits until someone opens it for writing, so a
    // missing check would hang the test here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(t.project + "/pipe").constData(), 0600), 0);
    ConfinedFolder root(t.project);
    struct Case {
        const char *rel;
        int error; // 0: opened
    };
    // The errno tells the reasons apart: ELOOP for a link, EXDEV for a path that is absolute or
    // has "..", ENOTDIR for a file used as a folder. "sub/../sub/a.txt" would end inside the root
    // and is still refused, while "." and doubled slashes are accepted.
    const Case cases[] = {
        {"sub/a.txt", 0},
        {"./sub//a.txt", 0},
        {"sub/a.txt/b", ENOTDIR},
        {"out/a.txt", ELOOP},
        {"f.txt", ELOOP},
        {"alias/a.txt", ELOOP},
        {"g.txt", ELOOP},
        {"near/a.txt", ELOOP},
        {"h.txt", ELOOP},
        {"sub/up/sub/a.txt", ELOOP},
        {"sub/deep/back.txt", ELOOP},
        {"../outside/a.txt", EXDEV},
        {"sub/../sub/a.txt", EXDEV},
        {"/etc/passwd", EXDEV},
        {"missing.txt", ENOENT},
        {"sub", EISDIR},
        {"pipe", EINVAL}, // refused at once, not waited on
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rel);
        // Cleared so that a value left from an earlier case cannot pass for this one's.
        errno = 0;
        const int fd = root.openReadDescriptor(c.rel);
        if (c.error == 0) {
            ASSERT_GE(fd, 0) << std::strerror(errno);
            // The file holds "inside" and a line break; six bytes are enough to tell it from the
            // one outside.
            char b[6] = {};
            EXPECT_EQ(::read(fd, b, 6), 6);
            EXPECT_EQ(QByteArray(b, 6), "inside");
            ::close(fd);
        } else {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, c.error) << std::strerror(errno);
        }
    }
    // Folders for listing, the same way.
    for (const char *rel : {"", "sub", "sub/deep", "./sub"}) {
        const int fd = root.openFolderDescriptor(rel);
        EXPECT_GE(fd, 0) << rel;
        ::close(fd);
    }
    for (const auto &[rel, error] : {std::pair{"out", ELOOP},
                                     {"alias", ELOOP},
                                     {"near", ELOOP},
                                     {"sub/up", ELOOP},
                                     {"sub/../..", EXDEV},
                                     {"sub/a.txt", ENOTDIR}}) {
        errno = 0;
        EXPECT_EQ(root.openFolderDescriptor(rel), -1) << rel;
        EXPECT_EQ(errno, error) << rel << ": " << std::strerror(errno);
    }
    // A subfolder one step from a folder opened so: one name, no link.
    const int top = root.openFolderDescriptor("");
    ASSERT_GE(top, 0);
    // Needs no ConfinedFolder, only the descriptor of the parent. Each descriptor obtained so
    // belongs to the caller, which is why the test closes all three.
    const int sub = ConfinedFolder::openSubfolderDescriptor(top, "sub");
    ASSERT_GE(sub, 0) << std::strerror(errno);
    const int deep = ConfinedFolder::openSubfolderDescriptor(sub, "deep");
    EXPECT_GE(deep, 0) << std::strerror(errno);
    ::close(deep);
    // A link may be reported as ELOOP or as ENOTDIR, since it is both a link and not a folder, so
    // either is accepted. "sub/deep" exists but is two names and is refused with EXDEV, as are the
    // empty name and the dots.
    for (const auto &[name, errors] : {std::pair{"out", std::vector{ELOOP, ENOTDIR}},
                                       {"alias", {ELOOP, ENOTDIR}},
                                       {"..", {EXDEV}},
                                       {".", {EXDEV}},
                                       {"", {EXDEV}},
                                       {"sub/deep", {EXDEV}},
                                       {"f.txt", {ELOOP, ENOTDIR}},
                                       {"missing", {ENOENT}}}) {
        errno = 0;
        EXPECT_EQ(ConfinedFolder::openSubfolderDescriptor(top, name), -1) << name;
        EXPECT_TRUE(std::find(errors.begin(), errors.end(), errno) != errors.end())
            << name << ": " << std::strerror(errno);
    }
    // An ordinary file, with no link in play, leaves ENOTDIR as the single valid reason.
    EXPECT_EQ(ConfinedFolder::openSubfolderDescriptor(sub, "a.txt"), -1);
    EXPECT_EQ(errno, ENOTDIR);
    ::close(sub);
    ::close(top);
}

// Works on the text of the paths: the test does not create the folder "p", and it needs neither of
// the two ways of resolving.
TEST(ConfinedFile, APathIsTakenRelativeToTheRootAfterItsDotsAreFolded)
{
    const ConfinedFolder root(QDir::tempPath() + "/p");
    const QString p = QDir::tempPath() + "/p";
    struct Case {
        QString full;
        bool beneath;
        QString rel;
    };
    // "px/a" shares the letters of the root but is a sibling, so a comparison of prefixes must end
    // at a slash. "..x" is an ordinary name that only starts with dots. "/../p/a" leaves the root
    // and comes back, so after folding it is "a" beneath it.
    const Case cases[] = {
        {p + "/a/b.css", true, "a/b.css"},
        {p, true, ""},
        {p + "/", true, ""},
        {p + "//a", true, "a"},
        {p + "/./a", true, "a"},
        {p + "/a/../b", true, "b"},
        {p + "/a/..", true, ""},
        {p + "/.hidden", true, ".hidden"},
        {p + "/..x/y", true, "..x/y"},
        {p + "/..", false, ""},
        {p + "/../p/a", true, "a"},
        {p + "x/a", false, ""},
        {"p/a", false, ""},
        {p + "/a/../../q", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.full.toStdString());
        QString rel;
        EXPECT_EQ(root.relativeOf(c.full, rel), c.beneath);
        // For a path that is not beneath the root, only the answer false counts, and rel is not
        // looked at.
        if (c.beneath) {
            EXPECT_EQ(rel, c.rel);
        }
    }
}

TEST_P(Confined, AnExistingFileKeepsItsModeAndANewOneGetsTheModeAsked)
{
    Tree t;
    ConfinedFolder root(t.project);
    const QString path = t.project + "/sub/a.txt";
    ::chmod(QFile::encodeName(path).constData(), 0640);
    // No mode is passed, so the 0640 found below has to come from the existing file.
    ASSERT_TRUE(root.writeFile("sub/a.txt", "x"));
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_TRUE(root.writeFile("private.txt", "x", 0600));
    ::stat(QFile::encodeName(t.project + "/private.txt").constData(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_FALSE(filesIn(t.project).join(' ').contains(".a.txt.")) << "no temporary file stays";
}

TEST_P(Confined, TheDocumentLayersReadsAndSavesAreConfinedInsideAScope)
{
    Tree t;
    ConfinedFolder root(t.project);
    // Declared after the folder it refers to and so destroyed before it. From here to the end of
    // the test, the ordinary functions called with full paths are held to the project's rules.
    platform::ConfinedScope scope(root);
    QString error;
    // Reads: the loaders' open goes through the folder.
    const auto opens = [&](const QString &Path) {
        QFile f(Path);
        return platform::openRegularForReading(f, &error) && f.readAll().size() > 0;
    };
    EXPECT_TRUE(opens(t.project + "/sub/a.txt")) << error.toStdString();
    for (const char *through : {"/out/a.txt", "/f.txt", "/g.txt", "/alias/a.txt"}) {
        EXPECT_FALSE(opens(t.project + through)) << through;
        EXPECT_TRUE(error.contains("link")) << error.toStdString();
        // The ordinary functions return just a bool and a text; the scope keeps the refusal itself
        // for whoever asks later.
        EXPECT_TRUE(scope.lastRefusal().refused()) << through;
    }
    EXPECT_TRUE(opens(t.outside + "/a.txt")) << "a file beyond the scope's folder reads as always";

    EXPECT_TRUE(platform::writeFileChecked(t.project + "/sub/a.txt", "saved", &error))
        << error.toStdString();
    EXPECT_EQ(readFile(t.project + "/sub/a.txt"), "saved");
    EXPECT_FALSE(platform::writeFileChecked(t.project + "/out/a.txt", "evil", &error));
    EXPECT_TRUE(scope.lastRefusal().refused()) << error.toStdString();
    // Outside a scope, writeFileChecked follows a link and replaces its target. Inside one the
    // same call must refuse, or the file outside would be overwritten.
    EXPECT_FALSE(platform::writeFileChecked(t.project + "/f.txt", "evil", &error));
    EXPECT_EQ(readFile(t.outside + "/a.txt"), "outside\n");
    // A file beyond the scope's folder is saved as always.
    EXPECT_TRUE(platform::writeFileChecked(t.outside + "/b.txt", "b", &error));
}

// false runs as "Openat2" and true as "Walk"; the name is added to each test's name, so a failure
// shows which way of resolving it concerns.
INSTANTIATE_TEST_SUITE_P(Resolution, Confined, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Walk" : "Openat2"; });

testing_support::WriterCase confinedWriter()
{
    return {"ConfinedFolder::writeFile",
            QStringLiteral("f.txt"),
            "[Old]\r\nkey=old value\r\n",
            nullptr,
            [](const QString &path, qsizetype n) {
                // The shared helpers hand over a full path, while a confined folder wants a root
                // and a name beneath it. The file's own folder serves as the root, so the name is
                // a single step.
                ConfinedFolder root(QFileInfo(path).path());
                return bool(root.writeFile(QFileInfo(path).fileName(), QByteArray(n, 'x')));
            },
            [](const QString &path, qsizetype n) { return readFile(path) == QByteArray(n, 'x'); }};
}

TEST(ConfinedFile, AFullDiskFailsLoudlyAndLeavesTheFileWhole)
{
    const QString skip = testing_support::checkSavesOnFullDisk({confinedWriter()});
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
}

// A file the user may write in a folder the user may not: an ordinary save
// writes it in place, and so does a confined one, also through the scope the
// document saves of an agent run in. It was refused ("Cannot create a
// temporary file beside").
TEST(ConfinedFile, AWritableFileInAFolderThatMayNotBeWrittenIsSavedInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play another user";
    constexpr unsigned user = 65534, group = 65534;
    // Temporary folders are private to the user who made them, here root. The outer one is opened
    // to 0755 below, or the other user could not even reach "locked".
    QTemporaryDir dir, home;
    const QString folder = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(folder).constData(), 0755); // root's, not the user's
    // Each file belongs to the user while the folder stays root's, so the user may change the text
    // but cannot create a second file beside it to rename over the first.
    for (const char *name : {"a.css", "b.css"}) {
        const QString path = writeFile(folder + u'/' + name, "old");
        ::chown(QFile::encodeName(path).constData(), user, group);
        ::chmod(QFile::encodeName(path).constData(), 0640);
    }
    ::chown(QFile::encodeName(home.path()).constData(), user, group);
    const QByteArray cache = QFile::encodeName(home.path());
    const auto saved = testing_support::runAs(user, group, [&] {
        qputenv("XDG_CACHE_HOME", cache);
        ConfinedFolder root(folder);
        // Saved before the scope exists, so this goes through the confined folder directly, while
        // b.css below takes the ordinary function inside a scope. One bool covers both, as a
        // failure here ends the run with false.
        if (!root.writeFile("a.css", "new a"))
            return false;
        const platform::ConfinedScope scope(root);
        return platform::writeFileChecked(folder + "/b.css", "new b");
    });
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(*saved);
    for (const auto &[name, text] : {std::pair{"a.css", "new a"}, {"b.css", "new b"}}) {
        const QString path = folder + u'/' + name;
        EXPECT_EQ(readFile(path), text);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        // Owner and mode are those set before the save.
        EXPECT_EQ(st.st_uid, user);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
    EXPECT_EQ(filesIn(folder), (QStringList{"a.css", "b.css"})) << "no copy stays beside";
}

// Runs the same check as the ordinary writers do in their own test, so a confined save is held to
// the same rule.
TEST(ConfinedFile, AnotherUsersFileKeepsOwnerGroupAndMode)
{
    const QString skip = testing_support::checkSavesKeepOwner({confinedWriter()});
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
}

} // namespace
