#include "ShellFixture.h"

#include "shell/common/mz_lists.h"

using namespace shell;

namespace {

const QString kKey = "\\Software\\Vendrel\\Corvane\\7.0\\MRU\\Test";

// The values of a key as name=value lines, in the store's order.
QStringList storedValues(const QString &Key, bool UseFile = false)
{
    foundation::TRegistryAPI reg(UseFile);
    QStringList lines;
    if (!reg.OpenKeyReadOnly(Key))
        return lines;
    QStringList names;
    reg.GetValueNames(names);
    for (const QString &name : names)
        lines << name + "=" + reg.ReadString(name);
    return lines;
}

void storeValues(const QString &Key, const QList<QPair<QString, QString>> &Values)
{
    foundation::TRegistryAPI reg(false);
    ASSERT_TRUE(reg.OpenKey(Key, true));
    for (const auto &[name, value] : Values)
        reg.WriteString(name, value);
}

} // namespace

using SharedLists = ShellFixture;

TEST(Escaping, EveryEscapeAndItsReverse)
{
    struct Case {
        const char *Plain;
        const char *Escaped;
        const char *Back; // what unescaping gives back
    };
    const Case cases[] = {
        {"a=b", "a\\eb", "a=b"},
        {"C:\\dir\\", "C:\\\\dir\\\\", "C:\\dir\\"},
        {"one\r\ntwo", "one\\ntwo", "one\r\ntwo"},
        {"tab\there", "tab\\there", "tab\there"},
        // A lone line feed or carriage return is a line break too: left raw
        // it would split the entry when the list is written line by line.
        {"lf\nonly", "lf\\nonly", "lf\r\nonly"},
        {"cr\ronly", "cr\\nonly", "cr\r\nonly"},
        {"\\n is not a break", "\\\\n is not a break", "\\n is not a break"},
        {"x=\\=\r\n\t", "x\\e\\\\\\e\\n\\t", "x=\\=\r\n\t"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Plain);
        EXPECT_EQ(EscapeValue(c.Plain), c.Escaped);
        EXPECT_EQ(UnescapeValue(c.Escaped), c.Back);
        EXPECT_FALSE(EscapeValue(c.Plain).contains('\n'));
    }
    // Unknown escapes stand for their character; a last backslash goes.
    EXPECT_EQ(UnescapeValue("\\x\\q"), "xq");
    EXPECT_EQ(UnescapeValue("end\\"), "end");
}

TEST(HistoryLists, MovesInsertsAndTrims)
{
    struct Case {
        QStringList Before;
        const char *Text;
        int Max;
        Qt::CaseSensitivity Sensitivity;
        QStringList After;
    };
    const Case cases[] = {
        {{"a", "b", "c"}, "c", 0, Qt::CaseInsensitive, {"c", "a", "b"}},
        {{"a", "b", "c"}, "d", 3, Qt::CaseInsensitive, {"d", "a", "b"}},
        {{"a", "b", "c"}, "a", 2, Qt::CaseInsensitive, {"a", "b"}},
        // The stored entry moves, unchanged, when the list ignores case.
        {{"x", "Style.CSS"}, "style.css", 0, Qt::CaseInsensitive, {"Style.CSS", "x"}},
        {{"x", "Style.CSS"}, "style.css", 0, Qt::CaseSensitive, {"style.css", "x", "Style.CSS"}},
        // MaxCount 0 never trims; an empty text only trims.
        {{"1", "2", "3", "4"}, "5", 0, Qt::CaseInsensitive, {"5", "1", "2", "3", "4"}},
        {{"1", "2", "3", "4"}, "", 2, Qt::CaseInsensitive, {"1", "2"}},
        {{}, "", 0, Qt::CaseInsensitive, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        QStringList list = c.Before;
        AddToHistoryList(list, c.Text, c.Max, c.Sensitivity);
        EXPECT_EQ(list, c.After);
    }
}

TEST_F(SharedLists, HistoryStorageReadsToTheFirstGapAndWritesWithoutStaleValues)
{
    storeValues(kKey, {{"0", "a"}, {"1", "b"}, {"3", "after the gap"}});
    QStringList list{"old"};
    EXPECT_TRUE(LoadHistoryListFromRegistry(list, kKey));
    EXPECT_EQ(list, (QStringList{"a", "b"}));

    // Entry 2 goes first; the values of the longer list are deleted up to
    // the first gap, the one after the gap is not the list's and stays.
    storeValues(kKey, {{"2", "c"}, {"3", "d"}, {"5", "after the gap"}});
    EXPECT_TRUE(WriteHistoryListToRegistry({"x", "y", "z"}, kKey, false, 2));
    EXPECT_TRUE(LoadHistoryListFromRegistry(list, kKey));
    EXPECT_EQ(list, (QStringList{"z", "x", "y"}));
    EXPECT_FALSE(storedValues(kKey).contains("3=d"));
    EXPECT_TRUE(storedValues(kKey).contains("5=after the gap"));

    // A shorter list leaves nothing of the longer one behind.
    EXPECT_TRUE(WriteHistoryListToRegistry({"only"}, kKey));
    EXPECT_TRUE(LoadHistoryListFromRegistry(list, kKey));
    EXPECT_EQ(list, QStringList{"only"});

    // The same in the portable settings file: a deleted value is gone there
    // too, so the shorter list comes back without blank entries behind it.
    EXPECT_TRUE(WriteHistoryListToRegistry({"a", "b", "c"}, kKey, true));
    EXPECT_TRUE(WriteHistoryListToRegistry({"only"}, kKey, true));
    EXPECT_TRUE(LoadHistoryListFromRegistry(list, kKey, true));
    EXPECT_EQ(list, QStringList{"only"});
    EXPECT_EQ(storedValues(kKey, true), QStringList{"0=only"});

    // Saving an empty list leaves the key as it was; writing one empties it.
    SaveHistoryListToRegistry({}, kKey);
    EXPECT_TRUE(LoadHistoryListFromRegistry(list, kKey));
    EXPECT_EQ(list, QStringList{"only"});
    EXPECT_TRUE(WriteHistoryListToRegistry({}, kKey));
    EXPECT_TRUE(LoadHistoryListFromRegistry(list, kKey));
    EXPECT_TRUE(list.isEmpty());

    EXPECT_FALSE(LoadHistoryListFromRegistry(list, kKey + "\\Missing"));
}

TEST_F(SharedLists, NamedStorageHoldsThePlainTextsOfEscapedLists)
{
    const QStringList escaped = {"path=C:\\\\dir", "100=200", "tab\\tname=a\\tb"};
    EXPECT_TRUE(SaveNameValuesToRegistry(escaped, kKey, true));
    // The store holds the plain texts.
    EXPECT_EQ(storedValues(kKey), (QStringList{"path=C:\\dir", "100=200", "tab\tname=a\tb"}));
    QStringList back;
    EXPECT_TRUE(LoadNameValuesFromRegistry(back, kKey, true));
    EXPECT_EQ(back, escaped);

    // Saving again replaces every value of the key.
    EXPECT_TRUE(SaveNameValuesToRegistry({"one=1"}, kKey, false));
    EXPECT_TRUE(LoadNameValuesFromRegistry(back, kKey, false));
    EXPECT_EQ(back, QStringList{"one=1"});
    EXPECT_FALSE(LoadNameValuesFromRegistry(back, kKey + "\\Missing", false));
    EXPECT_TRUE(back.isEmpty());
}

TEST_F(SharedLists, PortableListsGoToTheSettingsFile)
{
    EXPECT_TRUE(WriteHistoryListToRegistry({"file"}, kKey, true));
    EXPECT_EQ(storedValues(kKey, true), QStringList{"0=file"});
    EXPECT_TRUE(storedValues(kKey, false).isEmpty());
}

// A value deleted from settings.dat must be gone, not left empty: a list that
// shrank would otherwise come back with blank entries.
TEST_F(SharedLists, PortableListsThatShrinkKeepNothingOfTheLongerOne)
{
    QStringList back;
    EXPECT_TRUE(SaveNameValuesToRegistry({"a=1", "b=2", "c=3"}, kKey, false, true));
    EXPECT_TRUE(SaveNameValuesToRegistry({"b=20"}, kKey, false, true));
    EXPECT_TRUE(LoadNameValuesFromRegistry(back, kKey, false, true));
    EXPECT_EQ(back, QStringList{"b=20"});
    EXPECT_EQ(storedValues(kKey, true), QStringList{"b=20"});

    EXPECT_TRUE(WriteHistoryListToRegistry({"x", "y", "z"}, kKey + "\\H", true));
    EXPECT_TRUE(WriteHistoryListToRegistry({"only"}, kKey + "\\H", true));
    EXPECT_EQ(storedValues(kKey + "\\H", true), QStringList{"0=only"});
    EXPECT_TRUE(LoadHistoryListFromRegistry(back, kKey + "\\H", true));
    EXPECT_EQ(back, QStringList{"only"});
}

TEST(ToolEntries, OlderTwoFieldEntriesGetQuotedUpToTheFirstOfAnotherForm)
{
    QStringList tools = {"1=Notepad,gedit", "2=Term,xterm", "3=\"Three\",prog,\"-a\"",
                         "4=Late,old"};
    UpgradeToolEntries(tools);
    EXPECT_EQ(tools, (QStringList{"1=\"Notepad\",gedit", "2=\"Term\",xterm",
                                  "3=\"Three\",prog,\"-a\"", "4=Late,old"}));
    // A list that starts with another form is left as it is.
    QStringList current = {"1=\"Command Prompt\",x-terminal-emulator,\"\"", "2=Old,form"};
    const QStringList before = current;
    UpgradeToolEntries(current);
    EXPECT_EQ(current, before);
    // An "=" in the value becomes the boundary of a third field.
    QStringList withParameters = {"1=Run,prog=-x"};
    UpgradeToolEntries(withParameters);
    EXPECT_EQ(withParameters, QStringList{"1=\"Run\",prog\",\"-x"});
}

TEST(DialogFilters, NameValuesBecomeAFilterAndTheFilterTheDialogsTypes)
{
    const QStringList list = {"Style sheets (*.css;*.scss)=*.css;*.scss", "All files=*"};
    const QString filter = NameValuesToFilter(list);
    EXPECT_EQ(filter, "Style sheets (*.css;*.scss)|*.css;*.scss|All files|*|");
    EXPECT_EQ(FilterToFileTypes(filter),
              (QStringList{"Style sheets (*.css *.scss)", "All files (*)"}));
    EXPECT_EQ(FilterToFileTypes("Pages|*.htm; *.html"), QStringList{"Pages (*.htm *.html)"});
    EXPECT_TRUE(FilterToFileTypes("").isEmpty());
    EXPECT_EQ(GetCommaTextItem("\"a b\",c,\"d\"\"e\"", 2), "d\"e");
    EXPECT_EQ(GetCommaTextItem("a,b", 2), "");
}

TEST_F(SharedLists, ListFilesLoadWhenTheyExist)
{
    QStringList list{"kept"};
    EXPECT_FALSE(LoadListFromFileIfExists(list, dir.filePath("none.dat")));
    EXPECT_EQ(list, QStringList{"kept"});
    const QString file = writeFile("list.dat", "\xEF\xBB\xBFone\r\ntw\xC3\xB6\nthree\n");
    EXPECT_TRUE(LoadListFromFileIfExists(list, file));
    EXPECT_EQ(list, (QStringList{"one", QString::fromUtf8("tw\xC3\xB6"), "three"}));
}
