// The conversation history browser: the list it reads (the index mended
// where the folder says otherwise), its search, loading a conversation into
// the chat and deleting one with its companion and index entry.

#include "AIFakes.h"

#include "ai/history/mz_ai_history.h"
#include "ai/historybrowser/frmAIHistory.h"
#include "foundation/prompts.h"
#include "testing/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using ai::json;

namespace {

// Writes real conversations through the chat's own save functions and then reads them back through
// the history browser. The helpers turn the index file and the item lists into plain names and
// titles for comparison. The chat history is shared by the whole process, so save empties it
// before and after use.
class HistoryBrowserTest : public aitest::AIUserDataTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because index is built from the folder it provides.
        aitest::AIUserDataTest::SetUp();
        index = folder + "index.json";
    }
    // A saved conversation with an answer, started at Start.
    void save(const QString &FileName, const QString &Title, const QDateTime &Start)
    {
        // Drops whatever an earlier conversation left behind, so each file holds only its own
        // question and answer.
        ai::ChatHistory().Clear();
        ai::ChatHistory().StartRecording();
        ai::ChatHistory().SetConversationTitle(Title);
        ai::ChatHistory().BeginSegment("user_question");
        ai::ChatHistory().RecordDisplayEvent("question", Title, 0);
        ai::ChatHistory().EndSegment();
        ai::TAIMessage u, a;
        u.role = "user";
        u.content = Title;
        a.role = "assistant";
        a.content = "answer to " + Title;
        ai::SetAIHistory({u, a});
        // The 2 matches the two messages set just above.
        ai::ChatHistory().SyncWithAPIMessageCount(2, 0);
        ASSERT_TRUE(ai::SaveCurrentConversation(FileName));
        // The index takes its start time from the caller, not from the file name, so a test can
        // choose any age for a conversation.
        ASSERT_TRUE(ai::UpdateConversationInIndex(index, FileName, Title, Start));
        // Leaves the chat empty, so messages found there after a load must have come from the
        // file.
        ai::ChatHistory().Clear();
        ai::SetAIHistory({});
    }
    // Reads the index from disk on each call and keeps its order, so a test that does not care
    // about order sorts the result.
    QStringList indexNames()
    {
        ai::TConversationIndex i;
        ai::LoadConversationIndex(index, i);
        QStringList names;
        for (const auto &e : i.Entries)
            names << e.FileName;
        return names;
    }
    QStringList titles(const ai::TConversationItems &Items)
    {
        QStringList list;
        for (const auto &i : Items)
            list << i.Title;
        return list;
    }

    QString index;
    // Taken once per test, so the start times of several conversations keep their exact distance
    // from each other.
    const QDateTime now = QDateTime::currentDateTime();
};

TEST_F(HistoryBrowserTest, TheListMendsTheIndexAndShowsNewestFirst)
{
    save("20250101_100000.json.gz", "Grid layout", now.addDays(-3));
    save("20250102_100000.json.gz", "CSS variables", now.addSecs(-600));
    save("20250103_100000.json.gz", "Deleted by hand", now.addDays(-1));
    // Only the file goes; its index entry stays behind for LoadConversations to clear out.
    ASSERT_TRUE(QFile::remove(folder + "20250103_100000.json.gz"));
    // A file the index never heard of, as an older version left it.
    QFile stray(folder + "20241201_080000.json");
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    // The blanks around the title are there to be trimmed. The start time inside the file places
    // it last in the list.
    stray.write(
        R"({"conversation_title":"  Old flexbox chat ","conversation_start":"2024-12-01 08:00:00","segments":[],"display_events":[]})");
    stray.close();
    // Files that are never conversations.
    QFile(folder + "20241201_080000.api.json").open(QIODevice::WriteOnly);
    QFile junk(folder + "broken.json");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not json");
    junk.close();

    const ai::TConversationItems items = ai::LoadConversations(folder);
    // Ten minutes old comes before three days old, and the stray file from 2024 comes last.
    EXPECT_EQ(titles(items), (QStringList{"CSS variables", "Grid layout", "Old flexbox chat"}));
    EXPECT_EQ(items.at(0).FileName, folder + "20250102_100000.json.gz");
    // Read from disk again, to show that the mended index was written back and not just used for
    // the list.
    QStringList names = indexNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{"20241201_080000.json", "20250101_100000.json.gz",
                                  "20250102_100000.json.gz"}))
        << "the gone file left the index and the stray one joined it";
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(ai::LoadConversations(folder + "missing/").isEmpty());
}

TEST_F(HistoryBrowserTest, SearchMatchesTitlesInAnyCase)
{
    ai::TConversationItems items = {{"a", "Fix the CSS grid", now},
                                    {"b", "css variables", now},
                                    {"c", "Flexbox", now},
                                    {"d", "Cascading Styles", now}};
    // The search text is trimmed and may match anywhere in the title, and the hits keep the order
    // of the input.
    EXPECT_EQ(titles(ai::FilterConversations(items, " Css ")),
              (QStringList{"Fix the CSS grid", "css variables"}));
    // Blanks alone count as no search, so the four items all stay.
    EXPECT_EQ(ai::FilterConversations(items, "  ").size(), 4);
    EXPECT_TRUE(ai::FilterConversations(items, "sass").isEmpty());
}

TEST(HistoryAges, AgesCountWholeUnits)
{
    // A fixed time instead of the clock, so the ages come out the same on each run.
    const QDateTime now(QDate(2025, 6, 1), QTime(12, 0));
    // Units are cut off, not rounded: 90 minutes is 1h, 10 days is 1w and 30 days is 4w. A start
    // five minutes in the future reads as 0m instead of a negative age.
    const struct {
        qint64 Seconds;
        const char *Text;
    } cases[] = {{0, "0m ago"},          {59 * 60 + 59, "59m ago"}, {90 * 60, "1h ago"},
                 {23 * 3600, "23h ago"}, {3 * 86400, "3d ago"},     {10 * 86400, "1w ago"},
                 {30 * 86400, "4w ago"}, {-300, "0m ago"}};
    for (const auto &c : cases)
        EXPECT_EQ(ai::RelativeAge(now.addSecs(-c.Seconds), now), c.Text) << c.Seconds;
}

TEST_F(HistoryBrowserTest, DeletingRemovesFileCompanionAndEntry)
{
    save("20250101_100000.json.gz", "Keep me", now.addDays(-1));
    save("20250102_100000.json.gz", "Delete me", now);
    ASSERT_TRUE(QFileInfo::exists(folder + "20250102_100000.api.json.gz"));
    // Makes the conversation about to be deleted the chat's current one, so that its name has to
    // be cleared along with the file.
    foundation::Options.Tools.AICurrentConversationFile = "20250102_100000.json.gz";

    QStringList asked;
    // Answers the question without a window and keeps its text. The handlers apply only as long as
    // this object lives, so it must outlast the dialog's use.
    foundation::ScopedPromptHandlers prompts({}, [&](const QString &Text, foundation::MessageKind,
                                                     foundation::PromptButtons,
                                                     foundation::PromptAnswer, const QString &) {
        asked << Text;
        return foundation::PromptAnswer::Yes;
    });
    ai::TfmAIHistory dialog;
    dialog.show();
    ASSERT_EQ(dialog.List->count(), 2);
    // No row is selected yet, so there is nothing to delete.
    EXPECT_FALSE(dialog.btnDelete->isEnabled());
    // Setting the text filters the list at once and leaves just the conversation to delete.
    dialog.edtSearch->setText("delete");
    ASSERT_EQ(dialog.List->count(), 1);
    dialog.List->setCurrentRow(0);
    EXPECT_TRUE(dialog.btnDelete->isEnabled());
    // Goes through the Delete key, whereas the next test calls the button's handler.
    QTest::keyClick(dialog.List, Qt::Key_Delete);

    EXPECT_EQ(asked, QStringList{"Delete this conversation?"});
    // The search is still set, and the remaining title does not match it; clearing the box below
    // brings that title back.
    EXPECT_EQ(dialog.List->count(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder + "20250102_100000.json.gz"));
    EXPECT_FALSE(QFileInfo::exists(folder + "20250102_100000.api.json.gz"));
    EXPECT_EQ(indexNames(), QStringList{"20250101_100000.json.gz"});
    EXPECT_TRUE(foundation::Options.Tools.AICurrentConversationFile.isEmpty())
        << "the chat's next save makes a new file";
    dialog.edtSearch->clear();
    EXPECT_EQ(dialog.List->count(), 1);
}

TEST_F(HistoryBrowserTest, AnsweringNoKeepsTheConversation)
{
    save("20250101_100000.json.gz", "Keep me", now);
    foundation::ScopedPromptHandlers prompts(
        {}, [](const QString &, foundation::MessageKind, foundation::PromptButtons,
               foundation::PromptAnswer, const QString &) { return foundation::PromptAnswer::No; });
    ai::TfmAIHistory dialog;
    dialog.show();
    dialog.List->setCurrentRow(0);
    // Calls the handler directly, so the refusal is tested without relying on key handling.
    dialog.btnDeleteClick();
    EXPECT_EQ(dialog.List->count(), 1);
    EXPECT_TRUE(QFileInfo::exists(folder + "20250101_100000.json.gz"));
}

TEST_F(HistoryBrowserTest, LoadingPutsTheConversationIntoTheChat)
{
    save("20250101_100000.json.gz", "Grid layout", now.addDays(-1));
    save("20250102_100000.json.gz", "Colours", now);
    aitest::TFakePanel panel;
    // Pretends that a round is in progress, so that loading has something to cancel; the panel's
    // log shows it below.
    panel.OpenRound = true;
    aitest::usePanel(panel);
    ai::TfmAIHistory dialog;
    dialog.show();
    ASSERT_EQ(dialog.List->count(), 2);
    // The newest conversation is in row 0, so row 1 is "Grid layout" from the day before.
    dialog.List->setCurrentRow(1);
    QTest::keyClick(dialog.List, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(foundation::Options.Tools.AICurrentConversationFile, "20250101_100000.json.gz");
    // The question and its answer, both read from the file, since save emptied the chat.
    ASSERT_EQ(ai::AIHistory().size(), 2);
    EXPECT_EQ(ai::AIHistory().at(0).content, "Grid layout");
    EXPECT_TRUE(panel.Log.contains("cancel round: conversation loaded"));

    // A file gone since the list was read is an error, and the dialog stays.
    QStringList shown;
    // Here the first handler is set, the one for plain messages; the question handler is not
    // needed.
    foundation::ScopedPromptHandlers prompts(
        [&](const QString &Text, foundation::MessageKind, const QString &) { shown << Text; });
    ai::TfmAIHistory again;
    again.show();
    again.List->setCurrentRow(0);
    // Removed after the dialog has read its list, so the row is still there but its file is not.
    // Row 0 is "Colours", the newer of the two.
    ASSERT_TRUE(QFile::remove(folder + "20250102_100000.json.gz"));
    again.btnLoadClick();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.at(0).startsWith("Error loading conversation: "));
    EXPECT_TRUE(again.isVisible());
}

// What a user does with the mouse: a click on a row selects it and lets it be
// loaded or deleted; a title far wider than the list leaves no scroll bar,
// since it is cut short to keep its age in sight.
TEST_F(HistoryBrowserTest, ClickingARowEnablesItsButtonsAndLongTitlesFitTheList)
{
    // The title is 360 characters long, far more than fits in a dialog 500 pixels wide.
    save("20250101_100000.json.gz", QString("A very long title ").repeated(20), now.addDays(-10));
    ai::TfmAIHistory dialog;
    dialog.resize(500, 400);
    dialog.show();
    // The row's position is measured and clicked below, so the window has to be on screen and laid
    // out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_EQ(dialog.List->count(), 1);
    EXPECT_FALSE(dialog.btnLoad->isEnabled());
    const QRect row = dialog.List->visualItemRect(dialog.List->item(0));
    // A row no wider than the viewport needs no sideways scrolling.
    EXPECT_LE(row.width(), dialog.List->viewport()->width());
    // The click goes to the viewport because that is the widget that receives an item view's mouse
    // events, and visualItemRect uses its coordinates.
    QTest::mouseClick(dialog.List->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(dialog.btnLoad->isEnabled());
    EXPECT_TRUE(dialog.btnDelete->isEnabled());
}

} // namespace
