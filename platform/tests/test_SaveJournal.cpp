// Saves cut short by a kill: the next start finds them in the journal, puts
// a file that was being overwritten in place back to its old text, and
// removes the temporary copies they left. Also: files that are no regular
// files are told apart without being opened.

#include "platform/AppPaths.h"
#include "platform/CheckedFile.h"
#include "platform/RegularFile.h"
#include "platform/SaveJournal.h"
#include "testing/FullDisk.h"
#include "testing/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using testing_support::filesIn;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

constexpr unsigned kOwner = 12345, kUser = 65534, kGroup = 65534;

QByteArray version(char c, qsizetype size)
{
    return QByteArray(size, c);
}

// A folder the child process playing kUser can make its cache in.
QString cacheFor(const QTemporaryDir &Dir, const QString &Name)
{
    const QString folder = Dir.filePath(Name);
    QDir().mkpath(folder);
    ::chown(QFile::encodeName(folder).constData(), kUser, kGroup);
    return folder;
}

} // namespace

TEST(RegularFiles, SpecialFilesAreToldApartAndNeverWaitedFor)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.css");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString socketPath = dir.filePath("s.css");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, QFile::encodeName(socketPath).constData(),
                 sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    const QString file = writeFile(dir.filePath("a.css"), "a{}");

    struct Case {
        QString path;
        platform::FileKind kind;
        bool opens;
    };
    const Case cases[] = {{file, platform::FileKind::Regular, true},
                          {fifo, platform::FileKind::Pipe, false},
                          {socketPath, platform::FileKind::Socket, false},
                          {"/dev/null", platform::FileKind::Device, false},
                          {dir.path(), platform::FileKind::Folder, false},
                          {dir.filePath("none"), platform::FileKind::Missing, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(platform::fileKindOf(c.path), c.kind);
        QElapsedTimer t;
        t.start();
        QFile f(c.path);
        QString why;
        EXPECT_EQ(platform::openRegularForReading(f, &why), c.opens) << why.toStdString();
        // A pipe without a writer would hold a blocking open for good.
        EXPECT_LT(t.elapsed(), 5000);
        if (c.opens)
            EXPECT_EQ(f.readAll(), "a{}");
        else
            EXPECT_FALSE(why.isEmpty());
    }
    ::close(sock);
}

// The kill comes while the file is overwritten in place, after its first
// block: before the journal, the file kept a mix of both texts and the hidden
// copies stayed for good.
TEST(SaveJournal, AKillWhileOverwritingInPlaceIsUndoneAtTheNextStart)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play two other users";
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    const QString folder = dir.filePath("site");
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    const QString cache = cacheFor(dir, "cache");
    const QByteArray old = version('o', 300 * 1024);
    const QString path = writeFile(folder + "/shared.css", old);
    ::chown(QFile::encodeName(path).constData(), kOwner, kGroup);
    ::chmod(QFile::encodeName(path).constData(), 0666);

    const auto killed = testing_support::runAs(kUser, kGroup, [&] {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        platform::inPlaceWriteHook() = [](qint64) { ::raise(SIGKILL); };
        return platform::writeFileChecked(path, version('n', 200 * 1024));
    });
    EXPECT_FALSE(killed.has_value()) << "the save was not killed";
    const QByteArray cut = readFile(path);
    ASSERT_NE(cut, old) << "the kill came before the overwrite";
    EXPECT_NE(filesIn(folder), QStringList{"shared.css"});

    // The next start, as the same user.
    const auto recovered = testing_support::runAs(kUser, kGroup, [&] {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        const QList<platform::InterruptedSave> found = platform::recoverInterruptedSaves();
        return found.size() == 1 && found[0].restored && found[0].target == path &&
               found[0].problem.isEmpty();
    });
    ASSERT_TRUE(recovered.has_value());
    EXPECT_TRUE(*recovered);
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(filesIn(folder), QStringList{"shared.css"});
    EXPECT_TRUE(filesIn(cache + "/Vendrel/Corvane/saves").isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kOwner);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
}

TEST(SaveJournal, TheTemporaryCopyOfAKilledSaveIsRemovedAndLiveSavesAreLeftAlone)
{
    QTemporaryDir dir;
    testing_support::ScopedEnvironment env;
    env.set("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
    const QString path = writeFile(dir.filePath("site/page.html"), "old");

    // Killed between writing and committing: an ordinary save by rename.
    const auto killed = testing_support::runInChild({}, [&] {
        platform::CheckedFile f(path);
        if (!f.open() || f.write(version('n', 100000)) != 100000)
            return false;
        ::raise(SIGKILL);
        return true;
    });
    EXPECT_FALSE(killed.has_value());
    EXPECT_EQ(filesIn(dir.filePath("site")).size(), 2);
    EXPECT_EQ(readFile(path), "old");

    // A save under way in this process is someone else's live save.
    platform::CheckedFile live(dir.filePath("site/other.css"));
    ASSERT_TRUE(live.open());
    const QList<platform::InterruptedSave> found = platform::recoverInterruptedSaves();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].target, path);
    EXPECT_FALSE(found[0].restored);
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(filesIn(dir.filePath("site")).size(), 2); // page.html and the live copy
    live.write("x");
    EXPECT_TRUE(live.commit());
    EXPECT_EQ(filesIn(dir.filePath("site")), (QStringList{"other.css", "page.html"}));
    EXPECT_TRUE(platform::recoverInterruptedSaves().isEmpty());
}

TEST(SaveJournal, RecordsNamingOtherFilesAreNotFollowed)
{
    QTemporaryDir dir;
    testing_support::ScopedEnvironment env;
    env.set("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
    const QString victim = writeFile(dir.filePath("keep/notes.txt"), "mine");
    const QString target = writeFile(dir.filePath("site/a.css"), "a");
    const QString journal = platform::cacheFolder() + "/saves";
    ASSERT_TRUE(platform::ensurePrivateFolder(platform::cacheFolder()));
    ASSERT_TRUE(platform::ensurePrivateFolder(journal));
    writeFile(journal + "/save-forged", "corvane-save 1\0" + QFile::encodeName(target) + '\0' +
                                            QFile::encodeName(victim) + '\0' +
                                            QFile::encodeName(victim) + '\0');
    platform::recoverInterruptedSaves();
    EXPECT_EQ(readFile(victim), "mine");
    EXPECT_EQ(readFile(target), "a");
}

// A file the user may write, in a folder the user may not: there is no room
// for a copy beside it, so the new text is put together in the user's own
// folder and written in place.
TEST(CheckedFile, WritableFileInAFolderTheUserCannotWriteIsSaved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play another user";
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString path = writeFile(dir.filePath("locked/style.css"), "old");
    ::chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0755);
    ::chown(QFile::encodeName(path).constData(), kUser, kGroup);
    ::chmod(QFile::encodeName(path).constData(), 0644);
    const QString cache = cacheFor(dir, "cache");
    const auto saved = testing_support::runAs(kUser, kGroup, [&] {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        QString why;
        const bool ok = platform::writeFileChecked(path, "new text", &why);
        if (!ok)
            std::fprintf(stderr, "%s\n", qPrintable(why));
        return ok;
    });
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(*saved);
    EXPECT_EQ(readFile(path), "new text");
    EXPECT_EQ(filesIn(dir.filePath("locked")), QStringList{"style.css"});
    EXPECT_TRUE(filesIn(cache + "/Vendrel/Corvane/saves").isEmpty());
}
