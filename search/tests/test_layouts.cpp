/*
 * Checks how the find window and the docked bar, TfmFindFlat, choose between single-line and
 * multi-line layouts for finding and replacing. In the window the choice follows from Mode, from
 * the seed text PrepareShow takes from the editor, and from its height; in the bar it follows from
 * height. The bar is built on the window and shares its search state through it:
 * ControlsToFindDialog pushes the bar's settings there and ControlsFromFindDialog reads them back.
 * Mode has to be set before UpdateLayout or PrepareShow, since both pick the layout from it.
 */
#include "SearchFixture.h"

#include "search/find/frmFindFlat.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>

using search::TSearchDialogLayout;

class LayoutTest : public SearchFixture {};

TEST_F(LayoutTest, TheModeAndTheSeedChooseTheWindowsLayout)
{
    auto *f = doc("a.css", "a {\r\n  color: red;\r\n}\r\n");
    // Mode 1 asks for the replace layout, 0 for find only.
    find->Mode = 1;
    find->UpdateLayout();
    EXPECT_EQ(find->CurrentLayout, TSearchDialogLayout::sdlSingleReplace);
    EXPECT_EQ(find->windowTitle(), "Find & Replace");
    EXPECT_TRUE(find->tbReplace->isChecked());

    // The range counts both CR and LF: 3 characters, 2 for the break, then 5 more make 10. The
    // memo gives the break back as a single "\n".
    search::SelectRange(ed(f), 0, 10); // "a {\r\n  col"
    find->Mode = 0;
    find->PrepareShow();
    EXPECT_EQ(find->CurrentLayout, TSearchDialogLayout::sdlMultiFind)
        << "a seed with a line break needs the memo";
    EXPECT_EQ(find->edFind2->toPlainText(), "a {\n  col");
    EXPECT_EQ(find->windowTitle(), "Find");

    // The button's caption names the layout a click would lead to, not the one being shown.
    find->btnMulti->click();
    EXPECT_EQ(find->CurrentLayout, TSearchDialogLayout::sdlSingleFind);
    EXPECT_EQ(find->edFind->text(), "a {") << "the memo's first line goes into the edit";
    EXPECT_EQ(find->btnMulti->text(), "Multi Line");
    find->btnMulti->click();
    EXPECT_EQ(find->CurrentLayout, TSearchDialogLayout::sdlMultiFind);
    EXPECT_EQ(find->edFind2->toPlainText(), "a {\n  col")
        << "a memo whose first line matches the edit keeps its other lines";
    EXPECT_EQ(find->btnMulti->text(), "Single Line");
}

TEST_F(LayoutTest, ASelectionSeedTurnsTheSelectedTextScopeToTheCurrentFile)
{
    auto *f = doc("a.css", "color: red\r\n");
    search::SelectRange(ed(f), 0, 5);
    // Searching for "color" inside a selection that is just "color" could only find itself, so
    // seeding from the selection has to move the scope off the selected text.
    find->rbSelectedText->setChecked(true);
    find->PrepareShow();
    EXPECT_EQ(find->edFind->text(), "color");
    EXPECT_TRUE(find->rbGlobal->isChecked());

    caret(f, 8); // inside "red"
    find->PrepareShow();
    EXPECT_EQ(find->edFind->text(), "red") << "without a selection, the word at the caret";
    find->DoNotInitializeSearchField = true;
    // The caret now stands in "color", so a new seed would replace "red"; the unchanged text shows
    // the flag at work.
    caret(f, 1);
    find->PrepareShow();
    EXPECT_EQ(find->edFind->text(), "red") << "the flag keeps the text";
}

TEST_F(LayoutTest, PullingTheSingleLineWindowTallerSwitchesToTheMemo)
{
    doc("a.css", "x\r\n");
    find->Mode = 1;
    find->UpdateLayout();
    find->show();
    // Both resizes are measured from this one minimum: 4 px more keeps the edit, 5 px more brings
    // the memo. Events are processed after each so that the resize has arrived before the layout
    // is read.
    const int min = find->minimumHeight();
    find->resize(find->width(), min + 4);
    QCoreApplication::processEvents();
    EXPECT_EQ(find->CurrentLayout, TSearchDialogLayout::sdlSingleReplace) << "4 px is allowed";
    find->resize(find->width(), min + 5);
    QCoreApplication::processEvents();
    EXPECT_EQ(find->CurrentLayout, TSearchDialogLayout::sdlMultiReplace);
    EXPECT_TRUE(find->btnReplaceAll->isVisible());
    EXPECT_TRUE(find->edReplace2->isVisible());
}

TEST_F(LayoutTest, TheDockedBarSwitchesLayoutsAtItsHeightThresholds)
{
    using L = TSearchDialogLayout;
    // Growing and shrinking use different limits, so a height in between keeps the layout it has
    // and the bar cannot flip back and forth at one height. For finding, 99 switches to the memo
    // and 87 switches back, with 88 to 98 neutral; for replacing the limits are 121 and 109.
    struct Case {
        L from;
        int height;
        L to;
    } cases[] = {
        {L::sdlSingleFind, 98, L::sdlSingleFind},
        {L::sdlSingleFind, 99, L::sdlMultiFind},
        {L::sdlMultiFind, 88, L::sdlMultiFind},
        {L::sdlMultiFind, 87, L::sdlSingleFind},
        {L::sdlSingleReplace, 120, L::sdlSingleReplace},
        {L::sdlSingleReplace, 121, L::sdlMultiReplace},
        {L::sdlMultiReplace, 110, L::sdlMultiReplace},
        {L::sdlMultiReplace, 109, L::sdlSingleReplace},
    };
    for (const Case &c : cases)
        EXPECT_EQ(search::TfmFindFlat::LayoutForHeight(c.from, c.height), c.to) << c.height;

    // The same limits on a real bar: 130 is above 98 and brings the memo, 80 is below 88 and
    // returns to the edit.
    search::TfmFindFlat bar(*find);
    bar.edFind->setText("first");
    bar.resize(800, 130);
    bar.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.FLayout, L::sdlMultiFind);
    bar.edFind2->setPlainText("first\nsecond");
    bar.resize(800, 80);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.FLayout, L::sdlSingleFind);
    EXPECT_EQ(bar.edFind->text(), "first") << "the first line is kept";
}

TEST_F(LayoutTest, ShiftSearchesBackwardOnceAndTheBarKeepsItsDirection)
{
    // The x's stand at offsets 0, 3 and 6, and the caret at 4 lies between the last two, so the
    // offset found tells the direction.
    auto *f = doc("a.css", "x1 x2 x3\r\n");
    caret(f, 4);
    search::TfmFindFlat bar(*find);
    bool shift = true;
    // Stands in for the keyboard state. It captures shift by reference, so clearing the variable
    // later changes what the next action sees.
    bar.Modifiers = [&] { return shift ? Qt::ShiftModifier : Qt::NoModifier; };
    bar.edFind->setText("x");
    // With the entire scope off the search starts at the caret, and without wrapping a hit at 3 or
    // 6 can only come from the direction searched.
    bar.cbEntireScope->setChecked(false);
    bar.cbWrap->setChecked(false);
    bar.RunAction(search::TFindButton::FindNext);
    EXPECT_EQ(sel(f), 3) << "backward from the caret";
    EXPECT_FALSE(bar.cbBackward->isChecked());
    EXPECT_FALSE(find->rbBackward->isChecked()) << "the window holds the bar's own direction";
    shift = false;
    // Without Shift the bar goes forward again, from the hit at 3 to the one at 6.
    bar.RunAction(search::TFindButton::FindNext);
    EXPECT_EQ(sel(f), 6);

    bar.edFind->clear();
    // Kept to prove that ReplaceAll leaves the document alone when there is a replacement but
    // nothing to find.
    const QString before = f->TextWithBreaks();
    bar.edReplace->setText("y");
    bar.RunAction(search::TFindButton::ReplaceAll);
    EXPECT_EQ(f->TextWithBreaks(), before) << "an empty find field does nothing";
    EXPECT_FALSE(bar.btnFind->isEnabled());
}

TEST_F(LayoutTest, TheBarMapsItsScopeAndOptionsToTheWindowAndBack)
{
    search::TfmFindFlat bar(*find);
    // Index 2 of the scope list corresponds to the window's selected-text button, index 1 to all
    // open files.
    bar.cbxScope->setCurrentIndex(2);
    bar.cbEntireScope->setChecked(true);
    bar.cbRegEx->setChecked(true);
    // The layout travels with the other settings, so the window has to end up in the bar's replace
    // layout too.
    bar.ApplyLayout(TSearchDialogLayout::sdlSingleReplace);
    bar.edReplace->setText("to");
    bar.ControlsToFindDialog(false);
    EXPECT_TRUE(find->rbSelectedText->isChecked());
    EXPECT_TRUE(find->rbEntireScope->isChecked());
    EXPECT_TRUE(find->cbRegExpr->isChecked());
    EXPECT_EQ(find->CurrentLayout, TSearchDialogLayout::sdlSingleReplace);
    EXPECT_EQ(find->edReplace->text(), "to");

    // Both values differ from what the bar shows, so the checks below pass only if the bar really
    // reads them back: scope 2 becomes 1, and starting from the cursor clears the entire scope.
    find->rbAllOpen->setChecked(true);
    find->rbFromCursor->setChecked(true);
    bar.ControlsFromFindDialog(false);
    EXPECT_EQ(bar.cbxScope->currentIndex(), 1);
    EXPECT_FALSE(bar.cbEntireScope->isChecked());
}
