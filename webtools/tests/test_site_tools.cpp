// A designer's one-page site in the whole program, with the web tools the
// keys open: the colour picker on the colour at the caret, and the image
// dialog writing the picture's address as the page can reach it.

#include "shell/tests/SiteProgram.h"

#include "webtools/inspector/inspectorseam.h"
#include "webtools/pickers/frmColorPicker.h"
#include "webtools/pickers/pickersseam.h"
#include "webtools/tagdialogs/imageu.h"
#include "webtools/tagdialogs/tagcommands.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>

namespace {

class SiteTools : public SiteProgram {
protected:
    void InstallAbove() override
    {
        webtools::InstallPickers();
        webtools::InstallTagDialogs();
    }
    void SetUp() override
    {
        SiteProgram::SetUp();
        // The dialogs here are answered by the tests themselves.
        strayDialogs.stop();
    }

    // Acts on the dialog of type T once it is up and has the keyboard, then
    // the key that opens it is pressed; false when no such dialog came.
    template <class T>
    bool whenShown(Qt::Key Key, Qt::KeyboardModifiers Modifiers,
                   const std::function<void(T *)> &Act)
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        QElapsedTimer up;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // The window system activates a new dialog some events after it
            // is shown; keys typed before then go to the main window, which
            // the dialog blocks, and are lost.
            if (QApplication::activeWindow() != dialog) {
                if (!up.isValid())
                    up.start();
                else if (up.elapsed() > 10000) {
                    ADD_FAILURE() << "the dialog never got the keyboard";
                    poll.stop();
                    dialog->reject();
                }
                return;
            }
            poll.stop();
            seen = true;
            Act(dialog);
        });
        poll.start();
        press(Key, Modifiers);
        poll.stop();
        // A dialog left open by a failed check would hold the test.
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        // The desktop gives the keyboard back to the main window.
        QApplication::setActiveWindow(window.get());
        if (documents::TChildForm *f = activeForm())
            f->Editor->setFocus(Qt::ActiveWindowFocusReason);
        return seen;
    }
};

// F8 offers the colour written at the caret, wherever the click that put the
// caret there landed on it: before the "#", inside, or right after it.
TEST_F(SiteTools, TheColourPickerOpensOnTheColourAtTheCaret)
{
    documents::TChildForm *f = open(sheet);
    ASSERT_TRUE(f);
    ASSERT_EQ(lineOf(f, 4).toStdString(), "  color: #0f0;");
    for (const int column : {9, 11, 13}) {
        SCOPED_TRACE(column);
        caretAt(f, column, 4);
        QString offered;
        ASSERT_TRUE(whenShown<webtools::TfmColorPickerEx>(Qt::Key_F8, Qt::NoModifier,
                                                          [&](webtools::TfmColorPickerEx *Picker) {
                                                              offered = Picker->edColor->text();
                                                              Picker->edColor->setFocus();
                                                              Picker->edColor->selectAll();
                                                              type("#00f");
                                                              press(Qt::Key_Return);
                                                          }));
        EXPECT_EQ(offered.toStdString(), "#0f0");
        EXPECT_EQ(lineOf(f, 4).toStdString(), "  color: #00f;");
        f->Editor->Undo();
        ASSERT_EQ(lineOf(f, 4).toStdString(), "  color: #0f0;");
    }
    // Between two declarations there is no colour: the picker's own colour,
    // and OK inserts the choice.
    caretAt(f, 0, 3);
    QString offered;
    ASSERT_TRUE(whenShown<webtools::TfmColorPickerEx>(Qt::Key_F8, Qt::NoModifier,
                                                      [&](webtools::TfmColorPickerEx *Picker) {
                                                          offered = Picker->edColor->text();
                                                          Picker->reject();
                                                      }));
    EXPECT_EQ(offered.toStdString(), "#CC0000");
}

// Ctrl+M in the page: a picture of the site dropped on the source box from a
// file manager, or its path pasted there, is written relative to the page.
TEST_F(SiteTools, TheImageDialogWritesThePictureRelativeToThePage)
{
    documents::TChildForm *f = open(page);
    ASSERT_TRUE(f);
    for (const bool dropped : {true, false}) {
        SCOPED_TRACE(dropped ? "dropped" : "pasted");
        caretAt(f, 0, 9);
        QString shown;
        ASSERT_TRUE(whenShown<webtools::TImageForm>(
            Qt::Key_M, Qt::ControlModifier, [&](webtools::TImageForm *Dialog) {
                if (dropped) {
                    QMimeData data;
                    data.setUrls({QUrl::fromLocalFile(logo)});
                    data.setText(logo);
                    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                                    Qt::NoModifier);
                    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                                          Qt::NoModifier);
                    QApplication::sendEvent(Dialog->edSource, &enter);
                    QApplication::sendEvent(Dialog->edSource, &drop);
                } else {
                    Dialog->edSource->setText(logo);
                }
                shown = Dialog->edSource->text();
                Dialog->accept();
            }));
        if (dropped) {
            EXPECT_EQ(shown.toStdString(), "assets/img/logo.svg");
        }
        EXPECT_TRUE(lineOf(f, 9).startsWith("<img src=\"assets/img/logo.svg\" width=\"40\" "
                                            "height=\"40\""))
            << lineOf(f, 9).toStdString();
        f->Editor->Undo();
        ASSERT_EQ(lineOf(f, 9).toStdString(), "</body>");
    }
}

} // namespace
