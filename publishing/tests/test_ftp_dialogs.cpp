// The FTP client's small forms: the rules between their controls.

#include "publishing/dialogs/ftpdialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace publishing;

namespace {

// Joins the boxes, in the order of F.Boxes, into one string of ones and zeros, so that a failed
// comparison shows the whole mode.
QString boxes(const TfrmChmod &F)
{
    QString s;
    for (QCheckBox *b : F.Boxes)
        s += b->isChecked() ? '1' : '0';
    return s;
}

TEST(ChmodForm, DigitsAndBoxesFollowEachOther)
{
    const struct {
        // A decimal int whose digits are read as the octal mode: 421 gives 100, 010, 001. Don't
        // write 0644 here, as C++ would make that 420. Short values fill from the right, so 7 sets
        // just the last three boxes.
        int value;
        const char *expected;
    } cases[] = {{644, "110100100"}, {755, "111101101"}, {0, "000000000"},
                 {7, "000000111"},   {777, "111111111"}, {421, "100010001"}};
    for (const auto &c : cases) {
        TfrmChmod f;
        f.SetChmod(c.value);
        EXPECT_EQ(boxes(f), c.expected) << c.value;
    }
    TfrmChmod f;
    f.edChmod->setText("644");
    EXPECT_EQ(boxes(f), "110100100");
    // The owner's 6 is 4 + 2; losing the 2 turns 644 into 444.
    f.Boxes[1]->click(); // owner write off
    EXPECT_EQ(f.edChmod->text(), "444");
    // After 444 these three are the only boxes still checked, so each click clears one.
    for (int i : {0, 3, 6})
        f.Boxes[i]->click(); // nothing left for anyone
    EXPECT_EQ(f.edChmod->text(), "0");
    // Only octal digits get in.
    f.edChmod->clear();
    // Sent as key events because QLineEdit::setText bypasses a validator.
    QTest::keyClicks(f.edChmod, "8a5");
    EXPECT_EQ(f.edChmod->text(), "5");
}

TEST(BookmarkForm, MovingAndDeletingKeepASelection)
{
    TfrmBookmarks f;
    f.WorkItems = {"/a", "/b", "/c"};
    f.Fill();
    f.List->setCurrentRow(1);
    f.DeleteSelected();
    EXPECT_EQ(f.WorkItems, (QStringList{"/a", "/c"}));
    EXPECT_EQ(f.List->currentRow(), 1) << "the former third is selected";
    f.DeleteSelected();
    EXPECT_EQ(f.WorkItems, (QStringList{"/a"}));
    EXPECT_EQ(f.List->currentRow(), 0) << "the new last is selected";
    // The one remaining row is both first and last, so neither direction is open.
    EXPECT_FALSE(f.btnUp->isEnabled());
    EXPECT_FALSE(f.btnDown->isEnabled());

    f.WorkItems = {"/a", "/b", "/c"};
    f.Fill();
    f.List->setCurrentRow(2);
    f.MoveSelected(-1);
    EXPECT_EQ(f.WorkItems, (QStringList{"/a", "/c", "/b"}));
    EXPECT_EQ(f.List->currentRow(), 1);
    f.MoveSelected(-1);
    f.MoveSelected(-1); // already first: nothing
    EXPECT_EQ(f.WorkItems, (QStringList{"/c", "/a", "/b"}));
    EXPECT_FALSE(f.btnUp->isEnabled());
}

TEST(OptionsForm, ExtensionsAndProxyPanels)
{
    TfrmOptions f;
    TFtpOptionsFormValues v;
    v.Extensions = {"CSS", "HTML"};
    v.ListFilter = "-al";
    f.SetValues(v);
    f.edExtension->setText("css");
    f.AddExtension();
    EXPECT_EQ(f.lbExtensions->count(), 2) << "listed already, in any case";
    f.edExtension->setText("SVG");
    f.AddExtension();
    EXPECT_EQ(f.Values().Extensions, (QStringList{"CSS", "HTML", "SVG"}));
    EXPECT_TRUE(f.edExtension->text().isEmpty());

    f.rbSocksProxy->setChecked(true);
    // The form is never shown, so isVisible would be false for both panels; isHidden reports each
    // panel's own state.
    EXPECT_TRUE(f.pnProxy->isHidden());
    EXPECT_FALSE(f.pnSocks->isHidden());
    // SOCKS5 comes first so that the box is checked before the switch to SOCKS4, which must both
    // clear and disable it.
    f.rbSocks5->setChecked(true);
    f.cbSocksAuth->setChecked(true);
    EXPECT_TRUE(f.cbSocksAuth->isEnabled());
    f.rbSocks4->setChecked(true);
    EXPECT_FALSE(f.cbSocksAuth->isChecked());
    EXPECT_FALSE(f.cbSocksAuth->isEnabled());
    f.rbFtpProxy->setChecked(true);
    EXPECT_FALSE(f.pnProxy->isHidden());
    EXPECT_TRUE(f.pnSocks->isHidden());
    EXPECT_EQ(f.Values().ProxyRadio, 1);
}

} // namespace
