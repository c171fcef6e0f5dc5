/*
 * Tests a named mutex that lives in a folder, and the private runtime folder beside it. Handles
 * with the same folder and name share one mutex: create() opens a handle and reports whether
 * another was there before, and only then can acquire() or tryAcquire() take ownership. The mutex
 * exists until its last handle closes. The folder tests point XDG_RUNTIME_DIR at a temporary
 * folder, since the path is derived from that variable.
 */
#include "platform/NamedMutex.h"
#include "platform/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::NamedMutex;

TEST(NamedMutex, TheFirstCreatorSeesNoOtherAndLaterOnesDo)
{
    QTemporaryDir dir;
    NamedMutex first(dir.path(), "Mirovel");
    ASSERT_TRUE(first.create());
    EXPECT_FALSE(first.alreadyExisted());
    EXPECT_TRUE(NamedMutex::exists(dir.path(), "Mirovel"));
    // The whole name has to match: "Mirovel" is a prefix of "Mirovel_Ready", yet holding the one
    // does not make the other exist.
    EXPECT_FALSE(NamedMutex::exists(dir.path(), "Mirovel_Ready"));

    NamedMutex second(dir.path(), "Mirovel");
    ASSERT_TRUE(second.create());
    EXPECT_TRUE(second.alreadyExisted());

    // Gone with the last handle, as a process's handles go when it ends.
    first.close();
    second.close();
    EXPECT_FALSE(NamedMutex::exists(dir.path(), "Mirovel"));
    NamedMutex third(dir.path(), "Mirovel");
    ASSERT_TRUE(third.create());
    EXPECT_FALSE(third.alreadyExisted());
}

TEST(NamedMutex, OnlyOneHolderOwnsItAtATime)
{
    QTemporaryDir dir;
    NamedMutex a(dir.path(), "Mirovel"), b(dir.path(), "Mirovel");
    ASSERT_TRUE(a.create());
    ASSERT_TRUE(b.create());
    EXPECT_TRUE(a.acquire());
    EXPECT_TRUE(a.owned());
    // Both handles exist, but a owns the mutex, so b gives up after its wait and succeeds only
    // once a has released it.
    EXPECT_FALSE(b.tryAcquire(50));
    a.release();
    EXPECT_TRUE(b.tryAcquire(50));
    // Ownership needs a handle first.
    NamedMutex none(dir.path(), "Other");
    EXPECT_FALSE(none.acquire());
}

TEST(NamedMutex, WithoutAFolderNothingIsCreated)
{
    NamedMutex m(QString(), "Mirovel");
    EXPECT_FALSE(m.create());
    EXPECT_FALSE(NamedMutex::exists(QString(), "Mirovel"));
}

TEST(RuntimeFolder, IsPrivateAndRefusesAFolderItDoesNotTrust)
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    const QString folder = platform::privateRuntimeFolder();
    ASSERT_EQ(folder, dir.path() + "/Vendrel-Corvane");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link planted where the folder goes is not followed.
    QDir(folder).removeRecursively();
    // The link gets an existing folder as its target, so the empty answer comes from the link
    // itself and not from a dangling path.
    QDir().mkpath(dir.filePath("elsewhere"));
    QFile::link(dir.filePath("elsewhere"), folder);
    EXPECT_EQ(platform::privateRuntimeFolder(), QString());
    qputenv("XDG_RUNTIME_DIR", saved);

    // The same user and settings folder give the same name; another folder another.
    EXPECT_EQ(platform::instanceKey("/a/settings/"), platform::instanceKey("/a/settings"));
    EXPECT_NE(platform::instanceKey("/a/settings"), platform::instanceKey("/b/settings"));
}
