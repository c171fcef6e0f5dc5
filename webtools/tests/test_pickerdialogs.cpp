// The colour picker, the font picker, the image combo box and the box
// dialog as a user drives them: typed text, fields, grids, formats, the
// screen picker, favourites and web fonts.

#include "shell/tests/ShellFixture.h"

#include "webtools/boxdialog/frmCssBox.h"
#include "webtools/pickers/frmColorPicker.h"
#include "webtools/pickers/frmSelectFont.h"
#include "webtools/pickers/kvimagecombo.h"

#include "foundation/colorutils.h"
#include "foundation/datafiles.h"
#include "shell/services.h"
#include "testing/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace webtools;

namespace {

// Drives the dialogs in-process: a test usually builds a form on the stack, hands it a start value
// (SetIncoming, or FCode followed by FormShow), works its widgets and reads back ResultText,
// NewColor or FCode. Where a mouse would normally cause a signal or event, the test often sends it
// by hand, so that few forms have to be shown. The fixture points the palettes and the web font
// catalogue at known files through static setters, which must happen before a form is built. The
// last format, the recent colours and the favourites outlive a form, and some tests build a second
// one to see them again.
class PickerDialogs : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        foundation::SetColorNamesFile(testing_support::dataDir() + "/colors.ini");
        // Three colours in two columns leave the last row half full, so the grid has to cope with
        // a count that does not fill its rows.
        TfmColorPickerEx::SetPalettesFile(writeFile("colors.ini", "[Palettes]\nTiny\n\n"
                                                                  "[Tiny]\n%cols=2\n%rows=2\n"
                                                                  "FF0000\n00FF00\n0000FF\n"));
        TfmCssSelectFont::SetCatalogueFile(testing_support::dataDir() + "/webfonts.json");
    }
    void TearDown() override
    {
        // These paths are static and outlive the forms, so they are reset here, before the base
        // fixture goes down, and do not carry over into the next test.
        TfmColorPickerEx::SetPalettesFile(QString());
        TfmCssSelectFont::SetCatalogueFile(QString());
        ShellFixture::TearDown();
    }
    static void type(QLineEdit *Edit, const QString &Text)
    {
        // Selecting first makes the first key replace the old text. The keys arrive one by one, so
        // the form also sees each unfinished stage, such as "b" and "bl" on the way to "bluish".
        Edit->selectAll();
        QTest::keyClicks(Edit, Text);
    }
    // A whole value given at once, as pasting does.
    static void paste(QLineEdit *Edit, const QString &Text)
    {
        Edit->setText(Text);
        // setText emits textChanged but not textEdited, which stands for an edit by the user, so
        // it is emitted here. The form then sees "400" in one go; typed, it would pass through 4
        // and 40, which are hues in range and could change the colour.
        emit Edit->textEdited(Text);
    }
};

TEST_F(PickerDialogs, ColourComesBackInTheFormatItCameIn)
{
    TfmColorPickerEx form(nullptr);
    form.SetIncoming("rgba(255, 0, 0, 0.5)");
    EXPECT_EQ(form.cbxResultType->currentIndex(), cfRgba);
    EXPECT_EQ(form.edA->text(), "0.5");
    EXPECT_EQ(form.ResultText(), "rgba(255, 0, 0, 0.5)");

    TfmColorPickerEx named(nullptr);
    named.SetIncoming("red");
    // A colour name is read as a colour but does not switch the format to names: the list stays on
    // hex and the name goes to its own field.
    EXPECT_EQ(named.cbxResultType->currentIndex(), cfHex);
    EXPECT_EQ(named.edName->text(), "red");
    named.cbxResultType->setCurrentIndex(cfHexNames);
    EXPECT_EQ(named.ResultText(), "red");
    // With the names format still chosen, a colour that has no name is given out in hex.
    named.UpdateGui("#123456", true);
    EXPECT_EQ(named.ResultText(), "#123456");

    // A colour with alpha keeps it when the format changes.
    TfmColorPickerEx alpha(nullptr);
    alpha.SetIncoming("#FF000080");
    alpha.cbxResultType->setCurrentIndex(cfRgba);
    // The alpha byte 0x80 is 128, and 128 / 255 = 0.50196, which is written with three decimals as
    // 0.502. Going back to hex must give 80 again.
    EXPECT_EQ(alpha.ResultText(), "rgba(255, 0, 0, 0.502)");
    alpha.cbxResultType->setCurrentIndex(cfHex);
    EXPECT_EQ(alpha.ResultText(), "#FF000080");
}

TEST_F(PickerDialogs, TextThatIsNoColourKeepsThePreviousColour)
{
    TfmColorPickerEx form(nullptr);
    form.SetIncoming("#336699");
    type(form.edColor, "bluish");
    // The channels run from 0 to 255 but alpha from 0 to 1, so the last 1 means opaque.
    EXPECT_EQ(form.NewColor(), (TCssColor{0x33, 0x66, 0x99, 1}));
    EXPECT_TRUE(form.lbStatus->text().contains("not a colour"))
        << form.lbStatus->text().toStdString();
    // OK never hands back the text that is no colour.
    EXPECT_EQ(form.ResultText(), "#336699");
    // Valid text clears the message, fills the number fields and sets the format of the result
    // too: it comes back as hsl although the form started in hex.
    type(form.edColor, "hsl(0, 100%, 50%)");
    EXPECT_TRUE(form.lbStatus->text().isEmpty());
    EXPECT_EQ(form.NewColor(), (TCssColor{255, 0, 0, 1}));
    EXPECT_EQ(form.ResultText(), "hsl(0, 100%, 50%)");
    EXPECT_EQ(form.edR->text(), "255");

    // A start text that is no colour starts from the picker's own.
    TfmColorPickerEx bad(nullptr);
    // A CSS variable has no value the picker could work out, so the result is a plain colour and
    // not the text that came in.
    bad.SetIncoming("var(--brand)");
    EXPECT_EQ(bad.ResultText(), "#CC0000");
}

TEST_F(PickerDialogs, TheCompactPickerSaysATypedAlphaIsNotKept)
{
    // The picker of a colour number, as the swatches of the preferences
    // and the page wizard open it.
    QString said;
    // PickColorValue does not return until its dialog closes, so the user's part is queued
    // beforehand and runs in the dialog's own event loop. Without the accept at its end the call
    // would go on waiting.
    QTimer::singleShot(0, [&] {
        // The dialog is created inside PickColorValue and no pointer to it is handed out, so it is
        // looked up among the visible top-level windows.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *form = qobject_cast<TfmColorPickerEx *>(w); form && form->isVisible()) {
                type(form->edColor, "rgba(51,102,153,0.5)");
                // The message is copied while the dialog still exists; by the time PickColorValue
                // has returned, the form can no longer be asked.
                said = form->lbStatus->text();
                form->accept();
            }
    });
    int colour = foundation::MakeColorRGB(0xCC, 0, 0);
    ASSERT_TRUE(PickColorValue(nullptr, colour));
    // 51, 102 and 153 are 0x33, 0x66 and 0x99. The colour number has room for these three channels
    // only, so the 0.5 is dropped and the message has to name both the colour kept and the alpha
    // lost.
    EXPECT_EQ(colour, foundation::MakeColorRGB(0x33, 0x66, 0x99));
    EXPECT_TRUE(said.contains("not kept") && said.contains("#336699") && said.contains("0.5"))
        << said.toStdString();

    // An opaque colour has nothing to say.
    TfmColorPickerEx compact(nullptr, true);
    compact.SetIncoming("#336699");
    type(compact.edColor, "rgb(1, 2, 3)");
    EXPECT_TRUE(compact.lbStatus->text().isEmpty()) << compact.lbStatus->text().toStdString();
}

TEST_F(PickerDialogs, NumberFieldsOutOfRange)
{
    TfmColorPickerEx form(nullptr);
    form.SetIncoming("#336699");
    const TCssColor before = form.NewColor();
    paste(form.edH, "400");
    EXPECT_EQ(form.NewColor(), before);
    // #336699 has hue 210, so the 0 is a correction made in the field alone. The same goes for the
    // saturation, where 150 is cut to 100 while the colour stays as it was.
    EXPECT_EQ(form.edH->text(), "0");
    paste(form.edS, "150");
    EXPECT_EQ(form.NewColor(), before);
    EXPECT_EQ(form.edS->text(), "100");
    paste(form.edR, "300");
    EXPECT_EQ(form.NewColor(), before);
    // The red field behaves differently from hue and saturation: it returns to the channel of the
    // current colour, 0x33 = 51, and not to the nearest limit.
    EXPECT_EQ(form.edR->text(), "51");
    // In range they make the colour, and Up steps by one.
    paste(form.edR, "255");
    EXPECT_EQ(form.NewColor().R, 255);
    form.edG->setFocus();
    // Green goes from 0x66 to 0x67 and the red of 255 pasted before stays, which gives #FF6799.
    QTest::keyClick(form.edG, Qt::Key_Up);
    EXPECT_EQ(form.NewColor().G, 0x67);
    EXPECT_EQ(form.ResultText(), "#FF6799");
}

TEST_F(PickerDialogs, GridsPaletteAndExtraColours)
{
    TfmColorPickerEx form(nullptr);
    form.SetIncoming("#000000");
    // Choosing the palette by its text fills the main grid from the file that SetUp wrote. Cells
    // count from 0, so cell 1 is the second colour, 00FF00.
    form.cbxPalette->setCurrentText("Tiny");
    ASSERT_EQ(form.ColorGrid->Colors().size(), 3);
    EXPECT_EQ(form.ColorGrid->Columns(), 2);
    form.ColorGrid->Select(1);
    EXPECT_EQ(form.ResultText(), "#00FF00");

    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << foundation::ColorToHex(foundation::MakeColorRGB(i, 0, 0));
    form.LoadExtraColors(many.join('\n'), 1);
    // 200 lines go in and 151 colours are taken, so a long list is cut off. The order is kept:
    // line i is the red value i, and cell 5 gives #050000.
    EXPECT_EQ(form.ColorGrid1->Colors().size(), 151);
    EXPECT_EQ(form.ColorGrid1->Columns(), 24);
    EXPECT_EQ(form.ColorGrid1->CellSize(), 11);
    form.ColorGrid1->Select(5);
    // The grids share one selection: picking in an extra grid clears the main one, where -1 means
    // that nothing is selected.
    EXPECT_EQ(form.ColorGrid->Selected(), -1);
    EXPECT_EQ(form.ResultText(), "#050000");
    // Lines that are no colour are not offered.
    form.LoadExtraColors("red\nnot a colour\n#abc", 2);
    // The name and the three-digit hex both count as colours; of the three lines only the middle
    // one is left out.
    EXPECT_EQ(form.ColorGrid2->Colors().size(), 2);
}

TEST_F(PickerDialogs, ProjectColourScanRunsUntilStoppedOrClosed)
{
    // The project is chosen before SetLayout runs, and the refresh button is then expected to be
    // on view.
    foundation::Options.Settings.SelectedProject = "Shop";
    TfmColorPickerEx form(nullptr);
    form.SetIncoming("#000000");
    form.SetLayout();
    EXPECT_FALSE(form.btnRefresh->isHidden());
    int runs = 0;
    std::function<void(bool &)> during;
    // The hook runs inside btnRefresh->click(), so runs and the grid can be checked as soon as
    // click returns. Cancelled is a reference to the form's flag: a nested click or a close
    // changes it while the hook is still running, and the hook answers with no colours.
    shell::Hooks().Publishing.ScanProjectColors = [&](const QString &Project, bool &Cancelled) {
        ++runs;
        EXPECT_EQ(Project, "Shop");
        EXPECT_FALSE(Cancelled);
        EXPECT_EQ(form.btnRefresh->text(), "Stop");
        // The scan hands events on: what the user does meanwhile arrives here.
        if (during)
            during(Cancelled);
        return Cancelled ? QString() : QStringLiteral("#112233\n#445566\n");
    };

    // A second click stops the scan, and the grid keeps what it had.
    during = [&](bool &Cancelled) {
        // This click comes from within the first one. It must only raise the flag; runs staying at
        // 1 shows that the hook was not entered again.
        form.btnRefresh->click();
        EXPECT_TRUE(Cancelled);
        EXPECT_EQ(runs, 1) << "a click while scanning must not start another scan";
    };
    form.btnRefresh->click();
    EXPECT_EQ(form.btnRefresh->text(), "Refresh");
    EXPECT_TRUE(form.ColorGrid2->Colors().isEmpty());

    // An empty function is skipped by the hook, so this scan runs through and returns its two
    // colours.
    during = nullptr;
    form.btnRefresh->click();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(form.ColorGrid2->Colors().size(), 2);
    EXPECT_FALSE(form.ColorGrid2->isHidden());

    // Closing the dialog ends a running scan.
    during = [&](bool &Cancelled) {
        form.reject();
        EXPECT_TRUE(Cancelled);
    };
    form.btnRefresh->click();
    EXPECT_EQ(runs, 3);
    // The hook refers to local variables of this test, so it must be taken out before they go; a
    // later scan would otherwise call into objects that no longer exist.
    shell::Hooks().Publishing.ScanProjectColors = nullptr;
}

TEST_F(PickerDialogs, FormatAndRecentColoursAreRemembered)
{
    {
        TfmColorPickerEx form(nullptr);
        form.SetIncoming("hsl(1, 2%, 3%)");
        // The form is cancelled and destroyed before the next one is built, so the hsl format
        // found there was stored without an OK.
        form.reject();
    }
    TfmColorPickerEx form(nullptr);
    form.SetIncoming("");
    EXPECT_EQ(form.cbxResultType->currentIndex(), cfHsl);

    TfmColorPickerEx::AddRecentColor("rgba(1, 2, 3, 0.5)");
    TfmColorPickerEx::AddRecentColor("nonsense");
    TfmColorPickerEx::AddRecentColor("#abcdef");
    TfmColorPickerEx::AddRecentColor("rgba(1, 2, 3, 0.5)");
    // Four calls leave two entries: text that is no colour is dropped, a repeated colour is listed
    // once, and the colour of the last call stands first.
    EXPECT_EQ(TfmColorPickerEx::RecentColors(), QStringList({"rgba(1, 2, 3, 0.5)", "#abcdef"}));
    TfmColorPickerEx again(nullptr);
    ASSERT_EQ(again.RecentGrid->Colors().size(), 2);
    again.RecentGrid->Select(0);
    EXPECT_NEAR(again.NewColor().Alpha, 0.5, 0.001);
}

TEST_F(PickerDialogs, WheelAndSlider)
{
    int h, s;
    // The results come back through h and s, with s from 0 to 255. For a size of 275 the centre is
    // (137, 137); it has no direction, so only the saturation is checked there.
    HueSaturationAt(275, QPoint(137, 137), h, s);
    EXPECT_EQ(s, 0);
    HueSaturationAt(275, QPoint(274, 137), h, s);
    // The right edge is where the circle of hues closes, so 0 and 360 are equally good.
    EXPECT_EQ(h % 360, 0);
    EXPECT_GE(s, 254);
    HueSaturationAt(275, QPoint(0, 0), h, s); // outside the circle
    // The corner lies about 194 pixels from the centre, beyond the radius of 137, so the
    // saturation stops at 255 while the hue still follows the direction. Hues run anticlockwise
    // from the right: 90 at the top, 135 at the upper left.
    EXPECT_EQ(h, 135);
    EXPECT_EQ(s, 255);
    HueSaturationAt(275, QPoint(137, 0), h, s); // above the centre
    EXPECT_EQ(h, 90);
    // The way back from hue and saturation to a point: hue 0 at full saturation lands on the right
    // edge, the same point as above.
    EXPECT_EQ(HSVMarkerPoint(275, 0, 255), QPoint(274, 137));
    // The top of the slider is the light end. With the flag set the ends are held at 98 and 2;
    // without it the top reaches 100.
    EXPECT_EQ(TLightnessSlider::LightnessAt(0, 149, true), 98);
    EXPECT_EQ(TLightnessSlider::LightnessAt(0, 149, false), 100);
    EXPECT_EQ(TLightnessSlider::LightnessAt(149, 149, true), 2);
    // Red lies to the right of the centre on the wheel's picture.
    const QImage wheel = MakeHSVWheel(101, 255, Qt::white);
    // x = 99 is 49 pixels from the centre at 50, just inside the edge. The saturation there is
    // about 49/50, which leaves green and blue near 5, hence the limit of 10 and not 0.
    const QColor right = wheel.pixelColor(99, 50);
    EXPECT_EQ(right.red(), 255);
    EXPECT_LT(right.green(), 10);
    EXPECT_LT(right.blue(), 10);
    EXPECT_EQ(wheel.pixelColor(50, 50), QColor(255, 255, 255));
    EXPECT_EQ(wheel.pixelColor(0, 0), QColor(Qt::white)); // outside: background

    TfmColorPickerEx form(nullptr);
    form.SetIncoming("#FF0000");
    // The wheel reports only hue and saturation. Hue 240 at full saturation turns the red start
    // colour into pure blue.
    emit form.ImageHS->picked(240, 255);
    EXPECT_EQ(form.ResultText(), "#0000FF");
}

TEST_F(PickerDialogs, ScreenPicker)
{
    QString why;
    // The tests run offscreen: there is no screen to read, and it says so.
    EXPECT_FALSE(TfmColorPickerScreen::Available(&why));
    EXPECT_FALSE(why.isEmpty());
    TfmColorPickerEx form(nullptr);
    form.SetIncoming("#123456");
    form.btnSelectClick();
    EXPECT_EQ(form.lbStatus->text(), why);
    EXPECT_EQ(form.ResultText(), "#123456");

    QImage desk(40, 30, QImage::Format_RGB32);
    desk.fill(Qt::black);
    // A single odd pixel on black, with different x and y, makes a pick that is one pixel off or
    // has its axes swapped come out black.
    desk.setPixelColor(7, 9, QColor(1, 2, 3));
    {
        TfmColorPickerScreen screen;
        // A picture of the same size as the given area stands in for the desktop, so widget
        // positions and picture pixels match one to one.
        screen.SetDesktop(desk, QRect(0, 0, 40, 30));
        screen.show();
        QTest::mouseMove(&screen, QPoint(7, 9));
        QTest::mouseClick(&screen, Qt::LeftButton, {}, QPoint(7, 9));
        EXPECT_EQ(screen.result(), QDialog::Accepted);
        EXPECT_EQ(screen.Picked, QColor(1, 2, 3));
    }
    {
        TfmColorPickerScreen screen;
        screen.SetDesktop(desk, QRect(0, 0, 40, 30));
        screen.show();
        QTest::keyClick(&screen, Qt::Key_Escape);
        EXPECT_EQ(screen.result(), QDialog::Rejected);
        // A cancelled pick leaves the colour invalid, which tells it apart from a picked black.
        EXPECT_FALSE(screen.Picked.isValid());
    }
}

TEST_F(PickerDialogs, FontStackFromGenericsAndWebFonts)
{
    TfmCssSelectFont form(nullptr);
    form.FCode = "Georgia, serif";
    // FormShow is called directly because the dialog is never shown; it moves FCode into the
    // fields. The way back into FCode is accept, further down.
    form.FormShow();
    emit form.cbxGeneric->itemClicked(form.cbxGeneric->item(4)); // monospace
    // A stack keeps one generic family at its end, so monospace takes the place of serif and is
    // not added after it.
    EXPECT_EQ(form.edFonts->text(), "Georgia, monospace");

    // The installed fonts of the stack are listed in blue, the others as usual;
    // checking one adds it and colours it.
    ASSERT_GT(form.cbxFonts->count(), 0);
    QListWidgetItem *font = form.cbxFonts->item(0);
    // An item with no colour of its own has no foreground data. Unchecking must bring it back to
    // that state, not merely to a dark colour.
    EXPECT_FALSE(font->data(Qt::ForegroundRole).isValid());
    font->setCheckState(Qt::Checked);
    EXPECT_TRUE(form.edFonts->text().contains(font->text()));
    EXPECT_EQ(font->foreground().color(), TfmCssSelectFont::CheckedFontColor());
    font->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(font->data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(form.edFonts->text(), "Georgia, monospace");

    form.edFonts->setText("");
    form.PickWebFont("Open Sans");
    // A family name with a space is put in quotes in the stack, while the import address writes
    // the space as a plus sign. The inserted name stays selected, so another pick would replace
    // it.
    EXPECT_EQ(form.edFonts->text(), "\"Open Sans\"");
    EXPECT_EQ(form.edFonts->selectedText(), "\"Open Sans\"");
    EXPECT_EQ(form.edGoogleCode->text(),
              "@import url(https://fonts.googleapis.com/css?family=Open+Sans);");
    EXPECT_FALSE(form.pnlCode->isHidden());
    ASSERT_GT(form.lstStyles->count(), 1);
    form.PickWebFontStyles({"regular", "700"});
    EXPECT_EQ(form.edGoogleCode->text(),
              "@import url(https://fonts.googleapis.com/css?family=Open+Sans:regular,700);");
    // With a selection the family replaces it.
    form.edFonts->setText("Arial, serif");
    // Five characters from the start cover just "Arial"; the comma and the generic family after it
    // must survive the pick.
    form.edFonts->setSelection(0, 5);
    form.PickWebFont("Lora");
    EXPECT_EQ(form.edFonts->text(), "Lora, serif");
    form.accept();
    EXPECT_EQ(form.FCode, "Lora, serif");
    // The styles chosen for Open Sans are gone: picking another family starts its import without
    // any.
    EXPECT_EQ(form.WebFontCode(), "@import url(https://fonts.googleapis.com/css?family=Lora);");
    form.cbAddGoogleCode->setChecked(false);
    EXPECT_EQ(form.WebFontCode(), "");
}

TEST_F(PickerDialogs, FavouritesAreKeptAsEditedEvenOnCancel)
{
    {
        foundation::TMemDataFile ini(TfmCssSelectFont::FavouritesFile());
        ini.WriteValue("Fonts", "a, b");
        ini.WriteValue("Fonts", "\"c d\", e");
        // The values are only held in memory until UpdateFile writes them, and this must happen
        // before the form reads the favourites.
        ini.UpdateFile();
    }
    TfmCssSelectFont form(nullptr);
    form.FormShow();
    ASSERT_EQ(form.cbxPresets->count(), 2);
    form.cbOnlyFavorites->setChecked(true);
    // Only catalogue families among the favourites' fonts are listed; none here.
    EXPECT_EQ(form.lstWebFonts->count(), 0);
    form.cbxPresets->setCurrentRow(0);
    // setCurrentRow does not emit itemClicked, so both are needed: the row marks the favourite
    // that Delete removes, and the signal puts its text into the field.
    emit form.cbxPresets->itemClicked(form.cbxPresets->item(0));
    EXPECT_EQ(form.edFonts->text(), "a, b");
    form.btnDelete->click();
    form.edFonts->setText("Lora, serif");
    form.btnAdd->click();
    form.reject();
    // The file is read afresh after the reject: the deleted line is gone, and the new one follows
    // the favourite that was left alone.
    const foundation::TMemDataFile ini(TfmCssSelectFont::FavouritesFile());
    QStringList lines;
    ini.ReadSectionValues("Fonts", lines);
    EXPECT_EQ(lines, QStringList({"\"c d\", e", "Lora, serif"}));

    TfmCssSelectFont again(nullptr);
    again.FormShow();
    again.cbOnlyFavorites->setChecked(true);
    ASSERT_EQ(again.lstWebFonts->count(), 1);
    // Of the fonts in the two favourites left, only Lora is in the catalogue. The family name is
    // read from the item's user data.
    EXPECT_EQ(again.lstWebFonts->item(0)->data(Qt::UserRole).toString(), "Lora");
}

TEST_F(PickerDialogs, ImageCombo)
{
    TKvImageCombo combo;
    EXPECT_EQ(combo.property("Version").toString(), "TKvImageCombo v1.0");
    combo.setProperty("Version", "something else");
    // Writing to the property has no effect; the version text stays fixed.
    EXPECT_EQ(combo.Version(), "TKvImageCombo v1.0");
    QPixmap pm(16, 12);
    pm.fill(Qt::red);
    combo.SetImageList({pm, pm});
    // The pictures are 16 wide and 12 high, so the item height is not simply the picture height.
    EXPECT_EQ(combo.ItemHeight(), 16);
    combo.SetItems({"linear", "radial"});
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_FALSE(combo.itemIcon(1).isNull());
    combo.SetItems({});
    // Filling the list selects its first item; emptying it leaves no selection, which is -1.
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST_F(PickerDialogs, BoxDialogFieldsAndShadowMode)
{
    TfmCssBox form(nullptr);
    // Three margin values follow the CSS order top, sides, bottom, so left is 2 and the output
    // spells out all four as 1px 2px 3px 2px.
    form.FCode = "margin=1px 2px 3px\nborder=2px inset #ccc\nborder-radius=10px / 20px";
    form.FormShow();
    EXPECT_EQ(form.edMargin[bsTop]->text(), "1");
    EXPECT_EQ(form.edMargin[bsLeft]->text(), "2");
    EXPECT_EQ(form.edBorder2[bsAll]->text(), "2");
    EXPECT_EQ(form.cbxBorderStyle[bsAll]->currentText(), "inset");
    // A radius with a slash has two values for a corner; its panel is hidden, and no radius shows
    // up in the output below.
    EXPECT_TRUE(form.pnlRadius->isHidden());
    // The two pages' border widths are one value.
    form.edBorder[bsTop]->setText("4");
    EXPECT_EQ(form.edBorder2[bsTop]->text(), "4");
    // Up and Down step the whole number.
    form.edWidth->setText("9.5px");
    QTest::keyClick(form.edWidth, Qt::Key_Up);
    // The step counts from the whole part: 9.5 becomes 9 + 1 = 10. The unit leaves the field, yet
    // the output still has 10px.
    EXPECT_EQ(form.edWidth->text(), "10");
    const QString out = form.GenerateOutput();
    EXPECT_TRUE(out.contains("margin=1px 2px 3px 2px\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("border=2px inset #ccc\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("width=10px\n")) << out.toStdString();
    EXPECT_FALSE(out.contains("radius")) << out.toStdString();
    EXPECT_TRUE(form.FStyleData.contains("border-top-width=4px")) << form.FStyleData.toStdString();

    TfmCssBox shadow(nullptr, true);
    // In shadow mode FCode is the bare value, without the "name=" that the full dialog uses.
    shadow.FCode = "inset 2px 2px 5px #000";
    shadow.FormShow();
    EXPECT_FALSE(shadow.MainTabs->isTabVisible(0));
    EXPECT_EQ(shadow.MainTabs->currentIndex(), 2);
    EXPECT_TRUE(shadow.cbInset->isChecked());
    EXPECT_EQ(shadow.edBlur->text(), "5");
    shadow.edX->setText("0");
    shadow.edY->setText("0");
    shadow.edBlur->setText("");
    shadow.accept();
    // With no offset and no blur there is no shadow to write, so the result is empty even though
    // inset is still ticked.
    EXPECT_EQ(shadow.FCode, "");
}

// The mouse over a part of the box picture picks it out in light blue with
// white fields; the other parts keep their colours, their fields with them.
TEST_F(PickerDialogs, BoxPictureLightsUpThePartUnderTheMouse)
{
    TfmCssBox form(nullptr);
    form.FormShow();
    form.resize(640, 720);
    // This form has to be shown and its events processed, because the test reads pixels from the
    // laid-out parts.
    form.show();
    auto *margin = form.findChild<QFrame *>("shMargin");
    auto *padding = form.findChild<QFrame *>("shPadding");
    auto *content = form.findChild<QFrame *>("shContent");
    // findChild gives null for a name it does not find, so the pointers are checked before they
    // are used.
    ASSERT_TRUE(margin && padding && content);
    QCoreApplication::processEvents();
    // A corner of a part where no field lies shows its background.
    const auto back = [](QFrame *Shape) {
        return Shape->grab().toImage().pixelColor(3, Shape->height() - 4);
    };
    const auto base = [](QLineEdit *Field) { return Field->palette().color(QPalette::Base); };
    const QColor marginColour = back(margin), paddingColour = back(padding);
    EXPECT_EQ(marginColour, QColor(0xF9, 0xCC, 0x9D));
    EXPECT_EQ(base(form.edMargin[bsTop]), marginColour);
    EXPECT_EQ(base(form.edPadding[bsLeft]), paddingColour);
    const QColor lit(0xDA, 0xE7, 0xF3);

    // Into a field of the margin: the margin lights up.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    // sendEvent delivers at once and without a real mouse, so the effect can be checked on the
    // next line. The same event object serves for the padding later.
    QCoreApplication::sendEvent(form.edMargin[bsTop], &enter);
    EXPECT_EQ(form.HoveredShape(), margin);
    EXPECT_EQ(back(margin), lit);
    EXPECT_EQ(base(form.edMargin[bsTop]), QColor(Qt::white));
    EXPECT_EQ(back(padding), paddingColour);
    EXPECT_EQ(base(form.edPadding[bsLeft]), paddingColour);

    // On into the padding, then out of it back into the border around it.
    QCoreApplication::sendEvent(padding, &enter);
    EXPECT_EQ(back(padding), lit);
    // The margin was sent no leave event: entering another part is enough to put out the one lit
    // before.
    EXPECT_EQ(back(margin), marginColour);
    EXPECT_EQ(base(form.edMargin[bsTop]), marginColour);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(padding, &leave);
    // Leaving a part passes the highlight to the one around it, here the border. The margin is the
    // outermost part, so leaving it ends with none.
    EXPECT_EQ(form.HoveredShape(), form.findChild<QFrame *>("shBorder"));
    EXPECT_EQ(back(padding), paddingColour);

    // Out of the margin: nothing is picked out.
    QCoreApplication::sendEvent(margin, &leave);
    EXPECT_EQ(form.HoveredShape(), nullptr);
    EXPECT_EQ(back(margin), marginColour);
    EXPECT_EQ(back(content), QColor(Qt::white));
}

} // namespace
