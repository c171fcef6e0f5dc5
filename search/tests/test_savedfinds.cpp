/*
 * These tests pin how saved and recent searches are written to an ini file, read back, named,
 * ordered and offered by the find window. The first three work on a file of their own through
 * SaveSavedFinds, SaveRecentFinds and LoadAllFinds; two more need no file and check naming and the
 * recent list in memory. The last two drive the window's menu and its dialog, then load without a
 * path to see what was stored.
 */
#include "SearchFixture.h"

#include "search/find/savedfinds.h"

#include <QListWidget>
#include <QMenu>
#include <QPushButton>

using search::TSavedFind;
using search::TSavedFindArr;

class SavedFindsTest : public SearchFixture {
protected:
    QString file() const { return path("saved.ini"); }
};

TEST_F(SavedFindsTest, ValuesWithBreaksTabsEqualsAndBackslashesSurviveARoundTrip)
{
    // Each value holds something an ini line could lose: an equals sign, a line break, a tab, a
    // backslash or text outside ASCII. The fifth starts with a real backslash and "e", the escape
    // for "=" in encoded keys, so it must not come back as an equals sign.
    const QStringList values = {"a=b",          "C:\\path\\to", "one\r\ntwo", "tab\there",
                                "\\e is not =", "trailing\\",   "ünïcødé 🎨"};
    TSavedFindArr saved;
    for (const QString &v : values) {
        TSavedFind e = search::MakeFindEntry(v, true, true, false, true, false, v + "=r");
        e.Name = "n" + v;
        saved.append(e);
    }
    ASSERT_TRUE(search::SaveSavedFinds(saved, file()));
    TSavedFindArr loaded, recent;
    search::LoadAllFinds(loaded, recent, file());
    ASSERT_EQ(loaded.size(), values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        EXPECT_EQ(loaded[i].FindVal, values[i]);
        EXPECT_EQ(loaded[i].ReplaceVal, values[i] + "=r");
        EXPECT_TRUE(loaded[i].PreserveCase);
        EXPECT_TRUE(loaded[i].WholeWords);
        EXPECT_FALSE(loaded[i].Regex);
        EXPECT_TRUE(loaded[i].HasCaseSensitive);
    }
    EXPECT_TRUE(recent.isEmpty());
}

TEST_F(SavedFindsTest, PlainKeysOfOlderFilesAndMissingPartsAreRead)
{
    // Section 3 is left out on purpose, so "Save 4" must stay unread. Regex=5 checks that a number
    // other than 1 still counts as on.
    write("saved.ini", "[Save 1]\r\nName=old\r\nFind=a\\b\r\nReplace=c\r\n\r\n"
                       "[Save 2]\r\nFind=x\r\nRegex=5\r\n\r\n"
                       "[Save 4]\r\nName=after a gap\r\n\r\n"
                       "[Recent 1]\r\nFindEnc=r\\e1\r\nCaseSensitive=0\r\n");
    TSavedFindArr saved, recent;
    search::LoadAllFinds(saved, recent, file());
    ASSERT_EQ(saved.size(), 2) << "reading stops at the first missing number";
    EXPECT_EQ(saved[0].FindVal, "a\\b") << "plain keys are not unescaped";
    EXPECT_EQ(saved[0].ReplaceVal, "c");
    EXPECT_EQ(saved[1].Name, "Untitled");
    EXPECT_TRUE(saved[1].HasRegex && saved[1].Regex);
    // An absent key leaves its Has flag false, which differs from a key that is present and 0, as
    // CaseSensitive is in the recent entry below.
    EXPECT_FALSE(saved[1].HasReplace);
    EXPECT_FALSE(saved[1].HasCaseSensitive);
    ASSERT_EQ(recent.size(), 1);
    // FindEnc is the escaped form of the key: "r\e1" decodes to "r=1".
    EXPECT_EQ(recent[0].FindVal, "r=1");
    EXPECT_TRUE(recent[0].HasCaseSensitive);
    EXPECT_FALSE(recent[0].CaseSensitive);

    // Both lists still hold entries from the load above, so this also shows that loading replaces
    // the contents instead of adding to them.
    search::LoadAllFinds(saved, recent, path("missing.ini"));
    EXPECT_TRUE(saved.isEmpty() && recent.isEmpty());
}

TEST_F(SavedFindsTest, SavingFewerSearchesDropsTheSectionsBeyond)
{
    TSavedFindArr three;
    for (const char *v : {"a", "b", "c"})
        three.append(search::MakeFindEntry(v, false, false, false, false, false, {}));
    // Saved and recent searches share one file, so each save has to leave the other kind's
    // sections alone.
    ASSERT_TRUE(search::SaveSavedFinds(three, file()));
    ASSERT_TRUE(search::SaveRecentFinds(three, file()));
    three.removeAt(1);
    // "a" and "c" now fill sections 1 and 2. A leftover section 3 would follow them without a gap
    // and load as a third search.
    ASSERT_TRUE(search::SaveSavedFinds(three, file()));
    TSavedFindArr saved, recent;
    search::LoadAllFinds(saved, recent, file());
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[1].FindVal, "c");
    EXPECT_EQ(recent.size(), 3) << "the recent sections are left alone";
}

TEST_F(SavedFindsTest, RecentNamesAreShortenedAndFreeOfBreaks)
{
    // A lone search is cut to 20 characters: the 24 of the second case become 17 plus three dots.
    // With a replacement the limit is 40: "a / " takes 4, then 33 and the dots. Breaks and tabs
    // vanish without leaving a space.
    struct Case {
        QString find, replace;
        bool hasReplace;
        QString name;
    } cases[] = {
        {"exactly-twenty-chars", {}, false, "exactly-twenty-chars"},
        {"twenty-five-characters-x", {}, false, "twenty-five-chara..."},
        {"line\r\none\ttab", {}, false, "lineonetab"},
        {"color", "colour", true, "color / colour"},
        {"a", QString(50, 'r'), true, "a / " + QString(33, 'r') + "..."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(search::RecentFindName(c.find, c.hasReplace, c.replace), c.name)
            << c.find.toStdString();
}

TEST_F(SavedFindsTest, RecentSearchesKeepTenAndMoveARepeatedSearchToTheTop)
{
    TSavedFindArr recent;
    // Eleven searches, "0" to "10", go into a list that holds ten, newest first, so "0" drops out.
    for (int i = 0; i < 11; ++i)
        search::AddRecentEntry(recent, search::MakeFindEntry(QString::number(i), false, false,
                                                             false, false, false, {}));
    ASSERT_EQ(recent.size(), 10);
    EXPECT_EQ(recent.first().FindVal, "10");
    EXPECT_EQ(recent.last().FindVal, "1") << "the oldest fell off";

    // The options differ from the earlier "5", yet it is the same search: the old entry goes and
    // the new one takes the top.
    search::AddRecentEntry(recent, search::MakeFindEntry("5", false, false, true, true, true, {}));
    EXPECT_EQ(recent.size(), 10);
    EXPECT_EQ(recent.first().FindVal, "5");
    EXPECT_TRUE(recent.first().Regex) << "the entry carries the new options";
    EXPECT_EQ(std::count_if(recent.begin(), recent.end(),
                            [](const TSavedFind &F) { return F.FindVal == "5"; }),
              1);

    search::AddRecentEntry(recent,
                           search::MakeFindEntry("5", true, false, false, false, false, "x"));
    EXPECT_EQ(recent[0].HasReplace, true) << "a replace is another recent search";
    EXPECT_EQ(recent[1].FindVal, "5");
}

TEST_F(SavedFindsTest, TheWindowRecordsRecentSearchesAndItsMenuAppliesThem)
{
    doc("a.css", "color: red\r\n");
    options("red", false, false);
    find->cbMatchCase->setChecked(true);
    find->btnFindClick(search::TFindButton::FindNext);
    options("color", false, false);
    find->cbMatchCase->setChecked(false);
    find->btnFindClick(search::TFindButton::FindNext);

    TSavedFindArr saved, recent;
    search::LoadAllFinds(saved, recent);
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(recent[0].FindVal, "color");

    // The menu: the two fixed items, a separator, the recent searches.
    const QList<QAction *> items = find->PopupMenu->actions();
    // Two fixed items, one separator and two recent searches make five. Recent items are tagged
    // from 1 in menu order, so index 4 is "red" with tag 2.
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[3]->text(), "color");
    EXPECT_EQ(items[4]->data().toInt(), 2);
    items[4]->trigger();
    EXPECT_EQ(find->edFind->text(), "red");
    EXPECT_TRUE(find->cbMatchCase->isChecked());
    EXPECT_FALSE(find->LoadSavedSearch(99, find->OwnTargets())) << "a stale tag is ignored";

    names.push_back("My & search");
    find->miSaveSearch->trigger();
    search::LoadAllFinds(saved, recent);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].Name, "My & search");
    EXPECT_EQ(saved[0].FindVal, "red");
    EXPECT_TRUE(saved[0].HasReplace) << "the replacement field is shown";
    // A single ampersand in a menu text marks the access key, so the name's own is doubled to be
    // shown. Saved searches stand ahead of the recent ones and are tagged from 1000, which keeps
    // the two ranges apart.
    EXPECT_EQ(find->PopupMenu->actions()[3]->text(), "My && search");
    EXPECT_EQ(find->PopupMenu->actions()[3]->data().toInt(), 1000);
}

TEST_F(SavedFindsTest, TheSavedSearchesDialogMovesRenamesAndDeletes)
{
    TSavedFindArr items;
    for (const char *n : {"one", "two", "three"}) {
        TSavedFind e = search::MakeFindEntry(n, false, false, false, false, false, {});
        e.Name = n;
        items.append(e);
    }
    ASSERT_TRUE(search::SaveSavedFinds(items));
    // The callback works the dialog in place of a user. Deleting "two" and then "three" leaves
    // "one"; doubling the list gives two entries called "one", and the second is moved up and
    // renamed.
    find->OnSavedSearchesDialog = [](search::TfmSavedSearches &D) {
        D.List->setCurrentRow(1);
        D.DeleteSelected();
        EXPECT_EQ(D.List->currentRow(), 1) << "the former third takes the place";
        D.DeleteSelected();
        EXPECT_EQ(D.List->currentRow(), 0) << "deleting the last selects the new last";
        EXPECT_FALSE(D.btnUp->isEnabled());
        EXPECT_FALSE(D.btnDown->isEnabled());
        D.SetItems(D.WorkItems + D.WorkItems);
        D.List->setCurrentRow(1);
        D.MoveSelected(-1);
        EXPECT_EQ(D.List->currentRow(), 0);
        D.AskName = [](QString &Name) {
            Name = "renamed";
            return true;
        };
        D.RenameSelected();
    };
    find->EditSavedSearches(nullptr);
    TSavedFindArr saved, recent;
    search::LoadAllFinds(saved, recent);
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].Name, "renamed");
    EXPECT_EQ(saved[1].Name, "one");
}
