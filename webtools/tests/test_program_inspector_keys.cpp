// The keyboard around the Inspector in the running program: after Enter
// writes a value the keys stay on the Inspector's row (Escape gives them back
// to the document), and a menu's key acts as its menu command does, on the
// document. Keys reach the main window as the window system sends them.

#include "WebToolsProgram.h"

#include "editor/EasyEditor.h"
#include "webtools/inspector/inspectorgrid.h"
#include "webtools/inspector/pnInspector.h"
#include "webtools/pickers/frmColorPicker.h"

#include <QElapsedTimer>
#include <QKeySequence>
#include <QLineEdit>
#include <QStandardItem>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

class InspectorKeys : public WebToolsProgram {
protected:
    void SetUp() override
    {
        WebToolsProgram::SetUp();
        panel = showInspector();
        ASSERT_NE(panel, nullptr);
    }
    // A key through the window that has the keyboard.
    static void press(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QWidget *active = QApplication::activeWindow();
        ASSERT_TRUE(active && active->windowHandle());
        QTest::keyClick(active->windowHandle(), Key, Modifiers);
    }
    static void type(const QString &Text)
    {
        QWidget *active = QApplication::activeWindow();
        ASSERT_TRUE(active && active->windowHandle());
        for (QChar c : Text)
            QTest::keyClick(active->windowHandle(), c.toLatin1());
    }
    // Runs Act on the colour picker once it has the keyboard, while Key is
    // pressed; false when no picker came.
    bool whenPicker(Qt::Key Key, const std::function<void(webtools::TfmColorPickerEx *)> &Act)
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *picker =
                qobject_cast<webtools::TfmColorPickerEx *>(QApplication::activeModalWidget());
            if (!picker || QApplication::activeWindow() != picker)
                return;
            poll.stop();
            seen = true;
            Act(picker);
        });
        poll.start();
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        guard.start(15000);
        press(Key);
        poll.stop();
        return seen;
    }
    // The keyboard in the grid, on the row of Property.
    void onRow(const QString &Property)
    {
        webtools::TInspectorGrid *grid = panel->Inspector;
        QStandardItem *row = panel->FindRow(Property);
        ASSERT_NE(row, nullptr) << Property.toStdString();
        grid->setFocus(Qt::OtherFocusReason);
        grid->SetCurrentRow(row->index());
        QApplication::processEvents();
        ASSERT_EQ(panel->FocusedRow(), row);
    }
    // Closes (and names) a dialog that comes up while Act runs: none should.
    QStringList dialogsDuring(const std::function<void()> &Act)
    {
        QStringList titles;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                titles << modal->windowTitle();
                modal->close();
            }
        });
        poll.start();
        Act();
        QTest::qWait(150);
        return titles;
    }
    webtools::TpnInspector *panel = nullptr;
};

TEST_F(InspectorKeys, AfterEnterTheKeysStayOnTheRowAndF8PicksTheDocumentsColour)
{
    documents::TChildForm *f = openAt("site.css", "p {\n  co|lor: #0f0;\n  margin: 0;\n}\n");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QStandardItem *row = panel->FocusedRow();
        return row && row->text() == QLatin1String("color");
    }));
    // The value cell clicked, its text typed over, Enter.
    webtools::TInspectorGrid *grid = panel->Inspector;
    const QModelIndex value = panel->ValueIndex(panel->FindRow(QStringLiteral("color")));
    grid->scrollTo(value);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(value).center());
    QApplication::processEvents();
    auto *edit = qobject_cast<QLineEdit *>(grid->indexWidget(value));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    type("#00f");
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->IsModified(); }));
    EXPECT_EQ(textOf(f), "p {\n  color: #00f;\n  margin: 0;\n}\n");

    // The keyboard stays in the Inspector, on the row it wrote; Down goes on
    // to the next row, and stays there when the caret's follow of the write
    // comes only after it (a loaded machine leaves the program off the
    // processor for a while: held here past the follow's delay).
    ASSERT_TRUE(panel->isAncestorOf(QApplication::focusWidget()));
    ASSERT_EQ(panel->FocusedRow()->text(), "color");
    QThread::msleep(200);
    press(Qt::Key_Down);
    const QString below = panel->FocusedRow()->text();
    EXPECT_NE(below, "color");
    EXPECT_TRUE(panel->isAncestorOf(QApplication::focusWidget()));

    // F8 is Tools > Insert Color: the picker on the document's colour at its
    // caret, the choice written there, and the row the keyboard is on left
    // alone.
    QString offered;
    ASSERT_TRUE(whenPicker(Qt::Key_F8, [&](webtools::TfmColorPickerEx *Picker) {
        offered = Picker->edColor->text();
        Picker->edColor->setFocus();
        Picker->edColor->selectAll();
        type("#123");
        press(Qt::Key_Return);
    }));
    EXPECT_EQ(offered, "#00f");
    EXPECT_EQ(textOf(f), "p {\n  color: #123;\n  margin: 0;\n}\n");
    EXPECT_TRUE(panel->RowValue(below).isEmpty());

    // Escape in the Inspector gives the keyboard back to the document.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    grid->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Escape);
    if (!f->Editor->hasFocus())
        press(Qt::Key_Escape);
    EXPECT_TRUE(f->Editor->hasFocus());
}

// In the grid, with a row's editor open or not, Up, Down, Page Up and Page
// Down go from row to row: they never step an editor's list on to another
// entry, which would write it into the rule or open its value dialog.
TEST_F(InspectorKeys, ArrowKeysMoveBetweenRowsAndNeverOpenADialogOrWriteAValue)
{
    const QByteArray sheet = "p {\n  backgro|und: #fff url(a.png);\n  color: #00f;\n"
                             "  background-attachment: scroll;\n}\n";
    documents::TChildForm *f = openAt("keys.css", sheet);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QStandardItem *row = panel->FocusedRow();
        return row && row->text() == QLatin1String("background");
    }));
    const QString before = textOf(f);
    webtools::TInspectorGrid *grid = panel->Inspector;
    const struct {
        const char *Row;
        bool Enter; // Enter first, as the user does to open the row's editor
        Qt::Key Key;
    } cases[] = {
        {"background", true, Qt::Key_Down},            {"background", true, Qt::Key_Up},
        {"background-attachment", true, Qt::Key_Down}, {"background-attachment", false, Qt::Key_Up},
        {"background-attachment", true, Qt::Key_PageDown},
        {"color", true, Qt::Key_Down},                 {"color", true, Qt::Key_Up},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Row) + (c.Enter ? ", Enter, then " : ", then ") +
                     QKeySequence(c.Key).toString().toStdString());
        onRow(QString::fromLatin1(c.Row));
        // A row reached with the grid focused shows its editor; Escape closes it.
        if (c.Enter && !grid->OpenEditor())
            press(Qt::Key_Return);
        if (!c.Enter && grid->OpenEditor())
            press(Qt::Key_Escape);
        ASSERT_EQ(grid->OpenEditor() != nullptr, c.Enter);
        const QStandardItem *from = panel->FocusedRow();
        const QStringList dialogs = dialogsDuring([&] {
            press(c.Key);
            press(c.Key);
            press(Qt::Key_End);
        });
        EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(", ").toStdString();
        EXPECT_EQ(textOf(f), before);
        EXPECT_NE(panel->FocusedRow(), from) << "the keyboard stayed on the row";
        EXPECT_TRUE(panel->isAncestorOf(QApplication::focusWidget()));
    }

    // What the user typed into an editor is kept when an arrow leaves it.
    onRow(QStringLiteral("color"));
    if (!grid->OpenEditor())
        press(Qt::Key_Return);
    auto *edit = qobject_cast<QLineEdit *>(grid->OpenEditor());
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    type("#123");
    press(Qt::Key_Down);
    EXPECT_EQ(textOf(f), QString::fromUtf8(sheet).remove(u'|').replace("#00f", "#123"));
    EXPECT_NE(panel->FocusedRow()->text(), "color");
}

// Space on a yes/no row of a tag's attributes switches the attribute, as a
// click on its box does: written with its own name as value, then taken out.
TEST_F(InspectorKeys, SpaceSwitchesAYesNoRow)
{
    documents::TChildForm *f =
        openAt("form.html", "<form>\n<input type=checkbox dis|abled>\n</form>\n");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->FindRow(QStringLiteral("disabled")); }));
    onRow(QStringLiteral("disabled"));
    press(Qt::Key_Space);
    EXPECT_EQ(textOf(f).toStdString(), "<form>\n<input type=checkbox>\n</form>\n");
    onRow(QStringLiteral("disabled"));
    press(Qt::Key_Space);
    EXPECT_EQ(textOf(f).toStdString(),
              "<form>\n<input type=checkbox disabled=\"disabled\">\n</form>\n");
    EXPECT_EQ(panel->FocusedRow()->text(), "disabled");
}

} // namespace
