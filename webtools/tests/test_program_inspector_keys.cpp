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

} // namespace
