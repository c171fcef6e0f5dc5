// The window's arrangement kept in the layouts folder: the hide-panels mode
// and its file, the toolbars and popup menus stored item by item, the
// toolbar lock, and named layouts that fail to load or save.

#include "MainWindowFixture.h"

#include "foundation/datafiles.h"
#include "shell/actions/dmActions.h"
#include "shell/layout/barlayout.h"
#include "shell/layout/docklayout.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/mz_layout.h"

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QToolBar>

using namespace shell;

// Sets up the panels, toolbars and popup menus of a main window, sends them through a file or a
// change of mode, and compares what comes back. The helpers turn widgets into lists of names,
// which can still be compared after makeWindow() has put a new window in place of the one they
// came from. Panel tests run showOnly() first, then note shown() and selected() as the state to
// return to. Bar and menu tests read their links with itemsOf() or ItemLinksOf(). Most file tests
// make the layouts folder themselves before saving into it.
class Layouts : public WithMainWindow {
protected:
    // Only the named panels are shown.
    void showOnly(const QList<QDockWidget *> &Panels)
    {
        // Each panel of the window is set, not just the named ones, so an empty list hides them
        // all.
        for (QDockWidget *p : w->DockPanels())
            p->setVisible(Panels.contains(p));
        // Qt finishes part of the dock arrangement through posted events, so these run before a
        // test looks at tabs or raises a panel.
        QApplication::processEvents();
    }
    QStringList shown() const
    {
        QStringList names;
        // isHidden() asks only about the panel's own state, where isVisible() would also be false
        // if the window itself were not shown.
        for (QDockWidget *p : w->DockPanels())
            if (!p->isHidden())
                names << p->objectName();
        return names;
    }
    QStringList selected() const
    {
        // A QPointer turns null when its panel is deleted, but here the list is read at once,
        // while the window still lives.
        QList<QPointer<QDockWidget>> list;
        CollectSelectedPanels(w.get(), w->DockPanels(), list);
        QStringList names;
        for (const auto &p : list)
            names << p->objectName();
        return names;
    }
    QStringList itemsOf(QWidget *Container) const
    {
        QStringList names;
        // A link without a name adds an empty string, so positions in this list match those of the
        // links.
        for (const TBarItemLink &l : ItemLinksOf(Container))
            names << l.ItemName;
        return names;
    }
    QString layoutFile(const QString &Name) const
    {
        return foundation::AppFolders.LayoutsFolder + Name;
    }
};

TEST_F(Layouts, HidingPanelsAndBringingThemBackRestoresTheSameTabs)
{
    // File Explorer and Code Explorer share a group, the code explorer in
    // front; the Messages panel stands alone; the library floats.
    showOnly({w->dockPanelFileExplorer, w->dockPanelCodeExplorer, w->dockPanelOutput,
              w->dockPanelLibrary});
    w->dockPanelLibrary->setFloating(true);
    // Raising comes after showOnly(), as only a shown panel can come to the front of its tabs.
    w->dockPanelCodeExplorer->raise();
    QApplication::processEvents();
    const QStringList before = shown();
    const QStringList tabsBefore = selected();
    // Both checks are needed before the toggles: unless exactly one of the two tabs is in front,
    // the later comparison with tabsBefore would prove nothing about the order of tabs.
    ASSERT_TRUE(tabsBefore.contains("dockPanelCodeExplorer"));
    ASSERT_FALSE(tabsBefore.contains("dockPanelFileExplorer"));

    // The first toggle hides the docked panels and remembers them; the second shows them again and
    // picks the same front tab.
    ToggleHidePanels();
    EXPECT_TRUE(foundation::Options.Tools.HidePanels);
    EXPECT_TRUE(action("ActHidePanels")->isChecked());
    EXPECT_EQ(shown(), QStringList{"dockPanelLibrary"}) << "a floating panel stays";

    ToggleHidePanels();
    QApplication::processEvents();
    EXPECT_FALSE(foundation::Options.Tools.HidePanels);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(selected(), tabsBefore);
    // The remembered list is emptied once used, so the next hiding starts from the panels shown at
    // that time.
    EXPECT_TRUE(LayoutSettings().FHiddenPanels.isEmpty());
}

TEST_F(Layouts, ShowingAToolPanelEndsTheHidePanelsMode)
{
    // The first member is a function that makes the form. Registering it must not call it, which
    // the null check below confirms.
    SetToolPanelContent(TToolPanel::Output, {[] { return new QLabel("messages"); }, {}, {}});
    showOnly({w->dockPanelFileExplorer});
    ToggleHidePanels();
    ASSERT_TRUE(w->dockPanelFileExplorer->isHidden());
    // The panel's form is made the first time it is asked for.
    EXPECT_EQ(ToolPanelForm(TToolPanel::Output), nullptr);
    // The Messages panel was closed before the mode began, so it is not among the remembered
    // panels. Showing it must do two things: open the panel itself and bring back the File
    // Explorer that the toggle hid.
    ShowOutputPanel(false);
    ASSERT_TRUE(ToolPanelForm(TToolPanel::Output));
    EXPECT_EQ(w->dockPanelOutput->widget(), ToolPanelForm(TToolPanel::Output));
    EXPECT_FALSE(foundation::Options.Tools.HidePanels);
    EXPECT_FALSE(w->dockPanelFileExplorer->isHidden());
    EXPECT_FALSE(w->dockPanelOutput->isHidden());
    EXPECT_TRUE(action("ActWinOutput")->isChecked());
}

TEST_F(Layouts, PanelsComeBackWhereTheDockLayoutPutThem)
{
    showOnly({w->dockPanelFileExplorer, w->dockPanelClipboard, w->dockPanelInspector,
              w->dockPanelAIChat});
    // One panel floats and one is raised in its tab group, so the file has to carry floating
    // state, tabs and front tab as well as plain visibility.
    w->dockPanelAIChat->setFloating(true);
    w->dockPanelClipboard->raise();
    QApplication::processEvents();
    const QStringList before = shown(), tabs = selected();
    const QString file = layoutFile("Coding.lmd");
    QDir().mkpath(foundation::AppFolders.LayoutsFolder);
    ASSERT_TRUE(SaveDockLayoutFile(w.get(), LayoutPanels(), file));

    // The new window knows nothing of the arrangement, so what matches afterwards came from the
    // file.
    makeWindow();
    // A panel outside the saved set is shown, so loading must hide panels as well as show them.
    showOnly({w->dockPanelOutput});
    QString error;
    ASSERT_TRUE(LoadDockLayoutFile(w.get(), LayoutPanels(), file, &error)) << error.toStdString();
    QApplication::processEvents();
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(selected(), tabs);
    EXPECT_TRUE(w->dockPanelAIChat->isFloating());
    EXPECT_EQ(w->dockWidgetArea(w->dockPanelInspector), Qt::RightDockWidgetArea);
    EXPECT_TRUE(w->tabifiedDockWidgets(w->dockPanelFileExplorer).contains(w->dockPanelClipboard));
}

TEST_F(Layouts, TheHiddenPanelsComeBackAfterARestart)
{
    showOnly({w->dockPanelInspector, w->dockPanelLibrary, w->dockPanelOutput});
    w->dockPanelLibrary->raise();
    QApplication::processEvents();
    ToggleHidePanels();
    // Saved while the mode is on: the file takes the hidden panels under "hidden" and the front
    // tab under "active", both numbered from 0.
    ASSERT_TRUE(SaveHiddenPanels());
    foundation::TMemDataFile ini(layoutFile("HiddenPanels.ini"));
    EXPECT_EQ(ini.ReadString("active", "0", ""), "dockPanelLibrary");

    // Next run: the panels start closed, the mode on.
    LayoutSettings() = {};
    // LayoutSettings() was emptied above, so the three names counted below can come only from
    // LoadHiddenPanels().
    makeWindow();
    showOnly({});
    LoadHiddenPanels();
    EXPECT_EQ(LayoutSettings().FHiddenPanels.size(), 3);
    // The mode is still on from the first toggle, so this one ends it and shows the panels read
    // from the file.
    ToggleHidePanels();
    EXPECT_FALSE(foundation::Options.Tools.HidePanels);
    QApplication::processEvents();
    EXPECT_EQ(shown(),
              (QStringList{"dockPanelInspector", "dockPanelLibrary", "dockPanelOutput"}));
    EXPECT_TRUE(selected().contains("dockPanelLibrary"));

    // With the mode off the file keeps no list.
    ASSERT_TRUE(SaveHiddenPanels());
    foundation::TMemDataFile after(layoutFile("HiddenPanels.ini"));
    EXPECT_FALSE(after.ValueExists("hidden", "0"));
}

TEST_F(Layouts, AToolbarItemRemovedSinceTheLayoutWasSavedIsDropped)
{
    // The bar's object name is its section in the file, and its items are in sections with a
    // number added, such as ".0" and ".1".
    const QString bar = w->barStandard->objectName();
    const QStringList items = itemsOf(w->barStandard);
    // With three items or more, the one at index 1 has a neighbour on each side, so the test also
    // shows that the items after a dropped one are still read.
    ASSERT_GE(items.size(), 3);
    const QString file = layoutFile("Default.lay");
    QDir().mkpath(foundation::AppFolders.LayoutsFolder);
    ASSERT_TRUE(SaveBarLayout(w.get(), file));
    {
        // An older program had a command this one does not.
        foundation::TMemDataFile ini(file);
        // Only the name is replaced. The item count stays as saved, so the loader meets an entry
        // it cannot resolve in the middle of the list.
        ini.WriteString(bar + ".1", "ItemName", "ActNoLongerThere");
        ini.UpdateFile();
    }
    makeWindow();
    QString error;
    ASSERT_TRUE(LoadBarLayout(w.get(), file, &error)) << error.toStdString();
    QStringList expected = items;
    expected.removeAt(1);
    EXPECT_EQ(itemsOf(w->barStandard), expected);
    // Saved again, the file forgets it.
    ASSERT_TRUE(SaveBarLayout(w.get(), file));
    foundation::TMemDataFile again(file);
    // The count is written from the items now on the bar: a bar saved with 5 links and loaded with
    // one unknown is saved again with 4.
    EXPECT_EQ(again.ReadInteger(bar, "Links", 0), expected.size());
}

TEST_F(Layouts, ItemLinksReadWhatOtherVersionsAndHandsWrote)
{
    // The braces matter: with round brackets this line would declare a function instead of a
    // variable.
    foundation::TMemDataFile ini{QString()};
    const struct {
        const char *UserDefine, *Width, *Glyph;
        // Flags is the UserDefine expected back and ExpectWidth the width at scale 1.5. With bit 8
        // set, "100" gives 150 and "40" gives 60. Without it the width is 100, not scaled, even
        // where the file holds 80. A picture that cannot be read also clears its bit, so "2" comes
        // back as 0.
        int Flags, ExpectWidth;
        bool Glyphed;
    } cases[] = {
        // A single character is a decimal digit, otherwise a hex byte.
        {"8", "100", "", 8, 150, false},
        {"09", "40", "", 9, 60, false},
        {"", "80", "", 0, 100, false},
        // A picture must be whole hex bytes, more than one of them.
        {"2", "", "89504E", 2, 100, true},
        {"2", "", "ABC", 0, 100, false},
        {"2", "", "AB", 0, 100, false},
        {"2", "", "ZZ00", 0, 100, false},
    };
    const int count = int(std::size(cases));
    ini.WriteInteger("bar", "Links", count);
    for (int i = 0; i < count; ++i) {
        const QString s = "bar." + QString::number(i);
        ini.WriteString(s, "ItemName", "ActSave");
        ini.WriteString(s, "UserDefine", cases[i].UserDefine);
        // Empty widths and pictures are left out, so those cases test a missing key, while
        // UserDefine is written even when empty.
        if (*cases[i].Width)
            ini.WriteString(s, "UserWidth", cases[i].Width);
        if (*cases[i].Glyph)
            ini.WriteString(s, "UserGlyph", cases[i].Glyph);
    }
    const QList<TBarItemLink> links = ReadItemLinks(ini, "bar", true, 1.5);
    ASSERT_EQ(links.size(), count);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(links[i].UserDefine, cases[i].Flags) << i;
        EXPECT_EQ(links[i].UserWidth, cases[i].ExpectWidth) << i;
        EXPECT_EQ(!links[i].UserGlyph.isEmpty(), cases[i].Glyphed) << i;
        // No case writes a visibility, so this checks that a link without one counts as visible.
        EXPECT_TRUE(links[i].Visible) << i;
    }

    // What is written reads back the same at another scale.
    TBarItemLink custom;
    custom.ItemName = "ActOpen";
    custom.BeginGroup = true;
    // The flags name each of the four custom values set below, since a value without its flag need
    // not survive reading.
    custom.UserDefine = udCaption | udGlyph | udPaintStyle | udWidth;
    custom.UserCaption = "Open…";
    custom.UserGlyph = QByteArray::fromHex("89504E470D0A");
    custom.UserPaintStyle = psCaptionGlyph;
    custom.UserWidth = 200;
    custom.ViewLevels = 3;
    custom.Visible = false;
    foundation::TMemDataFile out{QString()};
    WriteItemLinks(out, "menu", {custom}, true, 2.0);
    EXPECT_EQ(out.ReadInteger("menu.0", "UserWidth", 0), 100) << "stored at 96 dpi";
    // Writing divides the width 200 by 2.0 and reading multiplies the stored 100 by 2.0 again, so
    // the whole link compares equal.
    EXPECT_EQ(ReadItemLinks(out, "menu", true, 2.0), QList<TBarItemLink>{custom});
}

TEST_F(Layouts, APopupMenuKeepsItsItemsAndANamelessLinkStays)
{
    QMenu *menu = w->PopupMenu;
    // The same lookup serves applying and loading, so both treat an unknown name alike.
    auto find = [this](const QString &Name) { return FindBarItem(w.get(), Name); };
    TBarItemLink cut, nameless, gone, copy;
    cut.ItemName = "ActCut";
    gone.ItemName = "ActNoSuchCommand";
    copy.ItemName = "ActCopy";
    copy.BeginGroup = true;
    // Four links make three actions: the unknown command adds none, and the nameless link and the
    // group start of copy together show a single separator.
    ApplyItemLinks(menu, {cut, nameless, gone, copy}, find);
    ASSERT_EQ(menu->actions().size(), 3); // cut, a separator, copy
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    const QString file = layoutFile("Editor.pop");
    QDir().mkpath(foundation::AppFolders.LayoutsFolder);
    ASSERT_TRUE(SavePopupLinks(menu, w->objectName(), file));
    // Emptied first, so the links compared below can only have been read from the file.
    menu->clear();
    ASSERT_TRUE(LoadPopupLinks(menu, w->objectName(), file, find));
    EXPECT_EQ(ItemLinksOf(menu), (QList<TBarItemLink>{cut, nameless, copy}));
    // A file without this menu's section is no layout of it.
    EXPECT_FALSE(LoadPopupLinks(w->TaskbarPopup, w->objectName(), file, find));
}

TEST_F(Layouts, ALockedToolbarCanNeitherMoveNorFloat)
{
    // Locked comes first, so the second pass also shows that the lock can be taken off again.
    for (bool locked : {true, false}) {
        foundation::Options.Settings.LockToolbars = locked;
        ApplyToolbarLock();
        EXPECT_EQ(action("ActLockToolbars")->isChecked(), locked);
        for (QToolBar *bar : w->Toolbars()) {
            EXPECT_EQ(bar->isMovable(), !locked) << bar->objectName().toStdString();
            EXPECT_EQ(bar->isFloatable(), !locked) << bar->objectName().toStdString();
        }
    }
}

TEST_F(Layouts, ALayoutThatDoesNotLoadLeavesTheWindowAsItWasAndSaysSo)
{
    QDir().mkpath(foundation::AppFolders.LayoutsFolder);
    // Only the .lay half of "Coding" is written here, and loading it must still give no message.
    ASSERT_TRUE(SaveBarLayout(w.get(), layoutFile("Coding.lay")));
    LoadNamedLayout("Coding");
    ASSERT_EQ(SelectedLayoutName(), "Coding");
    ASSERT_TRUE(messages.isEmpty());

    writeFile("broken.lay", "\x01\x02 not a layout at all");
    QFile::copy(dir.filePath("broken.lay"), layoutFile("Broken.lay"));
    // This reads as a plain ini file, yet it is refused as a dock layout just like the binary text
    // above.
    writeFile("broken.lmd", "[Panels]\n0=dockPanelOutput\n");
    QFile::copy(dir.filePath("broken.lmd"), layoutFile("Broken.lmd"));
    const QStringList items = itemsOf(w->barStandard);
    const bool visible = !w->barStandard->isHidden();
    LoadNamedLayout("Broken");
    EXPECT_EQ(itemsOf(w->barStandard), items);
    EXPECT_EQ(!w->barStandard->isHidden(), visible);
    // One message for each file, in this order: a .lay that fails does not keep the .lmd from
    // being tried.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains("Broken.lay")) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].contains("Broken.lmd")) << messages[1].toStdString();
    // The layout in force is still the one that loaded.
    EXPECT_EQ(SelectedLayoutName(), "Coding");
    // "Broken" has two files but is listed once, and a layout stays in the list though it failed
    // to load.
    EXPECT_EQ(LayoutNames(), (QStringList{"Broken", "Coding"}));
}

TEST_F(Layouts, AFileThatCannotBeWrittenLeavesTheOthersSaved)
{
    QDir().mkpath(foundation::AppFolders.LayoutsFolder);
    // The tab menu's file cannot be replaced: a folder stands in its way.
    QDir().mkpath(layoutFile("Tab.pop"));
    // Several files are written in one call. The one that fails gives a message, and the others
    // must still be written.
    SaveDefaultBarLayout();
    EXPECT_TRUE(QFileInfo(layoutFile("Default.lay")).isFile());
    EXPECT_TRUE(QFileInfo(layoutFile("Editor.pop")).isFile());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("Tab.pop")) << messages[0].toStdString();
    foundation::TMemDataFile lay(layoutFile("Default.lay"));
    // The file must hold the toolbar's items, as one that merely exists could be empty.
    EXPECT_GT(lay.ReadInteger(w->barStandard->objectName(), "Links", 0), 0);
}
