// A designer's session on a one-page site, in the whole program, around the
// previews: the separate preview window coming up while the user types on.
// Keys reach the program through its windows, as the desktop sends them.

#include "SiteProgram.h"

#include "documents/preview/previewengine.h"
#include "documents/previewwindow/frmPreview.h"

namespace {

class SitePreview : public SiteProgram {
protected:
    void TearDown() override
    {
        documents::TfmPreview::Free();
        SiteProgram::TearDown();
    }
};

// The desktop makes a newly shown window the active one a moment after the
// command showed it; keys typed meanwhile still arrive at the main window.
// They belong to the page that comes up (Ctrl+= zooms it), not to the
// document behind it, where Ctrl+= is Subscript and Page Down moves the caret.
TEST_F(SitePreview, KeysTypedAsTheFullScreenPreviewComesUpGoToIt)
{
    documents::TChildForm *f = open(page);
    ASSERT_TRUE(f);
    caretAt(f, 0, 9);
    const std::string text = textOf(f).toStdString();
    QWindow *main = window->windowHandle();
    struct Round {
        const char *What;
        Qt::Key Zoom;
        int Step;
    };
    // The first showing makes the window and its browser; later ones show it again.
    for (const Round &r :
         {Round{"made", Qt::Key_Equal, 1}, Round{"shown again", Qt::Key_Minus, 0}}) {
        SCOPED_TRACE(r.What);
        // All typed before the program saw any of it, as a brisk user does.
        QTest::keyClick(main, Qt::Key_F12);
        QTest::keyClick(main, Qt::Key_PageDown);
        QTest::keyClick(main, Qt::Key_Down);
        QTest::keyClick(main, r.Zoom, Qt::ControlModifier);
        documents::TfmPreview *preview = documents::TfmPreview::Instance();
        ASSERT_TRUE(preview);
        EXPECT_EQ(textOf(f).toStdString(), text);
        EXPECT_EQ(f->Editor->CurrentPosition(), QPoint(0, 9));
        ASSERT_TRUE(preview->Engine());
        EXPECT_EQ(preview->Engine()->ZoomStep(), r.Step);
        ASSERT_TRUE(waitFor([preview] { return QApplication::activeWindow() == preview; }));
        // Esc closes it; the desktop gives the keys back to the main window.
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitFor([preview] { return preview->isHidden(); }));
        QApplication::setActiveWindow(window.get());
        f->Editor->setFocus(Qt::OtherFocusReason);
    }
    type("x");
    EXPECT_EQ(lineOf(f, 9).toStdString(), "x</body>");
}

} // namespace
