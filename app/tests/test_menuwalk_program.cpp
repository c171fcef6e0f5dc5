// The menu walk on the whole program as main() wires it: every command of
// every subsystem runs from the main menu, on a page and on a style sheet,
// with nothing left unanswered or crashing, and each one the usage record
// knows is recorded.

#include "app/subsystems.h"
#include "foundation/stat_actions.h"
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

TEST_F(ProgramMenuWalk, EveryMenuCommandOfEverySubsystemRunsAndIsRecorded)
{
    foundation::TActionUse::Reset();
    WalkEverything();
    ASSERT_FALSE(HasFatalFailure());
    const QStringList &known = foundation::TActionUse::KnownActions();
    const QByteArray bits = foundation::TActionUse::UsageBits();
    int recorded = 0;
    for (const QString &name : std::as_const(ran)) {
        // Items made at run time (recent files, links) are no commands.
        const qsizetype bit = name.isEmpty() ? -1 : known.indexOf(name);
        if (bit < 0)
            continue;
        ++recorded;
        EXPECT_TRUE(bits.at(bit / 8) & (1 << (bit % 8))) << name.toStdString();
    }
    EXPECT_GT(recorded, 100);
    // One command of each subsystem above the shell ran from its menu.
    for (const char *name :
         {"ActFind", "ActInspector", "ActCSSFont", "ActProjectNew", "ActMacroRecord", "ActTidyRun"})
        EXPECT_TRUE(ran.contains(QString::fromLatin1(name))) << name;
    // No form a command showed, and none of the panels it left in the main
    // window, shows a label's accelerator mark as written.
    noteForm(*window);
    QStringList shown = shownMnemonics.values();
    shown.sort();
    EXPECT_EQ(shown.join(u'\n').toStdString(), "");
}

} // namespace
