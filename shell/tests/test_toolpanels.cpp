// The tool panels made on first use, the docked search forms sharing one
// panel, the tab close buttons and the main menu as text.

#include "MainWindowFixture.h"

#include "shell/actions/dmActions.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/docarea.h"
#include "shell/mainwindow/mz_layout.h"

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

using namespace shell;

// Checks how the main window's docked panels get their contents and stay in step with their
// commands. A panel's form comes from a creator function registered beforehand, is made when the
// panel is first shown and is kept when it closes. The find forms come from the search hooks
// instead and take turns in one dock panel. The remaining tests cover the menu listing, the
// overlap test for windows and the close buttons on document tabs.
class ToolPanels : public WithMainWindow {};

TEST_F(ToolPanels, APanelWithoutItsFormStaysUnavailableAndIsMadeOnce)
{
    // Nobody gives the library its form yet: its command stays off.
    w->dockPanelLibrary->hide();
    // Checked by hand, so that the check below proves the failed showing clears it again.
    action("ActLibrary")->setChecked(true);
    SetToolPanelShown(TToolPanel::Library, true, true);
    EXPECT_TRUE(w->dockPanelLibrary->isHidden());
    EXPECT_FALSE(action("ActLibrary")->isChecked());

    int made = 0;
    // Only the creator is given; the other two callbacks stay empty, so a panel has to work
    // without them.
    SetToolPanelContent(TToolPanel::Library, {[&made] {
                                                  ++made;
                                                  return new QLabel("library");
                                              },
                                              {},
                                              {}});
    // trigger() flips a checkable action, so it has to start unchecked for the next line to mean
    // "show".
    action("ActLibrary")->setChecked(false);
    action("ActLibrary")->trigger();
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(w->dockPanelLibrary->isHidden());
    EXPECT_EQ(w->dockPanelLibrary->widget(), ToolPanelForm(TToolPanel::Library));
    // Closing unchecks the command; showing again keeps the same form.
    w->dockPanelLibrary->close();
    EXPECT_FALSE(action("ActLibrary")->isChecked());
    action("ActLibrary")->trigger();
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(w->dockPanelLibrary->isHidden());
    // Shown from the window's own panel menu, a new panel gets its form too.
    SetToolPanelContent(TToolPanel::Inspector, {[] { return new QLabel("inspector"); }, {}, {}});
    w->dockPanelInspector->hide();
    // The dock widget's own action goes round ActInspector, so both the making of the form and the
    // command's check mark have to follow from the panel being shown.
    w->dockPanelInspector->toggleViewAction()->trigger();
    EXPECT_TRUE(ToolPanelForm(TToolPanel::Inspector));
    EXPECT_TRUE(action("ActInspector")->isChecked());
}

// The hooks record what they are called with. The bools are written as 0 or 1, so
// ShowFindPanel(true, true) leaves "find 1 1".
TEST_F(ToolPanels, TheFindFormsShareTheSearchPanelOneAtATime)
{
    QStringList prepared;
    TSearchHooks &h = Hooks().Search;
    h.CreateFindFlat = [] { return new QLabel("find"); };
    h.CreateFindInFilesFlat = [] { return new QLabel("find in files"); };
    h.PrepareFindFlat = [&](QWidget *, bool Show, bool Keep) {
        prepared << QString("find %1 %2").arg(Show).arg(Keep);
    };
    h.PrepareFindInFilesFlat = [&](QWidget *, bool Show, bool Keep) {
        prepared << QString("files %1 %2").arg(Show).arg(Keep);
    };
    int handedBack = 0;
    h.FindPanelClosed = [&] { ++handedBack; };

    ShowFindInFilesPanel(true, false);
    ShowFindPanel(true, true);
    // The find form comes first in the list although the find in files form was opened first, so
    // the order is fixed and not that of creation.
    const QList<QWidget *> forms = DockedFindForms();
    ASSERT_EQ(forms.size(), 2);
    EXPECT_FALSE(w->dockPanelSearch->isHidden());
    // isVisible() is true only if the parents are shown too, while isHidden() tells about the
    // widget's own state.
    EXPECT_TRUE(forms[0]->isVisible());
    EXPECT_TRUE(forms[1]->isHidden());
    EXPECT_TRUE(w->dockPanelSearch->isAncestorOf(forms[0]));
    EXPECT_TRUE(w->dockPanelSearch->isAncestorOf(forms[1]));
    EXPECT_EQ(prepared, (QStringList{"files 1 0", "find 1 1"}));
    // Asked again, the same form shows; closing the panel hands the
    // visible find form's values back.
    ShowFindPanel(false, false);
    EXPECT_EQ(DockedFindForms().size(), 2);
    CloseSearchPanel();
    EXPECT_TRUE(w->dockPanelSearch->isHidden());
    EXPECT_EQ(handedBack, 1);
}

// Each level is indented by four spaces, separators are left out, "&&" becomes a single "&", and
// lines are joined by CRLF with none after the last.
TEST_F(ToolPanels, TheMainMenuIsListedWithoutAcceleratorMarks)
{
    QMenuBar bar;
    QMenu *file = bar.addMenu("&File");
    file->addAction("Save &As...");
    file->addSeparator();
    QMenu *recent = file->addMenu("&Recent");
    recent->addAction("Tom && Jerry.css");
    bar.addMenu("&Help")->addAction("&About");
    EXPECT_EQ(GetMainMenuText(&bar), "File\r\n    Save As...\r\n    Recent\r\n        Tom & "
                                     "Jerry.css\r\nHelp\r\n    About");
    EXPECT_EQ(GetMainMenuText(nullptr), "");
}

// With a 400 wide, a window at x 370 shares 30 pixels with it, exactly the two borders, and
// doesn't count; at 340 it shares 60 and does. A window lying wholly inside counts as well.
TEST_F(ToolPanels, WindowsOverlapOnlyBeyondTheirBorders)
{
    QWidget a, b;
    a.setGeometry(0, 0, 400, 300);
    const struct {
        QRect B;
        bool Overlap;
    } cases[] = {
        {{500, 0, 200, 200}, false},
        // Touching within the two 15-pixel borders is no overlap.
        {{370, 0, 200, 200}, false},
        {{340, 0, 200, 200}, true},
        {{100, 100, 50, 50}, true},
    };
    for (const auto &c : cases) {
        b.setGeometry(c.B);
        EXPECT_EQ(WindowsOverlap(&a, &b), c.Overlap) << c.B.x();
    }
}

TEST_F(ToolPanels, TabCloseButtonsFollowTheOption)
{
    // Both values are tried, so a group that merely keeps its initial setting fails one of the
    // rounds.
    for (bool closable : {false, true}) {
        foundation::Options.Settings.ShowTabClose = closable;
        ApplyTabCloseButtons();
        for (TDocumentTabGroup *group : w->DockSite->TabGroups())
            EXPECT_EQ(group->tabsClosable(), closable);
    }
}
