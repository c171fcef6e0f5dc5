// The menu walk over the shell's and the documents' commands.

#include "MenuWalkFixture.h"

namespace {

using menuwalk::MenuWalk;

TEST_F(MenuWalk, EveryEnabledMenuCommandRunsWithoutLosingTheDocuments)
{
    WalkEverything();
    ASSERT_FALSE(HasFatalFailure());
    // The walk reached the commands of every area that is built here.
    for (const char *name :
         {"ActWordWrap", "ActMinimap", "ActStatusBar", "ActNextView", "ActPreviewFull",
          "ActFileNew", "ActCut", "ActHTMLParagraph", "ActCSSBraces", "ActClose", "ActPreview",
          "ActKeyboardShortcuts", "ActCustomizePopup"})
        EXPECT_TRUE(ran.contains(QString::fromLatin1(name))) << name;
}

} // namespace
