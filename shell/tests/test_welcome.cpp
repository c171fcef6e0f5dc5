/*
 * Exercises the welcome wizard and the layout helpers behind it against the settings and layouts
 * folder of the fixture. The tests put options and layout files in place first, because the wizard
 * takes them up while it is built and shown, and then drive its widgets directly, without an event
 * loop. What they check afterwards is the stored options and the bytes of the Default layout
 * files. One test runs the real modal entry point instead, and so has to close the dialog from a
 * timer.
 */
#include "ShellFixture.h"

#include "shell/common/mz_scaling.h"
#include "shell/wizards/frmWelcome.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>

using namespace shell;

class Welcome : public ShellFixture {
protected:
    QString layouts() const { return foundation::AppFolders.LayoutsFolder; }
    // The folder and the name are joined without a separator, so LayoutsFolder has to end in a
    // slash. An existing file of that name is replaced.
    void layoutFile(const QString &Name, const QByteArray &Bytes)
    {
        QDir().mkpath(layouts());
        QFile f(layouts() + Name);
        f.open(QIODevice::WriteOnly);
        f.write(Bytes);
    }
    // A missing file and an empty one both read as an empty array, so the tests compare against
    // contents that are not empty.
    QByteArray read(const QString &Name) const
    {
        QFile f(layouts() + Name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A wizard that never asks the desktop about associations.
    std::unique_ptr<TfmWelcome> wizard(const QStringList &Associated = {})
    {
        auto w = std::make_unique<TfmWelcome>();
        // Set before FormShow so that the list is filled from this answer. The names are captured
        // by value because the default argument is a temporary that is gone once the helper
        // returns, while the wizard keeps the function.
        w->IsAssociated = [Associated](const QString &E) { return Associated.contains(E); };
        w->FormShow();
        return w;
    }
};

// Normal is a complete layout here, so it could be copied; that no Default.lay appears shows that
// skipping copies nothing, just as the changed type and style stay out of the options.
TEST_F(Welcome, SkippingChangesNoOption)
{
    foundation::Options.Settings.UIStyle2 = 4;
    foundation::Options.Settings.DocType = "CSS";
    layoutFile("Normal.png", "png");
    layoutFile("Normal.lay", "lay");
    layoutFile("Normal.lmd", "lmd");
    auto w = wizard();
    w->cbxDocType->setCurrentText("PHP");
    w->StyleButtons[0]->setChecked(true);
    w->btnSkip->click();
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_EQ(foundation::Options.Settings.UIStyle2, 4);
    EXPECT_EQ(foundation::Options.Settings.DocType, "CSS");
    EXPECT_FALSE(QFileInfo::exists(layouts() + "Default.lay"));
}

// Styles 1 and 3 have no radio button. The wizard then opens with none checked, and finishing must
// leave the stored number alone instead of falling back to some button's style.
TEST_F(Welcome, OpensWithTheCurrentChoicesAndFinishingKeepsThem)
{
    const struct {
        int Style;
        const char *Checked; // nullptr: none
    } cases[] = {{0, "rbIfFlatBlue"},    {2, "rbIfFlatDark"}, {4, "rbIfModernBlue"},
                 {7, "rbIfClassicFlat"}, {1, nullptr},        {3, nullptr}};
    for (const auto &c : cases) {
        foundation::Options.Settings.UIStyle2 = c.Style;
        foundation::Options.Settings.DocType = "HTML";
        auto w = wizard();
        int checked = 0;
        for (QRadioButton *b : w->StyleButtons)
            if (b->isChecked()) {
                ++checked;
                EXPECT_EQ(b->objectName(), c.Checked) << c.Style;
            }
        EXPECT_EQ(checked, c.Checked ? 1 : 0) << c.Style;
        EXPECT_EQ(w->cbxDocType->currentText(), "HTML");
        // These steps lead from the first page to the finish page; the one Next after the loop is
        // what accepts the dialog.
        for (int i = 0; i < TfmWelcome::pgFinish; ++i)
            w->Next();
        w->Next();
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_EQ(foundation::Options.Settings.UIStyle2, c.Style);
        EXPECT_EQ(foundation::Options.Settings.DocType, "HTML");
    }
}

// The opening page has no caption and no way back, so the five captions belong to the five steps
// after it.
TEST_F(Welcome, PagesStepWithTheirCaptions)
{
    auto w = wizard();
    EXPECT_FALSE(w->btnBack->isEnabled());
    EXPECT_TRUE(w->lbTitle->text().isEmpty());
    const QStringList titles{"Step 1: Choose primary file type", "Step 2: Set file associations",
                             "Step 3: Choose workspace layout", "Step 4: Choose interface style",
                             "Finish"};
    for (const QString &t : titles) {
        w->Next();
        EXPECT_EQ(w->lbTitle->text(), t);
        EXPECT_TRUE(w->btnBack->isEnabled());
    }
    EXPECT_EQ(w->btnNext->text(), "&Finish");
    w->Back();
    EXPECT_EQ(w->Page(), TfmWelcome::pgStyle);
    EXPECT_EQ(w->btnNext->text(), "&Next >");
    // A button's place in StyleButtons is not its style number: button 1 stands for style 2.
    w->StyleButtons[1]->setChecked(true);
    w->Next();
    // The first of the two calls reaches the finish page again, the second one finishes and stores
    // the style.
    w->Next();
    EXPECT_EQ(foundation::Options.Settings.UIStyle2, 2);
}

// Extensions are listed in capitals, so the associated "php" is looked for as "PHP".
TEST_F(Welcome, AssociationsListTheOptionAndAddOnlyValidExtensions)
{
    foundation::Options.Files.Associations = "css,php,md";
    auto w = wizard({"php"});
    ASSERT_EQ(w->lvAssoc->count(), 3);
    QStringList checked;
    for (int i = 0; i < w->lvAssoc->count(); ++i)
        if (w->lvAssoc->item(i)->checkState() == Qt::Checked)
            checked << w->lvAssoc->item(i)->text();
    EXPECT_EQ(checked, QStringList({"PHP"}));
    EXPECT_FALSE(w->FlagNeedAssoc) << "filling the list is no change";

    // A wildcard, an empty text and a path separator are refused; the list and the change flag
    // must stay as they were.
    for (const char *bad : {"*", "a*b", "", "x/y"}) {
        w->edFileAssoc->setText(bad);
        EXPECT_FALSE(w->AddAssociation()) << bad;
    }
    EXPECT_EQ(w->lvAssoc->count(), 3);
    EXPECT_FALSE(w->FlagNeedAssoc);
    w->edFileAssoc->setText("vue");
    EXPECT_TRUE(w->AddAssociation());
    EXPECT_EQ(w->lvAssoc->count(), 4);
    EXPECT_TRUE(w->edFileAssoc->text().isEmpty());
    EXPECT_TRUE(w->FlagNeedAssoc);
    w->SetAllAssociations(false);
    for (int i = 0; i < w->lvAssoc->count(); ++i)
        EXPECT_EQ(w->lvAssoc->item(i)->checkState(), Qt::Unchecked);
}

// NoPreview lacks the picture and NoBars the .lay file, so neither is offered. The lower-case
// default pair adds no second entry beside the Default that leads the list.
TEST_F(Welcome, LayoutChoicesNeedAPreviewAndABarLayout)
{
    for (const char *f : {"Normal.png", "Normal.lay", "Wide.png", "Wide.lay", "NoPreview.lay",
                          "NoBars.png", "default.png", "default.lay"})
        layoutFile(f, "x");
    EXPECT_EQ(WizardLayoutChoices(layouts()), QStringList({"Default", "Normal", "Wide"}));
    auto w = wizard();
    // Normal is preselected although Default stands before it.
    EXPECT_EQ(w->cbxLayouts->currentText(), "Normal");
    EXPECT_TRUE(w->cbxLayouts->isEnabled());
}

TEST_F(Welcome, OnlyTheDefaultLayoutLeavesTheBoxDisabled)
{
    auto w = wizard();
    EXPECT_EQ(w->cbxLayouts->count(), 1);
    EXPECT_FALSE(w->cbxLayouts->isEnabled());
}

// The refused copies run first, while Default still holds the old contents, so a copy of just one
// half would show.
TEST_F(Welcome, ACompleteLayoutIsCopiedAsTheDefault)
{
    layoutFile("Default.lay", "old lay");
    layoutFile("Default.lmd", "old lmd");
    layoutFile("Wide.lay", "[Bar]\r\nLargeIcons=1\r\nVisible=1\r\n");
    layoutFile("Wide.lmd", "<docks/>");
    layoutFile("Half.lay", "half");
    layoutFile("Half.lmd", "");
    layoutFile("Bare.lmd", "<docks/>");

    // Missing or empty halves copy nothing at all.
    EXPECT_FALSE(CopyLayoutAsDefault(layouts(), "Half", 96));
    EXPECT_FALSE(CopyLayoutAsDefault(layouts(), "Bare", 96));
    EXPECT_EQ(read("Default.lay"), "old lay");
    EXPECT_EQ(read("Default.lmd"), "old lmd");

    ASSERT_TRUE(CopyLayoutAsDefault(layouts(), "Wide", 96));
    EXPECT_EQ(read("Default.lay"), "[Bar]\r\nLargeIcons=1\r\nVisible=1\r\n");
    EXPECT_EQ(read("Default.lmd"), "<docks/>");
    // On a 144-DPI screen the toolbars lose their large icons.
    ASSERT_TRUE(CopyLayoutAsDefault(layouts(), "Wide", 144));
    // Only the LargeIcons value changes, from 1 to 0; the line ends, the other keys and the source
    // file stay as they were.
    EXPECT_EQ(read("Default.lay"), "[Bar]\r\nLargeIcons=0\r\nVisible=1\r\n");
    EXPECT_EQ(read("Wide.lay"), "[Bar]\r\nLargeIcons=1\r\nVisible=1\r\n");
}

TEST_F(Welcome, FinishingWithDefaultKeepsTheExistingLayout)
{
    layoutFile("Default.lay", "old lay");
    layoutFile("Default.lmd", "old lmd");
    for (const char *f : {"Wide.png", "Wide.lay", "Wide.lmd"})
        layoutFile(f, "wide");
    auto w = wizard();
    // Entry 0 is Default, the layout that is already in place.
    w->cbxLayouts->setCurrentIndex(0);
    w->Finish();
    EXPECT_EQ(read("Default.lay"), "old lay");
    w = wizard();
    w->cbxLayouts->setCurrentText("Wide");
    // Pins the density to 96 so that the copy does not depend on the screen the test runs on; it
    // is set back to 0 right after Finish.
    SetPixelsPerInchOverride(96);
    w->Finish();
    SetPixelsPerInchOverride(0);
    EXPECT_EQ(read("Default.lay"), "wide");
    EXPECT_EQ(read("Default.lmd"), "wide");
}

TEST_F(Welcome, TheWizardComesOnlyOnceEvenWhenItIsNotFinished)
{
    // Queued before the wizard runs because that call holds the test until the dialog closes; the
    // timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        if (auto *w = qobject_cast<TfmWelcome *>(QApplication::activeModalWidget()))
            w->btnSkip->click();
    });
    RunWelcomeWizard(nullptr);
    foundation::TRegistryAPI reg(false);
    ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(foundation::kOptionsKey) + "General", false));
    EXPECT_FALSE(reg.ReadBool("ShowWelcome"));
}
