/*
 * Tests the settings store kept in a registry-like text file, the Windows-1252 conversion used for
 * old files, and the folders where settings live. A RegistryFile is opened by path, changed in
 * memory and written by flush(), which merges with what is on disk by then. Most tests therefore
 * write raw bytes, open, change and flush, then check the bytes, parse() them or open the file
 * again. The path tests change process-wide state, which their fixture puts back.
 */
#include "platform/AppPaths.h"
#include "platform/RegistryFile.h"
#include "platform/Windows1252.h"
#include "testing/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::RegistryFile;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

int modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // 07777 keeps the set-id and sticky bits too, so a stray one would fail a comparison with 0600
    // or 0700.
    return int(st.st_mode & 07777);
}

TEST(RegistryFile, ReadsTrimmedLinesAndKeepsFileOrder)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("s.dat"), "; comment\r\n"
                                                          "stray=before any section\r\n"
                                                          "  [HKEY_CURRENT_USER\\A]  \r\n"
                                                          "  name  =  some value  \r\n"
                                                          "bare\r\n"
                                                          "\r\n"
                                                          "[hkey_current_user\\B]\n"
                                                          "x=1\n");
    auto file = RegistryFile::open(path);
    EXPECT_EQ(file->sectionNames(), QStringList({"HKEY_CURRENT_USER\\A", "hkey_current_user\\B"}));
    // Section and value names match without regard to case, while sectionNames() and valueNames()
    // give the spelling in the file. Blanks around the "=" are trimmed, those inside the value are
    // kept.
    EXPECT_EQ(file->value("HKEY_CURRENT_USER\\a", "NAME"), QString("some value"));
    // A line without "=" still counts as a value name; the comment and the line before the first
    // section appear nowhere.
    EXPECT_EQ(file->valueNames("HKEY_CURRENT_USER\\A"), QStringList({"name", "bare"}));
    EXPECT_EQ(file->value("HKEY_CURRENT_USER\\B", "x"), QString("1"));
    EXPECT_FALSE(file->value("HKEY_CURRENT_USER\\A", "missing").has_value());
}

TEST(RegistryFile, WritesOnlyWhenSomethingChanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cfg/s.dat");
    {
        auto file = RegistryFile::open(path);
        file->flush();
        EXPECT_FALSE(QFileInfo::exists(path)) << "nothing changed, nothing written";
        file->setValue("S", "a", "1");
        file->flush();
    }
    ASSERT_TRUE(QFileInfo::exists(path));
    // The written form is a UTF-8 byte order mark, CRLF line ends and an empty line after the
    // section.
    EXPECT_EQ(readFile(path), QByteArray("\xEF\xBB\xBF[S]\r\na=1\r\n\r\n"));
    // A new file and its folder are private to the user.
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(modeOf(dir.filePath("cfg")), 0700);

    struct stat before {};
    ::stat(QFile::encodeName(path).constData(), &before);
    {
        auto file = RegistryFile::open(path);
        // "s" and "A" find the existing S and a, so this must neither add a second entry nor mark
        // the store as changed.
        EXPECT_FALSE(file->setValue("s", "A", "1")) << "same value is no change";
        EXPECT_FALSE(file->isDirty());
        file->flush();
    }
    struct stat after {};
    ::stat(QFile::encodeName(path).constData(), &after);
    // A save that replaces the file would give the path another inode, so equal numbers show that
    // the file was left in place.
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST(RegistryFile, ObjectsOfOneFileShareTheirStore)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.dat");
    auto first = RegistryFile::open(path);
    // The "/./" spells the same file differently; both handles must still reach one store, so that
    // flushing the second also writes the value set through the first.
    auto second = RegistryFile::open(dir.path() + "/./s.dat");
    first->setValue("S", "a", "1");
    second->setValue("S", "b", "2");
    second->flush();
    first.reset();
    second.reset();
    auto again = RegistryFile::open(path);
    EXPECT_EQ(again->valueNames("S"), QStringList({"a", "b"}));
}

TEST(RegistryFile, MergesWithAFileReplacedByAnotherProcess)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("s.dat"), "[S]\r\nkeep=old\r\nmine=old\r\n");
    auto file = RegistryFile::open(path);
    file->setValue("S", "mine", "new");
    file->deleteValue("S", "keep");

    // Another process replaces the file (new inode, as an atomic save does).
    QFile::remove(path);
    writeFile(path, "[S]\r\nkeep=old\r\nmine=old\r\ntheirs=1\r\n[T]\r\nx=y\r\n");

    // flush() has to apply only this object's own changes to the new file: mine is set, keep is
    // removed, and theirs and [T], which this object has never read, stay.
    file->flush();
    // parse() works on the bytes alone, so the check sees what is on disk and not what the open
    // object remembers.
    const auto sections = RegistryFile::parse(readFile(path));
    ASSERT_EQ(sections.size(), 2u);
    QStringList lines;
    for (const auto &e : sections[0].entries)
        lines << e.name + "=" + e.value;
    EXPECT_EQ(lines, QStringList({"mine=new", "theirs=1"}));
    EXPECT_EQ(sections[1].name, "T");
}

TEST(RegistryFile, EraseTreeTakesSubkeysButNotSiblings)
{
    QTemporaryDir dir;
    // R\PD begins with the same letters as R\P but is no subkey of it; a plain prefix match
    // without the backslash would erase it as well.
    const QString path =
        writeFile(dir.filePath("s.dat"), "[R\\P]\r\na=1\r\n[R\\P\\css]\r\nb=2\r\n"
                                         "[R\\PD]\r\nc=3\r\n[R\\P\\x\\y]\r\nd=4\r\n");
    auto file = RegistryFile::open(path);
    EXPECT_TRUE(file->eraseTree("r\\p"));
    EXPECT_EQ(file->sectionNames(), QStringList({"R\\PD"}));
    // With the tree gone there is nothing left to erase, which the result reports as false.
    EXPECT_FALSE(file->eraseTree("R\\P"));
}

TEST(RegistryFile, LineBreaksInAValueCannotForgeSections)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.dat");
    {
        auto file = RegistryFile::open(path);
        file->setValue("S", "v", "x\r\n[Evil]\nname=1");
        file->flush();
    }
    const auto sections = RegistryFile::parse(readFile(path));
    ASSERT_EQ(sections.size(), 1u);
    ASSERT_EQ(sections[0].entries.size(), 1u);
    // Each line break becomes one space, and "\r\n" counts as one break, so "[Evil]" stays inside
    // the value instead of starting a line.
    EXPECT_EQ(sections[0].entries[0].value, "x [Evil] name=1");
}

TEST(RegistryFile, KeepsUtf16AndUpgradesAnsiToUtf8)
{
    QTemporaryDir dir;
    struct Case {
        const char *label;
        QByteArray bytes;
        QByteArray writtenPrefix;
    };
    const QString text = QString::fromUtf8("[S]\r\nname=caf\xC3\xA9\r\n");
    QByteArray le("\xFF\xFE", 2);
    // utf16() gives the units in the machine's own byte order, which matches the FF FE mark on a
    // little-endian machine. The size is doubled because each unit takes two bytes.
    le += QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    const Case cases[] = {
        {"ansi", platform::encodeWindows1252(text), QByteArray("\xEF\xBB\xBF")},
        {"utf8 without mark", text.toUtf8(), QByteArray("\xEF\xBB\xBF")},
        {"utf16le", le, QByteArray("\xFF\xFE", 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = writeFile(dir.filePath(QString("%1.dat").arg(c.label)), c.bytes);
        auto file = RegistryFile::open(path);
        EXPECT_EQ(file->value("S", "name"), QString::fromUtf8("caf\xC3\xA9"));
        // The change is also what makes flush() write at all. UTF-16 keeps its encoding, while the
        // other two files come out as UTF-8 with a mark.
        file->setValue("S", "more", QString::fromUtf8("\xD0\xB6")); // not in the ANSI page
        file->flush();
        const QByteArray written = readFile(path);
        EXPECT_TRUE(written.startsWith(c.writtenPrefix));
        file.reset();
        auto again = RegistryFile::open(path);
        EXPECT_EQ(again->value("S", "more"), QString::fromUtf8("\xD0\xB6"));
        EXPECT_EQ(again->value("S", "name"), QString::fromUtf8("caf\xC3\xA9"));
    }
}

TEST(RegistryFile, UnwritableFolderRaises)
{
    QTemporaryDir dir;
    // A regular file stands where a folder is needed, so creating "sub" fails even for root, whom
    // permission bits would not stop. open() and setValue() still succeed; the error comes from
    // flush().
    const QString blocker = writeFile(dir.filePath("file"), "x");
    auto file = RegistryFile::open(blocker + "/sub/s.dat");
    file->setValue("S", "a", "1");
    EXPECT_THROW(file->flush(), platform::RegistryFileError);
}

TEST(Windows1252, DecodingAndEncodingGiveBackTheSameBytes)
{
    QByteArray all;
    // All 256 values are tried because Windows-1252 leaves a few bytes without a character, and
    // those must survive the round trip too.
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    bool lossless = false;
    EXPECT_EQ(platform::encodeWindows1252(platform::decodeWindows1252(all), &lossless), all);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(platform::decodeWindows1252("\x80"), QString(QChar(0x20AC)));
    // The Cyrillic letter has no byte in Windows-1252, so it becomes "?" and lossless turns false.
    EXPECT_EQ(platform::encodeWindows1252(QString::fromUtf8("a\xD0\xB6"), &lossless), "a?");
    EXPECT_FALSE(lossless);
}

class AppPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldXdg = qgetenv("XDG_CONFIG_HOME");
        hadXdg = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    }
    void TearDown() override
    {
        if (hadXdg)
            qputenv("XDG_CONFIG_HOME", oldXdg);
        else
            qunsetenv("XDG_CONFIG_HOME");
        // The override belongs to the process, not to the fixture, and would otherwise carry over
        // into later tests.
        platform::setProgramFolderOverride(QString());
    }
    QByteArray oldXdg;
    bool hadXdg = false;
    QTemporaryDir dir;
};

TEST_F(AppPathsTest, FoldersFollowTheEnvironmentAndTheOverride)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    EXPECT_EQ(platform::configFolder(), dir.path() + "/Vendrel");
    EXPECT_EQ(platform::registryFilePath(), dir.path() + "/Vendrel/registry.dat");
    // A relative path in XDG_CONFIG_HOME is ignored, and the folder falls back to .config in the
    // home folder.
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(platform::configFolder(), QDir::homePath() + "/.config/Vendrel");

    platform::setProgramFolderOverride(dir.filePath("prog"));
    EXPECT_EQ(platform::portableSettingsFile(), dir.filePath("prog/settings/settings.dat"));
    EXPECT_FALSE(platform::portableSettingsPresent());
    // The file is empty: its presence alone makes the settings portable, whatever it holds.
    writeFile(dir.filePath("prog/settings/settings.dat"), "");
    EXPECT_TRUE(platform::portableSettingsPresent());
}

TEST_F(AppPathsTest, PrivateFolderIsCreatedAndTightened)
{
    const QString folder = dir.filePath("a/b");
    ASSERT_TRUE(platform::ensurePrivateFolder(folder));
    EXPECT_EQ(modeOf(folder), 0700);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // The folder already exists with mode 0755, so this call has to tighten it rather than just
    // accept it.
    ASSERT_TRUE(platform::ensurePrivateFolder(folder));
    EXPECT_EQ(modeOf(folder), 0700);
    // A regular file at the path cannot serve as the folder, so the call fails.
    EXPECT_FALSE(platform::ensurePrivateFolder(writeFile(dir.filePath("f"), "x")));
}

} // namespace
