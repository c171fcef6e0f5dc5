/*
 * Checks the settings store in its two forms, a registry file under the user's configuration
 * folder and a settings file beside the program. A test writes through a TRegistryAPI, lets it go
 * out of scope so that its changes reach the disk, then reads the raw bytes or opens a second
 * object to see what was really saved. The parameterized tests run the same steps on both forms;
 * the later ones pin down where the forms differ, how the process-wide switches override the
 * constructor argument, and how failed or interrupted saves behave. Folder, forced modes and error
 * hook are process-wide state, so the fixture sets them before each test and clears them
 * afterwards.
 */
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "platform/AppPaths.h"
#include "platform/RegistryFile.h"
#include "testing/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace foundation;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// The leading backslash makes a path absolute from the root key. Without it OpenKey goes down from
// the current key, as KeyNamesListDirectSubkeysOnly shows.
const QString kGeneral = QStringLiteral("\\Software\\Vendrel\\Corvane\\7.0\\General");
const QString kVersionKey = QStringLiteral("\\Software\\Vendrel\\Corvane\\7.0");

// Temporary config and program folders, and clean process-wide flags.
class SettingsFixture : public ::testing::Test {
protected:
    // Everything is redirected into the temporary folder before a test creates its first
    // TRegistryAPI, so the real settings of the user running the tests are neither read nor
    // changed.
    void SetUp() override
    {
        // qgetenv returns an empty array both for an unset and for an empty variable, so whether
        // it was set is kept apart and TearDown can restore either state.
        hadXdg = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        oldXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        platform::setProgramFolderOverride(dir.filePath("prog"));
        SetSettingsFolder(dir.filePath("prog/settings"));
        SetForcedFileMode(false);
        SetForcedRegistry(false);
    }
    // Runs after the test body's locals are gone. A hook that captured one of them by reference
    // would dangle if it stayed installed, so it is taken out here.
    void TearDown() override
    {
        SetForcedFileMode(false);
        SetForcedRegistry(false);
        SetSettingsFolder(QString());
        SetSettingsWriteErrorHook(nullptr);
        platform::setProgramFolderOverride(QString());
        if (hadXdg)
            qputenv("XDG_CONFIG_HOME", oldXdg);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    QString registryFile() const { return dir.filePath("config/Vendrel/registry.dat"); }
    QString settingsFile() const { return dir.filePath("prog/settings/settings.dat"); }

    // Deletes its folder when the fixture object is destroyed, which is after TearDown, so the
    // paths stay valid while the settings are put back.
    QTemporaryDir dir;
    bool hadXdg = false;
    QByteArray oldXdg;
};

// The behaviour both backends share.
class BothBackends : public SettingsFixture, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter is true for the settings file and false for the registry; it goes straight to
    // the TRegistryAPI constructor.
    bool useFile() const { return GetParam(); }
    QString backendFile() const { return useFile() ? settingsFile() : registryFile(); }
};

// The writer lives in an inner scope because its end is what saves the values; the bytes are
// checked only after that. The second object then has to get everything from the file.
TEST_P(BothBackends, TypedValuesRoundTripThroughTheFile)
{
    {
        TRegistryAPI reg(useFile());
        EXPECT_EQ(reg.UseFile(), useFile());
        ASSERT_TRUE(reg.OpenKey(kGeneral, true));
        reg.WriteString("Name", QString::fromUtf8("Caf\xC3\xA9 \xD0\xB6"));
        reg.WriteInteger("Top", -12);
        reg.WriteBool("Maximized", true);
        reg.WriteDate("LastCheck", QDateTime(QDate(2026, 12, 13), QTime(0, 0)));
        reg.WriteFloat("Zoom", 1.25);
    }
    ASSERT_TRUE(QFileInfo::exists(backendFile()));
    const QByteArray bytes = readFile(backendFile());
    EXPECT_TRUE(
        bytes.contains("[HKEY_CURRENT_USER\\Software\\Vendrel\\Corvane\\7.0\\General]\r\n"));
    // A time of midnight is left out of the text. With another time it follows the date, as in
    // "2026-03-01 14:30:00" further down.
    EXPECT_TRUE(bytes.contains("\r\nLastCheck=2026-12-13\r\n"));

    TRegistryAPI reg(useFile());
    ASSERT_TRUE(reg.OpenKey(kGeneral, false));
    // Value names are found without regard to case: "name" and "TOP" reach what was written as
    // "Name" and "Top".
    EXPECT_EQ(reg.ReadString("name"), QString::fromUtf8("Caf\xC3\xA9 \xD0\xB6"));
    EXPECT_EQ(reg.ReadInteger("TOP"), -12);
    EXPECT_EQ(reg.ReadString("Top"), "-12") << "every value is text underneath";
    EXPECT_TRUE(reg.ReadBool("Maximized"));
    EXPECT_EQ(reg.ReadDate("LastCheck"), QDateTime(QDate(2026, 12, 13), QTime(0, 0)));
    EXPECT_EQ(reg.ReadFloat("Zoom"), 1.25);
    QStringList names;
    reg.GetValueNames(names);
    // The names come back in the order of writing and in their first spelling, not sorted.
    EXPECT_EQ(names, QStringList({"Name", "Top", "Maximized", "LastCheck", "Zoom"}));
    EXPECT_EQ(reg.ReadString("Missing"), "");
}

TEST_P(BothBackends, DeleteValueRemovesTheValue)
{
    {
        TRegistryAPI reg(useFile());
        ASSERT_TRUE(reg.OpenKey(kGeneral, true));
        reg.WriteString("Gone", "x");
        reg.WriteString("Kept", "y");
    }
    {
        TRegistryAPI reg(useFile());
        ASSERT_TRUE(reg.OpenKey(kGeneral, false));
        ASSERT_TRUE(reg.ValueExists("Gone"));
        // Deletes under another spelling on purpose. The value must be gone at once for this
        // object, and after the scope ends also from the file and for a new object.
        EXPECT_TRUE(reg.DeleteValue("gone"));
        EXPECT_FALSE(reg.ValueExists("Gone"));
        EXPECT_EQ(reg.ReadString("Gone"), "");
    }
    EXPECT_FALSE(readFile(backendFile()).contains("Gone"));
    TRegistryAPI reg(useFile());
    ASSERT_TRUE(reg.OpenKey(kGeneral, false));
    EXPECT_FALSE(reg.ValueExists("Gone"));
    EXPECT_TRUE(reg.ValueExists("Kept"));
}

// The three keys are chosen to trip a plain prefix comparison: ParsersDark begins with the text
// "Parsers" without being below it, and css is a grandchild of the version key, so it must not be
// listed there.
TEST_P(BothBackends, KeyNamesListDirectSubkeysOnly)
{
    {
        TRegistryAPI reg(useFile());
        for (const QString &key : {kVersionKey + "\\Parsers", kVersionKey + "\\Parsers\\css",
                                   kVersionKey + "\\ParsersDark"}) {
            ASSERT_TRUE(reg.OpenKey(key, true));
            reg.WriteString("v", "1");
        }
    }
    TRegistryAPI reg(useFile());
    QStringList names;
    ASSERT_TRUE(reg.OpenKey(kVersionKey + "\\Parsers", false));
    reg.GetKeyNames(names);
    EXPECT_EQ(names, QStringList({"css"}));
    ASSERT_TRUE(reg.OpenKey(kVersionKey, false)) << "a key with direct subkeys opens";
    // The list still holds "css" from the call before; the expected result shows that GetKeyNames
    // replaces the content rather than adding to it.
    reg.GetKeyNames(names);
    EXPECT_EQ(names, QStringList({"Parsers", "ParsersDark"}));
    EXPECT_TRUE(reg.OpenKey("Parsers\\css", false)) << "relative to the current key";
    EXPECT_EQ(reg.CurrentPath(), kVersionKey + "\\Parsers\\css");
    EXPECT_FALSE(reg.OpenKey(kVersionKey + "\\Nothing", false));
    EXPECT_EQ(reg.CurrentPath(), kVersionKey + "\\Parsers\\css") << "a failed open keeps the key";
}

// Both objects are open before either one saves. If the second wrote back only what it knew when
// it was opened, the value saved by the first would be lost.
TEST_P(BothBackends, TwoLiveObjectsKeepEachOthersWrites)
{
    auto first = std::make_unique<TRegistryAPI>(useFile());
    auto second = std::make_unique<TRegistryAPI>(useFile());
    ASSERT_TRUE(first->OpenKey(kGeneral, true));
    ASSERT_TRUE(second->OpenKey(kVersionKey + "\\Tools", true));
    first->WriteString("FromFirst", "1");
    second->WriteString("FromSecond", "2");
    // The order of destruction is fixed: first saves, then second saves over the same file with
    // its own change.
    first.reset();
    second.reset();
    TRegistryAPI reg(useFile());
    ASSERT_TRUE(reg.OpenKey(kGeneral, false));
    EXPECT_EQ(reg.ReadString("FromFirst"), "1");
    ASSERT_TRUE(reg.OpenKey(kVersionKey + "\\Tools", false));
    EXPECT_EQ(reg.ReadString("FromSecond"), "2");
}

// A save puts a new file in place of the old one, so an unchanged inode number proves that no save
// took place. Timestamps could be too coarse to tell two quick saves apart.
TEST_P(BothBackends, TheFileIsWrittenOnlyWhenSomethingChanged)
{
    {
        TRegistryAPI reg(useFile());
        reg.OpenKey(kGeneral, false);
        reg.ReadString("Anything");
    }
    EXPECT_FALSE(QFileInfo::exists(backendFile())) << "reading alone writes nothing";
    {
        TRegistryAPI reg(useFile());
        reg.OpenKey(kGeneral, true);
        reg.WriteInteger("Top", 5);
    }
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(backendFile()).constData(), &before), 0);
    {
        TRegistryAPI reg(useFile());
        reg.OpenKey(kGeneral, true);
        reg.WriteInteger("Top", 5);
    }
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(backendFile()).constData(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "rewriting the same value is no change";
}

// The generator names the two runs "Registry" and "File", so a failure shows which form broke.
INSTANTIATE_TEST_SUITE_P(Settings, BothBackends, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "File" : "Registry"; });

// --- Where the two backends differ ------------------------------------------

TEST_F(SettingsFixture, FileModeFollowsTheSettingsFileForm)
{
    // The file has no section for Deep or Deep\a, only for Deep\a\b. File mode has to work out
    // from that one header which parent keys can be opened.
    writeFile(settingsFile(), "[HKEY_CURRENT_USER\\Software\\Vendrel\\Corvane\\7.0\\Deep\\a\\b]\r\n"
                              "x=1\r\n"
                              "[HKEY_CURRENT_USER\\Software\\Vendrel\\Corvane\\7.0\\General]\r\n"
                              "  Spaced   =   value with blanks  \r\n"
                              "Num=0x10\r\n");
    TRegistryAPI reg(true);
    // Without create, a key opens in file mode if it has a section or a direct subkey. Deep has
    // only the grandchild b, so it fails; Deep\a has b directly below it, so it opens although
    // KeyExists denies it.
    EXPECT_FALSE(reg.OpenKey(kVersionKey + "\\Deep", false)) << "only deeper descendants";
    EXPECT_FALSE(reg.KeyExists(kVersionKey + "\\Deep\\a")) << "a key with only subkeys";
    EXPECT_TRUE(reg.OpenKey(kVersionKey + "\\Deep\\a", false));
    ASSERT_TRUE(reg.OpenKey(kGeneral, false));
    // Blanks around the name and around the value are dropped, those inside the value stay.
    EXPECT_EQ(reg.ReadString("spaced"), "value with blanks");
    // Integers may be written in hexadecimal with 0x: 0x10 is 16.
    EXPECT_EQ(reg.ReadInteger("Num"), 16);
    EXPECT_EQ(reg.ReadInteger("Spaced"), 0) << "not a number reads as 0 in file mode";
    EXPECT_EQ(reg.ReadInteger("Missing"), 0);
    EXPECT_FALSE(reg.ReadBool("Missing"));
    EXPECT_FALSE(reg.ReadDate("Missing").isValid());
    // Values in the file carry no type, so the answer is a string even for a name that does not
    // exist. Registry mode reports rdUnknown for that.
    EXPECT_EQ(reg.GetDataType("Num"), TRegDataType::rdString);
    EXPECT_EQ(reg.GetDataType("Missing"), TRegDataType::rdString);

    // Opening with create writes nothing until a value is written.
    EXPECT_TRUE(reg.OpenKey(kVersionKey + "\\Empty", true));
    EXPECT_FALSE(reg.KeyExists(kVersionKey + "\\Empty"));
}

// The counterpart of the file mode test above: here keys exist in their own right, and a missing
// or unreadable number or date raises an exception instead of giving 0 or an invalid date.
TEST_F(SettingsFixture, RegistryModeBehavesLikeARegistry)
{
    {
        TRegistryAPI reg(false);
        ASSERT_TRUE(reg.OpenKey(kVersionKey + "\\Deep\\a\\b", true));
        reg.WriteString("Text", "abc");
        // No value is written to this key, so only the creation itself can make it exist for the
        // next object.
        ASSERT_TRUE(reg.OpenKey(kVersionKey + "\\Created", true));
    }
    TRegistryAPI reg(false);
    EXPECT_TRUE(reg.KeyExists(kVersionKey + "\\Created")) << "an empty key exists once created";
    EXPECT_TRUE(reg.OpenKey(kVersionKey + "\\Deep", false)) << "intermediate keys exist";
    QStringList names;
    reg.GetKeyNames(names);
    EXPECT_EQ(names, QStringList({"a"}));

    ASSERT_TRUE(reg.OpenKey(kVersionKey + "\\Deep\\a\\b", false));
    EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Text"), ERegistryException);
    EXPECT_THROW(reg.ReadDate("Missing"), ERegistryException);
    EXPECT_EQ(reg.GetDataType("Missing"), TRegDataType::rdUnknown);
    EXPECT_FALSE(reg.DeleteValue("Missing"));

    // Differs from file mode, where deleting a key removes its own section and leaves those of its
    // subkeys. A second delete reports false because nothing is left.
    EXPECT_TRUE(reg.DeleteKey(kVersionKey + "\\Deep")) << "takes its subkeys with it";
    EXPECT_FALSE(reg.KeyExists(kVersionKey + "\\Deep\\a\\b"));
    EXPECT_FALSE(reg.DeleteKey(kVersionKey + "\\Deep"));
}

// A portable settings file edited by hand can name a value twice: deleting
// it must not bring the second copy to light.
TEST_F(SettingsFixture, DeleteValueRemovesEveryCopyOfTheName)
{
    writeFile(settingsFile(), "[HKEY_CURRENT_USER\\Software\\Vendrel\\Corvane\\7.0\\General]\r\n"
                              "Proxy=new\r\nKept=y\r\nproxy=old\r\n");
    {
        TRegistryAPI reg(true);
        ASSERT_TRUE(reg.OpenKey(kGeneral, false));
        // While both copies are there, the first one in the file wins.
        EXPECT_EQ(reg.ReadString("Proxy"), "new");
        EXPECT_TRUE(reg.DeleteValue("Proxy"));
        EXPECT_FALSE(reg.ValueExists("Proxy"));
        EXPECT_EQ(reg.ReadString("Proxy"), "");
    }
    // The search text leaves out the first letter so that it catches both "Proxy" and "proxy".
    EXPECT_FALSE(readFile(settingsFile()).contains("roxy"));
    TRegistryAPI reg(true);
    ASSERT_TRUE(reg.OpenKey(kGeneral, false));
    EXPECT_FALSE(reg.ValueExists("Proxy"));
    EXPECT_EQ(reg.ReadString("Kept"), "y");
}

TEST_F(SettingsFixture, FileModeDeleteKeyLeavesSubkeys)
{
    writeFile(settingsFile(),
              "[HKEY_CURRENT_USER\\K]\r\na=1\r\n[HKEY_CURRENT_USER\\K\\Sub]\r\nb=2\r\n");
    TRegistryAPI reg(true);
    // Only the section [...\K] goes; K\Sub has its own header and survives.
    EXPECT_TRUE(reg.DeleteKey("\\K"));
    EXPECT_FALSE(reg.KeyExists("\\K"));
    EXPECT_TRUE(reg.KeyExists("\\K\\Sub"));
}

TEST_F(SettingsFixture, RootKeySelectsTheSectionPrefix)
{
    TRegistryAPI reg(true);
    // The root key's name becomes the first part of the section header, in place of the default
    // HKEY_CURRENT_USER.
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(reg.RootKeyName(), "HKEY_LOCAL_MACHINE");
    reg.SetRootKey(0x1234); // unknown: the name stays
    EXPECT_EQ(reg.RootKeyName(), "HKEY_LOCAL_MACHINE");
    ASSERT_TRUE(reg.OpenKey("\\Software\\X", true));
    reg.WriteString("v", "1");
    // Saves while the object is still alive, so the file can be read without ending its scope.
    reg.Flush();
    EXPECT_TRUE(readFile(settingsFile()).contains("[HKEY_LOCAL_MACHINE\\Software\\X]"));
}

// Both stores hold the same value name with different contents, so reading "portable" at the end
// proves that the registry write did not leak into the settings file.
TEST_F(SettingsFixture, PortableModeSwitchesToTheFileBesideTheProgram)
{
    // Whether the portable file is present decides the mode; it must be false before the file is
    // written, or the check below would prove nothing.
    EXPECT_FALSE(platform::portableSettingsPresent());
    writeFile(settingsFile(), "[HKEY_CURRENT_USER\\Software\\Vendrel\\Corvane\\7.0\\General]\r\n"
                              "Where=portable\r\n");
    ASSERT_TRUE(platform::portableSettingsPresent());
    {
        TRegistryAPI reg(false);
        reg.OpenKey(kGeneral, true);
        reg.WriteString("Where", "registry");
    }
    TRegistryAPI portable(platform::portableSettingsPresent());
    ASSERT_TRUE(portable.OpenKey(kGeneral, false));
    EXPECT_EQ(portable.ReadString("Where"), "portable");
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, which would make two spellings of one file differ.
    EXPECT_EQ(QFileInfo(portable.FileName()).canonicalFilePath(),
              QFileInfo(settingsFile()).canonicalFilePath());

    // The registry lives in a private folder of the user's configuration.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("config/Vendrel")).constData(), &st), 0);
    // The mask drops the file type bits from st_mode. Folder and file must be open to their owner
    // alone, whatever the umask of the test run.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(registryFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(readFile(registryFile()).contains("Where=registry"));
}

TEST_F(SettingsFixture, ForcedRegistryWinsAndRemovesTheFileAtTheEnd)
{
    writeFile(settingsFile(), "[HKEY_CURRENT_USER\\X]\r\na=1\r\n");
    SetForcedRegistry(true);
    // The constructor asks for the file, but the forced registry overrides it. FinishSettingsStore
    // then removes the settings file.
    EXPECT_FALSE(TRegistryAPI(true).UseFile());
    FinishSettingsStore();
    EXPECT_FALSE(QFileInfo::exists(settingsFile()));
}

TEST_F(SettingsFixture, ExportMarkIsSetTakenOnceAndRemoved)
{
    EXPECT_FALSE(TakeSettingsExportMark()) << "no file, no mark";
    // Sets the forced file mode and saves the mark at once, so the file can be read directly
    // afterwards.
    MarkSettingsExport();
    EXPECT_TRUE(ForcedFileMode());
    EXPECT_TRUE(TRegistryAPI(false).UseFile()) << "an export sends every store to the file";
    EXPECT_TRUE(readFile(settingsFile())
                    .contains("[HKEY_CURRENT_USER\\Software\\Vendrel\\Common]\r\n"
                              "EditorExportMode=1\r\n"));

    SetForcedFileMode(false); // the next run of the program
    // Taking the mark also erases it from the file, so the second call finds nothing and returns
    // false.
    EXPECT_TRUE(TakeSettingsExportMark());
    EXPECT_FALSE(readFile(settingsFile()).contains("EditorExportMode"));
    EXPECT_FALSE(TakeSettingsExportMark());
}

TEST_F(SettingsFixture, AFailedWriteIsReported)
{
    // A plain file stands where a parent folder is needed, so the settings folder cannot be
    // created. Unlike removed permissions, this also fails for root.
    writeFile(dir.filePath("blocker"), "x");
    SetSettingsFolder(dir.filePath("blocker/settings"));
    QString reported;
    SetSettingsWriteErrorHook([&](const QString &message) { reported = message; });
    {
        TRegistryAPI reg(true);
        reg.OpenKey(kGeneral, true);
        reg.WriteString("a", "1");
        // An explicit Flush reports the failure twice over, by the exception and through the hook.
        EXPECT_THROW(reg.Flush(), ERegistryException);
    }
    EXPECT_TRUE(reported.contains("settings")) << reported.toStdString();
}

// Settings objects are freed everywhere (a destructor cannot throw): without
// a hook the user hears of a failed write once, and again only after the
// settings could be written in between.
TEST_F(SettingsFixture, WithoutAHookAFailedWriteIsToldOnceUntilAWriteSucceeds)
{
    QStringList messages;
    // Catches the prompts that would otherwise go to the user, so they can be counted.
    ScopedPromptHandlers prompts(
        [&](const QString &text, MessageKind, const QString &) { messages << text; });
    SetSettingsWriteErrorHook(nullptr);
    writeFile(dir.filePath("blocker"), "x");
    const QString good = dir.filePath("good/settings/");
    // The save happens when reg is destroyed at the end of the lambda, so a failure can surface
    // only as a prompt, not as an exception.
    auto writeIn = [&](const QString &folder, const QString &value) {
        SetSettingsFolder(folder);
        TRegistryAPI reg(true);
        reg.OpenKey(kGeneral, true);
        reg.WriteString("a", value);
    };
    // Saves 1 and 2 fail and give one message together. Save 3 succeeds, adds none and arms the
    // message again, so failed save 4 brings the count to 2.
    writeIn(dir.filePath("blocker/settings/"), "1");
    writeIn(dir.filePath("blocker/settings/"), "2");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("settings could not be saved")) << messages[0].toStdString();
    writeIn(good, "3");
    EXPECT_EQ(messages.size(), 1);
    writeIn(dir.filePath("blocker/settings/"), "4");
    EXPECT_EQ(messages.size(), 2);
    // Ends on a successful save so that the message is armed again for whatever runs later in this
    // process.
    writeIn(good, "5");
}

TEST_F(SettingsFixture, NumbersWrittenUnderACommaLocaleReadBackInC)
{
    // Only the writing runs under the comma locale; the reading below happens after it. Were the
    // locale used for the text, the file would hold "0,75" and the value would not read back.
    const bool haveLocale = testing_support::withCommaDecimalLocale([&] {
        TRegistryAPI reg(true);
        ASSERT_TRUE(reg.OpenKey(kGeneral, true));
        reg.WriteFloat("Ratio", 0.75);
        reg.WriteDate("When", QDateTime(QDate(2026, 3, 1), QTime(14, 30)));
        reg.WriteInteger("Count", 1234567);
    });
    // Without such a locale on the machine the test would prove nothing, so that counts as a
    // failure.
    EXPECT_TRUE(haveLocale);
    const QByteArray bytes = readFile(settingsFile());
    EXPECT_TRUE(bytes.contains("Ratio=0.75\r\n"));
    EXPECT_TRUE(bytes.contains("When=2026-03-01 14:30:00\r\n"));
    EXPECT_TRUE(bytes.contains("Count=1234567\r\n"));

    TRegistryAPI reg(true);
    ASSERT_TRUE(reg.OpenKey(kGeneral, false));
    EXPECT_EQ(reg.ReadFloat("Ratio"), 0.75);
    EXPECT_EQ(reg.ReadDate("When"), QDateTime(QDate(2026, 3, 1), QTime(14, 30)));
    EXPECT_EQ(reg.ReadInteger("Count"), 1234567);
}

// A writer killed in the middle of saving must never leave a torn file.
TEST_F(SettingsFixture, KilledWriterLeavesAWholeFile)
{
    const int kValues = 300;
    {
        TRegistryAPI reg(true);
        reg.OpenKey(kGeneral, true);
        for (int i = 0; i < kValues; ++i)
            reg.WriteString(QString("v%1").arg(i), "start");
    }
    const QByteArray path = QFile::encodeName(settingsFile());
    struct stat st {};
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    // Kept to recognise the child's first completed save, which gives the path another inode.
    const ino_t firstInode = st.st_ino;

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child loops until it is killed and never returns into the test framework, which would
    // otherwise run the remaining tests a second time.
    if (child == 0) {
        // Every round rewrites every value with the round number, so a
        // file mixing rounds or cut short is caught below.
        for (int round = 0;; ++round) {
            TRegistryAPI reg(true);
            reg.OpenKey(kGeneral, true);
            // The repetition makes the file larger, which gives the kill more chance to land
            // inside a save: "round-0-" has 8 characters, so 20 copies in 300 values come to
            // 48,000.
            const QString value = QString("round-%1-").arg(round).repeated(20);
            for (int i = 0; i < kValues; ++i)
                reg.WriteString(QString("v%1").arg(i), value);
        }
    }
    // Wait for the child's first save (a new file replaces the old one),
    // let it run on a little, then kill it wherever it is.
    for (int i = 0; i < 3000; ++i) {
        // Polls for at most 3000 times 5 ms, about 15 seconds. If no save shows up the test goes
        // on, and the check against "start" below reports it.
        if (::stat(path.constData(), &st) == 0 && st.st_ino != firstInode)
            break;
        QThread::msleep(5);
    }
    QThread::msleep(40);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Confirms that the child died from the signal; had it ended by itself, no save would have
    // been interrupted.
    ASSERT_TRUE(WIFSIGNALED(status));

    const auto sections = platform::RegistryFile::parse(readFile(settingsFile()));
    // A whole file has exactly one section with all 300 values, and they all carry the text of one
    // and the same round.
    ASSERT_EQ(sections.size(), 1u);
    ASSERT_EQ(int(sections[0].entries.size()), kValues);
    const QString firstValue = sections[0].entries[0].value;
    EXPECT_NE(firstValue, "start") << "the child never saved";
    for (const auto &e : sections[0].entries)
        EXPECT_EQ(e.value, firstValue) << "the file mixes two saves";

    // And the next writer still works.
    {
        // Whatever the killed process left behind in the folder must not stop a later save.
        TRegistryAPI reg(true);
        reg.OpenKey(kGeneral, true);
        reg.WriteString("after", "1");
    }
    TRegistryAPI reg(true);
    ASSERT_TRUE(reg.OpenKey(kGeneral, false));
    EXPECT_EQ(reg.ReadString("after"), "1");
}

} // namespace
