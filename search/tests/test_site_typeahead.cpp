// Keys typed ahead of a closing window, in the whole program. The window
// system sends every key to the window that had the keyboard when it was
// pressed: keys typed right after the Enter that closes Go To come addressed
// to Go To, and must reach the editor in the order typed.

#include "shell/tests/SiteProgram.h"

#include "search/goto/frmGotoAnything.h"
#include "search/startup/searchseam.h"

#include <QPointer>

namespace {

class SiteTypeAhead : public SiteProgram {
protected:
    void InstallAbove() override { search::InstallSearch(); }
    void SetUp() override
    {
        SiteProgram::SetUp();
        // As the program's start-up does once the main window stands.
        shell::CallHook(shell::Hooks().Search.CreateFindDialogs);
    }

    // A key as the window system sends it to Window, whatever shows now; to a
    // window that no longer exists it sends nothing.
    static void sendTo(const QPointer<QWindow> &Window, Qt::Key Key,
                       Qt::KeyboardModifiers Modifiers = Qt::NoModifier,
                       const QString &Text = QString())
    {
        for (QTest::KeyAction action : {QTest::Press, QTest::Release})
            if (Window)
                QTest::sendKeyEvent(action, Window, Key, Text, Modifiers);
    }
    static bool gotoHasTheKeyboard()
    {
        search::TfmGotoAnything *g = search::GotoAnythingWindow();
        return g && g->isVisible() && QApplication::activeWindow() == g;
    }
};

// Ctrl+G, the line number, then Enter, End and Enter typed at once: the
// caret goes to the line, to its end, and a new line opens below it. End is
// not lost and the second Enter does not run Go To again; keys typed on go
// to the editor as well, a command's key as that command.
TEST_F(SiteTypeAhead, KeysTypedAsGoToClosesReachTheEditorInOrder)
{
    documents::TChildForm *f = open(sheet);
    ASSERT_TRUE(f);
    const int lines = f->Editor->LineCount();
    caretAt(f, 0, 0);
    press(Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(waitFor(gotoHasTheKeyboard));
    type("4");
    const QPointer<QWindow> gotoWindow = targetWindow();
    ASSERT_EQ(gotoWindow, search::GotoAnythingWindow()->windowHandle());
    // What the window system had sent to Go To by the time it hides.
    bool sent = false;
    QObject::connect(gotoWindow, &QWindow::visibleChanged, gotoWindow, [&](bool Visible) {
        if (Visible || sent)
            return;
        sent = true;
        sendTo(gotoWindow, Qt::Key_End);
        sendTo(gotoWindow, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        sendTo(gotoWindow, Qt::Key_Escape);
        sendTo(gotoWindow, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
        sendTo(gotoWindow, Qt::Key_S, Qt::ControlModifier);
    });
    sendTo(gotoWindow, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    ASSERT_TRUE(sent);

    waitFor([&] { return !f->IsModified(); });
    EXPECT_FALSE(search::GotoAnythingWindow() && search::GotoAnythingWindow()->isVisible());
    ASSERT_EQ(f->Editor->LineCount(), lines + 1) << textOf(f).toStdString();
    EXPECT_EQ(lineOf(f, 3).toStdString(), ".lead {");
    EXPECT_EQ(lineOf(f, 4).trimmed().toStdString(), "s");
    EXPECT_EQ(lineOf(f, 5).toStdString(), "  color: #0f0;");
    EXPECT_EQ(f->Editor->CurrentPosition().y(), 4);
    EXPECT_FALSE(f->IsModified());
}

// Ctrl+G and Enter, then Ctrl+G again at once: the window comes back and
// stays, ready for the next line number.
TEST_F(SiteTypeAhead, GoToOpenedAgainAsItClosesStaysOpen)
{
    documents::TChildForm *f = open(sheet);
    ASSERT_TRUE(f);
    caretAt(f, 0, 0);
    press(Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(waitFor(gotoHasTheKeyboard));
    type("4");
    press(Qt::Key_Return);
    ASSERT_EQ(f->Editor->CurrentPosition().y(), 3);
    press(Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(waitFor(gotoHasTheKeyboard));
    const QPointer<search::TfmGotoAnything> reopened = search::GotoAnythingWindow();
    QTest::qWait(500);
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(reopened->isVisible());
}

} // namespace
