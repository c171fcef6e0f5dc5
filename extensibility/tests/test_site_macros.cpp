// A designer records a macro in the page of a one-page site, in the whole
// program: keys typed into the main window while the recording runs, with
// the typing aids and completion of a page in place, replay on another line.

#include "shell/tests/SiteProgram.h"

#include "extensibility/macros/macrocommands.h"
#include "extensibility/startup/extensibilityseam.h"

namespace {

class SiteMacros : public SiteProgram {
protected:
    void InstallAbove() override { extensibility::InstallExtensibility(); }
    void TearDown() override
    {
        extensibility::ResetMacroCommands();
        SiteProgram::TearDown();
    }
    static void command(const char *Name)
    {
        QAction *a = shell::TDataActions::Instance()->Action(QString::fromLatin1(Name));
        ASSERT_TRUE(a && a->isEnabled()) << Name;
        a->trigger();
    }
};

// The first recording of a session: End, Return and a paragraph typed with
// its closing tag, at a typist's pace (the completion list comes and goes).
TEST_F(SiteMacros, AParagraphTypedAfterTheLineEndReplaysOnAnotherLine)
{
    foundation::Options.Settings.AutoCompleteDelay = 100;
    documents::TChildForm *f = open(page);
    ASSERT_TRUE(f);
    caretAt(f, 3, 7);
    command("ActMacroRecord");
    press(Qt::Key_End);
    press(Qt::Key_Return);
    type("<p>m</p>", 150);
    command("ActMacroRecord");
    const QString recorded = lineOf(f, 8);
    ASSERT_TRUE(recorded.trimmed() == "<p>m</p>") << recorded.toStdString();
    ASSERT_GT(extensibility::RecordedMacro().Count(), 0);

    // The same on the paragraph's line.
    caretAt(f, 2, 9);
    const int lines = f->Editor->Lines()->Count();
    command("ActMacroRun");
    EXPECT_EQ(f->Editor->Lines()->Count(), lines + 1);
    EXPECT_EQ(lineOf(f, 10).toStdString(), recorded.toStdString()) << textOf(f).toStdString();
}

} // namespace
