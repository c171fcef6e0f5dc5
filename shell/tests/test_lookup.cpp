/*
 * Tests a popup list that opens for a line edit while the keyboard focus stays in the edit. Typing
 * sends textEdited, which makes the panel filter its Items and open, or close when nothing
 * matches. Closing calls OnRollUp with true for a choice and false otherwise, and on a choice the
 * handler copies the selected text into the edit. That copy uses setText(), which does not send
 * textEdited, so it cannot open the panel again. RollUps and Searched record the closings and the
 * Enter presses for the tests to check.
 */
#include "foundation/KvDropShadow.h"
#include "shell/common/mz_scaling.h"
#include "shell/lookup/popuppanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace shell;

namespace {

// A find field with its recent texts, as the find windows use it.
class FindField : public QWidget {
public:
    FindField()
    {
        auto *layout = new QVBoxLayout(this);
        Edit = new QLineEdit(this);
        Other = new QLineEdit(this);
        layout->addWidget(Edit);
        layout->addWidget(Other);
        Panel = new TPopupLookupPanel(this);
        Panel->Items = {"color", "Colour", "column-count", "background", "border"};
        // The handler reads Selection() while the panel closes, so the selection must still be
        // there at that point. A choice with no row selected leaves the field's text alone.
        Panel->OnRollUp = [this](TPopupPanel *, bool Select) {
            RollUps << Select;
            if (Select && !Panel->Selection().isEmpty())
                Edit->setText(Panel->Selection());
        };
        // The panel filters itself as the user types.
        connect(Edit, &QLineEdit::textEdited, this,
                [this](const QString &Text) { Panel->RollDownFilter(Edit, Edit, Text); });
        // The text is noted at the moment Enter arrives, which shows whether the choice was copied
        // in before the key was passed on.
        connect(Edit, &QLineEdit::returnPressed, this, [this] { Searched << Edit->text(); });
        setGeometry(100, 100, 240, 80);
        show();
        activateWindow();
        // Typing and focus checks need the window shown and active, hence the order here and the
        // wait that follows.
        Edit->setFocus();
        (void)QTest::qWaitForWindowActive(this);
    }
    QStringList rows() const
    {
        QStringList list;
        for (int i = 0; i < Panel->ListBox()->count(); ++i)
            list << Panel->ListBox()->item(i)->text();
        return list;
    }
    // Keys go in one at a time, so "co" filters twice, first for "c" and then for "co".
    void type(const char *Text) { QTest::keyClicks(Edit, Text); }

    QLineEdit *Edit;
    QLineEdit *Other;
    TPopupLookupPanel *Panel;
    QList<bool> RollUps;
    QStringList Searched;
};

// Notes the presses that reach it.
class PressTarget : public QWidget {
public:
    int Presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++Presses; }
};

} // namespace

TEST(LookupPanel, FiltersByPrefixIgnoringCaseAndClosesWithoutAMatch)
{
    FindField f;
    f.type("co");
    ASSERT_TRUE(f.Panel->IsOpen());
    EXPECT_EQ(f.rows(), (QStringList{"color", "Colour", "column-count"}));
    EXPECT_EQ(f.Edit->text(), "co") << "typing went on in the field";
    EXPECT_TRUE(f.Edit->hasFocus()) << "the panel never takes the focus";
    EXPECT_EQ(f.Panel->width(), f.Edit->width());
    // A drop shadow lies under the open panel.
    auto *shadow = f.Panel->findChild<foundation::TKvDropShadow *>();
    ASSERT_TRUE(shadow);
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_EQ(shadow->geometry(), shadow->ShadowGeometry());
    // The field now holds "colu", which rules out "color" and "Colour" at the fourth letter.
    f.type("lu");
    EXPECT_EQ(f.rows(), QStringList{"column-count"});
    f.type("x");
    EXPECT_FALSE(f.Panel->IsOpen()) << "no match closes the panel";
    EXPECT_FALSE(shadow->isVisible()) << "the shadow goes with it";
    // One entry only: filtering again while the panel is open does not count as closing it.
    EXPECT_EQ(f.RollUps, QList<bool>{false});
    // Clearing the field closes it too; the whole list opens on request.
    f.Edit->clear();
    // RollDownList() is given no filter text, so all five Items are listed, whatever was typed
    // before.
    f.Panel->RollDownList(f.Edit, f.Edit);
    EXPECT_EQ(f.rows().size(), 5);
}

TEST(LookupPanel, ShowsAtMostEightRowsAndScrollsTheRest)
{
    FindField f;
    const int row = ScaleForDPI(15);
    f.Panel->Items.clear();
    for (int i = 0; i < 10; ++i)
        f.Panel->Items << QStringLiteral("entry %1").arg(i);
    f.Panel->ExtraWidth = 30;
    f.Panel->RollDownList(f.Edit, f.Edit);
    // Ten entries are cut to eight rows. Where 15 needs no scaling that makes 8 * 15 + 4 = 124
    // pixels, and the two entries further down make 34.
    EXPECT_EQ(f.Panel->height(), 8 * row + 4);
    EXPECT_EQ(f.Panel->width(), f.Edit->width() + 30);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.Panel->ListBox()->verticalScrollBar()->isVisible());
    f.Panel->RollUp(false);
    // Items is changed while the panel is closed, and the next opening takes its size from the new
    // list.
    f.Panel->Items = {"entry 1", "entry 2"};
    f.Panel->RollDownList(f.Edit, f.Edit);
    EXPECT_EQ(f.Panel->height(), 2 * row + 4);
}

TEST(LookupPanel, ArrowsMoveTheSelectionAndEnterChoosesAndReachesTheField)
{
    FindField f;
    f.type("co");
    // No row is selected when the panel opens: the first Down goes to "color" and the second to
    // "Colour".
    QTest::keyClick(f.Edit, Qt::Key_Down);
    QTest::keyClick(f.Edit, Qt::Key_Down);
    EXPECT_EQ(f.Panel->Selection(), "Colour");
    EXPECT_EQ(f.Edit->cursorPosition(), 2) << "the arrows did not reach the field";
    QTest::keyClick(f.Edit, Qt::Key_Up);
    EXPECT_EQ(f.Panel->Selection(), "color");
    QTest::keyClick(f.Edit, Qt::Key_Down);
    // Enter does two things in a fixed order: it closes the panel with the choice, then goes on to
    // the field. Reversed, the search would run on "co".
    QTest::keyClick(f.Edit, Qt::Key_Return);
    EXPECT_FALSE(f.Panel->IsOpen());
    EXPECT_EQ(f.RollUps, QList<bool>{true});
    EXPECT_EQ(f.Edit->text(), "Colour");
    // The field got Enter after the choice: the search runs on it.
    EXPECT_EQ(f.Searched, QStringList{"Colour"});
}

TEST(LookupPanel, EscClosesWithoutChoosingAndNeverReachesTheField)
{
    FindField f;
    int escapes = 0;
    struct EscWatch : QObject {
        int *Count;
        bool eventFilter(QObject *, QEvent *E) override
        {
            if (E->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent *>(E)->key() == Qt::Key_Escape)
                ++*Count;
            // Returning false lets the key go on, so the watch counts without changing what the
            // field receives.
            return false;
        }
    } watch;
    watch.Count = &escapes;
    f.Edit->installEventFilter(&watch);
    f.type("b");
    // A row is selected before Esc, so the unchanged "b" shows that closing this way ignores the
    // selection.
    QTest::keyClick(f.Edit, Qt::Key_Down);
    QTest::keyClick(f.Edit, Qt::Key_Escape);
    EXPECT_FALSE(f.Panel->IsOpen());
    EXPECT_EQ(f.RollUps, QList<bool>{false});
    EXPECT_EQ(f.Edit->text(), "b");
    EXPECT_EQ(escapes, 0);
    // Once closed, Esc is the field's again.
    QTest::keyClick(f.Edit, Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
}

TEST(LookupPanel, TabChoosesLikeEnterAndTheFocusMovesOn)
{
    FindField f;
    f.type("bo");
    QTest::keyClick(f.Edit, Qt::Key_Down);
    // The key is used twice: the panel takes "border" as the choice, then the focus moves to
    // Other, which follows Edit in the tab order because it was made after it.
    QTest::keyClick(f.Edit, Qt::Key_Tab);
    EXPECT_FALSE(f.Panel->IsOpen());
    EXPECT_EQ(f.Edit->text(), "border");
    EXPECT_TRUE(f.Other->hasFocus());
}

TEST(LookupPanel, APressElsewhereClosesWithoutChoosingAndIsNotDelivered)
{
    FindField f;
    PressTarget other;
    // Placed to the right of the find field, which ends at x = 340, so the press lands outside
    // both the field and the panel.
    other.setGeometry(400, 100, 100, 50);
    other.show();
    f.type("c");
    QTest::keyClick(f.Edit, Qt::Key_Down);
    // This press only closes the panel. It is swallowed, so the widget under the mouse counts
    // nothing until the second click.
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_FALSE(f.Panel->IsOpen());
    EXPECT_EQ(f.RollUps, QList<bool>{false});
    EXPECT_EQ(f.Edit->text(), "c");
    EXPECT_EQ(other.Presses, 0);
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_EQ(other.Presses, 1) << "a closed panel lets presses through";
}

TEST(LookupPanel, AClickOnARowChoosesIt)
{
    FindField f;
    f.type("co");
    QListWidget *list = f.Panel->ListBox();
    // visualItemRect() gives viewport coordinates, which is why the events below go to the
    // viewport and not to the list itself.
    const QRect row = list->visualItemRect(list->item(2));
    // A move with no button held must already select the row, before there is any click.
    QMouseEvent move(QEvent::MouseMove, row.center(), list->viewport()->mapToGlobal(row.center()),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    EXPECT_EQ(f.Panel->Selection(), "column-count") << "the row under the mouse is selected";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_FALSE(f.Panel->IsOpen());
    EXPECT_EQ(f.Edit->text(), "column-count");
    EXPECT_TRUE(f.Edit->hasFocus());
}

TEST(LookupPanel, TheWheelScrollsTheListWhereverTheMouseIs)
{
    FindField f;
    f.Panel->Items.clear();
    // Thirty entries against eight visible rows give the scroll bar room to move.
    for (int i = 0; i < 30; ++i)
        f.Panel->Items << QStringLiteral("entry %1").arg(i);
    f.Panel->RollDownList(f.Edit, f.Edit);
    QCoreApplication::processEvents();
    QScrollBar *bar = f.Panel->ListBox()->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    const QPoint at(5, 5); // over the field, not the panel
    // An angle of -120 is one notch of a common wheel, turned to scroll down. It is sent to the
    // field, so the list moves only if the panel passes it on.
    QWheelEvent wheel(at, f.Edit->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.Edit, &wheel);
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(f.Panel->IsOpen());
}

TEST(LookupPanel, ARollDownFromTheRollUpHandlerIsIgnored)
{
    FindField f;
    // Replaces the fixture's handler with one that reopens the panel while it is still closing. If
    // that were allowed, Esc could never close it.
    f.Panel->OnRollUp = [&](TPopupPanel *, bool) { f.Panel->RollDownList(f.Edit, f.Edit); };
    f.type("c");
    QTest::keyClick(f.Edit, Qt::Key_Escape);
    EXPECT_FALSE(f.Panel->IsOpen());
}

TEST(LookupPanel, OpensAboveAFieldNearTheBottomOfTheScreen)
{
    FindField f;
    f.type("c");
    // Normally the panel starts two pixels below the field's lower edge.
    const QPoint below = f.Edit->mapToGlobal(QPoint(0, f.Edit->height() + 2));
    EXPECT_EQ(f.Panel->pos(), below);
    f.Panel->RollUp(false);

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Puts the lower half of the window below the usable screen area, leaving no room for the list
    // under the field.
    f.move(f.x(), screen.bottom() - f.height() / 2);
    QCoreApplication::processEvents();
    // The field still holds "c" from before. Without clearing it the text would become "cc", which
    // matches nothing, and the panel would stay closed.
    f.Edit->clear();
    f.type("c");
    ASSERT_TRUE(f.Panel->IsOpen());
    // Opened upwards, the panel overlaps the top two pixels of the field: with the field at y =
    // 900 and a panel 49 high, it starts at 853 and its last row is 901.
    EXPECT_EQ(f.Panel->pos().y(), f.Edit->mapToGlobal(QPoint(0, 0)).y() + 2 - f.Panel->height());
    EXPECT_LE(f.Panel->geometry().bottom(), screen.bottom());
}
