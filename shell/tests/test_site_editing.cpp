// Faults met while editing a site in the whole program: what undo leaves of
// a line typed past its end, the error mark of the background syntax check
// once the error is gone, and the View menu's preview synchronisation beside
// the previews it acts on. Keys and clicks reach the main window as the
// desktop sends them.

#include "SiteProgram.h"

#include "shell/datamodule/appservices.h"

#include <QAction>

inline void PrintTo(const QString &S, std::ostream *Os)
{
    *Os << '"' << S.toStdString() << '"';
}

namespace {

class SiteEditing : public SiteProgram {
protected:
    // A click on the editor at a text position, through the window system.
    void clickAt(documents::TChildForm *F, int Column, int Line)
    {
        editor::TCustomEasyEdit *e = F->Editor;
        const QPoint inView = e->TextToPixelPoint(QPoint(Column, Line)) + QPoint(1, 2);
        QWindow *w = window->windowHandle();
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier,
                          e->viewport()->mapTo(window.get(), inView));
        QApplication::processEvents();
    }
    static QAction *viewCommand(const char *Name)
    {
        return shell::TDataActions::Instance()->Action(QString::fromLatin1(Name));
    }
};

// A click past the end of a line and a typed letter pad the line with
// blanks; one Ctrl+Z takes the word and the blanks, so the file saves as it
// was. Ctrl+Y brings both back.
TEST_F(SiteEditing, UndoTakesBackThePaddingOfTextTypedPastTheEnd)
{
    documents::TChildForm *f = open(sheet);
    ASSERT_TRUE(f);
    const QString before = textOf(f);
    ASSERT_EQ(lineOf(f, 3), ".lead {");
    clickAt(f, 20, 3);
    ASSERT_EQ(f->Editor->CurrentPosition(), QPoint(20, 3));
    type("xy");
    ASSERT_EQ(lineOf(f, 3), QString(".lead {") + QString(13, u' ') + "xy");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(lineOf(f, 3), ".lead {");
    EXPECT_EQ(textOf(f), before);
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(lineOf(f, 3), QString(".lead {") + QString(13, u' ') + "xy");
}

// The error mark follows the text: deleting the broken lines at the end
// takes it away (it had moved onto the last line left), a line typed above
// an error takes the mark down with the error, and it never stays on a line
// the check no longer names.
TEST_F(SiteEditing, TheSyntaxErrorMarkFollowsTheText)
{
    const QString script =
        writeSiteFile("site/app.js", "let a = 1;\nlet b = 2;\nlet c = ;\nlet d = 4;\n");
    documents::TChildForm *f = open(script);
    ASSERT_TRUE(f);
    editor::TCustomEasyEditSource &source = f->EditSource();
    auto marks = [&] {
        QList<int> marked;
        for (int i = 0; i < source.Strings().Count(); ++i)
            if (source.GetLineStyle(i) == shell::kInvalidSyntaxStyle)
                marked << i;
        return marked;
    };
    ASSERT_TRUE(waitFor([&] { return source.InvalidSyntaxLine == 2; }));
    EXPECT_EQ(marks(), QList<int>{2});

    // A line typed above: the error and its mark are one line down.
    caretAt(f, 0, 0);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return source.InvalidSyntaxLine == 3; }));
    EXPECT_EQ(marks(), QList<int>{3});

    // The broken lines deleted, from the end of the line before them.
    caretAt(f, 10, 2);
    press(Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
    press(Qt::Key_Delete);
    ASSERT_EQ(f->Editor->LineCount(), 3);
    ASSERT_EQ(lineOf(f, 2), "let b = 2;");
    ASSERT_TRUE(waitFor([&] { return source.InvalidSyntaxLine == -1; }));
    EXPECT_EQ(marks(), QList<int>{});
    // Typing on leaves no mark either.
    type(" // ok");
    QTest::qWait(2 * 600);
    EXPECT_EQ(source.InvalidSyntaxLine, -1);
    EXPECT_EQ(marks(), QList<int>{});
}

// View > Synchronize Preview acts on the active document's preview: its tick
// shows that preview's "Synchronize with Cursor" as documents are switched,
// and unticking it with another document active changes that document only.
TEST_F(SiteEditing, TheSynchronizePreviewTickIsTheActiveDocumentsOwn)
{
    QAction *sync = viewCommand("ActPreviewSynch");
    ASSERT_TRUE(sync);
    ASSERT_FALSE(sync->isChecked());
    documents::TChildForm *index = open(page);
    documents::TChildForm *about = open(siteRoot() + "/site/about.html");
    ASSERT_TRUE(index && about && index != about);

    sync->trigger();
    EXPECT_TRUE(about->ActSynchronize->isChecked());
    EXPECT_FALSE(index->ActSynchronize->isChecked());

    open(page);
    ASSERT_EQ(activeForm(), index);
    EXPECT_FALSE(sync->isChecked());
    sync->trigger();
    EXPECT_TRUE(index->ActSynchronize->isChecked());

    open(siteRoot() + "/site/about.html");
    ASSERT_EQ(activeForm(), about);
    EXPECT_TRUE(sync->isChecked());
    // The preview's own command, in its Tools menu, moves the tick too.
    about->ActSynchronize->trigger();
    EXPECT_FALSE(sync->isChecked());
    EXPECT_TRUE(index->ActSynchronize->isChecked());
}

} // namespace
