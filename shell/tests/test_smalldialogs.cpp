/*
 * Drives the small dialogs from code, without running their modal loops. A test builds a dialog on
 * the stack, sets widgets or calls the methods behind the buttons, and reads the outcome from the
 * widgets, the stored settings or the disk. Groups built on ShellFixture add nothing of their own
 * to it, while the rest are plain tests whose dialogs get their input through the constructor.
 * Where a dialog stores something, the result is read back independently of the dialog, so a value
 * that only reached a widget does not pass.
 */
#include "ShellFixture.h"

#include "foundation/KvLinkLabel.h"
#include "foundation/proclib.h"
#include "foundation/registryAPI.h"
#include "language/libraries/externalLibraryAPI_libs.h"
#include "shell/dialogs/smalldialogs.h"
#include "shell/layout/frmLayouts.h"
#include "shell/startup/startup.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

using namespace shell;

class WebLinks : public ShellFixture {};

TEST_F(WebLinks, ButtonsFollowTheSelectionAndDeletingMovesItToTheNewLast)
{
    TfmManager dialog(
        nullptr, {"One=https://1.example", "Two=https://2.example", "Three=https://3.example"});
    ASSERT_EQ(dialog.ListView->topLevelItemCount(), 3);
    for (QPushButton *b : {dialog.btnUp, dialog.btnDown, dialog.btnDelete, dialog.btnEdit})
        EXPECT_FALSE(b->isEnabled());
    dialog.ListView->setCurrentItem(dialog.ListView->topLevelItem(2));
    EXPECT_TRUE(dialog.btnDelete->isEnabled());
    // Deleting the last row leaves no row at that index, so the selection has to move to "Two",
    // which is now the last.
    dialog.Delete();
    ASSERT_EQ(dialog.ListView->topLevelItemCount(), 2);
    ASSERT_EQ(dialog.ListView->selectedItems().size(), 1);
    EXPECT_EQ(dialog.ListView->selectedItems()[0]->text(0), "Two");
    // Nothing is selected by hand between these calls. The first removes "Two", and the second
    // finds "One" only because the deletion selected it.
    dialog.Delete();
    dialog.Delete();
    EXPECT_EQ(dialog.ListView->topLevelItemCount(), 0);
    for (QPushButton *b : {dialog.btnUp, dialog.btnDown, dialog.btnDelete, dialog.btnEdit})
        EXPECT_FALSE(b->isEnabled());
}

TEST_F(WebLinks, AddEditAndMoveComeBackAsTitleAddressLines)
{
    TfmManager dialog(nullptr, {"Docs=https://docs.example"});
    QString nextTitle = "MDN", nextAddress = "https://developer.mozilla.org";
    QStringList asked;
    // Stands in for the prompt: it receives the current values by reference, records them,
    // overwrites them and returns true to accept. The answers are captured by reference too, so
    // changing nextTitle and nextAddress later changes what the next call enters.
    dialog.AskLink = [&](QString &Title, QString &Address) {
        asked << Title + "|" + Address;
        Title = nextTitle;
        Address = nextAddress;
        return true;
    };
    dialog.Add();
    dialog.ListView->setCurrentItem(dialog.ListView->topLevelItem(0));
    nextTitle = "Docs 2";
    nextAddress = "https://docs2.example";
    dialog.Edit();
    // Adding starts from two empty fields, recorded as "|", while editing starts from the selected
    // link's values.
    EXPECT_EQ(asked, QStringList({"|", "Docs|https://docs.example"}));
    // The rows are now "Docs 2", "MDN", and moving row 0 down swaps them. This needs the edit to
    // keep the row selected, as clicking a disabled button does nothing.
    dialog.btnDown->click();
    EXPECT_EQ(dialog.Links(),
              QStringList({"MDN=https://developer.mozilla.org", "Docs 2=https://docs2.example"}));
    dialog.AskLink = [](QString &, QString &) { return false; };
    dialog.Add();
    EXPECT_EQ(dialog.Links().size(), 2);
}

class Frameworks : public ShellFixture {};

TEST_F(Frameworks, ListsStoredStatesAndOkDropsValuesOfFrameworksThatAreGone)
{
    {
        // The block ends this object's life before the dialog reads the same key.
        foundation::TRegistryAPI reg(false);
        ASSERT_TRUE(reg.OpenKey(language::kFrameworksKey, true));
        reg.WriteBool("Bootstrap 5", true);
        // Not among the frameworks passed to the dialog below, so accepting must remove it.
        reg.WriteBool("Retired 1", true);
    }
    TfmFrameworks dialog(nullptr, {"Bootstrap 5", "Bulma 1"});
    ASSERT_EQ(dialog.lvOptions->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.lvOptions->topLevelItem(0)->checkState(0), Qt::Checked);
    // "Bulma 1" has no stored value here, which counts as off.
    EXPECT_EQ(dialog.lvOptions->topLevelItem(1)->checkState(0), Qt::Unchecked);
    dialog.lvOptions->topLevelItem(1)->setCheckState(0, Qt::Checked);
    dialog.accept();
    foundation::TRegistryAPI reg(false);
    ASSERT_TRUE(reg.OpenKey(language::kFrameworksKey, false));
    QStringList names;
    reg.GetValueNames(names);
    // Sorted so that the comparison does not depend on the order in which the names are returned.
    names.sort();
    EXPECT_EQ(names, QStringList({"Bootstrap 5", "Bulma 1"}));
    EXPECT_TRUE(language::IsFrameworkEnabled("Bulma 1"));
}

TEST_F(Frameworks, CancelWritesNothing)
{
    TfmFrameworks dialog(nullptr, {"Bulma 1"});
    dialog.lvOptions->topLevelItem(0)->setCheckState(0, Qt::Checked);
    dialog.reject();
    EXPECT_FALSE(language::IsFrameworkEnabled("Bulma 1"));
}

// The list leaves out the current file and the entries starting with an asterisk. The proposal is
// the listed file whose name matches without regard to case, so index.html finds /b/INDEX.html;
// failing that it is the first listed file, and with an empty list it is blank.
TEST(DiffComparePicker, ProposesTheOpenFileOfTheSameName)
{
    const struct {
        QStringList Open;
        QStringList Listed;
        QString Proposed;
    } cases[] = {
        {{"/a/index.html", "/b/site.css", "*.htm", "/b/INDEX.html"},
         {"/b/site.css", "/b/INDEX.html"},
         "/b/INDEX.html"},
        {{"/a/index.html", "/b/site.css", "/c/x.js"}, {"/b/site.css", "/c/x.js"}, "/b/site.css"},
        {{"/a/index.html", "*.css"}, {}, ""},
    };
    for (const auto &c : cases) {
        TfmDiffCompare dialog(nullptr, "/a/index.html", c.Open);
        QStringList listed;
        for (int i = 0; i < dialog.lbFiles->count(); ++i)
            listed << dialog.lbFiles->item(i)->text();
        EXPECT_EQ(listed, c.Listed);
        EXPECT_EQ(dialog.edOtherFile->text(), c.Proposed);
        EXPECT_EQ(dialog.edCurrentFile->text(), "/a/index.html");
    }
}

TEST(DiffComparePicker, OkNeedsAFileAndBrowsedFilesGoOnTop)
{
    TfmDiffCompare dialog(nullptr, "/a/index.html", {"/a/index.html"});
    dialog.accept();
    // Rejected is also the result a dialog has before it is closed, so this shows that accept()
    // did not go through.
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "closed without a second file";
    dialog.AddBrowsedFile("/z/other.html");
    EXPECT_EQ(dialog.lbFiles->item(0)->text(), "/z/other.html");
    EXPECT_EQ(dialog.edOtherFile->text(), "/z/other.html");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(AboutBox, ShowsTheTitleAsItIsAndTheProductLinks)
{
    TfmAbout about(nullptr, "Tools & More");
    EXPECT_EQ(about.lbTitle->text(), "Tools & More");
    // Plain text keeps the label from interpreting a title as markup.
    EXPECT_EQ(about.lbTitle->textFormat(), Qt::PlainText);
    EXPECT_TRUE(about.lbVersion->text().startsWith("Version "));
    EXPECT_EQ(about.lbHomepage->Address(), foundation::ProductURLs.strURLGeneral);
    EXPECT_EQ(about.lbForum->Address(), foundation::ProductURLs.strURLForum);
}

// The program carries its version and icon: About, the splash screen and
// crash reports name a real version, and the window shows the icon.
TEST(AboutBox, NamesTheProgramsVersionAndShowsItsIcon)
{
    SetApplicationIdentity();
    EXPECT_NE(foundation::GetFullVersionText(), "0.0.0.0");
    TfmAbout about(nullptr, "Corvane 2025");
    const QRegularExpression form("^Version \\d+\\.\\d+ \\(\\d+\\.\\d+\\.\\d+\\.\\d+\\)$");
    EXPECT_TRUE(form.match(about.lbVersion->text()).hasMatch())
        << about.lbVersion->text().toStdString();
    EXPECT_FALSE(about.lbVersion->text().startsWith("Version 0.0"));
    EXPECT_FALSE(about.imgIcon->pixmap().isNull());
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

TEST(OpenUrlDialog, OffersTheHistory)
{
    TfmURL dialog(nullptr, {"https://a.example/x.css", "b.example"});
    EXPECT_EQ(dialog.cbxURL->count(), 2);
    // A combo box selects its first entry when it is filled, so the address stays empty only if
    // the dialog clears that choice.
    EXPECT_TRUE(dialog.Address().isEmpty());
    dialog.cbxURL->setCurrentText("  https://c.example/  ");
    EXPECT_EQ(dialog.Address(), "https://c.example/");
}

class LayoutManager : public ShellFixture {};

// "Wide" has no .png and "Tall" has no .lmd, so removal must cope with a missing companion file.
// The files of "Tall" show that only the selected layout's name is affected.
TEST_F(LayoutManager, DeletingALayoutWithoutPreviewStillDeletesItsFiles)
{
    const QString folder = dir.filePath("layouts/");
    writeFile("layouts/Wide.lay");
    writeFile("layouts/Wide.lmd");
    writeFile("layouts/Tall.lay");
    writeFile("layouts/Tall.png");
    TfmLayouts dialog(nullptr, folder, {"Tall", "Wide"});
    // Row 1 is "Wide", as the list keeps the order of the names passed in.
    dialog.List->setCurrentRow(1);
    dialog.btnRemoveClick();
    EXPECT_FALSE(QFileInfo::exists(folder + "Wide.lay"));
    EXPECT_FALSE(QFileInfo::exists(folder + "Wide.lmd"));
    EXPECT_TRUE(QFileInfo::exists(folder + "Tall.lay"));
    ASSERT_EQ(dialog.List->count(), 1);
    EXPECT_EQ(dialog.List->item(0)->text(), "Tall");
}
