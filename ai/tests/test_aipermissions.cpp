// The user's tool permissions: the dialog's boxes against the stored levels,
// and the tools line of the chat.

#include "ai/permissions/frmAISettings.h"
#include "foundation/constants.h"

#include <QCheckBox>
#include <QGroupBox>

#include <gtest/gtest.h>

namespace {

// The dialog and the tools line work on the global options, so the whole set is saved first and
// put back after each test.
class AIPermissions : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = foundation::Options;
        auto &t = foundation::Options.Tools;
        // The levels are 0 for off, 1 for ask first and 2 for allowed without asking; the values
        // below cover all three.
        t.AIEnableTools = true;
        t.AIToolsBrowsePermission = 1;
        t.AIToolsReadPermission = 2;
        t.AIToolsSearchPermission = 0;
        t.AIToolsWritePermission = 1;
        t.AIEngine = "OpenAI GPT Luna";
    }
    void TearDown() override { foundation::Options = saved; }
    foundation::TProgramOptions saved;
};

TEST_F(AIPermissions, TheBoxesShowAndStoreTheLevels)
{
    // The boxes are filled when the dialog is built, so the options must be set before.
    ai::TfmAISettings d;
    EXPECT_TRUE(d.chkReadFiles->isChecked());
    EXPECT_FALSE(d.chkReadFilesAsk->isChecked());
    EXPECT_TRUE(d.chkReadFilesAsk->isEnabled());
    EXPECT_FALSE(d.chkSearchFiles->isChecked());
    EXPECT_FALSE(d.chkSearchFilesAsk->isEnabled());
    EXPECT_TRUE(d.chkListFilesAsk->isChecked());

    d.chkWriteFiles->click(); // off: its "ask" box goes off and grey
    EXPECT_FALSE(d.chkWriteFilesAsk->isChecked());
    EXPECT_FALSE(d.chkWriteFilesAsk->isEnabled());
    // Search was off with its "ask" box empty, so switching it on gives level 2, not 1.
    d.chkSearchFiles->click();
    d.accept();
    const auto &t = foundation::Options.Tools;
    EXPECT_EQ(t.AIToolsReadPermission, 2) << "unchanged boxes keep their level";
    EXPECT_EQ(t.AIToolsWritePermission, 0);
    EXPECT_EQ(t.AIToolsSearchPermission, 2) << "checked without asking";
    EXPECT_EQ(t.AIToolsBrowsePermission, 1);
}

TEST_F(AIPermissions, DisablingGreysTheBoxesButKeepsTheirLevels)
{
    ai::TfmAISettings d;
    d.chkDisableAITools->click();
    for (QCheckBox *b : {d.chkListFiles, d.chkReadFilesAsk, d.chkWriteFiles})
        EXPECT_FALSE(b->isEnabled());
    // Grey boxes keep their marks, so accepting stores the old levels and the tools can be
    // switched on again later without loss.
    EXPECT_TRUE(d.chkReadFiles->isChecked());
    d.accept();
    EXPECT_FALSE(foundation::Options.Tools.AIEnableTools);
    EXPECT_EQ(foundation::Options.Tools.AIToolsReadPermission, 2);
    EXPECT_EQ(foundation::Options.Tools.AIToolsBrowsePermission, 1);

    ai::TfmAISettings again;
    // This click switches the tools on again in the dialog; without it the next box would be
    // disabled, and click() does nothing on a disabled button.
    again.chkDisableAITools->click();
    again.chkListFiles->click();
    again.reject();
    EXPECT_FALSE(foundation::Options.Tools.AIEnableTools) << "cancel changes nothing";
    EXPECT_EQ(foundation::Options.Tools.AIToolsBrowsePermission, 1);
}

TEST_F(AIPermissions, TheToolsLine)
{
    auto &t = foundation::Options.Tools;
    // Levels 1 and 2 are listed alike; search is missing because its level is 0.
    EXPECT_EQ(ai::GetToolsStatusText(), "Tools: Read, Write, Browse");
    t.AIToolsReadPermission = t.AIToolsWritePermission = 0;
    t.AIToolsSearchPermission = 1;
    EXPECT_EQ(ai::GetToolsStatusText(), "Tools: Search, Browse");
    // The main switch wins over the levels, and all levels at 0 give the same text even with the
    // switch on.
    t.AIEnableTools = false;
    EXPECT_EQ(ai::GetToolsStatusText(), "All tools disabled");
    t.AIEnableTools = true;
    t.AIToolsSearchPermission = t.AIToolsBrowsePermission = 0;
    EXPECT_EQ(ai::GetToolsStatusText(), "All tools disabled");
}

} // namespace
