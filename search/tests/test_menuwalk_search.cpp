// The menu walk with the search subsystem wired in as the program has it:
// the find, replace, go-to and find-in-files commands run from the menu too.

#include "shell/tests/MenuWalkFixture.h"

#include "search/find/frmFind.h"
#include "search/infiles/frmFindInFiles.h"
#include "search/startup/searchseam.h"

namespace {

class SearchMenuWalk : public menuwalk::MenuWalk {
protected:
    void InstallAbove() override { search::InstallSearch(); }
    void TearDown() override
    {
        search::FreeFindInFilesWindow();
        search::FreeFindWindow();
        MenuWalk::TearDown();
    }
};

TEST_F(SearchMenuWalk, SearchCommandsRunFromTheMenuWithTheRest)
{
    WalkEverything();
    ASSERT_FALSE(HasFatalFailure());
    for (const char *name : {"ActFind", "ActReplace", "ActFindNext", "ActFindPrev", "ActGoTo",
                             "ActFindInFiles", "ActGotoAnything", "ActWordWrap"})
        EXPECT_TRUE(ran.contains(QString::fromLatin1(name))) << name;
}

} // namespace
