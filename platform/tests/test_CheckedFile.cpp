/*
 * Checks that a save either arrives whole or leaves what was there, and that owner, mode and links
 * outlive it. Two tests hand tables of writer cases to shared helpers, where a case pairs a save
 * with a check that reads the result back; the others build small folders and compare bytes, modes
 * and file lists afterwards. A streamed save goes through open, write and commit, and the text
 * appears under its name with the commit. The last test turns to the private cache folder, which
 * must belong to the user. Parts that need root, or a user other than root, are passed over when
 * the tests run as the wrong one.
 */
#include "platform/AppPaths.h"
#include "platform/CheckedFile.h"
#include "platform/RegistryFile.h"
#include "platform/SecretStore.h"
#include "testing/FullDisk.h"
#include "testing/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using platform::CheckedFile;
using testing_support::filesIn;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// What the tests compare after a save. The mode keeps the permission bits with setuid, setgid and
// sticky but not the file type, so it can be held against plain octal such as 0640.
struct Stat {
    unsigned mode = 0, uid = 0, gid = 0;
    bool ok = false;
};

Stat statOf(const QString &path)
{
    // Zeroed first, so a failed stat leaves mode 0 and cannot match the nonzero modes the tests
    // expect.
    struct stat st {};
    Stat s;
    s.ok = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    s.mode = st.st_mode & 07777;
    s.uid = st.st_uid;
    s.gid = st.st_gid;
    return s;
}

// Repeats the alphabet, so the bytes follow from the size alone and a check can rebuild them
// instead of keeping a copy. For size 28 the text runs from a to z and ends in "ab". A cut or
// shifted file no longer compares equal.
QByteArray payload(qsizetype size)
{
    QByteArray b;
    b.reserve(size);
    for (qsizetype i = 0; i < size; ++i)
        b.append(char('a' + i % 26));
    return b;
}

// Restores an environment variable when the test ends.
struct EnvGuard {
    explicit EnvGuard(const char *name)
        : name(name), value(qgetenv(name)), had(qEnvironmentVariableIsSet(name))
    {
    }
    ~EnvGuard()
    {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    const char *name;
    QByteArray value;
    // Kept apart from the value because qgetenv gives an empty array both for an unset variable
    // and for one set to nothing; the destructor must unset the first and restore the second.
    bool had;
};

// The writers that both table tests share. A case holds, in this order, a label, the file name,
// the old content, an optional step that prepares the folder, the save and the check. The save
// answers with a bool, and the check gets the same size n, from which it works out the expected
// content.
std::vector<testing_support::WriterCase> platformWriters()
{
    using testing_support::WriterCase;
    std::vector<WriterCase> cases;
    cases.push_back(
        {"writeFileChecked", "whole.txt", "old", nullptr,
         [](const QString &path, qsizetype n) {
             return platform::writeFileChecked(path, payload(n));
         },
         [](const QString &path, qsizetype n) { return readFile(path) == payload(n); }});
    // Many small writes: what the buffered streams of the exporters do.
    cases.push_back(
        {"CheckedFile streamed", "streamed.txt", "old", nullptr,
         [](const QString &path, qsizetype n) {
             CheckedFile f(path);
             if (!f.open())
                 return false;
             const QByteArray bytes = payload(n);
             // The results of the single writes are dropped on purpose: commit alone gives the
             // verdict, so it has to report a failure of an earlier write too. For n = 250 the
             // pieces are 100, 100 and 50 bytes, as mid stops at the end.
             for (qsizetype at = 0; at < n; at += 100)
                 f.write(bytes.mid(at, 100));
             return f.commit();
         },
         [](const QString &path, qsizetype n) { return readFile(path) == payload(n); }});
    cases.push_back({"RegistryFile::flush", "registry.dat",
                     "\xEF\xBB\xBF[Old]\r\nkey=old value\r\n\r\n", nullptr,
                     [](const QString &path, qsizetype n) {
                         auto file = platform::RegistryFile::open(path, false);
                         file->setValue("S", "v", QString(n, 'x'));
                         // flush reports failure by throwing, while the table wants a bool, so the
                         // exception is turned into false here.
                         try {
                             file->flush();
                             return true;
                         } catch (const platform::RegistryFileError &) {
                             return false;
                         }
                     },
                     [](const QString &path, qsizetype n) {
                         // Parses the bytes on disk anew rather than asking the object that saved
                         // them, so a value that only reached memory does not pass. A missing
                         // section or entry counts as failure.
                         for (const auto &s : platform::RegistryFile::parse(readFile(path)))
                             for (const auto &e : s.entries)
                                 if (s.name == "S" && e.name == "v")
                                     return e.value == QString(n, 'x');
                         return false;
                     }});
    return cases;
}

// Kept out of platformWriters because it suits only the full-disk test. It changes XDG_CONFIG_HOME
// for the whole process, so a test that uses it needs an EnvGuard.
testing_support::WriterCase secretWriter()
{
    // The secret file sits at $XDG_CONFIG_HOME/Vendrel/secrets.dat.
    return {"SecretStore (file)",
            "Vendrel/secrets.dat",
            "[Secrets]\r\nk=b2xk\r\n",
            [](const QString &folder, qsizetype) {
                // Has to happen before a SecretStore is used, since the store finds its file
                // through this variable. The folder is then narrowed to its owner.
                qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
                ::chmod(QFile::encodeName(folder + "/Vendrel").constData(), 0700);
            },
            [](const QString &, qsizetype n) {
                // Base64 makes the stored value a third longer.
                return platform::SecretStore(platform::SecretStore::Backend::File)
                    .store("k", QString(n * 3 / 4, 's'));
            },
            [](const QString &, qsizetype n) {
                // A new store does the lookup, so the value has to come from the file. The
                // expected length repeats the sum of the save: for n = 4096 it is 3072 characters,
                // which take 4096 in Base64.
                return platform::SecretStore(platform::SecretStore::Backend::File).lookup("k") ==
                       QString(n * 3 / 4, 's');
            }};
}

TEST(CheckedFile, EveryWriterIsHonestOnAFullDisk)
{
    // Declared before the cases so that it is destroyed after them, putting the variable back
    // whether the test ends normally, fails or skips.
    EnvGuard config("XDG_CONFIG_HOME");
    auto cases = platformWriters();
    cases.push_back(secretWriter());
    // A non-empty answer is the reason why the check could not run here, and it becomes the skip
    // message.
    const QString skip = testing_support::checkSavesOnFullDisk(cases);
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
}

TEST(CheckedFile, SavesOverAnotherUsersFileKeepOwnerGroupAndMode)
{
    // The secret store tightens its file to 0600 on purpose: not in this table.
    const QString skip = testing_support::checkSavesKeepOwner(platformWriters());
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
}

TEST(CheckedFile, WritesOfEverySizeArriveWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    // Collects the same pieces in memory. They add up to 331079 bytes, and the first two make
    // exactly 65536 together, so a boundary is met by a sum of writes as well as by a single one.
    QByteArray expected;
    CheckedFile f(path);
    ASSERT_TRUE(f.open());
    // Pieces below, at and above the writer's own buffer.
    for (qsizetype size :
         {qsizetype(1), qsizetype(65535), qsizetype(65536), qsizetype(200000), qsizetype(7)}) {
        const QByteArray piece = payload(size);
        ASSERT_EQ(f.write(piece), size);
        expected += piece;
    }
    EXPECT_FALSE(QFile::exists(path)) << "nothing is visible before the commit";
    ASSERT_TRUE(f.commit()) << f.errorString().toStdString();
    EXPECT_EQ(readFile(path), expected);
    // The saved file must be the only one in the folder, which also shows that no temporary file
    // was left behind.
    EXPECT_EQ(filesIn(dir.path()), QStringList{"a.txt"});
}

TEST(CheckedFile, ModesOfNewAndExistingFiles)
{
    QTemporaryDir dir;
    // The umask belongs to the whole process, so it is changed for this one save and then put
    // back. 0666 without the bits of 027 is 0640.
    const mode_t old = ::umask(027);
    ASSERT_TRUE(platform::writeFileChecked(dir.filePath("plain"), "x"));
    ::umask(old);
    EXPECT_EQ(statOf(dir.filePath("plain")).mode, 0640u) << "0666 less the umask";

    ASSERT_TRUE(platform::writeFileChecked(dir.filePath("private"), "x", nullptr, 0600));
    EXPECT_EQ(statOf(dir.filePath("private")).mode, 0600u);

    // An existing file keeps its own mode, whatever a new one would get.
    const QString kept = writeFile(dir.filePath("kept"), "old");
    // 0754 has execute bits, which neither 0666 less a umask nor the 0600 passed below could
    // produce, so finding it afterwards proves it came from the old file.
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0754), 0);
    ASSERT_TRUE(platform::writeFileChecked(kept, "new", nullptr, 0600));
    EXPECT_EQ(statOf(kept).mode, 0754u);
    EXPECT_EQ(readFile(kept), "new");

    // A new copy is no easier to read than its source.
    ASSERT_TRUE(platform::copyFileChecked(dir.filePath("private"), dir.filePath("copy")));
    // The copy was made without naming a mode, so 0600 can only have been taken from the source; a
    // common umask of 022 would have given 0644.
    EXPECT_EQ(statOf(dir.filePath("copy")).mode, 0600u);
    EXPECT_EQ(readFile(dir.filePath("copy")), "x");
    EXPECT_FALSE(platform::copyFileChecked(dir.filePath("missing"), dir.filePath("copy2")));
}

TEST(CheckedFile, RefusedSavesChangeNothing)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("folder/inside"), "x");
    const QString readOnly = writeFile(dir.filePath("readonly.txt"), "old");
    ::chmod(QFile::encodeName(readOnly).constData(), 0444);
    struct Case {
        const char *name;
        QString path;
        // Root is not held back by permission bits, so the read-only case would succeed there and
        // is passed over.
        bool needsNonRoot;
    };
    const Case cases[] = {
        {"missing folder", dir.filePath("no/such/a.txt"), false},
        {"a folder", dir.filePath("folder"), false},
        {"no name", QString(), false},
        {"a read-only file", readOnly, true},
    };
    // Taken after all the files are set up, so that comparing it at the end reveals a temporary
    // file left by a refused save.
    const QStringList before = filesIn(dir.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && ::geteuid() == 0)
            continue; // root may write anything
        QString error;
        EXPECT_FALSE(platform::writeFileChecked(c.path, "new", &error));
        EXPECT_FALSE(error.isEmpty());
        // An empty path is left out because contains is true for an empty string, and the check
        // would prove nothing.
        if (!c.path.isEmpty()) {
            EXPECT_TRUE(error.contains(c.path)) << error.toStdString();
        }
    }
    EXPECT_EQ(filesIn(dir.path()), before);
    EXPECT_EQ(readFile(readOnly), "old");
    EXPECT_TRUE(QFileInfo(dir.filePath("folder")).isDir());
}

// Three ways to end without a commit: cancel, close and plain destruction. All of them must leave
// the old text and no second file. The first writes 100000 bytes, beyond the 65536 at which the
// test of sizes probes the buffer, the others only 10.
TEST(CheckedFile, UncommittedWritesLeaveTheOriginal)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("a.txt"), "old");
    {
        CheckedFile f(path);
        ASSERT_TRUE(f.open());
        f.write(payload(100000));
        f.cancel();
        EXPECT_FALSE(f.commit()) << "nothing left to commit";
    }
    {
        CheckedFile f(path);
        ASSERT_TRUE(f.open());
        f.write(payload(10));
        f.close();
    }
    {
        CheckedFile f(path);
        ASSERT_TRUE(f.open());
        f.write(payload(10));
    } // dropped without a commit
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(filesIn(dir.path()), QStringList{"a.txt"});
}

TEST(CheckedFile, LinksStayAndTheirTargetIsReplaced)
{
    QTemporaryDir dir;
    const QString target = writeFile(dir.filePath("real/site.css"), "old");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("links")));
    // A relative link to a link to the file.
    ASSERT_EQ(
        ::symlink("../real/site.css", QFile::encodeName(dir.filePath("links/one")).constData()), 0);
    // Link text is resolved from the folder the link is in: links/two leads to links/one, and from
    // there ../real/site.css leads to real/site.css. Saving through links/two has to follow both
    // steps.
    ASSERT_EQ(::symlink("one", QFile::encodeName(dir.filePath("links/two")).constData()), 0);
    ASSERT_TRUE(platform::writeFileChecked(dir.filePath("links/two"), "new"));
    EXPECT_TRUE(QFileInfo(dir.filePath("links/two")).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath("links/one")).isSymLink());
    EXPECT_EQ(readFile(target), "new");
    // Looks in the target's folder rather than the link's, where a temporary file beside the
    // target would show.
    EXPECT_EQ(filesIn(dir.filePath("real")), QStringList{"site.css"});

    // A link to a file not there yet: saving creates the file it names.
    ASSERT_EQ(::symlink("fresh.css", QFile::encodeName(dir.filePath("real/dangling")).constData()),
              0);
    ASSERT_TRUE(platform::writeFileChecked(dir.filePath("real/dangling"), "made"));
    EXPECT_TRUE(QFileInfo(dir.filePath("real/dangling")).isSymLink());
    EXPECT_EQ(readFile(dir.filePath("real/fresh.css")), "made");

    // A loop of links is an error, not a hang.
    ASSERT_EQ(::symlink("loop", QFile::encodeName(dir.filePath("loop")).constData()), 0);
    EXPECT_FALSE(platform::writeFileChecked(dir.filePath("loop"), "x"));
}

// A user who may write a file of another owner (through its group) but
// cannot give a new file to that owner: the save overwrites in place, so the
// file keeps its owner, and a full disk still leaves the original whole.
TEST(CheckedFile, WritableFileOfAnotherOwnerIsOverwrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play two other users";
    constexpr unsigned owner = 12345, user = 65534, group = 65534;
    QString whyNot;
    auto disk = testing_support::FullDisk::make(16 * 1024, &whyNot);
    if (!disk || !disk->mounted())
        GTEST_SKIP() << "no small file system can be mounted here";
    // Makes a file of user 12345 that user 65534 may write only through the group bits of 0664. It
    // runs as root, since giving a file to another user needs that.
    auto shared = [&](const QString &name, const QByteArray &bytes) {
        const QString path = writeFile(disk->folder() + '/' + name, bytes);
        ::chown(QFile::encodeName(path).constData(), owner, group);
        ::chmod(QFile::encodeName(path).constData(), 0664);
        return path;
    };
    const QString fits = shared("fits.css", "old");
    const QString tooBig = shared("big.css", payload(4096));
    // The save is recorded in the user's own cache folder while it runs.
    QTemporaryDir home;
    ::chown(QFile::encodeName(home.path()).constData(), user, group);
    const QByteArray cache = QFile::encodeName(home.path());
    // Filled only after both files exist, so that they have their room and the saves below meet a
    // full disk.
    ASSERT_TRUE(disk->fill());

    auto saved = testing_support::runAs(user, group, [&] {
        qputenv("XDG_CACHE_HOME", cache);
        return platform::writeFileChecked(fits, payload(1000));
    });
    // The optional says whether the run as the other user gave an answer at all; the bool inside
    // it is the result of the save.
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(*saved);
    EXPECT_EQ(readFile(fits), payload(1000));
    const Stat st = statOf(fits);
    EXPECT_EQ(st.uid, owner);
    EXPECT_EQ(st.gid, group);
    EXPECT_EQ(st.mode, 0664u);

    // The new text fits beside the old one, but not in the old one's place
    // as well: the room is reserved first, so nothing is overwritten.
    auto refused = testing_support::runAs(user, group, [&] {
        qputenv("XDG_CACHE_HOME", cache);
        // 12288 new bytes and the 4096 old ones would take all 16384 of the disk, which they share
        // with fits.css and filler.bin.
        return platform::writeFileChecked(tooBig, payload(12 * 1024));
    });
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(*refused);
    EXPECT_EQ(readFile(tooBig), payload(4096));
    EXPECT_EQ(filesIn(disk->folder()), (QStringList{"big.css", "filler.bin", "fits.css"}));
}

TEST(PrivateFolders, RefuseFoldersThatAreNotTheUsers)
{
    EnvGuard cache("XDG_CACHE_HOME");
    QTemporaryDir dir;
    // A file where the folder should be: it cannot be made.
    writeFile(dir.filePath("blocked/Vendrel"), "x");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("blocked")));
    QString why;
    EXPECT_FALSE(platform::ensurePrivateFolder(platform::cacheFolder(), &why));
    EXPECT_TRUE(why.contains(platform::cacheFolder())) << why.toStdString();
    EXPECT_THROW(platform::privateCacheFolder(), platform::PrivateFolderError);

    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("fine")));
    EXPECT_EQ(platform::privateCacheFolder(), dir.filePath("fine/Vendrel/Corvane"));
    EXPECT_EQ(statOf(platform::cacheFolder()).mode, 0700u);

    // The checks above hold for any user.
    if (::geteuid() != 0)
        return; // only root can make a folder that belongs to someone else
    // Ends in Vendrel/Corvane like the cache folder checked above, so that once the variable
    // points at "foreign", privateCacheFolder arrives at this very folder and has to throw.
    const QString foreign = dir.filePath("foreign/Vendrel/Corvane");
    ASSERT_TRUE(QDir().mkpath(foreign));
    ::chown(QFile::encodeName(foreign).constData(), 65534, 65534);
    ::chmod(QFile::encodeName(foreign).constData(), 0777);
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("foreign")));
    // Cleared so that the message of the first refusal cannot satisfy the check below.
    why.clear();
    EXPECT_FALSE(platform::ensurePrivateFolder(foreign, &why));
    EXPECT_TRUE(why.contains("another user")) << why.toStdString();
    EXPECT_EQ(statOf(foreign).mode, 0777u) << "someone else's folder is left alone";
    EXPECT_THROW(platform::privateCacheFolder(), platform::PrivateFolderError);
}

} // namespace
