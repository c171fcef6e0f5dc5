#include "platform/Trash.h"

#include "testing/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QString writeTrashFile(const QString &Path, const QByteArray &Bytes)
{
    QDir().mkpath(QFileInfo(Path).path());
    QFile f(Path);
    f.open(QIODevice::WriteOnly);
    f.write(Bytes);
    return Path;
}

QString infoPath(const QString &InfoFile)
{
    QFile f(InfoFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("Path="))
            return QUrl::fromPercentEncoding(line.mid(5));
    return {};
}

} // namespace

// Two files of one name trashed one after the other keep both, and each
// info file leads back to where its file came from.
TEST(Trash, SameNamesGetTheirOwnEntriesAndEachCanBeRestored)
{
    QTemporaryDir dir;
    testing_support::ScopedEnvironment env;
    env.set("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
    const QString first = writeTrashFile(dir.filePath("one/page.html"), "first");
    const QString second = writeTrashFile(dir.filePath("two/page.html"), "second");
    QString trashedFirst, trashedSecond, error;
    ASSERT_TRUE(platform::moveToTrash(first, &trashedFirst, &error)) << error.toStdString();
    ASSERT_TRUE(platform::moveToTrash(second, &trashedSecond, &error)) << error.toStdString();
    const QString trash = dir.filePath("data/Trash");
    EXPECT_EQ(trashedFirst, trash + "/files/page.html");
    EXPECT_EQ(trashedSecond, trash + "/files/page 2.html");
    EXPECT_EQ(infoPath(trash + "/info/page.html.trashinfo"), first);
    EXPECT_EQ(infoPath(trash + "/info/page 2.html.trashinfo"), second);
    // Restoring is a rename back to the recorded place.
    ASSERT_TRUE(QFile::rename(trashedSecond, infoPath(trash + "/info/page 2.html.trashinfo")));
    QFile back(second);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), "second");

    // A missing file is an error and leaves no info file behind.
    EXPECT_FALSE(platform::moveToTrash(dir.filePath("gone.txt"), nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(trash + "/info/gone.txt.trashinfo"));
}
