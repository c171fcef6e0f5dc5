#include "foundation/stringsu.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

class TextsTest : public ::testing::Test {
protected:
    void TearDown() override { ResetTexts(); }
};

TEST_F(TextsTest, TheTableHoldsUniqueKeysAndTheQuotedTexts)
{
    QSet<QString> keys;
    int keyed = 0;
    for (const TTextRow &row : TextTable()) {
        if (!*row.Key)
            continue;
        ++keyed;
        EXPECT_FALSE(keys.contains(row.Key)) << row.Key;
        keys.insert(row.Key);
        EXPECT_EQ(*row.Text, row.English) << row.Key;
    }
    EXPECT_EQ(keyed, 427); // the fixed rows and the program's own additions
    EXPECT_EQ(QString::fromLatin1(TextTable().first().Key), "strItemGeneral");
    EXPECT_EQ(OpenError, "File %s could not be opened.");
    EXPECT_EQ(strWantRev, "Do you want to revert to the last saved version of %s ?");
    EXPECT_EQ(strWantReload,
              "Another application has updated file\r\n%s\r\nLoad it and discard your unsaved "
              "changes?");
    EXPECT_EQ(strLoadRecovery, "The application did not close properly. Data loss may have "
                               "occurred.\r\n\r\nWould you like to load the auto-saved recovery "
                               "data?");
    EXPECT_EQ(Document, "Untitled");
    EXPECT_EQ(Modif, "Modified");
    EXPECT_EQ(strAIEngines.split("\r\n").size(), 10);
}

TEST(FormatText, FillsPlaceholdersInOrder)
{
    struct Case {
        const char *text;
        QStringList args;
        const char *expected;
    };
    const Case cases[] = {
        {"File %s could not be opened.", {"/a b.css"}, "File /a b.css could not be opened."},
        {"Read lines %d to %d of %s", {"3", "9", "x.css"}, "Read lines 3 to 9 of x.css"},
        {"100%% done, %s", {"ok"}, "100% done, ok"},
        {"%s and %s", {"one"}, "one and %s"},
        {"literal %x and %s", {"%s"}, "literal %x and %s"},
        {"ends with %", {}, "ends with %"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatText(c.text, c.args), QString(c.expected));
    }
}

} // namespace
