// The plug-in manager: its list and buttons, enable and disable (also from
// scripts), removal, the catalogue address, and the options grid.

#include "PluginFixture.h"

#include "extensibility/manager/frmPlugins.h"

#include "foundation/services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

using namespace extensibility;

namespace {

// Plug-ins are prepared with the shared fixture, then the manager's dialogs are driven as objects
// without being shown by the tests. Prompts end up in the messages and questions lists, and Runner
// takes the place of the modal display of the properties dialog.
class PluginManager : public PluginFixture {
protected:
    void TearDown() override
    {
        // Runner is static and outlasts a test, while the functions put into it may refer to that
        // test's locals, so it is emptied before the fixture is taken down.
        TfmPluginProperties::Runner() = nullptr;
        PluginFixture::TearDown();
    }
};

TEST_F(PluginManager, ButtonsFollowTheSelectedPlugin)
{
    start("Alpha", "function x() {}\nScript.RegisterAction('Tools', 'Sort', '', 'x');\n");
    const QString beta = plugin("Beta", "name=Beta\nversion=2\nauthor=Bo\nabout=Does B\n", "");
    // This plugin.ini has no enabled=1, so the plug-in is listed but not started. That gives the
    // dialog one running and one stopped entry.
    ASSERT_FALSE(LoadPluginFolder(beta, false, true));
    TfmPlugins dialog;
    ASSERT_EQ(dialog.PluginList->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.PluginList->headerItem()->text(0), "Name");
    // With nothing selected the Disable button is visible but greyed. Enable and Disable take
    // turns: one is hidden while the other applies.
    EXPECT_FALSE(dialog.btnDisable->isEnabled());
    EXPECT_TRUE(dialog.btnEnable->isHidden());
    EXPECT_EQ(dialog.ShortcutsActionToSelect(), "ActManagePlugins");
    dialog.SelectPlugin("Alpha");
    EXPECT_TRUE(dialog.btnDisable->isEnabled());
    EXPECT_TRUE(dialog.btnEnable->isHidden());
    EXPECT_FALSE(dialog.btnOptions->isEnabled()) << "no properties.ini";
    // Its shortcuts open at its own command.
    EXPECT_EQ(dialog.ShortcutsActionToSelect(), "ActPluginAlpha__Tools__Sort");
    dialog.SelectPlugin("Beta");
    EXPECT_EQ(dialog.ShortcutsActionToSelect(), "ActManagePlugins") << "not running";
    EXPECT_TRUE(dialog.btnDisable->isHidden());
    EXPECT_TRUE(dialog.btnEnable->isEnabled());
    // A plug-in that is not running is drawn in grey; Beta is the second row, after Alpha.
    EXPECT_EQ(dialog.PluginList->topLevelItem(1)->foreground(0).color(), QColor(0xC0, 0xC0, 0xC0));
    messages.clear();
    dialog.About();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Beta 2\r\nAuthor: Bo\r\n\r\nDoes B");
    // Help opens the plug-in pages of the online help.
    QString opened;
    // The handler belongs to the whole program, so it is kept here and put back right after the
    // click, before the local string it writes to goes out of scope.
    const auto keep = foundation::ShellServices().OpenUrl;
    foundation::ShellServices().OpenUrl = [&](const QString &Url) {
        opened = Url;
        return true;
    };
    dialog.btnHelp->click();
    foundation::ShellServices().OpenUrl = keep;
    EXPECT_TRUE(opened.endsWith("plugins/index.htm")) << opened.toStdString();
}

// The confirmation belongs to the dialog's Disable. The free functions that scripts use skip it,
// and they accept a plug-in already disabled or a name not installed without any effect.
TEST_F(PluginManager, DisableAsksEnableStartsAndScriptsAskNothing)
{
    start("Alpha", "function x() {}");
    TfmPlugins dialog;
    dialog.SelectPlugin("Alpha");
    questions.clear();
    dialog.Disable(false); // the default answer is No
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(running("Alpha"));
    DisablePlugin("Alpha");
    EXPECT_FALSE(running("Alpha"));
    EXPECT_EQ(questions.size(), 1) << "a script is not asked";
    DisablePlugin("Alpha"); // already disabled: nothing changes
    DisablePlugin("Nobody");
    EnablePlugin("Alpha");
    EXPECT_TRUE(running("Alpha"));
}

TEST_F(PluginManager, ScriptsSwitchPluginsThroughPluginManagerEvenThemselves)
{
    TPluginScript *alpha = start("Alpha", "function x() {}");
    TPluginScript *beta = start("Beta", "function x() {}");
    ASSERT_TRUE(alpha && beta);
    questions.clear();
    // Switching does not happen inside the script's call: the call returns its value first, and
    // the change is then awaited. This is what lets Beta disable itself and still return "still
    // here".
    EXPECT_EQ(evalIn(beta, "PluginManager.DisablePlugin('Alpha'); return 1"), "1");
    ASSERT_TRUE(waitFor([&] { return !running("Alpha"); }));
    EXPECT_TRUE(questions.isEmpty()) << "a script is not asked";
    // A plug-in that switches itself off finishes its call first.
    EXPECT_EQ(evalIn(beta, "PluginManager.DisablePlugin('Beta'); return 'still here'"),
              "still here");
    ASSERT_TRUE(waitFor([&] { return !running("Beta"); }));
    // A disabled plug-in stays in the list and is merely marked as not enabled.
    EXPECT_FALSE(PluginInfos().at(IndexOfPlugin("Beta")).Enabled);
    // Alpha and Beta are both off by now, so a third plug-in has to make the call that brings
    // Alpha back.
    TPluginScript *gamma = start("Gamma", "function x() {}");
    evalIn(gamma, "PluginManager.EnablePlugin('Alpha'); PluginManager.DisablePlugin('Nobody')");
    EXPECT_TRUE(waitFor([&] { return running("Alpha") != nullptr; }));
}

// The address lists installed plug-ins, running or not: the second one has no enabled=1 and still
// appears. Its version follows in brackets, while Alpha has none. An empty base address gives an
// empty result.
TEST_F(PluginManager, CatalogueAddressListsTheInstalledPlugins)
{
    start("Alpha", "function x() {}");
    plugin("Be,ta", "name=Be,ta\nversion=1.2\n", "");
    LoadPluginFolder(pluginsFolder() + "Be,ta/", false, true);
    EXPECT_EQ(PluginCatalogAddress(""), "");
    EXPECT_EQ(PluginCatalogAddress("https://example.test/c"),
              "https://example.test/c?installed=Alpha,Be,ta[1.2]");
}

TEST_F(PluginManager, PropertiesGridReadsAndWritesPropertiesIni)
{
    const QString folder = plugin("Opt", "name=Opt\nenabled=1\n", "function x() {}");
    // The Properties section names the rows and their kinds, Values holds their contents and Hints
    // their help texts. The choices of a combo row come from a section named after the row; "More"
    // has no such section.
    testing_support::writeFile(
        folder + "properties.ini",
        "[Properties]\nWrap=check\nWidth=int\nMode=combo\nTitle=\nMore=combo\n"
        "[Values]\nWrap=1\nWidth=80\nMode=b\nTitle=Hi\n"
        "[Hints]\nWidth=Characters per line\n"
        "[Mode]\nvalues=a|b|c\n");
    TfmPluginProperties dialog;
    QStringList seen;
    // This runs where the dialog would be shown. Returning true counts as confirming it, and the
    // changed rows are then written.
    TfmPluginProperties::Runner() = [&](TfmPluginProperties &D) {
        for (int r = 0; r < D.Inspector->rowCount(); ++r)
            seen << D.Inspector->item(r, 0)->text() + "=" + D.RowValue(r);
        EXPECT_EQ(qobject_cast<QComboBox *>(D.Inspector->cellWidget(2, 1))->count(), 3);
        EXPECT_EQ(qobject_cast<QComboBox *>(D.Inspector->cellWidget(4, 1))->count(), 0);
        D.Inspector->setCurrentCell(1, 0);
        EXPECT_EQ(D.lbInspectorHint->text(), "Characters per line");
        D.SetRowValue(0, "0");
        D.SetRowValue(1, "100");
        // Five short rows: the dialog keeps 150 pixels under the last one.
        D.layout()->setGeometry(D.rect());
        // Height less both frame edges is the room inside the grid; less the total height of the
        // rows, it is the space below the last one.
        EXPECT_EQ(D.Inspector->height() - 2 * D.Inspector->frameWidth() -
                      D.Inspector->verticalHeader()->length(),
                  150);
        return true;
    };
    EXPECT_TRUE(dialog.EditPluginProperties("Opt", folder + "properties.ini"));
    EXPECT_EQ(seen, (QStringList{"Wrap=1", "Width=80", "Mode=b", "Title=Hi", "More="}));
    EXPECT_EQ(dialog.windowTitle(), "Opt Properties");
    foundation::TMemDataFile ini(folder + "properties.ini");
    EXPECT_EQ(ini.ReadString("Values", "Wrap", ""), "0");
    EXPECT_EQ(ini.ReadString("Values", "Width", ""), "100");
    // Title was not edited and keeps its value. The default "x" would give away an entry lost in
    // writing.
    EXPECT_EQ(ini.ReadString("Values", "Title", "x"), "Hi");
    // Without the file nothing is shown.
    TfmPluginProperties::Runner() = [](TfmPluginProperties &) {
        ADD_FAILURE() << "shown without properties.ini";
        return false;
    };
    EXPECT_FALSE(dialog.EditPluginProperties("Opt", folder + "missing.ini"));
}

} // namespace
