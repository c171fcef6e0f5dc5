// The menu walk on the whole program as main() wires it: every command of
// every subsystem runs from the main menu, on a page and on a style sheet,
// with nothing left unanswered or crashing.

#include "app/subsystems.h"
#include "shell/startup/libraryscanner.h"
#include "shell/tests/MenuWalkFixture.h"

namespace {

class ProgramMenuWalk : public menuwalk::MenuWalk {
protected:
    void InstallAbove() override
    {
        InstallSubsystems();
        shell::InstallLibraryScanner();
        shell::CallHook(shell::Hooks().Documents.CreateSmartTagPopup);
        shell::CallHook(shell::Hooks().AI.InstallCommands);
        shell::CallHook(shell::Hooks().Agents.InstallCommands);
    }
    void TearDown() override
    {
        MenuWalk::TearDown();
        shell::RemoveLibraryScanner();
    }
};

TEST_F(ProgramMenuWalk, EveryMenuCommandOfEverySubsystemRuns)
{
    WalkEverything();
    ASSERT_FALSE(HasFatalFailure());
    // One command of each subsystem above the shell ran from its menu.
    for (const char *name :
         {"ActFind", "ActInspector", "ActCSSFont", "ActProjectNew", "ActMacroRecord", "ActTidyRun"})
        EXPECT_TRUE(ran.contains(QString::fromLatin1(name))) << name;
}

} // namespace
