// The saved and recent prompts of the prompt window: the file they live in,
// the favourites menu built from it and the dialog that edits the saved ones.

#include "ai/savedprompts/frmSavedPrompts.h"
#include "ai/savedprompts/savedprompts.h"
#include "foundation/prompts.h"

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Gives each test its own temporary folder, which QTemporaryDir deletes with the fixture. The
// prompt file doesn't exist at first; it appears when a store saves or writeFile puts text there.
class SavedPromptsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("savedaiprompts.ini");
    }
    QString fileText() const
    {
        // An unopenable file reads as empty text, so a check for expected content fails instead of
        // crashing.
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void writeFile(const QString &Text)
    {
        // Closing happens when f goes out of scope, so the whole text is on disk before a test
        // lets a store read it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text.toUtf8());
    }
    QTemporaryDir dir;
    QString file;
};

TEST_F(SavedPromptsTest, PromptsWithEscapedCharactersReadBackUnchanged)
{
    // Each entry strains one part of the escaping: the equals sign, CRLF and tab, backslashes that
    // look like escapes, a bare LF, characters beyond ASCII, and an empty prompt.
    const QStringList prompts = {
        "width=100%; a=b",
        "first line\r\nsecond line\r\n\tindented",
        R"(a backslash \ and \e and \n as text)",
        "lone\nline feed",
        QString::fromUtf8("Überschrift für Menüs ✓"),
        "",
    };
    ai::TSavedPromptStore store(file);
    for (int i = 0; i < prompts.size(); ++i)
        store.AddSavedPrompt(QStringLiteral("Name %1 & more").arg(i), prompts.at(i));
    store.AddRecentPrompt(prompts.at(1));

    // Each prompt is one line of the file, whatever it holds.
    const QString text = fileText();
    // An equals sign is stored as \e, while percent and semicolon stay as they are. A backslash is
    // doubled, which keeps a typed \e apart from an escaped equals sign when read back.
    EXPECT_TRUE(text.contains(R"(PromptEnc=width\e100%; a\eb)")) << text.toStdString();
    EXPECT_TRUE(text.contains(R"(PromptEnc=first line\nsecond line\n\tindented)"));
    EXPECT_TRUE(text.contains(R"(PromptEnc=a backslash \\ and \\e and \\n as text)"));

    // A second store on the same path knows only what the file holds, so the comparisons below
    // prove the trip through the disk and not the first store's memory.
    ai::TSavedPromptStore again(file);
    again.LoadPrompts();
    ASSERT_EQ(again.SavedPrompts.size(), prompts.size());
    for (int i = 0; i < prompts.size(); ++i) {
        // Line breaks come back as the prompt window writes them: LF.
        QString expected = prompts.at(i);
        expected.replace("\r\n", "\n");
        EXPECT_EQ(again.SavedPrompts.at(i).Prompt, expected) << i;
        EXPECT_EQ(again.SavedPrompts.at(i).Name, QStringLiteral("Name %1 & more").arg(i));
    }
    ASSERT_EQ(again.RecentPrompts.size(), 1);
    EXPECT_EQ(again.RecentPrompts.at(0).Prompt, "first line\nsecond line\n\tindented");
    // Sent again as the window writes it, it is the same recent prompt.
    again.AddRecentPrompt("first line\nsecond line\n\tindented");
    EXPECT_EQ(again.RecentPrompts.size(), 1);
    // The name drops line breaks and tabs, then is cut to 17 characters plus three dots: "first
    // line" gives 10, "second " the other 7.
    EXPECT_EQ(again.RecentPrompts.at(0).Name, "first linesecond ...");
}

TEST_F(SavedPromptsTest, ReadingStopsAtAGapAndFillsMissingValues)
{
    // Entry 1 lacks a name, entry 2 lacks a prompt, and number 3 is absent. Reading ends at that
    // gap, so "Four" is not loaded although its section is complete.
    writeFile("[Save 1]\nPromptEnc=one\n[Save 2]\nName=Two\n[Save 4]\nName=Four\n"
              "PromptEnc=four\n[Recent 1]\nName=r\nPromptEnc=x\n");
    ai::TSavedPromptStore store(file);
    store.LoadPrompts();
    ASSERT_EQ(store.SavedPrompts.size(), 2);
    EXPECT_EQ(store.SavedPrompts.at(0).Name, "Untitled");
    EXPECT_EQ(store.SavedPrompts.at(0).Prompt, "one");
    EXPECT_EQ(store.SavedPrompts.at(1).Prompt, "");
    EXPECT_EQ(store.RecentPrompts.size(), 1);

    // Saving fewer entries removes the ones beyond them, so they cannot come
    // back; the recent prompts are left alone.
    store.SavedPrompts.removeLast();
    ASSERT_TRUE(store.SaveSavedPrompts());
    // Loading into the same store replaces both lists. If it appended, the recent prompts would
    // now count two.
    store.LoadPrompts();
    EXPECT_EQ(store.SavedPrompts.size(), 1);
    EXPECT_FALSE(fileText().contains("[Save 2]"));
    EXPECT_EQ(store.RecentPrompts.size(), 1);
}

TEST_F(SavedPromptsTest, RecentPromptsMoveToTheTopAndKeepTen)
{
    ai::TSavedPromptStore store(file);
    // The newest goes to the front, so after this loop the list runs from "prompt 10" down to
    // "prompt 1".
    for (int i = 1; i <= 10; ++i)
        store.AddRecentPrompt(QStringLiteral("prompt %1").arg(i));
    ASSERT_EQ(store.RecentPrompts.size(), 10);

    store.AddRecentPrompt("prompt 4");
    EXPECT_EQ(store.RecentPrompts.size(), 10) << "a repeat does not grow the list";
    EXPECT_EQ(store.RecentPrompts.at(0).Prompt, "prompt 4");
    EXPECT_EQ(store.RecentPrompts.at(1).Prompt, "prompt 10");

    // The list before this call is 4, 10, 9, 8, 7, 6, 5, 3, 2, 1. Putting 11 in front makes eleven
    // entries, so "prompt 1" is dropped and "prompt 2" becomes the last.
    store.AddRecentPrompt("prompt 11");
    ASSERT_EQ(store.RecentPrompts.size(), 10);
    EXPECT_EQ(store.RecentPrompts.at(0).Prompt, "prompt 11");
    EXPECT_EQ(store.RecentPrompts.last().Prompt, "prompt 2") << "the oldest fell off";

    // No save is called in this test: adding a recent prompt has to write the file by itself for
    // this store to find the list.
    ai::TSavedPromptStore again(file);
    again.LoadPrompts();
    EXPECT_EQ(again.RecentPrompts.size(), 10);
    EXPECT_EQ(again.RecentPrompts.at(0).Prompt, "prompt 11");
}

TEST(SavedPromptNames, RecentNamesAreCutBeyondTwentyCharacters)
{
    // Twenty characters fit unchanged; with twenty-one, 17 are kept and three dots bring the name
    // back to twenty. Line breaks and tabs are removed without leaving a space.
    const struct {
        QString Prompt, Name;
    } cases[] = {
        {"12345678901234567890", "12345678901234567890"},
        {"123456789012345678901", "12345678901234567..."},
        {"a\r\nb\tc", "abc"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ai::RecentPromptName(c.Prompt), c.Name) << c.Prompt.toStdString();
}

TEST_F(SavedPromptsTest, TheMenuShowsSavedThenRecentPromptsLiterally)
{
    ai::TSavedPromptStore store(file);
    store.AddSavedPrompt("Fix & tidy", "Tidy this");
    store.AddSavedPrompt("Explain", "Explain this");
    store.AddRecentPrompt("recent one");

    QMenu menu;
    menu.addAction("Save Prompt...");
    menu.addAction("Edit Saved Prompts...");
    QStringList chosen;
    // Menu entries carry a number, not the prompt, so the handler looks the text up in the store
    // when an entry is chosen. A tag that matches no prompt adds nothing.
    const auto handler = [&](QAction *Item) {
        QString prompt;
        if (ai::PromptForMenuTag(store, ai::PromptMenuTag(Item), prompt))
            chosen << prompt;
    };
    ai::BuildPromptMenu(&menu, store, handler);
    // Built twice: the second build replaces the entries of the first.
    ai::BuildPromptMenu(&menu, store, handler);

    const QList<QAction *> items = menu.actions();
    // Two fixed actions, a separator, two saved prompts, another separator and one recent prompt
    // make seven. Appending on the second build would give twelve.
    ASSERT_EQ(items.size(), 7);
    EXPECT_EQ(items.at(0)->text(), "Save Prompt...");
    EXPECT_TRUE(items.at(2)->isSeparator());
    EXPECT_EQ(items.at(3)->text(), "Fix && tidy") << "an ampersand shows as itself";
    // Saved prompts are tagged from 1000 and recent ones from 1, so one number tells both the list
    // and the position.
    EXPECT_EQ(ai::PromptMenuTag(items.at(3)), 1000);
    EXPECT_TRUE(items.at(5)->isSeparator());
    EXPECT_EQ(ai::PromptMenuTag(items.at(6)), 1);

    items.at(4)->trigger();
    items.at(6)->trigger();
    // This action was in the menu before the build and isn't tied to the handler, so it must leave
    // the chosen list alone.
    items.at(0)->trigger();
    EXPECT_EQ(chosen, (QStringList{"Explain this", "recent one"}));

    QString prompt = "unchanged";
    // Only 1000 and 1001 belong to saved prompts here. A failed lookup must also leave the
    // caller's string untouched.
    EXPECT_FALSE(ai::PromptForMenuTag(store, 1005, prompt));
    EXPECT_FALSE(ai::PromptForMenuTag(store, -1, prompt));
    EXPECT_EQ(prompt, "unchanged");
}

TEST_F(SavedPromptsTest, AFailedWriteIsReportedAndReturnsFalse)
{
    // The file's folder is a file: nothing can be written there.
    QFile blocker(dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QStringList shown;
    foundation::ScopedPromptHandlers prompts(
        [&](const QString &Text, foundation::MessageKind, const QString &) { shown << Text; });
    ai::TSavedPromptStore store(dir.filePath("blocked/savedaiprompts.ini"));
    // Filling the list directly makes the save below the one write attempted, so exactly one
    // message is expected.
    store.SavedPrompts = {{"a", "b"}};
    EXPECT_FALSE(store.SaveSavedPrompts());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.at(0).contains("saved prompts could not be written"));
}

TEST(SavedPromptsDialog, DeletingAndMovingKeepTheSelectionOnTheEntry)
{
    ai::TfmSavedPrompts dialog;
    // The entries are set before the dialog is shown, because showing it is what fills the visible
    // list.
    dialog.WorkItems = {{"a", "1"}, {"b", "2"}, {"c", "3"}};
    dialog.show();
    ASSERT_EQ(dialog.List->count(), 3);
    EXPECT_FALSE(dialog.btnDelete->isEnabled());

    dialog.List->setCurrentRow(2);
    dialog.btnDeleteClick();
    EXPECT_EQ(dialog.List->currentRow(), 1) << "deleting the last selects the new last";
    dialog.List->setCurrentRow(0);
    dialog.btnDeleteClick();
    EXPECT_EQ(dialog.List->currentRow(), 0) << "deleting the first selects the new first";
    ASSERT_EQ(dialog.WorkItems.size(), 1);
    EXPECT_EQ(dialog.WorkItems.at(0).Name, "b");

    dialog.WorkItems = {{"a", "1"}, {"b", "2"}, {"c", "3"}};
    // Replacing WorkItems doesn't refresh the list on its own; hiding and showing the dialog again
    // fills it from the new entries.
    dialog.hide();
    dialog.show();
    dialog.List->setCurrentRow(0);
    EXPECT_FALSE(dialog.btnUp->isEnabled());
    // Moving "a" down gives b, a, c, and the selection goes with it to row 1. WorkItems and the
    // visible list must change together.
    dialog.btnDownClick();
    EXPECT_EQ(dialog.List->currentRow(), 1);
    EXPECT_EQ(dialog.WorkItems.at(1).Name, "a");
    EXPECT_EQ(dialog.List->item(1)->text(), "a");
    dialog.List->setCurrentRow(2);
    EXPECT_FALSE(dialog.btnDown->isEnabled());
    // Row 2 holds "c" at this point, so moving it up gives b, c, a.
    dialog.btnUpClick();
    EXPECT_EQ(dialog.WorkItems.at(1).Name, "c");
}

} // namespace
