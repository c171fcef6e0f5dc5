// The smart tag after automatic edits, and the undo of a re-indented paste.

#include "../editing/EditingFixture.h"

#include "documents/smart/frmSmart.h"
#include "foundation/constants.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

using namespace documents;

// Adds one step to the editing fixture. The smart tag is one object reached through fmSmart(),
// which outlives the window that a test opens. It is therefore freed after each test, so that a
// button type, a running timer or a visible button does not carry over into the next one.
class SmartTagTest : public EditingFixture {
protected:
    void TearDown() override
    {
        // Goes before the base class clean-up, in the reverse order of set-up.
        FreeSmartTag();
        EditingFixture::TearDown();
    }
};

TEST_F(SmartTagTest, UndoOfAReindentedPasteGivesTheLinesAsCopied)
{
    // The pasted line is indented with a tab. A block indent of two columns is what turns "\td:
    // 1;" into "  d: 1;" in the text expected after the paste.
    foundation::Options.Settings.BlockIndent = 2;
    foundation::Options.Settings.SmartButton = true;
    TChildForm *f = window("a.css", "a {\n  b: 0;\n}\n\n");
    f->show();
    const QString copied = "c {\n\td: 1;\n}";
    QGuiApplication::clipboard()->setText(copied);
    caret(f, 0, 3);
    f->Editor->PasteBlock();
    // text() gives one line break fewer than window() was handed: "}\n\n" reads back as "}\n". The
    // pasted block therefore fills the empty fourth line, and nothing follows its brace.
    EXPECT_EQ(text(f), "a {\n  b: 0;\n}\nc {\n  d: 1;\n}");
    QCoreApplication::processEvents(); // the button comes after the paste

    TfmSmart &smart = fmSmart();
    ASSERT_TRUE(smart.isVisible());
    EXPECT_EQ(smart.SmartButtonType, TSmartButtonType::sbtReindentOnPaste);
    EXPECT_TRUE(smart.tbUndo->isVisible());
    EXPECT_EQ(smart.tbUndo->text(), "&Undo Mismatching Indenting Fix");
    EXPECT_EQ(smart.tbOption->text(), "&Disable Mismatching Indenting Fix On Paste");
    // Lower right of the caret.
    const QPoint caretAt = f->Editor->viewport()->mapToGlobal(
        f->Editor->TextToPixelPoint(f->Editor->CurrentPosition()));
    EXPECT_GT(smart.y(), caretAt.y());
    EXPECT_GT(smart.x(), caretAt.x());

    // Takes back the re-indenting alone. The paste stays and its tab returns, so paste and
    // re-indent must be two separate undo steps; the Undo() further down needs the second one.
    smart.tbUndo->trigger();
    EXPECT_EQ(text(f), "a {\n  b: 0;\n}\nc {\n\td: 1;\n}");
    EXPECT_FALSE(smart.isVisible());
    EXPECT_TRUE(foundation::Options.Settings.ReindentOnPaste) << "the setting comes back";
    // One more undo takes the whole paste back.
    f->Editor->Undo();
    EXPECT_EQ(text(f), "a {\n  b: 0;\n}\n");
}

// A paste made while the button of an earlier edit still shows (pasted from
// the menu, which no key or click in the editor precedes): its Undo still
// gives the lines back, it does not take the paste away and leave nothing.
TEST_F(SmartTagTest, UndoWorksWhenThePasteReplacesAShownButton)
{
    foundation::Options.Settings.BlockIndent = 2;
    foundation::Options.Settings.SmartButton = true;
    TChildForm *f = window("a.css", "a {\n  b: 0;\n}\n\n");
    f->show();
    caret(f, 0, 3);
    // Called directly, with no edit behind it, so the button shows while the text is untouched and
    // the paste below is the first change.
    fmSmart().ExecuteSmartTag(TSmartButtonType::sbtCSSBraceComplete, TSmartButtonPos::sbpUpperRight,
                              15);
    ASSERT_TRUE(fmSmart().isVisible());
    QGuiApplication::clipboard()->setText("c {\n\td: 1;\n}");
    f->Editor->PasteBlock();
    QCoreApplication::processEvents();
    // The paste has to take over the button that is already showing. If the type stayed at the
    // brace completion, the undo below would be testing the wrong action.
    ASSERT_EQ(fmSmart().SmartButtonType, TSmartButtonType::sbtReindentOnPaste);
    fmSmart().tbUndo->trigger();
    EXPECT_EQ(text(f), "a {\n  b: 0;\n}\nc {\n\td: 1;\n}");
}

TEST_F(SmartTagTest, UndoDoesNothingInAnotherDocument)
{
    foundation::Options.Settings.BlockIndent = 2;
    TChildForm *f = window("a.css", "a {\n  b: 0;\n}\n\n");
    QGuiApplication::clipboard()->setText("c {\n\td: 1;\n}");
    caret(f, 0, 3);
    f->Editor->PasteBlock();
    QCoreApplication::processEvents();
    TChildForm *g = window("b.css", "x {}\n");
    // Makes b.css the active document while the tag still belongs to the paste in a.css.
    g->FormActivate();
    // The handler is called without going through the menu. Neither text may change: a.css keeps
    // its two-space indent, and b.css does not lose a step of its own.
    fmSmart().tbUndoClick();
    EXPECT_EQ(text(f), "a {\n  b: 0;\n}\nc {\n  d: 1;\n}");
    EXPECT_EQ(text(g), "x {}");
}

TEST_F(SmartTagTest, MenuItemsSwitchSettingsOff)
{
    window("a.html", "<p></p>");
    TfmSmart &smart = fmSmart();
    smart.ExecuteSmartTag(TSmartButtonType::sbtTagAutoComplete, TSmartButtonPos::sbpLowerRight, 1);
    EXPECT_EQ(smart.tbOption->text(), "&Disable HTML Tag Auto Complete");
    EXPECT_FALSE(smart.tbUndo->isVisible());
    smart.tbOption->trigger();
    EXPECT_FALSE(foundation::Options.HTML.AutoComplete);
    EXPECT_FALSE(smart.isVisible());

    smart.ExecuteSmartTag(TSmartButtonType::sbtCurlyBracketIndent, TSmartButtonPos::sbpLowerRight,
                          1);
    // Switches off the button as a whole and leaves the edit itself alone, unlike tbOption, which
    // switches off the one automatic edit.
    smart.tbDisable->trigger();
    EXPECT_FALSE(foundation::Options.Settings.SmartButton);
    EXPECT_TRUE(foundation::Options.Settings.CurlyBracketAutoIndent);

    // Every type switches its own setting.
    for (int t = 0; t <= int(TSmartButtonType::sbtReindentOnPaste); ++t) {
        // A fresh set of options in each round, since the round before left its setting off. The
        // loop runs from 0 to sbtReindentOnPaste, so a type placed after that one in the
        // enumeration would not be covered.
        foundation::ResetOptions();
        // A reference, taken before the click, so the second check below reads the same setting
        // after the handler has changed it.
        bool &setting = SmartSetting(TSmartButtonType(t));
        EXPECT_TRUE(setting) << t;
        smart.SmartButtonType = TSmartButtonType(t);
        smart.tbOptionClick();
        EXPECT_FALSE(setting) << t;
        EXPECT_FALSE(SmartOptionCaption(TSmartButtonType(t)).isEmpty());
    }
}

TEST_F(SmartTagTest, ClosesByItselfUnlessItsMenuWasOpened)
{
    TChildForm *f = window("a.html", "<p></p>");
    TfmSmart &smart = fmSmart();
    smart.ExecuteSmartTag(TSmartButtonType::sbtTagAutoComplete, TSmartButtonPos::sbpLowerRight, 1);
    EXPECT_TRUE(smart.CloseTimer.isActive());
    EXPECT_EQ(smart.CloseTimer.interval(), 4000);
    // Calls the timeout handler by hand instead of waiting four seconds.
    smart.CloseTimerTimer();
    EXPECT_FALSE(smart.isVisible());

    smart.ExecuteSmartTag(TSmartButtonType::sbtTagAutoComplete, TSmartButtonPos::sbpLowerRight, 1);
    // Stands for the user opening the menu. From then on the timeout leaves the button up, so it
    // cannot vanish under an open menu.
    emit smart.Menu->aboutToShow();
    smart.CloseTimerTimer();
    EXPECT_TRUE(smart.isVisible());
    // A key in the editor closes it.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(f->Editor, &key);
    EXPECT_FALSE(smart.isVisible());
}

TEST(SmartTagPlace, FourCornersAroundTheCaret)
{
    const QPoint caret(100, 200);
    const QSize size(20, 10);
    // A CSS brace: above and to the right, 15 pixels away.
    EXPECT_EQ(TfmSmart::PlaceFor(caret, 16, size, TSmartButtonPos::sbpUpperRight, 15),
              QPoint(115, 175));
    // Below the caret the line height counts too: y = 200 + 16 + 1 = 217, and x = 100 + 1 = 101.
    EXPECT_EQ(TfmSmart::PlaceFor(caret, 16, size, TSmartButtonPos::sbpLowerRight, 1),
              QPoint(101, 217));
    // On the left the button's own width is taken off as well: x = 100 - 1 - 20 = 79.
    EXPECT_EQ(TfmSmart::PlaceFor(caret, 16, size, TSmartButtonPos::sbpLowerLeft, 1),
              QPoint(79, 217));
    // Above the caret the button's height is taken off and the line height plays no part: y = 200
    // - 1 - 10 = 189. The first case works the same way with 15 pixels: 200 - 15 - 10 = 175.
    EXPECT_EQ(TfmSmart::PlaceFor(caret, 16, size, TSmartButtonPos::sbpUpperLeft, 1),
              QPoint(79, 189));
}
